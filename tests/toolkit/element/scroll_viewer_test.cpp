// The scroll viewer: layout with the reserved strip, the animated and
// precise wheel, motion off, panning, bringing into view, pending scrolls
// and content that shrinks.
#include <gtest/gtest.h>

#include <memory>

#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/element/motion.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/element/scroll_viewer.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

class ScrollViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetMotionMode(Motion::On);
    viewer_ = std::make_shared<ScrollViewer>();
    content_ = std::make_shared<Element>();
    content_->SetExplicitSize(100, 1000);
    viewer_->SetContent(content_);
    Layout();
  }
  void TearDown() override {
    viewer_.reset();
    SetMotionMode(Motion::System);
  }

  void Layout() {
    viewer_->Measure({0, 300, 0, 300});
    viewer_->Arrange({0, 0, 300, 300});
  }

  static PointerEvent Wheel(float notches) {
    PointerEvent e;
    e.wheel_notches = notches;
    return e;
  }

  testing::ScopedTheme theme_{testing::ScrollTestTheme(0)};
  std::shared_ptr<ScrollViewer> viewer_;
  std::shared_ptr<Element> content_;
};

TEST_F(ScrollViewerTest, LayoutReservesTheBarStrip) {
  ASSERT_EQ(viewer_->Children().size(), 2u);
  EXPECT_EQ(viewer_->Children()[0], content_);
  EXPECT_EQ(viewer_->Children()[1].get(), &viewer_->Bar());
  EXPECT_EQ(viewer_->Bar().AccessibleName(), L"Vertical scroll bar");
  EXPECT_TRUE(viewer_->ClipsChildren());
  EXPECT_FLOAT_EQ(viewer_->ContentSize().height, 1000);
  EXPECT_FLOAT_EQ(content_->Bounds().width, 280);  // 12 + 8 narrower
  EXPECT_FLOAT_EQ(viewer_->ViewportRect().width, 280);
  const Rect bar = viewer_->Bar().Bounds();
  EXPECT_FLOAT_EQ(bar.x, 288);
  EXPECT_FLOAT_EQ(bar.height, 300);
  EXPECT_TRUE(viewer_->Bar().IsVisible());
  EXPECT_FLOAT_EQ(viewer_->Bar().Extent(), 1000);
  EXPECT_FLOAT_EQ(viewer_->Bar().Viewport(), 300);

  // Unbounded: the content's size plus the strip.
  Size size = viewer_->Measure({0, 2e8f, 0, 2e8f});
  EXPECT_FLOAT_EQ(size.width, 120);
  EXPECT_FLOAT_EQ(size.height, 1000);
  // Bounded: the constraint, whatever the content.
  size = viewer_->OnMeasure({0, 300, 0, 300});
  EXPECT_FLOAT_EQ(size.width, 300);
  EXPECT_FLOAT_EQ(size.height, 300);
  // Unbounded with padding: the insets are added.
  viewer_->SetPadding({1, 5, 2, 7});
  size = viewer_->Measure({0, 2e8f, 0, 2e8f});
  EXPECT_FLOAT_EQ(size.width, 123);
  EXPECT_FLOAT_EQ(size.height, 1012);
}

TEST_F(ScrollViewerTest, HorizontalOffsetStaysWithinTheContentWidth) {
  // Measured 280 wide (the view), the margins make the content 20 wider.
  content_->SetExplicitSize(500, 1000);
  content_->SetMargins({10, 0, 10, 0});
  Layout();
  EXPECT_FLOAT_EQ(viewer_->ContentSize().width, 300);
  viewer_->ScrollTo(50, 0);
  EXPECT_FLOAT_EQ(viewer_->OffsetX(), 20);
  Layout();
  EXPECT_FLOAT_EQ(content_->Bounds().x, -10);  // shifted left by 20, inside its margin of 10
  viewer_->ScrollTo(-5, 0);
  EXPECT_FLOAT_EQ(viewer_->OffsetX(), 0);
  // A box narrower than the strip leaves a view of width 0.
  EXPECT_FLOAT_EQ(viewer_->ViewportRect({0, 0, 10, 50}).width, 0);
}

TEST_F(ScrollViewerTest, WheelNotchesAnimateAndAddUp) {
  EXPECT_TRUE(viewer_->OnPointerWheel(Wheel(3)));  // away from the user at the top
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 0);
  EXPECT_FALSE(viewer_->IsAnimating());

  EXPECT_TRUE(viewer_->OnPointerWheel(Wheel(-3)));
  EXPECT_TRUE(viewer_->IsAnimating());
  EXPECT_TRUE(viewer_->IsRegistered());
  EXPECT_FLOAT_EQ(viewer_->MotionGoal(), 144);
  MotionTarget::TickAll(0.016);
  Layout();  // the arrange sets the bar without hearing back from it
  EXPECT_TRUE(viewer_->IsAnimating());
  float midway = viewer_->OffsetY();
  EXPECT_GT(midway, 0);
  EXPECT_LT(midway, 144);
  EXPECT_TRUE(viewer_->OnPointerWheel(Wheel(-1)));
  EXPECT_FLOAT_EQ(viewer_->MotionGoal(), 192);
  for (int i = 0; i < 20 && viewer_->IsRegistered(); ++i) MotionTarget::TickAll(0.016);
  EXPECT_FALSE(viewer_->IsRegistered());
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 192);
}

TEST_F(ScrollViewerTest, PreciseWheelAndMotionOffMoveAtOnce) {
  viewer_->ScrollTo(0, 10);
  PointerEvent precise;
  precise.precise = 1;
  precise.precise_delta = 30;
  viewer_->ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(viewer_->OnPointerWheel(precise));
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 0);
  EXPECT_FALSE(viewer_->IsAnimating());
  EXPECT_NE(viewer_->DirtyFlags() & kDirtyArrange, 0u);
  // At the limit the wheel is still taken, and it settles a running animation there.
  ASSERT_TRUE(viewer_->OnPointerWheel(Wheel(-3)));
  ASSERT_TRUE(viewer_->IsAnimating());
  EXPECT_TRUE(viewer_->OnPointerWheel(precise));
  EXPECT_FALSE(viewer_->IsAnimating());
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 0);
  MotionTarget::TickAll(0.016);  // the registry lets the settled viewer go
  EXPECT_FALSE(viewer_->IsRegistered());
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 0);

  SetMotionMode(Motion::Off);
  EXPECT_TRUE(viewer_->OnPointerWheel(Wheel(-1)));
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 48);
  EXPECT_FALSE(viewer_->IsRegistered());
}

TEST_F(ScrollViewerTest, MiddleButtonPans) {
  viewer_->ScrollTo(0, 100);
  PointerEvent down;
  down.button = 1;
  EXPECT_FALSE(viewer_->OnPointerDown(down));
  down.button = 3;
  down.position = {50, 200};
  ASSERT_TRUE(viewer_->OnPointerWheel(Wheel(-1)));
  ASSERT_TRUE(viewer_->IsAnimating());
  ASSERT_TRUE(viewer_->OnPointerDown(down));
  EXPECT_FALSE(viewer_->IsAnimating());  // the press ends the wheel animation
  EXPECT_TRUE(viewer_->IsPressed());
  EXPECT_EQ(viewer_->CursorAt({}, 0), kCursorClosedHand);
  PointerEvent move;
  move.position = {50, 250};
  EXPECT_TRUE(viewer_->OnPointerMove(move));
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 50);
  move.position = {50, 900};
  viewer_->OnPointerMove(move);
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 0);  // clamped
  EXPECT_TRUE(viewer_->OnPointerCancel({}));
  EXPECT_EQ(viewer_->CursorAt({}, 0), 0u);
  EXPECT_FALSE(viewer_->IsPressed());
  EXPECT_FALSE(viewer_->OnPointerMove(move));
}

TEST_F(ScrollViewerTest, ContentAsTallAsTheViewDoesNotScroll) {
  ASSERT_TRUE(viewer_->OnPointerWheel(Wheel(-1)));  // an animation still running
  content_->SetExplicitSize(100, 300);
  Layout();
  EXPECT_FALSE(viewer_->Bar().IsVisible());
  PointerEvent down;
  down.button = 3;
  EXPECT_FALSE(viewer_->OnPointerDown(down));
  EXPECT_FALSE(viewer_->OnPointerWheel(Wheel(-1)));
  EXPECT_FALSE(viewer_->IsAnimating());  // that wheel ended it
}

TEST_F(ScrollViewerTest, BringIntoView) {
  auto below = std::make_shared<Element>();
  auto tall = std::make_shared<Element>();
  content_->AddChild(below);
  content_->AddChild(tall);
  below->Arrange({0, 400, 50, 40});  // 100 below the view's bottom
  tall->Arrange({0, 100, 50, 400});  // taller than the view, overlapping it
  ScrollViewer::BringIntoView(tall.get());
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 0);
  ScrollViewer::BringIntoView(below.get());
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 140);
  viewer_->ScrollIntoView({0, -20, 10, 10});  // above the view
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 120);
  ScrollViewer::BringIntoView(nullptr);
  ScrollViewer::BringIntoView(viewer_.get());  // no parent: nothing
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 120);
  // Spans taller than the view: one below it is scrolled to its top, one
  // above it to its bottom.
  viewer_->ScrollTo(0, 0);
  viewer_->ScrollIntoView({0, 400, 10, 350});
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 400);
  viewer_->ScrollIntoView({0, -400, 10, 350});
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 50);
}

TEST_F(ScrollViewerTest, ScrollToEndsAnAnimationAndAPendingScroll) {
  ASSERT_TRUE(viewer_->OnPointerWheel(Wheel(-3)));
  ASSERT_TRUE(viewer_->IsAnimating());
  viewer_->ClearDirtyFlags(kDirtyAll);
  viewer_->ScrollTo(0, 50);
  EXPECT_FALSE(viewer_->IsAnimating());
  EXPECT_FALSE(viewer_->IsRegistered());
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 50);
  EXPECT_NE(viewer_->DirtyFlags() & kDirtyArrange, 0u);
  viewer_->ScrollBy(30);
  viewer_->ScrollTo(0, 60);
  EXPECT_FLOAT_EQ(viewer_->PendingDelta(), 0);
  Layout();
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 60);
  viewer_->ScrollTo(0, 5000);  // clamped at once
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 700);
  // A wheel step after a jump animates from where the view now is.
  viewer_->ScrollTo(0, 300);
  ASSERT_TRUE(viewer_->OnPointerWheel(Wheel(-1)));
  MotionTarget::TickAll(0.016);
  EXPECT_GE(viewer_->OffsetY(), 300);
  EXPECT_LE(viewer_->OffsetY(), 348);
}

TEST_F(ScrollViewerTest, NewContentReplacesTheOldAndDropsAPendingScroll) {
  viewer_->ScrollBy(30);
  auto other = std::make_shared<Element>();
  other->SetExplicitSize(100, 500);
  viewer_->ClearDirtyFlags(kDirtyAll);
  viewer_->SetContent(other);
  EXPECT_FLOAT_EQ(viewer_->PendingDelta(), 0);
  EXPECT_EQ(viewer_->DirtyFlags(), kDirtyAll);
  ASSERT_EQ(viewer_->Children().size(), 2u);
  EXPECT_EQ(viewer_->Children()[0], other);
  EXPECT_EQ(viewer_->Children()[1].get(), &viewer_->Bar());
  Layout();
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 0);
  EXPECT_FLOAT_EQ(viewer_->ContentSize().height, 500);
}

TEST_F(ScrollViewerTest, BringIntoViewAdjustsEveryEnclosingViewer) {
  auto inner = std::make_shared<ScrollViewer>();
  inner->SetExplicitSize(200, 1000);
  auto column = std::make_shared<Element>();
  column->SetExplicitSize(100, 2000);
  inner->SetContent(column);
  viewer_->SetContent(inner);
  Layout();
  auto target = std::make_shared<Element>();
  column->AddChild(target);
  target->Arrange({0, 1200, 50, 40});
  ScrollViewer::BringIntoView(target.get());
  EXPECT_FLOAT_EQ(inner->OffsetY(), 240);    // its bottom to the inner view's bottom
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 700);  // the same span for the outer one, clamped
}

TEST_F(ScrollViewerTest, ScrollByWaitsForTheNextArrange) {
  viewer_->ScrollBy(0.005f);
  EXPECT_FLOAT_EQ(viewer_->PendingDelta(), 0);
  viewer_->ClearDirtyFlags(kDirtyAll);
  viewer_->ScrollBy(20);
  EXPECT_EQ(viewer_->DirtyFlags() & (kDirtyMeasure | kDirtyArrange), kDirtyMeasure | kDirtyArrange);
  viewer_->ScrollBy(10);  // adds up
  EXPECT_FLOAT_EQ(viewer_->PendingDelta(), 30);
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 0);
  Layout();
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 30);
  EXPECT_FLOAT_EQ(viewer_->PendingDelta(), 0);
  EXPECT_FLOAT_EQ(viewer_->Bar().Value(), 30);
}

TEST_F(ScrollViewerTest, ShrinkingContentClampsAndHidesTheBar) {
  viewer_->ScrollTo(0, 600);
  Layout();
  EXPECT_FLOAT_EQ(viewer_->Bar().Value(), 600);
  content_->SetExplicitSize(100, 500);
  Layout();
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 200);
  EXPECT_FLOAT_EQ(viewer_->Bar().Value(), 200);
  EXPECT_FLOAT_EQ(content_->Bounds().y, -200);
  content_->SetExplicitSize(100, 250);
  Layout();
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 0);
  EXPECT_FALSE(viewer_->Bar().IsVisible());
  EXPECT_FLOAT_EQ(content_->Bounds().height, 250);
  viewer_->fill_viewport = true;  // the content is then at least as tall as the view
  viewer_->Invalidate(kDirtyArrange);
  Layout();
  EXPECT_FLOAT_EQ(content_->Bounds().height, 300);
  content_->SetExplicitSize(100, 500);  // taller than the view: its own height
  Layout();
  EXPECT_FLOAT_EQ(content_->Bounds().height, 500);
}

TEST_F(ScrollViewerTest, ShrinkingContentKeepsTheAnimationButClampsItsSteps) {
  ASSERT_TRUE(viewer_->OnPointerWheel(Wheel(-3)));  // toward 144
  content_->SetExplicitSize(100, 350);               // the limit becomes 50
  Layout();
  EXPECT_TRUE(viewer_->IsAnimating());
  for (int i = 0; i < 20 && viewer_->IsRegistered(); ++i) {
    MotionTarget::TickAll(0.016);
    EXPECT_LE(viewer_->OffsetY(), 50);
  }
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 50);
}

TEST_F(ScrollViewerTest, BarMovesTheViewAndOutlivesTheViewer) {
  // A bar change ends a wheel animation and drops a pending scroll.
  ASSERT_TRUE(viewer_->OnPointerWheel(Wheel(-3)));
  ASSERT_TRUE(viewer_->IsAnimating());
  viewer_->ClearDirtyFlags(kDirtyAll);
  viewer_->Bar().SetValue(250, ScrollNotify::kNotify);
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 250);
  EXPECT_FALSE(viewer_->IsAnimating());
  EXPECT_FALSE(viewer_->IsRegistered());
  EXPECT_EQ(viewer_->DirtyFlags() & (kDirtyArrange | kDirtyPaint), kDirtyArrange | kDirtyPaint);
  viewer_->ScrollBy(30);
  viewer_->Bar().SetValue(100, ScrollNotify::kNotify);
  EXPECT_FLOAT_EQ(viewer_->PendingDelta(), 0);
  Layout();
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 100);
  viewer_->Bar().SetValue(250, ScrollNotify::kNotify);
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 250);
  std::shared_ptr<Element> kept = viewer_->Children()[1];
  viewer_.reset();
  auto* bar = static_cast<ScrollBar*>(kept.get());
  EXPECT_FALSE(bar->OnValueChanged);
  bar->SetValue(10, ScrollNotify::kNotify);
  EXPECT_FLOAT_EQ(bar->Value(), 10);
}

}  // namespace
}  // namespace vx::ui
