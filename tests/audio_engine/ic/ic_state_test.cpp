// Reading saved IC states: the summary, the backtrace of the call chain, and
// buffers that were damaged between calls.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/runtime/tv_bytecode.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/audio_engine/ic/ic_support.h"

namespace tvtest {
namespace {

using Pins = std::vector<float>;
using Frames = std::vector<tv_ic_frame>;

// A full pass leaves the pins at 0, 2, 1. The pass begins in the wrapper's master block, so its
// first call leads from there into the model and a second one is nested below it.
constexpr const char* kNested =
    "void helper(float* p) { p[2] = 1.0; }\n"
    "void master(float pins[]) {\n"
    "  pins[1] = 2.0;\n"
    "  helper(pins);\n"
    "}\n";

// Copies the bytes because the buffer is a byte vector, where reading through a word pointer would
// break aliasing rules. The caller must keep offset + 4 within the buffer, as there is no bounds
// check.
std::uint32_t Word(const std::vector<std::uint8_t>& buffer, std::uint32_t offset) {
  std::uint32_t value;
  std::memcpy(&value, buffer.data() + offset, 4);
  return value;
}

void PutWord(std::vector<std::uint8_t>& buffer, std::uint32_t offset, std::uint32_t value) {
  std::memcpy(buffer.data() + offset, &value, 4);
}

// Steps until the next instruction has the opcode (skipping `skip` of them);
// false when the pass ends first.
bool StepTo(IcModel& model, Pins& pins, std::uint8_t op, int skip = 0) {
  // Steps before it looks, so a state already standing at the opcode moves past it and finds the
  // next one. The bound of 200 ends the search in a model that does not get there.
  for (int step = 0; step < 200; ++step) {
    if (model.Step(pins) != 0) return false;
    const tv_ic_summary s = model.Summary();
    if (s.halted) return false;
    // The summary's pc is the instruction to run next. skip counts down just on matching opcodes,
    // because && leaves it alone otherwise: with skip 1 the first match is passed over and the
    // second returns true.
    if (model.program()->code[s.pc].op == op && skip-- == 0) return true;
  }
  return false;
}

// Steps until the step that executes the n-th call of the pass (from 0).
bool StepThroughCall(IcModel& model, Pins& pins, int n) {
  // Counting starts where the state stands now, so two calls in a row with n = 0 go through the
  // first call and then the one nested in it.
  if (!StepTo(model, pins, TV_OP_CALL, n)) return false;
  // StepTo stops in front of the call. This step executes it and leaves pc at the callee's first
  // instruction.
  return model.Step(pins) == 0;
}

// Returns the reader's result and trims frames to the count it reported. That happens on failure
// too, so tests can see how many entries were listed before the walk stopped.
int Backtrace(IcModel& model, Frames* frames, std::int32_t capacity = 8) {
  frames->assign(static_cast<std::size_t>(capacity), tv_ic_frame{});
  std::int32_t count = -1;
  const int result = tv_ic_backtrace(model.kernel(), model.state_ptr(), model.state().size(), frames->data(),
                                     capacity, &count);
  frames->resize(static_cast<std::size_t>(count));
  return result;
}

// The nested model on three pins, and its pins, all 0 at first.
class NestedModel : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running on a model that did not compile.
  void SetUp() override { ASSERT_TRUE(model.ok()); }

  IcModel model{kNested, 3};
  Pins pins{0, 0, 0};
};

// Both names share one fixture and serve to group the tests into two suites; googletest builds a
// new model for each test.
class IcBacktrace : public NestedModel {};
class IcState : public NestedModel {};

TEST_F(IcBacktrace, RightAfterACallListsTheCalleeAndTheCall) {
  const tv_program* p = model.program();
  ASSERT_TRUE(StepThroughCall(model, pins, 0));
  tv_ic_summary s = model.Summary();
  Frames frames;
  ASSERT_EQ(Backtrace(model, &frames), 0);
  ASSERT_EQ(frames.size(), 2u);
  // Entry 0 is the running routine, taken from the current registers.
  EXPECT_EQ(frames[0].instruction, s.pc);
  EXPECT_EQ(frames[0].fp, s.fp);
  EXPECT_EQ(frames[0].sp, s.sp);
  // A caller's entry names the call instruction itself, not the return index after it. The call's
  // imm is its target, which equals pc because the callee has not run an instruction yet.
  EXPECT_EQ(p->code[frames[1].instruction].op, TV_OP_CALL);
  EXPECT_EQ(static_cast<std::uint32_t>(p->code[frames[1].instruction].imm), s.pc);
  EXPECT_EQ(frames[1].fp, s.stack_base);
  // The call frame was pushed at the caller's sp and the callee's fp lies right above it, so
  // subtracting the frame size gives that sp back.
  EXPECT_EQ(frames[1].sp, s.fp - TV_CALL_FRAME_BYTES);

  // One call deeper: three frames, each call made from the frame below it.
  ASSERT_TRUE(StepThroughCall(model, pins, 0));
  s = model.Summary();
  ASSERT_EQ(Backtrace(model, &frames), 0);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].instruction, s.pc);
  for (std::size_t k = 1; k < frames.size(); ++k) {
    EXPECT_EQ(p->code[frames[k].instruction].op, TV_OP_CALL) << k;
    // Less or equal, not equal: a routine in the middle of the chain has moved on from its entry
    // to the call it made.
    EXPECT_LE(static_cast<std::uint32_t>(p->code[frames[k].instruction].imm), frames[k - 1].instruction) << k;
    // Frames further out lie lower in memory, so fp must fall strictly along the chain down to the
    // stack base.
    EXPECT_LT(frames[k].fp, frames[k - 1].fp) << k;
  }
  EXPECT_EQ(frames[2].fp, s.stack_base);

  // Too little room: the entries that fit, and a failure.
  ASSERT_EQ(Backtrace(model, &frames, 1), 1);
  EXPECT_EQ(frames.size(), 1u);
}

// The walk reads the stack registers from the state handed in, which may be
// damaged: a frame too small to hold a call frame is listed and ends it.
TEST_F(IcBacktrace, AFrameTooSmallForACallEndsTheWalk) {
  ASSERT_TRUE(StepThroughCall(model, pins, 0));
  // With base 0 and fp 4 the frame is not the outermost, yet 4 bytes cannot hold a call frame,
  // whose saved words at 128 and 132 need at least 136. Subtracting the frame size from fp would
  // wrap below 0.
  PutWord(model.state(), TV_IC_CTX_STACK_BASE, 0);
  PutWord(model.state(), TV_IC_CTX_FP, 4);
  PutWord(model.state(), TV_IC_CTX_SP, 4);
  Frames frames;
  EXPECT_EQ(Backtrace(model, &frames), 1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].fp, 4u);
}

TEST_F(IcBacktrace, HaltedAndUnsteppedStates) {
  Frames frames;
  EXPECT_EQ(Backtrace(model, &frames), 1);  // never stepped
  EXPECT_TRUE(frames.empty());
  tv_ic_summary summary;
  EXPECT_EQ(tv_ic_state_info(model.kernel(), model.state_ptr(), model.state().size(), &summary), 1);
  ASSERT_GT(model.Pass(pins), 0);
  // A finished pass has no running routine: an empty list and success, unlike the failure for a
  // state that was not stepped.
  EXPECT_EQ(Backtrace(model, &frames), 0);
  EXPECT_TRUE(frames.empty());
}

TEST_F(IcState, ReadersRefuseMissingArgumentsAndWrongSizes) {
  // One step is enough to mark the buffer as a saved state, which the readers require.
  ASSERT_EQ(model.Step(pins), 0);
  tv_instance* k = model.kernel();
  tv_ic_state* state = model.state_ptr();
  const std::uint64_t size = model.state().size();
  tv_ic_summary summary;
  EXPECT_EQ(tv_ic_state_info(k, state, size, &summary), 0);
  EXPECT_EQ(tv_ic_state_info(nullptr, state, size, &summary), 1);
  EXPECT_EQ(tv_ic_state_info(k, nullptr, size, &summary), 1);
  EXPECT_EQ(tv_ic_state_info(k, state, size, nullptr), 1);
  // The size must match exactly; a buffer that is too large is refused like one that is too small.
  EXPECT_EQ(tv_ic_state_info(k, state, size - 1, &summary), 1);
  EXPECT_EQ(tv_ic_state_info(k, state, size + 4, &summary), 1);

  tv_ic_frame frames[4];
  std::int32_t count = -1;
  EXPECT_EQ(tv_ic_backtrace(k, state, size, frames, 4, &count), 0);
  EXPECT_EQ(count, 1);
  const struct {
    const char* what;
    tv_instance* kernel;
    tv_ic_state* state;
    std::uint64_t size;
    tv_ic_frame* frames;
    std::int32_t capacity;
  } cases[] = {{"null kernel", nullptr, state, size, frames, 4}, {"null state", k, nullptr, size, frames, 4},
               {"null frames", k, state, size, nullptr, 4},      {"capacity 0", k, state, size, frames, 0},
               {"wrong size", k, state, size - 1, frames, 4}};
  for (const auto& c : cases) {
    // Reset for each case, so the 0 below proves that a refused call clears the count.
    count = -1;
    EXPECT_EQ(tv_ic_backtrace(c.kernel, c.state, c.size, c.frames, c.capacity, &count), 1) << c.what;
    EXPECT_EQ(count, 0) << c.what;
  }
  EXPECT_EQ(tv_ic_backtrace(k, state, size, frames, 4, nullptr), 1);
}

TEST_F(IcState, ContextFieldsThatComeFromTheProgramAreNotTakenFromTheBuffer) {
  ASSERT_TRUE(StepThroughCall(model, pins, 0));
  std::vector<std::uint8_t> intact = model.state();
  // These words are overwritten while a call is active, when a wrong stack base or frame size
  // would do the most harm if it were used. The last one is the word right after pc.
  const std::uint32_t fields[] = {TV_IC_CTX_ENTRY, TV_IC_CTX_STACK_BASE, TV_IC_CTX_STACK_SIZE, TV_IC_CTX_THIS,
                                  TV_IC_CTX_LOCALS, TV_IC_CTX_FRAME_SIZE, TV_IC_CTX_ZERO, TV_IC_CTX_PC + 4};
  for (std::uint32_t offset : fields) PutWord(model.state(), offset, 0xFFFFFF00u);
  // The damaged run gets its own copy of the pins, so the intact run below starts from the same
  // values.
  Pins damaged_pins = pins;
  ASSERT_GT(model.Pass(damaged_pins), 0) << model.Error();
  // The saved fields are the kernel's own again.
  for (std::uint32_t offset : fields) EXPECT_EQ(Word(model.state(), offset), Word(intact, offset)) << offset;
  EXPECT_EQ(Word(model.state(), TV_IC_CTX_STACK_BASE), model.program()->master_stack_base);
  EXPECT_EQ(Word(model.state(), TV_IC_CTX_ENTRY), model.program()->master_entry);

  // Repeats the pass from the same point without damage; equal pins show that the overwritten
  // fields had no influence.
  model.state() = intact;
  ASSERT_GT(model.Pass(pins), 0);
  EXPECT_EQ(damaged_pins, pins);
  EXPECT_EQ(pins, (Pins{0, 2, 1}));
}

TEST_F(IcState, OnlyTheValidWordOfOneMarksASavedState) {
  ASSERT_TRUE(StepThroughCall(model, pins, 0));
  // A nonzero test would accept 2. The readers must refuse it, and a step must treat the buffer as
  // having no saved state and begin at the master entry.
  PutWord(model.state(), TV_IC_VALID, 2);
  tv_ic_summary summary;
  EXPECT_EQ(tv_ic_state_info(model.kernel(), model.state_ptr(), model.state().size(), &summary), 1);
  ASSERT_EQ(model.Step(pins), 0);  // starts afresh
  EXPECT_EQ(model.Summary().last_instruction, model.program()->master_entry);
}

TEST_F(IcState, DamagedRunningFieldsFailTheStepWithoutTouchingTheBuffer) {
  const std::uint32_t count = model.program()->instruction_count;
  const std::uint32_t memory = model.kernel()->memory_size;
  const struct {
    const char* what;
    // The damage is placed right before the instruction that depends on it: a return uses fp and a
    // call uses sp.
    std::uint8_t next_op;  // where the state is damaged
    std::uint32_t offset;
    // Values are chosen at the edges: pc equal to the instruction count is the first index past
    // the code, memory - 8 leaves no room for a call frame, and values near 0xFFFFFFFF would wrap
    // if an offset were added in 32 bits.
    std::uint32_t value;
    const char* error;
  } cases[] = {
      {"pc past the code", TV_OP_CALL, TV_IC_CTX_PC, count, "invalid program counter"},
      {"pc far off", TV_OP_CALL, TV_IC_CTX_PC, 0xFFFFFFFFu, "invalid program counter"},
      {"fp past memory", TV_OP_RET, TV_IC_CTX_FP, memory + 64, "return with a damaged stack"},
      {"fp at the top", TV_OP_RET, TV_IC_CTX_FP, 0xFFFFFFF0u, "return with a damaged stack"},
      {"sp at the end of memory", TV_OP_CALL, TV_IC_CTX_SP, memory - 8, "call stack overflow"},
      {"sp far off", TV_OP_CALL, TV_IC_CTX_SP, 0xFFFFFF80u, "call stack overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the valid word as well, so each case begins a new pass whatever the previous one left
    // behind.
    std::fill(model.state().begin(), model.state().end(), 0);
    pins = {0, 0, 0};
    ASSERT_TRUE(StepTo(model, pins, c.next_op));
    PutWord(model.state(), c.offset, c.value);
    // Taken after the damage, because the failed step must leave the buffer exactly as it was
    // handed in.
    const std::vector<std::uint8_t> damaged = model.state();
    EXPECT_EQ(model.Step(pins), 1);
    EXPECT_EQ(model.Error(), c.error);
    EXPECT_TRUE(model.state() == damaged);
  }
}

TEST_F(IcState, BacktraceRejectsDamagedFrames) {
  const tv_program* p = model.program();
  ASSERT_TRUE(StepThroughCall(model, pins, 0));
  ASSERT_TRUE(StepThroughCall(model, pins, 0));
  const tv_ic_summary s = model.Summary();
  const std::vector<std::uint8_t> intact = model.state();
  // The innermost call frame lies just below fp.
  const std::uint32_t frame = TV_IC_MEMORY + s.fp - TV_CALL_FRAME_BYTES;
  const std::uint32_t ret = Word(intact, frame + 128);
  const std::uint32_t caller_fp = Word(intact, frame + 132);
  // A valid return index has a call right before it, which is how a damaged one can be told apart.
  ASSERT_EQ(p->code[ret - 1].op, TV_OP_CALL);
  // Starts at 1 because index 0 has no instruction before it, then finds an index inside the code
  // that does not follow a call.
  std::uint32_t not_after_call = 1;
  while (p->code[not_after_call - 1].op == TV_OP_CALL) ++not_after_call;
  const struct {
    const char* what;
    std::uint32_t offset;
    std::uint32_t value;
    // 0 when the registers themselves are refused. 1 when they hold and the damage is in the saved
    // call frame, which is read after the innermost routine has been listed.
    std::size_t frames;  // entries listed before the damage is found
    // The last case needs it: with the stack said to be huge, its size no longer rules out the bad
    // sp, so the check against the memory size has to.
    std::uint32_t stack_size = 0;  // written over the saved stack size when not 0
  } cases[] = {
      {"return index 0", frame + 128, 0, 1},
      {"return index past the code", frame + 128, p->instruction_count + 1, 1},
      {"return not after a call", frame + 128, not_after_call, 1},
      {"caller fp above fp", frame + 132, s.fp + 8, 1},
      {"caller fp inside the frame", frame + 132, s.fp - 8, 1},
      {"caller fp below the stack", frame + 132, s.stack_base - 4, 1},
      {"fp below the stack", TV_IC_CTX_FP, s.stack_base - 4, 0},
      {"fp past memory", TV_IC_CTX_FP, 0xFFFFFFF0u, 0},
      {"sp below fp", TV_IC_CTX_SP, s.fp - 4, 0},
      {"sp past memory", TV_IC_CTX_SP, 0xFFFFFFF0u, 0},
      {"pc past the code", TV_IC_CTX_PC, p->instruction_count, 0},
      {"stack too small", TV_IC_CTX_STACK_SIZE, 16, 0},
      {"sp past memory in a stack said to reach it", TV_IC_CTX_SP, model.kernel()->memory_size + 4, 0, 0xFFFFFFFFu},
  };
  ASSERT_LT(caller_fp, s.fp);
  for (const auto& c : cases) {
    model.state() = intact;
    PutWord(model.state(), c.offset, c.value);
    if (c.stack_size != 0) PutWord(model.state(), TV_IC_CTX_STACK_SIZE, c.stack_size);
    Frames frames;
    EXPECT_EQ(Backtrace(model, &frames), 1) << c.what;
    EXPECT_EQ(frames.size(), c.frames) << c.what;
  }
}

// A caller that held nothing on its stack when it called has its fp right at
// the call frame: that frame is followed, and here it is the outermost one.
TEST_F(IcState, BacktraceFollowsACallerWhoseFrameIsEmpty) {
  ASSERT_TRUE(StepThroughCall(model, pins, 0));
  const tv_ic_summary s = model.Summary();
  const std::uint32_t frame = s.fp - TV_CALL_FRAME_BYTES;
  // Makes the saved caller fp point at the call frame itself, the lowest value sp can have had,
  // and moves the stack base there so that the walk ends at this caller.
  PutWord(model.state(), TV_IC_MEMORY + frame + 132, frame);
  PutWord(model.state(), TV_IC_CTX_STACK_BASE, frame);
  Frames frames;
  ASSERT_EQ(Backtrace(model, &frames), 0);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].fp, s.fp);
  EXPECT_EQ(frames[1].fp, frame);
  EXPECT_EQ(frames[1].sp, frame);
}

TEST_F(IcState, RandomBuffersNeverReachOutsideMemory) {
  // Saved states filled with noise (marked valid, pc inside the code): each
  // step either runs or fails with an error; the readers answer either way.
  const std::uint32_t count = model.program()->instruction_count;
  // A fixed seed makes a failing round repeatable. It must not be 0, since this xorshift would
  // then return 0 forever.
  std::uint32_t x = 12345;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  int succeeded = 0, failed = 0;
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t>& state = model.state();
    for (std::size_t k = 0; k < TV_IC_MEMORY; k += 4) PutWord(state, static_cast<std::uint32_t>(k), next());
    for (std::size_t k = TV_IC_MEMORY; k < state.size(); ++k) state[k] = static_cast<std::uint8_t>(next());
    // Written after the noise, which would otherwise overwrite them. Without the valid word the
    // step would start afresh and ignore the damage.
    PutWord(state, TV_IC_VALID, 1);
    PutWord(state, TV_IC_HALTED, 0);
    PutWord(state, TV_IC_CTX_PC, next() % count);
    // Fully random pointers mostly lie outside memory and fail at once. In odd rounds both stay
    // within 9000 bytes above the stack base, so that more steps get through.
    if (round % 2) {  // keep the stack pointers near the stack now and then
      PutWord(state, TV_IC_CTX_SP, model.program()->master_stack_base + next() % 9000);
      PutWord(state, TV_IC_CTX_FP, model.program()->master_stack_base + next() % 9000);
    }
    for (int step = 0; step < 20; ++step) {
      pins = {0, 0, 0};
      if (model.Step(pins) != 0) {
        ++failed;
        EXPECT_NE(model.Error(), "");
        break;
      }
      ++succeeded;
      Frames frames;
      // The result is ignored, as noise may be refused or not; what counts is that the list stays
      // within the capacity of 8.
      Backtrace(model, &frames);
      EXPECT_LE(frames.size(), 8u);
    }
  }
  // Both outcomes must occur, or the noise would have exercised just one side.
  EXPECT_GT(succeeded, 0);
  EXPECT_GT(failed, 0);
}

}  // namespace
}  // namespace tvtest
