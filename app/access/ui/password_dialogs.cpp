/*
 * Builds three dialogs around the master code and the per-level code lists, and runs the command
 * that chooses between them. In the manager, widget events go to handlers that take the level as
 * an index into parallel arrays of entry lines, lists and boxes. Adding or removing a code changes
 * the model first and then reloads that level's list from it; Ok calls the model's save, while
 * Cancel does not. Text is filtered as it is typed and crosses between Qt strings and Windows-1252
 * where it meets the model.
 */
#include "app/access/ui/password_dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <cmath>

#include "app/access/key_codes.h"
#include "app/host/ui/qt_text.h"
#include "app/host/ui/shared_dialogs.h"

namespace {

int DuX(int units) { return static_cast<int>(std::lround(units * 1.5)); }
int DuY(int units) { return static_cast<int>(std::lround(units * 1.625)); }
QRect DuRect(int x, int y, int w, int h) { return QRect(DuX(x), DuY(y), DuX(w), DuY(h)); }

const QString kCodeText = QStringLiteral("Enter Pass Word Code\n Min 6  - Max 24 Char. ");

// CustomizeWindowHint drops the default title bar set, so just the listed parts appear, without
// minimise or maximise buttons. The size is given in layout units.
void SetUpDialog(QDialog* dialog, const QString& caption, int w, int h) {
  dialog->setWindowTitle(caption);
  dialog->setWindowIcon(StationIcon());
  dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::WindowSystemMenuHint);
  dialog->setFixedSize(DuX(w), DuY(h));
}

// The parent widget owns the returned field and deletes it; callers keep the plain pointer only to
// reach it.
QLineEdit* CodeField(QWidget* parent, const QString& name, QRect rect, bool hidden) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(name);
  field->setMaxLength(kCodeFieldLen);
  if (hidden) field->setEchoMode(QLineEdit::Password);
  field->setGeometry(rect);
  return field;
}

QPushButton* Button(QWidget* parent, const QString& text, const QString& name, QRect rect) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(name);
  button->setGeometry(rect);
  return button;
}

}  // namespace

void FilterCodeField(QLineEdit* field) {
  const QString text = field->text();
  const QString kept = FromCp1252(FilterCodeText(ToCp1252(text)));
  if (kept != text) {
    // With signals blocked, putting the corrected text back is not announced as another change of
    // the field.
    const QSignalBlocker block(field);
    field->setText(kept);
  }
  field->setCursorPosition(static_cast<int>(field->text().size()));
}

// PswCreate

PswCreate::PswCreate(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, QStringLiteral("Create Pass Word Code"), 200, 120);
  auto* text = new QLabel(kCodeText, this);
  text->setGeometry(DuRect(10, 6, 180, 18));
  code_ = CodeField(this, QStringLiteral("code"), DuRect(10, 26, 120, 13), true);
  auto* confirmText = new QLabel(QStringLiteral("Confirrm Pass Word Code"), this);
  confirmText->setGeometry(DuRect(10, 46, 180, 9));
  confirm_ = CodeField(this, QStringLiteral("confirm"), DuRect(10, 57, 120, 13), true);
  message_ = new QLabel(this);
  message_->setObjectName(QStringLiteral("message"));
  message_->setGeometry(DuRect(10, 76, 180, 10));
  auto* ok = Button(this, QStringLiteral("Ok"), QStringLiteral("1"), DuRect(20, 96, 50, 14));
  ok->setDefault(true);
  auto* cancel = Button(this, QStringLiteral("Cancel"), QStringLiteral("2"), DuRect(130, 96, 50, 14));
  cancel->setAutoDefault(false);
  // Typing in either field removes the last error, so a message does not outlive the text it was
  // about. The loop variable is captured by value because the connection outlives the loop.
  for (QLineEdit* field : {code_, confirm_}) {
    connect(field, &QLineEdit::textEdited, this, [this, field] {
      FilterCodeField(field);
      message_->clear();
    });
  }
  // The local button named ok hides the method of the same name, hence the explicit this.
  connect(ok, &QPushButton::clicked, this, [this] { this->ok(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

// An empty message from the check means the pair is acceptable. Otherwise the dialog stays open
// with both texts in place, and m_code is set only on success, so it is still empty after Cancel.
void PswCreate::ok() {
  const std::string code = ToCp1252(code_->text());
  const std::string message = CheckNewMasterCode(code, ToCp1252(confirm_->text()));
  if (!message.empty()) {
    message_->setText(QString::fromLatin1(message.c_str()));
    return;
  }
  m_code = code;
  accept();
}

// PswEnter

PswEnter::PswEnter(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, QStringLiteral("Enter Pass Word Code"), 200, 80);
  auto* text = new QLabel(kCodeText, this);
  text->setGeometry(DuRect(10, 6, 180, 18));
  code_ = CodeField(this, QStringLiteral("code"), DuRect(10, 28, 120, 13), true);
  auto* ok = Button(this, QStringLiteral("Ok"), QStringLiteral("1"), DuRect(20, 56, 50, 14));
  ok->setDefault(true);
  auto* cancel = Button(this, QStringLiteral("Cancel"), QStringLiteral("2"), DuRect(130, 56, 50, 14));
  cancel->setAutoDefault(false);
  connect(code_, &QLineEdit::textEdited, this, [this] { FilterCodeField(code_); });
  connect(ok, &QPushButton::clicked, this, [this] { this->ok(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

// There is one attempt per dialog: a wrong code closes it through reject, and
// RunPasswordManagerCommand then returns without opening the manager. The entry has to be copied
// before the field is cleared.
void PswEnter::ok() {
  std::string entry = ToCp1252(code_->text());
  code_->clear();
  const bool accepted = CheckEnteredMasterCode(entry);
  // The masking overwrites the very string that was checked, so the result is kept in a flag
  // beforehand.
  std::fill(entry.begin(), entry.end(), '*');
  if (accepted) {
    accept();
  } else {
    reject();
  }
}

// PswMgr

PswMgr::PswMgr(QWidget* parent) : QDialog(parent) {
  SetUpDialog(this, QStringLiteral("Pass Word Manager Setup"), 420, 250);
  auto* text = new QLabel(QStringLiteral("Pass Word Codes:  Min 4  - Max 24 Char. "), this);
  text->setGeometry(DuRect(10, 6, 300, 9));
  // Levels fill a grid of three columns, 135 units apart across and 100 down. Level 4 is column 1
  // of row 1, so x = 10 + 135 = 145 and y = 22 + 100 = 122.
  for (int level = 0; level < kManagerLevels; ++level) {
    const int x = 10 + (level % 3) * 135;
    const int y = 22 + (level / 3) * 100;
    auto* name = new QLabel(QString::fromLatin1(AccessLevelName(level)), this);
    name->setGeometry(DuRect(x, y, 130, 9));
    QLineEdit* edit = CodeField(this, QStringLiteral("edit%1").arg(level), DuRect(x, y + 11, 90, 13), false);
    auto* list = new QListWidget(this);
    list->setObjectName(QStringLiteral("list%1").arg(level));
    list->setGeometry(DuRect(x, y + 24, 90, 60));
    edits_[static_cast<size_t>(level)] = edit;
    lists_[static_cast<size_t>(level)] = list;
    // Both widgets of a level report to eventFilter, which sees focus changes and Enter before the
    // widget does.
    edit->installEventFilter(this);
    list->installEventFilter(this);
    connect(edit, &QLineEdit::textEdited, this, [this, level] { entryEdited(level); });
    // Two signals are needed: the row change covers the arrow keys, while a click on the row that
    // is already current changes no row and is reported only as a click.
    connect(list, &QListWidget::itemClicked, this, [this, level] { takeSelection(level); });
    connect(list, &QListWidget::currentRowChanged, this, [this, level] { takeSelection(level); });
    if (PasswordManagerModel::hasDisableBox(level)) {
      auto* box = new QCheckBox(QStringLiteral("Disable"), this);
      box->setObjectName(QStringLiteral("disable%1").arg(level));
      box->setGeometry(DuRect(x + 93, y + 24, 40, 10));
      // Levels without a box keep a null pointer here, which showEvent tests before using it.
      disables_[static_cast<size_t>(level)] = box;
      connect(box, &QCheckBox::toggled, this, [this, level](bool on) {
        model_.setDisabled(level, on);
        edits_[static_cast<size_t>(level)]->setEnabled(!on);
        lists_[static_cast<size_t>(level)]->setEnabled(!on);
      });
    }
  }
  // No button is a default one: Enter adds a code, it never saves.
  auto* newMaster = Button(this, QStringLiteral("New Master Code"), QStringLiteral("newMaster"), DuRect(10, 228, 90, 14));
  auto* ok = Button(this, QStringLiteral("Ok"), QStringLiteral("1"), DuRect(250, 228, 60, 14));
  auto* cancel = Button(this, QStringLiteral("Cancel"), QStringLiteral("2"), DuRect(340, 228, 60, 14));
  // A QPushButton inside a QDialog is auto-default unless told otherwise, so it must be switched
  // off for each button.
  for (QPushButton* button : {newMaster, ok, cancel}) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  connect(newMaster, &QPushButton::clicked, this, [this] { newMasterCode(); });
  connect(ok, &QPushButton::clicked, this, [this] { this->ok(); });
  connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
}

// The model is opened at the first show only. A later show, such as after hiding the window, skips
// this block and leaves the lists and the model as they were.
void PswMgr::showEvent(QShowEvent* event) {
  if (!opened_) {
    opened_ = true;
    model_.open();
    for (int level = 0; level < kManagerLevels; ++level) {
      refresh(level);
      if (QCheckBox* box = disables_[static_cast<size_t>(level)]) {
        const bool on = model_.disabled(level);
        box->setChecked(on);
        // setChecked emits toggled only when the state changes, so the enabling is also done here
        // to hold for a box that already had the right state.
        edits_[static_cast<size_t>(level)]->setEnabled(!on);
        lists_[static_cast<size_t>(level)]->setEnabled(!on);
      }
    }
  }
  QDialog::showEvent(event);
}

void PswMgr::refresh(int level) {
  QListWidget* list = lists_[static_cast<size_t>(level)];
  // Clearing and filling a list can move its current row; unblocked, that would run takeSelection
  // and put a code into the entry line. The remembered selection goes too, as its code may no
  // longer be in the list.
  const QSignalBlocker block(list);
  list->clear();
  for (const std::string& code : model_.list(level)) list->addItem(FromCp1252(code));
  list->setCurrentRow(-1);
  selected_[static_cast<size_t>(level)].reset();
}

void PswMgr::takeSelection(int level) {
  QListWidget* list = lists_[static_cast<size_t>(level)];
  QListWidgetItem* item = list->currentItem();
  // There is no current item when the row is -1; the entry line then keeps its text.
  if (!item) return;
  const std::string code = ToCp1252(item->text());
  selected_[static_cast<size_t>(level)] = code;
  // setText does not emit textEdited, so copying a code into the entry line does not run
  // entryEdited.
  edits_[static_cast<size_t>(level)]->setText(item->text());
}

// Emptying the entry line by hand deletes the code that was selected in the list: pick a code,
// erase its text, and it is removed. Without a remembered selection an empty line changes nothing.
void PswMgr::entryEdited(int level) {
  QLineEdit* edit = edits_[static_cast<size_t>(level)];
  FilterCodeField(edit);
  auto& selected = selected_[static_cast<size_t>(level)];
  if (edit->text().isEmpty() && selected) {
    // The removal has to come before refresh, which resets the optional that selected refers to.
    model_.remove(level, *selected);
    refresh(level);
  }
}

// A null widget, as when no widget has the focus, matches none of the stored pointers and gives
// -1.
int PswMgr::levelOf(QObject* widget) const {
  for (int level = 0; level < kManagerLevels; ++level) {
    if (widget == edits_[static_cast<size_t>(level)] || widget == lists_[static_cast<size_t>(level)]) return level;
  }
  return -1;
}

bool PswMgr::eventFilter(QObject* watched, QEvent* event) {
  const int level = levelOf(watched);
  // Remembered so that Enter pressed elsewhere in the dialog still adds to the level used last.
  if (level >= 0 && event->type() == QEvent::FocusIn) lastLevel_ = level;
  if (level >= 0 && event->type() == QEvent::FocusOut) {
    // Leaving the level's entry line and list forgets the selection.
    QWidget* next = QApplication::focusWidget();
    // Going from a level's list to its own entry line keeps the selection, which deleting by
    // emptying the line depends on.
    if (levelOf(next) != level) {
      selected_[static_cast<size_t>(level)].reset();
      const QSignalBlocker block(lists_[static_cast<size_t>(level)]);
      lists_[static_cast<size_t>(level)]->setCurrentRow(-1);
    }
  }
  if (level >= 0 && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      addFromEntry();
      // Consuming the key keeps it from travelling on to keyPressEvent, which would run the add a
      // second time.
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Handles Enter that arrives from a widget outside the levels, and keeps it from QDialog, which
// would look for a default button.
void PswMgr::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    addFromEntry();
    return;
  }
  QDialog::keyPressEvent(event);
}

// Does nothing until some level has had the focus, or while that level is disabled. If the model
// refuses the text, it stays in the line for correction.
void PswMgr::addFromEntry() {
  if (lastLevel_ < 0) return;
  QLineEdit* edit = edits_[static_cast<size_t>(lastLevel_)];
  if (!edit->isEnabled()) return;
  if (model_.add(lastLevel_, ToCp1252(edit->text()))) {
    edit->clear();
    refresh(lastLevel_);
  }
}

// Here a new master code goes into the model, whose save runs at Ok; the creation branch of
// RunPasswordManagerCommand calls StoreNewMasterCode instead.
void PswMgr::newMasterCode() {
  PswCreate create(this);
  if (create.exec() == QDialog::Accepted) model_.setNewMasterCode(create.m_code);
  std::fill(create.m_code.begin(), create.m_code.end(), '*');
}

void PswMgr::ok() {
  const std::string message = model_.save();
  if (!message.empty()) QMessageBox::critical(this, QStringLiteral("Error Message"), QString::fromLatin1(message.c_str()));
  accept();
}

void RunPasswordManagerCommand(QWidget* parent) {
  switch (StartPasswordCommand()) {
    case PasswordCommand::Nothing:
      return;
    case PasswordCommand::EnterThenManager: {
      PswEnter enter(parent);
      if (enter.exec() != QDialog::Accepted) return;
      PswMgr manager(parent);
      manager.exec();
      return;
    }
    case PasswordCommand::CreateMaster: {
      PswCreate create(parent);
      if (create.exec() == QDialog::Accepted) StoreNewMasterCode(create.m_code);
      std::fill(create.m_code.begin(), create.m_code.end(), '*');
      return;
    }
  }
}
