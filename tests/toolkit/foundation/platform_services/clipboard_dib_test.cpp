// Tests of the clipboard bitmap checks and the BMP file header.
#include "toolkit/foundation/platform_services/clipboard_dib.h"

#include <sys/mman.h>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The defaults describe a plain 2x2 image of 24 bits, so a row names just what differs. Two pixels
// take 6 bytes, padded to 8 per row, which makes 16 bytes of pixels. The block size has no usable
// default and is set by each row.
struct DibSpec {
  std::uint32_t headerSize = 40;
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::uint16_t planes = 1;
  std::uint16_t bits = 24;
  std::uint32_t compression = 0;
  std::uint32_t coloursUsed = 0;
  std::uint32_t profileOffset = 0;
  std::uint32_t profileSize = 0;
  std::size_t blockSize = 0;
};

// Stores the value low byte first, as the bitmap header needs. There is no bounds check: the block
// must reach at least four bytes past `at`.
void Put32(std::vector<std::uint8_t>& block, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) block[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> MakeDib(const DibSpec& spec) {
  std::vector<std::uint8_t> block(spec.blockSize);
  // The pattern makes misplaced bytes visible when the output is compared with the block. Header
  // fields that the spec does not name keep it as well.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
  Put32(block, 0, spec.headerSize);
  Put32(block, 4, static_cast<std::uint32_t>(spec.width));
  Put32(block, 8, static_cast<std::uint32_t>(spec.height));
  block[12] = static_cast<std::uint8_t>(spec.planes);
  block[13] = 0;
  block[14] = static_cast<std::uint8_t>(spec.bits);
  block[15] = 0;
  Put32(block, 16, spec.compression);
  Put32(block, 32, spec.coloursUsed);
  // The profile fields end at byte 120, so shorter blocks have no room for them. In a long block
  // with a 40-byte header the two writes land in the palette, which does no harm there.
  if (block.size() >= 120) {
    Put32(block, 112, spec.profileOffset);
    Put32(block, 116, spec.profileSize);
  }
  return block;
}

// The reverse of Put32, low byte first, so the checks do not depend on the byte order of the host.
std::uint32_t Get32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

TEST(ClipboardDib, AcceptedBlocksGetAFileHeaderWithThePixelOffset) {
  // The expected offset is header plus masks plus palette, counted within the block. With no
  // colour count, 8 bits mean 256 entries of 4 bytes, hence 40 + 1024; a count of 3 gives 40 + 12.
  // Masks add 12 or 16 bytes behind a 40-byte header, but lie inside the larger ones. A profile
  // moves the pixels only if it stands before them: at 124 with 20 bytes they start at 144, while
  // a profile at 140 lies behind the rows.
  const struct {
    const char* name;
    DibSpec spec;
    std::uint32_t pixelOffset;
  } cases[] = {
      {"24-bit 2x2", {.blockSize = 40 + 16}, 40},
      {"top-down", {.height = -2, .blockSize = 40 + 16}, 40},
      {"8-bit full palette", {.bits = 8, .blockSize = 40 + 1024 + 8}, 40 + 1024},
      {"1-bit two colours", {.bits = 1, .blockSize = 40 + 8 + 8}, 48},
      {"4-bit sixteen colours", {.bits = 4, .blockSize = 40 + 64 + 8}, 104},
      {"8-bit 3 colours", {.bits = 8, .coloursUsed = 3, .blockSize = 40 + 12 + 8}, 52},
      {"masks after 40", {.bits = 32, .compression = 3, .blockSize = 40 + 12 + 16}, 52},
      {"alpha masks after 40", {.bits = 16, .compression = 6, .blockSize = 40 + 16 + 8}, 56},
      {"52-byte header, masks inside", {.headerSize = 52, .bits = 32, .compression = 3, .blockSize = 52 + 16}, 52},
      {"56-byte header, alpha mask inside", {.headerSize = 56, .bits = 32, .compression = 6, .blockSize = 56 + 16}, 56},
      {"v4 masks inside", {.headerSize = 108, .bits = 32, .compression = 3, .blockSize = 108 + 16}, 108},
      {"v5 profile between", {.headerSize = 124, .bits = 32, .profileOffset = 124, .profileSize = 20,
                              .blockSize = 124 + 20 + 16}, 144},
      {"v5 profile after rows", {.headerSize = 124, .bits = 32, .profileOffset = 140, .profileSize = 20,
                                 .blockSize = 124 + 16 + 20}, 124},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> block = MakeDib(c.spec);
    const std::vector<std::uint8_t> file = vx::platform::DecodeClipboardDib(block);
    ASSERT_EQ(file.size(), block.size() + 14) << c.name;
    EXPECT_EQ(file[0], 'B') << c.name;
    EXPECT_EQ(file[1], 'M') << c.name;
    EXPECT_EQ(Get32(file, 2), block.size() + 14) << c.name;
    EXPECT_EQ(Get32(file, 6), 0u) << c.name;
    // The file header is 14 bytes long and its offset field counts from the start of the file, so
    // the offset within the block grows by 14.
    EXPECT_EQ(Get32(file, 10), c.pixelOffset + 14) << c.name;
    EXPECT_EQ(0, std::memcmp(file.data() + 14, block.data(), block.size())) << c.name;
  }
  EXPECT_EQ(vx::platform::DecodeClipboardDib(MakeDib({.blockSize = 56})).size(), 70u);
}

TEST(ClipboardDib, MalformedBlocksAreRejected) {
  // Several rows aim at arithmetic. The minimum height can't be negated in 32 bits. A width of -31
  // at 1 bit rounds to rows of zero bytes, so a size check alone would let it through. For the
  // huge colour count, four times 0xFFFFFFFF plus 40 wraps to 36 in 32 bits, which would seem to
  // fit. The rows that are one byte short pair with accepted blocks of 56 bytes, fixing the exact
  // limit.
  const struct {
    const char* name;
    DibSpec spec;
  } cases[] = {
      {"rows one byte short", {.blockSize = 40 + 15}},
      {"top-down one byte short", {.height = -2, .blockSize = 40 + 15}},
      {"core header", {.headerSize = 12, .blockSize = 56}},
      {"header larger than block", {.headerSize = 124, .blockSize = 60}},
      {"run-length", {.bits = 8, .compression = 1, .blockSize = 40 + 1024 + 8}},
      {"masks with 24 bits", {.bits = 24, .compression = 3, .blockSize = 40 + 12 + 16}},
      {"png inside", {.bits = 32, .compression = 5, .blockSize = 56}},
      {"height zero", {.height = 0, .blockSize = 56}},
      {"height minimum", {.height = INT32_MIN, .blockSize = 56}},
      {"width zero", {.width = 0, .blockSize = 56}},
      {"width negative", {.width = -2, .blockSize = 56}},
      {"width negative, rows of no bytes", {.width = -31, .bits = 1, .blockSize = 56}},
      {"two planes", {.planes = 2, .blockSize = 56}},
      {"2 bits", {.bits = 2, .blockSize = 40 + 16 + 8}},
      {"palette past the end", {.bits = 8, .blockSize = 40 + 1023}},
      {"huge colours used", {.bits = 32, .coloursUsed = 0xFFFFFFFFu, .blockSize = 56}},
      {"rows overflow 32 bits", {.width = 0x7FFFFFFF, .height = 0x7FFFFFFF, .bits = 32, .blockSize = 56}},
      {"profile past the end", {.headerSize = 124, .bits = 32, .profileOffset = 124,
                                .profileSize = 0xFFFFFF00u, .blockSize = 124 + 16}},
      {"shorter than a header", {.blockSize = 39}},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> block;
    if (c.spec.blockSize >= 40) {
      block = MakeDib(c.spec);
    } else {
      block.assign(c.spec.blockSize, 0);
    }
    // Rejection is an empty result; the function gives no reason.
    EXPECT_TRUE(vx::platform::DecodeClipboardDib(block).empty()) << c.name;
  }
}

// A block whose file would pass 512 MiB is refused before anything is read
// or copied. The pages are reserved, not touched.
TEST(ClipboardDib, BlockOverTheFileCapIsRejected) {
  // With the 14 header bytes the file would come to 536870913 bytes, one more than the cap allows.
  const std::size_t size = 536870912 - 14 + 1;
  void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  // The copied header describes a valid 2x2 image and the untouched pages read as zero, so the
  // size is the one ground for refusal. Writing 40 bytes also keeps the test from using half a
  // gigabyte of memory.
  const std::vector<std::uint8_t> header = MakeDib({.blockSize = 40});
  std::memcpy(pages, header.data(), header.size());
  EXPECT_TRUE(vx::platform::DecodeClipboardDib({static_cast<const std::uint8_t*>(pages), size}).empty());
  munmap(pages, size);
}

}  // namespace
