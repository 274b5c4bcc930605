// Theme numbers resolved against the theme record: colours by their index,
// metrics through the table of metric members.
#include "toolkit/controls/theme_numbers.h"

#include <cassert>

namespace vx::ui {

ThemeColorSelector ThemeColorNumberField(int number) {
  assert(number >= 0 && number % 16 == 0 && number / 16 < kThemeColorCount);
  return ThemeColorField(number / 16);
}

ThemeFloatSelector ThemeMetricNumberField(int number) {
  ThemeFloatSelector field = theme_number::MetricMemberOf(number);
  assert(field && "no theme metric with that number");
  return field ? field : &Theme::FontSize;
}

Color ThemeColorNumber(int number) { return CurrentTheme().*ThemeColorNumberField(number); }

float ThemeMetricNumber(int number) { return CurrentTheme().*ThemeMetricNumberField(number); }

}  // namespace vx::ui
