// Tests of word wrapping with the built-in monospace face: 6 DIPs a
// character at size 10.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dwrite/dwrite.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "tests/toolkit/painter/mono_theme_fixture.h"
#include "toolkit/painter/text_wrap.h"

namespace vx::ui {
namespace {

using Lines = std::vector<std::wstring>;

class TextWrap : public MonoThemeTest {
 protected:
  const WrapFont mono_{.size = 10, .bold = FontBold::No, .font = 1};
};

TEST_F(TextWrap, Cases) {
  const struct {
    const char* label;
    std::wstring text;
    float width;
    Lines lines;
  } cases[] = {
      {"empty", L"", 100, {}},
      {"both words fit", L"a b", 18, {L"a b"}},
      {"one word a line", L"a b", 12, {L"a", L"b"}},
      {"doubled line feed", L"a\n\nb", 100, {L"a", L"", L"b"}},
      {"trailing line feed", L"a\n", 100, {L"a"}},
      {"leading line feed", L"\na", 100, {L"", L"a"}},
      {"spaces only", L"   ", 100, {L""}},
      {"runs of whitespace join with one space", L"ab \t  cd", 100, {L"ab cd"}},
      {"leading spaces vanish", L"  ab", 100, {L"ab"}},
      {"a tab joins with a space", L"ab\tcd", 100, {L"ab cd"}},
      {"ideographs break between them", L"x \u4E00\u4E8C\u4E09", 18, {L"x \u4E00", L"\u4E8C\u4E09"}},
      {"break after the hyphen", L"well-known", 36, {L"well-", L"known"}},
      {"break after a solidus", L"and/or", 24, {L"and/", L"or"}},
      {"a solidus breaks before the line is full", L"ab/cdef", 30, {L"ab/", L"cdef"}},
      {"hyphen then space", L"ab- cd", 18, {L"ab-", L"cd"}},
      {"long word split", L"abcdefgh", 18, {L"abc", L"def", L"gh"}},
      {"long word then more words", L"abcdefg hi", 30, {L"abcde", L"fg hi"}},
      {"a unit wider than the line", L"abc", 1, {L"a", L"b", L"c"}},
      {"carriage return is a character", L"a\rb", 100, {L"a\rb"}},
      {"no width keeps line feeds", L"a b\nc", 0, {L"a b\nc"}},
      {"negative width", L"a b", -5, {L"a b"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapText(c.text, c.width, mono_), c.lines) << c.label;
  }
}

TEST_F(TextWrap, MeasuresTheGivenTextInTheGivenWeight) {
  // Five cells of 6 DIPs fill 30 exactly; bold glyphs are a little wider.
  const WrapFont bold{.size = 10, .bold = FontBold::Yes, .font = 1};
  EXPECT_EQ(WrapText(L"ab cd", 30, mono_), (Lines{L"ab cd"}));
  EXPECT_EQ(WrapText(L"ab cd", 30, bold), (Lines{L"ab", L"cd"}));
  // The text is already translated: a translation that doubles every text is
  // not applied again when measuring.
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + std::wstring(core); });
  const Lines lines = WrapText(L"ab cd", 30, mono_);
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
  EXPECT_EQ(lines, (Lines{L"ab cd"}));
}

TEST_F(TextWrap, LongWordKeepsSurrogatePairsWhole) {
  const std::wstring face{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)};
  const std::wstring text = L"a" + face + L"b";
  EXPECT_EQ(WrapText(text, 1, mono_), (Lines{L"a", face, L"b"}));
  EXPECT_EQ(WrapText(L"abc", 1, mono_), (Lines{L"a", L"b", L"c"})) << "plain text unchanged";
}

TEST(WrapRules, Predicates) {
  const struct {
    wchar_t previous;
    wchar_t next;
    bool can_break;
  } cases[] = {
      {0x4E2D, 0x6587, true},    // two ideographs
      {0x4E2D, 0x3001, false},   // an ideograph before an ideographic comma
      {0x4E2D, 0x3002, false},   // ... and a full stop
      {0x300C, 0x4E2D, false},   // an opening bracket stays with what follows
      {0x4E2D, 0x300C, true},    // a break may come before it
      {L'a', L'b', false},       // no ideograph
      {L'a', 0x4E2D, true},
      {0x4E2D, L'.', false},
      {L'(', 0x4E2D, false},     // an ASCII opening parenthesis stays with what follows
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CanBreakBetween(c.previous, c.next), c.can_break)
        << std::hex << static_cast<int>(c.previous) << " " << static_cast<int>(c.next);
  }
  EXPECT_TRUE(IsIdeographic(0x2E80));
  EXPECT_TRUE(IsIdeographic(0xFFEF));
  EXPECT_FALSE(IsIdeographic(0x2E7F));
  EXPECT_FALSE(IsIdeographic(0xFFF0));
  EXPECT_TRUE(IsNoBreakBefore(0x0025));
  EXPECT_FALSE(IsNoBreakBefore(0x300C));
  EXPECT_TRUE(IsNoBreakAfter(0x007B));
  EXPECT_TRUE(IsBreakAfterMark(0x2014));
  EXPECT_FALSE(IsBreakAfterMark(L'_'));
  EXPECT_TRUE(IsWrapSpace(L'\t'));
  EXPECT_FALSE(IsWrapSpace(L'\r'));
}

}  // namespace
}  // namespace vx::ui
