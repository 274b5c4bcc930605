// The code generator's working parts: the per-routine state, the register
// file conventions, the instruction emitter, routine frames, the calling
// convention, loop fix-ups, and the lowering of expressions and statements.
//
// Registers: i0..i11 and f0..f11 are temporaries, allocated lowest-free-first,
// and carry call arguments by kind (i0 / f0 the result); i12 and i13 hold the
// counter and length of a `sustain` (i12 is also the address register of the
// parameter stores in a function prologue); i14 is the frame pointer of
// functions and the master; i15 and f15 are scratch.
#pragma once

#include <cstdint>

struct tv_compiler;
struct tv_function_def;
struct tv_local;
struct tv_module_def;
struct tv_node;
struct tv_type;

inline constexpr std::uint32_t TV_CODE_CAPACITY = 0x20000;
inline constexpr int TV_TEMP_REGISTERS = 12;    // i0..i11, f0..f11
inline constexpr std::uint8_t TV_REG_COUNTER = 12;  // sustain counter; prologue address register
inline constexpr std::uint8_t TV_REG_LENGTH = 13;   // sustain length
inline constexpr std::uint8_t TV_REG_FRAME = 14;
inline constexpr std::uint8_t TV_REG_SCRATCH = 15;
inline constexpr int TV_MAX_LOOP_DEPTH = 32;
inline constexpr int TV_MAX_LOOP_JUMPS = 64;
inline constexpr int TV_MAX_CALL_REGISTERS = 12;  // arguments of one kind
inline constexpr int TV_MAX_RECORDED_ARGS = 16;   // of one kind, recorded before the limit check
// A call instruction whose immediate carries this bit calls a function of the
// module (its index in the low bits, patched once the function is placed).
inline constexpr std::int32_t TV_FUNCTION_TAG = 0x40000000;
// A register number as an instruction operand.
inline std::uint8_t TvReg(std::uint32_t reg) { return static_cast<std::uint8_t>(reg); }

// The break and continue jumps of one open loop, patched when it closes.
struct tv_loop_fixups {
  std::uint32_t breaks[TV_MAX_LOOP_JUMPS];
  std::int32_t break_count;
  std::uint32_t continues[TV_MAX_LOOP_JUMPS];
  std::int32_t continue_count;
};

// One routine being generated; lives on the stack of tv_codegen.
struct tv_codegen_state {
  tv_compiler* ctx;
  std::uint32_t int_busy;    // bit k: ik holds a live value (k < 12)
  std::uint32_t float_busy;  // the same for fk
  std::int32_t module;       // -1 outside a module
  std::int32_t function;     // -1 outside a function
  std::uint32_t master;      // 1 while generating the master block
  tv_local* locals;
  std::int32_t local_count;
  std::uint32_t module_locals_base;  // absolute address of the current module's locals
  std::uint32_t frame_relative;      // 1: locals live in the frame at i14 (functions, master)
  tv_loop_fixups loops[TV_MAX_LOOP_DEPTH];
  std::int32_t loop_depth;
  std::uint32_t discard;  // the next expression's value is not used
  // The source line of the innermost expression being lowered, or else of the
  // statement lowered last (0 before the first): where running out of
  // registers is reported.
  std::uint32_t line;
};

enum tv_value_kind : std::uint32_t {
  TV_VALUE_INT = 0,
  TV_VALUE_FLOAT = 1,
};

// Where an expression's value is: a register of one file.
struct tv_value {
  std::uint32_t kind;  // tv_value_kind
  std::uint32_t reg;
};

// Where an lvalue lives: base register (a temporary, 14, or 255 for an
// absolute address) and offset; loads and stores use ra = base, imm = offset.
struct tv_address {
  std::uint32_t base;
  std::uint32_t offset;
};

// What a call instruction runs: `call` of a function index (replaced by its
// entry at the end of generation) or `svc` of a built-in number.
struct tv_callee {
  std::uint8_t op;
  std::int32_t imm;
};

enum tv_result_kind : std::uint32_t {
  TV_RESULT_INT = 0,
  TV_RESULT_FLOAT = 1,
  TV_RESULT_VOID = 2,
};

// Emitter: appends one instruction and its zeroed debug record; returns its
// index (0, after "code too large", when the code is full).
std::uint32_t tv_emit(tv_codegen_state* s, std::uint8_t op, std::uint8_t rd, std::uint8_t ra, std::uint8_t rb,
                      std::int32_t imm, std::uint32_t line);
std::uint32_t tv_here(const tv_codegen_state* s);
// Writes the target of a jump emitted with imm 0.
void tv_patch(tv_codegen_state* s, std::uint32_t index, std::uint32_t target);

// Registers.
std::uint32_t tv_alloc_int(tv_codegen_state* s);
std::uint32_t tv_alloc_float(tv_codegen_state* s);
void tv_free_int(tv_codegen_state* s, std::uint32_t reg);
void tv_free_float(tv_codegen_state* s, std::uint32_t reg);
void tv_free_value(tv_codegen_state* s, tv_value value);
tv_value tv_new_value(tv_codegen_state* s, std::uint32_t kind);

// Routines.
void tv_gen_function(tv_codegen_state* s, std::int32_t function);
void tv_gen_module(tv_codegen_state* s, std::int32_t module);
void tv_gen_master(tv_codegen_state* s);

// Calling convention. tv_emit_call saves the argument registers that were
// busy at the start of the call, moves the arguments into place, calls,
// takes the result into the lowest free register and restores what it saved.
tv_value tv_gen_call(tv_codegen_state* s, const tv_node* call);
tv_value tv_emit_call(tv_codegen_state* s, tv_callee callee, const std::uint32_t* int_args, int int_count,
                      const std::uint32_t* float_args, int float_count, std::uint32_t result_kind,
                      std::uint32_t int_busy, std::uint32_t float_busy, std::uint32_t line, std::uint32_t column);
void tv_move_args(tv_codegen_state* s, const std::uint32_t* sources, int count, int is_float, std::uint8_t scratch,
                  std::uint32_t line);

// Loops: 1 when pushed, 0 after "loops are nested too deeply".
int tv_loop_push(tv_codegen_state* s, std::uint32_t line);
void tv_loop_pop(tv_codegen_state* s, std::uint32_t continue_target, std::uint32_t break_target);

// Expressions.
tv_value tv_gen_expr(tv_codegen_state* s, const tv_node* node);
tv_address tv_gen_address(tv_codegen_state* s, const tv_node* node);
void tv_gen_symbol_address(tv_codegen_state* s, const tv_node* node, std::uint32_t reg);
// The address of a local (its static address, its place in the module, or its frame slot).
tv_address tv_local_address(const tv_codegen_state* s, const tv_local* local);
// Loads the address of a local into a register.
void tv_local_symbol_address(tv_codegen_state* s, const tv_local* local, std::uint32_t reg, std::uint32_t line);
std::uint32_t tv_gen_cond(tv_codegen_state* s, tv_value value, std::uint32_t line);
tv_value tv_to_int(tv_codegen_state* s, tv_value value, std::uint32_t line);
tv_value tv_to_float(tv_codegen_state* s, tv_value value, std::uint32_t line);
tv_value tv_to_type(tv_codegen_state* s, tv_value value, const tv_type* type, std::uint32_t line);
tv_value tv_gen_load(tv_codegen_state* s, tv_address address, const tv_type* type, int keep_base, std::uint32_t line);
// Stores by the type (converting the value's kind first) and frees the value
// and a temporary base; returns the register that was stored.
tv_value tv_gen_store(tv_codegen_state* s, tv_address address, tv_value value, const tv_type* type,
                      std::uint32_t line);
// Marks the last emitted instruction as the probe point of a named variable.
void tv_mark_probe(tv_codegen_state* s, std::uint32_t line, std::uint32_t column, const char* name, tv_value value);
// Probes an int or float target (a name, or a member, reached through index
// and brace nodes) with the value register; false when the target takes none.
bool tv_gen_probe(tv_codegen_state* s, const tv_node* target, tv_value value);
// A copy of a value in a fresh register of its kind.
tv_value tv_gen_copy(tv_codegen_state* s, tv_value value, std::uint32_t line);
// An address in one integer register: li of an absolute address, lea from
// the frame pointer, or a temporary base itself (with its offset added).
std::uint32_t tv_gen_in_register(tv_codegen_state* s, tv_address address, std::uint32_t line);
// The base register of an element access: an array's address, or a pointer's value.
std::uint32_t tv_gen_array_base(tv_codegen_state* s, const tv_node* object, std::uint32_t line);
// The imm of the array forms for indexing an object of this type: element
// size in the high 16 bits (4 when it has none), array length in the low 16
// bits (0, no check, for a pointer).
std::int32_t tv_gen_array_descriptor(tv_compiler* ctx, const tv_type* object);

// Statements.
std::uint32_t tv_gen_frames(tv_codegen_state* s, const tv_node* expr, std::uint32_t unit, std::uint32_t line);
void tv_gen_stmt(tv_codegen_state* s, const tv_node* stmt);
