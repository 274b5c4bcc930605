// Caret stops in UTF-16 text: character classes, code-point steps, word
// stops, double-click ranges and trimming.
#include "toolkit/controls/text_boundaries.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace vx::ui {
namespace {

// "a", U+1F600 as a surrogate pair, "b".
const std::wstring kPairText = std::wstring(L"a") + wchar_t(0xD83D) + wchar_t(0xDE00) + L"b";

// One call on text starting at index from and the index it must return. Indices count UTF-16
// units, so a surrogate pair takes up two.
struct StepCase {
  std::wstring text;
  std::size_t from;
  std::size_t expected;
};

TEST(TextBoundaries, CharacterClasses) {
  // Failures print the unit as a number because half a surrogate pair has no readable form.
  for (wchar_t unit : {L'_', L'a', L'Z', L'0', L'9', wchar_t(0x00E9)}) EXPECT_TRUE(IsWordChar(unit)) << int(unit);
  for (wchar_t unit : {L'-', L'.', L' ', L'\t', L'\n', wchar_t(0xD83D), wchar_t(0xDE00)})
    EXPECT_FALSE(IsWordChar(unit)) << int(unit);
  EXPECT_TRUE(IsSpaceOrTab(L' '));
  EXPECT_TRUE(IsSpaceOrTab(L'\t'));
  // Line breaks and the no-break space U+00A0 stay outside this class.
  for (wchar_t unit : {L'\n', L'\r', wchar_t(0x00A0)}) EXPECT_FALSE(IsSpaceOrTab(unit)) << int(unit);
  // These checks sit on the range edges: high halves run from D800 to DBFF, low halves from DC00
  // to DFFF.
  EXPECT_TRUE(IsHighSurrogate(wchar_t(0xD800)));
  EXPECT_TRUE(IsHighSurrogate(wchar_t(0xDBFF)));
  EXPECT_FALSE(IsHighSurrogate(wchar_t(0xDC00)));
  EXPECT_TRUE(IsLowSurrogate(wchar_t(0xDC00)));
  EXPECT_TRUE(IsLowSurrogate(wchar_t(0xDFFF)));
  EXPECT_FALSE(IsLowSurrogate(wchar_t(0xE000)));
}

TEST(TextBoundaries, NextCodePointIndex) {
  const std::wstring high_last = std::wstring(L"a") + wchar_t(0xD83D);
  const std::wstring high_then_letter = std::wstring(1, wchar_t(0xD83D)) + L"x";
  const std::wstring low_then_high = std::wstring(1, wchar_t(0xDE00)) + wchar_t(0xD83D) + L"x";
  const std::wstring letter_then_low = std::wstring(L"a") + wchar_t(0xDE00);
  // A start past the end gives the length, so "ab" from 9 gives 2. In kPairText the pair fills
  // units 1 and 2: from 1 the step lands on 3, and from 2, inside the pair, it also ends at 3. An
  // unpaired half is a step of one unit.
  const std::vector<StepCase> cases = {
      {L"", 0, 0},           {L"", 5, 0},           {L"ab", 9, 2},          {kPairText, 0, 1},
      {kPairText, 1, 3},     {kPairText, 2, 3},     {kPairText, 3, 4},      {high_last, 1, 2},
      {high_then_letter, 0, 1}, {low_then_high, 0, 1}, {letter_then_low, 0, 1},
  };
  for (const StepCase& c : cases) EXPECT_EQ(NextCodePointIndex(c.text, c.from), c.expected) << c.from;
  // A view that ends between the two halves of a pair ends the step there.
  EXPECT_EQ(NextCodePointIndex(std::wstring_view(kPairText).substr(0, 2), 1), 2u);
}

TEST(TextBoundaries, PreviousCodePointIndex) {
  const std::wstring a_pair = kPairText.substr(0, 3);
  const std::wstring lone_low = std::wstring(L"a") + wchar_t(0xDE00);
  // From 2, between the halves, the step back ends at the pair's start, 1. A start past the end is
  // clamped first: "ab" from 10 counts as 2 and gives 1.
  const std::vector<StepCase> cases = {
      {a_pair, 3, 1}, {a_pair, 2, 1}, {a_pair, 1, 0}, {a_pair, 0, 0}, {L"ab", 10, 1}, {lone_low, 2, 1},
  };
  for (const StepCase& c : cases) EXPECT_EQ(PreviousCodePointIndex(c.text, c.from), c.expected) << c.from;
}

TEST(TextBoundaries, NextWordStop) {
  // In "foo, bar" the stops are 3, after the word, then 5, after the comma and its blank, then 8.
  // Blanks are crossed as one run, dashes one at a time, and a line break at the start holds the
  // caret in place.
  const std::vector<StepCase> cases = {
      {L"foo, bar", 0, 3}, {L"foo, bar", 3, 5}, {L"foo, bar", 4, 5}, {L"foo, bar", 5, 8},
      {L"foo, bar", 8, 8}, {L"a\nb", 1, 1},     {L"a  \tb", 1, 4},   {L"x", 7, 1},
      {L"a--b", 1, 2},
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ(NextWordStop(c.text, c.from), c.expected) << c.from;
    EXPECT_EQ(NextWordBoundary(c.text, c.from), c.expected) << c.from;
  }
}

TEST(TextBoundaries, PreviousWordStop) {
  // Going back skips blanks first, then a word or one punctuation mark: 5 passes the blank and the
  // comma to reach 3. A line break ends the skip, so "a\n  b" from 4 stops at 2.
  const std::vector<StepCase> cases = {
      {L"foo, bar", 8, 5}, {L"foo, bar", 5, 3}, {L"foo, bar", 3, 0}, {L"a\n  b", 4, 2},
      {L"   ", 3, 0},      {L"ab", 0, 0},       {L"ab", 9, 0},
  };
  for (const StepCase& c : cases) {
    EXPECT_EQ(PreviousWordStop(c.text, c.from), c.expected) << c.from;
    EXPECT_EQ(PreviousWordBoundary(c.text, c.from), c.expected) << c.from;
  }
}

TEST(TextBoundaries, WordRangeAt) {
  struct Case {
    std::wstring text;
    std::size_t at;
    std::pair<std::size_t, std::size_t> expected;
  };
  // Ranges exclude their end. An index just past a word picks that word, so 5 in "hello world"
  // gives 0 to 5. Between words the blanks and dashes form one range, while a line break after
  // another one stands alone.
  const std::vector<Case> cases = {
      {L"hello world", 5, {0, 5}}, {L"hello world", 11, {6, 11}}, {L"hello world", 7, {6, 11}},
      {L"a -- b", 2, {1, 5}},      {L"x\n\ny", 1, {0, 1}},        {L"", 0, {0, 0}},
      {L"x\n\ny", 2, {2, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(WordRangeAt(c.text, c.at), c.expected) << c.at;
}

TEST(TextBoundaries, TrimWhitespace) {
  const std::vector<std::pair<std::wstring, std::wstring>> cases = {
      {L" \t\n ", L""}, {L"", L""}, {L"  a b \n", L"a b"}, {L"x", L"x"},
  };
  // The pair is copied because trimming edits its argument in place and the table is const.
  for (auto [input, expected] : cases) {
    TrimWhitespace(input);
    EXPECT_EQ(input, expected);
  }
}

}  // namespace
}  // namespace vx::ui
