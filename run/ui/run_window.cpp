/*
 * Runs the main window of the run mode. Menu, toolbar and key input all meet in
 * RunFrame1::Execute, which turns away disabled commands and those that arrive during a test,
 * calls the run function for the rest, and as a rule then syncs the actions with the global enable
 * flags and redraws. The view composes the screen in a back buffer and a paint copies it, so
 * changes to the buffer show only at the next paint. A test runs inside the command call, and the
 * input that piled up meanwhile is discarded before control returns. The hooks set at the end
 * connect this window and its dialogs to the rest of the program.
 */
#include "run/ui/run_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/access/key_codes.h"
#include "app/host/ui/qt_text.h"
#include "app/host/ui/shared_dialogs.h"
#include "app/mode_entry.h"
#include "app/windows/ui/viewers.h"
#include "data/curve_records.h"
#include "data/hw_config.h"
#include "data/setup_record.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "measure/fonts.h"
#include "measure/graph_commands.h"
#include "measure/sweep.h"
#include "run/run_screen.h"
#include "run/ui/run_stat_windows.h"
#include "run/test_cycle.h"

namespace {

// True while the input that arrived during a cycle is taken off the queue.
bool g_DroppingInput = false;


// Gives the global flag behind a command, or null for the two commands that have none; Enabled
// decides those by itself. A new command needs a case here, or it stays disabled.
int32_t* EnableFlag(RunCommand c) {
  switch (c) {
    case RunCommand::Type: return &g_EnableType;
    case RunCommand::Run1: return &g_EnableRun1;
    case RunCommand::Run2: return &g_EnableRun2;
    case RunCommand::UserNumber: return &g_EnableUserNumber;
    case RunCommand::View: return &g_EnableView;
    case RunCommand::ExitView: return &g_EnableExitView;
    case RunCommand::Cursor: return &g_EnableCursor;
    case RunCommand::First: return &g_EnableFirst;
    case RunCommand::Last: return &g_EnableLast;
    case RunCommand::Reset: return &g_EnableReset;
    case RunCommand::Delete: return &g_EnableDelete;
    case RunCommand::StatA: return &g_EnableStatA;
    case RunCommand::StatB: return &g_EnableStatB;
    case RunCommand::Exit: return &g_EnableExit;
    case RunCommand::UserCode:
    case RunCommand::SetInputScale: return nullptr;
  }
  return nullptr;
}

// Both SyncEnables and Execute ask this, so a greyed action and a refused key follow the same
// rule. User Code is always off, and Set Input Scale depends on the hardware ranges instead of a
// flag.
bool Enabled(RunCommand c) {
  if (c == RunCommand::UserCode) return false;
  if (c == RunCommand::SetInputScale) return g_HwRanges != 1;
  const int32_t* flag = EnableFlag(c);
  return flag != nullptr && *flag != 0;
}

}  // namespace

RunWindowServices& GetRunWindowServices() {
  // One shared object for the whole program. Callers get a reference, so slots filled at
  // installation are seen by each later command.
  static RunWindowServices services;
  return services;
}

// The view.

RunView1::RunView1(QWidget* parent) : QWidget(parent) {
  setObjectName("RunView1");
  setFocusPolicy(Qt::StrongFocus);
  // The paint covers the widget with the buffer, so Qt need not clear it first, which avoids
  // flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void RunView1::Redraw() {
  PaintScreen();
  update();
}

// Paints before returning, where Redraw only queues a paint. The test cycle needs this through its
// repaintNow hook, because queued paints wait until the event loop runs again.
void RunView1::RedrawNow() {
  PaintScreen();
  repaint();
}

void RunView1::ClearGraphArea() {
  if (buffer_.isNull()) return;
  QPainter p(&buffer_);
  // Both corners belong to the rectangle. In a buffer of 636 by 298 it runs from (2, 32) to (633,
  // 275), which spares 2 pixels at each side, 32 rows at the top and 22 at the bottom.
  p.fillRect(QRect(QPoint(2, 32), QPoint(buffer_.width() - 3, buffer_.height() - 23)), Qt::white);
}

// Only stores the wish; the note appears or goes at the next PaintScreen.
void RunView1::SetDeletedNote(bool on) { deletedNote_ = on; }

void RunView1::PaintScreen() {
  const QSize size = rect().normalized().size().expandedTo(QSize(1, 1));
  // The size is at least 1 by 1, so the image is never asked for with an empty size. It is
  // replaced only when the size changes; otherwise PaintRunScreen draws over the old contents,
  // which is why View and Exit View clear the graph area first.
  if (buffer_.size() != size) buffer_ = QImage(size, QImage::Format_RGB32);
  PaintRunScreen(buffer_, window()->rect().height());
  if (deletedNote_) {
    // The same 640 by 350 grid as the statistics table uses. With a view width of 636, w is 640, a
    // cell is 8 wide and the note starts at 34 * 8 = 272. The larger view font is chosen once the
    // view is more than 600 high, as 600 + 52 = 652.
    const int w = size.width() + 4;
    const int h = size.height() + 52;
    QPainter p(&buffer_);
    p.setFont(h > 652 ? g_FontText : g_FontGraph);
    p.setBackgroundMode(Qt::OpaqueMode);
    p.setBackground(QColor(127, 127, 127));
    p.setPen(QColor(255, 255, 0));
    const QString text = QStringLiteral("Statistic record deleted");
    const QFontMetrics fm(p.font());
    const QRect box(34 * (8 * w / 640), 32, fm.horizontalAdvance(text), fm.height());
    p.fillRect(box, QColor(127, 127, 127));
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
  }
}

void RunView1::paintEvent(QPaintEvent*) {
  // Catches a paint that comes while the buffer does not match the view, such as before the first
  // drawing.
  if (buffer_.size() != rect().size()) PaintScreen();
  QPainter p(this);
  p.drawImage(0, 0, buffer_);
}

void RunView1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Only the buffer is renewed here; Qt follows a resize of a visible widget with a paint of its
  // own.
  PaintScreen();
}

void RunView1::keyPressEvent(QKeyEvent* event) {
  auto* frame = qobject_cast<RunFrame1*>(window());
  // Keys with Ctrl or Alt go on to Qt, so menu keys such as Alt+F are not taken for the plain F
  // command. Shift is let through, since Qt reports the same key code for t and T.
  if (frame == nullptr || (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) {
    QWidget::keyPressEvent(event);
    return;
  }
  frame->OnKey(event->key());
}

// The frame.

RunFrame1::RunFrame1(QWidget* parent)
    : WorkFrame(WorkWindowKind::Run1, parent), doc_(new RunDoc1(this)), view_(new RunView1(this)) {
  setObjectName("RunFrame1");
  setWindowIcon(StationIcon());

  QMenu* menu = menuBar()->addMenu("&Functions");
  menu->setObjectName("562");
  toolBar_ = AddToolBar(this, "562", QSize(44, 15));

  AddCommand(RunCommand::Type, "&Type", "", false);
  AddCommand(RunCommand::Run1, "Run &1", "Run 1", true);
  AddCommand(RunCommand::UserNumber, "User &Number", "Number", true);
  AddCommand(RunCommand::UserCode, "&User Code", "Code", true);
  AddCommand(RunCommand::View, "&View", "View", true);
  AddCommand(RunCommand::ExitView, "E&xit View", "Ex.View", true);
  AddCommand(RunCommand::Cursor, "&Cursor", "Cursor", true);
  AddCommand(RunCommand::First, "&First", "First", true);
  AddCommand(RunCommand::Last, "&Last", "Last", true);
  AddCommand(RunCommand::Reset, "&Reset", "Reset", true);
  AddCommand(RunCommand::Delete, "&Delete", "Delete", true);
  AddCommand(RunCommand::StatA, "&Stat. A", "Stat.A", true);
  AddCommand(RunCommand::StatB, "Stat. &B", "Stat.B", true);
  AddCommand(RunCommand::SetInputScale, "Set Input Scale", "", false);
  AddCommand(RunCommand::Exit, "&Exit", "Exit", true);
  // Run 2 joins commands_ only after this loop, which keeps it out of the menu while SyncEnables
  // still covers it.
  for (const auto& [c, a] : commands_) menu->addAction(a);
  // Run 2 has its key only.
  commands_[RunCommand::Run2] = new QAction("Run 2", this);
  commands_[RunCommand::Run2]->setObjectName("Run 2");
  connect(commands_[RunCommand::Run2], &QAction::triggered, this, [this] { Execute(RunCommand::Run2); });

  AddStatusIndicators(this);
  setCentralWidget(view_);

  RunWindowCreated();
  // The hook captures this frame, so the destructor has to clear it. It is set before the first
  // test can be started.
  GetTestCycleHooks().repaintNow = [this] { view_->RedrawNow(); };
  SyncEnables();
  view_->Redraw();
  view_->setFocus();
}

// The hook goes first, so nothing called while closing can paint through a frame that is being
// destroyed.
RunFrame1::~RunFrame1() {
  GetTestCycleHooks().repaintNow = nullptr;
  RunWindowClosing();
}

// The object name is the menu text without its &, so "Run &1" becomes "Run 1". The tool tip is
// also the text drawn on the toolbar button, so a command placed there needs one.
QAction* RunFrame1::AddCommand(RunCommand c, const QString& text, const QString& toolTip, bool onToolbar) {
  auto* a = new QAction(text, this);
  QString name = text;
  name.remove('&');
  a->setObjectName(name);
  if (!toolTip.isEmpty()) a->setToolTip(toolTip);
  connect(a, &QAction::triggered, this, [this, c] { Execute(c); });
  commands_[c] = a;
  if (onToolbar) {
    a->setIcon(ToolbarFace(toolTip, QSize(44, 15)));
    toolBar_->addAction(a);
  }
  return a;
}

// Uses find and not operator[], so asking for an unknown command gives null and adds no empty
// entry.
QAction* RunFrame1::Command(RunCommand c) const {
  auto it = commands_.find(c);
  return it == commands_.end() ? nullptr : it->second;
}

void RunFrame1::SyncEnables() {
  for (const auto& [c, a] : commands_) a->setEnabled(Enabled(c));
}

// Looks the key up and hands it to Execute, which applies the enable check; a key of a disabled
// command therefore does nothing. Keys outside the table are ignored, and Set Input Scale has
// none.
void RunFrame1::OnKey(int key) {
  static const std::pair<int, RunCommand> keys[] = {
      {Qt::Key_T, RunCommand::Type},     {Qt::Key_1, RunCommand::Run1},     {Qt::Key_2, RunCommand::Run2},
      {Qt::Key_N, RunCommand::UserNumber}, {Qt::Key_U, RunCommand::UserCode}, {Qt::Key_V, RunCommand::View},
      {Qt::Key_X, RunCommand::ExitView}, {Qt::Key_C, RunCommand::Cursor},   {Qt::Key_F, RunCommand::First},
      {Qt::Key_L, RunCommand::Last},     {Qt::Key_R, RunCommand::Reset},    {Qt::Key_D, RunCommand::Delete},
      {Qt::Key_S, RunCommand::StatA},    {Qt::Key_B, RunCommand::StatB},    {Qt::Key_E, RunCommand::Exit},
  };
  for (const auto& [k, c] : keys) {
    if (k == key) {
      Execute(c);
      return;
    }
  }
}

void RunFrame1::Execute(RunCommand c) {
  // While a unit is tested every command waits its turn: none runs inside
  // the cycle, and input that arrived meanwhile is dropped (see OnRun).
  if (RunCycleActive() || g_DroppingInput || !Enabled(c)) return;
  // Each accepted command but Delete takes the note away. A Delete that removes nothing leaves an
  // earlier note standing.
  if (c != RunCommand::Delete) view_->SetDeletedNote(false);
  switch (c) {
    // The run and user number handlers sync and redraw themselves, so these cases return instead
    // of going on to the common end.
    case RunCommand::Run1: OnRun('0'); return;
    case RunCommand::Run2: OnRun('2'); return;
    case RunCommand::UserNumber: OnUserNumber(); return;
    case RunCommand::View:
      if (RunWindowView()) view_->ClearGraphArea();
      break;
    case RunCommand::ExitView:
      if (RunWindowExitView()) view_->ClearGraphArea();
      break;
    case RunCommand::First: RunWindowFirst(); break;
    case RunCommand::Last: RunWindowLast(); break;
    case RunCommand::Reset: RunWindowReset(); break;
    case RunCommand::Delete:
      if (RunWindowDelete()) view_->SetDeletedNote(true);
      break;
    case RunCommand::Cursor: OpenOver(GetRunWindowServices().showCursorWindow); break;
    case RunCommand::StatA:
      // The windows opened here return only when closed, so the steps after them, and the sync
      // below, see what was changed in the window.
      OpenOver(GetRunWindowServices().showStatisticsTableWindow);
      RunWindowAfterStatA();
      break;
    case RunCommand::StatB: OpenOver(GetRunWindowServices().showStatisticsReportWindow); break;
    case RunCommand::SetInputScale: OnSetInputScale(); break;
    case RunCommand::Exit: close(); return;
    case RunCommand::Type:
    case RunCommand::UserCode: return;
  }
  SyncEnables();
  view_->Redraw();
}

void RunFrame1::OnRun(char systemChar) {
  // Any value but 'N' wipes the old curves from the buffer before the test starts.
  if (g_SwConfig[SwConfig::DisplayGraphDelay][1] != 'N') view_->ClearGraphArea();
  const bool ran = RunWindowRun(systemChar);
  if (ran) {
    // Keys and clicks that arrived while the unit was tested are taken off
    // the queue and dropped, so a "1" pressed twice tests one unit once.
    struct Busy {
      // The destructor lowers the flag on each way out of the block, so commands cannot stay
      // locked.
      Busy() { g_DroppingInput = true; }
      ~Busy() { g_DroppingInput = false; }
    };
    if (!g_DroppingInput) {
      Busy busy;
      // Qt throws away mouse and key input for a disabled widget, so handling the queue now
      // empties it without effect. The flag raised above also stops commands and close requests
      // that arrive by another route. Disabling takes the keyboard focus away, hence the setFocus
      // afterwards; without it the command keys would no longer reach the view.
      setEnabled(false);
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      setEnabled(true);
      view_->setFocus();
    }
  }
  SyncEnables();
  view_->Redraw();
}

void RunFrame1::OnUserNumber() {
  GetSnNumber dialog("User - Number", "Enter User Number", 16, g_RunRecord.System, this);
  dialog.exec();
  // Only OK passes the number on. After Cancel the number stays as it was, but a change of the
  // increase box has already taken effect.
  if (dialog.Choice() == 1) RunWindowUserNumber(dialog.Number());
  SyncEnables();
  view_->Redraw();
}

void RunFrame1::OnSetInputScale() {
  if (EnterCalibrationKey() != 1) return;
  const auto& dialog = GetRunWindowServices().inputGainDialog;
  // The empty slot is tested first because calling an empty std::function throws. Leaving here, or
  // at the key above, stores nothing; the sweep is set up and the records written only after the
  // dialog reports success.
  if (!dialog || !dialog(this)) return;
  SetupSweepForSystem(0);
  WriteSwConfig();
  WriteSetupRecord(g_dbSetup);
}

void RunFrame1::OpenOver(const std::function<void(QWidget*)>& open) {
  if (open) open(this);
}

void RunFrame1::closeEvent(QCloseEvent* event) {
  // The test cycle runs inside a call on this frame, so closing now would pull the window away
  // beneath it. The same check drops a click on the close button that waited in the queue.
  if (RunCycleActive() || g_DroppingInput) {
    event->ignore();
    return;
  }
  WorkFrame::closeEvent(event);
}

WorkFrame* WTreadRun1::InitInstance() { return new RunFrame1; }

// The unit-number dialog.

GetSnNumber::GetSnNumber(const QString& caption, const QString& prompt, int maxLength, int system, QWidget* parent)
    : QDialog(parent), system_(system >= 0 && system < kSystems ? system : 0) {
  setObjectName("505");
  setWindowTitle(caption.isEmpty() ? QStringLiteral("Number") : caption);
  setWindowIcon(StationIcon());
  auto* label = new QLabel(prompt.isEmpty() ? QStringLiteral("Enter Number Value") : prompt, this);
  label->setObjectName("prompt");
  edit_ = new QLineEdit(this);
  edit_->setObjectName("number");
  edit_->setMaxLength(maxLength > 0 ? maxLength : 16);
  increase_ = new QCheckBox("Increase by 1", this);
  increase_->setObjectName("increase");
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  auto* cancel = new QPushButton("Cancel", this);
  cancel->setObjectName("2");
  auto* dflt = new QPushButton("Default", this);
  dflt->setObjectName("default");

  const bool chainSet = g_ChainRunning == 1 && g_ShowFirstTest == 0;
  // The system index was forced to 0 in the initialiser when out of range, so it is fit for this
  // array. The field is filled only when counting up is on, from the chain's own last number while
  // a chain runs past its first test; otherwise it starts empty.
  if (g_AutoIncrement[system_] == 1) {
    increase_->setChecked(true);
    edit_->setText(FromCp1252(chainSet ? g_LastNumberTextChain : g_LastNumberText));
  }

  // Connected after setChecked, so filling the dialog does not write the flag back. From here each
  // click changes the shared flag at once.
  connect(increase_, &QCheckBox::toggled, this, [this](bool on) { g_AutoIncrement[system_] = on ? 1 : 0; });
  connect(edit_, &QLineEdit::editingFinished, this, &GetSnNumber::TakeText);
  connect(ok, &QPushButton::clicked, this, [this] {
    // Reads the field again, so the number is current however OK was pressed. The choice is set
    // before accept, because the caller reads it as soon as exec returns.
    TakeText();
    choice_ = 1;
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    choice_ = 0;
    reject();
  });

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(dflt);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(edit_);
  layout->addWidget(increase_);
  layout->addLayout(buttons);
}

void GetSnNumber::TakeText() { number_ = ToCp1252(edit_->text()); }

// The statistics question.

RunAskDelStat::RunAskDelStat(QWidget* parent) : QDialog(parent) {
  setObjectName("273");
  setWindowTitle("Warning");
  setWindowIcon(StationIcon());
  auto* text = new QLabel(
      "You use a new setyp TYPE different from the previous one.\n"
      "The stored On-Screen statistics is no longer valid!\n"
      "The On-Screen statistics must be reset or Reload Previous Statistics function must be disabled to keep "
      "previous stored statistics.",
      this);
  text->setObjectName("text");
  text->setWordWrap(true);
  auto* reset = new QPushButton("Reset", this);
  reset->setObjectName("reset");
  auto* disable = new QPushButton("Disable", this);
  disable->setObjectName("disable");
  // Both buttons accept the dialog, so the result of exec does not tell them apart and the caller
  // must ask Choice. Closing the dialog another way leaves the choice at its starting value.
  connect(reset, &QPushButton::clicked, this, [this] {
    choice_ = StatResetChoice::Reset;
    accept();
  });
  connect(disable, &QPushButton::clicked, this, [this] {
    choice_ = StatResetChoice::Disable;
    accept();
  });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(reset);
  buttons->addWidget(disable);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addLayout(buttons);
}

// Has to run before the run mode is entered, since the mode reaches these windows and dialogs
// through the hooks. A window handle from the host is cast to QWidget with no check, so it must
// really be one.
void InstallRunMode() {
  Services().runMain = [](host::Window mainFrame) { RunMain(mainFrame); };
  RunEntryHooks& hooks = GetRunEntryHooks();
  hooks.enterUserIdCode = [] { return EnterUserIdCode(); };
  hooks.showTypeHelpFile = [](host::Window w, int s) { ShowTypeHelpFile(static_cast<QWidget*>(w), s); };
  hooks.openRunWindow = [](host::Window w) {
    // Open returns when the run window is closed, so the local thread object lives long enough and
    // the hook's caller waits for the whole session.
    WTreadRun1 thread;
    thread.Open(static_cast<QWidget*>(w));
  };
  hooks.askStatisticsReset = [] {
    RunAskDelStat dialog;
    dialog.exec();
    return dialog.Choice();
  };
  InstallRunNumberHooks();
  InstallRunSecondaryWindows();
}
