// The game's sound output: one engine with a mastering voice and a 16-bit
// PCM source voice, a render thread that keeps four buffers queued, and a
// render callback that fills each buffer with float samples. The callback
// runs on the render thread only and never after Close returns. Given a quiet
// check, the output sleeps through silence: once the check says that nothing
// more is audible and the queued buffers have played, the thread stops the
// engine (no device thread wakes, no buffer is asked for) and waits for Wake,
// then starts the engine again and renders at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/win32/handles.h"
#include "platform/xaudio2/xaudio2.h"

// A plain record owned by whoever opened it (Open / Close).
struct AudioOut {
  // Fills frames x channels interleaved samples at `out`.
  using RenderCallback = void (*)(float* out, std::int32_t frames, std::int32_t channels, std::int32_t sampleRate,
                                  void* user);
  // Asked on the render thread after each rendered buffer, and again on
  // each Wake while the output sleeps: true when the callback would write
  // nothing but silence from now on, until something calls Wake.
  using QuietCallback = bool (*)(void* user);

  // The source voice's callback object: a buffer end sets `bufferEnd` (an
  // auto-reset event); the other slots do nothing.
  class Callback final : public xaudio2::IXAudio2VoiceCallback {
   public:
    void OnVoiceProcessingPassStart(xaudio2::UINT32) override {}
    void OnVoiceProcessingPassEnd() override {}
    void OnStreamEnd() override {}
    void OnBufferStart(void*) override {}
    void OnBufferEnd(void*) override;
    void OnLoopEnd(void*) override {}
    void OnVoiceError(void*, xaudio2::HRESULT) override {}

    win32::HANDLE bufferEnd = nullptr;
  };

  static constexpr std::int32_t kBufferCount = 4;

  // Opens the default output and starts the render thread, which submits
  // silence until SetPlaying(true). A value of 0 or less takes the default
  // (48,000 Hz, 2 channels, 256 frames per buffer). Null when the engine, a
  // voice, a buffer, an event or the thread cannot be made, or when making
  // them runs out of memory (said on standard error); whatever was taken is
  // then released in reverse order. Without `quiet` the output never sleeps;
  // with it, a silent output (not playing, or quiet) sleeps.
  static AudioOut* Open(std::int32_t sampleRate, std::int32_t channels, std::int32_t frames, RenderCallback callback,
                        void* user, QuietCallback quiet = nullptr);
  // Stops and joins the render thread, then releases the voices, the engine,
  // the events and the buffers, and frees the record. Null does nothing.
  static void Close(AudioOut* out);
  // While false the thread submits silence (or, with a quiet check, sleeps)
  // and does not call the callback.
  static void SetPlaying(AudioOut* out, bool playing);
  // Something may be audible again (a sound queued, a setting changed): a
  // sleeping output starts its engine and renders within one buffer's
  // time. Cheap (an event set); null does nothing.
  static void Wake(AudioOut* out);
  // True while the render thread sleeps with the engine stopped.
  static bool Asleep(const AudioOut* out);
  static std::uint32_t SampleRate(const AudioOut* out);  // 0 for null
  static std::uint32_t Channels(const AudioOut* out);    // 0 for null
  // The render thread's body: fills and submits until the stop event, or
  // until a submission fails with no buffer left queued (no buffer end would
  // ever wake it again) or the engine does not start again after a sleep:
  // it then records the error in `failure` and ends.
  static std::uint32_t RenderThread(AudioOut* out);
  // S_OK while the render thread runs (or for null); else the error of the
  // submission that ended it. The sound is silent from then on; Close still
  // releases everything.
  static xaudio2::HRESULT Failure(const AudioOut* out);

  RenderCallback callback = nullptr;
  void* user = nullptr;
  QuietCallback quiet = nullptr;
  std::uint32_t sampleRate = 0;
  std::uint32_t channels = 0;
  std::uint32_t frames = 0;
  std::atomic<std::uint32_t> playing{0};
  std::atomic<xaudio2::HRESULT> failure{xaudio2::S_OK};  // see Failure
  std::atomic<bool> asleep{false};                        // see Asleep
  float* mix = nullptr;
  xaudio2::IXAudio2* engine = nullptr;
  xaudio2::IXAudio2MasteringVoice* master = nullptr;
  xaudio2::IXAudio2SourceVoice* source = nullptr;
  Callback voiceCallback;
  win32::HANDLE stopEvent = nullptr;
  win32::HANDLE wakeEvent = nullptr;  // auto reset; set by Wake and SetPlaying
  std::thread thread;
  std::int16_t* buffers[kBufferCount] = {};
  std::int32_t nextBuffer = 0;
  bool comInitialized = false;  // there is no COM here: stays false
};

// One sample as the output converts it: clamped to -1..1, times 32,767,
// rounded to the nearest integer (ties to even); NaN becomes 0.
std::int16_t AudioOutSample(float x);
