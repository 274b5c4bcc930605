// Where a caret stops in UTF-16 text: the word-character and blank classes,
// steps by code point, the word stops of word moves, the range a double-click
// selects, and the trimming of typed text. Shared by the text controls and
// the code editor so that caret movement behaves the same everywhere.
//
// A text is a view of UTF-16 code units; an index is a unit offset from 0 to
// the length inclusive. Every function clamps an index past the end to the
// length, and none of them allocates.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace vx::ui {

// "_" or a unit that iswalnum accepts (in the C library's current locale).
// Each unit is tested alone, so neither half of a surrogate pair is a word
// character.
bool IsWordChar(wchar_t unit);
// Space (U+0020) or tab (U+0009) only.
bool IsSpaceOrTab(wchar_t unit);
bool IsHighSurrogate(wchar_t unit);  // 0xD800..0xDBFF
bool IsLowSurrogate(wchar_t unit);   // 0xDC00..0xDFFF

// The index just after the code point starting at `index`: two units for a
// high surrogate followed by a low one, one unit otherwise (a lone surrogate,
// or a position between the halves of a pair). The length at or past the end.
std::size_t NextCodePointIndex(std::wstring_view text, std::size_t index);
// The mirror image: the start of the code point ending just before `index`;
// 0 stays 0.
std::size_t PreviousCodePointIndex(std::wstring_view text, std::size_t index);

// Forward word move: over a run of word characters, or over one other unit
// that is not a line feed, then over blanks. At a line feed the index is
// returned unchanged: a word move never crosses a line break.
std::size_t NextWordStop(std::wstring_view text, std::size_t index);
// Backward word move: back over blanks, then over a run of word characters;
// after a line feed it stops there; otherwise back over one other unit.
std::size_t PreviousWordStop(std::wstring_view text, std::size_t index);

// The code editor's names for the two word moves.
inline std::size_t NextWordBoundary(std::wstring_view text, std::size_t index) { return NextWordStop(text, index); }
inline std::size_t PreviousWordBoundary(std::wstring_view text, std::size_t index) {
  return PreviousWordStop(text, index);
}

// The range {start, end} a double-click at `index` selects: the word at or
// just before the index, else the run of other units on that line around the
// index (at least the unit under it). An empty text gives {0, 0}.
std::pair<std::size_t, std::size_t> WordRangeAt(std::wstring_view text, std::size_t index);

// Removes leading and trailing units that iswspace accepts.
void TrimWhitespace(std::wstring& text);

}  // namespace vx::ui
