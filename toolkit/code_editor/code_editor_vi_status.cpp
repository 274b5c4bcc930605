// The vi status text: the editor's modal state as one line for an owner's
// status bar. It is the mode word ("NORMAL", "INSERT", "VISUAL", "VISUAL
// LINE"); then, while a command is unfinished, two blanks and its keys (only
// those below 128, so named keys do not show); then, while the command line
// is open, "  :" for an ex command, "  ?" for a backward search or "  /" for
// a forward one, followed by the command text, or "..." and its last 32
// units when it is longer than 32; then, when there is a message, two blanks
// and the message.
#include <cassert>

#include "toolkit/code_editor/code_editor.h"

namespace vx::ui {

namespace {

constexpr std::size_t kCommandTail = 32;

bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

}  // namespace

std::wstring CodeEditor::ViStatusText() const {
  static constexpr const wchar_t* kModeWords[] = {L"NORMAL", L"INSERT", L"VISUAL", L"VISUAL LINE"};
  // The interpreter only ever stores one of the four modes.
  assert(viState.mode < 4 && "a vi mode past the four");
  std::wstring status = kModeWords[viState.mode < 4 ? viState.mode : 0];
  if (!viState.pendingKeys.empty()) {
    status += L"  ";
    for (std::uint32_t key : viState.pendingKeys) {
      if (key < 128) status += static_cast<wchar_t>(key);
    }
  }
  if (viState.commandLineActive) {
    status += viState.colonCommand ? L"  :" : viState.searchBackward ? L"  ?" : L"  /";
    const std::wstring& command = viState.commandText;
    if (command.size() > kCommandTail) {
      std::size_t from = command.size() - kCommandTail;
      // Never start on the second half of a surrogate pair.
      if (IsLowSurrogate(command[from])) ++from;
      status += L"...";
      status.append(command, from, std::wstring::npos);
    } else {
      status += command;
    }
  }
  if (!viState.message.empty()) {
    status += L"  ";
    status += viState.message;
  }
  return status;
}

}  // namespace vx::ui
