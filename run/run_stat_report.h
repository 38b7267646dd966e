#pragma once
// The figures and texts of the run mode's secondary windows, without their
// drawing: the statistics table (reject share and spread of every test that
// applies, a least-squares trend over the sample number for seven measured
// parameters), the statistics results page (totals and reject shares per
// test), the stage both windows show in chain mode, and the state of the
// cursor window (its start values, enables, keys and the saved draw state).
//
// Everything here reads the on-screen statistics and never changes them.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/host/ui_host.h"

class Canvas;

// ---- Numbers of the statistics table ---------------------------------------

// The table's number rule: two blanks, then the number formatted with the
// given decimals, moved left by one place for each digit before the point
// beyond the first (at most two), so that the integer parts line up on three
// places ("  5.0", " 12.5", "100.0"). A value that is not finite gives
// "  ***".
std::string StatNumberText(double v, int decimals);
// The same rule for a count written as a plain integer.
std::string StatCountText(int64_t n);

// The least-squares trend y = a + b x of one parameter: n samples, the sum X
// of their sample numbers and the sums of y, x y, x x and y y.
struct TrendFigures {
  int64_t n = 0;
  double a = 0.0;     // intercept
  double b = 0.0;     // slope
  double sd = 0.0;    // residual spread
  double var = 0.0;   // sd in per cent of a (0 unless a > 0)
  double corr = 0.0;  // squared correlation in per cent
};
// n < 1 gives all zero. n = 1: b, sd and corr 0, a the single value. A
// degenerate spread of x (no two distinct sample numbers) gives b = 0 and
// sd = corr = 0 instead of a division by zero.
TrendFigures ComputeTrendFigures(int64_t n, double X, double SY, double SXY, double SXX, double SYY);
// The trend of parameter k (0..6) of stage t and system s; j is the unit
// count used outside the PASS mode (0 all units, 1 those with a Q).
TrendFigures TrendOfParameter(int t, int s, int k, int j);

// The reject share p (per cent) of test index i (test number - 1) and its
// spread sqrt(q (1 - q)), q = p / 100. False when the share has no value:
// no unit counted, or a reject count outside 0..units.
bool RejectShareFigures(int32_t rejects, int32_t units, double& share, double& spread);
// Their texts: the share by the number rule with one decimal and the spread
// with three decimals; "  ***.*" and "*.***" when the share has no value.
struct RejectShareTexts {
  std::string share;
  std::string spread;
};
RejectShareTexts FormatRejectShare(int32_t rejects, int32_t units);

// ---- The statistics table ---------------------------------------------------

// One text of the table: at column c and row y of the table's grid (pixel
// c cw, y rh); the title is yellow on grey, every other text black on white.
struct StatTableText {
  int column = 0;
  int row = 0;
  std::string text;
  bool title = false;
  friend bool operator==(const StatTableText&, const StatTableText&) = default;
};
using StatTableTexts = std::vector<StatTableText>;

// Table row r stands at grid row r + 4.
constexpr int kStatTableFirstRow = 4;

// The share row of test index i (test number - 1) at table row r, column
// offset o; returns r + 1.
int RejectShareRowTexts(StatTableTexts& out, int s, int i, int r, int o, const char* name, int t);
// The trend row of parameter k at table row r; j is the unit count of the
// ALL mode. A row without samples shows only its name. Returns r + 1.
int TrendRowTexts(StatTableTexts& out, int s, int k, int r, int j, const char* name, int t);
// The whole table of system s and stage t: title (chain mode only), column
// headers, the share rows of the tests that apply, the trend header and rows.
StatTableTexts StatisticsTableTexts(int s, int t);

// The enables of the table window's First and Last; g_EnableTableFirst set
// also means that stage 1 (the later chain steps) is shown.
extern uint32_t g_EnableTableFirst;
extern uint32_t g_EnableTableLast;
// The table window opened: both off, then in a running chain the one that
// leads to the stage not shown.
void StatTableCreated();
// The stage the table shows: 1 when chain mode is on and First is enabled.
int StatTableStage();
// First and Last of the table window: load the stage's type into the system
// of the run record, exchange the held curves and switch the enables; the
// pulse flags of both systems are kept. False when disabled.
bool StatTableFirst();
bool StatTableLast();

// ---- The statistics results page ------------------------------------------

// A count of the report with the blanks that bring it to six characters and
// its share of total, "%3.2f%%" right-aligned in seven characters. Without a
// total the share has no value and reads "***.**%".
struct CountAndShare {
  std::string count;
  std::string fill;
  std::string share;
};
CountAndShare FormatCountAndShare(int64_t count, int64_t total);

// One text of the report: at column c of line l (x = c cw, y = -l lh).
struct ReportText {
  int line = 0;
  int column = 0;
  std::string text;
  friend bool operator==(const ReportText&, const ReportText&) = default;
};
using ReportTexts = std::vector<ReportText>;
// The report of stage t for the system of the run record: every line drawn,
// whether or not its test applies to the type.
ReportTexts FormatStatisticsReport(int t);
// The report as lines of a fixed-pitch page: each text at its column, the
// rest blanks; trailing blanks dropped.
std::vector<std::string> ReportLines(const ReportTexts& texts);

// The stage the report shows, chosen by the run window's First and Last
// enables: g_EnableFirst 1 shows stage 1 (the last chain step), otherwise
// in chain mode stage 0. When a chain has run and the shown stage is not
// the one the run window holds, the stage's type is loaded, the held curves
// are exchanged and g_ShowFirstTest follows; the pulse flags of both systems
// are kept. Called again for the same stage it changes nothing.
int SelectReportStage();
// First and Last of the results window: the run window's enables.
void ReportFirst();
void ReportLast();
// "T410 - Statistics Results", 33 blanks, "Date: MM/DD/YY" from
// g_TestDateTime.
std::string ReportHeaderText();

// ---- The cursor window ------------------------------------------------------

// 1 after the cursor frame was minimised, maximised or lost the focus: the
// next cursor key first repaints the whole view.
extern uint32_t g_CursorRepaintPending;
// The four spare words of the draw state, saved with the marker flags.
extern int16_t g_SpareDrawState[4];

// The five marker flags of the renderer and the four spare words.
struct DrawStateCopy {
  int16_t words[9] = {};
};
// Copies the nine words into the copy and sets them to 0.
void SaveDrawState(DrawStateCopy& copy);
void RestoreDrawState(const DrawStateCopy& copy);
// The nine words to 0 (the cursor view's destruction).
void ClearDrawState();

// The start values of g_Graph and the renderer for the cursor window.
void CursorWindowStartValues();

// The command enables of the cursor view.
struct CursorEnables {
  bool zoomIn = false;
  bool zoomOut = false;
  bool fast = true;     // "0  Fast"
  bool normal = false;  // "0  Normal"
  bool powerOn = true;
  bool powerOff = false;
  bool calibrate = false;
};
// At the view's creation: Zoom In with more than one pane, the cursor
// normal, power off, Calibrate when the user key option (p21) is ON and the
// system of the run record has a compensation curve.
CursorEnables InitialCursorEnables();

// DoGraphCommand in the run mode on pane 0.
void RunCursorCommand(Canvas& dc, host::Window window, int command);
// The same, then the next paint is a full one (drawMode 0); the caller
// invalidates the view.
void RunCursorCommandRepaint(Canvas& dc, host::Window window, int command);

// What a key of the cursor view does.
enum class CursorKeyKind {
  None,           // default key processing
  Ignored,        // swallowed, nothing happens
  RepaintFirst,   // a pending full repaint first, then the command
  Repaint,        // RunCursorCommandRepaint
  ThenRepaint,    // RunCursorCommand, then a full repaint
  Plain,          // RunCursorCommand
};
struct CursorKeyAction {
  CursorKeyKind kind = CursorKeyKind::None;
  int command = -1;
};
// The key's action. qtKey is the key of the event, held the keys held now
// (with it); zoom is g_Graph.zoom.
CursorKeyAction CursorKeyCommand(int qtKey, const std::set<int>& held, int zoom);
// The stage of the per-test labels: -1 outside chain mode, 0 while the first
// chain step is shown, else 1.
int CursorLabelStage();
