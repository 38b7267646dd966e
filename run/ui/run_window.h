#pragma once
// The run window ("Run Mode"), in which units are tested: its document, frame
// and view, the unit-number dialog and the statistics question of the run
// entry. The logic of the commands lives in run/run_entry.h; the frame binds
// menu, toolbar and keys to it and the view paints the run screen.

#include <QDialog>
#include <QImage>
#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "app/windows/ui/work_window.h"
#include "run/run_entry.h"

class QAction;
class QCheckBox;
class QLineEdit;
class QToolBar;

// The document of the run window: no data of its own.
class RunDoc1 : public QObject {
  Q_OBJECT
 public:
  explicit RunDoc1(QObject* parent = nullptr) : QObject(parent) {}
};

// The run screen. It paints into its back buffer from the paint requests and
// copies the buffer on every paint event.
class RunView1 : public QWidget {
  Q_OBJECT
 public:
  explicit RunView1(QWidget* parent = nullptr);

  // Paints the whole run screen into the back buffer and schedules a paint.
  void Redraw();
  // Paints the back buffer and shows it at once (the RUNNING state before a
  // measurement).
  void RedrawNow();
  // The graph area (the client area less 2 pixels left and right, 32 at the
  // top and 22 at the bottom) in white.
  void ClearGraphArea();
  // "Statistic record deleted" over the screen until the next command.
  void SetDeletedNote(bool on);
  const QImage& BackBuffer() const { return buffer_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void PaintScreen();
  QImage buffer_;
  bool deletedNote_ = false;
};

// The run window's commands, in menu order, and Run 2, which has only its key.
enum class RunCommand {
  Type, Run1, UserNumber, UserCode, View, ExitView, Cursor, First, Last, Reset, Delete, StatA, StatB,
  SetInputScale, Exit, Run2,
};

// The windows that the run window opens over itself. Each is empty until the
// window that it opens exists; an empty one does nothing.
struct RunWindowServices {
  std::function<void(QWidget* opener)> showCursorWindow;
  std::function<void(QWidget* opener)> showStatisticsTableWindow;
  std::function<void(QWidget* opener)> showStatisticsReportWindow;
  // The input gain dialog: true on OK.
  std::function<bool(QWidget* parent)> inputGainDialog;
};
RunWindowServices& GetRunWindowServices();

class RunFrame1 : public WorkFrame {
  Q_OBJECT
 public:
  explicit RunFrame1(QWidget* parent = nullptr);
  ~RunFrame1() override;

  RunView1* View() const { return view_; }
  RunDoc1* Document() const { return doc_; }
  QToolBar* ToolBar() const { return toolBar_; }
  QAction* Command(RunCommand c) const;
  // Runs a command as its menu entry, toolbar button or key does: nothing
  // when it is disabled.
  void Execute(RunCommand c);
  // The key of a command ('1', 'N' ...), or none; keys 3 and 4 do nothing.
  void OnKey(int key);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* AddCommand(RunCommand c, const QString& text, const QString& toolTip, bool onToolbar);
  // The QAction states from the enable flags.
  void SyncEnables();
  void OnRun(char systemChar);
  void OnUserNumber();
  void OnSetInputScale();
  void OpenOver(const std::function<void(QWidget*)>& open);

  RunDoc1* doc_;
  RunView1* view_;
  QToolBar* toolBar_ = nullptr;
  std::map<RunCommand, QAction*> commands_;
};

class WTreadRun1 : public WorkWindowThread {
 public:
  WTreadRun1() : WorkWindowThread(WorkWindowKind::Run1) {}

 protected:
  WorkFrame* InitInstance() override;
};

// The unit-number dialog.
class GetSnNumber : public QDialog {
  Q_OBJECT
 public:
  GetSnNumber(const QString& caption, const QString& prompt, int maxLength, int system, QWidget* parent = nullptr);

  int Choice() const { return choice_; }  // 1 = OK
  // The entered text (Windows-1252).
  const std::string& Number() const { return number_; }
  QLineEdit* Edit() const { return edit_; }
  QCheckBox* IncreaseBox() const { return increase_; }

 private:
  void TakeText();
  int system_;
  int choice_ = 0;
  std::string number_;
  QLineEdit* edit_;
  QCheckBox* increase_;
};

// The statistics question: the stored on-screen statistics belong to other
// types. "Reset", "Disable", or Escape to keep them.
class RunAskDelStat : public QDialog {
  Q_OBJECT
 public:
  explicit RunAskDelStat(QWidget* parent = nullptr);
  StatResetChoice Choice() const { return choice_; }

 private:
  StatResetChoice choice_ = StatResetChoice::Keep;
};

// Binds the run mode to the main window's Run command and the run entry's
// windows; called once at start-up.
void InstallRunMode();
