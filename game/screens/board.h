// The ticket Board: the shifts of the campaign, the tickets of the selected
// shift and the detail of the focused ticket, from which the player opens a
// ticket on the Bench or its binder page, or goes back to the Title.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game/screen/list_scroll.h"
#include "game/screen/screen.h"
#include "game/textmode/cell_grid.h"

namespace tb {
struct Mission;
struct Shift;
}  // namespace tb

namespace Vesk {

enum class BoardPane : std::int32_t { Shifts = 0, Tickets = 1, Ticket = 2 };

// One labelled value of the ticket pane.
struct TicketFact {
  std::string label;
  std::string value;
};

class Board : public Screen {
 public:
  Board(Shell* shell, std::string focusTicketId);
  ~Board() override;

  void Enter() override;
  void Update(double seconds) override;
  void Paint(Painter& painter) override;
  bool OnKey(const vx::ui::KeyEvent& event) override;
  bool OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount) override;
  bool OnPointerMove(vx::Point position) override;
  bool OnPointerUp(vx::Point position, PointerButton button) override;
  void DescribeStatus(StatusInfo& status) override;
  bool ClearsStatusHint() const override;
  Cue MusicCue() const override;
  // 0 until the first update has shown the shift's introduction.
  double NextChangeIn() const override;
  bool Automate(std::string_view command) override;
  const char* Name() const override;

  // Selects a visible shift (clamped), focusing its first open, unclosed
  // ticket; plays the Move sound and shows its intro once.
  void SelectShift(std::int32_t index);
  // The selected shift's intro as a notice, once per shift across runs.
  void ShowShiftIntro();
  // The focused ticket on the Bench, or the refusal when it is locked.
  void OpenTicket();
  // The binder at the focused ticket's first page (its contents without one).
  void OpenTicketBinder();

  std::int32_t VisibleShiftCount() const;
  const tb::Shift* SelectedShift() const;
  const tb::Mission* FocusedTicket() const;
  bool IsClosed(const tb::Mission& ticket) const;
  bool IsOpen(const tb::Mission& ticket) const;
  bool IsAtPar(const tb::Mission& ticket) const;
  // "At par", "Closed", "Optional", "Open" or "Locked".
  std::string TicketStateLabel(const tb::Mission& ticket) const;
  std::string TicketHelpLine(const tb::Mission& ticket) const;
  bool CanFocusDetail() const;
  // The widest subtitle over the visible shifts, in code points.
  std::int32_t LongestSubtitleWidth() const;

  // The ticket pane's fact lists.
  std::vector<TicketFact> FactsA(const tb::Mission& ticket) const;
  std::vector<TicketFact> FactsB(const tb::Mission& ticket) const;

  std::int32_t selectedShift() const { return selectedShift_; }
  BoardPane focusedPane() const { return pane_; }
  const ListScroll& list() const { return list_; }
  const std::vector<CellRect>& shiftRows() const { return shiftRows_; }
  const CellRect& openButton() const { return openButton_; }
  const std::string& helpText() const { return help_; }

 private:
  // The pane layout of one paint.
  struct PaneRects {
    CellRect shifts;
    CellRect tickets;
    CellRect ticket;
    bool narrow = false;
  };

  PaneRects Layout(const Painter& painter) const;
  void PaintShifts(Painter& painter, const CellRect& rect);
  void PaintTicketList(Painter& painter, const CellRect& rect);
  void PaintTicketDetail(Painter& painter, const CellRect& rect, bool narrow);

  void FocusPane(BoardPane pane);
  CellPoint CellOf(vx::Point position) const;
  // The list index under the cell, -1 when none.
  std::int32_t ListIndexAt(CellPoint cell) const;
  std::int32_t ShiftAt(CellPoint cell) const;

  std::string focusId_;
  std::int32_t selectedShift_ = 0;
  BoardPane pane_ = BoardPane::Tickets;
  std::int32_t hoveredShift_ = -1;
  std::int32_t hoveredRow_ = -1;
  bool openHovered_ = false;
  bool openPressed_ = false;
  bool introPending_ = false;
  ListScroll list_;
  std::vector<CellRect> shiftRows_;
  CellRect openButton_;
  std::string help_;
};

}  // namespace Vesk
