/*
 * Checks how a channel is shown relative to channel A: where it qualifies, each sample becomes its
 * own value plus 4095 minus A's, held at 4095. The fixture builds a state in which D qualifies and
 * B does not, and the tests then alter single conditions and call ApplyReferenceChannel. Its
 * argument selects the measured data (0) or the unsmoothed copy (1).
 */
#include <gtest/gtest.h>

#include "data/setup_arrays.h"
#include "data/work_buffers.h"
#include "measure/curve_ops.h"
#include "measure/evaluation.h"
#include "measure/measure_state.h"

namespace {

class ReferenceChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSetupArrays();
    AllocWorkBuffers();
    g_Points[0] = 4;
    g_StartFreq[0] = 20;
    g_EndFreq[0] = 20000;
    for (int ch : {0, 1, 3}) {
      g_ChValid[0][ch] = 1;
      g_ChMux[0][ch] = 11;
    }
    g_F4Disp[0] = 1;  // D relative in dB
    g_F2Disp[0] = 0;  // B absolute
    for (int i = 0; i < 4; ++i) {
      // A rises by 100 per point while B and D are flat, so a result shows which point of A was
      // subtracted: D becomes 3595 at point 0 and 3295 at point 3.
      A()[i] = static_cast<int16_t>(3000 + 100 * i);
      Row(1)[i] = 2500;
      Row(3)[i] = 2500;
    }
  }
  void TearDown() override { FreeWorkBuffers(); }
  int16_t* Row(int ch) { return input_data + WorkBuffers::kInputRow * ch; }
  int16_t* A() { return Row(0); }
};

}  // namespace

TEST_F(ReferenceChannel, OnlyAQualifyingChannelBecomesRelativeToA) {
  ApplyReferenceChannel(0);
  EXPECT_EQ(Row(3)[0], 2500 + 4095 - 3000);
  EXPECT_EQ(Row(3)[3], 2500 + 4095 - 3300);
  EXPECT_EQ(Row(1)[0], 2500) << "B is shown absolute";
}

TEST_F(ReferenceChannel, NothingWithoutTheSameInputOrWithALinearChannelOrAnInvalidA) {
  struct Case {
    const char* what;
    void (*change)();
  } cases[] = {
      {"other input", [] { g_ChMux[0][3] = 12; }},
      {"linear D", [] { g_ChLinLog[0][3] = 1; }},
      {"linear A", [] { g_ChLinLog[0][0] = 1; }},
      {"A off", [] { g_ChValid[0][0] = 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case from the qualifying state again, so the one change made next is the sole
    // reason D stays at 2500.
    SetUp();
    c.change();
    ApplyReferenceChannel(0);
    EXPECT_EQ(Row(3)[1], 2500);
    FreeWorkBuffers();
  }
  // The loop ends with the buffers freed, and TearDown frees them once more after the body, so
  // they are allocated again here.
  AllocWorkBuffers();
}

TEST_F(ReferenceChannel, ResultIsClampedAndTheUnsmoothedCopyIsUsedForTargetOne) {
  // 3000 + 4095 - 100 is 6995, beyond the scale.
  A()[0] = 100;
  Row(3)[0] = 3000;
  ApplyReferenceChannel(0);
  EXPECT_EQ(Row(3)[0], 4095);

  int16_t* raw = input_data_unsmoothed + WorkBuffers::kInputRow * 3;
  raw[1] = 2000;
  ApplyReferenceChannel(1);
  EXPECT_EQ(raw[1], 2000) << "D not smoothed: its copy stays";
  // A nonzero smoothing code on D brings its unsmoothed copy into use. The 3100 subtracted is A's
  // value in the measured data.
  g_DSmooth[0][3] = 3;
  ApplyReferenceChannel(1);
  EXPECT_EQ(raw[1], 2000 + 4095 - 3100);
}
