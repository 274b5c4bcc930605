#include "card/content/file_versions.h"

#include <sys/stat.h>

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

void PlayerFileVersions::NoteRead(const std::string& path) { known_[path] = Known{VersionAt(path), false}; }

void PlayerFileVersions::NoteWritten(const std::string& path) { known_[path] = Known{VersionAt(path), true}; }

bool PlayerFileVersions::ChangedOutside(const std::string& path) const {
  const auto known = known_.find(path);
  if (known == known_.end()) return false;
  const FileVersion now = VersionAt(path);
  return now.present && now != known->second.version;
}

GuardedSave PlayerFileVersions::Save(const std::string& path, const std::string& text) {
  GuardedSave save;
  const auto known = known_.find(path);
  const FileVersion now = VersionAt(path);
  const bool noted = known != known_.end();
  const bool changed = noted && now.present && now != known->second.version;
  if (changed) {
    save.other_kept_as = KeepAside(path, kKeptSuffix, &save.keep_error);
  }
  // The version standing is the run's own: the ".bak" keeps the one before.
  const bool own = noted && !changed && now.present && known->second.written;
  save.written = WriteFileAtomically(path, text, &save.error, own ? BackupCopy::Leave : BackupCopy::Refresh);
  if (save.written) {
    NoteWritten(path);
  } else if (!save.other_kept_as.empty()) {
    // The other version went aside: nothing of the game's stands there now.
    known_[path] = Known{VersionAt(path), false};
  }
  return save;
}

}  // namespace tb
