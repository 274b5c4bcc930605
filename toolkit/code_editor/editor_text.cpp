// Pure helpers over the editor's text; see editor_text.h.
#include "toolkit/code_editor/editor_text.h"

#include <algorithm>
#include <cwctype>

#include "toolkit/controls/text_boundaries.h"

namespace vx::ui {

// An index on a line feed belongs to the line it ends: in "ab\ncd", 2 gives 0 and 3 gives 3.
std::uint64_t LineStartBefore(std::wstring_view text, std::uint64_t index) {
  std::uint64_t i = std::min<std::uint64_t>(index, text.size());
  while (i > 0 && text[i - 1] != L'\n') --i;
  return i;
}

std::uint64_t LineEndAt(std::wstring_view text, std::uint64_t index) {
  std::size_t found = text.find(L'\n', std::min<std::uint64_t>(index, text.size()));
  return found == std::wstring_view::npos ? text.size() : found;
}

// The length comes back both for an unterminated last line and for a final line feed, so the
// result alone does not tell whether another line follows.
std::uint64_t NextLineStart(std::wstring_view text, std::uint64_t index) {
  std::uint64_t end = LineEndAt(text, index);
  return end < text.size() ? end + 1 : text.size();
}

std::uint64_t AdjustForRemoval(std::uint64_t index, std::uint64_t start, std::uint64_t count) {
  // Returning here first keeps the unsigned subtraction below from wrapping. With 3 units removed
  // at 5, index 7 becomes 5 and index 10 becomes 7.
  if (index <= start) return index;
  if (index - start < count) return start;
  return index - count;
}

std::pair<std::uint64_t, std::uint64_t> WordAround(std::wstring_view text, std::uint64_t index) {
  std::uint64_t start = std::min<std::uint64_t>(index, text.size());
  std::uint64_t end = start;
  while (start > 0 && IsWordChar(text[start - 1])) --start;
  while (end < text.size() && IsWordChar(text[end])) ++end;
  return {start, end};
}

std::uint64_t LeadingBlankCount(std::wstring_view line) {
  std::uint64_t n = 0;
  while (n < line.size() && IsSpaceOrTab(line[n])) ++n;
  return n;
}

std::wstring ToLowerCopy(std::wstring_view text) {
  std::wstring lowered(text);
  for (wchar_t& unit : lowered) unit = static_cast<wchar_t>(std::towlower(static_cast<std::wint_t>(unit)));
  return lowered;
}

bool FitsOutsideTextLimit(std::uint64_t current, std::uint64_t replaced, std::uint64_t inserted) {
  // The subtraction is unsigned, so replaced must not exceed current. A document of 5000000 units
  // accepts 10 units in place of 10, but not 11.
  return current - replaced + inserted <= std::max(current, kMaxOutsideTextUnits);
}

}  // namespace vx::ui
