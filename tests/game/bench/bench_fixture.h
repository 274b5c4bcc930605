// Shared by the Bench suites: an interactive (or automation) Shell without a
// window in a temporary user folder, with the fake audio device, whose Bench
// factory is the real one; sounds are read back from the soundtrack's event
// ring, reopened offline so that nothing drains it.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/bench/bench.h"
#include "game/bench/make_bench.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"
#include "game/textmode/painter.h"
#include "game/textmode/theme.h"
#include "platform/xaudio2/fake_engine.h"
#include "tests/game/shell/shell_fixture.h"
#include "tests/game/shell/shell_stage.h"
#include "tests/game/shell/user_folder_fixture.h"
#include "toolkit/foundation/files/application_options.h"

namespace Vesk::testing {

// The ticket most Bench tests open.
inline constexpr const char* kLoopback = "1-02-loopback";
// A firmware that echoes every received byte.
inline constexpr const char* kEcho = "rx a\ntx a\n";

// A classic VGA grid of its own on which a screen paints, with its rows
// read back as text (code points above 127 as "#").
struct Canvas {
  explicit Canvas(std::int32_t columns, std::int32_t rows = 24) : theme(MakeLookTheme(Monitor::Vga, Look::Classic)) {
    grid.columns = columns;
    grid.rows = rows;
    grid.cells.assign(static_cast<std::size_t>(columns * rows), Cell{});
  }
  Painter MakePainter() {
    return Painter(nullptr, &fonts, &theme, nullptr, &grid, {0, 0, grid.columns, grid.rows}, 1.0f, 0.0, false, false);
  }
  std::string Row(std::int32_t row) const {
    std::string text;
    for (std::int32_t c = 0; c < grid.columns; ++c) {
      const std::uint32_t code = grid.cells[static_cast<std::size_t>(row * grid.columns + c)].codePoint;
      text += code < 128 ? static_cast<char>(code) : '#';
    }
    return text;
  }
  std::string All() const {
    std::string text;
    for (std::int32_t r = 0; r < grid.rows; ++r) text += Row(r) + "\n";
    return text;
  }
  CellFonts fonts;
  Theme theme;
  CellGrid grid;
};

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct HeardSound {
  InterfaceSound sound;
  float gain;
  bool operator==(const HeardSound&) const = default;
};

class BenchHost : public UserFolderTest {
 protected:
  BenchHost() : UserFolderTest("vesk-bench-") {}

  // Where the Bench's keys lead: nowhere (the Shell has no such screens), or
  // recording screens named "pause", "board " + focus id and "binder " + page.
  enum class Destinations { None, Recorded };

  void Start(RunKind kind = RunKind::Interactive, Destinations destinations = Destinations::None) {
    ShellParts parts = RecordingParts(&journal);
    parts.makeBench = [](Shell& host, std::string_view id) { return MakeBench(host, id); };
    if (destinations == Destinations::Recorded) {
      std::vector<std::string>* log = &journal;
      parts.makePause = [log](Shell& host) { return std::make_unique<RecordingScreen>(&host, log, "pause"); };
      parts.makeBoard = [log](Shell& host, std::string_view id) {
        return std::make_unique<RecordingScreen>(&host, log, "board " + std::string(id));
      };
      parts.makeReader = [log](Shell& host, std::string_view page) {
        return std::make_unique<RecordingScreen>(&host, log, "binder " + std::string(page));
      };
    }
    shell = std::make_shared<Shell>(nullptr, kind, std::move(parts));
    shell->soundtrack().Close();
    shell->soundtrack().OpenOffline();
    Heard();
  }

  // Opens the Bench for the ticket and enters it.
  Bench& Open(std::string_view id) {
    shell->OpenBench(id);
    shell->Update(0);
    Bench* bench = dynamic_cast<Bench*>(shell->BaseScreen());
    EXPECT_NE(bench, nullptr);
    return *bench;
  }

  // Frames of `step` seconds until `seconds` have passed.
  void Run(double seconds, double step = 0.01) {
    for (double t = 0; t < seconds - 1e-9; t += step) shell->Update(step);
  }

  // The interface sounds queued since the last call (line events skipped).
  std::vector<HeardSound> Heard() {
    Soundtrack& sound = shell->soundtrack();
    std::vector<HeardSound> heard;
    std::uint32_t r = sound.eventRead.load();
    const std::uint32_t w = sound.eventWrite.load();
    for (; r != w; r = (r + 1) % Soundtrack::kRingSize) {
      const Soundtrack::Event& event = sound.events[r];
      if (event.kind == static_cast<std::uint8_t>(Soundtrack::EventKind::Sound)) {
        heard.push_back({static_cast<InterfaceSound>(event.code), event.gain});
      }
    }
    sound.eventRead.store(w);
    return heard;
  }

  std::filesystem::path Firmware(std::string_view name) const { return folder / "firmware" / name; }

  // Closes the first `count` required tickets other than `keep`, which
  // raises the unlock stage to `count` (at most 3) and leaves `keep` coached.
  void CloseTickets(std::int32_t count, std::string_view keep) {
    for (const tb::Mission& ticket : shell->campaign().tickets) {
      if (count <= 0) break;
      if (ticket.optional || ticket.id == keep) continue;
      testing::Stage(*shell).progress().RecordSolve(ticket.id, 10, 1, 1);
      --count;
    }
  }

  // A fresh Shell with the Bench open on the ticket at the unlock stage.
  Bench& OpenAtStage(std::string_view id, std::int32_t stage) {
    Start();
    Bench& bench = Open(id);
    SetStage(stage);
    return bench;
  }

  // The unlock stage through the progress: the first `stage` tickets of the
  // campaign closed.
  void SetStage(std::int32_t stage) {
    testing::Stage(*shell).settings().open_all = false;
    testing::Stage(*shell).progress().tickets.clear();
    for (std::int32_t i = 0; i < stage; ++i) {
      testing::Stage(*shell).progress().tickets[testing::Stage(*shell).campaign().tickets[static_cast<std::size_t>(i)].id].solved = true;
    }
    ASSERT_EQ(shell->UnlockStage(), stage);
  }

};

}  // namespace Vesk::testing
