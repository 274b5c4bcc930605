// Process services: the command line, debug output, standard handles, the
// local application-data folder, COM apartment counters and the recorded
// desktop-window attributes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <map>
#include <mutex>

#include "base/utf.h"
#include "platform/win32/desktop.h"
#include "platform/win32/internal.h"
#include "platform/win32/sync.h"
#include "platform/win32/system.h"
#include "platform/win32/window.h"

namespace win32 {
using namespace detail;

namespace {

// Guards the variables below. DwmSetWindowAttribute drops it before taking Sys().mu, so the two
// locks are not nested here; nesting them in opposite orders on two threads would deadlock.
std::mutex g_system_mu;
// Set by the program from main's arguments (or by a test); until then read
// from /proc/self/cmdline on first use.
std::optional<std::wstring> g_command_line;
std::wstring g_debug_output;
bool g_std_invalid = false;
// Raw bytes last set for each window and attribute pair, 1 to 64 of them; a later set replaces the
// earlier bytes.
std::map<std::pair<HWND, DWORD>, std::vector<std::uint8_t>> g_dwm_attributes;
std::map<HWND, MARGINS> g_frame_extensions;

// These values are tokens compared by identity, not descriptors. All three are nonzero, so a null
// handle does not pass for standard input.
HANDLE const kStdOut = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x1001));
HANDLE const kStdErr = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x1002));
HANDLE const kStdIn = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x1000));

}  // namespace

// The longest command line a process can be given on the desktop this layer
// stands in for; anything beyond it is cut off.
constexpr std::size_t kMaxCommandLine = 32767;

// The process's own arguments (NUL-separated in /proc) joined by blanks.
std::wstring ReadOwnCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string bytes;
  char c;
  while (bytes.size() < kMaxCommandLine && in.get(c)) bytes.push_back(c);
  while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  // Runs after the trailing NULs are gone, so the last argument gets no blank after it: "app",
  // NUL, "-v", NUL becomes "app -v".
  for (char& b : bytes) {
    if (b == '\0') b = ' ';
  }
  return vx::Utf8ToUtf16(bytes);
}

LPCWSTR GetCommandLineW() {
  std::lock_guard lock(g_system_mu);
  if (!g_command_line) g_command_line = ReadOwnCommandLine();
  // The pointer outlives the lock. Any setter or the reset replaces the string behind it, so
  // callers should not hold it across those calls.
  return g_command_line->c_str();
}

void SetProcessArguments(int argc, char** argv) {
  std::wstring line;
  for (int i = 0; i < argc; ++i) {
    if (!argv[i]) continue;
    // The blank goes in only once there is text, so the line does not start with one.
    if (!line.empty()) line += L' ';
    line += vx::Utf8ToUtf16(argv[i]);
  }
  // Conversion is finished by now, so the lock covers just the move.
  std::lock_guard lock(g_system_mu);
  g_command_line = std::move(line);
}

void SetCommandLineForTesting(std::wstring command_line) {
  std::lock_guard lock(g_system_mu);
  g_command_line = std::move(command_line);
}

void ResetCommandLineForTesting() {
  std::lock_guard lock(g_system_mu);
  // An unset optional differs from an empty string: after setting an empty line GetCommandLineW
  // returns it, after this reset it reads /proc again.
  g_command_line.reset();
}

void OutputDebugStringW(LPCWSTR text) {
  if (!text) return;
  std::string utf8 = vx::Utf16ToUtf8(text);
  // Held over both the record and the write, so calls from several threads appear in the same
  // order in each.
  std::lock_guard lock(g_system_mu);
  g_debug_output += text;
  std::fwrite(utf8.data(), 1, utf8.size(), stderr);
  std::fflush(stderr);
}

std::wstring DebugOutputForTesting() {
  std::lock_guard lock(g_system_mu);
  return g_debug_output;
}

void ClearDebugOutputForTesting() {
  std::lock_guard lock(g_system_mu);
  g_debug_output.clear();
}

HANDLE GetStdHandle(DWORD which) {
  std::lock_guard lock(g_system_mu);
  // Tested before the switch, so it also overrides the three valid ids.
  if (g_std_invalid) return INVALID_HANDLE_VALUE;
  switch (which) {
    case STD_INPUT_HANDLE:
      return kStdIn;
    case STD_OUTPUT_HANDLE:
      return kStdOut;
    case STD_ERROR_HANDLE:
      return kStdErr;
    default:
      return INVALID_HANDLE_VALUE;
  }
}

void SetStdHandleInvalidForTesting(bool invalid) {
  std::lock_guard lock(g_system_mu);
  g_std_invalid = invalid;
}

BOOL WriteFile(HANDLE file, const void* data, DWORD size, DWORD* written, void*) {
  // Standard input and unknown handles map to -1 and are refused below.
  int fd = file == kStdOut ? 1 : file == kStdErr ? 2 : -1;
  if (written) *written = 0;
  // Null data is accepted with size 0: the loop is skipped and the call succeeds with a count of
  // 0.
  if (fd < 0 || (!data && size)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  DWORD done = 0;
  // write may take part of the data. With size 10 and a first result of 4, the next round sends 6
  // bytes from offset 4.
  while (done < size) {
    ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) {
      // The caller learns how many bytes went out before the failure.
      if (written) *written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written) *written = done;
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE file) {
  if (file != kStdOut && file != kStdErr) return FALSE;
  // fsync reports EINVAL for descriptors that cannot be synchronised, such as terminals and pipes;
  // there is nothing to flush there, so that counts as success.
  return fsync(file == kStdOut ? 1 : 2) == 0 || errno == EINVAL ? TRUE : FALSE;
}

HRESULT SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
  // The create flag is masked off before the comparison: 0x801C and 0x001C both name the local
  // folder.
  if (!path || (folder & ~CSIDL_FLAG_CREATE) != CSIDL_LOCAL_APPDATA) return E_INVALIDARG;
  // Failures from here on leave an empty string instead of stale text.
  path[0] = 0;
  std::string dir;
  // A variable counts only when it holds an absolute path; an empty or relative XDG_DATA_HOME
  // falls through to HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') dir = xdg;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/') dir = std::string(home) + "/.local/share";
  else return E_FAIL;
  std::wstring wide = vx::Utf8ToUtf16(dir);
  // One unit is kept for the terminator, so the longest folder that fits has 259 units.
  if (wide.size() >= static_cast<std::size_t>(MAX_PATH)) return E_FAIL;
  std::copy(wide.begin(), wide.end(), path);
  path[wide.size()] = 0;
  return S_OK;
}

// ---- Libraries ----

namespace {
// A token that stands for the library; it is compared, not dereferenced.
HMODULE const kShcore = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(0x7A000));
}  // namespace

HMODULE LoadLibraryW(LPCWSTR name) {
  if (name && SameName(name, L"Shcore.dll")) return kShcore;
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  // The generic pointer type hides the signature, so the caller must cast it back to that of
  // GetDpiForMonitor before calling.
  if (module == kShcore && name && std::strcmp(name, "GetDpiForMonitor") == 0)
    return reinterpret_cast<FARPROC>(&GetDpiForMonitor);
  SetLastError(ERROR_PROC_NOT_FOUND);
  return nullptr;
}

BOOL FreeLibrary(HMODULE module) { return module == kShcore ? TRUE : FALSE; }

// ---- COM apartments ----

HRESULT CoInitializeEx(void*, DWORD flags) {
  ThreadQueue& q = CurrentQueue();
  Lock lock(Sys().mu);
  // Just the apartment bit decides the mode. Flags 0x6 (apartment plus no OLE1 DDE) give mode 0x2
  // and so match a plain 0x2.
  DWORD mode = flags & COINIT_APARTMENTTHREADED;
  // A refused call leaves the count alone and must not be paired with CoUninitialize. Once the
  // count is back to 0, another mode is accepted.
  if (q.com_count > 0 && q.com_mode != mode) return RPC_E_CHANGED_MODE;
  q.com_mode = mode;
  return q.com_count++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  ThreadQueue& q = CurrentQueue();
  Lock lock(Sys().mu);
  if (q.com_count > 0) --q.com_count;
}

HRESULT OleInitialize(void*) {
  // Each successful OleInitialize also holds one COM count, which OleUninitialize gives back. On a
  // multithreaded thread this fails and the OLE count stays unchanged.
  HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(hr)) return hr;
  ThreadQueue& q = CurrentQueue();
  Lock lock(Sys().mu);
  return q.ole_count++ == 0 ? S_OK : S_FALSE;
}

void OleUninitialize() {
  ThreadQueue& q = CurrentQueue();
  {
    // The inner scope releases the lock before CoUninitialize takes it again.
    Lock lock(Sys().mu);
    // A surplus call stops here, so it cannot take away a COM count that a plain CoInitializeEx
    // added.
    if (q.ole_count == 0) return;
    --q.ole_count;
  }
  CoUninitialize();
}

int ComInitCountForTesting() {
  ThreadQueue& q = CurrentQueue();
  Lock lock(Sys().mu);
  return q.com_count;
}

int OleInitCountForTesting() {
  ThreadQueue& q = CurrentQueue();
  Lock lock(Sys().mu);
  return q.ole_count;
}

// ---- Desktop-window attributes ----

HRESULT DwmSetWindowAttribute(HWND hwnd, DWORD attribute, const void* data, DWORD size) {
  if (!IsWindow(hwnd)) return E_HANDLE;
  if (!data || size == 0 || size > 64) return E_INVALIDARG;
  {
    std::lock_guard lock(g_system_mu);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    g_dwm_attributes[{hwnd, attribute}] = std::vector<std::uint8_t>(bytes, bytes + size);
  }
  // The display shows the frame's dark mode where it can.
  if (attribute == DWMWA_USE_IMMERSIVE_DARK_MODE) {
    // The bytes are stored and g_system_mu is released by now, so a backend that asks for the
    // attribute in WindowChanged sees the new value without deadlock.
    detail::Lock lock(detail::Sys().mu);
    if (detail::Sys().backend) detail::Sys().backend->WindowChanged(hwnd, WindowChange::FrameTheme);
  }
  return S_OK;
}

HRESULT DwmExtendFrameIntoClientArea(HWND hwnd, const MARGINS* margins) {
  if (!IsWindow(hwnd)) return E_HANDLE;
  if (!margins) return E_INVALIDARG;
  std::lock_guard lock(g_system_mu);
  g_frame_extensions[hwnd] = *margins;
  return S_OK;
}

bool DwmAttributeForTesting(HWND hwnd, DWORD attribute, DWORD* value) {
  return detail::DwmAttributeValue(hwnd, attribute, value);
}

bool detail::DwmAttributeValue(HWND hwnd, DWORD attribute, DWORD* value) {
  std::lock_guard lock(g_system_mu);
  auto it = g_dwm_attributes.find({hwnd, attribute});
  // The size test keeps the 4-byte copy below from reading past a shorter value; on failure *value
  // is left untouched.
  if (it == g_dwm_attributes.end() || it->second.size() != 4 || !value) return false;
  std::memcpy(value, it->second.data(), 4);
  return true;
}

bool DwmFrameExtensionForTesting(HWND hwnd, MARGINS* margins) {
  std::lock_guard lock(g_system_mu);
  auto it = g_frame_extensions.find(hwnd);
  if (it == g_frame_extensions.end() || !margins) return false;
  *margins = it->second;
  return true;
}

// ---- Standard handles as file descriptors ----

int FileDescriptorOfHandle(HANDLE handle) {
  // Unlike WriteFile, this also maps standard input.
  if (handle == kStdIn) return 0;
  if (handle == kStdOut) return 1;
  if (handle == kStdErr) return 2;
  return -1;
}

}  // namespace win32
