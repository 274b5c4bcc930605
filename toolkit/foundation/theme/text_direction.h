// The process-wide text locale with its right-to-left flag, and the scan that
// decides whether a text is laid out right to left. Changing the locale or
// its direction bumps the theme revision so text caches rebuild. UI thread
// only.
#pragma once

#include <string>
#include <string_view>

namespace vx::ui {

enum class TextDirection { LeftToRight, RightToLeft };

// Stores the locale name and its direction; bumps the theme revision (without
// calling listeners) when either changes.
void SetTextLocale(std::wstring_view locale, TextDirection direction);
// The stored locale name (empty until set).
const std::wstring& TextLocale();
// Whether the stored locale runs right to left.
bool TextRightToLeft();
// Whether `right_to_left` differs from the stored flag.
bool IsOppositeTextDirection(bool right_to_left);

// Under a left-to-right locale the first strong unit decides (a right-to-left
// unit gives true, a strong left-to-right one false); under a right-to-left
// locale any right-to-left unit makes the text right to left. Empty text and
// text without strong units are left to right. UTF-16 units, no surrogate
// decoding.
bool IsRightToLeftText(std::wstring_view text);
bool IsRightToLeftChar(wchar_t unit);
bool IsStrongLeftToRightChar(wchar_t unit);

}  // namespace vx::ui
