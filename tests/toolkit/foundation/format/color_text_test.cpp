// Hexadecimal colour text and the colour-tag table.
#include "toolkit/foundation/format/color_text.h"
#include "toolkit/foundation/translation/translation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Checks the conversion between colour text and float colours in both directions, and the table of
// colour tags built on the same values. Expected colours are written as bytes or as colour text
// and turned into floats, then compared channel by channel for exact equality. The last test
// changes the process-wide language and translation hook, and puts both back before it ends.
struct Bytes {
  unsigned r, g, b, a;
};

// The comparisons allow no tolerance, so the parser has to produce the same float as byte /
// 255.0f.
vx::Color FromBytes(Bytes v) {
  return {.r = v.r / 255.0f, .g = v.g / 255.0f, .b = v.b / 255.0f, .a = v.a / 255.0f};
}

void ExpectColor(const vx::Color& actual, const vx::Color& expected) {
  EXPECT_EQ(actual.r, expected.r);
  EXPECT_EQ(actual.g, expected.g);
  EXPECT_EQ(actual.b, expected.b);
  EXPECT_EQ(actual.a, expected.a);
}

TEST(ParseHexColor, Forms) {
  struct Case {
    const wchar_t* text;
    Bytes bytes;
  };
  // In the short forms each digit is doubled: F80 becomes FF 88 00, that is 255, 136, 0, and a
  // fourth digit C becomes CC, or 204. Without alpha digits the colour is opaque.
  const Case cases[] = {
      {L"#F80", {255, 136, 0, 255}},
      {L"  f80  ", {255, 136, 0, 255}},
      {L"\tF80\n", {255, 136, 0, 255}},
      {L"#F80C", {255, 136, 0, 204}},
      {L"#1a2B3c", {0x1A, 0x2B, 0x3C, 255}},
      {L"1A2B3C4D", {0x1A, 0x2B, 0x3C, 0x4D}},
      {L"#00000000", {0, 0, 0, 0}},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::wstring(t.text));
    vx::Color out;
    ASSERT_TRUE(vx::ui::ParseHexColor(t.text, out));
    ExpectColor(out, FromBytes(t.bytes));
  }
}

TEST(ParseHexColor, FailuresLeaveTheOutputUntouched) {
  // Only 3, 4, 6 or 8 digits are accepted, after at most one "#". The no-break space at the end of
  // the last text is not trimmed as a blank, so that text fails as well.
  const wchar_t* const cases[] = {L"#12345", L"#12345G", L"#", L"", L"   ", L"##F80",
                                  L"F 80",   L"#F80C0",  L"0x123", L"#F80\u00A0"};
  // Four different values, so a parser that wrote even one channel before it failed would be
  // noticed.
  const vx::Color sentinel{.r = 0.25f, .g = 0.5f, .b = 0.75f, .a = 0.125f};
  for (const wchar_t* text : cases) {
    SCOPED_TRACE(std::wstring(text));
    vx::Color out = sentinel;
    EXPECT_FALSE(vx::ui::ParseHexColor(text, out));
    ExpectColor(out, sentinel);
  }
}

TEST(FormatHexColor, Table) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    vx::Color color;
    const wchar_t* text;
  };
  // Channels are clamped and then rounded: 0.5 × 255 = 127.5 is written as 80 (128), -0.5 as 00
  // and 1.5 as FF. A NaN channel comes out as FF. The alpha pair is left out when alpha is 1 or
  // more.
  const Case cases[] = {
      {{1, 136 / 255.0f, 0, 1}, L"#FF8800"},
      {{1, 136 / 255.0f, 0, 2}, L"#FF8800"},  // alpha above 1 counts as opaque
      {{0, 0, 0, 0.5f}, L"#00000080"},
      {{-0.5f, 1.5f, 0, 1}, L"#00FF00"},
      {{nan, 0, 0, 1}, L"#FF0000"},
      {{0, 0, 0, nan}, L"#000000FF"},  // a NaN alpha is not "1 or more"
      {{0.2f, 0.4f, 0.6f, 0}, L"#33669900"},
  };
  for (const Case& t : cases) EXPECT_EQ(vx::ui::FormatHexColor(t.color), t.text);
}

TEST(HexColor, EveryByteSurvivesParseThenFormat) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (unsigned b = 0; b < 256; ++b) {
    // The high four bits choose the first digit and the low four the second, so 0xA7 gives "A7".
    const std::wstring pair{static_cast<wchar_t>(kDigits[b >> 4]), static_cast<wchar_t>(kDigits[b & 15])};
    // The byte in each channel position, with a non-opaque alpha so that all
    // four pairs are written back.
    const std::wstring texts[] = {L"#" + pair + L"000000", L"#00" + pair + L"0000",
                                  L"#0000" + pair + L"00",
                                  b == 255 ? L"#000000" : L"#000000" + pair};
    // For byte 255 the alpha text has only six digits, because an opaque alpha is not written back
    // and the eight-digit form would not survive the round trip.
    for (const std::wstring& text : texts) {
      vx::Color color;
      ASSERT_TRUE(vx::ui::ParseHexColor(text, color)) << b;
      EXPECT_EQ(vx::ui::FormatHexColor(color), text) << b;
    }
  }
  vx::Color color;
  ASSERT_TRUE(vx::ui::ParseHexColor(L"#a1b2c3ff", color));
  EXPECT_EQ(vx::ui::FormatHexColor(color), L"#A1B2C3");  // an "FF" alpha pair is dropped
}

TEST(ColorTags, TableAndOutOfRangeTags) {
  struct Case {
    vx::ui::ColorTag tag;
    const wchar_t* name;
    const wchar_t* hex;  // the tag colour as colour text
  };
  const Case cases[] = {
      {0, L"None", L"#00000000"},   {1, L"Red", L"#E5484D"},     {2, L"Orange", L"#F76B15"},
      {3, L"Yellow", L"#FFC53D"},   {4, L"Green", L"#46A758"},   {5, L"Teal", L"#00A2C7"},
      {6, L"Blue", L"#3E63DD"},     {7, L"Purple", L"#8E4EC6"},  {8, L"Magenta", L"#D6409F"},
      {9, L"Gray", L"#8D8D8D"},     {10, L"None", L"#00000000"}, {0xFFFFFFFFu, L"None", L"#00000000"},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.tag);
    // Tags run from 0 to 9. The rows for 10 and 0xFFFFFFFF show that anything higher gets the name
    // and the transparent colour of tag 0.
    EXPECT_EQ(vx::ui::IsValidColorTag(t.tag), t.tag <= 9);
    EXPECT_EQ(std::wstring(vx::ui::ColorTagName(t.tag)), t.name);
    vx::Color expected;
    ASSERT_TRUE(vx::ui::ParseHexColor(t.hex, expected));
    ExpectColor(vx::ui::ColorTagColor(t.tag), expected);
    ExpectColor(vx::ui::ColorTagRgba(t.tag), expected);
  }
}

std::wstring Bracketed(std::wstring_view core) { return L"[" + std::wstring(core) + L"]"; }

TEST(ColorTags, LabelsPassThroughTheTranslationHook) {
  EXPECT_EQ(vx::ColorTagLabel(4), L"Green");
  // Saved so that the language can be restored at the end of the test.
  const std::wstring saved = vx::ui::LanguageSetting();
  vx::ui::SetLanguage(L"de");  // English texts are never passed to the hook
  vx::ui::SetTranslateHook(&Bracketed);
  EXPECT_EQ(vx::ColorTagLabel(4), L"[Green]");
  // The out-of-range tag becomes "None" before the hook is called, so the fallback name is
  // translated too.
  EXPECT_EQ(vx::ColorTagLabel(12), L"[None]");
  vx::ui::SetTranslateHook(nullptr);
  vx::ui::SetLanguage(saved);
}

}  // namespace
