// The source map of a program: the file and line of every instruction, the
// debug records' declaration lines in their files, the table of file names
// and the routine table that names each entry point. The routine table is
// sorted by entry so that a listing finds the routine of a call target.
#include <cstdlib>
#include <cstring>

#include "audio_engine/codegen/tv_codegen.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_program.h"

namespace {

// Translates the combined line numbers carried by instructions, debug records and definitions into
// file positions, and stores the results in the program. tv_build_source_map first runs
// tv_build_line_map, then frees the old routine table, counts the rows it needs, fills a new table
// and sorts it. File names met by the line map collect in program->files through tv_file_index,
// while routine rows hold copies of their own. The line map rewrites debug records in place, so
// decl_line must hold a combined line on entry. Indexes are 16-bit, so the file table stops at
// 65535 names.
constexpr std::int32_t kMaxFiles = 65535;

// Maps combined lines to file lines and file indexes, remembering the last
// file so that runs of instructions from one file cost no name comparison.
struct LineMapper {
  tv_compiler* ctx;
  tv_program* program;
  const char* last_file = nullptr;
  std::uint16_t last_index = 0;

  std::uint32_t Map(std::uint32_t line, std::uint16_t* file_index) {
    std::int32_t file_line = 0;
    const char* file = tv_source_position(ctx, line, &file_line);
    // This compares pointers, not text. An equal name at another address costs one more lookup,
    // and tv_file_index then finds the same index by its text.
    if (!last_file || file != last_file) {
      last_index = tv_file_index(program, file);
      last_file = file;
    }
    *file_index = last_index;
    return file_line > 0 ? static_cast<std::uint32_t>(file_line) : 0;
  }
};

struct RoutineBuilder {
  tv_compiler* ctx;
  tv_routine* table;
  std::int32_t count = 0;

  void Add(std::uint32_t entry, std::uint32_t kind, const char* name, std::uint32_t combined_line) {
    tv_routine& r = table[count++];
    r.entry = entry;
    r.kind = kind;
    r.name = tv_strdup(name ? name : "");
    if (combined_line > 0) {
      std::int32_t file_line = 0;
      r.file = tv_strdup(tv_source_position(ctx, combined_line, &file_line));
      r.line = file_line > 0 ? static_cast<std::uint32_t>(file_line) : 0;
    }
  }
};

enum : std::uint32_t { kFunctionRoutine = 0, kModuleRoutine = 1, kMasterRoutine = 2 };

}  // namespace

// Finds a name by its text or appends it. Zero is the first index and also the answer when there
// is no program, no memory or no room, so a caller cannot tell these apart.
std::uint16_t tv_file_index(tv_program* program, const char* name) {
  if (!program) return 0;
  if (!name) name = "";
  const std::int32_t count = program->files && program->file_count > 0 ? program->file_count : 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (program->files[i] && std::strcmp(program->files[i], name) == 0) return static_cast<std::uint16_t>(i);
  }
  if (count >= kMaxFiles) return 0;
  auto* grown = static_cast<char**>(std::realloc(program->files, sizeof(char*) * static_cast<std::size_t>(count + 1)));
  if (!grown) return 0;
  // Stored before the name is copied, because realloc may have released the old block. If the copy
  // then fails, file_count still covers just the filled slots.
  program->files = grown;
  char* copy = tv_strdup(name);
  if (!copy) return 0;
  grown[count] = copy;
  program->file_count = count + 1;
  return static_cast<std::uint16_t>(count);
}

void tv_build_line_map(tv_compiler* ctx, tv_program* program) {
  if (!ctx || !program) return;
  std::free(program->lines);
  std::free(program->line_files);
  const std::uint32_t n = program->code ? program->instruction_count : 0;
  // calloc of zero slots may return null, which the test below would take for a failure.
  const std::size_t slots = n > 0 ? n : 1;
  program->lines = static_cast<std::uint32_t*>(std::calloc(slots, sizeof(std::uint32_t)));
  program->line_files = static_cast<std::uint16_t*>(std::calloc(slots, sizeof(std::uint16_t)));
  if (!program->lines || !program->line_files) {
    std::free(program->lines);
    std::free(program->line_files);
    program->lines = nullptr;
    program->line_files = nullptr;
    return;
  }
  LineMapper mapper{ctx, program};
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t line = program->code[i].line;
    if (line > 0) program->lines[i] = mapper.Map(line, &program->line_files[i]);
    if (!program->debug || program->debug[i].decl_line == 0) continue;
    tv_debug_record& d = program->debug[i];
    std::uint16_t file = 0;
    d.decl_line = mapper.Map(d.decl_line, &file);
    d.decl_file = file;
  }
}

void tv_sort_routines(tv_program* program) {
  if (!program || !program->routines) return;
  tv_routine* r = program->routines;
  for (std::int32_t i = 1; i < program->routine_count; ++i) {
    const tv_routine moving = r[i];
    std::int32_t k = i;
    // The strict comparison keeps rows with equal entries in build order: functions, then modules,
    // then master. Entries 30, 10, 20 become 10, 30, 20 and then 10, 20, 30.
    while (k > 0 && r[k - 1].entry > moving.entry) {
      r[k] = r[k - 1];
      --k;
    }
    r[k] = moving;
  }
}

void tv_build_source_map(tv_compiler* ctx, tv_program* program) {
  if (!ctx || !program) return;
  tv_build_line_map(ctx, program);
  if (program->routines) {
    for (std::int32_t i = 0; i < program->routine_count; ++i) {
      std::free(program->routines[i].name);
      std::free(program->routines[i].file);
    }
    std::free(program->routines);
    program->routines = nullptr;
    program->routine_count = 0;
  }
  // One row is set aside for master. The two tests must match those that guard Add below: two
  // functions with bodies, one without and one non-abstract module give 1 + 2 + 1 = 4 rows.
  std::size_t capacity = 1;
  for (std::int32_t i = 0; i < ctx->function_count; ++i) capacity += ctx->functions[i].body ? 1 : 0;
  for (std::int32_t i = 0; i < ctx->module_count; ++i) capacity += ctx->modules[i].is_abstract ? 0 : 1;
  auto* table = static_cast<tv_routine*>(std::calloc(capacity, sizeof(tv_routine)));
  if (!table) return;
  RoutineBuilder b{ctx, table};
  for (std::int32_t i = 0; i < ctx->function_count; ++i) {
    const tv_function_def& fn = ctx->functions[i];
    if (fn.body) b.Add(fn.entry, kFunctionRoutine, fn.name, fn.line);
  }
  for (std::int32_t i = 0; i < ctx->module_count; ++i) {
    const tv_module_def& m = ctx->modules[i];
    if (!m.is_abstract) b.Add(m.entry, kModuleRoutine, m.name, m.line);
  }
  // Without a master block the entry is the lone ret, with no file and line 0.
  b.Add(program->master_entry, kMasterRoutine, "master", ctx->master_body ? ctx->master_line : 0);
  program->routines = table;
  program->routine_count = b.count;
  tv_sort_routines(program);
}
