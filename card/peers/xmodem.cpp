/*
 * Cuts a file's bytes into equal blocks and frames one block as a packet; both functions are
 * stateless and return new vectors.
 */
#include "card/peers/xmodem.h"

#include <algorithm>

#include "card/run/frame_codec.h"

namespace tb {

std::vector<std::uint8_t> BuildXmodemPacket(std::uint8_t number, const std::vector<std::uint8_t>& data) {
  std::vector<std::uint8_t> packet;
  packet.reserve(data.size() + kXmodemOverhead);
  packet.push_back(kXmodemSoh);
  packet.push_back(number);
  // Block 1 carries 254 here; the receiving peer refuses a packet whose pair does not match.
  packet.push_back(static_cast<std::uint8_t>(255 - number));
  packet.insert(packet.end(), data.begin(), data.end());
  packet.push_back(Sum8(data));
  return packet;
}

std::vector<std::vector<std::uint8_t>> SplitIntoBlocks(const std::vector<std::uint8_t>& bytes, std::size_t size,
                                                       std::uint8_t fill) {
  // A zero size would divide by zero below.
  size = std::max<std::size_t>(size, 1);
  std::vector<std::vector<std::uint8_t>> blocks;
  blocks.reserve(bytes.size() / size + 1);
  for (std::size_t begin = 0, end = 0; begin < bytes.size(); begin = end) {
    // With 20 bytes and size 16, the pieces end at 16 and 20; the resize then adds 12 fill bytes.
    end = begin + std::min(size, bytes.size() - begin);
    std::vector<std::uint8_t>& block = blocks.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(begin),
                                                           bytes.begin() + static_cast<std::ptrdiff_t>(end));
    block.resize(size, fill);
  }
  return blocks;
}

}  // namespace tb
