// A classic VGA cell grid with its theme and painter, on which a form's items
// are built the way a screen builds them in its paint.
#pragma once

#include <cstdint>

#include "game/screen/form.h"
#include "game/textmode/cell_grid.h"
#include "game/textmode/painter.h"
#include "game/textmode/theme.h"
#include "toolkit/element/element.h"

namespace Vesk::testing {

struct FormFixture {
  FormFixture() : theme(MakeLookTheme(Monitor::Vga, Look::Classic)) {
    grid.columns = 60;
    grid.rows = 24;
    grid.cells.assign(static_cast<std::size_t>(grid.columns * grid.rows), Cell{});
  }
  Painter MakePainter() {
    return Painter(nullptr, &fonts, &theme, nullptr, &grid, {0, 0, grid.columns, grid.rows}, 1.0f, 0.0, false, false);
  }
  // The middle of a cell in grid pixels (9 x 18 cells, origin 0).
  static vx::Point At(std::int32_t column, std::int32_t row) {
    return {static_cast<float>(column) * 9.0f + 4.0f, static_cast<float>(row) * 18.0f + 9.0f};
  }
  static vx::ui::KeyEvent Key(std::uint32_t virtualKey, std::uint32_t modifiers = 0) {
    return {.virtual_key = virtualKey, .modifiers = modifiers};
  }

  CellFonts fonts;
  Theme theme;
  CellGrid grid;
  Form form;
};

}  // namespace Vesk::testing
