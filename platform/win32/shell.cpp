// The process spawner and the shell operations built on it.
#include "platform/win32/shell.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <thread>

#include "base/utf.h"

extern char** environ;

namespace win32 {
namespace {

std::atomic<SpawnHook> g_spawn_hook{nullptr};

bool SpawnWithPosix(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  // A new session keeps the child out of our terminal's job control; closing
  // every inherited descriptor keeps our locks and display connection from
  // living on in a long-running child such as a browser.
  bool ready = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID) == 0 &&
               posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
               posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
  pid_t pid = -1;
  if (ready) ready = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ) == 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (!ready) return false;
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

bool SpawnDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv[0].empty()) return false;
  for (const std::string& arg : argv) {
    if (arg.find('\0') != std::string::npos) return false;
  }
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

HRESULT SHOpenFolderAndSelectItems(LPCWSTR path) {
  if (!path || path[0] != L'/') return E_INVALIDARG;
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
  return wide.size() < size ? static_cast<DWORD>(wide.size()) : size;
}

}  // namespace win32
