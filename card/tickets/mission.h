// One ticket in memory: its texts, the card model, the frame format, the far
// end of the line with its options, the test deck and the reference results.
// Plain value records: every field public, owned by value, movable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "card/isa/isa.h"
#include "card/isa/run_records.h"
#include "card/json/json.h"
#include "card/run/frame_codec.h"
#include "card/tickets/machine.h"

namespace tb {

// A message the host hands to the card; readable by hin from tick `at` on.
struct HostMessage {
  std::int32_t at = 0;
  Bytes bytes;
};

// Bytes the script peer sends toward the card.
struct ScriptStep {
  std::int32_t at = 0;            // requested arrival tick of the first byte
  std::int32_t gap = 1;           // ticks between successive arrivals, at least 1
  Bytes bytes;
  std::string label;              // name in the narration and in the reply deadline
  std::int32_t reply_within = 0;  // above 0: the card's reply must start in time
};

// A request the responder waits for and its answer.
struct ScriptReply {
  Bytes after;
  Bytes send;
  std::int32_t delay = 2;  // ticks between request and answer, at least 1
  std::string label;
};

// How verdicts name the bytes a card without a frame format transmits for
// each host message: "<message> 2, byte 3" while the message is read, then the
// `after` names in turn ("reading 2, check byte") once hin has met its end.
// With `host_frames`, bytes delivered to the host are named by the frame on
// the line they came from: "byte 3 for frame 2". `flags` renames a frame's
// flags byte where the ticket uses it for something else ("frame 2, sequence").
struct MessageLabels {
  std::string message;             // empty: bytes are named by position alone
  std::vector<std::string> after;
  bool host_frames = false;
  std::string flags;               // empty: "flags"
};

struct MissionTest {
  MissionTest();
  ~MissionTest();
  MissionTest(const MissionTest&);
  MissionTest(MissionTest&&) noexcept;
  MissionTest& operator=(const MissionTest&);
  MissionTest& operator=(MissionTest&&) noexcept;

  std::string name;
  std::vector<HostMessage> host;
  std::vector<ScriptStep> rx;
  std::vector<Bytes> frames;
  std::vector<ScriptReply> replies;
  JsonValue peer;  // this test's own peer option overrides (null when none)
};

struct Mission {
  Mission();
  ~Mission();
  Mission(const Mission&);
  Mission(Mission&&) noexcept;
  Mission& operator=(const Mission&);
  Mission& operator=(Mission&&) noexcept;

  std::string id;
  std::string title;
  std::string client;
  std::string brief;
  std::int32_t shift = 1;
  std::int32_t order = 1;
  std::int32_t difficulty = 1;
  bool optional = false;
  std::vector<std::string> ticket;  // one paragraph per entry
  std::vector<std::string> hints;
  std::vector<std::string> binder;  // binder page ids
  std::string note;
  std::string starter;
  Machine machine;
  FrameFormat frame;                // present stays off without a "frame" object
  MessageLabels labels;             // from the "labels" object
  std::string peer_type = "script";
  JsonValue peer;                   // the whole "peer" object, "type" included
  std::int32_t settle = 30;
  std::int32_t max_ticks = 6000;
  std::vector<MissionTest> tests;

  // Filled by the reference check, not read from the ticket's JSON.
  std::string reference_source;
  Program reference_program;
  std::vector<ReferenceRun> reference_runs;  // entry i belongs to test i
  std::uint32_t reference_ticks = 0;         // par for the ticks score
  std::uint32_t reference_lines = 0;         // par for the lines score
};

}  // namespace tb
