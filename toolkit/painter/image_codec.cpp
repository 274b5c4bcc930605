// The image codec over platform/wic, with atomic publishing of PNG files.
//
// The apartment set-up that a component-object runtime needs around imaging
// calls has no counterpart here: the codec layer keeps no per-thread state.
#include "toolkit/painter/image_codec.h"

#include <algorithm>
#include <cstring>

#include "base/atomic_file.h"
#include "base/utf.h"
#include "platform/wic/wic.h"
#include "toolkit/foundation/files/atomic_publish.h"

namespace vx::ui {
namespace {

// Converts between plain BGRA buffers and image files or bytes by wrapping the platform codec. The
// writing calls check pointers and sizes, describe the buffer as a pixel source and pass it on;
// WritePngStream and SavePngFile share WritePng, which SavePngFile runs on a temporary path inside
// the atomic publisher. The decoding calls move the codec's frame into a DecodedImage, and
// failures come back as false or an empty image. No state is kept between calls.
wic::AlphaMode ToWic(PixelAlpha alpha) {
  return alpha == PixelAlpha::Premultiplied ? wic::AlphaMode::kPremultiplied : wic::AlphaMode::kStraight;
}

// Takes over the frame's pixel buffer by moving it, which avoids copying a large image.
DecodedImage FromWic(wic::DecodedFrame&& frame) {
  DecodedImage image;
  image.pixels = std::move(frame.pixels);
  image.width = frame.width;
  image.height = frame.height;
  return image;
}

// The PNG written straight to `path`.
wic::Status WritePng(const std::filesystem::path& path, const std::uint8_t* pixels, std::uint32_t width,
                     std::uint32_t height, PixelAlpha alpha) {
  // The width is widened before the multiplication, so the stride does not wrap in 32 bits where
  // size_t is wider.
  const wic::PixelSource source{.pixels = pixels,
                                .width = width,
                                .height = height,
                                .stride = static_cast<std::size_t>(width) * 4,
                                .alpha = ToWic(alpha)};
  return wic::WritePngFile(path, source);
}

}  // namespace

// Writes in place, so a failure can leave the file at the path incomplete; SavePngFile is the call
// that keeps the old content.
bool WritePngStream(const std::filesystem::path& path, const std::uint8_t* pixels, std::uint32_t width,
                    std::uint32_t height, PixelAlpha alpha) {
  if (pixels == nullptr || width == 0 || height == 0) return false;
  return WritePng(path, pixels, width, height, alpha).ok();
}

bool SavePngFile(const std::filesystem::path& path, const std::uint8_t* pixels, int width, int height,
                 PixelAlpha alpha, std::string* failure) {
  // Returns false itself, so each failing path can record its cause and leave in one statement.
  const auto fail = [failure](std::string cause) {
    if (failure != nullptr) *failure = std::move(cause);
    return false;
  };
  if (path.empty()) return fail("no file name");
  // Must come before the size test: a negative width would turn into a huge unsigned number there.
  // For positive values the 64-bit product cannot wrap. 32768 x 32768 needs exactly 2^32 bytes and
  // is refused; 32768 x 32767 fits.
  if (pixels == nullptr || width < 1 || height < 1) return fail("no image");
  // The buffer's size must fit 32 bits, as the encoder's limits are stated.
  if (std::uint64_t(width) * 4 * std::uint64_t(height) > kMaxEncodeBytes) return fail("the image is too large");
  const auto w = static_cast<std::uint32_t>(width);
  const auto h = static_cast<std::uint32_t>(height);
  // Declared outside the writer because the publisher learns only whether writing worked; the
  // codec's own cause is read from here afterwards.
  wic::Status written;
  FileResult file;
  const auto status = vx::platform::PublishFileAtomically(
      path,
      [&](const std::filesystem::path& temporary) {
        written = WritePng(temporary, pixels, w, h, alpha);
        return written.ok();
      },
      &file);
  switch (status) {
    case vx::platform::PublishStatus::Published:
      return true;
    case vx::platform::PublishStatus::WriterFailed:
      // The system's error text is preferred; without an error number the codec's own description
      // is used.
      return fail(written.system_error != 0 ? std::strerror(written.system_error) : written.detail);
    case vx::platform::PublishStatus::TargetUnreadable:
    case vx::platform::PublishStatus::ReplaceFailed:
      return fail(FailureCause(file));
    case vx::platform::PublishStatus::Busy:
      return fail("another write of it is under way");
    case vx::platform::PublishStatus::TargetChanged:
      return fail("it changed while it was written");
    // Leaves the switch for the last message. The path was found not to be empty above, so the
    // cause is put down to its name.
    case vx::platform::PublishStatus::InvalidArguments:
      break;
  }
  return fail("it has no name for a temporary beside it");
}

bool EncodeImage(const EncodeRequest& request, std::vector<std::uint8_t>* out) {
  if (out == nullptr) return false;
  out->clear();
  if (request.pixels == nullptr || request.width < 1 || request.height < 1) return false;
  // All in 64 bits, so no product wraps.
  const std::uint64_t row = std::uint64_t(request.width) * 4;
  // The sign is tested first, since a stride of -4 cast to unsigned would pass as a huge value. A
  // width of 10 needs a stride of at least 40.
  if (request.stride < 0 || std::uint64_t(request.stride) < row) return false;
  // Counts the full stride for every row, the padding of the last one included.
  if (std::uint64_t(request.stride) * std::uint64_t(request.height) > kMaxEncodeBytes) return false;
  const wic::PixelSource source{.pixels = request.pixels,
                                .width = static_cast<std::uint32_t>(request.width),
                                .height = static_cast<std::uint32_t>(request.height),
                                .stride = static_cast<std::size_t>(request.stride),
                                .alpha = ToWic(request.alpha)};
  // Any format value other than Jpeg is written as PNG. Quality is clamped for JPEG, so 0 becomes
  // 1 and 150 becomes 100.
  const wic::Status status = request.format == ImageFormat::Jpeg
                                 ? wic::EncodeJpeg(source, std::clamp(request.quality, 1, 100), out)
                                 : wic::EncodePng(source, out);
  // An encoder that reports success but writes no bytes counts as a failure, and partial output is
  // dropped.
  if (!status.ok() || out->empty()) {
    out->clear();
    return false;
  }
  return true;
}

DecodedImage DecodeImage(const std::uint8_t* bytes, std::uint64_t count) {
  if (bytes == nullptr || count == 0 || count > kMaxEncodeBytes) return {};
  wic::DecodedFrame frame;
  if (!wic::DecodeFirstFrame(bytes, count, &frame).ok()) return {};
  return FromWic(std::move(frame));
}

// Unlike DecodeImage it sets no limit on the encoded size here; the file goes to the codec by
// path.
DecodedImage DecodeImageFile(std::wstring_view path) {
  if (path.empty()) return {};
  wic::DecodedFrame frame;
  if (!wic::DecodeFirstFrameFromFile(vx::PathFromUtf16(path), &frame).ok()) return {};
  return FromWic(std::move(frame));
}

}  // namespace vx::ui
