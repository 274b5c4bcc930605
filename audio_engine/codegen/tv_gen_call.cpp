// The calling convention: arguments left to right into temporaries, then the
// argument registers that hold live values are saved, the arguments are moved
// into i0.. and f0.. by kind, the call runs, the result is taken into the
// lowest free register and the saved registers come back. A callee returns
// with every register but i0 and f0 restored, so only those two and the
// argument registers need saving.
#include "audio_engine/codegen/tv_gen.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/runtime/tv_builtin_table.h"
#include "audio_engine/runtime/tv_bytecode.h"

namespace {

// Reports the error at the call's position and still loads 0 into a fresh integer register, so the
// expression around the call gets a value it can use and free. The arguments of such a call are
// never lowered.
tv_value UnknownCallee(tv_codegen_state* s, const tv_node* call) {
  tv_error_at(s->ctx, call->line, call->column, "unknown function");
  const std::uint32_t reg = tv_alloc_int(s);
  tv_emit(s, TV_OP_LI, static_cast<std::uint8_t>(reg), 0, 0, 0, call->line);
  return {TV_VALUE_INT, reg};
}

std::uint32_t ResultKind(const tv_type* type) {
  if (tv_type_is_float(type)) return TV_RESULT_FLOAT;
  if (!type || tv_type_is_void(type)) return TV_RESULT_VOID;
  return TV_RESULT_INT;
}

// Works from the one-letter result code of a built-in's table row: f is float, v is void and every
// other letter counts as an integer.
std::uint32_t ResultKind(char letter) {
  if (letter == 'f') return TV_RESULT_FLOAT;
  if (letter == 'v') return TV_RESULT_VOID;
  return TV_RESULT_INT;
}

// The argument registers of one call, by kind, in argument order.
struct ArgList {
  std::uint32_t ints[TV_MAX_RECORDED_ARGS];
  int int_count = 0;
  std::uint32_t floats[TV_MAX_RECORDED_ARGS];
  int float_count = 0;

  // The counters keep rising after the arrays are full while the register itself is dropped.
  // tv_emit_call therefore sees the true number of arguments and can reject the call.
  void Add(tv_value v) {
    if (v.kind == TV_VALUE_FLOAT) {
      if (float_count < TV_MAX_RECORDED_ARGS) floats[float_count] = v.reg;
      ++float_count;
    } else {
      if (int_count < TV_MAX_RECORDED_ARGS) ints[int_count] = v.reg;
      ++int_count;
    }
  }
};

}  // namespace

tv_value tv_gen_call(tv_codegen_state* s, const tv_node* call) {
  tv_compiler* ctx = s->ctx;
  // The masks are taken before any argument is lowered, so they describe only what the surrounding
  // expression holds. tv_emit_call needs exactly this state: it decides which registers to save,
  // and putting it back releases every argument temporary at once.
  const std::uint32_t int_busy = s->int_busy;
  const std::uint32_t float_busy = s->float_busy;
  const tv_function_def* fn = nullptr;
  const tv_builtin* row = nullptr;
  if (call->binding_kind == TV_BIND_FUNCTION && call->index >= 0 && call->index < ctx->function_count) {
    fn = &ctx->functions[call->index];
  } else if (call->binding_kind == TV_BIND_BUILTIN && call->index > 0) {
    row = tv_builtin_by_id(static_cast<std::uint32_t>(call->index));
  }
  if (!fn && !row) return UnknownCallee(s, call);

  ArgList args;
  for (std::int32_t k = 0; k < call->list_count; ++k) {
    const tv_node* arg = call->list[k];
    // The kind comes from the callee, not from the argument: an integer passed to a float
    // parameter is converted and counted among the floats. An argument beyond the declared
    // parameters of a function is passed as an integer.
    const bool float_arg = fn ? (k < fn->param_count && k < TV_MAX_FUNCTION_PARAMS && tv_type_is_float(fn->param_types[k]))
                              : tv_builtin_arg_kind(row, k) == 'f';
    tv_value v = tv_gen_expr(s, arg);
    const std::uint32_t line = arg ? arg->line : call->line;
    v = float_arg ? tv_to_float(s, v, line) : tv_to_int(s, v, line);
    args.Add(v);
  }
  if (row) {
    // Omitted optional arguments arrive as -1 in the integer registers.
    for (int k = call->list_count; k < row->max_args; ++k) {
      const std::uint32_t reg = tv_alloc_int(s);
      tv_emit(s, TV_OP_LI, static_cast<std::uint8_t>(reg), 0, 0, -1, call->line);
      args.Add({TV_VALUE_INT, reg});
    }
  }
  // Both forms share tv_emit_call and differ only in opcode and immediate: a script function
  // carries its index combined with the function tag, a built-in its table id.
  const tv_callee callee = fn ? tv_callee{TV_OP_CALL, call->index | TV_FUNCTION_TAG}
                              : tv_callee{TV_OP_SVC, static_cast<std::int32_t>(row->id)};
  const std::uint32_t result = fn ? ResultKind(fn->return_type) : ResultKind(row->result);
  return tv_emit_call(s, callee, args.ints, args.int_count, args.floats, args.float_count, result, int_busy, float_busy,
                      call->line, call->column);
}

tv_value tv_emit_call(tv_codegen_state* s, tv_callee callee, const std::uint32_t* int_args, int int_count,
                      const std::uint32_t* float_args, int float_count, std::uint32_t result_kind,
                      std::uint32_t int_busy, std::uint32_t float_busy, std::uint32_t line, std::uint32_t column) {
  // The limit applies to each kind separately and is tested before any push or move is emitted.
  // The busy masks go back to the snapshot here too, so the argument temporaries are not left
  // allocated.
  if (int_count > TV_MAX_CALL_REGISTERS || float_count > TV_MAX_CALL_REGISTERS) {
    tv_error_at(s->ctx, line, column, "too many arguments of one kind in a call");
    s->int_busy = int_busy;
    s->float_busy = float_busy;
    return {TV_VALUE_INT, 0};
  }
  // Live values in i0 (f0) or in the argument registers would be overwritten.
  auto saved = [](std::uint32_t busy, int count, std::uint32_t reg) {
    return (busy & (1u << reg)) && (reg == 0 || static_cast<int>(reg) < count);
  };
  for (std::uint32_t r = 0; r < TV_TEMP_REGISTERS; ++r) {
    if (saved(int_busy, int_count, r)) tv_emit(s, TV_OP_PUSH, 0, static_cast<std::uint8_t>(r), 0, 0, line);
  }
  for (std::uint32_t r = 0; r < TV_TEMP_REGISTERS; ++r) {
    if (saved(float_busy, float_count, r)) tv_emit(s, TV_OP_PUSHF, 0, static_cast<std::uint8_t>(r), 0, 0, line);
  }
  // The saves must come before these moves, which may overwrite registers still live in the
  // caller. Integers and floats are moved independently because each kind has its own register
  // file.
  tv_move_args(s, int_args, int_count, 0, TV_REG_SCRATCH, line);
  tv_move_args(s, float_args, float_count, 1, TV_REG_SCRATCH, line);
  tv_emit(s, callee.op, 0, 0, 0, callee.imm, line);
  // Restoring the masks frees the temporaries before the result register is chosen. If i0 was
  // busy, the result gets another register and is copied out of i0 before the pop below refills
  // it. If i0 was free, the result can stay there, since no pop touches i0.
  s->int_busy = int_busy;
  s->float_busy = float_busy;

  tv_value result;
  if (result_kind == TV_RESULT_FLOAT) {
    result = {TV_VALUE_FLOAT, tv_alloc_float(s)};
    if (result.reg != 0) tv_emit(s, TV_OP_FMOV, static_cast<std::uint8_t>(result.reg), 0, 0, 0, line);
  } else {
    result = {TV_VALUE_INT, tv_alloc_int(s)};
    if (result_kind == TV_RESULT_VOID) {
      tv_emit(s, TV_OP_LI, static_cast<std::uint8_t>(result.reg), 0, 0, 0, line);
    } else if (result.reg != 0) {
      tv_emit(s, TV_OP_MOV, static_cast<std::uint8_t>(result.reg), 0, 0, 0, line);
    }
  }
  // The pops mirror the pushes exactly: floats before integers, and high registers before low
  // ones. Both sides use the same saved() test, so any change to the order or the test must be
  // made to both.
  for (int r = TV_TEMP_REGISTERS - 1; r >= 0; --r) {
    if (saved(float_busy, float_count, static_cast<std::uint32_t>(r))) {
      tv_emit(s, TV_OP_POPF, static_cast<std::uint8_t>(r), 0, 0, 0, line);
    }
  }
  for (int r = TV_TEMP_REGISTERS - 1; r >= 0; --r) {
    if (saved(int_busy, int_count, static_cast<std::uint32_t>(r))) {
      tv_emit(s, TV_OP_POP, static_cast<std::uint8_t>(r), 0, 0, 0, line);
    }
  }
  return result;
}

// Performs the moves as if they all happened at once: target t receives what sources[t] held at
// the start. The scratch register must be neither a target nor a source. Registers already in
// place are never pending and cost no instruction.
void tv_move_args(tv_codegen_state* s, const std::uint32_t* sources, int count, int is_float, std::uint8_t scratch,
                  std::uint32_t line) {
  if (count <= 0) return;
  if (count > TV_MAX_CALL_REGISTERS) count = TV_MAX_CALL_REGISTERS;
  const std::uint8_t op = is_float ? TV_OP_FMOV : TV_OP_MOV;
  std::uint32_t src[TV_MAX_CALL_REGISTERS];
  bool pending[TV_MAX_CALL_REGISTERS];
  int left = 0;
  for (int t = 0; t < count; ++t) {
    src[t] = sources[t];
    pending[t] = src[t] != static_cast<std::uint32_t>(t);
    if (pending[t]) ++left;
  }
  // A target may be written only when no other pending move still has to read its old value.
  auto read_by_other = [&](int t) {
    for (int u = 0; u < count; ++u) {
      if (u != t && pending[u] && src[u] == static_cast<std::uint32_t>(t)) return true;
    }
    return false;
  };
  while (left > 0) {
    int first_blocked = -1;
    bool progress = false;
    for (int t = 0; t < count; ++t) {
      if (!pending[t]) continue;
      if (read_by_other(t)) {
        if (first_blocked < 0) first_blocked = t;
        continue;
      }
      tv_emit(s, op, static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(src[t]), 0, 0, line);
      pending[t] = false;
      --left;
      progress = true;
    }
    if (progress || first_blocked < 0) continue;
    // Every pending target is still read by another move: a cycle. Park one
    // target's value in the scratch register and read it from there.
    tv_emit(s, op, scratch, static_cast<std::uint8_t>(first_blocked), 0, 0, line);
    for (int u = 0; u < count; ++u) {
      if (pending[u] && src[u] == static_cast<std::uint32_t>(first_blocked)) src[u] = scratch;
    }
  }
}
