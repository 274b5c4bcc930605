// The cells and the focus frame of a colour picker's tag row.
#include "toolkit/controls/color_tag_row.h"

#include <algorithm>
#include <string>
#include <vector>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/format/color_text.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

// The gap the picker leaves after each cell.
constexpr float kCellGap = 3;

}  // namespace

ColorTagRow::ColorTagRow() {
  SetAccessibleName(L"Color tags", false);
  std::vector<Color> colours;
  std::vector<std::wstring> names;
  for (int tag = 1; tag <= kTagCount; ++tag) {
    colours.push_back(ColorTagColor(static_cast<ColorTag>(tag)));
    names.emplace_back(ColorTagName(static_cast<ColorTag>(tag)));
  }
  SetSwatches(std::move(colours));
  SetSwatchNames(std::move(names));
  SetSelection(0, false);
}

Rect ColorTagRow::CellBounds(int index) const {
  if (index < 0 || index >= kTagCount) return {};
  const Rect& b = Bounds();
  const float w = b.width / kTagCount;
  return {b.x + static_cast<float>(index) * w, b.y, std::max(w - kCellGap * UiScale(), 0.0f), b.height};
}

Rect ColorTagRow::AccessibleItemBounds(std::uint32_t index) { return CellBounds(static_cast<int>(index)); }

// The picker takes the pointer over the row.
Element* ColorTagRow::HitTest(Point) { return nullptr; }

// The picker paints the cells; the row frames the one under the keys.
void ColorTagRow::OnPaint(Renderer& renderer) {
  if (!IsFocusVisible()) return;
  const float s = UiScale();
  const Rect cell = CellBounds(Current());
  CurrentChromePainter().Paint(renderer, ChromeElement::FocusRing,
                               {.Bounds = {cell.x - s, cell.y - s, cell.width + 2 * s, cell.height + 2 * s},
                                .State = kChromeFocused,
                                .Fill = kNoColour,
                                .Stroke = ThemeColorNumber(theme_number::kFocusBorder),
                                .StrokeWidth = ThemeMetricNumber(theme_number::kFocusRingWidth),
                                .Radius = ThemeMetricNumber(theme_number::kRadiusSmall)});
}

}  // namespace vx::ui
