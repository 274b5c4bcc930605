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
  EXPECT_TRUE(viewer_->OnPointerWheel(precise));
  EXPECT_FLOAT_EQ(viewer_->OffsetY(), 0);
  EXPECT_FALSE(viewer_->IsAnimating());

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
  ASSERT_TRUE(viewer_->OnPointerDown(down));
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
  content_->SetExplicitSize(100, 300);
  Layout();
  EXPECT_FALSE(viewer_->Bar().IsVisible());
  PointerEvent down;
  down.button = 3;
  EXPECT_FALSE(viewer_->OnPointerDown(down));
  EXPECT_FALSE(viewer_->OnPointerWheel(Wheel(-1)));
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
}

TEST_F(ScrollViewerTest, ScrollByWaitsForTheNextArrange) {
  viewer_->ScrollBy(0.005f);
  EXPECT_FLOAT_EQ(viewer_->PendingDelta(), 0);
  viewer_->ScrollBy(30);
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
}

TEST_F(ScrollViewerTest, BarMovesTheViewAndOutlivesTheViewer) {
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
