// Curve records: text layout of the points, the code table, reading a type's
// curves with its presence flags, the SPL raise of stored curves, deleting,
// and the tables as other programs read and write them.

#include "data/curve_records.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <numeric>
#include <vector>

#include "data/setup_record.h"
#include "tables_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kType = "SPK-100";

// Opens the set-up and curve tables in the test's folder and allocates the work buffers, which
// have to exist before a row is filled. Both systems start with the full 250 points.
class CurveRecordsTest : public TablesFixture {
 protected:
  void SetUp() override {
    TablesFixture::SetUp();
    host.yesNoAnswers = {0, 0};
    ASSERT_EQ(OpenSetupDatabases(), 0);
    AllocWorkBuffers();
    g_Points[0] = g_Points[1] = 250;
    std::snprintf(g_TypeName[0], sizeof g_TypeName[0], "%s", kType);
  }

  // Rows keep their distance of 250 even when g_Points is smaller. In the limit buffers rows 0 to
  // 3 and 4 to 7 are the channels of systems 0 and 1, 8 and 9 the second and third limit of system
  // 0, and 10 and 11 those of system 1.
  static int16_t* Row(int16_t* buffer, int row) { return buffer + 250 * row; }

  // The stored text of a field of the record with this key.
  std::string Stored(const std::string& key, const char* field) {
    // The seek makes this the current record of the table. The text comes back with its padding,
    // because the tests check the blanks too.
    EXPECT_EQ(d4seek(g_dbCurve, key), 0) << key;
    return f4str(d4field(g_dbCurve, field));
  }

  // A record with raw field texts.
  void AppendRaw(const std::map<std::string, std::string>& values) {
    // Goes around WriteCurveRecord, so that a record can hold texts which that function would not
    // produce.
    ASSERT_EQ(d4appendStart(g_dbCurve, 0), 0);
    ASSERT_EQ(d4blank(g_dbCurve), 0);
    for (const auto& [name, text] : values) ASSERT_EQ(f4assign(d4field(g_dbCurve, name), text), 0) << name;
    ASSERT_EQ(d4append(g_dbCurve), 0);
  }

  void WriteChannelLimits(const char* name) {
    // The codes come in pairs, upper then lower: 4 and 5 are channel 0, and 10 and 11 are channel
    // 3. The second argument of the write is this channel, whereas in ReadCurveRecord it is the
    // system. The points come from rows 0 to 3.
    for (int code = 4; code <= 11; ++code) ASSERT_EQ(WriteCurveRecord(name, (code - 4) / 2, code), 0) << code;
  }
};

// The text of n points: each value left-justified in 4 characters.
std::string PointsText(const std::vector<int>& values) {
  std::string text;
  for (int v : values) {
    std::string t = std::to_string(v);
    // Pads to the full width. It would also cut a longer number, so the values passed in must have
    // at most four characters.
    t.resize(4, ' ');
    text += t;
  }
  return text;
}

TEST_F(CurveRecordsTest, KeysAndPrefixes) {
  // A key is a two-letter prefix for the code and the name padded or cut to 12 characters, 14 in
  // all. Code 25 ignores the name it is given and uses a fixed one, so that record is shared by
  // every type.
  EXPECT_EQ(CurveKey(4, "SPK-100"), "uaSPK-100     ");
  EXPECT_EQ(CurveKey(11, "A-NAME-LONGER-THAN-12"), "ldA-NAME-LONGE");
  EXPECT_EQ(CurveKey(25, "anything"), "c0CorrectOutA ");
  // Codes 20 and 21 share the records of 0 and 17. They differ in the buffer that is written, as a
  // later test shows.
  EXPECT_EQ(CurveKey(20, "X"), CurveKey(0, "X"));
  EXPECT_EQ(CurveKey(21, "X"), CurveKey(17, "X"));
  EXPECT_EQ(std::string(CurvePrefix(26)), "");
  EXPECT_EQ(CurveKey(4, "SPK-100").size(), 14u);
}

TEST_F(CurveRecordsTest, PointTextLayoutFiftyPointsPerFieldFourCharactersEach) {
  int16_t* ua = Row(upper_limit_x, 0);
  // Rises from 7 to 7 + 16 * 249 = 3991, so a misplaced point is noticed and each value still fits
  // four characters.
  for (int i = 0; i < 250; ++i) ua[i] = static_cast<int16_t>(7 + 16 * i);
  // Four digits fill the slot, leaving no blank before the next point: a reader has to go by
  // position. Point 10 starts at character 40.
  ua[10] = 4095;
  ASSERT_EQ(WriteCurveRecord(kType, 0, 4), 0);
  const std::string key = CurveKey(4, kType);
  std::vector<int> expected(ua, ua + 250);
  const char* fields[] = {"DATA1", "DATA2", "DATA3", "DATA4", "DATA5"};
  for (int f = 0; f < 5; ++f) {
    EXPECT_EQ(Stored(key, fields[f]),
              PointsText(std::vector<int>(expected.begin() + 50 * f, expected.begin() + 50 * f + 50)))
        << fields[f];
  }
  EXPECT_EQ(Stored(key, "DATA1").substr(0, 8), "7   23  ");
  EXPECT_EQ(Stored(key, "DATA1").substr(40, 4), "4095");
  // A plain limit curve has no use for these two fields, so they stay blank and are not written as
  // 0.
  EXPECT_EQ(Stored(key, "LIN_LOG"), " ");
  EXPECT_EQ(Stored(key, "MAX"), "    ");
  const std::string oldData3 = Stored(key, "DATA3");
  const std::string oldData4 = Stored(key, "DATA4");
  const std::string oldData5 = Stored(key, "DATA5");

  // Fewer points rewrite the fields they use; the rest of the last used field
  // is blank, the fields beyond it keep their old text.
  struct Case {
    int points;
    int fullFields;
  };
  // 100 points end exactly with DATA2, so DATA3 keeps its old text. 120 points put 20 into DATA3,
  // which is 80 characters followed by 120 blanks.
  for (const Case& c : {Case{100, 2}, Case{120, 2}}) {
    SCOPED_TRACE(c.points);
    g_Points[0] = static_cast<int16_t>(c.points);
    for (int i = 0; i < 250; ++i) ua[i] = 1;
    ASSERT_EQ(WriteCurveRecord(kType, 0, 4), 0);
    // The shorter curve went into the same record, found by its key.
    EXPECT_EQ(d4recCount(g_dbCurve), 1);
    EXPECT_EQ(Stored(key, "DATA1"), PointsText(std::vector<int>(50, 1)));
    EXPECT_EQ(Stored(key, "DATA2"), PointsText(std::vector<int>(50, 1)));
    if (c.points == 100) {
      EXPECT_EQ(Stored(key, "DATA3"), oldData3);
    } else {
      EXPECT_EQ(Stored(key, "DATA3"), PointsText(std::vector<int>(20, 1)) + std::string(120, ' '));
    }
    EXPECT_EQ(Stored(key, "DATA4"), oldData4);
    EXPECT_EQ(Stored(key, "DATA5"), oldData5);
  }

  // Reading 100 points takes only those: the rest of the row is untouched.
  g_Points[1] = 100;
  // Row 4 is the first channel of system 1. The record was written from system 0, but its key
  // holds no system, so either one can read it.
  int16_t* ua1 = Row(upper_limit_x, 4);
  // No stored point can read as -5, so it marks what the read left alone.
  std::fill(ua1, ua1 + 250, int16_t{-5});
  ASSERT_EQ(ReadCurveRecord(kType, 1, 4), 0);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(ua1[i], 1) << i;
  for (int i = 100; i < 250; ++i) ASSERT_EQ(ua1[i], -5) << i;
}

TEST_F(CurveRecordsTest, StoredPointsAreReadAsDecimalsClampedToLevelRange) {
  g_Points[0] = 9;
  // In slots of four this is 9999, -1, 12 after two blanks, ab, blank, 4095, 12ab, +7 and 0042.
  // Digits count up to the first other character, text without digits gives 0, and the result is
  // held to 0..4095.
  AppendRaw({{"TYPE", CurveKey(4, kType)}, {"DATA1", "9999-1    12ab      409512ab+7  0042"}});
  ASSERT_EQ(ReadCurveRecord(kType, 0, 4), 0);
  const std::vector<int16_t> got(upper_limit_x, upper_limit_x + 9);
  EXPECT_EQ(got, (std::vector<int16_t>{4095, 0, 12, 0, 0, 4095, 12, 7, 42}));
  // A level word outside 0..4095 in memory is stored clamped, never as a
  // text that runs into the next point.
  upper_limit_x[0] = -1000;
  // 30000 has five digits and would push each point behind it out of its slot, so it is stored as
  // 4095, and -1000 as 0.
  upper_limit_x[1] = 30000;
  ASSERT_EQ(WriteCurveRecord(kType, 0, 4), 0);
  EXPECT_EQ(Stored(CurveKey(4, kType), "DATA1").substr(0, 8), "0   4095");
}

TEST_F(CurveRecordsTest, TypeWithoutSecondAndThirdLimitsReadsWithEmptyEnvelopes) {
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; i < 250; ++i) {
      Row(upper_limit_x, r)[i] = static_cast<int16_t>(3000 + r);
      Row(lower_limit_x, r)[i] = static_cast<int16_t>(1000 + r);
    }
  }
  WriteChannelLimits(kType);
  // Rows 8 to 11 get a mark that is neither a limit nor an empty value, to show how far the read
  // goes.
  for (int r = 8; r < 12; ++r) {
    std::fill(Row(upper_limit_x, r), Row(upper_limit_x, r) + 250, int16_t{555});
    std::fill(Row(lower_limit_x, r), Row(lower_limit_x, r) + 250, int16_t{555});
  }
  // Set beforehand, because the read has to clear the flag of a record that is missing and not
  // just leave it.
  g_ThreeLimit[1] = 1;
  g_HasCompCurve[1] = g_HasMasterData[1] = g_HasMasterTest = g_HasMasterComp[1] = g_HasBestFitRef = 1;
  g_Points[1] = 200;
  std::vector<std::pair<int, int>> autoRange;
  GetCurveRecordHooks().autoRangeSplScale = [&](int s, int mode) { autoRange.emplace_back(s, mode); };

  // Missing second and third limits are no failure: the read still returns 0, unlike a missing
  // channel limit.
  ASSERT_EQ(ReadTypeCurves(kType, 1, 1), 0);
  EXPECT_EQ(g_ThreeLimit[1], 0);
  EXPECT_EQ(g_HasCompCurve[1] + g_HasMasterData[1] + g_HasMasterTest + g_HasMasterComp[1] + g_HasBestFitRef, 0);
  EXPECT_EQ(g_HasInputCorr[1][0] + g_HasInputCorr[1][1] + g_HasInputCorr[1][2] + g_HasCorrectOut[0], 0);
  // The hook is called once and gets the system and the last argument of the read.
  EXPECT_EQ(autoRange, (std::vector<std::pair<int, int>>{{1, 1}}));
  for (int ch = 0; ch < 4; ++ch) {
    EXPECT_EQ(Row(upper_limit_x, 4 + ch)[199], 3000 + ch);
    EXPECT_EQ(Row(lower_limit_x, 4 + ch)[0], 1000 + ch);
  }
  // System 1's second and third rows (10, 11): the first 200 points empty.
  for (int r : {10, 11}) {
    EXPECT_EQ(Row(upper_limit_x, r)[0], 0);
    // Emptying stops at g_Points[1], which is 200, so index 199 is the last one changed and 200
    // still holds the mark.
    EXPECT_EQ(Row(upper_limit_x, r)[199], 0);
    EXPECT_EQ(Row(upper_limit_x, r)[200], 555);
    EXPECT_EQ(Row(lower_limit_x, r)[199], 4095);
    EXPECT_EQ(Row(lower_limit_x, r)[200], 555);
  }
  // System 0's rows are not touched.
  EXPECT_EQ(Row(upper_limit_x, 8)[0], 555);
}

TEST_F(CurveRecordsTest, ThreeLimitModeIsDecidedByTheLastOfTheFourRecords) {
  WriteChannelLimits(kType);
  // The write of codes 28 to 31 stores this flag in LIN_LOG of all four records.
  g_ThreeLimit[0] = 1;
  for (int code = 28; code <= 31; ++code) ASSERT_EQ(WriteCurveRecord(kType, 0, code), 0);
  EXPECT_EQ(Stored(CurveKey(28, kType), "LIN_LOG"), "1");
  EXPECT_EQ(Stored(CurveKey(31, kType), "MAX"), "    ");
  // Cleared, so that the 1 found after the read must come from the records.
  g_ThreeLimit[0] = 0;
  ASSERT_EQ(ReadTypeCurves(kType, 0, 0), 0);
  EXPECT_EQ(g_ThreeLimit[0], 1);

  ASSERT_EQ(d4seek(g_dbCurve, CurveKey(31, kType)), 0);
  // Codes 28 to 30 still say 1. The result is 0 nevertheless, because the flag follows the record
  // of code 31.
  ASSERT_EQ(f4assign(d4field(g_dbCurve, "LIN_LOG"), "0"), 0);
  ASSERT_EQ(ReadTypeCurves(kType, 0, 0), 0);
  EXPECT_EQ(g_ThreeLimit[0], 0);
}

TEST_F(CurveRecordsTest, MissingChannelLimitStopsTheReadAndKeepsTheCorrectionFlags) {
  WriteChannelLimits(kType);
  // Code 11 is the last of the eight channel limits, so the read fails after finding the other
  // seven. Deleting it again reports failure, since the key is no longer found.
  ASSERT_EQ(DeleteCurveRecord(11, kType), 0);
  EXPECT_NE(DeleteCurveRecord(11, kType), 0);
  g_HasInputCorr[0][0] = g_HasCorrectOut[0] = 1;
  g_HasCompCurve[0] = 1;
  bool autoRangeCalled = false;
  GetCurveRecordHooks().autoRangeSplScale = [&](int, int) { autoRangeCalled = true; };
  EXPECT_EQ(ReadTypeCurves(kType, 0, 0), 1);
  // The failed read has already cleared the compensation flag but has not come to the input and
  // output corrections. Their flags stay as they were, and the scale hook is not called.
  EXPECT_EQ(g_HasInputCorr[0][0], 1);
  EXPECT_EQ(g_HasCorrectOut[0], 1);
  EXPECT_EQ(g_HasCompCurve[0], 0);
  EXPECT_FALSE(autoRangeCalled);
  EXPECT_EQ(CheckLimitCurvesPresent(), 1);
}

TEST_F(CurveRecordsTest, PresentRecordsSetTheirFlagsAndFillTheirBuffers) {
  WriteChannelLimits(kType);
  // Codes 0, 17, 22, 23 and 25 take their points from this row, so one value fills five records.
  std::fill(Row(upper_limit_x, 0), Row(upper_limit_x, 0) + 250, int16_t{2222});
  for (int code : {0, 17, 22, 23, 25}) ASSERT_EQ(WriteCurveRecord(kType, 0, code), 0) << code;
  // Code 24 is written from row 1, which gives it a value of its own to be recognised by.
  std::fill(Row(upper_limit_x, 1), Row(upper_limit_x, 1) + 250, int16_t{1111});
  ASSERT_EQ(WriteCurveRecord(kType, 1, 24), 0);
  std::fill(master_ref_test, master_ref_test + 250, int16_t{333});
  ASSERT_EQ(WriteCurveRecord(kType, 0, 18), 0);
  std::fill(master_co_curve, master_co_curve + 250, int16_t{444});
  ASSERT_EQ(WriteCurveRecord(kType, 0, 19), 0);
  // The buffers still hold what was just stored. They are zeroed, so that the values found later
  // can come only from the table.
  std::fill(master_ref_test, master_ref_test + 250, int16_t{0});
  std::fill(master_co_curve, master_co_curve + 500, int16_t{0});
  std::fill(Row(upper_limit_x, 0), Row(upper_limit_x, 0) + 250, int16_t{0});

  // Read for system 1: its rows, and its own block of input corrections.
  ASSERT_EQ(ReadTypeCurves(kType, 1, 0), 0);
  EXPECT_EQ(g_HasCompCurve[1], 1);
  EXPECT_EQ(g_HasMasterData[1], 1);
  EXPECT_EQ(g_HasMasterTest, 1);
  EXPECT_EQ(g_HasMasterComp[1], 1);
  EXPECT_EQ(g_HasBestFitRef, 1);
  EXPECT_EQ(g_HasInputCorr[1][0], 1);
  EXPECT_EQ(g_HasInputCorr[1][1], 1);
  EXPECT_EQ(g_HasInputCorr[1][2], 0);
  // The output correction sets index 0 although system 1 was read: it is shared, and its flag does
  // not follow the system.
  EXPECT_EQ(g_HasCorrectOut[0], 1);
  EXPECT_EQ(g_HasCorrectOut[1], 0);
  EXPECT_EQ(Row(co_curve, 1)[249], 2222);
  EXPECT_EQ(Row(co_curve, 0)[0], 0);
  EXPECT_EQ(master_ref_curve[0], 2222);
  EXPECT_EQ(master_ref_test[0], 333);
  EXPECT_EQ(Row(master_co_curve, 1)[0], 444);
  EXPECT_EQ(best_fit_ref_curve[0], 2222);
  // Each system has a block of 1000 values, four rows of 250. System 1 starts at 1000 and its
  // second channel at 1250, where the 1111 of code 24 turns up. The block of system 0 stays 0.
  EXPECT_EQ(input_compensate_x[1000], 2222);
  EXPECT_EQ(input_compensate_x[1250], 1111);
  EXPECT_EQ(input_compensate_x[0], 0);
  EXPECT_EQ(input_compensate_x[250], 0);
  EXPECT_EQ(output_compensate_x[249], 2222);
}

TEST_F(CurveRecordsTest, CodesThatWriteTheCurvesThemselvesAndTheCompressor) {
  // Codes 20 and 21 store these buffers as they are, under the keys of 0 and 17. Codes 0 and 17
  // themselves take their points from the upper limit row.
  std::fill(Row(co_curve, 0), Row(co_curve, 0) + 250, int16_t{2560});
  std::fill(master_ref_curve, master_ref_curve + 250, int16_t{1800});
  ASSERT_EQ(WriteCurveRecord(kType, 0, 20), 0);
  ASSERT_EQ(WriteCurveRecord(kType, 0, 21), 0);
  EXPECT_EQ(Stored(CurveKey(0, kType), "DATA5"), PointsText(std::vector<int>(50, 2560)));
  EXPECT_EQ(Stored(CurveKey(17, kType), "DATA1"), PointsText(std::vector<int>(50, 1800)));
  // Reading 20 or 21 finds the record but stores nothing.
  std::fill(Row(co_curve, 0), Row(co_curve, 0) + 250, int16_t{9});
  ReadCurveRecord(kType, 0, 20);
  EXPECT_EQ(Row(co_curve, 0)[0], 9);

  g_CompressOutLinLog[0] = 1;
  // MAX is a number field and is stored right-justified, so 123 becomes " 123", while the points
  // are left-justified text.
  g_CompressOutMax[0] = 123;
  ASSERT_EQ(WriteCurveRecord(kType, 0, 1), 0);
  EXPECT_EQ(Stored(CurveKey(1, kType), "LIN_LOG"), "1");
  EXPECT_EQ(Stored(CurveKey(1, kType), "MAX"), " 123");
  // Written from index 0 and read for system 1, so the two settings arrive at index 1.
  ASSERT_EQ(ReadCurveRecord(kType, 1, 1), 0);
  EXPECT_EQ(g_CompressOutLinLog[1], 1);
  EXPECT_EQ(g_CompressOutMax[1], 123);
  g_CompressOutMax[0] = 12345;  // does not fit MAX
  EXPECT_EQ(WriteCurveRecord(kType, 0, 1), 1);
  // The refused write left the record with its earlier number.
  EXPECT_EQ(Stored(CurveKey(1, kType), "MAX"), " 123");

  // Code 26 has no prefix and thus no key, and channel 4 lies beyond the last one, so both are
  // refused.
  EXPECT_EQ(WriteCurveRecord(kType, 0, 26), 1);
  EXPECT_EQ(WriteCurveRecord(kType, 4, 4), 1);
  EXPECT_EQ(ReadCurveRecord(kType, 0, 26), 1);
}

// An SPL channel stores its curves raised by the display offset; the curve in
// memory stays exactly as it was, also where the raise is clamped at 4095.
TEST_F(CurveRecordsTest, SplChannelStoresARaisedCopyAndLeavesMemoryAsItWas) {
  // The raise needs this flag together with a LIN_LOG setting of 0. The end of the test sets the
  // latter to 1 and the same curve is stored as it is.
  g_ChSpl[0][0] = 1;
  g_ChLinLog[0][0] = 0;
  g_SplOffsetDb[0][0] = 6.0;  // 307 level units
  g_ChSpl[0][2] = 1;          // channel C is never raised
  g_SplOffsetDb[0][2] = 6.0;
  for (int r = 0; r < 12; ++r) {
    for (int i = 0; i < 250; ++i) {
      // Ends at 100 + 16 * 249 = 4084, inside the range. Raised by 307 the upper curve passes 4095
      // from point 231 on (100 + 3696 + 307 = 4103), so both the plain and the clamped raise
      // occur.
      Row(upper_limit_x, r)[i] = static_cast<int16_t>(std::min(4095, 100 + 16 * i));
      Row(lower_limit_x, r)[i] = static_cast<int16_t>(std::min(4095, 50 + 16 * i));
    }
  }
  std::vector<int> scratchIds;
  GetCurveRecordHooks().copyCurveToScratch = [&](int id, int ch) {
    EXPECT_EQ(ch, 0);
    scratchIds.push_back(id);
  };
  // 3000 values are 12 rows of 250, so a change in a row that the code does not use is caught as
  // well.
  const std::vector<int16_t> upperBefore(upper_limit_x, upper_limit_x + 3000);
  const std::vector<int16_t> lowerBefore(lower_limit_x, lower_limit_x + 3000);

  struct Case {
    int code, ch;
    const int16_t* source;
    bool raised;
    // The number the hook must get for a raised curve; 0 stands for no call at all.
    int scratchId;
  };
  // The raise depends on the code as well as the channel: codes 2 and 23 store channel A unraised.
  // Codes 28 and 31 take rows 8 and 9, and code 8 belongs to channel C, which stays unraised
  // despite its SPL flag.
  const Case cases[] = {
      {4, 0, Row(upper_limit_x, 0), true, 1},   {5, 0, Row(lower_limit_x, 0), true, 2},
      {0, 0, Row(upper_limit_x, 0), true, 1},   {17, 0, Row(upper_limit_x, 0), true, 1},
      {22, 0, Row(upper_limit_x, 0), true, 1},  {28, 0, Row(upper_limit_x, 8), true, 20},
      {31, 0, Row(lower_limit_x, 9), true, 23}, {2, 0, Row(upper_limit_x, 0), false, 0},
      {23, 0, Row(upper_limit_x, 0), false, 0}, {8, 2, Row(upper_limit_x, 2), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    scratchIds.clear();
    ASSERT_EQ(WriteCurveRecord(kType, c.ch, c.code), 0);
    std::vector<int> expected;
    // The limit of 4095 applies after the raise, in int, so the sum cannot overflow a level word.
    for (int i = 0; i < 250; ++i) expected.push_back(c.raised ? std::min(4095, c.source[i] + 307) : c.source[i]);
    std::string stored;
    for (const char* f : {"DATA1", "DATA2", "DATA3", "DATA4", "DATA5"}) stored += Stored(CurveKey(c.code, kType), f);
    EXPECT_EQ(stored, PointsText(expected));
    EXPECT_EQ(scratchIds, c.scratchId ? std::vector<int>{c.scratchId} : std::vector<int>{});
    // Compared after each case, since a curve raised in place and lowered again would have lost
    // the points clamped at 4095.
    EXPECT_EQ(std::vector<int16_t>(upper_limit_x, upper_limit_x + 3000), upperBefore);
    EXPECT_EQ(std::vector<int16_t>(lower_limit_x, lower_limit_x + 3000), lowerBefore);
  }

  // A linear channel is no SPL channel.
  g_ChLinLog[0][0] = 1;
  ASSERT_EQ(WriteCurveRecord(kType, 0, 4), 0);
  EXPECT_EQ(Stored(CurveKey(4, kType), "DATA1").substr(0, 4), "100 ");
}

TEST_F(CurveRecordsTest, DeletingATypeRemovesItsSetupAndChannelLimitsOnly) {
  ASSERT_EQ(WriteSetupRecord(g_dbSetup), 0);
  WriteChannelLimits(kType);
  ASSERT_EQ(WriteCurveRecord(kType, 0, 0), 0);
  ASSERT_EQ(WriteCurveRecord(kType, 0, 28), 0);
  WriteChannelLimits("OTHER");
  // Also stores the second and third limits, codes 28 to 31. That is why four of them are counted
  // at the end although just one was written above.
  ASSERT_EQ(WriteLimitCurves(), 0);
  ASSERT_EQ(CheckLimitCurvesPresent(), 0);

  ASSERT_EQ(DeleteCurrentType(), 0);
  EXPECT_EQ(d4recCount(g_dbSetup), 0);
  EXPECT_EQ(CheckLimitCurvesPresent(), 1);
  for (int code = 4; code <= 11; ++code) EXPECT_NE(d4seek(g_dbCurve, CurveKey(code, kType)), 0);
  // The compensation curve and the second limits outlive their type. A new type with the same name
  // would find them again.
  EXPECT_EQ(d4seek(g_dbCurve, CurveKey(0, kType)), 0);
  EXPECT_EQ(d4seek(g_dbCurve, CurveKey(28, kType)), 0);
  EXPECT_EQ(d4seek(g_dbCurve, CurveKey(4, "OTHER")), 0);
  // 8 of OTHER, dc, and the second to third limits of the type.
  EXPECT_EQ(d4recCount(g_dbCurve), 8 + 1 + 4);
  // The size check looks at the file, so the table has to be written out first.
  ASSERT_EQ(d4flush(g_dbCurve), 0);
  ExpectConsistentSize("O6CURVE.DBF");
  ExpectConsistentSize("O6SETUP.DBF");

  // The set-up record is gone, so deleting the same type again reports failure.
  EXPECT_EQ(DeleteCurrentType(), 1);
}

TEST_F(CurveRecordsTest, IndependentReadersSeeTheCurveTable) {
  // 50 points fill DATA1 and 10 go into DATA2, 40 characters. The last one is "59  ", and without
  // its trailing blanks 38 remain. A curve of zeros ends in "0   " and leaves 37.
  g_Points[0] = 60;
  for (int i = 0; i < 250; ++i) upper_limit_x[i] = static_cast<int16_t>(i);
  g_ThreeLimit[0] = 1;
  ASSERT_EQ(WriteCurveRecord(kType, 0, 4), 0);
  ASSERT_EQ(WriteCurveRecord(kType, 0, 28), 0);
  ASSERT_EQ(WriteCurveRecord("GONE", 0, 4), 0);
  g_CompressOutMax[0] = 7;
  ASSERT_EQ(WriteCurveRecord(kType, 0, 1), 0);
  // Deleting marks the record and leaves it in the file, so the reader below reports three live
  // records and one deleted.
  ASSERT_EQ(DeleteCurveRecord(4, "GONE"), 0);
  ASSERT_EQ(d4flush(g_dbCurve), 0);
  ExpectConsistentSize("O6CURVE.DBF");

  // Both outside readers are optional. Where one is not installed its part is passed over and the
  // rest of the test still counts.
  if (PythonHas("dbfread")) {
    const std::string out = RunPython(tmp,
                                      "import sys, dbfread\n"
                                      "t = dbfread.DBF(sys.argv[1], encoding='cp1252')\n"
                                      "print(len(t), len(t.deleted))\n"
                                      "for f in t.fields: print(f.name, f.type, f.length, f.decimal_count)\n"
                                      "for r in t: print(repr(r['TYPE']), r['LIN_LOG'], r['MAX'], "
                                      "repr(r['DATA1'][:12]), len(r['DATA2']), repr(r['DATA3']))\n"
                                      "for r in t.deleted: print('D', repr(r['TYPE']))\n",
                                      tmp.file("O6CURVE.DBF"));
    EXPECT_EQ(out,
              "3 1\n"
              "TYPE C 14 0\n"
              "LIN_LOG N 1 0\n"
              "MAX N 4 0\n"
              "DATA1 C 200 0\n"
              "DATA2 C 200 0\n"
              "DATA3 C 200 0\n"
              "DATA4 C 200 0\n"
              "DATA5 C 200 0\n"
              // Readers drop the trailing blanks of the last used field.
              "'uaSPK-100' None None '0   1   2   ' 38 ''\n"
              "'2uSPK-100' 1 None '0   0   0   ' 37 ''\n"
              "'ocSPK-100' 0 7 '0   0   0   ' 37 ''\n"
              "D 'uaGONE'\n");
  }
  if (fs::exists("/usr/bin/dbfdump")) {
    const std::string out = tmp.file("dump.out");
    ASSERT_EQ(std::system(("/usr/bin/dbfdump -h -m '" + tmp.file("O6CURVE.DBF") + "' >'" + out + "'").c_str()), 0);
    const std::string dump = tmp.read("dump.out");
    for (const char* text : {"Title=`TYPE', Width=14", "Title=`LIN_LOG', Width=1", "Title=`MAX', Width=4",
                             "Title=`DATA5', Width=200", "TYPE: uaSPK-100", "TYPE: 2uSPK-100", "LIN_LOG: 1",
                             "MAX:    7", "DATA1: 0   1   2   3   "}) {
      // Looks for pieces of the dump and not for the whole text, so the order and spacing of the
      // other lines do not matter.
      EXPECT_NE(dump.find(text), std::string::npos) << text << "\n" << dump;
    }
  }
}

TEST_F(CurveRecordsTest, ReadsACurveTableWrittenByAnotherProgram) {
  if (!PythonHas("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  // The files are about to be replaced, so the tables must not be open on them.
  ASSERT_EQ(CloseReferenceTables(), 0);
  fs::remove(tmp.file("O6CURVE.DBF"));
  // The index describes the old records. With it removed, opening the tables has to build one from
  // the new file, and the reads below depend on that.
  fs::remove(tmp.file("O6CURVE.MDX"));
  // The 50 numbers from 1000 to 1049 fill both DATA1 and DATA2, so point 99 is 1049 again. Of the
  // four second and third limit records just the last is written, with LIN_LOG 1 and a first point
  // of 9999.
  RunPython(tmp,
            "import sys, dbf\n"
            "t = dbf.Table(sys.argv[1], 'TYPE C(14); LIN_LOG N(1,0); MAX N(4,0); DATA1 C(200); DATA2 C(200); "
            "DATA3 C(200); DATA4 C(200); DATA5 C(200)', dbf_type='db3', codepage='cp1252')\n"
            "t.open(dbf.READ_WRITE)\n"
            "pts = ''.join(str(v).ljust(4) for v in range(1000, 1050))\n"
            "for p in ['ua', 'la', 'ub', 'lb', 'uc', 'lc', 'ud', 'ld']:\n"
            "    t.append((p + 'PYTYPE', None, None, pts, pts, '', '', ''))\n"
            "t.append(('3lPYTYPE', 1, None, '9999', '', '', '', ''))\n"
            "t.close()\n",
            tmp.file("O6CURVE.DBF"));
  host.yesNoAnswers = {0, 0};
  ASSERT_EQ(OpenSetupDatabases(), 0);
  EXPECT_TRUE(tmp.exists("O6CURVE.MDX"));
  g_Points[1] = 100;
  ASSERT_EQ(ReadTypeCurves("PYTYPE", 1, 0), 0);
  EXPECT_EQ(Row(upper_limit_x, 4)[0], 1000);
  EXPECT_EQ(Row(lower_limit_x, 7)[99], 1049);
  // Row 11 is the third lower limit of system 1. Its stored 9999 is held to 4095.
  EXPECT_EQ(Row(lower_limit_x, 11)[0], 4095);
  // The one record of code 31 is enough to switch the mode on, although 28 to 30 are missing.
  EXPECT_EQ(g_ThreeLimit[1], 1);
}

}  // namespace
