/*
 * Turns a parsed JSON document into a filled Mission, or into one error message. LoadMission
 * drives the work: it checks text sizes, copies the plain fields, lets the section readers fill
 * the machine, frame and labels, settles the peer type, and expands the test items last. The
 * readers that can reject input report through Fail and return false, and LoadMission stops at the
 * first false, so the message stays that of the first problem. By then the mission may be partly
 * filled.
 */
#include "card/tickets/mission_reader.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "card/json/json.h"
#include "card/peers/peer.h"
#include "card/run/frame_codec.h"
#include "card/tickets/mission.h"
#include "card/tickets/test_data.h"
#include "card/tickets/test_script.h"

namespace tb {

namespace {

// Returns false so that a caller can record the message and leave in one statement.
bool Fail(std::string& error, std::string_view text) {
  SetLoadError(error, text);
  return false;
}

// The fallback is clamped too, so the result lies in lo..hi whether or not the key is there.
std::int32_t ClampedInt(const JsonValue& object, std::string_view key, std::int32_t fallback, std::int32_t lo,
                        std::int32_t hi) {
  return std::clamp(object.GetInt(key, fallback), lo, hi);
}

// "registers" as letters: each of a to d fits its register.
bool ReadRegisterLetters(const std::string& letters, std::uint8_t& mask, std::string& error) {
  std::uint8_t bits = 0;
  for (const char c : letters) {
    if (c < 'a' || c > 'd') return Fail(error, "registers lists letters a to d");
    // Letters may repeat or come in any order: "da" sets bits 3 and 0, giving 9. The caller's mask
    // is written only after the whole text has passed.
    bits = static_cast<std::uint8_t>(bits | (1u << (c - 'a')));
  }
  mask = bits;
  return true;
}

// Reads every copy of every item of "tests"; copy n (from 1, over all items)
// is seeded from the id and its 0-based index.
bool ReadTests(const JsonValue& document, Mission& mission, std::string& error) {
  LoadContext context(mission, error);
  const JsonValue& tests = document.Get("tests");
  // A missing or wrongly typed list is no error here; the test list stays empty and LoadMission
  // rejects it.
  if (!tests.IsArray()) return true;
  for (const JsonValue& item : tests.items) {
    // A count of 0 or below still gives one test.
    const std::int32_t count = std::max(item.GetInt("count", 1), 1);
    const std::string position = std::to_string(mission.tests.size() + 1);
    // Stops an oversized item before any of its copies is read; the check inside the loop bounds
    // the sum over all items.
    if (count > kMaxTestCount) {
      return Fail(error, "test " + position + ": a test's count may be at most " + std::to_string(kMaxTestCount));
    }
    for (std::int32_t k = 1; k <= count; ++k) {
      const std::size_t index = mission.tests.size();
      if (index >= kMaxTests) return Fail(error, "a ticket may hold at most " + std::to_string(kMaxTests) + " tests");
      // The index runs on across items, so the third test of ticket "x" is seeded from "x#2".
      // Inserting or reordering items changes the seed text of the tests that shift.
      std::uint64_t state = TestSeed(mission.id + "#" + std::to_string(index));
      MissionTest test;
      if (!ReadTest(context, item, state, test)) {
        // The new text is built in full, with the old error at its end, before Fail is called to
        // replace that error.
        return Fail(error, "test " + std::to_string(index + 1) + ": " + error);
      }
      // Numbers restart with each item: a test named "burst" with count 3 gives "burst 1", "burst
      // 2" and "burst 3". A single copy keeps its name unchanged.
      if (count > 1) {
        test.name += ' ';
        test.name += std::to_string(k);
      }
      mission.tests.push_back(std::move(test));
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> ReadTextList(const JsonValue& value) {
  std::vector<std::string> list;
  if (value.IsString()) {
    list.push_back(value.text);
  } else if (value.IsArray()) {
    list.reserve(value.items.size());
    for (const JsonValue& item : value.items) list.push_back(item.AsString());
  }
  return list;
}

// Must count the same entries that ReadTextList keeps. It copies nothing, so sizes can be checked
// before any text is stored.
std::size_t TextBytes(const JsonValue& value) {
  if (value.IsString()) return value.text.size();
  std::size_t bytes = 0;
  if (value.IsArray()) {
    for (const JsonValue& item : value.items) bytes += item.IsString() ? item.text.size() : 0;
  }
  return bytes;
}

std::string OverLimitText(std::size_t bytes, std::size_t limit) {
  return "holds " + std::to_string(bytes) + " bytes, over the limit of " + std::to_string(limit);
}

bool CheckTicketTexts(const JsonValue& document, std::string& error) {
  for (const char* key : kTicketTextFields) {
    const std::size_t bytes = TextBytes(document.Get(key));
    if (bytes > kMaxTicketTextBytes) {
      // The parentheses matter: with braces this would be a list of two characters, not one quote
      // mark.
      std::string message(1, '"');
      message.append(key).append("\" ").append(OverLimitText(bytes, kMaxTicketTextBytes));
      return Fail(error, message);
    }
  }
  return true;
}

bool CheckReferenceSize(const std::string& reference_source, std::string& error) {
  if (reference_source.size() <= kMaxReferenceBytes) return true;
  return Fail(error, "the reference firmware " + OverLimitText(reference_source.size(), kMaxReferenceBytes));
}

// Each field's present value serves as its fallback, so absent keys leave it alone. Only bad
// register letters fail, and by then rom and ram are already written.
bool ReadMachine(const JsonValue& value, Machine& machine, std::string& error) {
  if (!value.IsObject()) return true;
  machine.rom = ClampedInt(value, "rom", machine.rom, 1, 256);
  machine.ram = ClampedInt(value, "ram", machine.ram, 0, 256);
  const JsonValue& registers = value.Get("registers");
  if (registers.IsString()) {
    if (!ReadRegisterLetters(registers.text, machine.registers, error)) return false;
  } else if (registers.IsNumber()) {
    const std::int32_t count = std::clamp(registers.AsInt(4), 1, 4);
    // A count fits registers from a upwards: 3 gives (1 << 3) - 1 = 7, which is a, b and c. Unlike
    // the letters form, a number cannot leave the card without registers.
    machine.registers = static_cast<std::uint8_t>((1u << count) - 1);
  }
  machine.crc = value.GetBool("crc", machine.crc);
  machine.timer = value.GetBool("timer", machine.timer);
  machine.host = value.GetBool("host", machine.host);
  machine.clock = value.GetBool("clock", machine.clock);
  machine.rx_buffer = ClampedInt(value, "rx_buffer", machine.rx_buffer, 1, 256);
  machine.tx_gap = ClampedInt(value, "tx_gap", machine.tx_gap, 1, 64);
  machine.stack = ClampedInt(value, "stack", machine.stack, 0, 32);
  return true;
}

bool ReadFrameFormat(const JsonValue& value, FrameFormat& format, std::string& error) {
  // Starting from a fresh format keeps settings of an earlier read from lingering.
  format = FrameFormat();
  if (!value.IsObject()) return true;
  format.present = true;
  if (value.Has("sync") && !ParseHexBytes(value.Get("sync").AsString(), format.sync)) {
    return Fail(error, "malformed frame sync");
  }
  format.length = value.GetBool("length", true);
  format.fixed_length = value.GetInt("fixed_length", 0);
  format.flags = value.GetBool("flags", false);
  if (value.Has("check")) {
    const std::string& name = value.Get("check").AsString();
    if (!CheckKindFromName(name, format.check)) return Fail(error, "unknown check \"" + name + "\"");
  }
  // Any word other than "payload" counts as "frame", whereas an unknown check name above is
  // rejected.
  format.check_scope = value.GetString("check_scope", "frame") == "payload" ? 0 : 1;
  format.annotate = value.GetBool("annotate", true);
  return true;
}

// labels = {"message": text, "after": [text, ...], "host_frames": bool, "flags": text}
void ReadMessageLabels(const JsonValue& value, MessageLabels& labels) {
  constexpr std::size_t kLongestName = 40;
  constexpr std::size_t kMostAfter = 4;
  labels = MessageLabels();
  if (!value.IsObject()) return;
  labels.message = value.GetString("message", "").substr(0, kLongestName);
  // ReadTextList also accepts a lone string, so "after" may be one name without an array. In a
  // list of six names, the first four are kept.
  for (std::string& name : ReadTextList(value.Get("after"))) {
    if (labels.after.size() == kMostAfter) break;
    labels.after.push_back(name.substr(0, kLongestName));
  }
  labels.host_frames = value.GetBool("host_frames", false);
  labels.flags = value.GetString("flags", "").substr(0, kLongestName);
}

bool LoadMission(const JsonValue& document, const std::string& reference_source, Mission& mission,
                 std::string& error) {
  mission = Mission();
  if (!document.IsObject()) return Fail(error, "a mission is a JSON object");
  // Sizes come first, so an oversized text is refused before it is copied into the mission. The ||
  // stops at the first failure and keeps its message.
  if (!CheckTicketTexts(document, error) || !CheckReferenceSize(reference_source, error)) return false;
  mission.id = document.GetString("id", "");
  if (mission.id.empty()) return Fail(error, "missing id");
  // The id must already be read, as it stands in for a missing title.
  mission.title = document.GetString("title", mission.id);
  mission.client = document.GetString("client", "");
  mission.brief = document.GetString("brief", "");
  mission.shift = document.GetInt("shift", 1);
  mission.order = document.GetInt("order", 1);
  mission.difficulty = ClampedInt(document, "difficulty", 1, 1, 5);
  mission.optional = document.GetBool("optional", false);
  mission.ticket = ReadTextList(document.Get("ticket"));
  mission.hints = ReadTextList(document.Get("hints"));
  mission.binder = ReadTextList(document.Get("binder"));
  mission.note = document.GetString("note", "");
  mission.starter = document.GetString("starter", "");
  mission.settle = std::max(document.GetInt("settle", 30), 1);
  // Out-of-range values are pulled in, not rejected: 50 becomes 100. CheckReference multiplies
  // this limit by the number of tests.
  mission.max_ticks = ClampedInt(document, "max_ticks", 6000, 100, 200000);
  if (!ReadMachine(document.Get("machine"), mission.machine, error)) return false;
  if (!ReadFrameFormat(document.Get("frame"), mission.frame, error)) return false;
  ReadMessageLabels(document.Get("labels"), mission.labels);

  const JsonValue& peer = document.Get("peer");
  if (peer.IsObject()) {
    mission.peer_type = peer.GetString("type", "script");
    mission.peer = peer;
  } else {
    // Without a peer object, a ticket whose first test scripts line bytes
    // gets the script peer; any other ticket has nobody at the far end.
    mission.peer_type = document.Get("tests").At(0).Has("rx") ? "script" : "none";
  }
  if (!IsKnownPeerType(mission.peer_type)) {
    return Fail(error, "unknown peer type \"" + mission.peer_type + "\"");
  }
  mission.reference_source = reference_source;

  // Tests come last because their seeds need the id and their context is built from the mission
  // filled so far.
  if (!ReadTests(document, mission, error)) return false;
  if (mission.tests.empty()) return Fail(error, "the ticket has no tests");
  return true;
}

}  // namespace tb
