// The position calculations of the code editor's vi mode: character classes,
// code-point steps, every cursor motion, the in-line character find, the text
// objects, the bracket match and the literal search. None of them changes the
// text; the interpreter decides what to do with the index or range they give.
#include <algorithm>
#include <string_view>

#include "toolkit/code_editor/code_editor.h"
#include "toolkit/code_editor/code_editor_vi_shared.h"
#include "toolkit/code_editor/editor_text.h"

namespace vx::ui {

namespace {

using vi_detail::kClosePairs;
using vi_detail::kOpenPairs;

// Line breaks count as blanks here, which lets the word motions run across lines.
bool IsViBlank(wchar_t unit) { return unit == L'\t' || unit == L'\n' || unit == L'\r' || unit == L' '; }

// The second half of a UTF-16 pair. The code-point steps use it to avoid stopping inside a pair.
bool IsLowSurrogateUnit(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// An empty line is one whose start holds a line feed.
bool IsEmptyLineAt(std::wstring_view text, std::uint64_t start) {
  // The position after a final line feed equals the text size and therefore does not count as an
  // empty line.
  return start < text.size() && text[start] == L'\n';
}

std::uint32_t ClassOf(std::wstring_view text, std::uint64_t index, CodeEditor::ViWordKind kind) {
  return CodeEditor::ViCharClass(text[index], kind);
}

// The vertical step of "j", "k" and the page keys: `lines` lines down or up,
// keeping the column where the target line allows it, never past the last
// character of a non-empty line.
std::uint64_t VerticalTarget(std::wstring_view text, std::uint64_t from, std::uint64_t lines, bool down) {
  std::uint64_t start = LineStartBefore(text, from);
  std::uint64_t column = from - start;
  for (std::uint64_t i = 0; i < lines; ++i) {
    if (down) {
      std::size_t feed = text.find(L'\n', start);
      // A line feed that ends the text opens no further line to land on, so the cursor stays on
      // the line before it. Stopping here also ends a very large count early.
      if (feed == std::wstring_view::npos || feed + 1 >= text.size()) break;
      start = feed + 1;
    } else {
      if (start == 0) break;
      // start - 1 is the line feed that closes the previous line, so its line start is the start
      // of that line.
      start = LineStartBefore(text, start - 1);
    }
  }
  std::uint64_t end = LineEndAt(text, start);
  std::uint64_t target = std::min(start + column, end);
  // In "abcdef\nxy", going down from 5 gives start 7 and end 9; column 5 is cut to 9 and then
  // moved to 8, the "y". An empty line keeps its start.
  if (target == end && end > start) target = std::max(start, CodeEditor::PreviousCharIndex(text, end));
  return target;
}

// The start of the line `lines` lines below, as "j" moves (no column).
std::uint64_t LineStartBelow(std::wstring_view text, std::uint64_t from, std::uint64_t lines) {
  std::uint64_t start = LineStartBefore(text, from);
  for (std::uint64_t i = 0; i < lines; ++i) {
    std::size_t feed = text.find(L'\n', start);
    if (feed == std::wstring_view::npos || feed + 1 >= text.size()) break;
    start = feed + 1;
  }
  return start;
}

// Skips the rest of the run under i, then any blanks; from a blank the first loop already takes
// them. In "ab, cd" the steps from 0 go to 2 (the comma) and then to 4. The result can be the text
// size, so callers must not read there unchecked.
std::uint64_t WordForward(std::wstring_view text, std::uint64_t i, CodeEditor::ViWordKind kind) {
  std::uint64_t length = text.size();
  if (i >= length) return i;
  std::uint32_t cls = ClassOf(text, i, kind);
  while (i < length && ClassOf(text, i, kind) == cls) ++i;
  while (i < length && IsViBlank(text[i])) ++i;
  return i;
}

std::uint64_t WordBackward(std::wstring_view text, std::uint64_t i, CodeEditor::ViWordKind kind) {
  if (i == 0) return i;
  // Stepping back first lets a repeated motion leave the start of a word. In "ab cd" from 3, i
  // becomes 2, the blank is skipped to 1, and the run is followed to 0.
  --i;
  while (i > 0 && IsViBlank(text[i])) --i;
  std::uint32_t cls = ClassOf(text, i, kind);
  while (i > 0 && ClassOf(text, i - 1, kind) == cls) --i;
  return i;
}

std::uint64_t WordEnd(std::wstring_view text, std::uint64_t i, CodeEditor::ViWordKind kind) {
  std::uint64_t length = text.size();
  if (i + 1 >= length) return i;
  // Stepping forward first moves a cursor already on a word's end to the next word: in "ab cd"
  // from 1, i passes the blank at 2 and ends on 4.
  ++i;
  while (i < length && IsViBlank(text[i])) ++i;
  // Only blanks were left: the last unit of the text ends the step.
  if (i >= length) return length - 1;
  std::uint32_t cls = ClassOf(text, i, kind);
  while (i + 1 < length && ClassOf(text, i + 1, kind) == cls) ++i;
  return i;
}

bool MatchBracket(std::wstring_view text, std::uint64_t from, std::uint64_t& target) {
  std::uint64_t end = LineEndAt(text, from);
  std::uint64_t i = from;
  // The bracket need not be under the cursor: the first one from there to the line end is used.
  // Only this search is confined to the line; its partner may stand on another one.
  while (i < end && kOpenPairs.find(text[i]) == std::wstring_view::npos &&
         kClosePairs.find(text[i]) == std::wstring_view::npos) {
    ++i;
  }
  if (i >= end) return false;
  std::size_t open = kOpenPairs.find(text[i]);
  bool forward = open != std::wstring_view::npos;
  wchar_t same = text[i];
  wchar_t partner = forward ? kClosePairs[open] : kOpenPairs[kClosePairs.find(same)];
  // The bracket found counts as depth 1, and only its own kind is counted. With openers at 0 and 2
  // and closers at 4 and 6, starting from 0 the depth runs 2, 1, 0 and the target is 6. Without a
  // partner the target keeps its value.
  std::uint64_t depth = 1;
  if (forward) {
    for (std::uint64_t j = i + 1; j < text.size(); ++j) {
      if (text[j] == same) ++depth;
      if (text[j] == partner && --depth == 0) {
        target = j;
        return true;
      }
    }
  } else {
    // The test reads j before lowering it, so the unsigned index visits i - 1 down to 0 and then
    // stops without wrapping.
    for (std::uint64_t j = i; j-- > 0;) {
      if (text[j] == same) ++depth;
      if (text[j] == partner && --depth == 0) {
        target = j;
        return true;
      }
    }
  }
  return false;
}

// Climbs line by line to the nearest empty line above, or to index 0. Starting on an empty line,
// it first passes the adjoining empty ones, so that each count crosses a paragraph. In "a\n\nb\nc"
// from 5 the first step gives 2 and the second gives 0.
std::uint64_t ParagraphBackward(std::wstring_view text, std::uint64_t from, std::uint32_t count) {
  std::uint64_t pos = LineStartBefore(text, from);
  for (std::uint32_t n = 0; n < count; ++n) {
    if (pos == 0) break;
    bool was_empty = IsEmptyLineAt(text, pos);
    pos = LineStartBefore(text, pos - 1);
    if (was_empty) {
      while (IsEmptyLineAt(text, pos) && pos > 0) pos = LineStartBefore(text, pos - 1);
    }
    while (!IsEmptyLineAt(text, pos) && pos > 0) pos = LineStartBefore(text, pos - 1);
  }
  return pos;
}

// Passes empty lines first and then whole lines with text, stopping at the next empty line. In
// "a\n\nb\nc" from 0 the first step gives 2 and the second reaches the end, 6.
std::uint64_t ParagraphForward(std::wstring_view text, std::uint64_t from, std::uint32_t count) {
  std::uint64_t length = text.size();
  std::uint64_t pos = LineStartBefore(text, from);
  for (std::uint32_t n = 0; n < count; ++n) {
    if (pos >= length) break;
    while (pos < length && text[pos] == L'\n') ++pos;
    while (pos < length && text[pos] != L'\n') pos = NextLineStart(text, pos);
  }
  // When the text ends in a line feed, the result is that line feed's index rather than the text
  // size.
  if (pos >= length) return length > 0 && text.back() == L'\n' ? length - 1 : length;
  return pos;
}

}  // namespace

// Gives 0 for blanks, 1 for word characters and 2 for the rest; kBig merges the last two into 1.
// Units from 0x80 up count as word characters, so both halves of a surrogate pair share a class
// and a word motion does not split it.
std::uint32_t CodeEditor::ViCharClass(std::uint32_t unit, ViWordKind kind) {
  if (unit == 0x09 || unit == 0x0A || unit == 0x0D || unit == 0x20) return 0;
  if (kind == ViWordKind::kBig) return 1;
  bool word = (unit >= L'0' && unit <= L'9') || (unit >= L'A' && unit <= L'Z') || (unit >= L'a' && unit <= L'z') ||
              unit == L'_' || unit >= 0x80;
  return word ? 1 : 2;
}

// With a surrogate pair at 4 and 5, index 4 leads to 6. At the end of the text the index stays as
// it is.
std::uint64_t CodeEditor::NextCharIndex(std::wstring_view view, std::uint64_t index) {
  if (index < view.size()) ++index;
  while (index < view.size() && IsLowSurrogateUnit(view[index])) ++index;
  return index;
}

std::uint64_t CodeEditor::PreviousCharIndex(std::wstring_view view, std::uint64_t index) {
  if (index == 0) return 0;
  --index;
  while (index > 0 && index < view.size() && IsLowSurrogateUnit(view[index])) --index;
  return index;
}

// On a line of blanks only, the result is the line end, which may be the text size.
std::uint64_t CodeEditor::FirstNonBlankOfLine(std::wstring_view view, std::uint64_t index) {
  std::uint64_t i = LineStartBefore(view, index);
  while (i < view.size() && (view[i] == L' ' || view[i] == L'\t')) ++i;
  return i;
}

// n counts lines below the first: 0 gives the first line and 1 the second. A number past the end
// gives the start of the last line that LineStartBelow can reach.
std::uint64_t CodeEditor::StartOfLineNumber(std::wstring_view view, std::uint64_t n) {
  if (n < 1) return 0;
  return LineStartBelow(view, 0, n);
}

// Returns false for a key that is no motion and for "%" without a match, with the target left at
// the clamped start. The linewise and inclusive flags are only ever set to true here, so the
// caller has to pass a fresh ViMotion.
bool CodeEditor::ApplyViMotion(std::wstring_view view, std::uint64_t from, std::uint32_t key, std::uint32_t count,
                               std::uint32_t pageLines, ViMotion& motion) {
  from = std::min<std::uint64_t>(from, view.size());
  motion.target = from;
  // A count of 0 means that none was typed and acts as 1.
  std::uint64_t n = std::max<std::uint32_t>(count, 1);
  std::uint64_t page = std::max<std::uint32_t>(pageLines, 1);
  std::uint64_t& t = motion.target;
  switch (key) {
    case L'h':
    case ViKey::Left: {
      std::uint64_t start = LineStartBefore(view, from);
      for (std::uint64_t i = 0; i < n && t > start; ++i) t = std::max(start, PreviousCharIndex(view, t));
      return true;
    }
    case L'l':
    case ViKey::Right: {
      std::uint64_t end = LineEndAt(view, from);
      // Unlike "$", this can reach the line end itself, one past the last character.
      for (std::uint64_t i = 0; i < n && t < end; ++i) t = std::min(end, NextCharIndex(view, t));
      return true;
    }
    case L'j':
    case ViKey::Down:
    case L'k':
    case ViKey::Up:
    case ViKey::HalfPageDown:
    case ViKey::HalfPageUp:
    case ViKey::PageDown:
    case ViKey::PageUp: {
      bool down = key == L'j' || key == ViKey::Down || key == ViKey::HalfPageDown || key == ViKey::PageDown;
      std::uint64_t lines = n;
      // pageLines is the half-page step, and a full page doubles it: with a count of 3 and
      // pageLines of 10 the moves are 30 and 60 lines.
      if (key == ViKey::HalfPageDown || key == ViKey::HalfPageUp) lines = n * page;
      if (key == ViKey::PageDown || key == ViKey::PageUp) lines = 2 * n * page;
      t = VerticalTarget(view, from, lines, down);
      motion.linewise = true;
      return true;
    }
    case L'0':
    case ViKey::Home:
      t = LineStartBefore(view, from);
      return true;
    case L'^':
      t = FirstNonBlankOfLine(view, from);
      return true;
    case L'$': {
      // A count moves n - 1 lines down first, so a plain "$" stays on its line. The target is the
      // last character itself, hence inclusive.
      std::uint64_t start = LineStartBelow(view, from, n - 1);
      std::uint64_t end = LineEndAt(view, start);
      t = end == start ? start : std::max(start, PreviousCharIndex(view, end));
      motion.inclusive = true;
      return true;
    }
    case ViKey::End:
      // Stops behind the last character, so that Insert mode can append there; the motion is
      // therefore not inclusive.
      t = LineEndAt(view, from);
      return true;
    case L'w':
    case L'W':
      for (std::uint64_t i = 0; i < n; ++i) t = WordForward(view, t, key == L'W' ? ViWordKind::kBig : ViWordKind::kSmall);
      return true;
    case L'b':
    case L'B':
      for (std::uint64_t i = 0; i < n; ++i) t = WordBackward(view, t, key == L'B' ? ViWordKind::kBig : ViWordKind::kSmall);
      return true;
    case L'e':
    case L'E':
      for (std::uint64_t i = 0; i < n; ++i) t = WordEnd(view, t, key == L'E' ? ViWordKind::kBig : ViWordKind::kSmall);
      motion.inclusive = true;
      return true;
    case L'%':
      if (!MatchBracket(view, from, t)) return false;
      motion.inclusive = true;
      return true;
    case L'{':
      t = ParagraphBackward(view, from, static_cast<std::uint32_t>(n));
      return true;
    case L'}':
      t = ParagraphForward(view, from, static_cast<std::uint32_t>(n));
      return true;
    default:
      return false;
  }
}

bool CodeEditor::FindCharInLine(std::wstring_view view, std::uint64_t from, std::uint32_t command, std::uint32_t ch,
                                std::uint32_t count, std::uint64_t& target) {
  from = std::min<std::uint64_t>(from, view.size());
  std::uint64_t start = LineStartBefore(view, from);
  std::uint64_t end = LineEndAt(view, from);
  std::uint32_t wanted = std::max<std::uint32_t>(count, 1);
  std::uint32_t hits = 0;
  std::uint64_t i = from;
  bool forward = command == L'f' || command == L't';
  if (forward) {
    // The search begins one unit past the cursor, so a match under it does not count, and it ends
    // before the line feed.
    while (hits < wanted && i + 1 < end) {
      ++i;
      if (static_cast<std::uint32_t>(view[i]) == ch) ++hits;
    }
  } else {
    while (hits < wanted && i > start) {
      --i;
      if (static_cast<std::uint32_t>(view[i]) == ch) ++hits;
    }
  }
  // Too few hits fail as a whole and leave the target untouched; the cursor does not go to the
  // last hit found.
  if (hits < wanted) return false;
  // "t" and "T" stop one unit short, on the near side of the hit. In "a,b,c" from 0, the second
  // comma is at 3, so "f" gives 3 and "t" gives 2.
  if (command == L't') --i;
  if (command == L'T') ++i;
  target = i;
  return true;
}

// On success [start, end) is half-open; on failure neither output is written. A position at the
// end of the text selects nothing.
bool CodeEditor::SelectViTextObject(std::wstring_view view, std::uint64_t at, std::uint32_t objectKey,
                                    ViObjectExtent extent, std::uint64_t& start, std::uint64_t& end) {
  std::uint64_t length = view.size();
  if (at >= length) return false;
  bool around = extent == ViObjectExtent::kAround;
  if (objectKey == L'w' || objectKey == L'W') {
    ViWordKind kind = objectKey == L'W' ? ViWordKind::kBig : ViWordKind::kSmall;
    std::uint32_t cls = ClassOf(view, at, kind);
    std::uint64_t s = at;
    std::uint64_t e = at + 1;
    while (s > 0 && ClassOf(view, s - 1, kind) == cls) --s;
    while (e < length && ClassOf(view, e, kind) == cls) ++e;
    if (around) {
      auto space_or_tab = [&](std::uint64_t i) { return view[i] == L' ' || view[i] == L'\t'; };
      // Blanks after the word are preferred, and those before it are taken only when none follow.
      // In "ab cd ef" the word at 3 gives [3, 6), while the last one at 6 gives [5, 8).
      if (e < length && space_or_tab(e)) {
        while (e < length && space_or_tab(e)) ++e;
      } else {
        while (s > 0 && space_or_tab(s - 1)) --s;
      }
    }
    start = s;
    end = e;
    return true;
  }
  std::size_t pair = kOpenPairs.find(static_cast<wchar_t>(objectKey));
  if (pair == std::wstring_view::npos) pair = kClosePairs.find(static_cast<wchar_t>(objectKey));
  // Either bracket of a pair names the object. The range check rejects a larger key that the cast
  // to a 16-bit unit could have turned into a bracket.
  if (objectKey <= 0xFFFF && pair != std::wstring_view::npos) {
    wchar_t open = kOpenPairs[pair];
    wchar_t close = kClosePairs[pair];
    // Backward from `at` itself for the opening bracket at depth 0.
    std::uint64_t depth = 0;
    std::uint64_t i = at;
    for (;;) {
      // A closer under the cursor is not counted, so its own pair is chosen. With openers at 0 and
      // 2, closers at 4 and 6 and the cursor at 5, the inner pair raises and lowers the depth, and
      // the search ends at 0.
      if (view[i] == close && i != at) {
        ++depth;
      } else if (view[i] == open) {
        if (depth == 0) break;
        --depth;
      }
      if (i == 0) return false;
      --i;
    }
    depth = 0;
    std::uint64_t j = i + 1;
    for (;; ++j) {
      if (j >= length) return false;
      if (view[j] == open) {
        ++depth;
      } else if (view[j] == close) {
        if (depth == 0) break;
        --depth;
      }
    }
    // For the pair at 0 and 6 this gives [1, 6) inside and [0, 7) around. Adjacent brackets give
    // an empty inner range, which still counts as found.
    start = around ? i : i + 1;
    end = around ? j + 1 : j;
    return true;
  }
  if (objectKey == L'\'' || objectKey == L'"') {
    std::uint64_t line_start = LineStartBefore(view, at);
    std::uint64_t line_end = LineEndAt(view, at);
    std::uint64_t opening = 0;
    bool open = false;
    // Quotes are paired from the line start, since one alone does not show whether it opens or
    // closes. One directly after a backslash is ignored. A cursor between two strings lies in no
    // pair and the selection fails.
    for (std::uint64_t i = line_start; i < line_end; ++i) {
      if (static_cast<std::uint32_t>(view[i]) != objectKey || (i > 0 && view[i - 1] == L'\\')) continue;
      if (!open) {
        opening = i;
        open = true;
        continue;
      }
      open = false;
      if (opening <= at && at <= i) {
        start = around ? opening : opening + 1;
        end = around ? i + 1 : i;
        return true;
      }
    }
    return false;
  }
  return false;
}

bool CodeEditor::ViSearch(std::wstring_view view, std::uint64_t& at, std::wstring_view pattern, ViSearchMatch match,
                          ViSearchDirection direction) {
  if (pattern.empty()) return false;
  constexpr std::size_t kNone = std::wstring_view::npos;
  bool backward = direction == ViSearchDirection::kBackward;
  // The next occurrence strictly after (forward) or before (backward) `from`
  // in search order, wrapping around the text.
  auto next_after = [&](std::uint64_t from) -> std::size_t {
    std::size_t found = kNone;
    if (!backward) {
      // Starting one past `from` avoids finding the same match again. After wrapping, the match at
      // `from` itself is reachable, so a sole occurrence finds itself.
      found = view.find(pattern, from + 1);
      if (found == kNone) found = view.find(pattern, 0);
    } else {
      // At 0 the subtraction would wrap around, so the search goes straight to the last occurrence
      // in the text.
      if (from > 0) found = view.rfind(pattern, from - 1);
      if (found == kNone) found = view.rfind(pattern);
    }
    return found;
  };
  // Looks only at the units on either side of the match. Searching "cat" in "concat cat" rejects
  // the one at 3, which follows "n", and accepts the one at 7.
  auto stands_alone = [&](std::size_t pos) {
    if (pos > 0 && ViCharClass(view[pos - 1], ViWordKind::kSmall) == 1) return false;
    std::size_t after = pos + pattern.size();
    if (after < view.size() && ViCharClass(view[after], ViWordKind::kSmall) == 1) return false;
    return true;
  };
  std::size_t first = next_after(at);
  if (first == kNone) return false;
  std::size_t pos = first;
  while (match == ViSearchMatch::kWholeWord && !stands_alone(pos)) {
    pos = next_after(pos);
    // Coming back to the first occurrence means that the whole cycle was tried; without this test
    // the loop would not end. `at` is left unchanged on failure.
    if (pos == first || pos == kNone) return false;
  }
  at = pos;
  return true;
}

}  // namespace vx::ui
