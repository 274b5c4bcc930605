// Command-palette search text normalisation and term scoring.
#include "toolkit/foundation/format/palette_match.h"

#include <algorithm>

#include "toolkit/foundation/format/text_units.h"

namespace vx::ui {
namespace {

// Brings typed text and command text into one comparable form, then scores the first against the
// second. PaletteMatch normalises both sides and passes them to PaletteTermMatch, which tries a
// contiguous find and falls back to a subsequence walk that asks IsSearchWordStart about each
// matched unit. PaletteTermMatch folds nothing itself, so a direct caller must pass normalised
// text. SearchCharacterMask stands apart from the scoring and folds its own input.
bool IsWordSeparator(wchar_t unit) {
  switch (unit) {
    case L'\t':
    case L'\n':
    case L'\r':
    case L' ':
    case L'-':
    case L'/':
    case L':':
    case L'_':
      return true;
    default:
      return unit > 127 && format_internal::IsSpaceUnit(unit);
  }
}

std::int32_t SaturateScore(std::int64_t score) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(score, INT32_MIN, INT32_MAX));
}

}  // namespace

std::wstring NormalizeSearchText(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  bool space_pending = false;
  for (const wchar_t unit : text) {
    if (format_internal::IsSpaceUnit(unit)) {
      // The space is only noted here and written before the next visible unit, so whitespace at
      // either end is not written: " a  b " gives "a b".
      space_pending = !out.empty();
      continue;
    }
    if (space_pending) out.push_back(L' ');
    space_pending = false;
    out.push_back(format_internal::LowerUnit(unit));
  }
  return out;
}

std::int32_t PaletteTermMatch(std::wstring_view term, std::wstring_view text) {
  if (term.empty()) return 1;
  if (text.size() < term.size()) return -1;
  const auto term_length = static_cast<std::int64_t>(term.size());
  const auto text_length = static_cast<std::int64_t>(text.size());

  const std::size_t index = text.find(term);
  if (index != std::wstring_view::npos) {
    // For "save" in "file save" the index is 5, which gives 100000 + 4 - 15 - 9 = 99980.
    return SaturateScore(100000 + term_length - 3 * static_cast<std::int64_t>(index) - text_length);
  }

  // Greedy subsequence: each term unit at its earliest place after the last.
  std::size_t j = 0;
  std::int64_t score = 0;
  std::int64_t run = 0;
  std::int64_t first = -1;
  std::int64_t last = -1;
  for (std::size_t k = 0; k < text.size() && j < term.size(); ++k) {
    if (text[k] != term[j]) {
      run = 0;
      continue;
    }
    if (first < 0) first = static_cast<std::int64_t>(k);
    // The run is counted before this unit joins it, so three units in a row add 0, 5 and 10.
    score += 5 * run;
    score += IsSearchWordStart(text, k) ? 35 : 17;
    last = static_cast<std::int64_t>(k);
    ++j;
    ++run;
  }
  // A term of 4 units may spread over at most 20 units of text.
  if (j < term.size() || last - first + 1 > 3 * term_length + 8) return -1;
  return SaturateScore(score - (text_length - term_length) / 2 - first);
}

std::int32_t PaletteMatch(std::wstring_view term, std::wstring_view text) {
  return PaletteTermMatch(NormalizeSearchText(term), NormalizeSearchText(text));
}

bool IsSearchWordStart(std::wstring_view text, std::size_t position) {
  if (position == 0) return true;
  if (position > text.size()) return false;
  return IsWordSeparator(text[position - 1]);
}

std::uint64_t SearchCharacterMask(std::wstring_view text) {
  std::uint64_t mask = 0;
  for (const wchar_t unit : text) {
    const wchar_t folded = FoldSearchChar(unit);
    if (folded >= L'a' && folded <= L'z') {
      mask |= std::uint64_t{1} << (folded - L'a');
    } else if (folded >= L'0' && folded <= L'9') {
      // Digits follow the 26 letter bits, so "b2" sets bits 1 and 28.
      mask |= std::uint64_t{1} << (folded - L'0' + 26);
    }
  }
  return mask;
}

wchar_t FoldSearchChar(wchar_t unit) {
  if (unit >= L'A' && unit <= L'Z') return static_cast<wchar_t>(unit + 32);
  if (unit <= 127) return unit;
  return format_internal::LowerUnit(unit);
}

}  // namespace vx::ui
