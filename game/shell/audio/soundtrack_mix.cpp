// The soundtrack's interface sounds and live mix: the synthesis of the
// seventeen sounds, the event ring, the sound and line voices, and Render,
// which mixes them with the music, ramps, muffles and soft-clips.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/shell/audio/audio_out.h"
#include "game/shell/audio/soundtrack.h"

namespace Vesk {

namespace {

// Effect buffers are synthesized at this rate whatever the output rate. Render keeps voice
// positions in seconds and multiplies them by kRate to find the sample, so both sides must use the
// same constant.
constexpr double kRate = 48000.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The line voice's notes by nibble: a pentatonic scale from middle C.
constexpr std::array<std::int32_t, 16> kLineNotes = {60, 62, 64, 67, 69, 72, 74, 76,
                                                     79, 81, 84, 86, 88, 91, 93, 96};

// The muffling low-pass, shared by the whole process (one render thread runs
// at a time); recomputed when the output rate changes.
Soundtrack::Biquad g_lowpass;
// Zero means not computed yet. Render refuses rates below 1, so the first music frame can't match
// it and builds the filter before using it.
std::int32_t g_lowpass_rate = 0;

// Steps value toward target without overshooting: min and max make the last step land exactly on
// target. Quiet compares gains with == and relies on that exact landing.
void MoveToward(float& value, float target, float step) {
  if (value < target) {
    value = std::min(value + step, target);
  } else if (value > target) {
    value = std::max(value - step, target);
  }
}

// Pan runs from -1 (left) to 1 (right) and only turns down the far side. A pan of 0.35 gives left
// 0.65 and right 1.0, and the centre leaves both at full level. It adds to the sums, so voices
// accumulate.
void AddPanned(float sample, float pan, float& left, float& right) {
  left += (1.0f - std::max(pan, 0.0f)) * sample;
  right += (1.0f + std::min(pan, 0.0f)) * sample;
}

// The one-pole low-pass of ids 9 and 12, in place over the whole buffer.
void SmoothInPlace(std::vector<float>& buffer, float a) {
  float y = 0;
  for (float& x : buffer) {
    y = (1.0f - a) * x + a * y;
    x = y;
  }
}

double Note(double n) { return Soundtrack::MidiToHz(n); }

}  // namespace

// ---- Synthesis ----

Soundtrack::Biquad Soundtrack::MuffleFilter(std::int32_t sampleRate) {
  // The cutoff is 900 Hz, lowered to a fifth of the rate when the rate is under 4500 Hz, so it
  // stays well below half the rate. At 4000 Hz output it becomes 800 Hz.
  const double fc = std::min(0.2 * sampleRate, 900.0);
  const double w = kTwoPi * fc / sampleRate;
  // Dividing by the square root of two gives a Q of about 0.707, a flat passband without a
  // resonant bump. The coefficients are already divided by 1 + alpha, and a constant input passes
  // at gain 1.
  const double alpha = std::sin(w) / std::numbers::sqrt2;
  const double b0 = (1 - std::cos(w)) / (2 * (1 + alpha));
  return Biquad{.b0 = static_cast<float>(b0),
                .b1 = static_cast<float>(2 * b0),
                .b2 = static_cast<float>(b0),
                .a1 = static_cast<float>(-2 * std::cos(w) / (1 + alpha)),
                .a2 = static_cast<float>((1 - alpha) / (1 + alpha))};
}

std::vector<float> Soundtrack::MakeSilence(double seconds) {
  return std::vector<float>(static_cast<std::size_t>(std::floor(seconds * kRate)), 0.0f);
}

// Equal temperament around note 69 at 440 Hz: 12 notes up doubles the frequency, so 81 gives 880
// Hz. Fractional notes work too.
double Soundtrack::MidiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Advances the caller's state, wrapping modulo 2^32, and maps 16 of its middle bits to the range
// from -1 to just under 1. The same seed repeats the same noise, so the effects come out identical
// on each run.
float Soundtrack::NoiseSample(std::uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return static_cast<float>((state >> 8) & 0xFFFFu) * (1.0f / 32768.0f) - 1.0f;
}

// Adds one decaying tone on top of what the buffer holds, so layers can be stacked in any order.
// Start, length, attack and decay are in seconds; whatever runs past the end of the buffer is cut
// off.
void Soundtrack::AddToneLayer(std::vector<float>& buffer, double start, double length, double hz, float gain,
                              double attack, double decay, std::uint32_t wave, double glide) {
  const auto first = static_cast<std::size_t>(std::floor(start * kRate));
  const auto n = static_cast<std::size_t>(std::floor(length * kRate));
  double phase = 0;
  for (std::size_t i = 0; i < n && first + i < buffer.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The phase is accumulated rather than computed as hz * t, so a glide bends the pitch without
    // jumps. Glide is the relative change reached at the end: 900 Hz with -0.45 falls to about 495
    // Hz.
    phase += (1.0 + glide * t / std::max(length, 0.001)) * hz * kTwoPi / kRate;
    // Three factors: exponential decay, a linear attack, and a 4 ms fade at the end that avoids a
    // click where the layer stops. An attack of 0 is never divided by, since t < 0 doesn't occur.
    const double envelope =
        std::exp(-t / decay) * (t < attack ? t / attack : 1.0) * std::min((length - t) / 0.004, 1.0);
    double w;
    switch (wave) {
      case 1:
        w = 0.8 * std::tanh(3.0 * std::sin(phase));
        break;
      case 2:
        w = std::sin(phase) + std::sin(3.0 * phase) / 9.0 - std::sin(5.0 * phase) / 25.0;
        break;
      default:
        w = std::sin(phase);
        break;
    }
    buffer[first + i] += static_cast<float>(w * envelope * gain);
  }
}

void Soundtrack::AddNoiseLayer(std::vector<float>& buffer, double start, double length, float gain, double decay,
                               float low, float high, std::uint32_t seed) {
  // One-pole coefficients for the two band edges in Hz; a lower frequency gives a value nearer 1
  // and slower smoothing.
  const float p = std::exp(static_cast<float>(-kTwoPi) * low / static_cast<float>(kRate));
  const float q = std::exp(static_cast<float>(-kTwoPi) * high / static_cast<float>(kRate));
  std::uint32_t s = seed;
  float l = 0;
  float h = 0;
  const auto first = static_cast<std::size_t>(std::floor(start * kRate));
  const auto n = static_cast<std::size_t>(std::floor(length * kRate));
  for (std::size_t i = 0; i < n && first + i < buffer.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    const float w = NoiseSample(s);
    // l follows the noise below the low edge, and subtracting it from w leaves the part above. h
    // then smooths that at the high edge, so a band between the two remains. l must be updated
    // before h uses it.
    l = (1.0f - p) * w + p * l;
    h = (1.0f - q) * (w - l) + q * h;
    buffer[first + i] += static_cast<float>(std::exp(-t / decay) * h * gain);
  }
}

// Scales the buffer so its largest absolute sample equals peak. A buffer peaking at 0.8 with a
// peak of 0.2 is multiplied by 0.25. An all-zero buffer is returned as it is, which avoids
// dividing by zero.
void Soundtrack::NormalizePeak(std::vector<float>& buffer, float peak) {
  float m = 0;
  for (float x : buffer) m = std::max(m, std::fabs(x));
  if (m <= 0) return;
  const float scale = peak / m;
  for (float& x : buffer) x *= scale;
}

// Builds one sound by layering tones and noise into a silent buffer and then normalizing it.
// Because of that last step, the layer gains only set the balance between layers; loudness comes
// from the recipe's peak. The recipe rows must stay in the order of the enum values.
std::vector<float> Soundtrack::SynthesizeEffect(InterfaceSound sound) {
  // Tone: start, length, hz, gain, attack, decay, wave, glide.
  // Noise: start, length, gain, decay, low, high, seed.
  struct Recipe {
    double length;
    float peak;
  };
  static constexpr Recipe kRecipes[kEffectCount] = {
      {0.03, 0.16f}, {0.09, 0.3f},  {0.2, 0.24f},  {0.2, 0.22f},  {0.1, 0.2f},  {0.45, 0.3f},
      {0.05, 0.17f}, {0.25, 0.26f}, {0.22, 0.2f},  {0.32, 0.26f}, {2.0, 0.34f}, {0.4, 0.5f},
      {0.2, 0.2f},   {0.45, 0.22f}, {0.7, 0.24f},  {0.04, 0.11f}, {0.06, 0.14f}};
  const auto id = static_cast<std::size_t>(sound);  // indexes the recipes
  // Must come before the table is indexed. An id past the last effect yields an empty buffer.
  if (id >= static_cast<std::size_t>(kEffectCount)) return {};
  std::vector<float> b = MakeSilence(kRecipes[id].length);
  auto tone = [&b](double start, double length, double hz, float gain, double attack, double decay,
                   std::uint32_t wave = 0, double glide = 0) {
    AddToneLayer(b, start, length, hz, gain, attack, decay, wave, glide);
  };
  auto noise = [&b](double start, double length, float gain, double decay, float low, float high,
                    std::uint32_t seed) { AddNoiseLayer(b, start, length, gain, decay, low, high, seed); };
  switch (sound) {
    case InterfaceSound::Move:
      tone(0, 0.03, 2350, 0.5f, 0.0008, 0.006);
      noise(0, 0.004, 0.15f, 0.001, 3000, 9000, 7);
      break;
    case InterfaceSound::Accept:
      noise(0, 0.006, 0.5f, 0.0015, 2500, 9000, 11);
      tone(0, 0.09, 1180, 0.55f, 0.0008, 0.018);
      tone(0, 0.05, 260, 0.6f, 0.001, 0.012);
      break;
    case InterfaceSound::Open:
      // Open rises from note 79 to 86 and Back plays the same pair falling. The second note starts
      // at 55 ms, before the first ends at 90 ms, so they overlap.
      tone(0, 0.09, Note(79), 0.5f, 0.003, 0.05, 2);
      tone(0.055, 0.14, Note(86), 0.45f, 0.003, 0.06, 2);
      break;
    case InterfaceSound::Back:
      tone(0, 0.09, Note(86), 0.45f, 0.003, 0.05, 2);
      tone(0.055, 0.14, Note(79), 0.5f, 0.003, 0.06, 2);
      break;
    case InterfaceSound::Change:
      tone(0, 0.05, 1500, 0.5f, 0.001, 0.02);
      tone(0.035, 0.06, 1000, 0.4f, 0.001, 0.02);
      break;
    case InterfaceSound::Start:
      noise(0, 0.008, 0.7f, 0.002, 2000, 8000, 21);
      tone(0, 0.1, 72, 1.0f, 0.002, 0.04);
      tone(0.004, 0.05, 3100, 0.25f, 0.001, 0.01);
      tone(0.05, 0.38, 1170, 0.18f, 0.06, 0.25);
      tone(0.05, 0.38, 2340, 0.05f, 0.06, 0.2);
      break;
    case InterfaceSound::Step:
      noise(0, 0.003, 0.4f, 0.0008, 3000, 9000, 31);
      tone(0, 0.05, 1760, 0.5f, 0.0006, 0.008);
      break;
    case InterfaceSound::Stop:
      noise(0, 0.006, 0.5f, 0.002, 2000, 8000, 41);
      tone(0, 0.08, 64, 0.9f, 0.002, 0.03);
      tone(0.01, 0.2, 900, 0.25f, 0.002, 0.06, 0, -0.45);
      break;
    case InterfaceSound::Pass:
      tone(0, 0.2, Note(88), 0.45f, 0.002, 0.06);
      tone(0.045, 0.17, Note(95), 0.3f, 0.002, 0.05);
      break;
    case InterfaceSound::Fail:
      // Two tones 9 Hz apart beat against each other for a rough sound. Both glide by the same
      // ratio, so the interval between them stays the same while they fall.
      tone(0, 0.3, 146, 0.6f, 0.004, 0.14, 1, -0.18);
      tone(0, 0.3, 155, 0.4f, 0.004, 0.14, 1, -0.18);
      // Filters everything added so far, so it has to follow the tones. The level it takes away is
      // restored by NormalizePeak. By the formula of AddNoiseLayer, the exponent equals a cutoff
      // of 1800 Hz at kRate.
      SmoothInPlace(b, std::exp(-0.23561944f));
      break;
    case InterfaceSound::Ship: {
      constexpr std::array<double, 6> kNotes = {69, 73, 76, 80, 81, 88};
      for (std::size_t k = 0; k < kNotes.size(); ++k) {
        const double f = Note(kNotes[k]);
        const double dk = static_cast<double>(k);
        // Each note starts 70 ms after the one before and is shortened by the same amount, so all
        // six end at 1.7 s. The last, k = 5, starts at 0.35 s, lasts 1.35 s and decays with 0.35
        // instead of 0.55.
        tone(0.07 * dk, 1.7 - 0.07 * dk, f, 0.32f, 0.004, 0.55 - 0.04 * dk);
        tone(0.07 * dk, 1.4 - 0.07 * dk, 2.001 * f, 0.07f, 0.004, 0.3);
      }
      tone(0, 0.12, 2100, 0.1f, 0.01, 0.05);
      noise(0.3, 1.2, 0.025f, 0.5, 1500, 5000, 51);
      break;
    }
    case InterfaceSound::Unused:
      tone(0, 0.3, 58, 1.0f, 0.001, 0.09, 0, -0.35);
      noise(0, 0.12, 0.7f, 0.03, 700, 3200, 61);
      noise(0.002, 0.02, 0.5f, 0.004, 2500, 9000, 62);
      break;
    case InterfaceSound::Refuse:
      tone(0, 0.055, 523, 0.5f, 0.002, 0.04, 1);
      tone(0.095, 0.055, 494, 0.5f, 0.002, 0.04, 1);
      SmoothInPlace(b, std::exp(-0.32724926f));
      break;
    case InterfaceSound::Achievement:
      tone(0, 0.3, Note(84), 0.4f, 0.003, 0.09);
      tone(0.06, 0.3, Note(88), 0.4f, 0.003, 0.09);
      tone(0.12, 0.33, Note(91), 0.4f, 0.003, 0.12);
      tone(0.12, 0.33, Note(103), 0.06f, 0.003, 0.08);
      break;
    case InterfaceSound::ShiftIntro:
      tone(0, 0.6, Note(79), 0.4f, 0.004, 0.25);
      tone(0.13, 0.55, Note(86), 0.35f, 0.004, 0.25);
      tone(0, 0.4, 2.76 * Note(79), 0.05f, 0.002, 0.05);
      break;
    case InterfaceSound::Key:
      noise(0, 0.02, 0.8f, 0.003, 1800, 7000, 71);
      tone(0, 0.02, 2600, 0.25f, 0.0005, 0.004);
      tone(0, 0.03, 180, 0.3f, 0.001, 0.006);
      break;
    case InterfaceSound::Enter:
      noise(0, 0.03, 0.8f, 0.005, 1200, 6000, 81);
      tone(0, 0.04, 140, 0.5f, 0.001, 0.01);
      break;
    case InterfaceSound::None:
      break;
  }
  NormalizePeak(b, kRecipes[id].peak);
  return b;
}

void Soundtrack::BuildEffects() {
  // The sounds depend on nothing but their ids: they are synthesized once per
  // process (the first caller waits for them) and every soundtrack reads the
  // same buffers. They are never freed, so no render thread can outlive them.
  static const std::vector<std::vector<float>>* const kSynthesized = [] {
    auto* built = new std::vector<std::vector<float>>();
    built->reserve(kEffectCount);
    // The push order makes the index in the list equal to the sound id, which Render uses to look
    // up the buffer.
    for (std::int32_t id = 0; id < kEffectCount; ++id)
      built->push_back(SynthesizeEffect(static_cast<InterfaceSound>(id)));
    return built;
  }();
  effects = *kSynthesized;
}

// ---- The event ring ----

void Soundtrack::PushEvent(const Event& event) {
  // Only the pushing side changes eventWrite, so a relaxed load is enough. That also means pushes
  // must not overlap: two at once would take the same slot.
  const std::uint32_t w = eventWrite.load(std::memory_order_relaxed);
  // One slot always stays empty, so equal indices mean an empty ring and it holds at most
  // kRingSize - 1 events.
  const std::uint32_t next = (w + 1) % kRingSize;
  if (next == eventRead.load(std::memory_order_acquire)) return;  // full: dropped
  events[w] = event;
  // The release store comes after the slot is filled; paired with the acquire load in Render, it
  // ensures that the reader sees a complete event.
  eventWrite.store(next, std::memory_order_release);
}

void Soundtrack::PlaySound(InterfaceSound sound, float gain, float pan) {
  if (!out && !offline) return;
  // The switch is checked when the sound is requested. Sounds already playing are faded by
  // effectsGain in Render instead.
  if (sound >= InterfaceSound::None || !effectsOn.load()) return;
  PushEvent(Event{.kind = static_cast<std::uint8_t>(EventKind::Sound),
                  .code = static_cast<std::uint8_t>(sound),
                  .gain = gain,
                  .pan = pan});
  // Waking comes after the push, so the event is already in the ring when the output looks for it.
  AudioOut::Wake(out);
}

// Queues a pair of short notes. The high nibble of value picks the first and the low nibble the
// second: 0x27 gives notes 64 and 76, or 52 and 64 for voice 1, which Render plays an octave
// lower.
void Soundtrack::PlayLine(std::uint8_t value, std::uint8_t voice, std::uint8_t accent, float rate) {
  if (!out && !offline) return;
  if (!lineOn.load()) return;
  PushEvent(Event{.kind = static_cast<std::uint8_t>(EventKind::Line),
                  .code = value,
                  .voice = voice,
                  .accent = accent,
                  .rate = rate});
  AudioOut::Wake(out);
}

// ---- The mix ----

bool Soundtrack::PullMusicFrame(std::int32_t sampleRate, float& left, float& right) {
  // The caller must have checked that player is set.
  Player& p = *player;
  if (sampleRate == kMusicRate) {
    if (!p.PopFrame(left, right)) left = right = 0;
    return true;
  }
  // Counts how many music frames fall due for this output frame and carries the fraction over. At
  // an output of twice the music rate it adds 0.5 each time, so a new frame is popped on every
  // second call and held in between.
  p.resamplePhase += static_cast<double>(kMusicRate) / sampleRate;
  auto k = static_cast<std::int64_t>(p.resamplePhase);
  p.resamplePhase -= static_cast<double>(k);
  for (; k > 0; --k) {
    float l;
    float r;
    // When the ring runs dry, the last frame is held rather than dropped to zero.
    if (!p.PopFrame(l, r)) break;
    p.holdLeft = l;
    p.holdRight = r;
  }
  left = p.holdLeft;
  right = p.holdRight;
  return true;
}

void Soundtrack::Render(float* output, std::int32_t frames, std::int32_t channels, std::int32_t sampleRate) {
  if (frames < 1 || channels < 1 || sampleRate < 1) return;

  // Drain the ring.
  const std::uint32_t end = eventWrite.load(std::memory_order_acquire);
  std::uint32_t r = eventRead.load(std::memory_order_relaxed);
  while (r != end) {
    // The event is copied out before eventRead moves on; after the release store below, the pusher
    // may overwrite the slot.
    const Event e = events[r];
    r = (r + 1) % kRingSize;
    if (e.kind == static_cast<std::uint8_t>(EventKind::Sound)) {
      SoundVoice* chosen = nullptr;
      for (SoundVoice& v : soundVoices)
        if (v.effect < 0) {
          chosen = &v;
          break;
        }
      // With no free voice, the one that has played longest is replaced, as it is likely nearest
      // its end.
      if (!chosen) {
        chosen = &soundVoices[0];
        for (SoundVoice& v : soundVoices)
          if (v.time > chosen->time) chosen = &v;
      }
      *chosen = SoundVoice{.effect = e.code, .time = 0, .gain = e.gain, .pan = e.pan};
    } else if (e.kind == static_cast<std::uint8_t>(EventKind::Line)) {
      // Slot 0 is the fallback, so when every line voice is busy the new pair replaces the one
      // there.
      LineVoice* chosen = &lineVoices[0];
      for (LineVoice& v : lineVoices)
        if (!v.active) {
          chosen = &v;
          break;
        }
      const std::int32_t shift = e.voice == 1 ? 12 : 0;
      float firstHz = static_cast<float>(MidiToHz(kLineNotes[e.code >> 4] - shift));
      float secondHz = static_cast<float>(MidiToHz(kLineNotes[e.code & 15] - shift));
      // An accent pulls the pair off the scale, the first note up by 6% and the second down by 6%.
      if (e.accent) {
        firstHz *= 1.06f;
        secondHz *= 0.94f;
      }
      const float rate = e.rate > 0.5f ? e.rate : 0.5f;  // NaN counts as the slowest
      float pan = 0;
      float gain = 1.0f;
      if (e.voice == 0) pan = -0.35f;
      if (e.voice == 1) pan = 0.35f;
      if (e.voice == 2) gain = 0.7f;
      *chosen = LineVoice{.active = true,
                          .time = 0,
                          .firstHz = firstHz,
                          .secondHz = secondHz,
                          .length = std::clamp(0.07f / rate, 0.024f, 0.09f),
                          .gain = gain,
                          .pan = pan,
                          .wave = e.voice,
                          .accent = e.accent != 0,
                          .phase = 0};
    }
  }
  eventRead.store(r, std::memory_order_release);

  // Voices only end within a buffer (the ring is drained before it): while
  // none of a kind sounds, its loop is skipped for the rest of the buffer.
  std::int32_t sounding = 0;
  for (const SoundVoice& v : soundVoices) sounding += v.effect >= 0;
  std::int32_t lining = 0;
  for (const LineVoice& v : lineVoices) lining += v.active;
  // The gain change per frame for a full 0 to 1 ramp in 20 ms, 1/960 at 48000 Hz. Mute uses half
  // of it (40 ms), music a quarter (80 ms), and the muffle has its own 150 ms.
  const float step = 1.0f / (static_cast<float>(sampleRate) * 0.02f);
  const float muffleStep = 1.0f / (static_cast<float>(sampleRate) * 0.15f);
  const double dt = 1.0 / sampleRate;
  const double phaseStep = kTwoPi / sampleRate;
  for (std::int32_t frame = 0; frame < frames; ++frame) {
    MoveToward(audibleGain, audible.load(std::memory_order_relaxed) ? 1.0f : 0.0f, step / 2);
    MoveToward(effectsGain, effectsOn.load(std::memory_order_relaxed) ? effectsVolume.load() : 0.0f, step);
    MoveToward(lineGain, lineOn.load(std::memory_order_relaxed) ? lineVolume.load() : 0.0f, step);

    // Interface sounds, at their own pitch at any output rate.
    float soundLeft = 0;
    float soundRight = 0;
    for (std::size_t k = 0; sounding > 0 && k < soundVoices.size(); ++k) {
      SoundVoice& v = soundVoices[k];
      if (v.effect < 0) continue;
      // Checked before indexing effects. Each place that ends a voice must also decrement
      // sounding, or the loop would be skipped too early or run for nothing.
      if (v.effect >= kEffectCount || static_cast<std::size_t>(v.effect) >= effects.size()) {
        v.effect = -1;
        --sounding;
        continue;
      }
      const std::vector<float>& buffer = effects[static_cast<std::size_t>(v.effect)];
      // At 44100 Hz output each frame advances about 1.088 buffer samples, so the position is
      // usually fractional and the value is interpolated between two neighbours.
      const double p = v.time * kRate;
      const auto i = static_cast<std::size_t>(p);
      // Interpolation reads i + 1, so the voice ends one sample early. Adding 1 to i, rather than
      // subtracting from the size, also ends an empty buffer at once.
      if (i + 1 >= buffer.size()) {
        v.effect = -1;
        --sounding;
        continue;
      }
      const float frac = static_cast<float>(p - static_cast<double>(i));
      AddPanned((buffer[i] + (buffer[i + 1] - buffer[i]) * frac) * v.gain, v.pan, soundLeft, soundRight);
      v.time += dt;
    }

    // Line voices: two notes of half the length each.
    float lineSumLeft = 0;
    float lineSumRight = 0;
    for (std::size_t k = 0; lining > 0 && k < lineVoices.size(); ++k) {
      LineVoice& v = lineVoices[k];
      if (!v.active) continue;
      if (v.time >= v.length) {
        v.active = false;
        --lining;
        continue;
      }
      const double half = v.length / 2.0;
      const bool first = v.time < half;
      const double hz = first ? v.firstHz : v.secondHz;
      const double t = first ? v.time : v.time - half;
      // Each note rises in 3 ms and falls in 6 ms, reaching zero where the pitch switches, which
      // hides the jump. Even the shortest length, 0.024 s, leaves 12 ms per note, enough to reach
      // full level.
      const double envelope = std::min({1.0, t / 0.003, (half - t) / 0.006});
      v.phase += hz * phaseStep;
      const double s = std::sin(v.phase);
      double w;
      if (v.wave == 0) {
        w = 0.85 * s + 0.1 * std::sin(3.0 * v.phase);
      } else if (v.wave == 2) {
        w = 0.7 * std::tanh(2.2 * s);
      } else {
        w = s;
      }
      // Half the phase adds a tone an octave below the note.
      if (v.accent) w += 0.35 * std::tanh(4.0 * std::sin(v.phase / 2.0));
      AddPanned(static_cast<float>(w * envelope) * 0.22f * v.gain, v.pan, lineSumLeft, lineSumRight);
      v.time += dt;
    }
    // Smooths the line sum; the remainder shrinks by a factor of 0.65 per frame after the voices
    // end, and Quiet waits for this tail.
    lineLeft += (lineSumLeft - lineLeft) * 0.35f;
    lineRight += (lineSumRight - lineRight) * 0.35f;

    // Music from the ahead ring, muffled behind menus.
    const float musicTarget = musicOn.load(std::memory_order_relaxed) ? musicVolume.load() : 0.0f;
    MoveToward(musicGain, musicTarget, step / 4);
    float musicLeft = 0;
    float musicRight = 0;
    // Music is consumed only while it is audible or about to be. Once faded out, the ring is left
    // alone and playback resumes from the same place.
    if (player && (musicGain > 0 || musicTarget > 0) && PullMusicFrame(sampleRate, musicLeft, musicRight)) {
      if (g_lowpass_rate != sampleRate) {
        g_lowpass = MuffleFilter(sampleRate);
        g_lowpass_rate = sampleRate;
      }
      MoveToward(muffleMix, muffle.load(std::memory_order_relaxed) ? 1.0f : 0.0f, muffleStep);
      float* x[2] = {&musicLeft, &musicRight};
      for (int c = 0; c < 2; ++c) {
        // The state holds d1 for left and right, then d2 for left and right. d1 must be updated
        // first, because it needs the old d2. The filter runs even at a muffleMix of 0, so its
        // state is current when the muffle fades in.
        float& d1 = lowpassState[static_cast<std::size_t>(c)];
        float& d2 = lowpassState[static_cast<std::size_t>(c) + 2];
        const float in = *x[c];
        const float y = g_lowpass.b0 * in + d1;
        d1 = g_lowpass.b1 * in - g_lowpass.a1 * y + d2;
        d2 = g_lowpass.b2 * in - g_lowpass.a2 * y;
        *x[c] = in + (y - in) * muffleMix;
      }
    }

    // Quiet signals pass almost unchanged while loud ones bend toward 0.92: a sum of 0.92 comes
    // out at about 0.70.
    const float left = 0.92f * std::tanh((musicLeft * musicGain + lineLeft * lineGain + soundLeft * effectsGain) *
                                         audibleGain / 0.92f);
    const float right = 0.92f * std::tanh(
                                    (musicRight * musicGain + lineRight * lineGain + soundRight * effectsGain) *
                                    audibleGain / 0.92f);
    float* at = output + static_cast<std::size_t>(frame) * static_cast<std::size_t>(channels);
    // Even channels get left and odd ones right, so mono output carries the left mix.
    for (std::int32_t j = 0; j < channels; ++j) at[j] = std::clamp(j % 2 == 0 ? left : right, -0.95f, 0.95f);
  }
}

// Tells whether rendering could stop without losing anything audible or pending. It changes
// voices, gains and read positions that Render also uses, so the two must not run at the same
// time.
bool Soundtrack::Quiet() {
  const bool heard = audible.load();
  if (!heard && audibleGain == 0.0f) {
    // Muted: drop what a running output would have played unheard.
    eventRead.store(eventWrite.load(std::memory_order_acquire), std::memory_order_release);
    for (SoundVoice& v : soundVoices) v.effect = -1;
    for (LineVoice& v : lineVoices) v.active = false;
    lineLeft = lineRight = 0;
    // Gains jump to their targets while nothing can be heard, so after unmuting only audibleGain
    // has to ramp.
    effectsGain = effectsOn.load() ? effectsVolume.load() : 0.0f;
    lineGain = lineOn.load() ? lineVolume.load() : 0.0f;
    const float musicTarget = musicOn.load() ? musicVolume.load() : 0.0f;
    // The same condition as in Render: music that would have played is skipped, while music
    // switched off and faded out keeps its place.
    if (player && (musicGain > 0 || musicTarget > 0)) {
      player->readPos.store(player->writePos.load(std::memory_order_acquire), std::memory_order_release);
    }
    musicGain = musicTarget;
    return true;
  }
  if (eventRead.load(std::memory_order_relaxed) != eventWrite.load(std::memory_order_acquire)) return false;
  if (audibleGain != (heard ? 1.0f : 0.0f)) return false;
  for (const SoundVoice& v : soundVoices)
    if (v.effect >= 0) return false;
  for (const LineVoice& v : lineVoices)
    if (v.active) return false;
  // The tail only approaches zero, so it is compared with a threshold rather than with 0.
  if (std::fabs(lineLeft) >= kSilentTail || std::fabs(lineRight) >= kSilentTail) return false;
  if (effectsGain != (effectsOn.load() ? effectsVolume.load() : 0.0f)) return false;
  if (lineGain != (lineOn.load() ? lineVolume.load() : 0.0f)) return false;
  const float musicTarget = musicOn.load() ? musicVolume.load() : 0.0f;
  if (musicGain != musicTarget) return false;
  if (player && musicTarget > 0) {
    // Music is taken: quiet only when none is left and none will come.
    const bool more = player->threadStarted.load() && !player->threadEnded.load();
    if (more || player->FramesAhead() > 0) return false;
  }
  lineLeft = lineRight = 0;  // the inaudible rest of the tail
  return true;
}

// user must point to the Soundtrack itself, since the cast from void* checks nothing.
bool Soundtrack::QuietThunk(void* user) { return static_cast<Soundtrack*>(user)->Quiet(); }

void Soundtrack::RenderThunk(float* output, std::int32_t frames, std::int32_t channels, std::int32_t sampleRate,
                             void* user) {
  static_cast<Soundtrack*>(user)->Render(output, frames, channels, sampleRate);
}

}  // namespace Vesk
