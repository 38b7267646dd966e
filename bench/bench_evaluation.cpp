// The evaluation of one unit of a 250-point, four-channel type with every
// test on (smoothing of all channels, impedance conversion, master
// compensation and compensation, channel offsets, resonance and Q, the limits
// with the 2nd and 3rd limit sets, the level best fit and the result texts),
// the measured curves already in memory.
//
// BM_UnitEvaluation is the evaluation part of a unit's test cycle; the
// acquisition (the demonstration records and the input corrections) belongs
// beside it as BM_UnitAcquisition, and the two together as BM_UnitTestCycle.
// A real sweep takes at least 0.1 s: the counter "sweep_share_pct" gives the
// time per unit as a percentage of that.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "data/curve_records.h"
#include "data/hw_config.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/work_buffers.h"
#include "measure/curve_ops.h"
#include "measure/evaluation.h"
#include "measure/measure_state.h"
#include "measure/sweep.h"
#include "support/station_state.h"

namespace {

constexpr int kPoints = 250;
constexpr int kIn = WorkBuffers::kInputRow;
constexpr int kRow = WorkBuffers::kRow;

// A type with every test on and its measured curves.
std::vector<int16_t> SetUpType() {
  ResetStationState();
  AllocWorkBuffers();

  g_SenFreq[0] = 1000;
  SetUpLogSweep(0, kPoints);
  for (int ch = 0; ch < kChannels; ++ch) {
    g_ChValid[0][ch] = 1;
    g_DSmooth[0][ch] = 7;  // 1/1 octave: the widest window
    g_MoveCur[0][ch] = 20;
  }
  g_ChLinLog[0][2] = 1;
  g_ChGain[0][2] = 9;  // 0.1 ohm sense resistor
  g_AmpOutputVolts = 10.0;
  g_OutLevel2[0] = 2000;
  g_ThreeLimit[0] = 1;
  g_FreqMove[0] = 1;
  g_ResStart[0] = 10;
  g_ResEnd[0] = 120;
  g_QType[0] = 1;
  g_QRe[0] = 6.0;

  std::vector<int16_t> measured(4 * kIn);
  for (int i = 0; i < kPoints; ++i) {
    const double f = g_SweepFreq[0][i];
    measured[0 * kIn + i] = static_cast<int16_t>(2560 + 200 * std::sin(i * 0.05));
    measured[1 * kIn + i] = static_cast<int16_t>(1800 + 100 * std::cos(i * 0.07));
    const std::complex<double> z = 6.0 + 30.0 / std::complex<double>(1.0, 2.5 * (f / 60.0 - 60.0 / f));
    measured[2 * kIn + i] = static_cast<int16_t>(std::min(4095.0, 4095.0 * 0.1 / (std::abs(z) + 0.1)));
    measured[3 * kIn + i] = static_cast<int16_t>(1500 + 50 * std::sin(i * 0.11));
  }
  for (int row = 0; row < 12; ++row) {
    std::fill_n(upper_limit_x + kRow * row, kRow, int16_t{3200});
    std::fill_n(lower_limit_x + kRow * row, kRow, int16_t{800});
  }
  std::fill_n(co_curve, kRow, int16_t{2560});
  std::fill_n(master_co_curve, kRow, int16_t{2047});
  return measured;
}

void EvaluateUnit(const std::vector<int16_t>& measured) {
  const int s = 0;
  std::memcpy(input_data, measured.data(), measured.size() * sizeof(int16_t));
  std::memcpy(input_data_unsmoothed, input_data, measured.size() * sizeof(int16_t));
  for (int ch = 0; ch < kChannels; ++ch) {
    if (g_DSmooth[s][ch] > 0) SmoothCurve(kPoints, s, ch);
  }
  ComputeImpedanceVoltageDrive(1);
  ComputeImpedanceVoltageDrive(0);
  ApplyMasterCompensation(kPoints, s, 0);
  ApplyMasterCompensation(kPoints, s, 1);
  ApplyCompensation(s, kPoints, 0);
  ApplyCompensation(s, kPoints, 1);
  ApplyChannelOffsets(s);
  benchmark::DoNotOptimize(EvaluateImpedance(s));
  const int mask = CheckAgainstLimits(s);
  if (g_FreqMove[s] != 0 && (mask & kLimitFailA)) benchmark::DoNotOptimize(FitCurveIntoLimits(s, kPoints));
  benchmark::DoNotOptimize(FormatFrequencyValue(0, s));
  benchmark::DoNotOptimize(FormatImpedanceValue(0, s, 0));
  benchmark::DoNotOptimize(FormatFrequencyValue(1, s));
  benchmark::DoNotOptimize(FormatImpedanceValue(1, s, 0));
  benchmark::DoNotOptimize(FormatQValue(s));
  benchmark::DoNotOptimize(FormatFByQValue(s, 0));
}

void BM_UnitEvaluation(benchmark::State& state) {
  const std::vector<int16_t> measured = SetUpType();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    EvaluateUnit(measured);
    benchmark::ClobberMemory();
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  FreeWorkBuffers();
  // Time per unit as a share of the shortest sweep (0.1 s), in percent.
  if (state.iterations() > 0) {
    state.counters["sweep_share_pct"] = elapsed.count() / static_cast<double>(state.iterations()) / 0.1 * 100.0;
  }
}
BENCHMARK(BM_UnitEvaluation)->Unit(benchmark::kMicrosecond);

}  // namespace
