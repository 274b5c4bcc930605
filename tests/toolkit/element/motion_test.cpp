// Animated values (tween, exponential, spring, the time-step clamp), the
// per-thread motion registry and the motion setting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

#include "toolkit/element/motion.h"
#include "toolkit/foundation/theme/high_contrast.h"

namespace vx::ui {
namespace {

class MotionTest : public ::testing::Test {
 protected:
  void SetUp() override { SetMotionMode(Motion::On); }
  void TearDown() override { SetMotionMode(Motion::System); }
};

TEST_F(MotionTest, TimedTweenEasesAndLandsExactlyOnItsTarget) {
  AnimatedFloat v;
  v.SetDuration(160);
  v.AnimateTo(100);
  ASSERT_TRUE(v.animating);
  EXPECT_TRUE(v.Step(0.08));  // half way in time
  EXPECT_NEAR(v.current, 100 * EaseOutCubic(0.5f), 1e-3);
  EXPECT_NEAR(v.Velocity(), 100 * EaseOutCubicSlope(0.5f) * 1000 / 160, 1e-2);
  EXPECT_FALSE(v.Step(0.08));
  EXPECT_EQ(v.current, 100.0f);
  EXPECT_FALSE(v.animating);
  EXPECT_EQ(v.Velocity(), 0.0f);

  AnimatedFloat s;
  s.SetSmoothDuration(100);
  s.AnimateTo(10);
  s.Step(0.025);
  EXPECT_NEAR(s.current, 10 * SmootherStep(0.25f), 1e-4);
}

TEST_F(MotionTest, EasingCurvesAndTheirSlopes) {
  struct Case {
    float (*curve)(float);
    float p;
    float value;
  };
  const Case cases[] = {{EaseOutCubic, 0.5f, 0.875f},       {EaseOutCubic, 1.0f, 1.0f},
                        {EaseOutCubicSlope, 0.0f, 3.0f},    {EaseOutCubicSlope, 0.5f, 0.75f},
                        {SmootherStep, 0.25f, 0.103515625f}, {SmootherStep, 0.5f, 0.5f},
                        {SmootherStepSlope, 0.5f, 1.875f},  {SmootherStepSlope, 1.0f, 0.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(c.curve(c.p), c.value) << c.p;
}

// Each setter picks its mode alone and bounds its time at 0; only the
// spring keeps the velocity it is given.
TEST_F(MotionTest, SettersChooseTheirModeAndBoundTheirTime) {
  AnimatedFloat v;
  v.SetHalfLife(-5);
  EXPECT_EQ(v.half_life_or_period, 0.0f);
  v.SetSpring(40);
  v.velocity = 5;
  v.SetHalfLife(30);
  EXPECT_EQ(v.exponential, 1);
  EXPECT_EQ(v.spring, 0);
  EXPECT_EQ(v.velocity, 0.0f);
  v.velocity = 5;
  v.SetSpring(20);
  EXPECT_EQ(v.spring, 1);
  EXPECT_EQ(v.exponential, 0);
  EXPECT_EQ(v.velocity, 5.0f);
  v.SetHalfLife(30);
  v.velocity = 5;
  v.SetDuration(-5);
  EXPECT_EQ(v.duration, 0.0f);
  EXPECT_EQ(v.exponential, 0);
  EXPECT_EQ(v.velocity, 0.0f);
}

TEST_F(MotionTest, RetargetingRestartsTheTweenFromWhereItIs) {
  AnimatedFloat v;
  v.SetDuration(160);
  v.AnimateTo(100);
  v.Step(0.04);
  v.Step(0.04);  // the curve is read from the tween's start, not from the last step
  EXPECT_NEAR(v.current, 87.5f, 1e-3);
  v.AnimateTo(100);  // the same target while moving: nothing restarts
  EXPECT_EQ(v.elapsed, 80.0f);
  EXPECT_EQ(v.start, 0.0f);
  const float here = v.current;
  v.AnimateTo(200);
  EXPECT_EQ(v.start, here);
  EXPECT_EQ(v.elapsed, 0.0f);

  v.JumpTo(7);
  EXPECT_EQ(v.target, 7.0f);
  EXPECT_EQ(v.start, 7.0f);
  EXPECT_FALSE(v.animating);
}

// The velocity of each mode, and none from a value that stands still.
TEST_F(MotionTest, VelocityOfEachModeAndOfAnIdleValue) {
  AnimatedFloat smooth;
  smooth.SetSmoothDuration(100);
  smooth.AnimateTo(10);
  smooth.Step(0.05);
  EXPECT_NEAR(smooth.Velocity(), 187.5f, 1e-3);

  AnimatedFloat shortened;  // a tween whose duration shrank below its elapsed time
  shortened.SetDuration(160);
  shortened.AnimateTo(100);
  shortened.Step(0.08);
  shortened.SetDuration(50);
  EXPECT_EQ(shortened.Velocity(), 0.0f);
  shortened.SetDuration(0);
  EXPECT_EQ(shortened.Velocity(), 0.0f);

  AnimatedFloat idle;
  idle.SetSpring(200);
  idle.velocity = 5;
  EXPECT_EQ(idle.Velocity(), 0.0f);
}

TEST_F(MotionTest, StepClampsTheFrameTime) {
  struct Case {
    double dt;
    float elapsed_ms;
  };
  const Case cases[] = {{0.5, 100}, {-1, 0}, {0.016, 16}};
  for (const Case& c : cases) {
    AnimatedFloat v;
    v.SetDuration(1000);
    v.AnimateTo(1);
    v.Step(c.dt);
    EXPECT_NEAR(v.elapsed, c.elapsed_ms, 1e-3) << c.dt;
  }
}

TEST_F(MotionTest, ImmediateJumps) {
  AnimatedFloat close;
  close.SetDuration(100);
  close.JumpTo(5);
  close.AnimateTo(5.0005f);
  EXPECT_FALSE(close.animating);
  EXPECT_EQ(close.current, 5.0005f);

  AnimatedFloat zero;  // zero-filled: a tween of duration 0
  zero.AnimateTo(3);
  EXPECT_FALSE(zero.animating);
  EXPECT_EQ(zero.current, 3.0f);

  AnimatedFloat moving;  // a jump drops the spring's velocity too
  moving.SetSpring(300);
  moving.AnimateTo(100);
  moving.Step(0.05);
  ASSERT_GT(moving.velocity, 0.0f);
  SetMotionMode(Motion::Off);
  moving.AnimateTo(50);
  EXPECT_EQ(moving.velocity, 0.0f);

  AnimatedFloat off;
  off.SetSpring(200);
  off.AnimateTo(50);
  EXPECT_FALSE(off.animating);
  EXPECT_EQ(off.current, 50.0f);
  EXPECT_FALSE(off.Step(0.016));
}

TEST_F(MotionTest, ExponentialApproachHalvesTheGapPerHalfLife) {
  AnimatedFloat v;
  v.SetHalfLife(50);
  v.AnimateTo(80);
  EXPECT_NEAR(v.Velocity(), 80 * 0.6931472f * 1000 / 50, 1e-2);
  EXPECT_TRUE(v.Step(0.05));
  EXPECT_NEAR(v.current, 40, 1e-3);
  int steps = 0;
  while (v.Step(0.1)) ++steps;
  EXPECT_LT(steps, 20);
  EXPECT_EQ(v.current, 80.0f);

  AnimatedFloat fast;  // ten half-lives leave 1/1024 of the gap: within 0.001, so it lands
  fast.SetHalfLife(10);
  fast.AnimateTo(1);
  EXPECT_FALSE(fast.Step(0.1));
  EXPECT_EQ(fast.current, 1.0f);
}

// The spring's constant leaves half of the distance after one period.
TEST_F(MotionTest, SpringHalvesTheDistanceInOnePeriod) {
  AnimatedFloat v;
  v.SetSpring(200);
  v.AnimateTo(100);
  EXPECT_TRUE(v.Step(0.1));
  EXPECT_TRUE(v.Step(0.1));
  EXPECT_NEAR(v.current, 50, 0.05);
}

TEST_F(MotionTest, SpringSettlesWithoutOvershootAndKeepsVelocityOnRetarget) {
  AnimatedFloat v;
  v.SetSpring(300);
  v.AnimateTo(100);
  float highest = 0;
  int steps = 0;
  v.Step(0.05);
  float speed = v.Velocity();
  EXPECT_GT(speed, 0);
  v.AnimateTo(200);  // retarget: the velocity carries over
  EXPECT_EQ(v.Velocity(), speed);
  while (v.Step(0.5)) {  // each large frame counts as 0.1 s in 8 ms sub-steps
    highest = std::max(highest, v.current);
    ASSERT_LT(++steps, 200);
  }
  EXPECT_LE(highest, 200.0f + 1e-3f);
  EXPECT_EQ(v.current, 200.0f);
  EXPECT_EQ(v.Velocity(), 0.0f);

  // At its target but still moving: not settled.
  AnimatedFloat passing;
  passing.SetSpring(300);
  passing.velocity = 50;
  passing.animating = 1;
  EXPECT_TRUE(passing.Step(0));
  EXPECT_EQ(passing.velocity, 50.0f);
  // At rest but far from its target: not settled either.
  AnimatedFloat resting;
  resting.SetSpring(300);
  resting.AnimateTo(100);
  EXPECT_TRUE(resting.Step(0));
  EXPECT_EQ(resting.current, 0.0f);
  EXPECT_TRUE(resting.animating);
  // A spring whose period went to 0 lands at once.
  passing.SetSpring(0);
  passing.target = 9;
  EXPECT_FALSE(passing.Step(0.016));
  EXPECT_EQ(passing.current, 9.0f);
}

// A target that runs a callback on each tick and answers from a countdown.
class CountingTarget : public MotionTarget {
 public:
  explicit CountingTarget(int ticks_wanted) : left_(ticks_wanted) {}
  bool Tick(double seconds) override {
    last_seconds = seconds;
    ++ticks;
    if (on_tick) on_tick();
    return --left_ > 0;
  }
  int ticks = 0;
  double last_seconds = -1;
  std::function<void()> on_tick;

 private:
  int left_;
};

TEST_F(MotionTest, TargetsLeaveWhenDoneAndTheRegistryCompactsAtTheEnd) {
  CountingTarget once(1);
  CountingTarget twice(2);
  once.Register();
  once.Register();  // already in: nothing
  twice.Register();
  EXPECT_EQ(MotionTarget::ActiveCount(), 2u);
  std::size_t size_during_tick = 0;
  std::size_t count_during_tick = 0;
  twice.on_tick = [&] {
    size_during_tick = MotionTarget::Registry().size();
    count_during_tick = MotionTarget::ActiveCount();
  };
  MotionTarget::TickAll(0.016);
  EXPECT_EQ(twice.last_seconds, 0.016);
  EXPECT_EQ(count_during_tick, 1u);  // once has already left
  EXPECT_EQ(size_during_tick, 2u);   // but its slot stays until the end
  EXPECT_EQ(MotionTarget::Registry().size(), 1u);
  EXPECT_FALSE(once.IsRegistered());
  MotionTarget::TickAll(0.016);
  EXPECT_EQ(twice.ticks, 2);
  EXPECT_TRUE(MotionTarget::Registry().empty());
}

TEST_F(MotionTest, TargetsDestroyedOrAddedDuringAPassAreNotTickedInIt) {
  auto victim = std::make_unique<CountingTarget>(10);
  CountingTarget killer(10);
  CountingTarget late(10);
  bool victim_ticked = false;
  victim->on_tick = [&] { victim_ticked = true; };
  killer.Register();
  victim->Register();
  killer.on_tick = [&] {
    victim.reset();
    late.Register();
  };
  MotionTarget::TickAll(0.016);
  EXPECT_EQ(late.ticks, 0);
  EXPECT_FALSE(victim_ticked);
  EXPECT_EQ(MotionTarget::ActiveCount(), 2u);
  killer.on_tick = nullptr;
  MotionTarget::TickAll(0.016);
  EXPECT_EQ(late.ticks, 1);
  killer.Unregister();
  late.Unregister();
  MotionTarget::TickAll(0);
  EXPECT_TRUE(MotionTarget::Registry().empty());
}

TEST_F(MotionTest, MotionModeNamesAndParsing) {
  struct Case {
    const char* text;
    Motion mode;
    const char* name;
  };
  const Case cases[] = {{"on", Motion::On, "on"},
                        {"off", Motion::Off, "off"},
                        {"On", Motion::System, "system"},
                        {nullptr, Motion::System, "system"},
                        {"system", Motion::System, "system"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ParseMotionMode(c.text), c.mode) << (c.text ? c.text : "null");
    EXPECT_STREQ(MotionModeName(c.mode), c.name);
  }
  EXPECT_STREQ(MotionModeName(static_cast<Motion>(7)), "system");
}

// "system" follows the desktop's animation switch.
TEST_F(MotionTest, SystemMotionFollowsTheDesktop) {
  SetMotionMode(Motion::System);
  for (const bool reduce : {true, false}) {
    ::setenv("VX_REDUCE_MOTION", reduce ? "1" : "0", 1);
    RefreshSystemAccessibility();
    EXPECT_EQ(MotionEnabled(), !reduce);
  }
  ::unsetenv("VX_REDUCE_MOTION");
  RefreshSystemAccessibility();
}

}  // namespace
}  // namespace vx::ui
