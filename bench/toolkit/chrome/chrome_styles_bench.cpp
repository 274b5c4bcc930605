// Cost of the named chrome styles as the docking host paints them: "prism"
// sharp over a 1440 x 900 host, then two panels showing the same style
// blurred at 18 DIPs. Warm, every panel hits the per-thread raster cache;
// cold, the raster is painted and blurred anew each frame. Drawn into a
// recorder, so the figures are the styles' own work.
#include <benchmark/benchmark.h>

#include "toolkit/chrome/chrome_styles.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/painter/renderer.h"

namespace {

constexpr vx::Rect kHost{0, 0, 1440, 900};
constexpr vx::Rect kPanels[2] = {{12, 12, 700, 876}, {724, 12, 704, 876}};
constexpr float kPanelBlur = 18;

void PaintFrame(vx::ui::Renderer& renderer) {
  vx::ui::PaintChromeStyle(renderer, kHost, "prism", 0);
  for (const vx::Rect& panel : kPanels) {
    renderer.PushClip(panel);
    vx::ui::PaintChromeStyle(renderer, kHost, "prism", kPanelBlur);
    renderer.PopClip();
  }
}

void BM_ChromeStyleFrame(benchmark::State& state) {
  const bool cold = state.range(0) == 1;
  vx::ui::Renderer renderer;
  vx::ui::render::PrimitiveRecorder recorder;
  renderer.SetCurrentRecorderForTesting(&recorder);
  PaintFrame(renderer);
  for (auto _ : state) {
    if (cold) vx::ui::ThreadChromeStyleRasterCache().basePixels.clear();
    recorder.ClearForReuse();
    PaintFrame(renderer);
    benchmark::DoNotOptimize(recorder.Records().size());
  }
  renderer.SetCurrentRecorderForTesting(nullptr);
  state.SetLabel(cold ? "cold raster and blur" : "raster cache hit");
}

}  // namespace

BENCHMARK(BM_ChromeStyleFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
