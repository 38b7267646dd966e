/*
 * Gives each command test a fresh graph view over flat curves: data at 2000 between an upper limit
 * of 3000 and a lower limit of 1000. SetUp selects the channels before it opens the edit window,
 * because the starting channel comes from the first pane of the computed layout. Run sends each
 * command through a new recording canvas, so texts do not carry over, while image and g_Graph keep
 * their state from one command to the next.
 */
#include "command_fixture.h"

#include "data/curve_records.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "measure/curve_edit.h"
#include "measure/graph_commands.h"
#include "measure/graph_layout.h"
#include "measure/graph_state.h"
#include "measure/measure_state.h"
#include "measure/renderer.h"
#include "support/gui_app.h"
#include "support/station_state.h"

TextRecordingCanvas::TextRecordingCanvas(QImage& image) : inner_(image) {}

void TextRecordingCanvas::Text(int x, int y, std::string_view text, Rgb foreground, Rgb background) {
  texts.push_back({x, y, std::string(text), foreground, background});
  inner_.Text(x, y, text, foreground, background);
}

bool TextRecordingCanvas::Shows(const std::string& text) const {
  for (const auto& t : texts)
    if (t.text == text && t.background == Rgb{63, 63, 63}) return true;
  return false;
}

void CommandTest::SetUp() {
  EnsureGuiApplication();
  ResetGraphViewState();
  AllocWorkBuffers();
  SetSweepRange(0, 250);
  SetSwSlot(SwConfig::GraphicScaleAuto, "OFF");
  UseChannels({0});
  // Every channel is filled, not just the valid one, so a test can show that an edit leaves the
  // others alone.
  for (int ch = 0; ch < kChannels; ++ch) {
    FillRow(DataRow(ch), WorkBuffers::kInputRow, 2000);
    FillRow(UpperRow(ch), WorkBuffers::kRow, 3000);
    FillRow(LowerRow(ch), WorkBuffers::kRow, 1000);
  }
  OpenEditWindow();
  image.fill(Qt::white);
}

void CommandTest::TearDown() {
  FreeWorkBuffers();
  ResetGraphViewState();
}

void CommandTest::UseChannels(std::initializer_list<int> channels) {
  for (int ch = 0; ch < kChannels; ++ch) g_ChValid[0][ch] = 0;
  for (int ch : channels) g_ChValid[0][ch] = 1;
  SetGraphClient(GraphWindowKind::Standard, 640, 480);
  g_GraphLayout = ComputeGraphLayout(640, 480, 0, IsOn(SwConfig::GraphicScaleAuto));
}

void CommandTest::OpenEditWindow() {
  g_Graph = GraphState{};
  // The middle of the sweep: 250 points put the cursor at 125, the index the point edit tests
  // check.
  g_Graph.cursor = static_cast<int16_t>(g_Points[0] / 2);
  g_Graph.channel = g_GraphLayout.Pane[0].channel;
  g_Graph.curve = 1;
  g_Graph.group = 1;
  g_Graph.lineStart = -1;
  g_Graph.redraw = 1;
}

void CommandTest::Run(int command, int mode) {
  TextRecordingCanvas dc(image);
  DoGraphCommand(dc, nullptr, mode, command, mode == 0 ? 1 : 0);
  // Only texts on dark grey are kept, so a text wiped in another colour does not count as shown.
  lastTexts.clear();
  for (const auto& t : dc.texts)
    if (t.background == Rgb{63, 63, 63}) lastTexts.push_back(t.text);
}

void CommandTest::RenderFull() {
  QImageCanvas dc(image);
  image.fill(Qt::white);
  LayoutAndDrawGraph(dc, g_Graph.zoom, 1);
  // The fill has replaced the image, so a cursor copy saved earlier no longer matches it.
  g_CursorSaved = 0;
  RedrawGraphCurves(dc, 0, 0, g_Graph.cursor, g_Graph.channel, g_Graph.curve, g_Graph.zoom, 0, 0, g_Graph.hide,
                    g_Graph.group, g_Graph.lineStart, 1, 0);
}

void CommandTest::FillRow(int16_t* row, int n, int word) {
  for (int i = 0; i < n; ++i) row[i] = static_cast<int16_t>(word);
}
