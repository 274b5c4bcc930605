/*
 * Calls built-ins through tv_call_builtin with pointers at and beyond the edges of instance
 * memory, and checks that bad ones fail with an exact message while those that just fit are
 * accepted. PointerCases supplies valid calls, and three tests overwrite their pointer registers
 * before calling. The remaining tests cover delay buffer sizes, the stored delay index, which
 * error is kept and the marking of written pins. Trials that expect an error get a fresh machine,
 * because an instance keeps its first error.
 */
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/audio_engine/runtime/builtin_fixture.h"

namespace tvtest {
namespace {

constexpr std::int32_t kMemory = 8192;  // the fixture program's memory size

// A built-in with pointer arguments, all valid, and which integer registers hold pointers.
struct PointerCase {
  std::uint32_t number;
  std::int32_t ints[5];
  std::vector<int> pointers;  // integer register numbers that carry pointers
};

// For 43 only i0 and i1 are listed, because its output pointers in i2 to i4 are skipped when out
// of range instead of failing the call. The 4 in i1 of 47 and 48 is the delay length, not an
// address.
std::vector<PointerCase> PointerCases() {
  // The addresses lie 32 bytes apart, so a four-word buffer at a (16 bytes) does not run into b.
  const std::int32_t a = kScratch, b = kScratch + 32, c = kScratch + 64, d = kScratch + 96, e = kScratch + 128;
  return {
      {29, {a}, {0}},  {30, {a}, {0}},  {31, {a}, {0}},  {32, {a}, {0}},  {33, {a}, {0}},
      {66, {a}, {0}},  {80, {a}, {0}},  {36, {a}, {0}},  {37, {a}, {0}},  {38, {a}, {0}},
      {39, {a, b}, {0, 1}},            {40, {a, b}, {0, 1}},            {41, {a, b}, {0, 1}},
      {42, {a, b}, {0, 1}},            {43, {a, b, c, d, e}, {0, 1}},   {44, {a, b, c, d, e}, {0, 1, 2, 3, 4}},
      {45, {a, b, c, d, e}, {0, 1, 2, 3, 4}},                           {46, {a, b}, {0, 1}},
      {47, {a, 4, e}, {0, 2}},         {48, {a, 4, e}, {0, 2}},         {49, {a}, {0}},
      {65, {a, 1}, {0}},               {77, {0, 60, a}, {2}},
  };
}

TEST(BuiltinPointers, OutOfRangePointerFailsAndStoresNothing) {
  for (const PointerCase& pc : PointerCases()) {
    for (const int reg : pc.pointers) {
      // A word at kMemory - 3 = 8189 would end at 8193, one byte past the end, although its start
      // is in range.
      for (const std::int32_t bad : {-4, -1, kMemory - 3, kMemory, INT_MAX, INT_MIN}) {
        BuiltinMachine m;
        tv_instance* inst = m.inst();
        // A nonzero value shows that the message takes its pc from the instance.
        inst->current_pc = 77;
        const std::vector<std::uint8_t> before(inst->memory, inst->memory + inst->memory_size);
        tv_context ctx{};
        std::memcpy(ctx.i, pc.ints, sizeof pc.ints);
        ctx.i[reg] = bad;
        // Nonzero floats make a result register that was cleared on failure show up in the
        // comparison below.
        for (float& f : ctx.f) f = 0.5f;
        const tv_context saved = ctx;
        tv_call_builtin(inst, &ctx, pc.number);
        const std::string what = std::string(tv_builtin_name(pc.number)) + " i" + std::to_string(reg) + " = " +
                                 std::to_string(bad);
        EXPECT_EQ(m.Error(), "builtin pointer out of range (addr=" + std::to_string(bad) + " pc=77)") << what;
        EXPECT_EQ(std::memcmp(ctx.i, saved.i, sizeof ctx.i), 0) << what << ": integer registers changed";
        EXPECT_EQ(std::memcmp(ctx.f, saved.f, sizeof ctx.f), 0) << what << ": float registers changed";
        EXPECT_TRUE(std::equal(before.begin(), before.end(), inst->memory)) << what << ": memory changed";
      }
    }
  }
}

TEST(BuiltinPointers, TheFirstBadPointerInArgumentOrderIsNamed) {
  for (const PointerCase& pc : PointerCases()) {
    if (pc.pointers.size() < 2) continue;
    BuiltinMachine m;
    tv_context ctx{};
    std::memcpy(ctx.i, pc.ints, sizeof pc.ints);
    // Each register gets its own bad address, -4 for i0, -8 for i1 and so on, so the message tells
    // which one was checked first.
    for (const int reg : pc.pointers) ctx.i[reg] = -4 - 4 * reg;
    tv_call_builtin(m.inst(), &ctx, pc.number);
    EXPECT_EQ(m.Error(), "builtin pointer out of range (addr=" + std::to_string(-4 - 4 * pc.pointers.front()) +
                             " pc=0)")
        << tv_builtin_name(pc.number);
  }
}

TEST(BuiltinPointers, TheLastWordsOfMemoryAreValid) {
  for (const PointerCase& pc : PointerCases()) {
    for (const int reg : pc.pointers) {
      BuiltinMachine m;
      tv_context ctx{};
      std::memcpy(ctx.i, pc.ints, sizeof pc.ints);
      // The delay buffer holds n = 4 words and the ladder 4 states.
      const bool four = reg == 0 && (pc.number == 47 || pc.number == 48 || pc.number == 49);
      // Four words need 16 bytes and start at 8176; a single word starts at 8188. Both end exactly
      // at 8192.
      ctx.i[reg] = kMemory - (four ? 16 : 4);
      ctx.f[1] = 100.0f;
      tv_call_builtin(m.inst(), &ctx, pc.number);
      EXPECT_FALSE(m.Failed()) << tv_builtin_name(pc.number) << " i" << reg << ": " << m.Error();
      if (!four) continue;
      // One word further on, the last of the four words lies past the end.
      BuiltinMachine past;
      // 8180 + 16 = 8196 is past the end although the start is valid, so checking the first word
      // alone would miss it.
      ctx.i[reg] = kMemory - 12;
      tv_call_builtin(past.inst(), &ctx, pc.number);
      EXPECT_TRUE(past.Failed()) << tv_builtin_name(pc.number);
    }
  }
}

TEST(BuiltinPointers, DelayBufferSizesAreCheckedIn64Bits) {
  struct Case {
    std::int32_t buffer, n;
    bool ok;
  };
  const Case cases[] = {
      {0, kMemory / 4, true},            // the whole memory
      {4, kMemory / 4, false},
      {0, kMemory / 4 + 1, false},
      {kMemory - 12, 4, false},
      {0, INT_MAX, false},               // 4 n overflows 32 bits
      {0, 0x40000001, false},            // 4 n wraps to 4 in 32 bits
      {-16, 4, false},
  };
  for (const Case& c : cases) {
    BuiltinMachine m;
    // Index 0 keeps the comb on the first word of its buffer. In the whole-memory case the index
    // word itself lies inside that buffer.
    m.SetI(kScratch, 0);
    m.Call(47, {c.buffer, c.n, kScratch}, {1.0f, 0.5f});
    EXPECT_EQ(m.Failed(), !c.ok) << c.buffer << " x " << c.n;
    if (!c.ok) {
      // The message names the start of the buffer even when the length is what makes it too long.
      EXPECT_EQ(m.Error(), "builtin pointer out of range (addr=" + std::to_string(c.buffer) + " pc=0)");
    }
  }
}

TEST(BuiltinPointers, StoredDelayIndexNeverLeavesTheBuffer) {
  // Whatever the program stored as the write index, the line touches only its buffer.
  for (const std::int32_t index : {INT_MIN, -1, 4, 5, INT_MAX}) {
    BuiltinMachine m;
    // Fills the four buffer words and one guard word on either side, at kScratch + 60 and kScratch
    // + 80.
    for (int k = -1; k <= 4; ++k) m.SetF(kScratch + 64 + 4 * k, 7.0f);
    m.SetI(kScratch, index);
    m.Call(48, {kScratch + 64, 4, kScratch}, {1.0f, 0.5f});
    EXPECT_EQ(m.GetF(kScratch + 60), 7.0f) << index;
    EXPECT_EQ(m.GetF(kScratch + 80), 7.0f) << index;
    // The out-of-range index restarts at 0: y = 7 - 0.5 x 1 = 6.5, and the first word becomes 1 +
    // 0.5 x 6.5 = 4.25.
    EXPECT_NE(m.GetF(kScratch + 64), 7.0f) << index;
    EXPECT_EQ(m.GetI(kScratch), 1) << index;
  }
}

TEST(BuiltinPointers, FirstErrorWins) {
  BuiltinMachine m;
  tv_instance_set_error(m.inst(), "%s", "earlier trouble");
  m.Call(30, {-4}, {440.0f});
  EXPECT_EQ(m.Error(), "earlier trouble");
  // A delay of 0 raises a different error from the bad pointer above, and that one must not
  // replace the first either.
  m.Call(47, {kScratch, 0, kScratch}, {440.0f});
  EXPECT_EQ(m.Error(), "earlier trouble");
}

TEST(BuiltinStores, MarkThePinsTheyWriteDuringASingleStep) {
  ProgramBuilder b(8192);
  ProgramPtr p = b.Build();
  // The pins are set on the program before it is instantiated. Pin k is the word at 2000 + 4 k, so
  // 2004 is pin 1 and 2012 is pin 3.
  p->pin_block = 2000;  // four pins at 2000..2015
  p->pin_count = 4;
  InstancePtr inst = Instantiate(p);
  tv_context ctx{};
  ctx.i[0] = 2004;
  ctx.f[0] = 1.0f;
  ctx.f[1] = 0.5f;
  tv_call_builtin(inst.get(), &ctx, 38);  // onepole on pin 1, outside a single step
  EXPECT_EQ(inst->changed_pins, 0u);
  inst->single_step = 1;
  tv_call_builtin(inst.get(), &ctx, 38);
  EXPECT_EQ(inst->changed_pins, 1u << 1);
  // comb: the buffer lies outside the pins, its write index is pin 3.
  ctx = tv_context{};
  ctx.i[0] = 4000;
  ctx.i[1] = 2;
  ctx.i[2] = 2012;
  tv_call_builtin(inst.get(), &ctx, 47);
  // Bit 1 is still set from the onepole call, since marks add up across calls. The buffer write at
  // 4000 adds none.
  EXPECT_EQ(inst->changed_pins, (1u << 1) | (1u << 3));
  EXPECT_FALSE(tv_instance_failed(inst.get()));
}

}  // namespace
}  // namespace tvtest
