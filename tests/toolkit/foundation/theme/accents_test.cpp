// Accent choices and the accent recolouring rule.
#include "toolkit/foundation/theme/accents.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/foundation/theme/theme_fixture.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

using testing::Hex;
using Accents = testing::ThemeTest;

TEST_F(Accents, ChoicesPerPreset) {
  const struct {
    const char* preset;
    const char* own;
    const char* ids[3];
    const wchar_t* labels[3];
    const char* colors[3];
  } cases[] = {
      {"default", "#22c8e0", {"blue", "mint", "amber"}, {L"Blue", L"Mint", L"Amber"}, {"#4f8edc", "#3fb58b", "#d49a32"}},
      {"elegant-pink", "#ec3d96", {"rose", "lavender", "peach"}, {L"Rose", L"Lavender", L"Peach"}, {"#e74c7b", "#aa78e8", "#f08a68"}},
      {"emo", "#ff3d85", {"crimson", "violet", "tangerine"}, {L"Crimson", L"Violet", L"Tangerine"}, {"#e33362", "#a855f7", "#ff7a2f"}},
      {"win31-hotdog", "#a63d40", {"mustard", "blue", "green"}, {L"Mustard", L"Blue", L"Green"}, {"#c69b16", "#315daa", "#3b8b45"}},
      {"macintosh-dark", "#ffffff", {"violet", "teal", "orange"}, {L"Violet", L"Teal", L"Orange"}, {"#9775dd", "#3baa9d", "#d47c3a"}},
      {"nowhere", "#22c8e0", {"blue", "mint", "amber"}, {L"Blue", L"Mint", L"Amber"}, {"#4f8edc", "#3fb58b", "#d49a32"}},
      {"Machi", "#22c8e0", {"blue", "mint", "amber"}, {L"Blue", L"Mint", L"Amber"}, {"#4f8edc", "#3fb58b", "#d49a32"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    const auto choices = BuildThemePresetAccents(c.preset);
    EXPECT_EQ(choices[0].id, "preset");
    EXPECT_EQ(choices[0].label, L"Theme Preset");
    EXPECT_EQ(Hex(choices[0].color), c.own);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(choices[i + 1].id, c.ids[i]);
      EXPECT_EQ(choices[i + 1].label, c.labels[i]);
      EXPECT_EQ(Hex(choices[i + 1].color), c.colors[i]);
      EXPECT_EQ(choices[i + 1].color.a, 1.0f);
    }
  }
}

TEST_F(Accents, HasAccent) {
  EXPECT_TRUE(ThemePresetHasAccent("default", "blue"));
  EXPECT_TRUE(ThemePresetHasAccent("default", "preset"));
  EXPECT_FALSE(ThemePresetHasAccent("default", "rose"));
  EXPECT_FALSE(ThemePresetHasAccent("default", "Blue"));
  EXPECT_TRUE(ThemePresetHasAccent("machi", "aqua"));
}

TEST_F(Accents, BlueOnDefault) {
  ASSERT_TRUE(ApplyThemeAccent("blue"));
  EXPECT_EQ(CurrentThemeAccentId(), "blue");
  const Theme& t = BaseTheme();
  EXPECT_EQ(Hex(t.Accent), "#4f8edc");
  EXPECT_EQ(Hex(t.FocusBorder), "#4f8edc");
  EXPECT_EQ(Hex(t.AccentIndicator), "#4f8edc");
  EXPECT_EQ(Hex(t.AccentHover), "#6fa2e2");          // 18 % toward white
  EXPECT_EQ(Hex(t.AccentPressed), "#4174b4");        // 18 % toward black
  EXPECT_EQ(t.AccentPressed.a, 1.0f);
  EXPECT_EQ(Hex(t.AccentMuted), "#2b476b");          // 56 % toward #0e1013
  EXPECT_EQ(Hex(t.SelectionBackground), "#233853");  // 68 % toward #0e1013
  EXPECT_EQ(Hex(t.TextOnAccent), "#000000");         // luminance about 0.527
  // Outside the accent group nothing moves.
  EXPECT_EQ(Hex(t.Syntax1), "#6fd3e6");
  EXPECT_EQ(Hex(t.EditorSelection), "#218ca1");
  EXPECT_EQ(Hex(CurrentTheme().Accent), "#4f8edc");
}

TEST_F(Accents, RefusedChoicesChangeNothing) {
  const auto revision = ThemeRevision();
  EXPECT_FALSE(ApplyThemeAccent("rose"));
  EXPECT_FALSE(ApplyThemeAccent("BLUE"));
  EXPECT_FALSE(ApplyThemeAccent(""));
  ApplyCustomTheme(Theme());
  const auto after_custom = ThemeRevision();
  EXPECT_FALSE(ApplyThemeAccent("blue"));  // no preset is current
  EXPECT_EQ(CurrentThemeAccentId(), "preset");
  EXPECT_EQ(ThemeRevision(), after_custom);
  EXPECT_GT(after_custom, revision);
}

TEST_F(Accents, PresetReinstallsOwnColours) {
  ASSERT_TRUE(ApplyThemePreset("win31"));
  ASSERT_TRUE(ApplyThemeAccent("teal"));
  EXPECT_EQ(Hex(BaseTheme().Accent), "#008080");
  EXPECT_TRUE(ApplyThemeAccent("preset"));
  EXPECT_EQ(CurrentThemeAccentId(), "preset");
  EXPECT_EQ(Hex(BaseTheme().Accent), "#000080");
  EXPECT_EQ(Hex(BaseTheme().SelectionBackground), "#000080");
  // Applying another preset resets the accent id.
  ASSERT_TRUE(ApplyThemeAccent("maroon"));
  ASSERT_TRUE(ApplyThemePreset("light"));
  EXPECT_EQ(CurrentThemeAccentId(), "preset");
}

TEST_F(Accents, ContrastTextColor) {
  const struct {
    std::uint32_t fill;
    const char* text;
  } cases[] = {{0x22c8e0, "#000000"}, {0x000080, "#ffffff"}, {0x4f8edc, "#000000"},
               {0xffffff, "#000000"}, {0x000000, "#ffffff"}, {0xa63d40, "#ffffff"}};
  for (const auto& c : cases) {
    const Color text = ContrastTextColor(ColorFromRgb(c.fill));
    EXPECT_EQ(Hex(text), c.text) << std::hex << c.fill;
    EXPECT_EQ(text.a, 1.0f);
  }
}

}  // namespace
}  // namespace vx::ui
