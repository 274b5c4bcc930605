// Checks of a clipboard bitmap block and the BMP file header written before it.
#include "toolkit/foundation/platform_services/clipboard_dib.h"

#include <algorithm>

namespace vx::platform {
namespace {

// Turns a raw bitmap block into a complete BMP file. DecodeClipboardDib reads the header fields
// low byte first, works out where the pixels begin and how many bytes they need, then copies the
// block behind a new header. Every failed check returns an empty vector, and nothing is allocated
// until the last check has passed.
constexpr std::uint64_t kFileHeaderSize = 14;
constexpr std::uint64_t kMaxFileSize = 536870912;  // 512 MiB

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}
void WriteU32(std::uint8_t* out, std::uint64_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

std::vector<std::uint8_t> DecodeClipboardDib(std::span<const std::uint8_t> block) {
  const std::uint64_t size = block.size();
  // The readers check no bounds, so the 40-byte minimum is what covers the fixed fields read
  // below.
  if (size < 40 || size > kMaxFileSize - kFileHeaderSize) return {};
  const std::uint32_t headerSize = ReadU32(block, 0);
  const bool knownHeader = headerSize == 40 || headerSize == 52 || headerSize == 56 ||
                           headerSize == 108 || headerSize == 124;
  if (!knownHeader || headerSize > size) return {};
  const auto width = static_cast<std::int32_t>(ReadU32(block, 4));
  const auto height = static_cast<std::int32_t>(ReadU32(block, 8));
  const std::uint16_t planes = ReadU16(block, 12);
  const std::uint16_t bits = ReadU16(block, 14);
  const std::uint32_t compression = ReadU32(block, 16);
  const std::uint32_t coloursUsed = ReadU32(block, 32);
  if (planes != 1 || width <= 0) return {};
  if (height == 0 || height == INT32_MIN) return {};
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return {};
  const bool masks = compression == 3 || compression == 6;
  if (compression != 0 && !(masks && (bits == 16 || bits == 32))) return {};

  // A zero count at 8 bits or fewer means a full palette: 8 bits give 256 entries, so a 40-byte
  // header puts the pixels at 40 + 1024 = 1064.
  std::uint64_t entries = coloursUsed;
  if (entries == 0 && bits <= 8) entries = std::uint64_t{1} << bits;
  std::uint64_t pixelOffset = headerSize + 4 * entries;
  if (headerSize == 40 && compression == 3) pixelOffset += 12;
  if (headerSize == 40 && compression == 6) pixelOffset += 16;
  // A colour profile lying directly before the pixels moves them back by its size.
  if (headerSize == 124 && ReadU32(block, 112) == pixelOffset) pixelOffset += ReadU32(block, 116);
  if (pixelOffset > size) return {};
  // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, and (120 + 31) / 32 * 4 = 16.
  const std::uint64_t stride = (static_cast<std::uint64_t>(bits) * static_cast<std::uint64_t>(width) + 31) / 32 * 4;
  const std::uint64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
  // The subtraction cannot wrap, because pixelOffset was checked against size above.
  if (rows * stride > size - pixelOffset) return {};

  std::vector<std::uint8_t> file(size + kFileHeaderSize);
  file[0] = 'B';
  file[1] = 'M';
  WriteU32(&file[2], size + kFileHeaderSize);
  WriteU32(&file[6], 0);
  WriteU32(&file[10], pixelOffset + kFileHeaderSize);
  std::copy(block.begin(), block.end(), file.begin() + kFileHeaderSize);
  return file;
}

}  // namespace vx::platform
