// The timecode field's frame and time rules, typed entry, display texts,
// in-place editing, painting and input.
#include "toolkit/controls/timecode_field.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <numeric>
#include <string>
#include <utility>

#include "base/keys.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/numeric_field.h"
#include "toolkit/controls/text_boundaries.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/controls/value_field_support.h"
#include "toolkit/foundation/format/checked_math.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// Keeps one point in time on a frame grid and lets it be shown, typed, dragged and stepped. Drags,
// wheel steps, arrow keys and accepted text become a target time for ApplyInteractiveValue, which
// stores it through StoreSnapped and then runs the owner's callbacks. Snapping, frame numbers and
// the timecode display use a non-empty frame table in preference to the rate. The time and whether
// the field has one are held apart, in value_ and has_value_. The child text box also carries the
// editing state: the field is editing while that box is visible.
constexpr std::int64_t U = TimeUnitsPerSecond;
constexpr std::uint32_t kCursorResizeWestEast = 4;
constexpr std::uint32_t kWheelShift = 1;
constexpr FontId kMonospaceFont = 1;

// Overflow needs two operands of the same sign, so the sign of b alone tells which end to return:
// INT64_MAX + 1 stays INT64_MAX. Wrapping would throw a step near one end of the range to the
// other end.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? INT64_MAX : INT64_MIN;
}

// A value past 32 bits stops at the nearest end, where a bare cast could turn it into an unrelated
// number.
std::int32_t SaturatedField(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// An empty text counts as blank too, since all_of holds for an empty range.
bool IsBlank(std::wstring_view text) {
  return std::all_of(text.begin(), text.end(), [](wchar_t c) { return std::iswspace(static_cast<wint_t>(c)); });
}

}  // namespace

FrameRate ReduceFrameRate(std::int64_t numerator, std::int64_t denominator) {
  if (denominator == 0) return {numerator, denominator};
  // The denominator is not zero here, so the divisor is at least 1. The parts are unsigned because
  // the magnitude of INT64_MIN, 2^63, has no signed 64-bit form. For 50/-2 the divisor is 2, the
  // parts become 25 and 1, and the result is -25/1.
  const std::uint64_t g = std::gcd(UnsignedMagnitude(numerator), UnsignedMagnitude(denominator));
  const std::uint64_t n = UnsignedMagnitude(numerator) / g;
  const std::uint64_t d = UnsignedMagnitude(denominator) / g;
  const bool negative = (numerator < 0) != (denominator < 0);
  constexpr std::uint64_t kMax = static_cast<std::uint64_t>(INT64_MAX);
  // A negative numerator may have a magnitude one larger than a positive one, since INT64_MIN is
  // -2^63.
  if (d > kMax || n > kMax + (negative ? 1 : 0)) return {numerator, denominator};
  const std::int64_t signed_n = negative ? static_cast<std::int64_t>(0 - n) : static_cast<std::int64_t>(n);
  return {signed_n, static_cast<std::int64_t>(d)};
}

// ---- Construction ----

TimecodeField::TimecodeField() {
  SetFocusable(true);
  SetPressed(false);
  SetPadding({2, 1, 2, 1});
  editor_ = std::make_shared<TextBox>();
  editor_->SetName(L"TimecodeEditor");
  editor_->SetAccessibleName(L"TimecodeEditor", true);
  editor_->SetTextAlignment(1);
  editor_->SetPaddingSelectors(nullptr, nullptr, nullptr, nullptr);
  editor_->SetPadding({4, 3, 4, 3});
  editor_->Invalidate(kDirtyMeasure);
  editor_->SetClearButton(false);
  editor_->SetVisible(false);
  // Refused text leaves the editor open with everything selected, so the next typing replaces it.
  // Only accepted text closes the editor and returns focus to the field.
  editor_->onSubmit = [this] {
    if (!IsEditing()) return;
    if (SetValueFromText(editor_->CommittedText(), true))
      CloseEditor(true);
    else
      editor_->SelectAll();
  };
  editor_->onEscape = [this] {
    if (IsEditing()) CloseEditor(true);
    InvokeCallback(EditCancelledCallback);
    return true;
  };
  // CloseEditor hides the editor before it moves focus, so a focus loss caused by submit or Escape
  // finds IsEditing false and stops here. Without that test the text could be applied a second
  // time, or after a cancel.
  editor_->onFocusLost = [this] {
    if (!IsEditing()) return;
    if (commit_on_focus_loss_ && !SetValueFromText(editor_->CommittedText(), true)) editor_->SelectAll();
    // Tested again because the callbacks run by SetValueFromText may already have closed the
    // editor. Focus has gone elsewhere, so the field does not take it back.
    if (IsEditing()) CloseEditor(false);
  };
  AddChild(editor_);
}

TimecodeField::~TimecodeField() {
  // The editor's callbacks capture this, and Editor() shares ownership of the box. With the
  // owner's callbacks emptied as well, InvokeCallback skips them during the rest of the teardown.
  DetachEditorCallbacks(*editor_);
  DisplayModeCallback = nullptr;
  EditCancelledCallback = nullptr;
  InvalidTextCallback = nullptr;
  ClearedCallback = nullptr;
  ValueCommittedCallback = nullptr;
  ValueChangedCallback = nullptr;
}

// ---- Frames and times ----

FrameRate TimecodeField::ArithmeticRate() const {
  // The default rate returned here makes FrameToTime give 0 instead of calculating with an
  // unusable frame length. rate_ itself stays as it was set.
  if (!IsValidFrameRate(rate_) || IsSaturated(FrameDuration(rate_))) return {};
  return rate_;
}

std::int64_t TimecodeField::Clamped(std::int64_t time) const { return std::max(std::min(time, maximum_), minimum_); }

std::int64_t TimecodeField::FrameIndexInTable(const std::vector<std::int64_t>& table, std::int64_t time) {
  // The table must be in ascending order. upper_bound finds the first start after the time, and
  // the entry before it is the frame that holds the time: in {0, 40, 80}, time 39 gives frame 0
  // and time 40 gives frame 1.
  const auto after = std::upper_bound(table.begin(), table.end(), time);
  if (after == table.begin()) return 0;
  return static_cast<std::int64_t>(after - table.begin()) - 1;
}

std::int64_t TimecodeField::FrameIndexAt(std::int64_t time) const {
  if (HasTable()) return FrameIndexInTable(*table_, time);
  return TimeToFrameIndex(time, ArithmeticRate());
}

std::int64_t TimecodeField::FrameToTime(std::int64_t frame) const {
  if (HasTable()) {
    const auto last = static_cast<std::int64_t>(table_->size()) - 1;
    // HasTable guarantees at least one entry, so last is never negative and the clamped index is
    // valid.
    return (*table_)[static_cast<std::size_t>(std::clamp<std::int64_t>(frame, 0, last))];
  }
  const FrameRate rate = ArithmeticRate();
  if (!IsValidFrameRate(rate)) return 0;
  // frame x denominator x one second / numerator, formed exactly.
  return MulMulDivRound(frame, rate.denominator, U, rate.numerator);
}

std::int64_t TimecodeField::SnapToFrame(std::int64_t time) const {
  const std::int64_t c = Clamped(time);
  // Snapping can leave the range, hence the second clamp. With table {0, 100, 200} and minimum 50,
  // time 60 snaps to 0 and is brought back to 50, so a stored time can be a range end that lies on
  // no frame start.
  const std::int64_t s = HasTable() ? FrameToTime(FrameIndexInTable(*table_, c)) : SnapTimeToFrame(c, ArithmeticRate());
  return Clamped(s);
}

// After Clear, value_ still holds the old time, so has_value_ must be tested before it is used as
// a starting point.
std::int64_t TimecodeField::BaseTime() const {
  if (has_value_) return value_;
  return empty_start_.value_or(minimum_);
}

// Counts in frames, not in time, so a table with frames of uneven length still moves one entry per
// step.
std::int64_t TimecodeField::FrameOfBasePlus(std::int64_t frames) const {
  return FrameToTime(SaturatingAdd(FrameIndexAt(BaseTime()), frames));
}

// ---- Value ----

void TimecodeField::NotifyChanged() { InvokeCallback(ValueChangedCallback, value_); }

void TimecodeField::NotifyCommitted() { InvokeCallback(ValueCommittedCallback, value_); }

// A field without a time counts as changed even if the snapped time equals the old value_, because
// it gains a time. No callback runs here; the callers decide what to report.
bool TimecodeField::StoreSnapped(std::int64_t time) {
  const std::int64_t v = SnapToFrame(time);
  if (v == value_ && has_value_) return false;
  value_ = v;
  has_value_ = true;
  Invalidate(kDirtyPaint);
  return true;
}

void TimecodeField::ApplyInteractiveValue(std::int64_t time, bool commit) {
  const std::int64_t old = value_;
  StoreSnapped(time);
  // Compares times only, so an empty field that gains a time equal to the old value_ reports no
  // change on this path, while SetValue does report it.
  if (value_ != old) NotifyChanged();
  // value_ is read again for this call, so if the changed callback set another time, that one is
  // reported as committed.
  if (commit) NotifyCommitted();
}

void TimecodeField::SetValue(std::int64_t time, bool notify) {
  if (StoreSnapped(time) && notify) NotifyChanged();
}

void TimecodeField::SetFrameFromAutomation(double frame) {
  if (!std::isfinite(frame)) return;
  // 2^63 and beyond would not convert; the nearest doubles inside do.
  const double kept = std::clamp(frame, -9223372036854774784.0, 9223372036854774784.0);
  SetValue(FrameToTime(std::llround(kept)), true);
  NotifyCommitted();
}

std::pair<std::int64_t, std::int64_t> TimecodeField::FrameRange() const {
  return {FrameIndexAt(minimum_), FrameIndexAt(maximum_)};
}

void TimecodeField::Clear() {
  if (!clearing_allowed_ || !has_value_) return;
  // value_ is left alone; only the flag says that the time is gone.
  has_value_ = false;
  Invalidate(kDirtyPaint);
  InvokeCallback(ClearedCallback);
}

// entry = blank                       clears, when clearing is allowed
//       | timecode entry              (timecode display; see ParseTimecode)
//       | ["+" | "-"] digit {digit}   (frame display; with a sign and digits,
//                                      frames relative to the current frame)
bool TimecodeField::SetValueFromText(std::wstring_view text, bool commit) {
  // A blank text is accepted even if the field is already empty; Clear then does nothing and no
  // callback runs.
  if (clearing_allowed_ && IsBlank(text)) {
    Clear();
    return true;
  }
  std::optional<std::int64_t> time;
  if (!frame_display_) {
    std::int64_t parsed = 0;
    if (ParseTimecode(text, ArithmeticRate(), value_, parsed)) time = parsed;
  } else if (const std::optional<std::int64_t> number = ParseIntegerText(text)) {
    std::wstring trimmed(text);
    TrimWhitespace(trimmed);
    std::int64_t frame = *number;
    bool valid = true;
    // A sign makes the number an offset from the frame of value_: at frame 100, "+5" gives 105 and
    // "-5" gives 95, while "5" means frame 5. An offset that overflows 64 bits refuses the entry.
    if (trimmed.size() > 1 && (trimmed[0] == L'+' || trimmed[0] == L'-'))
      valid = !__builtin_add_overflow(*number, FrameIndexAt(value_), &frame);
    if (valid) {
      const std::int64_t t = FrameToTime(frame);
      // A saturated start time is refused as invalid text; otherwise the clamp would quietly turn
      // it into an end of the range.
      if (!IsSaturated(t)) time = t;
    }
  }
  if (!time) {
    InvokeCallback(InvalidTextCallback);
    return false;
  }
  ApplyInteractiveValue(*time, commit);
  return true;
}

// ---- Display ----

std::wstring TimecodeField::DisplayText() const {
  if (!has_value_) return placeholder_;
  if (frame_display_) return std::to_wstring(FrameIndexAt(value_));
  if (!HasTable()) return FormatTimecode(SplitTimecode(value_, ArithmeticRate()));
  // Frames of the table counted since the start of the current second.
  const std::vector<std::int64_t>& table = *table_;
  const std::int64_t t = std::max<std::int64_t>(value_, 0);
  const std::int64_t s = t / U;
  // The index of the first frame that starts at or after the current second. With starts at 0,
  // 0.4, 0.8, 1.2 and 1.6 seconds, a time of 1.6 gives first 3 and current 4, so the frame part is
  // 1.
  const auto first = static_cast<std::int64_t>(std::lower_bound(table.begin(), table.end(), s * U) - table.begin());
  const std::int64_t current = FrameIndexInTable(table, t);
  TimecodeFields fields;
  fields.hours = SaturatedField(t / (3600 * U));
  // Each part is the total in its unit less what the larger units cover: 3725 seconds are 1 hour,
  // 62 - 60 = 2 minutes and 3725 - 60 x 62 = 5 seconds.
  fields.minutes = SaturatedField(t / (60 * U) - 60 * (t / (3600 * U)));
  fields.seconds = SaturatedField(s - 60 * (t / (60 * U)));
  // A frame that began in the previous second can still hold the time, which makes current one
  // less than first; the part then shows 0, not -1.
  fields.frames = SaturatedField(std::max<std::int64_t>(current - first, 0));
  return FormatTimecode(fields);
}

std::wstring TimecodeField::AccessibleValueText() const {
  if (!has_value_ || !frame_display_) return DisplayText();
  const std::int64_t frame = FrameIndexAt(value_);
  return std::to_wstring(frame) + (frame == 1 ? L" frame" : L" frames");
}

void TimecodeField::ToggleFrameDisplay() {
  frame_display_ = !frame_display_;
  Invalidate(kDirtyPaint);
  InvokeCallback(DisplayModeCallback, frame_display_);
}

// ---- Setters ----

bool TimecodeField::SetFrameRate(std::int64_t numerator, std::int64_t denominator) {
  if (numerator == 0 || denominator == 0) {
    numerator = 24;
    denominator = 1;
  }
  const FrameRate reduced = ReduceFrameRate(numerator, denominator);
  // ReduceFrameRate hands back a pair it cannot reduce unchanged, and with a nonzero denominator
  // that happens only when the denominator is negative. This test therefore catches each such
  // pair.
  if (reduced.denominator <= 0) return false;
  if (reduced.numerator == rate_.numerator && reduced.denominator == rate_.denominator) return true;
  rate_ = reduced;
  value_ = SnapToFrame(value_);
  Invalidate(kDirtyPaint);
  return true;
}

void TimecodeField::SetRange(std::int64_t minimum, std::int64_t maximum) {
  minimum_ = minimum;
  // Reversed limits collapse to one point: 100 and 50 become 100 and 100.
  maximum_ = std::max(minimum, maximum);
  StoreSnapped(value_);
}

void TimecodeField::SetFrameTable(FrameTable table) {
  // Compares the pointers, not the entries, so an equal table in another object is still taken and
  // the time snapped again.
  if (table == table_) return;
  table_ = std::move(table);
  value_ = SnapToFrame(value_);
  Invalidate(kDirtyPaint);
}

void TimecodeField::SetPlaceholder(std::wstring text) {
  if (text == placeholder_) return;
  placeholder_ = std::move(text);
  if (!has_value_) Invalidate(kDirtyPaint);
}

void TimecodeField::SetFrameDisplay(bool frames) {
  if (frames != frame_display_) ToggleFrameDisplay();
}

// ---- In-place editing ----

bool TimecodeField::IsEditing() const { return editor_->IsVisible(); }

void TimecodeField::CloseEditor(bool refocus) { CloseFieldEditor(*this, *editor_, refocus); }

void TimecodeField::BeginTextEdit() {
  // Opening again while editing would replace what the user has typed with the display text, for
  // instance on a double click whose first release already opened the editor.
  if (!IsEffectivelyEnabled() || IsEditing()) return;
  ResetWheel();
  OpenFieldEditor(*this, *editor_, DisplayText());
}

// ---- Measuring and painting ----

Size TimecodeField::OnMeasure(const SizeConstraints& c) {
  // The minimum is applied last, so it wins if the constraints conflict.
  return {std::max(std::min(96 * UiScale(), c.max_width), c.min_width),
          std::max(std::min(ThemeMetricNumber(theme_number::kRowHeight), c.max_height), c.min_height)};
}

void TimecodeField::OnArrange(const Rect& content) {
  Element::OnArrange(content);
  editor_->Arrange(content);
}

void TimecodeField::OnPaint(Renderer& renderer) {
  const bool enabled = IsEffectivelyEnabled();
  PaintValueFieldFrame(renderer, *this, dragging_);
  // The editor covers the content area and shows its own text, so the field draws only the frame
  // behind it.
  if (IsEditing()) return;
  const int colour = !enabled      ? theme_number::kTextDisabled
                     : !has_value_ ? theme_number::kTextTertiary
                     : IsHovered() ? theme_number::kText
                                   : theme_number::kTextSecondary;
  renderer.DrawText(DisplayText(), ContentBounds(), ThemeColorNumber(colour),
                    {.size = ThemeMetricNumber(theme_number::kFontSizeMono),
                     .halign = kTextAlignCentre,
                     .valign = kTextAlignCentre,
                     .ellipsis = true,
                     .font = kMonospaceFont});
}

// ---- Input ----

void TimecodeField::ResetWheel() {
  wheel_remainder_ = 0;
  wheel_modifiers_ = 0;
}

bool TimecodeField::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1 || !IsEffectivelyEnabled() || IsEditing()) return false;
  ResetWheel();
  Focus();
  pressed_ = true;
  dragging_ = false;
  ctrl_at_press_ = (event.modifiers & kModCtrl) != 0;
  press_point_ = event.position;
  // Fixed for the whole press: moves measure from this time, and a cancel goes back to it.
  start_time_ = BaseTime();
  SetPressed(true);
  return true;
}

bool TimecodeField::OnPointerMove(const PointerEvent& event) {
  if (!pressed_) return false;
  const float dx = event.position.x - press_point_.x;
  // Travel under 3 is still a click. Once dragging has begun the threshold no longer applies, so
  // the pointer can return all the way to the start.
  if (!dragging_ && std::abs(dx) < 3) return true;
  dragging_ = true;
  Invalidate(kDirtyPaint);
  // Uses the whole distance from the press, not the last movement, so rounding does not build up.
  // With a factor of 1, a dx of 12.4 is 12 frames from the start. A change of modifiers rescales
  // the entire distance.
  const auto frames = static_cast<std::int64_t>(std::llround(static_cast<double>(dx) * DragModifierFactor(event.modifiers)));
  const std::int64_t target = FrameToTime(SaturatingAdd(FrameIndexAt(start_time_), frames));
  ApplyInteractiveValue(target, false);
  return true;
}

bool TimecodeField::OnPointerUp(const PointerEvent&) {
  if (!pressed_) return false;
  // The press state is cleared before any callback runs, so an owner asking IsDragging from inside
  // one gets false.
  const bool dragged = dragging_;
  pressed_ = false;
  dragging_ = false;
  SetPressed(false);
  Invalidate(kDirtyPaint);
  // The moves reported changes without committing, so a drag commits once, here. A release without
  // a drag is a click, and Ctrl counts as it was at the press, not at the release.
  if (dragged)
    NotifyCommitted();
  else if (ctrl_at_press_)
    ToggleFrameDisplay();
  else
    BeginTextEdit();
  return true;
}

bool TimecodeField::CancelPress() {
  if (!pressed_) return false;
  pressed_ = false;
  dragging_ = false;
  SetPressed(false);
  Invalidate(kDirtyPaint);
  const std::int64_t before = value_;
  StoreSnapped(start_time_);
  // The moves may have reported other times, so going back is reported as a change too, but not
  // committed.
  if (value_ != before) NotifyChanged();
  return true;
}

bool TimecodeField::OnPointerCancel(const PointerEvent&) { return CancelPress(); }

bool TimecodeField::OnPointerLeave(const PointerEvent&) {
  ResetWheel();
  return false;
}

bool TimecodeField::OnPointerDoubleClick(const PointerEvent&) {
  if (!IsEffectivelyEnabled()) return false;
  BeginTextEdit();
  return true;
}

bool TimecodeField::OnPointerWheel(const PointerEvent& event) {
  // Returning false leaves the event unhandled, and the reset keeps an old partial step from
  // counting towards a later scroll.
  if (!IsEffectivelyEnabled() || IsEditing() || (event.modifiers & kModCtrl) || !Bounds().Contains(event.position)) {
    ResetWheel();
    return false;
  }
  if ((event.precise && event.precise_delta == 0) || (!event.precise && event.wheel_notches == 0)) {
    ResetWheel();
    return false;
  }
  const std::uint32_t shift = (event.modifiers & kModShift) ? kWheelShift : 0;
  // A step is worth 10 frames with Shift and 1 without, so a remainder gathered under one meaning
  // must not complete a step under the other.
  if (event.precise && shift != wheel_modifiers_) wheel_remainder_ = 0;
  wheel_modifiers_ = shift;
  const int n = WheelSteps(event, wheel_remainder_);
  if (n != 0) ApplyInteractiveValue(FrameOfBasePlus(static_cast<std::int64_t>(n) * (shift ? 10 : 1)), true);
  // The event is consumed even when it has not yet made up a whole step.
  return true;
}

bool TimecodeField::OnKeyDown(const KeyEvent& event) {
  if (!IsEffectivelyEnabled()) return false;
  const std::uint32_t key = event.virtual_key;
  // Must come before the editing and stepping branches, so that Escape ends a press in progress.
  if (pressed_ && key == kKeyEscape) return CancelPress();
  if (IsEditing()) {
    if (key != kKeyEscape) return false;
    CloseEditor(true);
    return true;
  }
  const bool ctrl = (event.modifiers & kModCtrl) != 0;
  if (ctrl && key == kKeySpace) {
    ToggleFrameDisplay();
    return true;
  }
  if (clearing_allowed_ && has_value_ && (key == kKeyDelete || key == kKeyBackspace)) {
    Clear();
    return true;
  }
  const bool back = key == kKeyLeft || key == kKeyDown;
  const bool forward = key == kKeyUp || key == kKeyRight;
  // Moves by time, and the result is then snapped to the grid. With Alt held as well, the key
  // falls through to the frame steps below.
  if (ctrl && !(event.modifiers & kModAlt) && (back || forward)) {
    ApplyInteractiveValue(SaturatingAdd(BaseTime(), back ? -U : U), true);
    return true;
  }
  // Applies to the arrow keys only: Shift+Left moves back 10 frames, while the page keys move 10
  // with or without Shift.
  const std::int64_t s = (event.modifiers & kModShift) ? 10 : 1;
  switch (key) {
    case kKeyEnter: BeginTextEdit(); return true;
    case kKeyPageUp: ApplyInteractiveValue(FrameOfBasePlus(10), true); return true;
    case kKeyPageDown: ApplyInteractiveValue(FrameOfBasePlus(-10), true); return true;
    default: break;
  }
  if (!back && !forward) return false;
  ApplyInteractiveValue(FrameOfBasePlus(back ? -s : s), true);
  return true;
}

std::uint32_t TimecodeField::CursorAt(Point, std::uint32_t) {
  if (!IsEffectivelyEnabled()) return kCursorArrow;
  if (IsEditing()) return kCursorIBeam;
  return kCursorResizeWestEast;
}

}  // namespace vx::ui
