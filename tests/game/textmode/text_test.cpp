// Texts for the grid: the lax decoder and the encoder, label markup, the text
// puts and the number formatters.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "game/textmode/painter.h"
#include "game/textmode/text.h"
#include "game/textmode/theme.h"

namespace Vesk {
namespace {

// A lead byte cut short and a stray byte each become one '?', so three bytes of a four-byte
// sequence give three. Continuation bytes aren't checked: C3 41 decodes as (3 << 6) | 1, which is
// U+00C1.
TEST(TextTest, Utf8DecodeIsLax) {
  const struct {
    std::string bytes;
    std::u32string decoded;
  } cases[] = {
      {"\xC3\xA9", U"\u00E9"},
      {"a\xC3", U"a?"},
      {"\x80", U"?"},
      {"\xC3\x41", U"\u00C1"},
      {"\xE2\x82", U"??"},
      {"\xF0\x9F\x98", U"???"},
      {"\xF0\x9F\x98\x80", U"\U0001F600"},
      {"\xF8z", U"?z"},
      {"\xF8\x80\x80\x80", U"????"},
      {"\xE2\x82\xAC!", U"\u20AC!"},
      {"", U""},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf32(c.bytes), c.decoded) << c.bytes;
  // Five bytes but three code points: the width counts cells, not bytes.
  EXPECT_EQ(TextWidth("\xC3\xA9t\xC3\xA9"), 3);
}

TEST(TextTest, Utf32EncodeTakesEveryValue) {
  const struct {
    std::u32string text;
    std::string bytes;
  } cases[] = {
      {U"\U0001F600", "\xF0\x9F\x98\x80"}, {U"A", "A"}, {U"\u00E9", "\xC3\xA9"}, {U"\u20AC", "\xE2\x82\xAC"}, {U"", ""},
      // The first value of each length, and what the lax decoder lets through.
      {U"\u0080", "\xC2\x80"}, {U"\u0800", "\xE0\xA0\x80"}, {U"\U00010000", "\xF0\x90\x80\x80"},
      {std::u32string(1, char32_t{0xD800}), "\xED\xA0\x80"},
      {std::u32string(1, char32_t{0x110000}), "\xF4\x90\x80\x80"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf32ToUtf8(c.text), c.bytes);
}

// Tildes take no width, and the hotkey comes back in lower case as a whole code point. After the
// empty pair in "a~~b~C" the hotkey is b, not C; a tilde with nothing after it gives 0.
TEST(TextTest, MarkupWidthsAndHotkeys) {
  const struct {
    const char* label;
    std::int32_t width;
    std::int32_t hotkey;
  } cases[] = {
      {"~R~esume", 6, U'r'}, {"E~x~it to DOS", 11, U'x'}, {"Ticket ~b~oard", 12, U'b'},
      {"Plain", 5, 0},       {"a~~b~C", 3, U'b'},         {"end~", 3, 0},
      {"~1~st", 3, U'1'},     {"~Z~oom", 4, U'z'},       {"\xC3\xA9t~\xC3\xA9~", 3, 0xE9},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MarkupWidth(c.label), c.width) << c.label;
    EXPECT_EQ(HotkeyOf(c.label), c.hotkey) << c.label;
  }
}

// A classic 20 x 3 grid and a painter over it.
struct Grid {
  // 20 columns times 3 rows is 60 cells. The grid starts out not dirty, which lets tests show that
  // a put wrote nothing.
  Grid() {
    grid.columns = 20;
    grid.rows = 3;
    grid.cells.assign(60, Cell{});
  }
  // The painter points into this struct, so the Grid must outlive it. There is no renderer or
  // image cache: tests read the cells.
  Painter MakePainter() { return Painter(nullptr, &fonts, &theme, nullptr, &grid, {0, 0, 20, 3}, 1.0f, 0, true, false); }
  // The span must lie inside the grid, as the pointer from CellAt is used directly.
  std::u32string Row(std::int32_t row, std::int32_t from, std::int32_t count) {
    std::u32string out;
    for (std::int32_t c = from; c < from + count; ++c) out.push_back(grid.CellAt(c, row)->codePoint);
    return out;
  }
  CellFonts fonts;
  Theme theme = MakeLookTheme(Monitor::Vga, Look::Classic);
  CellGrid grid;
};

const CellStyle kNormal = VgaStyle(7, 1, false);
// Differs from kNormal in both foreground and strong flag, so either one tells which style a cell
// got.
const CellStyle kHot = VgaStyle(14, 1, true);

TEST(TextTest, PutTextReturnsTheNextColumnEvenPastTheGrid) {
  Grid g;
  Painter p = g.MakePainter();
  // An empty text returns its start column and doesn't mark the grid dirty.
  EXPECT_EQ(p.PutText(4, 0, "", kNormal), 4);
  EXPECT_FALSE(g.grid.dirty);
  // The result is the start plus the text's length, 19 + 2, though only the 'a' lands on the
  // 20-column grid.
  EXPECT_EQ(p.PutText(19, 0, "ab", kNormal), 21);
  EXPECT_EQ(g.grid.CellAt(19, 0)->codePoint, U'a');
  EXPECT_EQ(p.PutText(0, 1, "\xC3\xA9t\xC3", kNormal), 3);
  EXPECT_EQ(g.Row(1, 0, 3), U"\u00E9t?");
}

TEST(TextTest, PutMarkupStylesTheHotkey) {
  Grid g;
  Painter p = g.MakePainter();
  EXPECT_EQ(p.PutMarkup(10, 0, "~R~esume", kNormal, kHot), 16);
  EXPECT_EQ(g.Row(0, 10, 6), U"Resume");
  EXPECT_EQ(g.grid.CellAt(10, 0)->flags & CellFlag::Strong, CellFlag::Strong);
  EXPECT_EQ(g.grid.CellAt(11, 0)->flags & CellFlag::Strong, 0);
  // An unclosed tilde highlights through to the end of the label.
  EXPECT_EQ(p.PutMarkup(0, 1, "a~b", kNormal, kHot), 2);
  EXPECT_EQ(g.grid.CellAt(0, 1)->foreground, PackColor(kNormal.foreground));
  EXPECT_EQ(g.grid.CellAt(1, 1)->foreground, PackColor(kHot.foreground));
  // An empty pair switches the highlight on and off again, so y stays normal.
  EXPECT_EQ(p.PutMarkup(0, 2, "x~~y", kNormal, kHot), 2);
  EXPECT_EQ(g.grid.CellAt(1, 2)->foreground, PackColor(kNormal.foreground));
}

// The '#' fill shows that the field's blanks are overwritten and its neighbours aren't. Centring
// two letters in five cells leaves three spare, one on the left and two on the right. Text that is
// too long keeps its start even when right-aligned, and an unknown alignment acts as Left.
TEST(TextTest, PutTextAlignedRewritesTheWholeField) {
  const struct {
    const char* text;
    TextAlign align;
    std::u32string field;
  } cases[] = {
      {"ab", TextAlign::Center, U" ab  "}, {"ab", TextAlign::Right, U"   ab"},    {"ab", TextAlign::Left, U"ab   "},
      {"abcdefg", TextAlign::Right, U"abcde"}, {"", TextAlign::Center, U"     "},
      {"ab", static_cast<TextAlign>(9), U"ab   "},
  };
  for (const auto& c : cases) {
    Grid g;
    Painter p = g.MakePainter();
    p.FillRect({0, 0, 20, 1}, kNormal, U'#');
    p.PutTextAligned(2, 0, 5, c.text, kNormal, c.align);
    // Reads columns 1 to 7: the field at 2 to 6 with one untouched cell on each side.
    EXPECT_EQ(g.Row(0, 1, 7), U"#" + c.field + U"#") << c.text;
  }
  Grid g;
  // A field of zero width writes no cell.
  g.MakePainter().PutTextAligned(0, 0, 0, "ab", kNormal, TextAlign::Left);
  EXPECT_FALSE(g.grid.dirty);
}

TEST(TextTest, PutParagraphDrawsRowsThatFitAndCountsThemAll) {
  Grid g;
  Painter p = g.MakePainter();
  p.FillRect({0, 0, 20, 3}, kNormal, U'#');
  // No two of the words fit in five cells, so four rows are needed; two are drawn, yet the result
  // is 4. Cells after each word keep their '#', unlike in an aligned field.
  EXPECT_EQ(p.PutParagraph({1, 0, 5, 2}, "one two three four", kNormal), 4);
  EXPECT_EQ(g.Row(0, 0, 7), U"#one###");
  EXPECT_EQ(g.Row(1, 0, 7), U"#two###");
  EXPECT_EQ(g.Row(2, 0, 7), U"#######");
  // Wrapped at the rectangle's width exactly: at one cell wider both words fit.
  EXPECT_EQ(p.PutParagraph({10, 0, 4, 2}, "ab cd", kNormal), 2);
  EXPECT_EQ(g.Row(0, 10, 4), U"ab##");
}

TEST(TextTest, NumberAndCaseFormats) {
  EXPECT_EQ(Plural(1, "ticket"), "1 ticket");
  EXPECT_EQ(Plural(0, "ticket"), "0 tickets");
  EXPECT_EQ(Plural(2, "ticket"), "2 tickets");
  const struct {
    std::uint64_t value;
    const char* text;
  } thousands[] = {{0, "0"},
                   {999, "999"},
                   {1000, "1,000"},
                   {123456, "123,456"},
                   {std::numeric_limits<std::uint64_t>::max(), "18,446,744,073,709,551,615"}};
  for (const auto& t : thousands) EXPECT_EQ(FormatThousands(t.value), t.text);
  EXPECT_EQ(Hex2(255), "FF");
  EXPECT_EQ(Hex2(10), "0A");
  EXPECT_EQ(Hex4(0), "0000");
  EXPECT_EQ(Hex4(0xBEEF), "BEEF");
  // Only a to z change: '{', the character right after 'z', and the bytes of longer sequences pass
  // through.
  EXPECT_EQ(ToUpperAscii("abz \xC3\xA9 Q{ \xE2\x82\xAC"), "ABZ \xC3\xA9 Q{ \xE2\x82\xAC");
  // The literal is split because a hex escape takes every hex digit that follows, and 'a' is one.
  EXPECT_EQ(vx::Utf16ToUtf8View(L"\u00E9a"), "\xC3\xA9" "a");
  EXPECT_EQ(vx::Utf8ToUtf16View("\xC3\xA9" "a"), L"\u00E9a");
}

}  // namespace
}  // namespace Vesk
