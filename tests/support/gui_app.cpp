#include "support/gui_app.h"

#include <QGuiApplication>

#include "measure/fonts.h"

void EnsureGuiApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "station_test";
  static char* argv[] = {name, nullptr};
  // Ended when the program ends, before the shared fonts, so that the
  // platform's font caches are given back.
  static QGuiApplication app(argc, argv);
  CreateSharedFonts();
}
