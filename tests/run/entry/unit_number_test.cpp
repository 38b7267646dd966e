/*
 * Checks the unit numbers, texts of sixteen characters that are filled with zeros when they are
 * all digits and with blanks otherwise. The first two tests cover the text helpers alone. The
 * others work on the open tables: a unit is stored first and gets its number afterwards, so the
 * number has to be written back into records that already exist, and the tests read it there. The
 * current number is kept as text in g_CurrentNumber, with a separate set for the chain.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "measure/graph_commands.h"
#include "run/entry/run_entry_fixture.h"

namespace {

std::string Zeros(int n) { return std::string(n, '0'); }
std::string Blanks(int n) { return std::string(n, ' '); }

TEST(UnitNumberText, PaddingAndAlignment) {
  struct Case {
    std::string entered, expected;
  };
  // A single character that is no digit, even a blank inside as in "12 3", switches from zeros to
  // blanks, and an empty entry gives sixteen blanks, not zeros. The escape character stands in a
  // literal of its own because "\x1b12" would be read as one longer hex escape.
  const Case cases[] = {
      {"123", Zeros(13) + "123"},
      {"A-7", Blanks(13) + "A-7"},
      {"1234567890123456", "1234567890123456"},
      {"0", Zeros(16)},
      {"", Blanks(16)},
      {"12 3", Blanks(12) + "12 3"},
      {"\x1b" "12", Blanks(13) + "\x1b" "12"},
  };
  for (const Case& c : cases) {
    std::string t = c.entered;
    // Zero padding comes first, while the text is still bare digits; the alignment then only has
    // to fill up what was left short.
    ZeroPadNumber(t);
    RightAlignNumber(t);
    EXPECT_EQ(t, c.expected) << c.entered;
  }
}

TEST(UnitNumberText, ValuesAndFormatting) {
  EXPECT_EQ(ReadUnitNumber(""), 0);
  EXPECT_EQ(ReadUnitNumber(Blanks(13) + "A-7"), 0);
  EXPECT_EQ(ReadUnitNumber(Zeros(14) + "99"), 99);
  EXPECT_EQ(ReadUnitNumber("   42"), 42);
  EXPECT_EQ(ReadUnitNumber(std::string(16, '9')), kMaxUnitNumber);
  // Twenty nines exceed even a 64-bit integer, so the reading has to stop at the maximum instead
  // of overflowing.
  EXPECT_EQ(ReadUnitNumber(std::string(20, '9')), kMaxUnitNumber);
  EXPECT_EQ(FormatUnitNumber(1), Zeros(15) + "1");
  EXPECT_EQ(FormatUnitNumber(kMaxUnitNumber), std::string(16, '9'));
}

class UnitNumberTest : public RunEntryFixture {
 protected:
  void SetUp() override {
    RunEntryFixture::SetUp();
    // Loads the type straight into the globals, since these tests never go through RunMain and the
    // base SetUp leaves the arrays cleared.
    ASSERT_EQ(SeekAndReadSetup(g_dbSetup, "WOOFER", 0), 0);
    SetSwSlot(SwConfig::StoreApprovedData, "ON ");
  }

  // One unit stored as the test cycle stores it: result record and data record.
  void StoreUnit(const char* stamp = "030509080706") {
    ResultValues v;
    v.system = 0;
    v.positionSet = kFirstSet;
    v.testDateTime = stamp;
    ASSERT_EQ(WriteResultRecord(v), 0);
    ASSERT_EQ(WriteStatDataRecord(v), 0);
  }

  // The NUMBER field of the last result record.
  std::string TableNumber() {
    Field4* f = d4field(g_dbStat, "NUMBER");
    EXPECT_NE(f, nullptr);
    // Records count from 1, so the record count is also the number of the last record. The ASSERT
    // macros cannot be used in a function that returns a value, so a failure returns an empty
    // text, which matches no expected number.
    if (!f || d4goLow(g_dbStat, d4recCount(g_dbStat)) != 0) return {};
    return f4str(f);
  }
  std::string DataNumberBlock() {
    const std::string b = folder.read("O6M_STAT.DAT");
    // The block is 17 bytes, the byte 0xFF and the sixteen characters, at offset 34 of the record;
    // 34 + 17 = 51 is the length the file must reach past the record's start.
    return b.size() >= static_cast<size_t>(g_LastDatRecordPos + 51) ? b.substr(g_LastDatRecordPos + 34, 17) : "";
  }
};

TEST_F(UnitNumberTest, IncrementGivesTheNextNumberToTheRecordsJustStored) {
  struct Case {
    std::string current, expected;
  };
  const Case cases[] = {
      {"", Zeros(15) + "1"},
      {Zeros(14) + "99", Zeros(13) + "100"},
      {Blanks(13) + "A-7", Zeros(15) + "1"},
      // Sixteen nines fill the field; the count starts again rather than
      // writing a seventeenth digit past it.
      {std::string(16, '9'), Zeros(16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    // Clears the marks of the case before, so that g_NumberWritten can only come from this
    // increment.
    ClearNumberMarks();
    StoreUnit();
    const size_t dataSize = folder.read("O6M_STAT.DAT").size();
    // Plays the number of the unit before. "A-7" has no numeric value and reads as 0, so the next
    // number is 1, just as after an empty text.
    std::snprintf(g_CurrentNumber[0], sizeof g_CurrentNumber[0], "%s", c.current.c_str());
    IncrementNumber(0);
    EXPECT_EQ(folder.read("O6M_STAT.DAT").size(), dataSize) << "the number is written in place";
    EXPECT_EQ(std::string(g_CurrentNumber[0]), c.expected);
    EXPECT_EQ(std::string(g_LastNumberText), c.expected);
    EXPECT_EQ(g_NumberWritten, 1);
    EXPECT_EQ(TableNumber(), c.expected);
    EXPECT_EQ(DataNumberBlock(), "\xFF" + c.expected);
  }
}

TEST_F(UnitNumberTest, DeleteStepsTheNumberBackSoTheNextUnitGetsItAgain) {
  std::snprintf(g_CurrentNumber[0], sizeof g_CurrentNumber[0], "%s", (Zeros(14) + "99").c_str());
  IncrementNumber(0);
  EXPECT_EQ(std::string(g_CurrentNumber[0]), Zeros(13) + "100");
  DecrementNumber(0);
  EXPECT_EQ(std::string(g_CurrentNumber[0]), Zeros(14) + "99");
  IncrementNumber(0);
  EXPECT_EQ(std::string(g_CurrentNumber[0]), Zeros(13) + "100");
  // An empty text counts as 0, and stepping back from there stays at 0, written out as sixteen
  // zeros.
  g_CurrentNumber[0][0] = '\0';
  DecrementNumber(0);
  EXPECT_EQ(std::string(g_CurrentNumber[0]), Zeros(16)) << "never below 0";
}

TEST_F(UnitNumberTest, UserNumberRewritesTheStoredRecordsInEveryFormat) {
  StoreUnit();
  RunWindowUserNumber("123");
  EXPECT_EQ(TableNumber(), Zeros(13) + "123");
  EXPECT_EQ(DataNumberBlock(), "\xFF" + Zeros(13) + "123");
  EXPECT_EQ(std::string(g_CurrentNumber[0]), Zeros(13) + "123");

  // The text format: column 56 of the line, the line end untouched.
  SetSwSlot(SwConfig::ResultsFormat, "TXT");
  StoreUnit();
  RunWindowUserNumber("A-7");
  const std::string text = folder.read("O6STAT.TXT");
  // Exactly one line is expected, as the unit stored before the switch of format went to the table
  // and not to this file.
  ASSERT_EQ(text.size(), static_cast<size_t>(kResultTextLineLen));
  EXPECT_EQ(text.substr(56, 16), Blanks(13) + "A-7");
  EXPECT_EQ(text.substr(136), "\r\n");
}

TEST_F(UnitNumberTest, NumberBeforeAnyStoredUnitTouchesNoFile) {
  RunWindowUserNumber("5");
  // The number is still taken over as the current one, though there is no record to write it to.
  EXPECT_EQ(std::string(g_CurrentNumber[0]), Zeros(15) + "5");
  EXPECT_FALSE(folder.exists("O6M_STAT.DAT"));
  EXPECT_EQ(d4recCount(g_dbStat), 0);
}

TEST_F(UnitNumberTest, ChangedRecordIsNotOverwritten) {
  StoreUnit();
  // Another program rewrote the file: the remembered record is gone.
  folder.write("O6M_STAT.DAT", std::string(40, 'x'));
  RunWindowUserNumber("7");
  // The 40 bytes are too short to hold a record's number block, and they must stay as they are,
  // while the result table still takes the number.
  EXPECT_EQ(folder.read("O6M_STAT.DAT"), std::string(40, 'x'));
  EXPECT_EQ(TableNumber(), Zeros(15) + "7");
}

TEST_F(UnitNumberTest, ChainSetKeepsItsOwnNumbers) {
  // Both settings together select the chain's numbers here; the checks at the end show that the
  // first set stays empty and unmarked.
  g_ChainRunning = 1;
  g_ShowFirstTest = 0;
  std::snprintf(g_CurrentNumberChain[0], sizeof g_CurrentNumberChain[0], "%s", (Zeros(15) + "7").c_str());
  IncrementNumber(0);
  EXPECT_EQ(std::string(g_CurrentNumberChain[0]), Zeros(15) + "8");
  EXPECT_EQ(std::string(g_LastNumberTextChain), Zeros(15) + "8");
  EXPECT_EQ(g_NumberWrittenChain, 1);
  EXPECT_EQ(g_CurrentNumber[0][0], '\0');
  EXPECT_EQ(g_NumberWritten, 0);
}

}  // namespace
