// The vi position routines on plain text: motions with their flags, the
// in-line find, text objects and the literal search.
#include <gtest/gtest.h>

#include <string>

#include "toolkit/code_editor/code_editor.h"

namespace vx::ui {
namespace {

using ViKey = CodeEditor::ViKey;

struct MotionCase {
  const wchar_t* text;
  std::uint64_t from;
  std::uint32_t key;
  std::uint32_t count;
  bool ok;
  std::uint64_t target;
  bool inclusive;
  bool linewise;
};

TEST(ViMotionTest, TargetsAndFlags) {
  const MotionCase cases[] = {
      {L"foo bar\n\nbaz", 4, L'w', 1, true, 9, false, false},     // over the line break and an empty line
      {L"ab", 2, L'w', 1, true, 2, false, false},                 // at the text length: stays
      {L"foo.bar baz", 0, L'w', 2, true, 4, false, false},        // punctuation is its own word
      {L"foo.bar baz", 0, L'W', 1, true, 8, false, false},
      {L"x foo.bar", 9, L'B', 1, true, 2, false, false},
      {L"foo.bar baz", 0, L'E', 1, true, 6, true, false},
      {L"foo.bar", 0, L'e', 1, true, 2, true, false},
      {L"ab\r cd", 0, L'w', 1, true, 4, false, false},           // a carriage return is a blank
      {L"ab\t\tcd", 0, L'w', 1, true, 4, false, false},          // so are tabs
      {L"foo barbaz", 10, L'b', 1, true, 4, false, false},        // back over the whole word
      {L"foo.bar", 7, L'b', 1, true, 4, false, false},            // not past punctuation
      {L"foo bar", 3, L'b', 1, true, 0, false, false},            // to the text's start
      {L"foo bar baz", 11, L'b', 2, true, 4, false, false},       // a count of words back
      {L"ab", 0, L'e', 1, true, 1, true, false},                  // onto the last character
      {L"ab  ", 1, L'e', 1, true, 3, true, false},                // only blanks left: the last unit
      {L"foo bar", 6, L'b', 1, true, 4, false, false},
      {L"a\n\nfoo", 3, L'b', 1, true, 0, false, false},
      {L"ab", 1, L'e', 1, true, 1, true, false},                  // last character: stays, inclusive
      {L"ab cd", 0, L'e', 2, true, 4, true, false},
      {L"abc\n", 1, L'j', 1, true, 1, false, true},               // the final line feed's empty line is no target
      {L"0123456789\nabc", 9, L'j', 1, true, 13, false, true},    // onto a short line: its last character
      {L"0123456789\n\nx", 5, L'j', 1, true, 11, false, true},    // onto an empty line: its start
      {L"ab\ncd\nef", 7, L'k', 5, true, 1, false, true},
      {L"ab\ncd", 0, L'j', 2, true, 3, false, true},              // a count past the last line: the last line
      {L"a\nb\nc\nd", 0, ViKey::HalfPageDown, 3, true, 6, false, true},
      {L"a\nb\nc\nd", 0, ViKey::PageDown, 1, true, 4, false, true},      // two page steps
      {L"a\nb\nc\nd", 6, ViKey::PageUp, 1, true, 2, false, true},
      {L"a\n\nb", 2, L'$', 1, true, 2, true, false},              // empty line: its start
      {L"ab\ncd\nef", 0, L'$', 3, true, 7, true, false},
      {L"ab\ncd", 4, L'h', 5, true, 3, false, false},             // never before the line start
      {L"ab\ncd", 3, L'l', 9, true, 5, false, false},             // at most the line end
      {L"ab\ncd", 0, L'l', 9, true, 2, false, false},             // never onto the next line
      {L"  ab", 3, L'^', 1, true, 2, false, false},
      {L"  ab\nc", 3, L'0', 1, true, 0, false, false},
      {L"ab\nc", 0, ViKey::End, 1, true, 2, false, false},
      {L"x (a[b]) y", 0, L'%', 1, true, 7, true, false},          // first bracket to the right
      {L"(a\n(b)\n)", 7, L'%', 1, true, 0, true, false},          // backward across lines
      {L"((a))", 0, L'%', 1, true, 4, true, false},               // the same bracket nests
      {L"abc\n(x)", 0, L'%', 1, false, 0, false, false},          // none on this line
      {L"a\n\nb\nc\n\nd", 0, L'}', 1, true, 2, false, false},
      {L"a\n\nb\nc\n\nd", 3, L'}', 1, true, 7, false, false},
      {L"a\nb\n", 0, L'}', 1, true, 3, false, false},             // none found: before the final line feed
      {L"a\nb", 0, L'}', 1, true, 3, false, false},               // none and no final line feed: the text's end
      {L"a\n\nb\n\nc", 2, L'}', 1, true, 5, false, false},         // from an empty line: to the next one
      {L"a\n\nb\nc\n\nd", 8, L'{', 1, true, 7, false, false},
      {L"a\n\nb\nc\n\nd", 8, L'{', 2, true, 2, false, false},
      {L"a\n\nb\n\n\nc", 6, L'{', 1, true, 2, false, false},      // from an empty line: past the run of them
      {L"abc", 0, L'q', 1, false, 0, false, false},
  };
  for (const MotionCase& c : cases) {
    CodeEditor::ViMotion motion;
    bool ok = CodeEditor::ApplyViMotion(c.text, c.from, c.key, c.count, 1, motion);
    SCOPED_TRACE(::testing::Message() << "key " << c.key << " from " << c.from);
    EXPECT_EQ(ok, c.ok);
    if (!ok) continue;
    EXPECT_EQ(motion.target, c.target);
    EXPECT_EQ(motion.inclusive, c.inclusive);
    EXPECT_EQ(motion.linewise, c.linewise);
  }
}

// A view onto part of a longer text: the word motions and the first non-blank
// stop at its ends, not at the blanks of the text around it.
TEST(ViMotionTest, MotionsStayInsideTheirView) {
  const std::wstring_view buffer = L"x  ab    y";
  CodeEditor::ViMotion motion;
  ASSERT_TRUE(CodeEditor::ApplyViMotion(buffer.substr(3, 4), 0, L'w', 1, 1, motion));  // "ab  "
  EXPECT_EQ(motion.target, 4u);
  ASSERT_TRUE(CodeEditor::ApplyViMotion(buffer.substr(3, 1), 0, L'w', 1, 1, motion));  // "a" of "ab"
  EXPECT_EQ(motion.target, 1u);
  ASSERT_TRUE(CodeEditor::ApplyViMotion(buffer.substr(1, 4), 2, L'b', 1, 1, motion));  // "  ab"
  EXPECT_EQ(motion.target, 0u);
  EXPECT_EQ(CodeEditor::FirstNonBlankOfLine(buffer.substr(5, 2), 0), 2u);  // "  " before "  y"
}

TEST(ViMotionTest, CharacterClassesAndSteps) {
  // Each class at both ends of its ranges, and the units just outside them.
  const struct {
    std::uint32_t unit;
    std::uint32_t small, big;
  } classes[] = {
      {L'\t', 0, 0}, {L'\n', 0, 0}, {L'\r', 0, 0}, {L' ', 0, 0}, {0x0B, 2, 1}, {L'/', 2, 1},  {L'0', 1, 1},
      {L'9', 1, 1},   {L':', 2, 1},   {L'@', 2, 1},   {L'A', 1, 1}, {L'Z', 1, 1},  {L'[', 2, 1},  {L'`', 2, 1},
      {L'a', 1, 1},   {L'z', 1, 1},   {L'{', 2, 1},   {L'_', 1, 1}, {0x7F, 2, 1},  {0x80, 1, 1},  {0xE9, 1, 1},
  };
  for (const auto& c : classes) {
    EXPECT_EQ(CodeEditor::ViCharClass(c.unit, CodeEditor::ViWordKind::kSmall), c.small) << c.unit;
    EXPECT_EQ(CodeEditor::ViCharClass(c.unit, CodeEditor::ViWordKind::kBig), c.big) << c.unit;
  }
  std::wstring pair = L"a\xD83D\xDE00" L"b";
  EXPECT_EQ(CodeEditor::NextCharIndex(pair, 1), 3u);
  EXPECT_EQ(CodeEditor::PreviousCharIndex(pair, 3), 1u);
  EXPECT_EQ(CodeEditor::StartOfLineNumber(L"a\nb\nc\n", 0), 0u);
  EXPECT_EQ(CodeEditor::StartOfLineNumber(L"a\nb\nc\n", 2), 4u);
  EXPECT_EQ(CodeEditor::StartOfLineNumber(L"a\nb\nc\n", 9), 4u);
}

TEST(ViMotionTest, FindInLine) {
  struct Case {
    std::uint64_t from;
    wchar_t command;
    std::uint32_t count;
    bool ok;
    std::uint64_t target;
  };
  const Case cases[] = {
      {0, L'f', 2, true, 3}, {0, L't', 1, true, 0}, {4, L'F', 1, true, 3},
      {4, L'T', 1, true, 4}, {0, L'f', 3, false, 0}, {4, L'f', 1, false, 0},
  };
  for (const Case& c : cases) {
    std::uint64_t target = 99;
    bool ok = CodeEditor::FindCharInLine(L"a,b,c\n,", c.from, c.command, L',', c.count, target);
    SCOPED_TRACE(::testing::Message() << static_cast<char>(c.command) << " from " << c.from);
    EXPECT_EQ(ok, c.ok);
    if (ok) {
      EXPECT_EQ(target, c.target);
    }
  }
  std::uint64_t target = 99;
  EXPECT_FALSE(CodeEditor::FindCharInLine(L"ab\ncd", 0, L'f', L'\n', 1, target));  // the line's own line feed
}

TEST(ViMotionTest, TextObjects) {
  struct Case {
    const wchar_t* text;
    std::uint64_t at;
    wchar_t key;
    CodeEditor::ViObjectExtent extent;
    bool ok;
    std::uint64_t start;
    std::uint64_t end;
  };
  using E = CodeEditor::ViObjectExtent;
  const Case cases[] = {
      {L"(a (b) c)", 0, L'(', E::kInner, true, 1, 8},       // on the opening bracket
      {L"(a (b) c)", 8, L')', E::kAround, true, 0, 9},      // on the closing bracket
      {L"(a (b) c)", 6, L'(', E::kInner, true, 1, 8},       // a nested pair passed on the way
      {L"(a (b) c)", 4, L'(', E::kInner, true, 4, 5},
      {L"x()", 1, L'(', E::kInner, true, 2, 2},             // empty pair: empty range
      {L"[a\nb]", 3, L'[', E::kInner, true, 1, 4},          // across lines
      {L"ab", 0, L'(', E::kInner, false, 0, 0},             // no enclosing pair
      {L"say \"a\\\"b\" ok", 5, L'"', E::kInner, true, 5, 9},   // an escaped quote does not end it
      {L"say \"a\\\"b\" ok", 5, L'"', E::kAround, true, 4, 10},
      {L"'a' 'b'", 5, L'\'', E::kInner, true, 5, 6},
      {L"'a\n'", 1, L'\'', E::kInner, false, 0, 0},         // only the line of the index counts
      {L"foo  bar\nx", 5, L'w', E::kAround, true, 3, 8},    // last word of a line: blanks before it
      {L"foo  bar", 1, L'w', E::kAround, true, 0, 5},
      {L"foo  bar", 3, L'w', E::kInner, true, 3, 5},        // a run of blanks
      {L"a.b c", 0, L'W', E::kInner, true, 0, 3},
      {L"ab", 2, L'w', E::kInner, false, 0, 0},             // past the text
      {L"ab", 0, L'x', E::kInner, false, 0, 0},
  };
  for (const Case& c : cases) {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool ok = CodeEditor::SelectViTextObject(c.text, c.at, c.key, c.extent, start, end);
    SCOPED_TRACE(::testing::Message() << "object " << static_cast<char>(c.key) << " at " << c.at);
    EXPECT_EQ(ok, c.ok);
    if (!ok) continue;
    EXPECT_EQ(start, c.start);
    EXPECT_EQ(end, c.end);
  }
}

TEST(ViMotionTest, Search) {
  using M = CodeEditor::ViSearchMatch;
  using D = CodeEditor::ViSearchDirection;
  struct Case {
    const wchar_t* text;
    std::uint64_t cursor;
    const wchar_t* pattern;
    M match;
    D direction;
    bool found;
    std::uint64_t at;
  };
  const Case cases[] = {
      {L"abc", 0, L"abc", M::kAny, D::kForward, true, 0},              // only at the cursor: found after wrapping
      {L"foo foobar foo", 0, L"foo", M::kAny, D::kForward, true, 4},
      {L"foo foobar foo", 0, L"foo", M::kWholeWord, D::kForward, true, 11},
      {L"foo foobar", 0, L"foo", M::kWholeWord, D::kForward, true, 0},  // comes back to itself
      {L"foobar xfoo", 0, L"foo", M::kWholeWord, D::kForward, false, 0},
      {L"ab ab", 0, L"ab", M::kAny, D::kBackward, true, 3},             // backward from 0 wraps
      {L"ab ab ab", 6, L"ab", M::kAny, D::kBackward, true, 3},
      {L"abc", 1, L"x", M::kAny, D::kForward, false, 1},
      {L"abc", 1, L"", M::kAny, D::kForward, false, 1},
  };
  for (const Case& c : cases) {
    std::uint64_t at = c.cursor;
    bool found = CodeEditor::ViSearch(c.text, at, c.pattern, c.match, c.direction);
    SCOPED_TRACE(::testing::Message() << "search in " << ::testing::PrintToString(std::wstring(c.text)));
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(at, c.found ? c.at : c.cursor);
  }
}

}  // namespace
}  // namespace vx::ui
