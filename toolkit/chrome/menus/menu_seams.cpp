// The menu elements' clock, text measure and line height, with their test seams.
#include "toolkit/chrome/menus/menu_seams.h"

#include "base/steady_clock.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

// Sends each menu reading to a replacement function when one is set, and otherwise to the
// toolkit's own clock or text measurer. The three pointers are plain process-wide variables
// without a lock, so a replacement applies to every menu element until null is set again, and
// setting one must not race with a reading.
MenuClock g_clock = nullptr;
MenuTextMeasure g_measure = nullptr;
MenuLineHeight g_line_height = nullptr;

}  // namespace

std::int64_t MenuClockMilliseconds() { return g_clock ? g_clock() : SteadyClockMilliseconds(); }

void SetMenuClockForTesting(MenuClock clock) { g_clock = clock; }

Size MeasureMenuText(std::wstring_view text, float size) {
  if (g_measure) return g_measure(text, size);
  return MeasureText(text, size, FontBold::No, 1000000.0f, 0, TextTranslation::Literal, FontItalic::No);
}

void SetMenuTextMeasureForTesting(MenuTextMeasure measure) { g_measure = measure; }

float MenuTextLineHeight(float size, FontBold bold) {
  if (g_line_height) return g_line_height(size, bold);
  return TextLineHeight(size, bold, 0, FontItalic::No);
}

void SetMenuLineHeightForTesting(MenuLineHeight line_height) { g_line_height = line_height; }

}  // namespace vx::ui
