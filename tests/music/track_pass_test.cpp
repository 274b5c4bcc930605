// One whole pass of every track, rendered as the game renders it: no
// run-time failure, no sample beyond full scale, the target loudness and
// true-peak headroom measured with an EBU R 128 meter, and a loop point that
// returns to the opening.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "tests/music/music_support.h"

namespace music {
namespace {

// Correlation of two equal runs of samples (1 for the same shape).
double Correlation(const float* a, const float* b, std::size_t n) {
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ab += static_cast<double>(a[i]) * b[i];
    aa += static_cast<double>(a[i]) * a[i];
    bb += static_cast<double>(b[i]) * b[i];
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0;
}

TEST(MusicPass, EveryTrackPlaysOnePassAtTheTargetLoudness) {
  constexpr std::size_t kAfter = 96000;  // two seconds into the second pass
  for (const char* name : kTracks) {
    SCOPED_TRACE(name);
    const Compiled compiled(ReadTrack(name), name);
    ASSERT_FALSE(compiled.failed());
    const std::uint64_t pass = PassFrames(compiled.program());
    std::string error;
    Stereo audio = Render(compiled.program(), pass + kAfter, {}, &error);
    ASSERT_EQ(error, "");
    EXPECT_LE(SamplePeak(audio), 1.0f);

    // The second pass opens like the first: the same notes, with only the
    // tails of the last bars on top.
    EXPECT_GT(Correlation(audio.left.data(), audio.left.data() + pass, kAfter), 0.8);
    EXPECT_GT(Correlation(audio.right.data(), audio.right.data() + pass, kAfter), 0.8);

    audio.left.resize(pass);
    audio.right.resize(pass);
    const Loudness loudness = Measure(audio);
    ASSERT_TRUE(loudness.ok);
    EXPECT_NEAR(loudness.lufs, -18.0, 1.0);
    EXPECT_LE(loudness.true_peak_db, -1.0);
  }
}

}  // namespace
}  // namespace music
