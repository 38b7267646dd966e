// Appending 100,000 results to a result table: an append never reads or
// rewrites the table, so the last 10,000 cost about what the first 10,000 did.
// The ratio is printed as the counter "last_over_first".

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "data/dbase/dbase.h"
#include "data/tables.h"

namespace {

namespace fs = std::filesystem;

void BM_ResultAppends(benchmark::State& state) {
  const long total = state.range(0);
  // 100,000 results give ten blocks of 10,000. A total that is not a multiple of ten would lose
  // its remainder.
  const long block = total / 10;
  for (auto _ : state) {
    fs::path dir = fs::temp_directory_path() / "t420-bench-results";
    // The folder name is fixed, so a table left by an interrupted run is removed before a new one
    // is created.
    fs::remove_all(dir);
    fs::create_directories(dir);
    Code4 cb;
    code4initLow(&cb);
    cb.autoOpen = 0;
    Data4* d = d4create(&cb, (dir / "O6STAT").string(), ResultTableFields());
    if (!d) {
      state.SkipWithError("cannot create the result table");
      return;
    }
    // The fields are looked up once before the clock starts, so the blocks time only the appending
    // and the filling of the records.
    Field4* type = d4field(d, "TYPE");
    Field4* number = d4field(d, "NUMBER");
    double first = 0, last = 0;
    for (long b = 0; b < 10; ++b) {
      auto t0 = std::chrono::steady_clock::now();
      for (long i = 0; i < block; ++i) {
        d4appendStart(d, 0);
        d4blank(d);
        f4assign(type, "DEMO-TYPE");
        // Numbering runs on across the blocks: b = 3 and i = 5 give 30005.
        f4assign(number, std::to_string(b * block + i).c_str());
        d4append(d);
      }
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      if (b == 0) first = ms;
      if (b == 9) last = ms;
    }
    code4close(&cb);
    code4initUndo(&cb);
    fs::remove_all(dir);
    state.counters["first_block_ms"] = first;
    state.counters["last_block_ms"] = last;
    // A value near 1 means that the cost of an append does not grow with the table; 0 stands for a
    // first block without measurable time.
    state.counters["last_over_first"] = first > 0 ? last / first : 0;
  }
}

BENCHMARK(BM_ResultAppends)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
