// Tests of shell open, reveal and new instances: the argument vectors handed
// to the spawner, and one real start of a probe program.
#include "toolkit/foundation/platform_services/shell_open.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "base/utf.h"
#include "platform/win32/shell.h"

namespace {

// Argument vectors in the order they were handed to the hook. The checks read entry 0 after
// asserting a size of 1, so the list is cleared between cases.
std::vector<std::vector<std::string>> g_launches;
// The answer RecordLaunch gives the calling code. False plays a spawner that could not start the
// program.
bool g_launch_result = true;

// The hook is a free function without state of its own, so its records and its answer live in the
// two globals above. The call is recorded even when failure is reported.
bool RecordLaunch(const std::vector<std::string>& argv) {
  g_launches.push_back(argv);
  return g_launch_result;
}

// Puts RecordLaunch in the spawner's place for each test and takes it out again afterwards.
// Removing it matters to the tests outside this fixture: the Spawner test needs a real program to
// start.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_launches.clear();
    g_launch_result = true;
    win32::SetSpawnHook(&RecordLaunch);
  }
  void TearDown() override { win32::SetSpawnHook(nullptr); }
};

// The probe file is made in the current directory, so its bare name can be opened as a relative
// path, and the expected argument is the absolute one. Addresses are expected exactly as typed,
// including spaces and upper case.
TEST_F(ShellTest, OpenHandsOnlyAddressesAndExistingPathsToTheOpener) {
  const std::string cwd = std::filesystem::current_path().string();
  const std::filesystem::path here = std::filesystem::path(cwd) / "shell-open-probe.txt";
  std::ofstream(here) << "x";
  // The literals holding \x1F and \x7F are split in two because the b after them is a hex digit
  // and would otherwise be read as part of the escape.
  const struct {
    std::wstring target;
    std::vector<std::string> argv;  // empty: refused
  } cases[] = {
      {L"https://example.org/a?b=c d", {"xdg-open", "https://example.org/a?b=c d"}},
      {L"HTTP://example.org", {"xdg-open", "HTTP://example.org"}},
      {L"mailto:someone@example.org", {"xdg-open", "mailto:someone@example.org"}},
      {L"file:///tmp/x y", {"xdg-open", "file:///tmp/x y"}},
      {L"shell-open-probe.txt", {"xdg-open", here.string()}},
      {vx::Utf8ToUtf16(here.string()), {"xdg-open", here.string()}},
      {L"", {}},
      {L"-h", {}},
      {L"--help=https://x", {}},
      {L"https://a\nb", {}},
      {L"https://a\x1F" L"b", {}},
      {L"https://a\x7F" L"b", {}},
      {L"https://", {}},
      {L"javascript:alert(1)", {}},
      {L"/no/such/file/anywhere", {}},
  };
  for (const auto& c : cases) {
    g_launches.clear();
    // One field gives both expectations: an empty argv means that the call returns false and that
    // nothing reaches the spawner.
    EXPECT_EQ(vx::platform::ShellOpen(c.target), !c.argv.empty()) << vx::Utf16ToUtf8(c.target);
    if (c.argv.empty()) {
      EXPECT_TRUE(g_launches.empty());
    } else {
      // Fatal on purpose, since the next line reads element 0.
      ASSERT_EQ(g_launches.size(), 1u);
      EXPECT_EQ(g_launches[0], c.argv);
    }
  }
  // The address alone is accepted above; with an argument for the opener added, the same kind of
  // address is refused.
  EXPECT_FALSE(vx::platform::ShellExecuteOpen(L"https://example.org", L"--new-window"));
  g_launches.clear();
  EXPECT_TRUE(vx::platform::ShellOpen(std::wstring_view(L"https://example.org")));
  EXPECT_EQ(g_launches.size(), 1u);
  // The address is valid, so the false result can only come from the spawner and has to reach the
  // caller.
  g_launch_result = false;
  EXPECT_FALSE(vx::platform::ShellOpen(std::wstring(L"https://example.org")));
  std::filesystem::remove(here);
}

// Slashes stay while other special characters become %XX of their UTF-8 bytes: U+00E9 is C3 A9 in
// UTF-8 and so gives %C3%A9. The comma has to become %2C because dbus-send separates array items
// by commas and would read one file as two.
TEST_F(ShellTest, RevealSendsThePercentEncodedUri) {
  const struct {
    std::wstring path;
    std::string uri;  // empty: refused
  } cases[] = {
      {L"/home/a b/c,d.txt", "file:///home/a%20b/c%2Cd.txt"},
      {L"/tmp/\x00E9t\x00E9\"'$(x)", "file:///tmp/%C3%A9t%C3%A9%22%27%24%28x%29"},
      {L"", ""},
      {L"/tmp/a\tb", ""},
  };
  for (const auto& c : cases) {
    g_launches.clear();
    EXPECT_EQ(vx::platform::RevealInExplorer(c.path), !c.uri.empty());
    if (c.uri.empty()) {
      EXPECT_TRUE(g_launches.empty());
      continue;
    }
    ASSERT_EQ(g_launches.size(), 1u);
    // The whole vector is compared, so the order of the arguments counts too. The closing
    // "string:" passes an empty string as the second parameter of ShowItems.
    EXPECT_EQ(g_launches[0],
              (std::vector<std::string>{"dbus-send", "--session", "--type=method_call",
                                        "--dest=org.freedesktop.FileManager1",
                                        "/org/freedesktop/FileManager1",
                                        "org.freedesktop.FileManager1.ShowItems",
                                        "array:string:" + c.uri, "string:"}));
  }
  g_launches.clear();
  EXPECT_TRUE(vx::platform::RevealInExplorer(L"relative name"));
  ASSERT_EQ(g_launches.size(), 1u);
  // Counting dbus-send as 0, element 6 is the array argument. The expected address is computed
  // because the current directory differs from run to run.
  EXPECT_EQ(g_launches[0][6], "array:string:" + win32::FileUriFromPath(vx::PathToUtf16(
                                                    std::filesystem::current_path() / "relative name")));
  g_launch_result = false;  // the file manager could not be asked
  EXPECT_FALSE(vx::platform::RevealInExplorer(L"/tmp/x"));
}

TEST(DesktopEntries, TheNameIsTheEntrysUntranslatedName) {
  // The key must be exactly Name inside the [Desktop Entry] group, so Name[de], Nameless and names
  // in other groups are passed over. Escapes are resolved: the text PCMan\sFM\\x gives "PCMan
  // FM\x". Without a match the result is empty.
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"[Desktop Entry]\nType=Application\nName[de]=Dateien\nName=Files\nExec=nautilus\n", "Files"},
      {"[Desktop Entry]\r\nName = Thunar File Manager\r\n", "Thunar File Manager"},
      {"[Desktop Action new]\nName=New Window\n[Desktop Entry]\nName=Dolphin\n", "Dolphin"},
      {"[Desktop Entry]\nName=PCMan\\sFM\\\\x\n", "PCMan FM\\x"},
      {"[Desktop Entry]\nNameless=1\nName[fr]=Fichiers\n", ""},
      {"Name=Outside any group\n", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(win32::DesktopEntryName(c.text), c.name) << c.text;
}

// The desktop's default file manager, as xdg-mime names its desktop file (a
// stand-in on PATH here) and the applications folders hold it.
TEST(DesktopEntries, TheFileManagerIsTheDesktopsDefault) {
  // The process id in the folder's name keeps test runs that overlap apart.
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("vesk-file-manager-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "bin");
  std::filesystem::create_directories(root / "data" / "applications");
  std::ofstream(root / "data" / "applications" / "org.example.Files.desktop")
      << "[Desktop Entry]\nName[de]=Dateien\nName=Files\n";
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The pointer from getenv may become invalid once setenv changes the variable, so the text is
  // copied. Later the pointer only tells whether the variable was set at all.
  const char* saved_data = std::getenv("XDG_DATA_HOME");
  const std::string keep_data = saved_data ? saved_data : "";
  setenv("PATH", (root / "bin").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  // Writes a script that prints the line only when called with exactly "query default
  // inode/directory". The temporary stream closes the file at the end of its statement, which must
  // happen before the script runs: Linux refuses to execute a file that is open for writing.
  auto answer = [&](const std::string& line) {
    const std::filesystem::path tool = root / "bin" / "xdg-mime";
    std::ofstream(tool) << "#!/bin/sh\n[ \"$*\" = \"query default inode/directory\" ] && echo '" << line << "'\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  };
  const struct {
    const char* answer;
    const wchar_t* name;
  } cases[] = {
      {"org.example.Files.desktop", L"Files"},
      {"missing.desktop", L""},
      {"../data/applications/org.example.Files.desktop", L""},
      {"org.example.Files", L""},
      {"", L""},
  };
  for (const auto& c : cases) {
    // The script changes with each case, so DefaultFileManagerName has to ask again on each call
    // and must not keep an earlier answer.
    answer(c.answer);
    EXPECT_EQ(win32::DefaultFileManagerName(), c.name) << c.answer;
  }
  std::filesystem::remove(root / "bin" / "xdg-mime");
  EXPECT_EQ(win32::DefaultFileManagerName(), L"") << "no xdg-mime";
  // The tool must be back before this call, because FileManagerName asks once per process and
  // keeps what it got.
  answer("org.example.Files.desktop");
  EXPECT_EQ(vx::platform::FileManagerName(), L"Files");
  setenv("PATH", saved_path.c_str(), 1);
  if (saved_data) setenv("XDG_DATA_HOME", keep_data.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  std::filesystem::remove_all(root);
}

// An xdg-mime that answers, closes its output and stays: it is killed at
// the 2 s limit and reaped, and its whole answer counts.
TEST(DesktopEntries, AnOpenerThatStaysIsKilledAtTheLimit) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("vesk-staying-opener-" + std::to_string(getpid()));
  std::filesystem::create_directories(root / "bin");
  std::filesystem::create_directories(root / "data" / "applications");
  std::ofstream(root / "data" / "applications" / "org.example.Files.desktop") << "[Desktop Entry]\nName=Files\n";
  const std::filesystem::path pid_file = root / "pid";
  const std::filesystem::path tool = root / "bin" / "xdg-mime";
  // The script writes its process id, answers and closes its output, so a reader sees the end of
  // the answer while the process lives on. The last exec turns the shell into sleep under the same
  // id, so the recorded id still names the process that stays.
  std::ofstream(tool) << "#!/bin/sh\necho $$ > '" << pid_file.string()
                      << "'\necho org.example.Files.desktop\nexec >&-\nexec /bin/sleep 600\n";
  std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
  const std::string saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const char* saved_data = std::getenv("XDG_DATA_HOME");
  const std::string keep_data = saved_data ? saved_data : "";
  setenv("PATH", (root / "bin").c_str(), 1);
  setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);

  // The task holds its own reference, so the string lives as long as the thread that writes it.
  auto name = std::make_shared<std::wstring>();
  // The call runs on its own thread so that the test can time it. Without the async policy the
  // task might be deferred, and wait_for would then return at once without running it.
  std::future<void> asked = std::async(std::launch::async, [name] { *name = win32::DefaultFileManagerName(); });
  // A generous guard: without the limit the call waits for the sleeper.
  const bool returned = asked.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  pid_t pid = 0;
  std::ifstream(pid_file) >> pid;
  // Must hold before any kill below: an id of 0 would signal the test's whole process group.
  ASSERT_GT(pid, 0);
  if (!returned) kill(pid, SIGKILL);  // lets the call return
  asked.wait();
  EXPECT_TRUE(returned) << "the opener's end was waited for without a limit";
  EXPECT_EQ(*name, L"Files");
  // Gone, not a zombie: a reaped child is not there to be signalled.
  EXPECT_EQ(kill(pid, 0), -1);
  // ESRCH says that no such process exists; a process that exists but may not be signalled would
  // give EPERM.
  EXPECT_EQ(errno, ESRCH);

  setenv("PATH", saved_path.c_str(), 1);
  if (saved_data) setenv("XDG_DATA_HOME", keep_data.c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  std::filesystem::remove_all(root);
}

TEST_F(ShellTest, NewInstanceGetsTheExecutableAndTheNonEmptyArguments) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The quotes and the trailing backslash must arrive unchanged, since arguments travel as a
  // vector and need no quoting. The empty argument is dropped.
  EXPECT_TRUE(vx::platform::StartNewInstance({L"--windowed", L"", L"a \"b\" c\\"}));
  ASSERT_EQ(g_launches.size(), 1u);
  EXPECT_EQ(g_launches[0], (std::vector<std::string>{self, "--windowed", "a \"b\" c\\"}));
  g_launch_result = false;
  EXPECT_FALSE(vx::platform::StartNewInstance({}));
}

// The same check run by a copy of this program under a path longer than the
// first buffer for the program's name: the name is passed whole.
TEST(NewInstance, ALongProgramPathIsPassedWhole) {
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  std::filesystem::path deep = std::filesystem::temp_directory_path() / ("vesk-long-" + std::to_string(getpid()));
  // Six folder names of 60 characters with their separators add 6 * 61 = 366 characters, enough
  // for the length asserted below, while each name stays under the usual limit of 255.
  for (int i = 0; i < 6; ++i) deep /= std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(deep);
  const std::filesystem::path copy = deep / "tests";
  std::error_code error;
  // A hard link gives the program a second real path without copying it. A symbolic link would not
  // do, as /proc/self/exe names the file it leads to. Linking fails across file systems, hence the
  // copy as a fallback.
  std::filesystem::create_hard_link(self, copy, error);
  if (error) std::filesystem::copy_file(self, copy, error);
  ASSERT_FALSE(error) << error.message();
  ASSERT_GT(copy.native().size(), 300u);
  const std::string command =
      "'" + copy.string() + "' --gtest_filter=ShellTest.NewInstanceGetsTheExecutableAndTheNonEmptyArguments >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  // The top folder is named afresh because deep now points at the innermost one.
  std::filesystem::remove_all(std::filesystem::temp_directory_path() / ("vesk-long-" + std::to_string(getpid())));
}

// Without a default file manager on the desktop the name is a plain
// description (asked once per process, so in a fresh copy of this program).
TEST(FileManagerNameDeathTest, NoDefaultGivesAPlainDescription) {
  // The threadsafe style starts the program again for the statement instead of only forking, so a
  // name kept by an earlier test is not inherited.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("PATH", "/nonexistent", 1);
        std::exit(vx::platform::FileManagerName() == L"the file manager" ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ModuleFileName, ReportsTruncationAndTheWholePath) {
  const std::wstring self = vx::PathToUtf16(std::filesystem::read_symlink("/proc/self/exe"));
  // One character more than the path leaves room for the terminator, which the returned length
  // does not count.
  std::wstring buffer(self.size() + 1, L'?');
  EXPECT_EQ(win32::GetModuleFileNameW(nullptr, buffer.data(), static_cast<win32::DWORD>(buffer.size())),
            self.size());
  EXPECT_EQ(buffer.substr(0, self.size()), self);
  std::wstring small(4, L'?');
  // A return value equal to the buffer's size signals truncation: the four characters hold three
  // of the path and the terminator.
  EXPECT_EQ(win32::GetModuleFileNameW(nullptr, small.data(), 4), 4u);
  EXPECT_EQ(small, self.substr(0, 3) + L'\0');
}

TEST(Spawner, StartsTheProgramDetachedWithOnlyStandardDescriptors) {
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("spawn-probe-" + std::to_string(getpid()));
  std::filesystem::remove(out);
  const int inherited = open("/proc/self/exe", O_RDONLY);  // no close-on-exec
  ASSERT_GE(inherited, 3);
  // A program that ignores the signals of failed writes (as the game does)
  // starts its children with them at their defaults.
  struct sigaction ignore {}, pipe_before {}, size_before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &pipe_before);
  sigaction(SIGXFSZ, &ignore, &size_before);
  ASSERT_TRUE(win32::SpawnDetached({VESK_SPAWN_PROBE, out.string(), "two words", "$(x);'"}));
  sigaction(SIGPIPE, &pipe_before, nullptr);
  sigaction(SIGXFSZ, &size_before, nullptr);
  close(inherited);
  // Waits up to 1000 * 10 ms = 10 s. The probe renames its finished report into place, so once the
  // file exists it is complete.
  for (int i = 0; i < 1000 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  std::string report = text.str();
  EXPECT_NE(report.find("arg " + out.string() + "\narg two words\narg $(x);'\n"), std::string::npos) << report;
  EXPECT_NE(report.find("fd 0 /dev/null\n"), std::string::npos) << report;
  // The space after the number keeps "fd 3" from matching fd 30. The probe leaves out the two
  // descriptors it opened itself, so a line here would mean an inherited one.
  EXPECT_EQ(report.find("fd 3 "), std::string::npos) << report;
  EXPECT_EQ(report.find("fd " + std::to_string(inherited) + " "), std::string::npos) << report;
  EXPECT_NE(report.find("session 1\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("ignores "), std::string::npos) << report;
  std::filesystem::remove(out);

  EXPECT_FALSE(win32::SpawnDetached({"no-such-program-anywhere-here"}));
  EXPECT_FALSE(win32::SpawnDetached({}));
  // The explicit length keeps the zero byte inside the string. A program's arguments end at the
  // first zero byte, so this one could not be passed whole and is refused.
  EXPECT_FALSE(win32::SpawnDetached({"sh", std::string("a\0b", 3)}));
}

}  // namespace
