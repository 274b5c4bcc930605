// Path normalisation and the remote-file-system test.
#include "toolkit/foundation/files/long_path.h"

#include <sys/vfs.h>

#include <cstdint>
#include <system_error>

#include "base/utf.h"

namespace vx::platform {
namespace {

// Magic numbers of network file systems as statfs reports them.
constexpr std::uint32_t kNetworkFileSystems[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFE534D42,  // SMB2
    0xFF534D42,  // CIFS
    0x5346414F,  // AFS
    0x6B414653,  // kernel AFS
    0x73757245,  // Coda
    0x564C,      // NCP
    0x01021997,  // 9P
    0x00C36400,  // Ceph
    0x47504653,  // GPFS
    0x0BD00BD0,  // Lustre
};

}  // namespace

std::filesystem::path AbsoluteNormalPath(const std::filesystem::path& path) {
  if (path.empty()) return {};
  if (path.is_absolute()) return path.lexically_normal();
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  return absolute.lexically_normal();
}

std::wstring NormalizeLongPath(const std::filesystem::path& path) {
  if (path.empty()) return {};
  return PathToUtf16(AbsoluteNormalPath(path));
}

std::optional<std::uint32_t> FileSystemTypeOf(const std::filesystem::path& path) {
  if (path.empty()) return std::nullopt;
  // A path that does not exist yet lies on the file system of its nearest
  // existing ancestor.
  std::filesystem::path probe = AbsoluteNormalPath(path);
  for (;;) {
    struct statfs info {};
    if (::statfs(probe.c_str(), &info) == 0) return static_cast<std::uint32_t>(info.f_type);
    if (!probe.has_relative_path()) return std::nullopt;
    probe = probe.parent_path();
  }
}

bool IsNetworkFileSystemType(std::uint32_t type) {
  for (const std::uint32_t network : kNetworkFileSystems) {
    if (type == network) return true;
  }
  return false;
}

bool IsNetworkPath(const std::filesystem::path& path) {
  const std::optional<std::uint32_t> type = FileSystemTypeOf(path);
  return type && IsNetworkFileSystemType(*type);
}

}  // namespace vx::platform
