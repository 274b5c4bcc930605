// Smooth-scroll valuators turned into wheel steps, and pointer devices told
// apart: pure functions, no display needed.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32/x11/x11_xi2.h"

namespace win32::x11 {
namespace {

using input::WheelAxis;
constexpr int kDevice = 11;

std::vector<WheelStep> FeedAll(ScrollTracker& t, int valuator, const std::vector<double>& positions) {
  std::vector<WheelStep> out;
  for (double p : positions)
    for (const WheelStep& s : t.Feed(kDevice, valuator, p)) out.push_back(s);
  return out;
}

TEST(ScrollTracker, ValuatorsBecomeWheelStepsOfTheirAxis) {
  struct Case {
    const char* name;
    ScrollAxis axis;
    std::vector<double> positions;
    std::vector<WheelStep> steps;
  } cases[] = {
      // The first position is only where the valuator stands.
      {"one notch down is -120", {2, WheelAxis::Vertical, 15}, {300, 315}, {{WheelAxis::Vertical, -120}}},
      {"up is positive", {2, WheelAxis::Vertical, 15}, {300, 270}, {{WheelAxis::Vertical, 240}}},
      {"right is positive", {3, WheelAxis::Horizontal, 15}, {0, 7.5}, {{WheelAxis::Horizontal, 60}}},
      {"an inverted device", {2, WheelAxis::Vertical, -15}, {0, 15}, {{WheelAxis::Vertical, 120}}},
      // A touchpad moves by fractions of a notch; what is under one unit waits.
      {"fractions carry over",
       {2, WheelAxis::Vertical, 120},
       {0, 0.4, 0.8, 1.2},
       {{WheelAxis::Vertical, -1}}},
      {"precise deltas", {2, WheelAxis::Vertical, 10}, {0, 1, 2.5}, {{WheelAxis::Vertical, -12}, {WheelAxis::Vertical, -18}}},
      {"no movement, no step", {2, WheelAxis::Vertical, 15}, {40, 40}, {}},
      {"a wild jump is bounded", {2, WheelAxis::Vertical, 1}, {0, 1e12}, {{WheelAxis::Vertical, -kMaxWheelStep}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollTracker t;
    t.SetAxes(kDevice, {c.axis});
    EXPECT_EQ(FeedAll(t, c.axis.valuator, c.positions), c.steps);
  }
}

TEST(ScrollTracker, OtherValuatorsDevicesAndBadAxesGiveNothing) {
  ScrollTracker t;
  t.SetAxes(kDevice, {{2, WheelAxis::Vertical, 15}, {4, WheelAxis::Vertical, 0}});
  EXPECT_TRUE(t.HasAxes(kDevice));
  EXPECT_TRUE(FeedAll(t, 0, {0, 100}).empty());  // the x valuator
  EXPECT_TRUE(FeedAll(t, 4, {0, 100}).empty());  // an increment of 0 is no axis
  EXPECT_TRUE(t.Feed(kDevice + 1, 2, 0).empty());
  EXPECT_TRUE(t.Feed(kDevice + 1, 2, 99).empty());
  EXPECT_FALSE(t.HasAxes(kDevice + 1));
  t.SetAxes(kDevice, {});
  EXPECT_FALSE(t.HasAxes(kDevice));
}

TEST(ScrollTracker, ForgettingMakesTheNextPositionABaseline) {
  ScrollTracker t;
  t.SetAxes(kDevice, {{2, WheelAxis::Vertical, 15}});
  EXPECT_EQ(FeedAll(t, 2, {0, 7}), (std::vector<WheelStep>{{WheelAxis::Vertical, -56}}));
  // The valuator moved while the pointer was elsewhere: no jump, and the
  // fraction carried before is dropped.
  t.Forget(kDevice);
  EXPECT_TRUE(FeedAll(t, 2, {600}).empty());
  EXPECT_EQ(FeedAll(t, 2, {615}), (std::vector<WheelStep>{{WheelAxis::Vertical, -120}}));
}

TEST(ClassifyPointer, TouchScreensTouchpadsAndMice) {
  struct Case {
    const char* name;
    TouchpadProperty property;
    DirectTouch touch;
    INPUT_MESSAGE_DEVICE_TYPE kind;
  } cases[] = {
      {"Logitech USB Optical Mouse", TouchpadProperty::No, DirectTouch::No, IMDT_MOUSE},
      {"SYNA2393:00 06CB:7A13 Touchpad", TouchpadProperty::No, DirectTouch::No, IMDT_TOUCHPAD},
      {"bcm5974", TouchpadProperty::Yes, DirectTouch::No, IMDT_TOUCHPAD},
      {"ELAN Touchscreen", TouchpadProperty::No, DirectTouch::Yes, IMDT_TOUCH},
      {"Virtual core XTEST pointer", TouchpadProperty::No, DirectTouch::No, IMDT_MOUSE},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyPointer(c.name, c.property, c.touch), c.kind) << c.name;
}

}  // namespace
}  // namespace win32::x11
