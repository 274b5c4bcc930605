// Throughput of the text-mode kit's hot paths: a whole-grid fill and clear as
// every window paint does it, text puts, and the balanced wrap of a message.
#include <benchmark/benchmark.h>

#include <string>

#include "game/textmode/painter.h"
#include "game/textmode/theme.h"
#include "game/textmode/wrap.h"

namespace {

using namespace Vesk;

// Owns what a painter points to, so it must outlive each painter it makes. The painter gets no
// renderer and no image cache, which limits these benchmarks to work on the cells.
struct Setup {
  explicit Setup(Look look) : theme(MakeLookTheme(Monitor::Vga, look)) {
    grid.look = look;
    grid.cells.assign(static_cast<std::size_t>(grid.columns) * grid.rows, Cell{});
  }
  Painter MakePainter() {
    return Painter(nullptr, &fonts, &theme, nullptr, &grid, {0, 0, grid.columns, grid.rows}, 1.0f, 0.0, true, false);
  }
  CellFonts fonts;
  Theme theme;
  CellGrid grid;
};

void BM_FillAndClearGrid(benchmark::State& state) {
  Setup s(static_cast<Look>(state.range(0)));
  Painter p = s.MakePainter();
  for (auto _ : state) {
    p.ClearArea({0, 0, s.grid.columns, s.grid.rows}, Shading::Shaded);
    s.grid.Clear();
    benchmark::DoNotOptimize(s.grid.cells.data());
  }
  // Counts each cell once per iteration, although the iteration both fills and clears the grid.
  state.SetItemsProcessed(state.iterations() * s.grid.columns * s.grid.rows);
}
BENCHMARK(BM_FillAndClearGrid)->Arg(0)->Arg(1);

void BM_PutTextRows(benchmark::State& state) {
  Setup s(Look::Modern);
  Painter p = s.MakePainter();
  const std::string line(150, 'x');
  for (auto _ : state) {
    for (std::int32_t row = 0; row < s.grid.rows; ++row) p.PutText(2, row, line, s.theme.window.body);
    benchmark::DoNotOptimize(s.grid.cells.data());
  }
  // Items here are characters put, 150 a row, not the cells of the grid.
  state.SetItemsProcessed(state.iterations() * 150 * s.grid.rows);
}
BENCHMARK(BM_PutTextRows);

void BM_WrapLines(benchmark::State& state) {
  std::string text;
  // Forty copies of a 65-character sentence make one 2,600-character paragraph with no line
  // breaks. The longest word has 8 letters, so even the narrowest width, 12, holds every word
  // whole.
  for (int i = 0; i < 40; ++i) text += "the card sent 12 bytes of the frame where the ticket expected 14 ";
  const auto width = static_cast<std::int32_t>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(WrapLines(text, width));
}
BENCHMARK(BM_WrapLines)->Arg(12)->Arg(40)->Arg(100);

}  // namespace

BENCHMARK_MAIN();
