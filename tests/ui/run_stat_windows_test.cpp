/*
 * Opens the statistics, cursor and help windows of a run on a demonstration station, and checks
 * their effect on the global run state and on the pixels they draw. SetUp loads one type, Show
 * gives a frame a fixed size and lets it paint, and the tests then send commands or keys. The
 * windows share globals such as g_Graph, input_data and the run view size, so TearDown removes the
 * frames before it frees and resets that state.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/demo/demo_station.h"
#include "app/host/scripted_host.h"
#include "app/start_up.h"
#include "app/windows/ui/viewers.h"
#include "data/curve_records.h"
#include "data/hw_config.h"
#include "data/setup_record.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/work_buffers.h"
#include "measure/fonts.h"
#include "measure/graph_commands.h"
#include "measure/graph_state.h"
#include "run/run_screen.h"
#include "run/run_entry.h"
#include "run/run_stat_report.h"
#include "run/run_statistics.h"
#include "run/test_cycle.h"
#include "run/ui/run_cursor_window.h"
#include "run/ui/run_stat_windows.h"
#include "support/demo_run_station.h"
#include "support/temp_folder.h"

namespace {

// A demonstration station with its run tables open and "DEMO-WOOFER" loaded
// into system 0, as the run entry leaves it.
class RunSecondaryWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tables do not exist yet: every question to create them says yes.
    CreateSharedFonts();
    // A fatal failure here skips the test body, but TearDown still runs.
    ASSERT_TRUE(OpenDemoRunStation(host));
    ASSERT_EQ(SeekAndReadSetup(g_dbSetup, "DEMO-WOOFER", 0), 0);
    ASSERT_EQ(ReadTypeCurves("DEMO-WOOFER", 0, 0), 0);
    // Drops what the setup itself recorded, so a test starts with an empty event list.
    host.events.clear();
  }

  void TearDown() override {
    // Deleting one frame may take another with it. QPointer then turns null, and deleting null
    // does nothing.
    std::vector<QPointer<WorkFrame>> frames;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<WorkFrame*>(w)) frames.emplace_back(f);
    for (const QPointer<WorkFrame>& f : frames) delete f.data();
    // The frames are gone by now, so nothing can paint from tables or buffers that are being
    // released.
    CloseReferenceTables();
    FreeWorkBuffers();
    ResetGlobalState();
    ResetRunEntryState();
  }

  static void Settle() {
    QTest::qWait(10);
    QCoreApplication::processEvents();
  }

  // Takes a frame made with plain new. A frame that a test leaves open is deleted in TearDown.
  template <class Frame>
  Frame* Show(Frame* frame) {
    frame->resize(800, 600);
    frame->show();
    Settle();
    return frame;
  }

  // Declared before host, so the folder is created first and removed last.
  TempFolder folder{true};
  host::ScopedScriptedHost host;
};

TEST_F(RunSecondaryWindowTest, ReportPrintsToPdfUnderTheTitleLine) {
  // The counts agree with each other: 6 approved and 2 rejected make 8 units.
  g_UnitCount[0][0][0] = 8;
  g_ApprovedCount[0][0] = 6;
  g_RejectedCount[0][0] = 2;
  g_RejectCount[0][0][0] = 2;
  auto* frame = Show(new RunFrame5);
  EXPECT_EQ(frame->windowTitle(), "Run Statistics Results");
  EXPECT_FALSE(frame->Command(StatReportCommand::First)->isEnabled());
  EXPECT_FALSE(frame->Command(StatReportCommand::Last)->isEnabled());

  const std::string pdf = folder.file("report.pdf");
  // The printer is set up here and handed to PrintTo, so no print dialog is needed.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf));
  ASSERT_TRUE(frame->View()->PrintTo(printer));
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_GT(std::filesystem::file_size(pdf), 1000u);

  // The look of the page is checked only where this tool is installed. Elsewhere the test ends
  // with the file size.
  if (std::filesystem::exists("/usr/bin/pdftoppm")) {
    const std::string png = folder.file("report");
    // With -singlefile the tool adds ".png" without a page number, so the name of the result is
    // known in advance.
    const std::string command = "/usr/bin/pdftoppm -r 50 -png -singlefile '" + pdf + "' '" + png + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    QImage page(QString::fromStdString(png + ".png"));
    ASSERT_FALSE(page.isNull());
    // Ink on the upper part of the page (header and report), none at the
    // bottom: the text stands upright from the top down.
    auto inkRows = [&page](int from, int to) {
      // Counts rows that hold at least one dark pixel. The break keeps a row from counting twice.
      int rows = 0;
      for (int y = from; y < to; ++y) {
        for (int x = 0; x < page.width(); ++x) {
          if (qGray(page.pixel(x, y)) < 128) {
            ++rows;
            break;
          }
        }
      }
      return rows;
    };
    EXPECT_GT(inkRows(0, page.height() / 4), 10);
    EXPECT_EQ(inkRows(page.height() / 2, page.height()), 0);
    // Setting this variable to a file name keeps the rendered page for a look by eye.
    if (const char* keep = std::getenv("STATION_KEEP_PRINT")) page.save(QString::fromLatin1(keep));
  }
}

TEST_F(RunSecondaryWindowTest, RepaintOfTheResultsChangesNothing) {
  // A chain of two steps has run; the run window shows the last step.
  g_Points[0] = std::min<int16_t>(g_Points[0], 50);
  // The two buffers get different values, so input_data[0] tells which step is on show: 1000 for
  // the last, 2000 for the first.
  std::fill_n(input_data, g_Points[0], int16_t{1000});
  std::fill_n(input_bak, g_Points[0], int16_t{2000});
  g_ChainOn = 1;
  g_ChainRunning = 1;
  g_ShowFirstTest = 0;
  // Thirteen bytes are the twelve characters, including the trailing space, and the terminating
  // zero.
  std::memcpy(g_ChainStartType[0], "DEMO-WOOFER ", 13);
  std::memcpy(g_RunRecord.StepType, "DEMO-WOOFER ", 13);
  g_EnableFirst = 1;
  g_EnableLast = 0;
  auto* frame = Show(new RunFrame5);
  // repaint() paints at once. Several rounds are needed, since a paint that exchanged the buffers
  // would look right again after every second one.
  for (int i = 0; i < 3; ++i) {
    frame->View()->viewport()->repaint();
    EXPECT_EQ(input_data[0], 1000);
    EXPECT_EQ(g_ShowFirstTest, 0);
  }
  // The command, not the paint, brings the first step's data in, and the repaints after it must
  // leave that data in place.
  frame->Execute(StatReportCommand::First);
  for (int i = 0; i < 3; ++i) {
    frame->View()->viewport()->repaint();
    EXPECT_EQ(input_data[0], 2000);
    EXPECT_EQ(g_ShowFirstTest, 1);
  }
  EXPECT_FALSE(frame->Command(StatReportCommand::First)->isEnabled());
  EXPECT_TRUE(frame->Command(StatReportCommand::Last)->isEnabled());
}

TEST_F(RunSecondaryWindowTest, TablePaintsAndRestoresTheRunGrid) {
  // Sizes that differ from those of the table window, so that the restore at the end can be
  // recognised.
  g_RunViewWidth = 644;
  g_RunViewHeight = 402;
  g_UnitCount[0][0][0] = 0;  // the only unit deleted: the shares have no value
  auto* frame = Show(new RunFrame2);
  EXPECT_EQ(frame->windowTitle(), "Run Statistics");
  const QImage image = frame->View()->grab().toImage();
  // While the table is open, the shared run view width follows the table's own view.
  EXPECT_EQ(g_RunViewWidth, frame->View()->width() + 4);
  bool ink = false;
  for (int y = 0; y < image.height() && !ink; ++y)
    for (int x = 0; x < image.width() && !ink; ++x) ink = qGray(image.pixel(x, y)) < 64;
  EXPECT_TRUE(ink);
  frame->Execute(StatTableCommand::Exit);
  // Carries out the pending deletion now instead of waiting for an event loop. The frame pointer
  // must not be used after this line.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(g_RunViewWidth, 644);
  EXPECT_EQ(g_RunViewHeight, 402);
}

TEST_F(RunSecondaryWindowTest, CursorKeysMoveTheCursorAndTheReadout) {
  auto* frame = Show(new RunFrame3);
  RunView3* view = frame->View();
  EXPECT_EQ(frame->windowTitle(), "Run Cursor Mode");
  EXPECT_EQ(g_Graph.cursor, g_Points[0] / 2);
  EXPECT_EQ(g_Graph.curve, 1);
  EXPECT_TRUE(frame->Command(CursorCommand::Fast)->isEnabled());
  EXPECT_FALSE(frame->Command(CursorCommand::Normal)->isEnabled());
  EXPECT_FALSE(frame->Command(CursorCommand::HideOn)->isEnabled());

  const int start = g_Graph.cursor;
  // copy() makes an image of its own, which later drawing into the back buffer cannot change.
  const QImage before = view->BackBuffer().copy();
  QTest::keyClick(view, Qt::Key_Right);
  EXPECT_EQ(g_Graph.cursor, start + 1);
  const QImage after = view->BackBuffer().copy();
  EXPECT_NE(before, after);
  // The readout in the top line changed with the cursor.
  EXPECT_NE(before.copy(0, 0, after.width(), 16), after.copy(0, 0, after.width(), 16));
  // A paint copies the buffer and draws nothing new.
  view->repaint();
  EXPECT_EQ(view->BackBuffer(), after);

  QTest::keyClick(view, Qt::Key_Left);
  QTest::keyClick(view, Qt::Key_Left);
  // One step right and two left end one point before the start.
  EXPECT_EQ(g_Graph.cursor, start - 1);

  // The fast cursor moves ten points and swaps the Move enables.
  QTest::keyClick(view, Qt::Key_0);
  EXPECT_EQ(g_Graph.fast, 1);
  EXPECT_FALSE(frame->Command(CursorCommand::Fast)->isEnabled());
  EXPECT_TRUE(frame->Command(CursorCommand::Normal)->isEnabled());
  QTest::keyClick(view, Qt::Key_Right);
  // Ten points on from start - 1.
  EXPECT_EQ(g_Graph.cursor, start + 9);

  // Up selects another curve; H does nothing.
  const int curve = g_Graph.curve;
  QTest::keyClick(view, Qt::Key_Up);
  EXPECT_NE(g_Graph.curve, curve);
  const QImage beforeH = view->BackBuffer().copy();
  QTest::keyClick(view, Qt::Key_H);
  // The Hide command is disabled at this point, and its key must leave the picture as it is too.
  EXPECT_EQ(view->BackBuffer(), beforeH);

  // P switches the power flag and its enables.
  QTest::keyClick(view, Qt::Key_P);
  EXPECT_EQ(g_Graph.powerOn, 1);
  EXPECT_FALSE(frame->Command(CursorCommand::PowerOn)->isEnabled());
  EXPECT_TRUE(frame->Command(CursorCommand::PowerOff)->isEnabled());

  // Page Up zooms in even with Zoom In disabled; Page Down zooms out.
  QTest::keyClick(view, Qt::Key_PageUp);
  // Zoom holds the channel number plus one, which leaves 0 free to mean no zoom.
  EXPECT_EQ(g_Graph.zoom, g_Graph.channel + 1);
  EXPECT_TRUE(frame->Command(CursorCommand::ZoomOut)->isEnabled());
  QTest::keyClick(view, Qt::Key_PageDown);
  EXPECT_EQ(g_Graph.zoom, 0);
}

TEST_F(RunSecondaryWindowTest, PendingRepaintRunsBeforeTheFirstKeyOnly) {
  auto* frame = Show(new RunFrame3);
  RunView3* view = frame->View();
  // Stands for a repaint that is still due when the first key arrives.
  g_CursorRepaintPending = 1;
  QTest::keyClick(view, Qt::Key_Right);
  EXPECT_EQ(g_CursorRepaintPending, 0u);
  const QImage once = view->BackBuffer().copy();
  QTest::keyClick(view, Qt::Key_Left);
  QTest::keyClick(view, Qt::Key_Right);
  // Left and Right bring the cursor back to the same point, so with the flag cleared the picture
  // must match to the pixel.
  EXPECT_EQ(view->BackBuffer(), once);
}

TEST_F(RunSecondaryWindowTest, MissingHelpFileOpensNothingAndTheRunGoesOn) {
  QWidget opener;
  opener.show();
  std::strcpy(g_HelpFile[0], "missing.htm");
  bool opened = false;
  // Runs only once an event loop turns. If the call below opened a window and waited, this would
  // close it and the test would go on.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<RunFrame6*>(w)) {
        opened = true;
        w->close();
      }
  });
  ShowTypeHelpFile(&opener, 0);  // returns at once
  EXPECT_TRUE(opener.isVisible());
  EXPECT_TRUE(opener.isEnabled());
  // Gives the timer its turn before opened is read, and while the local it refers to still exists.
  Settle();
  EXPECT_FALSE(opened);

  // A help file that is there is shown until E closes it.
  folder.write("help.htm", "<html><body><p>Mount the unit</p></body></html>");
  std::strcpy(g_HelpFile[0], "help.htm");
  bool shown = false;
  bool closedByKey = false;
  // Queued first, because the call below returns only when the help window has closed.
  QTimer::singleShot(0, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<RunFrame6*>(w)) {
        shown = f->View()->toPlainText().contains("Mount the unit");
        // The key press is meant for the active window, so activation comes before it.
        f->activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(f, 1000));
        QTest::keyClick(f->View(), Qt::Key_E);
        // Read before the fallback close, so that a key without effect is still reported as a
        // failure.
        closedByKey = !f->isVisible();
        // Never leave the wait hanging when the key failed.
        if (!closedByKey) f->close();
      }
  });
  ShowTypeHelpFile(&opener, 0);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(closedByKey);
  EXPECT_TRUE(opener.isVisible());
}

}  // namespace
