// Cost of one whole frame of a busy text-mode Bench-like screen at 1440 x
// 900 (modern look) through an offscreen painter: recording, building the
// batches, uploading, drawing and submitting, as a GPU painter does each
// frame.
//
// BM_GpuPainterFrame runs on the Fake backend: CPU only; with argument 1 the
// counter row changes every frame, which places a new text run in the glyph
// atlas and so uploads it. The Fake records each command as a line and fills
// its cleared target with block copies, so the figure includes that
// bookkeeping too. Goal: at most 3 ms a frame on one core.
//
// BM_LavapipeFrame runs the same frames on the Vulkan backend on lavapipe,
// the software adapter named as the preferred one, frames back to back: its
// CPU time is the UI thread's cost per frame, its time the wall time of a
// completed frame (a frame waits for one of the painter's three frame slots,
// so in the steady state frames finish as fast as they start). Argument 1
// reads every frame back (EndFrame with a capture), so each one is complete
// when its iteration ends. A frame the painter refuses (no frame slot came
// free within its 2 s wait, as on a busy core) is counted in "refused", not
// an error; the figures then include those waits. BM_Direct2DFrame draws
// the same frames on the 2-D path, whose work is all on the UI thread.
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
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/painter/renderer.h"

namespace {

using namespace Vesk;

constexpr std::int32_t kFrameWidth = 1440;
constexpr std::int32_t kFrameHeight = 900;

enum class FrameBackend { Fake, Lavapipe, Direct2D };

struct GpuScreen {
  explicit GpuScreen(FrameBackend backend = FrameBackend::Fake) : theme(MakeLookTheme(Monitor::Vga, Look::Modern)) {
    dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
    if (backend == FrameBackend::Fake) {
      system = d3d12::fake::Install();
      d3d12::fake::AdapterScript adapter;
      adapter.desc.description = L"Bench GPU";
      adapter.desc.dedicated_video_memory = 1u << 30;
      system->adapters.push_back(adapter);
    } else if (backend == FrameBackend::Lavapipe) {
      for (const vx::gpu::AdapterInfo& adapter : vx::gpu::EnumerateAdapters()) {
        if (adapter.kind == vx::gpu::AdapterKind::Software) {
          vx::ui::render::GpuUiRenderer::SetPreferredAdapter(adapter.luid);
        }
      }
    }
    if (!renderer.AttachOffscreen(kFrameWidth, kFrameHeight, 96)) return;
    if (backend != FrameBackend::Direct2D && !renderer.CreateOffscreenTarget()) return;
    grid.look = Look::Modern;
    scale = grid.Fit(kFrameWidth, kFrameHeight, TextSize::Normal, 1.0f);
    ready = true;
  }
  ~GpuScreen() {
    if (system) d3d12::InstallBackend(nullptr);
    vx::ui::render::GpuUiRenderer::SetPreferredAdapter(0);
  }

  bool Frame(std::uint32_t counter, bool counting, vx::ui::FrameCapture* capture = nullptr) {
    if (!renderer.BeginFrame()) return false;
    cache.Refresh(sink);
    Painter p(&renderer, &fonts, &theme, &cache, &grid, {0, 0, grid.columns, grid.rows}, scale, 0.0, false, false);
    WriteBusyScreen(p);
    if (counting) WriteCounterRow(p, counter);
    renderer.PushTransform({scale, 0, 0, scale, 0, 0});
    p.Render();
    renderer.PopTransform();
    return renderer.EndFrame(nullptr, capture);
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

// The counter row changes every frame, as a running Bench's would.
void RunFrames(benchmark::State& state, FrameBackend backend, bool readBack) {
  auto screen = std::make_unique<GpuScreen>(backend);
  if (!screen->ready || (backend == FrameBackend::Lavapipe && !screen->renderer.HasGpuRenderer())) {
    state.SkipWithError("no offscreen target (is lavapipe installed?)");
    return;
  }
  std::uint32_t counter = 0;
  vx::ui::FrameCapture capture;
  for (int i = 0; i < 3; ++i) screen->Frame(counter++, true);  // warms the atlas and the pipelines
  std::int64_t refused = 0;
  for (auto _ : state) {
    if (!screen->Frame(counter++, true, readBack ? &capture : nullptr)) ++refused;
  }
  state.counters["refused"] = static_cast<double>(refused);
  if (backend == FrameBackend::Lavapipe && !screen->renderer.HasGpuRenderer()) {
    state.SkipWithError("the painter fell back to the 2-D path");
  } else if (refused == state.iterations()) {
    state.SkipWithError("every frame was refused");
  }
}

void BM_LavapipeFrame(benchmark::State& state) { RunFrames(state, FrameBackend::Lavapipe, state.range(0) != 0); }
BENCHMARK(BM_LavapipeFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Direct2DFrame(benchmark::State& state) { RunFrames(state, FrameBackend::Direct2D, false); }
BENCHMARK(BM_Direct2DFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
