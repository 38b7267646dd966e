#pragma once
// The curve renderer of every graph view: one call draws everything inside
// one pane (the measured curve, green inside its limits and red outside, the
// limit, reference, statistics and tolerance curves, the pulse response,
// the marker lines and the cursor cross). Cursor steps and edits redraw
// incrementally: changed segments are overdrawn in the background colour,
// the segments of the selected curve are kept so they can be erased, and
// the screen under the cursor cross is saved so the cross can be removed.

#include <cstdint>

#include "measure/canvas.h"

constexpr int kRendererPoints = 250;

// Segment i of the selected curve as last drawn.
struct HighlightSegments {
  int16_t x1[kRendererPoints];
  int16_t y1[kRendererPoints];
  int16_t x2[kRendererPoints];
  int16_t y2[kRendererPoints];
};
extern HighlightSegments g_HighlightSegments;
// Owner of the stored segments: the channel 0..3 for the limits (0 for the
// second and third limits), 9 minimum, 10 mean and both sigma curves, 11
// maximum, 19 user reference; 5 names no stored curve.
extern int16_t g_HighlightedCurveId;

// The cursor cross and the box around it.
struct CursorBox {
  int16_t crossX = 0;
  int16_t crossY = 0;
  int16_t left = 0;
  int16_t right = 0;
  int16_t top = 0;
  int16_t bottom = 0;
};
extern CursorBox g_CursorBox;
// The screen under the cursor box (100 x 100 pixels); g_CursorSaved
// (measure_state.h) counts the copies not yet put back.
constexpr int kCursorBitmapSize = 100;
extern PixelPatch g_CursorBitmap;

// Marker records besides g_MarkResStart, g_MarkResEnd, g_MarkPulsStart and
// g_MarkPulsEnd (measure_state.h): the point index of the line last drawn,
// -1 = none.
extern int16_t g_MarkResStartPane;  // zoom of the call that drew the line
extern int16_t g_MarkResEndPane;
extern int16_t g_RangeStartMark[4];
extern int16_t g_RangeEndMark[4];
// The x at which each marker line was drawn.
enum MarkerSlot : int {
  kMarkerPulsStart = 0,
  kMarkerPulsEnd = 1,
  kMarkerResStart = 2,
  kMarkerResEnd = 3,
  kMarkerRangeStart = 4,  // + channel
  kMarkerRangeEnd = 8,    // + channel
  kMarkerSlots = 12,
};
extern int16_t g_MarkerX[kMarkerSlots];
// The zoom of the last curve redraw (the panes drawn so far).
extern int16_t g_DrawnPaneCount;

// Inputs that the views set and the renderer reads.
constexpr int kStatCurveRows = 45;
// Per-point statistics of a statistics run: rows ch minimum, 9 + ch
// maximum, 18 + ch mean, 27 + ch mean + k sigma, 36 + ch mean - k sigma.
extern int16_t g_StatCurves[kStatCurveRows][kRendererPoints];
extern int16_t g_ReplaceRangeStart[4];  // limit replacement range of the limit window
extern int16_t g_ReplaceRangeEnd[4];
extern int16_t g_ReferenceMode;         // 1 while the reference window measures
extern int16_t g_SkipFullRepaint;       // 1 = the next paint redraws only the curves

// Writes the readout of the cursor point (channel, point index, display
// word): FormatFrequencyReadout unless replaced (null: no readout).
using CursorReadoutFn = void (*)(Canvas& dc, int channel, int point, int displayWord);
extern CursorReadoutFn g_CursorReadout;

// The arguments of one pane's drawing.
struct CurveDrawArgs {
  int16_t paneChannel = 0;
  int16_t drawMode = 0;
  int16_t cursor = 0;
  int16_t curve = 0;
  int16_t restoreCursor = 0;
  int16_t currentChannel = 0;
  int16_t paneIndex = 0;
  int16_t zoom = 0;
  int16_t action = 0;
  int16_t hide = 0;
  int16_t group = 0;
  int16_t lineStart = -1;
  int16_t displayVariant = 0;
  int16_t noCursorBox = 0;
};

// Draws one pane of g_GraphLayout (the whole frame when zoom > 0).
void DrawChannelCurves(Canvas& dc, const CurveDrawArgs& args);
void DrawChannelCurves(Canvas& dc, int paneChannel, int drawMode, int cursor, int curve, int restoreCursor,
                       int currentChannel, int paneIndex, int zoom, int action, int hide, int group, int lineStart,
                       int displayVariant, int noCursorBox);

// Display word (0..4095) of point i of a curve id of channel ch, system s;
// 0 for an id without a curve, a point outside the curve or buffers not
// allocated.
int16_t GetCurvePoint(int i, int ch, int s, int id);

// Pixel positions of the pane being drawn.
struct PaneGeometry {
  int L = 0, R = 0, T = 0, B = 0;
  int points = 0;
  double dx = 0;
  double dy = 0;
  int X(int i) const;
  int Y(int d) const;
};
PaneGeometry ComputePaneGeometry(int zoom, int paneIndex, int points);

// Records segment i of the selected curve (when curve is the own id).
void StoreSegment(int i, int ownId, int curve, int x1, int y1, int x2, int y2, int channel);
// The cross at (x, y) and its box, at most 26 x 20 pixels, clipped to the pane.
void SetCursorBox(int x, int y, int L, int R, int T, int B);
// Draws the stored segments of the selected curve in the background colour.
void EraseHighlightedCurve(Canvas& dc);
// Puts the screen under the cursor box back when a copy is held.
void RestoreCursorBackground(Canvas& dc, int noCursorBox);
// Writes the legend text of the selected curve at (1, 1).
void DrawCurveLegend(int curve, Canvas& dc, int channel);
// The id to select after a step (direction 0 next, 1 previous) from the
// proposed id in the statistics views; when no curve of the channel's ring
// is shown, the selection stays (the id before the step).
int StepSelectedCurve(int direction, int id, int channel);

// Limit accessors of the graph commands, on the rows of test system 0.
int GetLimitPoint(int i, int id, int channel);
// Writes a straight line from point a (value va) to point b into the limit.
void InterpolateLimitLine(int id, int channel, int a, int va, int b);
// Sets the upper (1) or lower (2) limit to 2047 after keeping its old trace.
void CenterLimitCurve(int id, int channel);
// Forgets the range marker lines so that they are drawn anew.
void ResetRangeMarkers();

// Start values of the renderer state.
void ResetRendererState();
