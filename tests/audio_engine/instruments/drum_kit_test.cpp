/*
 * Checks the synthesized drum kit, from whole cached kits down to the single helpers, against
 * lengths, peaks and sample values fixed beforehand. tv_drum_kit_get hands out one shared kit per
 * rate, while tv_drum_kit_build makes a separate one that the test must free. Playback goes
 * through a tv_drum_voices, which is attached to a rate first and gives silence once detached. The
 * noise generator keeps its state between calls, so comparisons of clap output seed it first.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/instruments/tv_instruments.h"
#include "tests/audio_engine/instruments/same_samples.h"

namespace {

TEST(DrumKit, KitAt48kHz) {
  const tv_drum_kit* kit = tv_drum_kit_get(48000);
  ASSERT_NE(kit, nullptr);
  EXPECT_EQ(kit->rate, 48000u);
  // Rates of zero or below select the 48 kHz kit, and must return the same pointer rather than a
  // second kit.
  EXPECT_EQ(tv_drum_kit_get(0), kit);
  EXPECT_EQ(tv_drum_kit_get(-3), kit);
  tv_drum_voices drums;
  tv_drum_attach(&drums, 0);  // rate 0 means 48000
  // Equal pointers show that attaching borrows the cached samples instead of copying them.
  EXPECT_EQ(drums.voices[TV_DRUM_KICK], kit->voices[TV_DRUM_KICK]);
  // Each length is a duration times the rate: 0.5 s gives the kick 24000 samples, 0.62 s gives the
  // ride 29760.
  const std::int32_t lengths[TV_DRUM_VOICES] = {24000, 10560, 3840, 18240, 15360, 13440, 3840, 29760};
  const float levels[TV_DRUM_VOICES] = {0.95f, 0.86f, 0.55f, 0.55f, 0.88f, 0.78f, 0.7f, 0.5f};
  for (int v = 0; v < TV_DRUM_VOICES; ++v) {
    ASSERT_EQ(kit->lengths[v], lengths[v]) << v;
    ASSERT_NE(kit->voices[v], nullptr) << v;
    float peak = 0.0f;
    for (std::int32_t i = 0; i < kit->lengths[v]; ++i) peak = std::fmax(peak, std::fabs(kit->voices[v][i]));
    EXPECT_NEAR(peak, levels[v], 1e-6) << v;
  }
}

// Values from a separate, plain rendering of the kit with the same noise
// sequence; the slack allows for a different maths library.
TEST(DrumKit, VoicesMatchReferenceRendering) {
  const tv_drum_kit* kit = tv_drum_kit_get(48000);
  ASSERT_NE(kit, nullptr);
  // The last index has to stay inside the shortest voices, which hold 3840 samples at this rate.
  const std::int32_t at[] = {1, 7, 100, 3000};
  const float expected[TV_DRUM_VOICES][4] = {
      {0.366828f, 0.095968f, 0.871095f, -0.232657f},   // kick
      {0.139545f, -0.415768f, 0.556484f, 0.043705f},   // snare
      {0.491568f, -0.344159f, 0.180234f, -0.003943f},  // hat
      {-0.339155f, 0.406042f, 0.043941f, -0.009416f},  // open hat
      {0.022983f, 0.091677f, 0.848428f, -0.176784f},   // tom
      {0.394459f, -0.416372f, -0.095629f, 0.506732f},  // clap
      {0.250837f, 0.426297f, -0.250120f, 0.040173f},   // rim
      {0.123073f, 0.016829f, 0.188432f, 0.071131f},    // ride
  };
  for (int v = 0; v < TV_DRUM_VOICES; ++v) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(kit->voices[v][at[j]], expected[v][j], 1e-4) << "voice " << v << " sample " << at[j];
    }
  }
}

// Identical builds need the noise to restart for each kit; noise carried on from the first build
// would change the second.
TEST(DrumKit, BuildsAreIdentical) {
  tv_drum_kit* a = tv_drum_kit_build(48000);
  tv_drum_kit* b = tv_drum_kit_build(48000);
  tv_test::ExpectSameKit(a, b);
  tv_test::ExpectSameKit(a, tv_drum_kit_get(48000));
  tv_drum_kit_free(a);
  tv_drum_kit_free(b);
}

// How many noise steps a clap of `length` samples at 48 kHz takes: each
// burst takes one per sample it covers, so every burst start shows up as an
// extra step once the clap is one sample longer than the start.
int ClapNoiseSteps(std::int32_t length) {
  std::vector<float> buffer(static_cast<std::size_t>(length));
  tv_drum_noise_seed(0x1234567u);
  tv_drum_clap(buffer.data(), length, 48000);
  // These two draws mark where the clap left the noise sequence. Braced initialisers run left to
  // right, so next[0] is the earlier draw.
  const float next[2] = {tv_drum_noise(), tv_drum_noise()};
  tv_drum_noise_seed(0x1234567u);
  float previous = tv_drum_noise();
  // Replays the sequence from the same seed until the marked pair turns up; steps then equals the
  // number of values drawn before it. Matching a pair makes a chance repeat of one value harmless.
  // The bound leaves ample room, as the longest case below takes 4180 steps.
  for (int steps = 0; steps < 20000; ++steps) {
    const float value = tv_drum_noise();
    if (previous == next[0] && value == next[1]) return steps;
    previous = value;
  }
  return -1;
}

// The starts lie at 0, 12, 24 and 41 ms. Every burst runs to the end of the buffer, so 1969
// samples take 1969 + (1969 - 576) + (1969 - 1152) + (1969 - 1968) = 4180 steps.
TEST(DrumKit, ClapBurstsStartAt0_576_1152_1968) {
  struct Case {
    std::int32_t length;
    int steps;
  };
  const Case cases[] = {
      {1, 1},
      {576, 576},                       // only the first burst
      {577, 577 + 1},                   // the second starts at 576
      {1152, 1152 + 576},
      {1153, 1153 + 577 + 1},           // the third at 1152
      {1968, 1968 + 1392 + 816},
      {1969, 1969 + 1393 + 817 + 1},    // the fourth at 1968
  };
  for (const Case& c : cases) EXPECT_EQ(ClapNoiseSteps(c.length), c.steps) << c.length;
  // The clap starts from silence, whatever the buffer held.
  std::vector<float> clean(2000, 0.0f), dirty(2000, 5.0f);
  // Seeding alike before both claps leaves the old buffer contents as the sole difference.
  tv_drum_noise_seed(0x1234567u);
  tv_drum_clap(clean.data(), 2000, 48000);
  tv_drum_noise_seed(0x1234567u);
  tv_drum_clap(dirty.data(), 2000, 48000);
  EXPECT_EQ(clean, dirty);
}

TEST(DrumKit, NormalizePeak) {
  std::vector<float> loud = {0.5f, -2.0f, 1.0f};
  // The peak is 2 in absolute value, so every sample is multiplied by 0.5 / 2 = 0.25, which floats
  // hold exactly.
  tv_normalize_peak(loud.data(), 3, 0.5f);
  EXPECT_EQ(loud, (std::vector<float>{0.125f, -0.5f, 0.25f}));
  std::vector<float> quiet = {5e-7f, -9e-7f};
  // A peak of 9e-7 counts as silence and stays unscaled; raising it to 1 would amplify it over a
  // million times.
  tv_normalize_peak(quiet.data(), 2, 1.0f);
  EXPECT_EQ(quiet, (std::vector<float>{5e-7f, -9e-7f}));
  tv_normalize_peak(nullptr, 3, 1.0f);
  tv_normalize_peak(loud.data(), -1, 1.0f);
  EXPECT_EQ(loud[1], -0.5f);
}

// The factor is 1 - 1 / (rate * seconds). Without the 1 ms floor, zero seconds would divide by
// zero and negative seconds would give a factor above 1, which grows instead of decaying.
TEST(DrumKit, Decay) {
  EXPECT_FLOAT_EQ(tv_drum_decay(48000, 0.5f), 1.0f - 1.0f / 24000.0f);
  EXPECT_FLOAT_EQ(tv_drum_decay(48000, 0.0f), 1.0f - 1.0f / 48.0f);  // at least 1 ms
  EXPECT_FLOAT_EQ(tv_drum_decay(48000, -2.0f), 1.0f - 1.0f / 48.0f);
}

TEST(DrumKit, Play) {
  tv_drum_voices drums;
  tv_drum_attach(&drums, 48000);
  const float* kick = drums.voices[TV_DRUM_KICK];
  ASSERT_NE(kick, nullptr);
  const std::int32_t length = drums.lengths[TV_DRUM_KICK];
  ASSERT_EQ(length, 24000);
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::uint32_t voice;
    float position;
    float expected;
  };
  // Playback interpolates linearly and treats the sample after the end as 0, so half a step past
  // the last sample gives half its value. No such fade exists before the start, where -0.5 is
  // already silent.
  const Case cases[] = {
      {"voice 8", 8, 0.0f, 0.0f},
      {"before the start", 0, -1.0f, 0.0f},
      {"just before the start", 0, -0.5f, 0.0f},
      {"first sample", 0, 0.0f, kick[0]},
      {"between samples", 0, 10.25f, kick[10] + 0.25f * (kick[11] - kick[10])},
      {"after the last sample", 0, length - 0.5f, 0.5f * kick[length - 1]},
      {"at the length", 0, static_cast<float>(length), 0.0f},
      {"huge", 0, 1e30f, 0.0f},
      {"NaN reads as 0", 0, std::nanf(""), kick[0]},
      {"infinity reads as 0", 0, inf, kick[0]},
      {"minus infinity reads as 0", 0, -inf, kick[0]},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(tv_drum_play(&drums, c.voice, c.position), c.expected) << c.what;
  // A nonzero first sample is what lets the non-finite cases above tell "reads as 0" from plain
  // silence.
  EXPECT_NE(kick[0], 0.0f);
  EXPECT_EQ(tv_drum_length(&drums, TV_DRUM_RIDE), 29760);
  EXPECT_EQ(tv_drum_length(&drums, 8), 0);
  EXPECT_EQ(tv_drum_length(nullptr, 0), 0);
  EXPECT_EQ(tv_drum_play(nullptr, 0, 1.0f), 0.0f);

  tv_drum_detach(&drums);
  EXPECT_EQ(tv_drum_play(&drums, 0, 10.0f), 0.0f);
  EXPECT_EQ(tv_drum_length(&drums, 0), 0);
}

TEST(DrumKit, UnusableRatesBuildNothing) {
  // Building is stricter than getting: 0 and -1 are refused here, though tv_drum_kit_get takes
  // them as 48000.
  for (std::int32_t rate : {0, -1, static_cast<std::int32_t>(TV_INSTRUMENT_MAX_RATE + 1), 0x7FFFFFFF}) {
    EXPECT_EQ(tv_drum_kit_build(rate), nullptr) << rate;
  }
  EXPECT_EQ(tv_drum_kit_get(static_cast<std::int32_t>(TV_INSTRUMENT_MAX_RATE + 1)), nullptr);
  for (std::uint32_t rate : {TV_INSTRUMENT_MAX_RATE + 1, 0xFFFFFFFFu}) {
    tv_drum_voices drums;
    // Attaching takes an unsigned rate, so 0xFFFFFFFF is too high rather than -1. The struct
    // starts uninitialised, so a refused attach must still leave it empty for the calls below.
    tv_drum_attach(&drums, rate);
    EXPECT_EQ(tv_drum_play(&drums, 0, 1.0f), 0.0f) << rate;
    EXPECT_EQ(tv_drum_length(&drums, 0), 0) << rate;
    EXPECT_EQ(tv_drum_voice_length(TV_DRUM_RIDE, rate), 0) << rate;
  }
  EXPECT_EQ(tv_drum_voice_length(TV_DRUM_RIDE, TV_INSTRUMENT_MAX_RATE), 238080);
  EXPECT_EQ(tv_drum_voice_length(TV_DRUM_RIDE, 1001), 620);  // int(620.62) truncates
  for (std::uint32_t voice : {static_cast<std::uint32_t>(TV_DRUM_VOICES), 0xFFFFFFFFu}) {
    EXPECT_EQ(tv_drum_voice_length(voice, 48000), 0) << voice;  // no such voice
  }

  // The 3s reveal any write. Each call has one unusable argument, a count, a rate or a null
  // buffer, and must return before touching memory.
  float buffer[2] = {3.0f, 3.0f};
  tv_drum_kick(buffer, 0, 48000);
  tv_drum_clap(buffer, -5, 48000);
  tv_drum_ride(buffer, 2, 0);
  tv_drum_snare(nullptr, 2, 48000);
  EXPECT_EQ(buffer[0], 3.0f);
  EXPECT_EQ(buffer[1], 3.0f);
}

}  // namespace
