// Assembled programs played by an instance: the master's writes, modules with
// oscillators and slots, outputs read across modules, yields and jumps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/audio_engine/assembler/assembler_support.h"

namespace asmtest {
namespace {

struct Rendered {
  std::vector<float> left;
  std::vector<float> right;
  bool failed = true;
  std::string error;
};

Rendered Play(const std::string& text, int frames) {
  Rendered r;
  Assembled a(text);
  EXPECT_TRUE(a.ok()) << (a.messages().empty() ? "" : a.messages()[0]);
  if (!a.ok()) return r;
  Player player(a.program());
  player.Render(frames, &r.left, &r.right);
  r.failed = player.failed();
  r.error = player.Error();
  return r;
}

TEST(AssemblerRender, MasterWritesAChannel) {
  const Rendered r = Play(".master\n  dac #0, #0.5\n", 4);
  EXPECT_FALSE(r.failed) << r.error;
  EXPECT_EQ(r.left, (std::vector<float>{0.5f, 0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(r.right, (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(AssemblerRender, OscillatorKeepsItsPhaseInASlot) {
  // 4800 Hz at 48000 Hz advances the phase by 0.1 per frame.
  const Rendered r = Play(".module osc\n.local ph\n.entry\n  phasor f1, #4800, ph\n  dac #1, f1\n", 12);
  ASSERT_FALSE(r.failed) << r.error;
  const float expected[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(r.right[static_cast<std::size_t>(i)], expected[i], 1e-5f) << i;
  // Wrapped into [0, 1) after a whole cycle.
  EXPECT_LT(r.right[10], 0.15f);
  EXPECT_EQ(r.left[0], 0.0f);
}

TEST(AssemblerRender, SlotInitialValueStartsThePhase) {
  // A frequency of 0 keeps the phase where the data image put it.
  const Rendered r = Play(".module osc\n.local ph, f32, #0.25\n.entry\n  phasor f0, #0, ph\n  dac #0, f0\n", 3);
  ASSERT_FALSE(r.failed) << r.error;
  EXPECT_EQ(r.left, (std::vector<float>{0.25f, 0.25f, 0.25f}));
}

TEST(AssemblerRender, MasterMixesModuleOutputs) {
  const Rendered r = Play(
      ".module lfo\n.local ph\n.entry\n  phasor f0, #4800, ph\n  this.v = f0\n"
      ".module dc\n.entry\n  this.v = #2\n"
      ".master\n  f1 = lfo.v * dc.v\n  f2 = f1 - #0.5\n  dac #0, f2\n  dac #1, dc.v\n",
      3);
  ASSERT_FALSE(r.failed) << r.error;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(r.left[static_cast<std::size_t>(i)], 0.2f * static_cast<float>(i + 1) - 0.5f, 1e-5f) << i;
    EXPECT_EQ(r.right[static_cast<std::size_t>(i)], 2.0f);
  }
}

TEST(AssemblerRender, YieldAndJumpPaceAModule) {
  // High for two frames (yield #2.9), low for one (yield), then again.
  const Rendered r = Play(".module gate\n.entry\ntop:\n  dac #0, #1\n  yield #2.9\n  dac #0, #0\n  yield\n  jmp top\n", 9);
  ASSERT_FALSE(r.failed) << r.error;
  EXPECT_EQ(r.left, (std::vector<float>{1, 1, 0, 1, 1, 0, 1, 1, 0}));
}

TEST(AssemblerRender, LabelAtTheEndStaysInsideTheModule) {
  // The jump to done must not run on into the master's code.
  const Rendered r = Play(".module a\n.entry\n  jmp done\nspin:\n  jmp spin\ndone:\n.master\n  dac #0, #0.25\n", 4);
  EXPECT_FALSE(r.failed) << r.error;
  EXPECT_EQ(r.left, (std::vector<float>{0.25f, 0.25f, 0.25f, 0.25f}));
}

}  // namespace
}  // namespace asmtest
