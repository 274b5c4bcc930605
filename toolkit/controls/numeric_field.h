// The numeric field: a framed single-line entry for a real number, with an
// optional label at its left, the value printed at a fixed number of
// decimals with an optional unit, and a pair of stepper buttons at its right.
// The value changes by dragging over the box, the steppers, the arrow and
// page keys, the wheel, typing into an in-place text box, and a reset to a
// default. Also the drag-to-change arithmetic (ValueDrag) that other value
// controls may use. Everything runs on the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/element/element.h"

namespace vx::ui {

class TextBox;

// 10 with Shift, else 0.1 with Ctrl, else 1.
double DragModifierFactor(std::uint32_t modifiers);

// Typed numbers. Both take the whole text, white space (iswspace) allowed
// around it, and refuse an empty text, trailing text and a value out of
// range.
//   real    = what the C library's wcstod reads: ["+" | "-"] digits ["."
//             digits] [("e" | "E") ["+" | "-"] digits], or "0x" and
//             hexadecimal digits with a "p" exponent; the program keeps the
//             "C" numeric locale, so the decimal point is "."
// (a finite result only: "inf" and "nan" are refused, "12,5" and a value
// that overflows or underflows too).
std::optional<double> ParseRealText(std::wstring_view text);
//   integer = ["+" | "-"] digit {digit}      a signed 64-bit value, locale-free
std::optional<std::int64_t> ParseIntegerText(std::wstring_view text);

// The drag-to-change state of a value control: armed by a press on the
// control's body, dragging once the pointer has left the 3-DIP threshold
// (scaled), measured along x only.
struct ValueDrag {
  bool active = false;
  bool dragging = false;
  float press_x = 0;
  float press_y = 0;
  double value_at_press = 0;

  // Arms the drag at a press.
  void Begin(Point press, double value);
  void Clear() { *this = ValueDrag{}; }
  // Nothing while not active or still inside the threshold; else the value
  // at press + dx x max(sensitivity, 0) x factor, clamped to the span of the
  // two bounds.
  std::optional<double> LinearValue(Point p, std::uint32_t modifiers, double sensitivity, double a, double b);
  // LinearValue, pulled to the snap value when it lies in the span, Alt is
  // not held and the result is within four DIPs' worth of drag of it.
  std::optional<double> SnappedValue(Point p, std::uint32_t modifiers, double sensitivity, double a, double b,
                                     std::optional<double> snap);
  // Equal distances multiply the value by equal ratios; linear when a bound,
  // the value at press or the sensitivity is not positive.
  std::optional<double> LogarithmicValue(Point p, std::uint32_t modifiers, double sensitivity, double a, double b);
};

class NumericField : public Element {
 public:
  NumericField();
  ~NumericField() override;

  // ---- Owner callbacks ----
  // The new value, after a user change (every drag step) or a notifying
  // SetValue changed it.
  std::function<void(double)> ValueChangedCallback;
  // The current value, once when a user action ends (a key, wheel or stepper
  // step, the end of a drag, an accepted edit, a reset), changed or not.
  std::function<void(double)> ValueCommittedCallback;
  // Typed text that is not a number.
  std::function<void()> InvalidTextCallback;
  // Escape in the in-place editor.
  std::function<void()> EditCancelledCallback;

  // ---- Value ----
  // Programmatic set: NaN is ignored; the value is clamped (the minimum wins
  // over the maximum), not snapped; on a change a repaint and, with notify,
  // the value-changed callback.
  void SetValue(double value, bool notify);
  // The one path of user changes: snapped, clamped, the value-changed
  // callback on a change, and with commit the committed callback always.
  // NaN changes nothing.
  void ApplyInteractiveValue(double value, bool commit);
  // With a positive increment and a finite value: minimum + k x increment,
  // k the nearest whole number of increments from the minimum (halves away
  // from zero) kept inside the range; otherwise the value.
  double SnapToIncrement(double value) const;
  // The editor's text as a finite number, white space allowed around it;
  // nothing for trailing text, an empty text, a value out of range, an
  // infinity or NaN (read as ParseRealText reads it: "12,5" is not a number).
  std::optional<double> ParseText() const;
  // The value at the field's decimals (0 to 17).
  std::wstring FormatValue() const;
  // FormatValue, then one space and the unit from its first visible
  // character when the unit has one.
  std::wstring AccessibleValueText() const;
  // An automation client's set: a finite value through SetValue with
  // notify, then the committed callback; anything else is ignored.
  void SetValueFromAutomation(double value);
  // The painted value: FormatValue, then " " and the unit as stored.
  std::wstring DisplayText() const;

  // ---- In-place editing ----
  // When enabled and the editor is hidden: the formatted value, all
  // selected, shown and focused.
  void BeginTextEdit();
  // Ends editing. With apply, a text that is not a number keeps the editor
  // open with all its text selected, calls the invalid-text callback and
  // gives false; a number is applied with commit. Then the editor is hidden
  // and, with refocus, the field focused. False when the editor is hidden.
  bool CommitTextEdit(bool apply, bool refocus);
  bool IsEditing() const;
  const std::shared_ptr<TextBox>& Editor() const { return editor_; }

  // ---- Reset ----
  // Unless there is no default or the field is disabled: closes the editor,
  // applies the default with commit; true.
  bool ResetToDefault();

  // ---- Setters ----
  // Stores minimum and max(minimum, maximum); a value that is not NaN is
  // clamped into the new range (repaint when it moved). No callback.
  void SetRange(double minimum, double maximum);
  // The step; 1 for anything that is not a positive number.
  void SetStep(double step);
  // A finite positive increment, else 0; whether the argument was finite.
  bool SetSnapIncrement(double increment);
  // Stores the reset target and enables the reset.
  void SetDefaultValue(double value);
  // The value a drag sticks to near it (the detent); ClearDetent empties it.
  void SetSnapValue(double value);
  void ClearDetent() { detent_.reset(); }
  void SetDecimals(std::int32_t decimals);
  // The unit drawn after the value.
  void SetSuffix(std::wstring unit);
  void SetLabel(std::wstring label);
  // DIPs kept for the label (0: its measured width).
  void SetLabelWidth(float width);
  void SetSteppersShown(bool shown);
  void SetCommitOnFocusLoss(bool commit) { commit_on_focus_loss_ = commit; }

  double Value() const { return value_; }
  double Minimum() const { return minimum_; }
  double Maximum() const { return maximum_; }
  double Step() const { return step_; }
  double SnapIncrement() const { return snap_increment_; }
  std::optional<double> Detent() const { return detent_; }
  bool HasDefault() const { return has_default_; }
  std::int32_t Decimals() const { return decimals_; }
  const std::wstring& Unit() const { return unit_; }
  const std::wstring& Label() const { return label_; }
  std::int32_t HoveredStepper() const { return hovered_part_; }
  std::int32_t PressedStepper() const { return pressed_part_; }
  const ValueDrag& Drag() const { return drag_; }

  // ---- Geometry ----
  // The label column: empty without a label.
  Rect LabelRect() const;
  // The stepper column at the right edge of the arranged bounds; empty when
  // the steppers are hidden or the field has no area.
  Rect StepperColumnRect() const;
  // The upper (direction 1 or more) or lower (below 0) button; empty for 0.
  Rect StepperButtonRect(std::int32_t direction) const;
  // 1 on the upper button, -1 on the lower one, else 0.
  std::int32_t StepperAt(Point point) const;
  Rect StepperBounds() const { return StepperColumnRect(); }
  Rect StepperButtonBounds(std::int32_t part) const { return StepperButtonRect(part); }
  std::int32_t StepperPartAt(Point point) const { return StepperAt(point); }
  // The drag value of a pointer position with the field's step and range.
  std::optional<double> DragValueAt(Point point, std::uint32_t modifiers);

  // ---- Element slots ----
  bool OnPointerLeave(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerWheel(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  bool OnPointerDoubleClick(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  void OnLostFocus() override;
  bool OnContextMenu(Point point) override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  Size MinimumSize() override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

 private:
  double Clamped(double value) const;
  void Store(double value);
  void NotifyChanged();
  void NotifyCommitted();
  void CloseEditor(bool refocus);
  void ResetWheel();
  float LabelPartWidth() const;
  float StepperPartWidth() const;
  void PaintSteppers(Renderer& renderer, bool enabled);

  std::shared_ptr<TextBox> editor_;
  double value_ = 0;
  double minimum_ = -1e9;
  double maximum_ = 1e9;
  double step_ = 1;
  double snap_increment_ = 0;
  double default_value_ = 0;
  bool has_default_ = false;
  std::optional<double> detent_;
  std::int32_t decimals_ = 2;
  float label_width_ = 0;
  std::wstring unit_;
  std::wstring label_;
  ValueDrag drag_;
  bool steppers_shown_ = true;
  bool commit_on_focus_loss_ = false;
  std::int32_t hovered_part_ = 0;
  std::int32_t pressed_part_ = 0;
  bool pressed_part_under_pointer_ = false;
  double wheel_remainder_ = 0;
  std::uint32_t wheel_modifiers_ = 0;
};

}  // namespace vx::ui
