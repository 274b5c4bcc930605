// The audio layer on SDL's dummy driver (no sound card): the engine, the
// voices, the buffer queue with its buffer ends, stop and flush, argument
// checks, the engine's stop and start; the sound library kept off standard
// error when no device opens; and the fake engine's own bookkeeping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/xaudio2/fake_engine.h"
#include "platform/xaudio2/library_messages.h"
#include "tests/platform/xaudio2/wait_until.h"
#include "platform/xaudio2/xaudio2.h"

namespace {

using namespace xaudio2;

using audio_test::WaitUntil;

// Receives the voice callbacks for these tests and keeps only buffer ends. Playback can report an
// end from the audio thread while the test thread polls, so both fields are atomic. Each test
// declares its Counter before the voice and destroys the voice first, so no callback reaches a
// dead object.
class Counter final : public IXAudio2VoiceCallback {
 public:
  void OnVoiceProcessingPassStart(UINT32) override {}
  void OnVoiceProcessingPassEnd() override {}
  void OnStreamEnd() override {}
  void OnBufferStart(void*) override {}
  void OnBufferEnd(void* context) override {
    ends.fetch_add(1);
    last.store(context);
  }
  void OnLoopEnd(void*) override {}
  void OnVoiceError(void*, HRESULT) override {}
  std::atomic<int> ends{0};
  std::atomic<void*> last{nullptr};
};

// Derives the dependent fields from 2-byte samples: two channels at 48000 give a 4-byte frame and
// 192000 bytes per second.
WAVEFORMATEX Pcm16(WORD channels, DWORD rate) {
  return WAVEFORMATEX{.wFormatTag = WAVE_FORMAT_PCM,
                      .nChannels = channels,
                      .nSamplesPerSec = rate,
                      .nAvgBytesPerSec = rate * channels * 2,
                      .nBlockAlign = static_cast<WORD>(channels * 2),
                      .wBitsPerSample = 16,
                      .cbSize = 0};
}

// SDL's dummy driver: plays nothing, at the pace of a device.
class DummyDriver : public ::testing::Test {
 protected:
  // The constructor runs before the test body, so the driver is chosen before XAudio2Create. The
  // variable stays set for the rest of the process, which is why the tests that need another
  // driver overwrite it.
  DummyDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
};

TEST_F(DummyDriver, BuffersEndInOrderWhileStarted) {
  IXAudio2* engine = nullptr;
  ASSERT_EQ(XAudio2Create(&engine, 0, XAUDIO2_DEFAULT_PROCESSOR), S_OK);
  IXAudio2MasteringVoice* master = nullptr;
  ASSERT_EQ(engine->CreateMasteringVoice(&master, 0, 0, 0, nullptr, nullptr, AudioCategory_GameEffects), S_OK);
  Counter counter;
  IXAudio2SourceVoice* source = nullptr;
  const WAVEFORMATEX format = Pcm16(2, 48000);
  ASSERT_EQ(engine->CreateSourceVoice(&source, &format, 0, 2.0f, &counter, nullptr, nullptr), S_OK);

  // Three buffers of 512 values each. In stereo that is 256 frames or 1024 bytes per buffer, 768
  // frames in total.
  std::vector<std::int16_t> samples(3 * 512, 100);
  int contexts[3] = {0, 1, 2};
  for (int i = 0; i < 3; ++i) {
    XAUDIO2_BUFFER buffer{};
    buffer.AudioBytes = 1024;
    buffer.pAudioData = reinterpret_cast<const BYTE*>(samples.data() + i * 512);
    // Only the address matters: it tells which buffer an end belongs to.
    buffer.pContext = &contexts[i];
    ASSERT_EQ(source->SubmitSourceBuffer(&buffer), S_OK);
  }
  XAUDIO2_VOICE_STATE state{};
  source->GetState(&state, XAUDIO2_VOICE_NOSAMPLESPLAYED);
  EXPECT_EQ(state.BuffersQueued, 3u);
  EXPECT_EQ(state.SamplesPlayed, 0u);
  // Not started: nothing is used up.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // At 48000 Hz the three buffers last 16 ms, so a voice that played without being started would
  // have reported ends within the 30 ms sleep.
  EXPECT_EQ(counter.ends.load(), 0);
  ASSERT_EQ(source->Start(0, XAUDIO2_COMMIT_NOW), S_OK);
  ASSERT_TRUE(WaitUntil([&] { return counter.ends.load() == 3; }));
  // The third buffer's context came last, as the submission order requires.
  EXPECT_EQ(counter.last.load(), &contexts[2]);
  source->GetState(&state, 0);
  EXPECT_EQ(state.BuffersQueued, 0u);
  // SamplesPlayed counts frames, not single values: 3 x 256 = 768, where counting both channels
  // would give 1536.
  EXPECT_EQ(state.SamplesPlayed, 768u);

  // Stopped, the queue waits; a flush ends the waiting buffers.
  ASSERT_EQ(source->Stop(0, XAUDIO2_COMMIT_NOW), S_OK);
  // One descriptor is submitted twice below, and each submission counts as its own queue entry
  // with its own end.
  XAUDIO2_BUFFER buffer{};
  buffer.AudioBytes = 1024;
  buffer.pAudioData = reinterpret_cast<const BYTE*>(samples.data());
  ASSERT_EQ(source->SubmitSourceBuffer(&buffer), S_OK);
  ASSERT_EQ(source->SubmitSourceBuffer(&buffer), S_OK);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(counter.ends.load(), 3);
  ASSERT_EQ(source->FlushSourceBuffers(), S_OK);
  // Checked without waiting: the ends of both flushed buffers must have been delivered by the time
  // FlushSourceBuffers returns, 3 + 2 = 5.
  EXPECT_EQ(counter.ends.load(), 5);

  // After DestroyVoice no buffer end arrives.
  ASSERT_EQ(source->Start(0, XAUDIO2_COMMIT_NOW), S_OK);
  // The voice is already running here, so it is destroyed with a buffer that may be waiting,
  // playing or just finished.
  ASSERT_EQ(source->SubmitSourceBuffer(&buffer), S_OK);
  source->DestroyVoice();
  // Read only after DestroyVoice has returned. The buffer may or may not have ended before that,
  // so the total is not fixed; what must hold is that it no longer changes.
  const int ends = counter.ends.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(counter.ends.load(), ends);
  master->DestroyVoice();
  engine->Release();
}

// SDL's audio threads of this process (SDL names them "SDLAudioP<n>").
int SdlAudioThreads() {
  int count = 0;
  // Linux lists each thread of the process as a directory here, with the thread's name in its comm
  // file.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    // A thread that exits between the listing and this read leaves the name empty, so it is not
    // counted.
    std::getline(std::ifstream(task.path() / "comm"), name);
    count += name.starts_with("SDLAudio");
  }
  return count;
}

TEST_F(DummyDriver, AStoppedEngineHasNoAudioThreadAndKeepsItsQueue) {
  IXAudio2* engine = nullptr;
  ASSERT_EQ(XAudio2Create(&engine, 0, XAUDIO2_DEFAULT_PROCESSOR), S_OK);
  IXAudio2MasteringVoice* master = nullptr;
  ASSERT_EQ(engine->CreateMasteringVoice(&master, 0, 0, 0, nullptr, nullptr, AudioCategory_GameEffects), S_OK);
  Counter counter;
  IXAudio2SourceVoice* source = nullptr;
  const WAVEFORMATEX format = Pcm16(2, 48000);
  ASSERT_EQ(engine->CreateSourceVoice(&source, &format, 0, 2.0f, &counter, nullptr, nullptr), S_OK);
  // The voice is started only this once. The buffers played after StartEngine therefore also show
  // that a voice stays started while its engine is stopped.
  ASSERT_EQ(source->Start(0, XAUDIO2_COMMIT_NOW), S_OK);
  // The thread names itself once it runs.
  EXPECT_TRUE(WaitUntil([] { return SdlAudioThreads() == 1; }));

  engine->StopEngine();
  // Read at once, so StopEngine must not return before the thread is gone. The wait above for a
  // count of 1 keeps this 0 from merely meaning that the thread had not named itself yet.
  EXPECT_EQ(SdlAudioThreads(), 0) << "a stopped engine wakes no thread";
  std::vector<std::int16_t> samples(2 * 512, 100);
  for (int i = 0; i < 2; ++i) {
    XAUDIO2_BUFFER buffer{};
    buffer.AudioBytes = 1024;
    buffer.pAudioData = reinterpret_cast<const BYTE*>(samples.data() + i * 512);
    ASSERT_EQ(source->SubmitSourceBuffer(&buffer), S_OK);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(counter.ends.load(), 0) << "nothing is played while stopped";

  ASSERT_EQ(engine->StartEngine(), S_OK);
  EXPECT_TRUE(WaitUntil([] { return SdlAudioThreads() == 1; }));
  ASSERT_TRUE(WaitUntil([&] { return counter.ends.load() == 2; }));
  XAUDIO2_VOICE_STATE state{};
  source->GetState(&state, 0);
  // Two buffers of 256 frames, both submitted during the stop: none was lost or played twice.
  EXPECT_EQ(state.SamplesPlayed, 512u);
  EXPECT_EQ(engine->StartEngine(), S_OK) << "a running engine's start changes nothing";
  // A second start must not open a second device with a thread of its own.
  EXPECT_EQ(SdlAudioThreads(), 1);

  // A voice destroyed while its engine is stopped, and the engine after it.
  engine->StopEngine();
  source->DestroyVoice();
  master->DestroyVoice();
  engine->Release();
  EXPECT_EQ(SdlAudioThreads(), 0);
}

TEST_F(DummyDriver, RefusesWhatItDoesNotOffer) {
  IXAudio2* engine = nullptr;
  EXPECT_EQ(XAudio2Create(&engine, 1, XAUDIO2_DEFAULT_PROCESSOR), E_INVALIDARG);
  EXPECT_EQ(XAudio2Create(nullptr, 0, XAUDIO2_DEFAULT_PROCESSOR), E_POINTER);
  ASSERT_EQ(XAudio2CreateWithVersionInfo(&engine, 0, XAUDIO2_DEFAULT_PROCESSOR, NTDDI_VERSION_10), S_OK);
  Counter counter;
  IXAudio2SourceVoice* source = nullptr;
  WAVEFORMATEX eight_bit = Pcm16(2, 48000);
  eight_bit.wBitsPerSample = 8;
  EXPECT_EQ(engine->CreateSourceVoice(&source, &eight_bit, 0, 2.0f, &counter, nullptr, nullptr), E_INVALIDARG);
  const WAVEFORMATEX format = Pcm16(1, 22050);
  EXPECT_EQ(engine->CreateSourceVoice(&source, &format, 4, 2.0f, &counter, nullptr, nullptr), E_INVALIDARG);
  // The same format is accepted once the flags are 0, so the refusal above was due to the flags.
  ASSERT_EQ(engine->CreateSourceVoice(&source, &format, 0, 2.0f, &counter, nullptr, nullptr), S_OK);
  std::int16_t odd[3] = {};
  XAUDIO2_BUFFER buffer{};
  // A mono 16-bit frame is 2 bytes, so 3 bytes are one and a half frames.
  buffer.AudioBytes = 3;  // not whole frames
  buffer.pAudioData = reinterpret_cast<const BYTE*>(odd);
  EXPECT_EQ(source->SubmitSourceBuffer(&buffer), E_INVALIDARG);
  // Zero is a multiple of the frame size, so an empty buffer needs a refusal of its own.
  buffer.AudioBytes = 0;
  EXPECT_EQ(source->SubmitSourceBuffer(&buffer), E_INVALIDARG);
  source->DestroyVoice();
  engine->Release();
}

TEST(UnknownDriver, EngineCreationFails) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  IXAudio2* engine = nullptr;
  // A driver that cannot be used is reported when the engine is created, before any voice is asked
  // for.
  EXPECT_EQ(XAudio2Create(&engine, 0, XAUDIO2_DEFAULT_PROCESSOR), XAUDIO2_E_DEVICE_INVALIDATED);
  EXPECT_EQ(engine, nullptr);
}

TEST(UnknownDriver, TheLibrarysReasonIsKept) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  IXAudio2* engine = nullptr;
  ASSERT_EQ(XAudio2Create(&engine, 0, XAUDIO2_DEFAULT_PROCESSOR), XAUDIO2_E_DEVICE_INVALIDATED);
  EXPECT_NE(LastOpenFailure().find("no-such-driver"), std::string::npos) << LastOpenFailure();
}

// ALSA with a configuration that defines no device, as on a machine without
// a sound card: the library would write its own lines on standard error
// while the device fails to open; none reach it, and the reason is kept.
TEST(AlsaWithoutDevice, TheLibraryStaysQuiet) {
  // A writable array, because mkstemp replaces the X characters in place with the name it chose.
  char config[] = "/tmp/vesk_alsa_conf_XXXXXX";
  const int fd = mkstemp(config);
  ASSERT_GE(fd, 0);
  close(fd);  // empty: not even the default device
  setenv("ALSA_CONFIG_PATH", config, 1);
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  ::testing::internal::CaptureStderr();
  IXAudio2* engine = nullptr;
  IXAudio2SourceVoice* source = nullptr;
  // Starts as a failure, so the test accepts a refusal at either step, engine or voice creation.
  HRESULT voice_result = E_FAIL;
  const HRESULT engine_result = XAudio2Create(&engine, 0, XAUDIO2_DEFAULT_PROCESSOR);
  if (engine_result == S_OK) {
    Counter counter;
    const WAVEFORMATEX format = Pcm16(2, 48000);
    voice_result = engine->CreateSourceVoice(&source, &format, 0, 2.0f, &counter, nullptr, nullptr);
    if (voice_result == S_OK) source->DestroyVoice();
    engine->Release();
  }
  // Ends the capture only after the voice and engine are gone, so lines written during teardown
  // would count too.
  const std::string printed = ::testing::internal::GetCapturedStderr();
  std::remove(config);
  EXPECT_NE(voice_result, S_OK) << "a device opened without a configuration";
  EXPECT_EQ(printed, "");
  EXPECT_NE(LastOpenFailure(), "");
}

TEST(FakeEngine, CountsConsumesAndFails) {
  FakeDevice device;
  // Must come before XAudio2Create for the engine to run on the fake device.
  UseFakeDevice(&device);
  IXAudio2* engine = nullptr;
  ASSERT_EQ(XAudio2Create(&engine, 0, XAUDIO2_DEFAULT_PROCESSOR), S_OK);
  Counter counter;
  IXAudio2SourceVoice* source = nullptr;
  const WAVEFORMATEX format = Pcm16(2, 48000);
  ASSERT_EQ(engine->CreateSourceVoice(&source, &format, 0, 2.0f, &counter, nullptr, nullptr), S_OK);
  IXAudio2SourceVoice* second = nullptr;
  // The fake refuses a second source voice while the first one exists.
  EXPECT_EQ(engine->CreateSourceVoice(&second, &format, 0, 2.0f, &counter, nullptr, nullptr), E_FAIL);
  const std::int16_t samples[4] = {1, 2, 3, 4};
  XAUDIO2_BUFFER buffer{};
  // Four values are 8 bytes, two stereo frames.
  buffer.AudioBytes = sizeof samples;
  buffer.pAudioData = reinterpret_cast<const BYTE*>(samples);
  ASSERT_EQ(source->SubmitSourceBuffer(&buffer), S_OK);
  ASSERT_EQ(source->SubmitSourceBuffer(&buffer), S_OK);
  device.SetFailures({.submit = true});
  EXPECT_EQ(source->SubmitSourceBuffer(&buffer), E_FAIL);
  // The refused submission is not counted.
  EXPECT_EQ(device.Submissions(), 2);
  // A stopped engine plays nothing; a start it is told to refuse leaves it stopped.
  engine->StopEngine();
  EXPECT_EQ(device.Consume(5), 0);
  device.SetFailures({.start = true});
  EXPECT_EQ(engine->StartEngine(), XAUDIO2_E_DEVICE_INVALIDATED);
  EXPECT_FALSE(device.EngineRunning());
  device.SetFailures({});
  ASSERT_EQ(engine->StartEngine(), S_OK);
  EXPECT_EQ(device.EngineStops(), 1);
  // Neither the engine's creation nor the refused start counts, only the start that succeeded.
  EXPECT_EQ(device.EngineStarts(), 1);
  // Consume returns how many buffers it ended: five are asked for, but only two are queued. The
  // fake does this although the voice was never started.
  EXPECT_EQ(device.Consume(5), 2);
  EXPECT_EQ(counter.ends.load(), 2);
  EXPECT_EQ(device.Played(), (std::vector<std::int16_t>{1, 2, 3, 4, 1, 2, 3, 4}));
  source->DestroyVoice();
  XAUDIO2_VOICE_STATE state{};
  source->GetState(&state, 0);  // a call on a destroyed voice is caught
  EXPECT_EQ(device.LateCalls(), 1);
  EXPECT_EQ(device.Consume(1), 0);
  engine->Release();
  // The device is a local of this test, so it is detached before it goes out of scope; an engine
  // created later must not reach it.
  UseFakeDevice(nullptr);
}

}  // namespace
