// The spectrogram: Hann-windowed 2048-point transforms of the channel mean,
// magnitudes gathered into logarithmic frequency bands and mapped from
// -90..0 dB to 0..1.
#include "toolkit/controls/spectrogram.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <numbers>
#include <utility>

namespace vx::ui {
namespace {

// Turns interleaved sound samples into a grid of intensities. ComputeSpectrogram first fixes the
// frequency axis and the run of transform bins behind each row, then walks the columns: it gathers
// a windowed stretch of sound around the column's centre, transforms it in place with ForwardFft
// and keeps the strongest bin of each row on a decibel scale. The window table is built once and
// shared by later calls, as is the revision counter; the transform buffer and the magnitudes
// belong to one call and are overwritten column by column.
std::atomic<std::uint64_t> g_image_revision{1};

constexpr double kFloorDb = -90;
// An exponent below 1 lifts the quiet part of the scale: 0.333 becomes about 0.415, while 0 and 1
// stay put.
constexpr double kGamma = 0.8;

// The symmetric Hann window of the transform size.
const std::vector<float>& HannWindow() {
  // Built on the first call and only read afterwards. Dividing by the size less one makes both
  // ends 0, with the peak between the two middle entries.
  static const std::vector<float> window = [] {
    std::vector<float> w(SpectrogramImage::kFftSize);
    const double last = static_cast<double>(SpectrogramImage::kFftSize - 1);
    for (std::size_t i = 0; i < w.size(); ++i)
      w[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / last));
    return w;
  }();
  return window;
}

struct Band {
  std::size_t first = 1;
  std::size_t last = 1;
};

}  // namespace

// fetch_add hands back the value before the addition, so the first call gives 1. Relaxed order
// keeps the numbers distinct but publishes no other data between threads.
std::uint64_t NextImageRevision() { return g_image_revision.fetch_add(1, std::memory_order_relaxed); }

void ForwardFft(std::vector<std::complex<float>>& values) {
  const std::size_t n = values.size();
  if (n < 2) return;
  // Puts the values in bit-reversed order, which the passes below need to work in place. j counts
  // upward with its bits mirrored: with 8 values, i = 1 meets j = 4 and i = 3 meets j = 6.
  // Swapping just when i < j keeps a pair from being swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(values[i], values[j]);
  }
  // The arithmetic is written out so that no library complex multiply (with
  // its infinity handling) runs in the inner loop.
  float* a = reinterpret_cast<float*>(values.data());
  // Each pass joins neighbouring transforms of len / 2 values into ones of len. The factor in wr
  // and wi restarts at 1 for each block and is stepped by multiplication, which saves a sine and
  // cosine per value.
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2 * std::numbers::pi / static_cast<double>(len);
    const float wr_step = static_cast<float>(std::cos(angle));
    const float wi_step = static_cast<float>(std::sin(angle));
    const std::size_t half = len / 2;
    for (std::size_t start = 0; start < n; start += len) {
      float wr = 1, wi = 0;
      for (std::size_t j = 0; j < half; ++j) {
        float* u = a + 2 * (start + j);
        float* v = a + 2 * (start + j + half);
        const float vr = v[0] * wr - v[1] * wi;
        const float vi = v[0] * wi + v[1] * wr;
        v[0] = u[0] - vr;
        v[1] = u[1] - vi;
        u[0] += vr;
        u[1] += vi;
        // Held in a temporary because the next line still needs the old wr.
        const float next_r = wr * wr_step - wi * wi_step;
        wi = wr * wi_step + wi * wr_step;
        wr = next_r;
      }
    }
  }
}

bool ComputeSpectrogram(const float* samples, std::size_t count, std::uint16_t channels, std::uint32_t rate,
                        SpectrogramImage& image) {
  image.values.clear();
  image.width = 0;
  image.height = 0;
  if (channels == 0 || rate == 0 || samples == nullptr || count == 0) return false;
  // An incomplete last frame is dropped: 7 samples in 2 channels give 3 frames.
  const std::size_t frames = count / channels;
  if (frames == 0) return false;

  constexpr std::size_t kSize = SpectrogramImage::kFftSize;
  constexpr std::size_t kBins = kSize / 2;
  constexpr std::size_t kColumns = SpectrogramImage::kWidth;
  constexpr std::size_t kRows = SpectrogramImage::kHeight;
  image.width = kColumns;
  image.height = kRows;
  image.values.assign(kColumns * kRows, 0.0f);
  const double sample_rate = rate;
  const double min_f = std::max(sample_rate / kSize, 20.0);
  // Keeps the top at least an octave above the bottom, so the logarithm of their ratio stays
  // positive even at tiny rates: a rate of 60 gives 20 to 40 Hz.
  const double max_f = std::max(sample_rate * 0.5, 2 * min_f);
  image.min_frequency = static_cast<float>(min_f);
  image.max_frequency = static_cast<float>(max_f);

  const std::vector<float>& window = HannWindow();
  double window_sum = 0;
  for (const float w : window) window_sum += w;
  // A sine splits its strength between a positive and a negative frequency, so a full-scale one
  // centred on a bin reaches half the window sum. Doubling and dividing by that sum, about 1023.5,
  // brings it to 1, which is 0 dB.
  const float scale = static_cast<float>(2 / std::max(window_sum, 1.0));

  std::array<Band, kRows> bands;
  const double span = std::log(max_f / min_f);
  const double bin_per_hz = static_cast<double>(kSize) / sample_rate;
  for (std::size_t r = 0; r < kRows; ++r) {
    const double lo_f = std::exp((static_cast<double>(kRows - 1 - r) / kRows) * span) * min_f;
    const double hi_f = std::exp((static_cast<double>(kRows - r) / kRows) * span) * min_f;
    const auto lo = static_cast<std::size_t>(std::max(0.0, std::floor(lo_f * bin_per_hz)));
    const auto hi = static_cast<std::size_t>(std::max(0.0, std::ceil(hi_f * bin_per_hz)));
    // Bin 0, the constant offset, is left out, and last never falls below first, so each row reads
    // at least one bin. At 48000 Hz the bottom row takes bins 1 to 2 and the top row 970 to 1024;
    // low rows can share bins.
    bands[r].first = std::min(std::max<std::size_t>(lo, 1), kBins);
    bands[r].last = std::max(bands[r].first, std::min(hi, kBins));
  }

  std::vector<std::complex<float>> buffer(kSize);
  std::vector<float> magnitude(kBins + 1);
  const float channel_weight = 1.0f / static_cast<float>(channels);
  for (std::size_t c = 0; c < kColumns; ++c) {
    // The first column is centred on frame 0 and the last on the final frame. Their windows reach
    // past the sound, where the loop below fills in silence.
    const auto centre = static_cast<std::int64_t>(static_cast<double>(frames - 1) * static_cast<double>(c) /
                                                  static_cast<double>(kColumns - 1));
    const std::int64_t start = centre - static_cast<std::int64_t>(kBins);
    for (std::size_t k = 0; k < kSize; ++k) {
      const std::int64_t frame = start + static_cast<std::int64_t>(k);
      float value = 0;
      if (frame >= 0 && frame < static_cast<std::int64_t>(frames)) {
        const float* f = samples + static_cast<std::size_t>(frame) * channels;
        float sum = 0;
        for (std::uint16_t ch = 0; ch < channels; ++ch) sum += f[ch];
        // Samples come from outside: a non-finite frame counts as silence.
        value = std::isfinite(sum) ? sum * channel_weight : 0.0f;
      }
      buffer[k] = {value * window[k], 0.0f};
    }
    ForwardFft(buffer);
    for (std::size_t k = 1; k <= kBins; ++k) {
      const float re = buffer[k].real();
      const float im = buffer[k].imag();
      magnitude[k] = std::sqrt(re * re + im * im) * scale;
    }
    for (std::size_t r = 0; r < kRows; ++r) {
      float m = 0;
      for (std::size_t k = bands[r].first; k <= bands[r].last; ++k) m = std::max(m, magnitude[k]);
      // The lower limit keeps the logarithm finite: a magnitude of 0 lands at -160 dB and clamps
      // to 0. A magnitude of 0.001 is -60 dB, a third of the way up.
      const double db = 20 * std::log10(std::max(static_cast<double>(m), 1e-8));
      const double v = std::clamp((db - kFloorDb) / -kFloorDb, 0.0, 1.0);
      image.values[r * kColumns + c] = static_cast<float>(std::pow(v, kGamma));
    }
  }
  return true;
}

}  // namespace vx::ui
