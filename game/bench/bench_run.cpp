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
// Seconds between two revealed verdicts with motion on.
constexpr double kVerifyPace = 0.12;
// Above this run rate the line voice speaks at most once per kVoiceGap.
constexpr double kVoiceThrottleRate = 30.0;
constexpr double kVoiceGap = 1.0 / 14.0;

}  // namespace

void Bench::Assemble() {
  assert(mission != nullptr);
  program = tb::Assemble(source, mission->machine);
  std::vector<vx::ui::LineAnnotation> annotations;
  std::uint64_t errors = 0;
  for (const tb::Diagnostic& diagnostic : program.diagnostics) {
    annotations.push_back(vx::ui::LineAnnotation{
        .line = diagnostic.line,
        .column = diagnostic.column,
        .length = std::max(diagnostic.width, 1),
        .severity = diagnostic.non_fatal ? vx::ui::kAnnotationWarning : vx::ui::kAnnotationError,
        .message = vx::Utf8ToUtf16(diagnostic.text)});
    if (!diagnostic.non_fatal) ++errors;
  }
  if (shell()->editor() != nullptr) shell()->editor()->SetLineAnnotations(std::move(annotations));
  if (!program.Ok()) {
    const tb::Diagnostic& first = program.diagnostics.front();
    SetMessage("Line " + std::to_string(first.line) + ": " + first.text, MessageKind::Failure);
  } else if (!verifying) {
    SetMessage("Assembled: " + Plural(errors, "error") + ", " + Plural(program.instructions.size(), "line") + ".",
               MessageKind::Plain);
  }
}

bool Bench::PrepareSession() {
  if (mission == nullptr) return false;
  if (session != nullptr && !session->Ended()) return true;
  Shell& host = *shell();
  if (!program.Ok()) {
    host.soundtrack().PlaySound(InterfaceSound::Refuse, 1.0f, 0.0f);
    const tb::Diagnostic& first = program.diagnostics.front();
    SetMessage("Line " + std::to_string(first.line) + ": " + first.text, MessageKind::Failure);
    host.SetEditorFocus(true);
    return false;
  }
  if (program.instructions.empty()) {
    host.soundtrack().PlaySound(InterfaceSound::Refuse, 1.0f, 0.0f);
    SetMessage("No instructions to run.", MessageKind::Failure);
    return false;
  }
  const tb::ReferenceRun* reference =
      selectedTest >= 0 && static_cast<std::size_t>(selectedTest) < mission->reference_runs.size()
          ? &mission->reference_runs[static_cast<std::size_t>(selectedTest)]
          : nullptr;
  auto fresh = std::make_unique<tb::Session>(*mission, selectedTest, &program, reference);
  session = std::move(fresh);
  history.Clear();
  failureExplanation.clear();
  voicedEvents = 0;
  inspector.Reset();
  trace.Restart(*mission, selectedTest);
  return true;
}

void Bench::StartRun() {
  if (verifying || mission == nullptr) return;
  if (session != nullptr && session->Ended()) StopRun();
  if (!PrepareSession()) return;
  running = true;
  runCarry = 1.0;
  shell()->soundtrack().PlaySound(InterfaceSound::Start, 1.0f, 0.0f);
  SetMessage("Running " + TestLabel() + ": " + mission->tests[static_cast<std::size_t>(selectedTest)].name + ".",
             MessageKind::Plain);
}

void Bench::PauseRun() {
  if (!running) return;
  running = false;
  shell()->soundtrack().PlaySound(InterfaceSound::Stop, 0.8f, 0.0f);
  SetMessage("Paused at tick " + std::to_string(session != nullptr ? session->Tick() : 0) + ".", MessageKind::Plain);
}

void Bench::Step() {
  if (verifying || mission == nullptr) return;
  running = false;
  if (session != nullptr && session->Ended()) StopRun();
  if (!PrepareSession()) return;
  const std::int32_t before = session->CurrentLine();
  session->StepInstruction();
  history.Extend(*session, before);
  shell()->soundtrack().PlaySound(InterfaceSound::Step, 1.0f, 0.0f);
  PlayLineEvents(true);
  trace.Follow(session->Tick());
  nextLine = session->Ended() ? 0 : session->CurrentLine();
  ShowLine(nextLine);
  if (!session->Ended()) {
    SetMessage("Tick " + std::to_string(session->Tick()) + ". Next line " + std::to_string(session->CurrentLine()) + ".",
               MessageKind::Plain);
  } else {
    ReportRunEnd();
  }
}

void Bench::RunToEnd() {
  if (verifying || mission == nullptr) return;
  if (session != nullptr && session->Ended()) StopRun();
  if (!PrepareSession()) return;
  running = false;
  while (history.Step(*session)) {
  }
  PlayLineEvents(false);
  trace.Follow(session->Tick());
  nextLine = 0;
  ShowLine(0);
  ReportRunEnd();
}

void Bench::StopRun() {
  running = false;
  session.reset();
  history.Clear();
  voicedEvents = 0;
  inspector.Reset();
  nextLine = 0;
  if (shell()->editor() != nullptr) {
    shell()->editor()->SetCurrentLine(0);
    shell()->editor()->SetMarkedLines({});
  }
  if (mission != nullptr) trace.Restart(*mission, selectedTest);
}

void Bench::SelectTest(std::int32_t index) {
  if (mission == nullptr || mission->tests.empty()) return;
  index = std::clamp(index, 0, static_cast<std::int32_t>(mission->tests.size()) - 1);
  if (index == selectedTest) return;
  selectedTest = index;
  StopRun();
  shell()->soundtrack().PlaySound(InterfaceSound::Move, 1.0f, 0.0f);
  SetMessage(TestLabel() + ": " + mission->tests[static_cast<std::size_t>(index)].name + ".", MessageKind::Plain);
}

void Bench::StartVerify() {
  if (verifying || mission == nullptr) return;
  if (!program.Ok() || program.instructions.empty()) {
    // Refused with the same sound and message as a run.
    PrepareSession();
    return;
  }
  running = false;
  StopRun();
  verdict = tb::VerifyDeck(*mission, program);
  verifying = true;
  verifyClock = 0.0;
  verifyShown = 0;
  std::fill(testStatus.begin(), testStatus.end(), TestStatus::NotRun);
  shell()->soundtrack().PlaySound(InterfaceSound::Start, 1.0f, 0.0f);
  SetMessage("Verifying " + Plural(mission->tests.size(), "test") + "...", MessageKind::Plain);
}

void Bench::AdvanceRun(double seconds) {
  assert(session != nullptr);
  const double rate = RunSpeedRate(shell()->settings());
  const double owed = runCarry + rate * seconds;
  const double ticks = std::trunc(std::min(owed, kMaxTicksPerFrame));
  runCarry = owed - ticks;
  std::int32_t hitLine = 0;
  for (double i = 0; i < ticks; i += 1) {
    if (session->Ended()) break;
    const std::uint32_t executed = session->InstructionsRun();
    history.Step(*session);
    if (session->InstructionsRun() != executed && !session->Ended()) {
      const std::int32_t line = session->CurrentLine();
      if (breakpoints.count(line) != 0) {
        hitLine = line;
        break;
      }
    }
  }
  if (hitLine != 0) {
    running = false;
    SetMessage("Paused at the breakpoint on line " + std::to_string(hitLine) + ".", MessageKind::Plain);
    shell()->soundtrack().PlaySound(InterfaceSound::Stop, 0.8f, 0.0f);
  }
  PlayLineEvents(true);
  trace.Follow(session->Tick());
  nextLine = session->Ended() ? 0 : session->CurrentLine();
  ShowLine(nextLine);
  if (session->Ended()) {
    running = false;
    ReportRunEnd();
  }
}

void Bench::AdvanceVerify(double seconds) {
  assert(mission != nullptr);
  Shell& host = *shell();
  verifyClock += seconds;
  const double pace = host.settings().motion ? kVerifyPace : 0.0;
  const std::vector<tb::TestOutcome>& outcomes = verdict.outcomes;
  while (verifyShown < outcomes.size()) {
    if (verifyClock < static_cast<double>(verifyShown + 1) * pace) break;
    const bool passed = outcomes[verifyShown].passed;
    if (verifyShown < testStatus.size()) testStatus[verifyShown] = passed ? TestStatus::Passed : TestStatus::Failed;
    host.soundtrack().PlaySound(passed ? InterfaceSound::Pass : InterfaceSound::Fail, passed ? 0.7f : 1.0f, 0.0f);
    ++verifyShown;
    if (!passed) break;
  }
  if (verifyShown < outcomes.size() && (verifyShown == 0 || outcomes[verifyShown - 1].passed)) return;
  verifying = false;
  if (!verdict.all_pass && (outcomes.empty() || verdict.first_failing < 0)) {
    // A ticket without prepared reference runs gives no verdicts to reveal
    // and no failing test to replay: its summary says why.
    host.soundtrack().PlaySound(InterfaceSound::Fail, 1.0f, 0.0f);
    SetMessage(verdict.summary, MessageKind::Failure);
    return;
  }
  if (!verdict.all_pass) {
    selectedTest = verdict.first_failing;
    for (std::size_t i = verifyShown; i < outcomes.size() && i < testStatus.size(); ++i) {
      testStatus[i] = outcomes[i].passed ? TestStatus::Passed : TestStatus::Failed;
    }
    StopRun();
    if (!PrepareSession()) return;
    while (history.Step(*session)) {
    }
    PlayLineEvents(false);
    const auto passedCount = std::count_if(outcomes.begin(), outcomes.end(),
                                           [](const tb::TestOutcome& outcome) { return outcome.passed; });
    ReportFailure("Verify: " + std::to_string(passedCount) + " of " + std::to_string(mission->tests.size()) +
                  " passed. ");
    return;
  }
  Ship();
}

void Bench::ReportRunEnd() {
  if (session == nullptr) return;
  if (session->Outcome() == tb::RunOutcome::Passed) {
    if (static_cast<std::size_t>(selectedTest) < testStatus.size()) testStatus[selectedTest] = TestStatus::Passed;
    shell()->soundtrack().PlaySound(InterfaceSound::Pass, 1.0f, 0.0f);
    SetMessage(TestLabel() + ": PASS. Last output at tick " + std::to_string(session->LastOutput()) + ".",
               MessageKind::Plain);
  } else {
    if (static_cast<std::size_t>(selectedTest) < testStatus.size()) testStatus[selectedTest] = TestStatus::Failed;
    ReportFailure("");
  }
}

void Bench::ReportFailure(const std::string& prefix) {
  assert(mission != nullptr && session != nullptr);
  shell()->soundtrack().PlaySound(InterfaceSound::Fail, 1.0f, 0.0f);
  failureExplanation.clear();
  if (session->Reference() != nullptr) {
    failureExplanation = DescribeFailure(*mission, *session->Reference(), *session, program, history);
  }
  const std::string& text = failureExplanation.empty() ? session->Failure().message : failureExplanation;
  SetMessage(prefix + TestLabel() + ": FAIL. " + text, MessageKind::Failure);
  trace.ShowTick(session->Failure().tick);
  nextLine = std::max(session->Failure().line, 0);
  ShowLine(nextLine);
}

std::string Bench::TestLabel() const {
  const std::size_t count = mission != nullptr ? mission->tests.size() : 0;
  return "Test " + std::to_string(selectedTest + 1) + " of " + std::to_string(count);
}

void Bench::ShowLine(std::int32_t line) {
  const std::shared_ptr<vx::ui::CodeEditor>& editor = shell()->editor();
  if (editor == nullptr) return;
  editor->SetCurrentLine(line);
  editor->SetMarkedLines(line >= 1 ? std::vector<std::int32_t>{line} : std::vector<std::int32_t>{});
}

void Bench::ShowTraceCursorLine() {
  const std::int64_t tick = trace.focus;
  if (tick >= 0 && static_cast<std::uint64_t>(tick) < history.tickLines.size() &&
      history.tickLines[static_cast<std::size_t>(tick)] >= 1) {
    ShowLine(static_cast<std::int32_t>(history.tickLines[static_cast<std::size_t>(tick)]));
  } else {
    ShowLine(nextLine);
  }
}

void Bench::PlayLineEvents(bool audible) {
  if (session == nullptr) return;
  Shell& host = *shell();
  const double rate = RunSpeedRate(host.settings());
  const tb::ReferenceRun* reference = session->Reference();
  // Whether the byte differs from the reference's byte at that position.
  const auto differs = [](const std::vector<tb::LineByte>* expected, const tb::TraceEvent& event) {
    return expected == nullptr || event.index >= expected->size() || (*expected)[event.index].byte != event.value;
  };
  const std::vector<tb::TraceEvent>& events = session->Trace();
  for (; voicedEvents < events.size(); ++voicedEvents) {
    const tb::TraceEvent& event = events[voicedEvents];
    std::uint8_t channel = 0;
    bool wrong = false;
    if (event.kind == tb::TraceKind::Transmit) {
      channel = 0;
      wrong = differs(reference != nullptr ? &reference->tx : nullptr, event);
    } else if (event.kind == tb::TraceKind::Arrive) {
      channel = 1;
    } else if (event.kind == tb::TraceKind::HostOut) {
      channel = 2;
      wrong = differs(reference != nullptr ? &reference->host : nullptr, event);
    } else {
      continue;
    }
    if (!audible) continue;
    if (rate > kVoiceThrottleRate && clock - lastVoiceTime < kVoiceGap) continue;
    lastVoiceTime = clock;
    host.soundtrack().PlayLine(static_cast<std::uint8_t>(event.value), channel, wrong ? 1 : 0,
                               static_cast<float>(rate / 10.0));
  }
}

void Bench::SetRunSpeed(std::int32_t speed) {
  Shell& host = *shell();
  speed = std::clamp(speed, 0, 4);
  if (speed == host.settings().run_speed) return;
  host.ChangeSettings([speed](Settings& settings) { settings.run_speed = speed; });
  host.soundtrack().PlaySound(InterfaceSound::Change, 1.0f, 0.0f);
}

void Bench::StepTick() {
  if (session == nullptr) return;
  history.Step(*session);
}

void Bench::ToggleBreakpoint(std::int32_t line) {
  if (breakpoints.erase(line) == 0) breakpoints.insert(line);
  shell()->soundtrack().PlaySound(InterfaceSound::Change, 0.7f, 0.0f);
}

void Bench::ApplyFormEvent(const FormEvent& event) {
  if (mission == nullptr || event.kind == FormEventKind::None) return;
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
      SetRunSpeed(static_cast<std::int32_t>(std::round(static_cast<double>(event.value) * 5.0)) - 1);
    }
    return;
  }
  if (event.kind != FormEventKind::Activated) return;
  if (event.id >= kFirstHintItem && event.id <= kLastHintItem) {
    if (event.id - kFirstHintItem != hintsShown) return;
    hintsShown = event.id - kFirstHintItem + 1;
    host.ChangeProgress([this](tb::Progress& progress) {
      tb::TicketProgress& entry = progress.tickets[ticketId];
      entry.hints = std::max(entry.hints, static_cast<std::int32_t>(hintsShown));
    });
    host.soundtrack().PlaySound(InterfaceSound::Open, 0.8f, 0.0f);
    return;
  }
  if (event.id >= kFirstBinderItem && event.id <= kLastBinderItem) {
    const std::size_t link = event.id - kFirstBinderItem;
    if (link >= mission->binder.size()) return;
    host.SetEditorFocus(false);
    host.soundtrack().PlaySound(InterfaceSound::Open, 1.0f, 0.0f);
    host.OpenBinder(mission->binder[link]);
    return;
  }
  switch (event.id) {
    case kResetItem:
      StopRun();
      host.soundtrack().PlaySound(InterfaceSound::Accept, 1.0f, 0.0f);
      SetMessage("Reset to tick 0.", MessageKind::Plain);
      break;
    case kStepItem:
      Step();
      break;
    case kRunItem:
      if (running) {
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
