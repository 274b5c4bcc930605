// The campaign as one whole, as the game's own self-test sees it at start-up:
// the shifts written so far complete, no content problem, every reference
// passing its deck, a binder that holds every page a ticket names, a ticket
// that uses every lane of the Bench, and a compiled-in table in the order
// the loader expects. Checks that need every ticket apply once all are in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "card/content/content_files.h"
#include "card/inspection/final_inspection.h"
#include "card/run/verifier.h"
#include "tests/content/content_fixture.h"

namespace tb::content_check {
namespace {

constexpr std::size_t kPlannedTickets = 42;
constexpr std::size_t kMinBinderPages = 50;

TEST(ContentWholeCampaign, EveryShiftIsComplete) {
  for (const ShiftPlan& plan : Shifts()) {
    for (const char* id : plan.tickets) {
      EXPECT_TRUE(HasTicketFiles(id)) << id;
      EXPECT_NE(LoadedCampaign().FindMission(id), nullptr) << id << " does not load";
    }
  }
}

// The self-test's content conditions: no problem, every ticket present and
// passing with its reference, the binder complete enough and every page a
// ticket names in it. Every ticket also has the final inspection that Verify
// runs before it closes a ticket, and the reference passes it: the
// reference closes every ticket.
TEST(ContentWholeCampaign, MeetsTheSelfTestConditions) {
  const Campaign& campaign = LoadedCampaign();
  for (const std::string& problem : campaign.problems) ADD_FAILURE() << problem;
  EXPECT_EQ(campaign.tickets.size(), kPlannedTickets);
  for (const Mission& ticket : campaign.tickets) {
    const DeckResult result = VerifyDeck(ticket, ticket.reference_program);
    EXPECT_TRUE(result.all_pass) << ticket.id << " reference: " << result.summary;
    std::string problem;
    std::shared_ptr<const Mission> deck = MakeInspectionDeck(Files(), ticket, problem);
    ASSERT_NE(deck, nullptr) << ticket.id << " has no final inspection " << problem;
    const InspectionResult inspected = Inspect(deck, ticket.reference_program);
    EXPECT_TRUE(inspected.outcome.passed) << ticket.id << " reference, final inspection: " << inspected.outcome.verdict;
  }
  EXPECT_GE(campaign.pages.size(), kMinBinderPages) << "the binder is incomplete";
  for (const Mission& ticket : campaign.tickets) {
    for (const std::string& page : ticket.binder) {
      const bool found = std::any_of(campaign.pages.begin(), campaign.pages.end(),
                                     [&page](const BinderPage& p) { return p.id == page; });
      EXPECT_TRUE(found) << ticket.id << " names a missing binder page " << page;
    }
  }
}

// The Bench's widest layout shows the timer and the host port together; at
// least one ticket must have both for the self-test to walk it.
TEST(ContentWholeCampaign, HasATicketWithEveryLane) {
  const std::vector<Mission>& tickets = LoadedCampaign().tickets;
  EXPECT_TRUE(std::any_of(tickets.begin(), tickets.end(),
                          [](const Mission& t) { return t.machine.timer && t.machine.host; }))
      << "no ticket has all eight lanes";
}

// The compiled-in table: the tickets in campaign order, the binder, the
// campaign and the coaching, then the references in ticket order: exactly 87
// entries.
TEST(ContentWholeCampaign, EmbeddedTableIsInLoaderOrder) {
  std::vector<std::string> expected;
  std::vector<std::string> references;
  for (const ShiftPlan& shift : Shifts()) {
    for (const char* id : shift.tickets) {
      if (!HasTicketFiles(id)) continue;
      expected.push_back("missions/" + std::string(id) + ".json");
      references.push_back("missions/reference/" + std::string(id) + ".lc1");
    }
  }
  expected.insert(expected.end(), {"missions/binder.json", "missions/campaign.json", "missions/coach.json"});
  expected.insert(expected.end(), references.begin(), references.end());

  std::vector<std::string> table;
  for (std::uint64_t i = 0; i < kEmbeddedContentCount; ++i) table.emplace_back(kEmbeddedContent[i].path);
  EXPECT_EQ(table, expected);
  EXPECT_EQ(kEmbeddedContentCount, 2 * kPlannedTickets + 3);
}

}  // namespace
}  // namespace tb::content_check
