// Round trips through the PNG and JPEG codecs, argument checks, and a table of
// malformed and hostile files that must fail cleanly.
#include "platform/wic/wic.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A w x h straight-alpha BGRA image with a smooth gradient and varying alpha.
Bytes Gradient(std::uint32_t w, std::uint32_t h, std::size_t stride, bool opaque) {
  // Bytes past the last pixel of a row keep the 0xEE filler. An encoder that took the rows as
  // packed would read that filler as colour, and the comparison after decoding would fail.
  Bytes px(stride * h, 0xEE);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      std::uint8_t* p = px.data() + y * stride + x * 4;
      // The divisors need w and h to be at least 2, since a one-pixel side would divide by zero.
      // With w = 7, column 3 gives 3 * 255 / 6 = 127, and the last column gives exactly 255.
      p[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
      p[2] = static_cast<std::uint8_t>(128);
      // w + h - 2 is the largest x + y, so alpha runs from 0 at the top left to 255 at the bottom
      // right and covers both extremes.
      p[3] = opaque ? 255 : static_cast<std::uint8_t>((x + y) * 255 / (w + h - 2));
    }
  }
  return px;
}

// Adding 127 before dividing by 255 rounds to nearest: 200 at alpha 127 is 25400 / 255 = 99.6, and
// (25400 + 127) / 255 gives 100 where plain division gives 99. The operands are promoted to int,
// so the product cannot overflow.
std::uint8_t Premul(std::uint8_t c, std::uint8_t a) { return static_cast<std::uint8_t>((c * a + 127) / 255); }

// The process id keeps test runs going on at the same time from sharing files. The name is
// appended to a prefix, so a slash in it turns the prefix into part of a directory name.
std::filesystem::path TempPath(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("wic_test_" + std::to_string(::getpid()) + "_" + name);
}

TEST(WicPng, StraightRoundTripDecodesPremultipliedWithStride) {
  const std::uint32_t w = 7, h = 5;
  const std::size_t stride = w * 4 + 12;  // padded rows are read at the stride
  const Bytes px = Gradient(w, h, stride, /*opaque=*/false);
  Bytes png;
  ASSERT_TRUE(wic::EncodePng({.pixels = px.data(), .width = w, .height = h, .stride = stride}, &png).ok());
  wic::DecodedFrame frame;
  const wic::Status st = wic::DecodeFirstFrame(png.data(), png.size(), &frame);
  ASSERT_TRUE(st.ok()) << st.detail;
  ASSERT_EQ(frame.width, w);
  ASSERT_EQ(frame.height, h);
  // The source holds 40 bytes a row, 200 in all, while the decoded frame is packed: 7 * 5 * 4 =
  // 140 bytes. That is why the two pointers below are indexed differently.
  ASSERT_EQ(frame.pixels.size(), std::size_t{w} * h * 4);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* in = px.data() + y * stride + x * 4;
      const std::uint8_t* out = frame.pixels.data() + (y * w + x) * 4;
      EXPECT_EQ(out[3], in[3]);
      // The input is straight and the decoded frame premultiplied, so the expected colour is
      // computed here. At the top left pixel alpha is 0, and its blue-green-red of 0, 0, 128 must
      // come back as all zeros.
      for (int c = 0; c < 3; ++c) EXPECT_EQ(out[c], Premul(in[c], in[3])) << x << "," << y << " c" << c;
    }
  }
}

TEST(WicPng, PremultipliedInputIsWrittenAsStraightAlpha) {
  // Premultiplied pixels, one per row of the table. Writing divides by alpha
  // and decoding multiplies again: with both rounded to nearest every pixel
  // comes back exactly; a division that truncates loses one on the rows
  // marked.
  const std::uint8_t pixels[][4] = {
      {Premul(200, 128), Premul(100, 128), Premul(50, 128), 128},
      {19, 75, 94, 131},     // truncated: 36, 145, 182 premultiply to 18, 74, 93
      {15, 59, 103, 132},    // truncated: 28, 113, 198 premultiply to 14, 58, 102
      {73, 85, 121, 133},    // truncated
      {255, 128, 1, 255},
      {1, 0, 1, 2},
      {0, 0, 0, 0},
  };
  const auto count = static_cast<std::uint32_t>(std::size(pixels));
  Bytes row;
  for (const auto& p : pixels) row.insert(row.end(), p, p + 4);
  Bytes png;
  // Rounding to nearest is off by at most half a step in the straight value, and premultiplying
  // scales that by alpha / 255, so the error never reaches the next integer. For 19 at alpha 131
  // the quotient 36.98 is stored as 37, and 37 * 131 / 255 = 19.007 returns 19.
  ASSERT_TRUE(wic::EncodePng({.pixels = row.data(), .width = count, .height = 1, .stride = count * 4,
                              .alpha = wic::AlphaMode::kPremultiplied},
                             &png)
                  .ok());
  wic::DecodedFrame frame;
  ASSERT_TRUE(wic::DecodeFirstFrame(png.data(), png.size(), &frame).ok());
  ASSERT_EQ(frame.pixels.size(), row.size());
  for (std::uint32_t i = 0; i < count; ++i)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(frame.pixels[i * 4 + c], pixels[i][c]) << "pixel " << i << " c" << c;
}

TEST(WicJpeg, RoundTripDropsAlphaAndKeepsTheColours) {
  const std::uint32_t w = 32, h = 16;
  // Opaque pixels are the same straight or premultiplied, so the decoded colours can be compared
  // with the source directly.
  const Bytes px = Gradient(w, h, w * 4, /*opaque=*/true);
  Bytes jpg;
  ASSERT_TRUE(wic::EncodeJpeg({.pixels = px.data(), .width = w, .height = h, .stride = w * 4}, 95, &jpg).ok());
  // This must be an ASSERT: the two reads below index the buffer, which begins with the JPEG
  // start-of-image marker FF D8.
  ASSERT_GE(jpg.size(), 3u);
  EXPECT_EQ(jpg[0], 0xFF);
  EXPECT_EQ(jpg[1], 0xD8);
  wic::DecodedFrame frame;
  ASSERT_TRUE(wic::DecodeFirstFrame(jpg.data(), jpg.size(), &frame).ok());
  ASSERT_EQ(frame.width, w);
  ASSERT_EQ(frame.height, h);
  double error = 0;
  for (std::size_t i = 0; i < frame.pixels.size(); i += 4) {
    EXPECT_EQ(frame.pixels[i + 3], 255);
    for (int c = 0; c < 3; ++c) error += std::abs(frame.pixels[i + c] - px[i + c]);
  }
  // JPEG is lossy, so the bound is on the mean difference per colour channel: 32 * 16 * 3 = 1536
  // samples, whose differences must sum to less than 4608.
  EXPECT_LT(error / (w * h * 3), 3.0);
}

TEST(WicJpeg, QualityIsClampedAndChangesTheSize) {
  const std::uint32_t w = 64, h = 64;
  Bytes px(w * h * 4);
  // Neighbouring bytes jump by 138 modulo 251, which gives detail that compresses badly. A smooth
  // image could leave too little difference between the qualities for the size checks.
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>((i * 7919) % 251);
  const wic::PixelSource src{.pixels = px.data(), .width = w, .height = h, .stride = w * 4};
  Bytes q_neg, q1, q50, q100, q150;
  ASSERT_TRUE(wic::EncodeJpeg(src, -5, &q_neg).ok());
  ASSERT_TRUE(wic::EncodeJpeg(src, 1, &q1).ok());
  ASSERT_TRUE(wic::EncodeJpeg(src, 50, &q50).ok());
  ASSERT_TRUE(wic::EncodeJpeg(src, 100, &q100).ok());
  ASSERT_TRUE(wic::EncodeJpeg(src, 150, &q150).ok());
  // Out-of-range qualities must give the same bytes as the nearest end of the range, 1 or 100,
  // which also relies on equal input encoding to equal output.
  EXPECT_EQ(q_neg, q1);
  EXPECT_EQ(q150, q100);
  EXPECT_LT(q1.size(), q50.size());
  EXPECT_LT(q50.size(), q100.size());
}

TEST(WicEncode, BadArgumentsFailAndLeaveTheOutputEmpty) {
  // The last case declares 0x10000 * 0x10000 = 2^32 bytes over this 64-byte buffer, so it has to
  // be refused before its pixels are read.
  const Bytes px(64, 1);
  struct Case {
    const char* name;
    wic::PixelSource source;
    wic::Error error;
  };
  const Case cases[] = {
      {"null pixels", {.pixels = nullptr, .width = 1, .height = 1, .stride = 4}, wic::Error::kInvalidArgument},
      {"zero width", {.pixels = px.data(), .width = 0, .height = 1, .stride = 4}, wic::Error::kInvalidArgument},
      {"zero height", {.pixels = px.data(), .width = 1, .height = 0, .stride = 4}, wic::Error::kInvalidArgument},
      {"stride one short", {.pixels = px.data(), .width = 2, .height = 1, .stride = 7}, wic::Error::kInvalidArgument},
      {"stride * height over 2^32-1",
       {.pixels = px.data(), .width = 1, .height = 0x10000, .stride = 0x10000},
       wic::Error::kTooLarge},
  };
  for (const Case& c : cases) {
    // The output starts with content, so finding it empty shows that the failed call cleared it.
    // It is refilled before the JPEG call for the same reason.
    Bytes out = {1, 2, 3};
    EXPECT_EQ(wic::EncodePng(c.source, &out).error, c.error) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
    out = {1, 2, 3};
    EXPECT_EQ(wic::EncodeJpeg(c.source, 80, &out).error, c.error) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
}

// Bitwise CRC-32 as PNG chunks use it: start from all ones, take the low bit first, invert at the
// end.
std::uint32_t Crc(const std::uint8_t* p, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // 0u - (c & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

void PutBigEndian(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 24);
  p[1] = static_cast<std::uint8_t>(v >> 16);
  p[2] = static_cast<std::uint8_t>(v >> 8);
  p[3] = static_cast<std::uint8_t>(v);
}

// A valid small PNG whose IHDR is rewritten to a huge size with a correct CRC.
Bytes ForgedHugePng(const Bytes& png, std::uint32_t w, std::uint32_t h) {
  Bytes forged = png;
  // After the 8-byte signature come a 4-byte length and the 4-byte type, which puts the width at
  // 16 and the height at 20. The CRC at 29 covers the type and 13 data bytes, 17 bytes from offset
  // 12. It is recomputed last, so the decoder meets the false size and not a checksum error.
  PutBigEndian(forged.data() + 16, w);
  PutBigEndian(forged.data() + 20, h);
  PutBigEndian(forged.data() + 29, Crc(forged.data() + 12, 17));
  return forged;
}

// A JPEG whose SOF0 frame header is rewritten to side x side.
Bytes ForgedHugeJpeg(const Bytes& jpg, std::uint16_t side) {
  Bytes forged = jpg;
  // The search starts after the start-of-image marker, and i + 9 < size keeps the furthest write,
  // i + 8, inside the buffer.
  for (std::size_t i = 2; i + 9 < forged.size(); ++i) {
    if (forged[i] == 0xFF && forged[i + 1] == 0xC0) {
      // Two length bytes and one precision byte follow the marker, then height and width, high
      // byte first. A side of 65000 is 0xFDE8, written as FD E8 in both.
      forged[i + 5] = forged[i + 7] = static_cast<std::uint8_t>(side >> 8);
      forged[i + 6] = forged[i + 8] = static_cast<std::uint8_t>(side);
      return forged;
    }
  }
  // Without the marker the copy is returned unchanged, so the failure is recorded here and not
  // left to a confusing result in the caller.
  ADD_FAILURE() << "no SOF0 marker";
  return forged;
}

TEST(WicDecode, MalformedAndHostileInputsFailCleanly) {
  const std::uint32_t w = 16, h = 16;
  const Bytes px = Gradient(w, h, w * 4, /*opaque=*/false);
  Bytes png, jpg;
  ASSERT_TRUE(wic::EncodePng({.pixels = px.data(), .width = w, .height = h, .stride = w * 4}, &png).ok());
  ASSERT_TRUE(wic::EncodeJpeg({.pixels = px.data(), .width = w, .height = h, .stride = w * 4}, 80, &jpg).ok());

  Bytes png_bad_crc = png;
  // The file ends with the 12-byte IEND chunk, preceded by the 4-byte IDAT CRC, so this offset
  // falls four bytes before that CRC.
  png_bad_crc[png_bad_crc.size() - 20] ^= 0x5A;  // inside the IDAT data: its CRC no longer matches
  Bytes png_bad_ihdr = png;
  png_bad_ihdr[25] = 5;  // colour type 5 does not exist
  Bytes png_zero = ForgedHugePng(png, 0, 16);
  Bytes jpg_garbage_tail = jpg;
  for (std::size_t i = jpg.size() / 2; i < jpg.size(); ++i) jpg_garbage_tail[i] = static_cast<std::uint8_t>(i * 31);

  struct Case {
    const char* name;
    Bytes bytes;
  };
  // 30000 x 30000 is 900,000,000 pixels, below the limit of 2^30 = 1,073,741,824, while 65000 x
  // 65000 is 4,225,000,000 and above it. The table therefore covers refusals on both sides of the
  // limit.
  const Case cases[] = {
      {"one byte", {0x89}},
      {"PNG signature alone", Bytes(png.begin(), png.begin() + 8)},
      {"PNG cut inside IHDR", Bytes(png.begin(), png.begin() + 20)},
      {"PNG cut inside the image data", Bytes(png.begin(), png.begin() + png.size() / 2)},
      {"PNG with a bad IDAT CRC", png_bad_crc},
      {"PNG with an unknown colour type", png_bad_ihdr},
      {"PNG of zero width", png_zero},
      {"PNG declaring 30000 x 30000", ForgedHugePng(png, 30000, 30000)},
      {"PNG declaring 2^31-1 x 2^31-1", ForgedHugePng(png, 0x7FFFFFFF, 0x7FFFFFFF)},
      {"PNG declaring 70000 x 1", ForgedHugePng(png, 70000, 1)},
      {"JPEG markers alone", {0xFF, 0xD8, 0xFF, 0xD9}},
      {"JPEG cut in half", Bytes(jpg.begin(), jpg.begin() + jpg.size() / 2)},
      {"JPEG cut before the scan", Bytes(jpg.begin(), jpg.begin() + 200)},
      {"JPEG declaring 65000 x 65000", ForgedHugeJpeg(jpg, 65000)},
      // Within the pixel limit: rejected when its data runs out, after only
      // the rows it really held were allocated.
      {"JPEG declaring 30000 x 30000", ForgedHugeJpeg(jpg, 30000)},
      {"neither format", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    wic::DecodedFrame frame;
    // A non-zero width beforehand shows that a failed decode resets the frame and does not merely
    // leave it alone.
    frame.width = 99;
    const wic::Status st = wic::DecodeFirstFrame(c.bytes.data(), c.bytes.size(), &frame);
    EXPECT_FALSE(st.ok()) << c.name;
    EXPECT_FALSE(st.detail.empty()) << c.name;
    EXPECT_TRUE(frame.pixels.empty()) << c.name;
    EXPECT_EQ(frame.width, 0u) << c.name;
    EXPECT_EQ(frame.height, 0u) << c.name;
  }
  // A JPEG whose scan data is garbage may decode (libjpeg resynchronises) but
  // must not crash or give a frame of another size.
  wic::DecodedFrame frame;
  if (wic::DecodeFirstFrame(jpg_garbage_tail.data(), jpg_garbage_tail.size(), &frame).ok()) {
    EXPECT_EQ(frame.pixels.size(), std::size_t{w} * h * 4);
  }
  // The pixel bound is judged on the header: one row over 2^30 pixels is too
  // large, 2^30 itself only runs out of data.
  const Bytes over_bound = ForgedHugePng(png, 32769, 32768);
  // 32768 x 32768 is exactly 2^30, and a width of 32769 adds 32768 pixels. The differing error
  // codes show which check stopped each file.
  const Bytes at_bound = ForgedHugePng(png, 32768, 32768);
  EXPECT_EQ(wic::DecodeFirstFrame(over_bound.data(), over_bound.size(), &frame).error, wic::Error::kTooLarge);
  EXPECT_EQ(wic::DecodeFirstFrame(at_bound.data(), at_bound.size(), &frame).error, wic::Error::kCorrupt);
  EXPECT_EQ(wic::DecodeFirstFrame(png.data(), 0, &frame).error, wic::Error::kInvalidArgument);
  EXPECT_EQ(wic::DecodeFirstFrame(nullptr, 10, &frame).error, wic::Error::kInvalidArgument);
}

TEST(WicFile, WrittenPngPassesPngcheckAndDecodesFromTheFile) {
  const std::uint32_t w = 9, h = 4;
  const Bytes px = Gradient(w, h, w * 4, /*opaque=*/false);
  const std::filesystem::path path = TempPath("out.png");
  ASSERT_TRUE(wic::WritePngFile(path, {.pixels = px.data(), .width = w, .height = h, .stride = w * 4}).ok());
  wic::DecodedFrame frame;
  ASSERT_TRUE(wic::DecodeFirstFrameFromFile(path, &frame).ok());
  EXPECT_EQ(frame.width, w);
  EXPECT_EQ(frame.height, h);
  // The round trip has already been checked here, so a missing tool only skips the outside
  // validation. GTEST_SKIP returns from the test, hence the file is removed before it.
  if (std::system("command -v pngcheck >/dev/null 2>&1") != 0) {
    std::filesystem::remove(path);
    GTEST_SKIP() << "pngcheck is not installed; the written file was not validated";
  }
  // The single quotes keep a temporary directory with spaces in its name as one shell argument.
  const std::string command = "pngcheck -q '" + path.string() + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << "pngcheck rejected " << path;
  std::filesystem::remove(path);
}

TEST(WicFile, FileErrorsKeepTheirCause) {
  wic::DecodedFrame frame;
  const wic::Status missing = wic::DecodeFirstFrameFromFile(TempPath("missing.png"), &frame);
  EXPECT_EQ(missing.error, wic::Error::kIo);
  EXPECT_EQ(missing.system_error, ENOENT);
  const std::uint8_t px[4] = {1, 2, 3, 4};
  // The slashes make the prefixed name a chain of directories that do not exist, so the open fails
  // with ENOENT.
  const wic::Status unwritable = wic::WritePngFile(TempPath("no/such/dir/x.png"),
                                                   {.pixels = px, .width = 1, .height = 1, .stride = 4});
  EXPECT_EQ(unwritable.error, wic::Error::kIo);
  EXPECT_EQ(unwritable.system_error, ENOENT);
  // The file is opened first; an image that cannot be encoded leaves none.
  const std::filesystem::path unencodable = TempPath("unencodable.png");
  // The directory is writable and only the null pixels are at fault, so this reaches the clean-up
  // after a successful open.
  EXPECT_FALSE(wic::WritePngFile(unencodable, {.pixels = nullptr, .width = 1, .height = 1, .stride = 4}).ok());
  EXPECT_FALSE(std::filesystem::exists(unencodable));
}

}  // namespace
