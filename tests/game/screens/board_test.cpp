// The Board over the embedded campaign: the pane layout by width, the
// compact list, ticket states and facts, Enter's focus rules, pane keys on a
// locked ticket, paging, the shift intro, "check:unlock" and the pointer.
#include "game/screens/board.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "card/content/campaign.h"
#include "game/screen/virtual_keys.h"
#include "tests/game/screens/screens_fixture.h"

namespace Vesk::testing {
namespace {

class BoardTest : public ScreensFixture {
 protected:
  BoardTest() {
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
  for (const Case& c : {Case{150, 34, 150 - 42 + 2, false}, Case{149, 32, 2, true}, Case{100, 26, 2, true}}) {
    Resize(c.width, 40);
    auto board = Make();
    ASSERT_FALSE(board->shiftRows().empty());
    EXPECT_EQ(board->shiftRows()[0].width, c.shiftsInner) << c.width;
    EXPECT_EQ(board->openButton().x, c.openColumn) << c.width;
    EXPECT_EQ(board->openButton().y == 40 - 3, c.buttonAtBottom) << c.width;
  }
}

TEST_F(BoardTest, AThirtyCellSubtitleWidensTheShiftsOnlyWhereSeventyColumnsRemain) {
  testing::Stage(*shell).campaign().shifts.at(0).subtitle = std::string(30, 's');
  struct Case {
    std::int32_t width;
    std::int32_t shiftsInner;
  };
  for (const Case& c : {Case{100, 26}, Case{105, 28}, Case{106, 34}, Case{110, 34}}) {
    Resize(c.width, 40);
    auto board = Make();
    EXPECT_EQ(board->shiftRows().at(0).width, c.shiftsInner) << c.width;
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

TEST_F(BoardTest, TicketStateLabels) {
  tb::Mission& first = testing::Stage(*shell).campaign().tickets.at(0);
  auto board = Make();
  struct Case {
    std::int32_t ticks;  // relative to the reference; 99 leaves it unclosed
    std::int32_t lines;
    bool optional;
    const char* label;
  };
  for (const Case& c : {Case{0, 0, false, "At par"}, Case{1, 0, false, "Closed"}, Case{0, 1, false, "Closed"},
                        Case{-1, -1, false, "At par"}, Case{99, 0, false, "Open"}, Case{99, 0, true, "Optional"}}) {
    testing::Stage(*shell).progress() = {};
    first.optional = c.optional;
    if (c.ticks != 99) {
      tb::TicketProgress& entry = testing::Stage(*shell).progress().tickets[first.id];
      entry.solved = true;
      entry.ticks = first.reference_ticks + static_cast<std::uint32_t>(c.ticks);
      entry.lines = static_cast<std::int32_t>(first.reference_lines) + c.lines;
    }
    EXPECT_EQ(board->TicketStateLabel(first), c.label) << c.ticks << "," << c.lines;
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
  EXPECT_EQ(board->FactsA(first).at(2).value, "Closed at par, optional");
  first.machine.registers = 0x0B;
  first.machine.crc = first.machine.clock = true;
  EXPECT_EQ(board->FactsB(first).at(2).value, "a b d");
  EXPECT_EQ(board->FactsB(first).at(3).value, "CRC, clock");
}

TEST_F(BoardTest, EnterFocusesTheContinueTicketAPrefixOrFallsBackToTheFirstShift) {
  SetStage(2);
  auto byContinue = Make("");
  ASSERT_NE(byContinue->FocusedTicket(), nullptr);
  EXPECT_EQ(byContinue->FocusedTicket()->id, shell->ContinueTicket());

  auto byPrefix = Make("2-0");
  ASSERT_NE(byPrefix->FocusedTicket(), nullptr);
  EXPECT_EQ(byPrefix->FocusedTicket()->id, Ticket(IndexOf("2-0")).id);
  EXPECT_EQ(byPrefix->selectedShift(), 1);

  SetStage(0);
  auto hidden = Make(Ticket(IndexOf("2-0")).id);
  EXPECT_EQ(hidden->selectedShift(), 0);
  EXPECT_EQ(hidden->list().selected, 0);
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
}

TEST_F(BoardTest, PageDownOnTheLastShiftChangesNothing) {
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
}

TEST_F(BoardTest, SelectingAShiftFocusesItsFirstOpenUnclosedTicket) {
  SetStage(2);  // the first two tickets of shift 1 are closed
  auto board = Make(Ticket(IndexOf("2-0")).id);
  ASSERT_EQ(board->selectedShift(), 1);
  board->OnKey(Key(Vk::PageUp));
  EXPECT_EQ(board->selectedShift(), 0);
  EXPECT_EQ(board->list().selected, 2);
  EXPECT_EQ(board->TicketStateLabel(*board->FocusedTicket()), "Open");
}

TEST_F(BoardTest, AShiftIntroShowsOnceAlsoOnASecondBoard) {
  auto board = Make();
  board->Update(0.016);
  ASSERT_EQ(shell->Overlays().size(), 1u);
  EXPECT_STREQ(shell->TopScreen()->Name(), "confirm");
  EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::ShiftIntro});
  EXPECT_TRUE(shell->progress().shifts_seen.contains("shift-" + std::to_string(shell->campaign().shifts[0].number)));
  auto second = Make();
  second->Update(0.016);
  EXPECT_TRUE(second->Automate("intro"));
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

TEST_F(BoardTest, OpenOpensOnAReleaseInsideTheButtonOnly) {
  auto board = Make(Ticket(0).id);
  const CellRect button = board->openButton();
  board->OnPointerDown(At(button.x + 1, button.y), PointerButton::Primary, 1);
  board->OnPointerUp(At(button.x + button.width + 3, button.y), PointerButton::Primary);
  EXPECT_TRUE(opened.empty());
  board->OnPointerDown(At(button.x + 1, button.y), PointerButton::Primary, 1);
  board->OnPointerUp(At(button.x + 1, button.y), PointerButton::Primary);
  EXPECT_EQ(opened, std::vector<std::string>{"bench:" + Ticket(0).id});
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
