// The menu bar outside a window: keyboard-mode keys, mnemonics, the deep
// comparison that keeps titles, and the arrangement of titles.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/toolkit/chrome/menus/menus_test_support.h"
#include "toolkit/chrome/menus/menu_bar.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

std::vector<MenuSpec> BarSpecs(std::vector<std::wstring> titles) {
  std::vector<MenuSpec> specs;
  int id = 1;
  for (std::wstring& title : titles) specs.push_back({std::move(title), {MenuItem(id++, L"Item")}});
  return specs;
}

class MenuBarTest : public testing::MenusTest {};

// Without a window a title opens without a session and stays open, so the
// open title shows what a key asked for.
TEST_F(MenuBarTest, KeysInKeyboardModeOpenTheirTitles) {
  struct Case {
    const char* name;
    std::uint32_t key;
    bool handled;
    int open_after;
  };
  const Case cases[] = {
      {"Left with none open gives the last", 37, true, 2},
      {"Right with none open gives the first", 39, true, 0},
      {"End", 35, true, 2},
      {"Down", 40, true, 0},
      {"Esc with nothing open is not taken", 27, false, -1},
      {"a letter is not a bar key", 'F', false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuBar bar;
    bar.SetMenus(BarSpecs({L"&File", L"&Edit", L"&View"}), nullptr);
    EXPECT_EQ(bar.OnKeyDown({.virtual_key = c.key}), c.handled);
    EXPECT_EQ(bar.OpenIndex(), c.open_after);
  }
}

TEST_F(MenuBarTest, MnemonicsAreMarkedOrTheFirstLetterOrDigit) {
  struct Case {
    const char* name;
    std::wstring title;
    wchar_t key;
    bool found;
  };
  const Case cases[] = {
      {"marked", L"Save &As", L'A', true},
      {"marked, other key", L"Save &As", L'S', false},
      {"doubled ampersand: first letter", L"&&Edit", L'e', true},
      {"a lone ampersand marks nothing", L"&", L'&', false},
      {"digit first", L"2 Panes", L'2', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuBar bar;
    bar.SetMenus(BarSpecs({L"&Other", c.title}), nullptr);
    EXPECT_EQ(bar.FindMnemonic(c.key), c.found);
    EXPECT_EQ(bar.OpenIndex(), c.found ? 1 : -1);
  }
}

TEST_F(MenuBarTest, OnlyChangedTitlesRebuildTheTitles) {
  MenuBar bar;
  std::vector<MenuSpec> specs = BarSpecs({L"&File", L"&Edit"});
  bar.SetMenus(std::vector<MenuSpec>(specs), nullptr);
  bar.Measure({0, 800, 0, 100});
  bar.Arrange({0, 0, 800, 44});
  ASSERT_GT(bar.Titles()[0].bounds.width, 0);

  // A checked flag changes the items only: the arranged titles stay.
  specs[0].items[0].checked = true;
  bar.SetMenus(std::vector<MenuSpec>(specs), nullptr);
  EXPECT_TRUE(bar.Menus()[0].items[0].checked);
  EXPECT_GT(bar.Titles()[0].bounds.width, 0);

  // A new title text rebuilds them (empty until the next arrange).
  specs[1].title = L"&Edit more";
  bar.SetMenus(std::vector<MenuSpec>(specs), nullptr);
  EXPECT_EQ(bar.Titles()[1].label, L"Edit more");
  EXPECT_EQ(bar.Titles()[0].bounds.width, 0);
}

TEST_F(MenuBarTest, TitlePaddingIsSharedButCappedAtTheLargeSpacing) {
  const float cap = CurrentTheme().Spacing4;
  const float label = testing::FixedAdvance(L"File", CurrentTheme().FontSize).width;
  struct Case {
    const char* name;
    float bar_width;
    float title_width;
  };
  const Case cases[] = {
      {"wide bar: capped", 2000, label + 2 * cap},
      {"narrow bar: shared", 2 * label + 8, label + 4},
      {"too narrow: no padding", label, label},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuBar bar;
    bar.SetMenus(BarSpecs({L"&File", L"&Edit"}), nullptr);
    bar.Measure({0, c.bar_width, 0, 100});
    bar.Arrange({0, 0, c.bar_width, 44});
    EXPECT_FLOAT_EQ(bar.Titles()[0].bounds.width, c.title_width);
    EXPECT_FLOAT_EQ(bar.Titles()[1].bounds.x, c.title_width);
  }
}

}  // namespace
}  // namespace vx::ui
