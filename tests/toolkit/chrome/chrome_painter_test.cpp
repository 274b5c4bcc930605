// The painter registry and its selection by the theme preset, the base
// answers, the default painter kind by kind, and the chrome border.
#include "toolkit/chrome/chrome_painter.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/chrome/chrome_test_support.h"
#include "toolkit/chrome/chrome_painter_state.h"

namespace vx::ui {
namespace {

using testing::GeometryRect;
using testing::PrimitiveKind;
using K = PrimitiveKind;

class Fixed : public ChromePainter {
 public:
  Rect Paint(Renderer&, ChromeElement, const ChromeElementArgs& args) override { return args.Bounds; }
};

class ChromeRegistryTest : public testing::RecordingChromeTest {};

TEST(ChromePainterTest, BaseAnswers) {
  Fixed p;
  EXPECT_FALSE(p.UsesFixedScrollThumb(100));
  EXPECT_FALSE(p.HidesIdleScrollBars());
  EXPECT_FALSE(p.InvertsPressedControls());
  EXPECT_FALSE(p.IsClassic());
  EXPECT_TRUE(p.UsesStateColours());
  CaptionStyle style = p.CaptionStyleOf();
  EXPECT_TRUE(style.HasWindowMenu && style.HasMinimize && style.HasMaximize && style.CloseAtRight);
  EXPECT_FALSE(style.CloseAtLeft || style.CenterTitle || style.TitleBackdrop);
  EXPECT_EQ(style.TitlePadding, 0.0f);
}

TEST_F(ChromeRegistryTest, BuiltInFamiliesInRegistrationOrder) {
  const auto& entries = ChromePainterState::Instance().Entries();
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
  ASSERT_TRUE(RegisterThemePreset(odd));
  struct Case {
    const char* preset;
    const char* family;
    bool classic;
  };
  const Case cases[] = {{"win31", "win31", true},
                        {"macintosh", "macintosh", true},
                        {"default", "default", false},
                        {"chrome-test-unknown", "default", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    ASSERT_TRUE(ApplyThemePreset(c.preset));  // the theme listener selects again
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
  EXPECT_EQ(ChromePainterState::Instance().Entries().size(), before + 1);
  ThemePreset preset;
  preset.id = "chrome-test-preset";
  preset.displayName = L"Registered family";
  preset.chromeFamily = "chrome-test-family";
  ASSERT_TRUE(RegisterThemePreset(preset));
  ASSERT_TRUE(ApplyThemePreset("chrome-test-preset"));
  EXPECT_EQ(CurrentChromeFamily(), "chrome-test-family");
  EXPECT_EQ(&CurrentChromePainter(), second.get());
}

TEST_F(ChromeRegistryTest, TheTestSeamGoesAheadOfTheRegistry) {
  Fixed seam;
  SetCurrentChromePainter(&seam);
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
  const Rect b{10, 20, 100, 40};
  const Rect shrunk{11, 21, 98, 38};
  const Color red{1, 0, 0, 1};
  const Color blue{0, 0, 1, 1};
  const ChromeElementArgs plain{.Bounds = b, .Fill = red, .Stroke = blue, .StrokeWidth = 1};
  auto with = [&](auto change) {
    ChromeElementArgs a = plain;
    change(a);
    return a;
  };
  const std::vector<K> box{K::Rect, K::Rect};
  const std::vector<K> lit_level3{K::Rect, K::RoundedGradient, K::Rect, K::Rect, K::Rect, K::Line, K::Line, K::Rect};
  std::vector<K> panel_level3{K::Shadow, K::Shadow};
  panel_level3.insert(panel_level3.end(), lit_level3.begin(), lit_level3.end());
  const Case cases[] = {
      {0, plain, box, shrunk},
      {1, with([](auto& a) { a.Elevation = 3; }), panel_level3, shrunk},
      {1, with([](auto& a) { a.Elevation = 2, a.Fill.a = 0; }), {K::Rect}, shrunk},
      {2, with([](auto& a) { a.Elevation = 3; }), lit_level3, shrunk},
      {2, with([](auto& a) { a.Radius = 4; }), {K::RoundedRect, K::RoundedRect}, shrunk},
      {3, plain, box, shrunk},
      {4, plain, box, shrunk},
      {5, plain, box, shrunk},
      {6, plain, box, b},
      {7, with([](auto& a) { a.Direction = 1; }), {K::Line}, b},
      {7, plain, box, b},
      {8, plain, {K::Icon}, b},
      {9, plain, {K::RoundedRect, K::Rect}, b},
      {10, plain, {K::Icon}, b},
      {11, plain, {K::Icon}, b},
      {12, plain, {K::Icon}, b},
      {13, plain, {K::Icon}, b},
      {14, plain, box, b},
      {15, plain, box, b},
      {16, plain, box, b},
      {17, plain, box, b},
      {18, plain, box, b},
      {19, plain, box, b},
      {20, with([](auto& a) { a.State = kChromeSelected, a.Inset = 4; }), box, b},
      {20, plain, {K::Rect}, b},
      {21, plain, box, b},
      {22, plain, {K::Line}, b},
      {23, with([](auto& a) { a.Direction = 4; }), {K::Icon}, b},
      {24, plain, {K::Icon}, b},
      {25, plain, box, b},
      {26, plain, box, b},
      {27, plain, {K::Icon}, b},
      {28, plain, {K::Icon}, b},
      {29, plain, box, shrunk},
      {30, with([](auto& a) { a.State = kChromeActive; }), {K::Rect, K::Rect, K::Rect}, shrunk},
      {30, plain, {K::Rect, K::Rect}, shrunk},
      {31, with([](auto& a) { a.State = kChromeHot; }), {K::RoundedRect, K::Icon}, b},
      {32, plain, {K::Icon}, b},
      {33, with([](auto& a) { a.State = kChromePressed; }), {K::RoundedRect, K::Icon}, b},
      {34, plain, {K::Icon}, b},
      {35, plain, {K::Icon}, b},
      {36, plain, {}, b},
      {37, plain, {}, b},
      {38, with([](auto& a) { a.Elevation = 3; }), lit_level3, b},
      {0, with([](auto& a) { a.Bounds.width = -5; }), {}, {10, 20, -5, 40}},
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

TEST_F(ChromeRegistryTest, DefaultPainterGeometry) {
  ChromePainter& painter = *ChromePainterState::Instance().Entries()[0].painter;
  const Theme& theme = CurrentTheme();
  const Color white{1, 1, 1, 1};
  // Tab: the selection bar at the bottom, inset on both sides.
  painter.Paint(renderer_, ChromeElement::Tab,
                {.Bounds = {10, 20, 100, 40}, .State = kChromeSelected, .Stroke = white, .StrokeWidth = 2, .Inset = 4});
  ASSERT_EQ(Records().size(), 1u);
  const Rect bar = GeometryRect(Records()[0]);
  EXPECT_FLOAT_EQ(bar.x, 14);
  EXPECT_FLOAT_EQ(bar.y, 58);
  EXPECT_FLOAT_EQ(bar.width, 92);
  // Active caption: the accent band on top and the divider at the bottom.
  Clear();
  painter.Paint(renderer_, ChromeElement::Caption, {.Bounds = {0, 0, 300, 32}, .State = kChromeActive});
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
  EXPECT_NEAR(icon.width, 10.08f, 1e-4);
  EXPECT_NEAR(icon.x + icon.width / 2, 23, 1e-4);
  EXPECT_NE(recorder_.IconBytes().find("M18 6 6 18"), std::string::npos);
}

TEST_F(ChromeRegistryTest, ChromeBorderIsPlainUnderClassicPainters) {
  const Color grey{0.5f, 0.5f, 0.5f, 1};
  PaintChromeBorder(renderer_, {0, 0, 50, 30}, 0, grey, 1, 3);
  EXPECT_GT(Records().size(), 1u) << "lit border with edge light";
  ASSERT_TRUE(ApplyThemePreset("win31"));
  Clear();
  PaintChromeBorder(renderer_, {0, 0, 50, 30}, 6, grey, 1, 3);
  EXPECT_EQ(Kinds(), std::vector<K>{K::RoundedRect});
  EXPECT_FLOAT_EQ(GeometryRect(Records()[0]).x, 0) << "no half-pixel inset";
  Clear();
  PaintChromeBorder(renderer_, {0, 0, 50, 30}, 0, grey, 0, 3);
  EXPECT_TRUE(Records().empty());
}

TEST_F(ChromeRegistryTest, StackedCardAndFolderBadge) {
  EXPECT_FLOAT_EQ(PaintStackedCard(renderer_, {0, 0, 60, 40}).width, 57);
  EXPECT_EQ(Records().size(), 4u);
  Clear();
  EXPECT_FLOAT_EQ(PaintStackedCard(renderer_, {0, 0, 11, 40}).width, 11);
  EXPECT_EQ(Records().size(), 2u);
  Clear();
  PaintFolderBadge(renderer_, {0, 0, 100, 100});
  EXPECT_EQ(Kinds(), (std::vector<K>{K::RoundedRect, K::RoundedRect, K::Icon}));
  EXPECT_FLOAT_EQ(GeometryRect(Records()[0]).width, 18);
  Clear();
  PaintFolderBadge(renderer_, {0, 0, 7, 100});
  EXPECT_TRUE(Records().empty());
}

}  // namespace
}  // namespace vx::ui
