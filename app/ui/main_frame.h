#pragma once
// The main window: its frame and the view with the product picture.

#include <QMainWindow>
#include <QWidget>

class CTarvikView : public QWidget {
  Q_OBJECT
 public:
  explicit CTarvikView(QWidget* parent = nullptr);
};

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(QWidget* parent = nullptr);

 protected:
  void closeEvent(QCloseEvent* event) override;
};

// " T420 " followed directly by "  Off - Line".
QString MainWindowTitle();
