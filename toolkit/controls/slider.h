// The horizontal value slider (a track, a filled part up to the value and a
// round thumb; dragged, stepped by keys and the wheel, and reset to a default
// from its context menu or with the middle button) and the thin progress bar
// (a fraction that fills smoothly upward, or a sliding segment while the
// progress is indeterminate).
#pragma once

#include <cstdint>
#include <algorithm>
#include <functional>

#include "toolkit/controls/control_helpers.h"
#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"

namespace vx::ui {

class Slider : public Element {
 public:
  Slider();
  ~Slider() override;

  // Stores max(min(value, maximum), minimum) and repaints when it changed;
  // with notify the value-changed callback runs, also for an unchanged
  // value. A non-finite value changes nothing and calls nothing.
  void SetValue(float value, bool notify);
  // SetValue of minimum + fraction (clamped to 0..1) x the range.
  void SetNormalizedValue(float fraction, bool notify);
  // The drag rule: the pointer's place along the content bounds sets the
  // value; the value-changed callback runs even when nothing changed.
  void SetValueFromPointer(float x);
  void SetValueFromPoint(Point point) { SetValueFromPointer(point.x); }
  // A finite positive step is stored; anything else stores 0 (the automatic
  // step). False, changing nothing, for a non-finite step.
  bool SetStep(float step);
  // One key press or wheel notch: the step, else a twentieth of a positive
  // range, else 0; times 10 with Shift, then divided by 10 with Ctrl.
  float EffectiveStep(std::uint32_t modifiers) const;
  // Stores the default and enables Reset.
  void SetDefaultValue(float value);
  // Unless there is no default or the slider is not effectively enabled:
  // the default clamped to the range, then both callbacks; true.
  bool ResetToDefault();

  bool OnContextMenu(Point point) override;
  bool OnPointerLeave(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerWheel(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(float)> ValueChangedCallback;
  std::function<void(float)> ValueCommittedCallback;
  float Minimum = 0;
  float Maximum = 1;
  float Value = 0;
  float DragStartValue = 0;
  float Step = 0;
  float DefaultValue = 0;
  double WheelRemainder = 0;
  // Modifiers of the last precise wheel event: bit 0 Shift, bit 1 Ctrl.
  std::uint32_t WheelModifiers = 0;
  bool HasDefault = false;
  bool Dragging = false;

 private:
  // The value clamped to the range (the minimum wins over the maximum).
  float Clamped(float value) const { return std::max(std::min(value, Maximum), Minimum); }
  // Stores a clamped value and repaints when it changed.
  void Store(float value);
  void NotifyChanged();
  void NotifyCommitted();
  void ResetWheel();
};

class ProgressBar : public Element, public MotionTarget {
 public:
  ProgressBar();
  ~ProgressBar() override;

  // The fraction clamped to 0..1 (NaN gives 1). A decrease shows at once; an
  // increase animates the shown value. Nothing when unchanged.
  void SetValue(float fraction);
  // Nothing when unchanged; otherwise restarts the sweep and joins or leaves
  // the motion registry.
  void SetIndeterminate(bool indeterminate);
  // Joins the motion registry while indeterminate, visible and with motion
  // on; leaves it otherwise. Painting calls it.
  void UpdateAnimation();
  void UpdateMotion() { UpdateAnimation(); }

  bool Tick(double seconds) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

  float Value = 0;
  AnimatedFloat Shown;
  bool Indeterminate = false;
  float Phase = 0;
  // Theme colour number of the fill.
  int FillColor = 208;

 private:
  bool Sweeps() const;
};

}  // namespace vx::ui
