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

// Read during static initialisation, before any test installs a theme.
const std::string kAccentIdAtStart = CurrentThemeAccentId();

// Compares the value saved at start-up, so the result does not depend on which tests ran before.
TEST_F(Accents, StartsOnThePresetsOwnAccent) { EXPECT_EQ(kAccentIdAtStart, "preset"); }

// The last two rows show the fallback: an unknown id and one in the wrong case both get the
// choices of the default preset.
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
      {"machi", "#5ec738", {"leaf", "gold", "aqua"}, {L"Leaf", L"Gold", L"Aqua"}, {"#3faf68", "#d4aa32", "#34b9a5"}},
      {"black", "#f2f2f2", {"ice", "amber", "crimson"}, {L"Ice", L"Amber", L"Crimson"}, {"#72c9e8", "#e2a53a", "#d94b5b"}},
      {"purple-studio", "#8a7cf6", {"orchid", "cyan", "gold"}, {L"Orchid", L"Cyan", L"Gold"}, {"#c46dce", "#43bed2", "#d4a844"}},
      {"prism", "#e0569a", {"violet", "teal", "amber"}, {L"Violet", L"Teal", L"Amber"}, {"#9674e8", "#35b2a5", "#e09b3d"}},
      {"rainbow", "#c85aa0", {"orange", "green", "blue"}, {L"Orange", L"Green", L"Blue"}, {"#e17b38", "#42a967", "#527bd5"}},
      {"emo", "#ff3d85", {"crimson", "violet", "tangerine"}, {L"Crimson", L"Violet", L"Tangerine"}, {"#e33362", "#a855f7", "#ff7a2f"}},
      {"light", "#00758a", {"teal", "violet", "amber"}, {L"Teal", L"Violet", L"Amber"}, {"#16877e", "#6d5bc4", "#b56a18"}},
      {"light-pink", "#d6006e", {"coral", "lavender", "ruby"}, {L"Coral", L"Lavender", L"Ruby"}, {"#cc5f61", "#8a68c7", "#b83d67"}},
      {"win31", "#000080", {"teal", "maroon", "purple"}, {L"Teal", L"Maroon", L"Purple"}, {"#008080", "#800040", "#5b3f8c"}},
      {"win31-midnight", "#285f93", {"sky", "violet", "teal"}, {L"Sky", L"Violet", L"Teal"}, {"#3c8dce", "#7a68c9", "#278f8b"}},
      {"win31-hotdog", "#a63d40", {"mustard", "blue", "green"}, {L"Mustard", L"Blue", L"Green"}, {"#c69b16", "#315daa", "#3b8b45"}},
      {"macintosh", "#000000", {"purple", "teal", "red"}, {L"Purple", L"Teal", L"Red"}, {"#7654b5", "#178a83", "#b84b4b"}},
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
    // Entry 0 is the preset's own accent, so the three named choices sit one place further on.
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(choices[i + 1].id, c.ids[i]);
      EXPECT_EQ(choices[i + 1].label, c.labels[i]);
      EXPECT_EQ(Hex(choices[i + 1].color), c.colors[i]);
      // The hex text carries only red, green and blue, so opacity needs its own check.
      EXPECT_EQ(choices[i + 1].color.a, 1.0f);
    }
  }
}

// A choice belongs to its preset and is matched with case: "rose" is offered by elegant-pink and
// not by default. The id "preset" is accepted as well.
TEST_F(Accents, HasAccent) {
  EXPECT_TRUE(ThemePresetHasAccent("default", "blue"));
  EXPECT_TRUE(ThemePresetHasAccent("default", "preset"));
  EXPECT_FALSE(ThemePresetHasAccent("default", "rose"));
  EXPECT_FALSE(ThemePresetHasAccent("default", "Blue"));
  EXPECT_TRUE(ThemePresetHasAccent("machi", "aqua"));
}

TEST_F(Accents, BlueOnDefault) {
  // The derived shades below are mixes per channel. For red, 0x4f is 79: hover is 79 + 0.18 * 176
  // = 110.7, so 0x6f, and pressed is 79 * 0.82 = 64.8, so 0x41.
  ASSERT_TRUE(ApplyThemeAccent("blue"));
  EXPECT_EQ(CurrentThemeAccentId(), "blue");
  const Theme& t = BaseTheme();
  EXPECT_EQ(Hex(t.Accent), "#4f8edc");
  EXPECT_EQ(Hex(t.FocusBorder), "#4f8edc");
  EXPECT_EQ(Hex(t.AccentIndicator), "#4f8edc");
  EXPECT_EQ(Hex(t.AccentMark), "#4f8edc");
  EXPECT_EQ(Hex(t.AccentLine), "#4f8edc");
  EXPECT_EQ(Hex(t.AccentHover), "#6fa2e2");          // 18 % toward white
  EXPECT_EQ(Hex(t.AccentPressed), "#4174b4");        // 18 % toward black
  EXPECT_EQ(t.AccentPressed.a, 1.0f);
  // The mixing target #0e1013 is the window background of the default preset. Red goes from 79
  // toward 14: 79 - 0.56 * 65 = 42.6, so 0x2b, and with 0.68 it is 34.8, so 0x23.
  EXPECT_EQ(Hex(t.AccentMuted), "#2b476b");          // 56 % toward #0e1013
  EXPECT_EQ(Hex(t.SelectionBackground), "#233853");  // 68 % toward #0e1013
  EXPECT_EQ(Hex(t.TextOnAccent), "#000000");         // luminance about 0.527
  // Outside the accent group nothing moves.
  EXPECT_EQ(Hex(t.Syntax1), "#6fd3e6");
  EXPECT_EQ(Hex(t.EditorSelection), "#218ca1");
  EXPECT_EQ(Hex(CurrentTheme().Accent), "#4f8edc");
}

TEST_F(Accents, TranslucentAccentPressedGainsOpacity) {
  Theme t;
  // The mixing targets are opaque black and white, and alpha is mixed like the other channels: 0.5
  // + 0.18 * 0.5 = 0.59, while red toward black is 0.5 * 0.82 = 0.41. The accent itself keeps its
  // alpha.
  SetThemeAccent(t, Color{0.5f, 0.5f, 0.5f, 0.5f});
  EXPECT_FLOAT_EQ(t.AccentPressed.a, 0.59f);  // 18 % toward opaque
  EXPECT_FLOAT_EQ(t.AccentPressed.r, 0.41f);
  EXPECT_FLOAT_EQ(t.AccentHover.a, 0.59f);
  EXPECT_FLOAT_EQ(t.Accent.a, 0.5f);
}

TEST_F(Accents, RefusedChoicesChangeNothing) {
  // The revision shows whether a theme was installed, so an unchanged number means that a refusal
  // did no work.
  const auto revision = ThemeRevision();
  EXPECT_FALSE(ApplyThemeAccent("rose"));
  EXPECT_FALSE(ApplyThemeAccent("BLUE"));
  EXPECT_FALSE(ApplyThemeAccent(""));
  ApplyCustomTheme(Theme());
  const auto after_custom = ThemeRevision();
  EXPECT_FALSE(ApplyThemeAccent("blue"));  // no preset is current
  EXPECT_EQ(CurrentThemeAccentId(), "preset");
  EXPECT_EQ(ThemeRevision(), after_custom);
  // Installing the custom theme did raise the revision, which gives the equality above its
  // meaning.
  EXPECT_GT(after_custom, revision);
}

TEST_F(Accents, PresetReinstallsOwnColours) {
  ASSERT_TRUE(ApplyThemePreset("win31"));
  ASSERT_TRUE(ApplyThemeAccent("teal"));
  EXPECT_EQ(Hex(BaseTheme().Accent), "#008080");
  // Choosing "preset" brings back the stored colours instead of deriving new ones, so the
  // selection background returns to the preset's #000080 along with the accent.
  EXPECT_TRUE(ApplyThemeAccent("preset"));
  EXPECT_EQ(CurrentThemeAccentId(), "preset");
  EXPECT_EQ(Hex(BaseTheme().Accent), "#000080");
  EXPECT_EQ(Hex(BaseTheme().SelectionBackground), "#000080");
  // Applying another preset resets the accent id.
  ASSERT_TRUE(ApplyThemeAccent("maroon"));
  ASSERT_TRUE(ApplyThemePreset("light"));
  EXPECT_EQ(CurrentThemeAccentId(), "preset");
  // So does installing a custom theme.
  ASSERT_TRUE(ApplyThemeAccent("violet"));
  ApplyCustomTheme(Theme());
  EXPECT_EQ(CurrentThemeAccentId(), "preset");
}

// The cut lies at a luminance of 0.52, and a fill exactly on it gets black text. Luminance is the
// weighted sum of the plain channel values: for 0xec6e34 it is (0.2126 * 236 + 0.7152 * 110 +
// 0.0722 * 52) / 255 = 0.52. For 0xff6100 the sum is about 0.485, so the text is white.
TEST_F(Accents, ContrastTextColor) {
  const struct {
    std::uint32_t fill;
    const char* text;
  } cases[] = {{0x22c8e0, "#000000"}, {0x000080, "#ffffff"}, {0x4f8edc, "#000000"},
               {0xffffff, "#000000"}, {0x000000, "#ffffff"}, {0xa63d40, "#ffffff"},
               {0xec6e34, "#000000"},   // luminance exactly 0.52
               {0xff6100, "#ffffff"}};  // luminance about 0.485, most of it red
  for (const auto& c : cases) {
    const Color text = ContrastTextColor(ColorFromRgb(c.fill));
    EXPECT_EQ(Hex(text), c.text) << std::hex << c.fill;
    EXPECT_EQ(text.a, 1.0f);
  }
}

}  // namespace
}  // namespace vx::ui
