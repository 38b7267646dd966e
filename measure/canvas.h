#pragma once
// The drawing surface of every graph: lines with the pixel rules of the
// station's graphs (integer coordinates, no antialiasing, a line leaves out
// its end pixel), filled rectangles, texts on an opaque background, and the
// saving and restoring of a rectangle of pixels. QImageCanvas is the form
// the graph views use: it paints the view's back buffer.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include <QFont>
#include <QImage>

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

enum class PenStyle : uint8_t { Solid, Dash, DashDot, Dot };

struct Pen {
  Rgb colour;
  PenStyle style = PenStyle::Solid;
};

struct CanvasPoint {
  int x = 0;
  int y = 0;
};

// A copy of a rectangle of pixels, 0xRRGGBB per pixel, row by row.
struct PixelPatch {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

class Canvas {
 public:
  virtual ~Canvas() = default;

  // A line from (x1, y1) towards (x2, y2), the end pixel left out; the gaps
  // of a dashed or dotted pen take the background colour.
  virtual void Line(const Pen& pen, int x1, int y1, int x2, int y2) = 0;
  // Connected lines through the points, each leaving out its end pixel.
  virtual void Polyline(const Pen& pen, const CanvasPoint* points, int count);
  // The rectangle from (left, top) up to but not including (right, bottom).
  virtual void FillRect(int left, int top, int right, int bottom, Rgb colour) = 0;
  // Text (Windows-1252) with its character cell's top-left corner at (x, y),
  // on an opaque background.
  virtual void Text(int x, int y, std::string_view text, Rgb foreground, Rgb background) = 0;
  // Advance of one character of the (fixed-pitch) graph font.
  virtual int CharWidth() const = 0;
  // Copies the w x h rectangle at (x, y) into patch at (0, 0); the patch
  // keeps its size when it is large enough, else it grows. Pixels outside
  // the surface read as black.
  virtual void SaveRect(int x, int y, int w, int h, PixelPatch& patch) const = 0;
  // Puts the w x h rectangle at (0, 0) of patch back at (x, y).
  virtual void RestoreRect(int x, int y, int w, int h, const PixelPatch& patch) = 0;

  // Colour of the gaps of dashed pens.
  void SetBackColor(Rgb colour) { back_ = colour; }
  Rgb BackColor() const { return back_; }

 private:
  Rgb back_{0, 0, 0};
};

// Paints a QImage (any 32-bit RGB format) with a QPainter held for the
// canvas's lifetime. Texts use the given font (the graph font by default).
class QImageCanvas final : public Canvas {
 public:
  explicit QImageCanvas(QImage& image);
  QImageCanvas(QImage& image, const QFont& font);
  ~QImageCanvas() override;
  QImageCanvas(const QImageCanvas&) = delete;
  QImageCanvas& operator=(const QImageCanvas&) = delete;

  void Line(const Pen& pen, int x1, int y1, int x2, int y2) override;
  void Polyline(const Pen& pen, const CanvasPoint* points, int count) override;
  void FillRect(int left, int top, int right, int bottom, Rgb colour) override;
  void Text(int x, int y, std::string_view text, Rgb foreground, Rgb background) override;
  int CharWidth() const override;
  void SaveRect(int x, int y, int w, int h, PixelPatch& patch) const override;
  void RestoreRect(int x, int y, int w, int h, const PixelPatch& patch) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
