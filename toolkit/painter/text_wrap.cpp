// Greedy word wrapping over the window-less measurer.
#include "toolkit/painter/text_wrap.h"

#include <algorithm>

#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

// Breaks a text into lines in one pass: WrapText cuts it into words, tries each on the end of the
// current line and closes that line when the measured candidate is too wide. A word starting a
// line goes through PlaceAlone, and if too wide even there, through SplitLongWord, which emits
// full pieces and leaves the remainder as the line still open. Width decisions all rest on
// FitsWrapWidth. The tables steer where CanBreakBetween ends a word; splitting an overlong word
// does not consult them.
constexpr wchar_t kNoBreakBefore[] = {
    0x3001, 0x3002, 0xFF0C, 0xFF0E, 0xFF1A, 0xFF1B, 0xFF01, 0xFF1F, 0xFF09, 0x300D, 0x300F, 0x3011, 0x3015,
    0x3009, 0x300B, 0x3017, 0x3019, 0x301F, 0xFF3D, 0xFF5D, 0x30FC, 0x30FB, 0x309D, 0x309E, 0x30FD, 0x30FE,
    0x3005, 0x2026, 0x2025, 0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E,
    0x3095, 0x3096, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5,
    0x30F6, 0x002E, 0x002C, 0x003A, 0x003B, 0x0021, 0x003F, 0x0029, 0x005D, 0x007D, 0x0025};
constexpr wchar_t kNoBreakAfter[] = {0xFF08, 0x300C, 0x300E, 0x3010, 0x3014, 0x3008, 0x300A, 0x3016,
                                     0x3018, 0x301D, 0xFF3B, 0xFF5B, 0x0028, 0x005B, 0x007B};
// The array sizes are deduced, so this catches an entry added or dropped by accident; change the
// counts together with the tables.
static_assert(std::size(kNoBreakBefore) == 63 && std::size(kNoBreakAfter) == 15);

bool InSet(const wchar_t* begin, const wchar_t* end, wchar_t unit) { return std::find(begin, end, unit) != end; }

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Places a word on the current line or, when it does not fit alone, splits it.
void PlaceAlone(std::wstring_view word, float max_width, const WrapFont& font, std::vector<std::wstring>* lines,
                std::wstring* current) {
  // Overwrites the current line, so callers must have emitted or emptied it first.
  if (FitsWrapWidth(word, max_width, font)) {
    *current = std::wstring(word);
  } else {
    *current = SplitLongWord(word, max_width, font, lines);
  }
}

}  // namespace

bool IsWrapSpace(wchar_t unit) { return unit == L' ' || unit == L'\t' || unit == L'\n'; }

bool IsBreakAfterMark(wchar_t unit) {
  return unit == 0x002D || unit == 0x002F || unit == 0x2010 || unit == 0x2013 || unit == 0x2014;
}

bool IsIdeographic(wchar_t unit) {
  return (unit >= 0x2E80 && unit <= 0x30FF) || (unit >= 0x3400 && unit <= 0x4DBF) ||
         (unit >= 0x4E00 && unit <= 0x9FFF) || (unit >= 0xF900 && unit <= 0xFAFF) ||
         (unit >= 0xFF00 && unit <= 0xFFEF);
}

bool IsNoBreakBefore(wchar_t unit) { return InSet(std::begin(kNoBreakBefore), std::end(kNoBreakBefore), unit); }
bool IsNoBreakAfter(wchar_t unit) { return InSet(std::begin(kNoBreakAfter), std::end(kNoBreakAfter), unit); }

// For example, 0x4E00 followed by 'A' may break, but 0x4E00 followed by 0x3002 may not, and
// neither may '(' followed by 0x4E00.
bool CanBreakBetween(wchar_t previous, wchar_t next) {
  return (IsIdeographic(previous) || IsIdeographic(next)) && !IsNoBreakBefore(next) && !IsNoBreakAfter(previous);
}

// The limit of 1000000 is the measurer's largest and lies above its wrapping threshold, so the
// text is measured as one line.
bool FitsWrapWidth(std::wstring_view text, float max_width, const WrapFont& font) {
  return MeasureText(text, font.size, font.bold, 1000000.0f, font.font, TextTranslation::Literal, FontItalic::No)
             .width <= max_width;
}

std::wstring SplitLongWord(std::wstring_view word, float max_width, const WrapFont& font,
                           std::vector<std::wstring>* lines) {
  std::wstring piece;
  for (std::size_t i = 0; i < word.size();) {
    // A surrogate pair is one step, so that no line ends inside a character.
    const std::size_t step = IsHighSurrogate(word[i]) && i + 1 < word.size() && IsLowSurrogate(word[i + 1]) ? 2 : 1;
    const std::wstring_view unit = word.substr(i, step);
    // The test for an empty piece accepts a first character of any width, which guarantees
    // progress. If characters are 10 wide and the limit is 25, "abcde" emits "ab" and "cd" and
    // returns "e".
    if (!piece.empty() && !FitsWrapWidth(piece + std::wstring(unit), max_width, font)) {
      lines->push_back(std::move(piece));
      piece.clear();
    }
    piece.append(unit);
    i += step;
  }
  return piece;
}

std::vector<std::wstring> WrapText(std::wstring_view text, float max_width, const WrapFont& font) {
  std::vector<std::wstring> lines;
  if (text.empty()) return lines;
  // Written as a negation so that NaN also takes this path; line feeds stay inside the single
  // line.
  if (!(max_width > 0)) {
    lines.emplace_back(text);
    return lines;
  }
  std::wstring current;
  bool pending_space = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const wchar_t unit = text[i];
    if (unit == L'\n') {
      lines.push_back(std::move(current));
      current.clear();
      pending_space = false;
      ++i;
      continue;
    }
    if (unit == L' ' || unit == L'\t') {
      // Spaces before the first word of a line are dropped, and a run of them sets just one flag.
      if (!current.empty()) pending_space = true;
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && !IsWrapSpace(text[i])) {
      const wchar_t passed = text[i++];
      // The mark stays with the word it ends: "a-b" gives "a-" and "b", rejoined without a space
      // when both fit.
      if (i < text.size() && !IsWrapSpace(text[i]) &&
          (IsBreakAfterMark(passed) || CanBreakBetween(passed, text[i]))) {
        break;
      }
    }
    const std::wstring_view word = text.substr(start, i - start);
    if (current.empty()) {
      PlaceAlone(word, max_width, font, &lines, &current);
    } else {
      std::wstring candidate = current;
      if (pending_space) candidate.push_back(L' ');
      candidate.append(word);
      if (FitsWrapWidth(candidate, max_width, font)) {
        current = std::move(candidate);
      } else {
        lines.push_back(std::move(current));
        current.clear();
        PlaceAlone(word, max_width, font, &lines, &current);
      }
    }
    pending_space = false;
  }
  // A final line feed adds no extra line, so "a\n" gives one line, while a text of spaces alone
  // still gives one empty line.
  if (!current.empty() || lines.empty()) lines.push_back(std::move(current));
  return lines;
}

}  // namespace vx::ui
