// User folders from the environment and the user's "user-dirs.dirs".
#include "toolkit/foundation/files/user_folders.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/utf.h"

namespace vx::platform {
namespace {

namespace fs = std::filesystem;

// The file is a few lines; anything longer than this is not read past.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

std::string EnvOrEmpty(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// The value of `XDG_<key>_DIR="..."` in user-dirs.dirs: "$HOME/..." or an
// absolute path, with backslash escapes; empty when the line is missing or
// has another form.
std::string UserDirsEntry(const std::string& home, std::string_view key) {
  std::string config = EnvOrEmpty("XDG_CONFIG_HOME");
  if (config.empty() || config[0] != '/') config = home + "/.config";
  std::ifstream in(fs::path(config) / "user-dirs.dirs", std::ios::binary);
  if (!in) return {};
  const std::string wanted = "XDG_" + std::string(key) + "_DIR=\"";
  std::string line;
  std::size_t read = 0;
  std::string found;
  while (read < kMaxUserDirsBytes && std::getline(in, line)) {
    read += line.size() + 1;
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, wanted.size(), wanted) != 0) continue;
    std::string value;
    bool closed = false;
    for (std::size_t i = start + wanted.size(); i < line.size(); ++i) {
      if (line[i] == '\\' && i + 1 < line.size()) {
        value.push_back(line[++i]);
      } else if (line[i] == '"') {
        closed = true;
        break;
      } else {
        value.push_back(line[i]);
      }
    }
    if (!closed) continue;
    if (value == "$HOME") {
      found = home;
    } else if (value.rfind("$HOME/", 0) == 0) {
      found = home + value.substr(5);
    } else if (!value.empty() && value[0] == '/') {
      found = value;
    }
    // A later line of the same key wins, as the shell would read it.
  }
  return found;
}

std::wstring UserDir(std::string_view key, const char* fallback_name) {
  const std::string home = EnvOrEmpty("HOME");
  if (home.empty()) return {};
  const std::string entry = UserDirsEntry(home, key);
  if (!entry.empty()) return Utf8ToUtf16(entry);
  return PathToUtf16(fs::path(home) / fallback_name);
}

}  // namespace

std::wstring UserProfileFolder() { return Utf8ToUtf16(EnvOrEmpty("HOME")); }
std::wstring DesktopFolder() { return UserDir("DESKTOP", "Desktop"); }
std::wstring DocumentsFolder() { return UserDir("DOCUMENTS", "Documents"); }
std::wstring VideosFolder() { return UserDir("VIDEOS", "Videos"); }

}  // namespace vx::platform
