#include "app/layer_hooks.h"

#include "data/curve_records.h"
#include "data/setup_record.h"
#include "measure/measure_state.h"

void InstallLayerHooks() {
  SetupRecordHooks& setup = GetSetupRecordHooks();
  // A new type starts without stored curves and without a resonance peak or
  // marker lines of the type before it.
  setup.resetTypeState = [] {
    ResetCurveRecordState();
    g_ResPeakIndex = 0;
    g_ResPeakLevel = 0;
    g_MarkResStart = g_MarkResEnd = g_MarkPulsStart = g_MarkPulsEnd = -1;
  };
}
