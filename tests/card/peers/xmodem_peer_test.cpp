/*
 * Tests the XMODEM packet helpers and two scripted peers: xmodem-rx, which receives from the card,
 * and xmodem-tx, which sends to it. The exact bytes of blocks and packets come first. RunCases
 * then feeds a peer card bytes at fixed ticks and compares its transmissions, notes, time windows
 * and finishing tick. Last, whole tickets run with small card programs, and with copies in which
 * one piece of text is replaced so that a given failure message results. Expected ticks build on
 * one another, so a changed delay, gap or instruction count shifts the later numbers of a case.
 */
#include "card/peers/xmodem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card/json/json.h"
#include "card/peers/peer.h"
#include "card/run/frame_codec.h"
#include "card/tickets/mission.h"
#include "tests/card/peers/peer_fixture.h"

namespace tb {
namespace {

using namespace testing;  // the peer fixture's helpers

// A packet is 01, the block number, 255 minus that number, the data, and the low byte of the
// data's sum. The number and its complement stay out of the sum; the garble_pair cases further
// down depend on that.
TEST(Xmodem, Packets) {
  const std::vector<Bytes> hello = SplitIntoBlocks(TextBytes("HELLO"), 16, kXmodemFill);
  // Has to be an ASSERT: with no block at all, hello[0] below would read past the end of the
  // vector.
  ASSERT_EQ(hello.size(), 1u);
  // The checksum covers the padding too: the five letters add up to 372 and the eleven 1A bytes to
  // 286, together 658 or 0x292, of which 92 is kept.
  EXPECT_EQ(HexBytes(BuildXmodemPacket(1, hello[0]), 64),
            "01 01 FE 48 45 4C 4C 4F 1A 1A 1A 1A 1A 1A 1A 1A 1A 1A 1A 92");
  // The highest number has the complement 00, and 80 + 90 = 0x110 shows the carry being cut off to
  // leave 10. The builder does not pad: two data bytes go out as two, so filling up is left to
  // SplitIntoBlocks.
  EXPECT_EQ(HexBytes(BuildXmodemPacket(255, Hex("80 90")), 64), "01 FF 00 80 90 10");
  EXPECT_EQ(HexBytes(BuildXmodemPacket(0, {}), 64), "01 00 FF 00");
}

// Only a short last block is padded. 20 bytes in blocks of 16 leave 4 over, which get 12 fill
// bytes; 8 bytes in blocks of 4 come out even and gain no extra block of padding; an empty file
// gives no block at all.
TEST(Xmodem, Blocks) {
  struct Case {
    std::size_t bytes;
    std::size_t size;
    std::vector<std::string> blocks;
  };
  const Case cases[] = {
      {20, 16, {"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", "10 11 12 13 1A 1A 1A 1A 1A 1A 1A 1A 1A 1A 1A 1A"}},
      {8, 4, {"00 01 02 03", "04 05 06 07"}},
      {0, 16, {}},
      {2, 0, {"00", "01"}},  // a size of 0 counts as 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes in blocks of " + std::to_string(c.size));
    Bytes file;
    // Each byte holds its own index, so a lost, repeated or swapped byte shows in the hex text.
    // The values stay distinct only up to 256 bytes.
    for (std::size_t i = 0; i < c.bytes; ++i) file.push_back(static_cast<std::uint8_t>(i));
    std::vector<std::string> blocks;
    for (const Bytes& block : SplitIntoBlocks(file, c.size, kXmodemFill)) blocks.push_back(HexBytes(block, 64));
    EXPECT_EQ(blocks, c.blocks);
  }
}

// Packets of 4 data bytes in these tests (the "block" option 4).
Bytes Packet(std::uint8_t number, const char* data) { return BuildXmodemPacket(number, TextBytes(data)); }

// Damages one byte of a finished packet without recomputing the checksum. The packet is taken by
// value, so the caller's copy stays intact for later use. The index is not checked and must lie
// inside the packet; with 4 data bytes, 2 is the complement, 3 to 6 are the data and 7 is the
// checksum.
Bytes WithByte(Bytes bytes, std::size_t index, std::uint8_t value) {
  bytes[index] = value;
  return bytes;
}

// One scripted run of a peer: what goes in (options, card bytes, frames) and everything expected
// to come out. The outputs are compared as complete texts and lists, so an extra transmission,
// note or window fails the case just as a missing one does.
struct XmodemCase {
  const char* name;
  JsonValue options;  // "block" 4 is added
  // Each entry is a tick and the bytes that arrive on it, all on that same tick; a whole packet
  // given at tick 10 is therefore complete at tick 10.
  std::vector<CardBytes> card;
  // The run stops at this tick. It must reach past the last expected event, and further still
  // where a case shows that nothing more happens.
  std::uint32_t last;
  // Written as first tick..last tick [bytes] gap n. Eight bytes from tick 12 end at 12 + 7 = 19
  // with gap 1, and at 12 + 7 * 4 = 40 with gap 4.
  const char* sent;
  std::vector<std::string> notes;
  // Time limits the peer set for the card, each with its earliest tick, its latest tick or both,
  // and empty if it set none.
  const char* windows;
  long long done_from;  // first tick from which the peer is done, -1: never
  // Data for the sending peer, which joins the frames before cutting blocks: "ABC", "" and "DE"
  // become ABCD and a padded E, so an empty frame does not end the file. Receiver cases leave it
  // out.
  std::vector<const char*> frames = {};
};

// Runs each case on a PeerRun of its own, so no plan step or block number carries over. The checks
// are EXPECTs, so a failing case reports all its differences and the later cases still run.
void RunCases(const char* type, const std::vector<XmodemCase>& cases) {
  for (const XmodemCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Cases without options pass a plain JsonValue(), which is not an object; it is swapped for an
    // empty one so that Set can add a member.
    JsonValue options = c.options.IsObject() ? c.options : JsonValue::MakeObject();
    // Set after the case's own options are copied, since the expected bytes and ticks rest on
    // blocks of 4.
    options.Set("block", Number(4));
    PeerRun run(type, options);
    for (const char* frame : c.frames) run.test().frames.push_back(TextBytes(frame));
    // The run has to come first: it fills run.link, which the three checks below read.
    EXPECT_EQ(run.Drive(c.last, c.card), c.done_from);
    EXPECT_EQ(run.link.SentText(), c.sent);
    EXPECT_EQ(run.link.notes, c.notes);
    EXPECT_EQ(run.link.WindowText(), c.windows);
  }
}

// By default the receiver sends its opening NAK at tick 4 and answers 2 ticks after a packet's
// last byte: a packet at tick 10 is answered at 12. Notes about line incidents carry the tick of
// that last byte instead. Packet 2 at tick 35 of the first case gets no answer, because the peer
// has been done since 32.
TEST(XmodemRxPeer, Packets) {
  // Its bytes are 01 01 FE 41 42 43 44 0A, the data adding up to 0x10A. Packet does not pad, so
  // the texts given to it must be exactly 4 characters long.
  const Bytes block1 = Packet(1, "ABCD");
  // Retransmission windows add retry_after to the packet's tick: 19 and 29 after tick 10 give 29
  // and 39, and a lower value of 0 sets no earliest tick. Windows are only recorded: in the
  // byte_within case the complement is due by 14 and comes at 15, yet the block is still
  // acknowledged at 22. Block 200 straight after block 0 is acknowledged as well, so the peer does
  // not enforce the sequence. Once the plan has run out, packets are handled normally.
  RunCases(
      "xmodem-rx",
      {
          {"a packet is acknowledged; the first EOT is refused once, the next ends the transfer",
           JsonValue(),
           {{10, block1}, {20, Hex("04")}, {30, Hex("04")}, {35, Packet(2, "EFGH")}},
           40,
           "4..4 [15] gap 1, 12..12 [06] gap 1, 22..22 [15] gap 1, 32..32 [06] gap 1",
           {"4 Receiver ready: NAK", "12 ACK block 1", "22 EOT answered with NAK, as XMODEM receivers do once",
            "32 EOT acknowledged; transfer complete"},
           "",
           32},
          {"eot_nak false: the first EOT is acknowledged",
           Object({{"eot_nak", JsonValue::FromBool(false)}}),
           {{10, Hex("04")}},
           20,
           "4..4 [15] gap 1, 12..12 [06] gap 1",
           {"4 Receiver ready: NAK", "12 EOT acknowledged; transfer complete"},
           "",
           12},
          {"a wrong complement or a wrong sum is refused with NAK",
           JsonValue(),
           {{10, WithByte(block1, 2, 0xFF)}, {20, WithByte(block1, 7, 0x00)}},
           30,
           "4..4 [15] gap 1, 12..12 [15] gap 1, 22..22 [15] gap 1",
           {"4 Receiver ready: NAK", "12 NAK block 1", "22 NAK block 1"},
           "",
           -1},
          {"garble: an intact packet gets the line-noise note at its last tick and a NAK",
           Object({{"plan", Plan({"garble"})}}),
           {{10, block1}},
           20,
           "4..4 [15] gap 1, 12..12 [15] gap 1",
           {"4 Receiver ready: NAK", "10 Line noise damaged block 1 (incident)", "12 NAK block 1"},
           "",
           -1},
          {"drop: no answer; the retransmission windows count from the packet's last tick",
           Object({{"plan", Plan({"drop"})}, {"retry_after", Array({Number(19), Number(29)})}}),
           {{10, block1}},
           20,
           "4..4 [15] gap 1",
           {"4 Receiver ready: NAK", "10 block 1 was lost on the line (incident)"},
           "not before 29 the retransmission of block 1 from 0, by 39 the retransmission of block 1 from 0",
           -1},
          {"lost_ack: no answer; the repeated block is acknowledged again",
           Object({{"plan", Plan({"lost_ack"})}, {"retry_after", Array({Number(0), Number(29)})}}),
           {{10, block1}, {40, block1}},
           50,
           "4..4 [15] gap 1, 42..42 [06] gap 1",
           {"4 Receiver ready: NAK", "10 The ACK for block 1 was lost on the line (incident)", "42 ACK block 1"},
           "by 39 the retransmission of block 1 from 0",
           -1},
          {"an intact repeat of the block just acknowledged is acknowledged again",
           JsonValue(),
           {{10, block1}, {20, block1}},
           30,
           "4..4 [15] gap 1, 12..12 [06] gap 1, 22..22 [06] gap 1",
           {"4 Receiver ready: NAK", "12 ACK block 1", "22 ACK block 1"},
           "",
           -1},
          {"bytes other than SOH and EOT between packets are ignored",
           JsonValue(),
           {{8, Hex("43 00 FF 06")}, {10, block1}},
           20,
           "4..4 [15] gap 1, 12..12 [06] gap 1",
           {"4 Receiver ready: NAK", "12 ACK block 1"},
           "",
           -1},
          {"a damaged packet uses up its plan step",
           Object({{"plan", Plan({"drop"})}}),
           {{10, WithByte(block1, 7, 0x00)}, {20, block1}},
           30,
           "4..4 [15] gap 1, 12..12 [15] gap 1, 22..22 [06] gap 1",
           {"4 Receiver ready: NAK", "12 NAK block 1", "22 ACK block 1"},
           "",
           -1},
          {"byte_within: each packet byte after the SOH is due that many ticks after the one before",
           Object({{"byte_within", Number(3)}}),
           {{10, Hex("01")}, {12, Hex("01")}, {15, Hex("FE 41 42 43")}, {20, Hex("44 0A")}},
           25,
           "4..4 [15] gap 1, 22..22 [06] gap 1",
           {"4 Receiver ready: NAK", "22 ACK block 1"},
           "by 12 the block number after SOH from 10, by 14 the complement of block 1 from 12, by 17 data byte 1 "
           "of block 1 from 15, by 17 data byte 2 of block 1 from 15, by 17 data byte 3 of block 1 from 15, by 17 "
           "data byte 4 of block 1 from 15, by 22 the checksum of block 1 from 20",
           -1},
          {"blocks are named by the number received; start 0, delay 0 taken as 1",
           Object({{"start", Number(0)}, {"delay", Number(0)}}),
           {{5, Packet(0, "ABCD")}, {15, Packet(200, "ABCD")}},
           20,
           "0..0 [15] gap 1, 6..6 [06] gap 1, 16..16 [06] gap 1",
           {"0 Receiver ready: NAK", "6 ACK block 0", "16 ACK block 200"},
           "",
           -1},
          {"nak_every: the NAK repeats until the first SOH; one due on the tick the SOH arrives is not sent",
           Object({{"nak_every", Number(5)}}),
           {{12, Hex("43")}, {14, block1}, {30, Hex("04")}},
           40,
           "4..4 [15] gap 1, 9..9 [15] gap 1, 16..16 [06] gap 1, 32..32 [15] gap 1",
           {"4 Receiver ready: NAK", "9 No block yet: NAK again", "16 ACK block 1",
            "32 EOT answered with NAK, as XMODEM receivers do once"},
           "",
           -1},
      });
}

// The sender also acts 2 ticks after the card's byte, so an ACK at 21 brings the next block at 23.
// The timeout of 60 counts from the last byte: sent 12..19, repeated at 79. A dropped packet has
// no last byte on the line, so its 8 bytes are counted instead: 12 + 8 + 60 = 80. The final ACK
// ends the transfer on its own tick, without the delay.
TEST(XmodemTxPeer, Packets) {
  // Damage leaves the checksum byte as it was. With garble_pair, 01 becomes 11 and 42 becomes 32:
  // a sum that includes the number is unchanged, while the data alone no longer add up to 0A. In
  // the reply_within case an ACK on tick 19, the tick of the last byte, does not count, but one on
  // 20 does. With gap 4, the ACK at 41 asks for block 2 at 43, but the line is free only at 40 + 4
  // = 44.
  RunCases(
      "xmodem-tx",
      {
          {"silent until the card's NAK (a C is ignored, also once started); blocks, then EOT, then done",
           JsonValue(),
           {{5, Hex("43")}, {10, Hex("15")}, {21, Hex("43 06")}, {31, Hex("06")}, {35, Hex("06")}},
           40,
           "12..19 [01 01 FE 41 42 43 44 0A] gap 1, 23..30 [01 02 FD 45 1A 1A 1A 93] gap 1, 33..33 [04] gap 1",
           {"10 Sender starting", "12 Block 1", "23 Block 2", "33 EOT", "35 Transfer complete"},
           "",
           35,
           {"ABC", "", "DE"}},
          {"no data: the first transmission is the EOT, which no drop or garble step touches; a NAK sends it again; "
           "after its ACK the line is not heard, and the timeout (60 ticks) sends nothing more",
           Object({{"plan", Plan({"drop", "garble"})}}),
           {{10, Hex("15")}, {14, Hex("15")}, {18, Hex("06")}, {20, Hex("15")}},
           90,
           "12..12 [04] gap 1, 16..16 [04] gap 1",
           {"10 Sender starting", "12 EOT", "14 NAK received; sending again", "16 EOT", "18 Transfer complete"},
           "",
           18},
          {"garble flips the middle byte; after the NAK the same block follows delay ticks later",
           Object({{"plan", Plan({"garble", "ok"})}}),
           {{10, Hex("15")}, {21, Hex("15")}},
           31,
           "12..19 [01 01 FE 41 52 43 44 0A] gap 1, 23..30 [01 01 FE 41 42 43 44 0A] gap 1",
           {"10 Sender starting", "12 Block 1, damaged in transit (incident)", "21 NAK received; sending again",
            "23 Block 1"},
           "",
           -1,
           {"ABCD"}},
          {"garble_number flips bit 4 of the block number and leaves its complement as it was",
           Object({{"plan", Plan({"garble_number", "ok"})}}),
           {{10, Hex("15")}, {21, Hex("15")}},
           31,
           "12..19 [01 11 FE 41 42 43 44 0A] gap 1, 23..30 [01 01 FE 41 42 43 44 0A] gap 1",
           {"10 Sender starting", "12 Block 1, its number damaged in transit (incident)",
            "21 NAK received; sending again", "23 Block 1"},
           "",
           -1,
           {"ABCD"}},
          {"garble_number:1 flips bit 0 instead: block 1's number reads 0, the number before it",
           Object({{"plan", Plan({"garble_number:1", "ok"})}}),
           {{10, Hex("15")}, {21, Hex("15")}},
           31,
           "12..19 [01 00 FE 41 42 43 44 0A] gap 1, 23..30 [01 01 FE 41 42 43 44 0A] gap 1",
           {"10 Sender starting", "12 Block 1, its number damaged in transit (incident)",
            "21 NAK received; sending again", "23 Block 1"},
           "",
           -1,
           {"ABCD"}},
          {"garble_pair adds 16 to the number and takes 16 from the middle byte: one sum over all still matches",
           Object({{"plan", Plan({"garble_pair", "ok"})}}),
           {{10, Hex("15")}, {21, Hex("15")}},
           31,
           "12..19 [01 11 FE 41 32 43 44 0A] gap 1, 23..30 [01 01 FE 41 42 43 44 0A] gap 1",
           {"10 Sender starting", "12 Block 1, its number and a data byte damaged in transit (incident)",
            "21 NAK received; sending again", "23 Block 1"},
           "",
           -1,
           {"ABCD"}},
          {"garble_down:1 takes 1 from the middle byte: the data's sum comes out one short",
           Object({{"plan", Plan({"garble_down:1", "ok"})}}),
           {{10, Hex("15")}, {21, Hex("15")}},
           31,
           "12..19 [01 01 FE 41 41 43 44 0A] gap 1, 23..30 [01 01 FE 41 42 43 44 0A] gap 1",
           {"10 Sender starting", "12 Block 1, damaged in transit (incident)", "21 NAK received; sending again",
            "23 Block 1"},
           "",
           -1,
           {"ABCD"}},
          {"garble_pair_down:2 takes 2 from the number, wrapping below 0, and adds 2 to the middle byte",
           Object({{"plan", Plan({"garble_pair_down:2", "ok"})}}),
           {{10, Hex("15")}, {21, Hex("15")}},
           31,
           "12..19 [01 FF FE 41 44 43 44 0A] gap 1, 23..30 [01 01 FE 41 42 43 44 0A] gap 1",
           {"10 Sender starting", "12 Block 1, its number and a data byte damaged in transit (incident)",
            "21 NAK received; sending again", "23 Block 1"},
           "",
           -1,
           {"ABCD"}},
          {"lose_reply: the ACK is lost and the block goes again timeout ticks after its last byte",
           Object({{"plan", Plan({"lose_reply"})}}),
           {{10, Hex("15")}, {21, Hex("06")}},
           79,
           "12..19 [01 01 FE 41 42 43 44 0A] gap 1, 79..86 [01 01 FE 41 42 43 44 0A] gap 1",
           {"10 Sender starting", "12 Block 1", "21 The ACK was lost on the line (incident)",
            "79 No answer; sending again", "79 Block 1"},
           "",
           -1,
           {"ABCD"}},
          {"lose_reply loses one answer only: a second ACK before the resend is heard",
           Object({{"plan", Plan({"lose_reply"})}}),
           {{10, Hex("15")}, {21, Hex("06")}, {25, Hex("06")}},
           30,
           "12..19 [01 01 FE 41 42 43 44 0A] gap 1, 27..27 [04] gap 1",
           {"10 Sender starting", "12 Block 1", "21 The ACK was lost on the line (incident)", "27 EOT"},
           "",
           -1,
           {"ABCD"}},
          {"lose_reply holds for its own transmission only: the answer to the resend after a timeout is heard",
           Object({{"plan", Plan({"lose_reply"})}}),
           {{10, Hex("15")}, {88, Hex("06")}},
           92,
           "12..19 [01 01 FE 41 42 43 44 0A] gap 1, 79..86 [01 01 FE 41 42 43 44 0A] gap 1, 90..90 [04] gap 1",
           {"10 Sender starting", "12 Block 1", "79 No answer; sending again", "79 Block 1", "90 EOT"},
           "",
           -1,
           {"ABCD"}},
          {"lose_reply swallows a NAK without a note",
           Object({{"plan", Plan({"lose_reply"})}}),
           {{10, Hex("15")}, {21, Hex("15")}},
           79,
           "12..19 [01 01 FE 41 42 43 44 0A] gap 1, 79..86 [01 01 FE 41 42 43 44 0A] gap 1",
           {"10 Sender starting", "12 Block 1", "79 No answer; sending again", "79 Block 1"},
           "",
           -1,
           {"ABCD"}},
          {"drop: nothing is sent; the deadline counts one tick per byte whatever the gap",
           Object({{"plan", Plan({"drop"})}, {"gap", Number(2)}}),
           {{10, Hex("15")}},
           80,
           "80..94 [01 01 FE 41 42 43 44 0A] gap 2",
           {"10 Sender starting", "12 Block 1 was lost on the line (incident)", "80 No answer; sending again",
            "80 Block 1"},
           "",
           -1,
           {"ABCD"}},
          {"reply_within arms the answer's deadline; card bytes before the last byte are ignored",
           Object({{"reply_within", Number(5)}}),
           {{10, Hex("15")}, {19, Hex("06")}, {20, Hex("06")}},
           25,
           "12..19 [01 01 FE 41 42 43 44 0A] gap 1, 22..22 [04] gap 1",
           {"10 Sender starting", "12 Block 1", "22 EOT"},
           "by 24 the answer to block 1 from 0",
           -1,
           {"ABCD"}},
          {"a packet's note is stamped when the line comes free, not when it was asked for",
           Object({{"gap", Number(4)}}),
           {{10, Hex("15")}, {41, Hex("06")}},
           45,
           "12..40 [01 01 FE 41 42 43 44 0A] gap 4, 44..72 [01 02 FD 45 1A 1A 1A 93] gap 4",
           {"10 Sender starting", "12 Block 1", "44 Block 2"},
           "",
           -1,
           {"ABCDE"}},
          {"timeout 5 is taken as 8",
           Object({{"timeout", Number(5)}}),
           {{10, Hex("15")}},
           20,
           "12..12 [04] gap 1, 20..20 [04] gap 1",
           {"10 Sender starting", "12 EOT", "20 No answer; sending again", "20 EOT"},
           "",
           -1},
      });
}

// Blocks of one byte make 257 packets from a short file, just enough to pass 255 and come back to
// 1. Number 0 turns up only through the wrap, as counting starts at 1.
TEST(XmodemTxPeer, BlockNumbersWrapFrom255To0) {
  PeerRun run("xmodem-tx", Object({{"block", Number(1)}}));
  run.test().frames.push_back(Bytes(257, 0x41));
  Peer& peer = run.Make();
  peer.Start(run.link);
  // The sender stays silent until this NAK, which puts the first packet into sent; the loop below
  // needs it there.
  run.link.Tick(peer, 1, Hex("15"));
  // Each packet is acknowledged on the tick after its last byte.
  for (int i = 0; i < 257 && !run.link.sent.empty(); ++i) {
    // Relies on each Tick call adding the next transmission to sent at once, with its last tick
    // already known. The opening NAK and 257 ACKs thus give 258 entries. The empty check in the
    // loop condition keeps back() off an empty list if the peer never starts.
    run.link.Tick(peer, run.link.sent.back().last + 1, Hex("06"));
  }
  // Stops the test on a wrong count, since the fixed indexes below could lie outside the list.
  // Index i holds block i + 1, so 254 is number 255, 255 is number 0 and 256 is number 1.
  ASSERT_EQ(run.link.sent.size(), 258u);  // 257 packets, then the EOT
  EXPECT_EQ(HexBytes(run.link.sent[254].bytes, 8), "01 FF 00 41 41");
  EXPECT_EQ(HexBytes(run.link.sent[255].bytes, 8), "01 00 FF 41 41");
  EXPECT_EQ(HexBytes(run.link.sent[256].bytes, 8), "01 01 FE 41 41");
  EXPECT_EQ(HexBytes(run.link.sent[257].bytes, 8), "04");
}

// ---- End to end: tickets, their reference firmware and a player's -------------

// The card uploads the host's messages, two bytes each, as blocks of 2; an
// empty message ends the file. It resends on NAK or after 22 quiet ticks.
constexpr const char* kUploadTicket = R"({
  "id": "xmodem-upload",
  "machine": {"rom": 64, "timer": true},
  "peer": {"type": "xmodem-rx", "block": 2, "retry_after": [19, 29]},
  "tests": [{"name": "Upload", "host": ["AB", "CD", ""], "peer": $PEER}]
})";

// Register d holds the block number and a and b the data; they must keep their values until the
// ACK, because a resend jumps back to send and builds the packet from them again. Only c is
// scratch. A timeout and any answer other than 6 both lead to the resend, and d goes up only after
// an ACK. The EOT loop works the same way, which carries it past the receiver's first NAK.
constexpr const char* kUpload =
    "       mov d, 1\n"
    "go:    rx a\n"
    "       jne a, $15, go\n"
    "next:  hin a\n"
    "       jeq a, $FFFF, eot\n"
    "       hin b\n"
    "       hin c\n"
    "send:  tx 1\n"
    "       tx d\n"
    "       mov c, 255\n"
    "       sub c, d\n"
    "       tx c\n"
    "       tx a\n"
    "       tx b\n"
    "       mov c, a\n"
    "       add c, b\n"
    "       tx c\n"
    "       tmr 22\n"
    "       rx c, send\n"
    "       jne c, 6, send\n"
    "       add d, 1\n"
    "       jmp next\n"
    "eot:   tx 4\n"
    "       tmr 22\n"
    "       rx c, eot\n"
    "       jne c, 6, eot\n"
    "       halt\n";

// Each case gives the peer's plan, the notes expected with kUpload, then a text in the program,
// its replacement and the resulting message. The texts must match kUpload literally. From tick 20
// the resend window is 20 + 19 = 39 to 20 + 29 = 49: tmr 12 resends at 33, too early; tmr 22 lands
// ten ticks later, inside it; tmr 40 misses it. With xor, $41 and $42 give $03 instead of the sum
// $83.
TEST(XmodemRxPeer, Tickets) {
  // Block 1's last byte reaches the receiver at tick 20.
  testing::RunTicketCases(
      kUploadTicket, kUpload,
      {
          {"ok", R"({"plan": ["ok"]})",
           {"4 Receiver ready: NAK", "22 ACK block 1", "42 ACK block 2",
            "51 EOT answered with NAK, as XMODEM receivers do once", "56 EOT acknowledged; transfer complete"},
           "add c, b", "xor c, b", "Test 1 of 1: Tick 19: transmitted $03 as byte 6; the specification calls for $83."},
          {"garble", R"({"plan": ["garble"]})",
           {"4 Receiver ready: NAK", "20 Line noise damaged block 1 (incident)", "22 NAK block 1", "36 ACK block 1",
            "56 ACK block 2", "65 EOT answered with NAK, as XMODEM receivers do once",
            "70 EOT acknowledged; transfer complete"},
           "       jne c, 6, send\n", "       nop\n",
           "Test 1 of 1: Tick 31: transmitted $02 as byte 8; the specification calls for $01."},
          {"drop", R"({"plan": ["drop"]})",
           {"4 Receiver ready: NAK", "20 block 1 was lost on the line (incident)", "55 ACK block 1", "75 ACK block 2",
            "84 EOT answered with NAK, as XMODEM receivers do once", "89 EOT acknowledged; transfer complete"},
           "tmr 22", "tmr 12",
           "Test 1 of 1: Tick 33: the retransmission of block 1 went out early. The specification waits until tick "
           "39."},
          {"lost_ack", R"({"plan": ["lost_ack"]})",
           {"4 Receiver ready: NAK", "20 The ACK for block 1 was lost on the line (incident)", "55 ACK block 1",
            "75 ACK block 2", "84 EOT answered with NAK, as XMODEM receivers do once",
            "89 EOT acknowledged; transfer complete"},
           "tmr 22", "tmr 40",
           "Test 1 of 1: Tick 50: the retransmission of block 1 was due by tick 49, and nothing was transmitted in "
           "time. The card was waiting for a byte."},
      });
}

// The card downloads "ABC" in blocks of 2 and hands the data, padding
// included, to the host; a repeat of the block just delivered is
// acknowledged again but not delivered twice.
constexpr const char* kDownloadTicket = R"({
  "id": "xmodem-download",
  "machine": {"rom": 64, "ram": 4},
  "peer": {"type": "xmodem-tx", "block": 2, "reply_within": 12},
  "tests": [{"name": "Download", "frames": ["AB", "C"], "peer": $PEER}]
})";

// The second rx b overwrites the complement with the first data byte. The checksum test subtracts
// both data bytes from the received sum and masks to 8 bits, since a sum may have wrapped: 10 - 80
// - 90 in hex is -100, whose low byte is 0. The ACK goes out before the number is compared with
// cell 0, so a repeat is acknowledged but not delivered. Cell 0 must not start out as 1, or the
// first block would pass for a repeat.
constexpr const char* kDownload =
    "       tx $15\n"
    "idle:  rx a\n"
    "       jeq a, 4, eot\n"
    "       jne a, 1, idle\n"
    "       rx a\n"
    "       rx b\n"
    "       rx b\n"
    "       rx c\n"
    "       rx d\n"
    "       sub d, b\n"
    "       sub d, c\n"
    "       and d, $FF\n"
    "       jne d, 0, bad\n"
    "       tx 6\n"
    "       mov d, [0]\n"
    "       jeq a, d, idle\n"
    "       mov [0], a\n"
    "       hout b\n"
    "       hout c\n"
    "       jmp idle\n"
    "bad:   tx $15\n"
    "       jmp idle\n"
    "eot:   tx 6\n"
    "       halt\n";

// Block 1 takes 6 bytes, ticks 3 to 8, so its answer is due by 8 + 12 = 20. The card's answer
// normally arrives at 16, and the added wait of 8 pushes it past the limit. After a lost ACK the
// block returns at 8 + 60 = 68, after a drop at 3 + 6 + 60 = 69.
TEST(XmodemTxPeer, Tickets) {
  // The drop case has no altered program and checks only the notes. In the lose_reply case,
  // removing the repeat check hands block 1 to the host twice, so its third byte is $41 again
  // where the $43 of block 2 belongs.
  testing::RunTicketCases(
      kDownloadTicket, kDownload,
      {
          {"ok", R"({"plan": ["ok"]})",
           {"1 Sender starting", "3 Block 1", "18 Block 2", "37 EOT", "44 Transfer complete"}, "       tx 6\n",
           "       wait 8\n       tx 6\n",
           "Test 1 of 1: Tick 21: the answer to block 1 was due by tick 20, and nothing was transmitted in time. "
           "The card was in a wait."},
          {"garble", R"({"plan": ["garble"]})",
           {"1 Sender starting", "3 Block 1, damaged in transit (incident)", "16 NAK received; sending again",
            "18 Block 1", "33 Block 2", "52 EOT", "59 Transfer complete"},
           "       jne d, 0, bad\n", "       nop\n",
           "Test 1 of 1: Tick 15: transmitted $06 as byte 2; the specification calls for $15."},
          {"drop",
           R"({"plan": ["drop"]})",
           {"1 Sender starting", "3 Block 1 was lost on the line (incident)", "69 No answer; sending again",
            "69 Block 1", "84 Block 2", "103 EOT", "110 Transfer complete"}},
          {"lose_reply", R"({"plan": ["lose_reply"]})",
           {"1 Sender starting", "3 Block 1", "16 The ACK was lost on the line (incident)",
            "68 No answer; sending again", "68 Block 1", "83 Block 2", "98 EOT", "105 Transfer complete"},
           "       jeq a, d, idle\n", "       nop\n",
           "Test 1 of 1: Tick 84: delivered $41 ('A') to the host as byte 3; the specification calls for $43 ('C')."},
      });
}

}  // namespace
}  // namespace tb
