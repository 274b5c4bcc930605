// The layout of one binder page: links found in a row, code indent and cut,
// subheadings, blank rows, callouts and the per-page-and-width cache.
#include <gtest/gtest.h>

#include <array>

#include "card/content/campaign.h"
#include "game/screens/reader.h"
#include "game/textmode/theme.h"
#include "tests/game/screens/screen_fixture.h"

namespace Vesk::testing {
namespace {

tb::BinderPage Page(std::string id, std::string title, std::string section, std::vector<std::string> body = {}) {
  return {.id = std::move(id), .title = std::move(title), .section = std::move(section), .body = std::move(body)};
}

class BinderLayout : public ScreenFixture {
 protected:
  // A binder whose first page has the given body, and a Reader open on it.
  std::unique_ptr<Reader> ReaderOn(std::vector<std::string> body) {
    testing::Stage(*shell).campaign().pages = {Page("intro", "1.1 Welcome", "MANUAL", std::move(body)),
                             Page("regs", "1.2 Registers", "MANUAL"), Page("ports", "2.1 Ports", "PROTOCOL"),
                             Page("proto", "3.14 Protocol", "PROTOCOL"), Page("vi-keys", "4.3 Vi keys", "HELP"),
                             Page("table", "16 Tables", "HELP")};
    auto reader = std::make_unique<Reader>(shell.get(), "intro");
    reader->Enter();
    return reader;
  }
};

struct LinkCase {
  const char* text;
  std::vector<std::array<std::uint32_t, 3>> links;  // column, width, target
};

TEST_F(BinderLayout, FindsSectionNumbersOfOtherPagesOnly) {
  const auto reader = ReaderOn({});
  const LinkCase cases[] = {
      {"2.1, $1.2, 3.14.1 and 16", {{0, 3, 2}, {11, 6, 3}}},
      {"4.3x", {}},
      {"(4.3)", {{1, 3, 4}}},
      {"4.3.", {{0, 3, 4}}},
      {"1.1 is this page, 1.2 is not", {{18, 3, 1}}},
      {"9.9 names no page", {}},
      {"\xE2\x80\xA2 2.1", {{2, 3, 2}}},
      {"$12.1 and .2.1", {}},  // inside a number, never a new start
  };
  for (const LinkCase& c : cases) {
    const auto links = reader->FindLinks(c.text, 7);
    ASSERT_EQ(links.size(), c.links.size()) << c.text;
    for (std::size_t i = 0; i < links.size(); ++i) {
      EXPECT_EQ(links[i].row, 7u) << c.text;
      EXPECT_EQ(links[i].column, c.links[i][0]) << c.text;
      EXPECT_EQ(links[i].width, c.links[i][1]) << c.text;
      EXPECT_EQ(links[i].target, c.links[i][2]) << c.text;
    }
  }
}

TEST_F(BinderLayout, CodeIndentShrinksForWideLines) {
  const struct {
    std::int32_t width;
    std::int32_t indent;
  } cases[] = {{9, 2}, {8, 2}, {7, 1}, {6, 0}, {4, 0}};
  for (const auto& c : cases) {
    const auto reader = ReaderOn({"    abcdef\n    ab"});
    reader->LayoutPage(c.width);
    EXPECT_EQ(reader->CodeIndent(), c.indent) << c.width;
    ASSERT_EQ(reader->Rows().size(), 2u);
    EXPECT_EQ(reader->Rows()[0].text, "abcdef");
    EXPECT_EQ(reader->Rows()[0].kind, PageRowKind::Code);
  }
  const auto plain = ReaderOn({"No code here."});
  plain->LayoutPage(20);
  EXPECT_EQ(plain->CodeIndent(), 2);
}

TEST_F(BinderLayout, ACodeLineWiderThanThePageIsCutNotWrapped) {
  const auto reader = ReaderOn({"    0123456789ABCDEFGHIJ"});
  // 20 columns: the narrow layout shows the page over the whole area, text
  // width 15 starting at column 2.
  ASSERT_EQ(reader->Focus(), ReaderPane::Page);
  PaintAt(*reader, 20, 8);
  ASSERT_EQ(reader->Rows().size(), 1u);
  EXPECT_EQ(reader->CodeIndent(), 0);
  EXPECT_EQ(Text(2, 1, 15), "0123456789ABCDE");
  EXPECT_EQ(Text(17, 1, 1), " ");
}

TEST_F(BinderLayout, SubheadingsNeedThreePartsAShortTitleAndNoLaterPeriod) {
  const struct {
    std::string paragraph;
    bool subheading;
  } cases[] = {
      {"2.1.3 Title", true},
      {"2.1 Title", false},
      {"2.1.3 Title. More", false},
      {"2.1.3", false},
      {"2.1.3Title x", false},
      {".2.1 Title", false},
      {"2.1.3 " + std::string(53, 'x'), true},
      {"2.1.3 " + std::string(54, 'x'), false},
      {"2.1.3 " + [] {
         std::string bullets;
         for (int i = 0; i < 20; ++i) bullets += "\xE2\x80\xA2";
         return bullets;
       }(),
       true},  // 26 characters in 66 bytes
  };
  for (const auto& c : cases) EXPECT_EQ(IsSubheading(c.paragraph), c.subheading) << c.paragraph;
  // Nothing at all, and a number that ends with the paragraph though a blank
  // follows in the text it was cut from.
  EXPECT_FALSE(IsSubheading(std::string_view{}));
  EXPECT_FALSE(IsSubheading(std::string_view("2.1.3 Title").substr(0, 5)));
}

TEST_F(BinderLayout, BlankRowsOnlyBetweenBlocksAndNeverAtTheEnds) {
  const auto reader = ReaderOn({"    a", "    b", "2.1.3 Heading", "This tail fills thirty columns", "    c",
                                "   three blanks are text"});
  reader->LayoutPage(30);  // the tail fits its one row exactly
  std::vector<PageRowKind> kinds;
  for (const PageRow& row : reader->Rows()) kinds.push_back(row.kind);
  using K = PageRowKind;
  EXPECT_EQ(kinds, (std::vector<K>{K::Code, K::Blank, K::Code, K::Blank, K::Subheading, K::Blank, K::Text,
                                   K::Blank, K::Code, K::Blank, K::Text}));
}

TEST_F(BinderLayout, ACalloutLabelIsEmphasisedOnItsFirstRowOnly) {
  const auto reader = ReaderOn({"NOTE: the carrier must be idle before the port opens."});
  ASSERT_EQ(reader->Focus(), ReaderPane::Page);
  PaintAt(*reader, 30, 10);  // narrow: text width 25 from column 2
  ASSERT_GE(reader->Rows().size(), 2u);
  EXPECT_EQ(reader->Rows()[0].calloutWidth, 5);
  EXPECT_EQ(reader->Rows()[1].calloutWidth, 0);
  const BoxStyle& window = shell->theme().window;
  const std::uint32_t emphasis = PackColor(window.emphasis.foreground);
  const std::uint32_t body = PackColor(window.body.foreground);
  ASSERT_NE(emphasis, body);
  EXPECT_EQ(Text(2, 1, 5), "NOTE:");
  EXPECT_EQ(At(2, 1).foreground, emphasis);
  EXPECT_EQ(At(6, 1).foreground, emphasis);
  EXPECT_EQ(At(7, 1).foreground, body);
  EXPECT_EQ(At(2, 2).foreground, body);
  const auto caution = ReaderOn({"CAUTION: the line is live."});
  caution->LayoutPage(30);
  ASSERT_FALSE(caution->Rows().empty());
  EXPECT_EQ(caution->Rows()[0].calloutWidth, 8);
}

TEST_F(BinderLayout, OneLayoutPerPageAndWidth) {
  const auto reader = ReaderOn({"Some text that mentions 2.1 once."});
  PaintAt(*reader, 40, 10);
  PaintAt(*reader, 40, 10);
  EXPECT_EQ(reader->LayoutCount(), 1);
  ASSERT_EQ(reader->Links().size(), 1u);
  PaintAt(*reader, 50, 10);
  EXPECT_EQ(reader->LayoutCount(), 2);
  EXPECT_EQ(reader->Links().size(), 1u);
  reader->OpenPage(1, History::Push);  // another page at the same width: laid out afresh
  PaintAt(*reader, 50, 10);
  EXPECT_EQ(reader->LayoutCount(), 3);
  EXPECT_TRUE(reader->Rows().empty());
  EXPECT_TRUE(reader->Links().empty());
}

TEST(BinderText, FitToWidthCountsCodePoints) {
  EXPECT_EQ(FitToWidth("\xE2\x80\xA2" "abc", 2), "\xE2\x80\xA2" "a");
  EXPECT_EQ(FitToWidth("abc", 5), "abc");
  EXPECT_EQ(FitToWidth("abc", 0), "");
  EXPECT_EQ(SectionNumber("4.3 Vi keys"), "4.3");
  EXPECT_EQ(SectionNumber("Untitled"), "");
  EXPECT_EQ(SectionNumber(" 4.3 x"), "");
}

// A link holds the cells of its own columns on its own row of the text, as
// the page is scrolled; it is drawn in the link style; the page box is the
// active one while the page has the focus.
TEST_F(BinderLayout, TheLinkUnderACellFollowsTheScroll) {
  const auto reader = ReaderOn({"2.1 first, then the 1.2", "a", "b", "c", "3.14 below the view"});
  ASSERT_EQ(reader->Focus(), ReaderPane::Page);
  PaintAt(*reader, 30, 10);  // narrow: text rows 1 to 8 from column 2, 25 wide
  ASSERT_EQ(reader->Rows().size(), 9u);
  ASSERT_EQ(reader->Links().size(), 3u);
  struct Case {
    std::int32_t column, row, link;
  };
  for (const Case& c : {Case{2, 1, 0}, Case{4, 1, 0}, Case{5, 1, -1}, Case{22, 1, 1}, Case{25, 1, -1},
                        Case{2, 9, -1}}) {  // the row below the text would be the link of row 8
    EXPECT_EQ(reader->LinkAt({c.column, c.row}), c.link) << c.column << "," << c.row;
  }
  const BoxStyle& window = shell->theme().window;
  ASSERT_NE(PackColor(window.label.foreground), PackColor(window.body.foreground));
  EXPECT_EQ(At(22, 1).foreground, PackColor(window.label.foreground));
  EXPECT_EQ(Text(0, 0, 1), "\u2554");
  EXPECT_EQ(Text(28, 1, 1), "\u25B4");  // the page's scroll bar
  const std::uint32_t frame = At(22, 0).foreground;
  EXPECT_EQ(Text(2, 9, 4), "\u2550\u2550\u2550\u2550");  // the link of row 8 is below the view
  EXPECT_EQ(At(2, 9).foreground, At(10, 9).foreground);   // and leaves the frame's colours alone
  EXPECT_EQ(At(2, 9).background, At(10, 9).background);
  // The hovered link in emphasis, the focused one in the selection.
  ASSERT_NE(PackColor(window.emphasis.foreground), PackColor(window.label.foreground));
  reader->OnPointerMove(CellPixel(22, 1));
  ASSERT_TRUE(reader->OnKey({.virtual_key = 9}));
  PaintAt(*reader, 30, 10);
  ASSERT_EQ(reader->FocusedLink(), 0);
  EXPECT_EQ(At(2, 1).background, PackColor(window.selection.background));
  EXPECT_EQ(At(22, 1).foreground, PackColor(window.emphasis.foreground));
  // The hint names the hovered link's page, not the focused one's.
  const auto& pages = shell->campaign().pages;
  ASSERT_NE(reader->Links()[1].target, reader->Links()[0].target);
  EXPECT_EQ(shell->mainGrid().statusHint, "Opens " + pages.at(reader->Links()[1].target).title + ".");
  ASSERT_TRUE(reader->OnKey({.virtual_key = 0x22}));  // Page Down: one row further
  reader->OnPointerMove(CellPixel(10, 5));  // off every link
  PaintAt(*reader, 30, 10);
  ASSERT_EQ(reader->PageList().first, 1);
  EXPECT_EQ(reader->LinkAt({2, 8}), 2);
  EXPECT_EQ(reader->LinkAt({2, 1}), -1);
  EXPECT_EQ(reader->LinkAt({2, 0}), -1);  // the frame over the text, where row 0 would be
  EXPECT_EQ(At(22, 0).foreground, frame);  // the links of row 0 are above the view
  EXPECT_EQ(At(2, 8).foreground, PackColor(window.label.foreground));
  // Wide, with the contents holding the focus, the focused link (row 8, at
  // column 38, row 9) looks like any other.
  ASSERT_TRUE(reader->OnKey({.virtual_key = 9}));
  ASSERT_TRUE(reader->OnKey({.virtual_key = 0x75}));  // F6
  PaintAt(*reader, 160, 50);
  ASSERT_EQ(reader->Focus(), ReaderPane::Contents);
  ASSERT_EQ(reader->FocusedLink(), 2);
  ASSERT_NE(PackColor(window.selection.background), PackColor(window.label.background));
  ASSERT_EQ(Text(38, 9, 4), "3.14");
  EXPECT_EQ(At(38, 9).background, PackColor(window.label.background));
  EXPECT_EQ(Text(36, 0, 1), "\u250C");  // the page box's single frame: it lacks the focus
}

// Subheadings and code in emphasis, a subheading cut to the text width, code
// at its indent; the rows stop at the box; a narrow box keeps 8 columns of
// text; an empty binder names the box itself.
TEST_F(BinderLayout, ThePagePaneDrawsEachKindOfRow) {
  const auto reader = ReaderOn({"2.1.3 Subheading wider than the page", "    ab", "a", "b", "c", "d"});
  PaintAt(*reader, 30, 10);  // text width 25 from column 2; code indent 2
  const std::uint32_t emphasis = PackColor(shell->theme().window.emphasis.foreground);
  EXPECT_EQ(Text(2, 1, 26), "2.1.3 Subheading wider th ");
  EXPECT_EQ(At(2, 1).foreground, emphasis);
  EXPECT_EQ(Text(2, 3, 4), "  ab");
  EXPECT_EQ(At(4, 3).foreground, emphasis);
  ASSERT_GT(reader->Rows().size(), 8u);
  EXPECT_EQ(Text(0, 9, 3), "\u255A\u2550\u2550");  // row 8 of the page stays below the view
  const auto tiny = ReaderOn({"abcdefgh"});
  PaintAt(*tiny, 12, 6);  // 10 inner columns less 3 would leave 7
  ASSERT_EQ(tiny->Rows().size(), 1u);
  EXPECT_EQ(tiny->Rows()[0].text, "abcdefgh");
  testing::Stage(*shell).campaign().pages.clear();
  Reader empty(shell.get(), "");
  empty.Enter();
  PaintAt(empty, 160, 50);
  EXPECT_NE(Text(0, 0, 160).find(" SPEC BINDER "), std::string::npos);
}

}  // namespace
}  // namespace Vesk::testing
