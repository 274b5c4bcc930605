// Shortcut text: reading chords, writing them and rewriting modifier names.
#include "toolkit/foundation/format/shortcut_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vx::ui::KeyChord;
using vx::ui::ShortcutConvention;

// Checks both directions between shortcut text and chords with tables: text parses to a key number
// and a modifier mask, and a chord is written back as text. A round-trip test then feeds written
// text to the parser, so a change in either direction must keep the two in step. The rest covers
// the rewriting of modifier names inside running text and the small helpers for key names,
// modifier keys, normalizing and replacing. The mask bits below combine with |, so a 7 in the
// tables means all three modifiers.
constexpr std::uint32_t kCtrl = 1, kShift = 2, kAlt = 4;

// Order, case and repeated modifiers do not matter, but there must be exactly one key. Blank text
// succeeds with key 0, which callers must tell apart from nullopt. Function keys count up from
// 112, so "f05" gives 112 + 5 - 1 = 116, and numbers outside 1 to 24 fail. A plus can be separator
// or key: "Ctrl++" is the plus key, "Ctrl+A+" ignores the last plus because A is already the key,
// and "Ctrl+" has no key.
TEST(ParseShortcut, Table) {
  struct Case {
    const wchar_t* text;
    std::optional<KeyChord> chord;
  };
  const Case cases[] = {
      {L"Ctrl+Shift+K", KeyChord{75, kCtrl | kShift}},
      {L"ctrl + shift + k", KeyChord{75, kCtrl | kShift}},
      {L"K+Shift+Control", KeyChord{75, kCtrl | kShift}},
      {L"Ctrl+Ctrl+K", KeyChord{75, kCtrl}},
      {L"Cmd+Option+F5", KeyChord{116, kCtrl | kAlt}},
      {L"command+F24", KeyChord{135, kCtrl}},
      {L"F1x", KeyChord{112, 0}},
      {L"f05", KeyChord{116, 0}},
      {L"F", KeyChord{70, 0}},
      {L"F25", std::nullopt},
      {L"F0", std::nullopt},
      {L"Fx", std::nullopt},
      {L"F99999999999999999999", std::nullopt},
      {L"Ctrl++", KeyChord{187, kCtrl}},
      {L"+", KeyChord{187, 0}},
      {L"Ctrl+Plus", KeyChord{187, kCtrl}},
      {L"Ctrl+A+", KeyChord{65, kCtrl}},
      {L"Ctrl+", std::nullopt},
      {L"Ctrl++A", std::nullopt},
      {L"Ctrl++Shift", std::nullopt},
      {L"A+B", std::nullopt},
      {L"Shift+Alt", std::nullopt},
      {L"", KeyChord{0, 0}},
      {L" \t ", KeyChord{0, 0}},
      {L"numpad7", KeyChord{103, 0}},
      {L"numpad*", KeyChord{106, 0}},
      {L"NumPad .", KeyChord{110, 0}},
      {L"numpadx", std::nullopt},
      {L"mediaplay/pause", KeyChord{179, 0}},
      {L"Alt+Page Up", KeyChord{33, kAlt}},
      {L"Shift+Escape", KeyChord{27, kShift}},
      {L"Shift+Del", KeyChord{46, kShift}},
      {L"Ctrl+7", KeyChord{55, kCtrl}},
      {L"Ctrl+-", KeyChord{189, kCtrl}},
      {L"Ctrl+\\", KeyChord{220, kCtrl}},
      {L"Ctrl+`", KeyChord{192, kCtrl}},
      {L"Ctrl+Hyper", std::nullopt},
      {L"Ctrl+\u00C9", std::nullopt},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(std::wstring(t.text));
    const std::optional<KeyChord> chord = vx::ui::ParseShortcut(t.text);
    // A mismatch ends the whole test here, so past this line both chords are set or both are
    // empty, and one check guards both dereferences.
    ASSERT_EQ(chord.has_value(), t.chord.has_value());
    if (!chord) continue;
    EXPECT_EQ(chord->key, t.chord->key);
    EXPECT_EQ(chord->modifiers, t.chord->modifiers);
  }
}

// Modifiers are written in the fixed order Ctrl, Shift, Alt, whatever names the convention gives
// them. An out-of-range convention such as 7 falls back to the Ctrl and Alt names. Key 0 gives
// empty text even with a modifier held, while a key without any text gives "?". Function keys end
// at 135, which is 135 - 112 + 1 = F24, so 136 is already "?".
TEST(FormatKeyChord, Table) {
  struct Case {
    KeyChord chord;
    ShortcutConvention convention;
    const wchar_t* text;
  };
  const auto kWin = ShortcutConvention::CtrlAlt;
  const auto kMac = ShortcutConvention::CmdOption;
  const Case cases[] = {
      {{33, 7}, kWin, L"Ctrl+Shift+Alt+Page Up"},
      {{33, 7}, kMac, L"Cmd+Shift+Option+Page Up"},
      {{33, 7}, static_cast<ShortcutConvention>(7), L"Ctrl+Shift+Alt+Page Up"},
      {{65, kShift}, kWin, L"Shift+A"},
      {{12, 0}, kWin, L"?"},
      {{0, kCtrl}, kWin, L""},
      {{112, 0}, kWin, L"F1"},
      {{135, kAlt}, kWin, L"Alt+F24"},
      {{136, 0}, kWin, L"?"},
      {{96, 0}, kWin, L"Numpad 0"},
      {{105, kCtrl}, kMac, L"Cmd+Numpad 9"},
      {{106, 0}, kWin, L"Numpad *"},
      {{179, 0}, kWin, L"Media Play/Pause"},
      {{187, kCtrl}, kWin, L"Ctrl++"},
      {{32, 0}, kWin, L"Space"},
      {{55, 0}, kWin, L"7"},
      {{91, 0}, kWin, L"["},  // no name: the character with that code
      {{200, 0}, kWin, L"?"},
      {{31, 0}, kWin, L"?"},
  };
  for (const Case& t : cases) {
    EXPECT_EQ(vx::ui::FormatKeyChord(t.chord, t.convention), t.text) << t.chord.key;
  }
}

// Lists keys whose text is unique enough to read back. Codes such as 12, 31 and 200 are left out
// because they all print as "?". The chord {187, 1} is the delicate one, since its text uses the
// plus both as separator and as key.
TEST(ShortcutText, EveryNamedChordReadsBackFromItsText) {
  const KeyChord chords[] = {{8, 0},   {9, 1},   {13, 2},  {27, 4},  {32, 3},  {33, 5},
                             {34, 6},  {35, 7},  {36, 0},  {37, 1},  {38, 2},  {39, 4},
                             {40, 0},  {46, 1},  {107, 0}, {109, 1}, {110, 2}, {111, 4},
                             {178, 0}, {186, 1}, {188, 2}, {189, 4}, {190, 0}, {191, 1},
                             {219, 2}, {220, 4}, {221, 0}, {222, 1}, {48, 1},  {90, 2},
                             {100, 4}, {123, 7}, {106, 1}, {179, 2}, {187, 1}, {192, 4}};
  for (const KeyChord& chord : chords) {
    const std::wstring text = vx::ui::FormatKeyChord(chord);
    const std::optional<KeyChord> back = vx::ui::ParseShortcut(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(back->key, chord.key) << text;
    EXPECT_EQ(back->modifiers, chord.modifiers) << text;
  }
}

// A modifier name is replaced where a plus follows it, which is why "Search commands" survives.
// The two directions are not mirror images: the Ctrl convention leaves "Control+W" alone, while
// the Cmd convention turns both "Ctrl+" and "Control+" into "Cmd+".
TEST(FormatShortcut, RewritesModifierNames) {
  struct Case {
    const wchar_t* text;
    ShortcutConvention convention;
    const wchar_t* expected;
  };
  const auto kWin = ShortcutConvention::CtrlAlt;
  const auto kMac = ShortcutConvention::CmdOption;
  const Case cases[] = {
      {L"Command+S or Option+X", kWin, L"Ctrl+S or Alt+X"},
      {L"Search commands (Ctrl+Shift+P)", kWin, L"Search commands (Ctrl+Shift+P)"},
      {L"Cmd+Q, Control+W", kWin, L"Ctrl+Q, Control+W"},
      {L"Command+S or Option+X", static_cast<ShortcutConvention>(2), L"Ctrl+S or Alt+X"},
      {L"Search commands (Ctrl+Shift+P)", kMac, L"Search commands (Cmd+Shift+P)"},
      {L"Control+A, Command+B, Alt+C", kMac, L"Cmd+A, Cmd+B, Option+C"},
      {L"ctrl+a", kMac, L"ctrl+a"},  // case-sensitive
  };
  for (const Case& t : cases) {
    EXPECT_EQ(vx::ui::FormatShortcut(t.text, t.convention), t.expected) << t.text;
  }
  EXPECT_EQ(vx::ui::ShortcutPlatform(), ShortcutConvention::CtrlAlt);
}

TEST(ShortcutText, Helpers) {
  EXPECT_STREQ(vx::ui::NamedKeyText(8), L"Backspace");
  EXPECT_STREQ(vx::ui::NamedKeyText(220), L"\\");
  EXPECT_STREQ(vx::ui::NamedKeyText(222), L"'");
  // Letters, digits, numpad digits and function keys have no entry here although FormatKeyChord
  // can write them, so a caller must be ready for null.
  for (const std::uint32_t key : {0u, 65u, 48u, 96u, 112u, 223u}) {
    EXPECT_EQ(vx::ui::NamedKeyText(key), nullptr) << key;
  }
  for (const std::uint32_t key : {16u, 17u, 18u, 160u, 165u}) {
    EXPECT_TRUE(vx::ui::IsChordModifierKey(key)) << key;
  }
  // These sit just outside the two modifier ranges, 16 to 18 and 160 to 165, apart from 91, which
  // lies between them.
  for (const std::uint32_t key : {15u, 19u, 91u, 159u, 166u}) {
    EXPECT_FALSE(vx::ui::IsChordModifierKey(key)) << key;
  }
  // Whitespace goes everywhere, not just at the ends, and that includes tabs and the wide space
  // U+3000.
  EXPECT_EQ(vx::ui::NormalizeShortcutText(L" Ctrl +\tShift+ K\u3000"), L"ctrl+shift+k");
}

// The search resumes behind the inserted text, so replacing "a" with "aa" in "aaa" ends after
// three steps with six letters instead of matching its own output forever. An empty pattern
// changes nothing.
TEST(ReplaceAll, ScansOnAfterEachReplacement) {
  struct Case {
    const wchar_t* text;
    const wchar_t* pattern;
    const wchar_t* replacement;
    const wchar_t* expected;
  };
  const Case cases[] = {
      {L"aaa", L"a", L"aa", L"aaaaaa"},
      {L"abab", L"ab", L"", L""},
      {L"abc", L"", L"x", L"abc"},
      {L"Cmd+Cmd+", L"Cmd+", L"Ctrl+", L"Ctrl+Ctrl+"},
      {L"xyz", L"q", L"r", L"xyz"},
  };
  for (const Case& t : cases) {
    std::wstring text = t.text;
    vx::ui::ReplaceAll(text, t.pattern, t.replacement);
    EXPECT_EQ(text, t.expected) << t.text;
  }
}

}  // namespace
