#include <gtest/gtest.h>

#include "support/lsan_suppressions.inc"

#include <clocale>

int main(int argc, char** argv) {
  // Death tests fork; the thread-safe style re-runs the test in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
