// Shared by the screen suites: a Shell without a window whose soundtrack
// queues interface sounds for reading back, a scratch main grid in the
// classic look, and a painter over it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "tests/game/shell/shell_fixture.h"
#include "tests/game/shell/shell_stage.h"

namespace Vesk::testing {

struct ScreenHarness {
  ScreenHarness() : shell(std::make_shared<Shell>(nullptr, RunKind::Automation, Parts())) {
    // Offline, the soundtrack queues every interface sound in its event ring
    // without a player; Sounds() reads the ring back.
    shell->soundtrack().offline = true;
    Sounds();
  }

  // Recording Splash and Title; the confirmation overlay keeps its question
  // and answer callback for the case to answer.
  ShellParts Parts() {
    ShellParts parts = RecordingParts(&journal);
    parts.makeConfirm = [this](Shell& owner, std::string_view title, std::string_view text, std::string_view yes,
                               std::string_view no, ConfirmDefault choice, std::function<void(bool)> callback) {
      confirmTitle = std::string(title);
      confirmText = std::string(text);
      confirmLabels = std::string(yes) + "/" + std::string(no);
      confirmDefault = choice;
      confirmAnswer = std::move(callback);
      return std::make_unique<RecordingScreen>(&owner, &journal, "confirm");
    };
    return parts;
  }

  // The interface sounds queued since the last call.
  std::vector<InterfaceSound> Sounds() {
    Soundtrack& s = shell->soundtrack();
    std::vector<InterfaceSound> ids;
    std::uint32_t read = s.eventRead.load();
    const std::uint32_t write = s.eventWrite.load();
    for (; read != write; read = (read + 1) % Soundtrack::kRingSize) {
      if (s.events[read].kind == static_cast<std::uint8_t>(Soundtrack::EventKind::Sound)) {
        ids.push_back(static_cast<InterfaceSound>(s.events[read].code));
      }
    }
    s.eventRead.store(write);
    return ids;
  }

  // Sizes the main grid (classic look, blank cells) and paints the screen
  // over all of it.
  void PaintAt(Screen& screen, std::int32_t columns, std::int32_t rows, vx::ui::Renderer* renderer = nullptr) {
    CellGrid& grid = testing::Stage(*shell).mainGrid();
    grid.look = Look::Classic;
    grid.columns = columns;
    grid.rows = rows;
    grid.originX = 0;
    grid.originY = 0;
    grid.cellWidth = 9.0f;
    grid.cellHeight = 18.0f;
    grid.cells.assign(static_cast<std::size_t>(columns) * rows, Cell{});
    grid.statusHint.clear();
    Painter painter(renderer, &shell->fonts(), &shell->theme(), nullptr, &grid, {0, 0, columns, rows}, 1.0f, 0.0,
                    false, false);
    screen.Paint(painter);
  }

  // The centre of a cell in the main grid's pixel space.
  vx::Point CellPixel(std::int32_t column, std::int32_t row) const {
    return {column * 9.0f + 4.0f, row * 18.0f + 9.0f};
  }

  const Cell& At(std::int32_t column, std::int32_t row) const { return *shell->mainGrid().CellAt(column, row); }
  std::string Text(std::int32_t column, std::int32_t row, std::int32_t count) const {
    std::u32string out;
    for (std::int32_t i = 0; i < count; ++i) out.push_back(At(column + i, row).codePoint);
    return Utf32ToUtf8(out);
  }

  std::vector<std::string> journal;
  std::string confirmTitle;
  std::string confirmText;
  std::string confirmLabels;  // "confirm/cancel"
  ConfirmDefault confirmDefault = ConfirmDefault::Ok;
  std::function<void(bool)> confirmAnswer;
  std::shared_ptr<Shell> shell;
};

class ScreenFixture : public ::testing::Test, public ScreenHarness {};

}  // namespace Vesk::testing
