// The process spawner and the shell operations built on it.
#include "platform/win32/shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/utf.h"

// Starts other programs and builds desktop operations on that. ShellExecuteW and
// SHOpenFolderAndSelectItems pass argument vectors to SpawnDetached, which checks them and hands
// them to the installed hook, or else to posix_spawnp with a detached thread that reaps the child.
// DefaultFileManagerName takes a second path: OutputOf runs a query with its output on a pipe and
// a deadline, then DesktopEntryName parses the desktop file that the answer names. The one state
// shared between calls is the hook pointer, which is atomic.
extern char** environ;

namespace win32 {
namespace {

std::atomic<SpawnHook> g_spawn_hook{nullptr};

// A child starts with the signals of failed writes at their defaults, as a
// program expects them, whether or not this process ignores them.
bool ResetWriteFailureSignals(posix_spawnattr_t& attributes, short flags) {
  // Ignored signals stay ignored across an exec, so they are reset explicitly. Setting the flags
  // replaces the whole set, which is why the caller's own flags come in as a parameter and are
  // merged here.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  return posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
         posix_spawnattr_setflags(&attributes, static_cast<short>(flags | POSIX_SPAWN_SETSIGDEF)) == 0;
}

// Builds a null-terminated pointer array that borrows the strings of argv, so argv must stay
// unchanged until posix_spawnp returns. True means the child was started and says nothing about
// how it ends.
bool SpawnWithPosix(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  // From here on both objects need destroying on every path; a failure here has only the first one
  // to undo.
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  // A new session keeps the child out of our terminal's job control; closing
  // every inherited descriptor keeps our locks and display connection from
  // living on in a long-running child such as a browser.
  bool ready = ResetWriteFailureSignals(attributes, POSIX_SPAWN_SETSID) &&
               posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
  pid_t pid = -1;
  // posix_spawnp returns an error number rather than setting errno, so 0 is the only success.
  if (ready) ready = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (!ready) return false;
  // An ended child stays a zombie until someone waits for it. The thread holds its own copy of pid
  // and nothing else of this call, so it may outlive the call by as long as the child runs.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

// Waits for a child to end until the deadline, kills it then, and reaps it.
void ReapBy(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  // Readable when the child has ended (the system without pidfds is polled).
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    int status = 0;
    const pid_t reaped = waitpid(pid, &status, WNOHANG);
    if (reaped < 0 && errno == EINTR) continue;
    if (reaped != 0) break;  // reaped, or not ours to wait for
    // Rounds up, so that 0.4 ms left still waits 1 ms; rounding down would give 0 and kill the
    // child before its deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    if (ended >= 0) {
      // The wait may end early or by a signal; either way the loop asks waitpid again, which alone
      // decides whether the child has ended.
      pollfd readable{ended, POLLIN, 0};
      poll(&readable, 1, static_cast<int>(left.count()));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(10)));
    }
  }
  if (ended >= 0) close(ended);
}

// Runs a program (argv[0] on PATH, no shell) and returns what it writes on
// its standard output, at most max_bytes. The child has the time limit to
// end: it is killed then, and what it wrote counts only when its output had
// ended. Empty when it cannot run.
std::string OutputOf(const std::vector<std::string>& argv, std::size_t max_bytes, std::chrono::milliseconds limit) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {};
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  ResetWriteFailureSignals(attributes, 0);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The actions run in the order they were added: the pipe must become descriptor 1 before the
  // later step closes everything from 3 up. The duplicate does not inherit close-on-exec, so it
  // survives the exec.
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  // Our descriptors (the display connection, locks) stay ours.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = -1;
  const bool started = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must go before reading starts, or read would never report the end of
  // the output while this process held the pipe open itself.
  close(fds[1]);
  std::string output;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool timed_out = false;
  while (started && output.size() < max_bytes) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) == 0) {
      timed_out = true;
      break;
    }
    char chunk[512];
    const ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The last chunk may overshoot: with max_bytes 256, one read can bring 512 bytes, which the
    // final substr cuts back to 256.
    output.append(chunk, static_cast<std::size_t>(n));
  }
  // Closed before the child is reaped: one that still writes then gets SIGPIPE, at its default
  // action, instead of blocking on a full pipe until the deadline.
  close(fds[0]);
  if (!started) return {};
  ReapBy(pid, deadline);
  if (timed_out) return {};
  return output.substr(0, max_bytes);
}

// The folders that hold desktop files, most personal first.
std::vector<std::string> ApplicationFolders() {
  std::vector<std::string> folders;
  // A relative XDG_DATA_HOME counts as unset and falls through to HOME.
  if (const char* home = std::getenv("XDG_DATA_HOME"); home && home[0] == '/') folders.push_back(home);
  else if (const char* user = std::getenv("HOME"); user && user[0] == '/') folders.push_back(std::string(user) + "/.local/share");
  const char* dirs = std::getenv("XDG_DATA_DIRS");
  std::stringstream list(dirs && *dirs ? dirs : "/usr/local/share:/usr/share");
  // Empty and relative entries are skipped: "/a::b:/c" gives /a/applications/ and
  // /c/applications/.
  for (std::string dir; std::getline(list, dir, ':');)
    if (!dir.empty() && dir[0] == '/') folders.push_back(dir);
  for (std::string& folder : folders) folder += "/applications/";
  return folders;
}

// Compares ASCII ranges directly, so the answer does not depend on the locale and bytes of
// multibyte UTF-8 characters are never unreserved.
bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

bool SpawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  // The program receives C strings, so an embedded NUL would silently cut the argument short.
  for (const std::string& arg : argv) {
    if (arg.find('\0') != std::string::npos) return false;
  }
  // Loaded once, so a SetSpawnHook(nullptr) on another thread cannot turn the pointer null between
  // test and call.
  if (SpawnHook hook = g_spawn_hook.load()) return hook(argv);
  return SpawnWithPosix(argv);
}

void SetSpawnHook(SpawnHook hook) { g_spawn_hook.store(hook); }

HINSTANCE ShellExecuteW(HWND, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR, int) {
  const auto result = [](std::uintptr_t code) { return reinterpret_cast<HINSTANCE>(code); };
  if (verb && std::wcscmp(verb, L"open") != 0) return result(31);
  if (parameters && *parameters) return result(31);
  if (!file || !*file) return result(2);
  return SpawnDetached({"xdg-open", vx::Utf16ToUtf8(file)}) ? result(33) : result(2);
}

std::string FileUriFromPath(const std::wstring& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : vx::Utf16ToUtf8(path)) {
    if (IsUnreserved(c) || c == '/') {
      uri.push_back(static_cast<char>(c));
    } else {
      uri.push_back('%');
      uri.push_back(kHex[c >> 4]);
      uri.push_back(kHex[c & 15]);
    }
  }
  return uri;
}

std::string DesktopEntryName(std::string_view text) {
  bool in_entry = false;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() == '[') {
      // Each group header switches this on or off, so a Name in another group, such as an
      // action's, is passed over.
      in_entry = line == "[Desktop Entry]";
      continue;
    }
    if (!in_entry || line.substr(0, 4) != "Name") continue;
    std::string_view rest = line.substr(4);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    if (rest.empty() || rest.front() != '=') continue;  // Name[xx]= or another key
    rest.remove_prefix(1);
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::string name;
    for (std::size_t i = 0; i < rest.size(); ++i) {
      // A backslash that ends the line has nothing to escape and is kept as it stands.
      if (rest[i] != '\\' || i + 1 == rest.size()) {
        name.push_back(rest[i]);
        continue;
      }
      const char escaped = rest[++i];
      // An unknown escape yields the escaped character itself, which also turns a doubled
      // backslash into one.
      name.push_back(escaped == 's' ? ' ' : escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped == 'r' ? '\r' : escaped);
    }
    // The first plain Name decides, even when its value is empty.
    return name;
  }
  return {};
}

std::wstring DefaultFileManagerName() {
  constexpr std::size_t kMostIdBytes = 256;
  std::string id = OutputOf({"xdg-mime", "query", "default", "inode/directory"}, kMostIdBytes,
                            std::chrono::milliseconds(2000));
  while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
  // Only a desktop file's own name, never a path.
  constexpr std::string_view kDesktop = ".desktop";
  // The length test comes first: it keeps front() and the subtraction below valid for an empty or
  // short id, and it rejects a bare ".desktop".
  if (id.size() <= kDesktop.size() || id.find('/') != std::string::npos || id.front() == '.' ||
      id.compare(id.size() - kDesktop.size(), kDesktop.size(), kDesktop) != 0)
    return {};
  constexpr std::streamsize kMostFileBytes = 256 * 1024;
  for (const std::string& folder : ApplicationFolders()) {
    std::ifstream file(folder + id, std::ios::binary);
    if (!file) continue;
    std::string text(static_cast<std::size_t>(kMostFileBytes), '\0');
    file.read(text.data(), kMostFileBytes);
    // A file shorter than the limit makes read fail, which is the normal case; gcount tells what
    // arrived. Of a longer file only the first 256 KiB are parsed.
    text.resize(static_cast<std::size_t>(file.gcount()));
    const std::string name = DesktopEntryName(text);
    // A file without a usable name does not end the search; the next folder may hold another of
    // the same id.
    if (!name.empty()) return vx::Utf8ToUtf16(name);
  }
  return {};
}

HRESULT SHOpenFolderAndSelectItems(LPCWSTR path) {
  if (!path || path[0] != L'/') return E_INVALIDARG;
  // dbus-send splits array items at commas, so the encoding of a comma as %2C keeps such a path
  // one item.
  const bool sent = SpawnDetached({"dbus-send", "--session", "--type=method_call",
                                   "--dest=org.freedesktop.FileManager1",
                                   "/org/freedesktop/FileManager1",
                                   "org.freedesktop.FileManager1.ShowItems",
                                   "array:string:" + FileUriFromPath(path), "string:"});
  return sent ? S_OK : E_FAIL;
}

DWORD GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  std::string target(256, '\0');
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", target.data(), target.size());
    if (length < 0) return 0;
    // readlink neither terminates nor reports truncation, so a completely filled buffer may be a
    // cut path and is retried at double the size.
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      break;
    }
    target.resize(target.size() * 2);
  }
  const std::wstring wide = vx::Utf8ToUtf16(target);
  const std::size_t copied = std::min<std::size_t>(wide.size(), size - 1);
  std::wmemcpy(buffer, wide.data(), copied);
  buffer[copied] = L'\0';
  // With size 10, a path of 9 units fits and returns 9; one of 12 copies 9 units and the NUL and
  // returns 10, so a result equal to size means truncation.
  return wide.size() < size ? static_cast<DWORD>(wide.size()) : size;
}

}  // namespace win32
