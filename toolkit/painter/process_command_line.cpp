// The process command line, read from /proc/self/cmdline (arguments separated
// by NUL bytes) and joined with single blanks.
#include "toolkit/painter/process_command_line.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "toolkit/foundation/base/utf.h"

namespace vx::ui::detail {
namespace {

// The longest command line a process can be given on the platforms this
// toolkit came from; anything beyond it is cut off.
constexpr std::size_t kMaxCommandLine = 32767;

std::mutex& OverrideLock() {
  static std::mutex lock;
  return lock;
}

std::optional<std::wstring>& Override() {
  static std::optional<std::wstring> value;
  return value;
}

}  // namespace

std::wstring ProcessCommandLine() {
  {
    std::lock_guard guard(OverrideLock());
    if (Override()) return *Override();
  }
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string bytes;
  char c;
  while (bytes.size() < kMaxCommandLine && in.get(c)) bytes.push_back(c);
  while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  for (char& b : bytes) {
    if (b == '\0') b = ' ';
  }
  return vx::Utf8ToUtf16(bytes);
}

void SetProcessCommandLineForTesting(std::optional<std::wstring> command_line) {
  std::lock_guard guard(OverrideLock());
  Override() = std::move(command_line);
}

}  // namespace vx::ui::detail
