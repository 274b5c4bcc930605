// The compiler context: one zero-filled record per compilation that holds
// every table of that compilation, its arena and its interned names, and the
// services every stage uses (arena, interning, diagnostics, types, table
// look-ups). Nothing outlives the compilation: the context is created and
// freed by the driver, and the returned program owns heap copies of whatever
// it keeps.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "audio_engine/compiler/tv_node.h"

struct tv_diagnostic;
struct tv_instruction;
struct tv_debug_record;
struct tv_token;
struct tv_prelude;

// Fixed table sizes of one compilation.
inline constexpr int TV_MAX_STRUCTS = 80;  // five of them built in
inline constexpr int TV_MAX_FIELDS = 48;   // per struct
inline constexpr int TV_MAX_FUNCTIONS = 384;
inline constexpr int TV_MAX_GLOBALS = 512;
inline constexpr int TV_MAX_MODULE_DEFS = 256;
inline constexpr int TV_MAX_FUNCTION_PARAMS = 16;
inline constexpr int TV_MAX_LOCALS = 256;  // per routine, parameters included
inline constexpr int TV_MAX_DECLS = 1024;
inline constexpr int TV_MAX_ONCE = 128;
inline constexpr int TV_MAX_DEFINES = 128;
inline constexpr int TV_MAX_TOKENS = 0x40000;
inline constexpr int TV_NAME_BUCKETS = 4096;

// No type and no block of program data may need more bytes than this. Sizes
// are computed in 64 bits and checked against it, so addresses, offsets and
// sizes stay well inside the signed 32-bit immediates of the bytecode and a
// sum of a few of them cannot wrap.
inline constexpr std::uint32_t TV_MAX_DATA_SIZE = 0x40000000u;

// One block of the arena; the data follows the header.
struct tv_arena_block {
  tv_arena_block* next;
  std::uint64_t used;
  std::uint64_t capacity;
};

// One interned string.
struct tv_name {
  const char* text;  // NUL-terminated copy in the arena
  std::uint32_t length;
  tv_name* next;  // next entry of the bucket
};

// One line-map entry: combined lines from `first_line` on come from `file`,
// starting at `file_line`.
struct tv_line_seg {
  std::uint32_t first_line;
  const char* file;  // interned
  std::uint32_t file_line;
};

enum tv_type_kind : std::uint32_t {
  TV_TYPE_VOID = 0,
  TV_TYPE_INT = 1,
  TV_TYPE_FLOAT = 2,
  TV_TYPE_CLIP = 3,
  TV_TYPE_STRUCT = 4,
  TV_TYPE_POINTER = 5,
  TV_TYPE_ARRAY = 6,
};

// A type, taken from the arena and shared freely. int, float, void and clip
// are single records in the keyword table; the other kinds are new records.
struct tv_type {
  std::uint32_t kind;         // tv_type_kind
  std::uint32_t is_const;     // a read-only pointer
  tv_type* element;           // pointer and array
  std::uint32_t count;        // array
  std::int32_t struct_index;  // struct: index into the struct table
  std::uint32_t size;         // filled by tv_type_layout
  std::uint32_t align;        // 0 until laid out
  std::uint32_t too_large;    // set once "type is too large" was reported for it
};

struct tv_field {
  const char* name;  // interned
  tv_type* type;
  std::uint32_t offset;
};

struct tv_struct_def {
  const char* name;  // interned
  tv_field fields[TV_MAX_FIELDS];
  std::int32_t field_count;
  std::uint32_t size;
  std::uint32_t defined;  // 1 once a body was seen
  std::uint32_t line;     // of the name in its first declaration (0 for the built-in structs)
  std::uint32_t column;
};

// A parameter or declared local of a function, a module or the master block.
struct tv_local {
  std::uint32_t scope_start;  // instruction indexes
  std::uint32_t scope_end;
  const char* name;
  tv_type* type;
  std::uint32_t offset;  // in the frame, or from the module's locals base
  std::uint32_t is_static;
  std::uint32_t is_param;
  std::int32_t guard_offset;    // -1, or the one-time-initialisation word of a module's static local
  std::int32_t static_address;  // -1, or the data address of a function's or the master's static local
  std::uint8_t* initial;        // arena bytes for a static with an initializer
  tv_node* init;                // initializer expression
  std::uint32_t line;
  std::uint32_t column;
};

struct tv_function_def {
  const char* name;
  tv_type* return_type;
  tv_type* param_types[TV_MAX_FUNCTION_PARAMS];
  const char* param_names[TV_MAX_FUNCTION_PARAMS];  // null for an unnamed parameter
  std::uint32_t param_lines[TV_MAX_FUNCTION_PARAMS];
  std::uint32_t param_columns[TV_MAX_FUNCTION_PARAMS];
  std::int32_t param_count;
  std::uint32_t is_static;
  std::uint32_t suspends;        // yields, waits or sustains, directly or through a call
  std::uint32_t written_params;  // bit k: the body assigns through parameter k
  tv_node* body;                 // null for a prototype
  tv_local* locals;  // local_count rows in the arena, set when the checker collects them
  std::int32_t local_count;
  std::uint32_t frame_size;
  std::uint32_t entry;  // instruction index
  std::uint32_t has_body;
  std::uint32_t line;
  std::uint32_t column;
  const char* file;  // the main file name
};

enum tv_storage : std::uint32_t {
  TV_STORAGE_PLAIN = 0,  // also `shared`
  TV_STORAGE_PARAM = 1,
  TV_STORAGE_PERSIST = 2,
  TV_STORAGE_STATIC_SCORE = 3,
};

struct tv_global_def {
  const char* name;
  tv_type* type;
  std::uint32_t storage;  // tv_storage
  std::uint32_t address;  // data address
  std::uint32_t is_clip;
  std::uint32_t clip_wrap;    // 0 clamp, 1 repeat, 2 mirror, 3 zero
  std::uint32_t clip_filter;  // 0 nearest, 1 linear, 2 cubic
  const char* clip_text;
  tv_node* init;
  std::uint8_t* initial;  // arena bytes
  std::uint32_t initial_size;
  std::uint32_t is_static;
  std::uint32_t is_const_ref;  // stands for a host structure at its fixed address
  std::uint32_t line;          // of the name
  std::uint32_t column;
  std::uint32_t is_score;
  std::uint32_t decl_line;  // of the declaration's first token
  std::uint32_t decl_column;
};

struct tv_module_def {
  const char* name;
  std::uint32_t output_struct;
  std::uint32_t is_abstract;
  std::int32_t parent;      // -1 none
  const char* parent_name;  // interned or null
  tv_node* body;
  std::uint32_t this_address;
  std::uint32_t locals_base;
  std::uint32_t stack_base;
  std::uint32_t frame_size;
  std::uint32_t entry;
  std::uint32_t loop;
  tv_local* locals;  // local_count rows in the arena, set when the checker collects them
  std::int32_t local_count;
  std::uint32_t concrete;
  std::uint32_t instance_number;
  std::uint32_t has_body;
  std::uint32_t line;
  std::uint32_t column;
  const char* file;
};

enum tv_decl_kind : std::uint32_t {
  TV_DECL_GLOBAL = 1,
  TV_DECL_FUNCTION = 2,
  TV_DECL_MODULE = 3,
  TV_DECL_MASTER = 4,
};

// One entry of the declaration order.
struct tv_decl {
  std::uint32_t kind;  // tv_decl_kind
  tv_global_def* global;
  tv_function_def* function;
  tv_module_def* module;
  tv_node* master_body;
  std::uint32_t line;
  std::uint32_t column;
};

// The reserved words, interned in this order into the keyword table.
enum tv_keyword : int {
  TV_KW_MODULE,
  TV_KW_ABSTRACT,
  TV_KW_WAIT,
  TV_KW_YIELD,
  TV_KW_SUSTAIN,
  TV_KW_THIS,
  TV_KW_MASTER,
  TV_KW_MAIN,
  TV_KW_SHARED,
  TV_KW_PARAM,
  TV_KW_PERSIST,
  TV_KW_CLIP,
  TV_KW_STRUCT,
  TV_KW_INT,
  TV_KW_FLOAT,
  TV_KW_VOID,
  TV_KW_STATIC,
  TV_KW_IF,
  TV_KW_ELSE,
  TV_KW_WHILE,
  TV_KW_FOR,
  TV_KW_RETURN,
  TV_KW_BREAK,
  TV_KW_CONTINUE,
  TV_KW_CONST,
  TV_KW_SIZEOF,
  TV_KW_TRUE,
  TV_KW_FALSE,
  TV_KW_SCORE,
  TV_KW_NOTE,
  TV_KW_COUNT
};

struct tv_keyword_table {
  tv_type int_type;  // the shared scalar type records
  tv_type float_type;
  tv_type void_type;
  tv_type clip_type;
  const char* words[TV_KW_COUNT];  // interned, indexed by tv_keyword
};

struct tv_compiler {
  // Arena.
  tv_arena_block* arena_first;
  tv_arena_block* arena_current;
  // Interned names.
  tv_name* names[TV_NAME_BUCKETS];
  // Tokens (array taken from the arena, grown as the lexer fills it).
  tv_token* tokens;
  std::int32_t token_count;
  std::uint32_t token_capacity;
  std::int32_t cursor;
  std::int32_t nest_depth;
  std::uint32_t nest_reported;
  // IC pin count; 0 for an ordinary program.
  std::int32_t ic_pin_count;
  // Diagnostic sink.
  tv_diagnostic* diags;
  std::int32_t diag_count;
  std::int32_t diag_capacity;
  std::uint32_t error;  // set by every error, stored or not
  // Files.
  const char* main_file;    // interned; "<input>" when the caller gave none
  const char* include_dir;  // the caller's string, or null
  // Text read for the built-in "music" header: the built-in library, set by
  // tv_compiler_new; a caller (a test) may point it at its own text before
  // preprocessing.
  const char* music_library;
  // The built-in headers already read in (tv_prelude.h), or null when this
  // context reads them itself.
  const tv_prelude* prelude;
  // Once list (array taken from the arena on first use).
  const char** once;
  std::int32_t once_count;
  // Line map.
  tv_line_seg* line_map;
  std::int32_t line_map_count;
  std::int32_t line_map_capacity;
  // Define list.
  const char* defines[TV_MAX_DEFINES];
  std::int32_t define_count;
  // Declaration order (array taken from the arena on first use).
  tv_decl* decls;
  std::int32_t decl_count;
  // Tables.
  tv_struct_def structs[TV_MAX_STRUCTS];
  std::int32_t struct_count;
  tv_function_def functions[TV_MAX_FUNCTIONS];
  std::int32_t function_count;
  tv_global_def globals[TV_MAX_GLOBALS];
  std::int32_t global_count;
  tv_module_def modules[TV_MAX_MODULE_DEFS];
  std::int32_t module_count;
  // Master block.
  tv_node* master_body;  // null when the program has none
  std::uint32_t master_line;
  tv_local master_locals[TV_MAX_LOCALS];
  std::int32_t master_local_count;
  std::uint32_t master_frame_size;
  // Code generation.
  tv_instruction* code;
  tv_debug_record* debug;
  std::uint32_t instruction_count;
  std::uint32_t code_capacity;   // slots of `code`, grown as the emitter fills it
  std::uint32_t debug_capacity;  // slots of `debug`, kept in step with `code`
  // Bytes of instance memory that the program's data needs.
  std::uint32_t data_size;
  tv_keyword_table keywords;
  std::int32_t note_index;  // -1 until `Note` is registered
  // Bookkeeping of the context's own limits.
  std::int32_t include_depth;   // files being preprocessed inside the main one
  std::uint64_t include_bytes;  // bytes read from include files so far
  std::uint32_t out_of_memory;  // "out of memory" was reported
  std::int32_t chain_depth;     // open operator-chain links of the parser
  tv_node spare_node;           // handed out by the node makers when memory fails
};

// Context life cycle (the driver's; tests and tools use it to run single stages).
// Returns null when the record cannot be allocated. The keyword table and the
// built-in `Note` struct are set up.
tv_compiler* tv_compiler_new(std::int32_t pin_count, tv_diagnostic* diagnostics, int capacity, const char* name,
                             const char* include_dir);
// The same, starting with the interned names of `names_from` (null: none),
// which must stay unchanged while the new context lives: names it interns
// answer with that context's pointers.
tv_compiler* tv_compiler_new_sharing_names(const tv_compiler* names_from, std::int32_t pin_count,
                                           tv_diagnostic* diagnostics, int capacity, const char* name,
                                           const char* include_dir);
void tv_compiler_free(tv_compiler* ctx);

// Arena: zero-filled memory aligned to 8 that lives until the compilation
// ends. Returns null (after reporting "out of memory" once) when the system
// refuses memory.
void* tv_arena_alloc(tv_compiler* ctx, std::size_t size);
void tv_arena_free_all(tv_compiler* ctx);
char* tv_arena_strndup(tv_compiler* ctx, const char* bytes, std::size_t count);
// Room for one more element in an arena array that holds `count` elements
// in `*capacity` slots, for arrays that may hold up to `limit` elements
// (count < limit): a full array moves to a new carve of twice the slots (at
// least 256, at most `limit`) and *capacity grows; the old carve stays in
// the arena. Returns the array (zero-filled past `count`, like every carve),
// or null when the arena failed. Tables grow this way instead of taking
// their largest size up front, which most compilations never come near.
void* tv_arena_room(tv_compiler* ctx, void* array, std::size_t element_size, std::uint32_t count,
                    std::uint32_t* capacity, std::uint32_t limit);
// Test seam: while set, the calling thread's arenas get no new block, as when
// the system refuses memory; requests that still fit in a block already taken
// are served.
void tv_testing_refuse_arena_blocks(bool refuse);
// Test seam: the bytes of arena blocks the calling thread keeps for its next
// compilation.
std::uint64_t tv_testing_kept_arena_bytes();

// Interning: equal strings give the same pointer. A negative length means up
// to the NUL; a null text gives null.
const char* tv_intern(tv_compiler* ctx, const char* text);
const char* tv_intern_len(tv_compiler* ctx, const char* bytes, std::int32_t length);
std::uint32_t tv_fnv1a(const void* bytes, std::int32_t length);

// Diagnostics at a line of the combined text. Each sets the error flag; the
// record is stored while the caller's array has room.
void tv_error_at(tv_compiler* ctx, std::uint32_t line, std::uint32_t column, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void tv_error_token(tv_compiler* ctx, const tv_token* token, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void tv_verror(tv_compiler* ctx, std::uint32_t line, std::uint32_t column, const char* format, va_list args);
// File name and file line of a combined line (the main file and the line
// itself when no line-map segment covers it).
const char* tv_source_position(const tv_compiler* ctx, std::uint32_t line, std::int32_t* file_line);

// Table look-ups by interned name: the index, or -1.
std::int32_t tv_find_function(const tv_compiler* ctx, const char* name);
std::int32_t tv_find_global(const tv_compiler* ctx, const char* name);
std::int32_t tv_find_module(const tv_compiler* ctx, const char* name);
std::int32_t tv_find_struct(const tv_compiler* ctx, const char* name);

// Types. The makers return null only when the arena fails.
tv_type* tv_type_new(tv_compiler* ctx, std::uint32_t kind);
tv_type* tv_type_pointer(tv_compiler* ctx, tv_type* element, std::uint32_t is_const);
tv_type* tv_type_array(tv_compiler* ctx, tv_type* element, std::uint32_t count);  // laid out at once
void tv_type_layout(tv_compiler* ctx, tv_type* type);
std::uint32_t tv_type_size(tv_compiler* ctx, tv_type* type);
bool tv_type_equal(const tv_type* a, const tv_type* b);
bool tv_type_is_int(const tv_type* type);
bool tv_type_is_float(const tv_type* type);
bool tv_type_is_number(const tv_type* type);
bool tv_type_is_indexable(const tv_type* type);
bool tv_type_is_void(const tv_type* type);
// A size computed in 64 bits, checked: above TV_MAX_DATA_SIZE it reports
// "type is too large" at the position and gives TV_MAX_DATA_SIZE.
std::uint32_t tv_check_size(tv_compiler* ctx, std::uint64_t size, std::uint32_t line, std::uint32_t column);

// The keyword table and the built-in `Note` struct (struct 0).
void tv_init_keywords(tv_compiler* ctx);
void tv_register_note(tv_compiler* ctx);

// File utilities of the include search. Only regular files open: a FIFO, a
// device or a folder counts as absent. Paths are UTF-8.
std::FILE* tv_open_file(const char* path, const char* mode);
bool tv_file_exists(const char* path);
// The whole file as a NUL-terminated arena copy, or null (also for a file
// above TV_MAX_INCLUDE_SIZE bytes).
char* tv_read_file(tv_compiler* ctx, const char* path, std::size_t* out_size);
inline constexpr std::uint64_t TV_MAX_INCLUDE_SIZE = 16u << 20;
// Both return false when the result had to be cut to fit the buffer.
bool tv_dirname(const char* path, char* out, std::size_t size);
bool tv_path_join(char* out, std::size_t size, const char* directory, const char* name);
// True when `path`, with every link in it followed, names something inside
// `directory` (resolved the same way; "" is the current folder); false when
// either cannot be resolved.
bool tv_path_inside(const char* directory, const char* path);

// Small string helpers.
char* tv_strdup(const char* text);  // heap copy; null for null or when memory fails
bool tv_ends_with(const char* text, const char* suffix);
