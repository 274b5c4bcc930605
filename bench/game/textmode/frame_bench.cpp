// Cost of a whole text-mode frame at 1440 x 900 on an offscreen target, from
// the cell writes to finished BGRA pixels, in the classic and the modern
// look; of a frame in which only one row changed since the last; and of a
// damage-tracked frame in which nothing changed, with the cell writes left
// out as the game's screens leave them out, and written again. The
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

  // How the screen's cell writes meet a frame's damage probe.
  enum class Writes { Always, UnlessKept };

  // One paint as a damage-tracked window makes it: the writes recorded and
  // compared with the last frame first (left out, as the game's screens
  // leave them out, when the keeper finds the revision unchanged); drawn only
  // when something changed. unchanged: whether the frame changed nothing.
  template <typename Write>
  bool PaintTracked(Writes writes, Write write, bool* unchanged) {
    if (!renderer.BeginFrame()) return false;
    cache.Refresh(sink);
    renderer.BeginDamageProbe({0, 0, 0, 1});
    if (writes == Writes::Always || !keeper.Keep(renderer, lastUnchanged, kRevision)) WriteAndRender(write);
    *unchanged = lastUnchanged = renderer.EndDamageProbe().change == vx::ui::FrameChange::None;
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
  // The busy screen's revision: it never changes.
  static constexpr std::uint64_t kRevision = 1;
  CellKeeper keeper;
  bool lastUnchanged = false;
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

// Unchanged frames of the busy screen, after the two that draw it and find
// it unchanged.
void UnchangedFrames(benchmark::State& state, Screen::Writes writes) {
  auto screen =
      std::make_unique<Screen>(static_cast<Look>(state.range(0)), static_cast<GridSize>(state.range(1)));
  bool unchanged = false;
  const auto busy = [](Painter& p) { WriteBusyScreen(p); };
  if (!screen->ready || !screen->PaintTracked(writes, busy, &unchanged) ||
      !screen->PaintTracked(writes, busy, &unchanged)) {
    state.SkipWithError("no offscreen target");
    return;
  }
  for (auto _ : state) {
    if (!screen->PaintTracked(writes, busy, &unchanged) || !unchanged) {
      state.SkipWithError("an unchanged frame was drawn");
      break;
    }
  }
}

// A frame whose revision did not change: its cell writes are left out, as
// the game's are.
void BM_UnchangedFrame(benchmark::State& state) { UnchangedFrames(state, Screen::Writes::UnlessKept); }
BENCHMARK(BM_UnchangedFrame)
    ->ArgNames({"modern", "grid160x50"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// A frame that writes every cell again and changes nothing since the last
// one: what a frame costs whose revision changed but not its picture.
void BM_UnchangedCellsRewritten(benchmark::State& state) { UnchangedFrames(state, Screen::Writes::Always); }
BENCHMARK(BM_UnchangedCellsRewritten)
    ->ArgNames({"modern", "grid160x50"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
