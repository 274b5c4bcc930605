// Verify's final inspection: once a program passes every test of a ticket's
// deck, the ticket's stress deck runs on it, and the ticket closes only when
// every case passes too. The inspection runs on a worker thread so that the
// window keeps drawing; the deck is made on first use (its cases generated
// and run with the reference) and handed back to be kept for the next one.
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <string>

#include "card/content/content_files.h"
#include "card/inspection/deck_run.h"
#include "card/isa/isa.h"

namespace tb {

struct Mission;

// The verdict of one inspection.
struct InspectionResult {
  // The deck the program ran on; null when the ticket has none (a ticket of
  // a content folder the decks were not made for), which closes the ticket
  // on the shipping deck alone.
  std::shared_ptr<const Mission> deck;
  std::string problem;  // why a ticket with a deck maker has no deck, else empty
  stress::DeckOutcome outcome;
};

// Makes the stress deck of `ticket` from `files`: null when the ticket has
// none, or with `problem` set when it does not build.
std::shared_ptr<const Mission> MakeInspectionDeck(const ContentFiles& files, const Mission& ticket,
                                                  std::string& problem);

// Runs `program` on `deck` (made by MakeInspectionDeck, or null for none).
InspectionResult Inspect(std::shared_ptr<const Mission> deck, const Program& program,
                         const std::atomic<bool>* stop = nullptr);

// One inspection on a worker thread. Everything it reads is copied or shared
// when it starts, so the caller may change or drop its own at once.
class FinalInspection {
 public:
  FinalInspection() = default;
  FinalInspection(const FinalInspection&) = delete;
  FinalInspection& operator=(const FinalInspection&) = delete;
  // Cancels a running inspection and waits for its thread.
  ~FinalInspection();

  // Inspects `program` on the worker: on `deck` when given, else on the deck
  // made from `files` for `ticket` (none without files). An inspection still
  // running is cancelled first.
  void Start(const Mission& ticket, std::shared_ptr<const ContentFiles> files, std::shared_ptr<const Mission> deck,
             const Program& program);
  // Started and not yet taken or cancelled.
  bool Pending() const { return result_.valid(); }
  // Pending, and its result is there to take.
  bool Ready() const;
  // Waits until the result is there (nothing when not Pending).
  void Wait() const;
  // The result; waits for it when not Ready. Only while Pending.
  InspectionResult Take();
  // Stops the inspection between two cases and forgets it; its thread ends
  // on its own.
  void Cancel();

 private:
  std::future<InspectionResult> result_;
  std::shared_ptr<std::atomic<bool>> stop_;
};

}  // namespace tb
