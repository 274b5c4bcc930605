// The codec's public operations: argument checks, format sniffing, file input
// and output, and the boundary that turns allocation failure into a Status.
#include "platform/wic/wic.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/wic/codec_internal.h"

namespace wic {
namespace internal {

// Validates arguments, picks a codec and moves encoded bytes between memory and files. Encoders
// clear the output, run the format's codec and clear again on failure. Decoding from a file loads
// it whole and hands the bytes to the in-memory decoder, which chooses the codec by signature. The
// codecs rely on these wrappers to catch their failed allocations and to discard partly filled
// output. The source check here is called by the codecs themselves, before they touch a pixel.
Status CheckSource(const PixelSource& source) {
  if (source.pixels == nullptr) return Fail(Error::kInvalidArgument, "no pixels");
  // Must come before the limit check, which divides by the height.
  if (source.width == 0 || source.height == 0) return Fail(Error::kInvalidArgument, "zero size");
  // Widened first: a width of 2^30 times 4 would wrap to 0 in 32 bits and let any stride pass.
  const std::uint64_t row = std::uint64_t{source.width} * 4;
  if (source.stride < row) return Fail(Error::kInvalidArgument, "stride shorter than a row");
  // stride <= 2^32-1 is implied by the product check below (height >= 1).
  if (static_cast<std::uint64_t>(source.stride) > kMaxBufferBytes / source.height) {
    // The condition divides so that stride * height cannot overflow. At height 10000 the largest
    // stride accepted is 429496.
    return Fail(Error::kTooLarge, "stride * height exceeds 4294967295 bytes");
  }
  return {};
}

}  // namespace internal

namespace {

using internal::Fail;

enum class Format { kUnknown, kPng, kJpeg };

Format Sniff(const std::uint8_t* bytes, std::uint64_t size) {
  static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8 && std::memcmp(bytes, kPng, 8) == 0) return Format::kPng;
  // The start-of-image marker plus the 0xFF that opens the next marker.
  if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF) return Format::kJpeg;
  return Format::kUnknown;
}

// Closes a stdio file on every path.
struct FileCloser {
  // unique_ptr does not call this for a null file. The result of fclose is lost here, so a writer
  // that must know it closes the file itself.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

Status EncodePng(const PixelSource& source, std::vector<std::uint8_t>* out) {
  if (out == nullptr) return Fail(Error::kInvalidArgument, "no output");
  out->clear();
  try {
    // The codec may throw from its unpremultiplied copy or from growing the output; both end in
    // the handler below.
    Status status = internal::EncodePngBytes(source, out);
    if (!status.ok()) out->clear();
    return status;
  } catch (const std::bad_alloc&) {
    out->clear();
    return Fail(Error::kOutOfMemory, "out of memory while encoding PNG");
  }
}

Status EncodeJpeg(const PixelSource& source, int quality, std::vector<std::uint8_t>* out) {
  if (out == nullptr) return Fail(Error::kInvalidArgument, "no output");
  out->clear();
  try {
    // Quality goes through as given and is clamped by the codec, so 0 acts as 1 and 150 as 100.
    // libjpeg's errors have already become a Status when this returns.
    Status status = internal::EncodeJpegBytes(source, quality, out);
    if (!status.ok()) out->clear();
    return status;
  } catch (const std::bad_alloc&) {
    out->clear();
    return Fail(Error::kOutOfMemory, "out of memory while encoding JPEG");
  }
}

Status WritePngFile(const std::filesystem::path& path, const PixelSource& source) {
  if (path.empty()) return Fail(Error::kInvalidArgument, "empty path");
  // The file is opened before the image is encoded, so that a path that
  // cannot be written fails at once rather than after a whole encode (callers
  // retry); an image that cannot be encoded leaves no file behind.
  File file(std::fopen(path.c_str(), "wb"));
  if (!file) return Fail(Error::kIo, "cannot open " + path.string() + ": " + std::strerror(errno), errno);
  std::vector<std::uint8_t> bytes;
  Status status = EncodePng(source, &bytes);
  if (!status.ok()) {
    file.reset();
    std::remove(path.c_str());
    return status;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    // Taken before the message is built, since building strings may change errno.
    const int err = errno;
    return Fail(Error::kIo, "cannot write " + path.string() + ": " + std::strerror(err), err);
  }
  // Buffered bytes may reach the disk only now, so a full disk can first show here. Releasing the
  // pointer keeps the deleter from closing the file a second time.
  if (std::fclose(file.release()) != 0) {
    const int err = errno;
    return Fail(Error::kIo, "cannot close " + path.string() + ": " + std::strerror(err), err);
  }
  return {};
}

Status DecodeFirstFrame(const std::uint8_t* bytes, std::uint64_t size, DecodedFrame* out) {
  if (out == nullptr) return Fail(Error::kInvalidArgument, "no output");
  *out = DecodedFrame{};
  if (bytes == nullptr || size == 0) return Fail(Error::kInvalidArgument, "no input bytes");
  // Also makes the casts to size_t below lossless where size_t has 32 bits.
  if (size > kMaxBufferBytes) return Fail(Error::kTooLarge, "input over 4294967295 bytes");
  try {
    Status status;
    switch (Sniff(bytes, size)) {
      case Format::kPng: status = internal::DecodePng(bytes, static_cast<std::size_t>(size), out); break;
      case Format::kJpeg: status = internal::DecodeJpeg(bytes, static_cast<std::size_t>(size), out); break;
      case Format::kUnknown: status = Fail(Error::kUnsupported, "neither a PNG nor a JPEG signature"); break;
    }
    // A decoder can fail after storing pixels: JPEG rows are added as they decode. The reset keeps
    // a partial picture from the caller.
    if (!status.ok()) *out = DecodedFrame{};
    return status;
  } catch (const std::bad_alloc&) {
    *out = DecodedFrame{};
    return Fail(Error::kOutOfMemory, "out of memory while decoding");
  }
}

Status DecodeFirstFrameFromFile(const std::filesystem::path& path, DecodedFrame* out) {
  if (out == nullptr) return Fail(Error::kInvalidArgument, "no output");
  *out = DecodedFrame{};
  if (path.empty()) return Fail(Error::kInvalidArgument, "empty path");
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return Fail(Error::kIo, "cannot open " + path.string() + ": " + std::strerror(errno), errno);
  if (std::fseek(file.get(), 0, SEEK_END) != 0) return Fail(Error::kIo, "cannot seek " + path.string(), errno);
  const long length = std::ftell(file.get());
  // Tested before the cast below, which would turn -1 into a huge size and report the wrong error.
  if (length < 0) return Fail(Error::kIo, "cannot size " + path.string(), errno);
  // An empty file counts as corrupt, while an empty memory buffer is an invalid argument.
  if (length == 0) return Fail(Error::kCorrupt, "empty file");
  if (static_cast<std::uint64_t>(length) > kMaxBufferBytes) return Fail(Error::kTooLarge, "file over 4294967295 bytes");
  std::rewind(file.get());
  std::vector<std::uint8_t> bytes;
  // This buffer is allocated outside the in-memory decoder, whose own handler cannot cover it.
  try {
    bytes.resize(static_cast<std::size_t>(length));
  } catch (const std::bad_alloc&) {
    return Fail(Error::kOutOfMemory, "out of memory reading " + path.string());
  }
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    return Fail(Error::kIo, "cannot read " + path.string(), errno);
  }
  // The local buffer only has to last for this call, because the frame owns its pixels.
  return DecodeFirstFrame(bytes.data(), bytes.size(), out);
}

}  // namespace wic
