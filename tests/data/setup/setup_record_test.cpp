/*
 * Runs the set-up record code against a real table in a fresh folder. A test appends raw field
 * texts, lets SeekAndReadSetup turn them into the g_ arrays of system 0 or 1, and compares the
 * arrays or the text that WriteSetupRecord stores again. The write takes its values, and the type
 * name it files them under, from the arrays of system 0, so a test sets or reads these first.
 * Arrays, hardware configuration and hooks are globals, which is why the fixture resets them on
 * both sides of a test.
 */
#include "data/setup_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "data/hw_config.h"
#include "data/setup_arrays.h"
#include "data/work_buffers.h"
#include "setup_test_table.h"

namespace {

// Joins the values with commas so that several globals of different types compare as one string.
// The %g format keeps six significant digits: it prints 0.07 without binary rounding noise, and
// 12345.67 comes out as 12345.7.
std::string Str(std::initializer_list<double> values) {
  std::string out;
  for (double v : values) {
    if (!out.empty()) out += ",";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    out += buf;
  }
  return out;
}

// The globals outlive a test, so a value left by one would otherwise be seen by the next as a
// result of its own read.
class SetupRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSetupArrays();
    ResetHardwareConfig();
    GetSetupRecordHooks() = {};
  }
  void TearDown() override {
    // A hook may hold a reference to a local of the test body, such as the reset counter below.
    // That local is gone by now, so the hooks are dropped before anything else is torn down.
    GetSetupRecordHooks() = {};
    // The test of the defaults allocates the work buffers and leaves them to be freed here.
    FreeWorkBuffers();
    ResetHardwareConfig();
    ResetSetupArrays();
  }
};

// One stored field: what it holds in memory after reading, and what a write
// of that memory stores again.
struct RoundTripCase {
  const char* field;
  const char* stored;  // "" = blank
  // A function and not a value, because it has to look at the globals after the read of its own
  // case.
  std::function<std::string()> held;
  const char* expectHeld;
  // Differs from the stored text where the read limits or normalises the value: POINT 300 is held
  // as 250 and goes back as 250.
  const char* written;
};

TEST_F(SetupRecordTest, StoredToMemoryToStored) {
  // Some fields pack two facts. C_VALID adds 1 for channel C on and 2 for current mode, so 2 reads
  // as off with current mode. LIN_LOG 2 on A, B or D becomes 0 plus the SPL flag, while channel C
  // keeps the 2 itself. C_MUX 1 to 3 are held as 11 to 13 and 4 to 6 as 21 to 23, and 0 or blank
  // as 10. F1_FBW to F4_FBW and Q_RE are hundredths, with a stored Q_RE of 0 raised to 0.01.
  const RoundTripCase cases[] = {
      {"POINT", "300", [] { return Str({double(g_Points[0])}); }, "250", "250"},
      {"POINT", "5", [] { return Str({double(g_Points[0])}); }, "10", "10"},
      {"POINT", "120", [] { return Str({double(g_Points[0])}); }, "120", "120"},
      {"START_FREQ", "10", [] { return Str({double(g_StartFreq[0])}); }, "20", "20"},
      {"START_FREQ", "200", [] { return Str({double(g_StartFreq[0])}); }, "200", "200"},
      {"END_FREQ", "40000", [] { return Str({double(g_EndFreq[0])}); }, "30000", "30000"},
      {"END_FREQ", "99999", [] { return Str({double(g_EndFreq[0])}); }, "30000", "30000"},
      {"SWEEP_TIME", "0", [] { return Str({double(g_SweepTime[0])}); }, "42", "42"},
      {"SWEEP_TIME", "15", [] { return Str({double(g_SweepTime[0])}); }, "15", "15"},
      // detector, SPL
      {"A_LIN_LOG", "2", [] { return Str({double(g_ChLinLog[0][0]), double(g_ChSpl[0][0])}); }, "0,1", "2"},
      {"B_LIN_LOG", "1", [] { return Str({double(g_ChLinLog[0][1]), double(g_ChSpl[0][1])}); }, "1,0", "1"},
      {"D_LIN_LOG", "2", [] { return Str({double(g_ChLinLog[0][3]), double(g_ChSpl[0][3])}); }, "0,1", "2"},
      {"C_LIN_LOG", "2", [] { return Str({double(g_ChLinLog[0][2]), double(g_ChSpl[0][2])}); }, "2,0", "2"},
      // channel C on, current mode
      {"C_VALID", "3", [] { return Str({double(g_ChValid[0][2]), double(g_CurrentMode)}); }, "1,1", "3"},
      {"C_VALID", "2", [] { return Str({double(g_ChValid[0][2]), double(g_CurrentMode)}); }, "0,1", "2"},
      {"C_VALID", "1", [] { return Str({double(g_ChValid[0][2]), double(g_CurrentMode)}); }, "1,0", "1"},
      {"A_MUX", "3", [] { return Str({double(g_ChMux[0][0])}); }, "11", "1"},
      {"A_MUX", "2", [] { return Str({double(g_ChMux[0][0])}); }, "12", "2"},
      {"B_MUX", "3", [] { return Str({double(g_ChMux[0][1])}); }, "12", "2"},
      {"D_MUX", "1", [] { return Str({double(g_ChMux[0][3])}); }, "11", "1"},
      {"C_MUX", "3", [] { return Str({double(g_ChMux[0][2])}); }, "13", "3"},
      {"C_MUX", "4", [] { return Str({double(g_ChMux[0][2])}); }, "21", "4"},
      {"C_MUX", "6", [] { return Str({double(g_ChMux[0][2])}); }, "23", "6"},
      // An unassigned channel C stays unassigned.
      {"C_MUX", "0", [] { return Str({double(g_ChMux[0][2])}); }, "10", "0"},
      {"C_MUX", "", [] { return Str({double(g_ChMux[0][2])}); }, "10", "0"},
      // Hundredths survive a read and a write unchanged.
      {"F1_FBW", "7", [] { return Str({g_FilterFbw[0][0]}); }, "0.07", "7"},
      {"F2_FBW", "29", [] { return Str({g_FilterFbw[0][1]}); }, "0.29", "29"},
      {"F3_FBW", "57", [] { return Str({g_FilterFbw[0][2]}); }, "0.57", "57"},
      {"F4_FBW", "100", [] { return Str({g_FilterFbw[0][3]}); }, "1", "100"},
      {"Q_RE", "0", [] { return Str({g_QRe[0]}); }, "0.01", "1"},
      {"Q_RE", "7", [] { return Str({g_QRe[0]}); }, "0.07", "7"},
      {"Q_RE", "1234567", [] { return Str({g_QRe[0]}); }, "12345.7", "1234567"},
      {"F1_HAR", "13", [] { return Str({double(g_FilterHar[0][0])}); }, "5", "5"},
      {"F4_HAR", "12", [] { return Str({double(g_FilterHar[0][3])}); }, "12", "12"},
      {"SAVE", "9", [] { return Str({double(g_SaveFlags[0])}); }, "0", "0"},
      {"SAVE", "7", [] { return Str({double(g_SaveFlags[0])}); }, "7", "7"},
      {"RES_START", "-1", [] { return Str({double(g_ResStart[0])}); }, "-1", "-1"},
      {"SPL_OLD_B", "-1234", [] { return Str({double(g_SplOld[0][1])}); }, "-1234", "-1234"},
      {"CUR_GAIN", "6", [] { return Str({double(g_CurGain)}); }, "6", "6"},
      {"MEMO", "woofer 8 ohm", [] { return std::string(g_Memo[0]); }, "woofer 8 ohm               ", "woofer 8 ohm"},
      {"CHAIN", "NEXT", [] { return std::string(g_ChainType[0]); }, "NEXT        ", "NEXT"},
      {"HELP_FILE", "my help.htm", [] { return std::string(g_HelpFile[0]); }, "my help.htm", "my help.htm"},
      {"HELP_FILE", "help.htm x", [] { return std::string(g_HelpFile[0]); }, "help.htm", "help.htm"},
      {"HELP_FILE", "readme now", [] { return std::string(g_HelpFile[0]); }, "readme", "readme"},
      {"DAT_PATH", "/data/line 1/", [] { return std::string(g_DatPath[0]); }, "/data/line 1/", "/data/line 1/"},
      {"DAT_PATH", "/data/a  b", [] { return std::string(g_DatPath[0]); }, "/data/a", "/data/a"},
      {"DAT_PATH", "/data/x`y", [] { return std::string(g_DatPath[0]); }, "/data/x", "/data/x"},
      // A folder left empty or a bare drive is not set.
      {"DAT_PATH", "", [] { return std::string(g_DatPath[0]); }, "", ""},
      {"STAT_PATH", "C:", [] { return std::string(g_StatPath[0]); }, "", ""},
      {"STAT_PATH", "d:", [] { return std::string(g_StatPath[0]); }, "", ""},
      {"STAT_PATH", "/res/", [] { return std::string(g_StatPath[0]); }, "/res/", "/res/"},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = \"" + c.stored + "\"");
    // Cleared for each case, so that a value held from the case before cannot pass for one read
    // now.
    ResetSetupArrays();
    SetupTestTable table;
    std::map<std::string, std::string> values = {{"TYPE", "T1"}};
    // A blank case leaves the field out of the map, and append blanks whatever the map does not
    // name.
    if (*c.stored) values[c.field] = c.stored;
    table.append(values);
    ASSERT_EQ(SeekAndReadSetup(table.db(), "T1", 0), 0);
    EXPECT_EQ(c.held(), c.expectHeld);
    // The read has put T1 into g_TypeName[0], so this write finds the same record. The count of 1
    // shows that it was updated and not appended a second time.
    ASSERT_EQ(WriteSetupRecord(table.db()), 0);
    EXPECT_EQ(d4recCount(table.db()), 1);
    EXPECT_EQ(table.stored("T1", c.field), c.written);
  }
}

// In binary 0.29 * 100 is 28.999999999999996, so a write that cut off the fraction would store 28
// and lose another hundredth on later rounds. Five rounds make such a loss visible.
TEST_F(SetupRecordTest, FactorsDoNotDriftOverRepeatedSaves) {
  SetupTestTable table;
  table.append({{"TYPE", "T1"}, {"F1_FBW", "7"}, {"Q_RE", "29"}});
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(SeekAndReadSetup(table.db(), "T1", 0), 0);
    ASSERT_EQ(WriteSetupRecord(table.db()), 0);
  }
  EXPECT_EQ(table.stored("T1", "F1_FBW"), "7");
  EXPECT_EQ(table.stored("T1", "Q_RE"), "29");
}

TEST_F(SetupRecordTest, EachChannelFieldGoesToItsOwnElement) {
  SetupTestTable table;
  // The numbers differ within each group of channels, so a swapped element shows up. Fields not
  // named here are blank and read as 0, which gives the middle value of "1,0,3" for D_SMOOTH
  // below.
  table.append({{"TYPE", "T1"},
                {"A_THAU", "1"}, {"B_THAU", "2"}, {"C_THAU", "3"}, {"D_THAU", "4"},
                {"A_GAIN", "11"}, {"B_GAIN", "12"}, {"D_GAIN", "14"},
                {"A_DISP_R", "5"}, {"D_DISP_WIN", "6"},
                {"D_SMOOTH_A", "1"}, {"D_SMOOTH_C", "3"}, {"R_SMOOTH_D", "7"},
                {"MOVE_CUR_C", "-80"}, {"SPL_GAIN_D", "9"}});
  g_ChGain[1][2] = 99;  // channel C's gain is not part of the record
  // The last argument is the system, which is the first index of the arrays: 1 fills
  // g_ChThau[1][...] and leaves g_ChThau[0][...] alone.
  ASSERT_EQ(SeekAndReadSetup(table.db(), "T1", 1), 0);
  EXPECT_EQ(Str({double(g_ChThau[1][0]), double(g_ChThau[1][1]), double(g_ChThau[1][2]), double(g_ChThau[1][3])}),
            "1,2,3,4");
  EXPECT_EQ(Str({double(g_ChGain[1][0]), double(g_ChGain[1][1]), double(g_ChGain[1][2]), double(g_ChGain[1][3])}),
            "11,12,99,14");
  EXPECT_EQ(g_ChDispR[1][0], 5);
  EXPECT_EQ(g_ChDispWin[1][3], 6);
  EXPECT_EQ(Str({double(g_DSmooth[1][0]), double(g_DSmooth[1][1]), double(g_DSmooth[1][2])}), "1,0,3");
  EXPECT_EQ(g_RSmooth[1][3], 7);
  EXPECT_EQ(g_MoveCur[1][2], -80);
  EXPECT_EQ(g_SplGain[1][3], 9);
  // System 0 is untouched by a read into system 1.
  EXPECT_EQ(g_ChThau[0][3], 0);
  EXPECT_EQ(g_TypeName[0][0], '\0');
  // The name is held padded with blanks to 12 characters, however short it was when stored.
  EXPECT_STREQ(g_TypeName[1], "T1          ");
}

TEST_F(SetupRecordTest, OlderLayoutGivesTheFallbacksOfTheLaterFields) {
  // Builds a table that ends just before PULS_START, the field at index 93 of the full list, so 93
  // fields remain.
  std::vector<Field4Info> older;
  for (const Field4Info& f : SetupTableFields()) {
    if (f.name == "PULS_START") break;
    older.push_back(f);
  }
  ASSERT_EQ(older.size(), 93u);
  SetupTestTable table(older);
  table.append({{"TYPE", "OLD"}, {"POINT", "100"}, {"LOUD_TEST", "12"}});
  // None of these starting values equals its fallback, so the checks below pass only if the read
  // really assigns the fields that the table lacks.
  g_PulsStart[0] = g_PulsEnd[0] = 7;
  g_F2Gain[0] = g_F4Gain[0] = g_QHigh[0] = g_MoveCur[0][3] = g_SweepRev[0] = 1;
  g_SaveFlags[0] = 3;
  g_CurGain = 3;
  std::strcpy(g_HelpFile[0], "x.htm");
  std::strcpy(g_DatPath[0], "/d/");
  ASSERT_EQ(SeekAndReadSetup(table.db(), "OLD", 0), 0);
  EXPECT_EQ(g_Points[0], 100);
  EXPECT_EQ(g_LoudTest[0], 12);
  EXPECT_EQ(g_PulsStart[0], -1);
  EXPECT_EQ(g_PulsEnd[0], -1);
  EXPECT_EQ(g_F2Gain[0], 0);
  EXPECT_EQ(g_F4Gain[0], 0);
  EXPECT_EQ(g_QHigh[0], 0);
  // A missing Q_RE field gives 1.0, which is not the same as a stored 0: that one is read as 0.01.
  EXPECT_DOUBLE_EQ(g_QRe[0], 1.0);
  EXPECT_EQ(g_MoveCur[0][3], 0);
  EXPECT_EQ(g_SaveFlags[0], 0);
  EXPECT_EQ(g_CurGain, 0);
  EXPECT_EQ(g_SweepRev[0], 0);
  EXPECT_STREQ(g_HelpFile[0], "");
  EXPECT_STREQ(g_DatPath[0], "");
  // Writing into a table that lacks fields is refused, and nothing is stored.
  ASSERT_EQ(WriteSetupRecord(table.db()), 1);
  EXPECT_EQ(d4recCount(table.db()), 1);
}

// The results tell the reasons apart: 0 is found, 7 is no such type, and 1 is a call that cannot
// work, with no table or a system other than 0 and 1.
TEST_F(SetupRecordTest, SeekNeedsTheWholeName) {
  SetupTestTable table;
  EXPECT_EQ(SeekAndReadSetup(table.db(), "ANY", 0), 7);  // empty table
  table.append({{"TYPE", "ABCD"}, {"POINT", "100"}});
  table.append({{"TYPE", "XY"}, {"POINT", "200"}});
  g_Points[0] = 33;
  // ABC is a beginning of the stored ABCD, ABCDE runs past it, and B sorts between the two
  // records. A seek that settled for a partial or next greater key would accept one of them.
  EXPECT_EQ(SeekAndReadSetup(table.db(), "ABC", 0), 7);
  EXPECT_EQ(SeekAndReadSetup(table.db(), "ABCDE", 0), 7);
  EXPECT_EQ(SeekAndReadSetup(table.db(), "B", 0), 7);
  // A failed seek changes nothing in memory: the 33 set before is still there and the type name is
  // still empty.
  EXPECT_EQ(g_Points[0], 33);
  EXPECT_EQ(g_TypeName[0][0], '\0');
  // Trailing blanks do not count, so a name taken padded from g_TypeName finds its record as well.
  EXPECT_EQ(SeekAndReadSetup(table.db(), "XY          ", 0), 0);
  EXPECT_EQ(g_Points[0], 200);
  EXPECT_EQ(SeekAndReadSetup(table.db(), "ABCD", 0), 0);
  EXPECT_EQ(g_Points[0], 100);
  EXPECT_EQ(SeekAndReadSetup(nullptr, "ABCD", 0), 1);
  EXPECT_EQ(SeekAndReadSetup(table.db(), "ABCD", 2), 1);
}

TEST_F(SetupRecordTest, NewTypeIsAppendedWithUnusedFieldsBlank) {
  SetupTestTable table;
  table.append({{"TYPE", "FIRST"}});
  SetDefaultSetup();
  std::strcpy(g_TypeName[0], "NEW TYPE");
  // Held in tenths and stored twice: OUT_LEVEL2 gets 957 and OUT_LEVEL the whole part, 957 / 10 =
  // 95, cut and not rounded.
  g_OutLevel2[0] = 957;
  // Set to 1 so that the blank SWEEP_REV below proves the field is left out of the write, and not
  // merely that its value was zero.
  g_SweepRev[0] = 1;
  ASSERT_EQ(WriteSetupRecord(table.db()), 0);
  EXPECT_EQ(d4recCount(table.db()), 2);
  EXPECT_EQ(table.stored("NEW TYPE", "TYPE"), "NEW TYPE");
  EXPECT_EQ(table.stored("NEW TYPE", "OUT_LEVEL"), "95");
  EXPECT_EQ(table.stored("NEW TYPE", "OUT_LEVEL2"), "957");
  EXPECT_EQ(table.stored("NEW TYPE", "OUT_CH"), "0");
  // These fields exist in the table but the write gives them no value. They have to stay blank and
  // not become 0, since the two differ for a program that reads the table.
  for (const char* unused : {"C_GAIN", "PULS_POS", "D_SMOOTHC2", "R_SMOOTHC2", "F3_DISP", "IO_8_15", "FAVE_START",
                             "FAVE_END", "FAVE_REF", "F3_GAIN", "AVE_HIGH", "AVE_LOW", "SWEEP_REV", "EBP_HIGH",
                             "EBP_LOW", "EBP_TYPE"}) {
    EXPECT_EQ(table.stored("NEW TYPE", unused), "") << unused;
  }
  // Saving again updates the same record.
  g_Points[0] = 77;
  ASSERT_EQ(WriteSetupRecord(table.db()), 0);
  EXPECT_EQ(d4recCount(table.db()), 2);
  EXPECT_EQ(table.stored("NEW TYPE", "POINT"), "77");
  // The other record keeps its blank POINT, so neither the append nor the update ran into it.
  EXPECT_EQ(table.stored("FIRST", "POINT"), "");
}

TEST_F(SetupRecordTest, RefusedValueStoresNothing) {
  SetupTestTable table;
  table.append({{"TYPE", "T1"}, {"POINT", "100"}, {"MEMO", "kept"}});
  // The bytes of the file before the refused writes, to be compared with the file after them.
  const std::string before = table.folder().read("O6SETUP.DBF");

  // An existing record: nothing of it changes.
  ASSERT_EQ(SeekAndReadSetup(table.db(), "T1", 0), 0);
  // This change could be stored on its own. It must be held back too, because one value that does
  // not fit refuses the whole record.
  std::strcpy(g_Memo[0], "changed");
  g_SweepTime[0] = 1000;  // too wide for SWEEP_TIME
  EXPECT_EQ(WriteSetupRecord(table.db()), 1);
  // A new record: nothing is appended.
  std::strcpy(g_TypeName[0], "T2");
  EXPECT_EQ(WriteSetupRecord(table.db()), 1);
  // Back to a width that fits, so that the next refusal can come only from the factor. 1e300 times
  // 100 has no text that fits the field.
  g_SweepTime[0] = 30;
  g_FilterFbw[0][2] = 1e300;
  EXPECT_EQ(WriteSetupRecord(table.db()), 1);

  // Brings anything still held in memory into the file, so that the comparison below would also
  // catch a change that had not been written yet.
  ASSERT_EQ(d4flush(table.db()), 0);
  EXPECT_EQ(d4recCount(table.db()), 1);
  EXPECT_EQ(table.stored("T1", "MEMO"), "kept");
  EXPECT_EQ(table.folder().read("O6SETUP.DBF").substr(32), before.substr(32));  // past the header's date
  EXPECT_EQ(WriteSetupRecord(nullptr), 1);
}

// The values set first fall into two groups: name, help file, gain, reference channel, F2 and F4
// gain, current gain and mode survive the defaults, while the SPL settings of channel B are
// cleared. System 1 is not touched.
TEST_F(SetupRecordTest, DefaultsOfANewTypeAndWhatTheyKeep) {
  std::strcpy(g_TypeName[0], "KEEP");
  std::strcpy(g_HelpFile[0], "help.htm");
  g_ChGain[0][0] = 9;
  g_CRefCh[0] = 1;
  g_F2Gain[0] = g_F4Gain[0] = 1;
  g_CurGain = 3;
  g_CurrentMode = 1;
  g_ChSpl[0][1] = 1;
  g_SplOffsetDb[0][1] = 2.5;
  g_SplRange[0][1] = 4;
  g_SplOld[0][1] = 40;
  g_Points[1] = 99;
  int resets = 0;
  // Counts the calls: one from the run without work buffers and one from the run with them, so 2
  // in the end.
  GetSetupRecordHooks().resetTypeState = [&] { ++resets; };
  SetDefaultSetup();  // without work buffers
  AllocWorkBuffers();
  // 2000 and 1000 are neither of the empty values, so a row shows whether it was emptied or kept.
  std::fill_n(upper_limit_x, WorkBuffers::upper_limit_x, int16_t{2000});
  std::fill_n(lower_limit_x, WorkBuffers::lower_limit_x, int16_t{1000});

  SetDefaultSetup();
  EXPECT_EQ(resets, 2);
  // Limits of system 0 (channels, second and third limit) empty; system 1's kept.
  for (int row = 0; row < 12; ++row) {
    // Rows are 250 points long. Rows 0 to 3 are the channels of system 0 and 4 to 7 those of
    // system 1, 8 and 9 are the second and third limit of system 0, and 10 and 11 those of system
    // 1.
    const bool system0 = row < 4 || row == 8 || row == 9;
    for (int p : {0, 249}) {
      // An empty envelope has its upper limit at 0 and its lower limit at 4095. The first and the
      // last point of the row stand for the whole of it.
      EXPECT_EQ(upper_limit_x[row * 250 + p], system0 ? 0 : 2000) << row;
      EXPECT_EQ(lower_limit_x[row * 250 + p], system0 ? 4095 : 1000) << row;
    }
  }
  EXPECT_STREQ(g_TypeName[0], "KEEP");
  EXPECT_STREQ(g_HelpFile[0], "help.htm");
  EXPECT_EQ(g_ChGain[0][0], 9);
  EXPECT_EQ(g_CRefCh[0], 1);
  EXPECT_EQ(g_F2Gain[0] + g_F4Gain[0], 2);
  EXPECT_EQ(g_CurGain, 3);
  EXPECT_EQ(g_CurrentMode, 1);
  EXPECT_EQ(g_Points[1], 99);
  EXPECT_EQ(Str({double(g_Points[0]), double(g_StartFreq[0]), double(g_EndFreq[0]), double(g_SweepTime[0]),
                 double(g_OutLevel2[0]), double(g_SenFreq[0]), double(g_ResStart[0]), double(g_ResEnd[0]),
                 double(g_PulsStart[0]), double(g_PulsEnd[0])}),
            "250,20,20000,30,950,1000,-1,-1,-1,-1");
  EXPECT_EQ(Str({double(g_ChMux[0][0]), double(g_ChMux[0][1]), double(g_ChMux[0][2]), double(g_ChMux[0][3])}),
            "11,12,0,11");
  // Channel C's input and the Q_RE factor both start at 0 in memory. They come back from a stored
  // record as 10 and 0.01, as the next test shows.
  EXPECT_EQ(Str({double(g_ChValid[0][2]), double(g_FilterHar[0][1]), g_FilterFbw[0][3], g_QRe[0]}), "1,1,1,0");
  EXPECT_EQ(Str({double(g_ChSpl[0][1]), g_SplOffsetDb[0][1], double(g_SplRange[0][1]), double(g_SplOld[0][1])}),
            "0,0,0,0");
  EXPECT_STREQ(g_DatPath[0], "");
  EXPECT_STREQ(g_StatPath[0], "");
}

TEST_F(SetupRecordTest, NewTypeStoredAndReadBackKeepsItsValues) {
  SetupTestTable table;
  SetDefaultSetup();
  std::strcpy(g_TypeName[0], "FRESH");
  // SetDefaultSetup leaves the mode as it finds it, and C_VALID is built from the mode, so it is
  // fixed here.
  g_CurrentMode = 0;
  ASSERT_EQ(WriteSetupRecord(table.db()), 0);
  // Empties memory, so the values checked below can come only from the table.
  ResetSetupArrays();
  ASSERT_EQ(SeekAndReadSetup(table.db(), "FRESH", 0), 0);
  EXPECT_EQ(Str({double(g_Points[0]), double(g_StartFreq[0]), double(g_EndFreq[0]), double(g_SweepTime[0]),
                 double(g_OutLevel2[0]), double(g_ResStart[0]), double(g_PulsEnd[0])}),
            "250,20,20000,30,950,-1,-1");
  EXPECT_EQ(Str({double(g_ChMux[0][0]), double(g_ChMux[0][1]), double(g_ChMux[0][2]), double(g_ChMux[0][3])}),
            "11,12,10,11");
  EXPECT_EQ(Str({g_FilterFbw[0][0], double(g_FilterHar[0][0]), g_QRe[0]}), "1,1,0.01");
  EXPECT_EQ(table.stored("FRESH", "C_MUX"), "0");
  EXPECT_STREQ(g_DatPath[0], "");
}

// The two hooks return different numbers, so g_RangeC shows which of them was asked: 5 for
// voltage, 9 for current. Without enabled ranges, or with channel C off, the old range stays.
TEST_F(SetupRecordTest, ChannelCRangeIsChosenAgainAfterReading) {
  SetupTestTable table;
  table.append({{"TYPE", "VOLT"}, {"C_VALID", "1"}});
  table.append({{"TYPE", "CURR"}, {"C_VALID", "3"}});
  table.append({{"TYPE", "OFF"}, {"C_VALID", "0"}});
  auto& hooks = GetSetupRecordHooks();
  hooks.selectImpedanceRangeVoltage = [] { return 5; };
  hooks.selectImpedanceRangeCurrent = [] { return 9; };

  g_RangeC = 1;
  ASSERT_EQ(SeekAndReadSetup(table.db(), "VOLT", 0), 0);
  EXPECT_EQ(g_RangeC, 1);  // input ranges not enabled
  g_HwRanges = 1;
  ASSERT_EQ(SeekAndReadSetup(table.db(), "VOLT", 0), 0);
  EXPECT_EQ(g_RangeC, 5);
  ASSERT_EQ(SeekAndReadSetup(table.db(), "CURR", 0), 0);
  EXPECT_EQ(g_RangeC, 9);
  // Neither hook returns 2, so finding it again after the read means that no range was chosen for
  // the channel that is off.
  g_RangeC = 2;
  ASSERT_EQ(SeekAndReadSetup(table.db(), "OFF", 0), 0);
  EXPECT_EQ(g_RangeC, 2);
}

// Other programs read this table by position and width, so a field added, moved or resized breaks
// the totals here. The 1092 is the sum of the field widths without the one byte for the deletion
// mark that dBASE puts before each record.
TEST_F(SetupRecordTest, FieldListHasTheRecordLayout) {
  const auto& fields = SetupTableFields();
  ASSERT_EQ(fields.size(), 123u);
  int width = 0, text = 0;
  for (const Field4Info& f : fields) {
    width += f.len;
    // The comparison counts as 1 for a text field and 0 for a number.
    text += f.type == 'C';
    EXPECT_EQ(f.dec, 0);
  }
  EXPECT_EQ(width, 1092);
  EXPECT_EQ(text, 6);
  EXPECT_EQ(fields.front().name, "TYPE");
  EXPECT_EQ(fields[47].name, "F1_HAR");
  EXPECT_EQ(fields[93].name, "PULS_START");
  EXPECT_EQ(fields.back().name, "CUR_GAIN");
}

TEST(TypeFolderTest, TrimRules) {
  // A folder is cut to 254 characters: 250 plus the seven letters is 257, so the last three go. A
  // single blank inside stays, blanks at the end are dropped, and a drive with a path behind it is
  // kept, unlike a bare "C:".
  EXPECT_EQ(TrimTypeFolder(std::string(250, 'a') + "bcdefgh"), std::string(250, 'a') + "bcde");
  EXPECT_EQ(TrimTypeFolder("/a b" + std::string(250, ' ')), "/a b");
  EXPECT_EQ(TrimTypeFolder(std::string(253, 'a') + " "), std::string(253, 'a'));
  EXPECT_EQ(TrimTypeFolder("   "), "");
  EXPECT_EQ(TrimTypeFolder("c:/data"), "c:/data");
  // Blanks and dots inside a help file name stay, even before the last extension. What follows the
  // extension goes, here two blanks.
  EXPECT_EQ(TrimHelpFile("a b.c d.htm  "), "a b.c d.htm");
  EXPECT_EQ(TrimHelpFile(""), "");
}

}  // namespace
