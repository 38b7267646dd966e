/*
 * Draws one pane of the measurement graph: the measured trace, limits, reference and statistics
 * curves, marker lines and the cursor cross. DrawChannelCurves first erases what moved, then walks
 * the points, fetching display words through GetCurvePoint and turning them into pixels through
 * PaneGeometry. It records marker positions, the segments of the selected curve and the cursor box
 * in globals, from which later calls erase what is on the screen. A drawn cross blocks the next
 * one until g_CursorSaved is back at 0, normally through RestoreCursorBackground. The remaining
 * functions step the curve selection and edit the limit rows of system 0.
 */
#include "measure/renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/work_buffers.h"
#include "data/curve_records.h"
#include "measure/curve_edit.h"
#include "measure/graph_layout.h"
#include "measure/graph_state.h"
#include "measure/level.h"
#include "measure/measure_state.h"

HighlightSegments g_HighlightSegments{};
// 5 lies outside the ids that RestoreCursorBackground accepts, so nothing is copied back to the
// screen before a segment of a limit or statistics curve has been stored.
int16_t g_HighlightedCurveId = 5;
CursorBox g_CursorBox;
PixelPatch g_CursorBitmap;
// Zoom value under which the resonance lines were last drawn. A change of zoom moves the line to
// another x, so it has to be drawn again even when its point index stays the same.
int16_t g_MarkResStartPane = -1;
int16_t g_MarkResEndPane = -1;
// Point index of the range line now on the screen, by channel. g_ReplaceRangeStart and
// g_ReplaceRangeEnd hold the wanted index, and a difference between the two triggers erasing and
// redrawing.
int16_t g_RangeStartMark[4] = {-1, -1, -1, -1};
int16_t g_RangeEndMark[4] = {-1, -1, -1, -1};
int16_t g_MarkerX[kMarkerSlots] = {};
// Stored words, not display words. GetCurvePoint adds the channel to a block offset: minimum 0,
// maximum 9, mean 18, mean plus sigma 27, mean minus sigma 36. The mean of channel 2 is therefore
// row 20.
int16_t g_StatCurves[kStatCurveRows][kRendererPoints] = {};
int16_t g_ReplaceRangeStart[4] = {-1, -1, -1, -1};
int16_t g_ReplaceRangeEnd[4] = {-1, -1, -1, -1};
int16_t g_ReferenceMode = 0;
int16_t g_SkipFullRepaint = 0;
CursorReadoutFn g_CursorReadout = &FormatFrequencyReadout;
int16_t g_DrawnPaneCount = 0;

namespace {

constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kPurple{159, 0, 159};
constexpr Rgb kTeal{0, 159, 159};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBrown{159, 95, 79};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kCyan{0, 255, 255};
constexpr Rgb kMagenta{255, 0, 255};
constexpr Rgb kLegendGrey{63, 63, 63};

// The pens of one call.
struct Pens {
  // The background pens copy g_GraphBackColor when the struct is built, so a Pens object must not
  // outlive a change of that colour. The dashed ones erase marker lines in the style they were
  // drawn with.
  Pen back{g_GraphBackColor, PenStyle::Solid};
  Pen backDash{g_GraphBackColor, PenStyle::Dash};
  Pen backDashDot{g_GraphBackColor, PenStyle::DashDot};
  Pen green{kGreen, PenStyle::Solid};
  Pen red{kRed, PenStyle::Solid};
  Pen blue{kBlue, PenStyle::Solid};
  Pen purple{kPurple, PenStyle::Solid};
  Pen teal{kTeal, PenStyle::Solid};
  Pen white{kWhite, PenStyle::Solid};
  Pen brown{kBrown, PenStyle::Solid};
  Pen brownDash{kBrown, PenStyle::Dash};
  Pen brownDashDot{kBrown, PenStyle::DashDot};
  Pen yellow{kYellow, PenStyle::Solid};
  Pen cyan{kCyan, PenStyle::Solid};
  Pen magenta{kMagenta, PenStyle::Solid};
};

// Saturates instead of wrapping: 40000 becomes 32767, not a negative coordinate.
int16_t S16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

bool IsLimitId(int id) { return id == 1 || id == 2 || (id >= 20 && id <= 23); }

// Row of a limit id in system 0 (the rows the edit operations work on).
int16_t* LimitRowPointer(int id, int ch) {
  if (ch < 0 || ch >= kChannels) return nullptr;
  int16_t* base = (id == 1 || id == 20 || id == 22) ? upper_limit_x : lower_limit_x;
  if (base == nullptr) return nullptr;
  // The second and third limits have one row per system and not one per channel, so for ids 20 to
  // 23 the channel is only range-checked and does not select the row.
  int row = ch;
  if (id == 20 || id == 21) row = WorkBuffers::SecondLimitRow(0);
  if (id == 22 || id == 23) row = WorkBuffers::ThirdLimitRow(0);
  return base + static_cast<size_t>(row) * WorkBuffers::kRow;
}

// Uses the point count of system 0 because LimitRowPointer hands out rows of that system,
// whichever system is active.
int LimitPoints() { return std::clamp<int>(g_Points[0], 0, kRendererPoints); }

void Readout(Canvas& dc, int ch, int i, int d) {
  if (g_CursorReadout != nullptr) g_CursorReadout(dc, ch, i, d);
}

// The segments that an incremental redraw touches: [first, last] of the
// segment indices, already limited to the curve.
struct SegmentRange {
  // The default 0 to -1 is the empty range: a loop over it does not run and Contains is false.
  int first = 0;
  int last = -1;
  bool Contains(int i) const { return i >= first && i <= last; }
};

// With 100 segments and the cursor at 0, the range -1 to 1 becomes 0 to 1. A range wholly past
// either end comes out with first above last and so counts as empty.
SegmentRange Clip(int first, int last, int segments) {
  return SegmentRange{std::max(first, 0), std::min(last, segments - 1)};
}

// Segments of the old trace to erase, by the action.
SegmentRange EraseRange(int action, int cursor, int E, int segments) {
  // Actions 0 and 1 fall to the empty range because they draw without an old trace to remove.
  // Action 2 erases the whole curve, and DrawRange has no case for it, so no limit segment is
  // drawn in its place.
  switch (action) {
    case 2: return Clip(0, segments - 1, segments);
    case 3: return Clip(cursor - 1, cursor + 1, segments);
    case 4: return Clip(E, E + 2, segments);
    case 5: return Clip(E - 2, E - 1, segments);
    case 6: return Clip(E, E + 10, segments);
    case 7: return Clip(E - 11, E - 1, segments);
    default: return SegmentRange{};
  }
}

// Segments of a limit to draw, by the action.
SegmentRange DrawRange(int action, int cursor, int E, int segments) {
  // For actions 4, 6 and 7 the range covers at least the segments that EraseRange removes for the
  // same action, so no gap stays in the curve. Keep the two switches in step.
  switch (action) {
    case 0:
    case 1: return Clip(0, segments - 1, segments);
    case 3:
    case 5: return Clip(cursor - 1, cursor + 1, segments);
    case 4: return Clip(E - 1, E + 2, segments);
    case 6: return Clip(E - 1, E + 10, segments);
    case 7: return Clip(E - 11, E, segments);
    default: return SegmentRange{};
  }
}

// Only the first character of the setting counts.
bool UserMode() { return g_SwConfig[SwConfig::BestFitReference][0] == 'U'; }

// Bundles what the segment helpers share. It holds references to the canvas, arguments and pens,
// so it is valid only while DrawChannelCurves runs.
struct Call {
  Canvas& dc;
  const CurveDrawArgs& a;
  const Pens& pens;
  PaneGeometry g;
  int s = 0;
  int N = 0;
};

// A segment of a reference curve (compensation, master compensation,
// master), drawn with the caller's pen.
void DrawReferenceSegment(Call& c, int d0, int d1, int i, const Pen& pen, int ownId) {
  const CurveDrawArgs& a = c.a;
  // N points give N - 1 segments. The last point draws no line but can still carry the cursor,
  // which is why the cursor test below stands outside this condition.
  if (i < c.N - 1 && (a.drawMode < 2 || a.curve == ownId))
    c.dc.Line(pen, c.g.X(i), c.g.Y(d0), c.g.X(i + 1), c.g.Y(d1));
  if (a.curve == ownId && a.cursor == i && a.noCursorBox == 0) {
    SetCursorBox(c.g.X(i), c.g.Y(d0), c.g.L, c.g.R, c.g.T, c.g.B);
    Readout(c.dc, 0, i, d0);
  }
}

// A segment of a limit curve.
void DrawSelectedSegment(Call& c, int d0, int d1, int i, int readoutChannel, int ownId) {
  const CurveDrawArgs& a = c.a;
  // Later assignments win: the colour of the limit pair first, then magenta for the stretch
  // between lineStart and the cursor. With lineStart 10 and cursor 14, or the reverse, segments 10
  // to 13 are magenta.
  const Pen* pen = &c.pens.yellow;
  if (ownId == 20 || ownId == 21) pen = &c.pens.cyan;
  if (ownId == 22 || ownId == 23) pen = &c.pens.magenta;
  if (a.lineStart >= 0 && a.curve == ownId && i >= std::min<int>(a.lineStart, a.cursor) &&
      i < std::max<int>(a.lineStart, a.cursor))
    pen = &c.pens.magenta;
  const int x0 = c.g.X(i), y0 = c.g.Y(d0);
  const int x1 = c.g.X(i + 1), y1 = c.g.Y(d1);
  if (i < c.N - 1 && (a.drawMode < 2 || a.drawMode == 6 || a.curve == ownId)) {
    // An incremental action repaints only the few segments around the edit.
    if (DrawRange(a.action, a.cursor, g_EditFromPoint, c.N - 1).Contains(i)) c.dc.Line(*pen, x0, y0, x1, y1);
  }
  // Stored even when the segment was not repainted, so that EraseHighlightedCurve knows the whole
  // curve and not just the edited part. StoreSegment itself drops curves that are not selected.
  if (i < c.N - 1) StoreSegment(i, ownId, a.curve, x0, y0, x1, y1, readoutChannel);
  if (a.curve == ownId && a.cursor == i) {
    SetCursorBox(x0, y0, c.g.L, c.g.R, c.g.T, c.g.B);
    Readout(c.dc, readoutChannel, i, d0);
    // Keeps the display word under the cursor as the base value while the readout mode is 0.
    if (g_Graph.readout == 0) g_ReadoutBase = static_cast<int16_t>(d0);
  }
}

// A statistics curve or the user reference: drawn whole, its segments
// stored when it is the selected curve, the cursor on it or its aliases.
void DrawStatSegment(Call& c, int d0, int d1, int i, const Pen& pen, int ownId, int alias1, int alias2) {
  const CurveDrawArgs& a = c.a;
  const int x0 = c.g.X(i), y0 = c.g.Y(d0);
  const int x1 = c.g.X(i + 1), y1 = c.g.Y(d1);
  if (i < c.N - 1) {
    c.dc.Line(pen, x0, y0, x1, y1);
    if (a.curve == ownId && a.noCursorBox == 0) StoreSegment(i, ownId, a.curve, x0, y0, x1, y1, a.paneChannel);
  }
  // An alias id places the cursor on this curve but stores no segments, since the storing above
  // compares with the main id only.
  const bool selected = a.curve == ownId || (alias1 >= 0 && a.curve == alias1) || (alias2 >= 0 && a.curve == alias2);
  if (selected && a.cursor == i) {
    SetCursorBox(x0, y0, c.g.L, c.g.R, c.g.T, c.g.B);
    Readout(c.dc, a.paneChannel, i, d0);
  }
}

// A vertical marker line over the pane's height.
void MarkerLine(Call& c, const Pen& pen, int x) { c.dc.Line(pen, x, c.g.T, x, c.g.B); }

// Erases a marker line that moved away from the value in force.
void EraseMovedMarker(Call& c, int16_t& record, int value, int slot, bool startMarker) {
  // A negative record means that no line is on the screen. The line is erased at the x stored when
  // it was drawn, because the wanted index has already changed.
  if (record < 0 || record == value) return;
  MarkerLine(c, startMarker ? c.pens.backDash : c.pens.backDashDot, g_MarkerX[slot]);
  // With a new valid position the record stays as it is, and the point loop overwrites it when it
  // draws the line there.
  if (value < 0) record = -1;
}

bool PulseMarkersShown(const CurveDrawArgs& a, int s) {
  return g_PulsOn[s] > 0 && (a.drawMode == 0 || a.drawMode == 2 || a.drawMode == 7 || a.curve == 16);
}

int PointAt(const int16_t* row, int i) { return row != nullptr ? row[i] : 0; }

}  // namespace

// Both conversions truncate to whole pixels. Y grows downward on the screen, so level 0 lies on B
// and higher levels lie above it.
int PaneGeometry::X(int i) const { return static_cast<int>(L + i * dx); }
int PaneGeometry::Y(int d) const { return static_cast<int>(B - d * dy); }

PaneGeometry ComputePaneGeometry(int zoom, int paneIndex, int points) {
  const PaneRect r = PaneFrame(g_GraphLayout, zoom, paneIndex);
  PaneGeometry g;
  g.L = r.left;
  // One pixel is left free at the top and bottom so that the curves do not paint over the frame
  // lines.
  g.R = r.right;
  g.T = r.top + 1;
  g.B = r.bottom - 1;
  g.points = points;
  // Puts the first point on L and the last on R: a width of 100 pixels and 51 points give dx = 2,
  // and point 50 lies at L + 100. With one point or none dx is 0, which avoids a division by zero.
  g.dx = points > 1 ? static_cast<double>(g.R - g.L) / (points - 1) : 0.0;
  // 4096 levels share the height, so with T = 1 and B = 257 dy is 0.0625 and level 4095 gives
  // 1.0625, cut to 1, still inside the pane.
  g.dy = static_cast<double>(g.B - g.T) / 4096.0;
  return g;
}

int16_t GetCurvePoint(int i, int ch, int s, int id) {
  // Bad indices give 0 instead of reading outside the buffers. The result is a display word,
  // already scaled to the zoom of the pane, and must not be written back as a stored word.
  if (i < 0 || i >= kRendererPoints || ch < 0 || ch >= kChannels || s < 0 || s >= kSystems) return 0;
  const int row = WorkBuffers::kRow;
  const int16_t* src = nullptr;
  int w = 0;
  switch (CanonicalCurveId(id)) {
    case 0:
    case 3:
    case 6:
      // The input rows have their own stride, kInputRow, unlike the curve rows below.
      if (input_data != nullptr) w = input_data[ch * WorkBuffers::kInputRow + i];
      return StoredToDisplayWord(ch, w, s);
    case 1:
    case 7: src = upper_limit_x ? upper_limit_x + WorkBuffers::LimitRow(s, ch) * row : nullptr; break;
    case 2:
    case 8: src = lower_limit_x ? lower_limit_x + WorkBuffers::LimitRow(s, ch) * row : nullptr; break;
    case 5: src = co_curve ? co_curve + s * row : nullptr; break;
    case 9: return StoredToDisplayWord(ch, g_StatCurves[ch][i], s);
    case 10: return StoredToDisplayWord(ch, g_StatCurves[18 + ch][i], s);
    case 11: return StoredToDisplayWord(ch, g_StatCurves[9 + ch][i], s);
    case 14: return StoredToDisplayWord(ch, g_StatCurves[27 + ch][i], s);
    case 15: return StoredToDisplayWord(ch, g_StatCurves[36 + ch][i], s);
    // Curves 12, 17, 18, 19 and 34 are single rows without an offset for system or channel. The
    // two still matter, because they choose the scaling at the end.
    case 12: src = master_ref_curve; break;
    case 13: src = master_co_curve ? master_co_curve + s * row : nullptr; break;
    case 16:
      if (co_out_curve == nullptr) return 0;
      // The id goes along here because this curve is drawn upside down.
      return StoredToDisplayWord(ch, co_out_curve[s * row + i], s, 16);
    case 17: src = upper_tol; break;
    case 18: src = lower_tol; break;
    case 19: src = best_fit_ref_curve; break;
    case 20: src = upper_limit_x ? upper_limit_x + WorkBuffers::SecondLimitRow(s) * row : nullptr; break;
    case 21: src = lower_limit_x ? lower_limit_x + WorkBuffers::SecondLimitRow(s) * row : nullptr; break;
    case 22: src = upper_limit_x ? upper_limit_x + WorkBuffers::ThirdLimitRow(s) * row : nullptr; break;
    case 23: src = lower_limit_x ? lower_limit_x + WorkBuffers::ThirdLimitRow(s) * row : nullptr; break;
    case 34: src = master_ref_test; break;
    default: return 0;
  }
  // A buffer that is not allocated reads as level 0, as do points of unknown ids.
  if (src == nullptr) return 0;
  return StoredToDisplayWord(ch, src[i], s);
}

void DrawChannelCurves(Canvas& dc, int paneChannel, int drawMode, int cursor, int curve, int restoreCursor,
                       int currentChannel, int paneIndex, int zoom, int action, int hide, int group, int lineStart,
                       int displayVariant, int noCursorBox) {
  // Wide arguments are saturated to 16 bits before they reach the drawing code.
  CurveDrawArgs a;
  a.paneChannel = S16(paneChannel);
  a.drawMode = S16(drawMode);
  a.cursor = S16(cursor);
  a.curve = S16(curve);
  a.restoreCursor = S16(restoreCursor);
  a.currentChannel = S16(currentChannel);
  a.paneIndex = S16(paneIndex);
  a.zoom = S16(zoom);
  a.action = S16(action);
  a.hide = S16(hide);
  a.group = S16(group);
  a.lineStart = S16(lineStart);
  a.displayVariant = S16(displayVariant);
  a.noCursorBox = S16(noCursorBox);
  DrawChannelCurves(dc, a);
}

void DrawChannelCurves(Canvas& dc, const CurveDrawArgs& a) {
  // Both ways out of the function put this colour back, so a new early return has to do the same.
  const Rgb savedBack = dc.BackColor();
  dc.SetBackColor(g_GraphBackColor);
  const Pens pens;
  const int s = ActiveSystem();
  const int pc = a.paneChannel;
  if (pc < 0 || pc >= kChannels) {
    dc.SetBackColor(savedBack);
    return;
  }
  // Limits the loops to the fixed point arrays. With no points, segments is -1 and nothing is
  // drawn or erased along the curve.
  const int N = std::clamp<int>(g_Points[s], 0, kRendererPoints);
  Call c{dc, a, pens, ComputePaneGeometry(a.zoom, a.paneIndex, N), s, N};
  const PaneGeometry& g = c.g;
  const int segments = N - 1;

  // With restoreCursor 1 only the pane of the current channel is redrawn. With other values the
  // curves are skipped and only the cursor cross at the end can be drawn.
  if (a.restoreCursor == 0 || (a.restoreCursor == 1 && pc == a.currentChannel)) {
    // Old trace of the edited curve.
    if ((a.drawMode < 3 || a.drawMode == 6) && (a.curve == 1 || a.curve == 2 || a.curve > 4)) {
      if (a.action == 8) {
        // The reference curves taken away by the hide toggle (drawn in
        // channel A's pane only).
        if (pc == 0) {
          struct Ref {
            int16_t has;
            int id;
          } refs[3] = {{g_HasCompCurve[s], 5}, {g_HasMasterComp[s], 13}, {g_HasMasterData[s], 12}};
          // The values are read again from the curve rows, so the rows must still hold what was
          // drawn; there is no saved trace for these curves.
          for (const Ref& r : refs) {
            if (r.has != 1) continue;
            for (int i = 0; i < segments; ++i)
              dc.Line(pens.back, g.X(i), g.Y(GetCurvePoint(i, 0, s, r.id)), g.X(i + 1),
                      g.Y(GetCurvePoint(i + 1, 0, s, r.id)));
          }
        }
      } else if (gfx_old_x != nullptr) {
        // gfx_old_x holds the display words of the trace before the edit. Erasing comes before all
        // drawing, because the background pen also cuts through other curves that cross the old
        // trace.
        const SegmentRange erase = EraseRange(a.action, a.cursor, g_EditFromPoint, segments);
        for (int i = erase.first; i <= erase.last; ++i)
          dc.Line(pens.back, g.X(i), g.Y(gfx_old_x[i]), g.X(i + 1), g.Y(gfx_old_x[i + 1]));
      }
    }

    // Marker lines that moved.
    if (pc == 2) {
      // A resonance line is erased only under the zoom it was drawn in, since its stored x means
      // nothing in another pane.
      if (g_MarkResStartPane == a.zoom) EraseMovedMarker(c, g_MarkResStart, g_ResStart[s], kMarkerResStart, true);
      if (g_MarkResEndPane == a.zoom) EraseMovedMarker(c, g_MarkResEnd, g_ResEnd[s], kMarkerResEnd, false);
    }
    const bool pulseMarkers = pc == 0 && PulseMarkersShown(a, s);
    if (pulseMarkers) {
      EraseMovedMarker(c, g_MarkPulsStart, g_PulsStart[s], kMarkerPulsStart, true);
      EraseMovedMarker(c, g_MarkPulsEnd, g_PulsEnd[s], kMarkerPulsEnd, false);
    }
    if (a.drawMode == 1) {
      EraseMovedMarker(c, g_RangeStartMark[pc], g_ReplaceRangeStart[pc], kMarkerRangeStart + pc, true);
      EraseMovedMarker(c, g_RangeEndMark[pc], g_ReplaceRangeEnd[pc], kMarkerRangeEnd + pc, false);
    }

    // Pulse response.
    if ((a.drawMode == 0 || a.drawMode == 2 || a.drawMode == 6 || a.drawMode == 7) && pc == 0 && g_PulsOn[s] == 1 &&
        puls_data != nullptr) {
      // Red reports a polarity failure and has priority over the blue of reference mode. With
      // neither, the loop draws no line but still places the cursor box for curve 16.
      const Pen* pen = nullptr;
      if (g_PolarityFail != 0) pen = &pens.red;
      else if (g_ReferenceMode == 1) pen = &pens.blue;
      // Spreads the pulse over the pane width whatever N is: k = 249 lands on R. The
      // multiplication comes first so that the integer division does not lose the step.
      auto px = [&](int k) { return g.L + (k * (g.R - g.L)) / 249; };
      for (int k = 0; k < kRendererPoints - 1; ++k) {
        const int y0 = g.Y(puls_data[k]);
        if (pen != nullptr) dc.Line(*pen, px(k), y0, px(k + 1), g.Y(puls_data[k + 1]));
        if (a.curve == 16 && a.cursor == k) SetCursorBox(px(k), y0, g.L, g.R, g.T, g.B);
      }
    }

    const int16_t* data = input_data ? input_data + pc * WorkBuffers::kInputRow : nullptr;
    const int16_t* upper = upper_limit_x ? upper_limit_x + WorkBuffers::LimitRow(s, pc) * WorkBuffers::kRow : nullptr;
    const int16_t* lower = lower_limit_x ? lower_limit_x + WorkBuffers::LimitRow(s, pc) * WorkBuffers::kRow : nullptr;
    // In channel C's pane a display variant other than 0 and 1 suppresses the measured trace,
    // while limits and markers are still drawn.
    const bool measured = !(pc == 2 && a.displayVariant != 0 && a.displayVariant != 1);
    const bool drawMeasured = a.drawMode == 0 || a.drawMode == 2 || a.drawMode == 6;
    const int resStart = g_ResStart[s];
    const int resEnd = g_ResEnd[s];
    // A peak on or outside the borders of the window does not count as found inside it. With a
    // window of 20 to 40 and a peak at 40, the measured segments from 20 to 40 turn red.
    const bool resAtEdge = g_ResPeakIndex <= resStart || g_ResPeakIndex >= resEnd;
    const bool userRef = (a.group == 5 || a.group == 6 || (a.hide == 1 && a.drawMode != 7)) && UserMode() &&
                         g_HasBestFitRef == 1 && pc == 0;
    // Groups below 2 show both limits regardless of the settings; groups 2 to 7 obey the show
    // settings; higher groups show none.
    const bool groupLimits = a.group < 2;
    const bool statGroup = a.group >= 2 && a.group <= 7;
    const bool showUpper = groupLimits || (statGroup && IsOn(SwConfig::ShowUpper));
    const bool showLower = groupLimits || (statGroup && IsOn(SwConfig::ShowLower));

    struct Stat {
      bool shown;
      const Pen* pen;
      int id, alias1, alias2;
    };
    const int grp = a.group;
    // The group picks the set: 2 maximum, 3 minimum, 4 both, 5 mean, 7 the sigma pair and 6 all
    // five, each only if its setting is on. The order of the rows is the drawing order, so later
    // curves lie on top.
    const Stat stats[5] = {
        {(grp == 2 || grp == 4 || grp == 6) && IsOn(SwConfig::ShowMax), &pens.blue, 11, 26, 31},
        {(grp == 3 || grp == 4 || grp == 6) && IsOn(SwConfig::ShowMin), &pens.blue, 9, 24, 29},
        {(grp == 5 || grp == 6) && IsOn(SwConfig::ShowAve), &pens.purple, 10, 25, 30},
        {(grp == 6 || grp == 7) && IsOn(SwConfig::ShowPlusStd), &pens.teal, 14, 27, 32},
        {(grp == 6 || grp == 7) && IsOn(SwConfig::ShowMinusStd), &pens.teal, 15, 28, 33},
    };

    // The last point is its own successor, so the helpers get a valid level although they draw no
    // segment from it.
    auto next = [&](int i, int ch, int id) { return i + 1 < N ? GetCurvePoint(i + 1, ch, s, id) : GetCurvePoint(i, ch, s, id); };

    for (int i = 0; i < N; ++i) {
      const int d0 = GetCurvePoint(i, pc, s, 0);
      if (measured && drawMeasured && i < segments) {
        const int d1 = GetCurvePoint(i + 1, pc, s, 0);
        // The limit test compares stored words. Display words are clamped to the pane, so under
        // zoom a value above its limit could look equal to it.
        const int w = PointAt(data, i);
        bool red = (upper != nullptr && w > upper[i]) || (lower != nullptr && w < lower[i]);
        if (!red && pc == 2) red = resStart <= i && i <= resEnd && resAtEdge;
        dc.Line(red ? pens.red : pens.green, g.X(i), g.Y(d0), g.X(i + 1), g.Y(d1));
      }

      // Marker lines at this point.
      if (pc == 2) {
        // Drawn only when the index or the zoom differs from the record, so a standing line is not
        // painted again on each call. The index, x and zoom recorded here are what the next erase
        // needs.
        if (resStart == i && (g_MarkResStart != i || g_MarkResStartPane != a.zoom)) {
          MarkerLine(c, pens.brownDash, g.X(i));
          g_MarkResStart = S16(i);
          g_MarkerX[kMarkerResStart] = S16(g.X(i));
          g_MarkResStartPane = a.zoom;
        }
        if (resEnd == i && (g_MarkResEnd != i || g_MarkResEndPane != a.zoom)) {
          MarkerLine(c, pens.brownDashDot, g.X(i));
          g_MarkResEnd = S16(i);
          g_MarkerX[kMarkerResEnd] = S16(g.X(i));
          g_MarkResEndPane = a.zoom;
        }
      }
      if (pulseMarkers) {
        // Pulse marker positions count on the scale of kRendererPoints. With fewer points the
        // index is stretched to it: at N equal to half of kRendererPoints, point 40 stands for
        // position 80.
        const int p = N >= kRendererPoints ? i : (i * kRendererPoints) / N;
        if (g_PulsStart[s] == p && g_MarkPulsStart != g_PulsStart[s]) {
          MarkerLine(c, pens.brownDash, g.X(i));
          g_MarkPulsStart = g_PulsStart[s];
          g_MarkerX[kMarkerPulsStart] = S16(g.X(i));
        }
        if (g_PulsEnd[s] == p && g_MarkPulsEnd != g_PulsEnd[s]) {
          MarkerLine(c, pens.brownDashDot, g.X(i));
          g_MarkPulsEnd = g_PulsEnd[s];
          g_MarkerX[kMarkerPulsEnd] = S16(g.X(i));
        }
      }
      if (a.drawMode == 1) {
        if (g_ReplaceRangeStart[pc] == i && g_RangeStartMark[pc] != i) {
          MarkerLine(c, pens.brownDash, g.X(i));
          g_RangeStartMark[pc] = S16(i);
          g_MarkerX[kMarkerRangeStart + pc] = S16(g.X(i));
        }
        if (g_ReplaceRangeEnd[pc] == i && g_RangeEndMark[pc] != i) {
          MarkerLine(c, pens.brownDashDot, g.X(i));
          g_RangeEndMark[pc] = S16(i);
          g_MarkerX[kMarkerRangeEnd + pc] = S16(g.X(i));
        }
      }

      // Cursor on the measured curve.
      if (a.curve == 3 && a.cursor == i) {
        SetCursorBox(g.X(i), g.Y(d0), g.L, g.R, g.T, g.B);
        Readout(dc, pc, i, d0);
      }

      // Reference curves of channel A.
      if (pc == 0 && a.hide == 1 && a.drawMode != 7) {
        if (g_HasCompCurve[s] == 1)
          DrawReferenceSegment(c, GetCurvePoint(i, 0, s, 5), next(i, 0, 5), i, pens.teal, 5);
        if (g_HasMasterComp[s] == 1)
          DrawReferenceSegment(c, GetCurvePoint(i, 0, s, 13), next(i, 0, 13), i, pens.teal, 13);
        if (g_HasMasterData[s] == 1)
          DrawReferenceSegment(c, GetCurvePoint(i, 0, s, 12), next(i, 0, 12), i, pens.white, 12);
      }

      // Statistics curves of the pane's channel.
      for (const Stat& st : stats) {
        if (!st.shown) continue;
        DrawStatSegment(c, GetCurvePoint(i, pc, s, st.id), next(i, pc, st.id), i, *st.pen, st.id, st.alias1,
                        st.alias2);
      }
      if (userRef) DrawStatSegment(c, GetCurvePoint(i, 0, s, 19), next(i, 0, 19), i, pens.white, 19, -1, -1);

      // Limits of the pane's channel.
      if (a.group <= 7) {
        if (showUpper) DrawSelectedSegment(c, GetCurvePoint(i, pc, s, 1), next(i, pc, 1), i, pc, 1);
        if (showLower) DrawSelectedSegment(c, GetCurvePoint(i, pc, s, 2), next(i, pc, 2), i, pc, 2);
      }
      if (pc == 0) {
        if (g_ThreeLimit[s] == 1 && a.group <= 7) {
          for (int id = 20; id <= 23; ++id) {
            const bool upperKind = id == 20 || id == 22;
            // The second and third limits follow the same switches as the first pair, by upper or
            // lower kind.
            if (upperKind ? !showUpper : !showLower) continue;
            DrawSelectedSegment(c, GetCurvePoint(i, 0, s, id), next(i, 0, id), i, 0, id);
          }
        }
        if (a.group == 1 && g_HasCompressOut[s] == 1 && (a.drawMode < 2 || a.curve == 1) && i < segments)
          dc.Line(pens.brown, g.X(i), g.Y(GetCurvePoint(i, 0, s, 16)), g.X(i + 1), g.Y(GetCurvePoint(i + 1, 0, s, 16)));
      }
      // In draw mode 6 the tolerance curves 17 and 18 are drawn last at each point and so lie over
      // that point's other segments.
      if (a.drawMode == 6 && i < segments) {
        dc.Line(pens.magenta, g.X(i), g.Y(GetCurvePoint(i, pc, s, 17)), g.X(i + 1), g.Y(GetCurvePoint(i + 1, pc, s, 17)));
        dc.Line(pens.magenta, g.X(i), g.Y(GetCurvePoint(i, pc, s, 18)), g.X(i + 1), g.Y(GetCurvePoint(i + 1, pc, s, 18)));
      }
    }
  }

  // Cursor cross, the screen under it saved first.
  const int cv = a.curve;
  const bool crossCurve = cv == 1 || cv == 2 || cv == 3 || cv == 5 || (cv >= 9 && cv <= 16) || (cv >= 19 && cv <= 33);
  // The cross is drawn only while no saved patch is outstanding. Saving again would copy the
  // visible cross into the bitmap, and a later restore would bring it back.
  if (crossCurve && g_CursorSaved == 0 && a.noCursorBox == 0) {
    const CursorBox& b = g_CursorBox;
    g_CursorBitmap.width = kCursorBitmapSize;
    g_CursorBitmap.height = kCursorBitmapSize;
    g_CursorBitmap.pixels.assign(static_cast<size_t>(kCursorBitmapSize) * kCursorBitmapSize, 0u);
    // The patch is taken after all curves and before the two lines, so that restoring it gives the
    // finished picture without the cross.
    dc.SaveRect(b.left, b.top, std::min(b.right - b.left, kCursorBitmapSize),
                std::min(b.bottom - b.top, kCursorBitmapSize), g_CursorBitmap);
    dc.Line(pens.white, b.left, b.crossY, b.right, b.crossY);
    dc.Line(pens.white, b.crossX, b.top, b.crossX, b.bottom);
    ++g_CursorSaved;
  }
  dc.SetBackColor(savedBack);
}

void StoreSegment(int i, int ownId, int curve, int x1, int y1, int x2, int y2, int channel) {
  // Called for segments of unselected curves too; only the selected curve leaves its coordinates.
  if (curve != ownId || i < 0 || i >= kRendererPoints) return;
  g_HighlightSegments.x1[i] = S16(x1);
  g_HighlightSegments.y1[i] = S16(y1);
  g_HighlightSegments.x2[i] = S16(x2);
  g_HighlightSegments.y2[i] = S16(y2);
  // The id records the owner for later restoring: the sigma curves count as the mean, and a limit
  // is filed under its channel, so limit 2 of channel 3 gives 3. Values 0 to 3 set here are
  // therefore channels, not curve ids.
  if (ownId == 14 || ownId == 15) g_HighlightedCurveId = 10;
  else if (IsLimitId(ownId)) g_HighlightedCurveId = S16(channel);
  else g_HighlightedCurveId = S16(curve);
}

void SetCursorBox(int x, int y, int L, int R, int T, int B) {
  g_CursorBox.crossX = S16(x);
  g_CursorBox.crossY = S16(y);
  // The box reaches 13 pixels sideways and 10 up and down, cut at the pane: x = 5 with L = 0 and a
  // wide pane gives 0 to 18. This keeps the cross and the saved patch inside the pane.
  g_CursorBox.left = S16(std::max(x - 13, L));
  g_CursorBox.right = S16(std::min(x + 13, R));
  g_CursorBox.top = S16(std::max(y - 10, T));
  g_CursorBox.bottom = S16(std::min(y + 10, B));
}

void EraseHighlightedCurve(Canvas& dc) {
  const Pen back{g_GraphBackColor, PenStyle::Solid};
  const int N = std::clamp<int>(g_Points[ActiveSystem()], 0, kRendererPoints);
  const HighlightSegments& h = g_HighlightSegments;
  // Works from the stored pixels and not from the curve, whose values may have changed since it
  // was drawn.
  for (int i = 0; i + 1 < N; ++i) dc.Line(back, h.x1[i], h.y1[i], h.x2[i], h.y2[i]);
}

void RestoreCursorBackground(Canvas& dc, int noCursorBox) {
  const int id = g_HighlightedCurveId;
  // Accepts the values that StoreSegment leaves: channels 0 to 3 for limits, 9 to 11 for
  // statistics and 19 upward for the user reference.
  const bool owner = (id >= 0 && id <= 3) || (id >= 9 && id <= 11) || (id >= 19 && id <= 33);
  if (!owner || g_CursorSaved != 1 || noCursorBox != 0) return;
  const CursorBox& b = g_CursorBox;
  dc.RestoreRect(b.left, b.top, b.right - b.left, b.bottom - b.top, g_CursorBitmap);
  // Releases the patch so that DrawChannelCurves can save and draw the next cross.
  --g_CursorSaved;
  g_SkipFullRepaint = 1;
}

void DrawCurveLegend(int curve, Canvas& dc, int channel) {
  const std::string text = CurveLegendText(curve, channel);
  if (text.empty()) return;  // ids without a legend write nothing
  dc.Text(1, 1, text, kWhite, kLegendGrey);
}

int StepSelectedCurve(int direction, int id, int channel) {
  const bool user = channel == 0 && UserMode() && g_HasBestFitRef == 1;
  // Must stay in ascending order, because the wrap test uses the last member and the search below
  // relies on the order. Id 19 and ids 20 to 23 exclude each other.
  std::vector<int> ring = {1, 2, 9, 10, 11, 14, 15};
  if (channel == 0) {
    if (user) ring.push_back(19);
    else ring.insert(ring.end(), {20, 21, 22, 23});
  }
  // The id arrives already moved by one, so undoing that step gives the curve selected before.
  const int current = direction == 0 ? id - 1 : id + 1;
  const int last = ring.back();
  if (direction == 0) {
    // Direction 0 steps forward. An id that ran into a gap jumps to the next member: 3 comes after
    // 2 and becomes 9, 12 comes after 11 and becomes 14. The backward branch mirrors this.
    if (id > last) id = 1;
    else if (id == 3) id = 9;
    else if (id == 12) id = 14;
    else if (channel == 0 && id == 16) id = user ? 19 : 20;
  } else {
    if (id < 1) id = last;
    else if (id == 8) id = 2;
    else if (id == 13) id = 11;
    else if (channel == 0 && user && id == 18) id = 15;
    else if (channel == 0 && !user && id == 19) id = 15;
  }
  const int n = static_cast<int>(ring.size());
  // Start at the id, or at the next member in the direction when the id is
  // not in the ring.
  int pos = -1;
  for (int k = 0; k < n; ++k)
    if (ring[k] == id) pos = k;
  if (pos < 0) {
    // Scanning from the far end leaves the nearest member as the last match: id 5 gives 9 going
    // forward and 2 going backward.
    if (direction == 0) {
      pos = 0;
      for (int k = n - 1; k >= 0; --k)
        if (ring[k] > id) pos = k;
    } else {
      pos = n - 1;
      for (int k = 0; k < n; ++k)
        if (ring[k] < id) pos = k;
    }
  }
  auto shown = [](int m) {
    switch (m) {
      case 1:
      case 20:
      case 22: return IsOn(SwConfig::ShowUpper);
      case 2:
      case 21:
      case 23: return IsOn(SwConfig::ShowLower);
      case 9: return IsOn(SwConfig::ShowMin);
      case 10: return IsOn(SwConfig::ShowAve);
      case 11: return IsOn(SwConfig::ShowMax);
      case 14: return IsOn(SwConfig::ShowPlusStd);
      case 15: return IsOn(SwConfig::ShowMinusStd);
      // No setting is asked, since 19 enters the ring only when the user reference is in use.
      case 19: return true;
      default: return false;
    }
  };
  // One pass of the ring at most.
  for (int step = 0; step < n; ++step) {
    // The second modulo is needed because % keeps the sign in C++: position 0, one step back in a
    // ring of 7, gives -1, then 6.
    const int m = ring[((pos + (direction == 0 ? step : -step)) % n + n) % n];
    if (shown(m)) return m;
  }
  // With all curves of the ring switched off, the selection stays where it was.
  return current;
}

int GetLimitPoint(int i, int id, int channel) {
  // -1 marks an invalid request and cannot be mistaken for a level, as these start at 0. The
  // result is the stored word, not the display word.
  if (!IsLimitId(id) || i < 0 || i >= kRendererPoints) return -1;
  const int16_t* row = LimitRowPointer(id, channel);
  if (row == nullptr) return -1;
  return row[i];
}

void InterpolateLimitLine(int id, int channel, int a, int va, int b) {
  // Equal ends are refused because their distance is the divisor below.
  if (va < 0 || !IsLimitId(id) || a == b) return;
  const int N = LimitPoints();
  if (a < 0 || b < 0 || a >= N || b >= N) return;
  int16_t* row = LimitRowPointer(id, channel);
  if (row == nullptr) return;
  const int lo = std::min(a, b);
  const int hi = std::max(a, b);
  const int n = hi - lo;
  int p = 0;
  int q = 0;
  if (b >= a) {
    p = va;
    q = row[b];
  } else {
    // The loop stops one short of the upper end, so when the line runs backward this end has to be
    // written here. Going forward, the upper end is b and keeps its value.
    row[a] = ClampLevelWord(va);
    p = row[b];
    q = va;
  }
  // Each point from the two ends, so the line meets its end value exactly.
  for (int j = 0; j < n; ++j) row[lo + j] = ClampLevelWord(p + static_cast<int64_t>(q - p) * j / n);
}

void CenterLimitCurve(int id, int channel) {
  if (id != 1 && id != 2) return;
  int16_t* row = LimitRowPointer(id, channel);
  if (row == nullptr) return;
  const int N = LimitPoints();
  // Saves the old trace in display words before it is overwritten, so that the next erase in
  // DrawChannelCurves can find it.
  if (gfx_old_x != nullptr)
    for (int i = 0; i < N; ++i) gfx_old_x[i] = StoredToDisplayWord(channel, row[i], 0);
  for (int i = 0; i < N; ++i) row[i] = kMasterNeutral;
}

void ResetRangeMarkers() {
  // Only forgets the lines and does not erase them. The wanted positions stay, so the next call in
  // draw mode 1 draws the lines again.
  for (int k = 0; k < 4; ++k) {
    g_RangeStartMark[k] = -1;
    g_RangeEndMark[k] = -1;
  }
}

void ResetRendererState() {
  g_HighlightSegments = HighlightSegments{};
  g_HighlightedCurveId = 5;
  g_CursorBox = CursorBox{};
  // Empties the patch but leaves g_CursorSaved alone. ResetMeasureState clears that count, so the
  // two resets belong together; otherwise a later restore would work with an empty patch.
  g_CursorBitmap = PixelPatch{};
  g_MarkResStartPane = -1;
  g_MarkResEndPane = -1;
  ResetRangeMarkers();
  std::fill(std::begin(g_MarkerX), std::end(g_MarkerX), int16_t{0});
  for (auto& row : g_StatCurves) std::fill(std::begin(row), std::end(row), int16_t{0});
  for (int k = 0; k < 4; ++k) {
    g_ReplaceRangeStart[k] = -1;
    g_ReplaceRangeEnd[k] = -1;
  }
  g_ReferenceMode = 0;
  g_SkipFullRepaint = 0;
  g_DrawnPaneCount = 0;
}
