#include "app/layer_hooks.h"

#include "app/access/key_codes.h"
#include "data/curve_records.h"
#include "data/setup_record.h"
#include "measure/curve_edit.h"
#include "measure/graph_commands.h"
#include "measure/measure_state.h"

void InstallLayerHooks() {
  // The user adjustment of the compensation curve from a graph view.
  g_GraphCommandHooks.enterUserKey = [](host::Window parent) { return EnterUserKey(parent); };
  // A curve of an SPL channel is kept in the edit scratch buffer before it is
  // written raised to the microphone's scale.
  GetCurveRecordHooks().copyCurveToScratch = [](int curveId, int ch) { CopyCurveToScratch(curveId, ch); };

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
