// The built-in piano: additive synthesis of every third key, a per-rate set
// cache, and resampled playback for the instances.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "audio_engine/instruments/instrument_cache.h"
#include "audio_engine/instruments/tv_instruments.h"
#include "audio_engine/instruments/tv_math.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr int kFirstKey = 21;
constexpr int kLastKey = 108;
constexpr int kKeyStep = 3;
constexpr int kMaxPartials = 28;
constexpr int kRatioCount = 49;  // semitone offsets -24..+24
// The calling thread counts as one of these, so at most seven helpers run beside it.
constexpr int kMaxWorkers = 8;

// Pitch ratios of the semitone offsets -24..24, index offset + 24.
const float* PianoRatios() {
  struct Table {
    float ratio[kRatioCount];
    Table() {
      // Offset 0 sits at index 24 and gives 1.0; index 36 is twelve semitones up and gives 2.0.
      for (int i = 0; i < kRatioCount; ++i) ratio[i] = static_cast<float>(std::pow(2.0, (i - 24) / 12.0));
    }
  };
  static const Table table;
  return table.ratio;
}

std::shared_mutex& PianoCacheLock() {
  static std::shared_mutex lock;
  return lock;
}

// Guarded by PianoCacheLock. Slots are never emptied or replaced, so sample pointers copied into
// instance tables stay valid.
tv_piano_set* g_piano_sets[TV_PIANO_SET_SLOTS];


bool HasSamples(const tv_piano_key& key) { return key.samples != nullptr && key.length > 0; }

// The partials of one key, laid out as arrays so that the per-sample loop
// runs over them with independent arithmetic.
struct Partials {
  // Array entries at and beyond count are uninitialised, so loops must stop at count.
  int count = 0;
  double amp[kMaxPartials];
  double osc_re[kMaxPartials], osc_im[kMaxPartials];  // oscillator phasor
  double osc_c[kMaxPartials], osc_s[kMaxPartials];    // its rotation per sample
  double sh_re[kMaxPartials], sh_im[kMaxPartials];    // shimmer phasor
  double sh_c[kMaxPartials], sh_s[kMaxPartials];      // its rotation per sample
  double fast[kMaxPartials], fast_k[kMaxPartials];    // fast envelope part, its decay
  double slow[kMaxPartials], slow_k[kMaxPartials];    // slow envelope part, its decay
  double term[kMaxPartials];
};

// Takes two random steps per partial. The state left for the hammer noise therefore depends on how
// many partials fit below the frequency limit.
void SetUpPartials(int key, double sr, std::uint32_t* random, Partials& p) {
  const double k = key;
  const double f0 = 440.0 * std::pow(2.0, (k - 69.0) / 12.0);
  // Base time constant in seconds: about 4.35 at key 21, half of that 24 keys higher.
  const double decay_base = std::pow(2.0, -(k - 21.0) / 24.0) * 30.0 / 6.9;
  // Stretches the upper partials away from exact multiples of f0. Key 60 gives 0.00018; key 21
  // would give about 0.000043 and is raised to 0.00005.
  const double inharmonicity = std::clamp(std::pow(2.0, (k - 60.0) / 19.0) * 0.00018, 0.00005, 0.004);
  // Partials above sr / 2 would alias, so the limit stays below it. At 48000 the 11000 Hz cap
  // decides; at 8000 the limit is 3600 Hz, which leaves key 108 (4186 Hz) with no partials and
  // only hammer noise.
  const double top = std::min(sr * 0.45, 11000.0);
  p.count = 0;
  for (int n = 1; n <= kMaxPartials; ++n) {
    const double dn = n;
    const double fn = dn * f0 * std::sqrt(1.0 + inharmonicity * dn * dn);
    if (fn >= top) break;
    const double tau = decay_base / (fn / 1400.0 + 1.0);
    const double bright = fn / 3200.0;
    const int i = p.count++;
    // The sine term shapes the spectrum unevenly: partial 8 gets |sin(1.04 pi)|, about 0.13, and
    // so nearly drops out.
    p.amp[i] = std::fabs(std::sin(dn * kPi * 0.13)) / std::pow(dn, 0.85) / (1.0 + bright * bright);
    const double w = kTwoPi * fn / sr;
    p.osc_re[i] = 1.0;
    p.osc_im[i] = 0.0;
    p.osc_c[i] = std::cos(w);
    p.osc_s[i] = std::sin(w);
    p.fast[i] = 0.72;
    // The two envelope parts start at 0.72 + 0.28 = 1. This one falls to 1/e in 22% of the time
    // the slow one takes.
    p.fast_k[i] = std::exp(-1.0 / (tau * 0.22 * sr));
    p.slow[i] = 0.28;
    p.slow_k[i] = std::exp(-1.0 / (tau * sr));
    const std::uint32_t r1 = tv_xorshift32(random);
    const std::uint32_t r2 = tv_xorshift32(random);
    const double start = (r2 & 0x3FF) * kTwoPi / 1024.0;
    p.sh_re[i] = std::cos(start);
    p.sh_im[i] = std::sin(start);
    // Ten random bits give 0.25 to 0.75 turns per second, scaled by the square root of the partial
    // number: partial 4 shimmers at 0.5 to 1.5.
    const double sw = std::sqrt(dn) * ((r1 & 0x3FF) * 0.5 / 1023.0 + 0.25) * kTwoPi / sr;
    p.sh_c[i] = std::cos(sw);
    p.sh_s[i] = std::sin(sw);
  }
}

// Sum of all partials for one sample: both phasors turn first, the envelope
// parts count with their values from before this sample's decay. The terms
// are summed in partial order.
double PartialSample(Partials& p) {
  const int count = p.count;
  for (int n = 0; n < count; ++n) {
    // A rotation by complex multiplication replaces a sine call per sample. Both new parts need
    // both old ones, so they are stored only after both are computed.
    const double ore = p.osc_re[n] * p.osc_c[n] - p.osc_im[n] * p.osc_s[n];
    const double oim = p.osc_re[n] * p.osc_s[n] + p.osc_im[n] * p.osc_c[n];
    p.osc_re[n] = ore;
    p.osc_im[n] = oim;
    const double sre = p.sh_re[n] * p.sh_c[n] - p.sh_im[n] * p.sh_s[n];
    const double sim = p.sh_re[n] * p.sh_s[n] + p.sh_im[n] * p.sh_c[n];
    p.sh_re[n] = sre;
    p.sh_im[n] = sim;
    p.term[n] = p.amp[n] * (p.fast[n] + p.slow[n]) * (0.86 + 0.14 * sre) * oim;
    p.fast[n] *= p.fast_k[n];
    p.slow[n] *= p.slow_k[n];
  }
  double s = 0.0;
  for (int n = 0; n < count; ++n) s += p.term[n];
  return s;
}

// Pulls rounding drift out of the phasors.
void Renormalize(Partials& p) {
  for (int n = 0; n < p.count; ++n) {
    // Dividing by the length restores magnitude 1 and keeps the angle, so the pitch and phase do
    // not jump.
    const double lo = std::sqrt(p.osc_re[n] * p.osc_re[n] + p.osc_im[n] * p.osc_im[n]);
    p.osc_re[n] /= lo;
    p.osc_im[n] /= lo;
    const double ls = std::sqrt(p.sh_re[n] * p.sh_re[n] + p.sh_im[n] * p.sh_im[n]);
    p.sh_re[n] /= ls;
    p.sh_im[n] /= ls;
  }
}

std::int16_t ToSample(double v) {
  // NaN passes through std::clamp unchanged, and converting it to an integer would be undefined.
  if (!(v == v)) return 0;
  return static_cast<std::int16_t>(std::clamp(v, -32767.0, 32767.0));
}

// Renders keys 21, 24, ..., 108 of a set, each into its own buffer. Keys
// are taken from a shared counter by the calling thread and a few helpers;
// every key is independent of the others (own random seed, own scratch), so
// the result does not depend on how the keys are shared out.
class KeyRenderer {
 public:
  KeyRenderer(tv_piano_set* set, std::uint32_t rate, float* scratch) : set_(set), rate_(rate), scratch_(scratch) {}

  void Run() {
    const unsigned hardware = std::thread::hardware_concurrency();
    const int keys = (kLastKey - kFirstKey) / kKeyStep + 1;
    // A reported 0 counts as one hardware thread and gives no helpers. Eight or more give 7, which
    // exactly fills the array below.
    const int helpers = std::min({static_cast<int>(hardware == 0 ? 1 : hardware), kMaxWorkers, keys}) - 1;
    std::thread threads[kMaxWorkers - 1];
    int started = 0;
    for (; started < helpers; ++started) {
      try {
        threads[started] = std::thread([this] { Work(nullptr); });
      } catch (...) {
        break;  // fewer helpers; the calling thread renders what is left
      }
    }
    // This thread's buffer is already allocated, so it can render every remaining key even when no
    // helper starts.
    Work(scratch_);
    // Joining makes the helpers' key slots visible here. It must come before returning, because
    // the helpers still use this object.
    for (int i = 0; i < started; ++i) threads[i].join();
  }

 private:
  void Work(float* scratch) {
    const std::uint64_t scratch_size = static_cast<std::uint64_t>(rate_) * 6 + 1;
    float* own = nullptr;
    if (!scratch) {
      own = static_cast<float*>(std::malloc(scratch_size * sizeof(float)));
      if (!own) return;  // this helper sits out; the others take its keys
      scratch = own;
    }
    for (;;) {
      // Each index goes to one thread, so no two threads write the same slot. Index 0 is key 21,
      // 29 is key 108, and 30 gives 111, which ends the loop. Relaxed order is enough because the
      // counter publishes no other data.
      const int key = kFirstKey + kKeyStep * next_.fetch_add(1, std::memory_order_relaxed);
      if (key > kLastKey) break;
      const std::uint32_t length = tv_piano_key_length(key, rate_);
      if (length == 0 || length > scratch_size) continue;
      auto* samples = static_cast<std::int16_t*>(std::malloc(static_cast<std::size_t>(length) * sizeof(std::int16_t)));
      if (!samples) continue;  // the key stays empty
      tv_piano_render_key(key, rate_, samples, length, scratch);
      set_->keys[key].samples = samples;
      set_->keys[key].length = length;
    }
    std::free(own);
  }

  tv_piano_set* set_;
  std::uint32_t rate_;
  float* scratch_;
  std::atomic<int> next_{0};
};

const tv_piano_set* PianoLookup(std::uint32_t rate) {
  if (!TvInstrumentRateSupported(rate)) return nullptr;
  // Held through the whole build, so two callers cannot build the same rate twice; lookups of
  // other rates wait meanwhile.
  std::unique_lock<std::shared_mutex> lock(PianoCacheLock());
  // Creates the ratio table here, so playback from an attached table only reads it.
  PianoRatios();
  return tv_cache_find_or_build(g_piano_sets, rate, tv_piano_build);
}

}  // namespace

std::uint32_t tv_piano_key_length(std::int32_t key, std::uint32_t rate) {
  if (key < 0 || key >= TV_PIANO_KEYS || !TvInstrumentRateSupported(rate)) return 0;
  // Key 69 gives 15 / 4 = 3.75 s, which is 180000 samples at 48000; key 21 would give 15 s and is
  // cut to 6.
  const double seconds = std::clamp(15.0 * std::pow(2.0, -(key - 21.0) / 24.0), 1.2, 6.0);
  return static_cast<std::uint32_t>(seconds * rate);
}

void tv_piano_render_key(std::int32_t key, std::uint32_t rate, std::int16_t* samples, std::uint32_t length,
                         float* scratch) {
  if (!samples || !scratch || length == 0 || key < 0 || key >= TV_PIANO_KEYS || !TvInstrumentRateSupported(rate))
    return;
  const double sr = rate;
  // The seed depends on the key alone, so rendering a key again at the same rate and length
  // repeats the same noise.
  std::uint32_t random = (static_cast<std::uint32_t>(key) * 0x9E3779B1u) ^ 0x9E3779B9u;
  Partials partials;
  SetUpPartials(key, sr, &random, partials);

  const double attack = sr * 0.0015;
  // The last 12% fades out: with 180000 samples the fade covers the final 21600.
  const double release = length * 0.12;
  const double release_start = length - release;
  double hammer = 0.0;
  double peak = 0.0;
  for (std::uint32_t i = 0; i < length; ++i) {
    double s = PartialSample(partials);
    if ((i & 1023) == 1023) Renormalize(partials);
    const std::uint32_t r = tv_xorshift32(&random);
    // Maps 24 random bits to [-1, 1); the next line smooths them with a one-pole low-pass.
    const double w = (r & 0xFFFFFF) * (1.0 / 8388608.0) - 1.0;
    hammer += (w - hammer) * 0.35;
    s += std::exp(-(i / sr) / 0.006) * hammer * 0.05;
    // This factor is 0 at i = 0 and rises smoothly to 1, so the note does not start with a step.
    if (i < attack) s *= 0.5 - 0.5 * std::cos(kPi * i / attack);
    if (i > release_start) s *= 0.5 - 0.5 * std::cos(kPi * (length - i) / release);
    scratch[i] = static_cast<float>(s);
    peak = std::max(peak, std::fabs(s));
  }
  // The gain needs the peak of the whole key, hence the float pass into scratch first. The loudest
  // sample ends near 27852; a silent key gets gain 0 instead of a division by zero.
  const double gain = peak > 1e-9 ? 27851.95 / peak : 0.0;
  for (std::uint32_t i = 0; i < length; ++i) samples[i] = ToSample(std::floor(scratch[i] * gain + 0.5));
}

tv_piano_set* tv_piano_build(std::uint32_t rate) {
  if (!TvInstrumentRateSupported(rate)) return nullptr;
  // Zeroed memory marks every key as empty, so a key whose buffer cannot be allocated later needs
  // no cleanup.
  auto* set = static_cast<tv_piano_set*>(std::calloc(1, sizeof(tv_piano_set)));
  const std::uint64_t scratch_size = static_cast<std::uint64_t>(rate) * 6 + 1;
  auto* scratch = static_cast<float*>(std::malloc(scratch_size * sizeof(float)));
  if (!set || !scratch) {
    std::free(set);
    std::free(scratch);
    return nullptr;
  }
  set->rate = static_cast<std::int32_t>(rate);
  KeyRenderer(set, rate, scratch).Run();
  std::free(scratch);
  return set;
}

void tv_piano_free(tv_piano_set* set) {
  if (!set) return;
  for (tv_piano_key& key : set->keys) std::free(const_cast<std::int16_t*>(key.samples));
  std::free(set);
}

const tv_piano_set* tv_piano_get(std::int32_t rate) {
  return PianoLookup(rate < 1 ? 48000u : static_cast<std::uint32_t>(rate));
}

std::int32_t tv_piano_nearest(const tv_piano_key* keys, std::int32_t key) {
  if (!keys || key < 0 || key >= TV_PIANO_KEYS) return -1;
  if (HasSamples(keys[key])) return key;
  // Searches outward, lower key first. Key 23 finds nothing at 22 and takes 24. The limit of 23
  // keeps the resulting offset inside the ratio table.
  for (int d = 1; d <= 23; ++d) {
    if (key - d >= 0 && HasSamples(keys[key - d])) return key - d;
    if (key + d < TV_PIANO_KEYS && HasSamples(keys[key + d])) return key + d;
  }
  return -1;
}

void tv_piano_detach(tv_piano_table* table) {
  if (!table) return;
  std::memset(table->keys, 0, sizeof(table->keys));
  // Filling with 0xFF bytes makes each 8-bit entry -1, meaning no key.
  std::memset(table->map, -1, sizeof(table->map));
}

void tv_piano_attach(tv_piano_table* table, std::uint32_t rate) {
  if (!table) return;
  // Clearing first means a failed lookup leaves a silent table, not the samples of an earlier
  // rate.
  tv_piano_detach(table);
  const tv_piano_set* set = PianoLookup(rate == 0 ? 48000u : rate);
  if (!set) return;
  std::memcpy(table->keys, set->keys, sizeof(table->keys));
  for (int k = 0; k < TV_PIANO_KEYS; ++k) table->map[k] = static_cast<std::int8_t>(tv_piano_nearest(table->keys, k));
}

float tv_piano_play(const tv_piano_table* table, std::int32_t instrument, std::uint32_t key, float velocity,
                    float* position) {
  if (!table || instrument != 0 || !position || key >= TV_PIANO_KEYS) return 0.0f;
  const int mapped = table->map[key];
  if (mapped < 0) return 0.0f;
  const tv_piano_key& slot = table->keys[mapped];
  // Interpolation reads two neighbours, and slot.length - 2 below would wrap around for shorter
  // keys.
  if (!slot.samples || slot.length < 2) return 0.0f;
  // Key 22 played from key 21 gives index 25, a step of about 1.0595 samples per output sample.
  const int offset = std::clamp(static_cast<int>(key) - mapped + 24, 0, kRatioCount - 1);
  const float step = PianoRatios()[offset];
  const float p = tv_play_position(*position);
  *position = p + step;
  // The position has already advanced, so it keeps growing past the end while the output is 0.
  // With 100 samples the last audible positions lie just below 99, between samples 98 and 99.
  if (p < 0.0f || static_cast<double>(p) >= static_cast<double>(slot.length) - 1.0) return 0.0f;
  const std::uint32_t i = std::min(static_cast<std::uint32_t>(p), slot.length - 2);
  const float y0 = slot.samples[i];
  const float y1 = slot.samples[i + 1];
  // The last factor is about 1 / 32767 and brings 16-bit values to the range -1..1.
  return (y0 + (p - static_cast<float>(i)) * (y1 - y0)) * std::clamp(velocity, 0.0f, 1.0f) * 3.051851e-5f;
}

// Counts stored samples, not output samples: key 70 reports the 180000 samples of key 69 at 48000
// but plays through them in about 169900 steps.
std::int32_t tv_piano_length(const tv_piano_table* table, std::int32_t instrument, std::uint32_t key) {
  if (!table || instrument != 0 || key >= TV_PIANO_KEYS) return 0;
  const int mapped = table->map[key];
  if (mapped < 0) return 0;
  return static_cast<std::int32_t>(std::min<std::uint32_t>(table->keys[mapped].length, INT32_MAX));
}
