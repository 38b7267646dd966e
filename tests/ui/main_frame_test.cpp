/*
 * Builds CMainFrame on a temporary folder and a scripted host, then checks its menus, its guarded
 * closing and the scaling of its picture. The folder comes first in each test, because the picture
 * is looked for there when the frame is built.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <filesystem>
#include <set>

#include "app/access/key_codes.h"
#include "app/host/scripted_host.h"
#include "app/mode_entry.h"
#include "app/ui/main_frame.h"
#include "support/temp_folder.h"

namespace {

// Separators become "-", so one comparison covers the order, the wording and the grouping of a
// menu.
QStringList Texts(const QList<QAction*>& actions) {
  QStringList out;
  for (QAction* a : actions) out << (a->isSeparator() ? QString("-") : a->text());
  return out;
}

}  // namespace

TEST(MainFrame, MenuToolbarAndStatusBarAsTheOperatorSeesThem) {
  TempFolder folder(true);
  host::ScopedScriptedHost h;
  CMainFrame frame;
  EXPECT_EQ(frame.windowTitle(), QString(" T420   Off - Line"));
  QList<QAction*> top = frame.menuBar()->actions();
  // Fatal, because the next lines index both entries.
  ASSERT_EQ(top.size(), 2);
  EXPECT_EQ(top[0]->text(), "&Menu");
  EXPECT_EQ(top[1]->text(), "V&ersion");
  EXPECT_EQ(Texts(top[0]->menu()->actions()),
            (QStringList{"&Run", "&Setup", "&Global", "&Utility", "Mic. && S&pl setup", "-", "Pw. mgr.", "-", "E&xit"}));
  QStringList toolbar;
  for (QAction* a : frame.toolBar()->actions()) toolbar << a->objectName();
  // The object names are the numbers that command() takes, so 57665 is the Exit action triggered
  // in the next test.
  EXPECT_EQ(toolbar, (QStringList{"32771", "32773", "32774", "32973", "57665"}));
  EXPECT_EQ(frame.command(32771)->statusTip(), "Run Speaker Tests - Menu");
  EXPECT_EQ(frame.command(33130)->statusTip(), "Pass word Manager");
  for (const char* name : {"CAP", "NUM", "SCRL"}) EXPECT_NE(frame.findChild<QLabel*>(name), nullptr) << name;
  EXPECT_FALSE(frame.view()->pictureLoaded()) << "no t420.bmp in this folder: the view stays empty";
}

TEST(MainFrame, ClosingAsksForTheSetupKeyAndStaysOpenWithoutIt) {
  TempFolder folder(true);
  host::ScopedScriptedHost h;
  ModeEntryServices saved = Services();
  int asked = 0;
  bool grant = false;
  // Replaces the key question. The lambda refers to locals, so the saved services must be restored
  // before they go out of scope.
  Services().enterSetupKey = [&] {
    ++asked;
    g_SetupAccess = grant ? 1 : 0;
  };
  CMainFrame frame;
  frame.show();
  frame.close();
  EXPECT_TRUE(frame.isVisible()) << "refused key: the program keeps running";
  grant = true;
  frame.command(57665)->trigger();  // Exit
  EXPECT_FALSE(frame.isVisible());
  // One question for the refused close and one for Exit: a closing attempt asks exactly once.
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(g_SetupAccess, 0);
  Services() = saved;
}

TEST(MainFrame, ProductPictureKeepsTheSizeOfItsFirstPaint) {
  TempFolder folder(true);
  std::filesystem::copy_file(std::filesystem::path(STATION_TEST_DIR) / ".." / "resources" / "station" / "t420.bmp",
                             folder.path() / "t420.bmp");
  host::ScopedScriptedHost h;
  CMainFrame frame;
  ASSERT_TRUE(frame.view()->pictureLoaded());
  frame.resize(800, 600);
  frame.show();
  // grab() paints the view, so the size is fixed by now.
  QImage first = frame.view()->grab().toImage();
  const QSize size = frame.view()->drawnSize();
  EXPECT_EQ(size.width(), frame.view()->width() + 4);
  // Integer arithmetic: a view 480 high gives 500.
  EXPECT_EQ(size.height(), frame.view()->height() * 25 / 24);
  frame.resize(400, 300);
  frame.view()->grab();
  // A second paint in a smaller window must not rescale the picture.
  EXPECT_EQ(frame.view()->drawnSize(), size);
  // The picture is drawn: the view holds many colours, not a blank background.
  std::set<QRgb> colours;
  for (int y = 0; y < first.height(); y += 7)
    for (int x = 0; x < first.width(); x += 7) colours.insert(first.pixel(x, y));
  EXPECT_GT(colours.size(), 8u);
  EXPECT_TRUE(h.messages().empty());
}
