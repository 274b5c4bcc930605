// Durable atomic file writes: the new content goes into a temporary sibling
// (created without following a link, written in full, synced to disk and
// closed with the close checked), the previous version is kept as a backup
// copy where the caller asks for one (itself written whole through a synced
// temporary of its own), the temporary is renamed over the target and the
// folder is synced. A crash at any point leaves the old or the new content
// at the target, never a mix. A failure says which step failed and keeps the
// errno of the call that failed; the temporary is removed after a failure
// unless the caller asks to keep it. A failed rename never deletes the
// target. Nothing here throws for file-system failures, and nothing takes a
// lock: each process writes through temporaries of its own
// (WriterTemporary), so two processes that write one target at once never
// write into or rename away each other's temporary, and the last rename
// wins; callers that must not lose the other's version serialise
// themselves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vx {

// Which step of a file operation failed.
enum class FileFailure : std::uint8_t {
  None,
  SourceUnreadable,  // the file to copy is missing, unreadable or not a regular file
  CannotOpen,        // the file to write could not be created or opened
  CannotFinish,      // writing, syncing or closing the file to write failed
  CannotBackUp,      // a required backup copy of the previous version could not be made
  CannotReplace,     // the temporary could not be synced or renamed over the target
};

// What stands at a path, the last link not followed.
enum class FileKind : std::uint8_t { Missing, Regular, Folder, Link, Fifo, Device, Socket };

struct FileResult {
  FileFailure failure = FileFailure::None;
  int error = 0;  // the errno of the call that failed; 0 on success
  // With CannotReplace: what stands at the target when it is no regular file
  // (error is then EISDIR for a folder, ELOOP for a link, else EINVAL); with
  // CannotOpen: what stands at the file to write when it is no regular file;
  // Missing otherwise.
  FileKind in_the_way = FileKind::Missing;
  bool ok() const { return failure == FileFailure::None; }
};

// "a folder", "a symbolic link", "a FIFO", "a device" or "a socket"; "a
// regular file" and "nothing" for the other two.
const char* FileKindName(FileKind kind);

// Why a failed result failed, in words: "it is a FIFO, not a regular file"
// when something other than a regular file stands at the target, else the
// text of its errno ("unknown cause" without one).
std::string FailureCause(const FileResult& result);

// Whether a write may replace `target`: ok when nothing or a regular file
// stands there; otherwise CannotReplace with the kind in the way (or the
// errno of an lstat that failed for another reason than a missing file).
FileResult CheckReplaceable(const std::filesystem::path& target);

// The steps of an atomic write, in the order they are taken; the two about
// the backup copy are skipped when no copy is made.
enum class AtomicFileStep : std::uint8_t {
  TemporaryOpened = 0,   // the temporary created empty
  TemporaryWritten = 1,  // the content written into it
  TemporarySynced = 2,   // ... and synced to disk
  TemporaryClosed = 3,   // ... and closed
  BackupWritten = 4,     // the previous version copied to the backup's temporary, synced and closed
  BackupReplaced = 5,    // ... and renamed over the backup
  Replaced = 6,          // the temporary renamed over the target
  FolderSynced = 7,      // the folder synced: the write is complete
};

// Told of each step as it completes (for tests that stop a write part-way).
using AtomicFileObserver = void (*)(AtomicFileStep step);

enum class BackupRule : std::uint8_t {
  None,        // the previous version is not kept
  IfPossible,  // kept when it can be; a copy that fails is skipped
  Required,    // a copy that fails fails the write with CannotBackUp
};

// What becomes of a whole, synced temporary when it cannot replace the target.
enum class FailedTemporary : std::uint8_t { Remove, Keep };

struct AtomicFileOptions {
  std::filesystem::path temporary;  // the sibling that receives the content; required
  std::filesystem::path backup;     // where the previous version goes, unless backup_rule is None
  BackupRule backup_rule = BackupRule::None;
  FailedTemporary failed_temporary = FailedTemporary::Remove;
  AtomicFileObserver observer = nullptr;
};

// Writes `bytes` to `options.temporary` (WriteFileSynced) and commits it over
// `target` (CommitFile). CannotOpen and CannotFinish concern the temporary;
// the target is then untouched.
FileResult WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                               const AtomicFileOptions& options);

// For a temporary that is already written and closed: syncs it, keeps the
// previous target as the backup by the options' rule, renames the temporary
// over the target and syncs the folder. Only a regular file at the target is
// replaced: a folder, a link, a FIFO, a device or a socket there is left as
// it is and answers CannotReplace (CheckReplaceable) before any backup. Every failure
// is CannotReplace (or CannotBackUp) and removes the temporary unless
// `options.failed_temporary` is Keep and the temporary is whole.
FileResult CommitFile(const std::filesystem::path& temporary, const std::filesystem::path& target,
                      const AtomicFileOptions& options);

// Creates or truncates `path`, never through a link at it and never waiting
// on a FIFO there (only a regular file is written), writes all of
// `bytes`, syncs the file and closes it, checking the close. A file that was
// opened but not finished is removed again, so that a full disk gets its
// space back. Steps TemporaryOpened to TemporaryClosed go to `observer`.
FileResult WriteFileSynced(const std::filesystem::path& path, std::string_view bytes,
                           AtomicFileObserver observer = nullptr);

// The same with the content of the regular file `source` (a link at the
// source is followed); a new destination takes the source's permission bits.
// SourceUnreadable when the source cannot be read or is the destination
// itself.
FileResult CopyFileSynced(const std::filesystem::path& source, const std::filesystem::path& destination);

// The temporary sibling through which this process writes `path`: path +
// "." + a token of eight lowercase hexadecimal digits + ".tmp"
// ("progress.json.5f3a09c2.tmp"). The token is drawn at random once per
// process (again in a forked child), so two processes never share a
// temporary, and one process reuses its own.
std::filesystem::path WriterTemporary(const std::filesystem::path& path);

// Copies the regular file `source` to `backup` as a whole version, through
// WriterTemporary(backup) (CopyFileSynced) renamed over `backup`: a copy that
// cannot be finished leaves the older backup as it was. SourceUnreadable
// (ENOENT) when there is no source. Reports BackupWritten and BackupReplaced.
FileResult KeepBackupCopy(const std::filesystem::path& source, const std::filesystem::path& backup,
                          AtomicFileObserver observer = nullptr);

// fsync of the regular file at `path`, opened without following a link;
// CannotFinish for anything else (EINVAL when it is no regular file).
FileResult SyncFile(const std::filesystem::path& path);

// fsync of the folder that holds `path` ("." for a bare name), so that a
// rename in it survives a crash.
FileResult SyncParentFolder(const std::filesystem::path& path);

}  // namespace vx
