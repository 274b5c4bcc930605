// Text locale, direction flag and the right-to-left scan.
#include "toolkit/foundation/theme/text_direction.h"

#include "toolkit/foundation/theme/theme_state.h"

namespace vx::ui {

namespace {

// Holds one locale name and direction flag in a function-local static, and classifies text by
// testing its units against fixed code ranges. The scan reads only the flag, not the name, so one
// text can get a different answer after SetTextLocale.
struct LocaleState {
  std::wstring locale;
  bool right_to_left = false;
};

LocaleState& Locale() {
  static LocaleState state;
  return state;
}

bool InRange(unsigned unit, unsigned first, unsigned last) { return unit >= first && unit <= last; }

}  // namespace

void SetTextLocale(std::wstring_view locale, TextDirection direction) {
  LocaleState& state = Locale();
  const bool rtl = direction == TextDirection::RightToLeft;
  // Setting the same pair again leaves the revision alone, so caches stay valid.
  if (state.locale == locale && state.right_to_left == rtl) return;
  state.locale.assign(locale);
  detail::BumpThemeRevision();
  state.right_to_left = rtl;
}

const std::wstring& TextLocale() { return Locale().locale; }
bool TextRightToLeft() { return Locale().right_to_left; }
bool IsOppositeTextDirection(bool right_to_left) { return right_to_left != Locale().right_to_left; }

bool IsRightToLeftChar(wchar_t unit) {
  const unsigned u = static_cast<unsigned>(unit);
  return u == 0x200F || InRange(u, 0x0590, 0x08FF) || InRange(u, 0xFB1D, 0xFDFF) || InRange(u, 0xFE70, 0xFEFF);
}

bool IsStrongLeftToRightChar(wchar_t unit) {
  const unsigned u = static_cast<unsigned>(unit);
  // The multiplication and division signs, U+00D7 and U+00F7, sit among the accented letters but
  // are neutral, hence the exclusion and the gap.
  return InRange(u, 0x0041, 0x005A) || InRange(u, 0x0061, 0x007A) || (InRange(u, 0x00C0, 0x00F6) && u != 0x00D7) ||
         InRange(u, 0x00F8, 0x024F) || InRange(u, 0x0370, 0x052F) || InRange(u, 0x1E00, 0x1FFF) ||
         InRange(u, 0x3040, 0x30FF) || InRange(u, 0x3400, 0x9FFF) || InRange(u, 0xAC00, 0xD7AF) ||
         InRange(u, 0xF900, 0xFAFF) || InRange(u, 0xFF21, 0xFF5A);
}

bool IsRightToLeftText(std::wstring_view text) {
  const bool locale_rtl = Locale().right_to_left;
  for (wchar_t unit : text) {
    if (IsRightToLeftChar(unit)) return true;
    // "abc" followed by U+05D0 stops here under a left-to-right locale, but scans on to true under
    // a right-to-left one.
    if (!locale_rtl && IsStrongLeftToRightChar(unit)) return false;
  }
  return false;
}

}  // namespace vx::ui
