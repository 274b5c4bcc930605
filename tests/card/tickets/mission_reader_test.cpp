/*
 * Feeds JSON text to LoadMission and to the separate readers for the machine, the frame format and
 * the message labels, then checks the fields they fill or the exact error they report. Load and
 * LoadWith wrap the loading call, so that a case can be a short piece of JSON in a table. The
 * cases draw a line between input that is tolerated, where a value of the wrong kind often gives a
 * default and a number out of range is clamped, and input that fails the load with a message. The
 * last test ties random test data to the ticket's id and each test's position, which makes loads
 * repeatable.
 */
#include "card/tickets/mission_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card/tickets/mission.h"
#include "card/tickets/test_data.h"
#include "card/tickets/test_script.h"
#include "tests/card/tickets/ticket_fixture.h"

namespace tb {
namespace {

using testing::Hex;
using testing::Json;

// Keeps the error beside the flag, so that a case can print why a load failed when it should have
// succeeded.
struct Loaded {
  bool ok = false;
  Mission mission;
  std::string error;
};

// Each call loads into a fresh Mission, so cases cannot affect one another. The reference has a
// default because most cases concern the JSON alone.
Loaded Load(std::string_view json, const std::string& reference = "halt\n") {
  Loaded loaded;
  loaded.ok = LoadMission(Json(json), reference, loaded.mission, loaded.error);
  return loaded;
}

// A ticket with the given top-level members and one empty test.
Loaded LoadWith(const std::string& members) {
  // members is bare JSON text without outer braces: "shift": 0 becomes {"id": "t", "tests": [{}],
  // "shift": 0}. The comma is added only when something follows it, since JSON allows no trailing
  // comma.
  return Load(R"({"id": "t", "tests": [{}])" + std::string(members.empty() ? "" : ", ") + members + "}");
}

TEST(LoadMission, MinimalTicketTakesTheDefaults) {
  Loaded loaded;
  // These values must not survive the load: the hint disappears, rom goes from 3 to 24 and the
  // peer type from "acker" to "none". LoadMission therefore starts from the defaults, not from
  // what the caller's mission holds.
  loaded.mission.hints = {"left over"};
  loaded.mission.machine.rom = 3;
  loaded.mission.peer_type = "acker";
  loaded.ok = LoadMission(Json(R"({"id": "1-01", "tests": [{}]})"), "halt\n", loaded.mission, loaded.error);
  ASSERT_TRUE(loaded.ok) << loaded.error;
  const Mission& m = loaded.mission;
  EXPECT_EQ(m.id, "1-01");
  // Without a title, the id serves as one.
  EXPECT_EQ(m.title, "1-01");
  EXPECT_TRUE(m.client.empty() && m.brief.empty() && m.note.empty() && m.starter.empty());
  EXPECT_TRUE(m.ticket.empty() && m.hints.empty() && m.binder.empty());
  EXPECT_EQ(m.shift, 1);
  EXPECT_EQ(m.order, 1);
  EXPECT_EQ(m.difficulty, 1);
  EXPECT_EQ(m.settle, 30);
  EXPECT_EQ(m.max_ticks, 6000);
  EXPECT_EQ(m.machine.rom, 24);
  EXPECT_EQ(m.machine.registers, 0x0F);
  EXPECT_FALSE(m.frame.present);
  EXPECT_EQ(m.peer_type, "none");
  EXPECT_TRUE(m.peer.IsNull());
  EXPECT_EQ(m.reference_source, "halt\n");
  ASSERT_EQ(m.tests.size(), 1u);
  EXPECT_EQ(m.tests[0].name, "Test");
  // Loading keeps the reference's text but fills in no runs.
  EXPECT_TRUE(m.reference_runs.empty());
}

TEST(LoadMission, TopLevelValues) {
  // A lone string for "ticket" becomes a list of one paragraph. Inside a list, an entry that is
  // not a string turns into an empty string and so keeps its place, while a number instead of a
  // list gives an empty list. The unknown member is ignored.
  const Loaded loaded = LoadWith(R"("title": "Carrier", "client": "Dock 4", "brief": "Say hi", "shift": -2,
      "order": 99, "optional": true, "note": "n", "starter": "; go", "ticket": "one paragraph",
      "hints": ["a", 5], "binder": 5, "unknown": [1, 2])");
  ASSERT_TRUE(loaded.ok) << loaded.error;
  const Mission& m = loaded.mission;
  EXPECT_EQ(m.title, "Carrier");
  EXPECT_EQ(m.client, "Dock 4");
  EXPECT_EQ(m.brief, "Say hi");
  EXPECT_EQ(m.shift, -2);
  EXPECT_EQ(m.order, 99);
  EXPECT_TRUE(m.optional);
  EXPECT_EQ(m.note, "n");
  EXPECT_EQ(m.starter, "; go");
  EXPECT_EQ(m.ticket, (std::vector<std::string>{"one paragraph"}));
  EXPECT_EQ(m.hints, (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(m.binder.empty());
  // Values of the wrong kind take the defaults.
  const Loaded wrong = LoadWith(R"("title": 5, "shift": "3", "optional": 1, "difficulty": "5")");
  ASSERT_TRUE(wrong.ok) << wrong.error;
  // Nothing is converted between kinds: "3" is not read as 3, nor 1 as true. The title falls back
  // to the id, just as when it is missing.
  EXPECT_EQ(wrong.mission.title, "t");
  EXPECT_EQ(wrong.mission.shift, 1);
  EXPECT_FALSE(wrong.mission.optional);
  EXPECT_EQ(wrong.mission.difficulty, 1);
}

// JSON text and the 32-bit field of a record that it must set.
template <class Record>
struct FieldCase {
  const char* json;
  // Applied as record.*field, a member pointer lets one table and one loop cover several fields.
  // Only members of exactly this type fit.
  std::int32_t Record::*field;
  std::int32_t expected;
};

TEST(LoadMission, NumbersAreClamped) {
  // difficulty stays within 1 to 5 and max_ticks within 100 to 200000; settle is at least 1, while
  // shift and order take zero or negative values as given. Fractions are cut off, so 2.9 gives 2.
  // The value 1e300 fits no integer type, so the limit has to be applied before the conversion,
  // which would otherwise be undefined.
  const FieldCase<Mission> cases[] = {
      {R"("difficulty": 9)", &Mission::difficulty, 5},
      {R"("difficulty": 0)", &Mission::difficulty, 1},
      {R"("difficulty": 2.9)", &Mission::difficulty, 2},
      {R"("settle": 0)", &Mission::settle, 1},
      {R"("settle": -5)", &Mission::settle, 1},
      {R"("settle": 100000)", &Mission::settle, 100000},
      {R"("max_ticks": 50)", &Mission::max_ticks, 100},
      {R"("max_ticks": 10000000)", &Mission::max_ticks, 200000},
      {R"("max_ticks": 1e300)", &Mission::max_ticks, 200000},
      {R"("max_ticks": 7000)", &Mission::max_ticks, 7000},
      {R"("shift": 0)", &Mission::shift, 0},
      {R"("order": -4)", &Mission::order, -4},
  };
  for (const FieldCase<Mission>& c : cases) {
    const Loaded loaded = LoadWith(c.json);
    ASSERT_TRUE(loaded.ok) << c.json << ": " << loaded.error;
    EXPECT_EQ(loaded.mission.*c.field, c.expected) << c.json;
  }
}

TEST(ReadMachine, NumbersAreClamped) {
  // The ranges are 1 to 256 for rom and rx_buffer, 0 to 256 for ram, 1 to 64 for tx_gap and 0 to
  // 32 for stack, so only ram and stack may be zero. The string "4" is not a number and leaves
  // stack at its default of 8.
  const FieldCase<Machine> cases[] = {
      {R"({"rom": 0})", &Machine::rom, 1},          {R"({"rom": 999})", &Machine::rom, 256},
      {R"({"rom": 40})", &Machine::rom, 40},        {R"({"ram": -1})", &Machine::ram, 0},
      {R"({"ram": 300})", &Machine::ram, 256},      {R"({"rx_buffer": 0})", &Machine::rx_buffer, 1},
      {R"({"rx_buffer": 257})", &Machine::rx_buffer, 256}, {R"({"tx_gap": 0})", &Machine::tx_gap, 1},
      {R"({"tx_gap": 65})", &Machine::tx_gap, 64},  {R"({"stack": -3})", &Machine::stack, 0},
      {R"({"stack": 33})", &Machine::stack, 32},    {R"({"stack": "4"})", &Machine::stack, 8},
  };
  for (const FieldCase<Machine>& c : cases) {
    // A new machine for each case, because ReadMachine leaves members that the JSON does not name
    // as they were.
    Machine machine;
    std::string error;
    ASSERT_TRUE(ReadMachine(Json(c.json), machine, error)) << c.json;
    EXPECT_EQ(machine.*c.field, c.expected) << c.json;
  }
}

TEST(ReadMachine, Registers) {
  struct Case {
    const char* value;
    std::uint8_t mask;
  };
  // Each letter sets one bit, with a as the lowest: "ca" gives 4 + 1 = 0x05, and order or repeats
  // make no difference. A number asks for that many registers from a upwards, cut to a whole
  // number and held to 1 to 4, so 2.9 gives 0x03 and 9 gives 0x0F. An empty string thus leaves no
  // register, but 0 still leaves one. A boolean is neither form and keeps the default mask.
  const Case cases[] = {
      {R"("abcd")", 0x0F}, {R"("ca")", 0x05}, {R"("aab")", 0x03}, {R"("")", 0x00}, {"2", 0x03},
      {"9", 0x0F},         {"0", 0x01},       {"-3", 0x01},       {"2.9", 0x03},   {"true", 0x0F},
  };
  for (const Case& c : cases) {
    Machine machine;
    std::string error;
    ASSERT_TRUE(ReadMachine(Json(std::string(R"({"registers": )") + c.value + "}"), machine, error)) << c.value;
    EXPECT_EQ(machine.registers, c.mask) << c.value;
  }
}

TEST(ReadMachine, ReadsOverTheCurrentValues) {
  Machine machine;
  // Differs from the default of 24, so a reset would show. timer keeps its true because the 1 in
  // the JSON is not a boolean.
  machine.rom = 100;
  machine.timer = true;
  std::string error;
  ASSERT_TRUE(ReadMachine(Json(R"({"ram": 3, "crc": true, "host": false, "clock": true, "timer": 1})"), machine, error));
  EXPECT_EQ(machine.rom, 100);
  EXPECT_EQ(machine.ram, 3);
  EXPECT_TRUE(machine.crc && machine.timer && machine.clock);
  EXPECT_FALSE(machine.host);
  // A "registers" of another kind leaves the mask alone.
  machine.registers = 0x03;
  ASSERT_TRUE(ReadMachine(Json(R"({"registers": true})"), machine, error));
  EXPECT_EQ(machine.registers, 0x03);
  // Anything but an object leaves every value in place.
  ASSERT_TRUE(ReadMachine(Json(R"("big")"), machine, error));
  EXPECT_EQ(machine.rom, 100);
  EXPECT_EQ(machine.registers, 0x03);
  // In a whole ticket the values left in place are the defaults, so rom is 24 here and not 100.
  const Loaded loaded = LoadWith(R"("machine": "big")");
  ASSERT_TRUE(loaded.ok);
  EXPECT_EQ(loaded.mission.machine.rom, 24);
  EXPECT_EQ(loaded.mission.machine.stack, 8);
  EXPECT_TRUE(loaded.mission.machine.host);
}

TEST(ReadFrameFormat, EmptyObjectGivesAPresentDefaultFormat) {
  FrameFormat format;
  // Unlike ReadMachine, this reader does not read over the current values: the sync and check set
  // here must be gone even after an empty object.
  format.sync = {1};
  format.check = CheckKind::Crc8;
  std::string error;
  ASSERT_TRUE(ReadFrameFormat(Json("{}"), format, error));
  EXPECT_TRUE(format.present);
  EXPECT_TRUE(format.sync.empty());
  EXPECT_TRUE(format.length);
  EXPECT_EQ(format.fixed_length, 0);
  EXPECT_FALSE(format.flags);
  EXPECT_EQ(format.check, CheckKind::None);
  EXPECT_EQ(format.check_scope, 1);
  EXPECT_TRUE(format.annotate);
  // A missing format is no error. The call still returns true, so a caller has to look at present
  // to learn whether there is a format.
  for (const char* absent : {"null", "5", R"("frame")", "[]"}) {
    ASSERT_TRUE(ReadFrameFormat(Json(absent), format, error));
    EXPECT_FALSE(format.present) << absent;
  }
}

TEST(ReadFrameFormat, Values) {
  FrameFormat format;
  std::string error;
  ASSERT_TRUE(ReadFrameFormat(Json(R"({"sync": "$C1,$67", "length": false, "fixed_length": 4, "flags": true,
      "check": "crc16-modbus", "check_scope": "payload", "annotate": false})"), format, error));
  EXPECT_EQ(format.sync, Hex("C1 67"));
  EXPECT_FALSE(format.length);
  EXPECT_EQ(format.fixed_length, 4);
  EXPECT_TRUE(format.flags);
  EXPECT_EQ(format.check, CheckKind::Crc16Modbus);
  // The scope is held as a number, 0 for "payload" and 1 by default. Case matters, so "Payload" in
  // the second read gives 1; that read also clears the sync left by the first.
  EXPECT_EQ(format.check_scope, 0);
  EXPECT_FALSE(format.annotate);
  ASSERT_TRUE(ReadFrameFormat(Json(R"({"sync": 5, "check_scope": "Payload"})"), format, error));
  EXPECT_TRUE(format.sync.empty());
  EXPECT_EQ(format.check_scope, 1);
}

TEST(ReadMessageLabels, ValuesAndBounds) {
  const Loaded loaded =
      LoadWith(R"("labels": {"message": "reading", "after": ["check byte", "end"], "host_frames": true,
                             "flags": "sequence"})");
  ASSERT_TRUE(loaded.ok) << loaded.error;
  EXPECT_EQ(loaded.mission.labels.message, "reading");
  EXPECT_EQ(loaded.mission.labels.after, (std::vector<std::string>{"check byte", "end"}));
  EXPECT_TRUE(loaded.mission.labels.host_frames);
  EXPECT_EQ(loaded.mission.labels.flags, "sequence");

  MessageLabels labels;
  const std::string long_name(60, 'x');
  // Excess is dropped without an error: the name of 60 characters is cut to 40, and the fifth
  // "after" entry is left out.
  ReadMessageLabels(Json(R"({"message": ")" + long_name + R"(", "after": ["1", "2", "3", "4", "5"]})"), labels);
  EXPECT_EQ(labels.message, std::string(40, 'x'));
  EXPECT_EQ(labels.after, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_FALSE(labels.host_frames);
  // Reuses the filled labels to show that a value which is not an object clears them.
  ReadMessageLabels(Json(R"("reading")"), labels);
  EXPECT_TRUE(labels.message.empty());
  EXPECT_TRUE(labels.after.empty());
}

TEST(LoadMission, PeerTypeAndOptions) {
  struct Case {
    const char* json;
    const char* type;
  };
  // Without a peer object, an "rx" in the first test selects "script", even if its list is empty;
  // one in the second test alone does not. A bare string such as "acker" does not select that
  // type. Once peer is an object, a "type" that is missing or not a string means "script", with or
  // without "rx".
  const Case cases[] = {
      {R"({"id": "t", "tests": [{"rx": []}]})", "script"},
      {R"({"id": "t", "tests": [{}, {"rx": ["A"]}]})", "none"},
      {R"({"id": "t", "peer": "acker", "tests": [{"rx": ["A"]}]})", "script"},
      {R"({"id": "t", "peer": {"plan": []}, "tests": [{}]})", "script"},
      {R"({"id": "t", "peer": {"type": 3}, "tests": [{}]})", "script"},
      {R"({"id": "t", "peer": {"type": "xmodem-tx"}, "tests": [{}]})", "xmodem-tx"},
  };
  for (const Case& c : cases) {
    const Loaded loaded = Load(c.json);
    ASSERT_TRUE(loaded.ok) << c.json << ": " << loaded.error;
    EXPECT_EQ(loaded.mission.peer_type, c.type) << c.json;
  }
  const Loaded acker = LoadWith(R"("peer": {"type": "acker", "plan": ["drop", "ack"], "delay": 3})");
  ASSERT_TRUE(acker.ok) << acker.error;
  EXPECT_EQ(acker.mission.peer_type, "acker");
  // The peer's object is kept whole, its type included. Both sides pass through the same parser
  // and printer, so the spacing of the source text cannot matter.
  EXPECT_EQ(acker.mission.peer.Dump(0), Json(R"({"type": "acker", "plan": ["drop", "ack"], "delay": 3})").Dump(0));
}

TEST(LoadMission, Rejections) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Test numbers in errors start at 1 and count expanded copies: {"count": 2} takes places 1 and
  // 2, so the next entry is test 3. The limit of 1000 holds for one count and for the sum, which
  // is why 999 + 2 = 1001 is refused. An empty "type" is an error, although a missing or numeric
  // one means "script". A numeric "check" has no text to quote and is reported as "".
  const Case cases[] = {
      {R"([1, 2])", "a mission is a JSON object"},
      {R"("t")", "a mission is a JSON object"},
      {R"({"tests": [{}]})", "missing id"},
      {R"({"id": 5, "tests": [{}]})", "missing id"},
      {R"({"id": "", "tests": [{}]})", "missing id"},
      {R"({"id": "t", "machine": {"registers": "A"}, "tests": [{}]})", "registers lists letters a to d"},
      {R"({"id": "t", "machine": {"registers": "a b"}, "tests": [{}]})", "registers lists letters a to d"},
      {R"({"id": "t", "machine": {"registers": "ae"}, "tests": [{}]})", "registers lists letters a to d"},
      {R"({"id": "t", "frame": {"sync": "C1 6"}, "tests": [{}]})", "malformed frame sync"},
      {R"({"id": "t", "frame": {"check": "CRC16"}, "tests": [{}]})", R"(unknown check "CRC16")"},
      {R"({"id": "t", "frame": {"check": 16}, "tests": [{}]})", R"(unknown check "")"},
      {R"({"id": "t", "peer": {"type": "Acker"}, "tests": [{}]})", R"(unknown peer type "Acker")"},
      {R"({"id": "t", "peer": {"type": ""}, "tests": [{}]})", R"(unknown peer type "")"},
      {R"({"id": "t"})", "the ticket has no tests"},
      {R"({"id": "t", "tests": {"name": "x"}})", "the ticket has no tests"},
      {R"({"id": "t", "tests": []})", "the ticket has no tests"},
      {R"({"id": "t", "tests": [{"count": 2}, {"host": [{"hex": "G0"}]}]})", R"(test 3: malformed hex "G0")"},
      {R"({"id": "t", "tests": [{"count": 2}, {"frames": [{"frame": "A"}]}]})",
       "test 3: a test encodes a frame, but the ticket has no frame format"},
      {R"({"id": "t", "tests": [{}, {"count": 1001}]})", "test 2: a test's count may be at most 1000"},
      {R"({"id": "t", "tests": [{"count": 999}, {"count": 2}]})", "a ticket may hold at most 1000 tests"},
  };
  for (const Case& c : cases) {
    const Loaded loaded = Load(c.json);
    EXPECT_FALSE(loaded.ok) << c.json;
    EXPECT_EQ(loaded.error, c.error) << c.json;
  }
}

TEST(LoadMission, EachTextFieldAndTheReferenceHaveTheirBound) {
  const std::string full(kMaxTicketTextBytes, 'x');
  // Two halves of 8192 bytes reach the limit of 16384 exactly, so one byte more goes over it.
  const std::string half(kMaxTicketTextBytes / 2, 'x');
  struct Case {
    std::string members;
    std::string reference;
    std::string error;  // empty: the ticket loads
  };
  // The strings of a list are added up: the hints come to 8192 + 0 + 8192 bytes, the number
  // counting as empty, and still fit. When both title and starter are too long, the error names
  // the title alone.
  const Case cases[] = {
      {R"("note": ")" + full + R"(")", "halt\n", ""},
      {R"("hints": [")" + half + R"(", 7, ")" + half + R"("])", "halt\n", ""},
      {R"("brief": ")" + full + R"(y")", "halt\n", "\"brief\" holds 16385 bytes, over the limit of 16384"},
      {R"("ticket": [")" + half + R"(", ")" + half + R"(y"])", "halt\n",
       "\"ticket\" holds 16385 bytes, over the limit of 16384"},
      {R"("title": ")" + full + R"(y", "starter": ")" + full + R"(y")", "halt\n",
       "\"title\" holds 16385 bytes, over the limit of 16384"},
      {"", std::string(kMaxReferenceBytes, '\n'), ""},
      {"", std::string(kMaxReferenceBytes + 1, '\n'), "the reference firmware holds 32769 bytes, over the limit of 32768"},
  };
  for (const Case& c : cases) {
    Loaded loaded;
    // Built here because LoadWith cannot pass on a reference.
    loaded.ok = LoadMission(Json(R"({"id": "t", "tests": [{}])" + std::string(c.members.empty() ? "" : ", ") +
                                 c.members + "}"),
                            c.reference, loaded.mission, loaded.error);
    EXPECT_EQ(loaded.ok, c.error.empty()) << c.error;
    EXPECT_EQ(loaded.error, c.error);
  }
}

// The first host message's bytes of every test.
std::vector<Bytes> FirstHostBytes(const Mission& m) {
  std::vector<Bytes> out;
  // A test without a host message still adds an empty entry, so that index i in the result remains
  // test i.
  for (const MissionTest& t : m.tests) out.push_back(t.host.empty() ? Bytes() : t.host[0].bytes);
  return out;
}

TEST(LoadMission, CountExpandsIntoSeededCopies) {
  // The three entries share this one specification, so any difference between their bytes has to
  // come from the seeds.
  const char* random = R"({"random": {"len": 8, "min": 0, "max": 255}})";
  const std::string json = std::string(R"({"id": "2-07", "tests": [{"name": "Random", "count": 3, "host": [)") +
                           random + R"(]}, {"name": "Single", "host": [)" + random +
                           R"(]}, {"count": 0, "host": [)" + random + "]}]}";
  const Loaded loaded = Load(json);
  ASSERT_TRUE(loaded.ok) << loaded.error;
  std::vector<std::string> names;
  for (const MissionTest& t : loaded.mission.tests) names.push_back(t.name);
  // A count appends numbers from 1 to the name; without one the name stays as written. A count of
  // 0 still gives one test, here with the default name.
  EXPECT_EQ(names, (std::vector<std::string>{"Random 1", "Random 2", "Random 3", "Single", "Test"}));

  // Copy i draws from the seed of "2-07#i", whatever its name.
  const Mission plain;
  std::string error;
  LoadContext context(plain, error);
  const std::vector<Bytes> got = FirstHostBytes(loaded.mission);
  for (std::size_t i = 0; i < got.size(); ++i) {
    // i is the position in the expanded list, from 0, and not the copy number: "Random 1" draws
    // from "2-07#0" and "Single", after three copies, from "2-07#3". The state starts anew for
    // each test, so what one test draws cannot shift the next.
    std::uint64_t state = TestSeed("2-07#" + std::to_string(i));
    Bytes expected;
    ASSERT_TRUE(EvalBytes(context, Json(random), state, expected));
    EXPECT_EQ(got[i], expected) << i;
  }
  // The loop above would also pass if TestSeed gave the same seed for each index; this comparison
  // rules that out for the first two.
  EXPECT_NE(got[0], got[1]);

  // Loading again gives identical data; renaming a test changes none of it.
  const Loaded again = Load(json);
  EXPECT_EQ(FirstHostBytes(again.mission), got);
  std::string renamed = json;
  // The new name is shorter, which moves the text after it but no test's position, and the seeds
  // depend on position. If the name were not found, replace would throw.
  renamed.replace(renamed.find("Single"), 6, "Other");
  EXPECT_EQ(FirstHostBytes(Load(renamed).mission), got);
}

}  // namespace
}  // namespace tb
