#pragma once
// The application object: the start-up of the program.

#include <QApplication>
#include <memory>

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
  std::unique_ptr<CMainFrame> mainFrame_;
};

// Builds the application, runs the start-up and the event loop.
int RunStation(int argc, char** argv);
