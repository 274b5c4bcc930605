// The push button (a focusable element with a label, an optional icon, a
// click callback, an optional toggle mode and primary and destructive looks)
// and the small square icon button derived from it: model, construction,
// activation, measuring, painting through the current chrome painter, and
// pointer, key and hover input. The owner configures a button through its
// public members.
#pragma once

#include <functional>
#include <string>

#include "toolkit/element/element.h"
#include "toolkit/element/motion.h"

namespace vx::ui {

class Button : public Element, public MotionTarget {
 public:
  // Focusable, padded by the theme's Spacing4 across and Spacing2 plus
  // Spacing1 down, with the theme's medium corner radius.
  explicit Button(std::wstring label);
  ~Button() override;

  // A button in a window's drag region takes the press.
  bool BlocksWindowDrag(Point point) override;
  // Steps the hover highlight; true while it still moves.
  bool Tick(double seconds) override;

  // When effectively enabled: a toggle button flips its state first, then
  // the click callback runs (so it sees the new state). Otherwise nothing.
  void Activate();
  // Replaces the label (even with the same text) and re-measures.
  void SetText(std::wstring text);
  // Stores the toggle mode; no repaint.
  void SetToggle(bool toggle) { ToggleMode = toggle; }
  // Drawn pressed: pressed inside, or toggled on in toggle mode.
  bool LooksPressed() const { return PressedInside || (ToggleMode && Toggled); }

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaintBackground(Renderer& renderer) override;
  void OnPaint(Renderer& renderer) override;
  void OnHoverChanged() override;
  // Enter and Space activate an enabled button.
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerLeave(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;

  // Owners change a look-affecting member only when it differs, then
  // invalidate the paint.
  std::function<void()> ClickCallback;
  std::wstring Label;
  // Static UTF-8 SVG text, not owned; null for none.
  const char* Icon = nullptr;
  bool Primary = false;
  // The accent becomes the theme's error colour.
  bool Destructive = false;
  bool ToggleMode = false;
  bool Toggled = false;
  // The primary pointer button went down on the button and is still held.
  bool PointerPressed = false;
  // Pointer pressed and inside the bounds: drawn pressed.
  bool PressedInside = false;
  // The focus ring shows even without keyboard focus cues.
  bool FocusRingForced = false;
  // Hover highlight amount, 0 to 1.
  AnimatedFloat Hover;
};

// A small square button, usually with an icon and no label.
class IconButton : public Button {
 public:
  // As a button, with the theme's small corner radius; `size` is the side of
  // the square in DIPs before UI scaling.
  IconButton(std::wstring label, float size);
  ~IconButton() override;

  // The square of the size at the UI scale.
  Size OnMeasure(const SizeConstraints& constraints) override;

  float SquareSize = 0;
};

}  // namespace vx::ui
