// The image codec: 32-bit BGRA pixels to PNG files (published atomically) or
// PNG and JPEG bytes in memory, and PNG or JPEG files (in memory or named by
// a path) to premultiplied BGRA pixels.
//
// A thin, stateless layer over the imaging codec (platform/wic); any thread
// may call it. Failures are plain results: false or an empty DecodedImage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vx::ui {

// Whether the colour channels of input pixels are premultiplied by alpha.
enum class PixelAlpha { Straight, Premultiplied };

// What EncodeImage writes.
enum class ImageFormat : std::int32_t { Png = 0, Jpeg = 1 };

// Premultiplied BGRA, rows of exactly width * 4 bytes, top row first. Empty
// (no bytes, 0 x 0) when decoding failed.
struct DecodedImage {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// Limits: a decoded image has at most 2^30 pixels; EncodeImage takes at most
// 2^32 - 1 bytes (stride * height); SavePngFile's tightly packed buffer must
// stay below 2^32 bytes.
inline constexpr std::uint64_t kMaxDecodedImagePixels = 1ull << 30;
inline constexpr std::uint64_t kMaxEncodeBytes = 0xFFFFFFFFull;

// Writes tightly packed rows (stride width * 4) as a PNG into a temporary
// sibling of `path` and replaces `path` with it atomically. False for an
// empty path, null pixels, a width or height below 1, a buffer of 2^32 bytes
// or more, or a failed encode or publish (the target then keeps its old
// content). Only a regular file at `path` is replaced. On false, when
// `failure` is not null, it receives the cause in words ("No space left on
// device", "it is a FIFO, not a regular file", ...).
bool SavePngFile(const std::filesystem::path& path, const std::uint8_t* pixels, int width, int height,
                 PixelAlpha alpha, std::string* failure = nullptr);
// Writes the PNG straight to `path` (no atomic replacement); the writer that
// SavePngFile hands to the publisher. True when the file was written whole.
bool WritePngStream(const std::filesystem::path& path, const std::uint8_t* pixels, std::uint32_t width,
                    std::uint32_t height, PixelAlpha alpha);

struct EncodeRequest {
  const std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;  // bytes between rows, at least width * 4
  PixelAlpha alpha = PixelAlpha::Straight;
  ImageFormat format = ImageFormat::Png;
  int quality = 90;  // JPEG only, percent, clamped to 1..100
};
// Encodes into `out`, which is emptied first and stays empty on failure
// (null pixels, a size below 1, a stride below width * 4, more than 2^32 - 1
// bytes, an encoder failure). A JPEG has no alpha: the colours are written
// as given.
bool EncodeImage(const EncodeRequest& request, std::vector<std::uint8_t>* out);

// Decodes the first frame of the bytes (1 to 2^32 - 1 of them, read in place).
DecodedImage DecodeImage(const std::uint8_t* bytes, std::uint64_t count);
// Decodes the first frame of a file; a UTF-16 path.
DecodedImage DecodeImageFile(std::wstring_view path);

}  // namespace vx::ui
