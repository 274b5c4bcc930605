// Absolute, lexically normal paths and the remote-file-system test.
//
// On Linux a path needs no extended-length prefix: the long form handed to the
// file calls is simply the absolute normal path.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vx::platform {

// Empty for an empty path; an absolute path in lexically normal form ("."
// dropped, "name/.." folded); a relative path resolved against the current
// folder first (as passed when that fails). Never throws.
std::filesystem::path AbsoluteNormalPath(const std::filesystem::path& path);

// The text of AbsoluteNormalPath (UTF-16 units), empty for an empty path.
std::wstring NormalizeLongPath(const std::filesystem::path& path);

// True when the path lies on a network file system (NFS, SMB/CIFS, AFS,
// Coda, NCP, 9P, Ceph and the like), judged from the nearest existing folder
// at or above it; a relative path is judged by the current folder. False for
// an empty path and when nothing can be queried.
bool IsNetworkPath(const std::filesystem::path& path);

// The file-system magic number (as statfs reports it) of the path, or of its
// nearest existing folder when the path does not exist yet; empty when
// nothing can be queried.
std::optional<std::uint32_t> FileSystemTypeOf(const std::filesystem::path& path);

// True for the magic numbers of network file systems.
bool IsNetworkFileSystemType(std::uint32_t type);

}  // namespace vx::platform
