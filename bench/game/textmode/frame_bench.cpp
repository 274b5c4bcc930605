// Cost of a whole text-mode frame at 1440 x 900 on an offscreen target, from
// the cell writes to finished BGRA pixels, in the classic and the modern
// look; of a frame in which only one row changed since the last; and of a
// damage-tracked frame in which nothing changed. The
// grid is the one the game fits to the window (the modern look gets more
// than 160 x 50 cells there), or 160 x 50 cells at the fitted scale.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/game/textmode/busy_screen.h"
#include "game/textmode/image_cache.h"
#include "game/textmode/painter.h"
#include "game/textmode/renderer_image_sink.h"
#include "game/textmode/theme.h"
#include "platform/dwrite/dwrite.h"
#include "toolkit/painter/renderer.h"

namespace {

using namespace Vesk;

constexpr std::int32_t kWidth = 1440;
constexpr std::int32_t kHeight = 900;

enum class GridSize { Fitted = 0, Exact160x50 = 1 };

// The shell's per-window state for one look: target, image cache, grid fitted
// to the window, and the scale from grid units to device pixels.
struct Screen {
  Screen(Look look, GridSize size) : theme(MakeLookTheme(Monitor::Vga, look)) {
    dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
    ready = renderer.AttachOffscreen(kWidth, kHeight, 96);
    grid.look = look;
    scale = grid.Fit(kWidth, kHeight, TextSize::Normal, 1.0f);
    if (size == GridSize::Exact160x50) {
      grid.columns = 160;
      grid.rows = 50;
      grid.cells.assign(static_cast<std::size_t>(160 * 50), Cell{});
    }
  }

  // One paint: the writes the callback makes, then the raster pass under the
  // grid's scale, finished into the target's pixels.
  template <typename Write>
  bool Paint(Write write, bool clear) {
    if (!renderer.BeginFrame()) return false;
    cache.Refresh(sink);
    if (clear) renderer.Clear({0, 0, 0, 1});
    WriteAndRender(write);
    return renderer.EndFrame(nullptr, nullptr);
  }

  // One paint as a damage-tracked window makes it: the writes recorded and
  // compared with the last frame first; drawn only when something changed.
  // True when the frame was unchanged.
  template <typename Write>
  bool PaintTracked(Write write, bool* unchanged) {
    if (!renderer.BeginFrame()) return false;
    cache.Refresh(sink);
    renderer.BeginDamageProbe({0, 0, 0, 1});
    WriteAndRender(write);
    *unchanged = renderer.EndDamageProbe().change == vx::ui::FrameChange::None;
    if (*unchanged) {
      renderer.EndUnchangedFrame();
      return true;
    }
    renderer.Clear({0, 0, 0, 1});
    WriteAndRender(write);
    return renderer.EndFrame(nullptr, nullptr);
  }

  template <typename Write>
  void WriteAndRender(Write write) {
    Painter p(&renderer, &fonts, &theme, &cache, &grid, {0, 0, grid.columns, grid.rows}, scale, 0.0, false, false);
    write(p);
    renderer.PushTransform({scale, 0, 0, scale, 0, 0});
    p.Render();
    renderer.PopTransform();
  }

  vx::ui::Renderer renderer;
  RendererImageSink sink{renderer};
  CellImageCache cache;
  CellFonts fonts;
  Theme theme;
  CellGrid grid;
  float scale = 1;
  bool ready = false;
};

void BM_FullFrame(benchmark::State& state) {
  auto screen =
      std::make_unique<Screen>(static_cast<Look>(state.range(0)), static_cast<GridSize>(state.range(1)));
  if (!screen->ready || !screen->Paint([](Painter& p) { WriteBusyScreen(p); }, true)) {
    state.SkipWithError("no offscreen target");
    return;
  }
  for (auto _ : state) {
    if (!screen->Paint([](Painter& p) { WriteBusyScreen(p); }, true)) {
      state.SkipWithError("a frame failed");
      break;
    }
  }
  state.counters["columns"] = screen->grid.columns;
  state.counters["rows"] = screen->grid.rows;
}
BENCHMARK(BM_FullFrame)
    ->ArgNames({"modern", "grid160x50"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

void BM_OneRowChanged(benchmark::State& state) {
  auto screen =
      std::make_unique<Screen>(static_cast<Look>(state.range(0)), static_cast<GridSize>(state.range(1)));
  if (!screen->ready || !screen->Paint([](Painter& p) { WriteBusyScreen(p); }, true)) {
    state.SkipWithError("no offscreen target");
    return;
  }
  std::uint32_t value = 1;
  for (auto _ : state) {
    if (!screen->Paint([&value](Painter& p) { WriteCounterRow(p, value++); }, false)) {
      state.SkipWithError("a frame failed");
      break;
    }
  }
}
BENCHMARK(BM_OneRowChanged)
    ->ArgNames({"modern", "grid160x50"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// A frame of the busy screen that changes nothing since the last one.
void BM_UnchangedFrame(benchmark::State& state) {
  auto screen =
      std::make_unique<Screen>(static_cast<Look>(state.range(0)), static_cast<GridSize>(state.range(1)));
  bool unchanged = false;
  if (!screen->ready || !screen->PaintTracked([](Painter& p) { WriteBusyScreen(p); }, &unchanged)) {
    state.SkipWithError("no offscreen target");
    return;
  }
  for (auto _ : state) {
    if (!screen->PaintTracked([](Painter& p) { WriteBusyScreen(p); }, &unchanged) || !unchanged) {
      state.SkipWithError("an unchanged frame was drawn");
      break;
    }
  }
}
BENCHMARK(BM_UnchangedFrame)
    ->ArgNames({"modern", "grid160x50"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
