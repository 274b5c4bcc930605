// The list view's automation hooks and tooltips: accessible row names,
// selecting, adding, removing and invoking items, and tooltips that show
// only where a cell is shortened.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/collections/list_view_fixture.h"
#include "toolkit/collections/list_view.h"

namespace vx::ui {
namespace {

using ListAccessTest = testing::ListViewTest;

TEST_F(ListAccessTest, RowNamesJoinBadgesIconsAndTitledCells) {
  static const char kIcon[] = "<svg xmlns='http://www.w3.org/2000/svg'/>";
  struct Case {
    const char* name;
    bool badge;
    bool hideTime;
    bool untitledFormat;
    bool icon;
    std::wstring expected;
  };
  const Case cases[] = {
      {"cells only", false, false, false, false, L"Name: intro.wav, Time: 0:42"},
      {"with a badge", true, false, false, false, L"New, Name: intro.wav, Time: 0:42"},
      {"a hidden column still counts", false, true, false, false, L"Name: intro.wav, Time: 0:42"},
      {"an untitled column gives its text", false, false, true, false, L"Name: intro.wav, Time: 0:42, WAV"},
      {"an icon label", false, false, false, true, L"Missing, Name: intro.wav, Time: 0:42"},
  };
  for (const Case& c : cases) {
    auto list = MakeList(3);
    if (c.badge) list->rowBadges = [](std::size_t) { return std::vector<ListView::RowBadge>{{L"New"}, {L""}}; };
    if (c.hideTime) list->SetColumnVisible(L"duration", false);
    if (c.untitledFormat) {
      list->columns[2].title.clear();
      list->cellText = [](std::size_t row, const std::wstring& key) -> std::wstring {
        if (key == L"format") return L"WAV";
        return key == L"name" ? testing::LibraryRowName(row) : key == L"duration" ? L"0:42" : L"";
      };
    }
    if (c.icon)
      list->cellIcon = [](std::size_t, const std::wstring& key) {
        ListView::CellIcon icon;
        if (key == L"name") {
          icon.svg = kIcon;
          icon.label = L"Missing";
        }
        return icon;
      };
    EXPECT_EQ(list->AutomationItemName(0), c.expected) << c.name;
    EXPECT_EQ(list->AutomationItemName(3), L"") << c.name;
  }
}

TEST_F(ListAccessTest, SelectAddRemoveAndInvokeItems) {
  auto list = MakeList(100);
  std::vector<int> told;
  std::vector<std::pair<int, std::uint32_t>> activated;
  list->onSelectionChanged = [&](int row) { told.push_back(row); };
  list->onRowActivatedEx = [&](int row, std::uint32_t mods) { activated.push_back({row, mods}); };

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
  EXPECT_EQ(told, (std::vector<int>{7, 4, 7, -1}));

  list->InvokeItem(100);
  EXPECT_TRUE(activated.empty());
  list->InvokeItem(60);
  EXPECT_EQ(activated, (std::vector<std::pair<int, std::uint32_t>>{{60, 0}}));
  EXPECT_EQ(list->SelectedRows(), (std::vector<int>{60}));
  const Rect bounds = list->AutomationItemBounds(60);
  EXPECT_FLOAT_EQ(bounds.y, 26 + 60 * 28 - list->scrollOffset);
  EXPECT_GT(bounds.y, 26);
  EXPECT_LT(bounds.y + bounds.height, 306);
  EXPECT_EQ(list->AutomationItemBounds(100).height, 0);
  // An added row is scrolled into view with two rows below it.
  list->AutomationSelect(90, true, false);
  EXPECT_FLOAT_EQ(list->scrollOffset, 93 * 28 - 280);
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
  EXPECT_EQ(std::wstring(list->HelpText({nameX, 26 + 28 + 14})), longName);
  EXPECT_EQ(std::wstring(list->HelpText({nameX, 5})), L"");  // the header

  list->cellTooltip = [](std::size_t row, const std::wstring&) { return L"Take " + std::to_wstring(row); };
  EXPECT_EQ(std::wstring(list->HelpText({nameX, 26 + 14})), L"Take 0");
  list->SetHelpText(L"Library");
  EXPECT_EQ(std::wstring(list->HelpText({nameX, 26 + 28 + 14})), L"Library");
}

}  // namespace
}  // namespace vx::ui
