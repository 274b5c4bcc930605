// The Bench's input map on the shipped loopback ticket: every key of the
// map at each unlock stage along both roads (editor hook and panels), the
// editor hook's Esc and vi command line, the vi ":" commands, the
// controller, the status line's hints, and saving with Ctrl+S when the
// firmware cannot be written.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "card/content/player_files.h"
#include "card/content/progress.h"
#include "card/run/session.h"
#include "game/screen/virtual_keys.h"
#include "game/shell/gamepad.h"
#include "game/shell/status_text.h"
#include "tests/game/bench/bench_fixture.h"
#include "tests/game/bench/bench_stage.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/element/element.h"

namespace Vesk::testing {
namespace {


constexpr std::uint32_t F(std::uint32_t n) { return Vk::F1 + n - 1; }
constexpr std::uint32_t Letter(char c) { return Vk::A + static_cast<std::uint32_t>(c - 'A'); }
constexpr std::uint32_t kCtrl = KeyMod::Ctrl;
constexpr std::uint32_t kAlt = KeyMod::Alt;

enum class Road { Editor, Panels };
enum class Layout { Wide, Narrow };
enum class Vi { Off, On };
enum class Before { Idle, Running };

// What the Bench was doing before a case acted, to tell what changed.
struct Snapshot {
  bool running = false;
  std::int64_t focus = -1;
  std::int32_t zoom = 0;
  std::uint8_t side = 0;
  std::uint32_t slot = 0;
  std::int32_t test = 0;
  std::size_t journal = 0;
};

class BenchKeys : public BenchHost {
 protected:
  void SetUp() override {
    BenchHost::SetUp();
    Start(RunKind::Interactive, Destinations::Recorded);
  }

  // The loopback Bench at an unlock stage, with the echo firmware loaded
  // and nothing heard yet.
  Bench& OpenAt(std::int32_t stage, Vi vi = Vi::Off, Layout layout = Layout::Wide, Before before = Before::Idle) {
    testing::Stage(*shell).progress() = tb::Progress{};
    CloseTickets(stage, kLoopback);
    testing::Stage(*shell).settings().vi_keys = vi == Vi::On;
    shell->SetViKeys();
    Bench& bench = Open(kLoopback);
    EXPECT_EQ(shell->UnlockStage(), stage);
    Stage(bench).wide() = layout == Layout::Wide;
    bench.SetEditorText(kEcho);
    if (before == Before::Running) bench.StartRun();
    shell->ClearToast();
    Heard();
    return bench;
  }

  Snapshot Take(Bench& bench) const {
    return Snapshot{.running = Stage(bench).running(),
                    .focus = Stage(bench).trace().focus,
                    .zoom = Stage(bench).trace().zoom + Stage(bench).trace().pendingZoom,
                    .side = Stage(bench).sidePane(),
                    .slot = Stage(bench).slot(),
                    .test = Stage(bench).selectedTest(),
                    .journal = journal.size()};
  }

  // What changed since the snapshot, as a comma-separated list; screens the
  // action opened are named by their journal names. Completes a pending
  // screen switch, so the Bench may be gone afterwards.
  std::string Effects(const Snapshot& before, Bench& bench) {
    std::vector<std::string> effects;
    if (!before.running && Stage(bench).running()) effects.push_back("run");
    if (before.running && !Stage(bench).running() && Stage(bench).message().rfind("Paused", 0) == 0) effects.push_back("paused");
    if (before.running && Stage(bench).session() == nullptr) effects.push_back("dropped");
    if (!before.running && Stage(bench).session() != nullptr && !Stage(bench).running() && !Stage(bench).session()->Ended()) {
      effects.push_back("step");
    }
    if (Stage(bench).session() != nullptr && Stage(bench).session()->Ended()) effects.push_back("fast");
    if (Stage(bench).verifying()) effects.push_back("verify");
    if (Stage(bench).sidePane() != before.side) effects.push_back("side");
    if (Stage(bench).trace().focus != before.focus) effects.push_back("cursor");
    if (Stage(bench).trace().zoom + Stage(bench).trace().pendingZoom != before.zoom) effects.push_back("zoom");
    if (Stage(bench).slot() != before.slot) effects.push_back("slot " + std::to_string(Stage(bench).slot() + 1));
    if (Stage(bench).selectedTest() != before.test) effects.push_back("test " + std::to_string(Stage(bench).selectedTest() + 1));
    if (Stage(bench).message() == "Reset to tick 0.") effects.push_back("reset");
    if (!shell->toastText().empty()) effects.push_back("toast " + shell->toastText());
    shell->Update(0);
    for (std::size_t i = before.journal; i < journal.size(); ++i) {
      const std::string& entry = journal[i];
      if (entry.size() > 6 && entry.ends_with(" enter")) effects.push_back(entry.substr(0, entry.size() - 6));
    }
    std::string joined;
    for (const std::string& effect : effects) joined += (joined.empty() ? "" : ", ") + effect;
    return joined;
  }
};

struct KeyCase {
  std::int32_t stage;
  std::uint32_t key;
  std::uint32_t modifiers = 0;
  Road road = Road::Editor;
  Layout layout = Layout::Wide;
  Vi vi = Vi::Off;
  Before before = Before::Idle;
  const char* effect = "";
  bool taken = true;
};

TEST_F(BenchKeys, EveryKeyOfTheMapByStageAndRoad) {
  const std::vector<KeyCase> cases = {
      // Stage 0: F5, F8, Ctrl+Enter and Ctrl+S work; locked keys are taken
      // and change nothing.
      {.stage = 0, .key = F(5), .effect = "run"},
      {.stage = 0, .key = F(5), .before = Before::Running, .effect = "paused"},
      {.stage = 0, .key = F(6)},
      {.stage = 0, .key = F(7)},
      {.stage = 0, .key = F(8), .effect = "verify"},
      {.stage = 0, .key = Vk::Enter, .modifiers = kCtrl, .effect = "verify"},
      {.stage = 0, .key = F(1)},
      {.stage = 0, .key = F(2), .taken = false},
      {.stage = 0, .key = F(2), .layout = Layout::Narrow},
      {.stage = 0, .key = F(10)},
      {.stage = 0, .key = F(10), .vi = Vi::On, .effect = "pause"},
      {.stage = 0, .key = Vk::Right, .modifiers = kAlt},
      {.stage = 0, .key = Vk::Up, .modifiers = kAlt},
      {.stage = 0, .key = Letter('B'), .modifiers = kAlt},
      {.stage = 0, .key = Letter('R'), .modifiers = kCtrl, .before = Before::Running},
      {.stage = 0, .key = Letter('S'), .modifiers = kCtrl, .effect = "toast Firmware saved."},
      {.stage = 0, .key = Vk::Digit0 + 2, .modifiers = kCtrl},
      {.stage = 0, .key = Vk::PageDown, .modifiers = kCtrl},
      {.stage = 0, .key = Letter('A'), .taken = false},
      {.stage = 0, .key = Letter('Z'), .modifiers = kCtrl, .taken = false},
      {.stage = 0, .key = Vk::Enter, .taken = false},
      // Stage 1 unlocks stepping, help, the side pane, the trace cursor, the
      // Board, reset, slots and tests.
      {.stage = 1, .key = F(6), .effect = "step"},
      {.stage = 1, .key = F(7)},
      {.stage = 1, .key = F(1), .effect = "binder op-rx"},
      {.stage = 1, .key = F(2), .taken = false},
      {.stage = 1, .key = F(2), .layout = Layout::Narrow, .effect = "side"},
      {.stage = 1, .key = F(10)},
      {.stage = 1, .key = Vk::Right, .modifiers = kAlt, .effect = "cursor"},
      {.stage = 1, .key = Vk::Left, .modifiers = kAlt, .effect = "cursor"},
      {.stage = 1, .key = Vk::Up, .modifiers = kAlt},
      {.stage = 1, .key = Letter('B'), .modifiers = kAlt, .effect = "board 1-02-loopback"},
      {.stage = 1, .key = Letter('R'), .modifiers = kCtrl, .before = Before::Running, .effect = "dropped, reset"},
      {.stage = 1, .key = Letter('R'), .modifiers = kCtrl | kAlt, .before = Before::Running, .taken = false},
      {.stage = 1, .key = Vk::Digit0 + 2, .modifiers = kCtrl, .effect = "slot 2"},
      {.stage = 1, .key = Vk::Digit0 + 3, .modifiers = kCtrl, .effect = "slot 3"},
      {.stage = 1, .key = Vk::Digit0 + 1, .modifiers = kCtrl},
      {.stage = 1, .key = Vk::Digit0 + 4, .modifiers = kCtrl, .taken = false},
      {.stage = 1, .key = Vk::PageDown, .modifiers = kCtrl, .effect = "test 2"},
      {.stage = 1, .key = Vk::PageUp, .modifiers = kCtrl},
      // Stage 2 unlocks running to the end, the menu key and zooming.
      {.stage = 2, .key = F(7), .effect = "fast"},
      {.stage = 2, .key = F(10), .effect = "pause"},
      {.stage = 2, .key = Vk::Up, .modifiers = kAlt, .effect = "zoom"},
      {.stage = 2, .key = Vk::Down, .modifiers = kAlt, .effect = "zoom"},
      {.stage = 3, .key = F(2), .layout = Layout::Narrow, .effect = "side"},
      // The panels take every key: the map first, then Esc, then the form.
      {.stage = 0, .key = F(5), .road = Road::Panels, .effect = "run"},
      {.stage = 0, .key = F(6), .road = Road::Panels},
      {.stage = 0, .key = F(2), .road = Road::Panels},
      {.stage = 0, .key = Vk::Escape, .road = Road::Panels, .effect = "pause"},
      {.stage = 0, .key = Vk::Escape, .road = Road::Panels, .before = Before::Running, .effect = "paused"},
      {.stage = 0, .key = Letter('A'), .road = Road::Panels},
      {.stage = 1, .key = F(1), .road = Road::Panels, .effect = "binder op-rx"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage) + " key " + std::to_string(c.key) + " modifiers " +
                 std::to_string(c.modifiers) + (c.road == Road::Panels ? " panels" : " editor"));
    Bench& bench = OpenAt(c.stage, c.vi, c.layout, c.before);
    const Snapshot before = Take(bench);
    const vx::ui::KeyEvent event{.virtual_key = c.key, .modifiers = c.modifiers};
    const bool taken = c.road == Road::Editor ? Stage(bench).OnEditorKey(event) : bench.OnKey(event);
    EXPECT_EQ(taken, c.taken);
    EXPECT_EQ(Effects(before, bench), c.effect);
  }
}

TEST_F(BenchKeys, TheSidePaneAndBoardKeysSound) {
  Bench& bench = OpenAt(1, Vi::Off, Layout::Narrow);
  EXPECT_TRUE(Stage(bench).OnEditorKey(vx::ui::KeyEvent{.virtual_key = F(2)}));
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Move, 1.0f}}));
  EXPECT_TRUE(Stage(bench).OnEditorKey(vx::ui::KeyEvent{.virtual_key = Letter('B'), .modifiers = kAlt}));
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Back, 1.0f}}));
}

TEST_F(BenchKeys, TheTraceCursorKeysShowTheLineThatRanThere) {
  Bench& bench = OpenAt(1);
  bench.Step();  // the ticks of rx a waiting for its byte, with tx a next
  const std::vector<std::uint32_t>& lines = Stage(bench).history().tickLines;
  ASSERT_FALSE(lines.empty());
  ASSERT_EQ(shell->editor()->currentLine, 2);
  EXPECT_TRUE(Stage(bench).OnEditorKey(vx::ui::KeyEvent{.virtual_key = Vk::Left, .modifiers = kAlt}));
  const std::int64_t tick = Stage(bench).trace().focus;
  ASSERT_GE(tick, 0);
  ASSERT_LT(static_cast<std::size_t>(tick), lines.size());
  EXPECT_EQ(lines[static_cast<std::size_t>(tick)], 1u);
  EXPECT_EQ(shell->editor()->currentLine, 1);
  // A tick the run has not reached shows the next line again.
  Stage(bench).trace().focus = static_cast<std::int64_t>(lines.size()) + 2;
  EXPECT_TRUE(Stage(bench).OnEditorKey(vx::ui::KeyEvent{.virtual_key = Vk::Left, .modifiers = kAlt}));
  ASSERT_GE(Stage(bench).trace().focus, static_cast<std::int64_t>(lines.size()));
  EXPECT_EQ(shell->editor()->currentLine, 2);
}

TEST_F(BenchKeys, TheEditorOffersItsKeysToTheBench) {
  Bench& bench = OpenAt(0);
  vx::ui::CodeEditor& editor = *shell->editor();
  const std::wstring text = editor.text;
  // A locked key is taken by the hook and never edits; F5 runs.
  EXPECT_TRUE(editor.OnKeyDown(vx::ui::KeyEvent{.virtual_key = F(6)}));
  EXPECT_TRUE(editor.OnKeyDown(vx::ui::KeyEvent{.virtual_key = F(5)}));
  EXPECT_TRUE(Stage(bench).running());
  EXPECT_EQ(editor.text, text);
  // Enter is edited as usual, after the return click.
  bench.PauseRun();
  Heard();
  EXPECT_TRUE(editor.OnKeyDown(vx::ui::KeyEvent{.virtual_key = Vk::Enter}));
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Enter, 0.8f}}));
  EXPECT_NE(editor.text, text);
  EXPECT_NEAR(Stage(bench).lastClickAt(), Stage(bench).clock() + 0.05, 1e-9);
  // Ctrl+Enter verifies without the return click.
  EXPECT_TRUE(editor.OnKeyDown(vx::ui::KeyEvent{.virtual_key = Vk::Enter, .modifiers = kCtrl}));
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Start, 1.0f}}));
  // With key clicks off, Enter is silent.
  testing::Stage(*shell).settings().key_clicks = false;
  EXPECT_TRUE(editor.OnKeyDown(vx::ui::KeyEvent{.virtual_key = Vk::Enter}));
  EXPECT_TRUE(Heard().empty());
}

TEST_F(BenchKeys, EscInTheEditorGoesToThePopupsAndToViFirst) {
  const vx::ui::KeyEvent esc{.virtual_key = Vk::Escape};
  {
    Bench& bench = OpenAt(0);
    shell->editor()->completionOpen = 1;
    EXPECT_FALSE(Stage(bench).OnEditorKey(esc));
    shell->editor()->completionOpen = 0;
    shell->editor()->findOpen = 1;
    EXPECT_FALSE(Stage(bench).OnEditorKey(esc));
    shell->editor()->findOpen = 0;
    const Snapshot before = Take(bench);
    EXPECT_TRUE(Stage(bench).OnEditorKey(esc));
    EXPECT_EQ(Effects(before, bench), "pause");
  }
  {
    Bench& bench = OpenAt(0, Vi::On);
    vx::ui::CodeEditor& editor = *shell->editor();
    editor.HandleViInput('i');
    // In insert mode Esc is the editor's (back to normal mode), then the
    // second one opens the pause menu.
    const Snapshot before = Take(bench);
    EXPECT_TRUE(editor.OnKeyDown(esc));
    EXPECT_EQ(editor.viState.mode, 0u);
    EXPECT_EQ(Effects(before, bench), "");
    EXPECT_TRUE(editor.OnKeyDown(esc));
    EXPECT_EQ(Effects(before, bench), "pause");
  }
  {
    // A pending vi command keeps Esc for the editor; while running Esc pauses.
    Bench& bench = OpenAt(0, Vi::On, Layout::Wide, Before::Running);
    shell->editor()->HandleViInput('d');
    EXPECT_FALSE(Stage(bench).OnEditorKey(esc));
    shell->editor()->HandleViInput(vx::ui::CodeEditor::ViKey::Escape);
    const Snapshot before = Take(bench);
    EXPECT_TRUE(Stage(bench).OnEditorKey(esc));
    EXPECT_EQ(Effects(before, bench), "paused");
  }
}

TEST_F(BenchKeys, TheViCommandLineRunsBenchCommands) {
  Bench& bench = OpenAt(0, Vi::On);
  vx::ui::CodeEditor& editor = *shell->editor();
  const auto type = [&](const std::wstring& keys) {
    for (wchar_t key : keys) editor.HandleViInput(key);
  };
  type(L":verify");
  ASSERT_EQ(DescribeEditorMode(ViKeys::On, editor.ViStatusText()).prompt, ':');
  EXPECT_TRUE(editor.OnKeyDown(vx::ui::KeyEvent{.virtual_key = Vk::Enter}));
  EXPECT_TRUE(Stage(bench).verifying());
  EXPECT_EQ(editor.viState.commandLineActive, 0);
  // Backspace on an empty command line closes it; on its text it deletes.
  type(L":");
  EXPECT_TRUE(editor.OnKeyDown(vx::ui::KeyEvent{.virtual_key = Vk::Backspace}));
  EXPECT_EQ(editor.viState.commandLineActive, 0);
  EXPECT_EQ(editor.text, L"rx a\ntx a\n");
  type(L":ve");
  editor.OnKeyDown(vx::ui::KeyEvent{.virtual_key = Vk::Backspace});
  EXPECT_EQ(editor.viState.commandLineActive, 1);
  EXPECT_EQ(editor.viState.commandText, L"v");
  editor.HandleViInput(vx::ui::CodeEditor::ViKey::Escape);
  // Any other key on an empty command line is the editor's: it stays open.
  type(L":");
  editor.OnKeyDown(vx::ui::KeyEvent{.virtual_key = Letter('W')});
  EXPECT_EQ(editor.viState.commandLineActive, 1);
  editor.HandleViInput(vx::ui::CodeEditor::ViKey::Escape);
  // Alt+Enter does not run the command line as a Bench command.
  Stage(bench).verifying() = false;
  type(L":verify");
  editor.OnKeyDown(vx::ui::KeyEvent{.virtual_key = Vk::Enter, .modifiers = kAlt});
  EXPECT_FALSE(Stage(bench).verifying());
  editor.HandleViInput(vx::ui::CodeEditor::ViKey::Escape);
  // Ctrl+Enter stays the verify key with the command line open.
  Stage(bench).verifying() = false;
  type(L":q");
  EXPECT_TRUE(editor.OnKeyDown(vx::ui::KeyEvent{.virtual_key = Vk::Enter, .modifiers = kCtrl}));
  EXPECT_TRUE(Stage(bench).verifying());
  EXPECT_EQ(editor.viState.commandLineActive, 1);
}

TEST_F(BenchKeys, PageKeysOfThePanelsScrollTheSpecPane) {
  Bench& bench = OpenAt(0);
  Stage(bench).specScroll().rect = CellRect{.x = 1, .y = 2, .width = 40, .height = 10};
  EXPECT_TRUE(bench.OnKey(vx::ui::KeyEvent{.virtual_key = Vk::PageDown}));
  EXPECT_EQ(Stage(bench).specScroll().first, 9);
  EXPECT_TRUE(bench.OnKey(vx::ui::KeyEvent{.virtual_key = Vk::PageUp}));
  EXPECT_TRUE(bench.OnKey(vx::ui::KeyEvent{.virtual_key = Vk::PageUp}));
  EXPECT_EQ(Stage(bench).specScroll().first, 0);
  // A one-row pane still moves by one line.
  Stage(bench).specScroll().rect.height = 1;
  EXPECT_TRUE(bench.OnKey(vx::ui::KeyEvent{.virtual_key = Vk::PageDown}));
  EXPECT_EQ(Stage(bench).specScroll().first, 1);
}

TEST_F(BenchKeys, OtherKeysOfThePanelsGoToTheForm) {
  Bench& bench = OpenAt(0);
  // The run panel's Run and Verify buttons side by side, Run focused.
  Stage(bench).form().AddButton(3, 10, 20, 8, "Run", false, true);
  Stage(bench).form().AddButton(6, 20, 20, 10, "Verify", false, true);
  Stage(bench).form().focusedId = 3;
  EXPECT_TRUE(bench.OnKey(vx::ui::KeyEvent{.virtual_key = Vk::Right}));
  EXPECT_EQ(Stage(bench).form().focusedId, 6u);
  EXPECT_TRUE(Stage(bench).focusShown());
  EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Move, 0.6f}}));
  const Snapshot before = Take(bench);
  EXPECT_TRUE(bench.OnKey(vx::ui::KeyEvent{.virtual_key = Vk::Enter}));
  EXPECT_EQ(Effects(before, bench), "verify");
}

// Keys that open the menu or the binder take the keyboard from the editor
// themselves, so it is gone even where the Shell has no such screen to open.
TEST_F(BenchKeys, KeysThatLeaveTheEditorTakeTheKeyboardWithNothingToOpen) {
  shell.reset();
  Start(RunKind::Interactive, Destinations::None);
  struct Case {
    const char* what;
    std::int32_t stage;
    Vi vi;
    std::uint32_t key;  // 0: the vi command ":help"
  };
  const Case cases[] = {
      {"F10", 2, Vi::Off, F(10)},
      {"F10 with vi keys", 0, Vi::On, F(10)},
      {"Esc", 0, Vi::Off, Vk::Escape},
      {"F1", 1, Vi::Off, F(1)},
      {":help", 0, Vi::On, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench& bench = OpenAt(c.stage, c.vi);
    testing::Stage(*shell).editorFocused() = true;
    if (c.key != 0) {
      EXPECT_TRUE(Stage(bench).OnEditorKey(vx::ui::KeyEvent{.virtual_key = c.key}));
    } else {
      Stage(bench).RunViCommand("help");
    }
    EXPECT_FALSE(shell->editorFocused());
    EXPECT_EQ(shell->TopScreen(), &bench);
  }
}

// F1 opens the ticket's first binder page, or the card's manual for a
// ticket that names none.
TEST_F(BenchKeys, HelpOpensTheTicketsFirstPageElseTheCardManual) {
  for (tb::Mission& ticket : testing::Stage(*shell).campaign().tickets) {
    if (ticket.id == kLoopback) ticket.binder.clear();
  }
  Bench& bench = OpenAt(1);
  const Snapshot before = Take(bench);
  EXPECT_TRUE(Stage(bench).OnEditorKey(vx::ui::KeyEvent{.virtual_key = F(1)}));
  EXPECT_EQ(Effects(before, bench), "binder lc1");
}

struct ViCase {
  std::int32_t stage;
  const char* command;
  const char* effect;
};

TEST_F(BenchKeys, ViCommands) {
  const std::vector<ViCase> cases = {
      {0, "w", "toast Firmware saved."},
      {0, "  w\t", "toast Firmware saved."},
      {0, "wq", "title"},
      {1, "wq", "board 1-02-loopback"},
      {1, "x", "board 1-02-loopback"},
      {0, "q", "title"},
      {0, "r", "run"},
      {0, "run", "run"},
      {0, "verify", "verify"},
      {0, "help", "binder vi-keys"},
      {0, "h", "binder vi-keys"},
      {0, " frob ", "toast Not a bench command: :frob"},
      {0, "", ""},
      {0, "   ", ""},
  };
  for (const ViCase& c : cases) {
    SCOPED_TRACE(std::string("stage ") + std::to_string(c.stage) + " :" + c.command);
    Bench& bench = OpenAt(c.stage, Vi::On);
    const Snapshot before = Take(bench);
    Stage(bench).RunViCommand(c.command);
    const bool alert = std::string(c.effect).starts_with("toast Not");
    if (std::string(c.effect).starts_with("toast")) {
      EXPECT_EQ(shell->toastKind(), alert ? ToastKind::Alert : ToastKind::Notice);
    }
    EXPECT_EQ(Effects(before, bench), c.effect);
  }
  // ":w" wrote the firmware; ":r" while running pauses.
  Bench& bench = OpenAt(0, Vi::On, Layout::Wide, Before::Running);
  Stage(bench).RunViCommand("w");
  EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1")), kEcho);
  shell->ClearToast();
  const Snapshot before = Take(bench);
  Stage(bench).RunViCommand("r");
  EXPECT_EQ(Effects(before, bench), "paused");
  // ":x" and ":wq" write the firmware even when it was saved already, and
  // leave with the sound of going back.
  for (const char* command : {"x", "wq"}) {
    SCOPED_TRACE(command);
    Bench& again = OpenAt(1, Vi::On);
    again.SaveIfChanged();
    std::filesystem::remove(Firmware("1-02-loopback.lc1"));
    Heard();
    Stage(again).RunViCommand(command);
    EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1")), kEcho);
    EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Back, 1.0f}}));
    shell->Update(0);
  }
}

TEST_F(BenchKeys, SavingIntoAnUnwritableFolderLeavesTheFailureToast) {
  Bench& bench = OpenAt(1);
  // A file where the firmware folder belongs: every write fails.
  ASSERT_TRUE(tb::WriteFileAtomically((folder / "firmware").string(), "in the way"));
  EXPECT_TRUE(Stage(bench).OnEditorKey(vx::ui::KeyEvent{.virtual_key = Letter('S'), .modifiers = kCtrl}));
  EXPECT_EQ(shell->toastKind(), ToastKind::Alert);
  EXPECT_EQ(shell->toastText().rfind("Firmware could not be saved: ", 0), 0u) << shell->toastText();
  shell->ClearToast();
  Stage(bench).RunViCommand("w");
  EXPECT_EQ(shell->toastText().rfind("Firmware could not be saved: ", 0), 0u) << shell->toastText();
  // ":wq" stays on the Bench rather than drop the unsaved firmware.
  const Snapshot before = Take(bench);
  Stage(bench).RunViCommand("wq");
  EXPECT_EQ(Effects(before, bench).rfind("toast Firmware could not be saved: ", 0), 0u);
  EXPECT_EQ(shell->BaseScreen(), &bench);
  EXPECT_TRUE(Stage(bench).dirty());
}

TEST_F(BenchKeys, SavingInARunThatKeepsNoFilesSaysSaved) {
  shell.reset();
  Start(RunKind::Automation, Destinations::Recorded);
  Bench& bench = Open(kLoopback);
  bench.SetEditorText(kEcho);
  EXPECT_TRUE(Stage(bench).OnEditorKey(vx::ui::KeyEvent{.virtual_key = Letter('S'), .modifiers = kCtrl}));
  EXPECT_EQ(shell->toastText(), "Firmware saved.");
  EXPECT_FALSE(Stage(bench).dirty());
  EXPECT_FALSE(std::filesystem::exists(folder / "firmware"));
}

struct PadCase {
  std::int32_t stage;
  std::uint32_t pressed;
  Before before;
  const char* effect;
};

TEST_F(BenchKeys, ControllerButtons) {
  const std::vector<PadCase> cases = {
      {0, PadButton::X, Before::Idle, "run"},
      {0, PadButton::X, Before::Running, "paused"},
      {0, PadButton::Y, Before::Idle, ""},
      {1, PadButton::Y, Before::Idle, "step"},
      {0, PadButton::Back, Before::Idle, "verify"},
      {0, PadButton::RightShoulder, Before::Idle, ""},
      {1, PadButton::RightShoulder, Before::Idle, "test 2"},
      {1, PadButton::LeftShoulder, Before::Idle, ""},
      {1, PadButton::A | PadButton::B | PadButton::Start, Before::Idle, ""},
  };
  for (const PadCase& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage) + " buttons " + std::to_string(c.pressed));
    Bench& bench = OpenAt(c.stage, Vi::Off, Layout::Wide, c.before);
    const Snapshot before = Take(bench);
    bench.OnGamepad(c.pressed, GamepadState{.connected = 1, .buttons = c.pressed}, 0.0);
    EXPECT_EQ(Effects(before, bench), c.effect);
  }
  // The left shoulder goes back from the second test, and not below stage 1.
  for (const std::int32_t stage : {1, 0}) {
    SCOPED_TRACE("left shoulder at stage " + std::to_string(stage));
    Bench& bench = OpenAt(stage);
    bench.SelectTest(1);
    ASSERT_EQ(Stage(bench).selectedTest(), 1);
    bench.OnGamepad(PadButton::LeftShoulder, GamepadState{}, 0.0);
    EXPECT_EQ(Stage(bench).selectedTest(), stage >= 1 ? 0 : 1);
  }
  // The right shoulder alone moves on from the second test.
  Bench& bench = OpenAt(1);
  bench.SelectTest(1);
  bench.OnGamepad(PadButton::RightShoulder, GamepadState{}, 0.0);
  EXPECT_EQ(Stage(bench).selectedTest(), 2);
}

// The hints as "key label" pairs joined with " | "; "!" marks a disabled
// hint, "*" a highlighted one.
std::string Hints(const StatusInfo& status) {
  std::string out;
  for (const KeyHint& hint : status.hints) {
    if (!out.empty()) out += " | ";
    out += (hint.enabled ? "" : "!") + std::string(hint.highlighted ? "*" : "") + hint.keyText + " " + hint.label;
  }
  return out;
}

struct HintCase {
  std::int32_t stage;
  Layout layout;
  Vi vi;
  const char* hints;
};

TEST_F(BenchKeys, StatusHintsByStageLayoutAndViKeys) {
  const std::vector<HintCase> cases = {
      {0, Layout::Wide, Vi::Off, "F5 Run | F8 Verify"},
      {0, Layout::Narrow, Vi::Off, "F5 Run | F8 Verify"},
      {0, Layout::Wide, Vi::On, "F5 Run | F8 Verify | F10 Menu"},
      {1, Layout::Wide, Vi::Off, "F1 Help | F5 Run | F6 Step | F8 Verify | Alt+←→ Cursor"},
      {1, Layout::Narrow, Vi::Off, "F1 Help | F2 Card | F5 Run | F6 Step | F8 Verify | Alt+←→ Trace"},
      {1, Layout::Wide, Vi::On, "F1 Help | F5 Run | F6 Step | F8 Verify | F10 Menu | Alt+←→ Cursor"},
      {1, Layout::Narrow, Vi::On, "F1 Help | F2 Card | F5 Run | F6 Step | F8 Verify | F10 Menu"},
      {2, Layout::Wide, Vi::Off,
       "F1 Help | F5 Run | F6 Step | F8 Verify | F10 Menu | Alt+←→ Cursor | Alt+↑↓ Zoom"},
      {2, Layout::Narrow, Vi::Off, "F1 Help | F2 Card | F5 Run | F6 Step | F8 Verify | Alt+←→↑↓ Trace"},
      {2, Layout::Wide, Vi::On,
       "F1 Help | F5 Run | F6 Step | F8 Verify | F10 Menu | Alt+←→ Cursor | Alt+↑↓ Zoom"},
      {2, Layout::Narrow, Vi::On, "F1 Help | F2 Card | F5 Run | F6 Step | F8 Verify | F10 Menu"},
      {3, Layout::Narrow, Vi::Off, "F1 Help | F2 Card | F5 Run | F6 Step | F8 Verify | Alt+←→↑↓ Trace"},
  };
  for (const HintCase& c : cases) {
    SCOPED_TRACE("stage " + std::to_string(c.stage) + (c.layout == Layout::Wide ? " wide" : " narrow") +
                 (c.vi == Vi::On ? " vi" : ""));
    Bench& bench = OpenAt(c.stage, c.vi, c.layout);
    StatusInfo status;
    bench.DescribeStatus(status);
    EXPECT_TRUE(status.filled && status.titleBarMenu);
    EXPECT_EQ(status.title, "BENCH");
    EXPECT_EQ(Hints(status), c.hints);
  }
}

TEST_F(BenchKeys, StatusHintsFollowTheRunThePaneAndTheCoach) {
  Bench& bench = OpenAt(1, Vi::Off, Layout::Narrow);
  StatusInfo status;
  bench.DescribeStatus(status);
  ASSERT_EQ(status.menu.size(), 2u);
  EXPECT_EQ(status.menu[0].label, "~B~oard");
  EXPECT_EQ(status.menu[0].virtualKey, Letter('B'));
  EXPECT_EQ(status.menu[0].modifiers, kAlt);
  EXPECT_EQ(status.menu[1].label, "1-02 " + Stage(bench).mission()->title);
  EXPECT_EQ(status.menu[1].virtualKey, 0u);
  // The hints send the keys they name; the trace hint sends Alt+Right.
  const std::vector<std::uint32_t> keys = {F(1), F(2), F(5), F(6), F(8), Vk::Right};
  ASSERT_EQ(status.hints.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(status.hints[i].virtualKey, keys[i]) << i;
  EXPECT_EQ(status.hints.back().modifiers, kAlt);

  // The register prompt with the card pane hidden highlights F2; the card
  // side pane turns the hint into "Spec".
  bench.SetEditorText("rx a\n");
  Stage(bench).UpdateCoach();
  ASSERT_EQ(Stage(bench).coachStep(), 6);
  status = StatusInfo{};
  bench.DescribeStatus(status);
  EXPECT_EQ(Hints(status), "F1 Help | *F2 Card | F5 Run | F6 Step | F8 Verify | Alt+←→ Trace");
  Stage(bench).sidePane() = 1;
  bench.StartRun();
  Stage(bench).UpdateCoach();
  status = StatusInfo{};
  bench.DescribeStatus(status);
  EXPECT_EQ(Hints(status), "F1 Help | F2 Spec | F5 Pause | F6 Step | F8 Verify | Alt+←→ Trace");
  bench.SetEditorText(kEcho);
  bench.StartVerify();
  status = StatusInfo{};
  bench.DescribeStatus(status);
  EXPECT_EQ(Hints(status), "F1 Help | F2 Spec | !F5 Run | !F6 Step | !F8 Verify | Alt+←→ Trace");

  // Below stage 1 the menu holds only the ticket.
  Bench& first = OpenAt(0);
  status = StatusInfo{};
  first.DescribeStatus(status);
  ASSERT_EQ(status.menu.size(), 1u);
  EXPECT_EQ(status.menu[0].label.rfind("1-02 ", 0), 0u);

  // In the wide layout the cursor hint sends Alt+Right, the zoom hint Alt+Up.
  Bench& zooming = OpenAt(2);
  status = StatusInfo{};
  zooming.DescribeStatus(status);
  ASSERT_GE(status.hints.size(), 2u);
  EXPECT_EQ(status.hints[status.hints.size() - 2].virtualKey, Vk::Right);
  EXPECT_EQ(status.hints.back().virtualKey, Vk::Up);
  EXPECT_EQ(status.hints.back().modifiers, kAlt);
}

// In the narrow layout F2 is highlighted while the coach asks to watch a
// register and no card pane shows it: hidden behind the SPEC pane, or laid
// out with no width or no height.
TEST_F(BenchKeys, TheSidePaneHintIsHighlightedWhileTheRegisterPromptHasNoCard) {
  Bench& bench = OpenAt(1, Vi::Off, Layout::Narrow);
  struct Case {
    const char* what;
    const char* source;
    std::uint8_t side;
    CellRect area;
    bool highlighted;
  };
  const Case cases[] = {
      {"the SPEC pane shown", "rx a\n", 0, {0, 0, 99, 40}, true},
      {"the card shown", "rx a\n", 1, {0, 0, 99, 40}, false},
      {"a card pane of no width", "rx a\n", 1, {0, 0, 40, 40}, true},
      {"a card pane of no height", "rx a\n", 1, {0, 0, 99, 4}, true},
      {"another prompt", kEcho, 0, {0, 0, 99, 40}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bench.SetEditorText(c.source);
    Stage(bench).sidePane() = c.side;
    Stage(bench).Layout(c.area);
    ASSERT_FALSE(Stage(bench).wide());
    Stage(bench).UpdateCoach();
    EXPECT_EQ(Stage(bench).coachStep() == 6, c.source != std::string_view(kEcho));
    StatusInfo status;
    bench.DescribeStatus(status);
    ASSERT_GE(status.hints.size(), 2u);
    EXPECT_EQ(status.hints[1].keyText, "F2");
    EXPECT_EQ(status.hints[1].highlighted, c.highlighted);
  }
}

}  // namespace
}  // namespace Vesk::testing
