/*
 * Connects the host interface to Qt: texts arrive as Windows-1252 bytes, become QString for a
 * dialog, and answers go back as bytes, with nullopt for a cancelled file or folder choice.
 * Questions are modal and live only for their call. The wait boxes and the progress box are
 * members instead, because they must stay open between separate calls while the caller works.
 */
#include "app/host/ui/qt_host.h"

#include "app/access/ui/key_id_dialog.h"
#include "app/typelist/ui/type_list_dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>

#include "app/host/ui/qt_text.h"
#include "app/host/ui/shared_dialogs.h"

namespace host {

namespace {

QWidget* AsWidget(Window window) { return static_cast<QWidget*>(window); }

}  // namespace

// Defined here, where InfoBox and InfoBox1 are complete types; the header only declares them, and
// unique_ptr needs the full type to delete its object.
QtHost::QtHost() = default;
QtHost::~QtHost() = default;

void QtHost::errorBox(const std::string& caption, const std::string& text, bool fatal, Window parent) {
  Error_Box box(AsWidget(parent));
  // With 1 the box ends the process from its done(), so exec() below does not return for a fatal
  // error.
  box.m_fatal = fatal ? 1 : 0;
  box.m_caption = FromCp1252(caption);
  box.m_text = FromCp1252(text);
  box.exec();
}

int QtHost::yesNo(const std::string& text, const std::string& caption, Window parent) {
  YesNo box(AsWidget(parent));
  box.m_caption = FromCp1252(caption);
  box.m_text = FromCp1252(text);
  box.exec();
  // The answer comes from the member, not from exec(): here 0 means YES, while an accepted QDialog
  // returns 1.
  return box.m_answer;
}

void QtHost::infoBoxOpen(const std::string& text) {
  infoBoxes_.push_back(std::make_unique<InfoBox>(FromCp1252(text)));
  infoBoxes_.back()->Create();
}

void QtHost::infoBoxClose() {
  // Destroying the last box takes it off the screen and leaves the outer ones open; a close
  // without an open box does nothing.
  if (!infoBoxes_.empty()) infoBoxes_.pop_back();
}

void QtHost::progressOpen(const std::string& type, const std::string& file) {
  progress_ = std::make_unique<InfoBox1>(FromCp1252(type), FromCp1252(file));
  progress_->Create();
}

void QtHost::progressSet(int percent) {
  if (progress_) progress_->SetProgress(percent);
}

void QtHost::progressClose() { progress_.reset(); }

std::optional<std::string> QtHost::fileDialog(const FileDialogRequest& request) {
  const QString name = FromCp1252(request.defaultName);
  const QString title = FromCp1252(request.title);
  const QString filter = FromCp1252(request.filter);
  // May be null when no window of the program is active; the dialog then has no parent.
  QWidget* parent = QApplication::activeWindow();
  std::unique_ptr<QFileDialog> dialog;
  if (request.kind == FileDialogKind::Save) dialog = std::make_unique<K3SaveFileDialog>(name, title, filter, parent);
  else dialog = std::make_unique<K3ReadFileDialog>(name, title, filter, parent);
  if (dialog->exec() != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog->selectedFiles();
  if (files.isEmpty() || files.front().isEmpty()) return std::nullopt;
  return ToCp1252(files.front());
}

std::optional<std::string> QtHost::browseForFolder(Window owner) {
  const QString folder = BrowseForFolderDialog(AsWidget(owner));
  if (folder.isEmpty()) return std::nullopt;
  return ToCp1252(folder);
}

// Qt's beep takes neither pitch nor length, so both arguments are dropped and the call does not
// wait for the duration.
void QtHost::beep(int, int) { QApplication::beep(); }

void QtHost::bell() { QApplication::beep(); }

void QtHost::waitPaintingOnly(std::chrono::milliseconds duration) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + duration;
  // The end time is fixed once, so a loop that quits early only waits for the rest. The rest is
  // rounded up, 0.4 ms to 1 ms, which avoids spinning on zero timers. A duration of zero or less
  // returns at once.
  for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
    // Paint and timer events go on; keys and clicks wait in the queue.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - now);
    QEventLoop loop;
    QTimer::singleShot(left, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
  }
}

// Static objects are still destroyed and exit handlers run, but the stack is not unwound: locals
// of the callers get no destructor call.
void QtHost::exitProcess(int code) { std::exit(code); }

std::optional<std::string> QtHost::askKeyCode(const std::string& prompt, Window parent, int maxLength) {
  return RunKeyIdDialog(prompt, static_cast<QWidget*>(parent), maxLength);
}

std::optional<std::string> QtHost::typeList(const std::string& caption, const std::vector<std::string>& lines,
                                            const std::string& preselect) {
  return RunTypeListDialog(caption, lines, preselect, QApplication::activeWindow());
}

}  // namespace host
