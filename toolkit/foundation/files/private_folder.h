// Per-user private folders for temporary files and cross-process locks.
//
// The system's temporary folder is shared by every user, so nothing of ours
// goes there directly: files live in a folder of the user's own (mode 0700)
// whose owner and mode are checked every time, so another user cannot plant
// a folder or a link under the expected name.
#pragma once

#include <filesystem>
#include <optional>

namespace vx::platform {

enum class PrivateFolderStatus {
  Ready,         // a folder (not a link) of this user, closed to others
  CannotCreate,  // mkdir failed for another reason than "exists"
  NotAFolder,    // a file or a symbolic link stands at the path
  WrongOwner,    // the folder belongs to another user
  OpenToOthers,  // group or others have some access
};

// Creates `folder` with mode 0700 when it is missing (its parent must exist)
// and checks what stands there.
PrivateFolderStatus EnsurePrivateFolder(const std::filesystem::path& folder);

// The user's temporary folder: "vx-" + the user id under the system's
// temporary folder ($TMPDIR, else /tmp), made private. When that name is
// taken (another user's folder, a link, a folder open to others) or the
// system folder cannot be read: "vx-tmp" in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache). Empty when neither is safe.
std::optional<std::filesystem::path> UserTempFolder();

// The user's runtime folder: $XDG_RUNTIME_DIR when it is set to an absolute
// folder of this user closed to others, else UserTempFolder().
std::optional<std::filesystem::path> UserRuntimeFolder();

}  // namespace vx::platform
