// Seek by TYPE in a table of 625 to 40,000 records (10,000 among them):
// the time per seek grows with log n.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "data/dbase/dbase.h"

namespace {

// The number is padded with zeros to seven digits, so keys of equal length come out for every i
// used here: 42 gives "ua0000042TYPE".
std::string KeyOf(long i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "ua%07ldTYPE", i);  // 13 characters of 14
  return buf;
}

void BM_SeekByType(benchmark::State& state) {
  const long n = state.range(0);
  namespace fs = std::filesystem;
  // The random suffix keeps runs at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("bench-dbase-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  {
    Code4 cb;
    code4initLow(&cb);
    cb.autoOpen = 0;
    Data4* d = d4create(&cb, (dir / "O6CURVE").string(),
                        {{"TYPE", 'C', 14, 0}, {"LIN_LOG", 'N', 1, 0}, {"MAX", 'N', 4, 0},
                         {"DATA1", 'C', 200, 0}});
    // Keys in shuffled order, as types are added over time.
    std::vector<long> order(n);
    for (long i = 0; i < n; ++i) order[i] = i;
    // The fixed seed gives the same record order in every run, so results can be compared.
    std::shuffle(order.begin(), order.end(), std::mt19937(1));
    for (long i : order) {
      d4appendStart(d, 0);
      d4blank(d);
      f4assign(d4field(d, "TYPE"), KeyOf(i));
      f4assignLong(d4field(d, "MAX"), i % 4096);
      d4append(d);
    }
    // The index is built once over the finished table, outside the timed loop, so neither the
    // appends nor the build count towards the seek time.
    if (!i4create(d, nullptr, {{"TYPE_TAG", "TYPE"}})) state.SkipWithError("index not created");

    std::mt19937 rng(2);
    std::uniform_int_distribution<long> pick(0, n - 1);
    long found = 0;
    for (auto _ : state) {
      // Every number picked lies in 0 to n - 1 and was appended above, so each seek must return 0
      // for a match. Building the key is part of the measured time.
      if (d4seek(d, KeyOf(pick(rng))) == 0) ++found;
      benchmark::DoNotOptimize(found);
    }
    if (found != static_cast<long>(state.iterations())) state.SkipWithError("a key was not found");
    // Gives the table size to the log n fit requested at the registration.
    state.SetComplexityN(n);
    code4initUndo(&cb);
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_SeekByType)->Arg(625)->Arg(2500)->Arg(10000)->Arg(40000)->Complexity(benchmark::oLogN);
