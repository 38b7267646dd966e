/*
 * Defines the shared measurement state and puts it back: ResetMeasureState repeats the initial
 * values of the definitions, so a start value changed in one place has to change in the other. The
 * marks use -1 because 0 is a valid point index.
 */
#include "measure/measure_state.h"

uint32_t g_SampleRate = 48000;
int16_t g_MarkResStart = -1;
int16_t g_MarkResEnd = -1;
int16_t g_MarkPulsStart = -1;
int16_t g_MarkPulsEnd = -1;
int16_t g_PolarityFail = 0;
int16_t g_ResPeakIndex = 0;
int16_t g_ResPeakLevel = 0;
int16_t g_CursorSaved = 0;
int16_t g_FindEntryMark = 0;
int16_t g_DrawMarkersMode0 = 0;
int16_t g_DrawMarkersMode1 = 0;
int16_t g_DrawMarkersMode2 = 0;
int16_t g_DrawMarkersMode3 = 0;
int16_t g_DrawMarkersMode4 = 0;

void ResetMeasureState() {
  g_SampleRate = 48000;
  g_MarkResStart = g_MarkResEnd = g_MarkPulsStart = g_MarkPulsEnd = -1;
  g_PolarityFail = g_ResPeakIndex = g_ResPeakLevel = 0;
  g_CursorSaved = g_FindEntryMark = 0;
  g_DrawMarkersMode0 = g_DrawMarkersMode1 = g_DrawMarkersMode2 = g_DrawMarkersMode3 = g_DrawMarkersMode4 = 0;
}
