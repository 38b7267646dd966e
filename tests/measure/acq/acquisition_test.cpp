// The off-line measurement: the channel curves from the stored demonstration
// records or the ramps in their place, the per-input corrections, the SPL and
// gain-adjust offsets, the harmonics above the limit and the correction
// curves added to the measured data.

#include <cmath>

#include "acq_fixture.h"

namespace acqtest {
namespace {

class AcquisitionTest : public AcqFixture {};

// Stored records of a 10-point type, one record missing: the stored points
// are taken as they are, the missing channel gets its ramp.
TEST_F(AcquisitionTest, ReadsStoredDemoRecordsAndRampsAMissingOne) {
  constexpr int kPoints = 10;
  Sweep(0, kPoints);
  OpenEmptyCurveTable();
  for (int ch : {A, B, D}) {
    for (int i = 0; i < kPoints; ++i) Demo(ch)[i] = static_cast<int16_t>(1000 * (ch + 1) + 7 * i);
    ASSERT_EQ(WriteCurveRecord("DEMO" + std::to_string(ch), ch, kCurveDemoA + ch), 0);
  }
  std::fill_n(demo_data, WorkBuffers::demo_data, int16_t{0});
  Fill(Data(A), WorkBuffers::kInputRow, 99);

  AcquireDemoMeasurement(kPoints, 0);

  for (int i = 0; i < kPoints; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Data(A)[i], 1000 + 7 * i);
    EXPECT_EQ(Data(B)[i], 2000 + 7 * i);
    EXPECT_EQ(Data(C)[i], 2048 + 8 * i);  // no "DEMO2"
    EXPECT_EQ(Data(D)[i], 4000 + 7 * i);
    for (int ch = 0; ch < 4; ++ch) EXPECT_EQ(Demo(ch)[i], Data(ch)[i]) << ch;
    EXPECT_EQ(input_bak_a[i], Data(A)[i]);
  }
  // Points past the type's count are not touched.
  EXPECT_EQ(Data(A)[kPoints], 99);
  // No "DEMO4" and the polarity test off: not failed.
  EXPECT_EQ(g_PolarityFail, 0);
}

TEST_F(AcquisitionTest, WithoutRecordsEveryChannelIsItsRamp) {
  Sweep(0, 250);
  g_PulsOn[0] = 1;
  AcquireDemoMeasurement(250, 0);  // no curve table open at all
  for (int i = 0; i < 250; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Data(A)[i], 2560 + i);
    EXPECT_EQ(Data(B)[i], 2048 + 8 * i);
    EXPECT_EQ(Data(C)[i], 2048 + 8 * i);
    EXPECT_EQ(Data(D)[i], 2560 + i);
  }
  // A missing pulse stays flat and fails an active polarity test.
  EXPECT_EQ(g_PolarityFail, 1);
  for (int i = 0; i < 250; ++i) ASSERT_EQ(puls_data[i], 2047) << i;
}

TEST_F(AcquisitionTest, PointCountOutsideTheCurveIsHeldToIt) {
  Sweep(0, 250);
  AcquireDemoMeasurement(1000, 0);
  EXPECT_EQ(Data(A)[249], 2560 + 249);
  AcquireDemoMeasurement(-5, 0);
  AcquireDemoMeasurement(10, 2);  // no such system: nothing happens
  FreeWorkBuffers();
  AcquireDemoMeasurement(10, 0);  // no buffers: nothing happens
}

// Per-input corrections: the input code chooses the correction, the
// detector how it is applied; channel C's correction is inverted when the
// input ranges are not handled.
TEST_F(AcquisitionTest, InputCorrectionsByInputAndDetector) {
  struct Case {
    const char* what;
    int ch;
    int mux;
    int linLog;
    int spl;
    int hwRanges;
    int word;
    int expected;
  };
  // Corrections: input 11 +2 dB, 12 +6 dB, C +3 dB, 13 +1 dB, 21 -1 dB,
  // 22 +0.5 dB, 23 -6 dB.
  const float kOffsets[8] = {2.0f, 6.0f, 3.0f, 1.0f, -1.0f, 0.5f, 0.0f, -6.0f};
  const Case cases[] = {
      {"log A on 11 rises by trunc(2 x 51.2)", A, 11, 0, 0, 1, 2560, 2662},
      {"SPL A on 11 unchanged", A, 11, 0, 1, 1, 2560, 2560},
      {"linear B on 12 x 10^(6/20) rounded up", B, 12, 1, 0, 1, 1000, 1996},
      {"log D on 13 takes element 3, not C's", D, 13, 0, 0, 1, 2000, 2051},
      {"log A on 21 falls, clamped at 0", A, 21, 0, 0, 1, 10, 0},
      {"log B on 22 +0.5 dB", B, 22, 0, 0, 1, 4090, 4095},
      {"linear D on 23 -6 dB", D, 23, 1, 0, 1, 1000, 502},
      {"unknown input 14 unchanged", A, 14, 0, 0, 1, 1234, 1234},
      {"log C +3 dB with input ranges", C, 11, 0, 0, 1, 2000, 2153},
      {"log C -3 dB without input ranges", C, 11, 0, 0, 0, 2000, 1847},
      {"linear C x 10^(3/20) with input ranges", C, 11, 1, 0, 1, 1000, 1413},
      {"linear C / 10^(3/20) without input ranges", C, 11, 1, 0, 0, 1000, 708},
  };
  Sweep(0, 4);
  std::copy(std::begin(kOffsets), std::end(kOffsets), g_InputCalOffset);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetSetupArrays();
    for (int ch = 0; ch < 4; ++ch) g_ChMux[0][ch] = 14;
    g_ChMux[0][c.ch] = static_cast<int16_t>(c.mux);
    g_ChLinLog[0][c.ch] = static_cast<int16_t>(c.linLog);
    g_ChSpl[0][c.ch] = static_cast<int16_t>(c.spl);
    g_HwRanges = c.hwRanges;
    for (int ch = 0; ch < 4; ++ch) Fill(Data(ch), 4, c.word);
    ApplyInputCorrections(4, 0);
    for (int ch = 0; ch < 4; ++ch) {
      // C is corrected whatever its input; the others only by their own.
      const int expected = ch == c.ch ? c.expected : (ch == C ? -1 : c.word);
      if (expected < 0) continue;
      EXPECT_EQ(Data(ch)[0], expected) << "channel " << ch;
      EXPECT_EQ(Data(ch)[3], expected) << "channel " << ch;
    }
  }

  // Without a correction for channel C its curve stays as it is.
  g_InputCalOffset[2] = 0.0f;
  g_HwRanges = 0;
  g_ChLinLog[0][C] = 1;
  Fill(Data(C), 4, 1000);
  ApplyInputCorrections(4, 0);
  EXPECT_EQ(Data(C)[0], 1000);
}

// The whole acquisition: corrections on the raw curve, the corrected curve
// kept in demo_data, and the display offsets applied after that copy.
TEST_F(AcquisitionTest, CorrectionsThenSplAndGainOffsets) {
  Sweep(0, 20);
  g_InputCalOffset[0] = 2.0f;  // input 11
  g_ChMux[0][A] = 11;          // logarithmic A: +102
  g_ChMux[0][B] = 11;
  g_ChSpl[0][B] = 1;           // SPL B: no correction, lowered by its offset
  g_SplOffsetDb[0][B] = 7.92;  // 405 units
  g_SplGain[0][D] = 1;         // gain-adjusted D: raised by its stored offset
  g_SplOld[0][D] = 100;
  g_SplOld[0][C] = 500;        // C is not gain-adjusted: ignored

  AcquireDemoMeasurement(20, 0);

  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Data(A)[i], 2560 + i + 102);
    EXPECT_EQ(Demo(A)[i], 2560 + i + 102);
    EXPECT_EQ(input_bak_a[i], 2560 + i + 102);
    EXPECT_EQ(Data(B)[i], 2048 + 8 * i - 405);
    EXPECT_EQ(Demo(B)[i], 2048 + 8 * i);
    EXPECT_EQ(Data(C)[i], 2048 + 8 * i);
    EXPECT_EQ(Data(D)[i], std::min(2560 + i + 100, 4095));
    EXPECT_EQ(Demo(D)[i], 2560 + i);
  }
}

TEST_F(AcquisitionTest, HarmonicLimitBySampleRate) {
  struct Case {
    uint32_t rate;
    bool fLimit;
    double limit;
  };
  for (const Case& c : {Case{44100, false, 18000}, Case{48000, false, 18432}, Case{48000, true, 18432},
                        Case{88200, false, 30000}, Case{96000, false, 30000}, Case{192000, false, 30000},
                        Case{96000, true, 22000}, Case{192000, true, 22000}}) {
    EXPECT_EQ(HarmonicLimit(c.rate, c.fLimit), c.limit) << c.rate << " " << c.fLimit;
  }
}

// A tracking high-pass with harmonic 2 at 48000 Hz clears every point from
// 9216 Hz up, in the measured data and the demonstration row; a channel with
// another filter type keeps its points.
TEST_F(AcquisitionTest, TrackingFilterHarmonicsAboveTheLimitAreCleared) {
  Sweep(0, 250);
  g_FilterType[0][B] = 2;
  g_FilterHar[0][B] = 2;
  g_FilterType[0][D] = 3;
  g_FilterHar[0][D] = 2;
  AcquireDemoMeasurement(250, 0);
  int cleared = 0;
  for (int i = 0; i < 250; ++i) {
    SCOPED_TRACE(i);
    if (g_SweepFreq[0][i] >= 9216.0f) {
      ++cleared;
      EXPECT_EQ(Data(B)[i], 0);
      EXPECT_EQ(Demo(B)[i], 0);
    } else {
      EXPECT_EQ(Data(B)[i], 2048 + 8 * i);
    }
    EXPECT_EQ(Data(D)[i], 2560 + i);
  }
  EXPECT_GT(cleared, 20);
  EXPECT_LT(cleared, 40);
  EXPECT_EQ(Data(B)[249], 0);
}

// The correction curves are added to the valid logarithmic channels only.
TEST_F(AcquisitionTest, ApplyInputCorrectionAddsCurvesToValidLogChannels) {
  Sweep(0, 5);
  for (int ch = 0; ch < 4; ++ch) {
    g_ChValid[0][ch] = 1;
    Fill(Data(ch), 5, 2000);
  }
  g_ChLinLog[0][B] = 1;  // linear: neither correction
  g_ChValid[0][D] = 0;   // invalid: left alone
  g_HasCorrectOut[0] = 1;
  Fill(output_compensate_x, 5, 10);
  g_HasInputCorr[0][0] = 1;  // A
  g_HasInputCorr[0][1] = 1;  // B (linear)
  g_HasInputCorr[0][2] = 1;  // D (invalid)
  Fill(input_compensate_x + WorkBuffers::InputCorrectionStart(0, 0), 5, 3000);
  Fill(input_compensate_x + WorkBuffers::InputCorrectionStart(0, 1), 5, 7);
  Fill(input_compensate_x + WorkBuffers::InputCorrectionStart(0, 2), 5, 7);

  ApplyInputCorrection(0);

  EXPECT_EQ(Copy(Data(A), 5), std::vector<int16_t>(5, 4095));  // 2000 + 10 + 3000, clamped
  EXPECT_EQ(Copy(Data(B), 5), std::vector<int16_t>(5, 2000));
  EXPECT_EQ(Copy(Data(C), 5), std::vector<int16_t>(5, 2010));  // output correction only
  EXPECT_EQ(Copy(Data(D), 5), std::vector<int16_t>(5, 2000));
  EXPECT_EQ(Copy(input_bak_a, 5), Copy(Data(A), 5));
}

// The correction curve: per point, how far the curve lies below its maximum.
TEST_F(AcquisitionTest, MakeCorrectionCurveOnLogAndLinearChannels) {
  Sweep(0, 4);
  int16_t* b = Upper(WorkBuffers::LimitRow(0, B));
  const int16_t logRow[4] = {100, 400, 300, 0};
  std::copy_n(logRow, 4, b);
  MakeCorrectionCurve(kCurveInputCorrB);
  EXPECT_EQ(Copy(b, 4), (std::vector<int16_t>{300, 0, 100, 400}));

  g_ChLinLog[0][A] = 1;
  int16_t* a = Upper(WorkBuffers::LimitRow(0, A));
  const int16_t linRow[4] = {1000, 500, 0, 1};
  std::copy_n(linRow, 4, a);
  MakeCorrectionCurve(kCurveCorrectOut);
  // -20 log10(w / 1000) dB in level units; a zero word counts as 1.
  EXPECT_EQ(Copy(a, 4), (std::vector<int16_t>{0, 308, 3072, 3072}));

  // All zero on a linear channel: nothing lies below the maximum.
  g_ChLinLog[0][D] = 1;
  int16_t* d = Upper(WorkBuffers::LimitRow(0, D));
  Fill(d, 4, 0);
  d[3] = 0;
  MakeCorrectionCurve(kCurveInputCorrD);
  EXPECT_EQ(Copy(d, 4), std::vector<int16_t>(4, 0));

  // Other codes change nothing.
  std::copy_n(logRow, 4, b);
  MakeCorrectionCurve(26);
  MakeCorrectionCurve(kCurveUpperA);
  EXPECT_EQ(Copy(b, 4), std::vector<int16_t>(logRow, logRow + 4));
}

}  // namespace
}  // namespace acqtest
