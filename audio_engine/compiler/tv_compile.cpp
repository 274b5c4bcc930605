// The compiler driver: one context per compilation, the stages in their fixed
// order, each only while no error has been reported, and the hand-over of the
// finished program.
#include "audio_engine/compiler/tv_compile.h"

#include <cstdlib>
#include <cstring>

#include "audio_engine/assembler/tv_assemble.h"
#include "audio_engine/codegen/tv_codegen.h"
#include "audio_engine/codegen/tv_graph.h"
#include "audio_engine/compiler/tv_check.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_ic_tables.h"
#include "audio_engine/compiler/tv_parse.h"
#include "audio_engine/compiler/tv_prelude.h"
#include "audio_engine/compiler/tv_preprocess.h"
#include "audio_engine/runtime/tv_program.h"

namespace {

tv_program* NewProgram(tv_compiler* ctx) {
  auto* program = static_cast<tv_program*>(std::calloc(1, sizeof(tv_program)));
  if (!program) tv_error_at(ctx, 0, 0, "out of memory");
  return program;
}

// The IC author's `void master(float pins[])` becomes an ordinary function:
// every identifier master on the author's lines of the main file is renamed.
void RenameIcEntry(tv_compiler* ctx, std::int32_t user_line_limit) {
  const char* master = ctx->keywords.words[TV_KW_MASTER];
  const char* entry = tv_intern_len(ctx, "__tv_ic_entry", 13);
  if (!master || !entry) return;
  for (std::int32_t i = 0; i < ctx->token_count; ++i) {
    tv_token& t = ctx->tokens[i];
    if (t.kind != TV_TOK_IDENT || t.text != master) continue;
    std::int32_t line = 0;
    if (tv_source_position(ctx, t.line, &line) != ctx->main_file || line > user_line_limit) continue;
    t.text = entry;
    t.length = 13;
  }
}

// The line of the combined text where the main file begins: the built-in
// library comes first, so a message about the model's entry goes on the
// model's own first line, not on the library's.
std::uint32_t MainFileFirstLine(const tv_compiler* ctx) {
  for (std::int32_t i = 0; ctx->line_map && i < ctx->line_map_count; ++i) {
    const tv_line_seg& seg = ctx->line_map[i];
    if (seg.file == ctx->main_file) return seg.first_line;
  }
  return 1;
}

void CheckIcEntry(tv_compiler* ctx) {
  const std::int32_t f = tv_find_function(ctx, tv_intern(ctx, "__tv_ic_entry"));
  bool ok = false;
  if (f >= 0) {
    const tv_function_def& fn = ctx->functions[f];
    const tv_type* pin = fn.param_count == 1 ? fn.param_types[0] : nullptr;
    ok = fn.has_body && fn.body && tv_type_is_void(fn.return_type) && pin && pin->kind == TV_TYPE_POINTER &&
         tv_type_is_float(pin->element);
  }
  if (!ok) tv_error_at(ctx, MainFileFirstLine(ctx), 1, "Use void master(float pins[])");
}

// Replaces a string the stages left in the program (arena memory) by a heap
// copy; false when memory fails (the field is then cleared).
bool OwnString(char** field) {
  if (!*field) return true;
  *field = tv_strdup(*field);
  return *field != nullptr;
}

bool OwnProgramStrings(tv_program* program) {
  bool ok = true;
  for (int i = 0; i < TV_MAX_MODULES; ++i) {
    ok = OwnString(&program->modules[i].name) && ok;
    ok = OwnString(&program->modules[i].type_name) && ok;
  }
  for (int i = 0; i < TV_MAX_PARAMS; ++i) {
    ok = OwnString(&program->params[i].name) && ok;
    ok = OwnString(&program->params[i].clip_text) && ok;
  }
  return ok;
}

int CompileAssembly(tv_compiler* ctx, const char* text, tv_program** out) {
  tv_program* program = NewProgram(ctx);
  if (!program) return 1;
  if (tv_assemble(ctx, text, ctx->main_file, program) != 0 || ctx->error) {
    tv_program_free(program);
    return 1;
  }
  *out = program;
  return 0;
}

int CompileSonel(tv_compiler* ctx, std::int32_t user_line_limit, const char* text, const char* name, tv_program** out) {
  tv_preprocess_and_lex(ctx, text, name);
  if (ctx->error) return 1;
  const bool ic = ctx->ic_pin_count != 0;
  if (ic && ctx->token_count > 0) RenameIcEntry(ctx, user_line_limit);

  if (tv_parse_with_prelude(ctx) != 0 || ctx->error) return 1;
  if (ic) CheckIcEntry(ctx);
  if (ctx->error) return 1;
  if (tv_check(ctx) != 0 || ctx->error) return 1;

  tv_program* program = NewProgram(ctx);
  if (!program) return 1;
  // The interface graph is a description for tools; a program runs without
  // one, so its result does not decide the compilation.
  tv_build_interface(ctx, program);
  bool ok = tv_codegen(ctx, program) == 0 && !ctx->error;
  if (ok && ic) {
    const std::int32_t values = tv_find_global(ctx, tv_intern(ctx, "__tv_values"));
    if (values >= 0) program->pin_block = ctx->globals[values].address;
    program->pin_count = static_cast<std::uint32_t>(ctx->ic_pin_count);
    ok = tv_ic_tables(ctx, program, user_line_limit) == 0;
  }
  if (ok) tv_build_source_map(ctx, program);
  // Always run, so that no arena string is left for tv_program_free to release.
  if (!OwnProgramStrings(program) && ok) {
    tv_error_at(ctx, 0, 0, "out of memory");
    ok = false;
  }
  if (!ok || ctx->error) {
    tv_program_free(program);
    return 1;
  }
  *out = program;
  return 0;
}

bool StartsWith(const char* p, const char* word) { return std::strncmp(p, word, std::strlen(word)) == 0; }

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

const char* SkipLine(const char* p) {
  while (*p && *p != '\n') ++p;
  return p;
}

}  // namespace

bool tv_is_assembly(const char* text) {
  if (!text || !*text) return false;
  int directives = 0;
  int braces = 0;
  int modules = 0;
  const char* p = text;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    if (!*p) break;
    if (*p == ';' || StartsWith(p, "//")) {
      p = SkipLine(p);
    } else if (StartsWith(p, "/*")) {
      const char* close = std::strstr(p + 2, "*/");
      if (!close) break;
      p = close + 2;
    } else if (*p == '.') {
      static const char* const kOpeners[] = {".module", ".struct", ".master", ".main", ".entry"};
      for (const char* word : kOpeners) {
        if (StartsWith(p, word)) return true;
      }
      ++directives;
      p = SkipLine(p);
    } else if (*p == '{') {
      ++braces;
      p = SkipLine(p);
    } else {
      if (StartsWith(p, "module") && !IsAlnum(p[6])) ++modules;
      p = SkipLine(p);
    }
    if (directives + braces + modules > 8) break;
  }
  return directives > braces && directives > modules;
}

int tv_compile_ex(std::int32_t pin_count, std::int32_t user_line_limit, const char* text, const char* name,
                  const char* include_dir, tv_program** out_program, tv_diagnostic* diagnostics, int capacity,
                  int* out_count) {
  if (!text) text = "";
  const bool assembly = tv_ends_with(name ? name : "<input>", ".sonas") || tv_is_assembly(text);
  // Sonel source starts after the built-in headers, which the prelude has read in already.
  tv_compiler* ctx = assembly ? tv_compiler_new(pin_count, diagnostics, capacity, name, include_dir)
                              : tv_compiler_new_with_prelude(pin_count, diagnostics, capacity, name, include_dir);
  if (!ctx) return 1;
  tv_program* program = nullptr;
  int result = 1;
  if (!ctx->error) {
    result = assembly ? CompileAssembly(ctx, text, &program) : CompileSonel(ctx, user_line_limit, text, name, &program);
  }
  if (result == 0) {
    if (out_program) {
      *out_program = program;
    } else {
      tv_program_free(program);
    }
  }
  if (out_count) *out_count = ctx->diag_count;
  tv_compiler_free(ctx);
  return result;
}

int tv_compile(const char* text, const char* name, const char* include_dir, tv_program** out_program,
               tv_diagnostic* diagnostics, int capacity, int* out_count) {
  return tv_compile_ex(0, 0, text, name, include_dir, out_program, diagnostics, capacity, out_count);
}
