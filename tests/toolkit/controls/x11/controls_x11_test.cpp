// Controls on a real window, end to end through XTest: a click runs a
// button's callback once, Space toggles the focused check box, and a click
// at three quarters of a slider sets three quarters of its range.
#include <gtest/gtest.h>

#include <memory>

#include "toolkit/controls/button.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/slider.h"

// Last: it brings in Xlib, whose macros clash with names above.
#include "tests/toolkit/controls/x11/controls_x11_fixture.h"

namespace vx::ui {
namespace {

using ControlsX11 = testing::ControlsX11Test;

TEST_F(ControlsX11, AClickRunsTheButtonCallbackOnce) {
  auto button = std::make_shared<Button>(L"Run");
  int clicks = 0;
  button->ClickCallback = [&] { ++clicks; };
  Place(button, {20, 20, 120, 30});
  Show();
  ClickAt(60, 35);
  ASSERT_TRUE(PumpUntil([&] { return clicks > 0; }));
  PumpUntil([&] { return clicks > 1; });
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->IsPressed());
}

TEST_F(ControlsX11, SpaceTogglesTheFocusedCheckBox) {
  auto box = std::make_shared<CheckBox>(L"Wrap lines");
  bool seen = false;
  box->ChangeCallback = [&](bool on) { seen = on; };
  Place(box, {20, 80, 200, 24});
  Show();
  window().SetFocusedElement(box.get());
  Type(XK_space);
  ASSERT_TRUE(PumpUntil([&] { return box->Checked; }));
  EXPECT_TRUE(seen);
}

TEST_F(ControlsX11, AClickAtThreeQuartersSetsThreeQuarters) {
  auto slider = std::make_shared<Slider>();
  float committed = -1;
  slider->ValueCommittedCallback = [&](float v) { committed = v; };
  Place(slider, {20, 140, 200, 20});
  Show();
  ClickAt(170, 150);
  ASSERT_TRUE(PumpUntil([&] { return committed >= 0; }));
  EXPECT_FLOAT_EQ(slider->Value, 0.75f);
  EXPECT_FLOAT_EQ(committed, 0.75f);
  EXPECT_FALSE(slider->Dragging);
}

}  // namespace
}  // namespace vx::ui
