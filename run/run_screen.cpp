/*
 * Turns the run state held in globals into lists of positioned, coloured texts and draws them on a
 * surface. The functions that return ScreenTexts leave drawing to the Paint functions, so the
 * content of the screen can be computed without a painter. PaintRunScreen is the centre: it
 * derives the character grid from the client size, clears the area, then follows the g_Req flags
 * to choose header, boxes, tables, counters or graph. Labels and result cells are built separately
 * and meet only because both count their rows by the same rules, so a change to one needs the same
 * change to the other.
 */
#include "run/run_screen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

#include "data/curve_records.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/work_buffers.h"
#include "measure/curve_edit.h"
#include "measure/curve_ops.h"
#include "measure/evaluation.h"
#include "measure/fonts.h"
#include "measure/graph_commands.h"
#include "measure/measure_state.h"
#include "measure/renderer.h"
#include "run/run_entry.h"
#include "run/run_statistics.h"

// Both hold the enlarged size of the grid from the latest PaintRunScreen, that is the client width
// + 4 and height + 52, not the client size itself.
int g_RunViewWidth = 0;
int g_RunViewHeight = 0;

using namespace runcolour;

namespace {

constexpr char kEscape = 27;
constexpr int kBoxColumn = 34;
constexpr int kFirstTableRow = 11;

// System numbers from a record are used as array indices, so an out-of-range one is drawn as the
// nearest existing system instead of reading outside the arrays.
int ClampSystem(int s) { return std::clamp(s, 0, kSystems - 1); }
int ClampStage(int stage) { return std::clamp(stage, 0, kStages - 1); }

bool ValidChannel(int s, int ch) { return g_ChValid[s][ch] == 1; }

// The run mode takes the screen-statistics switch as ON only with an
// upper-case 'N'.
bool ScreenStatisticsOn() { return g_SwConfig[SwConfig::ScreenStatistics][1] == 'N'; }

bool ChainMode() { return g_ChainOn == 1; }

// A text of a fixed-size character field, up to its terminator.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string IntText(long long v) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion cannot run out
  // of room and its error code needs no check.
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

// printf's "%3.1f", independent of the C library's locale.
std::string OneDecimal(double v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 1);
  // A value too long for the buffer gives the same stars as a share that cannot be computed.
  std::string out = res.ec == std::errc() ? std::string(buf, res.ptr) : std::string("***.*");
  if (out.size() < 3) out.insert(0, 3 - out.size(), ' ');
  return out;
}

// The digits before the point of a share, less one, at most 2.
int ShareShift(double p) {
  // Raising the value to at least 1 keeps log10 away from 0. Examples: 5.0 gives 0, 12.3 gives 1,
  // 100.0 gives 2. Callers move a text left by this many columns so that the decimal points line
  // up.
  const double whole = std::max(std::trunc(p), 1.0);
  return std::min(2, static_cast<int>(std::trunc(std::log10(whole))));
}

// The digits of a count less one (0 for a count below 1).
int CountShift(int32_t n) {
  if (n < 1) return 0;
  int d = 0;
  // Counting by integer division avoids the rounding of a logarithm at powers of ten: 1000 passes
  // 100, 10 and 1 and gives 3.
  for (int32_t v = n; v >= 10; v /= 10) ++d;
  return d;
}

// Converts columns and rows to pixels and appends to the caller's list. It keeps references to the
// grid and the list, so it must not outlive them.
struct TextPutter {
  const RunScreenGrid& grid;
  ScreenTexts& out;
  Rgb fg;
  Rgb bg;
  RunFont font;
  void operator()(int column, int row, std::string text) const {
    if (text.empty()) return;
    out.push_back(ScreenText{grid.X(column), grid.Y(row), std::move(text), fg, bg, font});
  }
};

// Whether test t failed in the single-type result (stage -1) or in a chain
// stage, and whether the grade of a failed 2nd or 3rd limit passed.
bool TestFailed(int t, int stage) {
  if (t < 0 || t >= kTestCount) return false;
  // The fail arrays are indexed by the test number itself, while the reject and performed counts
  // further down use the test number less one.
  if (stage < 0) return g_TestFail[t] > 0;
  return g_ChainFailCount[ClampStage(stage)][t] > 0;
}
// Any test other than kTest2Lim is read as the third limit, so callers check for one of the two
// limit tests first. The single-type flags are not kept per system; the chain flags are.
bool GradePassed(int t, int s, int stage) {
  if (stage < 0) return t == kTest2Lim ? g_Limit2Pass == 1 : g_Limit3Pass == 1;
  const int r = ClampStage(stage);
  return t == kTest2Lim ? g_ChainLimit2Pass[r][s] == 1 : g_ChainLimit3Pass[r][s] == 1;
}
int CellMode(int t, int s, int stage) {
  if (!TestFailed(t, stage)) return kCellPassed;
  // A limit test that failed but whose grade passed gets its own mode, which is drawn yellow
  // instead of red.
  if ((t == kTest2Lim || t == kTest3Lim) && GradePassed(t, s, stage)) return kCellGradePassed;
  return kCellFailed;
}

// The groups of the test tables: their tests in row order.
struct TestGroup {
  int tests[6];
  int count;
};
// The position in a group decides the row of a cell, so this order must agree with the order in
// which TestLabelTexts and ChainTestLabelTexts put their labels.
constexpr TestGroup kGroups[4] = {
    {{kTestChA, kTest2Lim, kTest3Lim, kTestPol, kTestSen, kTestLoud}, 6},
    {{kTestChB}, 1},
    {{kTestChC, kTestRes, kTestF, kTestQ}, 4},
    {{kTestChD}, 1},
};

// The stage is not clamped here and the test number must be at least 1, since the count is stored
// at t - 1.
bool PerformedInChain(int stage, int t) { return g_ChainTestCount[stage][t - 1] > 0; }
bool PerformedInEitherStage(int t) { return PerformedInChain(0, t) || PerformedInChain(1, t); }

}  // namespace

// Decides from the loaded setup whether a test has a row on the screen. Labels and cells both ask
// it, which keeps them on the same rows. The system is checked before any array is read.
bool RunTestApplies(int s, int t) {
  if (s < 0 || s >= kSystems) return false;
  const bool a = ValidChannel(s, 0);
  // An unset (negative) or empty resonance range switches off RES and, through it, F and Q: a
  // start and end of 40 and 40 count as empty.
  const bool res = ValidChannel(s, 2) && g_ResStart[s] >= 0 && g_ResStart[s] < g_ResEnd[s];
  switch (t) {
    case kTestChA: return a;
    case kTestChB: return ValidChannel(s, 1);
    case kTestChC: return ValidChannel(s, 2);
    case kTestChD: return ValidChannel(s, 3);
    case kTest2Lim:
    case kTest3Lim: return a && g_ThreeLimit[s] == 1;
    case kTestPol: return a && g_PulsOn[s] != 0;
    case kTestSen: return a && g_FreqMove[s] != 0;
    case kTestLoud: return a && g_Loudness[s] > 0;
    case kTestRes: return res;
    // F, like Q below, needs the resonance range, an upper limit above 0 that lies above the lower
    // one, and a positive g_QValue.
    case kTestF: return res && g_FHigh[s] > 0 && g_FLow[s] < g_FHigh[s] && g_QValue > 0;
    case kTestQ: return res && g_QHigh[s] > 0 && g_QLow[s] < g_QHigh[s] && g_QValue > 0;
    default: return false;
  }
}

RunScreenGrid ComputeRunScreenGrid(int clientWidth, int clientHeight) {
  RunScreenGrid g;
  g.w = clientWidth + 4;
  g.h = clientHeight + 52;
  // Integer division rounds the cell size down. A client area of 636 by 298 gives w = 640 and h =
  // 350, hence cells of 8 by 16 pixels.
  g.cw = 8 * g.w / 640;
  g.ch = 16 * g.h / 350;
  return g;
}

RunFont RunTextFont(const RunScreenGrid& grid) { return grid.h > kLargeFontHeight ? RunFont::Text : RunFont::Graph; }
RunFont RunBoxFont(const RunScreenGrid& grid) { return grid.h > kLargeFontHeight ? RunFont::Banner : RunFont::Graph; }

const QFont& RunFontOf(RunFont font) {
  switch (font) {
    case RunFont::Text: return g_FontText;
    case RunFont::Banner: return g_FontBanner;
    case RunFont::Graph: break;
  }
  return g_FontGraph;
}

QImageRunSurface::QImageRunSurface(QImage& image) : image_(image) {}
QImageRunSurface::~QImageRunSurface() = default;

// Returns a canvas for the font and keeps it while the font stays the same. A call with another
// font destroys the previous canvas, so a reference from an earlier call must not be used after
// it.
Canvas& QImageRunSurface::Use(RunFont font) {
  if (!canvas_ || font != font_) {
    // Without this reset the new canvas would be constructed before the assignment released the
    // old one, and two would exist on the image for a moment.
    canvas_.reset();  // one painter on the image at a time
    canvas_ = std::make_unique<QImageCanvas>(image_, RunFontOf(font));
    font_ = font;
  }
  return *canvas_;
}

void DrawScreenTexts(RunScreenSurface& surface, const ScreenTexts& texts) {
  // The list order is the drawing order: later texts cover earlier ones, which is how blanks clear
  // a cell before its text is written.
  for (const ScreenText& t : texts) surface.Use(t.font).Text(t.x, t.y, t.text, t.foreground, t.background);
}

// ---- Header ----------------------------------------------------------------

ScreenTexts RunHeaderTexts(const RunScreenGrid& grid, int layout, const RunRecord& record) {
  ScreenTexts out;
  const TextPutter put{grid, out, kBlack, kWhite, RunTextFont(grid)};
  const bool oneSystem = g_TwoSystems == 0;
  auto typeName = [](int s) { return FieldText(g_TypeName[s], sizeof g_TypeName[s]); };
  auto chainName = [](int s) { return FieldText(g_ChainType[s], sizeof g_ChainType[s]); };
  auto memo = [](int s) { return FieldText(g_Memo[s], sizeof g_Memo[s]); };
  switch (layout) {
    case 3:
      put(11, 1, "Type:");
      put(34, 1, "Description:");
      // With two systems there is no single type to name here, so the type name, the compensation
      // note and the chain name are left out.
      if (oneSystem) put(18, 1, typeName(0));
      if (oneSystem && g_HasCompCurve[0] == 1 && g_HasCompressOut[0] == 0) put(34, 3, "*** Compensation used ***");
      if (ChainMode() && oneSystem) {
        put(11, 2, "Chain:");
        put(18, 2, chainName(0));
      }
      put(34, 2, memo(0));
      break;
    case 4: {
      const int s = ClampSystem(record.System);
      // The system line appears only while g_RunSystem is exactly 1 or 2; another value leaves its
      // place empty.
      if (!oneSystem && (g_RunSystem == 1 || g_RunSystem == 2)) put(34, 2, g_RunSystem == 1 ? "System 1" : "System 2");
      put(11, 3, "Type:");
      put(34, 3, "Description:");
      put(18, 3, typeName(s));
      if (g_HasCompCurve[s] == 1) put(34, 5, "*** Compensation used ***");
      if (ChainMode()) {
        put(11, 4, "Chain:");
        put(18, 4, chainName(s));
      }
      put(34, 4, memo(s));
      break;
    }
    case 14:
      put(11, 1, "Type:");
      put(34, 1, "Description:");
      break;
    default:
      break;
  }
  return out;
}

void PaintRunHeader(RunScreenSurface& surface, const RunScreenGrid& grid, int layout, const RunRecord& record) {
  DrawScreenTexts(surface, RunHeaderTexts(grid, layout, record));
}

// ---- Judgement boxes -------------------------------------------------------

ScreenTexts RunBoxTexts(const RunScreenGrid& grid, RunBox box) {
  const RunFont font = RunBoxFont(grid);
  const int x = grid.X(kBoxColumn);
  // The two blank lines lie 9 pixels above and below the word and are drawn first, so the word
  // covers their overlap. With a cell height of 16 they start at 87 and 105 and the word at 96.
  // All are 18 characters wide, which makes one even box.
  const int y = 6 * grid.ch;
  const std::string blanks(18, ' ');
  auto framed = [&](const char* word, Rgb fg, Rgb bg) {
    return ScreenTexts{{x, y - 9, blanks, fg, bg, font}, {x, y + 9, blanks, fg, bg, font}, {x, y, word, fg, bg, font}};
  };
  switch (box) {
    case RunBox::Approved: return framed("     APPROVED     ", kBlack, kGreen);
    case RunBox::ApprovedWithRemark: return framed("     APPROVED     ", kBlack, kYellow);
    case RunBox::Rejected: return framed("     REJECTED     ", kYellow, kRed);
    case RunBox::Running: return {{x, grid.Y(7), "     RUNNING      ", kWhite, kNavy, font}};
  }
  return {};
}

void PaintApprovedBox(RunScreenSurface& surface, const RunScreenGrid& grid) {
  DrawScreenTexts(surface, RunBoxTexts(grid, g_ApprovedWithRemark == 1 ? RunBox::ApprovedWithRemark : RunBox::Approved));
}
void PaintRejectedBox(RunScreenSurface& surface, const RunScreenGrid& grid) {
  DrawScreenTexts(surface, RunBoxTexts(grid, RunBox::Rejected));
}
void PaintRunningBox(RunScreenSurface& surface, const RunScreenGrid& grid) {
  DrawScreenTexts(surface, RunBoxTexts(grid, RunBox::Running));
}

// ---- Per-test labels and reject shares --------------------------------------

ScreenTexts TestLabelTexts(const RunScreenGrid& grid, int s) {
  ScreenTexts out;
  if (!ScreenStatisticsOn()) return out;
  s = ClampSystem(s);
  const TextPutter put{grid, out, kBlack, kGrey, RunTextFont(grid)};
  if (ValidChannel(s, 0)) {
    int row = kFirstTableRow;
    put(8, row++, "CH A ");
    // A row is used up only by a test that applies, so the labels close up. With no three-limit
    // test, POL follows CH A directly on row 12, and TestStatisticsTexts puts its cell on the same
    // row.
    if (RunTestApplies(s, kTest2Lim)) {
      put(8, row++, "2-L  ");
      put(8, row++, "3-L  ");
    }
    if (RunTestApplies(s, kTestPol)) put(8, row++, "POL  ");
    if (RunTestApplies(s, kTestSen)) put(8, row++, "SEN  ");
  }
  if (ValidChannel(s, 1)) put(25, kFirstTableRow, "CH B ");
  if (ValidChannel(s, 2)) {
    int row = kFirstTableRow;
    put(42, row++, "CH C ");
    if (RunTestApplies(s, kTestRes)) put(42, row++, "RES  ");
    if (RunTestApplies(s, kTestF)) put(42, row++, "F    ");
    // The Q label follows the same rule as the Q cell beside it, so a cell
    // never stands without its label.
    if (RunTestApplies(s, kTestQ)) put(42, row++, "Q    ");
  }
  if (ValidChannel(s, 3)) put(59, kFirstTableRow, "CH D ");
  return out;
}

void PaintTestLabels(RunScreenSurface& surface, const RunScreenGrid& grid, int s) {
  DrawScreenTexts(surface, TestLabelTexts(grid, s));
}

std::string RejectShareText(int32_t rejects, int32_t units) {
  double p = 0.0;
  if (rejects >= 1) {
    if (units < 1) return "***.*";  // rejects but no unit: no share to show
    p = static_cast<double>(rejects) * 100.0 / units;
  }
  std::string text = "  " + OneDecimal(p);
  // Two blanks were put in front; one is taken away again for each digit before the point beyond
  // the first.
  text.erase(0, static_cast<size_t>(ShareShift(p)));
  return text;
}

// The colour comes from the mode, the number from the counters of the stage. The index i is the
// test number less one. An index out of range gives no texts, and a mode outside the three known
// ones gives black stars on white.
ScreenTexts RejectCellTexts(const RunScreenGrid& grid, int mode, int s, int i, int col, int row, int stage) {
  if (s < 0 || s >= kSystems || i < 0 || i >= kRejectTests || stage < 0 || stage >= kStages) return {};
  const RunFont font = RunTextFont(grid);
  // The cell starts three columns left of col: column 16 draws from 13, right after the five
  // characters of a label at column 8.
  const int x = grid.X(col - 3);
  const int y = grid.Y(row + kFirstTableRow);
  Rgb fg = kBlack;
  Rgb bg = kWhite;
  std::string text = "***.*";
  switch (mode) {
    case kCellPassed: bg = kGreen; break;
    case kCellGradePassed: bg = kYellow; break;
    case kCellFailed:
      fg = kYellow;
      bg = kRed;
      break;
    default: break;
  }
  if (mode == kCellPassed || mode == kCellGradePassed || mode == kCellFailed)
    text = RejectShareText(g_RejectCount[stage][s][i], g_UnitCount[stage][s][0]);
  // The five blanks clear the whole cell in its colour, so a shorter text leaves no gap in the
  // background.
  return {{x, y, "     ", fg, bg, font}, {x, y, std::move(text), fg, bg, font}};
}

int PaintRejectCell(RunScreenSurface& surface, const RunScreenGrid& grid, int mode, int s, int i, int col, int row,
                    int stage) {
  DrawScreenTexts(surface, RejectCellTexts(grid, mode, s, i, col, row, stage));
  // The next row is returned even when nothing was drawn, so a caller can chain cells down a
  // column.
  return row + 1;
}

ScreenTexts TestStatisticsTexts(const RunScreenGrid& grid, int s) {
  ScreenTexts out;
  s = ClampSystem(s);
  // The counters are those of the current stage, while the colours below come from the single-type
  // result, selected by the stage -1.
  const int stage = ClampStage(g_Stage);
  constexpr int kColumns[4] = {16, 33, 50, 67};
  for (int g = 0; g < 4; ++g) {
    int row = 0;
    for (int k = 0; k < kGroups[g].count; ++k) {
      const int t = kGroups[g].tests[k];
      if (!RunTestApplies(s, t)) continue;
      // The row advances only here, after the test was found to apply, which mirrors the labels.
      const ScreenTexts cell = RejectCellTexts(grid, CellMode(t, s, -1), s, t - 1, kColumns[g], row++, stage);
      out.insert(out.end(), cell.begin(), cell.end());
    }
  }
  return out;
}

void PaintTestStatistics(RunScreenSurface& surface, const RunScreenGrid& grid, int s) {
  DrawScreenTexts(surface, TestStatisticsTexts(grid, s));
}

ScreenTexts ChainTestLabelTexts(const RunScreenGrid& grid) {
  ScreenTexts out;
  if (!ScreenStatisticsOn()) return out;
  const TextPutter put{grid, out, kBlack, kGrey, RunTextFont(grid)};
  struct Label {
    int test;
    const char* text;
  };
  auto column = [&](int col, std::initializer_list<Label> labels) {
    int row = kFirstTableRow;
    // A test performed in either stage gets a label, so one label serves the cells of both stages.
    for (const Label& l : labels)
      if (PerformedInEitherStage(l.test)) put(col, row++, l.text);
  };
  column(3, {{kTestChA, "CH A "}, {kTest2Lim, "2-L  "}, {kTest3Lim, "3-L  "}, {kTestPol, "POL  "}, {kTestSen, "SEN  "}});
  column(22, {{kTestChB, "CH B "}});
  column(41, {{kTestChC, "CH C "}, {kTestRes, "RES  "}, {kTestF, "F    "}, {kTestQ, "Q    "}});
  column(60, {{kTestChD, "CH D "}});
  return out;
}

void PaintChainTestLabels(RunScreenSurface& surface, const RunScreenGrid& grid) {
  DrawScreenTexts(surface, ChainTestLabelTexts(grid));
}

ScreenTexts ChainResultTexts(const RunScreenGrid& grid, int s, int stage) {
  ScreenTexts out;
  s = ClampSystem(s);
  stage = ClampStage(stage);
  // One line of columns for each stage. A label at column 3 fills 3 to 7, the cell of stage 0
  // fills 8 to 12 and that of stage 1 fills 14 to 18.
  constexpr int kColumns[2][4] = {{11, 30, 49, 68}, {17, 36, 55, 74}};
  for (int g = 0; g < 4; ++g) {
    // A row belongs to a test whose label is shown, that is a test performed
    // in either stage; the stage's cell stands in that row when the stage
    // performed the test. The two stages' cells thus stay beside their label
    // even when the chain's types test different things.
    int row = 0;
    for (int k = 0; k < kGroups[g].count; ++k) {
      const int t = kGroups[g].tests[k];
      if (!PerformedInEitherStage(t)) continue;
      if (PerformedInChain(stage, t)) {
        const ScreenTexts cell = RejectCellTexts(grid, CellMode(t, s, stage), s, t - 1, kColumns[stage][g], row, stage);
        out.insert(out.end(), cell.begin(), cell.end());
      }
      // The row advances even when this stage has no cell. If RES ran only in stage 1 and F in
      // both, stage 0 leaves the RES row empty and its F cell still stands beside the F label.
      ++row;
    }
  }
  return out;
}

void PaintChainResults(RunScreenSurface& surface, const RunScreenGrid& grid, int s, int stage) {
  DrawScreenTexts(surface, ChainResultTexts(grid, s, stage));
}

// ---- Counters and unit number ------------------------------------------------

std::string UnitShareText(int32_t count, int32_t units) {
  // Six stars take the width of "100.0%" and avoid a division by zero before the first unit.
  if (units < 1) return "******";
  return OneDecimal(static_cast<double>(count) * 100.0 / units) + "%";
}

ScreenTexts UnitCountTexts(const RunScreenGrid& grid, int s, int stage) {
  ScreenTexts out;
  s = ClampSystem(s);
  stage = ClampStage(stage);
  const TextPutter put{grid, out, kBlack, kWhite, RunTextFont(grid)};
  const bool chain = ChainMode();
  // In a chain all columns move 8 to the right to make room for "First:" or "Rest :", and each
  // stage has its own row, 17 or 18.
  const int o = chain ? 8 : 0;
  const int row = 17 + stage;
  if (chain) put(9, row, stage == 0 ? "First:" : "Rest :");
  const int32_t n = g_UnitCount[stage][s][0];
  put(o + 9, row, "Total");
  // The count is right-aligned on column 19: 1234 starts at 16, a single digit at 19.
  put(o + 19 - CountShift(n), row, IntText(n));
  auto share = [&](int label, int value, int noUnits, const char* name, int32_t count) {
    put(o + label, row, name);
    if (n < 1) {
      put(o + noUnits, row, UnitShareText(count, n));
      return;
    }
    const double p = static_cast<double>(count) * 100.0 / n;
    // Starting further left for longer numbers keeps the point in one column: for "App." without a
    // chain, 5.0% starts at 34, 12.5% at 33 and 100.0% at 32, each with its point at 35.
    put(o + value - ShareShift(p), row, UnitShareText(count, n));
  };
  share(26, 34, 32, "App.", g_ApprovedCount[stage][s]);
  share(43, 51, 49, "Rej.", g_RejectedCount[stage][s]);
  return out;
}

void PaintUnitCounts(RunScreenSurface& surface, const RunScreenGrid& grid, int s, int stage) {
  DrawScreenTexts(surface, UnitCountTexts(grid, s, stage));
}

// One row below the counters: a chain fills rows 17 and 18, a single type row 17 only.
int UnitNumberRow() { return ChainMode() ? 19 : 18; }

ScreenTexts UnitNumberTexts(const RunScreenGrid& grid, int graph) {
  // Picks the Chain or First set by the same condition for both the mark and the text; mixing the
  // two could show a number that was not written in this cycle.
  const bool chainSet = g_ChainRunning == 1 && g_ShowFirstTest == 0;
  const uint16_t written = chainSet ? g_NumberWrittenChain : g_NumberWritten;
  const char* last = chainSet ? g_LastNumberTextChain : g_LastNumberText;
  // A number is shown only when it was marked as written, and a text that begins with the escape
  // character is never shown.
  if (written != 1 || last[0] == kEscape) return {};
  const std::string number = FieldText(last, kNumberLen + 1);
  if (graph == 1) {
    // Under the graph, in the graph font like every text of the graph screen.
    const int x = g_GraphLayout.Left;
    const int y = g_GraphLayout.Bottom + 14;
    return {{x, y, "Number:", kBlack, kWhite, RunFont::Graph}, {x + 56, y, number, kBlack, kWhite, RunFont::Graph}};
  }
  ScreenTexts out;
  const TextPutter put{grid, out, kBlack, kWhite, RunTextFont(grid)};
  put(9, UnitNumberRow(), "Number:");
  put(17, UnitNumberRow(), number);
  return out;
}

void PaintUnitNumber(RunScreenSurface& surface, const RunScreenGrid& grid, int graph) {
  DrawScreenTexts(surface, UnitNumberTexts(grid, graph));
}

// ---- Graph screen ------------------------------------------------------------

void PaintRunGraph(RunScreenSurface& surface, const RunRecord& record) {
  const int s = ClampSystem(record.System);
  Canvas& dc = surface.Use(RunFont::Graph);
  // After a passed polarity test the pulse window's lines count as drawn and
  // stay off; after a failed one they are drawn to show where it lay.
  if (g_PolarityFail == 0) {
    g_MarkPulsStart = g_PulsStart[s];
    g_MarkPulsEnd = g_PulsEnd[s];
  } else {
    g_MarkPulsStart = -1;
    g_MarkPulsEnd = -1;
  }
  LayoutAndDrawGraph(dc, 0, 0);
  auto drawPanes = [&](int drawMode) {
    // The first pass goes over every pane before the second begins, and only the first draws a
    // grid, in the pane of channel 0.
    for (int k = 0; k < g_GraphLayout.PaneCount; ++k) {
      const int ch = g_GraphLayout.Pane[k].channel;
      if (drawMode == 1 && ch == 0) DrawPaneGrid(0, dc, k, 0, GetGridDivisions(0, 0));
      CurveDrawArgs a;
      a.paneChannel = static_cast<int16_t>(ch);
      a.drawMode = static_cast<int16_t>(drawMode);
      a.currentChannel = static_cast<int16_t>(ch);
      a.paneIndex = static_cast<int16_t>(k);
      a.lineStart = -1;
      a.noCursorBox = 1;
      DrawChannelCurves(dc, a);
    }
  };
  drawPanes(1);
  // Clearing both marks between the passes makes the second start without a resonance mark,
  // whatever the first left there.
  g_MarkResStartPane = -1;
  g_MarkResEndPane = -1;
  drawPanes(2);
  // The readout needs the input buffer to exist and the index to lie inside one row of it. The
  // shifted level is held within 0 to 4095: a level of 100 with a shift of 150 is shown as 0.
  if (g_FreqMove[s] == 1 && input_data != nullptr && g_SenFreqIndex >= 0 && g_SenFreqIndex < WorkBuffers::kInputRow) {
    const int a = input_data[g_SenFreqIndex];
    FormatLevelReadout(dc, a, std::clamp(a - g_FitShift, 0, 4095));
  }
}

// Places a column of short labels beside each pane, green for passed, yellow for a passed grade
// and red for failed. The stage is -1 for a single type, otherwise the chain stage whose failures
// count.
ScreenTexts GraphTestLabelTexts(const GraphLayout& layout, int s, int stage) {
  ScreenTexts out;
  s = ClampSystem(s);
  const int k = std::clamp(layout.PaneCount, 0, 4);
  if (k == 0) return out;
  bool valid[kChannels] = {false, false, false, false};
  for (int p = 0; p < k; ++p) {
    const int ch = layout.Pane[p].channel;
    if (ch >= 0 && ch < kChannels) valid[ch] = true;
  }
  // A single pane has the full height; with more panes the upper half is measured. Channel A needs
  // 112 pixels: 28 down to its first label and six labels of 14. If the room is too small, all
  // labels of all panes are left out.
  const int room = k == 1 ? layout.Bottom - layout.Top : layout.CentreY - layout.Top;
  const int needed = valid[0] ? 112 : (valid[2] ? 98 : 56);
  if (room < needed) return out;

  auto label = [&](int x, int y, const char* text, int t) {
    Rgb fg = kWhite;
    Rgb bg = kDarkGreen;
    if (TestFailed(t, stage)) {
      if ((t == kTest2Lim || t == kTest3Lim) && GradePassed(t, s, stage)) {
        fg = kBlack;
        bg = kYellow;
      } else {
        fg = kYellow;
        bg = kDarkRed;
      }
    }
    out.push_back(ScreenText{x, y, text, fg, bg, RunFont::Graph});
  };
  for (int p = 0; p < k; ++p) {
    const GraphPane& pane = layout.Pane[p];
    // The second comparison keeps a pane on the left side when both columns begin at the same x.
    const bool rightColumn = pane.left == layout.CentreX2 && pane.left != layout.Left;
    const int x = rightColumn ? layout.Right + 2 : 8;
    const int y = pane.top + 28;
    switch (pane.channel) {
      case 0: {
        label(x, y, "ChA", kTestChA);
        // Tracks the next free line, so POL, SEN and LOU close up when a test before them does not
        // apply.
        int next = y + 14;
        if (g_ThreeLimit[s] == 1) {
          label(x, y + 14, "2-L", kTest2Lim);
          label(x, y + 28, "3-L", kTest3Lim);
          next = y + 42;
        }
        if (RunTestApplies(s, kTestPol)) {
          label(x, next, "Pol", kTestPol);
          next += 14;
        }
        if (RunTestApplies(s, kTestSen)) {
          label(x, next, "Sen", kTestSen);
          next += 14;
        }
        if (RunTestApplies(s, kTestLoud)) label(x, next, "Lou", kTestLoud);
        break;
      }
      case 1: label(x, y, "ChB", kTestChB); break;
      case 2:
        label(x, y, "ChC", kTestChC);
        // Unlike channel A, these lines have fixed places: without F, Q stays at y + 42 and its
        // line above is empty.
        if (RunTestApplies(s, kTestRes)) label(x, y + 14, "Res", kTestRes);
        if (RunTestApplies(s, kTestF)) label(x, y + 28, "F  ", kTestF);
        if (RunTestApplies(s, kTestQ)) label(x, y + 42, "Q  ", kTestQ);
        break;
      case 3: label(x, y, "ChD", kTestChD); break;
      default: break;
    }
  }
  return out;
}

namespace {

// The pane arrangement of the graph labels: with pane > 0 only that pane's
// channel counts as valid while the panes are arranged.
GraphLayout LabelLayout(int s, int pane) {
  s = ClampSystem(s);
  int16_t saved[kChannels];
  // The layout is computed from the global channel flags, so they are saved, narrowed for the call
  // and put back before returning. The pane number counts from 1: pane 3 leaves only channel 2
  // valid. With pane 0 the flags stay as they are.
  std::copy(std::begin(g_ChValid[s]), std::end(g_ChValid[s]), saved);
  if (pane > 0)
    for (int ch = 0; ch < kChannels; ++ch)
      if (ch != pane - 1) g_ChValid[s][ch] = 0;
  const GraphLayout layout =
      ComputeGraphLayout(g_ClientRect.right, g_ClientRect.bottom, s, IsOn(SwConfig::GraphicScaleAuto));
  std::copy(std::begin(saved), std::end(saved), g_ChValid[s]);
  return layout;
}

}  // namespace

// Draws with whatever font the given canvas has; the font named in each text is not used here. The
// overload below selects the graph font first.
void PaintGraphTestLabels(Canvas& dc, int s, int stage, int pane) {
  for (const ScreenText& t : GraphTestLabelTexts(LabelLayout(s, pane), s, stage))
    dc.Text(t.x, t.y, t.text, t.foreground, t.background);
}

void PaintGraphTestLabels(RunScreenSurface& surface, int s, int stage, int pane) {
  PaintGraphTestLabels(surface.Use(RunFont::Graph), s, stage, pane);
}

// ---- RUNNING and the whole screen ----------------------------------------------

ScreenTexts RunningTextTexts(const RunScreenGrid& grid, int windowClientHeight) {
  const int column = grid.h > kLargeFontHeight ? 39 : 36;
  // The grid height is the client height + 52. A height of 400 gives 452, so a window of 500 puts
  // the text at y = 32 and one of 440 at y = 2.
  const int y = grid.h <= windowClientHeight ? 32 : 2;
  return {{grid.X(column), y, "  RUNNING  ", kWhite, kNavy, RunFont::Graph}};
}

void PaintRunningIndication(RunScreenSurface& surface, int clientWidth, int clientHeight, int windowClientHeight) {
  const RunScreenGrid grid = ComputeRunScreenGrid(clientWidth, clientHeight);
  // State 1 writes the text over what is already on the screen; state 2 clears the area and builds
  // its own screen with header and box. Any other state draws nothing.
  if (g_ReqRunning == 1) {
    DrawScreenTexts(surface, RunningTextTexts(grid, windowClientHeight));
  } else if (g_ReqRunning == 2) {
    surface.Use(RunTextFont(grid)).FillRect(0, 0, clientWidth, clientHeight, kWhite);
    PaintRunHeader(surface, grid, 4, g_RunRecord);
    PaintRunningBox(surface, grid);
  }
}

// Redraws everything from the request flags. The order matters, since later parts cover earlier
// ones; if both box flags are set, the rejected box covers the approved one.
void PaintRunScreen(RunScreenSurface& surface, int clientWidth, int clientHeight, int windowClientHeight) {
  clientWidth = std::max(0, clientWidth);
  clientHeight = std::max(0, clientHeight);
  const RunScreenGrid grid = ComputeRunScreenGrid(clientWidth, clientHeight);
  g_RunViewWidth = grid.w;
  g_RunViewHeight = grid.h;
  surface.Use(RunTextFont(grid)).FillRect(0, 0, clientWidth, clientHeight, kWhite);
  if (g_ReqRunning == 2) {
    // While a unit is measured the screen shows its type and RUNNING alone.
    PaintRunningIndication(surface, clientWidth, clientHeight, windowClientHeight);
    return;
  }
  const RunRecord& record = g_RunRecord;
  const int s = ClampSystem(record.System);
  if (g_ReqHeader >= 0) PaintRunHeader(surface, grid, g_ReqHeader, record);
  if (g_ReqTestFlags != 0) PaintTestLabels(surface, grid, s);
  if (g_ReqApprovedBox != 0) PaintApprovedBox(surface, grid);
  if (g_ReqRejectedBox != 0) PaintRejectedBox(surface, grid);
  if (g_ReqTestStatistics != 0) PaintTestStatistics(surface, grid, s);
  if (g_ReqChainTestTable != 0) PaintChainTestLabels(surface, grid);
  if (g_ReqChainResults != 0) {
    // Both stages are drawn from one flag because their cells share the rows of one label table.
    PaintChainResults(surface, grid, s, 0);
    PaintChainResults(surface, grid, s, 1);
  }
  if (g_ReqFirstCounts != 0) PaintUnitCounts(surface, grid, s, 0);
  if (g_ReqRestCounts != 0) PaintUnitCounts(surface, grid, s, 1);

  if (g_ReqGraph == 1 || g_GraphViewOn == 1) {
    // The graph client size must be set before the graph is drawn, because LabelLayout later
    // arranges its panes from g_ClientRect.
    SetGraphClient(GraphWindowKind::Standard, clientWidth, clientHeight);
    PaintRunGraph(surface, record);
    ScreenTexts top{{1, 0, "Type: " + FieldText(g_TypeName[s], sizeof g_TypeName[s]), kBlack, kWhite, RunFont::Graph}};
    if (g_TwoSystems != 0) top.push_back({222, 0, s == 1 ? "System 2" : "System 1", kBlack, kWhite, RunFont::Graph});
    DrawScreenTexts(surface, top);
    PaintUnitNumber(surface, grid, 1);
    // Without a chain the labels use the single-type result. In a chain they follow the step on
    // show: stage 0 while the first test is shown, otherwise stage 1.
    const int stage = !ChainMode() ? -1 : (g_ShowFirstTest == 0 ? 1 : 0);
    PaintGraphTestLabels(surface, s, stage, 0);
  } else {
    PaintUnitNumber(surface, grid, 0);
  }
  // Drawn last so that it lies on top of the graph or the tables of the previous unit.
  if (g_ReqRunning == 1) PaintRunningIndication(surface, clientWidth, clientHeight, windowClientHeight);
}

void PaintRunScreen(QImage& image, int windowClientHeight) {
  // The surface lives for this call only, so its canvas is released before the caller uses the
  // image again.
  QImageRunSurface surface(image);
  PaintRunScreen(surface, image.width(), image.height(), windowClientHeight);
}
