// Statements that are not directives: labels, register assignments and the
// mnemonics (this.v =, yield, jmp, dac and the oscillators), with their
// operands. Arithmetic works on the float registers f0..f15; i15 and f15 are
// the assembler's scratch registers, and the oscillators take their
// frequency in f0 and the phase slot's address in i0 like any built-in.
#include <algorithm>
#include <cstring>

#include "audio_engine/assembler/tv_asm.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_check.h"
#include "audio_engine/compiler/tv_preprocess.h"
#include "audio_engine/runtime/tv_bytecode.h"

namespace {

constexpr const char* kFloatRegisters = "assembly arithmetic works on the float registers f0 to f15";
constexpr const char* kThisInModule = "this is only meaningful inside a module";

// Pairs a mnemonic with the built-in number that tv_asm_oscillator puts into the svc instruction.
struct Oscillator {
  const char* mnemonic;
  std::uint32_t builtin;
};
constexpr Oscillator kOscillators[] = {{"phasor", 29}, {"sine", 30}, {"saw", 31}, {"sq", 32}, {"tri", 33}};

std::int32_t FloatBits(float value) {
  std::int32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  return bits;
}

// Reports "expected <what>" at the current token unless it is the punctuator.
int Expect(tv_asm_state* s, const char* punct, const char* what) {
  const tv_token* t = tv_asm_token(s, 0);
  if (!tv_asm_is_punct(t, punct)) {
    tv_error_token(s->ctx, t, "expected %s", what);
    return 1;
  }
  tv_asm_advance(s);
  return 0;
}

bool IsFloatRegister(const tv_asm_operand_value& v, std::uint32_t reg) {
  return v.kind == TV_ASM_OPERAND_REGISTER && v.reg == reg;
}

// The register that holds the operand: itself when it is a float register,
// else f15 after loading it there.
std::uint32_t InRegister(tv_asm_state* s, const tv_asm_operand_value& v) {
  if (v.kind == TV_ASM_OPERAND_REGISTER) return v.reg;
  tv_asm_load(s, &v, TV_ASM_SCRATCH);
  return TV_ASM_SCRATCH;
}

// Labels are looked up per routine, so two modules may each have a label of the same name. The
// symbol stores the index of the next instruction to be emitted; its offset of -1 keeps
// tv_asm_find_slot from matching it.
void Label(tv_asm_state* s, const tv_token* name) {
  const std::int32_t routine = tv_asm_routine(s);
  if (tv_asm_find_label(s, routine, name->text) >= 0) {
    tv_error_token(s->ctx, name, "label '%s' is defined twice", name->text);
    return;
  }
  if (s->symbol_count >= TV_ASM_MAX_SYMBOLS) {
    tv_error_token(s->ctx, name, "too many labels and slots");
    return;
  }
  s->symbols[s->symbol_count++] = tv_asm_symbol{name->text, static_cast<std::int32_t>(s->count), -1, 0, routine};
  tv_asm_advance(s);  // the name
  tv_asm_advance(s);  // ':'
}

// this.v = OPERAND: stores the module's output.
void StoreOutput(tv_asm_state* s, const tv_token* mnemonic) {
  tv_compiler* ctx = s->ctx;
  if (s->in_master || s->module < 0) {
    tv_error_token(ctx, mnemonic, "%s", kThisInModule);
    return;
  }
  tv_asm_advance(s);
  if (Expect(s, ".", "'.v'") != 0) return;
  const tv_token* field = tv_asm_token(s, 0);
  if (!tv_asm_is_word(field, "v")) {
    if (field->kind == TV_TOK_IDENT) {
      tv_error_token(ctx, field, "a module in assembly has one output, v");
    } else {
      tv_error_token(ctx, field, "expected %s", "'.v'");
    }
    return;
  }
  tv_asm_advance(s);
  if (Expect(s, "=", "'='") != 0) return;
  tv_asm_operand_value v{};
  if (tv_asm_operand(s, &v) != 0) return;
  const std::uint32_t reg = InRegister(s, v);
  // i15 gets the address only after the operand is in its register, because loading this.v or
  // NAME.v uses i15 too. The value may sit in f15, which is a separate register.
  tv_asm_emit(s, TV_OP_THIS, TV_ASM_SCRATCH, 0, 0, 0);
  tv_asm_emit(s, TV_OP_STOREF, 0, TV_ASM_SCRATCH, static_cast<std::uint8_t>(reg), 0);
}

// Emits a wait of the given number of frames, one when no '#' count follows. yield #0 and yield
// #-3 also wait one frame.
void Yield(tv_asm_state* s, const tv_token* mnemonic) {
  if (s->in_master) {
    tv_error_token(s->ctx, mnemonic, "master cannot yield");
    return;
  }
  tv_asm_advance(s);
  float frames = 1.0f;
  if (tv_asm_is_punct(tv_asm_token(s, 0), "#")) {
    tv_asm_advance(s);
    if (tv_asm_number(s, &frames) != 0) return;
  }
  // At least one frame; a count beyond the int range waits as long as an int can.
  const std::int32_t count = tv_float_to_int(std::max(1.0f, frames));
  tv_asm_emit(s, TV_OP_LI, TV_ASM_SCRATCH, 0, 0, count);
  tv_asm_emit(s, TV_OP_WAIT, 0, TV_ASM_SCRATCH, 0, 0);
}

// The label may stand further down, so the jmp is emitted with target 0 and recorded; ResolveJumps
// fills in the target once all the text is read.
void Jump(tv_asm_state* s) {
  tv_asm_advance(s);
  const tv_token* label = tv_asm_token(s, 0);
  if (label->kind != TV_TOK_IDENT) {
    tv_error_token(s->ctx, label, "jmp needs a label");
    return;
  }
  // Checked before emitting, so that no jmp is left without a record and a target.
  if (s->jump_count >= TV_ASM_MAX_JUMPS) {
    tv_error_token(s->ctx, label, "too many jumps");
    return;
  }
  const std::int32_t at = tv_asm_emit(s, TV_OP_JMP, 0, 0, 0, 0);
  if (at < 0) return;
  s->jumps[s->jump_count++] =
      tv_asm_jump{static_cast<std::uint32_t>(at), label->text, tv_asm_routine(s), s->statement_line};
  tv_asm_advance(s);
}

// dac #C, OPERAND: writes the host's output channel C.
void Dac(tv_asm_state* s) {
  tv_compiler* ctx = s->ctx;
  tv_asm_advance(s);
  if (Expect(s, "#", "a constant such as #0.5") != 0) return;
  // The sign is read apart so that -0 counts as channel 0 while any other negative number is
  // refused.
  bool negative = false;
  if (tv_asm_is_punct(tv_asm_token(s, 0), "-")) {
    negative = true;
    tv_asm_advance(s);
  }
  const tv_token* c = tv_asm_token(s, 0);
  if (c->kind != TV_TOK_INT || c->int_value > 7 || (negative && c->int_value != 0)) {
    tv_error_token(ctx, c, "dac writes channel #0 to #7");
    return;
  }
  const auto channel = static_cast<std::int32_t>(c->int_value);
  tv_asm_advance(s);
  if (Expect(s, ",", "','") != 0) return;
  tv_asm_operand_value v{};
  if (tv_asm_operand(s, &v) != 0) return;
  const std::uint32_t reg = InRegister(s, v);
  // Channel C is the word at address C * 4, so #3 stores at 12. As in StoreOutput, i15 is set
  // after the operand has been loaded.
  tv_asm_emit(s, TV_OP_LI, TV_ASM_SCRATCH, 0, 0, channel * 4);
  tv_asm_emit(s, TV_OP_STOREF, 0, TV_ASM_SCRATCH, static_cast<std::uint8_t>(reg), 0);
  // Module -1 marks the connection as going to a host channel rather than coming from a module.
  tv_asm_connect(s, -1, nullptr, channel);
}

// R = ...: R must be a float register.
void Assignment(tv_asm_state* s, const tv_token* target, char kind, std::int32_t reg) {
  if (kind != 'f') {
    tv_error_token(s->ctx, target, "%s", kFloatRegisters);
    return;
  }
  tv_asm_advance(s);
  if (Expect(s, "=", "'='") != 0) return;
  // The result can be ignored: a failure has been reported, and tv_assemble stops its loop on
  // ctx->error.
  tv_asm_expression(s, target, static_cast<std::uint32_t>(reg));
}

}  // namespace

// Tries a register assignment first, then a label, then the mnemonics. So f3 cannot be a label,
// while f16 can, and a mnemonic followed by ':' is read as a label.
void tv_asm_statement(tv_asm_state* s) {
  tv_compiler* ctx = s->ctx;
  const tv_token* t = tv_asm_token(s, 0);
  if (t->kind != TV_TOK_IDENT) {
    tv_error_token(ctx, t, "expected an instruction, a label, or a directive");
    return;
  }
  if (!s->in_master) {
    if (s->module < 0) {
      tv_error_token(ctx, t, "an instruction must be inside a .module or .master");
      return;
    }
    // The entry is the instruction count at .entry, so code emitted earlier would lie outside the
    // module's routine.
    if (!s->modules[s->module].has_entry) {
      tv_error_token(ctx, t, "a module's instructions go after its .entry");
      return;
    }
  }
  char kind = 0;
  const std::int32_t reg = tv_asm_register(t, &kind);
  if (reg >= 0) {
    Assignment(s, t, kind, reg);
    return;
  }
  if (tv_asm_is_punct(tv_asm_token(s, 1), ":")) {
    Label(s, t);
    return;
  }
  const char* m = t->text;
  if (std::strcmp(m, "this") == 0) {
    StoreOutput(s, t);
  } else if (std::strcmp(m, "yield") == 0) {
    Yield(s, t);
  } else if (std::strcmp(m, "jmp") == 0) {
    Jump(s);
  } else if (std::strcmp(m, "dac") == 0) {
    Dac(s);
  } else {
    for (const Oscillator& osc : kOscillators) {
      if (std::strcmp(m, osc.mnemonic) == 0) {
        tv_asm_oscillator(s, osc.builtin);
        return;
      }
    }
    tv_error_token(ctx, t, "unknown instruction '%s'", m);
  }
}

// Reads an optional minus and a number; the caller deals with any '#'. Integers pass through float
// as well, so beyond 2^24 they may round: 16777217 gives 16777216, even for an i32 slot.
int tv_asm_number(tv_asm_state* s, float* out) {
  bool negative = false;
  if (tv_asm_is_punct(tv_asm_token(s, 0), "-")) {
    negative = true;
    tv_asm_advance(s);
  }
  const tv_token* t = tv_asm_token(s, 0);
  float value = 0.0f;
  if (t->kind == TV_TOK_INT) {
    value = static_cast<float>(t->int_value);
  } else if (t->kind == TV_TOK_FLOAT) {
    value = t->float_value;
  } else {
    tv_error_token(s->ctx, t, "expected a number");
    return 1;
  }
  tv_asm_advance(s);
  *out = negative ? -value : value;
  return 0;
}

// Only describes the operand and emits nothing, which lets tv_asm_expression look at both operands
// before it decides the order of loading and whether f15 is free.
int tv_asm_operand(tv_asm_state* s, tv_asm_operand_value* out) {
  tv_compiler* ctx = s->ctx;
  const tv_token* t = tv_asm_token(s, 0);
  *out = tv_asm_operand_value{};
  if (t->kind == TV_TOK_IDENT) {
    char kind = 0;
    const std::int32_t reg = tv_asm_register(t, &kind);
    if (reg >= 0) {
      if (kind != 'f') {
        tv_error_token(ctx, t, "%s", kFloatRegisters);
        return 1;
      }
      out->kind = TV_ASM_OPERAND_REGISTER;
      out->reg = static_cast<std::uint32_t>(reg);
      tv_asm_advance(s);
      return 0;
    }
    if (tv_asm_is_punct(tv_asm_token(s, 1), ".") && tv_asm_is_word(tv_asm_token(s, 2), "v")) {
      if (std::strcmp(t->text, "this") == 0) {
        if (s->in_master || s->module < 0) {
          tv_error_token(ctx, t, "%s", kThisInModule);
          return 1;
        }
        out->kind = TV_ASM_OPERAND_THIS;
      } else {
        // The current module is already in the table, so its own name works too; it is then read
        // by address and recorded as a connection, unlike this.v.
        const std::int32_t m = tv_asm_find_module(s, t->text);
        if (m < 0) {
          tv_error_token(ctx, t, "'%s' is not a module declared above this line", t->text);
          return 1;
        }
        out->kind = TV_ASM_OPERAND_MODULE;
        out->module = m;
      }
      for (int k = 0; k < 3; ++k) tv_asm_advance(s);
      return 0;
    }
  } else if (tv_asm_is_punct(t, "#")) {
    tv_asm_advance(s);
    out->kind = TV_ASM_OPERAND_CONSTANT;
    return tv_asm_number(s, &out->value);
  }
  tv_error_token(ctx, t, "expected a float register, a constant, or a module's output");
  return 1;
}

// Reading this.v or another module's output overwrites i15; among the float registers only d
// changes. A register operand that is already in d emits nothing.
void tv_asm_load(tv_asm_state* s, const tv_asm_operand_value* v, std::uint32_t d) {
  const auto fd = static_cast<std::uint8_t>(d);
  switch (v->kind) {
    case TV_ASM_OPERAND_REGISTER:
      if (v->reg != d) tv_asm_emit(s, TV_OP_FMOV, fd, static_cast<std::uint8_t>(v->reg), 0, 0);
      return;
    case TV_ASM_OPERAND_CONSTANT:
      tv_asm_emit(s, TV_OP_LF, fd, 0, 0, FloatBits(v->value));
      return;
    case TV_ASM_OPERAND_THIS:
      tv_asm_emit(s, TV_OP_THIS, TV_ASM_SCRATCH, 0, 0, 0);
      tv_asm_emit(s, TV_OP_LOADF, fd, TV_ASM_SCRATCH, 0, 0);
      return;
    case TV_ASM_OPERAND_MODULE: {
      const tv_asm_module& m = s->modules[v->module];
      // The output's address was fixed by the .module directive, so it can go into the code as a
      // constant.
      tv_asm_emit(s, TV_OP_LI, TV_ASM_SCRATCH, 0, 0, static_cast<std::int32_t>(m.instance.this_address));
      tv_asm_emit(s, TV_OP_LOADF, fd, TV_ASM_SCRATCH, 0, 0);
      tv_asm_connect(s, v->module, "v", -1);
      return;
    }
    default:
      return;
  }
}

// Handles one operand, or two with one operator between them. The right one is made ready first,
// then the left goes into the target, then the operation works in place: f1 = f2 - #0.5 becomes lf
// f15, fmov f1 f2, subf f1 f1 f15. A second operator stays unread, and tv_asm_statement then
// rejects it.
int tv_asm_expression(tv_asm_state* s, const tv_token* target, std::uint32_t r) {
  tv_asm_operand_value a{};
  if (tv_asm_operand(s, &a) != 0) return 1;
  const tv_token* op = tv_asm_token(s, 0);
  std::uint8_t opcode = 0;
  if (tv_asm_is_punct(op, "+")) {
    opcode = TV_OP_ADDF;
  } else if (tv_asm_is_punct(op, "-")) {
    opcode = TV_OP_SUBF;
  } else if (tv_asm_is_punct(op, "*")) {
    opcode = TV_OP_MULF;
  } else if (tv_asm_is_punct(op, "/")) {
    opcode = TV_OP_DIVF;
  } else {
    tv_asm_load(s, &a, r);
    return 0;
  }
  tv_asm_advance(s);
  tv_asm_operand_value b{};
  if (tv_asm_operand(s, &b) != 0) return 1;
  // The right operand goes through f15 unless it is a register other than
  // the target. Then f15 must not also be the target or the left operand
  // (unless both operands are f15 itself): loading one would overwrite the
  // other and the result would be wrong.
  const bool direct = b.kind == TV_ASM_OPERAND_REGISTER && b.reg != r;
  const bool a15 = IsFloatRegister(a, TV_ASM_SCRATCH);
  const bool b15 = IsFloatRegister(b, TV_ASM_SCRATCH);
  // f3 = f15 + #1 is refused because the 1 would replace f15 before it is read, and f15 = f1 + #2
  // because f1 would replace the 2. f15 = f15 * f15 passes: nothing has to be loaded.
  if (!direct && !(a15 && b15) && (r == TV_ASM_SCRATCH || a15)) {
    tv_error_token(s->ctx, target, "f15 is the assembler's scratch register here: use another register");
    return 1;
  }
  std::uint32_t rb = b.reg;
  if (!direct) {
    // The right operand must be saved before the left one is loaded, since it may be the target
    // itself: f1 = f2 - f1 copies f1 to f15, then f2 to f1.
    tv_asm_load(s, &b, TV_ASM_SCRATCH);
    rb = TV_ASM_SCRATCH;
  }
  tv_asm_load(s, &a, r);
  const auto rd = static_cast<std::uint8_t>(r);
  tv_asm_emit(s, opcode, rd, rd, static_cast<std::uint8_t>(rb), 0);
  return 0;
}

// The built-in leaves its result in f0, so f0 and i0 are overwritten whatever the destination.
// sine f2, #440, phase becomes lf f0, li i0, svc 30 and fmov f2 f0.
int tv_asm_oscillator(tv_asm_state* s, std::uint32_t builtin) {
  tv_compiler* ctx = s->ctx;
  const tv_token* mnemonic = tv_asm_token(s, 0);
  const char* name = mnemonic->text;
  if (s->in_master || s->module < 0) {
    tv_error_token(ctx, mnemonic, "%s keeps its phase in a .local slot, which only a module has", name);
    return 1;
  }
  tv_asm_advance(s);
  const tv_token* dest = tv_asm_token(s, 0);
  char kind = 0;
  const std::int32_t d = tv_asm_register(dest, &kind);
  if (d < 0 || kind != 'f') {
    tv_error_token(ctx, dest, "%s writes a float register, as in %s f0, #440, phase", name, name);
    return 1;
  }
  tv_asm_advance(s);
  if (Expect(s, ",", "','") != 0) return 1;

  const tv_token* freq = tv_asm_token(s, 0);
  // When this token is no register, kind still holds the 'f' of the destination; the test k >= 0
  // below is what tells the cases apart.
  const std::int32_t k = tv_asm_register(freq, &kind);
  if (tv_asm_is_punct(freq, "#")) {
    tv_asm_advance(s);
    float value = 0.0f;
    if (tv_asm_number(s, &value) != 0) return 1;
    tv_asm_emit(s, TV_OP_LF, 0, 0, 0, FloatBits(value));
  } else if (k >= 0 && kind == 'f') {
    tv_asm_advance(s);
    if (k != 0) tv_asm_emit(s, TV_OP_FMOV, 0, static_cast<std::uint8_t>(k), 0, 0);
  } else {
    tv_error_token(ctx, freq, "expected a frequency: a float register or a constant");
    return 1;
  }
  if (Expect(s, ",", "','") != 0) return 1;

  const tv_token* slot = tv_asm_token(s, 0);
  if (slot->kind != TV_TOK_IDENT) {
    tv_error_token(ctx, slot, "expected the name of a .local slot for the phase");
    return 1;
  }
  const std::int32_t sym = tv_asm_find_slot(s, s->module, slot->text);
  if (sym < 0 || !s->symbols[sym].is_float) {
    tv_error_token(ctx, slot, "'%s' is not an f32 .local slot of this module", slot->text);
    return 1;
  }
  tv_asm_advance(s);
  // Each module has a single instance, so the slot's address is known now: locals_base 1416 and
  // offset 4 give 1420.
  const std::uint32_t address =
      s->modules[s->module].instance.locals_base + static_cast<std::uint32_t>(s->symbols[sym].offset);
  tv_asm_emit(s, TV_OP_LI, 0, 0, 0, static_cast<std::int32_t>(address));
  tv_asm_emit(s, TV_OP_SVC, 0, 0, 0, static_cast<std::int32_t>(builtin));
  if (d != 0) tv_asm_emit(s, TV_OP_FMOV, static_cast<std::uint8_t>(d), 0, 0, 0);
  return 0;
}
