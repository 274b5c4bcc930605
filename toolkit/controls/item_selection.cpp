// The item views' bit-mask selection.
#include "toolkit/controls/item_selection.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace vx::ui {
namespace {

// Stores a selection as one bit per item in 64-bit words and runs the selection and callback
// operations that the item views share. The mask keeps two rules that its methods rely on: a word
// absent from the end of the vector reads as 64 clear bits, and no bit at or beyond the size is
// ever set. The view's setters rewrite the mask, current and anchor together, then ask for a
// repaint, and call the owner last, so a callback sees the finished state.
constexpr std::uint64_t kAllBits = ~std::uint64_t{0};

// Rounds up: 0 bits need no word, 64 need one and 65 need two.
std::size_t WordsFor(std::size_t bits) { return (bits + 63) / 64; }

}  // namespace

void SelectionMask::Reset(std::size_t count) {
  words_.clear();
  size_ = count;
}

void SelectionMask::Resize(std::size_t count) {
  // Only shrinks; when the mask grows, the absent words already read as clear.
  if (words_.size() > WordsFor(count)) words_.resize(WordsFor(count));
  // Cuts stray bits from a partial last word, which would reappear as selected if the mask grew
  // again. For a count of 70 the shift is 58, which keeps the low 6 bits, items 64 to 69. A
  // multiple of 64 is skipped, as the shift would be 64, which is undefined.
  if ((count & 63) != 0 && words_.size() == WordsFor(count)) words_.back() &= kAllBits >> (64 - (count & 63));
  size_ = count;
}

void SelectionMask::Reach(std::size_t index) {
  if ((index >> 6) >= words_.size()) words_.resize((index >> 6) + 1, 0);
}

// The vectors may differ in length for equal selections, so the extra words of the longer one must
// all be zero.
bool SelectionMask::operator==(const SelectionMask& other) const {
  if (size_ != other.size_) return false;
  const std::vector<std::uint64_t>& shorter = words_.size() <= other.words_.size() ? words_ : other.words_;
  const std::vector<std::uint64_t>& longer = words_.size() <= other.words_.size() ? other.words_ : words_;
  if (!std::equal(shorter.begin(), shorter.end(), longer.begin())) return false;
  return std::all_of(longer.begin() + static_cast<std::ptrdiff_t>(shorter.size()), longer.end(),
                     [](std::uint64_t w) { return w == 0; });
}

void SelectionMask::ClearAll() { std::fill(words_.begin(), words_.end(), 0); }

void SelectionMask::SetAll() {
  words_.assign(WordsFor(size_), kAllBits);
  // Keeps bits beyond the size clear, so that Count and Indices need no check of their own.
  if ((size_ & 63) != 0) words_.back() = kAllBits >> (64 - (size_ & 63));
}

void SelectionMask::Set(std::size_t index) {
  if (index >= size_) return;
  Reach(index);
  words_[index >> 6] |= std::uint64_t{1} << (index & 63);
}

void SelectionMask::Clear(std::size_t index) {
  // An absent word is already clear, so nothing is allocated here.
  if (index < size_ && (index >> 6) < words_.size()) words_[index >> 6] &= ~(std::uint64_t{1} << (index & 63));
}

void SelectionMask::Toggle(std::size_t index) {
  if (index >= size_) return;
  Reach(index);
  words_[index >> 6] ^= std::uint64_t{1} << (index & 63);
}

void SelectionMask::SetRange(std::size_t first, std::size_t last) {
  if (first >= size_ || last < first) return;
  // Cannot wrap, since first < size_ means that the size is at least 1.
  last = std::min(last, size_ - 1);
  Reach(last);
  const std::size_t first_word = first >> 6;
  const std::size_t last_word = last >> 6;
  // The head covers the first bit and up, the tail the last bit and down. For 60 to 130 the head
  // sets bits 60 to 63 of word 0, word 1 is filled, and the tail sets the low 3 bits of word 2.
  const std::uint64_t head = kAllBits << (first & 63);
  const std::uint64_t tail = kAllBits >> (63 - (last & 63));
  if (first_word == last_word) {
    words_[first_word] |= head & tail;
    return;
  }
  words_[first_word] |= head;
  std::fill(words_.begin() + static_cast<std::ptrdiff_t>(first_word + 1),
            words_.begin() + static_cast<std::ptrdiff_t>(last_word), kAllBits);
  words_[last_word] |= tail;
}

bool SelectionMask::Any() const {
  return std::any_of(words_.begin(), words_.end(), [](std::uint64_t w) { return w != 0; });
}

std::size_t SelectionMask::Count() const {
  std::size_t n = 0;
  for (std::uint64_t w : words_) n += static_cast<std::size_t>(std::popcount(w));
  return n;
}

std::vector<std::uint32_t> SelectionMask::Indices() const {
  std::vector<std::uint32_t> out;
  out.reserve(Count());
  for (std::size_t i = 0; i < words_.size(); ++i) {
    std::uint64_t w = words_[i];
    while (w != 0) {
      const std::size_t index = i * 64 + static_cast<std::size_t>(std::countr_zero(w));
      // Indices ascend, so all later ones would be too large as well.
      if (index > std::numeric_limits<std::uint32_t>::max()) return out;
      out.push_back(static_cast<std::uint32_t>(index));
      // Clears the lowest set bit, so the loop runs once per selected item.
      w &= w - 1;
    }
  }
  return out;
}

std::int32_t SelectionMask::Highest() const {
  for (std::size_t i = words_.size(); i-- > 0;) {
    // A zero word has 64 leading zeros, which would give an index outside the word.
    if (words_[i] == 0) continue;
    const std::size_t index = i * 64 + 63 - static_cast<std::size_t>(std::countl_zero(words_[i]));
    if (index > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) return -1;
    return static_cast<std::int32_t>(index);
  }
  return -1;
}

void ItemSelection::SelectOnly(std::int64_t index, std::size_t count) {
  mask.Reset(count);
  // The current index is an int32, so a larger index selects nothing even when it is a valid item.
  if (IsItemIndex(index, count) && index <= std::numeric_limits<std::int32_t>::max()) {
    current = static_cast<std::int32_t>(index);
    mask.Set(static_cast<std::size_t>(index));
  } else {
    current = -1;
  }
  anchor = current;
}

void ItemSelection::SelectList(const std::vector<int>& indices, std::int32_t primary, std::size_t count) {
  mask.Reset(count);
  std::int32_t first_valid = -1;
  for (int index : indices) {
    if (!IsItemIndex(index, count)) continue;
    mask.Set(static_cast<std::size_t>(index));
    // First in list order, not the lowest: {9, 5, 3} with 6 items drops 9 and makes 5 the
    // fallback.
    if (first_valid < 0) first_valid = index;
  }
  // A valid primary becomes current even when it is not in the list, and its bit is then not set.
  current = IsItemIndex(primary, count) ? primary : first_valid;
  anchor = current;
}

// The derived view is already destroyed here, so nothing in this body may call SelectableCount or
// RepaintItems.
ItemViewShared::~ItemViewShared() {
  EmptyText.clear();
  ItemText = nullptr;
  TooltipText = nullptr;
  ContextMenuCallback = nullptr;
  ActivationWithModifiersCallback = nullptr;
  ActivationCallback = nullptr;
  SelectionCallback = nullptr;
}

void ItemViewShared::SelectionChanged() {
  RepaintItems();
  CallSelection();
}

void ItemViewShared::ClearSelection() {
  // Keeps the mask's size, so items can be selected again without a reset.
  selection_.mask.ClearAll();
  selection_.current = -1;
  selection_.anchor = -1;
  SelectionChanged();
}

void ItemViewShared::SetSelectedIndex(std::int32_t index, bool notify) {
  selection_.SelectOnly(index, SelectableCount());
  RepaintItems();
  if (notify) CallSelection();
}

void ItemViewShared::SetSelectedIndices(const std::vector<int>& indices, std::int32_t primary, bool notify) {
  selection_.SelectList(indices, primary, SelectableCount());
  RepaintItems();
  if (notify) CallSelection();
}

void ItemViewShared::CallSelection() const {
  if (!SelectionCallback) return;
  // A copy, so that the owner may replace the callback from inside it.
  std::function<void(int)> callback = SelectionCallback;
  callback(selection_.current);
}

void ItemViewShared::CallActivation(std::int32_t index, std::uint32_t modifiers) const {
  if (ActivationWithModifiersCallback) {
    // Copied for the same reason as in CallSelection: replacing a std::function while it runs
    // would destroy the code being executed.
    std::function<void(int, std::uint32_t)> callback = ActivationWithModifiersCallback;
    callback(index, modifiers);
  } else if (ActivationCallback) {
    std::function<void(int)> callback = ActivationCallback;
    callback(index);
  }
}

bool ItemViewShared::CallContextMenu(std::int32_t index, Point point) const {
  if (!ContextMenuCallback) return false;
  std::function<void(int, Point)> callback = ContextMenuCallback;
  callback(index, point);
  return true;
}

std::optional<std::wstring> ItemViewShared::ProvidedName(std::size_t index) const {
  if (ItemText) {
    std::wstring text = ItemText(index);
    if (!text.empty()) return text;
  }
  if (TooltipText) {
    std::wstring text = TooltipText(index);
    if (!text.empty()) return text;
  }
  return std::nullopt;
}

bool ItemViewShared::IsSelectableByText(std::size_t index, std::size_t count) const {
  // The index is checked before the provider runs, so ItemText is not asked here about an item
  // outside the count.
  return TextsMakeItemsSelectable && ItemText && index < count && !ItemText(index).empty();
}

std::optional<Point> ItemViewShared::VisibleCentre(const Rect& item, const Rect& bounds) {
  const Rect r = Rect::Intersect(item, bounds);
  // Written as a negation so that a NaN width or height is rejected too.
  if (!(r.width > 0 && r.height > 0)) return std::nullopt;
  return Point{r.x + r.width / 2, r.y + r.height / 2};
}

}  // namespace vx::ui
