// The engine on SDL2's audio subsystem: the engine is the subsystem, the
// mastering voice stands for the default output device, and the source voice
// is one SDL audio device opened in the voice's own 16-bit format (SDL
// converts to what the hardware wants). SDL's audio thread copies from the
// voice's queue of submitted buffers and reports each buffer's end. A
// stopped engine closes its voices' devices, so that SDL's audio thread ends
// (a paused SDL device still wakes for every period to play silence), and
// its start opens them again.
#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/xaudio2/engine_select.h"
#include "platform/xaudio2/fake_engine.h"
#include "platform/xaudio2/library_messages.h"

namespace xaudio2 {

namespace {

// Frames SDL asks for in one call of its thread: four of the game's
// 256-frame buffers, so that SDL's thread and the game's render thread each
// wake once per 21 ms period rather than four times.
constexpr Uint16 kDeviceFrames = 1024;

class SdlEngine;

class SdlSourceVoice final : public IXAudio2SourceVoice {
 public:
  SdlSourceVoice(SdlEngine* engine, IXAudio2VoiceCallback* callback, const WAVEFORMATEX& format)
      : engine_(engine), callback_(callback), block_(format.nBlockAlign), format_(format) {}

  // Opens the device; false with SDL's error left set when it cannot.
  bool Open() {
    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format_.nSamplesPerSec);
    want.format = AUDIO_S16SYS;
    want.channels = static_cast<Uint8>(format_.nChannels);
    want.samples = kDeviceFrames;
    want.callback = &SdlSourceVoice::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) return false;
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }
  // The engine's stop: closes the device, which returns once SDL's thread
  // has left Fill and ended; the queue stays as it is.
  void Suspend() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  // The engine's start: opens the device again where it is closed.
  bool Resume() { return device_ != 0 || Open(); }

  HRESULT Start(UINT32, UINT32) override {
    std::lock_guard lock(mutex_);
    started_ = true;
    return S_OK;
  }
  HRESULT Stop(UINT32, UINT32) override {
    std::lock_guard lock(mutex_);
    started_ = false;
    return S_OK;
  }
  HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const void*) override {
    if (!buffer || !buffer->pAudioData || buffer->AudioBytes == 0 || buffer->AudioBytes % block_ != 0)
      return E_INVALIDARG;
    std::lock_guard lock(mutex_);
    if (queue_.size() >= XAUDIO2_MAX_QUEUED_BUFFERS) return E_FAIL;
    queue_.push_back(Queued{buffer->pAudioData, buffer->AudioBytes, buffer->pContext});
    return S_OK;
  }
  HRESULT FlushSourceBuffers() override {
    std::deque<Queued> dropped;
    {
      std::lock_guard lock(mutex_);
      // The buffer being played keeps playing; the rest are dropped.
      auto keep = queue_.begin();
      if (keep != queue_.end() && offset_ > 0) ++keep;
      dropped.assign(keep, queue_.end());
      queue_.erase(keep, queue_.end());
    }
    for (const Queued& q : dropped) callback_->OnBufferEnd(q.context);
    return S_OK;
  }
  void GetState(XAUDIO2_VOICE_STATE* state, UINT32 flags) override {
    std::lock_guard lock(mutex_);
    state->pCurrentBufferContext = queue_.empty() ? nullptr : queue_.front().context;
    state->BuffersQueued = static_cast<UINT32>(queue_.size());
    state->SamplesPlayed = (flags & XAUDIO2_VOICE_NOSAMPLESPLAYED) ? 0 : played_bytes_ / block_;
  }
  // Returns once SDL's thread has left Fill: no buffer end follows.
  void DestroyVoice() override;

 private:
  struct Queued {
    const BYTE* data;
    UINT32 bytes;
    void* context;
  };

  ~SdlSourceVoice() override = default;

  static void SDLCALL Fill(void* user, Uint8* stream, int length) {
    static_cast<SdlSourceVoice*>(user)->FillStream(stream, static_cast<std::size_t>(length));
  }

  // Copies what the period needs, then reports the buffers it used up, all
  // after the copy: the caller's render thread, woken by the first report,
  // then finds every used buffer gone and refills them in one go.
  void FillStream(Uint8* stream, std::size_t length) {
    void* ended[XAUDIO2_MAX_QUEUED_BUFFERS];
    std::size_t ends = 0;
    std::size_t done = 0;
    {
      std::lock_guard lock(mutex_);
      while (done < length && started_ && !queue_.empty()) {
        const Queued& front = queue_.front();
        const std::size_t take = std::min<std::size_t>(length - done, front.bytes - offset_);
        std::memcpy(stream + done, front.data + offset_, take);
        done += take;
        offset_ += static_cast<UINT32>(take);
        played_bytes_ += take;
        if (offset_ == front.bytes) {
          ended[ends++] = front.context;
          queue_.pop_front();
          offset_ = 0;
        }
      }
    }
    if (done < length) std::memset(stream + done, 0, length - done);
    for (std::size_t i = 0; i < ends; ++i) callback_->OnBufferEnd(ended[i]);
  }

  SdlEngine* engine_;
  IXAudio2VoiceCallback* callback_;
  UINT32 block_;
  WAVEFORMATEX format_;
  SDL_AudioDeviceID device_ = 0;
  std::mutex mutex_;
  bool started_ = false;
  std::deque<Queued> queue_;
  UINT32 offset_ = 0;  // bytes of the front buffer already played
  UINT64 played_bytes_ = 0;
};

class SdlMasteringVoice final : public IXAudio2MasteringVoice {
 public:
  void DestroyVoice() override { delete this; }

 private:
  ~SdlMasteringVoice() override = default;
};

// The engine's calls and its voices' creation and destruction come from one
// thread at a time (the game's output opens, runs and closes them in turn).
class SdlEngine final : public IXAudio2 {
 public:
  ULONG Release() override {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    delete this;
    return 0;
  }
  HRESULT StartEngine() override {
    if (running_) return S_OK;
    for (SdlSourceVoice* voice : voices_)
      if (!voice->Resume()) return XAUDIO2_E_DEVICE_INVALIDATED;
    running_ = true;
    return S_OK;
  }
  void StopEngine() override {
    for (SdlSourceVoice* voice : voices_) voice->Suspend();
    running_ = false;
  }
  void Forget(SdlSourceVoice* voice) { std::erase(voices_, voice); }
  HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32, UINT32, UINT32, const wchar_t* device_id,
                               const void* effect_chain, UINT32) override {
    if (!voice) return E_POINTER;
    *voice = nullptr;
    // Only the default output device is offered.
    if (device_id || effect_chain) return E_INVALIDARG;
    *voice = new SdlMasteringVoice();
    return S_OK;
  }
  HRESULT CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32 flags, float,
                            IXAudio2VoiceCallback* callback, const void* send_list,
                            const void* effect_chain) override {
    if (!voice) return E_POINTER;
    *voice = nullptr;
    if (!format || !callback || format->wFormatTag != WAVE_FORMAT_PCM || format->wBitsPerSample != 16 ||
        format->nChannels == 0 || format->nChannels > 8 || format->nSamplesPerSec == 0 ||
        format->nBlockAlign != format->nChannels * 2 || flags != 0 || send_list || effect_chain)
      return E_INVALIDARG;
    auto* made = new SdlSourceVoice(this, callback, *format);
    voices_.push_back(made);
    // A voice made while the engine is stopped opens with its start.
    if (running_ && !made->Open()) {
      NoteOpenFailure(SDL_GetError());
      made->DestroyVoice();
      return XAUDIO2_E_DEVICE_INVALIDATED;
    }
    *voice = made;
    return S_OK;
  }

 private:
  ~SdlEngine() override = default;

  bool running_ = true;
  std::vector<SdlSourceVoice*> voices_;
};

void SdlSourceVoice::DestroyVoice() {
  Suspend();
  engine_->Forget(this);
  delete this;
}

}  // namespace

HRESULT CreateSdlEngine(IXAudio2** engine) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  QuietSoundLibraryMessages();
  NoteOpenFailure({});
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    NoteOpenFailure(SDL_GetError());
    return XAUDIO2_E_DEVICE_INVALIDATED;
  }
  *engine = new SdlEngine();
  return S_OK;
}

HRESULT XAudio2Create(IXAudio2** engine, UINT32 flags, UINT32 processor) {
  if (!engine) return E_POINTER;
  *engine = nullptr;
  if (flags != 0 || processor != XAUDIO2_DEFAULT_PROCESSOR) return E_INVALIDARG;
  if (FakeDevice* fake = InstalledFakeDevice()) return CreateFakeEngine(fake, engine);
  return CreateSdlEngine(engine);
}

HRESULT XAudio2CreateWithVersionInfo(IXAudio2** engine, UINT32 flags, UINT32 processor, UINT32) {
  return XAudio2Create(engine, flags, processor);
}

}  // namespace xaudio2
