/*
 * Gives each test its own station folder with filled run tables, and replaces the run mode's
 * callbacks by ones that append a word to steps. SetUp clears the program's globals before it
 * writes the two types through the set-up databases, and clears the set-up arrays again
 * afterwards, so that a test sees only what the entry itself loads. A test steers the run
 * beforehand through host, idAnswer, askAnswer and duringWindow, and compares the order of the
 * steps afterwards.
 */
#pragma once
// A station folder for the run entry: the run tables with one type that has
// its limits ("WOOFER"), one without limit curves ("NOCURVES"), and recording
// hooks in place of the run mode's windows.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/host/scripted_host.h"
#include "data/app_files.h"
#include "data/curve_records.h"
#include "data/hw_config.h"
#include "data/result_records.h"
#include "data/setup_arrays.h"
#include "data/setup_record.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/type_list.h"
#include "data/work_buffers.h"
#include "measure/sweep.h"
#include "run/run_entry.h"
#include "run/run_statistics.h"
#include "run/test_cycle.h"
#include "support/temp_folder.h"

class RunEntryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    g_StartFolder = folder.path().string();
    for (int i = 0; i < 8; ++i) host.yesNoAnswers.push_back(0);
    SetSwSlot(SwConfig::UserId, "OFF");
    SetSwSlot(SwConfig::ScreenStatistics, "ON ");
    SetSwSlot(SwConfig::ReloadStatistics, "ON ");
    SetSwSlot(SwConfig::StoreResults, "ON ");
    SetSwSlot(SwConfig::ResultsFormat, "DBF");
    SetSwSlot(SwConfig::StatisticsInclude, "ALL ");
    AllocWorkBuffers();
    ASSERT_EQ(OpenSetupDatabases(), 0);
    WriteType("WOOFER", true, "");
    WriteType("NOCURVES", false, "");
    CloseSetupDatabases();
    ASSERT_EQ(OpenRunDatabases(), 0);
    ResetSetupArrays();
    host.events.clear();

    // The reference reaches the program-wide hooks, and the lambdas capture this, so TearDown has
    // to replace them before the fixture object goes away.
    RunEntryHooks& hooks = GetRunEntryHooks();
    hooks.enterUserIdCode = [this] {
      steps.push_back("id");
      return idAnswer;
    };
    hooks.showTypeHelpFile = [this](host::Window w, int s) {
      EXPECT_EQ(w, mainFrame);
      steps.push_back("help" + std::to_string(s));
    };
    // The step is recorded before duringWindow runs, which lets a test read or change the globals
    // as they stand while the window is open. An empty function is skipped, since calling one
    // throws.
    hooks.openRunWindow = [this](host::Window w) {
      EXPECT_EQ(w, mainFrame);
      steps.push_back("window");
      if (duringWindow) duringWindow();
    };
    hooks.askStatisticsReset = [this] {
      steps.push_back("ask");
      return askAnswer;
    };
  }

  void TearDown() override {
    CloseReferenceTables();
    FreeWorkBuffers();
    GetRunEntryHooks() = {};
    ResetAll();
  }

  static void ResetAll() {
    ResetSwConfig();
    ResetSetupArrays();
    ResetHardwareConfig();
    ResetCurveRecordState();
    ResetResultRecording();
    ResetRunStatistics();
    ResetTestCycleState();
    ResetRunEntryState();
    g_TypeChosen[0] = g_TypeChosen[1] = 0;
    g_TwoSystems = 0;
  }

  // Pads with blanks to 12 characters and cuts longer names there: "WOOFER" is stored with six
  // blanks behind it.
  static void SetName(int s, const char* name) {
    std::snprintf(g_TypeName[s], sizeof g_TypeName[s], "%-12.12s", name);
  }

  // One type in the set-up table; with curves, limits 500..3500 on channel A.
  static void WriteType(const char* name, bool curves, const char* help) {
    SetDefaultSetup();
    SetName(0, name);
    g_Points[0] = 100;
    g_StartFreq[0] = 20;
    g_EndFreq[0] = 20000;
    g_ChValid[0][0] = 1;
    std::snprintf(g_HelpFile[0], sizeof g_HelpFile[0], "%s", help);
    ASSERT_EQ(WriteSetupRecord(g_dbSetup), 0);
    if (!curves) return;
    SetUpSystemSweep(0);
    // LimitRow counts rows, so the factor kRow turns it into the offset of the row's first value.
    // Each row is filled to its full length, whatever g_Points says.
    for (int ch = 0; ch < kChannels; ++ch) {
      int16_t* up = upper_limit_x + WorkBuffers::LimitRow(0, ch) * WorkBuffers::kRow;
      int16_t* lo = lower_limit_x + WorkBuffers::LimitRow(0, ch) * WorkBuffers::kRow;
      for (int i = 0; i < WorkBuffers::kRow; ++i) {
        up[i] = 3500;
        lo[i] = 500;
      }
    }
    ASSERT_EQ(WriteLimitCurves(), 0);
  }

  // Changes fields of a stored type.
  template <typename F>
  void ChangeType(const char* name, F change) {
    // The record passes through the globals of system 0, which is why change takes no arguments
    // and edits them directly.
    ASSERT_EQ(SeekAndReadSetup(g_dbSetup, name, 0), 0);
    change();
    ASSERT_EQ(WriteSetupRecord(g_dbSetup), 0);
    ResetSetupArrays();
  }

  std::vector<std::string> Recorded() const { return steps; }

  TempFolder folder{true};
  host::ScopedScriptedHost host;
  host::Window mainFrame = reinterpret_cast<host::Window>(0x1234);
  std::vector<std::string> steps;
  // 1 lets the run go on and 0 refuses it; the hook reads the value when it is called, so a test
  // can set it after SetUp.
  int idAnswer = 1;
  StatResetChoice askAnswer = StatResetChoice::Keep;
  std::function<void()> duringWindow;
};
