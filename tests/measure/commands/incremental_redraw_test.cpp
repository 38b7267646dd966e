// An edit redrawn incrementally leaves the same limit pixels as a full
// render of the edited curves.

#include <gtest/gtest.h>

#include "command_fixture.h"
#include "measure/graph_commands.h"
#include "measure/graph_state.h"
#include "measure/measure_state.h"

namespace {

// Has no alpha byte, because Mask strips it from each pixel before it compares.
constexpr QRgb kYellow = 0xFFFF00;

// Pixels of one colour inside the panes.
QImage Mask(const QImage& image, QRgb colour) {
  QImage mask(image.size(), QImage::Format_Mono);
  mask.fill(0);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFFu) == colour) mask.setPixel(x, y, 1);
  return mask;
}

// Sums the mask's pixels, each 0 or 1, which gives the number of pixels in the colour.
int Count(const QImage& mask) {
  int n = 0;
  for (int y = 0; y < mask.height(); ++y)
    for (int x = 0; x < mask.width(); ++x) n += mask.pixelIndex(x, y);
  return n;
}

class IncrementalRedrawTest : public CommandTest {};

TEST_F(IncrementalRedrawTest, PointEditsMatchAFullRender) {
  struct Step {
    int command;
    int fast;
  } steps[] = {{kCmdPointUp, 1}, {kCmdPointUp, 1}, {kCmdPointDown, 0}, {kCmdCursorRight, 0}, {kCmdPointUp, 1},
               {kCmdPointRight, 0}, {kCmdPointRight, 1}, {kCmdMovePartLeft, 0}, {kCmdPointLeft, 1}};
  // Incremental drawing needs a complete picture to start from, since each command repaints only
  // what it changes.
  RenderFull();
  for (const auto& s : steps) {
    g_Graph.fast = static_cast<int16_t>(s.fast);
    Run(s.command);
  }
  // Taken before the next render, which overwrites the same image.
  const QImage incremental = Mask(image, kYellow);
  RenderFull();
  const QImage full = Mask(image, kYellow);
  // Guards against two empty masks, which would also compare equal.
  EXPECT_GT(Count(full), 500);
  EXPECT_EQ(incremental, full);
}

TEST_F(IncrementalRedrawTest, StraightLineMatchesAFullRender) {
  RenderFull();
  g_Graph.cursor = 40;
  Run(kCmdLine);
  g_Graph.fast = 1;
  // Three fast steps move the cursor from 40 to 70. Five fast point ups then raise point 70 from
  // 3000 to 3400, so the line climbs instead of lying on the flat limit.
  for (int k = 0; k < 3; ++k) Run(kCmdCursorRight);
  RunTimes(kCmdPointUp, 5);
  Run(kCmdLine);
  const QImage incremental = Mask(image, kYellow);
  RenderFull();
  EXPECT_EQ(incremental, Mask(image, kYellow));
}

}  // namespace
