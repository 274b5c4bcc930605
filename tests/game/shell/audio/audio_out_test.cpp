// The sound output on the fake engine: defaults, sample conversion, silence
// until playing, release in reverse order on every creation failure, and no
// render callback once Close has returned.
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
