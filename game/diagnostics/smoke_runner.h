// The self-test's step machine, seen from inside: the failure report, the
// local operations every phase uses (advancing, expecting a screen, pressing
// keys, typing into the shared editor, asking the top screen), the per-phase
// step bodies and the data tables they compare against.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Vesk {

class Shell;

// Writes "smoke: step N: message" to standard error with the current step and
// clears the self-test's verdict.
void SmokeFail(Shell& shell, std::string_view message);

// Types `text` (UTF-8) into the Shell's shared code editor as a player does:
// in vi mode it enters Insert first and returns to Normal at the end; a line
// feed closes an open completion popup and presses Enter; no popup stays
// open afterwards. Nothing happens without an editor.
void TypeFirmware(Shell& shell, std::string_view text);

// Whether the Bench lays its panes out wide or in 80 columns.
enum class BenchLayout : std::uint8_t { Column80 = 0, Wide = 1 };
enum class ViSetting : std::uint8_t { Off = 0, On = 1 };

// The status-key texts the Bench shows at an unlock stage (0..3), joined with
// single spaces.
std::string_view ExpectedStatusKeys(ViSetting vi, std::int32_t stage, BenchLayout layout);

// Whether a coach line is a short comment: at least two bytes, beginning with
// "; ", at most 36 cells wide.
bool IsShortCoachLine(std::string_view line);

// Whether the coach's ghost text is readable yet clearly dimmer than a
// comment, from the contrast ratios of each against the code background: the
// ghost's at least 1.5 and below 0.9 times the comment's.
bool GhostContrastHolds(double ghost, double comment);

namespace smoke {

// The virtual keys the script sends.
enum class Key : std::uint32_t {
  Backspace = 8,
  Tab = 9,
  Enter = 13,
  Esc = 27,
  PageUp = 33,
  PageDown = 34,
  End = 35,
  Down = 40,
  F1 = 112,
  F5 = 116,
};

// The ticket the first phase opens, verifies and closes.
inline constexpr std::string_view kLoopback = "1-02-loopback";

// How long a step waits after the previous one ended, in seconds: 0 for a
// step without a wait, below 0 for a step number that does nothing.
double StepWait(std::int32_t step);

void NextStep(Shell& shell);
// Jumps to `step`; the timer restarts unless `keep` says otherwise.
enum class Timer : std::uint8_t { Restart = 0, Keep = 1 };
void JumpTo(Shell& shell, std::int32_t step, Timer timer);
// Ends the script: the frame callback reads the verdict next.
void EndRun(Shell& shell);

// The top screen's name, "none" without one.
std::string TopName(const Shell& shell);
// Fails with "expected NAME, found ACTUAL" on a mismatch; answers whether the
// top screen is `name`.
bool ExpectScreen(Shell& shell, std::string_view name);
// Sends an automation command or query to the top screen; false without one.
bool Ask(Shell& shell, std::string_view text);
void PressKey(Shell& shell, Key key);
void CheckTrace(Shell& shell, std::string_view size_word);
// A key press straight to the shared editor.
void EditorKey(Shell& shell, Key key);
// Each character to the editor's character input, then the completion popup
// closed.
void ViType(Shell& shell, std::string_view text);
std::string EditorModeName(const Shell& shell);

// Text size (large or not), then the settings saved.
void SetLargeText(Shell& shell, bool large);
// "ok" while the verdict holds, else "FAILED".
const char* Verdict(const Shell& shell);
// Prints one result line on standard output and flushes it.
void PrintResult(const std::string& line);
// printf-style "%f" of a number.
std::string FormatFixed(double value);

// The step bodies by phase; each performs the whole row of `shell`'s current
// step and ends with NextStep, a jump or the end of the run.
void ScreensStep(Shell& shell);   // 0..20
void UnlockStep(Shell& shell);    // 21..28
void CoachingStep(Shell& shell);  // 40..45
void MessageStep(Shell& shell);   // 46..50
void ViKeysStep(Shell& shell);    // 60..66

}  // namespace smoke
}  // namespace Vesk
