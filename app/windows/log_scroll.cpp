/*
 * Turns a page size in twips into pixel sizes and scroll steps, decides which scroll bars a client
 * area needs, and works out where a scroll request leads. The functions keep no state: the sizes
 * of one step are passed to the next by the caller. ScrollTarget may give a position outside the
 * page, and ScrollClamp then brings the move back within the limits.
 */
#include "app/windows/log_scroll.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

// Half an inch is added before the division, which drops the remainder; negative values are
// mirrored so both signs round alike. At 96 dpi, 22 twips give (2112 + 720) / 1440 = 1 and 23 give
// 2.
int32_t TwipsToPixels(int32_t twips, int dpi) {
  const int64_t num = static_cast<int64_t>(twips) * dpi;
  const int64_t half = kTwipsPerInch / 2;
  const int64_t q = num >= 0 ? (num + half) / kTwipsPerInch : -((-num + half) / kTwipsPerInch);
  // The lower bound stays one above INT32_MIN so that std::abs in ComputeLogScrollSizes can negate
  // the result.
  return static_cast<int32_t>(std::clamp<int64_t>(q, INT32_MIN + 1, INT32_MAX));
}

LogScrollSizes ComputeLogScrollSizes(int32_t w, int32_t h, int dpi) {
  LogScrollSizes s;
  s.totalLog = {w, h};
  const LogSize pageLog{w / 2, h / 2};
  const LogSize lineLog{w / 100, h / 100};
  // The screen mapping turns y upside down: heights come out negative.
  s.totalDev = {TwipsToPixels(w, dpi), std::abs(TwipsToPixels(-h, dpi))};
  s.page = {TwipsToPixels(pageLog.cx, dpi), std::abs(TwipsToPixels(-pageLog.cy, dpi))};
  s.line = {TwipsToPixels(lineLog.cx, dpi), std::abs(TwipsToPixels(-lineLog.cy, dpi))};
  // The page step must be settled before the line step, which may be derived from it. At 96 dpi a
  // width of 700 has a line of 7 twips, which rounds to 0, so it becomes 23 / 10 = 2 pixels.
  if (s.page.cx == 0) s.page.cx = s.totalDev.cx / 10;
  if (s.page.cy == 0) s.page.cy = s.totalDev.cy / 10;
  if (s.line.cx == 0) s.line.cx = s.page.cx / 10;
  if (s.line.cy == 0) s.line.cy = s.page.cy / 10;
  return s;
}

ScrollBarLayout LayoutScrollBars(LogSize total, LogSize client, int barWidth, int barHeight, LogSize position) {
  ScrollBarLayout l;
  l.position = position;
  l.client = client;
  if (client.cx <= barWidth && client.cy <= barHeight) {
    l.roomForBars = false;
    return l;
  }
  int64_t rangeX = static_cast<int64_t>(total.cx) - client.cx;
  int64_t rangeY = static_cast<int64_t>(total.cy) - client.cy;
  l.horizontal = rangeX > 0;
  if (!l.horizontal) l.position.cx = 0;
  if (l.horizontal) rangeY += barHeight;
  l.vertical = rangeY > 0;
  if (!l.vertical) l.position.cy = 0;
  if (l.vertical) rangeX += barWidth;
  // A vertical bar can take the width that made a horizontal one unnecessary. With a total of 390
  // x 500, a client of 400 x 400 and bars of 16, rangeX goes from -10 to 6, so both bars show and
  // rangeY becomes 116.
  if (l.vertical && !l.horizontal && rangeX > 0) {
    l.horizontal = true;
    rangeY += barHeight;
  }
  if (rangeX > 0 && l.position.cx >= rangeX) l.position.cx = static_cast<int32_t>(rangeX);
  if (rangeY > 0 && l.position.cy >= rangeY) l.position.cy = static_cast<int32_t>(rangeY);
  l.range = {static_cast<int32_t>(std::clamp<int64_t>(rangeX, INT32_MIN, INT32_MAX)),
             static_cast<int32_t>(std::clamp<int64_t>(rangeY, INT32_MIN, INT32_MAX))};
  if (l.vertical) l.client.cx -= barWidth;
  if (l.horizontal) l.client.cy -= barHeight;
  l.limit = {l.horizontal ? std::max(0, total.cx - l.client.cx) : 0,
             l.vertical ? std::max(0, total.cy - l.client.cy) : 0};
  return l;
}

int32_t ScrollTarget(int request, int32_t current, int32_t line, int32_t page, int32_t thumb) {
  int64_t target = current;
  switch (request) {
    case kScrollLineUp: target = static_cast<int64_t>(current) - line; break;
    case kScrollLineDown: target = static_cast<int64_t>(current) + line; break;
    case kScrollPageUp: target = static_cast<int64_t>(current) - page; break;
    case kScrollPageDown: target = static_cast<int64_t>(current) + page; break;
    case kScrollThumbTrack: target = thumb; break;
    case kScrollTop: target = 0; break;
    // Stands for the far end without knowing it; ScrollClamp cuts the resulting move to the limit.
    case kScrollBottom: target = INT32_MAX; break;
    default: break;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX));
}

int32_t ScrollClamp(int32_t current, int64_t delta, int32_t limit) {
  const int64_t next = static_cast<int64_t>(current) + delta;
  return static_cast<int32_t>(std::clamp<int64_t>(next, 0, std::max(0, limit)));
}
