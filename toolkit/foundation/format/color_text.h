// Colour text and colour tags.
//
// Colours are exchanged as short hexadecimal texts ("#RGB", "#RGBA",
// "#RRGGBB", "#RRGGBBAA"), and ten fixed colour tags name the colours that the
// painter and the colour picker draw with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/color.h"

namespace vx::ui {

// Reads a colour text:
//   colour = space* ["#"] (hex{3} | hex{4} | hex{6} | hex{8}) space*
// Short forms repeat each digit (F gives 255, 8 gives 136); 3 and 6 digits
// mean alpha 255. Each channel becomes byte / 255. On success writes `out`;
// on failure leaves it untouched.
bool ParseHexColor(std::wstring_view text, Color& out);

// Writes "#RRGGBB" (upper-case digits) when alpha is 1 or more, else
// "#RRGGBBAA". Channels are clamped to 0..1 first; a channel that is not a
// number counts as 1, but an alpha that is not a number is not "1 or more".
std::wstring FormatHexColor(const Color& color);

// An index 0..9 into the colour-tag table.
using ColorTag = std::uint32_t;

// True for tags 0 to 9.
bool IsValidColorTag(ColorTag tag);

// The tag's colour; any tag above 9 gives tag 0's transparent colour.
Color ColorTagColor(ColorTag tag);
// The same operation under the name the painter uses.
Color ColorTagRgba(ColorTag tag);

// The tag's constant English name ("None", "Red", ... "Gray"), the text that
// is translated for display; any tag above 9 gives "None".
const wchar_t* ColorTagName(ColorTag tag);

}  // namespace vx::ui

namespace vx {

// The tag's name for display: its English name passed through the
// translation service; any tag above 9 gives the translated "None".
std::wstring ColorTagLabel(ui::ColorTag tag);

}  // namespace vx
