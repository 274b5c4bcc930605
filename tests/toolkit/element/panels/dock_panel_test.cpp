// The dock panel (sides, oversize children, two fill children, None,
// unbounded measure, the arranged hook, freed children's sides) and the
// anchor panel's measure.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/element/panels/dock_panel.h"

namespace vx::ui {
namespace {

// Checks how a dock panel divides its area among its children, how both panels size themselves
// when measured, and how dock sides are recorded. The arrange cases are table rows: the test
// builds one element per row, docks it, runs Measure and then Arrange at 400 x 300, and compares
// the resulting bounds. The remaining tests drive a panel directly, with offers on both sides of
// the limit where a length counts as unbounded, and with a freed child whose address may be handed
// out again.
struct Docked {
  // Explicit size. Docking uses one axis of it: a left child of 100 x 10 takes 100 of the width
  // and is stretched to the full free height.
  Size size;
  // When false, SetDock is not called and `dock` is ignored; the panel then treats the child as
  // Fill.
  bool has_entry;
  Dock dock;
  // Bounds inside the margins, so smaller than the slot the child was given whenever margins are
  // set.
  Rect expected;
  Insets margins{};
  bool visible = true;
  Size desired{-1, -1};  // checked when not negative
};

struct DockCase {
  const char* name;
  std::vector<Docked> children;
};

// Records every rectangle passed to the hook, so a test can check both the number of calls and the
// area reported.
class HookedDockPanel : public DockPanel {
 public:
  void OnDockArranged(const Rect& content) override { arranged.push_back(content); }
  std::vector<Rect> arranged;
};

void ExpectSize(Size actual, float width, float height) {
  EXPECT_FLOAT_EQ(actual.width, width);
  EXPECT_FLOAT_EQ(actual.height, height);
}

class DockPanelTest : public ::testing::TestWithParam<DockCase> {};

TEST_P(DockPanelTest, Arrange) {
  const DockCase& c = GetParam();
  auto panel = std::make_shared<HookedDockPanel>();
  std::vector<std::shared_ptr<Element>> children;
  for (const Docked& d : c.children) {
    auto child = std::make_shared<Element>();
    child->SetExplicitSize(d.size.width, d.size.height);
    child->SetMargins(d.margins);
    child->Arrange({-1, -1, 7, 7});  // what a child the panel skips keeps
    child->SetVisible(d.visible);
    panel->AddChild(child);
    if (d.has_entry) panel->SetDock(child.get(), d.dock);
    children.push_back(child);
  }
  panel->Measure({0, 400, 0, 300});
  panel->Arrange({0, 0, 400, 300});
  // One entry means the hook ran once for the whole Measure and Arrange sequence. It has to be an
  // ASSERT, since the next line indexes the first element.
  ASSERT_EQ(panel->arranged.size(), 1u);
  EXPECT_FLOAT_EQ(panel->arranged[0].width, 400);
  for (std::size_t i = 0; i < children.size(); ++i) {
    SCOPED_TRACE(i);
    testing::ExpectRect(children[i]->Bounds(), c.children[i].expected);
    if (c.children[i].desired.width >= 0) {
      ExpectSize(children[i]->DesiredSize(), c.children[i].desired.width, c.children[i].desired.height);
    }
  }
}

// Must match the rectangle each child is arranged to before the panel runs. Its origin of -1 lies
// outside the panel's area, so no slot can equal it by chance.
const Rect kUntouched{-1, -1, 7, 7};


// Children take their slots in the order they were added, each from what the earlier ones left. In
// LeftAndTopCutToTheFreeSpace the left child wants 390 + 20 = 410, gets a slot of 400 and keeps
// 380 inside its margins; the top child then has width 0 at x = 400, and its 290 + 20 = 310 is cut
// to 300, leaving 280. The value 9 in RightBottomAndOther gets the remaining area without using it
// up or displacing the real fill child.
INSTANTIATE_TEST_SUITE_P(
    Cases, DockPanelTest,
    ::testing::Values(
        DockCase{"LeftTopFill",
                 {{{100, 10}, true, Dock::Left, {0, 0, 100, 300}},
                  {{10, 50}, true, Dock::Top, {100, 0, 300, 50}},
                  {{10, 10}, false, Dock::Fill, {100, 50, 300, 250}}}},
        DockCase{"RightBottomAndOther",
                 {{{60, 10}, true, Dock::Right, {340, 0, 60, 300}},
                  {{10, 40}, true, Dock::Bottom, {0, 260, 340, 40}},
                  {{10, 10}, true, static_cast<Dock>(9), {0, 0, 340, 260}},
                  {{10, 10}, true, Dock::Fill, {0, 0, 340, 260}}}},
        DockCase{"OversizeLeft",
                 {{{500, 10}, true, Dock::Left, {0, 0, 400, 300}},
                  {{50, 10}, true, Dock::Right, {400, 0, 0, 300}},
                  {{10, 10}, false, Dock::Fill, {400, 0, 0, 300}}}},
        DockCase{"LaterFillWinsAndNoneIsLeftAlone",
                 {{{10, 10}, false, Dock::Fill, kUntouched},
                  {{10, 10}, true, Dock::None, kUntouched},
                  {{10, 10}, false, Dock::Fill, {0, 0, 400, 300}}}},
        // Margins make a desired size larger than the free space it was
        // measured in: each side is cut to what is left.
        DockCase{"LeftAndTopCutToTheFreeSpace",
                 {{{390, 10}, true, Dock::Left, {10, 0, 380, 300}, {10, 0, 10, 0}},
                  {{10, 290}, true, Dock::Top, {400, 10, 0, 280}, {0, 10, 0, 10}},
                  {{10, 10}, false, Dock::Fill, {400, 300, 0, 0}}}},
        DockCase{"RightAndBottomCutToTheFreeSpace",
                 {{{390, 10}, true, Dock::Right, {10, 0, 380, 300}, {10, 0, 10, 0}},
                  {{10, 290}, true, Dock::Bottom, {0, 10, 0, 280}, {0, 10, 0, 10}},
                  {{10, 10}, false, Dock::Fill, {0, 0, 0, 0}}}},
        // Children are measured in the free space left to them; the fill
        // child exactly to the rest.
        DockCase{"MeasuredInTheFreeSpace",
                 {{{100, 10}, true, Dock::Left, {0, 0, 100, 300}, {}, true, {100, 10}},
                  {{350, 10}, true, Dock::Top, {100, 0, 300, 10}, {}, true, {300, 10}},
                  {{10, 10}, false, Dock::Fill, {100, 10, 300, 290}, {}, true, {300, 290}}}},
        DockCase{"HiddenChildIsNotTheFill",
                 {{{10, 10}, false, Dock::Fill, {0, 0, 400, 300}},
                  {{10, 10}, false, Dock::Fill, kUntouched, {}, false}}}),
    [](const ::testing::TestParamInfo<DockCase>& info) { return std::string(info.param.name); });

// Each axis is decided alone: a bounded one takes the offer as it is, 120 without padding added,
// and an unbounded one shrinks to the padding, 2 + 4 = 6 wide and 3 + 5 = 8 high.
TEST(DockPanelMeasureTest, TakesTheOfferOrItsInsets) {
  DockPanel panel;
  panel.SetPadding({2, 3, 4, 5});
  Size s = panel.Measure({0, 2e8f, 0, 120});
  ExpectSize(s, 6, 120);
  s = panel.Measure({0, 1e8f, 0, 2e8f});  // 1e8 already counts as unbounded
  ExpectSize(s, 6, 8);
}

TEST(DockPanelSidesTest, NewSideReplacesTheOldAndAsksForAWholeLayout) {
  DockPanel panel;
  auto child = std::make_shared<Element>();
  panel.SetDock(child.get(), Dock::Top);
  // Clears what the first SetDock raised, so the flags checked below can come only from the change
  // of side.
  panel.ClearDirtyFlags(kDirtyAll);
  panel.SetDock(child.get(), Dock::Right);
  EXPECT_EQ(panel.GetDock(child.get()), Dock::Right);
  EXPECT_EQ(panel.DirtyFlags(), kDirtyAll);
}

TEST(DockPanelSidesTest, FreedChildsSideIsNotInherited) {
  DockPanel panel;
  // Separate allocations, so the freed block can be handed out again.
  std::shared_ptr<Element> first(new Element);
  panel.SetDock(first.get(), Dock::Top);
  EXPECT_EQ(panel.GetDock(first.get()), Dock::Top);
  const Element* address = first.get();
  first.reset();
  std::shared_ptr<Element> second(new Element);
  // With a different address the lookup below would find no record in any case and prove nothing,
  // so the test is skipped.
  if (second.get() != address) GTEST_SKIP() << "the allocator did not reuse the address";
  EXPECT_EQ(panel.GetDock(second.get()), Dock::Fill);
}

TEST(AnchorPanelTest, MeasuresToTheOfferOrItsMinimum) {
  AnchorPanel panel;
  EXPECT_EQ(panel.Name(), L"AnchorPanel");
  Size s = panel.Measure({0, 2e8f, 0, 2e8f});
  ExpectSize(s, 1, 1);
  panel.SetMinimumSize(30, 0.5f);
  s = panel.Measure({0, 2e8f, 0, 2e8f});
  ExpectSize(s, 30, 1);
  s = panel.OnMeasure({0, 2e8f, 0, 2e8f});  // as a derived card calls it
  ExpectSize(s, 30, 1);
  s = panel.Measure({0, 250, 0, 90});
  ExpectSize(s, 250, 90);
  s = panel.Measure({0, 1e8f, 0, 1e8f});  // 1e8 still counts as bounded
  ExpectSize(s, 1e8f, 1e8f);
}

// A bounded offer is passed on, so the 50 x 40 child keeps its size in 250 x 90 and is cut to 30 x
// 20 by the smaller one. With an unbounded offer the child is measured in no space and ends at 0 x
// 0.
TEST(AnchorPanelTest, MeasuresItsShownChildrenInTheOfferOrInNothing) {
  AnchorPanel panel;
  auto child = std::make_shared<Element>();
  child->SetExplicitSize(50, 40);
  auto hidden = std::make_shared<Element>();
  hidden->SetExplicitSize(20, 20);
  // Gives the hidden child a desired width of 20 to keep; had the last, unbounded pass included
  // it, the width would have dropped to 0 as it does for the shown child.
  hidden->Measure({0, 100, 0, 100});
  hidden->SetVisible(false);
  panel.AddChild(child);
  panel.AddChild(hidden);
  panel.Measure({0, 250, 0, 90});
  ExpectSize(child->DesiredSize(), 50, 40);
  panel.Measure({0, 30, 0, 20});
  ExpectSize(child->DesiredSize(), 30, 20);
  panel.Measure({0, 2e8f, 0, 2e8f});
  ExpectSize(child->DesiredSize(), 0, 0);
  EXPECT_FLOAT_EQ(hidden->DesiredSize().width, 20);  // never measured while hidden
}

}  // namespace
}  // namespace vx::ui
