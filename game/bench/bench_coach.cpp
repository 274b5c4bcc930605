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

// A letter's position is its register's index: a is 0 and d is 3. "check:coach-key" uses the same
// index for the inspector's register rows.
constexpr std::string_view kRegisterNames = "abcd";

// Coach prompt numbers.
constexpr std::int32_t kGhostPrompt = 1;
// The numbers are shared with bench_automate.cpp, where kCoachNames is ordered by them and several
// queries compare with the plain values 1, 4 and 6. Renumbering here means changing both there.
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
  // The high four bits pick the first digit and the low four the second: 0x5A gives "tx $5A".
  return std::string("tx $") + kHex[byte >> 4] + kHex[byte & 15];
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A halt anywhere in the program counts, not just one at the end.
bool HasHalt(const tb::Program& program) {
  return std::any_of(program.instructions.begin(), program.instructions.end(),
                     [](const tb::Instruction& instruction) { return instruction.opcode == tb::kOpHalt; });
}

// The first line of the text holding more than blanks and tabs, from its
// first other character on; empty when there is none.
std::string_view FirstCodeLine(std::string_view text) {
  // One more than the line feeds, so a last line without a feed is looked at too.
  const std::int32_t lines = static_cast<std::int32_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  for (std::int32_t n = 1; n <= lines; ++n) {
    std::string_view line = LineOf(text, n);
    while (!line.empty() && IsBlank(line.front())) line.remove_prefix(1);
    // The view points into the given text. A line holding nothing but a comment is returned as
    // well, since only blanks are skipped.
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
  // Text with Windows line ends keeps a carriage return before the feed; left in, it would break
  // comparisons with the ghost text.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Bytes outside A to Z, including those of UTF-8 sequences, stay as they are and the length does
// not change, so lengths and prefixes still compare.
std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

// Starts from no prompt each time and lets CoachHint set one, so a prompt whose condition has
// passed disappears by itself. Calling it again without a change is harmless, which lets the
// queries call it between frames.
void Bench::UpdateCoach() {
  SetCoachPrompt(0, std::string(), 0);
  coachByte_ = -1;
  Shell& host = *shell();
  const CoachEntry* coach = mission_ != nullptr ? host.FindCoachConst(ticketId_) : nullptr;
  // This range check is what lets CoachHint index the reference runs with the selected test.
  const bool hasReference =
      mission_ != nullptr && selectedTest_ >= 0 && static_cast<std::size_t>(selectedTest_) < mission_->reference_runs.size();
  if (coach != nullptr && hasReference && host.IsCoaching(ticketId_) && !verifying_ && !running_) CoachHint(*coach);
  // What follows happens only when the step changes. Done every frame, it would pull the caret
  // back to the halt line whenever the player moved it away.
  if (coachStep_ == lastCoachStep_) return;
  lastCoachStep_ = coachStep_;
  focusShown_ = false;
  const std::shared_ptr<vx::ui::CodeEditor>& editor = host.editor();
  if (coachStep_ == kHaltPrompt && coachLine_ > 0 && editor != nullptr) {
    editor->GoToLineColumn(coachLine_, 1);
    KeepCursorVisible();
  }
}

void Bench::SetCoachPrompt(std::int32_t step, std::string text, std::int32_t line) {
  coachStep_ = step;
  coachPrompt_ = std::move(text);
  coachLine_ = line;
}

// True while the ghost line holds a proper beginning of the ghost text, in either case of letters:
// "TX $" counts for "tx $55", an empty line does too, and the finished line no longer does.
bool Bench::IsTypingGhost() const {
  if (ghostLine_ < 1 || ghostText_.empty()) return false;
  const std::string typed = AsciiLower(LineOf(source_, ghostLine_));
  const std::string wanted = AsciiLower(ghostText_);
  if (typed.size() >= wanted.size() || !StartsWith(wanted, typed)) return false;
  const auto onGhostLine = [this](std::int32_t line) { return line == ghostLine_; };
  // A half-typed line often gives a diagnostic, which is accepted on the ghost line. An
  // instruction or diagnostic on another line means that the player is past this stage.
  return std::all_of(program_.instructions.begin(), program_.instructions.end(),
                     [&](const tb::Instruction& instruction) { return onGhostLine(instruction.line); }) &&
         std::all_of(program_.diagnostics.begin(), program_.diagnostics.end(),
                     [&](const tb::Diagnostic& diagnostic) { return onGhostLine(diagnostic.line); });
}

// Runs the player's program in a session of its own, so the run shown on screen is untouched, and
// notes how many leading bytes match the reference and whether the test passes.
void Bench::AnalyseCoachTest(const tb::ReferenceRun& reference) {
  // Source and test are recorded before the early return, so empty firmware is not analysed again
  // on every frame.
  analysedSource_ = source_;
  analysedTest_ = selectedTest_;
  bytesDone_ = 0;
  nextByteLine_ = 0;
  analysedPasses_ = false;
  if (mission_ == nullptr || program_.instructions.empty()) return;
  tb::Session run(*mission_, selectedTest_, &program_, &reference);
  run.RunToEnd();
  analysedPasses_ = run.Outcome() == tb::RunOutcome::Passed;
  const std::vector<tb::LineByte>& sent = run.TxLog();
  // The shorter length bounds the comparison. Sent 55 41 00 against expected 55 41 42 gives
  // bytesDone_ = 2.
  const std::size_t common = std::min(sent.size(), reference.tx.size());
  while (bytesDone_ < common && sent[bytesDone_].byte == reference.tx[bytesDone_].byte) ++bytesDone_;
  const tb::RunFailure& failure = run.Failure();
  // Names a line to correct only if the program reads as one instruction per byte: after 2
  // matching bytes, the third instruction must stand on the failing line. With loops or other code
  // this does not match, and nextByteLine_ stays 0.
  if (failure.reason == tb::FailReason::WrongByte && bytesDone_ < reference.tx.size() &&
      bytesDone_ < program_.instructions.size() && program_.instructions.at(bytesDone_).line == failure.line) {
    nextByteLine_ = failure.line;
  }
}

// A line with a wrong byte is corrected in place. Otherwise new code goes on the ghost line of an
// empty program, on the line of a final halt, so that it comes before the halt, or after the last
// instruction.
std::int32_t Bench::CoachInsertionLine(bool bytePrompt) const {
  if (bytePrompt && nextByteLine_ >= 1) return nextByteLine_;
  if (program_.instructions.empty()) return ghostLine_;
  const tb::Instruction& last = program_.instructions.back();
  return last.opcode == tb::kOpHalt ? last.line : last.line + 1;
}

// The order of the tests is the priority: the first stage that applies sets its prompt and
// returns, and falling through to the end leaves the prompt empty.
void Bench::CoachHint(const CoachEntry& coach) {
  assert(mission_ != nullptr);
  Shell& host = *shell();
  const std::int32_t stage = host.UnlockStage();
  const tb::ReferenceRun& reference = mission_->reference_runs.at(static_cast<std::size_t>(selectedTest_));
  const bool finished = session_ != nullptr && session_->Ended();
  const bool passed = finished && session_->Outcome() == tb::RunOutcome::Passed;
  const std::shared_ptr<vx::ui::CodeEditor>& editor = host.editor();

  // Comes before the test for errors, because a half-typed line usually does not assemble.
  if (IsTypingGhost()) {
    // In vi's normal mode letters are commands, so the prompt first asks for i.
    const bool typing = editor == nullptr || editor->viEnabled == 0 ||
                        editor->viState.mode == static_cast<std::uint32_t>(vx::ui::CodeEditor::ViMode::Insert);
    SetCoachPrompt(kGhostPrompt,
                   std::string(typing ? "Type " : "Press i, then type ") + ghostText_ + " on line " +
                       std::to_string(ghostLine_) + ".",
                   ghostLine_);
    coachByte_ = 0;
    return;
  }
  if (!program_.Ok()) return;
  // A run that has been stepped but not finished keeps asking for the next step, ahead of all
  // advice about the firmware.
  if (coach.step && stage >= 1 && session_ != nullptr && !session_->Ended() && session_->Tick() > 0) {
    SetCoachPrompt(kExecPrompt, "F6 Step again.", session_->CurrentLine());
    return;
  }
  // The analysis runs a whole test, so it is repeated only when the firmware or the selected test
  // has changed.
  if (source_ != analysedSource_ || selectedTest_ != analysedTest_) AnalyseCoachTest(reference);
  // The analysis can pass before the player has run anything; the prompts then lead from running,
  // through the second test where the coach entry asks for it, to verifying.
  if (analysedPasses_) {
    if (!passed) {
      SetCoachPrompt(kRunPrompt, "F5 Run.", 0);
    } else if (coach.chips && stage >= 1 && selectedTest_ == 0 && mission_->tests.size() > 1 && testStatus_.size() > 1 &&
               testStatus_[1] == TestStatus::NotRun) {
      SetCoachPrompt(kChipsPrompt, "Ctrl+PgDn: test 2 of " + std::to_string(mission_->tests.size()) + ".", 0);
    } else {
      SetCoachPrompt(kVerifyPrompt, "F8 Verify.", 0);
    }
    return;
  }
  if (coach.bytes) {
    if (bytesDone_ < reference.tx.size()) {
      const std::int32_t line = CoachInsertionLine(true);
      coachByte_ = static_cast<std::int32_t>(bytesDone_);
      SetCoachPrompt(kBytePrompt, "Line " + std::to_string(line) + ": " + TxLine(reference.tx[bytesDone_].byte) + ".",
                     line);
      return;
    }
    // All bytes are right and a halt is present, yet the test does not pass: no prompt fits this
    // case.
    if (HasHalt(program_)) return;
    const std::int32_t line = CoachInsertionLine(false);
    // The halt is suggested only after a finished run has shown the player the failure; until then
    // the prompt asks for that run.
    if (finished) {
      SetCoachPrompt(kHaltPrompt, "Line " + std::to_string(line) + ": halt.", line);
    } else {
      SetCoachPrompt(kRunPrompt, "F5 Run.", line);
    }
    return;
  }
  // Applies until the first tick has been executed. After that the step prompt above takes over if
  // the coach entry has steps.
  if (CoachRegisterIndex() >= 0 && stage >= 1 && !program_.instructions.empty() &&
      (session_ == nullptr || session_->Tick() == 0)) {
    const bool cardHidden = cardRect_.width < 1 || cardRect_.height < 1;
    SetCoachPrompt(kRegisterPrompt,
                   cardHidden ? std::string("F2 Card.") : "F6 Step. CARD shows register " + coach.register_name + ".",
                   0);
    return;
  }
  if (coach.limit == "host-in" && finished && !passed && !failureExplanation_.empty()) {
    const std::vector<tb::TraceEvent>& events = session_->Trace();
    const bool readHost = std::any_of(events.begin(), events.end(),
                                      [](const tb::TraceEvent& event) { return event.kind == tb::TraceKind::HostIn; });
    // Once the run has read a host byte this advice no longer applies, and control goes on to the
    // step prompt.
    if (!readHost) {
      SetCoachPrompt(kLimitPrompt, "HOST IN: hin reads each byte.", 0);
      return;
    }
  }
  if (coach.step && stage >= 1 && finished && !passed) SetCoachPrompt(kStepPrompt, "F6 Step: one line.", 0);
}

// Returns -1 for a ticket without a coach entry, for a name that is not exactly one character and
// for a letter outside a to d, so callers need just one test for "no register".
std::int32_t Bench::CoachRegisterIndex() const {
  if (mission_ == nullptr) return -1;
  const CoachEntry* coach = shell()->FindCoachConst(ticketId_);
  if (coach == nullptr || coach->register_name.size() != 1) return -1;
  const std::size_t index = kRegisterNames.find(coach->register_name[0]);
  return index == std::string_view::npos ? -1 : static_cast<std::int32_t>(index);
}

std::string Bench::ComposeWithGhostLine(std::string_view text) const {
  const std::int32_t lines = static_cast<std::int32_t>(std::count(loadedText_.begin(), loadedText_.end(), '\n')) + 1;
  std::string composed;
  for (std::int32_t n = 1; n <= lines; ++n) {
    if (n == ghostLine_) {
      composed += text;
    } else {
      composed += LineOf(loadedText_, n);
      composed += '\n';
    }
  }
  // The loop ends every line with a feed, one more than the loaded text had; just that one is
  // removed, so a feed at the end of the loaded text survives.
  if (!composed.empty() && composed.back() == '\n') composed.pop_back();
  return composed;
}

// Sets the firmware that the stage's name calls for and, for the stages listed near the end, runs
// it. The prompt itself is not set here: UpdateCoach derives it from the resulting state.
void Bench::CoachProgress(std::string_view stage) {
  if (mission_ == nullptr || mission_->reference_runs.empty() || ghostLine_ < 1) return;
  const tb::ReferenceRun& first = mission_->reference_runs.front();
  std::string insertion;
  if (StartsWith(stage, "first")) {
    insertion = std::string(FirstCodeLine(mission_->reference_source)) + "\n";
  } else if (StartsWith(stage, "solved") || stage == "test2") {
    insertion = mission_->reference_source;
    if (insertion.empty() || insertion.back() != '\n') insertion += '\n';
  } else if (stage == "byte") {
    if (!first.tx.empty()) insertion = TxLine(first.tx.front().byte) + "\n";
  } else {
    // Names not matched above get a tx line for each byte of the first reference run. Without the
    // added halt this is the program for which the halt prompt is meant.
    for (const tb::LineByte& sent : first.tx) insertion += TxLine(sent.byte) + "\n";
    if (stage == "ready" || stage == "verify") insertion += "halt\n";
  }
  // The test is chosen before the text is set and run, so the run below is made against test 2.
  if (stage == "test2") SelectTest(1);
  std::string composed = ComposeWithGhostLine(insertion);
  // At the halt stage the player has ended the last tx line with Enter: the
  // line after it, where the halt prompt puts the caret, exists (empty).
  if (stage == "halt" && (composed.empty() || composed.back() != '\n')) composed += '\n';
  SetEditorText(composed);
  // "ready" is left out on purpose of the stage: with the same firmware as "verify" but no run, a
  // passing program gets the run prompt instead of the verify prompt.
  if (stage == "halt" || stage == "verify" || stage == "first-run" || stage == "first-step" || stage == "solved-run" ||
      stage == "test2") {
    RunToEnd();
  }
  // Steps after the finished run, the same sequence that CheckTraceRestart goes through.
  if (stage == "first-step") Step();
}

}  // namespace Vesk
