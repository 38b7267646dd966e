#pragma once
// The graph commands of every interactive graph (the edit window, the run
// cursor window, the statistics best-fit and limit windows): cursor, fast
// cursor, zoom, curve selection, next channel, hide, the point, span, line
// and curve edits of the edit window, the edit sub-windows and the
// recalibration of the compensation curve from the run window. All of them
// work on g_Graph and redraw incrementally through RedrawGraphCurves.

#include <cstdint>
#include <functional>
#include <set>

#include "app/host/ui_host.h"
#include "measure/canvas.h"

// The modes of DoGraphCommand.
enum GraphMode : int {
  kGraphModeEdit = 0,
  kGraphModeRun = 1,
  kGraphModeLimit = 2,
  kGraphModeBestFit = 3,
};

// The command numbers.
enum GraphCommand : int {
  kCmdFastCursor = 0,
  kCmdCursorLeft = 1,
  kCmdCursorRight = 2,
  kCmdNextCurve = 3,
  kCmdPreviousCurve = 4,
  kCmdNextChannel = 5,
  kCmdZoomIn = 6,
  kCmdZoomOut = 7,
  kCmdPointUp = 8,
  kCmdPointDown = 9,
  kCmdPointLeft = 10,
  kCmdPointRight = 11,
  kCmdLine = 12,
  kCmdMoveUp = 13,
  kCmdMoveDown = 14,
  kCmdCentreLimits = 15,
  kCmdLowLimitOff = 16,
  kCmdResetChannelLimit = 17,
  kCmdMovePartLeft = 18,
  kCmdMovePartRight = 19,
  kCmdCurveConvert = 20,
  kCmdScaleWindow = 21,
  kCmdToleranceCurve = 22,
  kCmdResonanceTest = 23,
  kCmdGainAdjust = 24,
  kCmdPolarityWindow = 25,
  kCmdHide = 26,
  kCmdPower = 27,
  kCmdCalibrate = 28,
};

// What the commands reach outside the measuring layer: the sub-windows of
// the edit window (each returns when its window has closed) and the user
// key check. An opener left empty opens nothing; an empty key check refuses.
struct GraphCommandHooks {
  std::function<void(int channel, int cursor, int variant)> showConvertWindow;
  std::function<void()> showScaleWindow;
  std::function<void()> showToleranceWindow;
  std::function<void()> showResonanceWindow;
  std::function<void()> showGainAdjustWindow;
  std::function<void()> showPulseWindow;
  // 1 when the operator entered a valid user key, 0 otherwise.
  std::function<int(host::Window parent)> enterUserKey;
};
extern GraphCommandHooks g_GraphCommandHooks;

// State of the edit and run windows that the commands read and keep.
extern int16_t g_Measured;          // 1 once a measurement was made in the edit mode
extern int16_t g_DataCompensated;   // 1 while the edit window's data are compensated
extern int16_t g_RefDataSmooth[4];  // smoothing code of the reference data per channel
extern int16_t g_RefIncluded[4];    // 1 = the limits hold smoothed data of the channel
extern int16_t g_MeasSmooth[4];     // smoothing state of the measurement per channel
extern int16_t g_ShowFirstTest;     // 1 while the run window shows the first test of a chain

// Runs one graph command in mode 0..3 (edit, run, limit window, best fit)
// and redraws what it changed; displayVariant goes to the renderer. A
// command not listed for the mode only redraws.
void DoGraphCommand(Canvas& dc, host::Window window, int mode, int command, int displayVariant);

// The text of the fast-cursor mark and where it stands.
constexpr const char* kFastCursorText = "Fast cursor";

// The key code of the keys held now. Keys are Qt key values (Qt::Key_Home,
// Qt::Key_PageDown, Qt::Key_End, Qt::Key_Left, Qt::Key_Right, Qt::Key_C ...);
// Ctrl counts as held when Qt::Key_Control is in the set.
uint16_t ReadKeyCombination(const std::set<int>& heldKeys);

// Start values of the command state that is not part of g_Graph.
void ResetGraphCommandState();
