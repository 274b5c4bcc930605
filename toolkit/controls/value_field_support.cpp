// The value fields' shared frame painter and in-place editor steps.
#include "toolkit/controls/value_field_support.h"

#include <cstdint>
#include <utility>

#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/element/element.h"

namespace vx::ui {

// Draws the box around a value field and switches its in-place editor on and off. The painter
// turns the element's enabled, hover and focus states and the caller's active flag into chrome
// state bits, theme colours and sizes. The open and close steps work on an editor and field owned
// by the caller and keep no state of their own, so the editor's visibility records whether editing
// is on.
void PaintValueFieldFrame(Renderer& renderer, Element& field, bool active) {
  const bool enabled = field.IsEffectivelyEnabled();
  const bool hovered = field.IsHovered();
  const bool focus_shown = field.IsFocusVisible();
  std::uint16_t state = enabled ? 0 : kChromeDisabled;
  // Hover and focus bits are set even on a disabled field, whereas the colours below test disabled
  // first.
  if (hovered) state |= kChromeHot;
  if (focus_shown) state |= kChromeFocused;
  if (active) state |= kChromePressed;
  const int fill = !enabled  ? theme_number::kControlBackground
                   : active  ? theme_number::kSelectionBackground
                   : hovered ? theme_number::kHoverBackground
                             : theme_number::kFieldBackground;
  // Focus outranks hover here, so a focused field keeps its focus border under the pointer.
  const int stroke = !enabled      ? theme_number::kBorderDisabled
                     : focus_shown ? theme_number::kFocusBorder
                     : hovered     ? theme_number::kTextMuted
                                   : theme_number::kBorder;
  CurrentChromePainter().Paint(renderer, ChromeElement::Field,
                               {.Bounds = field.Bounds(),
                                .State = state,
                                .Fill = ThemeColorNumber(fill),
                                .Stroke = ThemeColorNumber(stroke),
                                .StrokeWidth = ThemeMetricNumber(enabled && focus_shown ? theme_number::kFocusRingWidth
                                                                                        : theme_number::kBorderWidth),
                                .Radius = ThemeMetricNumber(theme_number::kRadiusSmall),
                                .Elevation = static_cast<std::uint8_t>(enabled && !active ? 1 : 0)});
}

void OpenFieldEditor(Element& field, TextBox& editor, std::wstring text) {
  // The text is set and selected before the editor appears, and the editor is visible before it is
  // asked to take focus.
  editor.SetText(std::move(text));
  editor.SelectAll();
  editor.Invalidate(kDirtyPaint);
  editor.SetVisible(true);
  editor.Focus();
  field.Invalidate(kDirtyAll);
}

void CloseFieldEditor(Element& field, TextBox& editor, bool refocus) {
  // Hiding comes before the focus change, so a focus-lost callback that tests visibility sees
  // editing as already over.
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
