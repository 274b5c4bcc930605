// An exclusive lock on a file that the system releases when the process
// ends, however it ends (a crash or SIGKILL included): flock on the file,
// which is opened close-on-exec, so that the programs the process starts do
// not hold it on. The lock is advisory: it keeps out only those that ask for
// it.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace vx {

enum class LockState : std::uint8_t {
  Held,           // this object holds the lock
  HeldElsewhere,  // another open of the file (another process, as a rule) holds it
  Failed,         // the file could not be opened or locked; error says why
};

class FileLock {
 public:
  // Opens `path` (creating it empty when it is missing; never through a
  // link, only a regular file) and takes the lock without waiting. Nothing is
  // written to the file.
  static FileLock TryLock(const std::filesystem::path& path);
  // TryLock, tried again while another holds the lock, for up to `wait`:
  // a holder that is ending gives it up in a moment. Failed at once.
  static FileLock WaitForLock(const std::filesystem::path& path, std::chrono::milliseconds wait);
  // The lock of the folder itself (flock on the folder; a link to it leads
  // to the same lock), tried again while another holds it for up to
  // `wait`: for copies of a program that must take turns in the folder.
  static FileLock WaitForFolderLock(const std::filesystem::path& folder, std::chrono::milliseconds wait);

  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  LockState state() const { return state_; }
  bool held() const { return state_ == LockState::Held; }
  // With Failed: the errno of the open or the flock that failed (EINVAL when
  // something other than a regular file stands at the path); else 0.
  int error() const { return error_; }
  // Whether the entry at `path` (its last link not followed) is the file or
  // folder this lock holds: false once it was removed, renamed away or
  // replaced by another file, and always while no lock is held.
  bool Names(const std::filesystem::path& path) const;
  // Gives the lock up (closing the file); the state becomes Failed with no
  // error.
  void Release();

 private:
  // Takes the lock of the open file `fd` without waiting; keeps `fd` when
  // held, else closes it.
  void Take(int fd);

  int fd_ = -1;
  LockState state_ = LockState::Failed;
  int error_ = 0;
};

}  // namespace vx
