// The self-test's step machine: the timing rule (one step per frame, each
// after its wait), the local operations the phases share, and the first
// phase (boot, Title, Board, Bench with typed firmware and two verifies,
// Results, Options, Credits, Reader, Pause, and the unlock queries at zero
// closed tickets).
#include "game/diagnostics/smoke_runner.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <memory>

#include "base/utf.h"
#include "game/diagnostics/diagnostics.h"
#include "game/diagnostics/self_test.h"
#include "game/screen/screen.h"
#include "game/screens/screens.h"
#include "game/shell/shell.h"
#include "toolkit/code_editor/code_editor.h"

namespace Vesk {

// Drives a scripted play-through of the Shell and judges it frame by frame. Each call to
// RunSmokeTest adds the frame time to the runner's timer and, once the current step's wait has
// passed, hands over to the step body of one phase. A step typically checks what the step before
// it set in motion, then starts the next action and advances the step number, so an action and its
// check sit one step apart. The step, timer, verdict and saved boot scale live in the
// SelfTestRunner that the Shell is given at the start. A failure clears the verdict but does not
// stop the script.
void SelfTestRunner::Step(Shell& shell, double seconds) { RunSmokeTest(shell, seconds); }

SelfTestRunner& StartSelfTest(Shell& shell) {
  auto run = std::make_unique<SelfTestRunner>();
  // The reference is taken before the move. Moving a unique_ptr hands over ownership without
  // relocating the runner, so the reference stays valid for as long as the Shell keeps it.
  SelfTestRunner& started = *run;
  shell.StartSelfTest(std::move(run));
  return started;
}

// Only StartSelfTest gives the Shell a self-test, so the one it holds is a
// SelfTestRunner.
SelfTestRunner& SelfTestOf(Shell& shell) {
  // The cast below is unchecked, so a call is only valid after StartSelfTest; a build with NDEBUG
  // drops this assert.
  assert(shell.selfTest() != nullptr && "the self-test has been started");
  return static_cast<SelfTestRunner&>(*shell.selfTest());
}

const SelfTestRunner& SelfTestOf(const Shell& shell) {
  assert(shell.selfTest() != nullptr && "the self-test has been started");
  return static_cast<const SelfTestRunner&>(*shell.selfTest());
}

void SmokeFail(Shell& shell, std::string_view message) {
  // A string_view need not end in a zero byte, so its length goes in as the precision, which
  // printf requires to be an int.
  std::fprintf(stderr, "smoke: step %d: %.*s\n", static_cast<int>(SelfTestOf(shell).step),
               static_cast<int>(message.size()), message.data());
  // The step is left alone, so the script runs on after a failure and one run can report several.
  SelfTestOf(shell).verdict = false;
}

namespace {

vx::ui::KeyEvent KeyPress(smoke::Key key) {
  vx::ui::KeyEvent event;
  event.virtual_key = static_cast<std::uint32_t>(key);
  return event;
}

vx::ui::KeyEvent CharInput(wchar_t unit) {
  vx::ui::KeyEvent event;
  event.character = unit;
  return event;
}

bool InViMode(const vx::ui::CodeEditor& editor) { return editor.viEnabled != 0; }
bool InInsert(const vx::ui::CodeEditor& editor) {
  return editor.viState.mode == static_cast<std::uint32_t>(vx::ui::CodeEditor::ViMode::Insert);
}

// Closes an open completion popup the way the mode allows: vi mode drops it,
// otherwise Esc goes to the editor (in vi Insert, Esc would leave Insert).
void ClosePopup(vx::ui::CodeEditor& editor, bool vi) {
  if (editor.completionOpen == 0) return;
  if (vi) {
    editor.DismissCompletion();
  } else {
    editor.OnKeyDown(KeyPress(smoke::Key::Esc));
  }
}

}  // namespace

void TypeFirmware(Shell& shell, std::string_view text) {
  const auto& editor = shell.editor();
  if (editor == nullptr) return;
  // The mode is read once, before typing, because it decides how to enter, how popups close and
  // how to leave.
  const bool vi = InViMode(*editor);
  // Sent only outside Insert, since inside it the i would land in the text as a letter.
  if (vi && !InInsert(*editor)) editor->OnChar(CharInput(L'i'));
  for (const wchar_t unit : vx::Utf8ToUtf16(text)) {
    if (unit == L'\n') {
      // The popup has to go before Enter, so that the key arrives with no completion open.
      ClosePopup(*editor, vi);
      editor->OnKeyDown(KeyPress(smoke::Key::Enter));
    } else {
      editor->OnChar(CharInput(unit));
    }
  }
  // The last characters may leave a popup open. It goes first so that in vi mode the Esc below is
  // left for leaving Insert.
  ClosePopup(*editor, vi);
  if (vi) editor->OnKeyDown(KeyPress(smoke::Key::Esc));
}

namespace smoke {

double StepWait(std::int32_t step) {
  static constexpr double kFirst[] = {0,   5.4, 0.6, 0.7, 2.0, 2.6, 0.5, 0.4, 0.5, 0.4, 0.5,
                                      0.5, 0.5, 0.4, 0.6, 0.6, 0.5, 0.4, 0.6, 0.6, 0.6};
  // The table holds 21 entries, one for each of steps 0 to 20, so extending the phase means
  // changing the table and this bound together.
  if (step >= 0 && step <= 20) return kFirst[step];
  if (step >= 21 && step <= 28) return 0.6;
  switch (step) {
    case 40: return 0.6;
    case 41: return 0.7;
    case 42: return 2.6;
    case 43: return 0.6;
    case 44: return 0;
    case 45: return 0.7;
    case 46: return 0;
    case 47: return 0.7;
    case 48: return 0;
    case 49: return 0;
    case 50: return 0.5;
    case 60: return 0;
    case 61: return 0.7;
    case 62: case 63: case 64: case 65: return 0.4;
    case 66: return 0.6;
    // Lands here for 29 to 39, 51 to 59, anything above 66 and the ended state -1. RunSmokeTest
    // treats a negative wait as idle, so a phase has to jump across these gaps: merely counting up
    // from 28 would leave the script standing at 29.
    default: return -1;
  }
}

void NextStep(Shell& shell) {
  ++SelfTestOf(shell).step;
  // Time beyond the wait is dropped, not carried over, so the next step gets its full wait even
  // after a long frame.
  SelfTestOf(shell).timer = 0;
}

void JumpTo(Shell& shell, std::int32_t step, Timer timer) {
  SelfTestOf(shell).step = step;
  // With Keep, the time already counted goes towards the wait of the step jumped to.
  if (timer == Timer::Restart) SelfTestOf(shell).timer = 0;
}

// StepWait answers -1 for this step, so later frames do nothing and the verdict stays as it was.
void EndRun(Shell& shell) { SelfTestOf(shell).step = -1; }

std::string TopName(const Shell& shell) {
  const Screen* top = shell.TopScreen();
  return top != nullptr ? top->Name() : "none";
}

bool ExpectScreen(Shell& shell, std::string_view name) {
  const std::string actual = TopName(shell);
  if (actual == name) return true;
  // The mismatch is recorded here, so a caller may ignore the result, as the rows of ScreensStep
  // do, and carry on.
  SmokeFail(shell, "expected " + std::string(name) + ", found " + actual);
  return false;
}

bool Ask(Shell& shell, std::string_view text) {
  Screen* top = shell.TopScreen();
  // Without a top screen the answer is false, so a check sent this way counts as failed and not as
  // skipped.
  return top != nullptr && top->Automate(text);
}

void PressKey(Shell& shell, Key key) { shell.HandleGlobalKey(KeyPress(key)); }

void CheckTrace(Shell& shell, std::string_view size_word) {
  const std::string size(size_word);
  // The input query is sent only when the drawing query passes, so one call reports at most one
  // failure.
  if (!Ask(shell, "check:trace")) {
    SmokeFail(shell, "the trace is not drawn in cells at the " + size + " size");
  } else if (!Ask(shell, "check:trace-input")) {
    SmokeFail(shell, "the trace's zoom, scroll, or cursor failed at the " + size + " size");
  }
}

void EditorKey(Shell& shell, Key key) {
  if (const auto& editor = shell.editor()) editor->OnKeyDown(KeyPress(key));
}

void ViType(Shell& shell, std::string_view text) {
  const auto& editor = shell.editor();
  if (editor == nullptr) return;
  // Each unit goes in as a character, line feeds included, and the mode is not touched. That lets
  // a caller send vi commands, which TypeFirmware would turn into inserted text.
  for (const wchar_t unit : vx::Utf8ToUtf16(text)) editor->OnChar(CharInput(unit));
  editor->DismissCompletion();
}

std::string EditorModeName(const Shell& shell) { return shell.DescribeEditorMode().modeWord; }

void SetLargeText(Shell& shell, bool large) {
  shell.ChangeSettings([&](Settings& settings) { settings.text_size = large ? TextSize::Large : TextSize::Normal; });
}

const char* Verdict(const Shell& shell) { return SelfTestOf(shell).verdict ? "ok" : "FAILED"; }

void PrintResult(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string FormatFixed(double value) {
  char buffer[64];
  // Gives six decimals, so 0.5 becomes 0.500000; output longer than 63 characters is cut to fit
  // the buffer.
  std::snprintf(buffer, sizeof buffer, "%f", value);
  return buffer;
}

namespace {

bool UsesBootGrid(Shell& shell) {
  const Screen* top = shell.TopScreen();
  return top != nullptr && top->UsesBootGrid();
}

// Compares against what the grid says is possible, not against true, so a window that cannot take
// large text passes as long as it stays at normal text.
bool LargeMismatch(const Shell& shell) { return shell.mainGrid().largeText != shell.mainGrid().largeTextPossible; }

bool Closed(const Shell& shell, std::string_view id) { return shell.progress().IsSolved(id); }

bool SameRgb(const vx::Color& a, const vx::Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

bool HasBinderPage(const Shell& shell, std::string_view id) {
  for (const auto& page : shell.campaign().pages) {
    if (page.id == id) return true;
  }
  return false;
}

// Step 3: the Bench as the player meets it, then typed firmware, then a
// failing verify.
void BenchChecks(Shell& shell) {
  const auto& editor = shell.editor();
  if (editor == nullptr || !editor->IsVisible()) SmokeFail(shell, "the editor is not shown on the bench");
  if (UsesBootGrid(shell)) SmokeFail(shell, "the bench is drawn in pixels");
  if (LargeMismatch(shell)) SmokeFail(shell, "large text did not apply at the bench");
  if (editor != nullptr) {
    // The editor's font has to match the painter's size at the current scale, within a hundredth,
    // or typed characters would not line up with the cells.
    const float cell_font = PainterFontSize(shell.mainGrid()) * shell.mainScale();
    if (std::fabs(editor->fontSize - cell_font) > 0.01f) SmokeFail(shell, "the editor is not one character per cell");
    if (shell.mainGrid().look == Look::Modern &&
        std::fabs(editor->lineHeight - shell.mainScale() * shell.mainGrid().cellHeight) > 0.05f) {
      SmokeFail(shell, "the editor's lines drift from the rows");
    }
  }
  Ask(shell, "text:");
  shell.SetEditorFocus(true);
  // Letters beyond ASCII are word letters: the word around the caret is the
  // whole typed word, not its ASCII middle.
  if (editor != nullptr) {
    editor->SetText(L"", vx::ui::TextNotify::kNotify);
    TypeFirmware(shell, "\xC3\xA9t\xC3\xA9 a");
    // Index 1 puts the caret between the first accented letter and the t. Selecting the word there
    // has to give all three letters; treating only ASCII as word letters would give just the t.
    editor->SetCursor(1, vx::ui::SelectionExtend::kMove);
    editor->SelectWordOrFindNext();
    if (editor->SelectedText() != L"\u00E9t\u00E9") SmokeFail(shell, "a word with letters beyond ASCII is cut at them");
    editor->SetText(L"", vx::ui::TextNotify::kNotify);
  }
  // The second line holds an unknown instruction, so this text must fail to assemble; the text
  // after it must succeed, which shows that the error clears as well.
  TypeFirmware(shell, "rx a\nfrob a\n");
  if (!Ask(shell, "check:error")) SmokeFail(shell, "an unknown instruction assembled");
  Ask(shell, "text:");
  TypeFirmware(shell, "rx a\ntx a\n");
  if (!Ask(shell, "check:ok")) SmokeFail(shell, "typed firmware did not assemble");
  Ask(shell, "run");
  shell.SetEditorFocus(false);
  // This program assembles but adds 1 to the value before sending it, so the verify is meant to
  // fail. The outcome is checked in step 4, after its 2.0 second wait.
  Ask(shell, "text:rx a\nadd a, 1\ntx a\n");
  Ask(shell, "verify");
}

// Step 8: the text size both ways, both looks on the Green monitor, and the
// vi-keys setting applied at once; Options must stay open throughout.
void OptionsChecks(Shell& shell) {
  // The checks below read this again after each settings change, so it must refer to the Shell's
  // live grid and not to a copy.
  const CellGrid& grid = shell.mainGrid();
  if (LargeMismatch(shell) || shell.bootScale() != SelfTestOf(shell).bootScale ||
      (grid.largeText && (grid.columns < 80 || grid.rows < 25))) {
    SmokeFail(shell, "large text did not apply");
  }
  SetLargeText(shell, false);
  if (grid.largeText || shell.bootScale() != SelfTestOf(shell).bootScale) SmokeFail(shell, "normal text did not come back");

  const Look look = shell.settings().look;
  const Monitor monitor = shell.settings().theme;
  const bool vi_keys = shell.settings().vi_keys;
  shell.ChangeSettings([](Settings& settings) { settings.theme = Monitor::Green; }, Persist::Later);
  shell.ApplyLook();
  const Look other = look == Look::Modern ? Look::Classic : Look::Modern;
  // The starting look comes last, so the loop tries both looks and also restores the player's own.
  for (const Look now : {other, look}) {
    shell.ChangeSettings([&](Settings& settings) { settings.look = now; }, Persist::Later);
    shell.ApplyLookChange();
    shell.SaveSettings();
    if (grid.look != now || shell.theme().look != now || shell.settings().theme != Monitor::Green) {
      SmokeFail(shell, "the look did not change to " + std::string(LookDisplayName(now)));
    }
    // Modern has no green screen of its own: with Green set, its background must equal the one
    // made for Vga. Only red, green and blue are compared.
    if (now == Look::Modern &&
        !SameRgb(shell.theme().screen.background, MakeLookTheme(Monitor::Vga, Look::Modern).screen.background)) {
      SmokeFail(shell, "Modern does not draw Green as Dark");
    }
  }
  shell.ChangeSettings([&](Settings& settings) { settings.theme = monitor; }, Persist::Later);
  shell.ApplyLook();
  shell.ChangeSettings([&](Settings& settings) { settings.vi_keys = !vi_keys; });
  // The setting has just been flipped, so the page's presence must now differ from the old value.
  // With vi_keys false before, it is now on and the page must be there; finding it equal to the
  // old value means the change did not arrive.
  if (HasBinderPage(shell, "vi-keys") == vi_keys) SmokeFail(shell, "vi keys did not apply at once");
  shell.ChangeSettings([&](Settings& settings) { settings.vi_keys = vi_keys; });
  if (TopName(shell) != "options") SmokeFail(shell, "Options closed while the look changed");
  PressKey(shell, Key::Down);
  PressKey(shell, Key::Esc);
}

}  // namespace

void ScreensStep(Shell& shell) {
  switch (SelfTestOf(shell).step) {
    case 0:
      shell.SetScreen(MakeSplash(shell));
      break;
    case 1:
      ExpectScreen(shell, "title");
      if (UsesBootGrid(shell)) SmokeFail(shell, "the title is drawn in pixels");
      shell.OpenBoard(kLoopback);
      break;
    case 2:
      ExpectScreen(shell, "board");
      SetLargeText(shell, true);
      shell.OpenBench(kLoopback);
      break;
    case 3:
      ExpectScreen(shell, "bench");
      BenchChecks(shell);
      break;
    case 4:
      // Judges the verify that step 3 started: a failing one must neither open an overlay nor
      // close the ticket.
      if (!shell.Overlays().empty()) SmokeFail(shell, "a failing verify opened an overlay");
      if (Closed(shell, kLoopback)) SmokeFail(shell, "a failing verify closed the ticket");
      Ask(shell, "text:rx a\ntx a\n");
      Ask(shell, "verify");
      break;
    case 5: {
      ExpectScreen(shell, "results");
      const auto entry = shell.progress().tickets.find(kLoopback);
      if (entry == shell.progress().tickets.end() || !entry->second.solved) {
        SmokeFail(shell, "a passing verify did not close the ticket");
      } else if (entry->second.lines != 2) {
        // The passing program is two lines, rx a and tx a, and the record must hold that count.
        SmokeFail(shell, "the closed ticket did not record 2 lines");
      }
      PressKey(shell, Key::Esc);
      break;
    }
    case 6:
      ExpectScreen(shell, "bench");
      Ask(shell, "run");
      break;
    case 7:
      ExpectScreen(shell, "bench");
      CheckTrace(shell, "Large");
      shell.OpenOptions();
      // Saved before the text size changes, so that step 8 can show that neither size alters the
      // boot scale.
      SelfTestOf(shell).bootScale = shell.bootScale();
      SetLargeText(shell, true);
      break;
    case 8:
      ExpectScreen(shell, "options");
      OptionsChecks(shell);
      break;
    case 9:
      ExpectScreen(shell, "bench");
      CheckTrace(shell, "Normal");
      shell.OpenCredits();
      break;
    case 10:
      ExpectScreen(shell, "credits");
      // Esc leaves the credits before the binder opens, so that Esc in step 11 has only the reader
      // to close.
      PressKey(shell, Key::Esc);
      shell.OpenBinder("lc1");
      break;
    case 11:
      ExpectScreen(shell, "reader");
      for (const Key key : {Key::Down, Key::PageDown, Key::Tab, Key::Esc}) PressKey(shell, key);
      shell.OpenPause();
      break;
    case 12:
      ExpectScreen(shell, "pause");
      PressKey(shell, Key::Esc);
      break;
    case 13:
      ExpectScreen(shell, "bench");
      shell.OpenTitle();
      break;
    case 14:
      ExpectScreen(shell, "title");
      SetLargeText(shell, true);
      shell.OpenBoard(kLoopback);
      break;
    case 15:
      ExpectScreen(shell, "board");
      if (UsesBootGrid(shell)) SmokeFail(shell, "the board is drawn in pixels");
      if (LargeMismatch(shell)) SmokeFail(shell, "large text did not apply to the board");
      for (const Key key : {Key::PageDown, Key::Down, Key::Tab, Key::Tab, Key::PageUp, Key::F1}) PressKey(shell, key);
      break;
    case 16:
      ExpectScreen(shell, "reader");
      if (UsesBootGrid(shell)) SmokeFail(shell, "the binder is drawn in pixels");
      // The closing Esc must leave the reader whatever page the keys before it reached, since step
      // 17 expects the board.
      for (const Key key : {Key::Tab, Key::Enter, Key::Backspace, Key::F1, Key::End, Key::Enter, Key::PageDown, Key::Esc}) {
        PressKey(shell, key);
      }
      break;
    case 17:
      ExpectScreen(shell, "board");
      SetLargeText(shell, true);
      shell.OpenTitle();
      break;
    case 18:
      ExpectScreen(shell, "title");
      PrintResult(std::string("smoke: screens ") + Verdict(shell));
      // The result line is printed first, because from here the progress is set for the unlock
      // checks: no closed tickets and open_all off, so that nothing is opened by the setting.
      SetClosedTickets(shell, 0);
      shell.ChangeSettings([](Settings& settings) { settings.open_all = false; }, Persist::Later);
      shell.OpenTitle();
      break;
    case 19:
      ExpectScreen(shell, "title");
      if (shell.UnlockStage() != 0 || !Ask(shell, "check:unlock")) {
        SmokeFail(shell, "the title shows locked items at 0 closed");
      }
      shell.OpenBoard("");
      break;
    case 20:
      ExpectScreen(shell, "board");
      if (!Ask(shell, "check:unlock")) SmokeFail(shell, "the board shows more than shift 1 at 0 closed");
      // Leaves a bench open for step 21, where UnlockStep takes over.
      shell.OpenBench("1-01-carrier-check");
      break;
    default:
      return;
  }
  // Reached by each handled row, whether its checks passed or not; only an unknown step returns
  // without advancing.
  NextStep(shell);
}

}  // namespace smoke

void RunSmokeTest(Shell& shell, double seconds) {
  SelfTestOf(shell).timer += seconds;
  const std::int32_t step = SelfTestOf(shell).step;
  const double wait = smoke::StepWait(step);
  // At most one step runs per call, however long the frame. With a wait of 0.6 and frames of 0.25,
  // the timer reads 0.25, 0.5, 0.75 and the step runs on the third.
  if (wait < 0 || SelfTestOf(shell).timer < wait) return;
  // Upper bounds are enough here, because step numbers in the gaps have a negative wait and have
  // already returned.
  if (step <= 20) {
    smoke::ScreensStep(shell);
  } else if (step <= 28) {
    smoke::UnlockStep(shell);
  } else if (step <= 45) {
    smoke::CoachingStep(shell);
  } else if (step <= 50) {
    smoke::MessageStep(shell);
  } else {
    smoke::ViKeysStep(shell);
  }
}

}  // namespace Vesk
