// Drawing the form's items: each kind through its text-mode widget, in the
// row, label and key-text styles of the pass's panel palette.
#include <cassert>

#include "game/screen/form.h"
#include "game/screen/list_scroll.h"
#include "game/screen/text_field.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"

namespace Vesk {

void Form::DrawItem(const FormItem& item) {
  assert(painter_ != nullptr && style_ != nullptr);
  Painter& p = *painter_;
  const BoxStyle& palette = *style_;
  const bool focused = DrawsFocused(item);
  // Focused rows take the selection, disabled rows the disabled style.
  const CellStyle& row = focused ? palette.selection : item.enabled ? palette.body : palette.disabled;
  // A focused or disabled row keeps its own colours for labels and key texts.
  const bool plainRow = focused || !item.enabled;
  const CellStyle& label = plainRow ? row : palette.label;
  const CellStyle& keyText = plainRow ? row : palette.dim;
  // The marked letter of a label is underlined, in the hotkey colour on the
  // label's own background: the colour alone can be the label's (the classic
  // window's yellow) or too near it to see. A focused row underlines it in
  // its own colours, since the letter still acts there; a disabled row's
  // does not, and stays plain.
  const CellStyle hotkey = !item.enabled ? row
                           : focused     ? CellStyle{row.foreground, row.background, true}
                                         : CellStyle{palette.hotkey.foreground, label.background, true};
  const CellRect& r = item.rect;
  switch (item.kind) {
    case FormItemKind::Button: {
      ButtonState state = ButtonState::None;
      if (item.isDefault) state = state | ButtonState::Default;
      if (focused) state = state | ButtonState::Focused;
      if (item.id != 0 && item.id == pressedId && item.id == hoveredId) state = state | ButtonState::Pressed;
      if (!item.enabled) state = state | ButtonState::Disabled;
      p.DrawMenuItem(r.x, r.y, r.width, item.label, state, palette);
      break;
    }
    case FormItemKind::CheckBox:
      p.DrawCheckBox(r.x, r.y, r.width, item.label,
                     {.checked = item.checked, .focused = focused, .enabled = item.enabled}, palette);
      break;
    case FormItemKind::Radio:
      p.DrawRadioButton(r.x, r.y, r.width, item.label,
                        {.checked = item.checked, .focused = focused, .enabled = item.enabled}, palette);
      break;
    case FormItemKind::Slider:
      p.FillRect(r, row, U' ');
      p.PutMarkup(r.x + 1, r.y, item.label, label, hotkey);
      p.DrawSlider(r.x + item.sliderLabelColumns + 1, r.y, item.sliderBarWidth, item.sliderValue, item.valueText, row);
      break;
    case FormItemKind::Command:
      p.FillRect(r, row, U' ');
      p.PutMarkup(r.x + 1, r.y, item.label, label, hotkey);
      if (!item.keyText.empty()) p.PutText(r.x + r.width - TextWidth(item.keyText) - 1, r.y, item.keyText, keyText);
      break;
    case FormItemKind::List:
      // The rows are the owner's to draw; the form draws the bar when it shows.
      if (item.list != nullptr && item.list->barShown) {
        const ListScroll& list = *item.list;
        p.DrawScrollBar(r.x + r.width - 1, r.y, r.height, list.count, r.height, list.first, palette,
                        BarOrientation::Vertical);
      }
      break;
    case FormItemKind::TextField:
      if (item.textField != nullptr) {
        TextField& field = *item.textField;
        field.ScrollToCaret(r.width);
        p.DrawTextField(r, field.text, field.caret, field.first, focused ? FieldFocus::Focused : FieldFocus::Unfocused);
      }
      break;
  }
}

}  // namespace Vesk
