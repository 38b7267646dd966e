// Loading all curves of one type (ReadTypeCurves: the channel limits, the
// compensation, master and correction records and the second and third
// limits) from a curve table of 100 and of 10,000 types. With the index the
// cost per load stays about the same; the ratio is printed.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "data/curve_records.h"
#include "data/dbase/dbase.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/work_buffers.h"

namespace {

namespace fs = std::filesystem;

std::string TypeNameOf(long i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "T%07ld", i);
  return buf;
}

// A curve table with the eight channel limits of each type, types added in
// shuffled order.
void BuildCurveTable(const fs::path& dir, long types) {
  Code4 cb;
  code4initLow(&cb);
  cb.autoOpen = 0;
  // The index is made after the records, so building stays quick.
  Data4* d = d4create(&cb, (dir / "O6CURVE").string(), CurveTableFields());
  std::string points;
  for (int i = 0; i < 50; ++i) points += "2047";
  std::vector<long> order(types);
  for (long i = 0; i < types; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  for (long t : order) {
    for (int code = 4; code <= 11; ++code) {
      d4appendStart(d, 0);
      d4blank(d);
      f4assign(d4field(d, "TYPE"), CurveKey(code, TypeNameOf(t)));
      for (const char* f : {"DATA1", "DATA2", "DATA3", "DATA4", "DATA5"}) f4assign(d4field(d, f), points);
      d4append(d);
    }
  }
  i4create(d, nullptr, TypeTag());
  code4initUndo(&cb);
}

// The tables are built once per size and removed at exit, where the ratio of
// the last measurements is printed.
struct BenchTables {
  std::map<long, fs::path> dirs;
  std::map<long, double> nsPerLoad;

  const fs::path& For(long types) {
    auto it = dirs.find(types);
    if (it != dirs.end()) return it->second;
    const fs::path dir = fs::temp_directory_path() /
                         ("bench-tables-" + std::to_string(types) + "-" + std::to_string(std::random_device{}()));
    fs::create_directories(dir);
    BuildCurveTable(dir, types);
    return dirs.emplace(types, dir).first->second;
  }

  ~BenchTables() {
    if (nsPerLoad.count(100) && nsPerLoad.count(10000)) {
      std::fprintf(stderr, "ReadTypeCurves: 10,000 types / 100 types = %.2f\n", nsPerLoad[10000] / nsPerLoad[100]);
    }
    std::error_code ec;
    for (const auto& [types, dir] : dirs) fs::remove_all(dir, ec);
  }
};
BenchTables g_Tables;

void BM_ReadTypeCurves(benchmark::State& state) {
  const long types = state.range(0);
  g_ReferencePath = g_Tables.For(types).string() + "/";
  if (OpenCurveTable() != 0) state.SkipWithError("curve table not opened");
  AllocWorkBuffers();
  g_Points[0] = 250;

  std::mt19937 rng(2);
  std::uniform_int_distribution<long> pick(0, types - 1);
  long loads = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    const int rc = ReadTypeCurves(TypeNameOf(pick(rng)), 0, 0);
    benchmark::DoNotOptimize(rc);
    ++loads;
  }
  const double ns =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / double(loads);
  g_Tables.nsPerLoad[types] = ns;
  if (types == 10000 && g_Tables.nsPerLoad.count(100)) state.counters["ratio_to_100"] = ns / g_Tables.nsPerLoad[100];

  FreeWorkBuffers();
  code4initUndo(&g_cbCurve);
  g_dbCurve = nullptr;
  g_idxCurve = nullptr;
}

}  // namespace

BENCHMARK(BM_ReadTypeCurves)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
