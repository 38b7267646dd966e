/*
 * Builds the fixed-size boxes, the file dialogs and the toolbar and status bar parts that the
 * frames share. Error_Box and YesNo copy their public text members into the controls when they are
 * shown, so callers set these before exec(). InfoBox and InfoBox1 take their texts in the
 * constructor; Create() then shows them modeless and paints them, since the caller is about to
 * block the event loop. File dialogs get their filters through QtNameFilters, which translates the
 * callers' '|' notation.
 */
#include "app/host/ui/shared_dialogs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QAction>
#include <QToolBar>
#include <QStatusBar>
#include <QMainWindow>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Dialog units at the default font: 1.5 pixels across, 1.625 down.
int DuX(int units) { return static_cast<int>(std::lround(units * 1.5)); }
int DuY(int units) { return static_cast<int>(std::lround(units * 1.625)); }
// Position and size are rounded separately: DuRect(226, 8, 50, 14) gives x 339, y 13, width 75 and
// height 23, the last from 22.75.
QRect DuRect(int x, int y, int w, int h) { return QRect(DuX(x), DuY(y), DuX(w), DuY(h)); }

void SetUpDialog(QDialog* dialog, const QString& caption, int widthDu, int heightDu, bool closeBox) {
  // CustomizeWindowHint switches off the default title bar buttons, so only the hints named here
  // count. Without closeBox the window has a title and no close button.
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (closeBox) flags |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
  dialog->setWindowFlags(flags);
  dialog->setWindowTitle(caption);
  dialog->setWindowIcon(StationIcon());
  dialog->setFixedSize(DuX(widthDu), DuY(heightDu));
}

// A static text: plain text (no markup), centred across, cut at its rectangle.
QLabel* StaticText(QWidget* parent, const char* id, QRect rect, Qt::Alignment align) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(id));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(align);
  // Only centred texts wrap; the left-aligned ones stay on one line.
  label->setWordWrap(align & Qt::AlignHCenter);
  label->setGeometry(rect);
  return label;
}

QPushButton* Button(QWidget* parent, const char* id, const QString& text, QRect rect) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(id));
  button->setGeometry(rect);
  return button;
}

void CentreOnScreen(QWidget* widget) {
  QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
  // Without a screen the box keeps the position it has.
  if (!screen) return;
  QRect frame = widget->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  widget->move(frame.topLeft());
}

// Shows a modeless box and paints it before the caller blocks the GUI thread;
// keys typed meanwhile stay queued.
void ShowPainted(QDialog* box) {
  box->show();
  box->raise();
  box->activateWindow();
  // repaint() draws at once instead of queuing a paint event. The event pass after it handles what
  // the window system sends for a new window, which would otherwise wait until the caller's work
  // is over.
  box->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

QIcon ToolbarFace(const QString& label, QSize size) {
  QPixmap pm(size);
  pm.fill(QColor(192, 192, 192));
  QPainter p(&pm);
  QFont f = p.font();
  f.setPixelSize(10);
  f.setBold(true);
  p.setFont(f);
  p.setPen(Qt::black);
  p.drawText(pm.rect(), Qt::AlignCenter, label);
  return QIcon(pm);
}

void AddStatusIndicators(QMainWindow* frame) {
  QStatusBar* bar = frame->statusBar();
  for (const char* indicator : {"CAP", "NUM", "SCRL"}) {
    auto* label = new QLabel(indicator, bar);
    label->setObjectName(indicator);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    // Permanent widgets sit at the right end and are not covered by messages such as "Ready",
    // which has no timeout and stays until it is replaced or cleared.
    bar->addPermanentWidget(label);
  }
  bar->showMessage("Ready");
}

QToolBar* AddToolBar(QMainWindow* frame, const char* resource, QSize face) {
  QToolBar* bar = frame->addToolBar(resource);
  // QMainWindow's saveState() and restoreState() recognise a toolbar by its object name, so it
  // should be unique within the frame.
  bar->setObjectName(resource);
  bar->setIconSize(face);
  bar->setMovable(true);
  return bar;
}

void AddLabelledButtons(QToolBar* bar, const std::vector<QAction*>& actions, QSize face) {
  for (QAction* a : actions) {
    QString label = a->text().trimmed();
    // Removes every '&', so " &Open " becomes "Open".
    label.remove('&');
    a->setToolTip(label);
    // The icon belongs to the action, not to the button, so a menu that holds the same action can
    // show this face too.
    a->setIcon(ToolbarFace(label, face));
    bar->addAction(a);
  }
}

QIcon StationIcon() {
  // Drawn on the first call and shared afterwards. A QPixmap needs the application object, so the
  // first call must come after that has been created.
  static const QIcon icon = [] {
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(0, 0, 128));
    QPainter painter(&pixmap);
    painter.setPen(QPen(QColor(255, 255, 0), 4));
    painter.drawLine(6, 8, 26, 8);    // a "T"
    painter.drawLine(16, 8, 16, 26);
    // Ends the painting before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
  }();
  return icon;
}

// ---------------------------------------------------------------------------

Error_Box::Error_Box(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, QStringLiteral("Error"), 288, 31, true);
  text_ = StaticText(this, "1001", DuRect(7, 7, 199, 17), Qt::AlignHCenter | Qt::AlignTop);
  ok_ = Button(this, "1003", QStringLiteral("OK"), DuRect(226, 8, 50, 14));
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
}

void Error_Box::showEvent(QShowEvent* event) {
  setWindowIcon(StationIcon());
  // Replaces the constructor's caption; a change to m_caption or m_text while the box is open
  // appears only at the next show.
  setWindowTitle(m_caption);
  text_->setText(m_text);
  ok_->setFocus();
  QDialog::showEvent(event);
}

// accept() and reject() both lead to done(), so this one override covers every way out. Only the
// value 1 is fatal; any other closes the box normally.
void Error_Box::done(int result) {
  // OK, Escape and the window's close all end here.
  if (m_fatal == 1) std::exit(1);
  QDialog::done(result);
}

// ---------------------------------------------------------------------------

YesNo::YesNo(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, QString(), 325, 76, true);
  text_ = StaticText(this, "1053", DuRect(8, 7, 309, 41), Qt::AlignHCenter | Qt::AlignTop);
  yes_ = Button(this, "6", QStringLiteral("YES"), DuRect(98, 55, 50, 14));
  no_ = Button(this, "7", QStringLiteral("NO"), DuRect(177, 55, 50, 14));
  yes_->setDefault(true);
  connect(yes_, &QPushButton::clicked, this, [this] {
    m_answer = 0;
    accept();
  });
  // Escape and the window's close call reject() without this handler and rely on m_answer still
  // being 1. A box used twice would keep its previous answer, so each question needs a new box or
  // a reset.
  connect(no_, &QPushButton::clicked, this, [this] {
    m_answer = 1;
    reject();
  });
}

void YesNo::showEvent(QShowEvent* event) {
  setWindowIcon(StationIcon());
  setWindowTitle(m_caption);
  // Keeps the first 300 characters; the rest of a longer question is not shown.
  text_->setText(m_text.left(kMaxText));
  yes_->setFocus();
  QDialog::showEvent(event);
}

// ---------------------------------------------------------------------------

InfoBox::InfoBox(const QString& text) : QDialog(nullptr) {
  SetUpDialog(this, QStringLiteral("Message"), 173, 41, false);
  text_ = StaticText(this, "1335", DuRect(7, 5, 159, 31), Qt::AlignHCenter | Qt::AlignTop);
  text_->setText(text.left(kMaxText));
}

void InfoBox::Create() {
  // Moved before it is shown, so the box does not jump across the screen.
  CentreOnScreen(this);
  ShowPainted(this);
}

// Accepting the key without calling QDialog keeps Escape from closing the box.
void InfoBox::keyPressEvent(QKeyEvent* event) { event->accept(); }

// A spontaneous close comes from the window system and is refused; a close() called by the program
// is not spontaneous and goes through.
void InfoBox::closeEvent(QCloseEvent* event) {
  // The caller ends the box when its work is done.
  if (event->spontaneous()) event->ignore();
  else QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------

InfoBox1::InfoBox1(const QString& type, const QString& file) : QDialog(nullptr) {
  SetUpDialog(this, QStringLiteral("Convert Utility"), 189, 55, false);
  StaticText(this, "", DuRect(7, 7, 52, 9), Qt::AlignLeft | Qt::AlignTop)->setText(QStringLiteral("Type:"));
  type_ = StaticText(this, "1336", DuRect(60, 7, 122, 9), Qt::AlignLeft | Qt::AlignTop);
  StaticText(this, "", DuRect(7, 19, 52, 9), Qt::AlignLeft | Qt::AlignTop)->setText(QStringLiteral("Output File:"));
  file_ = StaticText(this, "1338", DuRect(60, 19, 122, 9), Qt::AlignLeft | Qt::AlignTop);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("1339"));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  bar_->setTextVisible(false);
  bar_->setGeometry(DuRect(7, 34, 175, 12));
  type_->setText(type.left(kMaxType));
  // Cuts at the end, so a path of more than 80 characters loses its file name first.
  file_->setText(file.left(kMaxFile));
}

void InfoBox1::Create() {
  CentreOnScreen(this);
  ShowPainted(this);
}

void InfoBox1::SetProgress(int percent) {
  // QProgressBar ignores a value outside its range, so without the clamp 120 would leave the old
  // position instead of showing a full bar.
  bar_->setValue(std::clamp(percent, 0, 100));
  bar_->repaint();
  // Timers and posted events also run here, in the middle of the caller's work; only user input is
  // held back.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void InfoBox1::keyPressEvent(QKeyEvent* event) { event->accept(); }

// The same rule as for InfoBox: the user cannot close the box while the conversion runs.
void InfoBox1::closeEvent(QCloseEvent* event) {
  if (event->spontaneous()) event->ignore();
  else QDialog::closeEvent(event);
}

// ---------------------------------------------------------------------------

QStringList QtNameFilters(const QString& windowsFilter) {
  // "Text (*.txt)|*.txt|All (*.*)|*.*|" splits into five parts. The loop takes them in pairs and
  // leaves the lone empty last one, giving "Text (*.txt)" and "All (*)".
  const QStringList parts = windowsFilter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString name = parts[i].trimmed();
    const QString patternText = parts[i + 1].trimmed();
    // Reached when the filter ends in "||", which yields one more pair with both halves empty.
    if (name.isEmpty() && patternText.isEmpty()) break;  // the closing '|'
    // Qt reads the patterns from the name's trailing parentheses: put the
    // pattern part there, in place of the name's own.
    if (name.endsWith(QLatin1Char(')'))) {
      // Only the last group is removed: "Data (old) (*.x)" keeps "Data (old)" as its name.
      const qsizetype open = name.lastIndexOf(QLatin1Char('('));
      if (open >= 0) name = name.left(open).trimmed();
    }
    QStringList patterns;
    for (const QString& p : patternText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString pattern = p.trimmed();
      if (pattern.isEmpty()) continue;
      patterns << (pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
    }
    // A name with no usable pattern shows all files rather than none.
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    // Qt separates patterns by spaces, so "*.y;*.z" becomes "(*.y *.z)"; with an empty name the
    // parentheses stand alone.
    filters << (name.isEmpty() ? QString() : name + QLatin1Char(' ')) + QLatin1Char('(') + patterns.join(QLatin1Char(' ')) +
                   QLatin1Char(')');
  }
  return filters;
}

namespace {

void SetUpFileDialog(QFileDialog* dialog, const QString& defaultName, const QString& title, const QString& filter) {
  dialog->setWindowTitle(title);
  const QStringList filters = QtNameFilters(filter);
  // With no filter given, the dialog keeps Qt's own default.
  if (!filters.isEmpty()) dialog->setNameFilters(filters);
  if (!defaultName.isEmpty()) dialog->selectFile(defaultName);
}

}  // namespace

K3ReadFileDialog::K3ReadFileDialog(const QString& defaultName, const QString& title, const QString& filter,
                                   QWidget* parent)
    : QFileDialog(parent) {
  setAcceptMode(QFileDialog::AcceptOpen);
  // The open dialog accepts one file that exists; the save dialog below uses AnyFile so that a new
  // name can be typed.
  setFileMode(QFileDialog::ExistingFile);
  SetUpFileDialog(this, defaultName, title, filter);
}

K3SaveFileDialog::K3SaveFileDialog(const QString& defaultName, const QString& title, const QString& filter,
                                   QWidget* parent)
    : QFileDialog(parent) {
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
  setOption(QFileDialog::DontConfirmOverwrite, false);
  SetUpFileDialog(this, defaultName, title, filter);
}

QString BrowseForFolderDialog(QWidget* owner) {
  // Cancelling gives an empty string, which QtHost::browseForFolder turns into nullopt.
  return QFileDialog::getExistingDirectory(owner, QStringLiteral("Choose a Folder"), QDir::homePath());
}
