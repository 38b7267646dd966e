/*
 * Builds the main window with its menu, tool bar, status bar and background picture, and passes
 * its commands on to the program's mode functions. A command is one QAction kept under its number,
 * so menu and tool bar trigger the same slot. The window also lends three functions to the shared
 * Services() object for as long as it exists, and records its placement whenever it is moved or
 * resized. Closing it, by the Exit command or the title bar, goes through closeEvent, which may
 * refuse or end the program.
 */
#include "app/ui/main_frame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/access/ui/password_dialogs.h"
#include "app/global/ui/global_dialog.h"
#include "app/host/ui/shared_dialogs.h"
#include "app/mode_entry.h"
#include "app/print/ui/snapshot_print.h"
#include "app/windows/placement.h"
#include "app/windows/ui/work_window.h"

CTarvikView::CTarvikView(QWidget* parent) : QWidget(parent) {
  setObjectName("CTarvikView");
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

// Loads the picture and must be called once the view exists. On failure loaded_ stays false and
// the view remains plain white.
void CTarvikView::OnInitialUpdate() {
  loaded_ = false;
  if (picture_.MapBitmapFile("t420.bmp") != 1 || picture_.packed().empty()) return;
  loaded_ = true;
  takeSize_ = true;
}

void CTarvikView::paintEvent(QPaintEvent*) {
  if (!loaded_) return;
  if (takeSize_) {
    // The size is fixed at the first paint: the client width plus 4 pixels,
    // and a height reaching a little below the client area.
    const QRect r = rect().normalized();
    // A client area of 800 by 600 gives 804 by 625. Multiplying before dividing keeps the integer
    // division from losing the extra height. Later resizes do not change this size.
    drawnSize_ = QSize(r.width() + 4, r.height() * 25 / 24);
    takeSize_ = false;
  }
  QPainter painter(this);
  const BitmapInfoHeader& h = picture_.header();
  // A bitmap header may carry a negative height for rows stored top down, so the absolute value is
  // taken.
  PaintDib(painter, QRect(QPoint(0, 0), drawnSize_), picture_, QRect(0, 0, h.width, std::abs(h.height)));
}

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent) {
  setObjectName("CMainFrame");
  setWindowTitle(MainWindowTitle());
  setWindowIcon(StationIcon());

  QMenu* menu = menuBar()->addMenu("&Menu");
  menu->setObjectName("535");
  addCommand(menu, 32771, "&Run", "Run Speaker Tests - Menu");
  addCommand(menu, 32773, "&Setup", "Setup / Change Parameters - Menu");
  addCommand(menu, 32774, "&Global", "Change Global Parameters - Menu");
  addCommand(menu, 32973, "&Utility", "Utility functions");
  addCommand(menu, 33105, "Mic. && S&pl setup", "Set input SPL Sensitivity");
  menu->addSeparator();
  addCommand(menu, 33130, "Pw. mgr.", "Pass word Manager");
  menu->addSeparator();
  addCommand(menu, 57665, "E&xit", "Exit the Program");
  // Without a menu the action is just created and registered; the next line puts it straight on
  // the menu bar.
  addCommand(nullptr, 57664, "V&ersion", "Display program information, version number and copyright");
  menuBar()->addAction(commands_[57664]);

  connect(commands_[32771], &QAction::triggered, this, &CMainFrame::OnRun);
  connect(commands_[32773], &QAction::triggered, this, &CMainFrame::OnSetup);
  connect(commands_[32774], &QAction::triggered, this, &CMainFrame::OnGlobal);
  connect(commands_[32973], &QAction::triggered, this, &CMainFrame::OnUtility);
  connect(commands_[33105], &QAction::triggered, this, &CMainFrame::OnSplSetup);
  connect(commands_[33130], &QAction::triggered, this, &CMainFrame::OnPasswordManager);
  connect(commands_[57665], &QAction::triggered, this, &CMainFrame::close);
  connect(commands_[57664], &QAction::triggered, this, &CMainFrame::OnAppAbout);

  toolBar_ = AddToolBar(this, "128", QSize(35, 15));
  const std::pair<int, const char*> buttons[] = {
      {32771, "Run"}, {32773, "Setup"}, {32774, "Global"}, {32973, "Util"}, {57665, "Exit"}};
  // The actions are looked up with [], so their numbers must have been registered by addCommand
  // above; an unknown one would give a null action.
  for (const auto& [id, label] : buttons) {
    QAction* a = commands_[id];
    a->setIcon(ToolbarFace(label, QSize(35, 15)));
    toolBar_->addAction(a);
    if (QWidget* w = toolBar_->widgetForAction(a)) w->installEventFilter(this);  // no tool tips
  }

  AddStatusIndicators(this);

  view_ = new CTarvikView(this);
  setCentralWidget(view_);
  view_->OnInitialUpdate();

  // The window steps of the mode commands.
  ModeEntryServices& s = Services();
  s.storePlacement = [this] { storePlacement(); };
  s.invalidate = [this] { update(); };
  s.globalDialog = [this] { ShowGlobalMenu(this); };
}

CMainFrame::~CMainFrame() {
  ModeEntryServices& s = Services();
  // Left in place, these would call into a destroyed window the next time a mode command used
  // them.
  s.storePlacement = nullptr;
  s.invalidate = nullptr;
  s.globalDialog = nullptr;
}

// Creates an action owned by the window, shows its prompt in the status bar and files it under its
// number. Using a number twice would replace the earlier entry in the map.
QAction* CMainFrame::addCommand(QMenu* menu, int id, const QString& text, const QString& prompt) {
  auto* a = new QAction(text, this);
  a->setObjectName(QString::number(id));
  a->setStatusTip(prompt);
  if (menu) menu->addAction(a);
  commands_[id] = a;
  return a;
}

QAction* CMainFrame::command(int id) const {
  // Uses find, since [] would add a null entry for an unknown number.
  auto it = commands_.find(id);
  return it == commands_.end() ? nullptr : it->second;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the event, so the tool bar buttons that carry this filter show no tip.
  if (event->type() == QEvent::ToolTip) return true;
  return QMainWindow::eventFilter(watched, event);
}

void CMainFrame::storePlacement() {
  g_SavedPlacement = ReadPlacement(this);
  g_MainPlacement = g_SavedPlacement;
}

void CMainFrame::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  storePlacement();
}

void CMainFrame::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  storePlacement();
}

// The leading :: selects the free function. Without it the name would find the member itself, and
// OnGlobal() would call itself without end.
void CMainFrame::OnRun() { ::OnRun(this); }
void CMainFrame::OnSetup() { ::OnSetup(this); }
void CMainFrame::OnUtility() { ::OnUtility(this); }
void CMainFrame::OnGlobal() { ::OnGlobal(); }
void CMainFrame::OnSplSetup() { ::OnSplSetup(); }
void CMainFrame::OnPasswordManager() { RunPasswordManagerCommand(this); }

void CMainFrame::OnAppAbout() {
  CAboutDlg dlg(this);
  dlg.exec();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
  // A refused request leaves the window open; ignoring the event is what tells Qt not to close it.
  if (!OnCloseRequest()) {
    event->ignore();
    return;
  }
  event->accept();
  // Work windows keep the program alive while the main window is hidden, so
  // the program ends only when the main window itself closes.
  QApplication::quit();
}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("100");
  setWindowTitle("Version");
  setWindowIcon(StationIcon());
  auto* layout = new QVBoxLayout(this);
  // Made without a parent; adding it to the outer layout below hands over its ownership.
  auto* row = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(StationIcon().pixmap(32, 32));
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  auto* version = new QLabel(VersionLine(), this);
  version->setObjectName("1406");
  texts->addWidget(version);
  texts->addWidget(new QLabel("Loudspeaker end-of-line test station", this));
  texts->addWidget(new QLabel("Built by the station's development team", this));
  row->addLayout(texts);
  layout->addLayout(row);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("1");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignRight);
}

QString MainWindowTitle() { return QStringLiteral(" T420 ") + QStringLiteral("  Off - Line"); }

QString VersionLine() { return QStringLiteral("T420 Version 1.0-a  sn 0001"); }
