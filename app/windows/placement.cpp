#include "app/windows/placement.h"

WindowPlacement g_SavedPlacement;
WindowPlacement g_MainPlacement;

bool SyncWorkWindowPlacement(int16_t& sizeCount, const WindowPlacement& frame, WindowPlacement& saved,
                             WindowPlacement& main) {
  if (sizeCount <= 0) {
    ++sizeCount;
    return true;
  }
  if (sizeCount == 1) {
    ++sizeCount;
    return false;
  }
  saved = frame;
  if (main.showCmd == kShowMaximized) {
    if (frame.showCmd == kShowMaximized) {
      saved.normal = main.normal;
      return false;
    }
    if (frame.showCmd == kShowNormal) {
      // Restored from maximised: the work window takes the main window's
      // normal position and size, and the main window becomes normal there.
      saved.normal = main.normal;
      main = saved;
      return true;
    }
    return false;
  }
  if (frame.showCmd == kShowMaximized) {
    if (main.showCmd == kShowNormal) main = saved;
    return false;
  }
  if (frame.showCmd == kShowNormal) {
    if (!(frame.normal == main.normal)) main = saved;
    return false;
  }
  return false;
}
