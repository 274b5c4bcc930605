// Caption layout and the title rectangle for the painters' caption styles.
#include <gtest/gtest.h>

#include <memory>

#include "platform/dwrite/dwrite.h"
#include "tests/toolkit/chrome/chrome_test_support.h"
#include "toolkit/chrome/chrome_painter.h"
#include "toolkit/chrome/classic_chrome.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

// Checks how a caption band is divided into slots and where the title goes inside its slot.
// ComputeCaptionLayout splits the band by a height, a button width and a CaptionStyle;
// CaptionTitleRect then takes that layout with the same style and pads, centres and clips the
// title. Styles come from the real painters, or are built by hand for the edge cases. The current
// theme is shared state behind both steps, so a test sets it before asking for a style or a title.
void ExpectRect(const Rect& actual, const Rect& expected, const char* what) {
  EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
  EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
  EXPECT_FLOAT_EQ(actual.width, expected.width) << what;
  EXPECT_FLOAT_EQ(actual.height, expected.height) << what;
}

class CaptionLayoutTest : public testing::RecordingChromeTest {};

TEST_F(CaptionLayoutTest, LayoutsOfThePainters) {
  struct Case {
    const char* name;
    CaptionStyle style;
    Rect bounds;
    Rect band, inner, window_menu, close, maximize, minimize, title;
    float button_width = 46;
  };
  const CaptionStyle default_style = CurrentChromePainter().CaptionStyleOf();
  const CaptionStyle win31 = MakeWin31ChromePainter()->CaptionStyleOf();
  const CaptionStyle mac = MakeMacintoshChromePainter()->CaptionStyleOf();
  CaptionStyle overwide;  // insets wider than the band
  overwide.Insets = {100, 0, 10, 0};
  CaptionStyle outward;  // a negative inset
  outward.Insets = {-5, 0, 0, 0};
  CaptionStyle right_only;
  right_only.HasWindowMenu = false;
  // Buttons are taken from the two ends inward and the title gets the rest. With the default style
  // the inner band runs from 1 to 799: the window menu ends at 1 + 46 = 47, close starts at 799 -
  // 46 = 753, maximize at 707 and minimize at 661, which leaves 661 - 47 = 614 for the title. A
  // button the style lacks is an all-zero rectangle; one that finds no room keeps its height and
  // has no width.
  const Case cases[] = {
      {"default", default_style, {0, 0, 800, 600}, {0, 0, 800, 32}, {1, 1, 798, 30}, {1, 1, 46, 30},
       {753, 1, 46, 30}, {707, 1, 46, 30}, {661, 1, 46, 30}, {47, 1, 614, 30}},
      {"win31", win31, {0, 0, 800, 600}, {0, 0, 800, 32}, {1, 1, 798, 30}, {1, 1, 46, 30}, {}, {753, 1, 46, 30},
       {707, 1, 46, 30}, {47, 1, 660, 30}},
      {"macintosh", mac, {0, 0, 800, 600}, {0, 0, 800, 32}, {1, 1, 798, 30}, {}, {1, 1, 46, 30},
       {753, 1, 46, 30}, {}, {47, 1, 706, 30}},
      {"band taller than the bounds", default_style, {10, 5, 300, 20}, {10, 5, 300, 20}, {11, 6, 298, 18},
       {11, 6, 46, 18}, {263, 6, 46, 18}, {217, 6, 46, 18}, {171, 6, 46, 18}, {57, 6, 114, 18}},
      // The window menu takes all 18 DIPs of the inner band; nothing is left.
      {"20 DIPs wide", default_style, {0, 0, 20, 32}, {0, 0, 20, 32}, {1, 1, 18, 30}, {1, 1, 18, 30},
       {19, 1, 0, 30}, {19, 1, 0, 30}, {19, 1, 0, 30}, {19, 1, 0, 30}},
      {"insets wider than the band", overwide, {0, 0, 80, 32}, {0, 0, 80, 32}, {80, 0, 0, 32}, {80, 0, 0, 32},
       {80, 0, 0, 32}, {80, 0, 0, 32}, {80, 0, 0, 32}, {80, 0, 0, 32}},
      {"negative inset and button width", outward, {0, 0, 300, 32}, {0, 0, 300, 32}, {0, 0, 300, 32}, {0, 0, 0, 32},
       {300, 0, 0, 32}, {300, 0, 0, 32}, {300, 0, 0, 32}, {0, 0, 300, 32}, -10},
      // 1 - 1e-8 rounds to 1, so the close button leaves a room a hair below
      // zero: the later slots are empty, never of a negative width.
      {"rounding leaves less than no room", right_only, {1e-8f, 0, 1, 32}, {1e-8f, 0, 1, 32}, {1e-8f, 0, 1, 32}, {},
       {0, 0, 1, 32}, {0, 0, 0, 32}, {0, 0, 0, 32}, {1e-8f, 0, 0, 32}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The caption height is 32 in every row, so bounds only 20 high cut the band to 20.
    const CaptionLayout l = ComputeCaptionLayout(c.bounds, 32, c.button_width, c.style);
    ExpectRect(l.Band, c.band, "band");
    ExpectRect(l.Inner, c.inner, "inner");
    ExpectRect(l.WindowMenu, c.window_menu, "window menu");
    ExpectRect(l.Close, c.close, "close");
    ExpectRect(l.MaximizeRestore, c.maximize, "maximize");
    ExpectRect(l.Minimize, c.minimize, "minimize");
    ExpectRect(l.Title, c.title, "title");
  }
}

TEST_F(CaptionLayoutTest, TheDefaultCaptionInsetsAreTheBorderNeverBelowZero) {
  Theme theme = CurrentTheme();
  for (const auto& [border, inset] : {std::pair{2.0f, 2.0f}, {0.0f, 0.0f}, {-3.0f, 0.0f}}) {
    theme.BorderWidth = border;
    SetTheme(theme);
    // The style is asked for again after each SetTheme, because the insets follow the border width
    // in force at the call.
    const ChromeInsets insets = CurrentChromePainter().CaptionStyleOf().Insets;
    EXPECT_EQ(insets.left, inset) << border;
    EXPECT_EQ(insets.top, inset) << border;
    EXPECT_EQ(insets.right, inset) << border;
    EXPECT_EQ(insets.bottom, inset) << border;
  }
}

TEST_F(CaptionLayoutTest, BothCloseFlagsKeepTheRightHandClose) {
  CaptionStyle style;
  style.CloseAtLeft = true;
  // CloseAtRight is on by default. The window menu takes 0 to 40 and the left slot, 40 to 80,
  // stays reserved though close is not in it. From the right, close, maximize and minimize start
  // at 360, 320 and 280, so the title spans 80 to 280.
  const CaptionLayout l = ComputeCaptionLayout({0, 0, 400, 30}, 30, 40, style);
  ExpectRect(l.WindowMenu, {0, 0, 40, 30}, "the window menu comes before the left close slot");
  ExpectRect(l.Close, {360, 0, 40, 30}, "close");
  ExpectRect(l.Title, {80, 0, 200, 30}, "title after the empty left slot");
}

TEST_F(CaptionLayoutTest, TitleRectangles) {
  const CaptionStyle default_style = CurrentChromePainter().CaptionStyleOf();
  const CaptionLayout l = ComputeCaptionLayout({0, 0, 800, 600}, 32, 46, default_style);
  // The slot starts at 47 and is 614 wide; a padding of 12 on each side gives 59 and 614 - 24 =
  // 590.
  ExpectRect(CaptionTitleRect(l, default_style, L"Tavrin Vesk"), {59, 1, 590, 30}, "padded");

  // A slot reaching past the inner area is clipped to it.
  CaptionLayout overhanging;
  // The inner area ends at 110 across and 30 down; these two edges bound the results below.
  overhanging.Inner = {10, 0, 100, 30};
  overhanging.Title = {0, 0, 200, 30};
  ExpectRect(CaptionTitleRect(overhanging, CaptionStyle{}, L"x"), {10, 0, 100, 30}, "clipped to the inner area");
  overhanging.Title = {0, 5, 200, 40};
  ExpectRect(CaptionTitleRect(overhanging, CaptionStyle{}, L"x"), {10, 5, 100, 25}, "and at the inner bottom");
  overhanging.Title = {0, 40, 200, 10};
  ExpectRect(CaptionTitleRect(overhanging, CaptionStyle{}, L"x"), {}, "wholly below the inner area: empty");

  CaptionStyle wide = default_style;
  // Padding counts on both sides, so 400 asks for 800 of a slot 614 wide. The result is the zero
  // rectangle, not a negative width.
  wide.TitlePadding = 400;
  ExpectRect(CaptionTitleRect(l, wide, L"x"), {}, "padding over half the slot");

  // Fonts from memory only: the built-in monospace face measures the title.
  dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
  Theme theme = CurrentTheme();
  theme.UiFontFamily = L"JetBrains Mono";
  SetTheme(theme);
  const CaptionStyle centred = MakeWin31ChromePainter()->CaptionStyleOf();
  const CaptionLayout w = ComputeCaptionLayout({0, 0, 800, 600}, 32, 46, centred);
  const Rect short_title = CaptionTitleRect(w, centred, L"Go");
  EXPECT_GT(short_title.width, 24) << "the title plus twice the spacing";
  EXPECT_LT(short_title.width, 100);
  // The title is written bold, so it is measured bold.
  const float bold = MeasureText(L"Go", CurrentTheme().FontSize, FontBold::Yes, 1000000.0f, 0,
                                 TextTranslation::Translate, FontItalic::No).width;
  EXPECT_FLOAT_EQ(short_title.width, bold + 2 * CurrentTheme().Spacing4);
  // The slot starts at 47 and is 660 wide, so the title centres on 377, the middle of the slot and
  // not of the 800-wide band.
  EXPECT_FLOAT_EQ(short_title.x + short_title.width / 2, 47 + 660 / 2.0f);
  // At 200 DIPs the slot runs from 47 to 107, far too narrow for the long title.
  const CaptionLayout narrow = ComputeCaptionLayout({0, 0, 200, 600}, 32, 46, centred);
  ExpectRect(CaptionTitleRect(narrow, centred, std::wstring(200, L'W')), narrow.Title, "clipped to the slot");
}

}  // namespace
}  // namespace vx::ui
