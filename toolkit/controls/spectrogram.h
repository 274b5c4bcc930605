// The spectrogram of a sound: 2048-point transforms under a Hann window,
// 640 columns across the whole sound, 128 rows on a logarithmic frequency
// axis, each pixel an intensity 0..1. Also the radix-2 transform it runs on
// and the process-wide counter that stamps every rebuilt image.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vx::ui {

// The next value of the process-wide image revision counter (starts at 1;
// each call returns a new value).
std::uint64_t NextImageRevision();

// In-place forward radix-2 transform, unnormalised. The size must be a power
// of two; nothing for fewer than two values.
void ForwardFft(std::vector<std::complex<float>>& values);

struct SpectrogramImage {
  static constexpr std::uint64_t kWidth = 640;
  static constexpr std::uint64_t kHeight = 128;
  static constexpr std::size_t kFftSize = 2048;

  // width x height intensities, row-major, row 0 the highest frequencies.
  std::vector<float> values;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  float min_frequency = 20;
  float max_frequency = 20000;
};

// Rebuilds `image` from interleaved samples. The values are emptied (their
// storage kept) first; with no channels, no rate, no samples or fewer
// samples than channels the image stays 0 x 0 and false is returned.
// Otherwise the image becomes 640 x 128 and the axis runs from
// max(rate / 2048, 20) Hz to max(rate / 2, twice that).
bool ComputeSpectrogram(const float* samples, std::size_t count, std::uint16_t channels, std::uint32_t rate,
                        SpectrogramImage& image);

}  // namespace vx::ui
