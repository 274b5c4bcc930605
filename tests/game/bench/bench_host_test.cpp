// End to end on a headless host: an interactive Shell is the host's root,
// the Bench opens the loopback ticket, the firmware is typed into the shared
// editor through the host, a verify closes the ticket, and the files and the
// Results overlay show it; the coached first steps, run, pause and verify
// arrive as keys through the editor's key hook.
#include <set>
#include <string>
#include <vector>

#include "base/utf.h"
#include "card/content/progress.h"
#include "card/run/session.h"
#include "game/bench/results.h"
#include "game/screen/virtual_keys.h"
#include "tests/game/bench/bench_fixture.h"
#include "tests/game/bench/bench_stage.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/element/element.h"
#include "toolkit/host/headless_host.h"

namespace Vesk::testing {
namespace {

// An interactive Shell as the root of a headless host, rendered once.
class BenchInHost : public BenchHost {
 protected:
  void SetUp() override {
    BenchHost::SetUp();
    Start();
    ASSERT_TRUE(host.Initialize(1280, 800, 96.0f, nullptr));
    host.SetRoot(shell);
    ASSERT_TRUE(host.RenderFrame());
  }

  // The loopback Bench with its firmware pane's text rows placed where the
  // Bench's layout would put them.
  Bench& OpenLoopback(std::int32_t textRows) {
    Bench& bench = Open("1-02-loopback");
    Stage(bench).textRect() = CellRect{.x = 2, .y = 4, .width = 60, .height = textRows};
    return bench;
  }

  vx::ui::HeadlessHost host;
};

// The Shell's painted grid, one line of text per row (code points above 127
// as "#").
std::vector<std::string> GridRows(const Shell& shell) {
  std::vector<std::string> rows;
  for (std::int32_t r = 0; r < shell.mainGrid().rows; ++r) {
    std::string row;
    for (std::int32_t c = 0; c < shell.mainGrid().columns; ++c) {
      const std::uint32_t code = shell.mainGrid().cells[static_cast<std::size_t>(r * shell.mainGrid().columns + c)].codePoint;
      row += code < 128 ? static_cast<char>(code) : '#';
    }
    rows.push_back(row);
  }
  return rows;
}

TEST_F(BenchInHost, TypingAndVerifyingInTheHostClosesTheTicket) {
  testing::Stage(*shell).settings().motion = false;
  Bench& bench = OpenLoopback(20);
  shell->Update(0.01);
  shell->PlaceEditor();
  ASSERT_TRUE(host.RenderFrame());
  host.Focus(shell->editor().get());
  ASSERT_EQ(host.FocusedElement(), shell->editor().get());
  // Start from an empty firmware instead of the coaching comment.
  shell->editor()->SetText(L"", vx::ui::TextNotify::kNotify);
  for (wchar_t c : std::wstring(L"rx a")) host.Char(c, 0);
  host.KeyDown(Vk::Enter, 0, vx::ui::HeadlessHost::KeyRepeat::No);
  for (wchar_t c : std::wstring(L"tx a")) host.Char(c, 0);
  EXPECT_EQ(Stage(bench).message(), "Assembled: 0 errors, 2 lines.");

  bench.StartVerify();
  Stage(bench).inspection().Wait();
  for (int frame = 0; frame < 5 && Stage(bench).verifying(); ++frame) shell->Update(0.02);
  Results* results = dynamic_cast<Results*>(shell->TopScreen());
  ASSERT_NE(results, nullptr);
  tb::Progress saved;
  ASSERT_TRUE(tb::LoadProgress((folder / "progress.json").string(), saved));
  EXPECT_TRUE(saved.IsSolved("1-02-loopback"));
  EXPECT_EQ(saved.tickets["1-02-loopback"].lines, 2);
  EXPECT_TRUE(saved.achievements.count("FIRST_SHIP"));
  EXPECT_TRUE(saved.achievements.count("TWO_LINES"));
  EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1")), "rx a\ntx a");
  EXPECT_EQ(vx::Utf16ToUtf8(shell->editor()->text), "rx a\ntx a");

  // Esc on the overlay keeps editing: it closes and the Bench is on top.
  EXPECT_TRUE(results->OnKey(vx::ui::KeyEvent{.virtual_key = Vk::Escape}));
  shell->Update(0.01);
  EXPECT_EQ(shell->TopScreen(), &bench);
}

TEST_F(BenchInHost, TheCursorIsKeptWithinTheTextRows) {
  Bench& bench = Open(kLoopback);
  // The first frame paints the layout, the second places the editor over it.
  for (int frame = 0; frame < 2; ++frame) {
    shell->Update(0.01);
    shell->PlaceEditor();
    ASSERT_TRUE(host.RenderFrame());
  }
  std::string text;
  for (int line = 1; line <= 60; ++line) text += "nop\n";
  bench.SetEditorText(text);
  vx::ui::CodeEditor& editor = *shell->editor();
  // The painted layout gives the editor its text rows.
  const std::int32_t rows = Stage(bench).textRect().height;
  ASSERT_GE(rows, 4);
  const float rowHeight = editor.ViewportRect().height / static_cast<float>(rows);
  ASSERT_GT(rowHeight, 0.0f);
  // The cursor on `line` with the view scrolled to the 0-based top line.
  const auto place = [&](std::int32_t line, float top) {
    editor.GoToLineColumn(line, 1);
    vx::ui::EditorViewState view = editor.SaveViewState();
    view.scrollY = top * rowHeight;
    editor.RestoreViewState(view);
    ASSERT_EQ(Stage(bench).EditorTopLine(), static_cast<std::uint32_t>(top));
  };
  struct Case {
    std::int32_t line;
    float top;
    std::uint32_t expectedTop;
  };
  const auto top = static_cast<float>(60 - rows);
  const auto last = static_cast<std::uint32_t>(60 - rows);
  for (const Case& c : {Case{60, 0, last},                        // below the rows: the last row
                        Case{60 - rows / 2, top, last},           // within them: nothing moves
                        Case{57 - rows, top, last - 4},           // above them: the first row
                        Case{1, 3, 0}}) {
    SCOPED_TRACE(c.line);
    place(c.line, c.top);
    Stage(bench).KeepCursorVisible();
    EXPECT_EQ(Stage(bench).EditorTopLine(), c.expectedTop);
    EXPECT_NEAR(editor.SaveViewState().scrollY, static_cast<float>(c.expectedTop) * rowHeight, 0.5f);
  }
  // A view less than half a pixel off its row, with the cursor in it, stays.
  place(22, 20);
  vx::ui::EditorViewState off = editor.SaveViewState();
  off.scrollY += 0.3f;
  editor.RestoreViewState(off);
  ASSERT_EQ(editor.SaveViewState().scrollY, off.scrollY);
  Stage(bench).KeepCursorVisible();
  EXPECT_EQ(editor.SaveViewState().scrollY, off.scrollY);
  // While the editor settles after its rows changed, the cursor is brought
  // into view at the last count, or at once when the viewport's height moves.
  const float height = editor.ViewportRect().height;
  for (const bool heightMoves : {false, true}) {
    SCOPED_TRACE(heightMoves);
    place(60, 0);
    Stage(bench).editorSettle() = 2;
    Stage(bench).editorSettleHeight() = heightMoves ? height + 1 : height;
    bench.Update(0.01);
    EXPECT_EQ(Stage(bench).EditorTopLine(), heightMoves ? last : 0u);
    bench.Update(0.01);
    EXPECT_EQ(Stage(bench).EditorTopLine(), last);
    EXPECT_EQ(Stage(bench).editorSettle(), 0);
  }
  // The top line is the scroll offset in rows, rounded to the nearest.
  for (const auto& [scrolled, expected] : {std::pair{2.6f, 3u}, std::pair{2.4f, 2u}}) {
    vx::ui::EditorViewState view = editor.SaveViewState();
    view.scrollY = scrolled * rowHeight;
    editor.RestoreViewState(view);
    EXPECT_EQ(Stage(bench).EditorTopLine(), expected) << scrolled;
  }
}

TEST_F(BenchInHost, TheGutterNumbersEachLineBesideItsText) {
  struct Case {
    const char* name;
    bool find;
    bool replace;
    float topRows;  // the editor scrolled by this many rows
  };
  const Case cases[] = {
      {"no find bar", false, false, 0}, {"no find bar, scrolled", false, false, 7},
      {"the find bar", true, false, 0}, {"the find bar, scrolled", true, false, 7},
      {"find and replace", true, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench& bench = Open(kLoopback);
    std::string text;
    for (int line = 1; line <= 80; ++line) text += "nop\n";
    bench.SetEditorText(text);
    vx::ui::CodeEditor& editor = *shell->editor();
    if (c.find) editor.OpenFind(c.replace);
    for (int frame = 0; frame < 3; ++frame) {
      shell->Update(0.016);
      ASSERT_TRUE(host.RenderFrame());
    }
    const std::int32_t rows = Stage(bench).textRect().height;
    ASSERT_GE(rows, 8);
    vx::ui::EditorViewState view = editor.SaveViewState();
    view.scrollY = c.topRows * editor.lineHeight;
    editor.RestoreViewState(view);
    shell->PlaceEditor();
    ASSERT_TRUE(host.RenderFrame());

    const CellRect gutter = Stage(bench).gutterRect();
    const std::vector<std::string> grid = GridRows(*shell);
    const vx::Rect viewport = editor.ViewportRect();
    std::int32_t numbered = 0;
    for (std::int32_t j = 0; j < gutter.height; ++j) {
      const std::string digits = grid[static_cast<std::size_t>(gutter.y + j)].substr(static_cast<std::size_t>(gutter.x), 3);
      const vx::Rect cell = shell->BaseGridRectToDips(shell->mainGrid().CellRectToPixels({gutter.x, gutter.y + j, 1, 1}));
      const float middle = cell.y + cell.height / 2;
      if (digits.find_first_not_of(' ') == std::string::npos) {
        EXPECT_LT(middle, viewport.y) << "only a row under the find bar has no number: " << j;
        continue;
      }
      ++numbered;
      // The number is the line that the editor draws across the row's
      // middle, and that line starts where the row does.
      const std::int64_t line = editor.LineOfIndex(editor.IndexAtPoint({viewport.x + 1, middle})) + 1;
      EXPECT_EQ(std::stoi(digits), line) << "row " << j;
      const float lineTop =
          viewport.y + static_cast<float>(line - 1) * editor.lineHeight - editor.SaveViewState().scrollY;
      EXPECT_NEAR(lineTop, cell.y, 1.0f) << "row " << j;
    }
    EXPECT_GE(numbered, rows - 3);
    // A click on a numbered gutter row sets the breakpoint of that number.
    const std::int32_t row = gutter.y + gutter.height - 2;
    const std::int32_t number = std::stoi(grid[static_cast<std::size_t>(row)].substr(static_cast<std::size_t>(gutter.x), 3));
    const vx::Rect cell = shell->BaseGridRectToDips(shell->mainGrid().CellRectToPixels({gutter.x + 1, row, 1, 1}));
    ASSERT_TRUE(host.Click({cell.x + cell.width / 2, cell.y + cell.height / 2}, 0));
    EXPECT_EQ(Stage(bench).breakpoints(), (std::set<std::int32_t>{number}));
    Stage(bench).breakpoints().clear();
    // A click on the gutter's top row, under the find bar, sets none.
    if (c.find) {
      ASSERT_EQ(grid[static_cast<std::size_t>(gutter.y)].substr(static_cast<std::size_t>(gutter.x), 3), "   ");
      const vx::Rect top = shell->BaseGridRectToDips(shell->mainGrid().CellRectToPixels({gutter.x + 1, gutter.y, 1, 1}));
      ASSERT_TRUE(host.Click({top.x + top.width / 2, top.y + top.height / 2}, 0));
      EXPECT_TRUE(Stage(bench).breakpoints().empty());
    }
    if (c.find) editor.CloseFindBar();
  }
}

TEST_F(BenchInHost, TheCoachedFirstTicketIsWrittenRunAndVerifiedWithKeys) {
  testing::Stage(*shell).settings().motion = false;
  Bench& bench = OpenLoopback(20);
  ASSERT_EQ(shell->UnlockStage(), 0);
  shell->PlaceEditor();
  shell->Update(0.01);
  ASSERT_TRUE(host.RenderFrame());
  // The coach asks for the ghost text, and the editor has the keyboard on
  // the ghost line.
  EXPECT_EQ(Stage(bench).coachStep(), 1);
  EXPECT_EQ(Stage(bench).coachPrompt(), "Type rx a on line 2.");
  ASSERT_TRUE(shell->editorFocused());
  host.Focus(shell->editor().get());
  ASSERT_EQ(host.FocusedElement(), shell->editor().get());
  EXPECT_EQ(shell->editor()->CursorLine(), 2);

  for (wchar_t c : std::wstring(L"rx a")) host.Char(c, 0);
  host.KeyDown(Vk::Enter, 0, vx::ui::HeadlessHost::KeyRepeat::No);
  for (wchar_t c : std::wstring(L"tx a")) host.Char(c, 0);
  EXPECT_EQ(Stage(bench).source(), "; Read a byte, send it back.\nrx a\ntx a");
  shell->Update(0.01);
  EXPECT_EQ(Stage(bench).coachPrompt(), "F5 Run.");

  const std::uint32_t f5 = Vk::F1 + 4;
  const std::uint32_t f8 = Vk::F1 + 7;
  host.KeyDown(f5, 0, vx::ui::HeadlessHost::KeyRepeat::No);
  EXPECT_EQ(Stage(bench).message(), "Running Test 1 of " + std::to_string(Stage(bench).mission()->tests.size()) + ": " +
                               Stage(bench).mission()->tests[0].name + ".");
  shell->Update(0.01);
  ASSERT_TRUE(Stage(bench).running());
  host.KeyDown(f5, 0, vx::ui::HeadlessHost::KeyRepeat::No);
  ASSERT_NE(Stage(bench).session(), nullptr);
  EXPECT_FALSE(Stage(bench).running());
  EXPECT_EQ(Stage(bench).message(), "Paused at tick " + std::to_string(Stage(bench).session()->Tick()) + ".");

  host.KeyDown(f8, 0, vx::ui::HeadlessHost::KeyRepeat::No);
  EXPECT_TRUE(Stage(bench).verifying());
  Stage(bench).inspection().Wait();
  for (int frame = 0; frame < 5 && Stage(bench).verifying(); ++frame) shell->Update(0.02);
  ASSERT_NE(dynamic_cast<Results*>(shell->TopScreen()), nullptr);
  EXPECT_EQ(ReadFile(Firmware("1-02-loopback.lc1")), "; Read a byte, send it back.\nrx a\ntx a");
}

TEST_F(BenchInHost, EveryFirstTicketOpensWithTheKeyboardInTheEditor) {
  struct Case {
    const char* ticket;
    std::uint32_t width;
    std::uint32_t height;
  };
  for (const Case& c : {Case{"1-01-carrier-check", 1920, 1080}, Case{"1-02-loopback", 1366, 768},
                        Case{"1-03-uplink", 1920, 1080}, Case{"1-04-downlink", 1366, 768},
                        Case{"1-01-carrier-check", 1366, 768}, Case{"1-04-downlink", 1920, 1080}}) {
    SCOPED_TRACE(std::string(c.ticket) + " at " + std::to_string(c.width));
    ASSERT_TRUE(host.Resize(c.width, c.height));
    Bench& bench = Open(c.ticket);
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_TRUE(host.RenderFrame());
      shell->Update(0.016);
    }
    // No click and no Tab: the typed line lands in the firmware.
    EXPECT_EQ(host.FocusedElement(), shell->editor().get());
    for (wchar_t ch : std::wstring(L"nop")) host.Char(ch, 0);
    EXPECT_NE(Stage(bench).source().find("nop"), std::string::npos) << Stage(bench).source();
  }
}

TEST_F(BenchInHost, TheTabThatFocusesTheEditorTypesNothing) {
  Bench& bench = Open(kLoopback);
  for (int frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(host.RenderFrame());
    shell->Update(0.016);
  }
  shell->SetEditorFocus(false);
  ASSERT_NE(host.FocusedElement(), shell->editor().get());
  const std::string before = Stage(bench).source();
  // The window sends the key, then its translation.
  host.KeyDown(Vk::Tab, 0, vx::ui::HeadlessHost::KeyRepeat::No);
  host.Char(L'\t', 0);
  EXPECT_EQ(host.FocusedElement(), shell->editor().get());
  EXPECT_EQ(Stage(bench).source(), before);
  // A tab typed afterwards is the editor's again.
  host.KeyDown(Vk::Tab, 0, vx::ui::HeadlessHost::KeyRepeat::No);
  host.Char(L'\t', 0);
  EXPECT_NE(Stage(bench).source(), before);
  // A Tab that cannot give the keys to the hidden editor leaves alone the
  // next tab the editor is sent (here one an input method commits).
  shell->SetEditorFocus(false);
  shell->editor()->SetVisible(false);
  host.KeyDown(Vk::Tab, 0, vx::ui::HeadlessHost::KeyRepeat::No);
  host.Char(L'\t', 0);
  ASSERT_NE(host.FocusedElement(), shell->editor().get());
  shell->editor()->SetVisible(true);
  shell->SetEditorFocus(true);
  ASSERT_EQ(host.FocusedElement(), shell->editor().get());
  const std::string typed = Stage(bench).source();
  host.Char(L'\t', 0);
  EXPECT_NE(Stage(bench).source(), typed);
  // Ctrl+Tab and Alt+Tab give the editor the keys without a tab of their
  // own, so the next tab it is sent is typed.
  for (const std::uint32_t modifier : {KeyMod::Ctrl, KeyMod::Alt}) {
    SCOPED_TRACE(modifier);
    shell->SetEditorFocus(false);
    host.KeyDown(Vk::Tab, modifier, vx::ui::HeadlessHost::KeyRepeat::No);
    ASSERT_EQ(host.FocusedElement(), shell->editor().get());
    const std::string focused = Stage(bench).source();
    host.Char(L'\t', 0);
    EXPECT_NE(Stage(bench).source(), focused);
  }
}

TEST_F(BenchInHost, AClickOnAControlLeavesTheKeysWhereTheyWent) {
  // Which part of the last paint is clicked.
  enum class Target { Reset, Run, TestTab, Trace, SpecText, EditorText, MessageRow };
  struct Case {
    const char* name;
    Target target;
    bool editorBefore;
    bool editorAfter;
    bool editorByClick = false;  // the editor took the keys by a click into its text
  };
  const Case cases[] = {
      {"Reset", Target::Reset, true, true},
      {"Run", Target::Run, true, true},
      {"a test tab", Target::TestTab, true, true},
      {"the trace", Target::Trace, true, true},
      {"Run while the panels have the keys", Target::Run, false, false},
      {"the SPEC pane's text hands the keys to the panels", Target::SpecText, true, false},
      {"the editor's text takes the keys from Run", Target::EditorText, false, true},
      {"the FIRMWARE pane's message row takes the keys from Run", Target::MessageRow, false, true},
      {"the SPEC pane's text after a click into the editor's text", Target::SpecText, true, false, true},
      {"Run after a click into the editor's text", Target::Run, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench& bench = Open(kLoopback);
    SetStage(1);
    bench.SetEditorText(kEcho);  // the last case's typing was saved
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_TRUE(host.RenderFrame());
      shell->Update(0.016);
    }
    shell->SetEditorFocus(c.editorBefore && !c.editorByClick);
    if (c.editorByClick) {
      const CellRect text{Stage(bench).textRect().x + 2, Stage(bench).textRect().y + 1, 1, 1};
      const vx::Rect at = shell->BaseGridRectToDips(shell->mainGrid().CellRectToPixels(text));
      ASSERT_TRUE(host.Click({at.x + at.width / 2, at.y + at.height / 2}, 0));
      shell->Update(0.016);
      ASSERT_TRUE(host.RenderFrame());
    }
    ASSERT_EQ(host.FocusedElement() == shell->editor().get(), c.editorBefore);
    if (!c.editorBefore) {
      Stage(bench).form().focusedId = 3;  // the panels' focus on Run
      ASSERT_TRUE(host.RenderFrame());
    }
    CellRect cells;
    switch (c.target) {
      case Target::Reset: cells = Stage(bench).buttonRects().at(1); break;
      case Target::Run: cells = Stage(bench).buttonRects().at(3); break;
      case Target::TestTab: cells = Stage(bench).testTabRects().at(1); break;
      case Target::Trace:
        cells = {Stage(bench).trace().plot.x + 3, Stage(bench).trace().plot.y, 1, 1};
        break;
      case Target::SpecText: cells = {Stage(bench).specRect().x + 4, Stage(bench).specRect().y + 2, 1, 1}; break;
      case Target::EditorText: cells = {Stage(bench).textRect().x + 2, Stage(bench).textRect().y + 1, 1, 1}; break;
      case Target::MessageRow:  // below the rule under the text
        cells = {Stage(bench).textRect().x + 2, Stage(bench).textRect().y + Stage(bench).textRect().height + 1, 1, 1};
        break;
    }
    const vx::Rect dips = shell->BaseGridRectToDips(shell->mainGrid().CellRectToPixels(cells));
    ASSERT_TRUE(host.Click({dips.x + dips.width / 2, dips.y + dips.height / 2}, 0));
    shell->Update(0.016);
    ASSERT_TRUE(host.RenderFrame());
    EXPECT_EQ(host.FocusedElement() == shell->editor().get(), c.editorAfter);
    // The FIRMWARE pane shows whether the editor has the keys: the rule under
    // it is double, and the panels' focus is parked away from the buttons.
    const CellRect text = Stage(bench).textRect();
    const Cell& rule = shell->mainGrid().cells[static_cast<std::size_t>(
        (text.y + text.height) * shell->mainGrid().columns + text.x + 1)];
    EXPECT_EQ(rule.codePoint, c.editorAfter ? U'\u2550' : U'\u2500');
    // The frame and the texts on it take the focused frame's colours.
    const CellRect pane = Stage(bench).editorRect();
    const CellStyle& frame = c.editorAfter ? shell->theme().window.frame : shell->theme().window.frameInactive;
    const Cell& status = shell->mainGrid().cells[static_cast<std::size_t>(
        (pane.y + pane.height - 1) * shell->mainGrid().columns + pane.x + 3)];
    EXPECT_EQ(status.codePoint, U'A');
    EXPECT_EQ(status.foreground, PackColor(frame.foreground));
    EXPECT_EQ(Stage(bench).form().focusedId == 9999u, c.editorAfter) << Stage(bench).form().focusedId;
    // Ctrl+A and a new line typed: in the editor they replace the firmware.
    host.KeyDown(Vk::A, 1, vx::ui::HeadlessHost::KeyRepeat::No);
    for (wchar_t ch : std::wstring(L"nop")) host.Char(ch, 0);
    EXPECT_EQ(Stage(bench).source() == "nop", c.editorAfter) << Stage(bench).source();
    // In the classic look a focused pane has the double frame.
    Canvas classic(160, 50);
    Painter painter = classic.MakePainter();
    painter.area = {0, 1, 160, 48};
    bench.Paint(painter);
    const CellRect box = Stage(bench).editorRect();
    EXPECT_EQ(classic.grid.cells[static_cast<std::size_t>((box.y + 1) * classic.grid.columns + box.x)].codePoint,
              c.editorAfter ? U'\u2551' : U'\u2502');
  }
}

TEST_F(BenchInHost, RunAndVerifyOnAFirmwareThatCannotRunSayWhyWithTheRefusal) {
  struct Case {
    const char* name;
    const char* text;
    std::uint32_t slot;
    const char* message;
  };
  const Case cases[] = {
      {"empty", "", 0, "No instructions to run."},
      {"one error", "hlat\n", 0, "Line 1: "},
      {"a character past ASCII", "tx '\xc3\xa9'\n", 0, "Line 1: "},
      {"two errors", "nop\nhlat\ntx '\xc3\xa9'\n", 0, "Line 2: "},
      {"error in a later slot", "rx a\ntx a\nhlat\n", 1, "Line 3: "},
  };
  const std::uint32_t f5 = Vk::F1 + 4;
  const std::uint32_t f8 = Vk::F1 + 7;
  for (const Case& c : cases) {
    for (const std::uint32_t key : {f5, f8}) {
      SCOPED_TRACE(std::string(c.name) + (key == f5 ? " F5" : " F8"));
      Bench& bench = Open("1-01-carrier-check");
      for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(host.RenderFrame());
        shell->Update(0.016);
      }
      if (c.slot != 0) bench.SwitchFirmwareSlot(c.slot);
      bench.SetEditorText(c.text);
      ASSERT_TRUE(host.RenderFrame());
      testing::Stage(*shell).editorFocused() = false;
      Heard();
      host.KeyDown(key, 0, vx::ui::HeadlessHost::KeyRepeat::No);
      shell->Update(0.016);
      ASSERT_TRUE(host.RenderFrame());
      EXPECT_EQ(Heard(), (std::vector<HeardSound>{{InterfaceSound::Refuse, 1.0f}}));
      EXPECT_EQ(Stage(bench).message().substr(0, std::string(c.message).size()), c.message) << Stage(bench).message();
      EXPECT_TRUE(Stage(bench).messageIsFailure());
      EXPECT_FALSE(Stage(bench).running());
      EXPECT_FALSE(Stage(bench).verifying());
      // An error gives the keyboard to the editor; an empty firmware does not.
      EXPECT_EQ(shell->editorFocused(), std::string(c.name) != "empty");
      // The message stands in the run panel's rows.
      bool shown = false;
      for (const std::string& row : GridRows(*shell)) shown = shown || row.find(c.message) != std::string::npos;
      EXPECT_TRUE(shown);
    }
  }
}

// The classic look with normal text in the game's window size: a grid wide
// enough for the Bench's wide layout.
class ClassicBenchInHost : public BenchHost {
 protected:
  void SetUp() override {
    BenchHost::SetUp();
    Start();
    testing::Stage(*shell).settings().look = Look::Classic;
    testing::Stage(*shell).settings().text_size = TextSize::Normal;
    shell->ApplyLook();
    ASSERT_TRUE(host.Initialize(1440, 900, 96.0f, nullptr));
    host.SetRoot(shell);
    ASSERT_TRUE(host.RenderFrame());
  }

  vx::ui::HeadlessHost host;
};

TEST_F(ClassicBenchInHost, WithThreeTicketsClosedThePaintedBenchShowsItsPanesAndKeyHints) {
  Open(kLoopback);
  SetStage(3);
  // The first frame paints the layout, the second places the editor over it.
  for (int frame = 0; frame < 2; ++frame) {
    shell->Update(0.01);
    shell->PlaceEditor();
    ASSERT_TRUE(host.RenderFrame());
  }
  const std::vector<std::string> rows = GridRows(*shell);
  ASSERT_GE(shell->mainGrid().columns, 160);
  ASSERT_GE(rows.size(), 3u);
  std::string panes;
  for (std::size_t r = 0; r + 1 < rows.size(); ++r) panes += rows[r] + "\n";
  for (const char* title : {" SPEC ", " FIRMWARE ", " CARD ", " LINE "}) {
    EXPECT_NE(panes.find(title), std::string::npos) << title << "\n" << panes;
  }
  const std::string& status = rows.back();
  for (const char* hint : {"F1 ", "F5 ", "F6 ", "F8 "}) {
    EXPECT_NE(status.find(hint), std::string::npos) << hint << " in: " << status;
  }
}

}  // namespace
}  // namespace Vesk::testing
