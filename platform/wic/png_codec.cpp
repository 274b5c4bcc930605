// PNG encoding and decoding through libpng's simplified interface, which
// reports every failure as a return value (no longjmp crosses our frames).
#include <png.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/wic/codec_internal.h"

namespace wic::internal {
namespace {

// Converts between PNG bytes in memory and 8-bit BGRA pixels: alpha is straight inside the PNG and
// premultiplied in decoded frames. Encoding checks the source, unpremultiplies into a temporary
// buffer if needed, then runs libpng twice, first to learn the size and then to write. Decoding
// walks the raw chunks to weigh the declared size against the data present, and only then lets
// libpng parse the header and fill the frame, which is premultiplied in place. A scope guard frees
// libpng's state in both directions. Failed allocations leave as exceptions, so callers must catch
// them.
std::uint32_t ReadBigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Releases libpng's state of a simplified read or write on every path.
struct ImageGuard {
  png_image* image;
  // The image must be zeroed before the guard is made and must outlive it; declaring the guard
  // after the image ensures the latter. With no libpng state attached the call does nothing, so
  // early returns need no special case.
  ~ImageGuard() { png_image_free(image); }
};

// A sanity bound taken before any pixel buffer is allocated: the header's
// declared size must be reachable from the compressed bytes actually present.
// Deflate expands at most 1032:1, so an image whose smallest possible filtered
// data exceeds 1032 times its IDAT bytes is truncated or forged.
Status CheckDeclaredSize(const std::uint8_t* bytes, std::size_t size) {
  // Signature (8), then IHDR: length 13, "IHDR", 13 bytes of data, CRC.
  if (size < 8 + 8 + 13 + 4) return Fail(Error::kCorrupt, "file too short for a PNG header");
  if (ReadBigEndian32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0) {
    return Fail(Error::kCorrupt, "first chunk is not a valid IHDR");
  }
  // IHDR data starts at 16: signature 8, length 4, type 4. The minimum size checked above covers
  // these reads.
  const std::uint64_t width = ReadBigEndian32(bytes + 16);
  const std::uint64_t height = ReadBigEndian32(bytes + 20);
  const unsigned bit_depth = bytes[24];
  const unsigned color_type = bytes[25];
  if (width == 0 || height == 0) return Fail(Error::kCorrupt, "zero width or height");
  // Both factors come from 32-bit fields, so the 64-bit product cannot wrap.
  if (width * height > kMaxDecodedPixels) return Fail(Error::kTooLarge, "more than 2^30 pixels");
  unsigned channels = 0;
  switch (color_type) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    // A palette image stores one index per pixel, although it decodes to four bytes.
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return Fail(Error::kCorrupt, "unknown colour type " + std::to_string(color_type));
  }
  if (bit_depth == 0 || bit_depth > 16) return Fail(Error::kCorrupt, "bad bit depth");
  std::uint64_t idat = 0;
  std::size_t at = 8;
  while (at + 8 <= size) {
    const std::uint64_t length = ReadBigEndian32(bytes + at);
    const bool is_idat = std::memcmp(bytes + at + 4, "IDAT", 4) == 0;
    // A cut-off chunk counts only for the bytes present. The loop condition keeps the subtraction
    // from going below zero.
    const std::uint64_t available = std::min<std::uint64_t>(length, size - (at + 8));
    if (is_idat) idat += available;
    if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) break;
    // Length, type and CRC add 12 bytes to the data. The 64-bit sum keeps a huge length from
    // wrapping and sending the walk backwards.
    const std::uint64_t next = at + 12 + length;
    if (next > size) break;
    at = static_cast<std::size_t>(next);
  }
  // One filter byte plus the samples rounded up to whole bytes. For 1000x1000 RGBA at 8 bits this
  // is 4001 bytes a row, 4001000 in all, so at least 3873 IDAT bytes must be present.
  const std::uint64_t row_bytes = 1 + (width * channels * bit_depth + 7) / 8;
  if (row_bytes * height > idat * 1032 + 4096) {
    return Fail(Error::kCorrupt, "declared size needs more image data than the file holds");
  }
  return {};
}

}  // namespace

Status EncodePngBytes(const PixelSource& source, std::vector<std::uint8_t>* out) {
  Status status = CheckSource(source);
  if (!status.ok()) return status;
  const std::size_t row = std::size_t{source.width} * 4;
  const std::uint8_t* pixels = source.pixels;
  std::size_t stride = source.stride;
  // Lives at function scope because pixels may point into it until the last libpng call.
  std::vector<std::uint8_t> straight;
  if (source.alpha == AlphaMode::kPremultiplied) {
    // PNG stores straight alpha: undo the premultiplication into a packed copy.
    straight.resize(row * source.height);
    for (std::uint32_t y = 0; y < source.height; ++y) {
      const std::uint8_t* in = source.pixels + y * source.stride;
      std::uint8_t* o = straight.data() + y * row;
      for (std::uint32_t x = 0; x < source.width; ++x, in += 4, o += 4) {
        const std::uint8_t a = in[3];
        // Colour 64 at alpha 128 becomes 128. Alpha 0 gives 0, and a colour above its alpha is
        // clamped to 255.
        o[0] = Unpremultiply(in[0], a);
        o[1] = Unpremultiply(in[1], a);
        o[2] = Unpremultiply(in[2], a);
        o[3] = a;
      }
    }
    pixels = straight.data();
    stride = row;
  }
  // libpng takes the stride as a signed 32-bit number, so a larger one would not survive the casts
  // below. A positive stride means the top row comes first.
  if (stride > 0x7FFFFFFF) return Fail(Error::kTooLarge, "row stride over 2^31 - 1 bytes");

  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = source.width;
  image.height = source.height;
  image.format = PNG_FORMAT_BGRA;
  ImageGuard guard{&image};
  png_alloc_size_t needed = 0;
  // With a null buffer libpng only reports the size the PNG needs.
  if (!png_image_write_to_memory(&image, nullptr, &needed, 0, pixels, static_cast<png_int_32>(stride), nullptr)) {
    return Fail(Error::kCorrupt, std::string("libpng: ") + image.message);
  }
  out->resize(needed);
  // Passes the buffer's capacity in and receives the bytes written, to which the vector is then
  // trimmed.
  png_alloc_size_t written = needed;
  if (!png_image_write_to_memory(&image, out->data(), &written, 0, pixels, static_cast<png_int_32>(stride),
                                 nullptr)) {
    return Fail(Error::kCorrupt, std::string("libpng: ") + image.message);
  }
  out->resize(written);
  return {};
}

Status DecodePng(const std::uint8_t* bytes, std::size_t size, DecodedFrame* out) {
  Status status = CheckDeclaredSize(bytes, size);
  if (!status.ok()) return status;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  ImageGuard guard{&image};
  if (!png_image_begin_read_from_memory(&image, bytes, size)) {
    return Fail(Error::kCorrupt, std::string("libpng: ") + image.message);
  }
  // Repeats the limit on the size libpng itself parsed, since that size drives the allocation.
  if (std::uint64_t{image.width} * image.height > kMaxDecodedPixels) {
    return Fail(Error::kTooLarge, "more than 2^30 pixels");
  }
  image.format = PNG_FORMAT_BGRA;
  const std::size_t stride = std::size_t{image.width} * 4;
  if (stride > 0x7FFFFFFF) return Fail(Error::kTooLarge, "row over 2^31 - 1 bytes");
  out->pixels.assign(stride * image.height, 0);
  if (!png_image_finish_read(&image, nullptr, out->pixels.data(), static_cast<png_int_32>(stride), nullptr)) {
    return Fail(Error::kCorrupt, std::string("libpng: ") + image.message);
  }
  for (std::size_t i = 0; i < out->pixels.size(); i += 4) {
    std::uint8_t* p = out->pixels.data() + i;
    const std::uint8_t a = p[3];
    // Opaque pixels would come out unchanged. Otherwise colour 128 at alpha 128 becomes 64.
    if (a == 255) continue;
    p[0] = Premultiply(p[0], a);
    p[1] = Premultiply(p[1], a);
    p[2] = Premultiply(p[2], a);
  }
  out->width = image.width;
  out->height = image.height;
  return {};
}

}  // namespace wic::internal
