// The interface sounds: buffer lengths and peaks of the seventeen recipes,
// the tone layer's pitch and glide, and the noise generator.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/shell/audio/soundtrack.h"
#include "tests/game/shell/audio/fixture_tracks.h"

namespace {

using Vesk::InterfaceSound;
using Vesk::Soundtrack;

using audio_test::Peak;

// Rising zero crossings in [from, to): one per cycle of a sine.
int RisingCrossings(const std::vector<float>& b, std::size_t from, std::size_t to) {
  int n = 0;
  for (std::size_t i = from + 1; i < to; ++i) n += b[i - 1] < 0 && b[i] >= 0;
  return n;
}

TEST(InterfaceSounds, LengthAndPeakOfEveryId) {
  struct Case {
    int id;
    std::size_t samples;  // floor(length x 48,000)
    float peak;
  };
  const Case cases[] = {{0, 1440, 0.16f},   {1, 4320, 0.3f},   {2, 9600, 0.24f},  {3, 9600, 0.22f},
                        {4, 4800, 0.2f},    {5, 21600, 0.3f},  {6, 2400, 0.17f},  {7, 12000, 0.26f},
                        {8, 10560, 0.2f},   {9, 15360, 0.26f}, {10, 96000, 0.34f}, {11, 19200, 0.5f},
                        {12, 9600, 0.2f},   {13, 21600, 0.22f}, {14, 33600, 0.24f}, {15, 1920, 0.11f},
                        {16, 2880, 0.14f}};
  for (const Case& c : cases) {
    const std::vector<float> b = Soundtrack::SynthesizeEffect(static_cast<InterfaceSound>(c.id));
    EXPECT_EQ(b.size(), c.samples) << "id " << c.id;
    EXPECT_NEAR(Peak(b), c.peak, 1e-6f) << "id " << c.id;
  }
  EXPECT_TRUE(Soundtrack::SynthesizeEffect(InterfaceSound::None).empty());
  EXPECT_TRUE(Soundtrack::SynthesizeEffect(static_cast<InterfaceSound>(255)).empty());
}

TEST(InterfaceSounds, BuildEffectsMakesSeventeenBuffersInIdOrder) {
  Soundtrack soundtrack;
  soundtrack.BuildEffects();
  ASSERT_EQ(soundtrack.effects.size(), 17u);
  EXPECT_EQ(soundtrack.effects[10], Soundtrack::SynthesizeEffect(InterfaceSound::Ship));
  EXPECT_EQ(soundtrack.effects[16].size(), 2880u);
}

TEST(InterfaceSounds, ToneLayerPitchAndGlide) {
  // One second at 1,000 Hz: 1,000 cycles.
  std::vector<float> steady = Soundtrack::MakeSilence(1.0);
  Soundtrack::AddToneLayer(steady, 0, 1.0, 1000, 1.0f, 0.001, 1000, 0, 0);
  EXPECT_NEAR(RisingCrossings(steady, 0, steady.size()), 1000, 1);
  // A glide of +1 doubles the pitch over the layer: about 1,000 Hz in the
  // first tenth, about 2,000 Hz in the last.
  std::vector<float> glide = Soundtrack::MakeSilence(1.0);
  Soundtrack::AddToneLayer(glide, 0, 1.0, 1000, 1.0f, 0.001, 1000, 0, 1.0);
  EXPECT_NEAR(RisingCrossings(glide, 0, 4800), 105, 2);     // 1,000 to 1,100 Hz
  EXPECT_NEAR(RisingCrossings(glide, 43200, 48000), 195, 2);  // 1,900 to 2,000 Hz
  // The layer starts late and stops at the buffer's end.
  std::vector<float> late = Soundtrack::MakeSilence(0.1);
  Soundtrack::AddToneLayer(late, 0.05, 1.0, 1000, 1.0f, 0.001, 1000, 0, 0);
  EXPECT_EQ(late[2399], 0.0f);
  EXPECT_NE(late[2410], 0.0f);
  EXPECT_EQ(late.size(), 4800u);
}

TEST(InterfaceSounds, ToneEnvelopeAttackAndRelease) {
  std::vector<float> b = Soundtrack::MakeSilence(0.1);
  Soundtrack::AddToneLayer(b, 0, 0.1, 100, 1.0f, 0.01, 1000, 0, 0);
  // Within the 10 ms attack the level stays under t / attack; the last
  // 4 ms fade to nothing.
  for (std::size_t i = 0; i < 480; ++i) EXPECT_LE(std::fabs(b[i]), static_cast<float>(i) / 480.0f + 1e-6f);
  EXPECT_LT(std::fabs(b[4799]), 0.01f);
}

TEST(InterfaceSounds, NoiseGenerator) {
  std::uint32_t state = 7;
  const float first = Soundtrack::NoiseSample(state);
  EXPECT_EQ(state, 1025555898u);
  EXPECT_FLOAT_EQ(first, -0.744232177734375f);
  const float second = Soundtrack::NoiseSample(state);
  EXPECT_EQ(state, 1025555898u * 1664525u + 1013904223u);
  EXPECT_GE(second, -1.0f);
  EXPECT_LT(second, 1.0f);
}

TEST(InterfaceSounds, NoiseLayerIsBandLimitedAndDecays) {
  std::vector<float> b = Soundtrack::MakeSilence(0.2);
  Soundtrack::AddNoiseLayer(b, 0, 0.2, 1.0f, 0.02, 1000, 4000, 7);
  float early = 0;
  float late = 0;
  for (std::size_t i = 0; i < 960; ++i) early = std::max(early, std::fabs(b[i]));
  for (std::size_t i = 8640; i < 9600; ++i) late = std::max(late, std::fabs(b[i]));
  EXPECT_GT(early, 0.05f);
  EXPECT_LT(late, early * 0.01f);  // e^(-9) of the start after 0.18 s
}

TEST(InterfaceSounds, NormalizePeak) {
  std::vector<float> b = {0.5f, -2.0f, 1.0f};
  Soundtrack::NormalizePeak(b, 0.5f);
  EXPECT_EQ(b, (std::vector<float>{0.125f, -0.5f, 0.25f}));
  std::vector<float> silent(4, 0.0f);
  Soundtrack::NormalizePeak(silent, 0.5f);
  EXPECT_EQ(silent, std::vector<float>(4, 0.0f));
}

}  // namespace
