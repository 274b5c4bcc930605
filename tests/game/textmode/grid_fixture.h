// A small grid of blank cells in either look with its theme and fonts, a
// painter over it, and cell styles from packed colours, shared by the
// text-mode tests.
#pragma once

#include <cstdint>
#include <string>

#include "game/textmode/cell_grid.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"

namespace Vesk::testing {

// Packed colours for cells.
inline constexpr std::uint32_t kWhite = 0xFFFFFFFF;
inline constexpr std::uint32_t kBlack = 0xFF000000;
inline constexpr std::uint32_t kBlue = 0xFF0000AA;
inline constexpr std::uint32_t kRed = 0xFFAA0000;
inline constexpr std::uint32_t kGreen = 0xFF00AA00;

// A cell style's colours, packed.
inline std::uint32_t Fg(const CellStyle& s) { return PackColor(s.foreground); }
inline std::uint32_t Bg(const CellStyle& s) { return PackColor(s.background); }

inline CellStyle Style(std::uint32_t foreground, std::uint32_t background, bool strong = false) {
  return {UnpackColor(foreground), UnpackColor(background), strong};
}

struct GridFixture {
  // Classic cells are 9 x 18 units; modern rows are 19.8 device pixels at
  // one device pixel a unit.
  GridFixture(Look look, std::int32_t columns, std::int32_t rows) : theme(MakeLookTheme(Monitor::Vga, look)) {
    grid.look = look;
    grid.columns = columns;
    grid.rows = rows;
    if (look == Look::Modern) {
      grid.cellHeight = 19.8f;
      grid.rowPixelHeight = 19.8f;
    }
    grid.cells.assign(static_cast<std::size_t>(columns) * rows, Cell{});
  }
  Painter MakePainter(vx::ui::Renderer* renderer = nullptr, double clock = 0.0, bool motion = false) {
    return Painter(renderer, &fonts, &theme, nullptr, &grid, {0, 0, grid.columns, grid.rows}, 1.0f, clock, motion,
                   false);
  }
  const Cell& At(std::int32_t column, std::int32_t row) const { return *grid.CellAt(column, row); }
  // The code points of cells column .. column + count - 1 of a row, as UTF-8.
  std::string Text(std::int32_t column, std::int32_t row, std::int32_t count) const {
    std::u32string out;
    for (std::int32_t i = 0; i < count; ++i) out.push_back(At(column + i, row).codePoint);
    return Utf32ToUtf8(out);
  }

  CellFonts fonts;
  Theme theme;
  CellGrid grid;
};

}  // namespace Vesk::testing
