// One cursor step of the edit window (command "cursor right") on a graph of
// four panes with a 250-point type: the cursor cross is taken away, the
// selected limit redrawn and the readouts written, all incrementally.

#include <benchmark/benchmark.h>

#include <QImage>

#include "data/curve_records.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/work_buffers.h"
#include "measure/canvas.h"
#include "measure/curve_edit.h"
#include "measure/graph_commands.h"
#include "measure/graph_layout.h"
#include "measure/graph_state.h"
#include "measure/measure_state.h"
#include "measure/renderer.h"
#include "support/gui_app.h"
#include "support/station_state.h"

namespace {

void LoadFourChannelType() {
  ResetGraphViewState();
  AllocWorkBuffers();
  SetSweepRange(0, 250);
  for (int ch = 0; ch < kChannels; ++ch) {
    g_ChValid[0][ch] = 1;
    for (int i = 0; i < WorkBuffers::kRow; ++i) {
      input_data[ch * WorkBuffers::kInputRow + i] = static_cast<int16_t>(2000 + 300 * ((i / 25) % 2));
      upper_limit_x[WorkBuffers::LimitRow(0, ch) * WorkBuffers::kRow + i] = 3000;
      lower_limit_x[WorkBuffers::LimitRow(0, ch) * WorkBuffers::kRow + i] = 1000;
    }
  }
  SetGraphClient(GraphWindowKind::Standard, 1024, 768);
  g_GraphLayout = ComputeGraphLayout(1024, 768, 0, false);
  g_Graph.cursor = 125;
  g_Graph.curve = 1;
  g_Graph.group = 1;
  g_Graph.lineStart = -1;
  g_Graph.redraw = 1;
  g_Graph.drawMode = 1;
}

void BM_CursorStep(benchmark::State& state) {
  EnsureGuiApplication();
  LoadFourChannelType();
  QImage image(1028, 820, QImage::Format_RGB32);
  image.fill(Qt::white);
  QImageCanvas dc(image);
  LayoutAndDrawGraph(dc, 0, 1);
  RedrawGraphCurves(dc, 0, 0, g_Graph.cursor, 0, 1, 0, 0, 0, 0, 1, -1, 1, 0);
  for (auto _ : state) {
    DoGraphCommand(dc, nullptr, kGraphModeEdit, kCmdCursorRight, 1);
    benchmark::ClobberMemory();
  }
  FreeWorkBuffers();
}
BENCHMARK(BM_CursorStep)->Unit(benchmark::kMicrosecond);

}  // namespace
