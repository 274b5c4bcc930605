/*
 * Runs small assembly programs through VerifySource and checks the DeckResult that comes back,
 * from the assembly flag and the per-test outcomes to the exact summary text. EchoTicket, or a
 * direct Prepare call, gives a ticket its reference runs before verification; two tests leave that
 * step out to show what follows. The expected scores fit one tick per instruction, counted from
 * tick 0, so they can be worked out by hand.
 */
#include "card/run/verifier.h"

#include <gtest/gtest.h>

#include "tests/card/run/session_fixture.h"

namespace tb {
namespace {

using testing::Host;
using testing::Ticket;

// hin gives $FFFF once the host message is used up. No byte can equal that value, so it can end
// the loop without cutting off data.
constexpr const char* kEcho = "l: hin a\njeq a, $FFFF, stop\ntx a\njmp l\nstop: halt";

// One test per host message, the reference echoing each to the line.
Ticket EchoTicket(std::initializer_list<const char*> messages) {
  Ticket ticket;
  ticket.mission.tests.clear();
  for (const char* message : messages) {
    ticket.mission.tests.emplace_back();
    ticket.mission.tests.back().host = {Host(0, message)};
  }
  // Has to come after the tests are filled in, because the verifier wants one reference run for
  // each of them.
  ticket.Prepare(kEcho);
  return ticket;
}

TEST(Verifier, PassingDeck) {
  const Ticket ticket = EchoTicket({"AB", "C"});
  const DeckResult result = VerifySource(ticket.mission, kEcho);
  EXPECT_TRUE(result.assembled);
  EXPECT_TRUE(result.all_pass);
  EXPECT_EQ(result.lines, 5u);
  EXPECT_EQ(result.first_failing, -1);
  ASSERT_EQ(result.outcomes.size(), 2u);
  EXPECT_EQ(result.outcomes[0].ticks, 7u);  // last byte out at tick 6
  // hin, jeq and tx put "C" out at tick 2, so it scores 3. "AB" needs a jmp and a second pass,
  // scores 7, and the deck adds both to 10.
  EXPECT_EQ(result.outcomes[1].ticks, 3u);
  EXPECT_EQ(result.outcomes[0].failure.reason, FailReason::None);
  EXPECT_EQ(result.ticks, 10u);
  EXPECT_EQ(result.summary, "All 2 tests pass in 10 ticks with 5 lines.");
}

TEST(Verifier, ScoreIsTheTickAfterTheLastOutput) {
  Ticket ticket;
  constexpr const char* kSource = "mov a, 40\nl: djn a, l\ntx 1\nhalt";  // tx at tick 41
  ticket.Prepare(kSource);
  const DeckResult result = VerifySource(ticket.mission, kSource);
  EXPECT_EQ(result.ticks, 42u);
  EXPECT_EQ(result.summary, "All 1 tests pass in 42 ticks with 4 lines.");
}

TEST(Verifier, EveryTestRunsAfterAFailure) {
  const Ticket ticket = EchoTicket({"A", "B", "C"});
  const DeckResult result = VerifySource(
      ticket.mission, "l: hin a\njeq a, $FFFF, stop\njeq a, 'B', bad\ntx a\njmp l\nbad: tx 'X'\nstop: halt");
  EXPECT_TRUE(result.assembled);
  EXPECT_FALSE(result.all_pass);
  // Counted from 0, while the summary calls the same test "2 of 3".
  EXPECT_EQ(result.first_failing, 1);
  ASSERT_EQ(result.outcomes.size(), 3u);
  EXPECT_TRUE(result.outcomes[0].passed);
  EXPECT_FALSE(result.outcomes[1].passed);
  // A failed test scores 0. The total of 8 is 4 each for "A" and "C", whose tx comes at tick 3,
  // after hin and two jeq.
  EXPECT_EQ(result.outcomes[1].ticks, 0u);
  EXPECT_EQ(result.outcomes[1].failure.reason, FailReason::WrongByte);
  EXPECT_TRUE(result.outcomes[2].passed);
  EXPECT_EQ(result.ticks, 8u);
  EXPECT_EQ(result.summary,
            "Test 2 of 3: Tick 3: transmitted $58 ('X') as byte 1; the specification calls for $42 ('B').");

  // With every test failing, the summary names the first.
  const DeckResult silent = VerifySource(ticket.mission, "halt");
  EXPECT_EQ(silent.first_failing, 0);
  EXPECT_EQ(silent.outcomes.size(), 3u);
  // rfind from position 0 can match only at the start, so this checks a prefix.
  EXPECT_EQ(silent.summary.rfind("Test 1 of 3: The test ended after 0 of 1", 0), 0u) << silent.summary;
}

TEST(Verifier, NothingRunsWithoutAProgramOrAReference) {
  const Ticket prepared = EchoTicket({"A"});
  const DeckResult misspelt = VerifySource(prepared.mission, "nop\nnop\ntxx 1\nhalt\nyyy 2");
  EXPECT_FALSE(misspelt.assembled);
  EXPECT_FALSE(misspelt.all_pass);
  EXPECT_TRUE(misspelt.outcomes.empty());
  EXPECT_EQ(misspelt.summary, "Line 3: Unknown instruction \"txx\".");

  Ticket unprepared;
  const DeckResult missing = VerifySource(unprepared.mission, "halt");
  EXPECT_TRUE(missing.assembled);
  EXPECT_FALSE(missing.all_pass);
  EXPECT_TRUE(missing.outcomes.empty());
  EXPECT_EQ(missing.first_failing, -1);
  EXPECT_EQ(missing.summary, "This ticket's reference has not been prepared.");

  // One reference run per test exactly: a surplus run is no preparation either.
  Ticket surplus = EchoTicket({"A"});
  surplus.mission.reference_runs.push_back(surplus.mission.reference_runs.front());
  const DeckResult extra = VerifySource(surplus.mission, kEcho);
  EXPECT_TRUE(extra.outcomes.empty());
  EXPECT_EQ(extra.summary, "This ticket's reference has not been prepared.");
}

TEST(Verifier, EmptyDeckPasses) {
  Ticket ticket;
  // No tests and no runs agree in number, so this deck passes without Prepare.
  ticket.mission.tests.clear();
  const DeckResult result = VerifySource(ticket.mission, "halt");
  EXPECT_TRUE(result.all_pass);
  EXPECT_EQ(result.ticks, 0u);
  EXPECT_EQ(result.summary, "All 0 tests pass in 0 ticks with 1 lines.");
}

}  // namespace
}  // namespace tb
