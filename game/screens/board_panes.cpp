// The Board's paint pass: the pane layout at every grid size, the shifts
// pane, the ticket list and the ticket detail, and what the input handling
// tests against (shift rows, the list, the open button, the help text).
#include <algorithm>
#include <string>
#include <vector>

#include "card/content/campaign.h"
#include "card/content/progress.h"
#include "game/screens/board.h"
#include "game/shell/shell.h"
#include "game/shell/unlock_rules.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"
#include "game/textmode/wrap.h"

namespace Vesk {
namespace {

// Clamps with the lower bound winning when the bounds cross.
std::int32_t ClampLow(std::int32_t value, std::int32_t low, std::int32_t high) {
  // With three tickets fewer than rows, ClampLow(2, 0, -3) takes the minimum -3 and then the
  // maximum 0. std::clamp must not be given such crossed bounds.
  return std::max(low, std::min(value, high));
}

CellStyle Colours(const vx::Color& foreground, const CellStyle& over) { return {foreground, over.background, false}; }

void Field(Painter& painter, std::int32_t column, std::int32_t row, std::int32_t width, std::string_view text,
           const CellStyle& style, TextAlign align = TextAlign::Left) {
  // Column widths are worked out by subtraction and can reach zero or less in a narrow pane; those
  // fields are skipped here, so callers need no check.
  if (width > 0) painter.PutTextAligned(column, row, width, text, style, align);
}

void PutFact(Painter& painter, const TicketFact& fact, std::int32_t column, std::int32_t row, std::int32_t width,
             const BoxStyle& style) {
  // The label owns the first 11 columns and the value gets the rest. A width of 10 shortens the
  // label to 10 and drops the value, whose width would be -1.
  Field(painter, column, row, std::min(11, width), fact.label, style.label);
  Field(painter, column + 11, row, width - 11, fact.value, style.body);
}

std::string Id4(const std::string& id) { return id.substr(0, 4); }

}  // namespace

std::vector<TicketFact> Board::FactsA(const tb::Mission& ticket) const {
  std::string shiftText;
  for (const tb::Shift& shift : shell()->campaign().shifts) {
    // The first shift that lists the ticket names it; if none does, the text stays empty.
    if (std::find(shift.missions.begin(), shift.missions.end(), ticket.id) != shift.missions.end()) {
      shiftText = std::to_string(shift.number) + " " + shift.title;
      break;
    }
  }
  std::string status = TicketStateLabel(ticket);
  if (status == "At par") status = "Closed at par";
  // "Optional" already says it, so the suffix goes to the other states, as in "Closed at par,
  // optional" or "Locked, optional".
  if (ticket.optional && status != "Optional") status += ", optional";
  return {{"Shift", shiftText}, {"Device", ticket.client}, {"Status", status}};
}

std::vector<TicketFact> Board::FactsB(const tb::Mission& ticket) const {
  const tb::Machine& machine = ticket.machine;
  std::string registers;
  for (std::int32_t bit = 0; bit < 4; ++bit) {
    // Bit 0 stands for register a and bit 3 for d, so a mask of 5 gives "a c".
    if ((machine.registers & (1u << bit)) == 0) continue;
    if (!registers.empty()) registers += ' ';
    registers += static_cast<char>('a' + bit);
  }
  std::string units;
  // The names follow this order whatever the machine has fitted: a host and a timer give "host,
  // timer".
  for (const auto& [fitted, name] : {std::pair{machine.host, "host"}, std::pair{machine.crc, "CRC"},
                                     std::pair{machine.timer, "timer"}, std::pair{machine.clock, "clock"}}) {
    if (!fitted) continue;
    if (!units.empty()) units += ", ";
    units += name;
  }
  std::string best = "Not closed";
  const auto found = shell()->progress().tickets.find(ticket.id);
  // A ticket can have a progress record without being solved, and it then still reads "Not
  // closed".
  if (found != shell()->progress().tickets.end() && found->second.solved) {
    best = FormatThousands(found->second.ticks) + " ticks, " + std::to_string(found->second.lines) + " lines";
  }
  // The detail pane draws these from the top and stops when it runs out of rows, so the last
  // entries are the first to go.
  return {
      {"ROM", std::to_string(machine.rom) + " lines"},
      {"RAM", machine.ram == 0 ? std::string("none") : std::to_string(machine.ram) + " cells"},
      {"Registers", registers.empty() ? std::string("none") : registers},
      {"Units", units.empty() ? std::string("none") : units},
      {"Tests", std::to_string(ticket.tests.size())},
      {"Best", best},
      {"Reference",
       FormatThousands(ticket.reference_ticks) + " ticks, " + std::to_string(ticket.reference_lines) + " lines"},
  };
}

Board::PaneRects Board::Layout(const Painter& painter) const {
  const CellRect a = painter.area;
  PaneRects panes;
  // Below 150 columns the detail moves under the other two panes; from 150 on, all three stand
  // side by side.
  panes.narrow = a.width < 150;
  std::int32_t shiftsWidth = 36;
  if (panes.narrow) {
    // Two sevenths of the width, between 24 and 34: 100 columns give 28.
    shiftsWidth = std::clamp(2 * a.width / 7, 24, 34);
    if (painter.theme->look != Look::Modern) {
      const std::int32_t need = std::min(LongestSubtitleWidth() + 8, 36);
      // Widens the pane so that subtitles fit, but only if 70 columns remain for the tickets. A
      // subtitle of 24 needs 32: at 110 columns the pane grows from 31 to 32, while at 100 only 68
      // would remain, so it stays at 28.
      if (need > shiftsWidth && a.width - need >= 70) shiftsWidth = need;
    }
    // The detail takes what is left below 13 rows, within 10 to 12. A height of 24 gives it 11
    // rows.
    const std::int32_t e = std::clamp(a.height - 13, 10, 12);
    panes.shifts = {a.x, a.y, shiftsWidth, a.height - e};
    panes.tickets = {a.x + shiftsWidth, a.y, a.width - shiftsWidth, a.height - e};
    panes.ticket = {a.x, a.y + a.height - e, a.width, e};
  } else {
    // At 160 columns the detail gets 44 and the shifts 36, which leaves 80 for the tickets. The
    // ticket pane absorbs the rest, so the three always add up to the full width.
    const std::int32_t d = std::clamp(7 * a.width / 25, 42, 56);
    panes.shifts = {a.x, a.y, shiftsWidth, a.height};
    panes.tickets = {a.x + shiftsWidth, a.y, a.width - d - shiftsWidth, a.height};
    panes.ticket = {a.x + a.width - d, a.y, d, a.height};
  }
  return panes;
}

void Board::Paint(Painter& painter) {
  painter.ClearArea(painter.area, Shading::Plain);
  // The help starts empty on each paint because the panes below use that to tell whether a line
  // has been chosen yet.
  help_.clear();
  const PaneRects panes = Layout(painter);
  PaintShifts(painter, panes.shifts);
  // Has to run before the detail, since it clamps the list selection from which the detail reads
  // its ticket.
  PaintTicketList(painter, panes.tickets);
  PaintTicketDetail(painter, panes.ticket, panes.narrow);
  if (!help_.empty()) painter.SetStatusHint(help_);
}

void Board::PaintShifts(Painter& painter, const CellRect& rect) {
  const BoxStyle& style = painter.theme->window;
  const bool focused = pane_ == BoardPane::Shifts;
  const CellRect in = painter.DrawBox(rect, "SHIFTS", style, focused ? BoxFocus::Active : BoxFocus::Inactive,
                                      DropShadow::None);
  const std::int32_t tx = in.x + 1;
  const std::int32_t tw = in.width - 2;
  const std::int32_t visible = VisibleShiftCount();
  // Subtitles appear for all shifts or for none. Each shift needs two rows and two more stay free
  // at the bottom, so four shifts need 10 rows; the longest subtitle must also fit after its
  // indent.
  const bool twoRows = in.height >= 2 * visible + 2 && LongestSubtitleWidth() <= tw - 4;
  const CellStyle& selection = focused ? style.selection : style.selectionUnfocused;
  const CellStyle& locked = style.disabled;
  const Shell& shell = *this->shell();

  // Rebuilt on every paint, in shift order, because the pointer code uses the position in this
  // list as the shift's index.
  shiftRows_.clear();
  std::int32_t closedAll = 0;
  // Counts the whole campaign, including tickets of shifts that are not visible yet.
  for (const tb::Mission& ticket : shell.campaign().tickets) closedAll += IsClosed(ticket) ? 1 : 0;
  const auto ticketsAll = static_cast<std::int32_t>(shell.campaign().tickets.size());

  const std::int32_t bottom = in.y + in.height;
  std::int32_t r = in.y;
  // A shift that does not fit gets no rectangle and so cannot be clicked.
  for (std::int32_t i = 0; i < visible && r < bottom; ++i) {
    const tb::Shift& shift = shell.campaign().shifts[static_cast<std::size_t>(i)];
    const bool open = shell.IsShiftOpen(shift.number);
    const std::int32_t closed = CountClosedInShift(shell.campaign(), shell.progress(), shift.number);
    const std::int32_t total = CountShiftTickets(shell.campaign(), shift.number);
    // A shift without tickets never counts as complete.
    const bool complete = total > 0 && closed >= total;
    const bool selected = i == selectedShift_;
    // The subtitle row is part of the entry, so clicking it selects the shift too. The last entry
    // is cut at the bottom of the pane.
    const CellRect entry{in.x, r, in.width, std::min(bottom - r, twoRows ? 2 : 1)};
    shiftRows_.push_back(entry);

    // Selection comes first, then locked, then hovering, so a locked row does not light up under
    // the pointer.
    const CellStyle rowStyle = selected ? selection : (open ? (i == hoveredShift_ ? style.emphasis : style.body) : locked);
    const CellStyle subStyle = selected ? selection : (open ? style.dim : locked);
    const CellStyle passStyle = Colours(painter.theme->good, style.body);
    // Fills the whole entry first, so the highlight also covers the gaps between the texts.
    painter.FillRect(entry, selected ? selection : style.body, U' ');

    const char* mark = complete ? "\u221A" : (open ? " " : "\u25A0");
    painter.PutText(tx, r, mark, selected ? selection : (complete ? passStyle : rowStyle));

    std::string progressText;
    if (open) {
      progressText = std::to_string(closed) + " of " + std::to_string(total);
      const std::int32_t width = TextWidth(progressText);
      painter.PutText(tx + tw - width, r, progressText, selected ? selection : (complete ? passStyle : style.dim));
    }
    // The title stops one column short of the count. With 30 columns and "3 of 12", it gets 30 - 7
    // - 3 = 20. A locked shift has no count and leaves more room.
    Field(painter, in.x + 3, r, tw - TextWidth(progressText) - 3, std::to_string(shift.number) + " " + shift.title,
          rowStyle);
    if (twoRows && r + 1 < bottom) Field(painter, in.x + 5, r + 1, in.width - 6, shift.subtitle, subStyle);

    // The hovered row sets the help unconditionally, while the selected row only fills it when it
    // is empty; the hovered one therefore wins whichever is drawn first.
    if (i == hoveredShift_ || (focused && selected && help_.empty())) {
      help_ = complete ? std::string("Shift closed.")
                       : open ? std::to_string(closed) + " of " + std::to_string(total) + " closed."
                              : std::string("Locked. Close more of the shift before.");
    }
    r += twoRows ? 2 : 1;
  }
  // The total is left out when the shifts have used every row.
  if (r < bottom) {
    Field(painter, tx, in.y + in.height - 1, tw,
          std::to_string(closedAll) + " of " + std::to_string(ticketsAll) + " closed", style.dim);
  }
}

void Board::PaintTicketList(Painter& painter, const CellRect& rect) {
  const BoxStyle& style = painter.theme->window;
  const bool focused = pane_ == BoardPane::Tickets;
  const CellRect in = painter.DrawBox(rect, "TICKETS", style, focused ? BoxFocus::Active : BoxFocus::Inactive,
                                      DropShadow::None);
  const tb::Shift* shift = SelectedShift();
  if (shift == nullptr) return;
  const Shell& shell = *this->shell();
  const CellStyle& selection = focused ? style.selection : style.selectionUnfocused;

  // The shift's heading and the column labels take the two rows above the list.
  const std::int32_t rows = in.height - 2;
  const auto count = static_cast<std::int32_t>(shift->missions.size());
  // ListIndexAt turns pointer cells into list items with this rectangle, so it has to match the
  // rows drawn below.
  list_.rect = {in.x, in.y + 2, in.width, rows};
  list_.count = count;
  list_.barShown = count > rows && in.width > 1;
  // A short or empty shift leaves the upper bounds below zero: the lower
  // bound wins.
  list_.selected = ClampLow(list_.selected, 0, count - 1);
  list_.first = ClampLow(list_.first, 0, count - rows);

  const std::int32_t usable = in.width - (list_.barShown ? 1 : 0);
  // Under 47 usable columns the Ticks and Lines columns are dropped.
  const bool compact = usable - 2 < 45;
  // The columns shared by title and device. Nine go to the mark and number, and the rest to the
  // status, with ticks and lines when shown. With 80 usable columns, 80 - 33 leaves 47.
  const std::int32_t t = usable - (compact ? 19 : 33);
  std::int32_t deviceWidth = 0;
  // With fewer than 30 shared columns the device is left out and the title takes them all.
  if (t >= 30) {
    // The cap is always 14 below the shared width, which reserves 14 columns for whichever of the
    // two is squeezed.
    const std::int32_t cap = usable - (compact ? 33 : 47);
    std::int32_t widestTitle = 0;
    std::int32_t widestDevice = 0;
    for (const std::string& id : shift->missions) {
      if (const tb::Mission* ticket = shell.campaign().FindMission(id)) {
        widestTitle = std::max(widestTitle, TextWidth(ticket->title));
        widestDevice = std::max(widestDevice, TextWidth(ticket->client));
      }
    }
    const std::int32_t m = widestTitle + 1;
    const std::int32_t n = widestDevice + 1 + (painter.theme->look == Look::Modern ? 2 : 0);
    // The device gets what it needs from what the title leaves, but at least 14. With 47 shared, a
    // title needing 26 and a device needing 18, 21 are free, so the device takes 18 and the title
    // gets 29.
    deviceWidth = std::max(std::min(t - std::min(cap, m), n), 14);
    // At 30 shared columns the cap is 16, so a title keeps at least 14 even beside a long device
    // name.
    if (deviceWidth > cap) deviceWidth = cap;
  }
  const std::int32_t titleWidth = t - deviceWidth;

  Field(painter, in.x + 1, in.y, in.width - 2,
        std::to_string(shift->number) + " " + shift->title + ": " + shift->subtitle, style.emphasis);
  painter.PutText(in.x + 3, in.y + 1, "No.", style.label);
  painter.PutText(in.x + 9, in.y + 1, "Title", style.label);
  if (deviceWidth > 0) painter.PutText(in.x + 9 + titleWidth, in.y + 1, "Device", style.label);
  painter.PutText(in.x + 9 + t, in.y + 1, "Status", style.label);
  if (!compact) {
    Field(painter, in.x + usable - 15, in.y + 1, 7, "Ticks", style.label, TextAlign::Right);
    Field(painter, in.x + usable - 7, in.y + 1, 6, "Lines", style.label, TextAlign::Right);
  }

  const CellStyle passBody = Colours(painter.theme->good, style.body);
  for (std::int32_t i = list_.first; i < count && i < list_.first + rows; ++i) {
    const tb::Mission* ticket = shell.campaign().FindMission(shift->missions[static_cast<std::size_t>(i)]);
    // The row keeps its place in the list, so the items below still line up with the pointer's
    // index.
    if (ticket == nullptr) continue;
    const std::int32_t row = in.y + 2 + (i - list_.first);
    const bool selected = i == list_.selected;
    const bool closed = IsClosed(*ticket);
    const bool open = IsOpen(*ticket);
    const CellStyle rowStyle =
        selected ? selection : ((open || closed) ? (i == hoveredRow_ ? style.emphasis : style.body) : style.disabled);
    const CellStyle closedStyle = selected ? selection : passBody;
    // Stops before the scroll bar's column when there is one.
    painter.FillRect({list_.rect.x, row, usable, 1}, selected ? selection : style.body, U' ');
    if (closed) {
      painter.PutText(in.x + 1, row, "\u221A", closedStyle);
    } else if (!open) {
      painter.PutText(in.x + 1, row, "\u25A0", rowStyle);
    }
    Field(painter, in.x + 3, row, 5, Id4(ticket->id), selected ? selection : (open ? style.emphasis : rowStyle));
    Field(painter, in.x + 9, row, titleWidth - 1, ticket->title, rowStyle);
    if (deviceWidth > 0) {
      Field(painter, in.x + 9 + titleWidth, row, deviceWidth - 1, ticket->client,
            selected ? selection : (open ? style.dim : rowStyle));
    }
    const std::string state = TicketStateLabel(*ticket);
    Field(painter, in.x + 9 + t, row, 8, state, closed ? closedStyle : rowStyle);
    if (!compact && closed) {
      const tb::TicketProgress& best = shell.progress().tickets.find(ticket->id)->second;
      Field(painter, in.x + usable - 15, row, 7, FormatThousands(best.ticks), rowStyle, TextAlign::Right);
      Field(painter, in.x + usable - 7, row, 6, std::to_string(best.lines), rowStyle, TextAlign::Right);
    }
    // As with the shifts, the hovered ticket replaces any earlier help, and the selected one only
    // fills a gap.
    if (i == hoveredRow_ || (focused && selected && help_.empty())) help_ = TicketHelpLine(*ticket);
  }
  if (list_.barShown) {
    painter.DrawScrollBar(list_.rect.x + list_.rect.width - 1, list_.rect.y, rows, count, rows, list_.first, style,
                          BarOrientation::Vertical);
  }
}

void Board::PaintTicketDetail(Painter& painter, const CellRect& rect, bool narrow) {
  const BoxStyle& style = painter.theme->window;
  const bool focused = pane_ == BoardPane::Ticket;
  const CellRect in = painter.DrawBox(rect, "TICKET", style, focused ? BoxFocus::Active : BoxFocus::Inactive,
                                      DropShadow::None);
  // Reset before the early return, so the button of an earlier ticket does not linger when none is
  // focused.
  openButton_ = {};
  const tb::Mission* ticket = FocusedTicket();
  if (ticket == nullptr) return;
  const std::int32_t tx = in.x + 1;
  const std::int32_t tw = in.width - 2;
  const std::vector<TicketFact> factsA = FactsA(*ticket);
  const std::vector<TicketFact> factsB = FactsB(*ticket);
  const std::string heading = Id4(ticket->id) + " " + ticket->title;
  std::int32_t buttonRow = 0;

  if (!narrow) {
    Field(painter, tx, in.y, tw, heading, style.emphasis);
    std::int32_t row = in.y + 2;
    for (const TicketFact& fact : factsA) PutFact(painter, fact, tx, row++, tw, style);
    ++row;
    for (const std::string& line : WrapParagraph(ticket->brief, tw)) {
      // The brief gives way to the rule, the facts and the button. With an inner height of 40 it
      // starts on row 6 and may fill rows up to 27, which is 22 lines.
      if (row >= in.y + in.height - 12) break;
      painter.PutText(tx, row++, line, style.dim);
    }
    ++row;
    // Reaches one column past the inside on both sides so that the rule meets the frame.
    painter.DrawHorizontalRule(in.x - 1, row, in.width + 2, focused ? style.frame : style.frameInactive,
                               LineWeight::Single);
    row += 2;
    for (const TicketFact& fact : factsB) {
      // Leaves the last three rows clear of facts, which keeps the button from being drawn over
      // one.
      if (row >= in.y + in.height - 3) break;
      PutFact(painter, fact, tx, row++, tw, style);
    }
    // Leaves a blank row after the facts, but never goes below the second row from the bottom.
    buttonRow = std::min(row + 1, in.y + in.height - 2);
  } else {
    // Splits the pane in two with a gap of 2. An inside of 96 gives a left half of 47; the right
    // half's labels start at 49 and its values at 60, with 36 columns.
    const std::int32_t left = std::max((tw - 2) / 2, 20);
    Field(painter, tx, in.y, left, heading, style.emphasis);
    std::int32_t row = in.y + 1;
    for (const TicketFact& fact : factsA) PutFact(painter, fact, tx, row++, left, style);
    for (const std::string& line : WrapParagraph(ticket->brief, left)) {
      // The brief may run down to the row just above the button.
      if (row > in.y + in.height - 3) break;
      painter.PutText(tx, row++, line, style.dim);
    }
    // The right half starts again at the top, independent of how long the brief was.
    row = in.y;
    for (const TicketFact& fact : factsB) {
      if (row >= in.y + in.height) break;
      Field(painter, tx + left + 2, row, 11, fact.label, style.label);
      Field(painter, tx + left + 13, row, tw - left - 13, fact.value, style.body);
      ++row;
    }
    buttonRow = in.y + in.height - 2;
  }

  const bool open = IsOpen(*ticket);
  auto state = ButtonState::Disabled;
  if (open) {
    // Button states are combined as bits, so an open ticket's button can be default, focused and
    // pressed at once; a locked one stays disabled only.
    std::uint32_t bits = static_cast<std::uint32_t>(ButtonState::Default);
    if (focused) bits |= static_cast<std::uint32_t>(ButtonState::Focused);
    // Looks pressed only while the pointer is over it, in step with OnPointerUp, which opens the
    // ticket only when released there.
    if (openPressed_ && openHovered_) bits |= static_cast<std::uint32_t>(ButtonState::Pressed);
    state = static_cast<ButtonState>(bits);
  }
  const std::int32_t width = MarkupWidth("Open") + 6;
  painter.DrawMenuItem(tx, buttonRow, width, "Open", state, style);
  // Recorded for a locked ticket as well; OnPointerDown checks that the ticket is open before it
  // arms the button.
  openButton_ = {tx, buttonRow, width, 1};

  // Runs last, so hovering over the button overrides the other panes. Mere focus gives way to a
  // hovered shift or ticket, whose help is kept.
  if (openHovered_ || (focused && hoveredShift_ < 0 && hoveredRow_ < 0)) help_ = TicketHelpLine(*ticket);
}

}  // namespace Vesk
