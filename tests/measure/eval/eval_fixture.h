#pragma once
// A clean station for the curve arithmetic and evaluation tests: the work
// buffers allocated, the set-up arrays at their start values and a
// 20 Hz..20 kHz sweep of system 0 with `points` points.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "data/curve_records.h"
#include "data/hw_config.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/work_buffers.h"
#include "measure/curve_ops.h"
#include "measure/evaluation.h"
#include "measure/measure_state.h"
#include "measure/sweep.h"
#include "support/station_state.h"

namespace evaltest {

constexpr int A = 0, B = 1, C = 2, D = 3;

class EvalFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    AllocWorkBuffers();
  }
  void TearDown() override {
    FreeWorkBuffers();
    ResetAll();
  }
  static void ResetAll() { ResetStationState(); }

  // Sets up system s with a logarithmic sweep and the given points.
  static void Sweep(int s, int points, int start = 20, int end = 20000) {
    ASSERT_EQ(SetUpLogSweep(s, points, start, end), 0);
  }

  static int16_t* Data(int ch) { return input_data + WorkBuffers::kInputRow * ch; }
  static int16_t* Unsmoothed(int ch) { return input_data_unsmoothed + WorkBuffers::kInputRow * ch; }
  static int16_t* Upper(int row) { return upper_limit_x + WorkBuffers::kRow * row; }
  static int16_t* Lower(int row) { return lower_limit_x + WorkBuffers::kRow * row; }

  static void Fill(int16_t* row, int points, int value) { std::fill_n(row, points, static_cast<int16_t>(value)); }
  static std::vector<int16_t> Copy(const int16_t* row, int points) { return {row, row + points}; }
};

}  // namespace evaltest
