#pragma once
// The run screen: what the operator watches while testing. The result screen
// shows a header with the type, the judgement box (APPROVED, APPROVED in
// yellow with a remark, REJECTED, or RUNNING while a unit is measured), the
// tests that apply with their reject shares, the unit counters and the unit
// number; the graph screen shows the measured curves with their limits, the
// type line, the unit number and a coloured label for every test.
//
// The run view paints exactly the parts whose paint requests (g_RunPaint)
// are set, in a fixed order, into its back buffer. Texts sit on a grid of 80
// columns of trunc(8 w / 640) pixels and rows of trunc(16 h / 350) pixels,
// with w = client width + 4 and h = client height + 52.
//
// Every painter has a composing function beside it that returns the texts it
// writes (place, colours, font), so the positions are plain data that a test
// reads without drawing. The painters write through a RunScreenSurface, which
// hands out a Canvas in the font the text asks for.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "measure/canvas.h"
#include "measure/graph_layout.h"
#include "run/test_cycle.h"

// The size values of the run view as the last paint measured them.
extern int g_RunViewWidth;   // client width + 4
extern int g_RunViewHeight;  // client height + 52

// Colours of the run screen.
namespace runcolour {
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kGrey{127, 127, 127};
constexpr Rgb kNavy{0, 0, 127};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kYellow{255, 255, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kDarkGreen{0, 127, 0};
constexpr Rgb kDarkRed{127, 0, 0};
}  // namespace runcolour

// Test numbers, as g_TestFail counts them.
enum RunTestNumber : int {
  kTestChA = 1,
  kTestPol = 2,
  kTestSen = 3,
  kTestLoud = 4,
  kTestChB = 5,
  kTestChC = 6,
  kTestRes = 7,
  kTestF = 8,
  kTestChD = 9,
  kTestQ = 10,
  kTest2Lim = 11,
  kTest3Lim = 12,
};

// Whether test t (1..12) applies to the type loaded in system s.
bool RunTestApplies(int s, int t);

// The text grid of one paint.
struct RunScreenGrid {
  int w = 4;   // client width + 4
  int h = 52;  // client height + 52
  int cw = 0;  // column width, trunc(8 w / 640)
  int ch = 0;  // row height, trunc(16 h / 350)
  int X(int column) const { return column * cw; }
  int Y(int row) const { return row * ch; }
};
RunScreenGrid ComputeRunScreenGrid(int clientWidth, int clientHeight);

// Above this height value the texts use the text font and the boxes the
// banner font; up to it both use the graph font.
constexpr int kLargeFontHeight = 652;

enum class RunFont : uint8_t { Graph, Text, Banner };
// The font of the texts and of the judgement boxes at this grid.
RunFont RunTextFont(const RunScreenGrid& grid);
RunFont RunBoxFont(const RunScreenGrid& grid);
const QFont& RunFontOf(RunFont font);

// One text of the run screen: its character cell's top-left corner in
// pixels, the text (Windows-1252), its colours (opaque) and font.
struct ScreenText {
  int x = 0;
  int y = 0;
  std::string text;
  Rgb foreground;
  Rgb background;
  RunFont font = RunFont::Graph;
  friend bool operator==(const ScreenText&, const ScreenText&) = default;
};
using ScreenTexts = std::vector<ScreenText>;

// Where the painters draw: a canvas in the font asked for. The graph screen's
// curves and frame use the canvas of the graph font.
class RunScreenSurface {
 public:
  virtual ~RunScreenSurface() = default;
  virtual Canvas& Use(RunFont font) = 0;
};

// The surface of a back-buffer image. One QPainter at a time is open on the
// image; a change of font closes it and opens the next.
class QImageRunSurface final : public RunScreenSurface {
 public:
  explicit QImageRunSurface(QImage& image);
  ~QImageRunSurface() override;
  QImageRunSurface(const QImageRunSurface&) = delete;
  QImageRunSurface& operator=(const QImageRunSurface&) = delete;
  Canvas& Use(RunFont font) override;

 private:
  QImage& image_;
  std::unique_ptr<QImageCanvas> canvas_;
  RunFont font_ = RunFont::Graph;
};

// Writes the texts in their order, each in its own font and colours.
void DrawScreenTexts(RunScreenSurface& surface, const ScreenTexts& texts);

// ---- Header --------------------------------------------------------------

// Layout 3 after a test (system 0), 4 while testing (the record's system),
// 14 in the automatic start mode; other layouts write nothing.
ScreenTexts RunHeaderTexts(const RunScreenGrid& grid, int layout, const RunRecord& record);
void PaintRunHeader(RunScreenSurface& surface, const RunScreenGrid& grid, int layout, const RunRecord& record);

// ---- Judgement boxes -----------------------------------------------------

enum class RunBox : uint8_t { Approved, ApprovedWithRemark, Rejected, Running };
// APPROVED and REJECTED: two lines of 18 blanks at 6 ch - 9 and 6 ch + 9,
// then the word at 6 ch; RUNNING: its one line at row 7; all at column 34.
ScreenTexts RunBoxTexts(const RunScreenGrid& grid, RunBox box);
// APPROVED, yellow instead of green when g_ApprovedWithRemark is set.
void PaintApprovedBox(RunScreenSurface& surface, const RunScreenGrid& grid);
void PaintRejectedBox(RunScreenSurface& surface, const RunScreenGrid& grid);
void PaintRunningBox(RunScreenSurface& surface, const RunScreenGrid& grid);

// ---- Per-test labels and reject shares -----------------------------------

// The labels of the tests that apply to system s (ScreenStatistics ON only).
ScreenTexts TestLabelTexts(const RunScreenGrid& grid, int s);
void PaintTestLabels(RunScreenSurface& surface, const RunScreenGrid& grid, int s);

// The five-character share text of `rejects` rejects among `units` units:
// two blanks and the share with one decimal, as many blanks dropped as the
// share has digits before the point less one ("  3.5", " 12.5", "100.0").
// No reject gives "  0.0"; rejects without any unit counted give "***.*".
std::string RejectShareText(int32_t rejects, int32_t units);

// Cell modes: passed in the current unit, failed, failed the 2nd or 3rd
// limit while that grade passed, and the empty cell.
enum RejectCellMode : int { kCellPassed = 0, kCellFailed = 1, kCellGradePassed = 2, kCellEmpty = 3 };
// One cell of test index i (test number - 1) of stage and system s at column
// col - 3, row row + 11: five blanks, then the share, in the mode's colours.
ScreenTexts RejectCellTexts(const RunScreenGrid& grid, int mode, int s, int i, int col, int row, int stage);
// Paints the cell and returns row + 1.
int PaintRejectCell(RunScreenSurface& surface, const RunScreenGrid& grid, int mode, int s, int i, int col, int row,
                    int stage);

// The cells of a single-type test (stage g_Stage) for every test that applies.
ScreenTexts TestStatisticsTexts(const RunScreenGrid& grid, int s);
void PaintTestStatistics(RunScreenSurface& surface, const RunScreenGrid& grid, int s);

// The labels of the tests performed in either stage of the chain just run
// (ScreenStatistics ON only).
ScreenTexts ChainTestLabelTexts(const RunScreenGrid& grid);
void PaintChainTestLabels(RunScreenSurface& surface, const RunScreenGrid& grid);

// The cells of one stage of the chain: every test performed in that stage,
// each in the row of its label, right of the labels (stage 0) or right of the
// first-test cells (stage 1).
ScreenTexts ChainResultTexts(const RunScreenGrid& grid, int s, int stage);
void PaintChainResults(RunScreenSurface& surface, const RunScreenGrid& grid, int s, int stage);

// ---- Counters and unit number --------------------------------------------

// The share `count` of `units` in per cent with one decimal and a percent
// sign ("95.5%"), or "******" when no unit was counted.
std::string UnitShareText(int32_t count, int32_t units);
// Row 17 + stage: "First:"/"Rest :" in chain mode, "Total" and the count,
// "App." and "Rej." with their shares.
ScreenTexts UnitCountTexts(const RunScreenGrid& grid, int s, int stage);
void PaintUnitCounts(RunScreenSurface& surface, const RunScreenGrid& grid, int s, int stage);

// The row of the unit number on the result screen: 18, or 19 in chain mode,
// where row 18 holds the "Rest :" counters.
int UnitNumberRow();
// "Number:" and the last number written, when one was written in this cycle
// for the record set in force: under the graph (graph = 1) or on the result
// screen's grid.
ScreenTexts UnitNumberTexts(const RunScreenGrid& grid, int graph);
void PaintUnitNumber(RunScreenSurface& surface, const RunScreenGrid& grid, int graph);

// ---- Graph screen --------------------------------------------------------

// The curves of the record's system in every pane, with the level readout of
// the sensitivity point when FREQ_MOVE is on. Reads g_ClientRect.
void PaintRunGraph(RunScreenSurface& surface, const RunRecord& record);

// The test labels beside the panes of `layout` (whose pane table holds the
// channels that count as valid) for system s; stage -1 the single-type
// result, 0 or 1 the chain stage. None when the panes are too low.
ScreenTexts GraphTestLabelTexts(const GraphLayout& layout, int s, int stage);
// pane 0 all channels, else only channel pane - 1 counts as valid. Uses
// g_ClientRect and SwConfig::GraphicScaleAuto for the pane arrangement.
void PaintGraphTestLabels(Canvas& dc, int s, int stage, int pane);
void PaintGraphTestLabels(RunScreenSurface& surface, int s, int stage, int pane);

// ---- RUNNING and the whole screen ----------------------------------------

// The indication while a unit is measured (g_ReqRunning): 1 the text
// "  RUNNING  " white on navy at column 36 (39 with the large fonts), at
// y = 32 when h does not exceed the window's client height, else at y = 2,
// over the screen as it stands; 2 a white screen with the header in layout 4
// and the RUNNING box. 0 paints nothing.
ScreenTexts RunningTextTexts(const RunScreenGrid& grid, int windowClientHeight);
void PaintRunningIndication(RunScreenSurface& surface, int clientWidth, int clientHeight, int windowClientHeight);

// The whole run view: white, then every requested part in the fixed order
// (header, test labels, APPROVED, REJECTED, test statistics, chain labels,
// chain results of stage 0 and 1, counters of stage 0 and 1), or the graph
// screen, then the unit number, then the RUNNING indication when one is set.
// windowClientHeight is the client height of the run window's frame
// (toolbar and status bar included).
void PaintRunScreen(RunScreenSurface& surface, int clientWidth, int clientHeight, int windowClientHeight);
// The same into a back buffer whose size is the view's client size.
void PaintRunScreen(QImage& image, int windowClientHeight);
