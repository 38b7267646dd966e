/*
 * Covers the table of work window kinds and the small path helpers. The table is walked by index
 * and its titles are spot-checked, while the helpers are tried with absolute, relative, empty,
 * missing and folder paths.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "app/windows/work_windows.h"
#include "support/temp_folder.h"

namespace {

TEST(WorkWindows, NineteenKindsWithTheirOwnEvent) {
  std::set<std::string> events;
  for (int i = 0; i < kWorkWindowKinds; ++i) {
    const WorkWindowInfo& info = WorkWindowInfoOf(static_cast<WorkWindowKind>(i));
    // The table is indexed by the enumerator's value, so an entry out of order would answer for
    // the wrong kind.
    EXPECT_EQ(static_cast<int>(info.kind), i);
    events.insert(info.eventName);
  }
  // The set swallows duplicates, so 19 entries mean that no two kinds share an event name.
  EXPECT_EQ(events.size(), 19u);
  EXPECT_EQ(WorkWindowTitle(WorkWindowKind::Run6), "Information View");
  EXPECT_EQ(WorkWindowTitle(WorkWindowKind::Tst1), "Reference  Mode");
  EXPECT_EQ(WorkWindowTitle(WorkWindowKind::Util6), "");
}

TEST(HelpFilePath, AbsoluteAsIsRelativeUnderTheCurrentFolder) {
  TempFolder dir(true);
  std::string path;
  // The path is only composed: nothing creates this file, and the call still succeeds.
  ASSERT_TRUE(HelpFilePath("/opt/help/type.htm", path));
  EXPECT_EQ(path, "/opt/help/type.htm");
  ASSERT_TRUE(HelpFilePath("docs/type.htm", path));
  EXPECT_EQ(path, (std::filesystem::current_path() / "docs/type.htm").string());
  EXPECT_FALSE(HelpFilePath("", path));
}

TEST(CanReadFile, OnlyRegularFiles) {
  TempFolder dir;
  dir.write("a.htm", "<p>x</p>");
  EXPECT_TRUE(CanReadFile(dir.file("a.htm")));
  EXPECT_FALSE(CanReadFile(dir.file("missing.htm")));
  EXPECT_FALSE(CanReadFile(dir.path().string()));  // a folder opens with fopen but is no file
}

}  // namespace
