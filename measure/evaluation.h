#pragma once
// The evaluation of a measurement: channel C's sense voltage turned into an
// impedance curve, the per-channel level offsets, the comparison of every
// valid channel with its limit envelope (with the 2nd and 3rd limit grades),
// the impedance minimum, the resonance and Q, and the texts of the single
// values for the result records. Every result is global and overwritten by
// the next evaluation.

#include <cstdint>

#include "data/setup_arrays.h"

constexpr int kTestCount = 29;
// Failure flags by test number: this layer sets [1] channel A, [5] B, [6] C,
// [9] D, [11] the 2nd and [12] the 3rd limit; the test cycle sets the others.
extern int16_t g_TestFail[kTestCount];
// 1 while channel A is acceptable for the 2nd (3rd) limit grade in
// three-limit mode.
extern int32_t g_Limit2Pass;
extern int32_t g_Limit3Pass;
// Point index and level word of the impedance minimum of channel C.
extern int16_t g_ZMinIndex;
extern int16_t g_ZMinLevel;
// The measured Q in hundredths, 0..32767.
extern int16_t g_QValue;
// Values for the on-screen statistics by chain step (0 the first, 1 the later
// steps): [2] resonance impedance, [4] minimum impedance, [6] frequency / Q.
constexpr int kStatParams = 7;
extern double g_StatParamValue[2][kStatParams];

// Bits of the CheckAgainstLimits result.
constexpr int kLimitFailA = 1;
constexpr int kLimitFailB = 2;
constexpr int kLimitFailC = 4;
constexpr int kLimitFailD = 8;
constexpr int kLimitFail2nd = 32;
constexpr int kLimitFail3rd = 64;

// Compares every valid channel of s with its limits (a word on a limit
// passes) and, in three-limit mode, channel A with the 2nd and 3rd limits.
// Sets the limit entries of g_TestFail and the grade flags; returns the
// failure mask.
int CheckAgainstLimits(int s);

// Channel C's sense voltage into an impedance curve, in voltage or current
// drive (target 0 the data, 1 the unsmoothed copy), on the active system.
void ComputeImpedanceVoltageDrive(int target);
void ComputeImpedanceCurrentDrive(int target);

// Makes channels D and B of the active system relative to channel A when they
// share its input, are logarithmic and are shown relative; target 0 works on
// the data (and then clears the tracking-filter points above the harmonic
// limit), target 1 on the unsmoothed copy of a smoothed channel.
void ApplyReferenceChannel(int target);

// Adds each valid logarithmic non-SPL channel's MOVE_CUR offset to its curve
// (channel A also to input_bak_a).
void ApplyChannelOffsets(int s);

// Finds the impedance minimum, the resonance inside RES_START..RES_END (the
// whole curve when either is below 0; both held inside the curve) and Q.
// 1 when the resonance lies on an edge of or outside the window, else 0.
int EvaluateImpedance(int s);

// Q of the resonance of s from the impedance curve: kind 0 Qms, 1 Qts, with
// the voice-coil resistance re in ohm. 0 when it cannot be evaluated.
double ComputeQFactor(int kind, double re, int s);
// Q of s by the -3 dB bandwidth of the resonance on the level words; 0 (and
// g_QValue 0) when it cannot be evaluated.
double ComputeQFromBandwidth(int s);
// F_VALUE of system 0: the resonance frequency divided by Q, in 0.1 Hz.
void ComputeResonanceRatio();

// The texts of the single values, each in a buffer of its own that the next
// call of the same formatter overwrites; "*" when it cannot be evaluated.
// which 0 the resonance, 1 the impedance minimum; step 0 the first chain
// step, 1 the later ones.
const char* FormatFrequencyValue(int which, int s);
const char* FormatImpedanceValue(int which, int s, int step);
const char* FormatQValue(int s);
const char* FormatFByQValue(int s, int step);

// Start values: nothing failed, no grades, no resonance, Q 0.
void ResetEvaluationState();
