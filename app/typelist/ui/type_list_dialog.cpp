/*
 * Lets the user pick a type from a list or type its name, and hands back the name padded with
 * blanks. RunTypeListDialog fills the public members, and the first show event copies them into
 * the widgets. List choices, loss of focus and Ok all write the same outcome letter, m_result,
 * which decides at the end whether there is a name to return. Accepting the dialog is not enough,
 * since Ok also closes it when the name is not valid.
 */
#include "app/typelist/ui/type_list_dialog.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cmath>

#include "app/host/ui/qt_text.h"
#include "app/host/ui/shared_dialogs.h"
#include "data/type_list.h"

namespace {

// One length for the edit field, the name column at the start of a list line and the padded
// result; the three have to agree.
constexpr int kNameLen = 12;

// Layout units become pixels at fixed factors: a width of 50 gives 75 pixels, a height of 200
// gives 325.
int DuX(int units) { return static_cast<int>(std::lround(units * 1.5)); }
int DuY(int units) { return static_cast<int>(std::lround(units * 1.625)); }
QRect DuRect(int x, int y, int w, int h) { return QRect(DuX(x), DuY(y), DuX(w), DuY(h)); }

// "ABC" gets nine blanks behind it; a longer name is cut to twelve characters.
QString Padded(QString name) {
  name.truncate(kNameLen);
  return name.leftJustified(kNameLen, QLatin1Char(' '));
}

QString TrimmedRight(QString text) {
  while (!text.isEmpty() && text.back() == QLatin1Char(' ')) text.chop(1);
  return text;
}

}  // namespace

TypeList::TypeList(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowSystemMenuHint);
  setWindowIcon(StationIcon());
  setFixedSize(DuX(219), DuY(200));

  auto* typeLabel = new QLabel(QStringLiteral("Type"), this);
  typeLabel->setGeometry(DuRect(7, 9, 40, 8));
  type_ = new QLineEdit(this);
  type_->setObjectName(QStringLiteral("1072"));
  type_->setMaxLength(kNameLen);
  type_->setGeometry(DuRect(50, 7, 80, 12));
  // The focus loss of the field reaches the dialog through this filter.
  type_->installEventFilter(this);

  auto* memoLabel = new QLabel(QStringLiteral("Description"), this);
  memoLabel->setGeometry(DuRect(7, 26, 60, 8));
  list_ = new QListWidget(this);
  list_->setObjectName(QStringLiteral("1071"));
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list_->setGeometry(DuRect(7, 36, 205, 136));
  QFont fixed(QStringLiteral("Courier New"));
  fixed.setStyleHint(QFont::TypeWriter);
  list_->setFont(fixed);

  ok_ = new QPushButton(QStringLiteral("Ok"), this);
  ok_->setObjectName(QStringLiteral("1"));
  ok_->setGeometry(DuRect(7, 179, 50, 14));
  ok_->setDefault(true);
  ok_->setAutoDefault(true);
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  cancel_->setObjectName(QStringLiteral("2"));
  cancel_->setGeometry(DuRect(162, 179, 50, 14));
  cancel_->setAutoDefault(false);
  default_ = new QPushButton(QStringLiteral("Default"), this);
  default_->setObjectName(QStringLiteral("1765"));
  default_->setGeometry(DuRect(85, 179, 50, 14));
  default_->setEnabled(false);
  default_->hide();

  connect(list_, &QListWidget::currentRowChanged, this, [this](int row) { takeLine(row); });
  // Clicking the row that is already current does not change the row, so this second connection
  // brings its name back after the field was edited.
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { takeLine(list_->row(item)); });
  connect(ok_, &QPushButton::clicked, this, [this] { ok(); });
  connect(cancel_, &QPushButton::clicked, this, [this] { reject(); });
}

void TypeList::showEvent(QShowEvent* event) {
  // A later show event must not fill again, or it would overwrite what the user has entered.
  if (!filled_) fill();
  QDialog::showEvent(event);
}

void TypeList::fill() {
  filled_ = true;
  setWindowTitle(m_caption);
  m_result = 'X';
  // Filling the list and setting the row would otherwise call takeLine and set the outcome to 'C'
  // before the user did anything.
  const QSignalBlocker block(list_);
  list_->clear();
  list_->addItems(m_lines);
  const QString key = Padded(m_preselect);
  for (int row = 0; row < list_->count(); ++row) {
    // Both sides are compared at full column width, so "ABC" does not match a line for "ABCD".
    if (list_->item(row)->text().left(kNameLen).leftJustified(kNameLen, QLatin1Char(' ')) == key) {
      list_->setCurrentRow(row);
      break;
    }
  }
  type_->setText(TrimmedRight(m_preselect));
  // A preselected name counts as chosen at first, even when no line matched it; the check at focus
  // loss or at Ok can still turn it down.
  if (!m_preselect.trimmed().isEmpty()) m_result = 'C';
  type_->setFocus();
}

void TypeList::takeLine(int row) {
  // The list reports row -1 when it has no current line.
  if (row < 0 || row >= list_->count()) return;
  type_->setText(TrimmedRight(list_->item(row)->text().left(kNameLen)));
  m_result = 'C';
}

void TypeList::checkName() { m_result = IsValidTypeName(ToCp1252(type_->text())) ? 'C' : 'X'; }

bool TypeList::eventFilter(QObject* watched, QEvent* event) {
  // Closing the dialog takes the focus too; the outcome is fixed by then.
  if (watched == type_ && event->type() == QEvent::FocusOut && !closing_) checkName();
  return QDialog::eventFilter(watched, event);
}

void TypeList::ok() {
  // The name is checked here too: Enter leaves the focus in the field.
  checkName();
  // An invalid name leaves m_chosen untouched, yet the dialog still closes as accepted.
  if (m_result == 'C') m_chosen = Padded(type_->text());
  closing_ = true;
  accept();
}

void TypeList::reject() {
  m_result = 'X';
  closing_ = true;
  QDialog::reject();
}

std::optional<std::string> RunTypeListDialog(const std::string& caption, const std::vector<std::string>& lines,
                                             const std::string& preselect, QWidget* parent) {
  TypeList dialog(parent);
  dialog.m_caption = FromCp1252(caption);
  for (const std::string& line : lines) dialog.m_lines << FromCp1252(line);
  dialog.m_preselect = FromCp1252(preselect);
  const int code = dialog.exec();
  // Both tests are needed: Ok with an invalid name gives Accepted together with 'X'.
  if (code != QDialog::Accepted || dialog.m_result != 'C') return std::nullopt;
  return ToCp1252(dialog.m_chosen);
}
