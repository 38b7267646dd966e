// The run screen: grid and font choice, the places of the painters' texts,
// the judgement boxes as rendered pixels, the counters and shares, the unit
// number beside the chain counters, the graph labels, and one whole screen
// saved as a picture for a look.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <QImage>

#include "data/curve_records.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/work_buffers.h"
#include "measure/evaluation.h"
#include "measure/fonts.h"
#include "measure/graph_commands.h"
#include "measure/graph_layout.h"
#include "measure/graph_state.h"
#include "measure/measure_state.h"
#include "measure/renderer.h"
#include "run/run_entry.h"
#include "run/run_screen.h"
#include "run/run_statistics.h"
#include "run/test_cycle.h"
#include "support/gui_app.h"

namespace {


void SetName(char* field, size_t size, const char* text) {
  std::memset(field, 0, size);
  std::strncpy(field, text, size - 1);
}

const ScreenText* Find(const ScreenTexts& texts, const std::string& text) {
  for (const ScreenText& t : texts)
    if (t.text == text) return &t;
  return nullptr;
}

Rgb PixelAt(const QImage& img, int x, int y) {
  const QRgb p = img.pixel(x, y);
  return Rgb{static_cast<uint8_t>(qRed(p)), static_cast<uint8_t>(qGreen(p)), static_cast<uint8_t>(qBlue(p))};
}

int CountColour(const QImage& img, int x0, int y0, int x1, int y1, Rgb c) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width(), x1); ++x)
      if (PixelAt(img, x, y) == c) ++n;
  return n;
}

class RunScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureGuiApplication();
    ResetAll();
    SetSwSlot(SwConfig::ScreenStatistics, "ON ");
    SetSwSlot(SwConfig::GraphicScaleAuto, "OFF");
    SetName(g_TypeName[0], sizeof g_TypeName[0], "WOOFER-8    ");
    SetName(g_Memo[0], sizeof g_Memo[0], "8 inch woofer");
    g_ChValid[0][0] = 1;
  }
  void TearDown() override {
    FreeWorkBuffers();
    ResetAll();
  }
  static void ResetAll() {
    ResetSetupArrays();
    ResetSwConfig();
    ResetCurveRecordState();
    ResetMeasureState();
    ResetRendererState();
    ResetGraphState();
    ResetEvaluationState();
    ResetRunStatistics();
    ResetTestCycleState();
    ResetRunEntryState();
    g_ChainOn = 0;
    g_ShowFirstTest = 0;
    g_TwoSystems = 0;
    g_RunSystem = 0;
  }
  // A unit counted on System 1, stage 0.
  static void Count(int stage, int units, int approved, int rejected) {
    g_UnitCount[stage][0][0] = units;
    g_ApprovedCount[stage][0] = approved;
    g_RejectedCount[stage][0] = rejected;
  }
  static void NumberWritten(const char* number) {
    SetName(g_LastNumberText, sizeof g_LastNumberText, number);
    g_NumberWritten = 1;
  }
};

// ---- Grid -----------------------------------------------------------------

TEST_F(RunScreenTest, GridAndFontsFollowTheClientSize) {
  struct Case {
    int width, height;  // client size
    int w, h, cw, ch;
    RunFont text, box;
  };
  const Case cases[] = {
      {636, 298, 640, 350, 8, 16, RunFont::Graph, RunFont::Graph},
      {800, 480, 804, 532, 10, 24, RunFont::Graph, RunFont::Graph},
      {1020, 600, 1024, 652, 12, 29, RunFont::Graph, RunFont::Graph},  // h = 652: still the graph font
      {1020, 601, 1024, 653, 12, 29, RunFont::Text, RunFont::Banner},
      {1276, 972, 1280, 1024, 16, 46, RunFont::Text, RunFont::Banner},
      {0, 0, 4, 52, 0, 2, RunFont::Graph, RunFont::Graph},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
    const RunScreenGrid g = ComputeRunScreenGrid(c.width, c.height);
    EXPECT_EQ(g.w, c.w);
    EXPECT_EQ(g.h, c.h);
    EXPECT_EQ(g.cw, c.cw);
    EXPECT_EQ(g.ch, c.ch);
    EXPECT_EQ(g.X(34), 34 * c.cw);
    EXPECT_EQ(g.Y(17), 17 * c.ch);
    EXPECT_EQ(RunTextFont(g), c.text);
    EXPECT_EQ(RunBoxFont(g), c.box);
  }
}

TEST_F(RunScreenTest, PaintRecordsTheViewSizeValues) {
  QImage img(800, 480, QImage::Format_RGB32);
  PaintRunScreen(img, 0);
  EXPECT_EQ(g_RunViewWidth, 804);
  EXPECT_EQ(g_RunViewHeight, 532);
}

// ---- Header ---------------------------------------------------------------

TEST_F(RunScreenTest, HeaderLayoutsPlaceTheirItems) {
  const RunScreenGrid g = ComputeRunScreenGrid(800, 480);  // cw 10, ch 24
  g_ChainOn = 1;
  SetName(g_ChainType[0], sizeof g_ChainType[0], "TWEETER-2   ");
  g_HasCompCurve[0] = 1;
  g_HasCompressOut[0] = 0;
  struct Item {
    const char* text;
    int col, row;
  };
  struct Case {
    int layout;
    std::vector<Item> items;
  };
  const Case cases[] = {
      {3,
       {{"Type:", 11, 1},
        {"Description:", 34, 1},
        {"WOOFER-8    ", 18, 1},
        {"*** Compensation used ***", 34, 3},
        {"Chain:", 11, 2},
        {"TWEETER-2   ", 18, 2},
        {"8 inch woofer", 34, 2}}},
      {4,
       {{"Type:", 11, 3},
        {"Description:", 34, 3},
        {"WOOFER-8    ", 18, 3},
        {"*** Compensation used ***", 34, 5},
        {"Chain:", 11, 4},
        {"TWEETER-2   ", 18, 4},
        {"8 inch woofer", 34, 4}}},
      {14, {{"Type:", 11, 1}, {"Description:", 34, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const ScreenTexts texts = RunHeaderTexts(g, c.layout, g_RunRecord);
    ASSERT_EQ(texts.size(), c.items.size());
    for (size_t k = 0; k < texts.size(); ++k) {
      EXPECT_EQ(texts[k].text, c.items[k].text);
      EXPECT_EQ(texts[k].x, c.items[k].col * 10) << c.items[k].text;
      EXPECT_EQ(texts[k].y, c.items[k].row * 24) << c.items[k].text;
      EXPECT_EQ(texts[k].foreground, runcolour::kBlack);
      EXPECT_EQ(texts[k].background, runcolour::kWhite);
    }
  }
  // Layout 3 names the compensation only when no compressed output is used.
  g_HasCompressOut[0] = 1;
  EXPECT_EQ(Find(RunHeaderTexts(g, 3, g_RunRecord), "*** Compensation used ***"), nullptr);
}

// ---- Boxes, rendered --------------------------------------------------------

struct BoxCase {
  const char* name;
  int clientWidth, clientHeight;
  void (*request)();
  int row;  // the row of the word
  Rgb foreground, background;
};

TEST_F(RunScreenTest, JudgementBoxesShowTheirColoursAtColumn34) {
  const BoxCase cases[] = {
      {"approved", 800, 480, [] { g_ReqApprovedBox = 1; }, 6, runcolour::kBlack, runcolour::kGreen},
      {"approved with remark", 800, 480,
       [] {
         g_ReqApprovedBox = 1;
         g_ApprovedWithRemark = 1;
       },
       6, runcolour::kBlack, runcolour::kYellow},
      {"rejected", 800, 480, [] { g_ReqRejectedBox = 1; }, 6, runcolour::kYellow, runcolour::kRed},
      // REJECTED is painted after APPROVED and covers it.
      {"rejected over approved", 800, 480,
       [] {
         g_ReqApprovedBox = 1;
         g_ReqRejectedBox = 1;
       },
       6, runcolour::kYellow, runcolour::kRed},
      {"running", 800, 480, [] { g_ReqRunning = 2; }, 7, runcolour::kWhite, runcolour::kNavy},
      // The large window: banner font.
      {"approved, banner font", 1100, 700, [] { g_ReqApprovedBox = 1; }, 6, runcolour::kBlack, runcolour::kGreen},
      {"rejected, banner font", 1100, 700, [] { g_ReqRejectedBox = 1; }, 6, runcolour::kYellow, runcolour::kRed},
      {"running, banner font", 1100, 700, [] { g_ReqRunning = 2; }, 7, runcolour::kWhite, runcolour::kNavy},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    ResetTestCycleState();
    g_ReqHeader = 3;
    c.request();
    QImage img(c.clientWidth, c.clientHeight, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    PaintRunScreen(img, 0);
    const RunScreenGrid g = ComputeRunScreenGrid(c.clientWidth, c.clientHeight);
    const int x = g.X(34);
    const int y = g.Y(c.row);
    // The box's first character cell is all background (a blank), its
    // corner at the computed place; left of it the screen is white.
    EXPECT_EQ(PixelAt(img, x + 1, y + 2), c.background);
    EXPECT_EQ(PixelAt(img, x - 2, y + 2), runcolour::kWhite);
    // The word is written in the text colour inside the box.
    const int charW = QImageCanvas(img, RunFontOf(RunBoxFont(g))).CharWidth();
    EXPECT_GT(CountColour(img, x + 5 * charW, y, x + 13 * charW, y + g.ch, c.foreground), 20);
    // APPROVED and REJECTED stand in a box grown by the blank lines 9
    // pixels above and below the word; RUNNING has its one line.
    if (c.row == 6) {
      EXPECT_EQ(PixelAt(img, x + 1, y - 8), c.background);
      EXPECT_EQ(PixelAt(img, x + 1, y - 10), runcolour::kWhite);
    } else {
      EXPECT_EQ(PixelAt(img, x + 1, y - 2), runcolour::kWhite);
    }
  }
}

TEST_F(RunScreenTest, RunningTextStandsAtTheTopOfTheGraphScreen) {
  struct Case {
    int width, height, windowHeight;
    int col, y;
  };
  const Case cases[] = {
      {800, 480, 0, 36, 2},       // h above the window's client height
      {800, 480, 532, 36, 32},    // h not above it
      {1100, 700, 0, 39, 2},      // large fonts: column 39
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    ResetTestCycleState();
    g_ReqHeader = 3;
    g_ReqRunning = 1;
    QImage img(c.width, c.height, QImage::Format_RGB32);
    PaintRunScreen(img, c.windowHeight);
    const RunScreenGrid g = ComputeRunScreenGrid(c.width, c.height);
    const ScreenTexts t = RunningTextTexts(g, c.windowHeight);
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "  RUNNING  ");
    EXPECT_EQ(t[0].x, c.col * g.cw);
    EXPECT_EQ(t[0].y, c.y);
    EXPECT_EQ(PixelAt(img, c.col * g.cw + 1, c.y + 1), runcolour::kNavy);
  }
}

// ---- Counters -----------------------------------------------------------------

TEST_F(RunScreenTest, UnitCountersTable) {
  const RunScreenGrid g = ComputeRunScreenGrid(800, 480);
  struct Item {
    const char* text;
    int col;
  };
  struct Case {
    bool chain;
    int stage, units, approved, rejected;
    std::vector<Item> items;
  };
  const Case cases[] = {
      {false, 0, 7, 5, 2, {{"Total", 9}, {"7", 19}, {"App.", 26}, {"71.4%", 33}, {"Rej.", 43}, {"28.6%", 50}}},
      {false, 0, 123, 123, 0, {{"Total", 9}, {"123", 17}, {"App.", 26}, {"100.0%", 32}, {"Rej.", 43}, {"0.0%", 51}}},
      {false, 0, 0, 0, 0, {{"Total", 9}, {"0", 19}, {"App.", 26}, {"******", 32}, {"Rej.", 43}, {"******", 49}}},
      {true, 0, 20, 19, 1,
       {{"First:", 9}, {"Total", 17}, {"20", 26}, {"App.", 34}, {"95.0%", 41}, {"Rej.", 51}, {"5.0%", 59}}},
      {true, 1, 0, 0, 0,
       {{"Rest :", 9}, {"Total", 17}, {"0", 27}, {"App.", 34}, {"******", 40}, {"Rej.", 51}, {"******", 57}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "chain " << c.chain << " stage " << c.stage << " units " << c.units);
    g_ChainOn = c.chain ? 1 : 0;
    Count(c.stage, c.units, c.approved, c.rejected);
    const ScreenTexts texts = UnitCountTexts(g, 0, c.stage);
    ASSERT_EQ(texts.size(), c.items.size());
    for (size_t k = 0; k < texts.size(); ++k) {
      EXPECT_EQ(texts[k].text, c.items[k].text);
      EXPECT_EQ(texts[k].x, c.items[k].col * g.cw) << c.items[k].text;
      EXPECT_EQ(texts[k].y, (17 + c.stage) * g.ch) << c.items[k].text;
    }
  }
}

TEST_F(RunScreenTest, SharesOfNoUnitsHaveDefinedTexts) {
  EXPECT_EQ(UnitShareText(0, 0), "******");
  EXPECT_EQ(UnitShareText(5, 0), "******");
  EXPECT_EQ(UnitShareText(0, -3), "******");
  // A reject cell: no reject is 0.0, rejects without any unit counted (a
  // damaged counter file) have no share.
  EXPECT_EQ(RejectShareText(0, 0), "  0.0");
  EXPECT_EQ(RejectShareText(3, 0), "***.*");
  // Rendered, the zero counters show stars and never "nan" or "inf".
  g_ReqFirstCounts = 1;
  g_ReqTestStatistics = 1;
  g_RejectCount[0][0][0] = 2;  // CH_A with no unit counted
  const RunScreenGrid g = ComputeRunScreenGrid(800, 480);
  ScreenTexts all = UnitCountTexts(g, 0, 0);
  const ScreenTexts cells = TestStatisticsTexts(g, 0);
  all.insert(all.end(), cells.begin(), cells.end());
  for (const ScreenText& t : all) {
    EXPECT_EQ(t.text.find("nan"), std::string::npos) << t.text;
    EXPECT_EQ(t.text.find("inf"), std::string::npos) << t.text;
  }
  ASSERT_NE(Find(cells, "***.*"), nullptr);
}

TEST_F(RunScreenTest, RejectShareTextsAlignOnThePoint) {
  struct Case {
    int rejects, units;
    const char* text;
  };
  const Case cases[] = {
      {7, 200, "  3.5"}, {25, 200, " 12.5"}, {10, 10, "100.0"}, {0, 5, "  0.0"},
      {1, 3, " 33.3"},   {1, 1000, "  0.1"},  {999, 1000, " 99.9"},
  };
  for (const Case& c : cases) EXPECT_EQ(RejectShareText(c.rejects, c.units), c.text) << c.rejects << "/" << c.units;
}

// ---- Test tables ----------------------------------------------------------------

TEST_F(RunScreenTest, SingleTypeLabelsAndCellsStandSideBySide) {
  // Channel A with three limits, polarity and sensitivity; channel C with
  // resonance and Q; channel D.
  g_ThreeLimit[0] = 1;
  g_PulsOn[0] = 1;
  g_FreqMove[0] = 1;
  g_ChValid[0][2] = 1;
  g_ChValid[0][3] = 1;
  g_ResStart[0] = 10;
  g_ResEnd[0] = 40;
  g_QHigh[0] = 200;
  g_QLow[0] = 0;  // Q is tested from 0 up: its cell and its label both show
  g_QValue = 80;
  g_Stage = 0;
  g_UnitCount[0][0][0] = 200;
  g_RejectCount[0][0][kTestPol - 1] = 7;
  g_TestFail[kTestPol] = 1;
  g_TestFail[kTest2Lim] = 1;
  g_Limit2Pass = 1;  // the 2nd limit failed, its grade passed
  const RunScreenGrid g = ComputeRunScreenGrid(800, 480);
  const ScreenTexts labels = TestLabelTexts(g, 0);
  const ScreenTexts cells = TestStatisticsTexts(g, 0);
  struct Row {
    const char* label;
    int labelCol, row;
    int cellCol;  // column of the cell (its column in the table less 3)
    Rgb cellBack;
  };
  const Row rows[] = {
      {"CH A ", 8, 11, 13, runcolour::kGreen},  {"2-L  ", 8, 12, 13, runcolour::kYellow},
      {"3-L  ", 8, 13, 13, runcolour::kGreen},  {"POL  ", 8, 14, 13, runcolour::kRed},
      {"SEN  ", 8, 15, 13, runcolour::kGreen},  {"CH C ", 42, 11, 47, runcolour::kGreen},
      {"RES  ", 42, 12, 47, runcolour::kGreen}, {"Q    ", 42, 13, 47, runcolour::kGreen},
      {"CH D ", 59, 11, 64, runcolour::kGreen},
  };
  ASSERT_EQ(labels.size(), std::size(rows));
  ASSERT_EQ(cells.size(), 2 * std::size(rows));  // each cell: blanks, then the share
  for (size_t k = 0; k < std::size(rows); ++k) {
    SCOPED_TRACE(rows[k].label);
    EXPECT_EQ(labels[k].text, rows[k].label);
    EXPECT_EQ(labels[k].x, rows[k].labelCol * g.cw);
    EXPECT_EQ(labels[k].y, rows[k].row * g.ch);
    EXPECT_EQ(labels[k].background, runcolour::kGrey);
  }
  auto cellAt = [&](int col, int row) -> const ScreenText* {
    for (size_t k = 1; k < cells.size(); k += 2)
      if (cells[k].x == col * g.cw && cells[k].y == row * g.ch) return &cells[k];
    return nullptr;
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    const ScreenText* c = cellAt(r.cellCol, r.row);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->background, r.cellBack);
  }
  EXPECT_EQ(cellAt(13, 14)->text, "  3.5");
  EXPECT_EQ(cellAt(13, 14)->foreground, runcolour::kYellow);
  // The cell blanks come first at the same place.
  EXPECT_EQ(cells[0].text, "     ");
  EXPECT_EQ(cells[0].x, cells[1].x);
}

TEST_F(RunScreenTest, NoTestLabelsWithScreenStatisticsOff) {
  SetSwSlot(SwConfig::ScreenStatistics, "OFF");
  const RunScreenGrid g = ComputeRunScreenGrid(800, 480);
  EXPECT_TRUE(TestLabelTexts(g, 0).empty());
  EXPECT_TRUE(ChainTestLabelTexts(g).empty());
  SetSwSlot(SwConfig::ScreenStatistics, "On ");  // the run mode takes only an upper-case 'N'
  EXPECT_TRUE(TestLabelTexts(g, 0).empty());
}

TEST_F(RunScreenTest, ChainCellsStayBesideTheirLabelsWhenTheStagesTestDifferently) {
  // The first type tests channel A and the sensitivity, the later ones also
  // the polarity.
  g_ChainTestCount[0][kTestChA - 1] = 1;
  g_ChainTestCount[0][kTestSen - 1] = 1;
  g_ChainTestCount[1][kTestChA - 1] = 2;
  g_ChainTestCount[1][kTestPol - 1] = 2;
  g_ChainTestCount[1][kTestSen - 1] = 2;
  g_ChainFailCount[1][kTestPol] = 1;
  g_UnitCount[0][0][0] = 4;
  g_UnitCount[1][0][0] = 4;
  const RunScreenGrid g = ComputeRunScreenGrid(800, 480);
  const ScreenTexts labels = ChainTestLabelTexts(g);
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0].text, "CH A ");
  EXPECT_EQ(labels[1].text, "POL  ");
  EXPECT_EQ(labels[2].text, "SEN  ");
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(labels[k].x, 3 * g.cw);
    EXPECT_EQ(labels[k].y, (11 + k) * g.ch);
  }
  const ScreenTexts first = ChainResultTexts(g, 0, 0);
  const ScreenTexts rest = ChainResultTexts(g, 0, 1);
  ASSERT_EQ(first.size(), 4u);  // CH A and SEN
  EXPECT_EQ(first[1].x, 8 * g.cw);
  EXPECT_EQ(first[1].y, 11 * g.ch);
  EXPECT_EQ(first[3].y, 13 * g.ch);  // SEN's row, not POL's
  ASSERT_EQ(rest.size(), 6u);
  EXPECT_EQ(rest[1].x, 14 * g.cw);
  EXPECT_EQ(rest[3].y, 12 * g.ch);
  EXPECT_EQ(rest[3].background, runcolour::kRed);  // POL failed in a later step
  EXPECT_EQ(rest[5].y, 13 * g.ch);
}

// ---- Unit number ------------------------------------------------------------------

TEST_F(RunScreenTest, UnitNumberNeverCoversTheRestCounters) {
  const RunScreenGrid g = ComputeRunScreenGrid(800, 480);
  NumberWritten("0000000000000042");
  // A single-type run: row 18, below the counters of row 17.
  ScreenTexts n = UnitNumberTexts(g, 0);
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(n[0].text, "Number:");
  EXPECT_EQ(n[0].x, 9 * g.cw);
  EXPECT_EQ(n[0].y, 18 * g.ch);
  EXPECT_EQ(n[1].text, "0000000000000042");
  EXPECT_EQ(n[1].x, 17 * g.cw);
  // A chain: "Rest :" has row 18, so the number goes one row further down.
  g_ChainOn = 1;
  Count(1, 3, 2, 1);
  const ScreenTexts rest = UnitCountTexts(g, 0, 1);
  n = UnitNumberTexts(g, 0);
  ASSERT_EQ(n.size(), 2u);
  for (const ScreenText& r : rest)
    for (const ScreenText& t : n) EXPECT_GE(std::abs(t.y - r.y), g.ch) << t.text << " against " << r.text;
  EXPECT_EQ(n[0].y, 19 * g.ch);
  // Row 19 still lies inside the client area.
  EXPECT_LE(n[0].y + g.ch, 480);
}

TEST_F(RunScreenTest, UnitNumberOnlyWhenWrittenInThisCycle) {
  const RunScreenGrid g = ComputeRunScreenGrid(800, 480);
  EXPECT_TRUE(UnitNumberTexts(g, 0).empty());
  NumberWritten("\x1b" "000000000000042");
  EXPECT_TRUE(UnitNumberTexts(g, 0).empty());
  // The chain set is in force while a chain's last step is shown.
  NumberWritten("0000000000000042");
  g_ChainRunning = 1;
  EXPECT_TRUE(UnitNumberTexts(g, 0).empty());
  SetName(g_LastNumberTextChain, sizeof g_LastNumberTextChain, "0000000000000043");
  g_NumberWrittenChain = 1;
  const ScreenTexts n = UnitNumberTexts(g, 0);
  ASSERT_EQ(n.size(), 2u);
  EXPECT_EQ(n[1].text, "0000000000000043");
}

// ---- Graph labels -------------------------------------------------------------------

TEST_F(RunScreenTest, GraphLabelsStandBesideTheirPanes) {
  g_ChValid[0][1] = 1;
  g_TestFail[kTestChB] = 1;
  SetGraphClient(GraphWindowKind::Standard, 800, 480);
  struct Case {
    const char* scale;
    int bX, bY;
  };
  // Two panes: side by side (B in the right margin), or stacked (B in the
  // left margin of the lower pane).
  GraphLayout side = ComputeGraphLayout(800, 480, 0, false);
  GraphLayout stacked = ComputeGraphLayout(800, 480, 0, true);
  const Case cases[] = {{"OFF", side.Right + 2, side.Top + 28}, {"ON ", 8, stacked.CentreY2 + 28}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    SetSwSlot(SwConfig::GraphicScaleAuto, c.scale);
    const GraphLayout layout = ComputeGraphLayout(800, 480, 0, IsOn(SwConfig::GraphicScaleAuto));
    const ScreenTexts t = GraphTestLabelTexts(layout, 0, -1);
    const ScreenText* a = Find(t, "ChA");
    const ScreenText* b = Find(t, "ChB");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->x, 8);
    EXPECT_EQ(a->y, 56);
    EXPECT_EQ(a->background, runcolour::kDarkGreen);
    EXPECT_EQ(b->x, c.bX);
    EXPECT_EQ(b->y, c.bY);
    EXPECT_EQ(b->foreground, runcolour::kYellow);
    EXPECT_EQ(b->background, runcolour::kDarkRed);
  }
}

TEST_F(RunScreenTest, GraphLabelsNeedRoomInThePane) {
  // Channel A needs 112 pixels; a lone channel A pane of 111 pixels shows none.
  GraphLayout layout = ComputeGraphLayout(800, 40 + 28 + 111, 0, false);
  EXPECT_TRUE(GraphTestLabelTexts(layout, 0, -1).empty());
  layout = ComputeGraphLayout(800, 40 + 28 + 112, 0, false);
  EXPECT_FALSE(GraphTestLabelTexts(layout, 0, -1).empty());
}

TEST_F(RunScreenTest, GraphLabelColoursOfTheLimitGrades) {
  g_ThreeLimit[0] = 1;
  g_TestFail[kTest2Lim] = 1;
  g_Limit2Pass = 1;
  g_TestFail[kTest3Lim] = 1;
  g_Limit3Pass = 0;
  const ScreenTexts t = GraphTestLabelTexts(ComputeGraphLayout(800, 480, 0, false), 0, -1);
  ASSERT_NE(Find(t, "2-L"), nullptr);
  EXPECT_EQ(Find(t, "2-L")->background, runcolour::kYellow);
  EXPECT_EQ(Find(t, "2-L")->foreground, runcolour::kBlack);
  EXPECT_EQ(Find(t, "2-L")->y, 56 + 14);
  EXPECT_EQ(Find(t, "3-L")->background, runcolour::kDarkRed);
  // In a chain the stage's own counts decide.
  g_ChainFailCount[1][kTest3Lim] = 0;
  EXPECT_EQ(Find(GraphTestLabelTexts(ComputeGraphLayout(800, 480, 0, false), 0, 1), "3-L")->background,
            runcolour::kDarkGreen);
}

// ---- Whole screens, saved for a look --------------------------------------------------

TEST_F(RunScreenTest, WholeResultScreenAfterAChainUnit) {
  g_ChainOn = 1;
  SetName(g_ChainType[0], sizeof g_ChainType[0], "TWEETER-2   ");
  g_ThreeLimit[0] = 1;
  g_ChValid[0][2] = 1;
  g_ResStart[0] = 10;
  g_ResEnd[0] = 40;
  for (int stage = 0; stage < 2; ++stage) {
    for (int t : {kTestChA, kTest2Lim, kTest3Lim, kTestChC, kTestRes}) g_ChainTestCount[stage][t - 1] = 1;
  }
  g_ChainFailCount[1][kTestRes] = 1;
  Count(0, 57, 55, 2);
  Count(1, 57, 51, 6);
  g_RejectCount[1][0][kTestRes - 1] = 6;
  g_RejectCount[0][0][kTestChA - 1] = 2;
  g_ReqHeader = 3;
  g_ReqRejectedBox = 1;
  g_ReqChainTestTable = 1;
  g_ReqChainResults = 1;
  g_ReqFirstCounts = 1;
  g_ReqRestCounts = 1;
  NumberWritten("0000000000000057");
  QImage img(800, 480, QImage::Format_RGB32);
  PaintRunScreen(img, 0);
  EXPECT_TRUE(img.save("run_screen_chain.png"));
  const RunScreenGrid g = ComputeRunScreenGrid(800, 480);
  // The failed resonance of the later steps: a red cell in stage 1's column.
  EXPECT_EQ(PixelAt(img, 52 * g.cw + 1, 12 * g.ch + 1), runcolour::kRed);
  EXPECT_EQ(PixelAt(img, 46 * g.cw + 1, 12 * g.ch + 1), runcolour::kGreen);
}

TEST_F(RunScreenTest, ApprovedOutsideTheSecondLimitIsYellowInALargeWindow) {
  // Three-limit mode: outside the 2nd limit, whose grade passed, so the unit
  // is approved with a remark.
  g_ThreeLimit[0] = 1;
  g_TestFail[kTest2Lim] = 1;
  g_Limit2Pass = 1;
  Count(0, 12, 11, 1);
  g_RejectCount[0][0][kTest2Lim - 1] = 0;
  g_ReqHeader = 3;
  g_ReqTestFlags = 1;
  g_ReqApprovedBox = 1;
  g_ApprovedWithRemark = 1;
  g_ReqTestStatistics = 1;
  g_ReqFirstCounts = 1;
  NumberWritten("0000000000000012");
  QImage img(1100, 700, QImage::Format_RGB32);
  PaintRunScreen(img, 0);
  EXPECT_TRUE(img.save("run_screen_large.png"));
  const RunScreenGrid g = ComputeRunScreenGrid(1100, 700);
  EXPECT_EQ(PixelAt(img, 34 * g.cw + 1, 6 * g.ch + 1), runcolour::kYellow);  // the box
  EXPECT_EQ(PixelAt(img, 13 * g.cw + 1, 12 * g.ch + 1), runcolour::kYellow);  // the 2-L cell
  EXPECT_EQ(PixelAt(img, 13 * g.cw + 1, 11 * g.ch + 1), runcolour::kGreen);   // CH A passed
  EXPECT_EQ(PixelAt(img, 8 * g.cw + 1, 12 * g.ch + 1), runcolour::kGrey);     // its label
}

TEST_F(RunScreenTest, WholeGraphScreenDrawsPanesAndLabels) {
  AllocWorkBuffers();
  g_Points[0] = 100;
  g_StartFreq[0] = 20;
  g_EndFreq[0] = 20000;
  g_ChValid[0][2] = 1;
  g_ResStart[0] = 20;
  g_ResEnd[0] = 60;
  for (int i = 0; i < WorkBuffers::kInputRow; ++i) {
    input_data[i] = static_cast<int16_t>(2000 + 4 * i);
    input_data[2 * WorkBuffers::kInputRow + i] = static_cast<int16_t>(1500 + (i > 30 && i < 50 ? 800 : 0));
  }
  for (int r = 0; r < 12; ++r)
    for (int i = 0; i < WorkBuffers::kRow; ++i) {
      upper_limit_x[r * WorkBuffers::kRow + i] = 3200;
      lower_limit_x[r * WorkBuffers::kRow + i] = 1200;
    }
  g_GraphViewOn = 1;
  g_TestFail[kTestRes] = 1;
  NumberWritten("0000000000000058");
  QImage img(800, 480, QImage::Format_RGB32);
  PaintRunScreen(img, 0);
  EXPECT_TRUE(img.save("run_screen_graph.png"));
  // A pane's background, the type line and a failed label.
  EXPECT_EQ(PixelAt(img, 100, 100), g_GraphBackColor);
  EXPECT_GT(CountColour(img, 1, 0, 200, 14, runcolour::kBlack), 20);
  const GraphLayout& gl = g_GraphLayout;
  ASSERT_EQ(gl.PaneCount, 2);
  EXPECT_EQ(PixelAt(img, gl.Right + 3, gl.Top + 28 + 14 + 1), runcolour::kDarkRed);  // "Res"
  EXPECT_GT(CountColour(img, gl.Left, gl.Bottom + 14, gl.Left + 56, gl.Bottom + 28, runcolour::kBlack), 20);
}

}  // namespace
