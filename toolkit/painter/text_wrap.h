// Greedy word wrapping of a text to a width, measured with the window-less
// measurer, with its break rules for spaces, dashes and ideographs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "toolkit/painter/font_families.h"

namespace vx::ui {

// Space, tab or line feed.
bool IsWrapSpace(wchar_t unit);
// Hyphen-minus, solidus, hyphen, en dash, em dash: a line may break after one.
bool IsBreakAfterMark(wchar_t unit);
// A unit of the CJK, kana and full-width ranges.
bool IsIdeographic(wchar_t unit);
// Closing punctuation, small kana and the like: no break before them.
bool IsNoBreakBefore(wchar_t unit);
// Opening brackets and quotes: no break after them.
bool IsNoBreakAfter(wchar_t unit);
// A break between two units: one is ideographic, next may start a line and
// previous may end one.
bool CanBreakBetween(wchar_t previous, wchar_t next);

// What every wrapping measurement uses.
struct WrapFont {
  float size = 0;  // DIPs; 0 or below: the theme's size
  FontBold bold = FontBold::No;
  FontId font = 0;
};
// Whether the text, measured untranslated and unbounded, is no wider than
// max_width.
bool FitsWrapWidth(std::wstring_view text, float max_width, const WrapFont& font);
// Appends to `lines` the longest prefixes of the word that fit (each at least
// one character; a surrogate pair is never split) and returns the remainder.
std::wstring SplitLongWord(std::wstring_view word, float max_width, const WrapFont& font,
                           std::vector<std::wstring>* lines);

// The lines of the text wrapped to max_width: line feeds end lines; spaces
// and tabs at breaks vanish and between words become one space. A width of 0
// or less gives the text as one line; empty text gives none.
std::vector<std::wstring> WrapText(std::wstring_view text, float max_width, const WrapFont& font);

}  // namespace vx::ui
