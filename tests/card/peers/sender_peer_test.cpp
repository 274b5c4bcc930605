/*
 * Drives the sender peer, which puts frames on the line and waits for the card's ACK or NAK, and
 * checks its resends, notes and windows. SenderRun joins options and payloads under one frame
 * format, Drive feeds in the card's answers tick by tick, and the FakeLink's record is compared as
 * text. The plan option says what happens to each transmission, so a resend uses up a step of its
 * own. The last test runs whole tickets, with a reference firmware that answers the peer and
 * changed firmware that must get a given verdict.
 */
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

// The station's frames: sync C1 67, length, flags, payload, sum8.
FrameFormat StationFormat() {
  // The check is the low byte of the sum of everything before it, sync included: C1 + 67 + 02 + 00
  // + 41 + 42 = 1AD, so the frame of "AB" ends in AD.
  FrameFormat format;
  format.present = true;
  format.sync = Hex("C1 67");
  format.flags = true;
  format.check = CheckKind::Sum8;
  return format;
}

PeerRun SenderRun(JsonValue options, const std::vector<const char*>& payloads) {
  // The format and payloads must be in place before Make, which builds the peer from the mission.
  // Make also stores pointers to the run's own mission in the link, so the run is returned before
  // that call; moving it afterwards would leave them pointing at the old object.
  PeerRun run("sender", std::move(options));
  run.mission.frame = StationFormat();
  for (const char* payload : payloads) run.test().frames.push_back(TextBytes(payload));
  return run;
}

struct SenderCase {
  const char* name;
  JsonValue options;
  std::vector<const char*> payloads;
  std::vector<CardBytes> card;  // the card's answers as they reach the station
  // Must reach the last card byte, and stop before any further timeout that the case does not
  // list.
  std::uint32_t last;           // the last tick driven
  const char* sent;
  std::vector<std::string> notes;
  // Windows are armed anew for a resend. The quiet steps leave out the reply deadline of the
  // damaged transmission but keep its "not before" window.
  const char* windows;
  long long done_from;  // first tick from which the peer is done, -1: never
};

// In the two-byte ACK case 06 06 01 completes nothing: the second 06 breaks the match and is not
// kept as a new start. An empty ACK must not match, or any noise would count as one. A byte that
// arrives at 10 left the card before the frame's last byte got there at 10, so it cannot be an
// answer; one at 11 can.
TEST(SenderPeer, Transmissions) {
  // By default the first frame starts at 4, an answer brings the next frame 3 ticks later, and the
  // timeout runs 40 ticks from the last byte. So "AB" fills 4..10, an ACK at 12 starts frame 2 at
  // 15, and silence brings a resend at 50. A lost answer does not restart the timeout. A dropped
  // frame is timed as if it had been sent: 4 + 7 x 2 + 40 = 58 with gap 2.
  const SenderCase cases[] = {
      {"garble:6 damages the third payload byte; after the NAK the intact frame follows pause ticks later",
       Object({{"plan", Plan({"garble:6", "ok"})}}),
       {"RAIN 2MM"},
       {{17, Hex("15")}, {33, Hex("06")}},
       40,
       "4..16 [C1 67 08 00 52 41 59 4E 20 32 4D 4D 46] gap 1, 20..32 [C1 67 08 00 52 41 49 4E 20 32 4D 4D 46] gap 1",
       {"4 Frame 1, damaged in transit (incident)", "17 NAK received; sending frame 1 again", "20 Frame 1"},
       "",
       33},
      {"lose_reply: the ACK is lost, the timeout sends the frame again, the second ACK counts",
       Object({{"plan", Plan({"lose_reply", "ok"})}}),
       {"AB"},
       {{12, Hex("06")}, {57, Hex("06")}},
       60,
       "4..10 [C1 67 02 00 41 42 AD] gap 1, 50..56 [C1 67 02 00 41 42 AD] gap 1",
       {"4 Frame 1", "12 The ACK for frame 1 was lost on the line (incident)",
        "50 No answer to frame 1; sending it again", "50 Frame 1"},
       "",
       57},
      {"lose_reply loses one answer only: an ACK repeated before the timeout counts",
       Object({{"plan", Plan({"lose_reply"})}}),
       {"AB"},
       {{12, Hex("06")}, {13, Hex("06")}},
       20,
       "4..10 [C1 67 02 00 41 42 AD] gap 1",
       {"4 Frame 1", "12 The ACK for frame 1 was lost on the line (incident)"},
       "",
       13},
      {"a lost NAK is noted and the timeout sends again",
       Object({{"plan", Plan({"lose_reply"})}}),
       {"AB"},
       {{12, Hex("15")}},
       52,
       "4..10 [C1 67 02 00 41 42 AD] gap 1, 50..56 [C1 67 02 00 41 42 AD] gap 1",
       {"4 Frame 1", "12 The NAK for frame 1 was lost on the line (incident)",
        "50 No answer to frame 1; sending it again", "50 Frame 1"},
       "",
       -1},
      {"drop: nothing is sent; the deadline is start + length x gap + timeout",
       Object({{"plan", Plan({"drop"})}, {"gap", Number(2)}}),
       {"AB"},
       {{71, Hex("06")}},
       75,
       "58..70 [C1 67 02 00 41 42 AD] gap 2",
       {"4 Frame 1 was lost on the line (incident)", "58 No answer to frame 1; sending it again", "58 Frame 1"},
       "",
       71},
      {"answer_after_frame and reply_within arm windows for each frame",
       Object({{"answer_after_frame", JsonValue::FromBool(true)}, {"reply_within", Number(6)}}),
       {"AB", "C"},
       {{12, Hex("06")}, {21, Hex("06")}},
       30,
       "4..10 [C1 67 02 00 41 42 AD] gap 1, 15..20 [C1 67 01 00 43 6C] gap 1",
       {"4 Frame 1", "15 Frame 2"},
       "not before 10 the answer to frame 1 from 0, by 16 the answer to frame 1 from 0, "
       "not before 20 the answer to frame 2 from 0, by 26 the answer to frame 2 from 0",
       21},
      {"garble_quiet:2 damages the length and arms no reply deadline for that transmission alone",
       Object({{"answer_after_frame", JsonValue::FromBool(true)},
               {"reply_within", Number(6)},
               {"timeout", Number(10)},
               {"plan", Plan({"garble_quiet:2", "ok"})}}),
       {"AB"},
       {{30, Hex("06")}},
       40,
       "4..10 [C1 67 12 00 41 42 AD] gap 1, 20..26 [C1 67 02 00 41 42 AD] gap 1",
       {"4 Frame 1, damaged in transit (incident)", "20 No answer to frame 1; sending it again", "20 Frame 1"},
       "not before 10 the answer to frame 1 from 0, not before 26 the answer to frame 1 from 0, "
       "by 32 the answer to frame 1 from 0",
       30},
      {"garble_length_quiet:193 makes the length read as the sync's value and arms no reply deadline",
       Object({{"answer_after_frame", JsonValue::FromBool(true)},
               {"reply_within", Number(6)},
               {"timeout", Number(10)},
               {"plan", Plan({"garble_length_quiet:193", "ok"})}}),
       {"AB"},
       {{30, Hex("06")}},
       40,
       "4..10 [C1 67 C1 00 41 42 AD] gap 1, 20..26 [C1 67 02 00 41 42 AD] gap 1",
       {"4 Frame 1, its length damaged in transit (incident)", "20 No answer to frame 1; sending it again",
        "20 Frame 1"},
       "not before 10 the answer to frame 1 from 0, not before 26 the answer to frame 1 from 0, "
       "by 32 the answer to frame 1 from 0",
       30},
      {"garble_length:17 makes the length impossible and still owes an answer",
       Object({{"reply_within", Number(6)}, {"plan", Plan({"garble_length:17", "ok"})}}),
       {"AB"},
       {{12, Hex("15")}, {28, Hex("06")}},
       40,
       "4..10 [C1 67 11 00 41 42 AD] gap 1, 15..21 [C1 67 02 00 41 42 AD] gap 1",
       {"4 Frame 1, its length damaged in transit (incident)", "12 NAK received; sending frame 1 again",
        "15 Frame 1"},
       "by 16 the answer to frame 1 from 0, by 27 the answer to frame 1 from 0",
       28},
      {"card bytes that arrive before the frame's last byte has reached the card are not collected",
       JsonValue(),
       {"AB"},
       {{10, Hex("06")}, {11, Hex("06")}},
       20,
       "4..10 [C1 67 02 00 41 42 AD] gap 1",
       {"4 Frame 1"},
       "",
       11},
      {"a two-byte ACK: a wrong second byte is noise and collection starts afresh",
       Object({{"ack", String("06 01")}}),
       {"AB"},
       {{12, Hex("06 06 01")}, {20, Hex("06")}, {21, Hex("01")}},
       30,
       "4..10 [C1 67 02 00 41 42 AD] gap 1",
       {"4 Frame 1"},
       "",
       21},
      {"without ACK bytes nothing starts an ACK: noise is dropped and the NAK after it counts",
       Object({{"ack", String("0")}}),
       {"AB"},
       {{12, Hex("41 15")}},
       30,
       "4..10 [C1 67 02 00 41 42 AD] gap 1, 15..21 [C1 67 02 00 41 42 AD] gap 1",
       {"4 Frame 1", "12 NAK received; sending frame 1 again", "15 Frame 1"},
       "",
       -1},
      {"a two-byte NAK counts only when complete",
       Object({{"nak", String("15 01")}}),
       {"AB"},
       {{12, Hex("15")}, {14, Hex("01")}},
       30,
       "4..10 [C1 67 02 00 41 42 AD] gap 1, 17..23 [C1 67 02 00 41 42 AD] gap 1",
       {"4 Frame 1", "14 NAK received; sending frame 1 again", "17 Frame 1"},
       "",
       -1},
      {"a resend forgets the start of an answer heard before it",
       Object({{"ack", String("06 01")}, {"timeout", Number(4)}}),
       {"AB"},
       {{12, Hex("06")}, {22, Hex("01")}},
       23,
       "4..10 [C1 67 02 00 41 42 AD] gap 1, 14..20 [C1 67 02 00 41 42 AD] gap 1",
       {"4 Frame 1", "14 No answer to frame 1; sending it again", "14 Frame 1"},
       "",
       -1},
      {"resends asked for while the line is still busy are noted, and a lost one timed, from the free line",
       Object({{"gap", Number(3)}, {"pause", Number(1)}, {"plan", Plan({"ok", "ok", "garble", "drop"})}}),
       {"A"},
       {{20, Hex("15")}, {38, Hex("15")}, {56, Hex("15")}},
       116,
       "4..19 [C1 67 01 00 41 6A] gap 3, 22..37 [C1 67 01 00 41 6A] gap 3, 40..55 [C1 67 01 10 41 6A] gap 3, "
       "116..131 [C1 67 01 00 41 6A] gap 3",
       {"4 Frame 1", "20 NAK received; sending frame 1 again", "22 Frame 1", "38 NAK received; sending frame 1 again",
        "40 Frame 1, damaged in transit (incident)", "56 NAK received; sending frame 1 again",
        "58 Frame 1 was lost on the line (incident)", "116 No answer to frame 1; sending it again", "116 Frame 1"},
       "",
       -1},
      {"a complete ACK wins over a NAK of the same bytes",
       Object({{"nak", String("06")}}),
       {"AB"},
       {{12, Hex("06")}},
       20,
       "4..10 [C1 67 02 00 41 42 AD] gap 1",
       {"4 Frame 1"},
       "",
       12},
      {"seq: frames carry their index's lowest bit; a resend keeps it",
       Object({{"seq", JsonValue::FromBool(true)}}),
       {"A", "B", "C"},
       {{10, Hex("06")}, {19, Hex("15")}, {28, Hex("06")}, {37, Hex("06")}},
       40,
       "4..9 [C1 67 01 00 41 6A] gap 1, 13..18 [C1 67 01 01 42 6C] gap 1, 22..27 [C1 67 01 01 42 6C] gap 1, "
       "31..36 [C1 67 01 00 43 6C] gap 1",
       {"4 Frame 1", "13 Frame 2", "19 NAK received; sending frame 2 again", "22 Frame 2", "31 Frame 3"},
       "",
       37},
      {"start 0 and pause 0 (taken as 1)",
       Object({{"start", Number(0)}, {"pause", Number(0)}}),
       {"A", "B"},
       {{6, Hex("06")}, {13, Hex("06")}},
       20,
       "0..5 [C1 67 01 00 41 6A] gap 1, 7..12 [C1 67 01 00 42 6B] gap 1",
       {"0 Frame 1", "7 Frame 2"},
       "",
       13},
      {"timeout 3 is taken as 4",
       Object({{"timeout", Number(3)}}),
       {"A"},
       {},
       20,
       "4..9 [C1 67 01 00 41 6A] gap 1, 13..18 [C1 67 01 00 41 6A] gap 1",
       {"4 Frame 1", "13 No answer to frame 1; sending it again", "13 Frame 1"},
       "",
       -1},
      {"no frames: done from the start", JsonValue(), {}, {{5, Hex("06")}}, 10, "", {}, "", 0},
  };
  for (const SenderCase& c : cases) {
    SCOPED_TRACE(c.name);
    PeerRun run = SenderRun(c.options, c.payloads);
    // The peer turns done in the tick the last ACK arrives, not when the last frame has gone out.
    EXPECT_EQ(run.Drive(c.last, c.card), c.done_from);
    EXPECT_EQ(run.link.SentText(), c.sent);
    EXPECT_EQ(run.link.notes, c.notes);
    EXPECT_EQ(run.link.WindowText(), c.windows);
  }
}

TEST(SenderPeer, GarbleIndex) {
  // The frame encodes to 10 bytes: C1 67 05 00 41 42 43 44 45 7C.
  struct Case {
    const char* step;
    std::size_t damaged;
  };
  // The number starts after one character of any kind behind "garble", so "garbleX3" gives 3. With
  // nothing there the middle byte is hit: 10 / 2 = 5. A leading blank, a sign and text after the
  // digits are tolerated, and text without digits counts as 0. The result is held to 0..9, also
  // for values past 32 or 64 bits, which must not wrap round to some other index.
  const Case cases[] = {
      {"garble", 5},
      {"garble:", 5},
      {"garbled", 5},
      {"garble:6", 6},
      {"garble:99", 9},
      {"garble:-3", 0},
      {"garble: 4", 4},
      {"garble:+2x", 2},
      {"garble:x", 0},
      {"garbleX3", 3},
      {"garble:2147483648", 9},
      {"garble:9223372036854775808", 9},
      {"garble:99999999999999999999", 9},
      {"garble:-99999999999999999999", 0},
  };
  const Bytes intact = Hex("C1 67 05 00 41 42 43 44 45 7C");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    PeerRun run = SenderRun(Object({{"plan", Plan({c.step})}}), {"ABCDE"});
    // Tick 4 is the default start. The link gets the whole frame in one call, so all its bytes are
    // recorded although the last arrives at 13.
    run.Drive(4);
    ASSERT_EQ(run.link.sent.size(), 1u);
    Bytes expected = intact;
    // Damage flips a single bit of one byte and the sum is not made anew, so the check no longer
    // fits.
    expected[c.damaged] ^= 0x10;
    EXPECT_EQ(HexBytes(run.link.sent[0].bytes, 64), HexBytes(expected, 64));
    EXPECT_EQ(run.link.notes, std::vector<std::string>{"4 Frame 1, damaged in transit (incident)"});
  }
}

TEST(SenderPeer, GarbleLeavesAFrameOfNoBytesAlone) {
  PeerRun run("sender", Object({{"plan", Plan({"garble:3"})}}));
  run.mission.frame.present = true;
  run.mission.frame.length = false;  // no sync, no length, no check: an empty payload encodes to nothing
  // An empty frame has no byte to damage, not even at index 0, so holding the index to the frame's
  // length is not enough here. The note is written all the same.
  run.test().frames.push_back({});
  run.Drive(4);
  EXPECT_EQ(run.link.SentText(), "4..4 [] gap 1");
  EXPECT_EQ(run.link.notes, std::vector<std::string>{"4 Frame 1, damaged in transit (incident)"});
}

TEST(SenderPeer, TickSumsStopAtTheLargestTick) {
  // The frame has 6 bytes, so 6 x 2147483647 for its length alone is past 32 bits, before start
  // and timeout are added.
  PeerRun run = SenderRun(Object({{"timeout", Number(kIntMax)},
                                  {"reply_within", Number(kIntMax)},
                                  {"gap", Number(kIntMax)},
                                  {"start", Number(kIntMax)},
                                  {"plan", Plan({"drop"})}}),
                          {"A"});
  // Driven by hand, because Drive would walk through each of some four billion ticks.
  Peer& peer = run.Make();
  peer.Start(run.link);
  // Start already decides the first transmission and dates its note at the start tick, long before
  // that tick comes.
  EXPECT_EQ(run.link.notes, std::vector<std::string>{"2147483647 Frame 1 was lost on the line (incident)"});
  run.link.Tick(peer, kLastTick - 1);
  EXPECT_EQ(run.link.notes.size(), 1u);  // the deadline stopped at the largest tick instead of wrapping
  run.link.Tick(peer, kLastTick);
  EXPECT_EQ(run.link.notes.back(), "4294967295 Frame 1");
  // Two transmissions but one window: the dropped frame arms none, as the card cannot answer what
  // it never got.
  EXPECT_EQ(run.link.WindowText(), "by 4294967295 the answer to frame 1 from 0");
}

// ---- End to end: a ticket, its reference firmware and a player's --------------

// The station sends the frames A and B (7E, flags, payload, sum8) with the
// frame index's lowest bit in the flags. The card answers ACK or NAK, hands
// each new payload to the host, and drops a repeat of the frame it has just
// delivered (same bit) after acknowledging it again.
constexpr const char* kStationTicket = R"({
  "id": "sender-station",
  "machine": {"rom": 64, "ram": 4},
  "frame": {"sync": "7E", "length": false, "fixed_length": 1, "flags": true, "check": "sum8"},
  "peer": {"type": "sender", "seq": true, "reply_within": 12, "answer_after_frame": true},
  "tests": [{"name": "Station", "frames": ["A", "B"], "peer": $PEER}]
})";

// Cell 0 holds the flags of the last frame delivered. It starts at 1 because the first frame
// carries 0 and would otherwise pass for a repeat. The sum for A is 7E + 00 + 41 = BF. The ACK
// goes out before the repeat test, so a frame sent again after a lost ACK is acknowledged but not
// delivered twice. The cases below find their lines by exact text, spaces and newline included, so
// a change here must be made there too.
constexpr const char* kStation =
    "       mov [0], 1\n"
    "hunt:  rx a\n"
    "       jne a, $7E, hunt\n"
    "       rx b\n"
    "       rx c\n"
    "       rx a\n"
    "       mov d, $7E\n"
    "       add d, b\n"
    "       add d, c\n"
    "       and d, $FF\n"
    "       jne a, d, bad\n"
    "       tx 6\n"
    "       mov d, [0]\n"
    "       jeq b, d, hunt\n"
    "       mov [0], b\n"
    "       hout c\n"
    "       jmp hunt\n"
    "bad:   tx $15\n"
    "       jmp hunt\n";

// A case's peer object is laid over the ticket's, so "seq" and the windows stay in force unless it
// changes them. Frame 1 has 4 bytes at 4..7, so its answer may go out from 7 and is due by 7 + 12
// = 19. The ACK arrives at 15 and frame 2 starts at 18. The garble:0 case sets reply_within to 0
// because the card never sees that frame and would miss the deadline.
TEST(SenderPeer, Tickets) {
  // Inside tb the name testing means tb::testing, not gtest's namespace. Without the jne line
  // damage goes unnoticed and 06 is sent where 15 is due; without the jeq line the repeated A is
  // delivered twice. Cases with no replacement check the reference alone.
  testing::RunTicketCases(
      kStationTicket, kStation,
      {
          {"ok, answered late", R"({"plan": ["ok"]})", {"4 Frame 1", "18 Frame 2"}, "       tx 6\n",
           "       wait 10\n       tx 6\n",
           "Test 1 of 1: Tick 20: the answer to frame 1 was due by tick 19, and nothing was transmitted in time. "
           "The card was in a wait."},
          {"ok, answered early", R"({})", {"4 Frame 1", "18 Frame 2"}, "       rx b\n", "       tx 6\n       rx b\n",
           "Test 1 of 1: Tick 6: the answer to frame 1 went out early. The specification waits until tick 7."},
          {"garble", R"({"plan": ["garble"]})",
           {"4 Frame 1, damaged in transit (incident)", "15 NAK received; sending frame 1 again", "18 Frame 1",
            "32 Frame 2"},
           "       jne a, d, bad\n", "       nop\n",
           "Test 1 of 1: Tick 14: transmitted $06 as byte 1, outside a frame; the specification calls for $15."},
          {"garble:0 damages the sync and the card never sees the frame",
           R"({"plan": ["garble:0"], "reply_within": 0})",
           {"4 Frame 1, damaged in transit (incident)", "47 No answer to frame 1; sending it again", "47 Frame 1",
            "61 Frame 2"}},
          {"drop",
           R"({"plan": ["drop"]})",
           {"4 Frame 1 was lost on the line (incident)", "48 No answer to frame 1; sending it again", "48 Frame 1",
            "62 Frame 2"}},
          {"lose_reply", R"({"plan": ["lose_reply"]})",
           {"4 Frame 1", "15 The ACK for frame 1 was lost on the line (incident)",
            "47 No answer to frame 1; sending it again", "47 Frame 1", "61 Frame 2"},
           "       jeq b, d, hunt\n", "       nop\n",
           "Test 1 of 1: Tick 61: delivered $41 ('A') to the host as byte 2; the specification calls for $42 ('B')."},
      });
}

}  // namespace
}  // namespace tb
