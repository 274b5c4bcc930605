// The keys to a colour picker's row of nine colour tags: a swatch row that
// is a Tab stop of its own over the cells the picker paints. Its keys
// (arrows wrapping, Home, End) apply a tag at once; each tag is an item
// named by its colour, the one under the keys the focus for assistive
// technology. The pointer stays the picker's.
#pragma once

#include "toolkit/controls/color_picker.h"

namespace vx::ui {

class ColorTagRow final : public SwatchPicker {
 public:
  static constexpr int kTagCount = 9;

  ColorTagRow();

  // The tag under the keys, 0 for tag 1 .. 8 for tag 9.
  int Current() const { return SelectedIndex(); }

  Rect AccessibleItemBounds(std::uint32_t index) override;
  Element* HitTest(Point point) override;
  void OnPaint(Renderer& renderer) override;

 private:
  // The cell of a tag, as the picker paints it.
  Rect CellBounds(int index) const;
};

}  // namespace vx::ui
