/*
 * Checks the conversions between stored level words, display words and physical units. A raw value
 * is first clamped to 0 .. 4095, StoredToDisplayWord then maps the word onto the part of the scale
 * a pane shows, and LevelToUnit turns the display word into volts, dB, percent or ohms. Both steps
 * read the same global setup arrays, indexed by system and channel, so a test has to write these
 * before it calls. The larger tests are tables walked by one loop, with the row's text printed on
 * a failure. The 0 dB output voltage and the curve legends are checked last.
 */
#include "measure/level.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "data/hw_config.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"

namespace {

// Channel numbers, the second index of the setup arrays. C is the impedance channel with a scale
// of its own; A, B and D follow the voltage rules, and of these only B and D have the relative
// display.
constexpr int A = 0, B = 1, C = 2, D = 3;

class LevelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSetupArrays();
    ResetSwConfig();
    ResetHardwareConfig();
  }
  // The arrays and switches are globals that outlive a test, so they are reset on the way out as
  // well; otherwise a later suite in the same program could start with the gains set here.
  void TearDown() override {
    ResetSetupArrays();
    ResetSwConfig();
    ResetHardwareConfig();
  }
};

// Selects the part of the scale a pane shows. On the 80 dB scale each step of r makes the pane 10
// dB narrower and each step of w moves its top 10 dB down, so r 4, w 2 shows -20 to -60 dB under
// the top of the range. The pair is stored unchecked, which lets the tables pass values past the
// limits, such as r 9.
void SetDisplay(int s, int ch, int r, int w) {
  g_ChDispR[s][ch] = static_cast<int16_t>(r);
  g_ChDispWin[s][ch] = static_cast<int16_t>(w);
}

TEST_F(LevelTest, ClampOfEveryWrite) {
  EXPECT_EQ(ClampLevelWord(-1), 0);
  EXPECT_EQ(ClampLevelWord(0), 0);
  EXPECT_EQ(ClampLevelWord(2047), 2047);
  EXPECT_EQ(ClampLevelWord(4095), 4095);
  EXPECT_EQ(ClampLevelWord(4096), 4095);
  EXPECT_EQ(ClampLevelWord(70000), 4095);  // beyond int16: no wrap
  EXPECT_EQ(ClampLevelWord(-70000), 0);

  EXPECT_EQ(LevelWordFromDouble(4094.99), 4094);  // truncated, not rounded
  EXPECT_EQ(LevelWordFromDouble(-0.5), 0);
  // Casting NaN or a double too large for int is undefined in C++, so the range has to be settled
  // before the cast. NaN fails any ordered comparison, so the sense of the checks decides whether
  // it ends at 0.
  EXPECT_EQ(LevelWordFromDouble(1e12), 4095);
  EXPECT_EQ(LevelWordFromDouble(std::numeric_limits<double>::infinity()), 4095);
  EXPECT_EQ(LevelWordFromDouble(-std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(LevelWordFromDouble(std::nan("")), 0);
}

// One row of the display table: a stored word of system 0 goes in, its display word comes out.
// curve is 0 for the measured curve and 16 for compress-output, which is shown upside down.
struct DisplayCase {
  const char* what;
  int ch;
  int linLog;
  int r, w;
  int word;
  int curve;
  int expected;
};

TEST_F(LevelTest, DisplayWordOfEveryChannelKind) {
  // For dB the pane's bottom lies (R - W) * 512 words up the scale and the rest is stretched by 8
  // / (8 - R): R 2, W 1 gives (2000 - 512) * 8 / 6 = 1984. Log impedance uses 819 and 5 / (5 - R):
  // (3000 - 1638) * 5 / 3 = 2270. Compress-output in dB is stretched, then taken from 4095 without
  // a shift: 4095 - 1000 * 2 = 2095. The fraction is dropped only at the end: 4095 - 100 * 8 / 7 =
  // 3980.7 gives 3980, while truncating the product first would give 3981.
  const DisplayCase cases[] = {
      {"dB, R = W = 0: unchanged", A, 0, 0, 0, 1234, 0, 1234},
      {"dB, 10 dB pane at the top", A, 0, 7, 0, 4095, 0, (4095 - 3584) * 8},
      {"dB, below the pane", A, 0, 7, 0, 3000, 0, 0},
      {"dB, 60 dB pane one window down", D, 0, 2, 1, 2000, 0, 1984},
      {"dB, zoom 8/7 truncated", B, 0, 1, 0, 4095, 0, 4094},
      {"dB, above the pane clamps", A, 0, 4, 4, 3000, 0, 4095},
      {"dB, compress-output inverted", A, 0, 0, 0, 1000, 16, 3095},
      {"dB, compress-output zoomed, no window term", A, 0, 4, 3, 1000, 16, 2095},
      {"dB, compress-output truncates the result", A, 0, 1, 1, 100, 16, 3980},
      {"log C, R = 2", C, 0, 2, 0, 3000, 0, 2270},
      {"log C, R = 2, W = 1", C, 0, 2, 1, 3000, 0, 3635},
      {"linear C, R = 2 (819.2 per step)", C, 1, 2, 0, 3000, 0, 2269},
      {"linear C, compress-output", C, 1, 2, 0, 3000, 16, 1825},
      {"linear A: unchanged", A, 1, 5, 2, 3000, 0, 3000},
      {"linear A, compress-output", A, 1, 0, 0, 3000, 16, 1095},
      {"dB, range beyond the table reads as 7", A, 0, 9, 0, 4095, 0, 4088},
      {"dB, window above the range reads as R", A, 0, 2, 5, 3000, 0, 4000},
      {"C, range beyond its table reads as 4", C, 0, 6, 0, 3500, 0, (3500 - 4 * 819) * 5},
  };
  for (const DisplayCase& c : cases) {
    ResetSetupArrays();
    g_ChLinLog[0][c.ch] = static_cast<int16_t>(c.linLog);
    SetDisplay(0, c.ch, c.r, c.w);
    EXPECT_EQ(StoredToDisplayWord(c.ch, c.word, 0, c.curve), c.expected) << c.what;
  }
}

TEST_F(LevelTest, StoredWordReadsTheSameAtEveryRangeAndWindow) {
  // The display rule and the conversion fit together: a stored word keeps
  // its level whichever part of the scale the pane shows.
  const auto check = [](int ch, int linLog, const std::function<double(int)>& stored, double offset) {
    // W stops at R, since a pane pushed down further would run past the bottom of the scale.
    for (int r = 0; r <= (ch == C ? 4 : 7); ++r) {
      for (int w = 0; w <= r; ++w) {
        for (int word : {0, 1, 517, 2048, 3333, 4000, 4095}) {
          SetDisplay(1, ch, r, w);
          const int d = StoredToDisplayWord(ch, word, 1);
          // A word outside the pane is clamped to one of its ends and no longer carries its level,
          // so there is nothing to compare. A word that lands exactly on an end is skipped with
          // them.
          if (d <= 0 || d >= 4095) continue;  // outside the pane
          const double span = ch == C ? ImpedanceSpan(r) : DbSpan(r);
          // Truncating the display word loses less than one display unit.
          EXPECT_NEAR(LevelToUnit(ch, static_cast<int16_t>(d), 1), stored(word), span / 4096.0 + offset + 1e-9)
              << "ch " << ch << " lin " << linLog << " R " << r << " W " << w << " word " << word;
        }
      }
    }
  };
  g_ChGain[1][A] = 8;  // top 0 dBV
  check(A, 0, [](int w) { return -80.0 + w / 51.2; }, 0);
  g_ChGain[1][C] = 99;  // sense code 99: decade 1
  // 819 units per 10 dBR window step stand for 9.9976 dBR.
  check(C, 0, [](int w) { return 10.0 + 50.0 * w / 4096; }, 4 * (10.0 - 819 * 50.0 / 4096));
  // Linear impedance at decade 0 runs from 0 to 50 ohm. Its window step is the exact 819.2 words,
  // so no extra offset is allowed for.
  g_ChLinLog[1][C] = 1;
  g_ChGain[1][C] = 0;
  check(C, 1, [](int w) { return 50.0 * w / 4096; }, 0);
  g_ChSpl[1][B] = 1;
  // SPL range 0 tops at 210 and range 3 lies 30 dB lower, so the scale runs from 180 down to 100
  // at word 0.
  g_SplRange[1][B] = 3;
  check(B, 0, [](int w) { return 210.0 - 30.0 - 80.0 + w / 51.2; }, 0);
}

TEST_F(LevelTest, ReadsStoredTopOfRangeJustBelowZeroDbv) {
  g_ChGain[0][A] = 8;
  // The scale has 4096 units but the largest word is 4095, so the top word reads 80 / 4096 dB low.
  // Zooming keeps this: in the 10 dB pane 4095 becomes 4088, which is 8 units short at 10 / 4096
  // dB each.
  EXPECT_DOUBLE_EQ(LevelToUnit(A, 4095, 0), -80.0 / 4096.0);
  SetDisplay(0, A, 7, 0);
  EXPECT_DOUBLE_EQ(LevelToUnit(A, StoredToDisplayWord(A, 4095, 0), 0), -80.0 / 4096.0);
}

// One row of the unit table. setup runs on freshly reset arrays and changes only what the row
// needs. d is a display word; 4096, one past the largest stored word, is the exact top of the pane
// and gives round expected values.
struct UnitCase {
  const char* what;
  std::function<void()> setup;
  int ch;
  int d;
  double expected;
};

TEST_F(LevelTest, LevelToUnitAtTheRangeEnds) {
  // Gain words 0 and 8 top at 40 and 0 dBV, but 17 reads -50, not the -45 of an even 5 dB step.
  // Percent is 100 * 10^(dB / 20), so -80 dB is 0.01. The gain-adjust list jumps back up to 180 at
  // entry 19, so the entry 20 dB lower is not always two further on: 23 reads entry 1. The
  // impedance decade changes at sense codes 20 and 200; with the current drive on, g_CurGain
  // decides and code 250 is ignored.
  const UnitCase cases[] = {
      {"voltage dB, range 0 top", [] { g_ChGain[0][A] = 0; }, A, 4096, 40.0},
      {"voltage dB, range 0 bottom", [] { g_ChGain[0][A] = 0; }, A, 0, -40.0},
      {"voltage dB, range 17 reads the top of -50", [] { g_ChGain[0][A] = 17; }, A, 4096, -50.0},
      {"voltage dB, range 17 with the filter gain", [] { g_ChGain[0][B] = 17; g_F2Gain[0] = 1; }, B, 4096, -70.0},
      {"voltage dB, range 17 bottom keeps its scale", [] { g_ChGain[0][A] = 17; }, A, 0, -130.0},
      {"voltage dB, range 17 bottom with the filter gain", [] { g_ChGain[0][D] = 17; g_F4Gain[0] = 1; }, D, 0, -150.0},
      {"voltage dB, filter gain on D only counts for D", [] { g_ChGain[0][A] = 8; g_F4Gain[0] = 1; }, A, 4096, 0.0},
      {"voltage dB, gain word beyond the table reads as 17", [] { g_ChGain[0][A] = 40; }, A, 4096, -50.0},
      {"voltage dB, 40 dB pane two windows down", [] { g_ChGain[0][A] = 8; SetDisplay(0, A, 4, 2); }, A, 4096, -20.0},
      {"voltage dB, same pane bottom", [] { g_ChGain[0][A] = 8; SetDisplay(0, A, 4, 2); }, A, 0, -60.0},
      {"voltage linear, 1 V range half scale", [] { g_ChLinLog[0][A] = 1; g_ChGain[0][A] = 8; }, A, 2048, 0.5},
      {"voltage linear, 100 V range full scale", [] { g_ChLinLog[0][D] = 1; }, D, 4096, 100.0},
      {"voltage linear, 3.16 mV range", [] { g_ChLinLog[0][B] = 1; g_ChGain[0][B] = 17; }, B, 4096, 0.00316},
      {"relative dB, top", [] { g_F2Disp[0] = 1; }, B, 4096, 0.0},
      {"relative dB, middle", [] { g_F2Disp[0] = 1; }, B, 2048, -40.0},
      {"relative dB, pane of 20 dB one window down", [] { g_F4Disp[0] = 1; SetDisplay(0, D, 6, 1); }, D, 0, -30.0},
      {"relative percent, 0 dB", [] { g_F2Disp[0] = 2; }, B, 4096, 100.0},
      {"relative percent, -80 dB", [] { g_F2Disp[0] = 2; }, B, 0, 0.01},
      {"relative percent, below the scale", [] { g_F4Disp[0] = 2; }, D, -500, 0.01},
      {"relative display wins over SPL", [] { g_F2Disp[0] = 1; g_ChSpl[0][B] = 1; }, B, 4096, 0.0},
      {"relative display is B and D only", [] { g_F2Disp[0] = 1; g_ChGain[0][A] = 8; }, A, 4096, 0.0},
      {"SPL, range 0 top", [] { g_ChSpl[0][A] = 1; }, A, 4096, 210.0},
      {"SPL, window 2 reads 20 dB lower", [] { g_ChSpl[0][A] = 1; SetDisplay(0, A, 2, 2); }, A, 4096, 190.0},
      {"SPL, bottom of range 5", [] { g_ChSpl[0][A] = 1; g_SplRange[0][A] = 5; }, A, 0, 80.0},
      {"SPL, filter gain 20 dB lower", [] { g_ChSpl[0][B] = 1; g_F2Gain[0] = 1; }, B, 4096, 190.0},
      {"SPL, not below -20", [] { g_ChSpl[0][A] = 1; g_SplRange[0][A] = 15; }, A, -4096, -20.0},
      {"gain adjust, first entry", [] { g_SplGain[0][A] = 1; }, A, 4096, 120.0},
      {"gain adjust, first entry bottom", [] { g_SplGain[0][A] = 1; }, A, 0, 40.0},
      {"gain adjust, entry 18 (-50)", [] { g_SplGain[0][A] = 18; }, A, 4096, -50.0},
      {"gain adjust, entry 19 tops at 180", [] { g_SplGain[0][A] = 19; }, A, 4096, 180.0},
      {"gain adjust, entry 25 (-60) bottom", [] { g_SplGain[0][A] = 25; }, A, 0, -140.0},
      {"gain adjust, entry 26 (-70)", [] { g_SplGain[0][A] = 26; }, A, 4096, -70.0},
      {"gain adjust, filter gain: entry 1 reads entry 3", [] { g_SplGain[0][B] = 1; g_F2Gain[0] = 1; }, B, 4096, 100.0},
      {"gain adjust, filter gain: entry 17 reads entry 25", [] { g_SplGain[0][D] = 17; g_F4Gain[0] = 1; }, D, 4096, -60.0},
      {"gain adjust, filter gain: entry 23 reads entry 1", [] { g_SplGain[0][B] = 23; g_F2Gain[0] = 1; }, B, 4096, 120.0},
      {"gain adjust, filter gain: entry 25 stays", [] { g_SplGain[0][B] = 25; g_F2Gain[0] = 1; }, B, 4096, -60.0},
      {"gain adjust, window 3", [] { g_SplGain[0][A] = 1; SetDisplay(0, A, 3, 3); }, A, 4096, 90.0},
      {"gain adjust, entry beyond the list reads the last", [] { g_SplGain[0][A] = 60; }, A, 4096, -70.0},
      {"impedance linear, R 2: 20 ohm at the bottom", [] { g_ChLinLog[0][C] = 1; SetDisplay(0, C, 2, 0); }, C, 0, 20.0},
      {"impedance linear, R 2: 50 ohm at the top", [] { g_ChLinLog[0][C] = 1; SetDisplay(0, C, 2, 0); }, C, 4096, 50.0},
      {"impedance linear, sense code 20: decade 1", [] { g_ChLinLog[0][C] = 1; g_ChGain[0][C] = 20; }, C, 4096, 500.0},
      {"impedance linear, sense code 200: decade 2", [] { g_ChLinLog[0][C] = 1; g_ChGain[0][C] = 200; }, C, 4096, 5000.0},
      {"impedance linear, current drive High", [] { g_ChLinLog[0][C] = 1; g_CurrentMode = 1; g_CurGain = 6; }, C, 2048, 2500.0},
      {"impedance linear, not above 5000", [] { g_ChLinLog[0][C] = 1; g_ChGain[0][C] = 300; }, C, 8000, 5000.0},
      {"impedance log, sense code 19: decade 0", [] { g_ChGain[0][C] = 19; }, C, 4096, 50.0},
      {"impedance log, sense code 199: decade 1", [] { g_ChGain[0][C] = 199; }, C, 0, 10.0},
      {"impedance log, decade 2 top", [] { g_ChGain[0][C] = 250; }, C, 4096, 70.0},
      {"impedance log, current drive Mid", [] { g_CurrentMode = 1; g_CurGain = 3; g_ChGain[0][C] = 250; }, C, 0, 10.0},
      {"impedance log, R 2 W 1", [] { SetDisplay(0, C, 2, 1); }, C, 2048, 25.0},
      {"impedance log, not below 0", [] { g_ChGain[0][C] = 5; }, C, -100, 0.0},
  };
  for (const UnitCase& c : cases) {
    ResetSetupArrays();
    // A row may switch the current drive on. Left on after the Mid row, it would hold the
    // following impedance row at decade 1 and make it read 35 instead of 25.
    g_CurrentMode = 0;
    g_CurGain = 0;
    c.setup();
    EXPECT_NEAR(LevelToUnit(c.ch, static_cast<int16_t>(c.d), 0), c.expected, 1e-9) << c.what;
  }
}

TEST_F(LevelTest, LevelToUnitReadsTheGivenSystem) {
  g_ChGain[1][A] = 4;  // 20 dBV top on System 2 only
  EXPECT_DOUBLE_EQ(LevelToUnit(A, 4096, 1), 20.0);
  EXPECT_DOUBLE_EQ(LevelToUnit(A, 4096, 0), 40.0);
}

TEST_F(LevelTest, ZeroDbVolts) {
  // The argument counts hundredths of a dB below the 0 dB output: 2000 is 20 dB and divides 15 V
  // by 10, 600 divides it by 10^0.3. Negative values raise the voltage.
  EXPECT_DOUBLE_EQ(ZeroDbVolts(0), 15.0);
  EXPECT_NEAR(ZeroDbVolts(2000), 1.5, 1e-12);
  EXPECT_NEAR(ZeroDbVolts(-2000), 150.0, 1e-9);
  EXPECT_NEAR(ZeroDbVolts(600), 15.0 / std::pow(10.0, 0.3), 1e-12);

  g_OutputRefVolts = 20;
  EXPECT_DOUBLE_EQ(ZeroDbVolts(0), 20.0);
  g_OutputRefVolts = 5;
  EXPECT_DOUBLE_EQ(ZeroDbVolts(0), 5.0);
  // 20 and 5 are taken as they stand; a value that is not accepted, such as 12, falls back to 15
  // V.
  g_OutputRefVolts = 12;
  EXPECT_DOUBLE_EQ(ZeroDbVolts(0), 15.0);

  // The external amplifier's output replaces the reference, at single
  // precision, only strictly inside 0.3 .. 101 V.
  g_AmpOutputVolts = 10.0;
  EXPECT_DOUBLE_EQ(ZeroDbVolts(2000), 1.0);
  g_AmpOutputVolts = 0.31;
  EXPECT_DOUBLE_EQ(ZeroDbVolts(0), static_cast<double>(0.31f));
  // 0.3 as a float is slightly larger than 0.3 as a double, so a bound check that mixed the two
  // precisions would let this value through.
  g_AmpOutputVolts = 0.3;
  EXPECT_DOUBLE_EQ(ZeroDbVolts(0), 15.0);
  g_AmpOutputVolts = 101.0;
  EXPECT_DOUBLE_EQ(ZeroDbVolts(0), 15.0);
}

TEST_F(LevelTest, CurveIdsAndLegendTexts) {
  // The ids travel as plain ints, as in the display table above, where 16 selects compress-output.
  // Renumbering the enum would silently change what such calls mean.
  EXPECT_EQ(static_cast<int>(CurveId::CompressOut), 16);
  EXPECT_EQ(static_cast<int>(CurveId::Lower3), 23);
  EXPECT_EQ(static_cast<int>(CurveId::MasterTest), 34);

  SetSwSlot(SwConfig::SigmaFactor, "4");
  // Legends are padded to 11 characters, so a new one covers the old one fully. Ids from 24 on
  // repeat the statistics curves: 24 reads like 9, 30 like 10, 32 like 14. Ids without a legend
  // give an empty text.
  const struct {
    int id, ch;
    const char* text;
  } cases[] = {
      {0, A, ""},
      {1, A, "Ch A Upper "},
      {2, B, "Ch B Lower "},
      {3, C, "Ch C Data  "},
      {4, A, ""},
      {5, D, "Ch D Comp. "},
      {6, A, ""},
      {9, A, "Ch A Min.  "},
      {10, B, "Ch B Ave.  "},
      {11, C, "Ch C Max.  "},
      {12, A, "Ch A Mast. "},
      {13, A, "Ch A M-co. "},
      {14, B, "Ch B +4STD "},
      {15, D, "Ch D -4STD "},
      {16, A, ""},
      {17, A, ""},
      {18, A, ""},
      {19, A, "Ch A User  "},
      {20, A, "Ch A Up. 2 "},
      {21, A, "Ch A Low 2 "},
      {22, B, "Ch B Up. 3 "},
      {23, B, "Ch B Low 3 "},
      {24, C, "Ch C Min.  "},
      {26, A, "Ch A Max.  "},
      {30, D, "Ch D Ave.  "},
      {32, A, "Ch A +4STD "},
      {33, B, "Ch B -4STD "},
      {34, A, ""},
      {99, A, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CurveLegendText(c.id, c.ch), c.text) << c.id;

  SetSwSlot(SwConfig::SigmaFactor, "3.0");
  EXPECT_EQ(CurveLegendText(14, A), "Ch A +3STD ");
  SetSwSlot(SwConfig::SigmaFactor, "5");
  EXPECT_EQ(CurveLegendText(28, A), "Ch A -5STD ");
  // 7 is not taken over as a factor, and the legend shows 2 instead.
  SetSwSlot(SwConfig::SigmaFactor, "7");
  EXPECT_EQ(CurveLegendText(14, A), "Ch A +2STD ");
  SetSwSlot(SwConfig::SigmaFactor, "");
  EXPECT_EQ(CurveLegendText(15, A), "Ch A -2STD ");
}

}  // namespace
