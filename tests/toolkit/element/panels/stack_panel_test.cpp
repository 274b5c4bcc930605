// The stack panel: geometry table (grow, shrink floors, alignment, hidden
// children, unbounded measure), insets of an empty panel and the gap.
#include <gtest/gtest.h>

#include <algorithm>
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
  float side_margin = 0;  // left and right margin each
  float aspect = 0;       // above 0: as wide as offered up to `width`, height = width x aspect
  float min_height = 0;
};

// Keeps its aspect ratio, like a picture: narrower is shorter.
class AspectChild : public Element {
 public:
  AspectChild(float natural_width, float aspect) : natural_width_(natural_width), aspect_(aspect) {}
  Size OnMeasure(const SizeConstraints& c) override {
    float w = std::min(natural_width_, c.max_width);
    return {w, w * aspect_};
  }

 private:
  float natural_width_;
  float aspect_;
};

struct StackCase {
  const char* name;
  Orientation orientation;
  float gap;
  std::int32_t alignment;
  Size available;  // measure constraint maximum and arrange size
  std::vector<ChildSpec> children;
  Size measured;
  std::vector<Rect> placed;  // one per child, relative to the content origin; hidden children get zeros
  std::vector<float> desired_widths = {};  // after the measure, when given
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
    std::shared_ptr<Element> child;
    if (spec.aspect > 0) {
      child = std::make_shared<AspectChild>(spec.width, spec.aspect);
    } else {
      child = std::make_shared<Element>();
      child->SetExplicitSize(spec.width, spec.height);
    }
    child->SetMargins({spec.side_margin, 0, spec.side_margin, 0});
    child->SetFlex(spec.grow, spec.shrink, -1);
    child->SetMinimumSize(spec.min_width, spec.min_height);
    child->SetVisible(spec.visible);
    panel->AddChild(child);
    children.push_back(child);
  }
  Size measured = panel->Measure({0, c.available.width, 0, c.available.height});
  EXPECT_NEAR(measured.width, c.measured.width, 1e-3);
  EXPECT_NEAR(measured.height, c.measured.height, 1e-3);
  for (std::size_t i = 0; i < c.desired_widths.size(); ++i)
    EXPECT_NEAR(children[i]->DesiredSize().width, c.desired_widths[i], 1e-3) << "desired width of child " << i;
  // Arranged away from the origin; the table's rectangles are relative to it.
  const Point origin{7, 3};
  panel->Arrange({origin.x, origin.y, c.available.width, c.available.height});
  ASSERT_EQ(children.size(), c.placed.size());
  for (std::size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    Rect expected = c.placed[i];
    if (c.children[i].visible) {
      expected.x += origin.x;
      expected.y += origin.y;
    }
    testing::ExpectRect(children[i]->Bounds(), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StackPanelTest,
    ::testing::Values(
        StackCase{"GrowOneZeroOne", Orientation::Horizontal, 10, kAlignStretch, {400, 50},
                  {{100, 20, 1}, {100, 20, 0}, {100, 20, 1}}, {320, 20},
                  {{0, 0, 140, 50}, {150, 0, 100, 50}, {260, 0, 140, 50}}},
        // Free space shared 2:1 by the grow factors.
        StackCase{"GrowByFactor", Orientation::Horizontal, 0, kAlignStretch, {400, 50},
                  {{100, 20, 2}, {100, 20, 1}}, {200, 20}, {{0, 0, 100 + 200 * 2.0f / 3, 50}, {100 + 200 * 2.0f / 3, 0, 100 + 200 / 3.0f, 50}}},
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
                  {{50, 40}, {50, 40}}, {50, 50}, {{0, 0, 50, 25}, {0, 25, 50, 25}}},
        // Stacked taller than the panel is wide: still no shrinking in measure.
        StackCase{"VerticalNarrowerThanItsStack", Orientation::Vertical, 0, kAlignStart, {60, 50},
                  {{50, 40}, {50, 40}}, {50, 50}, {{0, 0, 50, 25}, {0, 25, 50, 25}}, {50, 50}},
        // At the bound the measure keeps the children's widths; the arrange shrinks them.
        StackCase{"AtTheBoundOnlyTheArrangeShrinks", Orientation::Horizontal, 0, kAlignStart, {100000, 50},
                  {{60000, 20}, {60000, 20}}, {100000, 20}, {{0, 0, 50000, 20}, {50000, 0, 50000, 20}},
                  {60000, 60000}},
        // Just under the bound the measure shrinks the children.
        StackCase{"ShrinksJustUnderTheBound", Orientation::Horizontal, 0, kAlignStart, {99999, 50},
                  {{60000, 20}, {60000, 20}}, {99999, 20}, {{0, 0, 49999.5f, 20}, {49999.5f, 0, 49999.5f, 20}},
                  {49999.5f, 49999.5f}},
        // The gap stays in the shrunk total.
        StackCase{"ShrinkKeepsTheGap", Orientation::Horizontal, 10, kAlignStart, {200, 50},
                  {{100, 20}, {100, 20}}, {200, 20}, {{0, 0, 95, 20}, {105, 0, 95, 20}}, {95, 95}},
        // Shares follow shrink factor x width: 200/300 and 100/300 of the 30 missing.
        StackCase{"ShrinkByFactor", Orientation::Horizontal, 0, kAlignStart, {170, 50},
                  {{100, 20, 0, 2}, {100, 20, 0, 1}}, {170, 20}, {{0, 0, 80, 20}, {80, 0, 90, 20}}, {80, 90}},
        // The first child's 75 includes its margins: it is measured 65 wide.
        // The second, taller than the panel, is measured again within its height.
        StackCase{"ShrinkKeepsMarginsAndHeight", Orientation::Horizontal, 0, kAlignStart, {150, 50},
                  {{90, 20, 0, 1, 0, true, 5}, {100, 80}}, {150, 50}, {{5, 0, 65, 20}, {75, 0, 75, 50}},
                  {75, 75}},
        // The picture is measured 150 wide (75 tall) first, 90 wide (45 tall)
        // after shrinking: the panel is as tall as the shrunk children.
        StackCase{"ShrunkChildGetsShorter", Orientation::Horizontal, 0, kAlignStart, {150, 200},
                  {{200, 0, 0, 1, 0, true, 0, 0.5f}, {100, 20}}, {150, 45}, {{0, 0, 90, 45}, {90, 0, 60, 20}},
                  {90, 60}},
        // Over by less than a hundredth of a DIP: the measure leaves the children be.
        StackCase{"OverByLessThanAHundredth", Orientation::Horizontal, 0, kAlignStart, {100, 50},
                  {{50, 20}, {50.005f, 20}}, {100, 20},
                  {{0, 0, 50 - 0.005f * 50 / 100.005f, 20}, {50 - 0.005f * 50 / 100.005f, 0, 50.005f - 0.005f * 50.005f / 100.005f, 20}},
                  {50, 50.005f}},
        // The arrange floor is the minimum width plus the margins: 80 + 10.
        StackCase{"ArrangeFloorKeepsMargins", Orientation::Horizontal, 0, kAlignStart, {150, 50},
                  {{90, 20, 0, 1, 80, true, 5}, {100, 20}}, {150, 20},
                  {{5, 0, 80, 20}, {90, 0, 75 - 15 * 75.0f / 165, 20}}, {90, 75}},
        // A vertical floor is the minimum height (30), not the minimum width (10).
        StackCase{"VerticalArrangeFloorIsTheMinimumHeight", Orientation::Vertical, 0, kAlignStart, {100, 50},
                  {{50, 40, 0, 1, 10, true, 0, 0, 30}, {50, 40}}, {50, 50}, {{0, 0, 50, 30}, {0, 30, 50, 25}}},
        // Too little room: a growing child that may not shrink keeps its size.
        StackCase{"OverfullGrowerKeepsItsSize", Orientation::Vertical, 0, kAlignStart, {100, 150},
                  {{20, 100, 1, 0}, {20, 100}}, {20, 150}, {{0, 0, 20, 100}, {0, 100, 20, 50}}},
        // Too little room and the only shrinkable child is empty: nothing to
        // take the shortfall from, so every child keeps its size.
        StackCase{"OverfullWithAnEmptyShrinker", Orientation::Vertical, 0, kAlignStart, {100, 50},
                  {{20, 0}, {20, 40, 0, 0}, {20, 40, 0, 0}}, {20, 50},
                  {{0, 0, 20, 0}, {0, 0, 20, 40}, {0, 40, 20, 40}}},
        // Grow factors summing to 0 share nothing.
        StackCase{"GrowFactorsSummingToZero", Orientation::Horizontal, 0, kAlignStart, {400, 50},
                  {{100, 20, 1}, {100, 20, -1}}, {200, 20}, {{0, 0, 100, 20}, {100, 0, 100, 20}}},
        // A negative grow factor takes no share (it still counts in the sum).
        StackCase{"NegativeGrowTakesNoShare", Orientation::Horizontal, 0, kAlignStart, {400, 50},
                  {{100, 20, 2}, {100, 20, -1}}, {200, 20}, {{0, 0, 500, 20}, {500, 0, 100, 20}}},
        // A negative shrink factor gives up nothing, at arrange or in the measure.
        StackCase{"NegativeShrinkKeepsItsSizeAtArrange", Orientation::Vertical, 0, kAlignStart, {100, 150},
                  {{20, 100, 0, 1}, {20, 100, 0, -1}}, {20, 150}, {{0, 0, 20, 50}, {0, 50, 20, 100}}},
        StackCase{"NegativeShrinkKeepsItsSizeInTheMeasure", Orientation::Horizontal, 0, kAlignStart, {150, 200},
                  {{200, 0, 0, -1, 0, true, 0, 0.5f}, {100, 20}}, {150, 75}, {{0, 0, 150, 75}, {150, 0, 0, 20}},
                  {150, 0}},
        // Room to spare and no grower: shrinkable children keep their size.
        StackCase{"SpareRoomDoesNotWidenShrinkers", Orientation::Vertical, 0, kAlignStart, {100, 150},
                  {{20, 50}, {20, 50}}, {20, 100}, {{0, 0, 20, 50}, {0, 50, 20, 50}}}),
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
  // The panel's own measure clamps too (a wrapping measure reads it directly).
  s = panel.OnMeasure({20, 500, 30, 500});
  EXPECT_FLOAT_EQ(s.width, 20);
  EXPECT_FLOAT_EQ(s.height, 30);
  s = panel.OnMeasure({0, 10, 0, 10});
  EXPECT_FLOAT_EQ(s.width, 10);
  EXPECT_FLOAT_EQ(s.height, 10);
}

TEST(StackPanelInsetsTest, ChildrenAreMeasuredInsideTheInsets) {
  SetUiScale(1.0f);
  StackPanel panel(Orientation::Horizontal);
  panel.SetPadding({3, 4, 5, 6});
  panel.SetBorder({0, 0, 0, 1}, 2);  // insets 12 across, 14 down
  auto child = std::make_shared<Element>();
  child->SetExplicitSize(500, 500);
  panel.AddChild(child);
  panel.Measure({0, 100, 0, 100});
  EXPECT_FLOAT_EQ(child->DesiredSize().width, 88);
  EXPECT_FLOAT_EQ(child->DesiredSize().height, 86);
  // The panel's minimum is not passed on: a small child stays small.
  child->SetExplicitSize(10, 10);
  panel.Measure({60, 100, 0, 100});
  EXPECT_FLOAT_EQ(child->DesiredSize().width, 10);
}

TEST(StackPanelDefaultsTest, NewPanelStretchesWithoutGapOrClipping) {
  SetUiScale(1.0f);
  StackPanel panel(Orientation::Vertical);
  EXPECT_EQ(panel.alignment, kAlignStretch);
  EXPECT_FLOAT_EQ(panel.ResolvedSpacing(), 0);
  EXPECT_FALSE(panel.ClipsChildren());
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

TEST(StackPanelSpacingTest, NewGapOrMetricAsksForAWholeLayout) {
  StackPanel panel(Orientation::Horizontal);
  panel.ClearDirtyFlags(kDirtyAll);
  panel.SetSpacing(4);
  EXPECT_EQ(panel.DirtyFlags(), kDirtyAll);
  panel.ClearDirtyFlags(kDirtyAll);
  panel.SetSpacingMetric(&Theme::Spacing2);
  EXPECT_EQ(panel.DirtyFlags(), kDirtyAll);
}

}  // namespace
}  // namespace vx::ui
