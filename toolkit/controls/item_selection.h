// The selection of the item views (grid and canvas): a bit mask with one bit
// per item, kept in 64-bit words so that select-all, ranges and comparisons
// are word operations (words are allocated only up to the highest bit ever
// set, so a huge item count with a small selection costs little), and the selection record of current, anchor and hover
// indices with the setters both views share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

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

// Whether 0 <= index < count.
inline bool IsItemIndex(std::int64_t index, std::size_t count) {
  return index >= 0 && static_cast<std::uint64_t>(index) < count;
}

}  // namespace vx::ui
