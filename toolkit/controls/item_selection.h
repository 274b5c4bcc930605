// The selection of the item views (grid and canvas): a bit mask with one bit
// per item, kept in 64-bit words so that select-all, ranges and comparisons
// are word operations (words are allocated only up to the highest bit ever
// set, so a huge item count with a small selection costs little), and the selection record of current, anchor and hover
// indices with the setters both views share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/geometry.h"

namespace vx::ui {

class SelectionMask {
 public:
  std::size_t Size() const { return size_; }
  // Every bit cleared and the mask resized to `count` bits.
  void Reset(std::size_t count);
  // Keeps the bits below the new size; new bits are clear.
  void Resize(std::size_t count);
  void ClearAll();
  void SetAll();
  // False for an index at or beyond the size.
  bool Test(std::size_t index) const {
    return index < size_ && (index >> 6) < words_.size() && (words_[index >> 6] >> (index & 63) & 1u);
  }
  // Each ignores an index at or beyond the size.
  void Set(std::size_t index);
  void Clear(std::size_t index);
  void Toggle(std::size_t index);
  // Sets the bits first..last inclusive, stopping at the size.
  void SetRange(std::size_t first, std::size_t last);
  bool Any() const;
  std::size_t Count() const;
  // The set indices in ascending order (those above 2^32 - 1 are left out).
  std::vector<std::uint32_t> Indices() const;
  // The highest set index, or -1 (also when it does not fit an int32).
  std::int32_t Highest() const;
  // Same size and the same bits.
  bool operator==(const SelectionMask& other) const;

 private:
  // Makes room for the word holding `index`.
  void Reach(std::size_t index);

  std::vector<std::uint64_t> words_;  // at most (size + 63) / 64 words
  std::size_t size_ = 0;
};

// The selection state of an item view.
struct ItemSelection {
  SelectionMask mask;
  std::int32_t current = -1;
  std::int32_t anchor = -1;
  std::int32_t hover = -1;

  // One item or none: the mask is reset to `count` bits; a valid index
  // becomes current and selected, anything else makes current -1; the
  // anchor follows the current index.
  void SelectOnly(std::int64_t index, std::size_t count);
  // The listed indices that are valid are selected, the others dropped. The
  // current index is `primary` when it is valid, else the first valid listed
  // index, else -1; the anchor follows it.
  void SelectList(const std::vector<int>& indices, std::int32_t primary, std::size_t count);
};

// What the grid and the canvas share: the owner's callbacks, providers and
// flags, the selection record, and the operations on them that read the
// same in both views.
class ItemViewShared {
 public:
  // Called after every selection change with the current index (-1: none).
  std::function<void(int)> SelectionCallback;
  std::function<void(int)> ActivationCallback;
  // Called instead of the activation callback when set: index and modifier bits.
  std::function<void(int, std::uint32_t)> ActivationWithModifiersCallback;
  // The item under the point (-1 over empty space) and the point.
  std::function<void(int, Point)> ContextMenuCallback;
  // The tooltip of an item; second choice for its accessible name.
  std::function<std::wstring(std::size_t)> TooltipText;
  // The text of an item; first choice for its accessible name.
  std::function<std::wstring(std::size_t)> ItemText;
  // Modifiers, the marquee and select-all may select more than one item.
  bool MultiSelect = true;
  // An item with a non-empty item text answers as selectable to automation.
  bool TextsMakeItemsSelectable = false;
  // Drawn centred when there are no items.
  std::wstring EmptyText;

  // Every bit cleared, current and anchor -1; repaints and notifies.
  void ClearSelection();
  // One item or none (an index outside the items); repaints, and with
  // `notify` calls the selection callback even when nothing changed.
  void SetSelectedIndex(std::int32_t index, bool notify);
  // The valid listed indices; the current index is `primary` when it is an
  // item, else the first valid listed index, else -1.
  void SetSelectedIndices(const std::vector<int>& indices, std::int32_t primary, bool notify);
  std::vector<std::uint32_t> SelectedIndices() const { return selection_.mask.Indices(); }
  bool IsItemSelected(std::uint64_t index) const { return selection_.mask.Test(index); }
  std::int32_t CurrentIndex() const { return selection_.current; }
  std::int32_t AnchorIndex() const { return selection_.anchor; }
  std::int32_t HoverIndex() const { return selection_.hover; }

 protected:
  ItemViewShared() = default;
  virtual ~ItemViewShared();

  // The number of items of the view.
  virtual std::size_t SelectableCount() const = 0;
  // Repaints the view.
  virtual void RepaintItems() = 0;
  // Repaints, then calls the selection callback.
  void SelectionChanged();

  // The selection callback with the current index, when set.
  void CallSelection() const;
  // The activation-with-modifiers callback when set, else the activation
  // callback when set.
  void CallActivation(std::int32_t index, std::uint32_t modifiers) const;
  // The context-menu callback; false when none is set.
  bool CallContextMenu(std::int32_t index, Point point) const;
  // The item text when not empty, else the tooltip text when not empty,
  // else nothing.
  std::optional<std::wstring> ProvidedName(std::size_t index) const;
  // The item-text rule of automation's selectable items.
  bool IsSelectableByText(std::size_t index, std::size_t count) const;
  // The centre of the part of `item` inside `bounds` when that part has a
  // positive width and height.
  static std::optional<Point> VisibleCentre(const Rect& item, const Rect& bounds);

  ItemSelection selection_;
};

// Whether 0 <= index < count.
inline bool IsItemIndex(std::int64_t index, std::size_t count) {
  return index >= 0 && static_cast<std::uint64_t>(index) < count;
}

}  // namespace vx::ui
