// A first-in first-out queue over one vector: taking from the front moves a
// head index, and the storage is reused once the queue drains (or compacted
// once the taken part dominates), so a steady stream of bytes through the
// line allocates nothing after the first growth.
#pragma once

#include <cstddef>
#include <vector>

namespace tb {

template <typename T>
class LineQueue {
 public:
  bool empty() const { return head_ == items_.size(); }
  std::size_t size() const { return items_.size() - head_; }
  const T& front() const { return items_[head_]; }
  const T& operator[](std::size_t i) const { return items_[head_ + i]; }
  const T* begin() const { return items_.data() + head_; }
  const T* end() const { return items_.data() + items_.size(); }

  void push_back(const T& item) { items_.push_back(item); }

  T pop_front() {
    T item = items_[head_++];
    if (head_ == items_.size()) {
      items_.clear();
      head_ = 0;
    } else if (head_ >= kCompactAt && head_ * 2 >= items_.size()) {
      items_.erase(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    return item;
  }

 private:
  static constexpr std::size_t kCompactAt = 256;
  std::vector<T> items_;
  std::size_t head_ = 0;
};

}  // namespace tb
