#include "app/ui/tarvik_app.h"

#include <QScreen>
#include <clocale>
#include <filesystem>

#include "app/ui/main_frame.h"
#include "data/app_files.h"
#include "app/start_up.h"
#include "run/ui/run_window.h"
#include "data/tables.h"
#include "measure/fonts.h"

CTarvikApp::CTarvikApp(int& argc, char** argv) : QApplication(argc, argv) {
  // QApplication takes the C library's locale from the environment; numbers in
  // files are written and read with the "C" conventions.
  std::setlocale(LC_NUMERIC, "C");
  setQuitOnLastWindowClosed(false);
}

CTarvikApp::~CTarvikApp() {
  mainFrame_.reset();
  host::InstallUiHost(previousHost_);
}

void CTarvikApp::installHost() { previousHost_ = host::InstallUiHost(&qtHost_); }

std::unique_ptr<CMainFrame> StartStation() {
  g_ReindexOnOpen = 0;
  // Common controls, OLE, the control container and the registry profile have
  // no counterpart on this platform.
  std::error_code ec;
  g_StartFolder = std::filesystem::current_path(ec).string();
  auto frame = std::make_unique<CMainFrame>();
  frame->setWindowTitle(MainWindowTitle());
  // Without a window manager a maximised window keeps its first size: start
  // from the whole screen, which a window manager then maximises.
  if (QScreen* screen = QGuiApplication::primaryScreen()) frame->setGeometry(screen->availableGeometry());
  frame->showMaximized();
  frame->update();
  LoadStartState();
  CreateSharedFonts();
  return frame;
}

bool CTarvikApp::InitInstance() {
  installHost();
  InstallRunMode();
  mainFrame_ = StartStation();
  return mainFrame_ != nullptr;
}

int CTarvikApp::ExitInstance(int code) { return code; }

int RunStation(int argc, char** argv) {
  CTarvikApp app(argc, argv);
  if (!app.InitInstance()) return 0;
  return app.ExitInstance(app.exec());
}
