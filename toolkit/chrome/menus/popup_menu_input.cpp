// The popup menu's input: activation, keys, characters with mnemonics and
// type-ahead, pointer presses, moves and releases over rows, swatches and
// scroll arrows, and the wheel.
#include <cwctype>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "platform/win32/desktop.h"
#include "platform/win32/types.h"
#include "toolkit/chrome/menus/menu_seams.h"
#include "toolkit/chrome/menus/popup_menu.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {

// Turns key, character, pointer and wheel events into highlight changes, scrolling, chosen
// commands, submenu requests and closing. Keys, mnemonics and releases over plain rows meet in
// Activate, while a release over a swatch row reports its command directly. Pointer handling tests
// the scroll arrows before the rows, and the press, move and release handlers share pointer_down_,
// arrow_pressed_, hover_arrow_ and pressed_, so a press can slide to another row and count where
// it ends. Where a command is reported, OnChosen runs before Close.
constexpr std::int64_t kTypeAheadMs = 900;

wchar_t Mnemonic(const MenuItem& item) { return MarkedMnemonic(item.translate ? Translate(item.text) : item.text); }

std::wstring Lowered(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
  return text;
}

// Wheel lines per notch; the all-ones answer asks for a page of rows.
float WheelLinesPerNotch(float viewport_height, float row_height) {
  // The answer is 3 lines when the system call fails. For the page setting, a viewport of 300 with
  // rows of 30 gives 10, and a viewport shorter than a row still gives 1.
  win32::UINT lines = 3;
  if (!win32::SystemParametersInfoW(win32::SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
  if (lines == 0xFFFFFFFFu) return std::max(viewport_height / row_height, 1.0f);
  return static_cast<float>(lines);
}

}  // namespace

wchar_t MarkedMnemonic(std::wstring_view text) {
  // Comparing i + 1 with the size keeps text[i + 1] in range, also for an empty text. A doubled
  // "&" is skipped as a pair, so "R&&&D" steps over the first two and marks "d".
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != L'&') continue;
    if (text[i + 1] == L'&') {
      ++i;
      continue;
    }
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[i + 1])));
  }
  return 0;
}

// Separators, disabled rows and an index of -1 are expected to stop at IsSelectable, so callers
// may pass highlighted_ unchecked. A row without children reports a command and closes the menu; a
// row with children goes to the owner's OnOpenSubmenu, or to a nested popup when no such callback
// is set.
void PopupMenu::Activate(int index, bool by_keyboard) {
  if (!IsSelectable(index)) return;
  const MenuItem& item = items_[static_cast<std::size_t>(index)];
  if (item.children.empty()) {
    int command = item.id;
    // Swatch commands count up from the row's id: id 100 with selected swatch 2 reports 102. A
    // selection of 0 or below reports the id itself, which is also the first swatch's command.
    if (!item.swatches.empty() && item.selected_swatch >= 1) command += item.selected_swatch;
    if (OnChosen) OnChosen(command);
    Close();
    return;
  }
  if (OnOpenSubmenu) {
    OnOpenSubmenu(index, by_keyboard);
    return;
  }
  if (!WindowOf()) return;
  // Rows may not be laid out yet, in which case an empty rectangle stands in; row is a copy either
  // way.
  const Rect& row = rows_.size() > static_cast<std::size_t>(index) ? rows_[static_cast<std::size_t>(index)] : Rect{};
  // The callback may run after this menu is gone, so it holds a weak reference and does nothing
  // when the lock fails. An id of 0 leaves this menu open.
  std::weak_ptr<Element> weak = weak_from_this();
  ShowPopupMenu({row.x + row.width, row.y}, item.children,
                [weak](int id) {
                  if (id == 0) return;
                  auto self = std::static_pointer_cast<PopupMenu>(weak.lock());
                  if (!self) return;
                  if (self->OnChosen) self->OnChosen(id);
                  self->Close();
                },
                0, Rect{});
  // The nested session released the pointer: a menu still open takes it back.
  const std::shared_ptr<Element> self = weak.lock();
  if (self && open_ && WindowOf()) WindowOf()->TakePointerCapture();
}

bool PopupMenu::OnKeyDown(const KeyEvent& event) { return HandleKey(event); }

// The return value tells whether the key was used. A closed menu uses none, and Left closes the
// menu when the owner has no neighbour to move to.
bool PopupMenu::HandleKey(const KeyEvent& event) {
  if (!open_) return false;
  switch (static_cast<int>(event.virtual_key)) {
    case win32::VK_RETURN:
    case win32::VK_SPACE:
      Activate(highlighted_, true);
      return true;
    case win32::VK_ESCAPE:
      Close();
      return true;
    case win32::VK_END:
      SetHighlight(FindSelectable(0, -1), false);
      return true;
    case win32::VK_HOME:
      SetHighlight(FindSelectable(-1, 1), false);
      return true;
    case win32::VK_LEFT:
      if (!OnNeighbour || !OnNeighbour(-1)) Close();
      return true;
    case win32::VK_UP:
      // With nothing highlighted, -1 is raised to 0, so Up makes the same search as End.
      SetHighlight(FindSelectable(std::max(highlighted_, 0), -1), false);
      return true;
    case win32::VK_RIGHT:
      if (highlighted_ >= 0 && static_cast<std::size_t>(highlighted_) < items_.size() &&
          !items_[static_cast<std::size_t>(highlighted_)].children.empty()) {
        Activate(highlighted_, true);
        return true;
      }
      return OnNeighbour ? OnNeighbour(1) : true;
    case win32::VK_DOWN:
      SetHighlight(FindSelectable(highlighted_, 1), false);
      return true;
    default:
      return false;
  }
}

bool PopupMenu::OnChar(const KeyEvent& event) {
  if (!open_ || event.character < 32) return false;
  // A character taken here returns before the clock is read, so it neither extends nor resets the
  // type-ahead text.
  if ((event.modifiers & kModAlt) && OnAltCharacter && OnAltCharacter(event.character)) return true;
  const std::int64_t now = MenuClockMilliseconds();
  // A pause of more than 900 ms starts a new word; exactly 900 ms still continues the old one.
  if (now - static_cast<std::int64_t>(type_ahead_time_) > kTypeAheadMs) type_ahead_.clear();
  type_ahead_time_ = static_cast<std::uint64_t>(now);
  const wchar_t c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(event.character)));

  const int count = static_cast<int>(items_.size());
  for (int i = 0; i < count; ++i) {
    // Mnemonics win over type-ahead and need no Alt. If two rows mark the same letter, the first
    // selectable one is activated. An unmarked row yields 0, which cannot match because control
    // characters were turned away above.
    if (IsSelectable(i) && Mnemonic(items_[static_cast<std::size_t>(i)]) == c) {
      SetHighlight(i, false);
      Activate(i, true);
      return true;
    }
  }

  // Repeating a single letter leaves the text at that letter, so "s", "s" steps through the rows
  // starting with "s", while "s", "a" searches for "sa".
  if (type_ahead_ != std::wstring(1, c)) type_ahead_.push_back(c);
  for (int step = 1; step <= count; ++step) {
    // The search begins after the highlighted row and wraps, reaching that row last. With 5 rows
    // and row 3 highlighted the order is 4, 0, 1, 2, 3; with no highlight it is 0 to 4. An empty
    // menu skips the loop, so there is no division by zero.
    const int i = ((highlighted_ < 0 ? -1 : highlighted_) + step) % count;
    if (IsSelectable(i) && Lowered(ItemLabel(items_[static_cast<std::size_t>(i)])).starts_with(type_ahead_)) {
      SetHighlight(i, false);
      break;
    }
  }
  return true;
}

bool PopupMenu::OnPointerDown(const PointerEvent& event) {
  if (event.button != 1) return false;
  const int arrow = ArrowAt(event.position);
  if (arrow != 0) {
    if (hover_arrow_ != arrow) {
      hover_arrow_ = arrow;
      Invalidate(kDirtyPaint);
    }
    ScrollSteps(arrow, 1);
    pointer_down_ = true;
    // Remembered until release, so letting go over a row after pressing an arrow does not activate
    // that row.
    arrow_pressed_ = true;
    ClearHighlight();
    return true;
  }
  const int row = ItemAt(event.position);
  if (row >= 0) {
    pointer_down_ = true;
    SetHighlight(row, true);
    PressRow(highlighted_);
    Invalidate(kDirtyPaint);
    return true;
  }
  Close();
  return true;
}

bool PopupMenu::OnPointerMove(const PointerEvent& event) { return TrackPointer(event); }

bool PopupMenu::TrackPointer(const PointerEvent& event) {
  const int arrow = ArrowAt(event.position);
  if (arrow != hover_arrow_) {
    hover_arrow_ = arrow;
    // Scrolls one row only on entering an arrow; further moves over the same arrow find
    // hover_arrow_ unchanged.
    if (arrow != 0) ScrollSteps(arrow, 1);
    Invalidate(kDirtyPaint);
  }
  if (arrow != 0) {
    if (highlighted_ != -1) {
      highlighted_ = -1;
      Invalidate(kDirtyPaint);
    }
    if (pointer_down_) PressRow(-1);
    return true;
  }
  SetHighlight(ItemAt(event.position), true);
  // While the button is held the pressed look follows the highlight from row to row.
  if (pointer_down_) PressRow(highlighted_);
  return true;
}

bool PopupMenu::OnPointerUp(const PointerEvent& event) {
  if (event.button != 1) return false;
  const int arrow = ArrowAt(event.position);
  if (arrow != 0 || arrow_pressed_) {
    hover_arrow_ = arrow;
    pointer_down_ = false;
    arrow_pressed_ = false;
    pressed_ = -1;
    Invalidate(kDirtyPaint);
    return true;
  }
  const int row = ItemAt(event.position);
  // Saved before the reset. A release without a held press chooses nothing, though outside the
  // rows it still closes the menu; a disabled row keeps it open.
  const bool pressed_here = pointer_down_;
  pointer_down_ = false;
  pressed_ = -1;
  Invalidate(kDirtyPaint);
  if (!pressed_here || row < 0 || !IsSelectable(row)) {
    if (row < 0) Close();
    return true;
  }
  const MenuItem& item = items_[static_cast<std::size_t>(row)];
  if (item.swatches.empty()) {
    Activate(row, false);
    return true;
  }
  const Theme& t = CurrentTheme();
  const float x = event.position.x - (rows_[static_cast<std::size_t>(row)].x + LeadColumn());
  // Each cell is a swatch plus the gap to its right. With a pitch of 30, x = 65 gives k = 2 and
  // reports id + 2. The range is checked before the cast to int, and a release beside the swatches
  // leaves the menu open.
  const float k = std::floor(x / (t.Spacing7 + t.Spacing2));
  if (k < 0 || k >= static_cast<float>(item.swatches.size())) return true;
  if (OnChosen) OnChosen(item.id + static_cast<int>(k));
  Close();
  return true;
}

bool PopupMenu::OnPointerWheel(const PointerEvent& event) {
  const float step = event.precise ? event.precise_delta : event.wheel_notches;
  // Content that fits, with half a unit of slack for rounding, leaves the wheel event unused.
  if (step == 0 || viewport_.height <= 0 || viewport_.height + 0.5f >= content_height_) return false;
  const float lines = WheelLinesPerNotch(viewport_.height, RowHeight());
  if (hover_arrow_ != 0) {
    // Clearing the hot arrow makes the next pointer move over it count as a new entry, which
    // scrolls again.
    hover_arrow_ = 0;
    Invalidate(kDirtyPaint);
  }
  if (event.precise)
    ScrollBy(-event.precise_delta);
  else
    ScrollSteps(event.wheel_notches > 0 ? -1 : 1, std::fabs(event.wheel_notches) * lines);
  return true;
}

bool PopupMenu::OnPointerCancel(const PointerEvent&) {
  if (!open_) return false;
  Close();
  return true;
}

}  // namespace vx::ui
