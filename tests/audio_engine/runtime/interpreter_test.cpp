#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/instruments/tv_math.h"
#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/runtime/program_builder.h"

namespace tvtest {
namespace {

struct Machine {
  ProgramPtr program;
  InstancePtr instance;
  const tv_context& master() const { return instance->master; }
};

// Builds the program with its master at instruction 0 and creates an
// instance; creation already ran the master once (the dry run).
Machine Boot(ProgramBuilder& b) {
  b.Master(0);
  Machine m;
  m.program = b.Build();
  m.instance = Instantiate(m.program);
  return m;
}

// An instance of the program whose runs take the decoded loop, or the record
// loop when `records`; either way its master has run once on that loop.
InstancePtr InstanceOnLoop(const ProgramPtr& p, bool records) {
  InstancePtr inst = Instantiate(p);
  if (records) {
    std::free(inst->decoded);
    inst->decoded = nullptr;
    tv_instance_reset(inst.get());  // the dry run again, on the record loop
  }
  return inst;
}

// Runs "op 0, 1, 2" on integer registers i1 = a, i2 = b.
Machine IntegerOp(std::uint8_t op, std::int32_t a, std::int32_t b) {
  ProgramBuilder builder;
  builder.Li(1, a);
  builder.Li(2, b);
  builder.Emit(op, 0, 1, 2);
  builder.Emit(TV_OP_RET);
  return Boot(builder);
}

// Runs "op 0, 1, 2" on float registers f1 = a, f2 = b.
Machine FloatOp(std::uint8_t op, float a, float b) {
  ProgramBuilder builder;
  builder.Lf(1, a);
  builder.Lf(2, b);
  builder.Emit(op, 0, 1, 2);
  builder.Emit(TV_OP_RET);
  return Boot(builder);
}

TEST(Interpreter, IntegerOperations) {
  struct Case {
    std::uint8_t op;
    std::int32_t a, b, want;
  };
  const Case cases[] = {
      {TV_OP_DIV, 7, -2, -3},        {TV_OP_MOD, 7, -2, 1},          {TV_OP_MOD, -7, 2, -1},
      {TV_OP_DIV, 5, 0, 0},          {TV_OP_MOD, 5, 0, 0},           {TV_OP_DIV, INT_MIN, -1, INT_MIN},
      {TV_OP_MOD, INT_MIN, -1, 0},   {TV_OP_SHL, 1, 33, 2},          {TV_OP_SHR, -1, 1, INT_MAX},
      {TV_OP_SAR, -8, 1, -4},        {TV_OP_ADD, INT_MAX, 1, INT_MIN}, {TV_OP_SUB, INT_MIN, 1, INT_MAX},
      {TV_OP_MUL, 65536, 65537, 65536}, {TV_OP_AND, 12, 10, 8},      {TV_OP_OR, 12, 10, 14},
      {TV_OP_XOR, 12, 10, 6},        {TV_OP_NEG, INT_MIN, 0, INT_MIN}, {TV_OP_NOT, 0, 0, -1},
      {TV_OP_CMPEQ, 3, 3, 1},        {TV_OP_CMPNE, 3, 3, 0},         {TV_OP_CMPLT, -1, 0, 1},
      {TV_OP_CMPLE, 0, 0, 1},        {TV_OP_CMPGT, -1, 0, 0},        {TV_OP_CMPGE, INT_MIN, INT_MAX, 0},
  };
  for (const Case& c : cases) {
    Machine m = IntegerOp(c.op, c.a, c.b);
    ASSERT_FALSE(tv_instance_failed(m.instance.get())) << tv_opcode_name(c.op);
    EXPECT_EQ(m.master().i[0], c.want) << tv_opcode_name(c.op) << " " << c.a << ", " << c.b;
  }
}

TEST(Interpreter, FloatOperations) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::uint8_t op;
    float a, b;
    float want;  // NaN: the result must be NaN
  };
  const Case cases[] = {
      {TV_OP_ADDF, 1.5f, 2.25f, 3.75f}, {TV_OP_SUBF, 1.5f, 2.25f, -0.75f}, {TV_OP_MULF, 1.5f, -2.0f, -3.0f},
      {TV_OP_DIVF, 3.0f, 2.0f, 1.5f},   {TV_OP_DIVF, 3.0f, -0.0f, 0.0f},   {TV_OP_DIVF, 3.0f, 0.0f, 0.0f},
      {TV_OP_FMOD, 5.5f, 2.0f, 1.5f},   {TV_OP_FMOD, -5.5f, 2.0f, -1.5f},  {TV_OP_FMOD, 5.5f, 0.0f, nan},
      {TV_OP_NEGF, 2.0f, 0.0f, -2.0f},
  };
  for (const Case& c : cases) {
    Machine m = FloatOp(c.op, c.a, c.b);
    const float got = m.master().f[0];
    if (std::isnan(c.want)) {
      EXPECT_TRUE(std::isnan(got)) << tv_opcode_name(c.op);
    } else {
      EXPECT_EQ(got, c.want) << tv_opcode_name(c.op) << " " << c.a << ", " << c.b;
    }
  }
}

TEST(Interpreter, NegfFlipsTheSignOfZero) {
  Machine m = FloatOp(TV_OP_NEGF, 0.0f, 0.0f);
  EXPECT_TRUE(std::signbit(m.master().f[0]));
}

TEST(Interpreter, FloatToIntegerFollowsTheTruncationRule) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    std::int32_t want;
  } cases[] = {
      {2.9f, 2},         {-2.9f, -2},      {3e9f, INT_MIN},          {-3e9f, INT_MIN},
      {nan, INT_MIN},    {inf, INT_MIN},   {-2147483648.0f, INT_MIN}, {2147483520.0f, 2147483520},
      {2147483648.0f, INT_MIN},
  };
  for (const auto& c : cases) {
    ProgramBuilder b;
    b.Lf(1, c.value);
    b.Emit(TV_OP_F2I, 0, 1);
    b.Emit(TV_OP_I2F, 2, 0);
    b.Emit(TV_OP_RET);
    Machine m = Boot(b);
    EXPECT_EQ(m.master().i[0], c.want) << c.value;
    EXPECT_EQ(m.master().f[2], static_cast<float>(c.want));
  }
}

TEST(Interpreter, FloatComparisonsWithNaN) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::uint8_t op;
    float a, b;
    std::int32_t want;
  } cases[] = {
      {TV_OP_FCMPNE, nan, 1.0f, 1}, {TV_OP_FCMPEQ, nan, nan, 0}, {TV_OP_FCMPLT, nan, 1.0f, 0},
      {TV_OP_FCMPGE, nan, 1.0f, 0}, {TV_OP_FCMPLE, 1.0f, 1.0f, 1}, {TV_OP_FCMPGT, 2.0f, 1.0f, 1},
      {TV_OP_FCMPLE, 1.0f, nan, 0}, {TV_OP_FCMPGT, nan, 1.0f, 0},
  };
  for (const auto& c : cases) {
    Machine m = FloatOp(c.op, c.a, c.b);
    EXPECT_EQ(m.master().i[0], c.want) << tv_opcode_name(c.op);
  }
}

TEST(Interpreter, ScalarMemoryAccess) {
  ProgramBuilder b;
  b.Li(1, 2001);                                     // unaligned base
  b.Li(2, 0x11223344);
  b.Emit(TV_OP_STORE, 0, 1, 2, 4);                   // [2005] := i2
  b.Emit(TV_OP_LOAD, 3, kAbs, 0, 2005);              // absolute
  b.Li(4, -1);
  b.Li(5, 77);
  b.Emit(TV_OP_LOAD, 5, 4, 0, 2006);                 // null base: 0, no error
  b.Li(6, 77);
  b.Emit(TV_OP_LOAD, 6, kAbs, 0, -1);                // the null address itself
  b.Emit(TV_OP_STORE, 0, 4, 2, 0);                   // store to null: skipped
  b.Emit(TV_OP_LEA, 7, 1, 0, 10);
  b.Emit(TV_OP_LEA, 8, 4, 0, 10);                    // lea keeps the null address
  b.Lf(5, 77.0f);
  b.Emit(TV_OP_LOADF, 5, 4, 0, 2006);                // null base: 0.0, no error
  b.Lf(6, 77.0f);
  b.Emit(TV_OP_LOADF, 6, kAbs, 0, -1);
  b.Emit(TV_OP_LOAD, 9, kAbs, 0, 32764);             // the last word of memory
  b.Emit(TV_OP_STORE, 0, kAbs, 2, 32764);
  b.Emit(TV_OP_RET);
  b.SetInt(32764, 5);
  b.Master(0);
  ProgramPtr p = b.Build();
  for (const bool records : {false, true}) {
    InstancePtr inst = InstanceOnLoop(p, records);
    ASSERT_EQ(tv_instance_failed(inst.get()), 0u) << ErrorText(inst.get());
    const tv_context& m = inst->master;
    EXPECT_EQ(m.i[3], 0x11223344) << records;
    EXPECT_EQ(m.i[5], 0) << records;
    EXPECT_EQ(m.i[6], 0) << records;
    EXPECT_EQ(m.i[7], 2011) << records;
    EXPECT_EQ(m.i[8], -1) << records;
    EXPECT_EQ(m.i[9], 5) << records;
    EXPECT_EQ(m.f[5], 0.0f) << records;
    EXPECT_EQ(m.f[6], 0.0f) << records;
    tv_run_master(inst.get());
    EXPECT_EQ(tv_instance_peek_int(inst.get(), 2004) & 0xFFFFFF00, 0x22334400) << records;
    EXPECT_EQ(tv_instance_peek_int(inst.get(), 32764), 0x11223344) << records;
  }
}

TEST(Interpreter, ArrayAccess) {
  struct Case {
    std::uint8_t op;
    std::int32_t base, index;
    std::uint32_t count, stride;
    std::int32_t want;
  };
  const std::int32_t base = 2000;
  const Case cases[] = {
      {TV_OP_ALOAD, base, 2, 4, 4, 12},   {TV_OP_ALOAD, base, 4, 4, 4, 0},     {TV_OP_ALOAD, base, -1, 4, 4, 0},
      {TV_OP_ALOADW, base, -1, 4, 4, 13}, {TV_OP_ALOADW, base, 5, 4, 4, 11},   {TV_OP_ALOAD, base, 3, 0, 4, 13},
      {TV_OP_ALOAD, base, -600, 0, 4, 0}, {TV_OP_ALOAD, -1, 0, 4, 4, 0},       {TV_OP_AROWA, base, 4, 4, 4, -1},
      {TV_OP_AROWA, base, 1, 4, 8, 2008}, {TV_OP_AROWW, base, 6, 4, 4, 2008},  {TV_OP_AROWW, -1, 0, 4, 4, -1},
      {TV_OP_ALOAD, base - 1200, 300, 400, 4, 10},
      {TV_OP_ALOADWF, base, -1, 4, 4, 13}, {TV_OP_ALOADF, base, 4, 4, 4, 0},
  };
  for (const Case& c : cases) {
    ProgramBuilder b;
    for (int k = 0; k < 4; ++k) b.SetInt(base + 4 * k, 10 + k);
    b.SetInt(base - 4, 9);  // the word before the array, read by no valid index
    b.Li(1, c.base);
    b.Li(2, c.index);
    b.Li(0, 99);
    b.Lf(0, 99.0f);
    b.Emit(c.op, 0, 1, 2, static_cast<std::int32_t>(c.count | (c.stride << 16)));
    b.Emit(TV_OP_RET);
    b.Master(0);
    ProgramPtr p = b.Build();
    for (const bool records : {false, true}) {
      InstancePtr inst = InstanceOnLoop(p, records);
      ASSERT_EQ(tv_instance_failed(inst.get()), 0u);
      // Float forms load the word's bits into f0.
      std::int32_t got = inst->master.i[0];
      if (c.op == TV_OP_ALOADF || c.op == TV_OP_ALOADWF) std::memcpy(&got, &inst->master.f[0], sizeof got);
      EXPECT_EQ(got, c.want) << tv_opcode_name(c.op) << " index " << c.index << " records " << records;
    }
  }
}

TEST(Interpreter, ArrayStores) {
  ProgramBuilder b;
  b.Li(1, 2000);
  b.Li(2, 4);
  b.Li(3, 55);
  b.Emit(TV_OP_ASTORE, 3, 1, 2, 4 | (4 << 16));   // index 4 of 4: nothing is written
  b.Emit(TV_OP_ASTOREW, 3, 1, 2, 4 | (4 << 16));  // wraps to element 0
  b.Lf(4, 2.5f);
  b.Li(2, -1);
  b.Emit(TV_OP_ASTOREWF, 4, 1, 2, 4 | (4 << 16)); // element 3
  b.Li(5, 1);
  b.Emit(TV_OP_ASTORE, 3, 1, 5, 4 | (4 << 16));   // element 1 takes the int register
  b.Emit(TV_OP_RET);
  b.SetInt(2016, 7);
  b.Master(0);
  ProgramPtr p = b.Build();
  for (const bool records : {false, true}) {
    InstancePtr inst = InstanceOnLoop(p, records);
    tv_run_master(inst.get());
    ASSERT_EQ(tv_instance_failed(inst.get()), 0u) << records;
    EXPECT_EQ(tv_instance_peek_int(inst.get(), 2000), 55) << records;
    EXPECT_EQ(tv_instance_peek_int(inst.get(), 2004), 55) << records;
    EXPECT_EQ(tv_instance_peek_float(inst.get(), 2012), 2.5f) << records;
    EXPECT_EQ(tv_instance_peek_int(inst.get(), 2016), 7) << records;
  }
}

TEST(Interpreter, CallsKeepRegistersAndReturnTheResult) {
  ProgramBuilder b;
  b.Li(1, 10);
  b.Lf(1, 1.25f);
  const std::uint32_t call = b.Emit(TV_OP_CALL);
  b.Emit(TV_OP_FPGET, 5);
  b.Emit(TV_OP_RET);
  const std::uint32_t f = b.Here();
  b.Routine("twice", f);
  b.Emit(TV_OP_ENTER, 0, 0, 0, 8);
  b.Emit(TV_OP_ADD, 0, 1, 1);  // result in i0
  b.Lf(0, 7.5f);               // and in f0
  b.Li(1, -5);                 // clobbered, restored by ret
  b.Lf(1, -5.0f);
  b.Emit(TV_OP_FPGET, 6);
  b.Emit(TV_OP_RET);
  b.Patch(call, static_cast<std::int32_t>(f));
  Machine m = Boot(b);
  ASSERT_EQ(tv_instance_failed(m.instance.get()), 0u) << ErrorText(m.instance.get());
  const tv_context& c = m.master();
  EXPECT_EQ(c.i[0], 20);
  EXPECT_EQ(c.f[0], 7.5f);
  EXPECT_EQ(c.i[1], 10);
  EXPECT_EQ(c.f[1], 1.25f);
  EXPECT_EQ(c.i[5], static_cast<std::int32_t>(kMasterStack));  // the caller's frame pointer is back
  EXPECT_EQ(c.sp, kMasterStack);
  EXPECT_EQ(m.instance->halted, 1u);  // the outermost ret ends the master normally
}

TEST(Interpreter, StackLimitsOfCallAndPush) {
  // A call needs 136 bytes for its frame plus 128 spare bytes of stack; a push
  // needs its 4 bytes; enter may reach the stack's end but not pass it. Each
  // pair of rows sits on either side of the limit.
  const auto call = [](ProgramBuilder& b) {
    b.Emit(TV_OP_CALL, 0, 0, 0, 2);
    b.Emit(TV_OP_RET);
    b.Emit(TV_OP_RET);
  };
  const auto two_pushes = [](std::uint8_t op) {
    return [op](ProgramBuilder& b) {
      b.Emit(op, 0, 1);
      b.Emit(op, 0, 1);
      b.Emit(TV_OP_RET);
    };
  };
  // A call whose frame would pass the end of memory, with a stack that
  // reaches past it: sp is the stack pointer the call sees.
  const auto call_at = [](std::int32_t sp) {
    return [sp](ProgramBuilder& b) {
      b.Emit(TV_OP_ENTER, 0, 0, 0, sp - static_cast<std::int32_t>(kMasterStack));
      b.Emit(TV_OP_CALL, 0, 0, 0, 3);
      b.Emit(TV_OP_RET);
      b.Emit(TV_OP_RET);
    };
  };
  const auto push_at = [](std::int32_t sp) {
    return [sp](ProgramBuilder& b) {
      b.Emit(TV_OP_ENTER, 0, 0, 0, sp - static_cast<std::int32_t>(kMasterStack));
      b.Emit(TV_OP_PUSH, 0, 1);
      b.Emit(TV_OP_RET);
    };
  };
  const auto enter_64 = [](ProgramBuilder& b) {
    b.Emit(TV_OP_ENTER, 0, 0, 0, 64);
    b.Emit(TV_OP_RET);
  };
  struct Case {
    std::function<void(ProgramBuilder&)> build;
    std::uint32_t stack_size;
    const char* error;
  };
  const Case cases[] = {
      {call, 263, "call stack overflow"},
      {call, 264, ""},
      {two_pushes(TV_OP_PUSH), 7, "call stack overflow"},
      {two_pushes(TV_OP_PUSH), 8, ""},
      {two_pushes(TV_OP_PUSHF), 7, "call stack overflow"},
      {two_pushes(TV_OP_PUSHF), 8, ""},
      {enter_64, 63, "frame overflow"},
      {enter_64, 64, ""},
      {call_at(32768 - 135), 30000, "call stack overflow"},
      {call_at(32768 - 136), 30000, ""},
      {push_at(32768 - 3), 30000, "memory store out of range (addr=32765 size=32768 pc=1)"},
      {push_at(32768 - 4), 30000, ""},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ProgramBuilder b;
    cases[i].build(b);
    b.Master(0, cases[i].stack_size);
    ProgramPtr p = b.Build();
    InstancePtr inst = Instantiate(p);
    EXPECT_EQ(ErrorText(inst.get()), cases[i].error) << "row " << i;
  }
}

TEST(Interpreter, PushAndPop) {
  ProgramBuilder b;
  b.Li(1, 42);
  b.Lf(2, 0.5f);
  b.Emit(TV_OP_PUSH, 0, 1);
  b.Emit(TV_OP_PUSHF, 0, 2);
  b.Emit(TV_OP_POPF, 3);
  b.Emit(TV_OP_POP, 4);
  b.Emit(TV_OP_RET);
  Machine m = Boot(b);
  ASSERT_EQ(tv_instance_failed(m.instance.get()), 0u);
  EXPECT_EQ(m.master().f[3], 0.5f);
  EXPECT_EQ(m.master().i[4], 42);
  EXPECT_EQ(m.master().sp, kMasterStack);
}

TEST(Interpreter, RunTimeErrorTexts) {
  struct Case {
    const char* text;
    std::function<void(ProgramBuilder&)> build;
  };
  const Case cases[] = {
      {"invalid program counter", [](ProgramBuilder& b) { b.Emit(TV_OP_RET); b.Module(50); }},
      {"runaway module (missing wait)", [](ProgramBuilder& b) { b.Emit(TV_OP_JMP, 0, 0, 0, 0); }},
      {"program counter walked off the end", [](ProgramBuilder& b) { b.Emit(TV_OP_NOP); }},
      {"unknown opcode", [](ProgramBuilder& b) { b.Emit(68); }},
      {"call stack underflow", [](ProgramBuilder& b) { b.Emit(TV_OP_POP, 1); }},
      {"wait from master", [](ProgramBuilder& b) { b.Emit(TV_OP_WAIT, 0, 1); }},
      {"frame overflow", [](ProgramBuilder& b) { b.Emit(TV_OP_ENTER, 0, 0, 0, kStackSize + 1); }},
      {"return with a damaged stack",
       [](ProgramBuilder& b) {
         // The callee overwrites its saved frame pointer; the second ret finds it damaged.
         b.Emit(TV_OP_CALL, 0, 0, 0, 2);
         b.Emit(TV_OP_RET);
         b.Li(1, kMasterStack + 10);
         b.Emit(TV_OP_FPGET, 2);
         b.Emit(TV_OP_STORE, 0, 2, 1, -4);
         b.Emit(TV_OP_RET);
       }},
      {"int load out of range (addr=32765 size=32768 pc=1)",
       [](ProgramBuilder& b) { b.Emit(TV_OP_NOP); b.Emit(TV_OP_LOAD, 0, kAbs, 0, 32765); }},
      {"float load out of range (addr=40000 size=32768 pc=0)",
       [](ProgramBuilder& b) { b.Emit(TV_OP_LOADF, 0, kAbs, 0, 40000); }},
      {"memory store out of range (addr=4294967292 size=32768 pc=1)",
       [](ProgramBuilder& b) { b.Li(1, -8); b.Emit(TV_OP_STORE, 0, 1, 0, 4); }},
      {"int load out of range (addr=32766 size=32768 pc=1)",
       [](ProgramBuilder& b) { b.Li(1, 32766); b.Emit(TV_OP_ALOAD, 0, 1, 2, 4 | (4 << 16)); }},
      {"float load out of range (addr=32766 size=32768 pc=1)",
       [](ProgramBuilder& b) { b.Li(1, 32766); b.Emit(TV_OP_ALOADF, 0, 1, 2, 4 | (4 << 16)); }},
      {"memory store out of range (addr=32768 size=32768 pc=2)",
       [](ProgramBuilder& b) { b.Li(1, 32764); b.Li(2, 1); b.Emit(TV_OP_ASTORE, 0, 1, 2, 0 | (4 << 16)); }},
  };
  for (const Case& c : cases) {
    ProgramBuilder b;
    c.build(b);
    b.Master(0);
    ProgramPtr p = b.Build();
    InstancePtr inst = Instantiate(p);
    tv_instance_render(inst.get(), nullptr, nullptr, 1);
    EXPECT_EQ(tv_instance_failed(inst.get()), 1u) << c.text;
    EXPECT_EQ(ErrorText(inst.get()), c.text);
  }
}

TEST(Interpreter, RunawayGuardStopsAfterTwoMillionInstructions) {
  // One li, then a three-instruction loop: the guard's exact limit shows in
  // how far the two counters got, on the plain loop and on the watched one
  // (a probe set makes the dry run of a reset watched).
  ProgramBuilder b;
  b.Li(2, 1);
  b.Probe(b.Emit(TV_OP_ADD, 1, 1, 2), TV_PROBE_INT_REG, 1);
  b.Emit(TV_OP_ADD, 3, 3, 2);
  b.Emit(TV_OP_JMP, 0, 0, 0, 1);
  b.Master(0);
  ProgramPtr p = b.Build();
  for (const bool watched : {false, true}) {
    InstancePtr inst = Instantiate(p);
    std::vector<tv_probe> probes(p->instruction_count, tv_probe{0.0f, 0, 1});
    if (watched) {
      ASSERT_EQ(tv_instance_set_probes(inst.get(), probes.data(), p->instruction_count), 0u);
      tv_instance_reset(inst.get());
      EXPECT_EQ(probes[1].value, 666667.0f);
    }
    EXPECT_EQ(ErrorText(inst.get()), "runaway module (missing wait)") << watched;
    EXPECT_EQ(inst->master.i[1], 666667) << watched;
    EXPECT_EQ(inst->master.i[3], 666666) << watched;
    EXPECT_EQ(inst->master.pc, 0u);  // a stop by error keeps the program counter the run began at
    tv_run_master(inst.get());       // a failed instance runs no instruction
    EXPECT_EQ(inst->master.i[1], 0) << watched;
  }
}

TEST(Interpreter, WaitSleepsAtLeastOneFrame) {
  for (const std::int32_t count : {-5, 0, 1, 3}) {
    ProgramBuilder b;
    b.Li(2, 1);
    b.Emit(TV_OP_ADD, 1, 1, 2);  // passes run
    b.Li(3, count);
    b.Emit(TV_OP_WAIT, 0, 3);
    b.Emit(TV_OP_JMP, 0, 0, 0, 1);
    b.Module(0);
    ProgramPtr p = b.Build();
    InstancePtr inst = Instantiate(p);
    tv_instance_render(inst.get(), nullptr, nullptr, 7);
    const std::int32_t period = count > 1 ? count : 1;
    const std::int32_t passes = (7 + period - 1) / period;
    EXPECT_EQ(inst->modules[0].i[1], passes) << count;  // frames 0, period, 2 x period, ...
    EXPECT_EQ(inst->modules[0].pc, 4u);
    EXPECT_EQ(inst->modules[0].wake, static_cast<std::uint64_t>(passes * period)) << count;
  }
}

TEST(Interpreter, HaltStopsAndResumesAtTheNextInstruction) {
  ProgramBuilder b;
  b.Li(1, 5);
  b.Emit(TV_OP_HALT);
  b.Li(1, 6);
  b.EndPass(0);
  b.Module(0);
  ProgramPtr p = b.Build();
  InstancePtr inst = Instantiate(p);
  tv_instance_render(inst.get(), nullptr, nullptr, 1);
  EXPECT_EQ(inst->halted, 1u);
  EXPECT_EQ(inst->modules[0].i[1], 5);
  EXPECT_EQ(inst->modules[0].pc, 2u);
  tv_instance_render(inst.get(), nullptr, nullptr, 1);
  EXPECT_EQ(inst->modules[0].i[1], 6);
}

TEST(Interpreter, MasterStartsAfreshEveryRun) {
  // The master stops inside a call with a pushed word on its stack; the next
  // run still starts at its entry with empty registers and an empty stack.
  ProgramBuilder b;
  b.Lf(2, 1.0f);
  b.Emit(TV_OP_ADDF, 1, 1, 2);
  b.Emit(TV_OP_FPGET, 3);
  b.Emit(TV_OP_PUSH, 0, 3);
  b.Emit(TV_OP_CALL, 0, 0, 0, 6);
  b.Emit(TV_OP_RET);
  b.Emit(TV_OP_HALT);
  Machine m = Boot(b);
  tv_run_master(m.instance.get());
  ASSERT_EQ(tv_instance_failed(m.instance.get()), 0u) << ErrorText(m.instance.get());
  EXPECT_EQ(m.master().f[1], 1.0f);
  EXPECT_EQ(m.master().i[3], static_cast<std::int32_t>(kMasterStack));
  EXPECT_EQ(m.master().sp, kMasterStack + 4 + 136);
  EXPECT_EQ(m.master().pc, 7u);
}

TEST(Interpreter, BuiltinCallsGoThroughOneDispatch) {
  // Numbers outside 1..80 and 53 do nothing.
  for (const std::int32_t number : {0, 53, 81, 1000, -1}) {
    ProgramBuilder b;
    b.Lf(0, 2.0f);
    b.Li(0, 5);
    b.Emit(TV_OP_SVC, 0, 0, 0, number);
    b.Emit(TV_OP_RET);
    Machine m = Boot(b);
    EXPECT_EQ(tv_instance_failed(m.instance.get()), 0u) << number;
    EXPECT_EQ(m.master().f[0], 2.0f);
    EXPECT_EQ(m.master().i[0], 5);
  }
  // A module calls phasor on a global phase each frame and writes the result
  // to the first output channel: arguments and results travel in registers.
  ProgramBuilder b;
  const std::uint32_t loop = b.Li(0, static_cast<std::int32_t>(kGlobals));
  b.Lf(0, 12000.0f);
  b.Emit(TV_OP_SVC, 0, 0, 0, 29);
  b.Emit(TV_OP_STOREF, 0, kAbs, 0, 0);
  b.EndPass(loop);
  b.Module(loop);
  ProgramPtr p = b.Build();
  InstancePtr inst = Instantiate(p);
  float out[4] = {};
  float* outputs[2] = {out, nullptr};
  tv_instance_render(inst.get(), nullptr, outputs, 4);
  EXPECT_EQ(out[0], 0.25f);
  EXPECT_EQ(out[1], 0.5f);
  EXPECT_EQ(out[2], 0.75f);
  EXPECT_EQ(out[3], 0.0f);
  EXPECT_EQ(tv_instance_peek_float(inst.get(), kGlobals), 0.0f);
}

TEST(Interpreter, BuiltinPointerErrorNamesTheInstruction) {
  ProgramBuilder b;
  b.Emit(TV_OP_NOP);
  b.Li(0, -8);
  b.Lf(0, 440.0f);
  b.Emit(TV_OP_SVC, 0, 0, 0, 30);
  b.Lf(0, 1.0f);
  b.Li(5, 7);
  b.Emit(TV_OP_RET);
  Machine m = Boot(b);
  EXPECT_EQ(ErrorText(m.instance.get()), "builtin pointer out of range (addr=-8 pc=3)");
  EXPECT_EQ(m.master().i[5], 0);  // the run ended at the svc
}

TEST(Interpreter, SingleStepRunsOneInstructionAndMarksPins) {
  ProgramBuilder b;
  b.Li(1, 2008);
  b.Li(2, 9);
  b.Emit(TV_OP_STORE, 0, 1, 2, 0);  // pin 2
  b.Emit(TV_OP_PUSH, 0, 2);         // the stack is not in the pin block
  b.Emit(TV_OP_RET);
  b.Master(0);
  ProgramPtr p = b.Build();
  p->pin_block = 2000;
  p->pin_count = 4;
  InstancePtr inst = Instantiate(p);
  tv_context& master = inst->master;
  master.pc = 0;
  const std::uint32_t masks[] = {0, 0, 1u << 2, 1u << 2};
  for (std::uint32_t step = 0; step < 4; ++step) {
    tv_run(inst.get(), &master, TV_RUN_SINGLE_STEP);
    EXPECT_EQ(master.pc, step + 1);
    EXPECT_EQ(inst->changed_pins, masks[step]) << step;
  }
  EXPECT_EQ(tv_instance_peek_int(inst.get(), 2008), 9);
  // The instance's flag selects the same mode.
  inst->single_step = 1;
  inst->halted = 0;
  tv_run(inst.get(), &master, TV_RUN_MASTER);
  EXPECT_EQ(master.pc, 5u);
  EXPECT_EQ(inst->halted, 1u);

  // Pushes are stores too: with the pin block on the stack they mark pins.
  ProgramBuilder pb;
  pb.Emit(TV_OP_PUSH, 0, 2);
  pb.Emit(TV_OP_PUSHF, 0, 2);
  pb.Emit(TV_OP_RET);
  pb.Emit(TV_OP_WAIT, 0, 2);
  pb.Master(0);
  ProgramPtr pp = pb.Build();
  pp->pin_block = kMasterStack;
  pp->pin_count = 2;
  InstancePtr pinst = Instantiate(pp);
  tv_context& pmaster = pinst->master;
  pmaster.pc = 0;
  pmaster.sp = pmaster.stack_base;
  pinst->changed_pins = 0;
  const std::uint32_t push_masks[] = {1u, 3u};
  for (std::uint32_t step = 0; step < 2; ++step) {
    tv_run(pinst.get(), &pmaster, TV_RUN_SINGLE_STEP);
    EXPECT_EQ(pinst->changed_pins, push_masks[step]) << step;
  }
  // A single step is a step of a master block, where wait is an error.
  pmaster.pc = 3;
  tv_run(pinst.get(), &pmaster, TV_RUN_SINGLE_STEP);
  EXPECT_EQ(ErrorText(pinst.get()), "wait from master");
}

TEST(Interpreter, ProbesRecordValuesInOrder) {
  ProgramBuilder b;
  b.Probe(b.Li(1, 42), TV_PROBE_INT_REG, 1);
  b.Probe(b.Lf(2, 1.5f), TV_PROBE_FLOAT_REG, 2);
  b.Li(3, 2000);
  b.Probe(b.Emit(TV_OP_NOP), TV_PROBE_INT_MEM, 3);
  b.Probe(b.Emit(TV_OP_NOP), TV_PROBE_FLOAT_MEM, 3);
  b.Probe(b.Emit(TV_OP_ASTORE, 1, 3, 1, 1 | (4 << 16)), TV_PROBE_INT_REG, 1);  // index 42 of 1: invalid
  b.Li(4, 40000);
  b.Probe(b.Emit(TV_OP_NOP), TV_PROBE_INT_MEM, 4);  // outside memory: skipped
  b.Probe(b.Emit(TV_OP_NOP), TV_PROBE_INT_REG, 1);  // disabled below
  b.Probe(b.Emit(TV_OP_NOP), TV_PROBE_INT_REG, 1);  // loses its probe flag below
  b.Probe(b.Emit(TV_OP_NOP), TV_PROBE_INT_REG, 1);  // loses its text below
  b.Probe(b.Emit(TV_OP_NOP), 9, 1);                 // a kind no code generator writes: skipped
  b.Emit(TV_OP_RET);
  b.SetInt(2000, 7);
  b.Master(0);
  ProgramPtr p = b.Build();
  p->code[9].probe = 0;
  p->debug[10].text_length = 0;
  InstancePtr inst = Instantiate(p);
  std::vector<tv_probe> probes(p->instruction_count, tv_probe{0.0f, 0, 1});
  probes[8].enabled = 0;
  EXPECT_EQ(tv_instance_set_probes(inst.get(), probes.data(), p->instruction_count - 1), 0xFFFFFFFFu);
  ASSERT_EQ(tv_instance_set_probes(inst.get(), probes.data(), p->instruction_count), 0u);
  tv_run_master(inst.get());
  EXPECT_EQ(probes[0].value, 42.0f);
  EXPECT_EQ(probes[1].value, 1.5f);
  EXPECT_EQ(probes[3].value, 7.0f);
  float seven_bits;
  const std::int32_t seven = 7;
  std::memcpy(&seven_bits, &seven, 4);
  EXPECT_EQ(probes[4].value, seven_bits);
  EXPECT_EQ((std::vector<std::uint32_t>{probes[0].seq, probes[1].seq, probes[3].seq, probes[4].seq}),
            (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_EQ(probes[5].seq, 0u);
  EXPECT_EQ(probes[7].seq, 0u);
  EXPECT_EQ(probes[8].seq, 0u);
  EXPECT_EQ(probes[9].seq, 0u);
  EXPECT_EQ(probes[10].seq, 0u);
  EXPECT_EQ(probes[11].seq, 0u);
  probes[8].enabled = 1;
  tv_run_master(inst.get());
  EXPECT_NE(probes[8].seq, 0u);
  probes[8].enabled = 0;
  tv_instance_reset(inst.get());
  EXPECT_EQ(probes[8].seq, 0u);  // cleared by the reset, and not written by its dry run
  EXPECT_EQ(probes[0].seq, 1u);  // cleared by the reset, then written again by its dry run
  EXPECT_EQ(inst->probe_seq, 4u);
  // The counter skips 0 when it wraps, so a written record never reads as unwritten.
  inst->probe_seq = 0xFFFFFFFEu;
  tv_run_master(inst.get());
  EXPECT_EQ(probes[0].seq, 0xFFFFFFFFu);
  EXPECT_EQ(probes[1].seq, 1u);
  // No records detach the probes, whatever the count.
  EXPECT_EQ(tv_instance_set_probes(inst.get(), nullptr, 0), 0u);
  tv_run_master(inst.get());
  EXPECT_EQ(probes[1].seq, 1u);
}

TEST(Interpreter, ProbeInformation) {
  ProgramBuilder b;
  b.Emit(TV_OP_NOP);
  b.Probe(b.Li(1, 1), TV_PROBE_INT_REG, 1, 12, 7, 5);
  b.Emit(TV_OP_RET);
  ProgramPtr p = b.Build();
  tv_probe_info info{};
  EXPECT_EQ(tv_program_probe(p.get(), 0, &info), 0u);
  EXPECT_EQ(tv_program_probe(p.get(), 9, &info), 0u);
  ASSERT_EQ(tv_program_probe(p.get(), 1, &info), 1u);
  EXPECT_STREQ(info.file, "test.sonel");
  EXPECT_EQ(info.line, 12);
  EXPECT_EQ(info.text_start, 7u);
  EXPECT_EQ(info.text_length, 5u);
  EXPECT_STREQ(info.decl_file, "test.sonel");
  EXPECT_EQ(info.decl_line, 11u);
  p->debug[1].decl_line = 0;  // no declaration line: no declaration file
  ASSERT_EQ(tv_program_probe(p.get(), 1, &info), 1u);
  EXPECT_EQ(info.decl_file, nullptr);
  // Each of these alone makes the instruction no probe point.
  p->code[1].probe = 0;
  EXPECT_EQ(tv_program_probe(p.get(), 1, &info), 0u);
  p->code[1].probe = 1;
  p->debug[1].text_length = 0;
  EXPECT_EQ(tv_program_probe(p.get(), 1, &info), 0u);
  p->debug[1].text_length = 5;
  p->lines[1] = 0;
  EXPECT_EQ(tv_program_probe(p.get(), 1, &info), 0u);
  p->lines[1] = 12;
  ASSERT_EQ(tv_program_probe(p.get(), 1, &info), 1u);
  p->debug[1].text_start = 0;  // a probe needs a text position
  EXPECT_EQ(tv_program_probe(p.get(), 1, &info), 0u);
}

}  // namespace
}  // namespace tvtest
