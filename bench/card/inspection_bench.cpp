// What Verify's final inspection costs per ticket, on the game's own content:
// making the ticket's stress deck (its tests generated, loaded and run with
// the reference for their expectations), and running a program that passes
// every case through the whole deck, which is the longest the inspection of
// a player's program takes. Filter with --benchmark_filter=7-0 for the
// heaviest tickets.
#include <benchmark/benchmark.h>

#include <string>

#include "card/content/campaign.h"
#include "card/content/content_files.h"
#include "card/inspection/deck_run.h"
#include "card/inspection/stress_deck.h"
#include "card/tickets/mission.h"

namespace {

struct Content {
  tb::ContentFiles files = tb::EmbeddedContentFiles();
  tb::Campaign campaign;
  Content() { tb::LoadCampaign(files, campaign); }
};

const Content& GameContent() {
  static const Content content;
  return content;
}

void BuildDeck(benchmark::State& state, const std::string& id) {
  const tb::Mission* ticket = GameContent().campaign.FindMission(id);
  if (ticket == nullptr) {
    state.SkipWithError("no such ticket");
    return;
  }
  std::size_t cases = 0;
  for (auto _ : state) {
    tb::Mission deck;
    std::string error;
    if (!tb::stress::BuildStressDeck(GameContent().files, *ticket, deck, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    cases = deck.tests.size();
    benchmark::DoNotOptimize(deck.reference_runs.data());
  }
  state.counters["cases"] = static_cast<double>(cases);
}

void RunPassingProgram(benchmark::State& state, const std::string& id) {
  const tb::Mission* ticket = GameContent().campaign.FindMission(id);
  tb::Mission deck;
  std::string error;
  if (ticket == nullptr || !tb::stress::BuildStressDeck(GameContent().files, *ticket, deck, error)) {
    state.SkipWithError(ticket == nullptr ? "no such ticket" : error.c_str());
    return;
  }
  for (auto _ : state) {
    const tb::stress::DeckOutcome outcome = tb::stress::RunDeck(deck, deck.reference_program);
    if (!outcome.passed) {
      state.SkipWithError(outcome.verdict.c_str());
      return;
    }
  }
  state.counters["cases"] = static_cast<double>(deck.tests.size());
}

const bool kRegistered = [] {
  for (const std::string& id : tb::stress::TicketsWithStressDecks()) {
    benchmark::RegisterBenchmark(("BM_InspectionBuild/" + id).c_str(), BuildDeck, id)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark(("BM_InspectionRun/" + id).c_str(), RunPassingProgram, id)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
