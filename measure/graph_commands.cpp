/*
 * Carries out one graph command by changing the shared g_Graph state and, through the curve
 * functions, the limit curves, and then paints the outcome. DoGraphCommand refreshes the active
 * system, RunCommand picks the handler and PostCommand paints. The handlers steer PostCommand
 * through g_Graph: redraw 1 asks for painting, redrawn 1 says the curves need no further drawing,
 * and drawMode, action and lineStart say how to draw them. ReadKeyCombination stands apart and
 * turns a set of held keys into a key code.
 */
#include "measure/graph_commands.h"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/curve_records.h"
#include "data/dbase/dbase.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/work_buffers.h"
#include "measure/curve_edit.h"
#include "measure/curve_ops.h"
#include "measure/graph_layout.h"
#include "measure/graph_state.h"
#include "measure/level.h"
#include "measure/measure_state.h"
#include "measure/renderer.h"

// Each hook is tested before it is called. A sub-window hook that is not set opens nothing, and an
// unset enterUserKey refuses the recalibration.
GraphCommandHooks g_GraphCommandHooks;

// Gates the sub-windows in SubWindowAllowed: the resonance and polarity windows need exactly 1,
// the gain window accepts any value but 0.
int16_t g_Measured = 0;
int16_t g_DataCompensated = 0;
int16_t g_RefDataSmooth[4] = {};
int16_t g_RefIncluded[4] = {};
int16_t g_MeasSmooth[4] = {};
int16_t g_ShowFirstTest = 0;

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kReadoutBack{63, 63, 63};
constexpr int kRow = WorkBuffers::kRow;

GraphState& G() { return g_Graph; }

int Points(int s) { return std::clamp<int>(g_Points[s], 0, kRow); }


bool ThreeLimit(int s) { return g_ThreeLimit[s] == 1; }

// The four marker records that a redraw of the panes draws anew.
void ForgetMarkers() {
  g_MarkPulsStart = -1;
  g_MarkPulsEnd = -1;
  g_MarkResStart = -1;
  g_MarkResEnd = -1;
}

void Redraw(Canvas& dc, int drawMode, int channel, int curve, int action, int lineStart, int displayVariant) {
  const GraphState& g = G();
  RedrawGraphCurves(dc, drawMode, g.drawArg, g.cursor, channel, curve, g.zoom, 1, action, g.hide, g.group, lineStart,
                    displayVariant, 0);
}

// Cancels a pending straight line; the curve is redrawn first so that the
// highlight of the line goes away.
void CancelPendingLine(Canvas& dc, int displayVariant) {
  // Callers run this before they change the curve or channel, because the redraw has to hit the
  // curve that still shows the highlight.
  GraphState& g = G();
  if (g.lineStart < 0) return;
  g.lineStart = -1;
  ForgetMarkers();
  Redraw(dc, g.drawMode, g.channel, g.curve, g.action, -1, displayVariant);
}

// --- Curve rings ---------------------------------------------------------

std::vector<int> RingOf(int mode, int s, int channel) {
  // Collects the ids that can be selected, in ascending order, because StepRing depends on that
  // order. With hide at 1, channel A in three-limit mode, a compensation curve and master data
  // without master compensation, the ring outside best-fit mode is 1, 2, 3, 5, 12, 20, 21, 22, 23,
  // plus 19 in edit mode when a best-fit reference exists.
  const bool chA = channel == 0;
  std::vector<int> ring;
  if (mode == kGraphModeBestFit) {
    if (IsOn(SwConfig::ShowUpper)) ring.push_back(1);
    if (IsOn(SwConfig::ShowLower)) ring.push_back(2);
    ring.push_back(3);
    ring.push_back(10);
    const bool userMode = g_SwConfig[SwConfig::BestFitReference][0] == 'U';
    if (userMode && g_HasBestFitRef == 1 && chA) ring.push_back(19);
    return ring;
  }
  const bool three = ThreeLimit(s) && chA;
  ring = {1, 2, 3};
  // The value 1 means that the reference curves are shown; ToggleHide sets 0 to hide them and then
  // also drops them from the selection.
  if (G().hide == 1) {
    const bool comp = g_HasCompCurve[s] == 1;
    const bool master = g_HasMasterData[s] == 1;
    const bool bestFit = g_HasBestFitRef == 1 && chA && mode == kGraphModeEdit;
    // A curve that is not there is never selected: the compensation curve
    // only when the system has one.
    if (comp) ring.push_back(5);
    if (master) {
      ring.push_back(12);
      if (g_HasMasterComp[s] == 1) ring.push_back(13);
    }
    if (bestFit) ring.push_back(19);
  }
  if (three) {
    for (int id = 20; id <= 23; ++id) ring.push_back(id);
  }
  return ring;
}

// The next (or previous) member of an ascending ring after `id`, wrapping.
int StepRing(const std::vector<int>& ring, int id, bool forward) {
  // The present id need not be in the ring. With 1, 2, 3, 12 and id 5, forward gives 12 and
  // backward gives 3; forward from 12 wraps to 1. An empty ring leaves the id as it is.
  if (ring.empty()) return id;
  if (forward) {
    for (int member : ring)
      if (member > id) return member;
    return ring.front();
  }
  for (auto it = ring.rbegin(); it != ring.rend(); ++it)
    if (*it < id) return *it;
  return ring.back();
}

void SelectCurve(Canvas& dc, int mode, bool forward, int displayVariant) {
  GraphState& g = G();
  // The offset adds up the lifts made with Up and Down, so a newly selected curve starts again
  // from 0.
  g_EditOffset = 0;
  CancelPendingLine(dc, displayVariant);
  // Limit mode does not use the rings: StepSelectedCurve gets the neighbouring id and the
  // direction, 0 for forward and 1 for backward.
  if (mode == kGraphModeLimit) {
    g.curve = static_cast<int16_t>(forward ? StepSelectedCurve(0, g.curve + 1, g.channel)
                                           : StepSelectedCurve(1, g.curve - 1, g.channel));
  } else {
    g.curve = static_cast<int16_t>(StepRing(RingOf(mode, g.system, g.channel), g.curve, forward));
  }
  g.redraw = 1;
  g.readout = 0;
}

// The plain id of a second/third limit or of a statistics alias.
int PlainId(int id) {
  switch (id) {
    case 20: case 22: return 1;
    case 21: case 23: return 2;
    case 24: case 29: case 38: return 9;
    case 25: case 30: case 39: return 10;
    case 26: case 31: case 40: return 11;
    case 27: case 32: case 41: return 14;
    case 28: case 33: case 42: return 15;
    default: return id;
  }
}

void NextChannel(Canvas& dc, int displayVariant) {
  GraphState& g = G();
  g_EditOffset = 0;
  const bool three = ThreeLimit(g.system);
  // Must be read before the pane step below overwrites g.channel.
  const bool wasA = g.channel == 0;
  CancelPendingLine(dc, displayVariant);
  // Held to 4 so that the index into the pane table stays in range. With no panes the pane becomes
  // 0 and the channel is kept.
  const int panes = std::clamp(g_GraphLayout.PaneCount, 0, 4);
  int pane = g.pane + 1;
  if (pane >= panes || pane < 0) pane = 0;
  g.pane = static_cast<int16_t>(pane);
  g.redraw = 1;
  if (panes > 0) g.channel = g_GraphLayout.Pane[pane].channel;
  g.readout = 0;
  // The selection keeps its second or third limit only when the step went from channel A to
  // channel A, for example with a single pane.
  if (three && !(wasA && g.channel == 0)) g.curve = static_cast<int16_t>(PlainId(g.curve));
}

// --- Point edits ------------------------------------------------------------

// The bookkeeping of the point edits: the limits now hold smoothed data.
void PointEditPrologue() {
  GraphState& g = G();
  const int s = g.system;
  const int ch = g.channel;
  // Set ahead of the channel check, so the edit is painted even when the channel is out of range
  // and the smoothing records stay untouched.
  g.redraw = 1;
  if (ch < 0 || ch >= kChannels) return;
  g_RefDataSmooth[ch] = g_DSmooth[s][ch];
  if (g_DataSmoothed[s][ch] == 1) g_RefIncluded[ch] = 1;
}

void AddToEditOffset(int delta) {
  // Stops at the ends instead of wrapping: 4090 plus a fast step of 80 gives 4095, not 4170.
  g_EditOffset = static_cast<int16_t>(std::clamp(g_EditOffset + delta, -4095, 4095));
}

// Marks the point that Up/Down lifted, so that a part move over it later
// does not lift it a second time.
void MarkCursorPoint(int cursor) {
  if (cursor >= 0 && cursor < kEditMarks) g_EditMarks[cursor] = 1;
}

// The second press draws the line from the start point and its remembered
// value to the cursor point and its present value; each point is computed
// from the two ends.
void StraightLine() {
  GraphState& g = G();
  g_EditOffset = 0;
  g.redraw = 1;
  g.drawMode = 1;
  g.action = 3;
  g.readout = 0;
  // A negative lineStart means that no line is pending. The first press only stores the start
  // point and its value and returns with action 3, so nothing is changed in the curve until the
  // second press.
  if (g.lineStart < 0) {
    g.lineStart = g.cursor;
    g.lineValue = static_cast<int16_t>(GetLimitPoint(g.cursor, g.curve, g.channel));
    return;
  }
  g.action = 1;
  // Uses the value stored at the first press, so the line starts from that level even if the start
  // point was edited in between. The pending state is cleared only afterwards, because the call
  // needs it.
  InterpolateLimitLine(g.curve, g.channel, g.lineStart, g.lineValue, g.cursor);
  g.lineStart = -1;
  g.lineValue = -1;
}

// Used when limits are centred or reset as a whole. Unlike PointEditPrologue, which can set
// g_RefIncluded, it clears the smoothing records of the channel and keeps only the present
// g_DSmooth value as the reference.
void SmoothingBookkeeping() {
  const GraphState& g = G();
  const int s = g.system;
  const int ch = g.channel;
  if (ch < 0 || ch >= kChannels) return;
  g_DataSmoothed[s][ch] = 0;
  g_RSmooth[s][ch] = 0;
  g_RefIncluded[ch] = 0;
  g_MeasSmooth[ch] = 0;
  g_RefDataSmooth[ch] = g_DSmooth[s][ch];
}

void CentreLimits(Canvas& dc, int displayVariant) {
  GraphState& g = G();
  SmoothingBookkeeping();
  g.redraw = 1;
  g.lineStart = -1;
  g.drawMode = 0;
  // The loop selects curves 1 and 2 in turn, so the user's selection is kept here and put back
  // afterwards.
  const int16_t selected = g.curve;
  for (int id : {1, 2}) {
    g.curve = static_cast<int16_t>(id);
    CenterLimitCurve(id, g.channel);
    Redraw(dc, 0, g.channel, id, 2, -1, displayVariant);
  }
  g.readout = 0;
  g.curve = selected;
  // Set after the loop, which redraws with an action of its own, so that PostCommand finds 1 for
  // the final painting.
  g.action = 1;
}

// Shifts a curve by 4096 (to 0 or to 4095 everywhere) and erases its old trace.
void ResetCurve(Canvas& dc, int id, bool up, int displayVariant) {
  GraphState& g = G();
  g.curve = static_cast<int16_t>(id);
  if (up)
    ShiftCurveUp(g.channel, id, 4096);
  else
    ShiftCurveDown(g.channel, id, 4096);
  Redraw(dc, 0, g.channel, id, 2, -1, displayVariant);
}

void LowLimitOff(Canvas& dc, int displayVariant) {
  GraphState& g = G();
  g_EditOffset = 0;
  g.redraw = 1;
  g.lineStart = -1;
  // At 0 the low limit cannot be undercut by a level word of 0..4095. In three-limit mode channel
  // A has two more low limits, 21 and 23, which are moved the same way.
  ResetCurve(dc, 2, false, displayVariant);
  if (ThreeLimit(g.system) && g.channel == 0) {
    ResetCurve(dc, 21, false, displayVariant);
    ResetCurve(dc, 23, false, displayVariant);
    ForgetMarkers();
    g_CursorSaved = 0;
    g.drawMode = 0;
    g.drawArg = 2;
    // The full redraw that follows draws every limit again.
    g.action = 1;
    g.readout = 0;
    return;
  }
  g.action = 1;
  g.drawMode = 0;
  g.readout = 0;
}

void ResetChannelLimit(Canvas& dc, int displayVariant) {
  GraphState& g = G();
  g_EditOffset = 0;
  g.redraw = 1;
  g.lineStart = -1;
  SmoothingBookkeeping();
  g.drawMode = 0;
  // The upper limits go to 0 and the lower ones to 4095, so each pair ends up crossed. This is the
  // opposite of LowLimitOff, which moves the lower limits to 0. Curves 20 to 23 are touched only
  // for channel A in three-limit mode.
  if (ThreeLimit(g.system) && g.channel == 0) {
    ResetCurve(dc, 20, false, displayVariant);
    ResetCurve(dc, 21, true, displayVariant);
    ResetCurve(dc, 22, false, displayVariant);
    ResetCurve(dc, 23, true, displayVariant);
  }
  ResetCurve(dc, 1, false, displayVariant);
  ResetCurve(dc, 2, true, displayVariant);
  g.readout = 0;
  g.action = 1;
}

// --- Sub-windows --------------------------------------------------------------

bool SubWindowAllowed(int command) {
  const GraphState& g = G();
  const int ch = g.channel;
  // The resonance window needs a valid channel C (index 2) and the polarity window a valid channel
  // A. Gain adjustment is refused for channel C, for linear and SPL channels, and once the data
  // are compensated. Commands not listed are allowed.
  switch (command) {
    case kCmdResonanceTest: return g_ChValid[0][2] == 1 && g_Measured == 1;
    case kCmdGainAdjust:
      return ch >= 0 && ch < kChannels && g_ChLinLog[0][ch] == 0 && ch != 2 && g_ChSpl[0][ch] == 0 &&
             g_Measured != 0 && g_DataCompensated == 0;
    case kCmdPolarityWindow: return g_ChValid[g.system][0] == 1 && g_Measured == 1 && g_PulsOn[g.system] > 0;
    default: return true;
  }
}

void OpenSubWindow(int command) {
  GraphState& g = G();
  // A refused command leaves before redraw is set, so PostCommand paints nothing and a pending
  // line stays pending.
  if (!SubWindowAllowed(command)) return;
  g_EditOffset = 0;
  g.readout = 0;
  g.redraw = 1;
  g.lineStart = -1;
  // The scale window is opened with g_CursorSaved still standing; its own case clears the value
  // after the window returns.
  if (command != kCmdScaleWindow) g_CursorSaved = 0;
  GraphCommandHooks& h = g_GraphCommandHooks;
  switch (command) {
    case kCmdCurveConvert:
      if (h.showConvertWindow) h.showConvertWindow(g.channel, g.cursor, 1);
      break;
    case kCmdScaleWindow: {
      // The scale window may leave another channel in g_Graph, so the selected one is restored
      // after the call.
      const int16_t channel = g.channel;
      if (h.showScaleWindow) h.showScaleWindow();
      g.channel = channel;
      g_CursorSaved = 0;
      break;
    }
    case kCmdToleranceCurve:
      if (h.showToleranceWindow) h.showToleranceWindow();
      break;
    case kCmdResonanceTest:
      if (h.showResonanceWindow) h.showResonanceWindow();
      break;
    case kCmdGainAdjust:
      if (h.showGainAdjustWindow) h.showGainAdjustWindow();
      break;
    case kCmdPolarityWindow:
      if (h.showPulseWindow) h.showPulseWindow();
      break;
    default: break;
  }
  if (g_CursorSaved > 0) g_CursorSaved = 0;
  ForgetMarkers();
  // Keeps PostCommand from drawing the curves again; it still draws the legend.
  g.redrawn = 1;
}

// --- Hide -----------------------------------------------------------------

void ToggleHide(Canvas& dc, int displayVariant) {
  GraphState& g = G();
  const int s = g.system;
  // Without any reference curve there is nothing to hide. The command then ends before redraw is
  // set and changes no state.
  if (!(g_HasCompCurve[s] == 1 || g_HasMasterComp[s] == 1 || g_HasMasterData[s] == 1 || g_HasBestFitRef == 1)) return;
  g.redraw = 1;
  g.hide = static_cast<int16_t>(1 - g.hide);
  g_EditOffset = 0;
  g.drawMode = 0;
  if (g.hide == 0) {
    g.action = 8;
    // A hidden reference curve cannot stay selected.
    if (g.curve == 5 || g.curve == 12 || g.curve == 13 || g.curve == 19) g.curve = 1;
  }
  // The reference curves belong to channel A.
  RedrawGraphCurves(dc, 0, g.drawArg, g.cursor, 0, g.curve, g.zoom, 1, g.action, g.hide, g.group, g.lineStart,
                    displayVariant, 0);
  // The curves have just been drawn here, so the action is used up and redrawn tells PostCommand
  // not to draw them twice.
  g.action = 0;
  g.drawMode = 3;
  g.redrawn = 1;
}

// --- Recalibration of the compensation curve --------------------------------

// Worst class of the difference between the new curve n and the stored
// compensation c: 0 within 3 dB (or x1.41), 1 within 6 dB (x2), 2 beyond.
int ChangeClass(const int16_t* n, const int16_t* c, int points, bool linear) {
  // The worst point decides, and the loop ends at the first class 2 because nothing can exceed it.
  // No points give class 0.
  int worst = 0;
  for (int i = 0; i < points && worst < 2; ++i) {
    const double nv = n[i];
    const double cv = c[i];
    int k = 0;
    if (linear) {
      // Against a stored word of 1000, a new 2000 or 500 is class 2, 1500 is class 1 and 900 is
      // class 0.
      if (nv >= 2.0 * cv || nv <= 0.5 * cv)
        k = 2;
      else if (nv >= 1.41 * cv || nv <= 0.71 * cv)
        k = 1;
    } else {
      // Logarithmic words are compared by difference, with 308 words for 6 dB, or about 51 per dB.
      // A difference of 308 is still class 1 and 309 is class 2; 154 is already class 1 and 153 is
      // class 0.
      const int d = n[i] - c[i];
      if (d > 308 || d < -308)
        k = 2;
      else if (d >= 154 || d <= -154)
        k = 1;
    }
    worst = std::max(worst, k);
  }
  return worst;
}

void Recalibrate(host::Window window) {
  GraphState& g = G();
  // Recalibration is enabled by an n or N as the second character of this entry; anything else
  // ends the command before a redraw is requested.
  const char second = g_SwConfig[SwConfig::UserPassword][1];
  if (second != 'n' && second != 'N') return;
  g.redraw = 1;
  const int s = g.system;
  if (g_HasCompCurve[s] != 1) return;
  // In a chain with the first test on show, the curve of that test is the source; otherwise it is
  // input_bak_a. The choice must match what the user sees, because it becomes the new
  // compensation.
  const int16_t* n = (g_ChainOn == 1 && g_ShowFirstTest == 1) ? input_bak_a2 : input_bak_a;
  if (!n || !co_curve || !input_data) return;
  int16_t* c = co_curve + s * kRow;
  const int points = Points(s);
  // Every way out from here leaves the curves as drawn.
  g.redrawn = 1;
  const int k = ChangeClass(n, c, points, g_ChLinLog[s][0] == 1);
  if (k == 2) {
    // A change beyond 6 dB is refused with a warning when the lock is on and can be confirmed when
    // it is off. An entry that is neither on nor off ends the command silently.
    if (IsOn(SwConfig::UserLock)) {
      ShowWarning(window, "Compensate - calibrate change is > 6 db. Go to \n'2) SETUP/CHANGE PARAMETERS'");
      return;
    }
    if (!IsOff(SwConfig::UserLock)) return;
    // An answer of 0 means go on; any other value leaves the stored compensation as it was.
    if (AskYesNoParent("\n\nCompensate - calibrate change is > 6 db.", "Do You want to continue.", window) != 0) return;
  } else if (k == 1) {
    if (AskYesNoParent("\n\nCompensate - calibrate change is > 3 db.", "Do You want to continue.", window) != 0) return;
  }
  const auto& enterUserKey = g_GraphCommandHooks.enterUserKey;
  // The last gate before anything is overwritten: a missing hook counts as a refusal, just like a
  // returned 0.
  if (!enterUserKey || enterUserKey(window) == 0) return;
  // The data and the compensation row both take the new curve, so ApplyCompensation below works on
  // the same words in both. The row must be filled before WriteCurveRecord is called.
  for (int i = 0; i < points; ++i) {
    input_data[i] = n[i];
    c[i] = n[i];
  }
  g_HasCompCurve[s] = 1;
  if (WriteCurveRecord(g_TypeName[s], 0, 20) == 1) ShowFatalError("-gfx2 1, ERROR in write O6CURVE.DBF file !!!");
  // A curve that did not reach the file is not reported as stored.
  if (g_dbCurve && d4flush(g_dbCurve) != 0) ShowFatalError("-gfx2 1, ERROR in write O6CURVE.DBF file !!!");
  ApplyCompensation(s, points, 0);
}

// --- Cursor -----------------------------------------------------------------

void FastCursor(Canvas& dc) {
  GraphState& g = G();
  // The text is erased by writing it again in white on white. redraw is not set here, so switching
  // the speed does not repaint the curves.
  if (g.fast == 0) {
    g.fast = 1;
    dc.Text(94, 1, kFastCursorText, kWhite, kReadoutBack);
  } else {
    g.fast = 0;
    dc.Text(94, 1, kFastCursorText, kWhite, kWhite);
  }
}

void CursorStep(int delta) {
  GraphState& g = G();
  g_EditOffset = 0;
  g.redraw = 1;
  const int n = Points(g.system);
  int c = g.cursor + delta;
  // A step past an end lands on the opposite end and the remainder is dropped: with 200 points,
  // 195 plus 10 gives 0 and 3 minus 10 gives 199. An empty curve holds the cursor at 0.
  if (n <= 0)
    c = 0;
  else if (c < 0)
    c = n - 1;
  else if (c >= n)
    c = 0;
  g.cursor = static_cast<int16_t>(c);
}

void ZoomIn(int mode) {
  GraphState& g = G();
  // Stored as channel plus one because 0 means no zoom; channel C (index 2) gives 3.
  g.zoom = static_cast<int16_t>(g.channel + 1);
  g.redraw = 1;
  g.drawMode = 0;
  if (mode == kGraphModeLimit) {
    g.drawMode = 1;
    if (g.channel >= 0 && g.channel < 4) {
      g_RangeStartMark[g.channel] = -1;
      g_RangeEndMark[g.channel] = -1;
    }
  }
  g.redrawn = 1;
}

// Tells whether the pulse markers may be forgotten by a zoom-out or a redraw: in edit mode, and in
// run mode only after a polarity failure. In other cases their records are left standing.
bool PulseMarkersOwned(int mode) { return mode == kGraphModeEdit || (mode == kGraphModeRun && g_PolarityFail != 0); }

void ZoomOut(int mode) {
  GraphState& g = G();
  g.zoom = 0;
  g.redraw = 1;
  g_MarkResStartPane = -1;
  g_MarkResEndPane = -1;
  if (PulseMarkersOwned(mode)) {
    g_MarkPulsStart = -1;
    g_MarkPulsEnd = -1;
  }
  if (g_CursorSaved > 0) g_CursorSaved = 0;
  g.redrawn = 1;
}

// --- Edit commands ----------------------------------------------------------

void EditCommand(Canvas& dc, int command, int displayVariant) {
  GraphState& g = G();
  const bool fast = g.fast != 0;
  // By the scale used in ChangeClass, 8 words are about 0.16 dB and 80 words about 1.6 dB on a
  // logarithmic channel.
  const int levelStep = fast ? 80 : 8;
  const int pointStep = fast ? 10 : 1;
  switch (command) {
    case kCmdPointUp:
    case kCmdPointDown:
      // Runs before the curve is changed, as in the other moves. Up and Down do not reset
      // g_EditOffset, so repeated presses add up: three slow presses up give 24.
      PointEditPrologue();
      if (command == kCmdPointUp) {
        AddToEditOffset(levelStep);
        RaiseLimitPoint(g.curve, g.channel, g.cursor, levelStep);
      } else {
        AddToEditOffset(-levelStep);
        LowerLimitPoint(g.curve, g.channel, g.cursor, levelStep);
      }
      MarkCursorPoint(g.cursor);
      g.drawMode = 1;
      g.action = 3;
      g.readout = 0;
      break;
    case kCmdPointLeft:
      PointEditPrologue();
      g_EditOffset = 0;
      // The cursor takes the position returned by the shift, so it follows the moved point.
      // Actions 5 and 7 stand for a slow and a fast step left, 4 and 6 for the same steps right.
      g.cursor = ShiftLimitLeft(g.curve, g.channel, g.cursor, pointStep);
      g.action = fast ? 7 : 5;
      g.drawMode = 1;
      g.readout = 0;
      break;
    case kCmdPointRight:
      PointEditPrologue();
      g_EditOffset = 0;
      g.cursor = ShiftLimitRight(g.curve, g.channel, g.cursor, pointStep);
      g.action = fast ? 6 : 4;
      g.drawMode = 1;
      g.readout = 0;
      break;
    case kCmdLine: StraightLine(); break;
    case kCmdMoveUp:
    case kCmdMoveDown:
      PointEditPrologue();
      // A whole-curve move ends the sum of the point lifts, and it is the edit that sets readout
      // to 1 where the others set 0.
      g_EditOffset = 0;
      if (command == kCmdMoveUp)
        ShiftCurveUp(g.channel, g.curve, levelStep);
      else
        ShiftCurveDown(g.channel, g.curve, levelStep);
      g.readout = 1;
      g.drawMode = 1;
      g.action = 1;
      break;
    case kCmdCentreLimits: CentreLimits(dc, displayVariant); break;
    case kCmdLowLimitOff: LowLimitOff(dc, displayVariant); break;
    case kCmdResetChannelLimit: ResetChannelLimit(dc, displayVariant); break;
    case kCmdMovePartLeft: {
      PointEditPrologue();
      // A part move drops a pending line but, unlike the single-point moves, keeps g_EditOffset
      // and the edit marks.
      g.lineStart = -1;
      ShiftLimitSpanLeft(g.curve, g.channel, g.cursor, pointStep);
      // The span is shifted from the old cursor first, then the cursor follows. It stops at the
      // edge instead of wrapping as in CursorStep: 4 minus 10 gives 0.
      g.cursor = static_cast<int16_t>(std::max(g.cursor - pointStep, 0));
      g.action = fast ? 7 : 5;
      g.drawMode = 1;
      g.readout = 0;
      break;
    }
    case kCmdMovePartRight: {
      PointEditPrologue();
      g.lineStart = -1;
      ShiftLimitSpanRight(g.curve, g.channel, g.cursor, pointStep);
      // The outer limit of 0 covers an empty curve, whose last index would otherwise be -1.
      const int last = std::max(Points(g.system) - 1, 0);
      g.cursor = static_cast<int16_t>(std::min(g.cursor + pointStep, last));
      g.action = fast ? 6 : 4;
      g.drawMode = 1;
      g.readout = 0;
      break;
    }
    case kCmdCurveConvert:
    case kCmdScaleWindow:
    case kCmdToleranceCurve:
    case kCmdResonanceTest:
    case kCmdGainAdjust:
    case kCmdPolarityWindow: OpenSubWindow(command); break;
    default: break;
  }
}

void RunCommand(Canvas& dc, host::Window window, int mode, int command, int displayVariant) {
  GraphState& g = G();
  switch (command) {
    case kCmdFastCursor: FastCursor(dc); return;
    case kCmdCursorLeft: CursorStep(g.fast ? -10 : -1); return;
    case kCmdCursorRight: CursorStep(g.fast ? 10 : 1); return;
    case kCmdNextCurve: SelectCurve(dc, mode, true, displayVariant); return;
    case kCmdPreviousCurve: SelectCurve(dc, mode, false, displayVariant); return;
    case kCmdNextChannel:
      // While one channel is zoomed the step is ignored, so the selected channel stays the one
      // that g.zoom was set from.
      if (g.zoom == 0) NextChannel(dc, displayVariant);
      return;
    case kCmdZoomIn: ZoomIn(mode); return;
    case kCmdZoomOut: ZoomOut(mode); return;
    default: break;
  }
  if (command == kCmdHide || command == kCmdPower) {
    if (mode != kGraphModeEdit && mode != kGraphModeRun) return;
    if (command == kCmdHide) {
      ToggleHide(dc, displayVariant);
    } else {
      // The power command changes no curve here; with both flags set, PostCommand skips the curves
      // and goes on to the legend.
      g_EditOffset = 0;
      g.redraw = 1;
      g.redrawn = 1;
    }
    return;
  }
  if (command == kCmdCalibrate) {
    if (mode == kGraphModeRun) Recalibrate(window);
    return;
  }
  // This relies on the numeric order of the command codes: an edit command numbered outside
  // kCmdPointUp..kCmdPolarityWindow never reaches EditCommand.
  if (mode == kGraphModeEdit && command >= kCmdPointUp && command <= kCmdPolarityWindow)
    EditCommand(dc, command, displayVariant);
}

void PostCommand(Canvas& dc, int mode, int displayVariant) {
  GraphState& g = G();
  // Handlers ask for painting by setting redraw to 1; with any other value nothing below is drawn.
  if (g.redraw != 1) return;
  // The marker records are forgotten before the redraw so that it draws them anew. The action is
  // cleared afterwards because it applies to one painting only.
  if (g.redrawn == 0) {
    if (PulseMarkersOwned(mode)) {
      g_MarkPulsStart = -1;
      g_MarkPulsEnd = -1;
    }
    g_MarkResStartPane = -1;
    g_MarkResEndPane = -1;
    RedrawGraphCurves(dc, g.drawMode, g.drawArg, g.cursor, g.channel, g.curve, g.zoom, 1, g.action, g.hide, g.group,
                      g.lineStart, displayVariant, 0);
    g.action = 0;
  }
  DrawCurveLegend(g.curve, dc, g.channel);
  if (g.replaceText == 1) ShowReplaceLimitText(dc, mode);
  if (mode == kGraphModeRun && g_FreqMove[g.system] == 1 && input_data) {
    const int index = std::clamp<int>(g_SenFreqIndex, 0, WorkBuffers::kInputRow - 1);
    const int v = input_data[index];
    // The subtraction is done in 64 bits and then clamped, so a large g_FitShift cannot overflow
    // before the value is brought into the level range.
    FormatLevelReadout(dc, v, ClampLevelWord(int64_t{v} - g_FitShift));
  }
}

}  // namespace

void DoGraphCommand(Canvas& dc, host::Window window, int mode, int command, int displayVariant) {
  GraphState& g = G();
  g.system = static_cast<int16_t>(ActiveSystem());
  g.drawArg = 0;
  g.redrawn = 0;
  // The canvas takes its colours with every text, so there is no drawing
  // state of the context to keep and restore around the command.
  if (mode == kGraphModeEdit &&
      (command == kCmdNextCurve || command == kCmdPreviousCurve || command == kCmdPointUp || command == kCmdPointDown)) {
    // Cleared before the command runs, so after Up or Down the mark of that press is the only one
    // left among the curve's points. The bound keeps the loop inside the mark array.
    const int n = std::min<int>(g_Points[g.system], kEditMarks);
    for (int i = 0; i < n; ++i) g_EditMarks[i] = 0;
  }
  RunCommand(dc, window, mode, command, displayVariant);
  PostCommand(dc, mode, displayVariant);
}

uint16_t ReadKeyCombination(const std::set<int>& held) {
  auto down = [&held](int key) { return held.count(key) != 0; };
  // Control is handled first and on its own: with Control held, P or a letter from the table below
  // gives 0, not its usual code.
  if (down(Qt::Key_Control)) {
    if (down(Qt::Key_Right)) return 0x74;
    if (down(Qt::Key_Left)) return 0x49;
    if (down(Qt::Key_End)) return 0x75;
    if (down(Qt::Key_PageDown)) return 0x76;
    if (down(Qt::Key_Home)) return 0x77;
    return 0;
  }
  if (down(Qt::Key_P)) return 0x50;
  // Later keys of the list win over earlier ones.
  static constexpr struct {
    int key;
    uint16_t code;
  } kKeys[] = {{Qt::Key_H, 0x48}, {Qt::Key_W, 0x57},     {Qt::Key_G, 0x47},    {Qt::Key_R, 0x52},
               {Qt::Key_T, 0x54}, {Qt::Key_S, 0x53},     {Qt::Key_C, 0x43},    {Qt::Key_Right, 0x4D},
               {Qt::Key_Left, 0x4B}, {Qt::Key_PageDown, 0x33}};
  // The loop returns at the first table entry that is held, so the order of the table sets the
  // priority: with C and Right both down the result is 0x43.
  for (const auto& k : kKeys)
    if (down(k.key)) return k.code;
  return 0;
}

void ResetGraphCommandState() {
  // This also drops the installed hooks, so they have to be set again after a reset. g_Graph
  // itself is not touched here.
  g_GraphCommandHooks = GraphCommandHooks{};
  g_Measured = 0;
  g_DataCompensated = 0;
  std::fill(std::begin(g_RefDataSmooth), std::end(g_RefDataSmooth), int16_t{0});
  std::fill(std::begin(g_RefIncluded), std::end(g_RefIncluded), int16_t{0});
  std::fill(std::begin(g_MeasSmooth), std::end(g_MeasSmooth), int16_t{0});
  g_ShowFirstTest = 0;
}
