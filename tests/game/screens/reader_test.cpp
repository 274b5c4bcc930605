// The binder Reader: read marks, contents navigation in the wide and narrow
// layouts, links and back history, the pointer wheel and the status hints.
#include <gtest/gtest.h>

#include <tuple>

#include "card/content/campaign.h"
#include "game/screens/reader.h"
#include "tests/game/screens/screen_fixture.h"
#include "tests/game/shell/user_folder_fixture.h"
#include "toolkit/element/element.h"

namespace Vesk::testing {
namespace {

constexpr std::uint32_t kTab = 0x09, kEnter = 0x0D, kPageUp = 0x21, kLeft = 0x25, kRight = 0x27, kDown = 0x28,
                        kB = 0x42, kF6 = 0x75, kAlt = 4;

vx::ui::KeyEvent Key(std::uint32_t key, std::uint32_t modifiers = 0) {
  return {.virtual_key = key, .modifiers = modifiers};
}

// Contents: MANUAL, Welcome, Registers, PROTOCOL, Ports, Protocol, HELP, Vi keys.
class ReaderTest : public ScreenFixture {
 protected:
  ReaderTest() {
    std::vector<std::string> longBody;
    for (int i = 0; i < 30; ++i) longBody.push_back("Line " + std::to_string(i) + ".");
    longBody.push_back("See 2.1 for the ports.");
    testing::Stage(*shell).campaign().pages = {
        {.id = "intro", .title = "1.1 Welcome", .section = "MANUAL", .body = {"See 2.1 for the ports."}},
        {.id = "regs", .title = "1.2 Registers", .section = "MANUAL", .body = longBody},
        {.id = "ports", .title = "2.1 Ports", .section = "PROTOCOL", .body = {"Back to 1.1 here."}},
        {.id = "proto", .title = "3.14 Protocol", .section = "PROTOCOL", .body = {"Text."}},
        {.id = "vi-keys", .title = "4.3 Vi keys", .section = "HELP", .body = {"Keys."}},
    };
  }
  std::unique_ptr<Reader> Open(std::string_view page) {
    auto reader = std::make_unique<Reader>(shell.get(), page);
    reader->Enter();
    return reader;
  }
  // The status hint once the pointer has moved to a cell, painted over the
  // full height.
  std::string HintAt(Reader& reader, std::int32_t column, std::int32_t row, std::int32_t width = 160) {
    reader.OnPointerMove(CellPixel(column, row));
    PaintAt(reader, width, 50);
    return shell->mainGrid().statusHint;
  }
  const std::set<std::string, std::less<>>& Seen() const { return shell->progress().binder_seen; }
  // A painter over the main grid, cleared to columns x rows in the theme's look.
  Painter FreshPainter(const Theme& theme, std::int32_t columns, std::int32_t rows) {
    CellGrid& grid = testing::Stage(*shell).mainGrid();
    grid.look = theme.look;
    grid.columns = columns;
    grid.rows = rows;
    grid.cellWidth = 9.0f;
    grid.cellHeight = 18.0f;
    grid.cells.assign(static_cast<std::size_t>(columns) * rows, Cell{});
    grid.shapes.clear();
    return Painter(nullptr, &shell->fonts(), &theme, nullptr, &grid, {0, 0, columns, rows}, 1.0f, 0.0, false, false);
  }
};

TEST_F(ReaderTest, TheContentsHaveAHeadingWhereTheSectionChanges) {
  const auto reader = Open("");
  std::vector<std::pair<std::string, int>> entries;
  for (const ContentsEntry& e : reader->Contents()) entries.emplace_back(e.text, e.page);
  EXPECT_EQ(entries, (std::vector<std::pair<std::string, int>>{{"MANUAL", -1},
                                                               {"1.1 Welcome", 0},
                                                               {"1.2 Registers", 1},
                                                               {"PROTOCOL", -1},
                                                               {"2.1 Ports", 2},
                                                               {"3.14 Protocol", 3},
                                                               {"HELP", -1},
                                                               {"4.3 Vi keys", 4}}));
}

TEST_F(ReaderTest, ViKeysIsNeverMarkedReadNorShownUnread) {
  const auto reader = Open("vi-keys");
  EXPECT_EQ(reader->CurrentPage(), 4);
  EXPECT_EQ(reader->Focus(), ReaderPane::Page);
  EXPECT_FALSE(Seen().contains("vi-keys"));
  PaintAt(*reader, 160, 50);  // contents inner rows start at row 1, column 1
  EXPECT_EQ(Text(1, 1 + 7, 14), "   4.3 Vi keys");
  EXPECT_EQ(Text(1, 1 + 4, 12), " \xE2\x80\xA2 2.1 Ports");
  EXPECT_EQ(Text(1, 1 + 6, 5), " HELP");
}

TEST_F(ReaderTest, ContentsRowsTakeTheStyleOfWhatTheyAre) {
  const auto reader = Open("");
  const BoxStyle& style = shell->theme().window;
  const auto styleAt = [this](std::int32_t column, std::int32_t row) {
    return std::pair{At(column, row).foreground, At(column, row).background};
  };
  const auto packed = [](const CellStyle& s) { return std::pair{PackColor(s.foreground), PackColor(s.background)}; };
  PaintAt(*reader, 160, 50);
  reader->OnPointerMove(CellPixel(5, 5));  // hovers 2.1 Ports
  PaintAt(*reader, 160, 50);
  const auto focusedFrame = At(0, 0);
  struct Row {
    std::int32_t row;
    const CellStyle* style;
  };
  for (const Row r : {Row{1, &style.emphasis}, Row{2, &style.selection}, Row{3, &style.label}, Row{5, &style.emphasis}}) {
    EXPECT_EQ(styleAt(20, r.row), packed(*r.style)) << "row " << r.row;
  }
  reader->OnKey(Key(kF6));
  PaintAt(*reader, 160, 50);
  EXPECT_EQ(styleAt(20, 2), packed(style.selectionUnfocused)) << "the selection with the page view focused";
  EXPECT_NE(std::pair(focusedFrame.codePoint, focusedFrame.foreground), std::pair(At(0, 0).codePoint, At(0, 0).foreground))
      << "the contents box shows whether it has the focus";

  // A one-row list has no room for its bar's arrows; a long title still stops
  // short of the bar's column.
  testing::Stage(*shell).campaign().pages[0].title = "1.1 Welcome to the bench and its binder";
  const auto low = Open("");
  PaintAt(*low, 160, 4);
  ASSERT_TRUE(low->ContentsList().barShown);
  EXPECT_EQ(Text(1, 1, 33), "   1.1 Welcome to the bench and i");
  EXPECT_EQ(At(34, 1).codePoint, U' ');
}

TEST_F(ReaderTest, AnOrdinaryPageIsMarkedReadAlsoWhenOpeningOnTheContents) {
  const auto reader = Open("no-such-page");
  EXPECT_EQ(reader->CurrentPage(), 0);
  EXPECT_EQ(reader->Focus(), ReaderPane::Contents);
  EXPECT_TRUE(Seen().contains("intro"));
  PaintAt(*reader, 160, 50);
  EXPECT_EQ(Text(1, 2, 14), "   1.1 Welcome");
  const auto other = Open("ports");
  EXPECT_TRUE(Seen().contains("ports"));
  EXPECT_EQ(other->Focus(), ReaderPane::Page);
  EXPECT_TRUE(other->BackHistory().empty()) << "the page asked for is no step to go back from";
}

TEST_F(ReaderTest, OfTwoPagesWithOneIdTheLastOpensAndNoPagesLeaveTheContentsFocused) {
  auto& pages = testing::Stage(*shell).campaign().pages;
  pages[3].id = "ports";
  const auto twice = Open("ports");
  EXPECT_EQ(twice->CurrentPage(), 3);
  twice->OpenPage(static_cast<std::int32_t>(pages.size()), History::Push);  // past the pages: nothing
  EXPECT_EQ(twice->CurrentPage(), 3);
  EXPECT_TRUE(twice->BackHistory().empty());
  // Of two pages numbered 2.1, a link to 2.1 goes to the later one.
  pages[3].title = "2.1 Protocol";
  const auto linked = Open("intro");
  PaintAt(*linked, 160, 50);
  ASSERT_EQ(linked->Links().size(), 1u);
  EXPECT_EQ(linked->Links()[0].target, 3u);
  pages.clear();
  const auto empty = Open("ports");
  EXPECT_EQ(empty->Focus(), ReaderPane::Contents);
  EXPECT_TRUE(empty->Contents().empty());
}

TEST_F(ReaderTest, WideArrowsFollowWithoutHistoryNarrowArrowsOnlySelect) {
  const auto wide = Open("");
  PaintAt(*wide, 160, 50);
  Sounds();
  wide->OnKey(Key(kDown));
  EXPECT_EQ(wide->CurrentPage(), 1);
  wide->OnKey(Key(kDown));  // over the PROTOCOL heading
  EXPECT_EQ(wide->ContentsList().selected, 4);
  EXPECT_EQ(wide->CurrentPage(), 2);
  EXPECT_EQ(Sounds(), (std::vector<InterfaceSound>{InterfaceSound::Move, InterfaceSound::Move}));
  wide->OnKey(Key(kEnter));
  EXPECT_EQ(wide->Focus(), ReaderPane::Page);
  EXPECT_TRUE(wide->BackHistory().empty());
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{}) << "the page is already shown";

  const auto narrow = Open("");
  PaintAt(*narrow, 100, 50);
  Sounds();
  narrow->OnKey(Key(kDown));
  EXPECT_EQ(narrow->CurrentPage(), 0);
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Move});
  narrow->OnKey(Key(kEnter));
  EXPECT_EQ(narrow->CurrentPage(), 1);
  EXPECT_EQ(narrow->BackHistory(), std::vector<std::int32_t>{0});
  EXPECT_EQ(narrow->Focus(), ReaderPane::Page);
}

TEST_F(ReaderTest, FollowingALinkThenBackTwice) {
  const auto reader = Open("intro");
  PaintAt(*reader, 160, 50);
  Sounds();
  reader->OnKey(Key(kTab));
  EXPECT_EQ(reader->FocusedLink(), 0);
  reader->OnKey(Key(kEnter));
  EXPECT_EQ(reader->CurrentPage(), 2);
  EXPECT_EQ(Sounds(), (std::vector<InterfaceSound>{InterfaceSound::Move, InterfaceSound::Open}));
  reader->OnKey(Key(kB, kAlt));
  EXPECT_EQ(reader->CurrentPage(), 0);
  EXPECT_EQ(reader->PageList().first, 0);
  reader->OnKey(Key(kB, kAlt));
  EXPECT_EQ(reader->CurrentPage(), 0);
  EXPECT_EQ(Sounds(), (std::vector<InterfaceSound>{InterfaceSound::Back, InterfaceSound::Refuse}));
  // Alt+C from the page view moves to the contents with a sound; again, silently.
  reader->OnKey(Key(0x43, kAlt));
  EXPECT_EQ(reader->Focus(), ReaderPane::Contents);
  reader->OnKey(Key(0x43, kAlt));
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Move});
}

TEST_F(ReaderTest, OpeningAPageDropsTheLinkTopsTheViewAndRevealsItsEntry) {
  const auto reader = Open("regs");
  PaintAt(*reader, 160, 10);  // seven page rows, eight contents rows
  reader->OnKey(Key(kTab));  // focuses the link further down and scrolls to it
  ASSERT_EQ(reader->FocusedLink(), 0);
  ASSERT_GT(reader->PageList().first, 0);
  reader->OpenPage(2, History::Keep);
  EXPECT_EQ(reader->FocusedLink(), -1);
  EXPECT_EQ(reader->PageList().first, 0);
  PaintAt(*reader, 160, 5);  // two contents rows: the entry of page 2 (row 4) scrolls into view
  EXPECT_EQ(reader->ContentsList().selected, 4);
  EXPECT_LE(reader->ContentsList().first, 4);
  EXPECT_GT(reader->ContentsList().first, 2);
}

TEST_F(ReaderTest, EnterWithoutAFocusedLinkStaysAndBackTakesTheLatestPage) {
  const auto reader = Open("intro");
  PaintAt(*reader, 160, 50);
  reader->OnKey(Key(kEnter));
  EXPECT_EQ(reader->CurrentPage(), 0);
  EXPECT_TRUE(reader->BackHistory().empty());
  reader->OnKey(Key(kTab));
  reader->OnKey(Key(kEnter));  // to 2.1 Ports
  PaintAt(*reader, 160, 50);
  reader->OnKey(Key(kTab));
  reader->OnKey(Key(kEnter));  // back to 1.1 by its link
  ASSERT_EQ(reader->BackHistory(), (std::vector<std::int32_t>{0, 2}));
  reader->OnKey(Key(kF6));  // back also leaves the contents for the page
  reader->OnKey(Key(kB, kAlt));
  EXPECT_EQ(reader->CurrentPage(), 2);
  EXPECT_EQ(reader->BackHistory(), std::vector<std::int32_t>{0});
  EXPECT_EQ(reader->Focus(), ReaderPane::Page);

  // Alt+C selects the shown page's entry, wherever the selection was.
  const auto narrow = Open("");
  PaintAt(*narrow, 100, 50);
  narrow->OnKey(Key(kDown));
  ASSERT_EQ(narrow->ContentsList().selected, 2);
  narrow->OnKey(Key(kF6));
  narrow->OnKey(Key(0x43, kAlt));
  EXPECT_EQ(narrow->ContentsList().selected, 1);
}

TEST_F(ReaderTest, PageKeysScrollByAPageLessOneAndStopAtTheLastRows) {
  constexpr std::uint32_t kUp = 0x26, kPageDown = 0x22, kHome = 0x24, kEnd = 0x23;
  const auto reader = Open("regs");
  PaintAt(*reader, 160, 10);  // seven page rows visible
  const auto rows = static_cast<std::int32_t>(reader->PageList().count);
  ASSERT_GT(rows, 14);
  reader->OnKey(Key(kPageDown));
  EXPECT_EQ(reader->PageList().first, 6);
  reader->OnKey(Key(kPageUp));
  EXPECT_EQ(reader->PageList().first, 0);
  reader->OnKey(Key(kDown));
  EXPECT_EQ(reader->PageList().first, 1);
  reader->OnKey(Key(kEnd));
  EXPECT_EQ(reader->PageList().first, rows - 7);
  reader->OnKey(Key(kHome));
  EXPECT_EQ(reader->PageList().first, 0);
  reader->OnKey(Key(kUp));
  EXPECT_EQ(reader->PageList().first, 0);
  // The link is the last row shown after Tab; one row up puts it just below the view.
  reader->OnKey(Key(kTab));
  ASSERT_EQ(reader->FocusedLink(), 0);
  reader->OnKey(Key(kUp));
  EXPECT_EQ(reader->FocusedLink(), -1);

  // In the narrow contents: Up from the first page entry stays (the heading
  // above is no entry to land on), Page Up past the top lands on the first
  // page entry, and a move that stays on the same entry does nothing.
  const auto narrow = Open("");
  PaintAt(*narrow, 100, 50);
  narrow->OnKey(Key(kUp));
  EXPECT_EQ(narrow->ContentsList().selected, 1);
  narrow->OnKey(Key(kDown));
  narrow->OnKey(Key(kPageUp));
  EXPECT_EQ(narrow->ContentsList().selected, 1);
  narrow->OnKey(Key(kEnd));
  Sounds();
  narrow->OnKey(Key(kEnd));
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{});
}

TEST_F(ReaderTest, AFocusedLinkKeepsTheFocusOnTheFirstRowShownAndLosesItAbove) {
  std::vector<std::string>& body = testing::Stage(*shell).campaign().pages[0].body;
  body = {"a", "See 2.1."};
  for (int i = 0; i < 20; ++i) body.push_back("more");
  const auto reader = Open("intro");
  PaintAt(*reader, 160, 10);
  reader->OnKey(Key(kTab));
  ASSERT_EQ(reader->FocusedLink(), 0);
  const auto row = static_cast<std::int32_t>(reader->Links()[0].row);
  ASSERT_GT(row, 0);
  for (std::int32_t i = 0; i < row; ++i) reader->OnKey(Key(kDown));
  ASSERT_EQ(reader->PageList().first, row);
  EXPECT_EQ(reader->FocusedLink(), 0);
  reader->OnKey(Key(kDown));
  EXPECT_EQ(reader->FocusedLink(), -1);
}

TEST_F(ReaderTest, ContentsWithoutPagesSelectTheirFirstRow) {
  testing::Stage(*shell).campaign().pages.clear();
  const auto reader = Open("");
  PaintAt(*reader, 160, 50);
  reader->OnKey(Key(kF6));
  reader->OnKey(Key(0x70));  // F1 shows the contents
  EXPECT_EQ(reader->Focus(), ReaderPane::Contents);
  EXPECT_EQ(reader->ContentsList().selected, 0);
}

TEST_F(ReaderTest, TheNarrowLayoutsBoxCastsNoShadow) {
  const Theme theme = MakeLookTheme(Monitor::Vga, Look::Modern);
  for (const std::string_view page : {"", "intro"}) {  // the contents shown, then the page
    const auto reader = Open(page);
    Painter painter = FreshPainter(theme, 100, 30);
    reader->Paint(painter);
    const CellGrid& grid = shell->mainGrid();
    std::size_t boxes = 0;
    for (const PanelShape& shape : grid.shapes) {
      if (shape.kind != PanelShapeKind::Box) continue;
      ++boxes;
      EXPECT_FALSE(shape.shadow) << page;
    }
    EXPECT_EQ(boxes, 1u) << page;
  }
}

TEST_F(ReaderTest, TabAndShiftTabWalkTheLinksAroundAndSpaceFollows) {
  constexpr std::uint32_t kSpace = 0x20, kEsc = 0x1B, kC = 0x43, kF1 = 0x70, kShift = 2;
  testing::Stage(*shell).campaign().pages[0].body = {"See 2.1, 3.14 and 1.2 for more."};
  const auto reader = Open("intro");
  PaintAt(*reader, 160, 50);
  ASSERT_EQ(reader->Links().size(), 3u);
  reader->OnKey(Key(kTab, kShift));
  EXPECT_EQ(reader->FocusedLink(), 2);
  reader->OnKey(Key(kTab));
  EXPECT_EQ(reader->FocusedLink(), 0);
  reader->OnKey(Key(kTab, kShift));
  EXPECT_EQ(reader->FocusedLink(), 2);
  reader->OnKey(Key(kC));  // a plain C is no key of the Reader's
  EXPECT_EQ(reader->Focus(), ReaderPane::Page);
  EXPECT_EQ(reader->CurrentPage(), 0);
  reader->OnKey(Key(kSpace));
  EXPECT_EQ(reader->CurrentPage(), 1);
  reader->OnKey(Key(kF1));
  EXPECT_EQ(reader->Focus(), ReaderPane::Contents);
  EXPECT_FALSE(reader->done);
  const std::int32_t selected = reader->ContentsList().selected;
  reader->OnKey(Key(kC));  // nor of the contents'
  EXPECT_EQ(reader->ContentsList().selected, selected);
  reader->OnKey(Key(kEsc));
  EXPECT_TRUE(reader->done);
}

TEST_F(ReaderTest, ContentsAndPaneKeysInTheWideLayout) {
  constexpr std::uint32_t kUp = 0x26, kPageDown = 0x22, kHome = 0x24, kEnd = 0x23, kBack = 0x08, kShift = 2;
  const auto reader = Open("");
  PaintAt(*reader, 160, 50);
  Sounds();
  reader->OnKey(Key(kLeft));  // already on the contents: silent
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{});
  reader->OnKey(Key(kTab, kShift));  // Shift+Tab does not leave the contents
  EXPECT_EQ(reader->Focus(), ReaderPane::Contents);
  reader->OnKey(Key(kEnd));
  EXPECT_EQ(reader->ContentsList().selected, 7);
  reader->OnKey(Key(kUp));
  EXPECT_EQ(reader->ContentsList().selected, 5);
  reader->OnKey(Key(kHome));
  EXPECT_EQ(reader->ContentsList().selected, 1);
  reader->OnKey(Key(kPageDown));  // a step of the whole list less one row lands on the last entry
  EXPECT_EQ(reader->ContentsList().selected, 7);
  reader->OnKey(Key(kRight));
  EXPECT_EQ(reader->Focus(), ReaderPane::Page);
  // The page view follows the contents without history: B alone and Backspace
  // find nothing to go back to, Alt+B neither.
  reader->OnKey(Key(kB));
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>(5, InterfaceSound::Move)) << "four moves and Right";
  reader->OnKey(Key(kBack));
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Refuse});
}

TEST_F(ReaderTest, PageDownInTheContentsStepsTheListHeightLessOne) {
  const auto reader = Open("");
  PaintAt(*reader, 100, 6);  // narrow contents, four rows
  ASSERT_EQ(reader->ContentsList().rect.height, 4);
  reader->OnKey(Key(0x22));
  EXPECT_EQ(reader->ContentsList().selected, 4);
}

TEST_F(ReaderTest, PageUpInTheContentsSkipsHeadings) {
  const auto reader = Open("");
  PaintAt(*reader, 160, 5);  // two contents rows: a page step of one row
  reader->OnKey(Key(kDown));
  reader->OnKey(Key(kDown));
  ASSERT_EQ(reader->ContentsList().selected, 4);
  reader->OnKey(Key(kPageUp));
  EXPECT_EQ(reader->ContentsList().selected, 2);
  EXPECT_EQ(reader->CurrentPage(), 1);
}

TEST_F(ReaderTest, At117ColumnsOnePaneShowsAndOnlyF6Switches) {
  const auto wide = Open("");
  PaintAt(*wide, 118, 30);  // the narrowest wide layout: both panes
  EXPECT_NE(Text(0, 0, 118).find("CONTENTS"), std::string::npos);
  EXPECT_NE(Text(0, 0, 118).find("1.1 Welcome"), std::string::npos);
  PaintAt(*wide, 117, 30);  // narrowed: the page pane of the last paint is gone
  EXPECT_EQ(Text(0, 1, 117).find("See 2.1"), std::string::npos);
  EXPECT_NE(Text(0, 0, 117).find("CONTENTS"), std::string::npos);
  const auto reader = Open("");
  PaintAt(*reader, 117, 30);
  EXPECT_NE(Text(0, 0, 117).find("CONTENTS"), std::string::npos);
  Sounds();
  reader->OnKey(Key(kRight));
  EXPECT_EQ(reader->Focus(), ReaderPane::Contents);
  reader->OnKey(Key(kF6));
  EXPECT_EQ(reader->Focus(), ReaderPane::Page);
  reader->OnKey(Key(kLeft));
  EXPECT_EQ(reader->Focus(), ReaderPane::Page);
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Move});
  PaintAt(*reader, 117, 30);
  EXPECT_NE(Text(0, 0, 117).find("1.1 Welcome"), std::string::npos);
  EXPECT_EQ(Text(0, 0, 117).find("CONTENTS"), std::string::npos);
}

TEST_F(ReaderTest, TabWithNoLinkVisibleScrollsToTheFirst) {
  const auto reader = Open("regs");
  PaintAt(*reader, 160, 10);  // seven page rows visible
  ASSERT_EQ(reader->Links().size(), 1u);
  const auto linkRow = static_cast<std::int32_t>(reader->Links()[0].row);
  ASSERT_GT(linkRow, 7);
  reader->OnKey(Key(kTab));
  EXPECT_EQ(reader->FocusedLink(), 0);
  EXPECT_EQ(reader->PageList().first, linkRow - 7 + 1);

  // Scrolled past a link near the top and short of two at the end, Tab takes
  // the first and scrolls up to its row; the wheel rounds half rows away.
  auto& body = testing::Stage(*shell).campaign().pages[1].body;
  body.front() = "See 1.1 first.";
  body.back() = "See 2.1 and 3.14.";
  const auto both = Open("regs");
  PaintAt(*both, 160, 10);
  ASSERT_EQ(both->Links().size(), 3u);
  both->OnWheel(CellPixel(80, 3), -0.5f);
  EXPECT_EQ(both->PageList().first, 2);
  both->OnWheel(CellPixel(80, 3), -1.0f);
  ASSERT_EQ(both->PageList().first, 5);
  ASSERT_LT(static_cast<std::int32_t>(both->Links()[0].row), 5);
  both->OnKey(Key(kTab));
  EXPECT_EQ(both->FocusedLink(), 0);
  EXPECT_EQ(both->PageList().first, static_cast<std::int32_t>(both->Links()[0].row));
}

TEST_F(ReaderTest, TheWheelOverTheContentsScrollsThemWhileThePageHasFocus) {
  const auto reader = Open("intro");
  PaintAt(*reader, 160, 5);  // two contents rows above the box's bottom edge
  EXPECT_EQ(Text(0, 3, 36).find("Registers"), std::string::npos);
  EXPECT_NE(At(34, 1).codePoint, U' ') << "the contents scroll bar";
  ASSERT_EQ(reader->Focus(), ReaderPane::Page);
  const std::int32_t selected = reader->ContentsList().selected;
  reader->OnWheel(CellPixel(5, 2), -1.0f);
  EXPECT_EQ(reader->ContentsList().first, 3);
  EXPECT_EQ(reader->ContentsList().selected, selected);
  EXPECT_EQ(reader->PageList().first, 0);
  PaintAt(*reader, 160, 5);
  EXPECT_EQ(reader->ContentsList().first, 3) << "a paint reveals the selection only after it moved";
}

TEST_F(ReaderTest, TheThreeStatusHints) {
  const auto lines = Open("regs");
  PaintAt(*lines, 160, 10);
  EXPECT_EQ(shell->mainGrid().statusHint, "Lines 1 to 7 of 61.");

  const auto link = Open("intro");
  PaintAt(*link, 160, 50);
  link->OnKey(Key(kTab));
  PaintAt(*link, 160, 50);
  EXPECT_EQ(shell->mainGrid().statusHint, "Opens 2.1 Ports.");
  // On the contents, the focused link says nothing, nor the shown page's entry.
  link->OnKey(Key(kF6));
  PaintAt(*link, 160, 50);
  EXPECT_EQ(shell->mainGrid().statusHint, "");
  // A hovered row speaks for itself, and is forgotten once the pointer leaves.
  EXPECT_EQ(HintAt(*link, 5, 3), "Opens 1.2 Registers.");
  EXPECT_EQ(HintAt(*link, 100, 20), "");

  const auto contents = Open("");
  PaintAt(*contents, 100, 50);
  EXPECT_EQ(shell->mainGrid().statusHint, "Opens 1.1 Welcome.") << "narrow: the shown page's entry too";
  contents->OnKey(Key(kDown));
  PaintAt(*contents, 100, 50);
  EXPECT_EQ(shell->mainGrid().statusHint, "Opens 1.2 Registers.");
  EXPECT_EQ(HintAt(*contents, 5, 4, 100), "Opens 1.2 Registers.") << "a heading is no row to hover";
  contents->OnKey(Key(kF6));
  PaintAt(*contents, 100, 50);
  EXPECT_EQ(shell->mainGrid().statusHint, "") << "the page view has the focus";

  // A page whose rows just fit gives no lines hint.
  const auto fits = Open("intro");
  PaintAt(*fits, 160, 50);
  const std::int32_t spare = 50 - fits->PageList().rect.height;
  const auto rows = static_cast<std::int32_t>(fits->PageList().count);
  PaintAt(*fits, 160, rows + spare);
  ASSERT_EQ(fits->PageList().rect.height, rows);
  EXPECT_EQ(shell->mainGrid().statusHint, "");
  PaintAt(*fits, 160, rows + spare - 1);
  EXPECT_EQ(shell->mainGrid().statusHint, "Lines 1 to " + std::to_string(rows - 1) + " of " + std::to_string(rows) + ".");
}

TEST_F(ReaderTest, PointingAtALinkHintsItAndClickingFollowsIt) {
  const auto reader = Open("");
  PaintAt(*reader, 160, 50);
  // The page text starts at column 38, row 1; "2.1" sits four cells in.
  EXPECT_EQ(HintAt(*reader, 42, 1), "Opens 2.1 Ports.");
  EXPECT_NE(HintAt(*reader, 41, 1), "Opens 2.1 Ports.");
  reader->OnPointerDown(CellPixel(44, 1), PointerButton::Middle, 1);
  EXPECT_EQ(reader->CurrentPage(), 0) << "only the primary button follows";
  EXPECT_FALSE(reader->done);
  reader->OnPointerDown(CellPixel(44, 1), PointerButton::Primary, 1);
  EXPECT_EQ(reader->CurrentPage(), 2);
  EXPECT_EQ(reader->Focus(), ReaderPane::Page);
  EXPECT_EQ(reader->BackHistory(), std::vector<std::int32_t>{0});
  // A click on a heading row of the contents opens nothing and keeps the selection.
  reader->OnPointerDown(CellPixel(5, 1), PointerButton::Primary, 1);
  EXPECT_EQ(reader->CurrentPage(), 2);
  EXPECT_EQ(reader->ContentsList().selected, 4);
  EXPECT_EQ(reader->Focus(), ReaderPane::Contents);
  // Nor does a click on the contents' frame, over no row.
  reader->OnPointerDown(CellPixel(5, 0), PointerButton::Primary, 1);
  EXPECT_EQ(reader->CurrentPage(), 2);
  EXPECT_EQ(reader->ContentsList().selected, 4);
  // A click in the page off its links takes the focus there.
  reader->OnPointerDown(CellPixel(100, 20), PointerButton::Primary, 1);
  EXPECT_EQ(reader->Focus(), ReaderPane::Page);
  // A click on a page entry selects and opens it, with history, in the page view.
  reader->OnKey(Key(kF6));
  reader->OnPointerDown(CellPixel(5, 3), PointerButton::Primary, 1);
  EXPECT_EQ(reader->CurrentPage(), 1);
  EXPECT_EQ(reader->ContentsList().selected, 2);
  EXPECT_EQ(reader->BackHistory(), (std::vector<std::int32_t>{0, 2}));
  EXPECT_EQ(reader->Focus(), ReaderPane::Page);
}

TEST_F(ReaderTest, ScrollBarsScrollAndTheirThumbsDragUntilRelease) {
  const auto reader = Open("regs");
  PaintAt(*reader, 160, 7);  // four contents rows of eight; four page rows
  const auto barOf = [](const ListScroll& list) { return list.rect.x + list.rect.width - 1; };
  struct Case {
    const char* name;
    bool contents;
  };
  for (const Case c : {Case{"contents", true}, Case{"page", false}}) {
    SCOPED_TRACE(c.name);
    const auto list = [&]() -> const ListScroll& { return c.contents ? reader->ContentsList() : reader->PageList(); };
    ASSERT_TRUE(list().barShown);
    ASSERT_EQ(list().rect.height, 4);
    const std::int32_t bar = barOf(list()), top = list().rect.y;
    reader->OnPointerDown(CellPixel(bar, top + 3), PointerButton::Primary, 1);  // the lower arrow
    EXPECT_EQ(list().first, 1);
    reader->OnPointerDown(CellPixel(bar, top), PointerButton::Primary, 1);  // the upper arrow
    ASSERT_EQ(list().first, 0);
    reader->OnPointerDown(CellPixel(bar, top + 1), PointerButton::Primary, 1);  // the thumb
    reader->OnPointerMove(CellPixel(bar, top + 2));
    EXPECT_EQ(list().first, list().count - 4);
    reader->OnPointerUp(CellPixel(bar, top + 2), PointerButton::Primary);
    reader->OnPointerMove(CellPixel(bar, top + 1));
    EXPECT_EQ(list().first, list().count - 4) << "released";
    EXPECT_EQ(reader->Focus(), c.contents ? ReaderPane::Contents : ReaderPane::Page);
  }
}

TEST_F(ReaderTest, CloseBoxRightClickAndStatus) {
  const auto reader = Open("intro");
  PaintAt(*reader, 160, 50);
  StatusInfo status;
  reader->DescribeStatus(status);
  EXPECT_EQ(status.title, "BINDER");
  EXPECT_TRUE(status.filled);
  EXPECT_FALSE(status.titleBarMenu);
  std::vector<std::tuple<std::string, std::string, std::uint32_t, std::uint32_t, bool>> hints;
  for (const KeyHint& h : status.hints) hints.emplace_back(h.keyText, h.label, h.virtualKey, h.modifiers, h.enabled);
  EXPECT_EQ(hints, (std::vector<std::tuple<std::string, std::string, std::uint32_t, std::uint32_t, bool>>{
                       {"Esc", "Close", 0x1B, 0, true},
                       {"Alt+C", "Contents", 0x43, kAlt, true},
                       {"Alt+B", "Back", kB, kAlt, false},
                       {"Tab", "Link", kTab, 0, true}}));
  EXPECT_EQ(reader->MusicCue(), Cue::Reader);
  EXPECT_STREQ(reader->Name(), "reader");
  const CellRect box = reader->CloseRect();
  ASSERT_GT(box.width, 0);
  EXPECT_EQ(box.y, 0);
  EXPECT_GE(box.x, 36) << "on the page pane's top edge";
  Sounds();
  reader->OnPointerDown(CellPixel(box.x, box.y), PointerButton::Primary, 1);
  EXPECT_TRUE(reader->done);
  EXPECT_EQ(Sounds(), std::vector<InterfaceSound>{InterfaceSound::Back});
  const auto other = Open("intro");
  other->OnPointerDown(CellPixel(80, 20), PointerButton::Secondary, 1);
  EXPECT_TRUE(other->done);
}

// An interactive run: closing the binder unlocks what the progress has earned.
class ReaderClosing : public UserFolderTest {
 protected:
  ReaderClosing() : UserFolderTest("vesk-reader-") {}
};

TEST_F(ReaderClosing, ClosingTheBinderUnlocksTheAchievementsEarned) {
  ScreenHarness harness;
  shell = std::make_shared<Shell>(nullptr, RunKind::Interactive, harness.Parts());
  harness.shell = shell;
  testing::Stage(*shell).progress().RecordSolve("1-02-loopback", 40, 2, 1000);
  Reader reader(shell.get(), "");
  reader.Enter();
  EXPECT_TRUE(shell->progress().achievements.empty());
  reader.OnKey(Key(0x1B));
  EXPECT_TRUE(reader.done);
  EXPECT_TRUE(shell->progress().achievements.contains("FIRST_SHIP"));
  shell.reset();
}

TEST_F(ReaderTest, TheWideModernLayoutLeavesNoPieceOfTheScreenBelowAtItsEdges) {
  const auto reader = Open("");
  for (const Look look : {Look::Classic, Look::Modern}) {
    const Theme theme = MakeLookTheme(Monitor::Vga, look);
    Painter painter = FreshPainter(theme, 120, 30);
    const CellGrid& grid = shell->mainGrid();
    // A pane of the screen below reaching the right edge and the bottom row.
    painter.DrawBox({100, 0, 20, 30}, "Card", theme.window, BoxFocus::Active, DropShadow::None);
    reader->Paint(painter);
    for (std::int32_t row = 0; row < grid.rows; ++row) {
      for (const std::int32_t column : {118, 119}) {
        const Cell& cell = At(column, row);
        if (look == Look::Modern) {
          EXPECT_EQ(cell.flags & CellFlag::BoxBits, 0) << column << "," << row;
          EXPECT_EQ(cell.background, PackColor(theme.screen.background)) << column << "," << row;
        } else if (row > 0) {
          EXPECT_EQ(cell.background, PackColor(theme.shadow.background)) << "the classic shadow, " << column << ","
                                                                          << row;
        }
      }
    }
    if (look == Look::Classic) {
      EXPECT_EQ(At(5, 29).background, PackColor(theme.shadow.background)) << "the contents box casts one too";
    }
    if (look == Look::Modern) {
      EXPECT_EQ(At(110, 29).flags & CellFlag::BoxBits, 0) << "the bottom row";
      EXPECT_EQ(At(0, 29).background, PackColor(theme.screen.background));
    }
  }
}

}  // namespace
}  // namespace Vesk::testing
