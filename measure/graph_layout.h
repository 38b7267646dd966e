#pragma once
// The panes of every graph view: one to four pane rectangles for the valid
// channels of the active test system, their backgrounds, axis texts,
// frequency texts and grids. The curves inside the panes come from the
// renderer.

#include <cstdint>
#include <string>
#include <vector>

#include "measure/canvas.h"

// Background and erasing colour of every pane (black).
extern const Rgb g_GraphBackColor;

struct GraphPane {
  int16_t channel = 0;
  int16_t left = 0;
  int16_t top = 0;
  int16_t right = 0;
  int16_t bottom = 0;
};

struct GraphLayout {
  int32_t StopFreq = 0;
  int32_t StartFreq = 0;
  GraphPane Pane[4];
  int Left = 32;
  int Top = 28;
  int CentreX = 32;
  int CentreY = 28;
  int CentreX2 = 48;
  int CentreY2 = 42;
  int Right = 0;
  int Bottom = 0;
  int PaneCount = 0;
};

// The layout of the last full repaint.
extern GraphLayout g_GraphLayout;

// The client rectangle of the graph view being drawn (its right and bottom
// are the client width and height).
struct ClientRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};
extern ClientRect g_ClientRect;

// The drawing size of the view being drawn: client width + 4 and client
// height + the margin of its window kind. Readouts place themselves by it.
extern int16_t g_ClientWidth;
extern int16_t g_ClientHeight;

enum class GraphWindowKind { Standard, Resonance, GainAdjust, Pulse };

// Height margin of a window kind: 32 resonance, 48 gain adjust and pulse,
// 52 every other graph view and the run screen.
int GraphWindowMargin(GraphWindowKind kind);
struct DrawingSize {
  int width = 0;
  int height = 0;
};
DrawingSize GraphDrawingSize(GraphWindowKind kind, int clientWidth, int clientHeight);
// What a graph view does before it draws: fills g_ClientRect from its client
// area and g_ClientWidth / g_ClientHeight by the drawing-size rule.
void SetGraphClient(GraphWindowKind kind, int clientWidth, int clientHeight);

// The layout of a client area: the fields, the pane table filled with the
// valid channels of system s in channel order, and the pane rectangles by
// the pane count and the automatic-scale setting (two panes stacked when it
// is on, side by side in the upper half when it is off).
GraphLayout ComputeGraphLayout(int clientWidth, int clientHeight, int system, bool scaleAuto);
// The layout of the pulse window: right = width - 32, bottom = height - 72.
GraphLayout ComputePulseLayout(int width, int height, int system, bool scaleAuto);

// The rectangle a pane draws in: pane k, or the whole frame when zoom > 0.
struct PaneRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};
PaneRect PaneFrame(const GraphLayout& layout, int zoom, int paneIndex);

// Full layout and frame of a view of g_ClientRect: pane backgrounds, axis
// and frequency texts, grids. zoom 0 all panes, else channel + 1 alone.
void LayoutAndDrawGraph(Canvas& dc, int zoom, int displayVariant);
// Pane backgrounds and texts of the layout; pulse = 43 is the pulse window's
// display, which lays out the panes from width and height first and writes
// the time span under the panes.
void DrawGraphFrame(Canvas& dc, int zoom, int pulse, int width, int height);

struct AxisLabels {
  std::string top;
  std::string bottom;
  std::string unit;
};
// The three axis texts of a channel of the active system.
AxisLabels GetAxisLabels(int channel);
void GetAxisLabels(std::string& top, std::string& bottom, std::string& unit, int channel);

// Number of major divisions of a pane's height.
double GetGridDivisions(int channel, int displayVariant);

// Grid rows and columns of a pane, as pixel positions.
struct GridLines {
  std::vector<int> minorRows;   // dotted, dark grey
  std::vector<int> majorRows;   // solid, grey
  std::vector<int> freqColumns; // solid, grey
};
GridLines ComputePaneGrid(const PaneRect& area, int channel, double divisions, int system);
// The grid of pane p (the whole frame when zoom > 0) for channel ch.
void DrawPaneGrid(int zoom, Canvas& dc, int paneIndex, int channel, double divisions);

// One pane: its grid when drawArg asks for it (1 or 2 for the current
// channel's pane, 2 for the others), then its curves; panes other than the
// current channel's are drawn without selection (curve 0).
void DrawPaneCurves(Canvas& dc, int drawMode, int cursor, int curve, int restoreCursor, int paneIndex, int action,
                    int hide, int group, int lineStart, int displayVariant, int noCursorBox, double divisions,
                    int drawArg, int zoom, int currentChannel, int paneChannel);
