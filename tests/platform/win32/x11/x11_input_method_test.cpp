// The input method's preedit edits as the window layer receives them, and the
// characters a key gives: pure functions, no display needed.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32/x11/x11_input_method.h"

#include <X11/keysym.h>

namespace win32::x11 {
namespace {

// Runs tables of inputs through the preedit and key text functions and compares the strings they
// give. The recurring point is the unit of counting: edits and carets come in whole characters,
// while the text is held in UTF-16 units, where U+1F600 takes two.
TEST(PreeditDraw, EditsCountCharactersAndStayWithinTheText) {
  const std::wstring kFace = L"\xD83D\xDE00";  // one character (U+1F600), two UTF-16 units
  struct Case {
    const char* name;
    std::wstring before;
    // Both count characters and are cut to the text: first 7 in "ab" becomes 2, and -4 with length
    // -1 becomes an insertion at 0.
    int first, length;
    std::wstring inserted, after;
  } cases[] = {
      {"first text", L"", 0, 0, L"ni", L"ni"},
      {"append", L"ni", 2, 0, L"\u597d", L"ni\u597d"},
      {"replace in the middle", L"abcd", 1, 2, L"X", L"aXd"},
      {"delete (no text)", L"abcd", 0, 3, L"", L"d"},
      {"a pair counts as one character", kFace + L"ab", 1, 1, L"Z", kFace + L"Zb"},
      {"replace the pair whole", L"a" + kFace + L"b", 1, 1, L"", L"ab"},
      {"first past the end appends", L"ab", 7, 3, L"c", L"abc"},
      {"negative bounds start at the front", L"ab", -4, -1, L"c", L"cab"},
      {"length past the end stops there", L"abc", 1, 99, L"", L"a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::wstring text = c.before;
    ApplyPreeditDraw(&text, c.first, c.length, c.inserted);
    EXPECT_EQ(text, c.after);
  }
}

TEST(PreeditDraw, TextIsBoundedWithoutSplittingAPair) {
  std::wstring text(kMaxPreeditUnits - 1, L'a');
  // One unit is free but the pair needs two, so it is dropped whole rather than cut to half a
  // pair.
  ApplyPreeditDraw(&text, static_cast<int>(text.size()), 0, L"\xD83D\xDE00");
  EXPECT_EQ(text.size(), kMaxPreeditUnits - 1);
  EXPECT_EQ(text.back(), L'a');
  // Of the ten letters only one still fits, which fills the text exactly to the limit.
  ApplyPreeditDraw(&text, 0, 0, std::wstring(10, L'b'));
  EXPECT_EQ(text.size(), kMaxPreeditUnits);
}

TEST(PreeditDraw, CaretAndWideTextBecomeUtf16Units) {
  const std::wstring text = std::wstring(L"a\xD83D\xDE00") + L"b";
  struct Case {
    // In "a", pair, "b", two characters end after 1 + 2 = 3 units; 9 is cut to the end, 4, and -2
    // to 0.
    int characters, units;
  } cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {9, 4}, {-2, 0}};
  for (const Case& c : cases) EXPECT_EQ(CaretUnits(text, c.characters), c.units) << c.characters;
  // One element holds the whole code point here, so three elements become four units.
  const wchar_t wide[] = {L'a', static_cast<wchar_t>(0x1F600), L'b', 0, L'z'};
  EXPECT_EQ(WidePreeditText(wide, 5), text);  // stops at the terminator
  EXPECT_EQ(WidePreeditText(wide, 1), L"a");
  EXPECT_EQ(WidePreeditText(nullptr, 3), L"");
}

TEST(KeyText, DeleteAndControlKeepOnlyWhatTheWindowLayerExpects) {
  struct Case {
    unsigned long keysym;
    ControlHeld control;
    // Delete's 0x7f is dropped but Backspace's \b stays; with Control held, control codes such as
    // 0x13 stay and a plain "1" is dropped.
    std::wstring given, kept;
  } cases[] = {
      {XK_Delete, ControlHeld::No, L"\x7f", L""},         {XK_KP_Delete, ControlHeld::No, L"\x7f", L""},
      {XK_BackSpace, ControlHeld::No, L"\b", L"\b"},      {XK_e, ControlHeld::No, L"\u00e9", L"\u00e9"},
      {XK_s, ControlHeld::Yes, L"\x13", L"\x13"},         {XK_1, ControlHeld::Yes, L"1", L""},
      {XK_bracketleft, ControlHeld::Yes, L"\x1b", L"\x1b"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyCharacters(c.keysym, c.control, c.given), c.kept) << c.keysym;
}

}  // namespace
}  // namespace win32::x11
