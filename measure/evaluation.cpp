/*
 * Judges measured curves against their limits, converts channel C readings to impedance words, and
 * derives the impedance minimum, resonance and Q with their display texts. The conversions and
 * offsets rewrite the input buffers in place, so running one again would alter converted data a
 * second time. EvaluateImpedance expects channel C to hold impedance words already; it stores the
 * minimum and the resonance in globals before it calls the Q calculations that read them.
 * ComputeResonanceRatio and the formatting functions then use those stored results, so they have
 * to come after it.
 */
#include "measure/evaluation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "data/curve_records.h"
#include "data/hw_config.h"
#include "data/work_buffers.h"
#include "measure/acquisition.h"
#include "measure/level.h"
#include "measure/measure_state.h"
#include "measure/sweep.h"

// CheckAgainstLimits fills slots 1, 5, 6 and 9 for channels A to D, and 11 and 12 for the 2nd and
// 3rd limits.
int16_t g_TestFail[kTestCount]{};
int32_t g_Limit2Pass = 0;
int32_t g_Limit3Pass = 0;
int16_t g_ZMinIndex = 0;
int16_t g_ZMinLevel = 0;
// Q in hundredths, so 632 means 6.32; 0 stands for no usable Q.
int16_t g_QValue = 0;
// The first index is the step, held to 0 or 1. The formatting functions fill columns 2 (resonance
// impedance), 4 (minimum impedance) and 6 (resonance frequency over Q).
double g_StatParamValue[2][kStatParams]{};

namespace {

constexpr int kRow = WorkBuffers::kRow;
constexpr int kInputRow = WorkBuffers::kInputRow;
constexpr int kChA = 0, kChB = 1, kChC = 2, kChD = 3;
// Hysteresis of the resonance search in level units, and how many points a
// run may rise or fall within it.
constexpr int kHysteresisLog = 15;
constexpr int kHysteresisLinear = 61;
constexpr int kMaxRun = 4;

bool ValidSystem(int s) { return s >= 0 && s < kSystems; }
int ClampPoints(int points) { return std::clamp(points, 0, kRow); }
bool ChannelValid(int s, int ch) { return g_ChValid[s][ch] == 1; }
bool ChannelCLinear(int s) { return g_ChLinLog[s][kChC] != 0; }

int16_t* Channel(int16_t* buffer, int ch) { return buffer + kInputRow * ch; }
int16_t* TargetBuffer(int target) {
  return target == 0 ? input_data : target == 1 ? input_data_unsmoothed : nullptr;
}

// Display range and window of channel C at 0 while a stored word is converted.
class StoredWordScale {
 public:
  // The set-up arrays themselves are changed while this object lives, so any code that reads them
  // in that time sees 0. Keep its scope as short as the conversion allows.
  explicit StoredWordScale(int s) : s_(s), range_(g_ChDispR[s][kChC]), window_(g_ChDispWin[s][kChC]) {
    g_ChDispR[s][kChC] = 0;
    g_ChDispWin[s][kChC] = 0;
  }
  // Restoring in the destructor covers early returns as well, which ComputeQFactor relies on.
  ~StoredWordScale() {
    g_ChDispR[s_][kChC] = range_;
    g_ChDispWin[s_][kChC] = window_;
  }
  StoredWordScale(const StoredWordScale&) = delete;
  StoredWordScale& operator=(const StoredWordScale&) = delete;

 private:
  int s_;
  int16_t range_;
  int16_t window_;
};

// A wide value held in a 16-bit result: truncated, NaN 0, saturated to 0..32767.
int16_t SaturateToInt16(double value) {
  // NaN needs its own test because clamping does not remove it, and converting it to an integer is
  // undefined. The clamp comes before the cast for the same reason.
  if (std::isnan(value)) return 0;
  return static_cast<int16_t>(std::clamp(std::trunc(value), 0.0, 32767.0));
}

// Frequency of point k on the logarithmic axis of s with `points` points;
// 0 when the sweep cannot place it.
double PointFrequency(int s, int k, int points) {
  const double start = g_StartFreq[s];
  const double end = g_EndFreq[s];
  if (start <= 0 || end <= start) return 0;
  if (points < 2) return start;
  // There are points - 1 intervals, so the last point falls exactly on the end frequency. For 20
  // to 20000 Hz with 201 points, point 100 lies at 20 * 10^1.5 = 632 Hz.
  return start * std::pow(10.0, k * std::log10(end / start) / (points - 1));
}

bool SweepPlacesPoints(int s, int points) { return points >= 2 && g_StartFreq[s] > 0 && g_EndFreq[s] > g_StartFreq[s]; }

int SenseCode(int s) { return g_ChGain[s][kChC]; }

// The range index is clamped to the table, so an out-of-range setting uses the nearest entry.
double RangeFullScale(int32_t range) { return g_RangeFullScale[std::clamp<int32_t>(range, 0, kInputRanges - 1)]; }

// The scale factor of the input range of channel C, by its hardware factor.
double ImpedanceRangeFactor(int s, double factor) {
  // A factor of 1 leaves the caller's reference unchanged when the hardware range setting does not
  // apply or channel C is off.
  if (g_HwRanges != 1 || !ChannelValid(s, kChC)) return 1.0;
  double k = 1.0 / (RangeFullScale(g_RangeC) * factor);
  // The attenuator setting is in dB of amplitude: 20 dB divides the factor by 10.
  if (g_AttenuatorDb > 0) k /= std::pow(10.0, g_AttenuatorDb / 20.0);
  return k;
}

// State of one run of the hysteresis peak search.
struct PeakRun {
  int peak = 0;
  int c = 0;  // points risen or fallen within the hysteresis
  int e = 0;  // plateau length
};

// The peak search from `from` in direction `step` (+1 forward, -1 backward).
PeakRun SearchPeak(const int16_t* curve, int points, int from, int step, int d) {
  PeakRun run;
  run.peak = from;
  // ref is the level that small rises are compared with, while cur is the highest level reached so
  // far. For 100, 200, 300, 250 with d = 15 the peak moves to index 2, and 250 ends the search
  // because it is below 285.
  int ref = curve[from];
  int cur = 0;
  for (int i = from; i >= 0 && i < points; i += step) {
    const int w = curve[i];
    if (w < cur - d) break;
    // A small fall does not lower cur, so a slow descent is still measured from the peak and ends
    // once it has dropped by more than d in total.
    if (w < cur) {
      run.c = run.c >= kMaxRun ? 0 : run.c + 1;
    } else if (w == cur) {
      run.peak = i;
      // The points counted since the last peak level are added to the plateau, so a small dip
      // between two equal tops belongs to it. For 300, 295, 300 the length e becomes 2.
      run.e += 1 + run.c;
      // Rises within d of ref are counted as noise on the same top, up to kMaxRun of them; a
      // larger or longer rise starts a new peak below.
      run.c = 0;
    } else if (w <= ref + d && run.c < kMaxRun) {
      run.peak = i;
      run.c += 1;
      cur = w;
    } else {
      run.c = 0;
      // ref trails by one step: it takes the level before this rise, and the plateau length starts
      // again from 0.
      ref = cur;
      run.peak = i;
      run.e = 0;
      cur = w;
    }
  }
  return run;
}

// Extends a plateau that reaches the window edge beyond it, from `from` in
// direction `step`, against the word at the edge.
void ExtendPlateau(const int16_t* curve, int points, int from, int step, int ref2, int d, PeakRun& run) {
  // Only the length and the run count change, not the peak index; the caller uses the longer
  // plateau to recentre the peak. A start index just outside the curve ends the loop at once.
  for (int i = from; i >= 0 && i < points; i += step) {
    const int w = curve[i];
    if (w == ref2) {
      run.e += 1 + run.c;
      run.c = 0;
    } else if (w < ref2 - d || run.c >= kMaxRun) {
      break;
    } else {
      run.c += 1;
    }
  }
}

// The two-sided search for the crossings of `level` around the resonance
// index r, on the values value(k); the bandwidth f2 - f1 in Hz, or 0 when a
// crossing is missing.
template <typename Value>
double CrossingBandwidth(int s, int points, int r, double level, Value value) {
  // The walk outwards needs a starting point at or above the level; otherwise there is no region
  // around r to measure.
  if (value(r) < level) return 0;
  int up = r;
  while (up + 1 < points && value(up + 1) >= level) ++up;
  const int next = up + 1 < points ? up + 1 : up;
  const double vUp = value(up);
  const double vNext = up + 1 < points ? value(up + 1) : level;
  // The crossing is interpolated between the last point above the level and its neighbour. With 12
  // and 8 around a level of 10 the fraction is 2 / 4 = 0.5. Equal values give 0 to avoid a
  // division by zero.
  const double fracUp = vUp - vNext == 0 ? 0.0 : (vUp - level) / (vUp - vNext);

  int low = r;
  while (low - 1 >= 0 && value(low - 1) >= level) --low;
  const double vLow = value(low);
  // A curve still above the level at its first point has no lower crossing, so no bandwidth can be
  // given.
  if (low == 0 && vLow > level) return 0;
  const int prev = low > 0 ? low - 1 : 0;
  const double vPrev = low < 2 ? level : value(low - 1);
  const double fracLow = vLow - vPrev == 0 ? 0.0 : (vLow - level) / (vLow - vPrev);

  const double fUp = PointFrequency(s, up, points);
  const double fLow = PointFrequency(s, low, points);
  // The fraction is applied to the frequencies in Hz, not to the logarithmic point axis.
  const double f2 = fUp + (PointFrequency(s, next, points) - fUp) * fracUp;
  const double f1 = fLow + (PointFrequency(s, prev, points) - fLow) * fracLow;
  const double bandwidth = f2 - f1;
  return std::isfinite(bandwidth) && bandwidth > 0 ? bandwidth : 0;
}

bool SingleValuesEvaluable(int s) {
  // A negative window edge means that no window is set, and the texts then show "*".
  return ValidSystem(s) && g_ResStart[s] >= 0 && g_ResEnd[s] >= 0 && ChannelValid(s, kChC);
}

int SweepIndex(int index) { return std::clamp(index, 0, kMaxSweepPoints - 1); }

// Appends a non-negative integer, at least `digits` digits wide.
void AppendNumber(std::string& out, int64_t n, int digits = 1) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, n);
  const int len = static_cast<int>(res.ptr - buf);
  // The zeros go in before the digits, so 5 with two digits becomes 05 and a value of 705
  // hundredths reads 7.05.
  for (int i = len; i < digits; ++i) out += '0';
  out.append(buf, res.ptr);
}

// n hundredths with two decimals, or with one decimal from `oneDecimalFrom` on.
std::string Hundredths(int64_t n, int64_t oneDecimalFrom) {
  std::string text;
  if (n < oneDecimalFrom) {
    AppendNumber(text, n / 100);
    text += '.';
    AppendNumber(text, n % 100, 2);
  } else {
    // The last digit is cut off, not rounded: 1239 hundredths become 123 tenths and read 12.3.
    const int64_t tenths = n / 10;
    AppendNumber(text, tenths / 10);
    text += '.';
    AppendNumber(text, tenths % 10);
  }
  return text;
}

const char* Keep(std::string& buffer, std::string text) {
  buffer = std::move(text);
  // The pointer belongs to the caller's static string, so it stays valid until the same formatting
  // function is called again. A caller that needs the text longer has to copy it.
  return buffer.c_str();
}

}  // namespace

int CheckAgainstLimits(int s) {
  if (!ValidSystem(s)) return 0;
  // Without three limits both pass flags are 0; with them they start at 1 and are cleared by the
  // points that fail.
  const bool threeLimits = g_ThreeLimit[s] == 1;
  g_Limit2Pass = threeLimits ? 1 : 0;
  g_Limit3Pass = threeLimits ? 1 : 0;
  bool fail[kChannels] = {false, false, false, false};
  bool fail2 = false;
  bool fail3 = false;
  const int points = ClampPoints(g_Points[s]);

  if (input_data && upper_limit_x && lower_limit_x) {
    for (int ch = 0; ch < kChannels; ++ch) {
      if (!ChannelValid(s, ch)) continue;
      const int16_t* data = Channel(input_data, ch);
      const int16_t* upper = upper_limit_x + kRow * WorkBuffers::LimitRow(s, ch);
      const int16_t* lower = lower_limit_x + kRow * WorkBuffers::LimitRow(s, ch);
      for (int i = 0; i < points; ++i) {
        // A word equal to a limit passes. One failing point decides the channel, so the scan stops
        // there.
        if (data[i] > upper[i] || data[i] < lower[i]) {
          fail[ch] = true;
          break;
        }
      }
    }
    if (threeLimits) {
      const int16_t* a = Channel(input_data, kChA);
      const int16_t* upper = upper_limit_x + kRow * WorkBuffers::LimitRow(s, kChA);
      const int16_t* lower = lower_limit_x + kRow * WorkBuffers::LimitRow(s, kChA);
      const int16_t* upper2 = upper_limit_x + kRow * WorkBuffers::SecondLimitRow(s);
      const int16_t* lower2 = lower_limit_x + kRow * WorkBuffers::SecondLimitRow(s);
      const int16_t* upper3 = upper_limit_x + kRow * WorkBuffers::ThirdLimitRow(s);
      const int16_t* lower3 = lower_limit_x + kRow * WorkBuffers::ThirdLimitRow(s);
      for (int i = 0; i < points; ++i) {
        if (a[i] > upper2[i] || a[i] < lower2[i]) {
          fail2 = true;
          // A point outside the 2nd limits clears the pass flag only where the first limits do not
          // enclose the 2nd ones. With upper limits of 3000 and 2800 and the lower limits nested
          // likewise, a word of 2900 sets fail2 but keeps the flag. The loop therefore has to
          // visit all points.
          if (!(upper[i] >= upper2[i] && lower[i] <= lower2[i])) g_Limit2Pass = 0;
        }
        if (a[i] > upper3[i] || a[i] < lower3[i]) {
          fail3 = true;
          if (!(upper[i] >= upper3[i] && lower[i] <= lower3[i])) g_Limit3Pass = 0;
        }
      }
    }
  }

  g_TestFail[1] = fail[kChA];
  g_TestFail[5] = fail[kChB];
  g_TestFail[6] = fail[kChC];
  g_TestFail[9] = fail[kChD];
  g_TestFail[11] = fail2;
  g_TestFail[12] = fail3;
  return (fail[kChA] ? kLimitFailA : 0) | (fail[kChB] ? kLimitFailB : 0) | (fail[kChC] ? kLimitFailC : 0) |
         (fail[kChD] ? kLimitFailD : 0) | (fail2 ? kLimitFail2nd : 0) | (fail3 ? kLimitFail3rd : 0);
}

void ComputeImpedanceVoltageDrive(int target) {
  int16_t* buffer = TargetBuffer(target);
  if (!buffer) return;
  const int s = ActiveSystem();
  const double v = ZeroDbVolts(g_OutLevel2[0]);
  // The sense resistance is in hundredths: code 9 gives 0.10.
  const double rs = (SenseCode(0) + 1) / 100.0;
  const double q = ImpedanceRangeFactor(s, 2.3) * rs * v;
  const int code = SenseCode(s);
  // The sense code also picks the display decade, which moves the full scale: 50, 500 or 5000 on a
  // linear channel, and 50, 60 or 70 dB on a logarithmic one.
  const int decade = code >= 200 ? 2 : code >= 20 ? 1 : 0;
  const int points = ClampPoints(g_Points[s]);
  int16_t* c = Channel(buffer, kChC);
  for (int i = 0; i < points; ++i) {
    const double w = c[i];
    if (ChannelCLinear(s)) {
      const double u = w / 4095.0;
      // A zero reading means no current, hence an unlimited impedance; it is set to the top of the
      // scale before the division below.
      if (u <= 0) {
        c[i] = kLevelMax;
        continue;
      }
      // The reading is taken as q / (z + rs), a load in series with the sense resistance, so
      // solving for z subtracts rs again.
      const double z = (q / u - rs) / std::pow(10.0, decade);
      c[i] = LevelWordFromDouble(z * 4095.0 / 50.0);
    } else {
      // The measured word covers 80 dB: 4096 would be 0 dB and 2048 is -40 dB, a ratio of 0.01.
      // With q = 0.1 and rs = 0.1 this gives z = 9.9, or 19.9 dB, and a word near 1631.
      const double g = std::pow(10.0, (w * 80.0 / 4096.0 - 80.0) / 20.0);
      if (!(g > 0)) {
        c[i] = kLevelMax;
        continue;
      }
      const double z = q / g - rs;
      // A z at or below zero has no logarithm and counts as 0 dB.
      const double x = (z > 0 ? 20.0 * std::log10(z) : 0.0) - 10.0 * decade;
      c[i] = LevelWordFromDouble(x * 4096.0 / 50.0);
    }
  }
}

void ComputeImpedanceCurrentDrive(int target) {
  int16_t* buffer = TargetBuffer(target);
  if (!buffer) return;
  const double power = std::pow(10.0, g_OutLevel2[0] / 2000.0);
  // The output level is in hundredths of a dB and acts as an attenuation: a setting of 2000
  // divides the current by 10.
  const double current = power > 0 ? g_ZeroDbCurrent / power : g_ZeroDbCurrent;
  // q relates the reading to impedance here. The reading grows with the impedance, so it is
  // divided by q, the reverse of the voltage drive.
  const double q = ImpedanceRangeFactor(0, 11.0) * current * 0.001;
  const int decade = g_CurGain > 5 ? 2 : g_CurGain >= 3 ? 1 : 0;
  const int points = ClampPoints(g_Points[0]);
  int16_t* c = Channel(buffer, kChC);
  for (int i = 0; i < points; ++i) {
    // Without a reference current no impedance can be measured: the open
    // circuit reading, the top of the scale.
    if (!(q > 0)) {
      c[i] = kLevelMax;
      continue;
    }
    const double w = c[i];
    if (ChannelCLinear(0)) {
      const double z = (w / 4095.0) / q / std::pow(10.0, decade);
      c[i] = LevelWordFromDouble(z * 4095.0 / 50.0);
    } else {
      // Dividing by q before taking the logarithm turns the 80 dB reading into an impedance, which
      // is then stored on the 50 dB scale.
      const double g = std::pow(10.0, (w * 80.0 / 4096.0 - 80.0) / 20.0) / q;
      const double x = (g > 0 ? 20.0 * std::log10(g) : 0.0) - 10.0 * decade;
      c[i] = LevelWordFromDouble(x * 4096.0 / 50.0);
    }
  }
}

void ApplyReferenceChannel(int target) {
  const int s = ActiveSystem();
  if (input_data && ChannelValid(s, kChA)) {
    // Channel D, then B, relative to A: same input, both logarithmic and the
    // channel's display relative (1 dB or 2 percent).
    for (int ch : {kChD, kChB}) {
      // Levels on logarithmic scales become ratios by subtraction, which is why linear channels
      // are left out. Channel A itself is never changed here, so both channels are compared with
      // the same reference.
      const bool qualifies = ChannelValid(s, ch) && g_ChMux[s][ch] == g_ChMux[s][kChA] &&
                             g_ChLinLog[s][ch] == 0 && g_ChLinLog[s][kChA] == 0 && IsRelativeDisplay(s, ch);
      if (!qualifies) continue;
      const int points = ClampPoints(g_Points[s]);
      int16_t* data = nullptr;
      const int16_t* a = nullptr;
      if (target == 0) {
        data = Channel(input_data, ch);
        a = Channel(input_data, kChA);
      } else {
        // The unsmoothed copy of a smoothed channel, against the unsmoothed A
        // when A is smoothed too.
        if (g_DSmooth[s][ch] == 0 || !input_data_unsmoothed) continue;
        data = Channel(input_data_unsmoothed, ch);
        a = g_DSmooth[s][kChA] != 0 ? Channel(input_data_unsmoothed, kChA) : Channel(input_data, kChA);
      }
      // 0 dB difference lies at the top of the scale.
      for (int i = 0; i < points; ++i) data[i] = ClampLevelWord(int64_t{data[i]} + 4095 - a[i]);
    }
  }
  // This follows the relative conversion and runs even when channel A is off.
  if (target == 0) ClearHarmonicsAboveLimit(s);
}

void ApplyChannelOffsets(int s) {
  if (!ValidSystem(s) || !input_data) return;
  const int points = ClampPoints(g_Points[s]);
  for (int ch = 0; ch < kChannels; ++ch) {
    const int offset = g_MoveCur[s][ch];
    // The offset is added to words, which is a shift in dB on a logarithmic channel and would mean
    // something else on a linear one.
    if (offset == 0 || !ChannelValid(s, ch) || g_ChLinLog[s][ch] != 0 || g_ChSpl[s][ch] == 1) continue;
    int16_t* data = Channel(input_data, ch);
    for (int i = 0; i < points; ++i) data[i] = ClampLevelWord(int64_t{data[i]} + offset);
    // The backup of channel A has to move by the same amount, or it would no longer match the
    // displayed curve.
    if (ch == kChA && input_bak_a) {
      for (int i = 0; i < points; ++i) input_bak_a[i] = ClampLevelWord(int64_t{input_bak_a[i]} + offset);
    }
  }
}

int EvaluateImpedance(int s) {
  if (!ValidSystem(s)) return 1;
  const int points = ClampPoints(g_Points[s]);
  // Without a curve the results are zeroed, so the values of an earlier measurement cannot be
  // shown as current.
  if (points < 1 || !input_data) {
    g_ZMinIndex = g_ZMinLevel = 0;
    g_ResPeakIndex = g_ResPeakLevel = 0;
    g_QValue = 0;
    return 1;
  }
  const int16_t* c = Channel(input_data, kChC);
  const int d = ChannelCLinear(s) ? kHysteresisLinear : kHysteresisLog;

  // Minimum, moved back to the middle of a run of equal minima.
  int minIndex = 0;
  int minWord = c[0];
  int ties = 0;
  for (int i = 1; i < points; ++i) {
    if (c[i] < minWord) {
      minWord = c[i];
      minIndex = i;
      ties = 0;
    } else if (c[i] == minWord) {
      minIndex = i;
      ++ties;
    }
  }
  // minIndex stands on the last of the equal words. For equal minima at points 10, 11 and 12 there
  // are 2 ties, so 3 / 2 = 1 is subtracted and point 11 is chosen.
  minIndex = std::max(minIndex - (ties + 1) / 2, 0);
  g_ZMinIndex = static_cast<int16_t>(minIndex);
  g_ZMinLevel = c[minIndex];

  // The search window, held inside the curve.
  const bool wholeCurve = g_ResStart[s] < 0 || g_ResEnd[s] < 0;
  const int start = wholeCurve ? 0 : std::min<int>(g_ResStart[s], points - 1);
  // One negative edge is enough to search the whole curve; stored edges beyond the last point are
  // pulled back to it.
  const int end = wholeCurve ? points - 1 : std::min<int>(g_ResEnd[s], points - 1);

  PeakRun forward = SearchPeak(c, points, start, +1, d);
  // If the plateau begins at the window edge, its true start may lie before the window, so it is
  // followed further back before its centre is taken.
  if (forward.peak - forward.c - forward.e <= start) ExtendPlateau(c, points, start - 1, -1, c[start], d, forward);
  int peak1 = forward.peak;
  // The peak index is at the far end of the plateau, so half its length is taken back. A plateau
  // from 5 to 7 gives 7 - 1 + 0.6, truncated to 6.
  if (forward.e > 0) peak1 = static_cast<int>(std::trunc(forward.peak - forward.e / 2.0 + 0.6));

  PeakRun backward = SearchPeak(c, points, end, -1, d);
  if (end <= backward.peak + backward.c + backward.e && end + 1 < points) {
    ExtendPlateau(c, points, end + 1, +1, c[end], d, backward);
  }
  int peak2 = backward.peak;
  // The backward search ends at the low end of the plateau and adds the half length: 5 + 1 + 0.6
  // also gives 6, so both directions agree on the centre.
  if (backward.e > 0) peak2 = static_cast<int>(std::trunc(backward.e / 2.0 + backward.peak + 0.6));

  peak1 = std::clamp(peak1, 0, points - 1);
  peak2 = std::clamp(peak2, 0, points - 1);
  // On a multi-peaked curve the two searches can stop at different tops; the higher one wins, and
  // equal levels go to the forward search.
  const int resonance = c[peak2] > c[peak1] ? peak2 : peak1;
  g_ResPeakIndex = static_cast<int16_t>(resonance);
  g_ResPeakLevel = c[resonance];

  // With a set window, a peak on its edge or outside it gives 1, since the true maximum may then
  // lie beyond the window. The peak is still stored and used for Q.
  const int result = (wholeCurve || (start < resonance && resonance < end)) ? 0 : 1;

  double zmin;
  {
    // The inner block ends the scale change before the Q calculations start.
    StoredWordScale scale(s);
    zmin = LevelToUnit(kChC, g_ZMinLevel, s);
  }
  // A logarithmic channel yields dB, but the Q calculation expects a plain impedance: 20 dB
  // becomes 10.
  if (!ChannelCLinear(s)) zmin = std::pow(10.0, zmin / 20.0);

  double q;
  // Types 1 and 3 take the resistance from the set-up and 2 and 4 the measured minimum; 1 and 2
  // select kind 0, 3 and 4 kind 1. Other types use the 3 dB bandwidth.
  switch (g_QType[s]) {
    case 1: q = ComputeQFactor(0, g_QRe[s], s); break;
    case 2: q = ComputeQFactor(0, zmin, s); break;
    case 3: q = ComputeQFactor(1, g_QRe[s], s); break;
    case 4: q = ComputeQFactor(1, zmin, s); break;
    default: q = ComputeQFromBandwidth(s); break;
  }
  // Values from 327.67 upwards saturate.
  g_QValue = SaturateToInt16(q * 100.0);
  return result;
}

double ComputeQFactor(int kind, double re, int s) {
  if (!ValidSystem(s) || !input_data) return 0;
  const int points = ClampPoints(g_Points[s]);
  if (!SweepPlacesPoints(s, points)) return 0;
  const int16_t* c = Channel(input_data, kChC);
  const bool logarithmic = !ChannelCLinear(s);
  const int r = std::clamp<int>(g_ResPeakIndex, 0, points - 1);

  // This stays in force to the end of the function because the crossing search below converts
  // words point by point.
  StoredWordScale scale(s);
  double zmax = LevelToUnit(kChC, g_ResPeakLevel, s);
  if (logarithmic && zmax > 0) zmax = std::pow(10.0, zmax / 20.0);
  const double r0 = (zmax > 0 && re > 0) ? zmax / re : 1.0;
  // The crossing level is the geometric mean of zmax and re: 40 and 4 give r0 = 10 and a level of
  // 12.65.
  double level = std::sqrt(r0) * re;
  if (!(level > 0)) return 0;
  // The level goes back to dB because value(k) returns dB on a logarithmic channel, and both sides
  // of the comparison need the same unit.
  if (logarithmic) level = 20.0 * std::log10(level);
  if (!(level > 0)) return 0;

  auto value = [&](int k) { return LevelToUnit(kChC, c[k], s); };
  const double bandwidth = CrossingBandwidth(s, points, r, level, value);
  if (bandwidth <= 0) return 0;
  const double qms = PointFrequency(s, r, points) * std::sqrt(r0) / bandwidth;
  // Kind 0 returns the mechanical Q and kind 1 the total Q. At 50 Hz with r0 = 10 and a bandwidth
  // of 25 Hz these are 6.32 and 0.63.
  const double q = kind == 1 ? qms / r0 : qms;
  return std::isfinite(q) ? q : 0;
}

double ComputeQFromBandwidth(int s) {
  if (!ValidSystem(s) || !input_data) return 0;
  const int points = ClampPoints(g_Points[s]);
  if (!SweepPlacesPoints(s, points)) return 0;
  const int16_t* c = Channel(input_data, kChC);
  double level;
  if (ChannelCLinear(s)) {
    if (g_ResPeakLevel < 3) return 0;
    level = std::trunc(0.707 * g_ResPeakLevel);
  } else {
    // 246 words on the scale of 50 dB over 4096 are 3 dB, matching the factor 0.707 on the linear
    // side. The search can therefore work on raw words without converting them.
    level = g_ResPeakLevel - 246;
  }
  if (level <= 0) return 0;
  const int r = std::clamp<int>(g_ResPeakIndex, 0, points - 1);
  auto value = [&](int k) { return static_cast<double>(c[k]); };
  const double bandwidth = CrossingBandwidth(s, points, r, level, value);
  if (bandwidth <= 0) {
    g_QValue = 0;
    return 0;
  }
  const double q = PointFrequency(s, r, points) / bandwidth;
  return std::isfinite(q) ? q : 0;
}

void ComputeResonanceRatio() {
  const int s = 0;
  if (!ChannelValid(s, kChC) || g_ResStart[s] <= 0 || g_ResEnd[s] <= 0) return;
  // Q is the divisor below, so a missing Q leaves a ratio of 1 instead.
  if (g_QValue <= 0) {
    g_FValue[s] = 1;
    return;
  }
  const int points = ClampPoints(g_Points[s]);
  const int r = std::clamp<int>(g_ResPeakIndex, 0, std::max(points - 1, 0));
  // Q is in hundredths, so the factor 1000 gives tenths: 50 Hz with a stored Q of 50 (0.50) gives
  // 1000, meaning 100.0.
  g_FValue[s] = SaturateToInt16(PointFrequency(s, r, points) * 1000.0 / g_QValue);
}

const char* FormatFrequencyValue(int which, int s) {
  static std::string text;
  if (!SingleValuesEvaluable(s)) return Keep(text, "*");
  // The frequency is looked up in the sweep table, so the index is held inside that table first.
  const int index = SweepIndex(which == 0 ? g_ResPeakIndex : g_ZMinIndex);
  const double f = 10.0 * g_SweepFreq[s][index];
  // The value is cut to tenths of a hertz: 51.27 Hz becomes 512 and reads 51.2 Hz. A negative or
  // non-finite value counts as 0.
  const int64_t n = std::isfinite(f) && f > 0 ? static_cast<int64_t>(f) : 0;
  std::string out;
  AppendNumber(out, n / 10);
  out += '.';
  AppendNumber(out, n % 10);
  out += " Hz";
  return Keep(text, std::move(out));
}

const char* FormatImpedanceValue(int which, int s, int step) {
  static std::string text;
  if (!SingleValuesEvaluable(s)) return Keep(text, "*");
  double z;
  {
    StoredWordScale scale(s);
    z = LevelToUnit(kChC, which == 0 ? g_ResPeakLevel : g_ZMinLevel, s);
  }
  // The statistics value is stored before the checks below, so it is written even when the text
  // shows "*".
  g_StatParamValue[std::clamp(step, 0, 1)][which == 0 ? 2 : 4] = z;
  if (!(z >= 0) || !std::isfinite(z)) return Keep(text, "*");
  const auto n = static_cast<int64_t>(100.0 * z);
  std::string out;
  AppendNumber(out, n / 100);
  out += '.';
  AppendNumber(out, n % 100, 2);
  out += ChannelCLinear(s) ? " Ohm" : " dbR";
  return Keep(text, std::move(out));
}

const char* FormatQValue(int s) {
  static std::string text;
  if (!SingleValuesEvaluable(s)) return Keep(text, "*");
  // Two decimals are shown below 10 and one from there on: 632 reads 6.32 and 1234 reads 12.3.
  return Keep(text, Hundredths(std::max<int64_t>(g_QValue, 0), 1000));
}

const char* FormatFByQValue(int s, int step) {
  static std::string text;
  if (!SingleValuesEvaluable(s) || g_QValue <= 0) return Keep(text, "*");
  // The factor 10000 gives hundredths, as the stored Q is itself in hundredths: 50 Hz with Q 50
  // gives 10000, shown as 100.0.
  const double f = g_SweepFreq[s][SweepIndex(g_ResPeakIndex)] * 10000.0 / g_QValue;
  const int64_t n = std::isfinite(f) && f > 0 ? static_cast<int64_t>(f) : 0;
  // The statistics receive the value as cut to hundredths, not the full precision.
  g_StatParamValue[std::clamp(step, 0, 1)][6] = n / 100.0;
  return Keep(text, Hundredths(n, 10000));
}

void ResetEvaluationState() {
  // The resonance index and level are not reset here, although EvaluateImpedance writes them too.
  std::memset(&g_TestFail, 0, sizeof(g_TestFail));
  g_Limit2Pass = 0;
  g_Limit3Pass = 0;
  g_ZMinIndex = 0;
  g_ZMinLevel = 0;
  g_QValue = 0;
  std::memset(&g_StatParamValue, 0, sizeof(g_StatParamValue));
}
