// Statement lowering: declarations with their initializers, control flow,
// the module statements that pass time (yield, the waits and the sustains)
// and returns. Every statement frees the temporaries it took, so each one
// starts with no live registers.
#include "audio_engine/codegen/tv_gen.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_node.h"
#include "audio_engine/runtime/tv_bytecode.h"

namespace {


// The "duration" built-in turns f0 in unit i0 into frames.
constexpr std::int32_t kDurationBuiltin = 79;

// The unit codes that tv_gen_frames loads into i0 for the duration built-in.
enum : std::uint32_t { kSeconds = 1, kMilliseconds = 2, kBeats = 3, kBars = 4 };

// Finds the slot of a declaration in the current routine's table; null when the routine has no
// table or the index is outside it, and callers then skip the declaration.
tv_local* StmtLocal(tv_codegen_state* s, const tv_node* st) {
  if (!s->locals || st->index < 0 || st->index >= s->local_count) return nullptr;
  return &s->locals[st->index];
}

// Closes the scope of every declaration inside a block or a for that is still open.
void EndScopes(tv_codegen_state* s, const tv_node* st) {
  if (!st) return;
  if (st->kind == TV_STMT_DECL) {
    tv_local* local = StmtLocal(s, st);
    // A scope_end of 0 means still open. Inner blocks are closed before outer ones, so this test
    // keeps their earlier end when the outer block walks over them again.
    if (local && local->scope_end == 0) local->scope_end = tv_here(s);
    return;
  }
  EndScopes(s, st->body);
  // For a for statement this branch holds the declaration in its header, see GenFor.
  EndScopes(s, st->else_branch);
  for (std::int32_t i = 0; i < st->stmt_count; ++i) EndScopes(s, st->stmts[i]);
}

// Stores an initializer through the address in `reg`: lists element by
// element into the fields of a struct or the elements of an array, anything
// else as one value of the type.
void StoreInitializer(tv_codegen_state* s, std::uint32_t reg, const tv_node* init, const tv_type* type,
                      std::uint32_t line) {
  tv_compiler* ctx = s->ctx;
  // A missing initializer counts as no list and falls through to the single-value path.
  const bool list = init && init->kind == TV_EXPR_INIT_LIST;
  if (list && type && type->kind == TV_TYPE_STRUCT && type->struct_index >= 0 &&
      type->struct_index < ctx->struct_count) {
    const tv_struct_def& def = ctx->structs[type->struct_index];
    // Stops at the shorter of the list and the struct, so surplus values are ignored and fields
    // without a value get no store here.
    for (std::int32_t k = 0; k < init->list_count && k < def.field_count; ++k) {
      // Each nesting level holds one address register while its element is generated and frees it
      // before the next, so register use grows with the depth of the list and not with its length.
      const std::uint32_t t = tv_alloc_int(s);
      tv_emit(s, TV_OP_LEA, TvReg(t), TvReg(reg), 0, static_cast<std::int32_t>(def.fields[k].offset), line);
      StoreInitializer(s, t, init->list[k], def.fields[k].type, line);
      tv_free_int(s, t);
    }
    return;
  }
  if (list && type && type->kind == TV_TYPE_ARRAY) {
    const std::uint32_t size = type->element ? tv_type_size(ctx, type->element) : 0;
    // An element of size 0 or of unknown type is stepped over as 4 bytes. With a size of 8,
    // element 3 lands at offset 24.
    const std::uint32_t step = size == 0 ? 4 : size;
    for (std::int32_t k = 0; k < init->list_count && static_cast<std::uint32_t>(k) < type->count; ++k) {
      const std::uint32_t t = tv_alloc_int(s);
      tv_emit(s, TV_OP_LEA, TvReg(t), TvReg(reg), 0, static_cast<std::int32_t>(static_cast<std::uint32_t>(k) * step),
              line);
      StoreInitializer(s, t, init->list[k], type->element, line);
      tv_free_int(s, t);
    }
    return;
  }
  // A list for a type that is neither struct nor array also arrives here and is handled as an
  // ordinary expression.
  const tv_value v = tv_gen_expr(s, init);
  tv_gen_store(s, {reg, 0}, v, type, init ? init->line : line);
}

void GenDeclaration(tv_codegen_state* s, const tv_node* st) {
  tv_local* local = StmtLocal(s, st);
  if (!local) return;
  const std::uint32_t line = st->line;
  const tv_node* init = st->init;
  // The order of the cases matters: a static address wins over everything, then the guard of a
  // module's static, then an initializer list, which needs its address in a register, and last a
  // single value.
  if (local->static_address >= 0) {
    // Its value comes from the data image.
  } else if (local->guard_offset >= 0 && !s->frame_relative) {
    // A module's static local is initialised on the module's first pass only.
    const std::uint32_t base = s->module_locals_base;
    // The guard is a word among the module's locals: with a base of 1000 and a guard_offset of 40
    // its address is 1040. A nonzero word means the initializer has already run.
    const std::uint32_t guard = tv_alloc_int(s);
    tv_emit(s, TV_OP_LI, TvReg(guard), 0, 0,
            static_cast<std::int32_t>(base + static_cast<std::uint32_t>(local->guard_offset)), line);
    const std::uint32_t flag = tv_alloc_int(s);
    tv_emit(s, TV_OP_LOAD, TvReg(flag), TvReg(guard), 0, 0, line);
    // The target is not known yet; the patch after the guard's store fills it in.
    const std::uint32_t skip = tv_emit(s, TV_OP_JNZ, 0, TvReg(flag), 0, 0, line);
    if (init) {
      const std::uint32_t address = tv_alloc_int(s);
      tv_emit(s, TV_OP_LI, TvReg(address), 0, 0, static_cast<std::int32_t>(base + local->offset), line);
      StoreInitializer(s, address, init, local->type, line);
    }
    // The guard is set inside the skipped stretch and after the initializer's stores, also when
    // there is no initializer.
    const std::uint32_t one = tv_alloc_int(s);
    tv_emit(s, TV_OP_LI, TvReg(one), 0, 0, 1, line);
    tv_emit(s, TV_OP_STORE, 0, TvReg(guard), TvReg(one), 0, line);
    tv_patch(s, skip, tv_here(s));
  } else if (init && init->kind == TV_EXPR_INIT_LIST) {
    const std::uint32_t address = tv_alloc_int(s);
    // The address is worked out once and stays in its register, as each element is stored relative
    // to it.
    tv_local_symbol_address(s, local, address, line);
    StoreInitializer(s, address, init, local->type, line);
  } else if (init) {
    // The value is computed before the local's address is formed. The probe below gets the value
    // as tv_gen_store returned it, not the raw initializer.
    const tv_value v = tv_gen_expr(s, init);
    const tv_value stored = tv_gen_store(s, tv_local_address(s, local), v, local->type, line);
    if (tv_type_is_number(local->type)) tv_mark_probe(s, line, st->column, st->name, stored);
  }
  // The scope opens after the initializer's code, so the slot does not count as live while its
  // value is still being computed.
  local->scope_start = tv_here(s);
}

void GenIf(tv_codegen_state* s, const tv_node* st) {
  const std::uint32_t line = st->line;
  const std::uint32_t c = tv_gen_cond(s, tv_gen_expr(s, st->expr), line);
  const std::uint32_t skip_then = tv_emit(s, TV_OP_JZ, 0, TvReg(c), 0, 0, line);
  // The jump was the last reader of the condition, so the branches may reuse its register.
  tv_free_int(s, c);
  tv_gen_stmt(s, st->body);
  if (st->else_branch) {
    // Keeps the then branch from running into the else branch. With the JZ at 10, this JMP at 15
    // and an else branch at 16 to 18, the JZ is patched to 16 and the JMP to 19.
    const std::uint32_t skip_else = tv_emit(s, TV_OP_JMP, 0, 0, 0, 0, line);
    tv_patch(s, skip_then, tv_here(s));
    tv_gen_stmt(s, st->else_branch);
    tv_patch(s, skip_else, tv_here(s));
  } else {
    tv_patch(s, skip_then, tv_here(s));
  }
}

void GenWhile(tv_codegen_state* s, const tv_node* st) {
  const std::uint32_t line = st->line;
  // The top lies before the condition, so both the closing jump and a continue evaluate it again.
  const std::uint32_t top = tv_here(s);
  const std::uint32_t c = tv_gen_cond(s, tv_gen_expr(s, st->expr), line);
  const std::uint32_t exit = tv_emit(s, TV_OP_JZ, 0, TvReg(c), 0, 0, line);
  tv_free_int(s, c);
  const int pushed = tv_loop_push(s, line);
  tv_gen_stmt(s, st->body);
  tv_emit(s, TV_OP_JMP, 0, 0, 0, static_cast<std::int32_t>(top), line);
  // Patched after the closing JMP is emitted, so that a false condition lands behind the loop and
  // not on the jump back.
  tv_patch(s, exit, tv_here(s));
  if (pushed) tv_loop_pop(s, top, tv_here(s));
}

void GenFor(tv_codegen_state* s, const tv_node* st) {
  const std::uint32_t line = st->line;
  // The header's first part is either a statement, kept in else_branch, or a plain expression
  // whose value is dropped. It lies before the top and runs once.
  if (st->else_branch) {
    tv_gen_stmt(s, st->else_branch);
  } else if (st->expr) {
    tv_free_value(s, tv_gen_expr(s, st->expr));
  }
  const std::uint32_t top = tv_here(s);
  // Only meaningful with a condition. Without one no exit jump is emitted, and the loop is left by
  // a break or a return.
  std::uint32_t exit = 0;
  if (st->cond) {
    const std::uint32_t c = tv_gen_cond(s, tv_gen_expr(s, st->cond), line);
    exit = tv_emit(s, TV_OP_JZ, 0, TvReg(c), 0, 0, line);
    tv_free_int(s, c);
  }
  const int pushed = tv_loop_push(s, line);
  tv_gen_stmt(s, st->body);
  // A continue lands here and not at the top, otherwise it would skip the step and could repeat
  // the same round forever.
  const std::uint32_t step = tv_here(s);
  if (st->step) tv_free_value(s, tv_gen_expr(s, st->step));
  tv_emit(s, TV_OP_JMP, 0, 0, 0, static_cast<std::int32_t>(top), line);
  if (st->cond) tv_patch(s, exit, tv_here(s));
  if (pushed) tv_loop_pop(s, step, tv_here(s));
  // The header's declaration belongs to no block of the body, so its scope is closed here, behind
  // the loop.
  EndScopes(s, st);
}

// The plain wait and the sustain in seconds take the default. Yield and the plain sustain don't
// come through here, since their operand is already a number of frames.
std::uint32_t DurationUnit(std::uint32_t kind) {
  switch (kind) {
    case TV_STMT_WAIT_MS:
    case TV_STMT_SUSTAIN_MS:
      return kMilliseconds;
    case TV_STMT_WAIT_BEATS:
    case TV_STMT_SUSTAIN_BEATS:
      return kBeats;
    case TV_STMT_WAIT_BAR:
    case TV_STMT_SUSTAIN_BAR:
      return kBars;
    default:
      return kSeconds;
  }
}

// The body runs once per frame for the given number of frames, never when it
// is 0 or less. i12 counts the frames, i13 holds the length; both are saved
// around the statement so that sustains nest.
void GenSustain(tv_codegen_state* s, const tv_node* st, std::uint32_t int_busy, std::uint32_t float_busy) {
  const std::uint32_t line = st->line;
  // Saved before the length is computed, because the code below overwrites both registers while an
  // enclosing sustain may still need them. The pops at the end run in the reverse order.
  tv_emit(s, TV_OP_PUSH, 0, TV_REG_COUNTER, 0, 0, line);
  tv_emit(s, TV_OP_PUSH, 0, TV_REG_LENGTH, 0, 0, line);
  std::uint32_t length;
  if (st->kind == TV_STMT_SUSTAIN) {
    length = tv_to_int(s, tv_gen_expr(s, st->expr), line).reg;
  } else {
    length = tv_gen_frames(s, st->expr, DurationUnit(st->kind), line);
  }
  // The length has to outlive the body, whose statements are free to take any temporary, so it
  // moves to its fixed register and the temporary is released.
  tv_emit(s, TV_OP_MOV, TV_REG_LENGTH, TvReg(length), 0, 0, line);
  tv_free_int(s, length);
  tv_emit(s, TV_OP_LI, TV_REG_COUNTER, 0, 0, 0, line);
  tv_emit(s, TV_OP_LI, TV_REG_SCRATCH, 0, 0, 0, line);
  // Tests length <= 0, with the scratch register serving as both the zero operand and the result.
  tv_emit(s, TV_OP_CMPLE, TV_REG_SCRATCH, TV_REG_LENGTH, TV_REG_SCRATCH, 0, line);
  const std::uint32_t empty = tv_emit(s, TV_OP_JNZ, 0, TV_REG_SCRATCH, 0, 0, line);
  // The first round skips the wait and the count. With a length of 3 the body runs with the
  // counter at 0, 1 and 2; after the third round the tick raises it to 3, and 3 >= 3 leaves the
  // loop.
  const std::uint32_t first = tv_emit(s, TV_OP_JMP, 0, 0, 0, 0, line);
  const std::uint32_t tick = tv_here(s);
  tv_emit(s, TV_OP_LI, TV_REG_SCRATCH, 0, 0, 0, line);
  tv_emit(s, TV_OP_WAIT, 0, TV_REG_SCRATCH, 0, 0, line);
  tv_emit(s, TV_OP_LI, TV_REG_SCRATCH, 0, 0, 1, line);
  tv_emit(s, TV_OP_ADD, TV_REG_COUNTER, TV_REG_COUNTER, TV_REG_SCRATCH, 0, line);
  tv_emit(s, TV_OP_CMPGE, TV_REG_SCRATCH, TV_REG_COUNTER, TV_REG_LENGTH, 0, line);
  const std::uint32_t done = tv_emit(s, TV_OP_JNZ, 0, TV_REG_SCRATCH, 0, 0, line);
  tv_patch(s, first, tv_here(s));
  // Puts back the masks from the start of the statement, so the body has every temporary available
  // that the statement itself had.
  s->int_busy = int_busy;
  s->float_busy = float_busy;
  const int pushed = tv_loop_push(s, line);
  tv_gen_stmt(s, st->body);
  tv_emit(s, TV_OP_JMP, 0, 0, 0, static_cast<std::int32_t>(tick), line);
  tv_patch(s, done, tv_here(s));
  // The empty case, the finished loop and a break all arrive at the pops; skipping them would
  // leave two words on the stack and the outer sustain's registers lost.
  tv_patch(s, empty, tv_here(s));
  // A continue goes to the tick, so the wait and the count still happen for that round.
  if (pushed) tv_loop_pop(s, tick, tv_here(s));
  tv_emit(s, TV_OP_POP, TV_REG_LENGTH, 0, 0, 0, line);
  tv_emit(s, TV_OP_POP, TV_REG_COUNTER, 0, 0, 0, line);
}

void GenWait(tv_codegen_state* s, const tv_node* st) {
  std::uint32_t frames;
  if (st->kind == TV_STMT_YIELD) {
    frames = tv_to_int(s, tv_gen_expr(s, st->expr), st->line).reg;
  } else {
    frames = tv_gen_frames(s, st->expr, DurationUnit(st->kind), st->line);
  }
  // The register is not freed here; tv_gen_stmt restores the masks when the statement ends.
  tv_emit(s, TV_OP_WAIT, 0, TvReg(frames), 0, 0, st->line);
}

void GenReturn(tv_codegen_state* s, const tv_node* st) {
  tv_compiler* ctx = s->ctx;
  const std::uint32_t line = st->line;
  if (st->expr) {
    tv_value v = tv_gen_expr(s, st->expr);
    // Converting to the declared type decides whether the result travels in i0 or f0. Return types
    // that are neither float nor int leave the value as it is.
    if (s->function >= 0 && s->function < ctx->function_count) {
      const tv_type* type = ctx->functions[s->function].return_type;
      if (tv_type_is_float(type)) {
        v = tv_to_float(s, v, line);
      } else if (tv_type_is_int(type)) {
        v = tv_to_int(s, v, line);
      }
    }
    // Results are handed back in register 0 of their kind, so a value that already sits there
    // needs no move.
    if (v.reg != 0) tv_emit(s, v.kind == TV_VALUE_FLOAT ? TV_OP_FMOV : TV_OP_MOV, 0, TvReg(v.reg), 0, 0, line);
    tv_free_value(s, v);
  }
  // Functions and the master block return through their frame; a module has no caller and goes
  // back to its loop instead.
  if (s->function >= 0 || s->master) {
    tv_emit(s, TV_OP_RET, 0, 0, 0, 0, line);
  } else if (s->module >= 0) {
    // A module's pass ends as at the end of its body.
    tv_emit(s, TV_OP_LI, TV_REG_SCRATCH, 0, 0, 1, line);
    tv_emit(s, TV_OP_WAIT, 0, TV_REG_SCRATCH, 0, 0, line);
    tv_emit(s, TV_OP_JMP, 0, 0, 0, static_cast<std::int32_t>(ctx->modules[s->module].loop), line);
  }
}

void GenJump(tv_codegen_state* s, const tv_node* st) {
  const bool is_break = st->kind == TV_STMT_BREAK;
  if (s->loop_depth <= 0) {
    tv_error_at(s->ctx, st->line, st->column, "'%s' is only valid inside a loop", is_break ? "break" : "continue");
    return;
  }
  // Emitted without a target and noted in the innermost loop, whose tv_loop_pop fills it in.
  const std::uint32_t jump = tv_emit(s, TV_OP_JMP, 0, 0, 0, 0, st->line);
  tv_loop_fixups& loop = s->loops[s->loop_depth - 1];
  // Breaks and continues are counted separately, so the limit applies to each kind on its own.
  std::int32_t& count = is_break ? loop.break_count : loop.continue_count;
  if (count >= TV_MAX_LOOP_JUMPS) {
    tv_error_at(s->ctx, st->line, st->column, is_break ? "too many 'break' statements in one loop"
                                                       : "too many 'continue' statements in one loop");
    return;
  }
  (is_break ? loop.breaks : loop.continues)[count++] = jump;
}

}  // namespace

std::uint32_t tv_gen_frames(tv_codegen_state* s, const tv_node* expr, std::uint32_t unit, std::uint32_t line) {
  const tv_value v = tv_to_float(s, tv_gen_expr(s, expr), line);
  // The built-in reads fixed registers, f0 for the amount and i0 for the unit. 250 milliseconds go
  // in as f0 = 250.0 and i0 = 2.
  if (v.reg != 0) {
    tv_emit(s, TV_OP_FMOV, 0, TvReg(v.reg), 0, 0, line);
    tv_free_float(s, v.reg);
  }
  tv_emit(s, TV_OP_LI, 0, 0, 0, static_cast<std::int32_t>(unit), line);
  tv_emit(s, TV_OP_SVC, 0, 0, 0, kDurationBuiltin, line);
  // The result comes back in i0. If i0 is free the allocator hands out that very register and no
  // move is needed; otherwise the result is copied to the one it found.
  const std::uint32_t frames = tv_alloc_int(s);
  if (frames != 0) tv_emit(s, TV_OP_MOV, TvReg(frames), 0, 0, 0, line);
  return frames;
}

void tv_gen_stmt(tv_codegen_state* s, const tv_node* st) {
  if (!st) return;
  // Snapshot of the live temporaries. Restoring it at the end releases whatever a case left
  // allocated, so the generators above need not free on every path.
  const std::uint32_t int_busy = s->int_busy;
  const std::uint32_t float_busy = s->float_busy;
  // Kept as the line for errors that have no node at hand, such as running out of registers. A
  // node without a line keeps the previous one.
  if (st->line != 0) s->line = st->line;
  switch (st->kind) {
    case TV_STMT_BLOCK:
      for (std::int32_t i = 0; i < st->stmt_count; ++i) tv_gen_stmt(s, st->stmts[i]);
      // Runs after the last statement, so the block's still open declarations share one end.
      EndScopes(s, st);
      break;
    case TV_STMT_DECL:
      GenDeclaration(s, st);
      break;
    case TV_STMT_EXPR:
      if (st->expr) {
        // Set just while the expression is generated, to tell that code its value is not used.
        s->discard = 1;
        tv_free_value(s, tv_gen_expr(s, st->expr));
        s->discard = 0;
      }
      break;
    case TV_STMT_IF:
      GenIf(s, st);
      break;
    case TV_STMT_WHILE:
      GenWhile(s, st);
      break;
    case TV_STMT_FOR:
      GenFor(s, st);
      break;
    case TV_STMT_YIELD:
    case TV_STMT_WAIT:
    case TV_STMT_WAIT_MS:
    case TV_STMT_WAIT_BEATS:
    case TV_STMT_WAIT_BAR:
      GenWait(s, st);
      break;
    case TV_STMT_SUSTAIN:
    case TV_STMT_SUSTAIN_SEC:
    case TV_STMT_SUSTAIN_MS:
    case TV_STMT_SUSTAIN_BEATS:
    case TV_STMT_SUSTAIN_BAR:
      GenSustain(s, st, int_busy, float_busy);
      break;
    case TV_STMT_RETURN:
      GenReturn(s, st);
      break;
    case TV_STMT_BREAK:
    case TV_STMT_CONTINUE:
      GenJump(s, st);
      break;
    default:
      break;
  }
  s->int_busy = int_busy;
  s->float_busy = float_busy;
}
