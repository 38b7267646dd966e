/*
 * Checks the scrolling arithmetic of a log view as pure functions, without a window. Sizes in
 * twips are converted to pixels, those pixel totals are fitted against a client area to decide on
 * scroll bars and ranges, and scroll requests are turned into positions. ScrollTarget may return
 * values outside the range, and ScrollClamp is tested separately for bringing a movement back
 * within it.
 */
#include <gtest/gtest.h>

#include <climits>

#include "app/windows/log_scroll.h"

namespace {

// Input size in twips with the resolution, followed by the expected total, page step and line step
// in pixels.
struct SizesCase {
  int32_t w, h;
  int dpi;
  LogSize total, page, line;
};

class LogScrollSizesTest : public ::testing::TestWithParam<SizesCase> {};

// An inch has 1440 twips, so 11520 twips at 96 dpi are 768 pixels, and a page step is half of
// that, 384. For 700 twips a hundredth is 7 twips or 0.47 pixel, which rounds to 0, so the line
// step becomes 23 / 10 = 2.
TEST_P(LogScrollSizesTest, ConvertsInTwips) {
  const SizesCase& c = GetParam();
  const LogScrollSizes s = ComputeLogScrollSizes(c.w, c.h, c.dpi);
  EXPECT_EQ(s.totalLog, (LogSize{c.w, c.h}));
  EXPECT_EQ(s.totalDev, c.total);
  EXPECT_EQ(s.page, c.page);
  EXPECT_EQ(s.line, c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LogScrollSizesTest,
    ::testing::Values(
        // 8 x 10.5 inches: the line steps come from 115 x 151 twips (7.67 and
        // 10.07 pixels), not from the pixel total divided by 100 (7 and 10).
        SizesCase{11520, 15120, 96, {768, 1008}, {384, 504}, {8, 10}},
        SizesCase{11520, 15120, 120, {960, 1260}, {480, 630}, {10, 13}},
        // A line step that rounds to 0 becomes a tenth of the page step.
        SizesCase{700, 700, 96, {47, 47}, {23, 23}, {2, 2}},
        SizesCase{1, 1, 96, {0, 0}, {0, 0}, {0, 0}}));

TEST(TwipsToPixels, RoundsHalfAwayFromZero) {
  EXPECT_EQ(TwipsToPixels(1440, 96), 96);
  EXPECT_EQ(TwipsToPixels(-1440, 96), -96);
  EXPECT_EQ(TwipsToPixels(7, 96), 0);    // 0.47
  EXPECT_EQ(TwipsToPixels(8, 96), 1);    // 0.53
  EXPECT_EQ(TwipsToPixels(15, 96), 1);   // exactly 1.0
  EXPECT_EQ(TwipsToPixels(-8, 96), -1);
  // At 1440 dpi a twip is a pixel and the result equals the input, but the intermediate product
  // needs more than 32 bits.
  EXPECT_EQ(TwipsToPixels(INT32_MAX, 1440), INT32_MAX);
}

// When room is false the remaining expectations are not looked at, so such a row may leave them
// empty.
struct LayoutCase {
  const char* what;
  LogSize client;
  LogSize position;
  bool room, horizontal, vertical;
  LogSize clientAfter, limit, positionAfter;
};

class LayoutScrollBarsTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutScrollBarsTest, BarsOfA768x1008Page) {
  const LayoutCase& c = GetParam();
  // Both bars are 16 pixels thick. A visible bar shrinks the client across its direction, and the
  // limit is page minus remaining client, not below 0: for 800 x 600 the vertical bar leaves 784 x
  // 600, giving limits 0 and 1008 - 600 = 408.
  const ScrollBarLayout l = LayoutScrollBars({768, 1008}, c.client, 16, 16, c.position);
  EXPECT_EQ(l.roomForBars, c.room);
  if (!c.room) return;
  EXPECT_EQ(l.horizontal, c.horizontal);
  EXPECT_EQ(l.vertical, c.vertical);
  EXPECT_EQ(l.client, c.clientAfter);
  EXPECT_EQ(l.limit, c.limit);
  EXPECT_EQ(l.position, c.positionAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LayoutScrollBarsTest,
    ::testing::Values(
        LayoutCase{"larger client: no bars, back at the corner", {1000, 1200}, {30, 40}, true, false, false,
                   {1000, 1200}, {0, 0}, {0, 0}},
        LayoutCase{"vertical only", {800, 600}, {0, 100}, true, false, true, {784, 600}, {0, 408}, {0, 100}},
        // The vertical bar takes 16 pixels of a client that was 12 wider than the page.
        LayoutCase{"vertical pulls in horizontal", {780, 600}, {0, 0}, true, true, true, {764, 584}, {4, 424},
                   {0, 0}},
        LayoutCase{"horizontal only", {500, 2000}, {10, 50}, true, true, false, {500, 1984}, {268, 0}, {10, 0}},
        LayoutCase{"position beyond the range", {800, 600}, {5000, 5000}, true, false, true, {784, 600}, {0, 408},
                   {0, 408}},
        LayoutCase{"no room", {16, 10}, {0, 0}, false, false, false, {}, {}, {}}),
    [](const auto& info) {
      std::string name;
      // Characters not allowed in a test name become underscores. The cast matters because isalnum
      // is undefined for negative char values.
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

TEST(ScrollTarget, EveryRequest) {
  struct Row {
    int request;
    int32_t expected;
  } rows[] = {
      {kScrollLineUp, 92},         {kScrollLineDown, 108}, {kScrollPageUp, -284},
      {kScrollPageDown, 484},      {kScrollThumbTrack, 33}, {kScrollThumbPosition, 100},
      {kScrollTop, 0},             {kScrollBottom, INT32_MAX}, {kScrollEnd, 100},
      {kScrollNone, 100},
  };
  for (const Row& r : rows) EXPECT_EQ(ScrollTarget(r.request, 100, 8, 384, 33), r.expected) << r.request;
}

// The second argument is a distance, not a target. It is 64 bits wide so that position plus
// distance cannot overflow before the limit is applied.
TEST(ScrollClamp, StaysWithinTheLimit) {
  EXPECT_EQ(ScrollClamp(100, int64_t(INT32_MAX) - 100, 408), 408);  // "bottom" stops at the limit
  EXPECT_EQ(ScrollClamp(100, -384, 408), 0);
  EXPECT_EQ(ScrollClamp(100, 8, 408), 108);
  EXPECT_EQ(ScrollClamp(0, 50, 0), 0);
}

}  // namespace
