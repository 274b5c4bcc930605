// The parser's token cursor, nesting limit and node makers, and the top-level
// declarations: structs, modules, the master block, scores, globals and
// functions, with the types they are written with.
//
// Sections:
//   Token tests and the struct table
//   Scores and the top level
//   Token cursor
//   Nesting and nodes
//   Types
//   Declarations
//   The parse loop
#include "audio_engine/compiler/tv_parse.h"

#include <cstring>

#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/compiler/tv_preprocess.h"
#include "audio_engine/compiler/tv_score.h"

// ---- Token tests and the struct table ---------------------------------------

namespace {

// Stands in for the token array when it holds nothing at all.
const tv_token kEndToken = {TV_TOK_END, "", 0, 0, 0.0f, 0, 0, nullptr};

// Only identifiers and punctuators can match, so a string literal that happens to contain "struct"
// or "{" is never taken for syntax. A null token, or one without text, simply fails the test.
bool TextIs(const tv_token* t, const char* text) {
  return t && tv_is_word_token(t) && t->text && std::strcmp(t->text, text) == 0;
}

// Keywords are of this kind too: tv_is_type_start_at makes this test before it compares with "int"
// or "struct". A true result therefore does not rule out a reserved word.
bool IsIdent(const tv_token* t) { return t && t->kind == TV_TOK_IDENT; }

// Clamps the index, so the cursor functions can look past either end and still get a real token,
// never null. With 5 tokens, index 5 gives token 4 and index -1 gives token 0.
const tv_token* TokenAt(const tv_compiler* ctx, std::int32_t index) {
  if (!ctx->tokens || ctx->token_count <= 0) return &kEndToken;
  if (index < 0) index = 0;
  if (index >= ctx->token_count) index = ctx->token_count - 1;
  return &ctx->tokens[index];
}

// Ends the parse: the cursor moves to the end token.
void StopParsing(tv_compiler* ctx) { ctx->cursor = ctx->token_count > 0 ? ctx->token_count - 1 : 0; }

// Serves both the nesting and the chain limit, so the two share one message per context. tv_expect
// reads the same flag to keep quiet while the open constructs unwind.
void RefuseNesting(tv_compiler* ctx) {
  if (!ctx->nest_reported) {
    ctx->nest_reported = 1;
    tv_error_token(ctx, tv_current_token(ctx), "source nested too deeply");
  }
  // Must follow the report, which takes its position from the current token; stopping first would
  // place the message at the end of the source.
  StopParsing(ctx);
}

// Rounds by integer division, so the alignment need not be a power of two: 5 with alignment 4
// gives (5 + 3) / 4 * 4 = 8, and 8 stays 8. An alignment of 0 counts as 1, which avoids a division
// by zero.
std::uint32_t RoundUp(std::uint64_t value, std::uint32_t align) {
  if (align < 1) align = 1;
  return static_cast<std::uint32_t>((value + align - 1) / align * align);
}

tv_type* StructType(tv_compiler* ctx, std::int32_t index) {
  tv_type* t = tv_type_new(ctx, TV_TYPE_STRUCT);
  if (t) {
    // The index goes in before the layout call, since it is what tells which struct this type
    // stands for.
    t->struct_index = index;
    tv_type_layout(ctx, t);
  }
  return t;
}

// Appends a struct record by name; -1 (after "too many structs" at the token)
// when the table is full.
std::int32_t AddStruct(tv_compiler* ctx, const char* name, const tv_token* at) {
  if (ctx->struct_count >= TV_MAX_STRUCTS) {
    tv_error_token(ctx, at, "too many structs");
    return -1;
  }
  // The old count is the new record's index. Only the name and position are filled in here;
  // fields, size and the defined mark are left to tv_parse_struct, so a struct that is merely
  // mentioned stays undefined.
  const std::int32_t index = ctx->struct_count++;
  tv_struct_def& s = ctx->structs[index];
  s.name = name;
  s.line = at ? at->line : 0;
  s.column = at ? at->column : 0;
  return index;
}

// Skips a brace group with its nested braces (the cursor is at its "{").
void SkipBraceGroup(tv_compiler* ctx) {
  // For "{ a { b } c }" the depth runs 1, 2, 1, 0, and the cursor ends just after the outer brace.
  // A group that is never closed stops at the end token.
  std::int32_t depth = 0;
  while (!tv_at_end(ctx)) {
    if (tv_peek_is(ctx, "{")) {
      ++depth;
    } else if (tv_peek_is(ctx, "}")) {
      if (--depth <= 0) {
        tv_advance(ctx);
        return;
      }
    }
    tv_advance(ctx);
  }
}

// The wrap (0..3) or filter (4..6 for nearest, linear, cubic) mode word; -1.
int ModeWord(const char* text) {
  static const char* const kWords[] = {"clamp", "repeat", "mirror", "zero", "nearest", "linear", "cubic"};
  // The position in kWords is the result, so the order of the words is part of the contract:
  // callers split the range at 4. The bound 7 has to follow the length of the list.
  for (int i = 0; i < 7; ++i) {
    if (std::strcmp(text, kWords[i]) == 0) return i;
  }
  return -1;
}

// Callers pass the one target that fits the kind and null for the other three. The record keeps
// that pointer and not a copy, so the table entry it refers to has to stay where it is.
void AddDecl(tv_compiler* ctx, std::uint32_t kind, tv_global_def* g, tv_function_def* f, tv_module_def* m,
             tv_node* master, const tv_token* at) {
  tv_decl d{};
  d.kind = kind;
  d.global = g;
  d.function = f;
  d.module = m;
  d.master_body = master;
  d.line = at ? at->line : 0;
  d.column = at ? at->column : 0;
  tv_add_decl(ctx, &d);
}

// ---- Scores and the top level -----------------------------------------------

void ParseScore(tv_compiler* ctx, std::uint32_t storage, int is_static) {
  // The keyword token is kept because errors and the declaration position refer to it, while the
  // global's own line and column come from the name.
  const tv_token* kw = tv_current_token(ctx);
  tv_advance(ctx);  // score
  const tv_token* name = tv_current_token(ctx);
  if (!IsIdent(name)) {
    tv_error_token(ctx, name, "expected score name");
    return;
  }
  tv_advance(ctx);
  tv_expect(ctx, "=");
  // Tested before joining because tv_join_strings accepts a run of no strings at all; a missing
  // literal would otherwise reach the notation parser as an empty text.
  if (tv_current_token(ctx)->kind != TV_TOK_STRING) {
    tv_error_token(ctx, kw, "score expects a string literal");
    return;
  }
  const char* text = tv_join_strings(ctx);
  tv_expect(ctx, ";");
  tv_note* events = nullptr;
  std::int32_t count = 0;
  // A null text or a non-zero result ends the declaration without a global, and nothing further is
  // reported here.
  if (!text || tv_parse_score(ctx, text, kw->line, kw->column, &events, &count) != 0) return;
  if (ctx->global_count >= TV_MAX_GLOBALS) {
    tv_error_token(ctx, kw, "too many globals");
    return;
  }
  tv_type* type = tv_type_array(ctx, StructType(ctx, ctx->note_index), static_cast<std::uint32_t>(count));
  tv_global_def& g = ctx->globals[ctx->global_count++];
  g.name = name->text;
  g.type = type;
  // A static score has a storage code of its own, which replaces the one from a param or persist
  // qualifier.
  g.storage = is_static ? TV_STORAGE_STATIC_SCORE : storage;
  g.clip_filter = 1;
  // The global refers to the parsed notes directly, seen as bytes, so the note array must live as
  // long as the global. The size below is the note count times sizeof(tv_note).
  g.initial = reinterpret_cast<std::uint8_t*>(events);
  g.initial_size = static_cast<std::uint32_t>(count) * static_cast<std::uint32_t>(sizeof(tv_note));
  g.is_static = is_static ? 1 : 0;
  g.is_score = 1;
  g.line = name->line;
  g.column = name->column;
  g.decl_line = kw->line;
  g.decl_column = kw->column;
}

// Chooses the declaration by its first token. "void" needs one token of lookahead, since it may
// begin the master block or an ordinary function. After "abstract" only that word is consumed,
// because tv_parse_module expects "module" itself.
void ParseTopLevel(tv_compiler* ctx) {
  const tv_token* t = tv_current_token(ctx);
  if (TextIs(t, "abstract")) {
    tv_advance(ctx);
    tv_parse_module(ctx, 1);
  } else if (TextIs(t, "module")) {
    tv_parse_module(ctx, 0);
  } else if (TextIs(t, "struct")) {
    tv_parse_struct(ctx);
  } else if (tv_is_master_word(t) || (TextIs(t, "void") && tv_is_master_word(tv_next_token(ctx)))) {
    tv_parse_master(ctx);
  } else {
    // Qualifiers are read in a fixed order: at most one of param, persist and shared, then static.
    // "shared" is consumed but leaves the storage at TV_QUAL_NONE.
    std::uint32_t storage = TV_QUAL_NONE;
    if (tv_accept(ctx, "param")) {
      storage = TV_QUAL_PARAM;
    } else if (tv_accept(ctx, "persist")) {
      storage = TV_QUAL_PERSIST;
    } else {
      tv_accept(ctx, "shared");
    }
    const int is_static = tv_accept(ctx, "static") ? 1 : 0;
    // Tested after the qualifiers, so "persist static score" is recognised too. The word stays
    // under the cursor for ParseScore to skip.
    if (tv_peek_is(ctx, "score")) {
      ParseScore(ctx, storage, is_static);
    } else {
      tv_parse_global_or_function(ctx, storage, is_static);
    }
  }
}

}  // namespace

// ---- Token cursor --------------------------------------------------------

bool tv_is_word_token(const tv_token* token) {
  return token && (token->kind == TV_TOK_IDENT || token->kind == TV_TOK_PUNCT);
}

const tv_token* tv_current_token(const tv_compiler* ctx) { return TokenAt(ctx, ctx->cursor); }
// On the last token this gives that same token again, because TokenAt clamps.
const tv_token* tv_next_token(const tv_compiler* ctx) { return TokenAt(ctx, ctx->cursor + 1); }
const tv_token* tv_previous_token(const tv_compiler* ctx) { return TokenAt(ctx, ctx->cursor - 1); }

// The loops in the parser rely on the token array closing with a TV_TOK_END token: the cursor
// cannot pass the last entry, so that entry has to be the one that stops them.
bool tv_at_end(const tv_compiler* ctx) { return tv_current_token(ctx)->kind == TV_TOK_END; }

void tv_advance(tv_compiler* ctx) {
  // Stops on the last token. With an empty array the bound is -1, so the cursor stays at 0.
  if (ctx->cursor < ctx->token_count - 1) ++ctx->cursor;
}

bool tv_peek_is(const tv_compiler* ctx, const char* text) { return TextIs(tv_current_token(ctx), text); }
bool tv_peek_next_is(const tv_compiler* ctx, const char* text) { return TextIs(tv_next_token(ctx), text); }

// Consumes the token only on a match and reports nothing, which makes it the tool for optional
// syntax.
bool tv_accept(tv_compiler* ctx, const char* text) {
  if (!tv_peek_is(ctx, text)) return false;
  tv_advance(ctx);
  return true;
}

// On a mismatch nothing is consumed: the parser goes on as if the text had been there, and the
// same token is offered to whatever follows.
bool tv_expect(tv_compiler* ctx, const char* text) {
  if (tv_accept(ctx, text)) return true;
  // Once the nesting limit has ended the parse, the constructs still open
  // close silently at the end token.
  if (ctx->nest_reported && tv_at_end(ctx)) return false;
  tv_error_token(ctx, tv_current_token(ctx), "expected '%s'", text);
  return false;
}

bool tv_is_master_word(const tv_token* token) { return TextIs(token, "master") || TextIs(token, "main"); }

// Pure lookahead, the cursor does not move. The range test keeps the const scan inside the token
// array, so a token from elsewhere, such as kEndToken, is looked at but never stepped past.
bool tv_is_type_start_at(const tv_compiler* ctx, const tv_token* t) {
  // Leading const words count only when a type word follows them.
  if (ctx->tokens && t >= ctx->tokens && t < ctx->tokens + ctx->token_count) {
    while (TextIs(t, "const") && t + 1 < ctx->tokens + ctx->token_count) ++t;
  }
  if (!IsIdent(t)) return false;
  static const char* const kWords[] = {"int", "float", "void", "clip", "Note", "struct"};
  for (const char* w : kWords) {
    if (std::strcmp(t->text, w) == 0) return true;
  }
  // The answer depends on what has been parsed so far: a struct name counts only once it is
  // registered. "(Foo)x" thus reads as a cast after Foo has been mentioned, and as a parenthesised
  // name before that.
  return tv_find_struct(ctx, t->text) >= 0;
}

bool tv_is_type_start(const tv_compiler* ctx) { return tv_is_type_start_at(ctx, tv_current_token(ctx)); }

// Works in two passes, first measuring the run of string tokens and then copying it. "ab" "c"
// measures 2 + 1, takes a buffer of 4 bytes and is interned with length 3. On failure the cursor
// stays on the first string.
const char* tv_join_strings(tv_compiler* ctx) {
  // Summed in 64 bits so that the limit test below sees the true total and the later conversion to
  // a signed 32-bit length fits.
  std::uint64_t total = 0;
  std::int32_t end = ctx->cursor;
  while (end < ctx->token_count && ctx->tokens[end].kind == TV_TOK_STRING) total += ctx->tokens[end++].length;
  if (total > 0x7FFFFFFF) return nullptr;  // beyond any text the lexer can produce
  char* buffer = static_cast<char*>(tv_arena_alloc(ctx, static_cast<std::size_t>(total) + 1));
  if (!buffer) return nullptr;
  std::size_t used = 0;
  for (std::int32_t i = ctx->cursor; i < end; ++i) {
    const tv_token& t = ctx->tokens[i];
    // memcpy needs valid pointers even for zero bytes, so empty literals skip the call.
    if (t.length) std::memcpy(buffer + used, t.text, t.length);
    used += t.length;
  }
  while (ctx->cursor < end) tv_advance(ctx);
  return tv_intern_len(ctx, buffer, static_cast<std::int32_t>(used));
}

void tv_add_decl(tv_compiler* ctx, const tv_decl* decl) {
  if (ctx->decl_count >= TV_MAX_DECLS) return;
  if (!ctx->decls) {
    // Allocated on first use at its full size, so the array never moves as declarations are added.
    // If the allocation fails the count stays as it was, and the next declaration tries again.
    ctx->decls = static_cast<tv_decl*>(tv_arena_alloc(ctx, sizeof(tv_decl) * TV_MAX_DECLS));
    if (!ctx->decls) return;
  }
  ctx->decls[ctx->decl_count++] = *decl;
}

// The list must start zeroed. Growth replaces the items array, so a pointer to it must not be held
// across a push. If memory fails, the list keeps its old contents and the node is not added.
void tv_node_list_push(tv_compiler* ctx, tv_node_list* list, tv_node* node) {
  if (list->count >= list->capacity) {
    // Capacities run 8, 16, 32: the ninth push allocates 16 slots and copies the first 8 over. The
    // old array stays behind in the arena.
    const std::int32_t capacity = list->capacity ? list->capacity * 2 : 8;
    auto* items = static_cast<tv_node**>(tv_arena_alloc(ctx, sizeof(tv_node*) * static_cast<std::size_t>(capacity)));
    if (!items) return;
    if (list->count) std::memcpy(items, list->items, sizeof(tv_node*) * static_cast<std::size_t>(list->count));
    list->items = items;
    list->capacity = capacity;
  }
  list->items[list->count++] = node;
}

// ---- Nesting and nodes -----------------------------------------------------

bool tv_check_nesting(tv_compiler* ctx) {
  // With a limit of 129, depths 0 to 128 may open a level and the next request is refused. A
  // refused level is not counted, so leaving it would close someone else's.
  if (ctx->nest_depth >= TV_MAX_NESTING) {
    RefuseNesting(ctx);
    return false;
  }
  ++ctx->nest_depth;
  return true;
}

void tv_leave_nesting(tv_compiler* ctx) {
  if (ctx->nest_depth > 0) --ctx->nest_depth;
}

bool tv_enter_chain(tv_compiler* ctx) {
  // The counter covers every chain open at the moment, not just one run: 10 operators inside a
  // call argument come on top of the links of the expression around the call.
  if (ctx->chain_depth >= TV_MAX_CHAIN_DEPTH) {
    RefuseNesting(ctx);
    return false;
  }
  ++ctx->chain_depth;
  return true;
}

void tv_leave_chain(tv_compiler* ctx, std::int32_t links) {
  // A run gives back its links in one step: depth 5 less 2 links leaves 3. The count stops at 0
  // and never goes negative.
  ctx->chain_depth = links < ctx->chain_depth ? ctx->chain_depth - links : 0;
}

namespace {

// Never returns null, so callers fill in nodes without a test. After a failure the same spare node
// is handed out again and again and its links may point to itself, which is why such a tree must
// not be walked.
tv_node* NewNode(tv_compiler* ctx, std::uint32_t kind, std::uint32_t line, std::uint32_t column) {
  auto* n = static_cast<tv_node*>(tv_arena_alloc(ctx, sizeof(tv_node)));
  if (!n) {
    // Memory failed and was reported; the parse ends and nothing walks the tree.
    StopParsing(ctx);
    n = &ctx->spare_node;
    *n = tv_node{};
  }
  n->kind = kind;
  n->line = line;
  n->column = column;
  n->index = -1;
  return n;
}

}  // namespace

// Statements and expressions share one node record and differ only in the kind stored in it.
tv_node* tv_new_stmt(tv_compiler* ctx, std::uint32_t kind, std::uint32_t line, std::uint32_t column) {
  return NewNode(ctx, kind, line, column);
}

tv_node* tv_new_expr(tv_compiler* ctx, std::uint32_t kind, std::uint32_t line, std::uint32_t column) {
  return NewNode(ctx, kind, line, column);
}

// ---- Types -----------------------------------------------------------------

tv_type* tv_parse_base_type(tv_compiler* ctx, int* found) {
  // Cleared first, so every early null return also reports that no type was read.
  if (found) *found = 0;
  if (!tv_is_type_start(ctx)) return nullptr;  // also const without a type after it
  while (tv_peek_is(ctx, "const")) tv_advance(ctx);
  const tv_token* t = tv_current_token(ctx);
  if (!IsIdent(t)) return nullptr;
  // The four basic types are single records in the context, returned by address. Suffixes wrap
  // them in further types; writing to them would change every declaration that uses them.
  tv_keyword_table& k = ctx->keywords;
  tv_type* type = nullptr;
  if (std::strcmp(t->text, "int") == 0) {
    type = &k.int_type;
  } else if (std::strcmp(t->text, "float") == 0) {
    type = &k.float_type;
  } else if (std::strcmp(t->text, "void") == 0) {
    type = &k.void_type;
  } else if (std::strcmp(t->text, "clip") == 0) {
    type = &k.clip_type;
  } else if (std::strcmp(t->text, "Note") == 0) {
    type = StructType(ctx, ctx->note_index);
  } else if (std::strcmp(t->text, "struct") == 0) {
    tv_advance(ctx);
    const tv_token* name = tv_current_token(ctx);
    // Set before the name is checked because "struct" itself has been consumed. After an error the
    // int type stands in, so the caller can read the rest of the declaration.
    if (found) *found = 1;
    if (!IsIdent(name)) {
      tv_error_token(ctx, name, "expected struct name");
      return &k.int_type;
    }
    tv_advance(ctx);
    // A struct named before its declaration is registered as declared only.
    std::int32_t index = tv_find_struct(ctx, name->text);
    if (index < 0) index = AddStruct(ctx, name->text, name);
    return index < 0 ? &k.int_type : StructType(ctx, index);
  } else {
    const std::int32_t index = tv_find_struct(ctx, t->text);
    // Returns without advancing, so the caller can report the error at this very token.
    if (index < 0) return nullptr;
    type = StructType(ctx, index);
  }
  // Consumes the single word of the other forms; the "struct" branch has already moved past its
  // own tokens and returned.
  tv_advance(ctx);
  if (found) *found = 1;
  return type;
}

// Each "*" wraps the type built so far, and a "const" right after it belongs to that pointer.
// "float * const *" becomes a pointer to a const pointer to float. A "const" that follows no star
// is consumed without effect.
tv_type* tv_parse_pointer_suffix(tv_compiler* ctx, tv_type* type) {
  for (;;) {
    if (tv_accept(ctx, "*")) {
      const std::uint32_t is_const = tv_accept(ctx, "const") ? 1 : 0;
      tv_type* p = tv_type_pointer(ctx, type, is_const);
      // If no pointer type could be made, the type so far is kept and parsing goes on.
      if (p) type = p;
    } else if (!tv_accept(ctx, "const")) {
      return type;
    }
  }
}

// All sizes are collected before any type is built, because the last bracket holds the innermost
// array.
tv_type* tv_parse_array_suffix(tv_compiler* ctx, tv_type* type) {
  std::uint32_t dims[TV_MAX_ARRAY_DIMS];
  int count = 0;
  while (tv_peek_is(ctx, "[")) {
    const tv_token* open = tv_current_token(ctx);
    tv_advance(ctx);
    const tv_token* size = tv_current_token(ctx);
    std::uint32_t value = 0;
    if (size->kind == TV_TOK_INT && size->int_value > 0) {
      value = size->int_value;
      tv_advance(ctx);
    } else {
      tv_error_token(ctx, size, "array size must be a positive integer constant");
      // A rejected integer such as 0 is skipped so that "]" comes next. Any other token is left:
      // for "[]" it is the bracket that the next line expects.
      if (size->kind == TV_TOK_INT) tv_advance(ctx);
    }
    tv_expect(ctx, "]");
    // Checked only after the brackets have been read, so an excess dimension is dropped with the
    // cursor already past it and dims is not overrun.
    if (count >= TV_MAX_ARRAY_DIMS) {
      tv_error_token(ctx, open, "too many array dimensions");
      continue;
    }
    dims[count++] = value;
  }
  // float b[2][3] is an array of 2 arrays of 3 floats: wrap from the last.
  for (int i = count - 1; i >= 0; --i) {
    tv_type* a = tv_type_array(ctx, type, dims[i]);
    if (a) type = a;
  }
  return type;
}

// ---- Declarations ------------------------------------------------------------

void tv_parse_struct(tv_compiler* ctx) {
  tv_advance(ctx);  // struct
  const tv_token* name = tv_current_token(ctx);
  if (!IsIdent(name)) {
    tv_error_token(ctx, name, "expected struct name");
    return;
  }
  tv_advance(ctx);
  std::int32_t index = -1;
  // Compared by address, which relies on token text and keyword words being interned in the same
  // table. The index stays -1 for Note, so its body is skipped further down.
  if (name->text == ctx->keywords.words[TV_KW_NOTE]) {
    tv_error_token(ctx, name, "Note is a builtin struct");
  } else {
    index = tv_find_struct(ctx, name->text);
    // A record made by an earlier mention is reused, so types that already carry its index refer
    // to the struct defined here.
    if (index < 0) index = AddStruct(ctx, name->text, name);
  }
  // Without a body this only declares the name. For a refused struct the semicolon is optional,
  // which avoids a second error for the same declaration.
  if (!tv_peek_is(ctx, "{")) {
    if (index >= 0) {
      tv_expect(ctx, ";");
    } else {
      tv_accept(ctx, ";");
    }
    return;
  }
  if (index < 0) {
    // The body of a refused struct is skipped whole.
    SkipBraceGroup(ctx);
    tv_accept(ctx, ";");
    return;
  }
  tv_advance(ctx);  // {
  // The record is in the table before its fields are read, so a field such as "Foo* next" inside
  // Foo finds its own struct.
  tv_struct_def& s = ctx->structs[index];
  s.field_count = 0;
  s.defined = 1;
  std::uint64_t size = 0;
  while (!tv_peek_is(ctx, "}") && !tv_at_end(ctx)) {
    int found = 0;
    tv_type* type = tv_parse_base_type(ctx, &found);
    if (!type) {
      tv_error_token(ctx, tv_current_token(ctx), "expected field type");
      // Skipping the token guarantees progress; otherwise the loop would meet the same token
      // forever.
      tv_advance(ctx);
      continue;
    }
    type = tv_parse_pointer_suffix(ctx, type);
    const tv_token* field = tv_current_token(ctx);
    if (!IsIdent(field)) {
      tv_error_token(ctx, field, "expected field name");
      break;
    }
    tv_advance(ctx);
    type = tv_parse_array_suffix(ctx, type);
    tv_expect(ctx, ";");
    // Comes after the field has been read to its semicolon, so the cursor is in step for the next
    // one.
    if (s.field_count >= TV_MAX_FIELDS) continue;  // further fields are dropped
    const std::uint32_t bytes = tv_type_size(ctx, type);
    // Pads up to the field's alignment, with 4 in place of 0. After a 4-byte field at offset 0, an
    // 8-byte field aligned to 8 goes to offset 8 and the size becomes 16.
    const std::uint32_t offset = RoundUp(size, type->align ? type->align : 4);
    tv_field& f = s.fields[s.field_count++];
    f.name = field->text;
    f.type = type;
    f.offset = tv_check_size(ctx, offset, field->line, field->column);
    // Continues from the checked offset. A type without a size takes 4 bytes, so no two fields
    // share an offset, and the 64-bit sum cannot wrap.
    size = std::uint64_t{f.offset} + (bytes ? bytes : 4);
  }
  s.size = tv_check_size(ctx, size, name->line, name->column);
  tv_expect(ctx, "}");
  tv_expect(ctx, ";");
}

void tv_parse_module(tv_compiler* ctx, int is_abstract) {
  const tv_token* kw = tv_current_token(ctx);
  // Also catches "abstract" with something other than "module" after it, since the caller has
  // consumed just the first word.
  if (!tv_expect(ctx, "module")) return;
  const tv_token* out = tv_current_token(ctx);
  if (!IsIdent(out)) {
    tv_error_token(ctx, out, "expected module output type");
    return;
  }
  tv_advance(ctx);
  tv_expect(ctx, "*");
  const tv_token* name = tv_current_token(ctx);
  if (!IsIdent(name)) {
    tv_error_token(ctx, name, "expected module name");
    return;
  }
  tv_advance(ctx);
  tv_accept(ctx, "(");
  tv_accept(ctx, ")");
  // Only the parent's name is recorded. A new record's parent index starts at -1, and the name is
  // not looked up here, so the parent may be declared further down.
  const char* parent = nullptr;
  if (tv_accept(ctx, ":")) {
    const tv_token* p = tv_current_token(ctx);
    if (IsIdent(p)) {
      parent = p->text;
      tv_advance(ctx);
    } else {
      tv_error_token(ctx, p, "expected parent module name");
    }
  }
  // An unknown output type is reported but does not end the declaration: struct 0 stands in, and
  // the body is still read.
  std::int32_t output = tv_find_struct(ctx, out->text);
  if (output < 0) {
    tv_error_token(ctx, kw, "unknown struct '%s' for module", out->text);
    output = 0;
  }
  // A module declared earlier under this name is updated in place instead of getting a second
  // record.
  std::int32_t index = tv_find_module(ctx, name->text);
  if (index < 0) {
    if (ctx->module_count >= TV_MAX_MODULE_DEFS) {
      tv_error_token(ctx, kw, "too many modules");
    } else {
      index = ctx->module_count++;
      ctx->modules[index].name = name->text;
      ctx->modules[index].parent = -1;
    }
  }
  tv_node* body = nullptr;
  if (tv_peek_is(ctx, "{")) {
    body = tv_parse_block(ctx);
  } else {
    tv_accept(ctx, ";");
  }
  // Only now may a module that found no room be dropped: its body has been read, so the cursor is
  // past it. Returning earlier would leave the body to be read as top-level declarations.
  if (index < 0) return;
  tv_module_def& m = ctx->modules[index];
  m.output_struct = static_cast<std::uint32_t>(output);
  m.is_abstract = is_abstract ? 1 : 0;
  m.concrete = is_abstract ? 0 : 1;
  m.parent_name = parent;
  m.line = kw->line;
  m.column = kw->column;
  m.file = ctx->main_file;
  // A declaration with neither body nor parent leaves an earlier body in place.
  if (body) {
    m.body = body;
    m.has_body = 1;
  } else if (parent) {
    m.has_body = 1;  // runs its parent's body
  }
  AddDecl(ctx, TV_DECL_MODULE, nullptr, nullptr, &m, nullptr, kw);
}

void tv_parse_master(tv_compiler* ctx) {
  const tv_token* first = tv_current_token(ctx);
  tv_accept(ctx, "void");
  // Advances without a test, so the caller must have seen the master word, alone or after "void",
  // as ParseTopLevel does.
  tv_advance(ctx);  // master or main
  tv_accept(ctx, "(");
  tv_accept(ctx, "void");
  tv_accept(ctx, ")");
  if (!tv_peek_is(ctx, "{")) {
    tv_error_token(ctx, tv_current_token(ctx), "expected master body");
    return;
  }
  tv_node* body = tv_parse_block(ctx);
  ctx->master_body = body;
  ctx->master_line = first->line;
  AddDecl(ctx, TV_DECL_MASTER, nullptr, nullptr, nullptr, body, first);
}

// Starts just after "(" and leaves ")" to the caller. The count is reset, so a definition's
// parameters replace those of an earlier declaration of the same function.
void tv_parse_params(tv_compiler* ctx, tv_function_def* fn) {
  fn->param_count = 0;
  if (tv_peek_is(ctx, ")")) return;
  // The lookahead tells an empty "(void)" from a parameter such as "void* p".
  if (tv_peek_is(ctx, "void") && tv_peek_next_is(ctx, ")")) {
    tv_advance(ctx);
    return;
  }
  for (;;) {
    const tv_token* start = tv_current_token(ctx);
    int found = 0;
    tv_type* type = tv_parse_base_type(ctx, &found);
    if (!type) {
      tv_error_token(ctx, tv_current_token(ctx), "expected parameter type");
      return;
    }
    type = tv_parse_pointer_suffix(ctx, type);
    const tv_token* name = nullptr;
    if (IsIdent(tv_current_token(ctx))) {
      name = tv_current_token(ctx);
      tv_advance(ctx);
    }
    // Handled before tv_parse_array_suffix, which would report the missing size as an error.
    if (tv_peek_is(ctx, "[") && tv_peek_next_is(ctx, "]")) {
      tv_advance(ctx);
      tv_advance(ctx);
      type = tv_type_pointer(ctx, type, 0);
    } else if (tv_peek_is(ctx, "[")) {
      // "float a[2][3]" is first read as 2 arrays of 3 floats and then becomes a pointer to an
      // array of 3 floats.
      tv_type* array = tv_parse_array_suffix(ctx, type);
      // An array parameter travels as a pointer to its element type.
      if (array && array->kind == TV_TYPE_ARRAY) type = tv_type_pointer(ctx, array->element, 0);
    }
    // Parameters beyond the limit are read but not stored. One without a name keeps a null name
    // and takes the position of its type.
    if (fn->param_count < TV_MAX_FUNCTION_PARAMS && type) {
      const std::int32_t k = fn->param_count++;
      const tv_token* at = name ? name : start;
      fn->param_types[k] = type;
      fn->param_names[k] = name ? name->text : nullptr;
      fn->param_lines[k] = at->line;
      fn->param_columns[k] = at->column;
    }
    if (!tv_accept(ctx, ",")) return;
  }
}

void tv_parse_global_or_function(tv_compiler* ctx, std::uint32_t storage, int is_static) {
  // The declaration's first token: its first qualifier when it has any.
  std::int32_t first_index = ctx->cursor;
  // The caller has already consumed the qualifiers, at most two of them. For "persist static float
  // x" the cursor is at "float", and two steps back reach "persist", which then gives the
  // declaration's position.
  for (int k = 0; k < 2 && first_index > 0; ++k) {
    const tv_token* p = TokenAt(ctx, first_index - 1);
    if (!TextIs(p, "static") && !TextIs(p, "shared") && !TextIs(p, "param") && !TextIs(p, "persist")) break;
    --first_index;
  }
  const tv_token* first = TokenAt(ctx, first_index);
  const tv_token* type_start = tv_current_token(ctx);
  int found = 0;
  tv_type* type = tv_parse_base_type(ctx, &found);
  if (!type) {
    tv_error_token(ctx, tv_current_token(ctx), "expected declaration");
    tv_advance(ctx);
    return;
  }
  type = tv_parse_pointer_suffix(ctx, type);
  const tv_token* name = tv_current_token(ctx);
  if (!IsIdent(name)) {
    tv_error_token(ctx, name, "expected identifier");
    return;
  }
  tv_advance(ctx);

  // Only the token after the name tells a function from a global, so the type and name are read
  // the same way for both.
  if (tv_accept(ctx, "(")) {
    // A prototype and its definition share one record. The body is set only where a block follows,
    // so a later prototype does not remove it.
    std::int32_t index = tv_find_function(ctx, name->text);
    if (index < 0) {
      if (ctx->function_count >= TV_MAX_FUNCTIONS) {
        tv_error_token(ctx, first, "too many functions");
        StopParsing(ctx);
        return;
      }
      index = ctx->function_count++;
    }
    tv_function_def& fn = ctx->functions[index];
    fn.name = name->text;
    fn.return_type = type;
    fn.is_static = is_static ? 1 : 0;
    fn.line = type_start->line;
    fn.column = type_start->column;
    fn.file = ctx->main_file;
    tv_parse_params(ctx, &fn);
    tv_expect(ctx, ")");
    if (tv_peek_is(ctx, "{")) {
      tv_node* body = tv_parse_block(ctx);
      fn.body = body;
      fn.has_body = 1;
    } else {
      tv_expect(ctx, ";");
    }
    // Each declaration gets its own entry in the order, even when several refer to the same
    // function record.
    AddDecl(ctx, TV_DECL_FUNCTION, nullptr, &fn, nullptr, nullptr, first);
    return;
  }

  type = tv_parse_array_suffix(ctx, type);
  // The defaults are the codes of "clamp" (0) and "linear" (5 - 4 = 1) in ModeWord.
  std::int32_t wrap = 0;
  std::int32_t filter = 1;
  if (tv_accept(ctx, ":")) {
    const tv_token* word = tv_current_token(ctx);
    const int mode = IsIdent(word) ? ModeWord(word->text) : -1;
    if (mode < 0) {
      tv_error_token(ctx, word, "unknown wrap or filter mode");
    } else if (mode < 4) {
      wrap = mode;
    } else {
      // Filter words come back as 4 to 6 and are stored as 0 to 2, so "cubic" turns into 2.
      filter = mode - 4;
    }
    // The word is skipped; a token that plainly goes on with the declaration is left.
    if (!tv_peek_is(ctx, ";") && !tv_peek_is(ctx, "=")) tv_advance(ctx);
  }
  const bool is_clip = type && type->kind == TV_TYPE_CLIP;
  const char* clip_text = nullptr;
  tv_node* init = nullptr;
  if (tv_accept(ctx, "=")) {
    // A string is taken as the clip's own text only when the type is a plain clip. An array of
    // clips has the array kind and goes through the initializer.
    if (is_clip && tv_current_token(ctx)->kind == TV_TOK_STRING) {
      clip_text = tv_current_token(ctx)->text;
      tv_advance(ctx);
    } else {
      init = tv_parse_initializer(ctx);
    }
  }
  tv_expect(ctx, ";");
  // Tested after the semicolon, so the cursor is already past a declaration that is refused.
  if (ctx->global_count >= TV_MAX_GLOBALS) {
    tv_error_token(ctx, first, "too many globals");
    return;
  }
  // The declaration list below keeps a pointer to this entry, so the globals table must not move
  // while the list is in use.
  tv_global_def& g = ctx->globals[ctx->global_count++];
  g.name = name->text;
  g.type = type;
  g.storage = storage;
  g.is_clip = is_clip ? 1 : 0;
  g.clip_wrap = static_cast<std::uint32_t>(wrap);
  g.clip_filter = static_cast<std::uint32_t>(filter);
  g.clip_text = clip_text;
  g.init = init;
  g.is_static = is_static ? 1 : 0;
  g.line = name->line;
  g.column = name->column;
  g.decl_line = first->line;
  g.decl_column = first->column;
  AddDecl(ctx, TV_DECL_GLOBAL, &g, nullptr, nullptr, nullptr, first);
}

// ---- The parse loop ---------------------------------------------------------

int tv_parse(tv_compiler* ctx) {
  if (!ctx) return 1;
  // Only the cursor and the depth counters start afresh; the tables and the error flag stay as
  // they are.
  ctx->cursor = 0;
  ctx->nest_depth = 0;
  ctx->chain_depth = 0;
  return tv_parse_rest(ctx);
}

int tv_parse_rest(tv_compiler* ctx) {
  if (!ctx) return 1;
  while (ctx->token_count > 0 && !tv_at_end(ctx)) {
    const std::int32_t before = ctx->cursor;
    ParseTopLevel(ctx);
    // A declaration that consumed nothing would repeat forever: skip its token.
    if (ctx->cursor == before && !tv_at_end(ctx)) {
      tv_error_token(ctx, tv_current_token(ctx), "expected declaration");
      tv_advance(ctx);
    }
  }
  // The flag belongs to the context and not to this call, so an error raised before parsing began
  // also gives 1.
  return ctx->error ? 1 : 0;
}
