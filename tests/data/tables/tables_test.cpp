// Opening, creating, rebuilding and upgrading the station's tables per mode.

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "data/setup_record.h"
#include "tables_fixture.h"

namespace {

namespace fs = std::filesystem;

using TablesTest = TablesFixture;

// The count is read through a private Code4 session, so it is independent of the g_db handles
// under test. With autoOpen at 0 the table opens without its index file, which may be missing or
// stale. -1 means the table could not be opened, and code4initUndo closes it again before the test
// goes on.
int FieldCount(const std::string& file) {
  Code4 cb;
  code4initLow(&cb);
  cb.autoOpen = 0;
  Data4* d = d4open(&cb, file);
  const int n = d ? d4numFields(d) : -1;
  code4initUndo(&cb);
  return n;
}

// d4recCount counts the records physically in the file, including those marked deleted, so the
// result also shows whether deleted records were dropped.
long RecordCount(const std::string& file) {
  Code4 cb;
  code4initLow(&cb);
  cb.autoOpen = 0;
  Data4* d = d4open(&cb, file);
  const long n = d ? d4recCount(d) : -1;
  code4initUndo(&cb);
  return n;
}

TEST_F(TablesTest, EmptyFolderCreatesEveryTableOnYesAndReopensWithoutAsking) {
  // Answer 0 is YES and 1 is NO. The answers are used in the order of the questions: first the
  // set-up files, then the result table.
  host.yesNoAnswers = {0, 0};
  ASSERT_EQ(OpenRunDatabases(), 0);
  ASSERT_EQ(Questions().size(), 2u);
  EXPECT_EQ(Questions()[0], "\n\nDo you want to create SETUP data files in subdir: " + g_ReferencePath);
  EXPECT_EQ(host.events[0].caption, "CREATE DATABASE FILE");
  EXPECT_EQ(Questions()[1], "\n\nDo you want to create O6STAT file in subdir: " + g_ResultsPath);
  EXPECT_EQ(host.events[1].caption, "CREATE O6STAT DATABASE FILE");
  EXPECT_TRUE(Messages().empty());
  ASSERT_NE(g_dbSetup, nullptr);
  ASSERT_NE(g_dbCurve, nullptr);
  ASSERT_NE(g_dbStat, nullptr);
  EXPECT_NE(g_idxSetup, nullptr);
  EXPECT_NE(g_idxCurve, nullptr);
  EXPECT_EQ(d4numFields(g_dbSetup), 123);
  EXPECT_EQ(d4numFields(g_dbCurve), 8);
  EXPECT_EQ(d4numFields(g_dbStat), 46);
  ASSERT_EQ(CloseReferenceTables(), 0);
  EXPECT_EQ(g_dbSetup, nullptr);
  EXPECT_EQ(g_dbStat, nullptr);
  for (const char* f : {"O6SETUP.DBF", "O6SETUP.MDX", "O6CURVE.DBF", "O6CURVE.MDX", "O6STAT.DBF"}) {
    EXPECT_TRUE(tmp.exists(f)) << f;
  }
  for (const char* f : {"O6SETUP.DBF", "O6CURVE.DBF", "O6STAT.DBF"}) ExpectConsistentSize(f);
  // Record lengths of the three layouts.
  const std::string curve = tmp.read("O6CURVE.DBF");
  // The record length is stored low byte first in header bytes 10 and 11: 1020 is 252 + 3 * 256.
  EXPECT_EQ(static_cast<unsigned char>(curve[10]) | static_cast<unsigned char>(curve[11]) << 8, 1020);
  const std::string stat = tmp.read("O6STAT.DBF");
  EXPECT_EQ(static_cast<unsigned char>(stat[10]) | static_cast<unsigned char>(stat[11]) << 8, 199);

  // The recorded events must be cleared here, or the two questions of the first opening would
  // still be counted below.
  host.events.clear();
  ASSERT_EQ(OpenRunDatabases(), 0);
  EXPECT_TRUE(Questions().empty());
  EXPECT_EQ(CloseReferenceTables(), 0);
}

TEST_F(TablesTest, NoToTheSetupQuestionEndsTheEntryQuietly) {
  // NO for the set-up files, YES for the result table. The refusal does not end the entry at once:
  // the second question is still answered and O6STAT.DBF is made, as checked further down.
  host.yesNoAnswers = {1, 0};
  EXPECT_EQ(OpenRunDatabases(), 1);
  EXPECT_TRUE(Messages().empty());
  EXPECT_FALSE(tmp.exists("O6SETUP.DBF"));
  // The curve table and its index are made without asking.
  EXPECT_TRUE(tmp.exists("O6CURVE.DBF"));
  EXPECT_TRUE(tmp.exists("O6CURVE.MDX"));
  // Both answers are back at 0 after the entry, so a NO is not carried over and the question comes
  // up again at the next entry.
  EXPECT_EQ(g_SetupCreateAnswer, 0);
  EXPECT_EQ(g_StatCreateAnswer, 0);
  EXPECT_EQ(g_dbSetup, nullptr);
  EXPECT_EQ(g_dbCurve, nullptr);

  // Asked again at the next entry (the result table was made on YES).
  EXPECT_TRUE(tmp.exists("O6STAT.DBF"));
  host.events.clear();
  host.yesNoAnswers = {1};
  EXPECT_EQ(OpenSetupDatabases(), 1);
  EXPECT_EQ(Questions().size(), 1u);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(TablesTest, SetupAndUtilityModesCreateTheResultTableButOpenOnlySetupAndCurve) {
  // Both entries run in the same folder: the first pass creates the tables, the second opens those
  // left by the first.
  for (int (*open)() : {OpenSetupDatabases, OpenUtilityDatabases}) {
    host.yesNoAnswers = {0, 0};
    ASSERT_EQ(open(), 0);
    EXPECT_TRUE(tmp.exists("O6STAT.DBF"));
    EXPECT_NE(g_dbSetup, nullptr);
    EXPECT_NE(g_dbCurve, nullptr);
    EXPECT_EQ(g_dbStat, nullptr);
    // Closing writes the ORV6-DEF.CFG file, which starts with the first type name. The eight
    // characters set here are the ones read back below.
    std::snprintf(g_TypeName[0], sizeof g_TypeName[0], "SPEAKER1");
    CloseSetupDatabases();
    EXPECT_EQ(g_dbSetup, nullptr);
    EXPECT_EQ(g_dbCurve, nullptr);
    EXPECT_EQ(tmp.read("ORV6-DEF.CFG").substr(0, 8), "SPEAKER1");
    EXPECT_TRUE(Messages().empty());
  }
}

// An existing table that cannot be read is reported and left as it is: it is
// never answered with a new, empty table.
TEST_F(TablesTest, ExistingUnreadableTableIsReportedAndKept) {
  // A real curve table with three records, to damage.
  std::string goodCurve;
  {
    // The sound table is built in its own folder, so that only its bytes reach the station folders
    // used below.
    TempFolder other;
    Code4 cb;
    code4initLow(&cb);
    Data4* d = d4create(&cb, other.file("O6CURVE"), CurveTableFields(), TypeTag());
    ASSERT_NE(d, nullptr);
    for (const char* key : {"uaONE", "uaTWO", "uaTHREE"}) {
      ASSERT_EQ(d4appendStart(d, 0), 0);
      ASSERT_EQ(d4blank(d), 0);
      ASSERT_EQ(f4assign(d4field(d, "TYPE"), key), 0);
      ASSERT_EQ(d4append(d), 0);
    }
    // The session is closed before the file is read, so that buffered records and the final header
    // are on disk.
    code4initUndo(&cb);
    goodCurve = other.read("O6CURVE.DBF");
  }
  std::string countTooHigh = goodCurve;
  // Header bytes 4 to 7 hold the record count, low byte first, so changing byte 4 alone turns 3
  // into 9.
  countTooHigh[4] = 9;  // nine records claimed, three present

  struct Case {
    const char* file;
    std::string bytes;
  };
  // The damages differ in depth: plain text, fewer bytes than the 32-byte header start, a cut
  // inside the third 1020-byte record (the end mark and 499 record bytes are gone), a cut inside
  // the field descriptions, and a header claiming more records than the file holds.
  const std::vector<Case> cases = {
      {"O6SETUP.DBF", "not a table at all"},
      {"O6SETUP.DBF", std::string(10, '\x03')},
      {"O6CURVE.DBF", goodCurve.substr(0, goodCurve.size() - 500)},
      {"O6CURVE.DBF", goodCurve.substr(0, 40)},
      {"O6STAT.DBF", countTooHigh},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    TempFolder station;
    g_ReferencePath = station.path().string() + "/";
    g_ResultsPath = g_ReferencePath;
    g_StartFolder = station.path().string();
    // The other tables are present and sound.
    host.yesNoAnswers = {0, 0};
    // A full set of tables is made first and one file is then swapped, so the failure can come
    // only from the file named in the case.
    ASSERT_EQ(OpenRunDatabases(), 0);
    ASSERT_EQ(CloseReferenceTables(), 0);
    fs::remove(station.file(c.file));
    station.write(c.file, c.bytes);

    host.events.clear();
    // The scripted host turns the end of the process into a ProcessExit exception, which carries
    // the exit code and the last message shown.
    try {
      OpenRunDatabases();
      ADD_FAILURE() << "no fatal error";
    } catch (const host::ProcessExit& e) {
      EXPECT_EQ(e.code, 1);
      EXPECT_EQ(e.lastMessage, "-mfil 1, ERROR in open - create *.DBF files !!!");
    }
    EXPECT_TRUE(Questions().empty());
    EXPECT_EQ(station.read(c.file), c.bytes);
    // The fatal exit leaves the opening half done. The tables are reset while the station folder
    // still exists, since it is removed at the end of this pass.
    ResetTables();
  }
}

TEST_F(TablesTest, AFolderInPlaceOfATableIsReportedNotReplaced) {
  fs::create_directory(tmp.file("O6CURVE.DBF"));
  host.yesNoAnswers = {0, 0};
  EXPECT_EQ(OpenOrCreateCurveTable(), 1);
  EXPECT_TRUE(fs::is_directory(tmp.file("O6CURVE.DBF")));
}

TEST_F(TablesTest, MissingOrDamagedIndexIsRebuilt) {
  host.yesNoAnswers = {0, 0};
  ASSERT_EQ(OpenRunDatabases(), 0);
  std::snprintf(g_TypeName[0], sizeof g_TypeName[0], "TYPE-A");
  // One record is stored so that a rebuilt index can be proved by a seek, not just by its file
  // being there.
  ASSERT_EQ(WriteSetupRecord(g_dbSetup), 0);
  ASSERT_EQ(CloseReferenceTables(), 0);

  const std::vector<std::string> damages = {"", "garbage\r\n", "T420IDX\r\nTAG TYPE_TAG NOFIELD\r\nEND\r\n"};
  for (const std::string& damage : damages) {
    SCOPED_TRACE(damage);
    // The index is removed in each round and written back only when there is a damaged text for
    // it, so a missing index is covered too. The last text has the outline of an index, but its
    // tag names NOFIELD.
    fs::remove(tmp.file("O6SETUP.MDX"));
    if (!damage.empty()) tmp.write("O6SETUP.MDX", damage);
    host.events.clear();
    ASSERT_EQ(OpenRunDatabases(), 0);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(Questions().empty());
    // The seek key is the type name filled up with blanks to 12 characters.
    EXPECT_EQ(d4seek(g_dbSetup, "TYPE-A      "), 0);
    ASSERT_EQ(CloseReferenceTables(), 0);
    EXPECT_TRUE(tmp.exists("O6SETUP.MDX"));
    ExpectConsistentSize("O6SETUP.DBF");
  }
}

TEST(IndexOutOfDate, RebuildsBeyondTwoSecondsOrWithoutAStatus) {
  struct Case {
    std::optional<long long> table, index;
    bool rebuild;
  };
  // The distance counts in both directions and two seconds are still accepted: 1000 against 1002
  // keeps the index, 1000 against 1003 rebuilds it.
  const Case cases[] = {
      {1000, 1000, false}, {1000, 1002, false}, {1002, 1000, false}, {1000, 1003, true},
      {1003, 1000, true},  {std::nullopt, 1000, true}, {1000, std::nullopt, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IndexOutOfDate(c.table, c.index), c.rebuild);
}

// An older set-up layout: later fields missing, F1_HAR three wide.
std::vector<Field4Info> OlderSetupLayout() {
  std::vector<Field4Info> fields;
  for (const Field4Info& f : SetupTableFields()) {
    // These five fields are the ones the upgrade has to fill in by itself. Their expected values
    // are checked in the upgrade test, so both lists must change together.
    if (f.name == "CUR_GAIN" || f.name == "OUT_LEVEL2" || f.name == "PULS_START" || f.name == "HELP_FILE" ||
        f.name == "EBP_HIGH")
      continue;
    Field4Info g = f;
    // A narrower field makes the layouts differ in width as well as in the number of fields. Three
    // places still hold the largest value used, 12.
    if (g.name == "F1_HAR") g.len = 3;
    fields.push_back(g);
  }
  return fields;
}

// The ASSERT macros need a function returning void, and a failure leaves only this helper, not the
// calling test. d4blank clears the new record first, so fields not assigned here stay blank.
void AppendOld(Data4* d, const std::string& type, int outLevel, int har, const std::string& memo) {
  ASSERT_EQ(d4appendStart(d, 0), 0);
  ASSERT_EQ(d4blank(d), 0);
  ASSERT_EQ(f4assign(d4field(d, "TYPE"), type), 0);
  ASSERT_EQ(f4assignInt(d4field(d, "OUT_LEVEL"), outLevel), 0);
  ASSERT_EQ(f4assignInt(d4field(d, "F1_HAR"), har), 0);
  ASSERT_EQ(f4assignInt(d4field(d, "POINT"), 200), 0);
  ASSERT_EQ(f4assignInt(d4field(d, "PULS_END"), 120), 0);
  ASSERT_EQ(f4assign(d4field(d, "MEMO"), memo), 0);
  ASSERT_EQ(f4assign(d4field(d, "DAT_PATH"), "/data/x/"), 0);
  ASSERT_EQ(d4append(d), 0);
}

void WriteOlderSetupTable(const TempFolder& tmp) {
  Code4 cb;
  code4initLow(&cb);
  Data4* d = d4create(&cb, tmp.file("O6SETUP"), OlderSetupLayout(), TypeTag());
  ASSERT_NE(d, nullptr);
  // The byte above 127 shows whether the upgrade copies text unchanged.
  AppendOld(d, "ALPHA", 95, 5, "first \xE9");
  AppendOld(d, "BETA", 80, 12, "second");
  AppendOld(d, "GONE", 10, 1, "deleted");
  // The record just appended is still the current one, so this marks GONE as deleted. The table
  // then holds four records, three of them live.
  ASSERT_EQ(d4delete(d), 0);
  AppendOld(d, "GAMMA", 7, 3, "third");
  ASSERT_EQ(code4initUndo(&cb), 0);
}

TEST_F(TablesTest, UpgradeFromAnOlderLayoutKeepsEveryRecord) {
  WriteOlderSetupTable(tmp);
  const std::string oldBytes = tmp.read("O6SETUP.DBF");
  // A backup from an earlier upgrade is already there and must be replaced by the table as it is
  // now.
  tmp.write("O6S_OLD.DBF", "an earlier backup");

  ASSERT_EQ(OpenOrCreateSetupTable(), 0);
  EXPECT_TRUE(Questions().empty());
  EXPECT_EQ(tmp.read("O6S_OLD.DBF"), oldBytes);
  EXPECT_TRUE(tmp.exists("O6S_OLD.MDX"));
  EXPECT_FALSE(tmp.exists("O6S_NEW.DBF"));
  EXPECT_FALSE(tmp.exists("O6S_NEW.MDX"));
  EXPECT_EQ(FieldCount(tmp.file("O6SETUP.DBF")), 123);
  // Four records were written and one was marked deleted. A physical count of 3 shows that the
  // upgrade leaves the deleted one out.
  EXPECT_EQ(RecordCount(tmp.file("O6SETUP.DBF")), 3);
  ExpectConsistentSize("O6SETUP.DBF");

  ASSERT_EQ(OpenSetupTable(), 0);
  struct Expect {
    const char* type;
    int outLevel2, har;
    const char* memo;
  };
  for (const Expect& e : {Expect{"ALPHA", 950, 5, "first \xE9"}, Expect{"BETA", 800, 12, "second"},
                          Expect{"GAMMA", 70, 3, "third"}}) {
    SCOPED_TRACE(e.type);
    ASSERT_EQ(d4seek(g_dbSetup, TypeKey(e.type)), 0);
    // OUT_LEVEL2 is derived from the old OUT_LEVEL times ten: 95 becomes 950 and 7 becomes 70.
    EXPECT_EQ(f4int(d4field(g_dbSetup, "OUT_LEVEL2")), e.outLevel2);
    EXPECT_EQ(f4int(d4field(g_dbSetup, "F1_HAR")), e.har);
    EXPECT_EQ(f4int(d4field(g_dbSetup, "POINT")), 200);
    EXPECT_EQ(f4int(d4field(g_dbSetup, "PULS_END")), 120);
    // The other new fields get fixed start values: -1 here, blanks for HELP_FILE and a
    // right-aligned zero for EBP_HIGH.
    EXPECT_EQ(f4int(d4field(g_dbSetup, "PULS_START")), -1);
    EXPECT_EQ(f4str(d4field(g_dbSetup, "HELP_FILE")).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(f4str(d4field(g_dbSetup, "EBP_HIGH")), "    0");
    EXPECT_EQ(f4str(d4field(g_dbSetup, "CUR_GAIN")), "0");
    // Character fields come back padded to their full width, so only the leading part is compared.
    EXPECT_EQ(f4str(d4field(g_dbSetup, "MEMO")).substr(0, std::string(e.memo).size()), e.memo);
    EXPECT_EQ(f4str(d4field(g_dbSetup, "DAT_PATH")).substr(0, 8), "/data/x/");
  }
  EXPECT_NE(d4seek(g_dbSetup, TypeKey("GONE")), 0);
  // The rebuilt table is current: opening again upgrades nothing.
  code4initUndo(&g_cbSetup);
  const std::string upgraded = tmp.read("O6SETUP.DBF");
  ASSERT_EQ(OpenOrCreateSetupTable(), 0);
  EXPECT_EQ(tmp.read("O6SETUP.DBF"), upgraded);
}

TEST_F(TablesTest, FailedUpgradeLeavesTheTableAsItWas) {
  WriteOlderSetupTable(tmp);
  const std::string oldBytes = tmp.read("O6SETUP.DBF");
  // A folder in the way of the new table: it can be neither removed nor made.
  fs::create_directory(tmp.file("O6S_NEW.DBF"));
  // The file inside matters: an empty folder could be removed by an ordinary remove call, a filled
  // one cannot.
  tmp.write("O6S_NEW.DBF/keep", "x");

  EXPECT_EQ(OpenOrCreateSetupTable(), 1);
  EXPECT_EQ(tmp.read("O6SETUP.DBF"), oldBytes);
  // No backup may appear, because the old table is to be set aside only when its replacement has
  // been made.
  EXPECT_FALSE(tmp.exists("O6S_OLD.DBF"));
  try {
    OpenRunDatabases();
    ADD_FAILURE() << "no fatal error";
  } catch (const host::ProcessExit& e) {
    EXPECT_EQ(e.lastMessage, "-mfil 1, ERROR in open - create *.DBF files !!!");
  }
  EXPECT_EQ(tmp.read("O6SETUP.DBF"), oldBytes);
}

void WriteOlderStatTable(const TempFolder& tmp) {
  std::vector<Field4Info> fields;
  for (const Field4Info& f : ResultTableFields()) {
    // Leaving out one field is enough to make the layout count as older.
    if (f.name != "BL_TEST") fields.push_back(f);
  }
  Code4 cb;
  code4initLow(&cb);
  Data4* d = d4create(&cb, tmp.file("O6STAT.DBF"), fields);
  ASSERT_NE(d, nullptr);
  for (const char* type : {"OLD1", "OLD2"}) {
    ASSERT_EQ(d4appendStart(d, 0), 0);
    ASSERT_EQ(d4blank(d), 0);
    ASSERT_EQ(f4assign(d4field(d, "TYPE"), type), 0);
    ASSERT_EQ(d4append(d), 0);
  }
  ASSERT_EQ(code4initUndo(&cb), 0);
}

TEST_F(TablesTest, ResultTableOfAnOlderLayoutIsRenamedOnYesAndKeptOnNo) {
  WriteOlderStatTable(tmp);
  const std::string oldBytes = tmp.read("O6STAT.DBF");

  host.yesNoAnswers = {1};
  // NO is not an error: the call still returns 0 and the old table stays in place under its own
  // name.
  ASSERT_EQ(OpenOrCreateStatTable(), 0);
  ASSERT_EQ(Questions().size(), 1u);
  EXPECT_EQ(Questions()[0], "\nDo you want to rename O6STAT file in subdir: " + g_ResultsPath +
                                "\nThe O6STAT.DBF is renamed to O6STAT_O.DBF\nThis do to a changed database "
                                "structure");
  EXPECT_EQ(host.events[0].caption, "RENAME DATABASE FILE");
  EXPECT_EQ(g_StatCreateAnswer, 1);
  EXPECT_EQ(tmp.read("O6STAT.DBF"), oldBytes);
  EXPECT_FALSE(tmp.exists("O6STAT_O.DBF"));

  tmp.write("O6STAT_O.DBF", "older results");
  // The stored NO does not suppress the question. The second call asks again, and YES also
  // replaces the O6STAT_O.DBF already there.
  host.yesNoAnswers = {0};
  ASSERT_EQ(OpenOrCreateStatTable(), 0);
  EXPECT_EQ(tmp.read("O6STAT_O.DBF"), oldBytes);
  EXPECT_EQ(FieldCount(tmp.file("O6STAT.DBF")), 46);
  // Unlike the set-up upgrade, the old results are not copied over: they stay in the renamed file
  // and the new table starts empty.
  EXPECT_EQ(RecordCount(tmp.file("O6STAT.DBF")), 0);
  ExpectConsistentSize("O6STAT.DBF");
}

TEST(WorkBuffersTest, AllocatedZeroFilledWithTheirSizesAndFreed) {
  AllocWorkBuffers();
  ASSERT_TRUE(WorkBuffersAllocated());
  // Each entry points to the global buffer pointer, not to the memory itself. That is why the same
  // table can be used after freeing to see that the pointers are null.
  const WorkBufferInfo* table = WorkBufferTable();
  size_t total = 0;
  for (int i = 0; i < WorkBuffers::kCount; ++i) {
    SCOPED_TRACE(table[i].name);
    ASSERT_NE(*table[i].buffer, nullptr);
    for (size_t k = 0; k < table[i].elements; ++k) ASSERT_EQ((*table[i].buffer)[k], 0);
    total += table[i].elements;
  }
  EXPECT_EQ(total, 20014u);
  // An entry's reportName can differ from its name, and the positions 16 and 19 are fixed by these
  // checks.
  EXPECT_EQ(std::string(table[16].name), "input_data_unsmoothed");
  EXPECT_EQ(std::string(table[16].reportName), "input_data");
  EXPECT_EQ(std::string(table[19].reportName), "input_bak_a");
  // The layout of the limit rows: system 1's channel D and its third limit.
  upper_limit_x[250 * WorkBuffers::LimitRow(1, 3) + 249] = 1;
  upper_limit_x[250 * WorkBuffers::ThirdLimitRow(1) + 249] = 2;
  EXPECT_EQ(upper_limit_x[1999], 1);
  EXPECT_EQ(upper_limit_x[2999], 2);
  // This test runs without the fixture, so it has to free the buffers itself.
  FreeWorkBuffers();
  EXPECT_FALSE(WorkBuffersAllocated());
  for (int i = 0; i < WorkBuffers::kCount; ++i) EXPECT_EQ(*table[i].buffer, nullptr);
}

TEST(WorkBuffersTest, MemoryErrorTextIsPaddedTo33Characters) {
  // The prefix takes 14 characters and the name is padded to 19, so input_data gets nine blanks
  // while output_compensate_x fills the width exactly.
  EXPECT_EQ(MemoryErrorText("input_data"), "Memory Error: input_data         ");
  EXPECT_EQ(MemoryErrorText("output_compensate_x"), "Memory Error: output_compensate_x");
  EXPECT_EQ(MemoryErrorText("input_data").size(), 33u);
}

}  // namespace
