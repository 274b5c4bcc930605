// Conversions between the toolkit's wide strings and UTF-8.
//
// The toolkit's wide strings hold UTF-16 code units, one unit (0..0xFFFF) per
// wchar_t, whatever the width of wchar_t. Every conversion between them and
// UTF-8 text, and every file-system path made from a wide string, goes through
// these helpers. Malformed input never gives malformed output: each bad unit or
// byte becomes U+FFFD and decoding resumes at the very next one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vx {

// UTF-16 units to UTF-8. A high surrogate followed by a low one forms one code
// point; any other surrogate, and a unit above 0xFFFF, gives U+FFFD.
std::string Utf16ToUtf8(std::wstring_view text);

// UTF-8 bytes to UTF-16 units. Each malformed byte (bad lead, cut-short or
// broken sequence, overlong form, encoded surrogate, value past U+10FFFF)
// costs one U+FFFD.
std::wstring Utf8ToUtf16(std::string_view text);

// Appends one code point as 1 to 4 bytes of UTF-8; a surrogate or a value of
// 0x110000 or more is appended as U+FFFD (EF BF BD).
void AppendUtf8(std::string& out, char32_t code_point);

// A file-system path from a wide string (its UTF-8 form, as Linux names files)
// and the wide form of a path (invalid bytes in a file name become U+FFFD).
std::filesystem::path PathFromUtf16(std::wstring_view text);
std::wstring PathToUtf16(const std::filesystem::path& path);

}  // namespace vx
