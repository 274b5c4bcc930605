// The Sonel checker. After a clean parse it completes the context's tables so
// that the code generator needs no further decisions: host structures and
// built-in names, struct layout, module parents, suspension and
// written-parameter analysis, locals and frames, the memory map from address
// 1412 on, initial data from constant initializers, and the check of every
// body (scopes, types, bindings, output-write rules and calls).
#pragma once

#include <cstdint>

struct tv_compiler;
struct tv_function_def;
struct tv_local;
struct tv_node;
struct tv_type;
struct tv_builtin;

// Host structures and built-in names are registered only below this many structs.
inline constexpr std::int32_t TV_HOST_STRUCT_LIMIT = 76;
// The program's own data starts right after the host block.
inline constexpr std::uint32_t TV_DATA_START = 1412;
// Every concrete module has a stack of this many bytes after its locals.
inline constexpr std::uint32_t TV_MODULE_STACK = 8192;
// Reserved after the last data item (the master's stack and a margin).
inline constexpr std::uint32_t TV_DATA_RESERVE = 8448;
inline constexpr std::uint32_t TV_MAX_MODULE_FRAME = 0x80000;
// The array forms of the bytecode carry an element count and a stride in 16
// bits each; an array beyond either cannot be indexed and is refused.
inline constexpr std::uint32_t TV_MAX_ARRAY_COUNT = 65535;
inline constexpr std::uint32_t TV_MAX_ARRAY_STRIDE = 65535;
inline constexpr int TV_MAX_CONST_DEPTH = 64;
inline constexpr int TV_MAX_INIT_DEPTH = 16;
inline constexpr std::int32_t TV_MAX_SCOPE = 256;

// Origin of an expression (see tv_node::origin).
enum tv_origin : std::uint32_t {
  TV_ORIGIN_NONE = 0,
  TV_ORIGIN_OWN_OUTPUT = 1,    // an output the current routine may write
  TV_ORIGIN_OTHER_OUTPUT = 2,  // another module's output seen from inside a module
};

// The value of a constant expression.
struct tv_const {
  std::uint32_t is_float;
  std::int32_t int_value;
  float float_value;
};

// The locals visible at a point of a routine, innermost last.
struct tv_scope {
  tv_local* locals;  // the routine's locals table
  std::int32_t visible[TV_MAX_SCOPE];
  std::int32_t count;
};

// Runs every step; returns the error flag.
int tv_check(tv_compiler* ctx);

// Built-in structures and names.
void tv_register_host(tv_compiler* ctx);
// Lays out every struct again (fields from offset 0, each rounded up to 4).
void tv_layout_structs(tv_compiler* ctx);

// Appends the declarations of a body to a routine's locals. *error is set
// (and "too many locals" reported once) when the table is full.
void tv_collect_locals(tv_compiler* ctx, tv_node* stmt, tv_local* locals, std::int32_t* count, std::uint64_t* offset,
                       int module_flag, int* error);

// Suspension: a statement yields, waits or sustains, directly or through a
// call of a function whose suspends flag is set.
int tv_stmt_suspends(const tv_compiler* ctx, const tv_node* stmt);
int tv_expr_calls_suspending(const tv_compiler* ctx, const tv_node* expr);
// Written parameters: sets the bit of every parameter of `fn` that the body
// assigns through; returns whether a bit was added.
int tv_mark_written_params(const tv_compiler* ctx, const tv_node* stmt, tv_function_def* fn);
int tv_mark_written_params_expr(const tv_compiler* ctx, const tv_node* expr, tv_function_def* fn);

// Refuses an array that the bytecode's array descriptor cannot describe
// (count or element stride above 65535), naming it; returns 0 when it fits.
int tv_check_array_limits(tv_compiler* ctx, const tv_type* type, const char* name, std::uint32_t line,
                          std::uint32_t column);

// Constants.
std::int32_t tv_named_int(const char* name);  // -1 when no such constant
int tv_named_float(const char* name, float* out);
int tv_const_eval(const tv_compiler* ctx, const tv_node* expr, tv_const* out, int depth);
int tv_const_call(const tv_compiler* ctx, const tv_node* call, tv_const* out, int depth);
float tv_const_as_float(const tv_const* value);
void tv_const_set_float(tv_const* value, float f);
void tv_const_set_int(tv_const* value, std::int32_t i);
// A float truncated toward zero, saturated at the int range (NaN gives 0).
std::int32_t tv_float_to_int(float value);
// Writes a constant initializer into `size` bytes at `dest` (the bytes of an
// object of `type`); writes never leave those bytes.
void tv_fill_initial(tv_compiler* ctx, const tv_node* init, tv_type* type, std::uint8_t* dest, std::uint64_t size,
                     int depth);

// Body checks.
void tv_check_stmt(tv_compiler* ctx, tv_node* stmt, tv_scope* scope, std::int32_t module, int master);
void tv_check_expr(tv_compiler* ctx, tv_node* expr, tv_scope* scope, std::int32_t module, int master);
void tv_check_call(tv_compiler* ctx, tv_node* call, tv_scope* scope, std::int32_t module, int master);
void tv_check_builtin_call(tv_compiler* ctx, tv_node* call, const char* name, const tv_builtin* row);
const char* tv_ordinal(int index);
tv_local* tv_scope_find(const tv_scope* scope, const char* name);
void tv_scope_push(tv_scope* scope, std::int32_t local);
// Offset of a field (or of a channel alias such as channel1) and its type; -1.
std::int32_t tv_struct_field(tv_compiler* ctx, std::int32_t struct_index, const char* name, tv_type** out_type);
// Turns a node into an integer literal (sizeof, array lengths, named constants).
void tv_fold_to_int(tv_compiler* ctx, tv_node* expr, std::int32_t value);

// Small utilities.
bool tv_type_points_to(const tv_type* type, std::uint32_t kind);
std::uint64_t tv_round4(std::uint64_t value);
bool tv_is_suspending_kind(std::uint32_t stmt_kind);
