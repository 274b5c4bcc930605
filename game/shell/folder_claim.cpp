// The user folder's lock, an odd entry at its name kept aside, and the tidy
// of crashed saves' temporaries.
#include "game/shell/folder_claim.h"

#include <cstdio>
#include <cstring>
#include <system_error>

#include "base/atomic_file.h"
#include "card/content/player_files.h"

namespace Vesk {
namespace {

// The writers' temporaries that no live writer holds: the owner is the only
// writer of the folder, and it has written nothing yet.
void TidyTemporaries(const std::filesystem::path& folder) {
  for (const std::filesystem::path& place : {folder, folder / "firmware"}) {
    for (const tb::KeptTemporary& kept : tb::TidyWriterTemporaries(place.string())) {
      if (kept.kept_as.empty()) {
        std::fprintf(stderr, "files: %s may hold a save that did not finish and could not be kept aside: %s\n",
                     kept.temporary.c_str(), kept.error.c_str());
      } else {
        std::fprintf(stderr, "files: %s may hold a save that did not finish; kept as %s\n", kept.temporary.c_str(),
                     kept.kept_as.c_str());
      }
    }
  }
}

// What stands at the lock file's name when it is no regular file; Missing
// or Regular otherwise.
vx::FileKind OddEntry(const std::filesystem::path& path) { return vx::CheckReplaceable(path).in_the_way; }

bool IsOdd(vx::FileKind kind) { return kind != vx::FileKind::Missing && kind != vx::FileKind::Regular; }

// An odd entry at the lock file's name: kept aside and a regular lock file
// made, by one copy at a time.
FolderClaim ClaimPastOddEntry(const std::filesystem::path& folder, const std::filesystem::path& path,
                              std::chrono::milliseconds wait) {
  FolderClaim claim;
  vx::FileLock turn = vx::FileLock::WaitForFolderLock(folder, wait);
  if (turn.state() == vx::LockState::HeldElsewhere) {
    // Another copy is moving the entry, or keeps the folder by its own lock.
    claim.lock = std::move(turn);
    return claim;
  }
  const vx::FileKind kind = OddEntry(path);
  const std::string name = path.filename().string();
  std::string kept_as, error;
  if (IsOdd(kind)) kept_as = tb::KeepUnreadableAside(path.string(), &error);
  claim.lock = vx::FileLock::WaitForLock(path, wait);
  if (claim.lock.state() == vx::LockState::Failed && turn.held()) {
    // Still no lock file that can be locked: the folder's own lock keeps
    // other copies of the game out for this run.
    claim.lock = std::move(turn);
    claim.notice = "The lock file " + name + " is " + vx::FileKindName(kind) + " and could not be kept aside (" +
                   error + "); the game's lock on its folder keeps a second copy out instead.";
  } else if (claim.lock.held() && !kept_as.empty()) {
    claim.notice = "The lock file " + name + " was " + vx::FileKindName(kind) + ": kept as " +
                   std::filesystem::path(kept_as).filename().string() +
                   "; a new lock file keeps a second copy of the game out.";
  }
  if (!claim.notice.empty()) std::fprintf(stderr, "files: %s\n", claim.notice.c_str());
  return claim;
}

}  // namespace

FolderClaim ClaimUserFolder(const std::filesystem::path& folder, std::chrono::milliseconds wait) {
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  const std::filesystem::path path = folder / kUserFolderLockName;
  FolderClaim claim;
  claim.lock = vx::FileLock::WaitForLock(path, wait);
  if (claim.lock.state() == vx::LockState::Failed && IsOdd(OddEntry(path))) {
    claim = ClaimPastOddEntry(folder, path, wait);
  }
  if (claim.lock.state() == vx::LockState::Failed && std::filesystem::is_directory(folder, ignored)) {
    std::fprintf(stderr, "files: cannot lock %s: %s; a second copy of the game would not be kept out\n",
                 path.c_str(), std::strerror(claim.lock.error()));
  }
  if (claim.lock.held()) TidyTemporaries(folder);
  return claim;
}

ClaimCheck CheckFolderClaim(const std::filesystem::path& folder, FolderClaim& claim) {
  if (!claim.lock.held()) return ClaimCheck::Unguarded;
  const std::filesystem::path path = folder / kUserFolderLockName;
  if (claim.lock.Names(path)) return ClaimCheck::Held;
  std::error_code ignored;
  // The folder's own lock was opened through any link at the folder's name.
  const std::filesystem::path real_folder = std::filesystem::canonical(folder, ignored);
  if (!real_folder.empty() && claim.lock.Names(real_folder)) return ClaimCheck::Held;
  // Gone or replaced: another copy may have found the folder unguarded.
  std::filesystem::create_directories(folder, ignored);
  vx::FileLock fresh = vx::FileLock::TryLock(path);
  std::string notice;
  if (fresh.state() == vx::LockState::Failed && IsOdd(OddEntry(path))) {
    FolderClaim past = ClaimPastOddEntry(folder, path, std::chrono::milliseconds(0));
    fresh = std::move(past.lock);
    notice = std::move(past.notice);
  }
  switch (fresh.state()) {
    case vx::LockState::Held:
      claim.lock = std::move(fresh);
      if (!notice.empty()) claim.notice = std::move(notice);
      std::fprintf(stderr, "files: %s was removed or replaced while the game ran; the game locked it again\n",
                   path.c_str());
      return ClaimCheck::Retaken;
    case vx::LockState::HeldElsewhere:
      claim.lock.Release();
      return ClaimCheck::Lost;
    case vx::LockState::Failed:
      break;
  }
  // No lock can be had now (a read-only folder, say): the old one is all the
  // guard there is, and no other copy is known to hold the folder.
  return ClaimCheck::Held;
}

}  // namespace Vesk
