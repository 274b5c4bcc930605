// The specimen card: fixed placement on a full grid, flowing onto pages on
// smaller ones, page keys, and its commands.
#include <gtest/gtest.h>

#include <string>
#include <tuple>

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
  const Theme& theme = shell->theme();
  const BoxStyle& w = theme.window;
  const BoxStyle& d = theme.dialog;
  const CellStyle lineTx{theme.lineTx, w.body.background};
  const CellStyle logo{theme.artColors[0], theme.screen.background};
  // Insides: SPEC (3, 3), VERIFY (67, 4), CARD (9, 29), GLYPHS (65, 31),
  // LINE (101, 30). A style, where given, is that of the text's first cell.
  struct Case {
    std::int32_t column, row;
    const char* text;
    const CellStyle* style;
  };
  for (const Case& c : {
           Case{0, 0, "\u2591\u2591", nullptr},  // the shaded paper
           Case{4, 3, "Body text in the window's paper.", &w.body}, Case{4, 4, "EMPHASIS for values that matter", &w.emphasis},
           Case{4, 5, "Label", &w.label}, Case{15, 5, "a value after a label", &w.body},
           Case{4, 6, "Dim text, secondary", &w.dim}, Case{4, 7, "A ", &w.body}, Case{6, 7, "h", &w.hotkey},
           Case{7, 7, "otkey letter", &w.body},
           // The divider joins the frame; the column rule stands right of the list.
           Case{2, 8, "\u255F\u2500\u2500", &w.frame}, Case{35, 10, "\u2502", &w.frame},
           Case{37, 9, "Column", &w.label}, Case{37, 10, "beside a", &w.body},
           // The list: the closed mark, the fourth row selected (the list form
           // holds the focus only from the next paint), its scroll bar.
           Case{5, 9, "\u221A 1-01 Loopback", &w.body}, Case{7, 10, "1-02 Framing", nullptr},
           Case{7, 12, "1-04 Loopback", &w.selectionUnfocused}, Case{33, 9, "\u25B4", nullptr},
           Case{33, 16, "\u25BE", nullptr},
           // VERIFY: the controls, the button states and both scroll bars.
           Case{70, 5, "[X] Check box", nullptr}, Case{70, 10, "[ ] Disabled", &d.disabled},
           Case{80, 8, "[\u25A0\u25A0\u25A0\u25A0\u25A0\u25A0\u25A0\u00B7\u00B7\u00B7\u00B7\u00B7]  60%", nullptr},
           Case{70, 9, "Menu item", nullptr}, Case{113, 9, "3 new", nullptr},
           Case{70, 14, "\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580\u2580", nullptr},  // Plain's shadow
           Case{70, 17, "          ", nullptr},  // Pressed has none
           Case{97, 13, "\u25BA Focused  \u25C4", nullptr}, Case{120, 4, "\u25B4", nullptr},
           Case{120, 13, "\u25A0", nullptr}, Case{69, 19, "\u25C2\u2592", nullptr}, Case{97, 19, "\u25A0\u25B8", nullptr},
           // CARD: an inactive single frame.
           Case{8, 28, "\u250C", nullptr}, Case{10, 31, "a  $00C1  193", &w.body},
           Case{10, 32, "b  $0003    3", &w.emphasis},
           // GLYPHS: single, double and single frames; across single, double,
           // double; down single, single, double.
           Case{67, 33, "\u2500", nullptr}, Case{70, 32, "\u2502", nullptr}, Case{76, 32, "\u2551", nullptr},
           Case{77, 33, "\u2550", nullptr}, Case{80, 32, "\u2502", nullptr}, Case{87, 33, "\u2550", nullptr},
           Case{90, 32, "\u2551", nullptr}, Case{66, 38, "Console", &w.body}, Case{74, 38, " C:\\>VESK ", &theme.console},
           // LINE: lanes in their colours, the mismatch, the badge, the cursor
           // column and the logo bands.
           Case{102, 31, "TX", &w.label}, Case{112, 31, "C1", &lineTx}, Case{102, 37, "TIMER", nullptr},
           Case{112, 37, "T0 T0 T0", nullptr}, Case{112, 35, "Test 3 of 8: FAIL", nullptr},
           Case{136, 31, "9F", &theme.alert}, Case{139, 31, "FAIL", &theme.failMark},
           Case{121, 30, "0", &theme.traceCursor}, Case{102, 39, "Logo", nullptr},
           Case{112, 39, "\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588\u2588 ", &logo}}) {
    EXPECT_EQ(Text(c.column, c.row, TextWidth(c.text)), c.text) << c.column << "," << c.row;
    if (c.style != nullptr) {
      EXPECT_EQ(std::tuple(At(c.column, c.row).foreground, At(c.column, c.row).background),
                std::tuple(PackColor(c.style->foreground), PackColor(c.style->background)))
          << c.column << "," << c.row << " " << c.text;
    }
  }
  // From the next paint on, the list form has the focus on the list.
  PaintAt(card, 160, 50);
  EXPECT_EQ(At(7, 12).background, PackColor(w.selection.background));
  // The logo bands stand on the screen's colour, which the modern look sets
  // apart from the window's paper.
  testing::Stage(*shell).theme() = MakeLookTheme(Monitor::Vga, Look::Modern);
  const Theme& modern = shell->theme();
  ASSERT_NE(PackColor(modern.screen.background), PackColor(modern.window.body.background));
  PaintAt(card, 160, 50);
  EXPECT_EQ(At(112, 39).background, PackColor(modern.screen.background));
  StatusInfo status;
  card.DescribeStatus(status);
  ASSERT_EQ(status.menu.size(), 2u);
  EXPECT_EQ(std::tuple(status.menu[0].label, status.menu[0].virtualKey, status.menu[0].modifiers),
            std::tuple(std::string("~B~oard"), std::uint32_t{'B'}, std::uint32_t{KeyMod::Alt}));
  EXPECT_EQ(std::tuple(status.menu[1].label, status.menu[1].virtualKey), std::tuple(std::string("2-03 Sync Hunt"), 0u));
  EXPECT_TRUE(status.titleBarMenu);
  EXPECT_EQ(status.title, "HELP");
  std::string hints;
  for (const KeyHint& hint : status.hints) {
    hints += hint.keyText + " " + hint.label + " " + std::to_string(hint.virtualKey) + ";";
  }
  EXPECT_EQ(hints, "F1 Help 112;F5 Run 116;F6 Step 117;F8 Verify 119;F10 Menu 121;");
}

TEST_F(CardTest, SpecAndVerifyStandSideBySideFrom119Columns) {
  struct Case {
    std::int32_t columns, rows;  // the grid
    std::int32_t x, y, page;  // where VERIFY goes
  };
  for (const Case& c : {Case{119, 40, 63, 1, 0}, Case{160, 49, 63, 1, 0},  // 160 columns alone do not fix
                        Case{159, 50, 63, 1, 0},                             // nor do 50 rows alone
                        Case{118, 38, 2, 19, 0},  // below SPEC, a row left under it
                        Case{118, 37, 2, 1, 1}}) {  // it would reach the bottom edge: page 2
    PaintAt(card, c.columns, c.rows);
    const auto& verify = card.Placements()[1];
    EXPECT_EQ(std::tuple(verify.rect.x, verify.rect.y, verify.page), std::tuple(c.x, c.y, c.page))
        << c.columns << "x" << c.rows;
  }
  // Page 2 holds VERIFY with CARD beside it; GLYPHS starts a row below the
  // taller VERIFY, does not fit there, and opens page 3 with LINE.
  PaintAt(card, 118, 30);
  const auto& glyphs = card.Placements()[3];
  EXPECT_EQ(std::tuple(glyphs.rect.x, glyphs.rect.y, glyphs.page), std::tuple(2, 1, 2));
  EXPECT_EQ(card.PageCount(), 3);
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
  PaintAt(card, 160, 50);  // one page holds everything again
  EXPECT_EQ(card.Page(), 0);
  ASSERT_TRUE(card.Automate("page2"));
  PaintAt(card, 100, 30);
  EXPECT_EQ(card.Page(), 1);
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
  EXPECT_EQ(shell->toastKind(), ToastKind::Notice);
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
