#pragma once
// The two statistics windows of the run mode: the statistics table "Run
// Statistics" (reject shares and trends, printed by snapshot) and the
// statistics results "Run Statistics Results" (a page in twips, printed as
// text under the title line with the date). Their figures and texts come
// from run/run_stat_report.h; the windows only draw them.

#include <QObject>
#include <QWidget>
#include <map>

#include "app/windows/ui/log_scroll_view.h"
#include "app/windows/ui/work_window.h"

class QAction;
class QPainter;
class QPrinter;
class QToolBar;

// ---- Statistics table ---------------------------------------------------------

class RunDoc2 : public QObject {
  Q_OBJECT
 public:
  explicit RunDoc2(QObject* parent = nullptr) : QObject(parent) {}
};

// Draws the table of system s and stage t on the grid of g_RunViewWidth and
// g_RunViewHeight, in the graph font; the painter's state is kept.
void PaintStatisticsTable(QPainter& dc, int s, int t);
// One share row (test index i, column offset o) or trend row (parameter k,
// unit count j) at table row r, cell width cw and row height rh; each
// returns the next row.
int PaintRejectShareRow(QPainter& dc, int cw, int rh, int s, int i, int r, int o, const char* name, int t);
int PaintTrendRow(QPainter& dc, int cw, int rh, int s, int k, int r, int j, const char* name, int t);

class RunView2 : public QWidget {
  Q_OBJECT
 public:
  explicit RunView2(QWidget* parent = nullptr);
  // 1 while a snapshot print of the view runs: the view then draws the
  // snapshot file.
  int printing = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

enum class StatTableCommand { First, Last, Print, PrintSetup, Exit };

class RunFrame2 : public WorkFrame {
  Q_OBJECT
 public:
  explicit RunFrame2(QWidget* parent = nullptr);
  ~RunFrame2() override;
  RunView2* View() const { return view_; }
  QAction* Command(StatTableCommand c) const { return commands_.at(c); }
  void Execute(StatTableCommand c);

 private:
  void SyncEnables();
  RunDoc2* doc_;
  RunView2* view_;
  QToolBar* toolBar_ = nullptr;
  std::map<StatTableCommand, QAction*> commands_;
  int runViewHeight_;
  int runViewWidth_;
};

class WTreadRun2 : public WorkWindowThread {
 public:
  WTreadRun2() : WorkWindowThread(WorkWindowKind::Run2) {}

 protected:
  WorkFrame* InitInstance() override;
};

// ---- Statistics results ---------------------------------------------------------

class RunDoc5 : public QObject {
  Q_OBJECT
 public:
  explicit RunDoc5(QObject* parent = nullptr) : QObject(parent) {}
};

class RunView5 : public CLogScrollView {
  Q_OBJECT
 public:
  explicit RunView5(QWidget* parent = nullptr);
  // The report page on a printer already set up, without a dialog; false
  // when nothing was printed.
  bool PrintTo(QPrinter& printer, bool showStatus = false);
  // The Print command: the print dialog with one page, then the job.
  void Print();
  int CharWidth() const { return cw_; }
  int LineHeight() const { return lh_; }

  // The page: the header with the date, then the report.
  void OnPrint(QPainter& painter, const QPaintDevice* printer);
  void OnDraw(QPainter& painter) override;

 private:
  void DrawAt(QPainter& painter, int column, int line, const QString& text) const;
  int16_t cw_ = 0;
  int lh_ = 0;
  // The page in twips, y upwards.
  int pageLeft_ = 0, pageTop_ = 0, pageRight_ = 11520, pageBottom_ = -15120;
};

enum class StatReportCommand { First, Last, Print, PrintSetup, Exit };

class RunFrame5 : public WorkFrame {
  Q_OBJECT
 public:
  explicit RunFrame5(QWidget* parent = nullptr);
  RunView5* View() const { return view_; }
  QAction* Command(StatReportCommand c) const { return commands_.at(c); }
  void Execute(StatReportCommand c);

 private:
  void SyncEnables();
  RunDoc5* doc_;
  RunView5* view_;
  QToolBar* toolBar_ = nullptr;
  std::map<StatReportCommand, QAction*> commands_;
};

class WTreadRun5 : public WorkWindowThread {
 public:
  WTreadRun5() : WorkWindowThread(WorkWindowKind::Run5) {}

 protected:
  WorkFrame* InitInstance() override;
};

// Stat. A and Stat. B of the run window: open the window over the opener
// and return when it is closed; the report repaints the opener afterwards.
void ShowStatisticsTableWindow(QWidget* opener);
void ShowStatisticsReportWindow(QWidget* opener);

// Hands the cursor window and the two statistics windows to the run
// window's services (RunWindowServices); called once at start-up.
void InstallRunSecondaryWindows();
