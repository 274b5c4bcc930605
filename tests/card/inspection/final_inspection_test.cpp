// Verify's final inspection on its worker thread (card/inspection/
// final_inspection.h): its verdict is the deck runner's on the ticket's
// stress deck, made on the worker from the game's content; a ticket without
// a deck passes on its shipping deck alone; a cancelled or replaced
// inspection leaves nothing behind, and a raised stop ends a run.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "card/assembler/assembler.h"
#include "card/content/campaign.h"
#include "card/content/content_files.h"
#include "card/inspection/deck_run.h"
#include "card/inspection/final_inspection.h"
#include "card/tickets/mission.h"

namespace tb {
namespace {

// Echoes every byte but $C3, which the loopback's shipping deck never sends.
constexpr const char* kDropsC3 = "loop: rx a\n jeq a, $C3, loop\n tx a\n";

struct Game {
  std::shared_ptr<const ContentFiles> files = std::make_shared<const ContentFiles>(EmbeddedContentFiles());
  Campaign campaign;
  Game() { LoadCampaign(*files, campaign); }
};

const Game& TheGame() {
  static const Game game;
  return game;
}

const Mission& Ticket(const char* id) {
  const Mission* ticket = TheGame().campaign.FindMission(id);
  EXPECT_NE(ticket, nullptr) << id;
  static const Mission kNone;
  return ticket != nullptr ? *ticket : kNone;
}

TEST(FinalInspection, TheWorkerGivesTheDeckRunnersVerdict) {
  const Mission& loopback = Ticket("1-02-loopback");
  for (const std::string& source : {loopback.reference_source, std::string(kDropsC3)}) {
    SCOPED_TRACE(source);
    const Program program = Assemble(source, loopback.machine);
    FinalInspection inspection;
    inspection.Start(loopback, TheGame().files, nullptr, program);
    ASSERT_TRUE(inspection.Pending());
    const InspectionResult made = inspection.Take();
    EXPECT_FALSE(inspection.Pending());
    ASSERT_NE(made.deck, nullptr);
    EXPECT_TRUE(made.problem.empty()) << made.problem;
    const stress::DeckOutcome direct = stress::RunDeck(*made.deck, program);
    EXPECT_EQ(made.outcome.passed, source == loopback.reference_source);
    EXPECT_EQ(made.outcome.passed, direct.passed);
    EXPECT_EQ(made.outcome.failing_test, direct.failing_test);
    EXPECT_EQ(made.outcome.verdict, direct.verdict);
    // A deck handed in is used as it is.
    inspection.Start(loopback, nullptr, made.deck, program);
    const InspectionResult kept = inspection.Take();
    EXPECT_EQ(kept.deck, made.deck);
    EXPECT_EQ(kept.outcome.verdict, direct.verdict);
  }
}

TEST(FinalInspection, ATicketWithoutADeckPassesOnItsShippingDeck) {
  Mission elsewhere = Ticket("1-02-loopback");
  elsewhere.id = "9-01-elsewhere";
  FinalInspection inspection;
  inspection.Start(elsewhere, TheGame().files, nullptr, Assemble(kDropsC3, elsewhere.machine));
  const InspectionResult result = inspection.Take();
  EXPECT_EQ(result.deck, nullptr);
  EXPECT_TRUE(result.outcome.passed);
  EXPECT_TRUE(result.problem.empty()) << result.problem;
}

TEST(FinalInspection, ACancelledOrReplacedInspectionLeavesNothingBehind) {
  const Mission& xmodem = Ticket("7-04-xmodem-send");
  const Mission& loopback = Ticket("1-02-loopback");
  FinalInspection inspection;
  inspection.Start(xmodem, TheGame().files, nullptr, xmodem.reference_program);
  inspection.Cancel();
  EXPECT_FALSE(inspection.Pending());
  inspection.Start(xmodem, TheGame().files, nullptr, xmodem.reference_program);
  inspection.Start(loopback, TheGame().files, nullptr, Assemble(kDropsC3, loopback.machine));
  EXPECT_FALSE(inspection.Take().outcome.passed);  // the second program's verdict

  std::string problem;
  const std::shared_ptr<const Mission> deck = MakeInspectionDeck(*TheGame().files, xmodem, problem);
  ASSERT_NE(deck, nullptr) << problem;
  const std::atomic<bool> stop = true;
  const InspectionResult stopped = Inspect(deck, xmodem.reference_program, &stop);
  EXPECT_TRUE(stopped.outcome.stopped);
  EXPECT_FALSE(stopped.outcome.passed);
}

}  // namespace
}  // namespace tb
