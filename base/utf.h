// Conversions between the toolkit's wide strings and UTF-8.
//
// The toolkit's wide strings hold UTF-16 code units, one unit (0..0xFFFF) per
// wchar_t, whatever the width of wchar_t. Every conversion between them and
// UTF-8 text, and every file-system path made from a wide string, goes through
// these helpers. Malformed input never gives malformed output: each bad unit or
// byte becomes U+FFFD and decoding resumes at the very next one.
#pragma once

#include <cstdint>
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

// What AppendUtf8 does with a value that well-formed UTF-8 cannot hold.
enum class Utf8Form : std::uint8_t {
  // A surrogate or a value of 0x110000 or more is appended as U+FFFD (EF BF BD).
  Strict,
  // Every value below 0x200000 is encoded by its size, a lone surrogate as
  // three bytes (ED A0 80 to ED BF BF), so that text decoded leniently
  // encodes back to its bytes; larger values are appended as U+FFFD.
  Lax,
};

// Appends one code point as 1 to 4 bytes of UTF-8.
void AppendUtf8(std::string& out, char32_t code_point, Utf8Form form = Utf8Form::Strict);

// Appends one code point as UTF-16: one unit below U+10000, else a surrogate
// pair; a surrogate or a value of 0x110000 or more appends U+FFFD.
void AppendUtf16(std::wstring& out, char32_t code_point);

// UTF-16 surrogates: a high one (D800..DBFF) followed by a low one
// (DC00..DFFF) stand for one code point past U+FFFF.
constexpr bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
constexpr char32_t JoinSurrogates(char32_t high, char32_t low) {
  return 0x10000 + (high - 0xD800) * 0x400 + (low - 0xDC00);
}

// The text without a leading byte-order mark (EF BB BF), when it has one.
std::string_view SkipUtf8Bom(std::string_view text);

// A file-system path from a wide string (its UTF-8 form, as Linux names files)
// and the wide form of a path (invalid bytes in a file name become U+FFFD).
std::filesystem::path PathFromUtf16(std::wstring_view text);
std::wstring PathToUtf16(const std::filesystem::path& path);

}  // namespace vx
