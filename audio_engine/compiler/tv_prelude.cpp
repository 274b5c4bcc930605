// The prelude: two contexts, built on first use and never changed after. The
// first has read in the built-in headers and lexed them; the second has
// parsed those tokens. Contexts made with the prelude share the second's
// interned names (their own names go in front of the shared chains, so the
// prelude's entries are only read) and copy the rest into their own arena:
// the headers' text and tokens, and the parsed declarations, whose syntax
// trees and types the checker later writes into.
//
// The parsed declarations are copied as raw arena bytes and then relocated:
// every reference of a copied record that points into the parsed context's
// arena (from where its parse began) or into the parsed context record itself
// is pointed at the same place in the copy. Where those references lie is
// found once, by walking the parsed records, so a compilation only fills in a
// list of places. Names are never moved, since interned names compare by
// pointer and the shared ones stay where they are.
#include "audio_engine/compiler/tv_prelude.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <vector>

#include "audio_engine/compiler/tv_builtin_headers.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_parse.h"
#include "audio_engine/compiler/tv_preprocess.h"

namespace {

constexpr int kMaxParsedRuns = 16;

}  // namespace

struct tv_prelude {
  // One run of arena bytes that the parse of the headers filled.
  struct ParsedRun {
    const std::uint8_t* from;
    std::uint64_t size;
  };

  // One reference in a compilation's copy of the parse: at `at` bytes into the
  // copied runs (or into the context record, with at_in_context) goes the
  // address `target` bytes into the copied runs (or the context record).
  struct ParsedSlot {
    std::uint32_t at;
    std::uint32_t target;
    std::uint8_t at_in_context;
    std::uint8_t target_in_context;
  };

  tv_compiler* ctx;  // the headers' names, once list, defines, line map and tokens (no end token)
  tv_strbuf text;    // the combined text of the headers
  // The headers parsed: declaration tables, declaration order and cursor (at
  // the end token), or null when they could not be parsed alone.
  tv_compiler* parsed;
  ParsedRun runs[kMaxParsedRuns];  // the arena bytes the parse took, in order
  int run_count;
  // A compilation copies the runs one after another into one carve of
  // copy_size bytes, run i from run_starts[i] on, and then fills in the
  // references that `slots` lists.
  std::uint64_t run_starts[kMaxParsedRuns];
  std::uint64_t copy_size;
  std::vector<ParsedSlot> slots;
};

namespace {

const std::uint8_t* BlockBytes(const tv_arena_block* block) {
  return reinterpret_cast<const std::uint8_t*>(block) + sizeof(tv_arena_block);
}

bool CollectSlots(tv_prelude* prelude);

// Parses the headers' tokens in a context of their own, so that a program's
// parse can start after them. Only declarations without data or code of
// their own (structs and functions) are kept this way; anything else, or a
// failure, leaves prelude->parsed null.
void ParseHeaders(tv_prelude* prelude) {
  tv_compiler* ctx = tv_compiler_new_sharing_names(prelude->ctx, 0, nullptr, 0, nullptr, nullptr);
  if (!ctx) return;
  ctx->prelude = prelude;
  tv_preprocess_and_lex(ctx, "", nullptr);
  tv_arena_block* const first = ctx->arena_current;
  const std::uint64_t first_used = first ? first->used : 0;
  tv_parse(ctx);
  bool ok = !ctx->error && first && ctx->token_count == prelude->ctx->token_count + 1 &&
            ctx->cursor == prelude->ctx->token_count && ctx->global_count == 0 && ctx->module_count == 0 &&
            !ctx->master_body && ctx->nest_depth == 0 && ctx->chain_depth == 0;
  int runs = 0;
  for (tv_arena_block* block = first; ok && block; block = block->next) {
    const std::uint64_t from = block == first ? first_used : 0;
    if (block->used == from) continue;
    if (runs == kMaxParsedRuns) {
      ok = false;
      break;
    }
    prelude->runs[runs++] = {BlockBytes(block) + from, block->used - from};
  }
  if (!ok) {
    tv_compiler_free(ctx);
    return;
  }
  for (std::int32_t i = 0; i < ctx->function_count; ++i) assert(!ctx->functions[i].locals);
  prelude->run_count = runs;
  prelude->parsed = ctx;
  std::uint64_t size = 0;
  for (int i = 0; i < runs; ++i) {
    prelude->run_starts[i] = size;
    size += prelude->runs[i].size;
  }
  prelude->copy_size = size;
  if (size > 0xFFFFFFFFu || !CollectSlots(prelude)) {
    prelude->parsed = nullptr;
    prelude->slots.clear();
    tv_compiler_free(ctx);
  }
}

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
  ParseHeaders(prelude);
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
  const tv_compiler* names = prelude ? (prelude->parsed ? prelude->parsed : prelude->ctx) : nullptr;
  tv_compiler* ctx = tv_compiler_new_sharing_names(names, pin_count, diagnostics, capacity, name, include_dir);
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

namespace {

constexpr int kNoArea = -1;
constexpr int kContextArea = kMaxParsedRuns;

// Where `p` points in the parsed headers' memory: the index of an arena run,
// kContextArea for their context record, or kNoArea.
int ParsedArea(const tv_prelude& prelude, const std::uint8_t* p) {
  const auto* ctx = reinterpret_cast<const std::uint8_t*>(prelude.parsed);
  if (p >= ctx && p < ctx + sizeof(tv_compiler)) return kContextArea;
  for (int i = 0; i < prelude.run_count; ++i) {
    if (p >= prelude.runs[i].from && p < prelude.runs[i].from + prelude.runs[i].size) return i;
  }
  return kNoArea;
}

// The place of `p` in a compilation's copy: bytes into its context record,
// or into the carve that holds the runs one after another. False when `p`
// points elsewhere (names, null).
bool PlaceInCopy(const tv_prelude& prelude, const void* p, std::uint32_t* offset, std::uint8_t* in_context) {
  const auto* bytes = static_cast<const std::uint8_t*>(p);
  const int area = ParsedArea(prelude, bytes);
  if (area == kNoArea) return false;
  *in_context = area == kContextArea ? 1 : 0;
  *offset = static_cast<std::uint32_t>(area == kContextArea ? bytes - reinterpret_cast<const std::uint8_t*>(prelude.parsed)
                                                            : prelude.run_starts[area] + (bytes - prelude.runs[area].from));
  return true;
}

// Walks the references among the parse's records, from the tables of a
// context: visit(field) is called with every reference field (a type, a node,
// a node list, the declaration order, a declaration's function) and tells
// whether the record it refers to is to be walked in turn.
template <typename Visit>
class ParseWalk {
 public:
  explicit ParseWalk(Visit& visit) : visit_(visit) {}

  void Tables(tv_compiler* ctx) {
    for (std::int32_t i = 0; i < ctx->struct_count; ++i) {
      for (std::int32_t f = 0; f < ctx->structs[i].field_count; ++f) Type(ctx->structs[i].fields[f].type);
    }
    for (std::int32_t i = 0; i < ctx->function_count; ++i) {
      tv_function_def& fn = ctx->functions[i];
      Type(fn.return_type);
      for (std::int32_t p = 0; p < fn.param_count; ++p) Type(fn.param_types[p]);
      Node(fn.body);
    }
    if (!visit_(ctx->decls)) return;
    for (std::int32_t i = 0; i < ctx->decl_count; ++i) visit_(ctx->decls[i].function);
  }

 private:
  void Type(tv_type*& type) {
    if (visit_(type)) Type(type->element);
  }

  void Nodes(tv_node**& list, std::int32_t count) {
    if (!visit_(list)) return;
    for (std::int32_t i = 0; i < count; ++i) Node(list[i]);
  }

  void Node(tv_node*& node) {
    if (!visit_(node)) return;
    Type(node->type);
    Node(node->a);
    Node(node->b);
    Node(node->c);
    Nodes(node->list, node->list_count);
    Type(node->decl_type);
    Node(node->init);
    Node(node->expr);
    Node(node->cond);
    Node(node->step);
    Node(node->body);
    Node(node->else_branch);
    Nodes(node->stmts, node->stmt_count);
  }

  Visit& visit_;
};

// Lists every reference that a compilation's copy must fill in (a type
// shared by several records is reached more than once; it is listed once).
bool CollectSlots(tv_prelude* prelude) {
  bool ok = true;
  auto collect = [&](auto*& field) -> bool {
    tv_prelude::ParsedSlot slot{};
    if (!PlaceInCopy(*prelude, field, &slot.target, &slot.target_in_context)) return false;
    const bool placed = PlaceInCopy(*prelude, &field, &slot.at, &slot.at_in_context);
    assert(placed && "the parse's references lie in its records");
    ok = ok && placed;
    try {
      prelude->slots.push_back(slot);
    } catch (const std::bad_alloc&) {
      ok = false;
    }
    return !slot.target_in_context;
  };
  ParseWalk<decltype(collect)> walk(collect);
  walk.Tables(prelude->parsed);
  if (!ok) return false;
  auto key = [](const tv_prelude::ParsedSlot& s) { return (std::uint64_t{s.at_in_context} << 32) | s.at; };
  std::sort(prelude->slots.begin(), prelude->slots.end(),
            [&](const tv_prelude::ParsedSlot& a, const tv_prelude::ParsedSlot& b) { return key(a) < key(b); });
  prelude->slots.erase(std::unique(prelude->slots.begin(), prelude->slots.end(),
                                   [&](const tv_prelude::ParsedSlot& a, const tv_prelude::ParsedSlot& b) { return key(a) == key(b); }),
                       prelude->slots.end());
  return true;
}

}  // namespace

bool tv_prelude_restore_parse(tv_compiler* ctx) {
  if (!ctx || !ctx->prelude || !ctx->prelude->parsed || ctx->ic_pin_count != 0 ||
      ctx->music_library != tv_music_library_text) {
    return false;
  }
  const tv_prelude& prelude = *ctx->prelude;
  const tv_compiler& from = *prelude.parsed;
  // The headers' tokens come first in the context, as the prelude restored them.
  assert(ctx->token_count > from.cursor && ctx->struct_count == 1 && ctx->function_count == 0);

  auto* carve = static_cast<std::uint8_t*>(tv_arena_alloc(ctx, prelude.copy_size));
  // Out of memory is reported; the driver stops on the error.
  if (!carve) return true;
  for (int i = 0; i < prelude.run_count; ++i) {
    std::memcpy(carve + prelude.run_starts[i], prelude.runs[i].from, prelude.runs[i].size);
  }
  ctx->struct_count = from.struct_count;
  std::memcpy(ctx->structs, from.structs, sizeof(tv_struct_def) * static_cast<std::size_t>(from.struct_count));
  ctx->function_count = from.function_count;
  std::memcpy(ctx->functions, from.functions, sizeof(tv_function_def) * static_cast<std::size_t>(from.function_count));
  ctx->decl_count = from.decl_count;
  // Every reference into the parse's records now leads into the copies.
  auto* const context = reinterpret_cast<std::uint8_t*>(ctx);
  for (const tv_prelude::ParsedSlot& slot : prelude.slots) {
    std::uint8_t* const target = (slot.target_in_context ? context : carve) + slot.target;
    std::memcpy((slot.at_in_context ? context : carve) + slot.at, &target, sizeof target);
  }
  for (std::int32_t i = 0; i < ctx->function_count; ++i) ctx->functions[i].file = ctx->main_file;
  ctx->note_index = from.note_index;
  ctx->cursor = from.cursor;
  ctx->nest_depth = from.nest_depth;
  ctx->chain_depth = from.chain_depth;
  ctx->nest_reported = from.nest_reported;
  return true;
}


bool tv_prelude_holds(const void* p) {
  const tv_prelude* prelude = Prelude();
  return prelude && prelude->parsed && ParsedArea(*prelude, static_cast<const std::uint8_t*>(p)) != kNoArea;
}

int tv_parse_with_prelude(tv_compiler* ctx) {
  if (!tv_prelude_restore_parse(ctx)) return tv_parse(ctx);
  if (ctx->error) return 1;
  return tv_parse_rest(ctx);
}
