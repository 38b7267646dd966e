#include "app/ui/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPalette>

CTarvikView::CTarvikView(QWidget* parent) : QWidget(parent) {
  setObjectName("CTarvikView");
  setAutoFillBackground(true);
}

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  setObjectName("CMainFrame");
  setCentralWidget(new CTarvikView(this));
  setWindowTitle(MainWindowTitle());
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  event->accept();
  // The work windows keep the program alive while the main window is hidden,
  // so the program ends only when the main window itself closes.
  QApplication::quit();
}

QString MainWindowTitle() { return QStringLiteral(" T420 ") + QStringLiteral("  Off - Line"); }
