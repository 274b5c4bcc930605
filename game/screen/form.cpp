// The item form's pass (items, help, focus settling), its keys with Tab and
// spatial focus, hotkeys and activation, and its pointer handling.
#include "game/screen/form.h"

#include <algorithm>
#include <cmath>

#include "game/screen/list_scroll.h"
#include "game/screen/text_field.h"
#include "game/screen/virtual_keys.h"
#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "toolkit/element/element.h"

namespace Vesk {
namespace {

// Runs a form that is rebuilt on each pass: Begin clears the items, the Add methods list them
// again, and End settles the focus and draws them. Between passes the key and pointer handlers
// work on the items of the last pass and answer with a FormEvent. Focus, hover and press are kept
// as ids and not as pointers, which lets them outlive the rebuild; id 0 stands for none. Check
// boxes, radios and sliders only report what the user asked for, and the caller applies it and
// passes the new value next time, while lists and text fields are changed directly through their
// pointers.
bool CanHoldFocus(const FormItem& item) { return item.enabled && item.id != 0; }

// These kinds act when the button is released over them, not when it is pressed; Enter uses the
// same set to decide what it activates directly.
bool ActsOnRelease(FormItemKind kind) {
  return kind == FormItemKind::Button || kind == FormItemKind::CheckBox || kind == FormItemKind::Radio ||
         kind == FormItemKind::Command;
}

// An event built by default means that nothing happened for the caller to handle.
FormEvent Event(const FormItem& item, FormEventKind kind, std::int32_t delta = 0, float value = 0.0f) {
  return {.id = item.id, .kind = kind, .delta = delta, .value = value};
}

}  // namespace

void Form::Begin(Painter& painter, const BoxStyle& palette) {
  painter_ = &painter;
  style_ = &palette;
  // The origin and cell size are copied because End drops the painter, while CellOf still needs
  // them for pointer events that arrive between passes.
  originX_ = painter.grid->originX;
  originY_ = painter.grid->originY;
  cellWidth_ = painter.grid->cellWidth;
  cellHeight_ = painter.grid->cellHeight;
  // Only the items go. The focused, hovered and pressed ids stay and find their items again once
  // these are added under the same ids.
  items_.clear();
}

FormItem& Form::AddItem(std::uint32_t id, FormItemKind kind, const CellRect& rect, std::string_view label,
                        bool enabled) {
  FormItem& item = items_.emplace_back();
  item.id = id;
  item.kind = kind;
  item.rect = rect;
  item.label = std::string(label);
  item.enabled = enabled;
  // The hotkey comes from the label's markup. OnKey compares it with lower-case letters and
  // digits.
  item.hotkey = static_cast<std::uint32_t>(HotkeyOf(label));
  return item;
}

FormItem& Form::AddButton(std::uint32_t id, std::int32_t column, std::int32_t row, std::int32_t width,
                          std::string_view label, bool isDefault, bool enabled) {
  // A width below 1 asks for a fitted button: a label 6 cells wide gives 10 columns.
  if (width < 1) width = MarkupWidth(label) + 4;
  FormItem& item = AddItem(id, FormItemKind::Button, {column, row, width, 1}, label, enabled);
  item.isDefault = isDefault;
  return item;
}

FormItem& Form::AddCheckBox(std::uint32_t id, std::int32_t column, std::int32_t row, std::int32_t width,
                            std::string_view label, bool checked, bool enabled) {
  FormItem& item = AddItem(id, FormItemKind::CheckBox, {column, row, width, 1}, label, enabled);
  item.checked = checked;
  return item;
}

FormItem& Form::AddRadio(std::uint32_t id, std::int32_t column, std::int32_t row, std::int32_t width,
                         std::string_view label, bool selected, bool enabled) {
  FormItem& item = AddItem(id, FormItemKind::Radio, {column, row, width, 1}, label, enabled);
  item.checked = selected;
  return item;
}

FormItem& Form::AddSlider(std::uint32_t id, std::int32_t column, std::int32_t row, std::int32_t width,
                          std::string_view label, std::int32_t labelColumns, std::int32_t barWidth, float value,
                          std::string_view valueText, bool enabled) {
  FormItem& item = AddItem(id, FormItemKind::Slider, {column, row, width, 1}, label, enabled);
  item.sliderLabelColumns = labelColumns;
  // The bar begins one column after the label columns; SliderAt relies on this same layout to turn
  // a column into a value.
  item.sliderBarWidth = barWidth;
  item.sliderValue = value;
  item.valueText = std::string(valueText);
  return item;
}

FormItem& Form::AddCommand(std::uint32_t id, std::int32_t column, std::int32_t row, std::int32_t width,
                           std::string_view label, std::string_view keyText, bool enabled) {
  FormItem& item = AddItem(id, FormItemKind::Command, {column, row, width, 1}, label, enabled);
  item.keyText = std::string(keyText);
  return item;
}

FormItem& Form::AddScrollBar(std::uint32_t id, ListScroll& list, bool enabled) {
  FormItem& item = AddItem(id, FormItemKind::List, list.rect, "", enabled);
  // Only the pointer is kept, and keys and pointer events use it after the pass, so the list must
  // live until the next Begin clears the items. The rectangle, by contrast, is copied now, so
  // later changes to the list's place show only in the next pass.
  item.list = &list;
  return item;
}

FormItem& Form::AddTextField(std::uint32_t id, const CellRect& rect, TextField& field, bool enabled) {
  FormItem& item = AddItem(id, FormItemKind::TextField, rect, "", enabled);
  // As with a list, the field must outlive the pass, because OnKey edits it and OnPointerDown
  // moves its caret.
  item.textField = &field;
  return item;
}

void Form::SetHelp(std::string_view text) {
  // Belongs to the item added last, so it has to be called right after that item's Add; with no
  // items the text is dropped.
  if (!items_.empty()) items_.back().help = std::string(text);
}

void Form::End() {
  if (painter_ == nullptr) return;
  const FormItem* focused = Find(focusedId);
  // Focus is settled before drawing, since drawing asks which item is focused. An item that
  // vanished or was disabled gives way to the first one that can hold focus, or to 0 if there is
  // none.
  if (focused == nullptr || !focused->enabled) {
    const auto first = std::find_if(items_.begin(), items_.end(), CanHoldFocus);
    focusedId = first != items_.end() ? first->id : 0;
  }
  for (const FormItem& item : items_) DrawItem(item);
  const FormItem* hovered = Find(hoveredId);
  // Looked up again because the focus may just have moved.
  focused = Find(focusedId);
  // The item under the pointer wins over the focused one, and it may be disabled, so an item that
  // cannot be used can still explain itself. If neither has help, the status hint is left
  // untouched.
  if (hovered != nullptr && !hovered->help.empty()) {
    painter_->SetStatusHint(hovered->help);
  } else if (focused != nullptr && !focused->help.empty()) {
    painter_->SetStatusHint(focused->help);
  }
  painter_ = nullptr;
  style_ = nullptr;
}

const FormItem* Form::ItemAt(CellPoint cell) const {
  // Searched from the last item back, so where rectangles overlap the item added later gets the
  // pointer. Disabled items are found too, and callers check for that.
  for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
    if (CellInRect(it->rect, cell)) return &*it;
  }
  return nullptr;
}

const FormItem* Form::Find(std::uint32_t id) const {
  // Items with id 0 cannot be looked up, so they never count as focused, hovered or pressed.
  if (id == 0) return nullptr;
  const auto it = std::find_if(items_.begin(), items_.end(), [id](const FormItem& item) { return item.id == id; });
  return it != items_.end() ? &*it : nullptr;
}

const FormItem* Form::Focused() const {
  const FormItem* item = Find(focusedId);
  return item != nullptr && item->enabled ? item : nullptr;
}

CellPoint Form::CellOf(vx::Point position) const {
  // Floor, not truncation: with the origin at 10 and cells 8 wide, x = 9 gives -0.125 and so
  // column -1. Truncating would give 0 and make the strip beside the grid hit the first column.
  return {static_cast<std::int32_t>(std::floor((position.x - originX_) / cellWidth_)),
          static_cast<std::int32_t>(std::floor((position.y - originY_) / cellHeight_))};
}

void Form::StepFocus(Direction direction) {
  const auto n = static_cast<std::int32_t>(items_.size());
  if (n == 0) return;
  std::int32_t start = 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (focusedId != 0 && items_[static_cast<std::size_t>(i)].id == focusedId) {
      start = i;
      break;
    }
  }
  const std::int32_t step = direction == Direction::Forward ? 1 : -1;
  for (std::int32_t k = 1; k <= n; ++k) {
    // The second remainder keeps the index in range going backwards: with 4 items, from 0 by -1
    // gives -1, then 3. The count runs up to n, so the search ends back at the start and a lone
    // focusable item keeps the focus.
    const std::int32_t i = ((start + step * k) % n + n) % n;
    const FormItem& item = items_[static_cast<std::size_t>(i)];
    if (CanHoldFocus(item)) {
      focusedId = item.id;
      return;
    }
  }
}

FormEvent Form::Activate(const FormItem& item) {
  switch (item.kind) {
    case FormItemKind::Button:
    case FormItemKind::Command: return Event(item, FormEventKind::Activated);
    // The item's own checked state is not flipped here; the caller does that and passes it to the
    // next AddCheckBox.
    case FormItemKind::CheckBox: return Event(item, FormEventKind::Toggled);
    case FormItemKind::Radio: return Event(item, FormEventKind::OptionChosen);
    // Sliders, lists and text fields have nothing to activate, so Space or a hotkey on them gives
    // no event.
    default: return {};
  }
}

FormEvent Form::OnKey(const vx::ui::KeyEvent& event) {
  const std::uint32_t key = event.virtual_key;
  const bool ctrl = (event.modifiers & KeyMod::Ctrl) != 0;
  const bool shift = (event.modifiers & KeyMod::Shift) != 0;
  const bool alt = (event.modifiers & KeyMod::Alt) != 0;
  const FormItem* f = Focused();

  // The focused field or list takes its own keys first.
  if (f != nullptr && !ctrl && !alt) {
    if (f->kind == FormItemKind::TextField && f->textField != nullptr) {
      TextField& field = *f->textField;
      const std::string before = field.text;
      // A key the field takes ends here, even if it only moved the caret; the event is sent only
      // when the text differs. Keys it refuses go on to the rules below.
      if (field.OnKey(key)) return field.text != before ? Event(*f, FormEventKind::TextEdited) : FormEvent{};
    } else if (f->kind == FormItemKind::List && f->list != nullptr) {
      ListScroll& list = *f->list;
      // Up on the first row and Down on the last are passed on so that the focus can leave the
      // list; an empty list passes on both, as its last index is -1. Left, Right and keys outside
      // the range from PageUp to Down are not the list's either.
      const bool passOn = (key == Vk::Up && list.selected == 0) || (key == Vk::Down && list.selected >= list.count - 1) ||
                          key == Vk::Left || key == Vk::Right || key < Vk::PageUp || key > Vk::Down;
      if (!passOn) {
        const std::int32_t before = list.selected;
        list.OnKey(key);
        return list.selected != before ? Event(*f, FormEventKind::SelectionMoved, list.selected) : FormEvent{};
      }
    }
  }

  if (key == Vk::Tab) {
    StepFocus(shift ? Direction::Backward : Direction::Forward);
    return {};
  }
  // Comes before the general arrows, so Left and Right change the slider while Up and Down fall
  // through and move the focus.
  if (f != nullptr && f->kind == FormItemKind::Slider) {
    switch (key) {
      case Vk::Left: return Event(*f, FormEventKind::Stepped, -1);
      case Vk::Right: return Event(*f, FormEventKind::Stepped, +1);
      case Vk::Home: return Event(*f, FormEventKind::SliderSet, 0, 0.0f);
      case Vk::End: return Event(*f, FormEventKind::SliderSet, 0, 1.0f);
      default: break;
    }
  }
  switch (key) {
    case Vk::Up: MoveFocus(0, -1); return {};
    case Vk::Down: MoveFocus(0, 1); return {};
    case Vk::Left: MoveFocus(-1, 0); return {};
    case Vk::Right: MoveFocus(1, 0); return {};
    case Vk::Escape: return {.kind = FormEventKind::Cancel};
    case Vk::Space:
      return f != nullptr && f->kind != FormItemKind::TextField ? Activate(*f) : FormEvent{};
    case Vk::Enter: {
      if (f != nullptr && ActsOnRelease(f->kind)) return Activate(*f);
      // An empty list has no row to choose, so Enter there goes on to the default button.
      if (f != nullptr && f->kind == FormItemKind::List && f->list != nullptr && f->list->count >= 1) {
        return Event(*f, FormEventKind::ItemChosen, f->list->selected);
      }
      // Reached from a slider, a text field, an empty list or no focus at all: Enter then presses
      // the first default button that can hold focus.
      for (const FormItem& item : items_) {
        if (item.kind == FormItemKind::Button && item.isDefault && CanHoldFocus(item)) {
          return Event(item, FormEventKind::Activated);
        }
      }
      return {};
    }
    default: break;
  }

  // Hotkeys: letters and digits, never with Ctrl, and in a text field only
  // with Alt.
  const bool letter = key >= Vk::A && key <= Vk::Z;
  const bool digit = key >= Vk::Digit0 && key <= Vk::Digit9;
  if (!letter && !digit) return {};
  if (ctrl || (f != nullptr && f->kind == FormItemKind::TextField && !alt)) return {};
  // Letter keys carry upper-case codes and are lowered to match the stored hotkey: T is 84, and 84
  // - 65 + 97 = 116, which is t. Digit keys equal their characters already.
  const std::uint32_t wanted = letter ? key - Vk::A + 'a' : key;
  for (const FormItem& item : items_) {
    if (CanHoldFocus(item) && item.hotkey == wanted) {
      // Focus moves along with the hotkey, so for a slider or a list, which Activate ignores, the
      // hotkey serves as a jump to it.
      focusedId = item.id;
      return Activate(item);
    }
  }
  return {};
}

void Form::MoveFocus(std::int32_t dx, std::int32_t dy) {
  const FormItem* from = Find(focusedId);
  if (from == nullptr) {
    StepFocus(Direction::Forward);
    return;
  }
  const bool horizontal = dx != 0;
  const float sign = static_cast<float>(horizontal ? dx : dy);
  // Along: the centre of a span in pixels. Across: the span in cells.
  auto centre = [&](const CellRect& r) {
    return horizontal ? (static_cast<float>(r.x) + static_cast<float>(r.width) * 0.5f) * cellWidth_
                      : (static_cast<float>(r.y) + static_cast<float>(r.height) * 0.5f) * cellHeight_;
  };
  // A span runs from its first to its last cell, so that items on two
  // neighbouring rows (or columns) are a cell apart, not aligned: Right on
  // a row of radio choices stays on that row.
  auto spanStart = [&](const CellRect& r) { return horizontal ? r.y : r.x; };
  auto spanEnd = [&](const CellRect& r) { return horizontal ? r.y + r.height - 1 : r.x + r.width - 1; };
  const float acrossCell = horizontal ? cellHeight_ : cellWidth_;
  const CellRect origin = from->rect;
  const std::uint32_t originId = from->id;

  const FormItem* best = nullptr;
  float bestScore = 0.0f;
  const FormItem* aligned = nullptr;
  float alignedDistance = 0.0f;
  for (const FormItem& item : items_) {
    if (item.id == originId || !CanHoldFocus(item)) continue;
    // The sign makes distance positive in the direction pressed: with rows 16 pixels high, Up from
    // row 5 to row 2 is -48 times -1, so 48.
    const float d = (centre(item.rect) - centre(origin)) * sign;
    // Drops items behind the origin or level with it; the one pixel margin also absorbs rounding.
    if (!(d > 1.0f)) continue;
    // Zero or less means the spans share a cell. Two single rows, 5 and 6, give 6 - 5 = 1, so they
    // are not aligned for Left and Right.
    const std::int32_t gap = std::max(spanStart(item.rect), spanStart(origin)) -
                             std::min(spanEnd(item.rect), spanEnd(origin));
    const float penalty = static_cast<float>(std::max(gap, 0)) * acrossCell;
    // Sideways distance costs 2.2 times as much as distance ahead. With cells 8 by 16, an item one
    // row down and 3 cells aside scores 68.8, while one three rows down and 1 cell aside scores
    // 65.6 and wins.
    const float score = penalty * 2.2f + d;
    if (best == nullptr || score < bestScore) {
      best = &item;
      bestScore = score;
    }
    if (penalty == 0.0f && (aligned == nullptr || d < alignedDistance)) {
      aligned = &item;
      alignedDistance = d;
    }
  }
  // The nearest aligned item beats a better score. Only Up and Down settle for an item out of
  // line; Left and Right with nothing in line leave the focus where it is.
  if (aligned != nullptr) {
    focusedId = aligned->id;
  } else if (!horizontal && best != nullptr) {
    focusedId = best->id;
  }
}

FormEvent Form::SliderAt(const FormItem& item, std::int32_t column, bool dragging) {
  const std::int32_t barStart = item.rect.x + 1 + item.sliderLabelColumns;
  // A press on the label only focuses the slider. During a drag the same column counts and clamps
  // to 0, so the pointer may overshoot the bar.
  if (!dragging && column < barStart) return {};
  if (item.sliderBarWidth <= 0) return {};
  // With the rectangle at column 2 and 10 label columns the bar starts at 13; on a bar 20 wide,
  // column 18 gives 5 / 20 = 0.25.
  const float value = static_cast<float>(column - barStart) / static_cast<float>(item.sliderBarWidth);
  return Event(item, FormEventKind::SliderSet, 0, std::clamp(value, 0.0f, 1.0f));
}

FormEvent Form::OnPointerDown(vx::Point position, PointerButton button, std::uint32_t clickCount) {
  if (button == PointerButton::Secondary) return {.kind = FormEventKind::Cancel};
  // Cleared first, so that a press on empty space or a disabled item leaves no older press for
  // moves and releases to act on.
  pressedId = 0;
  const CellPoint cell = CellOf(position);
  const FormItem* item = ItemAt(cell);
  if (item == nullptr || !item->enabled) return {};
  focusedId = item->id;
  pressedId = item->id;
  switch (item->kind) {
    case FormItemKind::Slider: return SliderAt(*item, cell.column, false);
    case FormItemKind::TextField:
      if (item->textField != nullptr) {
        TextField& field = *item->textField;
        // The first visible character plus the cell offset, held within the text: with first at 3,
        // a click 4 cells in asks for 7, but a text of 5 characters puts the caret at its end.
        field.caret = std::clamp(field.first + (cell.column - item->rect.x), 0, field.Length());
      }
      return {};
    case FormItemKind::List: {
      if (item->list == nullptr) return {};
      ListScroll& list = *item->list;
      list.dragging = false;  // a new press ends any drag a lost release left behind
      // The scroll bar is tested before the rows, so pressing it scrolls without changing the
      // selection.
      if (list.OnScrollBar(cell)) {
        list.PressScrollBar(cell);
        return {};
      }
      const std::int32_t index = list.RowAt(cell);
      if (index < 0) return {};
      const std::int32_t before = list.selected;
      list.Select(index);
      // A second click reports the row as chosen whether or not the selection moved; the first
      // click has usually selected it already.
      if (clickCount >= 2) return Event(*item, FormEventKind::ItemChosen, index);
      return list.selected != before ? Event(*item, FormEventKind::SelectionMoved, list.selected) : FormEvent{};
    }
    default: return {};
  }
}

FormEvent Form::OnPointerMove(vx::Point position) {
  const CellPoint cell = CellOf(position);
  const FormItem* under = ItemAt(cell);
  // Updated before the press is looked at, so hover keeps following the pointer during a drag. End
  // uses it for the status hint.
  hoveredId = under != nullptr ? under->id : 0;
  const FormItem* pressed = Find(pressedId);
  if (pressed == nullptr || !pressed->enabled) return {};
  // Follows the pressed item and not the one under the pointer, so a drag goes on when the pointer
  // leaves the slider's row.
  if (pressed->kind == FormItemKind::Slider) return SliderAt(*pressed, cell.column, true);
  if (pressed->kind == FormItemKind::List && pressed->list != nullptr && pressed->list->dragging) {
    pressed->list->DragThumb(cell);
  }
  return {};
}

FormEvent Form::OnPointerUp(vx::Point position, PointerButton button) {
  if (button == PointerButton::Secondary) return {};
  const std::uint32_t id = pressedId;
  // Cleared before any early return below, so the press is over even if its item has gone or been
  // disabled since.
  pressedId = 0;
  const FormItem* pressed = Find(id);
  if (pressed == nullptr || !pressed->enabled) return {};
  if (pressed->kind == FormItemKind::List && pressed->list != nullptr) pressed->list->dragging = false;
  const FormItem* under = ItemAt(CellOf(position));
  // The release must land on the item that was pressed, so sliding off before letting go cancels
  // the click.
  if (under != nullptr && under->id == id && ActsOnRelease(under->kind)) return Activate(*under);
  return {};
}

bool Form::DrawsFocused(const FormItem& item) const {
  // Hiding the focus affects only the drawing: the item keeps the focus and still gets the keys.
  return item.enabled && item.id != 0 && item.id == focusedId && !focusHidden;
}

}  // namespace Vesk
