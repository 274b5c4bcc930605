// A small ticket with its reference prepared the way the ticket loader does,
// a player's run of it with the run history recorded tick by tick, over a
// classic VGA cell grid with a painter, for the failure explanation, trace
// view and card inspector tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "card/assembler/assembler.h"
#include "card/run/session.h"
#include "card/tickets/mission.h"
#include "game/bench/run_history.h"
#include "game/textmode/cell_grid.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"

namespace Vesk::testing {

inline tb::Bytes Bytes(std::string_view text) { return tb::Bytes(text.begin(), text.end()); }

// Runs the reference firmware on test 0 (with referenceLimit ticks when
// given) and keeps what it produced, as the ticket loader does.
inline void PrepareReference(tb::Mission& mission, std::string_view source, std::int32_t referenceLimit = 0) {
  const std::int32_t limit = mission.max_ticks;
  if (referenceLimit > 0) mission.max_ticks = referenceLimit;
  mission.reference_program = tb::Assemble(source, mission.machine);
  ASSERT_TRUE(mission.reference_program.Ok()) << source;
  tb::Session reference(mission, 0, &mission.reference_program, nullptr);
  reference.RunToEnd();
  ASSERT_EQ(reference.Outcome(), tb::RunOutcome::Passed) << reference.Failure().message;
  mission.reference_runs = {reference.MakeReferenceRun()};
  mission.max_ticks = limit;
}

// Which devices the card has besides the line.
struct Devices {
  bool host = false;
  bool timer = false;
};

struct RunFixture {
  explicit RunFixture(Devices devices = {}, std::int32_t columns = 100, std::int32_t rows = 30)
      : theme(MakeLookTheme(Monitor::Vga, Look::Classic)) {
    grid.columns = columns;
    grid.rows = rows;
    grid.cells.assign(static_cast<std::size_t>(columns) * rows, Cell{});
    mission.machine.rom = 256;
    mission.machine.host = devices.host;
    mission.machine.timer = devices.timer;
    mission.max_ticks = 2000;
    mission.tests.emplace_back();
  }

  void Prepare(std::string_view source) { PrepareReference(mission, source); }

  // Starts the player's firmware on test 0 and runs it for at most ticks
  // ticks (to its end when 0), recording the history.
  void Run(std::string_view source, std::uint32_t ticks = 0) {
    program = tb::Assemble(source, mission.machine);
    ASSERT_TRUE(program.Ok()) << source;
    session = std::make_unique<tb::Session>(mission, 0, &program, &mission.reference_runs.at(0));
    history.Clear();
    while ((ticks == 0 || session->Tick() < ticks) && history.Step(*session)) {
    }
  }

  Painter MakePainter(double clock = 0.0) {
    return Painter(nullptr, &fonts, &theme, nullptr, &grid, {0, 0, grid.columns, grid.rows}, 1.0f, clock, false,
                   false);
  }
  // The code points of cells column .. column + count - 1 of a row, as UTF-8.
  std::string Text(std::int32_t column, std::int32_t row, std::int32_t count) const {
    std::u32string out;
    for (std::int32_t i = 0; i < count; ++i) out.push_back(grid.CellAt(column + i, row)->codePoint);
    return Utf32ToUtf8(out);
  }
  const Cell& At(std::int32_t column, std::int32_t row) const { return *grid.CellAt(column, row); }
  bool HasStyle(std::int32_t column, std::int32_t row, const CellStyle& style) const {
    const Cell& cell = At(column, row);
    return cell.foreground == PackColor(style.foreground) && cell.background == PackColor(style.background) &&
           ((cell.flags & CellFlag::Strong) != 0) == style.strong;
  }
  bool HasColours(std::int32_t column, std::int32_t row, const vx::Color& foreground,
                  const vx::Color& background) const {
    const Cell& cell = At(column, row);
    return cell.foreground == PackColor(foreground) && cell.background == PackColor(background);
  }

  tb::Mission mission;
  tb::Program program;
  std::unique_ptr<tb::Session> session;
  RunHistory history;
  CellFonts fonts;
  Theme theme;
  CellGrid grid;
};

}  // namespace Vesk::testing
