/*
 * Checks the arithmetic on measured curves: limit envelopes, smoothing, the sensitivity point, the
 * level best fit and the two compensations. The tests write 16-bit samples into shared work
 * buffers and set-up arrays, call the operation and read the same globals back, so within a test
 * one call's result is the next call's input. Samples use a scale from 0 to 4095, and the
 * compensations hold their sums at its top. Questions to the operator go to a scripted host, where
 * answer 1 declines and 0 accepts.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "app/host/scripted_host.h"
#include "eval_fixture.h"

namespace evaltest {
namespace {

class CurveOpsTest : public EvalFixture {
 protected:
  // Ten points are enough for the point-by-point operations. Tests whose result depends on point
  // density or frequency span call Sweep again with their own values.
  void SetUp() override {
    EvalFixture::SetUp();
    Sweep(0, 10);
  }
};

// --- limit envelope -------------------------------------------------------

TEST_F(CurveOpsTest, ResetAnsweredNoKeepsLimitsAndYesThenIncludeCopiesTheCurve) {
  host::ScopedScriptedHost ui;
  Fill(Upper(0), 10, 3000);
  Fill(Lower(0), 10, 1000);
  ui.yesNoAnswers = {1};
  ResetLimits(nullptr);
  ASSERT_EQ(ui.events.size(), 1u);
  EXPECT_EQ(ui.events[0].caption, "Reset Limits");
  EXPECT_EQ(ui.events[0].text, "\n\nDo you want to Reset ALL upper & lower limits?");
  EXPECT_EQ(Upper(0)[5], 3000);
  EXPECT_EQ(Lower(0)[5], 1000);

  ui.yesNoAnswers = {0};
  ResetLimits(nullptr);
  // A reset leaves the envelope inside out, upper 0 and lower 4095, in the four channel rows of
  // system 0 and in its 2nd and 3rd limit rows.
  for (int row : {0, 1, 2, 3, WorkBuffers::SecondLimitRow(0), WorkBuffers::ThirdLimitRow(0)}) {
    EXPECT_EQ(Upper(row)[9], 0) << row;
    EXPECT_EQ(Lower(row)[9], 4095) << row;
  }
  EXPECT_EQ(Upper(4)[0], 0);  // system 1 untouched (it was zero anyway)

  g_ChValid[0][A] = 1;
  for (int i = 0; i < 10; ++i) Data(A)[i] = static_cast<int16_t>(2000 + 10 * i);
  // Including takes the larger value for the upper limit and the smaller for the lower. From the
  // inside-out envelope, point 5 at 2050 gives max(0, 2050) and min(4095, 2050), so both limits
  // become the curve itself.
  IncludeInLimits(1);
  EXPECT_EQ(Copy(Upper(0), 10), Copy(Data(A), 10));
  EXPECT_EQ(Copy(Lower(0), 10), Copy(Data(A), 10));
}

TEST_F(CurveOpsTest, IncludeWidensOnlyValidChannelsAndTheChosenRows) {
  // Rows 0 to 3 are the channels of system 0, row 4 starts system 1, and rows 8 and 9 are the 2nd
  // and 3rd limits of system 0. Upper and lower start equal at 2000, so widening in either
  // direction shows.
  for (int row = 0; row < 12; ++row) {
    Fill(Upper(row), 10, 2000);
    Fill(Lower(row), 10, 2000);
  }
  g_ChValid[0][A] = 1;  // B stays invalid
  Fill(Data(A), 10, 2500);
  // One dip below 2000 in a curve otherwise above it makes a single include move the upper limit
  // at most points and the lower limit at point 3.
  Data(A)[3] = 1500;
  Fill(Data(B), 10, 3000);

  IncludeInLimits(2);  // channel B: not valid, nothing changes
  EXPECT_EQ(Upper(1)[0], 2000);

  IncludeInLimits(7);  // 2nd limit with channel A
  EXPECT_EQ(Upper(8)[0], 2500);
  EXPECT_EQ(Lower(8)[3], 1500);
  EXPECT_EQ(Upper(9)[0], 2000);  // 3rd limit untouched
  EXPECT_EQ(Upper(0)[0], 2000);  // own limits untouched

  // Row 8 already holds this curve from the call before. Including it again cannot move it, since
  // the maximum and minimum with the same values stay put.
  IncludeInLimits(5);  // all: A's own, 2nd and 3rd, not B
  EXPECT_EQ(Upper(0)[0], 2500);
  EXPECT_EQ(Lower(0)[3], 1500);
  EXPECT_EQ(Lower(0)[0], 2000);
  EXPECT_EQ(Upper(9)[0], 2500);
  EXPECT_EQ(Upper(1)[0], 2000);

  IncludeInLimits(6);  // Cancel
  IncludeInLimits(0);
  EXPECT_EQ(Upper(1)[0], 2000);
}

// --- smoothing ------------------------------------------------------------

TEST_F(CurveOpsTest, SmoothingWindowByCode) {
  // The window is counted in points, so it depends on the sweep: these numbers hold for 250 points
  // over 20 Hz to 20 kHz. Codes 0, 1 and 9 give no window.
  Sweep(0, 250);
  struct Case {
    int code;
    int window;
  } cases[] = {{4, 4}, {7, 27}, {6, 18}, {5, 9}, {3, 2}, {2, 1}, {1, 0}, {0, 0}, {9, 0}};
  for (const auto& c : cases) {
    g_DSmooth[0][A] = static_cast<int16_t>(c.code);
    EXPECT_EQ(SmoothingWindow(250, 0, A), c.window) << "code " << c.code;
  }
}

TEST_F(CurveOpsTest, SmoothingAveragesInsideTheCurveOnly) {
  Sweep(0, 250);
  g_ChValid[0][A] = 1;
  g_DSmooth[0][A] = 4;  // window 4: i-2 .. i+1
  // The averages must come from the values before smoothing. At point 100 that is 7000 / 4 = 1750;
  // reading points 98 and 99 after they were smoothed would give another result. At the ends the
  // divisor shrinks to the points that exist, 2 at point 0 and 3 at point 249.
  for (int i = 0; i < 250; ++i) Data(A)[i] = static_cast<int16_t>(i % 2 ? 1000 : 2000);
  Data(A)[100] = 3000;
  SmoothCurve(250, 0, A);
  EXPECT_EQ(Data(A)[0], (2000 + 1000) / 2);                 // points 0..1
  EXPECT_EQ(Data(A)[1], (2000 + 1000 + 2000) / 3);          // points 0..2
  EXPECT_EQ(Data(A)[100], (2000 + 1000 + 3000 + 1000) / 4);  // points 98..101
  EXPECT_EQ(Data(A)[249], (1000 + 2000 + 1000) / 3);        // points 247..249
  // The backup copy of channel A has to follow the smoothed curve, not keep the raw one.
  EXPECT_EQ(Copy(input_bak_a, 250), Copy(Data(A), 250));
  EXPECT_EQ(g_DataSmoothed[0][A], 1);

  // Reference smoothing on: the flag is left alone.
  g_DataSmoothed[0][B] = 0;
  g_RSmooth[0][B] = 1;
  g_ChValid[0][B] = 1;
  g_DSmooth[0][B] = 4;
  SmoothCurve(250, 0, B);
  EXPECT_EQ(g_DataSmoothed[0][B], 0);
}

// The flag records that smoothing was carried out for the channel, not that any value changed, so
// it is set even when the window is too small to average.
TEST_F(CurveOpsTest, SmoothingThatCannotAverageLeavesTheCurveButSetsTheFlag) {
  g_ChValid[0][A] = 1;
  struct Case {
    const char* what;
    int points, start, end, code;
  } cases[] = {
      {"window under 2", 250, 20, 20000, 1},
      {"less than one octave", 250, 1000, 1500, 7},
      {"one point", 1, 20, 20000, 7},
  };
  for (const auto& c : cases) {
    // The frequency table is built with at least two points and g_Points is then set to the count
    // under test. The sweep from 1000 to 1500 Hz spans log2(1.5), about 0.58 octave.
    Sweep(0, std::max(c.points, 2), c.start, c.end);
    g_Points[0] = static_cast<int16_t>(c.points);
    g_DSmooth[0][A] = static_cast<int16_t>(c.code);
    g_DataSmoothed[0][A] = 0;
    // A ramp would reveal averaging, at the latest at its ends where the window is cut off; a flat
    // curve would look the same either way.
    for (int i = 0; i < 250; ++i) Data(A)[i] = static_cast<int16_t>(10 * i);
    const auto before = Copy(Data(A), 250);
    SmoothCurve(c.points, 0, A);
    EXPECT_EQ(Copy(Data(A), 250), before) << c.what;
    EXPECT_EQ(g_DataSmoothed[0][A], 1) << c.what;
  }
  // Start equal to end (an old table): no window, no division by zero.
  g_StartFreq[0] = g_EndFreq[0] = 1000;
  g_DSmooth[0][A] = 7;
  EXPECT_EQ(SmoothingWindow(250, 0, A), 0);
}

// --- sensitivity point ----------------------------------------------------

TEST_F(CurveOpsTest, SensitivityPointIndex) {
  Sweep(0, 250);
  g_SenFreq[0] = 1000;
  // On the logarithmic sweep the index is log(1000/20) / log(20000/20) * 249 = 1.699 / 3 * 249,
  // about 141.
  EXPECT_EQ(SensitivityPointIndex(0, 250), 141);
  g_SenFreq[0] = 20;
  EXPECT_EQ(SensitivityPointIndex(0, 250), 0);
  g_SenFreq[0] = 30000;  // beyond the sweep: held at its end
  EXPECT_EQ(SensitivityPointIndex(0, 250), 249);
  g_SenFreq[0] = 10;
  EXPECT_EQ(SensitivityPointIndex(0, 250), 0);

  g_SenFreq[0] = 1000;
  EXPECT_EQ(SensitivityPointIndex(0, 1), 0);  // one point
  g_StartFreq[0] = g_EndFreq[0] = 1000;       // start = end
  EXPECT_EQ(SensitivityPointIndex(0, 250), 0);
  // The start goes back to 20 Hz so that the span is no longer empty and the zero frequency, which
  // has no logarithm, is tested by itself.
  g_SenFreq[0] = 0;
  g_StartFreq[0] = 20;
  EXPECT_EQ(SensitivityPointIndex(0, 250), 0);
}

// --- level best fit -------------------------------------------------------

class FitTest : public EvalFixture {
 protected:
  void SetUp() override {
    EvalFixture::SetUp();
    Sweep(0, 10, 20, 20000);
    // Point 0 stays at 2000, well within 1000 to 3000, so a test gets the sensitivity result only
    // if it moves that point itself.
    g_SenFreq[0] = 20;  // sensitivity point 0
    g_ChValid[0][A] = 1;
    Fill(Upper(0), 10, 3000);
    Fill(Lower(0), 10, 1000);
    Fill(Data(A), 10, 2000);
  }
};

// The whole curve moves by one amount, just far enough to put the worst point on its limit. A peak
// of 3300 against 3000 needs -300, which leaves the other points at 1700, still above 1000.
TEST_F(FitTest, ShiftsByExactlyTheOvershoot) {
  Data(A)[5] = 3300;  // 300 over the upper limit, 1000 above the lower everywhere
  EXPECT_EQ(FitCurveIntoLimits(0, 10), 0);
  EXPECT_EQ(g_FitShift, -300);
  EXPECT_EQ(Data(A)[5], 3000);
  EXPECT_EQ(Data(A)[0], 1700);
  EXPECT_EQ(CheckAgainstLimits(0) & kLimitFailA, 0);

  Fill(Data(A), 10, 2000);
  Data(A)[7] = 800;  // 200 under the lower limit
  EXPECT_EQ(FitCurveIntoLimits(0, 10), 0);
  EXPECT_EQ(g_FitShift, 200);
  EXPECT_EQ(Data(A)[7], 1000);
  EXPECT_EQ(Data(A)[0], 2200);
}

// The sensitivity point is judged on the curve as measured. At 3100 it is reported although the
// shift of -100 then brings it to 3000.
TEST_F(FitTest, SensitivityPointOutsideBeforeTheShift) {
  Data(A)[0] = 3100;
  EXPECT_EQ(FitCurveIntoLimits(0, 10), kFitSenPointOutside);
  EXPECT_EQ(g_SenFreqIndex, 0);
  EXPECT_EQ(g_FitShift, -100);
}

// A shift is made only if it satisfies both limits. With 3300 and 1200, moving down 300 cures the
// peak but puts the other point at 900, under 1000, so the data and g_FitShift stay unchanged.
TEST_F(FitTest, ACurveThatNoShiftBringsInsideStaysOutside) {
  struct Case {
    const char* what;
    int at3, at6;
  } cases[] = {
      {"through both limits", 3100, 900},
      {"above by more than the room below", 3300, 1200},  // up -300, low 200
      {"below by more than the room above", 2900, 700},   // low -300, up 100
  };
  for (const auto& c : cases) {
    Fill(Data(A), 10, 2000);
    Data(A)[3] = static_cast<int16_t>(c.at3);
    Data(A)[6] = static_cast<int16_t>(c.at6);
    const auto before = Copy(Data(A), 10);
    EXPECT_EQ(FitCurveIntoLimits(0, 10) & kFitNoFit, kFitNoFit) << c.what;
    EXPECT_EQ(g_FitShift, 0) << c.what;
    EXPECT_EQ(Copy(Data(A), 10), before) << c.what;
  }
  // Limits just reset: nothing fits.
  Fill(Upper(0), 10, 0);
  Fill(Lower(0), 10, 4095);
  EXPECT_EQ(FitCurveIntoLimits(0, 10), kFitNoFit);
}

TEST_F(FitTest, InsideAlreadyMovesNothing) {
  // Points exactly on a limit count as inside, so no shift is needed.
  Data(A)[2] = 3000;
  Data(A)[4] = 1000;
  EXPECT_EQ(FitCurveIntoLimits(0, 10), 0);
  EXPECT_EQ(g_FitShift, 0);
  EXPECT_EQ(Data(A)[2], 3000);
}

// --- compensation ---------------------------------------------------------

TEST_F(CurveOpsTest, CompensationAddsTheCurveAroundItsNeutralValueClamped) {
  Fill(Data(A), 10, 2000);
  // The amount added is 2560 minus the curve entry: 2560 is neutral and lower entries raise the
  // result.
  Fill(co_curve, 10, 2560);
  co_curve[1] = 2460;  // +100
  co_curve[2] = 0;     // +2560 -> clamped
  ApplyCompensation(0, 10, 0);
  EXPECT_EQ(Data(A)[0], 2000);
  EXPECT_EQ(Data(A)[1], 2100);
  EXPECT_EQ(Data(A)[2], 4095);

  Fill(Unsmoothed(A), 10, 2000);
  g_DSmooth[0][A] = 0;
  ApplyCompensation(0, 10, 1);  // channel A not smoothed: the copy is not used
  EXPECT_EQ(Unsmoothed(A)[1], 2000);
  g_DSmooth[0][A] = 1;
  ApplyCompensation(0, 10, 1);
  EXPECT_EQ(Unsmoothed(A)[1], 2100);
}

TEST_F(CurveOpsTest, MasterCompensationReachesOnlyChannelsOfTheSameInputAndLevel) {
  for (int ch = 0; ch < 4; ++ch) {
    g_ChValid[0][ch] = 1;
    Fill(Data(ch), 10, 2000);
  }
  // This curve is neutral at 2047, unlike co_curve, so 1947 adds 2047 - 1947 = 100.
  Fill(master_co_curve, 10, 1947);  // +100
  g_ChMux[0][B] = g_ChMux[0][A];
  g_FilterType[0][B] = 2;
  g_FilterHar[0][B] = 1;      // harmonic 1: level-preserving
  g_ChMux[0][D] = 1;          // another input
  ApplyMasterCompensation(10, 0, 0);
  EXPECT_EQ(Data(A)[0], 2100);
  EXPECT_EQ(Data(B)[0], 2100);
  EXPECT_EQ(Data(C)[0], 2000);
  EXPECT_EQ(Data(D)[0], 2000);

  // The correction is applied in place and adds up over calls: A goes from 2100 to 2200, while B
  // keeps the 2100 of the first call.
  g_FilterHar[0][B] = 2;  // second harmonic: not compensated
  ApplyMasterCompensation(10, 0, 0);
  EXPECT_EQ(Data(A)[0], 2200);
  EXPECT_EQ(Data(B)[0], 2100);
}

TEST_F(CurveOpsTest, MakeMasterCompensationAsksWhenTheMasterTestCurveMoved) {
  host::ScopedScriptedHost ui;
  g_ChValid[0][A] = 1;
  Fill(Data(A), 10, 2500);
  Fill(master_ref_curve, 10, 2000);
  g_HasMasterTest = 1;
  Fill(master_ref_test, 10, 1000);
  Fill(measure_ref_test, 10, 1000);
  // On a linear channel the distance is a ratio: 1.78 is about 5.01 dB, just over the threshold,
  // and one such point is enough to raise the question.
  g_ChLinLog[0][A] = 1;
  measure_ref_test[4] = 1780;  // exactly 1.78 times the recorded point

  ui.yesNoAnswers = {1};
  MakeMasterCompensation(nullptr, 10);
  ASSERT_EQ(ui.texts("yesno").size(), 1u);
  EXPECT_EQ(ui.events[0].caption, "Make new Master Compensation Curve");
  EXPECT_EQ(ui.events[0].text,
            "\n\nOutput compress range is > 5db from recorded Master data.\nDo You want to continue:");
  EXPECT_EQ(master_co_curve[0], 0);
  EXPECT_EQ(g_HasMasterComp[0], 0);

  // Logarithmic: 255 units apart is within 5 dB, no question.
  g_ChLinLog[0][A] = 0;
  Fill(measure_ref_test, 10, 1255);
  MakeMasterCompensation(nullptr, 10);
  // The host keeps its events from the earlier call, so a count still at 1 means no new question
  // was asked.
  EXPECT_EQ(ui.texts("yesno").size(), 1u);
  // The stored entry is the measured value less the reference plus the neutral 2047, here 2547.
  // Applied later it adds 2047 - 2547 = -500, which takes 2500 back to the reference 2000.
  EXPECT_EQ(master_co_curve[0], 2500 - 2000 + 2047);
  EXPECT_EQ(g_HasMasterComp[0], 1);

  Data(A)[1] = 4095;
  master_ref_curve[1] = 0;
  MakeMasterCompensation(nullptr, 10);
  EXPECT_EQ(master_co_curve[1], 4095);  // clamped
}

}  // namespace
}  // namespace evaltest
