// A fake run for peer tests: a link that records what a peer does, the
// session's calls of each tick, small JSON builders, and tickets loaded from
// JSON text with their reference prepared the way the campaign loader does.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "card/isa/run_records.h"
#include "card/json/json.h"
#include "card/peers/peer.h"
#include "card/run/frame_codec.h"
#include "card/run/verdicts.h"
#include "card/run/verifier.h"
#include "card/tickets/mission.h"
#include "card/tickets/mission_reader.h"
#include "card/tickets/reference_check.h"
#include "tests/card/tickets/ticket_fixture.h"

namespace tb::testing {

inline constexpr std::int32_t kIntMax = std::numeric_limits<std::int32_t>::max();

// The bytes of a text.
inline Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// A narration note as one line: "tick text", with " (incident)" for notes
// about traffic the line damaged or lost.
inline std::string NoteText(std::uint32_t tick, const std::string& text, std::uint8_t incident) {
  return std::to_string(tick) + " " + text + (incident != 0 ? " (incident)" : "");
}

inline std::vector<std::string> NoteTexts(const std::vector<Narration>& notes) {
  std::vector<std::string> texts;
  for (const Narration& note : notes) texts.push_back(NoteText(note.tick, note.text, note.incident));
  return texts;
}

// Records what a peer does to the run. The line follows the session's rule:
// the first byte arrives at the latest of at, now and the line-free tick, the
// rest one gap apart, and the line is free one gap after the last byte.
class FakeLink final : public PeerLink {
 public:
  struct Sent {
    std::uint32_t first;  // arrival of the first byte
    Bytes bytes;
    std::int32_t gap;
    std::uint32_t last;  // arrival of the last byte (the returned tick)
  };
  struct Window {
    WindowKind kind;
    std::uint32_t bound;
    std::string label;
    std::uint32_t from;
  };

  std::uint32_t Now() const override { return now; }
  std::uint32_t SendToCard(std::uint32_t at, const std::vector<std::uint8_t>& bytes, std::int32_t gap) override {
    const std::int64_t step = std::max(gap, 1);
    const std::uint32_t first = std::max({at, now, line_free});
    std::uint32_t last = first;
    for (std::size_t i = 1; i < bytes.size(); ++i) last = TickPlus(last, step);
    line_free = bytes.empty() ? first : TickPlus(last, step);
    sent.push_back({first, bytes, gap, last});
    return last;
  }
  std::uint32_t LineFreeAt() const override { return line_free; }
  void Expect(WindowKind kind, std::uint32_t bound, const std::string& label, std::uint32_t from) override {
    windows.push_back({kind, bound, label, from});
  }
  void Narrate(std::uint32_t tick, const std::string& text, std::uint8_t incident) override {
    notes.push_back(NoteText(tick, text, incident));
  }
  const tb::Mission& Mission() const override { return *mission; }
  const MissionTest& Test() const override { return *test; }

  // The peer's calls of one tick, as the session makes them.
  void Tick(Peer& peer, std::uint32_t tick, const Bytes& from_card = {}) {
    now = tick;
    for (std::uint8_t byte : from_card) peer.OnByte(tick, byte, *this);
    peer.OnTick(tick, *this);
  }

  std::string SentText() const {
    std::string text;
    for (const Sent& s : sent) {
      if (!text.empty()) text += ", ";
      text += std::to_string(s.first) + ".." + std::to_string(s.last) + " [" + HexBytes(s.bytes, 64) + "] gap " +
              std::to_string(s.gap);
    }
    return text;
  }
  std::string WindowText() const {
    std::string text;
    for (const Window& w : windows) {
      if (!text.empty()) text += ", ";
      text += std::string(w.kind == WindowKind::Deadline ? "by " : "not before ") + std::to_string(w.bound) + " " +
              w.label + " from " + std::to_string(w.from);
    }
    return text;
  }

  const tb::Mission* mission = nullptr;
  const MissionTest* test = nullptr;
  std::uint32_t now = 0;
  std::uint32_t line_free = 0;
  std::vector<Sent> sent;
  std::vector<Window> windows;
  std::vector<std::string> notes;
};

inline JsonValue Object(std::initializer_list<std::pair<const char*, JsonValue>> members) {
  JsonValue object = JsonValue::MakeObject();
  for (const auto& [key, value] : members) object.Set(key, value);
  return object;
}

inline JsonValue Number(double value) { return JsonValue::FromNumber(value); }
inline JsonValue String(const char* text) { return JsonValue::FromString(text); }

inline JsonValue Array(std::initializer_list<JsonValue> items) {
  JsonValue array = JsonValue::MakeArray();
  for (const JsonValue& item : items) array.Append(item);
  return array;
}

// A "plan" option: the steps as JSON strings.
inline JsonValue Plan(std::initializer_list<const char*> steps) {
  JsonValue array = JsonValue::MakeArray();
  for (const char* step : steps) array.Append(JsonValue::FromString(step));
  return array;
}

// Bytes from the card that reach the far end at a tick.
struct CardBytes {
  std::uint32_t tick;
  Bytes bytes;
};

// A peer of one kind over a ticket and a test, driven through a FakeLink.
struct PeerRun {
  explicit PeerRun(const char* type, JsonValue options = JsonValue()) {
    mission.peer_type = type;
    mission.peer = std::move(options);
    mission.tests.emplace_back();
  }
  MissionTest& test() { return mission.tests[0]; }
  Peer& Make() {
    link.mission = &mission;
    link.test = &mission.tests[0];
    std::string error;
    peer = MakePeer(mission, mission.tests[0], &error);
    EXPECT_EQ(error, "");
    return *peer;
  }

  // The session's calls from tick 0 to `last`: Start on the first tick, then
  // in every tick the card bytes due in it and OnTick. Returns the first tick
  // from whose end on the peer stayed done through `last`, or -1 when it is
  // not done at `last`.
  long long Drive(std::uint32_t last, const std::vector<CardBytes>& card = {}) {
    Peer& far_end = peer ? *peer : Make();
    link.now = 0;
    far_end.Start(link);
    long long done_from = -1;
    std::size_t next = 0;
    for (std::uint32_t tick = 0; tick <= last; ++tick) {
      Bytes due;
      for (; next < card.size() && card[next].tick == tick; ++next) {
        due.insert(due.end(), card[next].bytes.begin(), card[next].bytes.end());
      }
      link.Tick(far_end, tick, due);
      if (!far_end.IsDone()) {
        done_from = -1;
      } else if (done_from < 0) {
        done_from = tick;
      }
    }
    EXPECT_EQ(next, card.size()) << "card bytes must be listed in tick order, up to the last tick";
    return done_from;
  }

  Mission mission;
  FakeLink link;
  std::unique_ptr<Peer> peer;
};

// A ticket read from JSON text with `reference` as its reference firmware,
// and the reference run on every test.
inline Mission LoadTicket(std::string_view json, const std::string& reference) {
  Mission mission;
  std::string error;
  EXPECT_TRUE(LoadMission(Json(json), reference, mission, error)) << error;
  EXPECT_TRUE(CheckReference(mission, error)) << error;
  return mission;
}

// One plan step run end to end: a ticket whose test takes `peer` as its own
// "peer" object, the notes of the reference run, and a player firmware (the
// reference with one text replaced) with the verdict it must get.
struct TicketCase {
  const char* name;
  const char* peer;  // JSON text of the test's "peer" object
  std::vector<std::string> notes;
  const char* replace = nullptr;  // text of the reference that the player changes
  const char* with = nullptr;
  const char* verdict = nullptr;  // the player's deck summary
};

// `ticket` is JSON text in which $PEER stands for each case's test peer object.
inline void RunTicketCases(std::string_view ticket, const std::string& reference,
                           const std::vector<TicketCase>& cases) {
  for (const TicketCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string json(ticket);
    json.replace(json.find("$PEER"), 5, c.peer);
    const Mission mission = LoadTicket(json, reference);
    ASSERT_EQ(mission.reference_runs.size(), 1u);
    EXPECT_EQ(NoteTexts(mission.reference_runs[0].notes), c.notes);
    EXPECT_EQ(VerifySource(mission, reference).summary,
              Format("All 1 tests pass in %u ticks with %u lines.", mission.reference_ticks, mission.reference_lines));
    if (c.replace == nullptr) continue;
    std::string player = reference;
    const std::size_t at = player.find(c.replace);
    ASSERT_NE(at, std::string::npos) << c.replace;
    player.replace(at, std::string_view(c.replace).size(), c.with);
    EXPECT_EQ(VerifySource(mission, player).summary, c.verdict);
  }
}

}  // namespace tb::testing
