#include <cstring>
#include <functional>

#include "access_fixture.h"

namespace {

// The lines of a key file as an administrator might write them: CR LF and LF
// ends, a blank line, an 11- and a 12-character line, no end on the last.
const std::string kKeyFile =
    "ABC\r\n"
    "\r\n"
    "Op1x\n"
    "\n"
    "ABCDEFGHIJK\r\n"
    "ZYXWVUTSRQPO\r\n"
    "last";

struct SearchCase {
  const char* typed;
  int expected;  // 0 found, 1 not found
};

const SearchCase kSearchCases[] = {
    {"abc", 0},           // case is ignored
    {"ABC", 0},
    {"ABCD", 1},          // longer than the line
    {"AB", 1},            // shorter than the line
    {"", 1},              // an empty entry never matches, not even a blank line
    {"OP1X", 0},          // an LF line
    {"abcdefghijk", 0},   // 11 characters: the longest code
    {"ZYXWVUTSRQPO", 1},  // 12 characters: no code, though a line holds it
    {"ZYXWVUTSRQP", 1},   // nor does its 11-character start
    {"LAST", 0},          // the last line without a line end
    {"abc\r\n", 0},       // the line end of a typed code is not part of it
};

struct KeyFile {
  const char* name;
  std::function<int(const std::string&)> find;
};

class KeyCodesTest : public AccessTest {};

TEST_F(KeyCodesTest, EveryKeyFileSearchFollowsTheSameTable) {
  const KeyFile files[] = {
      {"ORV6.KEY", FindSetupKeyInFile},       {"ORV6-U.KEY", FindUserKeyInFile},
      {"ORV6-M.KEY", FindMasterKeyInFile},    {"ORV6-C.KEY", FindCalibrationKeyInFile},
      {"ORV6.ID", FindIdInFile},
  };
  for (const KeyFile& file : files) {
    folder.write(file.name, kKeyFile);
    for (const SearchCase& c : kSearchCases) {
      EXPECT_EQ(file.find(c.typed), c.expected) << file.name << " typed \"" << c.typed << "\"";
    }
  }
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(KeyCodesTest, UserIdTakesTheFilesCaseAndIsClearedWhenRefused) {
  g_KeyFileMode = 1;
  folder.write("ORV6.ID", "Smith07\r\nJones\r\n");
  ui.keyCodeAnswers = {std::string("smith07"), std::string("nobody"), std::string("JONES"), std::nullopt};

  EXPECT_EQ(EnterUserIdCode(), 1);
  EXPECT_STREQ(g_UserId, "Smith07");
  EXPECT_EQ(EnterUserIdCode(), 0);
  EXPECT_STREQ(g_UserId, "");
  EXPECT_EQ(EnterUserIdCode(), 1);
  EXPECT_STREQ(g_UserId, "Jones");
  EXPECT_EQ(EnterUserIdCode(), 0);  // Cancel
  EXPECT_STREQ(g_UserId, "");
  EXPECT_EQ(ui.texts("keycode"), std::vector<std::string>(4, "Enter your ID code:"));
}

TEST_F(KeyCodesTest, KeyFileModeAsksEachLevelWithItsPromptAndFile) {
  g_KeyFileMode = 1;
  folder.write("ORV6.KEY", "setup1\r\n");
  folder.write("ORV6-U.KEY", "user2\r\n");
  folder.write("ORV6-M.KEY", "master3\r\n");
  folder.write("ORV6-C.KEY", "calib4\r\n");
  // Each code is right only for its own level.
  ui.keyCodeAnswers = {std::string("SETUP1"), std::string("user2"),  std::string("master3"),
                       std::string("calib4"), std::string("master3"), std::string("setup1")};

  EnterSetupKey();
  EXPECT_EQ(g_SetupAccess, 1);
  EXPECT_EQ(EnterUserKey(nullptr), 1);
  EXPECT_EQ(EnterMasterKey(), 1);
  EXPECT_EQ(EnterCalibrationKey(), 1);
  EnterSetupKey();
  EXPECT_EQ(g_SetupAccess, 0);
  EXPECT_EQ(EnterCalibrationKey(), 0);

  EXPECT_EQ(ui.texts("keycode"),
            (std::vector<std::string>{"Enter your Setup key code:", "Enter your secure key code:",
                                      "Enter your Master key code:", "Enter your Calibration key code:",
                                      "Enter your Setup key code:", "Enter your Calibration key code:"}));
  for (const host::HostEvent& e : ui.events) {
    if (e.kind == "keycode") {
      EXPECT_EQ(e.value, 12) << "key-file codes are asked with at most 12 characters";
    }
  }
}

TEST_F(KeyCodesTest, AMissingKeyFileRefusesWithItsMessageAndDoesNotEndTheProgram) {
  g_KeyFileMode = 1;
  struct Case {
    std::function<int()> enter;
    const char* message;
  };
  const Case cases[] = {
      {[] { EnterSetupKey(); return static_cast<int>(g_SetupAccess); }, "-div2 3, ERROR: no secure-file found ??"},
      {[] { return EnterUserIdCode(); }, "div2 4, ERROR: no ID-file found ??"},
      {[] { return EnterUserKey(nullptr); }, "-div2 8, ERROR: no user secure-file found ??"},
      {[] { return EnterMasterKey(); }, "-div2 7, ERROR: no master secure-file found ??"},
      {[] { return EnterCalibrationKey(); }, "-div2 9, ERROR: no user calib. key-file found ??"},
  };
  for (const Case& c : cases) {
    ui.events.clear();
    ui.keyCodeAnswers = {std::string("anything")};
    EXPECT_EQ(c.enter(), 0) << c.message;
    EXPECT_EQ(ui.texts("error"), std::vector<std::string>{c.message});
    EXPECT_TRUE(ui.texts("fatal").empty());
  }
}

TEST_F(KeyCodesTest, CancelRefusesWithoutMessageAndClearsTheGrant) {
  g_KeyFileMode = 1;
  folder.write("ORV6.KEY", "setup1\r\n");
  g_SetupAccess = 1;
  ui.keyCodeAnswers = {std::nullopt};
  EnterSetupKey();
  EXPECT_EQ(g_SetupAccess, 0);
  EXPECT_TRUE(ui.messages().empty());

  std::string buffer = "left over";
  ui.keyCodeAnswers = {std::nullopt};
  EXPECT_EQ(AskKeyCode("Enter your Setup key code:", buffer), 0);
  EXPECT_EQ(buffer, "");
}

// Level-code mode: level 0 {"ABCD", "WXYZ1"}, level 3 disabled with no code,
// level 5 {"Glob@l 5"}, every other level without codes.
class LevelCodeModeTest : public AccessTest {
 protected:
  void SetUp() override {
    AccessTest::SetUp();
    WithMasterCode("MASTER1");
    SaveLevels({{0, "ABCD"}, {0, "WXYZ1"}, {5, "Glob@l 5"}}, {3});
  }

  int Setup(std::optional<std::string> typed) {
    ui.keyCodeAnswers = {std::move(typed)};
    EnterSetupKey();
    return g_SetupAccess;
  }
};

TEST_F(LevelCodeModeTest, CodesMatchExactlyAndAnEmptyEntryNeverMatches) {
  EXPECT_EQ(Setup("ABCD"), 1);
  EXPECT_EQ(Setup("WXYZ1"), 1);
  EXPECT_EQ(Setup("abcd"), 0);
  EXPECT_EQ(Setup("ABC"), 0);
  EXPECT_EQ(Setup("ABCDE"), 0);
  EXPECT_EQ(Setup(""), 0);
  EXPECT_EQ(Setup(std::nullopt), 0);
  // A level without codes takes no entry at all, the empty one included.
  for (std::string typed : {"", " ", "ABCD"}) {
    ui.keyCodeAnswers = {typed};
    EXPECT_EQ(EnterCalibrationKey(), 0) << '"' << typed << '"';
  }
  for (const host::HostEvent& e : ui.events) {
    if (e.kind == "keycode") {
      EXPECT_EQ(e.value, 24);
    }
  }
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(LevelCodeModeTest, ADisabledLevelStillAsksAndTakesAnyEntryButCancel) {
  for (std::string typed : {"", "whatever", "ABCD"}) {
    ui.keyCodeAnswers = {typed};
    EXPECT_EQ(EnterMasterKey(), 1) << '"' << typed << '"';
  }
  ui.keyCodeAnswers = {std::nullopt};
  EXPECT_EQ(EnterMasterKey(), 0);
  EXPECT_EQ(ui.texts("keycode"), std::vector<std::string>(4, "Enter your Master key code:"));
}

TEST_F(LevelCodeModeTest, GlobalUsesItsLevelCodeInBothModes) {
  for (int mode : {0, 1}) {
    g_KeyFileMode = mode;
    ui.keyCodeAnswers = {std::string("Glob@l 5")};
    EnterGlobalKey();
    EXPECT_EQ(g_SetupAccess, 1) << "mode " << mode;
    ui.keyCodeAnswers = {std::string("ABCD")};
    EnterGlobalKey();
    EXPECT_EQ(g_SetupAccess, 0) << "mode " << mode;
  }
  EXPECT_TRUE(ui.messages().empty());
}

TEST_F(LevelCodeModeTest, UserIdIsNeverDisabledAndRecordsNoId) {
  // Every level disabled, User ID's flag included, as a damaged or foreign
  // file might hold it.
  PasswordManagerModel model;
  ASSERT_TRUE(model.open());
  ASSERT_TRUE(model.add(1, "ID01"));
  for (int level = 0; level < kManagerLevels; ++level) model.setDisabled(level, true);
  g_LevelDisabled[1] = 1;
  ASSERT_EQ(model.save(), "");

  for (std::string typed : {"", "wrong", "id01"}) {
    ui.keyCodeAnswers = {typed};
    EXPECT_EQ(EnterUserIdCode(), 0) << '"' << typed << '"';
  }
  std::strcpy(g_UserId, "stale");
  ui.keyCodeAnswers = {std::string("ID01")};
  EXPECT_EQ(EnterUserIdCode(), 1);
  EXPECT_STREQ(g_UserId, "");
  // The other levels are open.
  ui.keyCodeAnswers = {std::string("")};
  EXPECT_EQ(EnterUserKey(nullptr), 1);
}

TEST_F(LevelCodeModeTest, MissingCodeFilesAcceptNoCode) {
  for (const char* missing : {kMasterCodeFile, kLevelCodeFile}) {
    std::filesystem::remove(folder.file(kLevelCodeFile));
    SetUp();
    ASSERT_EQ(Setup("ABCD"), 1);
    std::filesystem::remove(folder.file(missing));
    EXPECT_EQ(CheckLevelCode("ABCD", 0), 1) << missing;
    EXPECT_EQ(Setup("ABCD"), 0) << missing;
  }
  EXPECT_TRUE(ui.messages().empty());
}

}  // namespace
