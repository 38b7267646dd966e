/*
 * Drives the shared message helpers against a scripted host that records what they show, hands out
 * queued answers and turns a fatal error's exit into a catchable exception.
 */
#include <gtest/gtest.h>

#include "app/host/scripted_host.h"

TEST(SharedHelpers, ForwardToTheInstalledHost) {
  host::ScopedScriptedHost h;
  h.yesNoAnswers = {0};
  ShowError("-glo 1, ERROR: no sw-config-file found ??");
  ShowWarning(nullptr, "careful");
  // This takes the only queued answer, so the next question finds the queue empty.
  EXPECT_EQ(AskYesNo("Go on?", "Question"), 0);
  EXPECT_EQ(AskYesNo("Again?", "Question"), 1) << "an empty queue answers NO";
  { WaitBox box; EXPECT_EQ(h.openInfoBoxes, 1); }
  EXPECT_EQ(h.openInfoBoxes, 0);
  // The questions and wait box are not counted here.
  ASSERT_EQ(h.messages().size(), 2u);
  EXPECT_EQ(h.events[0].caption, "Error");
  EXPECT_EQ(h.events[1].caption, "Warning");
  EXPECT_EQ(h.texts("info").at(0), "\nPlease wait - working");
}

TEST(SharedHelpers, FatalErrorEndsWithExitCodeOne) {
  host::ScopedScriptedHost h;
  try {
    ShowFatalError("-mfil 1, ERROR in open - create *.DBF files !!!");
    FAIL() << "a fatal error returned to its caller";
  } catch (const host::ProcessExit& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.lastMessage, "-mfil 1, ERROR in open - create *.DBF files !!!");
  }
}
