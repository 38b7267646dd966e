/*
 * Puts the shared state of the program into its start values and then loads the configuration over
 * them. The resets have to come first, because run after the reads they would wipe what was just
 * loaded.
 */
#include "app/start_up.h"

#include "app/access/key_codes.h"
#include "app/layer_hooks.h"
#include "data/curve_records.h"
#include "data/hw_config.h"
#include "data/result_records.h"
#include "data/mic_calibration.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "measure/measure_state.h"
#include "measure/curve_ops.h"
#include "measure/evaluation.h"
#include "measure/graph_commands.h"
#include "measure/graph_state.h"
#include "measure/renderer.h"
#include "measure/sweep.h"
#include "run/run_entry.h"
#include "run/run_statistics.h"
#include "run/test_cycle.h"

void ResetGlobalState() {
  InstallLayerHooks();
  g_ReindexOnOpen = 0;
  ResetSetupArrays();
  ResetMeasureState();
  ResetSwConfig();
  ResetHardwareConfig();
  ResetAccessState();
  ResetMicCalibration();
  ResetSweepState();
  ResetCurveOpsState();
  ResetEvaluationState();
  ResetGraphState();
  ResetGraphCommandState();
  ResetRendererState();
  ResetTables();
  ResetCurveRecordState();
  ResetResultRecording();
  ResetTestCycleState();
  ResetRunStatistics();
  ResetRunEntryState();
}

void LoadStartState() {
  ResetGlobalState();
  ReadSwConfig();
  ReadHardwareConfig();
  // Set last, so that 48000 holds whatever the resets and the configuration reads have left in
  // g_SampleRate.
  g_SampleRate = 48000;
}
