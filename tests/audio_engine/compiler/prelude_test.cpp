// The prelude: a context that takes the built-in headers from it ends the
// preprocessor and the lexer, and then the parser and the checker, holding
// what a context that reads them itself holds, and compiling reuses no state
// of an earlier compilation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "audio_engine/compiler/tv_check.h"
#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_parse.h"
#include "audio_engine/compiler/tv_prelude.h"
#include "audio_engine/compiler/tv_preprocess.h"
#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_program.h"

namespace tvtest {
namespace {

// Runs the same program text through two contexts, one made with the prelude and one without,
// turns what each holds into a string, and compares the strings. The first test stops after lexing
// and the second after checking, where it also counts pointers that still lead into the prelude's
// own data. The state is written out before its context is freed, so comparing needs no live
// context. The third test goes through the public compile call instead and compares results,
// messages and instruction listings, in sequence and across threads.
constexpr int kCapacity = 8;

std::string Text(const char* text) { return text ? text : "(null)"; }

// Everything the preprocessor and the lexer leave in a context, as text (so
// that names compare by spelling, not by where they were interned).
std::string FrontState(const tv_compiler* ctx, const tv_diagnostic* diags) {
  std::string out;
  // snprintf cuts a record at 511 characters. Both contexts go through the same formatting, so
  // equal tokens still give equal records.
  char line[512];
  for (std::int32_t i = 0; i < ctx->token_count; ++i) {
    const tv_token& t = ctx->tokens[i];
    // %a writes the float in hexadecimal without rounding, so two values that differ in their last
    // bit give different text. The line printed here is the token's own, counted before the line
    // map translates it to a file.
    std::snprintf(line, sizeof line, "token %u '%s' %u %u %a %u:%u %s\n", t.kind, Text(t.text).c_str(), t.length,
                  t.int_value, static_cast<double>(t.float_value), t.line, t.column, Text(t.file).c_str());
    out += line;
  }
  // The segments tie the token lines above to files. They are compared as well, since equal tokens
  // with a different map would place messages elsewhere.
  for (std::int32_t i = 0; i < ctx->line_map_count; ++i) {
    const tv_line_seg& s = ctx->line_map[i];
    std::snprintf(line, sizeof line, "segment %u %s %u\n", s.first_line, Text(s.file).c_str(), s.file_line);
    out += line;
  }
  for (std::int32_t i = 0; i < ctx->once_count; ++i) out += "once " + Text(ctx->once[i]) + "\n";
  for (std::int32_t i = 0; i < ctx->define_count; ++i) out += "define " + Text(ctx->defines[i]) + "\n";
  // Both bounds matter: diag_count says how many messages were counted, while the caller's array
  // has room for kCapacity of them.
  for (std::int32_t i = 0; i < ctx->diag_count && i < kCapacity; ++i) {
    out += std::string("message ") + diags[i].file + ":" + std::to_string(diags[i].line) + ":" +
           std::to_string(diags[i].column) + ": " + diags[i].message + "\n";
  }
  out += "main " + Text(ctx->main_file) + " error " + std::to_string(ctx->error) + "\n";
  return out;
}

std::string PreprocessAndLex(bool prelude, std::int32_t pins, const char* text, const char* name) {
  tv_diagnostic diags[kCapacity];
  // Both constructors get the same arguments, so the source of the headers is the one thing that
  // differs between the two runs.
  tv_compiler* ctx = prelude ? tv_compiler_new_with_prelude(pins, diags, kCapacity, name, nullptr)
                             : tv_compiler_new(pins, diags, kCapacity, name, nullptr);
  EXPECT_NE(ctx, nullptr);
  // EXPECT_NE records a failure but does not leave the function, so a null context has to be
  // turned away here before it is used.
  if (!ctx) return {};
  EXPECT_EQ(ctx->prelude != nullptr, prelude);
  tv_preprocess_and_lex(ctx, text, name);
  // The state has to be copied out while the context lives, because the walk reads through the
  // context's own arrays.
  std::string state = FrontState(ctx, diags);
  tv_compiler_free(ctx);
  return state;
}

TEST(Prelude, FrontEndEndsAsWhenTheHeadersAreReadIn) {
  const struct {
    const char* name;
    std::int32_t pins;
    const char* text;
  } cases[] = {
      {"song.sonel", 0, ""},
      {nullptr, 0, "master { sound->channel1 = 0.5; }\n"},
      {"song.sonel", 0, "float x = 1.5e3; int k = 0x1F; char c = 'a'; // no line feed at the end"},
      {"song.sonel", 0, "#include \"music\"\n#include <music.sonel>\nint a;\n"},  // once: read a single time
      {"song.sonel", 0, "#define LOUD\n#ifdef LOUD\nint a;\n#endif\n#ifndef LOUD\nint b;\n#endif\n"},
      {"music.sonel", 0, "int a;\r\nint b;\r\n"},  // the main file shares the header's name
      {"song.sonel", 0, "int a;\n/* never closed\n"},
      {"song.sonel", 0, "#include \"missing\"\nint a;\n"},
      {"chip.sonel", 4, "void master(float pins[]) { pins[0] = 1.0; }\n"},
  };
  // Each row is run twice, first reading the headers, whose result serves as the expected value,
  // then from the prelude.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string read = PreprocessAndLex(false, c.pins, c.text, c.name);
    // Without this check two contexts that both lacked the library could compare equal, and the
    // test would pass without testing the headers.
    EXPECT_NE(read.find("segment 1 music.sonel 1\n"), std::string::npos);  // the headers were read in
    EXPECT_EQ(PreprocessAndLex(true, c.pins, c.text, c.name), read);
  }
}

// Spells a type by value, following element links inward. A type of kind 2, not const, with count
// 0, struct index -1, size 4 and alignment 4 reads "k2#0s-1/4/4", and a type whose element it is
// carries that text in parentheses at its end. Two contexts own separate type objects, so
// comparing pointers would tell nothing.
std::string TypeText(const tv_type* t) {
  if (!t) return "-";
  std::string out = "k" + std::to_string(t->kind) + (t->is_const ? "c" : "") + "#" + std::to_string(t->count) +
                    "s" + std::to_string(t->struct_index) + "/" + std::to_string(t->size) + "/" +
                    std::to_string(t->align);
  return t->element ? out + "(" + TypeText(t->element) + ")" : out;
}

// A syntax tree with everything the parser and the checker wrote into it.
void TreeText(const tv_node* n, std::string& out, int depth) {
  // One blank per level records the nesting, so the same nodes arranged under different parents
  // give different text.
  out += std::string(static_cast<std::size_t>(depth), ' ');
  // A null root, such as the absent body or initializer a caller may pass, becomes "-" and still
  // takes its line. Null entries in list and stmts show the same way.
  if (!n) {
    out += "-\n";
    return;
  }
  char line[512];
  std::snprintf(line, sizeof line, "k%u %u:%u i%d %s %d %a '%s' op%u o%u f%u b%u a%u %s '%s' s%u\n", n->kind, n->line,
                n->column, n->index, TypeText(n->type).c_str(), n->int_value, static_cast<double>(n->float_value),
                Text(n->text).c_str(), n->op, n->origin, n->field_offset, n->binding_kind, n->assignable,
                TypeText(n->decl_type).c_str(), Text(n->name).c_str(), n->is_static);
  out += line;
  // The named children come in this fixed order, ahead of the list and the statements, so equal
  // trees always give equal text. Null ones are passed over here.
  for (const tv_node* child : {n->a, n->b, n->c, n->init, n->expr, n->cond, n->step, n->body, n->else_branch}) {
    if (child) TreeText(child, out, depth + 1);
  }
  for (std::int32_t i = 0; i < n->list_count; ++i) TreeText(n->list[i], out, depth + 1);
  for (std::int32_t i = 0; i < n->stmt_count; ++i) TreeText(n->stmts[i], out, depth + 1);
}

void LocalsText(const tv_local* locals, std::int32_t count, std::string& out) {
  // Testing the pointer in the loop condition makes a null array print nothing, whatever the count
  // says.
  for (std::int32_t i = 0; locals && i < count; ++i) {
    const tv_local& l = locals[i];
    out += "  local " + Text(l.name) + " " + TypeText(l.type) + " @" + std::to_string(l.offset) + " s" +
           std::to_string(l.is_static) + " p" + std::to_string(l.is_param) + " g" + std::to_string(l.guard_offset) +
           " a" + std::to_string(l.static_address) + " " + std::to_string(l.line) + ":" + std::to_string(l.column) +
           "\n";
  }
}

// Everything the parser and the checker leave in a context's tables and trees.
std::string CheckedState(const tv_compiler* ctx) {
  std::string out;
  // The tables are written in index order and not sorted, because types refer to structs by index:
  // the same structs in another order would be a different state.
  for (std::int32_t i = 0; i < ctx->struct_count; ++i) {
    const tv_struct_def& s = ctx->structs[i];
    out += "struct " + Text(s.name) + " size " + std::to_string(s.size) + " defined " + std::to_string(s.defined) +
           " at " + std::to_string(s.line) + ":" + std::to_string(s.column) + "\n";
    for (std::int32_t f = 0; f < s.field_count; ++f) {
      out += "  field " + Text(s.fields[f].name) + " " + TypeText(s.fields[f].type) + " @" +
             std::to_string(s.fields[f].offset) + "\n";
    }
  }
  for (std::int32_t i = 0; i < ctx->function_count; ++i) {
    const tv_function_def& fn = ctx->functions[i];
    out += "function " + Text(fn.name) + " " + TypeText(fn.return_type) + " params " + std::to_string(fn.param_count) +
           " static " + std::to_string(fn.is_static) + " suspends " + std::to_string(fn.suspends) + " written " +
           std::to_string(fn.written_params) + " frame " + std::to_string(fn.frame_size) + " body " +
           std::to_string(fn.has_body) + " at " + std::to_string(fn.line) + ":" + std::to_string(fn.column) + " " +
           Text(fn.file) + "\n";
    for (std::int32_t p = 0; p < fn.param_count; ++p) {
      out += "  param " + Text(fn.param_names[p]) + " " + TypeText(fn.param_types[p]) + " " +
             std::to_string(fn.param_lines[p]) + ":" + std::to_string(fn.param_columns[p]) + "\n";
    }
    LocalsText(fn.locals, fn.local_count, out);
    // The trees start at depth 1, so their lines stand indented beneath the heading of the
    // function, global, module or master that owns them.
    TreeText(fn.body, out, 1);
  }
  for (std::int32_t i = 0; i < ctx->global_count; ++i) {
    const tv_global_def& g = ctx->globals[i];
    out += "global " + Text(g.name) + " " + TypeText(g.type) + " @" + std::to_string(g.address) + " storage " +
           std::to_string(g.storage) + " bytes " + std::to_string(g.initial_size) + "\n";
    TreeText(g.init, out, 1);
  }
  for (std::int32_t i = 0; i < ctx->module_count; ++i) {
    const tv_module_def& m = ctx->modules[i];
    out += "module " + Text(m.name) + " out " + std::to_string(m.output_struct) + " parent " +
           std::to_string(m.parent) + " this " + std::to_string(m.this_address) + " frame " +
           std::to_string(m.frame_size) + "\n";
    LocalsText(m.locals, m.local_count, out);
    TreeText(m.body, out, 1);
  }
  out += "master " + std::to_string(ctx->master_line) + " frame " + std::to_string(ctx->master_frame_size) + "\n";
  LocalsText(ctx->master_locals, ctx->master_local_count, out);
  TreeText(ctx->master_body, out, 1);
  for (std::int32_t i = 0; i < ctx->decl_count; ++i) {
    const tv_decl& d = ctx->decls[i];
    out += "decl " + std::to_string(d.kind) + " " + std::to_string(d.line) + ":" + std::to_string(d.column) + " " +
           Text(d.function ? d.function->name : d.global ? d.global->name : d.module ? d.module->name : "master") +
           "\n";
  }
  // The cursor shows where the parser stopped. Comparing it proves that resuming after the
  // prelude's declarations ends at the same token as parsing from the start.
  out += "data " + std::to_string(ctx->data_size) + " cursor " + std::to_string(ctx->cursor) + "\n";
  return out;
}

// How many references of a context's tables and trees lead into the
// prelude's own parsed declarations (none may: the checker writes into them).
int SharedTypes(const tv_type* t) {
  int shared = 0;
  // Counts every link of the element chain, since a type copied for this context could still point
  // to an element that the prelude owns.
  for (; t; t = t->element) shared += tv_prelude_holds(t) ? 1 : 0;
  return shared;
}

int SharedNodes(const tv_node* n) {
  if (!n) return 0;
  // The list and stmts arrays are tested apart from the node itself: a copied node that kept the
  // old array pointer would still let writes reach shared memory.
  int shared = (tv_prelude_holds(n) ? 1 : 0) + (tv_prelude_holds(n->list) ? 1 : 0) +
               (tv_prelude_holds(n->stmts) ? 1 : 0) + SharedTypes(n->type) + SharedTypes(n->decl_type);
  for (const tv_node* child : {n->a, n->b, n->c, n->init, n->expr, n->cond, n->step, n->body, n->else_branch}) {
    // Null children need no test here, as the recursion returns 0 for them.
    shared += SharedNodes(child);
  }
  for (std::int32_t i = 0; i < n->list_count; ++i) shared += SharedNodes(n->list[i]);
  for (std::int32_t i = 0; i < n->stmt_count; ++i) shared += SharedNodes(n->stmts[i]);
  return shared;
}

int SharedReferences(const tv_compiler* ctx) {
  // Tests the declaration array itself. The functions its entries point to are tested one by one
  // at the end.
  int shared = tv_prelude_holds(ctx->decls) ? 1 : 0;
  for (std::int32_t i = 0; i < ctx->struct_count; ++i) {
    for (std::int32_t f = 0; f < ctx->structs[i].field_count; ++f) shared += SharedTypes(ctx->structs[i].fields[f].type);
  }
  for (std::int32_t i = 0; i < ctx->function_count; ++i) {
    const tv_function_def& fn = ctx->functions[i];
    shared += SharedTypes(fn.return_type) + SharedNodes(fn.body) + (tv_prelude_holds(fn.locals) ? 1 : 0);
    for (std::int32_t p = 0; p < fn.param_count; ++p) shared += SharedTypes(fn.param_types[p]);
    // The array of locals and the types its entries name are separate allocations to check, so the
    // array is tested above and the types here.
    for (std::int32_t l = 0; fn.locals && l < fn.local_count; ++l) shared += SharedTypes(fn.locals[l].type);
  }
  for (std::int32_t i = 0; i < ctx->decl_count; ++i) shared += tv_prelude_holds(ctx->decls[i].function) ? 1 : 0;
  return shared;
}

// The front end and the checker, from the prelude or reading the headers.
std::string ParseAndCheck(bool prelude, const char* text) {
  tv_diagnostic diags[kCapacity];
  tv_compiler* ctx = prelude ? tv_compiler_new_with_prelude(0, diags, kCapacity, "song.sonel", nullptr)
                             : tv_compiler_new(0, diags, kCapacity, "song.sonel", nullptr);
  EXPECT_NE(ctx, nullptr);
  if (!ctx) return {};
  tv_preprocess_and_lex(ctx, text, "song.sonel");
  // Restoring comes after lexing and before any parsing. It reports false for a context made
  // without the prelude, and that context then parses everything from its first token.
  const bool restored = tv_prelude_restore_parse(ctx);
  EXPECT_EQ(restored, prelude);
  if (restored) {
    EXPECT_GT(ctx->cursor, 0);  // the headers' declarations were taken as parsed
    // Continues from the cursor that the restore has moved past the headers' declarations, so the
    // program's own tokens are what remains to parse.
    tv_parse_rest(ctx);
  } else {
    tv_parse(ctx);
  }
  // A context that already holds an error is not checked. For such programs the comparison covers
  // what the front end left behind.
  if (!ctx->error) tv_check(ctx);
  // Counted after the checker has run, so references it added or replaced are included. The
  // context that parsed the headers itself must give 0 too.
  EXPECT_EQ(SharedReferences(ctx), 0);
  std::string state = FrontState(ctx, diags) + CheckedState(ctx);
  tv_compiler_free(ctx);
  return state;
}

TEST(Prelude, ParsedHeadersCheckAsWhenTheHeadersAreParsed) {
  // The texts cover an empty program, uses of the library, clashes with its names, and errors
  // found by the checker or by the parser.
  const char* const programs[] = {
      "",
      "struct Out { float l; float r; };\nfloat level = 0.25;\n"
      "module Out* osc { float phase; this->l = sine(440.0, &phase) * level; this->r = this->l; yield(1); }\n"
      "master { sound->channel1 = osc.l; sound->channel2 = osc.r; }\n",
      // The library's players and effects called from a program.
      "Part piano;\nscore tune = \"C4 q E4 q G4 h\";\n"
      "master { sound->channel1 = score_piano(&piano, tune, 1) + midi_piano(&piano); }\n",
      // A program's own function and struct beside the library's, with
      // errors after the library's lines.
      "struct Voice { float x; };\nfloat twice(float v) { return v * 2.0; }\n"
      "master { Voice v; v.x = twice(nowhere); }\n",
      // Names the library declares, declared again by the program.
      "float tape_color(float x, float* z, float drive, float cutoff) { return x; }\nstruct Part { int a; };\n",
      "int clock_bar(int n);\nfloat z;\nmaster { sound->channel1 = tape_color(0.5, &z, 2.0, 0.3) + clock_bar(2); }\n",
      // A parse error at the program's first token and one in its middle.
      "; int a;\n",
      "int a = ;\nmaster { }\n",
      "module {\n",
  };
  for (const char* text : programs) {
    SCOPED_TRACE(text);
    const std::string parsed = ParseAndCheck(false, text);
    // Guards against an empty comparison: the expected text must contain a library function before
    // the two are compared.
    EXPECT_NE(parsed.find("function tape_color"), std::string::npos);  // the library is in
    EXPECT_EQ(ParseAndCheck(true, text), parsed);
  }
}

// The diagnostics and the listing of a compilation.
std::string Compiled(const char* text) {
  tv_diagnostic diags[kCapacity];
  // With -1 the message loop runs no round if tv_compile leaves the count unwritten.
  int count = -1;
  tv_program* program = nullptr;
  const int result = tv_compile(text, "song.sonel", nullptr, &program, diags, kCapacity, &count);
  std::string out = "result " + std::to_string(result) + "\n";
  for (int i = 0; i < count; ++i) out += std::to_string(diags[i].line) + ": " + diags[i].message + "\n";
  char line[256];
  // The null test in the condition leaves the listing out when compilation gave no program, so a
  // failed run consists of its result and messages.
  for (std::uint32_t i = 0; program && i < tv_program_instruction_count(program); ++i) {
    tv_format_instruction(program, i, line, sizeof line);
    out += std::string(line) + "\n";
  }
  tv_program_free(program);
  return out;
}

// Each compilation starts from zeroed memory, whatever ran before it on the
// thread or runs beside it on another.
TEST(Prelude, CompilationsLeaveNothingForTheNext) {
  const char* const programs[] = {
      "struct Out { float l; float r; };\nfloat level = 0.25;\n"
      "module Out* osc { float phase; this->l = sine(440.0, &phase) * level; this->r = this->l; yield(1); }\n"
      "master { sound->channel1 = osc.l; sound->channel2 = osc.r; }\n",
      "int table[64];\nmaster { int i = 0; while (i < 64) { table[i] = i * 3; i++; } sound->channel1 = 0.0; }\n",
      "master { sound->channel1 = nowhere; }\n",
      // The library's bodies bind the host's names, whose table places
      // follow the program's own globals: each compilation binds its own copy.
      "float a = 0.5;\nfloat b;\nPart piano;\nmaster { sound->channel1 = midi_piano(&piano) * a + b; }\n",
      "Part piano;\nmaster { sound->channel1 = midi_piano(&piano); }\n",
  };
  // Holds one reference text per program, taken in a first pass. Everything later, in sequence or
  // in parallel, is compared with these.
  std::vector<std::string> first;
  for (const char* text : programs) first.push_back(Compiled(text));
  // These two asserts show that the references hold a success and a failure, so the repeats also
  // cover a compilation that follows a failed one.
  ASSERT_NE(first[0].find("result 0"), std::string::npos);
  ASSERT_NE(first[2].find("result 1"), std::string::npos);
  // From the second program on, each one follows its neighbour in the list, and the first follows
  // the last, so state left by a different program would show as a changed text.
  for (int round = 0; round < 3; ++round) {
    for (std::size_t i = 0; i < std::size(programs); ++i) EXPECT_EQ(Compiled(programs[i]), first[i]);
  }
  // Several threads at once, each from the one shared parsed library.
  constexpr int kThreads = 3;
  // All rows and strings exist before the first thread starts. Each thread writes to its own row
  // and nothing is resized, so no lock is needed.
  std::vector<std::vector<std::string>> other(kThreads, std::vector<std::string>(std::size(programs)));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop changes it while threads run. The rest is captured
    // by reference and stays alive until the joins below.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(programs); ++i) {
          // The start is shifted by the thread's number, so different programs tend to run side by
          // side. With five programs, thread 2 begins at index 2, and at i = 4 it takes (4 + 2) %
          // 5 = 1.
          other[t][(i + static_cast<std::size_t>(t)) % std::size(programs)] =
              Compiled(programs[(i + static_cast<std::size_t>(t)) % std::size(programs)]);
        }
      }
    });
  }
  // The main thread compiles too while the others may still be running, which adds one more
  // concurrent user of the shared library.
  for (std::size_t i = 0; i < std::size(programs); ++i) EXPECT_EQ(Compiled(programs[i]), first[i]);
  // Joining has to come before the comparison below, which reads the rows the threads write.
  for (std::thread& thread : threads) thread.join();
  for (const auto& results : other) EXPECT_EQ(results, first);
}

}  // namespace
}  // namespace tvtest
