// The fake engine and its voices (see fake_engine.h).
#include "platform/xaudio2/fake_engine.h"

#include <new>


#include "platform/xaudio2/engine_select.h"
#include "platform/xaudio2/xaudio2.h"

namespace xaudio2 {

namespace {
// Imitates an audio engine in memory: voices record buffers, state and a log of calls in one
// FakeDevice, and nothing is heard. CreateFakeEngine builds an engine over the device, the engine
// hands out voices, and Consume stands in for playback by taking queued buffers, keeping their
// samples and reporting each end to the callback. The shared state lives in the device under its
// mutex_, where failure switches make chosen calls fail. The device also owns the source voices,
// so it must outlive the engine and its voices.
FakeDevice* g_fake_device = nullptr;
}  // namespace

// Keeps only the pointer, so the device stays the caller's and must live as long as it is
// installed.
void UseFakeDevice(FakeDevice* device) { g_fake_device = device; }

FakeDevice* InstalledFakeDevice() { return g_fake_device; }

// A destroyed source voice stays allocated until the device goes, so a call that comes too late is
// counted and refused instead of touching freed memory.
class FakeSourceVoice final : public IXAudio2SourceVoice {
 public:
  explicit FakeSourceVoice(FakeDevice* device) : device_(device) {}
  ~FakeSourceVoice() override = default;

  HRESULT Start(UINT32, UINT32) override {
    std::lock_guard lock(device_->mutex_);
    if (NoteLate()) return E_FAIL;
    device_->started_ = true;
    return S_OK;
  }
  HRESULT Stop(UINT32, UINT32) override {
    std::lock_guard lock(device_->mutex_);
    if (NoteLate()) return E_FAIL;
    device_->started_ = false;
    device_->log_.push_back("stop");
    return S_OK;
  }
  HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* buffer, const void*) override {
    std::lock_guard lock(device_->mutex_);
    if (NoteLate()) return E_FAIL;
    // Data must be whole 16-bit samples: 6 bytes pass as three, 5 are refused.
    if (!buffer || !buffer->pAudioData || buffer->AudioBytes == 0 || buffer->AudioBytes % 2 != 0)
      return E_INVALIDARG;
    if (device_->failures_.submit) {
      // Only refusals by the failure switch are counted, not bad arguments or a full queue.
      ++device_->refused_;
      return E_FAIL;
    }
    if (device_->queue_.size() >= XAUDIO2_MAX_QUEUED_BUFFERS) return E_FAIL;
    // The samples are not copied here, so the caller must keep them unchanged until the buffer is
    // consumed or flushed.
    device_->queue_.push_back(
        FakeDevice::Pending{reinterpret_cast<const std::int16_t*>(buffer->pAudioData), buffer->AudioBytes / 2});
    ++device_->submissions_;
    return S_OK;
  }
  HRESULT FlushSourceBuffers() override {
    std::lock_guard lock(device_->mutex_);
    if (NoteLate()) return E_FAIL;
    device_->log_.push_back("flush");
    // Flushed buffers are dropped without OnBufferEnd and never reach played_.
    device_->queue_.clear();
    return S_OK;
  }
  void GetState(XAUDIO2_VOICE_STATE* state, UINT32 flags) override {
    std::lock_guard lock(device_->mutex_);
    if (NoteLate()) return;
    state->pCurrentBufferContext = nullptr;
    state->BuffersQueued = static_cast<UINT32>(device_->queue_.size());
    state->SamplesPlayed = (flags & XAUDIO2_VOICE_NOSAMPLESPLAYED) ? 0 : device_->played_.size();
  }
  // Frees nothing. Clearing source_live_ lets the engine make another source voice, and clearing
  // the callback ends the reports to this voice's owner.
  void DestroyVoice() override {
    std::lock_guard lock(device_->mutex_);
    if (NoteLate()) return;
    destroyed_ = true;
    device_->source_live_ = false;
    device_->callback_ = nullptr;
    device_->queue_.clear();
    device_->log_.push_back("source destroyed");
  }

 private:
  // Counts a call on a destroyed voice. The device's lock is held.
  bool NoteLate() {
    if (destroyed_) ++device_->late_calls_;
    return destroyed_;
  }

  FakeDevice* device_;
  bool destroyed_ = false;
};

class FakeMasteringVoice final : public IXAudio2MasteringVoice {
 public:
  explicit FakeMasteringVoice(FakeDevice* device) : device_(device) {}
  void DestroyVoice() override {
    {
      std::lock_guard lock(device_->mutex_);
      device_->log_.push_back("master destroyed");
    }
    delete this;
  }

 private:
  // Private, so that a voice can end only through DestroyVoice.
  ~FakeMasteringVoice() override = default;
  FakeDevice* device_;
};

class FakeEngine final : public IXAudio2 {
 public:
  explicit FakeEngine(FakeDevice* device) : device_(device) {}

  // There is no reference count: the first Release deletes the engine.
  ULONG Release() override {
    {
      std::lock_guard lock(device_->mutex_);
      device_->log_.push_back("engine released");
    }
    delete this;
    return 0;
  }
  HRESULT StartEngine() override {
    std::lock_guard lock(device_->mutex_);
    if (device_->failures_.start) return XAUDIO2_E_DEVICE_INVALIDATED;
    // Only a change from stopped to running counts. A new engine already runs, so StartEngine
    // right after creation adds nothing, while a stop and a start add one to each counter.
    if (!device_->engine_running_) ++device_->engine_starts_;
    device_->engine_running_ = true;
    return S_OK;
  }
  void StopEngine() override {
    std::lock_guard lock(device_->mutex_);
    if (device_->engine_running_) ++device_->engine_stops_;
    device_->engine_running_ = false;
  }
  HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** voice, UINT32, UINT32, UINT32, const wchar_t*,
                               const void* effect_chain, UINT32) override {
    if (!voice) return E_POINTER;
    *voice = nullptr;
    if (effect_chain) return E_INVALIDARG;
    std::lock_guard lock(device_->mutex_);
    if (device_->failures_.master) return XAUDIO2_E_DEVICE_INVALIDATED;
    device_->log_.push_back("master");
    *voice = new FakeMasteringVoice(device_);
    return S_OK;
  }
  // Block alignment must be two bytes per channel, so 4 for stereo. Only one source voice may live
  // at a time; a second gets E_FAIL until the first is destroyed.
  HRESULT CreateSourceVoice(IXAudio2SourceVoice** voice, const WAVEFORMATEX* format, UINT32 flags, float,
                            IXAudio2VoiceCallback* callback, const void* send_list,
                            const void* effect_chain) override {
    if (!voice) return E_POINTER;
    *voice = nullptr;
    // The formats the real engine takes: 16-bit PCM with whole frames.
    if (!format || format->wFormatTag != WAVE_FORMAT_PCM || format->wBitsPerSample != 16 ||
        format->nBlockAlign != format->nChannels * 2 || flags != 0 || send_list || effect_chain)
      return E_INVALIDARG;
    std::lock_guard lock(device_->mutex_);
    // Thrown rather than returned, to imitate an allocation that fails; unwinding releases the
    // lock.
    if (device_->failures_.source_out_of_memory) throw std::bad_alloc();
    if (device_->failures_.source || device_->source_live_) return E_FAIL;
    auto* made = new FakeSourceVoice(device_);
    // The device takes ownership here and deletes the voice in its destructor.
    device_->voices_.push_back(made);
    device_->source_live_ = true;
    device_->callback_ = callback;
    device_->started_ = false;
    device_->log_.push_back("source");
    *voice = made;
    return S_OK;
  }

 private:
  ~FakeEngine() override = default;
  FakeDevice* device_;
};

HRESULT CreateFakeEngine(FakeDevice* device, IXAudio2** engine) {
  std::unique_lock lock(device->mutex_);
  // The wait gives up the mutex while it sleeps, so HoldEngineCreation can get in to end the hold.
  // Failures are tested afterwards, so those set during the hold count.
  device->hold_released_.wait(lock, [device] { return !device->hold_engine_; });
  if (device->failures_.engine) return XAUDIO2_E_DEVICE_INVALIDATED;
  device->log_.push_back("engine");
  device->engine_running_ = true;
  *engine = new FakeEngine(device);
  return S_OK;
}

FakeDevice::~FakeDevice() {
  for (FakeSourceVoice* voice : voices_) delete voice;
}

void FakeDevice::HoldEngineCreation(bool held) {
  {
    std::lock_guard lock(mutex_);
    hold_engine_ = held;
  }
  // Notified after the lock is released, so a woken thread can take it at once. A call that sets
  // the hold wakes waiters too, but their condition sends them back to sleep.
  hold_released_.notify_all();
}

void FakeDevice::SetFailures(const Failures& failures) {
  // Replaces the whole set, so a switch left unset in the new one is turned off.
  std::lock_guard lock(mutex_);
  failures_ = failures;
}

int FakeDevice::Consume(int count) {
  // The lock is held across OnBufferEnd, as a real engine holds its voice
  // while it reports: DestroyVoice then cannot overtake a running report.
  std::lock_guard lock(mutex_);
  int ended = 0;
  // Ends early when the queue runs dry: asked for 5 with 2 queued, it returns 2. A stopped engine
  // or a missing source voice gives 0.
  while (ended < count && source_live_ && engine_running_ && !queue_.empty()) {
    const Pending& buffer = queue_.front();
    // Samples are copied before the erase, which ends the life of the entry that buffer refers to.
    played_.insert(played_.end(), buffer.samples, buffer.samples + buffer.count);
    queue_.erase(queue_.begin());
    ++ended;
    // Reported after the entry has left the queue, so its slot is already free by then.
    if (callback_) callback_->OnBufferEnd(nullptr);
  }
  return ended;
}

// Counts accepted buffers over the device's life; flushing or consuming them does not lower it.
int FakeDevice::Submissions() const {
  std::lock_guard lock(mutex_);
  return submissions_;
}

int FakeDevice::Refused() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

int FakeDevice::Queued() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(queue_.size());
}

bool FakeDevice::SourceStarted() const {
  std::lock_guard lock(mutex_);
  return started_;
}

bool FakeDevice::EngineRunning() const {
  std::lock_guard lock(mutex_);
  return engine_running_;
}

int FakeDevice::EngineStops() const {
  std::lock_guard lock(mutex_);
  return engine_stops_;
}

int FakeDevice::EngineStarts() const {
  std::lock_guard lock(mutex_);
  return engine_starts_;
}

std::vector<std::int16_t> FakeDevice::Played() const {
  std::lock_guard lock(mutex_);
  // A copy made under the lock, so the caller can look at it while the engine goes on.
  return played_;
}

std::vector<std::string> FakeDevice::Log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

int FakeDevice::LateCalls() const {
  std::lock_guard lock(mutex_);
  return late_calls_;
}

}  // namespace xaudio2
