// The assembler's state and its internal operations, shared by the files of
// the assembler only. One tv_asm_state lives in the compiler's arena for one
// assembly: the code under construction, the modules, the connections that
// the interface graph reads, the labels and slots, the slots' initial values
// and the jumps still to resolve.
#pragma once

#include <cstdint>

#include "audio_engine/codegen/tv_graph.h"
#include "audio_engine/runtime/tv_program.h"

struct tv_compiler;
struct tv_instruction;
struct tv_token;

// Room of the code buffer and the number of records an assembly may use: the
// rest is kept for the closing of the last routine and the lone ret.
inline constexpr std::uint32_t TV_ASM_CODE_ROOM = 0x20000;
inline constexpr std::uint32_t TV_ASM_CODE_LIMIT = 0x1FFFC;
inline constexpr std::int32_t TV_ASM_MAX_MODULES = 256;
inline constexpr std::int32_t TV_ASM_MAX_CONNECTIONS = 256;
inline constexpr std::int32_t TV_ASM_MAX_SYMBOLS = 256;  // labels and slots together
inline constexpr std::int32_t TV_ASM_MAX_INITS = 256;
inline constexpr std::int32_t TV_ASM_MAX_JUMPS = 512;
// Routine number of the master block (module routines use their index).
inline constexpr std::int32_t TV_ASM_MASTER = TV_ASM_FROM_MASTER;
// First data address after the host block.
inline constexpr std::uint32_t TV_ASM_DATA_START = 1412;
// Each module's stack, the master's stack, and the memory beyond the data.
inline constexpr std::uint32_t TV_ASM_STACK_SIZE = 8192;
inline constexpr std::uint32_t TV_ASM_MEMORY_SLACK = 8256;
// The assembler's scratch registers.
inline constexpr std::uint8_t TV_ASM_SCRATCH = 15;

struct tv_asm_module {
  const char* name;       // interned
  const char* type_name;  // interned, or null
  std::uint32_t line;     // of the .module directive
  std::uint32_t has_entry;
  tv_module_instance instance;  // entry, loop, this, locals base, stack base, frame, stack and type size
};

// A label (label >= 0, offset -1) or a slot (label -1, offset >= 0).
struct tv_asm_symbol {
  const char* name;  // interned
  std::int32_t label;
  std::int32_t offset;
  std::uint32_t is_float;
  std::int32_t routine;  // module index, or TV_ASM_MASTER
};

struct tv_asm_init {
  std::int32_t module;
  std::uint32_t offset;
  std::uint32_t is_float;
  float value;
};

struct tv_asm_jump {
  std::uint32_t instruction;
  const char* label;  // interned
  std::int32_t routine;
  std::uint32_t line;  // of the jmp statement
};

struct tv_asm_state {
  tv_compiler* ctx;
  tv_program* program;  // receives the master entry and flag as soon as a master opens
  const char* file;     // the main source name
  // Code.
  tv_instruction* code;  // in the arena, grown as statements fill it
  std::uint32_t count;
  std::uint32_t code_capacity;  // slots of `code`, at most TV_ASM_CODE_ROOM
  // Modules.
  tv_asm_module modules[TV_ASM_MAX_MODULES];
  std::int32_t module_count;
  // Connections (read by the interface graph).
  tv_asm_connection connections[TV_ASM_MAX_CONNECTIONS];
  std::int32_t connection_count;
  // Labels and slots.
  tv_asm_symbol symbols[TV_ASM_MAX_SYMBOLS];
  std::int32_t symbol_count;
  // Slot initial values.
  tv_asm_init inits[TV_ASM_MAX_INITS];
  std::int32_t init_count;
  // Jumps to resolve at the end.
  tv_asm_jump jumps[TV_ASM_MAX_JUMPS];
  std::int32_t jump_count;
  // Current routine and data layout.
  std::uint32_t in_master;
  std::uint32_t master_line;
  std::int32_t module;  // current module, -1 none
  std::uint32_t locals_size;
  std::uint32_t data_counter;
  // Token cursor and the line of the statement being read.
  std::int32_t cursor;
  std::uint32_t statement_line;
};

// What an operand names.
enum tv_asm_operand_kind : std::uint32_t {
  TV_ASM_OPERAND_REGISTER = 0,  // a float register
  TV_ASM_OPERAND_CONSTANT = 1,
  TV_ASM_OPERAND_THIS = 2,    // this.v: the current module's own output
  TV_ASM_OPERAND_MODULE = 3,  // NAME.v: another module's output
};

struct tv_asm_operand_value {
  std::uint32_t kind;  // tv_asm_operand_kind
  std::uint32_t reg;   // float register
  float value;         // constant
  std::int32_t module;  // module read
};

// Tokens.
const tv_token* tv_asm_token(const tv_asm_state* s, std::int32_t ahead);
void tv_asm_advance(tv_asm_state* s);
bool tv_asm_is_punct(const tv_token* t, const char* text);
bool tv_asm_is_word(const tv_token* t, const char* text);
// Register number of an identifier written as "f" or "i" and decimal digits
// whose value never exceeds 15 when read left to right (so f015 is f15 and
// f16 is a plain name); *kind receives 'f' or 'i'. -1 for any other token.
std::int32_t tv_asm_register(const tv_token* t, char* kind);

// Routine number of the current routine: the module index, or TV_ASM_MASTER.
std::int32_t tv_asm_routine(const tv_asm_state* s);

// Reading the text.
void tv_asm_directive(tv_asm_state* s);
void tv_asm_statement(tv_asm_state* s);
void tv_asm_close_routine(tv_asm_state* s);
// Each returns 0 after reading its part, 1 after reporting an error.
int tv_asm_operand(tv_asm_state* s, tv_asm_operand_value* out);
int tv_asm_number(tv_asm_state* s, float* out);
int tv_asm_expression(tv_asm_state* s, const tv_token* target, std::uint32_t reg);
int tv_asm_oscillator(tv_asm_state* s, std::uint32_t builtin);
// Loads an operand into the float register d.
void tv_asm_load(tv_asm_state* s, const tv_asm_operand_value* operand, std::uint32_t d);

// Appends an instruction and returns its index; -1 when the code is full
// ("code too large" is reported unless an error came before).
std::int32_t tv_asm_emit(tv_asm_state* s, std::uint8_t op, std::uint8_t rd, std::uint8_t ra, std::uint8_t rb,
                         std::int32_t imm);
// Records a connection of the current routine; silently dropped once the
// table is full.
void tv_asm_connect(tv_asm_state* s, std::int32_t module, const char* port, std::int32_t channel);

// Look-ups by interned name: an index, or -1.
std::int32_t tv_asm_find_module(const tv_asm_state* s, const char* name);
std::int32_t tv_asm_find_slot(const tv_asm_state* s, std::int32_t module, const char* name);
std::int32_t tv_asm_find_label(const tv_asm_state* s, std::int32_t routine, const char* name);
