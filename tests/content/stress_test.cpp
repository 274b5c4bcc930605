// The stress decks (card/inspection/): each ticket that has one loads
// it with the ticket's card, peer and frame, and its reference passes every
// case, which proves that the text's rules can be kept on all of them; every
// kept program that closes the ticket passes it too; and every random test of
// the shipping deck comes back in it with other seeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "card/assembler/assembler.h"
#include "card/inspection/deck_run.h"
#include "card/inspection/stress_deck.h"
#include "card/json/json.h"
#include "card/run/verifier.h"
#include "tests/content/content_fixture.h"
#include "tests/content/stress/mutants.h"

namespace tb::content_check {
namespace {

constexpr std::size_t kSeedsOfEachRandomTest = 5;

TEST(ContentStress, EveryStressDeckLoadsAndTheReferencePassesIt) {
  for (const std::string& id : stress::TicketsWithStressDecks()) {
    SCOPED_TRACE(id);
    const Mission& deck = LoadedStressDeck(id);
    EXPECT_EQ(deck.reference_runs.size(), deck.tests.size());
    EXPECT_FALSE(deck.tests.empty());
  }
}

// Verify closes a ticket only when its final inspection passes too: every
// kept program that passes the shipping deck must close it.
TEST(ContentStress, KeptProgramsThatCloseATicketPassItsStressDeck) {
  for (const std::string& id : stress::TicketsWithStressDecks()) {
    const Mission& ticket = LoadedTicket(id);
    const Mission& deck = LoadedStressDeck(id);
    std::set<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(SolutionsRoot() + "/" + id)) files.insert(entry.path());
    for (const std::filesystem::path& file : files) {
      SCOPED_TRACE(id + "/" + file.filename().string());
      std::string source;
      ASSERT_TRUE(ReadTextFile(file.string(), source));
      const Program program = Assemble(source, ticket.machine);
      if (!VerifyDeck(ticket, program).all_pass) continue;
      const stress::DeckOutcome outcome = stress::RunDeck(deck, program);
      EXPECT_TRUE(outcome.passed) << outcome.verdict;
    }
  }
}

// Whether a test item draws random data anywhere in it.
bool DrawsRandomData(const JsonValue& value) {
  if (value.IsObject()) {
    for (const JsonMember& member : value.members) {
      if (member.key == "random" || DrawsRandomData(member.value)) return true;
    }
  }
  for (const JsonValue& item : value.items) {
    if (DrawsRandomData(item)) return true;
  }
  return false;
}

TEST(ContentStress, RandomTestsComeBackWithOtherSeeds) {
  for (const std::string& id : stress::TicketsWithStressDecks()) {
    SCOPED_TRACE(id);
    JsonValue document;
    std::string error;
    ASSERT_TRUE(ReadContentJson(Files(), "missions/" + id + ".json", document, error)) << error;
    const Mission& deck = LoadedStressDeck(id);
    for (const JsonValue& item : document.Get("tests").items) {
      if (!DrawsRandomData(item)) continue;
      const std::string name = item.GetString("name", "Test");
      std::size_t copies = 0;
      for (const MissionTest& test : deck.tests) copies += test.name.rfind(name + " ", 0) == 0 ? 1 : 0;
      EXPECT_GE(copies, kSeedsOfEachRandomTest) << name;
    }
  }
}

}  // namespace
}  // namespace tb::content_check
