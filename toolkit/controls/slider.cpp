// The slider's value rules, reset, painting and input; the progress bar's
// value, animation and painting.
#include "toolkit/controls/slider.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/motion_setting.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// These bits record which modifiers the last wheel event had, so that OnPointerWheel can notice a
// change between events.
constexpr std::uint32_t kWheelShift = 1;
constexpr std::uint32_t kWheelCtrl = 2;
constexpr std::int32_t kResetCommand = 1;

// Seconds of one sweep of the busy segment.
constexpr double kSweepSeconds = 1.2;

}  // namespace

// ---- Slider ----

Slider::Slider() {
  SetFocusable(true);
  SetPressed(false);
}

Slider::~Slider() {
  ValueCommittedCallback = nullptr;
  ValueChangedCallback = nullptr;
}

// Changes the value and repaints, but calls no callback; each caller decides what to announce. It
// does not check the range or NaN, so callers clamp and test first.
void Slider::Store(float value) {
  if (value == Value) return;
  Value = value;
  Invalidate(kDirtyPaint);
}

void Slider::NotifyChanged() {
  if (!ValueChangedCallback) return;
  // Calls a copy, because the handler may replace or clear ValueChangedCallback, and that would
  // destroy the function while it is still running.
  std::function<void(float)> callback = ValueChangedCallback;
  callback(Value);
}

void Slider::NotifyCommitted() {
  if (!ValueCommittedCallback) return;
  // Copied for the same reason as in NotifyChanged. Changed reports each new value, while
  // committed marks the end of one action, such as a finished drag or a key press.
  std::function<void(float)> callback = ValueCommittedCallback;
  callback(Value);
}

void Slider::ResetWheel() {
  WheelRemainder = 0;
  WheelModifiers = 0;
}

void Slider::SetValue(float value, bool notify) {
  const float target = Clamped(value);
  // A non-finite value is ignored: min and max keep a NaN, and a thumb
  // placed at NaN would vanish.
  if (!std::isfinite(value) || !std::isfinite(target)) return;
  Store(target);
  // The callback runs even when the value stayed the same, for example when the target was clamped
  // to the end where the slider already stood.
  if (notify) NotifyChanged();
}

void Slider::SetNormalizedValue(float fraction, bool notify) {
  if (!std::isfinite(fraction)) return;
  // Fractions outside 0 to 1 are pulled to the nearer end. In a range of 0 to 200, 0.25 gives 50
  // and 1.5 gives 200.
  const float t = std::max(std::min(fraction, 1.0f), 0.0f);
  // std::lerp gives the range's ends exactly at 0 and 1, and never meets the
  // overflow of (Maximum - Minimum) across a range wider than a float holds.
  SetValue(std::lerp(Minimum, Maximum, t), notify);
}

void Slider::SetValueFromPointer(float x) {
  if (!std::isfinite(x)) return;
  const Rect b = ContentBounds();
  // Treating the width as at least 1 avoids a division by zero before the slider has a size. With
  // content from x = 10, 200 wide, a pointer at 60 gives 0.25. Positions beyond the ends stay at
  // the ends, so a drag may leave the slider.
  const float t = std::clamp((x - b.x) / std::max(b.width, 1.0f), 0.0f, 1.0f);
  const float candidate = Clamped(std::lerp(Minimum, Maximum, t));
  if (!std::isfinite(candidate)) return;
  Store(candidate);
  NotifyChanged();
}

bool Slider::SetStep(float step) {
  if (!std::isfinite(step)) return false;
  // Zero and negative steps are both stored as 0, which EffectiveStep takes as a request for the
  // automatic step. A non-finite step is refused above and leaves the old one in place.
  Step = step > 0 ? step : 0;
  return true;
}

float Slider::EffectiveStep(std::uint32_t modifiers) const {
  // Without a set step, one twentieth of the range is used: 5 for a range of 0 to 100, then 50
  // with Shift and 0.5 with Ctrl. Both keys together cancel out. An empty range gives 0.
  float step = Step > 0 ? Step : (Maximum - Minimum > 0 ? (Maximum - Minimum) / 20 : 0);
  if (modifiers & kModShift) step *= 10;
  if (modifiers & kModCtrl) step /= 10;
  return step;
}

void Slider::SetDefaultValue(float value) {
  if (HasDefault && DefaultValue == value) return;
  // Stored unclamped; ResetToDefault clamps it to the range that holds at that moment.
  DefaultValue = value;
  HasDefault = true;
}

bool Slider::ResetToDefault() {
  if (!HasDefault || !IsEffectivelyEnabled()) return false;
  const float target = Clamped(DefaultValue);
  if (std::isfinite(target)) Store(target);
  // A reset counts as a complete user action, so it reports both changed and committed, even if
  // the value was already the default.
  NotifyChanged();
  NotifyCommitted();
  return true;
}

bool Slider::OnContextMenu(Point point) {
  if (!HasDefault || !IsEffectivelyEnabled()) return false;
  std::wstring text = L"Reset";
  if (!AccessibleName().empty()) text += L" " + AccessibleName();
  // The menu's handler may run after the slider is gone, so it holds only a weak reference. The
  // lock in the handler keeps the slider alive for the length of the reset.
  std::weak_ptr<Element> weak = weak_from_this();
  return ShowContextMenu(point, {{kResetCommand, std::move(text)}}, [weak](int id) {
    if (id != kResetCommand) return;
    if (auto self = weak.lock()) static_cast<Slider*>(self.get())->ResetToDefault();
  });
}

bool Slider::OnPointerLeave(const PointerEvent&) {
  // Wheel travel that has not yet made a whole step is dropped, so it cannot add to a later scroll
  // over the slider.
  ResetWheel();
  return false;
}

bool Slider::OnPointerMove(const PointerEvent& event) {
  if (!Dragging) return false;
  SetValueFromPointer(event.position.x);
  return true;
}

bool Slider::OnPointerDown(const PointerEvent& event) {
  ResetWheel();
  if (!IsEffectivelyEnabled()) return false;
  if (event.button == 3) {
    // Without a default the press is left unhandled and the focus does not move.
    if (!HasDefault) return false;
    Focus();
    ResetToDefault();
    return true;
  }
  if (event.button != 1) return false;
  Focus();
  // The old value must be saved before SetValueFromPointer moves the thumb, because
  // OnPointerCancel goes back to it.
  DragStartValue = Value;
  Dragging = true;
  SetPressed(true);
  SetValueFromPointer(event.position.x);
  Invalidate(kDirtyPaint);
  return true;
}

bool Slider::OnPointerUp(const PointerEvent& event) {
  if (event.button != 1 || !Dragging) return false;
  // The drag is ended before the callbacks run, so a handler already sees the slider as no longer
  // dragging. The last position is applied first and then committed once for the whole drag.
  Dragging = false;
  SetPressed(false);
  SetValueFromPointer(event.position.x);
  Invalidate(kDirtyPaint);
  NotifyCommitted();
  return true;
}

bool Slider::OnPointerCancel(const PointerEvent&) {
  if (!Dragging) return false;
  Dragging = false;
  SetPressed(false);
  // Clamped again, since the range may have changed during the drag.
  const float restored = Clamped(DragStartValue);
  if (std::isfinite(restored)) Store(restored);
  // Listeners followed the drag through changed calls and must hear of the return as well. Nothing
  // is committed, because the drag was given up.
  NotifyChanged();
  Invalidate(kDirtyPaint);
  return true;
}

bool Slider::OnPointerWheel(const PointerEvent& event) {
  if (!IsEffectivelyEnabled() || !Bounds().Contains(event.position)) {
    ResetWheel();
    return false;
  }
  // An event without movement also ends the current run of wheel travel and is left unhandled.
  if ((event.precise && event.precise_delta == 0) || (!event.precise && event.wheel_notches == 0)) {
    ResetWheel();
    return false;
  }
  const std::uint32_t modifiers =
      ((event.modifiers & kModShift) ? kWheelShift : 0) | ((event.modifiers & kModCtrl) ? kWheelCtrl : 0);
  // The modifiers change the step size, so travel gathered for one step size must not count
  // towards another.
  if (event.precise && modifiers != WheelModifiers) WheelRemainder = 0;
  WheelModifiers = modifiers;
  const float step = EffectiveStep(event.modifiers);
  // Written as a negation so that a NaN step is refused along with zero.
  if (!(step > 0)) return false;
  const int n = WheelSteps(event, WheelRemainder);
  // A small precise movement may not make a whole step yet. Then the value stays and no callback
  // runs, but the event still counts as handled.
  if (n != 0) {
    // Two steps down from 50 with a step of 5 give 40; SetValue clamps the result to the range.
    SetValue(Value + static_cast<float>(n) * step, true);
    NotifyCommitted();
  }
  return true;
}

bool Slider::OnKeyDown(const KeyEvent& event) {
  if (!IsEffectivelyEnabled()) return false;
  // Escape during a drag takes the same path as a cancelled pointer, so the value from before the
  // drag comes back. Outside a drag the key falls through to the switch and is left unhandled.
  if (Dragging && event.virtual_key == kKeyEscape) {
    PointerEvent cancel;
    cancel.button = 1;
    return OnPointerCancel(cancel);
  }
  const float step = EffectiveStep(event.modifiers);
  float target = Value;
  switch (event.virtual_key) {
    case kKeyLeft:
    case kKeyDown: target = Value - step; break;
    case kKeyRight:
    case kKeyUp: target = Value + step; break;
    case kKeyHome: target = Minimum; break;
    case kKeyEnd: target = Maximum; break;
    default: return false;
  }
  target = Clamped(target);
  if (std::isfinite(target)) Store(target);
  // A handled key reports changed and committed even at the end of the range, where the value does
  // not move.
  NotifyChanged();
  NotifyCommitted();
  return true;
}

std::uint32_t Slider::CursorAt(Point, std::uint32_t) {
  return IsEffectivelyEnabled() ? kCursorHand : kCursorArrow;
}

Size Slider::OnMeasure(const SizeConstraints& c) {
  const Size fixed = ExplicitSize();
  // A positive explicit width wins over the default of 120, and the constraints have the last word
  // on both sizes.
  return c.Clamp({fixed.width > 0 ? fixed.width : 120.0f, 20 * UiScale()});
}

void Slider::OnPaint(Renderer& renderer) {
  ChromePainter& painter = CurrentChromePainter();
  const bool enabled = IsEffectivelyEnabled();
  const Rect c = ContentBounds();
  const float h = ThemeMetricNumber(theme_number::kSliderTrackThickness);
  const float cy = c.y + c.height / 2;
  // The test avoids a division by zero in an empty range, where the thumb stays at the left end. A
  // value of 30 in a range of 20 to 60 gives 0.25, which sets both the filled part and the thumb's
  // centre.
  const float f = Minimum < Maximum ? (Value - Minimum) / (Maximum - Minimum) : 0.0f;
  painter.Paint(renderer, ChromeElement::SliderTrack,
                {.Bounds = {c.x, cy - h / 2, c.width, h},
                 .State = enabled ? std::uint16_t{0} : kChromeDisabled,
                 .Fill = ThemeColorNumber(enabled ? theme_number::kBorderSubtle : theme_number::kBorderFaint),
                 .Stroke = {},
                 .Radius = h / 2});
  // Painted over the full track, from its left end up to the thumb's centre.
  painter.Paint(renderer, ChromeElement::SliderTrack,
                {.Bounds = {c.x, cy - h / 2, f * c.width, h},
                 .State = enabled ? kChromeSelected : kChromeDisabled,
                 .Fill = ThemeColorNumber(enabled ? theme_number::kAccent : theme_number::kScrollBarThumb),
                 .Stroke = {},
                 .Radius = h / 2});
  // The thumb grows by 2 units while hovered or dragged. Its position is taken from its centre, so
  // it grows evenly and does not shift.
  const float d =
      ThemeMetricNumber(theme_number::kSliderThumbSize) + ((Dragging || IsHovered()) ? 2 * UiScale() : 0.0f);
  // The order of the tests sets the priority: disabled hides the others, and dragging goes before
  // hovering, as both are often true at once.
  std::uint16_t thumb_state = 0;
  if (!enabled)
    thumb_state = kChromeDisabled;
  else if (Dragging)
    thumb_state = kChromePressed;
  else if (IsHovered())
    thumb_state = kChromeHot;
  painter.Paint(renderer, ChromeElement::SliderThumb,
                {.Bounds = {c.x + f * c.width - d / 2, cy - d / 2, d, d},
                 .State = thumb_state,
                 .Fill = ThemeColorNumber(enabled ? theme_number::kText : theme_number::kTextDisabled),
                 .Stroke = {},
                 .Radius = d / 2});
  if (enabled && IsFocusVisible()) {
    const Rect& b = Bounds();
    const float half = UiScale() / 2;
    painter.Paint(renderer, ChromeElement::FocusRing,
                  {.Bounds = {b.x + half, b.y + half, b.width - 2 * half, b.height - 2 * half},
                   .State = kChromeFocused,
                   .Fill = kNoColour,
                   .Stroke = ThemeColorNumber(theme_number::kFocusBorder),
                   .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
                   .Radius = ThemeMetricNumber(theme_number::kRadiusSmall)});
  }
}

// ---- Progress bar ----

ProgressBar::ProgressBar() = default;
ProgressBar::~ProgressBar() = default;

// The sweep runs only for an indeterminate bar that is visible while motion is enabled.
// UpdateAnimation and Tick both ask here, so ticking ends when one of these stops being true.
bool ProgressBar::Sweeps() const { return Indeterminate && IsEffectivelyVisible() && MotionEnabled(); }

void ProgressBar::SetValue(float fraction) {
  const float v = std::isnan(fraction) ? 1.0f : std::max(std::min(fraction, 1.0f), 0.0f);
  if (v == Value) return;
  const float old = Value;
  Value = v;
  // Progress that falls back, as at the start of a new task, is shown at once; only growth is
  // animated.
  if (v < old) {
    Shown.JumpTo(v);
    Unregister();
  } else {
    Shown.SetDuration(ThemeMetricNumber(theme_number::kMotionMediumMs));
    Shown.AnimateTo(v);
    // Ticks are requested only if the animation really started.
    if (Shown.animating) Register();
  }
  Invalidate(kDirtyPaint);
}

void ProgressBar::SetIndeterminate(bool indeterminate) {
  if (indeterminate == Indeterminate) return;
  Indeterminate = indeterminate;
  // Each change of mode starts the next sweep from the left edge.
  Phase = 0;
  UpdateAnimation();
  Invalidate(kDirtyPaint);
}

void ProgressBar::UpdateAnimation() {
  if (Sweeps())
    Register();
  else
    Unregister();
}

// The result says whether more ticks are needed: as long as the value is still moving or the
// segment sweeps.
bool ProgressBar::Tick(double seconds) {
  const bool moving = Shown.Step(seconds);
  if (moving) Invalidate(kDirtyPaint);
  if (!Sweeps()) return moving;
  // Phase is the share of one sweep, so 0.3 seconds add 0.25. Taking off whole sweeps afterwards
  // keeps the rest and the motion even after a long pause between ticks.
  Phase += static_cast<float>(seconds / kSweepSeconds);
  while (Phase > 1) Phase -= 1;
  Invalidate(kDirtyPaint);
  return true;
}

Size ProgressBar::OnMeasure(const SizeConstraints& c) {
  // A maximum width of 1e8 or more is treated as unlimited, and the bar then asks for 100 instead
  // of the whole width.
  return c.Clamp({c.max_width < 1e8f ? c.max_width : 100.0f, 4 * UiScale()});
}

void ProgressBar::OnPaint(Renderer& renderer) {
  ChromePainter& painter = CurrentChromePainter();
  const bool enabled = IsEffectivelyEnabled();
  const Rect& b = Bounds();
  const float r = std::min(b.height / 2, 2 * UiScale());
  painter.Paint(renderer, ChromeElement::ProgressTrack,
                {.Bounds = b,
                 .State = enabled ? std::uint16_t{0} : kChromeDisabled,
                 .Fill = ThemeColorNumber(enabled ? theme_number::kBorderSubtle : theme_number::kBorderFaint),
                 .Stroke = {},
                 .Radius = r});
  const Color fill = ThemeColorNumber(enabled ? FillColor : theme_number::kScrollBarThumb);
  if (!Indeterminate) {
    // While the value animates, the bar shows the animation's current point and not yet the final
    // value.
    const float f = Shown.animating ? Shown.current : Value;
    painter.Paint(renderer, ChromeElement::ProgressFill,
                  {.Bounds = {b.x, b.y, f * b.width, b.height},
                   .State = enabled ? std::uint16_t{0} : kChromeDisabled,
                   .Fill = fill, .Stroke = {},
                   .Radius = r});
    return;
  }
  const bool motion = MotionEnabled();
  // The bar may have lost its ticks, for instance when SetValue went down during a sweep and
  // unregistered it. Painting is where a sweep that should run is picked up again.
  if (!IsRegistered() && motion) UpdateAnimation();
  const float s = 0.33f * b.width;
  const float p = motion ? Phase : 0.5f;
  // Moves the segment from just outside the left edge at phase 0 to just outside the right edge at
  // phase 1. With a width of 300 the segment is 99 wide, and at 0.5 it starts at 100.5, exactly in
  // the middle; that is the still picture shown without motion.
  const float x0 = (b.width + s) * p + (b.x - s);
  const float left = std::max(x0, b.x);
  const float right = std::min(x0 + s, b.x + b.width);
  // After cutting to the bar's bounds nothing is left at either end of the sweep, so nothing is
  // painted there.
  if (left < right) {
    painter.Paint(renderer, ChromeElement::ProgressFill,
                  {.Bounds = {left, b.y, right - left, b.height},
                   .State = static_cast<std::uint16_t>(kChromeIndeterminate | (enabled ? 0 : kChromeDisabled)),
                   .Fill = fill, .Stroke = {},
                   .Radius = r});
  }
}

}  // namespace vx::ui
