#pragma once
// A clean station for the off-line acquisition tests: the work buffers
// allocated, every set-up array, configuration value and flag at its start
// value, the sample rate 48000 Hz, and on request a fresh curve table in a
// temporary reference folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/curve_records.h"
#include "data/hw_config.h"
#include "data/mic_calibration.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/work_buffers.h"
#include "measure/acquisition.h"
#include "measure/curve_ops.h"
#include "measure/evaluation.h"
#include "measure/measure_state.h"
#include "measure/sweep.h"
#include "support/station_state.h"
#include "support/temp_folder.h"

namespace acqtest {

constexpr int A = 0, B = 1, C = 2, D = 3;

class AcqFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetAll();
    AllocWorkBuffers();
  }
  void TearDown() override {
    ResetTables();
    FreeWorkBuffers();
    ResetAll();
    g_ReferencePath.clear();
  }
  static void ResetAll() { ResetStationState(); }

  // Creates and opens an empty curve table in a temporary reference folder.
  void OpenEmptyCurveTable() {
    tmp = std::make_unique<TempFolder>();
    g_ReferencePath = tmp->path().string() + "/";
    ASSERT_EQ(OpenOrCreateCurveTable(), 0);
    ASSERT_EQ(OpenCurveTable(), 0);
  }

  // Sets up system s with a logarithmic sweep and the given points.
  static void Sweep(int s, int points, int start = 20, int end = 20000) {
    ASSERT_EQ(SetUpLogSweep(s, points, start, end), 0);
  }

  static int16_t* Data(int ch) { return input_data + WorkBuffers::kInputRow * ch; }
  static int16_t* Demo(int row) { return demo_data + WorkBuffers::kRow * row; }
  static int16_t* Upper(int row) { return upper_limit_x + WorkBuffers::kRow * row; }
  static int16_t* Lower(int row) { return lower_limit_x + WorkBuffers::kRow * row; }

  static void Fill(int16_t* row, int points, int value) { std::fill_n(row, points, static_cast<int16_t>(value)); }
  static std::vector<int16_t> Copy(const int16_t* row, int points) { return {row, row + points}; }

  std::unique_ptr<TempFolder> tmp;
};

}  // namespace acqtest
