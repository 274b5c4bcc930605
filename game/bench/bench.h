// The Bench, the screen on which the player edits, runs and verifies the
// firmware of one ticket. This header is private to game/bench (other folders
// reach the Bench only through its factory); for now it holds the failure
// explanations, which take everything they read as arguments.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace tb {
struct Mission;
struct Program;
struct ReferenceRun;
class Session;
}  // namespace tb

namespace Vesk {

struct RunHistory;

class Bench {
 public:
  // What the sentence builders of one explanation share.
  struct FailureContext {
    std::string s1;  // how long the program ran and how much it produced
    std::string s2;  // "Line 4 repeats" or "Lines 3 to 9 repeat"
    bool single = false;  // one line repeats
    std::int32_t lo = 0;  // smallest and largest recent line
    std::int32_t hi = 0;
    std::set<std::int32_t> recentLines;  // lines (at least 1) of the last ticks
    const tb::Program* program = nullptr;
  };

  // A plain-language explanation of a test that ran into its tick limit
  // while producing less than half of the expected bytes: how much it
  // produced, which lines kept repeating in the last 400 ticks, and which
  // needed instruction never ran. Empty when none applies (any other failure,
  // a run that has not ended or passed, enough output); the caller then shows
  // the session's own verdict. program is the program the session runs.
  static std::string DescribeFailure(const tb::Mission& ticket, const tb::ReferenceRun& reference,
                                     const tb::Session& session, const tb::Program& program,
                                     const RunHistory& history);
  // s1 + " " + s2 + " and never run(s) " + mnemonic + ".".
  static std::string DescribeNeverRuns(const FailureContext& context, std::string_view mnemonic);
  // Names the first instruction with that opcode inside the repeating lines
  // that did not run; without one, DescribeNeverRuns.
  static std::string DescribeSkippedInstruction(const FailureContext& context, std::uint8_t opcode,
                                                std::string_view mnemonic);
};

}  // namespace Vesk
