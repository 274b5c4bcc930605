// The vi interpreter's Normal and Visual commands, driven key by key through
// HandleViInput on a headless editor: operators and their ranges, the
// register, paste, join, case toggle, numbers, searches, Visual selections,
// counts and the command line.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/code_editor/vi_fixture.h"

namespace vx::ui::testing {
namespace {

using ViKey = CodeEditor::ViKey;
using ViMode = CodeEditor::ViMode;

struct CommandCase {
  const wchar_t* text;
  std::uint64_t cursor;
  const wchar_t* keys;
  const wchar_t* wantText;
  std::uint64_t wantCursor;
  const wchar_t* wantRegister;  // nullptr: not checked
  ViMode wantMode;
};

void RunCases(const CommandCase* cases, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const CommandCase& c = cases[i];
    SCOPED_TRACE(::testing::Message() << "keys " << ::testing::PrintToString(std::wstring(c.keys)) << " on "
                                      << ::testing::PrintToString(std::wstring(c.text)));
    auto editor = MakeViEditor(c.text, c.cursor);
    TypeVi(*editor, c.keys);
    EXPECT_EQ(editor->text, c.wantText);
    EXPECT_EQ(editor->cursor, c.wantCursor);
    if (c.wantRegister) {
      EXPECT_EQ(editor->viState.registerText, c.wantRegister);
    }
    EXPECT_EQ(ModeOf(*editor), c.wantMode);
    if (c.wantMode == ViMode::Normal) {
      EXPECT_EQ(editor->anchor, editor->cursor);
    }
  }
}

TEST(ViCommandTest, OperatorsAndRanges) {
  const CommandCase cases[] = {
      {L"foo bar\nbaz", 4, L"dw", L"foo \nbaz", 3, L"bar", ViMode::Normal},   // keeps the line break
      {L"a\n\nb c", 2, L"dw", L"a\nb c", 2, L"\n", ViMode::Normal},          // from an empty line it goes
      {L"foo  bar", 0, L"cw", L"  bar", 0, L"foo", ViMode::Insert},          // stops at the word's end
      {L"a b c", 0, L"2cw", L" c", 0, L"a b", ViMode::Insert},
      {L"foo  bar", 3, L"cw", L"foobar", 3, L"  ", ViMode::Insert},          // on blanks: as dw
      {L"a  \nb", 1, L"cw", L"a\nb", 1, L"  ", ViMode::Insert},                // blanks before a line break: it stays
      {L"abcd\nef", 2, L"3x", L"ab\nef", 1, L"cd", ViMode::Normal},          // never the line break
      {L"a\xD83D\xDE00" L"b", 3, L"x", L"a\xD83D\xDE00", 1, L"b", ViMode::Normal},  // back over a whole pair
      {L"a\n\nb", 2, L"x", L"a\n\nb", 2, L"", ViMode::Normal},
      {L"a\nb", 2, L"dd", L"a", 0, L"b\n", ViMode::Normal},                  // takes the line feed before
      {L"abc", 1, L"dd", L"", 0, L"abc\n", ViMode::Normal},
      {L"a\nb\nc", 2, L"dd", L"a\nc", 2, L"b\n", ViMode::Normal},
      {L"a\nb\nc\nd", 0, L"2dd", L"c\nd", 0, L"a\nb\n", ViMode::Normal},
      {L"  foo\nbar", 3, L"cc", L"\nbar", 0, L"  foo\n", ViMode::Insert},    // indentation not kept
      {L"  foo\nbar", 3, L"S", L"\nbar", 0, L"  foo\n", ViMode::Insert},
      {L"ab\ncd", 4, L"cc", L"ab\n", 3, L"cd\n", ViMode::Insert},           // a last line without a feed: all of it
      {L"a\n\nb", 2, L"d$", L"a\nb", 2, L"\n", ViMode::Normal},              // joins the next line
      {L"a\n\nb", 2, L"D", L"a\n\nb", 2, L"", ViMode::Normal},
      {L"abc def", 1, L"D", L"a", 0, L"bc def", ViMode::Normal},
      {L"abc def", 1, L"C", L"a", 1, L"bc def", ViMode::Insert},
      {L"abcjd", 0, L"dtj", L"jd", 0, L"abc", ViMode::Normal},
      {L"abcjd", 0, L"fj", L"abcjd", 3, nullptr, ViMode::Normal},
      {L"abu", 0, L"xfu", L"bu", 1, nullptr, ViMode::Normal},                // u as the argument of f: no undo
      {L"a\nb\nc\nd", 0, L"d3G", L"d", 0, L"a\nb\nc\n", ViMode::Normal},
      {L"ab\ncd\nef", 4, L"dk", L"ef", 0, L"ab\ncd\n", ViMode::Normal},         // whole lines from mid-line
      {L"abcd", 2, L"X", L"acd", 1, L"b", ViMode::Normal},
      {L"abcd", 1, L"2s", L"ad", 1, L"bc", ViMode::Insert},
      {L"f(a, b)", 3, L"di(", L"f()", 2, L"a, b", ViMode::Normal},
      {L"f(a, b)", 3, L"ca(", L"f", 1, L"(a, b)", ViMode::Insert},
      {L"one two", 5, L"yiw", L"one two", 4, L"two", ViMode::Normal},
      {L"one\ntwo", 2, L"yy", L"one\ntwo", 0, L"one\n", ViMode::Normal},
      {L"one\ntwo", 2, L"Y", L"one\ntwo", 0, L"one\n", ViMode::Normal},
      {L"abc", 0, L"d ", L"abc", 0, nullptr, ViMode::Normal},                // Space is no motion
      {L"abcd", 0, L"xd.", L"bcd", 0, L"a", ViMode::Normal},                 // "." under an operator is no repeat
      {L"abc", 0, L"dcx", L"bc", 0, L"a", ViMode::Normal},  // a second operator ends the command
      {L"ab cd", 0, L"dcw", L"ab cd", 3, nullptr, ViMode::Normal},           // ... and is not pending after it
      {L"abc", 0, L"d\rl", L"abc", 1, nullptr, ViMode::Normal},              // Enter drops the operator
  };
  RunCases(cases, std::size(cases));
}

TEST(ViCommandTest, ShiftJoinCaseAndPaste) {
  const CommandCase cases[] = {
      {L"\tfoo", 0, L">>", L"    \tfoo", 5, nullptr, ViMode::Normal},
      {L"  foo", 0, L"<<", L"foo", 0, nullptr, ViMode::Normal},
      {L"      foo", 0, L"<<", L"  foo", 2, nullptr, ViMode::Normal},           // one step of four spaces
      {L"a\n  ", 2, L"<<", L"a\n", 2, nullptr, ViMode::Normal},                  // blanks to the text's end
      {L"ab\ncd", 3, L">0", L"ab\n    cd", 7, nullptr, ViMode::Normal},        // an empty range: its one line
      {L"\t  foo", 0, L"<<", L"  foo", 2, nullptr, ViMode::Normal},
      {L"a\n\nb\nc", 0, L"3>>", L"    a\n    \n    b\nc", 4, nullptr, ViMode::Normal},
      {L"a\n\nb", 0, L"Vj>", L"    a\n    \nb", 4, nullptr, ViMode::Normal},
      {L"a\n  b\n c\nd", 0, L"3J", L"a b c\nd", 3, nullptr, ViMode::Normal},
      {L"a\n\t b", 0, L"J", L"a b", 1, nullptr, ViMode::Normal},                  // tabs of the indentation go too
      {L"a\n\nb", 0, L"J", L"a \nb", 1, nullptr, ViMode::Normal},             // a space even before an empty line
      {L"a\nb", 2, L"J", L"a\nb", 2, nullptr, ViMode::Normal},                // last line: nothing
      {L"aB1", 0, L"3~", L"Ab1", 2, nullptr, ViMode::Normal},
      {L"12", 0, L"~", L"12", 1, nullptr, ViMode::Normal},
      {L"abc d", 0, L"vll~", L"ABC d", 0, nullptr, ViMode::Normal},
      {L"ab\ncd\n", 0, L"Vj~", L"AB\nCD\n", 0, nullptr, ViMode::Normal},
      {L"a\nb", 2, L"ddp", L"a\nb\n", 2, L"b\n", ViMode::Normal},               // adds the missing line feed
      {L"a", 0, L"ddp", L"a\n", 0, L"a\n", ViMode::Normal},                      // into an empty text: no line feed first
      {L"one\ntwo", 0, L"yyjP", L"one\none\ntwo", 4, L"one\n", ViMode::Normal},
      {L"one\ntwo", 0, L"yyp", L"one\none\ntwo", 4, L"one\n", ViMode::Normal},
      {L"a\nb\n", 0, L"yyjp", L"a\nb\na\n", 4, L"a\n", ViMode::Normal},        // after a final line feed: no second one
      {L"\nx\ny", 1, L"kyyjp", L"\nx\n\ny", 3, L"\n", ViMode::Normal},        // an empty first line
      {L"ab\n\nc", 0, L"yljp", L"ab\na\nc", 3, L"a", ViMode::Normal},         // empty line: at its start
      {L"abc", 0, L"ylp", L"aabc", 1, L"a", ViMode::Normal},
      {L"abc", 1, L"yl3P", L"abbbbc", 3, L"b", ViMode::Normal},
      {L"abcd", 0, L"vlx", L"acd", 1, L"b", ViMode::Normal},                  // Visual x: at the cursor only
      {L"abcd", 0, L"ylvlp", L"abacd", 2, L"a", ViMode::Visual},              // Visual p stays Visual
      {L"abcd", 1, L"vld", L"ad", 1, L"bc", ViMode::Normal},
      {L"abcd", 1, L"vls", L"ad", 1, L"bc", ViMode::Insert},                   // Visual s: c
      {L"a\nb\nc", 0, L"Vjd", L"c", 0, L"a\nb\n", ViMode::Normal},
      {L"ab\ncd\nef", 1, L"Vjd", L"ef", 0, L"ab\ncd\n", ViMode::Normal},        // whole lines from mid-line
      {L"a\nb", 2, L"Vd", L"a", 0, L"b\n", ViMode::Normal},                    // linewise: the line feed before goes
      {L"a\nb\nc", 2, L"vY", L"a\nb\nc", 2, L"b\n", ViMode::Normal},
      {L"ab\ncd", 1, L"vC", L"\ncd", 0, L"ab\n", ViMode::Insert},              // Visual C: whole lines
      {L"ab\ncd", 1, L"vS", L"\ncd", 0, L"ab\n", ViMode::Insert},              // so are S, D and X
      {L"ab\ncd", 1, L"vD", L"cd", 0, L"ab\n", ViMode::Normal},
      {L"ab\ncd", 1, L"vX", L"cd", 0, L"ab\n", ViMode::Normal},
      {L"a (b c) d", 4, L"vi(d", L"a () d", 3, L"b c", ViMode::Normal},
      {L"abcd", 0, L"vllohd", L"d", 0, L"abc", ViMode::Normal},
      {L"abc", 0, L"2rx", L"xxc", 0, nullptr, ViMode::Normal},
      {L"abc", 1, L"3rx", L"abc", 1, nullptr, ViMode::Normal},                 // not enough characters
      {L"abc", 0, L"r\r", L"abc", 0, nullptr, ViMode::Normal},                 // Enter is not printable
      {L"abc", 0, L"3ix\x1b", L"xabc", 0, nullptr, ViMode::Normal},           // a count before i is ignored
      {L"abc", 10, L"iz\x1b", L"abcz", 3, nullptr, ViMode::Normal},          // a cursor past the text comes back first
      {L"  ab", 3, L"ox\x1b", L"  ab\n  x", 7, nullptr, ViMode::Normal},
      {L"  ab", 3, L"Ox\x1b", L"  x\n  ab", 2, nullptr, ViMode::Normal},
      {L"  ab", 3, L"Ix\x1b", L"  xab", 2, nullptr, ViMode::Normal},
      {L"ab\nc", 0, L"Ax\x1b", L"abx\nc", 2, nullptr, ViMode::Normal},
      {L"a\n\nb", 2, L"ax\x1b", L"a\nx\nb", 2, nullptr, ViMode::Normal},     // "a" on an empty line stays on it
  };
  RunCases(cases, std::size(cases));
}

TEST(ViCommandTest, NumbersAndMotions) {
  const CommandCase cases[] = {
      {L"x -5", 0, L"\xE00D", L"x -4", 3, nullptr, ViMode::Normal},
      {L"007", 0, L"\xE00D", L"8", 0, nullptr, ViMode::Normal},
      {L"9", 0, L"10000\xE00D", L"10009", 4, nullptr, ViMode::Normal},
      {L"a 3", 0, L"5\xE00E", L"a -2", 3, nullptr, ViMode::Normal},
      {L"99999999999999999", 0, L"\xE00D", L"100000000000000000", 17, nullptr, ViMode::Normal},
      // More than 17 digits: left alone rather than cut short.
      {L"123456789012345678", 3, L"\xE00D", L"123456789012345678", 3, nullptr, ViMode::Normal},
      {L"ab\n5", 0, L"\xE00D", L"ab\n5", 0, nullptr, ViMode::Normal},    // only the cursor's line
      {L"0123456789\nab\n0123456789", 9, L"jj", L"0123456789\nab\n0123456789", 23, nullptr, ViMode::Normal},
      {L"0123456789\nab\ncd\n0123456789", 9, L"jwj", L"0123456789\nab\ncd\n0123456789", 17, nullptr, ViMode::Normal},
      {L"0123456789\nab\n0123456789", 9, L"jylj", L"0123456789\nab\n0123456789", 15, nullptr, ViMode::Normal},  // an operator drops the column
      {L"a\nb\nc\n", 0, L"G", L"a\nb\nc\n", 4, nullptr, ViMode::Normal},
      {L"a\nb\nc", 0, L"5G", L"a\nb\nc", 4, nullptr, ViMode::Normal},
      {L"a\nb\nc", 4, L"2gg", L"a\nb\nc", 2, nullptr, ViMode::Normal},
      {L"a\nbc\nd", 3, L"dgg", L"d", 0, L"a\nbc\n", ViMode::Normal},             // gg is linewise
      {L"a\nb\nc", 4, L"gx", L"a\nb\nc", 4, nullptr, ViMode::Normal},
      {L"a,b,c,d", 0, L"f,;;", L"a,b,c,d", 5, nullptr, ViMode::Normal},
      {L"a1b1", 0, L"f1", L"a1b1", 1, nullptr, ViMode::Normal},             // a digit after f is its argument
      {L"a,b,c,d", 0, L"t,;", L"a,b,c,d", 2, nullptr, ViMode::Normal},     // a repeated t moves on
      {L"a,b,c,d", 6, L"F,,", L"a,b,c,d", 5, nullptr, ViMode::Normal},
      {L"a,b,c,d", 6, L"T,;", L"a,b,c,d", 4, nullptr, ViMode::Normal},     // a repeated T moves on
      {L"a,bc,d,e", 2, L"t,,", L"a,bc,d,e", 2, nullptr, ViMode::Normal},   // "," after t: T
      {L"a,b,c", 0, L"f,d;", L"ac", 1, L",b,", ViMode::Normal},              // ";" takes in the character found
      {L"abc", 2, L"$", L"abc", 2, nullptr, ViMode::Normal},
      {L"foo foobar foo", 0, L"*", L"foo foobar foo", 11, nullptr, ViMode::Normal},
      {L"foo foobar foo", 11, L"#", L"foo foobar foo", 0, nullptr, ViMode::Normal},
      {L"foo x foo", 7, L"#", L"foo x foo", 0, nullptr, ViMode::Normal},     // from the word's start
      {L"foo x foo x foo", 6, L"#", L"foo x foo x foo", 0, nullptr, ViMode::Normal},  // backward
      {L"foo foobar x foo", 0, L"*gg/foo\r", L"foo foobar x foo", 4, nullptr, ViMode::Normal},  // "/" drops whole words
      {L"a  b  c", 1, L"*", L"a  b  c", 4, nullptr, ViMode::Normal},         // blanks: no whole-word test
      {L"x foo foo foo", 0, L"/foo\r2n", L"x foo foo foo", 10, nullptr, ViMode::Normal},
      {L"x foo foo foo", 0, L"/foo\rN", L"x foo foo foo", 10, nullptr, ViMode::Normal},
      {L"ab", 0, L"vl", L"ab", 1, nullptr, ViMode::Visual},
      {L"ab", 0, L"vV", L"ab", 0, nullptr, ViMode::VisualLine},
      {L"ab", 0, L"vlv", L"ab", 1, nullptr, ViMode::Normal},
      {L"ab", 0, L"vl\x1b", L"ab", 1, nullptr, ViMode::Normal},
  };
  RunCases(cases, std::size(cases));
}

TEST(ViCommandTest, VisualStartsAtTheCursor) {
  auto editor = MakeViEditor(L"abcd", 2);
  editor->anchor = 0;  // a selection left from outside the interpreter
  TypeVi(*editor, L"vd");
  EXPECT_EQ(editor->text, L"abd");
}

TEST(ViCommandTest, CountsSaturateAndLongPendingCommandsDrop) {
  auto editor = MakeViEditor(L"abcdef");
  TypeVi(*editor, L"12345");
  EXPECT_EQ(editor->viState.count, 10000u);
  EXPECT_EQ(editor->viState.pendingKeys.size(), 5u);
  editor->HandleViInput(ViKey::Escape);
  // 65 pending keys: the next key drops them and starts over, count and all.
  TypeVi(*editor, std::wstring(65, L'1') + L"x");
  EXPECT_EQ(editor->text, L"bcdef");
  EXPECT_TRUE(editor->viState.pendingKeys.empty());
  // 64 pending keys are still kept: their count reaches the next key.
  auto kept = MakeViEditor(L"abcdef");
  TypeVi(*kept, std::wstring(64, L'1') + L"x");
  EXPECT_EQ(kept->text, L"");
  // The operator's count times the motion's also stops at 10000: 2 x 6000
  // lines down deletes 10001 lines of 15000.
  std::wstring lines;
  for (int i = 0; i < 15000; ++i) lines += L"a\n";
  auto many = MakeViEditor(lines);
  TypeVi(*many, L"2d6000j");
  EXPECT_EQ(many->text.size(), 2u * 4999u);
}

TEST(ViCommandTest, ColonLineQuitsOnlyOnQ) {
  auto editor = MakeViEditor(L"abc");
  int quits = 0;
  editor->onQuitCommand = [&] { ++quits; };
  TypeVi(*editor, L":q");
  EXPECT_TRUE(editor->viState.commandLineActive);
  EXPECT_EQ(editor->viState.commandText, L"q");
  EXPECT_EQ(editor->ExecuteViCommand(ViKey::Enter, 12), CodeEditor::ViResult::Quit);
  TypeVi(*editor, L":q\r");
  EXPECT_EQ(quits, 1);
  TypeVi(*editor, L":q \r:Q\r:wq\r");
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(editor->viState.commandLineActive);
  EXPECT_EQ(editor->viState.commandText, L"wq");
  EXPECT_EQ(editor->text, L"abc");
}

TEST(ViCommandTest, CommandLineEditingAndLimit) {
  auto editor = MakeViEditor(L"abc");
  TypeVi(*editor, L":\b\bab\b\tc");
  EXPECT_TRUE(editor->viState.commandLineActive);
  EXPECT_EQ(editor->viState.commandText, L"ac");
  editor->HandleViInput(ViKey::Escape);
  TypeVi(*editor, L":" + std::wstring(4100, L'z'));
  EXPECT_EQ(editor->viState.commandText.size(), 4096u);
  EXPECT_TRUE(editor->viState.pendingKeys.empty());  // command-line keys are not pending keys
}

TEST(ViCommandTest, SearchLines) {
  // An empty "/" line leaves an empty pattern; "n" then does nothing.
  auto editor = MakeViEditor(L"foo x foo x foo", 2);
  TypeVi(*editor, L"/\rn");
  EXPECT_EQ(editor->viState.searchPattern, L"");
  EXPECT_EQ(editor->cursor, 2u);
  // A ":" line turns the direction forward again after "?".
  TypeVi(*editor, L"/foo\r");
  EXPECT_EQ(editor->cursor, 6u);
  EXPECT_EQ(editor->anchor, 6u);
  TypeVi(*editor, L"?\x1b:\x1bn");
  EXPECT_EQ(editor->cursor, 12u);
  TypeVi(*editor, L"?foo\r");
  EXPECT_EQ(editor->cursor, 6u);
  TypeVi(*editor, L"n");
  EXPECT_EQ(editor->cursor, 0u);
}

TEST(ViCommandTest, OpeningASearchLineDropsTheWholeWordRule) {
  auto editor = MakeViEditor(L"foo foobar foo");
  TypeVi(*editor, L"*");  // whole words: the "foo" at 11
  EXPECT_EQ(editor->cursor, 11u);
  TypeVi(*editor, L"?foo\r");  // any "foo" again: the one in "foobar"
  EXPECT_EQ(editor->cursor, 4u);
}

TEST(ViCommandTest, RepeatKeepsTheWholeChangeAfterReplaying) {
  auto editor = MakeViEditor(L"foo  bar  baz");
  TypeVi(*editor, L"cwx\x1bw.w.");
  EXPECT_EQ(editor->text, L"x  x  x");
  EXPECT_EQ(ModeOf(*editor), ViMode::Normal);
}

TEST(ViCommandTest, EditLimit) {
  auto small = MakeViEditor(L"abc");
  EXPECT_FALSE(small->ReplaceRange(2, 9, L"x"));  // a range past the text end
  EXPECT_FALSE(small->ReplaceRange(3, 4, L"x"));  // even one that would not shrink it
  EXPECT_FALSE(small->ReplaceRange(2, 1, L"x"));  // a start past the end
  EXPECT_EQ(small->text, L"abc");
  // A replacement longer than the limit on its own, even for the whole text.
  EXPECT_FALSE(small->ReplaceRange(0, 3, std::wstring(4194304 + 1, L'x')));
  EXPECT_EQ(small->text, L"abc");
  EXPECT_EQ(small->viState.message, L"Edit is too large");
  // At exactly 4,194,304 units nothing may grow the text.
  auto editor = MakeViEditor(std::wstring(4194304, L'a'));
  TypeVi(*editor, L"ix");
  EXPECT_EQ(editor->viState.message, L"Edit is too large");
  EXPECT_EQ(editor->text.size(), 4194304u);
  EXPECT_EQ(ModeOf(*editor), ViMode::Insert);  // the insertion goes on
  EXPECT_FALSE(editor->CanUndo());
  editor->HandleViInput(ViKey::Backspace);  // at 0: nothing, and the message is gone
  EXPECT_EQ(editor->viState.message, L"");
  TypeVi(*editor, L"\x1bx");  // shrinking is allowed
  EXPECT_EQ(editor->text.size(), 4194303u);
  TypeVi(*editor, L"ix");
  EXPECT_EQ(editor->text.size(), 4194304u);
  EXPECT_EQ(editor->viState.message, L"");
  // A text already longer may still take an edit that does not grow it.
  auto longer = MakeViEditor(std::wstring(4194305, L'a'));
  TypeVi(*longer, L"rb");
  EXPECT_EQ(longer->text[0], L'b');
}

TEST(ViCommandTest, PasteTooLargeDoesNothing) {
  auto editor = MakeViEditor(std::wstring(500, L'a'));
  TypeVi(*editor, L"y$");
  EXPECT_EQ(editor->viState.registerText.size(), 500u);
  TypeVi(*editor, L"10000p");
  EXPECT_EQ(editor->text.size(), 500u);
  EXPECT_EQ(editor->viState.message, L"");  // not even tried
}

// An empty register pastes nothing, marked by lines or not, even where a
// line paste would first add the missing final line feed.
TEST(ViCommandTest, AnEmptyRegisterPastesNothing) {
  for (const bool linewise : {false, true}) {
    for (const wchar_t* keys : {L"p", L"P", L"3p"}) {
      SCOPED_TRACE(::testing::Message() << (linewise ? "lines " : "characters ")
                                        << ::testing::PrintToString(std::wstring(keys)));
      auto editor = MakeViEditor(L"ab\ncd", 4);
      editor->viState.registerText.clear();
      editor->viState.registerLinewise = linewise ? 1 : 0;
      TypeVi(*editor, keys);
      EXPECT_EQ(editor->text, L"ab\ncd");
      EXPECT_EQ(editor->cursor, 4u);
      EXPECT_TRUE(editor->undoStack.empty());
    }
  }
}

TEST(ViCommandTest, UndoIgnoresItsCountAndEachCommandIsOneStep) {
  auto editor = MakeViEditor(L"abcdef");
  TypeVi(*editor, L"xx2u");
  EXPECT_EQ(editor->text, L"bcdef");
  TypeVi(*editor, L"x");  // the count went with the undo
  EXPECT_EQ(editor->text, L"cdef");
  auto joined = MakeViEditor(L"a\nb\nc");
  TypeVi(*joined, L"3J");  // two joins, one change
  EXPECT_EQ(joined->text, L"a b c");
  TypeVi(*joined, L"u");
  EXPECT_EQ(joined->text, L"a\nb\nc");
}

TEST(ViCommandTest, UndoAndRedoKeepTheMode) {
  auto editor = MakeViEditor(L"abc");
  TypeVi(*editor, L"x");
  EXPECT_EQ(editor->text, L"bc");
  TypeVi(*editor, L"vu");
  EXPECT_EQ(editor->text, L"abc");
  EXPECT_EQ(ModeOf(*editor), ViMode::Visual);
  editor->HandleViInput(ViKey::Redo);
  EXPECT_EQ(editor->text, L"bc");
}

TEST(ViCommandTest, EditsNotifyAndMotionsOnlyMove) {
  auto editor = MakeViEditor(L"ab\ncd");
  int text_changes = 0;
  int moves = 0;
  editor->onTextChanged = [&](const std::wstring&) { ++text_changes; };
  editor->onCursorMoved = [&](std::int32_t, std::int32_t) { ++moves; };
  std::uint64_t revision = editor->revision;
  TypeVi(*editor, L"j");
  EXPECT_EQ(text_changes, 0);
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(editor->revision, revision);
  EXPECT_FALSE(editor->modified);
  TypeVi(*editor, L"x");
  EXPECT_EQ(text_changes, 1);
  EXPECT_EQ(editor->revision, revision + 1);
  EXPECT_TRUE(editor->modified);
  EXPECT_EQ(editor->LineText(1), L"d");  // the line index follows the edit
  TypeVi(*editor, L"d0");  // at the line start: an empty range, no edit
  EXPECT_EQ(text_changes, 1);
  EXPECT_EQ(editor->undoStack.size(), 1u);
  auto digits = MakeViEditor(L"12");
  TypeVi(*digits, L"~");  // no letters to toggle: no edit
  EXPECT_FALSE(digits->modified);
  EXPECT_FALSE(digits->CanUndo());
  // A key that changes nothing still brings the cursor into view.
  auto tall = MakeViEditor(std::wstring(30, L'\n'));
  TypeVi(*tall, L"G");
  EXPECT_GT(tall->scrollY, 0);
  // Only a key that edits in Insert mode opens the completion list.
  auto listed = MakeViEditor(L"abc", 3);
  listed->completionProvider = [](std::wstring_view) {
    CompletionItem item;
    item.label = L"abcd";
    return std::vector<CompletionItem>{item};
  };
  TypeVi(*listed, L"A\uE001");
  EXPECT_EQ(listed->completionOpen, 0);
  TypeVi(*listed, L"d");
  EXPECT_EQ(listed->completionOpen, 1);
}

TEST(ViCommandTest, CommittedTextOutsideInsertModeIsKeys) {
  auto editor = MakeViEditor(L"foo bar");
  editor->SetComposition(L"d", 1, 0);
  editor->CommitText(L"dw");
  EXPECT_EQ(editor->text, L"bar");
  EXPECT_FALSE(editor->HasComposition());
  EXPECT_EQ(editor->viState.registerText, L"foo ");
  editor->CommitText(L"ix");  // "i" enters Insert mode; the rest of the commit is typed
  EXPECT_EQ(editor->text, L"xbar");
  editor->CommitText(L"yz");  // in Insert mode: inserted text
  EXPECT_EQ(editor->text, L"xyzbar");
}

TEST(ViCommandTest, OffWhenDisabledOrReadOnly) {
  auto editor = MakeViEditor(L"abc");
  editor->SetReadOnly(true);
  EXPECT_FALSE(editor->HandleViInput(L'x'));
  editor->SetReadOnly(false);
  editor->SetViMode(false);
  EXPECT_FALSE(editor->HandleViInput(L'x'));
  EXPECT_EQ(editor->text, L"abc");
  editor->SetViMode(true);
  EXPECT_TRUE(editor->HandleViInput(L'q'));  // no command, still consumed
}

}  // namespace
}  // namespace vx::ui::testing
