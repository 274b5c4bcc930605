// Sample-for-sample comparison of two piano sets or two drum kits.
#pragma once

#include <gtest/gtest.h>

#include "audio_engine/instruments/tv_instruments.h"

namespace tv_test {

// The fatal asserts leave only this function, so a caller carries on after a mismatch unless it
// checks for one.
inline void ExpectSamePiano(const tv_piano_set* a, const tv_piano_set* b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->rate, b->rate);
  for (int k = 0; k < TV_PIANO_KEYS; ++k) {
    // Lengths must agree first, since the loop below indexes both sample arrays by the length in
    // a.
    ASSERT_EQ(a->keys[k].length, b->keys[k].length) << "key " << k;
    for (std::uint32_t i = 0; i < a->keys[k].length; ++i) {
      ASSERT_EQ(a->keys[k].samples[i], b->keys[k].samples[i]) << "key " << k << " sample " << i;
    }
  }
}

inline void ExpectSameKit(const tv_drum_kit* a, const tv_drum_kit* b) {
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // A differing rate is reported, but the voices are still compared.
  EXPECT_EQ(a->rate, b->rate);
  for (int v = 0; v < TV_DRUM_VOICES; ++v) {
    ASSERT_EQ(a->lengths[v], b->lengths[v]) << "voice " << v;
    for (std::int32_t i = 0; i < a->lengths[v]; ++i) {
      ASSERT_EQ(a->voices[v][i], b->voices[v][i]) << "voice " << v << " sample " << i;
    }
  }
}

}  // namespace tv_test
