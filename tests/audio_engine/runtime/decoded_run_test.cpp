// The decoded loop against the record loop: one program run both ways must
// leave the same registers, program counters, memory, error text and
// current instruction, whatever the decoder joined and wherever the run
// handed over.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_decode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/runtime/program_builder.h"

namespace tvtest {
namespace {

constexpr std::uint32_t kWordA = 2000;
constexpr std::uint32_t kWordB = 2004;
constexpr std::uint32_t kWordC = 2008;
constexpr std::uint32_t kOutside = 40000;  // past the builder's 32768 bytes

// An instance that runs on the record loop only.
void DropDecoded(tv_instance* instance) {
  std::free(instance->decoded);
  instance->decoded = nullptr;
}

void ExpectSameContext(const tv_context& decoded, const tv_context& records, const std::string& what) {
  EXPECT_EQ(std::memcmp(decoded.i, records.i, sizeof decoded.i), 0) << what;
  EXPECT_EQ(std::memcmp(decoded.f, records.f, sizeof decoded.f), 0) << what;
  EXPECT_EQ(decoded.pc, records.pc) << what;
  EXPECT_EQ(decoded.sp, records.sp) << what;
  EXPECT_EQ(decoded.fp, records.fp) << what;
  EXPECT_EQ(decoded.wake, records.wake) << what;
}

// Renders `frames` frames of the program both ways from a reset and compares
// everything a run leaves behind.
void ExpectSameRun(const ProgramPtr& program, std::int32_t frames, const std::string& what) {
  InstancePtr decoded = Instantiate(program);
  InstancePtr records = Instantiate(program);
  ASSERT_NE(decoded->decoded, nullptr) << what;
  DropDecoded(records.get());
  tv_instance_reset(decoded.get());
  tv_instance_reset(records.get());
  tv_instance_render(decoded.get(), nullptr, nullptr, frames);
  tv_instance_render(records.get(), nullptr, nullptr, frames);
  EXPECT_EQ(decoded->failed, records->failed) << what;
  EXPECT_EQ(ErrorText(decoded.get()), ErrorText(records.get())) << what;
  EXPECT_EQ(decoded->current_pc, records->current_pc) << what;
  EXPECT_EQ(decoded->halted, records->halted) << what;
  ExpectSameContext(decoded->master, records->master, what + ", master");
  ASSERT_EQ(decoded->module_count, records->module_count);
  for (std::int32_t k = 0; k < decoded->module_count; ++k) {
    ExpectSameContext(decoded->modules[k], records->modules[k], what + ", module " + std::to_string(k));
  }
  EXPECT_EQ(std::memcmp(decoded->memory, records->memory, decoded->memory_size), 0) << what;
}

enum class Feed { kRegister, kMemory, kConstant };

// Appends the feed of one float operand register: nothing, `loadf` of a word
// or `lf` of a constant.
void EmitFeed(ProgramBuilder& b, Feed feed, std::uint8_t reg, std::uint32_t address, float constant) {
  if (feed == Feed::kMemory) b.Emit(TV_OP_LOADF, reg, kAbs, 0, static_cast<std::int32_t>(address));
  if (feed == Feed::kConstant) b.Lf(reg, constant);
}

TEST(DecodedRun, JoinedFloatStepsLeaveWhatTheirInstructionsLeave) {
  struct Registers {
    std::uint8_t d, a, b;
  };
  // Apart, the destination one of the sources, and both sources the same
  // register (which the decoder must not join as two feeds).
  const Registers layouts[] = {{0, 1, 2}, {1, 1, 2}, {2, 1, 2}, {0, 1, 1}};
  const Feed feeds[] = {Feed::kRegister, Feed::kMemory, Feed::kConstant};
  const std::uint8_t operations[] = {TV_OP_ADDF, TV_OP_SUBF, TV_OP_MULF};
  // No store, a store inside memory, of another register, to the null
  // address and outside memory (an error after the joined steps).
  const std::uint32_t stores[] = {0, kWordC, kWordC + 1, TV_NULL_ADDRESS, kOutside};
  int joined = 0;
  for (const Registers& r : layouts) {
    for (const Feed fa : feeds) {
      for (const Feed fb : feeds) {
        for (const bool b_first : {false, true}) {
          for (const std::uint8_t op : operations) {
            for (const std::uint32_t store : stores) {
              ProgramBuilder b;
              b.SetFloat(kWordA, 1.375f);
              b.SetFloat(kWordB, -6.5f);
              b.Lf(1, 0.3f);
              b.Lf(2, 7.0f);
              b.Emit(TV_OP_NOP);
              const std::uint32_t first = b.Here();
              if (b_first) EmitFeed(b, fb, r.b, kWordB, -0.125f);
              EmitFeed(b, fa, r.a, kWordA, 2.5f);
              if (!b_first) EmitFeed(b, fb, r.b, kWordB, -0.125f);
              b.Emit(op, r.d, r.a, r.b);
              if (store == kWordC + 1) {
                b.Emit(TV_OP_STOREF, 0, kAbs, 3, static_cast<std::int32_t>(kWordC));
              } else if (store != 0) {
                b.Emit(TV_OP_STOREF, 0, kAbs, r.d, static_cast<std::int32_t>(store));
              }
              b.Emit(TV_OP_RET);
              b.Master(0);
              ProgramPtr p = b.Build();
              InstancePtr probe = Instantiate(p);
              if (probe->decoded[first].n > 1) ++joined;
              const std::string what = "layout " + std::to_string(r.d) + std::to_string(r.a) +
                                       std::to_string(r.b) + " feeds " + std::to_string(static_cast<int>(fa)) +
                                       std::to_string(static_cast<int>(fb)) + (b_first ? " b first" : "") +
                                       " op " + tv_opcode_name(op) + " store " + std::to_string(store);
              ExpectSameRun(p, 2, what);
            }
          }
        }
      }
    }
  }
  // The table reaches the joined records, not only single ones.
  EXPECT_GT(joined, 100);
}

TEST(DecodedRun, AFeedOutsideMemoryOrIntoAnotherRegisterIsNotJoined) {
  struct Case {
    const char* name;
    std::uint32_t address;
    std::uint8_t feed_reg;
  };
  const Case cases[] = {
      {"outside memory", kOutside, 2},
      {"null address", TV_NULL_ADDRESS, 2},
      {"a register the step does not read", kWordA, 3},
  };
  for (const Case& c : cases) {
    ProgramBuilder b;
    b.SetFloat(kWordA, 4.0f);
    b.Lf(1, 0.5f);
    b.Lf(2, 3.0f);
    b.Emit(TV_OP_NOP);
    const std::uint32_t first = b.Emit(TV_OP_LOADF, c.feed_reg, kAbs, 0, static_cast<std::int32_t>(c.address));
    b.Emit(TV_OP_MULF, 0, 1, 2);
    b.Emit(TV_OP_STOREF, 0, kAbs, 0, static_cast<std::int32_t>(kWordB));
    b.Emit(TV_OP_RET);
    b.Master(0);
    ProgramPtr p = b.Build();
    InstancePtr probe = Instantiate(p);
    EXPECT_EQ(probe->decoded[first].n, 1u) << c.name;
    ExpectSameRun(p, 1, c.name);
  }
}

TEST(DecodedRun, TheRunawayGuardStopsAtTheSameInstructionInsideAJoinedStep) {
  // A loop of k nops, a three-instruction joined step and a counter: as k
  // grows the two-millionth instruction falls on each place of the step.
  for (int nops = 0; nops < 4; ++nops) {
    ProgramBuilder b;
    b.SetFloat(kWordA, 1.0f);
    b.Li(2, 1);
    const std::uint32_t loop = b.Here();
    for (int k = 0; k < nops; ++k) b.Emit(TV_OP_NOP);
    b.Emit(TV_OP_LOADF, 1, kAbs, 0, static_cast<std::int32_t>(kWordA));
    b.Emit(TV_OP_ADDF, 0, 0, 1);
    b.Emit(TV_OP_STOREF, 0, kAbs, 0, static_cast<std::int32_t>(kWordB));
    b.Emit(TV_OP_ADD, 3, 3, 2);
    b.Emit(TV_OP_JMP, 0, 0, 0, static_cast<std::int32_t>(loop));
    b.Master(0);
    ProgramPtr p = b.Build();
    ExpectSameRun(p, 1, "nops " + std::to_string(nops));
  }
}

TEST(DecodedRun, ModulesWaitCallAndHandOverAlike) {
  // A module that calls a function (whose frame, pushes and pops go through
  // the stack), joins float steps, waits a frame, and on its fourth pass
  // jumps past the end of the code.
  ProgramBuilder b;
  b.SetFloat(kWordA, 0.25f);
  const std::uint32_t module = b.Emit(TV_OP_ENTER, 0, 0, 0, 0);
  const std::uint32_t call = b.Emit(TV_OP_CALL);
  b.Emit(TV_OP_LOAD, 4, kAbs, 0, static_cast<std::int32_t>(kWordC));
  b.Li(5, 1);
  b.Emit(TV_OP_ADD, 4, 4, 5);
  b.Emit(TV_OP_STORE, 0, kAbs, 4, static_cast<std::int32_t>(kWordC));
  b.Li(5, 4);
  b.Emit(TV_OP_CMPGE, 6, 4, 5);
  const std::uint32_t past = b.Emit(TV_OP_JNZ, 0, 6, 0, 0);
  b.EndPass(module);
  const std::uint32_t function = b.Emit(TV_OP_ENTER, 0, 0, 0, 8);
  b.Emit(TV_OP_FPGET, 14);
  b.Emit(TV_OP_PUSHF, 0, 0);
  b.Emit(TV_OP_LOADF, 1, kAbs, 0, static_cast<std::int32_t>(kWordA));
  b.Emit(TV_OP_ADDF, 0, 0, 1);
  b.Emit(TV_OP_STOREF, 0, kAbs, 0, static_cast<std::int32_t>(kWordB));
  b.Emit(TV_OP_POPF, 2);
  b.Emit(TV_OP_RET);
  b.Patch(call, static_cast<std::int32_t>(function));
  b.Patch(past, static_cast<std::int32_t>(b.Here() + 5));
  b.Module(module);
  ProgramPtr p = b.Build();
  for (const std::int32_t frames : {1, 3, 6}) ExpectSameRun(p, frames, "frames " + std::to_string(frames));
}

}  // namespace
}  // namespace tvtest
