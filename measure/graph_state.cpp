/*
 * Defines the shared graph state; the reset restores the member defaults, so a pending line start
 * returns to -1.
 */
#include "measure/graph_state.h"

#include <algorithm>
#include <iterator>

GraphState g_Graph;
int16_t g_EditOffset = 0;
int16_t g_EditMarks[kEditMarks] = {};
int16_t g_EditFromPoint = 0;
int16_t g_ReadoutBase = 0;

void ResetGraphState() {
  g_Graph = GraphState{};
  g_EditOffset = 0;
  std::fill(std::begin(g_EditMarks), std::end(g_EditMarks), int16_t{0});
  g_EditFromPoint = 0;
  g_ReadoutBase = 0;
}
