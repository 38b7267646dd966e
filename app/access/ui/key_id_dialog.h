#pragma once
// The code dialog "Secure Manager": a right-aligned prompt, a password-style
// field, OK (the default button) and Cancel. The field's text is taken when
// it loses the focus and again at OK; Cancel empties it.
//
// Object names: "1" OK, "2" Cancel, "prompt" the prompt, "code" the field.

#include <QDialog>
#include <QString>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

class KeyId : public QDialog {
 public:
  explicit KeyId(QWidget* parent = nullptr);

  // Set before the dialog is shown.
  QString m_prompt;
  int m_maxLength = 24;

  // The typed code, as the caller receives it.
  QString m_code;

  void accept() override;
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QLabel* prompt_;
  QLineEdit* field_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

// Runs KeyId modally; the typed code (Windows-1252) on OK, none on Cancel.
// This is the Qt host's askKeyCode.
std::optional<std::string> RunKeyIdDialog(const std::string& prompt, QWidget* parent, int maxLength);
