/*
 * Runs the complete start of the station program against a temporary folder and checks what it
 * leaves behind: the main window, the global measuring state, the fonts and the folder used for
 * file look-ups. Two tests use a scripted host in this process; the last one lets the start fail
 * in a child process and then looks at the folder from the parent.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "app/host/scripted_host.h"
#include "app/start_up.h"
#include "app/ui/main_frame.h"
#include "app/ui/tarvik_app.h"
#include "data/app_files.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "measure/fonts.h"
#include "measure/measure_state.h"
#include "support/temp_folder.h"

namespace {

void WriteStationConfig(const TempFolder& folder) {
  // The first test expects the 40.5 of p51 again in g_SplSensitivity[0], so the two must change
  // together.
  folder.write("ORV6-SW.CFG", "p00 = ON\r\np16 = ON\r\np51 = 40.5\r\n");
  folder.write("ORV6-HW.CFG", "CUR = 20\r\nPSW = TXT\r\n");
  std::filesystem::copy_file(std::filesystem::path(STATION_TEST_DIR) / ".." / "resources" / "station" / "t420.bmp",
                             folder.path() / "t420.bmp");
}

}  // namespace

TEST(StartUp, ShowsTheMaximisedMainWindowWithTheStartValues) {
  TempFolder folder(true);
  WriteStationConfig(folder);
  // Values left behind by an earlier run must not survive the start-up.
  g_Points[1] = 17;
  g_ResEnd[0] = 5;
  g_MarkPulsStart = 3;

  host::ScopedScriptedHost h;
  auto frame = StartStation();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->windowTitle(), QString(" T420   Off - Line"));
  EXPECT_TRUE(frame->isVisible());
  EXPECT_TRUE(frame->windowState() & Qt::WindowMaximized);
  EXPECT_EQ(std::filesystem::path(g_StartFolder), std::filesystem::current_path());

  for (int s = 0; s < kSystems; ++s) {
    EXPECT_EQ(g_Points[s], 250) << "system " << s;
    EXPECT_EQ(g_ResStart[s], -1) << "system " << s;
    EXPECT_EQ(g_ResEnd[s], -1) << "system " << s;
    EXPECT_EQ(g_TypeChosen[s], 0);
  }
  EXPECT_EQ(g_MarkResStart, -1);
  EXPECT_EQ(g_MarkPulsStart, -1);
  EXPECT_EQ(g_TwoSystems, 0);
  EXPECT_EQ(g_SampleRate, 48000u);
  EXPECT_DOUBLE_EQ(g_SplSensitivity[0], 40.5) << "the software configuration was read";
  EXPECT_TRUE(h.messages().empty());

  EXPECT_TRUE(g_FontGraph.fixedPitch());
  EXPECT_EQ(g_FontBanner.weight(), QFont::Bold);
  EXPECT_EQ(g_FontReportBold.weight(), QFont::Bold);
  // Upper bounds only, because the exact height depends on the fonts installed on the machine.
  EXPECT_LE(QFontMetrics(g_FontBanner).height(), 22);
  EXPECT_LE(QFontMetrics(g_FontGraph).height(), 14);
}

TEST(StartUp, ProgramFilesAreLookedUpInTheStartFolder) {
  TempFolder folder(true);
  WriteStationConfig(folder);
  host::ScopedScriptedHost h;
  auto frame = StartStation();
  std::FILE* f = OpenAppFile("ORV6-HW.CFG", "r");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_EQ(AppFilePath("ORV6-DEF.CFG"), (folder.path() / "ORV6-DEF.CFG").string());
}

// EXPECT_EXIT runs its block in a child process. The child's memory is lost to the parent, but a
// file it wrote would remain on disk, so the folder can be listed afterwards.
TEST(StartUpDeathTest, MissingConfigurationEndsTheProgramWithCodeOneAndWritesNothing) {
  TempFolder folder(true);
  folder.write("ORV6-HW.CFG", "CUR = 20\r\n");
  // The real Qt host: its fatal box ends the process however it is closed.
  EXPECT_EXIT(
      {
        host::InstallUiHost(nullptr);
        auto frame = StartStation();
      },
      ::testing::ExitedWithCode(1), "");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) names.push_back(e.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"ORV6-HW.CFG"}) << "nothing was written on the fatal path";
}
