// The claim of an interactive run on its user folder: the lock that keeps a
// second copy of the game out while this one runs, and the tidy of what
// crashed saves left behind, which only the folder's owner may do.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "base/file_lock.h"

namespace Vesk {

// The file in the user folder whose lock (flock) the interactive run that
// owns the folder holds while it runs; the system gives it up when the
// process ends, however it ends. The file stays empty.
inline constexpr const char* kUserFolderLockName = "running.lock";

// How long a claim waits for a lock that another copy holds: one that is
// ending gives it up as soon as its last save is done.
inline constexpr std::chrono::milliseconds kLockReleaseWait{3000};

struct FolderClaim {
  vx::FileLock lock;
  // What the player must know about the lock file, for a standing notice
  // (also written to standard error): an entry other than a regular file
  // stood at its name. Empty otherwise.
  std::string notice;
};

// Makes the folder and takes the lock of its lock file, waiting up to `wait`
// while another copy holds it. Anything but a regular file at the lock
// file's name (a folder, a FIFO, a link, a device) is kept aside as
// "running.lock.unreadable" (numbered as damaged files are) and a regular
// file made in its place; copies that find such an entry take turns by a
// lock on the folder itself, so that only one of them moves it. When it
// cannot be moved, the folder's own lock keeps other copies of the game out
// instead. A lock that cannot be had for another reason (a read-only folder,
// a file system without locks) is told on standard error, and the run goes
// on as before. Once the lock is held, the writers' temporaries of crashed
// saves are tidied in the folder and its "firmware" folder
// (tb::TidyWriterTemporaries); each one kept aside is told on standard
// error.
FolderClaim ClaimUserFolder(const std::filesystem::path& folder, std::chrono::milliseconds wait = kLockReleaseWait);

}  // namespace Vesk
