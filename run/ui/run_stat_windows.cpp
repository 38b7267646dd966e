/*
 * Draws and drives the two statistics windows that the run window opens. In both, menu and toolbar
 * actions end in the frame's Execute, which steps the stage through the run functions, then sets
 * the action enables from global flags and asks for a repaint; the paint fetches its texts afresh.
 * The table view paints straight from the current run record, while the results view draws in an
 * upward y mapping that screen and printer share. The table view overwrites the global run view
 * size at each normal paint, so its frame saves that size and puts it back.
 */
#include "run/ui/run_stat_windows.h"

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>

#include "app/host/ui/qt_text.h"
#include "app/host/ui/shared_dialogs.h"
#include "app/print/ui/snapshot_print.h"
#include "measure/fonts.h"
#include "run/run_screen.h"
#include "run/run_stat_report.h"
#include "run/test_cycle.h"
#include "run/ui/run_cursor_window.h"
#include "run/ui/run_window.h"

namespace {

// The printer of Print Setup, shared by the run mode's windows.
QPrinter& SetupPrinter() {
  // Built at the first call and kept until the program ends, so settings accepted in one Print
  // Setup dialog are still there when the other window opens its own.
  static QPrinter printer(QPrinter::HighResolution);
  return printer;
}

void PrintSetup(QWidget* parent) {
  QPageSetupDialog dialog(&SetupPrinter(), parent);
  dialog.exec();
}

// The owner deletes the action. The object name is passed apart from the text because the text may
// hold an & for the menu key.
QAction* MakeAction(QObject* owner, const QString& text, const QString& name) {
  auto* a = new QAction(text, owner);
  a->setObjectName(name);
  return a;
}

// An opaque text with its character cell's top-left corner at (x, y).
void CellText(QPainter& dc, int x, int y, const std::string& text, const QColor& fg, const QColor& bg) {
  if (text.empty()) return;
  const QString s = FromCp1252(text);
  // Measured for the paint device, so the filled box fits the text at that device's resolution.
  // The fill covers what stood there before, which is why a shorter text does not clear the rest
  // of a longer one.
  const QFontMetrics fm(dc.font(), dc.device());
  const QRect box(x, y, fm.horizontalAdvance(s), fm.height());
  dc.fillRect(box, bg);
  dc.setPen(fg);
  dc.drawText(box, Qt::AlignLeft | Qt::AlignTop, s);
}

// Title texts go to the top line whatever their row says; the other texts use both column and row.
// The painter's font must be set by the caller.
void DrawTableTexts(QPainter& dc, int cw, int rh, const StatTableTexts& texts) {
  for (const StatTableText& t : texts) {
    if (t.title) {
      CellText(dc, t.column * cw, 0, t.text, QColor(255, 255, 0), QColor(127, 127, 127));
    } else {
      CellText(dc, t.column * cw, t.row * rh, t.text, Qt::black, Qt::white);
    }
  }
}

}  // namespace

// ---- Statistics table ---------------------------------------------------------

void PaintStatisticsTable(QPainter& dc, int s, int t) {
  // The grid is 80 columns by 25 rows of a 640 by 350 screen, scaled in whole numbers. Multiplying
  // first keeps the precision: a width of 800 gives 8 * 800 / 640 = 10, while dividing first would
  // give 8.
  const int cw = 8 * g_RunViewWidth / 640;
  const int rh = 14 * g_RunViewHeight / 350;
  dc.save();
  dc.setFont(g_FontGraph);
  DrawTableTexts(dc, cw, rh, StatisticsTableTexts(s, t));
  dc.restore();
}

// Collects the texts of a single row and draws them at once. The returned row is the one to pass
// to the next call, so rows can be stacked without counting them here.
int PaintRejectShareRow(QPainter& dc, int cw, int rh, int s, int i, int r, int o, const char* name, int t) {
  StatTableTexts texts;
  const int next = RejectShareRowTexts(texts, s, i, r, o, name, t);
  DrawTableTexts(dc, cw, rh, texts);
  return next;
}

int PaintTrendRow(QPainter& dc, int cw, int rh, int s, int k, int r, int j, const char* name, int t) {
  StatTableTexts texts;
  const int next = TrendRowTexts(texts, s, k, r, j, name, t);
  DrawTableTexts(dc, cw, rh, texts);
  return next;
}

RunView2::RunView2(QWidget* parent) : QWidget(parent) {
  setObjectName("RunView2");
  // Qt does not clear the background for this widget, so paintEvent has to fill the whole area
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void RunView2::paintEvent(QPaintEvent*) {
  QPainter dc(this);
  // Taken before the grid globals are touched, so a snapshot print leaves g_RunViewWidth and
  // g_RunViewHeight alone.
  if (printing == 1) {
    DrawDisplaySnapshotFile(this, dc);
    return;
  }
  dc.fillRect(rect(), Qt::white);
  const QRect client = rect().normalized();
  // The run screen's grid, measured on this view.
  g_RunViewHeight = client.height() + 52;
  // The added 4 and 52 bring a client area of 636 by 298 to 640 by 350, which gives cells of 8 by
  // 14. PaintStatisticsTable reads both globals, so they must be set before it is called.
  g_RunViewWidth = client.width() + 4;
  PaintStatisticsTable(dc, g_RunRecord.System, StatTableStage());
}

RunFrame2::RunFrame2(QWidget* parent)
    : WorkFrame(WorkWindowKind::Run2, parent),
      doc_(new RunDoc2(this)),
      view_(new RunView2(this)),
      runViewHeight_(g_RunViewHeight),
      runViewWidth_(g_RunViewWidth) {
  setObjectName("RunFrame2");
  setWindowIcon(StationIcon());
  QMenu* menu = menuBar()->addMenu("&Functions");
  menu->setObjectName("563");
  toolBar_ = AddToolBar(this, "228", QSize(55, 15));

  commands_[StatTableCommand::First] = MakeAction(this, "First", "First");
  commands_[StatTableCommand::Last] = MakeAction(this, "Last", "Last");
  commands_[StatTableCommand::Print] = MakeAction(this, "Print", "Print");
  commands_[StatTableCommand::PrintSetup] = MakeAction(this, "Print Setup", "Print Setup");
  commands_[StatTableCommand::Exit] = MakeAction(this, "&Exit", "Exit");
  for (const auto& [c, a] : commands_) {
    // A copy is captured because a structured binding cannot be captured portably by a lambda. The
    // map is sorted by enumerator, so the menu order follows StatTableCommand.
    const StatTableCommand command = c;
    connect(a, &QAction::triggered, this, [this, command] { Execute(command); });
    menu->addAction(a);
  }
  AddLabelledButtons(toolBar_, {commands_[StatTableCommand::First], commands_[StatTableCommand::Last], commands_[StatTableCommand::Exit]},
                     QSize(55, 15));
  AddStatusIndicators(this);
  setCentralWidget(view_);

  // Comes before SyncEnables, which reads the global table flags.
  StatTableCreated();
  SyncEnables();
}

// Covers closing by other ways than Exit, and any paint that changed the sizes again after Exit
// had restored them. Restoring twice does no harm, since the saved values do not change.
RunFrame2::~RunFrame2() {
  g_RunViewHeight = runViewHeight_;
  g_RunViewWidth = runViewWidth_;
}

void RunFrame2::SyncEnables() {
  commands_[StatTableCommand::First]->setEnabled(g_EnableTableFirst != 0);
  commands_[StatTableCommand::Last]->setEnabled(g_EnableTableLast != 0);
}

// First and Last refresh the window only when the step reports success. Print and Print Setup
// leave the stage as it is and so return without a refresh.
void RunFrame2::Execute(StatTableCommand c) {
  switch (c) {
    case StatTableCommand::First:
      if (!StatTableFirst()) return;
      break;
    case StatTableCommand::Last:
      if (!StatTableLast()) return;
      break;
    case StatTableCommand::Print: SnapshotPrint(view_, view_->printing); return;
    case StatTableCommand::PrintSetup: PrintSetup(this); return;
    case StatTableCommand::Exit:
      g_RunViewHeight = runViewHeight_;
      g_RunViewWidth = runViewWidth_;
      close();
      return;
  }
  SyncEnables();
  update();
  view_->update();
}

WorkFrame* WTreadRun2::InitInstance() { return new RunFrame2; }

// ---- Statistics results -------------------------------------------------------

RunView5::RunView5(QWidget* parent) : CLogScrollView(parent) {
  setObjectName("RunView5");
  viewport()->setAutoFillBackground(true);
  QPalette pal = viewport()->palette();
  pal.setColor(QPalette::Window, Qt::white);
  viewport()->setPalette(pal);
  // The starting page is 11520 by 15120 twips, or 8 by 10.5 inches at 1440 twips to the inch.
  // OnPrint replaces it with the printer's page.
  SetLogScrollSizes(pageRight_ - pageLeft_, pageTop_ - pageBottom_);
}

void RunView5::DrawAt(QPainter& painter, int column, int line, const QString& text) const {
  // The mapping has y upwards; the text is drawn in a local frame with y
  // downwards so that it stands upright with its cell's top at the line.
  painter.save();
  painter.translate(column * cw_, -line * lh_);
  painter.scale(1.0, -1.0);
  painter.drawText(QRect(0, 0, 100000, std::max(1, lh_)), Qt::AlignLeft | Qt::AlignTop, text);
  painter.restore();
}

// Measures the cell anew at each draw and leaves it in cw_ and lh_, which DrawAt multiplies by
// column and line. The width is that of the widest character, so the column grid is wider than
// most text needs.
void RunView5::OnDraw(QPainter& painter) {
  painter.save();
  painter.setFont(g_FontReport);
  painter.setPen(Qt::black);
  const QFontMetrics fm(g_FontReport, painter.device());
  lh_ = fm.lineSpacing();
  cw_ = static_cast<int16_t>(fm.maxWidth());
  const int t = SelectReportStage();
  for (const ReportText& r : FormatStatisticsReport(t)) DrawAt(painter, r.column, r.line, FromCp1252(r.text));
  painter.restore();
}

void RunView5::OnPrint(QPainter& painter, const QPaintDevice* printer) {
  MakeDateTimeStamp();
  painter.save();
  painter.setFont(g_FontReportBold);
  painter.setPen(Qt::black);
  // OnPrint runs before OnDraw, so the cell may still be unmeasured if the view was never drawn.
  // It is taken from the normal report font, not the bold one, to keep the header on the grid of
  // the report.
  if (cw_ <= 0) cw_ = static_cast<int16_t>(QFontMetrics(g_FontReport, painter.device()).maxWidth());
  if (lh_ <= 0) lh_ = QFontMetrics(g_FontReport, painter.device()).lineSpacing();
  DrawAt(painter, 8, 0, FromCp1252(ReportHeaderText()));
  painter.restore();
  if (printer && printer->logicalDpiX() > 0 && printer->logicalDpiY() > 0) {
    pageLeft_ = 0;
    pageTop_ = 0;
    // Device pixels become twips: 4800 pixels at 600 dpi give 4800 * 1440 / 600 = 11520. The
    // bottom is negative because y runs upwards. The check above keeps a zero resolution out of
    // the division.
    pageRight_ = printer->width() * 1440 / printer->logicalDpiX();
    pageBottom_ = -(printer->height() * 1440 / printer->logicalDpiY());
    SetLogScrollSizes(pageRight_ - pageLeft_, pageTop_ - pageBottom_);
  }
}

namespace {
PrintJob ReportJob(RunView5* view) {
  PrintJob job;
  job.name = QStringLiteral("Run Statistics Results");
  job.pageCount = [](QPrinter&) { return 1; };
  job.paint = [view](QPainter& painter, int) {
    painter.save();
    // The mapping must be in place before either drawing call, as DrawAt counts on y running
    // upwards. The job holds a bare pointer to the view, which therefore has to outlive it.
    view->OnPrepareDC(painter, painter.device());
    view->OnPrint(painter, painter.device());
    view->OnDraw(painter);
    painter.restore();
  };
  return job;
}
}  // namespace

bool RunView5::PrintTo(QPrinter& printer, bool showStatus) {
  const bool printed = RunPrintJob(printer, ReportJob(this), 0, 0, showStatus);
  // Printing changes the cell size and the scroll range of this same view, so the screen is drawn
  // again, even when nothing was printed.
  viewport()->update();
  return printed;
}

void RunView5::Print() {
  PrintViewJob(this, ReportJob(this));
  viewport()->update();
}

RunFrame5::RunFrame5(QWidget* parent)
    : WorkFrame(WorkWindowKind::Run5, parent), doc_(new RunDoc5(this)), view_(new RunView5(this)) {
  setObjectName("RunFrame5");
  setWindowIcon(StationIcon());
  QMenu* menu = menuBar()->addMenu("&Functions");
  menu->setObjectName("470");
  toolBar_ = AddToolBar(this, "458", QSize(55, 15));

  commands_[StatReportCommand::First] = MakeAction(this, "First", "First");
  commands_[StatReportCommand::Last] = MakeAction(this, "Last", "Last");
  commands_[StatReportCommand::Print] = MakeAction(this, "&Print", "Print");
  commands_[StatReportCommand::PrintSetup] = MakeAction(this, "Print &Setup", "Print Setup");
  commands_[StatReportCommand::Exit] = MakeAction(this, "E&xit", "Exit");
  for (const auto& [c, a] : commands_) {
    const StatReportCommand command = c;
    connect(a, &QAction::triggered, this, [this, command] { Execute(command); });
    menu->addAction(a);
  }
  AddLabelledButtons(toolBar_, {commands_[StatReportCommand::First], commands_[StatReportCommand::Last], commands_[StatReportCommand::Exit]},
                     QSize(55, 15));
  AddStatusIndicators(this);
  setCentralWidget(view_);
  SyncEnables();
}

// These are the same two flags that the run window uses for its own First and Last, so a change
// made here also shows there once this window closes and the run window syncs its actions.
void RunFrame5::SyncEnables() {
  commands_[StatReportCommand::First]->setEnabled(g_EnableFirst != 0);
  commands_[StatReportCommand::Last]->setEnabled(g_EnableLast != 0);
}

// The flags are tested here as well as on the actions, because Execute is public and can be called
// directly.
void RunFrame5::Execute(StatReportCommand c) {
  switch (c) {
    case StatReportCommand::First:
      if (g_EnableFirst == 0) return;
      ReportFirst();
      break;
    case StatReportCommand::Last:
      if (g_EnableLast == 0) return;
      ReportLast();
      break;
    case StatReportCommand::Print: view_->Print(); return;
    case StatReportCommand::PrintSetup: PrintSetup(this); return;
    case StatReportCommand::Exit: close(); return;
  }
  SyncEnables();
  update();
  // A scroll view paints its contents in the viewport, so updating the frame alone is not enough.
  view_->viewport()->update();
}

WorkFrame* WTreadRun5::InitInstance() { return new RunFrame5; }

// ---- Opening ----------------------------------------------------------------------

void ShowStatisticsTableWindow(QWidget* opener) {
  // The thread object can live on the stack because Open returns only when the window is closed.
  WTreadRun2 thread;
  thread.Open(opener);
}

void ShowStatisticsReportWindow(QWidget* opener) {
  WTreadRun5 thread;
  thread.Open(opener);
  if (QWidget* back = opener ? opener->window() : nullptr) back->repaint();
}

// Fills the slots that RunFrame1 reads when Cursor, Stat. A or Stat. B is chosen. Until this has
// run, an empty slot makes the command open nothing.
void InstallRunSecondaryWindows() {
  RunWindowServices& services = GetRunWindowServices();
  services.showCursorWindow = [](QWidget* opener) { ShowCursorWindow(opener); };
  services.showStatisticsTableWindow = [](QWidget* opener) { ShowStatisticsTableWindow(opener); };
  services.showStatisticsReportWindow = [](QWidget* opener) { ShowStatisticsReportWindow(opener); };
}
