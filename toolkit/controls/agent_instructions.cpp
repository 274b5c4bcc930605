// The agent-instructions text and the values it names: the bridge's name and
// path, the session file, the JSON escape and the shell quoting.
#include "toolkit/controls/agent_instructions.h"

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/utf.h"
#include "platform/win32/shell.h"
#include "toolkit/foundation/files/app_paths.h"
#include "toolkit/foundation/files/application_options.h"

namespace vx::ui {
namespace {

constexpr std::wstring_view kFence = L"```";
constexpr std::wstring_view kSessionFileName = L"automation-session.json";
// GetModuleFileNameW's buffer: a result that fills it counts as truncated.
constexpr std::uint32_t kModulePathUnits = 260;

// The fallback keeps the name from being empty. It feeds the bridge's file name, the server name
// in both setup snippets and the choice of blurb, so these stay in agreement.
std::wstring ShortName(const ApplicationOptions& options) {
  return options.identifierPrefix.empty() ? std::wstring(L"vx") : Utf8ToUtf16(options.identifierPrefix);
}

std::wstring DisplayName(const ApplicationOptions& options) {
  return options.displayName.empty() ? std::wstring(L"this application") : options.displayName;
}

// A list of what may stay unquoted, so anything not named, such as a space, a dollar sign or a
// letter outside ASCII, makes QuoteForShell add quotes. An extra quote does no harm, while a
// missing one would change the command.
bool IsShellSafe(wchar_t unit) {
  if ((unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z') || (unit >= L'0' && unit <= L'9')) return true;
  return std::wstring_view(L"_-./:,@+=%").find(unit) != std::wstring_view::npos;
}

void AppendHex4(std::wstring& out, std::uint32_t value) {
  constexpr wchar_t kDigits[] = L"0123456789abcdef";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xF]);
}

}  // namespace

std::wstring EscapeForJsonSnippet(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size() + 8);
  for (const wchar_t unit : text) {
    if (unit == L'\\' || unit == L'"') {
      out.push_back(L'\\');
      out.push_back(unit);
    } else if (static_cast<std::uint32_t>(unit) < 0x20) {
      out += L"\\u";
      AppendHex4(out, static_cast<std::uint32_t>(unit));
    } else {
      out.push_back(unit);
    }
  }
  return out;
}

// Nothing is special inside single quotes except the quote itself, so that one is closed, escaped
// and opened again: it's becomes 'it'\''s'. Plain words come back as they are, which keeps the
// usual command easy to read.
std::wstring QuoteForShell(std::wstring_view text) {
  // Empty text counts as unsafe and comes back as '', because without quotes the argument would
  // vanish from the command line.
  bool safe = !text.empty();
  for (const wchar_t unit : text) safe = safe && IsShellSafe(unit);
  if (safe) return std::wstring(text);
  std::wstring out = L"'";
  for (const wchar_t unit : text) {
    if (unit == L'\'')
      out += L"'\\''";
    else
      out.push_back(unit);
  }
  out.push_back(L'\'');
  return out;
}

std::wstring AgentPlatformName() { return L"Linux"; }

std::wstring AgentCliExecutableName(const ApplicationOptions& options) { return ShortName(options) + L"-cli"; }

// A null module handle asks for the running executable. Failure and truncation both give an empty
// path, since a path cut short would name the wrong folder; AgentCliBridgePathFor then falls back
// to the bare name.
std::wstring CurrentModulePath() {
  std::wstring buffer(kModulePathUnits, L'\0');
  const win32::DWORD length = win32::GetModuleFileNameW(nullptr, buffer.data(), kModulePathUnits);
  if (length == 0 || length >= kModulePathUnits) return {};
  // The buffer was filled with null characters, and this cuts off the ones after the path.
  buffer.resize(length);
  return buffer;
}

// Places the bridge beside the given executable: /opt/demo/app with the prefix demo gives
// /opt/demo/demo-cli. An empty path, or one without a slash, gives the name alone, which a shell
// then looks up on its search path.
std::wstring AgentCliBridgePathFor(const ApplicationOptions& options, std::wstring_view module_path) {
  const std::wstring name = AgentCliExecutableName(options);
  if (module_path.empty()) return name;
  // The folder: the path without its last component and the separators
  // before it; the root stays the root. Only '/' separates: a backslash is
  // an ordinary character of a Linux file name.
  std::size_t end = module_path.rfind(L'/');
  if (end == std::wstring_view::npos) return name;
  while (end > 0 && module_path[end - 1] == L'/') --end;
  // For /app the end is 0, and an empty folder would turn the result into a relative path. One
  // character is kept, so the bridge becomes /demo-cli under the root.
  const std::wstring_view folder = end == 0 ? module_path.substr(0, 1) : module_path.substr(0, end);
  return PathToUtf16(PathFromUtf16(folder) / PathFromUtf16(name));
}

std::wstring AgentCliBridgePath(const ApplicationOptions& options) {
  return AgentCliBridgePathFor(options, CurrentModulePath());
}

// When the paths cannot be resolved, the result is text for the reader with the variable's name
// left in it, not a path that can be opened.
std::wstring AutomationSessionFilePath() {
  if (const std::optional<platform::AppPaths> paths = platform::ResolveAppPaths())
    return PathToUtf16(PathFromUtf16(paths->dataRoot) / PathFromUtf16(kSessionFileName));
  return L"$XDG_DATA_HOME/" + ApplicationOptions::Current().appName + L"/" + std::wstring(kSessionFileName);
}

std::wstring AgentProductBlurb(std::string_view short_name) {
  // Also the fallback of ShortName, so an application without a prefix gets this text. Both texts
  // end in one line feed, and the caller adds another to make the blank line.
  if (short_name == "vx")
    return L"This application runs on the vx desktop toolkit and has not published a description of its own. Its "
           L"window, menus, panels and dialogs share one set of commands, and the MCP tools are those commands: start "
           L"from tools/list and the handshake to learn what it offers.\n";
  return L"A desktop application built on the vx toolkit. Its window, menus, panels and dialogs share one set of "
         L"commands, and the MCP tools are those same commands: what a tool changes shows in the open window, and "
         L"what the window cannot do, no tool can.\n";
}

// Application name, module path and session file come in as arguments, so a given set of them
// yields the same text; BuildAgentInstructions supplies the live values. The text is Markdown put
// together in reading order, and each block ends with a blank line so that the next heading or
// fence starts cleanly.
std::wstring ComposeAgentInstructions(const ApplicationOptions& options, std::wstring_view module_path,
                                      std::wstring_view session_file) {
  const std::wstring display = DisplayName(options);
  const std::wstring short_name = ShortName(options);
  const std::wstring bridge = AgentCliBridgePathFor(options, module_path);
  const std::wstring fence(kFence);
  std::wstring text;
  text.reserve(4096);
  text += L"# Agent skill: " + display + L" (" + short_name + L")\n\n";
  text += L"Copy and paste these instructions into your favorite agent to connect to this application.\n\n";
  text += L"You are helping a person who has " + display +
          L" open. Drive the running window through MCP. Do not invent a second copy of the project, the library, or "
          L"the take. If a tool fails with app_unavailable, the application is not running; ask them to open it and "
          L"retry.\n\n";
  text += L"## Connect on this " + AgentPlatformName() + L" computer\n\n";
  text += L"The MCP server runs inside the open application. An MCP client never talks to that process on a port. It "
          L"launches the CLI bridge, which speaks MCP on stdin and stdout and forwards each tools/call over a local "
          L"authenticated channel.\n\n";
  // Shown without quotes or escapes, for reading; the two snippets below each encode it in their
  // own way.
  text += L"CLI bridge on this machine:\n" + bridge + L"\n\n";
  // A command line, so both values are shell quoted. The double dash ends the options of the
  // client's own command, which leaves the rest, the bridge and its mcp argument, as the command
  // to launch.
  text += L"Claude Code:\n\n" + fence + L"\nclaude mcp add " + QuoteForShell(short_name) + L" -- " +
          QuoteForShell(bridge) + L" mcp\n" + fence + L"\n\n";
  // The same two values inside JSON strings, where the JSON escape is needed and shell quotes
  // would become part of the path. For /opt/my app/demo-cli the command above has single quotes
  // and this one does not.
  text += L"Cursor, Claude Desktop, Codex, and other MCP hosts:\n\n" + fence + L"json\n{\n  \"mcpServers\": {\n    \"" +
          EscapeForJsonSnippet(short_name) + L"\": {\n      \"command\": \"" + EscapeForJsonSnippet(bridge) +
          L"\",\n      \"args\": [\"mcp\"]\n    }\n  }\n}\n" + fence + L"\n\n";
  text += L"tools/list works even before the window is open, because the bridge answers it from the tool table it "
          L"links. The first tools/call reads the session file and connects to the running application.\n\n";
  text += L"Session file:\n" + std::wstring(session_file) + L"\n\n";
  text += L"There is no URL, no TCP port, and no token to paste. A client that cannot read that file cannot speak to "
          L"the endpoint. Keep the application running while you work.\n\n";
  text += L"## What this application is\n\n" + AgentProductBlurb(Utf16ToUtf8(short_name)) + L"\n";
  // The heading sentence is added together with the text, so an application without extra text
  // leaves no empty section.
  if (!options.extraText.empty())
    text += L"Handshake instructions the server already publishes:\n\n" + Utf8ToUtf16(options.extraText) + L"\n\n";
  text += L"## How to work\n\n";
  text += L"1. Confirm the window is open. Call a cheap read such as status, get_status, project_state, or "
          L"list_sources.\n";
  text += L"2. Prefer tools/list and any agent guide or resource the handshake names before planning a long "
          L"workflow.\n";
  text += L"3. Use the IDs the application returned. Do not reuse IDs from an earlier session or from another Korvane "
          L"app.\n";
  text += L"4. Match the user's language. Report what changed in the open window, not a transcript of tool names.\n";
  // Names app_unavailable a second time after the opening paragraph; the two mentions must stay
  // the same word, as an agent matches them against the error it receives.
  text += L"5. If a tool is refused, read the error. native_dialog_active means a system dialog is up. app_unavailable "
          L"means the window closed.\n\n";
  text += L"## Limits\n\n";
  text += L"- Local IPC only. Never expose an unauthenticated network listener.\n";
  // Both times are plain words in this text and not read from any setting, so a change to the
  // timeouts has to be repeated here.
  text += L"- Typical connect timeout is 5 seconds. Call timeout is 30 seconds.\n";
  text += L"- Rate limits refuse extra calls rather than dropping them.\n";
  text += L"- UI, CLI, and MCP share one implementation. If the window cannot do it, the agent cannot either.\n";
  return text;
}

// Gathers the current options, the running executable's path and the session file on each call and
// keeps no copy, so the text follows later changes.
std::wstring BuildAgentInstructions() {
  const ApplicationOptions& options = ApplicationOptions::Current();
  return ComposeAgentInstructions(options, CurrentModulePath(), AutomationSessionFilePath());
}

}  // namespace vx::ui
