// The automatic SPL display range with the shift of the channel's curves,
// and the input range of the impedance channel in voltage and current drive.

#include <cmath>
#include <limits>

#include "acq_fixture.h"
#include "data/hw_config.h"
#include "measure/level.h"

namespace acqtest {
namespace {

class RangesTest : public AcqFixture {
 protected:
  void SetUp() override {
    AcqFixture::SetUp();
    g_Points[0] = g_Points[1] = kPoints;
  }
  static constexpr int kPoints = 5;

  // Channel ch of s as an SPL channel on a microphone input and range.
  static void SplChannel(int s, int ch, int mux, int gain) {
    g_ChSpl[s][ch] = 1;
    g_ChLinLog[s][ch] = 0;
    g_ChMux[s][ch] = static_cast<int16_t>(mux);
    g_ChGain[s][ch] = static_cast<int16_t>(gain);
  }
  static int16_t First(const int16_t* row) { return row[0]; }
};

// A microphone of 38.08 dB on the 0 dBV range: level 132.08 dB, 14 steps,
// range 7, top 140 dB, offset 7.92 dB, shift 405 units.
TEST_F(RangesTest, SplRangeShiftsTheCurvesOfChannelA) {
  g_SplSensitivity[0] = 38.08;  // input 11
  SplChannel(0, A, 11, 8);
  g_SplRange[0][B] = 5;  // B is not an SPL channel: back to 0
  g_SplOffsetDb[0][B] = 3.0;
  Fill(Upper(WorkBuffers::LimitRow(0, B)), kPoints, 3000);
  g_ThreeLimit[0] = 1;
  g_HasCompCurve[0] = 1;
  g_HasMasterData[0] = 0;
  g_HasMasterTest = 1;
  g_HasBestFitRef = 0;
  Fill(Upper(WorkBuffers::LimitRow(0, A)), kPoints, 3000);
  Fill(Lower(WorkBuffers::LimitRow(0, A)), kPoints, 200);
  Fill(Upper(WorkBuffers::SecondLimitRow(0)), kPoints, 3000);
  Fill(Lower(WorkBuffers::ThirdLimitRow(0)), kPoints, 1000);
  Fill(co_curve, kPoints, 2560);
  Fill(master_ref_curve, kPoints, 2047);
  Fill(master_ref_test, kPoints, 2000);
  Fill(best_fit_ref_curve, kPoints, 2100);
  Fill(Data(A), kPoints, 2000);

  AutoRangeSplScale(0, 0);

  EXPECT_EQ(g_SplRange[0][A], 7);
  EXPECT_NEAR(g_SplOffsetDb[0][A], 7.92, 1e-9);
  EXPECT_EQ(g_SplRange[0][B], 0);
  EXPECT_EQ(g_SplOffsetDb[0][B], 0.0);
  EXPECT_EQ(Copy(Upper(WorkBuffers::LimitRow(0, A)), kPoints), std::vector<int16_t>(kPoints, 2595));
  EXPECT_EQ(Copy(Lower(WorkBuffers::LimitRow(0, A)), kPoints), std::vector<int16_t>(kPoints, 0));  // clamped
  EXPECT_EQ(First(Upper(WorkBuffers::SecondLimitRow(0))), 2595);
  EXPECT_EQ(First(Lower(WorkBuffers::ThirdLimitRow(0))), 595);
  EXPECT_EQ(First(co_curve), 2560 - 405);
  EXPECT_EQ(First(master_ref_curve), 2047);  // not present: unchanged
  EXPECT_EQ(First(master_ref_test), 2000 - 405);
  EXPECT_EQ(First(best_fit_ref_curve), 2100);  // not present: unchanged
  EXPECT_EQ(First(Data(A)), 2000 - 405);
  EXPECT_EQ(First(Upper(WorkBuffers::LimitRow(0, B))), 3000);
  EXPECT_EQ(Data(A)[kPoints], 0);  // only the type's points

  // Mode 1 (a type just read): the limits only, not the measured data.
  Fill(Upper(WorkBuffers::LimitRow(0, A)), kPoints, 3000);
  Fill(Data(A), kPoints, 2000);
  AutoRangeSplScale(0, 1);
  EXPECT_EQ(First(Upper(WorkBuffers::LimitRow(0, A))), 2595);
  EXPECT_EQ(First(Data(A)), 2000);
}

TEST_F(RangesTest, SplRangeByMicrophoneInputAndInputRange) {
  struct Case {
    const char* what;
    int mux;
    double sensitivity;
    int gain;
    int range;
    double offset;
  };
  const Case cases[] = {
      {"input 11, 0 dBV", 11, 38.08, 8, 7, 7.92},
      {"input 23 reads its own sensitivity, 20 dBV", 23, 10.0, 4, 8, 6.0},
      {"a level on a step boundary", 13, 36.0, 8, 8, 0.0},
      {"low level held at 6 steps", 12, -60.0, 17, 15, 76.0},
      {"high level held at 21 steps", 21, 100.0, 0, 0, -24.0},
      {"input 22, -50 dBV", 22, 50.0, 17, 11, 6.0},
  };
  // The sensitivity slots by input: 11, 12, 13, 21, 22, 23 = 0..5.
  const int slot[] = {11, 12, 13, 21, 22, 23};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int k = 0; k < 6; ++k) g_SplSensitivity[k] = slot[k] == c.mux ? c.sensitivity : 999.0;
    SplChannel(0, D, c.mux, c.gain);
    Fill(Upper(WorkBuffers::LimitRow(0, D)), kPoints, 3000);
    AutoRangeSplScale(0, 1);
    EXPECT_EQ(g_SplRange[0][D], c.range);
    EXPECT_NEAR(g_SplOffsetDb[0][D], c.offset, 1e-9);
    const int shift = static_cast<int>(std::trunc(c.offset * 51.2));
    EXPECT_EQ(First(Upper(WorkBuffers::LimitRow(0, D))), std::clamp(3000 - shift, 0, 4095));
  }
}

// Reading the second system's type lowers that system's rows; the first
// system's curves stay as they were.
TEST_F(RangesTest, SecondSystemShiftsItsOwnRows) {
  g_SplSensitivity[0] = 38.08;
  SplChannel(1, A, 11, 8);
  g_ThreeLimit[1] = 1;
  g_HasCompCurve[1] = 1;
  for (int s = 0; s < 2; ++s) {
    Fill(Upper(WorkBuffers::LimitRow(s, A)), kPoints, 3000);
    Fill(Lower(WorkBuffers::SecondLimitRow(s)), kPoints, 1000);
    Fill(co_curve + WorkBuffers::kRow * s, kPoints, 2560);
  }
  AutoRangeSplScale(1, 1);
  EXPECT_EQ(g_SplRange[1][A], 7);
  EXPECT_EQ(First(Upper(WorkBuffers::LimitRow(1, A))), 2595);
  EXPECT_EQ(First(Lower(WorkBuffers::SecondLimitRow(1))), 595);
  EXPECT_EQ(co_curve[WorkBuffers::kRow], 2560 - 405);
  EXPECT_EQ(First(Upper(WorkBuffers::LimitRow(0, A))), 3000);
  EXPECT_EQ(First(Lower(WorkBuffers::SecondLimitRow(0))), 1000);
  EXPECT_EQ(First(co_curve), 2560);
  EXPECT_EQ(g_SplRange[0][A], 0);
}

TEST_F(RangesTest, ImpedanceRangeHoldsTheExpectedSignal) {
  struct Case {
    double volts;
    int range;
  };
  const Case cases[] = {
      {20.0, 4}, {10.0, 4}, {9.99, 4}, {5.01, 4}, {5.0, 5},   {0.6818, 8},
      {0.5, 9},  {0.02, 15}, {0.0101, 15}, {0.01, 16}, {0.0032, 16}, {0.00316, 17},
      {0.001, 17}, {0.0, 17}, {std::numeric_limits<double>::quiet_NaN(), 4},
  };
  for (const Case& c : cases) EXPECT_EQ(ImpedanceRangeForSignal(c.volts), c.range) << c.volts;
}

TEST_F(RangesTest, ImpedanceRangeInVoltageAndCurrentDrive) {
  g_OutputRefVolts = 15.0;
  g_AmpOutputVolts = 0.0;  // the 15 V reference
  struct Case {
    const char* what;
    int senseCode;
    int outLevel;
    double zat;
    int range;
  };
  // x = 15 V x Rs / (Rs + Rr) / 10^(|ZAT|/20) / 2.
  const Case voltage[] = {
      {"1 ohm against 10 ohm: 0.68 V", 99, 0, 0.0, 8},
      {"0.1 ohm against 1 ohm: 0.68 V", 9, 0, 0.0, 8},
      {"5 ohm against 100 ohm: 0.36 V", 499, 0, 0.0, 9},
      {"20 dB amplifier: 68 mV", 99, 0, 20.0, 12},
      {"its magnitude counts", 99, 0, -20.0, 12},
      {"40 dB down: 6.8 mV", 99, 4000, 0.0, 16},
  };
  for (const Case& c : voltage) {
    SCOPED_TRACE(c.what);
    g_ChGain[0][C] = static_cast<int16_t>(c.senseCode);
    g_OutLevel2[0] = static_cast<int16_t>(c.outLevel);
    g_AttenuatorDb = c.zat;
    EXPECT_EQ(SelectImpedanceRangeVoltage(), c.range);
  }

  // x = CUR / 10^(OUT/2000) x (50 or 5000) / 1000 / 10^(|ZAT|/20) / 11.
  struct CurrentCase {
    const char* what;
    float zeroDbCurrent;
    int curGain;
    int outLevel;
    int range;
  };
  const CurrentCase current[] = {
      {"Low, 100 mA: 0.45 V", 100.0f, 0, 0, 9},
      {"Mid, 100 mA: 45 V", 100.0f, 3, 0, 4},
      {"High, 60 dB down: 45 mV", 100.0f, 6, 6000, 13},
      {"no current configured", 0.0f, 0, 0, 17},
  };
  g_AttenuatorDb = 0.0;
  for (const CurrentCase& c : current) {
    SCOPED_TRACE(c.what);
    g_ZeroDbCurrent = c.zeroDbCurrent;
    g_CurGain = c.curGain;
    g_OutLevel2[0] = static_cast<int16_t>(c.outLevel);
    EXPECT_EQ(SelectImpedanceRangeCurrent(), c.range);
  }
}

}  // namespace
}  // namespace acqtest
