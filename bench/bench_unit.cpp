// One unit of a production test without the sweep itself: the off-line
// acquisition of a 250-point, four-channel type from its stored
// demonstration records (or from the ramps when there are none), the input
// corrections, smoothing, impedance, compensation and master compensation,
// the limit check with the 2nd and 3rd limits, the impedance and Q, the level
// best fit, the polarity and the texts of the single values.
//
// The sweep of a real station takes at least 0.1 s; the work measured here
// must stay well under 1 % of that (1 ms per unit).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "data/curve_records.h"
#include "data/dbase/dbase.h"
#include "data/hw_config.h"
#include "data/mic_calibration.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/work_buffers.h"
#include "measure/acquisition.h"
#include "measure/curve_ops.h"
#include "measure/evaluation.h"
#include "measure/measure_state.h"
#include "measure/sweep.h"
#include "run/test_cycle.h"
#include "support/station_state.h"

namespace {

constexpr int kPoints = 250;
constexpr int kRow = WorkBuffers::kRow;

int16_t Word(double v) { return static_cast<int16_t>(std::clamp(v, 0.0, 4095.0)); }

// A 250-point type with every test on: four valid channels (A a microphone
// with its calibration and an input correction, B behind a tracking
// high-pass, C the impedance in voltage drive, D an SPL channel), smoothing,
// polarity, resonance with Q and F limits, the level best fit, three-limit
// mode, compensation, master compensation and the correction curves.
void LoadType() {
  ResetStationState();
  if (!WorkBuffersAllocated()) AllocWorkBuffers();
  g_HwRanges = 1;
  g_OutputRefVolts = 15.0;

  g_Points[0] = kPoints;
  g_StartFreq[0] = 20;
  g_EndFreq[0] = 20000;
  SetUpSystemSweep(0);
  const int16_t mux[4] = {11, 11, 13, 12};
  for (int ch = 0; ch < 4; ++ch) {
    g_ChValid[0][ch] = 1;
    g_ChMux[0][ch] = mux[ch];
    g_ChGain[0][ch] = 8;
    g_DSmooth[0][ch] = ch == 2 ? 0 : 3;
  }
  g_ChGain[0][2] = 99;  // 1 ohm sense resistor
  g_ChSpl[0][3] = 1;
  g_SplSensitivity[1] = 38.08;
  AutoRangeSplScale(0, 1);
  g_FilterType[0][1] = 2;
  g_FilterHar[0][1] = 2;
  g_InputCalOffset[0] = 0.5f;
  g_InputCalOffset[2] = 0.2f;
  for (int k = 0; k < 100; ++k) {
    g_MicCalFreq[0][k] = static_cast<float>(20.0 * std::pow(1000.0, k / 99.0));
    g_MicCalDb[0][k] = static_cast<float>(0.5 * std::sin(k / 10.0));
  }

  g_PulsOn[0] = 1;
  g_PulsPp[0] = 0;
  g_ResStart[0] = 20;
  g_ResEnd[0] = 120;
  g_QHigh[0] = 400;
  g_QLow[0] = 50;
  g_QType[0] = 0;
  g_QRe[0] = 6.0;
  g_FHigh[0] = 30000;
  g_FLow[0] = 10;
  g_FreqMove[0] = 1;
  g_SenFreq[0] = 1000;
  g_ThreeLimit[0] = 1;
  g_HasCompCurve[0] = 1;
  g_HasMasterComp[0] = 1;
  g_HasInputCorr[0][0] = g_HasInputCorr[0][1] = g_HasInputCorr[0][2] = 1;
  g_HasCorrectOut[0] = 1;

  for (int i = 0; i < kPoints; ++i) {
    for (int ch = 0; ch < 4; ++ch) {
      // Channel A is 60 units above its window, so the best fit runs.
      upper_limit_x[kRow * ch + i] = 2600;
      lower_limit_x[kRow * ch + i] = ch == 0 ? 2200 : 800;
    }
    upper_limit_x[kRow * 8 + i] = upper_limit_x[kRow * 9 + i] = 2700;
    lower_limit_x[kRow * 8 + i] = lower_limit_x[kRow * 9 + i] = 1500;
    co_curve[i] = static_cast<int16_t>(2560 + (i % 7) - 3);
    master_co_curve[i] = static_cast<int16_t>(2047 + (i % 5) - 2);
    for (int k = 0; k < 3; ++k) input_compensate_x[WorkBuffers::InputCorrectionStart(0, k) + i] = 3;
    output_compensate_x[i] = 2;
  }
}

// The demonstration curves of the type: responses near 2460 with a ripple,
// a sense voltage that dips at the resonance, and a pulse whose peak comes first.
void FillDemoRows() {
  for (int i = 0; i < kPoints; ++i) {
    const double x = i / 249.0;
    demo_data[i] = Word(2460 + 60 * std::sin(20 * x));
    demo_data[kRow + i] = Word(2200 + 100 * std::cos(15 * x));
    demo_data[2 * kRow + i] = Word(3000 - 1500 * std::exp(-std::pow((i - 60) / 8.0, 2)) - 200 * x);
    demo_data[3 * kRow + i] = Word(2000 + 50 * std::sin(9 * x));
    demo_data[4 * kRow + i] = Word(2047 + 1500 * std::exp(-std::pow((i - 30) / 3.0, 2)) -
                                   1200 * std::exp(-std::pow((i - 45) / 4.0, 2)));
  }
}

// The curve table of a station folder holding "DEMO0".."DEMO4".
class DemoTable {
 public:
  DemoTable() {
    char pattern[] = "/tmp/bench_unit_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return;
    folder_ = pattern;
    g_ReferencePath = folder_ + "/";
    if (OpenOrCreateCurveTable() != 0 || OpenCurveTable() != 0) return;
    FillDemoRows();
    const char* names[4] = {"DEMO0", "DEMO1", "DEMO2", "DEMO3"};
    for (int ch = 0; ch < 4; ++ch) {
      if (WriteCurveRecord(names[ch], ch, kCurveDemoA + ch) != 0) return;
    }
    // The pulse record is written from a channel row.
    std::copy_n(demo_data + 4 * kRow, kRow, demo_data);
    if (WriteCurveRecord("DEMO4", 0, kCurveDemoPulse) != 0) return;
    ok_ = true;
  }
  ~DemoTable() {
    code4close(&g_cbCurve);
    ResetTables();
    g_ReferencePath.clear();
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
  }
  bool ok() const { return ok_; }

 private:
  std::string folder_;
  bool ok_ = false;
};

// The evaluation of the test cycle after the acquisition: the channel
// offsets, the cycle's own evaluation, then the texts of the single values.
void EvaluateUnit(int s) {
  ApplyChannelOffsets(s);
  RunRecord record;
  record.System = static_cast<int16_t>(s);
  EvaluateTest(record);
  benchmark::DoNotOptimize(record.ResultBits);
  benchmark::DoNotOptimize(FormatFrequencyValue(0, s));
  benchmark::DoNotOptimize(FormatImpedanceValue(0, s, 0));
  benchmark::DoNotOptimize(FormatImpedanceValue(1, s, 0));
  benchmark::DoNotOptimize(FormatQValue(s));
  benchmark::DoNotOptimize(FormatFByQValue(s, 0));
}

// The curves come from the stored demonstration records of the curve table.
void BM_UnitFromStoredDemoRecords(benchmark::State& state) {
  LoadType();
  DemoTable table;
  if (!table.ok()) {
    state.SkipWithError("the demonstration curve table could not be made");
    return;
  }
  for (auto _ : state) {
    AcquireDemoMeasurement(kPoints, 0);
    EvaluateUnit(0);
    benchmark::DoNotOptimize(input_data[0]);
  }
  state.counters["approvedA"] = g_TestFail[1] == 0 ? 1 : 0;
  state.counters["polarityFail"] = g_PolarityFail;
  state.counters["Q"] = g_QValue;
}
BENCHMARK(BM_UnitFromStoredDemoRecords)->Unit(benchmark::kMicrosecond);

// No curve table: the ramps stand in for the records.
void BM_UnitFromRamps(benchmark::State& state) {
  LoadType();
  FillDemoRows();
  for (auto _ : state) {
    AcquireDemoMeasurement(kPoints, 0);
    EvaluateUnit(0);
    benchmark::DoNotOptimize(input_data[0]);
  }
}
BENCHMARK(BM_UnitFromRamps)->Unit(benchmark::kMicrosecond);

}  // namespace
