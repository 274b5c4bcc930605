// Animated values (tween, exponential, spring, the time-step clamp), the
// per-thread motion registry and the motion setting.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "toolkit/element/motion.h"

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

  SetMotionMode(Motion::Off);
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
}

// A target that runs a callback on each tick and answers from a countdown.
class CountingTarget : public MotionTarget {
 public:
  explicit CountingTarget(int ticks_wanted) : left_(ticks_wanted) {}
  bool Tick(double) override {
    ++ticks;
    if (on_tick) on_tick();
    return --left_ > 0;
  }
  int ticks = 0;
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

}  // namespace
}  // namespace vx::ui
