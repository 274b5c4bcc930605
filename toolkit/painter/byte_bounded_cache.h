// A cache bounded by the sizes its values are given (bytes, or one per value
// for a fixed number of slots): each value kept under the key it was made
// for, the least recently used ones dropped first once the sizes kept pass
// the budget. The painter keeps its shadow bitmaps in it, one slot each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace vx::ui {

// Key needs ==. Few entries are expected (a screen's worth of effects), so
// lookups scan; a value's pointer stays valid until the next Insert or Clear.
template <typename Key, typename Value>
class ByteBoundedCache {
 public:
  explicit ByteBoundedCache(std::size_t budget_bytes) : budget_(budget_bytes) {}

  // The value kept under key, marked as just used; null when there is none.
  Value* Find(const Key& key) {
    for (Entry& entry : entries_) {
      if (entry.key == key) {
        entry.stamp = ++uses_;
        return &entry.value;
      }
    }
    return nullptr;
  }

  // Keeps value under key in place of any value kept there, then drops the
  // least recently used other entries while the bytes kept pass the budget.
  // A value larger than the whole budget is not kept: null.
  Value* Insert(const Key& key, Value value, std::size_t bytes) {
    Erase(key);
    if (bytes > budget_) return nullptr;
    while (bytes_ + bytes > budget_ && !entries_.empty()) {
      auto oldest = std::min_element(entries_.begin(), entries_.end(),
                                     [](const Entry& a, const Entry& b) { return a.stamp < b.stamp; });
      bytes_ -= oldest->bytes;
      entries_.erase(oldest);
    }
    bytes_ += bytes;
    entries_.push_back({key, std::move(value), bytes, ++uses_});
    return &entries_.back().value;
  }

  void Clear() {
    entries_.clear();
    bytes_ = 0;
  }

  std::size_t Count() const { return entries_.size(); }
  std::size_t Bytes() const { return bytes_; }
  std::size_t Budget() const { return budget_; }

 private:
  struct Entry {
    Key key;
    Value value;
    std::size_t bytes = 0;
    std::uint64_t stamp = 0;
  };

  void Erase(const Key& key) {
    auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    if (found == entries_.end()) return;
    bytes_ -= found->bytes;
    entries_.erase(found);
  }

  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::uint64_t uses_ = 0;
  std::vector<Entry> entries_;
};

}  // namespace vx::ui
