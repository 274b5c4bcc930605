#include "card/content/content_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "base/file_descriptor.h"
#include "card/json/json.h"

namespace tb {

namespace fs = std::filesystem;

namespace {

// True when `key` is "missions/" followed by a path that stays inside it.
bool IsMissionsKey(const std::string& key) {
  if (key.rfind("missions/", 0) != 0) return false;
  for (const fs::path& part : fs::path(key)) {
    if (part == "..") return false;
  }
  return true;
}

}  // namespace

ContentFiles ContentFilesFromTable(const EmbeddedContent* table, std::uint64_t count) {
  ContentFiles files;
  for (std::uint64_t i = 0; i < count; ++i) {
    files[table[i].path] = std::string(table[i].text, table[i].length);
  }
  return files;
}

ContentFiles EmbeddedContentFiles() { return ContentFilesFromTable(kEmbeddedContent, kEmbeddedContentCount); }

ContentFiles GameContentFiles(std::string* ignored) {
  if (ignored != nullptr) ignored->clear();
  const char* folder = std::getenv(kContentFolderVariable);
  if (folder != nullptr && *folder != '\0') {
    ContentFiles files;
    std::string error;
    if (ReadContentFolder(folder, files, error)) {
      // Without its campaign a folder holds no ticket to play.
      if (FindContent(files, kCampaignFile) != nullptr) return files;
      error = "no " + std::string(kCampaignFile) + " under " + folder;
    }
    if (ignored != nullptr) {
      *ignored = std::string(kContentFolderVariable) + " folder " + folder + " is ignored: " + error;
    }
  }
  return EmbeddedContentFiles();
}

bool ReadTextFile(const std::string& path, std::string& out) {
  // Non-blocking open: a FIFO at the path must not stall the game; it is then
  // refused below as not a regular file.
  const vx::FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!file.ok()) return false;
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > kMaxTextFileBytes) return false;

  std::string text;
  text.reserve(static_cast<std::size_t>(info.st_size));
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    // The file may grow while it is read: the cap holds for what is read.
    if (text.size() + static_cast<std::size_t>(got) > kMaxTextFileBytes) return false;
    text.append(buffer, static_cast<std::size_t>(got));
  }
  out = std::move(text);
  return true;
}

bool ReadContentFolder(const std::string& root, ContentFiles& files, std::string& error) {
  std::error_code ec;
  const fs::path missions = fs::path(root) / "missions";
  if (!fs::is_directory(missions, ec)) {
    error = "no missions folder under " + root;
    return false;
  }
  const fs::path canonical_root = fs::weakly_canonical(fs::path(root), ec);
  if (ec) return true;  // the walk cannot start: nothing gathered

  fs::recursive_directory_iterator walk(missions, fs::directory_options::none, ec);
  std::size_t entries = 0;
  std::size_t read = 0;
  std::size_t bytes = 0;
  for (; !ec && walk != fs::recursive_directory_iterator(); walk.increment(ec)) {
    if (++entries > kMaxContentFolderEntries) {
      error = "too many files under " + root;
      return false;
    }
    const fs::directory_entry& entry = *walk;
    std::error_code type_ec;
    // A file whose type cannot be determined is skipped.
    if (!entry.is_regular_file(type_ec) || type_ec) continue;
    const fs::path extension = entry.path().extension();
    if (extension != ".json" && extension != ".lc1") continue;

    // The key is the file's resolved path relative to the root; a file that
    // resolves outside the missions folder (a link leading elsewhere) is
    // skipped, so a content folder never reads beyond itself.
    std::error_code key_ec;
    const fs::path resolved = fs::weakly_canonical(entry.path(), key_ec);
    if (key_ec) continue;
    const std::string key = resolved.lexically_relative(canonical_root).generic_string();
    if (!IsMissionsKey(key)) continue;

    if (++read > kMaxContentFiles) {
      error = "too many files under " + root;
      return false;
    }
    std::string text;
    if (!ReadTextFile(entry.path().string(), text)) {
      error = "cannot read " + entry.path().string();
      return false;
    }
    bytes += text.size();
    if (bytes > kMaxContentBytes) {
      error = "too much content under " + root;
      return false;
    }
    files[key] = std::move(text);
  }
  return true;
}

const std::string* FindContent(const ContentFiles& files, std::string_view path) {
  const auto found = files.find(path);
  return found == files.end() ? nullptr : &found->second;
}

bool ReadContentJson(const ContentFiles& files, std::string_view path, JsonValue& out, std::string& error) {
  const std::string* text = FindContent(files, path);
  if (text == nullptr) {
    error = std::string(path) + " is missing";
    return false;
  }
  JsonError parse_error;
  JsonValue value;
  if (!JsonValue::Parse(*text, value, &parse_error)) {
    error = std::string(path) + ":" + std::to_string(parse_error.line) + ":" + std::to_string(parse_error.column) +
            ": " + parse_error.message;
    return false;
  }
  out = std::move(value);
  return true;
}

}  // namespace tb
