// The Bench's coaching of the early tickets: one prompt at a time, rebuilt
// every frame from the firmware, the run and the ticket's coach entry (what
// to type on the ghost line, which key to press next, which transmitted
// byte is missing, when a halt is still needed), the analysis of the
// player's program against the selected test's reference run behind it,
// and the fixture that puts the firmware into a named coaching stage.
#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "card/isa/isa.h"
#include "card/run/session.h"
#include "card/run/verdicts.h"
#include "card/tickets/mission.h"
#include "game/bench/bench.h"
#include "game/bench/coach_text.h"
#include "game/shell/coaching.h"
#include "game/shell/shell.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk {
namespace {

constexpr std::string_view kRegisterNames = "abcd";

// Coach prompt numbers.
constexpr std::int32_t kGhostPrompt = 1;
constexpr std::int32_t kBytePrompt = 2;
constexpr std::int32_t kRunPrompt = 3;
constexpr std::int32_t kHaltPrompt = 4;
constexpr std::int32_t kVerifyPrompt = 5;
constexpr std::int32_t kRegisterPrompt = 6;
constexpr std::int32_t kChipsPrompt = 7;
constexpr std::int32_t kStepPrompt = 8;
constexpr std::int32_t kExecPrompt = 9;
constexpr std::int32_t kLimitPrompt = 10;

// "tx $" and the byte as two upper-case hex digits.
std::string TxLine(std::uint8_t byte) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  return std::string("tx $") + kHex[byte >> 4] + kHex[byte & 15];
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool HasHalt(const tb::Program& program) {
  return std::any_of(program.instructions.begin(), program.instructions.end(),
                     [](const tb::Instruction& instruction) { return instruction.opcode == tb::kOpHalt; });
}

// The first line of the text holding more than blanks and tabs, from its
// first other character on; empty when there is none.
std::string_view FirstCodeLine(std::string_view text) {
  const std::int32_t lines = static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (std::int32_t n = 1; n <= lines; ++n) {
    std::string_view line = LineOf(text, n);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    if (!line.empty()) return line;
  }
  return {};
}

}  // namespace

std::string_view LineOf(std::string_view text, std::int32_t n) {
  if (n < 1) return {};
  std::size_t start = 0;
  for (std::int32_t line = 1; line < n; ++line) {
    const std::size_t feed = text.find('\n', start);
    if (feed == std::string_view::npos) return {};
    start = feed + 1;
  }
  std::string_view line = text.substr(start);
  line = line.substr(0, line.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

void Bench::UpdateCoach() {
  SetCoachPrompt(0, std::string(), 0);
  coachByte = -1;
  Shell& host = *shell();
  const CoachEntry* coach = mission != nullptr ? host.FindCoachConst(ticketId) : nullptr;
  const bool hasReference =
      mission != nullptr && selectedTest >= 0 && static_cast<std::size_t>(selectedTest) < mission->reference_runs.size();
  if (coach != nullptr && hasReference && host.IsCoaching(ticketId) && !verifying && !running) CoachHint(*coach);
  if (coachStep == lastCoachStep) return;
  lastCoachStep = coachStep;
  focusShown = false;
  const std::shared_ptr<vx::ui::CodeEditor>& editor = host.editor();
  if (coachStep == kHaltPrompt && coachLine > 0 && editor != nullptr) {
    editor->GoToLineColumn(coachLine, 1);
    KeepCursorVisible();
  }
}

void Bench::SetCoachPrompt(std::int32_t step, std::string text, std::int32_t line) {
  coachStep = step;
  coachPrompt = std::move(text);
  coachLine = line;
}

bool Bench::IsTypingGhost() const {
  if (ghostLine < 1 || ghostText.empty()) return false;
  const std::string typed = AsciiLower(LineOf(source, ghostLine));
  const std::string wanted = AsciiLower(ghostText);
  if (typed.size() >= wanted.size() || !StartsWith(wanted, typed)) return false;
  const auto onGhostLine = [this](std::int32_t line) { return line == ghostLine; };
  return std::all_of(program.instructions.begin(), program.instructions.end(),
                     [&](const tb::Instruction& instruction) { return onGhostLine(instruction.line); }) &&
         std::all_of(program.diagnostics.begin(), program.diagnostics.end(),
                     [&](const tb::Diagnostic& diagnostic) { return onGhostLine(diagnostic.line); });
}

void Bench::AnalyseCoachTest(const tb::ReferenceRun& reference) {
  analysedSource = source;
  analysedTest = selectedTest;
  bytesDone = 0;
  nextByteLine = 0;
  analysedPasses = false;
  if (mission == nullptr || program.instructions.empty()) return;
  tb::Session run(*mission, selectedTest, &program, &reference);
  run.RunToEnd();
  analysedPasses = run.Outcome() == tb::RunOutcome::Passed;
  const std::vector<tb::LineByte>& sent = run.TxLog();
  const std::size_t common = std::min(sent.size(), reference.tx.size());
  while (bytesDone < common && sent[bytesDone].byte == reference.tx[bytesDone].byte) ++bytesDone;
  const tb::RunFailure& failure = run.Failure();
  if (failure.reason == tb::FailReason::WrongByte && bytesDone < reference.tx.size() &&
      bytesDone < program.instructions.size() && program.instructions[bytesDone].line == failure.line) {
    nextByteLine = failure.line;
  }
}

std::int32_t Bench::CoachInsertionLine(bool bytePrompt) const {
  if (bytePrompt && nextByteLine >= 1) return nextByteLine;
  if (program.instructions.empty()) return ghostLine;
  const tb::Instruction& last = program.instructions.back();
  return last.opcode == tb::kOpHalt ? last.line : last.line + 1;
}

void Bench::CoachHint(const CoachEntry& coach) {
  assert(mission != nullptr);
  Shell& host = *shell();
  const std::int32_t stage = host.UnlockStage();
  const tb::ReferenceRun& reference = mission->reference_runs[static_cast<std::size_t>(selectedTest)];
  const bool finished = session != nullptr && session->Ended();
  const bool passed = finished && session->Outcome() == tb::RunOutcome::Passed;
  const std::shared_ptr<vx::ui::CodeEditor>& editor = host.editor();

  if (IsTypingGhost()) {
    const bool typing = editor == nullptr || editor->viEnabled == 0 ||
                        editor->viState.mode == static_cast<std::uint32_t>(vx::ui::CodeEditor::ViMode::Insert);
    SetCoachPrompt(kGhostPrompt,
                   std::string(typing ? "Type " : "Press i, then type ") + ghostText + " on line " +
                       std::to_string(ghostLine) + ".",
                   ghostLine);
    coachByte = 0;
    return;
  }
  if (!program.Ok()) return;
  if (coach.step && stage >= 1 && session != nullptr && !session->Ended() && session->Tick() > 0) {
    SetCoachPrompt(kExecPrompt, "F6 Step again.", session->CurrentLine());
    return;
  }
  if (source != analysedSource || selectedTest != analysedTest) AnalyseCoachTest(reference);
  if (analysedPasses) {
    if (!passed) {
      SetCoachPrompt(kRunPrompt, "F5 Run.", 0);
    } else if (coach.chips && stage >= 1 && selectedTest == 0 && mission->tests.size() > 1 && testStatus.size() > 1 &&
               testStatus[1] == TestStatus::NotRun) {
      SetCoachPrompt(kChipsPrompt, "Ctrl+PgDn: test 2 of " + std::to_string(mission->tests.size()) + ".", 0);
    } else {
      SetCoachPrompt(kVerifyPrompt, "F8 Verify.", 0);
    }
    return;
  }
  if (coach.bytes) {
    if (bytesDone < reference.tx.size()) {
      const std::int32_t line = CoachInsertionLine(true);
      coachByte = static_cast<std::int32_t>(bytesDone);
      SetCoachPrompt(kBytePrompt, "Line " + std::to_string(line) + ": " + TxLine(reference.tx[bytesDone].byte) + ".",
                     line);
      return;
    }
    if (HasHalt(program)) return;
    const std::int32_t line = CoachInsertionLine(false);
    if (finished) {
      SetCoachPrompt(kHaltPrompt, "Line " + std::to_string(line) + ": halt.", line);
    } else {
      SetCoachPrompt(kRunPrompt, "F5 Run.", line);
    }
    return;
  }
  if (CoachRegisterIndex() >= 0 && stage >= 1 && !program.instructions.empty() &&
      (session == nullptr || session->Tick() == 0)) {
    const bool cardHidden = cardRect.width < 1 || cardRect.height < 1;
    SetCoachPrompt(kRegisterPrompt,
                   cardHidden ? std::string("F2 Card.") : "F6 Step. CARD shows register " + coach.register_name + ".",
                   0);
    return;
  }
  if (coach.limit == "host-in" && finished && !passed && !failureExplanation.empty()) {
    const std::vector<tb::TraceEvent>& events = session->Trace();
    const bool readHost = std::any_of(events.begin(), events.end(),
                                      [](const tb::TraceEvent& event) { return event.kind == tb::TraceKind::HostIn; });
    if (!readHost) {
      SetCoachPrompt(kLimitPrompt, "HOST IN: hin reads each byte.", 0);
      return;
    }
  }
  if (coach.step && stage >= 1 && finished && !passed) SetCoachPrompt(kStepPrompt, "F6 Step: one line.", 0);
}

std::int32_t Bench::CoachRegisterIndex() const {
  if (mission == nullptr) return -1;
  const CoachEntry* coach = shell()->FindCoachConst(ticketId);
  if (coach == nullptr || coach->register_name.size() != 1) return -1;
  const std::size_t index = kRegisterNames.find(coach->register_name[0]);
  return index == std::string_view::npos ? -1 : static_cast<std::int32_t>(index);
}

std::string Bench::ComposeWithGhostLine(std::string_view text) const {
  const std::int32_t lines = static_cast<std::int32_t>(std::count(loadedText.begin(), loadedText.end(), '\n')) + 1;
  std::string composed;
  for (std::int32_t n = 1; n <= lines; ++n) {
    if (n == ghostLine) {
      composed += text;
    } else {
      composed += LineOf(loadedText, n);
      composed += '\n';
    }
  }
  if (!composed.empty() && composed.back() == '\n') composed.pop_back();
  return composed;
}

void Bench::CoachProgress(std::string_view stage) {
  if (mission == nullptr || mission->reference_runs.empty() || ghostLine < 1) return;
  const tb::ReferenceRun& first = mission->reference_runs.front();
  std::string insertion;
  if (StartsWith(stage, "first")) {
    insertion = std::string(FirstCodeLine(mission->reference_source)) + "\n";
  } else if (StartsWith(stage, "solved") || stage == "test2") {
    insertion = mission->reference_source;
    if (insertion.empty() || insertion.back() != '\n') insertion += '\n';
  } else if (stage == "byte") {
    if (!first.tx.empty()) insertion = TxLine(first.tx.front().byte) + "\n";
  } else {
    for (const tb::LineByte& sent : first.tx) insertion += TxLine(sent.byte) + "\n";
    if (stage == "ready" || stage == "verify") insertion += "halt\n";
  }
  if (stage == "test2") SelectTest(1);
  std::string composed = ComposeWithGhostLine(insertion);
  // At the halt stage the player has ended the last tx line with Enter: the
  // line after it, where the halt prompt puts the caret, exists (empty).
  if (stage == "halt" && (composed.empty() || composed.back() != '\n')) composed += '\n';
  SetEditorText(composed);
  if (stage == "halt" || stage == "verify" || stage == "first-run" || stage == "first-step" || stage == "solved-run" ||
      stage == "test2") {
    RunToEnd();
  }
  if (stage == "first-step") Step();
}

}  // namespace Vesk
