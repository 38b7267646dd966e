/*
 * Tests how a work window's placement is carried over to a saved placement and to the main
 * window's placement when the frame changes size. SyncWorkWindowPlacement takes a call counter,
 * the saved placement and the main placement by reference and updates them, and its return value
 * says whether a placement has to be applied to the frame. The table checks single calls, and the
 * last test feeds one call's result into the next.
 */
#include <gtest/gtest.h>

#include "app/windows/placement.h"

namespace {

constexpr PlacementRect kMainRect{0, 0, 1024, 768};
constexpr PlacementRect kFrameRect{10, 20, 810, 620};
constexpr PlacementRect kOther{50, 60, 650, 560};
// A rectangle that no other constant uses, so an expectation of kUntouched proves the call did not
// write the saved placement.
const WindowPlacement kUntouched{kShowNormal, {1, 2, 3, 4}};

// Starting counter and placements, then the expected return value and the state of all three
// in-out arguments afterwards.
struct SyncCase {
  const char* what;
  int16_t count;
  WindowPlacement main;
  WindowPlacement frame;
  bool applies;
  int16_t countAfter;
  WindowPlacement savedAfter;
  WindowPlacement mainAfter;
};

class SyncWorkWindowPlacementTest : public ::testing::TestWithParam<SyncCase> {};

TEST_P(SyncWorkWindowPlacementTest, FollowsTheFrame) {
  const SyncCase& c = GetParam();
  // The call modifies its arguments, so it works on local copies of the constant parameter.
  int16_t count = c.count;
  WindowPlacement saved = kUntouched;
  WindowPlacement main = c.main;
  EXPECT_EQ(SyncWorkWindowPlacement(count, c.frame, saved, main), c.applies);
  EXPECT_EQ(count, c.countAfter);
  EXPECT_EQ(saved, c.savedAfter);
  EXPECT_EQ(main, c.mainAfter);
}

const WindowPlacement kMainMax{kShowMaximized, kMainRect};
const WindowPlacement kMainNormal{kShowNormal, kMainRect};
const WindowPlacement kMainMin{kShowMinimized, kMainRect};
const WindowPlacement kFrameMax{kShowMaximized, kFrameRect};
const WindowPlacement kFrameNormal{kShowNormal, kFrameRect};
const WindowPlacement kFrameMin{kShowMinimized, kFrameRect};

// Below 2 the counter goes up by one per call and neither placement changes: 0 becomes 1, -3
// becomes -2. From 2 on it stays put, even at 5, and the frame is followed. Over a maximised main
// window the saved rectangle is the main one, except for a minimised frame. In the "same edges"
// row equal rectangles keep main as it was, including its state 0.
INSTANTIATE_TEST_SUITE_P(
    Table, SyncWorkWindowPlacementTest,
    ::testing::Values(
        // The first size takes the shared placement; the second changes nothing.
        SyncCase{"first", 0, kMainNormal, kFrameNormal, true, 1, kUntouched, kMainNormal},
        SyncCase{"negative", -3, kMainNormal, kFrameNormal, true, -2, kUntouched, kMainNormal},
        SyncCase{"second", 1, kMainNormal, kFrameNormal, false, 2, kUntouched, kMainNormal},
        // Main maximised.
        SyncCase{"max over max", 2, kMainMax, kFrameMax, false, 2, {kShowMaximized, kMainRect}, kMainMax},
        SyncCase{"restored over max", 2, kMainMax, kFrameNormal, true, 2, {kShowNormal, kMainRect},
                 {kShowNormal, kMainRect}},
        SyncCase{"minimised over max", 2, kMainMax, kFrameMin, false, 2, kFrameMin, kMainMax},
        // Main normal.
        SyncCase{"max over normal", 5, kMainNormal, kFrameMax, false, 5, kFrameMax, kFrameMax},
        SyncCase{"moved over normal", 2, kMainNormal, kFrameNormal, false, 2, kFrameNormal, kFrameNormal},
        SyncCase{"same edges", 2, {0, kFrameRect}, kFrameNormal, false, 2, kFrameNormal, {0, kFrameRect}},
        SyncCase{"minimised over normal", 2, kMainNormal, kFrameMin, false, 2, kFrameMin, kMainNormal},
        // Main minimised: only a normal frame that moved is followed.
        SyncCase{"max over minimised", 2, kMainMin, kFrameMax, false, 2, kFrameMax, kMainMin},
        SyncCase{"normal over minimised", 2, kMainMin, {kShowNormal, kOther}, false, 2, {kShowNormal, kOther},
                 {kShowNormal, kOther}}),
    [](const auto& info) {
      std::string name;
      // Spaces in the label become underscores, since test names take only letters, digits and
      // underscores.
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// A window restored from maximised takes the main window's normal rectangle;
// the next size of the frame at that rectangle leaves everything as it is.
TEST(SyncWorkWindowPlacement, RestoreThenSettles) {
  int16_t count = 2;
  WindowPlacement saved{kShowMaximized, kMainRect};
  WindowPlacement main = kMainMax;
  ASSERT_TRUE(SyncWorkWindowPlacement(count, kFrameNormal, saved, main));
  // A copy is needed because saved is also passed by reference to the next call and could change
  // while serving as the frame argument.
  const WindowPlacement settled = saved;
  // Frame, saved and main now agree, so nothing has to be applied. A true result here would mean
  // that each resize triggers another one.
  EXPECT_FALSE(SyncWorkWindowPlacement(count, settled, saved, main));
  EXPECT_EQ(saved, settled);
  EXPECT_EQ(main, settled);
}

}  // namespace
