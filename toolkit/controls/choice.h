// The choice controls: the check box (a box with a label that toggles), the
// radio button (a circle with a label that the user can only turn on; the
// owner keeps the group) and the segmented control (a row of equal-width
// segments of which one is selected). Each measures, paints through the
// current chrome painter and takes pointer and key input.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/element/element.h"

namespace vx::ui {

// What the check box and the radio button share: a label to the right of a
// square or circle, the checked state with its change callback, measuring,
// the label's painting, keys and the press gesture.
class CheckableControl : public Element {
 public:
  ~CheckableControl() override;

  // What Space, Enter and a completed click do.
  virtual void Activate() = 0;

  Size OnMeasure(const SizeConstraints& constraints) override;
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerLeave(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;

  std::function<void(bool)> ChangeCallback;
  std::wstring Label;
  bool Checked = false;
  // The primary pointer button went down on the control and is still held.
  bool PointerPressed = false;
  // Pointer pressed and inside the bounds.
  bool PressedInside = false;

 protected:
  // Focusable.
  explicit CheckableControl(std::wstring label);
  // Chrome state bits of the frame and mark.
  std::uint16_t StateBits(bool enabled) const;
  // The square of the box or circle at the left edge, vertically centred.
  Rect MarkBox() const;
  // The label, then the focus ring or, when disabled, the disabled effect.
  void PaintLabel(Renderer& renderer, bool enabled);
  // Calls the change callback with the state.
  void NotifyChanged();
};

class CheckBox : public CheckableControl {
 public:
  explicit CheckBox(std::wstring label);
  ~CheckBox() override;

  // When effectively enabled: flips the state, repaints and calls the change
  // callback with the new state.
  void Toggle();
  void Activate() override { Toggle(); }
  void OnPaint(Renderer& renderer) override;
};

class RadioButton : public CheckableControl {
 public:
  explicit RadioButton(std::wstring label);
  ~RadioButton() override;

  // Turns the button on (repaint, change callback with true); a checked
  // button stays as it is and calls nothing. Never unchecks.
  void Check();
  void Activate() override { Check(); }
  void OnPaint(Renderer& renderer) override;
};

class SegmentedControl : public Element {
 public:
  using SegmentPainter =
      std::function<void(Renderer&, int, const Rect&, const std::wstring&, const Color&, float)>;

  explicit SegmentedControl(std::vector<std::wstring> segments);
  ~SegmentedControl() override;

  // Nothing when equal; otherwise replaces the labels, clamps the selection
  // (-1 without segments), forgets the pointer state and re-measures. No
  // callback.
  void SetSegments(std::vector<std::wstring> segments);
  // -1 for a negative index or no segments, else the index up to the last;
  // repaints on a change; no callback.
  void SetSelectedIndex(int index);
  // False for an index outside the segments. Otherwise selects it (repaint on
  // a change) and calls the selection callback when it differs from the
  // previous selection; true.
  bool SelectSegment(int index);
  // The segment under a point of the bounds (right and bottom edges outside),
  // or -1.
  int SegmentAt(Point point) const;
  // Segment i of the bounds; the last one ends at the right edge. Empty for a
  // bad index.
  Rect SegmentBounds(int index) const;
  // count x (widest bold label + 2 x the large spacing); 0 for no labels.
  float NaturalWidth(const std::vector<std::wstring>& labels) const;
  // Forgets the pressed segment and clears the element's pressed flag.
  void ClearPressed();
  // Paints one segment's frame: kind 3 for pressed or selected state bits,
  // else kind 2, inset by the border width.
  void PaintSegmentHighlight(Renderer& renderer, int index, std::uint16_t state, const Color& fill);

  // Automation's view of the segments as items.
  std::wstring ItemName(int index) const;
  bool IsItemSelected(int index) const;
  void SelectItem(int index);
  Rect ItemBounds(int index) const;

  Size OnMeasure(const SizeConstraints& constraints) override;
  Size MinimumSize() override;
  void OnPaintBackground(Renderer& renderer) override;
  void OnPaint(Renderer& renderer) override;
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerLeave(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  std::uint32_t AccessibleItemCount() override;
  std::wstring AccessibleItemName(std::uint32_t index) override;
  bool IsAccessibleItemSelectable(std::uint32_t index) override;
  Rect AccessibleItemBounds(std::uint32_t index) override;
  bool SelectAccessibleItem(std::uint32_t index) override;
  bool IsAccessibleItemSelected(std::uint32_t index) override;

  std::function<void(int)> SelectionCallback;
  // When set, draws each segment's label instead of the stock text.
  SegmentPainter SegmentContent;
  std::vector<std::wstring> Segments;
  int Selected = -1;
  int Hovered = -1;
  int Pressed = -1;
  int PressedHover = -1;

 private:
  int Count() const { return static_cast<int>(Segments.size()); }
};

}  // namespace vx::ui
