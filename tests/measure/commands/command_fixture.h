#pragma once
// A type of 250 points from 20 Hz to 20 kHz loaded into system 0, the work
// buffers allocated, a 640 x 480 graph view and the graph state as the edit
// window sets it up when it opens.

#include <gtest/gtest.h>

#include <QImage>

#include <initializer_list>
#include <string>
#include <vector>

#include "data/work_buffers.h"
#include "measure/canvas.h"

// Paints an image and records every text written, in order.
class TextRecordingCanvas final : public Canvas {
 public:
  explicit TextRecordingCanvas(QImage& image);
  void Line(const Pen& pen, int x1, int y1, int x2, int y2) override { inner_.Line(pen, x1, y1, x2, y2); }
  void Polyline(const Pen& pen, const CanvasPoint* points, int count) override {
    inner_.Polyline(pen, points, count);
  }
  void FillRect(int left, int top, int right, int bottom, Rgb colour) override {
    inner_.FillRect(left, top, right, bottom, colour);
  }
  void Text(int x, int y, std::string_view text, Rgb foreground, Rgb background) override;
  int CharWidth() const override { return inner_.CharWidth(); }
  void SaveRect(int x, int y, int w, int h, PixelPatch& patch) const override { inner_.SaveRect(x, y, w, h, patch); }
  void RestoreRect(int x, int y, int w, int h, const PixelPatch& patch) override {
    inner_.RestoreRect(x, y, w, h, patch);
  }

  struct Written {
    int x;
    int y;
    std::string text;
    Rgb foreground;
    Rgb background;
  };
  std::vector<Written> texts;
  // True when a text was written with a dark grey background (not a wipe).
  bool Shows(const std::string& text) const;

 private:
  QImageCanvas inner_;
};

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Valid channels of system 0, then the layout of the 640 x 480 client.
  void UseChannels(std::initializer_list<int> channels);
  // The edit window's start values of the graph state.
  static void OpenEditWindow();
  // One command through the engine, on the test image.
  void Run(int command, int mode = 0);
  void RunTimes(int command, int times, int mode = 0) {
    for (int k = 0; k < times; ++k) Run(command, mode);
  }
  // The full repaint of the view into image.
  void RenderFull();

  static int16_t* DataRow(int ch) { return input_data + ch * WorkBuffers::kInputRow; }
  static int16_t* UpperRow(int ch) { return upper_limit_x + WorkBuffers::LimitRow(0, ch) * WorkBuffers::kRow; }
  static int16_t* LowerRow(int ch) { return lower_limit_x + WorkBuffers::LimitRow(0, ch) * WorkBuffers::kRow; }
  static int16_t* Upper2Row() { return upper_limit_x + WorkBuffers::SecondLimitRow(0) * WorkBuffers::kRow; }
  static void FillRow(int16_t* row, int n, int word);

  QImage image{640, 480, QImage::Format_RGB32};
  std::vector<std::string> lastTexts;
};
