// The list view's automation hooks and tooltips: accessible row names,
// selecting, adding, removing and invoking items, and tooltips that show
// only where a cell is shortened.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/collections/list_view_fixture.h"
#include "toolkit/collections/list_view.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using ListAccessTest = testing::ListViewTest;

// Builds a small or large list through the fixture, sets its callbacks, then compares what the
// automation calls and HelpText return with exact strings, rows and offsets. Names and tooltips
// are worked out from the callbacks in place at the time of the call, so a test can swap one and
// ask again without a new layout. Selection tests share one list from step to step, so their calls
// depend on order. Pointer positions rest on the fixture's geometry: a 26-DIP header, 28-DIP rows
// and columns that start at x = 8.
TEST_F(ListAccessTest, RowNamesJoinBadgesIconsAndTitledCells) {
  static const char kIcon[] = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  struct Case {
    const char* name;
    bool badge;
    bool hideTime;
    bool untitledFormat;
    const wchar_t* iconColumn;  // nullptr: no icon
    const wchar_t* iconLabel;
    std::wstring expected;
  };
  const Case cases[] = {
      {"cells only", false, false, false, nullptr, L"", L"Name: intro.wav, Time: 0:42"},
      {"with a badge", true, false, false, nullptr, L"", L"New, Name: intro.wav, Time: 0:42"},
      {"a hidden column still counts", false, true, false, nullptr, L"", L"Name: intro.wav, Time: 0:42"},
      {"an untitled column gives its text", false, false, true, nullptr, L"", L"Name: intro.wav, Time: 0:42, WAV"},
      {"an icon label", false, false, false, L"name", L"Missing", L"Missing, Name: intro.wav, Time: 0:42"},
      {"an icon without a label", false, false, false, L"duration", L"", L"Name: intro.wav, Time: 0:42"},
  };
  for (const Case& c : cases) {
    auto list = MakeList(3);
    // The second badge has no text and must leave no trace: the name starts "New, Name:", with no
    // empty part between the commas.
    if (c.badge) list->rowBadges = [](std::size_t) { return std::vector<ListView::RowBadge>{{L"New"}, {L""}}; };
    if (c.hideTime) list->SetColumnVisible(L"duration", false);
    if (c.untitledFormat) {
      // Column 2 is "format". With its title cleared, its text joins the name bare, as "WAV" and
      // not ": WAV". The last two columns return empty text and are left out altogether, title
      // included.
      list->columns[2].title.clear();
      list->cellText = [](std::size_t row, const std::wstring& key) -> std::wstring {
        if (key == L"format") return L"WAV";
        return key == L"name" ? testing::LibraryRowName(row) : key == L"duration" ? L"0:42" : L"";
      };
    }
    // The lambda copies two pointers to string literals, which outlive the case. An icon's label
    // goes ahead of its own cell's title, and an empty label adds neither text nor a comma.
    if (c.iconColumn)
      list->cellIcon = [column = c.iconColumn, label = c.iconLabel](std::size_t, const std::wstring& key) {
        ListView::CellIcon icon;
        if (key == column) {
          icon.svg = kIcon;
          icon.label = label;
        }
        return icon;
      };
    EXPECT_EQ(list->AutomationItemName(0), c.expected) << c.name;
    // With three rows, row 3 is the first index past the end; it yields an empty name even though
    // the callbacks would answer for it.
    EXPECT_EQ(list->AutomationItemName(3), L"") << c.name;
  }
}

TEST_F(ListAccessTest, RowNamesTranslateAllButLiteralTexts) {
  static const char kIcon[] = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  auto list = MakeList(3);
  list->rowBadges = [](std::size_t) {
    ListView::RowBadge literal;
    literal.text = L"Lit";
    literal.literal = true;
    return std::vector<ListView::RowBadge>{{L"New"}, literal};
  };
  list->cellIcon = [](std::size_t, const std::wstring& key) {
    ListView::CellIcon icon;
    icon.label = key == L"name" ? L"Missing" : L"Ghost";  // only the name's icon has a picture
    if (key == L"name") icon.svg = kIcon;
    return icon;
  };
  list->cellTextIsLiteral = [](std::size_t, const std::wstring& key) { return key == L"name"; };
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + L"*"; });
  // The name is taken while the hook is in place, and hook and language are put back before the
  // check, so a mismatch cannot leak the starred texts into later tests.
  const std::wstring name = list->AutomationItemName(0);
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
  // A star marks each part that went through translation. "Lit" and "intro.wav" are flagged
  // literal and stay bare, while the title "Name" beside the literal cell is still translated.
  // "Ghost" is absent because an icon without a picture gives no label.
  EXPECT_EQ(name, L"New*, Lit, Missing*, Name*: intro.wav, Time*: 0:42*");
}

TEST_F(ListAccessTest, SelectAddRemoveAndInvokeItems) {
  auto list = MakeList(100);
  std::vector<int> told;
  std::vector<std::pair<int, std::uint32_t>> activated;
  list->onSelectionChanged = [&](int row) { told.push_back(row); };
  list->onRowActivatedEx = [&](int row, std::uint32_t mods) { activated.push_back({row, mods}); };

  // The first flag adds the row to the selection, the second removes it; with both false the row
  // is selected alone.
  list->AutomationSelect(7, false, false);
  list->AutomationSelect(4, true, false);
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{4, 7}));
  EXPECT_EQ(list->focusRow, 4);
  EXPECT_TRUE(list->AutomationIsItemSelected(7));
  EXPECT_FALSE(list->AutomationIsItemSelected(100));
  list->AutomationSelect(4, false, true);
  EXPECT_EQ(list->focusRow, 7);
  list->AutomationSelect(7, false, true);
  EXPECT_EQ(list->focusRow, -1);
  // The owner is told the focus row after each change, not the row acted on: removing 4 reports 7,
  // where the focus moved, and removing the last selected row reports -1.
  EXPECT_EQ(told, (std::vector<int>{7, 4, 7, -1}));

  list->InvokeItem(100);
  EXPECT_TRUE(activated.empty());
  list->InvokeItem(60);
  EXPECT_EQ(activated, (std::vector<std::pair<int, std::uint32_t>>{{60, 0}}));
  // Invoking selects the row alone as well as activating it, with no modifiers.
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{60}));
  const Rect bounds = list->AutomationItemBounds(60);
  EXPECT_FLOAT_EQ(bounds.y, 26 + 60 * 28 - list->scrollOffset);
  // Row 60 lies far below the first screen, so these two bounds prove that invoking scrolled it
  // fully between the header and the bottom edge at 306.
  EXPECT_GT(bounds.y, 26);
  EXPECT_LT(bounds.y + bounds.height, 306);
  EXPECT_EQ(list->AutomationItemBounds(100).height, 0);
  // An added row is scrolled into view with two rows below it.
  list->AutomationSelect(90, true, false);
  // Row 90 ends at 91 * 28; two more rows make 93 * 28 = 2604, and less the 280 DIPs of row area
  // the offset is 2324.
  EXPECT_FLOAT_EQ(list->scrollOffset, 93 * 28 - 280);
}

TEST_F(ListAccessTest, AutomationSelectIgnoresRowsPastTheEndAndKeepsContext) {
  auto list = MakeList(100);
  list->AutomationSelect(4, false, false);
  list->AutomationSelect(100, false, false);  // past the end: nothing
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{4}));
  list->AutomationSelect(7, true, false);
  EXPECT_EQ(list->anchorRow, 7);
  list->AutomationSelect(9, true, false);
  list->AutomationSelect(4, false, true);  // not the focus: the focus stays
  EXPECT_EQ(list->focusRow, 9);
  // Selected alone, a row far down keeps four rows below it in view.
  list->AutomationSelect(50, false, false);
  // Here the row's end plus four rows is 55 * 28 = 1540, less 280 gives 1260. Adding a row leaves
  // two rows of context, selecting alone leaves four.
  EXPECT_FLOAT_EQ(list->scrollOffset, 55 * 28 - 280);
  // A row past the selection bits reads as not selected.
  list->selection.resize(40);
  EXPECT_FALSE(list->AutomationIsItemSelected(60));
}

TEST_F(ListAccessTest, TooltipRoomIsTheCellLessItsInsetAndOutline) {
  const std::wstring text(12, L'x');
  // The huge width limit keeps the text on one line, so the result is its natural width.
  const float t = MeasureText(text, CurrentTheme().FontSize, FontBold::No, 1e6f, 0, TextTranslation::Translate,
                              FontItalic::No)
                      .width;
  // The narrowest cell is t - 20 wide. Above 40, that stays over the minimum width of 10 and keeps
  // the pointer at x = 20 inside the first column, which starts at 8.
  ASSERT_GT(t, 40);
  const float bold = MeasureText(text, CurrentTheme().FontSize, FontBold::Yes, 1e6f, 0, TextTranslation::Translate,
                                 FontItalic::No)
                         .width;
  // Without a real difference between the weights, the last case could not tell which one the list
  // measures with.
  ASSERT_GT(bold, t);
  struct Case {
    const char* name;
    float cellWidth;  // laid out as given: the columns are fixed and fit
    ListView::RowOutline outline;
    bool outlined;
    bool tooltip;
    int column = 0;  // the column under the pointer
  };
  ListView::RowOutline spanning;
  spanning.spanColumns = true;
  ListView::RowOutline indented;
  indented.indent = 4;  // with the 16-DIP expander: 20 DIPs
  const Case cases[] = {
      {"room for the text but not the inset", t + 4, {}, false, true},
      {"a spanning row has every column's room", t - 20, spanning, true, false},
      {"the expander and indent take room", t + 12, indented, true, true},
      {"only in the first column", t + 12, indented, true, false, 1},
      {"measured in the regular weight", t + 8, {}, false, false},
  };
  for (const Case& c : cases) {
    auto list = MakeList(3);
    for (auto& column : list->columns) {
      column.flexible = false;
      column.minWidth = 10;
      column.width = 100;
    }
    list->columns[static_cast<std::size_t>(c.column)].width = c.cellWidth;
    list->cellText = [&](std::size_t, const std::wstring&) { return text; };
    if (c.outlined) list->rowOutline = [&](std::size_t) { return c.outline; };
    const std::vector<float> widths = list->ColumnWidths();
    // Stops the test if layout changed the width, since each expectation depends on the exact
    // room.
    ASSERT_FLOAT_EQ(widths[static_cast<std::size_t>(c.column)], c.cellWidth) << c.name;
    // Either 12 DIPs into the first column or 10 into the second; the y used below is the centre
    // line of row 0.
    const float x = c.column == 0 ? 20 : 8 + widths[0] + 10;
    EXPECT_EQ(std::wstring(list->HelpText({x, 26 + 14})), c.tooltip ? text : L"") << c.name;
    if (!c.tooltip) {
      EXPECT_TRUE(list->tooltipText.empty()) << c.name;
    }
  }
}

TEST_F(ListAccessTest, WithoutProvidersThereIsNoNameOrTooltipAndASpanningRowAnswersForItsFirstCell) {
  auto list = MakeList(3);
  list->rowOutline = [](std::size_t) {
    ListView::RowOutline outline;
    outline.spanColumns = true;
    return outline;
  };
  list->cellTooltip = [](std::size_t, const std::wstring& key) { return key; };
  const float durationX = 8 + list->ColumnWidths()[0] + 10;
  // The pointer is over "duration", yet the tooltip callback is asked with the key "name", because
  // the spanning row belongs to its first column.
  EXPECT_EQ(std::wstring(list->HelpText({durationX, 26 + 14})), L"name");
  EXPECT_EQ(list->CellColumnAtX(durationX, list->ColumnWidths(), 3), 1);  // a row past the end spans nothing
  list->cellTooltip = nullptr;
  list->cellText = nullptr;
  list->rowBadges = [](std::size_t) { return std::vector<ListView::RowBadge>{{L"New"}}; };
  // A badge alone makes no name: without cellText the result is empty.
  EXPECT_EQ(list->AutomationItemName(0), L"");
  EXPECT_EQ(std::wstring(list->HelpText({20, 26 + 14})), L"");
}

TEST_F(ListAccessTest, TooltipOnlyForAShortenedCell) {
  const std::wstring longName(80, L'x');
  auto list = MakeList(3);
  list->cellText = [&](std::size_t row, const std::wstring& key) -> std::wstring {
    if (key != L"name") return L"0:42";
    return row == 1 ? longName : L"intro.wav";
  };
  const float nameX = 100;
  EXPECT_EQ(std::wstring(list->HelpText({nameX, 26 + 14})), L"");
  // Row 1's centre line: the header, one full row, then half a row.
  EXPECT_EQ(std::wstring(list->HelpText({nameX, 26 + 28 + 14})), longName);
  EXPECT_EQ(std::wstring(list->HelpText({nameX, 5})), L"");  // the header

  list->cellTooltip = [](std::size_t row, const std::wstring&) { return L"Take " + std::to_wstring(row); };
  // "intro.wav" fits its cell, so this shows that text from cellTooltip appears whether or not the
  // cell is shortened.
  EXPECT_EQ(std::wstring(list->HelpText({nameX, 26 + 14})), L"Take 0");
  EXPECT_EQ(std::wstring(list->HelpText({4, 26 + 14})), L"");  // the inset before the first column
  // y = 166, while three rows end at 26 + 84 = 110.
  EXPECT_EQ(std::wstring(list->HelpText({nameX, 26 + 28 * 5})), L"");  // below the rows
  list->SetHelpText(L"Library");
  // Help text set on the list itself wins over the cell's own, which would have been "Take 1".
  EXPECT_EQ(std::wstring(list->HelpText({nameX, 26 + 28 + 14})), L"Library");
}

}  // namespace
}  // namespace vx::ui
