#pragma once
// A type's set-up record of the set-up table ("O6SETUP.DBF"): its 123 fields,
// and the conversion between a record and the set-up arrays of one test
// system (data/setup_arrays.h) in both directions.
//
// Every function works on the set-up table it is given (the open set-up table
// of the mode); it reads or writes only the current record and the arrays.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "data/dbase/dbase.h"

// The fields of the set-up record in the order of the table, as the table is
// created with them.
const std::vector<Field4Info>& SetupTableFields();

// Services of the layers above that the reading and the defaulting of a type
// use. Each one is empty until the program installs it at start-up; an empty
// one is skipped.
struct SetupRecordHooks {
  // The input range of channel C for the current and the voltage mode, from
  // the values of system 0; g_RangeC is chosen again after a record was read
  // while the input ranges are enabled (g_HwRanges = 1) and channel C of
  // system 0 is on.
  std::function<int32_t()> selectImpedanceRangeCurrent;
  std::function<int32_t()> selectImpedanceRangeVoltage;
  // Resets the state of a new type that the set-up arrays and the work
  // buffers do not hold: the curve-presence flags, the resonance peak and
  // marker words and the smoothing state of the edit window.
  std::function<void()> resetTypeState;
};
SetupRecordHooks& GetSetupRecordHooks();

// The 12-character key of a type name: cut at 12 characters (or at its
// terminating zero) and padded with blanks.
std::string TypeKey(std::string_view name);

// Reads the current record of the table into the arrays of the test system
// (0 or 1). 0 = read; 1 = no table, no current record or a bad system.
int16_t ReadSetupRecord(Data4* table, int system);

// Seeks the type (compared over its 12 characters) and reads it into the
// arrays of the system. 0 = read; 7 = the table holds no record of exactly
// this name (the arrays are unchanged); 1 = no table or an engine error.
int16_t SeekAndReadSetup(Data4* table, std::string_view typeName, int system);

// Writes the arrays of system 0 into the record named g_TypeName[0], appending
// it when the type is new, and flushes the table. 0 = stored; 1 = a field is
// missing or its value does not fit, or an assignment, the append or the
// flush failed. Values are checked before anything is assigned, so a refused
// value leaves the table as it was.
int16_t WriteSetupRecord(Data4* table);

// Gives system 0 the values of a new type, empties the limits of system 0
// (rows 0 to 3, 8 and 9 of the limit buffers, when allocated) and runs the
// resetTypeState hook. g_TypeName, the gains of channels
// A, B, D, C_REF_CH, F2_GAIN, F4_GAIN, HELP_FILE, g_CurGain and
// g_CurrentMode keep their values.
void SetDefaultSetup();

// The stored text of a type folder (DAT_PATH, STAT_PATH) as the program
// holds it: cut at the first grave accent, at the first of two blanks in a
// row or at a blank in the last position; empty, or a bare drive ("C:"),
// means not set and gives an empty text.
std::string TrimTypeFolder(std::string_view stored);

// The stored text of the help file: cut at the first blank after the last
// point (at the first blank when there is no point).
std::string TrimHelpFile(std::string_view stored);
