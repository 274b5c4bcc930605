// XMODEM in its checksum form, as the workbench's XMODEM peers speak it: the
// protocol bytes, the packet layout and the cutting of a file into blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tb {

inline constexpr std::uint8_t kXmodemSoh = 0x01;
inline constexpr std::uint8_t kXmodemEot = 0x04;
inline constexpr std::uint8_t kXmodemAck = 0x06;
inline constexpr std::uint8_t kXmodemNak = 0x15;
inline constexpr std::uint8_t kXmodemFill = 0x1A;  // fills up the last block of a file

// Bytes a packet adds around its data: SOH, number, complement, checksum.
inline constexpr std::size_t kXmodemOverhead = 4;

// SOH, the block number, 255 minus the number, the data, and the 8-bit sum
// of the data bytes alone.
std::vector<std::uint8_t> BuildXmodemPacket(std::uint8_t number, const std::vector<std::uint8_t>& data);

// Consecutive pieces of `size` bytes; a shorter last piece is filled up to
// `size` with `fill`. Empty input gives no blocks; a size of 0 counts as 1.
std::vector<std::vector<std::uint8_t>> SplitIntoBlocks(const std::vector<std::uint8_t>& bytes, std::size_t size,
                                                       std::uint8_t fill);

}  // namespace tb
