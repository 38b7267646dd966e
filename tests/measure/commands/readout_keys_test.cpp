// The texts of the cursor readouts and the key combinations of the graph
// windows.

#include <gtest/gtest.h>

#include <QtCore/qnamespace.h>

#include <set>
#include <string>

#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "measure/curve_edit.h"
#include "measure/graph_commands.h"

namespace {

class ReadoutTextTest : public ::testing::Test {
 protected:
  // The settings are global, so they are reset before each test and again afterwards for whatever
  // runs next.
  void SetUp() override {
    ResetSetupArrays();
    ResetSwConfig();
  }
  void TearDown() override {
    ResetSetupArrays();
    ResetSwConfig();
  }
};

struct ReadoutCase {
  const char* kind;
  int channel;
  int linear;  // g_ChLinLog
  int gain;    // g_ChGain (input range)
  // 1 marks the channel as SPL. With splGain at 3 in both cases, it changes the unit of the
  // difference from dBV to dB.
  int spl;
  int splGain;
  int percent;  // g_F2Disp / g_F4Disp = 2
  double value;
  double base;
  const char* valueText;
  const char* differenceText;
};

// The unit and the number of decimals come from the channel's settings, and the padding is part of
// the expected text. A percentage below 1 gets three decimals, and linear range 12 turns 0.0125 V
// into 12.50 mV. The difference can use another unit than the value: percent values differ in dBV.
TEST_F(ReadoutTextTest, ValueAndDifferenceTextsPerChannelKind) {
  const ReadoutCase cases[] = {
      {"log C", 2, 0, 0, 0, 0, 0, 12.345, 2.345, "12.35 dBR ", "10.00 dBR"},
      {"gain-adjusted", 0, 0, 0, 0, 3, 0, 94.5, 90.25, " 94.50 dB ", " 4.25 dBV"},
      {"percent below 1", 1, 0, 0, 0, 0, 1, 0.5, 0.25, " 0.500 %", " 0.25 dBV"},
      {"percent", 3, 0, 0, 0, 0, 1, 12.5, 2.5, " 12.50 %", "10.00 dBV"},
      {"SPL", 0, 0, 0, 1, 3, 0, 94.0, 90.0, " 94.00 dB ", " 4.00 dB"},
      {"dBV", 0, 0, 0, 0, 0, 0, -20.5, -30.5, "-20.50 dBV", "10.00 dBV"},
      {"linear C, small range", 2, 1, 2, 0, 0, 0, 8.0, 6.5, " 8.00 Ohm ", " 1.50 Ohm"},
      {"linear C, large range", 2, 1, 3, 0, 0, 0, 80.0, 65.0, "80.00 Ohm ", "15.0 Ohm"},
      {"linear range 0", 0, 1, 0, 0, 0, 0, 50.0, 40.0, "50.00  V ", "10.00  V"},
      {"linear range 5", 1, 1, 5, 0, 0, 0, 1.5, 1.0, "  1.50 V  ", "  0.50 V"},
      {"linear range 12", 3, 1, 12, 0, 0, 0, 0.0125, 0.0025, " 12.50 mV ", " 10.00 mV"},
  };
  for (const auto& c : cases) {
    // Each case sets just one channel, so settings from the case before have to be cleared.
    ResetSetupArrays();
    g_ChLinLog[0][c.channel] = static_cast<int16_t>(c.linear);
    g_ChGain[0][c.channel] = static_cast<int16_t>(c.gain);
    g_ChSpl[0][c.channel] = static_cast<int16_t>(c.spl);
    g_SplGain[0][c.channel] = static_cast<int16_t>(c.splGain);
    // The percent cases use channels 1 and 3, so both display settings are switched together.
    if (c.percent) {
      g_F2Disp[0] = 2;
      g_F4Disp[0] = 2;
    }
    EXPECT_EQ(ReadoutValueText(0, c.channel, c.value), c.valueText) << c.kind;
    EXPECT_EQ(ReadoutDifferenceText(0, c.channel, c.value, c.base), c.differenceText) << c.kind;
  }
}

TEST_F(ReadoutTextTest, TheSecondSystemReadsItsOwnChannelSettings) {
  g_ChLinLog[1][0] = 1;
  g_ChGain[1][0] = 12;
  // System 0 keeps its defaults and reads in dBV, while system 1 is linear with range 12 and shows
  // 0.001 as 1.00 mV.
  EXPECT_EQ(ReadoutValueText(0, 0, 1.0), "  1.00 dBV");
  EXPECT_EQ(ReadoutValueText(1, 0, 0.001), "  1.00 mV ");
}

TEST_F(ReadoutTextTest, FrequencyOfAPoint) {
  EXPECT_EQ(FrequencyReadoutText(0, 250, 20, 20000), "   20.0 Hz");
  EXPECT_EQ(FrequencyReadoutText(249, 250, 20, 20000), "20000.0 Hz");
  // The points are spaced logarithmically, so the middle of three between 100 and 10000 is 1000,
  // not the arithmetic mean 5050.
  EXPECT_EQ(FrequencyReadoutText(1, 3, 100, 10000), " 1000.0 Hz");
  // A degenerate sweep reads the start frequency instead of dividing by zero.
  EXPECT_EQ(FrequencyReadoutText(0, 1, 50, 50), "   50.0 Hz");
  EXPECT_EQ(FrequencyReadoutText(3, 0, 0, 0), "    0.0 Hz");
}

TEST_F(ReadoutTextTest, LevelShiftOfChannelA) {
  // The shift is the first level minus the second: -10.0 - (-12.5) = 2.50. The settings below
  // build on each other, with the channel staying linear while the range goes from 0 to 4 and then
  // to 10, where 0.001 V reads as 1.00 mV.
  EXPECT_EQ(LevelShiftReadoutText(0, -10.0, -12.5), " 2.50 dBV");
  g_ChLinLog[0][0] = 1;
  EXPECT_EQ(LevelShiftReadoutText(0, 2.0, 1.0), " 1.00  V ");
  g_ChGain[0][0] = 4;
  EXPECT_EQ(LevelShiftReadoutText(0, 2.0, 1.0), "  1.00 V ");
  g_ChGain[0][0] = 10;
  EXPECT_EQ(LevelShiftReadoutText(0, 0.002, 0.001), "  1.00 mV");
}

// The curve picks the limit and the source, but the second argument can rule it out: 10 replaces
// both limits in mode 2 and gives no text in mode 3. Curve 3 has no replacement at all.
TEST_F(ReadoutTextTest, ReplaceLimitTexts) {
  SetSwSlot(SwConfig::SigmaFactor, "3");
  EXPECT_EQ(ReplaceLimitText(9, 2), "Replace lower limit with curve");
  EXPECT_EQ(ReplaceLimitText(10, 2), "Replace upper & lower limit with curve");
  EXPECT_EQ(ReplaceLimitText(10, 3), "");
  EXPECT_EQ(ReplaceLimitText(14, 2), "Replace upper limit with +3STD");
  EXPECT_EQ(ReplaceLimitText(28, 2), "Replace 2-lower with -3STD");
  EXPECT_EQ(ReplaceLimitText(30, 3), "");
  EXPECT_EQ(ReplaceLimitText(31, 3), "Replace 3-upper with curve");
  EXPECT_EQ(ReplaceLimitText(3, 2), "");
  // A factor of 7 is not taken over; the text falls back to 2.
  SetSwSlot(SwConfig::SigmaFactor, "7");
  EXPECT_EQ(ReplaceLimitText(33, 2), "Replace 3-lower with -2STD");
}

struct KeyCase {
  // A set keeps no order of pressing, so the code can depend only on which keys are held.
  std::set<int> held;
  uint16_t code;
};

// When several keys are held one of them wins: with Ctrl, Right beats Left and Home, and End beats
// Home. Without Ctrl, P beats H, H beats C, S beats Right and Left beats PageDown. Home and End
// count only together with Ctrl, and the letter C only without it.
TEST(ReadKeyCombinationTest, KeyTable) {
  const int ctrl = Qt::Key_Control;
  const KeyCase cases[] = {
      {{}, 0},
      {{ctrl}, 0},
      {{ctrl, Qt::Key_Right}, 0x74},
      {{ctrl, Qt::Key_Right, Qt::Key_Left, Qt::Key_Home}, 0x74},
      {{ctrl, Qt::Key_Home}, 0x77},
      {{ctrl, Qt::Key_PageDown}, 0x76},
      {{ctrl, Qt::Key_End}, 0x75},
      {{ctrl, Qt::Key_Left}, 0x49},
      {{ctrl, Qt::Key_Home, Qt::Key_End}, 0x75},
      {{ctrl, Qt::Key_C}, 0},
      {{Qt::Key_Home}, 0},
      {{Qt::Key_End}, 0},
      {{Qt::Key_PageDown}, 0x33},
      {{Qt::Key_Left}, 0x4B},
      {{Qt::Key_Right}, 0x4D},
      {{Qt::Key_C}, 0x43},
      {{Qt::Key_S}, 0x53},
      {{Qt::Key_T}, 0x54},
      {{Qt::Key_R}, 0x52},
      {{Qt::Key_G}, 0x47},
      {{Qt::Key_W}, 0x57},
      {{Qt::Key_H}, 0x48},
      {{Qt::Key_P}, 0x50},
      {{Qt::Key_P, Qt::Key_H, Qt::Key_Left}, 0x50},
      {{Qt::Key_PageDown, Qt::Key_Left}, 0x4B},
      {{Qt::Key_C, Qt::Key_H}, 0x48},
      {{Qt::Key_Right, Qt::Key_S}, 0x53},
      {{Qt::Key_A}, 0},
  };
  for (const auto& c : cases) {
    // Lists the held key numbers, so a failure message identifies the combination.
    std::string keys;
    for (int k : c.held) keys += std::to_string(k) + " ";
    EXPECT_EQ(ReadKeyCombination(c.held), c.code) << keys;
  }
}

}  // namespace
