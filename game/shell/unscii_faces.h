// The two pixel-font faces derived at start-up from the embedded "unscii"
// TrueType file: "unscii 16" without its line gap, and "unscii 18" with
// glyphs nine font pixels wide and one font pixel more above and below, so
// that a character fills a 9 by 18 cell at an em size of 16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Vesk {

enum class UnsciiFace : std::uint8_t {
  Sixteen,   // "unscii 16": the line gaps removed
  Eighteen,  // "unscii 18": wider advances, taller line, names with "18"
};

// A rewritten copy of the TrueType file `data` (`size` bytes) for `face`,
// with every table checksum and the file's checksum adjustment recomputed.
// Empty when the file cannot be rewritten: shorter than its header, a table
// record or table outside the file, "head", "hhea" or "OS/2" missing or
// short; for the 18 face also a unitsPerEm other than 64, no "hmtx" or
// "name", too few horizontal metrics, or no "16" in the names to change.
std::vector<std::uint8_t> RewriteUnsciiFont(const std::uint8_t* data, std::size_t size, UnsciiFace face);

// The TrueType checksum of `length` bytes from `start`: the sum modulo 2^32
// of the big-endian 32-bit words, a last partial word padded with zero
// bytes; bytes past the end of the buffer count as 0.
std::uint32_t TrueTypeChecksum(const std::uint8_t* data, std::size_t size, std::uint64_t start,
                               std::uint64_t length);

}  // namespace Vesk
