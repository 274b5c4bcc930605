/*
 * Fills the compiler context's keyword table, scalar types and built-in note struct, and creates,
 * sizes and compares type records. tv_init_keywords sets the scalars and interns the words before
 * it registers the struct, whose name and field types come from that table. Derived types are
 * taken from the context's arena and hold plain pointers to their element types. tv_type_layout
 * computes size and alignment, and caps an oversized array after reporting it at the parser's
 * current token.
 */
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_preprocess.h"

namespace {

// The position in this list is the keyword's index in the words table, so the order must match the
// TV_KW_ constants; tv_register_note, for one, finds its name through TV_KW_NOTE.
const char* const kKeywords[TV_KW_COUNT] = {
    "module",  "abstract", "wait",   "yield",    "sustain", "this",   "master", "main",  "shared", "param",
    "persist", "clip",     "struct", "int",      "float",   "void",   "static", "if",    "else",   "while",
    "for",     "return",   "break",  "continue", "const",   "sizeof", "true",   "false", "score",  "Note"};

void SetScalar(tv_type* t, std::uint32_t kind, std::uint32_t size, std::uint32_t align) {
  t->kind = kind;
  t->size = size;
  t->align = align;
  t->struct_index = -1;
}

// Where a layout problem is reported: the token the parser is looking at, the
// only stage that builds array types.
void CurrentPosition(const tv_compiler* ctx, std::uint32_t* line, std::uint32_t* column) {
  *line = 0;
  *column = 0;
  if (!ctx->tokens || ctx->token_count <= 0) return;
  std::int32_t i = ctx->cursor;
  if (i < 0) i = 0;
  // The cursor may stand past the last token: with 10 tokens and cursor 10, token 9 supplies the
  // position.
  if (i >= ctx->token_count) i = ctx->token_count - 1;
  *line = ctx->tokens[i].line;
  *column = ctx->tokens[i].column;
}

}  // namespace

void tv_init_keywords(tv_compiler* ctx) {
  if (!ctx) return;
  tv_keyword_table& k = ctx->keywords;
  SetScalar(&k.int_type, TV_TYPE_INT, 4, 4);
  SetScalar(&k.float_type, TV_TYPE_FLOAT, 4, 4);
  SetScalar(&k.void_type, TV_TYPE_VOID, 0, 1);
  SetScalar(&k.clip_type, TV_TYPE_CLIP, 4, 4);
  for (int i = 0; i < TV_KW_COUNT; ++i) k.words[i] = tv_intern(ctx, kKeywords[i]);
  // A negative index keeps tv_register_note from returning early, so the struct gets registered.
  ctx->note_index = -1;
  tv_register_note(ctx);
}

// Repeated calls add nothing while the recorded index is inside the struct table. With a full
// table the function returns without registering, and note_index stays as it was.
void tv_register_note(tv_compiler* ctx) {
  if (!ctx) return;
  if (ctx->note_index >= 0 && ctx->note_index < ctx->struct_count) return;
  if (ctx->struct_count >= TV_MAX_STRUCTS) return;
  const std::int32_t index = ctx->struct_count++;
  tv_struct_def& s = ctx->structs[index];
  s.name = ctx->keywords.words[TV_KW_NOTE];
  const struct {
    const char* name;
    tv_type* type;
  } fields[] = {{"midi", &ctx->keywords.int_type},
                {"beats", &ctx->keywords.float_type},
                {"vel", &ctx->keywords.float_type},
                {"len", &ctx->keywords.float_type}};
  // Each field takes the size so far as its offset, giving 0, 4, 8 and 12 and a final size of 16.
  // The slot's field_count and size must be zero beforehand, because both are only added to.
  for (const auto& f : fields) {
    tv_field& field = s.fields[s.field_count++];
    field.name = tv_intern(ctx, f.name);
    field.type = f.type;
    field.offset = s.size;
    s.size += 4;
  }
  s.defined = 1;
  ctx->note_index = index;
}

// The size arrives as 64 bits so that an oversized product is still visible here. A size equal to
// the limit passes; a larger one is reported and replaced by the limit, so callers always get a
// usable value.
std::uint32_t tv_check_size(tv_compiler* ctx, std::uint64_t size, std::uint32_t line, std::uint32_t column) {
  if (size <= TV_MAX_DATA_SIZE) return static_cast<std::uint32_t>(size);
  tv_error_at(ctx, line, column, "type is too large");
  return TV_MAX_DATA_SIZE;
}

tv_type* tv_type_new(tv_compiler* ctx, std::uint32_t kind) {
  auto* t = static_cast<tv_type*>(tv_arena_alloc(ctx, sizeof(tv_type)));
  if (t) {
    t->kind = kind;
    t->struct_index = -1;
  }
  return t;
}

// The element is stored without being inspected, so a pointer can refer to a type that has no size
// yet.
tv_type* tv_type_pointer(tv_compiler* ctx, tv_type* element, std::uint32_t is_const) {
  tv_type* t = tv_type_new(ctx, TV_TYPE_POINTER);
  if (t) {
    t->element = element;
    t->is_const = is_const;
    t->size = 4;
    t->align = 4;
  }
  return t;
}

tv_type* tv_type_array(tv_compiler* ctx, tv_type* element, std::uint32_t count) {
  tv_type* t = tv_type_new(ctx, TV_TYPE_ARRAY);
  if (t) {
    t->element = element;
    t->count = count;
    tv_type_layout(ctx, t);
  }
  return t;
}

void tv_type_layout(tv_compiler* ctx, tv_type* type) {
  if (!type) return;
  switch (type->kind) {
    case TV_TYPE_INT:
    case TV_TYPE_FLOAT:
    case TV_TYPE_CLIP:
    case TV_TYPE_POINTER:
      type->size = 4;
      type->align = 4;
      return;
    case TV_TYPE_VOID:
      type->size = 0;
      type->align = 1;
      return;
    case TV_TYPE_STRUCT:
      // A struct index outside the table leaves the size as it was instead of reading a foreign
      // entry.
      if (ctx && type->struct_index >= 0 && type->struct_index < ctx->struct_count &&
          type->struct_index < TV_MAX_STRUCTS) {
        type->size = ctx->structs[type->struct_index].size;
      }
      type->align = 4;
      return;
    case TV_TYPE_ARRAY: {
      if (!type->element) {
        type->size = 0;
        type->align = 4;
        return;
      }
      tv_type* element = type->element;
      // Elements made by tv_type_array are laid out already; only a bare
      // element needs the (then shallow) recursion.
      if (element->align == 0) tv_type_layout(ctx, element);
      // Multiplying in 64 bits matters: 4 bytes times 0x40000000 elements would wrap to 0 in 32
      // bits and pass the limit.
      const std::uint64_t bytes = std::uint64_t{element->size} * type->count;
      if (bytes > TV_MAX_DATA_SIZE) {
        // Layout can run many times on one type, so the flag keeps an array from being reported
        // twice; an element already flagged also silences the array around it.
        if (!type->too_large && !element->too_large && ctx) {
          std::uint32_t line = 0;
          std::uint32_t column = 0;
          CurrentPosition(ctx, &line, &column);
          tv_check_size(ctx, bytes, line, column);
        }
        type->too_large = 1;
        type->size = TV_MAX_DATA_SIZE;
      } else {
        type->size = static_cast<std::uint32_t>(bytes);
      }
      type->align = element->align > 4 ? element->align : 4;
      return;
    }
    default:
      return;
  }
}

// Layout is repeated on each call, so a struct type picks up the current size of its definition.
std::uint32_t tv_type_size(tv_compiler* ctx, tv_type* type) {
  if (!type) return 0;
  tv_type_layout(ctx, type);
  return type->size;
}

// Structs match by table index, arrays by count and element, pointers by element alone; is_const
// is not compared. Two null elements count as equal through the identity test.
bool tv_type_equal(const tv_type* a, const tv_type* b) {
  // Iterative, so that long pointer chains cannot exhaust the stack.
  for (;;) {
    if (a == b) return true;
    if (!a || !b || a->kind != b->kind) return false;
    switch (a->kind) {
      case TV_TYPE_STRUCT:
        return a->struct_index == b->struct_index;
      case TV_TYPE_POINTER:
        break;
      case TV_TYPE_ARRAY:
        if (a->count != b->count) return false;
        break;
      default:
        return true;
    }
    a = a->element;
    b = b->element;
  }
}

bool tv_type_is_int(const tv_type* type) { return type && type->kind == TV_TYPE_INT; }
bool tv_type_is_float(const tv_type* type) { return type && type->kind == TV_TYPE_FLOAT; }
bool tv_type_is_number(const tv_type* type) { return tv_type_is_int(type) || tv_type_is_float(type); }
bool tv_type_is_indexable(const tv_type* type) {
  return type && (type->kind == TV_TYPE_POINTER || type->kind == TV_TYPE_ARRAY);
}
bool tv_type_is_void(const tv_type* type) { return type && type->kind == TV_TYPE_VOID; }
