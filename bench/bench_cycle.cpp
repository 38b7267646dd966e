// The whole test cycle per unit (acquire, evaluate, judge, record to the
// result table or text file and to the data file, count) against the floor of
// appending the same bytes to the same three files with plain writes, each
// flushed like the recorders flush. Printed: both times per unit, their
// ratio, and the cycle's own time as a share of the shortest real sweep.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/host/scripted_host.h"
#include "data/app_files.h"
#include "data/curve_records.h"
#include "data/result_records.h"
#include "data/setup_arrays.h"
#include "data/setup_record.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/work_buffers.h"
#include "measure/measure_state.h"
#include "run/run_statistics.h"
#include "run/test_cycle.h"

namespace {

namespace fs = std::filesystem;
constexpr double kShortestSweepSeconds = 0.1;

struct Station {
  fs::path dir;
  bool ok = false;

  explicit Station(bool textFormat) {
    dir = fs::temp_directory_path() / ("t420-bench-cycle-" + std::to_string(textFormat));
    fs::remove_all(dir);
    fs::create_directories(dir);
    g_StartFolder = dir.string();
    g_ReferencePath = g_ResultsPath = g_DataPath = dir.string() + "/";
    g_SampleRate = 48000;
    SetSwSlot(SwConfig::StoreResults, "ON");
    SetSwSlot(SwConfig::ResultsFormat, textFormat ? "TEXT" : "DBF");
    SetSwSlot(SwConfig::StoreApprovedData, "ON");
    SetSwSlot(SwConfig::StoreRejectedData, "ON");
    SetSwSlot(SwConfig::ScreenStatistics, "ON");
    AllocWorkBuffers();
    if (OpenOrCreateSetupTable() || OpenOrCreateCurveTable() || OpenOrCreateStatTable() || OpenSetupTable() ||
        OpenCurveTable() || OpenStatTable()) {
      return;
    }
    // A 250-point type on all four channels with open limits.
    SetDefaultSetup();
    std::memcpy(g_TypeName[0], "BENCH       ", 13);
    for (int i = 0; i < 12 * WorkBuffers::kRow; ++i) {
      upper_limit_x[i] = 4095;
      lower_limit_x[i] = 0;
    }
    ok = WriteSetupRecord(g_dbSetup) == 0 && WriteLimitCurves() == 0 && LoadTypeForRun("BENCH", 0, 0) == 1;
  }
  ~Station() {
    ResetTables();
    FreeWorkBuffers();
    ResetTestCycleState();
    ResetResultRecording();
    ResetSwConfig();
    ResetSetupArrays();
    fs::remove_all(dir);
  }
  std::uintmax_t Size(const char* name) const {
    std::error_code ec;
    auto n = fs::file_size(dir / name, ec);
    return ec ? 0 : n;
  }
};

void BM_WholeCycle(benchmark::State& state) {
  const bool text = state.range(0) == 1;
  const int units = static_cast<int>(state.range(1));
  host::ScopedScriptedHost host;
  for (auto _ : state) {
    host.yesNoAnswers.assign(3, 0);  // create the tables
    Station st(text);
    if (!st.ok) {
      state.SkipWithError("cannot set up the station");
      return;
    }
    const char* resultFile = text ? "O6STAT.TXT" : "O6STAT.DBF";
    const auto res0 = st.Size(resultFile);
    const auto dat0 = st.Size("O6M_STAT.DAT");
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < units; ++i) RunTest('0');
    const double cycleS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const auto resBytes = (st.Size(resultFile) - res0) / units;
    const auto datBytes = (st.Size("O6M_STAT.DAT") - dat0) / units;

    // The floor: the same bytes per unit, appended and flushed file by file.
    const std::string resBlock(resBytes, 'x');
    const std::string datBlock(datBytes, 'y');
    const auto f0 = std::chrono::steady_clock::now();
    for (int i = 0; i < units; ++i) {
      for (const auto& [name, block] : {std::pair{"floor.res", &resBlock}, std::pair{"floor.dat", &datBlock}}) {
        std::FILE* f = std::fopen((st.dir / name).c_str(), "ab");
        if (!f) continue;
        std::fwrite(block->data(), 1, block->size(), f);
        std::fflush(f);
        std::fclose(f);
      }
    }
    const double floorS = std::chrono::duration<double>(std::chrono::steady_clock::now() - f0).count();

    const double perUnit = cycleS / units;
    state.counters["cycle_us_per_unit"] = perUnit * 1e6;
    state.counters["floor_us_per_unit"] = floorS / units * 1e6;
    state.counters["cycle_over_floor"] = floorS > 0 ? cycleS / floorS : 0;
    state.counters["share_of_0.1s_sweep_pct"] = perUnit / kShortestSweepSeconds * 100.0;
    state.counters["bytes_per_unit"] = static_cast<double>(resBytes + datBytes);
    state.counters["rejected"] = g_RejectedCount[0][0];
  }
}

// Arguments: results format (0 the table, 1 the text file), units.
BENCHMARK(BM_WholeCycle)->Args({0, 2000})->Args({1, 2000})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
