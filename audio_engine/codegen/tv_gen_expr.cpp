// Expression lowering: every expression kind becomes instructions that leave
// its value in one register, in a fixed evaluation order and with the
// conversions the checker's types ask for.
#include <cstring>

#include "audio_engine/codegen/tv_gen.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/compiler/tv_parse.h"
#include "audio_engine/runtime/tv_bytecode.h"

namespace {


bool IsKind(const tv_type* type, std::uint32_t kind) { return type && type->kind == kind; }

// The step of a pointer or array: the size of its element, 4 when it has none.
std::uint32_t ElementStep(tv_compiler* ctx, const tv_type* type) {
  const std::uint32_t size = type && type->element ? tv_type_size(ctx, type->element) : 0;
  return size < 1 ? 4 : size;
}

// Searches the whole subtree, including list entries such as call arguments. GenBinary uses the
// answer to choose which operand to lower first.
bool ContainsCall(const tv_node* n) {
  if (!n) return false;
  if (n->kind == TV_EXPR_CALL) return true;
  if (ContainsCall(n->a) || ContainsCall(n->b) || ContainsCall(n->c)) return true;
  for (std::int32_t i = 0; i < n->list_count; ++i) {
    if (ContainsCall(n->list[i])) return true;
  }
  return false;
}

// True for expressions whose integer value is always 0 or 1.
bool IsTruthValue(const tv_node* n, tv_value v) {
  if (v.kind == TV_VALUE_FLOAT) return true;  // tv_gen_cond compares it with 0
  if (!n) return false;
  // Relies on the operator numbering: every binary operator from TV_BIN_LAND upwards must yield 0
  // or 1. An arithmetic operator added above that point would make GenLogical skip a comparison it
  // needs.
  if (n->kind == TV_EXPR_BINARY) return n->op >= TV_BIN_LAND;
  if (n->kind == TV_EXPR_UNARY) return n->op == TV_UN_NOT;
  return n->kind == TV_EXPR_INT && (n->int_value == 0 || n->int_value == 1);
}

// Anything not listed becomes an arithmetic right shift, so logical and comparison operators must
// be handled before Arithmetic is reached, as GenBinary does.
std::uint8_t IntOp(std::uint32_t op) {
  switch (op) {
    case TV_BIN_ADD: return TV_OP_ADD;
    case TV_BIN_SUB: return TV_OP_SUB;
    case TV_BIN_MUL: return TV_OP_MUL;
    case TV_BIN_DIV: return TV_OP_DIV;
    case TV_BIN_MOD: return TV_OP_MOD;
    case TV_BIN_AND: return TV_OP_AND;
    case TV_BIN_OR: return TV_OP_OR;
    case TV_BIN_XOR: return TV_OP_XOR;
    case TV_BIN_SHL: return TV_OP_SHL;
    default: return TV_OP_SAR;
  }
}

// The float form of + - * / %, or 0 for the bitwise and shift operators.
std::uint8_t FloatOp(std::uint32_t op) {
  switch (op) {
    case TV_BIN_ADD: return TV_OP_ADDF;
    case TV_BIN_SUB: return TV_OP_SUBF;
    case TV_BIN_MUL: return TV_OP_MULF;
    case TV_BIN_DIV: return TV_OP_DIVF;
    case TV_BIN_MOD: return TV_OP_FMOD;
    default: return 0;
  }
}

// Maps by distance from TV_BIN_EQ, so the integer and float compare opcodes must each stand in the
// same order as the operators. An operator two places after TV_BIN_EQ selects the opcode two
// places after the first one.
std::uint8_t CompareOp(std::uint32_t op, bool is_float) {
  const std::uint8_t first = is_float ? TV_OP_FCMPEQ : TV_OP_CMPEQ;
  return static_cast<std::uint8_t>(first + (op - TV_BIN_EQ));
}

// left := left op right for an arithmetic operator, with right freed. A float
// operation uses the float forms; the bitwise and shift operators have none,
// so on floats they work on the integer conversions and the result is
// converted back, keeping the float type the checker gave the expression.
tv_value Arithmetic(tv_codegen_state* s, std::uint32_t op, tv_value left, tv_value right, bool is_float,
                    std::uint32_t line) {
  const std::uint8_t float_op = FloatOp(op);
  if (is_float && float_op) {
    left = tv_to_float(s, left, line);
    right = tv_to_float(s, right, line);
    tv_emit(s, float_op, TvReg(left.reg), TvReg(left.reg), TvReg(right.reg), 0, line);
    tv_free_float(s, right.reg);
    return left;
  }
  // Reached by integer operands and by float operands whose operator has no float form. In the
  // second case 5.0 | 2 is computed as 5 | 2 = 7, and the last line turns it into 7.0.
  left = tv_to_int(s, left, line);
  right = tv_to_int(s, right, line);
  tv_emit(s, IntOp(op), TvReg(left.reg), TvReg(left.reg), TvReg(right.reg), 0, line);
  tv_free_int(s, right.reg);
  return is_float ? tv_to_float(s, left, line) : left;
}

// right := right × the element size when it offsets a pointer or an array.
void ScaleOffset(tv_codegen_state* s, const tv_type* pointer, tv_value right, std::uint32_t line) {
  const std::uint32_t step = ElementStep(s->ctx, pointer);
  if (step == 1) return;
  const std::uint32_t t = tv_alloc_int(s);
  tv_emit(s, TV_OP_LI, TvReg(t), 0, 0, static_cast<std::int32_t>(step), line);
  tv_emit(s, TV_OP_MUL, TvReg(right.reg), TvReg(right.reg), TvReg(t), 0, line);
  tv_free_int(s, t);
}

bool OffsetsPointer(const tv_type* left, std::uint32_t op, const tv_type* right) {
  return tv_type_is_indexable(left) && left->element && (op == TV_BIN_ADD || op == TV_BIN_SUB) &&
         tv_type_is_int(right);
}

// A value read from an address: an array stands for its address, anything
// else is loaded by its type.
tv_value ReadValue(tv_codegen_state* s, tv_address address, const tv_type* type, std::uint32_t line) {
  if (IsKind(type, TV_TYPE_ARRAY)) return {TV_VALUE_INT, tv_gen_in_register(s, address, line)};
  return tv_gen_load(s, address, type, 0, line);
}

tv_value GenName(tv_codegen_state* s, const tv_node* n) {
  tv_compiler* ctx = s->ctx;
  // For these names the address itself is the value, so nothing is loaded from memory.
  if (IsKind(n->type, TV_TYPE_ARRAY) || n->kind == TV_EXPR_THIS || n->binding_kind == TV_BIND_MODULE ||
      n->binding_kind == TV_BIND_THIS) {
    const std::uint32_t reg = tv_alloc_int(s);
    tv_gen_symbol_address(s, n, reg);
    return {TV_VALUE_INT, reg};
  }
  if (n->binding_kind == TV_BIND_GLOBAL && n->index >= 0 && n->index < ctx->global_count) {
    const tv_global_def& g = ctx->globals[n->index];
    // A constant reference of pointer type is known at compile time: its address goes straight
    // into the instruction as an immediate, without a memory read.
    if (g.is_const_ref && IsKind(g.type, TV_TYPE_POINTER)) {
      const std::uint32_t reg = tv_alloc_int(s);
      tv_emit(s, TV_OP_LI, TvReg(reg), 0, 0, static_cast<std::int32_t>(g.address), n->line);
      return {TV_VALUE_INT, reg};
    }
  }
  const tv_value v = tv_gen_load(s, tv_gen_address(s, n), n->type, 0, n->line);
  tv_gen_probe(s, n, v);
  return v;
}

tv_value GenUnary(tv_codegen_state* s, const tv_node* n) {
  const std::uint32_t line = n->line;
  switch (n->op) {
    case TV_UN_ADDR: {
      const tv_value v{TV_VALUE_INT, tv_gen_in_register(s, tv_gen_address(s, n->a), line)};
      // The register holds the operand's address and not its value, so the probe just attached to
      // the last emitted instruction is switched to the memory kind that matches the operand. The
      // count check keeps the index from going below zero.
      if (tv_gen_probe(s, n->a, v) && s->ctx->instruction_count > 0) {
        const bool is_float = tv_type_is_float(n->a->type);
        s->ctx->debug[s->ctx->instruction_count - 1].probe_kind = is_float ? TV_PROBE_FLOAT_MEM : TV_PROBE_INT_MEM;
      }
      return v;
    }
    case TV_UN_DEREF: {
      const tv_value p = tv_to_int(s, tv_gen_expr(s, n->a), line);
      return ReadValue(s, {p.reg, 0}, n->type, line);
    }
    case TV_UN_MINUS: {
      const tv_value v = tv_gen_expr(s, n->a);
      tv_emit(s, v.kind == TV_VALUE_FLOAT ? TV_OP_NEGF : TV_OP_NEG, TvReg(v.reg), TvReg(v.reg), 0, 0, line);
      return v;
    }
    // Comparing the condition with 0 both negates and normalises it: 5 gives 0, and 0 gives 1.
    case TV_UN_NOT: {
      const std::uint32_t c = tv_gen_cond(s, tv_gen_expr(s, n->a), line);
      const std::uint32_t zero = tv_alloc_int(s);
      tv_emit(s, TV_OP_LI, TvReg(zero), 0, 0, 0, line);
      tv_emit(s, TV_OP_CMPEQ, TvReg(c), TvReg(c), TvReg(zero), 0, line);
      tv_free_int(s, zero);
      return {TV_VALUE_INT, c};
    }
    case TV_UN_COMPL: {
      const tv_value v = tv_to_int(s, tv_gen_expr(s, n->a), line);
      tv_emit(s, TV_OP_NOT, TvReg(v.reg), TvReg(v.reg), 0, 0, line);
      return v;
    }
    default:
      return tv_gen_expr(s, n->a);
  }
}

// && and || jump over the right side when the left decides. The result is
// always 0 or 1, as constant folding gives, so a global initializer and a
// routine compute the same value: an operand that may hold another integer
// is compared with 0 at the end.
tv_value GenLogical(tv_codegen_state* s, const tv_node* n) {
  const std::uint32_t line = n->line;
  const bool is_and = n->op == TV_BIN_LAND;
  const tv_value left = tv_gen_expr(s, n->a);
  // The test has to see the value before tv_gen_cond, which turns a float into a comparison result
  // and so hides the original kind.
  const bool left_truth = IsTruthValue(n->a, left);
  const std::uint32_t a = tv_gen_cond(s, left, line);
  // The jump is emitted without a target and patched once the code of the right side is complete.
  const std::uint32_t jump = tv_emit(s, is_and ? TV_OP_JZ : TV_OP_JNZ, 0, TvReg(a), 0, 0, line);
  const tv_value right = tv_gen_expr(s, n->b);
  const bool right_truth = IsTruthValue(n->b, right);
  const std::uint32_t b = tv_gen_cond(s, right, line);
  tv_emit(s, TV_OP_MOV, TvReg(a), TvReg(b), 0, 0, line);
  tv_free_int(s, b);
  tv_patch(s, jump, tv_here(s));
  // A false left side leaves 0 for &&; a true one leaves its own value for ||.
  if (!right_truth || (!is_and && !left_truth)) {
    const std::uint32_t zero = tv_alloc_int(s);
    tv_emit(s, TV_OP_LI, TvReg(zero), 0, 0, 0, line);
    tv_emit(s, TV_OP_CMPNE, TvReg(a), TvReg(a), TvReg(zero), 0, line);
    tv_free_int(s, zero);
  }
  return {TV_VALUE_INT, a};
}

// Adds a constant to an integer register. An address steps with lea, which
// keeps the null address null; a plain integer uses add, so that -1 + 1 is 0
// (lea would leave 0xFFFFFFFF, that is -1, unchanged).
void AddConstant(tv_codegen_state* s, std::uint32_t reg, std::uint32_t delta, bool address, std::uint32_t line) {
  if (address) {
    tv_emit(s, TV_OP_LEA, TvReg(reg), TvReg(reg), 0, static_cast<std::int32_t>(delta), line);
    return;
  }
  const std::uint32_t k = tv_alloc_int(s);
  tv_emit(s, TV_OP_LI, TvReg(k), 0, 0, static_cast<std::int32_t>(delta), line);
  tv_emit(s, TV_OP_ADD, TvReg(reg), TvReg(reg), TvReg(k), 0, line);
  tv_free_int(s, k);
}

tv_value GenBinary(tv_codegen_state* s, const tv_node* n) {
  const std::uint32_t line = n->line;
  const std::uint32_t op = n->op;
  if (op == TV_BIN_LAND || op == TV_BIN_LOR) return GenLogical(s, n);
  const tv_type* left_type = n->a ? n->a->type : nullptr;
  const tv_type* right_type = n->b ? n->b->type : nullptr;

  // x + k and x - k with an integer literal k: one lea, or nothing for 0.
  if ((op == TV_BIN_ADD || op == TV_BIN_SUB) && n->b && n->b->kind == TV_EXPR_INT &&
      (tv_type_is_int(left_type) || tv_type_is_indexable(left_type))) {
    const tv_value r = tv_to_int(s, tv_gen_expr(s, n->a), line);
    // Unsigned arithmetic lets negation and scaling wrap cleanly. For p - 2 with 4-byte elements,
    // delta becomes 0xFFFFFFFE, then 0xFFFFFFF8, which the signed immediate reads as -8.
    std::uint32_t delta = static_cast<std::uint32_t>(n->b->int_value);
    if (op == TV_BIN_SUB) delta = 0u - delta;
    if (tv_type_is_indexable(left_type)) delta *= ElementStep(s->ctx, left_type);
    if (delta != 0) AddConstant(s, r.reg, delta, tv_type_is_indexable(left_type), line);
    return r;
  }

  tv_value left;
  tv_value right;
  // When only the right side contains a call it is lowered first, so the left value does not
  // occupy a register that the call would have to save. In x + f() the variable x is therefore
  // read after f has run. In all other cases the left side goes first.
  if (ContainsCall(n->b) && !ContainsCall(n->a)) {
    right = tv_gen_expr(s, n->b);
    left = tv_gen_expr(s, n->a);
  } else {
    left = tv_gen_expr(s, n->a);
    right = tv_gen_expr(s, n->b);
  }
  const bool is_float = left.kind == TV_VALUE_FLOAT || right.kind == TV_VALUE_FLOAT || tv_type_is_float(left_type) ||
                        tv_type_is_float(right_type);
  if (op >= TV_BIN_EQ && op <= TV_BIN_GE) {
    // The outcome needs its own integer register even for floats, whose operands live in the other
    // register file. It is allocated while both operands are still held, so it cannot coincide
    // with either of them.
    const std::uint32_t c = tv_alloc_int(s);
    if (is_float) {
      left = tv_to_float(s, left, line);
      right = tv_to_float(s, right, line);
    }
    tv_emit(s, CompareOp(op, is_float), TvReg(c), TvReg(left.reg), TvReg(right.reg), 0, line);
    tv_free_value(s, left);
    tv_free_value(s, right);
    return {TV_VALUE_INT, c};
  }
  // Scaling has to happen before Arithmetic, which adds or subtracts the right register as it
  // stands.
  if (!is_float && OffsetsPointer(left_type, op, right_type)) ScaleOffset(s, left_type, right, line);
  return Arithmetic(s, op, left, right, is_float, line);
}

// a[i] = v and a{i} = v: one array store into the element.
tv_value GenElementStore(tv_codegen_state* s, const tv_node* n) {
  const std::uint32_t line = n->line;
  const tv_node* target = n->a;
  const std::uint32_t base = tv_gen_array_base(s, target->a, line);
  const tv_value index = tv_to_int(s, tv_gen_expr(s, target->b), line);
  const tv_value v = tv_to_type(s, tv_gen_expr(s, n->b), target->type, line);
  const bool wrap = target->kind == TV_EXPR_WRAP_INDEX;
  std::uint8_t op;
  if (v.kind == TV_VALUE_FLOAT) {
    op = wrap ? TV_OP_ASTOREWF : TV_OP_ASTOREF;
  } else {
    op = wrap ? TV_OP_ASTOREW : TV_OP_ASTORE;
  }
  tv_emit(s, op, TvReg(v.reg), TvReg(base), TvReg(index.reg),
          tv_gen_array_descriptor(s->ctx, target->a ? target->a->type : nullptr), line);
  tv_gen_probe(s, target, v);
  tv_free_int(s, base);
  tv_free_int(s, index.reg);
  return v;
}

tv_value GenAssign(tv_codegen_state* s, const tv_node* n, bool discarded) {
  const std::uint32_t line = n->line;
  const tv_node* target = n->a;
  if (!target) return tv_gen_expr(s, n->b);
  const tv_type* type = target->type;
  // Only a plain store to a non-array element takes the array instruction. Compound assignments
  // read and write the same place, so they need the address worked out below.
  if (n->op == TV_ASSIGN_PLAIN && (target->kind == TV_EXPR_INDEX || target->kind == TV_EXPR_WRAP_INDEX) &&
      !IsKind(type, TV_TYPE_ARRAY)) {
    return GenElementStore(s, n);
  }
  // The address is computed once, before the right side. A compound assignment loads and stores
  // through it, so side effects in the target, as in a[i++] += 1, happen only once.
  const tv_address address = tv_gen_address(s, target);
  tv_value v;
  if (n->op == TV_ASSIGN_PLAIN) {
    v = tv_gen_expr(s, n->b);
  } else {
    const std::uint32_t op = n->op - TV_ASSIGN_COMPOUND_BASE;
    // The flag is 1 here and in GenIncrement, where the address is used again by the later store;
    // reads that are finished with the address pass 0.
    tv_value cur = tv_gen_load(s, address, type, 1, line);
    tv_value r = tv_gen_expr(s, n->b);
    const bool is_float = tv_type_is_float(type) || cur.kind == TV_VALUE_FLOAT || r.kind == TV_VALUE_FLOAT;
    // p += n steps over n elements, as p = p + n does.
    if (!is_float && OffsetsPointer(type, op, n->b ? n->b->type : nullptr)) ScaleOffset(s, type, r, line);
    v = Arithmetic(s, op, cur, r, is_float, line);
  }
  // The arithmetic may have run in floats for an integer target, as in n += 0.5, so the value goes
  // back to the target's type before it is copied and stored.
  v = tv_to_type(s, v, type, line);
  // The copy is taken before the store and after the conversion, so a chained assignment sees the
  // value in the target's type. A discarded assignment still returns a register, but it does not
  // carry the assigned value and must not be read.
  const tv_value result = discarded ? tv_new_value(s, TV_VALUE_INT) : tv_gen_copy(s, v, line);
  tv_gen_store(s, address, v, type, line);
  tv_gen_probe(s, target, v);
  return result;
}

tv_value GenIncrement(tv_codegen_state* s, const tv_node* n, bool discarded) {
  const std::uint32_t line = n->line;
  const tv_node* target = n->a;
  const tv_type* type = target ? target->type : nullptr;
  const bool post = n->kind == TV_EXPR_POST_INC || n->kind == TV_EXPR_POST_DEC;
  const bool increment = n->kind == TV_EXPR_PRE_INC || n->kind == TV_EXPR_POST_INC;
  const tv_address address = tv_gen_address(s, target);
  const tv_value cur = tv_gen_load(s, address, type, 1, line);
  tv_value before{};
  // The old value has to be copied before the step, which changes cur in place. For x++ with x at
  // 5, the copy keeps 5 while cur becomes 6; 6 is stored and 5 is returned.
  if (post && !discarded) before = tv_gen_copy(s, cur, line);
  if (cur.kind == TV_VALUE_FLOAT) {
    const std::uint32_t one = tv_alloc_float(s);
    // The immediate is the IEEE 754 single-precision bit pattern of 1.0.
    tv_emit(s, TV_OP_LF, TvReg(one), 0, 0, 0x3F800000, line);
    tv_emit(s, increment ? TV_OP_ADDF : TV_OP_SUBF, TvReg(cur.reg), TvReg(cur.reg), TvReg(one), 0, line);
    tv_free_float(s, one);
  } else {
    // A pointer steps over one element.
    const bool pointer = IsKind(type, TV_TYPE_POINTER);
    const std::uint32_t step = pointer ? ElementStep(s->ctx, type) : 1;
    // The decrement is an unsigned negation: a step of 4 becomes 0xFFFFFFFC, which is read as -4
    // once it is a signed immediate.
    const std::uint32_t delta = increment ? step : 0u - step;
    AddConstant(s, cur.reg, delta, pointer, line);
  }
  tv_value result;
  if (discarded) {
    result = tv_new_value(s, TV_VALUE_INT);
  } else {
    result = post ? before : tv_gen_copy(s, cur, line);
  }
  tv_gen_store(s, address, cur, type, line);
  tv_gen_probe(s, target, cur);
  return result;
}

tv_value GenIndexRead(tv_codegen_state* s, const tv_node* n) {
  const std::uint32_t line = n->line;
  if (IsKind(n->type, TV_TYPE_ARRAY)) return {TV_VALUE_INT, tv_gen_address(s, n).base};
  const std::uint32_t base = tv_gen_array_base(s, n->a, line);
  const tv_value index = tv_to_int(s, tv_gen_expr(s, n->b), line);
  const bool is_float = tv_type_is_float(n->type);
  const bool wrap = n->kind == TV_EXPR_WRAP_INDEX;
  // The destination is allocated while base and index are still held, so the three integer
  // registers of an integer load are distinct. The two operands are released only after the load
  // is emitted.
  const tv_value v = tv_new_value(s, is_float ? TV_VALUE_FLOAT : TV_VALUE_INT);
  std::uint8_t op;
  if (is_float) {
    op = wrap ? TV_OP_ALOADWF : TV_OP_ALOADF;
  } else {
    op = wrap ? TV_OP_ALOADW : TV_OP_ALOAD;
  }
  tv_emit(s, op, TvReg(v.reg), TvReg(base), TvReg(index.reg),
          tv_gen_array_descriptor(s->ctx, n->a ? n->a->type : nullptr), line);
  tv_free_int(s, base);
  tv_free_int(s, index.reg);
  tv_gen_probe(s, n, v);
  return v;
}

// Clip members come from the "clip meta" built-in: frames (len), channels,
// sample rate, or the duration in seconds.
tv_value GenClipMember(tv_codegen_state* s, const tv_node* n) {
  const std::uint32_t line = n->line;
  // As in tv_gen_call, the masks are taken before the arguments are lowered, so tv_emit_call also
  // frees the two argument registers.
  const std::uint32_t int_busy = s->int_busy;
  const std::uint32_t float_busy = s->float_busy;
  const char* field = n->text ? n->text : "";
  // Selector 0 covers len and any other name that is not matched below.
  std::int32_t selector = 0;
  if (std::strcmp(field, "nch") == 0) {
    selector = 1;
  } else if (std::strcmp(field, "sr") == 0) {
    selector = 2;
  } else if (std::strcmp(field, "dur") == 0) {
    selector = 3;
  }
  std::uint32_t args[2];
  args[0] = tv_to_int(s, tv_gen_expr(s, n->a), line).reg;
  args[1] = tv_alloc_int(s);
  tv_emit(s, TV_OP_LI, TvReg(args[1]), 0, 0, selector, line);
  // Only selector 3, the duration, comes back as a float. The null float list is acceptable
  // because tv_move_args returns on a count of 0 before reading it.
  const tv_value v = tv_emit_call(s, tv_callee{TV_OP_SVC, 55}, args, 2, nullptr, 0,
                                  selector < 3 ? TV_RESULT_INT : TV_RESULT_FLOAT, int_busy, float_busy, line, n->column);
  tv_gen_probe(s, n, v);
  return v;
}

tv_value GenMemberRead(tv_codegen_state* s, const tv_node* n) {
  if (n->kind == TV_EXPR_MEMBER && n->a && IsKind(n->a->type, TV_TYPE_CLIP)) return GenClipMember(s, n);
  const tv_value v = ReadValue(s, tv_gen_address(s, n), n->type, n->line);
  tv_gen_probe(s, n, v);
  return v;
}

// Both branches must end in the same register and kind, since the code after them cannot tell
// which one ran. The register of the first branch is the meeting point, and the second branch is
// converted and moved into it.
tv_value GenConditional(tv_codegen_state* s, const tv_node* n) {
  const std::uint32_t line = n->line;
  const std::uint32_t t = tv_gen_cond(s, tv_gen_expr(s, n->a), line);
  const std::uint32_t skip_then = tv_emit(s, TV_OP_JZ, 0, TvReg(t), 0, 0, line);
  tv_value result = tv_gen_expr(s, n->b);
  // The conversion belongs before the jump, inside the first branch. In c ? 1 : 2.5 with a float
  // type, the 1 becomes 1.0 there, and the second branch never runs that instruction.
  if (tv_type_is_float(n->type) || result.kind == TV_VALUE_FLOAT) result = tv_to_float(s, result, line);
  const std::uint32_t skip_else = tv_emit(s, TV_OP_JMP, 0, 0, 0, 0, line);
  tv_patch(s, skip_then, tv_here(s));
  tv_value other = tv_gen_expr(s, n->c);
  other = result.kind == TV_VALUE_FLOAT ? tv_to_float(s, other, line) : tv_to_int(s, other, line);
  if (other.reg != result.reg) {
    tv_emit(s, result.kind == TV_VALUE_FLOAT ? TV_OP_FMOV : TV_OP_MOV, TvReg(result.reg), TvReg(other.reg), 0, 0, line);
    tv_free_value(s, other);
  }
  tv_patch(s, skip_else, tv_here(s));
  tv_free_int(s, t);
  return result;
}

// A cast to a type that is neither float nor integer emits nothing of its own and passes the
// operand's register through.
tv_value GenCast(tv_codegen_state* s, const tv_node* n) {
  const tv_value v = tv_gen_expr(s, n->a);
  if (tv_type_is_float(n->type)) return tv_to_float(s, v, n->line);
  if (tv_type_is_int(n->type)) return tv_to_int(s, v, n->line);
  return v;
}

tv_value LoadInt(tv_codegen_state* s, std::int32_t value, std::uint32_t line) {
  const std::uint32_t reg = tv_alloc_int(s);
  tv_emit(s, TV_OP_LI, TvReg(reg), 0, 0, value, line);
  return {TV_VALUE_INT, reg};
}

tv_value LowerExpression(tv_codegen_state* s, const tv_node* n) {
  // The flag applies to this node alone, so it is read and cleared before any child is lowered. In
  // the statement a = b = 1 the outer assignment may drop its result, while the inner one sees 0
  // and returns the value that a needs.
  const bool discarded = s->discard != 0;
  s->discard = 0;
  if (!n) return LoadInt(s, 0, 1);
  switch (n->kind) {
    case TV_EXPR_INT:
    case TV_EXPR_SIZEOF:
      return LoadInt(s, n->int_value, n->line);
    case TV_EXPR_FLOAT: {
      std::int32_t bits;
      // Copies the float's bit pattern unchanged into the integer immediate; a numeric conversion
      // would lose the fraction.
      std::memcpy(&bits, &n->float_value, 4);
      const std::uint32_t reg = tv_alloc_float(s);
      tv_emit(s, TV_OP_LF, TvReg(reg), 0, 0, bits, n->line);
      return {TV_VALUE_FLOAT, reg};
    }
    case TV_EXPR_NAME:
    case TV_EXPR_THIS:
      return GenName(s, n);
    case TV_EXPR_UNARY:
      return GenUnary(s, n);
    case TV_EXPR_BINARY:
      return GenBinary(s, n);
    case TV_EXPR_ASSIGN:
      return GenAssign(s, n, discarded);
    case TV_EXPR_CALL:
      return tv_gen_call(s, n);
    case TV_EXPR_INDEX:
    case TV_EXPR_WRAP_INDEX:
      return GenIndexRead(s, n);
    case TV_EXPR_MEMBER:
    case TV_EXPR_ARROW:
      return GenMemberRead(s, n);
    case TV_EXPR_CAST:
      return GenCast(s, n);
    case TV_EXPR_COND:
      return GenConditional(s, n);
    case TV_EXPR_PRE_INC:
    case TV_EXPR_PRE_DEC:
    case TV_EXPR_POST_INC:
    case TV_EXPR_POST_DEC:
      return GenIncrement(s, n, discarded);
    // Unhandled kinds still yield a register holding 0, so callers can rely on getting a value.
    default:
      return LoadInt(s, 0, n->line);
  }
}

}  // namespace

tv_value tv_gen_expr(tv_codegen_state* s, const tv_node* n) {
  const std::uint32_t outer = s->line;
  if (n && n->line != 0) s->line = n->line;
  const tv_value value = LowerExpression(s, n);
  s->line = outer;
  return value;
}
