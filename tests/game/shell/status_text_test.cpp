// The title bar's and status line's pure texts: fitting a text to cells, the
// vi status text parsed back into its parts, the clock and the CRT scanline
// spacing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/shell/status_text.h"
#include "game/textmode/cell_grid.h"
#include "game/textmode/text.h"

namespace Vesk {
namespace {

// The rows show an order of choice: a width of zero or less gives an empty text, a text that fits
// comes back whole, then the last sentence end that fits, then the last blank, then a cut inside a
// word. Only the last two add an ellipsis, and it takes one of the cells: "one two three four" in
// 10 is cut at the blank at index 7 and fills 8 cells.
TEST(ShortenToCells, FitsAtSentenceEndsWordsOrHardCuts) {
  struct Case {
    const char* text;
    std::int32_t width;
    const char* want;
  };
  const Case cases[] = {
      {"abc", 0, ""},
      {"abc", -3, ""},
      {"", 5, ""},
      {"abc", 3, "abc"},
      {"Saved. The firmware runs now.", 10, "Saved."},
      {"Stop! Go on now", 8, "Stop!"},
      {"Why? Because", 6, "Why?"},
      {"Hi. there you are", 12, "Hi."},  // a sentence end wins over a later blank
      {"Hi. Yo. Go on now", 10, "Hi. Yo."},  // the last sentence end that fits
      {"v1.2 is out now", 6, "v1.2\u2026"},  // a full stop inside a word ends no sentence
      {"one two three four", 10, "one two\u2026"},
      {"Ok. Next step", 3, "Ok\u2026"},  // the sentence's blank lies past width - 1
      {"abcdefghij", 4, "abc\u2026"},
      {"ab cdefghij", 4, "ab\u2026"},
      {" abcdefghij", 4, " ab\u2026"},  // a blank at 0 is no cut
      {"abc", 1, "\u2026"},
      {"a. b", 1, "\u2026"},
      {"\u00e9t\u00e9 \u00e9t\u00e9 \u00e9t\u00e9", 9, "\u00e9t\u00e9 \u00e9t\u00e9\u2026"},
  };
  for (const Case& c : cases) {
    // The text is shortened as UTF-32 so that an accented letter counts as one cell; the row with
    // accents has 11 code points but 17 UTF-8 bytes. Converting back lets a failure print readable
    // text.
    EXPECT_EQ(Utf32ToUtf8(ShortenToCells(Utf8ToUtf32(c.text), c.width)), c.want)
        << '"' << c.text << "\" in " << c.width;
  }
}

TEST(ShortenToCells, AHundredCharacterMessageInFortyColumns) {
  const std::u32string sentences =
      U"The card ran 512 ticks. Output 3 did not match. Check the carry flag before the jump in line 12 now.";
  // The blank after "did" is at index 39, the last place a cut can fall in 40 columns: 39
  // characters and the ellipsis fill the width exactly.
  const std::u32string words =
      U"The card ran 512 ticks and output 3 did not match, so check the carry flag before the jump in line 9";
  // The expected cuts depend on exact character positions, so an edit to either literal that
  // changes its length stops the test here.
  ASSERT_EQ(sentences.size(), 100u);
  ASSERT_EQ(words.size(), 100u);
  EXPECT_EQ(ShortenToCells(sentences, 40), U"The card ran 512 ticks.");
  EXPECT_EQ(ShortenToCells(words, 40), U"The card ran 512 ticks and output 3 did\u2026");
  EXPECT_EQ(ShortenToCells(words, 40).size(), 40u);
}

// Two blanks separate the parts, while a single blank stays inside one, as in "VISUAL LINE". What
// follows the mode word may be pending keys, a message or a command line, and a colon opens a
// command only at the start of its part, so "E486: Pattern not found" stays a message.
TEST(DescribeEditorMode, ParsesTheViStatusText) {
  struct Case {
    const wchar_t* text;
    const char* mode;
    const char* pending;
    const char* message;
    // Zero means no command line is open. An open but empty one, "NORMAL  :", differs from plain
    // "NORMAL" only in this field.
    char prompt;
    const char* command;
  };
  const Case cases[] = {
      {L"", "", "", "", 0, ""},
      {L"INSERT", "INSERT", "", "", 0, ""},
      {L"NORMAL  d  :wq", "NORMAL", "d", "", ':', "wq"},
      {L"VISUAL LINE  2d", "VISUAL LINE", "2d", "", 0, ""},
      {L"VISUAL  y", "VISUAL", "y", "", 0, ""},
      {L"NORMAL  /foo bar", "NORMAL", "", "", '/', "foo bar"},
      {L"NORMAL  ?back", "NORMAL", "", "", '?', "back"},
      {L"NORMAL  :", "NORMAL", "", "", ':', ""},
      {L"NORMAL  E486: Pattern not found", "NORMAL", "", "E486: Pattern not found", 0, ""},
      {L"NORMAL  dd  3 fewer lines", "NORMAL", "dd", "3 fewer lines", 0, ""},
      {L"NORMAL  :...abcdefghijklmnopqrstuvwxyz012345", "NORMAL", "", "", ':',
       "...abcdefghijklmnopqrstuvwxyz012345"},
      {L"NORMAL  :s/\u00e9/e", "NORMAL", "", "", ':', "s/\u00e9/e"},
      {L"NORMAL  ", "NORMAL", "", "", 0, ""},  // fewer than three characters after the word
  };
  for (const Case& c : cases) {
    const EditorModeInfo info = DescribeEditorMode(ViKeys::On, c.text);
    const std::string where = vx::Utf16ToUtf8View(c.text);
    EXPECT_EQ(info.modeWord, c.mode) << where;
    EXPECT_EQ(info.pendingKeys, c.pending) << where;
    EXPECT_EQ(info.message, c.message) << where;
    EXPECT_EQ(info.prompt, static_cast<std::uint8_t>(c.prompt)) << where;
    EXPECT_EQ(info.commandText, c.command) << where;
  }
}

TEST(DescribeEditorMode, ViKeysOffGivesNothing) {
  // The same text gives pending "d" and command "wq" in the table above, so the empty fields here
  // come from the key setting alone.
  const EditorModeInfo info = DescribeEditorMode(ViKeys::Off, L"NORMAL  d  :wq");
  EXPECT_EQ(info.modeWord, "");
  EXPECT_EQ(info.pendingKeys, "");
  EXPECT_EQ(info.commandText, "");
  EXPECT_EQ(info.prompt, 0);
}

TEST(ClockText, LocalTimeOrTheFixedCaptureTime) {
  ASSERT_EQ(setenv("TZ", "UTC0", 1), 0);
  // The C library takes up a changed TZ for certain only after tzset, so each setenv is followed
  // by it.
  tzset();
  EXPECT_EQ(ClockText(ClockKind::LocalTime, 0), "00:00");
  EXPECT_EQ(ClockText(ClockKind::LocalTime, 1700000000), "22:13");  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(ClockText(ClockKind::Fixed, 1700000000), "03:47");
  // POSIX counts hours west of Greenwich as positive, so EST5 is UTC-5 and 22:13 becomes 17:13.
  ASSERT_EQ(setenv("TZ", "EST5", 1), 0);
  tzset();
  EXPECT_EQ(ClockText(ClockKind::LocalTime, 1700000000), "17:13");
  // Taking 17 h 13 min from 17:13:20 leaves 00:00:20, and adding 5 min 7 s gives 00:05:27: the
  // hour after midnight reads 00 and the seconds are dropped.
  EXPECT_EQ(ClockText(ClockKind::LocalTime, 1700000000 - 17 * 3600 - 13 * 60 + 5 * 60 + 7), "00:05");
  EXPECT_EQ(ClockText(ClockKind::Fixed, 0), "03:47");
}

TEST(CrtScanlineSpacing, PeriodAndThicknessFollowTheFontPixel) {
  struct Case {
    std::int32_t multiple;
    std::int32_t cellPixelWidth;
    bool nineWide;
    std::int32_t period;
    std::int32_t thickness;
  };
  // The period is twice the multiple and the thickness a quarter of the period, rounded down but
  // at least 1. With a multiple of 0 the rows match the cell width divided by 9 or 8, rounded to
  // nearest and at least 1: 14 / 9 gives 2 and period 4, while 36 / 8 = 4.5 gives 5, period 10 and
  // thickness 2.
  const Case cases[] = {
      {1, 9, true, 2, 1},    {2, 18, true, 4, 1},   {3, 24, false, 6, 1},  {4, 36, true, 8, 2},
      {0, 9, true, 2, 1},    {0, 13, true, 2, 1},   {0, 14, true, 4, 1},   {0, 12, false, 4, 1},
      {0, 4, false, 2, 1},   {0, 3, false, 2, 1},   {0, 36, false, 10, 2}, {0, 60, true, 14, 3},
  };
  for (const Case& c : cases) {
    CellGrid grid;
    grid.fontPixelMultiple = c.multiple;
    grid.cellPixelWidth = c.cellPixelWidth;
    grid.nineWide = c.nineWide;
    const ScanlineSpacing spacing = CrtScanlineSpacing(grid);
    EXPECT_EQ(spacing.period, c.period) << c.multiple << " " << c.cellPixelWidth << " " << c.nineWide;
    EXPECT_EQ(spacing.thickness, c.thickness) << c.multiple << " " << c.cellPixelWidth << " " << c.nineWide;
  }
}

}  // namespace
}  // namespace Vesk
