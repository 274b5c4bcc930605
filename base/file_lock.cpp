// The exclusive file lock: open without following a link, flock without
// waiting.
#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <utility>

namespace vx {
namespace {

// How often a waiting lock asks again.
constexpr std::chrono::milliseconds kRetryInterval{20};

// `attempt` until it answers other than HeldElsewhere or `wait` has passed.
template <typename Attempt>
FileLock Retry(std::chrono::milliseconds wait, Attempt attempt) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    FileLock lock = attempt();
    if (lock.state() != LockState::HeldElsewhere || std::chrono::steady_clock::now() >= deadline) return lock;
    std::this_thread::sleep_for(kRetryInterval);
  }
}

}  // namespace

FileLock FileLock::WaitForLock(const std::filesystem::path& path, std::chrono::milliseconds wait) {
  return Retry(wait, [&path] { return TryLock(path); });
}

FileLock FileLock::WaitForFolderLock(const std::filesystem::path& folder, std::chrono::milliseconds wait) {
  return Retry(wait, [&folder] {
    FileLock lock;
    // A link to the folder leads to the same lock: a data folder may be one.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_CLOEXEC | O_DIRECTORY);
    if (fd < 0) {
      lock.error_ = errno;
      return lock;
    }
    lock.Take(fd);
    return lock;
  });
}

FileLock FileLock::TryLock(const std::filesystem::path& path) {
  FileLock lock;
  // Read-only is enough for flock, and lets a lock file that stands in a
  // folder the process may not write to be opened. O_NONBLOCK: a FIFO there
  // must not hold the open.
  const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int fd = ::open(path.c_str(), flags | O_CREAT, 0644);
  if (fd < 0 && (errno == EROFS || errno == EACCES)) {
    // No file to open either: the folder's refusal is the cause.
    const int refused = errno;
    fd = ::open(path.c_str(), flags);
    if (fd < 0 && errno == ENOENT) errno = refused;
  }
  if (fd < 0) {
    lock.error_ = errno;
    return lock;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    lock.error_ = info.st_mode == 0 ? errno : EINVAL;
    ::close(fd);
    return lock;
  }
  lock.Take(fd);
  return lock;
}

bool FileLock::Names(const std::filesystem::path& path) const {
  if (fd_ < 0) return false;
  struct stat held {};
  struct stat named {};
  if (::fstat(fd_, &held) != 0 || ::lstat(path.c_str(), &named) != 0) return false;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

void FileLock::Take(int fd) {
  int result = 0;
  do {
    result = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    const int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK) {
      state_ = LockState::HeldElsewhere;
    } else {
      error_ = error;
    }
    return;
  }
  fd_ = fd;
  state_ = LockState::Held;
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      state_(std::exchange(other.state_, LockState::Failed)),
      error_(std::exchange(other.error_, 0)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    state_ = std::exchange(other.state_, LockState::Failed);
    error_ = std::exchange(other.error_, 0);
  }
  return *this;
}

void FileLock::Release() {
  if (fd_ >= 0) ::close(fd_);  // closing the only open of it gives the lock up
  fd_ = -1;
  state_ = LockState::Failed;
  error_ = 0;
}

}  // namespace vx
