// Shared by the screen suites: a Shell without a window whose confirmation
// overlay is the real one, a scratch cell grid with a painter over a chosen
// area, the grid dumped as text rows, and the interface sounds recorded.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/screen/screen.h"
#include "game/screens/screens.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"
#include "game/textmode/cell_grid.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"
#include "toolkit/element/element.h"
#include "tests/game/shell/shell_stage.h"

namespace Vesk::testing {

// The base screen the Shell starts with in these suites.
class BlankScreen : public Screen {
 public:
  using Screen::Screen;
  void Paint(Painter&) override {}
  const char* Name() const override { return "blank"; }
};

class ScreensFixture : public ::testing::Test {
 protected:
  ScreensFixture() : shell(std::make_shared<Shell>(nullptr, RunKind::Automation, Parts(&opened))) {
    Stage(*shell).soundProbe() = [this](InterfaceSound sound) { sounds.push_back(sound); };
    theme = MakeLookTheme(Monitor::Vga, Look::Classic);
    Resize(80, 25);
  }

  // The real confirmation; the other screens are blank ones, and opening the
  // Board, the binder or the Bench notes "board:" (or "binder:", "bench:")
  // and the id in `opened`.
  static ShellParts Parts(std::vector<std::string>* opened) {
    ShellParts parts;
    parts.makeSplash = [](Shell& shell) { return std::make_unique<BlankScreen>(&shell); };
    parts.makeConfirm = MakeConfirmDialog;
    auto noting = [opened](const char* what) {
      return [opened, what](Shell& shell, std::string_view id) -> std::unique_ptr<Screen> {
        opened->push_back(std::string(what) + ":" + std::string(id));
        return std::make_unique<BlankScreen>(&shell);
      };
    };
    parts.makeBoard = noting("board");
    parts.makeReader = noting("binder");
    parts.makeBench = noting("bench");
    return parts;
  }

  // Progress with the first `stage` required tickets closed, so the unlock
  // stage is `stage` (0 to 3).
  void SetStage(std::int32_t stage) {
    testing::Stage(*shell).progress() = {};
    std::int32_t closed = 0;
    for (const tb::Mission& ticket : shell->campaign().tickets) {
      if (closed == stage) break;
      if (ticket.optional) continue;
      testing::Stage(*shell).progress().tickets[ticket.id].solved = true;
      ++closed;
    }
    ASSERT_EQ(shell->UnlockStage(), stage);
  }

  void Resize(std::int32_t columns, std::int32_t rows) {
    grid.columns = columns;
    grid.rows = rows;
    grid.cells.assign(static_cast<std::size_t>(columns) * rows, Cell{});
  }
  // Paints the screen over the whole scratch grid, or over `area`.
  void Paint(Screen& screen) { Paint(screen, {0, 0, grid.columns, grid.rows}); }
  void Paint(Screen& screen, CellRect area) {
    Painter painter(nullptr, &fonts, &theme, nullptr, &grid, area, 1.0f, 0.0, false, false);
    screen.Paint(painter);
  }
  // Row `row` of the grid as UTF-8 text.
  std::string Row(std::int32_t row) const {
    std::u32string out;
    for (std::int32_t c = 0; c < grid.columns; ++c) out.push_back(grid.CellAt(c, row)->codePoint);
    return Utf32ToUtf8(out);
  }
  // The code points of `count` cells from (column, row), as UTF-8.
  std::string Cells(std::int32_t column, std::int32_t row, std::int32_t count) const {
    std::u32string out;
    for (std::int32_t c = column; c < column + count; ++c) out.push_back(grid.CellAt(c, row)->codePoint);
    return Utf32ToUtf8(out);
  }
  // The first row holding `text`, else -1.
  std::int32_t FindRow(std::string_view text) const {
    for (std::int32_t r = 0; r < grid.rows; ++r) {
      if (Row(r).find(text) != std::string::npos) return r;
    }
    return -1;
  }
  static vx::ui::KeyEvent Key(std::uint32_t virtualKey, std::uint32_t modifiers = 0) {
    return {.virtual_key = virtualKey, .modifiers = modifiers};
  }
  // The middle of a cell in grid pixels (9 x 18 cells, origin 0).
  static vx::Point At(std::int32_t column, std::int32_t row) {
    return {static_cast<float>(column) * 9.0f + 4.0f, static_cast<float>(row) * 18.0f + 9.0f};
  }

  std::vector<std::string> opened;  // before the Shell, which keeps a pointer to it
  std::shared_ptr<Shell> shell;
  std::vector<InterfaceSound> sounds;
  CellFonts fonts;
  Theme theme;
  CellGrid grid;
};

}  // namespace Vesk::testing
