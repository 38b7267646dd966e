#include "measure/sweep.h"

#include <cmath>
#include <cstring>

#include "app/host/ui_host.h"
#include "measure/butterworth.h"
#include "measure/measure_state.h"

float g_SweepFreq[kSystems][kMaxSweepPoints];
SweepGenerator g_SweepGen;
LowPassCoef g_LowPassCoef;
HighPassCoef g_HighPassCoef[kSystems][kFilteredChannels][kMaxSweepPoints];

namespace {

constexpr int kMinStartFreq = 5;
constexpr double kLowPassCutoff = 22000.0;

// Fewest samples a sweep point may last at the sample rate.
int MinSamplesPerPoint(uint32_t rate) {
  if (rate == 48000) return 76;
  if (rate == 96000) return 152;
  return 68;
}

// Filter types whose high-pass tracks a harmonic of the sweep frequency; type
// 1 is a tracking kind too (the set-up dialog turns it into "TRK-HP"). Every
// other type uses the channel's fixed filter frequency.
bool TracksSweep(int filterType) {
  return filterType == 1 || filterType == 2 || filterType == 4 || filterType == 7;
}

}  // namespace

void ResetSweepState() {
  std::memset(&g_SweepFreq, 0, sizeof g_SweepFreq);
  std::memset(&g_SweepGen, 0, sizeof g_SweepGen);
  std::memset(&g_LowPassCoef, 0, sizeof g_LowPassCoef);
  std::memset(&g_HighPassCoef, 0, sizeof g_HighPassCoef);
}

int init_osc_PC_setup(int s, int32_t startFreq, int32_t stopFreq, int32_t points) {
  g_SweepGen.maxFreq = kMaxSweepFreq;
  if (s < 0 || s >= kSystems) return 1;
  g_SweepGen.system = s;
  std::memset(g_SweepFreq[s], 0, sizeof g_SweepFreq[s]);

  // A sweep needs two distinct frequencies and at least two points: the
  // frequency ratio and every per-point step divide by log(E/S) and N - 1.
  if (startFreq < kMinStartFreq || stopFreq > kMaxSweepFreq || startFreq >= stopFreq || points < 2 ||
      points > kMaxSweepPoints)
    return 1;

  for (SweepGenerator::Sweep& sw : g_SweepGen.sweep) {
    sw.startFreq = startFreq;
    sw.stopFreq = stopFreq;
    sw.points = points;
    sw.enabled = 1;
  }
  // SWEEP_TIME is held in 0.1 s, DELAY_TIME in ms.
  g_SweepGen.duration = static_cast<float>(g_SweepTime[s]) / 10.0f;
  g_SweepGen.totalSamples = static_cast<int32_t>(std::trunc(static_cast<double>(g_SampleRate) * g_SweepGen.duration));
  g_SweepGen.delaySamples =
      static_cast<int32_t>(std::trunc(static_cast<double>(g_DelayTime[s]) * g_SampleRate / 1000.0));
  g_SweepGen.sampleCounter = 0;

  BuildSweepFrequencies();
  BuildSweepTiming();

  std::memcpy(g_SweepFreq[s], g_SweepGen.sweep[0].freq, sizeof g_SweepFreq[s]);
  return 0;
}

void BuildSweepFrequencies() {
  for (SweepGenerator::Sweep& sw : g_SweepGen.sweep) {
    std::memset(sw.freq, 0, sizeof sw.freq);
    const int n = sw.points;
    if (n < 1 || n > kGeneratorTable || sw.startFreq <= 0 || sw.stopFreq <= 0) continue;
    // Logarithmic spacing: a running product kept in extended precision, each
    // entry stored in single precision; the first entry is exactly S.
    long double f = sw.startFreq;
    sw.freq[0] = static_cast<float>(f);
    if (n < 2) continue;
    const long double q =
        std::pow(10.0L, (std::log10(static_cast<long double>(sw.stopFreq)) -
                         std::log10(static_cast<long double>(sw.startFreq))) / (n - 1));
    for (int i = 1; i < n; ++i) {
      f *= q;
      sw.freq[i] = static_cast<float>(f);
    }
  }
}

void BuildSweepTiming() {
  const double rate = g_SampleRate;
  const int minSamples = MinSamplesPerPoint(g_SampleRate);
  for (SweepGenerator::Sweep& sw : g_SweepGen.sweep) {
    std::memset(sw.position, 0, sizeof sw.position);
    g_SweepGen.extraSamples = 0;
    const int n = sw.points;
    if (n < 1 || n > kGeneratorTable) continue;
    // Each point lasts the same number of signal periods: the samples of the
    // sweep are shared among the points in proportion to their period.
    double periodSum = 0.0;
    for (int i = 0; i < n; ++i)
      if (sw.freq[i] > 0.0f) periodSum += 1.0 / sw.freq[i];
    if (periodSum <= 0.0) continue;
    const double samples = static_cast<double>(g_SweepGen.duration) * rate;
    double cumulative = 0.0;
    for (int i = 0; i < n; ++i) {
      double ni = sw.freq[i] > 0.0f ? samples * (1.0 / sw.freq[i]) / periodSum : 0.0;
      if (ni < minSamples) {
        g_SweepGen.extraSamples += minSamples - static_cast<int32_t>(std::trunc(ni));
        ni = minSamples;
      }
      cumulative += ni;
      sw.position[i] = static_cast<int32_t>(std::trunc(cumulative));
    }
  }
}

double HighPassCutoffLimit(uint32_t sampleRate) {
  switch (sampleRate) {
    case 44100: return 18500.0;
    case 48000: return 20480.0;
    case 88200: return 37000.0;
    case 96000: return 41000.0;
    case 192000: return 30720.0;
    default: return 0.0;
  }
}

void DesignFilters(int s) {
  const double rate = g_SampleRate;
  g_LowPassCoef.gain = fid_design_coef(g_LowPassCoef.coef, 4, "LpBu4", rate, kLowPassCutoff, 0.0);
  if (s < 0 || s >= kSystems) return;

  int points = g_Points[s];
  if (points < 0) points = 0;
  if (points > kMaxSweepPoints) points = kMaxSweepPoints;
  const double limit = HighPassCutoffLimit(g_SampleRate);
  static constexpr int kChannelOf[kFilteredChannels] = {1, 3};  // B, D
  for (int fc = 0; fc < kFilteredChannels; ++fc) {
    const int ch = kChannelOf[fc];
    const int type = g_FilterType[s][ch];
    if (type < 1) continue;
    const int harmonic = g_FilterHar[s][ch];
    const bool twelfth = type == 2 && harmonic < 5;
    const char* spec = twelfth ? "HpBu12" : "HpBu8";
    const int count = twelfth ? 12 : 8;
    for (int i = 0; i < points; ++i) {
      double cutoff = TracksSweep(type) ? static_cast<double>(g_SweepFreq[s][i]) * harmonic : g_FilterFbw[s][ch];
      if (limit > 0.0 && cutoff > limit) cutoff = limit;
      HighPassCoef& rec = g_HighPassCoef[s][fc][i];
      std::memset(&rec, 0, sizeof rec);
      // A cut-off the design cannot take (0 Hz, at or above half the sample
      // rate) leaves a zero record.
      rec.gain = fid_design_coef(rec.coef, count, spec, rate, cutoff, 0.0);
    }
  }
}

void SetUpSystemSweep(int s) {
  if (s < 0 || s >= kSystems) return;
  if (g_StartFreq[s] > 0 && g_EndFreq[s] > 0 && g_Points[s] > 0) {
    if (init_osc_PC_setup(s, g_StartFreq[s], g_EndFreq[s], g_Points[s]) != 0)
      ShowFatalError("-osc 1, ERROR: in init_osc_PC_setup");
    DesignFilters(s);
  }
}
