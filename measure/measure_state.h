#pragma once
// Shared state of the measurement and drawing layer that the start-up puts
// into its start values.

#include <cstdint>

// The sample rate of the acquisition, fixed at start-up.
extern uint32_t g_SampleRate;

// Marker lines of the resonance and pulse windows (-1: not drawn yet).
extern int16_t g_MarkResStart;
extern int16_t g_MarkResEnd;
extern int16_t g_MarkPulsStart;
extern int16_t g_MarkPulsEnd;

extern int16_t g_PolarityFail;
extern int16_t g_ResPeakIndex;
extern int16_t g_ResPeakLevel;
// Saved copies of the screen under the cursor cross not yet put back.
extern int16_t g_CursorSaved;
extern int16_t g_FindEntryMark;
extern int16_t g_DrawMarkersMode0;
extern int16_t g_DrawMarkersMode1;
extern int16_t g_DrawMarkersMode2;
extern int16_t g_DrawMarkersMode3;
extern int16_t g_DrawMarkersMode4;

void ResetMeasureState();
