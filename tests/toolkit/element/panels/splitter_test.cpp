// The splitter: pane geometry, ratio limits, dragging (and its end on
// capture loss), cursors, the painted bar and single-pane layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "tests/toolkit/element/layout_expect.h"
#include "tests/toolkit/element/recording_chrome_painter.h"
#include "toolkit/element/panels/splitter.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

using testing::ExpectRect;

// Fixture of a splitter with both panes filled. It keeps its own references to the panes, so a
// test can still compare against `first` or `second` after the splitter has been given another
// child.
struct Split {
  std::shared_ptr<Splitter> splitter;
  std::shared_ptr<Element> first = std::make_shared<Element>();
  std::shared_ptr<Element> second = std::make_shared<Element>();

  // The pane members get their elements from their default initializers before this body runs, so
  // both setters receive real elements.
  explicit Split(std::uint32_t orientation) : splitter(std::make_shared<Splitter>(orientation)) {
    splitter->SetFirst(first);
    splitter->SetSecond(second);
  }
  // Runs a whole pass, measure before arrange, with the minimums at 0 and the rectangle's size as
  // the maximums. Changes to the ratio or the panes show up in bounds and bar only after another
  // call.
  void Layout(const Rect& r) {
    splitter->Measure({0, r.width, 0, r.height});
    splitter->Arrange(r);
  }
};

// Button 1 is the one that starts and ends a drag; the tests overwrite `button` with 2 or 3 to get
// an event the splitter refuses.
PointerEvent Primary(float x, float y) {
  PointerEvent e;
  e.button = 1;
  e.position = {x, y};
  return e;
}

TEST(SplitterTest, PaneGeometry) {
  struct Case {
    std::uint32_t orientation;
    Rect content;
    Rect bar;
    Rect first;
    Rect second;
    // Rows that leave the ratio out get 0.25, the value a new splitter also starts with.
    float ratio = 0.25f;
  };
  // The bar is 5 thick and centred on ratio x extent: 0.25 x 800 - 2.5 = 197.5, and the second
  // pane starts at 202.5. At 200 wide the same sum gives 47.5, so the first pane is raised to its
  // minimum of 120. At 150 wide both minimums cannot fit: the first keeps 120 and the second gets
  // the remaining 150 - 120 - 5 = 25.
  const Case cases[] = {
      {kSplitSideBySide, {0, 0, 800, 400}, {197.5f, 0, 5, 400}, {0, 0, 197.5f, 400}, {202.5f, 0, 597.5f, 400}},
      {kSplitSideBySide, {0, 0, 200, 100}, {120, 0, 5, 100}, {0, 0, 120, 100}, {125, 0, 75, 100}},
      {kSplitSideBySide, {0, 0, 150, 100}, {120, 0, 5, 100}, {0, 0, 120, 100}, {125, 0, 25, 100}},
      {kSplitStacked, {10, 20, 100, 800}, {10, 217.5f, 100, 5}, {10, 20, 100, 197.5f}, {10, 222.5f, 100, 597.5f}},
      // The second pane keeps its minimum against a large ratio, the first
      // (stacked) against a small one.
      {kSplitSideBySide, {0, 0, 800, 400}, {675, 0, 5, 400}, {0, 0, 675, 400}, {680, 0, 120, 400}, 0.95f},
      {kSplitStacked, {0, 0, 100, 800}, {0, 120, 100, 5}, {0, 0, 100, 120}, {0, 125, 100, 675}, 0.05f},
      {kSplitSideBySide, {30, 5, 800, 400}, {227.5f, 5, 5, 400}, {30, 5, 197.5f, 400}, {232.5f, 5, 597.5f, 400}},
      // Any orientation other than side by side stacks.
      {2, {0, 0, 100, 800}, {0, 197.5f, 100, 5}, {0, 0, 100, 197.5f}, {0, 202.5f, 100, 597.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.width);
    Split s(c.orientation);
    s.splitter->SetRatio(c.ratio);
    s.Layout(c.content);
    ExpectRect(s.splitter->BarRect(), c.bar);
    ExpectRect(s.first->Bounds(), c.first);
    ExpectRect(s.second->Bounds(), c.second);
    // Each pane is measured to its slot.
    EXPECT_FLOAT_EQ(s.first->DesiredSize().width, c.first.width);
    EXPECT_FLOAT_EQ(s.second->DesiredSize().width, c.second.width);
    EXPECT_FLOAT_EQ(s.second->DesiredSize().height, c.second.height);
  }
  // With both axes unbounded the splitter falls back to 400 x 300, whatever its panes hold; the
  // bounded measure below takes the maximums instead.
  Split unbounded(kSplitSideBySide);
  Size size = unbounded.splitter->Measure({0, 2e8f, 0, 2e8f});
  EXPECT_FLOAT_EQ(size.width, 400);
  EXPECT_FLOAT_EQ(size.height, 300);
  size = unbounded.splitter->OnMeasure({0, 500, 0, 200});
  EXPECT_FLOAT_EQ(size.width, 500);
  EXPECT_FLOAT_EQ(size.height, 200);
}

TEST(SplitterTest, RatioLimits) {
  Splitter splitter(kSplitSideBySide);
  EXPECT_FLOAT_EQ(splitter.Ratio(), 0.25f);
  struct Case {
    float set;
    float stored;
  };
  // Rows run in order on one splitter. The last one relies on the 0.5 stored just before it: a
  // ratio that is not a number is ignored, not clamped or reset.
  const Case cases[] = {{2, 0.95f}, {-1, 0.05f}, {0.5f, 0.5f}, {std::nanf(""), 0.5f}};
  for (const Case& c : cases) {
    splitter.SetRatio(c.set);
    EXPECT_FLOAT_EQ(splitter.Ratio(), c.stored);
  }
  // Cleared first, since the earlier calls may have left flags set; the arrange flag seen below
  // then comes from the 0.3 alone.
  splitter.ClearDirtyFlags(kDirtyAll);
  splitter.SetRatio(0.3f);
  EXPECT_NE(splitter.DirtyFlags() & kDirtyArrange, 0u);
}

// One drag from press to cancel, then a second from press to release. The bar that a press must
// hit comes from the last arrange, so the layouts between the steps matter.
TEST(SplitterTest, DragMovesTheRatioAndCaptureLossEndsIt) {
  Split s(kSplitSideBySide);
  s.Layout({0, 0, 800, 400});
  EXPECT_FALSE(s.splitter->OnPointerDown(Primary(100, 10)));  // not on the bar
  PointerEvent middle = Primary(199, 10);
  middle.button = 3;
  EXPECT_FALSE(s.splitter->OnPointerDown(middle));
  // With the ratio at 0.25 the bar covers x 197.5 to 202.5, so 199 hits it.
  ASSERT_TRUE(s.splitter->OnPointerDown(Primary(199, 10)));
  EXPECT_TRUE(s.splitter->IsPressed());
  // While dragging, the resize cursor holds even far from the bar; the same point gives the arrow
  // once the drag has ended.
  EXPECT_EQ(s.splitter->CursorAt({500, 10}, 0), kCursorResizeLeftRight);
  // The ratio is the pointer's distance from the content start over the extent, 400 / 800 = 0.5.
  // Where on the bar the press landed adds no offset.
  EXPECT_TRUE(s.splitter->OnPointerMove(Primary(400, 10)));
  EXPECT_FLOAT_EQ(s.splitter->Ratio(), 0.5f);
  // Position 0 would give ratio 0, which is clamped to the lower limit of 0.05.
  EXPECT_TRUE(s.splitter->OnPointerMove(Primary(0, 10)));
  EXPECT_FLOAT_EQ(s.splitter->Ratio(), 0.05f);
  s.Layout({0, 0, 800, 400});
  // The ratio of 0.05 would put the bar at 37.5, but the pane minimum raises that to 120. Only the
  // layout is limited this way; the stored ratio stays 0.05.
  EXPECT_FLOAT_EQ(s.first->Bounds().width, 120);

  // A cancel clears both the drag and the pressed state, so later moves and releases are reported
  // as not handled.
  EXPECT_TRUE(s.splitter->OnPointerCancel({}));
  EXPECT_FALSE(s.splitter->IsDragging());
  EXPECT_FALSE(s.splitter->IsPressed());
  EXPECT_FALSE(s.splitter->OnPointerMove(Primary(600, 10)));
  EXPECT_FLOAT_EQ(s.splitter->Ratio(), 0.05f);
  EXPECT_EQ(s.splitter->CursorAt({500, 10}, 0), kCursorArrow);
  EXPECT_FALSE(s.splitter->OnPointerUp(Primary(600, 10)));

  // A primary release ends a drag; with no extent a move leaves the ratio.
  ASSERT_TRUE(s.splitter->OnPointerDown(Primary(121, 10)));
  // Arranged to zero width in the middle of the drag: there is no extent to divide by, so the move
  // is still handled but changes nothing.
  s.splitter->Arrange({0, 0, 0, 400});
  EXPECT_TRUE(s.splitter->OnPointerMove(Primary(10, 10)));
  EXPECT_FLOAT_EQ(s.splitter->Ratio(), 0.05f);
  EXPECT_TRUE(s.splitter->OnPointerUp(Primary(10, 10)));
  EXPECT_FALSE(s.splitter->IsDragging());
}

TEST(SplitterTest, StackedDragFollowsYFromTheContentTop) {
  Split s(kSplitStacked);
  s.Layout({10, 100, 300, 800});  // bar at y 297.5
  ASSERT_TRUE(s.splitter->OnPointerDown(Primary(20, 299)));
  s.splitter->ClearDirtyFlags(kDirtyAll);
  // Only y counts here. The x also jumps, from 20 to 250, and must have no effect.
  EXPECT_TRUE(s.splitter->OnPointerMove(Primary(250, 500)));
  EXPECT_FLOAT_EQ(s.splitter->Ratio(), 0.5f);  // (500 - 100) / 800
  EXPECT_NE(s.splitter->DirtyFlags() & kDirtyArrange, 0u);
  // A position that is not a number leaves the ratio.
  EXPECT_TRUE(s.splitter->OnPointerMove(Primary(250, std::nanf(""))));
  EXPECT_FLOAT_EQ(s.splitter->Ratio(), 0.5f);
  // Only the primary release ends the drag.
  PointerEvent secondary = Primary(250, 500);
  secondary.button = 2;
  EXPECT_FALSE(s.splitter->OnPointerUp(secondary));
  EXPECT_TRUE(s.splitter->IsDragging());
  EXPECT_TRUE(s.splitter->OnPointerUp(Primary(250, 500)));
  EXPECT_FALSE(s.splitter->IsDragging());
}

TEST(SplitterTest, PaintsTheBarOnlyWithBothPanes) {
  // The painter is never passed to the splitter or the renderer, yet it collects the calls, so it
  // has to stay alive through each paint below.
  testing::RecordingChromePainter painter;
  Renderer renderer;
  Split s(kSplitStacked);
  s.Layout({0, 0, 300, 800});
  EXPECT_EQ(s.splitter->CursorAt({5, 199}, 0), kCursorResizeUpDown);  // a horizontal bar
  EXPECT_EQ(s.splitter->CursorAt({5, 100}, 0), kCursorArrow);
  s.splitter->OnPaintOverlay(renderer);
  // The press is left unreleased so that the second paint shows the pressed bar; the first, made
  // before it, shows the idle one.
  ASSERT_TRUE(s.splitter->OnPointerDown(Primary(5, 199)));
  s.splitter->OnPaintOverlay(renderer);
  ASSERT_EQ(painter.calls.size(), 2u);
  const Theme& t = CurrentTheme();
  struct Expected {
    std::uint16_t state;
    Color fill;
  };
  // In paint order: idle uses the separator colour with no state bits, pressed uses the accent
  // colour.
  const Expected expected[] = {{0, t.Separator}, {kChromePressed, t.Accent}};
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& call = painter.calls[i];
    EXPECT_EQ(call.kind, ChromeElement::Separator);
    ExpectRect(call.args.Bounds, {0, 197.5f, 300, 5});
    EXPECT_EQ(call.args.State, expected[i].state);
    EXPECT_EQ(call.args.Direction, 1);
    EXPECT_FLOAT_EQ(call.args.Fill.r, expected[i].fill.r);
    EXPECT_FLOAT_EQ(call.args.Fill.b, expected[i].fill.b);
    EXPECT_FLOAT_EQ(call.args.StrokeWidth, 0);
    EXPECT_FLOAT_EQ(call.args.Radius, 0);
  }

  // Emptied so that the check below sees only what the single-pane splitter paints.
  painter.calls.clear();
  auto lone = std::make_shared<Splitter>(kSplitSideBySide);
  auto second = std::make_shared<Element>();
  lone->SetSecond(second);
  lone->Measure({0, 300, 0, 200});
  lone->Arrange({0, 0, 300, 200});
  ExpectRect(second->Bounds(), {0, 0, 300, 200});
  ExpectRect(lone->BarRect(), {0, 0, 0, 0});
  lone->OnPaintOverlay(renderer);
  EXPECT_TRUE(painter.calls.empty());
  // The bar rectangle is empty at the origin, and a point exactly there still does not count as on
  // the bar.
  EXPECT_EQ(lone->CursorAt({0, 0}, 0), kCursorArrow);
}

TEST(SplitterTest, SettingTheSamePaneChangesNothing) {
  Split s(kSplitSideBySide);
  s.Layout({0, 0, 800, 400});
  s.splitter->ClearDirtyFlags(kDirtyAll);
  // Passing the pane already held must return early: removing and adding it again would dirty the
  // layout.
  s.splitter->SetFirst(s.first);
  EXPECT_EQ(s.splitter->DirtyFlags(), 0u);
  ASSERT_EQ(s.splitter->Children().size(), 2u);
  auto other = std::make_shared<Element>();
  s.splitter->SetFirst(other);
  ASSERT_EQ(s.splitter->Children().size(), 2u);
  // The replacement takes the old pane's place at index 0 and is not appended after the second.
  EXPECT_EQ(s.splitter->Children()[0], other);
  EXPECT_EQ(s.splitter->Children()[1], s.second);
  EXPECT_NE(s.splitter->DirtyFlags() & kDirtyMeasure, 0u);

  // Without the second pane the first fills the splitter and the bar is gone.
  s.Layout({0, 0, 800, 400});
  // The layout just before this gave the bar a real rectangle, so the zeros below prove that
  // arranging with one pane resets it.
  s.splitter->SetSecond(nullptr);
  s.Layout({0, 0, 800, 400});
  ExpectRect(s.splitter->BarRect(), {0, 0, 0, 0});
  ExpectRect(other->Bounds(), {0, 0, 800, 400});
}

}  // namespace
}  // namespace vx::ui
