// The claim of an interactive run on its user folder: the lock file's lock,
// anything but a regular file at its name kept aside, the folder's own lock
// when it cannot be, and the tidy of crashed saves' temporaries.
#include "game/shell/folder_claim.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>

namespace Vesk {
namespace {

namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kNoWait{0};

class FolderClaimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "vesk-claim-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  fs::path root_;
};

// Each kind of entry at the lock file's name is kept aside as
// "running.lock.unreadable" and a regular file locked in its place, so that
// a second claim is refused; the notice says what stood there.
TEST_F(FolderClaimTest, AnEntryThatIsNoRegularFileIsKeptAsideAndTheFolderGuarded) {
  const struct {
    const char* name;
    std::function<void(const fs::path& lock, const fs::path& elsewhere)> put;
    const char* was;
  } cases[] = {
      {"folder", [](const fs::path& lock, const fs::path&) { fs::create_directories(lock / "inside"); }, "a folder"},
      {"fifo", [](const fs::path& lock, const fs::path&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, "a FIFO"},
      {"link",
       [](const fs::path& lock, const fs::path& elsewhere) {
         std::ofstream(elsewhere) << "another program's file";
         fs::create_symlink(elsewhere, lock);
       },
       "a symbolic link"},
      {"dangling", [](const fs::path& lock, const fs::path& elsewhere) { fs::create_symlink(elsewhere, lock); },
       "a symbolic link"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = root_ / c.name;
    const fs::path lock = folder / kUserFolderLockName;
    const fs::path elsewhere = root_ / (std::string(c.name) + ".elsewhere");
    fs::create_directories(folder);
    c.put(lock, elsewhere);
    struct stat before {};
    ASSERT_EQ(::lstat(lock.c_str(), &before), 0);

    const FolderClaim first = ClaimUserFolder(folder, kNoWait);
    EXPECT_TRUE(first.lock.held());
    EXPECT_EQ(first.notice, std::string("The lock file running.lock was ") + c.was +
                                ": kept as running.lock.unreadable; a new lock file keeps a second copy of the "
                                "game out.");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock)));
    struct stat kept {};
    ASSERT_EQ(::lstat((folder / "running.lock.unreadable").c_str(), &kept), 0);
    EXPECT_EQ(kept.st_ino, before.st_ino);
    if (fs::exists(elsewhere)) {
      EXPECT_EQ(fs::file_size(elsewhere), 22u);
    }

    const FolderClaim second = ClaimUserFolder(folder, kNoWait);
    EXPECT_EQ(second.lock.state(), vx::LockState::HeldElsewhere);
    EXPECT_EQ(second.notice, "");
  }
}

// An entry that cannot be kept aside (every name for a kept copy taken):
// the folder's own lock guards it, and a second claim is refused.
TEST_F(FolderClaimTest, AnEntryThatCannotBeKeptAsideLeavesTheFolderLockInCharge) {
  const fs::path lock = root_ / kUserFolderLockName;
  fs::create_directory(lock);
  std::ofstream(root_ / "running.lock.unreadable") << "kept before";
  for (int copy = 2; copy <= 100; ++copy) std::ofstream(root_ / ("running.lock.unreadable." + std::to_string(copy)));

  const FolderClaim first = ClaimUserFolder(root_, kNoWait);
  EXPECT_TRUE(first.lock.held());
  EXPECT_EQ(first.notice.rfind("The lock file running.lock is a folder and could not be kept aside (cannot keep ", 0),
            0u)
      << first.notice;
  EXPECT_NE(first.notice.find("; the game's lock on its folder keeps a second copy out instead."), std::string::npos);
  EXPECT_TRUE(fs::is_directory(lock));

  EXPECT_EQ(ClaimUserFolder(root_, kNoWait).lock.state(), vx::LockState::HeldElsewhere);
}

// The owner tidies the temporaries of crashed saves in the folder and in
// "firmware"; a copy that is refused touches none of them.
TEST_F(FolderClaimTest, TheOwnerTidiesTheTemporariesOfCrashedSaves) {
  fs::create_directories(root_ / "firmware");
  std::ofstream(root_ / "progress.json.0f3a09c2.tmp") << "a save that never finished";
  std::ofstream(root_ / "firmware" / "t-1.lc1.0f3a09c2.tmp") << "; the only copy";
  const vx::FileLock held = vx::FileLock::TryLock(root_ / kUserFolderLockName);
  ASSERT_TRUE(held.held());

  EXPECT_EQ(ClaimUserFolder(root_, kNoWait).lock.state(), vx::LockState::HeldElsewhere);
  EXPECT_TRUE(fs::exists(root_ / "progress.json.0f3a09c2.tmp"));
  EXPECT_TRUE(fs::exists(root_ / "firmware" / "t-1.lc1.0f3a09c2.tmp"));

  const fs::path other = root_ / "other";
  fs::create_directories(other / "firmware");
  fs::rename(root_ / "progress.json.0f3a09c2.tmp", other / "progress.json.0f3a09c2.tmp");
  fs::rename(root_ / "firmware" / "t-1.lc1.0f3a09c2.tmp", other / "firmware" / "t-1.lc1.0f3a09c2.tmp");
  EXPECT_TRUE(ClaimUserFolder(other, kNoWait).lock.held());
  EXPECT_TRUE(fs::exists(other / "progress.json.recovered"));
  EXPECT_TRUE(fs::exists(other / "firmware" / "t-1.lc1.recovered"));
  EXPECT_FALSE(fs::exists(other / "progress.json.0f3a09c2.tmp"));
  EXPECT_FALSE(fs::exists(other / "firmware" / "t-1.lc1.0f3a09c2.tmp"));
}

// What can happen to the lock file under a running claim: a cleaner removes
// it, a sync or restore tool replaces it by a rename, or the whole folder is
// removed and made again (with an empty lock file in it, or as a folder in
// its place).
struct LockMishap {
  const char* name;
  std::function<void(const fs::path& folder)> happen;
};

const LockMishap kLockMishaps[] = {
    {"removed", [](const fs::path& folder) { fs::remove(folder / kUserFolderLockName); }},
    {"replaced",
     [](const fs::path& folder) {
       std::ofstream(folder / "lock.new");
       fs::rename(folder / "lock.new", folder / kUserFolderLockName);
     }},
    {"folder restored",
     [](const fs::path& folder) {
       fs::remove_all(folder);
       fs::create_directories(folder);
       std::ofstream(folder / kUserFolderLockName);
     }},
    {"folder in its place",
     [](const fs::path& folder) {
       fs::remove(folder / kUserFolderLockName);
       fs::create_directory(folder / kUserFolderLockName);
     }},
};

// The running copy looks before the second one starts: it holds the new lock
// file, and the second claim is refused.
TEST_F(FolderClaimTest, ALockFileRemovedOrReplacedUnderARunningClaimIsTakenAgain) {
  for (const LockMishap& mishap : kLockMishaps) {
    SCOPED_TRACE(mishap.name);
    const fs::path folder = root_ / mishap.name;
    FolderClaim running = ClaimUserFolder(folder, kNoWait);
    ASSERT_TRUE(running.lock.held());
    EXPECT_EQ(CheckFolderClaim(folder, running), ClaimCheck::Held);

    mishap.happen(folder);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CheckFolderClaim(folder, running), ClaimCheck::Retaken);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("was removed or replaced while the game ran; the game "
                                                            "locked it again"),
              std::string::npos);
    EXPECT_TRUE(running.lock.Names(folder / kUserFolderLockName));
    EXPECT_EQ(CheckFolderClaim(folder, running), ClaimCheck::Held);
    EXPECT_EQ(ClaimUserFolder(folder, kNoWait).lock.state(), vx::LockState::HeldElsewhere);
  }
}

// The second copy comes first and takes the new lock file: the running claim
// finds it held, gives its own up and reports the folder lost, for good.
TEST_F(FolderClaimTest, ALockFileTakenByASecondCopyLosesTheFolderForTheRunningClaim) {
  for (const LockMishap& mishap : kLockMishaps) {
    SCOPED_TRACE(mishap.name);
    const fs::path folder = root_ / mishap.name;
    FolderClaim running = ClaimUserFolder(folder, kNoWait);
    ASSERT_TRUE(running.lock.held());
    mishap.happen(folder);
    ::testing::internal::CaptureStderr();
    FolderClaim second = ClaimUserFolder(folder, kNoWait);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(second.lock.held());

    EXPECT_EQ(CheckFolderClaim(folder, running), ClaimCheck::Lost);
    EXPECT_FALSE(running.lock.held());
    second.lock.Release();
    EXPECT_EQ(CheckFolderClaim(folder, running), ClaimCheck::Unguarded);
  }
}

}  // namespace
}  // namespace Vesk
