// The Credits overlay: the box grows with wrapped values, a long value moves
// the next section by all its rows but shows four, the modern look's box is
// one row shorter, and the ways to close it.
#include "game/screens/credits.h"

#include <gtest/gtest.h>

#include "game/screen/virtual_keys.h"
#include "tests/game/screens/screens_fixture.h"

namespace Vesk::testing {
namespace {

// Five words of 26 letters: five rows at 30 columns.
constexpr char kFiveRows[] =
    "aaaaaaaaaaaaaaaaaaaaaaaaa1 aaaaaaaaaaaaaaaaaaaaaaaaa2 aaaaaaaaaaaaaaaaaaaaaaaaa3 "
    "aaaaaaaaaaaaaaaaaaaaaaaaa4 aaaaaaaaaaaaaaaaaaaaaaaaa5";
constexpr CreditSection kSections[] = {{"Long", kFiveRows}, {"Short", "One row."}};

class CreditsTest : public ScreensFixture {
 protected:
  void UseModernLook() {
    theme = MakeLookTheme(Monitor::Vga, Look::Modern);
    grid.look = Look::Modern;
    grid.cellHeight = 19.8f;
    grid.rowPixelHeight = 19.8f;
  }
};

TEST_F(CreditsTest, ALongValueMovesTheNextSectionByAllItsRowsButShowsFour) {
  struct Case {
    bool modern;
    std::int32_t height;  // 12 + 5 + 1 + 2 note rows, one less in the modern look
    std::int32_t rows;    // an area in which one row more or less moves the top
  };
  for (const Case& c : {Case{false, 20, 30}, Case{true, 19, 31}}) {
    Resize(80, c.rows);
    if (c.modern) UseModernLook();
    Credits credits(shell.get(), kSections);
    credits.Enter();
    Paint(credits);
    const std::int32_t top = (c.rows - c.height) / 2;
    const std::int32_t inner = top + 1;
    EXPECT_EQ(FindRow("TAVRIN VESK 0.7.0 DEMO"), inner + 1) << c.modern;
    EXPECT_EQ(Cells(12, inner + 1, 22), "TAVRIN VESK 0.7.0 DEMO");
    EXPECT_EQ(Cells(12, inner + 3, 4), "Long");
    EXPECT_EQ(Cells(38, inner + 6, 26), "aaaaaaaaaaaaaaaaaaaaaaaaa4");
    EXPECT_EQ(FindRow("aaaaaaaaaaaaaaaaaaaaaaaaa5"), -1);
    EXPECT_EQ(Cells(12, inner + 8, 5), "Short");
    EXPECT_EQ(Cells(38, inner + 8, 8), "One row.");
    // R = inner + 9; the note on R + 1 and R + 2; Close on R + 2 + 4.
    EXPECT_EQ(Cells(12, inner + 10, 16), "License notices ");
    ASSERT_EQ(credits.form().Items().size(), 1u);
    EXPECT_EQ(credits.form().Items()[0].rect.y, inner + 15);
    EXPECT_EQ(credits.form().Items()[0].rect.x, 10 + (60 - 9) / 2);
    EXPECT_EQ(credits.form().Items()[0].rect.width, 9);
    EXPECT_TRUE(credits.form().Items()[0].isDefault);
    EXPECT_EQ(credits.form().focusedId, credits.form().Items()[0].id);
    // The modern look writes box titles in title case.
    EXPECT_NE(Row(top).find(c.modern ? "Credits" : "CREDITS"), std::string::npos) << c.modern;
    // The name line in the emphasis style, the headings in the label style.
    EXPECT_EQ(grid.CellAt(12, inner + 1)->foreground, PackColor(theme.dialog.emphasis.foreground));
    EXPECT_EQ(grid.CellAt(12, inner + 3)->foreground, PackColor(theme.dialog.label.foreground));
    // The licence note wraps at 56 columns.
    EXPECT_EQ(Cells(12, inner + 10, 54), "License notices are in THIRD_PARTY_LICENSES.txt beside");
  }
}

TEST_F(CreditsTest, AValueOf30ColumnsTakesOneRow) {
  static constexpr CreditSection kEdge[] = {{"Edge", "aaaaaaaaaaaaaa bbbbbbbbbbbbbbb"}, {"Next", "x"}};
  Credits credits(shell.get(), kEdge);
  Paint(credits);
  const std::int32_t next = FindRow("Next");
  ASSERT_GE(next, 0);
  EXPECT_EQ(next, FindRow("Edge") + 1);
}

TEST_F(CreditsTest, TheStatusLineSaysCreditsAndEscCloses) {
  Credits credits(shell.get(), GameCredits());
  StatusInfo status;
  credits.DescribeStatus(status);
  EXPECT_TRUE(status.filled);
  EXPECT_EQ(status.title, "CREDITS");
  ASSERT_EQ(status.hints.size(), 1u);
  EXPECT_EQ(status.hints[0].keyText, "Esc");
  EXPECT_EQ(status.hints[0].label, "Close");
  EXPECT_STREQ(credits.Name(), "credits");
}

TEST_F(CreditsTest, TheGameCreditsNameNoOneAndPointAtTheLicences) {
  ASSERT_EQ(GameCredits().size(), 5u);
  const char* headings[] = {"Design and programming", "Published by", "Music and sound", "Fonts", "Built with"};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_STREQ(GameCredits()[i].heading, headings[i]) << i;
  EXPECT_STREQ(GameCredits()[1].value, "Quellmark Games");
  EXPECT_STREQ(GameCredits()[2].value, "Written in Sonel and synthesized live by Tavrin while you play.");
  EXPECT_STREQ(GameCredits()[3].value, "Unscii (public domain) and JetBrains Mono (OFL).");
  EXPECT_STREQ(GameCredits()[4].value, "VXI and Tavrin.");
  shell->PushScreen(MakeCredits(*shell));
  Paint(*shell->TopScreen());
  EXPECT_GE(FindRow("THIRD_PARTY_LICENSES.txt"), 0);
}

TEST_F(CreditsTest, EnterSpaceEscAndAClickOnCloseCloseWithSoundThree) {
  for (int way = 0; way < 5; ++way) {
    sounds.clear();
    Credits credits(shell.get(), GameCredits());
    credits.Enter();
    Paint(credits);
    const CellRect close = credits.form().Items()[0].rect;
    if (way == 0) credits.OnKey(Key(Vk::Enter));
    if (way == 1) credits.OnKey(Key(Vk::Space));
    if (way == 2) credits.OnKey(Key(Vk::Escape));
    if (way == 3) {
      credits.OnPointerDown(At(close.x + 2, close.y), PointerButton::Primary, 1);
      credits.OnPointerUp(At(close.x + 2, close.y), PointerButton::Primary);
    }
    if (way == 4) credits.OnPointerDown(At(1, 1), PointerButton::Secondary, 1);
    EXPECT_TRUE(credits.done) << way;
    EXPECT_EQ(sounds, std::vector<InterfaceSound>{InterfaceSound::Back}) << way;
  }
}

TEST_F(CreditsTest, OtherKeysLeaveItOpen) {
  Credits credits(shell.get(), GameCredits());
  credits.Enter();
  Paint(credits);
  EXPECT_TRUE(credits.OnKey(Key(Vk::Down)));
  EXPECT_FALSE(credits.done);
  EXPECT_TRUE(sounds.empty());
}

}  // namespace
}  // namespace Vesk::testing
