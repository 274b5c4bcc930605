// Folder probes and collision-free names for files and folders the toolkit
// creates for itself. Names carry the process token (ProcessToken) so that
// processes never collide, and a process-wide counter so that calls within a
// process never do.
#pragma once

#include <filesystem>
#include <string_view>

namespace vx::platform {

// True when a new file can be created in `folder` (an existing folder): a
// probe file ".vx-write-probe-<steady ns>-<counter>" is created exclusively
// and removed again. False for an empty path, a file or a missing folder.
bool ProbeFolderWritable(const std::filesystem::path& folder);

// True when `path` could be written: a missing file counts as writable (and
// is not created), a folder does not, an existing file must open for
// appending (its content is unchanged).
bool CanWriteFile(const std::filesystem::path& path);

// A name beside `anchor`: its parent folder joined with the cleaned name
// (control and reserved characters made "_", trailing blanks and dots
// dropped, "media" when nothing is left, at most 160 units) + "-" + token +
// "-" + counter + extension (a "." put in front when missing).
std::filesystem::path UniqueSiblingPath(const std::filesystem::path& anchor, std::wstring_view name,
                                        std::wstring_view extension);

// The user's private temporary folder (see UserTempFolder; "." when there is
// none) joined with the cleaned prefix ("vx" when empty) + "-" + token. The
// folder itself is not created.
std::filesystem::path ProcessTempFolder(std::wstring_view prefix);

}  // namespace vx::platform
