// The decoded form of a program that an instance runs on its common path:
// one 16-byte record per instruction index, with the operands resolved once
// (absolute addresses checked against the instance's memory, jump targets
// clamped to the code) and the most frequent short runs of float arithmetic
// joined into one record. A joined record stands at the index of its first
// instruction and covers the following ones, whose own records stay in
// place, so a jump into the middle of a run still finds its instruction.
//
// The decoded loop only takes the path on which nothing can go wrong; at
// anything else (a check that fails, a run budget that is nearly spent, an
// opcode it does not know) it hands the context to the record loop at the
// exact instruction, which then does what the bytecode says.
#pragma once

#include <cstdint>

struct tv_instance;
struct tv_context;

// The float operations a joined record can do, and its operand shapes:
// R a register, M a word at an absolute address, C a constant; _S ends with
// a store of the result at an absolute address. Each form with the number of
// instructions it covers.
#define TV_DECODED_FLOAT_OPS(X, form, n) X(ADDF, +, form, n) X(SUBF, -, form, n) X(MULF, *, form, n)
#define TV_DECODED_FLOAT_FORMS(X)                                                                     \
  X(RR_S, 2) X(RM, 2) X(MR, 2) X(RC, 2) X(CR, 2) X(MM, 3) X(MC, 3) X(CM, 3) X(RM_S, 3) X(MR_S, 3) X(RC_S, 3) \
  X(CR_S, 3)

// Every decoded kind, in number order.
#define TV_DECODED_SINGLE_KINDS(X)                                                                          \
  X(BAIL) X(NOP) X(HALT) X(LI) X(LF) X(MOV) X(FMOV) X(LOAD_ABS) X(LOADF_ABS) X(LOAD_ZERO) X(LOADF_ZERO)     \
  X(LOAD_REL) X(LOADF_REL) X(STORE_ABS) X(STOREF_ABS) X(STORE_REL) X(STOREF_REL) X(LEA) X(ADD) X(SUB) X(MUL) \
  X(DIV) X(MOD) X(AND) X(OR) X(XOR) X(SHL) X(SHR) X(SAR) X(NEG) X(NOT) X(ADDF) X(SUBF) X(MULF) X(DIVF)        \
  X(FMOD) X(NEGF) X(I2F) X(F2I) X(CMPEQ) X(CMPNE) X(CMPLT) X(CMPLE) X(CMPGT) X(CMPGE) X(FCMPEQ) X(FCMPNE)     \
  X(FCMPLT) X(FCMPLE) X(FCMPGT) X(FCMPGE) X(JMP) X(JZ) X(JNZ) X(CALL) X(RET) X(WAIT) X(THIS) X(PUSH)          \
  X(PUSHF) X(POP) X(POPF) X(FPGET) X(SVC) X(ENTER) X(ALOAD) X(ALOADF) X(ALOADW) X(ALOADWF) X(ASTORE)        \
  X(ASTOREF) X(ASTOREW) X(ASTOREWF) X(AROWA) X(AROWW) X(COPYF) X(LI_SVC)

enum tv_decoded_kind : std::uint16_t {
#define TV_DECODED_SINGLE_ENUM(name) TV_D_##name,
  TV_DECODED_SINGLE_KINDS(TV_DECODED_SINGLE_ENUM)
#undef TV_DECODED_SINGLE_ENUM
#define TV_DECODED_FUSED_ENUM(op, sign, form, n) TV_D_##op##_##form,
#define TV_DECODED_FORM_ENUM(form, n) TV_DECODED_FLOAT_OPS(TV_DECODED_FUSED_ENUM, form, n)
  TV_DECODED_FLOAT_FORMS(TV_DECODED_FORM_ENUM)
#undef TV_DECODED_FORM_ENUM
#undef TV_DECODED_FUSED_ENUM
  TV_D_KIND_COUNT
};

// One decoded record. Registers are 0..15 (a record naming another register
// is never decoded: it hands over to the record loop).
struct tv_decoded_op {
  std::uint16_t kind;
  std::uint8_t n;  // instructions this record covers (1 unless joined)
  std::uint8_t d;  // destination register
  std::uint8_t a;  // first source register (a base register for the memory ops)
  std::uint8_t b;  // second source register; the stored register of the stores
  std::uint8_t zero[2];
  std::uint32_t x;  // constant, f32 bits, checked address, target, offset, built-in number or descriptor
  std::uint32_t y;  // a joined record's second address or constant; the index of an svc
};
static_assert(sizeof(tv_decoded_op) == 16, "decoded records are 16 bytes");

// Decodes the instance's program against its memory size: count + 1 records,
// the last one handing over (a jump past the code lands there). Null when
// the program has no code or memory runs out; the instance then runs the
// record loop only. Freed with std::free.
tv_decoded_op* tv_decode_program(const tv_instance* instance);

// Runs a context on the decoded records of its instance (not single-stepping,
// without probes); hands over to the record loop where the decoded records
// cannot go on.
void tv_run_decoded(tv_instance* instance, tv_context* context, bool master_mode);

// The record loop from the context's state at instruction `pc` (the context's
// own program counter is left as it is until the run stops without an error)
// with the budget left of this run: the loop of tv_run without its entry checks.
void tv_run_records(tv_instance* instance, tv_context* context, bool master_mode, std::uint32_t pc,
                    std::uint32_t budget);
