// The theme test fixture and its helpers.
#include "tests/toolkit/foundation/theme/theme_fixture.h"

#include <cmath>
#include <cstdio>

#include "toolkit/foundation/theme/accents.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/text_direction.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui::testing {

namespace {

// Gives theme tests a known desktop and a known theme state. Desktop builds the system answer,
// Reset installs it and then sets theme, scale and text locale, and the fixture runs Reset both
// before and after a test. Listeners are not removed by Reset, so a test that adds one has to
// remove it itself. Hex turns a colour into text through Channel, which rounds to the nearest step
// of 255.
int Channel(float v) { return static_cast<int>(std::lround(v * 255.0f)); }

void Reset() {
  // Installed before the refresh below, so that the refresh can read this answer.
  detail::SetSystemAppearanceForTesting(Desktop(false, true));
  RefreshSystemAccessibility();
  // A custom theme first, so that applying "default" always installs it.
  ApplyCustomTheme(Theme());
  ApplyThemePreset("default");
  SetUiScale(1.0f);
  SetTextLocale(L"", TextDirection::LeftToRight);
}

}  // namespace

std::string Hex(const Color& c) {
  // Room for '#', six digits and the terminator. A channel above 1 could need three digits, and
  // snprintf would then cut the text.
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", Channel(c.r), Channel(c.g), Channel(c.b));
  return text;
}

detail::SystemAppearance Desktop(bool high_contrast, bool animations) {
  detail::SystemAppearance a;
  a.high_contrast = high_contrast;
  // Only a high-contrast desktop carries a scheme name here.
  a.scheme_name = high_contrast ? L"Test Contrast" : L"";
  a.animations = animations;
  // The enum value is the index into the colour table; entries not set below keep what
  // SystemAppearance starts with.
  auto set = [&](SystemColorIndex i, unsigned bgr) { a.colors[static_cast<int>(i)] = bgr; };
  // 0x00BBGGRR: the red byte is the low one.
  set(SystemColorIndex::Window, 0x302010);               // #102030
  set(SystemColorIndex::WindowText, 0xd0e0f0);           // #f0e0d0
  set(SystemColorIndex::Menu, 0x060504);                 // #040506
  set(SystemColorIndex::Highlight, 0xff8000);            // #0080ff
  set(SystemColorIndex::HighlightText, 0x000001);        // #010000
  set(SystemColorIndex::HotLight, 0x00ffff);             // #ffff00
  set(SystemColorIndex::GrayText, 0x808080);             // #808080
  set(SystemColorIndex::ScrollBar, 0x111111);            // #111111
  set(SystemColorIndex::InactiveCaption, 0x222222);      // #222222
  set(SystemColorIndex::InactiveCaptionText, 0x333333);  // #333333
  return a;
}

void ThemeTest::SetUp() { Reset(); }

void ThemeTest::TearDown() {
  Reset();
  // Must come after Reset, which installs the test answer again; in the other order that answer
  // would outlive the test.
  detail::ClearSystemAppearanceForTesting();
}

}  // namespace vx::ui::testing
