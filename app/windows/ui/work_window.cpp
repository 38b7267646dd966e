/*
 * Opens a work window as a blocking handshake between opener and frame. WorkWindowThread::Open
 * stores the opener's placement in g_SavedPlacement, hides the opener, shows the new frame in that
 * placement and waits in a nested event loop. The frame's destructor sets the event of its kind,
 * which ends the loop. Meanwhile the frame's move, size and state events feed the same shared
 * placement, which Open finally applies to the opener.
 */
#include "app/windows/ui/work_window.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>

WindowEvent g_EvRun1, g_EvRun2, g_EvRun3, g_EvRun5, g_EvRun6;
WindowEvent g_EvTst1, g_EvTst2, g_EvTst3, g_EvTst4, g_EvTst5, g_EvTst6, g_EvTst7, g_EvTst8;
WindowEvent g_EvUtil1, g_EvUtil2, g_EvUtil3, g_EvUtil4, g_EvUtil5, g_EvUtil6;

void WindowEvent::Set() {
  signalled_ = true;
  // With nobody waiting, the flag alone stays set and the next Wait returns at once without
  // running a loop.
  if (waiter_) waiter_->quit();
}

bool WindowEvent::Wait() {
  if (!signalled_) {
    QEventLoop loop;
    // A second Wait on the same event can run inside this one. Putting the outer loop back keeps
    // waiter_ from pointing at a local loop that is already gone.
    QEventLoop* outer = waiter_;
    waiter_ = &loop;
    loop.exec();
    waiter_ = outer;
  }
  const bool was = signalled_;
  signalled_ = false;
  return was;
}

WindowEvent& WorkWindowEvent(WorkWindowKind kind) {
  // The kind is the index, so the order must be that of WorkWindowKind. There is no Run4, so Run5
  // has the value 3 and finds g_EvRun5 in the fourth place.
  static WindowEvent* const events[kWorkWindowKinds] = {
      &g_EvRun1,  &g_EvRun2,  &g_EvRun3,  &g_EvRun5,  &g_EvRun6,  &g_EvTst1,  &g_EvTst2,
      &g_EvTst3,  &g_EvTst4,  &g_EvTst5,  &g_EvTst6,  &g_EvTst7,  &g_EvTst8,  &g_EvUtil1,
      &g_EvUtil2, &g_EvUtil3, &g_EvUtil4, &g_EvUtil5, &g_EvUtil6,
  };
  return *events[static_cast<int>(kind)];
}

WindowPlacement ReadPlacement(const QWidget* window) {
  WindowPlacement p;
  if (!window) return p;
  const Qt::WindowStates state = window->windowState();
  // Minimised is tested first, so a window that is both minimised and maximised counts as
  // minimised.
  p.showCmd = (state & Qt::WindowMinimized)   ? kShowMinimized
              : (state & Qt::WindowMaximized) ? kShowMaximized
                                              : kShowNormal;
  QRect r = window->geometry();
  if (p.showCmd != kShowNormal && window->normalGeometry().isValid()) r = window->normalGeometry();
  // Right and bottom are exclusive: x 100 with width 800 stores 900, where QRect::right() would
  // give 899. ApplyPlacement subtracts them again to get the width.
  p.normal = {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
  return p;
}

void ApplyPlacement(QWidget* window, const WindowPlacement& placement) {
  if (!window) return;
  const PlacementRect& n = placement.normal;
  const QRect normal(n.left, n.top, n.right - n.left, n.bottom - n.top);
  // A rectangle without width or height leaves the geometry as it is; only the show state is
  // applied then.
  if (normal.isValid()) {
    // The normal rectangle is set while the window is in the normal state, so
    // that it is the one the window returns to from maximised or minimised.
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
      window->setWindowState(Qt::WindowNoState);
    }
    window->setGeometry(normal);
  }
  switch (placement.showCmd) {
    case kShowMaximized: window->showMaximized(); break;
    case kShowMinimized: window->showMinimized(); break;
    default: window->showNormal(); break;
  }
}

WorkFrame::WorkFrame(WorkWindowKind kind, QWidget* parent) : QMainWindow(parent), kind_(kind) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromLatin1(WorkWindowTitle(kind)));
}

WorkFrame::~WorkFrame() { WorkWindowEvent(kind_).Set(); }

void WorkFrame::BeginPlacementTracking() {
  // The opener gave the frame the shared placement before it was shown: that
  // is the first size, and the sizes of showing it are the second.
  sizeCount_ = 2;
}

void WorkFrame::OnCovered(bool) {}

bool WorkFrame::event(QEvent* e) {
  const bool handled = QMainWindow::event(e);
  switch (e->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowStateChange:
      if (isVisible()) SyncPlacement();
      break;
    default: break;
  }
  return handled;
}

void WorkFrame::SyncPlacement() {
  // ApplyPlacement below raises move and size events that come back here through event();
  // applying_ stops that recursion. The count stays under 2 until BeginPlacementTracking, so the
  // events of the first showing are not recorded.
  if (applying_ || sizeCount_ < 2) return;
  if (SyncWorkWindowPlacement(sizeCount_, ReadPlacement(this), g_SavedPlacement, g_MainPlacement)) {
    applying_ = true;
    ApplyPlacement(this, g_SavedPlacement);
    applying_ = false;
  }
}

WorkWindowThread::~WorkWindowThread() {
  // The frame normally deleted itself when it was closed.
  delete frame_.data();
}

bool WorkWindowThread::Open(QWidget* toHide) {
  if (!toHide) toHide = QApplication::activeWindow();
  if (toHide) toHide = toHide->window();
  auto* coveredFrame = qobject_cast<WorkFrame*>(toHide);

  if (toHide) g_SavedPlacement = ReadPlacement(toHide);
  if (coveredFrame) coveredFrame->OnCovered(true);
  if (toHide) {
    toHide->setEnabled(false);
    toHide->hide();
  }

  WindowEvent& ev = Event();
  // A signal left from earlier would make Wait return at once, with the new frame still open.
  ev.Reset();
  frame_ = InitInstance();
  bool opened = false;
  if (frame_) {
    ApplyPlacement(frame_, g_SavedPlacement);
    frame_->BeginPlacementTracking();
    frame_->activateWindow();
    frame_->raise();
    opened = true;
    ev.Wait();
  }
  // Still there only when the wait ended because the application quits.
  delete frame_.data();
  // Destroying the frame just above sets the event once more, so it is cleared for the next
  // opening.
  ev.Reset();

  if (toHide) {
    toHide->setEnabled(true);
    // If InitInstance gave no frame, this is still the placement read from the opener at the
    // start.
    ApplyPlacement(toHide, g_SavedPlacement);
    toHide->activateWindow();
  }
  if (coveredFrame) coveredFrame->OnCovered(false);
  return opened;
}
