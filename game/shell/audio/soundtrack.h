// All of the game's sound: eight music tracks compiled from embedded Sonel
// source and rendered ahead on a music thread, with crossfades between
// tracks and a cue that shapes the playing track's mix; seventeen
// synthesized interface sounds and the line voice, queued by the UI thread on
// a lock-free ring; and the live mix that the output's render thread runs
// for every buffer (or the caller of RenderOffline, without an output).
//
// Threads: the UI thread calls every public operation except Render; the
// music thread owns the player's tracks and fades once it runs; the render
// thread owns the voices, the ramped gains and the filter state. The fields
// are public so that the mix and the player can be inspected; only the
// owning thread may touch the non-atomic ones.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct AudioOut;
struct tv_program;
struct tv_instance;

namespace Vesk {

// The interface sounds by what the game plays them for; the value is the
// sound id, which indexes the synthesized buffers. Gains are 1.0 unless said.
enum class InterfaceSound : std::uint8_t {
  Move = 0,          // a cursor move, a toggle or a choice in a list or menu
  Accept = 1,        // a choice accepted, a ticket opened
  Open = 2,          // a panel, dialog or page opens
  Back = 3,          // going back or closing
  Change = 4,        // a value changes: a setting, a breakpoint, a firmware slot
  Start = 5,         // a run or a verification starts
  Step = 6,          // one step of a run; the splash animation
  Stop = 7,          // a run stops or pauses
  Pass = 8,          // a test passes
  Fail = 9,          // a test fails
  Ship = 10,         // a ticket is closed
  Unused = 11,       // played only by the audio render diagnostic
  Refuse = 12,       // a refusal: nothing to run, a ticket not open yet
  Achievement = 13,  // an achievement unlocked
  ShiftIntro = 14,   // the introduction of a new shift on the board
  Key = 15,          // a key typed while key clicks are on
  Enter = 16,        // the Enter key while key clicks are on
  None = 17,         // no sound: PlaySound drops it
};

class Soundtrack {
 public:
  static constexpr std::int32_t kTrackCount = 8;
  static constexpr std::int32_t kEffectCount = static_cast<std::int32_t>(InterfaceSound::None);
  static constexpr std::uint32_t kRingSize = 256;    // event ring entries
  static constexpr std::int32_t kSoundVoices = 16;
  static constexpr std::int32_t kLineVoices = 10;
  static constexpr std::int32_t kAheadFrames = 16384;  // the music ring, stereo frames
  static constexpr std::int32_t kChunkFrames = 512;    // music rendered per step
  static constexpr std::int32_t kAheadTarget = 12000;  // the music thread renders while fewer are ready
  // Once the target is reached, the music thread sleeps until about this
  // many frames below it would have played.
  static constexpr std::uint64_t kRefillFrames = 4096;
  static constexpr std::int32_t kMusicRate = 48000;

  enum class EventKind : std::uint8_t { Sound = 0, Line = 1 };

  // One entry of the event ring (16 bytes).
  struct Event {
    std::uint8_t kind = 0;    // EventKind
    std::uint8_t code = 0;    // sound id, or the line byte
    std::uint8_t voice = 0;   // line: 0 transmitted, 1 received, 2 delivered
    std::uint8_t accent = 0;  // line: 1 for a byte that differs from the expected one
    float gain = 1.0f;
    float pan = 0.0f;
    float rate = 1.0f;  // line: run-speed factor
  };

  struct SoundVoice {
    std::int32_t effect = -1;  // sound id; -1 idle
    double time = 0;           // seconds since the voice started
    float gain = 1.0f;
    float pan = 0.0f;
  };

  struct LineVoice {
    bool active = false;
    double time = 0;
    float firstHz = 0;
    float secondHz = 0;
    float length = 0.07f;  // seconds, both notes together
    float gain = 1.0f;
    float pan = 0.0f;
    std::uint8_t wave = 0;
    bool accent = false;
    double phase = 0;  // radians
  };

  // One music track.
  struct Track {
    // Shared with the process's compiled texts (see CompileTrack); null
    // while the track holds no program.
    std::shared_ptr<tv_program> program;
    tv_instance* instance = nullptr;  // owned; uses `program`
    std::vector<std::int32_t> paramIndex;  // per mix control, -1 when not found
    std::vector<float> base;               // the controls' declared values
    std::vector<float> value;              // the values last set on the instance
    std::uint64_t loopFrames = 5760000;    // one pass in frames
    bool failed = false;                   // never tried again
    // Why a song failed to compile, for the log: "song <track> does not
    // compile: <file>:<line>:<column>: <first diagnostic>"; empty otherwise.
    std::string failure;
  };

  // The music player: one heap object, replaced as a whole.
  // Where the music thread is in a crossfade.
  enum class FadeState : std::int32_t { Steady = 0, In = 1, Out = 2 };

  struct Player {
    explicit Player(Soundtrack* owner);
    // Stops and joins the music thread, then frees every instance and program.
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Compiles the first track that compiles (from 0 on) and makes it
    // current, fading in. False when no track can be played.
    bool Start(std::uint32_t seed);
    // Compiles track i once and binds its mix controls; false (the track
    // marked failed) when it does not compile or lacks a control. A program
    // is read-only once built, so the process keeps the programs of the last
    // eight texts compiled (by name and text) and hands them out again
    // instead of compiling the same text twice.
    bool CompileTrack(std::int32_t i);
    // Compiles track i and gives it an instance (at most three tracks hold
    // programs). False when it cannot.
    bool PrepareTrack(std::int32_t i);
    // The next track by the xorshift generator over `seed`: not `current`,
    // not failed; `current` when none is found.
    std::int32_t PickNextTrack();
    // Sets the current track's mix controls for the cue, at once or one
    // glide step.
    void ApplyMix(bool immediate);
    // Makes track i current, fading in from silence.
    void SwitchTo(std::int32_t i);
    // Renders one chunk of at most 512 frames into the ring; false when
    // nothing could be rendered.
    bool RenderAhead(std::int32_t frames);
    void PushFrame(float left, float right);
    // One frame out of the ring; false (and nothing taken) when it is empty.
    bool PopFrame(float& left, float& right);
    std::uint64_t FramesAhead() const;
    std::uint32_t NextRandom();
    // Frees track i's instance and lets go of its program.
    void FreeTrack(std::int32_t i);

    Soundtrack* owner;
    alignas(32) std::array<float, 2 * kAheadFrames> ahead{};
    std::vector<Track> tracks;
    std::int32_t current = -1;
    std::int32_t next = -1;
    bool nextReady = false;
    std::uint32_t seed = 1;
    // The seed the music thread starts the player with (PlayTrack's).
    std::uint32_t startSeed = 0;
    std::uint64_t trackFrames = 0;
    float fade = 0;
    FadeState fadeState = FadeState::In;
    bool fastFade = false;
    bool mixApplied = false;
    std::atomic<std::uint64_t> readPos{0};
    std::atomic<std::uint64_t> writePos{0};
    std::atomic<bool> stop{false};
    std::atomic<bool> threadStarted{false};
    // Set as the music thread ends (no playable track, or the stop): no
    // music comes into the ring any more.
    std::atomic<bool> threadEnded{false};
    std::atomic<bool> skipRequested{false};
    std::atomic<std::int32_t> cue{0};
    std::atomic<std::int32_t> playing{-1};
    std::atomic<std::int32_t> requested{-1};
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    float holdLeft = 0;
    float holdRight = 0;
    double resamplePhase = 0;
  };

  Soundtrack();
  // Close; the interface sounds stay for the next soundtrack.
  ~Soundtrack();
  Soundtrack(const Soundtrack&) = delete;
  Soundtrack& operator=(const Soundtrack&) = delete;

  // Builds the interface sounds, starts the music thread, which compiles the
  // first track that compiles (track 0 first) and plays it, and opens the
  // output; true when the output is open. Once open, or while the soundtrack
  // renders offline, further calls return true and change nothing.
  bool PlayTrack(std::uint32_t seed);
  // The same, but the output opens on a helper thread and the call returns
  // at once: the sound library's start may wait for the desktop's session
  // bus, which need not answer, and the window must not. PollOutput takes
  // the output once it is open.
  void PlayTrackBehind(std::uint32_t seed);
  // Takes the output PlayTrackBehind opened and starts it playing. False
  // while the open goes on (the sound library may not be entered
  // meanwhile), true once it has ended, opened or not, and without one.
  // When it takes longer than kOutputLate, says so once on standard error;
  // an open that ended without an output is said once too (no_sound.h).
  bool PollOutput();
  static constexpr std::chrono::seconds kOutputLate{5};
  // Closes the output (joining its render thread), then destroys the player.
  // An open still going on is waited for up to kOpenWaitOnClose; after
  // that it is left to its helper, which closes what it opens.
  void Close();
  static constexpr std::chrono::milliseconds kOpenWaitOnClose{1000};
  void SetMix(bool effectsOn, float effectsVolume, bool musicOn, float musicVolume, bool lineOn, float lineVolume);
  void SetAudible(bool audible);
  // The mix table row: a screen's cue by its number; above 5 counts as 5.
  void SetCue(std::uint8_t cue);
  void SetCueFlag(bool muffle);
  // Asks for the track of that name; ignored for any other name and for the
  // playing track.
  void RequestTrack(std::string_view name);
  void SkipTrack();
  std::int32_t CurrentTrack() const;  // -1 without a player
  static std::string_view TrackName(std::int32_t index);  // empty outside 0..7
  static std::int32_t TrackCount();
  // Builds the sounds and a player for offline rendering (seed 0, no thread,
  // no output); false when no track can be played.
  bool OpenOffline();
  // Renders `frames` stereo frames at 48,000 Hz into `out` (frames x 2).
  void RenderOffline(float* out, std::int32_t frames);

  // Queues an interface sound (UI thread); None and ids above it are dropped.
  void PlaySound(InterfaceSound sound, float gain, float pan);
  // Queues a line byte (UI thread).
  void PlayLine(std::uint8_t value, std::uint8_t voice, std::uint8_t accent, float rate);
  // Mixes and writes frames x channels interleaved samples.
  void Render(float* out, std::int32_t frames, std::int32_t channels, std::int32_t sampleRate);
  static void RenderThunk(float* out, std::int32_t frames, std::int32_t channels, std::int32_t sampleRate,
                          void* user);
  // The output's quiet check (render thread, between Renders): true when
  // Render would write silence from now on until a sound is queued or a
  // setting changes, each of which wakes the output. Nothing queued or
  // sounding, every ramp at its target, and no music to take (off, or no
  // more to come). Muted (the mute ramp at 0), it is always quiet: what is
  // queued, sounding or in the music ring is then dropped, as a running
  // output would have played it unheard.
  bool Quiet();
  static bool QuietThunk(void* user);
  // A line voice's smoothed tail below this contributes nothing to a
  // 16-bit sample.
  static constexpr float kSilentTail = 1e-6f;

  // Points `effects` at the seventeen interface sounds (synthesized by the
  // first call in the process).
  void BuildEffects();
  // The buffer of `sound`; empty for None and above.
  static std::vector<float> SynthesizeEffect(InterfaceSound sound);
  static void AddToneLayer(std::vector<float>& buffer, double start, double length, double hz, float gain,
                           double attack, double decay, std::uint32_t wave, double glide);
  static void AddNoiseLayer(std::vector<float>& buffer, double start, double length, float gain, double decay,
                            float low, float high, std::uint32_t seed);
  static void NormalizePeak(std::vector<float>& buffer, float peak);
  static std::vector<float> MakeSilence(double seconds);
  // One step of the noise generator: advances `state`, returns the sample in -1..1.
  static float NoiseSample(std::uint32_t& state);
  static double MidiToHz(double note);
  // The muffling filter for an output rate: a second-order low-pass with
  // quality 1/sqrt(2) at min(0.2 x rate, 900) Hz.
  struct Biquad {
    float b0 = 0, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  };
  static Biquad MuffleFilter(std::int32_t sampleRate);
  static std::int32_t ControlCount();

  // The source text of each track, by index. The constructor points them at
  // the embedded tracks; a caller may point them elsewhere (NUL-terminated
  // text that outlives the player) before PlayTrack or OpenOffline.
  std::array<std::string_view, kTrackCount> sources;

  // The fields of the record.
  AudioOut* out = nullptr;  // owned; closed by Close
  struct OutputOpening;
  std::shared_ptr<OutputOpening> opening;  // while PlayTrackBehind's helper opens the output
  bool offline = false;
  // The seventeen interface sounds, shared by every soundtrack of the
  // process; empty until BuildEffects.
  std::span<const std::vector<float>> effects;
  std::array<Event, kRingSize> events{};
  std::atomic<std::uint32_t> eventRead{0};
  std::atomic<std::uint32_t> eventWrite{0};
  std::array<SoundVoice, kSoundVoices> soundVoices{};
  std::array<LineVoice, kLineVoices> lineVoices{};
  std::atomic<bool> effectsOn{true};
  std::atomic<bool> musicOn{true};
  std::atomic<bool> lineOn{true};
  std::atomic<bool> audible{true};
  std::atomic<bool> muffle{false};
  std::atomic<float> effectsVolume{0.7f};
  std::atomic<float> musicVolume{0.4f};
  std::atomic<float> lineVolume{0.45f};
  float effectsGain = 0;
  float musicGain = 0;
  float lineGain = 0;
  float audibleGain = 1.0f;
  float muffleMix = 0;
  std::array<float, 4> lowpassState{};
  float lineLeft = 0;
  float lineRight = 0;
  std::unique_ptr<Player> player;

  // A new player with its music thread, which starts with `seed`.
  void StartPlayer(std::uint32_t seed);
  // CompileTrack of the current player; false without one.
  bool CompileTrack(std::int32_t index);
  // Starts the music thread of the current player once (compare-and-swap on
  // threadStarted). False when the thread cannot be created: no music then.
  bool StartMusicThread();
  static void MusicThreadEntry(Player* player);
  // Starts the player (Player::Start with its start seed) at a lower
  // priority than the UI's; false when no track can be played.
  static bool StartBehindTheWindow(Player* player);
  // The niceness of that start: a busy UI thread wins the cores.
  static constexpr int kLoadingNice = 10;
  static void MusicThread(Player* player);
  static void EnsureDrumKit();

 private:
  void PushEvent(const Event& event);
  // Step 2.5 of Render: one music frame, or false for silence.
  bool PullMusicFrame(std::int32_t sampleRate, float& left, float& right);
  // Builds the effects and a fresh player (the old one destroyed after).
  void NewPlayer();
};

// The track sources compiled into the program, in track order; an entry is
// empty when its file was not written.
std::string_view EmbeddedTrackSource(std::int32_t index);

}  // namespace Vesk
