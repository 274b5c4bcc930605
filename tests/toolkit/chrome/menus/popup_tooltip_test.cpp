// The popup tooltip: wrap widths by interface size and image, wrapped lines,
// the measured box with its padding, thumbnail and limits, and painting.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/toolkit/chrome/menus/menus_test_support.h"
#include "toolkit/chrome/menus/popup_tooltip.h"
#include "platform/win32/gdi.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/image_codec.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using testing::AnsweringPainter;

constexpr std::uint32_t kTooltipThumb = 4242;

float TipLineHeight() { return TextLineHeight(CurrentTheme().FontSizeSmall, FontBold::No, 0, FontItalic::No); }
float TipTextWidth(const std::wstring& text) {
  return MeasureText(text, CurrentTheme().FontSizeSmall, FontBold::No, 1'000'000, 0, TextTranslation::Literal,
                     FontItalic::No)
      .width;
}
std::wstring GermanScroll(std::wstring_view core) {
  return core == L"Scroll up" ? L"Nach oben rollen" : std::wstring(core);
}
std::wstring TipWords(int count) {
  std::wstring text;
  for (int i = 0; i < count; ++i) text += L"wrapping words ";
  return text;
}

class PopupTooltipTest : public testing::MenusTest {};

// Registers a plain 8 x 8 picture as the thumbnail resource.
void RegisterThumbnailPicture() {
  static std::vector<std::uint8_t> png;  // registered bytes stay alive
  if (!png.empty()) return;
  const std::vector<std::uint8_t> pixels(8 * 8 * 4, 180);
  ASSERT_TRUE(EncodeImage({.pixels = pixels.data(), .width = 8, .height = 8, .stride = 32}, &png));
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, static_cast<int>(kTooltipThumb), png.data(), png.size()));
}

TEST_F(PopupTooltipTest, WrapWidthFollowsScaleAndImage) {
  struct Case {
    float scale;
    std::uint32_t image;
    float width;
  };
  const Case cases[] = {
      {1.0f, 0, 360}, {1.0f, kTooltipThumb, 300}, {0.75f, 0, 270}, {0.75f, kTooltipThumb, 270 - 42 - 3},
      {2.0f, kTooltipThumb, 720 - 112 - 8},
  };
  for (const Case& c : cases) {
    SetUiScale(c.scale);
    EXPECT_FLOAT_EQ(PopupTooltip(L"x", c.image).WrapWidth(), c.width) << c.scale << " " << c.image;
  }
  // A theme spaced wider than the room beside the image leaves the narrowest
  // wrap, 96 DIPs at the scale.
  Theme spaced;
  spaced.Spacing2 = 400;
  SetTheme(spaced);
  for (const float scale : {1.0f, 2.0f}) {
    SetUiScale(scale);
    EXPECT_FLOAT_EQ(PopupTooltip(L"x", kTooltipThumb).WrapWidth(), 96 * scale) << scale;
  }
}

TEST_F(PopupTooltipTest, LinesBreakAtLineFeedsAndWrapWithinTheWidth) {
  EXPECT_EQ(PopupTooltip(L"Scroll up\nScroll down", 0).WrappedLines(),
            (std::vector<std::wstring>{L"Scroll up", L"Scroll down"}));
  for (std::uint32_t image : {0u, kTooltipThumb}) {
    PopupTooltip tip(TipWords(40), image);
    const std::vector<std::wstring> lines = tip.WrappedLines();
    ASSERT_GT(lines.size(), 2u);
    float widest = 0;
    for (const std::wstring& line : lines) widest = std::max(widest, TipTextWidth(line));
    EXPECT_LE(widest, tip.WrapWidth());
    EXPECT_GT(widest, tip.WrapWidth() - TipTextWidth(L"wrapping ")) << "lines are filled greedily";
  }
}

TEST_F(PopupTooltipTest, MeasuresTextPaddingInsetsAndThumbnail) {
  AnsweringPainter painter;
  painter.popup = {1, 2, 3, 4};
  const float lh = TipLineHeight();
  const SizeConstraints open{0, 5000, 0, 5000};
  // Width: text + 2 x 12 + 2 x 1 + insets 1 + 3; height: lines + 2 x 8 + 2 x 1 + insets 2 + 4.
  const Size one = PopupTooltip(L"Scroll up", 0).Measure(open);
  EXPECT_FLOAT_EQ(one.width, TipTextWidth(L"Scroll up") + 30);
  EXPECT_FLOAT_EQ(one.height, lh + 24);
  EXPECT_FLOAT_EQ(PopupTooltip(L"Scroll up\nScroll down", 0).Measure(open).height, 2 * lh + 24);
  const Size empty = PopupTooltip(L"", 0).Measure(open);
  EXPECT_FLOAT_EQ(empty.height, lh + 24) << "an empty text measures one line";
  EXPECT_FLOAT_EQ(empty.width, 30);
  // The thumbnail (56) and its gap (4) lead the text; one line is as tall as it.
  const Size thumb = PopupTooltip(L"Scroll up", kTooltipThumb).Measure(open);
  EXPECT_FLOAT_EQ(thumb.width, 56 + 4 + TipTextWidth(L"Scroll up") + 30);
  EXPECT_FLOAT_EQ(thumb.height, 56 + 24);
  // The lines are as high as the regular weight's, however tall a bold line.
  SetMenuLineHeightForTesting([](float size, FontBold bold) { return size * (bold == FontBold::Yes ? 2.0f : 1.5f); });
  EXPECT_FLOAT_EQ(PopupTooltip(L"Scroll up\nScroll down", 0).Measure(open).height, 2 * 1.5f * 11 + 24);
}

TEST_F(PopupTooltipTest, TheWindowLimitCutsALargerBox) {
  SetUiScale(2.0f);
  PopupTooltip tip(TipWords(200), 0);
  const Size open = tip.Measure({0, 5000, 0, 5000});
  ASSERT_GT(open.width, 640);
  ASSERT_GT(open.height, 280);
  const Size cut = tip.Measure({0, 640, 0, 280});
  EXPECT_EQ(cut.width, 640);
  EXPECT_EQ(cut.height, 280);
  // Its own answer, as a window that shows it reads it, is cut the same way.
  const Size own = tip.OnMeasure({0, 640, 0, 280});
  EXPECT_EQ(own.width, 640);
  EXPECT_EQ(own.height, 280);
}

TEST_F(PopupTooltipTest, PaintsFrameThumbnailOutlineAndCentredLines) {
  ASSERT_TRUE(renderer_.AttachOffscreen(256, 128, 96));
  renderer_.SetCurrentRecorderForTesting(&recorder_);
  AnsweringPainter painter;
  PopupTooltip tip(L"Scroll up\nScroll down", kTooltipThumb);
  const Size size = tip.Measure({0, 5000, 0, 5000});
  tip.Arrange({10, 20, size.width, size.height});
  tip.OnPaint(renderer_);
  const Theme& t = CurrentTheme();
  ASSERT_EQ(painter.calls.size(), 1u);
  const auto& frame = painter.calls[0];
  EXPECT_EQ(frame.kind, ChromeElement::Tooltip);
  EXPECT_EQ(frame.args.Bounds.x, 10);
  EXPECT_EQ(frame.args.Bounds.width, size.width);
  EXPECT_EQ(testing::Packed(frame.args.Fill), testing::Packed(t.Surface));
  EXPECT_EQ(testing::Packed(frame.args.Stroke), testing::Packed(t.Border));
  EXPECT_EQ(frame.args.StrokeWidth, 1);
  EXPECT_EQ(frame.args.Radius, 4);
  EXPECT_EQ(frame.args.Elevation, 3);
  // Content starts at (10 + 1 + 12, 20 + 1 + 8) and is 56 high: the outline
  // of the thumbnail fills it, the two lines are centred beside it.
  const float lh = TipLineHeight();
  bool outlined = false;
  for (const auto& r : Records())
    if (r.kind == render::PrimitiveKind::RoundedRect && r.geometry[0] <= 23.5f && r.geometry[2] >= 55.0f)
      outlined = true;
  EXPECT_TRUE(outlined);
  std::vector<float> tops;
  std::vector<float> lefts;
  for (const auto& r : Records())
    if (r.kind == render::PrimitiveKind::Text) {
      lefts.push_back(r.geometry[0]);
      tops.push_back(r.geometry[1]);
    }
  ASSERT_EQ(tops.size(), 2u);
  EXPECT_FLOAT_EQ(lefts[0], 23 + 56 + 4);
  EXPECT_FLOAT_EQ(tops[0], 29 + (56 - 2 * lh) / 2);
  EXPECT_FLOAT_EQ(tops[1], tops[0] + lh);
  ASSERT_EQ(recorder_.TextRuns().size(), 2u);
  EXPECT_EQ(recorder_.TextSpan(recorder_.TextRuns()[1]), L"Scroll down");
  EXPECT_EQ(recorder_.TextRuns()[0].flags & (3 << 3), 0) << "the lines are start-aligned";
  EXPECT_EQ(recorder_.TextRuns()[0].flags & kTextRunBold, 0);
  EXPECT_EQ((recorder_.TextRuns()[0].flags >> 5) & 3, 1) << "centred down their rows";
  EXPECT_FLOAT_EQ(recorder_.TextRuns()[0].size, CurrentTheme().FontSizeSmall);

  // Arranged 40 wider and 30 taller than measured: the picture is drawn
  // opaque, centred down the content and outlined with round corners; the
  // lines beside it keep the right padding, in the text colour, untrimmed.
  RegisterThumbnailPicture();
  tip.Arrange({10, 20, size.width + 40, size.height + 30});
  Clear();
  tip.OnPaint(renderer_);
  std::vector<testing::PrimitiveRecord> images, outlines, lines;
  for (const auto& r : Records()) {
    if (r.kind == render::PrimitiveKind::Image) images.push_back(r);
    if (r.kind == render::PrimitiveKind::RoundedRect) outlines.push_back(r);
    if (r.kind == render::PrimitiveKind::Text) lines.push_back(r);
  }
  const Rect thumb{23, 29 + 15, 56, 56};
  ASSERT_EQ(images.size(), 1u);
  EXPECT_TRUE(testing::SameRect(testing::GeometryRect(images[0]), thumb));
  EXPECT_FLOAT_EQ(images[0].param, 1);
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_TRUE(testing::SameRect(testing::GeometryRect(outlines[0]), thumb));
  EXPECT_FLOAT_EQ(outlines[0].param, t.RadiusSmall);
  EXPECT_EQ(outlines[0].color, testing::Packed(t.Border));
  EXPECT_EQ(outlines[0].aux, 256u) << "one DIP wide, in 1/256 steps";
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_FLOAT_EQ(lines[0].geometry[2], size.width + 40 - 2 - 24 - 56 - 4);
  EXPECT_FLOAT_EQ(lines[0].geometry[1], 29 + (56 + 30 - 2 * lh) / 2);
  EXPECT_EQ(lines[1].color, testing::Packed(t.Text));
  EXPECT_EQ(recorder_.TextRuns()[1].flags & kTextRunEllipsis, 0);

  // The text is final: a translation in force changes neither its width nor
  // the lines drawn.
  const std::wstring language = LanguageSetting();
  SetLanguage(L"de");
  SetTranslateHook(&GermanScroll);
  const Size translated = PopupTooltip(L"Scroll up\nScroll down", kTooltipThumb).Measure({0, 5000, 0, 5000});
  Clear();
  tip.OnPaint(renderer_);
  SetTranslateHook(nullptr);
  SetLanguage(language);
  EXPECT_FLOAT_EQ(translated.width, size.width);
  ASSERT_EQ(recorder_.TextRuns().size(), 2u);
  EXPECT_EQ(recorder_.TextSpan(recorder_.TextRuns()[0]), L"Scroll up");
}

TEST_F(PopupTooltipTest, SetTextChangesTheNameAndAsksForLayoutOnlyOnChange) {
  PopupTooltip tip(L"Scroll up", 0);
  EXPECT_EQ(tip.AccessibleName(), L"Scroll up");
  tip.Measure({0, 5000, 0, 5000});
  tip.Arrange({0, 0, 100, 30});
  tip.ClearDirtyFlags(kDirtyAll);
  tip.SetText(L"Scroll up");
  EXPECT_EQ(tip.DirtyFlags(), 0u);
  tip.SetText(L"Scroll down");
  EXPECT_EQ(tip.AccessibleName(), L"Scroll down");
  EXPECT_EQ(tip.Text(), L"Scroll down");
  EXPECT_EQ(tip.DirtyFlags() & kDirtyAll, kDirtyAll);
}

}  // namespace
}  // namespace vx::ui
