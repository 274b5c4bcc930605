// The sound output on the fake engine: defaults, sample conversion, silence
// until playing, sleeping through silence and waking for the next sound,
// release in reverse order on every creation failure, and no render callback
// once Close has returned.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "game/shell/audio/audio_out.h"
#include "platform/xaudio2/fake_engine.h"
#include "tests/platform/xaudio2/wait_until.h"

namespace {

using audio_test::WaitUntil;

// Installs a fake device for the test's lifetime.
class FakeOutput : public ::testing::Test {
 protected:
  FakeOutput() { xaudio2::UseFakeDevice(&device); }
  ~FakeOutput() override { xaudio2::UseFakeDevice(nullptr); }
  xaudio2::FakeDevice device;
};

// Closes an output left open by a failed assertion.
struct Closer {
  void operator()(AudioOut* out) const { AudioOut::Close(out); }
};
using Output = std::unique_ptr<AudioOut, Closer>;

struct Calls {
  std::atomic<int> count{0};
  std::atomic<bool> closed{false};
  std::atomic<int> late{0};
};

// Writes 1.5, -2.0, 0.5, 0 repeated, and counts its calls.
void Pattern(float* out, std::int32_t frames, std::int32_t channels, std::int32_t, void* user) {
  auto* calls = static_cast<Calls*>(user);
  if (calls->closed.load()) calls->late.fetch_add(1);
  calls->count.fetch_add(1);
  const float values[4] = {1.5f, -2.0f, 0.5f, 0.0f};
  for (std::int32_t i = 0; i < frames * channels; ++i) out[i] = values[i % 4];
}

TEST_F(FakeOutput, DefaultsAndSilenceUntilPlaying) {
  Calls calls;
  Output out(AudioOut::Open(0, 0, 0, &Pattern, &calls));
  ASSERT_NE(out.get(), nullptr);
  EXPECT_EQ(AudioOut::SampleRate(out.get()), 48000u);
  EXPECT_EQ(AudioOut::Channels(out.get()), 2u);
  EXPECT_EQ(out->frames, 256u);
  EXPECT_FALSE(out->comInitialized);
  ASSERT_TRUE(WaitUntil([&] { return device.Submissions() == 4; }));
  EXPECT_TRUE(device.SourceStarted());
  EXPECT_EQ(device.Consume(4), 4);
  ASSERT_TRUE(WaitUntil([&] { return device.Submissions() == 8; }));
  EXPECT_EQ(calls.count.load(), 0);
  const std::vector<std::int16_t> played = device.Played();
  ASSERT_EQ(played.size(), 4u * 512u);
  EXPECT_EQ(played, std::vector<std::int16_t>(4 * 512, 0));
  AudioOut::Close(out.release());
}

TEST_F(FakeOutput, PlayingWithoutARenderCallbackPlaysSilence) {
  Output out(AudioOut::Open(0, 0, 0, nullptr, nullptr));
  ASSERT_NE(out.get(), nullptr);
  AudioOut::SetPlaying(out.get(), true);
  ASSERT_TRUE(WaitUntil([&] { return device.Submissions() >= 4; }));
  EXPECT_EQ(device.Consume(4), 4);
  EXPECT_EQ(device.Played(), std::vector<std::int16_t>(4 * 512, 0));
  AudioOut::Close(out.release());
}

TEST_F(FakeOutput, ConvertsClampedAndRounded) {
  Calls calls;
  Output out(AudioOut::Open(48000, 2, 256, &Pattern, &calls));
  ASSERT_NE(out.get(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return device.Submissions() == 4; }));
  AudioOut::SetPlaying(out.get(), true);
  device.Consume(4);  // the four silent buffers
  ASSERT_TRUE(WaitUntil([&] { return device.Submissions() == 8; }));
  EXPECT_EQ(calls.count.load(), 4);
  device.Consume(1);
  const std::vector<std::int16_t> played = device.Played();
  ASSERT_EQ(played.size(), 5u * 512u);
  EXPECT_EQ(played[2048], 32767);
  EXPECT_EQ(played[2049], -32767);
  EXPECT_EQ(played[2050], 16384);  // 16,383.5 to the even neighbour
  EXPECT_EQ(played[2051], 0);
  // Back to silence without stopping the voice.
  AudioOut::SetPlaying(out.get(), false);
  ASSERT_TRUE(WaitUntil([&] { return device.Submissions() == 9; }));
  const int before = calls.count.load();
  device.Consume(4);
  ASSERT_TRUE(WaitUntil([&] { return device.Submissions() == 13; }));
  device.Consume(4);
  EXPECT_EQ(calls.count.load(), before);
  const std::vector<std::int16_t> later = device.Played();
  EXPECT_EQ(std::vector<std::int16_t>(later.end() - 512, later.end()), std::vector<std::int16_t>(512, 0));
  AudioOut::Close(out.release());
}

// Writes the number of its call, in hundredths, into every sample.
void Numbered(float* out, std::int32_t frames, std::int32_t channels, std::int32_t, void* user) {
  const int call = static_cast<Calls*>(user)->count.fetch_add(1) + 1;
  for (std::int32_t i = 0; i < frames * channels; ++i) out[i] = 0.01f * static_cast<float>(call);
}

TEST_F(FakeOutput, EachQueuedBufferKeepsItsSamplesUntilItIsPlayed) {
  Calls calls;
  Output out(AudioOut::Open(0, 0, 0, &Numbered, &calls));
  ASSERT_NE(out.get(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return device.Submissions() == 4; }));
  AudioOut::SetPlaying(out.get(), true);
  device.Consume(4);
  ASSERT_TRUE(WaitUntil([&] { return device.Submissions() == 8; }));
  // Four buffers filled by calls 1 to 4 wait in the queue together.
  device.Consume(4);
  const std::vector<std::int16_t> played = device.Played();
  ASSERT_EQ(played.size(), 8u * 512u);
  for (int call = 1; call <= 4; ++call) {
    EXPECT_EQ(played[static_cast<std::size_t>(3 + call) * 512u], AudioOutSample(0.01f * static_cast<float>(call)))
        << call;
  }
  AudioOut::Close(out.release());
}

// A sound of `frames` frames, sample k (both channels) at (k + 1) / 1000,
// queued by the test; quiet once it has been rendered whole.
struct Sound {
  std::atomic<int> frames{0};
  std::atomic<int> done{0};  // written by the render thread
  std::atomic<int> quietChecks{0};
};

void RenderSound(float* out, std::int32_t frames, std::int32_t channels, std::int32_t, void* user) {
  auto* sound = static_cast<Sound*>(user);
  for (std::int32_t f = 0; f < frames; ++f) {
    const int done = sound->done.load();
    const bool on = done < sound->frames.load();
    const float value = on ? 0.001f * static_cast<float>(done + 1) : 0.0f;
    if (on) sound->done.store(done + 1);
    for (std::int32_t c = 0; c < channels; ++c) out[f * channels + c] = value;
  }
}

bool SoundQuiet(void* user) {
  auto* sound = static_cast<Sound*>(user);
  sound->quietChecks.fetch_add(1);
  return sound->done >= sound->frames.load();
}

TEST_F(FakeOutput, SleepsThroughSilenceAndTheNextSoundIsWholeInTheNextBuffers) {
  Sound sound;
  Output out(AudioOut::Open(0, 0, 0, &RenderSound, &sound, &SoundQuiet));
  ASSERT_NE(out.get(), nullptr);
  // Not playing: one silent buffer, then nothing more is asked for.
  ASSERT_TRUE(WaitUntil([&] { return device.Submissions() == 1; }));
  EXPECT_EQ(device.Consume(1), 1);
  ASSERT_TRUE(WaitUntil([&] { return AudioOut::Asleep(out.get()); }));
  EXPECT_FALSE(device.EngineRunning());
  EXPECT_EQ(device.EngineStops(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(device.Submissions(), 1) << "asleep, the output renders nothing";

  // A sound of 600 frames (three buffers) wakes it: the engine starts, and the
  // sound begins with the first buffer after the wake and ends whole.
  sound.frames.store(600);
  AudioOut::SetPlaying(out.get(), true);
  ASSERT_TRUE(WaitUntil([&] { return device.Submissions() == 4; }));
  EXPECT_TRUE(device.EngineRunning());
  EXPECT_EQ(device.EngineStarts(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(device.Submissions(), 4) << "quiet after the sound's last buffer: no silence is rendered after it";
  // The tail is played before the engine stops again.
  EXPECT_EQ(device.Consume(3), 3);
  ASSERT_TRUE(WaitUntil([&] { return AudioOut::Asleep(out.get()); }));
  EXPECT_EQ(device.EngineStops(), 2);
  const std::vector<std::int16_t> played = device.Played();
  ASSERT_EQ(played.size(), 4u * 512u);
  for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(played[i], 0) << i;
  for (int k = 0; k < 768; ++k) {
    const std::int16_t expected = k < 600 ? AudioOutSample(0.001f * static_cast<float>(k + 1)) : 0;
    ASSERT_EQ(played[512 + 2 * k], expected) << "frame " << k;
    ASSERT_EQ(played[512 + 2 * k + 1], expected) << "frame " << k;
  }

  // A wake with nothing to hear leaves it asleep.
  const int checks = sound.quietChecks.load();
  AudioOut::Wake(out.get());
  ASSERT_TRUE(WaitUntil([&] { return sound.quietChecks.load() > checks; }));
  EXPECT_TRUE(AudioOut::Asleep(out.get()));
  EXPECT_EQ(device.EngineStarts(), 1);
  AudioOut::Close(out.release());
  EXPECT_EQ(device.LateCalls(), 0);
}

TEST_F(FakeOutput, AWakeWhileTheLastBuffersPlayRendersOnWithoutSleeping) {
  Sound sound;
  Output out(AudioOut::Open(0, 0, 0, &RenderSound, &sound, &SoundQuiet));
  ASSERT_NE(out.get(), nullptr);
  AudioOut::SetPlaying(out.get(), true);
  sound.frames.store(256);
  AudioOut::Wake(out.get());
  ASSERT_TRUE(WaitUntil([&] { return device.Submissions() >= 1 && sound.done == 256; }));
  // The sound's buffer still queued, a second sound follows it at once.
  sound.frames.store(512);
  AudioOut::Wake(out.get());
  // The queue may already be full (the first sound's buffer and silent ones
  // rendered around the wakes): the device plays one when it is, as a running
  // device would, so that the second sound has room.
  ASSERT_TRUE(WaitUntil([&] {
    if (device.Queued() == 4) device.Consume(1);
    return sound.done == 512;
  }));
  EXPECT_EQ(device.EngineStops(), 0);
  // Played as the device would, until the output sleeps (its last buffer may
  // be submitted just after the sound's last frame was rendered).
  ASSERT_TRUE(WaitUntil([&] {
    device.Consume(8);
    return AudioOut::Asleep(out.get());
  }));
  const std::vector<std::int16_t> played = device.Played();
  std::vector<std::int16_t> heard;
  for (std::size_t i = 0; i < played.size(); i += 2)
    if (played[i] != 0) heard.push_back(played[i]);
  ASSERT_EQ(heard.size(), 512u) << "every frame of both sounds, nothing lost";
  for (int k = 0; k < 512; ++k) EXPECT_EQ(heard[k], AudioOutSample(0.001f * static_cast<float>(k + 1))) << k;
  AudioOut::Close(out.release());
}

TEST_F(FakeOutput, AnEngineThatDoesNotStartAgainEndsTheThreadWithItsError) {
  Sound sound;
  Output out(AudioOut::Open(0, 0, 0, &RenderSound, &sound, &SoundQuiet));
  ASSERT_NE(out.get(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return device.Submissions() == 1; }));
  device.Consume(1);
  ASSERT_TRUE(WaitUntil([&] { return AudioOut::Asleep(out.get()); }));
  device.SetFailures({.start = true});
  ::testing::internal::CaptureStderr();
  sound.frames.store(10);
  AudioOut::SetPlaying(out.get(), true);
  ASSERT_TRUE(WaitUntil([&] { return AudioOut::Failure(out.get()) != xaudio2::S_OK; }));
  EXPECT_EQ(AudioOut::Failure(out.get()), xaudio2::XAUDIO2_E_DEVICE_INVALIDATED);
  AudioOut::Close(out.release());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "audio: the sound stopped: the output did not start again (error 0x88960004)\n");
  EXPECT_EQ(device.LateCalls(), 0);
}

TEST(AudioOutSample, Conversion) {
  EXPECT_EQ(AudioOutSample(1.5f), 32767);
  EXPECT_EQ(AudioOutSample(-2.0f), -32767);
  EXPECT_EQ(AudioOutSample(0.5f), 16384);
  EXPECT_EQ(AudioOutSample(-0.5f), -16384);
  EXPECT_EQ(AudioOutSample(1.0f / 32767.0f), 1);
  EXPECT_EQ(AudioOutSample(std::nanf("")), 0);
}

TEST_F(FakeOutput, EveryCreationFailureReleasesInReverseOrder) {
  struct Case {
    xaudio2::FakeDevice::Failures failures;
    std::vector<std::string> log;
    const char* said;
  };
  const Case cases[] = {
      {{.engine = true}, {}, ""},
      {{.master = true}, {"engine", "engine released"}, ""},
      {{.source = true}, {"engine", "master", "master destroyed", "engine released"}, ""},
      {{.source_out_of_memory = true},
       {"engine", "master", "master destroyed", "engine released"},
       "audio: not enough memory to open the sound output; the game goes on without sound\n"},
  };
  for (const Case& c : cases) {
    xaudio2::FakeDevice failing;
    failing.SetFailures(c.failures);
    xaudio2::UseFakeDevice(&failing);
    Calls calls;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AudioOut::Open(0, 0, 0, &Pattern, &calls), nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    EXPECT_EQ(failing.Log(), c.log);
  }
}

TEST_F(FakeOutput, CloseStopsTheThreadThenTheVoicesThenTheEngine) {
  Calls calls;
  Output out(AudioOut::Open(0, 0, 0, &Pattern, &calls));
  ASSERT_NE(out.get(), nullptr);
  AudioOut::Close(out.release());
  EXPECT_EQ(device.Log(), (std::vector<std::string>{"engine", "master", "source", "stop", "flush",
                                                    "source destroyed", "master destroyed", "engine released"}));
  EXPECT_EQ(device.LateCalls(), 0);
}

TEST_F(FakeOutput, ASubmissionRefusedWithNothingQueuedEndsTheThreadWithItsError) {
  // Refused from the start, so no buffer end will ever come.
  device.SetFailures({.submit = true});
  Calls calls;
  Output out(AudioOut::Open(0, 0, 0, &Pattern, &calls));
  ASSERT_NE(out.get(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return AudioOut::Failure(out.get()) != xaudio2::S_OK; }));
  EXPECT_EQ(AudioOut::Failure(out.get()), xaudio2::E_FAIL);
  EXPECT_EQ(device.Refused(), 1);
  EXPECT_EQ(device.Submissions(), 0);
  AudioOut::Close(out.release());
  EXPECT_EQ(device.LateCalls(), 0);
}

TEST_F(FakeOutput, ASubmissionRefusedWhileBuffersAreQueuedIsTriedAgainAtTheNextBufferEnd) {
  Calls calls;
  Output out(AudioOut::Open(0, 0, 0, &Pattern, &calls));
  ASSERT_NE(out.get(), nullptr);
  ASSERT_TRUE(WaitUntil([&] { return device.Submissions() == 4; }));
  device.SetFailures({.submit = true});
  device.Consume(1);  // three stay queued
  ASSERT_TRUE(WaitUntil([&] { return device.Refused() >= 1; }));
  EXPECT_EQ(device.Refused(), 1) << "a refusal waits for the next buffer end";
  device.SetFailures({});
  device.Consume(1);
  ASSERT_TRUE(WaitUntil([&] { return device.Queued() == 4; }));
  EXPECT_EQ(AudioOut::Failure(out.get()), xaudio2::S_OK);
  // Refused until the queue runs dry: the thread ends and says why.
  device.SetFailures({.submit = true});
  device.Consume(4);
  ASSERT_TRUE(WaitUntil([&] { return AudioOut::Failure(out.get()) != xaudio2::S_OK; }));
  EXPECT_EQ(AudioOut::Failure(out.get()), xaudio2::E_FAIL);
  AudioOut::Close(out.release());
}

TEST(AudioOutNull, DoesNothing) {
  AudioOut::Close(nullptr);
  AudioOut::SetPlaying(nullptr, true);
  EXPECT_EQ(AudioOut::SampleRate(nullptr), 0u);
  EXPECT_EQ(AudioOut::Channels(nullptr), 0u);
  EXPECT_EQ(AudioOut::Failure(nullptr), xaudio2::S_OK);
}

TEST_F(FakeOutput, NoCallbackAfterClose) {
  for (int round = 0; round < 5; ++round) {
    Calls calls;
    std::atomic<bool> done{false};
    std::thread engine([&] {
      while (!done.load()) {
        device.Consume(1);
        std::this_thread::yield();
      }
    });
    Output out(AudioOut::Open(0, 0, 0, &Pattern, &calls));
    ASSERT_NE(out.get(), nullptr);
    AudioOut::SetPlaying(out.get(), true);
    ASSERT_TRUE(WaitUntil([&] { return calls.count.load() >= 20; }));
    AudioOut::Close(out.release());
    calls.closed.store(true);
    const int count = calls.count.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    done.store(true);
    engine.join();
    EXPECT_EQ(calls.count.load(), count);
    EXPECT_EQ(calls.late.load(), 0);
    EXPECT_EQ(device.LateCalls(), 0);
  }
}

}  // namespace
