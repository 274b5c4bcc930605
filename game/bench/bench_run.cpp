// The Bench's run state machine: assembling the source, making the session
// of the selected test, running it at the chosen speed with breakpoints,
// stepping, running to the end, resetting, selecting tests, verifying the
// deck with a paced reveal, the line voice, and the run panel's form events.
// Every action leaves a message and a sound behind.
#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>
#include <utility>

#include "base/utf.h"
#include "card/assembler/assembler.h"
#include "card/assembler/source_lines.h"
#include "card/run/session.h"
#include "card/run/verifier.h"
#include "game/bench/bench.h"
#include "game/bench/bench_items.h"
#include "game/screen/form.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/settings.h"
#include "game/shell/shell.h"
#include "game/textmode/text.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk {
namespace {

// A frame never simulates more ticks than this; the rest stays owed.
constexpr double kMaxTicksPerFrame = 50000.0;
// How the test list and the messages name the final inspection's row.
constexpr const char* kInspectionLabel = "Final inspection";
// Seconds between two revealed verdicts with motion on.
constexpr double kVerifyPace = 0.12;
// Above this run rate the line voice speaks at most once per kVoiceGap.
constexpr double kVoiceThrottleRate = 30.0;
constexpr double kVoiceGap = 1.0 / 14.0;

}  // namespace

// Rebuilds program_ from source_ and refreshes what depends on it: the editor's annotations, the
// line counts and the message. It does not end a session, although the session points at program_;
// a caller that changes the source has to call StopRun.
void Bench::Assemble() {
  assert(mission_ != nullptr);
  program_ = tb::Assemble(source_, mission_->machine);
  std::vector<vx::ui::LineAnnotation> annotations;
  std::uint64_t errors = 0;
  for (const tb::Diagnostic& diagnostic : program_.diagnostics) {
    // A diagnostic without width still marks one column.
    annotations.push_back(vx::ui::LineAnnotation{
        .line = diagnostic.line,
        .column = diagnostic.column,
        .length = std::max(diagnostic.width, 1),
        .severity = diagnostic.non_fatal ? vx::ui::kAnnotationWarning : vx::ui::kAnnotationError,
        .message = vx::Utf8ToUtf16(diagnostic.text)});
    if (!diagnostic.non_fatal) ++errors;
  }
  // Text after the last newline counts as a line, even when empty: "a\nb\n" has 3.
  sourceLines_ = static_cast<std::int32_t>(std::count(source_.begin(), source_.end(), '\n')) + 1;
  // With errors the program may lack instructions, so the count is taken from the source instead.
  romLines_ = errors == 0 ? static_cast<std::int64_t>(program_.instructions.size()) : tb::CountInstructionLines(source_);
  if (shell()->editor() != nullptr) shell()->editor()->SetLineAnnotations(std::move(annotations));
  if (!program_.Ok()) {
    // Relies on a program that is not Ok having at least one diagnostic.
    const tb::Diagnostic& first = program_.diagnostics.front();
    SetMessage("Line " + std::to_string(first.line) + ": " + first.text, MessageKind::Failure);
  } else if (!verifying_) {
    SetMessage("Assembled: " + Plural(errors, "error") + ", " + Plural(program_.instructions.size(), "line") + ".",
               MessageKind::Plain);
  }
}

// Makes sure that a live session exists. One that has not ended is kept, which lets a paused run
// go on and lets Step and StartRun be mixed. To start afresh or on another test, callers drop the
// old session with StopRun first. On false a refusal has already been announced if there was a
// ticket.
bool Bench::PrepareSession() {
  if (mission_ == nullptr) return false;
  if (session_ != nullptr && !session_->Ended()) return true;
  Shell& host = *shell();
  if (!program_.Ok()) {
    host.PlaySound(InterfaceSound::Refuse);
    const tb::Diagnostic& first = program_.diagnostics.front();
    SetMessage("Line " + std::to_string(first.line) + ": " + first.text, MessageKind::Failure);
    // The keyboard goes to the editor because the next thing to do is to change the source.
    host.SetEditorFocus(true);
    return false;
  }
  // Source with no instructions can assemble without errors, yet leaves nothing to run.
  if (program_.instructions.empty()) {
    host.PlaySound(InterfaceSound::Refuse);
    SetMessage("No instructions to run.", MessageKind::Failure);
    return false;
  }
  const tb::Mission& ticket = RunTicket();
  const std::int32_t test = RunTest();
  // The reference stays null for a test without a prepared run; ReportFailure then falls back on
  // the session's own message.
  const tb::ReferenceRun* reference = test >= 0 && static_cast<std::size_t>(test) < ticket.reference_runs.size()
                                          ? &ticket.reference_runs[static_cast<std::size_t>(test)]
                                          : nullptr;
  auto fresh = std::make_unique<tb::Session>(ticket, test, &program_, reference);
  session_ = std::move(fresh);
  history_.Clear();
  failureExplanation_.clear();
  // This counts the trace events already handled, and a new session starts its trace from the
  // beginning.
  voicedEvents_ = 0;
  inspector_.Reset();
  trace_.Restart(ticket, test);
  return true;
}

void Bench::StartRun() {
  if (verifying_ || mission_ == nullptr) return;
  // After the end, starting again means starting over from tick 0; a paused session is resumed
  // instead.
  if (session_ != nullptr && session_->Ended()) StopRun();
  if (!PrepareSession()) return;
  running_ = true;
  // One tick is owed in advance so that something happens on the first frame. At 10 ticks a second
  // and 1/60 s the frame owes about 1.17 and runs one, where it would otherwise run none.
  runCarry_ = 1.0;
  shell()->PlaySound(InterfaceSound::Start);
  SetMessage("Running " + TestLabel() + ": " + RunTicket().tests[static_cast<std::size_t>(RunTest())].name + ".",
             MessageKind::Plain);
}

// The session stays, so StartRun can go on from this tick.
void Bench::PauseRun() {
  if (!running_) return;
  running_ = false;
  shell()->PlaySound(InterfaceSound::Stop, 0.8f);
  SetMessage("Paused at tick " + std::to_string(session_ != nullptr ? session_->Tick() : 0) + ".", MessageKind::Plain);
}

void Bench::Step() {
  if (verifying_ || mission_ == nullptr) return;
  running_ = false;
  if (session_ != nullptr && session_->Ended()) StopRun();
  if (!PrepareSession()) return;
  // Read before stepping, because afterwards CurrentLine names the line that comes next, while the
  // history needs the one that ran.
  const std::int32_t before = session_->CurrentLine();
  session_->StepInstruction();
  history_.Extend(*session_, before);
  shell()->PlaySound(InterfaceSound::Step);
  PlayLineEvents(true);
  trace_.Follow(session_->Tick());
  nextLine_ = session_->Ended() ? 0 : session_->CurrentLine();
  ShowLine(nextLine_);
  if (!session_->Ended()) {
    SetMessage("Tick " + std::to_string(session_->Tick()) + ". Next line " + std::to_string(session_->CurrentLine()) + ".",
               MessageKind::Plain);
  } else {
    ReportRunEnd();
  }
}

void Bench::RunToEnd() {
  if (verifying_ || mission_ == nullptr) return;
  if (session_ != nullptr && session_->Ended()) StopRun();
  if (!PrepareSession()) return;
  running_ = false;
  // Runs to the end within this one call, without pacing and without looking at breakpoints.
  while (history_.Step(*session_)) {
  }
  // Nothing is played, but the events are counted as handled, so they cannot sound later.
  PlayLineEvents(false);
  trace_.Follow(session_->Tick());
  nextLine_ = 0;
  ShowLine(0);
  ReportRunEnd();
}

// Drops the session with everything recorded about it and returns the trace to the start. It makes
// no sound and leaves the message, the test results and the breakpoints as they are, so callers
// announce what happened.
void Bench::StopRun() {
  running_ = false;
  session_.reset();
  history_.Clear();
  voicedEvents_ = 0;
  inspector_.Reset();
  nextLine_ = 0;
  if (shell()->editor() != nullptr) {
    shell()->editor()->SetCurrentLine(0);
    shell()->editor()->SetMarkedLines({});
  }
  // The trace is set up for the test selected now, so selectedTest_ has to change before this
  // call.
  if (mission_ != nullptr) trace_.Restart(RunTicket(), RunTest());
}

void Bench::SelectTest(std::int32_t index) {
  if (mission_ == nullptr || mission_->tests.empty()) return;
  // The bound is the number of rows in the list, which can include the final inspection's row.
  index = std::clamp(index, 0, TestRows() - 1);
  // Choosing the current row again must not throw away its run.
  if (index == selectedTest_) return;
  selectedTest_ = index;
  StopRun();
  shell()->PlaySound(InterfaceSound::Move);
  SetMessage(TestLabel() + ": " + RunTicket().tests[static_cast<std::size_t>(RunTest())].name + ".", MessageKind::Plain);
}

void Bench::StartVerify() {
  if (verifying_ || mission_ == nullptr) return;
  if (!program_.Ok() || program_.instructions.empty()) {
    // Refused with the same sound and message as a run.
    PrepareSession();
    return;
  }
  running_ = false;
  StopRun();
  // The verdicts for the tests are known at once; AdvanceVerify merely reveals them over time.
  verdict_ = tb::VerifyDeck(*mission_, program_);
  StartInspection();
  verifying_ = true;
  verifyClock_ = 0.0;
  verifyShown_ = 0;
  // Results of earlier runs are wiped so that each verdict appears as it is revealed.
  std::fill(testStatus_.begin(), testStatus_.end(), TestStatus::NotRun);
  shell()->PlaySound(InterfaceSound::Start);
  SetMessage("Verifying " + Plural(mission_->tests.size(), "test") + "...", MessageKind::Plain);
}

// Turns elapsed time into whole ticks, carries the remainder over, and stops early at a breakpoint
// or at the end. Sound, trace and marked line are updated once for the whole batch.
void Bench::AdvanceRun(double seconds) {
  assert(session_ != nullptr);
  const double rate = RunSpeedRate(shell()->settings());
  const double owed = runCarry_ + rate * seconds;
  const double ticks = std::trunc(std::min(owed, kMaxTicksPerFrame));
  // With 0.6 carried over and 0.48 new, 1.08 are owed: one tick runs and 0.08 stays. Of 120000
  // owed, 50000 run and 70000 stay.
  runCarry_ = owed - ticks;
  std::int32_t hitLine = 0;
  for (double i = 0; i < ticks; i += 1) {
    if (session_->Ended()) break;
    const std::uint32_t executed = session_->InstructionsRun();
    history_.Step(*session_);
    // A breakpoint is tested when an instruction has just been counted, not on ticks that leave
    // the count alone. The test follows the step, so resuming on a breakpoint's line first moves
    // on instead of stopping there again.
    if (session_->InstructionsRun() != executed && !session_->Ended()) {
      const std::int32_t line = session_->CurrentLine();
      if (breakpoints_.count(line) != 0) {
        hitLine = line;
        break;
      }
    }
  }
  if (hitLine != 0) {
    running_ = false;
    SetMessage("Paused at the breakpoint on line " + std::to_string(hitLine) + ".", MessageKind::Plain);
    shell()->PlaySound(InterfaceSound::Stop, 0.8f);
  }
  PlayLineEvents(true);
  trace_.Follow(session_->Tick());
  nextLine_ = session_->Ended() ? 0 : session_->CurrentLine();
  ShowLine(nextLine_);
  if (session_->Ended()) {
    running_ = false;
    ReportRunEnd();
  }
}

// Reveals the verdicts in order up to the first failure. A failing test is then replayed and
// explained; if all pass, the ticket ships once the inspection agrees.
void Bench::AdvanceVerify(double seconds) {
  assert(mission_ != nullptr);
  Shell& host = *shell();
  verifyClock_ += seconds;
  const double pace = host.settings().motion ? kVerifyPace : 0.0;
  const std::vector<tb::TestOutcome>& outcomes = verdict_.outcomes;
  while (verifyShown_ < outcomes.size()) {
    // The third verdict is due at 3 * 0.12 = 0.36 s. With motion off the pace is 0 and the loop
    // reveals them in a single frame.
    if (verifyClock_ < static_cast<double>(verifyShown_ + 1) * pace) break;
    const bool passed = outcomes[verifyShown_].passed;
    if (verifyShown_ < testStatus_.size()) testStatus_[verifyShown_] = passed ? TestStatus::Passed : TestStatus::Failed;
    host.PlaySound(passed ? InterfaceSound::Pass : InterfaceSound::Fail, passed ? 0.7f : 1.0f);
    ++verifyShown_;
    if (!passed) break;
  }
  // Waits while verdicts are left, unless the last one shown was a failure, which ends the reveal.
  if (verifyShown_ < outcomes.size() && (verifyShown_ == 0 || outcomes[verifyShown_ - 1].passed)) return;
  // Every test passed: the final inspection decides, once it has run.
  if (verdict_.all_pass && inspection_.Pending() && !inspection_.Ready()) return;
  verifying_ = false;
  if (!verdict_.all_pass && (outcomes.empty() || verdict_.first_failing < 0)) {
    // A ticket without prepared reference runs gives no verdicts to reveal
    // and no failing test to replay: its summary says why.
    host.PlaySound(InterfaceSound::Fail);
    SetMessage(verdict_.summary, MessageKind::Failure);
    return;
  }
  if (!verdict_.all_pass) {
    selectedTest_ = verdict_.first_failing;
    // The reveal stopped at the failure, so the remaining results are filled in here without
    // sounds.
    for (std::size_t i = verifyShown_; i < outcomes.size() && i < testStatus_.size(); ++i) {
      testStatus_[i] = outcomes[i].passed ? TestStatus::Passed : TestStatus::Failed;
    }
    // PrepareSession would keep a live session of another test, so it is dropped before the
    // failing one is set up.
    StopRun();
    if (!PrepareSession()) return;
    // The verdict alone does not give a session and history to look into; this replay supplies
    // them for ReportFailure.
    while (history_.Step(*session_)) {
    }
    PlayLineEvents(false);
    const auto passedCount = std::count_if(outcomes.begin(), outcomes.end(),
                                           [](const tb::TestOutcome& outcome) { return outcome.passed; });
    ReportFailure("Verify: " + std::to_string(passedCount) + " of " + std::to_string(mission_->tests.size()) +
                  " passed. ");
    return;
  }
  if (!InspectionPasses()) return;
  Ship();
}

void Bench::ReportRunEnd() {
  if (session_ == nullptr) return;
  if (session_->Outcome() == tb::RunOutcome::Passed) {
    // On the inspection's row the index can lie past the tests, hence the range check before the
    // list is written.
    if (static_cast<std::size_t>(selectedTest_) < testStatus_.size()) testStatus_[selectedTest_] = TestStatus::Passed;
    if (InspectionSelected()) inspectionStatus_ = TestStatus::Passed;
    shell()->PlaySound(InterfaceSound::Pass);
    SetMessage(TestLabel() + ": PASS. Last output at tick " + std::to_string(session_->LastOutput()) + ".",
               MessageKind::Plain);
  } else {
    if (static_cast<std::size_t>(selectedTest_) < testStatus_.size()) testStatus_[selectedTest_] = TestStatus::Failed;
    if (InspectionSelected()) inspectionStatus_ = TestStatus::Failed;
    ReportFailure("");
  }
}

// Explains the ended session, then moves the trace and the marked line to the place of the
// failure. The prefix lets a verification put its tally in front. The session must still exist, so
// this has to come before StopRun.
void Bench::ReportFailure(const std::string& prefix) {
  assert(mission_ != nullptr && session_ != nullptr);
  shell()->PlaySound(InterfaceSound::Fail);
  failureExplanation_.clear();
  if (session_->Reference() != nullptr) {
    failureExplanation_ = DescribeFailure(RunTicket(), *session_->Reference(), *session_, program_, history_);
  }
  // Without a reference, or when the comparison yields no text, the session's own message is
  // shown.
  const std::string& text = failureExplanation_.empty() ? session_->Failure().message : failureExplanation_;
  // The inspection's row names the case it runs.
  const std::string which =
      InspectionSelected() ? "Case \"" + RunTicket().tests[static_cast<std::size_t>(RunTest())].name + "\": " : "";
  SetMessage(prefix + TestLabel() + ": FAIL. " + which + text, MessageKind::Failure);
  trace_.ShowTick(session_->Failure().tick);
  // A failure tied to no line may carry a negative number; it becomes 0, which clears the mark.
  nextLine_ = std::max(session_->Failure().line, 0);
  ShowLine(nextLine_);
}

std::string Bench::TestLabel() const {
  if (InspectionSelected()) return kInspectionLabel;
  const std::size_t count = mission_ != nullptr ? mission_->tests.size() : 0;
  return "Test " + std::to_string(selectedTest_ + 1) + " of " + std::to_string(count);
}

// Lines count from 1; with 0 both the current line and the marks are cleared.
void Bench::ShowLine(std::int32_t line) {
  const std::shared_ptr<vx::ui::CodeEditor>& editor = shell()->editor();
  if (editor == nullptr) return;
  editor->SetCurrentLine(line);
  editor->SetMarkedLines(line >= 1 ? std::vector<std::int32_t>{line} : std::vector<std::int32_t>{});
}

void Bench::ShowTraceCursorLine() {
  const std::int64_t tick = trace_.focus;
  // A negative focus, a tick beyond the history or a tick without a line falls back to the line
  // that the run itself marks.
  if (tick >= 0 && static_cast<std::uint64_t>(tick) < history_.tickLines.size() &&
      history_.tickLines[static_cast<std::size_t>(tick)] >= 1) {
    ShowLine(static_cast<std::int32_t>(history_.tickLines[static_cast<std::size_t>(tick)]));
  } else {
    ShowLine(nextLine_);
  }
}

// Goes through the trace events added since the last call and plays the bytes among them.
// voicedEvents_ moves past silent and skipped events too, so none is handled twice.
void Bench::PlayLineEvents(bool audible) {
  if (session_ == nullptr) return;
  Shell& host = *shell();
  const double rate = RunSpeedRate(host.settings());
  const tb::ReferenceRun* reference = session_->Reference();
  // Whether the byte differs from the reference's byte at that position.
  const auto differs = [](const std::vector<tb::LineByte>* expected, const tb::TraceEvent& event) {
    // A missing reference and a byte beyond its end both count as a difference.
    return expected == nullptr || event.index >= expected->size() || (*expected)[event.index].byte != event.value;
  };
  const std::vector<tb::TraceEvent>& events = session_->Trace();
  for (; voicedEvents_ < events.size(); ++voicedEvents_) {
    const tb::TraceEvent& event = events[voicedEvents_];
    std::uint8_t channel = 0;
    bool wrong = false;
    if (event.kind == tb::TraceKind::Transmit) {
      channel = 0;
      wrong = differs(reference != nullptr ? &reference->tx : nullptr, event);
    } else if (event.kind == tb::TraceKind::Arrive) {
      // Arriving bytes are input to the firmware and are not compared with the reference.
      channel = 1;
    } else if (event.kind == tb::TraceKind::HostOut) {
      channel = 2;
      wrong = differs(reference != nullptr ? &reference->host : nullptr, event);
    } else {
      continue;
    }
    if (!audible) continue;
    // Bytes that come too soon are dropped, not put off. clock_ stands still within a frame, so
    // above 30 ticks a second a frame voices at most one byte, while slower runs voice them all.
    if (rate > kVoiceThrottleRate && clock_ - lastVoiceTime_ < kVoiceGap) continue;
    lastVoiceTime_ = clock_;
    host.soundtrack().PlayLine(static_cast<std::uint8_t>(event.value), channel, wrong ? 1 : 0,
                               static_cast<float>(rate / 10.0));
  }
}

void Bench::SetRunSpeed(std::int32_t speed) {
  Shell& host = *shell();
  // Speeds run from 0 to 4. Stepping past either end gives the current speed again, and the next
  // line then returns without a sound.
  speed = std::clamp(speed, 0, 4);
  if (speed == host.settings().run_speed) return;
  host.ChangeSettings([speed](Settings& settings) { settings.run_speed = speed; });
  host.PlaySound(InterfaceSound::Change);
}

// Goes through the history rather than the session, so that the tick is recorded for later
// explanations.
void Bench::StepTick() {
  if (session_ == nullptr) return;
  history_.Step(*session_);
}

void Bench::ToggleBreakpoint(std::int32_t line) {
  // erase gives the number of entries removed; 0 means that the line had no breakpoint, so one is
  // set.
  if (breakpoints_.erase(line) == 0) breakpoints_.insert(line);
  shell()->PlaySound(InterfaceSound::Change, 0.7f);
}

// Carries out what the form reports, whether from a press or a release. Controls that are still
// locked are refused here by stage: reset and single step need stage 1, running to the end and the
// speed need stage 2.
void Bench::ApplyFormEvent(const FormEvent& event) {
  if (mission_ == nullptr || event.kind == FormEventKind::None) return;
  Shell& host = *shell();
  if (event.kind == FormEventKind::Cancel) {
    host.OpenPause();
    return;
  }
  const std::int32_t stage = host.UnlockStage();
  if ((event.id == kResetItem || event.id == kStepItem) && stage < 1) return;
  if ((event.id == kFastItem || event.id == kSpeedItem) && stage < 2) return;
  if (event.id == kSpeedItem) {
    if (event.kind == FormEventKind::Stepped) {
      SetRunSpeed(host.settings().run_speed + event.delta);
    } else if (event.kind == FormEventKind::SliderSet) {
      // The slider's 0 to 1 is cut into five parts: 0.5 gives round(2.5) - 1 = 2 and 1.0 gives 4.
      // A value of 0 gives -1, which SetRunSpeed raises to 0.
      SetRunSpeed(static_cast<std::int32_t>(std::round(static_cast<double>(event.value) * 5.0)) - 1);
    }
    return;
  }
  if (event.kind != FormEventKind::Activated) return;
  if (event.id >= kFirstHintItem && event.id <= kLastHintItem) {
    // Hints open strictly in order: with one shown, the second item alone is accepted.
    if (event.id - kFirstHintItem != hintsShown_) return;
    hintsShown_ = event.id - kFirstHintItem + 1;
    host.ChangeProgress([this](tb::Progress& progress) {
      tb::TicketProgress& entry = progress.tickets[ticketId_];
      // The stored count can only grow.
      entry.hints = std::max(entry.hints, static_cast<std::int32_t>(hintsShown_));
    });
    host.PlaySound(InterfaceSound::Open, 0.8f);
    specJump_ = kSpecJumpNewHint;
    return;
  }
  if (event.id >= kFirstBinderItem && event.id <= kLastBinderItem) {
    const std::size_t link = event.id - kFirstBinderItem;
    // The form has a fixed range of binder items, and a ticket may have fewer links than that.
    if (link >= mission_->binder.size()) return;
    host.SetEditorFocus(false);
    host.PlaySound(InterfaceSound::Open);
    host.OpenBinder(mission_->binder[link]);
    return;
  }
  switch (event.id) {
    case kResetItem:
      // StopRun is silent, so the sound and the message are added here.
      StopRun();
      host.PlaySound(InterfaceSound::Accept);
      SetMessage("Reset to tick 0.", MessageKind::Plain);
      break;
    case kStepItem:
      Step();
      break;
    case kRunItem:
      // One item serves for both starting and pausing, depending on the state.
      if (running_) {
        PauseRun();
      } else {
        StartRun();
      }
      break;
    case kFastItem:
      RunToEnd();
      break;
    case kVerifyItem:
      StartVerify();
      break;
    default:
      break;
  }
}

}  // namespace Vesk
