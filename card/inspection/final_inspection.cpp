/*
 * Runs a program on a ticket's stress deck on a worker thread and hands back the verdict with the
 * deck. Start captures its inputs by copy or shared pointer, the worker makes the deck if none was
 * given and runs it, and Take collects the result through the future. The stop flag is the only
 * state both threads touch while the worker runs.
 */
#include "card/inspection/final_inspection.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "card/inspection/stress_deck.h"
#include "card/tickets/mission.h"

namespace tb {

std::shared_ptr<const Mission> MakeInspectionDeck(const ContentFiles& files, const Mission& ticket,
                                                  std::string& problem) {
  const std::vector<std::string> makers = stress::TicketsWithStressDecks();
  if (std::find(makers.begin(), makers.end(), ticket.id) == makers.end()) return nullptr;
  auto deck = std::make_shared<Mission>();
  if (!stress::BuildStressDeck(files, ticket, *deck, problem)) return nullptr;
  return deck;
}

InspectionResult Inspect(std::shared_ptr<const Mission> deck, const Program& program, const std::atomic<bool>* stop) {
  InspectionResult result;
  result.deck = std::move(deck);
  // No deck counts as a pass; Start's worker fills in `problem` afterwards, so a deck that failed
  // to build also arrives here.
  if (result.deck == nullptr) {
    result.outcome.passed = true;
    return result;
  }
  result.outcome = stress::RunDeck(*result.deck, program, stop);
  return result;
}

FinalInspection::~FinalInspection() { Cancel(); }

void FinalInspection::Start(const Mission& ticket, std::shared_ptr<const ContentFiles> files,
                            std::shared_ptr<const Mission> deck, const Program& program) {
  Cancel();
  // A new flag for each run, since Cancel left the old one raised.
  stop_ = std::make_shared<std::atomic<bool>>(false);
  // The ticket is needed only to make a deck; it is copied then alone.
  std::shared_ptr<const Mission> ticket_copy = deck == nullptr ? std::make_shared<Mission>(ticket) : nullptr;
  result_ = std::async(std::launch::async, [stop = stop_, files = std::move(files), deck = std::move(deck),
                                            ticket = std::move(ticket_copy), program]() mutable {
    std::string problem;
    if (deck == nullptr && files != nullptr && ticket != nullptr) deck = MakeInspectionDeck(*files, *ticket, problem);
    InspectionResult result = Inspect(std::move(deck), program, stop.get());
    result.problem = std::move(problem);
    return result;
  });
}

bool FinalInspection::Ready() const {
  // A zero wait only polls; valid() comes first because waiting on an empty future is undefined.
  return result_.valid() && result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void FinalInspection::Wait() const {
  if (result_.valid()) result_.wait();
}

// get() empties the future, so Pending turns false and a second Take needs another Start.
InspectionResult FinalInspection::Take() { return result_.get(); }

void FinalInspection::Cancel() {
  // The flag is read only between tests, so a deck still being made is finished first.
  if (stop_ != nullptr) stop_->store(true, std::memory_order_relaxed);
  // A future of std::async waits for its thread when it goes; raised, the
  // stop ends the run at the next case.
  result_ = {};
  stop_.reset();
}

}  // namespace tb
