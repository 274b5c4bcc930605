// The soundtrack's music: the player with its tracks, compilation, track
// choice, crossfades and cues, the music thread, and the control operations
// the UI thread calls (see soundtrack.h).
#include "game/shell/audio/soundtrack.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/instruments/tv_instruments.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"
#include "game/shell/audio/audio_out.h"
#include "game/shell/audio/no_sound.h"
#include "platform/xaudio2/library_messages.h"

namespace Vesk {

namespace {

constexpr std::array<std::string_view, Soundtrack::kTrackCount> kTrackNames = {
    "mainloop", "pipeline", "autoexec", "finale", "bluenote", "holdtune", "warmboot", "idletime"};

constexpr std::int32_t kControls = 13;
constexpr std::array<const char*, kControls> kControlNames = {
    "brightness", "warmth", "drums",    "bass",     "chords", "melody", "pad",
    "space",      "width",  "motion",   "presence", "energy", "master"};

// Multiplier of each control's declared value, by cue 0..5.
constexpr float kCueTable[kControls][6] = {
    {0.86f, 0.92f, 0.96f, 1.0f, 0.84f, 1.12f},  // brightness
    {1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},       // warmth
    {0.34f, 0.6f, 0.88f, 1.0f, 0.12f, 0.92f},   // drums
    {0.94f, 0.96f, 1.0f, 1.0f, 0.86f, 1.0f},    // bass
    {0.72f, 0.88f, 0.98f, 1.0f, 0.62f, 1.04f},  // chords
    {0.56f, 0.74f, 0.88f, 0.96f, 0.36f, 1.12f}, // melody
    {1.08f, 1.04f, 1.02f, 1.0f, 1.06f, 1.04f},  // pad
    {1.3f, 1.16f, 1.06f, 1.0f, 1.24f, 1.1f},    // space
    {0.88f, 0.92f, 0.96f, 1.0f, 0.86f, 1.06f},  // width
    {0.7f, 0.8f, 0.9f, 1.0f, 0.5f, 0.95f},      // motion
    {0.3f, 0.55f, 0.9f, 1.0f, 0.18f, 1.0f},     // presence
    {0.7f, 0.82f, 0.9f, 1.0f, 0.56f, 1.08f},    // energy
    {0.94f, 0.96f, 1.0f, 1.0f, 0.94f, 1.0f},    // master
};

constexpr std::uint64_t kPrepareAhead = 384000;  // eight seconds before the end of a pass
constexpr std::uint64_t kSlowFadeFrames = 36000;
constexpr float kSlowFadeStep = 1.0f / 36000.0f;
constexpr float kFastFadeStep = 1.0f / 5760.0f;
constexpr std::int32_t kOfflineSlice = 4096;

tv_instance_config MusicConfig() {
  tv_instance_config config{};
  config.sample_rate = Soundtrack::kMusicRate;
  config.block_size = 64;
  config.channels = 2;
  config.tempo = 0;
  return config;
}

std::once_flag g_drum_kit_once;

// The programs of the last texts compiled, by track name and text, shared by
// every player of the process: a track played again, or a soundtrack opened
// again, takes its program from here instead of compiling its text again.
// Texts that do not compile are not kept.
class CompiledTexts {
 public:
  // The program of `text` under `name`, compiled on the first request; null
  // when it does not compile, with the first diagnostic in `error`.
  std::shared_ptr<tv_program> Get(const std::string& name, const std::string& text, std::string* error) {
    {
      std::lock_guard lock(mutex_);
      if (std::shared_ptr<tv_program> program = Find(name, text)) return program;
    }
    // Compiled outside the lock: another thread's compile need not wait.
    tv_diagnostic diagnostics[8];
    int count = 0;
    tv_program* compiled = nullptr;
    if (tv_compile(text.c_str(), name.c_str(), nullptr, &compiled, diagnostics, 8, &count) != 0 || !compiled) {
      tv_program_free(compiled);
      *error = "song " + name + " does not compile: " + (count > 0 ? Describe(diagnostics[0]) : "unknown error");
      return nullptr;
    }
    std::shared_ptr<tv_program> program(compiled, &tv_program_free);
    std::lock_guard lock(mutex_);
    if (std::shared_ptr<tv_program> first = Find(name, text)) return first;  // compiled meanwhile
    if (entries_.size() == kKept) entries_.erase(entries_.begin());
    entries_.push_back({name, text, program});
    return program;
  }

 private:
  static constexpr std::size_t kKept = Soundtrack::kTrackCount;
  struct Entry {
    std::string name;
    std::string text;
    std::shared_ptr<tv_program> program;
  };

  // "file:line:column: message".
  static std::string Describe(const tv_diagnostic& d) {
    return std::string(d.file) + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " + d.message;
  }

  // The entry's program, made the most recently used; null when absent.
  // The caller holds the lock.
  std::shared_ptr<tv_program> Find(const std::string& name, const std::string& text) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
      if (it->name == name && it->text == text) {
        std::rotate(it, it + 1, entries_.end());
        return entries_.back().program;
      }
    }
    return nullptr;
  }

  std::mutex mutex_;
  std::vector<Entry> entries_;  // least recently used first
};

CompiledTexts& TheCompiledTexts() {
  static CompiledTexts texts;
  return texts;
}

}  // namespace

// ---- Player ----

Soundtrack::Player::Player(Soundtrack* owner_) : owner(owner_) {}

Soundtrack::Player::~Player() {
  stop.exchange(true);
  {
    std::lock_guard lock(mutex);
    wake.notify_all();
  }
  if (threadStarted.load() && thread.joinable()) {
    // Only the UI thread destroys a player; the music thread never does.
    assert(thread.get_id() != std::this_thread::get_id());
    thread.join();
  }
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(tracks.size()); ++i) FreeTrack(i);
}

void Soundtrack::Player::FreeTrack(std::int32_t i) {
  Track& track = tracks[static_cast<std::size_t>(i)];
  tv_instance_free(track.instance);
  track.instance = nullptr;
  track.program.reset();
}

void Soundtrack::Player::PushFrame(float left, float right) {
  const std::uint64_t w = writePos.load(std::memory_order_relaxed);
  const std::size_t at = static_cast<std::size_t>(w % kAheadFrames) * 2;
  ahead[at] = left;
  ahead[at + 1] = right;
  writePos.store(w + 1, std::memory_order_release);
}

bool Soundtrack::Player::PopFrame(float& left, float& right) {
  const std::uint64_t r = readPos.load(std::memory_order_relaxed);
  if (writePos.load(std::memory_order_acquire) == r) return false;
  const std::size_t at = static_cast<std::size_t>(r % kAheadFrames) * 2;
  left = ahead[at];
  right = ahead[at + 1];
  readPos.store(r + 1, std::memory_order_release);
  return true;
}

std::uint64_t Soundtrack::Player::FramesAhead() const {
  return writePos.load(std::memory_order_acquire) - readPos.load(std::memory_order_acquire);
}

std::uint32_t Soundtrack::Player::NextRandom() {
  seed ^= seed << 13;
  seed ^= seed >> 17;
  seed ^= seed << 5;
  return seed;
}

bool Soundtrack::Player::CompileTrack(std::int32_t i) {
  Track& track = tracks[static_cast<std::size_t>(i)];
  if (track.failed) return false;
  if (track.program) return true;

  // tv_compile reads a NUL-terminated text.
  const std::string text(owner->sources[static_cast<std::size_t>(i)]);
  const std::string name(kTrackNames[static_cast<std::size_t>(i)]);
  std::shared_ptr<tv_program> shared = TheCompiledTexts().Get(name, text, &track.failure);
  if (!shared) {
    track.failed = true;
    std::fprintf(stderr, "music: %s\n", track.failure.c_str());
    return false;
  }
  const tv_program* program = shared.get();

  track.paramIndex.assign(kControls, -1);
  track.base.assign(kControls, 0.0f);
  track.value.assign(kControls, 0.0f);

  double tempo = 76;
  double bars = 32;
  const std::int32_t params = tv_program_param_count(program);
  for (std::int32_t p = 0; p < params; ++p) {
    const tv_param_info* info = tv_program_param(program, p);
    if (!info || info->is_int || !info->name) continue;
    const std::string_view param = info->name;
    if (param == "tempo") tempo = info->value_f;
    if (param == "bars") bars = info->value_f;
  }
  track.loopFrames = static_cast<std::uint64_t>(
      std::llround(std::clamp(bars, 8.0, 128.0) * 11520000.0 / std::clamp(tempo, 40.0, 160.0)));

  for (std::int32_t c = 0; c < kControls; ++c) {
    for (std::int32_t p = 0; p < params; ++p) {
      const tv_param_info* info = tv_program_param(program, p);
      if (!info || info->is_int || !info->name) continue;
      if (std::string_view(info->name) == kControlNames[static_cast<std::size_t>(c)]) {
        track.paramIndex[static_cast<std::size_t>(c)] = p;
        track.base[static_cast<std::size_t>(c)] = track.value[static_cast<std::size_t>(c)] = info->value_f;
        break;
      }
    }
    if (track.paramIndex[static_cast<std::size_t>(c)] < 0) {
      track.failed = true;
      return false;
    }
  }
  track.program = std::move(shared);
  return true;
}

bool Soundtrack::Player::Start(std::uint32_t seed_) {
  tracks.resize(kTrackCount);
  seed = seed_ | 1u;
  std::int32_t i = 0;
  for (std::int32_t attempt = 0; attempt < kTrackCount; ++attempt, i = (i + 1) % kTrackCount) {
    if (tracks[static_cast<std::size_t>(i)].instance) break;
    for (std::int32_t other = 0; other < kTrackCount; ++other)
      if (other != i && other != current && other != next) FreeTrack(other);
    if (CompileTrack(i)) {
      EnsureDrumKit();
      const tv_instance_config config = MusicConfig();
      Track& track = tracks[static_cast<std::size_t>(i)];
      track.instance = tv_instance_create(track.program.get(), &config);
      if (track.instance) break;
      track.failed = true;
    }
  }
  if (!tracks[static_cast<std::size_t>(i)].instance) return false;
  SwitchTo(i);
  return true;
}

bool Soundtrack::Player::PrepareTrack(std::int32_t i) {
  Track& track = tracks[static_cast<std::size_t>(i)];
  if (track.instance) return true;
  for (std::int32_t other = 0; other < static_cast<std::int32_t>(tracks.size()); ++other)
    if (other != i && other != current && other != next) FreeTrack(other);
  if (!CompileTrack(i)) return false;
  EnsureDrumKit();
  const tv_instance_config config = MusicConfig();
  track.instance = tv_instance_create(track.program.get(), &config);
  if (!track.instance) {
    track.failed = true;
    return false;
  }
  return true;
}

std::int32_t Soundtrack::Player::PickNextTrack() {
  const std::uint32_t count = static_cast<std::uint32_t>(tracks.size());
  if (count == 0) return current;
  for (std::uint32_t attempt = 0; attempt < 2 * count; ++attempt) {
    const auto candidate = static_cast<std::int32_t>(NextRandom() % count);
    if (candidate != current && !tracks[static_cast<std::size_t>(candidate)].failed) return candidate;
  }
  return current;
}

void Soundtrack::Player::ApplyMix(bool immediate) {
  if (current < 0) return;
  Track& track = tracks[static_cast<std::size_t>(current)];
  if (!track.instance) return;
  const std::int32_t row = std::clamp(cue.load(std::memory_order_relaxed), 0, 5);
  const float glide = 1.0f - std::exp(-0.048484847f);
  for (std::int32_t c = 0; c < kControls; ++c) {
    const auto k = static_cast<std::size_t>(c);
    const float target = track.base[k] * kCueTable[c][row];
    const float value = immediate ? target : track.value[k] + (target - track.value[k]) * glide;
    track.value[k] = value;
    tv_instance_set_param(track.instance, kControlNames[k], value);
  }
  mixApplied = true;
}

void Soundtrack::Player::SwitchTo(std::int32_t i) {
  current = i;
  next = -1;
  nextReady = false;
  trackFrames = 0;
  fade = 0;
  fadeState = FadeState::In;
  fastFade = false;
  mixApplied = false;
  if (i >= 0) {
    tv_instance_reset(tracks[static_cast<std::size_t>(i)].instance);
    ApplyMix(true);
  }
}

bool Soundtrack::Player::RenderAhead(std::int32_t frames) {
  const auto count = static_cast<std::int32_t>(tracks.size());
  if (count == 0 || current < 0 || !tracks[static_cast<std::size_t>(current)].instance) return false;

  // A track asked for by name is consumed even when it is not taken; while
  // one is pending a skip waits.
  const std::int32_t r = requested.exchange(-1);
  if (r >= 0) {
    if (r < count && r != current && fadeState != FadeState::Out) {
      next = r;
      nextReady = PrepareTrack(r);
      if (nextReady) {
        fastFade = true;
        fadeState = FadeState::Out;
      }
    }
  } else if (skipRequested.exchange(false) && fadeState != FadeState::Out) {
    next = PickNextTrack();
    if (next >= 0 && PrepareTrack(next)) {
      nextReady = true;
      fastFade = true;
      fadeState = FadeState::Out;
    } else {
      nextReady = false;
    }
  }

  ApplyMix(!mixApplied);

  const std::int32_t n = std::clamp(frames, 0, kChunkFrames);
  float left[kChunkFrames];
  float right[kChunkFrames];
  float* outputs[2] = {left, right};
  Track& track = tracks[static_cast<std::size_t>(current)];
  tv_instance_render(track.instance, nullptr, outputs, n);

  if (tv_instance_failed(track.instance)) {
    track.failed = true;
    for (std::int32_t k = 0; k < n; ++k) PushFrame(0.0f, 0.0f);
    const std::int32_t replacement = PickNextTrack();
    if (replacement < 0 || replacement == current) return false;
    if (!PrepareTrack(replacement)) return false;
    SwitchTo(replacement);
    return false;
  }

  if (fadeState == FadeState::Steady) {
    if (!nextReady && trackFrames + kPrepareAhead >= track.loopFrames) {
      next = PickNextTrack();
      nextReady = next >= 0 && next != current ? PrepareTrack(next) : false;
    }
    if (nextReady && trackFrames + kSlowFadeFrames >= track.loopFrames) fadeState = FadeState::Out;
  }

  bool fadedOut = false;
  for (std::int32_t k = 0; k < n; ++k) {
    const float g = std::clamp(fade, 0.0f, 1.0f);
    if (fadeState == FadeState::Out) {
      fade -= fastFade ? kFastFadeStep : kSlowFadeStep;
      if (fade <= 0) {
        fade = 0;
        fadedOut = true;
      }
    } else if (fadeState == FadeState::In) {
      fade += kSlowFadeStep;
      if (fade >= 1) {
        fade = 1;
        fadeState = FadeState::Steady;
      }
    }
    PushFrame(g * left[k], g * right[k]);
    ++trackFrames;
    if (fadedOut) break;
  }
  if (fadedOut) {
    if (nextReady && next >= 0 && tracks[static_cast<std::size_t>(next)].instance) {
      SwitchTo(next);
    } else {
      fadeState = FadeState::Steady;
      fade = 1;
    }
  }
  playing.store(current, std::memory_order_relaxed);
  return true;
}

// ---- Soundtrack ----

Soundtrack::Soundtrack() {
  for (std::int32_t i = 0; i < kTrackCount; ++i) sources[static_cast<std::size_t>(i)] = EmbeddedTrackSource(i);
}

Soundtrack::~Soundtrack() {
  Close();
  effects = {};
}

void Soundtrack::EnsureDrumKit() {
  std::call_once(g_drum_kit_once, [] { (void)tv_drum_kit_get(kMusicRate); });
}

std::int32_t Soundtrack::ControlCount() { return kControls; }

bool Soundtrack::CompileTrack(std::int32_t index) {
  if (!player || index < 0 || index >= static_cast<std::int32_t>(player->tracks.size())) return false;
  return player->CompileTrack(index);
}

void Soundtrack::NewPlayer() {
  BuildEffects();
  std::unique_ptr<Player> previous = std::move(player);
  player = std::make_unique<Player>(this);
  previous.reset();
}

bool Soundtrack::StartMusicThread() {
  bool expected = false;
  if (!player->threadStarted.compare_exchange_strong(expected, true)) return true;
  try {
    player->thread = std::thread(&Soundtrack::MusicThreadEntry, player.get());
  } catch (const std::system_error&) {
    // No music thread, so no music; the output still opens for the sounds.
    player->threadStarted.store(false);
    return false;
  }
  return true;
}

void Soundtrack::MusicThreadEntry(Player* player) {
  MusicThread(player);
  player->threadEnded.store(true);
}

bool Soundtrack::StartBehindTheWindow(Player* player) {
  // On a helper at a lower priority (its instrument builders inherit it),
  // so that on a small machine the compile and the instruments' sample
  // rendering leave the cores to the window while it starts; the music
  // thread itself keeps its normal priority.
  bool started = false;
  try {
    std::thread loader([player, &started] {
      (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kLoadingNice);
      started = player->Start(player->startSeed);
    });
    loader.join();
  } catch (const std::system_error&) {
    started = player->Start(player->startSeed);
  }
  return started;
}

void Soundtrack::MusicThread(Player* player) {
  // Waits until the deadline or until stop is set; notifications for any
  // other reason go back to waiting for the same deadline.
  auto wait = [player](std::chrono::microseconds duration) {
    std::unique_lock lock(player->mutex);
    const auto deadline = std::chrono::steady_clock::now() + duration;
    player->wake.wait_until(lock, deadline, [player] { return player->stop.load(); });
  };
  // The first track compiles here rather than on the UI thread: it takes
  // about a second, which the window's first frames must not wait for.
  // Without a playable track there is nothing for this thread to do.
  if (!StartBehindTheWindow(player)) return;
  const Soundtrack* owner = player->owner;
  auto silent = [player, owner] {
    return !owner->musicOn.load() || !owner->audible.load() || player->tracks.empty();
  };
  while (!player->stop.load()) {
    if (silent()) {
      // Nothing to render until the music is turned on or heard again
      // (SetMix and SetAudible notify under the lock), or the player stops.
      std::unique_lock lock(player->mutex);
      player->wake.wait(lock, [player, &silent] { return player->stop.load() || !silent(); });
    } else if (const std::uint64_t ahead = player->FramesAhead(); ahead >= static_cast<std::uint64_t>(kAheadTarget)) {
      // Until the output has played about kRefillFrames below the target
      // (85 ms), then a burst of chunks: a dozen wakes a second instead of
      // one per 4 ms, with never less than a sixth of a second ready.
      const std::uint64_t frames = ahead - static_cast<std::uint64_t>(kAheadTarget) + kRefillFrames;
      wait(std::chrono::microseconds(frames * 1000000 / kMusicRate));
    } else if (!player->RenderAhead(kChunkFrames)) {
      wait(std::chrono::milliseconds(20));
    }
  }
}

void Soundtrack::StartPlayer(std::uint32_t seed) {
  NewPlayer();
  player->startSeed = seed;
  StartMusicThread();
}

bool Soundtrack::PlayTrack(std::uint32_t seed) {
  // Offline rendering reads the interface sounds itself: a device output
  // beside it would take them from it.
  if (out || offline || opening) return true;
  StartPlayer(seed);
  out = AudioOut::Open(kMusicRate, 2, 256, &Soundtrack::RenderThunk, this, &Soundtrack::QuietThunk);
  if (!out) return false;
  AudioOut::SetPlaying(out, true);
  return true;
}

// An output opening on its helper thread, shared by the helper and the
// soundtrack: whichever is the last to hold it frees it.
struct Soundtrack::OutputOpening {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;        // the open returned; `out` is its result
  bool abandoned = false;   // the soundtrack closed first: the helper closes what it opened
  AudioOut* out = nullptr;
  const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  bool toldLate = false;    // the UI thread only
};

void Soundtrack::PlayTrackBehind(std::uint32_t seed) {
  if (out || offline || opening) return;
  StartPlayer(seed);
  auto pending = std::make_shared<OutputOpening>();
  try {
    // The soundtrack is the render callback's user only: an output the
    // helper closes itself was never set playing, so the callback is never
    // called on it.
    std::thread([pending, this] {
      AudioOut* opened =
          AudioOut::Open(kMusicRate, 2, 256, &Soundtrack::RenderThunk, this, &Soundtrack::QuietThunk);
      std::unique_lock lock(pending->mutex);
      if (pending->abandoned) {
        lock.unlock();
        AudioOut::Close(opened);
        return;
      }
      pending->out = opened;
      pending->done = true;
      pending->ended.notify_all();
    }).detach();
  } catch (const std::system_error&) {
    return;  // no helper, no sound
  }
  opening = std::move(pending);
}

bool Soundtrack::PollOutput() {
  if (!opening) return true;
  {
    std::lock_guard lock(opening->mutex);
    if (!opening->done) {
      if (!opening->toldLate && std::chrono::steady_clock::now() - opening->started >= kOutputLate) {
        opening->toldLate = true;
        std::fprintf(stderr,
                     "audio: the sound output has not opened within %lld s (its library may be waiting for a "
                     "session bus that does not answer); the game goes on without sound until it does\n",
                     static_cast<long long>(kOutputLate.count()));
      }
      return false;
    }
    out = opening->out;
  }
  opening.reset();
  if (out) {
    AudioOut::SetPlaying(out, true);
  } else {
    SayPlayingWithoutSound(xaudio2::LastOpenFailure());
  }
  return true;
}

void Soundtrack::Close() {
  if (opening) {
    std::unique_lock lock(opening->mutex);
    opening->ended.wait_for(lock, kOpenWaitOnClose, [this] { return opening->done; });
    if (opening->done) {
      out = opening->out;
    } else {
      opening->abandoned = true;
    }
    lock.unlock();
    opening.reset();
  }
  AudioOut::Close(out);
  out = nullptr;
  player.reset();
}

void Soundtrack::SetMix(bool effectsOn_, float effectsVolume_, bool musicOn_, float musicVolume_, bool lineOn_,
                        float lineVolume_) {
  effectsOn.exchange(effectsOn_);
  effectsVolume.exchange(effectsVolume_);
  musicOn.exchange(musicOn_);
  musicVolume.exchange(musicVolume_);
  lineOn.exchange(lineOn_);
  lineVolume.exchange(lineVolume_);
  if (player) {
    std::lock_guard lock(player->mutex);
    player->wake.notify_all();
  }
  AudioOut::Wake(out);
}

void Soundtrack::SetAudible(bool audible_) {
  // The Shell says this every frame; only a change is worth waking the music thread.
  if (audible.exchange(audible_) == audible_) return;
  if (player) {
    std::lock_guard lock(player->mutex);
    player->wake.notify_all();
  }
  AudioOut::Wake(out);
}

void Soundtrack::SetCue(std::uint8_t cue) {
  if (player) player->cue.store(cue, std::memory_order_relaxed);
}

void Soundtrack::SetCueFlag(bool muffle_) { muffle.exchange(muffle_); }

void Soundtrack::RequestTrack(std::string_view name) {
  if (!player) return;
  for (std::int32_t i = 0; i < kTrackCount; ++i) {
    if (kTrackNames[static_cast<std::size_t>(i)] == name && i != player->playing.load(std::memory_order_relaxed)) {
      player->requested.exchange(i);
      return;
    }
  }
}

void Soundtrack::SkipTrack() {
  if (player) player->skipRequested.exchange(true);
}

std::int32_t Soundtrack::CurrentTrack() const {
  return player ? player->playing.load(std::memory_order_relaxed) : -1;
}

std::string_view Soundtrack::TrackName(std::int32_t index) {
  if (index < 0 || index >= kTrackCount) return {};
  return kTrackNames[static_cast<std::size_t>(index)];
}

std::int32_t Soundtrack::TrackCount() { return kTrackCount; }

bool Soundtrack::OpenOffline() {
  NewPlayer();
  offline = true;
  return player->Start(0);
}

void Soundtrack::RenderOffline(float* output, std::int32_t frames) {
  // Slices keep the music rendered ahead within the ring whatever the request.
  std::int32_t done = 0;
  while (done < frames) {
    const std::int32_t slice = std::min(kOfflineSlice, frames - done);
    if (player && musicOn.load()) {
      while (player->FramesAhead() < static_cast<std::uint64_t>(slice + kChunkFrames) &&
             player->RenderAhead(kChunkFrames)) {
      }
    }
    Render(output + static_cast<std::size_t>(done) * 2, slice, 2, kMusicRate);
    done += slice;
  }
}

}  // namespace Vesk
