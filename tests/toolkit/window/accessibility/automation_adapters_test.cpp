// The control automation adapters: names and help texts, ranges, setters,
// the colour conversions and the small-target audit.
#include <gtest/gtest.h>

#include <cmath>
#include <cwchar>
#include <limits>
#include <memory>
#include <string>

#include "toolkit/collections/list_view.h"
#include "toolkit/collections/tab_bar.h"
#include "toolkit/controls/about_dialog.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/confirmation_dialog.h"
#include "toolkit/controls/color_picker.h"
#include "toolkit/controls/numeric_field.h"
#include "toolkit/controls/shortcuts_dialog.h"
#include "toolkit/controls/slider.h"
#include "toolkit/controls/timecode_field.h"
#include "toolkit/element/element.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/files/application_options.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/window/accessibility/automation_adapters.h"

namespace vx::ui {
namespace {

// Marks every translated text, so that a test sees which texts went through
// translation.
std::wstring MarkTranslated(std::wstring_view core) { return std::wstring(core) + L"*"; }

class AdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLanguage(L"de");
    SetTranslateHook(&MarkTranslated);
  }
  void TearDown() override {
    SetTranslateHook(nullptr);
    SetLanguage(L"en");
  }
};

TEST_F(AdapterTest, NamesComeFromLabelsHelpTextsAndTheDisplayName) {
  auto labelled = std::make_shared<Button>(L"Run");
  EXPECT_EQ(AutomationName(labelled.get(), -1, false), L"Run*");

  auto icon_only = std::make_shared<Button>(L"");
  icon_only->SetHelpText(L"Step");
  icon_only->SetName(L"step-button");
  EXPECT_EQ(AutomationName(icon_only.get(), -1, false), L"Step*");
  // The help text is the name, so it is not repeated as help.
  EXPECT_EQ(AutomationHelpText(icon_only.get()), L"");

  auto bare = std::make_shared<Button>(L"");
  bare->SetName(L"bare-button");
  EXPECT_EQ(AutomationName(bare.get(), -1, false), L"");

  auto panel = std::make_shared<Element>();
  panel->SetHelpText(L"Tools");
  panel->SetAccessibleName(L"Toolbox", false);
  EXPECT_EQ(AutomationName(panel.get(), -1, false), L"Toolbox*");
  EXPECT_EQ(AutomationHelpText(panel.get()), L"Tools*");
  panel->SetEnabled(false, L"Load a slot first");
  EXPECT_EQ(AutomationHelpText(panel.get()), L"Load a slot first*");

  auto root = std::make_shared<Element>();
  EXPECT_EQ(AutomationName(root.get(), -1, true), ApplicationOptions::Current().displayName);
  EXPECT_EQ(AutomationControlType(root.get(), -1, true), kRoleWindow);
  EXPECT_EQ(AutomationControlType(root.get(), -1, false), kRoleGroup);
}

TEST_F(AdapterTest, StockDialogsAreWindowsWhereverTheySit) {
  std::shared_ptr<Element> dialogs[] = {std::make_shared<ConfirmationDialog>(), std::make_shared<ShortcutsDialog>(),
                                        std::make_shared<AboutDialog>()};
  for (const auto& dialog : dialogs) EXPECT_EQ(AutomationControlType(dialog.get(), -1, false), kRoleWindow);
}

TEST_F(AdapterTest, ListRowsKeepTheirTextWhileTabsAreTranslated) {
  auto list = std::make_shared<ListView>();
  ListView::Column column;
  column.key = L"name";
  list->SetColumns({column});
  list->cellText = [](std::size_t row, const std::wstring&) { return L"row " + std::to_wstring(row); };
  list->cellTextIsLiteral = [](std::size_t, const std::wstring&) { return true; };
  list->SetRowCount(3);
  EXPECT_EQ(AutomationItemCount(list.get()), 3u);
  EXPECT_EQ(AutomationName(list.get(), 2, false), L"row 2");
  EXPECT_EQ(AutomationControlType(list.get(), 2, false), kRoleListItem);

  auto tabs = std::make_shared<TabBar>(std::vector<std::wstring>{L"Files", L"Notes"});
  EXPECT_EQ(AutomationName(tabs.get(), 1, false), L"Notes*");
  EXPECT_EQ(AutomationControlType(tabs.get(), 1, false), kRoleTabItem);
}

TEST_F(AdapterTest, RangesOfTheStockControls) {
  auto slider = std::make_shared<Slider>();
  slider->Minimum = 0;
  slider->Maximum = 100;
  auto slider_range = AutomationRangeInfo(slider.get());
  ASSERT_TRUE(slider_range);
  EXPECT_DOUBLE_EQ(slider_range->small_change, 5);
  EXPECT_DOUBLE_EQ(slider_range->large_change, 20);

  auto field = std::make_shared<NumericField>();
  field->SetRange(0, 10);
  field->SetStep(0.5);
  auto field_range = AutomationRangeInfo(field.get());
  ASSERT_TRUE(field_range);
  EXPECT_DOUBLE_EQ(field_range->small_change, 0.5);
  EXPECT_DOUBLE_EQ(field_range->large_change, 5);

  auto bar = std::make_shared<ScrollBar>(1);
  bar->SetRange(300, 500);
  auto bar_range = AutomationRangeInfo(bar.get());
  ASSERT_TRUE(bar_range);
  EXPECT_DOUBLE_EQ(bar_range->maximum, 0);
  EXPECT_DOUBLE_EQ(bar_range->large_change, 500);

  auto progress = std::make_shared<ProgressBar>();
  auto progress_range = AutomationRangeInfo(progress.get());
  ASSERT_TRUE(progress_range);
  EXPECT_TRUE(progress_range->read_only);
  EXPECT_FALSE(AutomationSetRangeValue(progress.get(), 0.5));
  EXPECT_FALSE(AutomationRangeInfo(std::make_shared<Element>().get()));
}

TEST_F(AdapterTest, SettersTakeWholeFiniteNumbersOnly) {
  auto field = std::make_shared<NumericField>();
  field->SetRange(0, 100);
  int commits = 0;
  field->ValueCommittedCallback = [&commits](double) { ++commits; };
  EXPECT_TRUE(AutomationSetValue(field.get(), L" 12"));
  EXPECT_DOUBLE_EQ(field->Value(), 12);
  EXPECT_EQ(commits, 1);
  for (const wchar_t* text : {L"12abc", L"", L"abc", L"nan", L"inf", L"1e999"}) {
    EXPECT_FALSE(AutomationSetValue(field.get(), text)) << "text " << std::string(text, text + std::wcslen(text));
  }
  EXPECT_DOUBLE_EQ(field->Value(), 12);
  EXPECT_EQ(commits, 1);

  const double kBad[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity()};
  auto slider = std::make_shared<Slider>();
  auto bar = std::make_shared<ScrollBar>(1);
  auto picker = std::make_shared<ColorPicker>();
  for (double bad : kBad) {
    EXPECT_FALSE(AutomationSetRangeValue(field.get(), bad));
    EXPECT_FALSE(AutomationSetRangeValue(slider.get(), bad));
    EXPECT_FALSE(AutomationSetRangeValue(bar.get(), bad));
    EXPECT_FALSE(AutomationSetRangeValue(picker.get(), bad));
  }
  EXPECT_DOUBLE_EQ(field->Value(), 12);

  field->SetEnabled(false);
  EXPECT_FALSE(AutomationSetValue(field.get(), L"3"));
  EXPECT_DOUBLE_EQ(field->Value(), 12);
}

TEST_F(AdapterTest, ATimecodeFieldSetPastItsEndStopsAtTheLastFrame) {
  auto field = std::make_shared<TimecodeField>();
  ASSERT_TRUE(field->SetFrameRate(24, 1));
  constexpr std::int64_t kSecond = 254016000000;
  field->SetRange(0, 10 * kSecond);
  EXPECT_TRUE(AutomationSetRangeValue(field.get(), 1e12));
  auto range = AutomationRangeInfo(field.get());
  ASSERT_TRUE(range);
  EXPECT_DOUBLE_EQ(range->maximum, 240);
  EXPECT_DOUBLE_EQ(range->value, 240);
  EXPECT_EQ(field->Value(), 10 * kSecond);
}

TEST(AutomationColourTest, HsvConversions) {
  Hsva red = RgbToHsv({1, 0, 0, 1});
  EXPECT_FLOAT_EQ(red.h, 0);
  EXPECT_FLOAT_EQ(red.s, 1);
  EXPECT_FLOAT_EQ(red.v, 1);
  EXPECT_FLOAT_EQ(red.a, 1);
  Hsva blue = RgbToHsv({0, 0, 1, 0.5f});
  EXPECT_FLOAT_EQ(blue.h, 240);
  EXPECT_FLOAT_EQ(blue.a, 0.5f);
  Color back = HsvToRgb({-120, 1, 1, 1});
  EXPECT_NEAR(back.r, 0, 1e-6);
  EXPECT_NEAR(back.g, 0, 1e-6);
  EXPECT_NEAR(back.b, 1, 1e-6);
}

TEST(AutomationTreeTest, ScrollBarsWithoutAreaOrHiddenAreNotListed) {
  struct Case {
    const char* what;
    bool scroll_bar;
    Rect arranged;
    bool visible;
    bool listed;
  };
  const Case cases[] = {
      {"bar with room", true, {0, 0, 12, 80}, true, true},
      {"bar of no width", true, {0, 0, 0, 80}, true, false},
      {"bar arranged at the zero rectangle", true, {0, 0, 0, 0}, true, false},
      {"hidden bar that kept its rectangle", true, {0, 0, 12, 80}, false, false},
      {"panel of no area", false, {0, 0, 0, 0}, true, true},
      {"hidden panel", false, {0, 0, 40, 40}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<Element> element =
        c.scroll_bar ? std::make_shared<ScrollBar>(kScrollVertical) : std::make_shared<Element>();
    element->Arrange(c.arranged);
    element->SetVisible(c.visible);
    EXPECT_EQ(IsListedInAutomationTree(element.get()), c.listed);
  }
  EXPECT_FALSE(IsListedInAutomationTree(nullptr));
}

TEST(AutomationAuditTest, SmallTargetsAreFoundInVisibleSubtreesOnly) {
  auto root = std::make_shared<Element>();
  auto small = std::make_shared<Button>(L"Small");
  auto nearly = std::make_shared<Button>(L"Nearly");
  auto hidden_panel = std::make_shared<Element>();
  auto hidden_button = std::make_shared<Button>(L"Hidden");
  root->AddChild(small);
  root->AddChild(nearly);
  root->AddChild(hidden_panel);
  hidden_panel->AddChild(hidden_button);
  hidden_panel->SetVisible(false);
  small->SetName(L"small-button");
  small->Arrange({0, 0, 20, 30});
  nearly->Arrange({30, 0, 23.6f, 30});
  hidden_button->Arrange({60, 0, 10, 10});

  std::size_t count = 99;
  std::vector<SmallTarget> found = FindSmallTargets(root.get(), 24, &count);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].name, L"small-button");
  EXPECT_FLOAT_EQ(found[0].width, 20);
  EXPECT_EQ(count, 2u);
}

}  // namespace
}  // namespace vx::ui
