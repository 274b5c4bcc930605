// The process-wide registry of textures shared by NT handle.
#include <mutex>
#include <unordered_map>

#include "platform/win32/sync.h"
#include "toolkit/gpu/device/graphics_device.h"

namespace vx::ui {

struct SharedTextureRegistry::Table {
  // 64-bit FNV-1a over the key's eight bytes, lowest first. (A member, so
  // that the table's field types have the table's linkage.)
  struct KeyHash {
    std::size_t operator()(std::uint64_t key) const {
      std::uint64_t h = 0xcbf29ce484222325ull;
      for (int i = 0; i < 8; ++i) {
        h ^= (key >> (i * 8)) & 0xFF;
        h *= 0x100000001b3ull;
      }
      return static_cast<std::size_t>(h);
    }
  };

  mutable std::mutex mu;
  std::unordered_map<std::uint64_t, SharedTextureEntry, KeyHash> entries{8};
  std::uint64_t next_sequence = 0;

  Table() { entries.max_load_factor(1.0f); }
};

SharedTextureRegistry::SharedTextureRegistry() : table_(std::make_unique<Table>()) {}

// The handles still filed at exit are left to the process's end.
SharedTextureRegistry::~SharedTextureRegistry() = default;

SharedTextureRegistry& SharedTextureRegistry::Instance() {
  static SharedTextureRegistry registry;
  return registry;
}

void SharedTextureRegistry::Register(std::uint64_t key, win32::HANDLE handle, std::uint32_t width,
                                     std::uint32_t height, bool usable) {
  if (key == 0 || handle == nullptr) return;
  std::lock_guard lock(table_->mu);
  SharedTextureEntry& entry = table_->entries[key];
  if (entry.handle != nullptr && entry.handle != handle) win32::CloseHandle(entry.handle);
  entry = {.handle = handle, .width = width, .height = height, .usable = usable,
           .sequence = table_->next_sequence++};
}

void SharedTextureRegistry::Unregister(std::uint64_t key) {
  if (key == 0) return;
  std::lock_guard lock(table_->mu);
  auto it = table_->entries.find(key);
  if (it == table_->entries.end()) return;
  if (it->second.handle != nullptr) win32::CloseHandle(it->second.handle);
  table_->entries.erase(it);
}

SharedTextureEntry SharedTextureRegistry::Lookup(std::uint64_t key) const {
  if (key == 0) return {};
  std::lock_guard lock(table_->mu);
  auto it = table_->entries.find(key);
  return it == table_->entries.end() ? SharedTextureEntry{} : it->second;
}

}  // namespace vx::ui
