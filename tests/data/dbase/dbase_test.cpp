// The dBase table engine: file layout, values, index order, pack, damage.

#include "data/dbase/dbase.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <algorithm>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

// The module probe and the scripts share this one interpreter, so a module found by PythonHas is
// also there when RunPython imports it.
const char* kPython = "/usr/bin/python3";

// The module name is pasted into a single-quoted shell command, so it must not contain a quote.
// The status is 0 when the import succeeds; a missing interpreter also gives a nonzero status, so
// callers skip instead of failing.
bool PythonHas(const char* module) {
  std::string cmd = std::string(kPython) + " -c 'import " + module + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Runs a Python script from the folder and returns what it printed.
std::string RunPython(const TempFolder& tmp, const std::string& script, const std::string& arg) {
  // The script and its output land in the test's own folder. A test that checks the folder's exact
  // contents, as the pack test does, would see them as extra files.
  tmp.write("oracle.py", script);
  const std::string out = tmp.file("oracle.out");
  // PYTHONIOENCODING fixes the output to UTF-8 whatever the machine's locale, which the byte-exact
  // comparisons of accented text need. Error output goes to the same file, so a Python traceback
  // shows up in the failure message.
  std::string cmd = "PYTHONIOENCODING=utf-8 " + std::string(kPython) + " '" + tmp.file("oracle.py") +
                    "' '" + arg + "' >'" + out + "' 2>&1";
  int rc = std::system(cmd.c_str());
  std::string text = tmp.read("oracle.out");
  // This has to be EXPECT, because ASSERT macros return without a value and do not compile in a
  // function returning a string.
  EXPECT_EQ(rc, 0) << text;
  return text;
}

// The cast keeps bytes from 0x80 up positive where char is signed, and at() throws when a file is
// shorter than expected instead of reading past its end.
unsigned Byte(const std::string& s, size_t i) { return static_cast<unsigned char>(s.at(i)); }
// The shift binds tighter than the bitwise or, so bytes C1 00 give 0xC1 | 0 = 193.
unsigned Le16(const std::string& s, size_t i) { return Byte(s, i) | Byte(s, i + 1) << 8; }
unsigned Le32(const std::string& s, size_t i) { return Le16(s, i) | Le16(s, i + 2) << 16; }

// The curve table's layout, with one number with decimals added.
const std::vector<Field4Info> kFields = {
    {"TYPE", 'C', 14, 0}, {"LIN_LOG", 'N', 1, 0}, {"MAX", 'N', 4, 0},
    {"FBW", 'N', 6, 2},   {"DATA1", 'C', 20, 0},
};
// The pair is the tag's name followed by the field it sorts on; a tag naming a field the table
// lacks makes d4create fail.
const std::vector<Tag4Info> kTags = {{"TYPE_TAG", "TYPE"}};

// GoogleTest builds a new fixture for each test, so the tests can all call their table T without
// meeting each other's files.
class DbaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running on an engine that did not start.
    ASSERT_EQ(code4initLow(&cb), 0);
    // With autoOpen at 0, d4open leaves the index closed, so a reopened table walks in record
    // order until the test calls i4open. The seek and damaged-index tests depend on this.
    cb.autoOpen = 0;
    cb.errOpen = 0;
  }
  void TearDown() override { code4initUndo(&cb); }

  // The path carries no extension; the engine adds .DBF for the table and .MDX for the index.
  std::string Name(const char* base = "T") { return tmp.file(base); }

  // Passing an empty tag list makes a table without an index. The check here is not fatal because
  // the method returns a value, so callers assert the pointer themselves.
  Data4* Create(const std::vector<Tag4Info>& tags = kTags) {
    Data4* d = d4create(&cb, Name(), kFields, tags);
    EXPECT_NE(d, nullptr);
    return d;
  }

  // Appends a record of TYPE, MAX and DATA1; 0 when added.
  static int Add(Data4* d, const std::string& type, int max = 0, const std::string& data = "") {
    // Blanking the new record makes the fields not assigned below, LIN_LOG and FBW, read as blank.
    // Any failing step returns before d4append, so a half-filled record is not added.
    if (d4appendStart(d, 0) != 0 || d4blank(d) != 0) return -1;
    if (f4assign(d4field(d, "TYPE"), type) != 0) return -1;
    if (f4assignInt(d4field(d, "MAX"), max) != 0) return -1;
    if (!data.empty() && f4assign(d4field(d, "DATA1"), data) != 0) return -1;
    // The added record stays current, so a test can go on to assign further fields or delete it
    // right after Add.
    return d4append(d);
  }

  // The MAX values met walking with d4top/d4skip.
  static std::vector<int> Walk(Data4* d) {
    std::vector<int> seen;
    // Any nonzero code ends the loop, an error as well as the end of the table, so a walk that
    // breaks off shows up as a shorter list in the comparison.
    for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) seen.push_back(f4int(d4field(d, "MAX")));
    return seen;
  }

  // Members are destroyed in reverse order and TearDown runs before that, so the folder still
  // exists while the engine shuts down.
  TempFolder tmp;
  Code4 cb;
};

TEST_F(DbaseTest, CreateAppendReopenRoundTrip) {
  Data4* d = Create();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(tmp.exists("T.DBF"));
  EXPECT_TRUE(tmp.exists("T.MDX"));
  ASSERT_EQ(Add(d, "uaALPHA", 4095, "Br\xE9ve 1"), 0);
  ASSERT_EQ(Add(d, "laALPHA", -1), 0);
  // These two changes are made after the append and have no flush of their own; d4close has to
  // write them, and the values read from record 2 further down prove it.
  ASSERT_EQ(f4assignDouble(d4field(d, "FBW"), 12.5), 0);
  ASSERT_EQ(f4assignInt(d4field(d, "LIN_LOG"), 1), 0);
  EXPECT_EQ(d4close(d), 0);

  d = d4open(&cb, Name());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d4recCount(d), 2);
  EXPECT_EQ(_d4recCountDo2(d), 2);
  ASSERT_EQ(d4numFields(d), 5);
  EXPECT_STREQ(f4name(d4fieldJ(d, 2)), "LIN_LOG");
  EXPECT_EQ(f4len(d4fieldJ(d, 5)), 20);
  // Fields are numbered from 1, so 0 and 6 lie just outside a table of five and give null.
  EXPECT_EQ(d4fieldJ(d, 0), nullptr);
  EXPECT_EQ(d4fieldJ(d, 6), nullptr);
  EXPECT_EQ(d4field(d, "NOPE"), nullptr);
  // Comparing pointers shows that the lookup ignores case and hands back the same field object as
  // the lookup by number.
  EXPECT_EQ(d4field(d, "lin_log"), d4fieldJ(d, 2));

  ASSERT_EQ(d4goLow(d, 1), 0);
  EXPECT_EQ(d4recNoLow(d), 1);
  char buf[32];
  // The count returned leaves out the terminator, and the field's trailing blanks are copied with
  // the text: 7 characters plus 7 blanks give 14.
  EXPECT_EQ(f4ncpy(d4field(d, "TYPE"), buf, sizeof buf), 14u);
  EXPECT_STREQ(buf, "uaALPHA       ");
  // A buffer of 5 holds 4 characters and the terminator, so a short buffer cuts the text but still
  // ends it.
  EXPECT_EQ(f4ncpy(d4field(d, "TYPE"), buf, 5), 4u);
  EXPECT_STREQ(buf, "uaAL");
  EXPECT_EQ(f4str(d4field(d, "DATA1")), std::string("Br\xE9ve 1") + std::string(13, ' '));
  EXPECT_EQ(f4int(d4field(d, "MAX")), 4095);
  EXPECT_EQ(f4int(d4field(d, "LIN_LOG")), 0);  // blank
  EXPECT_EQ(f4double(d4field(d, "FBW")), 0.0);

  ASSERT_EQ(d4goLow(d, 2), 0);
  EXPECT_EQ(f4int(d4field(d, "MAX")), -1);
  EXPECT_EQ(f4long(d4field(d, "MAX")), -1);
  EXPECT_EQ(f4int(d4field(d, "LIN_LOG")), 1);
  EXPECT_EQ(f4double(d4field(d, "FBW")), 12.5);
  // Reading as an integer drops the fraction: 12.5 gives 12, not 13.
  EXPECT_EQ(f4int(d4field(d, "FBW")), 12);
  EXPECT_EQ(f4str(d4field(d, "FBW")), " 12.50");

  // Valid record numbers run from 1 to the record count, here 2, so both neighbours are refused.
  EXPECT_NE(d4goLow(d, 0), 0);
  EXPECT_NE(d4goLow(d, 3), 0);
  EXPECT_EQ(code4close(&cb), 0);
  EXPECT_TRUE(cb.tables.empty());
}

TEST_F(DbaseTest, HeaderAndRecordBytes) {
  Data4* d = Create({});
  ASSERT_NE(d, nullptr);
  // 32 bytes of fixed header, 32 for each of the 5 fields and 1 terminator byte make 193.
  const unsigned headerLen = 32 + 32 * 5 + 1;
  // The leading 1 is the deletion flag in front of the fields; with the field widths the record
  // comes to 46 bytes.
  const unsigned recordLen = 1 + 14 + 1 + 4 + 6 + 20;
  ASSERT_EQ(Add(d, "uaA", 7, "text"), 0);
  // An append is on disk and counted when it returns, the table still open.
  const std::string once = tmp.read("T.DBF");
  EXPECT_EQ(Le32(once, 4), 1u);
  // The last byte is the end marker, so one record gives 193 + 46 + 1 = 240.
  EXPECT_EQ(once.size(), headerLen + recordLen + 1);
  EXPECT_EQ(once.substr(headerLen + 1, 3), "uaA");
  ASSERT_EQ(Add(d, "uaB", 12), 0);
  // Deleting marks the current record, and the flush after it puts the mark on disk before the
  // file is read back. The count stays 2.
  ASSERT_EQ(d4delete(d), 0);
  ASSERT_EQ(d4flush(d), 0);

  const std::string f = tmp.read("T.DBF");
  EXPECT_EQ(Byte(f, 0), 0x03u);
  // 124 stands for 2024, so the test needs a machine clock set to that year or later.
  EXPECT_GE(Byte(f, 1), 124u);  // years since 1900
  EXPECT_GE(Byte(f, 2), 1u);
  EXPECT_LE(Byte(f, 2), 12u);
  EXPECT_GE(Byte(f, 3), 1u);
  EXPECT_LE(Byte(f, 3), 31u);
  EXPECT_EQ(Le32(f, 4), 2u);
  EXPECT_EQ(Le16(f, 8), headerLen);
  EXPECT_EQ(Le16(f, 10), recordLen);
  EXPECT_EQ(Byte(f, 28), 0u);  // no production index flag: the .MDX is ours
  // 0x57 is 87, the number the dbfread test prints as the language driver.
  EXPECT_EQ(Byte(f, 29), 0x57u);
  // The explicit length is needed because the literal holds NUL bytes; without it the string would
  // stop after TYPE. The name slot is 11 bytes, padded with NULs.
  EXPECT_EQ(f.substr(32, 11), std::string("TYPE\0\0\0\0\0\0\0", 11));
  // Field descriptors start at offset 32 and take 32 bytes each. Within one, byte 11 is the type,
  // byte 16 the width and byte 17 the decimals.
  EXPECT_EQ(f[32 + 11], 'C');
  EXPECT_EQ(Byte(f, 32 + 16), 14u);
  // Descriptor 3, counted from 0, is FBW, the one field with decimals.
  EXPECT_EQ(f[32 + 3 * 32 + 11], 'N');
  EXPECT_EQ(Byte(f, 32 + 3 * 32 + 16), 6u);
  EXPECT_EQ(Byte(f, 32 + 3 * 32 + 17), 2u);
  EXPECT_EQ(Byte(f, headerLen - 1), 0x0Du);
  ASSERT_EQ(f.size(), headerLen + 2 * recordLen + 1);
  EXPECT_EQ(Byte(f, f.size() - 1), 0x1Au);
  // The pieces are the blank deletion flag, TYPE padded to 14, a blank LIN_LOG, MAX
  // right-justified in 4, a blank FBW in 6 and DATA1 padded to 20.
  EXPECT_EQ(f.substr(headerLen, recordLen), " uaA" + std::string(11, ' ') + " " + "   7" +
                                                std::string(6, ' ') + "text" + std::string(16, ' '));
  EXPECT_EQ(f[headerLen + recordLen], '*');
}

TEST_F(DbaseTest, IndependentReaderSeesTheSameTable) {
  if (!PythonHas("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  Data4* d = Create();
  ASSERT_NE(d, nullptr);
  // In code page 1252, C9 and E9 are accented letters and 80 is the euro sign, so the reader has
  // to decode bytes that are not plain ASCII.
  ASSERT_EQ(Add(d, "uaCAF\xC9", 4095, "\xE9t\xE9 \x80"), 0);
  ASSERT_EQ(f4assignDouble(d4field(d, "FBW"), -3.25), 0);
  ASSERT_EQ(Add(d, "gone", 1), 0);
  ASSERT_EQ(d4delete(d), 0);
  ASSERT_EQ(Add(d, "laX", -1), 0);
  // Assigned after the append, written on close.
  ASSERT_EQ(f4assignInt(d4field(d, "LIN_LOG"), 1), 0);
  ASSERT_EQ(code4close(&cb), 0);

  const std::string out = RunPython(tmp,
                                    "import sys, dbfread\n"
                                    "t = dbfread.DBF(sys.argv[1], encoding='cp1252', "
                                    "char_decode_errors='strict')\n"
                                    "h = t.header\n"
                                    "print(h.dbversion, h.numrecords, h.headerlen, h.recordlen, "
                                    "h.language_driver)\n"
                                    "for f in t.fields: print(f.name, f.type, f.length, f.decimal_count)\n"
                                    "for r in t: print('R', list(r.values()))\n"
                                    "for r in t.deleted: print('D', list(r.values()))\n",
                                    tmp.file("T.DBF"));
  // The first line gives version, record count, header length, record length and language driver;
  // the count of 3 includes the deleted record. Blank numbers come back as None and blank text as
  // an empty string.
  EXPECT_EQ(out,
            "3 3 193 46 87\n"
            "TYPE C 14 0\n"
            "LIN_LOG N 1 0\n"
            "MAX N 4 0\n"
            "FBW N 6 2\n"
            "DATA1 C 20 0\n"
            "R ['uaCAF\xC3\x89', None, 4095, -3.25, '\xC3\xA9t\xC3\xA9 \xE2\x82\xAC']\n"
            "R ['laX', 1, -1, None, '']\n"
            "D ['gone', None, 1, None, '']\n");
}

TEST_F(DbaseTest, ReadsATableWrittenByAnotherProgram) {
  if (!PythonHas("dbf")) GTEST_SKIP() << "python3-dbf is not installed";
  // The doubled backslash leaves the escape for Python to read, and the cp1252 table then stores
  // that letter as the single byte E9.
  RunPython(tmp,
            "import sys, dbf\n"
            "t = dbf.Table(sys.argv[1], 'NAME C(10); QTY N(5,0); PRICE N(8,2)', dbf_type='db3', "
            "codepage='cp1252')\n"
            "t.open(dbf.READ_WRITE)\n"
            "t.append(('Br\\xe9', 5, 3.25))\n"
            "t.append(('X', -12, 0.5))\n"
            "t.close()\n",
            tmp.file("FOREIGN.DBF"));
  // A name that already ends in .DBF is accepted as it stands.
  Data4* d = d4open(&cb, tmp.file("FOREIGN.DBF"));
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4recCount(d), 2);
  ASSERT_EQ(d4top(d), 0);
  EXPECT_EQ(f4str(d4field(d, "NAME")), "Br\xE9       ");
  EXPECT_EQ(f4int(d4field(d, "QTY")), 5);
  EXPECT_EQ(f4double(d4field(d, "PRICE")), 3.25);
  ASSERT_EQ(d4skip(d, 1), 0);
  EXPECT_EQ(f4long(d4field(d, "QTY")), -12);
  EXPECT_EQ(d4skip(d, 1), r4eof);
  // And it stays readable for the other program after our append.
  ASSERT_EQ(d4appendStart(d, 0), 0);
  ASSERT_EQ(d4blank(d), 0);
  ASSERT_EQ(f4assign(d4field(d, "NAME"), "Z"), 0);
  ASSERT_EQ(f4assignDouble(d4field(d, "PRICE"), 1.5), 0);
  ASSERT_EQ(d4append(d), 0);
  ASSERT_EQ(d4close(d), 0);
  // Python counts records from 0, so t[2] is the one just appended. QTY was left blank and is not
  // checked.
  const std::string out = RunPython(tmp,
                                    "import sys, dbf\n"
                                    "t = dbf.Table(sys.argv[1])\n"
                                    "t.open(dbf.READ_ONLY)\n"
                                    "print(len(t), repr(t[2].name.strip()), t[2].price)\n"
                                    "t.close()\n",
                                    tmp.file("FOREIGN.DBF"));
  EXPECT_EQ(out, "3 'Z' 1.5\n");
}

TEST_F(DbaseTest, SeekByPrefixWithDuplicatesAndDeletedRecords) {
  Data4* d = Create();
  ASSERT_NE(d, nullptr);
  // Record number = MAX.
  const char* types[] = {"uaBETA", "uaALPHA", "laALPHA", "uaALPHA", "uaALPHAX", "uaALPHA", "ua"};
  for (int i = 0; i < 7; ++i) ASSERT_EQ(Add(d, types[i], i + 1), 0);
  // The lambda captures the variable d by reference, so it still reads the right table after d is
  // closed and reopened below.
  auto max = [&] { return f4int(d4field(d, "MAX")); };

  // Equal keys come in record order; seekNext walks them and stops.
  ASSERT_EQ(d4seek(d, "uaALPHA       "), 0);
  EXPECT_EQ(max(), 2);
  ASSERT_EQ(d4seekNext(d, "uaALPHA       "), 0);
  EXPECT_EQ(max(), 4);
  ASSERT_EQ(d4seekNext(d, "uaALPHA       "), 0);
  EXPECT_EQ(max(), 6);
  // The next key in the index is uaALPHAX, which differs from the search key in its eighth
  // character, so the walk stops there.
  EXPECT_NE(d4seekNext(d, "uaALPHA       "), 0);

  // The key counts over its own length: a prefix finds longer keys, a
  // trailing blank of the key is significant.
  ASSERT_EQ(d4seek(d, "uaALPHA"), 0);
  EXPECT_EQ(max(), 2);
  ASSERT_EQ(d4seek(d, "uaALPHAX"), 0);
  EXPECT_EQ(max(), 5);
  // The blank after ua has to match, so the padded key of record 7 fits and the keys starting
  // uaALPHA do not.
  ASSERT_EQ(d4seek(d, "ua "), 0);
  EXPECT_EQ(max(), 7);
  EXPECT_NE(d4seekNext(d, "ua "), 0);
  // This key would sort between uaALPHAX and uaBETA; the seek reports a miss instead of settling
  // for the next record.
  EXPECT_NE(d4seek(d, "uaALPHAY"), 0);
  EXPECT_NE(d4seek(d, "zz"), 0);
  EXPECT_NE(d4seek(d, "uaALPHA        too long"), 0);
  // An empty key finds the first record in index order; seekNext from a
  // record that does not match seeks afresh.
  ASSERT_EQ(d4seek(d, ""), 0);
  EXPECT_EQ(max(), 3);
  ASSERT_EQ(d4seekNext(d, "uaB"), 0);
  EXPECT_EQ(max(), 1);

  // Deleted records are skipped by seek, seekNext, top and skip.
  ASSERT_EQ(d4goLow(d, 4), 0);
  ASSERT_EQ(d4delete(d), 0);
  ASSERT_EQ(d4seek(d, "uaALPHA "), 0);
  EXPECT_EQ(max(), 2);
  ASSERT_EQ(d4seekNext(d, "uaALPHA "), 0);
  EXPECT_EQ(max(), 6);
  ASSERT_EQ(d4goLow(d, 2), 0);
  ASSERT_EQ(d4delete(d), 0);
  ASSERT_EQ(d4seek(d, "uaALPHA "), 0);
  EXPECT_EQ(max(), 6);
  // In index order the keys left are laALPHA, ua, uaALPHA, uaALPHAX and uaBETA; records 2 and 4
  // are deleted.
  EXPECT_EQ(Walk(d), (std::vector<int>{3, 7, 6, 5, 1}));
  // d4goLow still reaches a deleted record.
  ASSERT_EQ(d4goLow(d, 4), 0);
  EXPECT_EQ(d4deleted(d), 1);
  EXPECT_EQ(max(), 4);

  // A changed key moves the record in the index once it is written.
  ASSERT_EQ(d4seek(d, "uaBETA"), 0);
  // The table still stands on record 1 after the seek, so this turns uaBETA into aaFIRST, which
  // then sorts in front of the rest.
  ASSERT_EQ(f4assign(d4field(d, "TYPE"), "aaFIRST"), 0);
  ASSERT_EQ(d4flush(d), 0);
  EXPECT_NE(d4seek(d, "uaBETA"), 0);
  ASSERT_EQ(d4seek(d, "aa"), 0);
  EXPECT_EQ(max(), 1);

  // Reopened: the index is rebuilt from the table and walks the same way;
  // without the index, top and skip go in record order.
  ASSERT_EQ(d4close(d), 0);
  d = d4open(&cb, Name());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d4seek(d, "ua"), e4index);
  EXPECT_EQ(Walk(d), (std::vector<int>{1, 3, 5, 6, 7}));
  // A null name opens the index that has the table's own name, here T.MDX.
  ASSERT_NE(i4open(d, nullptr), nullptr);
  EXPECT_EQ(Walk(d), (std::vector<int>{1, 3, 7, 6, 5}));
  ASSERT_EQ(d4seek(d, "uaALPHA "), 0);
  EXPECT_EQ(max(), 6);
  // Record 6 is the last undeleted uaALPHA, since the deletions of 2 and 4 survived the reopening.
  EXPECT_NE(d4seekNext(d, "uaALPHA "), 0);
  // Appends go into the open index at once.
  ASSERT_EQ(Add(d, "uaALPHA", 8), 0);
  ASSERT_EQ(d4seek(d, "uaALPHA "), 0);
  ASSERT_EQ(d4seekNext(d, "uaALPHA "), 0);
  EXPECT_EQ(max(), 8);
  EXPECT_EQ(d4reindex(d), 0);
  // Record 8 has the same key as record 6 and follows it by record number, ahead of the longer
  // uaALPHAX of record 5.
  EXPECT_EQ(Walk(d), (std::vector<int>{1, 3, 7, 6, 8, 5}));
}

TEST_F(DbaseTest, ChangesAreWrittenOnRepositioningAndClose) {
  Data4* d = Create();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(Add(d, "A", 1), 0);
  ASSERT_EQ(Add(d, "B", 2), 0);
  ASSERT_EQ(d4goLow(d, 1), 0);
  ASSERT_EQ(f4assignInt(d4field(d, "MAX"), 11), 0);
  ASSERT_EQ(d4goLow(d, 2), 0);  // writes record 1
  ASSERT_EQ(f4assign(d4field(d, "DATA1"), "closing"), 0);
  // An append started and left is abandoned, record 2 keeps its change.
  ASSERT_EQ(d4appendStart(d, 0), 0);
  ASSERT_EQ(d4close(d), 0);

  d = d4open(&cb, Name());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d4recCount(d), 2);
  // The index is not opened here, so the walk is in record order; 11 is the change written when
  // the table moved from record 1 to record 2.
  EXPECT_EQ(Walk(d), (std::vector<int>{11, 2}));
  ASSERT_EQ(d4goLow(d, 2), 0);
  EXPECT_EQ(f4str(d4field(d, "DATA1")).substr(0, 8), "closing ");
  // Without a current record nothing is assigned.
  EXPECT_NE(d4goLow(d, 3), 0);
  EXPECT_NE(f4assignInt(d4field(d, "MAX"), 5), 0);
  EXPECT_NE(d4delete(d), 0);
  EXPECT_NE(d4append(d), 0);  // no append started
  // A missing field (an older layout) is refused, not a crash.
  EXPECT_NE(f4assign(d4field(d, "NO_FIELD"), "x"), 0);
  // Reading a missing field gives 0, the same as a blank one, so a caller cannot tell the two
  // apart by value.
  EXPECT_EQ(f4int(d4field(d, "NO_FIELD")), 0);
}

TEST_F(DbaseTest, PackDropsDeletedRecordsThroughARename) {
  Data4* d = Create();
  ASSERT_NE(d, nullptr);
  // Odd numbers get the key odd and even ones even. With 2 and 5 deleted, 1, 3 and 4 remain.
  for (int i = 1; i <= 5; ++i) ASSERT_EQ(Add(d, i % 2 ? "odd" : "even", i), 0);
  ASSERT_EQ(d4goLow(d, 2), 0);
  ASSERT_EQ(d4delete(d), 0);
  ASSERT_EQ(d4goLow(d, 5), 0);
  ASSERT_EQ(d4delete(d), 0);
  ASSERT_EQ(d4pack(d), 0);
  EXPECT_EQ(d4recCount(d), 3);
  // The index stays open through the pack and follows the new record numbers: even sorts before
  // odd, giving 4, then 1 and 3.
  EXPECT_EQ(Walk(d), (std::vector<int>{4, 1, 3}));
  ASSERT_EQ(d4seek(d, "odd"), 0);
  ASSERT_EQ(d4seekNext(d, "odd"), 0);
  EXPECT_EQ(f4int(d4field(d, "MAX")), 3);
  ASSERT_EQ(Add(d, "odd", 6), 0);
  ASSERT_EQ(d4close(d), 0);

  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
    names.push_back(e.path().filename().string());
  // Directory iteration has no fixed order, so the names are sorted before comparing. The exact
  // list also proves that the pack leaves no temporary file behind.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"T.DBF", "T.MDX"}));
  const std::string f = tmp.read("T.DBF");
  EXPECT_EQ(Le32(f, 4), 4u);
  EXPECT_EQ(f.size(), 193u + 4 * 46 + 1);
  EXPECT_EQ(Byte(f, f.size() - 1), 0x1Au);
  d = d4open(&cb, Name());
  ASSERT_NE(d, nullptr);
  // Without the index the walk shows the file's own order: the pack kept the records in sequence
  // and the later append went last.
  EXPECT_EQ(Walk(d), (std::vector<int>{1, 3, 4, 6}));
}

TEST_F(DbaseTest, NumbersThatDoNotFitAreRefused) {
  const std::vector<Field4Info> fields = {{"N3", 'N', 3, 0}, {"N52", 'N', 5, 2}, {"C4", 'C', 4, 0}};
  Data4* d = d4create(&cb, Name(), fields);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d4appendStart(d, 0), 0);
  ASSERT_EQ(d4blank(d), 0);
  ASSERT_EQ(d4append(d), 0);
  Field4* n3 = d4field(d, "N3");
  Field4* n52 = d4field(d, "N52");
  Field4* c4 = d4field(d, "C4");
  EXPECT_EQ(f4int(n3), 0);  // blank
  EXPECT_EQ(f4str(n3), "   ");

  // The assign member is a plain function pointer, so the lambdas in the table may not capture
  // anything; the field reaches them as the argument.
  struct Case {
    const char* what;
    Field4* field;
    int (*assign)(Field4*);
    bool ok;
    const char* text;  // the field's text afterwards
  };
  // The cases run in order on one record, and a refused one expects the text left by the case
  // before it, so they cannot be reordered freely. For example, 99.999 rounds to 100.00, which is
  // 6 wide in a field of 5, so 99.99 stays. Likewise -0.001 rounds to zero and is stored without
  // its sign.
  const Case cases[] = {
      {"999 fits N 3", n3, [](Field4* f) { return f4assignInt(f, 999); }, true, "999"},
      {"1000 is too wide", n3, [](Field4* f) { return f4assignInt(f, 1000); }, false, "999"},
      {"-99 fits", n3, [](Field4* f) { return f4assignLong(f, -99); }, true, "-99"},
      {"-100 is too wide", n3, [](Field4* f) { return f4assignLong(f, -100); }, false, "-99"},
      {"right-justified", n3, [](Field4* f) { return f4assignInt(f, 7); }, true, "  7"},
      {"text number", n3, [](Field4* f) { return f4assign(f, " 42 "); }, true, " 42"},
      {"text too wide", n3, [](Field4* f) { return f4assign(f, "1234"); }, false, " 42"},
      {"no number", n3, [](Field4* f) { return f4assign(f, "4x"); }, false, " 42"},
      {"blank text", n3, [](Field4* f) { return f4assign(f, ""); }, true, "   "},
      {"decimals rounded", n52, [](Field4* f) { return f4assignDouble(f, 3.14159); }, true, " 3.14"},
      {"long gets decimals", n52, [](Field4* f) { return f4assignLong(f, 5); }, true, " 5.00"},
      {"99.99 fits", n52, [](Field4* f) { return f4assignDouble(f, 99.99); }, true, "99.99"},
      {"100 is too wide", n52, [](Field4* f) { return f4assignDouble(f, 100.0); }, false, "99.99"},
      {"rounds up past the width", n52, [](Field4* f) { return f4assignDouble(f, 99.999); }, false,
       "99.99"},
      {"no minus zero", n52, [](Field4* f) { return f4assignDouble(f, -0.001); }, true, " 0.00"},
      {"negative", n52, [](Field4* f) { return f4assignDouble(f, -1.5); }, true, "-1.50"},
      {"infinity", n52, [](Field4* f) { return f4assignDouble(f, std::numeric_limits<double>::infinity()); }, false, "-1.50"},
      {"text is cut", c4, [](Field4* f) { return f4assign(f, "ABCDEF"); }, true, "ABCD"},
      {"text padded", c4, [](Field4* f) { return f4assign(f, "A"); }, true, "A   "},
      {"number in C", c4, [](Field4* f) { return f4assignInt(f, 12); }, true, "  12"},
      {"too wide for C", c4, [](Field4* f) { return f4assignInt(f, 12345); }, false, "  12"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.assign(c.field) == 0, c.ok) << c.what;
    EXPECT_EQ(f4str(c.field), c.text) << c.what;
  }

  // Numbers are written and read the same under a decimal-comma locale.
  const std::string old = std::setlocale(LC_ALL, nullptr);
  // A null result means the locale is not installed, and the block is then passed over.
  if (std::setlocale(LC_ALL, "de_DE.utf8")) {
    EXPECT_EQ(f4assignDouble(n52, 2.5), 0);
    EXPECT_EQ(f4str(n52), " 2.50");
    EXPECT_EQ(f4double(n52), 2.5);
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are not fatal, so a failure there still reaches this line.
    std::setlocale(LC_ALL, old.c_str());
  }

  // Copying between fields of different decimals converts the value.
  ASSERT_EQ(f4assignInt(n3, 12), 0);
  EXPECT_EQ(f4assignField(n52, n3), 0);
  EXPECT_EQ(f4str(n52), "12.00");
  // A number never loses digits on its way into a text field.
  EXPECT_NE(f4assignField(c4, n52), 0);
  EXPECT_EQ(f4str(c4), "  12");
  ASSERT_EQ(f4assignDouble(n52, 1.5), 0);
  EXPECT_EQ(f4assignField(c4, n52), 0);
  // The number's leading blank is dropped on the way, so 1.50 fills the 4 characters exactly.
  EXPECT_EQ(f4str(c4), "1.50");
  EXPECT_NE(f4assignField(n3, c4), 0);  // "1.50" is 4 wide
  EXPECT_EQ(f4str(n3), " 12");
}

TEST_F(DbaseTest, CreateRefusesBadLayoutsAndExistingFiles) {
  tmp.write("T.DBF", "keep me");
  EXPECT_EQ(d4create(&cb, Name(), kFields, kTags), nullptr);
  EXPECT_EQ(tmp.read("T.DBF"), "keep me");
  EXPECT_FALSE(tmp.exists("T.MDX"));

  // The least obvious entry is N 3 with 2 decimals: a digit, the point and two decimals already
  // need 4 places. The last entry has two names that differ in case and so count as duplicates.
  const std::vector<std::vector<Field4Info>> bad = {
      {},
      {{"NAME_TOO_LONG", 'C', 4, 0}},
      {{"", 'C', 4, 0}},
      {{"A", 'C', 0, 0}},
      {{"A", 'C', 255, 0}},
      {{"A", 'N', 21, 0}},
      {{"A", 'N', 3, 2}},
      {{"A", 'D', 8, 0}},
      {{"A", 'C', 4, 0}, {"a", 'C', 4, 0}},
  };
  for (size_t i = 0; i < bad.size(); ++i) {
    // Each layout gets a file name of its own, so a refusal comes from the layout and not from a
    // file that is already there.
    EXPECT_EQ(d4create(&cb, tmp.file("B" + std::to_string(i)), bad[i]), nullptr) << i;
    EXPECT_FALSE(tmp.exists("B" + std::to_string(i) + ".DBF")) << i;
  }
  // The fields are valid here and the tag is what fails; the call must not leave a table without
  // its index on disk.
  EXPECT_EQ(d4create(&cb, tmp.file("C"), kFields, {{"TYPE_TAG", "NOFIELD"}}), nullptr);
  EXPECT_FALSE(tmp.exists("C.DBF"));
  // Lower-case names are stored upper case; "2_LIM" is a valid name.
  Data4* d = d4create(&cb, tmp.file("D"), {{"type", 'C', 12, 0}, {"2_LIM", 'C', 1, 0}});
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(f4name(d4fieldJ(d, 1)), "TYPE");
  EXPECT_EQ(d4field(d, "2_lim"), d4fieldJ(d, 2));
}

TEST_F(DbaseTest, DamagedTablesDoNotOpen) {
  Data4* d = Create({});
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(Add(d, "A", 1), 0);
  ASSERT_EQ(Add(d, "B", 2), 0);
  ASSERT_EQ(d4close(d), 0);
  const std::string good = tmp.read("T.DBF");
  const size_t headerLen = 193;

  // Each call patches one byte in a fresh copy of the good file, so the cases do not build on each
  // other.
  auto with = [&](size_t at, unsigned char v) {
    std::string s = good;
    s[at] = static_cast<char>(v);
    return s;
  };
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Offsets 4 to 7 hold the record count, 8 and 9 the header length, 10 and 11 the record length,
  // low byte first. Setting byte 9 to 0x7F gives 0x7FC1 = 32705, far past the end, and 0xFF in
  // byte 7 makes a count above four billion. The cut record leaves 249 bytes where two records
  // need 285.
  const Case cases[] = {
      {"empty", ""},
      {"short header", good.substr(0, 20)},
      {"header without fields", good.substr(0, 32)},
      {"cut inside the field list", good.substr(0, 100)},
      {"header length past the end", with(9, 0x7F)},
      {"header length shorter than the fields", with(8, 100)},
      {"record length too long", with(10, 47)},
      {"record length too short", with(10, 45)},
      {"count larger than the file holds", with(4, 3)},
      {"huge count", with(7, 0xFF)},
      {"unknown field type", with(32 + 11, 'X')},
      {"field width 0", with(32 + 16, 0)},
      {"numeric field too wide", with(32 + 2 * 32 + 16, 30)},
      {"no terminator", with(headerLen - 1, 'Z')},
      {"empty field name", with(32, 0)},
      {"cut record", good.substr(0, headerLen + 46 + 10)},
  };
  for (const Case& c : cases) {
    tmp.write("BAD.DBF", c.bytes);
    // The code is cleared for each case; otherwise an error left by the previous one would satisfy
    // the check below.
    cb.errorCode = 0;
    Data4* bad = d4open(&cb, tmp.file("BAD"));
    EXPECT_EQ(bad, nullptr) << c.what;
    EXPECT_LT(cb.errorCode, 0) << c.what;
    if (bad) d4close(bad);
  }
  EXPECT_EQ(d4open(&cb, tmp.file("MISSING")), nullptr);
  // A failed open must not leave an entry in the table list.
  EXPECT_TRUE(cb.tables.empty());

  // A count smaller than the file holds is trusted: the extra record is not
  // read, and the next append takes its place.
  tmp.write("LESS.DBF", with(4, 1));
  d = d4open(&cb, tmp.file("LESS"));
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d4recCount(d), 1);
  ASSERT_EQ(Add(d, "C", 3), 0);
  ASSERT_EQ(d4close(d), 0);
  const std::string less = tmp.read("LESS.DBF");
  EXPECT_EQ(Le32(less, 4), 2u);
  // Offset 193 + 46 = 239 is where record B stood; it now holds the blank flag and the new TYPE.
  EXPECT_EQ(less.substr(headerLen + 46, 2), " C");
}

TEST_F(DbaseTest, MissingOrDamagedIndexIsRecreated) {
  Data4* d = Create();
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(Add(d, "B", 1), 0);
  ASSERT_EQ(Add(d, "A", 2), 0);
  ASSERT_EQ(d4close(d), 0);

  // The last text has the form of an index but its tag names a field the table does not have, so
  // the content is checked against the table as well as the format.
  for (const char* damage : {"", "garbage\r\n", "STATION TABLE INDEX 1\r\nTAG TYPE_TAG NOFIELD\r\nEND\r\n"}) {
    tmp.write("T.MDX", damage);
    d = d4open(&cb, Name());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(i4open(d, nullptr), nullptr) << damage;
    // Unlike d4create, i4create replaces a file that already exists, and it fills the new index
    // from the records in the table.
    ASSERT_NE(i4create(d, nullptr, kTags), nullptr);
    EXPECT_EQ(Walk(d), (std::vector<int>{2, 1})) << damage;
    ASSERT_EQ(d4close(d), 0);
  }
  std::filesystem::remove(tmp.file("T.MDX"));
  d = d4open(&cb, Name());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(i4open(d, nullptr), nullptr);
  ASSERT_NE(i4create(d, nullptr, kTags), nullptr);
  ASSERT_EQ(d4close(d), 0);
  // With autoOpen the index comes with the table.
  cb.autoOpen = 1;
  d = d4open(&cb, Name());
  ASSERT_NE(d, nullptr);
  // The seek works without a call to i4open, which shows that the index came open with the table.
  EXPECT_EQ(d4seek(d, "A"), 0);
}

}  // namespace

// An append the program did not finish leaves bytes past the counted records.
// Readers that go by the end marker (dbfread does) must not take them for a
// record: opening the table puts the marker back right after the last counted
// record, and the next append replaces them whole.
TEST_F(DbaseTest, UnfinishedAppendIsNeverReadAsARecord) {
  Data4* d = Create({});
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(Add(d, "one", 1), 0);
  ASSERT_EQ(Add(d, "two", 2), 0);
  ASSERT_EQ(code4close(&cb), 0);
  ASSERT_EQ(code4initLow(&cb), 0);
  cb.autoOpen = 0;
  std::string bytes = tmp.read("T.DBF");
  // With two records this is 193 + 2 * 46 = 285, the offset where a third record would begin.
  const size_t end = bytes.size() - 1;  // where the end marker stands
  ASSERT_EQ(Byte(bytes, end), 0x1Au);
  // The first part of a third record: its flag and the start of TYPE.
  bytes.replace(end, 1, " thr");
  tmp.write("T.DBF", bytes);

  d = d4open(&cb, Name());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d4recCount(d), 2);
  // The file is read while the table is still open and before any append, so opening alone must
  // have put the marker back.
  EXPECT_EQ(Byte(tmp.read("T.DBF"), end), 0x1Au) << "the marker is back after the counted records";
  if (PythonHas("dbfread")) {
    const std::string out = RunPython(tmp,
                                      "import sys, dbfread\n"
                                      "for r in dbfread.DBF(sys.argv[1]): print(r['TYPE'])\n",
                                      tmp.file("T.DBF"));
    EXPECT_EQ(out, "one\ntwo\n");
  }
  ASSERT_EQ(Add(d, "three", 3), 0);
  ASSERT_EQ(code4close(&cb), 0);
  const std::string after = tmp.read("T.DBF");
  // The append starts at the old marker's place and writes a full 46 bytes, so nothing of the
  // partial record remains and the size is 285 + 46 + 1 = 332.
  EXPECT_EQ(after.size(), end + 46 + 1) << "header + 3 records + end marker";
  EXPECT_EQ(Byte(after, after.size() - 1), 0x1Au);
  EXPECT_EQ(after.substr(end, 6), " three");
}
