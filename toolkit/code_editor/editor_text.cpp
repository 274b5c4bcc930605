// Pure helpers over the editor's text; see editor_text.h.
#include "toolkit/code_editor/editor_text.h"

#include <algorithm>

namespace vx::ui {

std::uint64_t LineStartBefore(std::wstring_view text, std::uint64_t index) {
  std::uint64_t i = std::min<std::uint64_t>(index, text.size());
  while (i > 0 && text[i - 1] != L'\n') --i;
  return i;
}

std::uint64_t LineEndAt(std::wstring_view text, std::uint64_t index) {
  std::size_t found = text.find(L'\n', std::min<std::uint64_t>(index, text.size()));
  return found == std::wstring_view::npos ? text.size() : found;
}

std::uint64_t NextLineStart(std::wstring_view text, std::uint64_t index) {
  std::uint64_t end = LineEndAt(text, index);
  return end < text.size() ? end + 1 : text.size();
}

std::uint64_t AdjustForRemoval(std::uint64_t index, std::uint64_t start, std::uint64_t count) {
  if (index <= start) return index;
  if (index - start < count) return start;
  return index - count;
}

}  // namespace vx::ui
