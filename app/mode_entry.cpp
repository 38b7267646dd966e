/*
 * Runs the main window's commands as fixed sequences over a replaceable table of services.
 * Commands guarded by a key ask for it only while g_SetupAccess is 0, go on only when it is then
 * 1, and put it back to 0 afterwards, so one grant covers one command. The modes allocate the work
 * buffers before opening their tables and free them after closing those tables.
 */
#include "app/mode_entry.h"

#include "app/access/key_codes.h"
#include "data/hw_config.h"
#include "data/mic_calibration.h"
#include "data/setup_arrays.h"
#include "data/tables.h"
#include "data/work_buffers.h"

namespace {

template <typename F, typename... Args>
auto Call(const F& f, Args&&... args) {
  using R = decltype(f(std::forward<Args>(args)...));
  // An empty service counts as success: R() is 0 for the int services, which is neither the
  // failure code 1 of the open calls nor the non-zero close result that is fatal in OnRun.
  if (!f) return R();
  return f(std::forward<Args>(args)...);
}

void ClearTypeChosen() { g_TypeChosen[0] = g_TypeChosen[1] = 0; }

}  // namespace

ModeEntryServices& Services() {
  // Built on the first call and then shared, so services assigned through the returned reference
  // stay in force for later commands.
  static ModeEntryServices services = DefaultModeEntryServices();
  return services;
}

ModeEntryServices DefaultModeEntryServices() {
  // The placement, invalidate, dialog and mode-entry services stay empty here, and Call skips them
  // until they are assigned.
  ModeEntryServices s;
  s.readMicCalibration = ReadMicCalibration;
  s.enterSetupKey = EnterSetupKey;
  s.enterGlobalKey = EnterGlobalKey;
  s.allocWorkBuffers = AllocWorkBuffers;
  s.freeWorkBuffers = FreeWorkBuffers;
  s.openRunDatabases = OpenRunDatabases;
  s.closeReferenceTables = CloseReferenceTables;
  s.openSetupDatabases = OpenSetupDatabases;
  s.closeSetupDatabases = CloseSetupDatabases;
  s.openUtilityDatabases = OpenUtilityDatabases;
  s.closeUtilityDatabases = CloseUtilityDatabases;
  s.writeDefaultTypes = WriteDefaultTypes;
  return s;
}

void OnRun(host::Window mainFrame) {
  ModeEntryServices& s = Services();
  Call(s.readMicCalibration, 0);
  Call(s.readMicCalibration, 1);
  Call(s.storePlacement);
  int failed;
  {
    // The inner scope closes the wait box before the mode's entry starts.
    WaitBox wait;
    Call(s.allocWorkBuffers);
    failed = Call(s.openRunDatabases);
  }
  // Only 1 counts as failure; the entry and the table close are then skipped, but the buffers are
  // still freed.
  if (failed != 1) {
    Call(s.runMain, mainFrame);
    Call(s.writeDefaultTypes);
    if (Call(s.closeReferenceTables) != 0) ShowFatalError("-mfil 10, ERROR in close *.DBF files !!!");
  }
  Call(s.freeWorkBuffers);
  ClearTypeChosen();
  Call(s.invalidate);
}

namespace {

// Setup and Utility: the setup key, the wait box, buffers and tables around
// the mode's entry; the second system is off while the mode runs.
void GuardedMode(host::Window mainFrame, const std::function<int()>& open, const std::function<void()>& close,
                 const std::function<void(host::Window)>& entry, bool clearTypeChosen) {
  ModeEntryServices& s = Services();
  Call(s.storePlacement);
  // Saved before the key is asked for and restored on both paths, so a refused key leaves the
  // setting unchanged.
  const int16_t twoSystems = g_TwoSystems;
  g_TwoSystems = 0;
  if (g_SetupAccess == 0) Call(s.enterSetupKey);
  if (g_SetupAccess == 1) {
    int failed;
    {
      WaitBox wait;
      Call(s.allocWorkBuffers);
      failed = Call(open);
    }
    if (failed != 1) {
      Call(entry, mainFrame);
      Call(close);
    }
    if (clearTypeChosen) ClearTypeChosen();
    Call(s.freeWorkBuffers);
    g_SetupAccess = 0;
  }
  g_TwoSystems = twoSystems;
  Call(s.invalidate);
}

}  // namespace

void OnSetup(host::Window mainFrame) {
  ModeEntryServices& s = Services();
  // Runs before the key is asked for, so the calibration is read even when access is then refused.
  Call(s.readMicCalibration, 0);
  Call(s.readMicCalibration, 1);
  GuardedMode(mainFrame, s.openSetupDatabases, s.closeSetupDatabases, s.setupMain, true);
}

void OnUtility(host::Window mainFrame) {
  ModeEntryServices& s = Services();
  GuardedMode(mainFrame, s.openUtilityDatabases, s.closeUtilityDatabases, s.utilityMain, false);
}

void OnGlobal() {
  ModeEntryServices& s = Services();
  Call(s.storePlacement);
  if (g_SetupAccess == 0) {
    if (g_KeyFileMode == 1)
      Call(s.enterSetupKey);
    else
      Call(s.enterGlobalKey);
  }
  if (g_SetupAccess == 1) {
    Call(s.globalDialog);
    ClearTypeChosen();
    g_SetupAccess = 0;
  }
  Call(s.invalidate);
}

void OnSplSetup() {
  ModeEntryServices& s = Services();
  Call(s.storePlacement);
  if (g_SetupAccess == 0) Call(s.enterSetupKey);
  if (g_SetupAccess == 1) {
    Call(s.splSettingDialog);
    g_SetupAccess = 0;
  }
  Call(s.invalidate);
}

bool OnCloseRequest() {
  if (g_SetupAccess == 0) Call(Services().enterSetupKey);
  if (g_SetupAccess == 1) {
    // The grant is used up even here, so a later close request asks again.
    g_SetupAccess = 0;
    return true;
  }
  return false;
}
