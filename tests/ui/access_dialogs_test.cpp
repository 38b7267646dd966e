/*
 * Drives the key code dialog and the password manager through simulated keys and clicks. The key
 * code dialog blocks its caller, so its actions are queued on a timer before the call; the manager
 * is shown without blocking and is driven directly. The manager's tests work in a temporary start
 * folder, where they can check when the level code file appears.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

#include "app/access/key_codes.h"
#include "app/access/password_codes.h"
#include "app/access/ui/key_id_dialog.h"
#include "app/access/ui/password_dialogs.h"
#include "data/app_files.h"
#include "support/temp_folder.h"

namespace {

// Runs `act` on the modal dialog once it is up.
void WhenModalOpens(std::function<void(QWidget*)> act, int triesLeft = 200) {
  // Queue this before the blocking call: the timer fires inside the dialog's own event loop. The
  // action has to close the dialog, or that call does not return.
  QTimer::singleShot(10, qApp, [act, triesLeft] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
      act(modal);
    } else if (triesLeft > 0) {
      // Each retry waits another 10 ms, so with 200 retries the failure is reported after about 2
      // seconds.
      WhenModalOpens(act, triesLeft - 1);
    } else {
      ADD_FAILURE() << "no dialog opened";
    }
  });
}

// Finds a child by its Qt object name, so the tests depend on names such as "code" or "edit0"
// staying unchanged in the dialogs.
template <typename T>
T* Child(QWidget* d, const char* name) {
  T* child = d->findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(child, nullptr) << name;
  return child;
}

TEST(KeyIdDialogTest, ReturnsTheTypedCodeOnOkAndNoneOnCancel) {
  QString caption, prompt;
  bool hidden = false;
  WhenModalOpens([&](QWidget* d) {
    caption = d->windowTitle();
    prompt = Child<QLabel>(d, "prompt")->text();
    QLineEdit* field = Child<QLineEdit>(d, "code");
    hidden = field->echoMode() == QLineEdit::Password;
    // Of these 16 letters the field keeps the first 12, "a" to "l", which is the result expected
    // below.
    QTest::keyClicks(field, "abcdefghijklmnop");  // more than the 12 allowed
    QTest::keyClick(field, Qt::Key_Return);       // OK is the default button
  });
  EXPECT_EQ(RunKeyIdDialog("Enter your Setup key code:", nullptr, 12), std::optional<std::string>("abcdefghijkl"));
  EXPECT_EQ(caption, QStringLiteral("Secure Manager"));
  EXPECT_EQ(prompt, QStringLiteral("Enter your Setup key code:"));
  EXPECT_TRUE(hidden);

  WhenModalOpens([](QWidget* d) {
    QTest::keyClicks(Child<QLineEdit>(d, "code"), "secret");
    Child<QPushButton>(d, "2")->click();
  });
  EXPECT_EQ(RunKeyIdDialog("Enter your ID code:", nullptr, 24), std::nullopt);

  // Accepting an empty field gives an empty string, which callers can tell apart from the nullopt
  // of a cancel.
  WhenModalOpens([](QWidget* d) { Child<QPushButton>(d, "1")->click(); });
  EXPECT_EQ(RunKeyIdDialog("Enter your ID code:", nullptr, 24), std::optional<std::string>(""));
}

// A station with the master code "MASTER1" and no level codes yet.
class PswMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_StartFolder = folder.path().string();
    ResetAccessState();
    // The brace list keeps the zero bytes; a plain string literal would end at the first one.
    std::string b = {11, 0, 0, 0, 10, 0, 26, 0, 24, 0};
    for (int i = 0; i < 24; ++i) b.push_back(static_cast<char>(i));
    folder.write(kMasterCodeFile, b);
    StoreNewMasterCode("MASTER1");
  }
  void TearDown() override { ResetAccessState(); }

  // Being a member, the folder is made and entered before SetUp and removed only after TearDown.
  TempFolder folder{true};
};

TEST_F(PswMgrTest, EnterAddsToTheFocusedListAndNeverSaves) {
  PswMgr manager;
  manager.show();
  // Focus and key events need an active, exposed window, so both are settled before typing.
  QApplication::setActiveWindow(&manager);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&manager));

  QLineEdit* edit0 = Child<QLineEdit>(&manager, "edit0");
  QListWidget* list0 = Child<QListWidget>(&manager, "list0");
  edit0->setFocus();
  // The field drops "#", so four key presses leave three characters.
  QTest::keyClicks(edit0, "ab#c");
  EXPECT_EQ(edit0->text(), QStringLiteral("abc"));
  QTest::keyClick(edit0, Qt::Key_Return);  // 3 characters: not added
  EXPECT_EQ(list0->count(), 0);
  // The rejected text stayed in the field, so one more letter completes "abcd"; four characters
  // are accepted and the field is cleared.
  QTest::keyClicks(edit0, "d");
  QTest::keyClick(edit0, Qt::Key_Return);
  ASSERT_EQ(list0->count(), 1);
  EXPECT_EQ(list0->item(0)->text(), QStringLiteral("abcd"));
  EXPECT_EQ(edit0->text(), QString());
  EXPECT_TRUE(manager.isVisible());
  EXPECT_FALSE(folder.exists(kLevelCodeFile));

  // Selecting the code and erasing the entry line deletes it.
  list0->setFocus();
  // Selecting a row copies its code into the entry line, which links the two for the erase that
  // follows.
  list0->setCurrentRow(0);
  EXPECT_EQ(edit0->text(), QStringLiteral("abcd"));
  edit0->setFocus();
  edit0->selectAll();
  QTest::keyClick(edit0, Qt::Key_Backspace);
  EXPECT_EQ(list0->count(), 0);

  // Disable greys the level's list; User ID has no box.
  QCheckBox* disable3 = Child<QCheckBox>(&manager, "disable3");
  disable3->click();
  EXPECT_FALSE(Child<QListWidget>(&manager, "list3")->isEnabled());
  EXPECT_EQ(g_LevelDisabled[3], 1);
  EXPECT_EQ(manager.findChild<QCheckBox*>(QStringLiteral("disable1")), nullptr);

  // Button "1" closes the manager and writes the file, which the earlier Enter key had not done.
  Child<QPushButton>(&manager, "1")->click();
  EXPECT_FALSE(manager.isVisible());
  EXPECT_TRUE(folder.exists(kLevelCodeFile));
  LevelLists lists;
  // Clears the flag in memory first, so the 1 checked after loading must have come from the saved
  // file.
  g_LevelDisabled[3] = 0;
  EXPECT_EQ(LoadLevelCodes(lists), 0);
  EXPECT_EQ(g_LevelDisabled[3], 1);
}

}  // namespace
