// Plain clipboard access: Unicode text both ways and file lists with a text
// form of the same list. Each call opens and closes the clipboard itself.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::platform {

// The clipboard's text up to its first NUL (never past the block's end);
// empty when the clipboard cannot be opened, holds no text or cannot be locked.
std::optional<std::wstring> GetClipboardText();
// The same; timedOut says whether an empty result came from another program
// that did not hand its clipboard over in time (the read gave up on it).
std::optional<std::wstring> GetClipboardText(bool* timedOut);
// What a paste that gave up on the clipboard's owner tells the user.
inline constexpr wchar_t kClipboardTimedOutMessage[] =
    L"The program holding the clipboard did not hand it over in time. Nothing was pasted.";
// Replaces the clipboard's content with the text. True when it is there.
bool SetClipboardText(std::wstring_view text);
// Puts the non-empty paths on the clipboard as a file list, and the text as
// its text form. False when no non-empty path is given (the clipboard is
// left alone) or the list could not be placed; the text's fate does not count.
bool SetClipboardFiles(const std::vector<std::filesystem::path>& paths, std::wstring_view text);

// The bytes of a file-drop block: the 20-byte header (list offset 20, drop
// point 0,0, non-client 0, wide 1), each path's UTF-16 units and a 0, then
// one more 0. Empty paths are left out.
std::vector<std::uint8_t> FileDropBytes(const std::vector<std::filesystem::path>& paths);

}  // namespace vx::platform
