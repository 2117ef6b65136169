// One pane painted as the viewer paints it (a 352 x 240 picture scaled to a 200 x 150 pane of a 4 x 4
// grid, with its title, event label, time and state text): texts that stay the same between paints, as
// they do but once a second, and texts that change at every paint (the outlines drawn afresh); the
// picture letterboxed (its own shape, black bars) or stretched over the pane.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <string>

#include "display/PaneModel.h"
#include "ui/RasterPaneWidget.h"

using namespace orvanto;

namespace {

QApplication& Qt() {
  static int argc = 1;
  static char name[] = "bench_pane_paint";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication application(argc, argv);
  return application;
}

void ShowPicture(display::PaneModel& pane) {
  pane.SetPictureFormat(352, 240, 0);
  pane.Resize(352, 240);
  uint8_t* buffer = pane.GetFrameBuffer();
  for (int y = 0; y < 240; ++y) {
    for (int x = 0; x < 352 * 4; ++x) buffer[static_cast<size_t>(y) * pane.Stride() + x] = uint8_t(x * 3 + y);
  }
  display::PictureDescription d;
  d.ch = pane.Index();
  d.width = 352;
  d.height = 240;
  d.seconds = 1748779200;
  pane.ShowPicture(d);
}

void BM_PanePaint(benchmark::State& state) {
  Qt();
  display::PaneModel model{5};
  model.SetPlacement({true, false, false, false, false, 0, 0, 200, 150});
  model.SetTitle("CAM-6");
  model.SetStateText("> x1");
  ui::RasterPaneWidget widget(model, nullptr);  // sets the pane's pixel format first
  ShowPicture(model);
  widget.resize(200, 150);
  widget.SetStretchPicture(state.range(1) != 0);
  widget.show();  // a hidden widget renders nothing
  QImage target(200, 150, QImage::Format_RGB32);
  const bool changing = state.range(0) != 0;
  int n = 0;
  for (auto _ : state) {
    if (changing) model.SetStateText("> x" + std::to_string(++n % 1000));
    widget.render(&target);
    benchmark::DoNotOptimize(target.constBits());
  }
}
BENCHMARK(BM_PanePaint)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->ArgNames({"texts_change", "stretch"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
