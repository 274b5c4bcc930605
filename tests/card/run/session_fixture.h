// Tickets built in code for session and verifier tests: a fully fitted card,
// tests added by each case, and a reference prepared from LC-1 source the
// way the ticket loader prepares it (run every test without a reference).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "card/assembler/assembler.h"
#include "card/isa/isa.h"
#include "card/run/session.h"
#include "card/tickets/mission.h"

namespace tb::testing {

inline Machine FullCard() {
  Machine machine;
  machine.rom = 256;
  machine.crc = true;
  machine.timer = true;
  machine.clock = true;
  return machine;
}

inline Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline ScriptStep Step(std::int32_t at, std::string_view bytes, std::string label = "", std::int32_t reply_within = 0,
                       std::int32_t gap = 1) {
  ScriptStep step;
  step.at = at;
  step.gap = gap;
  step.bytes = Text(bytes);
  step.label = std::move(label);
  step.reply_within = reply_within;
  return step;
}

inline HostMessage Host(std::int32_t at, std::string_view bytes) {
  HostMessage message;
  message.at = at;
  message.bytes = Text(bytes);
  return message;
}

class Ticket {
 public:
  Ticket() {
    mission.machine = FullCard();
    mission.tests.emplace_back();
  }

  MissionTest& test(std::size_t i = 0) { return mission.tests[i]; }

  // Assembles source for this card; the program lives as long as the ticket.
  const Program& Build(std::string_view source) {
    programs_.push_back(Assemble(source, mission.machine));
    const Program& program = programs_.back();
    EXPECT_TRUE(program.Ok()) << source << "\n"
                              << (program.diagnostics.empty() ? "" : program.diagnostics.front().text);
    return program;
  }

  // The reference check: the reference must pass every test on its own.
  void Prepare(std::string_view reference_source) {
    mission.reference_program = Assemble(reference_source, mission.machine);
    ASSERT_TRUE(mission.reference_program.Ok()) << reference_source;
    mission.reference_runs.clear();
    for (std::size_t i = 0; i < mission.tests.size(); ++i) {
      Session session(mission, static_cast<std::int32_t>(i), &mission.reference_program, nullptr);
      session.RunToEnd();
      EXPECT_EQ(session.Outcome(), RunOutcome::Passed) << reference_source << "\n" << session.Failure().message;
      mission.reference_runs.push_back(session.MakeReferenceRun());
    }
  }

  // A run of source on test i against its reference (none when unprepared).
  std::unique_ptr<Session> Run(std::string_view source, std::size_t i = 0) {
    const ReferenceRun* reference = i < mission.reference_runs.size() ? &mission.reference_runs[i] : nullptr;
    auto session = std::make_unique<Session>(mission, static_cast<std::int32_t>(i), &Build(source), reference);
    session->RunToEnd();
    return session;
  }

  Mission mission;

 private:
  std::deque<Program> programs_;  // stable addresses
};

// "tick kind value #index Lline" per event, joined by ", ".
inline std::string TraceText(const std::vector<TraceEvent>& trace) {
  static const char* const kNames[] = {"tx",    "arrive", "rx",      "overflow", "hin",   "hout", "tstart",
                                       "tstop", "texp",   "timeout", "halt",     "fault", "wrap"};
  std::string text;
  for (const TraceEvent& e : trace) {
    if (!text.empty()) text += ", ";
    text += std::to_string(e.tick) + " " + kNames[static_cast<int>(e.kind)] + " " + std::to_string(e.value) + " #" +
            std::to_string(e.index) + " L" + std::to_string(e.line);
  }
  return text;
}

}  // namespace tb::testing
