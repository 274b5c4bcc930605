// A fixture that puts the process-wide theme state back to its start-up look
// around each test: no high contrast, animations on, the "default" preset at
// scale 1, a left-to-right empty text locale. Also hex text of colours.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/color.h"
#include "toolkit/foundation/theme/system_appearance.h"

namespace vx::ui::testing {

// "#rrggbb" of the colour's rounded channels (alpha is checked apart).
std::string Hex(const Color& c);

// A desktop answer with high contrast `on`, the given animation switch and a
// distinctive system palette (window #102030, window text #f0e0d0, ...).
detail::SystemAppearance Desktop(bool high_contrast, bool animations);

class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace vx::ui::testing
