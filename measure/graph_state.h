#pragma once
// The shared state of the interactive graphs: one block kept by the graph
// commands and read by the renderer, plus the companions of the point edits.
// Every graph window sets it up when it opens; only the thread of the active
// window touches it.

#include <cstdint>

struct GraphState {
  int16_t system = 0;       // test system of the curves shown (the active system)
  int16_t drawMode = 0;     // 0 full curves, 1 redraw the edited/selected curve, 3 after hide
  int16_t drawArg = 0;      // grid request: 0 none, 1 current channel's pane, 2 every pane
  int16_t action = 0;       // what the last command did (0..8), for the incremental redraw
  int16_t curve = 0;        // selected curve, a CurveId
  int16_t channel = 0;      // current channel 0..3 (A..D)
  int16_t cursor = 0;       // cursor point index
  int16_t zoom = 0;         // 0 all panes, channel + 1 that pane alone
  int16_t redraw = 0;       // 1 = the post-command step runs
  int16_t fast = 0;         // 1 = fast cursor (10 points, 80 level units)
  int16_t redrawn = 0;      // 1 = the command drew what it changed already
  int16_t hide = 0;         // 0 "Hide on" (reference curves hidden), 1 "Hide off"
  int16_t group = 0;        // display group: 1 edit/run, 5 best fit, 6 limit window
  int16_t lineStart = -1;   // start point of a pending straight-line edit, -1 none
  int16_t lineValue = -1;   // limit value at lineStart when it was set, -1 none
  int16_t pane = 0;         // index of the current pane in g_GraphLayout
  int16_t powerOn = 0;      // output power flag of "Power On"/"Power Off"
  int16_t replaceText = 0;  // 1 = show the replace-limit status line
  int16_t readout = 0;      // 1 = the value readout of a moved curve is shown
};

extern GraphState g_Graph;

// Companions of the point edits.
constexpr int kEditMarks = 260;
extern int16_t g_EditOffset;             // level units accumulated by Up/Down at the cursor
extern int16_t g_EditMarks[kEditMarks];  // 1 = the part offset was added to that point
extern int16_t g_EditFromPoint;          // the cursor before the last span edit

// Base display word of the value readout of a moved curve; the renderer
// takes the selected limit's word at the cursor while `readout` is 0.
extern int16_t g_ReadoutBase;

// Start values of all of the above (the state of a fresh program).
void ResetGraphState();
