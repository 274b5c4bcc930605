#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/instruments/tv_instruments.h"
#include "tests/audio_engine/instruments/same_samples.h"

namespace {

// Four threads ask both caches for a rate that no other test uses, at once,
// in opposite orders, while a fifth builds uncached kits of the same rate.
// Everyone must get the same single set and kit, with the right contents.
TEST(InstrumentCaches, BuiltFromSeveralThreadsAtOnce) {
  constexpr std::int32_t kRate = 11025;
  std::atomic<bool> go{false};
  const tv_piano_set* pianos[4] = {};
  const tv_drum_kit* kits[4] = {};
  std::vector<tv_drum_kit*> direct(6, nullptr);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      if (t % 2 == 0) {
        pianos[t] = tv_piano_get(kRate);
        kits[t] = tv_drum_kit_get(kRate);
      } else {
        kits[t] = tv_drum_kit_get(kRate);
        pianos[t] = tv_piano_get(kRate);
      }
    });
  }
  threads.emplace_back([&] {
    while (!go.load()) std::this_thread::yield();
    for (tv_drum_kit*& kit : direct) kit = tv_drum_kit_build(kRate);
  });
  go = true;
  for (std::thread& t : threads) t.join();

  ASSERT_NE(pianos[0], nullptr);
  ASSERT_NE(kits[0], nullptr);
  for (int t = 1; t < 4; ++t) {
    EXPECT_EQ(pianos[t], pianos[0]);
    EXPECT_EQ(kits[t], kits[0]);
  }
  tv_piano_set* piano = tv_piano_build(kRate);
  tv_test::ExpectSamePiano(pianos[0], piano);
  tv_piano_free(piano);
  tv_drum_kit* kit = tv_drum_kit_build(kRate);
  tv_test::ExpectSameKit(kits[0], kit);
  for (tv_drum_kit* d : direct) {
    tv_test::ExpectSameKit(d, kit);
    tv_drum_kit_free(d);
  }
  tv_drum_kit_free(kit);
}

}  // namespace
