// The outside readings of the menu elements that tests replace: the
// millisecond clock behind the popup menu's type-ahead, the width of a menu
// text and the height of a line of text.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/geometry.h"
#include "toolkit/painter/font_families.h"

namespace vx::ui {

using MenuClock = std::int64_t (*)();
using MenuTextMeasure = Size (*)(std::wstring_view text, float size);
using MenuLineHeight = float (*)(float size, FontBold bold);

// The type-ahead clock: SteadyClockMilliseconds unless a test set another;
// null puts the steady clock back.
std::int64_t MenuClockMilliseconds();
void SetMenuClockForTesting(MenuClock clock);

// A single-line menu text at a size, regular weight and the UI font, not
// translated again (the caller passes the text as shown); null puts the
// process-wide text measurer back.
Size MeasureMenuText(std::wstring_view text, float size);
void SetMenuTextMeasureForTesting(MenuTextMeasure measure);

// The height of a line at a size and weight in the UI font, upright
// (TextLineHeight); null puts the process-wide measurer back.
float MenuTextLineHeight(float size, FontBold bold);
void SetMenuLineHeightForTesting(MenuLineHeight line_height);

}  // namespace vx::ui
