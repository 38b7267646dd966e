#pragma once
// Work windows: each opens over its opener, which hides, is disabled and waits
// in a nested event loop until the work window's frame is destroyed; then the
// opener comes back where and as the work window was last.

#include <QMainWindow>
#include <QPointer>
#include <cstdint>

#include "app/windows/placement.h"
#include "app/windows/work_windows.h"

class QEventLoop;

// A window's event: auto-reset, not signalled at start. The frame sets it when
// it is destroyed; the opener waits on it.
class WindowEvent {
 public:
  WindowEvent() = default;
  WindowEvent(const WindowEvent&) = delete;
  WindowEvent& operator=(const WindowEvent&) = delete;

  void Set();
  bool IsSet() const { return signalled_; }
  void Reset() { signalled_ = false; }
  // Runs a nested event loop until the event is set, then resets it. Returns
  // false when the loop ended otherwise (the application quits).
  bool Wait();

 private:
  bool signalled_ = false;
  QEventLoop* waiter_ = nullptr;
};

extern WindowEvent g_EvRun1, g_EvRun2, g_EvRun3, g_EvRun5, g_EvRun6;
extern WindowEvent g_EvTst1, g_EvTst2, g_EvTst3, g_EvTst4, g_EvTst5, g_EvTst6, g_EvTst7, g_EvTst8;
extern WindowEvent g_EvUtil1, g_EvUtil2, g_EvUtil3, g_EvUtil4, g_EvUtil5, g_EvUtil6;

WindowEvent& WorkWindowEvent(WorkWindowKind kind);

// The placement of a top-level window, and setting it (which also shows the
// window in the placement's show state).
WindowPlacement ReadPlacement(const QWidget* window);
void ApplyPlacement(QWidget* window, const WindowPlacement& placement);

// The common base of every work frame. It deletes itself when closed, keeps
// g_SavedPlacement (and through it g_MainPlacement) up to date while it is
// moved, sized, maximised or restored, and signals its window's event when it
// is destroyed, after the derived frame's own clean-up.
class WorkFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit WorkFrame(WorkWindowKind kind, QWidget* parent = nullptr);
  ~WorkFrame() override;

  WorkWindowKind Kind() const { return kind_; }

  // Called by the opener once the frame has its placement and is shown: from
  // then on every move and size goes into the shared placement.
  void BeginPlacementTracking();

  // The frame opened a work window over itself and waits for it (covered
  // true), or it is back (false). A frame with timers stops them here.
  virtual void OnCovered(bool covered);

 protected:
  bool event(QEvent* event) override;

 private:
  void SyncPlacement();

  WorkWindowKind kind_;
  int16_t sizeCount_ = 0;
  bool applying_ = false;
};

// One work window's opening: the thread object of the window, owned by its
// opener. InitInstance builds the window's document, frame and view; each
// opening uses a new object, so every window is built anew.
class WorkWindowThread {
 public:
  explicit WorkWindowThread(WorkWindowKind kind) : kind_(kind) {}
  virtual ~WorkWindowThread();
  WorkWindowThread(const WorkWindowThread&) = delete;
  WorkWindowThread& operator=(const WorkWindowThread&) = delete;

  WorkWindowKind Kind() const { return kind_; }
  WindowEvent& Event() const { return WorkWindowEvent(kind_); }
  // The frame while it is open, null otherwise.
  WorkFrame* Frame() const { return frame_; }

  // The whole handshake with toHide as the opener (null: the active window).
  // Returns false when the window could not be built; the opener is then
  // back as it was.
  bool Open(QWidget* toHide);

 protected:
  // The window's frame with its document and view, not yet shown; null when
  // it cannot be built.
  virtual WorkFrame* InitInstance() = 0;

 private:
  WorkWindowKind kind_;
  QPointer<WorkFrame> frame_;
};
