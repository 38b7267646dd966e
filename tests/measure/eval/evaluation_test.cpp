#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

#include "eval_fixture.h"
#include "measure/level.h"

namespace evaltest {
namespace {

// --- limits ---------------------------------------------------------------

class LimitsTest : public EvalFixture {
 protected:
  void SetUp() override {
    EvalFixture::SetUp();
    Sweep(0, 10);
    for (int ch = 0; ch < 4; ++ch) {
      g_ChValid[0][ch] = 1;
      Fill(Data(ch), 10, 2000);
      Fill(Upper(ch), 10, 3000);
      Fill(Lower(ch), 10, 1000);
    }
    for (int row : {WorkBuffers::SecondLimitRow(0), WorkBuffers::ThirdLimitRow(0)}) {
      Fill(Upper(row), 10, 2500);
      Fill(Lower(row), 10, 1500);
    }
  }
};

TEST_F(LimitsTest, ChannelLimitsTable) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    int mask;
  } cases[] = {
      {"inside", [] {}, 0},
      {"on the upper limit", [] { Data(A)[3] = 3000; }, 0},
      {"on the lower limit", [] { Data(A)[3] = 1000; }, 0},
      {"one above", [] { Data(A)[3] = 3001; }, kLimitFailA},
      {"one below", [] { Data(A)[0] = 999; }, kLimitFailA},
      {"B at the last point", [] { Data(B)[9] = 3001; }, kLimitFailB},
      {"C", [] { Data(C)[5] = 0; }, kLimitFailC},
      {"D", [] { Data(D)[5] = 4095; }, kLimitFailD},
      {"A and D", [] { Data(A)[1] = 4000; Data(D)[2] = 500; }, kLimitFailA | kLimitFailD},
      {"invalid channel ignored", [] { g_ChValid[0][B] = 0; Data(B)[4] = 4095; }, 0},
      {"past the point count", [] { Data(A)[10] = 4095; }, 0},
      {"2nd limit outside two-limit mode", [] { Data(A)[2] = 2900; }, 0},
  };
  for (const auto& c : cases) {
    SetUp();
    c.setUp();
    EXPECT_EQ(CheckAgainstLimits(0), c.mask) << c.what;
    EXPECT_EQ(g_TestFail[1], (c.mask & kLimitFailA) != 0) << c.what;
    EXPECT_EQ(g_TestFail[5], (c.mask & kLimitFailB) != 0) << c.what;
    EXPECT_EQ(g_TestFail[6], (c.mask & kLimitFailC) != 0) << c.what;
    EXPECT_EQ(g_TestFail[9], (c.mask & kLimitFailD) != 0) << c.what;
    EXPECT_EQ(g_TestFail[11], 0) << c.what;
    EXPECT_EQ(g_Limit2Pass, 0) << c.what;
    TearDown();
  }
}

TEST_F(LimitsTest, AfterAResetEveryValidChannelFails) {
  for (int ch = 0; ch < 4; ++ch) {
    Fill(Upper(ch), 10, 0);
    Fill(Lower(ch), 10, 4095);
  }
  g_ChValid[0][C] = 0;
  EXPECT_EQ(CheckAgainstLimits(0), kLimitFailA | kLimitFailB | kLimitFailD);
}

TEST_F(LimitsTest, SecondAndThirdLimitsWithTheirGrades) {
  const int r2 = WorkBuffers::SecondLimitRow(0);
  const int r3 = WorkBuffers::ThirdLimitRow(0);
  struct Case {
    const char* what;
    std::function<void()> setUp;
    int mask;
    int grade2, grade3;
  } cases[] = {
      {"inside all", [] {}, 0, 1, 1},
      {"on the 2nd limit", [] { Data(A)[2] = 2500; }, 0, 1, 1},
      // The 2nd envelope lies within the own one: graded as passing.
      {"outside 2nd and 3rd, their envelopes inside", [] { Data(A)[2] = 2600; }, kLimitFail2nd | kLimitFail3rd, 1, 1},
      // At that point the 2nd lower limit lies below the own lower limit.
      {"outside 2nd where it reaches past the own envelope",
       [r2] { Lower(r2)[2] = 800; Data(A)[2] = 2600; }, kLimitFail2nd | kLimitFail3rd, 0, 1},
      {"outside the 3rd only, its envelope wider than the own",
       [r2, r3] { Upper(r2)[4] = 2800; Lower(r3)[4] = 800; Data(A)[4] = 2600; }, kLimitFail3rd, 1, 0},
      {"outside own and 2nd", [] { Data(A)[7] = 3100; }, kLimitFailA | kLimitFail2nd | kLimitFail3rd, 1, 1},
  };
  for (const auto& c : cases) {
    SetUp();
    g_ThreeLimit[0] = 1;
    c.setUp();
    EXPECT_EQ(CheckAgainstLimits(0), c.mask) << c.what;
    EXPECT_EQ(g_TestFail[11], (c.mask & kLimitFail2nd) != 0) << c.what;
    EXPECT_EQ(g_TestFail[12], (c.mask & kLimitFail3rd) != 0) << c.what;
    EXPECT_EQ(g_Limit2Pass, c.grade2) << c.what;
    EXPECT_EQ(g_Limit3Pass, c.grade3) << c.what;
    TearDown();
  }
}

// A curve outside both limits keeps failing through the level best fit.
TEST_F(LimitsTest, BestFitNeverTurnsACurveOutsideBothLimitsIntoAPass) {
  Data(A)[2] = 3100;
  Data(A)[7] = 900;
  const int mask = CheckAgainstLimits(0);
  ASSERT_EQ(mask & kLimitFailA, kLimitFailA);
  const int fit = FitCurveIntoLimits(0, 10);
  EXPECT_NE(fit, 0);
  EXPECT_NE(fit, kFitSenPointOutside);
  EXPECT_EQ(CheckAgainstLimits(0) & kLimitFailA, kLimitFailA);
}

// --- impedance conversion and offsets ---------------------------------------

class ImpedanceTest : public EvalFixture {
 protected:
  void SetUp() override {
    EvalFixture::SetUp();
    Sweep(0, 10);
    g_ChValid[0][C] = 1;
  }
};

TEST_F(ImpedanceTest, VoltageDriveLogarithmic) {
  g_AmpOutputVolts = 10.0;  // 1 V at 20 dB attenuation
  g_OutLevel2[0] = 2000;
  g_ChGain[0][C] = 99;      // 1 ohm sense resistor, 100 ohm class
  g_HwRanges = 1;
  g_RangeC = 13;            // 50 mV full scale
  Data(C)[0] = 4080;
  Data(C)[1] = 0;
  ComputeImpedanceVoltageDrive(0);
  EXPECT_EQ(Data(C)[0], 661);   // 8.014 ohm, 18.08 dB less the decade
  EXPECT_EQ(Data(C)[1], 4095);  // no signal: beyond the top

  Unsmoothed(C)[0] = 4080;
  ComputeImpedanceVoltageDrive(1);
  EXPECT_EQ(Unsmoothed(C)[0], 661);
  EXPECT_EQ(Data(C)[0], 661);   // the data untouched by target 1
}

TEST_F(ImpedanceTest, VoltageDriveLinearTreatsNoSignalAsOpenCircuit) {
  g_ChLinLog[0][C] = 1;
  g_AmpOutputVolts = 10.0;
  g_OutLevel2[0] = 2000;
  g_ChGain[0][C] = 99;  // Rs 1 ohm, K 1 without the hardware ranges: Q = 1
  Data(C)[0] = 0;
  Data(C)[1] = 4095;    // u = 1: Z = 1 - 1 = 0
  Data(C)[2] = 1;       // u = 1/4095: Z = 4094 ohm / 10
  ComputeImpedanceVoltageDrive(0);
  EXPECT_EQ(Data(C)[0], 4095);
  EXPECT_EQ(Data(C)[1], 0);
  EXPECT_EQ(Data(C)[2], 4095);
}

TEST_F(ImpedanceTest, CurrentDrive) {
  g_ZeroDbCurrent = 100.0f;  // 100 mA at 0 dB: Q = 0.1
  g_OutLevel2[0] = 0;
  g_ChLinLog[0][C] = 1;
  Data(C)[0] = 2048;
  ComputeImpedanceCurrentDrive(0);
  EXPECT_EQ(Data(C)[0], 409);  // 5.001 ohm
  g_CurGain = 3;               // Mid: a decade less
  Data(C)[0] = 2048;
  ComputeImpedanceCurrentDrive(0);
  EXPECT_EQ(Data(C)[0], 40);

  g_CurGain = 0;
  g_ChLinLog[0][C] = 0;
  Data(C)[0] = 3072;  // 0.1 V at 0.1 A: 1 ohm, 0 dB
  Data(C)[1] = 3584;  // 3.16 ohm, 10 dB
  ComputeImpedanceCurrentDrive(0);
  EXPECT_EQ(Data(C)[0], 0);
  EXPECT_EQ(Data(C)[1], 819);

  // No reference current configured: no division by zero, the top of the scale.
  g_ZeroDbCurrent = 0;
  Data(C)[0] = 0;
  Data(C)[1] = 2000;
  ComputeImpedanceCurrentDrive(0);
  EXPECT_EQ(Data(C)[0], 4095);
  EXPECT_EQ(Data(C)[1], 4095);
}

TEST_F(ImpedanceTest, ChannelOffsetsOnlyOnValidLogarithmicLevelChannels) {
  for (int ch = 0; ch < 4; ++ch) {
    g_ChValid[0][ch] = 1;
    g_MoveCur[0][ch] = 100;
    Fill(Data(ch), 10, 2000);
  }
  Fill(input_bak_a, 10, 2000);
  Data(A)[9] = 4050;
  g_ChSpl[0][B] = 1;    // SPL channel: no offset
  g_ChLinLog[0][C] = 1; // linear: no offset
  g_ChValid[0][D] = 0;
  ApplyChannelOffsets(0);
  EXPECT_EQ(Data(A)[0], 2100);
  EXPECT_EQ(Data(A)[9], 4095);
  EXPECT_EQ(input_bak_a[0], 2100);
  EXPECT_EQ(Data(B)[0], 2000);
  EXPECT_EQ(Data(C)[0], 2000);
  EXPECT_EQ(Data(D)[0], 2000);
}

// --- resonance search ---------------------------------------------------------

class ResonanceTest : public EvalFixture {
 protected:
  void SetUp() override {
    EvalFixture::SetUp();
    Sweep(0, 50);
    g_ChValid[0][C] = 1;
    g_ResStart[0] = -1;
    g_ResEnd[0] = -1;
  }
  // A flat curve with a five-point top at 10..14.
  static void Plateau() {
    Fill(Data(C), 50, 1000);
    const int16_t top[] = {2000, 2500, 3000, 3000, 3000, 3000, 3000, 2500, 2000};
    std::copy(std::begin(top), std::end(top), Data(C) + 8);
  }
};

TEST_F(ResonanceTest, PlateauTopGivesItsMiddle) {
  Plateau();
  EXPECT_EQ(EvaluateImpedance(0), 0);  // whole curve searched
  EXPECT_EQ(g_ResPeakIndex, 12);
  EXPECT_EQ(g_ResPeakLevel, 3000);
}

TEST_F(ResonanceTest, TiedMinimaMoveTheIndexBack) {
  Fill(Data(C), 50, 2000);
  Data(C)[20] = Data(C)[21] = Data(C)[22] = 500;
  EvaluateImpedance(0);
  EXPECT_EQ(g_ZMinIndex, 21);
  EXPECT_EQ(g_ZMinLevel, 500);
}

TEST_F(ResonanceTest, WindowEdgesAndWindowsPastTheCurve) {
  Plateau();
  struct Case {
    int start, end;
    int result, index;
  } cases[] = {
      {5, 30, 0, 12},
      {12, 30, 1, 12},   // on the lower edge
      {-1, 20, 0, 12},
      {5, 400, 0, 12},   // held at the last point
      {300, 400, 1, 12}, // both past the curve: searched from its last point
  };
  for (const auto& c : cases) {
    g_ResStart[0] = static_cast<int16_t>(c.start);
    g_ResEnd[0] = static_cast<int16_t>(c.end);
    EXPECT_EQ(EvaluateImpedance(0), c.result) << c.start << ".." << c.end;
    EXPECT_EQ(g_ResPeakIndex, c.index) << c.start << ".." << c.end;
  }

  // A rising curve whose maximum is the last point: on the (held) edge.
  for (int i = 0; i < 50; ++i) Data(C)[i] = static_cast<int16_t>(1000 + 50 * i);
  g_ResStart[0] = 5;
  g_ResEnd[0] = 400;
  EXPECT_EQ(EvaluateImpedance(0), 1);
  EXPECT_EQ(g_ResPeakIndex, 49);
  EXPECT_EQ(g_ResPeakLevel, 1000 + 50 * 49);
}

// --- Q from a loudspeaker model -------------------------------------------------

// |Z| of a driver with voice-coil resistance re and the resonance at fs.
double SpeakerImpedance(double f, double fs, double re, double qms, double qes) {
  const double res = re * qms / qes;
  const std::complex<double> z = re + res / std::complex<double>(1.0, qms * (f / fs - fs / f));
  return std::abs(z);
}

class SpeakerQTest : public EvalFixture, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    EvalFixture::SetUp();
    Sweep(0, 250);
    g_ChValid[0][C] = 1;
    g_ChLinLog[0][C] = 1;  // linear, 50 ohm full scale
    g_ResStart[0] = -1;
    g_ResEnd[0] = -1;
    g_QRe[0] = 6.0;
    const double fs = GetParam();
    for (int i = 0; i < 250; ++i) {
      const double z = SpeakerImpedance(g_SweepFreq[0][i], fs, 6.0, 2.5, 0.5);
      Data(C)[i] = static_cast<int16_t>(z * 4096 / 50);
    }
  }
};

// Re 6 ohm, Qms 2.5, Qes 0.5: the peak is 36 ohm, Qts 0.4167. Sampled at
// 250 points over three decades the measured Q lies within 2 %.
TEST_P(SpeakerQTest, QmsAndQtsWithinTwoPercent) {
  g_QType[0] = 1;
  EvaluateImpedance(0);
  EXPECT_NEAR(g_SweepFreq[0][g_ResPeakIndex], GetParam(), GetParam() * 0.03);
  EXPECT_GE(g_QValue, 245);
  EXPECT_LE(g_QValue, 255);

  g_QType[0] = 3;
  EvaluateImpedance(0);
  EXPECT_GE(g_QValue, 40);
  EXPECT_LE(g_QValue, 43);

  // The impedance minimum (about Re) as the resistance.
  g_QType[0] = 2;
  EvaluateImpedance(0);
  EXPECT_GE(g_QValue, 240);
  EXPECT_LE(g_QValue, 260);
}

INSTANTIATE_TEST_SUITE_P(Resonances, SpeakerQTest, ::testing::Values(60.0, 61.3, 100.0));

TEST_F(ResonanceTest, QThatCannotBeEvaluatedIsZero) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    std::vector<int> qTypes;
  } cases[] = {
      // Types 2 and 4 take the minimum, which equals the flat level.
      {"flat curve, no crossing below", [] { Fill(Data(C), 50, 3000); }, {0, 1, 3}},
      {"start equal to end", [] { Plateau(); g_EndFreq[0] = g_StartFreq[0]; }, {0, 1, 2, 3, 4}},
      {"one point", [] { Plateau(); g_Points[0] = 1; }, {0, 1, 2, 3, 4}},
      {"no resistance", [] { Plateau(); g_QRe[0] = 0; }, {1, 3}},
  };
  for (const auto& c : cases) {
    for (int type : c.qTypes) {
      SetUp();
      g_QRe[0] = 6.0;
      g_QType[0] = static_cast<int16_t>(type);
      c.setUp();
      g_QValue = 77;
      EvaluateImpedance(0);
      EXPECT_EQ(g_QValue, 0) << c.what << ", Q type " << type;
      TearDown();
    }
  }
}

TEST_F(ResonanceTest, QAndFSaturateInsteadOfWrapping) {
  // A one-point peak of 300 ohm over 1.1 ohm on a logarithmic channel C:
  // Qms about 590, beyond the 16-bit hundredths.
  Sweep(0, 250);
  Fill(Data(C), 250, 68);  // 0.83 dB
  Data(C)[100] = 4058;     // 49.5 dB
  g_QType[0] = 1;
  g_QRe[0] = 1.1;
  EvaluateImpedance(0);
  EXPECT_EQ(g_ResPeakIndex, 100);
  EXPECT_EQ(g_QValue, 32767);
  g_ResStart[0] = 0;
  g_ResEnd[0] = 249;
  EXPECT_STREQ(FormatQValue(0), "327.6");

  // F: 5.1 kHz at Q 0.01 is far beyond 3276.7 Hz.
  g_ResStart[0] = 1;
  g_ResEnd[0] = 249;
  g_ResPeakIndex = 200;
  g_QValue = 1;
  ComputeResonanceRatio();
  EXPECT_EQ(g_FValue[0], 32767);
  g_QValue = 250;
  ComputeResonanceRatio();
  EXPECT_EQ(g_FValue[0], static_cast<int16_t>(20.0 * std::pow(10.0, 200 * 3.0 / 249) * 1000 / 250));
  g_QValue = 0;
  ComputeResonanceRatio();
  EXPECT_EQ(g_FValue[0], 1);
  g_ResStart[0] = 0;  // not above 0: F_VALUE left as it is
  g_QValue = 250;
  ComputeResonanceRatio();
  EXPECT_EQ(g_FValue[0], 1);
}

// --- formatters -------------------------------------------------------------

class FormatTest : public EvalFixture {
 protected:
  void SetUp() override {
    EvalFixture::SetUp();
    Sweep(0, 50);
    g_ChValid[0][C] = 1;
    g_ResStart[0] = 0;
    g_ResEnd[0] = 49;
  }
};

TEST_F(FormatTest, Frequencies) {
  g_SweepFreq[0][3] = 50.25f;
  g_SweepFreq[0][7] = 1000.0f;
  g_ResPeakIndex = 3;
  g_ZMinIndex = 7;
  EXPECT_STREQ(FormatFrequencyValue(0, 0), "50.2 Hz");
  EXPECT_STREQ(FormatFrequencyValue(1, 0), "1000.0 Hz");
}

TEST_F(FormatTest, ImpedancesKeepTwoDecimalsAndTheirStatistics) {
  g_ChLinLog[0][C] = 1;
  g_ChDispR[0][C] = 2;  // a zoomed pane does not change the stored value
  g_ChDispWin[0][C] = 1;
  g_ResPeakLevel = 531;  // 6.48 ohm
  g_ZMinLevel = 500;     // 6.10 ohm
  EXPECT_STREQ(FormatImpedanceValue(0, 0, 0), "6.48 Ohm");
  EXPECT_NEAR(g_StatParamValue[0][2], 6.48, 0.01);
  EXPECT_STREQ(FormatImpedanceValue(1, 0, 1), "6.10 Ohm");
  EXPECT_NEAR(g_StatParamValue[1][4], 6.10, 0.01);
  EXPECT_EQ(g_ChDispR[0][C], 2);
  EXPECT_EQ(g_ChDispWin[0][C], 1);

  g_ChLinLog[0][C] = 0;
  g_ResPeakLevel = 2048;  // 25 dB re 1 ohm
  EXPECT_STREQ(FormatImpedanceValue(0, 0, 0), "25.00 dbR");
}

TEST_F(FormatTest, QAndFByQ) {
  struct Case {
    int q;
    const char* text;
  } cases[] = {{50, "0.50"}, {7, "0.07"}, {999, "9.99"}, {1000, "10.0"}, {1234, "12.3"}, {0, "0.00"}};
  for (const auto& c : cases) {
    g_QValue = static_cast<int16_t>(c.q);
    EXPECT_STREQ(FormatQValue(0), c.text) << c.q;
  }

  g_ResPeakIndex = 5;
  g_SweepFreq[0][5] = 100.0f;
  g_QValue = 250;
  EXPECT_STREQ(FormatFByQValue(0, 1), "40.00");
  EXPECT_DOUBLE_EQ(g_StatParamValue[1][6], 40.0);
  g_SweepFreq[0][5] = 1000.0f;
  g_QValue = 50;
  EXPECT_STREQ(FormatFByQValue(0, 0), "2000.0");
  EXPECT_DOUBLE_EQ(g_StatParamValue[0][6], 2000.0);
  g_QValue = 0;
  EXPECT_STREQ(FormatFByQValue(0, 0), "*");
}

TEST_F(FormatTest, NotEvaluableGivesAStar) {
  g_ResPeakLevel = 531;
  g_QValue = 250;
  struct Case {
    const char* what;
    std::function<void()> setUp;
  } cases[] = {
      {"RES_START below 0", [] { g_ResStart[0] = -1; }},
      {"RES_END below 0", [] { g_ResEnd[0] = -1; }},
      {"channel C not valid", [] { g_ChValid[0][C] = 0; }},
  };
  for (const auto& c : cases) {
    SetUp();
    g_QValue = 250;
    c.setUp();
    EXPECT_STREQ(FormatFrequencyValue(0, 0), "*") << c.what;
    EXPECT_STREQ(FormatFrequencyValue(1, 0), "*") << c.what;
    EXPECT_STREQ(FormatImpedanceValue(0, 0, 0), "*") << c.what;
    EXPECT_STREQ(FormatQValue(0), "*") << c.what;
    EXPECT_STREQ(FormatFByQValue(0, 0), "*") << c.what;
    TearDown();
  }
}

}  // namespace
}  // namespace evaltest
