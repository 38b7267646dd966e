/*
 * Shows a help file in a browser and a list file as plain text, each in its own work window. The
 * functions at the end check that the file can be opened, put its path in a global and open the
 * window through a thread object. The frame's constructor then has its view load that path, so the
 * global must be set before the window is built.
 */
#include "app/windows/ui/viewers.h"

#include <QAction>
#include <QFileInfo>
#include <QMenuBar>
#include <cstdio>
#include <cstring>

#include "app/host/ui/qt_text.h"
#include "data/app_files.h"
#include "data/setup_arrays.h"
#include "measure/fonts.h"

namespace {

// A relative address counts as local because it carries no scheme of its own.
bool IsLocal(const QUrl& url) {
  return url.isRelative() || url.isLocalFile() || url.scheme() == QLatin1String("qrc");
}

// The file is opened only to find out whether it is there; the view reads it again by its path.
void ShowList(QWidget* w, const char* name) {
  std::FILE* file = OpenAppFile(name, "rb");
  if (!file) return;
  std::fclose(file);
  g_TextViewPath = AppFilePath(name);
  WTreadUtil6 thread;
  thread.Open(w);
}

}  // namespace

// With both settings off the browser follows no link by itself, and each click reaches FollowLink
// through anchorClicked.
RunView6::RunView6(QWidget* parent) : QTextBrowser(parent) {
  setOpenExternalLinks(false);
  setOpenLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, &RunView6::FollowLink);
}

void RunView6::OnInitialUpdate() { setSource(QUrl::fromLocalFile(QString::fromLocal8Bit(g_HelpViewPath))); }

QVariant RunView6::loadResource(int type, const QUrl& name) {
  // An empty result leaves the resource out, so pictures and style sheets from elsewhere are not
  // loaded either.
  if (!IsLocal(name)) return {};
  return QTextBrowser::loadResource(type, name);
}

void RunView6::FollowLink(const QUrl& link) {
  // Relative links are resolved against the page now shown. Folders, missing files and unreadable
  // files leave that page in place.
  const QUrl target = source().resolved(link);
  if (!target.isLocalFile()) return;
  const QFileInfo info(target.toLocalFile());
  if (!info.isFile() || !info.isReadable()) return;
  setSource(target);
}

RunFrame6::RunFrame6(QWidget* parent) : WorkFrame(WorkWindowKind::Run6, parent), view_(new RunView6(this)) {
  setObjectName("RunFrame6");
  // The menu's single item, with its accelerator E.
  auto* exit = new QAction("&Exit", this);
  exit->setObjectName("Exit");
  exit->setShortcut(QKeySequence(Qt::Key_E));
  exit->setShortcutContext(Qt::WindowShortcut);
  connect(exit, &QAction::triggered, this, &QWidget::close);
  menuBar()->addAction(exit);
  // The frame holds the action as well as the menu bar, which ties the shortcut to the window
  // itself.
  addAction(exit);
  setCentralWidget(view_);
  view_->OnInitialUpdate();
}

WorkFrame* WTreadRun6::InitInstance() { return new RunFrame6; }

UtilView6::UtilView6(QWidget* parent) : QPlainTextEdit(parent) {
  setReadOnly(true);
  setLineWrapMode(QPlainTextEdit::NoWrap);
  setFont(g_FontGraph);
}

// Drops the carriage return of each CR LF pair, so "A\r\nB" becomes "A\nB", while a lone one is
// kept. A file that cannot be read gives an empty view.
void UtilView6::OnInitialUpdate() {
  std::string bytes;
  if (!ReadWholeFile(g_TextViewPath, bytes)) bytes.clear();
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i]);
  }
  setPlainText(FromCp1252(text));
}

UtilFrame6::UtilFrame6(QWidget* parent) : WorkFrame(WorkWindowKind::Util6, parent), view_(new UtilView6(this)) {
  setCentralWidget(view_);
  setWindowTitle(QFileInfo(QString::fromLocal8Bit(g_TextViewPath)).fileName());
  view_->OnInitialUpdate();
}

WorkFrame* WTreadUtil6::InitInstance() { return new UtilFrame6; }

void ShowTypeHelpFile(QWidget* w, int system) {
  if (system < 0 || system >= kSystems) return;
  // The name sits in a fixed-size array and may fill it without a closing zero, so the length is
  // bounded by the array.
  const std::string name(g_HelpFile[system], strnlen(g_HelpFile[system], sizeof g_HelpFile[system]));
  std::string path;
  if (!HelpFilePath(name, path) || !CanReadFile(path)) return;
  g_HelpViewPath = path;
  WTreadRun6 thread;
  thread.Open(w);
  // Once the viewer is closed, the window it covered is redrawn at once; a null w skips this.
  if (QWidget* back = w ? w->window() : nullptr) back->repaint();
}

void ShowFoundList(QWidget* w) { ShowList(w, kFoundListFile); }
void ShowNotFoundList(QWidget* w) { ShowList(w, kNotFoundListFile); }
