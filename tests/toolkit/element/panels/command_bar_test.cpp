// The command bar: one-row layout and overflow by priority, two-row layout
// with its own overflow, measure and HeightForWidth, records and freed
// children's records.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/element/panels/command_bar.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

struct BarItem {
  std::int32_t placement;
  std::int32_t priority;
  Rect expected;
  bool shown = true;
  bool visible = true;
};

struct BarCase {
  const char* name;
  bool wrap;
  Size size;
  std::vector<BarItem> items;
};

class CommandBarTest : public ::testing::TestWithParam<BarCase> {
 protected:
  void SetUp() override { SetUiScale(1.0f); }
};

TEST_P(CommandBarTest, Arrange) {
  const BarCase& c = GetParam();
  auto bar = std::make_shared<CommandBar>();
  bar->wrap_to_two_rows = c.wrap;
  std::vector<std::shared_ptr<Element>> children;
  for (const BarItem& item : c.items) {
    auto child = std::make_shared<Element>();
    bar->AddChild(child);
    if (item.visible)
      bar->SetItemLayout(child.get(), item.placement, item.priority);
    else
      child->SetVisible(false);
    children.push_back(child);
  }
  bar->Measure({0, c.size.width, 0, c.size.height});
  bar->Arrange({0, 0, c.size.width, c.size.height});
  for (std::size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bar->IsItemShown(children[i].get()), c.items[i].shown);
    testing::ExpectRect(children[i]->Bounds(), c.items[i].expected);
  }
}

const Rect kHidden{0, 0, 0, 0};

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandBarTest,
    ::testing::Values(
        // 140 needed: D goes first (later of the two at 2), then B (106).
        BarCase{"HidesByPriority", false, {100, 38},
                {{kCommandTrailing, 0, {32, 4, 30, 30}},
                 {kCommandTrailing, 2, kHidden, false},
                 {kCommandTrailing, 1, {66, 4, 30, 30}},
                 {kCommandTrailing, 2, kHidden, false}}},
        // 106 needed: of the two at priority 1 only the later one goes.
        BarCase{"EqualPriorityHidesTheLaterOne", false, {100, 38},
                {{kCommandTrailing, 1, {32, 4, 30, 30}},
                 {kCommandTrailing, 1, kHidden, false},
                 {kCommandTrailing, 0, {66, 4, 30, 30}}}},
        BarCase{"LeadingFillTrailing", false, {300, 38},
                {{kCommandLeading, 1, {4, 4, 30, 30}},
                 {kCommandFill, 1, {38, 4, 190, 30}},
                 {kCommandTrailing, 1, {232, 4, 30, 30}},
                 {kCommandTrailing, 1, {266, 4, 30, 30}}}},
        // A hidden child takes no room: nothing has to go.
        BarCase{"HiddenChildTakesNoRoom", false, {100, 38},
                {{kCommandTrailing, 0, {32, 4, 30, 30}},
                 {kCommandTrailing, 1, {66, 4, 30, 30}},
                 {kCommandTrailing, 0, kHidden, true, false}}},
        // Tall enough for two rows, but the switch is off: one row, hiding.
        BarCase{"OneRowWithoutTheWrapSwitch", false, {100, 200},
                {{kCommandTrailing, 0, {32, 4, 30, 192}},
                 {kCommandTrailing, 1, kHidden, false},
                 {kCommandTrailing, 0, {66, 4, 30, 192}}}},
        BarCase{"OneRowWhileItFits", true, {300, 200},
                {{kCommandLeading, 0, {4, 4, 30, 192}}, {kCommandTrailing, 0, {266, 4, 30, 192}}}},
        BarCase{"PriorityZeroNeverHides", false, {50, 38},
                {{kCommandTrailing, 0, {-18, 4, 30, 30}}, {kCommandTrailing, 0, {16, 4, 30, 30}}}},
        // The second row still needs 106 with nothing to hide: buttons shrink to 28.
        BarCase{"TwoRowsShrinkTrailing", true, {100, 200},
                {{kCommandLeading, 0, {4, 4, 30, 30}},
                 {kCommandTrailing, 0, {4, 38, 28, 30}},
                 {kCommandTrailing, 0, {36, 38, 28, 30}},
                 {kCommandTrailing, 0, {68, 38, 28, 30}}}},
        BarCase{"TwoRowsHideThenFit", true, {100, 200},
                {{kCommandLeading, 0, {4, 4, 30, 30}},
                 {kCommandTrailing, 0, {32, 38, 30, 30}},
                 {kCommandTrailing, 0, {66, 38, 30, 30}},
                 {kCommandTrailing, 1, kHidden, false}}},
        BarCase{"TwoRowsEqualPriorityHidesTheLaterOne", true, {100, 200},
                {{kCommandLeading, 0, {4, 4, 30, 30}},
                 {kCommandTrailing, 1, {32, 38, 30, 30}},
                 {kCommandTrailing, 1, kHidden, false},
                 {kCommandTrailing, 0, {66, 38, 30, 30}}}},
        // The second row needs 208: only a trailing item may go, although a
        // leading one has the higher priority.
        BarCase{"TwoRowsLeadingFillsAndTrailing", true, {200, 200},
                {{kCommandLeading, 0, {4, 4, 30, 30}},
                 {kCommandLeading, 2, {38, 4, 30, 30}},
                 {kCommandFill, 1, {72, 4, 60, 30}},
                 {kCommandFill, 1, {136, 4, 60, 30}},
                 {kCommandTrailing, 0, {30, 38, 30, 30}},
                 {kCommandTrailing, 1, kHidden, false},
                 {kCommandTrailing, 0, {64, 38, 30, 30}},
                 {kCommandTrailing, 0, {98, 38, 30, 30}},
                 {kCommandTrailing, 0, {132, 38, 30, 30}},
                 {kCommandTrailing, 0, {166, 38, 30, 30}}}},
        // 210 needed: a trailing item goes, never a fill item.
        BarCase{"OneRowTwoFills", false, {200, 38},
                {{kCommandLeading, 0, {4, 4, 30, 30}},
                 {kCommandFill, 3, {38, 4, 60, 30}},
                 {kCommandFill, 0, {102, 4, 60, 30}},
                 {kCommandTrailing, 1, kHidden, false},
                 {kCommandTrailing, 0, {166, 4, 30, 30}}}},
        // Nothing can go: the fill items are squeezed to width 0, one gap apart.
        BarCase{"OneRowFillsSqueezed", false, {60, 38},
                {{kCommandLeading, 0, {4, 4, 30, 30}},
                 {kCommandFill, 0, {38, 4, 0, 30}},
                 {kCommandFill, 0, {42, 4, 0, 30}},
                 {kCommandTrailing, 0, {26, 4, 30, 30}}}},
        // Another placement counts as a button but is never placed.
        BarCase{"UnknownPlacementIsNotArranged", false, {200, 38},
                {{kCommandTrailing, 0, {166, 4, 30, 30}}, {7, 0, kHidden, true}}},
        // Too low for two rows: one row with hiding instead.
        BarCase{"TooLowForTwoRows", true, {100, 60},
                {{kCommandLeading, 0, {4, 4, 30, 52}},
                 {kCommandTrailing, 0, {66, 4, 30, 52}},
                 {kCommandTrailing, 3, kHidden, false}}}),
    [](const ::testing::TestParamInfo<BarCase>& info) { return std::string(info.param.name); });

TEST(CommandBarMeasureTest, RowsAndWidths) {
  SetUiScale(1.0f);
  CommandBar bar;
  for (int i = 0; i < 4; ++i) bar.AddChild(std::make_shared<Element>());
  bar.SetItemLayout(bar.Children()[1].get(), kCommandFill, 0);
  // Content width 8 + 3 x 30 + 48 + 3 x 4 = 158.
  Size s = bar.Measure({0, 1e6f, 0, 1e6f});
  EXPECT_FLOAT_EQ(s.width, 158);
  EXPECT_FLOAT_EQ(s.height, 38);
  EXPECT_FLOAT_EQ(bar.Children()[1]->DesiredSize().width, 48);
  EXPECT_FLOAT_EQ(bar.HeightForWidth(120), 38);  // no second row by default
  bar.wrap_to_two_rows = true;
  s = bar.Measure({0, 1e6f, 0, 1e6f});
  EXPECT_FLOAT_EQ(s.height, 38);  // unbounded: never two rows
  s = bar.Measure({0, 120, 0, 500});
  EXPECT_FLOAT_EQ(s.width, 120);
  EXPECT_FLOAT_EQ(s.height, 72);
  EXPECT_FLOAT_EQ(bar.HeightForWidth(120), 72);
  EXPECT_FLOAT_EQ(bar.HeightForWidth(158), 38);
  EXPECT_FLOAT_EQ(bar.HeightForWidth(157.995f), 38);  // within the 0.01 tolerance
  EXPECT_FLOAT_EQ(bar.HeightForWidth(150), 72);       // the fill item counts 48
  s = bar.Measure({0, 200, 0, 500});                   // a bounded bar takes the offer
  EXPECT_FLOAT_EQ(s.width, 200);
  EXPECT_FLOAT_EQ(s.height, 38);
  bar.Children()[3]->SetVisible(false);  // a hidden child takes no room: 124
  EXPECT_FLOAT_EQ(bar.HeightForWidth(130), 38);
  s = bar.Measure({0, 1e6f, 0, 1e6f});
  EXPECT_FLOAT_EQ(s.width, 124);
  bar.wrap_to_two_rows = false;
  EXPECT_FLOAT_EQ(bar.HeightForWidth(120), 38);
}

TEST(CommandBarMeasureTest, SizesFollowTheUiScale) {
  SetUiScale(2.0f);
  CommandBar bar;
  bar.AddChild(std::make_shared<Element>());
  bar.AddChild(std::make_shared<Element>());
  Size s = bar.Measure({0, 1e6f, 0, 1e6f});
  SetUiScale(1.0f);
  EXPECT_FLOAT_EQ(s.width, 2 * (8 + 2 * 30 + 4));
  EXPECT_FLOAT_EQ(s.height, 2 * 38);
}

TEST(CommandBarMeasureTest, UnboundedBarNeverTakesTwoRows) {
  SetUiScale(1.0f);
  CommandBar bar;
  bar.wrap_to_two_rows = true;
  bar.item_size = 200000;  // content 200008, past the unbounded limit
  bar.AddChild(std::make_shared<Element>());
  Size s = bar.Measure({0, 100000, 0, 1e7f});
  EXPECT_FLOAT_EQ(s.height, 200008);
}

TEST(CommandBarRecordsTest, DefaultsPrioritiesAndWiderBarShowsAgain) {
  SetUiScale(1.0f);
  auto bar = std::make_shared<CommandBar>();
  auto a = std::make_shared<Element>();
  auto b = std::make_shared<Element>();
  bar->AddChild(a);
  bar->AddChild(b);
  EXPECT_EQ(bar->Name(), L"CommandBar");
  EXPECT_TRUE(bar->ClipsChildren());
  EXPECT_TRUE(bar->IsItemShown(a.get()));
  bar->SetItemLayout(nullptr, kCommandLeading, 3);
  bar->SetItemLayout(a.get(), kCommandLeading, -4);
  EXPECT_EQ(bar->ItemRecord(a.get()).priority, 0);
  EXPECT_EQ(bar->ItemRecord(b.get()).placement, kCommandTrailing);
  bar->ClearDirtyFlags(kDirtyAll);
  bar->SetItemLayout(b.get(), kCommandTrailing, 1);
  EXPECT_EQ(bar->DirtyFlags(), kDirtyAll);
  bar->Arrange({0, 0, 60, 38});
  EXPECT_FALSE(bar->IsItemShown(b.get()));
  bar->Arrange({0, 0, 200, 38});
  EXPECT_TRUE(bar->IsItemShown(b.get()));
  EXPECT_FLOAT_EQ(b->Bounds().x, 166);
  bar->Arrange({5, 7, 60, 38});  // hidden again: an empty slot at the corner
  EXPECT_FALSE(bar->IsItemShown(b.get()));
  testing::ExpectRect(b->Bounds(), {5, 7, 0, 0});
}

TEST(CommandBarRecordsTest, FreedChildsRecordIsNotInherited) {
  CommandBar bar;
  // Separate allocations, so the freed block can be handed out again.
  std::shared_ptr<Element> first(new Element);
  bar.SetItemLayout(first.get(), kCommandLeading, 5);
  const Element* address = first.get();
  first.reset();
  std::shared_ptr<Element> second(new Element);
  if (second.get() != address) GTEST_SKIP() << "the allocator did not reuse the address";
  EXPECT_EQ(bar.ItemRecord(second.get()).placement, kCommandTrailing);
  EXPECT_EQ(bar.ItemRecord(second.get()).priority, 0);
}

}  // namespace
}  // namespace vx::ui
