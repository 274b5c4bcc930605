// The painter registry and its selection by the theme preset, the base
// answers, the default painter kind by kind, and the chrome border.
#include "toolkit/chrome/chrome_painter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "tests/toolkit/chrome/chrome_test_support.h"
#include "toolkit/chrome/chrome_painter_state.h"

namespace vx::ui {
namespace {

using testing::GeometryRect;
using testing::PrimitiveKind;
using K = PrimitiveKind;

// Checks how a chrome painter is chosen and what the default one draws. The selection tests
// register painters and presets in a registry that lives as long as the process, apply a preset
// and read back the painter in force; Fixed, which draws nothing, serves where only identity or
// the inherited answers matter. The drawing tests take the default painter from registry entry 0,
// paint into the fixture's recording renderer and compare the records in draw order. Records pile
// up until Clear, so it must come between two drawings in one test.
class Fixed : public ChromePainter {
 public:
  // Paint is the only override, so the answers read in BaseAnswers are those of ChromePainter
  // itself.
  Rect Paint(Renderer&, ChromeElement, const ChromeElementArgs& args) override { return args.Bounds; }
};

class ChromeRegistryTest : public testing::RecordingChromeTest {
 protected:
  // The request most rows start from: a 100 x 40 rectangle at (10, 20),
  // red fill, blue stroke 1 wide; With changes a copy of it.
  static constexpr Rect b{10, 20, 100, 40};
  static constexpr Color red{1, 0, 0, 1};
  static constexpr Color blue{0, 0, 1, 1};
  static constexpr ChromeElementArgs plain{.Bounds = b, .Fill = red, .Stroke = blue, .StrokeWidth = 1};
  // The change is made on a copy, so plain stays as it is and a table row states only what differs
  // from it.
  template <typename Change>
  static ChromeElementArgs With(Change change) {
    ChromeElementArgs a = plain;
    change(a);
    return a;
  }
};

TEST(ChromePainterTest, BaseAnswers) {
  Fixed p;
  EXPECT_FALSE(p.UsesFixedScrollThumb(100));
  EXPECT_FALSE(p.HidesIdleScrollBars());
  EXPECT_FALSE(p.InvertsPressedControls());
  EXPECT_FALSE(p.IsClassic());
  EXPECT_TRUE(p.UsesStateColours());
  EXPECT_EQ(p.PressedContentOffset().x, 0.0f);
  EXPECT_EQ(p.PressedContentOffset().y, 0.0f);
  CaptionStyle style = p.CaptionStyleOf();
  EXPECT_TRUE(style.HasWindowMenu && style.HasMinimize && style.HasMaximize && style.CloseAtRight);
  EXPECT_FALSE(style.CloseAtLeft || style.CenterTitle || style.TitleBackdrop);
  EXPECT_EQ(style.TitlePadding, 0.0f);
}

TEST(ChromeRegistryStart, FirstUseFollowsTheAppliedPreset) {
  // The threadsafe style runs the test binary anew for the statement, so the child starts without
  // a registry; a plain fork would inherit one that earlier tests had built. The preset is applied
  // before the first Instance call, so the new registry has to read the theme already in force.
  // The verdict comes back as the exit code, 0 for the win31 painter and 1 for anything else.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The registry is built once per process: the check runs in a fresh one.
  EXPECT_EXIT(
      {
        ApplyThemePreset("win31");
        std::exit(ChromePainterState::Instance().CurrentFamily() == "win31" && CurrentChromePainter().IsClassic() ? 0
                                                                                                                  : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ChromeRegistryTest, BuiltInFamiliesInRegistrationOrder) {
  const auto& entries = ChromePainterState::Instance().Entries();
  // At least three, not exactly three, because other tests in the same process may have registered
  // more. The drawing tests below rely on entry 0 being the default painter.
  ASSERT_GE(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "default");
  EXPECT_EQ(entries[1].name, "win31");
  EXPECT_EQ(entries[2].name, "macintosh");
  EXPECT_EQ(&ChromePainterState::Get(), &ChromePainterState::Instance());
}

TEST_F(ChromeRegistryTest, ThePresetsChromeFamilyPicksThePainter) {
  ThemePreset odd;
  odd.id = "chrome-test-unknown";
  odd.displayName = L"Unknown family";
  odd.chromeFamily = "no-such-family";
  // Registration accepts a family that no painter has; the name is resolved only when the preset
  // is applied.
  ASSERT_TRUE(RegisterThemePreset(odd));
  ThemePreset shouted = odd;
  shouted.id = "chrome-test-shouted";
  shouted.chromeFamily = "WIN31";  // names match byte for byte
  ASSERT_TRUE(RegisterThemePreset(shouted));
  struct Case {
    const char* preset;
    const char* family;
    bool classic;
  };
  // Each of the two unmatched families comes right after a classic one. A selection that kept the
  // old painter when it found no match would therefore still read as classic and fail.
  const Case cases[] = {{"win31", "win31", true},
                        {"chrome-test-unknown", "default", false},
                        {"macintosh", "macintosh", true},
                        {"chrome-test-shouted", "default", false},
                        {"default", "default", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    ASSERT_TRUE(ApplyThemePreset(c.preset));  // the theme listener selects again
    // The family reported is the one actually chosen, so an unmatched preset reads "default" and
    // not the name it asked for.
    EXPECT_EQ(CurrentChromeFamily(), c.family);
    EXPECT_EQ(CurrentChromePainter().IsClassic(), c.classic);
  }
}

TEST_F(ChromeRegistryTest, RegistrationRefusesAndReplaces) {
  const std::size_t before = ChromePainterState::Instance().Entries().size();
  EXPECT_FALSE(RegisterChromePainter("", std::make_shared<Fixed>()));
  EXPECT_FALSE(RegisterChromePainter("chrome-test-family", nullptr));
  EXPECT_EQ(ChromePainterState::Instance().Entries().size(), before);

  auto first = std::make_shared<Fixed>();
  auto second = std::make_shared<Fixed>();
  ASSERT_TRUE(RegisterChromePainter("chrome-test-family", first));
  ASSERT_TRUE(RegisterChromePainter("chrome-test-family", second));
  // Two registrations under one name add one entry: the second painter takes the place of the
  // first.
  EXPECT_EQ(ChromePainterState::Instance().Entries().size(), before + 1);
  ThemePreset preset;
  preset.id = "chrome-test-preset";
  preset.displayName = L"Registered family";
  preset.chromeFamily = "chrome-test-family";
  ASSERT_TRUE(RegisterThemePreset(preset));
  ASSERT_TRUE(ApplyThemePreset("chrome-test-preset"));
  EXPECT_EQ(CurrentChromeFamily(), "chrome-test-family");
  // Fixed painters all behave alike, so the address is what tells the second from the first.
  EXPECT_EQ(&CurrentChromePainter(), second.get());
  // Replacing the painter in force selects again without a theme change.
  auto third = std::make_shared<Fixed>();
  ASSERT_TRUE(RegisterChromePainter("chrome-test-family", third));
  EXPECT_EQ(&CurrentChromePainter(), third.get());
}

TEST_F(ChromeRegistryTest, TheTestSeamGoesAheadOfTheRegistry) {
  Fixed seam;
  SetCurrentChromePainter(&seam);
  // The preset is applied while the seam is set. It changes nothing visible yet, but the selection
  // underneath must follow, since clearing the seam then has to reveal the win31 painter.
  ASSERT_TRUE(ApplyThemePreset("win31"));
  EXPECT_EQ(&CurrentChromePainter(), &seam);
  SetCurrentChromePainter(nullptr);
  EXPECT_TRUE(CurrentChromePainter().IsClassic());
}

// One row per kind of the default painter: what it records and the content
// rectangle it returns for a 100 x 40 rectangle at (10, 20).
TEST_F(ChromeRegistryTest, DefaultPainterKindByKind) {
  struct Case {
    int kind;
    ChromeElementArgs args;
    std::vector<K> records;
    Rect content;
  };
  // The bounds less the 1-DIP stroke on each side: 10 + 1, 20 + 1, 100 - 2, 40 - 2.
  const Rect shrunk{11, 21, 98, 38};
  // Two plain rectangles, which need not mean the same in each row: for a flat button the second
  // is the outline, for a selected tab it is the bar.
  const std::vector<K> box{K::Rect, K::Rect};
  const std::vector<K> lit_level3{K::Rect, K::RoundedGradient, K::Rect, K::Rect, K::Rect, K::Line, K::Line, K::Rect};
  // A raised panel is a raised card with two shadows drawn ahead of it, so that the body covers
  // them.
  std::vector<K> panel_level3{K::Shadow, K::Shadow};
  panel_level3.insert(panel_level3.end(), lit_level3.begin(), lit_level3.end());
  // Kinds that frame content return the shrunk rectangle, the others their full bounds; kind 38 is
  // lit like a raised card yet returns the full bounds. A transparent fill or stroke drops
  // records: the raised panel without fill is down to one rectangle and has no shadows. A radius
  // of 0.5 still draws square corners. Kinds 36 and 37 draw nothing. In the last row a negative
  // width draws nothing and the bounds come back unchanged, not shrunk.
  const Case cases[] = {
      {0, plain, box, shrunk},
      {1, With([](auto& a) { a.Elevation = 3; }), panel_level3, shrunk},
      {1, With([](auto& a) { a.Elevation = 2, a.Fill.a = 0; }), {K::Rect}, shrunk},
      {2, With([](auto& a) { a.Elevation = 3; }), lit_level3, shrunk},
      {2, With([](auto& a) { a.Radius = 4; }), {K::RoundedRect, K::RoundedRect}, shrunk},
      {3, plain, box, shrunk},
      {4, plain, box, shrunk},
      {5, plain, box, shrunk},
      {6, plain, box, b},
      {7, With([](auto& a) { a.Direction = 1; }), {K::Line}, b},
      {7, With([](auto& a) { a.Direction = 1, a.Stroke.a = 0; }), {K::Rect}, b},  // no line to draw: a box
      {7, plain, box, b},
      {8, plain, {K::Icon}, b},
      {9, plain, {K::RoundedRect, K::Rect}, b},
      {10, plain, {K::Icon}, b},
      {11, plain, {K::Icon}, b},
      {12, plain, {K::Icon}, b},
      {13, plain, {K::Icon}, b},
      {14, plain, box, b},
      {14, With([](auto& a) { a.Stroke.a = 0; }), {K::Rect}, b},
      {14, With([](auto& a) { a.Radius = 0.5f; }), box, b},
      {15, plain, box, b},
      {16, plain, box, b},
      {17, plain, box, b},
      {18, plain, box, b},
      {19, plain, box, b},
      {20, With([](auto& a) { a.State = kChromeSelected, a.Inset = 4; }), box, b},
      {20, With([](auto& a) { a.State = kChromeSelected, a.Stroke.a = 0; }), {K::Rect}, b},  // no bar
      {20, plain, {K::Rect}, b},
      {21, plain, box, b},
      {22, plain, {K::Line}, b},
      {23, With([](auto& a) { a.Direction = 4; }), {K::Icon}, b},
      {24, plain, {K::Icon}, b},
      {25, plain, box, b},
      {26, plain, box, b},
      {27, plain, {K::Icon}, b},
      {28, plain, {K::Icon}, b},
      {29, plain, box, shrunk},
      {30, With([](auto& a) { a.State = kChromeActive; }), {K::Rect, K::Rect, K::Rect}, shrunk},
      {30, plain, {K::Rect, K::Rect}, shrunk},
      {31, With([](auto& a) { a.State = kChromeHot; }), {K::RoundedRect, K::Icon}, b},
      {32, plain, {K::Icon}, b},
      {33, With([](auto& a) { a.State = kChromePressed; }), {K::RoundedRect, K::Icon}, b},
      {34, plain, {K::Icon}, b},
      {35, plain, {K::Icon}, b},
      {36, plain, {}, b},
      {37, plain, {}, b},
      {38, With([](auto& a) { a.Elevation = 3; }), lit_level3, b},
      {0, With([](auto& a) { a.Bounds.width = -5; }), {}, {10, 20, -5, 40}},
  };
  ChromePainter& painter = *ChromePainterState::Instance().Entries()[0].painter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Clear();
    const Rect content = painter.Paint(renderer_, static_cast<ChromeElement>(c.kind), c.args);
    EXPECT_EQ(Kinds(), c.records);
    EXPECT_FLOAT_EQ(content.x, c.content.x);
    EXPECT_FLOAT_EQ(content.y, c.content.y);
    EXPECT_FLOAT_EQ(content.width, c.content.width);
    EXPECT_FLOAT_EQ(content.height, c.content.height);
  }
}

// One record of the default painter checked in detail: its rectangle (or a
// line's two ends), colour, width or radius, and the icon it draws.
TEST_F(ChromeRegistryTest, DefaultPainterRecordDetails) {
  const Theme& theme = CurrentTheme();
  Color danger_pressed = theme.Error;
  danger_pressed.a = 0.86f;
  // An optional left empty, or a null icon, is simply not checked. The index is the record's place
  // in draw order.
  struct Case {
    const char* what;
    int kind;
    ChromeElementArgs args;
    std::size_t index;
    std::optional<Rect> geometry = {};
    std::optional<Color> color = {};
    std::optional<float> param = {};
    const char* icon = nullptr;
    float dpi = 96;
  };
  // At 144 DPI a DIP is 1.5 pixels: x 10.5 is 15.75 pixels, snapped to 16, which is 32 / 3 DIPs,
  // and a height of 30.6 is 45.9 pixels, snapped to 46, or 92 / 3. A card 0.2 wide still gets one
  // pixel. The close glyph's square has the side of the height, so it starts at 10 + (100 - 40) /
  // 2 = 40. A negative tab inset counts as 0. The short caption button is 12 high, less 4 above
  // and below, so its icon is 4 high and starts at (46 - 4) / 2 = 21.
  const Case cases[] = {
      {"check mark", 8, plain, 0, b, blue, {}, "d=\"M20 6 9 17l-5-5\""},
      {"menu check", 27, plain, 0, b, blue, {}, "d=\"M20 6 9 17l-5-5\""},
      {"up arrow", 10, plain, 0, b, blue, {}, "d=\"m18 15-6-6-6 6\""},
      {"down arrow", 11, plain, 0, b, blue, {}, "d=\"m6 9 6 6 6-6\""},
      {"left arrow", 12, plain, 0, b, blue, {}, "d=\"m15 18-6-6 6-6\""},
      {"disclosure up", 23, With([](auto& a) { a.Direction = 3; }), 0, b, blue, {}, "d=\"m18 15-6-6-6 6\""},
      {"disclosure left", 23, With([](auto& a) { a.Direction = 5; }), 0, b, blue, {}, "d=\"m15 18-6-6 6-6\""},
      {"submenu arrow", 28, plain, 0, b, blue, {}, "d=\"m9 18 6-6-6-6\""},
      {"close glyph in a centred square", 24, plain, 0, Rect{40, 20, 40, 40}, blue, {}, "d=\"m6 6 12 12\""},
      {"radio dot", 9, plain, 0, b, red, 20.0f},
      {"horizontal separator", 7, With([](auto& a) { a.Direction = 1, a.StrokeWidth = 2; }), 0,
       Rect{10, 20, 110, 20}, blue, 2.0f},
      {"vertical separator", 7, With([](auto& a) { a.Direction = 2; }), 0, Rect{10, 20, 10, 60}, blue, 1.0f},
      {"tab bar, negative inset", 20, With([](auto& a) { a.State = kChromeSelected, a.Inset = -4, a.StrokeWidth = 2; }),
       1, Rect{10, 58, 100, 2}, blue},
      {"tab bar on top", 20, With([](auto& a) { a.State = kChromeSelected, a.Inset = 4, a.Direction = 3; }), 1,
       Rect{14, 20, 92, 1}, blue},
      {"thin caret", 22, With([](auto& a) { a.Bounds.width = 0.5f; }), 0, Rect{10, 20, 10, 60}, red, 1.0f},
      {"flat button outline", 3, plain, 1, b, blue, 1.0f},
      {"raised card snapped", 2, With([](auto& a) { a.Elevation = 3, a.Bounds = {10.5f, 20.3f, 50, 30.6f}; }), 0,
       Rect{32 / 3.0f, 20, 50, 92 / 3.0f}, red, {}, nullptr, 144},
      {"raised card snapped to the nearer row", 2,
       With([](auto& a) { a.Elevation = 3, a.Bounds = {10, 20.5f, 50, 30}; }), 0, Rect{10, 21, 50, 30}, red},
      {"raised card a device pixel wide", 2, With([](auto& a) { a.Elevation = 3, a.Bounds = {10, 20, 0.2f, 0.2f}; }),
       0, Rect{10, 20, 1, 1}, red},
      {"hot caption button", 33, With([](auto& a) { a.State = kChromeHot; }), 0, Rect{4 + 10, 4 + 20, 92, 32},
       theme.HoverBackground, theme.RadiusSmall},
      {"pressed caption button", 32, With([](auto& a) { a.State = kChromePressed; }), 0, {}, theme.SelectionBackground},
      {"pressed close", 31, With([](auto& a) { a.State = kChromePressed; }), 0, {}, danger_pressed},
      {"minimize icon", 32, plain, 0, {}, blue, {}, "d=\"M5 12h14\""},
      {"maximize icon", 33, plain, 0, {}, blue, {}, "x=\"3\" y=\"3\" rx=\"2\""},
      {"restore icon", 34, plain, 0, {}, blue, {}, "d=\"M4 16c-1.1"},
      {"window menu icon", 35, plain, 0, {}, blue, {}, "d=\"M4 18h16\""},
      {"icon of a short caption button", 35, With([](auto& a) { a.Bounds = {0, 0, 46, 12}; }), 0,
       Rect{21, 4, 4, 4}},
  };
  ChromePainter& painter = *ChromePainterState::Instance().Entries()[0].painter;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    renderer_.SetDpi(c.dpi);
    painter.Paint(renderer_, static_cast<ChromeElement>(c.kind), c.args);
    renderer_.SetDpi(96);
    ASSERT_GT(Records().size(), c.index);
    const testing::PrimitiveRecord& r = Records()[c.index];
    if (c.geometry) {
      // For a line the last two numbers are its second end, not a size: the horizontal separator
      // ends at 10 + 100 = 110 and keeps y 20. The tolerance allows for thirds of a DIP, which a
      // float cannot hold exactly.
      EXPECT_NEAR(r.geometry[0], c.geometry->x, 1e-4);
      EXPECT_NEAR(r.geometry[1], c.geometry->y, 1e-4);
      EXPECT_NEAR(r.geometry[2], c.geometry->width, 1e-4);
      EXPECT_NEAR(r.geometry[3], c.geometry->height, 1e-4);
    }
    if (c.color) {
      EXPECT_EQ(r.color, testing::Packed(*c.color));
    }
    if (c.param) {
      EXPECT_FLOAT_EQ(r.param, *c.param);
    }
    if (c.icon) {
      // The icon is recognised by a piece of its SVG source.
      EXPECT_NE(recorder_.IconBytes().find(c.icon), std::string::npos) << recorder_.IconBytes();
    }
  }
}

TEST_F(ChromeRegistryTest, DefaultPainterGeometry) {
  ChromePainter& painter = *ChromePainterState::Instance().Entries()[0].painter;
  const Theme& theme = CurrentTheme();
  const Color white{1, 1, 1, 1};
  // Tab: the selection bar at the bottom, inset on both sides.
  painter.Paint(renderer_, ChromeElement::Tab,
                {.Bounds = {10, 20, 100, 40}, .State = kChromeSelected, .Stroke = white, .StrokeWidth = 2, .Inset = 4});
  // No fill was given, so the bar is the only record. It lies at 20 + 40 - 2 = 58 and is 100 - 2 *
  // 4 = 92 wide.
  ASSERT_EQ(Records().size(), 1u);
  const Rect bar = GeometryRect(Records()[0]);
  EXPECT_FLOAT_EQ(bar.x, 14);
  EXPECT_FLOAT_EQ(bar.y, 58);
  EXPECT_FLOAT_EQ(bar.width, 92);
  // Active caption: the accent band on top and the divider at the bottom.
  Clear();
  painter.Paint(renderer_, ChromeElement::Caption, {.Bounds = {0, 0, 300, 32}, .State = kChromeActive});
  // The accent band is drawn only for an active caption; the inactive one at the end of this test
  // leaves the divider alone.
  ASSERT_EQ(Records().size(), 2u);
  EXPECT_EQ(Records()[0].color, testing::Packed(theme.Accent));
  EXPECT_FLOAT_EQ(GeometryRect(Records()[0]).height, 2);
  EXPECT_FLOAT_EQ(GeometryRect(Records()[1]).y, 31);
  // Caption button: the hover plate inset by 4, the icon 0.42 of the icon box.
  Clear();
  painter.Paint(renderer_, ChromeElement::CaptionClose, {.Bounds = {0, 0, 46, 32}, .State = kChromeHot, .Stroke = white});
  ASSERT_EQ(Records().size(), 2u);
  EXPECT_EQ(testing::AlphaByte(Records()[0].color), 173);  // danger at 0.68
  const Rect icon = GeometryRect(Records()[1]);
  // The plate is 32 - 2 * 4 = 24 high, and 0.42 of that is 10.08. The icon is centred on the
  // button, at 46 / 2 = 23.
  EXPECT_NEAR(icon.width, 10.08f, 1e-4);
  EXPECT_NEAR(icon.x + icon.width / 2, 23, 1e-4);
  EXPECT_NE(recorder_.IconBytes().find("M18 6 6 18"), std::string::npos);
  // The panel's shadow is in the theme's shadow colour.
  Clear();
  painter.Paint(renderer_, ChromeElement::Panel,
                {.Bounds = {10, 20, 100, 40}, .Fill = white, .Stroke = white, .StrokeWidth = 1, .Elevation = 3});
  ASSERT_EQ(Kinds().front(), K::Shadow);
  // The mask drops the alpha byte, so only the colour is compared and not how strong the shadow
  // is.
  EXPECT_EQ(Records()[0].color & 0xFFFFFFu, testing::Packed(theme.Shadow) & 0xFFFFFFu);
  // Were the theme's shadow and border colours equal, the check above could not tell which of them
  // was used.
  EXPECT_NE(testing::Packed(theme.Shadow) & 0xFFFFFFu, testing::Packed(theme.Border) & 0xFFFFFFu);
  // Without a border the caption's divider is still one DIP high.
  Theme borderless = theme;
  borderless.BorderWidth = 0;
  SetTheme(borderless);
  Clear();
  painter.Paint(renderer_, ChromeElement::Caption, {.Bounds = {0, 0, 300, 32}});
  ASSERT_EQ(Records().size(), 1u);
  EXPECT_FLOAT_EQ(GeometryRect(Records()[0]).height, 1);
  EXPECT_FLOAT_EQ(GeometryRect(Records()[0]).y, 31);
}

TEST_F(ChromeRegistryTest, ChromeBorderIsPlainUnderClassicPainters) {
  const Color grey{0.5f, 0.5f, 0.5f, 1};
  PaintChromeBorder(renderer_, {0, 0, 50, 30}, 0, grey, 1, 3);
  EXPECT_GT(Records().size(), 1u) << "lit border with edge light";
  ASSERT_TRUE(ApplyThemePreset("win31"));
  Clear();
  // A classic painter in force reduces the border to one outline on the rectangle itself, with the
  // corner radius kept.
  PaintChromeBorder(renderer_, {0, 0, 50, 30}, 6, grey, 1, 3);
  EXPECT_EQ(Kinds(), std::vector<K>{K::RoundedRect});
  EXPECT_FLOAT_EQ(GeometryRect(Records()[0]).x, 0) << "no half-pixel inset";
  Clear();
  PaintChromeBorder(renderer_, {0, 0, 50, 30}, 0, grey, 0, 3);
  EXPECT_TRUE(Records().empty());
  // NaN fails every comparison, so a test for a radius below zero alone would let it through; it
  // has to be refused like -1.
  for (const float radius : {std::numeric_limits<float>::quiet_NaN(), -1.0f}) {
    Clear();
    PaintChromeBorder(renderer_, {0, 0, 50, 30}, radius, grey, 1, 3);
    EXPECT_TRUE(Records().empty()) << "radius " << radius;
  }
}

TEST_F(ChromeRegistryTest, StackedCardAndFolderBadge) {
  // The cards are offset by 3 both ways, so the content is the front card, 60 - 3 = 57 wide. Each
  // card makes two records, and the rear one is drawn first so that the front covers it.
  EXPECT_FLOAT_EQ(PaintStackedCard(renderer_, {0, 0, 60, 40}).width, 57);
  ASSERT_EQ(Records().size(), 4u);
  EXPECT_FLOAT_EQ(GeometryRect(Records()[0]).x, 3) << "the rear card";
  EXPECT_FLOAT_EQ(GeometryRect(Records()[0]).y, 3);
  EXPECT_FLOAT_EQ(GeometryRect(Records()[2]).x, 0) << "the front card";
  Clear();
  // At 11 DIPs there is no rear card: two records, and the content keeps the full width.
  EXPECT_FLOAT_EQ(PaintStackedCard(renderer_, {0, 0, 11, 40}).width, 11);
  EXPECT_EQ(Records().size(), 2u);
  Clear();
  PaintFolderBadge(renderer_, {0, 0, 100, 100});
  EXPECT_EQ(Kinds(), (std::vector<K>{K::RoundedRect, K::RoundedRect, K::Icon}));
  EXPECT_FLOAT_EQ(GeometryRect(Records()[0]).width, 18);
  EXPECT_FLOAT_EQ(GeometryRect(Records()[0]).x, 4) << "inset from the corner";
  EXPECT_FLOAT_EQ(GeometryRect(Records()[0]).y, 4);
  // 0.72 of 255 is 183.6, rounded to 184.
  EXPECT_EQ(testing::AlphaByte(Records()[0].color), 184) << "the scrim at 0.72";
  const Rect folder = GeometryRect(Records()[2]);
  // The badge starts at 4 and is 18 wide, so the folder starts at 4 + (18 - 12) / 2 = 7.
  EXPECT_FLOAT_EQ(folder.x, 7) << "a 12-DIP folder centred in the badge";
  EXPECT_FLOAT_EQ(folder.width, 12);
  EXPECT_EQ(Records()[2].color, testing::Packed(CurrentTheme().Caution));
  Clear();
  // An area 7 wide cannot hold the 18-DIP badge, so nothing is drawn, not even a smaller one.
  PaintFolderBadge(renderer_, {0, 0, 7, 100});
  EXPECT_TRUE(Records().empty());
}

}  // namespace
}  // namespace vx::ui
