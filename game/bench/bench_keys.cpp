// The Bench's input map: the keys shared by the editor's key hook and the
// panels (gated by the unlock stage, a locked key taken and ignored), the
// editor hook's own Esc and vi command-line handling, the vi ":" commands,
// the help page, the controller buttons, and the title-bar menu and key
// hints the Bench puts into the status record.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/utf.h"
#include "card/tickets/mission.h"
#include "game/bench/bench.h"
#include "game/screen/virtual_keys.h"
#include "game/shell/audio/soundtrack.h"
#include "game/shell/gamepad.h"
#include "game/shell/shell.h"
#include "game/shell/status_text.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/element/element.h"

namespace Vesk {
namespace {

// After a return click the edit's own key click stays quiet this long.
constexpr double kReturnClickMute = 0.05;

constexpr std::string_view kSavedToast = "Firmware saved.";
constexpr char kViKeysPage[] = "vi-keys";
// Opened by OpenHelp when the ticket lists no binder page of its own.
constexpr char kDefaultHelpPage[] = "lc1";

// Other modifiers held at the same time don't matter here, so a caller that wants Ctrl alone has
// to rule out Alt itself.
bool Held(const vx::ui::KeyEvent& event, std::uint32_t modifier) { return (event.modifiers & modifier) != 0; }

// The result is a view into the caller's text, which must outlive it. Text of blanks alone gives
// an empty view, which RunViCommand treats as no command.
std::string_view TrimBlanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

// Returns true when the key is taken, which includes a key still locked at this stage. False hands
// it back: OnEditorKey then leaves it to the editor, and OnKey goes on to the form. The function
// keys are matched before any modifier is looked at.
bool Bench::HandleBenchKey(const vx::ui::KeyEvent& event) {
  if (mission_ == nullptr) return false;
  Shell& host = *shell();
  const std::int32_t stage = host.UnlockStage();
  // Ctrl and Alt held together count as neither. AltGr arrives as that pair on Windows, so
  // characters typed with it are not taken for shortcuts.
  const bool ctrl = Held(event, KeyMod::Ctrl) && !Held(event, KeyMod::Alt);
  const bool alt = Held(event, KeyMod::Alt) && !Held(event, KeyMod::Ctrl);
  const std::uint32_t key = event.virtual_key;
  switch (key) {
    case Vk::F5:
      if (running_) {
        PauseRun();
      } else {
        StartRun();
      }
      return true;
    case Vk::F6:
      if (stage >= 1) Step();
      return true;
    case Vk::F7:
      if (stage >= 2) RunToEnd();
      return true;
    case Vk::F8:
      StartVerify();
      return true;
    case Vk::F1:
      if (stage >= 1) OpenHelp();
      return true;
    case Vk::F2:
      // In the wide layout both side panes show, so F2 is the editor's.
      if (wide_) return false;
      if (stage >= 1) {
        sidePane_ = sidePane_ == 0 ? 1 : 0;
        host.PlaySound(InterfaceSound::Move);
      }
      return true;
    case Vk::F10:
      // With vi keys on, Esc belongs to the editor's modes first, so F10 opens the menu at every
      // stage then.
      if (stage >= 2 || host.settings().vi_keys) {
        host.SetEditorFocus(false);
        host.OpenPause();
      }
      return true;
    default:
      break;
  }
  if (key == Vk::Enter && ctrl) {
    StartVerify();
    return true;
  }
  if (alt && (key == Vk::Left || key == Vk::Right || key == Vk::Up || key == Vk::Down)) {
    const bool zoom = key == Vk::Up || key == Vk::Down;
    // Up and Down zoom and need stage 2, as the zoom controls in PaintTimeline do; Left and Right
    // move the cursor from stage 1.
    if (stage >= (zoom ? 2 : 1)) {
      trace_.OnKey(key);
      ShowTraceCursorLine();
    }
    return true;
  }
  if (alt && key == Vk::Letter('B')) {
    if (stage >= 1) {
      host.PlaySound(InterfaceSound::Back);
      host.OpenBoard(ticketId_);
    }
    return true;
  }
  // Everything below is a Ctrl shortcut. Plain typing leaves here and so reaches the editor.
  if (!ctrl) return false;
  if (key == Vk::Letter('R')) {
    if (stage >= 1) {
      StopRun();
      SetMessage("Reset to tick 0.", MessageKind::Plain);
    }
    return true;
  }
  if (key == Vk::Letter('S')) {
    SaveNow();
    return true;
  }
  if (key >= Vk::Digit0 + 1 && key <= Vk::Digit0 + 3) {
    // Slots count from 0: Ctrl+1 gives slot 0 and Ctrl+3 gives slot 2.
    if (stage >= 1) SwitchFirmwareSlot(key - Vk::Digit0 - 1);
    return true;
  }
  if (key == Vk::PageUp || key == Vk::PageDown) {
    // The index is passed on without a limit: from test 0, Ctrl+PageUp asks SelectTest for -1.
    if (stage >= 1) SelectTest(selectedTest_ + (key == Vk::PageUp ? -1 : 1));
    return true;
  }
  return false;
}

bool Bench::SaveNow() {
  Shell& host = *shell();
  // Set before the call so that an explicit save is asked for even when nothing was edited since
  // the last one.
  dirty_ = true;
  // A run that keeps no files writes nothing by design; an interactive run
  // says "saved" only when the file was written (a failed write already
  // shows its reason, and while saving is off the status line says so).
  const bool saved = SaveIfChanged() || !host.Interactive();
  if (saved) host.Toast(kSavedToast, ToastKind::Notice);
  return saved;
}

// Gives the vi command line and Esc their say before the shared keys, since both mean something
// else while the editor is in a mode of its own. False leaves the key to the editor.
bool Bench::OnEditorKey(const vx::ui::KeyEvent& event) {
  Shell& host = *shell();
  const std::shared_ptr<vx::ui::CodeEditor>& editor = host.editor();
  const ViKeys viKeys = host.settings().vi_keys ? ViKeys::On : ViKeys::Off;
  const EditorModeInfo mode =
      editor != nullptr ? DescribeEditorMode(viKeys, editor->ViStatusText()) : EditorModeInfo{};
  const bool ctrl = Held(event, KeyMod::Ctrl);
  const bool alt = Held(event, KeyMod::Alt);
  if (editor != nullptr && mode.prompt == ':' && !ctrl && !alt) {
    // The command as typed; the status text may shorten a long one.
    const std::wstring command = editor->viState.commandText;
    // The command was copied before Escape closes the line, so what runs does not depend on what
    // the editor keeps afterwards.
    if (event.virtual_key == Vk::Enter) {
      editor->HandleViInput(vx::ui::CodeEditor::ViKey::Escape);
      RunViCommand(vx::Utf16ToUtf8(command));
      return true;
    }
    // Backspace on an empty command line leaves it, as in vi. With text left, the key falls
    // through HandleBenchKey untaken and the editor deletes a character.
    if (event.virtual_key == Vk::Backspace && command.empty()) {
      editor->HandleViInput(vx::ui::CodeEditor::ViKey::Escape);
      return true;
    }
  }
  if (event.virtual_key == Vk::Escape) {
    if (editor != nullptr && (editor->completionOpen != 0 || editor->findOpen != 0)) return false;
    const bool viOn = editor != nullptr && editor->viEnabled != 0;
    // Esc acts on the Bench just from an idle NORMAL mode. From insert mode the first Esc goes to
    // the editor, the next pauses a run, and one more opens the menu.
    if (viOn && (mode.modeWord != "NORMAL" || !mode.pendingKeys.empty() || mode.prompt != 0)) return false;
    if (running_) {
      PauseRun();
    } else {
      host.SetEditorFocus(false);
      host.OpenPause();
    }
    return true;
  }
  // Ctrl+Enter is left out because it starts a verify. A plain Enter still goes on to
  // HandleBenchKey, which declines it, so the editor gets its new line.
  if (event.virtual_key == Vk::Enter && !ctrl && host.settings().key_clicks) {
    lastClickAt_ = clock_ + kReturnClickMute;
    host.PlaySound(InterfaceSound::Enter, 0.8f);
  }
  return HandleBenchKey(event);
}

// Handles keys while the panels have the focus. It returns true on every path, so whatever the
// Bench doesn't use ends at the form.
bool Bench::OnKey(const vx::ui::KeyEvent& event) {
  if (HandleBenchKey(event)) return true;
  Shell& host = *shell();
  switch (event.virtual_key) {
    case Vk::Escape:
      if (running_) {
        PauseRun();
      } else {
        host.OpenPause();
      }
      return true;
    case Vk::Tab:
      host.SetEditorFocus(true);
      // The window still translates this Tab into a tab character, which now
      // reaches the editor: it is dropped there, as for a Tab it took itself.
      if (host.editorFocused() && !Held(event, KeyMod::Ctrl) && !Held(event, KeyMod::Alt)) {
        host.editor()->consumedKeyCharacter = L'\t';
      }
      return true;
    case Vk::PageUp:
    case Vk::PageDown:
      if (!Held(event, KeyMod::Ctrl)) {
        const std::int32_t page = std::max(specScroll_.rect.height - 1, 1);
        // A page is one row less than the pane, so a row of the old page stays in view: 20 rows
        // move by 19. Just the lower bound is kept here; PaintSpecPane clamps the upper one once
        // it knows the row count.
        specScroll_.first = std::max(specScroll_.first + (event.virtual_key == Vk::PageUp ? -page : page), 0);
        return true;
      }
      break;
    default:
      break;
  }
  const std::uint32_t focusBefore = form_.focusedId;
  ApplyFormEvent(form_.OnKey(event));
  if (form_.focusedId != focusBefore) {
    // Lets Paint show the form's focus even during a coach step, which otherwise hides it.
    focusShown_ = true;
    host.PlaySound(InterfaceSound::Move, 0.6f);
  }
  return true;
}

// Commands match as whole words after trimming, with no arguments and no "!": "wq!" ends in the
// toast. A plain "q" writes nothing here.
void Bench::RunViCommand(std::string_view text) {
  const std::string_view command = TrimBlanks(text);
  if (command.empty()) return;
  Shell& host = *shell();
  const bool write = command == "w" || command == "wq" || command == "x";
  const bool quit = command == "q" || command == "wq" || command == "x";
  if (write) {
    if (command == "w") {
      SaveNow();
      return;
    }
    // Leaving after a failed write would drop the unsaved firmware: stay,
    // with the failure toast showing why.
    dirty_ = true;
    // A false result alone doesn't hold the player here; the firmware must also still be dirty
    // after the attempt.
    if (!SaveIfChanged() && dirty_) return;
  }
  if (quit) {
    host.PlaySound(InterfaceSound::Back);
    // At stage 0 the board is not offered anywhere on the Bench, so leaving goes to the title.
    if (host.UnlockStage() == 0) {
      host.OpenTitle();
    } else {
      host.OpenBoard(ticketId_);
    }
    return;
  }
  if (command == "r" || command == "run") {
    if (verifying_) return;
    if (running_) {
      PauseRun();
    } else {
      StartRun();
    }
    return;
  }
  if (command == "verify") {
    StartVerify();
    return;
  }
  if (command == "help" || command == "h") {
    host.SetEditorFocus(false);
    host.PlaySound(InterfaceSound::Open);
    host.OpenBinder(kViKeysPage);
    return;
  }
  host.Toast("Not a bench command: :" + std::string(command), ToastKind::Alert);
}

void Bench::OpenHelp() {
  Shell& host = *shell();
  ++helpPresses_;
  host.SetEditorFocus(false);
  host.PlaySound(InterfaceSound::Open);
  // The list is tested before front(), which is undefined on an empty one.
  host.OpenBinder(mission_ != nullptr && !mission_->binder.empty() ? std::string_view(mission_->binder.front())
                                                                 : std::string_view(kDefaultHelpPage));
}

// The buttons are tested one by one, so several pressed together all act in this order. The stage
// gates match those of the keys for the same actions.
void Bench::OnGamepad(std::uint32_t pressed, const GamepadState& /*state*/, double /*seconds*/) {
  if (mission_ == nullptr) return;
  const std::int32_t stage = shell()->UnlockStage();
  if ((pressed & PadButton::X) != 0) {
    if (running_) {
      PauseRun();
    } else {
      StartRun();
    }
  }
  if ((pressed & PadButton::Y) != 0 && stage >= 1) Step();
  if ((pressed & PadButton::Back) != 0) StartVerify();
  if ((pressed & PadButton::LeftShoulder) != 0 && stage >= 1) SelectTest(selectedTest_ - 1);
  if ((pressed & PadButton::RightShoulder) != 0 && stage >= 1) SelectTest(selectedTest_ + 1);
}

// Repeats the stage gates of HandleBenchKey so that no locked key is offered. A changed gate has
// to change in both places.
void Bench::DescribeStatus(StatusInfo& status) {
  status.titleBarMenu = true;
  status.filled = true;
  status.title = "BENCH";
  const std::int32_t stage = shell()->UnlockStage();
  if (mission_ != nullptr) {
    if (stage >= 1) {
      status.menu.push_back({.label = "~B~oard", .virtualKey = Vk::Letter('B'), .modifiers = KeyMod::Alt});
    }
    status.menu.push_back({.label = ticketId_.substr(0, 4) + " " + mission_->title});
  }
  const auto hint = [&status](std::string keyText, std::string label, std::uint32_t key, std::uint32_t modifiers,
                              bool enabled) {
    status.hints.push_back(KeyHint{.keyText = std::move(keyText),
                                   .label = std::move(label),
                                   .virtualKey = key,
                                   .modifiers = modifiers,
                                   .enabled = enabled});
  };
  if (stage >= 1) hint("F1", "Help", Vk::F1, 0, true);
  if (!wide_ && stage >= 1) {
    // The label names the pane F2 would bring, not the one showing.
    hint("F2", sidePane_ == 1 ? "Spec" : "Card", Vk::F2, 0, true);
    // Step 6 points at a register in the CARD pane. While that pane is hidden there is nothing to
    // mark there, so the key that shows it is marked instead. back() is the F2 hint just added.
    status.hints.back().highlighted = coachStep_ == 6 && (cardRect_.width < 1 || cardRect_.height < 1);
  }
  hint("F5", running_ ? "Pause" : "Run", Vk::F5, 0, !verifying_);
  if (stage >= 1) hint("F6", "Step", Vk::F6, 0, !verifying_);
  hint("F8", "Verify", Vk::F8, 0, !verifying_);
  // A hint holds one key, so Right stands for both arrows here, as Up does for the zoom pair.
  const auto cursor = [&](std::string label) { hint("Alt+←→", std::move(label), Vk::Right, KeyMod::Alt, true); };
  const auto zoom = [&] { hint("Alt+↑↓", "Zoom", Vk::Up, KeyMod::Alt, true); };
  // Wide layouts have room for separate cursor and zoom hints; narrow ones get a single Trace
  // hint, or just Menu when vi keys are on. Stage 0 without vi keys adds nothing.
  if (shell()->settings().vi_keys) {
    hint("F10", "Menu", Vk::F10, 0, true);
    if (wide_ && stage >= 1) cursor("Cursor");
    if (wide_ && stage >= 2) zoom();
  } else if (stage == 1) {
    cursor(wide_ ? "Cursor" : "Trace");
  } else if (stage >= 2 && wide_) {
    hint("F10", "Menu", Vk::F10, 0, true);
    cursor("Cursor");
    zoom();
  } else if (stage >= 2) {
    hint("Alt+←→↑↓", "Trace", Vk::Right, KeyMod::Alt, true);
  }
}

}  // namespace Vesk
