/*
 * Runs RunMain against a scripted type list and checks what was loaded, asked and opened on the
 * way. The first group covers the choice of a type, the refusals, missing limit curves, the help
 * file and the type's own result table. The second group puts a statistics file in place first,
 * then follows the counters from the reload, through the window, to the save in RunWindowClosing.
 * What holds while the window is open is captured in duringWindow and compared after RunMain has
 * returned.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "measure/curve_ops.h"
#include "run/entry/run_entry_fixture.h"

namespace {

using Steps = std::vector<std::string>;

class RunMainTest : public RunEntryFixture {};

TEST_F(RunMainTest, ChosenTypeIsLoadedWithItsCurvesAndTheRunWindowOpens) {
  std::snprintf(g_LastType[0], sizeof g_LastType[0], "%s", "WOOFER");
  host.typeListAnswers.push_back("WOOFER");
  // Leftovers of an earlier run, set to nonzero so that the zeros expected below prove that the
  // entry clears them.
  g_DataSmoothed[0][2] = 1;
  g_AutoIncrement[0] = 1;
  int pointsInWindow = 0;
  duringWindow = [&] { pointsInWindow = g_Points[0]; };
  RunMain(mainFrame);

  EXPECT_EQ(Recorded(), (Steps{"window"}));
  ASSERT_EQ(host.texts("typelist"), (std::vector<std::string>{"WOOFER"})) << "the last type is offered";
  EXPECT_EQ(host.events[0].caption, TypeListCaption(0));
  EXPECT_STREQ(g_TypeName[0], "WOOFER      ");
  EXPECT_EQ(pointsInWindow, 100) << "the set-up is loaded before the window opens";
  // Point 5 stands for the whole row, as WriteType gives every point of it the same upper limit.
  EXPECT_EQ(upper_limit_x[WorkBuffers::LimitRow(0, 0) * WorkBuffers::kRow + 5], 3500);
  EXPECT_EQ(g_DataSmoothed[0][2], 0);
  EXPECT_EQ(g_AutoIncrement[0], 0u) << "a new run starts without Increase by 1";
  EXPECT_STREQ(g_LastRunType[0], "WOOFER      ");
  EXPECT_EQ(g_TwoSystems, 0);
  EXPECT_EQ(g_RunSystem, 0);
  EXPECT_TRUE(host.messages().empty());
}

// Every way the entry ends before the run window: nothing opens.
TEST_F(RunMainTest, RefusedChoicesEndTheRunModeWithoutAWindow) {
  struct Case {
    const char* what;
    std::optional<std::string> typed;
    const char* userId;
    int idAnswer;
    Steps expected;
  };
  // The fourth and sixth rows differ only in the ID answer, so the refusal is due to that answer
  // alone. With "AUT" the entry ends without even asking for the ID.
  const Case cases[] = {
      {"type list cancelled", std::nullopt, "OFF", 1, {}},
      {"invalid name", std::string("   "), "OFF", 1, {}},
      {"type not in the table", std::string("NOSUCHTYPE"), "OFF", 1, {}},
      {"ID refused", std::string("WOOFER"), "ON ", 0, {"id"}},
      {"ID setting neither ON nor OFF", std::string("WOOFER"), "AUT", 1, {}},
      {"ID accepted", std::string("WOOFER"), "ON ", 1, {"id", "window"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    steps.clear();
    // Assigning replaces the whole queue, so an answer left unused by one case cannot reach the
    // next. An empty optional plays the cancelled list.
    host.typeListAnswers = {c.typed};
    SetSwSlot(SwConfig::UserId, c.userId);
    idAnswer = c.idAnswer;
    g_TypeChosen[0] = 0;
    RunMain(mainFrame);
    EXPECT_EQ(Recorded(), c.expected);
    EXPECT_TRUE(host.messages().empty());
  }
}

TEST_F(RunMainTest, TypeWithoutLimitCurvesIsFatal) {
  host.typeListAnswers.push_back("NOCURVES");
  // Under the scripted host the end of the program arrives as a thrown ProcessExit with its code
  // and last message; a plain return of RunMain would reach FAIL.
  try {
    RunMain(mainFrame);
    FAIL() << "the entry went on";
  } catch (const host::ProcessExit& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.lastMessage, "-run 2, ERROR in read O6CURVE.xxx file !!!");
  }
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(RunMainTest, HelpFileIsShownBeforeTheRunWindow) {
  // The name has to go into the stored record, because the entry reads the set-up again when the
  // type is chosen.
  ChangeType("WOOFER", [] { std::snprintf(g_HelpFile[0], sizeof g_HelpFile[0], "%s", "WOOFER.htm"); });
  host.typeListAnswers.push_back("WOOFER");
  RunMain(mainFrame);
  EXPECT_EQ(Recorded(), (Steps{"help0", "window"}));
}

TEST_F(RunMainTest, TypeResultTableIsMadeOnlyWithAutStorageItsFlagAndAFolder) {
  const std::string typeFolder = folder.file("woofer-results");
  struct Case {
    const char* storeResults;
    int saveFlags;
    std::string statPath;
    bool made;
  };
  // The first row meets all three conditions and each later row breaks just one: no folder, flags
  // 3, which lack the bit of value 4, or a storage setting other than "AUT".
  const Case cases[] = {
      {"AUT", 4, typeFolder, true},
      {"AUT", 4, "", false},
      {"AUT", 3, typeFolder, false},
      {"ON ", 4, typeFolder, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.storeResults) + " flags " + std::to_string(c.saveFlags) + " " + c.statPath);
    // The first case creates the table in this folder; without the removal the later cases would
    // find that file and fail.
    std::filesystem::remove_all(typeFolder);
    SetSwSlot(SwConfig::StoreResults, c.storeResults);
    ChangeType("WOOFER", [&] {
      g_SaveFlags[0] = static_cast<int16_t>(c.saveFlags);
      std::snprintf(g_StatPath[0], sizeof g_StatPath[0], "%s", c.statPath.c_str());
    });
    host.typeListAnswers = {std::string("WOOFER")};
    RunMain(mainFrame);
    EXPECT_EQ(std::filesystem::exists(typeFolder + "/O6STAT.DBF"), c.made);
  }
}

class RunStatisticsReloadTest : public RunEntryFixture {
 protected:
  // A run statistics file of 3 approved units, stored for the type given.
  void StoreStatistics(const char* type) {
    // The name is set before the save because the file belongs to a type: the tests below get a
    // question for "OTHER" and none for "WOOFER".
    SetName(0, type);
    ResetRunStatistics();
    g_ApprovedCount[0][0] = 3;
    g_UnitCount[0][0][0] = 3;
    ASSERT_TRUE(SaveRunStatistics());
    // Clears the counters in memory, so that a 3 seen later can only have come from the file.
    ResetRunStatistics();
    ResetSetupArrays();
  }
  std::string FileBytes() { return folder.read(kRunStatisticsFile); }
};

TEST_F(RunStatisticsReloadTest, SameTypeReloadsWithoutAQuestionAndClosingSavesTheCounters) {
  StoreStatistics("WOOFER");
  host.typeListAnswers.push_back("WOOFER");
  // No count is negative, so -1 shows up as a mismatch if the window never opens.
  int approvedInWindow = -1;
  duringWindow = [&] {
    approvedInWindow = g_ApprovedCount[0][0];
    g_ApprovedCount[0][0] = 5;
    RunWindowClosing();
  };
  RunMain(mainFrame);
  EXPECT_EQ(Recorded(), (Steps{"window"}));
  EXPECT_EQ(approvedInWindow, 3);
  // Without this reset the 5 set in the window would still be in memory, and the check after the
  // load would prove nothing about the file.
  ResetRunStatistics();
  EXPECT_EQ(LoadRunStatistics(), 0);
  EXPECT_EQ(g_ApprovedCount[0][0], 5);
}

TEST_F(RunStatisticsReloadTest, AnotherTypesFileAsksAndEachAnswerDoesItsPart) {
  struct Case {
    StatResetChoice answer;
    int approvedInWindow;
    bool fileKept;
  };
  // Traced with the stored count of 3: Reset opens with 0 and closing saves 1; Disable also opens
  // with 0, but closing leaves the file as it was; Keep opens with 3 and closing saves 4.
  const Case cases[] = {
      {StatResetChoice::Reset, 0, false},
      {StatResetChoice::Disable, 0, true},
      {StatResetChoice::Keep, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    steps.clear();
    // Stored anew for each case, since closing the window in the case before may have rewritten
    // the file.
    StoreStatistics("OTHER");
    const std::string before = FileBytes();
    askAnswer = c.answer;
    host.typeListAnswers = {std::string("WOOFER")};
    int approvedInWindow = -1;
    duringWindow = [&] {
      approvedInWindow = g_ApprovedCount[0][0];
      g_ApprovedCount[0][0] += 1;  // a unit tested in the window
      RunWindowClosing();
    };
    RunMain(mainFrame);
    EXPECT_EQ(Recorded(), (Steps{"ask", "window"}));
    EXPECT_EQ(approvedInWindow, c.approvedInWindow);
    EXPECT_EQ(FileBytes() == before, c.fileKept);
    EXPECT_EQ(g_KeepStoredStatistics, 0) << "the closing clears the choice";
  }
}

TEST_F(RunStatisticsReloadTest, ScreenStatisticsOffResetsAndSavesNothing) {
  StoreStatistics("WOOFER");
  const std::string before = FileBytes();
  SetSwSlot(SwConfig::ScreenStatistics, "on ");  // ON only with an upper-case N
  host.typeListAnswers.push_back("WOOFER");
  int approvedInWindow = -1;
  duringWindow = [&] {
    approvedInWindow = g_ApprovedCount[0][0];
    // Differs from the stored 3, so a save on closing would change the bytes compared below.
    g_ApprovedCount[0][0] = 9;
    RunWindowClosing();
  };
  RunMain(mainFrame);
  EXPECT_EQ(Recorded(), (Steps{"window"}));
  EXPECT_EQ(approvedInWindow, 0);
  EXPECT_EQ(FileBytes(), before);
}

}  // namespace
