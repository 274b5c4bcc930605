#include <cassert>
#include <cstdlib>
#include <cstring>

#include "audio_engine/compiler/tv_builtin_headers.h"
#include "audio_engine/compiler/tv_compiler.h"

namespace {

constexpr std::size_t kBlockHeader = sizeof(tv_arena_block);
static_assert(kBlockHeader % 8 == 0, "arena data stays aligned to 8");
constexpr std::uint64_t kFirstBlockBytes = 0x10000;
// A single request above this is refused outright; it is far beyond any table.
constexpr std::uint64_t kMaxRequest = std::uint64_t{1} << 40;

std::uint8_t* BlockData(tv_arena_block* block) { return reinterpret_cast<std::uint8_t*>(block) + kBlockHeader; }

// Arena blocks of finished compilations, zeroed again and kept by their
// thread for its next compilation: a program is compiled block by block into
// the same few large blocks, which the system would otherwise map, clear and
// unmap every time. At most kCachedBytes are kept per thread.
constexpr std::uint64_t kCachedBytes = std::uint64_t{8} << 20;

struct BlockCache {
  tv_arena_block* first = nullptr;
  std::uint64_t bytes = 0;
  BlockCache() = default;
  BlockCache(const BlockCache&) = delete;
  BlockCache& operator=(const BlockCache&) = delete;
  ~BlockCache() {
    while (first) {
      tv_arena_block* next = first->next;
      std::free(first);
      first = next;
    }
  }
};

thread_local BlockCache t_blocks;
thread_local bool t_refuse_blocks = false;

// A zero-filled block of `capacity` data bytes: a cached one of exactly that
// size, or a new one; null when memory fails.
tv_arena_block* TakeBlock(std::uint64_t capacity) {
  if (t_refuse_blocks) return nullptr;
  for (tv_arena_block** link = &t_blocks.first; *link; link = &(*link)->next) {
    tv_arena_block* block = *link;
    if (block->capacity != capacity) continue;
    *link = block->next;
    t_blocks.bytes -= capacity;
    block->next = nullptr;
    return block;
  }
  auto* block = static_cast<tv_arena_block*>(std::calloc(1, kBlockHeader + capacity));
  if (block) block->capacity = capacity;
  return block;
}

// Keeps a block for the thread's next compilation, cleared, or frees it when
// the cache is full.
void GiveBackBlock(tv_arena_block* block) {
  if (t_blocks.bytes + block->capacity > kCachedBytes) {
    std::free(block);
    return;
  }
  std::memset(BlockData(block), 0, block->used);
  block->used = 0;
  block->next = t_blocks.first;
  t_blocks.first = block;
  t_blocks.bytes += block->capacity;
}

// The context record of the thread's last finished compilation, zeroed
// again: the record is large, and taking it fresh from the system each time
// costs a mapping and its page faults.
struct ContextCache {
  tv_compiler* ctx = nullptr;
  ContextCache() = default;
  ContextCache(const ContextCache&) = delete;
  ContextCache& operator=(const ContextCache&) = delete;
  ~ContextCache() { std::free(ctx); }
};

thread_local ContextCache t_context;

tv_compiler* TakeContext() {
  tv_compiler* ctx = t_context.ctx;
  t_context.ctx = nullptr;
  return ctx ? ctx : static_cast<tv_compiler*>(std::calloc(1, sizeof(tv_compiler)));
}

void GiveBackContext(tv_compiler* ctx) {
  if (t_context.ctx) {
    std::free(ctx);
    return;
  }
  std::memset(static_cast<void*>(ctx), 0, sizeof(tv_compiler));
  t_context.ctx = ctx;
}

void* OutOfMemory(tv_compiler* ctx) {
  if (!ctx->out_of_memory) {
    ctx->out_of_memory = 1;
    tv_error_at(ctx, 0, 0, "out of memory");
  }
  ctx->error = 1;
  return nullptr;
}

}  // namespace

tv_compiler* tv_compiler_new(std::int32_t pin_count, tv_diagnostic* diagnostics, int capacity, const char* name,
                             const char* include_dir) {
  return tv_compiler_new_sharing_names(nullptr, pin_count, diagnostics, capacity, name, include_dir);
}

tv_compiler* tv_compiler_new_sharing_names(const tv_compiler* names_from, std::int32_t pin_count,
                                           tv_diagnostic* diagnostics, int capacity, const char* name,
                                           const char* include_dir) {
  tv_compiler* ctx = TakeContext();
  if (!ctx) return nullptr;
  // The shared entries are never written: a new name goes in front of its chain.
  if (names_from) std::memcpy(ctx->names, names_from->names, sizeof ctx->names);
  ctx->ic_pin_count = pin_count;
  ctx->diags = diagnostics;
  ctx->diag_capacity = capacity < 0 ? 0 : capacity;
  ctx->include_dir = include_dir;
  ctx->music_library = tv_music_library_text;
  ctx->note_index = -1;
  tv_init_keywords(ctx);
  ctx->main_file = tv_intern(ctx, name ? name : "<input>");
  return ctx;
}

void tv_compiler_free(tv_compiler* ctx) {
  if (!ctx) return;
  tv_arena_free_all(ctx);
  GiveBackContext(ctx);
}

void* tv_arena_alloc(tv_compiler* ctx, std::size_t size) {
  if (!ctx) return nullptr;
  std::uint64_t need = size == 0 ? 1 : size;
  if (need > kMaxRequest) return OutOfMemory(ctx);
  need = (need + 7) & ~std::uint64_t{7};
  tv_arena_block* cur = ctx->arena_current;
  if (!cur || cur->capacity - cur->used < need) {
    std::uint64_t capacity = kFirstBlockBytes;
    while (capacity < need + 64) capacity *= 2;
    // A block comes zero-filled and is never carved twice in one compilation,
    // so every carve is zero.
    tv_arena_block* block = TakeBlock(capacity);
    if (!block) return OutOfMemory(ctx);
    if (cur) {
      cur->next = block;
    } else {
      ctx->arena_first = block;
    }
    ctx->arena_current = block;
    cur = block;
  }
  void* p = BlockData(cur) + cur->used;
  cur->used += need;
  return p;
}

void tv_arena_free_all(tv_compiler* ctx) {
  if (!ctx) return;
  tv_arena_block* block = ctx->arena_first;
  while (block) {
    tv_arena_block* next = block->next;
    GiveBackBlock(block);
    block = next;
  }
  ctx->arena_first = nullptr;
  ctx->arena_current = nullptr;
}

void* tv_arena_room(tv_compiler* ctx, void* array, std::size_t element_size, std::uint32_t count,
                    std::uint32_t* capacity, std::uint32_t limit) {
  assert(count < limit && count <= *capacity && "the caller checks the limit before growing");
  if (array && count < *capacity) return array;
  constexpr std::uint32_t kFirstSlots = 256;
  std::uint32_t slots = *capacity > limit / 2 ? limit : *capacity * 2;
  if (slots < kFirstSlots) slots = kFirstSlots < limit ? kFirstSlots : limit;
  void* grown = tv_arena_alloc(ctx, element_size * slots);
  if (!grown) return nullptr;
  if (array && count > 0) std::memcpy(grown, array, element_size * count);
  *capacity = slots;
  return grown;
}

char* tv_arena_strndup(tv_compiler* ctx, const char* bytes, std::size_t count) {
  auto* p = static_cast<char*>(tv_arena_alloc(ctx, count + 1));
  if (p && count) std::memcpy(p, bytes, count);
  return p;
}

std::uint32_t tv_fnv1a(const void* bytes, std::int32_t length) {
  std::uint32_t h = 0x811C9DC5u;
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  for (std::int32_t i = 0; i < length; ++i) {
    h ^= p[i];
    h *= 16777619u;
  }
  return h;
}

const char* tv_intern_len(tv_compiler* ctx, const char* bytes, std::int32_t length) {
  if (!ctx || !bytes) return nullptr;
  const std::size_t n = length < 0 ? std::strlen(bytes) : static_cast<std::size_t>(length);
  if (n > 0x7FFFFFFF) return static_cast<const char*>(OutOfMemory(ctx));
  const auto len = static_cast<std::int32_t>(n);
  tv_name** bucket = &ctx->names[tv_fnv1a(bytes, len) & (TV_NAME_BUCKETS - 1)];
  for (tv_name* e = *bucket; e; e = e->next) {
    if (e->length == static_cast<std::uint32_t>(len) && std::memcmp(e->text, bytes, n) == 0) return e->text;
  }
  auto* entry = static_cast<tv_name*>(tv_arena_alloc(ctx, sizeof(tv_name)));
  char* copy = entry ? tv_arena_strndup(ctx, bytes, n) : nullptr;
  if (!copy) return nullptr;
  entry->text = copy;
  entry->length = static_cast<std::uint32_t>(len);
  entry->next = *bucket;
  *bucket = entry;
  return copy;
}

void tv_testing_refuse_arena_blocks(bool refuse) { t_refuse_blocks = refuse; }

std::uint64_t tv_testing_kept_arena_bytes() { return t_blocks.bytes; }

const char* tv_intern(tv_compiler* ctx, const char* text) { return tv_intern_len(ctx, text, -1); }

char* tv_strdup(const char* text) {
  if (!text) return nullptr;
  const std::size_t n = std::strlen(text) + 1;
  auto* p = static_cast<char*>(std::malloc(n));
  if (p) std::memcpy(p, text, n);
  return p;
}

bool tv_ends_with(const char* text, const char* suffix) {
  if (!text || !suffix) return false;
  const std::size_t n = std::strlen(text);
  const std::size_t m = std::strlen(suffix);
  return m <= n && std::memcmp(text + n - m, suffix, m) == 0;
}

namespace {

// Index of the first entry with the interned name among the first `count`
// (kept within the table's size), or -1.
template <typename Def, int N>
std::int32_t FindByName(const Def (&table)[N], std::int32_t count, const char* name) {
  for (std::int32_t i = 0; i < count && i < N; ++i) {
    if (table[i].name == name) return i;
  }
  return -1;
}

}  // namespace

std::int32_t tv_find_function(const tv_compiler* ctx, const char* name) {
  return ctx ? FindByName(ctx->functions, ctx->function_count, name) : -1;
}

std::int32_t tv_find_global(const tv_compiler* ctx, const char* name) {
  return ctx ? FindByName(ctx->globals, ctx->global_count, name) : -1;
}

std::int32_t tv_find_module(const tv_compiler* ctx, const char* name) {
  return ctx ? FindByName(ctx->modules, ctx->module_count, name) : -1;
}

std::int32_t tv_find_struct(const tv_compiler* ctx, const char* name) {
  return ctx ? FindByName(ctx->structs, ctx->struct_count, name) : -1;
}
