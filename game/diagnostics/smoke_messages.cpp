// The self-test's last phases: long failure messages on every eight-lane
// ticket, the word wrap of messages at every width, the tick-limit sentence
// on every ticket, and (with vi keys on) the vi editing keys and commands of
// the Bench.
#include <array>
#include <string>
#include <vector>

#include "game/diagnostics/self_test.h"
#include "game/diagnostics/smoke_runner.h"
#include "game/screen/screen.h"
#include "game/shell/shell.h"
#include "game/textmode/wrap.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk::smoke {
namespace {

// Drives the Bench through steps 46 to 50 and then, with vi keys on, 60 to 66; MessageStep and
// ViKeysStep choose the work by the runner's step. The two ticket phases alternate a step that
// opens a Bench with one that checks it a frame later, and caseIndex carries the ticket between
// them. A failed check is reported and the walk goes on, but a ticket check or the vi script that
// finds no Bench on top ends the run. MessageWrap also wraps the first sample at 40 columns for a
// fixed answer, so its wording matters.
constexpr std::array<std::string_view, 6> kSampleMessages = {
    "Test 1 of 6: PASS. Last output at tick 35.",
    "Verify: 5 of 6 passed. Test 6 of 6: FAIL. Tick 129: transmitted $55 ('U'), but the specification's "
    "transmission was already complete after 14 bytes. Execution ran past the last line and started again at "
    "the first; halt stops the card.",
    "Assembled: 0 errors, 1 line.",
    "Paused at tick 4.",
    "Line 9: halt.",
    "F6 Step. CARD shows register a.",
};

// Chooses by the machine, not by id: a ticket counts when it has both a timer and a host. The list
// is built anew on each call in campaign order, so caseIndex means the same ticket in steps 46 and
// 47.
std::vector<std::string> EightLaneTickets(const Shell& shell) {
  std::vector<std::string> ids;
  for (const auto& ticket : shell.campaign().tickets) {
    if (ticket.machine.timer && ticket.machine.host) ids.push_back(ticket.id);
  }
  return ids;
}

// Step 46: the next eight-lane ticket, or the phase's result line.
void NextEightLane(Shell& shell) {
  const std::vector<std::string> tickets = EightLaneTickets(shell);
  if (SelfTestOf(shell).caseIndex >= tickets.size()) {
    // An empty campaign selection is a failure in itself; otherwise the phase would report on 0
    // tickets without having checked anything.
    if (tickets.empty()) SmokeFail(shell, "no ticket has all eight lanes");
    PrintResult(std::string("smoke: eight-lane failures ") + Verdict(shell) + ": " + std::to_string(tickets.size()) +
                " tickets");
    // caseIndex may stay at the end of the list here: step 48 does not read it and sets it to 0
    // for the tick-limit phase.
    JumpTo(shell, 48, Timer::Keep);
    return;
  }
  shell.ChangeSettings([](Settings& settings) { settings.open_all = true; }, Persist::Later);
  if (shell.settings().text_size != TextSize::Large) SetLargeText(shell, true);
  shell.OpenBench(tickets[SelfTestOf(shell).caseIndex]);
  NextStep(shell);
}

// Ends the run when another screen is on top, because the queries that follow are meant for the
// Bench. A caller must return at once on false and leave the step alone, or it would move a run
// that has ended.
bool BenchOnTop(Shell& shell) {
  ExpectScreen(shell, "bench");
  if (TopName(shell) == "bench") return true;
  EndRun(shell);
  return false;
}

void EightLaneCheck(Shell& shell) {
  if (!BenchOnTop(shell)) return;
  const std::vector<std::string> tickets = EightLaneTickets(shell);
  // The id only serves the failure text; an index past the list gives an empty one instead of
  // reading out of range.
  const std::string id = SelfTestOf(shell).caseIndex < tickets.size() ? tickets[SelfTestOf(shell).caseIndex] : std::string();
  if (!Ask(shell, "check:fail-fits")) {
    SmokeFail(shell, id + ": the longest failure does not fit its rows or end on an ellipsis");
  }
  // Advances after a failure too, so one bad ticket cannot hold the loop in place.
  ++SelfTestOf(shell).caseIndex;
  JumpTo(shell, 46, Timer::Restart);
}

// Step 48: every sample message and ticket paragraph at widths 12..100.
void MessageWrap(Shell& shell) {
  std::vector<std::string> texts(kSampleMessages.begin(), kSampleMessages.end());
  for (const auto& ticket : shell.campaign().tickets) texts.insert(texts.end(), ticket.ticket.begin(), ticket.ticket.end());
  // layouts counts pairs of text and width: 89 for a text that passes at widths 12 to 100, fewer
  // for one that fails. evened counts the pairs whose balanced rows differ from the first-fit
  // rows.
  int layouts = 0;
  int evened = 0;
  for (const std::string& text : texts) {
    const std::vector<std::u32string> lines = SplitLines(text);
    for (std::int32_t width = 12; width <= 100; ++width) {
      ++layouts;
      // Each line's two wraps are made once, for the check and for the
      // comparison: the check has already found the row counts equal when
      // the rows are compared, so the text's rows differ exactly when some
      // line's rows do.
      std::string failure;
      bool differ = false;
      bool sound = true;
      for (const std::u32string& line : lines) {
        const std::vector<std::string> balanced = WrapBalanced(line, width);
        const std::vector<std::string> firstFit = WrapFirstFit(line, width);
        if (!CheckWrapRows(line, width, balanced, firstFit, &failure)) {
          sound = false;
          break;
        }
        differ = differ || balanced != firstFit;
      }
      if (!sound) {
        SmokeFail(shell, "the message wrap at " + std::to_string(width) + ": " + failure);
        // Leaves the width loop only, so a faulty text is reported once, at its narrowest failing
        // width, and the next text is still checked.
        break;
      }
      if (differ) ++evened;
    }
  }
  // The sample is 42 characters long. First fit at 40 columns takes the 38 up to "tick" and leaves
  // "35." alone on the second row; the balanced wrap has to break after "at" instead, giving rows
  // of 33 and 8 characters.
  const std::vector<std::string> rows = WrapLines(kSampleMessages[0], 40);
  if (rows.size() != 2 || rows[1] != "tick 35.") SmokeFail(shell, "the message wrap leaves '35.' alone at 40 columns");
  PrintResult(std::string("smoke: message wrap ") + Verdict(shell) + ": " + std::to_string(layouts) + " layouts, " +
              std::to_string(evened) + " with breaks evened");
  SelfTestOf(shell).caseIndex = 0;
  JumpTo(shell, 49, Timer::Keep);
}

// Walks the whole campaign, not just the eight-lane tickets. With 3 tickets, steps 49 and 50 run
// three times each, and a fourth step 49 finds index 3 and prints the result.
void NextTickLimit(Shell& shell) {
  const auto& tickets = shell.campaign().tickets;
  if (SelfTestOf(shell).caseIndex >= tickets.size()) {
    PrintResult(std::string("smoke: tick limit ") + Verdict(shell) + ": " + std::to_string(tickets.size()) + " tickets");
    // The vi phase needs an editor that has vi keys on, so with the setting off the self-test ends
    // here.
    if (shell.settings().vi_keys) {
      JumpTo(shell, 60, Timer::Restart);
    } else {
      EndRun(shell);
    }
    return;
  }
  shell.OpenBench(tickets[SelfTestOf(shell).caseIndex].id);
  NextStep(shell);
}

void TickLimitCheck(Shell& shell) {
  if (!BenchOnTop(shell)) return;
  const auto& tickets = shell.campaign().tickets;
  const std::string id = SelfTestOf(shell).caseIndex < tickets.size() ? tickets[SelfTestOf(shell).caseIndex].id : std::string();
  // The two queries are opposite halves of one rule, and the second is asked even if the first
  // fails: the sentence must show in full for a silent run at the tick limit, and must not show
  // for other verdicts.
  if (!Ask(shell, "check:silent-timeout")) {
    SmokeFail(shell, id + ": a run with no output does not say so in full at the tick limit");
  }
  if (!Ask(shell, "check:silent-normal")) {
    SmokeFail(shell, id + ": the tick-limit sentence shows for a PASS or another FAIL, or does not fit");
  }
  ++SelfTestOf(shell).caseIndex;
  JumpTo(shell, 49, Timer::Restart);
}

}  // namespace

// A step outside 46 to 50 does nothing and leaves the runner where it is.
void MessageStep(Shell& shell) {
  switch (SelfTestOf(shell).step) {
    case 46: NextEightLane(shell); return;
    case 47: EightLaneCheck(shell); return;
    case 48: MessageWrap(shell); return;
    case 49: NextTickLimit(shell); return;
    case 50: TickLimitCheck(shell); return;
    default: return;
  }
}

namespace {

bool Contains(const std::wstring& text, std::wstring_view part) { return text.find(part) != std::wstring::npos; }

// Step 61: the vi editing keys and commands on the Bench's editor.
void ViScript(Shell& shell) {
  if (!BenchOnTop(shell)) return;
  vx::ui::CodeEditor* editor = shell.editor().get();
  if (editor == nullptr) {
    SmokeFail(shell, "vi: the bench has no editor");
    NextStep(shell);
    return;
  }
  Ask(shell, "text:");
  shell.SetEditorFocus(true);
  if (editor->viEnabled == 0 || EditorModeName(shell) != "NORMAL") {
    SmokeFail(shell, "vi: the bench does not open in Normal mode, but " + EditorModeName(shell));
  }
  ViType(shell, "i");
  if (EditorModeName(shell) != "INSERT") SmokeFail(shell, "vi: i does not enter Insert mode");
  ViType(shell, "rx a");
  EditorKey(shell, Key::Enter);
  ViType(shell, "tx a");
  EditorKey(shell, Key::Esc);
  // The overlay test shows that the editor used up this Esc. An Esc with nothing left to cancel
  // opens the pause screen, which the end of this script relies on.
  if (EditorModeName(shell) != "NORMAL" || !shell.Overlays().empty()) {
    SmokeFail(shell, "vi: Esc in Insert mode does not return to Normal, or opens a menu");
  }
  // The baseline for the rest of the script: undo, F5 and the Esc checks are judged by exact
  // equality with this text.
  const std::wstring copy = editor->Text();
  if (!Contains(copy, L"rx a") || !Contains(copy, L"\n") || !Contains(copy, L"tx a") || !Ask(shell, "check:ok")) {
    SmokeFail(shell, "vi: the typed lines are not in the editor, or do not assemble");
  }
  // Esc left the caret on the second typed line, so dd has to remove "tx a", and u has to bring
  // the whole text back.
  ViType(shell, "dd");
  if (editor->Text() == copy || Contains(editor->Text(), L"tx a")) SmokeFail(shell, "vi: dd does not delete the line");
  ViType(shell, "u");
  if (editor->Text() != copy) SmokeFail(shell, "vi: u does not undo dd");
  // Without this, an earlier toast with the same words could pass for the answer to :w.
  shell.ClearToast();
  ViType(shell, ":w");
  // Read before Enter, while the command line is still open; it is read again afterwards because
  // the struct is a copy and does not follow the editor.
  EditorModeInfo mode = shell.DescribeEditorMode();
  if (mode.prompt != ':' || mode.commandText != "w") SmokeFail(shell, "vi: : does not open the command line");
  EditorKey(shell, Key::Enter);
  mode = shell.DescribeEditorMode();
  if (shell.toastText() != "Firmware saved." || mode.prompt != 0 || mode.modeWord != "NORMAL") {
    SmokeFail(shell, "vi: :w does not save and close the command line: " + shell.toastText());
  }
  // The order counts: :run must leave a run going for :r to pause, and the paused run is what lets
  // F5 below show that it starts one.
  ViType(shell, ":run");
  EditorKey(shell, Key::Enter);
  if (!Ask(shell, "check:running")) SmokeFail(shell, "vi: :run does not start a run");
  ViType(shell, ":r");
  EditorKey(shell, Key::Enter);
  if (Ask(shell, "check:running")) SmokeFail(shell, "vi: :r does not pause the run");
  ViType(shell, ":frob");
  EditorKey(shell, Key::Enter);
  if (shell.toastText() != "Not a bench command: :frob" || shell.toastKind() != ToastKind::Alert) {
    SmokeFail(shell, "vi: an unknown command reads: " + shell.toastText());
  }
  ViType(shell, ":");
  EditorKey(shell, Key::Backspace);
  if (shell.DescribeEditorMode().prompt != 0) SmokeFail(shell, "vi: Backspace does not close an empty command line");
  ViType(shell, "i");
  EditorKey(shell, Key::F5);
  if (!Ask(shell, "check:running") || EditorModeName(shell) != "INSERT" || editor->Text() != copy) {
    SmokeFail(shell, "vi: F5 in Insert mode does not run, or leaves Insert mode");
  }
  // The first Esc leaves Insert mode, so that the d after it waits as a pending key instead of
  // being typed into the text.
  EditorKey(shell, Key::F5);
  EditorKey(shell, Key::Esc);
  ViType(shell, "d");
  EditorKey(shell, Key::Esc);
  ViType(shell, ":");
  EditorKey(shell, Key::Esc);
  mode = shell.DescribeEditorMode();
  // One check covers the three Escs above, since a menu opened by one of them would still be among
  // the overlays.
  if (!shell.Overlays().empty() || mode.modeWord != "NORMAL" || !mode.pendingKeys.empty() || mode.prompt != 0) {
    SmokeFail(shell, "vi: Esc with keys pending or the command line open does not stay in the editor");
  }
  if (editor->Text() != copy) SmokeFail(shell, "vi: the Esc checks changed the text");
  StatusInfo status;
  shell.TopScreen()->DescribeStatus(status);
  bool f10 = false;
  for (const KeyHint& hint : status.hints) f10 = f10 || hint.keyText == "F10";
  if (!f10) SmokeFail(shell, "vi: the status keys do not show F10");
  // Nothing is pending now, so this Esc must bring up the pause screen that step 62 expects. It
  // has to stay last, after the overlay check.
  EditorKey(shell, Key::Esc);
  NextStep(shell);
}

// ":help" or ":q" typed into the focused editor, then Enter.
void EditorCommand(Shell& shell, std::string_view command) {
  shell.SetEditorFocus(true);
  const auto& editor = shell.editor();
  if (editor == nullptr) return;
  // Each char becomes one wide character, so a command must be plain ASCII.
  for (const char c : command) {
    vx::ui::KeyEvent event;
    event.character = static_cast<wchar_t>(c);
    editor->OnChar(event);
  }
  EditorKey(shell, Key::Enter);
}

}  // namespace

// Each step from 62 on checks the screen that the previous step's last key brought up, then sends
// the key for the next: pause, Bench, reader, Bench, board. A case that breaks advances by one
// step; one that returns has already left the step to ViScript or EndRun.
void ViKeysStep(Shell& shell) {
  switch (SelfTestOf(shell).step) {
    case 60:
      shell.ChangeSettings([](Settings& settings) { settings.open_all = true; }, Persist::Later);
      shell.OpenBench(kLoopback);
      break;
    case 61:
      ViScript(shell);
      return;
    case 62:
      ExpectScreen(shell, "pause");
      PressKey(shell, Key::Esc);
      break;
    case 63:
      ExpectScreen(shell, "bench");
      EditorCommand(shell, ":help");
      break;
    case 64:
      ExpectScreen(shell, "reader");
      if (shell.progress().binder_seen.count("vi-keys") != 0) SmokeFail(shell, "vi: the vi page counts as read");
      PressKey(shell, Key::Esc);
      break;
    case 65:
      ExpectScreen(shell, "bench");
      EditorCommand(shell, ":q");
      break;
    case 66:
      ExpectScreen(shell, "board");
      PrintResult(std::string("smoke: vi keys ") + Verdict(shell));
      EndRun(shell);
      return;
    default:
      return;
  }
  NextStep(shell);
}

}  // namespace Vesk::smoke
