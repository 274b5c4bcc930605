// Tests of the font-family registry, the alias and weight rules and the
// painter's text-format cache, with the built-in fonts only.
#include <gtest/gtest.h>

#include <string>

#include "platform/dwrite/dwrite.h"
#include "toolkit/foundation/fonts/font_catalogue.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/font_families.h"
#include "toolkit/painter/renderer.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

// Follows a font id to a family name and on to a text format: a registry hands out ids, aliases
// map requested names to built-in ones, and the renderer keeps one format per key. The fixture
// saves the base theme before each test and installs it again afterwards, because the tests set
// their own UI and monospace families through it. The registry is not reset between tests, and its
// test expects id 2 for its first name, so nothing may be registered earlier in the same process.
class FontFamilies : public ::testing::Test {
 protected:
  void SetUp() override {
    dwrite::SetFontSources(dwrite::FontSources::MemoryOnly);
    saved_ = BaseTheme();
  }
  void TearDown() override { SetTheme(saved_); }
  // Installs the current theme with the given families.
  static void SetFamilies(std::wstring_view ui, std::wstring_view mono) {
    // The theme is copied whole, so the fields other than the two families keep their values.
    Theme theme = BaseTheme();
    theme.UiFontFamily = ui;
    theme.MonoFontFamily = mono;
    SetTheme(theme);
  }
  Theme saved_ = BaseTheme();
};

TEST_F(FontFamilies, RegistryHandsOutStableCaseSensitiveIdsUpToItsLimit) {
  SetFamilies(L"unscii", L"JetBrains Mono");
  EXPECT_EQ(RegisterFontFamily(L""), 0);
  const FontId first = RegisterFontFamily(L"Family A");
  // Ids 0 and 1 stand for the theme's UI and monospace families, so registered names start at 2.
  // The empty name above got 0, which means it falls back to the UI family.
  EXPECT_EQ(first, 2);
  EXPECT_EQ(RegisterFontFamily(L"Family A"), first);
  const FontId lower = RegisterFontFamily(L"family a");
  EXPECT_NE(lower, first);
  EXPECT_EQ(FontFamilyName(lower), L"family a");
  EXPECT_EQ(FontFamilyName(0), L"unscii");
  EXPECT_EQ(FontFamilyName(1), L"JetBrains Mono");
  // An id never handed out names the UI family but still counts as registered.
  EXPECT_EQ(FontFamilyName(513), L"unscii");
  EXPECT_TRUE(IsRegisteredFont(513));
  EXPECT_FALSE(IsRegisteredFont(1));

  // Ids follow the number of names already held: with two registered, the next one gets id 4. The
  // fillers carry that count in their text, so each is new to the registry and can be traced back
  // to its id.
  while (RegisteredFontCount() < MaxRegisteredFonts()) {
    const std::size_t count = RegisteredFontCount();
    EXPECT_EQ(RegisterFontFamily(L"Filler " + std::to_wstring(count)), count + 2);
  }
  // A full registry answers 0, as for an empty name, and its count stays put. Names it already
  // holds are still found under their old ids.
  EXPECT_EQ(RegisterFontFamily(L"One too many"), 0);
  EXPECT_EQ(RegisteredFontCount(), MaxRegisteredFonts());
  EXPECT_EQ(RegisterFontFamily(L"Family A"), first);
  EXPECT_EQ(FontFamilyName(first), L"Family A");
  // Registered when the count was 511, so its id is 511 + 2 = 513, the id that named the UI family
  // before it was handed out.
  EXPECT_EQ(FontFamilyName(513), L"Filler 511");
}

// Only a whole name matches, whatever its case: "unscii 16" comes back unchanged although it
// begins with a known family. A match returns the family's own spelling, so "Unscii" becomes
// "unscii".
TEST(FontAliases, ResolveCaseInsensitivelyAndLeaveOtherNames) {
  const struct {
    std::wstring_view given;
    std::wstring_view resolved;
  } cases[] = {
      {L"PXPLUS IBM VGA 8X16", L"unscii"}, {L"perfect dos vga 437 win", L"unscii"},
      {L"Satoshi", L"Urbanist"},           {L"URBANIST", L"Urbanist"},
      {L"unscii 16", L"unscii 16"},        {L"", L""},
      {L"Unscii", L"unscii"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolveFontFamily(c.given), c.resolved) << std::string(c.given.begin(), c.given.end());
  }
}

// The key is the size in tenths, rounded: 13.46 gives 134.6 and so 135, and 0.04 gives 0. The
// weight looks at the size itself and not at the key, so 13.46 and 13.54 share key 135 but get 500
// and 400. In these rows the change falls just above 13.5, and bold is 700 at each size.
TEST(FontWeights, SizeKeyAndWeightRule) {
  const struct {
    float size;
    std::int32_t key;
    int regular;
  } cases[] = {{14.0f, 140, 400}, {13.46f, 135, 500}, {13.54f, 135, 400},
               {13.5f, 135, 500}, {13.51f, 135, 400}, {0.04f, 0, 500}};
  for (const auto& c : cases) {
    EXPECT_EQ(TextSizeKey(c.size), c.key) << c.size;
    EXPECT_EQ(TextFontWeight(c.size, FontBold::No), c.regular) << c.size;
    EXPECT_EQ(TextFontWeight(c.size, FontBold::Yes), 700) << c.size;
  }
}

// Aliases are resolved before the built-in families are searched, so the DOS font's name ends up
// as the embedded "unscii". An embedded choice still carries a system family as its fallback.
TEST_F(FontFamilies, EmptyThemeFamiliesFallBackAndBuiltInFamiliesUseTheCollection) {
  SetFamilies(L"", L"");
  EXPECT_EQ(ChooseFontFamily(0).family, L"Segoe UI");
  EXPECT_EQ(ChooseFontFamily(1).family, L"Consolas");
  EXPECT_FALSE(ChooseFontFamily(0).embedded);
  SetFamilies(L"Perfect DOS VGA 437 Win", L"JetBrains Mono");
  EXPECT_EQ(ChooseFontFamily(0).family, L"unscii");
  EXPECT_TRUE(ChooseFontFamily(0).embedded);
  EXPECT_TRUE(ChooseFontFamily(1).embedded);
  EXPECT_EQ(ChooseFontFamily(1).fallback, L"Consolas");
  EXPECT_TRUE(HasBuiltInFontFamily(L"PXPLUS IBM VGA 8X16"));
  EXPECT_FALSE(HasBuiltInFontFamily(L""));
  EXPECT_FALSE(HasBuiltInFontFamily(L"unscii 16"));
}

TEST_F(FontFamilies, FormatKeysDifferInEveryField) {
  const TextFormatKey base{.size_key = 135, .bold = 0, .italic = 0, .font = 1, .theme_revision = 7};
  // Five copies of the base key, each changed in one field below, so a field left out of the
  // comparison or the hash shows up as a failure.
  TextFormatKey other[5] = {base, base, base, base, base};
  other[0].size_key = 136;
  other[1].bold = 1;
  other[2].italic = 1;
  other[3].font = 2;
  other[4].theme_revision = 8;
  const TextFormatKeyHash hash;
  for (const TextFormatKey& key : other) {
    EXPECT_FALSE(key == base);
    EXPECT_NE(hash(key), hash(base));
  }
  EXPECT_EQ(hash(base), hash(TextFormatKey(base)));
  // The values of the formulas, worked out apart: FNV-1a 64 of the bytes
  // 41 00 62 00, and the shifted XOR of the five fields' hashes.
  EXPECT_EQ(HashUtf16Text(L"Ab"), 0xad22d88cd6227156ull);
  EXPECT_EQ(hash({.size_key = 135, .bold = 1, .italic = 0, .font = 1, .theme_revision = 7}), 0xd067594b0604cadeull);
}

TEST_F(FontFamilies, RendererCachesFormatsPerSizeKeyAndThemeRevision) {
  SetFamilies(L"unscii", L"JetBrains Mono");
  Renderer renderer;
  EXPECT_EQ(renderer.MonoLineHeight(12), 0.0f);  // no devices yet
  EXPECT_EQ(renderer.MonoCharWidth(12), 0.0f);
  ASSERT_TRUE(renderer.AttachOffscreen(4, 4, 96));

  // Both start at -1, so the later checks show that the call wrote them, the advance included,
  // which is set to 0 for the UI font.
  float height = -1, advance = -1;
  dwrite::TextFormat* small =
      renderer.GetTextFormat(13.46f, FontBold::No, &height, 0, &advance, FontItalic::No);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(small->GetFontWeight(), dwrite::FontWeight::Medium);
  EXPECT_EQ(small->GetWordWrapping(), dwrite::WordWrapping::NoWrap);
  EXPECT_EQ(small->GetFontFamilyName(), L"unscii");
  EXPECT_EQ(small->GetLocaleName(), L"en-us");
  EXPECT_GT(height, 0.0f);
  EXPECT_EQ(advance, 0.0f);  // only the monospace font has a digit advance
  // Same size key: the first request's format, weight included.
  EXPECT_EQ(renderer.GetTextFormat(13.54f, FontBold::No, nullptr, 0, nullptr, FontItalic::No), small);
  dwrite::TextFormat* mono = renderer.GetTextFormat(13.46f, FontBold::No, nullptr, 1, nullptr, FontItalic::No);
  ASSERT_NE(mono, nullptr);
  EXPECT_NE(mono, small) << "the font is part of the key";
  EXPECT_EQ(mono->GetFontFamilyName(), L"JetBrains Mono");
  dwrite::TextFormat* bold = renderer.GetTextFormat(13.46f, FontBold::Yes, nullptr, 0, nullptr, FontItalic::No);
  ASSERT_NE(bold, nullptr);
  EXPECT_NE(bold, small);
  EXPECT_EQ(bold->GetFontWeight(), dwrite::FontWeight::Bold);
  EXPECT_EQ(bold->GetFontStyle(), dwrite::FontStyle::Normal) << "upright unless italic is asked";
  dwrite::TextFormat* italic = renderer.GetTextFormat(13.46f, FontBold::No, nullptr, 0, nullptr, FontItalic::Yes);
  ASSERT_NE(italic, nullptr);
  EXPECT_EQ(italic->GetFontStyle(), dwrite::FontStyle::Italic);

  // Size 0 takes the theme's size for the font.
  dwrite::TextFormat* themed = renderer.GetTextFormat(0, FontBold::No, nullptr, 1, nullptr, FontItalic::No);
  ASSERT_NE(themed, nullptr);
  EXPECT_FLOAT_EQ(themed->GetFontSize(), CurrentTheme().FontSizeMono);
  // The same pointer comes back, so size 0 is replaced by the theme's size before the key is
  // formed and does not get an entry of its own.
  EXPECT_EQ(themed, renderer.GetTextFormat(CurrentTheme().FontSizeMono, FontBold::No, nullptr, 1, nullptr,
                                           FontItalic::No));

  // The built-in monospace face advances 600 of 1000 units per character.
  EXPECT_NEAR(renderer.MonoCharWidth(20), 12.0f, 0.01f);
  EXPECT_GT(renderer.MonoLineHeight(20), 20.0f);
  EXPECT_NEAR(renderer.MonoLineHeight(20), TextLineHeight(20, FontBold::No, 1, FontItalic::No), 0.01f)
      << "the height of \"Mg\" in the monospace font";

  // A theme change makes a new format for the same request.
  NotifyThemeChanged();
  // The families and the size are the same as before, so the theme revision in the key is what
  // sets the two requests apart.
  EXPECT_NE(renderer.GetTextFormat(13.46f, FontBold::No, nullptr, 0, nullptr, FontItalic::No), small);
}

}  // namespace
}  // namespace vx::ui
