/*
 * Puts the renderer's global state into a known start and draws whole graphs into the image. SetUp
 * allocates the work buffers before any row is filled, and sets the scale switch before
 * UseChannels, which reads it for the layout. TearDown gives back the saved readout and frees the
 * buffers, so row pointers end with the test.
 */
#include "render_fixture.h"

#include "support/gui_app.h"
#include "support/station_state.h"

void RenderTest::SetUp() {
  EnsureGuiApplication();
  ResetGraphViewState();
  AllocWorkBuffers();
  savedReadout = g_CursorReadout;
  g_CursorReadout = nullptr;  // pixel tests look at the pane alone
  SetSweepRange(0, 250);
  SetSwSlot(SwConfig::GraphicScaleAuto, "OFF");
  UseChannels({0});
  FillLimits(0, 4095, 0);
  image.fill(Qt::white);
}

void RenderTest::TearDown() {
  g_CursorReadout = savedReadout;
  FreeWorkBuffers();
  ResetGraphViewState();
}

void RenderTest::UseChannels(std::initializer_list<int> channels) {
  for (int ch = 0; ch < kChannels; ++ch) g_ChValid[0][ch] = 0;
  for (int ch : channels) g_ChValid[0][ch] = 1;
  SetGraphClient(GraphWindowKind::Standard, 640, 480);
  g_GraphLayout = ComputeGraphLayout(640, 480, 0, IsOn(SwConfig::GraphicScaleAuto));
}

void RenderTest::FillData(int ch, int word) {
  for (int i = 0; i < WorkBuffers::kInputRow; ++i) DataRow(ch)[i] = static_cast<int16_t>(word);
}

void RenderTest::FillLimits(int ch, int upper, int lower) {
  for (int i = 0; i < WorkBuffers::kRow; ++i) {
    UpperRow(ch)[i] = static_cast<int16_t>(upper);
    LowerRow(ch)[i] = static_cast<int16_t>(lower);
  }
}

void RenderTest::RenderAll(CurveDrawArgs args) {
  QImageCanvas dc(image);
  LayoutAndDrawGraph(dc, args.zoom, args.displayVariant);
  // The repaint has replaced the pixels under any earlier cursor, so its saved background must not
  // be put back.
  g_CursorSaved = 0;
  const int panes = args.zoom > 0 ? 1 : g_GraphLayout.PaneCount;
  const int current = args.currentChannel;
  const int16_t curve = args.curve;
  for (int p = 0; p < panes; ++p) {
    CurveDrawArgs a = args;
    a.paneIndex = static_cast<int16_t>(p);
    a.paneChannel = args.zoom > 0 ? static_cast<int16_t>(args.zoom - 1) : g_GraphLayout.Pane[p].channel;
    // Only the current channel's pane gets the selected curve; the others draw with 0.
    a.curve = a.paneChannel == current ? curve : int16_t{0};
    DrawChannelCurves(dc, a);
  }
}
