// The sound output's open, close and render thread (see audio_out.h).
#include "game/shell/audio/audio_out.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>
#include <system_error>

#include "platform/win32/sync.h"
#include "platform/win32/types.h"

namespace {

constexpr std::uint32_t kDefaultRate = 48000;
constexpr std::uint32_t kDefaultChannels = 2;
constexpr std::uint32_t kDefaultFrames = 256;
// The layer takes at most eight channels; larger requests are outside input.
constexpr std::int32_t kMaxChannels = 8;
constexpr std::int32_t kMaxFrames = 1 << 16;
constexpr std::int32_t kMaxRate = 384000;

std::uint32_t OrDefault(std::int32_t value, std::uint32_t fallback, std::int32_t limit) {
  if (value <= 0) return fallback;
  return static_cast<std::uint32_t>(std::min(value, limit));
}

// Best effort: real-time scheduling needs privileges the game usually lacks,
// and then the thread keeps its normal priority.
void RaiseToTimeCritical() {
  sched_param param{};
  param.sched_priority = sched_get_priority_max(SCHED_FIFO);
  if (param.sched_priority > 0) (void)pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
}

// Releases what Open took, newest first; every step skips what is missing.
void Release(AudioOut* out) {
  if (out->source) {
    out->source->Stop(0, xaudio2::XAUDIO2_COMMIT_NOW);
    out->source->FlushSourceBuffers();
    out->source->DestroyVoice();
    out->source = nullptr;
  }
  if (out->master) {
    out->master->DestroyVoice();
    out->master = nullptr;
  }
  if (out->engine) {
    out->engine->Release();
    out->engine = nullptr;
  }
  if (out->stopEvent) win32::CloseHandle(out->stopEvent);
  if (out->wakeEvent) win32::CloseHandle(out->wakeEvent);
  if (out->voiceCallback.bufferEnd) win32::CloseHandle(out->voiceCallback.bufferEnd);
  out->stopEvent = out->wakeEvent = out->voiceCallback.bufferEnd = nullptr;
  for (std::int16_t*& buffer : out->buffers) {
    delete[] buffer;
    buffer = nullptr;
  }
  delete[] out->mix;
  out->mix = nullptr;
}

// Makes the engine, its mastering voice, the buffer-end event and the
// 16-bit source voice; false when one cannot be made (what was made is left
// for Release).
bool MakeVoices(AudioOut* out) {
  if (xaudio2::FAILED(xaudio2::XAudio2CreateWithVersionInfo(&out->engine, 0, xaudio2::XAUDIO2_DEFAULT_PROCESSOR,
                                                            xaudio2::NTDDI_VERSION_10)))
    return false;
  if (xaudio2::FAILED(out->engine->CreateMasteringVoice(&out->master, xaudio2::XAUDIO2_DEFAULT_CHANNELS,
                                                        xaudio2::XAUDIO2_DEFAULT_SAMPLERATE, 0, nullptr, nullptr,
                                                        xaudio2::AudioCategory_GameEffects)))
    return false;
  out->voiceCallback.bufferEnd = win32::CreateEventW(nullptr, win32::FALSE, win32::FALSE, nullptr);
  if (!out->voiceCallback.bufferEnd) return false;

  xaudio2::WAVEFORMATEX format{};
  format.wFormatTag = xaudio2::WAVE_FORMAT_PCM;
  format.nChannels = static_cast<xaudio2::WORD>(out->channels);
  format.nSamplesPerSec = out->sampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<xaudio2::WORD>(out->channels * 2);
  format.nAvgBytesPerSec = out->sampleRate * out->channels * 2;
  format.cbSize = 0;
  if (xaudio2::FAILED(out->engine->CreateSourceVoice(&out->source, &format, 0, 2.0f, &out->voiceCallback, nullptr,
                                                     nullptr)))
    return false;
  return true;
}

// True when the output may sleep: it has a quiet check, and it is not
// playing or the check finds nothing more to hear.
bool QuietNow(AudioOut* out) {
  if (!out->quiet) return false;
  return out->playing.load() == 0 || !out->callback || out->quiet(out->user);
}

void SayStopped(const char* why, xaudio2::HRESULT error) {
  std::fprintf(stderr, "audio: the sound stopped: %s (error 0x%08X)\n", why, static_cast<unsigned>(error));
}

// The queue has played out and nothing is audible: stops the engine and
// waits for a wake that brings something to hear (or for the stop), then
// starts the engine again. False when the thread is to end: the stop event,
// or an engine that does not start again (its error kept in `failure`).
bool SleepThroughSilence(AudioOut* out) {
  out->engine->StopEngine();
  out->asleep.store(true);
  const win32::HANDLE waits[2] = {out->stopEvent, out->wakeEvent};
  for (;;) {
    if (win32::WaitForMultipleObjects(2, waits, win32::FALSE, win32::INFINITE) != win32::WAIT_OBJECT_0 + 1) {
      out->asleep.store(false);
      return false;
    }
    if (!QuietNow(out)) break;
  }
  const xaudio2::HRESULT started = out->engine->StartEngine();
  out->asleep.store(false);
  if (xaudio2::FAILED(started)) {
    out->failure.store(started);
    SayStopped("the output did not start again", started);
    return false;
  }
  return true;
}

}  // namespace

std::int16_t AudioOutSample(float x) {
  if (std::isnan(x)) return 0;
  return static_cast<std::int16_t>(lrintf(std::clamp(x, -1.0f, 1.0f) * 32767.0f));
}

void AudioOut::Callback::OnBufferEnd(void*) { win32::SetEvent(bufferEnd); }

AudioOut* AudioOut::Open(std::int32_t sampleRate, std::int32_t channels, std::int32_t frames,
                         RenderCallback callback, void* user, QuietCallback quiet) {
  auto* out = new (std::nothrow) AudioOut();
  if (!out) return nullptr;
  out->callback = callback;
  out->user = user;
  out->quiet = quiet;
  out->sampleRate = OrDefault(sampleRate, kDefaultRate, kMaxRate);
  out->channels = OrDefault(channels, kDefaultChannels, kMaxChannels);
  out->frames = OrDefault(frames, kDefaultFrames, kMaxFrames);

  auto fail = [out]() -> AudioOut* {
    Release(out);
    delete out;
    return nullptr;
  };

  // The engine and its voices allocate as they are made: without the memory
  // (a tight address-space limit) the game goes on without sound.
  try {
    if (!MakeVoices(out)) return fail();
  } catch (const std::bad_alloc&) {
    std::fputs("audio: not enough memory to open the sound output; the game goes on without sound\n", stderr);
    return fail();
  }

  const std::size_t samples = std::size_t{out->frames} * out->channels;
  out->mix = new (std::nothrow) float[samples]();
  if (!out->mix) return fail();
  for (std::int16_t*& buffer : out->buffers) {
    buffer = new (std::nothrow) std::int16_t[samples]();
    if (!buffer) return fail();
  }
  out->stopEvent = win32::CreateEventW(nullptr, win32::TRUE, win32::FALSE, nullptr);
  if (!out->stopEvent) return fail();
  out->wakeEvent = win32::CreateEventW(nullptr, win32::FALSE, win32::FALSE, nullptr);
  if (!out->wakeEvent) return fail();
  if (xaudio2::FAILED(out->source->Start(0, xaudio2::XAUDIO2_COMMIT_NOW))) return fail();
  try {
    out->thread = std::thread(&AudioOut::RenderThread, out);
  } catch (const std::system_error&) {
    return fail();
  }
  return out;
}

void AudioOut::Close(AudioOut* out) {
  if (!out) return;
  if (out->stopEvent) win32::SetEvent(out->stopEvent);
  if (out->thread.joinable()) out->thread.join();
  Release(out);
  delete out;
}

void AudioOut::SetPlaying(AudioOut* out, bool playing) {
  if (!out) return;
  out->playing.exchange(playing ? 1u : 0u);
  Wake(out);
}

void AudioOut::Wake(AudioOut* out) {
  if (out && out->wakeEvent) win32::SetEvent(out->wakeEvent);
}

bool AudioOut::Asleep(const AudioOut* out) { return out && out->asleep.load(); }

std::uint32_t AudioOut::SampleRate(const AudioOut* out) { return out ? out->sampleRate : 0; }

std::uint32_t AudioOut::Channels(const AudioOut* out) { return out ? out->channels : 0; }

xaudio2::HRESULT AudioOut::Failure(const AudioOut* out) { return out ? out->failure.load() : xaudio2::S_OK; }

std::uint32_t AudioOut::RenderThread(AudioOut* out) {
  RaiseToTimeCritical();
  const std::size_t samples = std::size_t{out->frames} * out->channels;
  const win32::HANDLE waits[3] = {out->stopEvent, out->voiceCallback.bufferEnd, out->wakeEvent};
  // Set once a rendered buffer ended in lasting silence: nothing more is
  // rendered until a wake, and once the queue has played out the thread
  // sleeps.
  bool quiet = false;
  for (;;) {
    xaudio2::XAUDIO2_VOICE_STATE state{};
    out->source->GetState(&state, xaudio2::XAUDIO2_VOICE_NOSAMPLESPLAYED);
    std::uint32_t queued = state.BuffersQueued;
    while (!quiet && queued < kBufferCount) {
      if (out->playing.load() != 0 && out->callback) {
        out->callback(out->mix, static_cast<std::int32_t>(out->frames), static_cast<std::int32_t>(out->channels),
                      static_cast<std::int32_t>(out->sampleRate), out->user);
      } else {
        std::fill(out->mix, out->mix + samples, 0.0f);
      }
      std::int16_t* buffer = out->buffers[out->nextBuffer];
      for (std::size_t i = 0; i < samples; ++i) buffer[i] = AudioOutSample(out->mix[i]);
      xaudio2::XAUDIO2_BUFFER submit{};
      submit.AudioBytes = static_cast<xaudio2::UINT32>(samples * sizeof(std::int16_t));
      submit.pAudioData = reinterpret_cast<const xaudio2::BYTE*>(buffer);
      const xaudio2::HRESULT submitted = out->source->SubmitSourceBuffer(&submit);
      if (xaudio2::FAILED(submitted)) {
        // A queued buffer's end wakes the thread to try again; with none
        // queued nothing ever would, so the thread ends and keeps the cause.
        if (queued > 0) break;
        out->failure.store(submitted);
        SayStopped("the output refused a buffer", submitted);
        return static_cast<std::uint32_t>(submitted);
      }
      out->nextBuffer = (out->nextBuffer + 1) % kBufferCount;
      ++queued;
      quiet = QuietNow(out);
    }
    if (quiet && queued == 0) {
      // Every rendered buffer has played, the last ones to their end.
      if (!SleepThroughSilence(out)) return static_cast<std::uint32_t>(out->failure.load());
      quiet = false;
      continue;
    }
    const win32::DWORD woke = win32::WaitForMultipleObjects(3, waits, win32::FALSE, win32::INFINITE);
    if (woke == win32::WAIT_OBJECT_0 + 2) {
      quiet = false;  // something to hear again: render before the queue runs out
    } else if (woke != win32::WAIT_OBJECT_0 + 1) {
      return 0;
    }
  }
}
