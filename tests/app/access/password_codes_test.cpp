/*
 * Checks how the master code and the level codes are stored, read back and edited, comparing files
 * and results with bytes that the fixture works out from the layouts and tables. A level code is
 * encoded with the mean of the stored master bytes, so the tests call WithMasterCode before
 * SaveLevels or a level check. The files in the start-up folder and globals such as g_MasterCode
 * and g_LevelDisabled carry state from one call to the next, and the fixture resets the access
 * state around each test. CheckLevelCode answers 2 for a match, 0 for a wrong code and 1 when no
 * code can be checked.
 */
#include <sys/stat.h>

#include <filesystem>

#include "access_fixture.h"

namespace {

// The 64 characters a code may hold. Space is the lowest, so c - 32 in the encoding never goes
// below 0.
const std::string kAllowed = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789@ ";

// Permission bits only: the mask drops the file type, so the result compares directly with 0600.
// If stat fails, the expectation reports the path and the zeroed struct gives 0.
unsigned Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class PasswordCodesTest : public AccessTest {};

// Encoding adds table entry, c - 32 and master mean in one byte, so the sum can wrap and decoding
// has to undo that. The sweep compares the encoded bytes with the formula before decoding, because
// a pair of functions that were wrong in the same way would still round-trip.
TEST_F(PasswordCodesTest, LevelDecodingInvertsEncodingForEveryCharacterPositionAndLevel) {
  // Masters over a spread of means, so that every table entry meets offsets
  // that turn some character into the bytes 0 and 1.
  std::vector<MasterCode> masters;
  for (const char* plain : {"MASTER1", "aaaaaa", "zzzzzzzzzzzzzzzzzzzzzzzz", "@@@@@@", "      ", "Zq3 @x"}) {
    masters.push_back(MakeMasterCode(plain));
  }
  for (int mean = 0; mean < 256; ++mean) {
    // The mean of a single byte is that byte, so these 256 masters give each possible mean once.
    MasterCode m;
    m.length = 1;
    m.bytes[0] = static_cast<uint8_t>(mean);
    masters.push_back(m);
  }
  int lowBytes = 0;
  for (const MasterCode& master : masters) {
    const int m = MasterMean(master);
    for (int level = 0; level < kFileLevels; ++level) {
      for (char c : kAllowed) {
        // The character at every position at once: each position has its own
        // table entry.
        const std::string plain(kCodeFieldLen, c);
        const std::string stored = ScrambleLevelCodeWith(plain, level, master);
        ASSERT_EQ(stored.size(), plain.size());
        for (int pos = 0; pos < kCodeFieldLen; ++pos) {
          // The cast wraps the sum at 256. With a table entry of 200, 'A' (65 - 32 = 33) and a
          // mean of 24, the sum 257 is stored as 1.
          const uint8_t expected =
              static_cast<uint8_t>((kLevelTable[level][pos] & 0xFF) + (static_cast<uint8_t>(c) - 32) + m);
          ASSERT_EQ(static_cast<uint8_t>(stored[static_cast<size_t>(pos)]), expected);
          if (expected < 2) ++lowBytes;
        }
        ASSERT_EQ(UnscrambleLevelCodeWith(stored, level, master), plain)
            << "level " << level << " character '" << c << "' mean " << m;
      }
    }
  }
  // Guards the test itself: without this count, a changed table or master list could stop
  // producing the wrapped values 0 and 1 unnoticed.
  EXPECT_GT(lowBytes, 0) << "the sweep must reach the stored bytes 0 and 1";
}

TEST_F(PasswordCodesTest, TheGlobalSubstitutionsUseTheStoredMasterCode) {
  WithMasterCode("MASTER1");
  std::string text = "Code 24 @";
  // Works in place and takes the master code from the globals that WithMasterCode filled, where
  // the With variant gets it as an argument.
  ScrambleLevelCode(text, 4);
  EXPECT_EQ(text, ScrambleLevelCodeWith("Code 24 @", 4, MakeMasterCode("MASTER1")));
  UnscrambleLevelCode(text, 4);
  EXPECT_EQ(text, "Code 24 @");

  std::string entered = "MASTER1";
  // The entered code gets the same substitution as the stored master code, so an entry can be
  // compared in encoded form without decoding the file.
  ScrambleEnteredCode(entered);
  const std::vector<uint8_t> expected = ExpectedMasterBytes("MASTER1");
  EXPECT_EQ(std::vector<uint8_t>(entered.begin(), entered.end()), expected);
}

TEST_F(PasswordCodesTest, ANewMasterCodeRewritesOnlyItsLengthAndCodeBytes) {
  std::string supplied = NotSetMasterFile(24);
  supplied[2] = 'x';  // the unused field and the rest length are kept as supplied
  supplied[6] = 26;
  folder.write(kMasterCodeFile, supplied);
  ::chmod(folder.file(kMasterCodeFile).c_str(), 0644);
  ASSERT_EQ(ReadMasterCode(), 0);
  EXPECT_EQ(IsMasterCodeSet(), 0);

  StoreNewMasterCode("abcdef");

  // The first 8 bytes are tag, unused field, id and rest length. Then come the length 6, six code
  // bytes and 18 zeros, which fill the 24-byte field and overwrite the not-set pattern; the file
  // stays at 34 bytes.
  std::string expected = supplied.substr(0, 8);
  AppendU16(expected, 6);
  for (uint8_t b : ExpectedMasterBytes("abcdef")) expected.push_back(static_cast<char>(b));
  expected.append(18, '\0');
  EXPECT_EQ(folder.read(kMasterCodeFile), expected);
  // The file was set to 0644 above, so storing the code must also narrow the permissions to the
  // owner.
  EXPECT_EQ(Mode(folder.file(kMasterCodeFile)), 0600u);
  ASSERT_EQ(ReadMasterCode(), 0);
  EXPECT_EQ(IsMasterCodeSet(), 1);
  EXPECT_EQ(g_MasterCodeLen, 6);

  EXPECT_TRUE(CheckEnteredMasterCode("abcdef"));
  EXPECT_FALSE(CheckEnteredMasterCode("abcde"));
  EXPECT_FALSE(CheckEnteredMasterCode("ABCDEF"));
  EXPECT_FALSE(CheckEnteredMasterCode("abcdefg"));
  EXPECT_EQ(StartPasswordCommand(), PasswordCommand::EnterThenManager);
}

TEST_F(PasswordCodesTest, TheMasterCodeEntryNeedsTheWholeCode) {
  WithMasterCode("0123456789");
  EXPECT_FALSE(CheckEnteredMasterCode("012345"));
  EXPECT_TRUE(CheckEnteredMasterCode("0123456789"));
  WithMasterCode("ABCDEFGHIJKLMNOPQRSTUVWX");  // 24 characters
  EXPECT_EQ(g_MasterCodeLen, 24);
  EXPECT_TRUE(CheckEnteredMasterCode("ABCDEFGHIJKLMNOPQRSTUVWX"));
}

TEST_F(PasswordCodesTest, DamagedMasterCodeFilesAreInvalidAndLeaveTheCode) {
  WithMasterCode("MASTER1");
  // A copy of the whole 24-byte field, to show that a refused read leaves the code in memory as it
  // was.
  const std::vector<uint8_t> kept(g_MasterCode, g_MasterCode + kCodeFieldLen);
  const std::string good = folder.read(kMasterCodeFile);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", ""});
  // One byte short of the full size of 10 header bytes and 24 code bytes.
  cases.push_back({"33 bytes", good.substr(0, 33)});
  std::string b = good;
  // Fields are little-endian, so changing the low byte is enough: offset 0 is the tag, 4 the
  // record id and 8 the code length.
  b[0] = 12;
  cases.push_back({"tag 12", b});
  b = good;
  b[4] = 9;
  cases.push_back({"record id 9", b});
  b = good;
  b[8] = 25;
  cases.push_back({"length 25", b});
  b = good;
  b[8] = static_cast<char>(0xFF);
  b[9] = static_cast<char>(0xFF);
  cases.push_back({"length 65535", b});
  b = good;
  b[8] = 0;
  // Length 0 is refused here because the code bytes are not the not-set pattern; with that pattern
  // the same length is accepted further down.
  cases.push_back({"length 0 with a set code", b});
  for (const Case& c : cases) {
    folder.write(kMasterCodeFile, c.bytes);
    EXPECT_EQ(ReadMasterCode(), 1) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(g_MasterCode, g_MasterCode + kCodeFieldLen), kept) << c.what;
    EXPECT_EQ(CheckLevelCode("ABCD", 0), 1) << c.what;
    EXPECT_EQ(StartPasswordCommand(), PasswordCommand::Nothing) << c.what;
  }
  std::filesystem::remove(folder.file(kMasterCodeFile));
  EXPECT_EQ(ReadMasterCode(), 1);
  EXPECT_EQ(StartPasswordCommand(), PasswordCommand::Nothing);

  // A supplied file with no code yet may carry the length 0.
  folder.write(kMasterCodeFile, NotSetMasterFile(0));
  EXPECT_EQ(ReadMasterCode(), 0);
  EXPECT_EQ(IsMasterCodeSet(), 0);
  EXPECT_EQ(StartPasswordCommand(), PasswordCommand::CreateMaster);
  EXPECT_EQ(CheckLevelCode("", 0), 1);
}

TEST_F(PasswordCodesTest, TheLevelCodeFileHoldsEveryLevelByteForByte) {
  WithMasterCode("MASTER1");
  // Level 0 gets its codes in reverse order on purpose: the expected file below has them sorted.
  SaveLevels({{0, "WXYZ1"}, {0, "ABCD"}, {2, "ABCDEFGHIJKLMNOPQRSTUVWX"}, {4, "ab @"}}, {3, 5});

  const int m = ExpectedMean(ExpectedMasterBytes("MASTER1"));
  std::string expected;
  AppendU16(expected, 11);
  // Nine records: two for level 0 and one for each of levels 1 to 7, as a level without codes
  // still gets an empty record to carry its flag. A record takes 31 bytes, so the file has 6 + 279
  // = 285 bytes, and the length field holds 281 because it leaves out 4.
  AppendU32(expected, 6 + 9 * 31 - 4);
  expected += ExpectedRecord(0, "ABCD", m, 0);
  expected += ExpectedRecord(0, "WXYZ1", m, 0);
  expected += ExpectedRecord(1, "", m, 0);
  expected += ExpectedRecord(2, "ABCDEFGHIJKLMNOPQRSTUVWX", m, 0);
  expected += ExpectedRecord(3, "", m, 1);
  expected += ExpectedRecord(4, "ab @", m, 0);
  expected += ExpectedRecord(5, "", m, 1);
  expected += ExpectedRecord(6, "", m, 0);
  expected += ExpectedRecord(7, "", m, 0);
  const std::string written = folder.read(kLevelCodeFile);
  ASSERT_EQ(written.size(), expected.size());
  EXPECT_EQ(written, expected);
  EXPECT_EQ(Mode(folder.file(kLevelCodeFile)), 0600u);

  // Reopened, the manager shows the same lists and switches.
  PasswordManagerModel model;
  ASSERT_TRUE(model.open());
  EXPECT_EQ(model.list(0), (std::vector<std::string>{"ABCD", "WXYZ1"}));
  EXPECT_TRUE(model.list(1).empty());
  EXPECT_EQ(model.list(2), std::vector<std::string>{"ABCDEFGHIJKLMNOPQRSTUVWX"});
  EXPECT_TRUE(model.list(3).empty());
  EXPECT_EQ(model.list(4), std::vector<std::string>{"ab @"});
  EXPECT_FALSE(model.disabled(0));
  EXPECT_TRUE(model.disabled(3));
  EXPECT_TRUE(model.disabled(5));
  // Saved again unchanged, the file is the same.
  ASSERT_EQ(model.save(), "");
  // Loading and saving must not reorder codes, lose flags or add records, or the file would change
  // each time the manager is closed with Ok.
  EXPECT_EQ(folder.read(kLevelCodeFile), expected);

  EXPECT_EQ(CheckLevelCode("ABCDEFGHIJKLMNOPQRSTUVWX", 2), 2);
  EXPECT_EQ(CheckLevelCode("ABCDEFGHIJKLMNOPQRSTUVW", 2), 0);
  EXPECT_EQ(CheckLevelCode("ab @", 4), 2);
  EXPECT_EQ(CheckLevelCode("ABCD", 4), 0);
}

TEST_F(PasswordCodesTest, ReadersRefuseDamagedLevelFilesWithoutReadingPastThem) {
  WithMasterCode("MASTER1");
  SaveLevels({{0, "ABCD"}});
  const std::string good = folder.read(kLevelCodeFile);
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"header only, cut", good.substr(0, 5)});
  std::string b = good;
  // The low byte of the file tag, which is 11 in a valid file.
  b[0] = 10;
  cases.push_back({"tag 10", b});
  cases.push_back({"last record cut", good.substr(0, good.size() - 3)});
  b = good;
  // The header takes 6 bytes; within a record the id is at 0, the rest length at 2, the flag at 4
  // and the code length at 5. 25 is one more than the code field holds.
  b[6 + 5] = 25;  // code length of the first record
  cases.push_back({"code length 25", b});
  b = good;
  // Three bytes cover only the flag and the code length, leaving no room for the 24-byte code
  // field that a level record needs.
  b[6 + 2] = 3;  // rest length of the first record
  cases.push_back({"rest length 3", b});
  for (Case& c : cases) {
    // The total length says what the file holds; the cut files keep the old one.
    folder.write(kLevelCodeFile, c.bytes);
    EXPECT_EQ(CheckLevelCode("ABCD", 0), 1) << c.what;
    LevelLists lists;
    EXPECT_EQ(LoadLevelCodes(lists), 1) << c.what;
    // A refused file yields no codes at all, even when the damage is in the last record and "ABCD"
    // stands intact in the first.
    for (const auto& list : lists) EXPECT_TRUE(list.empty()) << c.what;
  }

  // Records of other ids are skipped by their length field.
  b = good.substr(0, 6);
  // A 7-byte record with id 40, outside the level ids 11 to 18, placed before the level records so
  // that the reader must step over it to reach "ABCD".
  AppendU16(b, 40);
  AppendU16(b, 3);
  b += "xyz";
  b += good.substr(6);
  // The length must grow with the inserted record: 254 + 7 = 261 bytes gives 257, written low byte
  // first as 1, 1, 0, 0.
  const uint32_t total = static_cast<uint32_t>(b.size() - 4);
  for (int i = 0; i < 4; ++i) b[2 + i] = static_cast<char>(total >> (8 * i));
  folder.write(kLevelCodeFile, b);
  EXPECT_EQ(CheckLevelCode("ABCD", 0), 2);
}

TEST_F(PasswordCodesTest, TheManagerListRules) {
  WithMasterCode("MASTER1");
  PasswordManagerModel model;
  EXPECT_FALSE(model.open());  // no level code file yet: empty lists
  EXPECT_FALSE(model.add(0, "ab#c"));  // filtered to "abc": too short
  EXPECT_TRUE(model.add(0, "ab#cd"));
  EXPECT_FALSE(model.add(0, "abcd"));  // already there
  EXPECT_TRUE(model.add(0, "ABCD"));   // differs in case
  EXPECT_TRUE(model.add(0, "0000"));
  EXPECT_TRUE(model.add(0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"));  // cut to 24
  // Order is by character value: digits, then capitals, then small letters, with a shorter code
  // before a longer one that starts with it.
  EXPECT_EQ(model.list(0), (std::vector<std::string>{"0000", "ABCD", "ABCDEFGHIJKLMNOPQRSTUVWX", "abcd"}));
  EXPECT_TRUE(model.remove(0, "ABCD"));
  EXPECT_FALSE(model.remove(0, "ABCD"));
  // The file has records for levels 0 to 7, but the manager edits only 0 to 5.
  EXPECT_FALSE(model.add(6, "ABCD"));

  model.setDisabled(1, true);  // User ID has no Disable box
  EXPECT_EQ(g_LevelDisabled[1], 0);
  model.setDisabled(2, true);  // the flag changes at once, the file only with Ok
  EXPECT_EQ(g_LevelDisabled[2], 1);
  EXPECT_FALSE(folder.exists(kLevelCodeFile));
}

TEST_F(PasswordCodesTest, NewMasterCodeChecks) {
  // Both entries agree, so only the length of 5 can cause this message.
  EXPECT_EQ(CheckNewMasterCode("abcde", "abcde"), "Min 6 Char.");
  EXPECT_EQ(CheckNewMasterCode("abcdef", "abcdefg"), "Codes NOT identical");
  EXPECT_EQ(CheckNewMasterCode("abcdef", "abcdeF"), "Codes NOT identical");
  EXPECT_EQ(CheckNewMasterCode("abcdef", "abcdef"), "");
}

TEST_F(PasswordCodesTest, ANewMasterCodeIsWrittenOnlyWithTheLevelCodesOnOk) {
  WithMasterCode("MASTER1");
  SaveLevels({{0, "ABCD"}, {3, "MCURVE"}});
  const std::string master = folder.read(kMasterCodeFile);
  const std::string levels = folder.read(kLevelCodeFile);

  {
    // Cancel: nothing is written, the old codes stay valid.
    PasswordManagerModel model;
    ASSERT_TRUE(model.open());
    // The new code stays in the model until save, so letting the model go out of scope acts as
    // Cancel.
    model.setNewMasterCode("NEWMASTER");
    ASSERT_TRUE(model.add(0, "EFGH"));
  }
  EXPECT_EQ(folder.read(kMasterCodeFile), master);
  EXPECT_EQ(folder.read(kLevelCodeFile), levels);
  EXPECT_EQ(CheckLevelCode("ABCD", 0), 2);
  EXPECT_EQ(CheckLevelCode("EFGH", 0), 0);

  // Ok: both files change together and every code still opens its level.
  PasswordManagerModel model;
  ASSERT_TRUE(model.open());
  model.setNewMasterCode("NEWMASTER");
  // A new master code changes the mean that the level codes are encoded with. Save therefore has
  // to encode the level codes again; with only the master file replaced, the old ones would no
  // longer decode to the same text.
  ASSERT_EQ(model.save(), "");
  EXPECT_NE(folder.read(kMasterCodeFile), master);
  EXPECT_NE(folder.read(kLevelCodeFile), levels);
  EXPECT_TRUE(CheckEnteredMasterCode("NEWMASTER"));
  EXPECT_FALSE(CheckEnteredMasterCode("MASTER1"));
  EXPECT_EQ(CheckLevelCode("ABCD", 0), 2);
  EXPECT_EQ(CheckLevelCode("MCURVE", 3), 2);
}

TEST_F(PasswordCodesTest, AFailedSaveSaysSoAndKeepsTheFiles) {
  WithMasterCode("MASTER1");
  const std::string master = folder.read(kMasterCodeFile);
  // A folder in the way of the level code file: it cannot be replaced.
  std::filesystem::create_directory(folder.file(kLevelCodeFile));
  PasswordManagerModel model;
  // With a folder at that path there are no codes to load, so open reports false, yet the model
  // can still be edited.
  EXPECT_FALSE(model.open());
  ASSERT_TRUE(model.add(0, "ABCD"));
  model.setNewMasterCode("NEWMASTER");
  EXPECT_EQ(model.save(), "Data not saved!");
  // The master file must stay unchanged when the level file cannot be written, since a new master
  // code beside old level codes would lock out their users.
  EXPECT_EQ(folder.read(kMasterCodeFile), master);
  EXPECT_TRUE(CheckEnteredMasterCode("MASTER1"));
}

}  // namespace
