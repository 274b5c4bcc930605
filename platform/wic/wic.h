// The imaging codec layer: PNG and JPEG encoding of 32-bit BGRA pixels, and
// decoding of the first frame of a PNG or JPEG file to premultiplied BGRA.
//
// Built on libpng and libjpeg-turbo. Every operation is stateless and may run
// on any thread. Failures come back as a Status value that keeps their cause;
// no exception leaves this layer (allocation failure included).
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace wic {

enum class Error {
  kNone,
  kInvalidArgument,  // null pixels, a zero size, a stride too small
  kTooLarge,         // a size product over the layer's limits
  kOutOfMemory,      // a buffer could not be allocated
  kIo,               // the file could not be opened, read or written
  kUnsupported,      // neither PNG nor JPEG, or a colour model the decoder lacks
  kCorrupt,          // a malformed, truncated or inconsistent file
};

struct Status {
  Error error = Error::kNone;
  int system_error = 0;  // errno for kIo, else 0
  std::string detail;    // the library's or the layer's own words

  bool ok() const { return error == Error::kNone; }
};

// How the colour channels of 32-bit input pixels relate to alpha.
enum class AlphaMode { kStraight, kPremultiplied };

// Pixels handed to an encoder: 4 bytes per pixel, blue, green, red, alpha,
// rows from top to bottom, each row `stride` bytes apart (stride >= width*4).
struct PixelSource {
  const std::uint8_t* pixels = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::size_t stride = 0;
  AlphaMode alpha = AlphaMode::kStraight;
};

// Limits. A decoded frame has at most 2^30 pixels; an encoder's input buffer
// (stride * height) is at most 2^32 - 1 bytes; an encoded input is 1 to
// 2^32 - 1 bytes.
inline constexpr std::uint64_t kMaxDecodedPixels = 1ull << 30;
inline constexpr std::uint64_t kMaxBufferBytes = 0xFFFFFFFFull;

// PNG, 8 bits per channel with alpha. Premultiplied input is converted to
// straight alpha first, since PNG stores straight alpha.
Status EncodePng(const PixelSource& source, std::vector<std::uint8_t>* out);
// Encodes the source as a PNG file at `path`; a path that cannot be opened
// fails before any encoding, and a source that cannot be encoded leaves no file.
Status WritePngFile(const std::filesystem::path& path, const PixelSource& source);

// JPEG (baseline, 4:2:0 chroma subsampling). Quality is clamped to
// 1..100. Alpha is dropped: premultiplied colours are written as they are,
// which is the image composed over black.
Status EncodeJpeg(const PixelSource& source, int quality, std::vector<std::uint8_t>* out);

// A decoded first frame: premultiplied BGRA, rows of exactly width*4 bytes.
struct DecodedFrame {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// The first frame of a PNG or JPEG held in memory or in a file. On failure
// `out` is left empty. The format is told by the file's signature.
Status DecodeFirstFrame(const std::uint8_t* bytes, std::uint64_t size, DecodedFrame* out);
Status DecodeFirstFrameFromFile(const std::filesystem::path& path, DecodedFrame* out);

}  // namespace wic
