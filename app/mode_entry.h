#pragma once
// The main window's commands: each mode command prepares the shared resources
// of its mode, calls the mode's entry and takes everything down again; the
// settings commands ask for their key first. The services are replaceable so
// that the sequences can be followed step by step.

#include <functional>

#include "app/host/ui_host.h"

struct ModeEntryServices {
  std::function<int(int mic)> readMicCalibration;
  // Stores the main window's placement as the shared placement and copies it
  // whole to the main placement.
  std::function<void()> storePlacement;
  std::function<void()> enterSetupKey;
  std::function<void()> enterGlobalKey;
  std::function<void()> allocWorkBuffers;
  std::function<void()> freeWorkBuffers;
  std::function<int()> openRunDatabases;
  std::function<int()> closeReferenceTables;
  std::function<int()> openSetupDatabases;
  std::function<void()> closeSetupDatabases;
  std::function<int()> openUtilityDatabases;
  std::function<void()> closeUtilityDatabases;
  std::function<void()> writeDefaultTypes;
  std::function<void(host::Window)> runMain;
  std::function<void(host::Window)> setupMain;
  std::function<void(host::Window)> utilityMain;
  std::function<void()> globalDialog;
  std::function<void()> splSettingDialog;
  std::function<void()> invalidate;
};

// The services in use; the program binds the real ones at start-up.
ModeEntryServices& Services();
// The real services (the windows of the settings dialogs and the mode entries
// are added by the window layer).
ModeEntryServices DefaultModeEntryServices();

void OnRun(host::Window mainFrame);
void OnSetup(host::Window mainFrame);
void OnUtility(host::Window mainFrame);
void OnGlobal();
void OnSplSetup();
// The close command (also Exit): true when the main window may close.
bool OnCloseRequest();
