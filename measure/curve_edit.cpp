/*
 * Changes stored limit and data curves in place, starts their redraw, and writes the cursor and
 * level readouts. A limit edit or convert operation first copies the displayed trace to gfx_old_x,
 * then finds the row by curve id and writes it, clamping each computed word. That order matters,
 * since the old trace can no longer be derived once the row has changed. RedrawGraphCurves
 * restores or erases what is on screen before it has the panes drawn. The readouts convert level
 * words to units and pick number format and unit from the channel's settings.
 */
#include "measure/curve_edit.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "data/curve_records.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/work_buffers.h"
#include "measure/graph_layout.h"
#include "measure/graph_state.h"
#include "measure/level.h"
#include "measure/renderer.h"

// Convert reads this at each call; a value outside the channels yields no rows, so nothing is
// changed.
int16_t g_ConvertChannel = 0;

namespace {

// Limit rows and data rows have separate strides: offsets into upper_limit_x and lower_limit_x use
// kRow, those into input_data use kInputRow.
constexpr int kRow = WorkBuffers::kRow;
constexpr int kInputRow = WorkBuffers::kInputRow;
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kReadoutBack{63, 63, 63};

bool ValidChannel(int ch) { return ch >= 0 && ch < kChannels; }

// Points of a curve of system s, limited to the rows' length.
int PointsOf(int s) { return std::clamp<int>(g_Points[s], 0, kRow); }
// The edits work on test system 0.
int EditPoints() { return PointsOf(0); }

// Row of a limit id of channel ch of system 0; null for an id that is no
// limit or a missing buffer.
int16_t* EditLimitRow(int id, int ch) {
  // Ids 20 to 23 name rows shared by all channels, yet ch must still be valid for them.
  if (!upper_limit_x || !lower_limit_x || !ValidChannel(ch)) return nullptr;
  switch (id) {
    case 1: return upper_limit_x + WorkBuffers::LimitRow(0, ch) * kRow;
    case 2: return lower_limit_x + WorkBuffers::LimitRow(0, ch) * kRow;
    case 20: return upper_limit_x + WorkBuffers::SecondLimitRow(0) * kRow;
    case 21: return lower_limit_x + WorkBuffers::SecondLimitRow(0) * kRow;
    case 22: return upper_limit_x + WorkBuffers::ThirdLimitRow(0) * kRow;
    case 23: return lower_limit_x + WorkBuffers::ThirdLimitRow(0) * kRow;
    default: return nullptr;
  }
}

// Row of any curve that ShiftCurveUp/Down moves.
int16_t* ShiftableRow(int id, int ch) {
  // Limits are tried first, then the other curves. Ids 5, 12, 19 and 34 are single rows, so ch
  // plays no part in them.
  if (int16_t* row = EditLimitRow(id, ch)) return row;
  switch (id) {
    case 3: return input_data && ValidChannel(ch) ? input_data + ch * kInputRow : nullptr;
    case 5: return co_curve;
    case 12: return master_ref_curve;
    case 19: return best_fit_ref_curve;
    case 34: return master_ref_test;
    default: return nullptr;
  }
}

// DataRow, UpperRow and LowerRow share one signature so that Convert can take any of them as its
// choice of target row.
int16_t* DataRow(int ch) { return input_data && ValidChannel(ch) ? input_data + ch * kInputRow : nullptr; }
int16_t* UpperRow(int ch) {
  return upper_limit_x && ValidChannel(ch) ? upper_limit_x + WorkBuffers::LimitRow(0, ch) * kRow : nullptr;
}
int16_t* LowerRow(int ch) {
  return lower_limit_x && ValidChannel(ch) ? lower_limit_x + WorkBuffers::LimitRow(0, ch) * kRow : nullptr;
}

// The convert operations: target row := f(data, upper, lower) point by point.
template <typename F>
void Convert(int target, int16_t* (*rowOf)(int), F f) {
  const int ch = g_ConvertChannel;
  // Must precede the loop, which overwrites the row this trace is taken from.
  CopyCurveToScratch(target, ch);
  int16_t* out = rowOf(ch);
  const int16_t* data = DataRow(ch);
  const int16_t* upper = UpperRow(ch);
  const int16_t* lower = LowerRow(ch);
  // All three source rows are required, even for an operation that uses just one of them.
  if (!out || !data || !upper || !lower) return;
  const int n = EditPoints();
  // The target may be one of the sources: point i is read in full before it is written, and no
  // other point depends on it. The 64-bit operands keep sums from overflowing before the clamp.
  for (int i = 0; i < n; ++i) out[i] = ClampLevelWord(f(int64_t{data[i]}, int64_t{upper[i]}, int64_t{lower[i]}));
}

std::string Fixed(double value, int width, int precision) { return FormatFixed(value, width, precision); }

// Pads on the left with spaces: 42 at width 5 gets three of them. A number longer than the width
// is kept whole.
std::string PaddedLong(long value, int width) {
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<size_t>(width) - text.size(), ' ');
  return text;
}

char SigmaDigit() {
  const char c = g_SwConfig[SwConfig::SigmaFactor][0];
  // Only 3, 4 and 5 are taken from the configuration; any other character counts as 2.
  return (c == '5' || c == '4' || c == '3') ? c : '2';
}

// The kinds of channel that choose a readout's format.
enum class ReadoutKind { LogC, LogGainAdjusted, LogPercent, LogSpl, Log, LinearC, LinearRange0, LinearVolts, LinearMilli };

// The order of the tests decides. Channel 2 is settled before anything else, and a gain adjustment
// wins over the percent display, so channel 1 with g_F2Disp at 2 reads in percent only when the
// gain test has failed.
ReadoutKind KindOf(int s, int ch) {
  const bool log = g_ChLinLog[s][ch] == 0;
  if (log) {
    if (ch == 2) return ReadoutKind::LogC;
    if (g_SplGain[s][ch] != 0 && g_ChSpl[s][ch] != 1) return ReadoutKind::LogGainAdjusted;
    if ((ch == 1 && g_F2Disp[s] == 2) || (ch == 3 && g_F4Disp[s] == 2)) return ReadoutKind::LogPercent;
    if (g_ChSpl[s][ch] == 1) return ReadoutKind::LogSpl;
    return ReadoutKind::Log;
  }
  if (ch == 2) return ReadoutKind::LinearC;
  // Ranges 1 to 9 read in volts and 10 upwards in millivolts; 0 and below have a volt format of
  // their own.
  const int range = g_ChGain[s][ch];
  if (range <= 0) return ReadoutKind::LinearRange0;
  if (range <= 9) return ReadoutKind::LinearVolts;
  return ReadoutKind::LinearMilli;
}

// The part offset goes once onto every point the cursor passes (from..to,
// cut to the row); the points are marked so that moving back over them does
// not lift them again (the point edits mark the cursor point they lifted).
void ShiftLimitSpan(int id, int ch, int cursor, int step, int from, int to) {
  g_EditFromPoint = static_cast<int16_t>(cursor);
  CopyCurveToScratch(id, ch);
  // The starting point and the old trace are already recorded here, so a step of zero or less
  // still updates both.
  if (step <= 0) return;
  const int offset = g_EditOffset;
  // The row and the mark array are both indexed by p, so the shorter of the two sets the limit.
  const int n = std::min(EditPoints(), kEditMarks);
  int16_t* row = EditLimitRow(id, ch);
  const int first = std::max(from, 0);
  const int last = std::min(to, n - 1);
  for (int p = first; p <= last; ++p) {
    // A mark means the offset is already in this point; adding it again on the way back would
    // shift the point twice.
    if (g_EditMarks[p] != 0) continue;
    if (row) row[p] = ClampLevelWord(int64_t{row[p]} + offset);
    g_EditMarks[p] = 1;
  }
}

}  // namespace

// Works on the active system, while the edits write system 0. An id outside the three groups
// leaves gfx_old_x as it was.
void CopyCurveToScratch(int id, int ch) {
  if (!gfx_old_x || !ValidChannel(ch)) return;
  const bool upperIds = id == 1 || id == 7 || id == 20 || id == 22;
  const bool lowerIds = id == 2 || id == 8 || id == 21 || id == 23;
  const bool dataId = id == 6;
  if (!upperIds && !lowerIds && !dataId) return;
  const int s = ActiveSystem();
  const int n = PointsOf(s);
  const int16_t* row = nullptr;
  if (dataId) {
    row = input_data ? input_data + ch * kInputRow : nullptr;
  } else {
    int16_t* base = upperIds ? upper_limit_x : lower_limit_x;
    if (!base) return;
    int r = WorkBuffers::LimitRow(s, ch);
    // Ids 20 to 23 have rows of their own only while g_ThreeLimit is 1; otherwise the channel's
    // first limit row is taken.
    if (id >= 20 && id <= 23 && g_ThreeLimit[s] == 1)
      r = (id <= 21) ? WorkBuffers::SecondLimitRow(s) : WorkBuffers::ThirdLimitRow(s);
    row = base + r * kRow;
  }
  if (!row) return;
  // The scratch holds display words, not stored ones, since it has to match what was drawn.
  for (int i = 0; i < n; ++i) gfx_old_x[i] = StoredToDisplayWord(ch, row[i], s);
}

// The sum is formed in 64 bits and then clamped: 4090 raised by 10 gives 4095, not 4100. A point
// outside the curve changes nothing, though the scratch copy has been made by then.
void RaiseLimitPoint(int id, int ch, int point, int step) {
  CopyCurveToScratch(id, ch);
  int16_t* row = EditLimitRow(id, ch);
  if (!row || point < 0 || point >= EditPoints()) return;
  row[point] = ClampLevelWord(int64_t{row[point]} + step);
}

// Mirror of RaiseLimitPoint with the clamp at the lower end: 5 lowered by 10 gives 0.
void LowerLimitPoint(int id, int ch, int point, int step) {
  CopyCurveToScratch(id, ch);
  int16_t* row = EditLimitRow(id, ch);
  if (!row || point < 0 || point >= EditPoints()) return;
  row[point] = ClampLevelWord(int64_t{row[point]} - step);
}

// With cursor 10 and step 4 the new cursor is 6, and points 6 to 9 take the value of point 10. The
// caller must adopt the returned cursor, as only the starting point is stored here.
int16_t ShiftLimitLeft(int id, int ch, int cursor, int step) {
  g_EditFromPoint = static_cast<int16_t>(cursor);
  CopyCurveToScratch(id, ch);
  const int n = EditPoints();
  int next = cursor - step;
  // Cursor 2 with step 4 would land on -2 and goes to the last point instead.
  if (next < 0) next = n - 1;
  // The first test keeps out the wrapped case, where filling from the last point would alter a
  // point the cursor never passed.
  if (next < n - 1 && step > 0 && cursor >= 0 && cursor < n) {
    if (int16_t* row = EditLimitRow(id, ch)) {
      for (int k = 0; k < step && next + k < n; ++k) row[next + k] = row[cursor];
    }
  }
  return static_cast<int16_t>(next);
}

// With cursor 10 and step 4 the new cursor is 14, and points 14 down to 11 take the value of point
// 10.
int16_t ShiftLimitRight(int id, int ch, int cursor, int step) {
  g_EditFromPoint = static_cast<int16_t>(cursor);
  CopyCurveToScratch(id, ch);
  const int n = EditPoints();
  const int next = cursor + step;
  // Leaves before the row is touched, so running off the end moves the cursor to 0 and drags
  // nothing.
  if (next >= n) return 0;
  if (next > 0 && step > 0 && cursor >= 0) {
    if (int16_t* row = EditLimitRow(id, ch)) {
      for (int k = 0; k < step && next - k >= 0; ++k) row[next - k] = row[cursor];
    }
  }
  return static_cast<int16_t>(next);
}

// Cursor 10 and step 4 cover points 6 to 9; ShiftLimitSpan cuts off whatever lies before point 0.
void ShiftLimitSpanLeft(int id, int ch, int cursor, int step) {
  ShiftLimitSpan(id, ch, cursor, step, cursor - step, cursor - 1);
}

// Cursor 10 and step 4 cover points 11 to 14. The cursor point is left out because the point edits
// handle it.
void ShiftLimitSpanRight(int id, int ch, int cursor, int step) {
  ShiftLimitSpan(id, ch, cursor, step, cursor + 1, cursor + step);
}

void ShiftCurveUp(int ch, int id, int step) {
  // Only limits have their old trace kept here; for the other ids gfx_old_x stays unchanged.
  if (id < 3 || (id >= 20 && id <= 23)) CopyCurveToScratch(id, ch);
  int16_t* row = ShiftableRow(id, ch);
  if (!row) return;
  const int n = EditPoints();
  // Clamping is lossy: 4090 raised by 10 stops at 4095, and lowering it by 10 again gives 4085.
  for (int i = 0; i < n; ++i) row[i] = ClampLevelWord(int64_t{row[i]} + step);
}

// Takes the same ids as ShiftCurveUp and treats the scratch copy alike; only the sign differs.
void ShiftCurveDown(int ch, int id, int step) {
  if (id < 3 || (id >= 20 && id <= 23)) CopyCurveToScratch(id, ch);
  int16_t* row = ShiftableRow(id, ch);
  if (!row) return;
  const int n = EditPoints();
  for (int i = 0; i < n; ++i) row[i] = ClampLevelWord(int64_t{row[i]} - step);
}

// The lambdas of this group receive the data, upper and lower word of one point, in that order.
// The row function picks what is written, while target only selects the trace to keep, so the two
// must name the same curve.
void CopyUpperToData(int target) {
  Convert(target, DataRow, [](int64_t, int64_t u, int64_t) { return u; });
}
void CopyLowerToData(int target) {
  Convert(target, DataRow, [](int64_t, int64_t, int64_t l) { return l; });
}
void CopyDataToUpper(int target) {
  Convert(target, UpperRow, [](int64_t d, int64_t, int64_t) { return d; });
}
void CopyDataToLower(int target) {
  Convert(target, LowerRow, [](int64_t d, int64_t, int64_t) { return d; });
}
// Equal words give 2047, leaving room for differences of both signs: data 2100 and upper 2000 give
// 2147.
void SubtractUpperFromData(int target) {
  Convert(target, DataRow, [](int64_t d, int64_t u, int64_t) { return d + 2047 - u; });
}
// The data is subtracted from the limit, but the result still replaces the data row.
void SubtractDataFromLower(int target) {
  Convert(target, DataRow, [](int64_t d, int64_t, int64_t l) { return l - d + 2047; });
}
// An upper word of 2047 leaves the data as it is. This reverses SubtractUpperFromData wherever
// neither result was clamped: 2147 and 2000 give 2100 again.
void AddUpperToData(int target) {
  Convert(target, DataRow, [](int64_t d, int64_t u, int64_t) { return d + u - 2047; });
}
void AddLowerToData(int target) {
  Convert(target, DataRow, [](int64_t d, int64_t, int64_t l) { return d + l - 2047; });
}

void RedrawGraphCurves(Canvas& dc, int drawMode, int drawArg, int cursor, int channel, int curve, int zoom,
                       int restoreCursor, int action, int hide, int group, int lineStart, int displayVariant,
                       int noCursorBox) {
  // For the convert window's curves the cursor background is not put back.
  const bool convertTarget = curve == 6 || curve == 7 || curve == 8;
  // The saved background fits only the layout it was taken from, hence the comparison with the
  // zoom of the last draw. This has to come before the curves, or old pixels would cover new
  // lines.
  if (curve > 0 && g_DrawnPaneCount == zoom && restoreCursor == 1 && !convertTarget)
    RestoreCursorBackground(dc, noCursorBox);
  if (action == 1 && g_HighlightedCurveId == channel) EraseHighlightedCurve(dc);
  // Holds the last zoom value, not a number of panes; it is set after the test above because that
  // test needs the previous one.
  g_DrawnPaneCount = static_cast<int16_t>(zoom);
  if (zoom == 0) {
    const int panes = std::clamp(g_GraphLayout.PaneCount, 0, 4);
    for (int p = 0; p < panes; ++p) {
      // Pane position and channel are separate: the layout says which channel pane p shows, and
      // the grid follows that channel.
      const int paneChannel = g_GraphLayout.Pane[p].channel;
      DrawPaneCurves(dc, drawMode, cursor, curve, restoreCursor, p, action, hide, group, lineStart, displayVariant,
                     noCursorBox, GetGridDivisions(paneChannel, displayVariant), drawArg, zoom, channel, paneChannel);
    }
  } else {
    // A zoomed channel is drawn in pane position 0: zoom 3 shows channel 2.
    const int paneChannel = zoom - 1;
    DrawPaneCurves(dc, drawMode, cursor, curve, restoreCursor, 0, action, hide, group, lineStart, displayVariant,
                   noCursorBox, GetGridDivisions(paneChannel, displayVariant), drawArg, zoom, channel, paneChannel);
  }
}

// Mode 3 blanks the three entries that would replace both limits at once (10, 25 and 30); the
// single-limit entries do not depend on the mode.
std::string ReplaceLimitText(int curve, int mode) {
  const std::string k(1, SigmaDigit());
  switch (curve) {
    case 9: return "Replace lower limit with curve";
    case 10: return mode == 3 ? "" : "Replace upper & lower limit with curve";
    case 11: return "Replace upper limit with curve";
    case 14: return "Replace upper limit with +" + k + "STD";
    case 15: return "Replace lower limit with -" + k + "STD";
    case 24: return "Replace 2-lower with curve";
    case 25: return mode == 3 ? "" : "Replace 2-upper & 2-lower with curve";
    case 26: return "Replace 2-upper with curve";
    case 27: return "Replace 2-upper with +" + k + "STD";
    case 28: return "Replace 2-lower with -" + k + "STD";
    case 29: return "Replace 3-lower with curve";
    case 30: return mode == 3 ? "" : "Replace 3-upper & 3-lower with curve";
    case 31: return "Replace 3-upper with curve";
    case 32: return "Replace 3-upper with +" + k + "STD";
    case 33: return "Replace 3-lower with -" + k + "STD";
    default: return "";
  }
}

void ShowReplaceLimitText(Canvas& dc, int mode) {
  const int y = g_GraphLayout.Bottom + 20;
  // The blanks clear an earlier, longer text. The longest one has 38 characters, so 39 cells of
  // the fixed-pitch font cover it.
  dc.Text(32, y, std::string(39, ' '), kWhite, kWhite);
  dc.Text(32, y, ReplaceLimitText(g_Graph.curve, mode), kWhite, kReadoutBack);
}

std::string FrequencyReadoutText(int point, int points, double start, double stop) {
  double exponent = 0.0;
  // Points are spaced evenly in the logarithm: from 20 to 20000 Hz with 301 points, point 100 has
  // exponent 3 * 100 / 300 = 1 and so lies at 200 Hz. A single point or a frequency not above zero
  // leaves the exponent 0, which shows the start frequency.
  if (points > 1 && start > 0.0 && stop > 0.0) exponent = std::log10(stop / start) * point / (points - 1);
  const double tenths = 10.0 * start * std::pow(10.0, exponent);
  // Saturate before the cast: a damaged frequency range must not overflow.
  const long f = std::isfinite(tenths) ? static_cast<long>(std::clamp(tenths, -1e15, 1e15)) : 0L;
  // The value is held in whole tenths, cut off rather than rounded: 1234.56 Hz becomes 12345 and
  // reads 1234.5. labs keeps a second minus sign out of the decimal.
  return PaddedLong(f / 10, 5) + "." + std::to_string(std::labs(f % 10)) + " Hz";
}

std::string ReadoutValueText(int s, int ch, double v) {
  switch (KindOf(s, ch)) {
    case ReadoutKind::LogC: return Fixed(v, 5, 2) + " dBR ";
    case ReadoutKind::LogGainAdjusted: return Fixed(v, 6, 2) + " dB ";
    // Values below 1 get a third decimal so that small percentages stay readable.
    case ReadoutKind::LogPercent: return v < 1.0 ? Fixed(v, 6, 3) + " %" : Fixed(v, 6, 2) + " %";
    case ReadoutKind::LogSpl: return Fixed(v, 6, 2) + " dB ";
    case ReadoutKind::Log: return Fixed(v, 6, 2) + " dBV";
    case ReadoutKind::LinearC: return Fixed(v, 5, 2) + " Ohm ";
    case ReadoutKind::LinearRange0: return Fixed(v, 5, 2) + "  V ";
    case ReadoutKind::LinearVolts: return Fixed(v, 6, 2) + " V  ";
    // The value arrives in volts and is scaled only for display.
    case ReadoutKind::LinearMilli: return Fixed(v * 1000.0, 6, 2) + " mV ";
  }
  return "";
}

std::string ReadoutDifferenceText(int s, int ch, double a, double b) {
  const double d = a - b;
  switch (KindOf(s, ch)) {
    case ReadoutKind::LogC: return Fixed(d, 5, 2) + " dBR";
    case ReadoutKind::LogGainAdjusted:
    case ReadoutKind::LogPercent:
    case ReadoutKind::Log: return Fixed(d, 5, 2) + " dBV";
    case ReadoutKind::LogSpl: return Fixed(d, 5, 2) + " dB";
    // KindOf returns LinearC for channel 2 alone, which is why the range is read with a fixed
    // index. Ranges below 3 show two decimals, the others one.
    case ReadoutKind::LinearC: return g_ChGain[s][2] < 3 ? Fixed(d, 5, 2) + " Ohm" : Fixed(d, 4, 1) + " Ohm";
    case ReadoutKind::LinearRange0: return Fixed(d, 5, 2) + "  V";
    case ReadoutKind::LinearVolts: return Fixed(d, 6, 2) + " V";
    case ReadoutKind::LinearMilli: return Fixed(a * 1000.0 - b * 1000.0, 6, 2) + " mV";
  }
  return "";
}

// Reads channel 0's settings directly instead of going through KindOf, so a logarithmic channel
// reads in dBV here whatever its SPL or percent settings. The linear range limits are the same as
// in KindOf.
std::string LevelShiftReadoutText(int s, double a, double b) {
  const double d = a - b;
  if (g_ChLinLog[s][0] == 0) return Fixed(d, 5, 2) + " dBV";
  const int range = g_ChGain[s][0];
  if (range <= 0) return Fixed(d, 5, 2) + "  V ";
  if (range <= 9) return Fixed(d, 6, 2) + " V ";
  return Fixed(a * 1000.0 - b * 1000.0, 6, 2) + " mV";
}

void FormatFrequencyReadout(Canvas& dc, int ch, int point, int word) {
  if (!ValidChannel(ch)) return;
  const int s = ActiveSystem();
  const int m = dc.CharWidth();
  const int right = g_ClientWidth;
  // The fields are placed in character widths from the right edge: difference at 34, frequency at
  // 23, value at 12. A longer text in one field would run into the next.
  dc.Text(right - 23 * m, 1,
          FrequencyReadoutText(point, g_Points[s], g_GraphLayout.StartFreq, g_GraphLayout.StopFreq), kWhite,
          kReadoutBack);
  // A text's background covers only its own length, so the field is cleared first or the tail of a
  // longer old value would remain.
  dc.Text(right - 12 * m, 1, std::string(11, ' '), kWhite, kWhite);
  // With the move readout off nothing is written to the difference field below, so an old
  // difference has to be removed here.
  if (g_Graph.readout == 0) dc.Text(right - 34 * m, 1, std::string(10, ' '), kWhite, kWhite);
  const double v = LevelToUnit(ch, static_cast<int16_t>(word), s);
  dc.Text(right - 12 * m, 1, ReadoutValueText(s, ch, v), kWhite, kReadoutBack);
  if (g_Graph.readout == 1) {
    // Both words are converted before subtracting, so the difference is one of units and not of
    // raw level words.
    const double base = LevelToUnit(ch, g_ReadoutBase, s);
    dc.Text(right - 34 * m, 1, ReadoutDifferenceText(s, ch, v, base), kWhite, kReadoutBack);
  }
}

// Both words are read with channel 0's scale, and the sign follows a - b. The text starts 35
// character widths from the right edge.
void FormatLevelReadout(Canvas& dc, int a, int b) {
  const int s = ActiveSystem();
  const int m = dc.CharWidth();
  const double va = LevelToUnit(0, static_cast<int16_t>(a), s);
  const double vb = LevelToUnit(0, static_cast<int16_t>(b), s);
  dc.Text(g_ClientWidth - 35 * m, 1, LevelShiftReadoutText(s, va, vb), kWhite, kReadoutBack);
}
