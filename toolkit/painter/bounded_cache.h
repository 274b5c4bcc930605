// A hash map bounded to a number of entries that forgets the oldest insertion
// first; hits reorder nothing. Serves every text cache of the painter.
#pragma once

#include <cstddef>
#include <deque>
#include <unordered_map>

namespace vx::ui {

inline constexpr std::size_t kTextCacheCapacity = 2048;

template <typename Key, typename Value, typename Hash>
class BoundedInsertionCache {
 public:
  explicit BoundedInsertionCache(std::size_t capacity = kTextCacheCapacity) : capacity_(capacity) {}

  // The stored value, or null; valid until the next Insert or Clear.
  Value* Find(const Key& key) {
    auto found = map_.find(key);
    return found == map_.end() ? nullptr : &found->second;
  }
  // Stores a value after a miss: when full, first erases the oldest inserted
  // key. A key already present keeps its value and place.
  Value& Insert(const Key& key, Value value) {
    if (map_.size() >= capacity_ && !order_.empty()) {
      map_.erase(order_.front());
      order_.pop_front();
    }
    auto [it, inserted] = map_.emplace(key, std::move(value));
    if (inserted) order_.push_back(key);
    return it->second;
  }
  void Clear() {
    map_.clear();
    order_.clear();
  }
  std::size_t Size() const { return map_.size(); }

 private:
  std::size_t capacity_;
  std::unordered_map<Key, Value, Hash> map_;
  std::deque<Key> order_;
};

}  // namespace vx::ui
