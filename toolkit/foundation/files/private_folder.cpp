// Per-user private folders with an owner and mode check.
#include "toolkit/foundation/files/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vx::platform {
namespace {

// Finds or creates folders that are closed to other users. EnsurePrivateFolder makes the folder
// and then relies on this check, which uses lstat so that a link is judged itself and not
// followed. Mode 0700 passes, while 0750 gives OpenToOthers. UserTempFolder tries two places in
// turn, and UserRuntimeFolder falls back to it.
PrivateFolderStatus CheckPrivateFolder(const std::filesystem::path& folder) {
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return PrivateFolderStatus::CannotCreate;
  if (!S_ISDIR(info.st_mode)) return PrivateFolderStatus::NotAFolder;
  if (info.st_uid != ::geteuid()) return PrivateFolderStatus::WrongOwner;
  if ((info.st_mode & 077) != 0) return PrivateFolderStatus::OpenToOthers;
  return PrivateFolderStatus::Ready;
}

}  // namespace

PrivateFolderStatus EnsurePrivateFolder(const std::filesystem::path& folder) {
  if (folder.empty()) return PrivateFolderStatus::CannotCreate;
  // EEXIST is no failure here: the folder may remain from an earlier run, and the check below
  // decides whether it is acceptable.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return PrivateFolderStatus::CannotCreate;
  return CheckPrivateFolder(folder);
}

std::optional<std::filesystem::path> UserTempFolder() {
  std::error_code ec;
  const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
  if (!ec && !base.empty()) {
    const std::filesystem::path folder = base / ("vx-" + std::to_string(::geteuid()));
    // Any status but Ready, such as WrongOwner, moves on to the cache folder.
    if (EnsurePrivateFolder(folder) == PrivateFolderStatus::Ready) return folder;
  }
  // Another user may hold that name in the shared folder; the user's own
  // cache folder cannot be taken by anyone else.
  const char* cache_home = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path cache;
  if (cache_home && cache_home[0] == '/') {
    cache = cache_home;
  } else if (home && home[0] == '/') {
    cache = std::filesystem::path(home) / ".cache";
  } else {
    return std::nullopt;
  }
  // EnsurePrivateFolder creates one level only, so the cache folder has to exist first.
  std::filesystem::create_directories(cache, ec);
  const std::filesystem::path folder = cache / "vx-tmp";
  if (EnsurePrivateFolder(folder) != PrivateFolderStatus::Ready) return std::nullopt;
  return folder;
}

std::optional<std::filesystem::path> UserRuntimeFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    const std::filesystem::path folder(runtime);
    // This folder is only checked, never created.
    if (CheckPrivateFolder(folder) == PrivateFolderStatus::Ready) return folder;
  }
  return UserTempFolder();
}

}  // namespace vx::platform
