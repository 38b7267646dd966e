/*
 * Edits the stored level curves of a test system in place: it smooths a measured channel, shifts
 * channel A into its limits, applies compensation curves and widens or empties limit rows. Curves
 * lie back to back in shared buffers, so a row or channel number times the row length gives the
 * start of a curve. FitCurveIntoLimits leaves its shift and the sensitivity index in globals for
 * later readers. MakeMasterCompensation has to fill the master row of system 0 before
 * ApplyMasterCompensation can use it there.
 */
#include "measure/curve_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/curve_records.h"
#include "data/work_buffers.h"
#include "measure/level.h"

int16_t g_FitShift = 0;
int16_t g_SenFreqIndex = 0;
int16_t g_DataSmoothed[kSystems][kChannels]{};

namespace {

constexpr int kRow = WorkBuffers::kRow;
constexpr int kInputRow = WorkBuffers::kInputRow;
constexpr int kChannelA = 0;
constexpr int kChannelB = 1;
constexpr int kChannelD = 3;

bool ValidSystem(int s) { return s >= 0 && s < kSystems; }
// A stored point count is not trusted as a loop bound: a negative count becomes 0 and one beyond
// the row would run into the next curve.
int ClampPoints(int points) { return std::clamp(points, 0, kRow); }

int16_t* Upper(int row) { return upper_limit_x + kRow * row; }
int16_t* Lower(int row) { return lower_limit_x + kRow * row; }
// The input buffers advance by kInputRow per channel, while limit and compensation rows advance by
// kRow, so a pointer must come from the helper that belongs to its buffer.
int16_t* Channel(int16_t* buffer, int ch) { return buffer + kInputRow * ch; }

bool ChannelValid(int s, int ch) { return g_ChValid[s][ch] == 1; }

// Widens the limit rows `row` with the measured curve of channel `ch`.
void WidenLimits(int s, int ch, int row) {
  // s and ch index the set-up arrays unchecked here; IncludeCurveInLimits has already tested both.
  if (!upper_limit_x || !lower_limit_x || !input_data || !ChannelValid(s, ch)) return;
  const int points = ClampPoints(g_Points[s]);
  const int16_t* data = Channel(input_data, ch);
  int16_t* upper = Upper(row);
  int16_t* lower = Lower(row);
  for (int i = 0; i < points; ++i) {
    // Limits can only move outward, so including the same curve twice changes nothing. On a row
    // emptied by ResetLimits (upper 0, lower 4095) a first word of 2000 sets both limits to 2000.
    upper[i] = std::max(upper[i], data[i]);
    lower[i] = std::min(lower[i], data[i]);
  }
}

// True when channel B or D (1 or 3) of s takes part in the master compensation.
bool TakesMasterCompensation(int s, int ch) {
  // The curve was derived from channel A, so it is applied to another channel only when both have
  // the same multiplexer setting.
  if (!ChannelValid(s, ch) || g_ChMux[s][ch] != g_ChMux[s][kChannelA]) return false;
  switch (g_FilterType[s][ch]) {
    case 0: case 3: case 5: case 6: case 8:
      return true;
    case 1: case 2: case 4: case 7:
      return g_FilterHar[s][ch] == 1;
    default:
      return false;
  }
}

void AddDifference(int16_t* curve, const int16_t* mc, int points) {
  // The sum is formed in 64 bits and clamped afterwards, so an extreme curve saturates instead of
  // wrapping. A word of mc equal to kMasterNeutral leaves the curve word unchanged.
  for (int i = 0; i < points; ++i) curve[i] = ClampLevelWord(int64_t{curve[i]} + kMasterNeutral - mc[i]);
}

}  // namespace

void ResetLimits(host::Window parent) {
  // A return of 0 is the YES answer; any other answer leaves the limits as they are.
  if (AskYesNoParent("\n\nDo you want to Reset ALL upper & lower limits?", "Reset Limits", parent) != 0) return;
  if (!upper_limit_x || !lower_limit_x) return;
  const int s = ActiveSystem();
  const int points = ClampPoints(g_Points[s]);
  const int rows[] = {WorkBuffers::LimitRow(s, 0), WorkBuffers::LimitRow(s, 1), WorkBuffers::LimitRow(s, 2),
                      WorkBuffers::LimitRow(s, 3), WorkBuffers::SecondLimitRow(s), WorkBuffers::ThirdLimitRow(s)};
  for (int row : rows) {
    // The limits are left crossed on purpose: with the lower at the top and the upper at the
    // bottom, the next included curve replaces both.
    std::fill_n(Lower(row), points, kLevelMax);
    std::fill_n(Upper(row), points, kLevelMin);
  }
}

void IncludeCurveInLimits(int s, int which) {
  if (!ValidSystem(s)) return;
  if (which >= 0 && which < kChannels) {
    WidenLimits(s, which, WorkBuffers::LimitRow(s, which));
  } else if (which == 4) {
    WidenLimits(s, kChannelA, WorkBuffers::SecondLimitRow(s));
  } else if (which == 5) {
    WidenLimits(s, kChannelA, WorkBuffers::ThirdLimitRow(s));
  }
}

void IncludeInLimits(int code) {
  const int s = ActiveSystem();
  if (code >= 1 && code <= 4) {
    IncludeCurveInLimits(s, code - 1);
  } else if (code == 5) {
    // Selectors 0 to 3 are the channels' own rows, 4 and 5 the extra rows fed from channel A.
    // Invalid channels drop out in WidenLimits.
    for (int which = 0; which <= 5; ++which) IncludeCurveInLimits(s, which);
  } else if (code == 7) {
    IncludeCurveInLimits(s, 4);
  } else if (code == 8) {
    IncludeCurveInLimits(s, 5);
  }
}

int SmoothingWindow(int points, int s, int ch) {
  if (!ValidSystem(s) || ch < 0 || ch >= kChannels) return 0;
  points = ClampPoints(points);
  const int code = g_DSmooth[s][ch];
  int n = 48;
  switch (code) {
    case 2: n = 24; break;
    case 3: n = 12; break;
    case 4: n = 6; break;
    case 5: n = 3; break;
    case 6: n = 3; break;
    case 7: n = 1; break;
    default: n = 48; break;
  }
  // Both frequencies must be positive before their logarithms are taken, and an empty curve has no
  // window.
  if (points < 1 || g_StartFreq[s] <= 0 || g_EndFreq[s] <= 0) return 0;
  const double span = (std::log10(static_cast<double>(g_EndFreq[s])) - std::log10(static_cast<double>(g_StartFreq[s]))) / 0.301;
  // Less than one octave (or a reversed sweep) leaves nothing to average over.
  if (!(span >= 1.0)) return 0;
  // Only whole octaves count. A sweep from 20 to 20000 Hz spans 3 / 0.301 = 9.97, which becomes 9.
  const int octaves = static_cast<int>(span);
  // Code 6 doubles the points to get two thirds of an octave from n = 3. With 200 points over 9
  // octaves, code 5 gives 200 / 27 = 7 points and code 6 gives 400 / 27 = 14.
  const int numerator = code == 6 ? 2 * points : points;
  return numerator / (octaves * n);
}

void SmoothCurve(int points, int s, int ch) {
  if (!ValidSystem(s) || ch < 0 || ch >= kChannels) return;
  points = ClampPoints(points);
  const int window = SmoothingWindow(points, s, ch);
  if (window >= 2 && ChannelValid(s, ch) && points >= 1 && input_data) {
    int16_t* data = Channel(input_data, ch);
    // The averages go to a separate array because later points still need the unsmoothed
    // neighbours; writing into data directly would average values already averaged.
    int16_t scratch[kInputRow];
    // Running sum over the window, the indices outside the curve left out.
    for (int i = 0; i < points; ++i) {
      // An even window reaches one point further down than up: with a window of 4, point 10
      // averages points 8 to 11. At the curve ends the divisor shrinks with the window, so the
      // edges are not pulled towards zero.
      const int first = i - window / 2;
      const int from = std::max(first, 0);
      const int to = std::min(first + window - 1, points - 1);
      int64_t sum = 0;
      for (int k = from; k <= to; ++k) sum += data[k];
      const int count = std::max(to - from + 1, 1);
      scratch[i] = ClampLevelWord(sum / count);
    }
    std::memcpy(data, scratch, sizeof(int16_t) * static_cast<std::size_t>(points));
    if (ch == kChannelA && input_bak_a) std::memcpy(input_bak_a, scratch, sizeof(int16_t) * static_cast<std::size_t>(points));
  }
  if (g_RSmooth[s][ch] == 0) g_DataSmoothed[s][ch] = 1;
}

int SensitivityPointIndex(int s, int points) {
  if (!ValidSystem(s)) return 0;
  points = ClampPoints(points);
  const double start = g_StartFreq[s];
  const double end = g_EndFreq[s];
  const double sen = g_SenFreq[s];
  if (points < 2 || start <= 0 || end <= start || sen <= 0) return 0;
  // The position is the share of the logarithmic span times the number of intervals. For 20 to
  // 20000 Hz with 201 points, 1000 Hz gives 1.699 * 200 / 3 = 113.3, so index 113.
  const double x = (std::log10(sen) - std::log10(start)) * (points - 1) / std::log10(end / start);
  if (!std::isfinite(x)) return 0;
  // A sensitivity frequency outside the sweep is taken at the nearer end.
  return static_cast<int>(std::clamp(std::trunc(x), 0.0, double(points - 1)));
}

int FitCurveIntoLimits(int s, int points) {
  g_FitShift = 0;
  if (!ValidSystem(s)) return kFitNoFit;
  points = ClampPoints(points);
  // The index is stored before the buffer check, so it is up to date even when no curve can be
  // fitted.
  g_SenFreqIndex = static_cast<int16_t>(SensitivityPointIndex(s, points));
  if (points < 1 || !input_data || !upper_limit_x || !lower_limit_x) return 0;

  int16_t* a = Channel(input_data, kChannelA);
  const int16_t* upper = Upper(WorkBuffers::LimitRow(s, kChannelA));
  const int16_t* lower = Lower(WorkBuffers::LimitRow(s, kChannelA));

  int up = kLevelMax;   // least headroom to the upper limit
  int low = kLevelMax;  // least headroom to the lower limit
  for (int i = 0; i < points; ++i) {
    // A negative headroom means the curve is outside that limit, and its size is the worst
    // overshoot.
    up = std::min(up, upper[i] - a[i]);
    low = std::min(low, a[i] - lower[i]);
  }

  int shift = 0;
  // Shifting by up changes the lower headroom to low + up, which must not go negative. With up =
  // -30 and low = 50 the curve drops by 30 and keeps 20 above the lower limit.
  if (up < 0 && low + up >= 0) {
    shift = up;         // pokes through the upper limit: lower the curve
  } else if (low < 0 && low + up >= 0) {
    shift = -low;       // pokes through the lower limit: raise the curve
  } else if (up < 0 || low < 0) {
    return kFitNoFit;   // outside and no shift fits: stays outside
  } else {
    return 0;           // inside already
  }

  // The shifted curve is checked in full before the first word is written, so a failed fit leaves
  // channel A unchanged.
  for (int i = 0; i < points; ++i) {
    const int moved = a[i] + shift;
    if (moved < lower[i] || moved > upper[i]) return kFitNoFit;
  }
  const int k = g_SenFreqIndex;
  // This must be read before the loop below moves the curve, since the result describes the
  // position before the shift.
  const int result = (a[k] < lower[k] || a[k] > upper[k]) ? kFitSenPointOutside : 0;
  for (int i = 0; i < points; ++i) a[i] = ClampLevelWord(int64_t{a[i]} + shift);
  g_FitShift = static_cast<int16_t>(shift);
  return result;
}

void ApplyCompensation(int s, int points, int target) {
  if (!ValidSystem(s) || !co_curve) return;
  points = ClampPoints(points);
  int16_t* buffer = target == 0 ? input_data : target == 1 ? input_data_unsmoothed : nullptr;
  if (!buffer) return;
  // The unsmoothed copy is adjusted only for a channel with a smoothing code.
  if (target == 1 && g_DSmooth[s][kChannelA] < 1) return;
  int16_t* a = Channel(buffer, kChannelA);
  const int16_t* co = co_curve + kRow * s;
  for (int i = 0; i < points; ++i) a[i] = ClampLevelWord(int64_t{a[i]} + kCompNeutral - co[i]);
}

void MakeMasterCompensation(host::Window parent, int points) {
  points = ClampPoints(points);
  if (!input_data || !master_co_curve || !master_ref_curve) return;
  if (g_HasMasterTest == 1 && points >= 1 && measure_ref_test && master_ref_test) {
    const bool linear = g_ChLinLog[0][kChannelA] != 0;
    bool differs = false;
    for (int i = 0; i < points && !differs; ++i) {
      const double m = measure_ref_test[i];
      const double r = master_ref_test[i];
      // Both forms test for about 5 dB: a factor of 1.78 or 0.56 on linear words, or 256 words on
      // a logarithmic scale of 80 dB over 4096. One such point is enough to ask.
      differs = linear ? (m >= 1.78 * r || m <= 0.56 * r) : (m >= r + 256 || m <= r - 256);
    }
    if (differs &&
        AskYesNoParent("\n\nOutput compress range is > 5db from recorded Master data.\nDo You want to continue:",
                             "Make new Master Compensation Curve", parent) != 0) {
      return;
    }
  }
  const int16_t* a = Channel(input_data, kChannelA);
  for (int i = 0; i < points; ++i) {
    // With a measured 2000 and a reference of 2100 the stored word is kMasterNeutral - 100.
    // Applying it later adds 100 to the curve and so brings 2000 to the reference.
    master_co_curve[i] = ClampLevelWord(int64_t{a[i]} - master_ref_curve[i] + kMasterNeutral);
  }
  g_HasMasterComp[0] = 1;
}

void ApplyMasterCompensation(int points, int s, int target) {
  if (!ValidSystem(s) || !master_co_curve) return;
  points = ClampPoints(points);
  int16_t* buffer = target == 0 ? input_data : target == 1 ? input_data_unsmoothed : nullptr;
  if (!buffer) return;
  const int16_t* mc = master_co_curve + kRow * s;
  const bool b = TakesMasterCompensation(s, kChannelB);
  const bool d = TakesMasterCompensation(s, kChannelD);
  const bool unsmoothed = target == 1;
  if (ChannelValid(s, kChannelA) && (!unsmoothed || g_DSmooth[s][kChannelA] >= 1)) {
    AddDifference(Channel(buffer, kChannelA), mc, points);
  }
  // B and D are decided independently of whether channel A is valid; for the unsmoothed copy each
  // depends on its own smoothing code.
  if (b && (!unsmoothed || g_DSmooth[s][kChannelB] > 0)) AddDifference(Channel(buffer, kChannelB), mc, points);
  if (d && (!unsmoothed || g_DSmooth[s][kChannelD] > 0)) AddDifference(Channel(buffer, kChannelD), mc, points);
}

// Resets the globals of this module; curve and limit buffers keep their contents.
void ResetCurveOpsState() {
  g_FitShift = 0;
  g_SenFreqIndex = 0;
  std::memset(&g_DataSmoothed, 0, sizeof(g_DataSmoothed));
}
