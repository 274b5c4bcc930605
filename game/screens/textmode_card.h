// The text-mode specimen card: a base screen that shows the text-mode kit
// (text styles, a list, windows, frames and glyphs, every form control and
// button state, scroll bars, the trace-lane and banner colours) for captures,
// flowing its five panels onto pages on small grids.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "game/screen/form.h"
#include "game/screen/list_scroll.h"
#include "game/screen/screen.h"
#include "game/screen/text_field.h"
#include "game/textmode/cell_grid.h"

namespace Vesk {

class TextModeCard : public Screen {
 public:
  static constexpr std::size_t kPanelCount = 5;
  // Where a panel went in the last paint.
  struct Placement {
    CellRect rect;
    std::int32_t page = 0;
  };

  explicit TextModeCard(Shell* shell);

  void Paint(Painter& painter) override;
  bool OnKey(const vx::ui::KeyEvent& event) override;
  void DescribeStatus(StatusInfo& status) override;
  bool ClearsStatusHint() const override { return false; }
  bool Automate(std::string_view command) override;
  const char* Name() const override { return "textmode"; }

  std::int32_t Page() const { return page_; }
  std::int32_t PageCount() const { return pageCount_; }
  const std::array<Placement, kPanelCount>& Placements() const { return placements_; }
  const Form& ControlForm() const { return controls_; }
  const TextField& Field() const { return field_; }

 private:
  void PlacePanels(const Painter& painter);
  bool Shown(std::size_t panel) const { return placements_[panel].page == page_; }
  void PaintSpec(Painter& painter, const CellRect& rect);
  void PaintVerify(Painter& painter, const CellRect& rect);
  void PaintCard(Painter& painter, const CellRect& rect);
  void PaintGlyphs(Painter& painter, const CellRect& rect);
  void PaintLine(Painter& painter, const CellRect& rect);

  Form controls_;
  Form listForm_;
  std::int32_t page_ = 0;
  std::int32_t pageCount_ = 1;
  ListScroll list_;
  TextField field_;
  bool bare_ = false;
  std::array<Placement, kPanelCount> placements_{};
};

}  // namespace Vesk
