#pragma once
// The arithmetic of the logical-unit scroll view: a page laid out in twips
// (1440 to the inch, y upwards, origin at the page's top-left corner) shown at
// the display's pixel density with scroll bars of the view's own.

#include <cstdint>

constexpr int kTwipsPerInch = 1440;

struct LogSize {
  int32_t cx = 0;
  int32_t cy = 0;
  bool operator==(const LogSize&) const = default;
};

// Twips to pixels at dpi pixels per inch, rounded to the nearest pixel (half
// away from zero), as the screen mapping converts a coordinate.
int32_t TwipsToPixels(int32_t twips, int dpi);

struct LogScrollSizes {
  LogSize totalLog;  // twips
  LogSize totalDev;  // pixels
  LogSize page;      // pixels moved by a page command
  LogSize line;      // pixels moved by a line command
  bool operator==(const LogScrollSizes&) const = default;
};

// The sizes of a page of w x h twips on a display of dpi pixels per inch: the
// page step is half and the line step a hundredth of the page, both taken in
// twips and then converted; a page step of 0 becomes a tenth of the total, a
// line step of 0 a tenth of the page step.
LogScrollSizes ComputeLogScrollSizes(int32_t w, int32_t h, int dpi);

// What the bars look like for a client area of the given size without bars.
struct ScrollBarLayout {
  bool roomForBars = true;  // false: the area is too small for any bar
  bool horizontal = false;  // horizontal bar shown
  bool vertical = false;    // vertical bar shown
  LogSize range;            // total - client, grown by the other bar where it is shown
  LogSize position;         // the scroll position after the layout
  LogSize client;           // the client size left beside the shown bars
  LogSize limit;            // the largest scroll position per axis (0 without a bar)
};

// total: the page in pixels; client: the client size as it would be without
// bars; barWidth: the width of a vertical bar; barHeight: the height of a
// horizontal bar; position: the current scroll position.
ScrollBarLayout LayoutScrollBars(LogSize total, LogSize client, int barWidth, int barHeight, LogSize position);

// Scroll requests of one axis, by their codes; kScrollNone leaves the axis alone.
enum ScrollRequest : int {
  kScrollLineUp = 0,
  kScrollLineDown = 1,
  kScrollPageUp = 2,
  kScrollPageDown = 3,
  kScrollThumbPosition = 4,
  kScrollThumbTrack = 5,
  kScrollTop = 6,
  kScrollBottom = 7,
  kScrollEnd = 8,
  kScrollNone = 255,
};

// The position a request asks for on one axis: line and page steps move from
// current, a thumb track goes to thumb, top to 0 and bottom to the largest
// integer; any other request keeps current.
int32_t ScrollTarget(int request, int32_t current, int32_t line, int32_t page, int32_t thumb);

// The new position of one axis moved by delta and kept within 0 and limit.
int32_t ScrollClamp(int32_t current, int64_t delta, int32_t limit);
