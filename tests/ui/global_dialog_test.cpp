/*
 * Drives GlobalMenuT420 with synthetic clicks and key presses, then compares what its controls
 * show and what the config file holds after OK or a cancel. A test that needs special settings
 * puts them in with writeConfig or a global before open(), then works on controls found by object
 * name. Text fields are checked at two moments: while typing, and after the focus leaves with Tab.
 * A box that opens inside such a step blocks it, so its answer has to be queued with
 * WhenModalOpens beforehand. Expected file values are padded strings such as "ON ", so they must
 * match to the last space.
 */
#include "app/global/ui/global_dialog.h"

#include <gtest/gtest.h>

#include "app/mode_entry.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/global/global_fixture.h"
#include "data/setup_arrays.h"

namespace fs = std::filesystem;

namespace {

// A control that is absent, or present with another type than T, records a non-fatal failure and
// comes back as null. FAIL() cannot stand here because it returns from a void function only.
template <typename T>
T* W(QWidget* d, const char* name) {
  T* w = d->findChild<T*>(QString::fromLatin1(name));
  if (!w) ADD_FAILURE() << "no control " << name;
  return w;
}

// Runs `answer` on the first visible modal dialog named `name`.
void WhenModalOpens(const QString& name, std::function<void(QWidget*)> answer, int triesLeft = 300) {
  // Call this before the action that opens the dialog: that action blocks in its own event loop,
  // and the timer fires inside that loop. Each look comes 10 ms after the last, so 300 retries
  // give up after about three seconds. The callback is copied from try to try, so anything it
  // captures by reference must live until it has run.
  QTimer::singleShot(10, qApp, [name, answer, triesLeft] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible() && modal->objectName() == name) {
      // The answer has to close the box, otherwise the action that opened it does not return to
      // the test.
      answer(modal);
    } else if (triesLeft > 0) {
      WhenModalOpens(name, answer, triesLeft - 1);
    } else {
      ADD_FAILURE() << "the dialog " << name.toStdString() << " did not open";
    }
  });
}

// Clicks a button on its indicator or label start, which a check box that its
// layout made wide does not take at its middle.
void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2)); }

// The members are public because the free function Enables() and the lambdas in the tests reach
// them from outside the class.
class GlobalDialogTest : public GlobalSettingsFixture {
 public:
  // Creates and shows the dialog, active so that its fields take the focus.
  GlobalMenuT420& open() {
    // The new dialog is built before the assignment destroys the one from an earlier open(), so a
    // pointer to a control of the old dialog must not be kept across this call.
    dialog = std::make_unique<GlobalMenuT420>();
    dialog->show();
    dialog->activateWindow();
    // Focus changes, and with them the checks made on leaving a field, work reliably only in the
    // active window, so the wait comes before any typing.
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    return *dialog;
  }
  template <typename T>
  T* w(const char* name) { return W<T>(dialog.get(), name); }

  // Replaces a field's text by typing, then leaves it with Tab.
  // After a question box the offscreen platform does not give the activation
  // back by itself.
  void activate() {
    // With the dialog already active there is nothing to wait for.
    if (QApplication::activeWindow() == dialog.get()) return;
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  }
  // With leave set to false the focus stays in the field, so a test can see the effect of the
  // keystrokes alone, before the check on leaving has run.
  void typeInto(const char* name, const QString& text, bool leave = true) {
    activate();
    QLineEdit* field = w<QLineEdit>(name);
    field->setFocus();
    field->selectAll();
    // Backspace deletes the whole selection, so an empty text leaves the field truly empty instead
    // of skipping the change.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    if (leave) QTest::keyClick(field, Qt::Key_Tab);
  }
  // Leaves the text untouched, so that only the check on leaving runs. This shows whether a visit
  // without an edit alters the stored value.
  void tabThrough(const char* name) {
    activate();
    QLineEdit* field = w<QLineEdit>(name);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
  }
  // The buttons carry numbers as object names: "1" accepts the dialog and "2" rejects it.
  void clickOk() { Click(w<QPushButton>("1")); }

  // Stays set after the dialog has closed, so that result() and isVisible() can still be read.
  std::unique_ptr<GlobalMenuT420> dialog;
};

// One flag stands for a group of controls that must be enabled together: breaks covers two radio
// buttons, include covers two radio buttons and a check box.
struct EnableState {
  bool extIo, cancelRecord, breaks, include, dataFormat;
};

EnableState Enables(GlobalDialogTest& t) {
  // The first control of a group supplies the flag, and the EXPECT_EQ lines fail if another member
  // of the group differs from it.
  EnableState s{};
  s.extIo = t.w<QCheckBox>("IDC_EXT_IO")->isEnabled();
  s.cancelRecord = t.w<QCheckBox>("IDC_CANCEL_RECORD")->isEnabled();
  s.breaks = t.w<QRadioButton>("IDC_BREAK_ON")->isEnabled();
  EXPECT_EQ(s.breaks, t.w<QRadioButton>("IDC_BREAK_OFF")->isEnabled());
  s.include = t.w<QRadioButton>("IDC_ALL_RESULTS")->isEnabled();
  EXPECT_EQ(s.include, t.w<QRadioButton>("IDC_APPROVED")->isEnabled());
  EXPECT_EQ(s.include, t.w<QCheckBox>("IDC_RELOAD")->isEnabled());
  s.dataFormat = t.w<QComboBox>("IDC_DATA_FORMAT")->isEnabled();
  return s;
}

TEST_F(GlobalDialogTest, DependentControlsAreEnabledByTheirSwitches) {
  // The first two rows have the same keys and differ only in extIoPresent, so they isolate its
  // effect on the IDC_EXT_IO box.
  struct Case {
    const char* name;
    int extIoPresent;
    std::map<std::string, std::string> keys;
    // The values follow the field order of EnableState. In the last row p18 AUT alone enables
    // Cancel Record and the data format, while p11 and p16 OFF keep the break and include groups
    // disabled.
    EnableState expected;
  } cases[] = {
      {"all off", 0, {{"p07", "OFF"}, {"p14", "OFF"}, {"p18", "OFF"}, {"p11", "OFF"}, {"p16", "OFF"}},
       {false, false, false, false, false}},
      {"ext io", 1, {{"p07", "OFF"}, {"p14", "OFF"}, {"p18", "OFF"}, {"p11", "OFF"}, {"p16", "OFF"}},
       {true, false, false, false, false}},
      {"approve on", 1, {{"p07", "ON"}, {"p14", "OFF"}, {"p18", "OFF"}}, {true, true, true, true, false}},
      {"reject aut", 1, {{"p07", "OFF"}, {"p14", "AUT"}, {"p18", "OFF"}}, {true, true, true, true, false}},
      {"results on", 1, {{"p07", "OFF"}, {"p14", "OFF"}, {"p18", "ON"}}, {true, true, true, true, true}},
      {"results aut", 1, {{"p18", "AUT"}, {"p11", "OFF"}, {"p16", "OFF"}}, {true, true, false, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both the global and the config must be in place before open(), since the enables are read
    // straight after it with no further input.
    g_ExtIoPresent = c.extIoPresent;
    writeConfig(c.keys);
    open();
    const EnableState s = Enables(*this);
    EXPECT_EQ(s.extIo, c.expected.extIo);
    EXPECT_EQ(s.cancelRecord, c.expected.cancelRecord);
    EXPECT_EQ(s.breaks, c.expected.breaks);
    EXPECT_EQ(s.include, c.expected.include);
    EXPECT_EQ(s.dataFormat, c.expected.dataFormat);
    // A disabled Cancel Record must also be unticked, so that no tick remains that the user cannot
    // remove.
    if (!c.expected.cancelRecord) {
      EXPECT_FALSE(w<QCheckBox>("IDC_CANCEL_RECORD")->isChecked());
    }
  }
}

TEST_F(GlobalDialogTest, SwitchingTheMasterControlsChangesWhatApplies) {
  // Each switch starts OFF, but p30 is stored ON to show below that Cancel Record does not keep
  // its tick while the store lists are OFF.
  writeConfig({{"p07", "OFF"}, {"p14", "OFF"}, {"p18", "OFF"}, {"p30", "ON"}, {"p11", "OFF"}, {"p13", "OFF"},
               {"p16", "OFF"}, {"p17", "ALL"}, {"p33", "OFF"}});
  open();
  // Chain Off: a Break click cannot reach the disabled buttons.
  Click(w<QRadioButton>("IDC_BREAK_ON"));
  EXPECT_TRUE(w<QRadioButton>("IDC_BREAK_OFF")->isChecked());
  Click(w<QRadioButton>("IDC_CHAIN_ON"));
  EXPECT_TRUE(Enables(*this).breaks);
  Click(w<QRadioButton>("IDC_BREAK_ON"));
  EXPECT_TRUE(w<QRadioButton>("IDC_BREAK_ON")->isChecked());
  Click(w<QRadioButton>("IDC_CHAIN_OFF"));
  EXPECT_FALSE(Enables(*this).breaks);
  EXPECT_TRUE(w<QRadioButton>("IDC_BREAK_ON")->isChecked()) << "the stored choice is kept";

  Click(w<QCheckBox>("IDC_STATISTICS"));
  EXPECT_TRUE(Enables(*this).include);
  Click(w<QRadioButton>("IDC_APPROVED"));
  Click(w<QCheckBox>("IDC_RELOAD"));
  // Switching statistics off only disables the include group. The choices made in it survive,
  // which is why OK still writes p17 as "PASS" and p33 as "ON ".
  Click(w<QCheckBox>("IDC_STATISTICS"));
  EXPECT_FALSE(Enables(*this).include);
  EXPECT_TRUE(w<QRadioButton>("IDC_APPROVED")->isChecked());
  EXPECT_TRUE(w<QCheckBox>("IDC_RELOAD")->isChecked());

  // Cancel Record can be ticked once a store list is on, and is cleared when all are OFF again.
  QCheckBox* cancelRecord = w<QCheckBox>("IDC_CANCEL_RECORD");
  // The file said p30 ON, yet with p07, p14 and p18 all OFF the box comes up unticked.
  EXPECT_FALSE(cancelRecord->isChecked());
  // setCurrentIndex emits currentIndexChanged but not activated, so the dialog must react to the
  // change itself and not just to a choice made by the user.
  w<QComboBox>("IDC_STORE_APPROVE")->setCurrentIndex(kStoreOn);
  EXPECT_TRUE(cancelRecord->isEnabled());
  Click(cancelRecord);
  EXPECT_TRUE(cancelRecord->isChecked());
  w<QComboBox>("IDC_STORE_RESULTS")->setCurrentIndex(kStoreAut);
  EXPECT_TRUE(Enables(*this).dataFormat);
  // The reject list has been OFF since the start, so Cancel Record loses its last support only
  // when both of these lists are back at OFF.
  w<QComboBox>("IDC_STORE_APPROVE")->setCurrentIndex(kStoreOff);
  w<QComboBox>("IDC_STORE_RESULTS")->setCurrentIndex(kStoreOff);
  EXPECT_FALSE(cancelRecord->isEnabled());
  EXPECT_FALSE(cancelRecord->isChecked());
  EXPECT_FALSE(Enables(*this).dataFormat);
  w<QComboBox>("IDC_STORE_APPROVE")->setCurrentIndex(kStoreOn);
  // The earlier clearing must not be undone when a list comes on again: had the tick returned by
  // itself, this click would remove it and p30 would be written as "OFF".
  Click(cancelRecord);
  clickOk();
  EXPECT_EQ(writtenKeys().at("p30"), "ON ");
  EXPECT_EQ(writtenKeys().at("p13"), "ON ");
  EXPECT_EQ(writtenKeys().at("p17"), "PASS");
  EXPECT_EQ(writtenKeys().at("p33"), "ON ");
}

TEST_F(GlobalDialogTest, TabbingThroughTheRsFieldKeepsTheCode) {
  // The code is not the shown number times 100: elsewhere in these tests 2.05 is written as 204
  // and 10.0 as 999. A careless trip from code to text and back could therefore shift it by one,
  // which this loop would catch.
  for (int code : {2, 28, 204, 457, 998, 999}) {
    SCOPED_TRACE(code);
    writeConfig({{"p42", std::to_string(code)}});
    open();
    tabThrough("IDC_RS");
    tabThrough("IDC_OUTPUT_VOLTS");
    clickOk();
    EXPECT_EQ(writtenKeys().at("p42"), std::to_string(code));
    // The field shows 2.50 but the file keeps three decimals, and passing through the field must
    // not change the value.
    EXPECT_EQ(writtenKeys().at("p40"), "2.500");
  }
}

TEST_F(GlobalDialogTest, RsEntriesAtAndPastTheirEnds) {
  open();
  QLineEdit* rs = w<QLineEdit>("IDC_RS");
  EXPECT_EQ(rs->text(), "0.50");
  typeInto("IDC_RS", "1x", false);
  EXPECT_EQ(rs->text(), "1") << "a character other than a digit or '.' is removed at once";
  // Values outside the range move to the nearest end, 0.03 or 10.0. The number of decimals drops
  // from two to one at 10. The entry .125 lies exactly between 0.12 and 0.13 and must show 0.13,
  // whereas printf under the default rounding mode would give 0.12.
  struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"0.01", "0.03"}, {"0.03", "0.03"}, {"12", "10.0"}, {"10", "10.0"}, {"0.5", "0.50"}, {".125", "0.13"},
               {"9.99", "9.99"}};
  for (const auto& c : cases) {
    typeInto("IDC_RS", c.typed);
    EXPECT_EQ(rs->text(), c.shown) << c.typed;
  }
  // Typing stops at four characters. The range is not applied yet, because the field has not been
  // left.
  typeInto("IDC_RS", "12345", false);
  EXPECT_EQ(rs->text(), "1234");
  typeInto("IDC_RS", "12");
  clickOk();
  // The entry 12 became 10.0 when the field was left, and 10.0 is stored as code 999.
  EXPECT_EQ(writtenKeys().at("p42"), "999");
}

TEST_F(GlobalDialogTest, VoltageEntriesAtAndPastTheirEnds) {
  open();
  QLineEdit* volts = w<QLineEdit>("IDC_OUTPUT_VOLTS");
  EXPECT_EQ(volts->text(), "2.50");
  // The order of the rows matters, as a refused entry brings back the last accepted value: 150
  // returns to 2.50, but 101 returns to 100 because 100 was accepted just before. Accepted values
  // are shown with three significant digits, so 12.345 becomes 12.3.
  struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"150", "2.50"}, {"2.5", "2.50"}, {"100", "100"},  {"101", "100"},   {"0.316", "0.316"},
               {"0.3", "0.316"}, {"7,5", "0.316"}, {"", "0.316"}, {"12.345", "12.3"}};
  for (const auto& c : cases) {
    typeInto("IDC_OUTPUT_VOLTS", c.typed);
    EXPECT_EQ(volts->text(), c.shown) << c.typed;
  }
  clickOk();
  // The rounded value on show is what gets stored, not the 12.345 that was typed.
  EXPECT_EQ(writtenKeys().at("p40"), "12.300");
}

TEST_F(GlobalDialogTest, FolderFieldFiltersEachKeystroke) {
  open();
  QLineEdit* ref = w<QLineEdit>("IDC_PATH_REFERENCE");
  typeInto("IDC_PATH_REFERENCE", "12", false);
  EXPECT_EQ(ref->text(), "") << "a folder must begin with '/'";
  QTest::keyClicks(ref, "/a:b\\c  d&");
  // The colon, the backslash, the ampersand and the second of the two spaces are dropped, the rest
  // stays in order.
  EXPECT_EQ(ref->text(), "/abc d");
  ref->setCursorPosition(2);
  QTest::keyClicks(ref, "x:");
  EXPECT_EQ(ref->text(), "/axbc d");
  // The x typed at position 2 moves the cursor to 3. Removing the colon must then leave it there,
  // although replacing a line edit's text with setText would send it to the end.
  EXPECT_EQ(ref->cursorPosition(), 3);
}

TEST_F(GlobalDialogTest, AMissingFolderIsOfferedForCreationAndCreated) {
  open();
  // Neither "made" nor "deep" exists yet, so both levels have to be created.
  const std::string made = station() + "made/deep";
  QString asked, caption;
  // Queued first, because the box opens while typeInto is still handling its Tab. The captured
  // strings are locals of this test and outlive the box, since typeInto returns only after it has
  // closed.
  WhenModalOpens("GlobalPath", [&](QWidget* path) {
    caption = path->windowTitle();
    QListWidget* list = W<QListWidget>(path, "IDC_PATH_LIST");
    // With any other number of rows asked stays empty, and the comparison below fails.
    if (list && list->count() == 1) asked = list->item(0)->text();
    Click(W<QPushButton>(path, "1"));
  });
  typeInto("IDC_PATH_DATA", QString::fromStdString(made));
  EXPECT_EQ(caption, "Create Path");
  // The closing '/' is added before the question is asked, so the box and the field name the same
  // folder.
  EXPECT_EQ(asked.toStdString(), made + "/");
  EXPECT_TRUE(fs::is_directory(made));
  EXPECT_EQ(w<QLineEdit>("IDC_PATH_DATA")->text().toStdString(), made + "/");

  // Cancel in "Create Path" puts the stored folder back.
  WhenModalOpens("GlobalPath", [](QWidget* path) { Click(W<QPushButton>(path, "2")); });
  typeInto("IDC_PATH_RESULTS", QString::fromStdString(station() + "declined"));
  EXPECT_EQ(w<QLineEdit>("IDC_PATH_RESULTS")->text(), "/results/");
  EXPECT_FALSE(fs::exists(station() + "declined"));

  // A relative folder is undone without a question.
  typeInto("IDC_PATH_REFERENCE", "/", false);
  // Typing cannot produce a text without the leading '/', so setText puts one in directly.
  w<QLineEdit>("IDC_PATH_REFERENCE")->setText("relative");
  // No answer is queued here, so a question box would block the test instead of passing unnoticed.
  tabThrough("IDC_PATH_REFERENCE");
  EXPECT_EQ(w<QLineEdit>("IDC_PATH_REFERENCE")->text(), "/ref/");

  clickOk();
  EXPECT_EQ(writtenKeys().at("p03"), made + "/");
  EXPECT_EQ(writtenKeys().at("p32"), "/results/");
}

TEST_F(GlobalDialogTest, BrowseTakesAnAbsoluteFolder) {
  open();
  // One answer is used for each click, in this order: an absolute folder that gains its closing
  // '/', then a relative one and a cancelled choice that must both leave the field as it is.
  ui.folderAnswers = {std::string("/chosen/place"), std::string("relative"), std::nullopt};
  Click(w<QPushButton>("IDC_BROWSE_RESULTS"));
  EXPECT_EQ(w<QLineEdit>("IDC_PATH_RESULTS")->text(), "/chosen/place/");
  Click(w<QPushButton>("IDC_BROWSE_RESULTS"));
  Click(w<QPushButton>("IDC_BROWSE_RESULTS"));
  EXPECT_EQ(w<QLineEdit>("IDC_PATH_RESULTS")->text(), "/chosen/place/");
  clickOk();
  EXPECT_EQ(writtenKeys().at("p32"), "/chosen/place/");
}

// The file after OK holds what the controls showed when OK was pressed.
TEST_F(GlobalDialogTest, OkWritesExactlyTheSettingsShown) {
  // Set by hand so that the check after OK can show that the dialog clears it.
  g_SetupAccess = 1;
  open();
  // A click flips each box whatever its stored state was, so the expected values are read from the
  // controls and not written out.
  for (const char* box : {"IDC_EXT_IO", "IDC_REPEAT_BY_REJ", "IDC_GRAPH_APPROVE", "IDC_GRAPH_REJECT", "IDC_GRAPH_DELAY",
                          "IDC_USER_ID", "IDC_PASSWORD", "IDC_LOCK", "IDC_SCALE_AUTO"}) {
    Click(w<QCheckBox>(box));
  }
  w<QComboBox>("IDC_STORE_RESULTS")->setCurrentIndex(kStoreOn);
  w<QComboBox>("IDC_STORE_REJECT")->setCurrentIndex(kStoreOff);
  w<QComboBox>("IDC_DATA_FORMAT")->setCurrentIndex(kFormatDbf);
  w<QComboBox>("IDC_CHAIN_DELAY")->setCurrentIndex(5);
  Click(w<QRadioButton>("IDC_CHAIN_OFF"));
  typeInto("IDC_RS", "2.05");
  typeInto("IDC_OUTPUT_VOLTS", "0.5");
  // The field ends up empty, so p02 is expected as station() and not as the text on show.
  typeInto("IDC_PATH_REFERENCE", "", false);  // the station folder
  Click(w<QPushButton>("IDC_TEST_SIGNAL"));
  EXPECT_EQ(w<QPushButton>("IDC_TEST_SIGNAL")->text(), "Off");

  auto sw = [this](const char* name) { return std::string(w<QAbstractButton>(name)->isChecked() ? "ON " : "OFF"); };
  // Indexed by the position in the combo box, so the order must match kStoreOff, kStoreOn and
  // kStoreAut.
  static const char* kStore[] = {"OFF", "ON ", "AUT"};
  // Filled before OK is clicked, so that it records the controls as they stood at that moment.
  // Padding is part of the value: delay index 5 becomes "5" and four spaces.
  std::map<std::string, std::string> shown = {
      {"p00", sw("IDC_GRAPH_APPROVE")},
      {"p01", sw("IDC_GRAPH_REJECT")},
      {"p02", station()},
      {"p03", w<QLineEdit>("IDC_PATH_DATA")->text().toStdString()},
      {"p04", w<QCheckBox>("IDC_EXT_IO")->isChecked() ? "EXT" : "KEY"},
      {"p07", kStore[w<QComboBox>("IDC_STORE_APPROVE")->currentIndex()]},
      {"p08", sw("IDC_SCALE_AUTO")},
      {"p11", sw("IDC_CHAIN_ON")},
      {"p12", std::to_string(w<QComboBox>("IDC_CHAIN_DELAY")->currentIndex()) + "    "},
      {"p13", sw("IDC_BREAK_ON")},
      {"p14", kStore[w<QComboBox>("IDC_STORE_REJECT")->currentIndex()]},
      {"p15", sw("IDC_USER_ID")},
      {"p16", sw("IDC_STATISTICS")},
      {"p17", w<QRadioButton>("IDC_APPROVED")->isChecked() ? "PASS" : "ALL "},
      {"p18", kStore[w<QComboBox>("IDC_STORE_RESULTS")->currentIndex()]},
      {"p19", w<QComboBox>("IDC_DATA_FORMAT")->currentText().toStdString()},
      {"p21", sw("IDC_PASSWORD")},
      {"p30", sw("IDC_CANCEL_RECORD")},
      {"p32", w<QLineEdit>("IDC_PATH_RESULTS")->text().toStdString()},
      {"p33", sw("IDC_RELOAD")},
      {"p34", sw("IDC_GRAPH_DELAY")},
      {"p40", FormatFixed(ParseConfigNumber(w<QLineEdit>("IDC_OUTPUT_VOLTS")->text().toStdString()), 3, 3)},
      {"p42", std::to_string(RsCodeFromText(w<QLineEdit>("IDC_RS")->text().toStdString()))},
      {"p57", sw("IDC_LOCK")},
      {"p67", sw("IDC_REPEAT_BY_REJ")},
  };
  clickOk();
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(g_SetupAccess, 0);
  const auto keys = writtenKeys();
  for (const auto& [key, value] : shown) EXPECT_EQ(keys.at(key), value) << key;
  // The expected p42 above comes from RsCodeFromText itself, so a mistake in that function would
  // cancel out. The literals pin the result: 2.05 gives 204, the ticked box gives EXT, and the
  // chain is off.
  EXPECT_EQ(keys.at("p42"), "204");
  EXPECT_EQ(keys.at("p04"), "EXT");
  EXPECT_EQ(keys.at("p11"), "OFF");
}

TEST_F(GlobalDialogTest, CancelCloseAndEscapeLeaveTheFileAsItWas) {
  // Compares raw bytes, so even a rewrite with equal settings but another layout would be noticed.
  const std::string before = configBytes();
  const std::function<void(GlobalDialogTest&)> ways[] = {
      [](GlobalDialogTest& t) { Click(t.w<QPushButton>("2")); },
      [](GlobalDialogTest& t) { t.dialog->close(); },
      [](GlobalDialogTest& t) { QTest::keyClick(t.w<QCheckBox>("IDC_USER_ID"), Qt::Key_Escape); },
  };
  for (const auto& way : ways) {
    open();
    Click(w<QCheckBox>("IDC_USER_ID"));
    w<QComboBox>("IDC_STORE_RESULTS")->setCurrentIndex(kStoreAut);
    typeInto("IDC_RS", "3.3");
    typeInto("IDC_OUTPUT_VOLTS", "7");
    // This folder exists, so leaving the field raises no question that would block the loop.
    typeInto("IDC_PATH_DATA", QString::fromStdString(station()));
    way(*this);
    EXPECT_FALSE(dialog->isVisible());
    // Rejected is also the result of a dialog that has not finished, so the visibility check above
    // is the one that proves it closed.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(configBytes(), before);
  }
}

TEST_F(GlobalDialogTest, EnterInAFieldDoesNotCloseTheDialog) {
  const std::string before = configBytes();
  open();
  for (const char* field : {"IDC_RS", "IDC_OUTPUT_VOLTS", "IDC_PATH_REFERENCE", "IDC_PATH_DATA", "IDC_PATH_RESULTS"}) {
    w<QLineEdit>(field)->setFocus();
    QTest::keyClick(w<QLineEdit>(field), Qt::Key_Return);
    // Key_Enter is the keypad key and reaches the dialog as a different code from Key_Return.
    QTest::keyClick(w<QLineEdit>(field), Qt::Key_Enter);
    EXPECT_TRUE(dialog->isVisible()) << field;
  }
  for (const char* other : {"IDC_STORE_APPROVE", "IDC_CHAIN_DELAY"}) {
    w<QComboBox>(other)->setFocus();
    QTest::keyClick(w<QComboBox>(other), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible()) << other;
  }
  // Even a focused OK button must not react to Return, though QDialog would normally press it.
  w<QPushButton>("1")->setFocus();
  QTest::keyClick(w<QPushButton>("1"), Qt::Key_Return);
  EXPECT_TRUE(dialog->isVisible()) << "Enter on a button";
  EXPECT_EQ(configBytes(), before);
}

TEST_F(GlobalDialogTest, GlobalCommandShowsTheDialogOnlyWithTheKey) {
  // Services() is shared by the whole program, so a copy is kept here and put back at the end of
  // the test.
  ModeEntryServices saved = Services();
  Services() = DefaultModeEntryServices();
  Services().globalDialog = [] { ShowGlobalMenu(nullptr); };
  g_KeyFileMode = 1;
  folder.write("ORV6.KEY", "SECRET\r\n");
  // A refused code shows nothing and leaves the file alone.
  ui.keyCodeAnswers = {std::string("WRONG")};
  // No answer to a dialog is queued, so a dialog shown in spite of the refusal would block here.
  OnGlobal();
  EXPECT_EQ(ui.texts("keycode").size(), 1u);
  EXPECT_EQ(g_SetupAccess, 0);

  // Differs from the entry in the key file only in letter case, and is accepted.
  ui.keyCodeAnswers = {std::string("secret")};
  bool shown = false;
  // OnGlobal returns only after the dialog has closed, so the callback both records the title and
  // presses the rejecting button.
  WhenModalOpens("GlobalMenuT420", [&](QWidget* d) {
    shown = d->windowTitle() == "Global Menu ";
    Click(W<QPushButton>(d, "2"));
  });
  OnGlobal();
  EXPECT_TRUE(shown);
  EXPECT_EQ(g_SetupAccess, 0) << "the grant is cleared afterwards";
  Services() = saved;
}

}  // namespace
