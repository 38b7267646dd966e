#pragma once
// The type list: a "Type" edit field over the list of the types of the
// set-up table ("TYPE   MEMO" lines), "Ok" and "Cancel". Choosing a line puts
// its name into the field; a typed name counts only when it is a valid type
// name, checked when the field loses the focus and again at Ok.

#include <QDialog>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;
class QPushButton;

class TypeList : public QDialog {
 public:
  explicit TypeList(QWidget* parent = nullptr);

  // Set before the dialog is shown.
  QString m_caption;
  QStringList m_lines;
  QString m_preselect;

  // 'C' a type was chosen, 'X' none.
  char m_result = 'X';
  // The chosen name, blank padded to 12 characters (valid when m_result is 'C').
  QString m_chosen;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void reject() override;

 private:
  void fill();
  void takeLine(int row);
  void checkName();
  void ok();

  QLineEdit* type_;
  QListWidget* list_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QPushButton* default_;
  bool filled_ = false;
  bool closing_ = false;
};

// Runs the type list modally; the chosen name (12 characters, blank padded,
// Windows-1252) or none.
std::optional<std::string> RunTypeListDialog(const std::string& caption, const std::vector<std::string>& lines,
                                             const std::string& preselect, QWidget* parent);
