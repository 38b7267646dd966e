#pragma once
// The application object: the start-up of the program.

#include <QApplication>
#include <memory>

#include "app/host/ui/qt_host.h"

class CMainFrame;

class CTarvikApp : public QApplication {
  Q_OBJECT
 public:
  CTarvikApp(int& argc, char** argv);
  ~CTarvikApp() override;

  // The start-up steps; false when the program is to end at once.
  bool InitInstance();
  int ExitInstance(int code);

  CMainFrame* mainFrame() const { return mainFrame_.get(); }

 private:
  void installHost();

  host::QtHost qtHost_;
  host::UiHost* previousHost_ = nullptr;
  std::unique_ptr<CMainFrame> mainFrame_;
};

// The start-up steps after the application object exists: the start-up
// folder, the main window shown maximised under its title, the start values,
// the configuration (its failures end the program), the sample rate and the
// fonts.
std::unique_ptr<CMainFrame> StartStation();

// Builds the application, runs the start-up and the event loop.
int RunStation(int argc, char** argv);
