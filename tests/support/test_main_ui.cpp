/*
 * Runs widget tests under one QApplication, offscreen unless the environment already names a
 * platform.
 */
#include <gtest/gtest.h>

#include "support/lsan_suppressions.inc"

#include <QApplication>
#include <clocale>

int main(int argc, char** argv) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ::testing::InitGoogleTest(&argc, argv);
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                   : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  // Must follow the QApplication constructor, which on Unix adopts the environment's locale and
  // could change the decimal separator.
  std::setlocale(LC_NUMERIC, "C");
  return RUN_ALL_TESTS();
}
