// Register bytecode of the audio engine: the 16-byte instruction record, the
// 24-byte debug record, the opcode numbers, the interpreter entry points and
// the listing text of one instruction.
#pragma once

#include <cstdint>

struct tv_instance;
struct tv_context;
struct tv_program;

// One instruction, 16 bytes, little-endian.
struct tv_instruction {
  std::uint8_t op;  // opcode 0..67
  std::uint8_t rd;  // destination register
  std::uint8_t ra;  // first source; base register of the scalar memory ops (255 = no base)
  std::uint8_t rb;  // second source; the stored register of store / storef
  std::int32_t imm;  // constant, f32 bits, target, offset, built-in number, frame size or array descriptor
  std::uint32_t line;  // combined source line, 0 when none
  std::uint8_t probe;  // 1 = probe point
  std::uint8_t zero[3];
};
static_assert(sizeof(tv_instruction) == 16, "instruction records are 16 bytes");

// Debug record of one instruction; all zero for instructions that are not probe points.
struct tv_debug_record {
  std::uint32_t text_start;   // column of the probed name
  std::uint32_t text_length;  // length of the probed name; 0 = no probe
  std::uint32_t decl_line;    // 0 = unknown
  std::uint32_t decl_column;
  std::uint32_t decl_file;    // index into the program's file-name table
  std::uint8_t probe_reg;
  std::uint8_t probe_kind;    // TV_PROBE_* below
  std::uint8_t zero[2];
};
static_assert(sizeof(tv_debug_record) == 24, "debug records are 24 bytes");

enum : std::uint8_t {
  TV_PROBE_INT_REG = 0,
  TV_PROBE_FLOAT_REG = 1,
  TV_PROBE_INT_MEM = 2,    // i32 at the address held in the integer register
  TV_PROBE_FLOAT_MEM = 3,  // f32 at that address
};

enum tv_opcode : std::uint8_t {
  TV_OP_NOP = 0,
  TV_OP_HALT = 1,
  TV_OP_LI = 2,
  TV_OP_LF = 3,
  TV_OP_MOV = 4,
  TV_OP_FMOV = 5,
  TV_OP_LOAD = 6,
  TV_OP_STORE = 7,
  TV_OP_LOADF = 8,
  TV_OP_STOREF = 9,
  TV_OP_LEA = 10,
  TV_OP_ADD = 11,
  TV_OP_SUB = 12,
  TV_OP_MUL = 13,
  TV_OP_DIV = 14,
  TV_OP_MOD = 15,
  TV_OP_AND = 16,
  TV_OP_OR = 17,
  TV_OP_XOR = 18,
  TV_OP_SHL = 19,
  TV_OP_SHR = 20,
  TV_OP_SAR = 21,
  TV_OP_NEG = 22,
  TV_OP_NOT = 23,
  TV_OP_ADDF = 24,
  TV_OP_SUBF = 25,
  TV_OP_MULF = 26,
  TV_OP_DIVF = 27,
  TV_OP_FMOD = 28,
  TV_OP_NEGF = 29,
  TV_OP_I2F = 30,
  TV_OP_F2I = 31,
  TV_OP_CMPEQ = 32,
  TV_OP_CMPNE = 33,
  TV_OP_CMPLT = 34,
  TV_OP_CMPLE = 35,
  TV_OP_CMPGT = 36,
  TV_OP_CMPGE = 37,
  TV_OP_FCMPEQ = 38,
  TV_OP_FCMPNE = 39,
  TV_OP_FCMPLT = 40,
  TV_OP_FCMPLE = 41,
  TV_OP_FCMPGT = 42,
  TV_OP_FCMPGE = 43,
  TV_OP_JMP = 44,
  TV_OP_JZ = 45,
  TV_OP_JNZ = 46,
  TV_OP_CALL = 47,
  TV_OP_RET = 48,
  TV_OP_WAIT = 49,
  TV_OP_THIS = 50,
  TV_OP_PUSH = 51,
  TV_OP_POP = 52,
  TV_OP_FPGET = 53,
  TV_OP_SVC = 54,
  TV_OP_ENTER = 55,
  TV_OP_ALOAD = 56,
  TV_OP_ALOADF = 57,
  TV_OP_ALOADW = 58,
  TV_OP_ALOADWF = 59,
  TV_OP_ASTORE = 60,
  TV_OP_ASTOREF = 61,
  TV_OP_ASTOREW = 62,
  TV_OP_ASTOREWF = 63,
  TV_OP_AROWA = 64,
  TV_OP_AROWW = 65,
  TV_OP_PUSHF = 66,
  TV_OP_POPF = 67,
};
inline constexpr std::uint32_t TV_OPCODE_COUNT = 68;

// Base register value of the scalar memory ops that means "absolute address".
inline constexpr std::uint8_t TV_NO_BASE = 255;
// The null address: loads from it give 0 and stores to it are skipped.
inline constexpr std::uint32_t TV_NULL_ADDRESS = 0xFFFFFFFFu;
// A call frame: 16 integer and 16 float registers, return index, caller's frame pointer.
inline constexpr std::uint32_t TV_CALL_FRAME_BYTES = 136;
// Instructions one run of one context may execute before it counts as runaway.
inline constexpr std::uint32_t TV_RUN_BUDGET = 2000000;

enum tv_run_mode : std::uint32_t {
  TV_RUN_RESUMABLE = 0,   // module contexts: wait allowed
  TV_RUN_MASTER = 1,      // the master block: wait is an error
  TV_RUN_SINGLE_STEP = 2, // exactly one instruction, as the master (also implied by the instance's flag)
};

// Mnemonic of an opcode; "?" beyond 67.
const char* tv_opcode_name(std::uint32_t op);

// Runs a context until it waits, halts, returns from its outermost frame or fails.
void tv_run(tv_instance* instance, tv_context* context, std::uint32_t mode);

// Restarts the master context from its entry with cleared registers and runs it in master mode.
void tv_run_master(tv_instance* instance);

// Listing text of one instruction. Returns the formatter's count (-1 on a
// formatting error), 0 for a null buffer or size < 1; writes an empty text and
// returns 0 for a null program or an index past the code.
int tv_format_instruction(const tv_program* program, std::uint32_t index, char* buffer, int size);
