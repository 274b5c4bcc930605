// The scroll viewer: shows one content element through its own bounds,
// scrolls it vertically with a bar along its right edge, the wheel (animated
// notches or precise deltas) and middle-button panning, and brings
// rectangles or focused descendants into view.
#pragma once

#include <memory>

#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"

namespace vx::ui {

class ScrollBar;

// Cursor kind shown while panning: the closed hand.
inline constexpr std::uint32_t kCursorClosedHand = 22;

class ScrollViewer : public Element, public MotionTarget {
 public:
  ScrollViewer();
  ~ScrollViewer() override;

  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerWheel(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  bool Tick(double seconds) override;

  // Replaces the content (null allowed); the bar stays the last child.
  void SetContent(std::shared_ptr<Element> content);
  const std::shared_ptr<Element>& Content() const { return content_; }
  ScrollBar& Bar() const { return *bar_; }

  // Stops any animation and moves to the clamped offsets.
  void ScrollTo(float x, float y);
  // Adds dy (ignored below 0.01 in size) to the vertical offset at the next arrange.
  void ScrollBy(float dy);
  // Scrolls the least distance that shows the rectangle's vertical span.
  void ScrollIntoView(const Rect& rect);
  // Adjusts every scroll viewer above `element` to show its arranged bounds.
  static void BringIntoView(Element* element);

  // The content bounds less the bar's strip (window DIPs).
  Rect ViewportRect() const;
  Rect ViewportRect(const Rect& rect) const;
  void StopMotion();
  void SyncScrollBar(const Rect& rect);

  float OffsetX() const { return offset_x_; }
  float OffsetY() const { return offset_y_; }
  float PendingDelta() const { return pending_delta_; }
  Size ContentSize() const { return content_size_; }
  bool IsPanning() const { return dragging_; }
  bool IsAnimating() const { return motion_.animating != 0; }
  float MotionGoal() const { return motion_.target; }

  // The content is arranged at least as tall as the view.
  bool fill_viewport = false;

 private:
  float Reserve() const;
  void ClampOffsets();
  // The vertical span (window DIPs) brought into view.
  void BringSpanIntoView(float top, float height);

  std::shared_ptr<Element> content_;
  std::shared_ptr<ScrollBar> bar_;
  float offset_x_ = 0;
  float offset_y_ = 0;
  float pending_delta_ = 0;
  AnimatedFloat motion_;
  bool dragging_ = false;
  float drag_start_y_ = 0;
  float drag_start_offset_ = 0;
  Size content_size_;
};

}  // namespace vx::ui
