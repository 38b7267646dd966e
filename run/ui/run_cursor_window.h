#pragma once
// The run mode's cursor window "Run Cursor Mode": the measured curves of the
// unit just tested with their limits, a cursor to move over them, curve and
// channel stepping, zoom, the output power flag and the recalibration of the
// type's compensation curve. Every action is a graph command in the run mode;
// the view draws into its back buffer and a paint only copies it.

#include <QImage>
#include <QObject>
#include <QWidget>
#include <map>
#include <set>

#include "app/windows/ui/work_window.h"
#include "run/run_stat_report.h"

class QAction;
class QToolBar;

class RunDoc3 : public QObject {
  Q_OBJECT
 public:
  explicit RunDoc3(QObject* parent = nullptr) : QObject(parent) {}
};

class RunView3 : public QWidget {
  Q_OBJECT
 public:
  explicit RunView3(QWidget* parent = nullptr);
  ~RunView3() override;

  // The command enables.
  CursorEnables enables;
  // 1 while a snapshot print runs.
  int printing = 0;
  // The marker flags and spare words kept while Calibrate runs.
  DrawStateCopy savedDrawState;
  int16_t displayVariant = 0;

  // The view's drawing into the back buffer: in full, or only the cursor
  // and curves when g_SkipFullRepaint is set (and full is false).
  void OnDraw(bool full = false);
  // A graph command, and the same with a full repaint after.
  void Command(int command);
  void CommandRepaint(int command);
  // A pending full repaint first, then the command.
  void CommandRepaintFirst(int command);
  const QImage& BackBuffer() const { return buffer_; }

 signals:
  void EnablesChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  bool EnsureBuffer();
  QImage buffer_;
  std::set<int> held_;
};

enum class CursorCommand {
  Calibrate, PowerOn, PowerOff, Print, PrintSetup, Exit, ZoomIn, ZoomOut, HideOn, HideOff, Fast, Normal,
};

class RunFrame3 : public WorkFrame {
  Q_OBJECT
 public:
  explicit RunFrame3(QWidget* parent = nullptr);
  RunView3* View() const { return view_; }
  QAction* Command(CursorCommand c) const { return commands_.at(c); }
  // Runs a command as its menu entry does: nothing when it is disabled.
  void Execute(CursorCommand c);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void SyncEnables();
  void RepaintPending();
  RunDoc3* doc_;
  RunView3* view_;
  QToolBar* toolBar_ = nullptr;
  std::map<CursorCommand, QAction*> commands_;
};

class WTreadRun3 : public WorkWindowThread {
 public:
  WTreadRun3() : WorkWindowThread(WorkWindowKind::Run3) {}

 protected:
  WorkFrame* InitInstance() override;
};

// Cursor of the run window: opens the cursor window over the opener and
// returns when it is closed.
void ShowCursorWindow(QWidget* opener);
