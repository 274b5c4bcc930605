// The Bench's FIRMWARE pane on a 160 x 50 classic VGA grid: the button flow
// in both passes, the message rows with their re-wrap and ellipsis, the
// speed slider on the rule, the ROM count, the gutter numbers and the focus
// parked during a verify; and the row eliding.
#include <cmath>
#include <string>

#include "card/run/session.h"
#include "game/textmode/text.h"
#include "tests/game/bench/bench_fixture.h"
#include "tests/game/bench/bench_stage.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk::testing {
namespace {


class RunPanel : public BenchHost {
 protected:
  Bench& OpenAt(std::int32_t stage, const char* text = "rx a\ntx a\n") {
    Bench& bench = OpenAtStage(kLoopback, stage);
    testing::Stage(*shell).editorFocused() = false;
    bench.SetEditorText(text);
    return bench;
  }
  void PaintOn(Bench& bench, std::int32_t columns = 160, std::int32_t rows = 48) {
    canvas = Canvas(160, 50);
    Painter painter = canvas.MakePainter();
    painter.area = {0, 1, columns, rows};
    bench.Paint(painter);
  }
  const Cell& At(std::int32_t column, std::int32_t row) const {
    return canvas.grid.cells[static_cast<std::size_t>(row * canvas.grid.columns + column)];
  }
  // The row under the editor, where the frame's rule runs.
  static std::int32_t RuleRow(Bench& bench) { return Stage(bench).textRect().y + Stage(bench).textRect().height; }
  // The form item with that id, or null.
  static const FormItem* Item(Bench& bench, std::uint32_t id) {
    for (const FormItem& item : Stage(bench).form().Items()) {
      if (item.id == id) return &item;
    }
    return nullptr;
  }
  Canvas canvas{160, 50};
};

TEST_F(RunPanel, TheRunButtonKeepsItsWidthAsPause) {
  Bench& bench = OpenAt(1);
  PaintOn(bench);
  const CellRect run = Stage(bench).buttonRects().at(3);
  EXPECT_EQ(run.width, 7);
  EXPECT_EQ(Item(bench, 3)->label, "Run");
  bench.StartRun();
  PaintOn(bench);
  EXPECT_EQ(Item(bench, 3)->label, "Pause");
  EXPECT_EQ(Stage(bench).buttonRects().at(3).x, run.x);
  EXPECT_EQ(Stage(bench).buttonRects().at(3).width, 7);
  EXPECT_EQ(Stage(bench).buttonRects().at(6).x, run.x + 7 + 2);  // two cells apart in the wide layout
}

TEST_F(RunPanel, MessagesTakeTwoRowsOrAreRewrappedAndElided) {
  // The coach's own prompt rows are set by hand below.
  Bench& bench = OpenAt(1);
  testing::Stage(*shell).settings().coaching = Coaching::Off;
  Stage(bench).UpdateCoach();
  Stage(bench).SetMessage("Reset to tick 0.", MessageKind::Plain);
  PaintOn(bench);
  const std::int32_t rule = RuleRow(bench);
  // The rule runs across the whole pane, joined to its frame.
  EXPECT_EQ(At(Stage(bench).editorRect().x, rule).codePoint, U'\u251C');
  EXPECT_EQ(At(Stage(bench).editorRect().x + Stage(bench).editorRect().width - 1, rule).codePoint, U'\u2524');
  EXPECT_EQ(canvas.Row(rule + 1).substr(static_cast<std::size_t>(Stage(bench).editorRect().x + 2), 16), "Reset to tick 0.");
  EXPECT_EQ(Stage(bench).buttonRects().at(3).y, rule + 1 + 2);
  EXPECT_EQ(Stage(bench).messageWidth(), Stage(bench).editorRect().width - 4);
  const std::int32_t room = Stage(bench).messageRowsMax();
  ASSERT_GE(room, 2);
  // The inside of the box less one row of buttons with its blank row, the
  // rule and two rows kept for the editor.
  EXPECT_EQ(room, Stage(bench).editorRect().height - 2 - 2 - 3);
  // Line breaks are kept while the rows fit.
  Stage(bench).SetMessage("Reset to tick 0.\nPaused.", MessageKind::Plain);
  PaintOn(bench);
  EXPECT_EQ(canvas.Row(rule + 2).substr(static_cast<std::size_t>(Stage(bench).editorRect().x + 2), 8), "Paused. ");
  // A pane too short for two message rows still keeps two, and the editor
  // at least one row.
  PaintOn(bench, 160, 12);
  ASSERT_LT(Stage(bench).editorRect().height - 2 - 2 - 3, 2);
  EXPECT_EQ(Stage(bench).messageRowsMax(), 2);
  PaintOn(bench, 160, 11);
  EXPECT_EQ(Stage(bench).textRect().height, 1);

  // More lines than the room: one balanced paragraph, its last shown row elided.
  std::string text;
  for (std::int32_t i = 0; i < room * 4; ++i) text += "Line " + std::to_string(i) + " of a long message.\n";
  Stage(bench).SetMessage(text, MessageKind::Failure);
  PaintOn(bench);
  EXPECT_EQ(Stage(bench).buttonRects().at(3).y, RuleRow(bench) + 1 + room);
  const std::vector<std::string> rows = Stage(bench).WrapMessage(Stage(bench).messageWidth(), text, MessageBreaks::Balanced);
  ASSERT_GT(static_cast<std::int32_t>(rows.size()), room);
  const std::int32_t last = RuleRow(bench) + room;
  const std::string elided = Bench::ElideRow(rows[static_cast<std::size_t>(room - 1)], Stage(bench).messageWidth());
  const std::u32string shown = Utf8ToUtf32(elided);
  EXPECT_EQ(At(Stage(bench).editorRect().x + 2 + static_cast<std::int32_t>(shown.size()) - 1, last).codePoint, U'\u2026');
  EXPECT_EQ(At(Stage(bench).editorRect().x + 2, last).foreground, PackColor(canvas.theme.bad));
  // The coach's prompt comes first, in the bright style.
  Stage(bench).coachStep() = 3;
  Stage(bench).coachPrompt() = "Press F5 to run the test.";
  Stage(bench).SetMessage("Assembled.", MessageKind::Plain);
  PaintOn(bench);
  const std::size_t left = static_cast<std::size_t>(Stage(bench).editorRect().x + 2);
  EXPECT_EQ(canvas.Row(RuleRow(bench) + 1).substr(left, 25), "Press F5 to run the test.");
  EXPECT_EQ(At(Stage(bench).editorRect().x + 2, RuleRow(bench) + 1).foreground, PackColor(canvas.theme.window.emphasis.foreground));
  EXPECT_EQ(canvas.Row(RuleRow(bench) + 2).substr(left, 10), "Assembled.");
  EXPECT_EQ(At(Stage(bench).editorRect().x + 2, RuleRow(bench) + 2).foreground, PackColor(canvas.theme.window.body.foreground));
  Stage(bench).coachStep() = 0;
  Stage(bench).SetMessage(text, MessageKind::Failure);
  PaintOn(bench);
  // The first row is the wrapped first line, not kept apart at its break.
  EXPECT_EQ(canvas.Row(RuleRow(bench) + 1).substr(static_cast<std::size_t>(Stage(bench).editorRect().x + 2), 28),
            rows[0].substr(0, 28));
  // Without a coaching step the prompt left behind is not drawn bright.
  EXPECT_EQ(At(Stage(bench).editorRect().x + 2, RuleRow(bench) + 1).foreground, PackColor(canvas.theme.bad));
  // Only the last shown row ends with the ellipsis.
  EXPECT_EQ(At(Stage(bench).editorRect().x + 2 + static_cast<std::int32_t>(Utf8ToUtf32(rows[0]).size()), RuleRow(bench) + 1).codePoint,
            U' ');
}

TEST_F(RunPanel, TheSpeedSliderSitsOnTheRuleWhenTheLastRowHasNoRoom) {
  Bench& bench = OpenAt(2);
  testing::Stage(*shell).settings().run_speed = 3;
  PaintOn(bench, 160);
  EXPECT_FALSE(Stage(bench).speedOnRule());
  const FormItem* slider = Item(bench, 5);
  ASSERT_NE(slider, nullptr);
  // 22 cells: the label's 6 columns, a bar of 5 filled to the fourth of
  // five speeds, and the speed's name.
  EXPECT_EQ(slider->rect.width, 22);
  EXPECT_EQ(slider->sliderLabelColumns, 6);
  EXPECT_EQ(slider->sliderBarWidth, 5);
  EXPECT_FLOAT_EQ(slider->sliderValue, 0.8f);
  EXPECT_EQ(slider->valueText, "Fast");
  EXPECT_EQ(slider->rect.y, Stage(bench).buttonRects().at(6).y);
  EXPECT_TRUE(Stage(bench).shownButtons().count(5));
  // Reset, Step, Run, Fast and Verify flow in that order, each with its help;
  // Verify is the default button.
  EXPECT_LT(Stage(bench).buttonRects().at(4).x, Stage(bench).buttonRects().at(6).x);
  struct Help {
    std::uint32_t id;
    const char* text;
  };
  for (const Help& h : {Help{1, "Ctrl+R: tick 0."}, Help{2, "One instruction."}, Help{3, "Runs this test."},
                        Help{4, "F7: to the end."}, Help{6, "Runs every test."}, Help{5, "Ticks per second."}}) {
    EXPECT_EQ(Item(bench, h.id)->help, h.text) << h.id;
    EXPECT_EQ(Item(bench, h.id)->isDefault, h.id == 6) << h.id;  // Enter verifies
  }

  PaintOn(bench, 99);  // narrow: the five buttons fill the row
  EXPECT_TRUE(Stage(bench).speedOnRule());
  slider = Item(bench, 5);
  ASSERT_NE(slider, nullptr);
  const CellRect inner{Stage(bench).editorRect().x + 1, Stage(bench).editorRect().y + 1, Stage(bench).editorRect().width - 2, 0};
  EXPECT_EQ(slider->rect.x, inner.x + inner.width - 23);
  EXPECT_EQ(slider->rect.y, RuleRow(bench));
  EXPECT_EQ(Stage(bench).buttonRects().at(1).x, inner.x + 1);
  EXPECT_EQ(Stage(bench).buttonRects().at(2).x, inner.x + 1 + 7 + 1);  // one cell apart in the narrow layout

  SetStage(1);
  PaintOn(bench, 99);
  EXPECT_FALSE(Stage(bench).speedOnRule());
  EXPECT_EQ(Item(bench, 5), nullptr);
}

TEST_F(RunPanel, ButtonsWrapBeforeTheFlowsLastCellAndTheSliderOnlyPastItsEnd) {
  Bench& bench = OpenAt(2);
  for (std::int32_t columns = 60; columns <= 160; ++columns) {
    SCOPED_TRACE(columns);
    PaintOn(bench, columns);
    const CellRect box = Stage(bench).editorRect();
    const CellRect inner{box.x + 1, box.y + 1, box.width - 2, box.height - 2};
    const std::int32_t flow = inner.width - 2;
    const std::int32_t gap = Stage(bench).wide() ? 2 : 1;
    // Where the next item of the last button row would start.
    std::int32_t lastRow = 0;
    std::int32_t next = 0;
    for (const auto& [id, rect] : Stage(bench).buttonRects()) {
      const std::int32_t column = rect.x - inner.x - 1;
      if (column > 0) {
        EXPECT_LE(column + rect.width + 1, flow) << id;
      }
      if (rect.y > lastRow) {
        lastRow = rect.y;
        next = 0;
      }
      if (rect.y == lastRow) next = std::max(next, column + rect.width + gap);
    }
    // The button rows end one blank row above the bottom border.
    EXPECT_EQ(lastRow, inner.y + inner.height - 2);
    EXPECT_EQ(Stage(bench).speedOnRule(), next + 22 > flow) << next << " of " << flow;
  }
}

TEST_F(RunPanel, ANewEditorHeightSettlesForTenFramesButNotTheFirst) {
  Bench& bench = OpenAt(1);
  PaintOn(bench);
  EXPECT_EQ(Stage(bench).editorSettle(), 0);
  shell->PlaceEditor();
  const float viewport = shell->editor()->ViewportRect().height;
  ASSERT_GT(viewport, 0.0f);
  PaintOn(bench, 160, 40);
  EXPECT_EQ(Stage(bench).editorSettle(), 10);
  EXPECT_EQ(Stage(bench).editorSettleHeight(), viewport);
  // The same height again starts no settling.
  Stage(bench).editorSettle() = 0;
  PaintOn(bench, 160, 40);
  EXPECT_EQ(Stage(bench).editorSettle(), 0);
}

TEST_F(RunPanel, StageZeroCountsButtonRowsForTheNarrowerPane) {
  Bench& bench = OpenAt(0);
  PaintOn(bench, 160);  // all five buttons fit the editor's future width on one row
  const std::int32_t oneRow = Stage(bench).editorRows();
  PaintOn(bench, 100);  // they do not fit the future 42 columns: two rows kept
  EXPECT_EQ(Stage(bench).shownButtons(), (std::set<std::int32_t>{3, 6}));
  EXPECT_EQ(Stage(bench).buttonRects().at(3).y, Stage(bench).buttonRects().at(6).y);  // the shown ones flow on one row
  EXPECT_EQ(Stage(bench).editorRows(), oneRow - 2);
  EXPECT_EQ(Stage(bench).buttonRects().at(6).y, RuleRow(bench) + 1 + 2);
}

TEST_F(RunPanel, TheFrameShowsAssemblyStatusAndTheRomCount) {
  Bench& bench = OpenAt(1, "");
  PaintOn(bench);
  const std::int32_t bottom = Stage(bench).editorRect().y + Stage(bench).editorRect().height - 1;
  const std::string row = canvas.Row(bottom);
  EXPECT_EQ(row.substr(static_cast<std::size_t>(Stage(bench).editorRect().x + 2), 11), " Assembled ");
  const std::string rom = " ROM 0 of 4 ";
  const std::size_t at = static_cast<std::size_t>(Stage(bench).editorRect().x + Stage(bench).editorRect().width) - rom.size() - 2;
  EXPECT_EQ(row.substr(at, rom.size()), rom);
  EXPECT_EQ(At(static_cast<std::int32_t>(at) + 1, bottom).background, PackColor(canvas.theme.window.frameInactive.background));
  // The slot tabs on the top border, the open slot's selected.
  const std::int32_t top = Stage(bench).editorRect().y;
  for (std::size_t i = 0; i < 3; ++i) {
    const CellRect tab = Stage(bench).slotTabRects()[i];
    EXPECT_EQ(tab.x, Stage(bench).editorRect().x + 2 + 3 * static_cast<std::int32_t>(i)) << i;
    EXPECT_EQ(tab.y, top);
    EXPECT_EQ(canvas.Row(top).substr(static_cast<std::size_t>(tab.x), 3), " " + std::to_string(i + 1) + " ");
    EXPECT_EQ(At(tab.x + 1, top).background == PackColor(canvas.theme.window.selection.background), i == 0) << i;
  }

  bench.SetEditorText("rx a\ntx a\nrx a\ntx a\n");  // as many as the ROM holds
  PaintOn(bench);
  EXPECT_EQ(canvas.Row(bottom).substr(at, rom.size()), " ROM 4 of 4 ");
  EXPECT_EQ(At(static_cast<std::int32_t>(at) + 1, bottom).background, PackColor(canvas.theme.window.frameInactive.background));
  // A warning is no error.
  Stage(bench).program().diagnostics.push_back({.line = 1, .non_fatal = true, .text = "a warning"});
  PaintOn(bench);
  EXPECT_EQ(canvas.Row(bottom).substr(static_cast<std::size_t>(Stage(bench).editorRect().x + 2), 11), " Assembled ");
  bench.SetEditorText("rx a\ntx a\nrx a\ntx a\nrx a\n");  // one more than the ROM holds
  PaintOn(bench);
  EXPECT_EQ(canvas.Row(bottom).substr(at, rom.size()), " ROM 5 of 4 ");
  EXPECT_EQ(At(static_cast<std::int32_t>(at) + 1, bottom).background, PackColor(canvas.theme.alert.background));

  bench.SetEditorText("frob\nfrob a\n");
  PaintOn(bench);
  EXPECT_EQ(canvas.Row(bottom).substr(static_cast<std::size_t>(Stage(bench).editorRect().x + 2), 10), " 2 errors ");
  EXPECT_EQ(At(Stage(bench).editorRect().x + 3, bottom).background, PackColor(canvas.theme.alert.background));
}

TEST_F(RunPanel, TheRomCountIsTakenOncePerEditNotOnEveryPaint) {
  Bench& bench = OpenAt(1, "");
  bench.SetEditorText("frob\nfrob a\n");  // with errors the instruction lines are counted
  PaintOn(bench);
  const std::int32_t bottom = Stage(bench).editorRect().y + Stage(bench).editorRect().height - 1;
  const std::string rom = " ROM 2 of 4 ";
  const std::size_t at = static_cast<std::size_t>(Stage(bench).editorRect().x + Stage(bench).editorRect().width) - rom.size() - 2;
  EXPECT_EQ(canvas.Row(bottom).substr(at, rom.size()), rom);
  // A source that changes without an edit is not counted again by a paint.
  Stage(bench).source() = "frob\nfrob\nfrob\nfrob\nfrob\n";
  PaintOn(bench);
  EXPECT_EQ(canvas.Row(bottom).substr(at, rom.size()), rom);
  EXPECT_EQ(Stage(bench).EditorLineCount(), 3);
}

TEST_F(RunPanel, GutterNumbersStopAtTheLastLineAndShowBreakpoints) {
  Bench& bench = OpenAt(1);
  ASSERT_TRUE(Stage(bench).PrepareSession());
  const std::int32_t current = Stage(bench).session()->CurrentLine();
  ASSERT_GE(current, 1);
  PaintOn(bench);
  const Theme& theme = canvas.theme;
  const CellRect gutter = Stage(bench).gutterRect();
  EXPECT_EQ(gutter.width, 4);
  EXPECT_EQ(Stage(bench).textRect().x, gutter.x + 4);
  // The text area ends before the scroll bar's column; the inside holds the
  // editor, the rule, two message rows and a row of buttons with its blank
  // row.
  const CellRect box = Stage(bench).editorRect();
  EXPECT_EQ(Stage(bench).textRect().x + Stage(bench).textRect().width, box.x + box.width - 2);
  EXPECT_EQ(Stage(bench).textRect().height, box.height - 2 - 1 - 2 - 2);
  for (std::int32_t line = 1; line <= 3; ++line) {
    EXPECT_EQ(At(gutter.x + 2, gutter.y + line - 1).codePoint, static_cast<std::uint32_t>('0' + line));
  }
  EXPECT_EQ(At(gutter.x + 2, gutter.y + 3).codePoint, U' ');  // past the last line
  EXPECT_EQ(At(gutter.x + 2, gutter.y + 3).foreground, PackColor(theme.editorLineNumber));
  EXPECT_EQ(At(gutter.x + 2, gutter.y + 3).background, PackColor(theme.editorBackground));
  EXPECT_EQ(At(gutter.x + 2, gutter.y + current - 1).foreground, PackColor(theme.editorCurrentLine));
  const std::int32_t other = current == 1 ? 2 : 1;
  EXPECT_EQ(At(gutter.x + 2, gutter.y + other - 1).foreground, PackColor(theme.editorLineNumber));
  Stage(bench).breakpoints() = {current};
  PaintOn(bench);
  EXPECT_EQ(At(gutter.x + 2, gutter.y + current - 1).background, PackColor(theme.alert.background));
  // A run that has ended marks no line.
  Stage(bench).breakpoints().clear();
  Stage(bench).session()->RunToEnd();
  ASSERT_TRUE(Stage(bench).session()->Ended());
  PaintOn(bench);
  for (std::int32_t row = 0; row < 3; ++row) {
    EXPECT_EQ(At(gutter.x + 2, gutter.y + row).foreground, PackColor(theme.editorLineNumber)) << row;
  }
  Stage(bench).hasPointerCell() = true;
  Stage(bench).pointerCell() = {gutter.x + 1, gutter.y};
  PaintOn(bench);
  EXPECT_EQ(canvas.grid.statusHint, "Breakpoint on or off.");

  // The scroll bar in the last inner column follows the editor's top line.
  const std::int32_t bar = box.x + box.width - 2;
  EXPECT_EQ(At(bar, gutter.y).codePoint, U'\u25B4');
  std::string text;
  for (std::int32_t line = 1; line <= 60; ++line) text += "nop\n";
  bench.SetEditorText(text);
  PaintOn(bench);
  shell->PlaceEditor();
  const std::int32_t rows = Stage(bench).textRect().height;
  vx::ui::EditorViewState view = shell->editor()->SaveViewState();
  view.scrollY = static_cast<float>(61 - rows) * shell->editor()->ViewportRect().height / static_cast<float>(rows);
  shell->editor()->RestoreViewState(view);
  const auto top = static_cast<double>(Stage(bench).EditorTopLine());
  ASSERT_GT(top, 0.0);
  PaintOn(bench);
  // 61 lines, a page of `rows`: the thumb's cell on the track.
  const auto thumb = static_cast<std::int32_t>(std::lround(top / (61 - rows) * (rows - 3)));
  ASSERT_GT(thumb, 0);
  EXPECT_EQ(At(bar, gutter.y + 1 + thumb).codePoint, U'\u25A0');
}

TEST_F(RunPanel, TheGutterIsAsWideAsTheLastLineNumber) {
  struct Case {
    std::int32_t lines;
    std::int32_t width;  // digits and the blank after them
  };
  for (const Case& c : {Case{3, 4}, Case{999, 4}, Case{1000, 5}, Case{5000, 5}, Case{12000, 6}}) {
    SCOPED_TRACE(c.lines);
    std::string text;
    for (std::int32_t line = 1; line < c.lines; ++line) text += "nop\n";
    Bench& bench = OpenAt(1, text.c_str());
    PaintOn(bench);
    const CellRect gutter = Stage(bench).gutterRect();
    EXPECT_EQ(gutter.width, c.width);
    EXPECT_EQ(Stage(bench).textRect().x, gutter.x + c.width);
    // Line 1 stands right-aligned before the blank column.
    EXPECT_EQ(At(gutter.x + c.width - 2, gutter.y).codePoint, U'1');
    EXPECT_EQ(At(gutter.x + c.width - 1, gutter.y).codePoint, U' ');
  }
}

TEST_F(RunPanel, AVerifyParksTheFocusAndGivesItBack) {
  Bench& bench = OpenAt(1);
  Stage(bench).form().focusedId = 2;
  PaintOn(bench);
  EXPECT_EQ(Stage(bench).form().focusedId, 2u);
  bench.StartVerify();
  PaintOn(bench);
  EXPECT_EQ(Stage(bench).form().focusedId, 9999u);
  EXPECT_EQ(Stage(bench).savedFocus(), 2u);
  for (const std::int32_t id : {1, 2, 3, 6}) EXPECT_FALSE(Item(bench, static_cast<std::uint32_t>(id))->enabled) << id;
  PaintOn(bench);  // still parked: the saved item stays
  EXPECT_EQ(Stage(bench).savedFocus(), 2u);
  Stage(bench).verifying() = false;
  PaintOn(bench);
  EXPECT_EQ(Stage(bench).form().focusedId, 2u);
  EXPECT_TRUE(Item(bench, 2)->enabled);
}

TEST(ElideRowTest, RowsEndWithTheEllipsisCutAtAWordWhenOneIsNear) {
  struct Case {
    const char* row;
    std::int32_t width;
    const char* elided;
  };
  const Case cases[] = {
      {"short", 10, "short\u2026"},
      {"short   ", 10, "short\u2026"},                        // trailing blanks dropped
      {"one two three four", 10, "one two\u2026"},           // cut back to the last blank
      {"abcdefghijklmnopqrst", 10, "abcdefghi\u2026"},       // no blank: cut hard
      {"a bcdefghijklmnopqrstuvwxyz", 20, "a bcdefghijklmnopqr\u2026"},  // the blank lies too far back
      {"abcdefg hijklmnopqrstuvwxyz", 20, "abcdefg\u2026"},  // the blank lies just near enough
      {"abcdef ghijklmnopqrstuvwxyz", 20, "abcdef ghijklmnopqr\u2026"},  // one further: just too far
      {"one, two three", 6, "one\u2026"},                 // a trailing comma goes
      {"first, second; third", 16, "first, second\u2026"},  // trailing comma, semicolon and blank go
      {"\u00e9t\u00e9 \u00e9t\u00e9 \u00e9t\u00e9", 6, "\u00e9t\u00e9\u2026"},  // counted in code points
      {"anything", 1, "\u2026"},
      {"anything", 0, "\u2026"},
      {"", 5, "\u2026"},
  };
  for (const Case& c : cases) EXPECT_EQ(Bench::ElideRow(c.row, c.width), c.elided) << c.row << " / " << c.width;
}

}  // namespace
}  // namespace Vesk::testing
