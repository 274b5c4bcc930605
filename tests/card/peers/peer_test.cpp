/*
 * Checks the peer factory, option reading, tick sums, and the none, script, responder and flow
 * peers. The larger tests run tables: a case's options and its steps or replies go into a PeerRun,
 * Make builds the peer from them, Start and a series of rising ticks drive it, and the FakeLink's
 * record is compared as text. Ticks between two calls are often skipped, so a peer has to work
 * from the tick it is given and not from the number of calls.
 */
#include "card/peers/peer.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "card/json/json.h"
#include "card/peers/peer_options.h"
#include "card/run/frame_codec.h"
#include "card/tickets/mission.h"
#include "tests/card/peers/peer_fixture.h"

namespace tb {
namespace {

using testing::Array;
using testing::CardBytes;
using testing::FakeLink;
using testing::Hex;
using testing::Number;
using testing::Object;
using testing::PeerRun;
using testing::String;
using testing::kIntMax;

// ---- Factory ----------------------------------------------------------------

TEST(PeerFactory, TypeNames) {
  struct Case {
    const char* type;
    bool known;
  };
  // Names match exactly: a capital letter, a trailing space or a shortened name is unknown, and so
  // is an empty one.
  const Case cases[] = {
      {"none", true},   {"script", true},    {"acker", true},     {"sender", true},
      {"flow", true},   {"responder", true}, {"xmodem-rx", true}, {"xmodem-tx", true},
      {"Acker", false}, {"", false},         {"xmodem", false},   {"none ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(IsKnownPeerType(c.type), c.known);
    Mission mission;
    mission.peer_type = c.type;
    const MissionTest test;
    // Starts with a text because an empty string could not tell "left alone" from "overwritten
    // with nothing".
    std::string error = "untouched";
    const std::unique_ptr<Peer> peer = MakePeer(mission, test, &error);
    // An unknown type still gives a peer, so a caller must look at the error and not at the
    // pointer.
    ASSERT_NE(peer, nullptr);
    EXPECT_EQ(error, c.known ? "untouched" : "unknown peer type \"" + std::string(c.type) + "\"");
    EXPECT_NE(MakePeer(mission, test, nullptr), nullptr);
  }
}

TEST(PeerFactory, NonePeerIsAlwaysDone) {
  PeerRun run("none");
  ScriptStep step;  // a test's line steps are the script peer's, not played here
  step.bytes = Hex("41");
  run.test().rx.push_back(step);
  Peer& peer = run.Make();
  EXPECT_TRUE(peer.IsDone());
  peer.Start(run.link);
  run.link.Tick(peer, 3, Hex("41 42"));
  EXPECT_TRUE(peer.IsDone());
  EXPECT_TRUE(run.link.sent.empty());
  EXPECT_TRUE(run.link.notes.empty());
}

// ---- Options ----------------------------------------------------------------

TEST(PeerOptions, TestMembersOverrideTheTicketKeyByKey) {
  PeerRun run(
      "acker",
      Object({{"type", String("acker")}, {"delay", Number(9)}, {"gap", Number(4)}, {"plan", Array({String("ack")})}}));
  // A null is not the same as leaving the key out: it hides the ticket's 9. A list is replaced
  // whole, so the ticket's "ack" is not joined to the test's two steps.
  run.test().peer = Object({{"delay", JsonValue()}, {"plan", Array({String("garble"), String("ack")})}});
  const PeerOptions options(run.mission, run.test());
  EXPECT_TRUE(options.Find("delay").IsNull());
  EXPECT_EQ(options.GetInt(peer_option::kAckerDelay), 2);  // a null test member gives the built-in default
  EXPECT_EQ(options.GetInt(peer_option::kGap), 4);         // inherited from the ticket
  EXPECT_EQ(options.GetStringList("plan"), (std::vector<std::string>{"garble", "ack"}));
  EXPECT_TRUE(options.Find("missing").IsNull());
  EXPECT_EQ(options.Find("type").text, "acker");
}

TEST(PeerOptions, IntegersTruncateAndTakeTheirBounds) {
  struct Case {
    PeerIntOption option;
    JsonValue value;
    std::int32_t expected;
  };
  // Fractions are cut toward zero, so -2.9 gives -2, and the result is then held within the
  // option's own bounds: a block of 500 becomes 128, a gap of 0 becomes 1. A number past the
  // 32-bit range ends at kIntMax. Other types are not converted: the text "5" does not become 5,
  // and true leaves burst at its default 8.
  const Case cases[] = {
      {peer_option::kGap, Number(2.9), 2},
      {peer_option::kGap, Number(0), 1},
      {peer_option::kReplyWithin, Number(-2.9), -2},
      {peer_option::kReplyWithin, Number(1e12), kIntMax},
      {peer_option::kReplyWithin, String("5"), 0},
      {peer_option::kXmodemBlock, JsonValue(), 16},  // absent: the default
      {peer_option::kXmodemBlock, Number(0), 1},
      {peer_option::kXmodemBlock, Number(500), 128},
      {peer_option::kSenderTimeout, Number(3), 4},
      {peer_option::kXmodemTxTimeout, Number(5), 8},
      {peer_option::kFlowPause, Number(0), 2},
      {peer_option::kFlowDelay, Number(0), 1},
      {peer_option::kStart, Number(-3), 0},
      {peer_option::kFlowBurst, JsonValue::FromBool(true), 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option.key);
    PeerRun run("none", Object({{c.option.key, c.value}}));
    EXPECT_EQ(PeerOptions(run.mission, run.test()).GetInt(c.option), c.expected);
  }
}

TEST(PeerOptions, BytesBooleansAndLists) {
  PeerRun run("none", Object({{"ack", String("0")},
                              {"nak", String("06 x")},
                              {"busy", Number(24)},
                              {"xoff", String("$C1,$67")},
                              {"seq", JsonValue::FromBool(true)},
                              {"eot_nak", Number(0)},
                              {"backoff", Array({Number(8), Number(2.7), String("x"), Number(-5), JsonValue()})},
                              {"retry_after", Number(19)},
                              {"plan", Array({String("drop"), Number(1), String("")})}}));
  const PeerOptions options(run.mission, run.test());
  EXPECT_EQ(options.GetBytes(peer_option::kAck), Bytes{});  // one digit: no byte at all
  // Text that is not hex adds no byte, but the good byte before it is kept.
  EXPECT_EQ(options.GetBytes(peer_option::kNak), Hex("06"));
  // A plain number is taken as one byte value: 24 is 18 in hex.
  EXPECT_EQ(options.GetBytes(peer_option::kBusy), Hex("18"));
  EXPECT_EQ(options.GetBytes(peer_option::kXoff), Hex("C1 67"));
  EXPECT_EQ(options.GetBytes(peer_option::kXon), Hex("11"));
  EXPECT_TRUE(options.GetBool(peer_option::kSeq));
  // The number 0 does not switch this option off.
  EXPECT_TRUE(options.GetBool(peer_option::kEotNak));
  EXPECT_FALSE(options.GetBool(peer_option::kAckSeq));
  // An entry that cannot be used keeps its place as 0, so the entries after it do not move up.
  // Text, null and the negative -5 each give 0, and 2.7 is cut to 2.
  EXPECT_EQ(options.GetIntList("backoff"), (std::vector<std::uint32_t>{8, 2, 0, 0, 0}));
  EXPECT_TRUE(options.GetIntList("retry_after").empty());
  EXPECT_EQ(options.GetStringList("plan"), (std::vector<std::string>{"drop", "", ""}));
  EXPECT_TRUE(options.GetStringList("ack").empty());
}

TEST(PeerOptions, PlansFallBackToTheDefaultStep) {
  PeerRun run("none", Object({{"plan", Array({String("garble"), String(""), String("odd")})}}));
  // Next falls back to the caller's default for an empty entry and again once the list is used up.
  // Other text, such as "odd", is passed through unchanged. Consumed counts the calls and not the
  // entries, so it reaches 5 on a list of three.
  PeerPlan plan(PeerOptions(run.mission, run.test()));
  std::vector<std::string> steps;
  for (int i = 0; i < 5; ++i) steps.emplace_back(plan.Next("ok"));
  EXPECT_EQ(steps, (std::vector<std::string>{"garble", "ok", "odd", "ok", "ok"}));
  EXPECT_EQ(plan.Consumed(), 5u);
  EXPECT_EQ(FormatNote("Frame %d, damaged in transit", 3), "Frame 3, damaged in transit");
}

TEST(PeerTicks, SumsSaturateInsteadOfWrapping) {
  EXPECT_EQ(TickPlus(10, 5), 15u);
  EXPECT_EQ(TickPlus(kLastTick - 1, 5), kLastTick);
  // The true sum 6147483647 is past 4294967295, the largest 32-bit tick. Wrapped, it would land at
  // 1852516351, in the past.
  EXPECT_EQ(TickPlus(4000000000u, kIntMax), kLastTick);
  EXPECT_EQ(TickPlus(3, -10), 0u);
  // Here even a signed 64-bit sum would overflow, so widening the operands alone is not enough.
  EXPECT_EQ(TickPlus(3, std::numeric_limits<std::int64_t>::max()), kLastTick);
  EXPECT_EQ(ClampTick(-7), 0u);
}

// ---- Script peer ------------------------------------------------------------

struct ScriptCase {
  const char* name;
  std::vector<ScriptStep> steps;
  std::uint32_t line_free;  // line-free tick before Start
  const char* sent;
  std::vector<std::string> notes;
  std::uint32_t arm_tick;  // the tick by which every watch is armed
  const char* windows;
};

ScriptStep Step(std::int32_t at, const char* hex, const char* label, std::int32_t reply_within, std::int32_t gap = 1) {
  ScriptStep step;
  step.at = at;
  step.gap = gap;
  step.bytes = Hex(hex);
  step.label = label;
  step.reply_within = reply_within;
  return step;
}

TEST(ScriptPeer, Steps) {
  // A window's bound counts from the step's last byte: bytes at 10 and 11 with a reply_within of
  // 20 give 11 + 20 = 31. The label's note stands at the first byte instead, and an empty label
  // writes none. In the last case the bytes arrive at 0, 2147483647 and 4294967294, so the bound
  // stops at 4294967295, and arm_tick + 1 below still fits in 32 bits.
  const ScriptCase cases[] = {
      {"a step without reply_within arms nothing", {Step(4, "41", "", 0)}, 0, "4..4 [41] gap 1", {}, 4, ""},
      {"a labelled step arms its reply deadline when its last byte arrives",
       {Step(10, "51 52", "the query", 20)},
       0,
       "10..11 [51 52] gap 1",
       {"10 the query"},
       11,
       "by 31 the reply to the query from 0"},
      {"an unlabelled step's window is the reply",
       {Step(5, "51", "", 3)},
       0,
       "5..5 [51] gap 1",
       {},
       5,
       "by 8 the reply from 0"},
      {"a second step queues behind the first and its note takes the line-free tick",
       {Step(0, "41 42 43", "first", 0), Step(0, "44 45", "second", 0, 2)},
       0,
       "0..2 [41 42 43] gap 1, 3..5 [44 45] gap 2",
       {"0 first", "3 second"},
       5,
       ""},
      {"a negative at counts as tick 0", {Step(-7, "41", "early", 0)}, 0, "0..0 [41] gap 1", {"0 early"}, 0, ""},
      {"the note of a busy line takes its free tick",
       {Step(2, "41", "late", 0)},
       9,
       "9..9 [41] gap 1",
       {"9 late"},
       9,
       ""},
      {"a reply deadline past the largest tick stays at the largest tick",
       {Step(0, "41 42 43", "", 100, kIntMax)},
       0,
       "0..4294967294 [41 42 43] gap 2147483647",
       {},
       4294967294u,
       "by 4294967295 the reply from 0"},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.name);
    PeerRun run("script");
    run.test().rx = c.steps;
    Peer& peer = run.Make();
    // Must be set before Start, which hands all steps to the link at once: SentText is already
    // complete before the first tick.
    run.link.line_free = c.line_free;
    EXPECT_FALSE(peer.IsDone());
    peer.Start(run.link);
    EXPECT_EQ(run.link.SentText(), c.sent);
    EXPECT_EQ(run.link.notes, c.notes);
    // With an arm_tick of 0 there is no earlier tick, and 0 - 1 would wrap to the largest one.
    if (c.arm_tick > 0) {
      run.link.Tick(peer, c.arm_tick - 1);
      // This holds in the cases without a deadline too: the peer also waits for its last byte to
      // arrive.
      EXPECT_FALSE(peer.IsDone());
    }
    run.link.Tick(peer, c.arm_tick);
    EXPECT_EQ(run.link.WindowText(), c.windows);
    EXPECT_TRUE(peer.IsDone());
    run.link.Tick(peer, c.arm_tick + 1);
    EXPECT_EQ(run.link.WindowText(), c.windows);  // each watch arms once
  }
}

TEST(ScriptPeer, WithoutStepsIsDoneOnceStarted) {
  PeerRun run("script");
  Peer& peer = run.Make();
  // Having nothing to send does not make the peer done; Start does.
  EXPECT_FALSE(peer.IsDone());
  peer.Start(run.link);
  EXPECT_TRUE(peer.IsDone());
}

TEST(ScriptPeer, RepliesKeepPaceWhenAsked) {
  struct Case {
    const char* name;
    JsonValue options;
    std::vector<ScriptStep> steps;
    std::vector<CardBytes> card;  // card bytes at the tick they reach the far end
    const char* windows;
    // The peer does not wait for the last reply: in the first case it is done at 10, before the
    // card's first byte at 13.
    long long done_from;  // every watch armed and the last step arrived
  };
  const JsonValue pace3 = Object({{"byte_within", Number(4)}, {"reply_bytes", Number(3)}});
  const JsonValue pace2 = Object({{"byte_within", Number(4)}, {"reply_bytes", Number(2)}});
  // Bounds are in the card's sending ticks, one before arrival. In the first case the byte that
  // arrives at 13 was sent at 12, so byte 2 is due by 12 + 4 = 16, and the byte at 16 gives 15 + 4
  // = 19. Byte 3 ends the reply, so the byte at 24 arms nothing. In the overlapping case B arrives
  // at 13 while A's reply runs until 15, so B's bound is 14 + 4 = 18 and not 13 + 2 = 15.
  const Case cases[] = {
      {"each reply byte after the first is due byte_within ticks after the one before; the reply ends at reply_bytes",
       pace3,
       {Step(10, "3F", "Poll", 2)},
       {{13, {0xC1}}, {16, {0x03}}, {20, {0x41}}, {24, {0x42}}},
       "by 12 the reply to Poll from 0, by 16 byte 2 of the reply to Poll from 13, "
       "by 19 byte 3 of the reply to Poll from 16",
       10},
      {"bytes sent before the step arrived, or after a step without a deadline, start no reply",
       pace2,
       {Step(5, "21", "", 0), Step(10, "3F", "Poll", 2)},
       {{7, {0x00}}, {10, {0x00}}, {13, {0xC1}}, {17, {0x06}}},
       "by 12 the reply to Poll from 0, by 16 byte 2 of the reply to Poll from 13",
       10},
      {"each step's reply comes after its own step",
       pace2,
       {Step(10, "3F", "A", 2), Step(20, "3F", "B", 2)},
       {{12, {0xC1}}, {15, {0x06}}, {23, {0xC1}}, {26, {0x06}}},
       "by 12 the reply to A from 0, by 15 byte 2 of the reply to A from 12, by 22 the reply to B from 0, "
       "by 26 byte 2 of the reply to B from 23",
       20},
      {"a step that arrives during a reply is due byte_within ticks after that reply's last byte",
       pace2,
       {Step(10, "3F", "A", 2), Step(13, "3F", "B", 2)},
       {{12, {0xC1}}, {15, {0x06}}, {19, {0xC1}}, {22, {0x06}}},
       "by 12 the reply to A from 0, by 15 byte 2 of the reply to A from 12, by 18 the reply to B from 15, "
       "by 22 byte 2 of the reply to B from 19",
       15},  // B's watch waits for A's reply to end
      {"without byte_within nothing more is due",
       Object({{"reply_bytes", Number(10)}}),
       {Step(10, "3F", "Poll", 2)},
       {{13, {0xC1}}, {16, {0x06}}},
       "by 12 the reply to Poll from 0",
       10},
      {"a reply of one byte has nothing more to pace",
       Object({{"byte_within", Number(4)}, {"reply_bytes", Number(1)}}),
       {Step(10, "3F", "Poll", 2)},
       {{13, {0xC1}}, {16, {0x06}}},
       "by 12 the reply to Poll from 0",
       10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerRun run("script", c.options);
    run.test().rx = c.steps;
    // Drive hands over a tick's card bytes before it calls OnTick. A byte at 10 therefore comes
    // before the watch of a step that arrives at 10 and starts no reply.
    EXPECT_EQ(run.Drive(30, c.card), c.done_from);
    EXPECT_EQ(run.link.WindowText(), c.windows);
  }
}

// ---- Responder --------------------------------------------------------------

ScriptReply Reply(const char* after, const char* send, std::int32_t delay = 2, const char* label = "") {
  // The reply is due delay ticks after the last byte of the request in after. With an empty label
  // the note is made from the bytes of send.
  ScriptReply reply;
  reply.after = Hex(after);
  reply.send = Hex(send);
  reply.delay = delay;
  reply.label = label;
  return reply;
}

struct CardByte {
  std::uint32_t tick;
  std::uint8_t byte;
};

struct ResponderCase {
  const char* name;
  JsonValue options;
  std::vector<ScriptReply> replies;
  std::uint32_t line_free;
  std::vector<CardByte> card;
  const char* sent;
  std::vector<std::string> notes;
  const char* windows;
  std::uint32_t busy_at;  // a tick after the card's bytes at which it is not done yet (0: none)
  std::uint32_t done_at;  // the tick from which it is done (0: never)
};

TEST(ResponderPeer, Replies) {
  // A reply aims at the request's last byte plus the delay, and a busy line pushes it later: 41 42
  // ending at 4 with delay 2 gives 6. In the quiet case the byte at 5 with delay 3 aims at 8, but
  // the line is taken until 12, so the deadline is 12 + 10 = 22. An empty send leaves no entry in
  // sent. Thirteen bytes three ticks apart end at 3 + 12 x 3 = 39.
  const ResponderCase cases[] = {
      {"only the end of what was heard is compared",
       JsonValue(),
       {Reply("41 42", "4F 4B")},
       0,
       {{1, 0x41}, {2, 0x00}, {3, 0x41}, {4, 0x42}},
       "6..7 [4F 4B] gap 1",
       {"6 Reply 4F 4B"},
       "",
       6,
       7},
      {"a request alone on the line", JsonValue(), {Reply("41 42", "4F 4B")}, 0, {{1, 0x41}}, "", {}, "", 50, 0},
      {"the request's last byte alone", JsonValue(), {Reply("41 42", "4F 4B")}, 0, {{1, 0x42}}, "", {}, "", 50, 0},
      {"a reply forgets what was heard before it",
       JsonValue(),
       {Reply("41", "01"), Reply("41 42", "02")},
       0,
       {{1, 0x41}, {5, 0x42}},
       "3..3 [01] gap 1",
       {"3 Reply 01"},
       "",
       50,
       0},
      {"an empty reply advances and times its deadline from the line-free tick",
       Object({{"reply_within", Number(10)}}),
       {Reply("41", "", 3, "quiet"), Reply("42", "78")},
       12,
       {{5, 0x41}, {30, 0x42}},
       "32..32 [78] gap 1",
       {"12 quiet", "32 Reply 78"},
       "by 22 the next request from 12",
       31,
       32},
      {"no next-request window after the last reply",
       Object({{"reply_within", Number(10)}}),
       {Reply("41", "42")},
       0,
       {{1, 0x41}},
       "3..3 [42] gap 1",
       {"3 Reply 42"},
       "",
       2,
       3},
      {"the gap option spaces the reply; the note lists at most 12 bytes",
       Object({{"gap", Number(3)}}),
       {Reply("41", "01 02 03 04 05 06 07 08 09 0A 0B 0C 0D")},
       0,
       {{1, 0x41}},
       "3..39 [01 02 03 04 05 06 07 08 09 0A 0B 0C 0D] gap 3",
       {"3 Reply 01 02 03 04 05 06 07 08 09 0A 0B 0C ..."},
       "",
       38,
       39},
      {"an empty request matches any byte; bytes after the last reply are ignored",
       JsonValue(),
       {Reply("", "06", 1, "ready")},
       0,
       {{4, 0x99}, {6, 0x41}},
       "5..5 [06] gap 1",
       {"5 ready"},
       "",
       0,
       6},
      {"a delay past the largest tick stays at the largest tick",
       JsonValue(),
       {Reply("41", "42", kIntMax)},
       0,
       {{4000000000u, 0x41}},
       "4294967295..4294967295 [42] gap 1",
       {"4294967295 Reply 42"},
       "",
       kLastTick - 1,
       kLastTick},
  };
  for (const ResponderCase& c : cases) {
    SCOPED_TRACE(c.name);
    PeerRun run("responder", c.options);
    run.test().replies = c.replies;
    Peer& peer = run.Make();
    run.link.line_free = c.line_free;
    peer.Start(run.link);
    for (const CardByte& b : c.card) run.link.Tick(peer, b.tick, {b.byte});
    EXPECT_EQ(run.link.SentText(), c.sent);
    EXPECT_EQ(run.link.notes, c.notes);
    EXPECT_EQ(run.link.WindowText(), c.windows);
    if (c.busy_at != 0) {
      run.link.Tick(peer, c.busy_at);
      EXPECT_FALSE(peer.IsDone());
    }
    // A case that never ends is checked at the largest tick, the last moment at which the peer
    // could still turn done.
    run.link.Tick(peer, c.done_at == 0 ? kLastTick : c.done_at);
    EXPECT_EQ(peer.IsDone(), c.done_at != 0);
  }
}

// ---- Flow control -----------------------------------------------------------

struct FlowCase {
  const char* name;
  JsonValue options;
  std::vector<std::uint32_t> card_ticks;  // one card byte reaches the printer at each
  const char* sent;
  std::vector<std::string> notes;
  const char* windows;
};

TEST(FlowPeer, Bursts) {
  // The pause counts from the arrival of the XOFF's last byte. Two XOFF bytes aimed at 10 + 3 = 13
  // end at 14, so the note stands at 14 and the XON comes at 14 + 20 = 34. A repeat does not move
  // the XON: with the first XOFF at 5, the second goes out at 5 + 6 = 11 and the XON stays at 5 +
  // 20 = 25. A repeat that would fall on or after the XON is left out.
  const FlowCase cases[] = {
      {"the eighth byte brings XOFF, XON 20 ticks after it arrives",
       JsonValue(),
       {3, 4, 5, 6, 7, 8, 9, 10},
       "11..11 [13] gap 1, 31..31 [11] gap 1",
       {"11 XOFF: the printer's buffer is full", "31 XON: the printer is ready"},
       "not before 31 the first byte after XOFF from 11"},
      {"seven bytes bring nothing", JsonValue(), {3, 4, 5, 6, 7, 8, 9}, "", {}, ""},
      {"burst 1 with pause 0 (taken as 2)",
       Object({{"burst", Number(1)}, {"pause", Number(0)}}),
       {1, 5},
       "2..2 [13] gap 1, 4..4 [11] gap 1, 6..6 [13] gap 1, 8..8 [11] gap 1",
       {"2 XOFF: the printer's buffer is full", "4 XON: the printer is ready", "6 XOFF: the printer's buffer is full",
        "8 XON: the printer is ready"},
       "not before 4 the first byte after XOFF from 2, not before 8 the first byte after XOFF from 6"},
      {"own XOFF and XON bytes and delay",
       Object({{"burst", Number(1)}, {"delay", Number(3)}, {"xoff", String("AA BB")}, {"xon", String("CC")}}),
       {10},
       "13..14 [AA BB] gap 1, 34..34 [CC] gap 1",
       {"14 XOFF: the printer's buffer is full", "34 XON: the printer is ready"},
       "not before 34 the first byte after XOFF from 14"},
      {"xoff_again repeats the XOFF inside the pause; the window still ends at the XON",
       Object({{"burst", Number(1)}, {"xoff_again", Number(6)}}),
       {4},
       "5..5 [13] gap 1, 11..11 [13] gap 1, 25..25 [11] gap 1",
       {"5 XOFF: the printer's buffer is full", "11 XOFF again: the printer is still full",
        "25 XON: the printer is ready"},
       "not before 25 the first byte after XOFF from 5"},
      {"xoff_again at or past the pause sends one XOFF only",
       Object({{"burst", Number(1)}, {"pause", Number(6)}, {"xoff_again", Number(6)}}),
       {4},
       "5..5 [13] gap 1, 11..11 [11] gap 1",
       {"5 XOFF: the printer's buffer is full", "11 XON: the printer is ready"},
       "not before 11 the first byte after XOFF from 5"},
      {"a pause past the largest tick stays at the largest tick",
       Object({{"burst", Number(1)}, {"pause", Number(kIntMax)}}),
       {4000000000u},
       "4000000001..4000000001 [13] gap 1, 4294967295..4294967295 [11] gap 1",
       {"4000000001 XOFF: the printer's buffer is full", "4294967295 XON: the printer is ready"},
       "not before 4294967295 the first byte after XOFF from 4000000001"},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    PeerRun run("flow", c.options);
    Peer& peer = run.Make();
    peer.Start(run.link);
    EXPECT_TRUE(peer.IsDone());
    // No tick follows the last card byte, so the XOFF, its repeat and the XON must all be handed
    // to the link in the tick that fills the burst.
    for (std::uint32_t tick : c.card_ticks) run.link.Tick(peer, tick, {0x41});
    EXPECT_EQ(run.link.SentText(), c.sent);
    EXPECT_EQ(run.link.notes, c.notes);
    EXPECT_EQ(run.link.WindowText(), c.windows);
  }
}

TEST(FlowPeer, DoneOnceTheLatestXonHasArrived) {
  PeerRun run("flow", Object({{"burst", Number(2)}}));
  Peer& peer = run.Make();
  // Two bytes in one tick still count as two and fill the burst.
  run.link.Tick(peer, 1, {0x41, 0x42});  // XOFF at 2, XON at 22
  run.link.Tick(peer, 21);
  EXPECT_FALSE(peer.IsDone());
  run.link.Tick(peer, 22);
  EXPECT_TRUE(peer.IsDone());
  run.link.Tick(peer, 23, {0x43});
  EXPECT_TRUE(peer.IsDone());  // half a burst asks nothing of the line
  // The 43 before it was counted, so this byte fills a second burst: XOFF at 25, XON at 45.
  run.link.Tick(peer, 24, {0x44});
  EXPECT_FALSE(peer.IsDone());
}

}  // namespace
}  // namespace tb
