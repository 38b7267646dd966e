/*
 * Tests the hardware configuration reader and the file that remembers the last used type names.
 * Both work on global variables and on fixed file names below g_StartFolder, so the fixture resets
 * the globals and points that folder at a temporary one before each test. Fatal errors surface as
 * exceptions from the scripted host, which FatalText turns into comparable text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/host/scripted_host.h"
#include "data/config/config_test_support.h"
#include "data/app_files.h"
#include "data/hw_config.h"
#include "data/setup_arrays.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// The globals outlive a test, so SetUp clears them to keep the tests independent of their order.
class HwConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetHardwareConfig();
    ResetSetupArrays();
    g_StartFolder = folder.path().string();
  }
  void SetTypeName(int system, const char* name) {
    // Names are padded with blanks to 12 characters, so the tests see how the writer and reader
    // treat padding.
    std::snprintf(g_TypeName[system], sizeof g_TypeName[system], "%-12s", name);
  }
  TempFolder folder;
  host::ScopedScriptedHost h;
};

}  // namespace

// Keys count by their first three letters in either case, so CURRENT and zat work, and unknown
// keys are skipped. Values outside the range become 0: 0.5 and 100.5 are refused for the current,
// -3 and 31 for the attenuator, whose 30 is still accepted. A key without a separate "=" is fatal,
// whereas a missing value at the very end is not.
TEST_F(HwConfigTest, HardwareTable) {
  struct Case {
    std::string file;
    float current;
    double attenuator;
    int keyFileMode;
    const char* fatal;
  } cases[] = {
      {"PSW = txt\r\n", 0.0f, 0.0, 1, ""},
      {"PSW = TX\r\n", 0.0f, 0.0, 0, ""},
      {"PSW = TXT_FILES\r\nCUR = 20\r\nZAT = 30\r\n", 20.0f, 30.0, 1, ""},
      {"CURRENT = 12.5\nzat = 6\n", 12.5f, 6.0, 0, ""},
      {"CUR = 0.5\nZAT = -3\n", 0.0f, 0.0, 0, ""},
      {"CUR = 100.5\nZAT = 31\n", 0.0f, 0.0, 0, ""},
      {"CUR = 1\nZAT = +0\n", 1.0f, 0.0, 0, ""},
      {"CUR = amps\n", 0.0f, 0.0, 0, ""},
      {"IO = 1\nPST = 2\nUSBI = 3\nXYZ = 4\nCUR = 5\n", 5.0f, 0.0, 0, ""},
      {"", 0.0f, 0.0, 0, ""},
      {"\r\n\r\n", 0.0f, 0.0, 0, ""},
      {"CUR = 5\nZAT =", 5.0f, 0.0, 0, ""},  // a value lost at the end reads as nothing
      {"CUR = 123456789012345678901234567890\n", 0.0f, 0.0, 0, ""},
      {"CUR=5\nZAT = 3\n", 0.0f, 0.0, 0, "-div2 2, ERROR: Missing '=' in hw-config-file ??"},
      {"CUR 5\n", 0.0f, 0.0, 0, "-div2 2, ERROR: Missing '=' in hw-config-file ??"},
      {"CUR = 5\nZAT", 0.0f, 0.0, 0, "-div2 2, ERROR: Missing '=' in hw-config-file ??"},
      {"\x01\x02\0garbage"s, 0.0f, 0.0, 0, "-div2 2, ERROR: Missing '=' in hw-config-file ??"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Values that no case expects, so a 0 afterwards shows that reading itself reset the setting.
    g_ZeroDbCurrent = 7.0f;
    g_AttenuatorDb = 7.0;
    g_KeyFileMode = 1;
    folder.write("ORV6-HW.CFG", c.file);
    EXPECT_EQ(FatalText(ReadHardwareConfig), c.fatal);
    // After a fatal error the program would have ended, so the settings are not examined.
    if (*c.fatal) continue;
    EXPECT_FLOAT_EQ(g_ZeroDbCurrent, c.current);
    EXPECT_DOUBLE_EQ(g_AttenuatorDb, c.attenuator);
    EXPECT_EQ(g_KeyFileMode, c.keyFileMode);
    EXPECT_EQ(g_ExtIoPresent, 1);
    EXPECT_EQ(g_HwRanges, 1);
    EXPECT_DOUBLE_EQ(g_OutputRefVolts, 15.0);
  }
}

TEST_F(HwConfigTest, MissingHardwareFileIsFatal) {
  EXPECT_EQ(FatalText(ReadHardwareConfig), "-div2 1, ERROR: no hw-config-file found ??");
}

TEST_F(HwConfigTest, DefaultTypesRoundTrip) {
  struct Case {
    const char* system1;
    const char* system2;
  } cases[] = {
      {"WOOFER 8 OHM", "TWEETER A"},  // names with blanks keep their places
      {"", "MID 2"},                  // an empty System 1 name stays empty
      {"ABC", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.system1) + "|" + c.system2);
    SetTypeName(0, c.system1);
    SetTypeName(1, c.system2);
    // Padding an empty name gives 12 blanks, which is different from an unset name. Clearing the
    // first byte produces the unset form.
    if (!*c.system1) g_TypeName[0][0] = '\0';  // unset
    WriteDefaultTypes();
    // A leftover name shows that the reader overwrites the entry even when the stored line is
    // empty.
    std::snprintf(g_LastType[0], sizeof g_LastType[0], "stale");
    ReadDefaultTypes();
    EXPECT_STREQ(g_LastType[0], c.system1);
    EXPECT_STREQ(g_LastType[1], c.system2);
  }
  SetTypeName(0, "AB CD");
  g_TypeName[1][0] = '\0';
  WriteDefaultTypes();
  // A set name is written with its padding, an unset one as an empty line. That line must exist,
  // or the name of System 2 would move up to System 1.
  EXPECT_EQ(folder.read("ORV6-DEF.CFG"), "AB CD       \r\n\r\n");
  EXPECT_TRUE(h.messages().empty());
}

// Either line ending is accepted, trailing blanks and tabs are dropped, and a zero byte ends the
// name, so "A\0B" gives "A". The 16-letter name is cut to 12 without its rest spilling into the
// second entry.
TEST_F(HwConfigTest, DefaultTypesFromOddFiles) {
  struct Case {
    std::string file;
    const char* system1;
    const char* system2;
  } cases[] = {
      {"ONE\nTWO\n", "ONE", "TWO"},
      {"ONE  \t\r\nTWO", "ONE", "TWO"},
      {"ABCDEFGHIJKLMNOP\nX\nY\nZ\n", "ABCDEFGHIJKL", "X"},  // cut to 12, further lines ignored
      {"ONLY\n", "ONLY", ""},
      {"", "", ""},
      {"\r\n", "", ""},
      {"A\0B\nC"s, "A", "C"},
      {std::string(100000, 'x'), "xxxxxxxxxxxx", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.substr(0, 40));
    folder.write("ORV6-DEF.CFG", c.file);
    ReadDefaultTypes();
    EXPECT_STREQ(g_LastType[0], c.system1);
    EXPECT_STREQ(g_LastType[1], c.system2);
  }
  fs::remove(folder.path() / "ORV6-DEF.CFG");
  ReadDefaultTypes();
  EXPECT_STREQ(g_LastType[0], "");
  EXPECT_TRUE(h.messages().empty()) << "a missing file is no error";
}

TEST_F(HwConfigTest, FailedDefaultTypesWriteLeavesTheOldFile) {
  folder.write("ORV6-DEF.CFG", "OLD\r\nTYPES\r\n");
  SetTypeName(0, "NEW ONE");
  SetTypeName(1, "NEW TWO");
  // The size limit lets the file be opened but not filled, which gives error 6. The old content
  // must survive that.
  EXPECT_EQ(FatalWithFileSizeLimit(WriteDefaultTypes), "-div2 6, ERROR: write def-config-file ??");
  EXPECT_EQ(folder.read("ORV6-DEF.CFG"), "OLD\r\nTYPES\r\n");

  fs::remove(folder.path() / "ORV6-DEF.CFG");
  // A folder with the file's name cannot be replaced by a file, so this failure has its own
  // number, 5.
  fs::create_directory(folder.path() / "ORV6-DEF.CFG");
  EXPECT_EQ(FatalText(WriteDefaultTypes), "-div2 5, ERROR: no def-config-file found ??");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
  // The single entry is the folder created above.
  EXPECT_EQ(entries, 1) << "no temporary file is left";
}
