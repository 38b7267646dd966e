/*
 * Draws lines, filled rectangles and text into a caller's QImage through one QPainter that stays
 * open for the life of the canvas. Line and Polyline pass through Impl::SetPen, which remembers
 * the last pen and rebuilds it only on a change; Text sets the painter's pen directly and
 * therefore marks that memory invalid. SaveRect reads the image's pixels straight into a patch,
 * and RestoreRect paints such a patch back through the painter. The image is neither copied nor
 * owned, so it must outlive the canvas.
 */
#include "measure/canvas.h"

#include <algorithm>
#include <utility>

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <QString>

#include "measure/fonts.h"

// Fallback for a canvas that supplies only Line: three points give two lines, fewer than two give
// none. An inner point left out as the end of one line is set as the start of the next.
void Canvas::Polyline(const Pen& pen, const CanvasPoint* points, int count) {
  for (int i = 0; i + 1 < count; ++i) Line(pen, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y);
}

namespace {

QColor ToQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

// The characters 0x80..0x9F of Windows-1252 (0 where the code page has none).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Outside 0x80..0x9F a Windows-1252 byte equals its Unicode code point, so only that block goes
// through the table.
QString FromWindows1252(std::string_view text) {
  QString out;
  out.reserve(static_cast<qsizetype>(text.size()));
  for (const char ch : text) {
    // Plain char may be signed; without the cast, byte 0x80 would be negative and miss the range
    // test below.
    const auto byte = static_cast<unsigned char>(ch);
    char16_t u = byte;
    // Byte 0x80 takes entry 0 and becomes U+20AC; byte 0x81 finds a 0 in entry 1 and becomes '?'.
    if (byte >= 0x80 && byte < 0xA0) u = kCp1252High[byte - 0x80] ? kCp1252High[byte - 0x80] : u'?';
    out.append(QChar(u));
  }
  return out;
}

// Dash patterns of the graph pens, in pixels: on, off, ...
QList<qreal> DashPattern(PenStyle style) {
  switch (style) {
    case PenStyle::Dash: return {18, 6};
    case PenStyle::DashDot: return {9, 6, 3, 6};
    case PenStyle::Dot: return {3, 3};
    case PenStyle::Solid: break;
  }
  return {};
}

}  // namespace

struct QImageCanvas::Impl {
  // Held by reference; the painter below is opened on the same image.
  QImage& image;
  QPainter painter;
  QFont font;
  // These three values are placeholders until the constructor measures the font.
  int charWidth = 8;
  int ascent = 11;
  int height = 14;

  Impl(QImage& img, const QFont& f) : image(img), painter(&img), font(f) {
    font.setStyleStrategy(QFont::NoAntialias);  // texts in the pen colour only
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setFont(font);
    const QFontMetrics fm(font);
    charWidth = std::max(1, fm.horizontalAdvance(QLatin1Char('0')));
    ascent = fm.ascent();
    height = fm.height();
  }

  // False until the first SetPen and again after each text, which forces the next line to set its
  // pen anew.
  bool penValid = false;
  Pen lastPen;
  Rgb lastBack;

  // The background is part of the comparison, because a dashed pen must be set again when only the
  // colour of its gaps has changed.
  void SetPen(const Pen& pen, Rgb back) {
    if (penValid && lastPen.colour == pen.colour && lastPen.style == pen.style && lastBack == back) return;
    penValid = true;
    lastPen = pen;
    lastBack = back;
    QPen p(ToQColor(pen.colour));
    p.setWidth(0);  // cosmetic: one pixel wide, the fast line rasteriser
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    if (pen.style != PenStyle::Solid) {
      // Qt counts dash lengths in pen widths, so with a one-pixel pen the pattern's numbers are
      // pixels.
      p.setDashPattern(DashPattern(pen.style));
      // Opaque mode makes Qt paint the gaps in the background colour; in transparent mode they
      // would keep the old pixels.
      painter.setBackgroundMode(Qt::OpaqueMode);
      painter.setBackground(ToQColor(back));
    } else {
      painter.setBackgroundMode(Qt::TransparentMode);
    }
    painter.setPen(p);
  }
};

QImageCanvas::QImageCanvas(QImage& image) : QImageCanvas(image, g_FontGraph) {}

QImageCanvas::QImageCanvas(QImage& image, const QFont& font) : impl_(std::make_unique<Impl>(image, font)) {}

QImageCanvas::~QImageCanvas() { impl_->painter.end(); }

void QImageCanvas::Line(const Pen& pen, int x1, int y1, int x2, int y2) {
  if (x1 == x2 && y1 == y2) return;  // a line without length sets no pixel
  impl_->SetPen(pen, BackColor());
  impl_->painter.drawLine(QPoint(x1, y1), QPoint(x2, y2));
}

// Sets the pen once for the whole run instead of calling Line per segment. Repeated points are
// skipped, as Line does.
void QImageCanvas::Polyline(const Pen& pen, const CanvasPoint* points, int count) {
  if (count < 2) return;
  impl_->SetPen(pen, BackColor());
  for (int i = 0; i + 1 < count; ++i) {
    if (points[i].x == points[i + 1].x && points[i].y == points[i + 1].y) continue;
    impl_->painter.drawLine(QPoint(points[i].x, points[i].y), QPoint(points[i + 1].x, points[i + 1].y));
  }
}

// Right and bottom are exclusive: left 10 and right 12 fill columns 10 and 11. An empty or
// reversed rectangle paints nothing.
void QImageCanvas::FillRect(int left, int top, int right, int bottom, Rgb colour) {
  if (right <= left || bottom <= top) return;
  impl_->painter.fillRect(QRect(left, top, right - left, bottom - top), ToQColor(colour));
}

void QImageCanvas::Text(int x, int y, std::string_view text, Rgb foreground, Rgb background) {
  if (text.empty()) return;
  const QString s = FromWindows1252(text);
  const QFontMetrics fm(impl_->font);
  const int w = fm.horizontalAdvance(s);
  impl_->painter.fillRect(QRect(x, y, w, impl_->height), ToQColor(background));
  // The pen is about to change behind SetPen's back; without this a following line with the
  // remembered pen would come out in the text colour.
  impl_->penValid = false;
  impl_->painter.setBackgroundMode(Qt::TransparentMode);
  impl_->painter.setPen(ToQColor(foreground));
  // Qt places text by its baseline, so the ascent is added to turn the cell's top into one.
  impl_->painter.drawText(QPoint(x, y + impl_->ascent), s);
}

int QImageCanvas::CharWidth() const { return impl_->charWidth; }

void QImageCanvas::SaveRect(int x, int y, int w, int h, PixelPatch& patch) const {
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  // Each side grows on its own: a 10 x 4 patch asked for 6 x 8 becomes 10 x 8. Growing clears the
  // earlier content.
  if (patch.width < w || patch.height < h) {
    patch.width = std::max(patch.width, w);
    patch.height = std::max(patch.height, h);
    patch.pixels.assign(static_cast<size_t>(patch.width) * static_cast<size_t>(patch.height), 0u);
  }
  const QImage& img = std::as_const(impl_->image);
  for (int row = 0; row < h; ++row) {
    const int sy = y + row;
    // Rows are patch.width apart, not w, as the patch may be wider than the rectangle; RestoreRect
    // steps the same way.
    uint32_t* dst = patch.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(patch.width);
    for (int col = 0; col < w; ++col) {
      const int sx = x + col;
      uint32_t v = 0;
      // The bounds test lets a rectangle hang over the image's edge; the mask drops the alpha
      // byte.
      if (sx >= 0 && sy >= 0 && sx < img.width() && sy < img.height()) v = img.pixel(sx, sy) & 0xFFFFFFu;
      dst[col] = v;
    }
  }
}

void QImageCanvas::RestoreRect(int x, int y, int w, int h, const PixelPatch& patch) {
  // A request larger than the patch is cut to what the patch holds.
  w = std::min(w, patch.width);
  h = std::min(h, patch.height);
  if (w <= 0 || h <= 0) return;
  QImage part(w, h, QImage::Format_RGB32);
  for (int row = 0; row < h; ++row) {
    auto* line = reinterpret_cast<QRgb*>(part.scanLine(row));
    const uint32_t* src = patch.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(patch.width);
    // Puts back the opaque alpha byte that SaveRect masked off.
    for (int col = 0; col < w; ++col) line[col] = 0xFF000000u | src[col];
  }
  QPainter& p = impl_->painter;
  const auto mode = p.compositionMode();
  // Source mode replaces the pixels instead of blending them; the former mode is put back for
  // later drawing.
  p.setCompositionMode(QPainter::CompositionMode_Source);
  p.drawImage(QPoint(x, y), part);
  p.setCompositionMode(mode);
}
