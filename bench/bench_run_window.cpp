// The run window from the key "1" to the repainted screen: one unit of the
// demonstration station through the real window, its test cycle and its
// paints (the RUNNING state, the result screen or the graph, the back buffer
// copied to the widget). The measurement itself (the acquisition and the
// evaluation) is timed again on its own right after every unit, so that the
// time the window and the cycle add around it can be told apart:
//   key_to_screen_us  key press until the widget's paint of the new screen
//   measurement_us    acquisition + channel offsets + evaluation of the unit
//   own_us            the difference: the cycle's recording and counting,
//                     the window's paints and its event handling
// The graph display delay (p34) stays OFF and the chain is off, so no
// configured wait is part of the time; the scripted host records the bell and
// the beep instead of sounding them.
//
// Arg graph: 0 the result screen after the unit, 1 the graph screen.

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <QApplication>
#include <QEvent>
#include <QTest>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <string>

#include "app/demo/demo_station.h"
#include "app/host/scripted_host.h"
#include "app/start_up.h"
#include "data/curve_records.h"
#include "data/hw_config.h"
#include "data/setup_arrays.h"
#include "data/setup_record.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/work_buffers.h"
#include "measure/acquisition.h"
#include "measure/curve_ops.h"
#include "measure/evaluation.h"
#include "measure/fonts.h"
#include "run/run_entry.h"
#include "run/run_statistics.h"
#include "run/test_cycle.h"
#include "run/ui/run_window.h"
#include "support/lsan_suppressions.inc"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// The one QApplication of the program on the offscreen platform, with the
// shared fonts; made on the first call.
void EnsureApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "bench_run_window";
  static char* argv[] = {name, nullptr};
  // Never destroyed: Qt's input device registry, filled once key events are
  // sent, is ended by the exit handlers before a static application would
  // be, and the application's end would then read it.
  static QApplication* app = new QApplication(argc, argv);
  (void)app;
  QApplication::setQuitOnLastWindowClosed(false);
  std::setlocale(LC_NUMERIC, "C");
  CreateSharedFonts();
}

// A fresh folder made the current one (the station's start-up folder) for
// the length of a scope, removed afterwards.
class StationFolder {
 public:
  StationFolder() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "bench_run_window_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    previous_ = std::filesystem::current_path(ec);
    std::filesystem::current_path(path_, ec);
    ok_ = !ec;
  }
  ~StationFolder() {
    std::error_code ec;
    if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  StationFolder(const StationFolder&) = delete;
  StationFolder& operator=(const StationFolder&) = delete;
  bool ok() const { return ok_; }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
  bool ok_ = false;
};

// Counts the paint events that reach a widget.
class PaintCounter : public QObject {
 public:
  int paints = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(watched, event);
  }
};

// The demonstration station with its run tables open and "DEMO-WOOFER"
// loaded as the run entry loads it; the run tables and the work buffers are
// given back at the end. The response (channel A) and the polarity judge
// the unit; the impedance channel is left out of the type.
class DemoRun {
 public:
  explicit DemoRun(bool graphAfterTest) {
    ResetGlobalState();
    ResetRunStatistics();
    ResetTestCycleState();
    ResetRunEntryState();
    if (!MakeDemoStation(error_)) return;
    ReadSwConfig();
    ReadHardwareConfig();
    SetSwSlot(SwConfig::DisplayGraphApproved, graphAfterTest ? "ON " : "OFF");
    SetSwSlot(SwConfig::DisplayGraphRejected, graphAfterTest ? "ON " : "OFF");
    if (!IsOff(SwConfig::DisplayGraphDelay)) {
      error_ = "the graph display delay (p34) is not OFF";
      return;
    }
    AllocWorkBuffers();
    opened_ = true;
    if (OpenRunDatabases() != 0) {
      error_ = "the run tables could not be opened";
      return;
    }
    if (SeekAndReadSetup(g_dbSetup, "DEMO-WOOFER", 0) != 0) {
      error_ = "DEMO-WOOFER is not in the set-up table";
      return;
    }
    g_ChValid[0][2] = 0;
    if (WriteSetupRecord(g_dbSetup) != 0 || SeekAndReadSetup(g_dbSetup, "DEMO-WOOFER", 0) != 0 ||
        ReadTypeCurves("DEMO-WOOFER", 0, 0) != 0) {
      error_ = "DEMO-WOOFER could not be loaded";
      return;
    }
    for (int c = 0; c < kChannels; ++c) g_DataSmoothed[0][c] = 0;
    ok_ = true;
  }
  ~DemoRun() {
    if (opened_) {
      CloseReferenceTables();
      FreeWorkBuffers();
    }
    ResetGlobalState();
    ResetRunEntryState();
  }
  DemoRun(const DemoRun&) = delete;
  DemoRun& operator=(const DemoRun&) = delete;
  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }

 private:
  bool ok_ = false;
  bool opened_ = false;
  std::string error_;
};

// The acquisition and the evaluation of the unit, as the test cycle runs
// them between its RUNNING paint and its judgement.
Clock::duration MeasureUnit() {
  const Clock::time_point t0 = Clock::now();
  AcquireDemoMeasurement(g_Points[0], 0);
  ApplyChannelOffsets(0);
  RunRecord record;
  record.System = 0;
  EvaluateTest(record);
  benchmark::DoNotOptimize(record.ResultBits);
  return Clock::now() - t0;
}

void BM_RunWindowKeyOneToScreen(benchmark::State& state) {
  EnsureApplication();
  StationFolder folder;
  if (!folder.ok()) {
    state.SkipWithError("no temporary station folder");
    return;
  }
  // Every question of the station (the new tables, the cycle) is answered YES.
  host::ScopedScriptedHost host;
  host.yesNoAnswers.assign(8, 0);
  DemoRun run(state.range(0) != 0);
  if (!run.ok()) {
    state.SkipWithError(run.error().c_str());
    return;
  }

  auto* frame = new RunFrame1;
  frame->resize(800, 600);
  frame->show();
  if (!QTest::qWaitForWindowExposed(frame)) {
    delete frame;
    state.SkipWithError("the run window was not exposed");
    return;
  }
  RunView1* view = frame->View();
  PaintCounter counter;
  view->installEventFilter(&counter);
  QCoreApplication::processEvents();

  double keyUs = 0;
  double measureUs = 0;
  bool painted = true;
  const int unitsBefore = g_UnitCount[0][0][0];
  const int approvedBefore = g_ApprovedCount[0][0];
  for (auto _ : state) {
    host.events.clear();
    host.yesNoAnswers.assign(8, 0);

    const Clock::time_point t0 = Clock::now();
    QTest::keyClick(view, '1');
    // The back buffer is painted when the key returns; the widget shows it
    // on the paint event that its update brings.
    const int paintsAfterKey = counter.paints;
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
    while (counter.paints == paintsAfterKey && Clock::now() < deadline) QCoreApplication::processEvents();
    const Clock::duration keyToScreen = Clock::now() - t0;
    painted = painted && counter.paints > paintsAfterKey;

    const Clock::duration measurement = MeasureUnit();
    state.SetIterationTime(std::chrono::duration<double>(keyToScreen).count());
    keyUs += Micros(keyToScreen);
    measureUs += Micros(measurement);
  }

  const int units = g_UnitCount[0][0][0] - unitsBefore;
  const int approved = g_ApprovedCount[0][0] - approvedBefore;
  view->removeEventFilter(&counter);
  delete frame;

  if (!painted) {
    state.SkipWithError("the widget was not repainted after the key");
    return;
  }
  if (units != static_cast<int>(state.iterations())) {
    state.SkipWithError("not every key press tested a unit");
    return;
  }
  const auto avg = benchmark::Counter::kAvgIterations;
  state.counters["key_to_screen_us"] = benchmark::Counter(keyUs, avg);
  state.counters["measurement_us"] = benchmark::Counter(measureUs, avg);
  state.counters["own_us"] = benchmark::Counter(keyUs - measureUs, avg);
  state.counters["approved"] = benchmark::Counter(approved, avg);
}
BENCHMARK(BM_RunWindowKeyOneToScreen)->ArgName("graph")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
