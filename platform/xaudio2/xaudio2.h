// The audio output interfaces the game's output module is written against:
// an engine, a mastering voice, one 16-bit PCM source voice with its buffer
// queue, its buffers-queued state and its buffer-end callback. The engine is
// SDL2's audio subsystem; tests choose a fake engine instead (fake_engine.h).
#pragma once

#include <cstdint>

namespace xaudio2 {

using HRESULT = std::int32_t;
using UINT32 = std::uint32_t;
using UINT64 = std::uint64_t;
using ULONG = std::uint32_t;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
// The engine reports a device that cannot be opened or used.
constexpr HRESULT XAUDIO2_E_DEVICE_INVALIDATED = static_cast<HRESULT>(0x88960004u);
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

constexpr UINT32 XAUDIO2_DEFAULT_PROCESSOR = 1;
constexpr UINT32 XAUDIO2_COMMIT_NOW = 0;
constexpr UINT32 XAUDIO2_VOICE_NOSAMPLESPLAYED = 0x0100;
constexpr UINT32 XAUDIO2_MAX_QUEUED_BUFFERS = 64;
constexpr UINT32 XAUDIO2_DEFAULT_CHANNELS = 0;
constexpr UINT32 XAUDIO2_DEFAULT_SAMPLERATE = 0;
constexpr UINT32 NTDDI_VERSION_10 = 0x0A000012;  // the version the caller was built for
constexpr WORD WAVE_FORMAT_PCM = 1;
constexpr UINT32 AudioCategory_GameEffects = 6;

struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};

// One buffer of audio bytes; the caller keeps the memory valid until the
// voice has reported the buffer's end.
struct XAUDIO2_BUFFER {
  UINT32 Flags;
  UINT32 AudioBytes;
  const BYTE* pAudioData;
  UINT32 PlayBegin;
  UINT32 PlayLength;
  UINT32 LoopBegin;
  UINT32 LoopLength;
  UINT32 LoopCount;
  void* pContext;
};

struct XAUDIO2_VOICE_STATE {
  void* pCurrentBufferContext;
  UINT32 BuffersQueued;  // buffers submitted and not yet ended, the playing one included
  UINT64 SamplesPlayed;  // 0 when asked with XAUDIO2_VOICE_NOSAMPLESPLAYED
};

// The voice's callback object. The engine calls these on its own thread;
// only OnBufferEnd carries information the game uses.
class IXAudio2VoiceCallback {
 public:
  virtual void OnVoiceProcessingPassStart(UINT32 bytes_required) = 0;
  virtual void OnVoiceProcessingPassEnd() = 0;
  virtual void OnStreamEnd() = 0;
  virtual void OnBufferStart(void* context) = 0;
  virtual void OnBufferEnd(void* context) = 0;
  virtual void OnLoopEnd(void* context) = 0;
  virtual void OnVoiceError(void* context, HRESULT error) = 0;

 protected:
  ~IXAudio2VoiceCallback() = default;
};

class IXAudio2Voice {
 public:
  // Stops the voice and frees it; once it returns no callback of the voice
  // runs any more.
  virtual void DestroyVoice() = 0;

 protected:
  virtual ~IXAudio2Voice() = default;
};

class IXAudio2MasteringVoice : public IXAudio2Voice {};

class IXAudio2SourceVoice : public IXAudio2Voice {
 public:
  virtual HRESULT Start(UINT32 flags, UINT32 operation_set) = 0;
  virtual HRESULT Stop(UINT32 flags, UINT32 operation_set) = 0;
  // Queues a buffer (copied description, not copied bytes).
  virtual HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const void* wma_buffer = nullptr) = 0;
  // Drops the queued buffers that have not started; each gets its buffer end.
  virtual HRESULT FlushSourceBuffers() = 0;
  virtual void GetState(XAUDIO2_VOICE_STATE* state, UINT32 flags) = 0;
};

class IXAudio2 {
 public:
  // Frees the engine; its voices must have been destroyed first.
  virtual ULONG Release() = 0;
  // An engine runs from its creation. Stopped, it processes nothing: its
  // voices keep their queued buffers, report no buffer end and cost no
  // processor time until StartEngine, which fails when the device cannot be
  // used again.
  virtual HRESULT StartEngine() = 0;
  virtual void StopEngine() = 0;
  // channels and rate 0 take the device's; device_id null is the default
  // output device; effect_chain must be null.
  virtual HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32 channels, UINT32 sample_rate,
                                       UINT32 flags, const wchar_t* device_id, const void* effect_chain,
                                       UINT32 stream_category) = 0;
  // One 16-bit PCM voice; send_list and effect_chain must be null.
  virtual HRESULT CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32 flags,
                                    float max_frequency_ratio, IXAudio2VoiceCallback* callback,
                                    const void* send_list, const void* effect_chain) = 0;

 protected:
  virtual ~IXAudio2() = default;
};

// Creates the engine: flags must be 0, processor XAUDIO2_DEFAULT_PROCESSOR.
// Fails with XAUDIO2_E_DEVICE_INVALIDATED when the audio subsystem does not
// start (or the fake engine is told to fail).
HRESULT XAudio2Create(IXAudio2** engine, UINT32 flags, UINT32 processor);
HRESULT XAudio2CreateWithVersionInfo(IXAudio2** engine, UINT32 flags, UINT32 processor, UINT32 ntddi_version);

}  // namespace xaudio2
