// Directives (.struct, .module, .local, .entry, .master / .main) and the
// closing of a routine. A module lays out its output word, then its slots,
// then its stack in the data after the host block; .entry ends the layout and
// starts the module's code.
#include <cstring>

#include "audio_engine/assembler/tv_asm.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_preprocess.h"
#include "audio_engine/runtime/tv_bytecode.h"

namespace {

// Skips a structure declaration up to and including its ".end".
void SkipStruct(tv_asm_state* s) {
  // Everything inside the declaration is skipped unread, and the first ".end" met finishes it, so
  // a structure has no effect on the data layout.
  for (;;) {
    const tv_token* t = tv_asm_token(s, 0);
    // tv_asm_advance stays on the end token, so without this test an unclosed .struct would loop
    // forever.
    if (t->kind == TV_TOK_END) {
      tv_error_token(s->ctx, t, ".struct has no .end");
      return;
    }
    if (tv_asm_is_punct(t, ".") && tv_asm_is_word(tv_asm_token(s, 1), "end")) {
      tv_asm_advance(s);
      tv_asm_advance(s);
      return;
    }
    tv_asm_advance(s);
  }
}

// Opens a module after closing the routine before it. Only the output word is reserved here;
// .local then grows locals_size and .entry fixes the stack. The first module gets its output at
// 1412 and locals_base 1416. With two slots its stack starts at 1424, and the next module's output
// lies at 9616.
void Module(tv_asm_state* s, std::uint32_t line) {
  tv_compiler* ctx = s->ctx;
  tv_asm_close_routine(s);
  if (ctx->error) return;
  const tv_token* name = tv_asm_token(s, 0);
  // tv_asm_operand tries register names first, so a module called f3 could never be read as f3.v.
  if (name->kind != TV_TOK_IDENT || tv_asm_register(name, nullptr) >= 0) {
    tv_error_token(ctx, name, "expected the module's name");
    return;
  }
  if (tv_asm_find_module(s, name->text) >= 0) {
    tv_error_token(ctx, name, "module '%s' is declared twice", name->text);
    return;
  }
  if (s->module_count >= TV_ASM_MAX_MODULES) {
    tv_error_token(ctx, name, "too many modules");
    return;
  }
  tv_asm_advance(s);
  const char* type = nullptr;
  if (tv_asm_is_punct(tv_asm_token(s, 0), ":")) {
    tv_asm_advance(s);
    const tv_token* t = tv_asm_token(s, 0);
    if (t->kind != TV_TOK_IDENT) {
      tv_error_token(ctx, t, "expected the module's type after ':'");
      return;
    }
    type = t->text;
    tv_asm_advance(s);
  }
  // The record is added only once the whole line has been accepted; its index also serves as the
  // routine number of the module's labels, slots and jumps.
  const std::int32_t m = s->module_count++;
  tv_asm_module& mod = s->modules[m];
  mod.name = name->text;
  mod.type_name = type;
  mod.line = line;
  mod.has_entry = 0;
  mod.instance = tv_module_instance{};
  mod.instance.this_address = s->data_counter;
  s->data_counter += 4;  // the output v
  mod.instance.locals_base = s->data_counter;
  s->locals_size = 0;
  s->module = m;
}

// Adds a slot at the next 4-byte offset of the current module. A slot without an initial value
// stays zero, since FillData starts from a cleared image.
void Local(tv_asm_state* s, const tv_token* directive) {
  tv_compiler* ctx = s->ctx;
  if (s->in_master || s->module < 0) {
    tv_error_token(ctx, directive, ".local declares a slot of a module; master has none");
    return;
  }
  // Entry has already placed the stack right behind the slots, so one more slot would overlap it.
  if (s->modules[s->module].has_entry) {
    tv_error_token(ctx, directive, ".local goes before the module's .entry");
    return;
  }
  const tv_token* name = tv_asm_token(s, 0);
  if (name->kind != TV_TOK_IDENT) {
    tv_error_token(ctx, name, "expected the slot's name");
    return;
  }
  if (tv_asm_find_slot(s, s->module, name->text) >= 0) {
    tv_error_token(ctx, name, "slot '%s' is declared twice", name->text);
    return;
  }
  tv_asm_advance(s);
  std::uint32_t is_float = 1;
  bool has_value = false;
  float value = 0.0f;
  if (tv_asm_is_punct(tv_asm_token(s, 0), ",")) {
    tv_asm_advance(s);
    const tv_token* type = tv_asm_token(s, 0);
    if (tv_asm_is_word(type, "i32")) {
      is_float = 0;
    } else if (!tv_asm_is_word(type, "f32")) {
      tv_error_token(ctx, type, "a slot is f32 or i32");
      return;
    }
    tv_asm_advance(s);
    if (tv_asm_is_punct(tv_asm_token(s, 0), ",")) {
      tv_asm_advance(s);
      if (tv_asm_is_punct(tv_asm_token(s, 0), "#")) tv_asm_advance(s);
      if (tv_asm_number(s, &value) != 0) return;
      has_value = true;
    }
  }
  if (s->symbol_count >= TV_ASM_MAX_SYMBOLS) {
    tv_error_token(ctx, name, "too many labels and slots");
    return;
  }
  const std::uint32_t offset = s->locals_size;
  s->symbols[s->symbol_count++] =
      tv_asm_symbol{name->text, -1, static_cast<std::int32_t>(offset), is_float, s->module};
  s->locals_size += 4;
  // Each initial value comes with a new symbol and both tables hold 256 records, so the symbol
  // check above already guarantees room here.
  if (has_value && s->init_count < TV_ASM_MAX_INITS) {
    s->inits[s->init_count++] = tv_asm_init{s->module, offset, is_float, value};
  }
}

void Entry(tv_asm_state* s, const tv_token* directive) {
  if (s->in_master || s->module < 0) {
    tv_error_token(s->ctx, directive, ".entry belongs to a module");
    return;
  }
  tv_asm_module& mod = s->modules[s->module];
  if (mod.has_entry) {
    tv_error_token(s->ctx, directive, "the module already has an .entry");
    return;
  }
  mod.has_entry = 1;
  tv_module_instance& in = mod.instance;
  // Entry and loop start at the next instruction to be emitted, which is why tv_asm_statement
  // refuses code before .entry.
  in.entry = s->count;
  in.loop = s->count;
  in.frame_size = s->locals_size;
  in.stack_base = in.locals_base + s->locals_size;
  in.stack_size = TV_ASM_STACK_SIZE;
  in.type_size = 4;
  s->data_counter = in.stack_base + TV_ASM_STACK_SIZE;
}

void Master(tv_asm_state* s, const tv_token* directive, std::uint32_t line) {
  if (s->program->has_master) {
    tv_error_token(s->ctx, directive, "the program already has a .master");
    return;
  }
  // The closing may append instructions to the module before, so master_entry can be taken only
  // afterwards; otherwise master would begin with that module's closing.
  tv_asm_close_routine(s);
  if (s->ctx->error) return;
  s->in_master = 1;
  s->master_line = line;
  s->program->master_entry = s->count;
  s->program->has_master = 1;
}

// True when a label of the routine stands at the end of its code, so that a
// jump to it lands on whatever the closing appends.
bool LabelAtEnd(const tv_asm_state* s, std::int32_t routine) {
  for (std::int32_t k = 0; k < s->symbol_count; ++k) {
    const tv_asm_symbol& sym = s->symbols[k];
    if (sym.routine == routine && sym.label >= 0 && static_cast<std::uint32_t>(sym.label) == s->count) return true;
  }
  return false;
}

}  // namespace

void tv_asm_directive(tv_asm_state* s) {
  const tv_token* dot = tv_asm_token(s, 0);
  tv_asm_advance(s);
  const tv_token* t = tv_asm_token(s, 0);
  if (t->kind != TV_TOK_IDENT) {
    tv_error_token(s->ctx, t, "expected an assembler directive");
    return;
  }
  // The cursor moves past the directive's name before the dispatch, so each handler starts at its
  // first argument.
  tv_asm_advance(s);
  const char* name = t->text;
  if (std::strcmp(name, "struct") == 0) {
    SkipStruct(s);
  } else if (std::strcmp(name, "module") == 0) {
    Module(s, dot->line);
  } else if (std::strcmp(name, "local") == 0) {
    Local(s, t);
  } else if (std::strcmp(name, "entry") == 0) {
    Entry(s, t);
  } else if (std::strcmp(name, "master") == 0 || std::strcmp(name, "main") == 0) {
    Master(s, t, dot->line);
  } else {
    tv_error_token(s->ctx, t, "the directive '.%s' is not supported in assembly", name);
  }
}

// Does nothing when no routine is open, so Module, Master and Finish can call it without asking. A
// module runs as an endless loop over its code: the closing makes it wait one frame and start
// again at its entry.
void tv_asm_close_routine(tv_asm_state* s) {
  if (s->in_master) {
    tv_asm_emit(s, TV_OP_RET, 0, 0, 0, 0);
    s->in_master = 0;
    return;
  }
  if (s->module < 0) return;
  const std::int32_t m = s->module;
  const tv_asm_module& mod = s->modules[m];
  s->module = -1;
  if (!mod.has_entry) {
    tv_error_at(s->ctx, mod.line, 1, "module '%s' has no .entry", mod.name);
    return;
  }
  // A pass that already ends in a jump needs no closing, unless a label at
  // the end would otherwise lead into the code that follows the module.
  const std::uint32_t entry = mod.instance.entry;
  // The test count > entry keeps an empty module from inspecting the last instruction of the
  // routine before it.
  const bool ends_in_jump = s->count > entry && s->code[s->count - 1].op == TV_OP_JMP && !LabelAtEnd(s, m);
  if (ends_in_jump) return;
  tv_asm_emit(s, TV_OP_LI, TV_ASM_SCRATCH, 0, 0, 1);
  tv_asm_emit(s, TV_OP_WAIT, 0, TV_ASM_SCRATCH, 0, 0);
  // The target is known already, so this jump needs no record for ResolveJumps.
  tv_asm_emit(s, TV_OP_JMP, 0, 0, 0, static_cast<std::int32_t>(entry));
}
