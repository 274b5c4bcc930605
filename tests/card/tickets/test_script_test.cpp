/*
 * Checks how JSON byte expressions become bytes and how a test's JSON becomes a MissionTest. Small
 * helpers parse the JSON, build a load context around a ticket and an error string, run EvalBytes
 * or ReadTest from a given seed, and hand back the flag, the result and the message. Random data
 * comes from a state that runs on from one expression to the next, so several tests compare
 * results under equal seeds to find out which forms draw and in what order. Other tests cover the
 * limits on size, nesting and message length.
 */
#include "card/tickets/test_script.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card/tickets/mission.h"
#include "card/tickets/test_data.h"
#include "tests/card/tickets/ticket_fixture.h"

namespace tb {
namespace {

using testing::Hex;
using testing::Json;

// The messages are compared in full, so a change of wording in the loader has to be made here too.
constexpr char kNotBytes[] = "expected bytes as text, a number array, or an object";
constexpr char kOnlyNumbers[] = "a byte array may hold only numbers";
constexpr char kNoForm[] = "bytes need text, hex, random, frame, concat, or repeat";
constexpr char kNoFrameFormat[] = "a test encodes a frame, but the ticket has no frame format";
// The limit covers the joined result as well: two parts of 40000 bytes are fine alone, but their
// concat of 80000 is refused.
constexpr char kTooLarge[] = "a byte expression may give at most 65536 bytes";

// A ticket whose frames are: sync C1, length, flags, payload, sum8 over the frame.
Mission FramedTicket() {
  Mission m;
  // The length byte needs no setting, because a default frame format already has it switched on.
  m.frame.present = true;
  m.frame.sync = {0xC1};
  m.frame.flags = true;
  m.frame.check = CheckKind::Sum8;
  return m;
}

// What one evaluation gave; bytes is compared when ok is true, and error when it is false.
struct Outcome {
  bool ok = false;
  Bytes bytes;
  std::string error;
};

// Evaluates one expression with a new context and a new state, so no call affects the next. Equal
// seeds therefore give equal random bytes.
Outcome Eval(const Mission& ticket, std::string_view json, std::uint64_t seed = 1) {
  Outcome outcome;
  // Old text is put in first, so a failing case passes only if the loader replaces it rather than
  // adding to it or leaving it.
  outcome.error = "earlier text";
  LoadContext context(ticket, outcome.error);
  std::uint64_t state = seed;
  outcome.ok = EvalBytes(context, Json(json), state, outcome.bytes);
  return outcome;
}

// One row of the table. Exactly one of hex and error is set, and an expected empty result is
// written as an empty hex string, not as null.
struct ExprCase {
  const char* json;
  const char* hex;    // expected bytes when error is null
  const char* error;  // expected message
};

// Corrupting an index flips bit 0x10 of that byte: 41 becomes 51, and naming the index twice turns
// it back to 41. Indexes out of range and entries that are not numbers are skipped, and 1.7 counts
// as 1.
TEST(ByteExpressions, Table) {
  // Numbers in an array lose their fraction and keep their low eight bits: 300 is 0x12C and gives
  // 2C, -1 gives FF, and 2.9 gives 02.
  const ExprCase cases[] = {
      // Text and number arrays.
      {R"("ABC")", "41 42 43", nullptr},
      {R"("")", "", nullptr},
      {R"("\r\n\u00e9")", "0D 0A C3 A9", nullptr},
      {R"([0, 127, 255, 256])", "00 7F FF 00", nullptr},
      {R"([65, 300, -1, 2.9])", "41 2C FF 02", nullptr},
      {R"([])", "", nullptr},
      {R"([1, "a"])", nullptr, kOnlyNumbers},
      {R"([1, null])", nullptr, kOnlyNumbers},
      {R"(null)", nullptr, kNotBytes},
      {R"(5)", nullptr, kNotBytes},
      {R"(true)", nullptr, kNotBytes},
      {R"({})", nullptr, kNoForm},
      {R"({"corrupt": [0], "times": 2})", nullptr, kNoForm},
      // Text and hex forms; the first form key wins.
      {R"({"text": "AB", "hex": "00"})", "41 42", nullptr},
      {R"({"hex": "00", "text": "AB"})", "41 42", nullptr},
      {R"({"text": 5})", "", nullptr},
      {R"({"hex": "C1 67 03"})", "C1 67 03", nullptr},
      {R"({"hex": "c16703"})", "C1 67 03", nullptr},
      {R"({"hex": "$C1,$67,$03"})", "C1 67 03", nullptr},
      {R"({"hex": "C1-67:03"})", "C1 67 03", nullptr},
      {R"({"hex": "C 1"})", "C1", nullptr},
      {R"({"hex": ""})", "", nullptr},
      {R"({"hex": "0xC1"})", nullptr, R"(malformed hex "0xC1")"},
      {R"({"hex": "C16"})", nullptr, R"(malformed hex "C16")"},
      // Modifiers.
      {R"({"text": "A", "corrupt": [0]})", "51", nullptr},
      {R"({"text": "A", "corrupt": [0, 0]})", "41", nullptr},
      {R"({"text": "AB", "corrupt": [5, -1, "x", 1.7]})", "41 52", nullptr},
      {R"({"text": "AB", "corrupt": 0})", "41 42", nullptr},
      {R"({"hex": "010203", "truncate": 1})", "01", nullptr},
      {R"({"hex": "010203", "truncate": 3})", "01 02 03", nullptr},
      {R"({"hex": "010203", "truncate": 5})", "01 02 03", nullptr},  // never lengthens
      {R"({"hex": "010203", "truncate": -1})", "01 02 03", nullptr},
      {R"({"hex": "010203", "truncate": "x"})", "01 02 03", nullptr},
      {R"({"hex": "010203", "truncate": 0})", "", nullptr},
      {R"({"hex": "0102", "corrupt": [1], "truncate": 1})", "01", nullptr},
      // The wrapper reads nothing but its value.
      {R"({"bytes": "AB"})", "41 42", nullptr},
      {R"({"bytes": "AB", "corrupt": [0], "truncate": 0})", "41 42", nullptr},
      {R"({"bytes": {"bytes": {"text": "A", "corrupt": [0]}}})", "51", nullptr},
      {R"({"bytes": 7})", nullptr, kNotBytes},
      {R"({"repeat": "A", "bytes": "B"})", "41", nullptr},
      // Concat and repeat.
      {R"({"concat": ["A", [66], {"hex": "43"}]})", "41 42 43", nullptr},
      {R"({"concat": ["AB"], "corrupt": [1]})", "41 52", nullptr},
      {R"({"concat": "AB"})", "", nullptr},
      {R"({"concat": ["A", {"hex": "4"}, 5]})", nullptr, R"(malformed hex "4")"},
      {R"({"repeat": "AB", "times": 3})", "41 42 41 42 41 42", nullptr},
      {R"({"repeat": "AB"})", "41 42", nullptr},
      {R"({"repeat": "AB", "times": 0})", "", nullptr},
      {R"({"repeat": "AB", "times": -2})", "", nullptr},
      {R"({"repeat": "AB", "times": 2, "truncate": 3})", "41 42 41", nullptr},
      {R"({"repeat": {"text": 1}, "times": 2147483647})", "", nullptr},
      {R"({"repeat": [1, true]})", nullptr, kOnlyNumbers},
      // Frames: the payload fails before the missing frame format is noticed.
      {R"({"frame": "AB"})", nullptr, kNoFrameFormat},
      {R"({"frame": {"hex": "ZZ"}})", nullptr, R"(malformed hex "ZZ")"},
      // Random data whose bytes are fixed by its parameters.
      {R"({"random": {"from": "Z", "len": 3}})", "5A 5A 5A", nullptr},
      {R"({"random": {"min": 9, "max": 3, "len": 2}})", "09 09", nullptr},
      {R"({"random": {"min": 300, "max": 300}})", "2C", nullptr},
      {R"({"random": {"max": 32, "len": 2}})", "20 20", nullptr},
      {R"({"random": {"len": 0}})", "", nullptr},
      {R"({"random": {"len": -4}})", "", nullptr},
      {R"({"random": {"len": [2, "x"], "from": "Q"}})", "51 51", nullptr},
      {R"({"random": {"len": ["x"], "from": "Q"}})", "51", nullptr},
      {R"({"random": {"min": 65, "max": 65, "avoid": "41", "len": 2}})", "41 41", nullptr},
      {R"({"random": {"from": "Q", "avoid": "51", "corrupt": [0]}, "corrupt": [0]})", "41", nullptr},
      {R"({"random": {"avoid": "4"}})", nullptr, "malformed avoid list"},
      {R"({"random": {"avoid": 4, "from": "A"}})", "41", nullptr},
      // Limits on what one expression may give.
      {R"({"repeat": "A", "times": 65537})", nullptr, kTooLarge},
      {R"({"repeat": "AB", "times": 2147483647})", nullptr, kTooLarge},
      {R"({"random": {"len": 65537, "from": "A"}})", nullptr, kTooLarge},
      {R"({"random": {"len": 2147483647}})", nullptr, kTooLarge},
      {R"({"concat": [{"repeat": "A", "times": 40000}, {"repeat": "B", "times": 40000}]})", nullptr, kTooLarge},
  };
  // A default ticket has no frame format, which is what the frame rows need to reach their error.
  const Mission plain;
  for (const ExprCase& c : cases) {
    const Outcome outcome = Eval(plain, c.json);
    if (c.error == nullptr) {
      EXPECT_TRUE(outcome.ok) << c.json << ": " << outcome.error;
      EXPECT_EQ(outcome.bytes, Hex(c.hex)) << c.json;
    } else {
      EXPECT_FALSE(outcome.ok) << c.json;
      EXPECT_EQ(outcome.error, c.error) << c.json;
    }
  }
}

// Together with the row for 65537 in the table, this fixes the limit as inclusive.
TEST(ByteExpressions, ExactlyTheLimitIsAllowed) {
  const Outcome outcome = Eval(Mission(), R"({"repeat": "A", "times": 65536})");
  ASSERT_TRUE(outcome.ok) << outcome.error;
  EXPECT_EQ(outcome.bytes.size(), 65536u);
}

// A repeat past the limit is refused before it is built: a loader left far
// less memory than the 4 GiB the repeat would take refuses it all the same.
TEST(ByteExpressionsDeathTest, ARepeatPastTheLimitIsRefusedBeforeItIsBuilt) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit leaves";
#else
  // The inner repeat gives exactly 65536 bytes and is allowed, so the refusal has to come from the
  // outer one, which asks for 65536 * 65536 = 2^32 bytes.
  constexpr char kHuge[] = R"({"repeat": {"repeat": "A", "times": 65536}, "times": 65536})";
  // The statement runs in a child process, so the lowered address space limit does not touch the
  // other tests. The new limit is the child's present size, the first number in statm times the
  // page size, plus 512 MiB. Exit code 0 means the expected refusal, 1 another outcome, and 2 that
  // the limit could not be set.
  EXPECT_EXIT(
      {
        std::uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        constexpr std::uint64_t kHeadroom = std::uint64_t{512} << 20;
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) + kHeadroom;
        if (::setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
        const Outcome outcome = Eval(Mission(), kHuge);
        std::exit(!outcome.ok && outcome.error == kTooLarge ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
#endif
}

// The flags value 261 is 0x105, and its low eight bits give the 05 in the frame.
TEST(ByteExpressions, FrameUsesTheTicketsFormatAndLowFlagBits) {
  const Mission ticket = FramedTicket();
  // C1 + 02 + 05 + 41 + 42 = 0x14B: the sum8 check byte is 4B.
  const Outcome framed = Eval(ticket, R"({"frame": "AB", "flags": 261})");
  ASSERT_TRUE(framed.ok) << framed.error;
  EXPECT_EQ(framed.bytes, Hex("C1 02 05 41 42 4B"));
  // The empty payload first becomes C1 00 00 C1. Index 2 counts from the sync byte, so the flags
  // byte turns into 10, and truncating to 3 drops the check byte. Modifiers thus work on the
  // finished frame, not on the payload.
  const Outcome damaged = Eval(ticket, R"({"frame": [], "corrupt": [2], "truncate": 3})");
  ASSERT_TRUE(damaged.ok) << damaged.error;
  EXPECT_EQ(damaged.bytes, Hex("C1 00 10"));
}

TEST(ByteExpressions, NestingIsBounded) {
  // Wraps a text in the given number of objects, taking repeat and bytes in turn so that both
  // count towards the depth. A repeat without times makes one copy, so the value stays a single A
  // however deep it lies.
  auto nested = [](int levels) {
    std::string json = R"("A")";
    for (int i = 0; i < levels; ++i) json = (i % 2 ? R"({"bytes": )" : R"({"repeat": )") + json + "}";
    return json;
  };
  const Outcome deepest = Eval(Mission(), nested(32));
  EXPECT_TRUE(deepest.ok) << deepest.error;
  EXPECT_EQ(deepest.bytes, Hex("41"));
  const Outcome too_deep = Eval(Mission(), nested(33));
  EXPECT_FALSE(too_deep.ok);
  EXPECT_EQ(too_deep.error, "byte expressions may nest at most 32 deep");
}

TEST(ByteExpressions, MessagesAreCutTo511Characters) {
  const std::string long_text(600, 'x');
  const Outcome outcome = Eval(Mission(), R"({"hex": ")" + long_text + R"("})");
  EXPECT_FALSE(outcome.ok);
  // The text before the x's takes 15 characters, so 496 of the 600 remain and the closing quote is
  // lost.
  EXPECT_EQ(outcome.error, (R"(malformed hex ")" + long_text).substr(0, 511));
}

TEST(RandomBytes, DefaultsArePrintableAscii) {
  // No single draw proves the range, so 200 seeds give 800 bytes to check against 32 to 126.
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    const Outcome outcome = Eval(Mission(), R"({"random": {"len": 4}})", seed);
    ASSERT_TRUE(outcome.ok);
    ASSERT_EQ(outcome.bytes.size(), 4u);
    for (const std::uint8_t b : outcome.bytes) ASSERT_TRUE(b >= 32 && b <= 126) << int(b);
  }
}

TEST(RandomBytes, RespectRangeAlphabetAndAvoidList) {
  // The first array is indexed by byte value, the second by length; lengths run from 1 to 6, so
  // its index 0 stays unused.
  bool seen[256] = {};
  bool lengths[7] = {};
  for (std::uint64_t seed = 0; seed < 50; ++seed) {
    // The range 48 to 51 is the digits 0 to 3, and avoiding hex 31 takes out the 1.
    const Outcome ranged = Eval(Mission(), R"({"random": {"len": [1, 6], "min": 48, "max": 51, "avoid": "31"}})", seed);
    ASSERT_TRUE(ranged.ok);
    ASSERT_GE(ranged.bytes.size(), 1u);
    ASSERT_LE(ranged.bytes.size(), 6u);
    // The two size assertions above also keep this index inside the array.
    lengths[ranged.bytes.size()] = true;
    for (const std::uint8_t b : ranged.bytes) {
      ASSERT_TRUE(b == '0' || b == '2' || b == '3') << int(b);
      seen[b] = true;
    }
    const Outcome alphabet = Eval(Mission(), R"({"random": {"len": 8, "from": "xyz"}})", seed);
    ASSERT_TRUE(alphabet.ok);
    for (const std::uint8_t b : alphabet.bytes) {
      ASSERT_TRUE(b == 'x' || b == 'y' || b == 'z');
      seen[b] = true;
    }
  }
  // Every allowed byte turns up: draws are not stuck on one value.
  for (const char c : std::string("023xyz")) EXPECT_TRUE(seen[static_cast<std::uint8_t>(c)]) << c;
  // Both ends of the length pair must turn up, since the range includes them.
  for (int n = 1; n <= 6; ++n) EXPECT_TRUE(lengths[n]) << n;
}

// The repeated value is evaluated once and its bytes are then copied, so the three pairs must be
// equal even though they are random.
TEST(RandomBytes, RepeatDrawsOnce) {
  const Outcome outcome = Eval(Mission(), R"({"repeat": {"random": {"len": 2, "min": 0, "max": 255}}, "times": 3})");
  ASSERT_TRUE(outcome.ok);
  ASSERT_EQ(outcome.bytes.size(), 6u);
  EXPECT_EQ(Bytes(outcome.bytes.begin(), outcome.bytes.begin() + 2), Bytes(outcome.bytes.begin() + 2, outcome.bytes.begin() + 4));
  EXPECT_EQ(Bytes(outcome.bytes.begin(), outcome.bytes.begin() + 2), Bytes(outcome.bytes.begin() + 4, outcome.bytes.end()));
}

// A form whose result leaves no choice must not advance the state. If it did, the varying
// expression after it would start from another state and give other bytes than it does alone under
// the same seed.
TEST(RandomBytes, FixedFormsDrawNothing) {
  const char* varying = R"({"random": {"len": [1, 9], "min": 0, "max": 255}})";
  const Outcome alone = Eval(Mission(), R"({"concat": [)" + std::string(varying) + "]}");
  ASSERT_TRUE(alone.ok);
  // The cases are a range of one value, an alphabet of one letter, a reversed range whose value is
  // also on the avoid list, and a length list whose second entry is no number, so that the length
  // is its first entry, zero.
  for (const char* fixed : {R"({"random": {"len": 3, "min": 7, "max": 7}})", R"({"random": {"len": 2, "from": "Q"}})",
                            R"({"random": {"len": 2, "min": 9, "max": 1, "avoid": "09"}})",
                            R"({"random": {"len": [0, "x"], "from": "QR"}})"}) {
    const Outcome after = Eval(Mission(), R"({"concat": [)" + std::string(fixed) + ", " + varying + "]}");
    ASSERT_TRUE(after.ok) << fixed;
    // The tail is found by counting back from the end, which needs at least that many bytes.
    ASSERT_GE(after.bytes.size(), alone.bytes.size());
    EXPECT_EQ(Bytes(after.bytes.end() - alone.bytes.size(), after.bytes.end()), alone.bytes) << fixed;
  }
}

// Both values of the range are on the avoid list, so no draw is acceptable. After 64 attempts the
// last draw is kept, which guarantees an end; eight bytes take 8 * 64 = 512 draws.
TEST(RandomBytes, AnAvoidedByteIsTakenOnItsSixtyFourthAttempt) {
  const Outcome outcome = Eval(Mission(), R"({"random": {"len": 8, "min": 65, "max": 66, "avoid": "41 42"}})", 3);
  ASSERT_TRUE(outcome.ok);
  std::uint64_t state = 3;
  Bytes expected;
  for (int i = 0; i < 8; ++i) {
    std::int32_t byte = 0;
    // Each attempt overwrites the one before, so the 64th value is what remains.
    for (int attempt = 0; attempt < 64; ++attempt) byte = RandomInRange(state, 65, 66);
    expected.push_back(static_cast<std::uint8_t>(byte));
  }
  EXPECT_EQ(outcome.bytes, expected);
}

// Two evaluations in a row differ because the second goes on from the state the first left behind.
// Setting the state back to the same seed brings the first result back.
TEST(RandomBytes, StateRunsOnAcrossExpressions) {
  const Mission ticket;
  std::string error;
  LoadContext context(ticket, error);
  const JsonValue expr = Json(R"({"random": {"len": 8, "min": 0, "max": 255}})");
  std::uint64_t state = TestSeed("t#0");
  Bytes first, second, again;
  ASSERT_TRUE(EvalBytes(context, expr, state, first));
  ASSERT_TRUE(EvalBytes(context, expr, state, second));
  EXPECT_NE(first, second);
  state = TestSeed("t#0");
  ASSERT_TRUE(EvalBytes(context, expr, state, again));
  EXPECT_EQ(again, first);
}

// What one ReadTest call gave; error holds the message when ok is false.
struct TestOutcome {
  bool ok = false;
  MissionTest test;
  std::string error;
};

// Reads one test for a default ticket, which has no frame format, so a frame expression would fail
// here.
TestOutcome Read(std::string_view json, std::uint64_t seed = 5) {
  TestOutcome outcome;
  const Mission ticket;
  LoadContext context(ticket, outcome.error);
  std::uint64_t state = seed;
  outcome.ok = ReadTest(context, Json(json), state, outcome.test);
  return outcome;
}

TEST(ReadTest, HostMessagesCarryTheirTick) {
  const TestOutcome read = Read(R"({"host": ["A", {"text": "B", "at": 90}, "C", {"text": "D", "at": "x"}, "E"]})");
  ASSERT_TRUE(read.ok) << read.error;
  // A test without a name is called "Test".
  EXPECT_EQ(read.test.name, "Test");
  ASSERT_EQ(read.test.host.size(), 5u);
  // The plain text C takes over tick 90 from the message before it. D is an object whose tick is
  // not a number, so it gets 0 instead of 90, and E then carries that 0 on.
  const std::int32_t ticks[] = {0, 90, 90, 0, 0};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(read.test.host[i].at, ticks[i]) << i;
    EXPECT_EQ(read.test.host[i].bytes, Bytes{static_cast<std::uint8_t>('A' + i)});
  }
  // A test read again starts empty.
  MissionTest reused = read.test;
  const Mission ticket;
  std::string error;
  LoadContext context(ticket, error);
  std::uint64_t state = 5;
  // The record still holds the five host messages read above, and this JSON has no host list, so
  // they must be cleared by the read itself.
  ASSERT_TRUE(ReadTest(context, Json(R"({"rx": ["A"]})"), state, reused)) << error;
  EXPECT_TRUE(reused.host.empty());
  EXPECT_EQ(reused.rx.size(), 1u);
}

TEST(ReadTest, StepsFramesAndReplies) {
  const TestOutcome read = Read(R"({
    "name": "Burst", "peer": 7, "host": "not a list",
    "rx": [{"text": "A"}, {"hex": "42", "at": 5, "gap": 0, "label": "go", "reply_within": 40}, {"text": "C", "gap": 3}],
    "frames": ["P", [1, 2]],
    "replies": [{"after": "?", "send": "!", "delay": 0, "label": "bang"}, {"after": [1], "send": ""}]
  })");
  ASSERT_TRUE(read.ok) << read.error;
  const MissionTest& t = read.test;
  EXPECT_EQ(t.name, "Burst");
  // The peer value is kept as it stands; even a bare number is accepted at this stage.
  EXPECT_TRUE(t.peer.IsNumber());
  // A host value that is not a list counts as having no messages and is not an error.
  EXPECT_TRUE(t.host.empty());
  ASSERT_EQ(t.rx.size(), 3u);
  EXPECT_EQ(t.rx[0].at, 0);
  EXPECT_EQ(t.rx[0].gap, 1);
  EXPECT_EQ(t.rx[1].bytes, Hex("42"));
  EXPECT_EQ(t.rx[1].at, 5);
  // A gap of 0 is raised to 1.
  EXPECT_EQ(t.rx[1].gap, 1);
  EXPECT_EQ(t.rx[1].label, "go");
  EXPECT_EQ(t.rx[1].reply_within, 40);
  EXPECT_EQ(t.rx[2].at, 0);  // no carry from the step before
  EXPECT_EQ(t.rx[2].gap, 3);
  EXPECT_EQ(t.frames, (std::vector<Bytes>{Hex("50"), Hex("01 02")}));
  ASSERT_EQ(t.replies.size(), 2u);
  EXPECT_EQ(t.replies[0].after, Hex("3F"));
  EXPECT_EQ(t.replies[0].send, Hex("21"));
  // A delay of 0 is likewise raised to 1, whereas the second reply, which has no delay, gets the
  // default of 2.
  EXPECT_EQ(t.replies[0].delay, 1);
  EXPECT_EQ(t.replies[0].label, "bang");
  EXPECT_EQ(t.replies[1].delay, 2);
  EXPECT_TRUE(t.replies[1].send.empty());
}

TEST(ReadTest, FirstFailureEndsTheRead) {
  // A missing send is an error, while the empty text accepted in the test above is a valid reply
  // of no bytes.
  const TestOutcome no_send = Read(R"({"replies": [{"after": "?"}]})");
  EXPECT_FALSE(no_send.ok);
  EXPECT_EQ(no_send.error, kNotBytes);
  // The empty object in frames would fail with another message, so the error shows that reading
  // stopped at rx.
  const TestOutcome bad_rx = Read(R"({"rx": ["A", {"hex": "1"}], "frames": [{}]})");
  EXPECT_FALSE(bad_rx.ok);
  EXPECT_EQ(bad_rx.error, R"(malformed hex "1")");
}

TEST(ReadTest, DrawsInHostRxFramesRepliesOrder) {
  // The keys are written in another order; the draws still start with host.
  const char* random = R"({"random": {"len": 6, "min": 0, "max": 255}})";
  const std::string json = std::string(R"({"replies": [{"after": )") + random + R"(, "send": "x"}], "frames": [)" +
                           random + R"(], "rx": [)" + random + R"(], "host": [)" + random + "]}";
  const TestOutcome read = Read(json, 99);
  ASSERT_TRUE(read.ok) << read.error;

  const Mission ticket;
  std::string error;
  LoadContext context(ticket, error);
  std::uint64_t state = 99;
  Bytes expected[4];
  // Four evaluations from the same seed give the draws in the order expected of the reader. The
  // reply's fixed text "x" draws nothing and needs no place here.
  for (Bytes& bytes : expected) ASSERT_TRUE(EvalBytes(context, Json(random), state, bytes));
  EXPECT_EQ(read.test.host[0].bytes, expected[0]);
  EXPECT_EQ(read.test.rx[0].bytes, expected[1]);
  EXPECT_EQ(read.test.frames[0], expected[2]);
  EXPECT_EQ(read.test.replies[0].after, expected[3]);
}

TEST(ReadTest, TicketByteBudgetIsBounded) {
  // 300 host messages of 60000 bytes: each alone is allowed, together they
  // exceed what one ticket may generate.
  std::string json = R"({"host": [)";
  // 300 * 60000 is 18000000 bytes, which is over the total of 16777216.
  for (int i = 0; i < 300; ++i) json += std::string(i ? "," : "") + R"({"repeat": "A", "times": 60000})";
  json += "]}";
  const TestOutcome read = Read(json);
  EXPECT_FALSE(read.ok);
  EXPECT_EQ(read.error, "a ticket's byte expressions may give at most 16777216 bytes in all");
  // Masses of empty expressions use up the budget too.
  std::string empties = R"({"frames": [)";
  // For 300000 empty texts to pass the total, each must be charged about 56 bytes or more on
  // average although it yields none.
  for (int i = 0; i < 300000; ++i) empties += i ? ",\"\"" : "\"\"";
  empties += "]}";
  const TestOutcome many = Read(empties);
  EXPECT_FALSE(many.ok);
  EXPECT_EQ(many.error, read.error);
}

}  // namespace
}  // namespace tb
