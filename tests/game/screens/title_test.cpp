// The Title: the menu by unlock stage, the exit question, the focus without
// a continue ticket, the ticket label cut, the banner and "check:unlock".
#include "game/screens/title.h"

#include <gtest/gtest.h>

#include "game/screen/virtual_keys.h"
#include "game/screens/confirm_dialog.h"
#include "game/screens/pause.h"
#include "tests/game/screens/screens_fixture.h"

namespace Vesk::testing {
namespace {

// Runs the Title inside a shell and checks what the menu offers, which cells it paints, which
// sounds it makes and what its choices open. Tests set the stage, window size, campaign or
// settings first, then call Install, which hands back a freshly updated and painted Title with an
// empty sound list. Most checks read the form's items, whose rectangles are in grid cells, and
// compare them with the painted grid. The form reflects the last paint, so a test that changes
// state afterwards must paint again before it looks.
class TitleTest : public ScreensFixture {
 protected:
  // The sounds are cleared last, so whatever installing and painting caused does not count in a
  // test. The list of opened screens is not cleared here, and a test that installs twice keeps its
  // earlier entries. Each call sets a new base screen, so use only the reference from the latest
  // call.
  Title& Install() {
    shell->SetScreen(MakeTitle(*shell));
    shell->Update(0.016);
    auto* title = dynamic_cast<Title*>(shell->BaseScreen());
    EXPECT_NE(title, nullptr);
    Paint(*title);
    sounds.clear();
    return *title;
  }
};

TEST_F(TitleTest, TheMenuGrowsWithTheUnlockStage) {
  struct Case {
    std::int32_t stage;
    std::vector<std::uint32_t> ids;
  };
  // Stages 1 and 2 offer the same five items, and id 5 joins only at stage 3. The ids are compared
  // as a list, so their order on screen counts too.
  for (const Case& c :
       {Case{0, {1, 4, 6}}, Case{1, {1, 2, 3, 4, 6}}, Case{2, {1, 2, 3, 4, 6}}, Case{3, {1, 2, 3, 4, 5, 6}}}) {
    SetStage(c.stage);
    Title& title = Install();
    std::vector<std::uint32_t> ids;
    for (const FormItem& item : title.form().Items()) ids.push_back(item.id);
    EXPECT_EQ(ids, c.ids) << c.stage;
    // The box is n + 4 rows: its items start two rows below its top edge.
    const std::int32_t n = static_cast<std::int32_t>(ids.size());
    const std::int32_t top = title.form().Items().front().rect.y - 2;
    EXPECT_NE(Row(top).find("MENU"), std::string::npos) << c.stage;
    EXPECT_EQ(title.form().Items().back().rect.y, top + n + 1) << c.stage;
    const std::int32_t left = title.form().Items().front().rect.x - 2;
    // With three items the box covers rows top to top + 6: the edge, a blank row, the items on top
    // + 2 to top + 4, a blank row and the lower edge. The left column is therefore painted on top
    // + 6 and blank on top + 7, which fixes the height exactly.
    EXPECT_NE(Cells(left, top + n + 3, 1), " ") << c.stage;
    EXPECT_EQ(Cells(left, top + n + 4, 1), " ") << c.stage;
  }
}

TEST_F(TitleTest, BannerVersionAndMenuBoxRows) {
  Resize(80, 25);
  SetStage(0);
  Title& title = Install();
  const std::string label = title.form().Items().front().keyText;
  const std::int32_t width = std::min(76, std::max(TextWidth(label) + 16, 36));
  // Stage 0 has three items, and the layout takes n + 14 rows, here 17. Of the 8 rows left over, a
  // third goes above the banner, and integer division makes that 2.
  const std::int32_t top = (25 - (3 + 14)) / 3;
  EXPECT_NE(Row(top).find_first_not_of(' '), std::string::npos) << "the banner's first row";
  // The blank row above, together with ink on the row itself, proves that the banner starts
  // exactly here and not earlier.
  EXPECT_EQ(Row(top - 1).find_first_not_of(' '), std::string::npos);
  // The version text is 16 columns wide, so at 80 columns it is centred from column 32.
  EXPECT_EQ(Cells((80 - 16) / 2, top + 5, 16), "Version 0.7 Demo");
  EXPECT_NE(Row(top + 9).find("MENU"), std::string::npos);
  EXPECT_EQ(Cells((80 - width) / 2, top + 9, 1), "\u2554") << "the menu box's corner";
  EXPECT_EQ(Cells((80 - width) / 2 - 1, top + 9, 1), " ");
  // While an overlay is open the banner is not drawn.
  shell->PushScreen(MakePause(*shell));
  // Only the Title is painted here, not the pause screen on top of it, so an empty row means that
  // the Title itself left the banner out.
  Paint(title);
  EXPECT_EQ(Row(top).find_first_not_of(' '), std::string::npos);
}

// The menu box's width W = min(max(area width - 4, 20), max(label + 16, 36))
// and the top row, never above the area: the box's corner on row top + 9 and
// the version line on top + 5.
TEST_F(TitleTest, MenuWidthAndTopRowInSmallAndWideAreas) {
  SetStage(0);
  tb::Mission& first = testing::Stage(*shell).campaign().tickets.front();
  first.title = "A long and winding ticket title";  // label 4 + 1 + 31 = 36 columns
  // The label needs 36 + 16 = 52 columns. At 22 columns the limit is max(18, 20) = 20, so the box
  // is 20 wide; at 80 the limit is 76 and the box gets its 52. With three items the top is (30 -
  // 17) / 3 = 4, then (25 - 17) / 3 = 2, and at 12 rows the negative result is raised to 0.
  const struct {
    std::int32_t columns, rows;
    std::int32_t width, top;
  } cases[] = {{22, 30, 20, 4}, {80, 25, 52, 2}, {80, 12, 52, 0}};
  for (const auto& c : cases) {
    Resize(c.columns, c.rows);
    Title& title = Install();
    EXPECT_EQ(Cells((c.columns - c.width) / 2, c.top + 9, 1), "\u2554") << c.columns << "x" << c.rows;
    // Below 16 columns the start column would fall left of the grid. The narrowest case, 22
    // columns, starts the text at column 3.
    if (c.columns >= 16) {
      EXPECT_EQ(Cells((c.columns - 16) / 2, c.top + 5, 16), "Version 0.7 Demo") << c.columns << "x" << c.rows;
    }
    (void)title;
  }
}

// The full menu at 80 by 25: the banner centred (70 columns from column 5,
// the words four columns apart), the version in banner colour 2, the items
// one column inside the box with their labels, key texts and help, and the
// box's shadow.
TEST_F(TitleTest, TheFullMenuAndTheBannerAsPainted) {
  SetStage(3);
  Title& title = Install();
  // Six items need 20 rows, and a third of the 5 left over is 1.
  const std::int32_t top = (25 - (6 + 14)) / 3;
  EXPECT_EQ(Cells(4, top, 1), " ");
  EXPECT_NE(Cells(5, top, 1), " ");
  EXPECT_NE(Cells(74, top, 1), " ");
  EXPECT_EQ(Cells(75, top, 1), " ");
  // The seven glyph rows are folded two to a cell row, so the banner is four cell rows high and
  // the gap must be blank in all of them.
  for (std::int32_t row = top; row < top + 4; ++row) EXPECT_EQ(Cells(44, row, 4), "    ") << "the word gap, row " << row;
  const Cell& version = *grid.CellAt(32, top + 5);
  // The colour array counts from 0, so the second banner colour has index 1.
  EXPECT_EQ(version.foreground, PackColor(theme.artColors[1]));
  // Continue, id 1, is missing from this table because its key text and help depend on the ticket
  // it offers; another test covers it.
  const struct {
    std::uint32_t id;
    const char* label;
    const char* keyText;
    const char* help;
  } items[] = {
      {2, "Ticket ~b~oard", "", "Shifts and tickets."},
      {3, "~S~pec binder", "", "The LC-1 manual and protocol references."},
      {4, "~O~ptions", "", "Sound, display, and play settings."},
      {5, "C~r~edits", "", "Credits and license notices."},
      {6, "E~x~it to DOS", "Alt+X", "Closes Tavrin Vesk."},
  };
  const FormItem& first = title.form().Items().front();
  const std::int32_t boxLeft = first.rect.x - 2;
  const std::int32_t boxTop = first.rect.y - 2;
  for (const auto& c : items) {
    const FormItem* item = nullptr;
    // Items are looked up by id, so a wrong order does not show up as wrong labels. The assertion
    // after the loop stops the test before a missing item is dereferenced.
    for (const FormItem& candidate : title.form().Items()) {
      if (candidate.id == c.id) item = &candidate;
    }
    ASSERT_NE(item, nullptr) << c.id;
    EXPECT_EQ(item->rect.x, first.rect.x) << c.id;
    EXPECT_EQ(item->label, c.label) << c.id;
    EXPECT_EQ(item->keyText, c.keyText) << c.id;
    EXPECT_EQ(item->help, c.help) << c.id;
  }
  EXPECT_EQ(Cells(boxLeft, boxTop, 1), "\u2554");
  EXPECT_EQ(first.rect.x, boxLeft + 2) << "items start one column inside the box";
  // The items lie two columns in from either side, hence 4 more than their width. Column boxLeft +
  // width is then the first one to the right of the box.
  const std::int32_t width = first.rect.width + 4;
  const Cell& shade = *grid.CellAt(boxLeft + width, boxTop + 1);
  EXPECT_EQ(shade.background, PackColor(theme.shadow.background)) << "the box casts a shadow";
}

// The coaching marker left of Continue: only while the continue ticket is
// coached, in the window's emphasis colour, and blinking with the caret.
TEST_F(TitleTest, TheCoachingMarkerBlinksBesideContinue) {
  SetStage(0);
  const std::string ticket = shell->ContinueTicket();
  ASSERT_FALSE(ticket.empty());
  // The marker needs both a ghost stored under the continue ticket's id and coaching switched on.
  // Both are set before Install, because its paint is the one examined first.
  testing::Stage(*shell).coaching()[ticket].ghost = "rx a";
  testing::Stage(*shell).settings().coaching = Coaching::On;
  Title& title = Install();
  const FormItem& first = title.form().Items().front();
  // The marker takes the column between the box edge at rect.x - 2 and the item itself. This is a
  // reference into the grid, so its checks must come before the next paint overwrites the cell.
  const Cell& mark = *grid.CellAt(first.rect.x - 1, first.rect.y);
  EXPECT_EQ(mark.codePoint, 0x25BAu);
  EXPECT_EQ(mark.foreground, PackColor(theme.window.emphasis.foreground));
  EXPECT_EQ(mark.background, PackColor(theme.window.body.background));
  // A painter built by hand draws into the same grid at another moment of the blink than the
  // fixture's Paint, which showed the marker.
  Painter dark(nullptr, &fonts, &theme, nullptr, &grid, {0, 0, grid.columns, grid.rows}, 1.0f, 0.4, true, false);
  title.Paint(dark);
  EXPECT_NE(grid.CellAt(first.rect.x - 1, first.rect.y)->codePoint, 0x25BAu) << "the dark half of the blink";
  testing::Stage(*shell).settings().coaching = Coaching::Off;
  // The fixture's Paint showed the marker earlier, so its absence now comes from the setting and
  // not from the blink. The ghost is still stored.
  Paint(title);
  EXPECT_NE(grid.CellAt(first.rect.x - 1, first.rect.y)->codePoint, 0x25BAu) << "not coached";
}

// Moving onto another item sounds at half gain; leaving every item is silent.
TEST_F(TitleTest, HoverSoundsOnlyOnANewItem) {
  Title& title = Install();
  std::vector<float> gains;
  Stage(*shell).soundProbe() = nullptr;
  shell->soundtrack().offline = true;
  const FormItem& first = title.form().Items().front();
  // Cells are 9 by 18 pixels here, and the point lies near the middle of the cell: column 2, row 1
  // gives (22, 27).
  const auto at = [](std::int32_t column, std::int32_t row) {
    return vx::Point{column * 9.0f + 4.0f, row * 18.0f + 9.0f};
  };
  // Empties the soundtrack's event ring: it walks from the read index to the write index, wrapping
  // at the ring size, and then moves the read index up. Each call therefore returns only the gains
  // queued since the one before.
  const auto heard = [&] {
    std::vector<float> out;
    Soundtrack& s = shell->soundtrack();
    for (std::uint32_t i = s.eventRead.load(); i != s.eventWrite.load(); i = (i + 1) % Soundtrack::kRingSize) {
      out.push_back(s.events[i].gain);
    }
    s.eventRead.store(s.eventWrite.load());
    return out;
  };
  // Discards whatever was queued before the first pointer move.
  heard();
  title.OnPointerMove(at(first.rect.x + 1, first.rect.y));
  EXPECT_EQ(heard(), std::vector<float>{0.5f});
  title.OnPointerMove(at(first.rect.x + 2, first.rect.y));
  EXPECT_TRUE(heard().empty()) << "the same item";
  title.OnPointerMove(at(0, 0));
  EXPECT_TRUE(heard().empty()) << "no item";
}

TEST_F(TitleTest, StatusLineAndName) {
  Title& title = Install();
  StatusInfo status;
  title.DescribeStatus(status);
  EXPECT_TRUE(status.titleBarMenu);
  EXPECT_TRUE(status.filled);
  EXPECT_EQ(status.title, "MENU");
  ASSERT_EQ(status.hints.size(), 2u);
  EXPECT_EQ(status.hints[0].keyText, "Enter");
  EXPECT_EQ(status.hints[0].label, "Select");
  EXPECT_EQ(status.hints[0].virtualKey, 13u);
  EXPECT_EQ(status.hints[1].keyText, "Alt+X");
  EXPECT_EQ(status.hints[1].label, "Exit");
  EXPECT_EQ(status.hints[1].virtualKey, 88u);
  EXPECT_EQ(status.hints[1].modifiers, KeyMod::Alt);
  EXPECT_FALSE(title.ClearsStatusHint());
  EXPECT_STREQ(title.Name(), "title");
}

TEST_F(TitleTest, AltXPlainXAndEscAskToExitAndConfirmQuits) {
  // 0xFF is no modifier set but marks the round that presses Esc; the other two rounds press X
  // with Alt and alone.
  for (std::uint32_t modifiers : {KeyMod::Alt, 0u, 0xFFu}) {
    Title& title = Install();
    if (modifiers == 0xFFu) {
      title.OnKey(Key(Vk::Escape));
    } else {
      title.OnKey(Key(Vk::A + ('X' - 'A'), modifiers));
    }
    auto* dialog = dynamic_cast<ConfirmDialog*>(shell->TopScreen());
    ASSERT_NE(dialog, nullptr);
    Paint(*dialog);
    EXPECT_GE(FindRow("Exit to DOS?"), 0);
    EXPECT_EQ(dialog->confirmLabel(), "~E~xit");
    // Esc dismisses the question, and the update lets the shell settle before the next round
    // installs a new Title. After three dismissals the shell must still be running.
    dialog->OnKey(Key(Vk::Escape));
    shell->Update(0.016);
  }
  EXPECT_FALSE(shell->Closing());
  Title& title = Install();
  title.Choose(Title::kExit);
  // The reference cast throws if the top screen is not the dialog, so the test cannot go on with
  // the wrong one.
  auto& dialog = dynamic_cast<ConfirmDialog&>(*shell->TopScreen());
  Paint(dialog);
  dialog.OnKey(Key(Vk::Enter));
  EXPECT_TRUE(shell->Closing());
}

TEST_F(TitleTest, WithoutAContinueTicketTheFocusStartsOnTheFirstEnabledItem) {
  testing::Stage(*shell).campaign() = {};
  ASSERT_EQ(shell->ContinueTicket(), "");
  Title& title = Install();
  // Continue stays first in the list but is disabled, so the focus skips it and lands on Options.
  EXPECT_EQ(title.form().focusedId, Title::kOptions);
  EXPECT_FALSE(title.form().Items().front().enabled);
  EXPECT_EQ(title.form().Items().front().help, "Opens the bench.");
  // Choose names the item directly, whatever has the focus, so the disabled state must be
  // respected there as well.
  title.Choose(Title::kContinue);
  EXPECT_TRUE(opened.empty());
}

TEST_F(TitleTest, ContinueShowsTheTicketAndOpensTheBench) {
  const tb::Mission& first = shell->campaign().tickets.front();
  ASSERT_EQ(shell->ContinueTicket(), first.id);
  Title& title = Install();
  const FormItem& item = title.form().Items().front();
  // The label is the id's first four characters, a space and the title; an id like
  // 1-01-carrier-check would contribute 1-01.
  const std::string label = first.id.substr(0, 4) + " " + first.title;
  EXPECT_EQ(item.keyText, label);
  EXPECT_EQ(item.help, "Opens " + label + " on the bench.");
  title.OnKey(Key(Vk::Enter));
  EXPECT_EQ(opened, std::vector<std::string>{"bench:" + first.id});
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::Accept});
}

// Ticket board and Spec binder open with no id (the board's first shift, the
// binder's contents), whatever ticket Continue offers; locked items do nothing.
TEST_F(TitleTest, BoardAndBinderOpenWithNoIdAndLockedItemsDoNothing) {
  SetStage(0);
  Title& locked = Install();
  ASSERT_FALSE(shell->ContinueTicket().empty());
  // These items are not in the stage 0 menu at all, yet Choose accepts their ids, so the lock has
  // to hold without the form.
  for (std::uint32_t id : {Title::kBoard, Title::kBinder, Title::kCredits}) locked.Choose(id);
  EXPECT_TRUE(opened.empty());
  EXPECT_TRUE(shell->Overlays().empty());
  EXPECT_TRUE(sounds.empty());
  SetStage(1);
  Title& title = Install();
  title.Choose(Title::kBoard);
  title.Choose(Title::kBinder);
  // Each entry is the kind of screen, a colon and the id, so an empty id leaves nothing after the
  // colon. The list holds just these two because the locked choices added none.
  EXPECT_EQ(opened, (std::vector<std::string>{"board:", "binder:"}));
  EXPECT_EQ(sounds, (std::vector<InterfaceSound>{InterfaceSound::Accept, InterfaceSound::Open}));
  // Options and Credits open their overlays (the Shell sounds the opening).
  SetStage(3);
  Title& full = Install();
  EXPECT_EQ(shell->presence(), "At the main menu");
  full.Choose(Title::kOptions);
  full.Choose(Title::kCredits);
  EXPECT_EQ(sounds, (std::vector<InterfaceSound>{InterfaceSound::Open, InterfaceSound::Open}));
}

TEST_F(TitleTest, ALongMultiByteTicketTitleIsCutOnACodePoint) {
  Resize(40, 25);
  tb::Mission& first = testing::Stage(*shell).campaign().tickets.front();
  first.title = "\u00C9t\u00E9 \u00E0 la for\u00EAt \u00E9lectrique";
  Title& title = Install();
  // Box 36 wide: inner 34, room for 32 - 8 - 5 = 19 code points.
  const std::string& shown = title.form().Items().front().keyText;
  EXPECT_EQ(TextWidth(shown), 19);
  // The text survives the trip through UTF-32 only if it is valid UTF-8. The 19 code points take
  // 23 bytes, so cutting by bytes would give a shorter label and could split a letter.
  EXPECT_EQ(Utf32ToUtf8(Utf8ToUtf32(shown)), shown);
  EXPECT_EQ(shown, first.id.substr(0, 4) + " \u00C9t\u00E9 \u00E0 la for\u00EAt");
}

TEST_F(TitleTest, BannerRowsSpaceLettersAndWords) {
  const std::vector<std::string> rows = Title::BannerRows("TI T?");
  ASSERT_EQ(rows.size(), 7u);
  // T (6) + 1 + I (4) + word gap 4 + T (6) + 1 before the '?', which has no
  // glyph and adds nothing itself.
  for (const std::string& row : rows) EXPECT_EQ(row.size(), 22u);
  EXPECT_EQ(rows[0], "###### ####    ###### ");
  // The last row shows the stems of both letters: 6 columns, a word gap of 4 and 6 more, with no
  // single-column letter space beside the gap.
  EXPECT_EQ(Title::BannerRows("T T")[6], "  ##        ##  ");
  for (char letter : std::string("TAVRINESK")) EXPECT_NE(FindBannerGlyph(letter), nullptr) << letter;
  EXPECT_EQ(FindBannerGlyph('Q'), nullptr);
}

TEST_F(TitleTest, PaintBannerFoldsRowsIntoHalfBlocksByBand) {
  Painter painter(nullptr, &fonts, &theme, nullptr, &grid, {0, 0, grid.columns, grid.rows}, 1.0f, 0.0, false, false);
  painter.ClearArea(painter.area, Shading::Plain);
  // Rows 4 and 5 lie in bands 2 and 3; a '.' is not ink.
  const std::vector<std::string> rows = {"##  ", "# # ", "", "", "#", "##", "#."};
  Title::PaintBanner(painter, rows, 2, 3);
  const vx::Color& screen = theme.screen.background;
  const auto& band = theme.artColors;
  struct Case {
    std::int32_t column, row;
    char32_t glyph;
    vx::Color foreground, background;
  };
  // Ink in both halves gives a full block when they share a band. Cell (2, 5) has ink from rows 4
  // and 5 in different bands, so it becomes an upper half block with band[1] in front and band[2]
  // behind. Ink in one half leaves the screen colour behind it.
  for (const Case& c : {Case{2, 3, U'\u2588', band[0], screen}, Case{3, 3, U'\u2580', band[0], screen},
                        Case{4, 3, U'\u2584', band[0], screen}, Case{2, 5, U'\u2580', band[1], band[2]},
                        Case{3, 5, U'\u2584', band[2], screen}, Case{2, 6, U'\u2580', band[2], screen}}) {
    const Cell& cell = *grid.CellAt(c.column, c.row);
    EXPECT_EQ(cell.codePoint, static_cast<std::uint32_t>(c.glyph)) << c.column << "," << c.row;
    EXPECT_EQ(cell.foreground, PackColor(c.foreground)) << c.column << "," << c.row;
    EXPECT_EQ(cell.background, PackColor(c.background)) << c.column << "," << c.row;
    EXPECT_EQ(cell.flags & CellFlag::Strong, 0) << c.column << "," << c.row;
  }
  EXPECT_EQ(grid.CellAt(5, 3)->codePoint, static_cast<std::uint32_t>(' '));
  EXPECT_EQ(grid.CellAt(3, 6)->codePoint, static_cast<std::uint32_t>(' '));
}

TEST_F(TitleTest, CheckUnlockHoldsAtEveryStageAndKeepsTheFocus) {
  for (std::int32_t stage = 0; stage <= 3; ++stage) {
    SetStage(stage);
    Title& title = Install();
    // Moves the focus off its starting item, so a check that reset the focus would be noticed.
    title.OnKey(Key(Vk::Down));
    const std::uint32_t focused = title.form().focusedId;
    EXPECT_TRUE(title.Automate("check:unlock")) << stage;
    EXPECT_EQ(title.form().focusedId, focused);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(title.Automate("check:other"));
  }
}

TEST_F(TitleTest, CheckUnlockFailsWhenThePaintedMenuDisagreesWithTheRule) {
  SetStage(3);
  Title& title = Install();
  // Together the two halves show that the check fails both for an item offered too early and for
  // an unlocked item that is absent.
  SetStage(0);  // the menu of the last paint still offers every item
  EXPECT_FALSE(title.Automate("check:unlock"));
  Paint(title);
  SetStage(3);  // and now it offers none of the items the rule has unlocked
  EXPECT_FALSE(title.Automate("check:unlock"));
}

}  // namespace
}  // namespace Vesk::testing
