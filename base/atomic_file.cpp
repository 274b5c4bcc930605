// The durable atomic write: synced temporaries, whole backup copies, rename
// over the target and the folder sync.
#include "base/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "base/file_descriptor.h"

namespace vx {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyChunk = 64 * 1024;

FileResult Failed(FileFailure failure, int error) { return {.failure = failure, .error = error}; }

void Report(AtomicFileObserver observer, AtomicFileStep step) {
  if (observer != nullptr) observer(step);
}

FileKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::Regular;
  if (S_ISDIR(mode)) return FileKind::Folder;
  if (S_ISLNK(mode)) return FileKind::Link;
  if (S_ISFIFO(mode)) return FileKind::Fifo;
  if (S_ISSOCK(mode)) return FileKind::Socket;
  return FileKind::Device;
}

// The file to write: created or truncated, never through a link at `path`,
// and only a regular file. The open does not wait: a FIFO without a reader
// would hold it until another program opened one. -1 on failure, with
// CannotOpen, the errno and, when something other than a regular file stands
// at `path`, its kind in `failure`.
int OpenForWriting(const fs::path& path, mode_t mode, FileResult& failure) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, mode);
  struct stat info {};
  if (fd < 0) {
    failure = Failed(FileFailure::CannotOpen, errno);
    if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) failure.in_the_way = KindOf(info.st_mode);
    return -1;
  }
  if (::fstat(fd, &info) != 0) {
    failure = Failed(FileFailure::CannotOpen, errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    // A FIFO with a reader, or a device: left as it is.
    failure = {.failure = FileFailure::CannotOpen, .error = EINVAL, .in_the_way = KindOf(info.st_mode)};
    ::close(fd);
    return -1;
  }
  // Writes to the regular file may block as usual.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// Syncs and closes a file opened by OpenForWriting once its content is in;
// on failure removes it and says why.
FileResult FinishWriting(FileDescriptor& file, const fs::path& path, bool written, AtomicFileObserver observer) {
  int error = written ? 0 : errno;
  if (written) Report(observer, AtomicFileStep::TemporaryWritten);
  bool finished = written && ::fsync(file.get()) == 0;
  if (written && !finished) error = errno;
  if (finished) Report(observer, AtomicFileStep::TemporarySynced);
  if (!file.Close() && finished) {
    error = errno;
    finished = false;
  }
  if (!finished) {
    ::unlink(path.c_str());
    return Failed(FileFailure::CannotFinish, error);
  }
  Report(observer, AtomicFileStep::TemporaryClosed);
  return {};
}

// Copies everything that can be read from `from` into `to`.
bool CopyContent(int from, int to) {
  char buffer[kCopyChunk];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(to, buffer, static_cast<std::size_t>(got))) return false;
  }
}

// CommitFile after the temporary is known to be synced.
FileResult CommitSynced(const fs::path& temporary, const fs::path& target, const AtomicFileOptions& options) {
  const auto fail = [&](FileFailure failure, int error, FailedTemporary keep) {
    if (keep == FailedTemporary::Remove) ::unlink(temporary.c_str());
    return Failed(failure, error);
  };
  // Only a regular file is replaced: the rename would put the new file in
  // place of a device node, a FIFO or a link, and the backup copy would read
  // through them first.
  const FileResult replaceable = CheckReplaceable(target);
  if (!replaceable.ok()) {
    if (options.failed_temporary == FailedTemporary::Remove) ::unlink(temporary.c_str());
    return replaceable;
  }

  // The previous version is copied, not moved, so the target stays in place
  // until the rename replaces it in one step.
  if (options.backup_rule != BackupRule::None) {
    assert(!options.backup.empty());
    const FileResult backup = KeepBackupCopy(target, options.backup, options.observer);
    const bool backed_up = backup.ok();
    const bool nothing_to_keep = backup.failure == FileFailure::SourceUnreadable && backup.error == ENOENT;
    if (!backed_up && !nothing_to_keep && options.backup_rule == BackupRule::Required) {
      return fail(FileFailure::CannotBackUp, backup.error, FailedTemporary::Remove);
    }
  }

  // A rename that fails leaves the target as it stood: its backup copy may
  // be no newer than what another writer has put there meanwhile.
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    return fail(FileFailure::CannotReplace, errno, options.failed_temporary);
  }
  Report(options.observer, AtomicFileStep::Replaced);
  // The rename is done; a folder that cannot be synced leaves it perhaps not
  // yet durable, which no caller can mend.
  SyncParentFolder(target);
  Report(options.observer, AtomicFileStep::FolderSynced);
  return {};
}

}  // namespace

const char* FileKindName(FileKind kind) {
  switch (kind) {
    case FileKind::Missing: return "nothing";
    case FileKind::Regular: return "a regular file";
    case FileKind::Folder: return "a folder";
    case FileKind::Link: return "a symbolic link";
    case FileKind::Fifo: return "a FIFO";
    case FileKind::Device: return "a device";
    case FileKind::Socket: return "a socket";
  }
  return "nothing";
}

std::string FailureCause(const FileResult& result) {
  if (result.in_the_way != FileKind::Missing && result.in_the_way != FileKind::Regular) {
    return std::string("it is ") + FileKindName(result.in_the_way) + ", not a regular file";
  }
  if (result.error == 0) return "unknown cause";
  return std::strerror(result.error);
}

FileResult CheckReplaceable(const fs::path& target) {
  struct stat info {};
  if (::lstat(target.c_str(), &info) != 0) {
    return errno == ENOENT ? FileResult{} : Failed(FileFailure::CannotReplace, errno);
  }
  const FileKind kind = KindOf(info.st_mode);
  if (kind == FileKind::Regular) return {};
  const int error = kind == FileKind::Folder ? EISDIR : kind == FileKind::Link ? ELOOP : EINVAL;
  return {.failure = FileFailure::CannotReplace, .error = error, .in_the_way = kind};
}

FileResult WriteFileSynced(const fs::path& path, std::string_view bytes, AtomicFileObserver observer) {
  FileResult failure;
  FileDescriptor file(OpenForWriting(path, 0666, failure));
  if (!file.ok()) return failure;
  Report(observer, AtomicFileStep::TemporaryOpened);
  const bool written = WriteAll(file.get(), bytes.data(), bytes.size());
  return FinishWriting(file, path, written, observer);
}

FileResult CopyFileSynced(const fs::path& source, const fs::path& destination) {
  const FileDescriptor from(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!from.ok()) return Failed(FileFailure::SourceUnreadable, errno);
  struct stat source_info {};
  if (::fstat(from.get(), &source_info) != 0) return Failed(FileFailure::SourceUnreadable, errno);
  if (!S_ISREG(source_info.st_mode)) {
    return Failed(FileFailure::SourceUnreadable, S_ISDIR(source_info.st_mode) ? EISDIR : EINVAL);
  }
  // Truncating the destination must not empty the source.
  struct stat destination_info {};
  if (::lstat(destination.c_str(), &destination_info) == 0 && destination_info.st_dev == source_info.st_dev &&
      destination_info.st_ino == source_info.st_ino) {
    return Failed(FileFailure::SourceUnreadable, EEXIST);
  }
  FileResult failure;
  FileDescriptor to(OpenForWriting(destination, source_info.st_mode & 07777, failure));
  if (!to.ok()) return failure;
  const bool written = CopyContent(from.get(), to.get());
  return FinishWriting(to, destination, written, nullptr);
}

fs::path WriterTemporary(const fs::path& path) {
  // Drawn again in a forked child, which is a writer of its own.
  static pid_t drawn_for = 0;
  static char token[9] = {};
  const pid_t process = ::getpid();
  if (drawn_for != process) {
    std::random_device random;
    std::snprintf(token, sizeof token, "%08x", static_cast<unsigned>(random()));
    drawn_for = process;
  }
  return fs::path(path.native() + "." + token + ".tmp");
}

FileResult KeepBackupCopy(const fs::path& source, const fs::path& backup, AtomicFileObserver observer) {
  const fs::path temporary = WriterTemporary(backup);
  const FileResult copied = CopyFileSynced(source, temporary);
  if (!copied.ok()) return copied;
  Report(observer, AtomicFileStep::BackupWritten);
  if (std::rename(temporary.c_str(), backup.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return Failed(FileFailure::CannotReplace, error);
  }
  Report(observer, AtomicFileStep::BackupReplaced);
  return {};
}

FileResult SyncFile(const fs::path& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!file.ok()) return Failed(FileFailure::CannotFinish, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return Failed(FileFailure::CannotFinish, errno);
  if (!S_ISREG(info.st_mode)) return Failed(FileFailure::CannotFinish, EINVAL);
  if (::fsync(file.get()) != 0) return Failed(FileFailure::CannotFinish, errno);
  return {};
}

FileResult SyncParentFolder(const fs::path& path) {
  fs::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const FileDescriptor handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!handle.ok() || ::fsync(handle.get()) != 0) return Failed(FileFailure::CannotFinish, errno);
  return {};
}

FileResult CommitFile(const fs::path& temporary, const fs::path& target, const AtomicFileOptions& options) {
  const FileResult synced = SyncFile(temporary);
  if (!synced.ok()) {
    // A temporary that cannot be synced is no whole version to keep.
    ::unlink(temporary.c_str());
    return Failed(FileFailure::CannotReplace, synced.error);
  }
  return CommitSynced(temporary, target, options);
}

FileResult WriteFileAtomically(const fs::path& target, std::string_view bytes, const AtomicFileOptions& options) {
  assert(!options.temporary.empty() && options.temporary != target);
  const FileResult written = WriteFileSynced(options.temporary, bytes, options.observer);
  if (!written.ok()) return written;
  return CommitSynced(options.temporary, target, options);
}

}  // namespace vx
