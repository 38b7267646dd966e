/*
 * Checks the path of a microphone calibration from two small files into global tables and on into
 * level words. The fixture points g_StartFolder at a temporary folder, SwitchOn writes the files
 * there, and ReadMicCalibration loads them for the correction functions. The tables are global, so
 * the fixture resets them before each test, and a changed file takes effect only after another
 * read.
 */
#include <gtest/gtest.h>

#include "app/host/scripted_host.h"
#include "data/app_files.h"
#include "data/mic_calibration.h"
#include "data/setup_arrays.h"
#include "support/temp_folder.h"

namespace {

class MicCalibration : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetMicCalibration();
    ResetSetupArrays();
    g_StartFolder = folder.path().string();
  }
  void SwitchOn(int mic, const std::string& table) {
    folder.write(MicOrgFile(mic), "/home/op/cal files/mic " + std::to_string(mic) + ".txt\nON");
    folder.write(MicCalTableFile(mic), table);
  }
  TempFolder folder;
  host::ScopedScriptedHost h;
};

}  // namespace

TEST_F(MicCalibration, LoadsTheTableWithItsReferenceLevel) {
  SwitchOn(0, "*Sens -38.5\r\n100 1.0\r\n1000 -2.0\r\n");
  EXPECT_EQ(ReadMicCalibration(0), 0);
  EXPECT_TRUE(MicTableLoaded(0));
  EXPECT_FLOAT_EQ(g_MicRefLevel[0], -38.5f);
  EXPECT_FLOAT_EQ(g_MicCalFreq[0][1], 1000.0f);
  EXPECT_FLOAT_EQ(g_MicCalDb[0][1], -2.0f);
  // The entry behind the last point stays 0, which marks the end of a table shorter than the
  // array.
  EXPECT_EQ(g_MicCalFreq[0][2], 0.0f);
  EXPECT_FALSE(MicTableLoaded(1)) << "no MicOrg2.txt: no calibration";
  EXPECT_EQ(ReadMicCalibration(1), 0);
  // Index 2 is outside the two microphones and is an error, while a missing switch file for
  // microphone 2 is a normal state and returns 0.
  EXPECT_EQ(ReadMicCalibration(2), 1);
}

TEST_F(MicCalibration, SwitchAndMissingFiles) {
  struct Case {
    const char* org;
    bool writeTable;
    int result;
    bool loaded;
    size_t warnings;
  } cases[] = {
      {"/cal/mic1.txt\nOFF", true, 0, false, 0},
      {"/cal/my mic.txt\nON", true, 0, true, 0},  // a blank in the path keeps the switch
      {"/cal/mic1.txt\non", true, 0, true, 0},
      {"/cal/mic1.txt", true, 0, false, 0},  // the path alone, before the dialog's OK
      {"/cal/mic1.txt\nON", false, 1, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.org);
    h.events.clear();
    // Removes the table of the row before; otherwise the last row would still find one and give no
    // warning.
    std::filesystem::remove(folder.path() / MicCalTableFile(0));
    folder.write(MicOrgFile(0), c.org);
    if (c.writeTable) folder.write(MicCalTableFile(0), "100 1\n");
    EXPECT_EQ(ReadMicCalibration(0), c.result);
    EXPECT_EQ(MicTableLoaded(0), c.loaded);
    EXPECT_EQ(h.messages().size(), c.warnings);
  }
}

TEST_F(MicCalibration, ReadsAtMost500PointsAndAFirstFrequencyOfZeroIsNoTable) {
  std::string table;
  for (int i = 1; i <= 600; ++i) table += std::to_string(i * 10) + " 0.5\n";
  SwitchOn(0, table);
  ReadMicCalibration(0);
  // Points lie 10 Hz apart, so index 499 holds the 500th, 500 * 10 = 5000; the other 100 lines are
  // dropped.
  EXPECT_FLOAT_EQ(g_MicCalFreq[0][499], 5000.0f);
  SwitchOn(0, "0 1.0\n100 2.0\n");
  ReadMicCalibration(0);
  EXPECT_FALSE(MicTableLoaded(0));
}

TEST_F(MicCalibration, CorrectionIsTheFirstPointAtOrAboveTheFrequency) {
  SwitchOn(0, "100 1.0\n1000 -2.0\n");
  ReadMicCalibration(0);
  const float freqs[] = {50, 100, 101, 1000, 20000};
  const float expected[] = {1.0f, 1.0f, -2.0f, -2.0f, -2.0f};  // above the last point: the last point
  // The same index goes into each call by reference, and the frequencies are asked in rising
  // order.
  int index = 0;
  for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(MicCorrectionAt(0, freqs[i], index), expected[i]) << freqs[i];
}

TEST(MicCorrection, LevelWordTable) {
  struct Case {
    int16_t word;
    float db;
    bool linear, spl;
    int16_t out;
  } cases[] = {
      {2000, 1.0f, false, false, 2051},  {2000, -1.0f, false, false, 1949}, {4090, 1.0f, false, false, 4095},
      {10, -1.0f, false, false, 0},      {2000, 6.0f, false, true, 2000},   {1000, 6.0f, true, false, 1996},
      {4000, 6.0f, true, false, 4095},
  };
  // One dB moves a word by 51 steps unless linear is set, where 6 dB roughly doubles it. Results
  // stay within 0..4095: 4090 + 51 gives 4095 and 10 - 51 gives 0. With spl set the word is
  // unchanged.
  for (const auto& c : cases)
    EXPECT_EQ(CorrectLevelWord(c.word, c.db, c.linear, c.spl), c.out) << c.word << " " << c.db;
}

TEST_F(MicCalibration, OnlyMicrophoneInputsOfChannelsABDAreCorrected) {
  SwitchOn(0, "100 1.0\n");
  SwitchOn(1, "100 -1.0\n");
  ReadMicCalibration(0);
  ReadMicCalibration(1);
  int16_t a[2] = {2000, 2000}, b[2] = {2000, 2000}, c[2] = {2000, 2000}, d[2] = {2000, 2000};
  int16_t* curves[4] = {a, b, c, d};
  const float freq[2] = {50, 100};
  g_ChMux[0][0] = 11;  // microphone 1
  g_ChMux[0][1] = 13;  // not a microphone
  g_ChMux[0][2] = 11;  // channel C: never corrected
  g_ChMux[0][3] = 12;  // microphone 2
  // Each table has one point, so 50 Hz and 100 Hz get the same correction: +1 dB on a, -1 dB on d.
  ApplyMicCalibrationTo(curves, freq, 2, 0);
  EXPECT_EQ(a[0], 2051);
  EXPECT_EQ(b[1], 2000);
  EXPECT_EQ(c[0], 2000);
  EXPECT_EQ(d[1], 1949);
}
