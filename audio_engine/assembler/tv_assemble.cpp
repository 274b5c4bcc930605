// The assembler's driver: the text without its comments goes through the
// lexer, statements are read until the end or the first error, then the last
// routine is closed, the jumps are resolved and the program receives its
// code, module table and instances, data image, interface graph, routine
// table and line map.
#include "audio_engine/assembler/tv_assemble.h"

#include <cstdlib>
#include <cstring>

#include "audio_engine/assembler/tv_asm.h"
#include "audio_engine/codegen/tv_codegen.h"
#include "audio_engine/compiler/tv_check.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_preprocess.h"
#include "audio_engine/runtime/tv_bytecode.h"

namespace {

constexpr std::uint32_t kModuleRoutine = 1;
constexpr std::uint32_t kMasterRoutine = 2;

// A copy of the text in which every ';' and the rest of its line are gone;
// the line feeds stay, so lines keep their numbers.
char* StripComments(tv_compiler* ctx, const char* text, std::size_t n) {
  // Stripping can only shorten the text, so n characters and the terminator are enough.
  auto* out = static_cast<char*>(tv_arena_alloc(ctx, n + 1));
  if (!out) return nullptr;
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] == ';') {
      while (i + 1 < n && text[i + 1] != '\n') ++i;
      // i stands on the comment's last character, so the loop goes on with the line feed and
      // copies it.
      continue;
    }
    out[k++] = text[i];
  }
  out[k] = '\0';
  return out;
}

// The instructions of the statement that started at `from` carry its line.
void MarkLines(tv_asm_state* s, std::uint32_t from, std::uint32_t line) {
  // from is the instruction count before the statement. Code that closes the previous routine is
  // emitted while a .module or .master directive is read, so it carries that directive's line.
  for (std::uint32_t i = from; i < s->count; ++i) s->code[i].line = line;
}

void ResolveJumps(tv_asm_state* s) {
  // Runs when all the text is read, so jumps forward and backward are treated alike. A label is
  // searched only in the jump's own routine: no jmp can enter another module or master.
  for (std::int32_t k = 0; k < s->jump_count; ++k) {
    const tv_asm_jump& j = s->jumps[k];
    const std::int32_t label = tv_asm_find_label(s, j.routine, j.label);
    if (label < 0) {
      // The remaining jumps stay unresolved: the program is not filled.
      tv_error_at(s->ctx, j.line, 1, "jmp to an unknown label '%s'", j.label);
      return;
    }
    s->code[j.instruction].imm = s->symbols[label].label;
  }
}

bool FillCode(tv_asm_state* s, tv_program* p) {
  // Asks for at least one record, so that a null result from calloc means only a lack of memory.
  const std::size_t n = s->count > 0 ? s->count : 1;
  // s->code belongs to the compiler's arena, so the program gets its own copy.
  p->code = static_cast<tv_instruction*>(std::calloc(n, sizeof(tv_instruction)));
  if (!p->code) return false;
  if (s->count > 0) std::memcpy(p->code, s->code, sizeof(tv_instruction) * s->count);
  p->instruction_count = s->count;
  p->debug = nullptr;
  return true;
}

// Fills two tables with the same index: the module entries with their names, and the instances
// with the layout that Module and Entry worked out.
bool FillModules(tv_asm_state* s, tv_program* p) {
  for (std::int32_t m = 0; m < s->module_count; ++m) {
    const tv_asm_module& mod = s->modules[m];
    tv_module_entry& e = p->modules[m];
    e.name = tv_strdup(mod.name);
    e.type_name = mod.type_name ? tv_strdup(mod.type_name) : nullptr;
    e.this_address = mod.instance.this_address;
    e.type_size = mod.instance.type_size;
    // A module without a type has a null type_name by right, so only a failed copy of an existing
    // one counts as an error.
    if (!e.name || (mod.type_name && !e.type_name)) return false;
  }
  p->module_count = s->module_count;
  p->instance_count = 0;
  if (s->module_count == 0) return true;
  p->instances = static_cast<tv_module_instance*>(
      std::calloc(static_cast<std::size_t>(s->module_count), sizeof(tv_module_instance)));
  if (!p->instances) return false;
  for (std::int32_t m = 0; m < s->module_count; ++m) p->instances[m] = s->modules[m].instance;
  p->instance_count = s->module_count;
  return true;
}

bool FillData(tv_asm_state* s, tv_program* p) {
  // The master's stack follows the last module's stack. A program with only a master has
  // data_counter 1412 and thus 9668 bytes in all, of which the last 64 lie beyond the master's
  // stack.
  p->memory_size = s->data_counter + TV_ASM_MEMORY_SLACK;
  p->data = static_cast<std::uint8_t*>(std::calloc(p->memory_size, 1));
  if (!p->data) {
    p->memory_size = 0;
    return false;
  }
  p->master_stack_base = s->data_counter;
  p->master_stack_size = TV_ASM_STACK_SIZE;
  for (std::int32_t k = 0; k < s->init_count; ++k) {
    const tv_asm_init& init = s->inits[k];
    const std::uint64_t address =
        static_cast<std::uint64_t>(s->modules[init.module].instance.locals_base) + init.offset;
    if (address + 4 > p->memory_size) continue;
    if (init.is_float) {
      std::memcpy(p->data + address, &init.value, 4);
    } else {
      // Truncated toward zero, saturated at the int range.
      const std::int32_t word = tv_float_to_int(init.value);
      std::memcpy(p->data + address, &word, 4);
    }
  }
  return true;
}

void FillGraph(tv_asm_state* s, tv_program* p) {
  const char* names[TV_ASM_MAX_MODULES];
  const char* types[TV_ASM_MAX_MODULES];
  std::uint32_t lines[TV_ASM_MAX_MODULES];
  // The three arrays are parallel and filled only up to module_count, which is passed along; a
  // type may be null.
  for (std::int32_t m = 0; m < s->module_count; ++m) {
    names[m] = s->modules[m].name;
    types[m] = s->modules[m].type_name;
    lines[m] = s->modules[m].line;
  }
  // The graph is a description for tools: a program runs without one.
  tv_build_asm_interface(s->ctx, p, names, types, lines, s->module_count, s->connections, s->connection_count);
}

bool FillRoutines(tv_asm_state* s, tv_program* p) {
  // One record more than the modules, for the master, which Finish provides when the text has
  // none.
  const std::size_t n = static_cast<std::size_t>(s->module_count) + 1;
  auto* table = static_cast<tv_routine*>(std::calloc(n, sizeof(tv_routine)));
  if (!table) return false;
  p->routines = table;
  std::int32_t count = 0;
  auto add = [&](std::uint32_t entry, std::uint32_t kind, const char* name, std::uint32_t line) {
    tv_routine& r = table[count++];
    r.entry = entry;
    r.kind = kind;
    r.name = tv_strdup(name);
    r.file = tv_strdup(s->file);
    r.line = line;
    // Updated with every record, so that after a failed copy the count still covers the records
    // begun.
    p->routine_count = count;
    return r.name && r.file;
  };
  for (std::int32_t m = 0; m < s->module_count; ++m) {
    const tv_asm_module& mod = s->modules[m];
    if (!add(mod.instance.entry, kModuleRoutine, mod.name, mod.line)) return false;
  }
  if (!add(p->master_entry, kMasterRoutine, "master", s->master_line)) return false;
  // The master was added last, wherever it stands in the code, so the table is sorted before use.
  tv_sort_routines(p);
  return true;
}

void FillProgram(tv_asm_state* s, tv_program* p) {
  // The first step to fail skips the others, and then neither the graph nor the routine table is
  // built.
  const bool ok = FillCode(s, p) && FillModules(s, p) && FillData(s, p);
  if (!ok) {
    tv_error_at(s->ctx, 0, 0, "out of memory");
    return;
  }
  FillGraph(s, p);
  if (!FillRoutines(s, p)) {
    tv_error_at(s->ctx, 0, 0, "out of memory");
    return;
  }
  tv_build_line_map(s->ctx, p);
}

// The end of the text: the last routine is closed, a program without master
// gets a lone ret as its master, the jumps are resolved.
void Finish(tv_asm_state* s) {
  tv_compiler* ctx = s->ctx;
  tv_program* p = s->program;
  // Comes first because the lone ret must lie behind the closing of the last module; it also
  // reports a last module without .entry.
  tv_asm_close_routine(s);
  if (ctx->error) return;
  if (s->module_count == 0 && !p->has_master) {
    tv_error_at(ctx, 1, 1, "assembler found no module and no master");
    return;
  }
  if (!p->has_master) {
    p->master_entry = s->count;
    p->has_master = 1;
    tv_asm_emit(s, TV_OP_RET, 0, 0, 0, 0);
  }
  if (ctx->error) return;
  ResolveJumps(s);
  if (ctx->error) return;
  FillProgram(s, p);
}

}  // namespace

const tv_token* tv_asm_token(const tv_asm_state* s, std::int32_t ahead) {
  const tv_compiler* ctx = s->ctx;
  std::int64_t i = static_cast<std::int64_t>(s->cursor) + ahead;
  // The end token is the last one; reading past it reads it again.
  if (i >= ctx->token_count) i = ctx->token_count - 1;
  return &ctx->tokens[i];
}

void tv_asm_advance(tv_asm_state* s) {
  // Never passes the end token, so scanning loops must test for TV_TOK_END themselves.
  if (s->cursor < s->ctx->token_count - 1) ++s->cursor;
}

bool tv_asm_is_punct(const tv_token* t, const char* text) {
  return t && t->kind == TV_TOK_PUNCT && std::strcmp(t->text, text) == 0;
}

bool tv_asm_is_word(const tv_token* t, const char* text) {
  return t && t->kind == TV_TOK_IDENT && std::strcmp(t->text, text) == 0;
}

// f12 gives 12 and i015 gives 15, while f, freq and i16 give -1.
std::int32_t tv_asm_register(const tv_token* t, char* kind) {
  if (!t || t->kind != TV_TOK_IDENT || !t->text) return -1;
  const char* p = t->text;
  if ((p[0] != 'f' && p[0] != 'i') || p[1] == '\0') return -1;
  std::int32_t value = 0;
  for (const char* q = p + 1; *q; ++q) {
    if (*q < '0' || *q > '9') return -1;
    value = value * 10 + (*q - '0');
    // Leaving here also keeps value from overflowing on a long row of digits.
    if (value > 15) return -1;
  }
  if (kind) *kind = p[0];
  return value;
}

std::int32_t tv_asm_routine(const tv_asm_state* s) { return s->in_master ? TV_ASM_MASTER : s->module; }

std::int32_t tv_asm_emit(tv_asm_state* s, std::uint8_t op, std::uint8_t rd, std::uint8_t ra, std::uint8_t rb,
                         std::int32_t imm) {
  // The callers that ignore the -1 rely on ctx->error, which is set by then and ends the reading.
  if (s->count >= TV_ASM_CODE_LIMIT) {
    if (!s->ctx->error) tv_error_token(s->ctx, tv_asm_token(s, 0), "code too large");
    return -1;
  }
  auto* code = static_cast<tv_instruction*>(
      tv_arena_room(s->ctx, s->code, sizeof(tv_instruction), s->count, &s->code_capacity, TV_ASM_CODE_ROOM));
  if (!code) return -1;
  // The arena may hand back another buffer as the code grows, so callers keep instruction indices,
  // not pointers.
  s->code = code;
  tv_instruction& ins = s->code[s->count];
  ins = tv_instruction{};
  ins.op = op;
  ins.rd = rd;
  ins.ra = ra;
  ins.rb = rb;
  ins.imm = imm;
  return static_cast<std::int32_t>(s->count++);
}

void tv_asm_connect(tv_asm_state* s, std::int32_t module, const char* port, std::int32_t channel) {
  // A dropped connection is missing from the graph only; the code for the access is emitted all
  // the same.
  if (s->connection_count >= TV_ASM_MAX_CONNECTIONS) return;
  s->connections[s->connection_count++] = tv_asm_connection{tv_asm_routine(s), module, port, channel};
}

std::int32_t tv_asm_find_module(const tv_asm_state* s, const char* name) {
  for (std::int32_t m = 0; m < s->module_count; ++m) {
    // Interned names are equal exactly when their pointers are, so name must be interned too.
    if (s->modules[m].name == name) return m;
  }
  return -1;
}

std::int32_t tv_asm_find_slot(const tv_asm_state* s, std::int32_t module, const char* name) {
  for (std::int32_t k = 0; k < s->symbol_count; ++k) {
    const tv_asm_symbol& sym = s->symbols[k];
    if (sym.offset >= 0 && sym.routine == module && sym.name == name) return k;
  }
  return -1;
}

std::int32_t tv_asm_find_label(const tv_asm_state* s, std::int32_t routine, const char* name) {
  for (std::int32_t k = 0; k < s->symbol_count; ++k) {
    const tv_asm_symbol& sym = s->symbols[k];
    if (sym.label >= 0 && sym.routine == routine && sym.name == name) return k;
  }
  return -1;
}

int tv_assemble(tv_compiler* ctx, const char* text, const char* name, tv_program* program) {
  if (!ctx || !program) return 1;
  if (!text) text = "";
  const char* file = name ? tv_intern(ctx, name) : ctx->main_file;
  const std::size_t n = std::strlen(text);
  if (n > static_cast<std::size_t>(TV_MAX_SOURCE_SIZE)) {
    // The same bound as for Sonel sources keeps lines, columns and the copy small.
    tv_error_at(ctx, 1, 1, "source text is too large");
    return 1;
  }
  auto* s = static_cast<tv_asm_state*>(tv_arena_alloc(ctx, sizeof(tv_asm_state)));
  char* stripped = StripComments(ctx, text, n);
  if (!s || !stripped) return 1;  // the arena reported it
  // Fields not set here, such as count and symbol_count, must start at zero, so the block has to
  // come cleared from the arena.
  s->ctx = ctx;
  s->program = program;
  s->file = file;
  s->module = -1;
  s->data_counter = TV_ASM_DATA_START;

  // The context may already hold tokens; the reading starts at the first one this text adds.
  const std::int32_t first = ctx->token_count;
  tv_lex(ctx, stripped, file);
  if (ctx->error || ctx->token_count <= first) return 1;
  s->cursor = first;

  std::uint32_t statement_start = 0;
  while (!ctx->error) {
    // Marks the statement read in the previous pass. It stands before the end test so that the
    // last statement is marked too; in the first pass there is nothing to mark.
    MarkLines(s, statement_start, s->statement_line);
    const tv_token* t = tv_asm_token(s, 0);
    if (t->kind == TV_TOK_END) break;
    statement_start = s->count;
    s->statement_line = t->line;
    if (tv_asm_is_punct(t, ".")) {
      tv_asm_directive(s);
    } else {
      tv_asm_statement(s);
    }
  }
  if (ctx->error) return 1;
  // Whatever the end appends carries no source line.
  s->statement_line = 0;
  Finish(s);
  return ctx->error ? 1 : 0;
}
