/*
 * Shows a page drawn in twips inside a scroll area and moves it by steps taken from the page, not
 * from the bars. A new page size or a resize goes through UpdateBars, which lays out the bars
 * afresh. A bar's action goes through BarAction, OnScroll and OnScrollBy, which sets the bar
 * values, and scrollContentsBy then shifts the pixels. The bar values are the one store of the
 * scroll position, and the bar policies record which bars are shown.
 */
#include "app/windows/ui/log_scroll_view.h"

#include <QPaintDevice>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>

CLogScrollView::CLogScrollView(QWidget* parent) : QAbstractScrollArea(parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(horizontalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { BarAction(Qt::Horizontal, action); });
  connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this,
          [this](int action) { BarAction(Qt::Vertical, action); });
}

int CLogScrollView::ScreenDpi() const { return logicalDpiX(); }

LogSize CLogScrollView::ScrollPosition() const {
  return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

// The scroll position survives a change of page size as far as the new layout allows, since
// UpdateBars starts from the present bar values.
void CLogScrollView::SetLogScrollSizes(int32_t w, int32_t h) {
  sizes_ = ComputeLogScrollSizes(w, h, ScreenDpi());
  horizontalScrollBar()->setSingleStep(sizes_.line.cx);
  verticalScrollBar()->setSingleStep(sizes_.line.cy);
  UpdateBars();
  viewport()->update();
}

void CLogScrollView::OnPrepareDC(QPainter& painter, const QPaintDevice* printer) const {
  if (printer) {
    painter.scale(printer->logicalDpiX() / double(kTwipsPerInch), -printer->logicalDpiY() / double(kTwipsPerInch));
    return;
  }
  const LogSize pos = ScrollPosition();
  const double scale = ScreenDpi() / double(kTwipsPerInch);
  // The shift comes before the scale so that it counts in pixels, the unit of the bar values. At
  // 96 dpi with the view scrolled down by 50, a point at y = -1440 twips lands at 96 - 50 = 46
  // pixels.
  painter.translate(-pos.cx, -pos.cy);
  painter.scale(scale, -scale);
}

void CLogScrollView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  OnPrepareDC(painter);
  OnDraw(painter);
}

void CLogScrollView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateBars();
}

// Moves the pixels already on screen, so that only the uncovered strip needs painting.
void CLogScrollView::scrollContentsBy(int dx, int dy) { viewport()->scroll(dx, dy); }

void CLogScrollView::UpdateBars() {
  if (updating_) return;
  // Showing or hiding a bar resizes the viewport, which comes back here.
  updating_ = true;
  QScrollBar* hbar = horizontalScrollBar();
  QScrollBar* vbar = verticalScrollBar();
  const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const bool hShown = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
  const bool vShown = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
  // LayoutScrollBars expects the client size without bars, so the room of the bars now shown is
  // added back. Otherwise each pass would subtract them again.
  const QSize area = viewport()->size() + QSize(vShown ? extent : 0, hShown ? extent : 0);
  const ScrollBarLayout l =
      LayoutScrollBars(sizes_.totalDev, {area.width(), area.height()}, extent, extent, ScrollPosition());
  // Without room the ranges and values stay as they were, so the scroll position is still there
  // when the window grows again.
  if (!l.roomForBars) {
    if (!viewport()->rect().isEmpty()) {
      setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    updating_ = false;
    return;
  }
  setHorizontalScrollBarPolicy(l.horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(l.vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // The bar's thumb covers the client; its page command moves by the page step.
  hbar->setRange(0, l.limit.cx);
  // At least 1, even when the bars leave no client area.
  hbar->setPageStep(std::max(1, l.client.cx));
  vbar->setRange(0, l.limit.cy);
  vbar->setPageStep(std::max(1, l.client.cy));
  // Values follow the ranges because a bar cuts its value to the range it has at that moment.
  hbar->setValue(l.position.cx);
  vbar->setValue(l.position.cy);
  updating_ = false;
}

// Translates the slider action of one bar into a scroll request for its axis, while the other axis
// gets kScrollNone.
void CLogScrollView::BarAction(Qt::Orientation orientation, int action) {
  int request = kScrollNone;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: request = kScrollLineDown; break;
    case QAbstractSlider::SliderSingleStepSub: request = kScrollLineUp; break;
    case QAbstractSlider::SliderPageStepAdd: request = kScrollPageDown; break;
    case QAbstractSlider::SliderPageStepSub: request = kScrollPageUp; break;
    case QAbstractSlider::SliderToMinimum: request = kScrollTop; break;
    case QAbstractSlider::SliderToMaximum: request = kScrollBottom; break;
    case QAbstractSlider::SliderMove: request = kScrollThumbTrack; break;
    default: return;
  }
  QScrollBar* bar = orientation == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
  // Taken before the slider is put back: during a drag this is the only place that holds the new
  // thumb position, as value() still has the old one.
  const int thumb = bar->sliderPosition();
  // The bar has already moved its slider by its own steps: put it back and
  // move by the view's steps instead.
  bar->setSliderPosition(bar->value());
  // A line down gives 0xFF01 from the horizontal bar and 0x01FF from the vertical one.
  const unsigned code = orientation == Qt::Horizontal ? (unsigned(request) | (kScrollNone << 8))
                                                      : (kScrollNone | (unsigned(request) << 8));
  OnScroll(code, thumb, true);
}

// An axis with kScrollNone keeps its current position as target, so its difference is 0. The
// difference is taken in 64 bits because the target for the bottom is INT32_MAX.
void CLogScrollView::OnScroll(unsigned code, int32_t position, bool fromBar) {
  const LogSize pos = ScrollPosition();
  const int32_t x = ScrollTarget(int(code & 0xFF), pos.cx, sizes_.line.cx, sizes_.page.cx, position);
  const int32_t y = ScrollTarget(int((code >> 8) & 0xFF), pos.cy, sizes_.line.cy, sizes_.page.cy, position);
  if (OnScrollBy(int64_t(x) - pos.cx, int64_t(y) - pos.cy) && fromBar) viewport()->repaint();
}

// With doScroll false it only tells whether the move would change the position. An axis moves only
// while its bar is shown and enabled. From 90 with a maximum of 116, a step of 50 ends at 116 and
// returns true; the same step again returns false.
bool CLogScrollView::OnScrollBy(int64_t dx, int64_t dy, bool doScroll) {
  QScrollBar* hbar = horizontalScrollBar();
  QScrollBar* vbar = verticalScrollBar();
  const LogSize pos = ScrollPosition();
  const bool hMoves = horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn && hbar->isEnabled();
  const bool vMoves = verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn && vbar->isEnabled();
  const int32_t x = hMoves ? ScrollClamp(pos.cx, dx, hbar->maximum()) : pos.cx;
  const int32_t y = vMoves ? ScrollClamp(pos.cy, dy, vbar->maximum()) : pos.cy;
  if (x == pos.cx && y == pos.cy) return false;
  if (doScroll) {
    // Setting a bar's value scrolls the content through scrollContentsBy.
    hbar->setValue(x);
    vbar->setValue(y);
  }
  return true;
}
