// Verify's final inspection on the Bench: started when every test of the
// deck passed, waited for at the end of the reveal, and, when a case fails,
// shown as one more row of the test list that runs the failing case with
// the trace and the failure explanation as any test.
#include <cstdio>
#include <string>

#include "card/tickets/mission.h"
#include "game/bench/bench.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/shell.h"

namespace Vesk {

bool Bench::InspectionSelected() const {
  return mission_ != nullptr && inspectionShown_ && inspectionDeck_ != nullptr &&
         selectedTest_ == static_cast<std::int32_t>(mission_->tests.size());
}

const tb::Mission& Bench::RunTicket() const { return InspectionSelected() ? *inspectionDeck_ : *mission_; }

std::int32_t Bench::RunTest() const { return InspectionSelected() ? inspectionCase_ : selectedTest_; }

std::int32_t Bench::TestRows() const {
  if (mission_ == nullptr) return 0;
  return static_cast<std::int32_t>(mission_->tests.size()) + (inspectionShown_ && inspectionDeck_ != nullptr ? 1 : 0);
}

void Bench::StartInspection() {
  inspectionStatus_ = TestStatus::NotRun;
  if (!verdict_.all_pass) {
    inspection_.Cancel();
    return;
  }
  inspection_.Start(*mission_, shell()->contentFiles(), inspectionDeck_, program_);
}

bool Bench::InspectionPasses() {
  if (!inspection_.Pending()) return true;
  if (!inspection_.Ready()) return false;
  tb::InspectionResult result = inspection_.Take();
  if (!result.problem.empty()) std::fprintf(stderr, "inspection: %s\n", result.problem.c_str());
  if (result.deck != nullptr) inspectionDeck_ = result.deck;
  const tb::stress::DeckOutcome& outcome = result.outcome;
  if (outcome.passed || result.deck == nullptr || outcome.failing_test < 0) {
    if (inspectionShown_) inspectionStatus_ = TestStatus::Passed;
    return true;
  }
  // The failing case becomes the inspection's row, selected and replayed to
  // its end as a failing test is.
  inspectionShown_ = true;
  inspectionStatus_ = TestStatus::Failed;
  inspectionCase_ = outcome.failing_test;
  shell()->PlaySound(InterfaceSound::Fail);
  selectedTest_ = static_cast<std::int32_t>(mission_->tests.size());
  StopRun();
  if (!PrepareSession()) return false;
  while (history_.Step(*session_)) {
  }
  PlayLineEvents(false);
  const std::string count = std::to_string(mission_->tests.size());
  ReportFailure("Verify: " + count + " of " + count + " passed. ");
  return false;
}

}  // namespace Vesk
