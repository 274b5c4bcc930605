/*
 * Checks how tempo, meter and beat lengths are bounded before anything is timed by them. The first
 * two tests call the clamping functions directly. The next two build an empty program, instantiate
 * it and poke values into its host words, which the query functions then read back, either
 * straight from memory or after a latch. The program pointer is declared before the instance, so
 * the instance is released first.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "audio_engine/instruments/tv_math.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_time.h"
#include "tests/audio_engine/runtime/builtin_fixture.h"
#include "tests/audio_engine/runtime/program_builder.h"

namespace tvtest {
namespace {


TEST(MusicalTime, TempoRule) {
  // Positive tempos are held to 30 through 280, while zero, negative and NaN inputs become 120
  // instead of the nearest bound: 29.9 gives 30, but -60 gives 120.
  const struct {
    float in, out;
  } cases[] = {{120.0f, 120.0f}, {30.0f, 30.0f}, {29.9f, 30.0f}, {0.001f, 30.0f}, {280.0f, 280.0f},
               {500.0f, 280.0f}, {kInf, 280.0f}, {0.0f, 120.0f}, {-60.0f, 120.0f}, {kNaN, 120.0f}};
  for (const auto& c : cases) EXPECT_EQ(tv_clamp_tempo(c.in), c.out) << c.in;
}

TEST(MusicalTime, MeterRule) {
  // Both values are clamped in place through the pointers, the numerator to at most 16, the
  // denominator to at most 64, and neither below 1.
  const struct {
    std::int32_t n, d, want_n, want_d;
  } cases[] = {{3, 4, 3, 4}, {0, 0, 1, 1}, {20, 65, 16, 64}, {-7, -1, 1, 1}, {16, 64, 16, 64}};
  for (const auto& c : cases) {
    std::int32_t n = c.n;
    std::int32_t d = c.d;
    tv_clamp_timesig(&n, &d);
    EXPECT_EQ(n, c.want_n);
    EXPECT_EQ(d, c.want_d);
  }
}

TEST(MusicalTime, BeatsToFramesReadsTheHostBlock) {
  ProgramPtr p = ProgramBuilder().Build();
  InstancePtr inst = Instantiate(p);
  tv_instance* i = inst.get();
  // The counts match 48000 frames a second: 500 bpm is first clamped to 280, and 48000 * 60 / 280
  // = 10285.7 rounds to 10286. Results stay between 1 and 1073741823, and NaN beats give 1.
  const struct {
    float bpm, beats;
    std::int32_t frames;
  } cases[] = {{120, 1, 24000}, {120, 0, 1}, {120, -3, 1}, {120, kNaN, 1}, {0, 1, 24000},
               {500, 1, 10286}, {10, 1, 96000}, {120, 1e-9f, 1}, {120, 1e9f, 1073741823}, {120, kInf, 1073741823}};
  for (const auto& c : cases) {
    tv_instance_poke_float(i, TV_HOST_BPM, c.bpm);
    EXPECT_EQ(tv_beats_to_frames(i, c.beats), c.frames) << c.bpm << " bpm, " << c.beats << " beats";
  }
  tv_instance_poke_float(i, TV_HOST_BPM, kNaN);
  EXPECT_EQ(tv_instance_tempo(i), 120.0f);

  // A bar holds n * 4 / d quarters, so 6/8 gives 3; below, 40/0 is clamped to 16/1 first and gives
  // 64.
  tv_instance_poke_int(i, TV_HOST_TIMESIG_N, 6);
  tv_instance_poke_int(i, TV_HOST_TIMESIG_D, 8);
  EXPECT_EQ(tv_bar_quarters(i), 3.0f);
  tv_instance_poke_int(i, TV_HOST_TIMESIG_N, 40);
  tv_instance_poke_int(i, TV_HOST_TIMESIG_D, 0);
  std::int32_t n = 0;
  std::int32_t d = 0;
  tv_instance_timesig(i, &n, &d);
  EXPECT_EQ(n, 16);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(tv_bar_quarters(i), 64.0f);
}

TEST(MusicalTime, LatchReadsTheFrameBack) {
  ProgramPtr p = ProgramBuilder().Build();
  InstancePtr inst = Instantiate(p);
  tv_instance* i = inst.get();
  // Byte offset 28 is the eighth four-byte float, hence output 7 below.
  tv_instance_poke_float(i, TV_HOST_SOUND + 28, 0.5f);
  tv_instance_poke_float(i, TV_HOST_BPM, 1000.0f);
  tv_instance_poke_int(i, TV_HOST_PLAYING, 0);
  tv_instance_poke_int(i, TV_HOST_TIMESIG_N, 0);
  tv_instance_poke_int(i, TV_HOST_TIMESIG_D, 100);
  tv_instance_latch_host(i);
  EXPECT_EQ(tv_instance_output(i, 7), 0.5f);
  EXPECT_EQ(tv_instance_get_tempo(i), 280.0f);
  EXPECT_EQ(tv_instance_playing(i), 0u);
  EXPECT_EQ(i->timesig_n, 1);
  EXPECT_EQ(i->timesig_d, 64);
}

TEST(MusicalTime, WordFitsAndWrap) {
  ProgramPtr p = ProgramBuilder(4096).Build();
  InstancePtr inst = Instantiate(p);
  // A word takes four bytes, so 4092 is the last start that fits in 4096; address 1 shows that
  // alignment is not required. For 0xFFFFFFFF, a 32-bit sum of address and size would wrap round
  // to a small number.
  EXPECT_TRUE(tv_word_fits(inst.get(), 4092));
  EXPECT_TRUE(tv_word_fits(inst.get(), 1));
  EXPECT_FALSE(tv_word_fits(inst.get(), 4093));
  EXPECT_FALSE(tv_word_fits(inst.get(), 0xFFFFFFFFu));
  EXPECT_FALSE(tv_word_fits(nullptr, 0));
  EXPECT_EQ(tv_wrap01(-0.25f), 0.75f);
  EXPECT_EQ(tv_wrap01(3.0f), 0.0f);
  const float below = tv_wrap01(-1e-9f);  // rounds to 1 before the correction
  EXPECT_GE(below, 0.0f);
  EXPECT_LT(below, 1.0f);
}

}  // namespace
}  // namespace tvtest
