/*
 * Turns the run mode's accumulated counts and sums into positioned texts for the statistics table
 * and the results page, and keeps the state behind those windows and the cursor window. Figures
 * are computed first, then formatted to fixed widths, then placed at columns and rows; nothing is
 * drawn here. In chain mode both statistics windows choose a stage through enable flags, and
 * changing it loads that stage's type and exchanges the held curves. That exchange is a toggle, so
 * g_ShowFirstTest and the enables must change together with it. The cursor part sets start values,
 * maps keys to graph commands and parks the marker flags.
 */
#include "run/run_stat_report.h"

#include <QtCore/qnamespace.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "data/curve_records.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "measure/canvas.h"
#include "measure/evaluation.h"
#include "measure/graph_commands.h"
#include "measure/graph_layout.h"
#include "measure/graph_state.h"
#include "measure/measure_state.h"
#include "measure/renderer.h"
#include "run/run_entry.h"
#include "run/run_statistics.h"
#include "run/test_cycle.h"

// These two enables also guard the curve exchange: the functions here never leave both set, and a
// click on a disabled one returns before anything is loaded.
uint32_t g_EnableTableFirst = 0;
uint32_t g_EnableTableLast = 0;
uint32_t g_CursorRepaintPending = 0;
int16_t g_SpareDrawState[4] = {};

namespace {

// System and stage numbers index global arrays directly, so the public functions clamp them first;
// an out-of-range number shows the nearest valid entry instead of reading outside the array.
int ClampSystem(int s) { return std::clamp(s, 0, kSystems - 1); }
int ClampStage(int t) { return std::clamp(t, 0, kStages - 1); }
int RecordSystem() { return ClampSystem(g_RunRecord.System); }
bool Valid(int s, int ch) { return g_ChValid[s][ch] == 1; }

// An int64_t needs at most 20 characters with its sign, so the buffer cannot overflow and the
// result's error code needs no check.
std::string IntText(int64_t v) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// printf's "%.Nf", whatever the C library's locale; empty when not finite.
std::string Fixed(double v, int decimals) {
  // Callers rely on the empty string to recognise a value without figures and put their own
  // asterisks in its place.
  if (!std::isfinite(v)) return {};
  // The largest double has 309 digits before the point, so 400 characters leave ample room for the
  // sign, the point and the few decimals used here.
  char buf[400];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return {};
  std::string out(buf, res.ptr);
  // "-0.0" reads as "0.0", as a share or trend never is negative zero.
  if (out.size() > 1 && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

// The places the number rule moves a value left: its digits before the point
// less one, at most 2; 0 below 1.
int LeadShift(double v) {
  const double whole = std::trunc(v);
  // Written as a negation so that NaN also returns here, before log10 is taken.
  if (!(whole >= 1.0)) return 0;
  return std::min(2, static_cast<int>(std::log10(whole)));
}

// The shift never exceeds the two blanks put in front, so the erase cannot eat into the number
// itself. A number of more than three integer places runs over to the right.
std::string ShiftedText(const std::string& number, double v) {
  std::string text = "  " + number;
  text.erase(0, static_cast<size_t>(LeadShift(v)));
  return text;
}

std::string TypeNameText(int s) { return std::string(g_TypeName[s], strnlen(g_TypeName[s], kTypeNameLen)); }

// Loads a stage's type and exchanges the held curves, keeping the pulse flags.
void LoadStage(const char* type, int s) {
  // The flags of both systems are saved, not just those of s, and written back after the load and
  // the exchange, so neither step can change them for the caller.
  const int16_t pulsOn[kSystems] = {g_PulsOn[0], g_PulsOn[1]};
  // A type that is not found leaves the previous type loaded.
  LoadTypeForRun(std::string(type, strnlen(type, kTypeNameLen)), s, 1);
  SwapFirstAndCurrentCurves(s);
  g_PulsOn[0] = pulsOn[0];
  g_PulsOn[1] = pulsOn[1];
}

void Put(StatTableTexts& out, int column, int row, std::string text, bool title = false) {
  out.push_back(StatTableText{column, row, std::move(text), title});
}

}  // namespace

// ---- Numbers -------------------------------------------------------------------

std::string StatNumberText(double v, int decimals) {
  const std::string number = Fixed(v, decimals);
  if (number.empty()) return "  ***";
  return ShiftedText(number, v);
}

std::string StatCountText(int64_t n) { return ShiftedText(IntText(n), static_cast<double>(n)); }

// Works from running sums alone, so no samples need to be stored. For x = 1, 2, 3 and y = 3, 5, 6
// the sums are X 6, SY 14, SXY 31, SXX 14, SYY 70. This gives sxy 3, sxx 2 and syy 4.67, hence b =
// 1.5, a = 1.67, sd = 0.41, var = 24.5 and corr = 96.4.
TrendFigures ComputeTrendFigures(int64_t n, double X, double SY, double SXY, double SXX, double SYY) {
  TrendFigures f;
  f.n = n;
  if (n < 1) return f;
  const double dn = static_cast<double>(n);
  double b = 0.0;
  double sd = 0.0;
  double corr = 0.0;
  if (n >= 2) {
    double sxy = SXY - X * SY / dn;
    // Subtracting two large, nearly equal sums leaves rounding noise; a remainder this small
    // counts as no trend, so b and corr come out as exactly 0.
    if (sxy > -0.00001 && sxy <= 0.00001) sxy = 0.0;
    const double sxx = SXX - X * X / dn;
    const double syy = SYY - SY * SY / dn;
    // Without a spread of the sample numbers there is no trend to fit.
    if (sxx > 0.0) {
      // The residual variance is divided by n - 2, the degrees of freedom left after fitting a and
      // b, so two samples give a line but no spread.
      if (n >= 3) {
        const double v = (syy - sxy * sxy / sxx) / (dn - 2.0);
        // Rounding can push the variance of a perfect fit slightly below zero, which would make
        // the square root NaN.
        sd = v > 0.0 ? std::sqrt(v) : 0.0;
      }
      // syy is 0 when all measured values are equal; corr then stays 0 instead of dividing by
      // zero.
      if (syy * sxx != 0.0) corr = sxy * sxy * 100.0 / (syy * sxx);
      if (sxy != 0.0) b = sxy / sxx;
    }
  }
  f.b = b;
  f.sd = sd;
  f.corr = corr;
  // The fitted line passes through the mean point, so a is the mean of y less b times the mean of
  // x. With b = 0 it is simply the mean of y.
  f.a = SY / dn - b * X / dn;
  f.var = f.a > 0.0 ? sd * 100.0 / f.a : 0.0;
  return f;
}

TrendFigures TrendOfParameter(int t, int s, int k, int j) {
  t = ClampStage(t);
  s = ClampSystem(s);
  k = std::clamp(k, 0, kStatParams - 1);
  j = std::clamp(j, 0, 1);
  int64_t n = 0;
  double X = 0.0;
  // n and X must cover the same samples as the four sums used below. In PASS mode each parameter
  // has its own count and j is ignored; otherwise the unit counts selected by j serve.
  if (StatisticsPassMode()) {
    n = g_ParamCount[t][s][k];
    X = static_cast<double>(g_ParamSampleSum[t][s][k]);
  } else {
    n = g_UnitCount[t][s][j];
    X = static_cast<double>(g_UnitSampleSum[t][s][j]);
  }
  return ComputeTrendFigures(n, X, g_ParamSumY[t][s][k], g_ParamSumXY[t][s][k], g_ParamSumXX[t][s][k],
                             g_ParamSumYY[t][s][k]);
}

// 3 rejects among 40 units give share 7.5 and spread sqrt(0.075 * 0.925) = 0.263. The spread is a
// fraction, not a per cent value, and peaks at 0.5 for a share of 50. Both outputs are zeroed
// before the check, so they are defined even when the result is false.
bool RejectShareFigures(int32_t rejects, int32_t units, double& share, double& spread) {
  share = 0.0;
  spread = 0.0;
  if (units < 1 || rejects < 0 || rejects > units) return false;
  share = static_cast<double>(rejects) * 100.0 / units;
  const double q = share / 100.0;
  spread = std::sqrt(std::max(0.0, q * (1.0 - q)));
  return true;
}

RejectShareTexts FormatRejectShare(int32_t rejects, int32_t units) {
  double p = 0.0, spread = 0.0;
  if (!RejectShareFigures(rejects, units, p, spread)) return {"  ***.*", "*.***"};
  return {StatNumberText(p, 1), Fixed(spread, 3)};
}

// ---- The statistics table -------------------------------------------------------

int RejectShareRowTexts(StatTableTexts& out, int s, int i, int r, int o, const char* name, int t) {
  s = ClampSystem(s);
  t = ClampStage(t);
  const int y = r + kStatTableFirstRow;
  Put(out, o + 8, y, name);
  // An index outside the reject counters leaves the row with its name only; the row is still used
  // up, so the rows below keep their places.
  if (i >= 0 && i < kRejectTests) {
    const RejectShareTexts texts = FormatRejectShare(g_RejectCount[t][s][i], g_UnitCount[t][s][0]);
    Put(out, o + 18, y, texts.share);
    Put(out, o + 26, y, texts.spread);
  }
  return r + 1;
}

int TrendRowTexts(StatTableTexts& out, int s, int k, int r, int j, const char* name, int t) {
  s = ClampSystem(s);
  t = ClampStage(t);
  k = std::clamp(k, 0, kStatParams - 1);
  const int y = r + kStatTableFirstRow;
  Put(out, 8, y, name);
  const TrendFigures f = TrendOfParameter(t, s, k, j);
  // The name is already placed and the row still advances, so the table keeps its shape before the
  // first sample arrives.
  if (f.n < 1) return r + 1;
  // The last value is stored per stage and parameter only, without a system index, unlike the sums
  // behind the other columns.
  Put(out, 28, y, StatNumberText(g_StatParamValue[t][k], 1));
  Put(out, 37, y, StatNumberText(f.a, 1));
  Put(out, 46, y, StatNumberText(f.b, 2));
  Put(out, 55, y, StatNumberText(f.var, 2));
  Put(out, 64, y, StatNumberText(f.corr, 1));
  Put(out, 73, y, StatCountText(f.n));
  return r + 1;
}

StatTableTexts StatisticsTableTexts(int s, int t) {
  s = ClampSystem(s);
  t = ClampStage(t);
  StatTableTexts out;
  if (g_ChainOn == 1) Put(out, 35, 0, t == 0 ? "First Test" : "Rest  Test", true);
  Put(out, 15, 2, "Rej in %");
  Put(out, 26, 2, "Var.");
  Put(out, 46, 2, "Rej in %");
  Put(out, 57, 2, "Var.");

  // A usable resonance range needs a start of 0 or more and an end above it. The condition gates
  // both the share rows under Ch C and the trend rows further down.
  const bool resonance = g_ResStart[s] >= 0 && g_ResEnd[s] > g_ResStart[s];
  // The left block holds channels A and B, the right block C and D, 31 columns further on. Each
  // counts its own rows from 0 and leaves a blank row after each channel. The numbers passed are
  // test numbers less one, so 10 and 11 are the second and third limit.
  int r = 0;
  if (Valid(s, 0)) {
    r = RejectShareRowTexts(out, s, 0, r, 0, "Ch A", t);
    if (g_ThreeLimit[s] == 1) {
      r = RejectShareRowTexts(out, s, 10, r, 0, "2-l ", t);
      r = RejectShareRowTexts(out, s, 11, r, 0, "3-l ", t);
    }
    if (g_PulsOn[s] == 1) r = RejectShareRowTexts(out, s, 1, r, 0, "Pol.", t);
    if (g_FreqMove[s] != 0) r = RejectShareRowTexts(out, s, 2, r, 0, "Sen.", t);
    if (g_Loudness[s] >= 1 && g_Loudness[s] <= 6 && g_LoudTest[s] != 0 && g_LoudRef[s] != 0)
      r = RejectShareRowTexts(out, s, 3, r, 0, "Loud.", t);
    ++r;
  }
  if (Valid(s, 1)) {
    r = RejectShareRowTexts(out, s, 4, r, 0, "Ch B", t);
    ++r;
  }
  const int left = r;

  r = 0;
  if (Valid(s, 2)) {
    r = RejectShareRowTexts(out, s, 5, r, 31, "Ch C", t);
    if (resonance) {
      r = RejectShareRowTexts(out, s, 6, r, 31, "Res.", t);
      if (g_FHigh[s] >= 1 && g_FHigh[s] > g_FLow[s]) r = RejectShareRowTexts(out, s, 7, r, 31, "F", t);
      if (g_QHigh[s] >= 1 && g_QHigh[s] > g_QLow[s]) r = RejectShareRowTexts(out, s, 9, r, 31, "Q", t);
    }
    ++r;
  }
  if (Valid(s, 3)) {
    r = RejectShareRowTexts(out, s, 8, r, 31, "Ch D", t);
    ++r;
  }
  const int right = r;

  // The trend part starts below the longer block. With only Ch A and its polarity test, left is 3
  // and right 0, so header is 4: the trend header stands at grid row 8 and the first trend row at
  // 9.
  const int header = std::max(left, right + 1) + 1;
  const int hy = header + kStatTableFirstRow;
  Put(out, 8, hy, "f(y) = a + bx");
  Put(out, 26, hy, "last");
  Put(out, 36, hy, "a");
  Put(out, 46, hy, "b");
  Put(out, 55, hy, "var.");
  Put(out, 64, hy, "corr.");
  Put(out, 73, hy, "no's");

  r = header + 1;
  if (g_Loudness[s] >= 1 && g_Loudness[s] <= 6 && Valid(s, 0)) r = TrendRowTexts(out, s, 0, r, 0, "Loud. val", t);
  if (Valid(s, 2) && resonance) {
    r = TrendRowTexts(out, s, 1, r, 0, "Z f-res.", t);
    r = TrendRowTexts(out, s, 2, r, 0, "res. val.", t);
    r = TrendRowTexts(out, s, 3, r, 0, "Z f-min.", t);
    r = TrendRowTexts(out, s, 4, r, 0, "min. val.", t);
    // The Q and F rows pass j = 1, so outside PASS mode their trend is taken over the second unit
    // count instead of all units.
    r = TrendRowTexts(out, s, 5, r, 1, "Q val.", t);
    if (g_FHigh[s] != 0 && g_FHigh[s] > g_FLow[s] && g_QValue >= 1) r = TrendRowTexts(out, s, 6, r, 1, "F val.", t);
  }
  return out;
}

void StatTableCreated() {
  g_EnableTableFirst = 0;
  g_EnableTableLast = 0;
  // Without a chain that has run there is no second stage to switch to, so both enables stay off.
  if (g_ChainRunning == 1 && g_ChainOn != 0) {
    if (g_ShowFirstTest == 0)
      g_EnableTableFirst = 1;
    else
      g_EnableTableLast = 1;
  }
}

int StatTableStage() { return g_ChainOn != 0 && g_EnableTableFirst != 0 ? 1 : 0; }

// The enables are swapped after the load, so a repeated First returns false and cannot exchange
// the curves a second time.
bool StatTableFirst() {
  if (g_EnableTableFirst == 0) return false;
  const int s = RecordSystem();
  LoadStage(g_ChainStartType[s], s);
  g_ShowFirstTest = 1;
  g_EnableTableFirst = 0;
  g_EnableTableLast = 1;
  return true;
}

// Mirror of StatTableFirst: the type comes from the run record's step instead of the chain's start
// type.
bool StatTableLast() {
  if (g_EnableTableLast == 0) return false;
  const int s = RecordSystem();
  LoadStage(g_RunRecord.StepType, s);
  g_ShowFirstTest = 0;
  g_EnableTableFirst = 1;
  g_EnableTableLast = 0;
  return true;
}

// ---- The statistics results page ----------------------------------------------

CountAndShare FormatCountAndShare(int64_t count, int64_t total) {
  CountAndShare c;
  c.count = IntText(count);
  if (c.count.size() < 6) c.fill.assign(6 - c.count.size(), ' ');
  if (total < 1) {
    c.share = "***.**%";
    return c;
  }
  // The share is narrowed to single precision before it is formatted, so its last decimal rounds
  // from the float value.
  const float share = static_cast<float>(static_cast<double>(count) * 100.0 / static_cast<double>(total));
  std::string text = Fixed(share, 2);
  if (text.empty()) text = "***.**";
  text += '%';
  if (text.size() < 7) text.insert(0, 7 - text.size(), ' ');
  c.share = text;
  return c;
}

ReportTexts FormatStatisticsReport(int t) {
  t = ClampStage(t);
  const int s = RecordSystem();
  const int64_t total = g_UnitCount[t][s][0];
  ReportTexts out;
  auto put = [&out](int line, int column, std::string text) { out.push_back({line, column, std::move(text)}); };
  // The label of 16 characters, the count padded to 6, " = " and the share of 7 make 32
  // characters. A text at column 8 thus ends at column 39, clear of the second block at 45.
  auto count = [&](int line, int column, const char* label, int64_t c) {
    const CountAndShare cs = FormatCountAndShare(c, total);
    put(line, column, std::string(label) + cs.count + cs.fill + " = " + cs.share);
  };
  // Takes the test number counted from 1 and converts it to the index of the reject counters, so
  // the calls below list test numbers, not indices.
  auto test = [&](int line, int column, const char* label, int number) {
    count(line, column, label, g_RejectCount[t][s][number - 1]);
  };
  if (g_ChainOn == 1) put(0, 37, t == 0 ? "First Test" : "Rest  Test");
  put(3, 8, "Type .........: " + TypeNameText(s));
  put(4, 8, "Total test ...: " + IntText(total));
  count(5, 8, "Total Approved: ", g_ApprovedCount[t][s]);
  count(6, 8, "Total Rejected: ", g_RejectedCount[t][s]);
  test(8, 8, "Ch A test ....: ", 1);
  test(8, 45, "Ch C test ....: ", 6);
  test(9, 8, "2. Limit test : ", 11);
  test(9, 45, "Resonance test: ", 7);
  test(10, 8, "3. Limit test : ", 12);
  test(10, 45, "Q test .......: ", 10);
  test(11, 8, "Sentivity test: ", 3);
  test(11, 45, "F test .......: ", 8);
  test(12, 8, "Polarity test : ", 2);
  test(14, 8, "Ch B test ....: ", 5);
  test(14, 45, "Ch D test ....: ", 9);
  return out;
}

std::vector<std::string> ReportLines(const ReportTexts& texts) {
  // Starting at -1 makes an empty report give no lines at all. Line numbers that carry no text,
  // such as 1 and 2, become empty strings, which keeps the vertical spacing.
  int last = -1;
  for (const ReportText& t : texts) last = std::max(last, t.line);
  std::vector<std::string> lines(static_cast<size_t>(last + 1));
  for (const ReportText& t : texts) {
    if (t.line < 0 || t.column < 0) continue;
    std::string& line = lines[static_cast<size_t>(t.line)];
    const size_t at = static_cast<size_t>(t.column);
    // The line is padded with blanks up to the end of the new text first, because replace needs
    // its start position to exist. Texts may therefore come in any order; where two overlap, the
    // later one wins.
    if (line.size() < at + t.text.size()) line.resize(at + t.text.size(), ' ');
    line.replace(at, t.text.size(), t.text);
  }
  for (std::string& line : lines) {
    const size_t end = line.find_last_not_of(' ');
    line.erase(end == std::string::npos ? 0 : end + 1);
  }
  return lines;
}

int SelectReportStage() {
  const int s = RecordSystem();
  int t = 0;
  int16_t showFirst = 0;
  const char* type = nullptr;
  // An enabled First means the later stage is on show, so this is tested before chain mode.
  // Outside a chain the function returns stage 0 without touching the type or the curves.
  if (g_EnableFirst == 1) {
    t = 1;
    showFirst = 0;
    type = g_RunRecord.StepType;
  } else if (g_ChainOn != 0) {
    t = 0;
    showFirst = 1;
    type = g_ChainStartType[s];
  } else {
    return 0;
  }
  // Only a chain that ran holds the curves of both stages; the exchange is
  // made once per change of the shown stage, so the held curves always are
  // those g_ShowFirstTest names, however often the page is drawn.
  if (g_ChainRunning == 1 && g_ShowFirstTest != showFirst) {
    LoadStage(type, s);
    g_ShowFirstTest = showFirst;
  }
  return t;
}

// Only flips the enables; the type and curves follow at the next SelectReportStage call, which
// reads g_EnableFirst.
void ReportFirst() {
  g_EnableFirst = 0;
  g_EnableLast = 1;
}

void ReportLast() {
  g_EnableFirst = 1;
  g_EnableLast = 0;
}

std::string ReportHeaderText() {
  std::string date(8, '0');
  const char* d = g_TestDateTime;
  // The length is bounded by the array, so a missing terminator does no harm. The first six
  // characters are grouped in pairs, "123456" becoming "12/34/56"; a shorter text leaves eight
  // zeros.
  if (strnlen(d, sizeof g_TestDateTime) >= 6) {
    date = std::string(d, 2) + "/" + std::string(d + 2, 2) + "/" + std::string(d + 4, 2);
  }
  return "T410 - Statistics Results" + std::string(33, ' ') + "Date: " + date;
}

// ---- The cursor window ---------------------------------------------------------

namespace {
// Save, restore and clear all walk this one list, so they cannot disagree on which words belong to
// the state. Its order fixes the meaning of DrawStateCopy::words, and both must keep the same
// length.
int16_t* const kDrawStateWords[9] = {
    &g_DrawMarkersMode0, &g_DrawMarkersMode1, &g_DrawMarkersMode2, &g_DrawMarkersMode3, &g_DrawMarkersMode4,
    &g_SpareDrawState[0], &g_SpareDrawState[1], &g_SpareDrawState[2], &g_SpareDrawState[3],
};
}  // namespace

// Saving also clears, so a second save into the same copy before a restore would overwrite the
// kept flags with zeros.
void SaveDrawState(DrawStateCopy& copy) {
  for (int i = 0; i < 9; ++i) {
    copy.words[i] = *kDrawStateWords[i];
    *kDrawStateWords[i] = 0;
  }
}

void RestoreDrawState(const DrawStateCopy& copy) {
  for (int i = 0; i < 9; ++i) *kDrawStateWords[i] = copy.words[i];
}

void ClearDrawState() {
  for (int16_t* w : kDrawStateWords) *w = 0;
}

void CursorWindowStartValues() {
  GraphState& g = g_Graph;
  // The cursor starts in the middle of the first points count, for example at 100 of 200.
  g.cursor = static_cast<int16_t>(g_Points[0] / 2);
  g.zoom = 0;
  g.action = 0;
  g.hide = 0;
  g.fast = 0;
  g.pane = 0;
  g.drawMode = 0;
  g.readout = 0;
  g.curve = 1;
  g.group = 1;
  g.redraw = 1;
  // Reads the first pane of the current layout, so g_GraphLayout must be filled before this is
  // called.
  g.channel = g_GraphLayout.Pane[0].channel;
  g.lineStart = -1;
  g_DrawnPaneCount = 0;
  g_HighlightedCurveId = 5;
  g_CursorRepaintPending = 0;
}

// Each pair of opposites starts with just one side enabled, or none for zoom with a single pane,
// matching the zero zoom and fast values set by CursorWindowStartValues.
CursorEnables InitialCursorEnables() {
  CursorEnables e;
  e.zoomIn = g_GraphLayout.PaneCount > 1;
  e.zoomOut = false;
  e.fast = true;
  e.normal = false;
  e.powerOn = true;
  e.powerOff = false;
  // The option is recognised as ON by its second character, in either case.
  const char p21 = g_SwConfig[SwConfig::UserPassword][1];
  e.calibrate = (p21 == 'N' || p21 == 'n') && g_HasCompCurve[RecordSystem()] == 1;
  return e;
}

void RunCursorCommand(Canvas& dc, host::Window window, int command) {
  DoGraphCommand(dc, window, kGraphModeRun, command, 0);
}

void RunCursorCommandRepaint(Canvas& dc, host::Window window, int command) {
  RunCursorCommand(dc, window, command);
  // Both are reset after the command, so whatever it left in them cannot suppress the full
  // repaint.
  g_SkipFullRepaint = 0;
  g_Graph.drawMode = 0;
}

// The event's own key is tried first; the combination of held keys is read only when that gives no
// match. The kind tells the caller whether a repaint comes before, with or after the command, and
// Ignored differs from None in that the key is not passed on.
CursorKeyAction CursorKeyCommand(int qtKey, const std::set<int>& held, int zoom) {
  switch (qtKey) {
    case Qt::Key_PageUp:
      // When already zoomed in, Page Up is swallowed here and never reaches the combination
      // lookup.
      if (zoom == 0) return {CursorKeyKind::Repaint, kCmdZoomIn};
      return {CursorKeyKind::Ignored, -1};
    case Qt::Key_Up: return {CursorKeyKind::RepaintFirst, kCmdNextCurve};
    case Qt::Key_Down: return {CursorKeyKind::RepaintFirst, kCmdPreviousCurve};
    // The plus key unshifted, shifted and on the keypad.
    case Qt::Key_Plus:
    case Qt::Key_Equal: return {CursorKeyKind::RepaintFirst, kCmdNextChannel};
    case Qt::Key_0: return {CursorKeyKind::Plain, kCmdFastCursor};
    default: break;
  }
  switch (ReadKeyCombination(held)) {
    case 0x33: return {CursorKeyKind::ThenRepaint, kCmdZoomOut};
    case 0x4B: return {CursorKeyKind::RepaintFirst, kCmdCursorLeft};
    case 0x4D: return {CursorKeyKind::RepaintFirst, kCmdCursorRight};
    case 0x48: return {CursorKeyKind::Ignored, -1};
    case 0x50: return {CursorKeyKind::Repaint, kCmdPower};
    default: return {CursorKeyKind::None, -1};
  }
}

// The result is in the form PaintGraphTestLabels takes as its stage. Chain mode is checked first,
// so a leftover g_ShowFirstTest has no effect on a single-type test.
int CursorLabelStage() {
  if (g_ChainOn == 0) return -1;
  return g_ShowFirstTest != 0 ? 0 : 1;
}
