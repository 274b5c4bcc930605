// The Board over the embedded campaign: the pane layout by width, two-row
// shift entries, the compact list and its device column, the ticket pane's
// rows, ticket states and facts, Enter's focus rules, pane keys on a locked
// ticket, paging, the shift intro, F1 and its hint, "check:unlock", the
// pointer, the help text and the Open button's focus.
#include "game/screens/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "card/content/campaign.h"
#include "game/screen/virtual_keys.h"
#include "game/shell/unlock_rules.h"
#include "tests/game/screens/screens_fixture.h"

namespace Vesk::testing {
namespace {

class BoardTest : public ScreensFixture {
 protected:
  BoardTest() {
    // The Title is noted in `opened` too ("title:").
    ShellParts parts = Parts(&opened);
    parts.makeTitle = [this](Shell& shell) -> std::unique_ptr<Screen> {
      opened.push_back("title:");
      return std::make_unique<BlankScreen>(&shell);
    };
    shell = std::make_shared<Shell>(nullptr, RunKind::Automation, std::move(parts));
    testing::Stage(*shell).soundProbe() = [this](InterfaceSound sound) { sounds.push_back(sound); };
    testing::Stage(*shell).mainGrid().originX = 0;
    testing::Stage(*shell).mainGrid().originY = 0;
    testing::Stage(*shell).mainGrid().cellWidth = 9.0f;
    testing::Stage(*shell).mainGrid().cellHeight = 18.0f;
    Resize(150, 40);
  }
  // A Board entered on `focus`, painted once, with the sounds cleared.
  std::unique_ptr<Board> Make(std::string_view focus = "") {
    auto board = std::make_unique<Board>(shell.get(), std::string(focus));
    board->Enter();
    Paint(*board);
    sounds.clear();
    return board;
  }
  const tb::Mission& Ticket(std::size_t index) const { return shell->campaign().tickets.at(index); }
  std::size_t IndexOf(std::string_view prefix) const {
    const auto& tickets = shell->campaign().tickets;
    const auto at = std::find_if(tickets.begin(), tickets.end(), [&](const tb::Mission& t) {
      return t.id.starts_with(prefix);
    });
    return static_cast<std::size_t>(at - tickets.begin());
  }
};

TEST_F(BoardTest, ThePanesFollowTheWidth) {
  struct Case {
    std::int32_t width;
    std::int32_t shiftsInner;  // width of a shift row
    std::int32_t openColumn;   // the Open button's column: the ticket pane's left + 2
    bool buttonAtBottom;       // the narrow strip holds the ticket pane
  };
  for (const Case& c : {Case{150, 34, 150 - 42 + 2, false}, Case{200, 34, 200 - 56 + 2, false}, Case{149, 32, 2, true},
                        Case{100, 26, 2, true}}) {
    Resize(c.width, 40);
    auto board = Make();
    ASSERT_FALSE(board->shiftRows().empty());
    EXPECT_EQ(board->shiftRows()[0].width, c.shiftsInner) << c.width;
    EXPECT_EQ(board->openButton().x, c.openColumn) << c.width;
    EXPECT_EQ(board->openButton().y == 40 - 3, c.buttonAtBottom) << c.width;
  }
  // 24 rows: the strip is 24 - 13 = 11 high, leaving the tickets pane 13
  // rows, 11 inside and 9 for the list.
  Resize(100, 24);
  EXPECT_EQ(Make()->list().rect.height, 9);
  // A tickets pane one column wide inside has no room for a bar.
  Resize(27, 18);
  auto narrowest = Make();
  EXPECT_EQ(narrowest->list().rect.width, 1);
  EXPECT_GT(narrowest->list().count, narrowest->list().rect.height);
  EXPECT_FALSE(narrowest->list().barShown);
}

TEST_F(BoardTest, AThirtyCellSubtitleWidensTheShiftsOnlyWhereSeventyColumnsRemain) {
  struct Case {
    std::int32_t width;
    std::int32_t shiftsInner;
    std::int32_t subtitle = 30;
    Look look = Look::Classic;
  };
  // A 26-cell subtitle needs 34 columns (the subtitle + 8); the modern look
  // keeps 2w/7.
  for (const Case& c : {Case{100, 26}, Case{105, 28}, Case{106, 34}, Case{110, 34}, Case{106, 32, 26},
                        Case{106, 28, 30, Look::Modern}}) {
    testing::Stage(*shell).campaign().shifts.at(0).subtitle = std::string(static_cast<std::size_t>(c.subtitle), 's');
    theme = MakeLookTheme(Monitor::Vga, c.look);
    Resize(c.width, 40);
    auto board = Make();
    EXPECT_EQ(board->shiftRows().at(0).width, c.shiftsInner) << c.width << "," << c.subtitle;
  }
}

TEST_F(BoardTest, TheListIsCompactAtAUsableWidthOf46Not47) {
  // Width 72 leaves the tickets pane 48 columns, 46 inside; 73 one more.
  for (const auto& [width, ticks] : {std::pair{72, false}, std::pair{73, true}}) {
    Resize(width, 40);
    auto board = Make();
    ASSERT_FALSE(board->list().barShown);
    EXPECT_EQ(FindRow("Ticks") >= 0, ticks) << width;
  }
}

TEST_F(BoardTest, ShiftEntriesTakeTwoRowsOnlyWhereHeightAndSubtitlesAllow) {
  SetStage(3);
  // The wide shifts pane is 36 wide: text width 32, so subtitles up to 28 fit.
  struct Case {
    std::int32_t height;
    std::int32_t subtitle;
    std::int32_t rows;
  };
  for (const Case& c : {Case{40, 28, 2}, Case{40, 29, 1}, Case{0, 5, 2}, Case{-1, 5, 1}}) {
    for (tb::Shift& shift : testing::Stage(*shell).campaign().shifts) shift.subtitle = "s";
    testing::Stage(*shell).campaign().shifts.at(1).subtitle = std::string(static_cast<std::size_t>(c.subtitle), 's');
    // 0 and -1: just tall enough for two rows per visible shift, one short.
    const auto shifts = static_cast<std::int32_t>(shell->campaign().shifts.size());
    Resize(150, c.height > 0 ? c.height : 2 * shifts + 4 + c.height);
    auto board = Make();
    ASSERT_EQ(board->shiftRows().size(), static_cast<std::size_t>(shifts));
    EXPECT_EQ(board->shiftRows().at(0).height, c.rows) << c.height << "," << c.subtitle;
  }
}

TEST_F(BoardTest, TheTicketPaneRowsInTheWideAndNarrowForms) {
  struct Case {
    std::int32_t width;
    std::int32_t briefWords;
    std::int32_t romColumn, romRow;  // the first fact below the brief
    std::int32_t buttonRow;
  };
  // Wide at 150: inside (109, 1), 40 x 38; the brief stops above row 27.
  // Narrow: the strip's inside starts at row 29 and its facts B column at
  // the left width + 4, the left width at least 20.
  for (const Case& c : {Case{150, 1, 110, 11, 19}, Case{150, 200, 110, 30, 37}, Case{100, 1, 51, 29, 37},
                        Case{40, 1, 24, 29, 37}}) {
    std::string brief = "word";
    for (std::int32_t i = 1; i < c.briefWords; ++i) brief += " word";
    testing::Stage(*shell).campaign().tickets.at(0).brief = brief;
    Resize(c.width, 40);
    auto board = Make(Ticket(0).id);
    EXPECT_EQ(Cells(c.romColumn, c.romRow, 4), "ROM ") << c.width << "," << c.briefWords;
    // The value 11 columns right of its label (cut to 3 cells at width 40),
    // in body rather than the label's style.
    const std::string rom = std::to_string(Ticket(0).machine.rom) + " lines";
    EXPECT_EQ(Cells(c.romColumn + 11, c.romRow, 3), rom.substr(0, 3)) << c.width;
    EXPECT_EQ(grid.CellAt(c.romColumn, c.romRow)->foreground, PackColor(theme.window.label.foreground));
    EXPECT_EQ(grid.CellAt(c.romColumn + 11, c.romRow)->foreground, PackColor(theme.window.body.foreground));
    EXPECT_EQ(board->openButton().y, c.buttonRow) << c.width << "," << c.briefWords;
  }
}

TEST_F(BoardTest, TheTicketPaneHeadingBriefRuleAndButtonStates) {
  std::string brief = "word";
  for (std::int32_t i = 1; i < 200; ++i) brief += " word";
  testing::Stage(*shell).campaign().tickets.at(0).brief = "word";
  auto board = Make(Ticket(0).id);
  const auto fg = [&](std::int32_t column, std::int32_t row) { return grid.CellAt(column, row)->foreground; };
  const BoxStyle& style = theme.window;
  // Wide at 150: inside (109, 1), 40 x 38. Heading, facts A from row 3, the
  // brief from row 7 dimmed, a rule on row 9 across the box's sides.
  EXPECT_EQ(Cells(110, 1, 5), Ticket(0).id.substr(0, 4) + " ");
  EXPECT_EQ(fg(110, 1), PackColor(style.emphasis.foreground));
  EXPECT_EQ(Cells(110, 3, 5), "Shift");
  EXPECT_EQ(Cells(110, 7, 4), "word");
  EXPECT_EQ(fg(110, 7), PackColor(style.dim.foreground));
  EXPECT_NE(grid.CellAt(108, 9)->codePoint, grid.CellAt(108, 8)->codePoint);  // a junction, not the side
  EXPECT_NE(grid.CellAt(149, 9)->codePoint, grid.CellAt(149, 8)->codePoint);
  EXPECT_EQ(fg(115, 9), PackColor(style.frameInactive.foreground));
  // The ticket pane focused: the rule in the active frame; a hovered shift
  // keeps its own help; the Open button pressed shows only while hovered.
  board->OnKey(Key(Vk::Right));
  board->OnPointerMove(At(4, board->shiftRows().at(0).y));
  Paint(*board);
  EXPECT_EQ(fg(115, 9), PackColor(style.frame.foreground));
  EXPECT_EQ(board->helpText().rfind("Opens ", 0), std::string::npos) << board->helpText();
  const CellRect button = board->openButton();
  const std::string focusedLook = Cells(button.x, button.y, button.width);
  const std::uint32_t focusedColour = grid.CellAt(button.x + 3, button.y)->background;
  board->OnPointerMove(At(button.x + 1, button.y));  // hovered, not pressed
  Paint(*board);
  EXPECT_EQ(Cells(button.x, button.y, button.width), focusedLook);
  EXPECT_EQ(grid.CellAt(button.x + 3, button.y)->background, focusedColour);
  board->OnPointerDown(At(button.x + 1, button.y), PointerButton::Primary, 1);
  board->OnPointerMove(At(button.x + 1, button.y));
  Paint(*board);
  const bool pressedShows = Cells(button.x, button.y, button.width) != focusedLook ||
                            grid.CellAt(button.x + 3, button.y)->background != focusedColour;
  EXPECT_TRUE(pressedShows);
  board->OnPointerMove(At(button.x + button.width + 3, button.y));
  Paint(*board);
  EXPECT_EQ(Cells(button.x, button.y, button.width), focusedLook);
  EXPECT_EQ(grid.CellAt(button.x + 3, button.y)->background, focusedColour);
  board->OnPointerUp(At(button.x + button.width + 3, button.y), PointerButton::Primary);

  // A long brief: facts B stop above the button, without the seventh.
  testing::Stage(*shell).campaign().tickets.at(0).brief = brief;
  Paint(*board);
  EXPECT_EQ(Cells(110, 35, 4), "Best");
  EXPECT_NE(Cells(110, 36, 9), "Reference");
  // Narrow at 100: the strip inside (1, 29), 98 x 10; facts A from row 30 and
  // the brief down to row 36.
  Resize(100, 40);
  Paint(*board);
  EXPECT_EQ(Cells(2, 30, 5), "Shift");
  EXPECT_EQ(Cells(2, 36, 4), "word");
  // A locked ticket's Open button is drawn disabled.
  auto locked = Make(Ticket(2).id);
  const CellRect off = locked->openButton();
  EXPECT_EQ(fg(off.x + 3, off.y), PackColor(style.buttonDisabled.foreground));
  // A press where the button was, once the shift lists no ticket, presses nothing.
  auto emptied = Make();
  const CellRect was = emptied->openButton();
  ASSERT_GT(was.width, 0);
  const std::vector<std::string> missions = testing::Stage(*shell).campaign().shifts.at(0).missions;
  testing::Stage(*shell).campaign().shifts.at(0).missions.clear();
  opened.clear();
  emptied->OnPointerDown(At(was.x + 1, was.y), PointerButton::Primary, 1);
  emptied->OnPointerUp(At(was.x + 1, was.y), PointerButton::Primary);
  EXPECT_TRUE(opened.empty());
  testing::Stage(*shell).campaign().shifts.at(0).missions = missions;
  // Without a focused ticket no button is left for the pointer.
  testing::Stage(*shell).campaign().shifts.at(0).missions.clear();
  Paint(*locked);
  EXPECT_EQ(locked->openButton().width, 0);
}

TEST_F(BoardTest, AShortDeviceColumnIsRaisedTo14) {
  for (tb::Mission& ticket : testing::Stage(*shell).campaign().tickets) ticket.client = "X";
  auto board = Make();
  // Tickets inside (37, 1), 70 wide: the title column 37 - 14 wide.
  EXPECT_EQ(Cells(37 + 9 + 23, 2, 6), "Device");
  EXPECT_EQ(Cells(37 + 9 + 37, 2, 6), "Status");
}

TEST_F(BoardTest, TheDeviceColumnFollowsTheWidestTitleAndClient) {
  struct Case {
    std::int32_t width;
    Look look;
    std::size_t title, client;  // cells of every ticket's title and client
    std::int32_t device;        // the column of the "Device" heading, -1 for none
    std::int32_t status;        // the column of the "Status" heading
  };
  // 150 wide: tickets inside (37, 1), 70 usable, title and device 37 wide
  // with the device capped at 23. 89: inside (26, 1), 62 usable, 29 for both:
  // no device column. 72: inside (25, 1), 46 usable: compact, 27 for both.
  for (const Case& c : {Case{150, Look::Classic, 15, 29, 37 + 9 + 16, 83},  // the titles leave 21
                        Case{150, Look::Classic, 4, 15, 37 + 9 + 21, 83},   // the clients take 16
                        Case{150, Look::Modern, 4, 15, 37 + 9 + 19, 83},    // and 2 more in the modern look
                        Case{150, Look::Classic, 9, 29, 37 + 9 + 14, 83},   // 27 cut to the cap
                        Case{89, Look::Classic, 4, 15, -1, 26 + 9 + 29}, Case{72, Look::Classic, 4, 15, -1, 25 + 9 + 27}}) {
    for (tb::Shift& shift : testing::Stage(*shell).campaign().shifts) shift.subtitle = "s";
    for (tb::Mission& ticket : testing::Stage(*shell).campaign().tickets) {
      ticket.title = std::string(c.title, 't');
      ticket.client = std::string(c.client, 'c');
    }
    theme = MakeLookTheme(Monitor::Vga, c.look);
    Resize(c.width, 40);
    auto board = Make();
    std::int32_t device = -1;
    for (std::int32_t column = 0; column + 6 <= c.width && device < 0; ++column) {
      if (Cells(column, 2, 6) == "Device") device = column;
    }
    EXPECT_EQ(device, c.device) << c.width << "," << c.title << "," << c.client;
    EXPECT_EQ(Cells(c.status, 2, 6), "Status") << c.width << "," << c.title << "," << c.client;
  }
}

TEST_F(BoardTest, TicketStateLabels) {
  tb::Mission& first = testing::Stage(*shell).campaign().tickets.at(0);
  auto board = Make();
  struct Case {
    std::int32_t ticks;  // relative to the reference; 99 leaves it unclosed
    std::int32_t lines;
    bool optional;
    const char* label;
    const char* status;  // the Status fact
  };
  for (const Case& c : {Case{0, 0, false, "At par", "Closed at par"}, Case{1, 0, false, "Closed", "Closed"},
                        Case{0, 1, false, "Closed", "Closed"}, Case{-1, -1, false, "At par", "Closed at par"},
                        Case{1, 0, true, "Closed", "Closed, optional"}, Case{99, 0, false, "Open", "Open"},
                        Case{99, 0, true, "Optional", "Optional"}}) {
    testing::Stage(*shell).progress() = {};
    testing::Stage(*shell).progress().current = Ticket(2).id;  // last on the Bench with another ticket
    first.optional = c.optional;
    if (c.ticks != 99) {
      tb::TicketProgress& entry = testing::Stage(*shell).progress().tickets[first.id];
      entry.solved = true;
      entry.ticks = first.reference_ticks + static_cast<std::uint32_t>(c.ticks);
      entry.lines = static_cast<std::int32_t>(first.reference_lines) + c.lines;
    }
    EXPECT_EQ(board->TicketStateLabel(first), c.label) << c.ticks << "," << c.lines;
    EXPECT_EQ(board->FactsA(first).at(2).value, c.status) << c.ticks << "," << c.lines;
    // A ticket without an entry in the record has no best.
    if (c.ticks == 99) EXPECT_EQ(board->FactsB(first).at(5).value, "Not closed") << c.optional;
  }
  testing::Stage(*shell).progress() = {};
  first.optional = false;
  EXPECT_EQ(board->TicketStateLabel(Ticket(2)), "Locked");
}

TEST_F(BoardTest, FactsShowNoneThreeTimesAndAClosedOptionalTicketAtPar) {
  tb::Mission& first = testing::Stage(*shell).campaign().tickets.at(0);
  first.machine.ram = 0;
  first.machine.registers = 0;
  first.machine.host = first.machine.crc = first.machine.timer = first.machine.clock = false;
  first.optional = true;
  tb::TicketProgress& entry = testing::Stage(*shell).progress().tickets[first.id];
  entry.solved = true;
  entry.ticks = first.reference_ticks;
  entry.lines = static_cast<std::int32_t>(first.reference_lines);
  auto board = Make(first.id);
  const auto factsB = board->FactsB(first);
  EXPECT_EQ(std::count_if(factsB.begin(), factsB.end(), [](const TicketFact& f) { return f.value == "none"; }), 3);
  EXPECT_EQ(board->FactsA(first).at(0).value,
            std::to_string(shell->campaign().shifts.at(0).number) + " " + shell->campaign().shifts.at(0).title);
  EXPECT_EQ(board->FactsA(first).at(2).value, "Closed at par, optional");
  first.machine.registers = 0x0B;
  first.machine.crc = first.machine.clock = true;
  EXPECT_EQ(board->FactsB(first).at(2).value, "a b d");
  EXPECT_EQ(board->FactsB(first).at(3).value, "CRC, clock");
}

TEST_F(BoardTest, TheFactsOfAnOpenOptionalTicketInOrder) {
  tb::Mission& first = testing::Stage(*shell).campaign().tickets.at(0);
  first.optional = true;  // open: no required ticket before it
  first.machine.rom = 64;
  first.machine.ram = 16;
  first.machine.registers = 0x0F;
  first.machine.host = first.machine.crc = first.machine.timer = first.machine.clock = true;
  first.reference_ticks = 12345;
  first.reference_lines = 20;
  tb::TicketProgress& entry = testing::Stage(*shell).progress().tickets[first.id];
  entry.ticks = 1234;  // scores of an entry not closed are no best
  entry.lines = 5;
  auto board = Make(first.id);
  const auto pairs = [](const std::vector<TicketFact>& facts) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const TicketFact& fact : facts) out.emplace_back(fact.label, fact.value);
    return out;
  };
  const tb::Shift& shift = shell->campaign().shifts.at(0);
  EXPECT_EQ(pairs(board->FactsA(first)), (std::vector<std::pair<std::string, std::string>>{
                                             {"Shift", std::to_string(shift.number) + " " + shift.title},
                                             {"Device", first.client},
                                             {"Status", "Optional"}}));
  EXPECT_EQ(pairs(board->FactsB(first)), (std::vector<std::pair<std::string, std::string>>{
                                             {"ROM", "64 lines"},
                                             {"RAM", "16 cells"},
                                             {"Registers", "a b c d"},
                                             {"Units", "host, CRC, timer, clock"},
                                             {"Tests", std::to_string(first.tests.size())},
                                             {"Best", "Not closed"},
                                             {"Reference", "12,345 ticks, 20 lines"}}));
  entry.solved = true;
  EXPECT_EQ(board->FactsB(first).at(5).value, "1,234 ticks, 5 lines");
}

TEST_F(BoardTest, EnterFocusesTheContinueTicketAPrefixOrFallsBackToTheFirstShift) {
  SetStage(2);
  auto byContinue = Make("");
  EXPECT_EQ(shell->presence(), "Choosing a ticket");
  ASSERT_NE(byContinue->FocusedTicket(), nullptr);
  EXPECT_EQ(byContinue->FocusedTicket()->id, shell->ContinueTicket());

  auto byPrefix = Make("2-0");
  ASSERT_NE(byPrefix->FocusedTicket(), nullptr);
  EXPECT_EQ(byPrefix->FocusedTicket()->id, Ticket(IndexOf("2-0")).id);
  EXPECT_EQ(byPrefix->selectedShift(), 1);

  SetStage(0);
  auto hidden = Make(shell->campaign().shifts.at(1).missions.at(1));  // row 1 of a hidden shift
  EXPECT_EQ(hidden->selectedShift(), 0);
  EXPECT_EQ(hidden->list().selected, 0);
}

TEST_F(BoardTest, APrefixFocusesTheFirstTicketThatBeginsWithIt) {
  // Ticket ids come from content files, so one id may begin with another whole one.
  SetStage(2);
  tb::Campaign& campaign = testing::Stage(*shell).campaign();
  const std::pair<std::string, std::string> renames[] = {{campaign.tickets.at(0).id, "q1"},
                                                         {campaign.tickets.at(1).id, "q10"}};
  for (const auto& [from, to] : renames) {
    campaign.tickets.at(campaign.MissionIndex(from)).id = to;
    for (auto& shift : campaign.shifts) std::replace(shift.missions.begin(), shift.missions.end(), from, to);
  }
  auto board = Make("q");
  ASSERT_NE(board->FocusedTicket(), nullptr);
  EXPECT_EQ(board->FocusedTicket()->id, "q1");
  // A whole id is taken as it is, though an earlier id begins with it.
  campaign.tickets.at(0).id = "q100";
  for (auto& shift : campaign.shifts) std::replace(shift.missions.begin(), shift.missions.end(), std::string("q1"), std::string("q100"));
  auto whole = Make("q10");
  ASSERT_NE(whole->FocusedTicket(), nullptr);
  EXPECT_EQ(whole->FocusedTicket()->id, "q10");
}

TEST_F(BoardTest, PaneKeysSkipTheDetailOfALockedTicket) {
  auto board = Make(Ticket(2).id);  // the third required ticket: locked at stage 0
  ASSERT_EQ(board->TicketStateLabel(*board->FocusedTicket()), "Locked");
  board->OnKey(Key(Vk::Right));
  EXPECT_EQ(board->focusedPane(), BoardPane::Tickets);
  EXPECT_TRUE(sounds.empty());
  board->OnKey(Key(Vk::Tab));
  EXPECT_EQ(board->focusedPane(), BoardPane::Shifts);
  board->OnKey(Key(Vk::Left));
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::Move});
  board->OnKey(Key(Vk::Tab, KeyMod::Shift));
  EXPECT_EQ(board->focusedPane(), BoardPane::Tickets);
  sounds.clear();
  EXPECT_TRUE(board->OnKey(Key(Vk::Escape)));
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::Back});
  EXPECT_EQ(opened, std::vector<std::string>{"title:"});
}

TEST_F(BoardTest, PagingPastEitherEndChangesNothing) {
  SetStage(3);
  testing::Stage(*shell).progress().shifts_seen.clear();
  auto board = Make();
  const std::int32_t last = board->VisibleShiftCount() - 1;
  for (std::int32_t i = 0; i < last; ++i) board->OnKey(Key(Vk::PageDown));
  ASSERT_EQ(board->selectedShift(), last);
  sounds.clear();
  const auto overlays = shell->Overlays().size();
  board->OnKey(Key(Vk::PageDown));
  EXPECT_EQ(board->selectedShift(), last);
  EXPECT_TRUE(sounds.empty());
  EXPECT_EQ(shell->Overlays().size(), overlays);
  for (std::int32_t i = 0; i < last; ++i) board->OnKey(Key(Vk::PageUp));
  ASSERT_EQ(board->selectedShift(), 0);
  sounds.clear();
  board->OnKey(Key(Vk::PageUp));
  EXPECT_EQ(board->selectedShift(), 0);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(BoardTest, SelectingAShiftFocusesItsFirstOpenUnclosedTicket) {
  SetStage(2);  // the first two tickets of shift 1 are closed
  auto board = Make(Ticket(IndexOf("2-0")).id);
  ASSERT_EQ(board->selectedShift(), 1);
  board->OnKey(Key(Vk::PageUp));
  EXPECT_EQ(board->selectedShift(), 0);
  EXPECT_EQ(board->list().selected, 2);
  EXPECT_EQ(board->TicketStateLabel(*board->FocusedTicket()), "Open");
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.front(), InterfaceSound::Move);
}

TEST_F(BoardTest, ANewShiftWhoseFocusIsLockedTakesTheFocusBackFromTheTicketPane) {
  SetStage(2);
  auto board = Make(Ticket(0).id);
  board->OnKey(Key(Vk::Right));
  ASSERT_EQ(board->focusedPane(), BoardPane::Ticket);
  board->OnKey(Key(Vk::PageDown));
  ASSERT_EQ(board->selectedShift(), 1);
  ASSERT_EQ(board->TicketStateLabel(*board->FocusedTicket()), "Locked");
  EXPECT_EQ(board->focusedPane(), BoardPane::Tickets);
  EXPECT_TRUE(shell->Overlays().empty());  // a locked shift keeps its intro
}

TEST_F(BoardTest, ANewShiftPassesOverALockedTicketToItsFirstOpenOne) {
  // Every ticket of the first shift closed but its last; the next shift's
  // first ticket made optional, so it waits for that last one, while the
  // ticket after it is open.
  tb::Campaign& campaign = testing::Stage(*shell).campaign();
  const std::vector<std::string>& first = campaign.shifts.at(0).missions;
  for (std::size_t i = 0; i + 1 < first.size(); ++i) testing::Stage(*shell).progress().tickets[first[i]].solved = true;
  for (tb::Mission& ticket : campaign.tickets) {
    if (ticket.id == campaign.shifts.at(1).missions.at(0)) ticket.optional = true;
  }
  ASSERT_GE(shell->UnlockStage(), 2);
  ASSERT_FALSE(campaign.shifts.at(1).intro.empty());
  auto board = Make();
  board->OnKey(Key(Vk::PageDown));
  ASSERT_EQ(board->selectedShift(), 1);
  EXPECT_EQ(board->list().selected, 1);
  ASSERT_NE(board->FocusedTicket(), nullptr);
  EXPECT_EQ(board->TicketStateLabel(*board->FocusedTicket()), "Open");
  // The shift is open, so its intro shows as it is selected.
  EXPECT_EQ(shell->Overlays().size(), 1u);
  EXPECT_TRUE(shell->progress().shifts_seen.contains("shift-" + std::to_string(campaign.shifts.at(1).number)));
  // An id that names no ticket is passed over too.
  campaign.shifts.at(1).missions.insert(campaign.shifts.at(1).missions.begin(), "no-such-ticket");
  board->OnKey(Key(Vk::PageUp));
  ASSERT_EQ(board->selectedShift(), 0);
  board->OnKey(Key(Vk::PageDown));
  EXPECT_EQ(board->list().selected, 2);
}

TEST_F(BoardTest, AShiftIntroShowsOnceAlsoOnASecondBoard) {
  tb::Shift& first = testing::Stage(*shell).campaign().shifts.at(0);
  first.title = "Nights";
  first.intro = "The night desk is yours.";
  auto board = Make();
  EXPECT_EQ(board->NextChangeIn(), 0.0);
  board->Update(0.016);
  EXPECT_EQ(board->NextChangeIn(), std::numeric_limits<double>::infinity());  // no more frames asked for
  ASSERT_EQ(shell->Overlays().size(), 1u);
  EXPECT_STREQ(shell->TopScreen()->Name(), "confirm");
  Paint(*shell->TopScreen());
  EXPECT_GE(FindRow("SHIFT " + std::to_string(first.number) + ": NIGHTS"), 0);  // titles are upper-cased
  EXPECT_GE(FindRow("The night desk is yours."), 0);
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::ShiftIntro});
  EXPECT_TRUE(shell->progress().shifts_seen.contains("shift-" + std::to_string(shell->campaign().shifts[0].number)));
  auto second = Make();
  second->Update(0.016);
  EXPECT_TRUE(second->Automate("intro"));
  EXPECT_EQ(shell->Overlays().size(), 1u);
  EXPECT_TRUE(sounds.empty());
  // A shift without intro text shows no notice.
  testing::Stage(*shell).progress().shifts_seen.clear();
  testing::Stage(*shell).campaign().shifts.at(0).intro.clear();
  auto silent = Make();
  silent->Update(0.016);
  EXPECT_EQ(shell->Overlays().size(), 1u);
  EXPECT_TRUE(sounds.empty());
  // Nor does a campaign without shifts.
  testing::Stage(*shell).campaign().shifts.clear();
  auto empty = Make();
  empty->Update(0.016);
  EXPECT_EQ(shell->Overlays().size(), 1u);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(BoardTest, OneShiftShowsBelowStageTwo) {
  ASSERT_GT(shell->campaign().shifts.size(), 1u);
  for (const std::int32_t stage : {0, 1, 2}) {
    SetStage(stage);
    auto board = Make();
    EXPECT_EQ(board->VisibleShiftCount() == 1, stage < 2) << stage;
    EXPECT_EQ(board->shiftRows().size(), static_cast<std::size_t>(board->VisibleShiftCount())) << stage;
  }
}

TEST_F(BoardTest, CheckUnlockHoldsAtStagesZeroAndTwoAndNeedsAPaint) {
  for (std::int32_t stage : {0, 2}) {
    SetStage(stage);
    auto unpainted = std::make_unique<Board>(shell.get(), "");
    unpainted->Enter();
    EXPECT_FALSE(unpainted->Automate("check:unlock")) << stage;
    auto board = Make();
    EXPECT_TRUE(board->Automate("check:unlock")) << stage;
    EXPECT_EQ(board->selectedShift(), 0);
  }
  // The painted rows must agree with the visible count: all shifts painted
  // at stage 2 but only one visible at stage 0, and the other way round.
  auto many = Make();
  SetStage(0);
  EXPECT_FALSE(many->Automate("check:unlock"));
  auto one = Make();
  SetStage(2);
  EXPECT_FALSE(one->Automate("check:unlock"));
  EXPECT_FALSE(one->Automate("check:nothing"));
}

TEST_F(BoardTest, TheIntroCommandShowsAnUnseenIntro) {
  auto board = Make();
  EXPECT_TRUE(board->Automate("intro"));
  EXPECT_EQ(shell->Overlays().size(), 1u);
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::ShiftIntro});
}

TEST_F(BoardTest, ADoubleClickOnALockedRowGivesTheRefusal) {
  auto board = Make();
  const CellRect rows = board->list().RowsRect();
  const std::int32_t row = rows.y + (2 - board->list().first);
  board->OnPointerDown(At(rows.x + 10, row), PointerButton::Primary, 2);
  EXPECT_EQ(board->list().selected, 2);
  EXPECT_EQ(shell->toastText(), "Close the ticket before this one to open it.");
  EXPECT_EQ(shell->toastKind(), ToastKind::Alert);
  EXPECT_EQ(sounds, (std::vector<InterfaceSound>{InterfaceSound::Move, InterfaceSound::Refuse}));
  EXPECT_TRUE(opened.empty());
}

TEST_F(BoardTest, PressesFocusAndSelectWhatTheyHit) {
  SetStage(2);
  auto board = Make(Ticket(0).id);
  const CellRect rows = board->list().RowsRect();
  const CellRect shiftRow = board->shiftRows().at(1);
  // Only the primary button presses.
  EXPECT_FALSE(board->OnPointerDown(At(shiftRow.x + 2, shiftRow.y), PointerButton::Secondary, 1));
  EXPECT_EQ(board->selectedShift(), 0);
  // A press outside every part is still handled.
  EXPECT_TRUE(board->OnPointerDown(At(rows.x + 2, rows.y - 2), PointerButton::Primary, 1));
  EXPECT_EQ(board->focusedPane(), BoardPane::Tickets);
  EXPECT_TRUE(sounds.empty());
  // The Open button of an open ticket focuses the ticket pane.
  board->OnPointerDown(At(board->openButton().x + 1, board->openButton().y), PointerButton::Primary, 1);
  EXPECT_EQ(board->focusedPane(), BoardPane::Ticket);
  board->OnPointerUp(At(0, 0), PointerButton::Primary);
  // A list row focuses the tickets; one click selects without opening, and
  // the selected row again plays nothing.
  board->OnPointerDown(At(rows.x + 2, rows.y + 1 - board->list().first), PointerButton::Primary, 1);
  EXPECT_EQ(board->focusedPane(), BoardPane::Tickets);
  EXPECT_EQ(board->list().selected, 1);
  board->OnPointerDown(At(rows.x + 2, rows.y + 1 - board->list().first), PointerButton::Primary, 1);
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::Move});
  EXPECT_TRUE(opened.empty());
  // A shift row focuses the shifts and selects that shift.
  board->OnPointerDown(At(shiftRow.x + 2, shiftRow.y), PointerButton::Primary, 1);
  EXPECT_EQ(board->focusedPane(), BoardPane::Shifts);
  EXPECT_EQ(board->selectedShift(), 1);
}

TEST_F(BoardTest, APressOnALockedTicketsOpenButtonDoesNothing) {
  auto board = Make(Ticket(2).id);  // locked at stage 0
  const CellRect button = board->openButton();
  ASSERT_GT(button.width, 0);
  board->OnPointerDown(At(button.x + 1, button.y), PointerButton::Primary, 1);
  EXPECT_EQ(board->focusedPane(), BoardPane::Tickets);
  board->OnPointerUp(At(button.x + 1, button.y), PointerButton::Primary);
  EXPECT_TRUE(sounds.empty());
  EXPECT_TRUE(shell->toastText().empty());
}

TEST_F(BoardTest, OpenOpensOnAReleaseInsideTheButtonOnly) {
  auto board = Make(Ticket(0).id);
  const CellRect button = board->openButton();
  board->OnPointerDown(At(button.x + 1, button.y), PointerButton::Primary, 1);
  board->OnPointerUp(At(button.x + button.width + 3, button.y), PointerButton::Primary);
  board->OnPointerUp(At(button.x + 1, button.y), PointerButton::Primary);  // that release ended the press
  EXPECT_TRUE(opened.empty());
  board->OnPointerDown(At(button.x + 1, button.y), PointerButton::Primary, 1);
  EXPECT_FALSE(board->OnPointerUp(At(button.x + 1, button.y), PointerButton::Secondary));
  EXPECT_TRUE(opened.empty());
  board->OnPointerUp(At(button.x + 1, button.y), PointerButton::Primary);
  EXPECT_EQ(opened, std::vector<std::string>{"bench:" + Ticket(0).id});
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::Accept});
}

TEST_F(BoardTest, F1AndItsHintWaitForTheFirstClosedTicket) {
  for (const std::int32_t stage : {0, 1}) {
    SetStage(stage);
    opened.clear();
    auto board = Make(Ticket(0).id);
    StatusInfo status;
    board->DescribeStatus(status);
    std::vector<std::string> keys;
    for (const KeyHint& hint : status.hints) keys.push_back(hint.keyText);
    EXPECT_EQ(keys, stage == 0 ? (std::vector<std::string>{"Enter", "Tab", "Esc"})
                               : (std::vector<std::string>{"F1", "Enter", "Tab", "Esc"}));
    if (stage == 1) {
      std::vector<std::string> labels;
      for (const KeyHint& hint : status.hints) labels.push_back(hint.label);
      EXPECT_EQ(labels, (std::vector<std::string>{"Binder", "Open", "Panel", "Menu"}));
    }
    EXPECT_TRUE(status.titleBarMenu);
    EXPECT_EQ(status.title, "BOARD");
    // The Board keeps its own help in the status bar and plays the board's music.
    EXPECT_FALSE(board->ClearsStatusHint());
    EXPECT_EQ(board->MusicCue(), Cue::Board);
    EXPECT_STREQ(board->Name(), "board");
    ASSERT_EQ(status.menu.size(), 2u);
    EXPECT_EQ(status.menu[0].label, "Board");
    EXPECT_EQ(status.menu[1].label, Ticket(0).id.substr(0, 4) + " " + Ticket(0).title);
    EXPECT_EQ(status.menu[0].virtualKey + status.menu[1].virtualKey, 0u);
    EXPECT_TRUE(board->OnKey(Key(Vk::F1)));
    EXPECT_EQ(opened.size(), stage == 0 ? 0u : 1u) << stage;
  }
  // The binder opens, with its sound, at the first of the ticket's pages.
  ASSERT_GT(Ticket(0).binder.size(), 1u);
  EXPECT_EQ(opened, std::vector<std::string>{"binder:" + Ticket(0).binder.front()});
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::Open});
}

TEST_F(BoardTest, TheHelpTextFollowsThePointer) {
  auto board = Make(Ticket(0).id);
  ASSERT_EQ(board->focusedPane(), BoardPane::Tickets);
  board->OnPointerMove(At(board->shiftRows().at(0).x + 4, board->shiftRows().at(0).y));
  Paint(*board);
  EXPECT_EQ(board->helpText(), "0 of " + std::to_string(CountShiftTickets(shell->campaign(),
                                                                         shell->campaign().shifts[0].number)) +
                                   " closed.");
  const CellRect rows = board->list().RowsRect();  // the third ticket is locked at stage 0
  board->OnPointerMove(At(rows.x + 10, rows.y + (2 - board->list().first)));
  Paint(*board);
  EXPECT_EQ(board->helpText(), "Close the ticket before it first.");
  EXPECT_EQ(grid.statusHint, board->helpText());  // handed to the status bar
  board->OnPointerMove(At(rows.x + 10, 0));  // off the rows: the selected ticket's help again
  Paint(*board);
  EXPECT_EQ(board->helpText(), "Opens " + Ticket(0).id.substr(0, 4) + " on the bench.");
  board->OnKey(Key(Vk::Left));  // the shifts pane's own help would stand
  board->OnPointerMove(At(board->openButton().x + 1, board->openButton().y));
  Paint(*board);
  EXPECT_EQ(board->helpText(), "Opens " + Ticket(0).id.substr(0, 4) + " on the bench.");
  // A hovered row's help stands over the focused ticket pane's.
  board->OnKey(Key(Vk::Right));
  board->OnKey(Key(Vk::Right));
  ASSERT_EQ(board->focusedPane(), BoardPane::Ticket);
  board->OnPointerMove(At(rows.x + 10, rows.y + (2 - board->list().first)));
  Paint(*board);
  EXPECT_EQ(board->helpText(), "Close the ticket before it first.");
}

TEST_F(BoardTest, ThePaneBoxesAreTitledAndShowTheFocus) {
  auto board = Make(Ticket(0).id);
  // Wide at 150: the boxes start at columns 0, 36 and 108.
  EXPECT_NE(Cells(0, 0, 36).find("SHIFTS"), std::string::npos);
  EXPECT_NE(Cells(36, 0, 72).find("TICKETS"), std::string::npos);
  const std::string ticketTop = Cells(108, 0, 42);
  EXPECT_NE(ticketTop.find("TICKET"), std::string::npos);
  EXPECT_EQ(ticketTop.find("TICKETS"), std::string::npos);
  const std::int32_t corners[] = {0, 36, 108};
  for (const BoardPane pane : {BoardPane::Shifts, BoardPane::Tickets, BoardPane::Ticket}) {
    while (board->focusedPane() != pane) board->OnKey(Key(Vk::Tab));
    Paint(*board);
    for (std::int32_t i = 0; i < 3; ++i) {
      const bool focused = static_cast<std::int32_t>(pane) == i;
      EXPECT_EQ(grid.CellAt(corners[i], 5)->foreground,
                PackColor(focused ? theme.window.frame.foreground : theme.window.frameInactive.foreground))
          << static_cast<int>(pane) << "," << i;
    }
  }
}

TEST_F(BoardTest, ShiftEntriesShowMarksProgressAndStates) {
  // Shift 0 complete, shift 1 one required ticket short; some later shift locked.
  tb::Campaign& campaign = testing::Stage(*shell).campaign();
  std::string lastOfSecond;
  for (std::size_t s = 0; s < 2; ++s) {
    for (const std::string& id : campaign.shifts.at(s).missions) {
      const tb::Mission* ticket = campaign.FindMission(id);
      if (ticket == nullptr || ticket->optional) continue;
      testing::Stage(*shell).progress().tickets[id].solved = true;
      if (s == 1) lastOfSecond = id;
    }
  }
  testing::Stage(*shell).progress().tickets.erase(lastOfSecond);
  std::size_t locked = 0;
  while (locked < campaign.shifts.size() && shell->IsShiftOpen(campaign.shifts[locked].number)) ++locked;
  ASSERT_LT(locked, campaign.shifts.size());
  campaign.shifts.at(1).title = std::string(40, 'S');  // cut before its progress
  auto board = Make(campaign.shifts.at(1).missions.at(0));
  ASSERT_EQ(board->selectedShift(), 1);
  const auto number = [&](std::size_t s) { return CountShiftTickets(campaign, campaign.shifts.at(s).number); };
  const auto fg = [&](std::int32_t column, std::int32_t row) { return grid.CellAt(column, row)->foreground; };
  const BoxStyle& style = theme.window;

  // The pointer on shift 0; the tickets pane keeps the focus.
  board->OnPointerMove(At(4, board->shiftRows().at(0).y));
  Paint(*board);
  const std::int32_t y0 = board->shiftRows().at(0).y;
  const std::int32_t y1 = board->shiftRows().at(1).y;
  const std::int32_t yl = board->shiftRows().at(locked).y;
  // Marks at column 2; progress ends at column 33; labels from column 4.
  EXPECT_EQ(Cells(2, y0, 1), "\u221A");
  EXPECT_EQ(fg(2, y0), PackColor(theme.good));
  const std::string full = std::to_string(number(0)) + " of " + std::to_string(number(0));
  EXPECT_EQ(Cells(34 - TextWidth(full), y0, TextWidth(full)), full);
  EXPECT_EQ(fg(33, y0), PackColor(theme.good));
  EXPECT_EQ(Cells(4, y0, 2), std::to_string(campaign.shifts.at(0).number) + " ");
  EXPECT_EQ(fg(4, y0), PackColor(style.emphasis.foreground));  // hovered
  EXPECT_EQ(board->helpText(), "Shift closed.");
  ASSERT_EQ(board->shiftRows().at(0).height, 2);
  EXPECT_EQ(Cells(6, y0 + 1, 3), campaign.shifts.at(0).subtitle.substr(0, 3));
  EXPECT_EQ(fg(6, y0 + 1), PackColor(style.dim.foreground));
  // Shift 1, selected in an unfocused pane, one ticket short of complete.
  EXPECT_EQ(Cells(2, y1, 1), " ");
  const std::string short1 = std::to_string(number(1) - 1) + " of " + std::to_string(number(1));
  EXPECT_EQ(Cells(34 - TextWidth(short1), y1, TextWidth(short1)), short1);
  EXPECT_EQ(grid.CellAt(33 - TextWidth(short1), y1)->background, PackColor(style.selectionUnfocused.background));
  EXPECT_EQ(fg(4, y1), PackColor(style.selectionUnfocused.foreground));  // its label
  ASSERT_EQ(board->shiftRows().at(1).height, 2);
  EXPECT_EQ(fg(6, y1 + 1), PackColor(style.selectionUnfocused.foreground));  // and subtitle
  // A locked shift: its mark and label in the locked style, no progress.
  EXPECT_EQ(Cells(2, yl, 1), "\u25A0");
  EXPECT_EQ(fg(4, yl), PackColor(style.disabled.foreground));
  EXPECT_EQ(Cells(28, yl, 6), "      ");
  ASSERT_EQ(board->shiftRows().at(locked).height, 2);
  EXPECT_EQ(fg(6, yl + 1), PackColor(style.disabled.foreground));  // its subtitle too
  // The campaign line on the last inner row.
  std::int32_t closedAll = 0;
  for (const tb::Mission& ticket : campaign.tickets) closedAll += shell->progress().IsSolved(ticket.id) ? 1 : 0;
  const std::string line = std::to_string(closedAll) + " of " + std::to_string(campaign.tickets.size()) + " closed";
  EXPECT_EQ(Cells(2, 38, TextWidth(line)), line);

  // Off the shifts: the selected ticket's help, not the selected shift's.
  board->OnPointerMove(At(4, 0));
  Paint(*board);
  EXPECT_EQ(board->helpText().rfind("Opens ", 0), 0u) << board->helpText();
  EXPECT_EQ(fg(4, y0), PackColor(style.body.foreground));
  // The locked shift's help; then the focused shifts pane's own help.
  board->OnPointerMove(At(4, yl));
  Paint(*board);
  EXPECT_EQ(board->helpText(), "Locked. Close more of the shift before.");
  board->OnPointerMove(At(4, 0));
  board->OnKey(Key(Vk::Left));
  Paint(*board);
  EXPECT_EQ(board->helpText(), short1 + " closed.");
  EXPECT_EQ(grid.CellAt(33 - TextWidth(short1), y1)->background, PackColor(style.selection.background));
  // A selected complete shift's mark is in the selection, not the pass colour.
  board->OnKey(Key(Vk::Up));
  Paint(*board);
  ASSERT_EQ(board->selectedShift(), 0);
  EXPECT_EQ(Cells(2, y0, 1), "\u221A");
  EXPECT_EQ(fg(2, y0), PackColor(style.selection.foreground));
  EXPECT_EQ(grid.CellAt(2, y0)->background, PackColor(style.selection.background));
  EXPECT_EQ(fg(33, y0), PackColor(style.selection.foreground));  // its progress too
  board->OnKey(Key(Vk::Down));

  // A shift without required tickets is open but not complete.
  const std::vector<std::string>& firstIds = campaign.shifts.at(0).missions;
  for (tb::Mission& ticket : campaign.tickets) {
    if (std::find(firstIds.begin(), firstIds.end(), ticket.id) != firstIds.end()) ticket.optional = true;
  }
  board->OnPointerMove(At(4, y0));
  Paint(*board);
  EXPECT_EQ(Cells(2, y0, 1), " ");
  EXPECT_EQ(fg(33, y0), PackColor(style.dim.foreground));
  EXPECT_EQ(board->helpText(), "0 of 0 closed.");
}

TEST_F(BoardTest, TicketRowsShowTheirColumnsAndStates) {
  // The first shift's first five tickets: closed (over par), optional and
  // open, open, open, locked.
  tb::Campaign& campaign = testing::Stage(*shell).campaign();
  const std::vector<std::string> ids(campaign.shifts.at(0).missions.begin(),
                                     campaign.shifts.at(0).missions.begin() + 5);
  for (tb::Mission& ticket : campaign.tickets) {
    if (ticket.id == ids[0]) {
      ticket.reference_ticks = 1;
      ticket.title = std::string(60, 'T');
    }
    if (ticket.id == ids[1]) ticket.optional = true;
  }
  tb::TicketProgress& entry = testing::Stage(*shell).progress().tickets[ids[0]];
  entry.solved = true;
  entry.ticks = 12345;
  entry.lines = 7;
  auto board = Make(ids[1]);
  const char* labels[] = {"Closed", "Optional", "Open", "Open", "Locked"};
  for (std::size_t i = 0; i < 5; ++i) {
    ASSERT_EQ(board->TicketStateLabel(*campaign.FindMission(ids[i])), labels[i]) << i;
  }
  board->OnPointerMove(At(50, 3 + 2));  // over the third ticket's row
  Paint(*board);
  const auto fg = [&](std::int32_t column, std::int32_t row) { return grid.CellAt(column, row)->foreground; };
  const BoxStyle& style = theme.window;
  // Wide at 150: the tickets pane is inside (37, 1), 70 wide: not compact,
  // the status at 37 + 9 + 37, ticks right in 7 at 92, lines right in 6 at 100.
  const tb::Shift& shift = campaign.shifts.at(0);
  const std::string heading = std::to_string(shift.number) + " " + shift.title + ": " + shift.subtitle;
  EXPECT_EQ(Cells(38, 1, std::min(TextWidth(heading), 68)), heading.substr(0, 68));
  EXPECT_EQ(fg(38, 1), PackColor(style.emphasis.foreground));
  EXPECT_EQ(Cells(40, 2, 3), "No.");
  EXPECT_EQ(Cells(83, 2, 6), "Status");
  EXPECT_EQ(Cells(92, 2, 14), "  Ticks  Lines");
  std::int32_t device = 46;
  while (device < 83 && Cells(device, 2, 6) != "Device") ++device;
  ASSERT_LT(device, 83);
  // Row 3: the closed ticket.
  EXPECT_EQ(Cells(38, 3, 1), "\u221A");
  EXPECT_EQ(fg(38, 3), PackColor(theme.good));
  EXPECT_EQ(Cells(40, 3, 5), ids[0].substr(0, 4) + " ");
  EXPECT_EQ(Cells(device - 1, 3, 1), " ");  // the title is cut a column before the device
  EXPECT_EQ(Cells(83, 3, 6), "Closed");
  EXPECT_EQ(fg(83, 3), PackColor(theme.good));
  EXPECT_EQ(Cells(92, 3, 14), " 12,345      7");
  EXPECT_EQ(fg(46, 3), PackColor(style.body.foreground));
  // Row 4: the selected optional ticket, its label whole.
  EXPECT_EQ(Cells(83, 4, 8), "Optional");
  EXPECT_EQ(grid.CellAt(83, 4)->background, PackColor(style.selection.background));
  // Row 5: hovered and open: number and title in emphasis, device dimmed.
  EXPECT_EQ(fg(40, 5), PackColor(style.emphasis.foreground));
  EXPECT_EQ(fg(46, 5), PackColor(style.emphasis.foreground));
  EXPECT_EQ(fg(device, 5), PackColor(style.dim.foreground));
  EXPECT_EQ(Cells(38, 5, 1), " ");
  // Row 6: open, not hovered; row 7: locked.
  EXPECT_EQ(fg(40, 6), PackColor(style.emphasis.foreground));
  EXPECT_EQ(fg(46, 6), PackColor(style.body.foreground));
  EXPECT_EQ(Cells(38, 7, 1), "\u25A0");
  EXPECT_EQ(fg(46, 7), PackColor(style.disabled.foreground));
  EXPECT_EQ(board->helpText(), "Opens " + ids[2].substr(0, 4) + " on the bench.");
  // The selected row's number and device take the selection; an open
  // ticket's status keeps the row's colour, not the closed one's.
  EXPECT_EQ(fg(40, 4), PackColor(style.selection.foreground));
  EXPECT_EQ(fg(device, 4), PackColor(style.selection.foreground));
  EXPECT_EQ(fg(83, 6), PackColor(style.body.foreground));
  // With no row under the pointer the help is the selected ticket's.
  board->OnPointerMove(At(4, 0));
  Paint(*board);
  EXPECT_EQ(board->helpText(), "Opens " + ids[1].substr(0, 4) + " on the bench.");
}

TEST_F(BoardTest, TheOpenButtonShowsTheTicketPaneFocus) {
  auto board = Make(Ticket(0).id);
  const CellRect button = board->openButton();
  EXPECT_EQ(Cells(button.x, button.y, button.width), "   Open   ");
  board->OnKey(Key(Vk::Right));
  ASSERT_EQ(board->focusedPane(), BoardPane::Ticket);
  Paint(*board);
  EXPECT_EQ(Cells(button.x, button.y, button.width), "\u25BA  Open  \u25C4");
  board->OnKey(Key(Vk::Left));
  board->OnKey(Key(Vk::Tab));  // forward from the tickets: an open ticket's pane
  EXPECT_EQ(board->focusedPane(), BoardPane::Ticket);
}

TEST_F(BoardTest, KeysOnAnOpenTicket) {
  auto board = Make(Ticket(0).id);
  EXPECT_FALSE(board->OnKey(Key(0x58)));  // X is no key of the Board
  board->OnKey(Key(Vk::Right));
  board->OnKey(Key(Vk::Right));  // no pane after the ticket pane
  EXPECT_EQ(board->focusedPane(), BoardPane::Ticket);
  board->OnKey(Key(Vk::Down));  // nothing below in the ticket pane
  EXPECT_EQ(board->focusedPane(), BoardPane::Ticket);
  board->OnKey(Key(Vk::Up));  // back up to the tickets
  EXPECT_EQ(board->focusedPane(), BoardPane::Tickets);
  board->OnKey(Key(Vk::Left));
  ASSERT_EQ(board->focusedPane(), BoardPane::Shifts);
  board->OnKey(Key(Vk::Enter));  // from the shifts: into the tickets, nothing opened
  EXPECT_EQ(board->focusedPane(), BoardPane::Tickets);
  EXPECT_TRUE(opened.empty());
  board->OnKey(Key(Vk::Space));
  EXPECT_EQ(opened, std::vector<std::string>{"bench:" + Ticket(0).id});
}

TEST_F(BoardTest, HomeEndUpAndDownMoveThroughTheTicketsAndTheShifts) {
  SetStage(2);
  auto board = Make(Ticket(0).id);
  const std::int32_t count = board->list().count;
  const std::int32_t last = board->VisibleShiftCount() - 1;
  ASSERT_GE(count, 3);
  ASSERT_GE(last, 2);
  const std::pair<std::uint32_t, std::int32_t> tickets[] = {
      {Vk::End, count - 1}, {Vk::Up, count - 2}, {Vk::Home, 0}, {Vk::Down, 1}};
  for (const auto& [key, selected] : tickets) {
    board->OnKey(Key(key));
    EXPECT_EQ(board->list().selected, selected) << key;
  }
  sounds.clear();
  board->OnKey(Key(Vk::Up));
  board->OnKey(Key(Vk::Up));  // already on the first row: no move, no sound
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::Move});
  board->OnKey(Key(Vk::Left));
  const std::pair<std::uint32_t, std::int32_t> shifts[] = {
      {Vk::End, last}, {Vk::Up, last - 1}, {Vk::Home, 0}, {Vk::Down, 1}};
  for (const auto& [key, selected] : shifts) {
    board->OnKey(Key(key));
    EXPECT_EQ(board->selectedShift(), selected) << key;
  }
}

TEST_F(BoardTest, AShortListScrollsAndThePointerFollowsTheScroll) {
  // 100 x 18: the narrow strip takes 10 rows, leaving the list 4 rows for a
  // shift of more tickets, with a scroll bar in its last column.
  SetStage(2);
  Resize(100, 20);  // two rows more: the list rows just fit, no bar
  const auto fits = Make(shell->campaign().shifts.at(1).missions.at(0));
  ASSERT_EQ(fits->list().rect.height, fits->list().count);
  EXPECT_FALSE(fits->list().barShown);
  Resize(100, 18);
  auto board = Make(shell->campaign().shifts.at(1).missions.at(0));
  ASSERT_EQ(board->selectedShift(), 1);
  const std::vector<std::string>& ids = shell->campaign().shifts.at(1).missions;
  const CellRect& rect = board->list().rect;
  // Four rows from the top; the fifth ticket stays off the box's bottom edge.
  EXPECT_EQ(Cells(rect.x + 3, rect.y + 3, 4), ids.at(3).substr(0, 4));
  EXPECT_NE(Cells(rect.x + 3, rect.y + 4, 4), ids.at(4).substr(0, 4));
  board->OnKey(Key(Vk::End));
  Paint(*board);
  ASSERT_TRUE(board->list().barShown);
  EXPECT_NE(grid.CellAt(rect.x + rect.width - 1, rect.y)->codePoint, static_cast<std::uint32_t>(U' '));
  EXPECT_EQ(Cells(rect.x + 3, rect.y, 4), ids.at(static_cast<std::size_t>(board->list().first)).substr(0, 4));
  // The columns right of the titles end before the bar: the tickets pane is
  // inside (29, 1), 70 wide, 69 usable.
  EXPECT_EQ(Cells(29 + 69 - 7, 2, 6), " Lines");
  const std::int32_t first = board->list().first;
  ASSERT_GE(first, 2);
  // The scroll-bar column is no row.
  board->OnPointerDown(At(rect.x + rect.width - 1, rect.y), PointerButton::Primary, 1);
  EXPECT_EQ(board->list().selected, board->list().count - 1);
  // The top row is the first visible one, not index 0.
  board->OnPointerDown(At(rect.x + 2, rect.y), PointerButton::Primary, 1);
  EXPECT_EQ(board->list().selected, first);
  // A new shift starts its list at the top: the first open ticket of shift 1
  // (its third, the first two closed) would still be in view at this scroll.
  board->OnKey(Key(Vk::PageUp));
  ASSERT_EQ(board->list().selected, 2);
  EXPECT_EQ(board->list().first, 0);
  // A shift that lost tickets since the last paint: the next paint pulls the
  // selection and the scroll back into the list.
  board->OnKey(Key(Vk::PageDown));
  board->OnKey(Key(Vk::End));
  Paint(*board);
  ASSERT_EQ(board->list().first, first);
  testing::Stage(*shell).campaign().shifts.at(1).missions.resize(3);
  Paint(*board);
  EXPECT_EQ(board->list().selected, 2);
  EXPECT_EQ(board->list().first, 0);
}

TEST_F(BoardTest, APressBelowTheLastTicketSelectsNothing) {
  auto board = Make(Ticket(0).id);
  const CellRect rows = board->list().RowsRect();
  ASSERT_GT(rows.height, board->list().count + 1);
  board->OnPointerDown(At(rows.x + 2, rows.y + board->list().count), PointerButton::Primary, 1);
  EXPECT_EQ(board->list().selected, 0);
  EXPECT_TRUE(sounds.empty());
}

TEST_F(BoardTest, ATicketTakenOffTheShiftLeavesItsRowBlank) {
  std::vector<std::string>& ids = testing::Stage(*shell).campaign().shifts.at(0).missions;
  ASSERT_GE(ids.size(), 2u);
  ids.pop_back();
  auto board = Make(ids.front());
  const CellRect rows = board->list().RowsRect();
  ASSERT_GT(rows.height, board->list().count);
  EXPECT_EQ(Cells(rows.x, rows.y + board->list().count, rows.width),
            std::string(static_cast<std::size_t>(rows.width), ' '));
}

TEST_F(BoardTest, AnEmptyCampaignLeavesKeysUnhandledAndPaintsNoRows) {
  testing::Stage(*shell).campaign() = {};
  auto board = Make("x");
  EXPECT_FALSE(board->OnKey(Key(Vk::Down)));
  EXPECT_TRUE(board->shiftRows().empty());
  EXPECT_EQ(board->FocusedTicket(), nullptr);
}

}  // namespace
}  // namespace Vesk::testing
