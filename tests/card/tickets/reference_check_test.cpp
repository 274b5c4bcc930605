#include "card/tickets/reference_check.h"

#include <string>

#include <gtest/gtest.h>

#include "card/tickets/mission.h"
#include "card/tickets/mission_reader.h"
#include "tests/card/tickets/ticket_fixture.h"

namespace tb {
namespace {

using testing::Json;

// A small echo ticket: the host hands "HI" and "OK" to the card, which sends
// every host byte down the line until the end-of-message marker.
constexpr const char* kTicket = R"({
  "id": "t-echo",
  "max_ticks": 400,
  "peer": {"type": "none"},
  "tests": [
    {"name": "one", "host": [{"at": 0, "bytes": "HI"}]},
    {"name": "two", "host": [{"at": 5, "bytes": "OK!"}]}
  ]
})";

constexpr const char* kEcho =
    "; echo host bytes to the line\n"
    "loop: hin a\n"
    "      jeq a, -1, done\n"
    "      tx a\n"
    "      jmp loop\n"
    "done: halt\n";

Mission LoadWithReference(const std::string& reference, const char* ticket = kTicket) {
  Mission mission;
  std::string error;
  EXPECT_TRUE(LoadMission(Json(ticket), reference, mission, error)) << error;
  return mission;
}

TEST(ReferenceCheck, FillsRunsAndPars) {
  Mission mission = LoadWithReference(kEcho);
  std::string error;
  ASSERT_TRUE(CheckReference(mission, error)) << error;
  ASSERT_EQ(mission.reference_runs.size(), 2u);
  EXPECT_EQ(mission.reference_lines, 5u);  // comment and labels are not instructions
  std::uint32_t sum = 0;
  for (const ReferenceRun& run : mission.reference_runs) {
    EXPECT_GT(run.output_end, 0u);
    sum += run.output_end;
  }
  EXPECT_EQ(mission.reference_ticks, sum);
  ASSERT_EQ(mission.reference_runs[1].tx.size(), 3u);
  EXPECT_EQ(mission.reference_runs[1].tx[0].byte, 'O');
  EXPECT_GE(mission.reference_runs[1].tx[0].tick, 5u);

  // Checking again starts the runs and the ticks par afresh.
  ASSERT_TRUE(CheckReference(mission, error)) << error;
  EXPECT_EQ(mission.reference_runs.size(), 2u);
  EXPECT_EQ(mission.reference_ticks, sum);
}

TEST(ReferenceCheck, DeliveringToTheHostAloneIsOutput) {
  Mission mission = LoadWithReference(
      "loop: hin a\n"
      "      jeq a, -1, done\n"
      "      hout a\n"
      "      jmp loop\n"
      "done: halt\n");
  std::string error;
  ASSERT_TRUE(CheckReference(mission, error)) << error;
  ASSERT_EQ(mission.reference_runs.size(), 2u);
  EXPECT_TRUE(mission.reference_runs[0].tx.empty());
  EXPECT_EQ(mission.reference_runs[0].host.size(), 2u);
}

TEST(ReferenceCheck, Rejections) {
  struct Case {
    std::string reference;
    std::string message_start;
  };
  const Case cases[] = {
      {"nop\nnop\nfoo a\n", "reference line 3: Unknown instruction \"foo\"."},
      {"nop\nbar\nfoo a\n", "reference line 2: Unknown instruction \"bar\"."},
      {"loop: jmp loop\n", "reference fails test 1: The reference was still running at tick "},
      {"halt\n", "test 1 produces no output"},
  };
  for (const Case& c : cases) {
    Mission mission = LoadWithReference(c.reference);
    std::string error;
    EXPECT_FALSE(CheckReference(mission, error)) << c.reference;
    EXPECT_EQ(error.rfind(c.message_start, 0), 0u) << error;
  }
}

TEST(ReferenceCheck, TheTicksATicketMayAskForAreBounded) {
  // The bound counts the tick limit once per test copy; at the limit the
  // check runs, above it (by a single tick too, for a ticket built in code
  // past the reader's clamp) the ticket is refused before anything runs.
  const struct {
    int copies;
    std::int32_t max_ticks;
    std::uint64_t bound;
    bool checked;
  } cases[] = {{10, 200000, 2000000, true}, {11, 200000, 2200000, false}, {1, 2000001, 2000001, false}};
  for (const auto& c : cases) {
    const std::string ticket = R"({"id": "t-long", "max_ticks": 200000, "peer": {"type": "none"},
        "tests": [{"name": "one", "count": )" + std::to_string(c.copies) +
                               R"(, "host": [{"at": 0, "bytes": "HI"}]}]})";
    Mission mission = LoadWithReference(kEcho, ticket.c_str());
    mission.max_ticks = c.max_ticks;
    EXPECT_EQ(ReferenceTickBound(mission), c.bound);
    std::string error;
    EXPECT_EQ(CheckReference(mission, error), c.checked) << error;
    if (c.checked) continue;
    EXPECT_EQ(error, "the tests may run for " + std::to_string(c.bound) +
                         " ticks, over the limit of 2000000 ticks per ticket");
    EXPECT_TRUE(mission.reference_runs.empty());
    EXPECT_TRUE(mission.reference_program.instructions.empty());
  }
}

TEST(ReferenceCheck, FailureNamesTheTestItFailed) {
  // Echoes test 1, but spins for ever once it reads the "O" of test 2.
  Mission mission = LoadWithReference(
      "loop: hin a\n"
      "      jeq a, 'O', spin\n"
      "      jeq a, -1, done\n"
      "      tx a\n"
      "      jmp loop\n"
      "spin: jmp spin\n"
      "done: halt\n");
  std::string error;
  EXPECT_FALSE(CheckReference(mission, error));
  EXPECT_EQ(error.rfind("reference fails test 2: The reference was still running at tick ", 0), 0u) << error;
  EXPECT_EQ(mission.reference_runs.size(), 1u);
}

}  // namespace
}  // namespace tb
