// UTF-8 and UTF-16 conversions of the toolkit's wide strings.
#include "base/utf.h"

#include <cstdint>

namespace vx {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

void AppendUtf8(std::string& out, char32_t cp, Utf8Form form) {
  // The conditional binds looser than ||, so the surrogate test belongs to the strict branch
  // alone. The lax limit is what four bytes can carry, 21 bits; a larger value would spill into
  // the marker bits of the lead byte.
  if (form == Utf8Form::Strict ? cp >= 0x110000 || IsSurrogate(cp) : cp >= 0x200000) cp = kReplacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    // U+20AC, for example, splits into 2, 0x02 and 0x2C and comes out as E2 82 AC.
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16(std::wstring& out, char32_t cp) {
  if (cp >= 0x110000 || IsSurrogate(cp)) cp = kReplacement;
  if (cp < 0x10000) {
    out.push_back(static_cast<wchar_t>(cp));
    return;
  }
  // The 20 bits left after subtracting 0x10000 are split into two tens: U+1F600 leaves 0xF600,
  // which gives 0x3D and 0x200, hence D83D DE00.
  out.push_back(static_cast<wchar_t>(0xD800 + ((cp - 0x10000) >> 10)));
  out.push_back(static_cast<wchar_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
}

std::string Utf16ToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto unit = static_cast<char32_t>(text[i]);
    if (unit > 0xFFFF || IsLowSurrogate(unit)) {
      AppendUtf8(out, kReplacement);
    } else if (IsHighSurrogate(unit)) {
      // At the end of the text 0 stands in for the missing unit; it is no low surrogate, so a
      // trailing high one takes the replacement branch.
      const char32_t next = i + 1 < text.size() ? static_cast<char32_t>(text[i + 1]) : 0;
      if (IsLowSurrogate(next)) {
        AppendUtf8(out, JoinSurrogates(unit, next));
        ++i;
      } else {
        // The index stays on the high surrogate, so the unit after it is still examined in its own
        // right by the next pass.
        AppendUtf8(out, kReplacement);
      }
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::wstring Utf8ToUtf16(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    // Stays 0 for a stray continuation byte (80 to BF) and for F8 to FF, which marks the lead as
    // malformed below.
    std::size_t length = 0;
    char32_t value = 0;
    if (lead < 0x80) {
      out.push_back(static_cast<wchar_t>(lead));
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2;
      value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3;
      value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4;
      value = lead & 0x07;
    }
    // The bounds test has to come before the loop, which reads up to length - 1 bytes past the
    // lead.
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto byte = static_cast<std::uint8_t>(text[i + k]);
      if ((byte & 0xC0) != 0x80) {
        valid = false;
      } else {
        value = (value << 6) | (byte & 0x3F);
      }
    }
    if (valid) {
      // Indexed by sequence length, the least value that needs that many bytes. C0 80 decodes to
      // 0, below 0x80, and is refused as overlong.
      static constexpr char32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
      valid = value >= kSmallest[length] && !IsSurrogate(value) && value < 0x110000;
    }
    if (!valid) {
      out.push_back(static_cast<wchar_t>(kReplacement));
      // Only the lead is skipped, whatever length it announced, so a valid character right after a
      // broken sequence survives. A text ending in a cut-short E2 82 yields two U+FFFD.
      ++i;
      continue;
    }
    AppendUtf16(out, value);
    i += length;
  }
  return out;
}

std::string_view SkipUtf8Bom(std::string_view text) {
  // substr clamps the count, so a text shorter than three bytes just compares unequal. The result
  // still views the caller's storage.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

std::filesystem::path PathFromUtf16(std::wstring_view text) {
  return std::filesystem::path(Utf16ToUtf8(text));
}

std::wstring PathToUtf16(const std::filesystem::path& path) {
  return Utf8ToUtf16(path.native());
}

}  // namespace vx
