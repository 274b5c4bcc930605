// Tests of text measurement and trimming: the bounded cache, the ellipsis
// cut, the painter's measure and trim caches and the window-less measurer,
// with the built-in monospace face (600 of 1000 units per character).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/dwrite/dwrite.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/bounded_cache.h"
#include "tests/toolkit/painter/mono_theme_fixture.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

struct IntHash {
  std::size_t operator()(int v) const { return static_cast<std::size_t>(v); }
};

TEST(BoundedInsertionCache, EvictsTheOldestInsertionEvenAfterAHit) {
  BoundedInsertionCache<int, int, IntHash> cache;
  for (int i = 0; i < 2048; ++i) cache.Insert(i, i * 2);
  ASSERT_NE(cache.Find(0), nullptr);  // a hit does not protect it
  cache.Insert(2048, 1);
  EXPECT_EQ(cache.Size(), 2048u);
  EXPECT_EQ(cache.Find(0), nullptr);
  ASSERT_NE(cache.Find(1), nullptr);
  EXPECT_EQ(*cache.Find(1), 2);
  cache.Insert(2049, 1);
  EXPECT_EQ(cache.Find(1), nullptr);
  EXPECT_NE(cache.Find(2), nullptr);

  // A key inserted again keeps its value and its one place in the order.
  BoundedInsertionCache<int, int, IntHash> three(3);
  three.Insert(1, 10);
  three.Insert(2, 20);
  EXPECT_EQ(three.Insert(1, 99), 10);
  for (int key = 3; key <= 6; ++key) three.Insert(key, key);
  EXPECT_EQ(three.Size(), 3u);
  EXPECT_EQ(three.Find(3), nullptr);
  EXPECT_NE(three.Find(6), nullptr);

  // Clearing forgets the order too: the next eviction takes the oldest new key.
  three.Clear();
  for (int key = 7; key <= 10; ++key) three.Insert(key, key);
  EXPECT_EQ(three.Size(), 3u);
  EXPECT_EQ(three.Find(7), nullptr);
  EXPECT_NE(three.Find(8), nullptr);
}

TEST(TextLayoutKey, SignedZeroWidthsAreOneKey) {
  TextLayoutKey a{.text = L"abc", .width = 0.0f};
  TextLayoutKey b{.text = L"abc", .width = -0.0f};
  EXPECT_TRUE(a == b);
  EXPECT_EQ(TextLayoutKeyHash{}(a), TextLayoutKeyHash{}(b));
  b.paragraph = 1;
  EXPECT_FALSE(a == b);
  EXPECT_NE(TextLayoutKeyHash{}(a), TextLayoutKeyHash{}(b));
  // The value of the formula, worked out apart: FNV-1a 64 of the text, then
  // each field's FNV-1a 64 folded in with the golden-ratio step.
  const TextLayoutKey key{
      .text = L"abc", .width = 10, .size_tenths = 120, .bold = 1, .font = 1, .theme_revision = 7};
  EXPECT_EQ(TextLayoutKeyHash{}(key), 0x334a6ca5480ee97cull);
}

// Stops of a text whose every unit is one 10-DIP cluster.
TrimInfo EvenStops(std::wstring_view text, float ellipsis) {
  TrimInfo info;
  for (std::size_t i = 0; i < text.size(); ++i) {
    info.stops.emplace_back(10.0f * static_cast<float>(i + 1), static_cast<std::uint32_t>(i + 1));
  }
  info.width = 10.0f * static_cast<float>(text.size());
  info.ellipsis_width = ellipsis;
  return info;
}

TEST(CutWithEllipsis, Cases) {
  const struct {
    const char* label;
    std::wstring_view text;
    float width;
    std::optional<std::wstring> result;
  } cases[] = {
      {"inside the third word", L"alpha beta gamma", 130, L"alpha beta\u2026"},
      {"fits with the half DIP", L"alpha beta gamma", 159.5f, std::nullopt},
      {"just too narrow", L"alpha beta gamma", 159.4f, L"alpha beta\u2026"},
      {"long word at a cluster", L"abcdefghij", 55, L"abcd\u2026"},
      {"no cluster fits", L"abcdefghij", 15, L"\u2026"},
      {"cut right after spaces", L"ab   cdef", 60, L"ab\u2026"},
      {"cut right before a space keeps the word", L"alpha beta gamma", 115, L"alpha beta\u2026"},
      {"cut in the first word keeps it", L"abcdef ghi", 50, L"abcd\u2026"},
      {"tabs count as spaces", L"ab\tcdef", 55, L"ab\u2026"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CutWithEllipsis(c.text, EvenStops(c.text, 10), c.width), c.result) << c.label;
  }
  EXPECT_EQ(CutWithEllipsis(L"abc", TrimInfo{.stops = {}, .width = 100}, 10), std::nullopt) << "no stops";
  // On a text of its own buffer, so that a read before its first unit shows
  // under the address sanitizer.
  const std::wstring word = L"abcdefghij";
  EXPECT_EQ(CutWithEllipsis(word, EvenStops(word, 10), 15), L"\u2026") << "no cluster fits";
}

class TextMeasure : public MonoThemeTest {
 protected:
  void SetUp() override {
    MonoThemeTest::SetUp();
    ASSERT_TRUE(renderer_.AttachOffscreen(4, 4, 96));
  }
  Size Measure(std::wstring_view text, float size, float width) {
    return renderer_.MeasureText(text, size, FontBold::No, width, 1, FontItalic::No, Renderer::Literal::Yes);
  }
  Renderer renderer_;
};

TEST_F(TextMeasure, RendererMeasuresAndCountsItsCache) {
  const auto before = renderer_.TextCounters();
  EXPECT_EQ(Measure(L"", 10, 100).width, 0.0f);
  EXPECT_EQ(renderer_.TextCounters().measures, before.measures) << "empty text is not a call";

  const Size size = Measure(L"abcd ", 10, 1000);
  EXPECT_NEAR(size.width, 30.0f, 0.01f) << "trailing space included";
  EXPECT_GT(size.height, 10.0f);
  const std::size_t entries = renderer_.TextMeasureEntries();
  EXPECT_EQ(Measure(L"abcd ", 10, 1000).width, size.width);
  EXPECT_EQ(renderer_.TextCounters().measures, before.measures + 2);
  EXPECT_EQ(renderer_.TextCounters().measure_hits, before.measure_hits + 1);
  EXPECT_EQ(renderer_.LifetimeMeasureHits(), 1u);
  EXPECT_EQ(renderer_.TextMeasureEntries(), entries);

  NotifyThemeChanged();  // a new revision misses
  Measure(L"abcd ", 10, 1000);
  EXPECT_EQ(renderer_.TextMeasureEntries(), entries + 1);
  renderer_.SetDpi(144);  // a DPI change empties the measure cache
  EXPECT_EQ(renderer_.TextMeasureEntries(), 0u);
}

// A translation that doubles every text.
std::wstring Doubled(std::wstring_view core) { return std::wstring(core) + std::wstring(core); }

TEST_F(TextMeasure, TranslatesUnlessLiteralOrSwitchedOff) {
  SetLanguage(L"de");
  SetTranslateHook(&Doubled);
  auto measure = [&](std::wstring_view text, Renderer::Literal literal) {
    return renderer_.MeasureText(text, 10, FontBold::No, 1000, 1, FontItalic::No, literal).width;
  };
  EXPECT_NEAR(measure(L"ab", Renderer::Literal::No), 24.0f, 0.01f);
  EXPECT_NEAR(measure(L"cd", Renderer::Literal::Yes), 12.0f, 0.01f);
  renderer_.SetTextTranslation(Renderer::TextTranslationSwitch::Off);
  EXPECT_NEAR(measure(L"ef", Renderer::Literal::No), 12.0f, 0.01f);
  renderer_.SetTextTranslation(Renderer::TextTranslationSwitch::On);
  auto windowless = [](std::wstring_view text, TextTranslation translation) {
    return MeasureText(text, 10, FontBold::No, 1000, 1, translation, FontItalic::No).width;
  };
  EXPECT_NEAR(windowless(L"gh", TextTranslation::Translate), 24.0f, 0.01f);
  EXPECT_NEAR(windowless(L"ij", TextTranslation::Literal), 12.0f, 0.01f);
  // The display form is translated whether or not it is cut; "abcdef" alone
  // would fit in 40.
  auto shown = [&](std::wstring_view text, float width) {
    return renderer_.TrimmedText(text, width, 10, FontBold::No, 1, FontItalic::No, Renderer::Literal::No);
  };
  EXPECT_EQ(shown(L"ab", 1000), L"abab");
  EXPECT_EQ(shown(L"abcdef", 40), L"abcde\u2026");
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
}

TEST_F(TextMeasure, WrapsBelowOneHundredThousandOnly) {
  // 200 units of 600 DIPs each: 120000 DIPs on one line.
  std::wstring text;
  for (int i = 0; i < 100; ++i) text += L"x ";
  const float line = Measure(L"x", 1000, 1000000).height;
  ASSERT_GT(line, 0.0f);
  EXPECT_NEAR(Measure(text, 1000, 100000).height, line, 0.5f);
  EXPECT_GT(Measure(text, 1000, 99999).height, 1.5f * line);
  EXPECT_NEAR(MeasureText(text, 1000, FontBold::No, 100000, 1, TextTranslation::Literal, FontItalic::No).height,
              line, 0.5f);
  EXPECT_GT(MeasureText(text, 1000, FontBold::No, 99999, 1, TextTranslation::Literal, FontItalic::No).height,
            1.5f * line);
}

TEST_F(TextMeasure, WindowlessMeasurerClampsAndKeysWidthsInTenths) {
  TextMeasurer measurer;
  auto measure = [&](std::wstring_view text, float width) {
    return measurer.Measure(text, 10, FontBold::No, width, 1, TextTranslation::Literal, FontItalic::No);
  };
  const Size one_line = measure(L"ab cd", 1000);
  EXPECT_NEAR(one_line.width, 30.0f, 0.01f);
  EXPECT_NEAR(measure(L"ab cd", 0).height, 2 * one_line.height, 0.5f) << "0 measures as 1: a word a line";
  EXPECT_EQ(measurer.MeasureEntries(), 2u);
  measure(L"ab cd", 120.01f);
  measure(L"ab cd", 120.04f);
  EXPECT_EQ(measurer.MeasureEntries(), 3u) << "both widths key as 1200";
  measure(L"ab cd", 5e6f);
  measure(L"ab cd", 1e6f);
  EXPECT_EQ(measurer.MeasureEntries(), 4u) << "5e6 clamps to 1e6";
  measure(L"ab cd", 1);
  EXPECT_EQ(measurer.MeasureEntries(), 4u) << "0 and 1 are one width";
  EXPECT_EQ(measure(L"", 100).width, 0.0f);
  EXPECT_NEAR(measure(L"ab ", 1000).width, 18.0f, 0.01f) << "trailing space included";
  EXPECT_GT(measurer.Measure(L"ab cd", 10, FontBold::Yes, 1000, 1, TextTranslation::Literal, FontItalic::No).width,
            one_line.width + 1)
      << "bold is measured apart";

  NotifyThemeChanged();
  measure(L"ab cd", 1000);
  EXPECT_EQ(measurer.MeasureEntries(), 1u) << "a new theme revision empties the caches";
  EXPECT_NEAR(TextLineHeight(10, FontBold::No, 1, FontItalic::No), one_line.height, 0.01f);

  // Formats follow the weight rule at the size the key stands for.
  const dwrite::TextFormat* small = measurer.GetTextFormat({.size_key = 135, .bold = 0, .font = 1});
  const dwrite::TextFormat* large = measurer.GetTextFormat({.size_key = 136, .bold = 0, .font = 1});
  ASSERT_TRUE(small && large);
  EXPECT_EQ(small->GetFontWeight(), dwrite::FontWeight::Medium);
  EXPECT_EQ(large->GetFontWeight(), dwrite::FontWeight::Regular);
  EXPECT_FLOAT_EQ(small->GetFontSize(), 13.5f);
  // Size 0 takes the theme's size for the font.
  Theme sized = CurrentTheme();
  sized.FontSize = 10;
  sized.FontSizeMono = 20;
  SetTheme(sized);
  EXPECT_NEAR(measurer.Measure(L"ab", 0, FontBold::No, 1000, 1, TextTranslation::Literal, FontItalic::No).width,
              24.0f, 0.01f);
  EXPECT_NEAR(measurer.Measure(L"ab", 0, FontBold::No, 1000, 0, TextTranslation::Literal, FontItalic::No).width,
              12.0f, 0.01f);
  // A theme with another monospace family is measured in it: no format of
  // the old revision is kept.
  Theme unscii = CurrentTheme();
  unscii.MonoFontFamily = L"unscii";
  SetTheme(unscii);
  EXPECT_GT(std::abs(measure(L"ab cd", 1000).width - one_line.width), 1.0f);
}

TEST_F(TextMeasure, TrimTable) {
  // 6 DIPs a character at size 10; the ellipsis takes one cell.
  const struct {
    const char* label;
    std::wstring text;
    float width;
    bool trimmed;
    std::wstring out;
  } cases[] = {
      {"cut inside the third word", L"alpha beta gamma", 80, true, L"alpha beta\u2026"},
      {"long word at a cluster", L"abcdefghijkl", 40, true, L"abcde\u2026"},
      {"ellipsis alone", L"abcdefghijkl", 5, true, L"\u2026"},
      {"fits", L"alpha", 30, false, L"unchanged"},
      {"line feed never trims", L"alpha\nbeta gamma delta", 20, false, L"unchanged"},
      {"no width", L"alpha", 0, false, L"unchanged"},
      {"no text", L"", 50, false, L"unchanged"},
  };
  for (const auto& c : cases) {
    std::wstring out = L"unchanged";
    EXPECT_EQ(renderer_.TrimText(c.text, c.width, 10, FontBold::No, 1, FontItalic::No, &out), c.trimmed)
        << c.label;
    EXPECT_EQ(out, c.out) << c.label;
  }
  const auto before = renderer_.TextCounters();
  std::wstring none;
  EXPECT_FALSE(renderer_.TrimText(L"", 50, 10, FontBold::No, 1, FontItalic::No, &none));
  EXPECT_EQ(renderer_.TextCounters().trims, before.trims) << "no text, nothing measured";
  EXPECT_EQ(renderer_.TrimmedText(L"alpha beta gamma", 80, 10, FontBold::No, 1, FontItalic::No,
                                  Renderer::Literal::Yes),
            L"alpha beta\u2026");
  EXPECT_EQ(renderer_.TextCounters().trims, before.trims + 1);
  EXPECT_EQ(renderer_.TextCounters().trim_hits, before.trim_hits + 1);
  const std::size_t trims = renderer_.TextTrimEntries();
  renderer_.SetDpi(120);
  EXPECT_EQ(renderer_.TextTrimEntries(), trims) << "the trim cache outlives DPI changes";

  TrimInfo info;
  ASSERT_TRUE(renderer_.TrimTextUncached(L"ab c", 10, FontBold::No, 1, FontItalic::No, &info));
  ASSERT_EQ(info.stops.size(), 4u);
  EXPECT_NEAR(info.stops[3].first, 24.0f, 0.01f);
  EXPECT_EQ(info.stops[3].second, 4u);
  EXPECT_NEAR(info.width, 24.0f, 0.01f);
  EXPECT_NEAR(info.ellipsis_width, 6.0f, 0.01f);
  // A letter with a combining mark is one cluster of two units.
  ASSERT_TRUE(renderer_.TrimTextUncached(L"e\u0301x", 10, FontBold::No, 1, FontItalic::No, &info));
  ASSERT_EQ(info.stops.size(), 2u);
  EXPECT_EQ(info.stops[0].second, 2u);
  EXPECT_EQ(info.stops[1].second, 3u);
}

TEST_F(TextMeasure, TrimKeysTakeTheThemeSizeWeightAndFont) {
  auto trim = [&](float size, FontBold bold, FontId font) {
    std::wstring out;
    renderer_.TrimText(L"abcdefghijkl", 66, size, bold, font, FontItalic::No, &out);
    return out;
  };
  const auto before = renderer_.TextCounters();
  trim(0, FontBold::No, 1);
  trim(CurrentTheme().FontSizeMono, FontBold::No, 1);
  EXPECT_EQ(renderer_.TextCounters().trim_hits, before.trim_hits + 1) << "size 0 is the theme's size";
  // Bold cells are a little wider than 6 DIPs: one cluster fewer fits.
  EXPECT_EQ(trim(10, FontBold::No, 1), L"abcdefghij\u2026");
  EXPECT_EQ(trim(10, FontBold::Yes, 1), L"abcdefghi\u2026");
  // Italic is a key of its own, even where its cells are as wide.
  const auto upright = renderer_.TextCounters();
  std::wstring italic;
  renderer_.TrimText(L"abcdefghijkl", 66, 10, FontBold::No, 1, FontItalic::Yes, &italic);
  EXPECT_EQ(renderer_.TextCounters().trim_hits, upright.trim_hits);
  // Font 0 in another family is cut at its own clusters.
  Theme theme = CurrentTheme();
  theme.UiFontFamily = L"unscii";
  SetTheme(theme);
  EXPECT_NE(trim(10, FontBold::No, 1), trim(10, FontBold::No, 0));
}

}  // namespace
}  // namespace vx::ui
