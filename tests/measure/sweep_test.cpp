/*
 * Sets up frequency sweeps and their high-pass filters through global arrays and compares the
 * results with exact or closely bounded numbers. init_osc_PC_setup checks a request, fills one
 * system's row of frequencies and times the generator's points. DesignFilters then turns the
 * filter settings into one coefficient record per point, so a sweep and its point count must be in
 * place before it runs. SetUpSystemSweep does both from the loaded set-up arrays and ends the
 * process if the sweep is rejected. Since all of this state is global, the fixture resets it
 * around each test.
 */
#include "measure/sweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/host/scripted_host.h"
#include "data/setup_arrays.h"
#include "measure/butterworth.h"
#include "measure/measure_state.h"

namespace {

class SweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSetupArrays();
    ResetSweepState();
    // The timing test changes the rate and leaves it at 192000, and both the positions and the
    // cut-off limit depend on it, so it is put back before and after each test.
    g_SampleRate = 48000;
  }
  void TearDown() override {
    ResetSetupArrays();
    ResetSweepState();
    g_SampleRate = 48000;
  }
};

bool RowIsZero(int s) {
  for (float f : g_SweepFreq[s])
    if (f != 0.0f) return false;
  return true;
}

TEST_F(SweepTest, TwentyHertzToTwentyKilohertzIn250Points) {
  ASSERT_EQ(init_osc_PC_setup(0, 20, 20000, 250), 0);
  const float* f = g_SweepFreq[0];
  EXPECT_EQ(f[0], 20.0f);
  EXPECT_EQ(f[1], 20.562607f);
  // 20 * 10^(3 * 141 / 249) is 20 * 49.98, which gives 999.5975: 250 points have only 249 steps
  // between them.
  EXPECT_EQ(f[141], 999.59753f);
  EXPECT_EQ(f[249], 20000.0f);
  // Logarithmic spacing: the same ratio 10^(3/249) between every neighbour.
  const double q = std::pow(10.0, 3.0 / 249.0);
  EXPECT_NEAR(q, 1.0281303813, 1e-10);
  // The points are stored as floats, so each ratio carries rounding of about 1e-7; the tolerance
  // leaves room for that and no more.
  for (int i = 1; i < 250; ++i) EXPECT_NEAR(f[i] / f[i - 1], q, 2e-7) << i;
  EXPECT_TRUE(RowIsZero(1));
  // The generator's two sweeps are set alike.
  EXPECT_EQ(g_SweepGen.system, 0);
  EXPECT_EQ(g_SweepGen.maxFreq, 40000);
  for (const auto& sw : g_SweepGen.sweep) {
    EXPECT_EQ(sw.startFreq, 20);
    EXPECT_EQ(sw.stopFreq, 20000);
    EXPECT_EQ(sw.points, 250);
    EXPECT_EQ(sw.enabled, 1);
  }
  EXPECT_EQ(std::memcmp(g_SweepGen.sweep[0].freq, g_SweepGen.sweep[1].freq, sizeof g_SweepGen.sweep[0].freq), 0);
}

TEST_F(SweepTest, ShortSweepEndsAtItsStopAndLeavesTheRestZero) {
  ASSERT_EQ(init_osc_PC_setup(1, 100, 1000, 10), 0);
  EXPECT_EQ(g_SweepFreq[1][0], 100.0f);
  EXPECT_NEAR(g_SweepFreq[1][9], 1000.0f, 1e-3);
  for (int i = 10; i < kMaxSweepPoints; ++i) EXPECT_EQ(g_SweepFreq[1][i], 0.0f) << i;

  // Two points are the fewest accepted, because the step ratio needs at least one interval. Here
  // that one step is the factor 2.
  ASSERT_EQ(init_osc_PC_setup(1, 300, 600, 2), 0);
  EXPECT_EQ(g_SweepFreq[1][0], 300.0f);
  EXPECT_NEAR(g_SweepFreq[1][1], 600.0f, 1e-4);
  EXPECT_EQ(g_SweepFreq[1][2], 0.0f);  // the longer sweep before is gone
}

TEST_F(SweepTest, LimitsOfAnAcceptedSweep) {
  // All three limits are inclusive: 5 Hz, 40000 Hz and 250 points pass together, while 4, 40001
  // and 251 are refused in the next test.
  EXPECT_EQ(init_osc_PC_setup(0, 5, 40000, 250), 0);
  EXPECT_EQ(g_SweepFreq[0][0], 5.0f);
  EXPECT_NEAR(g_SweepFreq[0][249], 40000.0f, 0.01);
}

TEST_F(SweepTest, RejectedSweepLeavesTheRowZero) {
  const struct {
    const char* what;
    int s, start, stop, points;
  } cases[] = {
      {"start below 5 Hz", 0, 4, 20000, 100},
      {"stop above 40 kHz", 0, 20, 40001, 100},
      {"start above stop", 0, 1001, 1000, 100},
      {"start equal to stop", 0, 1000, 1000, 100},
      {"one point", 0, 20, 20000, 1},
      {"no points", 0, 20, 20000, 0},
      {"251 points", 0, 20, 20000, 251},
      {"no such system", 2, 20, 20000, 100},
  };
  for (const auto& c : cases) {
    // A good sweep is set first, so that a zero row afterwards shows that the rejection cleared it
    // and did not merely leave it unwritten.
    ASSERT_EQ(init_osc_PC_setup(0, 20, 20000, 250), 0);
    EXPECT_EQ(init_osc_PC_setup(c.s, c.start, c.stop, c.points), 1) << c.what;
    // System 2 has no row to inspect, so only the return code is checked for it.
    if (c.s == 0) {
      EXPECT_TRUE(RowIsZero(0)) << c.what;
    }
  }
}

TEST_F(SweepTest, TimingSharesTheSamplesByPeriod) {
  g_SweepTime[0] = 10;   // 1.0 s
  g_DelayTime[0] = 250;  // ms
  ASSERT_EQ(init_osc_PC_setup(0, 100, 1000, 10), 0);
  EXPECT_FLOAT_EQ(g_SweepGen.duration, 1.0f);
  EXPECT_EQ(g_SweepGen.totalSamples, 48000);
  EXPECT_EQ(g_SweepGen.delaySamples, 12000);
  // Nothing has to be added: each point lasts about 24.5 periods, so even the shortest, at 1000
  // Hz, gets about 1170 samples.
  EXPECT_EQ(g_SweepGen.extraSamples, 0);
  const auto& sw = g_SweepGen.sweep[0];
  // Positions are running end samples cut to whole numbers, so the last one may fall one short of
  // the total.
  EXPECT_GE(sw.position[9], 47999);
  EXPECT_LE(sw.position[9], 48000);
  // Every point lasts the same number of periods: samples x frequency is
  // constant, up to the truncation of the positions.
  double periods = sw.position[0] * static_cast<double>(sw.freq[0]) / 48000.0;
  for (int i = 1; i < 10; ++i) {
    const double samples = sw.position[i] - sw.position[i - 1];
    // The tolerance is two samples expressed in periods at this frequency: one for truncation in
    // this point's length and one for the reference taken from point 0.
    EXPECT_NEAR(samples * sw.freq[i] / 48000.0, periods, 2.0 * sw.freq[i] / 48000.0) << i;
  }
}

TEST_F(SweepTest, TimingGivesEveryPointItsMinimumLength) {
  const struct {
    uint32_t rate;
    int minimum;
  } rates[] = {{48000, 76}, {96000, 152}, {44100, 68}, {192000, 68}};
  // At 48000 Hz, 0.1 s is 4800 samples, but 250 points of at least 76 samples need 19000. The
  // sweep must therefore grow, which extraSamples reports.
  for (const auto& r : rates) {
    g_SampleRate = r.rate;
    g_SweepTime[0] = 1;  // 0.1 s: the high points would be far too short
    ASSERT_EQ(init_osc_PC_setup(0, 20, 20000, 250), 0);
    const auto& sw = g_SweepGen.sweep[1];
    EXPECT_GT(g_SweepGen.extraSamples, 0) << r.rate;
    EXPECT_GE(sw.position[0], r.minimum) << r.rate;
    int shortest = sw.position[0];
    for (int i = 1; i < 250; ++i) shortest = std::min(shortest, sw.position[i] - sw.position[i - 1]);
    EXPECT_EQ(shortest, r.minimum) << r.rate;
    // The end lies beyond the nominal length by about the added samples.
    EXPECT_GE(sw.position[249], g_SweepGen.totalSamples + g_SweepGen.extraSamples - 250) << r.rate;
    EXPECT_LE(sw.position[249], g_SweepGen.totalSamples + g_SweepGen.extraSamples + 1) << r.rate;
  }
}

// The record fid_design_coef gives for the filter.
HighPassCoef Designed(const char* spec, int count, double cutoff) {
  // The record starts as zeros, so entries past count stay 0 and all twelve can be compared even
  // for an eight-coefficient design.
  HighPassCoef rec{};
  rec.gain = fid_design_coef(rec.coef, count, spec, 48000, cutoff, 0);
  return rec;
}

void ExpectRecord(const HighPassCoef& got, const HighPassCoef& want, const std::string& what) {
  // Two failed designs would both be zero and compare equal, so the expected record must have a
  // real gain.
  EXPECT_NE(want.gain, 0.0) << what;
  EXPECT_EQ(got.gain, want.gain) << what;
  for (int k = 0; k < 12; ++k) EXPECT_EQ(got.coef[k], want.coef[k]) << what << " coefficient " << k;
}

// Scans all 250 entries, so it suits only a full sweep: in a shorter one the zero entries would
// take part too. On a tie the lower index wins.
int PointNear(int s, double hz) {
  int best = 0;
  for (int i = 0; i < 250; ++i)
    if (std::fabs(g_SweepFreq[s][i] - hz) < std::fabs(g_SweepFreq[s][best] - hz)) best = i;
  return best;
}

TEST_F(SweepTest, FiltersOfChannelsBAndD) {
  // DesignFilters takes the number of points from here, not from the count passed to
  // init_osc_PC_setup, so the two must agree.
  g_Points[0] = 250;
  ASSERT_EQ(init_osc_PC_setup(0, 20, 20000, 250), 0);
  g_FilterType[0][1] = 2;  // B: tracking high-pass at the third harmonic
  g_FilterHar[0][1] = 3;
  g_FilterType[0][3] = 3;  // D: fixed high-pass at 500 Hz
  // The third harmonic is set for D as well, yet eight coefficients are expected: the harmonic
  // does not affect a fixed filter.
  g_FilterHar[0][3] = 3;
  g_FilterFbw[0][3] = 500.0;
  DesignFilters(0);

  EXPECT_NEAR(g_LowPassCoef.gain, 0.70948947513, 1e-10);
  // Only the sum is compared, so the order of these two coefficients does not matter.
  EXPECT_NEAR(g_LowPassCoef.coef[0] + g_LowPassCoef.coef[2], 1.5590543011 + 1.7577536095, 1e-9);

  // Tracking: 3 x the point's frequency, with twelve coefficients below the
  // fifth harmonic; at 48 kHz never above 20480 Hz.
  const int p10k = PointNear(0, 10000.0);
  ExpectRecord(g_HighPassCoef[0][0][0], Designed("HpBu12", 12, 60.0), "B at 20 Hz");
  // The nearest point is about 9996 Hz; three times that is far above 20480, so the limit becomes
  // the cut-off.
  ExpectRecord(g_HighPassCoef[0][0][p10k], Designed("HpBu12", 12, 20480.0), "B at 10 kHz");
  ExpectRecord(g_HighPassCoef[0][0][100], Designed("HpBu12", 12, g_SweepFreq[0][100] * 3.0), "B at point 100");
  // Fixed: eight coefficients at the channel's filter frequency everywhere.
  ExpectRecord(g_HighPassCoef[0][1][0], Designed("HpBu8", 8, 500.0), "D at 20 Hz");
  ExpectRecord(g_HighPassCoef[0][1][249], Designed("HpBu8", 8, 500.0), "D at 20 kHz");
  for (int k = 8; k < 12; ++k) EXPECT_EQ(g_HighPassCoef[0][1][0].coef[k], 0.0);
  // System 2 is untouched.
  EXPECT_EQ(g_HighPassCoef[1][0][0].gain, 0.0);
}

TEST_F(SweepTest, FilterOrderAndOffChannels) {
  g_Points[1] = 20;
  ASSERT_EQ(init_osc_PC_setup(1, 100, 2000, 20), 0);
  g_FilterType[1][1] = 2;  // B: tracking at the fifth harmonic: eighth order
  g_FilterHar[1][1] = 5;
  g_FilterType[1][3] = 0;  // D off
  // D keeps a usable frequency, which shows that type 0 alone is enough to leave its records zero.
  g_FilterFbw[1][3] = 500.0;
  DesignFilters(1);
  ExpectRecord(g_HighPassCoef[1][0][0], Designed("HpBu8", 8, 500.0), "B at 100 Hz");
  EXPECT_EQ(g_HighPassCoef[1][0][20].gain, 0.0);  // past the point count
  for (int i = 0; i < kMaxSweepPoints; ++i) EXPECT_EQ(g_HighPassCoef[1][1][i].gain, 0.0) << i;
}

TEST_F(SweepTest, CutoffLimitBySampleRate) {
  EXPECT_EQ(HighPassCutoffLimit(44100), 18500.0);
  EXPECT_EQ(HighPassCutoffLimit(48000), 20480.0);
  EXPECT_EQ(HighPassCutoffLimit(88200), 37000.0);
  EXPECT_EQ(HighPassCutoffLimit(96000), 41000.0);
  // The limits do not rise steadily with the rate: 192000 has a lower one than 96000. A rate
  // outside the table gives 0.
  EXPECT_EQ(HighPassCutoffLimit(192000), 30720.0);
  EXPECT_EQ(HighPassCutoffLimit(32000), 0.0);
}

TEST_F(SweepTest, FilterWithoutAUsableCutoffDesignsAZeroRecord) {
  g_Points[0] = 10;
  ASSERT_EQ(init_osc_PC_setup(0, 100, 1000, 10), 0);
  g_FilterType[0][3] = 3;
  g_FilterFbw[0][3] = 0.0;  // a fixed filter without a frequency
  g_FilterType[0][1] = 2;
  g_FilterHar[0][1] = 0;    // harmonic 0: cut-off 0 Hz
  DesignFilters(0);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(g_HighPassCoef[0][0][i].gain, 0.0);
    EXPECT_EQ(g_HighPassCoef[0][1][i].gain, 0.0);
  }
}

TEST_F(SweepTest, LoadedTypeWithARejectedSweepIsFatal) {
  host::ScopedScriptedHost ui;
  g_StartFreq[0] = 2000;
  g_EndFreq[0] = 1000;
  g_Points[0] = 100;
  std::string fatal;
  try {
    SetUpSystemSweep(0);
  } catch (const host::ProcessExit& exit) {
    // The scripted host turns the process exit into an exception. If none came, fatal would stay
    // empty and the comparison below would fail.
    EXPECT_EQ(exit.code, 1);
    fatal = exit.lastMessage;
  }
  EXPECT_EQ(fatal, "-osc 1, ERROR: in init_osc_PC_setup");
  EXPECT_TRUE(RowIsZero(0));
}

TEST_F(SweepTest, LoadedTypeSetsUpSweepAndFilters) {
  host::ScopedScriptedHost ui;
  g_StartFreq[1] = 20;
  g_EndFreq[1] = 20000;
  g_Points[1] = 250;
  g_FilterType[1][1] = 3;
  g_FilterFbw[1][1] = 1000.0;
  SetUpSystemSweep(1);
  EXPECT_EQ(g_SweepFreq[1][141], 999.59753f);
  ExpectRecord(g_HighPassCoef[1][0][141], Designed("HpBu8", 8, 1000.0), "B");
  EXPECT_TRUE(ui.messages().empty());

  // A type without a sweep yet (a field 0) is left alone.
  g_Points[0] = 0;
  // init_osc_PC_setup would reject zero points, and a rejection is fatal here, so the empty type
  // has to be skipped before that call.
  SetUpSystemSweep(0);
  EXPECT_TRUE(RowIsZero(0));
  EXPECT_TRUE(ui.messages().empty());
}

}  // namespace
