// The lax UTF-8 decoder, the encoder, label markup and the number formatters.
#include "game/textmode/text.h"

#include <algorithm>
#include <charconv>

#include "base/utf.h"

namespace Vesk {
namespace {

constexpr char32_t kTilde = U'~';
constexpr char32_t kReplacement = U'?';

// Fills from the last digit back, four bits a step: 0x1F with 2 digits writes "F", then "1".
// Higher bits would be dropped, but Hex2 and Hex4 pass types that fit exactly.
std::string HexDigits(unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 15];
  return out;
}

}  // namespace

std::u32string Utf8ToUtf32(std::string_view text) {
  std::u32string out;
  // Each step takes at least one byte and gives one code point, so the byte count is an upper
  // bound.
  out.reserve(text.size());
  const std::size_t n = text.size();
  auto byte = [&text](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(text[i])); };
  std::size_t i = 0;
  while (i < n) {
    const std::uint32_t b = byte(i);
    if (b < 0x80) {
      out.push_back(b);
      // Each length test also checks that the whole sequence fits, so byte() stays inside the
      // text. 0xC3 0xA9 gives 3 << 6 | 0x29, which is 0xE9.
      i += 1;
    } else if (b >> 5 == 6 && i + 1 < n) {
      out.push_back((b & 0x1F) << 6 | (byte(i + 1) & 0x3F));
      i += 2;
    } else if (b >> 4 == 14 && i + 2 < n) {
      out.push_back((b & 0x0F) << 12 | (byte(i + 1) & 0x3F) << 6 | (byte(i + 2) & 0x3F));
      i += 3;
    } else if (b >> 3 == 30 && i + 3 < n) {
      out.push_back((b & 0x07) << 18 | (byte(i + 1) & 0x3F) << 12 | (byte(i + 2) & 0x3F) << 6 | (byte(i + 3) & 0x3F));
      i += 4;
    } else {
      out.push_back(kReplacement);
      i += 1;
    }
  }
  return out;
}

std::string Utf32ToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  // Lax, like the decoder: whatever Utf8ToUtf32 gave encodes back to its bytes.
  for (const char32_t c : text) vx::AppendUtf8(out, c, vx::Utf8Form::Lax);
  return out;
}

// The vx:: qualifier is needed, as a plain AppendUtf16 here would call itself.
void AppendUtf16(std::wstring& out, std::uint32_t codePoint) { vx::AppendUtf16(out, codePoint); }

std::int32_t TextWidth(std::string_view text) { return static_cast<std::int32_t>(Utf8ToUtf32(text).size()); }

std::int32_t MarkupWidth(std::string_view text) {
  const std::u32string decoded = Utf8ToUtf32(text);
  // Both tildes of a doubled "~~" are left out too; "~F~ile" counts 4.
  return static_cast<std::int32_t>(std::count_if(decoded.begin(), decoded.end(), [](char32_t c) { return c != kTilde; }));
}

std::int32_t HotkeyOf(std::string_view text) {
  const std::u32string decoded = Utf8ToUtf32(text);
  // Writing i + 1 < size() keeps the look-ahead in range and avoids unsigned wrap on an empty
  // label. A "~" at the very end gives no hotkey; "E~xit" gives "x".
  for (std::size_t i = 0; i + 1 < decoded.size(); ++i) {
    if (decoded[i] != kTilde || decoded[i + 1] == kTilde) continue;
    const char32_t c = decoded[i + 1];
    return static_cast<std::int32_t>(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
  }
  return 0;
}

std::string Plural(std::uint64_t count, const char* noun) {
  std::string out = std::to_string(count);
  out += ' ';
  out += noun;
  // Only a plain "s" is added, so the noun must be one with a regular plural.
  if (count != 1) out += 's';
  return out;
}

std::string FormatThousands(std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so to_chars can't run out of room here.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  std::string out;
  std::size_t taken = 0;
  for (char* p = end; p != digits;) {
    // Built backwards and reversed at the end: 1234567 becomes "765,432,1", then "1,234,567". The
    // taken > 0 test keeps a comma from following the last digit.
    if (taken > 0 && taken % 3 == 0) out.push_back(',');
    out.push_back(*--p);
    ++taken;
  }
  std::reverse(out.begin(), out.end());
  return out;
}

std::string Hex2(std::uint8_t value) { return HexDigits(value, 2); }

std::string Hex4(std::uint16_t value) { return HexDigits(value, 4); }

std::string ToUpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Bytes of multi-byte UTF-8 sequences are 0x80 or above, so they never match and the text
    // stays valid.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace Vesk

namespace vx {

std::string Utf16ToUtf8View(std::wstring_view text) { return Utf16ToUtf8(text); }

std::wstring Utf8ToUtf16View(std::string_view text) { return Utf8ToUtf16(text); }

}  // namespace vx
