// The curve renderer on a rendered 640 x 480 image: rows and columns of the
// curves, the colours of the limit test, the cursor cross and its removal,
// markers and the limit accessors.

#include <QDir>
#include <cmath>
#include <string>
#include <vector>

#include "render_fixture.h"
#include "measure/level.h"

namespace {

// One pane of channel A: (32, 28, 612, 440), T 29, B 439, dy 410/4096.
CurveDrawArgs FullDraw() {
  CurveDrawArgs a;
  a.drawMode = 0;
  a.group = 1;
  a.lineStart = -1;
  a.noCursorBox = 1;
  return a;
}

using RendererTest = RenderTest;

TEST_F(RendererTest, PaneGeometryOfTheDataModel) {
  const PaneGeometry g = ComputePaneGeometry(0, 0, 250);
  EXPECT_EQ(g.L, 32);
  EXPECT_EQ(g.R, 612);
  EXPECT_EQ(g.T, 29);
  EXPECT_EQ(g.B, 439);
  EXPECT_EQ(g.X(10), 55);
  EXPECT_EQ(g.X(11), 57);
  EXPECT_EQ(g.X(249), 612);  // the last point on the right edge
  EXPECT_EQ(g.Y(2048), 234);
  EXPECT_EQ(g.Y(0), 439);
}

TEST_F(RendererTest, FlatCurveLandsOnItsRowInGreen) {
  FillData(0, 2048);
  RenderAll(FullDraw());
  for (int x : {32, 56, 300, 611}) EXPECT_EQ(Pixel(x, 234), kGreenPx) << x;
  EXPECT_NE(Pixel(300, 233), kGreenPx);
  EXPECT_NE(Pixel(300, 235), kGreenPx);
  EXPECT_NE(Pixel(612, 234), kGreenPx);  // the last line leaves out its end pixel
}

TEST_F(RendererTest, SegmentTurnsRedExactlyWhereThePointLeavesItsLimits) {
  FillData(0, 2048);
  FillLimits(0, 3000, 1000);
  UpperRow(0)[10] = 2000;  // point 10 above its upper limit
  LowerRow(0)[100] = 2049; // point 100 below its lower limit
  CurveDrawArgs a = FullDraw();
  a.group = 8;  // no limit drawn over the curve
  RenderAll(a);
  const PaneGeometry g = ComputePaneGeometry(0, 0, 250);
  // Segment 10 runs from x(10) = 55 to x(11) = 57 (end pixel left out).
  EXPECT_EQ(Pixel(54, 234), kGreenPx);  // segment 9
  EXPECT_EQ(Pixel(55, 234), kRedPx);
  EXPECT_EQ(Pixel(56, 234), kRedPx);
  EXPECT_EQ(Pixel(57, 234), kGreenPx);  // segment 11, point 11 inside
  EXPECT_EQ(Pixel(g.X(99), 234), kGreenPx);
  EXPECT_EQ(Pixel(g.X(100), 234), kRedPx);
  EXPECT_EQ(Pixel(g.X(101), 234), kGreenPx);
}

TEST_F(RendererTest, LimitTestUsesStoredWordsNotDisplayWords) {
  // A zoomed window clamps both words to the pane's top; the stored data
  // still lies below its upper limit.
  g_ChDispR[0][0] = 7;
  g_ChDispWin[0][0] = 7;
  FillData(0, 4000);
  FillLimits(0, 4001, 0);
  CurveDrawArgs a = FullDraw();
  a.group = 8;  // no limit drawn over the curve
  RenderAll(a);
  const PaneGeometry g = ComputePaneGeometry(0, 0, 250);
  EXPECT_EQ(Pixel(300, g.Y(4095)), kGreenPx);
}

TEST_F(RendererTest, EdgeResonanceSpanIsRedOnChannelC) {
  UseChannels({2});
  FillData(2, 2048);
  FillLimits(2, 4095, 0);
  g_ResStart[0] = 50;
  g_ResEnd[0] = 120;
  g_ResPeakIndex = 50;
  RenderAll(FullDraw());
  const PaneGeometry g = ComputePaneGeometry(0, 0, 250);
  const int y = g.Y(2048);
  EXPECT_EQ(Pixel(g.X(49) + 1, y), kGreenPx);
  EXPECT_EQ(Pixel(g.X(50) + 1, y), kRedPx);
  EXPECT_EQ(Pixel(g.X(120) + 1, y), kRedPx);
  EXPECT_EQ(Pixel(g.X(121) + 1, y), kGreenPx);
  // The brown start marker stands at x(50) and is recorded.
  EXPECT_EQ(g_MarkResStart, 50);
  EXPECT_EQ(g_MarkerX[kMarkerResStart], g.X(50));
  EXPECT_EQ(Pixel(g.X(50), g.T + 2), 0x9F5F4Fu);
  // A peak inside the span leaves it green.
  g_ResPeakIndex = 80;
  RenderAll(FullDraw());
  EXPECT_EQ(Pixel(g.X(60) + 1, y), kGreenPx);
}

TEST_F(RendererTest, PendingStraightLineShowsInMagenta) {
  FillLimits(0, 3000, 1000);
  CurveDrawArgs a = FullDraw();
  a.curve = 1;
  a.cursor = 60;
  a.lineStart = 40;
  RenderAll(a);
  const PaneGeometry g = ComputePaneGeometry(0, 0, 250);
  const int y = g.Y(3000);
  EXPECT_EQ(Pixel(g.X(39) + 1, y), kYellowPx);
  EXPECT_EQ(Pixel(g.X(40) + 1, y), kMagentaPx);
  EXPECT_EQ(Pixel(g.X(59) + 1, y), kMagentaPx);
  EXPECT_EQ(Pixel(g.X(60) + 1, y), kYellowPx);
  EXPECT_EQ(Pixel(g.X(40) + 1, g.Y(1000)), kYellowPx);  // the lower limit is not the line's
}

TEST_F(RendererTest, CursorCrossIsDrawnAndTheImageRestoredExactly) {
  FillData(0, 2048);
  FillLimits(0, 3000, 1000);
  CurveDrawArgs a = FullDraw();
  RenderAll(a);
  const QImage clean = image.copy();

  // Cursor on the upper limit at point 100.
  a.drawMode = 1;
  a.curve = 1;
  a.cursor = 100;
  a.noCursorBox = 0;
  {
    QImageCanvas dc(image);
    g_CursorSaved = 0;
    DrawChannelCurves(dc, a);
  }
  const PaneGeometry g = ComputePaneGeometry(0, 0, 250);
  const int cx = g.X(100), cy = g.Y(3000);
  EXPECT_EQ(g_CursorBox.crossX, cx);
  EXPECT_EQ(g_CursorBox.crossY, cy);
  EXPECT_EQ(g_CursorBox.left, cx - 13);
  EXPECT_EQ(g_CursorBox.right, cx + 13);
  EXPECT_EQ(g_CursorSaved, 1);
  EXPECT_EQ(g_HighlightedCurveId, 0);  // the limit's segments belong to channel A
  EXPECT_EQ(Pixel(cx, cy - 5), kWhitePx);
  EXPECT_EQ(Pixel(cx, cy + 5), kWhitePx);
  EXPECT_EQ(Pixel(cx - 13, cy), kWhitePx);
  EXPECT_NE(image, clean);

  // A step to the right: the cross goes away, the image is as before.
  {
    QImageCanvas dc(image);
    RestoreCursorBackground(dc, 0);
  }
  EXPECT_EQ(g_CursorSaved, 0);
  EXPECT_EQ(g_SkipFullRepaint, 1);
  EXPECT_EQ(image, clean);

  a.cursor = 101;
  a.action = 3;
  {
    QImageCanvas dc(image);
    DrawChannelCurves(dc, a);
  }
  EXPECT_EQ(g_CursorBox.crossX, g.X(101));
  EXPECT_EQ(Pixel(g.X(101), cy - 5), kWhitePx);
  {
    QImageCanvas dc(image);
    RestoreCursorBackground(dc, 0);
  }
  EXPECT_EQ(image, clean);
}

TEST_F(RendererTest, CursorBoxIsClippedToThePane) {
  SetCursorBox(32, 30, 32, 612, 29, 439);
  EXPECT_EQ(g_CursorBox.left, 32);
  EXPECT_EQ(g_CursorBox.right, 45);
  EXPECT_EQ(g_CursorBox.top, 29);
  EXPECT_EQ(g_CursorBox.bottom, 40);
  SetCursorBox(611, 438, 32, 612, 29, 439);
  EXPECT_EQ(g_CursorBox.right, 612);
  EXPECT_EQ(g_CursorBox.bottom, 439);
}

TEST_F(RendererTest, NoCursorBoxDrawsNoCrossButLimitsStillStore) {
  FillLimits(0, 3000, 1000);
  CurveDrawArgs a = FullDraw();
  a.curve = 1;
  a.cursor = 100;
  a.noCursorBox = 1;
  RenderAll(a);
  EXPECT_EQ(g_CursorSaved, 0);
  const PaneGeometry g = ComputePaneGeometry(0, 0, 250);
  EXPECT_EQ(g_HighlightSegments.x1[100], g.X(100));
  EXPECT_EQ(g_HighlightSegments.y2[100], g.Y(3000));
  EXPECT_NE(Pixel(g.X(100), g.Y(3000) - 5), kWhitePx);
}

TEST_F(RendererTest, EraseHighlightedCurveTakesTheStoredTraceAway) {
  FillLimits(0, 3000, 1000);
  CurveDrawArgs a = FullDraw();
  a.curve = 1;
  RenderAll(a);
  const PaneGeometry g = ComputePaneGeometry(0, 0, 250);
  ASSERT_EQ(Pixel(300, g.Y(3000)), kYellowPx);
  QImageCanvas dc(image);
  EraseHighlightedCurve(dc);
  for (int x = g.L; x < g.R; x += 7) EXPECT_EQ(Pixel(x, g.Y(3000)), kBlackPx) << x;
  EXPECT_EQ(Pixel(300, g.Y(1000)), kYellowPx);
}

TEST_F(RendererTest, OldTraceEraseStaysInsideTheCurveAtBothEnds) {
  // Old trace of a span edit near each end: E - 11 .. E - 1 at E = 3 and
  // E .. E + 10 at E = 245 reach past the curve unless limited to it.
  FillLimits(0, 3000, 1000);
  for (int i = 0; i < 250; ++i) gfx_old_x[i] = 2500;
  const PaneGeometry g = ComputePaneGeometry(0, 0, 250);
  struct Row {
    int action, from, firstErased, lastErased;
  } rows[] = {{7, 3, 0, 2}, {6, 245, 245, 248}, {5, 1, 0, 0}, {4, 248, 248, 248}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.action);
    image.fill(Qt::white);
    QImageCanvas dc(image);
    g_EditFromPoint = static_cast<int16_t>(r.from);
    CurveDrawArgs a = FullDraw();
    a.drawMode = 1;
    a.curve = 1;
    a.cursor = static_cast<int16_t>(r.from);
    a.action = static_cast<int16_t>(r.action);
    DrawChannelCurves(dc, a);
    const int y = g.Y(2500);
    EXPECT_EQ(Pixel(g.X(r.firstErased), y), kBlackPx);
    EXPECT_EQ(Pixel(g.X(r.lastErased + 1) - 1, y), kBlackPx);
    if (r.firstErased > 0) {
      EXPECT_EQ(Pixel(g.X(r.firstErased) - 1, y), kWhitePx);
    }
    if (r.lastErased < 248) {
      EXPECT_EQ(Pixel(g.X(r.lastErased + 1), y), kWhitePx);
    }
  }
}

TEST_F(RendererTest, PulseWindowShowsOnlyThePulseResponseAndItsMarkers) {
  FillData(0, 2048);
  g_PulsOn[0] = 1;
  g_PulsStart[0] = 20;
  g_PulsEnd[0] = 200;
  g_PolarityFail = 1;
  for (int k = 0; k < 250; ++k) puls_data[k] = static_cast<int16_t>(k < 125 ? 1000 : 3000);
  CurveDrawArgs a = FullDraw();
  a.drawMode = 7;
  a.curve = 16;
  a.cursor = 30;
  a.group = 0;
  a.noCursorBox = 0;
  RenderAll(a);
  int green = 0, red = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      if (Pixel(x, y) == kGreenPx) ++green;
      if (Pixel(x, y) == kRedPx) ++red;
    }
  EXPECT_EQ(green, 0);
  EXPECT_GT(red, 400);
  const PaneGeometry g = ComputePaneGeometry(0, 0, 250);
  EXPECT_EQ(g_MarkPulsStart, 20);
  EXPECT_EQ(g_MarkPulsEnd, 200);
  EXPECT_EQ(g_MarkerX[kMarkerPulsStart], g.X(20));
  EXPECT_EQ(g_CursorBox.crossX, g.L + 30 * (g.R - g.L) / 249);
  EXPECT_EQ(g_CursorBox.crossY, g.Y(1000));
  EXPECT_EQ(g_CursorSaved, 1);
}

TEST_F(RendererTest, MovedMarkerIsErasedAndDrawnAtItsNewPoint) {
  UseChannels({2});
  FillData(2, 2048);
  g_ResStart[0] = 50;
  g_ResEnd[0] = 120;
  g_ResPeakIndex = 80;
  RenderAll(FullDraw());
  const PaneGeometry g = ComputePaneGeometry(0, 0, 250);
  const int y = g.T + 2;  // in the dash, above the curve
  ASSERT_EQ(Pixel(g.X(50), y), 0x9F5F4Fu);
  g_ResStart[0] = 60;
  {
    QImageCanvas dc(image);
    CurveDrawArgs a = FullDraw();
    a.paneChannel = 2;
    a.currentChannel = 2;
    DrawChannelCurves(dc, a);
  }
  EXPECT_EQ(Pixel(g.X(50), y), kBlackPx);
  EXPECT_EQ(Pixel(g.X(60), y), 0x9F5F4Fu);
  EXPECT_EQ(g_MarkResStart, 60);
}

TEST_F(RendererTest, StepSelectedCurveWalksTheShownMembersOfTheRing) {
  auto show = [](const std::vector<int>& on) {
    for (int slot : {SwConfig::ShowUpper, SwConfig::ShowLower, SwConfig::ShowMax, SwConfig::ShowMin, SwConfig::ShowAve,
                     SwConfig::ShowPlusStd, SwConfig::ShowMinusStd})
      SetSwSlot(slot, "OFF");
    for (int slot : on) SetSwSlot(slot, "ON");
  };
  struct Row {
    const char* what;
    std::vector<int> on;
    bool user;
    int direction, id, channel, expected;
  };
  const std::vector<Row> rows = {
      {"A next from 16 upper on", {SwConfig::ShowUpper}, false, 0, 16, 0, 20},
      {"A next from 16 lower only", {SwConfig::ShowLower}, false, 0, 16, 0, 21},
      {"B previous from 0, -std off", {SwConfig::ShowPlusStd}, false, 1, 0, 1, 14},
      {"next 3 becomes 9", {SwConfig::ShowMin}, false, 0, 3, 1, 9},
      {"next 12 becomes 14, wraps past 15", {SwConfig::ShowUpper}, false, 0, 12, 1, 1},
      {"previous 13 becomes 11", {SwConfig::ShowMax}, false, 1, 13, 2, 11},
      {"previous 8 becomes 2", {SwConfig::ShowUpper}, false, 1, 8, 3, 1},
      {"A user mode: 19 always shown", {}, true, 0, 16, 0, 19},
      {"A user mode past 19 wraps to 1", {SwConfig::ShowUpper}, true, 0, 20, 0, 1},
      {"A user mode previous 18 becomes 15", {SwConfig::ShowMinusStd}, true, 1, 18, 0, 15},
      {"A previous 19 becomes 15", {SwConfig::ShowMinusStd}, false, 1, 19, 0, 15},
      {"B 18 next wraps to 1", {SwConfig::ShowUpper}, false, 0, 18, 1, 1},
      {"B 18 previous: nearest lower member", {SwConfig::ShowMinusStd}, false, 1, 18, 1, 15},
      {"nothing shown: selection stays (next)", {}, false, 0, 11, 1, 10},
      {"nothing shown: selection stays (previous)", {}, false, 1, 9, 0, 10},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    show(r.on);
    SetSwSlot(SwConfig::BestFitReference, r.user ? "USER" : "AUTO");
    g_HasBestFitRef = r.user ? 1 : 0;
    EXPECT_EQ(StepSelectedCurve(r.direction, r.id, r.channel), r.expected);
  }
}

TEST_F(RendererTest, StraightLineMeetsBothEndValues) {
  int16_t* upper = UpperRow(1);
  for (int i = 0; i < 250; ++i) upper[i] = 0;
  upper[20] = 200;
  InterpolateLimitLine(1, 1, 10, 100, 20);
  for (int i = 10; i < 20; ++i) EXPECT_EQ(upper[i], 100 + 10 * (i - 10)) << i;
  EXPECT_EQ(upper[20], 200);

  upper[10] = 200;
  InterpolateLimitLine(1, 1, 20, 100, 10);
  EXPECT_EQ(upper[20], 100);
  for (int i = 10; i < 20; ++i) EXPECT_EQ(upper[i], 200 - 10 * (i - 10)) << i;

  // A step that is not a whole number: each point from the two ends, so the
  // last point before the end lies within one step of the end value.
  for (int i = 0; i < 250; ++i) upper[i] = 0;
  upper[200] = 4000;
  InterpolateLimitLine(1, 1, 0, 0, 200);
  EXPECT_EQ(upper[100], 2000);
  EXPECT_EQ(upper[199], 3980);
  EXPECT_EQ(upper[200], 4000);
}

TEST_F(RendererTest, StraightLineIgnoresBadArguments) {
  int16_t* lower = LowerRow(0);
  for (int i = 0; i < 250; ++i) lower[i] = 7;
  InterpolateLimitLine(2, 0, 10, -1, 20);   // no start value
  InterpolateLimitLine(5, 0, 10, 100, 20);  // not a limit
  InterpolateLimitLine(2, 0, 10, 100, 10);  // length 0
  InterpolateLimitLine(2, 0, 10, 100, 300); // end past the curve
  InterpolateLimitLine(2, 0, -5, 100, 20);
  for (int i = 0; i < 250; ++i) ASSERT_EQ(lower[i], 7) << i;
}

TEST_F(RendererTest, LimitAccessorsAddressTheRowsOfSystemZero) {
  UpperRow(2)[5] = 1234;
  lower_limit_x[WorkBuffers::SecondLimitRow(0) * WorkBuffers::kRow + 5] = 2222;
  upper_limit_x[WorkBuffers::ThirdLimitRow(0) * WorkBuffers::kRow + 5] = 3333;
  EXPECT_EQ(GetLimitPoint(5, 1, 2), 1234);
  EXPECT_EQ(GetLimitPoint(5, 21, 3), 2222);  // the second and third limits ignore the channel
  EXPECT_EQ(GetLimitPoint(5, 22, 0), 3333);
  EXPECT_EQ(GetLimitPoint(5, 5, 0), -1);
  EXPECT_EQ(GetLimitPoint(250, 1, 0), -1);

  for (int i = 0; i < 250; ++i) UpperRow(1)[i] = 3000;
  CenterLimitCurve(1, 1);
  EXPECT_EQ(UpperRow(1)[0], 2047);
  EXPECT_EQ(UpperRow(1)[249], 2047);
  EXPECT_EQ(gfx_old_x[100], 3000);  // the old trace kept for the erase
  CenterLimitCurve(5, 1);           // not a limit: nothing
  EXPECT_EQ(UpperRow(1)[0], 2047);
}

TEST_F(RendererTest, GetCurvePointByCurveId) {
  DataRow(1)[3] = 111;
  co_curve[WorkBuffers::kRow * 0 + 3] = 222;
  g_StatCurves[18 + 1][3] = 333;
  g_StatCurves[36 + 1][3] = 444;
  best_fit_ref_curve[3] = 555;
  EXPECT_EQ(GetCurvePoint(3, 1, 0, 0), 111);
  EXPECT_EQ(GetCurvePoint(3, 1, 0, 3), 111);
  EXPECT_EQ(GetCurvePoint(3, 0, 0, 5), 222);
  EXPECT_EQ(GetCurvePoint(3, 1, 0, 10), 333);
  EXPECT_EQ(GetCurvePoint(3, 1, 0, 30), 333);  // an alias of the mean
  EXPECT_EQ(GetCurvePoint(3, 1, 0, 15), 444);
  EXPECT_EQ(GetCurvePoint(3, 0, 0, 19), 555);
  EXPECT_EQ(GetCurvePoint(3, 0, 0, 4), 0);
  EXPECT_EQ(GetCurvePoint(-1, 0, 0, 0), 0);
  // Display words follow the channel's window: R 1, W 0 moves a dB curve
  // down by 512 and zooms by 8/7.
  g_ChDispR[0][1] = 1;
  DataRow(1)[3] = 1024;
  EXPECT_EQ(GetCurvePoint(3, 1, 0, 0), (1024 - 512) * 80 / 70);
}

TEST_F(RendererTest, LegendIsWrittenOnDarkGrey) {
  QImageCanvas dc(image);
  DrawCurveLegend(14, dc, 1);
  // "Ch B +2STD " in white on dark grey, nothing else in its cell.
  int grey = 0, white = 0;
  for (int y = 1; y < 15; ++y)
    for (int x = 1; x < 1 + 11 * dc.CharWidth(); ++x) {
      if (Pixel(x, y) == 0x3F3F3Fu) ++grey;
      else if (Pixel(x, y) == kWhitePx) ++white;
      else ADD_FAILURE() << x << "," << y;
    }
  EXPECT_GT(white, 20);
  EXPECT_GT(grey, white);
  image.fill(Qt::white);
  DrawCurveLegend(4, dc, 1);  // an id without a legend writes nothing
  EXPECT_EQ(Pixel(2, 2), kWhitePx);
}

TEST_F(RendererTest, CanvasLinesLeaveOutTheirEndPixel) {
  image.fill(Qt::black);
  QImageCanvas dc(image);
  dc.Line(Pen{{255, 0, 0}, PenStyle::Solid}, 10, 5, 20, 5);
  EXPECT_EQ(Pixel(10, 5), kRedPx);
  EXPECT_EQ(Pixel(19, 5), kRedPx);
  EXPECT_EQ(Pixel(20, 5), kBlackPx);
  dc.Line(Pen{{255, 0, 0}, PenStyle::Solid}, 30, 10, 30, 20);
  EXPECT_EQ(Pixel(30, 19), kRedPx);
  EXPECT_EQ(Pixel(30, 20), kBlackPx);
  // A dashed line over white: its gaps take the background colour.
  image.fill(Qt::white);
  dc.Line(Pen{{255, 0, 0}, PenStyle::Dash}, 0, 50, 100, 50);
  int red = 0, black = 0;
  for (int x = 0; x < 100; ++x) {
    if (Pixel(x, 50) == kRedPx) ++red;
    if (Pixel(x, 50) == kBlackPx) ++black;
  }
  EXPECT_EQ(red + black, 100);
  EXPECT_GT(black, 10);
}

// Four panes with every curve of a 250-point type, written as a PNG into the
// test's working folder for a look.
TEST_F(RendererTest, FullFourPaneRenderLooksRight) {
  UseChannels({0, 1, 2, 3});
  g_ThreeLimit[0] = 1;
  g_HasCompCurve[0] = g_HasMasterComp[0] = g_HasMasterData[0] = 1;
  g_HasCompressOut[0] = 1;
  g_PulsOn[0] = 1;
  g_ReferenceMode = 1;
  g_ResStart[0] = 40;
  g_ResEnd[0] = 110;
  g_ResPeakIndex = 70;
  for (int ch = 0; ch < 4; ++ch) {
    for (int i = 0; i < 250; ++i) {
      const double t = i / 249.0;
      const int base = 2000 + static_cast<int>(600 * std::sin(6.0 * t + ch));
      DataRow(ch)[i] = static_cast<int16_t>(base + (ch == 1 && i > 150 && i < 170 ? 700 : 0));
      UpperRow(ch)[i] = static_cast<int16_t>(base + 400);
      LowerRow(ch)[i] = static_cast<int16_t>(base - 400);
    }
  }
  for (int i = 0; i < 250; ++i) {
    upper_limit_x[WorkBuffers::SecondLimitRow(0) * 250 + i] = static_cast<int16_t>(UpperRow(0)[i] + 200);
    lower_limit_x[WorkBuffers::SecondLimitRow(0) * 250 + i] = static_cast<int16_t>(LowerRow(0)[i] - 200);
    upper_limit_x[WorkBuffers::ThirdLimitRow(0) * 250 + i] = static_cast<int16_t>(UpperRow(0)[i] + 300);
    lower_limit_x[WorkBuffers::ThirdLimitRow(0) * 250 + i] = static_cast<int16_t>(LowerRow(0)[i] - 300);
    co_curve[i] = 2560;
    master_co_curve[i] = 1500;
    master_ref_curve[i] = static_cast<int16_t>(DataRow(0)[i] - 100);
    co_out_curve[i] = 1000;
    puls_data[i] = static_cast<int16_t>(2048 + 1500 * std::exp(-i / 20.0) * std::sin(i / 3.0));
  }
  CurveDrawArgs a = FullDraw();
  a.hide = 1;
  a.curve = 1;
  a.cursor = 125;
  a.noCursorBox = 0;
  RenderAll(a);
  QDir().mkpath(QStringLiteral("render"));
  EXPECT_TRUE(image.save(QStringLiteral("render/four_panes.png")));
  // Pane 0 holds channel A; channel B's spike leaves its limits in red.
  const PaneGeometry gb = ComputePaneGeometry(0, 1, 250);
  EXPECT_EQ(gb.L, 330);
  int redInB = 0;
  for (int y = gb.T; y < gb.B; ++y)
    for (int x = gb.X(151); x < gb.X(169); ++x)
      if (Pixel(x, y) == kRedPx) ++redInB;
  EXPECT_GT(redInB, 10);
  EXPECT_EQ(g_CursorSaved, 1);
}

}  // namespace
