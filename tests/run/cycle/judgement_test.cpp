// The judgement of a measured unit: the limits with their second and third
// grades, the level best fit, polarity, RES, F and Q.

#include "run/cycle/cycle_fixture.h"

namespace cycletest {
namespace {

struct JudgementCase {
  const char* what;
  uint32_t resultBits;
  int32_t l2Pass;
  int16_t polarityFail;
  int16_t resFail;
  char f, q, loud;
  bool approved;
};

TEST(Judgement, TableOfVerdicts) {
  const JudgementCase cases[] = {
      {"all passed", 0, 0, 0, 0, '0', '0', '0', true},
      {"F and Q not tested", 0, 0, 0, 0, '*', '*', '0', true},
      {"channel A outside", 1, 1, 0, 0, '0', '0', '0', false},
      {"channel D outside", 8, 1, 0, 0, '0', '0', '0', false},
      {"sensitivity", 16, 1, 0, 0, '0', '0', '0', false},
      {"2nd limit, not passed", 32, 0, 0, 0, '0', '0', '0', false},
      {"2nd limit, passed", 32, 1, 0, 0, '0', '0', '0', true},
      {"3rd limit only", 64, 0, 0, 0, '0', '0', '0', true},
      {"polarity", 0, 0, 1, 0, '0', '0', '0', false},
      {"resonance", 0, 0, 0, 1, '0', '0', '0', false},
      {"F failed", 0, 0, 0, 0, '1', '*', '0', false},
      {"Q failed", 0, 0, 0, 0, '*', '1', '0', false},
      {"loudness failed", 0, 0, 0, 0, '0', '0', '1', false},
  };
  for (const auto& c : cases) {
    RunRecord r;
    r.ResultBits = c.resultBits;
    r.ResFail = c.resFail;
    r.FChar = c.f;
    r.QChar = c.q;
    r.LoudChar = c.loud;
    EXPECT_EQ(IsApproved(r, c.l2Pass, c.polarityFail), c.approved) << c.what;
  }
}

// EvaluateTest on curves put into the buffers by hand.
class EvaluateTestFixture : public CycleFixture {
 protected:
  void SetUp() override {
    CycleFixture::SetUp();
    PlainSystem0("EVAL");
    ASSERT_EQ(init_osc_PC_setup(0, 20, 20000, kPoints), 0);
    Fill(Data(0), kPoints, 2000);
    Fill(Upper(0), kPoints, 3000);
    Fill(Lower(0), kPoints, 1000);
  }
  RunRecord Evaluate() {
    RunRecord r;
    EvaluateTest(r);
    return r;
  }
};

TEST_F(EvaluateTestFixture, SecondAndThirdLimitGrades) {
  g_ThreeLimit[0] = 1;
  struct Case {
    const char* what;
    int lo2, hi2, lo3, hi3;
    uint32_t bits;
    bool approved;
  };
  const Case cases[] = {
      {"inside every grade", 1500, 2500, 1800, 2200, 0, true},
      // The 2nd envelope lies inside the own one: the grade still passes.
      {"outside the 2nd limit, inside the own envelope", 2100, 2500, 1800, 2200, 32, true},
      // The 2nd envelope reaches past the own one: the grade fails.
      {"outside a 2nd limit wider than the own", 2100, 3500, 1800, 2200, 32, false},
      {"outside only the 3rd limit", 1500, 2500, 2100, 3500, 64, true},
  };
  for (const auto& c : cases) {
    Fill(Lower(WorkBuffers::SecondLimitRow(0)), kPoints, c.lo2);
    Fill(Upper(WorkBuffers::SecondLimitRow(0)), kPoints, c.hi2);
    Fill(Lower(WorkBuffers::ThirdLimitRow(0)), kPoints, c.lo3);
    Fill(Upper(WorkBuffers::ThirdLimitRow(0)), kPoints, c.hi3);
    Fill(Data(0), kPoints, 2000);
    const RunRecord r = Evaluate();
    EXPECT_EQ(r.ResultBits, c.bits) << c.what;
    EXPECT_EQ(IsApproved(r, g_Limit2Pass, g_PolarityFail), c.approved) << c.what;
  }
}

TEST_F(EvaluateTestFixture, LevelBestFit) {
  g_FreqMove[0] = 1;
  g_SenFreq[0] = 20;  // the first point
  ASSERT_EQ(SensitivityPointIndex(0, kPoints), 0);

  // Outside at the top end only: the fit moves channel A inside.
  Fill(Upper(0) + 40, 10, 1990);
  RunRecord r = Evaluate();
  EXPECT_EQ(r.FitResult, 0);
  EXPECT_EQ(r.ResultBits, 0u);
  EXPECT_EQ(g_TestFail[1], 0);
  EXPECT_EQ(g_TestFail[3], 0);
  EXPECT_NE(g_FitShift, 0);
  EXPECT_TRUE(IsApproved(r, g_Limit2Pass, 0));

  // The next unit needs no fit: the old shift must not stay.
  Fill(Upper(0), kPoints, 3000);
  Fill(Data(0), kPoints, 2000);
  r = Evaluate();
  EXPECT_EQ(r.ResultBits, 0u);
  EXPECT_EQ(g_FitShift, 0);

  // Outside at the sensitivity point: inside after the fit, rejected by SEN.
  Fill(Upper(0), 10, 1990);
  r = Evaluate();
  EXPECT_EQ(r.FitResult, kFitSenPointOutside);
  EXPECT_EQ(r.ResultBits, 16u);
  EXPECT_EQ(g_TestFail[1], 0);
  EXPECT_EQ(g_TestFail[3], 1);
  EXPECT_FALSE(IsApproved(r, g_Limit2Pass, 0));

  // Outside on both sides: no fit, channel A stays failed.
  Fill(Upper(0), kPoints, 3000);
  Fill(Upper(0) + 40, 10, 1990);
  Fill(Lower(0), 10, 2010);
  Fill(Data(0), kPoints, 2000);
  r = Evaluate();
  EXPECT_TRUE(r.FitResult & kFitNoFit);
  EXPECT_TRUE(r.ResultBits & 1u);
  EXPECT_EQ(g_TestFail[1], 1);
  EXPECT_FALSE(IsApproved(r, g_Limit2Pass, 0));
}

TEST_F(EvaluateTestFixture, FAndQNotTestedNeverReject) {
  struct Case {
    const char* what;
    int chC, resStart, resEnd, fLow, fHigh, qLow, qHigh;
  };
  const Case cases[] = {
      {"channel C off", 0, 5, 40, 1, 30000, 1, 30000},
      {"no resonance window", 1, -1, 40, 1, 30000, 1, 30000},
      {"zero F and Q limits", 1, 5, 40, 0, 0, 0, 0},
      {"F high below F low, Q low zero", 1, 5, 40, 500, 100, 0, 30000},
  };
  for (const auto& c : cases) {
    g_ChValid[0][2] = static_cast<int16_t>(c.chC);
    g_ResStart[0] = static_cast<int16_t>(c.resStart);
    g_ResEnd[0] = static_cast<int16_t>(c.resEnd);
    g_FLow[0] = static_cast<int16_t>(c.fLow);
    g_FHigh[0] = static_cast<int16_t>(c.fHigh);
    g_QLow[0] = static_cast<int16_t>(c.qLow);
    g_QHigh[0] = static_cast<int16_t>(c.qHigh);
    Fill(Data(0), kPoints, 2000);
    for (int i = 0; i < kPoints; ++i) Data(2)[i] = static_cast<int16_t>(1000 + 40 * (25 - std::abs(i - 25)));
    Fill(Upper(2), kPoints, 4095);
    Fill(Lower(2), kPoints, 0);
    const RunRecord r = Evaluate();
    EXPECT_EQ(r.FChar, '*') << c.what;
    EXPECT_EQ(r.QChar, '*') << c.what;
    EXPECT_EQ(g_TestFail[8], 0) << c.what;
    EXPECT_EQ(g_TestFail[10], 0) << c.what;
  }
}

// The resonance verdict counts only where the RES test applies.
TEST_F(EvaluateTestFixture, ResonanceOnlyWhereItApplies) {
  // A rising curve has its peak on the window's edge.
  for (int i = 0; i < kPoints; ++i) Data(2)[i] = static_cast<int16_t>(500 + 60 * i);
  Fill(Upper(2), kPoints, 4095);
  Fill(Lower(2), kPoints, 0);
  g_ResStart[0] = 5;
  g_ResEnd[0] = 20;

  g_ChValid[0][2] = 0;  // channel C off
  RunRecord r = Evaluate();
  EXPECT_EQ(r.ResFail, 0);
  EXPECT_EQ(g_TestFail[7], 0);

  g_ResStart[0] = 20;  // an empty window
  g_ResEnd[0] = 5;
  g_ChValid[0][2] = 1;
  r = Evaluate();
  EXPECT_EQ(r.ResFail, 0);
  EXPECT_TRUE(IsApproved(r, g_Limit2Pass, 0));

  g_ResStart[0] = 5;
  g_ResEnd[0] = 20;
  for (int i = 0; i < kPoints; ++i) Data(2)[i] = static_cast<int16_t>(500 + 60 * i);
  r = Evaluate();
  EXPECT_EQ(r.ResFail, 1);
  EXPECT_EQ(g_TestFail[7], 1);
  EXPECT_FALSE(IsApproved(r, g_Limit2Pass, 0));
}

TEST_F(EvaluateTestFixture, FValueBoundsAndQBounds) {
  g_ChValid[0][2] = 1;
  g_ResStart[0] = 0;
  g_ResEnd[0] = 40;
  g_ResPeakIndex = 10;
  g_QValue = 500;  // Q = 5.00
  const long f = static_cast<long>(static_cast<double>(g_SweepFreq[0][10]) * 1000.0 / 500);
  g_FLow[0] = static_cast<int16_t>(f);
  g_FHigh[0] = static_cast<int16_t>(f + 5);
  EXPECT_EQ(CheckFValue(0), '0');
  g_FLow[0] = static_cast<int16_t>(f - 5);
  g_FHigh[0] = static_cast<int16_t>(f);
  EXPECT_EQ(CheckFValue(0), '0');
  g_FLow[0] = static_cast<int16_t>(f + 1);
  g_FHigh[0] = static_cast<int16_t>(f + 10);
  EXPECT_EQ(CheckFValue(0), '1');
  g_FLow[0] = static_cast<int16_t>(f - 10);
  g_FHigh[0] = static_cast<int16_t>(f - 1);
  EXPECT_EQ(CheckFValue(0), '1');
  g_QValue = 0;
  EXPECT_EQ(CheckFValue(0), '*');

  // Q against its limits, on the Q that the evaluation measures. The sense
  // voltage dips where the impedance peaks.
  auto dip = [] {
    for (int i = 0; i < kPoints; ++i) Data(2)[i] = static_cast<int16_t>(3500 - 60 * (25 - std::abs(i - 25)));
  };
  dip();
  Fill(Upper(2), kPoints, 4095);
  Fill(Lower(2), kPoints, 0);
  g_FLow[0] = g_FHigh[0] = 0;
  g_QLow[0] = 1;
  g_QHigh[0] = 32000;
  RunRecord r = Evaluate();
  ASSERT_GT(g_QValue, 1) << "the curve must give a Q";
  const int16_t q = g_QValue;
  EXPECT_EQ(r.QChar, '0');
  g_QLow[0] = static_cast<int16_t>(q + 1);
  dip();
  Fill(Data(0), kPoints, 2000);
  r = Evaluate();
  EXPECT_EQ(g_QValue, q);
  EXPECT_EQ(r.QChar, '1');
  EXPECT_EQ(g_TestFail[10], 1);
  EXPECT_FALSE(IsApproved(r, g_Limit2Pass, 0));
}

TEST(DateTimeStamp, TwelveDigitsMonthFirst) {
  MakeDateTimeStamp();
  const std::string stamp = g_TestDateTime;
  ASSERT_EQ(stamp.size(), 12u);
  EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos);
  const int month = std::stoi(stamp.substr(0, 2));
  const int day = std::stoi(stamp.substr(2, 2));
  EXPECT_TRUE(month >= 1 && month <= 12) << stamp;
  EXPECT_TRUE(day >= 1 && day <= 31) << stamp;
  EXPECT_LE(std::stoi(stamp.substr(6, 2)), 23) << stamp;
}

}  // namespace
}  // namespace cycletest
