#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/instruments/tv_instruments.h"
#include "tests/audio_engine/instruments/same_samples.h"

namespace {

bool Synthesized(int key) { return key >= 21 && key <= 108 && (key - 21) % 3 == 0; }

// Power of a Hann-windowed run of samples at one frequency (Goertzel).
double ToneEnergy(const std::int16_t* samples, std::size_t count, double frequency, double rate) {
  const double pi = 3.14159265358979323846;
  const double coeff = 2.0 * std::cos(2.0 * pi * frequency / rate);
  double s1 = 0.0, s2 = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    const double window = 0.5 - 0.5 * std::cos(2.0 * pi * static_cast<double>(i) / static_cast<double>(count - 1));
    const double s0 = samples[i] * window + coeff * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - coeff * s1 * s2;
}

// Largest tone energy over [low, high] scanned in 5 Hz steps.
double BandEnergy(const std::int16_t* samples, std::size_t count, double low, double high, double rate) {
  double best = 0.0;
  for (double f = low; f <= high; f += 5.0) best = std::fmax(best, ToneEnergy(samples, count, f, rate));
  return best;
}

std::vector<std::int16_t> RenderKey(int key, std::uint32_t rate) {
  const std::uint32_t length = tv_piano_key_length(key, rate);
  std::vector<std::int16_t> samples(length);
  std::vector<float> scratch(length);
  tv_piano_render_key(key, rate, samples.data(), length, scratch.data());
  return samples;
}

// A table attached at a small rate: playback and mapping do not depend on
// the rate, and a small set is quick to synthesize.
tv_piano_table AttachedTable() {
  tv_piano_table table;
  tv_piano_attach(&table, 8000);
  return table;
}

TEST(Piano, SetAt48kHz) {
  const tv_piano_set* set = tv_piano_get(48000);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->rate, 48000);
  EXPECT_EQ(tv_piano_get(0), set);
  EXPECT_EQ(tv_piano_get(-5), set);

  std::uint64_t total = 0;
  for (int k = 0; k < TV_PIANO_KEYS; ++k) {
    const tv_piano_key& key = set->keys[k];
    if (!Synthesized(k)) {
      EXPECT_EQ(key.samples, nullptr) << k;
      EXPECT_EQ(key.length, 0u) << k;
      continue;
    }
    ASSERT_NE(key.samples, nullptr) << k;
    total += key.length;
    if (k <= 51) {
      EXPECT_EQ(key.length, 288000u) << k;
    }
    int peak = 0;
    for (std::uint32_t i = 0; i < key.length; ++i) peak = std::max(peak, std::abs(static_cast<int>(key.samples[i])));
    EXPECT_EQ(peak, 27852) << k;              // 0.85 of full scale
    EXPECT_EQ(key.samples[0], 0) << k;        // the attack starts from silence
    EXPECT_LE(std::abs(key.samples[key.length - 1]), 1) << k;  // and the release ends there
  }
  EXPECT_EQ(set->keys[108].length, 58357u);
  // Past the synthesized keys the length formula meets its 1.2 s floor.
  EXPECT_EQ(tv_piano_key_length(127, 48000), 57600u);
  EXPECT_EQ(total, 5867925u);
  tv_piano_table table;
  tv_piano_attach(&table, 0);  // rate 0 means 48000
  EXPECT_EQ(table.keys[60].samples, set->keys[60].samples);
}

TEST(Piano, BuildsAreIdentical) {
  tv_piano_set* built = tv_piano_build(48000);
  tv_test::ExpectSamePiano(built, tv_piano_get(48000));
  tv_piano_free(built);
}

// Values from a separate, plain double-precision rendering of the same
// synthesis (one partial at a time, complex phasors); a few units of slack
// allow for a different maths library.
TEST(Piano, KeysMatchReferenceRendering) {
  struct Case {
    const char* what;
    const tv_piano_key* key;
    std::uint32_t index;
    int expected;
  };
  const tv_piano_set* at48k = tv_piano_get(48000);
  const tv_piano_set* at8k = tv_piano_get(8000);
  ASSERT_NE(at48k, nullptr);
  ASSERT_NE(at8k, nullptr);
  const tv_piano_key* top = &at48k->keys[108];
  const tv_piano_key* middle = &at8k->keys[60];
  const tv_piano_key* bottom = &at8k->keys[21];  // all 28 partials, the inharmonicity at its floor
  EXPECT_EQ(middle->length, 38905u);
  EXPECT_EQ(bottom->length, 48000u);
  const Case cases[] = {
      {"108", top, 1, 13},       {"108", top, 5, -17},        {"108", top, 40, -4461},  {"108", top, 72, 10143},
      {"108", top, 500, -16907}, {"108", top, 3000, -3228},   {"108", top, 20000, 44},  {"108", top, 58000, 0},
      {"60", middle, 1, 327},    {"60", middle, 5, 1591},     {"60", middle, 12, 2586}, {"60", middle, 100, 2213},
      {"60", middle, 2000, 1335}, {"60", middle, 30000, 43},
      {"60", middle, 35811, 66},  // inside the release (last 12%); value taken from this renderer
      {"21", bottom, 5, 7488},    {"21", bottom, 12, 15544},   {"21", bottom, 100, 249},  {"21", bottom, 700, -390},
      {"21", bottom, 2000, -13938}, {"21", bottom, 9000, -7880}, {"21", bottom, 30000, 900},
  };
  for (const Case& c : cases) {
    ASSERT_LT(c.index, c.key->length);
    EXPECT_NEAR(c.key->samples[c.index], c.expected, 3) << "key " << c.what << " sample " << c.index;
  }
}

TEST(Piano, KeySoundsAtItsPitch) {
  const std::vector<std::int16_t> a4 = RenderKey(69, 48000);
  ASSERT_GT(a4.size(), 9600u);
  const std::int16_t* window = a4.data() + 2400;  // past the hammer noise
  const double at_pitch = ToneEnergy(window, 4800, 440.0, 48000.0);
  EXPECT_GT(at_pitch, 100.0 * ToneEnergy(window, 4800, 415.3, 48000.0));
  EXPECT_GT(at_pitch, 100.0 * ToneEnergy(window, 4800, 466.2, 48000.0));
}

TEST(Piano, PartialsStopBelowTheRateLimit) {
  // Key 105 has its third partial near 10.6 kHz: below the 11 kHz limit at
  // 48 kHz, above 0.45 * 22050 = 9922.5 Hz at 22.05 kHz. Key 99 has its fourth
  // partial near 10015 Hz, just above that limit. Key 102 has its fourth
  // partial near 11918 Hz, above the 11 kHz limit even at 48 kHz.
  struct Case {
    int key;
    std::uint32_t rate;
    double fundamental_low, fundamental_high, band_low, band_high;
    bool has_band;
  };
  for (const Case c : {Case{105, 48000, 3480.0, 3560.0, 9925.0, 10995.0, true},
                       Case{105, 22050, 3480.0, 3560.0, 9925.0, 10995.0, false},
                       Case{99, 48000, 2450.0, 2530.0, 9965.0, 10065.0, true},
                       Case{99, 22050, 2450.0, 2530.0, 9965.0, 10065.0, false},
                       Case{102, 48000, 2920.0, 3000.0, 11870.0, 11970.0, false}}) {
    const std::vector<std::int16_t> key = RenderKey(c.key, c.rate);
    const std::size_t start = c.rate / 50, count = c.rate / 20;
    ASSERT_GT(key.size(), start + count);
    const double fundamental =
        BandEnergy(key.data() + start, count, c.fundamental_low, c.fundamental_high, c.rate);
    const double band = BandEnergy(key.data() + start, count, c.band_low, c.band_high, c.rate);
    if (c.has_band) {
      EXPECT_GT(band, 1e-3 * fundamental) << c.key << " at " << c.rate;
    } else {
      EXPECT_LT(band, 1e-6 * fundamental) << c.key << " at " << c.rate;
    }
  }
}

TEST(Piano, NearestKey) {
  tv_piano_key keys[TV_PIANO_KEYS] = {};
  static const std::int16_t sample[2] = {1, 2};
  for (int k : {10, 14, 60, 100}) keys[k] = {sample, 2};
  keys[30] = {sample, 0};  // no samples: never chosen
  keys[31] = {nullptr, 5};
  struct Case {
    int key, expected;
  };
  const Case cases[] = {
      {10, 10}, {11, 10}, {12, 10},  // a tie goes to the lower key
      {13, 14}, {0, 10},  {30, 14},  {37, 14}, {38, 60}, {80, 60},
      {81, 100}, {123, 100}, {124, -1}, {127, -1}, {-1, -1}, {128, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(tv_piano_nearest(keys, c.key), c.expected) << c.key;
  EXPECT_EQ(tv_piano_nearest(nullptr, 60), -1);
}

TEST(Piano, AttachMapsEveryKeyToTheNearestSynthesizedKey) {
  const tv_piano_table table = AttachedTable();
  const tv_piano_set* set = tv_piano_get(8000);
  ASSERT_NE(set, nullptr);
  for (int k = 0; k < TV_PIANO_KEYS; ++k) {
    EXPECT_EQ(table.keys[k].samples, set->keys[k].samples) << k;
    EXPECT_EQ(table.keys[k].length, set->keys[k].length) << k;
    const int m = table.map[k];
    ASSERT_TRUE(Synthesized(m)) << k;
    for (int other = 21; other <= 108; other += 3) {
      const int d = std::abs(other - k), dm = std::abs(m - k);
      EXPECT_TRUE(d > dm || (d == dm && other >= m)) << k << " plays " << m << " instead of " << other;
    }
  }
  EXPECT_EQ(table.map[0], 21);
  EXPECT_EQ(table.map[20], 21);
  EXPECT_EQ(table.map[22], 21);
  EXPECT_EQ(table.map[23], 24);
  EXPECT_EQ(table.map[127], 108);

  tv_piano_table detached = table;
  tv_piano_detach(&detached);
  for (int k = 0; k < TV_PIANO_KEYS; ++k) {
    EXPECT_EQ(detached.map[k], -1);
    EXPECT_EQ(detached.keys[k].samples, nullptr);
  }
  float position = 0.0f;
  EXPECT_EQ(tv_piano_play(&detached, 0, 60, 1.0f, &position), 0.0f);
  EXPECT_EQ(tv_piano_length(&detached, 0, 60), 0);
}

TEST(Piano, PlayStepsByThePitchRatio) {
  const tv_piano_table table = AttachedTable();
  struct Case {
    std::uint32_t key;
    int plays;
    int semitones;
  };
  const Case cases[] = {
      {60, 60, 0}, {61, 60, 1}, {59, 60, -1}, {20, 21, -1}, {0, 21, -21}, {127, 108, 19}, {110, 108, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.map[c.key], c.plays) << c.key;
    EXPECT_EQ(tv_piano_length(&table, 0, c.key), static_cast<std::int32_t>(table.keys[c.plays].length)) << c.key;
    float position = 100.0f;
    tv_piano_play(&table, 0, c.key, 1.0f, &position);
    EXPECT_NEAR(position, 100.0 + std::pow(2.0, c.semitones / 12.0), 1e-4) << c.key;
  }
}

TEST(Piano, PlayInterpolatesAndScalesByVelocity) {
  const tv_piano_table table = AttachedTable();
  const std::int16_t* y = table.keys[60].samples;
  ASSERT_NE(y, nullptr);
  const double between = y[200] + 0.25 * (y[201] - y[200]);
  ASSERT_NE(between, 0.0);
  struct Case {
    float velocity;
    double gain;
  };
  for (const Case c : {Case{1.0f, 1.0}, Case{0.5f, 0.5}, Case{3.0f, 1.0}, Case{-1.0f, 0.0}}) {
    float position = 200.25f;
    EXPECT_NEAR(tv_piano_play(&table, 0, 60, c.velocity, &position), between * c.gain / 32767.0, 1e-6)
        << c.velocity;
  }
}

TEST(Piano, PlayOutsideTheSample) {
  const tv_piano_table table = AttachedTable();
  const float last = static_cast<float>(table.keys[60].length - 1);
  const float inf = std::numeric_limits<float>::infinity();
  const float step = std::pow(2.0f, 1.0f / 12.0f);  // key 61 plays key 60
  struct Case {
    const char* what;
    std::int32_t instrument;
    std::uint32_t key;
    float position;
    float position_after;
  };
  const Case cases[] = {
      {"before the start", 0, 61, -1.0f, -1.0f + step},
      {"at the last sample", 0, 61, last, last + step},
      {"huge", 0, 61, 1e30f, 1e30f},
      {"NaN reads as 0", 0, 61, std::nanf(""), step},
      {"infinity reads as 0", 0, 61, inf, step},
      {"minus infinity reads as 0", 0, 61, -inf, step},
      {"instrument 1", 1, 61, 5.0f, 5.0f},
      {"key 128", 0, 128, 5.0f, 5.0f},
      {"key far above 127", 0, 0x80000000u, 5.0f, 5.0f},
  };
  for (const Case& c : cases) {
    float position = c.position;
    // Sample 0 is silent, so every case here plays 0.
    EXPECT_EQ(tv_piano_play(&table, c.instrument, c.key, 1.0f, &position), 0.0f) << c.what;
    EXPECT_FLOAT_EQ(position, c.position_after) << c.what;
  }
  EXPECT_EQ(tv_piano_play(&table, 0, 60, 1.0f, nullptr), 0.0f);
  float position = 10.0f;
  EXPECT_EQ(tv_piano_play(nullptr, 0, 60, 1.0f, &position), 0.0f);
  EXPECT_EQ(tv_piano_length(&table, 1, 60), 0);
  EXPECT_EQ(tv_piano_length(&table, 0, 128), 0);
  EXPECT_EQ(tv_piano_length(nullptr, 0, 60), 0);

  // A key whose last sample is loud still plays 0 from the last sample on.
  const std::int16_t loud[] = {100, 200, 300};
  tv_piano_table small{};
  small.keys[60] = {loud, 3};
  small.map[60] = 60;
  position = 2.0f;
  EXPECT_EQ(tv_piano_play(&small, 0, 60, 1.0f, &position), 0.0f);
  position = 1.5f;
  EXPECT_FLOAT_EQ(tv_piano_play(&small, 0, 60, 1.0f, &position), 250.0f * 3.051851e-5f);
  position = -0.5f;  // before the start, even between the first two samples
  EXPECT_EQ(tv_piano_play(&small, 0, 60, 1.0f, &position), 0.0f);
  // A key of one sample is silent and does not move the position.
  small.keys[62] = {loud, 1};
  small.map[62] = 62;
  position = 0.0f;
  EXPECT_EQ(tv_piano_play(&small, 0, 62, 1.0f, &position), 0.0f);
  EXPECT_EQ(position, 0.0f);
  // Nor does a key with a length but no samples.
  small.keys[63] = {nullptr, 3};
  small.map[63] = 63;
  position = 1.5f;
  EXPECT_EQ(tv_piano_play(&small, 0, 63, 1.0f, &position), 0.0f);
  EXPECT_EQ(position, 1.5f);
  // A key without a map entry is silent and has no length, whatever the slots hold.
  small.map[61] = -1;
  small.keys[0] = {loud, 3};
  position = 1.5f;
  EXPECT_EQ(tv_piano_play(&small, 0, 61, 1.0f, &position), 0.0f);
  EXPECT_EQ(position, 1.5f);
  EXPECT_EQ(tv_piano_length(&small, 0, 61), 0);
}

// At a rate of a few hertz no partial fits under the rate limit and the hammer
// noise has died away before the first sample past the attack: a sound that
// never reaches 1e-9 renders as silence instead of being scaled up to full scale.
TEST(Piano, AKeyTooQuietToScaleIsSilent) {
  for (std::uint32_t rate : {2u, 9u}) {
    for (int key : {21, 60, 108}) {
      const std::vector<std::int16_t> samples = RenderKey(key, rate);
      ASSERT_GE(samples.size(), 2u) << key << " at " << rate;
      for (std::size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << key << " at " << rate << ": " << i;
    }
  }
}

// The phasors are pulled back onto the unit circle as a key plays: over the
// longest key at 192 kHz the rounding drift they would gather otherwise moves
// this sample, which lies within a float's rounding of a half step, by one.
// The value is this renderer's own with this build's maths library.
TEST(Piano, LongKeysKeepThePhasorsOnTheUnitCircle) {
  const std::vector<std::int16_t> samples = RenderKey(21, 192000);
  ASSERT_EQ(samples.size(), 1152000u);
  EXPECT_EQ(samples[679568], 57);
}

TEST(Piano, UnusableRatesBuildNothing) {
  for (std::uint32_t rate : {0u, TV_INSTRUMENT_MAX_RATE + 1, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
    EXPECT_EQ(tv_piano_build(rate), nullptr) << rate;
    EXPECT_EQ(tv_piano_key_length(21, rate), 0u) << rate;
  }
  for (std::uint32_t rate : {TV_INSTRUMENT_MAX_RATE + 1, 0xFFFFFFFFu}) {
    tv_piano_table table;
    tv_piano_attach(&table, rate);
    float position = 100.0f;
    EXPECT_EQ(tv_piano_play(&table, 0, 60, 1.0f, &position), 0.0f) << rate;
    EXPECT_EQ(tv_piano_length(&table, 0, 60), 0) << rate;
  }
  EXPECT_EQ(tv_piano_get(static_cast<std::int32_t>(TV_INSTRUMENT_MAX_RATE + 1)), nullptr);
  EXPECT_EQ(tv_piano_get(0x7FFFFFFF), nullptr);
  // The longest key at the highest rate still has an exact length.
  EXPECT_EQ(tv_piano_key_length(21, TV_INSTRUMENT_MAX_RATE), 6u * TV_INSTRUMENT_MAX_RATE);
  EXPECT_EQ(tv_piano_key_length(128, 48000), 0u);

  std::int16_t samples[4] = {7, 7, 7, 7};
  float scratch[4];
  tv_piano_render_key(60, 0, samples, 4, scratch);
  tv_piano_render_key(128, 48000, samples, 4, scratch);
  tv_piano_render_key(60, 48000, samples, 4, nullptr);
  for (std::int16_t s : samples) EXPECT_EQ(s, 7);
}

}  // namespace
