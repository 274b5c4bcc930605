// The scroll bar: a track along one axis with a thumb showing the visible
// fraction and the position, optional arrow buttons at both ends, thumb
// dragging, held-arrow repeat through the motion registry, track paging,
// wheel and keys. The owner sets the range and listens to value changes;
// the bar never moves content itself.
#pragma once

#include <cstdint>
#include <functional>

#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"

namespace vx::ui {

// Axis numbers of the scroll bar: 0 vertical, 1 horizontal (the reverse of
// Orientation's numbering).
inline constexpr std::uint32_t kScrollVertical = 0;
inline constexpr std::uint32_t kScrollHorizontal = 1;

// Whether a value change calls OnValueChanged.
enum class ScrollNotify : std::uint8_t { kSilent = 0, kNotify = 1 };

class ScrollBar : public Element, public MotionTarget {
 public:
  explicit ScrollBar(std::uint32_t axis);
  ~ScrollBar() override;

  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerWheel(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;
  bool Tick(double seconds) override;

  // Called with the new value after a change made with kNotify.
  std::function<void(float)> OnValueChanged;

  // Clamps to 0..MaxValue(); on a change stores, repaints and notifies.
  // NaN changes nothing.
  void SetValue(float value, ScrollNotify notify);
  void ScrollBy(float delta, ScrollNotify notify);
  // Moves by whole viewports (at least 1 DIP each).
  void ScrollByPages(std::int32_t pages, ScrollNotify notify);
  // Both clamped to at least 0; the value is clamped into the new range
  // without notification.
  void SetRange(float extent, float viewport);
  void SetOrientation(std::uint32_t axis);

  float Thickness() const;
  // Empty unless direction is -1 or +1 and the theme has arrow buttons.
  Rect ArrowRect(std::int32_t direction) const;
  Rect TrackRect() const;
  float TrackLength() const;
  // Empty unless scrollable with a track of positive length.
  Rect ThumbRect() const;
  float AlongAxis(Point point) const { return axis_ == kScrollVertical ? point.y : point.x; }

  bool IsScrollable() const { return extent_ > viewport_ + 0.5f; }
  float MaxValue() const;
  float Value() const { return value_; }
  float Extent() const { return extent_; }
  float Viewport() const { return viewport_; }
  std::uint32_t Axis() const { return axis_; }
  float LineStep() const { return line_step_; }
  void SetLineStep(float step) { line_step_ = step; }
  bool IsDragging() const { return dragging_; }
  // -1 or +1 while an arrow button is held, 0 otherwise.
  std::int32_t RepeatDirection() const { return repeat_direction_; }

 private:
  void ApplyAxisTexts();
  float ArrowLength() const;
  bool Interactive() const { return IsEffectivelyEnabled() && IsScrollable(); }
  // Ends an arrow repeat or a drag; a cancelled drag restores its start value.
  bool EndGesture(bool cancelled);

  std::uint32_t axis_;
  float extent_ = 0;
  float viewport_ = 0;
  float value_ = 0;
  float line_step_ = 24;
  bool dragging_ = false;
  float grab_offset_ = 0;
  float drag_start_value_ = 0;
  std::int32_t repeat_direction_ = 0;
  bool repeat_armed_ = false;
  double held_time_ = 0;
  double next_repeat_time_ = 0;
};

}  // namespace vx::ui
