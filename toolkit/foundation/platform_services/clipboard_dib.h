// Clipboard bitmaps (CF_DIB, CF_DIBV5) as BMP files: the block is checked and
// copied unchanged behind a 14-byte file header.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vx::platform {

// The BMP file of a device-independent bitmap block: an uncompressed or
// bit-field bitmap with a 40, 52, 56, 108 or 124-byte header whose rows fit
// in the block, at most 512 MiB as a file. Empty when the block is rejected.
std::vector<std::uint8_t> DecodeClipboardDib(std::span<const std::uint8_t> block);

}  // namespace vx::platform
