// Handing work to the desktop: opening a document or address with the user's
// chosen program, showing a file in the file manager, and starting a second
// instance of the running program. None of them waits for the started program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vx::platform {

// Opens target with the desktop's opener. Only an http, https, mailto or file
// address, or an existing path (made absolute), is handed over; an empty
// target, one with control characters or a leading '-' is refused, and so is
// a non-empty parameter text (the opener takes one target only). True when
// the opener was started.
bool ShellExecuteOpen(std::wstring_view target, std::wstring_view parameters);
bool ShellOpen(std::wstring_view target);
bool ShellOpen(const std::wstring& target);

// Asks the file manager to show the file (made absolute) selected. False for
// an empty path, control characters, or when the request cannot be sent; a
// missing file is not detected.
bool RevealInExplorer(const std::wstring& path);

// The name under which the toolkit offers the reveal command: the desktop's
// default file manager's name (asked once), else "the file manager".
std::wstring_view FileManagerName();

// Starts the running executable again with the non-empty arguments, each
// passed as it is. True when the process was started.
bool StartNewInstance(const std::vector<std::wstring>& arguments);

}  // namespace vx::platform
