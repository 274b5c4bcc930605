// The splitter: two panes side by side or stacked with a bar between them
// that the primary button drags to change the split ratio; both panes keep a
// minimum extent at layout time.
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/element/element.h"

namespace vx::ui {

// Cursor kinds the splitter asks for.
inline constexpr std::uint32_t kCursorArrow = 1;
inline constexpr std::uint32_t kCursorResizeLeftRight = 4;
inline constexpr std::uint32_t kCursorResizeUpDown = 5;

// Splitter orientation: side by side (a vertical bar); any other value stacks.
inline constexpr std::uint32_t kSplitSideBySide = 0;
inline constexpr std::uint32_t kSplitStacked = 1;

class Splitter : public Element {
 public:
  explicit Splitter(std::uint32_t orientation);
  ~Splitter() override;

  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  // Losing the capture ends a drag as a primary release does.
  bool OnPointerCancel(const PointerEvent& event) override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaintOverlay(Renderer& renderer) override;

  // Replacing a pane rebuilds the children (First, then Second); the same
  // pane again changes nothing.
  void SetFirst(std::shared_ptr<Element> pane);
  void SetSecond(std::shared_ptr<Element> pane);
  // Kept within 0.05..0.95; NaN changes nothing.
  void SetRatio(float ratio);

  float Ratio() const { return ratio_; }
  const Rect& BarRect() const { return bar_rect_; }
  bool IsDragging() const { return dragging_; }

  // Each pane's minimum extent along the split axis and the bar's thickness
  // (DIPs, unscaled); read at the next layout pass.
  float minimum_pane_size = 120;
  float bar_thickness = 5;

 private:
  bool SideBySide() const { return orientation_ == kSplitSideBySide; }
  void RebuildChildren();
  bool EndDrag();

  std::uint32_t orientation_;
  std::shared_ptr<Element> first_;
  std::shared_ptr<Element> second_;
  float ratio_ = 0.25f;
  bool dragging_ = false;
  Rect bar_rect_;
};

}  // namespace vx::ui
