// Word wrap: lines and words, the first-fit and balanced wraps with their
// penalties and fallbacks, and each message of the self-check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/textmode/text.h"
#include "game/textmode/wrap.h"

namespace Vesk {
namespace {

using Rows = std::vector<std::string>;

TEST(WrapTest, SplitLinesKeepsEmptyLines) {
  EXPECT_EQ(SplitLines(""), std::vector<std::u32string>{U""});
  EXPECT_EQ(SplitLines("a\n"), (std::vector<std::u32string>{U"a", U""}));
  EXPECT_EQ(SplitLines("\n\n"), (std::vector<std::u32string>{U"", U"", U""}));
  EXPECT_EQ(SplitLines("a\r\nb"), (std::vector<std::u32string>{U"a\r", U"b"}));
}

TEST(WrapTest, SplitAndJoinKeepTheSourceSpacing) {
  const LineWords w = SplitWords(U"  one  two\tx three  ");
  EXPECT_EQ(w.indent, U"  ");
  EXPECT_EQ(w.words, (std::vector<std::u32string>{U"one", U"two\tx", U"three"}));
  EXPECT_EQ(w.gaps, (std::vector<std::u32string>{U"  ", U" "}));
  EXPECT_EQ(JoinWords(w, 0, 2), U"  one  two\tx");
  EXPECT_EQ(JoinWords(w, 1, 3), U"two\tx three");
  EXPECT_TRUE(SplitWords(U"   ").words.empty());
}

TEST(WrapTest, FirstFitRows) {
  const struct {
    const char* text;
    int width;
    Rows rows;
  } cases[] = {
      {"abcdefghijkl xy", 5, {"abcde", "fghij", "kl xy"}},
      {"", 10, {""}},
      {"word\n", 10, {"word", ""}},
      {"    ", 10, {""}},
      {"one two   ", 7, {"one two"}},
      {"    ab cd", 7, {"    ab", "cd"}},
      {"ab  cd ef", 6, {"ab  cd", "ef"}},
      {"ab  cd", 3, {"ab", "cd"}},
      {"abc", 0, {"a", "b", "c"}},
      {"ab", -4, {"a", "b"}},
      {"x abcdefg", 3, {"x", "abc", "def", "g"}},
      // A long word is cut with the indent before it, and after a full row alone.
      {"     abcdefg", 3, {"   ", "  a", "bcd", "efg"}},
      {"ab cdefghij k", 4, {"ab", "cdef", "ghij", "k"}},
      {"\xC3\xA9\xC3\xA9 \xC3\xA9", 4, {"\xC3\xA9\xC3\xA9 \xC3\xA9"}},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapParagraph(c.text, c.width), c.rows) << c.text << " @" << c.width;
}

TEST(WrapTest, BalancedRows) {
  const struct {
    const char* text;
    int width;
    Rows rows;
  } cases[] = {
      {"one two three four", 14, {"one two", "three four"}},
      // A lone last word is avoided.
      {"aaaa bbbb cccc d", 14, {"aaaa bbbb", "cccc d"}},
      // A break before a number costs 100: "aaa bbb" / "12 cc" would cost 9
      // without it, so "aaa" / "bbb 12 cc" at 49 wins.
      {"aaa bbb 12 cc", 10, {"aaa", "bbb 12 cc"}},
      {"aaa bbb x2 cc", 10, {"aaa bbb", "x2 cc"}},
      {"aaa bbb 9z cc", 10, {"aaa", "bbb 9z cc"}},
      // Free cells cost their square: 3 and 3 cost 9 + 9, less than 1 and 5
      // at 1 + 25; counted plainly the two would tie at 6.
      {"abcde a abc a abcd", 8, {"abcde", "a abc", "a abcd"}},
      // A row ending on "of" costs 100 as well; "Of" does not.
      {"aaa bb of ccc dd", 10, {"aaa bb", "of ccc dd"}},
      {"aaa bb Of ccc dd", 10, {"aaa bb Of", "ccc dd"}},
      // Two layouts cost 9 each ("a bb" / "cc d ee" the other): the earlier
      // rows take as many words as the tie allows.
      {"a bb cc d ee ffff g", 7, {"a bb cc", "d ee", "ffff g"}},
      // Too few words, one row, or a word wider than the width: first-fit.
      {"aaaa bbbb", 4, {"aaaa", "bbbb"}},
      {"a b c", 10, {"a b c"}},
      {"ab abcdefgh c d", 4, {"ab", "abcd", "efgh", "c d"}},
      {"  xx yy zz ww", 8, {"  xx yy", "zz ww"}},
      {"one\n\ntwo three four five", 10, {"one", "", "two three", "four five"}},
  };
  for (const auto& c : cases) {
    const Rows rows = WrapLines(c.text, c.width);
    EXPECT_EQ(rows, c.rows) << c.text << " @" << c.width;
    EXPECT_EQ(rows.size(), WrapParagraph(c.text, c.width).size()) << c.text;
    EXPECT_TRUE(CheckWrapLayout(c.text, c.width, nullptr)) << c.text;
  }
}

TEST(WrapTest, BalancingFallsBackToFirstFitBeyondTheTableBound) {
  // 2,999 one-letter words at width 3 make 1,500 rows: the tables would need
  // 1,501 x 3,000 entries each, so the first-fit rows come back unchanged,
  // with their lone last word, which the self-check then reports.
  std::string text = "a";
  for (int i = 1; i < 2999; ++i) text += " a";
  const Rows rows = WrapLines(text, 3);
  EXPECT_EQ(rows, WrapParagraph(text, 3));
  ASSERT_EQ(rows.size(), 1500u);
  EXPECT_EQ(rows.back(), "a");
  std::string message = "unchanged";
  EXPECT_FALSE(CheckWrapLayout(text, 3, &message));
  EXPECT_EQ(message, "a lone last word at width 3: a");
  EXPECT_FALSE(CheckWrapLayout(text, 3, nullptr));
  // Every line is checked, not only the first.
  EXPECT_FALSE(CheckWrapLayout("ok\n" + text, 3, nullptr));
}

TEST(WrapTest, CheckWrapRowsNamesTheFirstBrokenRule) {
  const std::u32string line = U"aaa bbb ccc dd";
  const Rows firstFit = {"aaa bbb", "ccc dd"};
  const struct {
    int width;
    Rows balanced;
    const char* message;
  } cases[] = {
      {7, {"aaa", "bbb", "ccc dd"}, "rows 3 for 2"},
      {7, {"aaa bbb", "ccc ee"}, "the words differ"},
      {7, {"aaa bbb", "ccc"}, "the words differ"},
      {-7, {"aaa bbb", "ccc dd"}, "a row is wider than -7"},
      {7, {"aaa bbb ccc", "dd"}, "a row is wider than 7"},
      {10, {"aaa bbb ccc", "dd"}, "a row is wider than 10"},
      {11, {"aaa bbb ccc", "dd"}, "a lone last word at width 11: dd"},
  };
  for (const auto& c : cases) {
    std::string message;
    EXPECT_FALSE(CheckWrapRows(line, c.width, c.balanced, firstFit, &message));
    EXPECT_EQ(message, c.message);
    EXPECT_FALSE(CheckWrapRows(line, c.width, c.balanced, firstFit, nullptr));
  }
  // The indent counts with the first word: with it wider than the width no
  // lone last word is reported.
  EXPECT_TRUE(CheckWrapLayout("    abc de fg", 5, nullptr));
  std::string untouched = "kept";
  EXPECT_TRUE(CheckWrapRows(line, 7, firstFit, firstFit, &untouched));
  EXPECT_EQ(untouched, "kept");
  // The lone-last-word rule is for three words or more on two rows or more.
  const Rows two = {"ab", "cd"};
  EXPECT_TRUE(CheckWrapRows(U"ab cd", 5, two, two, nullptr));
  EXPECT_TRUE(CheckWrapRows(U"ab cd ef", 5, {}, {}, nullptr));
}

TEST(WrapTest, SelfCheckPassesTheBalancedWrapAtEveryWidth) {
  const char* text =
      "Test 3 of 8 failed: the card sent 12 bytes where the ticket expected 14, so the host saw a short frame.\n"
      "  Check the length byte of the reply.";
  for (int width = 0; width <= 100; ++width) {
    std::string message;
    EXPECT_TRUE(CheckWrapLayout(text, width, &message)) << width << ": " << message;
  }
}

}  // namespace
}  // namespace Vesk
