// The timecode field: a single-line entry for a point in time on a frame
// grid, shown as a timecode, as a frame number, or as a placeholder while it
// holds no time. Every time it takes is clamped to its range and snapped to a
// frame start of a rational frame rate or of an explicit table of frame
// start times. Dragging moves one frame per DIP; the arrow, page and wheel
// steps move frames (with Ctrl, whole seconds); typing goes through an
// in-place text box over the whole field. Times are in the units of
// timecode.h (TimeUnitsPerSecond per second). Everything runs on the UI
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/element/element.h"
#include "toolkit/foundation/format/timecode.h"

namespace vx::ui {

class TextBox;

// The fraction divided by the greatest common divisor of its parts, the sign
// on the numerator and the denominator positive; a zero denominator, or a
// result that does not fit 64 bits, returns the pair unchanged.
FrameRate ReduceFrameRate(std::int64_t numerator, std::int64_t denominator);

class TimecodeField : public Element {
 public:
  using FrameTable = std::shared_ptr<const std::vector<std::int64_t>>;

  TimecodeField();
  ~TimecodeField() override;

  // ---- Owner callbacks ----
  std::function<void(std::int64_t)> ValueChangedCallback;
  std::function<void(std::int64_t)> ValueCommittedCallback;
  // The field lost its time (Delete, Backspace, a blank entry).
  std::function<void()> ClearedCallback;
  std::function<void()> InvalidTextCallback;
  std::function<void()> EditCancelledCallback;
  // The new mode: true while frame numbers are shown.
  std::function<void(bool)> DisplayModeCallback;

  // ---- Frames and times ----
  // Clamped to the range, then the start of the frame that holds it (table)
  // or the nearest frame start (rate), clamped again.
  std::int64_t SnapToFrame(std::int64_t time) const;
  // The frame that contains the time; 0 before the table or for a rate
  // without frames.
  std::int64_t FrameIndexAt(std::int64_t time) const;
  // The start of a frame: the table entry at the index kept inside the
  // table, or the index times the frame length, saturated; 0 for a rate
  // without frames.
  std::int64_t FrameToTime(std::int64_t frame) const;
  // The table branch of FrameIndexAt.
  static std::int64_t FrameIndexInTable(const std::vector<std::int64_t>& table, std::int64_t time);

  // ---- Value ----
  // The one path of user changes: snapped, stored (the field gets a time),
  // the value-changed callback when the time moved, and with commit the
  // committed callback always.
  void ApplyInteractiveValue(std::int64_t time, bool commit);
  // Programmatic set: snapped; on a change, or when the field had no time,
  // stored with a repaint and, with notify, the value-changed callback.
  void SetValue(std::int64_t time, bool notify);
  // Typed or automation text; see the .cpp for the grammar. A blank text
  // clears a field that allows clearing. False, with the invalid-text
  // callback, when the text is refused.
  bool SetValueFromText(std::wstring_view text, bool commit);
  // An automation client's set of a frame number: rounded to the nearest
  // whole frame (kept inside the 64-bit range), its start through SetValue
  // with notify, then the committed callback. A non-finite number is
  // ignored.
  void SetFrameFromAutomation(double frame);
  // The range in frames that automation offers: the frames of the minimum
  // and of the maximum.
  std::pair<std::int64_t, std::int64_t> FrameRange() const;
  // Drops the time (has value off, repaint, the cleared callback); nothing
  // when clearing is not allowed or the field has no time.
  void Clear();

  // ---- Display ----
  std::wstring DisplayText() const;
  // With a time in frame display "N frame" / "N frames"; else DisplayText.
  std::wstring AccessibleValueText() const;
  void ToggleFrameDisplay();
  void ToggleDisplayMode() { ToggleFrameDisplay(); }

  // ---- In-place editing ----
  void BeginTextEdit();
  bool IsEditing() const;
  const std::shared_ptr<TextBox>& Editor() const { return editor_; }

  // ---- Setters (no callback runs) ----
  // Stores the reduced rate and re-snaps the time; a rate with a zero part
  // stands for 24/1. A rate that cannot be reduced into 64 bits is refused
  // (false) and the field keeps its rate. True also when the rate is
  // unchanged.
  bool SetFrameRate(std::int64_t numerator, std::int64_t denominator);
  // Stores minimum and max(minimum, maximum); re-snaps and gives the field a
  // time.
  void SetRange(std::int64_t minimum, std::int64_t maximum);
  // Replaces the frame table (null or empty: the rate again) and re-snaps
  // the stored time without changing whether the field has one.
  void SetFrameTable(FrameTable table);
  void SetPlaceholder(std::wstring text);
  void SetEmptyText(std::wstring text) { SetPlaceholder(std::move(text)); }
  void SetFrameDisplay(bool frames);
  void SetClearingAllowed(bool allowed) { clearing_allowed_ = allowed; }
  void SetEmptyStart(std::optional<std::int64_t> start) { empty_start_ = start; }
  // The default time: where stepping and dragging start from while the
  // field has no time (without one, the minimum).
  void SetDefaultValue(std::int64_t time) { empty_start_ = time; }
  void SetCommitOnFocusLoss(bool commit) { commit_on_focus_loss_ = commit; }

  std::int64_t Value() const { return value_; }
  bool HasValue() const { return has_value_; }
  std::int64_t Minimum() const { return minimum_; }
  std::int64_t Maximum() const { return maximum_; }
  FrameRate Rate() const { return rate_; }
  bool ShowsFrames() const { return frame_display_; }
  const std::wstring& Placeholder() const { return placeholder_; }
  bool IsDragging() const { return dragging_; }
  // The time steps and drags start from: the value, else the empty start,
  // else the minimum.
  std::int64_t BaseTime() const;

  // ---- Element slots ----
  bool OnPointerLeave(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerWheel(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  bool OnPointerDoubleClick(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

 private:
  bool HasTable() const { return table_ && !table_->empty(); }
  // The stored rate, or a rate without frames when one frame does not fit
  // 64 bits.
  FrameRate ArithmeticRate() const;
  std::int64_t Clamped(std::int64_t time) const;
  // The start of frame (FrameIndexAt of the base time) + frames, saturated.
  std::int64_t FrameOfBasePlus(std::int64_t frames) const;
  // Snaps and stores; true when something changed.
  bool StoreSnapped(std::int64_t time);
  void NotifyChanged();
  void NotifyCommitted();
  void CloseEditor(bool refocus);
  void ResetWheel();
  bool CancelPress();

  std::shared_ptr<TextBox> editor_;
  std::int64_t value_ = 0;
  std::int64_t minimum_ = 0;
  std::int64_t maximum_ = INT64_MAX;
  FrameRate rate_{24, 1};
  FrameTable table_;
  bool frame_display_ = false;
  bool clearing_allowed_ = false;
  bool has_value_ = true;
  std::optional<std::int64_t> empty_start_;
  std::wstring placeholder_;
  bool commit_on_focus_loss_ = false;
  // The press: pressed, dragging, Ctrl held at the press, where, and the
  // base time at the press.
  bool pressed_ = false;
  bool dragging_ = false;
  bool ctrl_at_press_ = false;
  Point press_point_;
  std::int64_t start_time_ = 0;
  double wheel_remainder_ = 0;
  std::uint32_t wheel_modifiers_ = 0;
};

}  // namespace vx::ui
