#pragma once
// The password manager's dialogs, thin over the model of
// app/access/password_codes.h:
// - PswCreate "Create Pass Word Code": a new master code and its confirmation;
// - PswEnter "Enter Pass Word Code": the master code before the manager opens;
// - PswMgr "Pass Word Manager Setup": the code lists of levels 0..5 and their
//   Disable boxes. Enter adds the entry line's text to its list; it never
//   presses "Ok".
//
// Object names: "1" Ok, "2" Cancel; PswCreate "code", "confirm", "message";
// PswEnter "code"; PswMgr "edit<level>", "list<level>", "disable<level>",
// "newMaster".

#include <QDialog>
#include <QString>
#include <array>
#include <optional>
#include <string>

#include "app/access/password_codes.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// Removes every character that is not a letter, a digit, '@' or a blank from
// the field at once, keeping the cursor at the end.
void FilterCodeField(QLineEdit* field);

class PswCreate : public QDialog {
 public:
  explicit PswCreate(QWidget* parent = nullptr);

  // The new master code (plain) after "Ok".
  std::string m_code;

 private:
  void ok();

  QLineEdit* code_;
  QLineEdit* confirm_;
  QLabel* message_;
};

class PswEnter : public QDialog {
 public:
  explicit PswEnter(QWidget* parent = nullptr);

 private:
  void ok();

  QLineEdit* code_;
};

class PswMgr : public QDialog {
 public:
  explicit PswMgr(QWidget* parent = nullptr);

  PasswordManagerModel& model() { return model_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void refresh(int level);
  void entryEdited(int level);
  void takeSelection(int level);
  void addFromEntry();
  void newMasterCode();
  void ok();
  int levelOf(QObject* widget) const;

  PasswordManagerModel model_;
  std::array<QLineEdit*, kManagerLevels> edits_{};
  std::array<QListWidget*, kManagerLevels> lists_{};
  std::array<QCheckBox*, kManagerLevels> disables_{};
  std::array<std::optional<std::string>, kManagerLevels> selected_{};
  int lastLevel_ = -1;
  bool opened_ = false;
};

// The main window's password-manager command: nothing when "ORV6.BIN" is
// missing or not valid; PswEnter and then PswMgr when a master code is set;
// else PswCreate, whose code is stored at once.
void RunPasswordManagerCommand(QWidget* parent);
