/*
 * Drives the modal type list with key presses and mouse clicks and checks the name it returns.
 * RunList queues an answer on a timer and then makes the blocking call; the answer runs inside the
 * dialog's loop, finds the widgets by object name and ends the dialog so that the call can return.
 * What the widgets showed is copied into locals of the test and checked after that. A chosen name
 * comes back padded with blanks to twelve characters, and no choice comes back as nullopt.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/typelist/ui/type_list_dialog.h"

namespace {

// Runs `answer` on the type list once it is up; RunTypeListDialog blocks in
// the dialog's own loop meanwhile.
void WhenTypeListOpens(std::function<void(QWidget*)> answer, int triesLeft = 200) {
  // Looks again every 10 ms; 200 retries give the dialog about two seconds before the failure is
  // recorded. The lambda holds a copy of answer because this function returns long before the
  // timer fires.
  QTimer::singleShot(10, qApp, [answer, triesLeft] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && modal->findChild<QLineEdit*>(QStringLiteral("1072"))) {
      answer(modal);
    } else if (triesLeft > 0) {
      WhenTypeListOpens(answer, triesLeft - 1);
    } else {
      ADD_FAILURE() << "the type list did not open";
    }
  });
}

QLineEdit* TypeField(QWidget* d) { return d->findChild<QLineEdit*>(QStringLiteral("1072")); }
QListWidget* List(QWidget* d) { return d->findChild<QListWidget*>(QStringLiteral("1071")); }
QPushButton* Button(QWidget* d, const char* id) { return d->findChild<QPushButton*>(QString::fromLatin1(id)); }

// Tests address these rows by index: BETA is row 1 and MID TYPE row 2. The blank inside MID TYPE
// shows that a name does not end at its first blank.
const std::vector<std::string> kLines = {
    "ALPHA          first                      ",
    "BETA           second                     ",
    "MID TYPE                                  ",
    "ZETA           last                       ",
};

std::optional<std::string> RunList(const std::string& preselect, std::function<void(QWidget*)> answer) {
  // Must come before the call below, which does not return until the dialog has ended.
  WhenTypeListOpens(std::move(answer));
  return RunTypeListDialog("Available Setup's", kLines, preselect, nullptr);
}

// Uses key events instead of setText so that the field's own limits apply. With an empty text
// keyClicks sends nothing, and the field stays as Backspace left it, empty.
void TypeInto(QWidget* d, const QString& text) {
  QLineEdit* field = TypeField(d);
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Backspace);
  QTest::keyClicks(field, text);
}

TEST(TypeListDialogTest, ShowsTheLinesInOrderAndPreselectsTheLastType) {
  QStringList shown;
  int current = -1;
  QString field, caption;
  bool defaultHidden = false;
  auto chosen = RunList("MID TYPE    ", [&](QWidget* d) {
    caption = d->windowTitle();
    for (int i = 0; i < List(d)->count(); ++i) shown << List(d)->item(i)->text();
    current = List(d)->currentRow();
    field = TypeField(d)->text();
    QPushButton* def = Button(d, "1765");
    // A missing button leaves defaultHidden false, so the button has to exist and be both hidden
    // and disabled.
    defaultHidden = def && !def->isVisible() && !def->isEnabled();
    QTest::mouseClick(Button(d, "1"), Qt::LeftButton);
  });
  EXPECT_EQ(caption, "Available Setup's");
  ASSERT_EQ(shown.size(), 4);
  EXPECT_EQ(shown[0].left(5), "ALPHA");
  EXPECT_EQ(shown[3].left(4), "ZETA");
  EXPECT_EQ(current, 2);
  EXPECT_EQ(field, "MID TYPE");
  EXPECT_TRUE(defaultHidden);
  EXPECT_EQ(chosen, std::optional<std::string>("MID TYPE    "));
}

// GONE matches no row, so none is current, yet Enter returns the name with eight blanks added.
TEST(TypeListDialogTest, ALastTypeNoLongerListedIsStillChosen) {
  int current = 0;
  auto chosen = RunList("GONE", [&](QWidget* d) {
    current = List(d)->currentRow();
    QTest::keyClick(TypeField(d), Qt::Key_Return);
  });
  EXPECT_EQ(current, -1);
  EXPECT_EQ(chosen, std::optional<std::string>("GONE        "));
}

TEST(TypeListDialogTest, ClickingALineChoosesItsName) {
  QString field;
  auto chosen = RunList("", [&](QWidget* d) {
    QListWidget* list = List(d);
    // An item view takes its mouse events on the viewport, and visualItemRect gives viewport
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    field = TypeField(d)->text();
    QTest::mouseClick(Button(d, "1"), Qt::LeftButton);
  });
  EXPECT_EQ(field, "BETA");
  EXPECT_EQ(chosen, std::optional<std::string>("BETA        "));
}

// ALPHA is preselected, so nullopt also shows that the earlier name is not used as a fallback. The
// answer does nothing after Enter or Ok, so either of them must end the dialog even for a bad
// name.
TEST(TypeListDialogTest, InvalidOrEmptyNameChoosesNothing) {
  struct Case {
    const char* typed;
    bool byEnter;
  };
  for (const Case& c : {Case{"A*B", true}, Case{"A*B", false}, Case{"A.B", true}, Case{"C:", false},
                        Case{"", true}, Case{"", false}, Case{"   ", true}}) {
    SCOPED_TRACE(std::string(c.typed) + (c.byEnter ? " + Enter" : " + Ok"));
    auto chosen = RunList("ALPHA", [&](QWidget* d) {
      TypeInto(d, QString::fromLatin1(c.typed));
      if (c.byEnter)
        QTest::keyClick(TypeField(d), Qt::Key_Return);
      else
        QTest::mouseClick(Button(d, "1"), Qt::LeftButton);
    });
    EXPECT_EQ(chosen, std::nullopt);
  }
}

// The name is not in kLines and is still accepted, with its case kept: five characters plus seven
// blanks.
TEST(TypeListDialogTest, TypedLowerCaseNameWithABlankIsChosenPadded) {
  for (bool byEnter : {true, false}) {
    auto chosen = RunList("", [&](QWidget* d) {
      TypeInto(d, QStringLiteral("ab cd"));
      if (byEnter)
        QTest::keyClick(TypeField(d), Qt::Key_Return);
      else
        QTest::mouseClick(Button(d, "1"), Qt::LeftButton);
    });
    EXPECT_EQ(chosen, std::optional<std::string>("ab cd       ")) << byEnter;
  }
}

// Sixteen characters are typed and the last four are dropped, which leaves nothing to pad.
TEST(TypeListDialogTest, NameIsAtMostTwelveCharacters) {
  auto chosen = RunList("", [&](QWidget* d) {
    TypeInto(d, QStringLiteral("ABCDEFGHIJKLMNOP"));
    QTest::keyClick(TypeField(d), Qt::Key_Return);
  });
  EXPECT_EQ(chosen, std::optional<std::string>("ABCDEFGHIJKL"));
}

TEST(TypeListDialogTest, CancelAndEscapeChooseNothing) {
  EXPECT_EQ(RunList("ALPHA", [](QWidget* d) { QTest::mouseClick(Button(d, "2"), Qt::LeftButton); }), std::nullopt);
  EXPECT_EQ(RunList("ALPHA", [](QWidget* d) { QTest::keyClick(TypeField(d), Qt::Key_Escape); }), std::nullopt);
  EXPECT_EQ(RunList("ALPHA", [](QWidget* d) { d->close(); }), std::nullopt);
}

}  // namespace
