// Cost of painting chrome: 500 mixed paint requests (surfaces with and
// without elevation, faces, fields, scroll parts, separators, tabs, captions
// and their buttons, glyphs) through each painter into a recorder taken from
// the pool, which should allocate nothing once warm.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/card/allocation_count.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/chrome/chrome_painter_state.h"
#include "toolkit/chrome/effects.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/recorder/recorder_pool.h"
#include "toolkit/painter/renderer.h"

namespace {

using vx::ui::ChromeElement;
using vx::ui::render::PrimitiveRecorder;

// Gives 25 rows of 20 requests, so each of the 20 kinds in kMix is painted 25 times a frame.
constexpr int kRequests = 500;

// Surfaces, faces, fields, bars, tabs, captions with their buttons, and
// the glyph kinds.
constexpr ChromeElement kMix[] = {
    ChromeElement::Panel,       ChromeElement::Card,         ChromeElement::Button,        ChromeElement::Field,
    ChromeElement::ScrollThumb, ChromeElement::ScrollTrack,  ChromeElement::Separator,     ChromeElement::Tab,
    ChromeElement::Caption,     ChromeElement::EditArea,     ChromeElement::MenuHighlight, ChromeElement::Tooltip,
    ChromeElement::SliderTrack, ChromeElement::ProgressFill, ChromeElement::PopupFrame,    ChromeElement::FocusRing,
    ChromeElement::ArrowDown,   ChromeElement::CheckMark,    ChromeElement::CaptionClose,  ChromeElement::CaptionMaximize,
};

// Derives every request from its index alone, so each frame repeats the same work and a warmed
// pool meets no new demand.
void PaintMix(vx::ui::ChromePainter& painter, vx::ui::Renderer& renderer) {
  const vx::Color fill{0.1f, 0.12f, 0.14f, 1};
  const vx::Color stroke{0.2f, 0.24f, 0.28f, 1};
  for (int i = 0; i < kRequests; ++i) {
    // Requests sit on a 40 x 24 pitch and are 38 x 22 in size, so neighbours' bounds stay 2 units
    // apart. Request 45 is in column 5 of row 2, at x 200, y 48.
    const float x = static_cast<float>(i % 20) * 40.0f;
    const float y = static_cast<float>(i / 20) * 24.0f;
    const ChromeElement kind = kMix[i % std::size(kMix)];
    // Direction, radius and elevation repeat every 2, 4 and 5 requests, which all divide the 20
    // kinds, so each kind keeps one combination: Card, at index 1, always has direction 2, radius
    // 0 and elevation 1. Only the active state, with its period of 3, varies within a kind.
    // Changing the length of kMix changes these pairings.
    const vx::ui::ChromeElementArgs args{.Bounds = {x, y, 38, 22},
                                         .State = static_cast<std::uint16_t>(i % 3 == 0 ? vx::ui::kChromeActive : 0),
                                         .Direction = static_cast<std::uint8_t>(1 + i % 2),
                                         .Fill = fill,
                                         .Stroke = stroke,
                                         .StrokeWidth = 1,
                                         .Radius = (i % 4 == 0) ? 4.0f : 0.0f,
                                         .Elevation = static_cast<std::uint8_t>(i % 5)};
    benchmark::DoNotOptimize(painter.Paint(renderer, kind, args));
  }
}

void BM_PaintChrome(benchmark::State& state) {
  vx::ui::SetEffectsLevel(vx::ui::EffectsLevel::Full);
  const auto& entries = vx::ui::ChromePainterState::Instance().Entries();
  // The benchmark argument is an index into the registered painters; at() throws if there is no
  // such entry.
  vx::ui::ChromePainter& painter = *entries.at(static_cast<std::size_t>(state.range(0))).painter;
  state.SetLabel(entries.at(static_cast<std::size_t>(state.range(0))).name);
  vx::ui::render::PrimitiveRecorderPool pool(3);
  vx::ui::Renderer renderer;
  long long allocations = 0;
  for (auto _ : state) {
    // Read before Acquire, so allocations made by the pool count as well as those made by
    // painting.
    const long long before = bench::AllocationCount();
    PrimitiveRecorder* recorder = pool.Acquire();
    renderer.SetCurrentRecorderForTesting(recorder);
    PaintMix(painter, renderer);
    // Detached before the recorder goes back to the pool, so the renderer does not keep pointing
    // at one it no longer holds.
    renderer.SetCurrentRecorderForTesting(nullptr);
    pool.Submit(recorder);
    // Only one recorder is in flight, so the oldest is the one just submitted; releasing it lets a
    // later Acquire reuse it.
    pool.Release(pool.TakeOldest());
    // Overwritten on each pass, so the counter reports the last frame alone and the allocations of
    // the warm-up frames drop out.
    allocations = bench::AllocationCount() - before;
  }
  state.counters["requests"] = kRequests;
  state.counters["allocations_last_frame"] = static_cast<double>(allocations);
}
// 0 "default", 1 "win31", 2 "macintosh".
BENCHMARK(BM_PaintChrome)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
