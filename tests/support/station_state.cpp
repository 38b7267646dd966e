/*
 * Brings the station's global state to known values by calling the modules' own reset functions,
 * with one set for measuring and a narrower one for graph views. The sweep helpers then fill in
 * one system's entries on top, so they belong after a reset.
 */
#include "support/station_state.h"

#include <cstdint>

#include "data/curve_records.h"
#include "data/hw_config.h"
#include "data/mic_calibration.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/tables.h"
#include "measure/curve_ops.h"
#include "measure/evaluation.h"
#include "measure/graph_commands.h"
#include "measure/graph_state.h"
#include "measure/measure_state.h"
#include "measure/renderer.h"
#include "measure/sweep.h"

void ResetStationState() {
  ResetTables();
  ResetSetupArrays();
  ResetSwConfig();
  ResetHardwareConfig();
  ResetCurveRecordState();
  ResetMicCalibration();
  ResetMeasureState();
  ResetSweepState();
  ResetCurveOpsState();
  ResetEvaluationState();
  g_SampleRate = 48000;
}

// Makes no reset call for the tables, hardware configuration or microphone calibration, and does
// not set g_SampleRate.
void ResetGraphViewState() {
  ResetSetupArrays();
  ResetSwConfig();
  ResetCurveRecordState();
  ResetMeasureState();
  ResetRendererState();
  ResetGraphState();
  ResetGraphCommandState();
}

void SetSweepRange(int s, int points, int start, int end) {
  // The arrays hold 16-bit values, so arguments must stay within 32767; the default end of 20000
  // fits.
  g_Points[s] = static_cast<int16_t>(points);
  g_StartFreq[s] = static_cast<int16_t>(start);
  g_EndFreq[s] = static_cast<int16_t>(end);
}

int SetUpLogSweep(int s, int points, int start, int end) {
  SetSweepRange(s, points, start, end);
  return init_osc_PC_setup(s, start, end, points);
}
