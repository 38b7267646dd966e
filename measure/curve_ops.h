#pragma once
// Operations that change whole curves of a test system in place: the limit
// envelope (reset and include), octave smoothing of a measured channel, the
// level best fit of channel A into its limits, the point index of the
// sensitivity frequency, and the compensation and master compensation.
//
// They work on the work buffers of the mode and on the set-up arrays. Every
// word they write is clamped to 0..4095. A point count is limited to the
// 250 points of a curve row; with the buffers not allocated nothing happens.

#include <cstdint>

#include "app/host/ui_host.h"
#include "data/setup_arrays.h"

// The shift in level units that the last level best fit applied to channel A
// (the readouts subtract it again).
extern int16_t g_FitShift;
// The sweep point of the sensitivity frequency, as the last best fit found it.
extern int16_t g_SenFreqIndex;
// 1 when a channel's measured curve was smoothed while its reference
// smoothing code was 0.
extern int16_t g_DataSmoothed[kSystems][kChannels];

// Result bits of FitCurveIntoLimits.
constexpr int kFitSenPointOutside = 1;  // the sensitivity point lay outside before the shift
constexpr int kFitNoFit = 2;            // channel A is outside and no shift brings it inside

// Asks "Reset Limits"; on YES empties the whole limit envelope of the active
// system (channel rows and the 2nd and 3rd limit rows): lower 4095, upper 0.
void ResetLimits(host::Window parent);
// The Include dialog's choice: 1..4 channel A..D, 5 all six limit pairs,
// 7 the 2nd and 8 the 3rd limit with channel A; other codes do nothing.
void IncludeInLimits(int code);
// Widens one limit pair of system s with its source channel when that channel
// is valid: which 0..3 the channel's own limits, 4 the 2nd and 5 the 3rd
// limits with channel A.
void IncludeCurveInLimits(int s, int which);

// The averaging window in points of the channel's data smoothing code over
// the sweep of s; 0 when the sweep spans less than one octave or has no points.
int SmoothingWindow(int points, int s, int ch);
// Centred moving average of the channel's measured curve over the fraction of
// an octave its smoothing code gives (channel A also into input_bak_a); a
// window under 2 leaves the curve as it is. Sets the smoothed-data flag when
// the reference smoothing code is 0.
void SmoothCurve(int points, int s, int ch);

// The point index of SEN_FREQ on the logarithmic point axis of s, limited to
// 0..points-1; 0 when the sweep cannot place it.
int SensitivityPointIndex(int s, int points);

// Level best fit: shifts channel A of s by the smallest amount that brings it
// inside its own limits. Returns kFitSenPointOutside when the sensitivity
// point lay outside before a shift, and kFitNoFit whenever channel A is
// outside its limits and no shift was applied (outside on both sides, or
// further outside than the headroom on the other side allows).
int FitCurveIntoLimits(int s, int points);

// Adds the compensation curve of s to channel A (target 0 the measured data,
// target 1 the unsmoothed copy, only when channel A is smoothed).
void ApplyCompensation(int s, int points, int target);
// Builds the master compensation curve of system 0 from channel A and the
// master reference curve, after asking when the measured master test curve
// differs from the recorded one.
void MakeMasterCompensation(host::Window parent, int points);
// Adds the master compensation of s to channel A and to channels B and D when
// they measure the same input as A through a level-preserving filter
// (target 0 the data, target 1 the unsmoothed copy of smoothed channels).
void ApplyMasterCompensation(int points, int s, int target);

// Start values: no shift, index 0, no channel smoothed.
void ResetCurveOpsState();
