// Fuzz target of the image decoder: any input either decodes to a first
// frame of premultiplied BGRA within the decoder's limits, whose PNG form
// decodes again to the same size, or fails with a cause and no pixels.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/wic/wic.h"

namespace {

// Frames up to this many pixels are encoded again and decoded once more.
constexpr std::uint64_t kRoundTripPixels = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  wic::DecodedFrame frame;
  const wic::Status status = wic::DecodeFirstFrame(data, size, &frame);
  if (!status.ok()) {
    VFUZZ_CHECK(!status.detail.empty());
    VFUZZ_CHECK(frame.pixels.empty() && frame.width == 0 && frame.height == 0);
    return 0;
  }
  VFUZZ_CHECK(frame.width > 0 && frame.height > 0);
  const std::uint64_t pixels = std::uint64_t{frame.width} * frame.height;
  VFUZZ_CHECK(pixels <= wic::kMaxDecodedPixels);
  VFUZZ_CHECK(frame.pixels.size() == pixels * 4);
  for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
    const std::uint8_t alpha = frame.pixels[i + 3];
    VFUZZ_CHECK(frame.pixels[i] <= alpha && frame.pixels[i + 1] <= alpha && frame.pixels[i + 2] <= alpha);
  }
  if (pixels > kRoundTripPixels) return 0;

  const wic::PixelSource source{.pixels = frame.pixels.data(),
                                .width = frame.width,
                                .height = frame.height,
                                .stride = std::size_t{frame.width} * 4,
                                .alpha = wic::AlphaMode::kPremultiplied};
  std::vector<std::uint8_t> png;
  VFUZZ_CHECK(wic::EncodePng(source, &png).ok());
  wic::DecodedFrame again;
  VFUZZ_CHECK(wic::DecodeFirstFrame(png.data(), png.size(), &again).ok());
  VFUZZ_CHECK(again.width == frame.width && again.height == frame.height);
  return 0;
}
