/*
 * Produces a test system's channel curves and pulse verdict from stored demonstration records, and
 * holds the level arithmetic around them. AcquireDemoMeasurement drives the chain: records or
 * ramps go into input_data, are corrected and calibrated, copied back to demo_data, shifted for
 * display, cleared above the harmonic limit, and then the pulse is judged. The remaining functions
 * choose display and input ranges or build and apply correction curves. They share the work
 * buffers, addressed by row, and the set-up arrays, addressed by system and channel.
 * AutoRangeSplScale sets the SPL offset that a later acquisition subtracts.
 */
#include "measure/acquisition.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "data/curve_records.h"
#include "data/hw_config.h"
#include "data/mic_calibration.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/work_buffers.h"
#include "measure/curve_edit.h"
#include "measure/level.h"
#include "measure/measure_state.h"
#include "measure/sweep.h"

const double g_RangeFullScaleDb[18] = {40, 34, 30, 26, 20, 14, 10, 6, 0, -6, -10, -14, -20, -26, -30, -34, -40, -50};

namespace {

constexpr int kA = 0, kB = 1, kC = 2, kD = 3;
constexpr int kRow = WorkBuffers::kRow;
constexpr int kInputRow = WorkBuffers::kInputRow;
constexpr int kPulseRow = 4;
constexpr int kPulseSamples = 250;
constexpr int kTrackingHighPass = 2;

bool ValidSystem(int s) { return s >= 0 && s < kSystems; }
// Held to the 250-point row, the shorter of the two layouts, so the same count fits a demo or
// limit row and an input row of 251.
int ClampPoints(int n) { return std::clamp(n, 0, kRow); }

int16_t* InputRow(int ch) { return input_data + kInputRow * ch; }
int16_t* DemoRow(int row) { return demo_data + kRow * row; }

bool Linear(int s, int ch) { return g_ChLinLog[s][ch] != 0; }
bool LogSpl(int s, int ch) { return g_ChLinLog[s][ch] == 0 && g_ChSpl[s][ch] == 1; }

// Index into g_InputCalOffset of an input code; -1 for none.
int InputCalIndex(int code) {
  // Slot 2 is not returned here because ApplyInputCorrections reads it directly for channel C; the
  // numbering therefore differs from that of SensitivityIndex.
  switch (code) {
    case 11: return 0;
    case 12: return 1;
    case 13: return 3;
    case 21: return 4;
    case 22: return 5;
    case 23: return 7;
    default: return -1;
  }
}

// Index into g_SplSensitivity of a microphone input code; -1 for none.
int SensitivityIndex(int code) {
  switch (code) {
    case 11: return 0;
    case 12: return 1;
    case 13: return 2;
    case 21: return 3;
    case 22: return 4;
    case 23: return 5;
    default: return -1;
  }
}

// 80 dB span 4096 units, or 51.2 units per dB. The fraction is dropped toward zero, so 1 dB gives
// 51 and -1 dB gives -51.
int LevelUnits(double db) { return static_cast<int>(std::trunc(db * 4096.0 / 80.0)); }

void AddToRow(int16_t* row, int n, int64_t delta) {
  // The sum is formed in 64 bits and then clamped, so a large shift stops at the end of the level
  // range instead of wrapping.
  for (int i = 0; i < n; ++i) row[i] = ClampLevelWord(int64_t{row[i]} + delta);
}

}  // namespace

void AcquireDemoMeasurement(int points, int s) {
  if (!ValidSystem(s) || !WorkBuffersAllocated()) return;
  const int n = ClampPoints(points);

  // The demonstration curves, or ramps in place of a missing record.
  struct Source {
    const char* name;
    int code;
    int rampStart;
    int rampStep;
  };
  static constexpr Source kSources[kChannels] = {
      {"DEMO0", kCurveDemoA, 2560, 1},
      {"DEMO1", kCurveDemoA + 1, 2048, 8},
      {"DEMO2", kCurveDemoA + 2, 2048, 8},
      {"DEMO3", kCurveDemoA + 3, 2560, 1},
  };
  for (int ch = 0; ch < kChannels; ++ch) {
    const Source& src = kSources[ch];
    const bool read = ReadCurveRecord(src.name, s, src.code) == 0;
    int16_t* out = InputRow(ch);
    const int16_t* demo = DemoRow(ch);
    // The ramps stay inside the level range for a full row: channel B ends at 2048 + 8 * 249 =
    // 4040.
    for (int i = 0; i < n; ++i) out[i] = read ? demo[i] : ClampLevelWord(src.rampStart + src.rampStep * i);
  }

  ApplyInputCorrections(n, s);
  ApplyMicCalibration(n, s);

  // Copied before the display shifts below, so demo_data and input_bak_a keep the corrected levels
  // without any display offset.
  for (int ch = 0; ch < kChannels; ++ch) std::copy_n(InputRow(ch), n, DemoRow(ch));
  std::copy_n(InputRow(kA), n, input_bak_a);

  // The SPL channels onto their display range; the gain-adjusted channels by
  // their stored offset.
  for (int ch = 0; ch < kChannels; ++ch) {
    if (LogSpl(s, ch)) {
      // The offset is in dB and must be converted: 6 dB lowers the row by 307 units. The
      // gain-adjust value in the other branch is added as it is, already in level units.
      AddToRow(InputRow(ch), n, -int64_t{LevelUnits(g_SplOffsetDb[s][ch])});
    } else if (g_SplGain[s][ch] != 0) {
      AddToRow(InputRow(ch), n, g_SplOld[s][ch]);
    }
  }

  // Runs after the offsets, since a positive gain offset would lift the cleared points off 0
  // again.
  ClearHarmonicsAboveLimit(s);

  EvaluatePolarity(s);
  // The evaluation runs even with the test off, so puls_data is refreshed; just its verdict is
  // dropped.
  if (g_PulsOn[s] != 1) g_PolarityFail = 0;
}

void ApplyInputCorrections(int points, int s) {
  if (!ValidSystem(s) || !WorkBuffersAllocated()) return;
  const int n = ClampPoints(points);
  for (int ch : {kA, kB, kD}) {
    const int index = InputCalIndex(g_ChMux[s][ch]);
    // An input code without a correction slot leaves the channel unchanged.
    if (index < 0) continue;
    const float x = g_InputCalOffset[index];
    int16_t* row = InputRow(ch);
    for (int i = 0; i < n; ++i) row[i] = CorrectLevelWord(row[i], x, Linear(s, ch), LogSpl(s, ch));
  }

  // Channel C: with the input ranges handled the correction is applied as
  // given, otherwise inverted.
  const float xc = g_InputCalOffset[2];
  if (xc != 0.0f) {
    const float x = g_HwRanges == 1 ? xc : -xc;
    int16_t* row = InputRow(kC);
    // The last argument is false because channel C is not treated as an SPL channel here, whatever
    // its flag says.
    for (int i = 0; i < n; ++i) row[i] = CorrectLevelWord(row[i], x, Linear(s, kC), false);
  }
}

void ApplyMicCalibration(int pointCount, int s) {
  if (!ValidSystem(s) || !WorkBuffersAllocated()) return;
  int16_t* const curves[kChannels] = {InputRow(kA), InputRow(kB), InputRow(kC), InputRow(kD)};
  ApplyMicCalibrationTo(curves, g_SweepFreq[s], ClampPoints(pointCount), s);
}

double HarmonicLimit(uint32_t sampleRate, bool fLimit) {
  // Rates between the listed ones take the limit of the next lower listed
  // rate.
  double limit = 18000.0;
  if (sampleRate >= 88200) {
    limit = 30000.0;
  } else if (sampleRate >= 48000) {
    limit = 18432.0;
  }
  // This affects just the 30000 Hz limit of rates from 88200 up; the lower limits already lie
  // below 22000.
  if (fLimit && limit > 22000.0) limit = 22000.0;
  return limit;
}

void ClearHarmonicsAboveLimit(int s) {
  if (!ValidSystem(s) || !WorkBuffersAllocated()) return;
  // Takes the stored point count of the system, not the count passed to AcquireDemoMeasurement.
  const int n = ClampPoints(g_Points[s]);
  const double limit = HarmonicLimit(g_SampleRate, g_FLimit[s] == 1);
  for (int ch : {kB, kD}) {
    if (g_FilterType[s][ch] != kTrackingHighPass) continue;
    const double harmonic = g_FilterHar[s][ch];
    int16_t* data = InputRow(ch);
    int16_t* demo = DemoRow(ch);
    for (int i = 0; i < n; ++i) {
      // Reaching the limit exactly is enough: at 44100 samples per second and harmonic 3, a point
      // at 6000 Hz gives 18000 and is cleared.
      if (static_cast<double>(g_SweepFreq[s][i]) * harmonic >= limit) data[i] = demo[i] = 0;
    }
  }
}

void EvaluatePolarity(int s) {
  if (!ValidSystem(s) || !WorkBuffersAllocated()) return;
  ReadCurveRecord("DEMO4", s, kCurveDemoPulse);
  int16_t* demo = DemoRow(kPulseRow);

  // Centre the pulse on 2047.
  int64_t sum = 0;
  for (int i = 0; i < kPulseSamples; ++i) sum += demo[i];
  // A mean of 2100 gives an offset of 53, which the next loop takes off each sample.
  const int64_t offset = sum / kPulseSamples - kMasterNeutral;
  int hi = 0;
  int lo = kLevelMax;
  for (int i = 0; i < kPulseSamples; ++i) {
    const LevelWord v = ClampLevelWord(int64_t{demo[i]} - offset);
    demo[i] = v;
    if (v > kMasterNeutral && v > hi) hi = v;
    if (v < kMasterNeutral + 1 && v < lo) lo = v;
  }

  // Normalise to +-2048 around 2047; the lowest sample would land on -1.
  const int amp = std::max({hi - kMasterNeutral, kMasterNeutral - lo, 1});
  for (int i = 0; i < kPulseSamples; ++i) {
    // With a highest sample of 3047 and a lowest of 1547, amp is 1000: 3047 becomes 4095 and 1547
    // becomes 1023. For a flat pulse amp is held at 1, which avoids a division by zero.
    puls_data[i] = LevelWordFromDouble((demo[i] - kMasterNeutral) * 2048.0 / amp + kMasterNeutral);
  }

  // The search window and the thresholds of a peak and a trough. A stored
  // window may reach past the pulse: it is held inside it.
  int start = 1;
  int end = kPulseSamples;
  // Without a stored window a peak must exceed 2647 and a trough fall below 1447, 600 units either
  // side of 2047, so smaller ripple is ignored.
  int peakThreshold = 2647;
  int troughThreshold = 1447;
  if (g_PulsStart[s] > 0 && g_PulsEnd[s] > 0) {
    start = std::min<int>(g_PulsStart[s], kPulseSamples);
    end = std::min<int>(g_PulsEnd[s], kPulseSamples);
    // Inside a stored window the thresholds are opened to the ends of the level range, so its
    // highest and lowest samples count however small the pulse is.
    peakThreshold = 0;
    troughThreshold = kLevelMax;
    // An empty window, such as a start held at 250, cannot show a pulse and counts as failed
    // without a search.
    if (start >= end) {
      g_PolarityFail = 1;
      return;
    }
  }

  int peak = 0;
  int trough = 0;
  int peakValue = peakThreshold;
  int troughValue = troughThreshold;
  for (int i = start; i < end; ++i) {
    // The strict comparison keeps the first of equal extremes. Index 0 can mean "not found"
    // because the search starts at 1 or later.
    if (puls_data[i] > peakValue) peakValue = puls_data[peak = i];
    if (puls_data[i] < troughValue) troughValue = puls_data[trough = i];
  }
  // A missing extreme is placed at the last searched sample, so the one that was found counts as
  // the earlier. A peak at 40 with no trough in the full window gives trough 249 and passes as
  // positive. With neither found both stay 0, and the tie fails for either polarity.
  if (peak == 0 && trough != 0) peak = end - 1;
  if (trough == 0 && peak != 0) trough = end - 1;

  const bool positive = g_PulsPp[s] == 0;
  g_PolarityFail = positive ? (peak >= trough ? 1 : 0) : (peak <= trough ? 1 : 0);
}

void AutoRangeSplScale(int s, int mode) {
  if (!ValidSystem(s)) return;
  for (int ch : {kA, kB, kD}) {
    if (g_ChSpl[s][ch] != 1) {
      g_SplRange[s][ch] = 0;
      g_SplOffsetDb[s][ch] = 0.0;
      continue;
    }
    const int sens = SensitivityIndex(g_ChMux[s][ch]);
    const double sensitivity = sens >= 0 ? g_SplSensitivity[sens] : 0.0;
    const int range = std::clamp<int>(g_ChGain[s][ch], 0, 17);
    const double level = sensitivity + 94.0 + g_RangeFullScaleDb[range];
    // The top of the scale is the level rounded up to a full 10 dB, held between 60 and 210. With
    // sensitivity 0 and gain word 8 the level is 94, so steps is 10, the top 100, the range 11 and
    // the offset 6 dB.
    const int steps = std::clamp(static_cast<int>(std::ceil(level / 10.0)), 6, 21);
    const double top = 10.0 * steps;
    g_SplRange[s][ch] = static_cast<int16_t>(21 - steps);
    g_SplOffsetDb[s][ch] = top - level;
    const int shift = LevelUnits(top - level);
    // Range and offset are set even without buffers; only the curve shift needs them.
    if (!WorkBuffersAllocated()) continue;

    // The curve ids of the rows to lower.
    int ids[10];
    int count = 0;
    ids[count++] = 1;
    ids[count++] = 2;
    if (mode != 1) ids[count++] = 3;
    if (ch == kA) {
      if (g_ThreeLimit[s] == 1) {
        for (int id : {20, 21, 22, 23}) ids[count++] = id;
      }
      if (g_HasCompCurve[s]) ids[count++] = 5;
      if (g_HasMasterData[s]) ids[count++] = 12;
      if (g_HasMasterTest) ids[count++] = 34;
      if (g_HasBestFitRef) ids[count++] = 19;
    }

    // The first system's curves are shifted by curve id through ShiftCurveDown; the loop further
    // down maps the same ids to rows for the other system.
    if (s == 0) {
      for (int k = 0; k < count; ++k) ShiftCurveDown(ch, ids[k], shift);
      continue;
    }
    // The second system's curves are lowered in its own rows, so reading its
    // type leaves the first system's curves as they were.
    const int n = ClampPoints(g_Points[s]);
    for (int k = 0; k < count; ++k) {
      int16_t* row = nullptr;
      switch (ids[k]) {
        case 1: row = upper_limit_x + kRow * WorkBuffers::LimitRow(s, ch); break;
        case 2: row = lower_limit_x + kRow * WorkBuffers::LimitRow(s, ch); break;
        case 3: row = InputRow(ch); break;
        case 20: row = upper_limit_x + kRow * WorkBuffers::SecondLimitRow(s); break;
        case 21: row = lower_limit_x + kRow * WorkBuffers::SecondLimitRow(s); break;
        case 22: row = upper_limit_x + kRow * WorkBuffers::ThirdLimitRow(s); break;
        case 23: row = lower_limit_x + kRow * WorkBuffers::ThirdLimitRow(s); break;
        case 5: row = co_curve + kRow * s; break;
        case 12: row = master_ref_curve; break;
        case 34: row = master_ref_test; break;
        case 19: row = best_fit_ref_curve; break;
        default: break;
      }
      if (row) AddToRow(row, n, -int64_t{shift});
    }
  }
}

int32_t ImpedanceRangeForSignal(double x) {
  // NaN is caught here because it would fail each comparison in the loop and end up in range 17.
  if (std::isnan(x) || x > g_RangeFullScale[4]) return 4;
  for (int k = 4; k <= 16; ++k) {
    if (g_RangeFullScale[k + 1] < x && x <= g_RangeFullScale[k]) return k;
  }
  return 17;
}

int32_t SelectImpedanceRangeVoltage() {
  const double v = ZeroDbVolts(g_OutLevel2[0]);
  const double rs = (g_ChGain[0][kC] + 1) / 100.0;
  const double rr = rs < 0.15 ? 1.0 : (rs < 1.5 ? 10.0 : 100.0);
  // A voltage divider of rs against rr. Gain word 99 gives rs 1 and rr 10, so vs is v / 11; a 20
  // dB attenuator and the final halving make x equal to v / 220.
  const double vs = v * rs / (rs + rr);
  const double x = vs / std::pow(10.0, std::fabs(g_AttenuatorDb) / 20.0) / 2.0;
  return ImpedanceRangeForSignal(x);
}

int32_t SelectImpedanceRangeCurrent() {
  // The output level counts in hundredths of a dB below the zero-dB current: 2000 is 20 dB and
  // divides the current by 10.
  const double i = g_ZeroDbCurrent / std::pow(10.0, g_OutLevel2[0] / 2000.0);
  const double m = g_CurGain == 0 ? 50.0 : 5000.0;
  const double v = i * m / 1000.0;
  const double x = v / std::pow(10.0, std::fabs(g_AttenuatorDb) / 20.0) / 11.0;
  return ImpedanceRangeForSignal(x);
}

void MakeCorrectionCurve(int code) {
  int ch = 0;
  switch (code) {
    case kCurveInputCorrA:
    case kCurveCorrectOut: ch = kA; break;
    case kCurveInputCorrB: ch = kB; break;
    case kCurveInputCorrD: ch = kD; break;
    default: return;
  }
  if (!WorkBuffersAllocated()) return;
  const int n = ClampPoints(g_Points[0]);
  int16_t* row = upper_limit_x + kRow * WorkBuffers::LimitRow(0, ch);
  int max = 0;
  // The maximum must be known before the row is rewritten in place, since each distance is
  // measured from it.
  for (int i = 0; i < n; ++i) max = std::max<int>(max, row[i]);
  if (Linear(0, ch)) {
    // An all-zero curve lies nowhere below its maximum.
    for (int i = 0; i < n; ++i) {
      // The ratio to the maximum is turned into dB and then level units: half the maximum is 6.02
      // dB, or 308 units. Values below 1 are raised to 1 because the logarithm of 0 is not finite.
      row[i] = max <= 0 ? 0
                        : LevelWordFromDouble(-20.0 * std::log10(std::max<int>(row[i], 1) / static_cast<double>(max)) *
                                              4096.0 / 80.0);
    }
  } else {
    // Logarithmic levels already are dB-scaled, so a plain difference does: with a maximum of
    // 3000, a point at 2800 becomes 200.
    for (int i = 0; i < n; ++i) row[i] = ClampLevelWord(int64_t{max} - row[i]);
  }
}

void ApplyInputCorrection(int s) {
  if (!ValidSystem(s) || !WorkBuffersAllocated()) return;
  const int n = ClampPoints(g_Points[s]);
  for (int ch = 0; ch < kChannels; ++ch) {
    if (g_ChValid[s][ch] != 1) continue;
    int16_t* row = InputRow(ch);
    // The correction curves are distances in logarithmic units, so adding them to a linear row
    // would not scale it correctly.
    const bool log = !Linear(s, ch);
    const bool output = g_HasCorrectOut[0] != 0 && log;
    // Channel C keeps -1 and so has no input correction; the output correction can still apply to
    // it.
    int k = -1;
    if (ch == kA) k = 0;
    if (ch == kB) k = 1;
    if (ch == kD) k = 2;
    const bool input = k >= 0 && g_HasInputCorr[s][k] != 0 && log;
    const int16_t* inputCorr = input ? input_compensate_x + WorkBuffers::InputCorrectionStart(s, k) : nullptr;
    for (int i = 0; i < n; ++i) {
      int64_t v = row[i];
      if (output) v += output_compensate_x[i];
      if (inputCorr) v += inputCorr[i];
      // Clamped once, after both corrections: 4000 with +200 and -150 gives 4050, while clamping
      // in between would give 3945.
      row[i] = ClampLevelWord(v);
    }
  }
  std::copy_n(InputRow(kA), n, input_bak_a);
}
