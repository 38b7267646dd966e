// Pane rectangles, axis texts, grid divisions and grid positions.

#include <cmath>
#include <string>
#include <vector>

#include "render_fixture.h"
#include "measure/level.h"

namespace {

using LayoutTest = RenderTest;

// The margins are 32 left, 28 top, 28 right and 40 bottom: 640 - 28 = 612 and 480 - 40 = 440. The
// centre values are the inner edges of neighbouring panes, 16 columns and 14 rows apart around the
// middle: (32 + 612) / 2 = 322 gives 314 and 330, (28 + 440) / 2 = 234 gives 227 and 241.
TEST_F(LayoutTest, FieldsOfAClientArea) {
  GraphLayout g = ComputeGraphLayout(640, 480, 0, false);
  EXPECT_EQ(g.Left, 32);
  EXPECT_EQ(g.Top, 28);
  EXPECT_EQ(g.Right, 612);
  EXPECT_EQ(g.Bottom, 440);
  EXPECT_EQ(g.CentreX, 314);
  EXPECT_EQ(g.CentreY, 227);
  EXPECT_EQ(g.CentreX2, 330);
  EXPECT_EQ(g.CentreY2, 241);
  EXPECT_EQ(g.StartFreq, 20);
  EXPECT_EQ(g.StopFreq, 20000);

  // 20 - 28 and 30 - 40 are negative and become 0. The centre does not follow them but stops at
  // the left and top margins, 32 and 28.
  g = ComputeGraphLayout(20, 30, 0, false);  // narrower than the margins
  EXPECT_EQ(g.Right, 0);
  EXPECT_EQ(g.Bottom, 0);
  EXPECT_EQ(g.CentreX, 32);
  EXPECT_EQ(g.CentreY, 28);

  // The pulse layout keeps wider margins, 32 on the right and 72 at the bottom.
  g = ComputePulseLayout(640, 480, 0, false);
  EXPECT_EQ(g.Right, 608);
  EXPECT_EQ(g.Bottom, 408);
}

// The drawing size is larger than the client by an amount that depends on the window kind: 4
// columns for each kind here, and 52, 32 or 48 rows. g_ClientRect keeps the size that was passed
// in.
TEST_F(LayoutTest, DrawingSizeByWindowKind) {
  struct Row {
    GraphWindowKind kind;
    int height;
  } rows[] = {{GraphWindowKind::Standard, 452},
              {GraphWindowKind::Resonance, 432},
              {GraphWindowKind::GainAdjust, 448},
              {GraphWindowKind::Pulse, 448}};
  for (const Row& r : rows) {
    SetGraphClient(r.kind, 500, 400);
    EXPECT_EQ(g_ClientWidth, 504);
    EXPECT_EQ(g_ClientHeight, r.height);
    EXPECT_EQ(g_ClientRect.right, 500);
    EXPECT_EQ(g_ClientRect.bottom, 400);
  }
}

// One arrangement: the valid channels, the scale switch, and the rectangle and channel expected
// for each pane, both in pane order.
struct PaneRow {
  std::vector<int> channels;
  bool scaleAuto;
  std::vector<PaneRect> rects;
  std::vector<int> paneChannels;
};

// Panes take the valid channels in ascending order. With two channels the scale switch chooses
// between side by side (off) and stacked at full width (on). With three, on gives the first
// channel the whole upper half, while off uses quarters and leaves the lower right one empty.
TEST_F(LayoutTest, PaneRectanglesByCountAndScaleSetting) {
  // L 32, T 28, R 612, B 440, CX 314, CY 227, CX2 330, CY2 241.
  const std::vector<PaneRow> rows = {
      {{2}, false, {{32, 28, 612, 440}}, {2}},
      {{0, 2}, false, {{32, 28, 314, 227}, {330, 28, 612, 227}}, {0, 2}},
      {{0, 2}, true, {{32, 28, 612, 227}, {32, 241, 612, 440}}, {0, 2}},
      {{1, 2, 3}, true, {{32, 28, 612, 227}, {32, 241, 314, 440}, {330, 241, 612, 440}}, {1, 2, 3}},
      {{0, 1, 3}, false, {{32, 28, 314, 227}, {330, 28, 612, 227}, {32, 241, 314, 440}}, {0, 1, 3}},
      {{0, 1, 2, 3},
       true,
       {{32, 28, 314, 227}, {330, 28, 612, 227}, {32, 241, 314, 440}, {330, 241, 612, 440}},
       {0, 1, 2, 3}},
  };
  for (const PaneRow& row : rows) {
    // The fixture starts with channel 0 valid and each row leaves its own flags behind, so the
    // flags are cleared first.
    for (int ch = 0; ch < kChannels; ++ch) g_ChValid[0][ch] = 0;
    for (int ch : row.channels) g_ChValid[0][ch] = 1;
    const GraphLayout g = ComputeGraphLayout(640, 480, 0, row.scaleAuto);
    // Must stop the test on a mismatch, since the loop below indexes the expected lists and the
    // panes with the same k.
    ASSERT_EQ(g.PaneCount, static_cast<int>(row.rects.size()));
    for (size_t k = 0; k < row.rects.size(); ++k) {
      SCOPED_TRACE(::testing::Message() << "panes " << row.rects.size() << " auto " << row.scaleAuto << " k " << k);
      EXPECT_EQ(g.Pane[k].channel, row.paneChannels[k]);
      const PaneRect r = PaneFrame(g, 0, static_cast<int>(k));
      EXPECT_EQ(r.left, row.rects[k].left);
      EXPECT_EQ(r.top, row.rects[k].top);
      EXPECT_EQ(r.right, row.rects[k].right);
      EXPECT_EQ(r.bottom, row.rects[k].bottom);
    }
    // A nonzero zoom gives the whole graph area whatever the pane index says; index 3 does not
    // even exist in the rows with fewer than four channels.
    const PaneRect zoomed = PaneFrame(g, 1, 3);
    EXPECT_EQ(zoomed.left, 32);
    EXPECT_EQ(zoomed.right, 612);
    EXPECT_EQ(zoomed.bottom, 440);
  }
  for (int ch = 0; ch < kChannels; ++ch) g_ChValid[0][ch] = 0;
  EXPECT_EQ(ComputeGraphLayout(640, 480, 0, false).PaneCount, 0);
}

// The texts have fixed widths, 3 characters for top and unit and 4 for bottom, so the blanks are
// part of the result. In percent, R 4 leaves a 40 dB pane whose bottom is 100 * 10^(-40 / 20) = 1.
// Impedance at decade 2 is written in thousands: 5000 becomes 5k.
TEST_F(LayoutTest, AxisLabelsByChannelKind) {
  g_ChValid[0][0] = g_ChValid[0][1] = g_ChValid[0][2] = 1;
  g_ChValid[0][3] = 0;
  struct Row {
    const char* what;
    std::function<void()> setUp;
    int ch;
    AxisLabels expected;
  };
  const std::vector<Row> rows = {
      {"invalid channel", [] {}, 3, {"   ", "    ", "   "}},
      {"dBV at range 8", [] { g_ChGain[0][0] = 8; }, 0, {"  0", " -80", "dBV"}},
      {"dBV range 8 zoomed R 2 W 1", [] { g_ChGain[0][0] = 8; g_ChDispR[0][0] = 2; g_ChDispWin[0][0] = 1; },
       0, {"-10", " -70", "dBV"}},
      {"SPL", [] { g_ChSpl[0][0] = 1; g_SplRange[0][0] = 0; }, 0, {"210", " 130", "SPL"}},
      {"linear volts range 9", [] { g_ChLinLog[0][1] = 1; g_ChGain[0][1] = 9; }, 1, {"500", "  0", " mV"}},
      {"linear volts range 2", [] { g_ChLinLog[0][1] = 1; g_ChGain[0][1] = 2; }, 1, {" 31", "  0", "  V"}},
      {"log impedance", [] {}, 2, {" 50", "   0", "dBR"}},
      {"linear impedance R 2", [] { g_ChLinLog[0][2] = 1; g_ChDispR[0][2] = 2; }, 2, {" 50", "  20", "ohm"}},
      {"linear impedance in thousands", [] { g_ChLinLog[0][2] = 1; g_ChGain[0][2] = 200; g_ChDispR[0][2] = 1; },
       2, {" 5k", "  1k", "ohm"}},
      {"B relative in dB", [] { g_F2Disp[0] = 1; g_ChMux[0][0] = g_ChMux[0][1] = 11; }, 1, {"  0", " -80", "dBV"}},
      {"B relative in percent", [] { g_F2Disp[0] = 2; g_ChMux[0][0] = g_ChMux[0][1] = 11; g_ChDispR[0][1] = 4; },
       1, {"100", "  1", " % "}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The point count and valid flags are set after the reset, and the row's own setup comes last.
    // Channel 3 is not set here; the invalid-channel row relies on the reset leaving it off.
    ResetSetupArrays();
    g_Points[0] = 250;
    g_ChValid[0][0] = g_ChValid[0][1] = g_ChValid[0][2] = 1;
    row.setUp();
    const AxisLabels l = GetAxisLabels(row.ch);
    EXPECT_EQ(l.top, row.expected.top);
    EXPECT_EQ(l.bottom, row.expected.bottom);
    EXPECT_EQ(l.unit, row.expected.unit);
  }
}

// A division is normally one 10 dB or 10 unit step, so R 0 has 80 / 10 = 8. A pane that is only
// one step high is cut into 10 instead. Percent counts decades of 20 dB: R 2 spans 60 dB, which
// makes 3. Linear volts follow the leading digits of the range, so the count need not be whole:
// 3.16 ends in a partial division.
TEST_F(LayoutTest, GridDivisionsByChannelKind) {
  struct Row {
    const char* what;
    std::function<void()> setUp;
    int ch;
    double divisions;
  } rows[] = {
      {"dB R 0", [] {}, 0, 8},
      {"dB R 7 (1 dB)", [] { g_ChDispR[0][0] = 7; }, 0, 10},
      {"impedance R 4", [] { g_ChDispR[0][2] = 4; }, 2, 10},
      {"impedance R 1", [] { g_ChDispR[0][2] = 1; }, 2, 4},
      {"linear volts range 17", [] { g_ChLinLog[0][0] = 1; g_ChGain[0][0] = 17; }, 0, 3.16},
      {"linear volts range 13", [] { g_ChLinLog[0][0] = 1; g_ChGain[0][0] = 13; }, 0, 5},
      {"percent R 2", [] { g_F2Disp[0] = 2; g_ChDispR[0][1] = 2; }, 1, 3},
      {"percent R 6", [] { g_F2Disp[0] = 2; g_ChDispR[0][1] = 6; }, 1, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ResetSetupArrays();
    row.setUp();
    EXPECT_DOUBLE_EQ(GetGridDivisions(row.ch, 0), row.divisions);
  }
}

// The sweep covers three decades over the pane's 580 columns, so a frequency stands at 32 +
// log10(f / 20) * 580 / 3, truncated.
TEST_F(LayoutTest, LogFrequencyColumnsStrictlyInside) {
  const PaneRect pane{32, 28, 612, 440};
  const GridLines grid = ComputePaneGrid(pane, 0, 8, 0);
  std::vector<int> expected;
  for (double decade : {10.0, 100.0, 1000.0, 10000.0})
    for (int k = 2; k <= 10; ++k) {
      // k runs to 10 and starts at 2, so each full decade value comes up once, as the end of the
      // decade below. 20 and 20000 fall on the pane's edges and are left out, which makes 30 Hz
      // the first column and 10 kHz the last.
      const double f = k * decade;
      if (f <= 20 || f >= 20000) continue;
      expected.push_back(32 + static_cast<int>(std::log10(f / 20.0) * 580 / 3.0));
    }
  EXPECT_EQ(grid.freqColumns, expected);
  ASSERT_FALSE(grid.freqColumns.empty());
  EXPECT_EQ(grid.freqColumns.front(), 32 + static_cast<int>(std::log10(1.5) * 580 / 3.0));  // 30 Hz
  EXPECT_EQ(grid.freqColumns.back(), 32 + static_cast<int>(std::log10(500.0) * 580 / 3.0));  // 10 kHz
  // Eight divisions of H = 410: major rows trunc(1 + j * 51.25) above the
  // bottom, the last one on the first row inside the top.
  EXPECT_EQ(grid.majorRows, (std::vector<int>{388, 337, 286, 234, 183, 132, 81, 29}));
  EXPECT_TRUE(grid.minorRows.empty());  // n = 1 for eight divisions

  // Drawn: grey at the columns and rows, black at the pane edges.
  QImageCanvas dc(image);
  LayoutAndDrawGraph(dc, 0, 0);
  // Row 300 lies between the major rows 286 and 337, so grey found on it can only come from a
  // column.
  const int mid = 300;
  for (int x : expected) EXPECT_EQ(Pixel(x, mid), kGreyPx) << x;
  EXPECT_EQ(Pixel(33, mid), kBlackPx);
  EXPECT_EQ(Pixel(611, mid), kBlackPx);
  // Column 100 lies between those of 40 Hz (90) and 50 Hz (108), so this grey belongs to the major
  // row at 234.
  EXPECT_EQ(Pixel(100, 234), kGreyPx);
  EXPECT_EQ(Pixel(100, 235), kBlackPx);
}

// H is the pane height less one row at each edge, 102 - 2. Minor rows stand every 10 rows and
// major ones every 20, counted from the bottom: 102 - 11 = 91 is the first minor row, 102 - 21 =
// 81 the first major one. Every major row is also in the minor list.
TEST_F(LayoutTest, MinorRowsOfFiveDivisions) {
  const GridLines grid = ComputePaneGrid(PaneRect{0, 0, 100, 102}, 0, 5, 0);  // H = 100, n = 10
  EXPECT_EQ(grid.minorRows, (std::vector<int>{91, 81, 71, 61, 51, 41, 31, 21, 11, 1}));
  EXPECT_EQ(grid.majorRows, (std::vector<int>{81, 61, 41, 21, 1}));
}

TEST_F(LayoutTest, FrameWritesAxisAndFrequencyTexts) {
  g_ChGain[0][0] = 8;
  // The fixture leaves the image white, which is also the text colour; starting from black keeps
  // untouched pixels from counting as text.
  image.fill(Qt::black);
  QImageCanvas dc(image);
  LayoutAndDrawGraph(dc, 0, 0);
  // Some text pixel in the left margin next to the top label, none far right.
  auto anyWhite = [&](int x0, int y0, int x1, int y1) {
    // x1 and y1 are exclusive, so the strips 570 .. 612 and 612 .. 640 share no column.
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (Pixel(x, y) == kWhitePx) return true;
    return false;
  };
  EXPECT_TRUE(anyWhite(1, 28, 31, 42));    // "  0"
  EXPECT_TRUE(anyWhite(8, 42, 31, 56));    // "dBV"
  EXPECT_TRUE(anyWhite(1, 426, 31, 440));  // " -80"
  EXPECT_TRUE(anyWhite(32, 440, 90, 454)); // "20 Hz"
  EXPECT_TRUE(anyWhite(570, 440, 612, 454)); // "20000" ends at the pane's right edge
  EXPECT_FALSE(anyWhite(612, 440, 640, 454));
}

}  // namespace
