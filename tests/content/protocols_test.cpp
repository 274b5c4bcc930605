// The protocol tickets hold to the published standards, byte for byte: what
// each reference sends or delivers on every test of its deck is worked out
// here a second way, from the bytes the test feeds the card: NMEA sentences
// and their XOR checksums, Modbus RTU requests with CRC-16/MODBUS, XMODEM
// blocks with their numbers, complements, fill and sums, and the town hall's
// session of numbered house frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "card/json/json.h"
#include "card/tickets/mission.h"
#include "tests/content/content_fixture.h"

namespace tb::content_check {
namespace {

using ByteList = std::vector<std::uint8_t>;

constexpr std::uint8_t kSoh = 0x01;
constexpr std::uint8_t kEot = 0x04;
constexpr std::uint8_t kEnq = 0x05;
constexpr std::uint8_t kSub = 0x1A;
constexpr std::size_t kBlock = 16;
constexpr std::size_t kLongestSentence = 40;  // characters between the $ and the *

ByteList Text(std::string_view text) { return ByteList(text.begin(), text.end()); }

std::uint8_t NmeaChecksum(const ByteList& body) {
  std::uint8_t sum = 0;
  for (std::uint8_t b : body) sum = static_cast<std::uint8_t>(sum ^ b);
  return sum;
}

ByteList HexPair(std::uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {static_cast<std::uint8_t>(kDigits[value >> 4]), static_cast<std::uint8_t>(kDigits[value & 15])};
}

// CRC-16/MODBUS: reflected polynomial $A001, start $FFFF, no final XOR.
std::uint16_t ModbusCrc(const ByteList& bytes) {
  std::uint16_t crc = 0xFFFF;
  for (std::uint8_t b : bytes) {
    crc = static_cast<std::uint16_t>(crc ^ b);
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<std::uint16_t>((crc & 1) != 0 ? (crc >> 1) ^ 0xA001 : crc >> 1);
  }
  return crc;
}

// The file cut into blocks of 16, the last filled up with SUB.
std::vector<ByteList> Blocks(const ByteList& file) {
  std::vector<ByteList> blocks;
  for (std::size_t at = 0; at < file.size(); at += kBlock) {
    ByteList block(file.begin() + static_cast<std::ptrdiff_t>(at),
                   file.begin() + static_cast<std::ptrdiff_t>(std::min(at + kBlock, file.size())));
    block.resize(kBlock, kSub);
    blocks.push_back(block);
  }
  return blocks;
}

ByteList XmodemPacket(std::uint8_t number, const ByteList& data) {
  ByteList packet = {kSoh, number, static_cast<std::uint8_t>(255 - number)};
  std::uint8_t sum = 0;
  for (std::uint8_t b : data) sum = static_cast<std::uint8_t>(sum + b);
  packet.insert(packet.end(), data.begin(), data.end());
  packet.push_back(sum);
  return packet;
}

std::vector<std::string> PeerPlan(const MissionTest& test) {
  std::vector<std::string> plan;
  const JsonValue& steps = test.peer.Get("plan");
  for (std::size_t i = 0; i < steps.Size(); ++i) plan.push_back(steps.At(i).AsString());
  return plan;
}

TEST(ContentProtocols, HelpersMatchPublishedValues) {
  EXPECT_EQ(NmeaChecksum(Text("GPGLL,4916.45,N,12311.12,W,225444,A")), 0x31);
  EXPECT_EQ(ModbusCrc(Text("123456789")), 0x4B37);
  EXPECT_EQ(ModbusCrc({0x11, 0x03, 0x00, 0x6B, 0x00, 0x03}), 0x8776);
    const ByteList hello = XmodemPacket(1, Blocks(Text("HELLO"))[0]);
  EXPECT_EQ(hello.size(), kBlock + 4);
  EXPECT_EQ(hello.back(), 0x92);
}

// For a ticket that sends each host message but an empty one in its own
// wrapping: what the reference sent on every test, against `wrap` applied to
// the messages in turn.
template <typename Wrap>
void ExpectEachMessageWrapped(const char* id, Wrap wrap) {
  const Mission& ticket = LoadedTicket(id);
  ASSERT_EQ(ticket.reference_runs.size(), ticket.tests.size());
  for (std::size_t t = 0; t < ticket.tests.size(); ++t) {
    SCOPED_TRACE(ticket.tests[t].name);
    ByteList expected;
    for (const HostMessage& message : ticket.tests[t].host) {
      if (message.bytes.empty()) continue;
      const ByteList wrapped = wrap(message.bytes);
      expected.insert(expected.end(), wrapped.begin(), wrapped.end());
    }
    EXPECT_EQ(LoggedBytes(ticket.reference_runs[t].tx), expected);
  }
}

// Each reading goes out as $, body, *, checksum, CR LF.
TEST(ContentProtocols, NmeaSentencesCarryTheirChecksums) {
  ExpectEachMessageWrapped("7-01-nmea", [](const ByteList& body) {
    ByteList sentence = {'$'};
    sentence.insert(sentence.end(), body.begin(), body.end());
    sentence.push_back('*');
    const ByteList digits = HexPair(NmeaChecksum(body));
    sentence.insert(sentence.end(), digits.begin(), digits.end());
    sentence.insert(sentence.end(), {'\r', '\n'});
    return sentence;
  });
}

// Only sentences of at most 40 characters whose two digits match the XOR of
// their body and are followed at once by the carriage return reach the host;
// a $ starts over, a line end before the * drops the sentence. Checked on the
// shipping deck and on the stress deck, which puts every byte with a meaning
// in every place of a sentence.
void ExpectOnlySoundSentences(const Mission& deck) {
  ASSERT_EQ(deck.reference_runs.size(), deck.tests.size());
  for (std::size_t t = 0; t < deck.tests.size(); ++t) {
    SCOPED_TRACE(deck.tests[t].name);
    ByteList line;
    for (const ScriptStep& step : deck.tests[t].rx) line.insert(line.end(), step.bytes.begin(), step.bytes.end());
    ByteList expected;
    std::size_t sound = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '$') continue;
      std::size_t end = i + 1;
      while (end < line.size() && line[end] != '$' && line[end] != '*' && line[end] != '\r') ++end;
      if (end + 3 >= line.size() || line[end] != '*') continue;  // the next $ is met by the loop
      if (end - i - 1 > kLongestSentence) continue;
      const ByteList body(line.begin() + static_cast<std::ptrdiff_t>(i + 1),
                          line.begin() + static_cast<std::ptrdiff_t>(end));
      const ByteList digits = HexPair(NmeaChecksum(body));
      if (line[end + 1] == digits[0] && line[end + 2] == digits[1] && line[end + 3] == '\r') {
        expected.insert(expected.end(), body.begin(), body.end());
        expected.push_back('\r');
        ++sound;
      }
    }
    EXPECT_GT(sound, 0u);
    EXPECT_EQ(LoggedBytes(deck.reference_runs[t].host), expected);
  }
}

TEST(ContentProtocols, NmeaCheckPassesOnlySoundSentences) {
  ExpectOnlySoundSentences(LoadedTicket("7-02-nmea-check"));
  ExpectOnlySoundSentences(LoadedStressDeck("7-02-nmea-check"));
}

// Each request goes out as it is, then its CRC low byte first; a lone byte,
// shorter than an address and a function, sends nothing.
TEST(ContentProtocols, ModbusRequestsCarryTheirCrc) {
  ExpectEachMessageWrapped("7-03-modbus", [](const ByteList& request) {
    if (request.size() < 2) return ByteList{};
    ByteList frame = request;
    const std::uint16_t crc = ModbusCrc(request);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
  });
}

// The log in numbered blocks, each sent again for every damaged copy the
// receiver NAKed, then the EOT twice: the receiver refuses the first.
TEST(ContentProtocols, XmodemSenderSendsTheLogInBlocks) {
  const Mission& ticket = LoadedTicket("7-04-xmodem-send");
  ASSERT_EQ(ticket.reference_runs.size(), ticket.tests.size());
  for (std::size_t t = 0; t < ticket.tests.size(); ++t) {
    const MissionTest& test = ticket.tests[t];
    SCOPED_TRACE(test.name);
    ASSERT_EQ(test.host.size(), 1u);
    const std::vector<std::string> plan = PeerPlan(test);
    std::size_t step = 0;
    ByteList expected;
    std::uint8_t number = 1;
    for (const ByteList& block : Blocks(test.host[0].bytes)) {
      const ByteList packet = XmodemPacket(number++, block);
      bool damaged = true;
      while (damaged) {
        expected.insert(expected.end(), packet.begin(), packet.end());
        damaged = step < plan.size() && plan[step] == "garble";
        ++step;
      }
    }
    expected.insert(expected.end(), {kEot, kEot});
    EXPECT_EQ(LoggedBytes(ticket.reference_runs[t].tx), expected);
  }
}

// The host gets the file once, in whole blocks with their fill, however
// often the logger sends a block.
TEST(ContentProtocols, XmodemReceiverHandsOverEachBlockOnce) {
  const Mission& ticket = LoadedTicket("7-05-xmodem-receive");
  ASSERT_EQ(ticket.reference_runs.size(), ticket.tests.size());
  for (std::size_t t = 0; t < ticket.tests.size(); ++t) {
    SCOPED_TRACE(ticket.tests[t].name);
    ByteList file;
    for (const ByteList& frame : ticket.tests[t].frames) file.insert(file.end(), frame.begin(), frame.end());
    ByteList expected;
    for (const ByteList& block : Blocks(file)) expected.insert(expected.end(), block.begin(), block.end());
    EXPECT_EQ(LoggedBytes(ticket.reference_runs[t].host), expected);
  }
}

// Every frame of the town hall's sessions is a sound house frame; within a
// session the first frame carries bit 0, a new frame flips it and a resend
// keeps it, so the frames whose bit changed are exactly the readings, in order.
TEST(ContentProtocols, FullSessionNumbersItsFrames) {
  const Mission& ticket = LoadedTicket("7-06-last-call");
  ASSERT_EQ(ticket.reference_runs.size(), ticket.tests.size());
  for (std::size_t t = 0; t < ticket.tests.size(); ++t) {
    SCOPED_TRACE(ticket.tests[t].name);
    const ByteList sent = LoggedBytes(ticket.reference_runs[t].tx);
    std::vector<ByteList> readings;
    std::size_t sessions = 0;
    int last_bit = -1;
    for (std::size_t at = 0; at < sent.size();) {
      if (sent[at] == kEnq || sent[at] == kEot) {
        if (sent[at] == kEnq) ++sessions;
        last_bit = -1;
        ++at;
        continue;
      }
      ASSERT_EQ(sent[at], 0xC1) << "byte " << at;
      ASSERT_LT(at + 2, sent.size());
      const std::size_t length = sent[at + 1];
      const std::size_t end = at + 3 + length + 2;
      ASSERT_LE(end, sent.size());
      const ByteList frame(sent.begin() + static_cast<std::ptrdiff_t>(at), sent.begin() + static_cast<std::ptrdiff_t>(end));
      EXPECT_EQ(HouseCrc(frame, 0, frame.size()), 0) << "frame at byte " << at;
      const int bit = frame[2];
      if (last_bit == -1) {
        EXPECT_EQ(bit, 0) << "the first frame of a session at byte " << at;
      }
      if (bit != last_bit) readings.emplace_back(frame.begin() + 3, frame.end() - 2);
      last_bit = bit;
      at = end;
    }
    std::vector<ByteList> expected;
    for (const HostMessage& message : ticket.tests[t].host) {
      if (!message.bytes.empty()) expected.push_back(message.bytes);
    }
    EXPECT_EQ(readings, expected);
    EXPECT_GT(sessions, 0u);
  }
}

}  // namespace
}  // namespace tb::content_check
