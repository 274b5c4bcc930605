// The image codec: PNG and JPEG round trips, atomic PNG files, argument
// limits and damaged or oversized input.
#include "toolkit/painter/image_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "base/utf.h"

namespace vx::ui {
namespace {

// 2 x 2 straight BGRA: red, half-transparent green, blue, transparent.
const std::vector<std::uint8_t> kStraight = {0, 0, 255, 255, 0, 255, 0, 128, 255, 0, 0, 255, 0, 0, 0, 0};

// The name depends only on the process id, so each call in a run returns the same folder. Tests
// that use it must remove it at their end, since a later one counts its entries.
std::filesystem::path TempDir() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("vx_codec_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

// Stream buffer iterators take the bytes as they are, without skipping whitespace. A file that
// can't be opened gives an empty vector.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The CRC-32 that PNG chunks carry, worked out bit by bit. Subtracting the low bit from 0 gives a
// mask of all ones or all zeros, so the polynomial is mixed in only when the bit shifted out was
// 1.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// PNG stores its integers high byte first: 65536 is written as 00 01 00 00.
void PutBigEndian(std::uint8_t* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

TEST(ImageCodec, PngRoundTripsStraightAndPremultipliedInput) {
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodeImage({.pixels = kStraight.data(), .width = 2, .height = 2, .stride = 8}, &png));
  DecodedImage image = DecodeImage(png.data(), png.size());
  ASSERT_EQ(image.width, 2u);
  ASSERT_EQ(image.height, 2u);
  // Decoding premultiplies: the half-transparent green becomes 128 of 255.
  const std::vector<std::uint8_t> premultiplied = {0, 0, 255, 255, 0, 128, 0, 128, 255, 0, 0, 255, 0, 0, 0, 0};
  // PNG is lossless, so the bytes can be compared exactly.
  EXPECT_EQ(image.pixels, premultiplied);

  // Premultiplied input is stored straight and decodes to the same pixels.
  std::vector<std::uint8_t> again;
  ASSERT_TRUE(EncodeImage({.pixels = premultiplied.data(), .width = 2, .height = 2, .stride = 8,
                           .alpha = PixelAlpha::Premultiplied},
                          &again));
  EXPECT_EQ(DecodeImage(again.data(), again.size()).pixels, premultiplied);

  // Rows are read at the caller's stride: the bytes between them are skipped.
  const std::vector<std::uint8_t> padded = {0, 0, 255, 255, 9, 9, 9, 9, 255, 0, 0, 255, 9, 9, 9, 9};
  ASSERT_TRUE(EncodeImage({.pixels = padded.data(), .width = 1, .height = 2, .stride = 8}, &again));
  EXPECT_EQ(DecodeImage(again.data(), again.size()).pixels,
            (std::vector<std::uint8_t>{0, 0, 255, 255, 255, 0, 0, 255}));
}

TEST(ImageCodec, JpegHasNoAlphaAndClampsItsQuality) {
  std::vector<std::uint8_t> pixels(16 * 16 * 4);
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    pixels[i] = 200, pixels[i + 1] = 100, pixels[i + 2] = 50, pixels[i + 3] = 128;
  }
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and can't be used
  // in a lambda that returns one.
  auto encode = [&](int quality) {
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(EncodeImage({.pixels = pixels.data(), .width = 16, .height = 16, .stride = 64,
                             .format = ImageFormat::Jpeg, .quality = quality},
                            &out));
    return out;
  };
  const std::vector<std::uint8_t> jpeg = encode(90);
  ASSERT_GE(jpeg.size(), 2u);
  // FF D8 is the marker that starts a JPEG stream.
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  DecodedImage image = DecodeImage(jpeg.data(), jpeg.size());
  ASSERT_EQ(image.width, 16u);
  EXPECT_EQ(image.pixels[3], 255) << "a JPEG decodes opaque";
  // Blue stays near 200, so the alpha of 128 was dropped and not multiplied in, which would have
  // given about 100. The tolerance allows for lossy coding.
  EXPECT_NEAR(image.pixels[0], 200, 4);
  EXPECT_EQ(encode(-5), encode(1));
  EXPECT_EQ(encode(250), encode(100));
  // Without this difference the two equalities above would also hold for an encoder that ignored
  // its quality.
  EXPECT_NE(encode(1), encode(100));
}

TEST(ImageCodec, EncodeRejectsBadArgumentsAndLeavesTheOutputEmpty) {
  // This one pixel backs each non-null request, although some claim far more, so the encoder has
  // to refuse them before it reads any rows.
  const std::uint8_t pixel[4] = {1, 2, 3, 4};
  struct Case {
    const char* name;
    EncodeRequest request;
  } cases[] = {
      {"null pixels", {.pixels = nullptr, .width = 1, .height = 1, .stride = 4}},
      {"zero width", {.pixels = pixel, .width = 0, .height = 1, .stride = 4}},
      {"negative height", {.pixels = pixel, .width = 1, .height = -1, .stride = 4}},
      {"short stride", {.pixels = pixel, .width = 1, .height = 1, .stride = 3}},
      {"negative stride", {.pixels = pixel, .width = 1, .height = 1, .stride = -4}},
      // width * 4 wraps in 32 bits to 0; the test must not.
      {"stride test in 64 bits", {.pixels = pixel, .width = 0x40000000, .height = 1, .stride = 4}},
      {"over 2^32 - 1 bytes", {.pixels = pixel, .width = 1, .height = 0x7FFFFFFF, .stride = 4}},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so finding it empty shows that a refused call clears the caller's vector.
    std::vector<std::uint8_t> out = {9, 9};
    EXPECT_FALSE(EncodeImage(c.request, &out)) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
}

TEST(ImageCodec, DamagedAndOversizedFilesDecodeEmpty) {
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodeImage({.pixels = kStraight.data(), .width = 2, .height = 2, .stride = 8}, &png));

  std::vector<std::uint8_t> truncated(png.begin(), png.begin() + png.size() / 2);
  DecodedImage image = DecodeImage(truncated.data(), truncated.size());
  EXPECT_TRUE(image.pixels.empty());
  EXPECT_EQ(image.width, 0u);

  // A header claiming 65536 x 65536 pixels (over 2^30), with a valid CRC.
  std::vector<std::uint8_t> huge = png;
  // The header chunk's type starts at byte 12, its width at 16, its height at 20 and its CRC at
  // 29. The CRC covers the type and 13 data bytes, 17 in all, and must be computed after both
  // sizes are written. With a stale one the file could be refused for its checksum and the size
  // limit would go untested.
  PutBigEndian(&huge[16], 65536);
  PutBigEndian(&huge[20], 65536);
  PutBigEndian(&huge[29], Crc32(&huge[12], 17));
  image = DecodeImage(huge.data(), huge.size());
  EXPECT_TRUE(image.pixels.empty());
  EXPECT_EQ(image.height, 0u);

  // A null pointer with a length and a valid pointer with no length are both treated as having no
  // image.
  EXPECT_TRUE(DecodeImage(nullptr, 10).pixels.empty());
  EXPECT_TRUE(DecodeImage(png.data(), 0).pixels.empty());
  const std::uint8_t text[] = "not an image";
  EXPECT_TRUE(DecodeImage(text, sizeof text).pixels.empty());
  EXPECT_TRUE(DecodeImageFile(L"").pixels.empty());
  EXPECT_TRUE(DecodeImageFile(L"/nonexistent/x.png").pixels.empty());
}

TEST(ImageCodec, AFailedSaveSaysWhy) {
  const std::filesystem::path dir = TempDir();
  // Opening a FIFO for writing normally waits for a reader, so a save that didn't look at the file
  // type first could hang here. mkfifo also fails if the path exists, so the folder must not hold
  // one from an earlier test.
  ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder.png");
  const struct {
    std::filesystem::path path;
    std::string cause;
  } cases[] = {
      {dir / "fifo.png", "it is a FIFO, not a regular file"},
      {dir / "folder.png", "it is a folder, not a regular file"},
      {dir / "missing" / "x.png", "No such file or directory"},
      {{}, "no file name"},
  };
  const std::uint8_t pixel[4] = {};
  for (const auto& c : cases) {
    std::string failure;
    EXPECT_FALSE(SavePngFile(c.path, pixel, 1, 1, PixelAlpha::Straight, &failure)) << c.path;
    EXPECT_EQ(failure, c.cause) << c.path;
  }
  // The refusal must leave the FIFO in place, not replace it with a regular file.
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "fifo.png"));
  std::filesystem::remove_all(dir);
}

TEST(ImageCodec, SavePngFileReplacesTheTargetAtomically) {
  const std::filesystem::path dir = TempDir();
  const std::filesystem::path target = dir / "frame.png";
  {
    // The inner scope closes the stream, so the old content is in the file before the save
    // replaces it.
    std::ofstream old(target, std::ios::binary);
    old << "old content";
  }
  ASSERT_TRUE(SavePngFile(target, kStraight.data(), 2, 2, PixelAlpha::Straight));
  // Kept for the end of the test, where the target must still hold exactly these bytes after all
  // the refusals.
  const std::vector<std::uint8_t> bytes = ReadAll(target);
  DecodedImage image = DecodeImageFile(vx::PathToUtf16(target));
  ASSERT_EQ(image.width, 2u);
  // Pixels are in BGRA order, so offset 2 is the red of the first pixel.
  EXPECT_EQ(image.pixels[0 + 2], 255);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1)
      << "no temporary file is left behind";

  // Refusals leave the target as it was.
  const std::uint8_t pixel[4] = {};
  EXPECT_FALSE(SavePngFile({}, pixel, 1, 1, PixelAlpha::Straight));
  std::string failure;
  struct Refusal {
    const std::uint8_t* pixels;
    int width, height;
  };
  for (const Refusal& r : {Refusal{nullptr, 1, 1}, Refusal{pixel, 0, 1}, Refusal{pixel, 1, 0}}) {
    // Cleared on each pass, so the message compared below comes from this call and not from the
    // one before.
    failure.clear();
    EXPECT_FALSE(SavePngFile(target, r.pixels, r.width, r.height, PixelAlpha::Straight, &failure));
    EXPECT_EQ(failure, "no image") << r.width << " x " << r.height;
  }
  // Within the size bound but refused by the encoder: the writer's failure
  // is the result, not a publish of what it left.
  EXPECT_FALSE(SavePngFile(target, pixel, 1 << 29, 1, PixelAlpha::Straight, &failure));
  // A row of 2^29 pixels takes 2^31 bytes, one more than the stride limit, while the whole image
  // is still under 2^32 bytes.
  EXPECT_EQ(failure, "row stride over 2^31 - 1 bytes");
  EXPECT_FALSE(SavePngFile(target, pixel, 32768, 32768, PixelAlpha::Straight, &failure)) << "exactly 2^32 bytes";
  // Here a row is only 131072 bytes, well within the stride limit, so it is the total of 32768
  // such rows that is refused.
  EXPECT_EQ(failure, "the image is too large") << "refused before any writing";
  EXPECT_FALSE(SavePngFile(dir / "missing" / "x.png", pixel, 1, 1, PixelAlpha::Straight));
  EXPECT_EQ(ReadAll(target), bytes);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vx::ui
