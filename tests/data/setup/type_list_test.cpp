/*
 * Checks how stored types are listed and how the operator's choice becomes the current type.
 * SelectSetupType shows the lines of TypeListLines through the host, takes the scripted answer,
 * and puts a valid name into g_TypeName of the chosen system. The table is a member of the
 * fixture, so each test starts with an empty one.
 */
#include "data/type_list.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/host/scripted_host.h"
#include "data/hw_config.h"
#include "data/setup_arrays.h"
#include "setup_test_table.h"

namespace {

class TypeListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSetupArrays();
    ResetHardwareConfig();
  }
  void TearDown() override {
    ResetSetupArrays();
    ResetHardwareConfig();
  }

  // Appended out of order to show that the list follows the index. DEFAULT and DEFAULTS2 begin
  // with the hidden word, while DEFAUL is one letter short of it and is shown.
  void fill() {
    table.append({{"TYPE", "ZETA"}, {"MEMO", "last"}});
    table.append({{"TYPE", "DEFAULT"}, {"MEMO", "hidden"}});
    table.append({{"TYPE", "ALPHA"}, {"MEMO", "first"}});
    table.append({{"TYPE", "DEFAULTS2"}, {"MEMO", "hidden too"}});
    table.append({{"TYPE", "MID TYPE"}});
    table.append({{"TYPE", "DEFAUL"}, {"MEMO", "shown"}});
  }

  SetupTestTable table;
};

TEST_F(TypeListTest, LinesInIndexOrderWithoutDefaultTypes) {
  EXPECT_TRUE(TypeListLines(table.db()).empty());
  EXPECT_TRUE(TypeListLines(nullptr).empty());
  fill();
  const std::vector<std::string> expected = {
      "ALPHA          first                      ",
      "DEFAUL         shown                      ",
      "MID TYPE                                  ",
      "ZETA           last                       ",
  };
  EXPECT_EQ(TypeListLines(table.db()), expected);
  // Name padded to 12, three blanks, memo padded to 27: 42 characters in a line.
  EXPECT_EQ(expected[0].size(), 12u + 3u + 27u);
}

TEST_F(TypeListTest, DeletedTypesAreNotListed) {
  fill();
  ASSERT_EQ(d4seek(table.db(), TypeKey("MID TYPE")), 0);
  ASSERT_EQ(d4delete(table.db()), 0);
  ASSERT_EQ(d4flush(table.db()), 0);
  const auto lines = TypeListLines(table.db());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].substr(0, 4), "ZETA");
}

TEST(TypeNameTest, AllowedCharacters) {
  // The last name passes because its star is the 13th character, beyond the 12 that count.
  for (const char* ok : {"A", "ab cd", "X-1!#$%&'()", "@Z^_`az{}", "123456789012", "123456789012*"}) {
    EXPECT_TRUE(IsValidTypeName(ok)) << ok;
  }
  for (const char* bad : {"", "   ", "A*B", "A.B", "C:", "A/B", "A\"", "A+", "A,", "A;", "A<", "A=", "A>", "A?",
                          "A[", "A\\", "A]", "A|", "A~", "A\t", "\xe9t\xe9"}) {
    EXPECT_FALSE(IsValidTypeName(bad)) << bad;
  }
}

TEST_F(TypeListTest, SelectSetupTypeShowsTheListAndTakesAValidName) {
  fill();
  host::ScopedScriptedHost ui;
  // One answer is used up per call: a valid name, a forbidden character, an empty name and a
  // cancelled list.
  ui.typeListAnswers = {std::string("ab cd"), std::string("A*B"), std::string(""), std::nullopt};
  std::strcpy(g_TypeName[0], "OLD");
  std::strcpy(g_LastType[0], "ZETA        ");
  std::strcpy(g_LastType[1], "OTHER");

  EXPECT_EQ(SelectSetupType(table.db(), 1), 'C');
  EXPECT_STREQ(g_TypeName[0], "ab cd       ");
  ASSERT_EQ(ui.events.size(), 1u);
  EXPECT_EQ(ui.events[0].kind, "typelist");
  EXPECT_EQ(ui.events[0].caption, "Available Setup's for SYSTEM 1");
  // The entry offered first comes from g_LastType, not from the current name OLD.
  EXPECT_EQ(ui.events[0].text, "ZETA        ");
  EXPECT_EQ(ui.events[0].value, 4);  // lines

  // The three refused answers return 'X' and leave the name chosen before.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(SelectSetupType(table.db(), 0), 'X');
    EXPECT_STREQ(g_TypeName[0], "ab cd       ");
  }
  EXPECT_EQ(ui.events.back().caption, "Available Setup's");
}

TEST_F(TypeListTest, SecondSystemWhenItRuns) {
  host::ScopedScriptedHost ui;
  ui.typeListAnswers = {std::string("SYS2")};
  // With both systems in use, argument 2 works on index 1 of the name arrays and leaves index 0
  // empty.
  g_TwoSystems = 1;
  g_RunSystem = 2;
  std::strcpy(g_LastType[0], "FIRST");
  std::strcpy(g_LastType[1], "PREV");
  EXPECT_EQ(SelectSetupType(table.db(), 2), 'C');
  EXPECT_STREQ(g_TypeName[1], "SYS2        ");
  EXPECT_EQ(g_TypeName[0][0], '\0');
  EXPECT_EQ(ui.events[0].caption, "Available Setup's for SYSTEM 2");
  EXPECT_EQ(ui.events[0].text, "PREV");
  EXPECT_EQ(ui.events[0].value, 0);  // an empty table gives an empty list
}

}  // namespace
