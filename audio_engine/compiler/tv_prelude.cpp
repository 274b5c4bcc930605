// The prelude: one context, built on first use and never changed after, that
// has read in the built-in headers and lexed them. Contexts made with it share
// its interned names (their own names go in front of the shared chains, so the
// prelude's entries are only read) and copy the rest into their own arena.
#include "audio_engine/compiler/tv_prelude.h"

#include <cstring>
#include <new>

#include "audio_engine/compiler/tv_builtin_headers.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_preprocess.h"

struct tv_prelude {
  tv_compiler* ctx;  // the headers' names, once list, defines, line map and tokens (no end token)
  tv_strbuf text;    // the combined text of the headers
};

namespace {

const tv_prelude* BuildPrelude() {
  tv_compiler* ctx = tv_compiler_new(0, nullptr, 0, nullptr, nullptr);
  auto* prelude = new (std::nothrow) tv_prelude{};
  if (!ctx || !prelude) {
    tv_compiler_free(ctx);
    delete prelude;
    return nullptr;
  }
  prelude->ctx = ctx;
  prelude->text.ctx = ctx;
  for (int i = 0; i < TV_BUILTIN_HEADER_COUNT; ++i) tv_include_builtin(ctx, i, &prelude->text);
  tv_lex(ctx, prelude->text.text ? prelude->text.text : "", nullptr);
  // The built-in headers compile without a message; anything else (memory
  // failed) leaves the prelude unused.
  if (ctx->error || ctx->token_count == 0 || !prelude->text.text) {
    tv_compiler_free(ctx);
    delete prelude;
    return nullptr;
  }
  // The end token comes after the program's text.
  --ctx->token_count;
  return prelude;
}

// Built once, on first use, by whichever thread compiles first.
const tv_prelude* Prelude() {
  static const tv_prelude* const prelude = BuildPrelude();
  return prelude;
}

// An arena copy of `count` elements, in an array of `capacity` slots.
template <typename T>
T* CopyToArena(tv_compiler* ctx, const T* from, std::size_t count, std::size_t capacity) {
  auto* to = static_cast<T*>(tv_arena_alloc(ctx, sizeof(T) * capacity));
  if (to && count > 0) std::memcpy(to, from, sizeof(T) * count);
  return to;
}

}  // namespace

tv_compiler* tv_compiler_new_with_prelude(std::int32_t pin_count, tv_diagnostic* diagnostics, int capacity,
                                          const char* name, const char* include_dir) {
  const tv_prelude* prelude = Prelude();
  tv_compiler* ctx =
      tv_compiler_new_sharing_names(prelude ? prelude->ctx : nullptr, pin_count, diagnostics, capacity, name,
                                    include_dir);
  if (ctx) ctx->prelude = prelude;
  return ctx;
}

bool tv_prelude_restore(tv_compiler* ctx, const char* file, tv_strbuf* out) {
  if (!ctx || !ctx->prelude || !out) return false;
  const tv_compiler& from = *ctx->prelude->ctx;
  const tv_strbuf& text = ctx->prelude->text;

  if (from.once) {
    ctx->once = CopyToArena(ctx, from.once, static_cast<std::size_t>(from.once_count), TV_MAX_ONCE);
    if (!ctx->once) return true;
    ctx->once_count = from.once_count;
  }
  std::memcpy(ctx->defines, from.defines, sizeof from.defines);
  ctx->define_count = from.define_count;
  if (from.line_map_count > 0) {
    ctx->line_map = CopyToArena(ctx, from.line_map, static_cast<std::size_t>(from.line_map_count),
                                static_cast<std::size_t>(from.line_map_capacity));
    if (!ctx->line_map) return true;
    ctx->line_map_count = from.line_map_count;
    ctx->line_map_capacity = from.line_map_capacity;
  }

  out->text = CopyToArena(ctx, text.text, static_cast<std::size_t>(text.length) + 1,
                          static_cast<std::size_t>(text.capacity));
  if (!out->text) return true;
  out->length = text.length;
  out->capacity = text.capacity;
  out->lines = text.lines;

  ctx->tokens = CopyToArena(ctx, from.tokens, static_cast<std::size_t>(from.token_count), from.token_capacity);
  if (!ctx->tokens) return true;
  ctx->token_count = from.token_count;
  ctx->token_capacity = from.token_capacity;
  for (std::int32_t i = 0; i < ctx->token_count; ++i) ctx->tokens[i].file = file;
  return true;
}
