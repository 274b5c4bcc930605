// Where values live and how they move: lvalue addresses, typed loads and
// stores, conversions between the register files, truth values for jumps,
// and probe marks on the instructions that read or write a named variable.
#include <cstring>

#include "audio_engine/codegen/tv_gen.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/compiler/tv_parse.h"
#include "audio_engine/runtime/tv_bytecode.h"

namespace {

// Keeps the bit pattern, so a high address survives the trip through the signed immediate:
// 0xFFFFFFF0 travels as -16.
std::int32_t Imm(std::uint32_t value) { return static_cast<std::int32_t>(value); }

// Returns null for another kind of binding or an index outside the current routine's table. The
// global and module lookups below follow the same pattern, so callers can try them in turn and
// fall through.
const tv_local* BoundLocal(const tv_codegen_state* s, const tv_node* n) {
  if (n->binding_kind != TV_BIND_LOCAL || !s->locals || n->index < 0 || n->index >= s->local_count) return nullptr;
  return &s->locals[n->index];
}

const tv_global_def* BoundGlobal(const tv_codegen_state* s, const tv_node* n) {
  if (n->binding_kind != TV_BIND_GLOBAL || n->index < 0 || n->index >= s->ctx->global_count) return nullptr;
  return &s->ctx->globals[n->index];
}

const tv_module_def* BoundModule(const tv_codegen_state* s, const tv_node* n) {
  if (n->binding_kind != TV_BIND_MODULE || n->index < 0 || n->index >= s->ctx->module_count) return nullptr;
  return &s->ctx->modules[n->index];
}

// `this` can arrive as its own node kind or as a node bound to it, so both are tested.
bool IsThis(const tv_node* n) { return n->kind == TV_EXPR_THIS || n->binding_kind == TV_BIND_THIS; }

std::uint32_t CurrentThis(const tv_codegen_state* s) {
  return s->module >= 0 && s->module < s->ctx->module_count ? s->ctx->modules[s->module].this_address : 0;
}

// Tries the objects whose address is known during generation first, since those need no
// instruction or register. Next come structs reached through their own address, and last, objects
// whose value is a pointer.
tv_address MemberAddress(tv_codegen_state* s, const tv_node* n) {
  const tv_node* object = n->a;
  const std::uint32_t field = n->field_offset;
  if (!object) return {TV_NO_BASE, field};
  if (object->kind == TV_EXPR_NAME) {
    // A module at 256 with a field at 8 gives the absolute address 264.
    if (const tv_module_def* m = BoundModule(s, object)) return {TV_NO_BASE, m->this_address + field};
  }
  if (IsThis(object)) return {TV_NO_BASE, CurrentThis(s) + field};
  if (object->kind == TV_EXPR_NAME) {
    const tv_global_def* g = BoundGlobal(s, object);
    // Such a global is addressed in place: the field is added to its own address, not to a pointer
    // loaded from it.
    if (g && g->is_const_ref) return {TV_NO_BASE, g->address + field};
  }
  if (object->type && object->type->kind == TV_TYPE_STRUCT) {
    tv_address a = tv_gen_address(s, object);
    // Offsets of nested structs add up on one base, so in a.b.c a field at 8 holding a field at 4
    // gives offset 12 without an extra instruction.
    a.offset += field;
    return a;
  }
  // The object's value is the pointer. Its register stays busy as the base, and whoever uses the
  // address must free it.
  const tv_value v = tv_to_int(s, tv_gen_expr(s, object), object->line);
  return {v.reg, field};
}

}  // namespace

// ---- Array element addresses ---------------------------------------------------------

std::int32_t tv_gen_array_descriptor(tv_compiler* ctx, const tv_type* object) {
  std::uint32_t stride = 4;
  std::uint32_t count = 0;
  if (tv_type_is_indexable(object) && object->element) {
    const std::uint32_t size = tv_type_size(ctx, object->element);
    stride = size < 1 ? 4 : (size > 0xFFFF ? 0xFFFF : size);
  }
  // Capped so that a long array cannot spill into the stride bits. Eight elements of 4 bytes give
  // 0x00040008.
  if (object && object->kind == TV_TYPE_ARRAY) count = object->count > 0xFFFF ? 0xFFFF : object->count;
  return Imm((stride << 16) | count);
}

std::uint32_t tv_gen_in_register(tv_codegen_state* s, tv_address address, std::uint32_t line) {
  if (address.base == TV_NO_BASE) {
    const std::uint32_t reg = tv_alloc_int(s);
    tv_emit(s, TV_OP_LI, TvReg(reg), 0, 0, Imm(address.offset), line);
    return reg;
  }
  // The frame pointer itself is never handed out: callers overwrite the register they get, as the
  // index case of tv_gen_address does, and free it afterwards.
  if (address.base == TV_REG_FRAME) {
    const std::uint32_t reg = tv_alloc_int(s);
    tv_emit(s, TV_OP_LEA, TvReg(reg), TV_REG_FRAME, 0, Imm(address.offset), line);
    return reg;
  }
  // A temporary base is changed in place, so the address passed in must not be used again after
  // this call.
  if (address.offset != 0)
    tv_emit(s, TV_OP_LEA, TvReg(address.base), TvReg(address.base), 0, Imm(address.offset), line);
  return address.base;
}

std::uint32_t tv_gen_array_base(tv_codegen_state* s, const tv_node* object, std::uint32_t line) {
  // In m[i][j] with nested arrays the object m[i] is an array too, so its address is computed
  // first and becomes the base for j.
  if (object && object->type && object->type->kind == TV_TYPE_ARRAY) {
    return tv_gen_in_register(s, tv_gen_address(s, object), line);
  }
  return tv_to_int(s, tv_gen_expr(s, object), line).reg;
}

// ---- Addresses -----------------------------------------------------------------------------

tv_address tv_local_address(const tv_codegen_state* s, const tv_local* local) {
  // A static local has one fixed place, so this test comes before the choice between module memory
  // and frame.
  if (local->static_address >= 0) return {TV_NO_BASE, static_cast<std::uint32_t>(local->static_address)};
  // A module's locals also sit at fixed addresses: base 1024 and offset 12 give 1036. Only
  // functions and the master need the frame pointer.
  if (!s->frame_relative) return {TV_NO_BASE, s->module_locals_base + local->offset};
  return {TV_REG_FRAME, local->offset};
}

void tv_local_symbol_address(tv_codegen_state* s, const tv_local* local, std::uint32_t reg, std::uint32_t line) {
  const tv_address a = tv_local_address(s, local);
  // Writes into the caller's register and allocates none; a frame slot needs lea because its
  // address depends on i14 at run time.
  const std::uint8_t op = a.base == TV_REG_FRAME ? TV_OP_LEA : TV_OP_LI;
  tv_emit(s, op, TvReg(reg), a.base == TV_REG_FRAME ? TV_REG_FRAME : 0, 0, Imm(a.offset), line);
}

void tv_gen_symbol_address(tv_codegen_state* s, const tv_node* n, std::uint32_t reg) {
  const std::uint32_t line = n ? n->line : 1;
  if (n && n->kind == TV_EXPR_NAME) {
    if (const tv_local* local = BoundLocal(s, n)) return tv_local_symbol_address(s, local, reg, line);
    if (const tv_global_def* g = BoundGlobal(s, n)) {
      tv_emit(s, TV_OP_LI, TvReg(reg), 0, 0, Imm(g->address), line);
      return;
    }
    if (const tv_module_def* m = BoundModule(s, n)) {
      tv_emit(s, TV_OP_LI, TvReg(reg), 0, 0, Imm(m->this_address), line);
      return;
    }
  }
  // Here an instruction delivers `this` at run time, while MemberAddress folds the current
  // module's this_address into the offset.
  if (n && IsThis(n)) {
    tv_emit(s, TV_OP_THIS, TvReg(reg), 0, 0, 0, line);
    return;
  }
  tv_emit(s, TV_OP_LI, TvReg(reg), 0, 0, 0, line);
}

// The base may be a busy temporary. It passes to the caller, who releases it through tv_gen_store,
// through tv_gen_load without keep_base, or by hand.
tv_address tv_gen_address(tv_codegen_state* s, const tv_node* n) {
  if (!n) return {TV_NO_BASE, 0};
  switch (n->kind) {
    case TV_EXPR_NAME:
      if (const tv_local* local = BoundLocal(s, n)) return tv_local_address(s, local);
      if (const tv_global_def* g = BoundGlobal(s, n)) return {TV_NO_BASE, g->address};
      // A name bound to neither a local nor a global, such as a module, gets its address in a
      // register just as `this` does.
      [[fallthrough]];
    case TV_EXPR_THIS: {
      const std::uint32_t reg = tv_alloc_int(s);
      tv_gen_symbol_address(s, n, reg);
      return {reg, 0};
    }
    case TV_EXPR_MEMBER:
    case TV_EXPR_ARROW:
      return MemberAddress(s, n);
    case TV_EXPR_INDEX:
    case TV_EXPR_WRAP_INDEX: {
      // The base is computed before the index and stays busy meanwhile, so code for the index
      // expression cannot be given the same register.
      const std::uint32_t base = tv_gen_array_base(s, n->a, n->line);
      const tv_value index = tv_to_int(s, tv_gen_expr(s, n->b), n->line);
      const std::uint8_t op = n->kind == TV_EXPR_INDEX ? TV_OP_AROWA : TV_OP_AROWW;
      // The element address replaces the base in the same register, which is why the result has
      // offset 0 and only the index is freed.
      tv_emit(s, op, TvReg(base), TvReg(base), TvReg(index.reg),
              tv_gen_array_descriptor(s->ctx, n->a ? n->a->type : nullptr), n->line);
      tv_free_int(s, index.reg);
      return {base, 0};
    }
    case TV_EXPR_UNARY:
      if (n->op == TV_UN_DEREF) return {tv_to_int(s, tv_gen_expr(s, n->a), n->line).reg, 0};
      break;
    default:
      break;
  }
  tv_error_at(s->ctx, n->line, n->column, "not an lvalue");
  // After the error a well-formed absolute address is still returned, so the caller can finish its
  // lowering without a special case.
  return {TV_NO_BASE, 0};
}

// ---- Loads, stores and conversions --------------------------------------------------------

tv_value tv_gen_load(tv_codegen_state* s, tv_address address, const tv_type* type, int keep_base, std::uint32_t line) {
  const bool is_float = tv_type_is_float(type);
  // Allocated while the base is still busy, so an integer load cannot overwrite its own base;
  // keep_base depends on that.
  const tv_value v = tv_new_value(s, is_float ? TV_VALUE_FLOAT : TV_VALUE_INT);
  tv_emit(s, is_float ? TV_OP_LOADF : TV_OP_LOAD, TvReg(v.reg), TvReg(address.base), 0, Imm(address.offset), line);
  // With keep_base the caller can store through the same address later. The base may also be 14 or
  // 255 here, so tv_free_int has to leave numbers that are not temporaries alone.
  if (!keep_base) tv_free_int(s, address.base);
  return v;
}

tv_value tv_gen_store(tv_codegen_state* s, tv_address address, tv_value value, const tv_type* type,
                      std::uint32_t line) {
  const bool is_float = tv_type_is_float(type);
  // The conversion may move the value to another register, so callers must go on with the returned
  // value and not the one they passed in.
  value = is_float ? tv_to_float(s, value, line) : tv_to_int(s, value, line);
  tv_emit(s, is_float ? TV_OP_STOREF : TV_OP_STORE, 0, TvReg(address.base), TvReg(value.reg), Imm(address.offset),
          line);
  // The register is freed but still returned: it holds the stored value until the next allocation
  // or write, so a probe mark must follow at once.
  tv_free_value(s, value);
  tv_free_int(s, address.base);
  return value;
}

namespace {

// The value in a fresh register of the other file (i2f or f2i), the source freed.
tv_value Convert(tv_codegen_state* s, tv_value value, std::uint32_t kind, std::uint32_t line) {
  // A value already in the right file comes back unchanged and without code. Otherwise the old
  // register is freed and must not be used again.
  if (value.kind == kind) return value;
  const tv_value out = tv_new_value(s, kind);
  tv_emit(s, kind == TV_VALUE_FLOAT ? TV_OP_I2F : TV_OP_F2I, TvReg(out.reg), TvReg(value.reg), 0, 0, line);
  tv_free_value(s, value);
  return out;
}

}  // namespace

tv_value tv_to_int(tv_codegen_state* s, tv_value value, std::uint32_t line) {
  return Convert(s, value, TV_VALUE_INT, line);
}

tv_value tv_to_float(tv_codegen_state* s, tv_value value, std::uint32_t line) {
  return Convert(s, value, TV_VALUE_FLOAT, line);
}

tv_value tv_to_type(tv_codegen_state* s, tv_value value, const tv_type* type, std::uint32_t line) {
  // Every type that is not float goes to the integer file, pointers included.
  return tv_type_is_float(type) ? tv_to_float(s, value, line) : tv_to_int(s, value, line);
}

// Unlike the conversions, this leaves the source busy, so the caller has two registers to free.
tv_value tv_gen_copy(tv_codegen_state* s, tv_value value, std::uint32_t line) {
  const tv_value copy = tv_new_value(s, value.kind);
  tv_emit(s, value.kind == TV_VALUE_FLOAT ? TV_OP_FMOV : TV_OP_MOV, TvReg(copy.reg), TvReg(value.reg), 0, 0, line);
  return copy;
}

std::uint32_t tv_gen_cond(tv_codegen_state* s, tv_value value, std::uint32_t line) {
  // An integer serves as its own truth value, so the result is the same register and no code is
  // emitted.
  if (value.kind == TV_VALUE_INT) return value.reg;
  const std::uint32_t zero = tv_alloc_float(s);
  tv_emit(s, TV_OP_LF, TvReg(zero), 0, 0, 0, line);
  const std::uint32_t c = tv_alloc_int(s);
  // Comparing with 0.0 keeps small values true: 0.25 differs from zero, whereas a conversion that
  // drops the fraction would make it false.
  tv_emit(s, TV_OP_FCMPNE, TvReg(c), TvReg(value.reg), TvReg(zero), 0, line);
  tv_free_float(s, value.reg);
  tv_free_float(s, zero);
  return c;
}

// ---- Probes ------------------------------------------------------------------------------------

void tv_mark_probe(tv_codegen_state* s, std::uint32_t line, std::uint32_t column, const char* name, tv_value value) {
  tv_compiler* ctx = s->ctx;
  if (ctx->instruction_count == 0 || !ctx->code || !ctx->debug) return;
  // The mark lands on whatever was emitted last, so this must be called directly after the load or
  // store it describes.
  const std::uint32_t last = ctx->instruction_count - 1;
  ctx->code[last].line = line;
  ctx->code[last].probe = 1;
  tv_debug_record& d = ctx->debug[last];
  // Wiping the record leaves the declaration position at 0 until tv_gen_probe fills it in.
  std::memset(&d, 0, sizeof d);
  d.text_start = column;
  d.text_length = name ? static_cast<std::uint32_t>(std::strlen(name)) : 0;
  d.probe_reg = TvReg(value.reg);
  d.probe_kind = static_cast<std::uint8_t>(value.kind);
}

bool tv_gen_probe(tv_codegen_state* s, const tv_node* target, tv_value value) {
  if (!target || !tv_type_is_number(target->type)) return false;
  // An element names its array: follow index and brace nodes to their base.
  const tv_node* n = target;
  while (n && (n->kind == TV_EXPR_INDEX || n->kind == TV_EXPR_WRAP_INDEX)) n = n->a;
  // The walk can end at something without a name, such as a dereferenced pointer; then no
  // instruction is marked.
  if (!n || !n->text || (n->kind != TV_EXPR_NAME && n->kind != TV_EXPR_MEMBER && n->kind != TV_EXPR_ARROW)) {
    return false;
  }
  // For grid[i][j] the mark carries the name and position of grid, while the register holds the
  // element's value.
  tv_mark_probe(s, n->line, n->column, n->text, value);
  // Only a plain name has a declaration to look up here; for members the position stays 0.
  if (n->kind == TV_EXPR_NAME && s->ctx->instruction_count > 0) {
    tv_debug_record& d = s->ctx->debug[s->ctx->instruction_count - 1];
    if (const tv_local* local = BoundLocal(s, n)) {
      d.decl_line = local->line;
      d.decl_column = local->column;
    } else if (const tv_global_def* g = BoundGlobal(s, n)) {
      d.decl_line = g->line;
      d.decl_column = g->column;
    }
  }
  return true;
}
