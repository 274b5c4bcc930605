// Per-child settings of a panel (grid cells, dock sides, command-bar items),
// keyed by the child's address but checked against a weak reference, so an
// element created later at a freed child's address never inherits the
// freed child's entry.
#pragma once

#include <memory>
#include <unordered_map>

#include "toolkit/element/element.h"

namespace vx::ui {

template <typename Value>
class ChildTable {
 public:
  // The entry of `child`, created with `initial` when absent or stale.
  Value& Upsert(const Element* child, const Value& initial) {
    if (Value* found = Find(child)) return *found;
    Entry& entry = entries_[child];
    entry.value = initial;
    entry.child = child->weak_from_this();
    // An element not (yet) held by a shared pointer cannot be watched; its
    // entry is trusted as it is.
    entry.watched = !entry.child.expired();
    return entry.value;
  }

  // The live entry of `child`, or null; a stale entry is dropped when met.
  Value* Find(const Element* child) {
    auto it = entries_.find(child);
    if (it == entries_.end()) return nullptr;
    if (it->second.watched && it->second.child.lock().get() != child) {
      entries_.erase(it);
      return nullptr;
    }
    return &it->second.value;
  }

  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    Value value;
    std::weak_ptr<const Element> child;
    bool watched = false;
  };
  std::unordered_map<const Element*, Entry> entries_;
};

}  // namespace vx::ui
