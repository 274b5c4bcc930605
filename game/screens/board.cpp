// The Board's state, rules, keys, pointer, status and automation; its paint
// pass lives in board_panes.cpp.
#include "game/screens/board.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "card/content/campaign.h"
#include "card/content/progress.h"
#include "game/screen/virtual_keys.h"
#include "game/screens/screens.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"
#include "game/textmode/text.h"
#include "toolkit/element/element.h"

namespace Vesk {

// Holds the player's choice of shift, ticket and pane, and turns keys and pointer events into
// changes of that choice or into opening a ticket. Enter picks the starting ticket and leaves the
// shift's introduction for the first Update. The pointer methods test against the shift rows, list
// rectangle and open button recorded by the last paint, so hits follow what was drawn. Keys,
// double clicks and the button all end in OpenTicket, which is where a locked ticket is refused.
Board::Board(Shell* shell, std::string focusTicketId) : Screen(shell), focusId_(std::move(focusTicketId)) {}

Board::~Board() = default;

// Before unlock stage 2 only the first shift can be seen. An empty campaign gives 0 at any stage,
// so callers must not assume a shift exists.
std::int32_t Board::VisibleShiftCount() const {
  const auto count = static_cast<std::int32_t>(shell()->campaign().shifts.size());
  return shell()->UnlockStage() < 2 ? std::min(count, 1) : count;
}

// Checks the index against the whole campaign, not against the visible shifts; Enter and
// SelectShift keep it within the visible ones.
const tb::Shift* Board::SelectedShift() const {
  const auto& shifts = shell()->campaign().shifts;
  if (selectedShift_ < 0 || selectedShift_ >= static_cast<std::int32_t>(shifts.size())) return nullptr;
  return &shifts[static_cast<std::size_t>(selectedShift_)];
}

// Null when there is no shift, when the selection is outside its list, or when the campaign has no
// ticket for the listed id. Callers have to check.
const tb::Mission* Board::FocusedTicket() const {
  const tb::Shift* shift = SelectedShift();
  if (shift == nullptr || list_.selected < 0 ||
      list_.selected >= static_cast<std::int32_t>(shift->missions.size())) {
    return nullptr;
  }
  return shell()->campaign().FindMission(shift->missions[static_cast<std::size_t>(list_.selected)]);
}

bool Board::IsClosed(const tb::Mission& ticket) const { return shell()->progress().IsSolved(ticket.id); }

bool Board::IsOpen(const tb::Mission& ticket) const { return shell()->IsTicketOpen(ticket.id); }

// Both figures must be at or below the reference, and equality counts. Against 100 ticks and 8
// lines, a result of 100 and 8 is at par, while 90 and 9 is not.
bool Board::IsAtPar(const tb::Mission& ticket) const {
  const auto found = shell()->progress().tickets.find(ticket.id);
  if (found == shell()->progress().tickets.end() || !found->second.solved) return false;
  return found->second.ticks <= ticket.reference_ticks &&
         found->second.lines <= static_cast<std::int64_t>(ticket.reference_lines);
}

std::string Board::TicketStateLabel(const tb::Mission& ticket) const {
  // Closed is tested first, so a solved ticket never reads as open or optional.
  if (IsClosed(ticket)) return IsAtPar(ticket) ? "At par" : "Closed";
  if (IsOpen(ticket)) return ticket.optional ? "Optional" : "Open";
  return "Locked";
}

std::string Board::TicketHelpLine(const tb::Mission& ticket) const {
  if (IsOpen(ticket)) return "Opens " + ticket.id.substr(0, 4) + " on the bench.";
  return "Close the ticket before it first.";
}

bool Board::CanFocusDetail() const {
  const tb::Mission* ticket = FocusedTicket();
  return ticket != nullptr && IsOpen(*ticket);
}

std::int32_t Board::LongestSubtitleWidth() const {
  std::int32_t widest = 0;
  const std::int32_t visible = VisibleShiftCount();
  for (std::int32_t i = 0; i < visible; ++i) {
    widest = std::max(widest, TextWidth(shell()->campaign().shifts[static_cast<std::size_t>(i)].subtitle));
  }
  return widest;
}

void Board::Enter() {
  Shell& shell = *this->shell();
  shell.SetPresence("Choosing a ticket");
  // A ticket named by the caller takes precedence over the one the shell would continue with.
  std::string id = focusId_.empty() ? shell.ContinueTicket() : focusId_;
  // An id that is not known in full is treated as a prefix and replaced by the first ticket that
  // starts with it, so the four-character form shown on screen works too.
  if (!id.empty() && shell.campaign().FindMission(id) == nullptr) {
    for (const tb::Mission& ticket : shell.campaign().tickets) {
      if (ticket.id.starts_with(id)) {
        id = ticket.id;
        break;
      }
    }
  }
  // If no shift lists the ticket, the earlier selection stands.
  for (std::size_t s = 0; s < shell.campaign().shifts.size() && !id.empty(); ++s) {
    const auto& ids = shell.campaign().shifts[s].missions;
    const auto at = std::find(ids.begin(), ids.end(), id);
    if (at != ids.end()) {
      selectedShift_ = static_cast<std::int32_t>(s);
      list_.selected = static_cast<std::int32_t>(at - ids.begin());
      break;
    }
  }
  // The ticket may belong to a shift that is still hidden; the Board then falls back to the first
  // ticket of the first shift.
  if (selectedShift_ >= VisibleShiftCount()) {
    selectedShift_ = 0;
    list_.selected = 0;
  }
  pane_ = BoardPane::Tickets;
  // Entering only marks the introduction as due. NextChangeIn returns 0 while it is, and Update
  // clears the mark and shows it.
  introPending_ = true;
}

void Board::Update(double /*seconds*/) {
  if (!introPending_) return;
  introPending_ = false;
  ShowShiftIntro();
}

double Board::NextChangeIn() const {
  return introPending_ ? 0.0 : std::numeric_limits<double>::infinity();
}

void Board::SelectShift(std::int32_t index) {
  // An empty campaign has no shift to select; the lower bound wins.
  index = std::max(0, std::min(index, VisibleShiftCount() - 1));
  // Stepping past either end clamps back to the same shift and stops here, without a sound or a
  // new ticket selection.
  if (index == selectedShift_) return;
  selectedShift_ = index;
  // The first ticket is the fallback when the loop finds none that is open and unsolved. With two
  // closed tickets followed by an open one, the loop picks index 2.
  list_.selected = 0;
  if (const tb::Shift* shift = SelectedShift()) {
    for (std::size_t i = 0; i < shift->missions.size(); ++i) {
      const tb::Mission* ticket = shell()->campaign().FindMission(shift->missions[i]);
      if (ticket != nullptr && IsOpen(*ticket) && !IsClosed(*ticket)) {
        list_.selected = static_cast<std::int32_t>(i);
        break;
      }
    }
    // The count must be that of the new shift before the list is clamped; the next paint would set
    // it too late.
    list_.count = static_cast<std::int32_t>(shift->missions.size());
  }
  list_.first = 0;
  list_.Clamp();
  // The detail pane cannot keep the focus on a ticket that is locked, so the focus drops back to
  // the list.
  if (pane_ == BoardPane::Ticket && !CanFocusDetail()) pane_ = BoardPane::Tickets;
  shell()->PlaySound(InterfaceSound::Move);
  ShowShiftIntro();
}

void Board::ShowShiftIntro() {
  Shell& shell = *this->shell();
  const tb::Shift* shift = SelectedShift();
  // A locked shift returns before it is marked as seen, so its introduction can still appear once
  // the shift opens.
  if (shift == nullptr || !shell.IsShiftOpen(shift->number) || shift->intro.empty()) return;
  const std::string key = "shift-" + std::to_string(shift->number);
  if (shell.progress().shifts_seen.contains(key)) return;
  // Recorded in the saved progress ahead of the notice, so a later call for the same shift returns
  // early.
  shell.ChangeProgress([&key](tb::Progress& progress) { progress.shifts_seen.insert(key); });
  shell.PlaySound(InterfaceSound::ShiftIntro);
  shell.Notice("Shift " + std::to_string(shift->number) + ": " + shift->title, shift->intro, nullptr);
}

void Board::OpenTicket() {
  const tb::Mission* ticket = FocusedTicket();
  if (ticket == nullptr) return;
  if (!IsOpen(*ticket)) {
    shell()->PlaySound(InterfaceSound::Refuse);
    shell()->Toast("Close the ticket before this one to open it.", ToastKind::Alert);
    return;
  }
  shell()->PlaySound(InterfaceSound::Accept);
  shell()->OpenBench(ticket->id);
}

void Board::OpenTicketBinder() {
  shell()->PlaySound(InterfaceSound::Open);
  const tb::Mission* ticket = FocusedTicket();
  const std::string page = (ticket != nullptr && !ticket->binder.empty()) ? ticket->binder.front() : std::string();
  shell()->OpenBinder(page);
}

void Board::FocusPane(BoardPane pane) {
  // Returning early keeps the Move sound for real changes of pane.
  if (pane == pane_) return;
  pane_ = pane;
  shell()->PlaySound(InterfaceSound::Move);
}

bool Board::OnKey(const vx::ui::KeyEvent& event) {
  // With no shifts every key is left unhandled, Escape included.
  if (shell()->campaign().shifts.empty()) return false;
  const std::uint32_t key = event.virtual_key;
  const bool shift = (event.modifiers & KeyMod::Shift) != 0;
  const auto pane = static_cast<std::int32_t>(pane_);
  switch (key) {
    case Vk::Escape:
      shell()->PlaySound(InterfaceSound::Back);
      shell()->OpenTitle();
      return true;
    case Vk::F1:
      // Below stage 1 the key is still consumed, but no binder opens.
      if (shell()->UnlockStage() >= 1) OpenTicketBinder();
      return true;
    case Vk::Tab: {
      // Adding 2 modulo 3 steps backwards: Shift+Tab from pane 0 goes to pane 2.
      auto next = static_cast<BoardPane>(shift ? (pane + 2) % 3 : (pane + 1) % 3);
      // When the detail cannot take the focus, Tab skips over it in the direction of travel:
      // forwards to the shifts, backwards to the tickets.
      if (next == BoardPane::Ticket && !CanFocusDetail()) next = shift ? BoardPane::Tickets : BoardPane::Shifts;
      FocusPane(next);
      return true;
    }
    case Vk::Left:
      FocusPane(static_cast<BoardPane>(std::max(pane - 1, 0)));
      return true;
    case Vk::Right: {
      const auto next = static_cast<BoardPane>(std::min(pane + 1, 2));
      // Right stops at the ticket list if the detail is locked, unlike Tab, which wraps around.
      if (next == BoardPane::Ticket && !CanFocusDetail()) return true;
      FocusPane(next);
      return true;
    }
    case Vk::PageUp:
      SelectShift(selectedShift_ - 1);
      return true;
    case Vk::PageDown:
      SelectShift(selectedShift_ + 1);
      return true;
    case Vk::Enter:
    case Vk::Space:
      if (pane_ == BoardPane::Shifts) {
        FocusPane(BoardPane::Tickets);
      } else {
        OpenTicket();
      }
      return true;
    // These keys depend on the focused pane and are handled after the switch.
    case Vk::Home:
    case Vk::End:
    case Vk::Up:
    case Vk::Down:
      break;
    default:
      return false;
  }
  if (pane_ == BoardPane::Shifts) {
    // The target may be -1 or one past the last shift; SelectShift clamps it.
    const std::int32_t target = key == Vk::Home ? 0
                                : key == Vk::End ? VisibleShiftCount() - 1
                                : key == Vk::Up  ? selectedShift_ - 1
                                                 : selectedShift_ + 1;
    SelectShift(target);
  } else if (pane_ == BoardPane::Tickets) {
    const std::int32_t before = list_.selected;
    const std::int32_t target = key == Vk::Home ? 0
                                : key == Vk::End ? list_.count - 1
                                : key == Vk::Up  ? list_.selected - 1
                                                 : list_.selected + 1;
    list_.Select(target);
    // Comparing with the old selection keeps the sound silent when the list did not move.
    if (list_.selected != before) shell()->PlaySound(InterfaceSound::Move);
  } else if (key == Vk::Up) {
    // In the detail pane only Up has an effect; Down, Home and End are consumed.
    FocusPane(BoardPane::Tickets);
  }
  return true;
}

CellPoint Board::CellOf(vx::Point position) const { return shell()->mainGrid().PixelToCell(position); }

std::int32_t Board::ShiftAt(CellPoint cell) const {
  // The paint pass adds one rectangle per drawn shift, starting with the first, so the position
  // here is the shift's index.
  for (std::size_t i = 0; i < shiftRows_.size(); ++i) {
    if (CellInRect(shiftRows_[i], cell)) return static_cast<std::int32_t>(i);
  }
  return -1;
}

std::int32_t Board::ListIndexAt(CellPoint cell) const {
  if (!CellInRect(list_.RowsRect(), cell)) return -1;
  // With item 5 at the top, a cell three rows down is item 8. Rows below the end of a short list
  // give -1.
  const std::int32_t index = list_.first + (cell.row - list_.rect.y);
  return index < list_.count ? index : -1;
}

bool Board::OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount) {
  if (button != PointerButton::Primary) return false;
  const CellPoint cell = CellOf(position);
  const tb::Mission* ticket = FocusedTicket();
  if (CellInRect(openButton_, cell) && ticket != nullptr && IsOpen(*ticket)) {
    // Pressing only arms the button; OnPointerUp opens the ticket if the pointer is still over it.
    openPressed_ = true;
    pane_ = BoardPane::Ticket;
    return true;
  }
  if (const std::int32_t shift = ShiftAt(cell); shift >= 0) {
    // The pane is set directly instead of through FocusPane, so a click does not play the Move
    // sound twice.
    pane_ = BoardPane::Shifts;
    SelectShift(shift);
    return true;
  }
  if (const std::int32_t index = ListIndexAt(cell); index >= 0) {
    pane_ = BoardPane::Tickets;
    // The comparison has to come before Select changes the selection.
    if (index != list_.selected) shell()->PlaySound(InterfaceSound::Move);
    list_.Select(index);
    if (clickCount >= 2) OpenTicket();
  }
  return true;
}

bool Board::OnPointerMove(vx::Point position) {
  const CellPoint cell = CellOf(position);
  hoveredShift_ = ShiftAt(cell);
  hoveredRow_ = ListIndexAt(cell);
  openHovered_ = CellInRect(openButton_, cell);
  return true;
}

bool Board::OnPointerUp(vx::Point position, PointerButton button) {
  if (button != PointerButton::Primary) return false;
  if (openPressed_) {
    // Disarmed wherever the release happens, so dragging off the button cancels the press.
    openPressed_ = false;
    if (CellInRect(openButton_, CellOf(position))) OpenTicket();
  }
  return true;
}

void Board::DescribeStatus(StatusInfo& status) {
  status.titleBarMenu = true;
  status.filled = true;
  status.title = "BOARD";
  status.menu.push_back({.label = "Board"});
  if (const tb::Mission* ticket = FocusedTicket()) {
    status.menu.push_back({.label = ticket->id.substr(0, 4) + " " + ticket->title});
  }
  // The hint appears from the same stage at which F1 starts to work.
  if (shell()->UnlockStage() >= 1) {
    status.hints.push_back({.keyText = "F1", .label = "Binder", .virtualKey = Vk::F1, .enabled = true});
  }
  status.hints.push_back({.keyText = "Enter", .label = "Open", .virtualKey = Vk::Enter, .enabled = true});
  status.hints.push_back({.keyText = "Tab", .label = "Panel", .virtualKey = Vk::Tab, .enabled = true});
  status.hints.push_back({.keyText = "Esc", .label = "Menu", .virtualKey = Vk::Escape, .enabled = true});
}

bool Board::ClearsStatusHint() const { return false; }

Cue Board::MusicCue() const { return Cue::Board; }

bool Board::Automate(std::string_view command) {
  if (command == "intro") {
    ShowShiftIntro();
    return true;
  }
  if (command != "check:unlock") return false;
  const std::int32_t visible = VisibleShiftCount();
  const auto drawn = static_cast<std::int32_t>(shiftRows_.size());
  // Relies on an earlier paint: one visible shift must have exactly one drawn row, and more than
  // one needs at least two.
  if (visible == 1 ? drawn != 1 : drawn < 2) return false;
  const std::int32_t remembered = selectedShift_;
  const vx::ui::KeyEvent pageDown{.virtual_key = Vk::PageDown};
  // One press more than there are shifts also checks that the selection stops at the end. With
  // three visible shifts, four presses must finish on index 2. Unseen introductions of open shifts
  // passed on the way are shown and recorded.
  for (std::int32_t i = 0; i < visible + 1; ++i) OnKey(pageDown);
  const bool reachesLast = selectedShift_ == visible - 1;
  // This brings back the shift; the ticket within it is chosen afresh by SelectShift.
  SelectShift(remembered);
  return reachesLast;
}

const char* Board::Name() const { return "board"; }

std::unique_ptr<Screen> MakeBoard(Shell& shell, std::string_view focus_ticket_id) {
  // Copies the id, so the caller's view need only last for this call.
  return std::make_unique<Board>(&shell, std::string(focus_ticket_id));
}

}  // namespace Vesk
