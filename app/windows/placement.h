#pragma once
// The one window placement that every work window shares with its opener, and
// the placement of the main window that the work windows keep up to date.

#include <cstdint>

// Show states of a placement.
constexpr int kShowNormal = 1;
constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;

// A rectangle by its four edges; right and bottom lie one past the last pixel.
struct PlacementRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool operator==(const PlacementRect&) const = default;
};

struct WindowPlacement {
  int showCmd = 0;             // kShowNormal, kShowMinimized or kShowMaximized
  PlacementRect normal;        // the rectangle the window has when shown normal
  bool operator==(const WindowPlacement&) const = default;
};

// The placement handed from an opener to its work window and back.
extern WindowPlacement g_SavedPlacement;
// The main window's placement.
extern WindowPlacement g_MainPlacement;

// One size or move of a work frame. sizeCount is the frame's own counter (0 when
// the frame is built), frame the placement the frame has now; saved and main
// are the two shared placements. Returns true when the frame must now take the
// placement in saved.
//  - count 0 or less: the frame's first size; it takes the shared placement;
//  - count 1: the second size changes nothing;
//  - from then on the frame's placement becomes the shared one, and the main
//    window's placement follows it: a frame restored from maximised while the
//    main window is maximised takes the main window's normal rectangle.
bool SyncWorkWindowPlacement(int16_t& sizeCount, const WindowPlacement& frame, WindowPlacement& saved,
                             WindowPlacement& main);
