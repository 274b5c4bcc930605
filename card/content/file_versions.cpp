#include "card/content/file_versions.h"

#include <sys/stat.h>

#include <functional>

#include "card/content/content_files.h"
#include "card/content/player_files.h"

namespace tb {

FileVersion VersionAt(const std::string& path) {
  struct stat info {};
  FileVersion version;
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return version;
  version.present = true;
  version.device = static_cast<std::uint64_t>(info.st_dev);
  version.inode = static_cast<std::uint64_t>(info.st_ino);
  version.size = static_cast<std::int64_t>(info.st_size);
  version.modified_seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  version.modified_nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  return version;
}

namespace {

// The hash of the text at `path`; 0 when it cannot be read.
std::size_t HashOfText(const std::string& path) {
  std::string text;
  return ReadTextFile(path, text) ? std::hash<std::string>{}(text) : 0;
}

}  // namespace

void PlayerFileVersions::Note(const std::string& path, bool written) {
  const FileVersion version = VersionAt(path);
  known_[path] = Known{version, version.present ? HashOfText(path) : 0, written};
}

void PlayerFileVersions::NoteRead(const std::string& path) { Note(path, false); }

void PlayerFileVersions::NoteWritten(const std::string& path) { Note(path, true); }

bool PlayerFileVersions::ChangedOutside(const std::string& path) {
  const auto known = known_.find(path);
  if (known == known_.end()) return false;
  const FileVersion now = VersionAt(path);
  if (!now.present || now == known->second.version) return false;
  if (known->second.version.present && HashOfText(path) == known->second.bytes_hash) {
    known->second.version = now;  // the same bytes under another identity
    return false;
  }
  return true;
}

GuardedSave PlayerFileVersions::Save(const std::string& path, const std::string& text) {
  GuardedSave save;
  const bool changed = ChangedOutside(path);
  const auto known = known_.find(path);
  const FileVersion now = VersionAt(path);
  const bool noted = known != known_.end();
  if (changed) {
    save.other_kept_as = KeepAside(path, kKeptSuffix, &save.keep_error);
  }
  // The file already holds exactly these bytes of the run's own (a close
  // saves the same record twice): the ".bak" keeps the version before them.
  const bool same_again = noted && !changed && now.present && known->second.written &&
                          known->second.bytes_hash == std::hash<std::string>{}(text);
  save.written = WriteFileAtomically(path, text, &save.error, same_again ? BackupCopy::Leave : BackupCopy::Refresh);
  if (save.written) {
    known_[path] = Known{VersionAt(path), std::hash<std::string>{}(text), true};
  } else if (!save.other_kept_as.empty()) {
    // The other version went aside: nothing of the game's stands there now.
    known_[path] = Known{VersionAt(path), 0, false};
  }
  return save;
}

}  // namespace tb
