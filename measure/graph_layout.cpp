/*
 * Turns a client size and the channel setup into pane rectangles, axis texts and grid positions,
 * then paints them on a Canvas. SetGraphClient has to run first, because LayoutAndDrawGraph reads
 * g_ClientRect, builds g_GraphLayout from it, and then paints the frames and lastly the grids. The
 * Compute functions only calculate and return a result, while the Draw functions take the pane
 * positions from g_GraphLayout. An incremental redraw through DrawPaneCurves therefore lands in
 * the panes of the last layout stored there. The setup arrays are indexed by the active system
 * throughout the drawing path.
 */
#include "measure/graph_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "measure/level.h"
#include "measure/renderer.h"

const Rgb g_GraphBackColor{0, 0, 0};
GraphLayout g_GraphLayout;
ClientRect g_ClientRect;
int16_t g_ClientWidth = 0;
int16_t g_ClientHeight = 0;

namespace {

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kMinorGrey{63, 63, 63};
constexpr Rgb kMajorGrey{127, 127, 127};
constexpr int kPulseDisplay = 43;

// Saturates instead of wrapping, so an oversized coordinate stays at the 16-bit limit and does not
// turn negative.
int16_t S16(int v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

std::string IntText(long long v) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// Right-aligned in a field of width characters (longer texts stay whole).
std::string RightAligned(std::string text, size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// A value of the axis, thousands written as the count of thousands and 'k'.
std::string AxisNumber(long long v, size_t width) {
  // 5000 with width 3 becomes " 5k", while 1500 is no whole thousand and stays "1500". Zero is
  // excluded because it also divides by 1000 and would otherwise read "0k".
  if (v != 0 && v % 1000 == 0) return RightAligned(IntText(v / 1000) + "k", width);
  return RightAligned(IntText(v), width);
}

bool ChannelValid(int s, int ch) { return ch >= 0 && ch < kChannels && g_ChValid[s][ch] != 0; }

// Channel B (D) shown relative to channel A: display code set, same input as
// A, A logarithmic and valid.
bool RelativeToA(int s, int ch, int code) {
  // Channels A and C have no relative display, so they return false before any array of the setup
  // is compared.
  int disp = 0;
  if (ch == 1) disp = g_F2Disp[s];
  else if (ch == 3) disp = g_F4Disp[s];
  else return false;
  return disp == code && g_ChMux[s][ch] == g_ChMux[s][0] && g_ChLinLog[s][0] == 0 && g_ChValid[s][0] != 0;
}

bool PercentDisplay(int s, int ch) {
  // Tests the display code alone; the input and state of channel A, which RelativeToA also
  // compares, play no part here.
  if (ch == 1) return g_F2Disp[s] == 2;
  if (ch == 3) return g_F4Disp[s] == 2;
  return false;
}

void FillLayoutFields(GraphLayout& g, int right, int bottom, int system) {
  g.StartFreq = g_StartFreq[system];
  g.StopFreq = g_EndFreq[system];
  g.Left = 32;
  g.Top = 28;
  g.Right = std::max(0, right);
  g.Bottom = std::max(0, bottom);
  // 48 is the left margin of 32 plus the gap of 16 between the columns, and 42 below is the top
  // margin of 28 plus a gap of 14, so both halves get equal size. Right = 632 gives CentreX = 584
  // / 2 + 32 = 324 and CentreX2 = 340, two columns of 292 pixels each. The lower bounds keep the
  // centre from falling left of or above the margins in a tiny window.
  g.CentreX = std::max(32, (g.Right - 48) / 2 + 32);
  g.CentreY = std::max(28, (g.Bottom - 42) / 2 + 28);
  g.CentreX2 = g.CentreX + 16;
  g.CentreY2 = g.CentreY + 14;
}

void ArrangePanes(GraphLayout& g, int system, bool scaleAuto) {
  g.PaneCount = 0;
  // Packs the valid channels to the front of the table, so with only B and D valid, pane 0 is
  // channel 1 and pane 1 is channel 3. A pane index is therefore not a channel number.
  for (int ch = 0; ch < kChannels; ++ch) {
    if (g_ChValid[system][ch] == 0) continue;
    g.Pane[g.PaneCount] = GraphPane{};
    g.Pane[g.PaneCount].channel = static_cast<int16_t>(ch);
    ++g.PaneCount;
  }
  // Entries past the count are cleared, so a pane that is not in use has an empty rectangle.
  for (int k = g.PaneCount; k < 4; ++k) g.Pane[k] = GraphPane{};
  auto set = [&](int k, int l, int t, int r, int b) {
    g.Pane[k].left = S16(l);
    g.Pane[k].top = S16(t);
    g.Pane[k].right = S16(r);
    g.Pane[k].bottom = S16(b);
  };
  const int L = g.Left, T = g.Top, R = g.Right, B = g.Bottom;
  const int cx = g.CentreX, cy = g.CentreY, cx2 = g.CentreX2, cy2 = g.CentreY2;
  // The rectangles depend on the count alone, not on which channels are valid. With scaleAuto the
  // first of two or three panes takes the full width; otherwise the panes fill the quadrants from
  // the upper left. Four panes use the quadrants in either setting.
  switch (g.PaneCount) {
    case 1:
      set(0, L, T, R, B);
      break;
    case 2:
      if (scaleAuto) {
        set(0, L, T, R, cy);
        set(1, L, cy2, R, B);
      } else {
        set(0, L, T, cx, cy);
        set(1, cx2, T, R, cy);
      }
      break;
    case 3:
      if (scaleAuto) {
        set(0, L, T, R, cy);
        set(1, L, cy2, cx, B);
        set(2, cx2, cy2, R, B);
      } else {
        set(0, L, T, cx, cy);
        set(1, cx2, T, R, cy);
        set(2, L, cy2, cx, B);
      }
      break;
    case 4:
      set(0, L, T, cx, cy);
      set(1, cx2, T, R, cy);
      set(2, L, cy2, cx, B);
      set(3, cx2, cy2, R, B);
      break;
    default:
      break;
  }
}

// Indexed by the pulse frequency code of the system; a code outside 0..5 writes no end text.
const char* const kPulseSpan[6] = {"75", "30", "20", "15", "10", " 3"};

void DrawPaneTexts(Canvas& dc, const GraphLayout& g, const PaneRect& r, int channel, bool pulse, int system) {
  const AxisLabels labels = GetAxisLabels(channel);
  // A pane of the right column has its texts to the right of the frame, since the gap of 16 pixels
  // between the columns is too narrow for them. The other panes, and the zoomed frame, use the
  // left margin. The value -1 marks that second case.
  const int x = (r.left == g.CentreX2 && r.left != g.Left) ? g.Right + 1 : -1;
  const int xTop = x >= 0 ? x : 1;
  const int xUnit = x >= 0 ? x : 8;
  dc.Text(xTop, r.top, labels.top, kWhite, g_GraphBackColor);
  dc.Text(xUnit, r.top + 14, labels.unit, kWhite, g_GraphBackColor);
  dc.Text(xTop, r.bottom - 14, labels.bottom, kWhite, g_GraphBackColor);

  std::string start;
  std::string stop;
  if (pulse) {
    start = "0 ms";
    const int f = g_PulsFreq[system];
    stop = (f >= 0 && f < 6) ? kPulseSpan[f] : "";
  } else {
    start = IntText(g.StartFreq) + " Hz";
    stop = IntText(g.StopFreq);
  }
  dc.Text(r.left, r.bottom, start, kWhite, g_GraphBackColor);
  // Placed by its own width so that the last character ends at the right edge of the pane,
  // whatever the number of digits.
  dc.Text(r.right - static_cast<int>(stop.size()) * dc.CharWidth(), r.bottom, stop, kWhite, g_GraphBackColor);
}

}  // namespace

int GraphWindowMargin(GraphWindowKind kind) {
  switch (kind) {
    case GraphWindowKind::Resonance: return 32;
    case GraphWindowKind::GainAdjust:
    case GraphWindowKind::Pulse: return 48;
    // Leaves the switch for the shared return below, which also covers a value outside the
    // enumeration.
    case GraphWindowKind::Standard: break;
  }
  return 52;
}

DrawingSize GraphDrawingSize(GraphWindowKind kind, int clientWidth, int clientHeight) {
  return DrawingSize{clientWidth + 4, clientHeight + GraphWindowMargin(kind)};
}

void SetGraphClient(GraphWindowKind kind, int clientWidth, int clientHeight) {
  // The rectangle keeps the plain client size, which the layout is computed from; only the 16-bit
  // sizes below include the margins.
  g_ClientRect = ClientRect{0, 0, clientWidth, clientHeight};
  const DrawingSize size = GraphDrawingSize(kind, clientWidth, clientHeight);
  g_ClientWidth = S16(size.width);
  g_ClientHeight = S16(size.height);
}

GraphLayout ComputeGraphLayout(int clientWidth, int clientHeight, int system, bool scaleAuto) {
  GraphLayout g;
  // An unknown system falls back to system 0, which keeps the array accesses that follow in range.
  if (system < 0 || system >= kSystems) system = 0;
  // Keeps 28 pixels free at the right for the texts of the right column and 40 below for the
  // frequency texts. A client area of 660 by 468 gives Right = 632 and Bottom = 428.
  FillLayoutFields(g, clientWidth - 28, clientHeight - 40, system);
  ArrangePanes(g, system, scaleAuto);
  return g;
}

GraphLayout ComputePulseLayout(int width, int height, int system, bool scaleAuto) {
  GraphLayout g;
  if (system < 0 || system >= kSystems) system = 0;
  FillLayoutFields(g, width - 32, height - 72, system);
  ArrangePanes(g, system, scaleAuto);
  return g;
}

PaneRect PaneFrame(const GraphLayout& layout, int zoom, int paneIndex) {
  if (zoom > 0) return PaneRect{layout.Left, layout.Top, layout.Right, layout.Bottom};
  // The index is clamped to the table and not to PaneCount, so an index past the last used pane
  // yields an empty rectangle, for which ComputePaneGrid returns no lines.
  const int k = std::clamp(paneIndex, 0, 3);
  const GraphPane& p = layout.Pane[k];
  return PaneRect{p.left, p.top, p.right, p.bottom};
}

void LayoutAndDrawGraph(Canvas& dc, int zoom, int displayVariant) {
  const int s = ActiveSystem();
  g_GraphLayout = ComputeGraphLayout(g_ClientRect.right, g_ClientRect.bottom, s, IsOn(SwConfig::GraphicScaleAuto));
  // With no valid channel nothing is painted, but the new empty layout has already replaced the
  // old one.
  if (g_GraphLayout.PaneCount == 0) return;
  // The frames come before the grids because filling a pane background would erase lines drawn
  // earlier.
  DrawGraphFrame(dc, zoom, 0, g_ClientRect.right, g_ClientRect.bottom);
  if (zoom > 0) {
    DrawPaneGrid(zoom, dc, 0, zoom - 1, GetGridDivisions(zoom - 1, displayVariant));
    return;
  }
  for (int k = 0; k < g_GraphLayout.PaneCount; ++k) {
    const int ch = g_GraphLayout.Pane[k].channel;
    DrawPaneGrid(0, dc, k, ch, GetGridDivisions(ch, displayVariant));
  }
}

void DrawGraphFrame(Canvas& dc, int zoom, int pulse, int width, int height) {
  const int s = ActiveSystem();
  const bool isPulse = pulse == kPulseDisplay;
  // Only the pulse display uses width and height; every other call paints the panes of the layout
  // already stored. The assignment has to precede the loop, which reads the pane count and
  // rectangles from the same global.
  if (isPulse) g_GraphLayout = ComputePulseLayout(width, height, s, IsOn(SwConfig::GraphicScaleAuto));
  const GraphLayout& g = g_GraphLayout;
  const int panes = zoom > 0 ? 1 : g.PaneCount;
  for (int k = 0; k < panes; ++k) {
    const PaneRect r = PaneFrame(g, zoom, k);
    dc.FillRect(r.left, r.top, r.right, r.bottom, g_GraphBackColor);
    const int ch = zoom > 0 ? zoom - 1 : g.Pane[k].channel;
    DrawPaneTexts(dc, g, r, ch, isPulse, s);
  }
}

AxisLabels GetAxisLabels(int ch) {
  AxisLabels out{"   ", "    ", "   "};
  const int s = ActiveSystem();
  // An invalid channel gets blanks of the normal field widths.
  if (!ChannelValid(s, ch)) return out;
  const int R = EffectiveDisplayRange(s, ch);
  const int W = EffectiveDisplayWindow(s, ch);
  const int M = ImpedanceDecade(s);
  const long long decade = M <= 0 ? 1 : (M == 1 ? 10 : 100);
  const bool linear = g_ChLinLog[s][ch] != 0;
  // The cases are tested from special to general and the first match returns: linear channel C,
  // other linear channels, logarithmic channel C, relative dB, percent, and last the absolute dB
  // scales.
  if (linear && ch == 2) {
    out.unit = "ohm";
    // The window moves both ends down by 10 units per step and the range raises the bottom. Decade
    // 10, range 2 and window 1 give 400 at the top and 100 at the bottom, the same ends
    // LevelToUnit reaches for level fractions 1 and 0.
    out.top = AxisNumber((50 - 10 * W) * decade, 3);
    out.bottom = AxisNumber(10LL * (R - W) * decade, 4);
    return out;
  }
  if (linear) {
    static const char* const kTop[kInputRanges] = {"100", " 50", " 31", " 20", " 10", "  5", "3.1", "  2", "  1",
                                                   "500", "316", "200", "100", " 50", " 31", " 20", " 10", "3.1"};
    const int g = std::clamp<int>(g_ChGain[s][ch], 0, kInputRanges - 1);
    // Entries 0..8 of the table are volts and the later ones millivolts, so the unit has to switch
    // exactly where the table does.
    out.unit = g <= 8 ? "  V" : " mV";
    out.top = kTop[g];
    out.bottom = "  0";
    return out;
  }
  if (ch == 2) {
    out.unit = "dBR";
    out.top = AxisNumber(10LL * M + 50 - 10LL * W, 3);
    out.bottom = AxisNumber(10LL * M + 10LL * (R - W), 4);
    return out;
  }
  if (RelativeToA(s, ch, 1)) {
    out.unit = (g_ChSpl[s][0] == 1 || g_ChSpl[s][ch] == 1) ? " dB" : "dBV";
    // The full scale runs from 0 to -80. Range 2 and window 1 show -10 to -70, a span of 60 dB.
    out.top = AxisNumber(-10LL * W, 3);
    out.bottom = AxisNumber(-80LL + 10LL * (R - W), 4);
    return out;
  }
  if (RelativeToA(s, ch, 2)) {
    static const char* const kTop[8] = {"100", "100", " 10", " 10", "  1", "  1", "0.1", "0.1"};
    static const char* const kBottom[8] = {".01", ".01", "0.1", "0.1", "  1", "  1", " 10", " 10"};
    // A decade of percent is 20 dB, two steps of range or window, which is why the table entries
    // come in pairs. On channel B, range 2 and window 2 read 10 at the top and .01 at the bottom,
    // three decades.
    const int lim = ch == 1 ? 7 : 3;
    const int r = std::min(R, lim);
    const int w = std::min(W, lim);
    out.unit = " % ";
    out.top = kTop[std::clamp(w, 0, 7)];
    out.bottom = kBottom[std::clamp(r - w, 0, 7)];
    return out;
  }
  if (g_ChSpl[s][ch] == 1) out.unit = "SPL";
  else if (g_SplGain[s][ch] != 0) out.unit = " dB";
  else out.unit = "dBV";
  // The word 4096 makes the level fraction exactly 1, so this is the value at the upper edge of
  // the window. Subtracting the span then gives the lower edge.
  double top = LevelToUnit(ch, 4096, s);
  // The 20 dB lower top of the filter gain counts only with a filter fitted.
  if (FilterGainOn(s, ch) && g_FilterType[s][ch] == 0) top += 20.0;
  const double bottom = top - DbSpan(R);
  out.top = AxisNumber(static_cast<long long>(top), 3);
  out.bottom = AxisNumber(static_cast<long long>(bottom), 4);
  return out;
}

void GetAxisLabels(std::string& top, std::string& bottom, std::string& unit, int channel) {
  AxisLabels l = GetAxisLabels(channel);
  top = std::move(l.top);
  bottom = std::move(l.bottom);
  unit = std::move(l.unit);
}

double GetGridDivisions(int ch, int displayVariant) {
  (void)displayVariant;  // every variant of channel C uses the table by range
  const int s = ActiveSystem();
  if (ch < 0 || ch >= kChannels) return 1.0;
  const int R = EffectiveDisplayRange(s, ch);
  const bool linear = g_ChLinLog[s][ch] != 0;
  if (ch == 2) {
    // Ranges 0..3 give one division per 10 units of the span. Range 4 has a span of only 10 and is
    // split into single units.
    static const double kC[5] = {5, 4, 3, 2, 10};
    return kC[std::clamp(R, 0, 4)];
  }
  if (linear) {
    const int g = std::clamp<int>(g_ChGain[s][ch], 0, kInputRanges - 1);
    // Full scales repeat in the pattern 10, 5, 3.16, 2, so the gain modulo 4 picks the divisions.
    // Gain 17 breaks the pattern: its full scale is 3.16 mV, but 17 % 4 would select 5.
    if (g == 17) return 3.16;
    switch (g % 4) {
      case 0: return 10;
      case 1: return 5;
      case 2: return 3.16;
      default: return 2;
    }
  }
  if (PercentDisplay(s, ch)) {
    static const double kP[6] = {4, 4, 3, 3, 2, 2};
    return R >= 0 && R <= 5 ? kP[R] : 1.0;
  }
  // One division per 10 dB down to range 6; range 7 spans 10 dB and is split into steps of 1 dB.
  static const double kDb[8] = {8, 7, 6, 5, 4, 3, 2, 10};
  return kDb[std::clamp(R, 0, 7)];
}

GridLines ComputePaneGrid(const PaneRect& a, int ch, double d, int system) {
  GridLines out;
  // Two pixels are taken off so that the lowest and highest rows fall one pixel inside the frame.
  const int H = a.bottom - a.top - 2;
  const int W = a.right - a.left;
  if (H <= 0 || W <= 0) return out;
  double n = 1;
  // Gives five minor steps per division for 2, 3 and 3.16, and two for 4, 5 and 6. Other counts
  // keep n = 1 and get no minor rows. Comparing doubles for equality works here because
  // GetGridDivisions returns these same literals.
  if (d == 2) n = 10;
  else if (d == 3) n = 15;
  else if (d == 3.16) n = 15.8;
  else if (d == 4) n = 8;
  else if (d == 5) n = 10;
  else if (d == 6) n = 12;
  const bool percent = (ch == 1 || ch == 3) && RelativeToA(system, ch, 2);
  // Logarithmic rows, log10(k) of a division below the top of each decade. With H = 400 and four
  // divisions, k = 2 lies 31 pixels under the pane top. Rows on or outside the frame are dropped.
  if (percent && d > 0) {
    const int kMax = d == 1 ? 10 : 5;
    for (int m = 0; m < d + 1; ++m) {
      for (int k = 2; k <= kMax; ++k) {
        const int y = a.top + 1 + static_cast<int>((m + std::log10(static_cast<double>(k))) * H / d);
        if (y > a.top && y < a.bottom) out.minorRows.push_back(y);
      }
    }
  } else if (n > 2) {
    for (int j = 1;; ++j) {
      // Counts upward from the bottom until the frame is reached. With top 26, bottom 228 and n =
      // 10, H is 200 and the rows run from 207 up to 27. A positive H guarantees that the loop
      // ends.
      const int y = a.bottom - static_cast<int>(1 + j * H / n);
      if (y <= a.top) break;
      out.minorRows.push_back(y);
    }
  }
  if (d > 1) {
    for (int j = 1;; ++j) {
      const int y = a.bottom - static_cast<int>(1 + j * H / d);
      if (y <= a.top) break;
      out.majorRows.push_back(y);
    }
  }
  const double S = g_StartFreq[system];
  const double E = g_EndFreq[system];
  // Rules out the logarithm of zero and a zero span, by which the column positions are divided.
  if (S > 0 && E / S > 1) {
    const double span = std::log10(E / S);
    for (int e = static_cast<int>(std::floor(std::log10(S))); std::pow(10.0, e) < E; ++e) {
      // Starting at 2 and ending at 10 covers each decade line once, as k = 10 is the first line
      // of the next decade. From 20 to 20000 Hz over 300 pixels, 100 Hz falls 69 pixels right of
      // the frame.
      for (int k = 2; k <= 10; ++k) {
        const double f = k * std::pow(10.0, e);
        if (f <= S || f >= E) continue;
        const int x = a.left + static_cast<int>((std::log10(f) - std::log10(S)) * W / span);
        if (x > a.left && x < a.right) out.freqColumns.push_back(x);
      }
    }
  }
  return out;
}

void DrawPaneGrid(int zoom, Canvas& dc, int paneIndex, int channel, double divisions) {
  const PaneRect a = PaneFrame(g_GraphLayout, zoom, paneIndex);
  const GridLines grid = ComputePaneGrid(a, channel, divisions, ActiveSystem());
  const Rgb back = dc.BackColor();
  dc.SetBackColor(g_GraphBackColor);
  const Pen minor{kMinorGrey, PenStyle::Dot};
  const Pen major{kMajorGrey, PenStyle::Solid};
  // Minor rows go first so that a major row at the same height covers the dotted one.
  for (int y : grid.minorRows) dc.Line(minor, a.left, y, a.right, y);
  for (int y : grid.majorRows) dc.Line(major, a.left, y, a.right, y);
  for (int x : grid.freqColumns) dc.Line(major, x, a.top, x, a.bottom);
  dc.SetBackColor(back);
}

void DrawPaneCurves(Canvas& dc, int drawMode, int cursor, int curve, int restoreCursor, int paneIndex, int action,
                    int hide, int group, int lineStart, int displayVariant, int noCursorBox, double divisions,
                    int drawArg, int zoom, int currentChannel, int paneChannel) {
  const bool current = paneChannel == currentChannel;
  // The grid has to be painted before the curves, or its lines would cross over them.
  if ((current && (drawArg == 1 || drawArg == 2)) || (!current && drawArg == 2))
    DrawPaneGrid(zoom, dc, paneIndex, paneChannel, divisions);
  CurveDrawArgs a;
  a.paneChannel = static_cast<int16_t>(paneChannel);
  a.drawMode = static_cast<int16_t>(drawMode);
  a.cursor = static_cast<int16_t>(cursor);
  a.curve = static_cast<int16_t>(current ? curve : 0);
  a.restoreCursor = static_cast<int16_t>(restoreCursor);
  a.currentChannel = static_cast<int16_t>(currentChannel);
  a.paneIndex = static_cast<int16_t>(paneIndex);
  a.zoom = static_cast<int16_t>(zoom);
  a.action = static_cast<int16_t>(action);
  a.hide = static_cast<int16_t>(hide);
  a.group = static_cast<int16_t>(group);
  a.lineStart = static_cast<int16_t>(lineStart);
  a.displayVariant = static_cast<int16_t>(displayVariant);
  a.noCursorBox = static_cast<int16_t>(noCursorBox);
  DrawChannelCurves(dc, a);
}
