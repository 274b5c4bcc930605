// The scroll area: bar visibility and strip, hit testing, the line step
// floor, value forwarding and calls before Attach.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/element/element.h"
#include "toolkit/element/scroll_area.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

// A minimal owner: attaching in the constructor makes the bar its first child before a test
// touches it.
class Owner : public Element {
 public:
  explicit Owner(Orientation orientation) { area.Attach(*this, orientation); }
  // A member is destroyed before the Element base that holds the children, so the area goes while
  // its bar is still alive. The last test relies on that order.
  ScrollArea area;
};

using testing::ExpectRect;

class ScrollAreaTest : public ::testing::Test {
 protected:
  // Arrow length 0 leaves the bar without buttons; its thickness in this theme is 12.
  testing::ScopedTheme theme_{testing::ScrollTestTheme(0)};
};

TEST_F(ScrollAreaTest, ArrangeShowsTheBarOnlyWhileScrollable) {
  auto owner = std::make_shared<Owner>(Orientation::Vertical);
  ScrollArea& area = owner->area;
  ASSERT_EQ(owner->Children().size(), 1u);
  EXPECT_EQ(owner->Children()[0].get(), area.Bar());
  EXPECT_EQ(area.Bar()->Axis(), kScrollVertical);
  EXPECT_FALSE(area.Bar()->IsTabStop());  // the owner scrolls from its own keys

  const Rect r{0, 0, 300, 200};
  // An excess of 0.4 is too small to count as scrollable, while the 0.6 further down is enough.
  // Rounding noise in a layout therefore does not bring up a bar.
  area.SetRange(100.4f, 100);
  ExpectRect(area.Arrange(r), r);
  EXPECT_FALSE(area.Bar()->IsVisible());
  EXPECT_FALSE(area.HitTestBar({295, 10}));
  ExpectRect(area.ViewportRect(r), r);

  area.SetRange(100.6f, 100);
  // The bar takes its thickness from the right edge: 300 - 12 = 288.
  ExpectRect(area.Arrange(r), {0, 0, 288, 200});
  EXPECT_TRUE(area.Bar()->IsVisible());
  ExpectRect(area.Bar()->Bounds(), {288, 0, 12, 200});
  EXPECT_FLOAT_EQ(area.Bar()->DesiredSize().height, 200);  // measured to its slot
  // Here 5 - 12 would give a width of -7.
  ExpectRect(area.ViewportRect({0, 0, 5, 200}), {0, 0, 0, 200});  // never below 0

  struct Hit {
    Point p;
    bool hit;
  };
  // The slot includes its left and top edges and excludes its right and bottom ones: x = 288 hits,
  // x = 300 and y = 200 miss.
  const Hit hits[] = {{{288, 0}, true}, {{299.9f, 199.9f}, true}, {{287.9f, 10}, false},
                      {{300, 10}, false}, {{295, 200}, false}};
  for (const Hit& h : hits) {
    SCOPED_TRACE(::testing::Message() << h.p.x << "," << h.p.y);
    EXPECT_EQ(area.HitTestBar(h.p), h.hit);
  }
  // The bounds still cover the point, so the miss below comes from visibility alone.
  area.Bar()->SetVisible(false);
  EXPECT_FALSE(area.HitTestBar({295, 10}));

  auto wide = std::make_shared<Owner>(Orientation::Horizontal);
  wide->area.SetRange(500, 300);
  // Across, the strip comes off the height: 200 - 12 = 188, and the bar starts at y = 10 + 188 =
  // 198.
  ExpectRect(wide->area.Arrange({10, 10, 300, 200}), {10, 10, 300, 188});
  ExpectRect(wide->area.Bar()->Bounds(), {10, 198, 300, 12});
}

TEST_F(ScrollAreaTest, ValuesForwardOnlyWhenAskedAndShrinkingContentClamps) {
  auto owner = std::make_shared<Owner>(Orientation::Vertical);
  ScrollArea& area = owner->area;
  area.SetLineStep(0.25f);
  // A step below 1 is raised to 1.
  EXPECT_FLOAT_EQ(area.Bar()->LineStep(), 1);
  area.SetRange(1000, 200);
  area.Arrange({0, 0, 300, 200});

  // No callback: the bar moves, nothing is called.
  PointerEvent wheel;
  wheel.wheel_notches = -1;
  ASSERT_TRUE(area.Bar()->OnPointerWheel(wheel));
  // One notch moves three line steps, here 3 x 1, and a negative notch moves away from the start.
  EXPECT_FLOAT_EQ(area.Value(), 3);

  std::vector<float> seen;
  area.OnValueChanged = [&seen](float v) { seen.push_back(v); };
  area.ScrollTo(500, ScrollNotify::kSilent);
  area.ScrollBy(100, ScrollNotify::kNotify);
  area.ScrollTo(2000, ScrollNotify::kNotify);
  // The silent jump to 500 leaves no entry; then 500 + 100 gives 600, and 2000 is held to the
  // maximum 1000 - 200 = 800.
  EXPECT_EQ(seen, (std::vector<float>{600, 800}));

  // The owner's content shrinks: range, then its own value without callback.
  seen.clear();
  area.SetRange(300, 200);
  area.ScrollTo(800, ScrollNotify::kSilent);
  // The new maximum is 300 - 200 = 100, so an owner passing its old value 800 is held there.
  EXPECT_FLOAT_EQ(area.Value(), 100);
  area.SetRange(150, 200);
  // The bar's visibility follows the new range at the next Arrange.
  area.Arrange({0, 0, 300, 200});
  EXPECT_FALSE(area.Bar()->IsVisible());
  EXPECT_TRUE(seen.empty());
}

TEST_F(ScrollAreaTest, UnattachedAreaAnswersDefaultsAndBarOutlivesArea) {
  // Without Attach there is no bar to hold a range or a value, so the setters below do nothing and
  // the rectangles come back unchanged.
  ScrollArea loose;
  const Rect r{1, 2, 30, 40};
  loose.SetRange(1000, 10);
  loose.SetLineStep(5);
  loose.ScrollTo(50, ScrollNotify::kNotify);
  loose.ScrollBy(5, ScrollNotify::kNotify);
  EXPECT_FALSE(loose.IsScrollable());
  EXPECT_FALSE(loose.HitTestBar({2, 3}));
  EXPECT_FLOAT_EQ(loose.Value(), 0);
  ExpectRect(loose.Arrange(r), r);
  ExpectRect(loose.ViewportRect(r), r);

  // Holds the bar past the end of its owner, as any other holder of a child pointer could.
  std::shared_ptr<Element> kept_bar;
  {
    auto owner = std::make_shared<Owner>(Orientation::Vertical);
    owner->area.OnValueChanged = [](float) { FAIL() << "called after the area was destroyed"; };
    owner->area.SetRange(1000, 100);
    kept_bar = owner->Children()[0];
  }
  auto* bar = static_cast<ScrollBar*>(kept_bar.get());
  // The area must leave the bar's callback empty when it goes, or the notifying SetValue below
  // would call into a destroyed area.
  EXPECT_FALSE(bar->OnValueChanged);
  bar->SetValue(50, ScrollNotify::kNotify);
  // The bar keeps its own range, so it still scrolls alone: 50 lies within 0 to 900.
  EXPECT_FLOAT_EQ(bar->Value(), 50);
}

}  // namespace
}  // namespace vx::ui
