// Texts for the cell grid: the lax UTF-8 decoder and its encoder, widths and
// hotkeys of "~"-marked labels, and the small number and case formatters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Vesk {

// Decodes one code point per sequence; a byte that starts no sequence that
// fits in the text (a stray continuation, 0xF8..0xFF, a cut sequence) gives
// "?". Bytes after a lead byte are not checked; overlong forms and surrogates
// pass through.
std::u32string Utf8ToUtf32(std::string_view text);
// Encodes every value the lax decoder gives (below 0x200000, surrogates
// included) in 1 to 4 bytes; a larger value becomes U+FFFD.
std::string Utf32ToUtf8(std::u32string_view text);
// Appends one code point as UTF-16: one unit below U+10000 (U+0000
// included), else a surrogate pair; a surrogate value or a value above
// U+10FFFF (which the lax decoder lets through) appends U+FFFD.
void AppendUtf16(std::wstring& out, std::uint32_t codePoint);
// Cells the text occupies: its decoded code points.
std::int32_t TextWidth(std::string_view text);
// Decoded code points other than "~".
std::int32_t MarkupWidth(std::string_view text);
// The letter after the first "~" that is not followed by another "~",
// lower-cased when it is A..Z; 0 when the label has none.
std::int32_t HotkeyOf(std::string_view text);
// "1 ticket", "2 tickets", "0 tickets".
std::string Plural(std::uint64_t count, const char* noun);
// Decimal digits with "," between groups of three from the right.
std::string FormatThousands(std::uint64_t value);
// "%02X" and "%04X".
std::string Hex2(std::uint8_t value);
std::string Hex4(std::uint16_t value);
// The bytes a..z turned into A..Z; every other byte unchanged.
std::string ToUpperAscii(std::string_view text);

}  // namespace Vesk

namespace vx {

// The toolkit's UTF-16 conversions, taking views of the game's texts.
std::string Utf16ToUtf8View(std::wstring_view text);
std::wstring Utf8ToUtf16View(std::string_view text);

}  // namespace vx
