// The whole cycle driven as the run window drives it: RunTest on types stored
// in temporary tables, with what it records, counts, signals and requests.

#include "run/cycle/cycle_fixture.h"

namespace cycletest {
namespace {

// Runs whole cycles with storing, statistics and the reject beep switched on. The switches and the
// hook come after the base SetUp, which resets the station. The base TearDown clears the hooks
// again, so the captured this does not outlive the test. Each repaint counts as one measurement,
// which makes repeated tries visible.
class RunCycle : public CycleFixture {
 protected:
  void SetUp() override {
    CycleFixture::SetUp();
    OpenStation();
    SetSwSlot(SwConfig::StoreResults, "ON");
    SetSwSlot(SwConfig::ResultsFormat, "TEXT");
    SetSwSlot(SwConfig::StoreApprovedData, "ON");
    SetSwSlot(SwConfig::StoreRejectedData, "ON");
    SetSwSlot(SwConfig::ScreenStatistics, "ON");
    SetSwSlot(SwConfig::BeepOnReject, "ON");
    GetTestCycleHooks().repaintNow = [this] { ++measurements; };
  }
  std::vector<std::string> RecordedTypes() const {
    std::vector<std::string> types;
    // A text line begins with the type name, padded with blanks to 12 characters, so expected
    // names must carry the blanks as well.
    for (const auto& line : TextLines()) types.push_back(line.substr(0, 12));
    return types;
  }
  int Beeps() const { return static_cast<int>(host.texts("beep").size()); }
  int measurements = 0;
};

// One row of the storage matrix: three switches, the type's own save flags, the verdict, and what
// must be stored. ON and OFF override the flags; AUT follows them, with 4 for the result line, 1
// for data of approved units and 2 for data of rejected ones. kind is 1 for approved data, 2 for
// rejected data and 0 when no data was stored.
struct StorageCase {
  const char* p18;
  const char* p07;
  const char* p14;
  int saveFlags;
  bool rejected;
  long results;
  long data;
  int kind;
};

TEST_F(RunCycle, StorageMatrixOfSwitchesAndSaveFlags) {
  const StorageCase cases[] = {
      {"ON", "ON", "ON", 0, false, 1, 1, 1},
      {"ON", "ON", "ON", 0, true, 1, 1, 2},
      {"OFF", "OFF", "OFF", 7, false, 0, 0, 0},
      {"OFF", "OFF", "OFF", 7, true, 0, 0, 0},
      {"AUT", "AUT", "AUT", 0, false, 0, 0, 0},
      {"AUT", "AUT", "AUT", 0, true, 0, 0, 0},
      {"AUT", "AUT", "AUT", 4, false, 1, 0, 0},
      {"AUT", "AUT", "AUT", 1, false, 0, 1, 1},
      {"AUT", "AUT", "AUT", 1, true, 0, 0, 0},
      {"AUT", "AUT", "AUT", 2, true, 0, 1, 2},
      {"AUT", "AUT", "AUT", 2, false, 0, 0, 0},
      {"ON", "OFF", "ON", 0, false, 1, 0, 0},
      {"ON", "OFF", "ON", 0, true, 1, 1, 2},
      {"ON", "ON", "OFF", 0, true, 1, 0, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Limits and save flags are stored with the type, so each case gets a type name of its own.
    const std::string name = "T" + std::to_string(n++);
    if (c.rejected) {
      MakeFailingType(name, "", c.saveFlags);
    } else {
      MakePassingType(name, "", c.saveFlags);
    }
    Load(name);
    SetSwSlot(SwConfig::StoreResults, c.p18);
    SetSwSlot(SwConfig::StoreApprovedData, c.p07);
    SetSwSlot(SwConfig::StoreRejectedData, c.p14);
    // The files keep growing from case to case, so each case is judged by the difference from
    // these counts.
    const size_t lines = TextLines().size();
    const long data = DataRecords();
    RunTest('0');
    const std::string what = std::string("p18 ") + c.p18 + " p07 " + c.p07 + " p14 " + c.p14 + " flags " +
                             std::to_string(c.saveFlags) + (c.rejected ? " rejected" : " approved");
    // The verdict must be right even in the cases that store nothing.
    EXPECT_EQ(g_RunRecord.Rejected, c.rejected ? 1 : 0) << what;
    EXPECT_EQ(static_cast<long>(TextLines().size() - lines), c.results) << what;
    EXPECT_EQ(DataRecords() - data, c.data) << what;
    EXPECT_EQ(g_RunRecord.StoredDataKind, c.kind) << what;
  }
  EXPECT_TRUE(host.messages().empty());
}

TEST_F(RunCycle, TableFormatAppendsOneRecordPerUnit) {
  SetSwSlot(SwConfig::ResultsFormat, "DBF");
  MakePassingType("A");
  Load("A");
  // The count comes from the table's header on disk, so it also shows that the header is updated
  // after each unit.
  const long before = TableRecords();
  RunTest('0');
  RunTest('0');
  EXPECT_EQ(TableRecords() - before, 2);
  EXPECT_TRUE(TextFile().empty());
}

TEST_F(RunCycle, SingleUnitSignalsCountsAndRequests) {
  SetSwSlot(SwConfig::BellOnApprove, "ON");
  MakePassingType("GOOD");
  MakeFailingType("BAD");

  Load("GOOD");
  RunTest('0');
  EXPECT_EQ(g_ReqApprovedBox, 1);
  EXPECT_EQ(g_ReqRejectedBox, 0);
  EXPECT_EQ(g_ReqTestFlags, 1);
  EXPECT_EQ(g_ReqTestStatistics, 1);
  EXPECT_EQ(g_ReqFirstCounts, 1);
  EXPECT_EQ(g_ReqHeader, 3);
  EXPECT_EQ(g_ShowFirstTest, 1);
  EXPECT_EQ(host.texts("bell").size(), 1u);
  EXPECT_EQ(Beeps(), 0);

  Load("BAD");
  RunTest('0');
  // The approval request left by the previous unit must be withdrawn, or both boxes would be
  // requested for this single test.
  EXPECT_EQ(g_ReqApprovedBox, 0);
  EXPECT_EQ(g_ReqRejectedBox, 1);
  ASSERT_EQ(host.events.back().kind, "beep");
  // One event value carries both beep numbers: 900 * 10000 + 500 = 9000500.
  EXPECT_EQ(host.events.back().value, 900 * 10000 + 500);
  // Loading another type keeps the counts, so the approval of GOOD is still there beside the
  // rejection of BAD.
  EXPECT_EQ(g_ApprovedCount[0][0], 1);
  EXPECT_EQ(g_RejectedCount[0][0], 1);
  EXPECT_EQ(g_RejectCount[0][0][0], 1);  // CH_A
  EXPECT_EQ(measurements, 2);
  const auto lines = TextLines();
  ASSERT_EQ(lines.size(), 2u);
  // Column 44 of the text line holds the verdict: 0 for approved, 1 for rejected.
  EXPECT_EQ(lines[0][44], '0');
  EXPECT_EQ(lines[1][44], '1');
}

TEST_F(RunCycle, GraphRequestReplacesTheResultScreen) {
  SetSwSlot(SwConfig::DisplayGraphApproved, "ON");
  MakePassingType("A");
  Load("A");
  RunTest('0');
  EXPECT_EQ(g_ReqGraph, 1);
  EXPECT_EQ(g_ReqHeader, -1);
  EXPECT_EQ(g_ReqApprovedBox, 0);
  EXPECT_EQ(g_ShownPaint.ApprovedBox, 1);  // what Exit View restores
  // While the graph is shown it cannot be requested again; only the way back is enabled.
  EXPECT_FALSE(g_RunCommands.viewEnabled);
  EXPECT_TRUE(g_RunCommands.exitViewEnabled);
}

// A chain of three types: A passes, B fails and C passes. C names no successor, which ends the
// chain. A is loaded last because making a type overwrites system 0, which would otherwise still
// hold C.
class ChainCycle : public RunCycle {
 protected:
  void SetUp() override {
    RunCycle::SetUp();
    g_ChainOn = 1;
    g_ChainDelaySec = 2;
    MakePassingType("A", "B");
    MakeFailingType("B", "C");
    MakePassingType("C");
    Load("A");
  }
};

TEST_F(ChainCycle, RejectedMiddleStepWithoutBreak) {
  g_BreakOn = 0;
  RunTest('0');
  EXPECT_EQ(RecordedTypes(), (std::vector<std::string>{"A           ", "B           ", "C           "}));
  EXPECT_EQ(DataRecords(), 3);
  // Step counts the types measured for this unit, so it ends at 3 although the middle one failed.
  EXPECT_EQ(g_RunRecord.Step, 3);
  EXPECT_EQ(measurements, 3);
  EXPECT_STREQ(g_TypeName[0], "C           ");
  EXPECT_STREQ(g_ChainStartType[0], "A           ");
  // The last step was approved, yet the unit shows REJECTED.
  EXPECT_EQ(g_ReqApprovedBox, 1);
  EXPECT_EQ(g_ReqRejectedBox, 1);
  EXPECT_EQ(g_ShowFirstTest, 0);
  EXPECT_EQ(g_ReqChainTestTable, 1);
  EXPECT_EQ(g_ReqRestCounts, 1);
  EXPECT_EQ(Beeps(), 1);
  // The delay falls between steps, so three steps give two waits, each of 2 * 1000 ms. C passes
  // without a beep, which leaves the second wait as the last event.
  EXPECT_EQ(host.texts("wait").size(), 2u);
  EXPECT_EQ(host.events.back().value, 2000);
  // First test approved; the later steps count as one rejected unit.
  EXPECT_EQ(g_ApprovedCount[0][0], 1);
  EXPECT_EQ(g_RejectedCount[0][0], 0);
  EXPECT_EQ(g_RejectedCount[1][0], 1);
  EXPECT_EQ(g_ApprovedCount[1][0], 0);
  EXPECT_EQ(g_RejectCount[1][0][0], 1);
  EXPECT_EQ(g_ChainTestCount[1][0], 2);  // CH_A in B and C
  EXPECT_EQ(g_ChainFailCount[1][1], 1);

  // The next unit starts again with the chain's first type.
  RunTest('0');
  EXPECT_EQ(RecordedTypes().size(), 6u);
  EXPECT_EQ(RecordedTypes()[3], "A           ");
  EXPECT_EQ(g_ApprovedCount[0][0], 2);
  EXPECT_EQ(g_RejectedCount[1][0], 2);
}

TEST_F(ChainCycle, RejectedMiddleStepWithBreak) {
  g_BreakOn = 1;
  RunTest('0');
  EXPECT_EQ(RecordedTypes(), (std::vector<std::string>{"A           ", "B           "}));
  EXPECT_EQ(g_RunRecord.Step, 2);
  EXPECT_STREQ(g_TypeName[0], "B           ");  // C was not loaded
  EXPECT_EQ(g_ReqRejectedBox, 1);
  // The only wait is the one before B: a break ends the unit without a further delay.
  EXPECT_EQ(host.texts("wait").size(), 1u);
  EXPECT_EQ(g_RejectedCount[1][0], 1);
}

TEST_F(ChainCycle, TestFailingInTwoLaterStepsCountsOnce) {
  // Storing C again replaces it with a failing version. Making it also overwrites system 0, so A
  // has to be loaded again.
  MakeFailingType("C");
  Load("A");
  RunTest('0');
  EXPECT_EQ(RecordedTypes().size(), 3u);
  // Channel A fails in both B and C. The reject count goes up once per unit, the chain fail count
  // once per failing step, hence 1 and 2.
  EXPECT_EQ(g_RejectCount[1][0][0], 1);
  EXPECT_EQ(g_ChainFailCount[1][1], 2);
  EXPECT_EQ(g_RejectedCount[1][0], 1);
}

TEST_F(ChainCycle, ChainLeadingBackStopsWithAMessage) {
  // B now leads back to A. The cycle has to notice that A was already measured for this unit, or
  // it would never end.
  MakePassingType("B", "A");
  Load("A");
  RunTest('0');
  EXPECT_EQ(RecordedTypes(), (std::vector<std::string>{"A           ", "B           "}));
  ASSERT_EQ(host.messages().size(), 1u);
  EXPECT_NE(host.messages()[0].find("A           "), std::string::npos);
  EXPECT_STREQ(g_TypeName[0], "B           ");
  EXPECT_EQ(g_ApprovedCount[1][0], 1);

  // A type naming itself stops after its own step.
  MakePassingType("SELF", "SELF");
  Load("SELF");
  g_RunRecord.FirstStored = 0;  // a new run: no chain start type to reload
  host.events.clear();
  RunTest('0');
  // Two lines come from the first run and one from SELF, which was therefore measured only once.
  EXPECT_EQ(RecordedTypes().size(), 3u);
  EXPECT_EQ(host.messages().size(), 1u);
}

TEST_F(ChainCycle, UnloadableNextTypeEndsTheChainAsASingleTest) {
  MakePassingType("A", "MISSING");
  Load("A");
  RunTest('0');
  EXPECT_EQ(RecordedTypes().size(), 1u);
  // With no second step the unit is shown as a single test. The failed load gives neither a
  // message nor a wait.
  EXPECT_EQ(g_ShowFirstTest, 1);
  EXPECT_TRUE(host.messages().empty());
  EXPECT_TRUE(host.texts("wait").empty());
}

// Type R allows 2000 to 2100 while the ramp runs from 2560 to 2609, so every try fails unless a
// test changes the limits.
class RepeatOnReject : public RunCycle {
 protected:
  void SetUp() override {
    RunCycle::SetUp();
    SetSwSlot(SwConfig::RepeatByReject, "ON");
    MakeFailingType("R");
    Load("R");
  }
};

TEST_F(RepeatOnReject, ApprovedOnTheSecondTryIsRecordedOnce) {
  // The unit is reseated between the tries: the second one passes.
  GetTestCycleHooks().repaintNow = [this] {
    // The hook runs before the limits are judged, so raising the upper limit to 3000 lets this
    // same try pass. It replaces the fixture's hook and must do the counting itself.
    if (++measurements == 2) Fill(Upper(0), kPoints, 3000);
  };
  RunTest('0');
  EXPECT_EQ(measurements, 2);
  // Only the final try is recorded and counted; the failed first one leaves no line, no reject
  // count and no beep.
  EXPECT_EQ(TextLines().size(), 1u);
  EXPECT_EQ(DataRecords(), 1);
  EXPECT_EQ(g_RunRecord.StoredDataKind, 1);
  EXPECT_EQ(g_ApprovedCount[0][0], 1);
  EXPECT_EQ(g_RejectedCount[0][0], 0);
  EXPECT_EQ(g_RejectCount[0][0][0], 0);
  EXPECT_EQ(g_UnitCount[0][0][0], 1);
  EXPECT_EQ(Beeps(), 0);
  EXPECT_EQ(g_ReqApprovedBox, 1);
  EXPECT_EQ(g_ReqRejectedBox, 0);
  EXPECT_EQ(g_RepeatMark, 0);
}

TEST_F(RepeatOnReject, NeverApprovedStopsAtTheBoundAsRejected) {
  int numbered = 0;
  g_AutoIncrement[0] = 1;
  GetTestCycleHooks().incrementNumber = [&](int) { ++numbered; };
  RunTest('0');
  // The first try is not a repeat, so the bound allows one measurement more than
  // kMaxRepeatsOnReject.
  EXPECT_EQ(measurements, 1 + kMaxRepeatsOnReject);
  EXPECT_EQ(TextLines().size(), 1u);
  EXPECT_EQ(DataRecords(), 1);
  EXPECT_EQ(g_RunRecord.StoredDataKind, 2);
  EXPECT_EQ(g_RejectedCount[0][0], 1);
  EXPECT_EQ(g_ApprovedCount[0][0], 0);
  EXPECT_EQ(g_RejectCount[0][0][0], 1);
  EXPECT_EQ(g_UnitCount[0][0][0], 1);
  EXPECT_EQ(Beeps(), 1);
  // The number advances once per unit, however many tries the unit took.
  EXPECT_EQ(numbered, 1);
  EXPECT_EQ(g_ReqRejectedBox, 1);
}

TEST_F(RepeatOnReject, EachChainStepIsRepeatedOnItsOwn) {
  g_ChainOn = 1;
  MakePassingType("A", "R");
  Load("A");
  RunTest('0');
  // A passes at once and adds 1; R then uses its own full allowance of one try and
  // kMaxRepeatsOnReject repeats.
  EXPECT_EQ(measurements, 1 + 1 + kMaxRepeatsOnReject);
  EXPECT_EQ(RecordedTypes(), (std::vector<std::string>{"A           ", "R           "}));
  EXPECT_EQ(g_ChainTestCount[1][0], 1);
  EXPECT_EQ(g_RejectedCount[1][0], 1);
}

TEST_F(RunCycle, DeleteMarksTheLastUnitOnceAndUndoesItsCounts) {
  SetSwSlot(SwConfig::CancelRecord, "ON");
  MakePassingType("A");
  Load("A");
  RunTest('0');
  RunTest('0');
  ASSERT_EQ(g_ApprovedCount[0][0], 2);
  ResetOrDeleteStatistics(g_RunRecord, 'D');
  EXPECT_EQ(g_ApprovedCount[0][0], 1);
  auto lines = TextLines();
  // Deleting overwrites the name in the stored line and removes nothing, so the file still has two
  // lines.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 12), "A           ");
  EXPECT_EQ(lines[1].substr(0, 12), kUserDeletedName);
  EXPECT_EQ(g_RunRecord.DeletedFirst, 1);

  // A second delete must do nothing. If it stepped back to the previous unit, the first line would
  // lose its name and the count would drop to 0.
  ResetOrDeleteStatistics(g_RunRecord, 'D');
  EXPECT_EQ(TextLines()[0].substr(0, 12), "A           ");
  EXPECT_EQ(g_ApprovedCount[0][0], 1);

  // A cycle that stores nothing leaves nothing to delete.
  SetSwSlot(SwConfig::StoreResults, "OFF");
  SetSwSlot(SwConfig::StoreApprovedData, "OFF");
  SetSwSlot(SwConfig::StoreRejectedData, "OFF");
  // This unit becomes the last one but has no stored line, so the delete must not fall back on a
  // line from an earlier unit.
  RunTest('0');
  ResetOrDeleteStatistics(g_RunRecord, 'D');
  EXPECT_EQ(TextLines()[0].substr(0, 12), "A           ");
}

TEST_F(RunCycle, ResetOnlyBeforeTheFirstUnit) {
  SetSwSlot(SwConfig::ReloadStatistics, "ON");
  g_ApprovedCount[0][0] = 5;
  ResetOrDeleteStatistics(g_RunRecord, 'R');
  EXPECT_EQ(g_ApprovedCount[0][0], 0);
  EXPECT_EQ(g_ReqResetDone, 1);
  MakePassingType("A");
  Load("A");
  RunTest('0');
  // Once a unit has been measured the same command is ignored, so its approval stays counted.
  ResetOrDeleteStatistics(g_RunRecord, 'R');
  EXPECT_EQ(g_ApprovedCount[0][0], 1);
}

}  // namespace
}  // namespace cycletest
