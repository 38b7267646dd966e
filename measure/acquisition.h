#pragma once
// The off-line measurement of a test system: the channel curves come from the
// demonstration curve records "DEMO0".."DEMO3" of the curve table (or from
// synthetic ramps when a record is missing) and the pulse response from
// "DEMO4"; they then pass through the same input corrections that a measured
// curve gets. Also here: the polarity evaluation of the pulse response, the
// automatic SPL display range, the input range of the impedance channel C and
// the correction curves.
//
// Everything works on the work buffers of the mode and on the set-up arrays;
// with the buffers not allocated nothing happens. Every level word written is
// clamped to 0..4095.

#include <cstdint>

// The 18 input ranges in dBV (index = the channel's gain word).
extern const double g_RangeFullScaleDb[18];

// Fills input_data rows A..D of system s with N points from the demonstration
// records (ramps in their place when missing: A and D 2560 + i, B and C
// 2048 + 8 i), applies the input corrections and the microphone calibration,
// keeps the corrected rows in demo_data and channel A in input_bak_a, applies
// the SPL display offset or the gain-adjust offset, clears the tracking-filter
// points above the harmonic limit and evaluates the polarity (g_PolarityFail
// stays 0 when the polarity test is off).
void AcquireDemoMeasurement(int points, int s);

// The per-input level corrections (g_InputCalOffset, dB) of channels A, B, D
// by their input code, and the correction of channel C, on N points.
void ApplyInputCorrections(int points, int s);

// The microphone calibration of the first pointCount points of channels A, B
// and D of input_data, on the sweep frequencies of system s.
void ApplyMicCalibration(int pointCount, int s);

// The frequency limit of the tracking filter's harmonics at a sample rate,
// with F_LIMIT on (22000 Hz at most) or off.
double HarmonicLimit(uint32_t sampleRate, bool fLimit);
// Sets to 0 every point of channels B and D with a tracking high-pass (filter
// type 2) whose frequency times the harmonic reaches the harmonic limit, in
// input_data and in the channel's demo_data row.
void ClearHarmonicsAboveLimit(int s);

// Reads "DEMO4" into demo_data row 4, centres it on 2047, normalises it to
// +-2048 into puls_data and sets g_PolarityFail from the order of its peak
// and trough against the expected polarity PULS_PP of s.
void EvaluatePolarity(int s);

// The SPL display range and offset of channels A, B and D of s from the
// microphone sensitivity and the input range, and the shift of the channel's
// curves onto that range: the limits (mode 1), or the limits and the measured
// data (any other mode); channel A also its 2nd and 3rd limits in three-limit
// mode and its present compensation, master, master test and best-fit curves.
void AutoRangeSplScale(int s, int mode);

// The input range 4..17 whose full scale holds the expected signal x in volts
// at the input of channel C (the smallest range that holds it; 4 above 10 V).
int32_t ImpedanceRangeForSignal(double x);
// The input range of channel C in voltage drive and in current drive, from
// the values of system 0.
int32_t SelectImpedanceRangeVoltage();
int32_t SelectImpedanceRangeCurrent();

// Turns the upper limit row of system 0 of the code's channel (B for 24, D
// for 27, A for 23 and 25) into per-point distances below its maximum, in
// level units. Other codes do nothing.
void MakeCorrectionCurve(int code);

// Adds the output correction (logarithmic channels) and the input correction
// curves of A, B and D (logarithmic channels) to the valid channels of s, then
// copies channel A into input_bak_a.
void ApplyInputCorrection(int s);
