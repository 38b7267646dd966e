/*
 * Shows the curve graph of the run mode in a window where a cursor, zoom, calibration and a power
 * switch work on it. The view draws into an off-screen image, and its paint event only copies that
 * image to the screen, so a command can add to the picture without redrawing the rest. Menu,
 * toolbar and keys end in the same command calls of the view, which then changes its enable flags,
 * and the frame copies those flags to its actions. The graph state itself is global: cursor, zoom
 * and mode live in g_Graph, and g_SkipFullRepaint and g_CursorRepaintPending decide how much the
 * next draw repeats.
 */
#include "run/ui/run_cursor_window.h"

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrinter>
#include <QStatusBar>
#include <QToolBar>
#include <QWindowStateChangeEvent>
#include <cstring>

#include "app/host/ui/shared_dialogs.h"
#include "app/print/ui/snapshot_print.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "measure/canvas.h"
#include "measure/curve_edit.h"
#include "measure/fonts.h"
#include "measure/graph_commands.h"
#include "measure/graph_layout.h"
#include "measure/graph_state.h"
#include "measure/measure_state.h"
#include "measure/renderer.h"
#include "run/run_screen.h"
#include "run/test_cycle.h"

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kDarkGrey{63, 63, 63};

// Folds every value other than 1 to 0, so the result can index the per-system tables.
int RecordSystem() { return g_RunRecord.System == 1 ? 1 : 0; }

bool ScaleAuto() {
  const char c = g_SwConfig[SwConfig::GraphicScaleAuto][1];
  return c == 'N' || c == 'n';
}

void RedrawCurves(Canvas& dc, int displayVariant, int restoreCursor) {
  const GraphState& g = g_Graph;
  RedrawGraphCurves(dc, g.drawMode, 0, g.cursor, g.channel, g.curve, g.zoom, restoreCursor, g.action, g.hide, g.group,
                    g.lineStart, displayVariant, 0);
}

}  // namespace

// ---- The view ---------------------------------------------------------------------

RunView3::RunView3(QWidget* parent) : QWidget(parent) {
  setObjectName("RunView3");
  setFocusPolicy(Qt::StrongFocus);
  // Qt no longer erases the background, so the paint event must cover the whole view itself; the
  // buffer has the view's size for that reason.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The pane table of the type shown; the first paint lays the panes out
  // for the view's size.
  g_GraphLayout = ComputeGraphLayout(640, 400, ActiveSystem(), ScaleAuto());
  enables = InitialCursorEnables();
  displayVariant = 0;
  g_SkipFullRepaint = 0;
  g_Graph.replaceText = 0;
}

RunView3::~RunView3() { ClearDrawState(); }

// Returns true when a new, blank buffer was made, which tells the caller that nothing drawn before
// survives. The size is kept at 1 x 1 or more because an empty QImage cannot be painted on.
bool RunView3::EnsureBuffer() {
  const QSize size = rect().normalized().size().expandedTo(QSize(1, 1));
  if (buffer_.size() == size) return false;
  buffer_ = QImage(size, QImage::Format_RGB32);
  buffer_.fill(Qt::white);
  return true;
}

// Draws the graph into the buffer, not on the screen; outside resize and paint events the caller
// must call update() to show it. A new buffer forces the full picture, as redrawn curves alone
// would stand on plain white.
void RunView3::OnDraw(bool full) {
  if (EnsureBuffer()) full = true;
  const QRect client = rect().normalized();
  SetGraphClient(GraphWindowKind::Standard, client.width(), client.height());
  // Scales a character width of 8 at 640 pixels in whole numbers: a client width of 1280 gives 16,
  // and 1000 gives 12. The type name below then starts at 41 * 8 - 13 = 315 for a width of 640.
  const int cw = 8 * g_ClientWidth / 640;
  QImageCanvas dc(buffer_, g_FontGraph);
  // The flag works once: it shortens this draw to the curves and is cleared, so the next draw is
  // full again unless something sets it anew.
  if (!full && g_SkipFullRepaint != 0) {
    g_SkipFullRepaint = 0;
    RedrawCurves(dc, displayVariant, 0);
    return;
  }
  g_SkipFullRepaint = 0;
  // The erase of the invalidated view.
  dc.FillRect(0, 0, buffer_.width(), buffer_.height(), kWhite);
  LayoutAndDrawGraph(dc, g_Graph.zoom, 0);
  // Must stand between the erase and the curve redraw: the fill has wiped the old cursor from the
  // buffer, so nothing kept for it applies any more.
  g_CursorSaved = 0;
  RedrawCurves(dc, displayVariant, 0);
  DrawCurveLegend(g_Graph.curve, dc, g_Graph.channel);

  // The text is drawn in both modes; in normal mode it is white on white and so can't be seen.
  dc.Text(94, 1, kFastCursorText, kWhite, g_Graph.fast != 0 ? kDarkGrey : kWhite);
  const int s = RecordSystem();
  // The length is bounded, so a name that fills all kTypeNameLen characters needs no terminator.
  const std::string name(g_TypeName[s], strnlen(g_TypeName[s], kTypeNameLen));
  dc.Text(41 * cw - 13, 0, name, kBlack, kWhite);
  PaintGraphTestLabels(dc, s, CursorLabelStage(), g_Graph.zoom);
}

// Draws the command on top of the present buffer contents, without a redraw of the graph.
void RunView3::Command(int command) {
  EnsureBuffer();
  {
    QImageCanvas dc(buffer_, g_FontGraph);
    RunCursorCommand(dc, window(), command);
  }
  update();
}

void RunView3::CommandRepaint(int command) {
  EnsureBuffer();
  {
    // The inner block ends this canvas before OnDraw opens its own on the same image, so two never
    // paint on it at once.
    QImageCanvas dc(buffer_, g_FontGraph);
    RunCursorCommandRepaint(dc, window(), command);
  }
  OnDraw();
  update();
}

// After RepaintPending marked the window, the first such key redraws the full picture before its
// command draws on it. Later keys find the mark cleared and go straight to the command.
void RunView3::CommandRepaintFirst(int command) {
  if (g_CursorRepaintPending == 1) {
    g_SkipFullRepaint = 0;
    OnDraw(true);
  }
  g_CursorRepaintPending = 0;
  Command(command);
}

void RunView3::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // While the print flag that Execute hands to SnapshotPrint is 1, the view paints the snapshot
  // file instead of the buffer.
  if (printing == 1) {
    DrawDisplaySnapshotFile(this, p);
    return;
  }
  if (buffer_.size() != rect().size()) OnDraw(true);
  p.drawImage(0, 0, buffer_);
}

void RunView3::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  OnDraw(true);
}

void RunView3::keyPressEvent(QKeyEvent* event) {
  // held_ lets a command depend on several keys held together. Auto-repeat is left out here and on
  // release, as Qt may report a repeating key as releases and presses while it is still down.
  if (!event->isAutoRepeat()) held_.insert(event->key());
  const CursorKeyAction action = CursorKeyCommand(event->key(), held_, g_Graph.zoom);
  switch (action.kind) {
    // An unknown key goes to the base class and leaves the enables alone, whereas an Ignored one
    // is accepted below and so stops here.
    case CursorKeyKind::None: QWidget::keyPressEvent(event); return;
    case CursorKeyKind::Ignored: break;
    case CursorKeyKind::RepaintFirst: CommandRepaintFirst(action.command); break;
    case CursorKeyKind::Repaint:
      if (action.command == kCmdPower) {
        // The state is switched before the command, so that both the command and the repaint run
        // with the new value.
        g_Graph.powerOn = g_Graph.powerOn == 0 ? 1 : 0;
        CommandRepaint(kCmdPower);
        // Flipping both flags keeps exactly one of the two power items enabled, provided they
        // differed before.
        enables.powerOn = !enables.powerOn;
        enables.powerOff = !enables.powerOff;
      } else {
        CommandRepaint(action.command);
        enables.zoomOut = true;
        enables.zoomIn = false;
      }
      break;
    case CursorKeyKind::ThenRepaint:
      Command(action.command);
      // Cleared after the command, so that a value it may have set cannot cut the following draw
      // down to the curves.
      g_SkipFullRepaint = 0;
      g_Graph.drawMode = 0;
      OnDraw();
      update();
      enables.zoomOut = false;
      enables.zoomIn = true;
      break;
    case CursorKeyKind::Plain:
      Command(action.command);
      enables.fast = !enables.fast;
      enables.normal = !enables.normal;
      break;
  }
  event->accept();
  emit EnablesChanged();
}

void RunView3::keyReleaseEvent(QKeyEvent* event) {
  if (!event->isAutoRepeat()) held_.erase(event->key());
  QWidget::keyReleaseEvent(event);
}

void RunView3::focusOutEvent(QFocusEvent* event) {
  // Keys released elsewhere never reach the view.
  held_.clear();
  QWidget::focusOutEvent(event);
}

// ---- The frame --------------------------------------------------------------------

RunFrame3::RunFrame3(QWidget* parent)
    : WorkFrame(WorkWindowKind::Run3, parent), doc_(new RunDoc3(this)), view_(new RunView3(this)) {
  setObjectName("RunFrame3");
  setWindowIcon(StationIcon());
  setCentralWidget(view_);

  struct Item {
    CursorCommand command;
    const char* text;
    const char* name;
    const char* shortcut;
  };
  static const Item kItems[] = {
      {CursorCommand::Calibrate, "C&alibrate", "Calibrate", "A"},
      {CursorCommand::PowerOn, "&Power On", "Power On", nullptr},
      {CursorCommand::PowerOff, "&Power Off ", "Power Off", nullptr},
      {CursorCommand::Print, "Print", "Print", nullptr},
      {CursorCommand::PrintSetup, "Print Setup", "Print Setup", nullptr},
      {CursorCommand::Exit, "&Exit", "Exit", "E"},
      {CursorCommand::ZoomIn, "Zoom In", "Zoom In", nullptr},
      {CursorCommand::ZoomOut, "Zoom Out", "Zoom Out", nullptr},
      {CursorCommand::HideOn, "&Hide On", "Hide On", nullptr},
      {CursorCommand::HideOff, "&Hide Off", "Hide Off", nullptr},
      {CursorCommand::Fast, "0  Fast", "0  Fast", nullptr},
      {CursorCommand::Normal, "0  Normal", "0  Normal", nullptr},
  };
  for (const Item& item : kItems) {
    auto* a = new QAction(item.text, this);
    a->setObjectName(item.name);
    // A single-letter shortcut is taken by Qt before the key press reaches the view, as long as
    // its action is enabled.
    if (item.shortcut) {
      a->setShortcut(QKeySequence(QString::fromLatin1(item.shortcut)));
      a->setShortcutContext(Qt::WindowShortcut);
    }
    const CursorCommand c = item.command;
    // The command is captured by value because the loop variable is gone when the action fires.
    connect(a, &QAction::triggered, this, [this, c] { Execute(c); });
    addAction(a);
    commands_[c] = a;
  }
  QMenu* functions = menuBar()->addMenu("&Functions");
  for (CursorCommand c : {CursorCommand::Calibrate, CursorCommand::PowerOn, CursorCommand::PowerOff,
                          CursorCommand::Print, CursorCommand::PrintSetup, CursorCommand::Exit})
    functions->addAction(commands_[c]);
  QMenu* display = menuBar()->addMenu("&Display");
  for (CursorCommand c : {CursorCommand::ZoomIn, CursorCommand::ZoomOut, CursorCommand::HideOn, CursorCommand::HideOff})
    display->addAction(commands_[c]);
  QMenu* move = menuBar()->addMenu("&Move");
  move->addAction(commands_[CursorCommand::Fast]);
  move->addAction(commands_[CursorCommand::Normal]);

  toolBar_ = AddToolBar(this, "235", QSize(50, 15));
  AddLabelledButtons(toolBar_,
                     {commands_[CursorCommand::ZoomIn], commands_[CursorCommand::ZoomOut],
                      commands_[CursorCommand::PowerOn], commands_[CursorCommand::PowerOff],
                      commands_[CursorCommand::Calibrate], commands_[CursorCommand::Exit]},
                     QSize(50, 15));
  AddStatusIndicators(this);

  CursorWindowStartValues();
  // Keys change the enables inside the view, so this signal is what keeps menu and toolbar in step
  // with them.
  connect(view_, &RunView3::EnablesChanged, this, &RunFrame3::SyncEnables);
  SyncEnables();
  // The cursor keys are handled by the view, which receives them only while it has the focus.
  view_->setFocus();
}

// Copies one way, from the view's flags to the actions; a change made directly on an action is
// lost at the next call.
void RunFrame3::SyncEnables() {
  const CursorEnables& e = view_->enables;
  commands_[CursorCommand::Calibrate]->setEnabled(e.calibrate);
  commands_[CursorCommand::PowerOn]->setEnabled(e.powerOn);
  commands_[CursorCommand::PowerOff]->setEnabled(e.powerOff);
  commands_[CursorCommand::ZoomIn]->setEnabled(e.zoomIn);
  commands_[CursorCommand::ZoomOut]->setEnabled(e.zoomOut);
  commands_[CursorCommand::Fast]->setEnabled(e.fast);
  commands_[CursorCommand::Normal]->setEnabled(e.normal);
  // Hide has no handler in the run mode.
  commands_[CursorCommand::HideOn]->setEnabled(false);
  commands_[CursorCommand::HideOff]->setEnabled(false);
}

// Cases that change the enables break to reach SyncEnables at the end; those that leave them as
// they were return early.
void RunFrame3::Execute(CursorCommand c) {
  if (!commands_.at(c)->isEnabled()) return;
  CursorEnables& e = view_->enables;
  switch (c) {
    case CursorCommand::Calibrate:
      // The draw state is saved before and restored after the command and its repaint, so changes
      // they make to it don't outlast the calibration.
      SaveDrawState(view_->savedDrawState);
      view_->CommandRepaint(kCmdCalibrate);
      RestoreDrawState(view_->savedDrawState);
      break;
    case CursorCommand::PowerOn:
      g_Graph.powerOn = 1;
      view_->CommandRepaint(kCmdPower);
      e.powerOn = false;
      e.powerOff = true;
      break;
    case CursorCommand::PowerOff:
      g_Graph.powerOn = 0;
      view_->CommandRepaint(kCmdPower);
      e.powerOff = false;
      e.powerOn = true;
      break;
    case CursorCommand::Print: SnapshotPrint(view_, view_->printing); return;
    case CursorCommand::PrintSetup: {
      // Static, so the page settings last from one opening of the dialog to the next while the
      // program runs.
      static QPrinter printer(QPrinter::HighResolution);
      QPageSetupDialog dialog(&printer, this);
      dialog.exec();
      return;
    }
    case CursorCommand::Exit: close(); return;
    case CursorCommand::ZoomIn:
      // A second zoom in while zoomed does nothing and leaves the enables as they are.
      if (g_Graph.zoom != 0) return;
      view_->CommandRepaint(kCmdZoomIn);
      e.zoomOut = true;
      e.zoomIn = false;
      break;
    case CursorCommand::ZoomOut:
      view_->CommandRepaint(kCmdZoomOut);
      e.zoomOut = false;
      e.zoomIn = true;
      break;
    case CursorCommand::HideOn:
    case CursorCommand::HideOff: return;
    case CursorCommand::Fast:
      // Fast and Normal send the same command; which one is meant follows only from the enables,
      // which offer just the opposite item afterwards.
      view_->Command(kCmdFastCursor);
      e.fast = false;
      e.normal = true;
      break;
    case CursorCommand::Normal:
      view_->Command(kCmdFastCursor);
      e.normal = false;
      e.fast = true;
      break;
  }
  SyncEnables();
}

// Redraws now and also marks the view, so that the next key of the RepaintFirst kind starts from a
// full picture.
void RunFrame3::RepaintPending() {
  g_CursorRepaintPending = 1;
  view_->OnDraw();
  view_->update();
}

void RunFrame3::changeEvent(QEvent* event) {
  WorkFrame::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    const Qt::WindowStates now = windowState();
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // Keeps only the state bits that are newly set. Going from normal to maximized leaves the
    // maximized bit and repaints; restoring a minimized window to maximized leaves nothing, since
    // that bit was set before.
    const Qt::WindowStates turnedOn = now & ~change->oldState();
    if (turnedOn & (Qt::WindowMinimized | Qt::WindowMaximized)) RepaintPending();
  } else if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
    // Reached when the window loses activation, not when it gains it.
    RepaintPending();
  }
}

WorkFrame* WTreadRun3::InitInstance() { return new RunFrame3; }

void ShowCursorWindow(QWidget* opener) {
  // A local object, so it is destroyed as soon as Open returns.
  WTreadRun3 thread;
  thread.Open(opener);
}
