/*
 * Checks how work windows take each other's place on the screen, and how the text viewers and the
 * scrolling page view behave. Opening a work window hides and disables its opener and blocks in a
 * nested loop until the frame is closed; the opener then comes back at the placement kept in
 * g_MainPlacement. The tests therefore queue their checks with WhileOpen before the blocking call
 * and close the frame at the end of those checks. The viewer tests add a temporary start folder to
 * the same fixture, while the scroll view tests use a widget directly.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>

#include "app/windows/ui/log_scroll_view.h"
#include "app/windows/ui/viewers.h"
#include "app/windows/ui/work_window.h"
#include "data/app_files.h"
#include "data/setup_arrays.h"
#include "support/temp_folder.h"

namespace {

// Covered openers still exist and stay in topLevelWidgets, so visibility is what tells the window
// in front from those behind it.
QList<QWidget*> VisibleWindows() {
  QList<QWidget*> shown;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible()) shown.append(w);
  return shown;
}

// Runs body inside the nested loop of the window being opened.
void WhileOpen(std::function<void()> body) { QTimer::singleShot(0, std::move(body)); }

// Lets the platform deliver the moves and sizes that were asked for.
void Settle() { QTest::qWait(30); }

// Counts the application's quit requests, such as the one that closing the
// last visible window makes when that is allowed.
class QuitWatch : public QObject {
 public:
  QuitWatch() { qApp->installEventFilter(this); }
  ~QuitWatch() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Quit) ++quits;
    // Only watches: the event goes on to its receiver, so a quit request would still take effect.
    return false;
  }
  int quits = 0;
};

// Runs body inside the application's own event loop, as the program does.
void InMainLoop(const std::function<void()>& body) {
  // Capturing by reference is sound here because exec does not return before body has run and exit
  // was called.
  QTimer::singleShot(0, [&] {
    body();
    QCoreApplication::exit(0);
  });
  QCoreApplication::exec();
}

// SetUp sets both counters to zero; equal counts at the end of a test mean that no TestFrame is
// left alive.
int g_framesBuilt = 0;
int g_framesDestroyed = 0;

class TestFrame : public WorkFrame {
 public:
  explicit TestFrame(WorkWindowKind kind) : WorkFrame(kind) {
    setCentralWidget(new QLabel("work", this));
    ++g_framesBuilt;
  }
  ~TestFrame() override {
    // The frame's own clean-up runs before its event is signalled.
    EXPECT_FALSE(WorkWindowEvent(Kind()).IsSet());
    ++g_framesDestroyed;
  }
  void OnCovered(bool covered) override { covered ? ++coveredCount : ++uncoveredCount; }
  int coveredCount = 0;
  int uncoveredCount = 0;
};

class TestThread : public WorkWindowThread {
 public:
  // With fail set, InitInstance returns null, which stands for a window that could not be built.
  explicit TestThread(WorkWindowKind kind, bool fail = false) : WorkWindowThread(kind), fail_(fail) {}

 protected:
  WorkFrame* InitInstance() override { return fail_ ? nullptr : new TestFrame(Kind()); }

 private:
  bool fail_;
};

class WorkWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counters are globals and would otherwise carry over from the test before.
    g_framesBuilt = g_framesDestroyed = 0;
    opener_ = new QMainWindow;
    opener_->setCentralWidget(new QLabel("main", opener_));
    opener_->setGeometry(100, 80, 640, 480);
    opener_->show();
    Settle();
    // Read after Settle, once the geometry has arrived. A placement holds corners, not sizes: 640
    // x 480 at 100,80 becomes {100, 80, 740, 560}.
    g_MainPlacement = ReadPlacement(opener_);
    // A failed check inside a work window's loop must not leave it waiting.
    watchdog_.setSingleShot(true);
    QObject::connect(&watchdog_, &QTimer::timeout, [] {
      ADD_FAILURE() << "a work window was left open";
      for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<WorkFrame*>(w)) w->close();
    });
    // The timer also fires in nested loops, so after five seconds it closes the frames left open
    // and lets the blocked Open calls return.
    watchdog_.start(5000);
  }
  void TearDown() override {
    watchdog_.stop();
    delete opener_;
    // Both placements are globals; clearing them keeps this test's rectangle out of the next one.
    g_SavedPlacement = {};
    g_MainPlacement = {};
  }
  QMainWindow* opener_ = nullptr;
  QTimer watchdog_;
};

TEST_F(WorkWindowTest, OneVisibleWindowAtEachDepthAndNoQuit) {
  QuitWatch quit;
  TestThread outer(WorkWindowKind::Tst1);
  bool reachedInner = false;
  // Runs in the outer window's loop and opens the inner window from there, so two Open calls are
  // nested. A failed ASSERT leaves only this lambda, not the whole test.
  auto whileOuterOpen = [&] {
    TestFrame* first = static_cast<TestFrame*>(outer.Frame());
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(opener_->isVisible());
    EXPECT_FALSE(opener_->isEnabled());
    EXPECT_EQ(VisibleWindows(), QList<QWidget*>{first});

    TestThread inner(WorkWindowKind::Tst2);
    WhileOpen([&] {
      QWidget* second = inner.Frame();
      ASSERT_NE(second, nullptr);
      EXPECT_FALSE(first->isVisible());
      EXPECT_FALSE(first->isEnabled());
      EXPECT_FALSE(opener_->isVisible());
      EXPECT_EQ(VisibleWindows(), QList<QWidget*>{second});
      reachedInner = true;
      second->close();
    });
    // Blocks until second is closed. By the time it returns, the inner frame is gone and first is
    // visible and enabled again.
    EXPECT_TRUE(inner.Open(first));
    EXPECT_EQ(inner.Frame(), nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->isEnabled());
    EXPECT_EQ(VisibleWindows(), QList<QWidget*>{first});
    // One nested window means exactly one call of OnCovered with true and one with false.
    EXPECT_EQ(first->coveredCount, 1);
    EXPECT_EQ(first->uncoveredCount, 1);
    first->close();
  };
  // With the application's own loop running, as in the program, a quit request raised while
  // windows are swapped would be delivered and counted by QuitWatch.
  InMainLoop([&] {
    WhileOpen(whileOuterOpen);
    EXPECT_TRUE(outer.Open(opener_));
  });
  EXPECT_TRUE(reachedInner);
  EXPECT_EQ(g_framesBuilt, 2);
  EXPECT_EQ(g_framesDestroyed, 2);
  EXPECT_TRUE(opener_->isVisible());
  EXPECT_TRUE(opener_->isEnabled());
  EXPECT_EQ(VisibleWindows(), QList<QWidget*>{opener_});
  EXPECT_FALSE(g_EvTst1.IsSet());
  EXPECT_FALSE(g_EvTst2.IsSet());
  EXPECT_EQ(quit.quits, 0);
}

TEST_F(WorkWindowTest, ReopeningBuildsAFreshWindow) {
  // A QPointer turns null when its object is destroyed, so in round two it shows whether the first
  // frame still exists.
  QPointer<QWidget> previous;
  for (int round = 1; round <= 2; ++round) {
    TestThread thread(WorkWindowKind::Run1);
    WhileOpen([&] {
      EXPECT_EQ(g_framesBuilt, round);
      EXPECT_EQ(previous, nullptr);  // the window of the first round is gone
      previous = thread.Frame();
      thread.Frame()->close();
    });
    ASSERT_TRUE(thread.Open(opener_));
    // Checked straight after Open, so the frame must be destroyed before Open returns and not in
    // some later pass of an event loop.
    EXPECT_EQ(g_framesDestroyed, round);
  }
}

TEST_F(WorkWindowTest, OpenerComesBackAtTheLastPlacement) {
  TestThread thread(WorkWindowKind::Util5);
  WhileOpen([&] {
    QWidget* frame = thread.Frame();
    EXPECT_EQ(frame->geometry(), QRect(100, 80, 640, 480));  // opens where its opener was
    frame->setGeometry(150, 120, 500, 400);
    Settle();
    // The right and bottom edges are 150 + 500 = 650 and 120 + 400 = 520. The value follows the
    // frame while it is still open, not only when it closes.
    EXPECT_EQ(g_MainPlacement, (WindowPlacement{kShowNormal, {150, 120, 650, 520}}));
    frame->close();
  });
  ASSERT_TRUE(thread.Open(opener_));
  Settle();
  EXPECT_FALSE(opener_->isMaximized());
  // The opener takes over the frame's last rectangle instead of its own old one at 100,80.
  EXPECT_EQ(opener_->geometry(), QRect(150, 120, 500, 400));
}

TEST_F(WorkWindowTest, RestoredFromMaximisedTakesTheMainNormalRectangle) {
  // A mode window over the maximised main window, which was normal at 20,30 800x600.
  opener_->showMaximized();
  Settle();
  ASSERT_TRUE(opener_->isMaximized());
  // Set by hand to differ from the opener's real normal rectangle, so the later checks show which
  // of the two is used. The corners are 20 + 800 = 820 and 30 + 600 = 630.
  g_MainPlacement = {kShowMaximized, {20, 30, 820, 630}};

  TestThread thread(WorkWindowKind::Tst3);
  WhileOpen([&] {
    QWidget* frame = thread.Frame();
    Settle();
    EXPECT_TRUE(frame->isMaximized());  // opens maximised like its opener
    frame->showNormal();
    Settle();
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->geometry(), QRect(20, 30, 800, 600));
    EXPECT_EQ(g_MainPlacement, (WindowPlacement{kShowNormal, {20, 30, 820, 630}}));
    frame->close();
  });
  ASSERT_TRUE(thread.Open(opener_));
  Settle();
  EXPECT_FALSE(opener_->isMaximized());
  EXPECT_EQ(opener_->geometry(), QRect(20, 30, 800, 600));
}

// No frame means no nested loop, so nothing is queued with WhileOpen and Open returns false at
// once.
TEST_F(WorkWindowTest, AWindowThatCannotBeBuiltLeavesTheOpenerAsItWas) {
  TestThread thread(WorkWindowKind::Util3, /*fail=*/true);
  EXPECT_FALSE(thread.Open(opener_));
  EXPECT_TRUE(opener_->isVisible());
  EXPECT_TRUE(opener_->isEnabled());
  EXPECT_EQ(opener_->geometry(), QRect(100, 80, 640, 480));
}

// The viewers are opened through free functions, so their frame is looked up by type among the
// visible windows. The result is null when none is up.
template <typename Frame>
Frame* OpenFrame() {
  for (QWidget* w : VisibleWindows())
    if (auto* f = qobject_cast<Frame*>(w)) return f;
  return nullptr;
}

class ViewerTest : public WorkWindowTest {
 protected:
  void SetUp() override {
    WorkWindowTest::SetUp();
    // The start folder is global; TearDown puts the old one back before the base class cleans up,
    // in the reverse order of SetUp.
    savedStart_ = g_StartFolder;
    g_StartFolder = dir_.path().string();
    std::memset(g_HelpFile, 0, sizeof g_HelpFile);
  }
  void TearDown() override {
    g_StartFolder = savedStart_;
    std::memset(g_HelpFile, 0, sizeof g_HelpFile);
    WorkWindowTest::TearDown();
  }
  TempFolder dir_{true};
  std::string savedStart_;
};

TEST_F(ViewerTest, FoundListShowsItsWindows1252Text) {
  // The byte E9 is é in Windows-1252 but does not form valid UTF-8 here, so the text comes out
  // right only with the proper decoding. Each CR LF must turn into a single line break.
  dir_.write("O6FOUND.TXT", "Caf\xe9 12\r\nUnit 2\r\n");
  bool shown = false;
  WhileOpen([&] {
    UtilFrame6* frame = OpenFrame<UtilFrame6>();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(opener_->isVisible());
    EXPECT_EQ(frame->View()->toPlainText(), QString::fromUtf8("Café 12\nUnit 2\n"));
    EXPECT_TRUE(frame->View()->isReadOnly());
    EXPECT_EQ(frame->windowTitle(), "O6FOUND.TXT");
    shown = true;
    frame->close();
  });
  ShowFoundList(opener_);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(opener_->isVisible());
}

TEST_F(ViewerTest, MissingFilesShowNothing) {
  // Two ways to have no help file: entry 0 names a file that does not exist, entry 1 has no name.
  std::strcpy(g_HelpFile[0], "nohelp.htm");
  std::strcpy(g_HelpFile[1], "");
  bool opened = false;
  WhileOpen([&] { opened = true; });  // would run in a viewer's loop; runs afterwards instead
  ShowNotFoundList(opener_);
  ShowFoundList(opener_);
  ShowTypeHelpFile(opener_, 0);
  ShowTypeHelpFile(opener_, 1);  // an empty name names the folder, no file
  EXPECT_FALSE(opened);
  EXPECT_EQ(g_framesBuilt, 0);
  EXPECT_TRUE(opener_->isVisible());
  EXPECT_TRUE(opener_->isEnabled());
  // Lets the queued body run now, while opened is still in scope; left in the queue, it would
  // later write to a dead local.
  QCoreApplication::processEvents();
}

TEST_F(ViewerTest, HelpFileFollowsLocalLinksOnly) {
  dir_.write("type.htm",
             "<html><body><p>Type help</p><a href=\"more.htm\">more</a>"
             "<a href=\"http://example.com/x.htm\">web</a><img src=\"http://example.com/p.png\"></body></html>");
  dir_.write("more.htm", "<html><body><p>More help</p></body></html>");
  std::strcpy(g_HelpFile[1], "type.htm");
  bool shown = false;
  WhileOpen([&] {
    RunFrame6* frame = OpenFrame<RunFrame6>();
    ASSERT_NE(frame, nullptr);
    RunView6* view = frame->View();
    EXPECT_EQ(frame->windowTitle(), "Information View");
    EXPECT_TRUE(view->toPlainText().contains("Type help"));
    EXPECT_FALSE(view->openExternalLinks());
    const QUrl start = view->source();
    // The signal is emitted directly in place of a mouse click. The web link must leave the source
    // unchanged, while the relative link below is resolved next to type.htm.
    emit view->anchorClicked(QUrl("http://example.com/x.htm"));
    EXPECT_EQ(view->source(), start);
    emit view->anchorClicked(QUrl("more.htm"));
    EXPECT_TRUE(view->toPlainText().contains("More help"));
    shown = true;
    frame->close();
  });
  ShowTypeHelpFile(opener_, 1);
  EXPECT_TRUE(shown);
  // Still the path of the type's own file, although the view has moved on to more.htm.
  EXPECT_EQ(g_HelpViewPath, dir_.file("type.htm"));
  EXPECT_TRUE(opener_->isVisible());
}

// A page of 8 x 10.5 inches with a black square of one inch at its top-left
// corner.
class SquarePage : public CLogScrollView {
 public:
  // Sizes are in twips, 1440 to the inch: 8 x 1440 = 11520 and 10.5 x 1440 = 15120.
  SquarePage() { SetLogScrollSizes(11520, 15120); }
  void OnDraw(QPainter& painter) override {
    // Logical y grows upwards from the top edge of the page, so the page lies at negative y and
    // this square reaches from -1440 to 0.
    painter.fillRect(QRect(0, -1440, 1440, 1440), Qt::black);
  }
};

// Grabs the viewport, not the whole view, so that pixel 0,0 is the client corner without frame or
// bars.
QImage Grab(SquarePage& view) { return view.viewport()->grab().toImage(); }

TEST(CLogScrollView, MapsTwipsAndScrollsWithinTheLimit) {
  SquarePage view;
  view.resize(400, 300);
  view.show();
  Settle();
  const int dpi = view.ScreenDpi();
  // Worked out from the real screen resolution, so the checks do not depend on one particular dpi.
  const LogScrollSizes expected = ComputeLogScrollSizes(11520, 15120, dpi);
  EXPECT_EQ(view.Sizes(), expected);
  ASSERT_TRUE(view.horizontalScrollBar()->isVisible());
  ASSERT_TRUE(view.verticalScrollBar()->isVisible());

  QImage image = Grab(view);
  // The one-inch square covers dpi pixels each way. The checks stay two pixels off its edge, so
  // rounding there does not matter.
  EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(dpi - 2, dpi - 2), QColor(Qt::black));
  EXPECT_NE(image.pixelColor(dpi + 2, dpi + 2), QColor(Qt::black));

  // The low byte carries the horizontal command and the next byte the vertical one; kScrollNone
  // leaves its axis where it is. This call moves down one line, the next one moves right one page.
  view.OnScroll(kScrollNone | (kScrollLineDown << 8), 0);
  EXPECT_EQ(view.ScrollPosition(), (LogSize{0, expected.line.cy}));
  view.OnScroll(kScrollPageDown | (kScrollNone << 8), 0);
  EXPECT_EQ(view.ScrollPosition(), (LogSize{expected.page.cx, expected.line.cy}));
  view.OnScroll(kScrollBottom | (kScrollBottom << 8), 0);
  const QSize client = view.viewport()->size();
  // The furthest position is the page size less the client size, where the end of the page meets
  // the edge of the window.
  EXPECT_EQ(view.ScrollPosition(),
            (LogSize{expected.totalDev.cx - client.width(), expected.totalDev.cy - client.height()}));
  EXPECT_FALSE(view.OnScrollBy(10, 10));  // already at the limit

  // Brings only the horizontal position back to zero; the vertical one stays at the bottom, which
  // is what hides the square.
  view.OnScroll(kScrollTop | (kScrollNone << 8), 0);
  image = Grab(view);
  const int up = expected.totalDev.cy - client.height();
  EXPECT_NE(image.pixelColor(2, 2), QColor(Qt::black));  // the square scrolled out of sight
  EXPECT_LT(up, expected.totalDev.cy);

  // A page step of the bar moves by half the page, not by the client height.
  view.verticalScrollBar()->setValue(0);
  view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
  EXPECT_EQ(view.ScrollPosition().cy, expected.page.cy);
}

TEST(CLogScrollView, LargerClientShowsNoBars) {
  SquarePage view;
  // At 96 dpi the page needs 768 x 1008 pixels, so it fits both ways and there is nothing to
  // scroll.
  view.resize(2000, 2000);
  view.show();
  Settle();
  EXPECT_FALSE(view.horizontalScrollBar()->isVisible());
  EXPECT_FALSE(view.verticalScrollBar()->isVisible());
  EXPECT_EQ(view.ScrollPosition(), (LogSize{0, 0}));
  EXPECT_FALSE(view.OnScrollBy(0, 50));
  EXPECT_EQ(Grab(view).pixelColor(2, 2), QColor(Qt::black));
}

TEST(CLogScrollView, PrintingUsesTwipsAndIgnoresTheScroll) {
  SquarePage view;
  view.resize(300, 200);
  view.show();
  Settle();
  view.OnScroll(kScrollBottom | (kScrollBottom << 8), 0);
  // Without a scroll in effect, the checks below could not show that printing ignores it.
  ASSERT_NE(view.ScrollPosition(), (LogSize{0, 0}));

  QImage paper(400, 400, QImage::Format_RGB32);
  paper.setDotsPerMeterX(11811);  // 300 dpi
  paper.setDotsPerMeterY(11811);
  QPainter painter(&paper);
  view.OnPrepareDC(painter, &paper);
  // One inch right and one inch down the page, hence the negative y. At 300 dpi it lands near
  // pixel 300,300, as y is flipped for the device.
  const QPointF inch = painter.transform().map(QPointF(1440, -1440));
  EXPECT_NEAR(inch.x(), paper.logicalDpiX(), 0.01);
  EXPECT_NEAR(inch.y(), paper.logicalDpiY(), 0.01);
  // The page corner maps to the paper corner; a scroll offset taken over from the screen would
  // shift it.
  EXPECT_EQ(painter.transform().map(QPointF(0, 0)), QPointF(0, 0));
}

}  // namespace
