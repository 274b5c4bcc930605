// Helpers of the layout and scrolling tests: a rectangle comparison and a
// theme with known scroll and spacing metrics installed for one test.
#pragma once

#include <gtest/gtest.h>

#include "base/geometry.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui::testing {

inline void ExpectRect(const Rect& actual, const Rect& expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.width, expected.width, tolerance);
  EXPECT_NEAR(actual.height, expected.height, tolerance);
}

// The default theme with fixed scroll and spacing metrics; arrow buttons of
// `arrows` DIPs (0: none).
inline Theme ScrollTestTheme(float arrows) {
  Theme theme;
  theme.SmallControlSize = 20;
  theme.ScrollBarThickness = 12;
  theme.ScrollBarButtonLength = arrows;
  theme.Spacing1 = 2;
  theme.Spacing2 = 4;
  theme.Spacing3 = 8;
  theme.BorderWidth = 1;
  theme.RadiusSmall = 3;
  theme.MotionFastMs = 90;
  return theme;
}

// Installs a theme at UI scale 1 and puts the previous base theme back.
class ScopedTheme {
 public:
  explicit ScopedTheme(const Theme& theme) : saved_(BaseTheme()) {
    SetUiScale(1.0f);
    SetTheme(theme);
  }
  ~ScopedTheme() {
    SetUiScale(1.0f);
    SetTheme(saved_);
  }
  ScopedTheme(const ScopedTheme&) = delete;
  ScopedTheme& operator=(const ScopedTheme&) = delete;

 private:
  Theme saved_;
};

}  // namespace vx::ui::testing
