#include <limits>

#include <gtest/gtest.h>

#include "tests/audio_engine/runtime/builtin_fixture.h"

namespace tvtest {
namespace {

constexpr std::int32_t kMaxFrames = 1073741823;

// Sets the tempo and meter the way a program does: in the host block.
void Transport(BuiltinMachine& m, float bpm, std::int32_t n, std::int32_t d) {
  m.SetF(TV_HOST_BPM, bpm);
  m.SetI(TV_HOST_TIMESIG_N, n);
  m.SetI(TV_HOST_TIMESIG_D, d);
}

TEST(BuiltinTiming, FrameCounts) {
  struct Case {
    float bpm;
    std::int32_t n, d;
    std::uint32_t number;
    std::int32_t arg;
    float beats;
    std::int32_t want;
  };
  const Case cases[] = {
      {120, 4, 4, 67, 0, 0, 24000},          // beat_len
      {90, 4, 4, 67, 0, 0, 32000},           //   the program's own bpm counts
      {10, 4, 4, 67, 0, 0, 96000},           //   under the tempo rule (30)
      {0, 4, 4, 67, 0, 0, 24000},            //   (120)
      {120, 4, 4, 68, 4, 0, 6000},           // step_len
      {120, 4, 4, 68, 3, 0, 8000},
      {120, 4, 4, 68, 0, 0, 24000},          //   of 0 equals of 1
      {120, 4, 4, 68, -9, 0, 24000},
      {30, 4, 4, 68, 1, 0, 96000},
      {120, 4, 4, 68, 1 << 30, 0, 1},        //   at least 1
      {120, 4, 4, 69, 0, 0.5f, 12000},       // note_len
      {120, 4, 4, 69, 0, 0.0f, 1},           //   of 0 gives 1 frame
      {120, 4, 4, 69, 0, -2.0f, 1},
      {120, 4, 4, 69, 0, kNaN, 1},
      {120, 4, 4, 69, 0, 1e30f, kMaxFrames},
      {120, 4, 4, 69, 0, kInf, kMaxFrames},
      {120, 4, 4, 70, 0, 0, 96000},          // bar_len
      {120, 3, 4, 70, 0, 0, 72000},
      {120, 6, 8, 70, 0, 0, 72000},
      {120, 40, 0, 70, 0, 0, 16 * 4 * 24000},  //   the meter rule: 16/1
  };
  for (const Case& c : cases) {
    BuiltinMachine m;
    Transport(m, c.bpm, c.n, c.d);
    EXPECT_EQ(m.I(c.number, {c.arg}, {c.beats}), c.want)
        << c.number << " at " << c.bpm << " bpm " << c.n << "/" << c.d << " with " << c.arg << ", " << c.beats;
  }
}

TEST(BuiltinTiming, DurationUnits) {
  struct Case {
    float amount;
    std::int32_t unit;
    std::int32_t want;
  };
  // 48000 Hz, 120 bpm, 3/4.
  const Case cases[] = {
      {0.5f, 1, 24000},      {250.0f, 2, 12000},  {2.0f, 3, 48000},   {1.0f, 4, 72000},
      {2.0f, 9, 48000},      {2.0f, -1, 48000},   {0.0f, 1, 0},       {-1.0f, 3, 0},
      {kNaN, 1, 0},          {kInf, 1, kMaxFrames}, {1e-9f, 1, 0},    {1e30f, 4, kMaxFrames},
      {1.5e-5f, 1, 1},       // 0.72 frames round to 1
  };
  BuiltinMachine m;
  Transport(m, 120.0f, 3, 4);
  for (const Case& c : cases) {
    EXPECT_EQ(m.I(79, {c.unit}, {c.amount}), c.want) << c.amount << " unit " << c.unit;
    EXPECT_EQ(tv_frames_for(m.inst(), c.amount, static_cast<std::uint32_t>(c.unit)), c.want);
  }
  // Beats and bars follow the program's tempo.
  Transport(m, 90.0f, 3, 4);
  EXPECT_EQ(m.I(79, {3}, {2.0f}), 64000);
  EXPECT_EQ(m.I(79, {4}, {1.0f}), 96000);
  EXPECT_EQ(tv_frames_for(nullptr, 1.0, 1), 0);
}

TEST(BuiltinTiming, MeterAndBeatMultipliers) {
  BuiltinMachine m;
  Transport(m, 120.0f, 6, 8);
  EXPECT_EQ(m.F(71, {}, {}), 3.0f);
  // timesig clamps and sets the meter in the instance and in the host block.
  const tv_context& ctx = m.Call(72, {20, 0}, {5.0f});
  EXPECT_EQ(ctx.i[0], 20);  // void: the registers stay
  EXPECT_EQ(m.inst()->timesig_n, 16);
  EXPECT_EQ(m.inst()->timesig_d, 1);
  EXPECT_EQ(m.GetI(TV_HOST_TIMESIG_N), 16);
  EXPECT_EQ(m.GetI(TV_HOST_TIMESIG_D), 1);
  EXPECT_EQ(m.F(71, {}, {}), 64.0f);
  m.Call(72, {-3, 99}, {});
  EXPECT_EQ(m.GetI(TV_HOST_TIMESIG_N), 1);
  EXPECT_EQ(m.GetI(TV_HOST_TIMESIG_D), 64);

  struct Case {
    std::int32_t n, m;
    float want;
  };
  // tuplet: x x max(1, i1) / max(1, i0)
  const Case tuplets[] = {{3, 2, 2.0f / 3.0f}, {0, 0, 1.0f}, {-4, 5, 5.0f}, {5, -4, 0.2f}};
  for (const Case& c : tuplets) EXPECT_FLOAT_EQ(m.F(76, {c.n, c.m}, {1.0f}), c.want) << c.n << ", " << c.m;
}

TEST(BuiltinInstruments, KitAndPiano) {
  BuiltinMachine m;
  tv_instance* inst = m.inst();
  const std::int32_t kick = m.I(62, {0}, {});
  ASSERT_GT(kick, 1);
  EXPECT_EQ(kick, tv_drum_length(&inst->drums, 0));
  EXPECT_EQ(m.I(62, {8}, {}), 0);
  EXPECT_EQ(m.I(62, {-1}, {}), 0);
  EXPECT_EQ(m.F(61, {0}, {10.25f}), tv_drum_play(&inst->drums, 0, 10.25f));
  EXPECT_NE(m.F(61, {0}, {10.25f}), 0.0f);
  EXPECT_EQ(m.F(61, {8}, {0.0f}), 0.0f);
  EXPECT_EQ(m.F(61, {0}, {-1.0f}), 0.0f);
  EXPECT_EQ(m.F(61, {0}, {kNaN}), m.F(61, {0}, {0.0f}));

  // inst: instrument i0, note i1, velocity f0, position word at i2, advanced by the pitch ratio.
  EXPECT_GT(m.I(78, {0, 60}, {}), 0);
  EXPECT_EQ(m.I(78, {0, 60}, {}), tv_piano_length(&inst->piano, 0, 60));
  EXPECT_EQ(m.I(78, {1, 60}, {}), 0);
  EXPECT_EQ(m.I(78, {0, 128}, {}), 0);
  EXPECT_EQ(m.I(78, {0, -1}, {}), 0);
  m.SetF(kScratch, -1.0f);
  EXPECT_EQ(m.F(77, {0, 21, kScratch}, {1.0f}), 0.0f);  // key 21 is synthesized: step 1
  EXPECT_EQ(m.GetF(kScratch), 0.0f);
  float position = 100.0f;
  const float want = tv_piano_play(&inst->piano, 0, 60, 0.8f, &position);
  m.SetF(kScratch, 100.0f);
  EXPECT_EQ(m.F(77, {0, 60, kScratch}, {0.8f}), want);
  EXPECT_EQ(m.GetF(kScratch), position);
  EXPECT_GT(position, 100.0f);
  m.SetF(kScratch, 100.0f);
  EXPECT_EQ(m.F(77, {1, 60, kScratch}, {0.8f}), 0.0f);  // instrument 1 is silent
  m.SetF(kScratch, kNaN);  // a non-finite position reads as 0
  m.Call(77, {0, 60, kScratch}, {0.8f});
  EXPECT_TRUE(m.GetF(kScratch) >= 0.0f && m.GetF(kScratch) < 2.0f);
  EXPECT_FALSE(m.Failed());
}

}  // namespace
}  // namespace tvtest
