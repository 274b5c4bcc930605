/*
 * Releases a compiled program and gives bounds-checked read access to its tables. The accessors
 * take a null program and answer 0 or null. Table lookups share one path: a count function limits
 * the stored count to what the table can hold, and the entry function checks the index against
 * that count. Source positions build on this: the probe query asks the line query, which looks up
 * the file name. Returned pointers lead into the program's own storage, so they end with the
 * program or with the release of their table.
 */
#include "audio_engine/runtime/tv_program.h"

#include <cstdlib>
#include <cstring>

#include "audio_engine/runtime/tv_bytecode.h"

// The names in nodes, ports and edges are not freed one by one, because they point into the text
// list, which is released here as a whole. Clearing the fields makes a second call do nothing.
void tv_program_free_interface(tv_program* program) {
  if (!program) return;
  std::free(program->nodes);
  std::free(program->ports);
  std::free(program->edges);
  if (program->texts) {
    for (std::int32_t i = 0; i < program->text_count; ++i) std::free(program->texts[i]);
  }
  std::free(program->texts);
  program->nodes = nullptr;
  program->node_count = 0;
  program->ports = nullptr;
  program->edges = nullptr;
  program->edge_count = 0;
  program->texts = nullptr;
  program->text_count = 0;
}

// Each routine owns its name and file strings, so they go before the table. Afterwards the line
// query answers 0 and the routine count is 0, while the code itself stays usable.
void tv_program_free_source_map(tv_program* program) {
  if (!program) return;
  if (program->routines) {
    for (std::int32_t i = 0; i < program->routine_count; ++i) {
      std::free(program->routines[i].name);
      std::free(program->routines[i].file);
    }
  }
  std::free(program->routines);
  if (program->files) {
    for (std::int32_t i = 0; i < program->file_count; ++i) std::free(program->files[i]);
  }
  std::free(program->files);
  std::free(program->lines);
  std::free(program->line_files);
  program->routines = nullptr;
  program->routine_count = 0;
  program->files = nullptr;
  program->file_count = 0;
  program->lines = nullptr;
  program->line_files = nullptr;
}

// Strings inside a table are freed before the table, and the record itself last. The program must
// no longer be in use by any instance.
void tv_program_free(tv_program* program) {
  if (!program) return;
  std::free(program->code);
  std::free(program->debug);
  if (program->ic_variables) {
    for (std::int32_t i = 0; i < program->ic_variable_count; ++i) {
      std::free(program->ic_variables[i].name);
      std::free(program->ic_variables[i].scope);
    }
  }
  std::free(program->ic_variables);
  std::free(program->ic_references);
  std::free(program->data);
  std::free(program->instances);
  // The module and parameter tables lie inside the record, so only their strings are freed. The
  // loops cover every slot instead of the stored count, which works because the record starts
  // zero-filled and free accepts null.
  for (int i = 0; i < TV_MAX_MODULES; ++i) {
    std::free(program->modules[i].name);
    std::free(program->modules[i].type_name);
  }
  for (int i = 0; i < TV_MAX_PARAMS; ++i) {
    std::free(program->params[i].name);
    std::free(program->params[i].clip_text);
  }
  tv_program_free_interface(program);
  tv_program_free_source_map(program);
  std::free(program);
}

namespace {

// Entries in use of a table: its count kept within 0..limit, 0 without a table.
std::int32_t Used(const void* table, std::int32_t count, std::int32_t limit) {
  // With a limit of 64, a stored count of 70 gives 64 and -1 gives 0.
  if (!table || count < 0) return 0;
  return count > limit ? limit : count;
}

template <typename T>
const T* Entry(const T* table, std::int32_t used, std::int32_t index) {
  // A null table is never indexed as long as used comes from Used, which is 0 in that case.
  return index >= 0 && index < used ? &table[index] : nullptr;
}

// The largest 32-bit count, for heap tables that have no fixed capacity; only the null and
// negative checks then matter.
constexpr std::int32_t kUnbounded = 0x7FFFFFFF;

}  // namespace

std::int32_t tv_program_param_count(const tv_program* program) {
  return program ? Used(program->params, program->param_count, TV_MAX_PARAMS) : 0;
}

const tv_param_info* tv_program_param(const tv_program* program, std::int32_t index) {
  // The count is worked out again on each call, so an index past the capacity gives null even if
  // the stored count is too large.
  return program ? Entry(program->params, tv_program_param_count(program), index) : nullptr;
}

std::uint32_t tv_program_instruction_count(const tv_program* program) {
  return program ? program->instruction_count : 0;
}

std::uint32_t tv_program_has_master(const tv_program* program) { return program ? program->has_master : 0; }

std::int32_t tv_program_module_count(const tv_program* program) {
  return program ? Used(program->modules, program->module_count, TV_MAX_MODULES) : 0;
}

const tv_module_entry* tv_program_module(const tv_program* program, std::int32_t index) {
  return program ? Entry(program->modules, tv_program_module_count(program), index) : nullptr;
}

std::int32_t tv_program_ic_variable_count(const tv_program* program) {
  return program ? Used(program->ic_variables, program->ic_variable_count, kUnbounded) : 0;
}

const tv_ic_variable* tv_program_ic_variable(const tv_program* program, std::int32_t index) {
  return program ? Entry(program->ic_variables, tv_program_ic_variable_count(program), index) : nullptr;
}

std::int32_t tv_program_ic_reference_count(const tv_program* program) {
  return program ? Used(program->ic_references, program->ic_reference_count, kUnbounded) : 0;
}

const tv_ic_reference* tv_program_ic_reference(const tv_program* program, std::int32_t index) {
  return program ? Entry(program->ic_references, tv_program_ic_reference_count(program), index) : nullptr;
}

std::int32_t tv_program_routine_count(const tv_program* program) {
  return program ? Used(program->routines, program->routine_count, kUnbounded) : 0;
}

const tv_routine* tv_program_routine(const tv_program* program, std::int32_t index) {
  return program ? Entry(program->routines, tv_program_routine_count(program), index) : nullptr;
}

namespace {

const char* FileName(const tv_program* program, std::uint32_t index) {
  const std::int32_t used = Used(program->files, program->file_count, kUnbounded);
  // Used never returns a negative number, so the cast cannot turn it into a huge bound.
  return index < static_cast<std::uint32_t>(used) ? program->files[index] : nullptr;
}

}  // namespace

std::uint32_t tv_program_line(const tv_program* program, std::uint32_t index, const char** file) {
  // Cleared first, so every early return leaves the caller with null and not an old name.
  if (file) *file = nullptr;
  if (!program || !program->lines || index >= program->instruction_count) return 0;
  const std::uint32_t line = program->lines[index];
  if (line == 0) return 0;
  // The line is returned even when no file name is found.
  if (file && program->line_files) *file = FileName(program, program->line_files[index]);
  return line;
}

// Passing null for out asks only whether the instruction is a probe point. Otherwise the record is
// zeroed first, so a result of 0 comes with an empty record.
std::uint32_t tv_program_probe(const tv_program* program, std::uint32_t index, tv_probe_info* out) {
  if (out) std::memset(out, 0, sizeof *out);
  if (!program || !program->code || !program->debug || index >= program->instruction_count) return 0;
  const tv_debug_record& debug = program->debug[index];
  const char* file = nullptr;
  const std::uint32_t line = tv_program_line(program, index, &file);
  // A probe needs its flag on the instruction, a non-empty text range that starts at 1 or later,
  // and a known line.
  if (!program->code[index].probe || debug.text_length == 0 || line < 1 || debug.text_start < 1) return 0;
  if (out) {
    out->file = file;
    out->line = static_cast<std::int32_t>(line);
    out->text_start = debug.text_start;
    out->text_length = debug.text_length;
    // File index 0 is a valid index, so the declaration's line decides whether there is a file to
    // look up.
    if (debug.decl_line > 0) out->decl_file = FileName(program, debug.decl_file);
    out->decl_line = debug.decl_line;
    out->decl_column = debug.decl_column;
  }
  return 1;
}
