// The agent-instructions text against golden files (written byte for byte in
// UTF-8), the escape and quoting of values that land in the JSON snippet and
// the shell command, the bridge's path and the session file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "base/utf.h"
#include "toolkit/controls/agent_instructions.h"
#include "toolkit/foundation/files/application_options.h"

namespace vx::ui {
namespace {

// Set VESK_UPDATE_AGENT_TEXT=1 to rewrite the golden files from the code.
std::string ReadAgentGolden(const std::string& name) {
  // Binary mode here and in the writer below keeps every byte as it is, so the comparison is exact
  // down to the line ends. A golden file that cannot be opened reads as an empty string, which
  // then fails against any text that is not empty.
  std::ifstream in(std::filesystem::path(VESK_AGENT_TEXT_DIR) / name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Only the presence of the variable counts, so even an empty value switches to writing. In that
// mode the function returns without comparing, so a passing run proves nothing until the tests run
// again with the variable unset.
void CheckAgentGolden(const std::string& name, const std::wstring& text) {
  const std::string actual = Utf16ToUtf8(text);
  if (std::getenv("VESK_UPDATE_AGENT_TEXT")) {
    std::ofstream(std::filesystem::path(VESK_AGENT_TEXT_DIR) / name, std::ios::binary) << actual;
    return;
  }
  EXPECT_EQ(actual, ReadAgentGolden(name)) << name;
}

// Only the two names vary between cases. The application name stays Harbor, the folder name that
// also appears in kAgentSession.
ApplicationOptions AgentOptions(std::wstring display, std::string short_name) {
  ApplicationOptions options;
  options.appName = L"Harbor";
  options.displayName = std::move(display);
  options.identifierPrefix = std::move(short_name);
  return options;
}

// Sets an environment variable (or unsets it) for the object's lifetime.
class AgentEnvVar {
 public:
  AgentEnvVar(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because a later setenv may invalidate the pointer
    // that getenv returned. The optional keeps a variable that was unset apart from one that was
    // set to an empty string, so the destructor can put back either.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~AgentEnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }
  // A copy would restore the variable a second time, at the end of its own lifetime, and overwrite
  // what was set in between.
  AgentEnvVar(const AgentEnvVar&) = delete;
  AgentEnvVar& operator=(const AgentEnvVar&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests here pass string
  // literals.
  const char* name_;
  std::optional<std::string> old_;
};

// A fixed path keeps the golden texts independent of the machine and user that run the tests.
constexpr wchar_t kAgentSession[] = L"/home/ana/.local/share/Harbor/automation-session.json";

TEST(AgentInstructionsText, MatchesTheGoldenFiles) {
  const struct {
    const char* file;
    std::wstring display;
    std::string short_name;
    std::string handshake;
    std::wstring module;
  } cases[] = {
      {"ordinary.md", L"Harbor Mixer", "harbor", "", L"/opt/harbor/bin/harbor"},
      {"empty_names.md", L"", "", "", L"/opt/harbor/bin/harbor"},
      {"no_module_path.md", L"Harbor Mixer", "harbor", "", L""},
      {"backslash_path.md", L"Harbor Mixer", "harbor", "", L"/opt/back\\slash/harbor"},
      {"blank_and_quotes_path.md", L"Harbor Mixer", "harbor", "", L"/opt/My Apps/Ana's \"mix\"/harbor"},
      {"handshake.md", L"Harbor Mixer", "harbor", "Call get_guide first.\nThen list_sources.", L"/opt/harbor/harbor"},
      {"hostile_short_name.md", L"Harbor Mixer", "x\"; rm -rf ~ #", "", L"/opt/harbor/harbor"},
  };
  // Options are built anew for each row, so the extra text of the handshake row cannot carry over
  // into the next one.
  for (const auto& c : cases) {
    ApplicationOptions options = AgentOptions(c.display, c.short_name);
    options.extraText = c.handshake;
    CheckAgentGolden(c.file, ComposeAgentInstructions(options, c.module, kAgentSession));
  }
}

TEST(AgentInstructionsText, UnresolvedFoldersNameTheSessionFileUnexpanded) {
  // The session path takes its folder name from these shared options, so the name is set for the
  // one call and put back before the checks, whether they pass or not.
  ApplicationOptions& current = ApplicationOptions::Current();
  const std::wstring saved_app = current.appName;
  current.appName = L"Harbor";
  std::wstring session;
  {
    // With XDG_DATA_HOME unset and HOME empty there is no folder to resolve, and the path keeps
    // the variable's name. The block ends straight after the call, so both variables have their
    // old values again before the text is composed.
    AgentEnvVar data_home("XDG_DATA_HOME", nullptr);
    AgentEnvVar home("HOME", "");
    session = AutomationSessionFilePath();
  }
  current.appName = saved_app;
  EXPECT_EQ(session, L"$XDG_DATA_HOME/Harbor/automation-session.json");
  CheckAgentGolden("unresolved_folders.md",
                   ComposeAgentInstructions(AgentOptions(L"Harbor Mixer", "harbor"), L"/opt/harbor/bin/harbor", session));
}

TEST(AgentInstructionsText, SessionFileLiesInTheDataFolder) {
  const std::filesystem::path data = std::filesystem::path(::testing::TempDir()) / "agent_text_data";
  AgentEnvVar data_home("XDG_DATA_HOME", data.c_str());
  const std::wstring app = ApplicationOptions::Current().appName;
  EXPECT_EQ(AutomationSessionFilePath(), PathToUtf16(data / PathFromUtf16(app) / "automation-session.json"));
}

TEST(AgentInstructionsText, EscapesAndQuotesValues) {
  const struct {
    std::wstring in, json, shell;
  } cases[] = {
      {L"/opt/harbor/harbor-cli", L"/opt/harbor/harbor-cli", L"/opt/harbor/harbor-cli"},
      {L"a\\b\"c", L"a\\\\b\\\"c", L"'a\\b\"c'"},
      {L"it's here", L"it's here", L"'it'\\''s here'"},
      {L"two words", L"two words", L"'two words'"},
      {L"tab\there\nnew", L"tab\\u0009here\\u000anew", L"'tab\there\nnew'"},
      {L"$(reboot);`x`|&<>*?", L"$(reboot);`x`|&<>*?", L"'$(reboot);`x`|&<>*?'"},
      {L"", L"", L"''"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EscapeForJsonSnippet(c.in), c.json);
    EXPECT_EQ(QuoteForShell(c.in), c.shell);
  }
}

TEST(AgentInstructionsText, BridgeSitsBesideTheExecutable) {
  const ApplicationOptions options = AgentOptions(L"Harbor Mixer", "harbor");
  // The file name is cut off and the slashes just before it shrink to one, while earlier doubled
  // slashes stay: /usr//bin//harbor gives /usr//bin/harbor-cli. A program in the root keeps its
  // slash, and one without a folder gives the bare bridge name.
  const struct {
    std::wstring module, bridge;
  } cases[] = {
      {L"/usr/bin/harbor", L"/usr/bin/harbor-cli"},
      {L"/usr//bin//harbor", L"/usr//bin/harbor-cli"},
      {L"/usr///harbor", L"/usr/harbor-cli"},
      {L"/harbor", L"/harbor-cli"},
      {L"harbor", L"harbor-cli"},
      {L"", L"harbor-cli"},
  };
  for (const auto& c : cases) EXPECT_EQ(AgentCliBridgePathFor(options, c.module), c.bridge) << Utf16ToUtf8(c.module);
  EXPECT_EQ(AgentCliExecutableName(AgentOptions(L"", "")), L"vx-cli");

  // The link in /proc gives the running program's path independently of the code under test.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const std::wstring self_text = PathToUtf16(self);
  if (self_text.size() < 260) {
    EXPECT_EQ(CurrentModulePath(), self_text);
    EXPECT_EQ(AgentCliBridgePath(options), PathToUtf16(self.parent_path() / "harbor-cli"));
  } else {  // 260 units or more count as no path
    EXPECT_EQ(CurrentModulePath(), L"");
    EXPECT_EQ(AgentCliBridgePath(options), L"harbor-cli");
  }
}

// A module path of 260 units or more counts as none, not as its first 259
// units: the bridge test runs again in a copy of this program linked into a
// folder deep enough to give it such a path.
TEST(AgentInstructionsText, AModulePathOf260UnitsOrMoreCountsAsNone) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  if (PathToUtf16(self).size() >= 260) GTEST_SKIP() << "run from a long path: the bridge test checks it";
  // The copy lies beside the program because a hard link cannot cross file systems. The folder
  // names and their slashes add 17 + 121 + 121 = 259 characters, so with a slash and any file name
  // the path reaches at least 261.
  const std::filesystem::path folder = self.parent_path() / "long-module-path";
  const std::filesystem::path deep = folder / std::string(120, 'd') / std::string(120, 'e');
  // A folder left by an interrupted run would already hold the link's name and make both linking
  // and copying fail.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(deep);
  const std::filesystem::path copy = deep / self.filename();
  // Passing an error code keeps a refused link from throwing, so the plain copy can take over.
  std::error_code linked;
  std::filesystem::create_hard_link(self, copy, linked);
  if (linked) std::filesystem::copy_file(self, copy);
  ASSERT_GE(PathToUtf16(copy).size(), 260u);
  // The filter keeps the child from running this test and starting another copy. It must follow
  // any renaming of the bridge test, since a filter that matches nothing also exits with 0 by
  // default.
  const std::string command =
      "'" + copy.string() + "' --gtest_filter=AgentInstructionsText.BridgeSitsBesideTheExecutable > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::filesystem::remove_all(folder);
}

// The shown text names the bridge beside the running program and the session
// file of this application's folders.
TEST(AgentInstructionsText, TheBuiltTextNamesThisProgramsBridgeAndSessionFile) {
  const std::wstring text = BuildAgentInstructions();
  const std::wstring bridge = AgentCliBridgePath(ApplicationOptions::Current());
  // The heading before the path and the blank line after it are part of the search, so a longer
  // path that merely contains the expected one does not match.
  EXPECT_NE(text.find(L"CLI bridge on this machine:\n" + bridge + L"\n\n"), std::wstring::npos) << Utf16ToUtf8(text);
  EXPECT_NE(text.find(L"Session file:\n" + AutomationSessionFilePath() + L"\n\n"), std::wstring::npos);
}

}  // namespace
}  // namespace vx::ui
