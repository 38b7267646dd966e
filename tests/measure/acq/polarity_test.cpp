// The polarity evaluation of the pulse response: centring, normalisation and
// the order of peak and trough against the expected polarity, with and
// without a stored search window.

#include "acq_fixture.h"

namespace acqtest {
namespace {

class PolarityTest : public AcqFixture {
 protected:
  // A pulse on a base line of 2000 with one peak and one trough, put straight
  // into the pulse row (no curve table is open, so the row is kept).
  static void Pulse(int peakAt, int troughAt, int peak = 3200, int trough = 800) {
    Fill(Demo(4), 250, 2000);
    Demo(4)[peakAt] = static_cast<int16_t>(peak);
    Demo(4)[troughAt] = static_cast<int16_t>(trough);
  }
  static int Evaluate(int expected) {
    g_PulsPp[0] = static_cast<int16_t>(expected);
    g_PolarityFail = -1;
    EvaluatePolarity(0);
    return g_PolarityFail;
  }
};

constexpr int kPositive = 0;
constexpr int kNegative = 1;

TEST_F(PolarityTest, PeakBeforeOrAfterTroughAgainstExpectedPolarity) {
  struct Case {
    const char* what;
    int peakAt;
    int troughAt;
    int start;
    int end;
    int failPositive;
    int failNegative;
  };
  const Case cases[] = {
      {"peak first", 50, 80, 0, 0, 0, 1},
      {"trough first", 80, 50, 0, 0, 1, 0},
      {"peak first, in a window", 50, 80, 40, 100, 0, 1},
      {"trough first, in a window", 80, 50, 40, 100, 1, 0},
      {"window past the pulse is held inside it", 200, 240, 150, 900, 0, 1},
      {"start equal to end fails", 50, 80, 60, 60, 1, 1},
      {"start after end fails", 50, 80, 90, 60, 1, 1},
      {"both past the pulse fail", 50, 80, 300, 400, 1, 1},
      // Only one of the two set: the whole pulse with the thresholds.
      {"start alone is no window", 50, 80, 60, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_PulsStart[0] = static_cast<int16_t>(c.start);
    g_PulsEnd[0] = static_cast<int16_t>(c.end);
    Pulse(c.peakAt, c.troughAt);
    EXPECT_EQ(Evaluate(kPositive), c.failPositive);
    Pulse(c.peakAt, c.troughAt);
    EXPECT_EQ(Evaluate(kNegative), c.failNegative);
  }
}

// Without a window only samples beyond 2047 +- 600 count: a trough alone
// puts the missing peak on the last sample, so a pulse that only falls reads
// as negative. The normalisation takes the larger side of any pulse that is
// not flat past its threshold.
TEST_F(PolarityTest, MissingPeakOrTroughTakesTheWindowEnd) {
  Fill(Demo(4), 250, 2047);
  Demo(4)[100] = 0;  // trough only; the base line stays near 2047
  EXPECT_EQ(Evaluate(kPositive), 1);
  Fill(Demo(4), 250, 2047);
  Demo(4)[100] = 0;
  EXPECT_EQ(Evaluate(kNegative), 0);

  Fill(Demo(4), 250, 2047);
  Demo(4)[100] = 4095;  // peak only
  EXPECT_EQ(Evaluate(kPositive), 0);

  // A flat pulse has neither: both polarities fail.
  Fill(Demo(4), 250, 2047);
  EXPECT_EQ(Evaluate(kPositive), 1);
  Fill(Demo(4), 250, 2047);
  EXPECT_EQ(Evaluate(kNegative), 1);
}

// The pulse is centred on 2047 in its row and normalised to +-2048 in
// puls_data; a trough that sets the amplitude lands on 0, never on -1.
TEST_F(PolarityTest, CentresAndNormalisesWithinTheLevelRange) {
  Fill(Demo(4), 250, 2047);
  Demo(4)[30] = 0;
  // Mean trunc((249 * 2047) / 250) = 2038: every sample rises by 9.
  EvaluatePolarity(0);
  EXPECT_EQ(Demo(4)[0], 2056);
  EXPECT_EQ(Demo(4)[30], 9);
  EXPECT_EQ(puls_data[30], 0);
  // (2056 - 2047) * 2048 / 2038 + 2047 = 2056.04
  EXPECT_EQ(puls_data[0], 2056);
  for (int i = 0; i < 250; ++i) {
    ASSERT_GE(puls_data[i], 0) << i;
    ASSERT_LE(puls_data[i], 4095) << i;
  }

  // A symmetric pulse fills the range: peak 4095, trough at the bottom.
  Fill(Demo(4), 250, 2047);
  Demo(4)[10] = 3047;
  Demo(4)[20] = 1047;
  EvaluatePolarity(0);
  EXPECT_EQ(puls_data[10], 4095);
  EXPECT_EQ(puls_data[20], 0);
  EXPECT_EQ(puls_data[0], 2047);
}

TEST_F(PolarityTest, StoredPulseRecordIsReadAndTheTestOffClearsTheFailure) {
  OpenEmptyCurveTable();
  g_Points[0] = 250;
  // The pulse record is written from a channel row: trough first.
  Fill(Demo(0), 250, 2000);
  Demo(0)[40] = 500;
  Demo(0)[90] = 3500;
  ASSERT_EQ(WriteCurveRecord("DEMO4", 0, kCurveDemoPulse), 0);
  Fill(Demo(4), 250, 0);

  ASSERT_EQ(init_osc_PC_setup(0, 20, 20000, 250), 0);
  g_PulsOn[0] = 1;
  g_PulsPp[0] = kPositive;
  AcquireDemoMeasurement(250, 0);
  EXPECT_EQ(g_PolarityFail, 1);
  EXPECT_LT(puls_data[40], 100);
  EXPECT_GT(puls_data[90], 4000);

  g_PulsOn[0] = 0;
  AcquireDemoMeasurement(250, 0);
  EXPECT_EQ(g_PolarityFail, 0);
  EXPECT_LT(puls_data[40], 100);  // the pulse is still evaluated for the pulse window
}

}  // namespace
}  // namespace acqtest
