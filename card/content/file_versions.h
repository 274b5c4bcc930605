// The versions of the player's files that a run last read or wrote, so that
// a save never replaces a version another program put there without keeping
// it, and never pushes the version that stood before the run out of the
// ".bak" copy with one the run wrote itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tb {

// One version of a file: its device, inode, size and modification time.
// `present` is false when no regular file stands at the path.
struct FileVersion {
  bool present = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modified_seconds = 0;
  std::int64_t modified_nanoseconds = 0;
  bool operator==(const FileVersion&) const = default;
};

// The version at `path` now (the last link not followed).
FileVersion VersionAt(const std::string& path);

// The name another program's version is kept under when a save finds it in
// place of the one the game read or wrote: the file's name + ".kept"
// ("progress.json.kept"), numbered as KeepUnreadableAside numbers.
inline constexpr std::string_view kKeptSuffix = ".kept";

// How a save through PlayerFileVersions went.
struct GuardedSave {
  bool written = false;
  std::string error;          // why the write failed, in words (WriteFileAtomically)
  std::string other_kept_as;  // another program's version, kept aside before the write
  std::string keep_error;     // ... or why it could not be (it is then the ".bak" copy)
};

class PlayerFileVersions {
 public:
  // Notes the version standing at `path` as the one the game read (none when
  // nothing stands there).
  void NoteRead(const std::string& path);
  // Whether a regular file stands at `path` that is not the version the game
  // last read or wrote there; false for a path never noted. A file with the
  // same bytes (a restore, a copy, a sync tool writing it again) is the same
  // version, and its identity is noted in place of the old one.
  bool ChangedOutside(const std::string& path);
  // Writes `text` to `path` (WriteFileAtomically). A regular file there that
  // is not the version last read or written (another program's, by the rule
  // of ChangedOutside) is first kept aside as path + kKeptSuffix. The ".bak" copy is refreshed only
  // from a version this run did not write: a second save keeps the version
  // that stood before the run's first save of the file in the ".bak".
  GuardedSave Save(const std::string& path, const std::string& text);
  // Notes what stands at `path` as the game's own version (for a version
  // written by other means, or one another program wrote and the game took
  // as its own).
  void NoteWritten(const std::string& path);

 private:
  struct Known {
    FileVersion version;
    std::size_t bytes_hash = 0;  // of the version's text
    bool written = false;        // the version is one this run wrote
  };
  // Notes what stands at `path` with the hash of its text.
  void Note(const std::string& path, bool written);
  std::map<std::string, Known> known_;
};

}  // namespace tb
