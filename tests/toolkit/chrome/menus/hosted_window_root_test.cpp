// The hosted window root: caption, menu bar and content stacked inside the
// painter's frame, and the frame painted only by the retro painters.
#include <gtest/gtest.h>

#include <memory>

#include "tests/toolkit/chrome/menus/menus_test_support.h"
#include "toolkit/chrome/menus/hosted_window_root.h"
#include "toolkit/chrome/menus/painted_caption.h"

namespace vx::ui {
namespace {

using testing::AnsweringPainter;
using testing::SameRect;

class HostedRootTest : public testing::MenusTest {};

// Takes all the room it is offered.
class Greedy : public Element {
 public:
  Size OnMeasure(const SizeConstraints& c) override { return {c.max_width, c.max_height}; }
};

::testing::AssertionResult IsRect(const Rect& actual, Rect expected) {
  if (SameRect(actual, expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.width << ", "
                                       << actual.height << ")";
}

TEST_F(HostedRootTest, StacksCaptionMenuBarAndContentInsideTheFrame) {
  struct Case {
    const char* preset;
    bool menu_bar;
    Rect caption, bar, content;
  };
  const Case cases[] = {
      {"win31", true, {4, 4, 792, 22}, {4, 26, 792, 22}, {4, 48, 792, 548}},
      {"win31", false, {4, 4, 792, 22}, {}, {4, 26, 792, 570}},
      {"default", true, {0, 0, 800, 32}, {0, 32, 800, 44}, {0, 76, 800, 524}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(ApplyThemePreset(c.preset));
    auto caption = std::make_shared<PaintedCaption>(PaintedCaption::Callbacks{});
    auto bar = c.menu_bar ? std::make_shared<Element>() : nullptr;
    auto content = std::make_shared<Element>();
    HostedWindowRoot root(caption, bar, content);
    ASSERT_EQ(root.Children().size(), c.menu_bar ? 3u : 2u);
    EXPECT_EQ(root.Children().back(), content);
    root.Measure({0, 800, 0, 600});
    root.Arrange({0, 0, 800, 600});
    EXPECT_TRUE(IsRect(caption->Bounds(), c.caption)) << c.preset;
    if (bar) {
      EXPECT_TRUE(IsRect(bar->Bounds(), c.bar)) << c.preset;
    }
    EXPECT_TRUE(IsRect(content->Bounds(), c.content)) << c.preset << " bar " << c.menu_bar;
  }
  // A set menu height is taken; a short window cuts the caption, then the bar.
  ASSERT_TRUE(ApplyThemePreset("default"));
  Theme theme = CurrentTheme();
  theme.MenuHeight = 30;
  SetTheme(theme);
  auto caption = std::make_shared<PaintedCaption>(PaintedCaption::Callbacks{});
  auto bar = std::make_shared<Element>();
  auto content = std::make_shared<Element>();
  HostedWindowRoot root(caption, bar, content);
  root.Arrange({0, 0, 800, 600});
  EXPECT_TRUE(IsRect(bar->Bounds(), {0, 32, 800, 30}));
  root.Arrange({0, 0, 800, 50});
  EXPECT_TRUE(IsRect(bar->Bounds(), {0, 32, 800, 18}));
  EXPECT_TRUE(IsRect(content->Bounds(), {0, 50, 800, 0}));
  root.Arrange({0, 0, 800, 20});
  EXPECT_TRUE(IsRect(caption->Bounds(), {0, 0, 800, 20}));
  // A theme's negative bar height gives the bar no height, never less.
  theme.MenuHeight = 0;
  theme.ToolbarHeight = -10;
  SetTheme(theme);
  root.Arrange({0, 0, 800, 600});
  EXPECT_TRUE(IsRect(bar->Bounds(), {0, 32, 800, 0}));
  EXPECT_TRUE(IsRect(content->Bounds(), {0, 32, 800, 568}));
}

TEST_F(HostedRootTest, MeasuresTheChildrenPlusTheFrame) {
  AnsweringPainter painter;
  painter.frame = {3, 5, 7, 11};
  auto caption = std::make_shared<PaintedCaption>(PaintedCaption::Callbacks{});
  auto content = std::make_shared<Element>();
  content->SetExplicitSize(100, 50);
  HostedWindowRoot root(caption, nullptr, content);
  const Size size = root.Measure({0, 400, 0, 300});
  EXPECT_EQ(size.width, 400) << "the caption takes all the width offered inside the frame, plus the frame";
  EXPECT_EQ(size.height, 32 + 50 + 5 + 11);
  EXPECT_EQ(caption->DesiredSize().width, 400 - 3 - 7) << "offered the width inside the frame";
  EXPECT_EQ(HostedWindowRoot(nullptr, nullptr, nullptr).Measure({10, 400, 20, 300}).height, 20);
  // The root's own answer, as a panel deriving from it reads it, lies within
  // the offer as well.
  const Size own = HostedWindowRoot(nullptr, nullptr, nullptr).OnMeasure({30, 400, 20, 300});
  EXPECT_EQ(own.width, 30);
  EXPECT_EQ(own.height, 20);
  EXPECT_EQ(root.OnMeasure({0, 200, 0, 60}).height, 60) << "held to the maximum";

  // A content that takes all it is offered gets the height left inside the
  // frame below the caption and the menu bar.
  auto bar = std::make_shared<Element>();
  bar->SetExplicitSize(10, 20);
  auto greedy = std::make_shared<Greedy>();
  HostedWindowRoot stacked(caption, bar, greedy);
  stacked.Measure({0, 400, 0, 300});
  EXPECT_EQ(greedy->DesiredSize().height, 300 - 5 - 11 - 32 - 20);
}

// Remembers the widths it is offered.
class Offered : public Element {
 public:
  Size OnMeasure(const SizeConstraints& c) override {
    max_width = c.max_width;
    return {};
  }
  float max_width = -1;
};

TEST_F(HostedRootTest, AFrameWiderThanTheOfferLeavesTheChildrenNoWidthRatherThanLess) {
  AnsweringPainter painter;
  painter.frame = {30, 5, 40, 11};
  auto content = std::make_shared<Offered>();
  HostedWindowRoot root(nullptr, nullptr, content);
  root.Measure({0, 50, 0, 300});
  EXPECT_EQ(content->max_width, 0);
  root.Measure({0, 100, 0, 300});
  EXPECT_EQ(content->max_width, 30);
}

TEST_F(HostedRootTest, PaintsTheWindowFrameOnlyWithFrameInsets) {
  // A painter's frame may have sides only across or only along.
  for (const ChromeInsets insets :
       {ChromeInsets{}, ChromeInsets{4, 4, 4, 4}, ChromeInsets{0, 4, 0, 4}, ChromeInsets{4, 0, 4, 0}}) {
    AnsweringPainter painter;
    painter.frame = insets;
    HostedWindowRoot root(nullptr, nullptr, std::make_shared<Element>());
    root.Measure({0, 300, 0, 200});
    root.Arrange({0, 0, 300, 200});
    Clear();
    root.OnPaint(renderer_);
    ASSERT_FALSE(Records().empty());
    EXPECT_EQ(Records()[0].color, testing::Packed(CurrentTheme().WindowBackground));
    if (insets.left + insets.top + insets.right + insets.bottom == 0) {
      EXPECT_TRUE(painter.calls.empty());
    } else {
      ASSERT_EQ(painter.calls.size(), 1u);
      EXPECT_EQ(painter.calls[0].kind, ChromeElement::Window);
      EXPECT_TRUE(IsRect(painter.calls[0].args.Bounds, {0, 0, 300, 200}));
      EXPECT_EQ(painter.calls[0].args.State, kChromeActive);
      EXPECT_EQ(testing::Packed(painter.calls[0].args.Fill), testing::Packed(CurrentTheme().WindowBackground));
      EXPECT_EQ(testing::Packed(painter.calls[0].args.Stroke), testing::Packed(CurrentTheme().Border));
      EXPECT_EQ(painter.calls[0].args.StrokeWidth, CurrentTheme().BorderWidth);
    }
  }
}

}  // namespace
}  // namespace vx::ui
