// The caches hold a fixed number of rates for the life of the process. These
// tests fill them, so they live in their own executable: they start from
// empty caches and leave no full cache behind for other tests.
#include <cstdint>

#include <gtest/gtest.h>

#include "audio_engine/instruments/tv_instruments.h"

namespace {

TEST(InstrumentCacheLimit, PianoKeepsSixRates) {
  // A refused rate takes no slot.
  EXPECT_EQ(tv_piano_get(static_cast<std::int32_t>(TV_INSTRUMENT_MAX_RATE + 1)), nullptr);
  const tv_piano_set* sets[6] = {};
  for (int i = 0; i < 6; ++i) {
    sets[i] = tv_piano_get(1000 * (i + 1));
    ASSERT_NE(sets[i], nullptr) << i;
    EXPECT_EQ(sets[i]->rate, 1000 * (i + 1));
  }
  EXPECT_EQ(tv_piano_get(7000), nullptr);
  EXPECT_EQ(tv_piano_get(0), nullptr);  // 48000 came too late
  for (int i = 0; i < 6; ++i) EXPECT_EQ(tv_piano_get(1000 * (i + 1)), sets[i]) << i;

  tv_piano_table table;
  tv_piano_attach(&table, 7000);
  float position = 50.0f;
  EXPECT_EQ(tv_piano_play(&table, 0, 60, 1.0f, &position), 0.0f);
  EXPECT_EQ(tv_piano_length(&table, 0, 60), 0);
  tv_piano_attach(&table, 3000);
  EXPECT_EQ(tv_piano_length(&table, 0, 60), static_cast<std::int32_t>(sets[2]->keys[60].length));
}

TEST(InstrumentCacheLimit, DrumKitKeepsFourRates) {
  EXPECT_EQ(tv_drum_kit_get(static_cast<std::int32_t>(TV_INSTRUMENT_MAX_RATE + 1)), nullptr);
  const tv_drum_kit* kits[4] = {};
  for (int i = 0; i < 4; ++i) {
    kits[i] = tv_drum_kit_get(1000 * (i + 1));
    ASSERT_NE(kits[i], nullptr) << i;
    EXPECT_EQ(kits[i]->rate, 1000u * (i + 1));
  }
  EXPECT_EQ(tv_drum_kit_get(5000), nullptr);
  EXPECT_EQ(tv_drum_kit_get(0), nullptr);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tv_drum_kit_get(1000 * (i + 1)), kits[i]) << i;

  tv_drum_voices drums;
  tv_drum_attach(&drums, 5000);
  EXPECT_EQ(tv_drum_play(&drums, TV_DRUM_KICK, 10.0f), 0.0f);
  EXPECT_EQ(tv_drum_length(&drums, TV_DRUM_KICK), 0);
  tv_drum_attach(&drums, 2000);
  EXPECT_EQ(tv_drum_length(&drums, TV_DRUM_KICK), 1000);
}

}  // namespace
