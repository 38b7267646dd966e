#pragma once
// The base of the report views: a page laid out in twips (y upwards, origin at
// the page's top-left corner, content at negative y) shown at the display's
// pixel density and scrolled with the view's own bars. On paper the same
// drawing routine gets the plain twips mapping.

#include <QAbstractScrollArea>

#include "app/windows/log_scroll.h"

class QPainter;
class QPaintDevice;

class CLogScrollView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  explicit CLogScrollView(QWidget* parent = nullptr);

  // The page size in twips, both positive.
  void SetLogScrollSizes(int32_t w, int32_t h);

  // Prepares a painter before the derived view draws: on the screen the twips
  // mapping at the display's density, moved by the scroll position; on a
  // printer (printer not null) the twips mapping of the printer, unscrolled.
  void OnPrepareDC(QPainter& painter, const QPaintDevice* printer = nullptr) const;

  // A scroll request: horizontal in the low byte, vertical in the high byte,
  // kScrollNone (255) for no request; position is the thumb's for a track.
  // fromBar repaints at once when it scrolled.
  void OnScroll(unsigned code, int32_t position, bool fromBar = false);
  // Moves by (dx, dy) within the scroll limits; false when nothing moved.
  bool OnScrollBy(int64_t dx, int64_t dy, bool doScroll = true);

  const LogScrollSizes& Sizes() const { return sizes_; }
  LogSize ScrollPosition() const;
  // Pixels per logical inch of the display, used for both axes.
  int ScreenDpi() const;

 protected:
  // Draws the page in twips; the painter is prepared.
  virtual void OnDraw(QPainter& painter) = 0;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void UpdateBars();
  void BarAction(Qt::Orientation orientation, int action);

  LogScrollSizes sizes_;
  bool updating_ = false;
};
