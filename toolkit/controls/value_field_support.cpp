// The value fields' shared frame painter and in-place editor steps.
#include "toolkit/controls/value_field_support.h"

#include <cstdint>
#include <utility>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/element/element.h"

namespace vx::ui {

void PaintValueFieldFrame(Renderer& renderer, Element& field, bool active) {
  const bool enabled = field.IsEffectivelyEnabled();
  const bool hovered = field.IsHovered();
  const bool focus_shown = field.IsFocusVisible();
  std::uint16_t state = enabled ? 0 : kChromeDisabled;
  if (hovered) state |= kChromeHot;
  if (focus_shown) state |= kChromeFocused;
  if (active) state |= kChromePressed;
  const int fill = !enabled ? 112 : active ? 80 : hovered ? 64 : 96;
  const int stroke = !enabled ? 176 : focus_shown ? 160 : hovered ? 352 : 144;
  CurrentChromePainter().Paint(renderer, ChromeElement::Field,
                               {.Bounds = field.Bounds(),
                                .State = state,
                                .Fill = ThemeColorNumber(fill),
                                .Stroke = ThemeColorNumber(stroke),
                                .StrokeWidth = ThemeMetricNumber(enabled && focus_shown ? 1576 : 1572),
                                .Radius = ThemeMetricNumber(1648),
                                .Elevation = static_cast<std::uint8_t>(enabled && !active ? 1 : 0)});
}

void OpenFieldEditor(Element& field, TextBox& editor, std::wstring text) {
  editor.SetText(std::move(text));
  editor.SelectAll();
  editor.Invalidate(kDirtyPaint);
  editor.SetVisible(true);
  editor.Focus();
  field.Invalidate(kDirtyAll);
}

void CloseFieldEditor(Element& field, TextBox& editor, bool refocus) {
  editor.SetVisible(false);
  if (refocus) field.Focus();
  field.Invalidate(kDirtyAll);
}

void DetachEditorCallbacks(TextBox& editor) {
  editor.onFocusLost = nullptr;
  editor.onEscape = nullptr;
  editor.onSubmit = nullptr;
}

}  // namespace vx::ui
