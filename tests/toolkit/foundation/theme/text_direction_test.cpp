// Text locale, its revision bumps and the right-to-left scan.
#include "toolkit/foundation/theme/text_direction.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/foundation/theme/theme_fixture.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

using TextLocaleTest = testing::ThemeTest;

// Drives the process-wide text locale through SetTextLocale and checks what depends on it: the
// theme revision, the direction queries and the scan of a text. The scan's answer depends on the
// direction set at that moment, so a test sets it before asking. The character tests below need no
// locale and probe the edges of the ranges that the scan tells apart.
TEST_F(TextLocaleTest, RevisionBumpsOnlyOnChange) {
  int calls = 0;
  const int id = AddThemeListener([&] { ++calls; });
  // The counter is process-wide and the fixture's own reset may move it, so the test compares with
  // this starting value.
  const auto start = ThemeRevision();
  SetTextLocale(L"he-IL", TextDirection::RightToLeft);
  EXPECT_TRUE(TextRightToLeft());
  // Repeats the same name and direction, so the total stays at start + 1; below, changing the
  // direction alone or the name alone counts once each.
  SetTextLocale(L"he-IL", TextDirection::RightToLeft);
  EXPECT_EQ(ThemeRevision(), start + 1);
  SetTextLocale(L"he-IL", TextDirection::LeftToRight);
  EXPECT_EQ(ThemeRevision(), start + 2);
  SetTextLocale(L"he", TextDirection::LeftToRight);
  EXPECT_EQ(ThemeRevision(), start + 3);
  EXPECT_EQ(calls, 0);  // listeners are not called
  EXPECT_EQ(TextLocale(), L"he");
  EXPECT_FALSE(TextRightToLeft());
  EXPECT_TRUE(IsOppositeTextDirection(true));
  EXPECT_FALSE(IsOppositeTextDirection(false));
  RemoveThemeListener(id);
}

TEST_F(TextLocaleTest, RightToLeftScan) {
  const struct {
    // Literals are split after an escape such as \x05D0 because the letters a, b and c are hex
    // digits and would be read into it.
    std::wstring text;
    // Under left-to-right the first strong unit decides; under right-to-left one right-to-left
    // unit is enough, even after Latin letters.
    bool under_ltr;
    bool under_rtl;
  } cases[] = {
      {L"", false, false},
      {L"abc\x05D0", false, true},     // Latin, then a Hebrew letter
      {L"\x05D0" L"abc", true, true},
      {L"12, 3.4!", false, false},     // no strong unit
      {L"\x200F" L"abc", true, true},  // right-to-left mark
      {L"\x00D7\x05D0", true, true},   // the multiplication sign is not strong
      {L"\x00D8\x05D0", false, true},
      {L"\xFB1D", true, true},
      {L"\xFF21\xFE70", false, true},
  };
  for (const auto& c : cases) {
    SetTextLocale(L"", TextDirection::LeftToRight);
    EXPECT_EQ(IsRightToLeftText(c.text), c.under_ltr) << c.text.size();
    SetTextLocale(L"ar", TextDirection::RightToLeft);
    EXPECT_EQ(IsRightToLeftText(c.text), c.under_rtl) << c.text.size();
  }
}

// Pairs sit on both sides of a range edge: 0x058F is in neither class, 0x0590 is right-to-left. No
// unit here is in both classes.
TEST_F(TextLocaleTest, CharacterClassBounds) {
  const struct {
    // Kept as a number so that a failure prints the code in hex rather than a character.
    unsigned unit;
    bool rtl;
    bool strong_ltr;
  } cases[] = {
      {0x0040, false, false}, {0x0041, false, true},  {0x005B, false, false}, {0x00C0, false, true},
      {0x00D7, false, false}, {0x00D8, false, true},  {0x00F7, false, false}, {0x024F, false, true},
      {0x036F, false, false}, {0x0370, false, true},  {0x052F, false, true},  {0x0530, false, false},
      {0x058F, false, false}, {0x0590, true, false},  {0x08FF, true, false},  {0x0900, false, false},
      {0x1E00, false, true},  {0x1FFF, false, true},  {0x2000, false, false}, {0x303F, false, false},
      {0x3040, false, true},  {0x30FF, false, true},  {0x3100, false, false}, {0x3400, false, true},
      {0x9FFF, false, true},  {0xA000, false, false}, {0xF900, false, true},  {0xFAFF, false, true},
      {0x200F, true, false},  {0x200E, false, false}, {0xAC00, false, true},  {0xD7B0, false, false},
      {0xFB1C, false, false}, {0xFDFF, true, false},  {0xFEFF, true, false},  {0xFF5A, false, true},
      {0xFF5B, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsRightToLeftChar(static_cast<wchar_t>(c.unit)), c.rtl) << std::hex << c.unit;
    EXPECT_EQ(IsStrongLeftToRightChar(static_cast<wchar_t>(c.unit)), c.strong_ltr) << std::hex << c.unit;
  }
}

}  // namespace
}  // namespace vx::ui
