/*
 * Checks how a unit's result is stored as a table record, a text line or a binary data record, and
 * how the last stored one is marked deleted. Expected bytes are put together by hand or read by an
 * independent reader, so a layout error in the writer can't hide. The writers take their settings
 * from globals and remember file and position in g_Last... variables, separately for the first set
 * and the Chain set; the Mark functions depend on that memory, so a write must come before a mark.
 * The later tests cover failed writes and torn file ends.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>

#include "data/result_records.h"
#include "data/results/results_fixture.h"

namespace {

namespace fs = std::filesystem;

class ResultRecordsTest : public ResultsFixture {
 protected:
  // Reads the file afresh on each call, so a copy taken earlier can serve as the state before a
  // change.
  std::string Dat() const { return tmp.read("O6M_STAT.DAT"); }
  std::string Txt() const { return tmp.read("O6STAT.TXT"); }
};

// Appends the low 16 bits with the low byte first, whatever the byte order of the machine: 1695
// becomes 9F 06.
void AddU16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

TEST_F(ResultRecordsTest, TextLineByteForByte) {
  std::strcpy(g_UserId, "Smith07");
  SetSwSlot(SwConfig::ResultsFormat, "TXT");
  ASSERT_EQ(WriteResultRecord(Unit()), 0);
  // Fixed columns: 12 type, 12 chain, 10 date and time, 10 user, 12 result characters, 16 number,
  // one blank, then values of 11, 12, 11, 12, 6, 6 and 5, and the line end, 138 in all. The chain
  // columns are blank while g_ChainOn is off.
  const std::string expected = std::string("SPEAKER-10  ") + std::string(12, ' ') + "0615240915" + "Smith07   " +
                               "0*1*0010*1**" + std::string(16, '*') + " " + "123.4 Hz   " + "6.80 Ohm    " +
                               "410 Hz     " + "5.90 Ohm    " + "0.71  " + "1.2   " + "87.25" + "\r\n";
  ASSERT_EQ(expected.size(), 138u);
  EXPECT_EQ(Txt(), expected);

  // Chain mode on: the chain type fills columns 12..23; long values are cut.
  g_ChainOn = 1;
  std::strcpy(g_UserId, "LongOperator");
  ResultValues v = Unit("12345678901234");
  v.loudValue = "123456789";
  const std::string line = MakeResultTextLine(v);
  ASSERT_EQ(line.size(), 138u);
  EXPECT_EQ(line.substr(12, 12), "CHAINED-20  ");
  EXPECT_EQ(line.substr(34, 10), "LongOperat");
  // The blank at column 72 separates number and value, so 11 of the 14 characters fit. Cutting
  // keeps the later columns in place.
  EXPECT_EQ(line.substr(72, 12), " 12345678901");
  EXPECT_EQ(line.substr(131, 7), "12345\r\n");
}

TEST_F(ResultRecordsTest, ResultCharactersFollowTheTestsThatApply) {
  struct Case {
    const char* what;
    void (*change)();
    uint16_t bits;
    const char* record;  // with the three-limit rule
    const char* data;    // without
  };
  // A '*' stands for a test that doesn't apply, even if its bit is set: 0x65 with channel A off
  // still gives '*' in the last two places of both forms. Otherwise bit 0x04 shows in the third
  // place, 0x20 in the eleventh and 0x40 in the twelfth. The three-limit rule turns these last two
  // into '*' unless g_ThreeLimit is on.
  const Case cases[] = {
      {"as loaded", [] {}, 0x24, "0*1*0010*1**", "0*1*0010*110"},
      {"three-limit mode on", [] { g_ThreeLimit[0] = 1; }, 0x44, "0*1*0010*101", "0*1*0010*101"},
      {"channel C off", [] { g_ChValid[0][2] = 0; }, 0x04, "0***00*0*1**", "0***00*0*100"},
      {"channel A off", [] { g_ChValid[0][0] = 0; }, 0x65, "**1*0010*1**", "**1*0010*1**"},
      {"no pulse, no sensitivity", [] { g_PulsOn[0] = 0; g_FreqMove[0] = 2; }, 0x10, "0*0***10*1**", "0*0***10*100"},
      {"resonance range unset", [] { g_ResEnd[0] = -1; }, 0x00, "0*0*00*0*1**", "0*0*00*0*100"},
  };
  for (const Case& c : cases) {
    // Loads the type again for each row, because the changes are made to globals and would
    // otherwise carry over into the next row.
    LoadType("SPEAKER-10", "CHAINED-20");
    c.change();
    ResultValues v = Unit();
    v.resultBits = c.bits;
    const ResultFlagChars r = MakeResultFlagChars(v, true);
    const ResultFlagChars d = MakeResultFlagChars(v, false);
    EXPECT_EQ(std::string(r.data(), 12), c.record) << c.what;
    EXPECT_EQ(std::string(d.data(), 12), c.data) << c.what;
    const StatInfoChunk info = FormatResultFlags(v);
    // The characters follow one marker byte and the 10 characters of the user, hence offset 11,
    // and take the form without the three-limit rule.
    EXPECT_EQ(std::string(info.data() + 11, 12), c.data) << c.what;
  }
}

TEST_F(ResultRecordsTest, DataRecordByteForByte) {
  std::strcpy(g_UserId, "Smith07");
  ASSERT_EQ(WriteStatDataRecord(Unit()), 0);
  // Built here from the layout, independently of the writer.
  std::string e;
  AddU16(e, 21);
  // The second word is the length of the whole record, which lets a reader step from one record to
  // the next.
  AddU16(e, 1695);
  e += "SPEAKER-10  ";
  e += "061524091530";
  AddU16(e, 3);
  // 143 bytes run from the word before this one up to offset 171: two words of 2 bytes and three
  // blocks of 19, 89 and 31. Each block's length word counts itself, so a field that changes size
  // changes its block length, this sum and the record length.
  AddU16(e, 143);
  AddU16(e, 19);
  e += '0';
  e += std::string(16, '0');
  AddU16(e, 89);
  e += '\xEF';
  e += "Smith07   ";
  e += "0*1*0010*110";
  e += ' ';
  e += "123.4 Hz   ";
  e += "6.80 Ohm    ";
  e += "410 Hz     ";
  e += "5.90 Ohm    ";
  e += "0.71  ";
  e += "1.2   ";
  e += "87.25";
  ASSERT_EQ(e.size(), 140u);
  AddU16(e, 31);
  e += '\xBF';
  e += std::string("\x01\x00\x00\x00", 4);
  for (double d : {38.08, -12.5, 50.25}) {
    const uint64_t b = std::bit_cast<uint64_t>(d);
    // Writes the bit pattern of the double low byte first, so the expected bytes don't depend on
    // the machine's memory layout.
    for (int k = 0; k < 8; ++k) e += static_cast<char>(b >> (8 * k));
  }
  ASSERT_EQ(e.size(), 171u);
  AddU16(e, 20);
  AddU16(e, 20000);
  // 250 points and 2 channels; each channel has four words of its own before its curves.
  AddU16(e, 250);
  AddU16(e, 2);
  // Channel A: smoothed, both curves; channel C: one curve.
  AddU16(e, 1);
  AddU16(e, 0);
  AddU16(e, 3);
  AddU16(e, 2);
  for (int i = 0; i < 250; ++i) AddU16(e, static_cast<unsigned>(Word(7, 0, i, false)));
  for (int i = 0; i < 250; ++i) AddU16(e, static_cast<unsigned>(Word(7, 0, i, true)));
  AddU16(e, 3);
  AddU16(e, 1);
  AddU16(e, 5);
  AddU16(e, 0);
  for (int i = 0; i < 250; ++i) AddU16(e, static_cast<unsigned>(Word(7, 2, i, false)));
  ASSERT_EQ(e.size(), 1695u);
  // 171 bytes of head, 8 for the common curve words, 2 * 8 for the channel words and 3 curves of
  // 500 bytes make 1695. The last argument is the one extra curve of channel A.
  EXPECT_EQ(StatDataRecordLength(250, 2, 1), 1695);
  const std::string f = Dat();
  ASSERT_EQ(f.size(), 1695u);
  // Compares byte by byte so that a failure names the first differing offset.
  for (size_t i = 0; i < e.size(); ++i) ASSERT_EQ(ByteAt(f, i), ByteAt(e, i)) << "offset " << i;

  // A second record follows the first; its positions are remembered.
  ASSERT_EQ(WriteStatDataRecord(Unit()), 0);
  EXPECT_EQ(g_LastDatRecordPos, 1695);
  // The number position points 34 bytes into the record, just behind the length word of the first
  // block. The Chain set's flag stays 0, since this unit was stored in the first set.
  EXPECT_EQ(g_LastDatNumberPos, 1695 + 34);
  EXPECT_EQ(g_LastDatNumberValid, 1);
  EXPECT_EQ(g_LastDatNumberValidChain, 0);
  const StatFileWalk w = WalkStatFile(Dat());
  EXPECT_EQ(w.records.size(), 2u);
  EXPECT_FALSE(w.torn || w.bad);
}

TEST_F(ResultRecordsTest, TableRecordReadBackByAnIndependentReader) {
  if (!PythonHas("dbfread")) GTEST_SKIP() << "python3-dbfread is not installed";
  OpenMainTable();
  std::strcpy(g_UserId, "Smith07");
  ResultValues v = Unit("1234.56789 Hz");
  v.positionSet = kChainSet;
  ASSERT_EQ(WriteResultRecord(v), 0);
  // positionSet decides which set remembers the record number; the other one must stay untouched.
  EXPECT_EQ(g_LastStatRecNoChain, 1);
  EXPECT_EQ(g_LastStatRecNo, 0);
  // Read while the table stays open, as after a crash.
  const std::string out = RunPython(tmp,
                                    "import sys, dbfread\n"
                                    "t = dbfread.DBF(sys.argv[1], encoding='cp1252')\n"
                                    "print(len(t))\n"
                                    "for r in t:\n"
                                    "  for k, v in r.items():\n"
                                    "    if v: print(k + '=' + v)\n",
                                    tmp.file("O6STAT.DBF"));
  // Empty fields are left out of the printout. ZF_VAL holds 10 characters, so "1234.56789 Hz"
  // loses its unit, while LOUDNESS has room for the "87.25 dB" that the text line cuts to 5.
  EXPECT_EQ(out,
            "1\n"
            "TYPE=SPEAKER-10\nCHAIN=CHAINED-20\nDATE=061524\nHOUR=09\nMINUTE=15\nUSER_ID=Smith07\n"
            "CH_A=0\nCH_B=*\nCH_C=1\nCH_D=*\nPOL=0\nSEN=0\nRES=1\nF=0\nLOUD=*\nQ_TEST=1\n2_LIM=*\n3_LIM=*\n"
            "NUMBER=****************\nZF_VAL=1234.56789\nZV_VAL=6.80 Ohm\nZF_MIN=410 Hz\nZV_MIN=5.90 Ohm\n"
            "ZQ_VAL=0.71\nF_VAL=1.2\nLOUDNESS=87.25 dB\n");
}

TEST_F(ResultRecordsTest, TypeOwnTableIsCreatedOnceAndReceivesTheResult) {
  const fs::path own = tmp.path() / "own";
  std::strcpy(g_StatPath[0], own.string().c_str());
  // Bit 4 turns on the type's own results folder; bit 1 does the same for its data folder.
  g_SaveFlags[0] = 4;
  SetSwSlot(SwConfig::StoreResults, "AUT");
  host.yesNoAnswers.push_back(0);  // create the folder
  ASSERT_EQ(WriteResultRecord(Unit()), 0);
  ASSERT_EQ(WriteResultRecord(Unit()), 0);
  EXPECT_EQ(g_LastStatRecNo, 2);
  EXPECT_EQ(g_LastRecordFiles[kFirstSet].statTable, (own / "O6STAT.DBF").string());
  // The one question is for the folder. The second write finds folder and table in place and
  // appends record 2.
  EXPECT_EQ(Questions().size(), 1u);
  ExpectConsistentSize("own/O6STAT.DBF");
  EXPECT_FALSE(tmp.exists("O6STAT.DBF"));

  // An existing table that cannot be read is never created anew.
  tmp.write("own/O6STAT.DBF", "not a table");
  // Returning an error here protects the user's file: creating a new table over it would destroy
  // whatever it holds.
  EXPECT_EQ(CreateTypeStatTable(0), 1);
  EXPECT_EQ(WriteResultRecord(Unit()), 1);
  EXPECT_EQ(tmp.read("own/O6STAT.DBF"), "not a table");
}

TEST_F(ResultRecordsTest, FoldersOfTheTypeOnlyWhenSet) {
  SetSwSlot(SwConfig::StoreResults, "AUT");
  SetSwSlot(SwConfig::StoreApprovedData, "AUT");
  SetSwSlot(SwConfig::StoreRejectedData, "OFF");
  g_SaveFlags[0] = 1 | 4;
  struct Case {
    const char* folder;
    bool own;
  };
  // An empty or blank path and a bare drive count as not set, so the common folder is used; a real
  // path is returned as it stands.
  for (const Case& c : {Case{"", false}, Case{"C:", false}, Case{"d:\\", false}, Case{"   ", false},
                        Case{"/srv/type/", true}}) {
    std::strcpy(g_StatPath[0], c.folder);
    std::strcpy(g_DatPath[0], c.folder);
    EXPECT_EQ(ResultsFolderOf(0), c.own ? c.folder : g_ResultsPath) << c.folder;
    EXPECT_EQ(DataFolderOf(0), c.own ? c.folder : g_DataPath) << c.folder;
  }
  // Without its save bit the type's folder is not used.
  g_SaveFlags[0] = 0;
  // The paths still hold "/srv/type/" from the last row, so the cleared bit alone brings back the
  // common folders.
  EXPECT_EQ(DataFolderOf(0), g_DataPath);
  EXPECT_EQ(ResultsFolderOf(0), g_ResultsPath);
}

TEST_F(ResultRecordsTest, DeleteTwiceMarksOnce) {
  OpenMainTable();
  ResultValues first = Unit("first");
  ResultValues last = Unit("last");
  ASSERT_EQ(WriteStatDataRecord(first), 0);
  ASSERT_EQ(WriteStatDataRecord(last), 0);
  ASSERT_EQ(WriteResultRecord(first), 0);
  ASSERT_EQ(WriteResultRecord(last), 0);
  SetSwSlot(SwConfig::ResultsFormat, "TXT");
  ASSERT_EQ(WriteResultRecord(first), 0);
  ASSERT_EQ(WriteResultRecord(last), 0);
  const std::string dat = Dat();
  const std::string txt = Txt();

  EXPECT_EQ(MarkLastStatDataDeleted(kFirstSet), 0);
  EXPECT_EQ(MarkLastTextResultDeleted(kFirstSet), 0);
  EXPECT_EQ(MarkLastResultDeleted(kFirstSet), 0);
  // A successful mark uses up the remembered position, so a repeated delete can't reach back to
  // the unit stored before.
  EXPECT_EQ(MarkLastStatDataDeleted(kFirstSet), 1);
  EXPECT_EQ(MarkLastTextResultDeleted(kFirstSet), 1);
  EXPECT_EQ(MarkLastResultDeleted(kFirstSet), 1);
  // Nothing was stored in the Chain set.
  EXPECT_EQ(MarkLastStatDataDeleted(kChainSet), 1);
  EXPECT_EQ(MarkLastTextResultDeleted(kChainSet), 1);
  EXPECT_EQ(MarkLastResultDeleted(kChainSet), 1);

  std::string want = dat;
  // The mark overwrites the 12 characters of the type, which start behind the two leading words,
  // so the second record changes at 1695 + 4 = 1699. The length stays the same and the measured
  // values remain readable.
  want.replace(1695 + 4, 12, "USERDELETED ");
  EXPECT_EQ(Dat(), want);
  want = txt;
  want.replace(138, 12, "USERDELETED ");
  EXPECT_EQ(Txt(), want);
  // Record 1 is checked too, since marking the wrong record would otherwise go unnoticed.
  ASSERT_EQ(d4goLow(g_dbStat, 1), 0);
  EXPECT_EQ(f4str(d4field(g_dbStat, "TYPE")), "SPEAKER-10  ");
  ASSERT_EQ(d4goLow(g_dbStat, 2), 0);
  EXPECT_EQ(f4str(d4field(g_dbStat, "TYPE")), "USERDELETED ");
  EXPECT_EQ(f4str(d4field(g_dbStat, "ZF_VAL")), "last      ");
}

TEST_F(ResultRecordsTest, DeleteMarksTheFileThatReceivedTheRecord) {
  SetSwSlot(SwConfig::StoreApprovedData, "AUT");
  g_SaveFlags[0] = 1;
  const std::string own = (tmp.path() / "own").string() + "/";
  fs::create_directories(own);
  std::strcpy(g_DatPath[0], own.c_str());
  ASSERT_EQ(WriteStatDataRecord(Unit()), 0);
  const std::string before = tmp.read("own/O6M_STAT.DAT");
  // The next type stores into the data folder, and its record was written
  // first: only the file of the remembered record may be marked.
  g_DatPath[0][0] = '\0';
  ASSERT_EQ(WriteStatDataRecord(Unit()), 0);
  ASSERT_EQ(WriteStatDataRecord(Unit()), 0);
  const std::string global = Dat();
  g_LastRecordFiles[kFirstSet].datFile = own + "O6M_STAT.DAT";  // the earlier record
  // Both files hold a valid record at position 0, so only the remembered file name can tell which
  // one is meant.
  g_LastDatRecordPos = 0;
  EXPECT_EQ(MarkLastStatDataDeleted(kFirstSet), 0);
  EXPECT_EQ(Dat(), global);
  EXPECT_EQ(tmp.read("own/O6M_STAT.DAT").substr(4, 12), "USERDELETED ");

  // A position that no longer holds the record written is left alone.
  g_LastRecordFiles[kFirstSet].datFile = g_DataPath + "O6M_STAT.DAT";
  // Position 100 lies inside the first record, where the bytes don't match the start of a record.
  g_LastDatRecordPos = 100;
  EXPECT_EQ(MarkLastStatDataDeleted(kFirstSet), 1);
  EXPECT_EQ(Dat(), global);
  // Only bytes 4 to 15 may differ from before, so the comparison starts behind the type name.
  EXPECT_EQ(tmp.read("own/O6M_STAT.DAT").substr(16), before.substr(16));
}

TEST_F(ResultRecordsTest, NothingIsRememberedForAFailedWrite) {
  SetSwSlot(SwConfig::ResultsFormat, "TXT");
  ASSERT_EQ(WriteResultRecord(Unit()), 0);
  ForgetLastRecords(kFirstSet);
  fs::remove(tmp.file("O6STAT.TXT"));
  // A folder of the same name makes opening the file for writing fail, even for a user with full
  // rights.
  fs::create_directory(tmp.file("O6STAT.TXT"));
  EXPECT_EQ(WriteResultRecord(Unit()), 1);
  EXPECT_EQ(g_LastTxtLinePos, -1);
  EXPECT_EQ(MarkLastTextResultDeleted(kFirstSet), 1);
}

TEST_F(ResultRecordsTest, AFolderWhereTheFileShouldBeIsAFailure) {
  fs::create_directory(tmp.file("O6STAT.TXT"));
  fs::create_directory(tmp.file("O6M_STAT.DAT"));
  SetSwSlot(SwConfig::ResultsFormat, "TXT");
  EXPECT_EQ(WriteResultRecord(Unit()), 1);
  EXPECT_EQ(WriteStatDataRecord(Unit()), 1);
  // The one message comes from the data record; the text line reports its failure by the return
  // value alone.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("O6M_STAT.DAT"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(tmp.file("O6STAT.TXT")));
  // The table form without an open result table.
  SetSwSlot(SwConfig::ResultsFormat, "DBF");
  EXPECT_EQ(WriteResultRecord(Unit()), 1);
  // A data folder that does not exist.
  g_DataPath = tmp.file("missing") + "/";
  EXPECT_EQ(WriteStatDataRecord(Unit()), 1);
  // The writer must not create a missing data folder without asking.
  EXPECT_FALSE(tmp.exists("missing"));
}

TEST_F(ResultRecordsTest, TableOfAnOlderLayoutRefusesTheResult) {
  std::vector<Field4Info> old;
  // Leaves out two fields that a result needs, so the table opens normally but can't take the
  // whole record.
  for (const Field4Info& f : ResultTableFields())
    if (f.name != "Q_TEST" && f.name != "NUMBER") old.push_back(f);
  {
    Code4 cb;
    code4initLow(&cb);
    ASSERT_NE(d4create(&cb, tmp.file("O6STAT.DBF"), old), nullptr);
    // Closes the new table before it is opened again through g_cbStat, the handle the writer uses.
    code4initUndo(&cb);
  }
  code4initLow(&g_cbStat);
  g_dbStat = d4open(&g_cbStat, tmp.file("O6STAT.DBF"));
  ASSERT_NE(g_dbStat, nullptr);
  EXPECT_EQ(WriteResultRecord(Unit()), 1);
  // The refusal must come before the append, or a half-filled record would stay in the table.
  EXPECT_EQ(d4recCount(g_dbStat), 0);
}

// Runs `body` in a child process whose files may grow by at most `room`
// bytes; returns the child's exit code.
int WithFileSizeLimit(long limit, void (*body)()) {
  // The limit is set in a child because a lowered hard limit can't generally be raised again. The
  // child's changes to globals don't reach the test, only its files and exit code do.
  const pid_t pid = fork();
  if (pid == 0) {
    // By default this signal ends the process; ignored, it lets the write fail with an error that
    // the writer can handle.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit rl{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
    setrlimit(RLIMIT_FSIZE, &rl);
    body();
    // Ends the child at once, without running the test framework's remaining tests or cleanup a
    // second time.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives 100, so a crash can't pass for the expected 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST_F(ResultRecordsTest, AFailedAppendLeavesTheFileAsItWas) {
  SetSwSlot(SwConfig::ResultsFormat, "TXT");
  ASSERT_EQ(WriteResultRecord(Unit()), 0);
  ASSERT_EQ(WriteStatDataRecord(Unit()), 0);
  const std::string txt = Txt();
  const std::string dat = Dat();
  // The disk fills up in the middle of the next records.
  EXPECT_EQ(WithFileSizeLimit(1695 + 700, [] { _exit(WriteStatDataRecord(Unit()) == 1 ? 0 : 1); }), 0);
  EXPECT_EQ(WithFileSizeLimit(138 + 60, [] { _exit(WriteResultRecord(Unit()) == 1 ? 0 : 1); }), 0);
  EXPECT_EQ(Dat(), dat);
  EXPECT_EQ(Txt(), txt);
}

TEST_F(ResultRecordsTest, ATornPieceAtTheEndIsCutBeforeTheNextRecord) {
  SetSwSlot(SwConfig::ResultsFormat, "TXT");
  ASSERT_EQ(WriteResultRecord(Unit("one")), 0);
  ASSERT_EQ(WriteStatDataRecord(Unit("one")), 0);
  const std::string line = Txt();
  const std::string record = Dat();
  // A crash in the middle of the second records.
  tmp.write("O6STAT.TXT", line + line.substr(0, 50));
  // The piece begins like a real record but ends before the 1695 bytes its length word promises,
  // which tells it from a whole one.
  tmp.write("O6M_STAT.DAT", record + record.substr(0, 900));
  ASSERT_EQ(WriteResultRecord(Unit("two")), 0);
  ASSERT_EQ(WriteStatDataRecord(Unit("two")), 0);
  // The new line starts where the torn piece began, at 138 and not at 188, so the file is again a
  // plain row of whole lines.
  EXPECT_EQ(g_LastTxtLinePos, 138);
  EXPECT_EQ(g_LastDatRecordPos, 1695);
  const TextFileWalk t = WalkTextFile(Txt());
  ASSERT_EQ(t.lines.size(), 2u);
  EXPECT_FALSE(t.torn || t.bad);
  EXPECT_EQ(t.lines[1], MakeResultTextLine(Unit("two")));
  const StatFileWalk d = WalkStatFile(Dat());
  ASSERT_EQ(d.records.size(), 2u);
  EXPECT_FALSE(d.torn || d.bad);
  EXPECT_EQ(d.records[1], MakeStatDataRecord(Unit("two")));

  // Bytes that are no piece of a record of ours are never cut.
  const std::string foreign = Txt() + "notes\r\nmore";
  tmp.write("O6STAT.TXT", foreign);
  ASSERT_EQ(WriteResultRecord(Unit("three")), 0);
  EXPECT_EQ(Txt().substr(0, foreign.size()), foreign);
  std::string damaged = Dat();
  // Changes the high byte of the second record's length from 06 to 7F, making 1695 into 32671, far
  // more than the 3390 bytes of the file. A length alone therefore isn't enough reason to cut.
  damaged[1695 + 3] = '\x7F';  // a length word past the end, not of our records
  tmp.write("O6M_STAT.DAT", damaged);
  ASSERT_EQ(WriteStatDataRecord(Unit("three")), 0);
  // Checks only the old bytes: they must all survive in front of whatever the writer appends.
  EXPECT_EQ(Dat().substr(0, damaged.size()), damaged);
}

}  // namespace
