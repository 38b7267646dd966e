#pragma once
// The hardware configuration "ORV6-HW.CFG" (read once at start-up, never
// written) and the default types "ORV6-DEF.CFG" (the last chosen type of each
// test system).

#include <cstdint>

#include "data/setup_arrays.h"

extern float g_ZeroDbCurrent;   // CUR: mA standing for 0 dB in current mode, 1..100 or 0
extern double g_AttenuatorDb;   // ZAT: gain of the external amplifier, 0..30 dB
extern int32_t g_KeyFileMode;   // PSW: 1 plain key files, 0 the password manager's level codes

// Fixed hardware state, set by every reading of the hardware configuration.
extern int32_t g_ExtIoPresent;   // 1: the external I/O start is offered
extern int32_t g_HwRanges;       // 1: input ranges and gains are handled
extern double g_OutputRefVolts;  // 15: output full-scale reference in volts

// The remembered type of System 1 (index 0) and System 2; empty when none.
extern char g_LastType[kSystems][kTypeNameLen + 1];

// Reads "ORV6-HW.CFG"; failures are fatal.
void ReadHardwareConfig();
// Writes g_TypeName of both systems to "ORV6-DEF.CFG", one line each;
// failures are fatal and leave the old file as it was.
void WriteDefaultTypes();
// Fills g_LastType from "ORV6-DEF.CFG"; a missing file leaves both empty.
void ReadDefaultTypes();

// Program-start values: all zero and empty.
void ResetHardwareConfig();
