#include "app/layer_hooks.h"

#include "app/access/key_codes.h"
#include "data/curve_records.h"
#include "data/setup_record.h"
#include "measure/acquisition.h"
#include "measure/curve_edit.h"
#include "measure/graph_commands.h"
#include "measure/measure_state.h"

void InstallLayerHooks() {
  // The user adjustment of the compensation curve from a graph view.
  g_GraphCommandHooks.enterUserKey = [](host::Window parent) { return EnterUserKey(parent); };
  // A curve of an SPL channel is kept in the edit scratch buffer before it is
  // written raised to the microphone's scale.
  GetCurveRecordHooks().copyCurveToScratch = [](int curveId, int ch) { CopyCurveToScratch(curveId, ch); };

  // The input range of channel C chosen again after a type was read, and the
  // automatic SPL display range after its curves were read.
  GetCurveRecordHooks().autoRangeSplScale = [](int s, int mode) { AutoRangeSplScale(s, mode); };
  SetupRecordHooks& setup = GetSetupRecordHooks();
  setup.selectImpedanceRangeCurrent = [] { return static_cast<int32_t>(SelectImpedanceRangeCurrent()); };
  setup.selectImpedanceRangeVoltage = [] { return static_cast<int32_t>(SelectImpedanceRangeVoltage()); };
  // A new type starts without stored curves and without a resonance peak or
  // marker lines of the type before it.
  setup.resetTypeState = [] {
    ResetCurveRecordState();
    g_ResPeakIndex = 0;
    g_ResPeakLevel = 0;
    g_MarkResStart = g_MarkResEnd = g_MarkPulsStart = g_MarkPulsEnd = -1;
  };
}
