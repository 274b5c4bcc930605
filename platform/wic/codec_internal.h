// Pieces shared by the PNG and JPEG halves of the imaging codec: the per-format
// entry points and the alpha conversions.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/wic/wic.h"

namespace wic::internal {

// Straight <-> premultiplied for one 8-bit channel, rounded to nearest.
inline std::uint8_t Premultiply(std::uint32_t c, std::uint32_t a) {
  const std::uint32_t t = c * a + 128;
  return static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
}
inline std::uint8_t Unpremultiply(std::uint32_t c, std::uint32_t a) {
  if (a == 0) return 0;
  const std::uint32_t v = (c * 255 + a / 2) / a;
  return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

// Checks an encoder's input: pixels present, sizes non-zero, stride at least
// width*4 and stride*height within kMaxBufferBytes.
Status CheckSource(const PixelSource& source);

Status EncodePngBytes(const PixelSource& source, std::vector<std::uint8_t>* out);
Status EncodeJpegBytes(const PixelSource& source, int quality, std::vector<std::uint8_t>* out);
Status DecodePng(const std::uint8_t* bytes, std::size_t size, DecodedFrame* out);
Status DecodeJpeg(const std::uint8_t* bytes, std::size_t size, DecodedFrame* out);

inline Status Fail(Error error, std::string detail, int system_error = 0) {
  return Status{.error = error, .system_error = system_error, .detail = std::move(detail)};
}

}  // namespace wic::internal
