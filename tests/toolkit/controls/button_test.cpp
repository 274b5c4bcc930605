// Push button and icon button: construction and activation.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "toolkit/controls/button.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

// The expected padding and radius are read from the current theme rather than written as numbers,
// so new theme values do not break the test, while a button that takes the wrong theme value does.
// No host or layout is needed: a button on the stack resolves these metrics by itself.
TEST(ButtonTest, ConstructionSetsFocusPaddingAndCorners) {
  Button b(L"Save");
  EXPECT_EQ(b.Label, L"Save");
  EXPECT_TRUE(b.IsFocusable());
  EXPECT_EQ(b.Icon, nullptr);
  EXPECT_FALSE(b.Primary || b.Destructive || b.ToggleMode || b.Toggled);
  const Theme& theme = CurrentTheme();
  const Insets p = b.ResolvedPadding();
  EXPECT_FLOAT_EQ(p.left, theme.Spacing4);
  EXPECT_FLOAT_EQ(p.right, theme.Spacing4);
  EXPECT_FLOAT_EQ(p.top, theme.Spacing2 + theme.Spacing1);
  EXPECT_FLOAT_EQ(p.bottom, theme.Spacing2 + theme.Spacing1);
  EXPECT_FLOAT_EQ(b.ResolvedCornerRadius(), theme.RadiusMedium);
  EXPECT_TRUE(b.BlocksWindowDrag({0, 0}));

  IconButton icon(L"", 24);
  EXPECT_FLOAT_EQ(icon.SquareSize, 24);
  EXPECT_FLOAT_EQ(icon.ResolvedCornerRadius(), theme.RadiusSmall);
  EXPECT_TRUE(icon.IsFocusable());
  EXPECT_TRUE(icon.BlocksWindowDrag({0, 0}));
}

struct ActivationCase {
  const char* name;
  bool toggle_mode;
  bool enabled;
  bool parent_enabled;
  bool with_callback;
  int calls;
  bool toggled_after;
  bool toggled_seen;  // the state the callback saw
};

class ButtonActivationTest : public ::testing::TestWithParam<ActivationCase> {};

// The callback copies Toggled while it runs, which shows the order: the flip comes first, so the
// toggle case sees true. DisabledParent leaves the button's own flag on, so activation has to take
// the parent into account as well.
TEST_P(ButtonActivationTest, TogglesThenCalls) {
  const ActivationCase& c = GetParam();
  auto parent = std::make_shared<Element>();
  auto b = std::make_shared<Button>(L"Go");
  parent->AddChild(b);
  b->ToggleMode = c.toggle_mode;
  b->SetEnabled(c.enabled);
  parent->SetEnabled(c.parent_enabled);
  int calls = 0;
  bool seen = false;
  if (c.with_callback) {
    // A raw pointer, because a shared_ptr held by the button's own callback would form a cycle and
    // keep the button alive.
    Button* raw = b.get();
    b->ClickCallback = [&calls, &seen, raw] {
      ++calls;
      seen = raw->Toggled;
    };
  }
  b->Activate();
  EXPECT_EQ(calls, c.calls);
  EXPECT_EQ(b->Toggled, c.toggled_after);
  EXPECT_EQ(seen, c.toggled_seen);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonActivationTest,
    ::testing::Values(ActivationCase{"Plain", false, true, true, true, 1, false, false},
                      ActivationCase{"ToggleCallbackSeesNewState", true, true, true, true, 1, true, true},
                      ActivationCase{"ToggleWithoutCallbackStillFlips", true, true, true, false, 0, true, false},
                      ActivationCase{"Disabled", true, false, true, true, 0, false, false},
                      ActivationCase{"DisabledParent", true, true, false, true, 0, false, false}),
    [](const ::testing::TestParamInfo<ActivationCase>& info) { return std::string(info.param.name); });

TEST(ButtonTest, CallbackMayReplaceItself) {
  Button b(L"Once");
  int first = 0, second = 0;
  // Assigning ClickCallback inside the call destroys the running closure unless Activate holds it
  // for the length of the call.
  b.ClickCallback = [&] {
    ++first;
    b.ClickCallback = [&second] { ++second; };
  };
  b.Activate();
  b.Activate();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);
}

TEST(ButtonTest, HoverAnimationTicksWhileItMoves) {
  Button b(L"Hover");
  b.Hover.SetDuration(100);
  b.Hover.AnimateTo(1);
  // The duration is in milliseconds and Tick takes seconds: 0.05 s is half way, and a further 0.1
  // s passes the 100 ms, so the value lands on 1 and Tick answers false.
  EXPECT_TRUE(b.Tick(0.05));
  EXPECT_GT(b.Hover.current, 0);
  EXPECT_FALSE(b.Tick(0.1));
  EXPECT_FLOAT_EQ(b.Hover.current, 1);
}

}  // namespace
}  // namespace vx::ui
