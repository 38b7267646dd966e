#pragma once
// A graph of known size with one type loaded: 250 points from 20 Hz to
// 20 kHz, work buffers allocated, the renderer in its start state.

#include <gtest/gtest.h>

#include <QImage>

#include "data/curve_records.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/work_buffers.h"
#include "measure/canvas.h"
#include "measure/graph_layout.h"
#include "measure/graph_state.h"
#include "measure/measure_state.h"
#include "measure/renderer.h"

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Valid channels of system 0 (the others invalid), then the layout of the
  // 640 x 480 client.
  void UseChannels(std::initializer_list<int> channels);
  // Every point of the measured curve / limit rows of channel ch.
  static void FillData(int ch, int word);
  static void FillLimits(int ch, int upper, int lower);
  static int16_t* DataRow(int ch) { return input_data + ch * WorkBuffers::kInputRow; }
  static int16_t* UpperRow(int ch) { return upper_limit_x + WorkBuffers::LimitRow(0, ch) * WorkBuffers::kRow; }
  static int16_t* LowerRow(int ch) { return lower_limit_x + WorkBuffers::LimitRow(0, ch) * WorkBuffers::kRow; }

  // The full repaint of a view: frame, grids, every pane's curves.
  void RenderAll(CurveDrawArgs args);
  QRgb Pixel(int x, int y) const { return image.pixel(x, y) & 0xFFFFFFu; }

  QImage image{640, 480, QImage::Format_RGB32};
  CursorReadoutFn savedReadout = nullptr;
};

constexpr QRgb kGreenPx = 0x00FF00;
constexpr QRgb kRedPx = 0xFF0000;
constexpr QRgb kYellowPx = 0xFFFF00;
constexpr QRgb kMagentaPx = 0xFF00FF;
constexpr QRgb kWhitePx = 0xFFFFFF;
constexpr QRgb kGreyPx = 0x7F7F7F;
constexpr QRgb kBlackPx = 0x000000;
