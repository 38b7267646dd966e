/*
 * Checks the host's modal boxes, wait boxes, text conversion and file dialog filters on real
 * widgets, whose controls are found by object name. A modal call blocks in its own event loop, so
 * a test queues its answer with WhenModalOpens first and then makes the call; the answer runs
 * inside that loop and closes the box. Wait boxes return at once, so their tests look at the
 * visible window directly and use PaintRecorder to show that it was painted without the test
 * processing events. Fatal boxes end the process and therefore run in the child process of a death
 * test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>

#include "app/host/ui/qt_host.h"
#include "app/host/ui/qt_text.h"
#include "app/host/ui/shared_dialogs.h"

namespace {

// Runs `answer` on the modal dialog that the code under test opens, once that
// dialog is up; the code under test blocks in the dialog's own loop meanwhile.
void WhenModalOpens(std::function<void(QWidget*)> answer, int triesLeft = 200) {
  // Looks every 10 ms and queues itself again with one try less, so the default of 200 gives up
  // after 201 looks, a little over two seconds. The answer is captured by value because this
  // function returns long before the timer fires; what the answer itself refers to must live until
  // then.
  QTimer::singleShot(10, qApp, [answer, triesLeft] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal->isVisible()) {
      answer(modal);
    } else if (triesLeft > 0) {
      WhenModalOpens(answer, triesLeft - 1);
    } else {
      ADD_FAILURE() << "no modal dialog opened";
    }
  });
}

QString LabelText(QWidget* dialog, const char* id) {
  auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(id));
  // A missing label gives a marker text with its id, so the caller's comparison fails with a
  // readable message instead of a null access.
  return label ? label->text() : QStringLiteral("<no control %1>").arg(QString::fromLatin1(id));
}

QPushButton* ButtonOf(QWidget* dialog, const char* id) {
  // Null when the dialog has no such button, so callers that are not sure of it check first.
  return dialog->findChild<QPushButton*>(QString::fromLatin1(id));
}

// The visible top-level window that holds the named control.
QWidget* VisibleBoxWith(const char* id) {
  // The search covers descendants at any depth, but not the window's own name.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->findChild<QWidget*>(QString::fromLatin1(id))) return w;
  return nullptr;
}

// Records which named controls got a paint event.
class PaintRecorder : public QObject {
 public:
  // A filter on the application object sees events for all widgets before they are delivered. The
  // recorder therefore counts only paints during its own lifetime, and a test creates it just
  // before the step it watches.
  PaintRecorder() { qApp->installEventFilter(this); }
  ~PaintRecorder() override { qApp->removeEventFilter(this); }
  bool painted(const QString& id) const { return painted_.contains(id); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !watched->objectName().isEmpty()) painted_.insert(watched->objectName());
    // Returning true would swallow the event, and the watched widgets would no longer be painted.
    return false;
  }

 private:
  QSet<QString> painted_;
};

}  // namespace

TEST(YesNoBox, AnswersByKeyButtonAndClose) {
  struct Case {
    const char* how;
    std::function<void(QWidget*)> act;
    // Yes is 0 and no is 1; Enter counts as yes, while Escape and closing the window count as no.
    int answer;
  };
  const Case cases[] = {
      {"Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, 0},
      {"Escape", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, 1},
      {"YES", [](QWidget* w) { QTest::mouseClick(ButtonOf(w, "6"), Qt::LeftButton); }, 0},
      {"NO", [](QWidget* w) { QTest::mouseClick(ButtonOf(w, "7"), Qt::LeftButton); }, 1},
      {"close", [](QWidget* w) { w->close(); }, 1},
  };
  host::QtHost qtHost;
  for (const Case& c : cases) {
    QString title, text;
    // Capturing the locals by reference works because yesNo does not return until the box has been
    // answered.
    WhenModalOpens([&](QWidget* w) {
      title = w->windowTitle();
      text = LabelText(w, "1053");
      ASSERT_NE(ButtonOf(w, "6"), nullptr);
      ASSERT_NE(ButtonOf(w, "7"), nullptr);
      c.act(w);
    });
    // The text goes in as a Windows-1252 byte string, with 0xC4 for the letter Ä. The literal is
    // split because B and C are hex digits and would be taken into the escape.
    EXPECT_EQ(qtHost.yesNo("Delete type \xC4""BC?", "Question", nullptr), c.answer) << c.how;
    EXPECT_EQ(title, QStringLiteral("Question")) << c.how;
    EXPECT_EQ(text, QString::fromUtf8("Delete type \u00C4BC?")) << c.how;
  }
}

TEST(ErrorBox, ShowsCaptionAndTextAndDoesNotGrow) {
  host::QtHost qtHost;
  // ShowError and ShowWarning reach the box through the installed host. The earlier one is put
  // back before the checks, as qtHost is a local that ends with the test.
  host::UiHost* previous = host::InstallUiHost(&qtHost);
  // 400 characters without a blank leave no place to wrap at, the hardest case for a box that must
  // keep its size.
  const std::string longText(400, 'x');
  struct Seen {
    QString title, text;
    QSize size;
  };
  Seen error, warning;
  WhenModalOpens([&](QWidget* w) {
    error = {w->windowTitle(), LabelText(w, "1001"), w->size()};
    QTest::mouseClick(ButtonOf(w, "1003"), Qt::LeftButton);
  });
  ShowError("-glo 1, ERROR: no sw-config-file found ??");
  WhenModalOpens([&](QWidget* w) {
    warning = {w->windowTitle(), LabelText(w, "1001"), w->size()};
    QTest::keyClick(w, Qt::Key_Escape);  // a non-fatal box just closes
  });
  ShowWarning(nullptr, longText);
  host::InstallUiHost(previous);

  EXPECT_EQ(error.title, QStringLiteral("Error"));
  EXPECT_EQ(error.text, QStringLiteral("-glo 1, ERROR: no sw-config-file found ??"));
  EXPECT_EQ(warning.title, QStringLiteral("Warning"));
  EXPECT_EQ(warning.text, QString::fromStdString(longText));
  EXPECT_EQ(warning.size, error.size) << "the box keeps its size for a long message";
  // Together with the comparison above this fixes the size for the short and the long message
  // alike.
  EXPECT_EQ(error.size, QSize(432, 50));
}

TEST(ErrorBox, NonFatalCloseReturnsToTheCaller) {
  Error_Box box;
  box.m_text = QStringLiteral("careful");
  box.show();
  // With m_fatal left alone, close must come back here; a fatal box would end the test program.
  box.close();
  EXPECT_FALSE(box.isVisible());
}

TEST(ErrorBoxDeathTest, FatalBoxEndsWithCodeOneHoweverClosed) {
  struct Case {
    const char* how;
    void (*act)(Error_Box&);
  };
  const Case cases[] = {
      {"OK", [](Error_Box& b) { QTest::mouseClick(ButtonOf(&b, "1003"), Qt::LeftButton); }},
      {"Enter", [](Error_Box& b) { QTest::keyClick(&b, Qt::Key_Return); }},
      {"Escape", [](Error_Box& b) { QTest::keyClick(&b, Qt::Key_Escape); }},
      {"close", [](Error_Box& b) { b.close(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // The block runs in a child process, and only exit code 1 passes. A box that returned to its
    // caller would reach the _Exit with 7 and fail the case; the empty pattern accepts whatever is
    // written to stderr.
    EXPECT_EXIT(
        {
          Error_Box box;
          box.m_fatal = 1;
          box.m_text = QStringLiteral("-mfil 1, ERROR in open - create *.DBF files !!!");
          box.show();
          c.act(box);
          std::_Exit(7);  // still here: the box let the caller go on
        },
        ::testing::ExitedWithCode(1), "");
  }
}

TEST(ErrorBoxDeathTest, FatalErrorThroughTheHostEndsWithCodeOne) {
  // The host is installed inside the child process only, so there is nothing to put back in the
  // parent. The answer is queued in the child as well, since the fatal box blocks there.
  EXPECT_EXIT(
      {
        host::QtHost qtHost;
        host::InstallUiHost(&qtHost);
        WhenModalOpens([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        ShowFatalError("-glo 2, ERROR");
      },
      ::testing::ExitedWithCode(1), "");
}

TEST(WaitBoxes, ArePaintedBeforeTheWorkStarts) {
  host::QtHost qtHost;
  {
    // Created before the box opens, because the painting has to happen inside infoBoxOpen itself.
    PaintRecorder recorder;
    qtHost.infoBoxOpen("\nPlease wait - working");
    // No event is processed from here on: what shows now is what the operator
    // sees while the caller blocks.
    QPointer<QWidget> box = VisibleBoxWith("1335");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Message"));
    EXPECT_EQ(LabelText(box, "1335"), QStringLiteral("\nPlease wait - working"));
    EXPECT_TRUE(recorder.painted(QStringLiteral("1335")));
    qtHost.infoBoxClose();
    // No events are processed between the close and this check, so the box must be deleted at once
    // and not by a deferred delete.
    EXPECT_TRUE(box.isNull()) << "the box is gone";
  }
  {
    // A new recorder, so paints of the first box cannot count for the progress box.
    PaintRecorder recorder;
    qtHost.progressOpen("WOOFER 12", "/station/O6DAT.txt");
    QWidget* box = VisibleBoxWith("1339");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Convert Utility"));
    EXPECT_EQ(LabelText(box, "1336"), QStringLiteral("WOOFER 12"));
    EXPECT_EQ(LabelText(box, "1338"), QStringLiteral("/station/O6DAT.txt"));
    EXPECT_TRUE(recorder.painted(QStringLiteral("1336")));
    EXPECT_TRUE(recorder.painted(QStringLiteral("1338")));
    qtHost.progressSet(40);
    EXPECT_EQ(box->findChild<QProgressBar*>(QStringLiteral("1339"))->value(), 40);
    qtHost.progressClose();
  }
}

TEST(WaitBoxes, KeysWaitWhileTheBoxIsUp) {
  host::QtHost qtHost;
  qtHost.infoBoxOpen("\nPlease wait");
  QWidget* box = VisibleBoxWith("1335");
  ASSERT_NE(box, nullptr);
  // Escape would close an ordinary dialog; this box must ignore it and stay until the host closes
  // it.
  QTest::keyClick(box, Qt::Key_Escape);
  EXPECT_TRUE(box->isVisible()) << "the wait box takes no input";
  qtHost.infoBoxClose();
}

TEST(HostWait, WaitsTheFullTimeAndKeepsPainting) {
  host::QtHost qtHost;
  QLabel view;
  view.setObjectName(QStringLiteral("view"));
  view.show();
  // Gets the first paint of the shown label done before the recorder exists, so that only the
  // paint requested below can be recorded.
  QCoreApplication::processEvents();
  PaintRecorder recorder;
  view.update();  // a paint request of the work in progress
  const auto start = std::chrono::steady_clock::now();
  qtHost.waitPaintingOnly(std::chrono::milliseconds(60));
  // Only the lower bound is checked, since a busy machine may take longer.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(60));
  EXPECT_TRUE(recorder.painted(QStringLiteral("view"))) << "the wait held back painting";
}

// The round trip alone would also pass with a wrong but one-to-one mapping such as Latin-1, so a
// table fixes some of the characters. A character without a byte becomes one "?" per UTF-16 unit,
// so the one beyond the basic plane, a surrogate pair, gives two.
TEST(Cp1252, EveryByteRoundTripsAndTheHighRangeMapsToUnicode) {
  for (int b = 0; b < 256; ++b) {
    // Built from a count and a character, so that byte 0 also gives a string of length one.
    const std::string byte(1, static_cast<char>(b));
    const QString text = FromCp1252(byte);
    ASSERT_EQ(text.size(), 1) << b;
    EXPECT_EQ(ToCp1252(text), byte) << "byte " << b;
  }
  const struct {
    unsigned char byte;
    char16_t ch;
  } table[] = {{0x80, 0x20AC}, {0x85, 0x2026}, {0x8A, 0x0160}, {0x92, 0x2019}, {0x96, 0x2013},
               {0x99, 0x2122}, {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF}};
  for (const auto& row : table) {
    EXPECT_EQ(FromCp1252(std::string(1, static_cast<char>(row.byte))), QString(QChar(row.ch))) << int(row.byte);
  }
  // Characters the code page lacks: a Latin letter, a C1 control it maps
  // elsewhere, a CJK character and a character beyond the basic plane.
  EXPECT_EQ(ToCp1252(QString::fromUtf8("A\u0100B\u0080C\u4E2D\U0001F600D")), "A?B?C??D");
}

TEST(FileDialogs, WindowsFiltersBecomeQtNameFilters) {
  // The input alternates label and pattern, each ended by a bar. A pattern already in the label is
  // not repeated, "*.*" becomes "*", and the semicolon between patterns becomes a blank.
  EXPECT_EQ(QtNameFilters(QStringLiteral("Text (*.txt)|*.txt|All (*.*)|*.*|")),
            (QStringList{QStringLiteral("Text (*.txt)"), QStringLiteral("All (*)")}));
  EXPECT_EQ(QtNameFilters(QStringLiteral("Tables|*.DBF;*.dbf|")), (QStringList{QStringLiteral("Tables (*.DBF *.dbf)")}));
  EXPECT_TRUE(QtNameFilters(QString()).isEmpty());

  K3SaveFileDialog save(QStringLiteral("O6DAT.txt"), QStringLiteral("Save as"),
                        QStringLiteral("Text (*.txt)|*.txt|All (*.*)|*.*|"));
  EXPECT_EQ(save.acceptMode(), QFileDialog::AcceptSave);
  // The option is a negative one: false means that the dialog asks before it replaces a file.
  EXPECT_FALSE(save.testOption(QFileDialog::DontConfirmOverwrite));
  EXPECT_EQ(save.windowTitle(), QStringLiteral("Save as"));
  EXPECT_EQ(save.nameFilters().size(), 2);
}
