// The interface sounds: buffer lengths and peaks of the seventeen recipes,
// the tone layer's pitch and glide, and the noise generator.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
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
  // Starting at from + 1 keeps b[i - 1] inside the range. Zero counts as non-negative, so a sample
  // lying exactly on zero is counted once, and a tone that begins at zero adds nothing for its
  // start.
  for (std::size_t i = from + 1; i < to; ++i) n += b[i - 1] < 0 && b[i] >= 0;
  return n;
}

// Checks the recipes from the outside, by size and peak. The next test rebuilds them layer by
// layer, so a change to a recipe's length or peak has to be made in both tables.
TEST(InterfaceSounds, LengthAndPeakOfEveryId) {
  struct Case {
    int id;
    std::size_t samples;  // floor(length x 48,000)
    float peak;
  };
  // For example, id 5 lasts 0.45 s: 0.45 x 48,000 gives 21,600 samples, normalized to a peak of
  // 0.3.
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
  // An id with no sound gives an empty buffer, not a silent one. The cast of 255 stands for a
  // number that names no sound at all.
  EXPECT_TRUE(Soundtrack::SynthesizeEffect(InterfaceSound::None).empty());
  EXPECT_TRUE(Soundtrack::SynthesizeEffect(static_cast<InterfaceSound>(255)).empty());
}

// Each sound is its layers in order, its low-pass and its peak: a tone is
// T(start, length, hz, gain, attack, decay, wave, glide), a noise
// N(start, length, gain, decay, low, high, seed).
TEST(InterfaceSounds, EveryRecipeIsItsLayers) {
  // One struct serves both kinds of layer, and `noise` decides which fields are read. A tone
  // leaves low, high and seed at 0; a noise leaves hz, attack, wave and glide at 0.
  struct Layer {
    bool noise;
    double start, length, hz;
    float gain;
    double attack, decay;
    std::uint32_t wave;
    double glide;
    float low, high;
    std::uint32_t seed;
  };
  // Wave and glide default to 0, a plain sine at a steady pitch, so the table spells them out just
  // where a recipe differs.
  auto T = [](double start, double length, double hz, float gain, double attack, double decay,
              std::uint32_t wave = 0, double glide = 0) {
    return Layer{false, start, length, hz, gain, attack, decay, wave, glide, 0, 0, 0};
  };
  auto N = [](double start, double length, float gain, double decay, float low, float high, std::uint32_t seed) {
    return Layer{true, start, length, 0, gain, 0, decay, 0, 0, low, high, seed};
  };
  // Pitches given as note numbers go through the same conversion as the code under test, so the
  // buffers can be compared exactly.
  auto note = [](double n) { return Soundtrack::MidiToHz(n); };
  struct Recipe {
    double length;
    std::vector<Layer> layers;
    float lowpass;  // the one-pole coefficient, 0 for none
    float peak;
  };
  std::vector<Layer> ship;
  const double chord[] = {69, 73, 76, 80, 81, 88};
  // Six notes enter 70 ms apart. Each is shortened by its own delay, so they all stop at 1.7 s:
  // the last starts at 0.35 s and lasts 1.35 s. Later notes also die away faster, with decays from
  // 0.55 s down to 0.35 s.
  for (int k = 0; k < 6; ++k) {
    const double f = note(chord[k]);
    ship.push_back(T(0.07 * k, 1.7 - 0.07 * k, f, 0.32f, 0.004, 0.55 - 0.04 * k));
    // A quiet partial just off the octave, at 2.001 times the note, which ends at 1.4 s, before
    // the note itself.
    ship.push_back(T(0.07 * k, 1.4 - 0.07 * k, 2.001 * f, 0.07f, 0.004, 0.3));
  }
  ship.push_back(T(0, 0.12, 2100, 0.1f, 0.01, 0.05));
  ship.push_back(N(0.3, 1.2, 0.025f, 0.5, 1500, 5000, 51));
  // The position in this table is the sound's id, so the entries must stay in id order. Ids 2 and
  // 3 use the same two notes, rising in one and falling in the other.
  const Recipe recipes[17] = {
      {0.03, {T(0, 0.03, 2350, 0.5f, 0.0008, 0.006), N(0, 0.004, 0.15f, 0.001, 3000, 9000, 7)}, 0, 0.16f},
      {0.09,
       {N(0, 0.006, 0.5f, 0.0015, 2500, 9000, 11), T(0, 0.09, 1180, 0.55f, 0.0008, 0.018),
        T(0, 0.05, 260, 0.6f, 0.001, 0.012)},
       0,
       0.3f},
      {0.2, {T(0, 0.09, note(79), 0.5f, 0.003, 0.05, 2), T(0.055, 0.14, note(86), 0.45f, 0.003, 0.06, 2)}, 0, 0.24f},
      {0.2, {T(0, 0.09, note(86), 0.45f, 0.003, 0.05, 2), T(0.055, 0.14, note(79), 0.5f, 0.003, 0.06, 2)}, 0, 0.22f},
      {0.1, {T(0, 0.05, 1500, 0.5f, 0.001, 0.02), T(0.035, 0.06, 1000, 0.4f, 0.001, 0.02)}, 0, 0.2f},
      {0.45,
       {N(0, 0.008, 0.7f, 0.002, 2000, 8000, 21), T(0, 0.1, 72, 1.0f, 0.002, 0.04),
        T(0.004, 0.05, 3100, 0.25f, 0.001, 0.01), T(0.05, 0.38, 1170, 0.18f, 0.06, 0.25),
        T(0.05, 0.38, 2340, 0.05f, 0.06, 0.2)},
       0,
       0.3f},
      {0.05, {N(0, 0.003, 0.4f, 0.0008, 3000, 9000, 31), T(0, 0.05, 1760, 0.5f, 0.0006, 0.008)}, 0, 0.17f},
      {0.25,
       {N(0, 0.006, 0.5f, 0.002, 2000, 8000, 41), T(0, 0.08, 64, 0.9f, 0.002, 0.03),
        T(0.01, 0.2, 900, 0.25f, 0.002, 0.06, 0, -0.45)},
       0,
       0.26f},
      {0.22, {T(0, 0.2, note(88), 0.45f, 0.002, 0.06), T(0.045, 0.17, note(95), 0.3f, 0.002, 0.05)}, 0, 0.2f},
      {0.32,
       {T(0, 0.3, 146, 0.6f, 0.004, 0.14, 1, -0.18), T(0, 0.3, 155, 0.4f, 0.004, 0.14, 1, -0.18)},
       std::exp(-0.23561944f),
       0.26f},
      {2.0, ship, 0, 0.34f},
      {0.4,
       {T(0, 0.3, 58, 1.0f, 0.001, 0.09, 0, -0.35), N(0, 0.12, 0.7f, 0.03, 700, 3200, 61),
        N(0.002, 0.02, 0.5f, 0.004, 2500, 9000, 62)},
       0,
       0.5f},
      {0.2,
       {T(0, 0.055, 523, 0.5f, 0.002, 0.04, 1), T(0.095, 0.055, 494, 0.5f, 0.002, 0.04, 1)},
       std::exp(-0.32724926f),
       0.2f},
      {0.45,
       {T(0, 0.3, note(84), 0.4f, 0.003, 0.09), T(0.06, 0.3, note(88), 0.4f, 0.003, 0.09),
        T(0.12, 0.33, note(91), 0.4f, 0.003, 0.12), T(0.12, 0.33, note(103), 0.06f, 0.003, 0.08)},
       0,
       0.22f},
      {0.7,
       {T(0, 0.6, note(79), 0.4f, 0.004, 0.25), T(0.13, 0.55, note(86), 0.35f, 0.004, 0.25),
        T(0, 0.4, 2.76 * note(79), 0.05f, 0.002, 0.05)},
       0,
       0.24f},
      {0.04,
       {N(0, 0.02, 0.8f, 0.003, 1800, 7000, 71), T(0, 0.02, 2600, 0.25f, 0.0005, 0.004),
        T(0, 0.03, 180, 0.3f, 0.001, 0.006)},
       0,
       0.11f},
      {0.06, {N(0, 0.03, 0.8f, 0.005, 1200, 6000, 81), T(0, 0.04, 140, 0.5f, 0.001, 0.01)}, 0, 0.14f},
  };
  for (int id = 0; id < 17; ++id) {
    const Recipe& r = recipes[id];
    // The layers are added on top of one another in a buffer of the recipe's full length, so a
    // layer that ends early leaves the others or silence behind it.
    std::vector<float> expected = Soundtrack::MakeSilence(r.length);
    for (const Layer& l : r.layers) {
      if (l.noise) {
        Soundtrack::AddNoiseLayer(expected, l.start, l.length, l.gain, l.decay, l.low, l.high, l.seed);
      } else {
        Soundtrack::AddToneLayer(expected, l.start, l.length, l.hz, l.gain, l.attack, l.decay, l.wave, l.glide);
      }
    }
    // The filter runs over the finished sum, before the peak is set, because smoothing lowers the
    // peak.
    if (r.lowpass > 0) {
      float y = 0;
      // The filter works in place: y carries the previous output into the next step. With a
      // coefficient of exp(-0.2356), about 0.79, an output is 0.21 of the new sample plus 0.79 of
      // the last output.
      for (float& x : expected) x = y = (1.0f - r.lowpass) * x + r.lowpass * y;
    }
    Soundtrack::NormalizePeak(expected, r.peak);
    // The floats are compared exactly. Float sums depend on their order, so reordering layers in a
    // recipe, here or in the synthesis, can fail this even when the sound is the same to the ear.
    EXPECT_EQ(Soundtrack::SynthesizeEffect(static_cast<InterfaceSound>(id)), expected) << "id " << id;
  }
}

TEST(InterfaceSounds, BuildEffectsMakesSeventeenBuffersInIdOrder) {
  Soundtrack soundtrack;
  soundtrack.BuildEffects();
  ASSERT_EQ(soundtrack.effects.size(), 17u);
  // The sound's number is its index in `effects`, which is why the order matters: Ship is 10.
  EXPECT_EQ(soundtrack.effects[10], Soundtrack::SynthesizeEffect(InterfaceSound::Ship));
  EXPECT_EQ(soundtrack.effects[16].size(), 2880u);
}

TEST(InterfaceSounds, ToneLayerPitchAndGlide) {
  // One second at 1,000 Hz: 1,000 cycles.
  std::vector<float> steady = Soundtrack::MakeSilence(1.0);
  // A decay of 1,000 s leaves the level almost flat over one second, so the crossings depend on
  // pitch alone.
  Soundtrack::AddToneLayer(steady, 0, 1.0, 1000, 1.0f, 0.001, 1000, 0, 0);
  EXPECT_NEAR(RisingCrossings(steady, 0, steady.size()), 1000, 1);
  // A glide of +1 doubles the pitch over the layer: about 1,000 Hz in the
  // first tenth, about 2,000 Hz in the last.
  std::vector<float> glide = Soundtrack::MakeSilence(1.0);
  Soundtrack::AddToneLayer(glide, 0, 1.0, 1000, 1.0f, 0.001, 1000, 0, 1.0);
  // The pitch rises evenly, so the first tenth averages 1,050 Hz and holds 105 cycles. The last
  // tenth averages 1,950 Hz and holds 195.
  EXPECT_NEAR(RisingCrossings(glide, 0, 4800), 105, 2);     // 1,000 to 1,100 Hz
  EXPECT_NEAR(RisingCrossings(glide, 43200, 48000), 195, 2);  // 1,900 to 2,000 Hz
  // The layer starts late and stops at the buffer's end.
  std::vector<float> late = Soundtrack::MakeSilence(0.1);
  // The start falls on sample 2,400 of 4,800. The layer asks for a whole second, and what lies
  // past the end must be cut off without growing the buffer.
  Soundtrack::AddToneLayer(late, 0.05, 1.0, 1000, 1.0f, 0.001, 1000, 0, 0);
  EXPECT_EQ(late[2399], 0.0f);
  // Looks ten samples in, since the attack starts from a level of zero at sample 2,400.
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
  // At 1,000 Hz: full level before the release, a quarter at most in the
  // last millisecond.
  std::vector<float> held = Soundtrack::MakeSilence(0.1);
  // An attack of a nanosecond is over before the second sample, which leaves the release as the
  // one part of the envelope that shapes the end.
  Soundtrack::AddToneLayer(held, 0, 0.1, 1000, 1.0f, 1e-9, 1000, 0, 0);
  // The release begins 192 samples before the end, at 4,608, so this window of two cycles lies
  // wholly before it.
  EXPECT_GT(Peak({held.begin() + 4000, held.begin() + 4100}), 0.99f);
  // With 48 of the 192 release samples left, the level is at most 48 / 192 = 0.25.
  EXPECT_LT(Peak({held.begin() + 4752, held.end()}), 0.26f);
  // A 20 ms decay: e^(-2.5) of the level 50 ms in.
  std::vector<float> decaying = Soundtrack::MakeSilence(0.1);
  Soundtrack::AddToneLayer(decaying, 0, 0.1, 1000, 1.0f, 1e-9, 0.02, 0, 0);
  // The window is one full cycle of 48 samples, so it is sure to hold a crest of the sine. The
  // crest comes a quarter of a cycle in, where the level has dropped to about 0.081 from 0.082,
  // hence the tolerance.
  EXPECT_NEAR(Peak({decaying.begin() + 2400, decaying.begin() + 2448}), std::exp(-2.5), 0.005);
}

TEST(InterfaceSounds, ToneWaves) {
  // 1,000 Hz is 48 samples a cycle: sample 3 is at a phase of pi/6, sample
  // 11 at pi/2.
  struct Case {
    std::uint32_t wave;
    double atSixth;
    double atQuarter;
  };
  // The phase moves on before a sample is taken, so sample 3 is at 4/48 of a cycle and sample 11
  // at 12/48. Wave 1 is expected at 0.8 tanh(3 sin x); the values for wave 2 are those of sin x +
  // sin 3x / 9 - sin 5x / 25.
  const Case cases[] = {
      {0, 0.5, 1.0},
      {1, 0.8 * std::tanh(1.5), 0.8 * std::tanh(3.0)},
      {2, 0.5 + 1.0 / 9 - 0.5 / 25, 1.0 - 1.0 / 9 - 1.0 / 25},
  };
  for (const Case& c : cases) {
    std::vector<float> b = Soundtrack::MakeSilence(0.01);
    // With an instant attack and practically no decay the envelope is 1 at both samples, so they
    // show the bare wave.
    Soundtrack::AddToneLayer(b, 0, 0.01, 1000, 1.0f, 1e-9, 1e9, c.wave, 0);
    EXPECT_NEAR(b[3], c.atSixth, 1e-5) << "wave " << c.wave;
    EXPECT_NEAR(b[11], c.atQuarter, 1e-5) << "wave " << c.wave;
  }
}

TEST(InterfaceSounds, NoiseGenerator) {
  std::uint32_t state = 7;
  const float first = Soundtrack::NoiseSample(state);
  // The state is advanced in place before the sample is made: 7 x 1664525 + 1013904223 =
  // 1025555898.
  EXPECT_EQ(state, 1025555898u);
  // This equals 8381 / 32768 - 1, where 8381 is bits 8 to 23 of the new state.
  EXPECT_FLOAT_EQ(first, -0.744232177734375f);
  const float second = Soundtrack::NoiseSample(state);
  // The product overflows 32 bits, and unsigned arithmetic wraps it in the same way here as in the
  // generator.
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
  // This window starts 0.18 s in, nine decays of 0.02 s after the start.
  for (std::size_t i = 8640; i < 9600; ++i) late = std::max(late, std::fabs(b[i]));
  EXPECT_GT(early, 0.05f);
  EXPECT_LT(late, early * 0.01f);  // e^(-9) of the start after 0.18 s
}

// The mean power of a 48,000-sample buffer at the whole frequencies from
// `from` to `to` hertz (one DFT bin each).
double BandPower(const std::vector<float>& b, int from, int to) {
  double sum = 0;
  // The buffer is one second long, so a whole frequency completes whole cycles in it and does not
  // leak into its neighbours.
  for (int f = from; f <= to; ++f) {
    const double w = 2 * std::numbers::pi * f / 48000.0;
    double re = 0;
    double im = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
      re += b[i] * std::cos(w * static_cast<double>(i));
      im -= b[i] * std::sin(w * static_cast<double>(i));
    }
    sum += re * re + im * im;
  }
  // Dividing by the number of bins lets bands of different widths be compared. The sum is not
  // scaled by the buffer length, so compare results from buffers of equal length.
  return sum / (to - from + 1);
}

TEST(InterfaceSounds, NoiseLayerKeepsToItsBand) {
  std::vector<float> b = Soundtrack::MakeSilence(1.0);
  // The huge decay keeps the noise level even over the second, so the spectrum shows the filters
  // and not the envelope.
  Soundtrack::AddNoiseLayer(b, 0, 1.0, 1.0f, 1e9, 1000, 4000, 3);
  // Averaging 101 bins evens out the chance ups and downs of noise in single bins.
  const double inside = BandPower(b, 1950, 2050);
  EXPECT_LT(BandPower(b, 150, 250), 0.3 * inside);
  EXPECT_LT(BandPower(b, 14950, 15050), 0.3 * inside);
}

TEST(InterfaceSounds, NormalizePeak) {
  std::vector<float> b = {0.5f, -2.0f, 1.0f};
  // The largest magnitude is 2, so everything is scaled by 0.25. These values are exact in binary,
  // which allows an exact comparison.
  Soundtrack::NormalizePeak(b, 0.5f);
  EXPECT_EQ(b, (std::vector<float>{0.125f, -0.5f, 0.25f}));
  std::vector<float> silent(4, 0.0f);
  // Silence has no peak to scale by; it must come back as zeros and not as the result of dividing
  // by zero.
  Soundtrack::NormalizePeak(silent, 0.5f);
  EXPECT_EQ(silent, std::vector<float>(4, 0.0f));
}

}  // namespace
