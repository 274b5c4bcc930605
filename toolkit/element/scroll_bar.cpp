// The scroll bar's geometry, value changes, pointer, wheel and key handling,
// held-arrow repeat and painting through the current chrome painter.
#include "toolkit/element/scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "base/keys.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Keeps a scroll position within a range and turns pointer, wheel, key and timer input into
// changes of it. Input handlers go through SetValue, which clamps, repaints and notifies; the
// range setter adjusts the position silently. Arrow, track and thumb rectangles are computed
// afresh from the content bounds, theme and range, so painting and hit testing agree. A press on
// an arrow or the thumb starts a gesture that lasts until EndGesture; a held arrow also registers
// for Tick, which repeats the step.
constexpr double kFirstRepeatDelay = 0.4;
constexpr double kRepeatInterval = 0.05;
constexpr float kHoverLighten = 0.18f;

// Moves each channel, alpha included, the given part of the way to 1: 0.5 with amount 0.18 becomes
// 0.59.
Color Lightened(Color c, float amount) {
  return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount,
          c.a + (1 - c.a) * amount};
}


}  // namespace

ScrollBar::ScrollBar(std::uint32_t axis) : axis_(axis) {
  ApplyAxisTexts();
  SetFocusable(CurrentTheme().SmallControlSize < 34);
}

ScrollBar::~ScrollBar() {
  OnValueChanged = nullptr;
  // The bar may be destroyed while an arrow is held, and the motion registry must not tick it
  // afterwards.
  Unregister();
}

void ScrollBar::ApplyAxisTexts() {
  bool vertical = axis_ == kScrollVertical;
  SetAccessibleName(vertical ? L"Vertical scroll bar" : L"Horizontal scroll bar", false);
  SetHelpText(vertical ? L"Scroll vertically" : L"Scroll horizontally");
}

float ScrollBar::MaxValue() const { return std::max(extent_ - viewport_, 0.0f); }

void ScrollBar::SetValue(float value, ScrollNotify notify) {
  if (std::isnan(value)) return;  // no position to clamp
  float v = std::clamp(value, 0.0f, MaxValue());
  // An unchanged value ends here without a callback, so an owner that writes the reported value
  // back from its handler does not loop.
  if (v == value_) return;
  // Stored before the callback, so a handler that reads Value() sees the new position.
  value_ = v;
  Invalidate(kDirtyPaint);
  if (notify == ScrollNotify::kNotify && OnValueChanged) OnValueChanged(v);
}

void ScrollBar::ScrollBy(float delta, ScrollNotify notify) { SetValue(value_ + delta, notify); }

void ScrollBar::ScrollByPages(std::int32_t pages, ScrollNotify notify) {
  // The floor of 1 keeps paging moving even when the viewport is zero.
  SetValue(value_ + static_cast<float>(pages) * std::max(viewport_, 1.0f), notify);
}

void ScrollBar::SetRange(float extent, float viewport) {
  extent = std::max(extent, 0.0f);
  viewport = std::max(viewport, 0.0f);
  if (extent == extent_ && viewport == viewport_) return;
  extent_ = extent;
  viewport_ = viewport;
  // A shorter range pulls the value back: at 800 with viewport 200, an extent cut from 1000 to 500
  // leaves 300. No callback runs, so the owner has to read the value itself.
  value_ = std::clamp(value_, 0.0f, MaxValue());
  Invalidate(kDirtyPaint);
}

void ScrollBar::SetOrientation(std::uint32_t axis) {
  if (axis == axis_) return;
  axis_ = axis;
  ApplyAxisTexts();
  Invalidate(kDirtyAll);
}

float ScrollBar::Thickness() const { return CurrentTheme().ScrollBarThickness; }

float ScrollBar::ArrowLength() const { return std::max(CurrentTheme().ScrollBarButtonLength, 0.0f); }

// Lays the two buttons at the ends of the content bounds, -1 at the top or left and 1 at the
// bottom or right.
Rect ScrollBar::ArrowRect(std::int32_t direction) const {
  float a = ArrowLength();
  if (a == 0 || (direction != -1 && direction != 1)) return {};
  Rect c = ContentBounds();
  if (axis_ == kScrollVertical)
    return direction < 0 ? Rect{c.x, c.y, c.width, a} : Rect{c.x, c.y + c.height - a, c.width, a};
  return direction < 0 ? Rect{c.x, c.y, a, c.height} : Rect{c.x + c.width - a, c.y, a, c.height};
}

// The track is what remains between the arrows: a length of 100 with arrows of 16 leaves 68, and
// never less than zero.
Rect ScrollBar::TrackRect() const {
  float a = ArrowLength();
  Rect c = ContentBounds();
  if (axis_ == kScrollVertical) return {c.x, c.y + a, c.width, std::max(c.height - 2 * a, 0.0f)};
  return {c.x + a, c.y, std::max(c.width - 2 * a, 0.0f), c.height};
}

float ScrollBar::TrackLength() const {
  Rect t = TrackRect();
  return axis_ == kScrollVertical ? t.height : t.width;
}

// The thumb's share of the track is the viewport's share of the extent, and its offset is the
// value's share of the remaining travel. With viewport 200, extent 1000, track 300 and value 400,
// the thumb is 60 long at offset 120, provided the theme's minimum is not larger. Painters with
// square thumbs use the bar thickness as the length instead.
Rect ScrollBar::ThumbRect() const {
  float length = TrackLength();
  if (!IsScrollable() || length <= 0) return {};
  const Theme& theme = CurrentTheme();
  float thumb = CurrentChromePainter().SquareScrollThumb()
                    ? std::min(length, theme.ScrollBarThickness)
                    : std::max(std::min(viewport_ / extent_ * length, length), theme.SmallControlSize);
  float max_value = MaxValue();
  float offset = max_value > 0 ? value_ / max_value * (length - thumb) : 0;
  Rect c = ContentBounds();
  Rect track = TrackRect();
  if (axis_ == kScrollVertical)
    return {c.x + theme.Spacing1, track.y + offset, std::max(c.width - theme.Spacing2, theme.BorderWidth), thumb};
  return {track.x + offset, c.y + theme.Spacing1, thumb, std::max(c.height - theme.Spacing2, theme.BorderWidth)};
}

// Asks for its thickness across the axis and no length along it; the parent's constraints and
// arrangement supply the length.
Size ScrollBar::OnMeasure(const SizeConstraints& c) {
  float thickness = Thickness();
  if (axis_ == kScrollVertical) return {thickness, std::min(0.0f, c.max_height)};
  return {std::min(0.0f, c.max_width), thickness};
}

// Arrows are tested first, then the thumb; a press anywhere else pages once toward the pointer and
// starts no gesture.
bool ScrollBar::OnPointerDown(const PointerEvent& e) {
  if (!Interactive()) return false;
  Focus();
  Point p = e.position;
  for (std::int32_t d : {-1, 1}) {
    Rect arrow = ArrowRect(d);
    // Themes without buttons yield empty rectangles, which must not catch the press.
    if (HasArea(arrow) && arrow.Contains(p)) {
      repeat_direction_ = d;
      repeat_armed_ = true;
      held_time_ = 0;
      next_repeat_time_ = kFirstRepeatDelay;
      // The first step happens at once; Tick adds more only after the first delay has passed.
      SetValue(value_ + static_cast<float>(d) * line_step_, ScrollNotify::kNotify);
      SetPressed(true);
      Register();
      Invalidate(kDirtyPaint);
      return true;
    }
  }
  Rect thumb = ThumbRect();
  if (!thumb.Contains(p)) {
    std::int32_t direction = AlongAxis(p) < AlongAxis({thumb.x, thumb.y}) ? -1 : 1;
    ScrollByPages(direction, ScrollNotify::kNotify);
  } else {
    // Kept so that a cancelled drag can return to it.
    drag_start_value_ = value_;
    dragging_ = true;
    SetPressed(true);
    // Remembers where on the thumb it was grabbed, so the thumb does not jump to the pointer on
    // the first move.
    grab_offset_ = AlongAxis(p) - AlongAxis({thumb.x, thumb.y});
  }
  Invalidate(kDirtyPaint);
  return true;
}

bool ScrollBar::OnPointerMove(const PointerEvent& e) {
  if (repeat_direction_ != 0) {
    // Leaving the held arrow pauses the repeat without ending it, and coming back arms it again.
    // The repaint keeps the pressed look in step.
    bool armed = ArrowRect(repeat_direction_).Contains(e.position);
    if (armed != repeat_armed_) {
      repeat_armed_ = armed;
      Invalidate(kDirtyPaint);
    }
    return true;
  }
  if (!dragging_) return false;
  Rect track = TrackRect();
  float start = AlongAxis({track.x, track.y});
  Rect thumb = ThumbRect();
  float thumb_length = axis_ == kScrollVertical ? thumb.height : thumb.width;
  float free = TrackLength() - thumb_length;
  // A thumb that fills the track has no travel; this also guards the division below.
  if (free <= 0) return true;
  float max_value = MaxValue();
  // Reverses the offset formula of ThumbRect. With the track at 0, 240 of travel, a maximum of 800
  // and a grab offset of 10, a pointer at 130 gives 120 / 240 * 800 = 400.
  float v = std::clamp((AlongAxis(e.position) - grab_offset_ - start) / free * max_value, 0.0f, max_value);
  SetValue(v, ScrollNotify::kNotify);
  return true;
}

// Arrow and drag gestures exclude each other, so at most one branch applies. Cancelling an arrow
// hold keeps the steps already made; only a drag goes back.
bool ScrollBar::EndGesture(bool cancelled) {
  if (repeat_direction_ != 0) {
    repeat_direction_ = 0;
    repeat_armed_ = false;
    SetPressed(false);
    Unregister();
    Invalidate(kDirtyPaint);
    return true;
  }
  if (dragging_) {
    // Cleared before the value is restored, so a handler called from SetValue already sees the
    // drag as over.
    dragging_ = false;
    SetPressed(false);
    if (cancelled) SetValue(drag_start_value_, ScrollNotify::kNotify);
    Invalidate(kDirtyPaint);
    return true;
  }
  return false;
}

bool ScrollBar::OnPointerUp(const PointerEvent&) { return EndGesture(false); }

bool ScrollBar::OnPointerCancel(const PointerEvent&) { return EndGesture(true); }

// Advances the hold time and reports whether an arrow is still held. Negative time steps count as
// zero.
bool ScrollBar::Tick(double seconds) {
  if (repeat_direction_ == 0) return false;
  held_time_ += std::max(seconds, 0.0);
  if (!repeat_armed_ || held_time_ < next_repeat_time_) return true;
  // Catches up when a tick spans several intervals: reaching 0.52 seconds from below 0.4 makes
  // three steps, for 0.4, 0.45 and 0.5.
  do {
    SetValue(value_ + static_cast<float>(repeat_direction_) * line_step_, ScrollNotify::kNotify);
    next_repeat_time_ += kRepeatInterval;
  } while (held_time_ >= next_repeat_time_);
  return true;
}

bool ScrollBar::OnPointerWheel(const PointerEvent& e) {
  if (!IsScrollable()) return false;
  float delta;
  // A wheel notch counts as three line steps, 72 with the default step of 24. For precise input a
  // horizontal bar falls back to the general delta when there is no sideways one.
  if (!e.precise)
    delta = line_step_ * e.wheel_notches * 3;
  else if (axis_ == kScrollHorizontal)
    delta = e.horizontal_precise_delta != 0 ? e.horizontal_precise_delta : e.precise_delta;
  else
    delta = e.precise_delta;
  if (delta == 0 || std::isnan(delta)) return false;
  // Positive deltas move toward the start. The event counts as handled even when the value is
  // already at its limit.
  SetValue(value_ - delta, ScrollNotify::kNotify);
  return true;
}

bool ScrollBar::OnKeyDown(const KeyEvent& k) {
  if (!Interactive()) return false;
  // Comes before the modifier test, so Escape cancels a drag even with a modifier held.
  if (dragging_ && k.virtual_key == kKeyEscape) return OnPointerCancel(PointerEvent{});
  if (k.modifiers != 0) return false;
  bool vertical = axis_ == kScrollVertical;
  switch (k.virtual_key) {
    case kKeyPageUp: ScrollByPages(-1, ScrollNotify::kNotify); return true;
    case kKeyPageDown: ScrollByPages(1, ScrollNotify::kNotify); return true;
    case kKeyEnd: SetValue(MaxValue(), ScrollNotify::kNotify); return true;
    case kKeyHome: SetValue(0, ScrollNotify::kNotify); return true;
    case kKeyLeft:
    case kKeyRight:
      // Arrow keys across the bar's axis stay unhandled.
      if (vertical) return false;
      ScrollBy(k.virtual_key == kKeyLeft ? -line_step_ : line_step_, ScrollNotify::kNotify);
      return true;
    case kKeyUp:
    case kKeyDown:
      if (!vertical) return false;
      ScrollBy(k.virtual_key == kKeyUp ? -line_step_ : line_step_, ScrollNotify::kNotify);
      return true;
    default: return false;
  }
}

void ScrollBar::OnPaint(Renderer& renderer) {
  ChromePainter& painter = CurrentChromePainter();
  bool scrollable = IsScrollable();
  if (!scrollable && painter.HidesUnscrollableScrollBars()) return;
  const Theme& theme = CurrentTheme();
  bool vertical = axis_ == kScrollVertical;
  std::uint8_t orientation = vertical ? 2 : 1;
  bool disabled = !IsEffectivelyEnabled();

  Color track_fill = theme.WindowBackground;
  track_fill.a = 0.6f;
  painter.Paint(renderer, ChromeElement::ScrollTrack,
                {.Bounds = TrackRect(), .State = 0, .Direction = orientation, .Fill = track_fill,
                 .Stroke = {0, 0, 0, 0}});

  if (theme.ScrollBarButtonLength > 0) {
    bool accent = painter.AccentPressedScrollButtons();
    for (std::int32_t d : {-1, 1}) {
      Rect arrow = ArrowRect(d);
      // The pressed look follows the armed state, so it disappears while the pointer is off the
      // held arrow.
      bool held = repeat_direction_ == d && repeat_armed_;
      std::uint16_t state = (disabled || !scrollable) ? kChromeDisabled : 0;
      if (held) state |= kChromePressed;
      painter.Paint(renderer, held ? ChromeElement::Button : ChromeElement::Card,
                    {.Bounds = arrow, .State = state, .Fill = held && accent ? theme.Accent : theme.FieldBackground,
                     .Stroke = theme.Border, .StrokeWidth = theme.BorderWidth, .Radius = theme.RadiusSmall});
      ChromeElement glyph = vertical ? (d < 0 ? ChromeElement::ArrowUp : ChromeElement::ArrowDown)
                                     : (d < 0 ? ChromeElement::ArrowLeft : ChromeElement::ArrowRight);
      Color stroke = (disabled || !scrollable) ? theme.TextDisabled
                     : (held && accent)        ? theme.TextOnAccent
                                               : theme.Text;
      painter.Paint(renderer, glyph,
                    {.Bounds = arrow, .State = state, .Fill = {0, 0, 0, 0}, .Stroke = stroke,
                     .StrokeWidth = theme.BorderWidth});
    }
  }
  // Unscrollable content still gets a track and disabled arrows here, but no thumb or focus ring.
  if (!scrollable) return;

  Rect thumb = ThumbRect();
  if (HasArea(thumb)) {
    Color fill = theme.ScrollBarTrack;
    // Dragging takes precedence over disabled, and disabled over hover.
    if (dragging_)
      fill = theme.AccentMuted;
    else if (disabled)
      fill = theme.ScrollBarThumb;
    else if (IsHovered())
      fill = Lightened(fill, kHoverLighten);
    std::uint16_t state = disabled ? kChromeDisabled : 0;
    if (dragging_) state |= kChromePressed;
    if (IsHovered()) state |= kChromeHot;
    painter.Paint(renderer, ChromeElement::ScrollThumb,
                  {.Bounds = thumb, .State = state, .Direction = orientation, .Fill = fill,
                   .Stroke = {0, 0, 0, 0}, .Radius = theme.RadiusSmall});
  }

  if (IsFocusVisible()) {
    const Rect& b = Bounds();
    painter.Paint(renderer, ChromeElement::FocusRing,
                  {.Bounds = {b.x + 0.5f, b.y + 0.5f, b.width - 1, b.height - 1}, .State = kChromeFocused,
                   .Fill = {0, 0, 0, 0}, .Stroke = theme.FocusBorder, .StrokeWidth = theme.FocusRingWidth,
                   .Radius = theme.RadiusSmall});
  }
}

}  // namespace vx::ui
