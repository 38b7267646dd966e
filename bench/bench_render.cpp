// The graph renderer: a full repaint of four panes with every curve of a
// 250-point type, and one cursor step (cross taken away, the selected
// limit's segments at the cursor redrawn, the cross drawn anew).

#include <benchmark/benchmark.h>

#include <QImage>
#include <cmath>

#include "data/curve_records.h"
#include "data/setup_arrays.h"
#include "data/sw_config.h"
#include "data/work_buffers.h"
#include "measure/canvas.h"
#include "measure/graph_layout.h"
#include "measure/graph_state.h"
#include "measure/measure_state.h"
#include "measure/renderer.h"
#include "support/gui_app.h"
#include "support/station_state.h"

namespace {

// A four-channel type of 250 points with limits, second and third limits,
// reference, compress-output and tolerance curves and a pulse response.
void LoadType() {
  EnsureGuiApplication();
  ResetGraphViewState();
  // Both benchmarks call this and neither frees the buffers, so they are allocated only when they
  // are not there yet.
  if (!WorkBuffersAllocated()) AllocWorkBuffers();
  g_CursorReadout = nullptr;
  SetSweepRange(0, 250);
  for (int ch = 0; ch < 4; ++ch) g_ChValid[0][ch] = 1;
  g_ThreeLimit[0] = 1;
  g_HasCompCurve[0] = g_HasMasterComp[0] = g_HasMasterData[0] = g_HasCompressOut[0] = 1;
  g_PulsOn[0] = 1;
  g_ReferenceMode = 1;
  g_ResStart[0] = 40;
  g_ResEnd[0] = 110;
  g_ResPeakIndex = 70;
  for (int ch = 0; ch < 4; ++ch)
    for (int i = 0; i < 250; ++i) {
      // The sine keeps base between 1400 and 2600, so limits 400 away stay between 1000 and 3000
      // and the curve runs inside them. Adding ch shifts each channel by one radian, so the panes
      // show different curves.
      const int base = 2000 + static_cast<int>(600 * std::sin(6.0 * i / 249.0 + ch));
      input_data[ch * WorkBuffers::kInputRow + i] = static_cast<int16_t>(base);
      // Here 250 is the distance between rows as well as the number of points, so it must agree
      // with WorkBuffers::kRow.
      upper_limit_x[WorkBuffers::LimitRow(0, ch) * 250 + i] = static_cast<int16_t>(base + 400);
      lower_limit_x[WorkBuffers::LimitRow(0, ch) * 250 + i] = static_cast<int16_t>(base - 400);
    }
  for (int i = 0; i < 250; ++i) {
    upper_limit_x[WorkBuffers::SecondLimitRow(0) * 250 + i] = 2900;
    lower_limit_x[WorkBuffers::SecondLimitRow(0) * 250 + i] = 1100;
    upper_limit_x[WorkBuffers::ThirdLimitRow(0) * 250 + i] = 3000;
    lower_limit_x[WorkBuffers::ThirdLimitRow(0) * 250 + i] = 1000;
    co_curve[i] = 2560;
    master_co_curve[i] = 1500;
    master_ref_curve[i] = 1900;
    co_out_curve[i] = 1000;
    upper_tol[i] = 3200;
    lower_tol[i] = 800;
    // A decaying sine around 2048: it starts at 2048 for i = 0 and its amplitude falls by a factor
    // of e every 20 points.
    puls_data[i] = static_cast<int16_t>(2048 + 1500 * std::exp(-i / 20.0) * std::sin(i / 3.0));
  }
  // The same size as the images both benchmarks draw on.
  SetGraphClient(GraphWindowKind::Standard, 1024, 720);
}

CurveDrawArgs PaneArgs(int p, int drawMode, int cursor, int restore, int action) {
  CurveDrawArgs a;
  a.paneIndex = static_cast<int16_t>(p);
  // Read from g_GraphLayout, so the graph must be laid out before the arguments are built;
  // FullRender does that first.
  a.paneChannel = g_GraphLayout.Pane[p].channel;
  a.currentChannel = 0;
  // Only a pane showing channel 0, the current channel, gets curve 1; the other panes get 0.
  a.curve = a.paneChannel == 0 ? int16_t{1} : int16_t{0};
  a.drawMode = static_cast<int16_t>(drawMode);
  a.cursor = static_cast<int16_t>(cursor);
  a.restoreCursor = static_cast<int16_t>(restore);
  a.action = static_cast<int16_t>(action);
  a.hide = 1;
  a.group = 1;
  a.lineStart = -1;
  return a;
}

void FullRender(QImageCanvas& dc) {
  LayoutAndDrawGraph(dc, 0, 0);
  // Cleared before the curves are drawn, so that nothing saved under an earlier cursor cross is
  // taken as valid for the freshly painted picture.
  g_CursorSaved = 0;
  for (int p = 0; p < g_GraphLayout.PaneCount; ++p) DrawChannelCurves(dc, PaneArgs(p, 6, 125, 0, 0));
}

void BM_FullRenderFourPanes(benchmark::State& state) {
  LoadType();
  QImage image(1024, 720, QImage::Format_RGB32);
  QImageCanvas dc(image);
  for (auto _ : state) {
    FullRender(dc);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_FullRenderFourPanes)->Unit(benchmark::kMillisecond);

void BM_CursorStep(benchmark::State& state) {
  LoadType();
  QImage image(1024, 720, QImage::Format_RGB32);
  QImageCanvas dc(image);
  // One untimed repaint draws the graph with the cursor at 125, so the first timed step starts
  // from a complete picture, as later ones do.
  FullRender(dc);
  int cursor = 125;
  for (auto _ : state) {
    // Comes before the drawing: restoring the old background afterwards could paint over what the
    // step has just drawn.
    RestoreCursorBackground(dc, 0);
    // The first step goes to 126; after 248 the cursor starts again at 1. It so stays between 1
    // and 248 and never reaches the end points 0 and 249.
    cursor = cursor >= 248 ? 1 : cursor + 1;
    for (int p = 0; p < g_GraphLayout.PaneCount; ++p) DrawChannelCurves(dc, PaneArgs(p, 1, cursor, 1, 3));
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_CursorStep)->Unit(benchmark::kMicrosecond);

}  // namespace
