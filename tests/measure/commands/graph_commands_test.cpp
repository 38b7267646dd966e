// The state machine of the graph commands: cursor, edits, straight line,
// curve rings, next channel, hide, sub-windows and the recalibration.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/host/scripted_host.h"
#include "command_fixture.h"
#include "data/curve_records.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "measure/curve_edit.h"
#include "measure/graph_commands.h"
#include "measure/graph_state.h"
#include "measure/measure_state.h"
#include "measure/renderer.h"

namespace {

// --- Cursor -------------------------------------------------------------

struct CursorCase {
  // 0 moves or edits in small steps, 1 in steps ten times as large.
  int fast;
  int start;
  int command;
  int expected;
};

// A step past an end does not carry the remainder over: fast left from 5 lands on 249 and fast
// right from 245 on 0. From 239 a fast step reaches 249 exactly, which is still inside the row and
// does not wrap.
TEST_F(CommandTest, CursorStepsWrapAtBothEnds) {
  const CursorCase cases[] = {
      {0, 10, kCmdCursorLeft, 9},   {0, 0, kCmdCursorLeft, 249},   {0, 249, kCmdCursorRight, 0},
      {1, 5, kCmdCursorLeft, 249},  {1, 20, kCmdCursorLeft, 10},   {1, 5, kCmdCursorRight, 15},
      {1, 245, kCmdCursorRight, 0}, {1, 239, kCmdCursorRight, 249}, {0, 248, kCmdCursorRight, 249},
  };
  for (const auto& c : cases) {
    g_Graph.fast = static_cast<int16_t>(c.fast);
    g_Graph.cursor = static_cast<int16_t>(c.start);
    // Starts nonzero, so the check for 0 proves that a cursor step drops the offset collected by
    // earlier edits.
    g_EditOffset = 40;
    Run(c.command);
    EXPECT_EQ(g_Graph.cursor, c.expected) << "fast " << c.fast << " from " << c.start << " command " << c.command;
    EXPECT_EQ(g_EditOffset, 0);
  }
}

TEST_F(CommandTest, CursorStepsWorkInEveryMode) {
  for (int mode = 0; mode <= 3; ++mode) {
    // Set again in each round; a mode that ignored the command would leave 0 here instead of 249.
    g_Graph.cursor = 0;
    Run(kCmdCursorLeft, mode);
    EXPECT_EQ(g_Graph.cursor, 249) << "mode " << mode;
  }
}

TEST_F(CommandTest, FastCursorTogglesAndShowsItsMark) {
  TextRecordingCanvas dc(image);
  DoGraphCommand(dc, nullptr, 0, kCmdFastCursor, 1);
  EXPECT_EQ(g_Graph.fast, 1);
  EXPECT_TRUE(dc.Shows("Fast cursor"));
  // A new canvas is needed, because the first one still holds the text recorded by the first
  // toggle.
  TextRecordingCanvas dc2(image);
  DoGraphCommand(dc2, nullptr, 0, kCmdFastCursor, 1);
  EXPECT_EQ(g_Graph.fast, 0);
  EXPECT_FALSE(dc2.Shows("Fast cursor"));  // written white on white: wiped
}

// --- Point edits --------------------------------------------------------

struct RaiseCase {
  int fast;
  int command;
  int start;
  int expected;
  // The requested step, even where the clamp cuts the actual change short.
  int offset;
};

// 4050 + 80 would be 4130 and stops at 4095, and 30 - 80 stops at 0, yet g_EditOffset still
// becomes the full 80 or -80. At 4095 a slow step changes nothing in the row but still counts 8.
TEST_F(CommandTest, PointUpAndDownStepBy8Or80AndClamp) {
  const RaiseCase cases[] = {
      {0, kCmdPointUp, 2000, 2008, 8},   {1, kCmdPointUp, 2000, 2080, 80}, {1, kCmdPointUp, 4050, 4095, 80},
      {0, kCmdPointDown, 2000, 1992, -8}, {1, kCmdPointDown, 30, 0, -80},   {0, kCmdPointUp, 4095, 4095, 8},
  };
  for (const auto& c : cases) {
    // The offset adds up over successive edits, so without this reset each case would include the
    // steps of the cases before it.
    g_EditOffset = 0;
    g_Graph.fast = static_cast<int16_t>(c.fast);
    UpperRow(0)[125] = static_cast<int16_t>(c.start);
    Run(c.command);
    EXPECT_EQ(UpperRow(0)[125], c.expected) << "from " << c.start;
    // The neighbours on both sides show that a point edit touches only the point under the cursor.
    EXPECT_EQ(UpperRow(0)[124], 3000);
    EXPECT_EQ(UpperRow(0)[126], 3000);
    EXPECT_EQ(g_EditOffset, c.offset);
    EXPECT_EQ(g_Graph.action, 0);  // cleared by the redraw
    EXPECT_EQ(g_Graph.drawMode, 1);
  }
}

// Curve 3 is the data row, which point up leaves alone. The two slow steps still count, 8 + 8 =
// 16.
TEST_F(CommandTest, PointUpOnANonLimitCurveOnlyGrowsTheOffset) {
  g_Graph.curve = 3;
  RunTimes(kCmdPointUp, 2);
  EXPECT_EQ(DataRow(0)[125], 2000);
  EXPECT_EQ(UpperRow(0)[125], 3000);
  EXPECT_EQ(g_EditOffset, 16);
}

// Modes 1 to 3 ignore all three edits. Point up and move up would raise the upper row above 3000,
// and low limit off would set the lower row to 0.
TEST_F(CommandTest, PointEditsOutsideTheEditWindowDoNothing) {
  for (int mode = 1; mode <= 3; ++mode) {
    Run(kCmdPointUp, mode);
    Run(kCmdMoveUp, mode);
    Run(kCmdLowLimitOff, mode);
  }
  EXPECT_EQ(UpperRow(0)[125], 3000);
  EXPECT_EQ(LowerRow(0)[125], 1000);
}

TEST_F(CommandTest, PointLeftAndRightDragTheValueAtTheCursor) {
  // On a ramp where each value equals its index, a changed value tells which point it was copied
  // from.
  for (int i = 0; i < 250; ++i) UpperRow(0)[i] = static_cast<int16_t>(i);
  g_Graph.cursor = 10;
  g_Graph.fast = 1;
  Run(kCmdPointRight);
  EXPECT_EQ(g_Graph.cursor, 20);
  // The fast step from 10 to 20 writes the value of point 10 into the ten points it passes, 11 to
  // 20. Point 21 lies beyond the new cursor and keeps its own value.
  for (int i = 11; i <= 20; ++i) EXPECT_EQ(UpperRow(0)[i], 10) << i;
  EXPECT_EQ(UpperRow(0)[21], 21);

  // Wrapping moves only the cursor.
  g_Graph.cursor = 5;
  // Ten points left of 5 is past the start, so the cursor goes to 249 and points 0 to 9 keep their
  // ramp values.
  Run(kCmdPointLeft);
  EXPECT_EQ(g_Graph.cursor, 249);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(UpperRow(0)[i], i);
  g_Graph.fast = 0;
  // The same at the other end with a slow step: from 249 the cursor goes to 0, and the value 249
  // is not dragged along.
  Run(kCmdPointRight);
  EXPECT_EQ(g_Graph.cursor, 0);
  EXPECT_EQ(UpperRow(0)[249], 249);

  // Far from the ends a slow step drags one value: point 29 takes the 30 that stood at the cursor.
  g_Graph.cursor = 30;
  Run(kCmdPointLeft);
  EXPECT_EQ(g_Graph.cursor, 29);
  EXPECT_EQ(UpperRow(0)[29], 30);
}

// The clamp works point by point: 4090 + 80 stops at 4095 while the rest of the row goes from 3000
// to 3080, so a clamped curve loses its shape there.
TEST_F(CommandTest, MoveUpAndDownShiftTheWholeCurveWithClamp) {
  UpperRow(0)[0] = 4090;
  g_Graph.fast = 1;
  Run(kCmdMoveUp);
  EXPECT_EQ(UpperRow(0)[0], 4095);
  EXPECT_EQ(UpperRow(0)[1], 3080);
  EXPECT_EQ(UpperRow(0)[249], 3080);
  EXPECT_EQ(g_Graph.readout, 1);
  // Unlike point up, a move does change the data row: 2000 - 8 = 1992 along channel 0, with
  // channel 1 left at 2000.
  g_Graph.curve = 3;
  g_Graph.fast = 0;
  Run(kCmdMoveDown);
  EXPECT_EQ(DataRow(0)[0], 1992);
  EXPECT_EQ(DataRow(0)[249], 1992);
  EXPECT_EQ(DataRow(1)[0], 2000);
}

// --- Move part ----------------------------------------------------------

TEST_F(CommandTest, MovePartLiftsEveryPointOnce) {
  g_Graph.cursor = 100;
  // Three slow steps lift point 100 by 24, and the same 24 stays in g_EditOffset for the move part
  // commands to apply to the points they pass.
  RunTimes(kCmdPointUp, 3);
  EXPECT_EQ(UpperRow(0)[100], 3024);
  // The cursor goes from 100 to 102, so 101 and 102 are lifted to 3024 and 103 is not reached.
  RunTimes(kCmdMovePartRight, 2);
  EXPECT_EQ(g_Graph.cursor, 102);
  EXPECT_EQ(UpperRow(0)[101], 3024);
  EXPECT_EQ(UpperRow(0)[102], 3024);
  EXPECT_EQ(UpperRow(0)[103], 3000);
  // Back over the lifted points and past the origin: nothing is lifted twice.
  RunTimes(kCmdMovePartLeft, 3);
  // Three steps back from 102 pass 101 and 100, which already have their 24, and end on 99, the
  // only point newly lifted. A second lift would show as 3048.
  EXPECT_EQ(g_Graph.cursor, 99);
  EXPECT_EQ(UpperRow(0)[100], 3024);
  EXPECT_EQ(UpperRow(0)[101], 3024);
  EXPECT_EQ(UpperRow(0)[102], 3024);
  EXPECT_EQ(UpperRow(0)[99], 3024);
  EXPECT_EQ(UpperRow(0)[98], 3000);
}

TEST_F(CommandTest, FastMovePartAtTheLeftEdgeLiftsOnlyThePassedPoints) {
  g_Graph.cursor = 3;
  Run(kCmdPointUp);
  g_Graph.fast = 1;
  // Where a plain cursor step would wrap, move part stops at the edge. Ten points left of 3 ends
  // at 0, and only 0, 1 and 2 take the offset of 8; point 3 already has it from the point edit.
  Run(kCmdMovePartLeft);
  EXPECT_EQ(g_Graph.cursor, 0);
  for (int i = 0; i <= 3; ++i) EXPECT_EQ(UpperRow(0)[i], 3008) << i;
  for (int i = 4; i < 10; ++i) EXPECT_EQ(UpperRow(0)[i], 3000) << i;
}

TEST_F(CommandTest, FastMovePartAtTheRightEdgeStopsAtTheLastPoint) {
  g_Graph.cursor = 245;
  Run(kCmdPointDown);
  g_Graph.fast = 1;
  // 245 + 10 is past the end, so the cursor stops at 249. Points 246 to 249 take the offset of -8
  // and drop to 2992, the value the point edit gave to 245.
  Run(kCmdMovePartRight);
  EXPECT_EQ(g_Graph.cursor, 249);
  for (int i = 240; i < 245; ++i) EXPECT_EQ(UpperRow(0)[i], 3000) << i;
  for (int i = 245; i < 250; ++i) EXPECT_EQ(UpperRow(0)[i], 2992) << i;
  EXPECT_EQ(LowerRow(0)[0], 1000);  // nothing written past the row
}

TEST_F(CommandTest, SelectingAnotherCurveClearsTheMarks) {
  g_Graph.cursor = 50;
  Run(kCmdPointUp);
  Run(kCmdMovePartRight);  // 51 lifted and marked
  EXPECT_EQ(UpperRow(0)[51], 3008);
  // Stepping forward and back ends on curve 1 again, so the later steps edit the same row and only
  // the selection can have cleared the marks.
  Run(kCmdNextCurve);
  Run(kCmdPreviousCurve);
  EXPECT_EQ(g_Graph.curve, 1);
  EXPECT_EQ(g_EditOffset, 0);  // the offset went with the marks
  g_Graph.cursor = 50;
  // The selection has zeroed the offset, so it is set by hand. Had the mark on point 51 survived,
  // the point would be skipped and stay at 3008; instead it is lifted again, 3008 + 8 = 3016.
  g_EditOffset = 8;
  Run(kCmdMovePartRight);
  EXPECT_EQ(UpperRow(0)[51], 3016);
}

// --- Straight line ------------------------------------------------------

TEST_F(CommandTest, StraightLineBetweenTwoPoints) {
  UpperRow(0)[10] = 2000;
  UpperRow(0)[20] = 2100;
  g_Graph.cursor = 10;
  // The line takes two commands: the first stores the cursor and the curve's value there, the
  // second draws from that point to the current cursor.
  Run(kCmdLine);
  EXPECT_EQ(g_Graph.lineStart, 10);
  EXPECT_EQ(g_Graph.lineValue, 2000);
  g_Graph.cursor = 20;
  Run(kCmdLine);
  // A rise of 100 over 10 points is 10 a point, so point 13 becomes 2030. Both end points keep
  // their values.
  for (int i = 10; i < 20; ++i) EXPECT_EQ(UpperRow(0)[i], 2000 + 10 * (i - 10)) << i;
  EXPECT_EQ(UpperRow(0)[20], 2100);
  EXPECT_EQ(UpperRow(0)[21], 3000);
  // -1 means that no line is pending, so the next line command sets a new start point.
  EXPECT_EQ(g_Graph.lineStart, -1);
  EXPECT_EQ(g_Graph.lineValue, -1);
}

// Each value has to come from the whole span: 4095 * 248 / 249 gives 4078 at point 248. Adding a
// whole-number step of 4095 / 249 = 16 per point would reach only 16 * 248 = 3968 and leave a jump
// of 127 to the end value.
TEST_F(CommandTest, StraightLineMeetsItsEndValue) {
  UpperRow(0)[0] = 0;
  UpperRow(0)[249] = 4095;
  g_Graph.cursor = 0;
  Run(kCmdLine);
  g_Graph.cursor = 249;
  Run(kCmdLine);
  EXPECT_EQ(UpperRow(0)[248], 4095 * 248 / 249);  // 4078, not 3968 as with a stepped line
  for (int i = 1; i < 250; ++i) EXPECT_GE(UpperRow(0)[i], UpperRow(0)[i - 1]);
}

// On curve 3 the first command stores no value, so the second one has nothing to draw and the data
// row stays at 2000. The pending state still ends at -1.
TEST_F(CommandTest, StraightLineOnTheDataCurveDrawsNothing) {
  g_Graph.curve = 3;
  g_Graph.cursor = 10;
  Run(kCmdLine);
  EXPECT_EQ(g_Graph.lineValue, -1);
  g_Graph.cursor = 20;
  Run(kCmdLine);
  EXPECT_EQ(g_Graph.lineStart, -1);
  for (int i = 10; i <= 20; ++i) EXPECT_EQ(DataRow(0)[i], 2000);
}

TEST_F(CommandTest, PendingLineIsCancelledBySelectionAndEdits) {
  for (int command : {kCmdNextCurve, kCmdMovePartLeft, kCmdCentreLimits, kCmdCurveConvert}) {
    // The commands in the list move the selection or the cursor, so each round puts both back
    // before it starts a line.
    g_Graph.curve = 1;
    g_Graph.cursor = 10;
    Run(kCmdLine);
    // Stops the test if no line was started, since the -1 expected afterwards would then prove
    // nothing.
    ASSERT_EQ(g_Graph.lineStart, 10);
    Run(command);
    EXPECT_EQ(g_Graph.lineStart, -1) << "command " << command;
  }
}

// --- Limit resets -------------------------------------------------------

TEST_F(CommandTest, CentreLowOffAndResetOfTheChannelLimits) {
  // Curve 3 is selected to show that centring keeps the selection, while low limit off changes it.
  g_Graph.curve = 3;
  Run(kCmdCentreLimits);
  // 2047 is half of the full range, 4095 / 2 rounded down, and both limits meet there.
  EXPECT_EQ(UpperRow(0)[0], 2047);
  EXPECT_EQ(LowerRow(0)[249], 2047);
  EXPECT_EQ(g_Graph.curve, 3);

  // Only the lower limit goes to 0, the upper one keeps the 2047 of the step before, and the
  // selection moves to curve 2, the lower limit just changed.
  Run(kCmdLowLimitOff);
  EXPECT_EQ(LowerRow(0)[100], 0);
  EXPECT_EQ(UpperRow(0)[100], 2047);
  EXPECT_EQ(g_Graph.curve, 2);

  // The reset crosses the limits: upper goes to the bottom of the range and lower to the top. It
  // covers both rows of channel 0 whichever of them is selected.
  Run(kCmdResetChannelLimit);
  EXPECT_EQ(UpperRow(0)[100], 0);
  EXPECT_EQ(LowerRow(0)[100], 4095);
  EXPECT_EQ(UpperRow(1)[100], 3000);  // other channels untouched
}

TEST_F(CommandTest, ThreeLimitResetsTheSecondAndThirdLimitsOnChannelA) {
  // Without this flag the reset concerns one pair of limit rows; with it the second and third
  // pairs of channel A follow.
  g_ThreeLimit[0] = 1;
  Run(kCmdResetChannelLimit);
  const int16_t* upper2 = Upper2Row();
  const int16_t* lower2 = lower_limit_x + WorkBuffers::SecondLimitRow(0) * WorkBuffers::kRow;
  const int16_t* upper3 = upper_limit_x + WorkBuffers::ThirdLimitRow(0) * WorkBuffers::kRow;
  const int16_t* lower3 = lower_limit_x + WorkBuffers::ThirdLimitRow(0) * WorkBuffers::kRow;
  EXPECT_EQ(upper2[7], 0);
  EXPECT_EQ(lower2[7], 4095);
  EXPECT_EQ(upper3[7], 0);
  EXPECT_EQ(lower3[7], 4095);
  // The low limits of both extra pairs go to 0 as well, and the selection moves to 23, where the
  // single-limit case selects 2.
  Run(kCmdLowLimitOff);
  EXPECT_EQ(lower2[7], 0);
  EXPECT_EQ(lower3[7], 0);
  EXPECT_EQ(g_Graph.curve, 23);
}

// --- Curve rings ----------------------------------------------------------

struct RingCase {
  const char* name;
  int mode;
  // The value reads the other way round from the name: 0 leaves the reference curves out of the
  // ring and 1 lets them in.
  int hide;
  int channel;
  bool three;
  // The flags belong to curves 5, 12, 13 and 19 in this order. A true flag is not always enough:
  // 13 stays out when masterComp is set alone, and 19 appears only on channel 0 in mode 0.
  bool comp, master, masterComp, bestFit;
  std::vector<int> forward;  // ids met stepping forward from 1, back at 1
};


class RingTest : public CommandTest {
 public:
  // Gives the curve after each step and not the one it starts from, so a full walk from 1 has 1 as
  // its last entry.
  std::vector<int> Walk(int mode, int command, int steps) {
    std::vector<int> seen;
    for (int k = 0; k < steps; ++k) {
      Run(command, mode);
      seen.push_back(g_Graph.curve);
    }
    return seen;
  }
};

// Limits 20 to 23 join the ring only on channel A and come after the reference curves. They do not
// depend on hide, so they are met with the references hidden as well as shown.
TEST_F(RingTest, RingsOfTheEditAndRunWindows) {
  const RingCase cases[] = {
      {"hide on", 0, 0, 0, false, true, true, true, true, {2, 3, 1}},
      {"hide on, three limits on A", 0, 0, 0, true, false, false, false, false, {2, 3, 20, 21, 22, 23, 1}},
      {"hide on, three limits on B", 0, 0, 1, true, false, false, false, false, {2, 3, 1}},
      {"hide off, all references", 0, 1, 0, false, true, true, true, true, {2, 3, 5, 12, 13, 19, 1}},
      {"hide off, run window: no user curve", 1, 1, 0, false, true, true, true, true, {2, 3, 5, 12, 13, 1}},
      {"hide off, master without its compensation", 0, 1, 0, true, false, true, false, false,
       {2, 3, 12, 20, 21, 22, 23, 1}},
      {"hide off, no master, user curve", 0, 1, 0, false, true, false, false, true, {2, 3, 5, 19, 1}},
      {"hide off, user curve on B", 0, 1, 1, false, true, false, false, true, {2, 3, 5, 1}},
      {"hide off, no compensation curve", 0, 1, 0, false, false, false, true, false, {2, 3, 1}},
  };
  // The cases use channels 0 and 1, so both have to be valid.
  UseChannels({0, 1});
  for (const auto& c : cases) {
    // Every flag is written in each round, because the cases share the global state and a flag
    // left over would add a curve to the next ring.
    g_ThreeLimit[0] = c.three ? 1 : 0;
    g_HasCompCurve[0] = c.comp ? 1 : 0;
    g_HasMasterData[0] = c.master ? 1 : 0;
    g_HasMasterComp[0] = c.masterComp ? 1 : 0;
    g_HasBestFitRef = c.bestFit ? 1 : 0;
    g_Graph.hide = static_cast<int16_t>(c.hide);
    g_Graph.channel = static_cast<int16_t>(c.channel);
    g_Graph.curve = 1;
    EXPECT_EQ(Walk(c.mode, kCmdNextCurve, static_cast<int>(c.forward.size())), c.forward) << c.name;
    // Backwards: the same ring in reverse.
    std::vector<int> backward(c.forward.rbegin() + 1, c.forward.rend());
    // The closing 1 was skipped when the list was reversed and goes back to the end: {2, 3, 5, 1}
    // becomes {5, 3, 2, 1}.
    backward.push_back(1);
    // A correct forward walk already ends on 1; setting it again keeps a failed one from upsetting
    // the backward check.
    g_Graph.curve = 1;
    EXPECT_EQ(Walk(c.mode, kCmdPreviousCurve, static_cast<int>(backward.size())), backward) << c.name;
  }
}

// With the references hidden the ring is 1, 2, 3. From 12 no member follows, so stepping forward
// wraps to 1, and stepping back finds 3 as the nearest member below.
TEST_F(RingTest, AnIdOutsideTheRingMovesToTheNextMember) {
  g_Graph.curve = 12;  // master, hidden
  Run(kCmdNextCurve);
  EXPECT_EQ(g_Graph.curve, 1);
  g_Graph.curve = 12;
  Run(kCmdPreviousCurve);
  EXPECT_EQ(g_Graph.curve, 3);
}

TEST_F(RingTest, BestFitRingFollowsTheShowOptions) {
  SetSwSlot(SwConfig::ShowUpper, "ON");
  SetSwSlot(SwConfig::ShowLower, "OFF");
  SetSwSlot(SwConfig::BestFitReference, "USER");
  g_HasBestFitRef = 1;
  g_Graph.curve = 1;
  // Curve 2 is missing because the lower limit is not shown, and 19 is present because the
  // reference option is USER.
  EXPECT_EQ(Walk(3, kCmdNextCurve, 4), (std::vector<int>{3, 10, 19, 1}));
  SetSwSlot(SwConfig::BestFitReference, "AVERAGE");
  SetSwSlot(SwConfig::ShowLower, "ON");
  // Starts from the 1 where the last walk ended. AVERAGE takes 19 out although g_HasBestFitRef is
  // still set, and 2 returns with the lower limit. The fifth step shows the ring closing.
  EXPECT_EQ(Walk(3, kCmdNextCurve, 5), (std::vector<int>{2, 3, 10, 1, 2}));
}

TEST_F(RingTest, LimitWindowStepsThroughTheShownStatisticsCurves) {
  for (int slot : {SwConfig::ShowUpper, SwConfig::ShowLower, SwConfig::ShowMax, SwConfig::ShowMin, SwConfig::ShowAve,
                   SwConfig::ShowPlusStd, SwConfig::ShowMinusStd})
    SetSwSlot(slot, "ON");
  UseChannels({0, 1});
  g_Graph.channel = 1;
  g_Graph.group = 6;
  g_Graph.curve = 1;
  // The data curve 3 is no member in mode 2. The walk ends on 1, so the backward walk below starts
  // there and meets 15 first.
  EXPECT_EQ(Walk(2, kCmdNextCurve, 7), (std::vector<int>{2, 9, 10, 11, 14, 15, 1}));
  EXPECT_EQ(Walk(2, kCmdPreviousCurve, 2), (std::vector<int>{15, 14}));
}

// --- Next channel, zoom --------------------------------------------------

TEST_F(CommandTest, NextChannelCyclesThePanesOnlyWhileNotZoomed) {
  // Leaving out channel 2 shows that the command follows the panes and not the channel numbers: 1
  // is followed by 3, then the cycle returns to 0.
  UseChannels({0, 1, 3});
  std::vector<int> seen;
  for (int k = 0; k < 4; ++k) {
    Run(kCmdNextChannel);
    seen.push_back(g_Graph.channel);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 0, 1}));
  Run(kCmdZoomIn);
  // Channel 1 sits in the second pane. While zoom is not 0 next channel does nothing, and after
  // zoom out the cycle goes on from 1 to 3.
  EXPECT_EQ(g_Graph.zoom, 2);
  Run(kCmdNextChannel);
  EXPECT_EQ(g_Graph.channel, 1);
  Run(kCmdZoomOut);
  EXPECT_EQ(g_Graph.zoom, 0);
  Run(kCmdNextChannel);
  EXPECT_EQ(g_Graph.channel, 3);
}

// The extra limits exist on channel A alone, so on leaving it 20 and 22 fold to the upper limit 1,
// and 21 and 23 to the lower limit 2. The higher ids fold to their plain counterparts, such as 24
// to 9, and curve 3 needs no change.
TEST_F(CommandTest, NextChannelFoldsSecondLimitsAndAliasesOffChannelA) {
  UseChannels({0, 1});
  g_ThreeLimit[0] = 1;
  struct Case {
    int curve;
    int expected;
  } cases[] = {{20, 1}, {21, 2}, {22, 1}, {23, 2}, {24, 9}, {30, 10}, {40, 11}, {27, 14}, {42, 15}, {3, 3}};
  for (const auto& c : cases) {
    // Each case moves on to channel 1, so pane and channel both go back to the start for the next
    // one.
    g_Graph.pane = 0;
    g_Graph.channel = 0;
    g_Graph.curve = static_cast<int16_t>(c.curve);
    Run(kCmdNextChannel, 2);
    EXPECT_EQ(g_Graph.channel, 1);
    EXPECT_EQ(g_Graph.curve, c.expected) << c.curve;
  }
  // A to A (one pane): the second limit stays.
  UseChannels({0});
  g_Graph.pane = 0;
  g_Graph.channel = 0;
  g_Graph.curve = 21;
  // With a single pane the next channel is channel 0 again, so 21 is still a valid selection and
  // must not fold to 2.
  Run(kCmdNextChannel);
  EXPECT_EQ(g_Graph.curve, 21);
}

TEST_F(CommandTest, ZoomOutForgetsTheCursorCopyAndMarkers) {
  // All three start away from their reset values, so each check fails unless the command clears
  // it. The view is not zoomed here, which shows that the clearing does not depend on it.
  g_CursorSaved = 1;
  g_MarkPulsStart = 7;
  g_MarkResStartPane = 2;
  Run(kCmdZoomOut);
  EXPECT_EQ(g_CursorSaved, 0);
  EXPECT_EQ(g_MarkPulsStart, -1);
  EXPECT_EQ(g_MarkResStartPane, -1);
}

// --- Hide -------------------------------------------------------------

TEST_F(CommandTest, HideSelectsTheUpperLimitForEveryHiddenCurve) {
  // All four references are present, so each of the curves 5, 12, 13 and 19 can be selected while
  // shown.
  g_HasCompCurve[0] = 1;
  g_HasMasterData[0] = 1;
  g_HasMasterComp[0] = 1;
  g_HasBestFitRef = 1;
  for (int mode : {0, 1}) {
    for (int hidden : {5, 12, 13, 19}) {
      g_Graph.hide = 0;
      Run(kCmdHide, mode);
      ASSERT_EQ(g_Graph.hide, 1);
      // Selected while the references are shown; the next hide command takes the curve away, so
      // the selection must fall back to the upper limit 1.
      g_Graph.curve = static_cast<int16_t>(hidden);
      Run(kCmdHide, mode);
      EXPECT_EQ(g_Graph.hide, 0);
      EXPECT_EQ(g_Graph.curve, 1) << "mode " << mode << " curve " << hidden;
      EXPECT_EQ(g_Graph.drawMode, 3);
    }
  }
  // Curve 3 is not a reference, so hiding and showing again leaves it selected.
  g_Graph.curve = 3;
  Run(kCmdHide);
  Run(kCmdHide);
  EXPECT_EQ(g_Graph.curve, 3);
}

// With no reference curve the toggle has nothing to show and hide stays 0. One reference is
// enough, but modes 2 and 3 still ignore the command.
TEST_F(CommandTest, HideNeedsAReferenceCurveAndAnEditOrRunWindow) {
  Run(kCmdHide);
  EXPECT_EQ(g_Graph.hide, 0);
  g_HasMasterData[0] = 1;
  for (int mode : {2, 3}) {
    Run(kCmdHide, mode);
    EXPECT_EQ(g_Graph.hide, 0) << mode;
  }
  Run(kCmdHide, 1);
  EXPECT_EQ(g_Graph.hide, 1);
}

// --- Sub-windows --------------------------------------------------------

TEST_F(CommandTest, SubWindowsOpenThroughTheHooks) {
  // The hooks capture these locals by reference, so they must not be called once the test has
  // ended.
  std::vector<std::string> opened;
  int convertChannel = -1, convertCursor = -1, convertVariant = -1;
  g_GraphCommandHooks.showConvertWindow = [&](int ch, int cursor, int variant) {
    opened.push_back("convert");
    convertChannel = ch;
    convertCursor = cursor;
    convertVariant = variant;
  };
  g_GraphCommandHooks.showScaleWindow = [&] {
    opened.push_back("scale");
    g_Graph.channel = 3;  // the scale window moves through the channels
  };
  g_GraphCommandHooks.showToleranceWindow = [&] { opened.push_back("tolerance"); };
  g_GraphCommandHooks.showResonanceWindow = [&] { opened.push_back("resonance"); };
  g_GraphCommandHooks.showGainAdjustWindow = [&] { opened.push_back("gain"); };
  g_GraphCommandHooks.showPulseWindow = [&] { opened.push_back("pulse"); };

  g_Graph.cursor = 77;
  // The offset and the saved cursor copy are set so that the checks can show both are dropped when
  // the convert window opens.
  g_EditOffset = 16;
  g_CursorSaved = 1;
  Run(kCmdCurveConvert);
  EXPECT_EQ(convertChannel, 0);
  EXPECT_EQ(convertCursor, 77);
  EXPECT_EQ(convertVariant, 1);
  EXPECT_EQ(g_EditOffset, 0);
  EXPECT_EQ(g_CursorSaved, 0);
  Run(kCmdScaleWindow);
  // The hook left channel 3 selected; the command has to put back the channel that was current
  // before the window opened.
  EXPECT_EQ(g_Graph.channel, 0);
  Run(kCmdToleranceCurve);
  // Without a measurement the measuring windows stay shut.
  Run(kCmdResonanceTest);
  Run(kCmdGainAdjust);
  Run(kCmdPolarityWindow);
  EXPECT_EQ(opened, (std::vector<std::string>{"convert", "scale", "tolerance"}));

  opened.clear();
  g_Measured = 1;
  g_ChValid[0][2] = 1;
  g_PulsOn[0] = 1;
  Run(kCmdResonanceTest);
  Run(kCmdGainAdjust);
  Run(kCmdPolarityWindow);
  // Compensated data keeps the gain window shut, and so does an SPL channel below. The command
  // therefore runs three times but "gain" is listed once.
  g_DataCompensated = 1;
  Run(kCmdGainAdjust);
  g_DataCompensated = 0;
  g_ChSpl[0][0] = 1;
  Run(kCmdGainAdjust);
  EXPECT_EQ(opened, (std::vector<std::string>{"resonance", "gain", "pulse"}));

  opened.clear();
  Run(kCmdCurveConvert, 1);  // the run window has no sub-windows
  EXPECT_TRUE(opened.empty());
}

TEST_F(CommandTest, SubWindowsWithoutOpenersOnlyRedraw) {
  // No opener is set in this test, so the command must get past the empty hook and still redraw.
  Run(kCmdCurveConvert);
  Run(kCmdToleranceCurve);
  EXPECT_EQ(g_Graph.redrawn, 1);
}

// --- Recalibration of the compensation curve -------------------------------

class CalibrateTest : public CommandTest {
 protected:
  void SetUp() override {
    // The base class goes first, because it allocates the work buffers that the rows below are
    // written to.
    CommandTest::SetUp();
    SetSwSlot(SwConfig::UserPassword, "ON");
    SetSwSlot(SwConfig::UserLock, "OFF");
    g_HasCompCurve[0] = 1;
    // Curve and measurement start equal, so a test decides the size of the change by altering a
    // single point.
    FillRow(co_curve, WorkBuffers::kRow, 2560);
    FillRow(input_bak_a, WorkBuffers::kInputRow, 2560);
    g_GraphCommandHooks.enterUserKey = [this](host::Window) {
      ++keyChecks;
      return keyAnswer;
    };
  }
  int keyChecks = 0;
  // 0 refuses the key, 1 grants it.
  int keyAnswer = 0;
};

// The sign of the change does not matter, and 308 still gets the 3 dB question while 309 gets the
// 6 dB one. The key is asked for at once only when the change is small; after a question the
// answer NO ends the command first. With the lock ON a large change gives a warning instead, and
// with AUT nothing appears.
TEST_F(CalibrateTest, TheSizeOfTheChangeChoosesTheQuestion) {
  struct Case {
    int difference;
    const char* lock;
    const char* question;  // "" = none
    const char* warning;   // "" = none
    int keyChecks;
  } cases[] = {
      {100, "OFF", "", "", 1},
      {154, "OFF", "\n\nCompensate - calibrate change is > 3 db.", "", 0},
      {-154, "OFF", "\n\nCompensate - calibrate change is > 3 db.", "", 0},
      {308, "OFF", "\n\nCompensate - calibrate change is > 3 db.", "", 0},
      {309, "OFF", "\n\nCompensate - calibrate change is > 6 db.", "", 0},
      {309, "ON", "", "Compensate - calibrate change is > 6 db. Go to \n'2) SETUP/CHANGE PARAMETERS'", 0},
      {-400, "AUT", "", "", 0},
  };
  for (const auto& c : cases) {
    host::ScopedScriptedHost ui;  // answers NO
    SetSwSlot(SwConfig::UserLock, c.lock);
    keyChecks = 0;
    // Puts the whole row back, so that point 40 is the only one that differs from the curve.
    FillRow(input_bak_a, WorkBuffers::kInputRow, 2560);
    input_bak_a[40] = static_cast<int16_t>(2560 + c.difference);
    Run(kCmdCalibrate, 1);
    const auto questions = ui.texts("yesno");
    if (*c.question) {
      ASSERT_EQ(questions.size(), 1u) << c.difference;
      EXPECT_EQ(questions[0], c.question);
    } else {
      EXPECT_TRUE(questions.empty()) << c.difference;
    }
    const auto warnings = ui.texts("warning");
    if (*c.warning) {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0], c.warning);
    } else {
      EXPECT_TRUE(warnings.empty());
    }
    EXPECT_EQ(keyChecks, c.keyChecks) << c.difference;
    EXPECT_EQ(co_curve[40], 2560) << "refused: the curve stays";
    EXPECT_EQ(g_Graph.redrawn, 1);
  }
}

// On a linear channel the ratio counts, not the difference: 1410 / 1000 = 1.41 asks the 3 dB
// question, although a difference of 410 would ask the 6 dB one on a logarithmic channel.
TEST_F(CalibrateTest, LinearChannelClassesByRatio) {
  g_ChLinLog[0][0] = 1;
  FillRow(co_curve, WorkBuffers::kRow, 1000);
  FillRow(input_bak_a, WorkBuffers::kInputRow, 1000);
  input_bak_a[3] = 1410;
  host::ScopedScriptedHost ui;
  Run(kCmdCalibrate, 1);
  ASSERT_EQ(ui.texts("yesno").size(), 1u);
  EXPECT_EQ(ui.texts("yesno")[0], "\n\nCompensate - calibrate change is > 3 db.");
  // Half of the curve's 1000, a ratio of 0.5, so a large drop is caught as well as a rise. The
  // host is the same, so this question is the second in its list.
  input_bak_a[3] = 500;
  Run(kCmdCalibrate, 1);
  ASSERT_EQ(ui.texts("yesno").size(), 2u);
  EXPECT_EQ(ui.texts("yesno")[1], "\n\nCompensate - calibrate change is > 6 db.");
}

TEST_F(CalibrateTest, NothingWithoutTheUserKeyOptionOrACompensationCurve) {
  host::ScopedScriptedHost ui;
  input_bak_a[0] = 2600;
  // The key would be granted, so if a condition failed to stop the command the curve would change
  // to 2600.
  keyAnswer = 1;
  SetSwSlot(SwConfig::UserPassword, "OFF");
  Run(kCmdCalibrate, 1);
  EXPECT_EQ(keyChecks, 0);
  SetSwSlot(SwConfig::UserPassword, "ON");
  g_HasCompCurve[0] = 0;
  Run(kCmdCalibrate, 1);
  EXPECT_EQ(keyChecks, 0);
  g_HasCompCurve[0] = 1;
  Run(kCmdCalibrate, 0);  // only the run window recalibrates
  EXPECT_EQ(keyChecks, 0);
  EXPECT_EQ(co_curve[0], 2560);
  EXPECT_TRUE(ui.events.empty());
}

TEST_F(CalibrateTest, AGrantedKeyReplacesTheCurveAndAFailedWriteIsFatal) {
  host::ScopedScriptedHost ui;
  keyAnswer = 1;
  input_bak_a[0] = 2600;
  // No curve table is open: the record cannot be written.
  EXPECT_THROW(Run(kCmdCalibrate, 1), host::ProcessExit);
  EXPECT_EQ(co_curve[0], 2600);
  EXPECT_EQ(input_data[0], 2600);
  EXPECT_EQ(keyChecks, 1);
  ASSERT_EQ(ui.texts("fatal").size(), 1u);
  EXPECT_EQ(ui.texts("fatal")[0], "-gfx2 1, ERROR in write O6CURVE.DBF file !!!");
}

TEST_F(CalibrateTest, TheFirstTestOfAChainIsTheNewCurve) {
  host::ScopedScriptedHost ui;
  g_ChainOn = 1;
  g_ShowFirstTest = 1;
  // With both chain flags set this row is compared instead of input_bak_a. It equals the curve, so
  // the command goes straight to the key, which is refused.
  FillRow(input_bak_a2, WorkBuffers::kInputRow, 2560);
  input_bak_a[5] = 3000;  // would ask; the first test's curve does not
  Run(kCmdCalibrate, 1);
  EXPECT_TRUE(ui.texts("yesno").empty());
  EXPECT_EQ(keyChecks, 1);
}

// --- Replace-limit status line -------------------------------------------

TEST_F(CommandTest, LimitWindowShowsTheReplaceLine) {
  // The padding after the 4 must not reach the text, which reads +4STD.
  SetSwSlot(SwConfig::SigmaFactor, "4   ");
  g_Graph.replaceText = 1;
  g_Graph.curve = 14;
  // Zoom out serves here only to have the view drawn in mode 2.
  Run(kCmdZoomOut, 2);
  EXPECT_NE(std::find(lastTexts.begin(), lastTexts.end(), "Replace upper limit with +4STD"), lastTexts.end());
}

}  // namespace
