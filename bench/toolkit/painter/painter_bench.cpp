// Cost of the painter core's hot paths: recording a frame into a recorder
// reused through the pool (which should allocate nothing once warm),
// rasterising shapes into the coverage canvas, and tracing a rectangle union.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/card/allocation_count.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/recorder/recorder_pool.h"
#include "toolkit/painter/coverage_canvas.h"
#include "toolkit/painter/outline_geometry.h"
#include "toolkit/painter/renderer.h"

namespace {

using vx::ui::render::PrimitiveRecorder;

// One frame of a busy panel: nested clips and translations, rectangles,
// rounded rectangles, lines and text.
void RecordFrame(vx::ui::Renderer& renderer, PrimitiveRecorder& recorder, int rows) {
  // Each row is drawn in its own local coordinates: the translation moves it down by 20 units per
  // row, so row 3 starts at y = 60 while its clip and shapes keep the same numbers.
  for (int row = 0; row < rows; ++row) {
    const float y = static_cast<float>(row) * 20.0f;
    renderer.PushTranslation(0, y);
    renderer.PushClip({0, 0, 400, 20});
    recorder.FillRect({0, 0, 400, 20}, 0xFF202020u);
    recorder.FillRoundedRect({4, 2, 16, 16}, 3, 0xFF2288EEu);
    recorder.DrawLine({0, 19.5f}, {400, 19.5f}, 0xFF404040u, 1);
    recorder.DrawGlyphRun({24, 2, 300, 16}, 0xFFFFFFFFu, L"Row label text", 13, 0, 0);
    // Pops run in the reverse order of the pushes, so the next row starts from the same state as
    // this one.
    renderer.PopClip();
    renderer.PopTransform();
  }
}

void BM_RecordFrameThroughPool(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  // Pool and renderer live outside the timed loop, so storage grown in one frame can serve the
  // next.
  vx::ui::render::PrimitiveRecorderPool pool(3);
  vx::ui::Renderer renderer;
  long long allocations = 0;
  for (auto _ : state) {
    const long long before = bench::AllocationCount();
    // The counter is read around the whole trip from acquire to release. Only the last iteration's
    // difference is kept, which leaves the warm-up frames out once several iterations have run.
    PrimitiveRecorder* recorder = pool.Acquire();
    // Clips and translations go through the renderer while shapes go straight to the recorder, so
    // both must point at the same one. The pointer is cleared before the recorder is handed back.
    renderer.SetCurrentRecorderForTesting(recorder);
    RecordFrame(renderer, *recorder, rows);
    renderer.SetCurrentRecorderForTesting(nullptr);
    pool.Submit(recorder);
    pool.Release(pool.TakeOldest());
    allocations = bench::AllocationCount() - before;
  }
  // Four drawing calls per row, so 50 rows report 200; pushes and pops are not counted.
  state.counters["records_per_frame"] = static_cast<double>(rows * 4);
  state.counters["allocations_last_frame"] = static_cast<double>(allocations);
}
BENCHMARK(BM_RecordFrameThroughPool)->Arg(50)->Arg(500);

void BM_CoverageCanvasShapes(benchmark::State& state) {
  const auto size = static_cast<std::int32_t>(state.range(0));
  const float s = static_cast<float>(size);
  for (auto _ : state) {
    // The canvas is built inside the loop, so its set-up is part of the measured time.
    vx::ui::CoverageCanvas canvas(size, size, {0, 0, s, s});
    canvas.FillCircleRows(0, s, {.centre_x = s / 2, .centre_y = s / 2, .radius = s / 3},
                          {1, 1, 1, 0.7f});
    canvas.FillRoundedRectRows(
        s / 8, s * 7 / 8,
        {.radius = s / 10, .top = s / 8, .bottom = s * 7 / 8, .left = s / 8, .right = s * 7 / 8},
        {0.2f, 0.4f, 0.9f, 0.5f});
    benchmark::DoNotOptimize(canvas.Pixels().data());
  }
}
BENCHMARK(BM_CoverageCanvasShapes)->Arg(64)->Arg(256);

void BM_RectUnionContours(benchmark::State& state) {
  std::vector<vx::Rect> rects;
  for (int i = 0; i < state.range(0); ++i) {
    const float f = static_cast<float>(i);
    // Steps of 7 against a width of 10 make neighbours overlap by 3 across, and steps of 6 against
    // a height of 8 by 2 down. After five rectangles y returns to 0, giving repeated staircases.
    rects.push_back({f * 7.0f, (i % 5) * 6.0f, 10.0f, 8.0f});
  }
  for (auto _ : state) benchmark::DoNotOptimize(vx::ui::RectUnionContours(rects));
}
BENCHMARK(BM_RectUnionContours)->Arg(8)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
