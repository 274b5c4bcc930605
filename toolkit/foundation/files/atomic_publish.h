// Atomic file publishing: replacing a file so that readers see the old or the
// complete new content, never a partial file, and two writers of one target
// (threads of this process, or other processes of this user) never
// interleave.
//
// A publish claims the target in a process-wide registry, captures the
// target's identity, lets the caller's writer fill a temporary sibling, takes
// a cross-process lock (an flock on a file in the user's private runtime
// folder), checks that the target is unchanged and renames the temporary over
// it. Durable replace is write, fsync, rename, fsync of the folder, done by
// the shared write path of base/atomic_file.h; this layer adds the claim, the
// lock, the re-check and the sibling names. No function here throws for
// file-system failures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace vx {
struct FileResult;
}  // namespace vx

namespace vx::platform {

// Fills the file at the given temporary path with the complete content and
// closes it; false (or an exception) means failure.
using PublishWriter = std::function<bool(const std::filesystem::path&)>;

enum class PublishStatus {
  Published,         // the target now holds the new content
  InvalidArguments,  // empty target, empty writer, or no usable temporary path
  TargetUnreadable,  // the target's state could not be read before writing, or it is no regular file
  WriterFailed,      // the writer returned false or threw
  Busy,              // another call of this process, or another process, holds the target
  TargetChanged,     // the target changed between the first capture and the move
  ReplaceFailed,     // flushing the temporary or moving it over the target failed
};

// A file's identity from stat: device, inode, size and times. A folder has
// no identity (ok false).
struct FileIdentity {
  std::uint64_t volumeSerial = 0;  // st_dev
  std::uint64_t size = 0;
  std::wstring fileId;             // 16 bytes (inode, little-endian, then zeros) as 32 lowercase hex digits
  std::int64_t lastWriteTime = 0;  // modification time, 100 ns units since 1970
  std::int64_t changeTime = 0;     // status change time, same units
  bool ok = false;
};

struct FileState {
  bool ok = false;      // the state could be determined
  bool exists = false;
  std::uint64_t volumeSerial = 0;
  std::uint64_t size = 0;
  std::wstring fileId;
  std::int64_t lastWriteTime = 0;
  std::int64_t changeTime = 0;
  bool identityOk = false;
};

// Scoped claim of a target in the process-wide registry. `claimed` is false
// when another call of this process holds the same key.
class PublishClaim {
 public:
  explicit PublishClaim(const std::filesystem::path& target);
  ~PublishClaim();
  PublishClaim(const PublishClaim&) = delete;
  PublishClaim& operator=(const PublishClaim&) = delete;

  std::uint64_t key = 0;
  bool claimed = false;
};

// Scoped cross-process lock of a target: an exclusive flock on the lock file
// of the target's key. Released and closed on destruction.
class PublishLock {
 public:
  PublishLock() = default;
  PublishLock(int fd, bool acquired) : acquired(acquired), fd(fd) {}
  ~PublishLock();
  PublishLock(PublishLock&& other) noexcept;
  PublishLock& operator=(PublishLock&& other) noexcept;
  PublishLock(const PublishLock&) = delete;
  PublishLock& operator=(const PublishLock&) = delete;

  bool acquired = false;
  int fd = -1;  // -1 when no lock file is open
};

// The publish protocol; see PublishStatus. The writer runs before the lock is
// taken; the lock covers only the re-check and the move. A missing parent
// folder is not created (the writer then fails). Only a regular file is
// replaced: anything else at the target (a folder, a link, a FIFO, a device)
// gives TargetUnreadable before the writer runs. When `file_failure` is not
// null it receives the write path's result of a TargetUnreadable or
// ReplaceFailed (what stands in the way, or the errno), else stays ok.
PublishStatus PublishFileAtomically(const std::filesystem::path& target, const PublishWriter& writer,
                                    FileResult* file_failure = nullptr);
bool PublishFile(const std::filesystem::path& target, const PublishWriter& writer);
// Publishes a durable copy of `source` (creating missing folders of the
// temporary's path).
bool CopyFileAtomically(const std::filesystem::path& source, const std::filesystem::path& target);

// For a temporary the caller has written and closed: flushes it; when the
// target already holds the same bytes removes it and succeeds without touching
// anything; otherwise copies an existing target to `backup` (whole, through
// vx::WriterTemporary(backup)) and moves the temporary over the target. Every
// failure removes the temporary. Takes no claim and no lock.
bool CommitTempFile(const std::filesystem::path& temporary, const std::filesystem::path& target,
                    const std::filesystem::path& backup);

// Creates missing parent folders of `target`, copies `source` over it (never
// through a link at `target`) and forces the copy to disk.
bool CopyFileDurably(const std::filesystem::path& source, const std::filesystem::path& target);
// Flushes the temporary and renames it over the target (never over a
// folder), then syncs the target's folder. A failure removes the temporary.
bool MoveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& target);
// fsync of a regular file; false for anything that is not one, a link
// included.
bool FlushFileToDisk(const std::filesystem::path& path);
// True when the path was removed or is absent afterwards.
bool RemoveIfPresent(const std::filesystem::path& path);
bool SameFileContents(const std::filesystem::path& a, const std::filesystem::path& b);

// settings.json -> settings.tmp-T.json, notes -> notes.tmp-T (T the process
// token); empty for an empty target.
std::filesystem::path TempSiblingPath(const std::filesystem::path& target);
// settings.json -> settings.json.bak
std::filesystem::path BackupPath(const std::filesystem::path& target);
// The path's text followed by `suffix`, no separator in between.
std::filesystem::path AppendToFileName(const std::filesystem::path& path, std::wstring_view suffix);
// parent / (stem + infix + extension) when there is an extension, else the
// path's text followed by the infix.
std::filesystem::path InsertBeforeExtension(const std::filesystem::path& path, std::wstring_view infix);

// A 64-bit hash of the target's canonical form, equal for every written form
// of the same file ("." and ".." elements, symbolic links). Case is kept: two
// names that differ only in case are two files here.
std::uint64_t PublishPathKey(const std::filesystem::path& target);
PublishLock AcquirePublishLock(const std::filesystem::path& target);
// 8 lowercase hexadecimal digits, fixed for the life of the process.
const std::wstring& ProcessToken();

FileState CaptureFileState(const std::filesystem::path& path);
bool SameFileState(const FileState& a, const FileState& b);
FileIdentity FileIdentityDigest(const std::filesystem::path& path);

// True when `candidate` is a temporary sibling of `target` of any process:
// same folder, stem + ".tmp-" + lowercase hex digits + extension.
bool IsTempSiblingOf(const std::filesystem::path& candidate, const std::filesystem::path& target);
// Removes every regular file beside the target that IsTempSiblingOf it;
// returns how many are gone.
std::uint64_t RemoveStaleTempSiblings(const std::filesystem::path& target);
// Rewrites `target` from `source` through target + ".recovery-T.tmp".
bool RestoreFileFrom(const std::filesystem::path& source, const std::filesystem::path& target);

}  // namespace vx::platform
