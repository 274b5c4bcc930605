/*
 * Exercises the peer that "acker" selects, the far end that answers the card's frames and single
 * bytes. Most of the work is one table: each row gives the peer's options and the bytes the card
 * sends at given ticks, then the expected transmissions, notes, retry windows and the tick from
 * which the peer counts as done. The peer is driven alone through the fixture, whose recording
 * link collects what it does. A second test starts near the largest tick to check sums there, and
 * the last runs a whole ticket against a reference firmware and variants with one edit. The frame
 * helpers at the top must agree with the format handed to the mission, since the peer finds frame
 * ends by it.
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

// The card's frames in these tests: sync 7E, length, flags, payload, sum8.
FrameFormat CardFormat(const char* sync = "7E") {
  // The length byte is not set here. The tests rely on the default of the format for it: the
  // byte_within rows expect a length right after the sync, so Frame("A") is five bytes long.
  FrameFormat format;
  format.present = true;
  // The text may hold more than one byte. One row passes "7E 7E" to get a sync that can match
  // halfway and then break.
  format.sync = Hex(sync);
  // The flags byte carries the frame's number in these tests. With ack_seq the peer sends it back
  // after the ACK or NAK, so a frame with flags 1 is answered 06 01.
  format.flags = true;
  // The check is a single byte at the very end of the frame, which Damaged depends on when it
  // changes only the last byte.
  format.check = CheckKind::Sum8;
  return format;
}

// Flags default to 0 because they matter only to the rows that set ack_seq; the others can leave
// them out.
Bytes Frame(const char* payload, std::uint8_t flags = 0) {
  // Encoding uses the default sync, not a row's own. A row that sets another sync must spell its
  // bytes with Hex, as the one with "7E 7E" does, or the peer would not find the frame.
  return EncodeFrame(CardFormat(), TextBytes(payload), flags);
}

// The same frame with a wrong check byte.
Bytes Damaged(const char* payload, std::uint8_t flags = 0) {
  Bytes bytes = Frame(payload, flags);
  // XOR with FF flips all eight bits, so the result differs from the right check byte whatever
  // that was. Sync, length, flags and payload stay intact, so the peer still receives a whole
  // frame, numbers it and answers with a NAK.
  bytes.back() ^= 0xFF;
  return bytes;
}

// One row of the table. Rows are filled by position, so a new field must go at the end with a
// default, like sync, or every row has to change.
struct AckerCase {
  // States the rule the row proves and is printed with a failure, as all rows share the same four
  // checks.
  const char* name;
  // Options as a ticket would give them. Each received frame uses up one step of "plan", even a
  // damaged one that is refused whatever the step says; in the ack_previous row, damaged frame 4
  // takes the last step, so frame 5 is past the end of the plan and gets a plain ACK.
  JsonValue options;
  // How many frames the peer must accept before it can be done, unless the "frames" option
  // overrides it. A NAK, a BUSY, a lost ACK or an ACK with the previous number does not count as
  // accepting.
  std::size_t host_messages;
  // Each entry is a tick and the bytes that arrive on it together. {10, Frame("A")} delivers all
  // five bytes at tick 10, so an answer with the usual delay of 2 goes out at tick 12.
  std::vector<CardBytes> card;
  // Transmissions as "first..last [bytes] gap n". Two bytes from tick 12 with gap 1 give "12..13
  // [18 18] gap 1"; an answer without bytes still shows, as "8..8 []".
  const char* sent;
  // Notes in the order the peer makes them, which need not be tick order. In the ack_stale row the
  // held ACK is noted for tick 54 ahead of the second frame's ACK at 47, so sorting them would
  // break the comparison.
  std::vector<std::string> notes;
  // Windows the card has to meet, with "not before" and "by" ticks. After silence they count from
  // the frame's last tick: a frame at 10 with retry_after 30 and 40 gives 40 and 50. After a BUSY
  // they count from its last byte: a BUSY ending at 13 with backoff 8 gives 21, and the default
  // slack of 6 ends the window at 27.
  const char* windows;
  // This is the tick the accepted frame or final byte arrives, not the tick of its answer: with
  // ack_late it is 10 although the ACK leaves at 32. Being done can be lost again. With "frames" 1
  // and frame 2 dropped at 20, a resend is owed until the whole frame comes at 55, so the row
  // expects 55 and not 10.
  long long done_from;  // first tick from which the peer is done, -1: never
  // Left out by nearly all rows; it reaches only the mission's format and has no effect on bytes
  // built by Frame.
  const char* sync = "7E";
};

// Bytes [from, to) of `bytes`.
Bytes Part(const Bytes& bytes, std::size_t from, std::size_t to) {
  // The range must satisfy from <= to <= bytes.size(), since nothing is checked and iterators past
  // the end are undefined behaviour. For Frame("A"), [0, 2) is sync and length, [2, 4) is flags
  // and 'A', and [4, 5) is the check byte, which lets a row spread one frame over several ticks.
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// n bytes of $06 as hexadecimal text ("06 06 ...").
std::string Sixes(std::size_t n) {
  std::string text;
  // The space goes ahead of each byte but the first, so the text has none at either end and
  // matches the log's spelling exactly; n = 0 gives an empty string.
  for (std::size_t i = 0; i < n; ++i) text += i == 0 ? "06" : " 06";
  return text;
}

// Runs each row against a fresh peer and compares four results: done tick, transmissions, notes
// and windows. Some rows come in pairs that differ in one condition, such as a lost frame with and
// without retry_after, and show that only a resend with a deadline keeps the peer from being done.
TEST(AckerPeer, Frames) {
  // An answer of 65 bytes from tick 5 with gap 1 ends at 5 + 64 = 69, so the tick range covers
  // every byte though the text stops at 64. The string must be declared ahead of the table and
  // outlive it, because a row keeps only a pointer to its characters.
  const std::string long_sent = "5..69 [" + Sixes(64) + " ...] gap 1";  // the log shows 64 too
  const std::string long_note = "5 Answered $05 with " + Sixes(64) + " ...";
  // Noise and READY shift the BUSY windows. READY at 40 opens the retry at 41 and, with slack 3,
  // closes it at 43. If noise comes just ahead, noise_slack 4 is added: READY at 41 gives 42 to
  // 48, and a BUSY at 13 with backoff 8 gives 21 to 28. Repeated BUSYs step through the backoff
  // list and stay on its last entry: with 8, 16, 32 the fourth BUSY at 102 still waits 32, until
  // 134. The BUSY after an ACK starts at 8 again.
  const AckerCase cases[] = {
      {"garble, then the retransmission is frame 2 and is acknowledged",
       Object({{"plan", Plan({"garble", "ack"})}}),
       1,
       {{10, Frame("A")}, {20, Frame("A")}},
       "12..12 [15] gap 1, 22..22 [06] gap 1",
       {"10 Line noise damaged frame 1 on the way in (incident)", "12 NAK frame 1", "22 ACK frame 2"},
       "",
       20},
      {"a frame with a bad check is refused even when the plan says ack",
       Object({{"plan", Plan({"ack", "ack_late"})}}),
       1,
       {{10, Damaged("A")}, {20, Damaged("A")}},
       "12..12 [15] gap 1, 22..22 [15] gap 1",
       {"12 NAK frame 1", "22 NAK frame 2"},
       "",
       -1},
      {"ack_late holds the ACK 20 ticks beyond the delay",
       Object({{"plan", Plan({"ack_late"})}}),
       1,
       {{10, Frame("A")}},
       "32..32 [06] gap 1",
       {"32 ACK frame 1"},
       "",
       10},
      {"ack_seq appends the frame's flags byte to ACK and NAK",
       Object({{"ack_seq", JsonValue::FromBool(true)}}),
       2,
       {{10, Frame("A", 0)}, {20, Damaged("B", 1)}, {30, Frame("B", 1)}},
       "12..13 [06 00] gap 1, 22..23 [15 01] gap 1, 32..33 [06 01] gap 1",
       {"12 ACK frame 1", "22 NAK frame 2", "32 ACK frame 3"},
       "",
       30},
      {"ack_previous: an ACK with the other number accepts nothing and asks for the resend a NAK does",
       Object({{"ack_seq", JsonValue::FromBool(true)},
               {"nak_retry_within", Number(10)},
               {"plan", Plan({"ack_previous", "ack", "ack_previous", "ack_previous"})}}),
       2,
       {{10, Frame("A", 0)}, {20, Frame("A", 0)}, {30, Frame("B", 1)}, {40, Damaged("B", 1)}, {50, Frame("B", 1)}},
       "12..13 [06 01] gap 1, 22..23 [06 00] gap 1, 32..33 [06 00] gap 1, 42..43 [15 01] gap 1, 52..53 [06 01] gap 1",
       {"12 ACK frame 1 with the previous number", "22 ACK frame 2", "32 ACK frame 3 with the previous number",
        "42 NAK frame 4", "52 ACK frame 5"},
       "by 23 the retransmission after the ACK of frame 1 with the previous number from 0, "
       "by 43 the retransmission after the ACK of frame 3 with the previous number from 0, "
       "by 53 the retransmission after the NAK of frame 4 from 0",
       50},
      {"BUSY backoff: each wait in turn, the last repeats, an ACK resets the count",
       Object({{"backoff", Array({Number(8), Number(16), Number(32)})},
               {"plan", Plan({"busy", "busy", "busy", "busy", "ack",
                              "busy"})}}),
       1,
       {{10, Frame("A")}, {30, Frame("A")}, {50, Frame("A")}, {100, Frame("A")}, {150, Frame("A")},
        {170, Frame("B")}},
       "12..12 [18] gap 1, 32..32 [18] gap 1, 52..52 [18] gap 1, 102..102 [18] gap 1, 152..152 [06] gap 1, "
       "172..172 [18] gap 1",
       {"12 BUSY frame 1", "32 BUSY frame 2", "52 BUSY frame 3", "102 BUSY frame 4", "152 ACK frame 5",
        "172 BUSY frame 6"},
       "not before 20 the retry after BUSY number 1 from 0, by 26 the retry after BUSY number 1 from 0, "
       "not before 48 the retry after BUSY number 2 from 0, by 54 the retry after BUSY number 2 from 0, "
       "not before 84 the retry after BUSY number 3 from 0, by 90 the retry after BUSY number 3 from 0, "
       "not before 134 the retry after BUSY number 4 from 0, by 140 the retry after BUSY number 4 from 0, "
       "not before 180 the retry after BUSY number 1 from 0, by 186 the retry after BUSY number 1 from 0",
       -1},
      {"BUSY in the wait: noise leaves the wait, READY cuts it short, and the run of BUSYs goes on",
       Object({{"backoff", Array({Number(8), Number(16), Number(32)})},
               {"backoff_slack", Number(3)},
               {"plan", Plan({"busy_noise", "busy_ready", "busy"})}}),
       1,
       {{10, Frame("A")}, {30, Frame("A")}, {50, Frame("A")}},
       "12..12 [18] gap 1, 16..16 [FF] gap 1, 32..32 [18] gap 1, 40..40 [11] gap 1, 52..52 [18] gap 1",
       {"12 BUSY frame 1", "16 Line noise during the wait after BUSY frame 1 (incident)", "32 BUSY frame 2",
        "40 READY after BUSY frame 2", "52 BUSY frame 3"},
       "not before 20 the retry after BUSY number 1 from 0, by 23 the retry after BUSY number 1 from 0, "
       "not before 41 the retry after BUSY number 2 from 0, by 43 the retry after BUSY number 2 from 0, "
       "not before 84 the retry after BUSY number 3 from 0, by 87 the retry after BUSY number 3 from 0",
       -1},
      {"Noise just ahead of a BUSY or of a READY gives the retry noise_slack more",
       Object({{"backoff", Array({Number(8), Number(16), Number(32)})},
               {"backoff_slack", Number(3)},
               {"noise_slack", Number(4)},
               {"plan", Plan({"noise_busy", "busy_noise_ready", "busy"})}}),
       1,
       {{10, Frame("A")}, {30, Frame("A")}, {50, Frame("A")}},
       "12..12 [FF] gap 1, 13..13 [18] gap 1, 32..32 [18] gap 1, 40..40 [FF] gap 1, 41..41 [11] gap 1, "
       "52..52 [18] gap 1",
       {"12 Line noise just ahead of the answer to frame 1 (incident)", "13 BUSY frame 1", "32 BUSY frame 2",
        "40 Line noise during the wait after BUSY frame 2 (incident)", "41 READY after BUSY frame 2",
        "52 BUSY frame 3"},
       "not before 21 the retry after BUSY number 1 from 0, by 28 the retry after BUSY number 1 from 0, "
       "not before 42 the retry after BUSY number 2 from 0, by 48 the retry after BUSY number 2 from 0, "
       "not before 84 the retry after BUSY number 3 from 0, by 87 the retry after BUSY number 3 from 0",
       -1},
      {"a BUSY of two bytes: the backoff counts from its last byte",
       Object({{"backoff", Array({Number(8)})}, {"busy", String("18 18")}, {"plan", Plan({"busy"})}}),
       1,
       {{10, Frame("A")}},
       "12..13 [18 18] gap 1",
       {"12 BUSY frame 1"},
       "not before 21 the retry after BUSY number 1 from 0, by 27 the retry after BUSY number 1 from 0",
       -1},
      {"BUSY without backoff arms the retransmission windows from its last byte",
       Object({{"retry_after", Array({Number(3), Number(9)})},
               {"busy", String("18 18")},
               {"backoff_slack", Number(1)},
               {"plan", Plan({"busy"})}}),
       1,
       {{10, Frame("A")}},
       "12..13 [18 18] gap 1",
       {"12 BUSY frame 1"},
       "not before 16 the retransmission after frame 1 from 0, by 22 the retransmission after frame 1 from 0",
       -1},
      {"drop: no answer, the retransmission windows count from the frame's last tick",
       Object({{"retry_after", Array({Number(19), Number(29)})}, {"plan", Plan({"drop"})}}),
       1,
       {{10, Frame("A")}},
       "",
       {"10 frame 1 was lost on the line (incident)"},
       "not before 29 the retransmission after frame 1 from 0, by 39 the retransmission after frame 1 from 0",
       -1},
      {"lost_ack: the note takes the answer's tick, the windows the frame's; the lost ACK acknowledges nothing",
       Object({{"retry_after", Array({Number(0), Number(29)})}, {"plan", Plan({"lost_ack"})}}),
       2,
       {{10, Frame("A")}, {30, Frame("A")}},
       "32..32 [06] gap 1",
       {"12 The ACK for frame 1 was lost on the line (incident)", "32 ACK frame 2"},
       "by 39 the retransmission after frame 1 from 0",
       -1},
      {"nak_retry_within counts from the NAK's last byte",
       Object({{"nak_retry_within", Number(15)}, {"nak", String("15 15")}, {"plan", Plan({"nak"})}}),
       1,
       {{10, Frame("A")}},
       "12..13 [15 15] gap 1",
       {"12 NAK frame 1"},
       "by 28 the retransmission after the NAK of frame 1 from 0",
       -1},
      {"ignore: a note and nothing else; no window without retry_after",
       Object({{"plan", Plan({"ignore", "drop"})}}),
       1,
       {{10, Frame("A")}, {20, Frame("A")}},
       "",
       {"10 frame 1 ignored", "20 frame 2 was lost on the line (incident)"},
       "",
       -1},
      {"an unknown step leaves the frame unanswered; empty entries take the default step",
       Object({{"plan", Array({String("ok"), String(""), Number(3)})}}),
       1,
       {{10, Frame("A")}, {20, Frame("A")}, {30, Damaged("B")}},
       "22..22 [06] gap 1, 32..32 [15] gap 1",
       {"22 ACK frame 2", "32 NAK frame 3"},
       "",
       20},
      {"answers between frames, done once the final byte is answered",
       Object({{"answers", Object({{"05", String("06")}, {"04", String("06")}})},
               {"final", String("04")},
               {"frames", Number(0)}}),
       3,
       {{3, Hex("05")}, {9, Hex("04")}},
       "5..5 [06] gap 1, 11..11 [06] gap 1",
       {"5 Answered $05 with 06", "11 Answered $04 with 06"},
       "",
       9},
      {"await_answers: nothing may go out before an answer has arrived; a lost answer must be repeated in time",
       Object({{"answers", Object({{"05", String("06")}})},
               {"await_answers", JsonValue::FromBool(true)},
               {"answer_plan", Plan({"lost", "ok"})},
               {"retry_after", Array({Number(30), Number(40)})},
               {"frames", Number(0)}}),
       0,
       {{3, Hex("05")}, {36, Hex("05")}},
       "38..38 [06] gap 1",
       {"5 The answer to $05 was lost on the line (incident)", "38 Answered $05 with 06"},
       "not before 33 the repeat of $05 from 0, by 43 the repeat of $05 from 0, "
       "not before 39 the first byte after the answer to $05 from 37",
       36},
      {"a repeat still owed keeps the far end from being done: the final EOT held, then its repeat's answer lost",
       Object({{"answers", Object({{"04", String("06")}})},
               {"final", String("04")},
               {"await_answers", JsonValue::FromBool(true)},
               {"answer_plan", Plan({"held", "lost", "ok"})},
               {"retry_after", Array({Number(30), Number(40)})},
               {"frames", Number(0)}}),
       0,
       {{3, Hex("04")}, {36, Hex("04")}, {69, Hex("04")}},
       "38..38 [06] gap 1, 71..71 [06] gap 1",
       {"5 The answer to $04 is held up on the line (incident)",
        "38 The answer to $04, held up on the line until after the repeat (incident)",
        "38 The answer to $04 was lost on the line (incident)", "71 Answered $04 with 06"},
       "not before 33 the repeat of $04 from 0, by 43 the repeat of $04 from 0, "
       "not before 66 the repeat of $04 from 0, by 76 the repeat of $04 from 0, "
       "not before 72 the first byte after the answer to $04 from 70",
       69},
      {"a resend still owed keeps the far end from being done: the only frame's ACK held up, no resend",
       Object({{"plan", Plan({"ack_stale", "ack"})}, {"retry_after", Array({Number(30), Number(40)})}}),
       1,
       {{10, Frame("A")}},
       "54..54 [06] gap 1",
       {"54 ACK frame 1, held up on the line until after the resend (incident)"},
       "not before 40 the retransmission after frame 1 from 0, by 50 the retransmission after frame 1 from 0",
       -1},
      {"held: the answer asks for the repeat, then arrives just ahead of the repeat's own",
       Object({{"answers", Object({{"04", String("06")}})},
               {"final", String("04")},
               {"await_answers", JsonValue::FromBool(true)},
               {"answer_plan", Plan({"held", "ok"})},
               {"retry_after", Array({Number(30), Number(40)})},
               {"frames", Number(0)}}),
       0,
       {{3, Hex("04")}, {36, Hex("04")}},
       "38..38 [06] gap 1, 39..39 [06] gap 1",
       {"5 The answer to $04 is held up on the line (incident)",
        "38 The answer to $04, held up on the line until after the repeat (incident)", "38 Answered $04 with 06"},
       "not before 33 the repeat of $04 from 0, by 43 the repeat of $04 from 0, "
       "not before 40 the first byte after the answer to $04 from 37",
       36},
      {"noise: a stray byte comes late instead of the answer, and the resend is due as after a lost answer",
       Object({{"plan", Plan({"noise", "ack"})}, {"retry_after", Array({Number(30), Number(40)})}}),
       1,
       {{10, Frame("A")}, {45, Frame("A")}},
       "32..32 [FF] gap 1, 47..47 [06] gap 1",
       {"32 Line noise instead of the answer to frame 1 (incident)", "47 ACK frame 2"},
       "not before 40 the retransmission after frame 1 from 0, by 50 the retransmission after frame 1 from 0",
       45},
      {"ack_stale: the ACK comes after the latest resend, which it still asks for",
       Object({{"plan", Plan({"ack_stale", "ack"})}, {"retry_after", Array({Number(30), Number(40)})}}),
       2,
       {{10, Frame("A")}, {45, Frame("A")}},
       "54..54 [06] gap 1, 55..55 [06] gap 1",
       {"54 ACK frame 1, held up on the line until after the resend (incident)", "47 ACK frame 2"},
       "not before 40 the retransmission after frame 1 from 0, by 50 the retransmission after frame 1 from 0",
       45},
      {"nak_held: silence asks for the resend, then the NAK arrives just ahead of the copy's answer and asks again",
       Object({{"plan", Plan({"nak_held", "nak", "ack"})},
               {"retry_after", Array({Number(30), Number(40)})},
               {"nak_retry_within", Number(8)}}),
       1,
       {{10, Frame("A")}, {45, Frame("A")}, {52, Frame("A")}},
       "47..47 [15] gap 1, 48..48 [15] gap 1, 54..54 [06] gap 1",
       {"12 The NAK for frame 1 is held up on the line (incident)",
        "47 NAK frame 1, held up on the line until after the resend", "47 NAK frame 2", "54 ACK frame 3"},
       "not before 40 the retransmission after frame 1 from 0, by 50 the retransmission after frame 1 from 0, "
       "by 55 the retransmission after the NAK of frame 1, held up on the line until after the resend from 0, "
       "by 56 the retransmission after the NAK of frame 2 from 0",
       52},
      {"a resend with a deadline is owed even past \"frames\", a stray byte is no resend: the peer is done again "
       "once the whole frame has come",
       Object({{"plan", Plan({"ack", "drop", "ack"})},
               {"retry_after", Array({Number(30), Number(40)})},
               {"frames", Number(1)}}),
       1,
       {{10, Frame("A")}, {20, Frame("B")}, {45, Hex("33")}, {55, Frame("B")}},
       "12..12 [06] gap 1, 57..57 [06] gap 1",
       {"12 ACK frame 1", "20 frame 2 was lost on the line (incident)", "57 ACK frame 3"},
       "not before 50 the retransmission after frame 2 from 0, by 60 the retransmission after frame 2 from 0",
       55},
      {"a NAK's resend is owed the same way",
       Object({{"plan", Plan({"ack", "nak", "ack"})}, {"nak_retry_within", Number(8)}, {"frames", Number(1)}}),
       1,
       {{10, Frame("A")}, {20, Frame("B")}, {25, Frame("B")}},
       "12..12 [06] gap 1, 22..22 [15] gap 1, 27..27 [06] gap 1",
       {"12 ACK frame 1", "22 NAK frame 2", "27 ACK frame 3"},
       "by 30 the retransmission after the NAK of frame 2 from 0",
       25},
      {"a lost frame with no deadline for its resend owes nothing",
       Object({{"plan", Plan({"ack", "drop"})}, {"frames", Number(1)}}),
       1,
       {{10, Frame("A")}, {20, Frame("B")}},
       "12..12 [06] gap 1",
       {"12 ACK frame 1", "20 frame 2 was lost on the line (incident)"},
       "",
       10},
      {"answer keys that are not one byte or do not parse are skipped; a later key replaces; a two-byte final sets none",
       Object({{"answers", Object({{"0506", String("06")},
                                   {"zz", String("06")},
                                   {"41", String("01")},
                                   {"$41", String("AA BB")},
                                   {"42", String("0")},
                                   {"04", Number(6)},
                                   {"43z", String("CC")}})},
               {"final", String("04 05")},
               {"frames", Number(0)}}),
       1,
       {{3, Hex("05")}, {4, Hex("41")}, {6, Hex("04")}, {8, Hex("42")}, {10, Hex("43")}},
       "6..7 [AA BB] gap 1, 8..8 [] gap 1",
       {"6 Answered $41 with AA BB", "8 Answered $04 with "},
       "",
       0},
      {"the note lists at most 64 bytes of an answer",
       Object({{"answers", Object({{"05", String(Sixes(65).c_str())}})}, {"frames", Number(0)}}),
       0,
       {{3, Hex("05")}},
       long_sent.c_str(),
       {long_note},
       "",
       0},
      {"a byte inside a frame goes to the frame, whatever the answers say",
       Object({{"answers", Object({{"01", String("AA")}})}}),
       1,
       {{10, Frame("A")}, {15, Hex("01")}},
       "12..12 [06] gap 1, 17..17 [AA] gap 1",
       {"12 ACK frame 1", "17 Answered $01 with AA"},
       "",
       10},
      {"an answered byte is not given to the frame receiver, even when it is the sync",
       Object({{"answers", Object({{"7E", String("AA")}})}, {"frames", Number(0)}}),
       0,
       {{10, Hex("7E")}, {11, Part(Frame("A"), 1, 5)}},
       "12..12 [AA] gap 1",
       {"12 Answered $7E with AA"},
       "",
       0},
      {"a byte that breaks a partial sync match is not answered",
       Object({{"answers", Object({{"05", String("AA")}})}, {"frames", Number(0)}}),
       0,
       {{10, Hex("7E 05")}, {12, Hex("05")}},
       "14..14 [AA] gap 1",
       {"14 Answered $05 with AA"},
       "",
       0,
       "7E 7E"},
      {"\"frames\" overrides the host message count; delay 0 is taken as 1",
       Object({{"frames", Number(2)}, {"delay", Number(0)}}),
       5,
       {{10, Frame("A")}, {20, Frame("B")}},
       "11..11 [06] gap 1, 21..21 [06] gap 1",
       {"11 ACK frame 1", "21 ACK frame 2"},
       "",
       20},
      {"byte_within: each byte of a frame after the sync is due that many ticks after the one before",
       Object({{"byte_within", Number(3)}}),
       1,
       {{10, Part(Frame("A"), 0, 2)}, {12, Part(Frame("A"), 2, 4)}, {15, Part(Frame("A"), 4, 5)}, {20, Hex("41")}},
       "17..17 [06] gap 1",
       {"17 ACK frame 1"},
       "by 12 the length of frame 1 from 10, by 12 the flags of frame 1 from 10, "
       "by 14 byte 1 of frame 1 from 12, by 14 check byte 1 of frame 1 from 12",
       15},
      {"byte_within: none between frames, and every byte of a frame that comes at once meets its deadline",
       Object({{"byte_within", Number(4)}}),
       1,
       {{8, Hex("33")}, {10, Frame("A")}},
       "12..12 [06] gap 1",
       {"12 ACK frame 1"},
       "by 13 the length of frame 1 from 10, by 13 the flags of frame 1 from 10, "
       "by 13 byte 1 of frame 1 from 10, by 13 check byte 1 of frame 1 from 10",
       10},
  };
  for (const AckerCase& c : cases) {
    // The checks below sit on the same lines for every row, so without this trace a failure would
    // not tell which row it belongs to.
    SCOPED_TRACE(c.name);
    // A new run per row keeps plan position, BUSY count and recorded output from leaking into the
    // next one.
    PeerRun run("acker", c.options);
    // Has to be set before Drive, because the peer needs the sync and check kind to recognise the
    // frames it is fed.
    run.mission.frame = CardFormat(c.sync);
    // Only the number of messages counts here, so they stay at their default content; the rows
    // that depend on it compare accepted frames with this size.
    run.test().host.resize(c.host_messages);
    // The value 200 is above every tick a row names, the largest being a deadline of 186. The
    // result is wide enough for -1 as well as any 32-bit tick.
    EXPECT_EQ(run.Drive(200, c.card), c.done_from);
    // EXPECT and not ASSERT, so one wrong result still lets the other checks and the remaining
    // rows report theirs.
    EXPECT_EQ(run.link.SentText(), c.sent);
    EXPECT_EQ(run.link.notes, c.notes);
    EXPECT_EQ(run.link.WindowText(), c.windows);
  }
}

// Checks that adding a delay or a window to a late tick stops at 4294967295 and does not wrap. A
// wrapped sum would put an answer or a deadline before the frame that caused it.
TEST(AckerPeer, TickSumsStopAtTheLargestTick) {
  // Every option that is added to a tick gets kIntMax, and the plan walks through three different
  // sums: delay plus the extra hold of ack_late, the two retry_after bounds after a drop, and
  // nak_retry_within on top of a NAK that is itself already at the limit.
  PeerRun run("acker",
              Object({{"delay", Number(kIntMax)},
                      {"retry_after", Array({Number(kIntMax), Number(kIntMax)})},
                      {"nak_retry_within", Number(kIntMax)},
                      {"plan", Plan({"ack_late", "drop", "nak"})}}));
  // The format must be in the mission before Make builds the peer from this run.
  run.mission.frame = CardFormat();
  Peer& peer = run.Make();
  // Ticks are handed to the link directly, so the test can begin at 4000000000, only 294967295
  // short of the limit, without stepping through the ticks before. One frame arrives on each of
  // three consecutive ticks, so each takes the next step of the plan.
  for (const std::uint32_t tick : {4000000000u, 4000000001u, 4000000002u}) run.link.Tick(peer, tick, Frame("A"));
  // Two answers for three frames, as the dropped one gets none. Both land on the last tick,
  // although their frames came on different ticks.
  EXPECT_EQ(run.link.SentText(), "4294967295..4294967295 [06] gap 1, 4294967295..4294967295 [15] gap 1");
  // The drop note keeps its frame's own tick, 4000000001, since nothing is added to it; the other
  // two carry the capped answer tick.
  EXPECT_EQ(run.link.notes,
            (std::vector<std::string>{"4294967295 ACK frame 1", "4000000001 frame 2 was lost on the line (incident)",
                                      "4294967295 NAK frame 3"}));
  // Both ends of the drop window meet at the limit. The NAK window has only a "by" bound, and
  // adding to the capped NAK tick leaves it at 4294967295.
  EXPECT_EQ(run.link.WindowText(),
            "not before 4294967295 the retransmission after frame 2 from 0, "
            "by 4294967295 the retransmission after frame 2 from 0, "
            "by 4294967295 the retransmission after the NAK of frame 3 from 0");
}

// ---- End to end: a ticket, its reference firmware and a player's --------------

// The card relays each one-byte host message as a frame 7E, payload, sum8
// and waits for the answer: on ACK the next message, on BUSY a pause and the
// same frame again, on anything else or silence the same frame at once.
constexpr const char* kRelayTicket = R"({
  "id": "acker-relay",
  "machine": {"rom": 64, "timer": true},
  "frame": {"sync": "7E", "length": false, "fixed_length": 1, "check": "sum8"},
  "peer": {"type": "acker", "retry_after": [19, 29], "nak_retry_within": 6, "backoff": [12]},
  "tests": [{"name": "Relay", "host": ["A", "B"], "peer": $PEER}]
})";

// Register b holds the check byte, $7E plus the payload, so 'A' ($41) gives $BF. It is worked out
// before the send label, and a and b are left alone afterwards, so a resend repeats the same
// frame. The timer is set again after each send; when it runs out, rx jumps back to send. Only $18
// falls through to the pause. The ticket cases replace pieces of this text literally, so a change
// in its spelling or spacing must be made there too.
constexpr const char* kRelay =
    "next:  hin a\n"
    "       jeq a, $FFFF, next\n"
    "       mov b, a\n"
    "       add b, $7E\n"
    "send:  tx $7E\n"
    "       tx a\n"
    "       tx b\n"
    "       tmr 24\n"
    "       rx c, send\n"
    "       jeq c, 6, next\n"
    "       jne c, $18, send\n"
    "       wait 10\n"
    "       jmp send\n";

// Each case gives a plan for the far end and the notes expected with the relay above. Most also
// give a text to replace in that firmware, its replacement, and the failure report the changed
// card must earn; garble and ignore have no such variant. The ticks follow from the ticket's
// shared peer options: a NAK at 9 makes the resend due by 9 + 6 = 15, a BUSY at 9 holds the retry
// until 9 + 12 = 21, and a frame lost at 7 may be resent from 7 + 19 = 26 to 7 + 29 = 36. Hence
// timer 12 is too early and 40 too late, while 24 fits.
TEST(AckerPeer, Tickets) {
  // The first frame's last byte reaches the far end at tick 7; a timeout
  // sends it again from tick 32.
  testing::RunTicketCases(
      kRelayTicket, kRelay,
      {
          {"ack", R"({"plan": ["ack"]})", {"9 ACK frame 1", "22 ACK frame 2"}, "add b, $7E", "add b, $7F",
           "Test 1 of 1: Tick 6: transmitted $C0 as frame 1, check byte; the specification calls for $BF."},
          {"ack_late", R"({"plan": ["ack_late"]})", {"29 ACK frame 1", "42 ACK frame 2"}, "tmr 24", "tmr 12",
           "Test 1 of 1: Tick 21: transmitted $41 ('A') as frame 2, payload byte 1; the specification calls for "
           "$42 ('B')."},
          {"nak", R"({"plan": ["nak"]})", {"9 NAK frame 1", "17 ACK frame 2", "30 ACK frame 3"},
           "       jne c, $18, send\n", "",
           "Test 1 of 1: Tick 16: the retransmission after the NAK of frame 1 was due by tick 15, and nothing was "
           "transmitted in time. The card was in a wait."},
          {"garble",
           R"({"plan": ["garble"]})",
           {"7 Line noise damaged frame 1 on the way in (incident)", "9 NAK frame 1", "17 ACK frame 2",
            "30 ACK frame 3"}},
          {"busy", R"({"plan": ["busy"]})", {"9 BUSY frame 1", "28 ACK frame 2", "41 ACK frame 3"},
           "       jne c, $18, send\n       wait 10\n", "",
           "Test 1 of 1: Tick 12: the retry after BUSY number 1 went out early. The specification waits until tick "
           "21."},
          {"drop", R"({"plan": ["drop"]})",
           {"7 frame 1 was lost on the line (incident)", "37 ACK frame 2", "50 ACK frame 3"}, "tmr 24", "tmr 12",
           "Test 1 of 1: Tick 20: the retransmission after frame 1 went out early. The specification waits until "
           "tick 26."},
          {"lost_ack", R"({"plan": ["lost_ack"]})",
           {"9 The ACK for frame 1 was lost on the line (incident)", "37 ACK frame 2", "50 ACK frame 3"}, "tmr 24",
           "tmr 40",
           "Test 1 of 1: Tick 37: the retransmission after frame 1 was due by tick 36, and nothing was transmitted "
           "in time. The card was waiting for a byte."},
          {"ignore", R"({"plan": ["ignore"]})", {"7 frame 1 ignored", "37 ACK frame 2", "50 ACK frame 3"}},
      });
}

}  // namespace
}  // namespace tb
