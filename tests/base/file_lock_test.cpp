// The exclusive file lock: one holder at a time, given up when the holder
// ends however it ends, never kept by a program the holder starts, and
// refused for anything but a regular file.
#include "base/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

class LockFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vx-lock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path Path() const { return root_ / "running.lock"; }

  fs::path root_;
};

// Forks a child that runs `body` with the write end of a pipe and answers
// once the child has written a byte to it (or ended).
pid_t StartChild(const std::function<void(int ready)>& body) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_ends[0]);
    body(pipe_ends[1]);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  char byte = 0;
  while (::read(pipe_ends[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(pipe_ends[0]);
  return child;
}

// Forks a child that takes the lock of `path`, answers once it holds it (or
// failed to), then runs `then`.
pid_t StartHolder(const fs::path& path, const std::function<void()>& then) {
  return StartChild([&path, &then](int ready) {
    vx::FileLock lock = vx::FileLock::TryLock(path);
    const char byte = lock.held() ? 'y' : 'n';
    if (::write(ready, &byte, 1) != 1) ::_exit(1);
    then();
  });
}

void EndChild(pid_t child) {
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
}

TEST_F(LockFolder, OneHolderAtATime) {
  vx::FileLock first = vx::FileLock::TryLock(Path());
  ASSERT_EQ(first.state(), vx::LockState::Held);
  EXPECT_EQ(first.error(), 0);
  EXPECT_TRUE(fs::is_regular_file(Path()));
  EXPECT_EQ(fs::file_size(Path()), 0u);

  EXPECT_EQ(vx::FileLock::TryLock(Path()).state(), vx::LockState::HeldElsewhere);
  vx::FileLock moved = std::move(first);
  EXPECT_FALSE(first.held());
  EXPECT_EQ(vx::FileLock::TryLock(Path()).state(), vx::LockState::HeldElsewhere);
  moved.Release();
  EXPECT_EQ(vx::FileLock::TryLock(Path()).state(), vx::LockState::Held);
}

TEST_F(LockFolder, TheSystemGivesItUpWhenTheHolderIsKilled) {
  const fs::path path = Path();
  const pid_t holder = StartHolder(path, [] { ::pause(); });
  ASSERT_GT(holder, 0);
  EXPECT_EQ(vx::FileLock::TryLock(path).state(), vx::LockState::HeldElsewhere);
  EndChild(holder);
  EXPECT_EQ(vx::FileLock::TryLock(path).state(), vx::LockState::Held);
}

TEST_F(LockFolder, AProgramTheHolderStartsDoesNotKeepIt) {
  vx::FileLock lock = vx::FileLock::TryLock(Path());
  ASSERT_TRUE(lock.held());
  // The child runs another program, as the game does when it opens the
  // folder in the file manager; the pipe tells when the exec has happened
  // (its write end is closed on exec).
  int pipe_ends[2];
  ASSERT_EQ(::pipe2(pipe_ends, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  char byte = 0;
  while (::read(pipe_ends[0], &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(pipe_ends[0]);
  lock.Release();
  EXPECT_EQ(vx::FileLock::TryLock(Path()).state(), vx::LockState::Held);
  EndChild(child);
}

TEST_F(LockFolder, OnlyARegularFileIsLocked) {
  const struct {
    const char* name;
    std::function<void(const fs::path&)> put;
    int error;
  } cases[] = {
      {"a folder", [](const fs::path& path) { fs::create_directory(path); }, EISDIR},
      {"a FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, EINVAL},
      {"a link", [](const fs::path& path) { fs::create_symlink(path.string() + ".elsewhere", path); }, ELOOP},
      {"a missing folder", [](const fs::path& path) { fs::remove(path.parent_path()); }, ENOENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = root_ / c.name / (c.error == ENOENT ? "inner/running.lock" : "running.lock");
    fs::create_directories(path.parent_path());
    c.put(path);
    const vx::FileLock lock = vx::FileLock::TryLock(path);
    EXPECT_EQ(lock.state(), vx::LockState::Failed);
    EXPECT_EQ(lock.error(), c.error);
  }
}

// A folder the process may not write to: an existing lock file is still
// locked, and without one the failure names the refusal. Root writes
// through permissions, so the case runs in a child as the user "nobody".
TEST_F(LockFolder, AFolderThatMayNotBeWritten) {
  constexpr uid_t kNobody = 65534;
  const fs::path with_file = root_ / "with-file";
  const fs::path without_file = root_ / "without-file";
  fs::create_directories(with_file);
  fs::create_directories(without_file);
  ASSERT_TRUE(vx::FileLock::TryLock(with_file / "running.lock").state() == vx::LockState::Held);
  ASSERT_EQ(::chmod(root_.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(with_file.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(without_file.c_str(), 0555), 0);
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) std::_Exit(2);
        const bool locked = vx::FileLock::TryLock(with_file / "running.lock").held();
        const vx::FileLock refused = vx::FileLock::TryLock(without_file / "running.lock");
        std::_Exit(locked && refused.state() == vx::LockState::Failed && refused.error() == EACCES ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_FALSE(fs::exists(without_file / "running.lock"));
}

// A holder that gives the lock up a moment after a waiting claim asked for
// it hands it over; one that keeps it is still told after the wait.
TEST_F(LockFolder, AWaitingClaimTakesALockThatIsGivenUp) {
  const fs::path path = Path();
  const pid_t holder = StartHolder(path, [] { ::usleep(300 * 1000); });
  ASSERT_GT(holder, 0);
  ASSERT_EQ(vx::FileLock::TryLock(path).state(), vx::LockState::HeldElsewhere);
  EXPECT_EQ(vx::FileLock::WaitForLock(path, std::chrono::seconds(30)).state(), vx::LockState::Held);
  EndChild(holder);

  vx::FileLock kept = vx::FileLock::TryLock(path);
  ASSERT_TRUE(kept.held());
  EXPECT_EQ(vx::FileLock::WaitForLock(path, std::chrono::milliseconds(100)).state(), vx::LockState::HeldElsewhere);
  // Nothing to wait for when the lock cannot be had at all.
  fs::create_directory(root_ / "folder");
  EXPECT_EQ(vx::FileLock::WaitForLock(root_ / "folder", std::chrono::hours(1)).state(), vx::LockState::Failed);
}

// The folder's own lock: one holder at a time, also through a link to the
// folder, apart from the lock of a file in it; a file is no folder.
TEST_F(LockFolder, AFolderItselfIsLockedByOneHolderAtATime) {
  fs::create_symlink(root_, root_ / "link");
  vx::FileLock folder = vx::FileLock::WaitForFolderLock(root_, std::chrono::milliseconds(0));
  ASSERT_TRUE(folder.held());
  EXPECT_EQ(vx::FileLock::WaitForFolderLock(root_, std::chrono::milliseconds(50)).state(),
            vx::LockState::HeldElsewhere);
  EXPECT_EQ(vx::FileLock::WaitForFolderLock(root_ / "link", std::chrono::milliseconds(0)).state(),
            vx::LockState::HeldElsewhere);
  EXPECT_TRUE(vx::FileLock::TryLock(Path()).held());
  folder.Release();
  EXPECT_TRUE(vx::FileLock::WaitForFolderLock(root_, std::chrono::milliseconds(0)).held());

  const vx::FileLock file = vx::FileLock::WaitForFolderLock(Path(), std::chrono::milliseconds(0));
  EXPECT_EQ(file.state(), vx::LockState::Failed);
  EXPECT_EQ(file.error(), ENOTDIR);
}

}  // namespace
