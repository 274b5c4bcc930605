// Caret stops in UTF-16 text; see text_boundaries.h.
#include "toolkit/controls/text_boundaries.h"

#include <algorithm>
#include <cwctype>

namespace vx::ui {

namespace {

// Runs never extend across this unit, which is what keeps word moves and double-click ranges on
// one line.
constexpr wchar_t kLineFeed = L'\n';

// Neither a word character nor a line feed: what a double-click on
// punctuation or blanks gathers.
bool IsOtherOnLine(wchar_t unit) { return !IsWordChar(unit) && unit != kLineFeed; }

}  // namespace

bool IsWordChar(wchar_t unit) {
  return unit == L'_' || std::iswalnum(static_cast<std::wint_t>(unit)) != 0;
}

bool IsSpaceOrTab(wchar_t unit) { return unit == L' ' || unit == L'\t'; }

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::size_t NextCodePointIndex(std::wstring_view text, std::size_t index) {
  std::size_t p = std::min(index, text.size());
  if (p >= text.size()) return text.size();
  std::size_t q = p + 1;
  // With a pair at 3 and 4, index 3 gives 5 and so does index 4.
  if (q < text.size() && IsHighSurrogate(text[p]) && IsLowSurrogate(text[q])) return p + 2;
  return q;
}

std::size_t PreviousCodePointIndex(std::wstring_view text, std::size_t index) {
  std::size_t p = std::min(index, text.size());
  if (p == 0) return 0;
  std::size_t q = p - 1;
  // The test for 0 comes first because the next line reads the unit before q.
  if (q == 0 || !IsLowSurrogate(text[q])) return q;
  return IsHighSurrogate(text[q - 1]) ? p - 2 : q;
}

std::size_t NextWordStop(std::wstring_view text, std::size_t index) {
  std::size_t n = text.size();
  std::size_t p = std::min(index, n);
  if (p >= n) return p;
  // In "foo  bar" index 0 runs over the word to 3 and then over the blanks to 5.
  if (IsWordChar(text[p])) {
    while (p < n && IsWordChar(text[p])) ++p;
  } else if (text[p] != kLineFeed) {
    ++p;
  } else {
    // Returning here also skips the loop over blanks below.
    return p;
  }
  while (p < n && IsSpaceOrTab(text[p])) ++p;
  return p;
}

std::size_t PreviousWordStop(std::wstring_view text, std::size_t index) {
  std::size_t p = std::min(index, text.size());
  while (p > 0 && IsSpaceOrTab(text[p - 1])) --p;
  if (p == 0) return 0;
  // In "a\n  b" index 4 goes back over the blanks to 2, finds the line feed before it and stays
  // there.
  if (!IsWordChar(text[p - 1])) return text[p - 1] == kLineFeed ? p : p - 1;
  while (p > 0 && IsWordChar(text[p - 1])) --p;
  return p;
}

std::pair<std::size_t, std::size_t> WordRangeAt(std::wstring_view text, std::size_t index) {
  std::size_t n = text.size();
  std::size_t p = std::min(index, n);
  std::size_t q = p;
  bool word = p < n && IsWordChar(text[p]);
  // An index just behind a word still means that word: in "foo," index 3 moves q to 2 and gives
  // {0, 3}.
  if (!word && p > 0 && IsWordChar(text[p - 1])) {
    q = p - 1;
    word = q < n;
  }
  if (word) {
    std::size_t start = q;
    while (start > 0 && IsWordChar(text[start - 1])) --start;
    std::size_t end = q;
    while (end < n && IsWordChar(text[end])) ++end;
    return {start, end};
  }
  // In "a, b" index 2 gathers the comma and the blank, {1, 3}. At the very end of the text the
  // minimum keeps end at n.
  std::size_t end = std::min(n, q + 1);
  while (end < n && IsOtherOnLine(text[end])) ++end;
  std::size_t start = q;
  while (start > 0 && IsOtherOnLine(text[start - 1])) --start;
  return {start, end};
}

void TrimWhitespace(std::wstring& text) {
  auto is_space = [](wchar_t unit) { return std::iswspace(static_cast<std::wint_t>(unit)) != 0; };
  std::size_t first = 0;
  while (first < text.size() && is_space(text[first])) ++first;
  // A text of nothing but whitespace is emptied here, and the next loop then has nothing to test.
  text.erase(0, first);
  while (!text.empty() && is_space(text.back())) text.pop_back();
}

}  // namespace vx::ui
