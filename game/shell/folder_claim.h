// The claim of an interactive run on its user folder: the lock that keeps a
// second copy of the game out while this one runs, and the tidy of what
// crashed saves left behind, which only the folder's owner may do.
#pragma once

#include <chrono>
#include <cstdint>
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

// What a look at a running claim found.
enum class ClaimCheck : std::uint8_t {
  Held,       // the lock's name still names the file (or folder) this copy holds
  Retaken,    // the lock file was removed or replaced: this copy locked the new one
  Lost,       // ... and another copy holds the new one: the folder is that copy's now
  Unguarded,  // this copy holds no lock (none could be had at start, or it was lost)
};

// Looks again at the claim of a running copy, before a save and now and then:
// whether "running.lock" still names the file whose lock it holds (the same
// device and inode), or the folder while the folder's own lock stands in. A
// lock file that was removed or replaced (a cleaner, a sync or restore tool,
// the folder removed and made again) is taken again at once, without
// waiting: the file now at its name, or a new one, made as a claim makes it
// (an odd entry kept aside). When another copy holds it now, the claim's lock
// is given up and Lost answered; the folder must not be written again.
ClaimCheck CheckFolderClaim(const std::filesystem::path& folder, FolderClaim& claim);

}  // namespace Vesk
