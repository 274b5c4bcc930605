// The soundtrack's live path on the fake engine: PlayTrack starts the music
// thread (which compiles the first track) and opens the output, the render thread mixes the music, and Close
// stops both; with nothing audible the output sleeps, and the first sound
// after it is played whole; a failed output leaves the sounds off and the
// music thread idling; without playable tracks the output still opens for
// the sounds; an output that cannot open is said once on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/shell/audio/audio_out.h"
#include "game/shell/audio/no_sound.h"
#include "game/shell/audio/soundtrack.h"
#include "platform/xaudio2/fake_engine.h"
#include "tests/platform/xaudio2/wait_until.h"
#include "tests/game/shell/audio/fixture_tracks.h"

namespace {

using Vesk::InterfaceSound;
using Vesk::Soundtrack;

using audio_test::WaitUntil;

// A fake device whose buffers are consumed by a thread of its own, as a
// device would, while the test runs.
class LiveFake : public ::testing::Test {
 protected:
  LiveFake() {
    xaudio2::UseFakeDevice(&device);
    consumer = std::thread([this] {
      while (!done.load()) {
        device.Consume(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    });
  }
  ~LiveFake() override {
    done.store(true);
    consumer.join();
    xaudio2::UseFakeDevice(nullptr);
  }
  void UseTracks(const std::string& text) {
    texts.assign(8, text);
    for (std::size_t i = 0; i < 8; ++i) soundtrack.sources[i] = texts[i];
  }
  bool Heard(std::int16_t level) {
    const std::vector<std::int16_t> played = device.Played();
    for (std::int16_t s : played)
      if (std::abs(s) >= level) return true;
    return false;
  }

  xaudio2::FakeDevice device;
  std::atomic<bool> done{false};
  std::thread consumer;
  std::vector<std::string> texts;
  Soundtrack soundtrack;  // destroyed before the consumer stops
};

TEST_F(LiveFake, PlayTrackPlaysTheMusic) {
  UseTracks(audio_test::FixtureTrack());
  ASSERT_TRUE(soundtrack.PlayTrack(1234));
  ASSERT_NE(soundtrack.out, nullptr);
  EXPECT_EQ(AudioOut::SampleRate(soundtrack.out), 48000u);
  EXPECT_EQ(AudioOut::Channels(soundtrack.out), 2u);
  EXPECT_EQ(soundtrack.out->frames, 256u);
  EXPECT_TRUE(soundtrack.player->threadStarted.load());
  ASSERT_TRUE(WaitUntil([&] { return soundtrack.CurrentTrack() == 0; }));
  // The fixture's left level 0.376 at music volume 0.4, once faded in.
  ASSERT_TRUE(WaitUntil([&] { return Heard(4000); }));
  const Soundtrack::Player* player = soundtrack.player.get();
  EXPECT_TRUE(soundtrack.PlayTrack(99));
  EXPECT_EQ(soundtrack.player.get(), player);
  // Close ends the output before the player: with the player's end held up
  // here (its lock taken), the output is released all the same.
  std::mutex& held = soundtrack.player->mutex;
  held.lock();
  std::thread closing([&] { soundtrack.Close(); });
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<std::string> log = device.Log();
    return !log.empty() && log.back() == "engine released";
  }));
  held.unlock();
  closing.join();
  EXPECT_EQ(soundtrack.out, nullptr);
  EXPECT_EQ(soundtrack.player, nullptr);
  EXPECT_EQ(device.LateCalls(), 0);
}

TEST_F(LiveFake, SoundsReachTheOutput) {
  UseTracks(audio_test::FixtureTrack());
  ASSERT_TRUE(soundtrack.PlayTrack(1));
  soundtrack.SetMix(true, 1.0f, false, 0.4f, true, 0.45f);
  soundtrack.PlaySound(InterfaceSound::Unused, 1.0f, 0.0f);  // peak 0.5
  ASSERT_TRUE(WaitUntil([&] { return Heard(5000); }));
  soundtrack.Close();
}

// The samples the mix gives for `sound` alone, from its start, once the
// effects' level has ramped in, converted as the output converts them.
std::vector<std::int16_t> SoundAlone(InterfaceSound sound, std::size_t samples) {
  Soundtrack offline;
  offline.sources.fill("not a program");  // no music
  offline.OpenOffline();
  offline.SetMix(true, 0.7f, false, 0.4f, true, 0.45f);
  std::vector<float> mix(4800 * 2);
  offline.RenderOffline(mix.data(), 4800);
  offline.PlaySound(sound, 1.0f, 0.0f);
  mix.assign(samples, 0.0f);
  offline.RenderOffline(mix.data(), static_cast<std::int32_t>(samples / 2));
  std::vector<std::int16_t> converted;
  for (float x : mix) converted.push_back(AudioOutSample(x));
  return converted;
}

TEST_F(LiveFake, NothingAudibleSleepsTheOutputAndTheFirstSoundAfterItIsPlayedWhole) {
  UseTracks(audio_test::FixtureTrack());
  soundtrack.SetMix(true, 0.7f, false, 0.4f, true, 0.45f);  // the music off
  ASSERT_TRUE(soundtrack.PlayTrack(1));
  // Asleep for good: the first silence (before SetPlaying) may end when the
  // levels start to ramp in.
  ASSERT_TRUE(WaitUntil([&] {
    const int submitted = device.Submissions();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    return AudioOut::Asleep(soundtrack.out) && device.Submissions() == submitted;
  }));
  EXPECT_FALSE(device.EngineRunning());
  const int stops = device.EngineStops();
  const std::size_t before = device.Played().size();

  soundtrack.PlaySound(InterfaceSound::Accept, 1.0f, 0.0f);
  ASSERT_TRUE(WaitUntil([&] { return device.EngineStops() > stops && AudioOut::Asleep(soundtrack.out); }));
  EXPECT_EQ(device.EngineStarts(), stops);
  const std::vector<std::int16_t> played = device.Played();
  const std::vector<std::int16_t> after(played.begin() + static_cast<std::ptrdiff_t>(before), played.end());
  // From the first sample of the first buffer after the wake to its end, and
  // silence then: nothing lost at either edge.
  ASSERT_GE(after.size(), 2u * 4320u) << "the sound is 0.09 s long";
  EXPECT_EQ(after.size() % 512u, 0u);
  EXPECT_NE(after[0] | after[1] | after[2] | after[3], 0) << "the sound starts at once";
  const std::vector<std::int16_t> expected = SoundAlone(InterfaceSound::Accept, after.size() + 512);
  const auto differ = std::mismatch(after.begin(), after.end(), expected.begin()).first;
  EXPECT_EQ(differ, after.end()) << "differs from sample " << (differ - after.begin());
  EXPECT_TRUE(std::all_of(expected.end() - 512, expected.end(), [](std::int16_t s) { return s == 0; }))
      << "the output slept before the sound's end";
  soundtrack.Close();
}

TEST_F(LiveFake, MutedTheOutputSleepsAndTheMusicComesBackWhenHeard) {
  UseTracks(audio_test::FixtureTrack());
  ASSERT_TRUE(soundtrack.PlayTrack(1));
  ASSERT_TRUE(WaitUntil([&] { return Heard(4000); }));
  EXPECT_FALSE(AudioOut::Asleep(soundtrack.out)) << "music plays";
  soundtrack.SetAudible(false);
  ASSERT_TRUE(WaitUntil([&] { return AudioOut::Asleep(soundtrack.out); }));
  // The music of the muted time is dropped; only the chunk the music thread
  // was rendering as the mute came may follow it into the ring.
  EXPECT_LE(soundtrack.player->FramesAhead(), static_cast<std::uint64_t>(Soundtrack::kChunkFrames));
  // Muted, a sound wakes nothing that is heard.
  soundtrack.PlaySound(InterfaceSound::Unused, 1.0f, 0.0f);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_TRUE(AudioOut::Asleep(soundtrack.out));
  const std::size_t before = device.Played().size();
  soundtrack.SetAudible(true);
  ASSERT_TRUE(WaitUntil([&] {
    const std::vector<std::int16_t> played = device.Played();
    return std::any_of(played.begin() + static_cast<std::ptrdiff_t>(before), played.end(),
                       [](std::int16_t s) { return std::abs(s) >= 4000; });
  }));
  EXPECT_FALSE(AudioOut::Asleep(soundtrack.out));
  soundtrack.Close();
  EXPECT_EQ(device.LateCalls(), 0);
}

TEST_F(LiveFake, FailedOutputKeepsThePlayerAndDropsSounds) {
  device.SetFailures({.engine = true});
  UseTracks(audio_test::FixtureTrack());
  EXPECT_FALSE(soundtrack.PlayTrack(1));
  EXPECT_EQ(soundtrack.out, nullptr);
  ASSERT_NE(soundtrack.player, nullptr);
  EXPECT_TRUE(soundtrack.player->threadStarted.load());
  soundtrack.PlaySound(InterfaceSound::Accept, 1.0f, 0.0f);
  soundtrack.PlayLine(0x41, 0, 0, 1.0f);
  EXPECT_EQ(soundtrack.eventWrite.load(), 0u);
  // The music thread fills the ring to its mark and idles.
  ASSERT_TRUE(WaitUntil([&] { return soundtrack.player->FramesAhead() >= 12000; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_LE(soundtrack.player->FramesAhead(), 12511u);
  // A later call tries again with a new player.
  device.SetFailures({});
  EXPECT_TRUE(soundtrack.PlayTrack(1));
  soundtrack.Close();
}

TEST_F(LiveFake, WithoutTracksTheSoundsStillPlay) {
  UseTracks("not a program");
  ASSERT_TRUE(soundtrack.PlayTrack(1));
  soundtrack.PlaySound(InterfaceSound::Unused, 1.0f, 0.0f);
  ASSERT_TRUE(WaitUntil([&] { return Heard(4000); }));
  // The music thread found no track to play and renders nothing.
  EXPECT_EQ(soundtrack.CurrentTrack(), -1);
  EXPECT_EQ(soundtrack.player->writePos.load(), 0u);
  soundtrack.Close();
}

TEST_F(LiveFake, MusicOffAndMutedThreadWaits) {
  UseTracks(audio_test::FixtureTrack());
  soundtrack.SetMix(true, 0.7f, false, 0.4f, true, 0.45f);
  ASSERT_TRUE(soundtrack.PlayTrack(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(soundtrack.player->writePos.load(), 0u);
  soundtrack.SetMix(true, 0.7f, true, 0.4f, true, 0.45f);
  ASSERT_TRUE(WaitUntil([&] { return soundtrack.player->writePos.load() > 0; }));
  // Muted, the output keeps taking frames but the thread renders no more.
  soundtrack.SetAudible(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const std::uint64_t muted = soundtrack.player->writePos.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_EQ(soundtrack.player->writePos.load(), muted);
  soundtrack.SetAudible(true);
  ASSERT_TRUE(WaitUntil([&] { return soundtrack.player->writePos.load() > muted; }));
  soundtrack.Close();
}

// PlayTrackBehind returns at once, whatever the output's start waits for;
// PollOutput takes the output once it is open (at the music's rate and
// buffer size) and it plays; a later call leaves it as it is.
TEST_F(LiveFake, PlayTrackBehindOpensTheOutputOnAHelper) {
  UseTracks(audio_test::FixtureTrack());
  device.HoldEngineCreation(true);
  soundtrack.PlayTrackBehind(1);
  EXPECT_TRUE(soundtrack.player->threadStarted.load());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(soundtrack.PollOutput());
  EXPECT_EQ(soundtrack.out, nullptr);
  const Soundtrack::Player* first = soundtrack.player.get();
  soundtrack.PlayTrackBehind(3);
  EXPECT_EQ(soundtrack.player.get(), first) << "a second call while the output opens starts nothing";
  device.HoldEngineCreation(false);
  ASSERT_TRUE(WaitUntil([&] { return soundtrack.PollOutput(); }));
  ASSERT_NE(soundtrack.out, nullptr);
  EXPECT_EQ(AudioOut::SampleRate(soundtrack.out), 48000u);
  EXPECT_EQ(soundtrack.out->frames, 256u);
  // Asked again with the output open, it keeps the output and the music.
  const AudioOut* open = soundtrack.out;
  const Soundtrack::Player* player = soundtrack.player.get();
  soundtrack.PlayTrackBehind(2);
  EXPECT_TRUE(soundtrack.PollOutput());
  EXPECT_EQ(soundtrack.out, open);
  EXPECT_EQ(soundtrack.player.get(), player);
  soundtrack.PlaySound(InterfaceSound::Unused, 1.0f, 0.0f);
  ASSERT_TRUE(WaitUntil([&] { return Heard(4000); }));
  soundtrack.Close();
  EXPECT_EQ(device.LateCalls(), 0);
}

// An offline soundtrack renders on demand: it opens no output and keeps its player.
TEST_F(LiveFake, PlayTrackBehindLeavesAnOfflineSoundtrackAsItIs) {
  UseTracks(audio_test::FixtureTrack());
  soundtrack.OpenOffline();
  const Soundtrack::Player* player = soundtrack.player.get();
  soundtrack.PlayTrackBehind(1);
  EXPECT_EQ(soundtrack.player.get(), player);
  EXPECT_EQ(soundtrack.opening, nullptr);
  EXPECT_EQ(soundtrack.out, nullptr);
  soundtrack.Close();
}

// An output that cannot open behind the window: the game says once, in its
// own words, that it plays without sound, however often it is asked again.
TEST_F(LiveFake, AnOutputThatCannotOpenIsSaidOnce) {
  device.SetFailures({.engine = true});
  UseTracks(audio_test::FixtureTrack());
  ::testing::internal::CaptureStderr();
  soundtrack.PlayTrackBehind(1);
  const bool settled = WaitUntil([&] { return soundtrack.PollOutput(); });
  EXPECT_TRUE(soundtrack.PollOutput());
  soundtrack.Close();
  soundtrack.PlayTrackBehind(2);
  const bool settled_again = WaitUntil([&] { return soundtrack.PollOutput(); });
  soundtrack.Close();
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(settled);
  ASSERT_TRUE(settled_again);
  EXPECT_EQ(soundtrack.out, nullptr);
  EXPECT_EQ(printed, "audio: the sound output could not be started, so the game plays without sound\n");
}

// The line names the sound library's reason when it gave one.
TEST(NoSoundLine, QuotesTheLibrarysReason) {
  EXPECT_EQ(Vesk::NoSoundLine("ALSA: Couldn't open audio device: No such file or directory"),
            "audio: no sound device could be opened, so the game plays without sound (the sound library says: "
            "ALSA: Couldn't open audio device: No such file or directory)\n");
}

// An output whose start runs out of memory on the helper leaves the game
// without sound, and the process running.
TEST_F(LiveFake, AnOutputWithoutMemoryLeavesTheGameWithoutSound) {
  UseTracks(audio_test::FixtureTrack());
  device.SetFailures({.source_out_of_memory = true});
  soundtrack.PlayTrackBehind(1);
  ASSERT_TRUE(WaitUntil([&] { return soundtrack.PollOutput(); }));
  EXPECT_EQ(soundtrack.out, nullptr);
  soundtrack.Close();
  const std::vector<std::string> log = device.Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "engine released");
}

// A close while the output's start is held up returns after its wait; the
// helper closes the output it opens later, which never plays.
TEST_F(LiveFake, CloseDoesNotWaitForAnOutputThatNeverOpens) {
  UseTracks(audio_test::FixtureTrack());
  device.HoldEngineCreation(true);
  soundtrack.PlayTrackBehind(1);
  const std::weak_ptr<Soundtrack::OutputOpening> helper = soundtrack.opening;
  const auto start = std::chrono::steady_clock::now();
  soundtrack.Close();
  EXPECT_GE(std::chrono::steady_clock::now() - start, Soundtrack::kOpenWaitOnClose);
  EXPECT_EQ(soundtrack.out, nullptr);
  EXPECT_EQ(soundtrack.player, nullptr);
  device.HoldEngineCreation(false);
  // The helper lets its share of the opening go once it has closed the output.
  ASSERT_TRUE(WaitUntil([&] { return helper.expired(); }));
  const std::vector<std::string> log = device.Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), "engine released");
  EXPECT_FALSE(Heard(1)) << "only silence";
  EXPECT_EQ(device.LateCalls(), 0);
}

}  // namespace
