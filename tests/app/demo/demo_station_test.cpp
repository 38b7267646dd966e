/*
 * Builds the demo station in a temporary folder, then reads its configuration, types and curves
 * back through the program's own readers and checks the verdict a simulated measurement gets. The
 * station tests work on the program's global state, so they reset it or open a station before
 * using it, and they close the tables and free the work buffers at the end. The curve test needs
 * none of that, because it calls the curve functions directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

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
#include "measure/evaluation.h"
#include "measure/measure_state.h"
#include "run/test_cycle.h"
#include "support/demo_run_station.h"
#include "support/temp_folder.h"

TEST(DemoStation, MakesAStationTheRunModeCanOpenAndKeepsExistingFiles) {
  TempFolder folder(true);
  host::ScopedScriptedHost h;
  for (int i = 0; i < 8; ++i) h.yesNoAnswers.push_back(0);
  folder.write("ORV6.KEY", "MYCODE\r\n");
  ResetGlobalState();
  std::string message;
  ASSERT_TRUE(MakeDemoStation(message)) << message;
  EXPECT_EQ(folder.read("ORV6.KEY"), "MYCODE\r\n") << "an existing file is kept";
  const std::string config = folder.read("ORV6-SW.CFG");

  // The configuration stores every unit and keeps the screen statistics.
  ResetGlobalState();
  // The reset just before this clears what making the station left in memory, so the values
  // checked below come from the files.
  ReadSwConfig();
  ReadHardwareConfig();
  EXPECT_TRUE(IsOn(SwConfig::StoreResults));
  EXPECT_TRUE(IsOn(SwConfig::StoreApprovedData));
  EXPECT_TRUE(IsOn(SwConfig::StoreRejectedData));
  EXPECT_TRUE(IsOn(SwConfig::ScreenStatistics));
  EXPECT_TRUE(IsOn(SwConfig::ReloadStatistics));
  EXPECT_EQ(g_KeyFileMode, 1);

  // Both types and all their curves are in the tables.
  AllocWorkBuffers();
  ASSERT_EQ(OpenRunDatabases(), 0);
  for (const char* type : {"DEMO-WOOFER", "DEMO-TIGHT"}) {
    SCOPED_TRACE(type);
    ASSERT_EQ(SeekAndReadSetup(g_dbSetup, type, 0), 0);
    EXPECT_EQ(g_Points[0], 250);
    EXPECT_EQ(g_ChValid[0][0], 1);
    EXPECT_EQ(g_ChValid[0][2], 1);
    EXPECT_EQ(ReadTypeCurves(type, 0, 0), 0);
  }
  // The loop above ended on DEMO-TIGHT, so this name does not come from the last type read.
  EXPECT_STREQ(g_LastType[0], "DEMO-WOOFER");
  // The index into names is the distance from kCurveDemoPulse, so the five names must stay in the
  // order of the codes.
  for (int code = kCurveDemoPulse; code <= kCurveDemoA + 3; ++code) {
    const char* names[] = {"DEMO4", "DEMO0", "DEMO1", "DEMO2", "DEMO3"};
    EXPECT_EQ(ReadCurveRecord(names[code - kCurveDemoPulse], 0, code), 0) << code;
  }
  // The pulse comes back as written: a positive pulse, peak before trough.
  const int16_t* pulse = demo_data + 4 * WorkBuffers::kRow;
  EXPECT_EQ(pulse[20], DemoPulseWord(20));
  EXPECT_GT(pulse[20], 3000);
  EXPECT_LT(pulse[34], 1500);
  CloseReferenceTables();
  FreeWorkBuffers();

  // Made again over a complete station: nothing changes.
  ASSERT_TRUE(MakeDemoStation(message));
  EXPECT_EQ(folder.read("ORV6-SW.CFG"), config);
}

TEST(DemoStation, CurvesLookLikeAWoofer) {
  // Response: flat pass band, roll-off below the resonance and at the top.
  EXPECT_NEAR(DemoResponseWord(500), (90 - 40) * 51.2, 30);
  // The pass band lies near 50 * 51.2 = 2560, so the word at 20 must be more than 12 * 51.2, about
  // 614, below it.
  EXPECT_LT(DemoResponseWord(20), DemoResponseWord(500) - 12 * 51.2);
  EXPECT_LT(DemoResponseWord(20000), DemoResponseWord(500) - 20 * 51.2);
  // Impedance: Re at mid band, the resonance peak at 55 Hz.
  EXPECT_GT(DemoImpedanceWord(55), DemoImpedanceWord(30));
  EXPECT_GT(DemoImpedanceWord(55), DemoImpedanceWord(200));
  // 20 * log10(36) is about 31.13, and (31.13 - 10) * 4096 / 50 gives about 1731, so words from
  // 1711 to 1751 pass.
  EXPECT_NEAR(DemoImpedanceWord(55), (20 * std::log10(36.0) - 10) * 4096 / 50, 20);
}

TEST(DemoStation, TheWooferPassesAndTheTightTypeIsRejected) {
  TempFolder folder(true);
  host::ScopedScriptedHost h;
  ASSERT_TRUE(OpenDemoRunStation(h));
  struct Case {
    const char* type;
    bool approved;
  } cases[] = {{"DEMO-WOOFER", true}, {"DEMO-TIGHT", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Loading comes first because the acquisition takes its number of points from the loaded type,
    // and the evaluation then judges what was acquired.
    ASSERT_EQ(LoadTypeForRun(c.type, 0, 0), 1) << "1: the type and its curves were loaded";
    RunRecord record;
    record.System = 0;
    AcquireDemoMeasurement(g_Points[0], 0);
    EvaluateTest(record);
    EXPECT_EQ(IsApproved(record, g_Limit2Pass, g_PolarityFail), c.approved)
        << "result bits " << record.ResultBits << ", polarity " << g_PolarityFail;
    // This bit and the polarity must be clear for both types, so the rejection of DEMO-TIGHT has
    // to come from another part of the result.
    EXPECT_EQ(record.ResultBits & 4u, 0u) << "the impedance lies inside its limits";
    EXPECT_EQ(g_PolarityFail, 0);
  }
  CloseReferenceTables();
  FreeWorkBuffers();
}
