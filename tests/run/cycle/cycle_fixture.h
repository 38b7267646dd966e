#pragma once
// A station for the test cycle: work buffers allocated, every state at its
// start value, and on request the set-up, curve and result tables in a
// temporary folder, with types made through the data layer's own writers.
// No demonstration records are stored, so every measurement gives the
// acquisition's ramps: channel A 2560 + i, B and C 2048 + 8 i, D 2560 + i.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/host/scripted_host.h"
#include "data/app_files.h"
#include "data/curve_records.h"
#include "data/hw_config.h"
#include "data/mic_calibration.h"
#include "data/result_records.h"
#include "data/setup_arrays.h"
#include "data/setup_record.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/work_buffers.h"
#include "measure/curve_ops.h"
#include "measure/evaluation.h"
#include "measure/graph_commands.h"
#include "measure/measure_state.h"
#include "measure/sweep.h"
#include "run/run_statistics.h"
#include "run/test_cycle.h"
#include "support/station_state.h"
#include "support/temp_folder.h"

namespace cycletest {

constexpr int kPoints = 50;
constexpr int kRow = WorkBuffers::kRow;
constexpr int kInRow = WorkBuffers::kInputRow;

inline void ResetStation() {
  ResetStationState();
  ResetResultRecording();
  ResetRunStatistics();
  ClearSampleGuards(0);
  ClearSampleGuards(1);
  ResetTestCycleState();
  GetTestCycleHooks() = {};
  g_ChainOn = 0;
  g_BreakOn = 0;
  g_ChainDelaySec = 0;
}

inline int16_t* Upper(int row) { return upper_limit_x + kRow * row; }
inline int16_t* Lower(int row) { return lower_limit_x + kRow * row; }
inline int16_t* Data(int ch) { return input_data + kInRow * ch; }
inline void Fill(int16_t* row, int n, int v) { std::fill_n(row, n, static_cast<int16_t>(v)); }

// System 0 as a plain type: channel A alone, a 50-point sweep, every other
// test off, the limits wide open.
inline void PlainSystem0(const std::string& name) {
  SetDefaultSetup();
  std::memset(g_TypeName[0], 0, sizeof g_TypeName[0]);
  std::memcpy(g_TypeName[0], TypeKey(name).data(), kTypeNameLen);
  g_Points[0] = kPoints;
  g_StartFreq[0] = 20;
  g_EndFreq[0] = 20000;
  for (int c = 0; c < kChannels; ++c) {
    g_ChValid[0][c] = c == 0 ? 1 : 0;
    g_DSmooth[0][c] = 0;
    g_MoveCur[0][c] = 0;
  }
  g_PulsOn[0] = 0;
  g_FreqMove[0] = 0;
  g_Loudness[0] = 0;
  g_ResStart[0] = -1;
  g_ResEnd[0] = -1;
  g_FHigh[0] = g_FLow[0] = 0;
  g_QHigh[0] = g_QLow[0] = 0;
  g_SaveFlags[0] = 0;
  std::memset(g_ChainType[0], ' ', kTypeNameLen);
  g_ChainType[0][kTypeNameLen] = '\0';
  for (int r = 0; r < 12; ++r) {
    Fill(Upper(r), kRow, 4095);
    Fill(Lower(r), kRow, 0);
  }
}

class CycleFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStation();
    AllocWorkBuffers();
  }
  void TearDown() override {
    ResetTables();
    FreeWorkBuffers();
    ResetStation();
    g_StartFolder.clear();
    g_ReferencePath.clear();
    g_ResultsPath.clear();
    g_DataPath.clear();
  }

  // Creates and opens the set-up, curve and result tables of the run mode.
  void OpenStation() {
    tmp = std::make_unique<TempFolder>();
    for (const char* d : {"ref", "res", "dat"}) std::filesystem::create_directory(tmp->path() / d);
    g_StartFolder = tmp->path().string();
    g_ReferencePath = tmp->file("ref") + "/";
    g_ResultsPath = tmp->file("res") + "/";
    g_DataPath = tmp->file("dat") + "/";
    host.yesNoAnswers.assign(3, 0);  // create the tables
    ASSERT_EQ(OpenOrCreateSetupTable(), 0);
    ASSERT_EQ(OpenOrCreateCurveTable(), 0);
    ASSERT_EQ(OpenOrCreateStatTable(), 0);
    ASSERT_EQ(OpenSetupTable(), 0);
    ASSERT_EQ(OpenCurveTable(), 0);
    ASSERT_EQ(OpenStatTable(), 0) << ::testing::PrintToString(host.messages());
    host.events.clear();
    host.yesNoAnswers.clear();
  }

  // Stores a type made from the plain one: channel A's limits lo..hi, the
  // chain name, the save flags, then whatever more() changes.
  void MakeType(const std::string& name, int lo, int hi, const std::string& chain = "", int saveFlags = 0,
                const std::function<void()>& more = {}) {
    PlainSystem0(name);
    Fill(Upper(0), kPoints, hi);
    Fill(Lower(0), kPoints, lo);
    std::memcpy(g_ChainType[0], TypeKey(chain).data(), kTypeNameLen);
    g_SaveFlags[0] = static_cast<int16_t>(saveFlags);
    if (more) more();
    ASSERT_EQ(WriteSetupRecord(g_dbSetup), 0) << name;
    ASSERT_EQ(WriteLimitCurves(), 0) << name;
  }
  // Limits that the ramp of channel A (2560..2609) passes or fails.
  void MakePassingType(const std::string& name, const std::string& chain = "", int saveFlags = 0) {
    MakeType(name, 2000, 3000, chain, saveFlags);
  }
  void MakeFailingType(const std::string& name, const std::string& chain = "", int saveFlags = 0) {
    MakeType(name, 2000, 2100, chain, saveFlags);
  }

  void Load(const std::string& name) { ASSERT_EQ(LoadTypeForRun(TypeKey(name), 0, 0), 1) << name; }

  std::string ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string TextFile() const { return ReadFile(g_ResultsPath + "O6STAT.TXT"); }
  std::string DataFile() const { return ReadFile(g_DataPath + "O6M_STAT.DAT"); }
  // The text lines of the results, one per recorded unit.
  std::vector<std::string> TextLines() const {
    std::vector<std::string> lines;
    const std::string t = TextFile();
    for (size_t at = 0; at + kResultTextLineLen <= t.size(); at += kResultTextLineLen) {
      lines.push_back(t.substr(at, kResultTextLineLen));
    }
    return lines;
  }
  // The record count in the result table's header.
  long TableRecords() const {
    const std::string b = ReadFile(g_ResultsPath + "O6STAT.DBF");
    if (b.size() < 8) return -1;
    auto u = [&](size_t i) { return static_cast<long>(static_cast<unsigned char>(b[i])); };
    return u(4) | u(5) << 8 | u(6) << 16 | u(7) << 24;
  }
  // Data records of channel A alone, unsmoothed.
  long DataRecords() const { return static_cast<long>(DataFile().size()) / StatDataRecordLength(kPoints, 1, 0); }

  std::unique_ptr<TempFolder> tmp;
  host::ScopedScriptedHost host;
};

}  // namespace cycletest
