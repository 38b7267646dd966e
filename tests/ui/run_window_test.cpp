/*
 * Drives the run window with simulated key presses against a demonstration station in a temporary
 * folder, and checks what the presses leave behind: pixels of the view, the global counters, the
 * stored records and the enabled state of the commands. The fixture loads DEMO-WOOFER, whose units
 * come out approved; a test that wants a rejection loads DEMO-TIGHT before the next press. Open
 * has to come before Press, which sends its key to the view of the current frame. Counters, hooks
 * and settings are globals shared with the code under test, so TearDown resets state after the
 * frame is deleted.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/demo/demo_station.h"
#include "app/host/scripted_host.h"
#include "app/start_up.h"
#include "data/app_files.h"
#include "data/curve_records.h"
#include "data/dbase/dbase.h"
#include "data/hw_config.h"
#include "data/setup_record.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/work_buffers.h"
#include "measure/fonts.h"
#include "data/work_buffers.h"
#include "measure/evaluation.h"
#include "measure/measure_state.h"
#include "run/run_entry.h"
#include "run/run_screen.h"
#include "run/run_statistics.h"
#include "run/test_cycle.h"
#include "run/ui/run_window.h"
#include "support/demo_run_station.h"
#include "support/temp_folder.h"

namespace {

constexpr QRgb kNavy = qRgb(0, 0, 127);
constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kRed = qRgb(255, 0, 0);

// The mask drops the alpha byte on both sides, so 0xFF00007F and 0x0000007F count as the same
// navy.
int CountPixels(const QImage& image, QRgb colour) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
  return n;
}

// The records of the result table: their TYPE fields.
std::vector<std::string> ResultTypes(const std::string& file) {
  std::vector<std::string> types;
  Code4 cb;
  code4initLow(&cb);
  cb.autoOpen = 0;
  Data4* d = d4open(&cb, file);
  // A table that cannot be opened gives an empty list, so the caller's size check fails instead of
  // the test crashing.
  if (d == nullptr) return types;
  Field4* type = d4field(d, "TYPE");
  // Record numbers start at 1 and run up to and including the record count. Without a TYPE field
  // the loop does not run at all.
  for (long r = 1; type && r <= d4recCount(d); ++r) {
    d4goLow(d, r);
    // The text keeps the blanks that fill the field, which is why callers compare with
    // "DEMO-WOOFER " and not with the bare name.
    types.push_back(f4str(type));
  }
  code4initUndo(&cb);
  return types;
}

// A demonstration station in a fresh folder, its run tables open and a type
// loaded as the run entry loads it; the run screen shows the result screen
// (no graph after a test) unless a test asks for the graph.
class RunWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateSharedFonts();
    ASSERT_TRUE(OpenDemoRunStation(host));
    SetSwSlot(SwConfig::DisplayGraphApproved, "OFF");
    SetSwSlot(SwConfig::DisplayGraphRejected, "OFF");
    // The run tests judge by the response (channel A) and the polarity; the
    // impedance channel is left out of the types.
    for (const char* type : {"DEMO-WOOFER", "DEMO-TIGHT"}) {
      // The read fills the global setup that WriteSetupRecord stores again, so each type must be
      // read before its flag is cleared; otherwise the wrong type's data would be written.
      ASSERT_EQ(SeekAndReadSetup(g_dbSetup, type, 0), 0);
      g_ChValid[0][2] = 0;
      ASSERT_EQ(WriteSetupRecord(g_dbSetup), 0);
    }
    // The loop above leaves DEMO-TIGHT in the globals as the last type read, so the default type
    // is loaded only now.
    Load("DEMO-WOOFER");
    host.events.clear();
  }

  void TearDown() override {
    // After CloseWindow the QPointer is already null, and deleting null does nothing, so both
    // kinds of test can end here.
    delete frame.data();
    // A test may have put in a lambda that refers to its own locals, so the hook must not outlive
    // the test.
    GetTestCycleHooks().repaintNow = nullptr;
    CloseReferenceTables();
    FreeWorkBuffers();
    ResetGlobalState();
    ResetRunEntryState();
  }

  // The assertions leave only this helper: after a failed load the test is marked as failed, but
  // the calling test goes on with its next line.
  void Load(const char* type) {
    ASSERT_EQ(SeekAndReadSetup(g_dbSetup, type, 0), 0);
    ASSERT_EQ(ReadTypeCurves(type, 0, 0), 0);
  }

  RunFrame1* Open() {
    // The QPointer does not own the window. It is deleted in TearDown or by the deferred delete in
    // CloseWindow, and the pointer turns null by itself in either case.
    frame = new RunFrame1;
    frame->resize(800, 600);
    frame->show();
    // Gives the event loop time to show and paint the window before a test reads its pixels.
    QTest::qWait(10);
    return frame;
  }

  void Press(char key) {
    // The key is delivered synchronously, so its handler has run when keyClick returns;
    // processEvents then handles what that handler posted.
    QTest::keyClick(frame->View(), key);
    QCoreApplication::processEvents();
  }

  // Closes the window as Exit does; the frame is gone afterwards.
  void CloseWindow() {
    Press('E');
    // Qt does not carry out deferred deletes in a plain processEvents call, so they are delivered
    // explicitly; otherwise the frame could still exist at the check below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame.isNull());
  }

  // The pixel in the middle of the judgement box (column 34, row 6 of the grid).
  QRgb BoxPixel() {
    const QImage& b = frame->View()->BackBuffer();
    // The grid is computed from the buffer's own size, so the sampled point follows the window
    // size. The result has no alpha byte, so expected colours must be masked too.
    const RunScreenGrid g = ComputeRunScreenGrid(b.width(), b.height());
    return b.pixel(g.X(34) + 2, g.Y(6) + 2) & 0xFFFFFF;
  }

  std::map<RunCommand, bool> Enables() {
    std::map<RunCommand, bool> e;
    for (RunCommand c : kCommands) e[c] = frame->Command(c)->isEnabled();
    return e;
  }

  // Enables reports just these commands. A command added to the window is not covered by the state
  // checks until it is listed here.
  static constexpr RunCommand kCommands[] = {
      RunCommand::Run1,   RunCommand::Run2,  RunCommand::UserNumber, RunCommand::View,  RunCommand::ExitView,
      RunCommand::Cursor, RunCommand::First, RunCommand::Last,       RunCommand::Reset, RunCommand::Delete,
      RunCommand::StatA,  RunCommand::StatB, RunCommand::UserCode,   RunCommand::Exit,  RunCommand::Type,
  };

  TempFolder folder{true};
  host::ScopedScriptedHost host;
  QPointer<RunFrame1> frame;
};

TEST_F(RunWindowTest, KeyOnePaintsRunningBeforeTheMeasurementThenTheJudgement) {
  Open();
  QImage during;
  // Stays at -1 if the hook never runs, which the later check for 0 tells apart from a hook that
  // ran before the unit was counted.
  int unitsDuring = -1;
  auto repaint = GetTestCycleHooks().repaintNow;
  ASSERT_TRUE(repaint);
  // The wrapper runs in the middle of the Press below: it calls the real repaint first and then
  // grabs what that left on the view.
  GetTestCycleHooks().repaintNow = [&] {
    repaint();
    // The measurement follows at once: this is what the operator sees while
    // the unit is measured.
    during = frame->View()->grab().toImage();
    unitsDuring = g_UnitCount[0][0][0];
    // A second "1" now is refused, and one queued meanwhile is dropped.
    QTest::keyClick(frame->View(), '1');
    // Unlike the keyClick, which is handled on the spot, this event waits in the queue until
    // events are next processed. With the outer press that makes three "1" keys for one expected
    // unit.
    QCoreApplication::postEvent(frame->View(), new QKeyEvent(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, "1"));
  };
  Press('1');
  EXPECT_GT(CountPixels(during, kNavy), 200) << "RUNNING on navy before the measurement";
  if (const char* png = std::getenv("RUN_WINDOW_RUNNING_PNG")) during.save(QString::fromLocal8Bit(png));
  EXPECT_EQ(unitsDuring, 0);
  EXPECT_EQ(g_UnitCount[0][0][0], 1) << "one unit, however often 1 was pressed";
  EXPECT_EQ(ResultTypes(folder.file("O6STAT.DBF")).size(), 1u);

  QTest::qWait(10);
  const QImage after = frame->View()->grab().toImage();
  EXPECT_EQ(CountPixels(after, kNavy), 0) << "RUNNING is gone";
  EXPECT_EQ(BoxPixel(), kGreen & 0xFFFFFF) << "DEMO-WOOFER is APPROVED";
  EXPECT_EQ(g_ApprovedCount[0][0], 1);

  // A type whose limits the woofer leaves is REJECTED.
  GetTestCycleHooks().repaintNow = repaint;
  // The plain repaint hook is back by now, so this press brings no extra keys with it.
  Load("DEMO-TIGHT");
  Press('1');
  EXPECT_EQ(BoxPixel(), kRed & 0xFFFFFF);
  EXPECT_EQ(g_RejectedCount[0][0], 1);
}

TEST_F(RunWindowTest, CountersAndRecordsAfterAFewUnits) {
  Open();
  for (int i = 0; i < 3; ++i) Press('1');
  // The type changes behind the window's back, through the globals alone; the next unit is judged
  // by the new limits.
  Load("DEMO-TIGHT");
  Press('1');
  EXPECT_EQ(g_UnitCount[0][0][0], 4);
  EXPECT_EQ(g_ApprovedCount[0][0], 3);
  EXPECT_EQ(g_RejectedCount[0][0], 1);
  EXPECT_EQ(ResultTypes(folder.file("O6STAT.DBF")).size(), 4u);
  EXPECT_EQ(BoxPixel(), kRed & 0xFFFFFF);

  // Keys of nothing, and Run 2 with one system: no unit.
  Press('2');
  Press('3');
  Press('4');
  // Still the 3 approved and 1 rejected units from above.
  EXPECT_EQ(g_UnitCount[0][0][0], 4);

  // RUN_WINDOW_PNG names a file for a picture of the window to look at.
  if (const char* png = std::getenv("RUN_WINDOW_PNG")) frame->grab().save(QString::fromLocal8Bit(png));
}

TEST_F(RunWindowTest, CommandStatesFollowEveryEvent) {
  using C = RunCommand;
  struct Step {
    const char* event;
    std::function<void()> act;
    // Only the differences are listed; the expected map is carried from step to step, so a command
    // that changes without being listed fails the comparison.
    std::map<RunCommand, bool> changes;  // against the state before
  };
  Open();
  std::map<RunCommand, bool> expected;
  for (C c : kCommands) expected[c] = false;
  expected[C::Run1] = expected[C::Reset] = expected[C::Exit] = true;
  EXPECT_EQ(Enables(), expected) << "window created";

  // Needed for the last step: with this on, a rejected unit goes straight to its graph, so
  // ExitView and Cursor come on without a press of V. The approved unit of the first step is not
  // affected.
  SetSwSlot(SwConfig::DisplayGraphRejected, "ON ");
  const Step steps[] = {
      {"Run 1", [&] { Press('1'); },
       {{C::View, true}, {C::Reset, false}, {C::Delete, true}, {C::StatA, true}, {C::StatB, true},
        {C::UserNumber, true}}},
      {"View", [&] { Press('V'); }, {{C::View, false}, {C::ExitView, true}, {C::Cursor, true}}},
      {"Exit View", [&] { Press('X'); }, {{C::View, true}, {C::ExitView, false}, {C::Cursor, false}}},
      {"Delete", [&] { Press('D'); }, {{C::Delete, false}}},
      {"Reset after a unit", [&] { Press('R'); }, {}},
      {"rejected unit with its graph", [&] {
         Load("DEMO-TIGHT");
         Press('1');
       },
       {{C::View, false}, {C::ExitView, true}, {C::Cursor, true}, {C::Delete, true}}},
  };
  // The steps depend on their order. The "Reset after a unit" step expects no change because the
  // first unit has already switched Reset off.
  for (const Step& s : steps) {
    s.act();
    for (const auto& [c, on] : s.changes) expected[c] = on;
    EXPECT_EQ(Enables(), expected) << s.event;
  }
}

TEST_F(RunWindowTest, StatBStaysOffWhenNothingIsCounted) {
  SetSwSlot(SwConfig::ScreenStatistics, "OFF");
  Open();
  Press('1');
  EXPECT_FALSE(frame->Command(RunCommand::StatA)->isEnabled());
  EXPECT_FALSE(frame->Command(RunCommand::StatB)->isEnabled());
  // UserNumber comes on with the first unit, so this shows that a unit did run and that the
  // statistics commands are off because of the setting.
  EXPECT_TRUE(frame->Command(RunCommand::UserNumber)->isEnabled());
}

TEST_F(RunWindowTest, ExternalStartLeavesTheRunCommandsOff) {
  SetSwSlot(SwConfig::StartControl, "EXT");
  Open();
  Press('1');
  EXPECT_FALSE(frame->Command(RunCommand::Run1)->isEnabled());
  // The key is refused as well, not just the command greyed.
  EXPECT_EQ(g_UnitCount[0][0][0], 0);
}

TEST_F(RunWindowTest, DeleteMarksTheLastUnitOnceAndUndoesItsCounts) {
  Open();
  Press('1');
  Press('1');
  Press('D');
  // The second press must find nothing to delete: the first record keeps its type and the counts
  // drop from 2 to 1, not to 0.
  Press('D');
  const std::vector<std::string> types = ResultTypes(folder.file("O6STAT.DBF"));
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[0], "DEMO-WOOFER ");
  EXPECT_EQ(types[1], "USERDELETED ");
  EXPECT_EQ(g_UnitCount[0][0][0], 1);
  EXPECT_EQ(g_ApprovedCount[0][0], 1);
  // The data file holds the unit a second time, so the mark is counted there too; one hit means
  // that the repeated delete left the first unit alone.
  const std::string data = folder.read("O6M_STAT.DAT");
  size_t marks = 0;
  for (size_t at = data.find("USERDELETED "); at != std::string::npos; at = data.find("USERDELETED ", at + 1)) ++marks;
  EXPECT_EQ(marks, 1u);
}

TEST_F(RunWindowTest, IncreaseByOneNumbersEveryUnitAndDeleteGivesTheNumberBack) {
  Open();
  g_AutoIncrement[0] = 1;
  // Going from 99 to 100 makes the increase carry over two digits while the 16-digit width with
  // its leading zeros stays.
  std::snprintf(g_CurrentNumber[0], sizeof g_CurrentNumber[0], "%s", "0000000000000099");
  Press('1');
  EXPECT_STREQ(g_CurrentNumber[0], "0000000000000100");
  Press('D');
  EXPECT_STREQ(g_CurrentNumber[0], "0000000000000099");
  Press('1');
  EXPECT_STREQ(g_CurrentNumber[0], "0000000000000100");
  Code4 cb;
  code4initLow(&cb);
  cb.autoOpen = 0;
  Data4* d = d4open(&cb, folder.file("O6STAT.DBF"));
  ASSERT_NE(d, nullptr);
  Field4* number = d4field(d, "NUMBER");
  // Record 1 is the deleted unit, which is marked but stays in the table, so the unit that takes
  // its number again is record 2.
  d4goLow(d, 2);
  EXPECT_EQ(f4str(number), "0000000000000100");
  code4initUndo(&cb);
}

TEST_F(RunWindowTest, UserNumberDialogNumbersTheUnitJustStored) {
  Open();
  Press('1');
  // Press('N') blocks in the dialog's own loop, so the answer has to be queued beforehand; it runs
  // inside that loop and ends it.
  QTimer::singleShot(0, [] {
    auto* dialog = qobject_cast<GetSnNumber*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "User - Number");
    dialog->Edit()->setText("123");
    QTest::mouseClick(dialog->findChild<QPushButton*>("1"), Qt::LeftButton);
  });
  Press('N');
  EXPECT_STREQ(g_CurrentNumber[0], "0000000000000123");
  const std::string data = folder.read("O6M_STAT.DAT");
  ASSERT_GE(data.size(), 51u);
  // One 0xFF byte and 16 digits make the 17 bytes from offset 34. The literal is split because the
  // zeros would otherwise be read as further hex digits of the escape.
  EXPECT_EQ(data.substr(34, 17), "\xFF" "0000000000000123");
}

TEST_F(RunWindowTest, ClosingSavesTheCountersAndTheNextWindowHasThemAgain) {
  Open();
  Press('1');
  Press('1');
  CloseWindow();
  ASSERT_TRUE(folder.exists(kRunStatisticsFile));
  EXPECT_EQ(folder.read(kRunStatisticsFile).size(), static_cast<size_t>(kRunStatFileSize));

  // Clears the counters in memory, so that the 2 seen in the next window can only come from the
  // file.
  ResetRunStatistics();
  bool opened = false;
  GetRunEntryHooks().openRunWindow = [&](host::Window) {
    opened = true;
    Open();
    EXPECT_EQ(g_UnitCount[0][0][0], 2);
    Press('1');
    CloseWindow();
  };
  ShowRunWindow(nullptr);
  // The hook refers to the local flag, so it is removed before the test returns.
  GetRunEntryHooks() = {};
  // The checks inside the hook prove something only if the hook was called.
  ASSERT_TRUE(opened);
  ResetRunStatistics();
  EXPECT_EQ(LoadRunStatistics(), 0);
  EXPECT_EQ(g_UnitCount[0][0][0], 3);
  EXPECT_EQ(g_ApprovedCount[0][0], 3);
}

TEST_F(RunWindowTest, ClosingWithoutAChainKeepsTheChosenType) {
  // A chain start type left by an earlier window is not loaded over the type
  // this window was opened with.
  std::snprintf(g_ChainStartType[0], sizeof g_ChainStartType[0], "%s", "DEMO-TIGHT  ");
  SetSwSlot(SwConfig::Chain, "ON ");
  g_ChainOn = 1;
  Open();
  CloseWindow();
  // Had closing loaded the chain start type, DEMO-TIGHT would stand here.
  EXPECT_STREQ(g_TypeName[0], "DEMO-WOOFER ");
}

TEST_F(RunWindowTest, StatisticsQuestionAnswers) {
  struct Case {
    const char* button;
    StatResetChoice choice;
  };
  for (const Case& c : {Case{"reset", StatResetChoice::Reset}, Case{"disable", StatResetChoice::Disable},
                        Case{nullptr, StatResetChoice::Keep}}) {
    // Each case gets a new dialog, so an earlier choice cannot pass for the answer. A null button
    // name stands for Esc, which must give Keep.
    RunAskDelStat dialog;
    QTimer::singleShot(0, [&] {
      if (c.button) {
        QTest::mouseClick(dialog.findChild<QPushButton*>(c.button), Qt::LeftButton);
      } else {
        QTest::keyClick(&dialog, Qt::Key_Escape);
      }
    });
    dialog.exec();
    EXPECT_EQ(dialog.Choice(), c.choice) << (c.button ? c.button : "Esc");
  }
}

}  // namespace
