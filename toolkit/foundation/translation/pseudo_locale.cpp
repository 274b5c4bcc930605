// Pseudo-localisation: accented look-alikes of the ASCII letters, with
// optional padding and brackets, so layouts can be checked without a real
// translation.
#include <cwctype>
#include <string>
#include <string_view>

#include "toolkit/foundation/translation/translation.h"

namespace vx {

namespace {

// Look-alikes of A..Z and a..z.
constexpr char16_t kUpper[26] = {0x00C5, 0x0181, 0x00C7, 0x010E, 0x00C9, 0x0191, 0x011E, 0x0124, 0x00CE,
                                 0x0134, 0x0136, 0x013B, 0x1E3E, 0x00D1, 0x00D6, 0x00DE, 0x01EA, 0x0158,
                                 0x0160, 0x0162, 0x00DB, 0x1E7C, 0x0174, 0x1E8A, 0x00DD, 0x017D};
constexpr char16_t kLower[26] = {0x00E0, 0x0180, 0x00E7, 0x00F0, 0x00E9, 0x0192, 0x011F, 0x0125, 0x00EE,
                                 0x0135, 0x0137, 0x013C, 0x1E3F, 0x00F1, 0x00F6, 0x00FE, 0x01EB, 0x0159,
                                 0x0161, 0x0163, 0x00FB, 0x1E7D, 0x0175, 0x1E8B, 0x00FD, 0x017E};

wchar_t Accented(wchar_t unit) {
  if (unit >= L'A' && unit <= L'Z') return static_cast<wchar_t>(kUpper[unit - L'A']);
  if (unit >= L'a' && unit <= L'z') return static_cast<wchar_t>(kLower[unit - L'a']);
  return unit;
}

}  // namespace

std::wstring PseudoLocalize(std::wstring_view text, int mode) {
  if (mode == ui::kPseudoLocaleOff || text.empty()) return std::wstring(text);
  std::wstring out;
  out.reserve(2 * text.size() + 4);
  for (wchar_t unit : text) out.push_back(Accented(unit));
  if (mode == ui::kPseudoLocaleAccents) return out;

  std::size_t letters = 0;
  for (wchar_t unit : text) {
    if (std::iswalpha(static_cast<wint_t>(unit))) ++letters;
  }
  if (letters > 0) {
    // 40 % of the letters, rounded up.
    out.push_back(L' ');
    out.append((2 * letters + 4) / 5, L'\u00B7');
  }
  out.insert(out.begin(), L'[');
  out.push_back(L']');
  return out;
}

}  // namespace vx
