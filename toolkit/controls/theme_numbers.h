// Theme numbers: the stock controls name theme values by number, the way
// their look tables are written; the names of the numbers are in
// toolkit/foundation/theme/theme_numbers.h (theme_number::kText, ...). A
// colour number is 16 x the colour's index in the theme's colour table; a
// metric number names one of the theme's size, spacing, radius or duration
// fields. Both resolve against CurrentTheme() at each use, so a theme change
// needs no update of the controls.
#pragma once

#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/theme/theme_numbers.h"

namespace vx::ui {

// The theme field of a colour number; asserts that the number is a multiple
// of 16 inside the colour table.
ThemeColorSelector ThemeColorNumberField(int number);
// The theme field of a metric number; asserts that the number is in the
// metric table.
ThemeFloatSelector ThemeMetricNumberField(int number);

// The colour or metric of the current theme.
Color ThemeColorNumber(int number);
float ThemeMetricNumber(int number);

}  // namespace vx::ui
