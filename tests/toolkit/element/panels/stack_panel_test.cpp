// The stack panel: geometry table (grow, shrink floors, alignment, hidden
// children, unbounded measure), insets of an empty panel and the gap.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/element/panels/stack_panel.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

struct ChildSpec {
  float width;
  float height;
  float grow = 0;
  float shrink = 1;
  float min_width = 0;
  bool visible = true;
};

struct StackCase {
  const char* name;
  Orientation orientation;
  float gap;
  std::int32_t alignment;
  Size available;  // measure constraint maximum and arrange size
  std::vector<ChildSpec> children;
  Size measured;
  std::vector<Rect> placed;  // one per child; hidden children get zeros
};

class StackPanelTest : public ::testing::TestWithParam<StackCase> {
 protected:
  void SetUp() override { SetUiScale(1.0f); }
};

TEST_P(StackPanelTest, Geometry) {
  const StackCase& c = GetParam();
  auto panel = std::make_shared<StackPanel>(c.orientation);
  panel->SetSpacing(c.gap);
  panel->alignment = c.alignment;
  std::vector<std::shared_ptr<Element>> children;
  for (const ChildSpec& spec : c.children) {
    auto child = std::make_shared<Element>();
    child->SetExplicitSize(spec.width, spec.height);
    child->SetFlex(spec.grow, spec.shrink, -1);
    child->SetMinimumSize(spec.min_width, 0);
    child->SetVisible(spec.visible);
    panel->AddChild(child);
    children.push_back(child);
  }
  Size measured = panel->Measure({0, c.available.width, 0, c.available.height});
  EXPECT_NEAR(measured.width, c.measured.width, 1e-3);
  EXPECT_NEAR(measured.height, c.measured.height, 1e-3);
  panel->Arrange({0, 0, c.available.width, c.available.height});
  ASSERT_EQ(children.size(), c.placed.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    testing::ExpectRect(children[i]->Bounds(), c.placed[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StackPanelTest,
    ::testing::Values(
        StackCase{"GrowOneZeroOne", Orientation::Horizontal, 10, kAlignStretch, {400, 50},
                  {{100, 20, 1}, {100, 20, 0}, {100, 20, 1}}, {320, 20},
                  {{0, 0, 140, 50}, {150, 0, 100, 50}, {260, 0, 140, 50}}},
        // Measure shrinks to 80 (floor), 100 (shrink 0), 50; arrange shrinks
        // the 30 still missing, keeping the floors.
        StackCase{"ShrinkFloors", Orientation::Horizontal, 0, kAlignStart, {200, 50},
                  {{100, 20, 0, 1, 80}, {100, 20, 0, 0}, {100, 20, 0, 1}}, {200, 20},
                  {{0, 0, 80, 20}, {80, 0, 100, 20}, {180, 0, 50 - 30 * 50.0f / 130, 20}}},
        StackCase{"UnboundedNeverShrinksInMeasure", Orientation::Horizontal, 0, kAlignEnd, {100000, 50},
                  {{100, 20}, {100, 30}}, {200, 30}, {{0, 30, 100, 20}, {100, 20, 100, 30}}},
        StackCase{"VerticalCentredHiddenTakesNoGap", Orientation::Vertical, 5, kAlignCentre, {200, 300},
                  {{100, 20}, {40, 40, 0, 1, 0, false}, {60, 30}}, {100, 55},
                  {{50, 0, 100, 20}, {0, 0, 0, 0}, {70, 25, 60, 30}}},
        StackCase{"VerticalStretchFillsWidth", Orientation::Vertical, 0, kAlignStretch, {200, 300},
                  {{100, 20}}, {100, 20}, {{0, 0, 200, 20}}},
        StackCase{"VerticalShrinksOnlyAtArrange", Orientation::Vertical, 0, kAlignStart, {100, 50},
                  {{50, 40}, {50, 40}}, {50, 50}, {{0, 0, 50, 25}, {0, 25, 50, 25}}}),
    [](const ::testing::TestParamInfo<StackCase>& info) { return std::string(info.param.name); });

TEST(StackPanelInsetsTest, EmptyPanelMeasuresToItsInsets) {
  SetUiScale(1.0f);
  StackPanel panel(Orientation::Horizontal);
  panel.SetPadding({3, 4, 5, 6});
  panel.SetBorder({0, 0, 0, 1}, 2);
  Size s = panel.Measure({0, 500, 0, 500});
  EXPECT_FLOAT_EQ(s.width, 12);
  EXPECT_FLOAT_EQ(s.height, 14);
  s = panel.Measure({20, 500, 30, 500});
  EXPECT_FLOAT_EQ(s.width, 20);
  EXPECT_FLOAT_EQ(s.height, 30);
}

TEST(StackPanelSpacingTest, MetricReplacesSpacingUntilSpacingIsSetAgain) {
  testing::ScopedTheme scoped(testing::ScrollTestTheme(0));  // Spacing3 8
  SetUiScale(1.5f);
  StackPanel panel(Orientation::Vertical);
  panel.SetSpacing(4);
  EXPECT_FLOAT_EQ(panel.ResolvedSpacing(), 6);
  panel.SetSpacingMetric(&Theme::Spacing3);
  EXPECT_FLOAT_EQ(panel.ResolvedSpacing(), CurrentTheme().Spacing3);
  EXPECT_FLOAT_EQ(panel.ResolvedSpacing(), 12);  // scaled by the theme
  panel.SetSpacing(2);
  EXPECT_FLOAT_EQ(panel.ResolvedSpacing(), 3);
}

}  // namespace
}  // namespace vx::ui
