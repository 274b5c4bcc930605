// The encoding tickets hold to the published forms, byte for byte: what each
// reference sends or delivers on every test of its deck is worked out here a
// second way, straight from the bytes the test feeds the card (SLIP as its
// original definition has it, run-length pairs, fragments in house frames
// with an independently computed CRC), and the two must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "card/json/json.h"
#include "card/tickets/mission.h"
#include "tests/content/content_fixture.h"

namespace tb::content_check {
namespace {

using ByteList = std::vector<std::uint8_t>;

constexpr std::uint8_t kEnd = 0xC0;
constexpr std::uint8_t kEsc = 0xDB;
constexpr std::uint8_t kEscEnd = 0xDC;
constexpr std::uint8_t kEscEsc = 0xDD;

TEST(ContentEncoding, CrcHelperMatchesTheCheckValue) {
  const ByteList digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(HouseCrc(digits, 0, digits.size()), 0x29B1);
}

// One END to flush the line, then each packet escaped and closed by END.
TEST(ContentEncoding, SlipEncoderSendsEachPacketAsSlip) {
  const Mission& ticket = LoadedTicket("6-01-slip-encode");
  ASSERT_EQ(ticket.reference_runs.size(), ticket.tests.size());
  for (std::size_t t = 0; t < ticket.tests.size(); ++t) {
    SCOPED_TRACE(ticket.tests[t].name);
    ByteList expected = {kEnd};
    for (const HostMessage& packet : ticket.tests[t].host) {
      for (std::uint8_t b : packet.bytes) {
        if (b == kEnd) {
          expected.insert(expected.end(), {kEsc, kEscEnd});
        } else if (b == kEsc) {
          expected.insert(expected.end(), {kEsc, kEscEsc});
        } else {
          expected.push_back(b);
        }
      }
      expected.push_back(kEnd);
    }
    EXPECT_EQ(LoggedBytes(ticket.reference_runs[t].tx), expected);
  }
}

// Every packet that holds data is delivered decoded, then its length; an
// ESC before any other byte keeps that byte, as the original receiver does.
TEST(ContentEncoding, SlipDecoderDeliversEachPacketAndItsLength) {
  const Mission& ticket = LoadedTicket("6-02-slip-decode");
  ASSERT_EQ(ticket.reference_runs.size(), ticket.tests.size());
  for (std::size_t t = 0; t < ticket.tests.size(); ++t) {
    SCOPED_TRACE(ticket.tests[t].name);
    ByteList line;
    for (const ScriptStep& step : ticket.tests[t].rx) line.insert(line.end(), step.bytes.begin(), step.bytes.end());
    ByteList expected;
    ByteList packet;
    for (std::size_t i = 0; i < line.size(); ++i) {
      std::uint8_t b = line[i];
      if (b == kEnd) {
        if (!packet.empty()) {
          expected.insert(expected.end(), packet.begin(), packet.end());
          expected.push_back(static_cast<std::uint8_t>(packet.size()));
        }
        packet.clear();
        continue;
      }
      if (b == kEsc && i + 1 < line.size()) {
        b = line[++i];
        if (b == kEscEnd) b = kEnd;
        else if (b == kEscEsc) b = kEsc;
      }
      packet.push_back(b);
    }
    EXPECT_EQ(LoggedBytes(ticket.reference_runs[t].host), expected);
  }
}

// Count and byte pairs that unpack to the host's lines less the blank paper
// ($FF) at their ends, each line closed by a count of 0; two runs of one
// byte stand side by side only after a full 255.
TEST(ContentEncoding, RunLengthPairsUnpackToTheLines) {
  const Mission& ticket = LoadedTicket("6-03-run-length");
  ASSERT_EQ(ticket.reference_runs.size(), ticket.tests.size());
  for (std::size_t t = 0; t < ticket.tests.size(); ++t) {
    SCOPED_TRACE(ticket.tests[t].name);
    const ByteList sent = LoggedBytes(ticket.reference_runs[t].tx);
    std::size_t at = 0;
    for (const HostMessage& message : ticket.tests[t].host) {
      ByteList unpacked;
      int last_count = 0;
      int last_byte = -1;
      while (at < sent.size() && sent[at] != 0) {
        ASSERT_LT(at + 1, sent.size());
        const std::uint8_t count = sent[at];
        const std::uint8_t byte = sent[at + 1];
        if (byte == last_byte) {
          EXPECT_EQ(last_count, 255) << "a run split early at byte " << at;
        }
        unpacked.insert(unpacked.end(), count, byte);
        last_count = count;
        last_byte = byte;
        at += 2;
      }
      ASSERT_LT(at, sent.size()) << "a line without its closing 0";
      ++at;
      ByteList line = message.bytes;
      while (!line.empty() && line.back() == 0xFF) line.pop_back();
      EXPECT_EQ(unpacked, line);
    }
    EXPECT_EQ(at, sent.size());
  }
}

// House frames with a flag byte: at most 8 bytes each, a sound CRC, flag 1
// until the last fragment of a message. Tests whose far end refuses frames
// see resends and are left to the deck itself.
TEST(ContentEncoding, FragmentsRebuildEachMessage) {
  const Mission& ticket = LoadedTicket("6-06-fragments");
  ASSERT_EQ(ticket.reference_runs.size(), ticket.tests.size());
  std::size_t checked = 0;
  for (std::size_t t = 0; t < ticket.tests.size(); ++t) {
    if (ticket.tests[t].peer.Has("plan")) continue;
    SCOPED_TRACE(ticket.tests[t].name);
    ++checked;
    const ByteList sent = LoggedBytes(ticket.reference_runs[t].tx);
    std::size_t at = 0;
    for (const HostMessage& message : ticket.tests[t].host) {
      ByteList rebuilt;
      bool more = true;
      while (more) {
        ASSERT_LE(at + 5, sent.size());
        EXPECT_EQ(sent[at], 0xC1);
        const std::size_t length = sent[at + 1];
        const std::uint8_t flag = sent[at + 2];
        EXPECT_LE(length, 8u);
        EXPECT_TRUE(flag == 0 || flag == 1);
        ASSERT_LE(at + 5 + length, sent.size());
        const std::uint16_t crc = HouseCrc(sent, at, 3 + length);
        EXPECT_EQ(sent[at + 3 + length], crc >> 8);
        EXPECT_EQ(sent[at + 4 + length], crc & 0xFF);
        rebuilt.insert(rebuilt.end(), sent.begin() + static_cast<std::ptrdiff_t>(at + 3),
                       sent.begin() + static_cast<std::ptrdiff_t>(at + 3 + length));
        if (flag == 1) {
          EXPECT_EQ(length, 8u) << "only a full fragment has more after it";
        }
        more = flag == 1;
        at += 5 + length;
      }
      EXPECT_EQ(rebuilt, message.bytes);
    }
    EXPECT_EQ(at, sent.size());
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace
}  // namespace tb::content_check
