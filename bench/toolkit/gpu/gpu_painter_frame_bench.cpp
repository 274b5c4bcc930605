// CPU cost of one whole GPU frame of a busy text-mode Bench-like screen at
// 1440 x 900 on the Fake backend: recording through the painter, building
// the batches, uploading, drawing and submitting, as a GPU offscreen painter
// does each frame; with argument 1 the counter row changes every frame, which
// places a new text run in the glyph atlas and so uploads it. The Fake records
// each command as a line and fills its cleared target with block copies, so
// the figure includes that bookkeeping too. Goal: at most 3 ms a frame on one
// core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/game/textmode/busy_screen.h"
#include "game/textmode/image_cache.h"
#include "game/textmode/painter.h"
#include "game/textmode/renderer_image_sink.h"
#include "game/textmode/theme.h"
#include "platform/d3d12/d3d12_fake.h"
#include "platform/dwrite/dwrite.h"
#include "toolkit/painter/renderer.h"

namespace {

using namespace Vesk;

constexpr std::int32_t kFrameWidth = 1440;
constexpr std::int32_t kFrameHeight = 900;

struct GpuScreen {
  GpuScreen() : theme(MakeLookTheme(Monitor::Vga, Look::Modern)) {
    system = d3d12::fake::Install();
    d3d12::fake::AdapterScript adapter;
    adapter.desc.description = L"Bench GPU";
    adapter.desc.dedicated_video_memory = 1u << 30;
    system->adapters.push_back(adapter);
    dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
    if (!renderer.AttachOffscreen(kFrameWidth, kFrameHeight, 96) || !renderer.CreateOffscreenTarget()) return;
    grid.look = Look::Modern;
    scale = grid.Fit(kFrameWidth, kFrameHeight, TextSize::Normal, 1.0f);
    ready = true;
  }
  ~GpuScreen() { d3d12::InstallBackend(nullptr); }

  bool Frame(std::uint32_t counter, bool counting) {
    if (!renderer.BeginFrame()) return false;
    cache.Refresh(sink);
    Painter p(&renderer, &fonts, &theme, &cache, &grid, {0, 0, grid.columns, grid.rows}, scale, 0.0, false, false);
    WriteBusyScreen(p);
    if (counting) WriteCounterRow(p, counter);
    renderer.PushTransform({scale, 0, 0, scale, 0, 0});
    p.Render();
    renderer.PopTransform();
    return renderer.EndFrame(nullptr, nullptr);
  }

  std::shared_ptr<d3d12::fake::System> system;
  vx::ui::Renderer renderer;
  RendererImageSink sink{renderer};
  CellImageCache cache;
  CellFonts fonts;
  Theme theme;
  CellGrid grid;
  float scale = 1;
  bool ready = false;
};

void BM_GpuPainterFrame(benchmark::State& state) {
  auto screen = std::make_unique<GpuScreen>();
  if (!screen->ready) {
    state.SkipWithError("no GPU offscreen target on the Fake backend");
    return;
  }
  const bool counting = state.range(0) != 0;
  std::uint32_t counter = 0;
  if (!screen->Frame(counter++, counting)) {  // warms the atlas and the pipelines
    state.SkipWithError("the first frame was refused");
    return;
  }
  for (auto _ : state) {
    if (!screen->Frame(counter++, counting)) {
      state.SkipWithError("a frame was refused");
      return;
    }
  }
  state.counters["atlas_uploads"] = static_cast<double>(screen->renderer.GpuAtlasUploads());
  state.counters["deferred"] = static_cast<double>(screen->renderer.GpuCommandsDeferred());
}
BENCHMARK(BM_GpuPainterFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
