#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/access/key_codes.h"
#include "app/host/scripted_host.h"
#include "app/mode_entry.h"
#include "data/hw_config.h"
#include "data/setup_arrays.h"

namespace {

// Services that record every step; the key services grant or refuse.
class ModeEntry : public ::testing::Test {
 protected:
  // Services() gives the table by reference, so assigning to it replaces what the entry functions
  // call. The former table is kept and put back in TearDown, or later tests would call into a
  // fixture that no longer exists. Both types start as chosen so that clearing them can be seen.
  void SetUp() override {
    saved_ = Services();
    g_SetupAccess = 0;
    g_TwoSystems = 0;
    g_TypeChosen[0] = g_TypeChosen[1] = 1;
    g_KeyFileMode = 0;
    ModeEntryServices& s = Services();
    s = ModeEntryServices{};
    // The step name is captured by value because the returned function is called long after rec
    // has returned.
    auto rec = [this](std::string step) { return [this, step] { steps.push_back(step); }; };
    s.readMicCalibration = [this](int mic) {
      steps.push_back("mic" + std::to_string(mic));
      return 0;
    };
    s.storePlacement = rec("placement");
    // The key services return nothing; the entry functions learn the outcome from g_SetupAccess,
    // which both keys set.
    s.enterSetupKey = [this] {
      steps.push_back("setup-key");
      g_SetupAccess = grant ? 1 : 0;
    };
    s.enterGlobalKey = [this] {
      steps.push_back("global-key");
      g_SetupAccess = grant ? 1 : 0;
    };
    s.allocWorkBuffers = rec("alloc");
    s.freeWorkBuffers = rec("free");
    s.openRunDatabases = [this] {
      steps.push_back("open-run");
      return openResult;
    };
    s.openSetupDatabases = [this] {
      steps.push_back("open-setup");
      return openResult;
    };
    s.openUtilityDatabases = [this] {
      steps.push_back("open-utility");
      return openResult;
    };
    s.closeReferenceTables = [this] {
      steps.push_back("close-run");
      return 0;
    };
    s.closeSetupDatabases = rec("close-setup");
    s.closeUtilityDatabases = rec("close-utility");
    s.writeDefaultTypes = rec("write-default");
    s.runMain = [this](host::Window) {
      steps.push_back("RunMain");
      // The value is noted while the mode runs, since it may be restored by the time the entry
      // function returns.
      twoSystemsInMode = g_TwoSystems;
    };
    s.setupMain = [this](host::Window) {
      steps.push_back("SetupMain");
      twoSystemsInMode = g_TwoSystems;
    };
    s.utilityMain = [this](host::Window) { steps.push_back("UtilityMain"); };
    s.globalDialog = rec("GlobalMenuT420");
    s.splSettingDialog = rec("SplSettingT420");
    s.invalidate = rec("invalidate");
  }
  void TearDown() override { Services() = saved_; }

  std::vector<std::string> steps;
  bool grant = true;
  int openResult = 0;
  // -1 means that neither Run nor Setup was entered.
  int twoSystemsInMode = -1;
  host::ScopedScriptedHost h;

 private:
  ModeEntryServices saved_;
};

using Steps = std::vector<std::string>;

}  // namespace

// The buffers are allocated before the tables are opened and freed after they are closed. The
// default types are written after the mode ends, while the tables are still open.
TEST_F(ModeEntry, RunPreparesCallsAndTakesDownInOrder) {
  OnRun(nullptr);
  EXPECT_EQ(steps, (Steps{"mic0", "mic1", "placement", "alloc", "open-run", "RunMain", "write-default", "close-run",
                          "free", "invalidate"}));
  EXPECT_EQ(h.texts("info"), (Steps{"\nPlease wait - working"}));
  EXPECT_EQ(h.openInfoBoxes, 0) << "the wait box is closed before the mode runs";
  EXPECT_EQ(g_TypeChosen[0] + g_TypeChosen[1], 0);
}

// Tables that did not open are not closed, and neither the mode nor the writing of the default
// types takes place.
TEST_F(ModeEntry, RunWhoseTablesFailStillFreesTheBuffers) {
  openResult = 1;
  OnRun(nullptr);
  EXPECT_EQ(steps, (Steps{"mic0", "mic1", "placement", "alloc", "open-run", "free", "invalidate"}));
  EXPECT_EQ(g_TypeChosen[0] + g_TypeChosen[1], 0);
}

// The key is asked before anything is allocated. Setup works with one system and then restores the
// setting, while Utility skips the microphone calibration.
TEST_F(ModeEntry, SetupAndUtilityAskTheKeyAndGiveTheAccessUp) {
  g_TwoSystems = 1;
  OnSetup(nullptr);
  EXPECT_EQ(steps, (Steps{"mic0", "mic1", "placement", "setup-key", "alloc", "open-setup", "SetupMain",
                          "close-setup", "free", "invalidate"}));
  EXPECT_EQ(twoSystemsInMode, 0) << "one test system while editing";
  EXPECT_EQ(g_TwoSystems, 1) << "the kept value is given back";
  EXPECT_EQ(g_SetupAccess, 0);
  EXPECT_EQ(g_TypeChosen[0], 0);

  steps.clear();
  // Setup cleared this flag, so it is set again to show that Utility leaves it alone.
  g_TypeChosen[0] = 1;
  OnUtility(nullptr);
  EXPECT_EQ(steps, (Steps{"placement", "setup-key", "alloc", "open-utility", "UtilityMain", "close-utility", "free",
                          "invalidate"}));
  EXPECT_EQ(g_TypeChosen[0], 1) << "Utility keeps the chosen types";
  EXPECT_EQ(g_SetupAccess, 0);
}

// After a refusal no buffers are allocated and no tables opened, so there is nothing to take down,
// but the window is still redrawn.
TEST_F(ModeEntry, RefusedKeyEntersNothing) {
  grant = false;
  g_TwoSystems = 1;
  OnSetup(nullptr);
  EXPECT_EQ(steps, (Steps{"mic0", "mic1", "placement", "setup-key", "invalidate"}));
  EXPECT_EQ(g_TwoSystems, 1);
  steps.clear();
  OnGlobal();
  OnSplSetup();
  EXPECT_EQ(steps, (Steps{"placement", "global-key", "invalidate", "placement", "setup-key", "invalidate"}));
  EXPECT_FALSE(OnCloseRequest());
}

// The first call also shows that Global clears the chosen types and gives up the access it was
// granted.
TEST_F(ModeEntry, GlobalAsksTheSetupKeyInKeyFileModeAndTheGlobalKeyOtherwise) {
  g_KeyFileMode = 1;
  OnGlobal();
  EXPECT_EQ(steps, (Steps{"placement", "setup-key", "GlobalMenuT420", "invalidate"}));
  EXPECT_EQ(g_TypeChosen[0] + g_TypeChosen[1], 0);
  EXPECT_EQ(g_SetupAccess, 0);
  steps.clear();
  g_KeyFileMode = 0;
  OnGlobal();
  EXPECT_EQ(steps, (Steps{"placement", "global-key", "GlobalMenuT420", "invalidate"}));
}

// A granted request gives its access up at once, so the second request has to ask again.
TEST_F(ModeEntry, CloseNeedsTheSetupKeyEveryTime) {
  EXPECT_TRUE(OnCloseRequest());
  EXPECT_EQ(g_SetupAccess, 0);
  EXPECT_TRUE(OnCloseRequest());
  EXPECT_EQ(steps, (Steps{"setup-key", "setup-key"}));
}
