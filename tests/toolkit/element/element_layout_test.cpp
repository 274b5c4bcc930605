// Element tree, invalidation, measure, arrange and hit testing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "toolkit/element/element.h"
#include "platform/win32/types.h"
#include "toolkit/window/window.h"

namespace vx::ui {
namespace {

std::shared_ptr<Element> Make() { return std::make_shared<Element>(); }

// A leaf with a fixed natural size and, for anchored placement, a minimum.
class Box : public Element {
 public:
  Box(float w, float h, Size anchored_minimum = {}) : size_{w, h}, anchored_minimum_(anchored_minimum) {}
  // Ignores the constraints on purpose, so every clamp a test sees was applied by
  // Element::Measure.
  Size OnMeasure(const SizeConstraints&) override { return size_; }
  Size AnchoredMinimumSize() override { return anchored_minimum_; }

 private:
  Size size_;
  Size anchored_minimum_;
};

// Clears the flags of the whole subtree. Building a tree marks its elements dirty, so tests call
// this first to see just the flags of the change under test.
void CleanTree(Element& e) {
  e.ClearDirtyFlags(kDirtyAll);
  for (auto& c : e.Children()) CleanTree(*c);
}

// The expected values are sums of bits: measure is 1, arrange 2 and paint 4. A measure request
// from below marks the boundary with all three (7) but reaches the root as arrange and paint (6).
TEST(ElementLayoutTest, InvalidationStopsMeasureAboveALayoutBoundary) {
  struct Case {
    const char* source;
    std::uint32_t flags;
    std::uint32_t root, boundary, leaf;
    bool application_switch = false;  // SetMeasureBoundary, the same flag
  };
  // In the third row the boundary itself is invalidated and the root gets 7: a boundary holds back
  // requests from its descendants, not its own.
  const Case cases[] = {
      {"leaf", kDirtyMeasure, 6, 7, 1},
      {"leaf", kDirtyMeasure, 6, 7, 1, true},
      {"boundary", kDirtyMeasure, 7, 1, 0},
      {"leaf", kDirtyArrange, 6, 6, 2},
      {"leaf", kDirtyPaint, 4, 4, 4},
  };
  for (const Case& c : cases) {
    auto root = Make();
    auto boundary = Make();
    auto leaf = Make();
    if (c.application_switch)
      boundary->SetMeasureBoundary(true);
    else
      boundary->SetLayoutBoundary(true);
    boundary->AddChild(leaf);
    root->AddChild(boundary);
    // Adding the children has marked the tree, which would hide what the single Invalidate call
    // below sets.
    CleanTree(*root);
    (std::string(c.source) == "leaf" ? leaf : boundary)->Invalidate(c.flags);
    EXPECT_EQ(root->DirtyFlags(), c.root) << c.source << " " << c.flags;
    EXPECT_EQ(boundary->DirtyFlags(), c.boundary) << c.source << " " << c.flags;
    EXPECT_EQ(leaf->DirtyFlags(), c.leaf) << c.source << " " << c.flags;
  }
}

TEST(ElementLayoutTest, TreeVisibilityAndFlexChangesMarkTheAncestors) {
  auto root = Make();
  auto mid = Make();
  auto leaf = Make();
  root->AddChild(mid);
  // A placement that differs from the current one in a single field.
  auto place = [&](auto ElementPlacement::*field, auto value) {
    // Starts from the current placement, so exactly one field differs and the row shows that this
    // field takes part in the comparison.
    ElementPlacement p = mid->Placement();
    p.*field = value;
    mid->SetPlacement(p);
  };
  struct Case {
    std::function<void()> change;
    std::uint32_t mid, root;
  };
  // The rows run in order on one tree and build on each other: the leaf is added before it is
  // removed, and mid is hidden before it is shown. Moving a row changes what the later ones test.
  const Case cases[] = {
      {[&] { mid->AddChild(leaf); }, kDirtyAll, kDirtyAll},
      {[&] { mid->RemoveChild(leaf.get()); }, kDirtyAll, kDirtyAll},
      {[&] { mid->SetVisible(false); }, kDirtyAll, kDirtyAll},
      {[&] { mid->SetVisible(true); }, kDirtyAll, kDirtyAll},
      {[&] { mid->SetFlex(1, 1, -1); }, kDirtyMeasure, kDirtyAll},
      {[&] { mid->SetMargins({1, 0, 0, 0}); }, kDirtyMeasure, kDirtyAll},
      {[&] { mid->SetBackground({1, 0, 0, 1}); }, kDirtyPaint, kDirtyPaint},
      {[&] { mid->SetPlacement(ElementPlacement(mid->Placement())); }, 0, 0},  // unchanged
      {[&] { place(&ElementPlacement::anchor_max_y, 0.5f); }, kDirtyMeasure, kDirtyAll},
      {[&] { place(&ElementPlacement::offset_bottom, 3.0f); }, kDirtyMeasure, kDirtyAll},
      {[&] { place(&ElementPlacement::anchored, std::uint8_t{1}); }, kDirtyMeasure, kDirtyAll},
  };
  // Names the failing row in the messages, as the changes have no printable form.
  int i = 0;
  for (const Case& c : cases) {
    CleanTree(*root);
    c.change();
    EXPECT_EQ(mid->DirtyFlags(), c.mid) << i;
    EXPECT_EQ(root->DirtyFlags(), c.root) << i;
    ++i;
  }
  // The second row took the leaf out of mid, so here it hangs on the root and hiding mid does not
  // affect it.
  root->AddChild(leaf);
  mid->SetVisible(false);
  EXPECT_TRUE(leaf->IsEffectivelyVisible());
  // The leaf's own visible flag is unchanged; moving it below the hidden mid is enough to make it
  // effectively invisible.
  mid->AddChild(leaf);
  EXPECT_FALSE(leaf->IsEffectivelyVisible());
}

// Checks the path from an element's invalidation to its window: the first request invalidates the
// client area, and further ones before the next paint add nothing.
TEST(ElementLayoutTest, RedrawRequestsReachTheWindowAndAreCoalesced) {
  Window window;
  auto root = Make();
  auto child = Make();
  root->AddChild(child);
  ASSERT_TRUE(window.Create(L"redraw", 100, 100, {.toolPopup = true}));
  window.SetContent(root);
  window.HandleMessage(win32::WM_PAINT, 0, 0);  // the paint ends the pending redraw
  std::uint64_t before = window.ClientInvalidations();
  child->Invalidate(kDirtyPaint);
  child->Invalidate(kDirtyMeasure);
  EXPECT_TRUE(window.IsRedrawPending());
  // Two invalidations of different kinds raise the counter by one, because the second finds a
  // redraw already pending.
  EXPECT_EQ(window.ClientInvalidations(), before + 1);
  // The result tells whether a window was reached, not whether a new redraw was started: it is
  // true here with one pending, and false for an element without a window.
  EXPECT_TRUE(child->RequestRedraw());
  EXPECT_FALSE(Make()->RequestRedraw());
  // The window is told the element where the change happened, not the
  // ancestor whose request reaches it first.
  root->SetName(L"root");
  child->SetName(L"leaf");
  window.HandleMessage(win32::WM_PAINT, 0, 0);  // lays the measured tree out,
  window.HandleMessage(win32::WM_PAINT, 0, 0);  // which asks for one more frame
  ASSERT_FALSE(window.IsRedrawPending());
  // Test mode is a global switch, so it is on for this one invalidation and off again at once.
  SetTestMode(true);
  child->Invalidate(kDirtyPaint);
  SetTestMode(false);
  EXPECT_EQ(window.RedrawRequesters().count("leaf"), 1u);
  EXPECT_EQ(window.RedrawRequesters().count("root"), 0u);
  // An arrange asks for a redraw, also of an element without a parent.
  auto loose = Make();
  loose->AttachToWindow(&window);
  // Ends any redraw still pending, so the one seen after the Arrange call can come from that call
  // alone.
  window.HandleMessage(win32::WM_PAINT, 0, 0);
  ASSERT_FALSE(window.IsRedrawPending());
  loose->Arrange({0, 0, 10, 10});
  EXPECT_TRUE(window.IsRedrawPending());
  loose->AttachToWindow(nullptr);
}

// The size passes through a fixed order: natural size, explicit size, the element's maximum, its
// minimum, then the constraints' maximum and minimum. Each step can override the ones before it.
TEST(ElementLayoutTest, MeasureClampsInOrder) {
  struct Case {
    Size natural;
    Size explicit_size;
    Size minimum;
    Size maximum;
    SizeConstraints constraints;
    Size expected;
  };
  // Constraints are written as minimum and maximum width, then minimum and maximum height. In the
  // last row the width 50 is cut to 30 and raised to 90, and the height 20 is cut to 10 and raised
  // to 40. An explicit size of 0 means none is set.
  const Case cases[] = {
      {{50, 20}, {0, 0}, {0, 0}, {1e9f, 1e9f}, {0, 1000, 0, 1000}, {50, 20}},
      {{50, 20}, {80, 0}, {0, 0}, {1e9f, 1e9f}, {0, 1000, 0, 1000}, {80, 20}},      // explicit width wins
      {{50, 20}, {300, 0}, {0, 0}, {100, 1e9f}, {0, 1000, 0, 1000}, {100, 20}},     // cut to the maximum
      {{50, 20}, {0, 0}, {120, 0}, {100, 1e9f}, {0, 1000, 0, 1000}, {120, 20}},     // minimum over maximum
      {{50, 20}, {0, 0}, {0, 0}, {1e9f, 15}, {0, 1000, 0, 1000}, {50, 15}},         // maximum height
      {{50, 20}, {0, 0}, {0, 0}, {1e9f, 1e9f}, {0, 30, 0, 1000}, {30, 20}},         // constraint maximum
      {{50, 20}, {0, 0}, {0, 0}, {1e9f, 1e9f}, {90, 30, 40, 10}, {90, 40}},         // constraint minimum wins
  };
  for (const Case& c : cases) {
    Box box(c.natural.width, c.natural.height);
    box.SetExplicitSize(c.explicit_size.width, c.explicit_size.height);
    box.SetMinimumSize(c.minimum.width, c.minimum.height);
    box.SetMaximumSize(c.maximum.width, c.maximum.height);
    // Margins are left, top, right, bottom, so they add 1 + 3 = 4 to the width and 2 + 4 = 6 to
    // the height. They are added after the clamping, so the result may exceed the constraints'
    // maximum.
    box.SetMargins({1, 2, 3, 4});
    Size got = box.Measure(c.constraints);
    EXPECT_FLOAT_EQ(got.width, c.expected.width + 4) << c.expected.width;
    EXPECT_FLOAT_EQ(got.height, c.expected.height + 6) << c.expected.height;
    EXPECT_EQ(box.DirtyFlags() & kDirtyMeasure, 0u);
  }
  // The clamp lowers to the maximum first, so a minimum above it wins.
  Size clamped = SizeConstraints{90, 30, 40, 10}.Clamp({50, 20});
  EXPECT_FLOAT_EQ(clamped.width, 90);
  EXPECT_FLOAT_EQ(clamped.height, 40);
}

TEST(ElementLayoutTest, DefaultLayoutStacksChildrenInsidePaddingBorderAndMargins) {
  auto root = Make();
  auto a = std::make_shared<Box>(40, 10);
  auto b = std::make_shared<Box>(60, 20);
  b->SetMargins({5, 1, 0, 2});
  root->SetPadding({4, 3, 2, 1});
  root->SetBorder({0, 0, 0, 1}, 1);
  root->AddChild(a);
  root->AddChild(b);
  Size desired = root->Measure({0, 1000, 0, 1000});
  // The border counts on both sides (2), then the padding (4 + 2), then the widest child with its
  // margins: b with 60 + 5 = 65 against 40 for a. The sum is 73.
  EXPECT_FLOAT_EQ(desired.width, 2 + 4 + 2 + 65);
  // Heights add up instead: border 2, padding 3 + 1, a with 10 and b with 20 + 1 + 2 = 23,
  // together 39.
  EXPECT_FLOAT_EQ(desired.height, 2 + 3 + 1 + 10 + 23);
  root->Arrange({10, 20, 200, 100});
  Rect content = root->ContentBounds();
  // The slot's x of 10 plus border 1 plus left padding 4; likewise y is 20 + 1 + 3 = 24.
  EXPECT_FLOAT_EQ(content.x, 15);
  EXPECT_FLOAT_EQ(content.y, 24);
  EXPECT_FLOAT_EQ(a->Bounds().y, 24);
  // The child is stretched to the content width of 200 - 8 = 192 and does not keep its measured
  // 40.
  EXPECT_FLOAT_EQ(a->Bounds().width, content.width);
  EXPECT_FLOAT_EQ(b->Bounds().x, 20);
  EXPECT_FLOAT_EQ(b->Bounds().y, 24 + 10 + 1);
  EXPECT_FLOAT_EQ(b->Bounds().height, 20);
  // Arranging clears the measure and arrange flags and leaves paint, since the element may have
  // moved.
  EXPECT_EQ(root->DirtyFlags(), kDirtyPaint);
  CleanTree(*root);
  root->Arrange({10, 20, 200, 100});  // an arrange marks the arranged for paint
  EXPECT_EQ(a->DirtyFlags(), kDirtyPaint);
  // The margins take 5 of the width 2 and 3 of the height 1; the negative remainders become 0.
  b->Arrange({0, 0, 2, 1});  // a slot smaller than the margins
  EXPECT_FLOAT_EQ(b->Bounds().width, 0);
  EXPECT_FLOAT_EQ(b->Bounds().height, 0);
}

TEST(ElementLayoutTest, DefaultMeasureOffersTheChildrenTheSpaceInsideTheChrome) {
  // Keeps the constraints of its last measure and counts the calls, which tells whether an arrange
  // measured it again.
  struct Recorder : Element {
    Size OnMeasure(const SizeConstraints& c) override {
      seen = c;
      ++measures;
      return {10, 10};
    }
    SizeConstraints seen;
    int measures = 0;
  };
  auto root = Make();
  auto child = std::make_shared<Recorder>();
  root->SetPadding({4, 3, 2, 1});
  root->SetBorder({0, 0, 0, 1}, 1);
  root->AddChild(child);
  root->Measure({0, 100, 0, 50});
  // The horizontal chrome is 2 of border and 6 of padding; the vertical one is 2 and 4, which
  // leaves 44 of the 50.
  EXPECT_FLOAT_EQ(child->seen.max_width, 100 - 8);
  EXPECT_FLOAT_EQ(child->seen.max_height, 50 - 6);
  root->Measure({0, 1e9f, 0, 1e9f});  // unbounded: passed on as 1e8
  EXPECT_FLOAT_EQ(child->seen.max_width, 1e8f);
  EXPECT_FLOAT_EQ(child->seen.max_height, 1e8f);
  root->Arrange({0, 0, 100, 50});  // a clean child keeps its measure
  EXPECT_EQ(child->measures, 2);
  child->Invalidate(kDirtyMeasure);
  root->Arrange({0, 0, 100, 50});  // a dirty one is measured again
  EXPECT_EQ(child->measures, 3);
  // A hidden child is passed over: it keeps the size it last measured.
  child->SetVisible(false);
  // With its only child hidden, the root is just its vertical chrome: 2 + 3 + 1 = 6.
  EXPECT_FLOAT_EQ(root->Measure({0, 100, 0, 50}).height, 6);
  EXPECT_FLOAT_EQ(child->DesiredSize().width, 10);
  EXPECT_FLOAT_EQ(child->DesiredSize().height, 10);
}

// Each placement is resolved in a parent of 200 by 100 with a child whose natural size is 40 by
// 10.
TEST(ElementLayoutTest, AnchoredChildrenArePlacedByTheirRecord) {
  struct Case {
    ElementPlacement placement;
    Rect expected;
    Size anchored_minimum;
  };
  ElementPlacement stretch;
  // The anchors are left at their defaults, which span the parent, so the offsets work as
  // distances from its edges: 200 - 10 - 20 = 170 wide and 100 - 5 - 15 = 80 high.
  stretch.anchored = 1;
  stretch.offset_left = 10;
  stretch.offset_top = 5;
  stretch.offset_right = 20;
  stretch.offset_bottom = 15;
  // The two offsets together exceed the parent: 200 - 150 - 150 is -100, which must become a width
  // of 0.
  ElementPlacement overflow = stretch;
  overflow.offset_left = 150;
  overflow.offset_right = 150;
  ElementPlacement centre;
  centre.anchored = 1;
  // Minimum and maximum anchors coincide, so the child hangs on the point (100, 50) with its own
  // size. The pivot of one half centres it there: x is 100 - 20 = 80 and y is 50 - 5 = 45.
  centre.anchor_min_x = centre.anchor_max_x = 0.5f;
  centre.anchor_min_y = centre.anchor_max_y = 0.5f;
  centre.pivot_x = centre.pivot_y = 0.5f;
  ElementPlacement zero_width = centre;
  // A width of 0 is a real size here, not a sign to use the measured one, so the child collapses
  // onto the anchor point at x 100.
  zero_width.width = 0;
  ElementPlacement sized = centre;
  // Around a point the offsets shift the child: x is 100 + 4 - 1 - 15 = 88. Raised to the anchored
  // minimum of 50 the width still centres on 103, which gives x 78. The height was measured, so
  // the minimum of 16 does not touch it.
  sized.width = 30;
  sized.offset_left = 4;
  sized.offset_right = 1;
  const Case cases[] = {
      {stretch, {10, 5, 170, 80}, {}},
      {overflow, {150, 5, 0, 80}, {}},
      {centre, {80, 45, 40, 10}, {}},   // measured size, centred
      {zero_width, {100, 45, 0, 10}, {}},
      {sized, {88, 45, 30, 10}, {}},
      // The anchored minimum raises a placement size; a measured one stays.
      {sized, {78, 45, 50, 10}, {50, 16}},
      {centre, {80, 45, 40, 10}, {50, 16}},
  };
  for (const Case& c : cases) {
    auto root = Make();
    auto child = std::make_shared<Box>(40, 10, c.anchored_minimum);
    child->SetPlacement(c.placement);
    root->AddChild(child);
    // Equal minimum and maximum force the root to exactly the size it is arranged with below.
    root->Measure({200, 200, 100, 100});
    root->Arrange({0, 0, 200, 100});
    const Rect& got = child->Bounds();
    EXPECT_FLOAT_EQ(child->DesiredSize().width, c.expected.width) << c.expected.x;  // measured to its slot
    EXPECT_FLOAT_EQ(got.x, c.expected.x) << c.expected.x;
    EXPECT_FLOAT_EQ(got.y, c.expected.y) << c.expected.x;
    EXPECT_FLOAT_EQ(got.width, c.expected.width) << c.expected.x;
    EXPECT_FLOAT_EQ(got.height, c.expected.height) << c.expected.x;
  }
  // Resolve alone keeps an overflowing stretch at width 0 too.
  EXPECT_FLOAT_EQ(overflow.Resolve({0, 0, 200, 100}, {40, 10}).width, 0);
}

// An inset of 32 at the top stands for a band covering the root's upper edge. An element that uses
// root insets keeps its own bounds but moves its content below that band.
TEST(ElementLayoutTest, UsesRootInsetsShrinksTheContentByTheCoveringBands) {
  auto root = Make();
  auto bar = std::make_shared<Box>(0, 50);
  auto inner = Make();
  bar->AddChild(inner);
  bar->SetUsesRootInsets(true);
  EXPECT_TRUE(bar->AppliesRootInsets());
  EXPECT_FALSE(inner->AppliesRootInsets());
  root->AddChild(bar);
  root->SetRootInsets({0, 32, 0, 0});
  // Read from a child, the record is still the root's: it is stored once for the tree.
  EXPECT_EQ(bar->RootInsets(), (Insets{0, 32, 0, 0}));
  EXPECT_EQ(root->EffectiveRootInsets(), (Insets{0, 32, 0, 0}));  // the root's own record, before any arrange
  root->Measure({800, 800, 600, 600});
  root->Arrange({0, 0, 800, 600});
  EXPECT_EQ(bar->EffectiveRootInsets(), (Insets{0, 32, 0, 0}));
  // The bar starts at y 0, inside the covered band, so its content begins at 32.
  EXPECT_FLOAT_EQ(inner->Bounds().y, 32);
  EXPECT_EQ(root->EffectiveRootInsets(), (Insets{0, 32, 0, 0}));
  root->ClearDirtyFlags(kDirtyAll);
  // Setting the same insets again must not mark anything, or each repeated report would cause a
  // new layout.
  root->SetRootInsets({0, 32, 0, 0});
  EXPECT_EQ(root->DirtyFlags(), 0u);
  // A new value set through a child marks the root, which needs measure and arrange but is not
  // marked for paint by this call.
  bar->SetRootInsets({0, 10, 0, 0});
  EXPECT_EQ(root->DirtyFlags(), kDirtyMeasure | kDirtyArrange);
}

TEST(ElementLayoutTest, InvisibleElementsMeasureArrangeAndHitNothing) {
  auto root = Make();
  auto child = std::make_shared<Box>(40, 10);
  root->AddChild(child);
  root->Measure({0, 100, 0, 100});
  root->Arrange({0, 0, 100, 100});
  child->SetVisible(false);
  EXPECT_FLOAT_EQ(root->Measure({0, 100, 0, 100}).height, 0);
  root->Arrange({0, 0, 100, 100});
  // The old bounds are therefore stale while the child is hidden, so hit testing has to check
  // visibility and cannot rely on the bounds.
  EXPECT_FLOAT_EQ(child->Bounds().width, 100);  // the default arrange passes it by
  // Arranged directly, a hidden element takes empty bounds whatever slot it is given.
  child->Arrange({0, 0, 100, 100});
  EXPECT_FLOAT_EQ(child->Bounds().width, 0);
  EXPECT_FLOAT_EQ(child->Measure({0, 100, 0, 100}).height, 0);
  EXPECT_FLOAT_EQ(child->DesiredSize().height, 0);
  EXPECT_EQ(root->HitTest({1, 1}), root.get());
  EXPECT_EQ(root->FindElementAt({1, 1}), root.get());
}

TEST(ElementLayoutTest, HitTestingIncludesLeftAndTopEdgesOnly) {
  auto root = Make();
  auto child = Make();
  root->AddChild(child);
  root->Arrange({0, 0, 100, 100});
  // Comes after the root's arrange, which would otherwise replace this slot by the default one.
  child->Arrange({10, 10, 20, 20});
  struct Case {
    Point p;
    Element* expected;
  };
  // The child covers 10 up to but not including 30 on both axes, so a point at 30 belongs to the
  // root. The root's own edge at 100 is outside in the same way, and nothing is hit there.
  const Case cases[] = {
      {{10, 10}, child.get()}, {{29.9f, 29.9f}, child.get()}, {{30, 15}, root.get()},
      {{15, 30}, root.get()},  {{100, 50}, nullptr},         {{-0.1f, 5}, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(root->HitTest(c.p), c.expected) << c.p.x << "," << c.p.y;
  auto top = Make();  // a later sibling lies on top of an earlier one
  root->AddChild(top);
  top->Arrange({20, 20, 20, 20});
  // The point lies in both children: the first covers 10 to 30 and the second 20 to 40.
  EXPECT_EQ(root->HitTest({25, 25}), top.get());
  EXPECT_EQ(root->FindElementAt({25, 25}), top.get());
  top->SetVisible(false);  // hidden, not yet arranged again
  EXPECT_NE(root->HitTest({25, 25}), top.get());
  root->RemoveChild(top.get());
  // The two searches part here: HitTest passes over elements that take no pointer input or are
  // disabled, while FindElementAt still reports them.
  child->SetAcceptsPointer(false);
  EXPECT_EQ(root->HitTest({15, 15}), root.get());
  EXPECT_EQ(root->FindElementAt({15, 15}), child.get());
  child->SetAcceptsPointer(true);
  child->SetEnabled(false);
  EXPECT_EQ(root->HitTest({15, 15}), root.get());
  EXPECT_EQ(root->FindElementAt({15, 15}), child.get());
  // Clearing this on the root takes its whole subtree out of both searches, the child included.
  root->SetHitTestable(false);
  EXPECT_EQ(root->FindElementAt({15, 15}), nullptr);
  EXPECT_EQ(root->HitTest({15, 15}), nullptr);
}

TEST(ElementLayoutTest, ReparentingMovesAndCyclesAreRefused) {
  Window window;
  auto root = Make();
  auto a = Make();
  auto b = Make();
  auto c = Make();
  auto grandchild = Make();
  // The content is set while the root is still empty, so the children added below must take over
  // the window from their parent, down to the grandchild.
  window.SetContent(root);
  root->AddChild(a);
  root->AddChild(b);
  a->AddChild(c);
  c->AddChild(grandchild);
  EXPECT_EQ(grandchild->WindowOf(), &window);

  b->AddChild(c);  // moves from a to b
  EXPECT_TRUE(a->Children().empty());
  EXPECT_EQ(c->Parent(), b.get());
  root->AddChild(a);  // same parent: moves to the end
  ASSERT_EQ(root->Children().size(), 2u);
  EXPECT_EQ(root->Children().back(), a);

  // Refused are the element itself, an ancestor and null. The first two would close a cycle in the
  // parent links; the checks below show that the tree is unchanged.
  EXPECT_FALSE(c->AddChild(c));
  EXPECT_FALSE(grandchild->AddChild(root));
  EXPECT_FALSE(c->AddChild(nullptr));
  EXPECT_EQ(root->Parent(), nullptr);
  EXPECT_EQ(c->Parent(), b.get());

  // Takes c out of b as AddChild would, and the index 0 puts it before the children already there.
  root->InsertChild(0, c);
  EXPECT_EQ(root->Children().front(), c);

  // The removed subtree stays whole but loses its window at every level, as the grandchild shows.
  // The local pointers keep it alive.
  root->RemoveChild(c.get());
  EXPECT_EQ(c->Parent(), nullptr);
  EXPECT_EQ(c->WindowOf(), nullptr);
  EXPECT_EQ(grandchild->WindowOf(), nullptr);
  EXPECT_FALSE(root->IsInSameTree(grandchild.get()));
  EXPECT_TRUE(c->IsInSameTree(grandchild.get()));
  EXPECT_TRUE(grandchild->IsInSameTree(c.get()));  // searched from the root
  root->RemoveChild(grandchild.get());  // not a direct child: ignored
  EXPECT_EQ(grandchild->Parent(), c.get());
}

// Two elements share a name: a1 lies deeper but in the first branch, b directly below the root in
// the second. Searching a's branch to its end first finds a1; a search level by level would find
// b.
TEST(ElementLayoutTest, FindByNameSearchesDepthFirst) {
  auto root = Make();
  auto a = Make();
  auto a1 = Make();
  auto b = Make();
  a->SetName(L"x");
  a1->SetName(L"target");
  b->SetName(L"target");
  root->SetName(L"root");
  a->AddChild(a1);
  root->AddChild(a);
  root->AddChild(b);
  EXPECT_EQ(root->FindByName(L"target"), a1);
  // The search includes the element it starts from.
  EXPECT_EQ(root->FindByName(L"root"), root);
  EXPECT_EQ(root->FindByName(L"none"), nullptr);
}

TEST(ElementLayoutTest, PaddingSelectorsReplaceTheScaledPadding) {
  // The scale is global to the process, so the test restores it at the end for the tests after it.
  float saved = UiScale();
  SetUiScale(1.5f);
  Element e;
  e.SetPadding({2, 4, 6, 8});
  Insets scaled = e.ResolvedPadding();
  // Each stored side is multiplied by 1.5, so 2, 4, 6, 8 become 3, 6, 9, 12.
  EXPECT_EQ(scaled, (Insets{3, 6, 9, 12}));
  // The first two selectors add up to the left and right padding, the last two to the top and
  // bottom; a null one adds nothing. The theme's values are used without a further multiplication
  // by the scale.
  e.SetPaddingSelectors(&Theme::Spacing1, &Theme::Spacing2, &Theme::Spacing3, nullptr);
  const Theme& t = CurrentTheme();
  Insets themed = e.ResolvedPadding();
  EXPECT_EQ(themed, (Insets{t.Spacing1 + t.Spacing2, t.Spacing3, t.Spacing1 + t.Spacing2, t.Spacing3}));
  e.SetPaddingSelectors(nullptr, nullptr, &Theme::Spacing3, nullptr);  // a vertical pair alone
  // One selector is enough to switch the stored padding off entirely: the sides without a selector
  // become 0 and do not fall back to the stored values.
  EXPECT_EQ(e.ResolvedPadding(), (Insets{0, t.Spacing3, 0, t.Spacing3}));
  e.SetPaddingSelectors(&Theme::Spacing1, nullptr, nullptr, nullptr);  // a horizontal one alone
  EXPECT_EQ(e.ResolvedPadding(), (Insets{t.Spacing1, 0, t.Spacing1, 0}));
  SetUiScale(saved);
}

// An element with selectable accessibility items.
class ItemList : public Element {
 public:
  std::uint32_t AccessibleItemCount() override { return 3; }
  // Items 1 and 2 are selected, so item 0 tests the selection and item 1, whose bounds have no
  // width, tests that an empty item is skipped.
  bool IsAccessibleItemSelected(std::uint32_t i) override { return i >= 1; }
  Rect AccessibleItemBounds(std::uint32_t i) override { return i == 1 ? Rect{0, 0, 0, 5} : items[i]; }
  Rect items[3] = {};
};

TEST(ElementLayoutTest, ClickablePointIsTheFirstSelectedVisibleItemOrTheCentre) {
  ItemList list;
  list.Arrange({0, 0, 100, 40});
  list.items[0] = {60, 0, 10, 10};  // not selected: never the point
  list.items[2] = {10, 20, 20, 40};  // partly outside: its visible part counts
  Point p = list.ClickablePoint();
  // Item 2 reaches from y 20 to 60 but the list ends at 40, so the visible part is 20 high with
  // its centre at (20, 30). The whole item would give y 40, on the edge that no longer counts as
  // inside.
  EXPECT_FLOAT_EQ(p.x, 20);
  EXPECT_FLOAT_EQ(p.y, 30);
  list.items[2] = {200, 0, 10, 10};  // outside the bounds
  p = list.ClickablePoint();
  // No selected item is visible now, so the point is the centre of the 100 by 40 list.
  EXPECT_FLOAT_EQ(p.x, 50);
  EXPECT_FLOAT_EQ(p.y, 20);
}

TEST(ElementLayoutTest, TheCursorQueryAsksCursorAt) {
  struct Sizer : Element {
    // Lets the answer depend on both arguments, so the results show that the point and the
    // modifiers arrive: 4 + 1 = 5 in the first query.
    std::uint32_t CursorAt(Point p, std::uint32_t modifiers) override { return p.x > 5 ? 4 + modifiers : 0; }
  } sizer;
  EXPECT_EQ(sizer.QueryCursor({10, 0}, 1), 5u);
  EXPECT_EQ(sizer.QueryCursor({1, 0}, 0), 0u);
}

TEST(ElementLayoutTest, ForegroundWithoutContrastFallsBackToTheThemeText) {
  Element e;
  e.SetForeground({0.5f, 0.5f, 0.5f, 1});
  EXPECT_FLOAT_EQ(e.ContrastedForeground().r, 0.5f);  // no contrast selector
  // Names the theme colour the foreground is compared with; without it the stored colour is
  // returned unchecked, as above.
  e.SetContrastSelector(&Theme::WindowBackground);
  Color dark = CurrentTheme().WindowBackground;
  // Text in exactly the background's colour has no contrast at all, so the theme's text colour
  // replaces it. White, set next, stands out enough and is kept.
  e.SetForeground(dark);
  EXPECT_FLOAT_EQ(e.ContrastedForeground().r, CurrentTheme().Text.r);
  e.SetForeground({1, 1, 1, 1});
  EXPECT_FLOAT_EQ(e.ContrastedForeground().r, 1.0f);
  Element themed;
  EXPECT_FLOAT_EQ(themed.ResolvedForeground().g, CurrentTheme().Text.g);  // alpha below 0: theme text
  // A selector names the theme colour used instead of the stored one.
  const Color accent = CurrentTheme().Accent;
  // Without a difference in green, the checks below could not tell the accent from the default
  // text colour.
  ASSERT_NE(accent.g, CurrentTheme().Text.g);
  themed.SetForegroundSelector(&Theme::Accent);
  EXPECT_FLOAT_EQ(themed.ResolvedForeground().g, accent.g);
  themed.SetBackground({0.25f, 0.25f, 0.25f, 1});
  EXPECT_FLOAT_EQ(themed.ResolvedBackground().g, 0.25f);
  // The stored background remains set, yet the selector takes precedence over it.
  themed.SetBackgroundSelector(&Theme::Accent);
  EXPECT_FLOAT_EQ(themed.ResolvedBackground().g, accent.g);
}

}  // namespace
}  // namespace vx::ui
