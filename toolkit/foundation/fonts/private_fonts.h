// Private font files: fonts named by path and loaded without installing them.
// Two lists (primary first, then secondary) feed one private collection that
// is rebuilt on every effective change; its families are offered sorted and
// cached per private generation. Guarded by the font catalogue's mutex.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dwrite {
class FontCollection;
}

namespace vx::ui {

inline constexpr std::size_t kMaxPrivateFontFiles = 64;

// A path's file key: its lexically normal form ('.' dropped, '..' folded,
// runs of '/' made one). Letter case is kept: file names on this system are
// case-sensitive, and the key is the path the file is opened by.
std::wstring FontFileKey(const std::wstring& path);
// The distinct non-empty keys of the paths in first-seen order, at most limit.
std::vector<std::wstring> NormalizeFontFileList(std::vector<std::wstring> paths, std::size_t limit);

// Replace a list when its normalised keys differ from the current ones, then
// rebuild the private collection.
void SetPrimaryFontFiles(std::vector<std::wstring> paths);
void SetSecondaryFontFiles(std::vector<std::wstring> paths);
void ClearPrimaryFontFiles();
std::vector<std::wstring> SecondaryFontFiles();

// The private collection (null when no file could be added).
std::shared_ptr<dwrite::FontCollection> PrivateFontCollection();
// Family names of the private collection, sorted without exact duplicates.
std::vector<std::wstring> PrivateFontFamilies();
// Case-insensitive match against the private families; aliases are not mapped.
bool HasPrivateFontFamily(std::wstring_view family);
std::uint64_t PrivateFontGeneration();

}  // namespace vx::ui
