// One level of an open menu: a vertical list of menu rows with labels,
// check marks, shortcut texts, submenu arrows, separators, disabled rows and
// rows of colour swatches. It highlights rows under the pointer and the
// arrow keys, finds rows by mnemonic and by type-ahead, scrolls with scroll
// arrows and the wheel when the rows do not fit, and reports through five
// callbacks set by its owner.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/chrome/host_data.h"
#include "toolkit/element/element.h"

namespace vx::ui {

// The lower-cased character after the first single "&" of a menu text ("&&"
// is a literal "&", an "&" at the end marks nothing); 0 when none is marked.
wchar_t MarkedMnemonic(std::wstring_view text);

class PopupMenu : public Element {
 public:
  explicit PopupMenu(std::vector<MenuItem> items);
  ~PopupMenu() override;

  // The command id of an activated row.
  std::function<void(int)> OnChosen;
  // Called once when the menu closes.
  std::function<void()> OnClosed;
  // A row index whose submenu is to open, and whether the keyboard asked.
  std::function<void(int, bool)> OnOpenSubmenu;
  // -1 (Left) or +1 (Right): asks the owner to move to the neighbouring
  // menu; returns whether it did.
  std::function<bool(int)> OnNeighbour;
  // A character typed with Alt, offered before the menu's mnemonics;
  // returns whether it was taken.
  std::function<bool(wchar_t)> OnAltCharacter;

  // Row metrics of the current theme.
  static float RowHeight();
  static float SeparatorHeight();
  static float SwatchRowHeight();
  static float LeadColumn();
  static float TrailColumn();

  static bool IsSeparator(const MenuItem& item);
  // The label as shown: translated when asked, up to the first tab, each
  // single "&" dropped and each "&&" turned into "&".
  static std::wstring ItemLabel(const MenuItem& item);
  // The shortcut text after the first tab, in the shortcut convention in
  // force; empty without a tab.
  static std::wstring ItemShortcut(const MenuItem& item);

  void SetItems(std::vector<MenuItem>&& items);
  void Close();
  void SetHighlight(int index, bool allow_disabled);
  void ClearHighlight();
  int FindSelectable(int start, int direction) const;
  int ItemAt(Point point) const;
  int ArrowAt(Point point) const;
  bool ScrollBy(float delta);
  bool ScrollSteps(int direction, float rows);
  bool HandleKey(const KeyEvent& event);
  bool TrackPointer(const PointerEvent& event);
  Rect ContentRect() const;
  void LayoutRows();
  void PaintScrollArrow(Renderer& renderer, int which);

  const std::vector<MenuItem>& Items() const { return items_; }
  const std::vector<Rect>& Rows() const { return rows_; }
  int Highlighted() const { return highlighted_; }
  int Pressed() const { return pressed_; }
  bool IsOpen() const { return open_; }
  bool IsPointerDown() const { return pointer_down_; }
  // The session sets these when a pointer press opened the menu.
  void SetPressedRow(int row) { pressed_ = row; }
  void SetPointerDown(bool down) { pointer_down_ = down; }
  // The scroll arrow shown hot (-1 up, +1 down, 0 none), repainting on a
  // change; and whether a press on an arrow is held.
  void SetHoverArrow(int arrow);
  void SetArrowPressed(bool pressed) { arrow_pressed_ = pressed; }
  const Rect& Viewport() const { return viewport_; }
  const Rect& UpArrow() const { return up_arrow_; }
  const Rect& DownArrow() const { return down_arrow_; }
  float ContentHeight() const { return content_height_; }
  float ScrollOffset() const { return scroll_offset_; }
  int HoverArrow() const { return hover_arrow_; }

  std::uint32_t AccessibleItemCount() override;
  std::wstring AccessibleItemName(std::uint32_t index) override;
  Rect AccessibleItemBounds(std::uint32_t index) override;
  bool IsAccessibleItemSelected(std::uint32_t index) override;
  // A disabled row (or a bad index) is not.
  bool IsAccessibleItemEnabled(std::uint32_t index) const;
  void InvokeAccessibleItem(std::uint32_t index) override;
  Element* HitTest(Point point) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerWheel(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnChar(const KeyEvent& event) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

 private:
  void Activate(int index, bool by_keyboard);
  bool IsSelectable(int index) const;
  float ItemHeight(const MenuItem& item) const;
  float MaxScroll() const;
  // The row of the k-th item that is not a separator; -1 past the end.
  int AccessibleRow(std::uint32_t index) const;
  // Sets the pressed row, repainting on a change.
  void PressRow(int row);
  void PaintRow(Renderer& renderer, int index);

  std::vector<MenuItem> items_;
  std::vector<Rect> rows_;
  int highlighted_ = -1;
  int pressed_ = -1;
  bool pointer_down_ = false;
  bool open_ = true;
  std::wstring type_ahead_;
  std::uint64_t type_ahead_time_ = 0;
  Rect viewport_;
  Rect up_arrow_;
  Rect down_arrow_;
  float content_height_ = 0;
  float scroll_offset_ = 0;
  int hover_arrow_ = 0;
  bool arrow_pressed_ = false;
};

}  // namespace vx::ui
