// The specimen card: fixed placement on a full grid, flowing onto pages on
// smaller ones, page keys, and its commands.
#include <gtest/gtest.h>

#include "game/screen/virtual_keys.h"
#include "game/screens/textmode_card.h"
#include "tests/game/screens/screen_fixture.h"

namespace Vesk::testing {
namespace {

constexpr std::uint32_t kPageUp = 0x21, kPageDown = 0x22;

class CardTest : public ScreenFixture {
 protected:
  TextModeCard card{shell.get()};
  bool HasHint(std::string_view key) {
    StatusInfo status;
    card.DescribeStatus(status);
    for (const KeyHint& hint : status.hints) {
      if (hint.keyText == key) return true;
    }
    return false;
  }
};

TEST_F(CardTest, AFullGridShowsEveryPanelAtItsFixedPlace) {
  PaintAt(card, 160, 50);
  const CellRect expected[] = {{2, 2, 58, 24}, {66, 3, 56, 24}, {8, 28, 52, 9}, {64, 30, 34, 10}, {100, 29, 58, 12}};
  for (std::size_t i = 0; i < TextModeCard::kPanelCount; ++i) {
    const auto& p = card.Placements()[i];
    EXPECT_EQ(p.page, 0);
    EXPECT_EQ(std::tuple(p.rect.x, p.rect.y, p.rect.width, p.rect.height),
              std::tuple(expected[i].x, expected[i].y, expected[i].width, expected[i].height))
        << i;
  }
  EXPECT_EQ(card.PageCount(), 1);
  EXPECT_FALSE(HasHint("PgDn"));
  EXPECT_FALSE(card.OnKey({.virtual_key = kPageDown}));
  EXPECT_NE(Text(0, 3, 160).find("VERIFY"), std::string::npos);
  EXPECT_NE(Text(0, 29, 160).find("LINE"), std::string::npos);
  EXPECT_EQ(shell->mainGrid().statusHint, "Hover text and hints appear at the right of the status line.");
}

TEST_F(CardTest, ThePanelsDrawTheirSpecimensAtTheirPlaces) {
  PaintAt(card, 160, 50);
  // Insides: SPEC (3, 3), CARD (9, 29), GLYPHS (65, 31), LINE (101, 30).
  struct Case {
    std::int32_t column, row;
    const char* text;
  };
  for (const Case& c : {Case{37, 9, "Column"}, Case{7, 9, "1-01 Loopback"}, Case{7, 10, "1-02 Framing"},
                        Case{7, 12, "1-04 Loopback"}, Case{10, 31, "a  $00C1  193"},
                        Case{10, 32, "b  $0003    3"},
                        // Single, double and single frames; across single, double, double;
                        // down single, single, double.
                        Case{67, 33, "\u2500"}, Case{70, 32, "\u2502"}, Case{77, 33, "\u2550"},
                        Case{80, 32, "\u2502"}, Case{87, 33, "\u2550"}, Case{90, 32, "\u2551"},
                        Case{74, 38, " C:\\>VESK "}, Case{102, 37, "TIMER"}, Case{112, 37, "T0 T0 T0"},
                        Case{112, 35, "Test 3 of 8: FAIL"}, Case{136, 31, "9F FAIL"},
                        Case{102, 39, "Logo"},
                        Case{112, 39, "\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588 "}}) {
    EXPECT_EQ(Text(c.column, c.row, TextWidth(c.text)), c.text) << c.column << "," << c.row;
  }
  StatusInfo status;
  card.DescribeStatus(status);
  ASSERT_EQ(status.menu.size(), 2u);
  EXPECT_EQ(std::tuple(status.menu[0].label, status.menu[0].virtualKey, status.menu[0].modifiers),
            std::tuple(std::string("~B~oard"), std::uint32_t{'B'}, std::uint32_t{KeyMod::Alt}));
  EXPECT_EQ(std::tuple(status.menu[1].label, status.menu[1].virtualKey), std::tuple(std::string("2-03 Sync Hunt"), 0u));
}

TEST_F(CardTest, SpecAndVerifyStandSideBySideFrom119Columns) {
  PaintAt(card, 119, 40);
  EXPECT_EQ(card.Placements()[1].rect.x, 63);
  EXPECT_EQ(card.Placements()[1].rect.y, 1);
  PaintAt(card, 118, 40);
  EXPECT_EQ(card.Placements()[1].rect.x, 2);
  EXPECT_EQ(card.Placements()[1].rect.y, 19);
  EXPECT_EQ(card.Placements()[1].page, 0);
  PaintAt(card, 118, 30);  // no room below SPEC: VERIFY opens page 2
  EXPECT_EQ(card.Placements()[1].page, 1);
  EXPECT_EQ(card.Placements()[1].rect.y, 1);
  EXPECT_GE(card.PageCount(), 2);
  EXPECT_TRUE(HasHint("PgDn"));
}

TEST_F(CardTest, PagesWrapAndPageNineClamps) {
  PaintAt(card, 100, 30);
  const std::int32_t pages = card.PageCount();
  ASSERT_GE(pages, 2);
  EXPECT_TRUE(card.OnKey({.virtual_key = kPageUp}));
  EXPECT_EQ(card.Page(), pages - 1);
  EXPECT_TRUE(card.OnKey({.virtual_key = kPageDown}));
  EXPECT_EQ(card.Page(), 0);
  EXPECT_FALSE(card.OnKey({.virtual_key = 0x41}));
  ASSERT_TRUE(card.Automate("page9"));
  PaintAt(card, 100, 30);
  EXPECT_EQ(card.Page(), pages - 1);
  EXPECT_FALSE(card.Automate("page0"));
  EXPECT_FALSE(card.Automate("page10"));
}

TEST_F(CardTest, BareEmptiesTheStatusAndFieldFocusesTheTextField) {
  PaintAt(card, 160, 50);
  ASSERT_TRUE(card.Automate("bare"));
  StatusInfo status;
  card.DescribeStatus(status);
  EXPECT_FALSE(status.filled);
  EXPECT_TRUE(status.hints.empty());
  ASSERT_TRUE(card.Automate("field"));
  PaintAt(card, 160, 50);
  EXPECT_EQ(card.ControlForm().focusedId, 9u);
  EXPECT_EQ(card.Field().caret, 9);
  // VERIFY's inner top left is (67, 4): the field starts at column 77, row 11.
  EXPECT_EQ(Text(77, 11, 16), "C:\\VESK\\FIRMWARE");
  EXPECT_NE(At(77 + 9, 11).background, At(77 + 8, 11).background);
}

TEST_F(CardTest, ToastAlertAndCrtCommands) {
  ASSERT_TRUE(card.Automate("toast"));
  EXPECT_EQ(shell->toastText(), "Firmware saved.");
  ASSERT_TRUE(card.Automate("alert"));
  EXPECT_EQ(shell->toastText(), "Assembly failed: 2 errors.");
  EXPECT_EQ(shell->toastKind(), ToastKind::Alert);
  testing::Stage(*shell).settings().crt = false;
  ASSERT_TRUE(card.Automate("crt"));
  EXPECT_TRUE(shell->settings().crt);
  EXPECT_FALSE(card.Automate("Toast"));
}

}  // namespace
}  // namespace Vesk::testing
