/*
 * Makes a demonstration station, then opens it from freshly reset globals, stopping at the first
 * step that reports failure.
 */
#include "support/demo_run_station.h"

#include <string>

#include "app/demo/demo_station.h"
#include "app/start_up.h"
#include "data/hw_config.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "data/work_buffers.h"

::testing::AssertionResult OpenDemoRunStation(host::ScriptedHost& host) {
  for (int i = 0; i < 8; ++i) host.yesNoAnswers.push_back(0);
  ResetGlobalState();
  std::string message;
  if (!MakeDemoStation(message)) return ::testing::AssertionFailure() << "demonstration station: " << message;
  // Clears what making the station left in the globals, so the configuration reads below start
  // from the start values.
  ResetGlobalState();
  ReadSwConfig();
  ReadHardwareConfig();
  AllocWorkBuffers();
  if (OpenRunDatabases() != 0) return ::testing::AssertionFailure() << "the run tables did not open";
  return ::testing::AssertionSuccess();
}
