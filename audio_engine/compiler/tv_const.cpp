// Constants: the named integer and float constants, the evaluation of
// constant expressions (ints with 32-bit wrap, floats in single precision,
// the musical-time and pitch built-ins folded), and the initial data that
// constant initializers of globals and static locals become.
#include <cmath>
#include <cstring>
#include <limits>

#include "audio_engine/compiler/tv_check.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/compiler/tv_parse.h"

namespace {

// A row of the int table, matched on the exact, case-sensitive text of the name.
struct NamedInt {
  const char* name;
  std::int32_t value;
};

// Values here must not be negative, because tv_named_int answers -1 for an unknown name and
// EvalName takes only results of 0 or more. Different names may share a value, as clamp and
// nearest do, since look-ups go only from name to value. The first four agree with the clip_wrap
// codes and the next three with the clip_filter codes of tv_global_def.
const NamedInt kNamedInts[] = {
    {"clamp", 0},        {"repeat", 1},        {"mirror", 2},      {"zero", 3},          {"nearest", 0},
    {"linear", 1},       {"cubic", 2},         {"KIT_KICK", 0},    {"KIT_SNARE", 1},     {"KIT_HAT", 2},
    {"KIT_OHAT", 3},     {"KIT_TOM", 4},       {"KIT_CLAP", 5},    {"KIT_RIM", 6},       {"KIT_RIDE", 7},
    {"INST_PIANO", 0},   {"REST", 0},          {"MIDI_NOTE_ON", 1}, {"MIDI_NOTE_OFF", 2}, {"MIDI_CC", 3},
    {"MIDI_BEND", 4},    {"MIDI_PRESSURE", 5},
};

struct NamedFloat {
  const char* name;
  float value;
};

// The note lengths count in quarter notes, so WHOLE is 4 and each shorter name halves the one
// before it.
const NamedFloat kNamedFloats[] = {
    {"TAU", 6.2831855f},   {"PI", 3.1415927f},         {"WHOLE", 4.0f},          {"HALF", 2.0f},
    {"QUARTER", 1.0f},     {"EIGHTH", 0.5f},           {"SIXTEENTH", 0.25f},     {"THIRTY_SECOND", 0.125f},
    {"SIXTY_FOURTH", 0.0625f},
};

tv_const Int(std::int32_t v) { return tv_const{0, v, 0.0f}; }
tv_const Float(float v) { return tv_const{1, 0, v}; }

// Signed overflow is undefined in C++, so int arithmetic here goes through U, is done unsigned and
// comes back through Wrap. For example 2147483647 + 1 becomes 0x80000000 and returns as
// -2147483648.
std::int32_t Wrap(std::uint32_t v) { return static_cast<std::int32_t>(v); }
std::uint32_t U(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// Not 0, with a NaN counting as not 0.
bool NonZero(const tv_const& v) {
  if (!v.is_float) return v.int_value != 0;
  return !(v.float_value == 0.0f);
}

// Gives 1 with *out set, or 0 when the operator cannot be folded for this operand. Plus and minus
// keep the operand's kind, while logical not gives an int even for a float.
int EvalUnary(std::uint32_t op, const tv_const& v, tv_const* out) {
  switch (op) {
    case TV_UN_PLUS:
      *out = v;
      return 1;
    // Subtracting from 0 in unsigned form lets the most negative int negate to itself instead of
    // overflowing.
    case TV_UN_MINUS:
      *out = v.is_float ? Float(-v.float_value) : Int(Wrap(0u - U(v.int_value)));
      return 1;
    case TV_UN_NOT:
      *out = Int(tv_const_as_float(&v) == 0.0f ? 1 : 0);
      return 1;
    case TV_UN_COMPL:
      if (v.is_float) return 0;
      *out = Int(~v.int_value);
      return 1;
    default:
      return 0;  // * and & are not constant
  }
}

// One float operand is enough to compare both sides in single precision, where large ints round:
// 16777217 equals 16777216.0 here. Two ints are compared exactly. The default cases stand for >=,
// which holds because EvalBinary passes only the six comparison operators.
int Compare(std::uint32_t op, const tv_const& a, const tv_const& b) {
  if (a.is_float || b.is_float) {
    const float x = tv_const_as_float(&a);
    const float y = tv_const_as_float(&b);
    switch (op) {
      case TV_BIN_EQ: return x == y;
      case TV_BIN_NE: return x != y;  // 1 with a NaN
      case TV_BIN_LT: return x < y;
      case TV_BIN_LE: return x <= y;
      case TV_BIN_GT: return x > y;
      default: return x >= y;
    }
  }
  const std::int32_t x = a.int_value;
  const std::int32_t y = b.int_value;
  switch (op) {
    case TV_BIN_EQ: return x == y;
    case TV_BIN_NE: return x != y;
    case TV_BIN_LT: return x < y;
    case TV_BIN_LE: return x <= y;
    case TV_BIN_GT: return x > y;
    default: return x >= y;
  }
}

int EvalIntBinary(std::uint32_t op, std::int32_t x, std::int32_t y, tv_const* out) {
  switch (op) {
    case TV_BIN_ADD: *out = Int(Wrap(U(x) + U(y))); return 1;
    case TV_BIN_SUB: *out = Int(Wrap(U(x) - U(y))); return 1;
    case TV_BIN_MUL: *out = Int(Wrap(U(x) * U(y))); return 1;
    case TV_BIN_DIV:
      // Division by 0 gives 0; the most negative int divided by -1 wraps to itself.
      if (y == 0) *out = Int(0);
      else if (y == -1) *out = Int(Wrap(0u - U(x)));
      else *out = Int(x / y);
      return 1;
    // The divisor -1 is caught along with 0, since the most negative int % -1 overflows in C++;
    // the remainder by -1 is 0 in any case.
    case TV_BIN_MOD: *out = Int(y == 0 || y == -1 ? 0 : x % y); return 1;
    case TV_BIN_AND: *out = Int(x & y); return 1;
    case TV_BIN_OR: *out = Int(x | y); return 1;
    case TV_BIN_XOR: *out = Int(x ^ y); return 1;
    // Only the low five bits of the count are used, as C++ leaves a shift by 32 or more undefined:
    // a count of 33 shifts by 1, and a count of -1 by 31.
    case TV_BIN_SHL: *out = Int(Wrap(U(x) << (U(y) & 31))); return 1;
    case TV_BIN_SHR: *out = Int(x >> (U(y) & 31)); return 1;
    default: return 0;
  }
}

int EvalFloatBinary(std::uint32_t op, float x, float y, tv_const* out) {
  switch (op) {
    case TV_BIN_ADD: *out = Float(x + y); return 1;
    case TV_BIN_SUB: *out = Float(x - y); return 1;
    case TV_BIN_MUL: *out = Float(x * y); return 1;
    // A zero divisor gives 0, as with ints, so no infinity or NaN arises from dividing by zero.
    // Negative zero compares equal to 0 and is caught too.
    case TV_BIN_DIV: *out = Float(y == 0.0f ? 0.0f : x / y); return 1;
    // fmod takes the sign of the dividend, just as % does for ints: -5.5 by 2 gives -1.5.
    case TV_BIN_MOD: *out = Float(y == 0.0f ? 0.0f : std::fmod(x, y)); return 1;
    default: return 0;  // no bitwise or shift operators on floats
  }
}

// Logical and comparison operators come first because their result is an int whatever the operands
// are. For the rest, one float operand turns the whole operation into float: 1 / 2 is 0, but 1 /
// 2.0 is 0.5.
int EvalBinary(std::uint32_t op, const tv_const& a, const tv_const& b, tv_const* out) {
  switch (op) {
    case TV_BIN_LAND:
      *out = Int(tv_const_as_float(&a) == 0.0f ? 0 : (NonZero(b) ? 1 : 0));
      return 1;
    case TV_BIN_LOR:
      *out = Int(NonZero(a) || NonZero(b) ? 1 : 0);
      return 1;
    case TV_BIN_EQ:
    case TV_BIN_NE:
    case TV_BIN_LT:
    case TV_BIN_LE:
    case TV_BIN_GT:
    case TV_BIN_GE:
      *out = Int(Compare(op, a, b));
      return 1;
    default:
      break;
  }
  if (a.is_float || b.is_float) return EvalFloatBinary(op, tv_const_as_float(&a), tv_const_as_float(&b), out);
  return EvalIntBinary(op, a.int_value, b.int_value, out);
}

// The value converted to a declared type's kind: a float truncates toward zero.
tv_const Convert(const tv_const& v, const tv_type* type) {
  if (tv_type_is_float(type)) return Float(tv_const_as_float(&v));
  return v.is_float ? Int(tv_float_to_int(v.float_value)) : v;
}

// A numeric global with an initializer is looked at before the built-in names, so it hides a
// constant of the same name. If that initializer does not fold, the name is not constant and the
// built-in tables are not tried.
int EvalName(const tv_compiler* ctx, const tv_node* e, tv_const* out, int depth) {
  const std::int32_t g = tv_find_global(ctx, e->text);
  if (g >= 0) {
    const tv_global_def& global = ctx->globals[g];
    if (global.init && tv_type_is_number(global.type)) {
      tv_const v;
      // The depth grows through each global, which is what ends a cycle such as two globals
      // initialized from each other.
      if (!tv_const_eval(ctx, global.init, &v, depth + 1)) return 0;
      *out = Convert(v, global.type);
      return 1;
    }
  }
  float f = 0.0f;
  if (tv_named_float(e->text, &f)) {
    *out = Float(f);
    return 1;
  }
  const std::int32_t i = tv_named_int(e->text);
  if (i >= 0) {
    *out = Int(i);
    return 1;
  }
  return 0;
}

// Writes all four bytes or nothing. The room is tested by subtraction after offset <= size is
// known, because offset + 4 could wrap. memcpy lets dest have any alignment.
void Store32(std::uint8_t* dest, std::uint64_t size, std::uint64_t offset, const void* value) {
  if (offset <= size && size - offset >= 4) std::memcpy(dest + offset, value, 4);
}

}  // namespace

// ---- Named constants and values ------------------------------------------------

std::int32_t tv_named_int(const char* name) {
  if (!name) return -1;
  for (const NamedInt& n : kNamedInts) {
    if (std::strcmp(n.name, name) == 0) return n.value;
  }
  return -1;
}

// Success is a separate return value here, since no float is set aside to mean "not found". A null
// out only asks whether the name exists.
int tv_named_float(const char* name, float* out) {
  if (!name) return 0;
  for (const NamedFloat& n : kNamedFloats) {
    if (std::strcmp(n.name, name) == 0) {
      if (out) *out = n.value;
      return 1;
    }
  }
  return 0;
}

// Ints beyond 2^24 in size may be rounded, as single precision cannot hold each of them.
float tv_const_as_float(const tv_const* value) {
  return value->is_float ? value->float_value : static_cast<float>(value->int_value);
}

void tv_const_set_float(tv_const* value, float f) { *value = Float(f); }
void tv_const_set_int(tv_const* value, std::int32_t i) { *value = Int(i); }

// Casting a float outside the int range is undefined in C++, so NaN and both limits are settled
// before the cast. The upper test uses 2^31 because the largest int has no exact float form: 3e9
// gives 2147483647, and -2.7 gives -2.
std::int32_t tv_float_to_int(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// ---- Evaluation ------------------------------------------------------------------

int tv_const_eval(const tv_compiler* ctx, const tv_node* e, tv_const* out, int depth) {
  // The depth limit bounds both deeply nested expressions and globals that refer to themselves.
  // Failure is a plain 0 without a message; tv_fill_initial words the error for its own case.
  if (!e || !out || depth > TV_MAX_CONST_DEPTH) return 0;
  tv_const a;
  tv_const b;
  switch (e->kind) {
    case TV_EXPR_INT:
      *out = Int(e->int_value);
      return 1;
    case TV_EXPR_FLOAT:
      *out = Float(e->float_value);
      return 1;
    case TV_EXPR_NAME:
      return EvalName(ctx, e, out, depth);
    case TV_EXPR_UNARY:
      return tv_const_eval(ctx, e->a, &a, depth + 1) && EvalUnary(e->op, a, out);
    case TV_EXPR_BINARY:
      // Both sides are evaluated before the operator is looked at, so && and || do not
      // short-circuit here: 0 && x folds only when x is constant too.
      return tv_const_eval(ctx, e->a, &a, depth + 1) && tv_const_eval(ctx, e->b, &b, depth + 1) &&
             EvalBinary(e->op, a, b, out);
    case TV_EXPR_CAST:
      if (!tv_type_is_number(e->type) || !tv_const_eval(ctx, e->a, &a, depth + 1)) return 0;
      *out = Convert(a, e->type);
      return 1;
    case TV_EXPR_COND:
      if (!tv_const_eval(ctx, e->a, &a, depth + 1)) return 0;
      // Only the chosen branch is evaluated, so the other one need not be constant.
      return tv_const_eval(ctx, tv_const_as_float(&a) == 0.0f ? e->c : e->b, out, depth + 1);
    case TV_EXPR_CALL:
      return tv_const_call(ctx, e, out, depth);
    default:
      return 0;
  }
}

int tv_const_call(const tv_compiler* ctx, const tv_node* call, tv_const* out, int depth) {
  const tv_node* callee = call->a;
  if (!callee || callee->kind != TV_EXPR_NAME || !callee->text) return 0;
  // A function in the program's table takes the name over from the built-in, and its calls are not
  // folded.
  if (tv_find_function(ctx, callee->text) >= 0) return 0;
  const std::int32_t n = call->list_count;
  // The upper bound also protects args, which has three slots.
  if (n < 1 || n > 3) return 0;
  tv_const args[3];
  for (std::int32_t k = 0; k < n; ++k) {
    if (!tv_const_eval(ctx, call->list[k], &args[k], depth + 1)) return 0;
  }
  const char* name = callee->text;
  const float x = tv_const_as_float(&args[0]);
  auto is = [name](const char* word) { return std::strcmp(name, word) == 0; };
  if (n == 1) {
    // abs of an int stays an int, and the most negative one wraps to itself. A float argument goes
    // on to the fabs case below.
    if (is("abs") && !args[0].is_float) {
      *out = Int(args[0].int_value < 0 ? Wrap(0u - U(args[0].int_value)) : args[0].int_value);
      return 1;
    }
    float r = 0.0f;
    // These results are floats even for an int argument. mtof takes note 69 as 440 and doubles
    // every 12 notes, so 81 gives 880; dbamp(20) gives 10; sqrt reads a negative argument as 0.
    if (is("dotted")) r = x * 1.5f;
    else if (is("dotted2")) r = x * 1.75f;
    else if (is("triplet")) r = x * 0.6666667f;
    else if (is("mtof")) r = 440.0f * std::exp2((x - 69.0f) / 12.0f);
    else if (is("dbamp")) r = std::pow(10.0f, x / 20.0f);
    else if (is("sqrt")) r = std::sqrt(x < 0.0f ? 0.0f : x);
    else if (is("floor")) r = std::floor(x);
    else if (is("ceil")) r = std::ceil(x);
    else if (is("fabs") || is("abs")) r = std::fabs(x);
    else return 0;
    *out = Float(r);
    return 1;
  }
  if (n == 2 && is("pow")) {
    *out = Float(std::pow(x, tv_const_as_float(&args[1])));
    return 1;
  }
  if (n == 3 && is("tuplet")) {
    // The counts are ints, as the built-in reads them.
    std::int32_t count = Convert(args[1], nullptr).int_value;
    std::int32_t span = Convert(args[2], nullptr).int_value;
    // Counts below 1 are raised to 1, which also rules out a division by zero. For example
    // tuplet(1, 3, 2) gives 1 * 2 / 3, about 0.667.
    if (count < 1) count = 1;
    if (span < 1) span = 1;
    *out = Float(x * static_cast<float>(span) / static_cast<float>(count));
    return 1;
  }
  return 0;
}

// ---- Initial data -------------------------------------------------------------------

void tv_fill_initial(tv_compiler* ctx, const tv_node* init, tv_type* type, std::uint8_t* dest, std::uint64_t size,
                     int depth) {
  // Walks the initializer and the type together, with size as the bytes left from dest on; each
  // level passes on a smaller window. Bytes without an initializer are not touched, so the caller
  // must supply zeroed memory if they are to read as zero. For int[2][3] with {{1, 2}, {3}} the
  // inner stride is 12, so 3 lands at byte 12 and bytes 8 to 11 and 16 to 23 keep their content.
  if (!init || !type || !dest) return;
  const bool is_list = init->kind == TV_EXPR_INIT_LIST;
  if (is_list && depth >= TV_MAX_INIT_DEPTH) return;  // deeper lists stay zero
  if (type->kind == TV_TYPE_ARRAY) {
    if (!is_list) {
      tv_error_at(ctx, init->line, init->column, "an array is initialized with { ... }");
      return;
    }
    if (static_cast<std::uint32_t>(init->list_count) > type->count) {
      // The count is capped at the largest int so that %d cannot print it as negative.
      tv_error_at(ctx, init->line, init->column, "too many initializers: the array holds %d",
                  static_cast<int>(type->count > 0x7FFFFFFF ? 0x7FFFFFFF : type->count));
      return;
    }
    std::uint64_t stride = tv_type_size(ctx, type->element);
    // A zero stride would put every element on top of the first.
    if (stride == 0) stride = 4;
    for (std::int32_t i = 0; i < init->list_count; ++i) {
      const std::uint64_t offset = stride * static_cast<std::uint64_t>(i);
      // Elements that start past the window are dropped; one that starts inside it but does not
      // fit is refused by Store32.
      if (offset >= size) break;
      tv_fill_initial(ctx, init->list[i], type->element, dest + offset, size - offset, depth + 1);
    }
    return;
  }
  if (type->kind == TV_TYPE_STRUCT && type->struct_index >= 0 && type->struct_index < ctx->struct_count) {
    const tv_struct_def& s = ctx->structs[type->struct_index];
    if (!is_list) {
      tv_error_at(ctx, init->line, init->column, "a struct is initialized with { ... }");
      return;
    }
    if (init->list_count > s.field_count) {
      tv_error_at(ctx, init->line, init->column, "too many initializers: '%s' has %d fields",
                  s.name ? s.name : "struct", s.field_count);
      return;
    }
    for (std::int32_t i = 0; i < init->list_count; ++i) {
      // The offsets recorded for the fields are used, so any padding between them is skipped. A
      // list shorter than the struct leaves the remaining fields alone.
      const std::uint64_t offset = s.fields[i].offset;
      if (offset >= size) break;
      tv_fill_initial(ctx, init->list[i], s.fields[i].type, dest + offset, size - offset, depth + 1);
    }
    return;
  }
  if (tv_type_is_number(type)) {
    if (is_list) {
      tv_error_at(ctx, init->line, init->column, "a number is initialized without { }");
      return;
    }
    tv_const v;
    // The depth starts again at 0 because expression nesting has its own limit, apart from that of
    // the lists.
    if (!tv_const_eval(ctx, init, &v, 0)) {
      tv_error_at(ctx, init->line, init->column, "an initial value here must be a constant expression");
      return;
    }
    // The declared type decides the stored bits, not the kind of the constant: a float set to 3
    // stores 3.0, and an int set to 2.9 stores 2.
    if (tv_type_is_float(type)) {
      const float f = tv_const_as_float(&v);
      Store32(dest, size, 0, &f);
    } else {
      const std::int32_t i = v.is_float ? tv_float_to_int(v.float_value) : v.int_value;
      Store32(dest, size, 0, &i);
    }
    return;
  }
  tv_error_at(ctx, init->line, init->column, "this type cannot have an initial value");
}
