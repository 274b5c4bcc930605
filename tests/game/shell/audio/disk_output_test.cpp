// End to end over SDL's disk driver (no sound card): the soundtrack plays
// fixture tracks for two seconds into a file; the file holds the music under
// the soft-clip ceiling and, from the moment a sound was queued, that sound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "game/shell/audio/soundtrack.h"
#include "tests/game/shell/audio/fixture_tracks.h"

namespace {

using Vesk::InterfaceSound;
using Vesk::Soundtrack;

TEST(DiskOutput, PlaysMusicAndSounds) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/soundtrack-XXXXXX";
  const int fd = mkstemp(path.data());
  ASSERT_GE(fd, 0);
  close(fd);
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);

  const std::vector<std::string> texts(8, audio_test::FixtureTrack());
  std::uintmax_t queuedAt = 0;
  {
    Soundtrack soundtrack;
    for (std::size_t i = 0; i < 8; ++i) soundtrack.sources[i] = texts[i];
    ASSERT_TRUE(soundtrack.PlayTrack(7));
    soundtrack.SetMix(true, 0.7f, true, 0.4f, true, 0.45f);
    // The first track compiles on the music thread at a low priority: on a
    // busy machine that takes a while, and the music is what is measured.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (soundtrack.CurrentTrack() < 0 && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(soundtrack.CurrentTrack(), 0) << "no track began within a minute";
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    queuedAt = std::filesystem::file_size(path);
    soundtrack.PlaySound(InterfaceSound::Ship, 1.0f, 0.0f);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    soundtrack.Close();
  }

  std::ifstream in(path, std::ios::binary);
  std::vector<std::int16_t> samples((std::filesystem::file_size(path)) / 2);
  in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
  if (!std::getenv("KEEP_AUDIO_FILE")) std::filesystem::remove(path);
  const std::size_t frames = samples.size() / 2;
  ASSERT_GT(frames, 48000u);  // most of two seconds at 48,000 Hz, stereo 16-bit

  // Never above the ceiling.
  for (std::int16_t s : samples) ASSERT_LE(std::abs(s), 30147);

  // The fixture's steady level: 0.5 x 0.8 x 0.94 (cue 0) at music volume 0.4,
  // through the soft clip; the right channel at minus half of it.
  const int left = static_cast<int>(std::lround(0.92 * std::tanh(0.5 * 0.8 * 0.94 * 0.4 / 0.92) * 32767));
  std::size_t steady = 0;
  for (std::size_t f = 0; f < frames; ++f) steady += std::abs(samples[2 * f] - left) <= 2;
  EXPECT_GT(steady, 2000u);

  // Windows of 480 frames whose left channel dips below zero, which the
  // fixture's music (never negative on the left, even when the ring runs
  // dry under load) cannot: the sound. None before it was queued, some after.
  const std::size_t queuedFrame = queuedAt / 4;
  std::size_t first = frames;
  for (std::size_t w = 0; w + 480 <= frames; w += 480) {
    int lo = 0;
    int hi = 0;
    for (std::size_t f = w; f < w + 480; ++f) {
      lo = std::min<int>(lo, samples[2 * f]);
      hi = std::max<int>(hi, samples[2 * f]);
    }
    if (lo < -500 && hi > 0) {
      first = w;
      break;
    }
  }
  ASSERT_LT(first, frames);
  EXPECT_GE(first + 480, queuedFrame);
  EXPECT_LT(first, queuedFrame + 24000);
}

}  // namespace
