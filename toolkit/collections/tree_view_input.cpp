// The tree view's keys, type-ahead, pointer and context-menu input, and the
// hooks the automation provider reads: one item per visible row with its
// name, bounds, selection state and a select operation.
#include <algorithm>

#include "base/keys.h"
#include "toolkit/collections/tree_view.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {


// Turns keys, characters, pointer events and automation calls into selection and expansion
// changes. A pointer press is remembered by node id and by whether it began on the expander; moves
// track whether the pointer is still on that spot, and the release does the work. Arrow keys
// reveal their target through RevealRow, while type-ahead and automation selection stop the scroll
// animation and use PlainReveal. Automation addresses items by their index in rows, so an index
// holds only until the next rebuild.
std::wstring ShownLabel(const TreeNode& node) { return node.literal ? node.text : Translate(node.text); }

}  // namespace

void TreeView::ResetPointerState() {
  // Read before the fields are cleared, so that a rebuild with no press under way asks for no
  // extra repaint here.
  const bool showing = pressed || !pressedId.empty();
  pressed = pressedInside = pressedOnExpander = false;
  pressedId.clear();
  SetPressed(false);
  if (showing) Invalidate(kDirtyPaint);
}

int TreeView::PressedRowIndex() const { return pressed ? RowOfId(pressedId) : -1; }

void TreeView::UpdateHoverAt(Point p) {
  const int row = RowAtPoint(p);
  if (row == hoveredRow) return;
  hoveredRow = row;
  Invalidate(kDirtyPaint);
}

bool TreeView::OnKeyDown(const KeyEvent& event) {
  // Escape is taken only while a press is under way, which it abandons; otherwise it goes
  // unhandled.
  if (event.virtual_key == kKeyEscape && pressed) return OnPointerCancel(PointerEvent{});
  SyncRowHeightToTheme();
  if (rows.empty()) return false;
  const int cur = SelectedRowIndex();
  const auto last = static_cast<int>(rows.size()) - 1;
  // The node is held here: a callback may replace the rows.
  auto select_row = [this](int row) {
    const std::shared_ptr<TreeNode> node = rows[static_cast<std::size_t>(row)].node;
    // The second argument is the notify flag: arrow keys can land on and pass through an
    // unselectable node, but the owner is not told of it.
    SetSelectedId(node->id, node->selectable);
    // Looked up again by id because the callback may have rebuilt the rows and moved the node.
    RevealRow(RowOfId(node->id));
  };
  switch (event.virtual_key) {
    case kKeyUp:
    case kKeyDown: {
      // Without a selection both keys go to row 0. At either end the target falls out of range, so
      // the key is consumed and nothing moves.
      const int target = cur < 0 ? 0 : cur + (event.virtual_key == kKeyUp ? -1 : 1);
      if (target >= 0 && target <= last) select_row(target);
      return true;
    }
    case kKeyRight: {
      if (cur < 0) return false;
      const std::shared_ptr<TreeNode> node = rows[static_cast<std::size_t>(cur)].node;
      if (!IsExpandable(node.get())) return true;
      if (!node->expanded) {
        SetNodeExpanded(node, true);
      } else if (cur < last && rows[static_cast<std::size_t>(cur) + 1].depth > rows[static_cast<std::size_t>(cur)].depth) {
        // Reached when the next row is deeper, which makes it the first child. So the first Right
        // opens a node and the second steps into it.
        select_row(cur + 1);
      }
      return true;
    }
    case kKeyLeft: {
      if (cur < 0) return false;
      const std::shared_ptr<TreeNode> node = rows[static_cast<std::size_t>(cur)].node;
      if (IsExpandable(node.get()) && node->expanded) {
        node->expanded = false;
        // Remembered as in SetNodeExpanded, so the node stays closed when the forest is reloaded.
        expansionMemory[node->id] = false;
        RebuildRows();
        return true;
      }
      // A root has no parent to lock, so Left on a closed root is consumed without effect.
      if (const std::shared_ptr<TreeNode> parent = node->parent.lock()) {
        SetSelectedId(parent->id, parent->selectable);
        RevealRow(RowOfId(parent->id));
      }
      return true;
    }
    case kKeyF2: {
      if (cur < 0) return false;
      const std::shared_ptr<TreeNode> node = rows[static_cast<std::size_t>(cur)].node;
      if (node->selectable && onF2Pressed) onF2Pressed(node->id);
      return true;
    }
    default:
      return false;
  }
}

bool TreeView::OnChar(const KeyEvent& event) {
  SyncRowHeightToTheme();
  const wchar_t ch = event.character;
  if (!IsEffectivelyEnabled() || !typeAheadEnabled || rows.empty()) return false;
  // Drops control characters such as Backspace, Enter and Escape, which also arrive as characters.
  if (ch < 0x20 || ch == 0x7f) return false;
  // A space counts only inside a prefix already begun, so a label of two words can be typed but a
  // lone space is left to others.
  if (ch == L' ' && typeAhead.prefix.empty()) return false;
  const int match = typeAhead.Match(ch, SelectedRowIndex(), static_cast<int>(rows.size()), [this](int i) {
    const TreeNode& node = *rows[static_cast<std::size_t>(i)].node;
    // Matches the label as the user sees it, after translation. An unselectable node offers empty
    // text instead of being left out, so the match index stays a row index.
    return node.selectable ? ShownLabel(node) : std::wstring();
  });
  if (match < 0) return true;
  SetSelectedId(rows[static_cast<std::size_t>(match)].node->id, true);
  StopScrollAnimation();
  PlainReveal(match);
  Invalidate(kDirtyPaint);
  return true;
}

void TreeView::OnLostFocus() { typeAhead.prefix.clear(); }

bool TreeView::OnPointerDown(const PointerEvent& event) {
  if (event.button != kButtonPrimary) return false;
  const int row = RowAtPoint(event.position);
  if (row < 0) return false;
  Focus();
  StopScrollAnimation();
  pressedId = rows[static_cast<std::size_t>(row)].node->id;
  pressed = pressedInside = true;
  // The press is tied to one zone of the row; move and release both compare against this value.
  pressedOnExpander = IsOnExpander(row, event.position);
  hoveredRow = row;
  SetPressed(true);
  Invalidate(kDirtyPaint);
  return true;
}

bool TreeView::OnPointerMove(const PointerEvent& event) {
  UpdateHoverAt(event.position);
  if (pressed) {
    const int row = hoveredRow;
    // hoveredRow was refreshed just above, so it is a valid index into rows or -1. Sliding from
    // the expander to the label of the same row counts as outside, and sliding back counts as
    // inside again.
    const bool inside = row >= 0 && rows[static_cast<std::size_t>(row)].node->id == pressedId &&
                        IsOnExpander(row, event.position) == pressedOnExpander;
    if (inside != pressedInside) {
      pressedInside = inside;
      Invalidate(kDirtyPaint);
    }
  }
  return true;
}

bool TreeView::OnPointerUp(const PointerEvent& event) {
  if (event.button != kButtonPrimary || !pressed) return false;
  const int row = RowAtPoint(event.position);
  // Decided before ResetPointerState clears the fields it reads. The position is tested again
  // because the release may come at a point no move reported.
  const bool completed = pressedInside && row >= 0 && rows[static_cast<std::size_t>(row)].node->id == pressedId &&
                         IsOnExpander(row, event.position) == pressedOnExpander;
  const bool on_expander = pressedOnExpander;
  ResetPointerState();
  if (!completed) return true;
  const std::shared_ptr<TreeNode> node = rows[static_cast<std::size_t>(row)].node;
  // A label click selects a selectable node. A click on the expander, or on the label of an
  // unselectable node that can expand, toggles it instead.
  if (!on_expander && node->selectable)
    SetSelectedId(node->id, true);
  else if (on_expander || IsExpandable(node.get()))
    SetNodeExpanded(node, !node->expanded);
  return true;
}

bool TreeView::OnPointerEnter(const PointerEvent& event) {
  UpdateHoverAt(event.position);
  return true;
}

bool TreeView::OnPointerLeave(const PointerEvent&) {
  const bool showing = hoveredRow != -1 || (pressed && pressedInside);
  hoveredRow = -1;
  // Leaving does not end the press: returning to the same zone makes it inside again, and a
  // release there still completes it.
  if (pressed) pressedInside = false;
  if (!showing) return false;
  Invalidate(kDirtyPaint);
  return true;
}

bool TreeView::OnPointerCancel(const PointerEvent&) {
  const bool was_pressed = pressed;
  ResetPointerState();
  return was_pressed;
}

bool TreeView::OnContextMenu(Point point) {
  const int row = RowAtPoint(point);
  if (row < 0) return false;
  // Holds the node through both callbacks, either of which may replace the rows.
  const std::shared_ptr<TreeNode> node = rows[static_cast<std::size_t>(row)].node;
  // Selected before the menu callback, so the owner's menu acts on the current selection; this
  // happens even when no menu callback is set.
  if (node->selectable) SetSelectedId(node->id, true);
  if (!onNodeContextMenu) return false;
  onNodeContextMenu(node->id, point);
  return true;
}

std::wstring TreeView::NodeAccessibleText(const TreeNode& node) {
  const std::wstring label = ShownLabel(node);
  std::wstring name = label;
  if (node.count >= 0) {
    const std::wstring digits = std::to_wstring(node.count);
    // A count of 0 is still spoken; only a negative one is left out. The label Inbox with count 3
    // and description Shared reads "Inbox (3), Shared" when the texts translate to themselves.
    name = TranslateAndFormat(L"{0} ({1})", {label, digits});
  }
  if (!node.description.empty()) name += L", " + Translate(node.description);
  return name;
}

std::wstring TreeView::AutomationItemName(std::size_t i) const {
  return i < rows.size() ? NodeAccessibleText(*rows[i].node) : std::wstring();
}

bool TreeView::AutomationIsItemSelected(std::size_t i) const {
  return i < rows.size() && !selectedId.empty() && rows[i].node->id == selectedId;
}

void TreeView::SelectVisibleRow(std::size_t i) {
  if (i >= rows.size()) return;
  SyncRowHeightToTheme();
  StopScrollAnimation();
  SetSelectedId(rows[i].node->id, true);
  PlainReveal(static_cast<int>(i));
  Invalidate(kDirtyPaint);
}

Point TreeView::ClickablePoint() {
  const Rect& b = Bounds();
  const int row = SelectedRowIndex();
  if (row >= 0) {
    // Clipped to the view so the point lands on the part that shows: a row from -12 to 8 against a
    // view starting at 0 leaves 0 to 8, giving 4. A row scrolled fully out falls through to the
    // centre of the view.
    const Rect visible = Rect::Intersect(AutomationItemBounds(static_cast<std::size_t>(row)), b);
    if (visible.width > 0 && visible.height > 0)
      return {visible.x + visible.width / 2, visible.y + visible.height / 2};
  }
  return {b.x + b.width / 2, b.y + b.height / 2};
}

std::uint32_t TreeView::AccessibleItemCount() { return static_cast<std::uint32_t>(rows.size()); }

std::wstring TreeView::AccessibleItemName(std::uint32_t index) { return AutomationItemName(index); }

bool TreeView::IsAccessibleItemSelectable(std::uint32_t) { return true; }

Rect TreeView::AccessibleItemBounds(std::uint32_t index) { return AutomationItemBounds(index); }

bool TreeView::SelectAccessibleItem(std::uint32_t index) {
  // Checked here as well as in SelectVisibleRow, which returns nothing and so could not report a
  // stale index.
  if (index >= rows.size()) return false;
  SelectVisibleRow(index);
  return true;
}

bool TreeView::IsAccessibleItemSelected(std::uint32_t index) { return AutomationIsItemSelected(index); }

}  // namespace vx::ui
