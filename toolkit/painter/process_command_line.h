// The process command line as one wide string (the program's arguments joined
// by single blanks), with a replacement for tests.
#pragma once

#include <optional>
#include <string>

namespace vx::ui::detail {

std::wstring ProcessCommandLine();
// A value replaces the command line for every later call; empty restores it.
void SetProcessCommandLineForTesting(std::optional<std::wstring> command_line);

}  // namespace vx::ui::detail
