// The agent-instructions text: the Markdown a user pastes into an AI agent so
// that it can drive the running application over MCP through the command-line
// bridge beside the executable. Every value put into the text is escaped for
// the JSON snippet it lands in and quoted for the shell command it lands in,
// so no name or path can change what a pasted command does.
#pragma once

#include <string>
#include <string_view>

namespace vx::ui {

struct ApplicationOptions;

// The whole text for the process-wide application options, the running
// executable and the application's folders.
std::wstring BuildAgentInstructions();
// The same text for given options, executable path (empty: unknown) and
// session-file path.
std::wstring ComposeAgentInstructions(const ApplicationOptions& options, std::wstring_view module_path,
                                      std::wstring_view session_file);

// The bridge's file name: the short name (or "vx") + "-cli".
std::wstring AgentCliExecutableName(const ApplicationOptions& options);
// The bridge's path beside the running executable; the bare file name when
// the executable's path is unknown.
std::wstring AgentCliBridgePath(const ApplicationOptions& options);
// The same beside a given executable path (empty: the bare file name).
std::wstring AgentCliBridgePathFor(const ApplicationOptions& options, std::wstring_view module_path);
// The running executable's path; empty when it cannot be read or is 260
// units or longer.
std::wstring CurrentModulePath();
// The text for a JSON string: a backslash before every backslash and double
// quote, control characters as \u00XX.
std::wstring EscapeForJsonSnippet(std::wstring_view text);
// One shell word: the text as it is when it holds only characters no POSIX
// shell treats specially, else in single quotes (an inner quote as '\'').
std::wstring QuoteForShell(std::wstring_view text);
// The desktop this program runs on: "Linux".
std::wstring AgentPlatformName();
// The data folder's "automation-session.json"; when the folders cannot be
// resolved (no $XDG_DATA_HOME and no $HOME), "$XDG_DATA_HOME/" + application
// id + "/automation-session.json", the place once XDG_DATA_HOME is set.
std::wstring AutomationSessionFilePath();
// The paragraph under "## What this application is" for a short name.
std::wstring AgentProductBlurb(std::string_view short_name);

}  // namespace vx::ui
