/*
 * Asks for one masked code in a modal dialog and hands it back as Windows-1252 bytes. The caller
 * sets the prompt and the length limit on the dialog object first; showing it copies both into the
 * widgets and empties the field and the code. Leaving the field or pressing OK copies the text
 * into the code, and rejecting empties both, so a value comes back only after acceptance.
 */
#include "app/access/ui/key_id_dialog.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "app/host/ui/qt_text.h"
#include "app/host/ui/shared_dialogs.h"

namespace {

// Layout units become pixels by fixed factors, rounded to the nearest: 7 units across give 11
// pixels, 10 units down give 16.
int DuX(int units) { return static_cast<int>(std::lround(units * 1.5)); }
int DuY(int units) { return static_cast<int>(std::lround(units * 1.625)); }
QRect DuRect(int x, int y, int w, int h) { return QRect(DuX(x), DuY(y), DuX(w), DuY(h)); }

}  // namespace

KeyId::KeyId(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Secure Manager"));
  setWindowIcon(StationIcon());
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowSystemMenuHint);
  setFixedSize(DuX(230), DuY(62));

  prompt_ = new QLabel(this);
  prompt_->setObjectName(QStringLiteral("prompt"));
  prompt_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  prompt_->setGeometry(DuRect(7, 12, 130, 10));

  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("code"));
  field_->setEchoMode(QLineEdit::Password);
  field_->setGeometry(DuRect(142, 10, 80, 13));
  field_->installEventFilter(this);

  ok_ = new QPushButton(QStringLiteral("OK"), this);
  ok_->setObjectName(QStringLiteral("1"));
  ok_->setGeometry(DuRect(40, 38, 50, 14));
  ok_->setDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("2"));
  cancel_->setGeometry(DuRect(140, 38, 50, 14));
  cancel_->setAutoDefault(false);

  connect(ok_, &QPushButton::clicked, this, [this] { accept(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

void KeyId::showEvent(QShowEvent* event) {
  prompt_->setText(m_prompt);
  field_->setMaxLength(m_maxLength);
  field_->clear();
  m_code.clear();
  field_->setFocus();
  QDialog::showEvent(event);
}

bool KeyId::eventFilter(QObject* watched, QEvent* event) {
  // The event is only observed and still passed on, so the line edit does its own focus handling.
  if (watched == field_ && event->type() == QEvent::FocusOut) m_code = field_->text().left(m_maxLength);
  return QDialog::eventFilter(watched, event);
}

void KeyId::accept() {
  m_code = field_->text().left(m_maxLength);
  QDialog::accept();
}

// Escape and the title bar's close button also end here, since QDialog routes both through reject.
void KeyId::reject() {
  field_->clear();
  m_code.clear();
  QDialog::reject();
}

std::optional<std::string> RunKeyIdDialog(const std::string& prompt, QWidget* parent, int maxLength) {
  KeyId dialog(parent);
  dialog.m_prompt = FromCp1252(prompt);
  // Zero or a negative limit falls back to 24.
  dialog.m_maxLength = maxLength > 0 ? maxLength : 24;
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  std::string code = ToCp1252(dialog.m_code);
  dialog.m_code.fill(QLatin1Char('*'));
  return code;
}
