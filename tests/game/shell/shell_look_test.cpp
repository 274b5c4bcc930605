// The look: preset ids and fonts for each look and grid, the colours the
// derived toolkit theme takes from the game theme, and the editor font size.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/shell/shell.h"
#include "tests/game/shell/shell_fixture.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/foundation/theme/presets.h"
#include "toolkit/foundation/theme/theme.h"

namespace Vesk::testing {
namespace {

// Each test gets its own Shell with no window. The tests write settings and grid fields through
// Stage, call an Apply function, and then read the outcome from the toolkit's current theme. That
// theme is reached through free functions and does not belong to the Shell, so a test has to apply
// its own look before it reads anything.
class ShellLook : public ::testing::Test {
 protected:
  ShellLook() : shell(std::make_shared<Shell>(nullptr, RunKind::Automation, RecordingParts(&journal))) {}
  // Must stay declared before shell: the Shell's constructor already writes to it, and members are
  // destroyed in reverse order, so the screens can still write here while the Shell goes.
  std::vector<std::string> journal;
  std::shared_ptr<Shell> shell;
};

// Checks the same facts from several sides: the current preset id, the fonts of the applied theme,
// the entry in the preset list and what the Shell remembers as applied.
TEST_F(ShellLook, PresetAndFontFollowTheLookAndTheGrid) {
  struct Case {
    Look look;
    Monitor monitor;
    bool nineWide;
    const char* preset;
    const wchar_t* font;
    float fontSize;
    const wchar_t* displayName;
  };
  // Only the classic look depends on nineWide: true gives unscii 18 at size 16, false gives unscii
  // 16 at size 18. The modern rows have one true and one false, and both expect JetBrains Mono at
  // 15.
  const Case cases[] = {
      {Look::Classic, Monitor::Vga, true, "tavrin-vga", L"unscii 18", 16.0f, L"VGA"},
      {Look::Classic, Monitor::Vga, false, "tavrin-vga", L"unscii 16", 18.0f, L"VGA"},
      {Look::Modern, Monitor::Green, true, "tavrin-modern-green", L"JetBrains Mono", 15.0f, L"Green"},
      {Look::Classic, Monitor::Amber, true, "tavrin-amber", L"unscii 18", 16.0f, L"Amber"},
      {Look::Modern, Monitor::Lcd, false, "tavrin-modern-lcd", L"JetBrains Mono", 15.0f, L"LCD"},
  };
  // The rows share one Shell, so each row sets all four inputs again and inherits nothing from the
  // row before.
  for (const Case& c : cases) {
    testing::Stage(*shell).settings().look = c.look;
    testing::Stage(*shell).settings().theme = c.monitor;
    testing::Stage(*shell).mainGrid().nineWide = c.nineWide;
    // The grid carries a look of its own, and PainterFontSize is given only the grid, so both
    // looks must agree for the size check below.
    testing::Stage(*shell).mainGrid().look = c.look;
    shell->ApplyLook();
    EXPECT_EQ(vx::ui::CurrentThemePresetId(), c.preset);
    EXPECT_EQ(vx::ui::BaseTheme().MonoFontFamily, c.font) << c.preset;
    EXPECT_EQ(vx::ui::BaseTheme().UiFontFamily, c.font) << c.preset;
    // No toolkit scroll bars, short motions, rounding or shadows.
    const vx::ui::Theme& applied = vx::ui::BaseTheme();
    for (const float metric : {applied.ScrollBarThickness, applied.MotionFastMs, applied.MotionMediumMs,
                               applied.RadiusSmall, applied.RadiusMedium, applied.ShadowStrength}) {
      EXPECT_EQ(metric, 0.0f) << c.preset;
    }
    const auto& presets = vx::ui::ThemePresets();
    const auto preset = std::find_if(presets.begin(), presets.end(), [&](const auto& p) { return p.id == c.preset; });
    // Has to be an ASSERT, because the iterator is dereferenced right after it.
    ASSERT_NE(preset, presets.end());
    EXPECT_EQ(preset->displayName, c.displayName);
    EXPECT_EQ(preset->chromeFamily, "default");
    EXPECT_FALSE(preset->classicChrome);
    EXPECT_FLOAT_EQ(PainterFontSize(shell->mainGrid()), c.fontSize) << c.preset;
    EXPECT_EQ(shell->appliedNineWide(), c.nineWide);
    EXPECT_EQ(shell->appliedModern(), c.look == Look::Modern);
  }
  // Before the grid is refitted for a new look, the settings' look picks the font.
  testing::Stage(*shell).settings().look = Look::Modern;
  // The two looks disagree on purpose: the modern font below can only come from the settings, as a
  // classic grid would give an unscii face.
  testing::Stage(*shell).mainGrid().look = Look::Classic;
  shell->ApplyLook();
  EXPECT_EQ(vx::ui::BaseTheme().MonoFontFamily, L"JetBrains Mono");
}

// A changed look rebuilds the theme; before the first layout it is only
// recorded for the grids, after it the grids are refitted for it.
TEST_F(ShellLook, ALookChangeRebuildsTheThemeAndRefitsTheGrids) {
  testing::Stage(*shell).settings().theme = Monitor::Vga;
  testing::Stage(*shell).settings().look = Look::Classic;
  // Brings the theme to a known classic start, so that the modern id checked below is the result
  // of a real change.
  shell->ApplyLookChange();
  testing::Stage(*shell).settings().look = Look::Modern;
  shell->ApplyLookChange();
  EXPECT_EQ(shell->mainGrid().look, Look::Modern);
  EXPECT_EQ(vx::ui::CurrentThemePresetId(), "tavrin-modern-vga");

  // This is the first layout. From here on a look change has to fit the grids itself.
  shell->Arrange(vx::Rect{0, 0, 1440, 900});
  testing::Stage(*shell).settings().look = Look::Classic;
  shell->ApplyLookChange();
  EXPECT_EQ(shell->mainGrid().look, Look::Classic);
  EXPECT_EQ(vx::ui::CurrentThemePresetId(), "tavrin-vga");
  const std::int32_t columns = shell->mainGrid().columns;
  const std::int32_t rows = shell->mainGrid().rows;
  const float cell_height = shell->mainGrid().cellHeight;
  // Fitting once more must change nothing. If ApplyLookChange had recorded the look without
  // refitting, the columns, rows or cell height could move here.
  shell->FitGrids();
  EXPECT_EQ(shell->mainGrid().columns, columns);
  EXPECT_EQ(shell->mainGrid().rows, rows);
  EXPECT_EQ(shell->mainGrid().cellHeight, cell_height);
}

// Under a base screen that uses the boot grid, the look follows that grid.
TEST_F(ShellLook, ABootGridBaseScreenLendsItsGridToTheLook) {
  shell->SetScreen(std::make_unique<RecordingScreen>(shell.get(), &journal, "splash",
                                                     ScreenScript{.usesBootGrid = true}));
  // SetScreen only queues the screen; this update makes it the base, which ApplyLook then
  // consults.
  shell->Update(0.016);
  testing::Stage(*shell).settings().look = Look::Classic;
  testing::Stage(*shell).mainGrid().nineWide = true;
  // The grids disagree, so the result tells which one was used: the main grid would give unscii
  // 18, the boot grid gives unscii 16.
  testing::Stage(*shell).bootGrid().nineWide = false;
  shell->ApplyLook();
  EXPECT_FALSE(shell->appliedNineWide());
  EXPECT_EQ(vx::ui::BaseTheme().MonoFontFamily, L"unscii 16");
}

// Applying the look, whoever asks for it, asks for a paint in the new colours.
TEST_F(ShellLook, ApplyingTheLookAsksForAPaint) {
  shell->ApplyLook();
  // The first ApplyLook has already set the flags. They are cleared on the Shell and on its
  // editor, so the paint bit found below comes from the second call, although that call changes no
  // colour.
  shell->ClearDirtyFlags(vx::ui::kDirtyAll);
  shell->editor()->ClearDirtyFlags(vx::ui::kDirtyAll);
  shell->ApplyLook();
  EXPECT_NE(shell->DirtyFlags() & vx::ui::kDirtyPaint, 0u);
}

TEST_F(ShellLook, ApplyingTheSameLookTwiceKeepsOnePreset) {
  shell->ApplyLook();
  shell->ApplyLook();
  const auto& presets = vx::ui::ThemePresets();
  const std::string id = LookPresetId(shell->settings().look, shell->settings().theme);
  // The count must be exactly 1: 0 would mean that the look was not registered under this id, and
  // 2 that applying it again added a second entry.
  EXPECT_EQ(std::count_if(presets.begin(), presets.end(), [&](const auto& p) { return p.id == id; }), 1);
}

// PixelSnap is a flag and not the multiple itself: a multiple of 0 gives 0, and a multiple of 2
// gives 1.
TEST_F(ShellLook, NoWholeFontPixelsClearThePixelFontFlag) {
  testing::Stage(*shell).mainGrid().fontPixelMultiple = 0;
  shell->ApplyLook();
  EXPECT_EQ(vx::ui::BaseTheme().PixelSnap, 0u);
  EXPECT_FALSE(shell->appliedZoomed());
  testing::Stage(*shell).mainGrid().fontPixelMultiple = 2;
  shell->ApplyLook();
  EXPECT_EQ(vx::ui::BaseTheme().PixelSnap, 1u);
}

// Calls DeriveToolkitTheme directly, without a Shell and without touching the toolkit's current
// theme.
TEST(DerivedToolkitTheme, ColoursOfTheClassicVgaLook) {
  const Theme game = MakeLookTheme(Monitor::Vga, Look::Classic);
  const vx::ui::Theme base;
  const vx::ui::Theme derived = DeriveToolkitTheme(base, game, {.look = Look::Classic});
  struct Case {
    // The position that ThemeColorAt reads, so reordering the toolkit theme's colours breaks this
    // table.
    int index;
    std::uint32_t rgb;
  };
  const Case cases[] = {
      {0, 0x0000AA},  {3, 0x0000AA},  {42, 0x0000AA}, {61, 0x0000AA}, {10, 0xFFFF55}, {17, 0xFFFF55},
      {49, 0xFFFF55}, {43, 0xFFFFFF}, {46, 0x55FFFF}, {47, 0x55FFFF}, {48, 0xAAAAAA}, {50, 0x55FF55},
      {9, 0x00AAAA},  {51, 0x00AAAA}, {52, 0xFFFF55}, {30, 0xFF5555}, {29, 0xFFFF55}, {13, 0x000000},
      {18, 0x000000}, {59, 0x00AAAA}, {60, 0x00AAAA}, {19, 0x000000}, {54, 0xAAAAAA}, {58, 0xAAAAAA},
      {20, 0xAAAAAA}, {1, 0x000000},  {2, 0x000000},  {4, 0x555555},  {5, 0x555555},  {28, 0x55FF55},
  };
  for (const Case& c : cases) {
    const vx::Color expected = vx::ui::ColorFromRgb(c.rgb);
    const vx::Color& got = vx::ui::ThemeColorAt(derived, c.index);
    // The tolerance absorbs float rounding only. On a plain 0 to 1 scale one 8-bit step is about
    // 0.0039, so a channel that is off by a single step still fails.
    EXPECT_NEAR(got.r, expected.r, 1e-3) << "colour " << c.index;
    EXPECT_NEAR(got.g, expected.g, 1e-3) << "colour " << c.index;
    EXPECT_NEAR(got.b, expected.b, 1e-3) << "colour " << c.index;
    EXPECT_NEAR(got.a, 1.0, 1e-6) << "colour " << c.index;
  }
  // These two are left out of the table because its loop demands full opacity, while they must be
  // entirely transparent.
  EXPECT_EQ(ThemeColorAt(derived, 56).a, 0.0f);
  EXPECT_EQ(ThemeColorAt(derived, 57).a, 0.0f);
  // Colours outside the table keep the base theme's.
  EXPECT_EQ(ThemeColorAt(derived, 7).r, ThemeColorAt(base, 7).r);
  EXPECT_EQ(ThemeColorAt(derived, 62).g, ThemeColorAt(base, 62).g);
}

TEST_F(ShellLook, TheGamesLookUsesTheDefaultChrome) {
  // Starts from a preset with another chrome family, so that the default family seen at the end is
  // the work of ApplyLook.
  ASSERT_TRUE(vx::ui::ApplyThemePreset("win31"));
  ASSERT_EQ(vx::ui::CurrentChromeFamily(), "win31");
  // The derived theme starts from the theme in effect: a colour outside the
  // game's table keeps the one the classic preset gave.
  const vx::Color kept = vx::ui::ThemeColorAt(vx::ui::BaseTheme(), 7);
  // Guards the check below: if the preset's colour 7 had the same red as a fresh theme's, keeping
  // it and resetting it would look alike.
  ASSERT_NE(kept.r, vx::ui::ThemeColorAt(vx::ui::Theme{}, 7).r);
  shell->ApplyLook();
  EXPECT_EQ(vx::ui::ThemeColorAt(vx::ui::BaseTheme(), 7).r, kept.r);
  EXPECT_EQ(vx::ui::CurrentChromeFamily(), "default");
  EXPECT_FALSE(vx::ui::CurrentChromePainter().IsClassic());
}

}  // namespace
}  // namespace Vesk::testing
