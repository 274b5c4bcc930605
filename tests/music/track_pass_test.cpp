// One whole pass of every track, rendered as the game renders it: no
// run-time failure, no sample beyond full scale, the target loudness and
// true-peak headroom measured with an EBU R 128 meter, and a loop point
// where every part starts again together. Each track is its own test, so
// that the tracks can run side by side.
#include <string>

#include <gtest/gtest.h>

#include "tests/music/music_support.h"

namespace music {
namespace {

class MusicPass : public ::testing::TestWithParam<const char*> {};

TEST_P(MusicPass, PlaysOnePassAtTheTargetLoudness) {
  constexpr std::size_t kAfter = 96000;  // two seconds into the second pass
  const char* name = GetParam();
  const Compiled compiled(ReadTrack(name), name);
  ASSERT_FALSE(compiled.failed());
  const std::uint64_t pass = PassFrames(compiled.program());
  std::string error;
  Stereo audio = Render(compiled.program(), pass + kAfter, {}, &error, Position::kRecord);
  ASSERT_EQ(error, "");
  EXPECT_LE(SamplePeak(audio), 1.0f);

  // The track counts the same pass length as the game: its own position
  // in the pass runs 0, 1, 2 ... and returns to 0 exactly one pass in, so
  // every part (all reading one clock) starts its score again together.
  ASSERT_EQ(audio.pass_position.size(), pass + kAfter);
  std::uint64_t wrong = 0;
  for (std::uint64_t f = 0; f < pass + kAfter; ++f) wrong += audio.pass_position[f] != static_cast<std::int64_t>(f % pass);
  EXPECT_EQ(wrong, 0u);

  audio.left.resize(pass);
  audio.right.resize(pass);
  const Loudness loudness = Measure(audio);
  ASSERT_TRUE(loudness.ok);
  EXPECT_NEAR(loudness.lufs, -18.0, 1.0);
  EXPECT_LE(loudness.true_peak_db, -1.0);
}

INSTANTIATE_TEST_SUITE_P(Tracks, MusicPass, ::testing::ValuesIn(kTracks),
                         [](const ::testing::TestParamInfo<const char*>& info) { return TrackTestName(info.param); });

}  // namespace
}  // namespace music
