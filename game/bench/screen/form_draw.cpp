// Drawing the form's items: each kind through its text-mode widget, in the
// row, label and key-text styles of the pass's panel palette.
#include <cassert>

#include "game/bench/screen/form.h"
#include "game/bench/screen/list_scroll.h"
#include "game/bench/screen/text_field.h"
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
  const CellRect& r = item.rect;
  switch (item.kind) {
    case FormItemKind::Slider:
      p.FillRect(r, row, U' ');
      p.PutMarkup(r.x + 1, r.y, item.label, label, label);
      break;
    case FormItemKind::Command:
      p.FillRect(r, row, U' ');
      p.PutMarkup(r.x + 1, r.y, item.label, label, label);
      if (!item.keyText.empty()) p.PutText(r.x + r.width - TextWidth(item.keyText) - 1, r.y, item.keyText, keyText);
      break;
    default: break;
  }
}

}  // namespace Vesk
