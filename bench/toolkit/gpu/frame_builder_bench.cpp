// Cost of the CPU half of the GPU path: building the instances and batches
// of a busy text-mode Bench-like frame at 1440 x 900 with a warm glyph atlas
// (which should allocate nothing once warm), and shaping a cached line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "bench/card/allocation_count.h"
#include "bench/game/textmode/busy_screen.h"
#include "game/textmode/image_cache.h"
#include "game/textmode/painter.h"
#include "game/textmode/renderer_image_sink.h"
#include "game/textmode/theme.h"
#include "platform/dwrite/dwrite.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/gpu/text/glyph_atlas.h"
#include "toolkit/gpu/text/text_shaping.h"
#include "toolkit/painter/font_families.h"
#include "toolkit/painter/renderer.h"

namespace {

using namespace Vesk;
using vx::ui::render::FrameBatches;
using vx::ui::render::GlyphAtlas;
using vx::ui::render::GpuUiRenderer;
using vx::ui::render::PrimitiveRecorder;

// Records one painted screen, then times the processor work that follows from such a recording.
// RecordedScreen paints through a real renderer into a recorder; BM_BuildFrameBatches turns that
// recording into batches again and again, while BM_ShapeCachedLine shapes a single hand-recorded
// text run. Both make one untimed call first, then take the difference of the allocation count
// around each timed call, so growth during warm-up stays out of the result.
constexpr std::int32_t kWidth = 1440;
constexpr std::int32_t kHeight = 900;

// The busy screen in the modern look, painted once through the painter with
// a recorder current, as the GPU back end would record it.
struct RecordedScreen {
  // Each early return leaves ready false, which the benchmark must check before using the
  // recording.
  RecordedScreen() : theme(MakeLookTheme(Monitor::Vga, Look::Modern)) {
    dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
    if (!renderer.AttachOffscreen(kWidth, kHeight, 96)) return;
    grid.look = Look::Modern;
    const float scale = grid.Fit(kWidth, kHeight, TextSize::Normal, 1.0f);
    if (!renderer.BeginFrame()) return;
    cache.Refresh(sink);
    renderer.Clear({0, 0, 0, 1});
    // Set only after the clear and removed before EndFrame, so the recorder sees just the
    // painter's own calls. It must not stay current: it is declared after the renderer and so is
    // destroyed first.
    renderer.SetCurrentRecorderForTesting(&recorder);
    Painter p(&renderer, &fonts, &theme, &cache, &grid, {0, 0, grid.columns, grid.rows}, scale, 0.0, false, false);
    WriteBusyScreen(p);
    renderer.PushTransform({scale, 0, 0, scale, 0, 0});
    p.Render();
    renderer.PopTransform();
    renderer.SetCurrentRecorderForTesting(nullptr);
    ready = renderer.EndFrame(nullptr, nullptr);
    recorder.BuildBatches();
  }

  vx::ui::Renderer renderer;
  // Built from renderer, so it has to stay declared below it.
  RendererImageSink sink{renderer};
  CellImageCache cache;
  CellFonts fonts;
  Theme theme;
  CellGrid grid;
  PrimitiveRecorder recorder;
  bool ready = false;
};

void BM_BuildFrameBatches(benchmark::State& state) {
  auto screen = std::make_unique<RecordedScreen>();
  if (!screen->ready) {
    state.SkipWithError("no offscreen target");
    return;
  }
  GlyphAtlas atlas;
  atlas.SetFontFamilySource(&vx::ui::FontFamilyName);
  // Kept outside the loop with the atlas, so that storage grown by one build can serve the next.
  FrameBatches frame;
  GpuUiRenderer::BuildFrameBatches(frame, screen->recorder, &atlas, 1);  // warms the atlas
  long long allocations = 0;
  for (auto _ : state) {
    const long long before = bench::AllocationCount();
    // Inside both the timing and the allocation count, as part of a frame's cost.
    atlas.ResetIfStale();
    GpuUiRenderer::BuildFrameBatches(frame, screen->recorder, &atlas, 1);
    // Overwritten each time, so the counter reports the last iteration alone, not a sum or an
    // average.
    allocations = bench::AllocationCount() - before;
    benchmark::DoNotOptimize(frame.instances.data());
  }
  state.counters["cells"] = static_cast<double>(screen->grid.columns * screen->grid.rows);
  state.counters["records"] = static_cast<double>(screen->recorder.Records().size());
  state.counters["text_runs"] = static_cast<double>(screen->recorder.TextRuns().size());
  // Read after the loop from the last build, so this and the batch count describe one frame
  // however many iterations ran.
  state.counters["instances"] = static_cast<double>(frame.instances.size());
  state.counters["batches"] = static_cast<double>(frame.batches.size());
  state.counters["skipped"] = static_cast<double>(frame.skipped);
  state.counters["allocations_last_frame"] = static_cast<double>(allocations);
}
BENCHMARK(BM_BuildFrameBatches)->Unit(benchmark::kMicrosecond);

void BM_ShapeCachedLine(benchmark::State& state) {
  dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
  PrimitiveRecorder recorder;
  std::wstring line;
  while (line.size() < 160) line += L"mov r1, [r2+4] ; copy the next byte ";
  // The phrase has 36 characters: four copies give 144, a fifth gives 180, and this cuts the line
  // to exactly 160.
  line.resize(160);
  recorder.DrawGlyphRun({0, 0, 1400, 20}, 0xFFFFFFFFu, line, 8, 1, 0);
  GlyphAtlas atlas;
  vx::ui::render::AtlasPlacement placement;
  // Fills placement before timing starts; the timed calls pass the same atlas, placement and run.
  vx::ui::render::ShapeTextRun(atlas, placement, recorder, recorder.TextRuns()[0], 1);
  if (!placement.valid) {
    state.SkipWithError("the line could not be shaped");
    return;
  }
  long long allocations = 0;
  for (auto _ : state) {
    const long long before = bench::AllocationCount();
    vx::ui::render::ShapeTextRun(atlas, placement, recorder, recorder.TextRuns()[0], 1);
    allocations = bench::AllocationCount() - before;
    benchmark::DoNotOptimize(placement);
  }
  state.counters["allocations_last_call"] = static_cast<double>(allocations);
}
BENCHMARK(BM_ShapeCachedLine)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
