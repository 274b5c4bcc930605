// The theme record, the UI scale and its steps, the revision and listeners.
#include "toolkit/foundation/theme/theme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/toolkit/foundation/theme/theme_fixture.h"

namespace vx::ui {
namespace {

using testing::Hex;
using ThemeRecord = testing::ThemeTest;

// Read during static initialisation, before any test changes the theme state.
const float kUiScaleAtStart = UiScale();
// Checks the theme record and the process-wide state around it: base theme, scaled current theme,
// revision and listeners. Two values are captured during static initialisation, because the
// fixture resets the state before a test body runs. Most tests then follow one path: change the
// scale or the theme, then compare BaseTheme, which keeps unscaled values, with CurrentTheme,
// which carries the scaled ones. Listener tests count calls through captured locals, so they
// remove their listeners before those locals go away.
const int kFirstListenerId = AddThemeListener([] {});

TEST_F(ThemeRecord, StartState) {
  EXPECT_EQ(kUiScaleAtStart, 1.0f);
  EXPECT_EQ(kFirstListenerId, 1);
  // The listener was added outside any test, so it is dropped here, once its id has been checked.
  RemoveThemeListener(kFirstListenerId);
}

TEST_F(ThemeRecord, DefaultColoursByIndex) {
  // Other subsystems select colours by index, so the order is checked through
  // the index accessor.
  const struct {
    int index;
    std::string_view name;
    std::string hex;
    float alpha;
  } cases[] = {
      {0, "WindowBackground", "#0e1013", 1},      {2, "MenuBackground", "#1a1e24", 1},
      {5, "SelectionBackground", "#1c3a44", 1},   {9, "Border", "#262c33", 1},
      {13, "Accent", "#22c8e0", 1},               {15, "AccentPressed", "#15616f", 1},
      {17, "Text", "#e6eef2", 1},                 {18, "TextOnAccent", "#061012", 1},
      {22, "TextMuted", "#788c98", 1},            {28, "Success", "#3ddc97", 1},
      {30, "Error", "#ff5c6a", 1},                {39, "ShadowStrong", "#000000", 0.65f},
      {41, "ScrollBarTrack", "#33424e", 1},       {42, "EditorBackground", "#0a0d10", 1},
      {43, "Syntax1", "#6fd3e6", 1},              {50, "Syntax8", "#d79bc0", 1},
      {53, "EditorLineHighlight", "#ffffff", 0.045f}, {55, "EditorSelectionInactive", "#218ca1", 0.22f},
      {58, "FindMatch", "#ffb021", 0.3f},         {59, "FindMatchCurrent", "#ffb021", 0.62f},
      {61, "Separator", "#1e242a", 1},            {64, "ModalScrim", "#000000", 0.68f},
      {80, "Tint6", "#e0e8ee", 1},                {81, "Tint7", "#5a2a2e", 1},
      {88, "OverlayInverse", "#000000", 0.75f},   {90, "HighlightStrong", "#c49a2a", 1},
      {94, "SuccessSubtle", "#3ddc97", 0.42f},
  };
  // A default-constructed record, so neither the preset nor the scale set by the fixture affects
  // the expected values.
  const Theme theme;
  for (const auto& c : cases) {
    // Checking the name as well shows whether a failure comes from a shifted index or from a
    // changed colour.
    EXPECT_EQ(ThemeColorName(c.index), c.name);
    EXPECT_EQ(Hex(ThemeColorAt(theme, c.index)), c.hex) << c.name;
    // Hex leaves alpha out, so it is compared apart.
    EXPECT_FLOAT_EQ(ThemeColorAt(theme, c.index).a, c.alpha) << c.name;
  }
}

TEST_F(ThemeRecord, ColourIndexFollowsDeclarationOrder) {
  const Theme theme;
  const char* start = reinterpret_cast<const char*>(&theme);
  for (int i = 0; i < kThemeColorCount; ++i) {
    const char* field = reinterpret_cast<const char*>(&ThemeColorAt(theme, i));
    // Colour i must start exactly i Color sizes into the record, so the colours form one gapless
    // run from offset 0. A field of another type placed before or between them breaks this.
    EXPECT_EQ(static_cast<std::size_t>(field - start), i * sizeof(Color)) << ThemeColorName(i);
  }
}

TEST_F(ThemeRecord, DefaultScalarsAndStartUpTheme) {
  const Theme theme;
  EXPECT_EQ(theme.UiFontFamily, L"Urbanist");
  EXPECT_EQ(theme.MonoFontFamily, L"Cascadia Mono");
  EXPECT_EQ(theme.FontSize, 13);
  EXPECT_EQ(theme.FontSizeMono, 12);
  EXPECT_EQ(theme.FocusRingWidth, 1.5f);
  EXPECT_EQ(theme.Spacing6, 16);
  EXPECT_EQ(theme.CaptionButtonWidth, 46);
  EXPECT_EQ(theme.RowHeight, 28);
  EXPECT_EQ(theme.PanelGap, 5);
  EXPECT_EQ(theme.ShadowStrength, 1);
  EXPECT_EQ(theme.ScrollBarThickness, 12);
  EXPECT_EQ(theme.MotionFastMs, 90);
  EXPECT_EQ(theme.MotionMediumMs, 160);
  EXPECT_TRUE(theme.ChromeStyleName.empty());
  EXPECT_FALSE(theme.ChromeStyleAllowed);
  EXPECT_EQ(Hex(theme.DecorationColors[7]), "#000000");
  // The base theme starts as the "default" preset's theme.
  const Theme& base = BaseTheme();
  // A plain Theme has an empty style name and a PanelGap of 5; "default" and 12 show that the
  // preset was applied.
  EXPECT_EQ(base.ChromeStyleName, "default");
  EXPECT_EQ(base.PanelGap, 12);
  EXPECT_EQ(base.ChromeStyleSize, 12);
  EXPECT_EQ(base.ChromeStyleRadius, 8);
  EXPECT_TRUE(base.ChromeStyleAllowed);
  EXPECT_FLOAT_EQ(base.ChromeStyleAmount, 0.18f);
  EXPECT_FLOAT_EQ(base.ChromeStyleSpread, 18);
  EXPECT_FLOAT_EQ(base.ChromeStyleOpacity, 0.36f);
}

// The accepted range is 0.75 to 2. Infinity follows its sign to a bound, while NaN ends at the
// upper one.
TEST_F(ThemeRecord, SetUiScaleClamps) {
  const struct {
    float in;
    float stored;
  } cases[] = {
      {3.0f, 2.0f}, {0.5f, 0.75f}, {std::numeric_limits<float>::quiet_NaN(), 2.0f},
      {1.5f, 1.5f}, {0.75f, 0.75f}, {2.0f, 2.0f}, {-std::numeric_limits<float>::infinity(), 0.75f},
  };
  for (const auto& c : cases) {
    SetUiScale(c.in);
    EXPECT_EQ(UiScale(), c.stored) << c.in;
    // Exact comparison works because these products have exact float values, such as 13 * 0.75 =
    // 9.75.
    EXPECT_EQ(CurrentTheme().FontSize, 13 * c.stored) << c.in;
  }
}

TEST_F(ThemeRecord, ScaleTouchesOnlyScaledFields) {
  SetUiScale(1.5f);
  const Theme& current = CurrentTheme();
  EXPECT_FLOAT_EQ(current.FontSize, 19.5f);
  EXPECT_FLOAT_EQ(BaseTheme().FontSize, 13);
  // The base is the "default" preset with a gap of 12, not the plain record's 5, hence 12 * 1.5 =
  // 18.
  EXPECT_FLOAT_EQ(current.PanelGap, 18);
  EXPECT_FLOAT_EQ(current.FontSizeMono, 18);
  EXPECT_FLOAT_EQ(current.Spacing8, 36);
  EXPECT_FLOAT_EQ(current.ChromeStyleRadius, 12);
  EXPECT_FLOAT_EQ(current.ControlHeight, 45);
  // Opacity, motion times and the style spread are not lengths to be scaled, so they keep their
  // base values at 1.5.
  EXPECT_FLOAT_EQ(current.DisabledOpacity, 0.72f);
  EXPECT_FLOAT_EQ(current.MotionFastMs, 90);
  EXPECT_FLOAT_EQ(current.MotionSlowMs, 340);
  EXPECT_FLOAT_EQ(current.ChromeStyleSpread, 18);
  EXPECT_EQ(current.PixelSnap, 0u);
  for (int i = 0; i < kThemeColorCount; ++i) EXPECT_EQ(Hex(ThemeColorAt(current, i)), Hex(ThemeColorAt(BaseTheme(), i)));
}

// The scale first snaps to the nearest step, then moves by the count and stops at the ends. From
// 1.07 the nearest step is 1.0, and one up gives 1.15; 9.0 snaps to 2.0, and one down gives 1.75.
// The tie at 0.925 goes to the lower step. The extreme int counts check that adding them to a
// position does not overflow.
TEST_F(ThemeRecord, StepUiScale) {
  const struct {
    float scale;
    int steps;
    float expected;
  } cases[] = {
      {1.0f, 1, 1.15f},  {1.0f, -5, 0.75f}, {2.0f, 3, 2.0f},   {0.925f, 0, 0.85f},  // a tie in single precision
      {1.07f, 1, 1.15f}, {0.1f, 0, 0.75f},  {9.0f, -1, 1.75f}, {1.3f, std::numeric_limits<int>::max(), 2.0f},
      {1.3f, std::numeric_limits<int>::min(), 0.75f},
      {1.15f, 1, 1.3f},  {1.5f, -1, 1.3f},
  };
  for (const auto& c : cases) EXPECT_EQ(StepUiScale(c.scale, c.steps), c.expected) << c.scale << " by " << c.steps;
}

// Expected scales are a size divided by 17, so index 3 gives 1. Indexes 9 and 11 give 2.0, the
// upper bound of the UI scale, and indexes outside the table, such as 12 and -1, fall back to 1.
TEST_F(ThemeRecord, UiScaleForTextSize) {
  const struct {
    int index;
    float expected;
  } cases[] = {{3, 1.0f}, {0, 14.0f / 17.0f}, {4, 19.0f / 17.0f}, {8, 33.0f / 17.0f},
               {9, 2.0f}, {11, 2.0f},         {12, 1.0f},         {-1, 1.0f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(UiScaleForTextSize(c.index), c.expected) << c.index;
}

// 1.15f is stored slightly below 1.15 and must still read 115%. The result for -0.5 fits adding a
// half and cutting toward zero: -50 + 0.5 = -49.5, which becomes -49.
TEST_F(ThemeRecord, FormatScalePercent) {
  const struct {
    float scale;
    std::wstring text;
  } cases[] = {{1.15f, L"115%"}, {0.75f, L"75%"}, {2.0f, L"200%"}, {0.0f, L"0%"},
               {-0.5f, L"-49%"}, {std::numeric_limits<float>::quiet_NaN(), L"0%"}};
  for (const auto& c : cases) EXPECT_EQ(FormatScalePercent(c.scale), c.text) << c.scale;
}

TEST_F(ThemeRecord, ListenerIdsAndRefusal) {
  // An empty callback is refused with 0, a value that real ids, which start at 1, do not take.
  EXPECT_EQ(AddThemeListener(nullptr), 0);
  const int a = AddThemeListener([] {});
  const int b = AddThemeListener([] {});
  EXPECT_GT(a, 0);
  EXPECT_EQ(b, a + 1);
  RemoveThemeListener(a);
  const int c = AddThemeListener([] {});
  EXPECT_EQ(c, b + 1);  // ids are never reused
  RemoveThemeListener(b);
  RemoveThemeListener(c);
  RemoveThemeListener(0);
  RemoveThemeListener(c);  // no longer registered: nothing happens
}

TEST_F(ThemeRecord, ListenersRunFromASnapshot) {
  std::vector<std::string> calls;
  // Declared before the callback, which captures it by reference and reads the id only when it
  // runs, after the assignment.
  int self = 0;
  int added = 0;
  self = AddThemeListener([&] {
    calls.push_back("self");
    // Changes the listener list in the middle of a notification; the round in progress must
    // neither skip "other" nor reach "added".
    RemoveThemeListener(self);
    added = AddThemeListener([&] { calls.push_back("added"); });
  });
  const int other = AddThemeListener([&] { calls.push_back("other"); });
  const int last = AddThemeListener([&] { calls.push_back("last"); });

  const auto revision = ThemeRevision();
  NotifyThemeChanged();
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "other", "last"}));
  EXPECT_EQ(ThemeRevision(), revision + 1);

  calls.clear();
  NotifyThemeChanged();
  // The changes show in the next round: "self" is gone and "added" runs last, in order of
  // registration.
  EXPECT_EQ(calls, (std::vector<std::string>{"other", "last", "added"}));
  RemoveThemeListener(other);
  RemoveThemeListener(last);
  RemoveThemeListener(added);
}

// The revision moves even with nobody to call, so code that polls it can still notice a change.
TEST_F(ThemeRecord, NotifyWithoutListenersBumpsRevision) {
  const auto revision = ThemeRevision();
  NotifyThemeChanged();
  EXPECT_EQ(ThemeRevision(), revision + 1);
}

TEST_F(ThemeRecord, SetThemeInstallsScaledAndNotifies) {
  SetUiScale(2.0f);
  int calls = 0;
  // Added after SetUiScale, so the count covers SetTheme alone.
  const int id = AddThemeListener([&] { ++calls; });
  Theme theme;
  theme.CaptionHeight = 40;
  theme.MenuHeight = 22;
  theme.ScrollBarButtonLength = 14;
  SetTheme(theme);
  EXPECT_EQ(calls, 1);
  // The base keeps the 40 that was passed in, while the current theme holds 40 * 2 = 80.
  EXPECT_EQ(BaseTheme().CaptionHeight, 40);
  EXPECT_EQ(CurrentTheme().CaptionHeight, 80);
  EXPECT_EQ(CurrentTheme().MenuHeight, 44);
  EXPECT_EQ(CurrentTheme().ScrollBarButtonLength, 28);
  RemoveThemeListener(id);
}

TEST_F(ThemeRecord, SurfaceFinishNames) {
  const struct {
    // A plain int lets the table include 7, a value without a name of its own, which reads as
    // "satin".
    int value;
    const char* name;
  } names[] = {{0, "satin"}, {1, "matte"}, {2, "gloss"}, {3, "flat"}, {4, "grain"}, {7, "satin"}};
  for (const auto& c : names) EXPECT_STREQ(SurfaceFinishName(static_cast<SurfaceFinish>(c.value)), c.name);

  const struct {
    const char* name;
    SurfaceFinish finish;
  } parses[] = {{"matte", SurfaceFinish::Matte}, {"gloss", SurfaceFinish::Gloss}, {"flat", SurfaceFinish::Flat},
                {"grain", SurfaceFinish::Grain}, {"satin", SurfaceFinish::Satin}, {"Matte", SurfaceFinish::Satin},
                {"matte ", SurfaceFinish::Satin}, {nullptr, SurfaceFinish::Satin}};
  // Parsing is exact: a capital letter, a trailing space or a null name gives Satin. The
  // conditional keeps the null pointer out of the failure message.
  for (const auto& c : parses) EXPECT_EQ(ParseSurfaceFinish(c.name), c.finish) << (c.name ? c.name : "(null)");
}

TEST_F(ThemeRecord, ChromeStyleSwitches) {
  EXPECT_TRUE(ChromeStyleEnabled());
  EXPECT_FALSE(ChromeStyleOverride());
  SetChromeStyleEnabled(false);
  SetChromeStyleOverride(true);
  // The two switches are independent: turning the override on does not turn the style back on.
  EXPECT_FALSE(ChromeStyleEnabled());
  EXPECT_TRUE(ChromeStyleOverride());
  // Put back by hand, because the fixture's reset does not call these two setters.
  SetChromeStyleEnabled(true);
  SetChromeStyleOverride(false);
}

}  // namespace
}  // namespace vx::ui
