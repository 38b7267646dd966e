/*
 * Checks how the accumulated run sums become trend lines, reject shares, report lines and table
 * texts, and how the report, the table and the cursor window choose between the two stages of a
 * chain. The code under test works on global counters and setup arrays, so a test fills the
 * globals first, then calls a function and compares its result or the changed globals. The fixture
 * resets that state before each test, and a derived fixture adds work buffers holding two sets of
 * curves. Expected numbers are small enough to be worked out by hand from the sums.
 */
#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/curve_records.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/work_buffers.h"
#include "measure/evaluation.h"
#include "measure/graph_commands.h"
#include "measure/graph_layout.h"
#include "measure/graph_state.h"
#include "measure/measure_state.h"
#include "measure/renderer.h"
#include "run/run_entry.h"
#include "run/run_stat_report.h"
#include "run/run_statistics.h"
#include "run/test_cycle.h"
#include "support/station_state.h"

namespace {

// Base state of the tests: ALL mode, no chain, no valid channel in the first row and both table
// buttons off. A test that needs something else sets it after SetUp.
class StatReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStationState();
    ResetRunStatistics();
    ResetTestCycleState();
    ResetRunEntryState();
    g_ChainOn = 0;
    g_EnableTableFirst = 0;
    g_EnableTableLast = 0;
    // Five bytes take the terminator along with the four characters of the slot.
    std::memcpy(g_SwConfig[SwConfig::StatisticsInclude], "ALL ", 5);
    for (int c = 0; c < kChannels; ++c) g_ChValid[0][c] = 0;
  }

  // Samples x = 1..n of parameter k in stage 0, system 0, counted as units.
  static void AddSeries(int k, const std::vector<double>& ys) {
    // Only sums are kept, as in a real run: {10, 12, 11, 15} leaves count 4, sample sum 10, Y 48,
    // XY 127, XX 30 and YY 590. The unit counters are shared by the parameters and x restarts at
    // 1, so a second call in one test would double the count without continuing x.
    for (size_t i = 0; i < ys.size(); ++i) {
      const double x = static_cast<double>(i + 1);
      g_UnitCount[0][0][0] += 1;
      g_UnitSampleSum[0][0][0] += static_cast<int64_t>(i + 1);
      g_ParamSumY[0][0][k] += ys[i];
      g_ParamSumXY[0][0][k] += x * ys[i];
      g_ParamSumXX[0][0][k] += x * x;
      g_ParamSumYY[0][0][k] += ys[i] * ys[i];
    }
    // The last sample is shown in the trend row beside the fitted figures. ys must not be empty,
    // since back() has no element to return then.
    g_StatParamValue[0][k] = ys.back();
  }

  // The text at a column of a row, empty when there is none.
  static std::string TextAt(const StatTableTexts& texts, int column, int row) {
    // The first match wins. An empty result cannot tell a missing text from one that is itself
    // empty.
    for (const StatTableText& t : texts)
      if (t.row == row && t.column == column) return t.text;
    return {};
  }

  // Keeps the order of the list, so comparing a whole row also fixes the order in which its texts
  // are produced.
  static std::vector<std::string> TextsOfRow(const StatTableTexts& texts, int row) {
    std::vector<std::string> out;
    for (const StatTableText& t : texts)
      if (t.row == row) out.push_back(t.text);
    return out;
  }
};

// The means are 3 and 11, with Sxx = 10, Sxy = 30 and Syy = 90. That gives b = 30 / 10 = 3, a = 11
// - 3 * 3 = 2, and a residual of 90 - 3 * 30 = 0, hence no spread and full correlation.
TEST_F(StatReportTest, TrendOfAStraightLine) {
  AddSeries(kStatLoudness, {5, 8, 11, 14, 17});  // y = 2 + 3x
  const TrendFigures f = TrendOfParameter(0, 0, kStatLoudness, 0);
  EXPECT_EQ(f.n, 5);
  EXPECT_NEAR(f.a, 2.0, 1e-9);
  EXPECT_NEAR(f.b, 3.0, 1e-9);
  EXPECT_NEAR(f.corr, 100.0, 1e-9);
  EXPECT_NEAR(f.var, 0.0, 1e-9);
  EXPECT_NEAR(f.sd, 0.0, 1e-9);

  StatTableTexts texts;
  // Table row 3 is placed at y = 7, four below its number, and the return value 4 is the row for
  // the next trend line.
  EXPECT_EQ(TrendRowTexts(texts, 0, kStatLoudness, 3, 0, "Loud. val", 0), 4);
  // After the name come the last sample, a, b, a spread figure, corr and n. b and the spread have
  // two decimals, the other measured figures one.
  const std::vector<StatTableText> expected = {
      {8, 7, "Loud. val", false}, {28, 7, " 17.0", false},  {37, 7, "  2.0", false},
      {46, 7, "  3.00", false},   {55, 7, "  0.00", false}, {64, 7, "100.0", false},
      {73, 7, "  5", false},
  };
  EXPECT_EQ(texts, expected);
}

TEST_F(StatReportTest, TrendWithNoisyAndDegenerateSamples) {
  // y = 10, 12, 11, 15 at x = 1..4: checked by hand (numpy.polyfit agrees).
  AddSeries(kStatQ, {10, 12, 11, 15});
  // The last argument of TrendOfParameter selects the second unit counter here, which AddSeries
  // does not fill. Without this copy the fit would find no samples.
  g_UnitCount[0][0][1] = g_UnitCount[0][0][0];
  g_UnitSampleSum[0][0][1] = g_UnitSampleSum[0][0][0];
  TrendFigures f = TrendOfParameter(0, 0, kStatQ, 1);
  // From the sums, b = 7 / 5 = 1.4 and a = 12 - 1.4 * 2.5 = 8.5, with 12 and 2.5 the means of y
  // and x.
  EXPECT_NEAR(f.b, 1.4, 1e-9);
  EXPECT_NEAR(f.a, 8.5, 1e-9);
  // Syy = 14, Sxy = 7, Sxx = 5: sd = sqrt((14 - 9.8) / 2), corr = 4900 / 70.
  EXPECT_NEAR(f.sd, std::sqrt(2.1), 1e-9);
  // var is sd as a percentage of the intercept a, not of the mean: about 1.449 * 100 / 8.5 =
  // 17.05.
  EXPECT_NEAR(f.var, std::sqrt(2.1) * 100.0 / 8.5, 1e-9);
  // corr is the squared correlation in percent, 49 / (5 * 14) = 0.7, so it carries no sign; the
  // plain coefficient would be about 0.84.
  EXPECT_NEAR(f.corr, 70.0, 1e-9);

  // One unit: no slope, no spread, a is the value.
  f = ComputeTrendFigures(1, 1, 42.5, 42.5, 1, 42.5 * 42.5);
  // The arguments are n and the sums of x, y, xy, xx and yy. With one sample Sxx is 0 and n - 2 is
  // -1, so neither the slope nor the spread can come from the usual divisions.
  EXPECT_EQ(f.b, 0.0);
  EXPECT_EQ(f.sd, 0.0);
  EXPECT_EQ(f.corr, 0.0);
  EXPECT_DOUBLE_EQ(f.a, 42.5);
  // Two units: the line goes through both, var 0 and corr 100.
  f = ComputeTrendFigures(2, 3, 30, 50, 5, 500);  // (1, 10), (2, 20)
  // Here n - 2 is 0, so the spread has to be set without dividing by it.
  EXPECT_NEAR(f.var, 0.0, 1e-12);
  EXPECT_NEAR(f.corr, 100.0, 1e-9);
  // A flat series: Sxy within 0.00001 counts as 0, so b and corr are 0.
  f = ComputeTrendFigures(3, 6, 15, 30, 14, 75);
  // Syy = 75 - 15 * 15 / 3 = 0 as well, so corr would otherwise be 0 / 0.
  EXPECT_EQ(f.b, 0.0);
  EXPECT_EQ(f.corr, 0.0);
  // Sums with no spread of x (a damaged statistics file): figures, no NaN.
  f = ComputeTrendFigures(3, 3, 6, 6, 3, 14);
  // Sxx = 3 - 3 * 3 / 3 = 0 while Syy = 14 - 12 = 2: the samples differ in y but share one x, and
  // no slope can be found.
  for (double v : {f.a, f.b, f.sd, f.var, f.corr}) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(f.b, 0.0);
  // No samples: the row shows only its name.
  g_UnitCount[0][0][0] = 0;
  StatTableTexts texts;
  TrendRowTexts(texts, 0, kStatResFreq, 0, 0, "Z f-res.", 0);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Z f-res.");
}

TEST_F(StatReportTest, PassModeTakesTheParameterCounts) {
  // In PASS mode a rejected unit may add no sample, so n and the sum of x must come from the
  // parameter's own counters.
  std::memcpy(g_SwConfig[SwConfig::StatisticsInclude], "PASS", 5);
  g_UnitCount[0][0][0] = 9;  // units counted, but only two samples taken
  g_UnitSampleSum[0][0][0] = 45;
  g_ParamCount[0][0][kStatResFreq] = 2;
  g_ParamSampleSum[0][0][kStatResFreq] = 3;
  // The sums of the points (1, 10) and (2, 20). Combined with the 9 units above, Sxx would be 5 -
  // 45 * 45 / 9 = -220, so a mix-up of the counters cannot pass unnoticed.
  g_ParamSumY[0][0][kStatResFreq] = 30;
  g_ParamSumXY[0][0][kStatResFreq] = 50;
  g_ParamSumXX[0][0][kStatResFreq] = 5;
  g_ParamSumYY[0][0][kStatResFreq] = 500;
  const TrendFigures f = TrendOfParameter(0, 0, kStatResFreq, 0);
  EXPECT_EQ(f.n, 2);
  EXPECT_NEAR(f.b, 10.0, 1e-9);
  EXPECT_NEAR(f.a, 0.0, 1e-9);
}

// The integer digits are padded to three places and longer numbers simply grow. The sign is not
// counted, so -3.00 gets the same two blanks as 3.00 would. A value that is not finite gives the
// same stars whatever the decimals.
TEST_F(StatReportTest, NumberRuleLinesUpTheIntegerParts) {
  struct Case {
    double v;
    int decimals;
    const char* text;
  } cases[] = {
      {5.0, 1, "  5.0"},    {12.5, 1, " 12.5"},   {100.0, 1, "100.0"},  {1234.5, 1, "1234.5"},
      {0.25, 2, "  0.25"},  {-3.0, 2, "  -3.00"}, {99.99, 2, " 99.99"}, {std::nan(""), 1, "  ***"},
      {INFINITY, 2, "  ***"},
  };
  for (const Case& c : cases) EXPECT_EQ(StatNumberText(c.v, c.decimals), c.text) << c.v;
  EXPECT_EQ(StatCountText(7), "  7");
  EXPECT_EQ(StatCountText(42), " 42");
  EXPECT_EQ(StatCountText(12345), "12345");
}

// With p = rejects / units the share is 100p and the spread sqrt(p(1 - p)). For 1 of 8 that is
// 12.5 and sqrt(0.125 * 0.875) = 0.331; at p = 0 and p = 1 the spread vanishes.
TEST_F(StatReportTest, ShareTextsAtNoneSomeAndAllRejected) {
  struct Case {
    int32_t rejects, units;
    const char* share;
    const char* spread;
  } cases[] = {
      {0, 10, "  0.0", "0.000"}, {1, 8, " 12.5", "0.331"},   {5, 100, "  5.0", "0.218"},
      {10, 10, "100.0", "0.000"},
      // No unit counted (the only unit deleted), or more rejects than units.
      {0, 0, "  ***.*", "*.***"}, {3, 0, "  ***.*", "*.***"}, {11, 10, "  ***.*", "*.***"},
  };
  for (const Case& c : cases) {
    const RejectShareTexts t = FormatRejectShare(c.rejects, c.units);
    EXPECT_EQ(t.share, c.share) << c.rejects << "/" << c.units;
    EXPECT_EQ(t.spread, c.spread) << c.rejects << "/" << c.units;
  }

  // count and fill together are six characters wide, so "10" gets four blanks. A count of seven
  // digits gets an empty fill and pushes the share to the right.
  struct Count {
    int64_t c, total;
    const char* count;
    const char* fill;
    const char* share;
  } counts[] = {
      {0, 10, "0", "     ", "  0.00%"},       {3, 8, "3", "     ", " 37.50%"},
      {10, 10, "10", "    ", "100.00%"},      {123456, 123456, "123456", "", "100.00%"},
      {1234567, 2469134, "1234567", "", " 50.00%"}, {0, 0, "0", "     ", "***.**%"},
  };
  for (const Count& c : counts) {
    const CountAndShare t = FormatCountAndShare(c.c, c.total);
    EXPECT_EQ(t.count, c.count);
    EXPECT_EQ(t.fill, c.fill);
    EXPECT_EQ(t.share, c.share);
    EXPECT_EQ(t.share.size(), 7u);
  }
}

TEST_F(StatReportTest, ReportOfAKnownRunLineByLine) {
  // The name is stored padded with blanks to 12 characters plus a terminator; the expected Type
  // line ends without that padding.
  std::memcpy(g_TypeName[0], "WOOFER-12   ", 13);
  g_UnitCount[0][0][0] = 8;
  g_ApprovedCount[0][0] = 6;
  g_RejectedCount[0][0] = 2;
  // The shares are taken of the 8 units tested, not of the 2 rejected: 1 / 8 = 12.50%. One unit
  // can fail several tests, so these counts need not add up to the rejected total.
  g_RejectCount[0][0][0] = 1;   // Ch A
  g_RejectCount[0][0][1] = 2;   // polarity
  g_RejectCount[0][0][5] = 8;   // Ch C
  g_RejectCount[0][0][3] = 5;   // loudness: no line of its own
  g_ChainOn = 1;
  const std::vector<std::string> expected = {
      "                                     First Test",
      "",
      "",
      "        Type .........: WOOFER-12",
      "        Total test ...: 8",
      "        Total Approved: 6      =  75.00%",
      "        Total Rejected: 2      =  25.00%",
      "",
      "        Ch A test ....: 1      =  12.50%     Ch C test ....: 8      = 100.00%",
      "        2. Limit test : 0      =   0.00%     Resonance test: 0      =   0.00%",
      "        3. Limit test : 0      =   0.00%     Q test .......: 0      =   0.00%",
      "        Sentivity test: 0      =   0.00%     F test .......: 0      =   0.00%",
      "        Polarity test : 2      =  25.00%",
      "",
      "        Ch B test ....: 0      =   0.00%     Ch D test ....: 0      =   0.00%",
  };
  EXPECT_EQ(ReportLines(FormatStatisticsReport(0)), expected);

  // Outside chain mode there is no title; stage 1 of an empty run has no
  // shares to show but still every line.
  g_ChainOn = 0;
  const std::vector<std::string> rest = ReportLines(FormatStatisticsReport(1));
  // The count stays 15 because the title line becomes empty instead of being dropped, which keeps
  // the later lines at their indexes.
  ASSERT_EQ(rest.size(), 15u);
  EXPECT_EQ(rest[0], "");
  EXPECT_EQ(rest[4], "        Total test ...: 0");
  EXPECT_EQ(rest[5], "        Total Approved: 0      = ***.**%");
  for (const std::string& line : rest) {
    EXPECT_EQ(line.find("nan%"), std::string::npos) << line;
    EXPECT_EQ(line.find("inf%"), std::string::npos) << line;
  }
}

TEST_F(StatReportTest, TableRowsFollowTheTestsOfTheType) {
  // No valid channel: title, headers and the trend header at row 2 (y = 6).
  g_ChainOn = 1;
  // The second argument is the stage; stage 1 of a chain is titled as the rest of the chain.
  StatTableTexts texts = StatisticsTableTexts(0, 1);
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0], (StatTableText{35, 0, "Rest  Test", true}));
  EXPECT_EQ(TextAt(texts, 8, 6), "f(y) = a + bx");
  // One title, four column headers and seven trend header texts, as many as a full trend row has.
  EXPECT_EQ(texts.size(), 1u + 4u + 7u);

  // A with Pol. and Sen., C with Res., F and Q: L = 4, R = 5, header at row
  // 7, the trend rows from row 8.
  g_ChainOn = 0;
  g_ChValid[0][0] = 1;
  g_ChValid[0][2] = 1;
  g_PulsOn[0] = 1;
  g_FreqMove[0] = 1;
  g_ThreeLimit[0] = 0;
  g_Loudness[0] = 0;
  g_ResStart[0] = 5;
  g_ResEnd[0] = 40;
  g_FHigh[0] = 300;
  g_FLow[0] = 100;
  g_QHigh[0] = 200;
  g_QLow[0] = 50;
  g_QValue = 0;
  // One polarity reject among 4 units gives 25.0 and sqrt(0.25 * 0.75) = 0.433 in the Pol. row.
  g_UnitCount[0][0][0] = 4;
  g_RejectCount[0][0][1] = 1;  // polarity
  texts = StatisticsTableTexts(0, 0);
  EXPECT_EQ(TextsOfRow(texts, 4), (std::vector<std::string>{"Ch A", "  0.0", "0.000", "Ch C", "  0.0", "0.000"}));
  EXPECT_EQ(TextsOfRow(texts, 5), (std::vector<std::string>{"Pol.", " 25.0", "0.433", "Res.", "  0.0", "0.000"}));
  EXPECT_EQ(TextAt(texts, 8, 6), "Sen.");
  EXPECT_EQ(TextAt(texts, 39, 6), "F");
  EXPECT_EQ(TextAt(texts, 39, 7), "Q");
  EXPECT_EQ(TextAt(texts, 8, 7), "");
  // The longer right side, ending with Q at y = 7, decides where the trend part starts; table row
  // 7 lands on y = 7 + 4 = 11.
  EXPECT_EQ(TextAt(texts, 8, 11), "f(y) = a + bx");
  EXPECT_EQ(TextAt(texts, 8, 12), "Z f-res.");
  EXPECT_EQ(TextAt(texts, 8, 16), "Q val.");
  EXPECT_EQ(TextAt(texts, 8, 17), "");  // no F row without a Q value
  // No sample sums were set, yet figures appear because ALL mode takes n from the unit count. The
  // value is the reset last sample, 0.
  EXPECT_EQ(TextAt(texts, 28, 12), "  0.0");  // four units: the trend is drawn
  for (const StatTableText& t : texts) EXPECT_FALSE(t.title);
}

// A chain of two steps has run: the first step's curves are held aside and
// the last step is shown.
class ReportStageTest : public StatReportTest {
 protected:
  void SetUp() override {
    // The base reset has to come first, since it would undo the chain settings below, and the
    // buffers must exist before they are filled. The value 100 marks the last step's curves and
    // 200 the first step's, so one element shows which set is in place.
    StatReportTest::SetUp();
    AllocWorkBuffers();
    g_Points[0] = 10;
    std::fill_n(input_data, 10, int16_t{100});
    std::fill_n(input_bak, 10, int16_t{200});
    g_ChainOn = 1;
    g_ChainRunning = 1;
    g_ShowFirstTest = 0;
    g_EnableFirst = 1;
    g_EnableLast = 0;
    g_PulsOn[0] = 1;
  }
  void TearDown() override { FreeWorkBuffers(); }
};

TEST_F(ReportStageTest, RepaintsChangeNothingAndAStageChangeSwapsOnce) {
  // Selecting the stage happens on each repaint, so it must exchange the curves only when the
  // shown stage differs from the wanted one. An exchange on each call would alternate between 100
  // and 200 in this loop.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(SelectReportStage(), 1);
    EXPECT_EQ(input_data[0], 100);
    EXPECT_EQ(g_ShowFirstTest, 0);
  }
  ReportFirst();
  EXPECT_EQ(g_EnableFirst, 0);
  EXPECT_EQ(g_EnableLast, 1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(SelectReportStage(), 0);
    EXPECT_EQ(input_data[0], 200);
    // The curves are exchanged, not copied: the last step's set now waits in the backup buffer for
    // the way back.
    EXPECT_EQ(input_bak[0], 100);
    EXPECT_EQ(g_ShowFirstTest, 1);
    EXPECT_EQ(g_PulsOn[0], 1);
  }
  ReportLast();
  EXPECT_EQ(SelectReportStage(), 1);
  EXPECT_EQ(input_data[0], 100);
  EXPECT_EQ(g_ShowFirstTest, 0);

  // Without a chain that ran there is nothing to exchange.
  g_ChainRunning = 0;
  // Asks for the first stage while no chain has run; the stage is reported as 0 but the curves
  // stay where they are.
  g_EnableFirst = 0;
  EXPECT_EQ(SelectReportStage(), 0);
  EXPECT_EQ(input_data[0], 100);
  g_ChainOn = 0;
  EXPECT_EQ(SelectReportStage(), 0);
}

TEST_F(ReportStageTest, TableFirstAndLastSwitchStageAndCurves) {
  StatTableCreated();
  EXPECT_EQ(g_EnableTableFirst, 1u);
  EXPECT_EQ(g_EnableTableLast, 0u);
  EXPECT_EQ(StatTableStage(), 1);
  // The last stage is already shown, so the call reports false and changes nothing; true means
  // that a switch took place.
  EXPECT_FALSE(StatTableLast());
  EXPECT_TRUE(StatTableFirst());
  EXPECT_EQ(StatTableStage(), 0);
  EXPECT_EQ(g_ShowFirstTest, 1);
  EXPECT_EQ(input_data[0], 200);
  EXPECT_TRUE(StatTableLast());
  EXPECT_EQ(input_data[0], 100);
  EXPECT_EQ(g_ShowFirstTest, 0);

  // Outside a running chain both stay off.
  g_ChainRunning = 0;
  StatTableCreated();
  EXPECT_EQ(g_EnableTableFirst + g_EnableTableLast, 0u);
  EXPECT_EQ(StatTableStage(), 0);
}

TEST_F(StatReportTest, ReportHeaderCarriesTheDate) {
  // Month, day, year and then the time, two digits each; the header uses only the first six
  // digits.
  std::memcpy(g_TestDateTime, "073125143000", 13);
  // The title has 25 characters, so the 33 blanks put the date at column 58.
  EXPECT_EQ(ReportHeaderText(), "T410 - Statistics Results" + std::string(33, ' ') + "Date: 07/31/25");
}

// The set holds the keys down at that moment, so Control can cancel a zoom out. Ignored and None
// both give command -1, and only the kind tells them apart.
TEST_F(StatReportTest, CursorKeysAndDrawState) {
  struct Case {
    int key;
    std::set<int> held;
    int zoom;
    CursorKeyKind kind;
    int command;
  } cases[] = {
      {Qt::Key_PageUp, {Qt::Key_PageUp}, 0, CursorKeyKind::Repaint, kCmdZoomIn},
      {Qt::Key_PageUp, {Qt::Key_PageUp}, 2, CursorKeyKind::Ignored, -1},
      {Qt::Key_Up, {Qt::Key_Up}, 0, CursorKeyKind::RepaintFirst, kCmdNextCurve},
      {Qt::Key_Down, {Qt::Key_Down}, 0, CursorKeyKind::RepaintFirst, kCmdPreviousCurve},
      {Qt::Key_Plus, {Qt::Key_Plus}, 0, CursorKeyKind::RepaintFirst, kCmdNextChannel},
      {Qt::Key_0, {Qt::Key_0}, 0, CursorKeyKind::Plain, kCmdFastCursor},
      {Qt::Key_PageDown, {Qt::Key_PageDown}, 1, CursorKeyKind::ThenRepaint, kCmdZoomOut},
      {Qt::Key_PageDown, {Qt::Key_PageDown, Qt::Key_Control}, 1, CursorKeyKind::None, -1},
      {Qt::Key_Left, {Qt::Key_Left}, 0, CursorKeyKind::RepaintFirst, kCmdCursorLeft},
      {Qt::Key_Right, {Qt::Key_Right}, 0, CursorKeyKind::RepaintFirst, kCmdCursorRight},
      {Qt::Key_H, {Qt::Key_H}, 0, CursorKeyKind::Ignored, -1},
      {Qt::Key_P, {Qt::Key_P}, 0, CursorKeyKind::Repaint, kCmdPower},
      {Qt::Key_Q, {Qt::Key_Q}, 0, CursorKeyKind::None, -1},
  };
  for (const Case& c : cases) {
    const CursorKeyAction a = CursorKeyCommand(c.key, c.held, c.zoom);
    EXPECT_EQ(a.kind, c.kind) << c.key;
    EXPECT_EQ(a.command, c.command) << c.key;
  }

  // Saving also clears the live values, and restoring brings them back. Different non-zero values
  // show that each field returns to its own place.
  g_DrawMarkersMode0 = 1;
  g_DrawMarkersMode4 = 3;
  g_SpareDrawState[2] = 7;
  DrawStateCopy copy;
  SaveDrawState(copy);
  EXPECT_EQ(g_DrawMarkersMode0, 0);
  EXPECT_EQ(g_DrawMarkersMode4, 0);
  EXPECT_EQ(g_SpareDrawState[2], 0);
  RestoreDrawState(copy);
  EXPECT_EQ(g_DrawMarkersMode0, 1);
  EXPECT_EQ(g_DrawMarkersMode4, 3);
  EXPECT_EQ(g_SpareDrawState[2], 7);
  ClearDrawState();
  EXPECT_EQ(g_DrawMarkersMode4, 0);
}

TEST_F(StatReportTest, CursorWindowStartsNormalOnTheUpperLimit) {
  // 51 points have their middle at index 25. The values set below are left over from an earlier
  // session on purpose, so that each reset can be seen.
  g_Points[0] = 51;
  g_Graph.fast = 1;
  g_Graph.zoom = 2;
  g_Graph.lineStart = 4;
  g_CursorRepaintPending = 1;
  g_GraphLayout.PaneCount = 1;
  g_GraphLayout.Pane[0].channel = 2;
  CursorWindowStartValues();
  EXPECT_EQ(g_Graph.cursor, 25);
  EXPECT_EQ(g_Graph.fast, 0);
  EXPECT_EQ(g_Graph.zoom, 0);
  EXPECT_EQ(g_Graph.curve, 1);
  EXPECT_EQ(g_Graph.group, 1);
  EXPECT_EQ(g_Graph.channel, 2);
  EXPECT_EQ(g_Graph.lineStart, -1);
  EXPECT_EQ(g_HighlightedCurveId, 5);
  EXPECT_EQ(g_CursorRepaintPending, 0u);

  // One pane: no zoom; Calibrate only with p21 ON and a compensation curve.
  std::memcpy(g_SwConfig[SwConfig::UserPassword], "ON ", 4);
  g_HasCompCurve[0] = 1;
  CursorEnables e = InitialCursorEnables();
  EXPECT_FALSE(e.zoomIn);
  EXPECT_FALSE(e.zoomOut);
  // The window starts at normal speed, so only the change to fast is offered.
  EXPECT_TRUE(e.fast);
  EXPECT_FALSE(e.normal);
  EXPECT_TRUE(e.powerOn);
  EXPECT_TRUE(e.calibrate);
  std::memcpy(g_SwConfig[SwConfig::UserPassword], "OFF", 4);
  // Two panes make zooming in possible, while the OFF slot alone withdraws Calibrate: the
  // compensation curve is still there.
  g_GraphLayout.PaneCount = 2;
  e = InitialCursorEnables();
  EXPECT_TRUE(e.zoomIn);
  EXPECT_FALSE(e.calibrate);

  // -1 stands for no stage label, as outside chain mode. In a chain the result is the reverse of
  // the flag: showing the first test gives stage 0.
  EXPECT_EQ(CursorLabelStage(), -1);
  g_ChainOn = 1;
  g_ShowFirstTest = 1;
  EXPECT_EQ(CursorLabelStage(), 0);
  g_ShowFirstTest = 0;
  EXPECT_EQ(CursorLabelStage(), 1);
}

}  // namespace
