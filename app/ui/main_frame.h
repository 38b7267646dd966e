#pragma once
// The main window: the frame with its menu, toolbar and status bar, and the
// view with the product picture.

#include <QDialog>
#include <QMainWindow>
#include <QWidget>
#include <map>
#include <memory>

#include "app/print/dib.h"

class QAction;
class QToolBar;

class CTarvikView : public QWidget {
  Q_OBJECT
 public:
  explicit CTarvikView(QWidget* parent = nullptr);

  // Loads "t420.bmp" from the current folder; the view stays empty without it.
  void OnInitialUpdate();
  bool pictureLoaded() const { return loaded_; }
  // The size the picture is drawn at, taken at the first paint after loading.
  QSize drawnSize() const { return drawnSize_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CDib picture_;
  bool loaded_ = false;
  bool takeSize_ = false;
  QSize drawnSize_;
};

class CMainFrame : public QMainWindow {
  Q_OBJECT
 public:
  explicit CMainFrame(QWidget* parent = nullptr);
  ~CMainFrame() override;

  CTarvikView* view() const { return view_; }
  QToolBar* toolBar() const { return toolBar_; }
  // The menu command of an identifier (32771 Run ... 57664 Version).
  QAction* command(int id) const;

  void OnRun();
  void OnSetup();
  void OnUtility();
  void OnGlobal();
  void OnSplSetup();
  void OnPasswordManager();
  void OnAppAbout();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void storePlacement();
  QAction* addCommand(QMenu* menu, int id, const QString& text, const QString& prompt);

  CTarvikView* view_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  std::map<int, QAction*> commands_;
};

class CAboutDlg : public QDialog {
  Q_OBJECT
 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

// " T420 " followed directly by "  Off - Line".
QString MainWindowTitle();
// The version line of the About box.
QString VersionLine();
