#include "render_fixture.h"

#include <QGuiApplication>

#include "measure/fonts.h"

namespace {

QGuiApplication* g_RenderTestApp = nullptr;

// Ends the application this file created once every test has run.
class GuiEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    delete g_RenderTestApp;
    g_RenderTestApp = nullptr;
  }
};

[[maybe_unused]] ::testing::Environment* const g_GuiEnvironment =
    ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

}  // namespace

void EnsureGuiApplication() {
  if (QCoreApplication::instance() != nullptr) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test_measure";
  static char* argv[] = {name, nullptr};
  g_RenderTestApp = new QGuiApplication(argc, argv);
  CreateSharedFonts();
}

void RenderTest::SetUp() {
  EnsureGuiApplication();
  ResetSetupArrays();
  ResetSwConfig();
  ResetCurveRecordState();
  ResetMeasureState();
  ResetRendererState();
  ResetGraphState();
  AllocWorkBuffers();
  savedReadout = g_CursorReadout;
  g_CursorReadout = nullptr;  // pixel tests look at the pane alone
  g_Points[0] = 250;
  g_StartFreq[0] = 20;
  g_EndFreq[0] = 20000;
  SetSwSlot(SwConfig::GraphicScaleAuto, "OFF");
  UseChannels({0});
  FillLimits(0, 4095, 0);
  image.fill(Qt::white);
}

void RenderTest::TearDown() {
  g_CursorReadout = savedReadout;
  FreeWorkBuffers();
  ResetRendererState();
  ResetGraphState();
  ResetMeasureState();
  ResetCurveRecordState();
  ResetSwConfig();
  ResetSetupArrays();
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
  g_CursorSaved = 0;
  const int panes = args.zoom > 0 ? 1 : g_GraphLayout.PaneCount;
  const int current = args.currentChannel;
  const int16_t curve = args.curve;
  for (int p = 0; p < panes; ++p) {
    CurveDrawArgs a = args;
    a.paneIndex = static_cast<int16_t>(p);
    a.paneChannel = args.zoom > 0 ? static_cast<int16_t>(args.zoom - 1) : g_GraphLayout.Pane[p].channel;
    a.curve = a.paneChannel == current ? curve : int16_t{0};
    DrawChannelCurves(dc, a);
  }
}
