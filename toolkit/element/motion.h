// Animated values (timed tweens, exponential approaches, critically damped
// springs), the per-thread registry of motion targets ticked once per frame,
// and the names of the process-wide motion setting.
#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/foundation/theme/motion_setting.h"

namespace vx::ui {

// A second base of elements that animate. Not owned by the registry.
class MotionTarget {
 public:
  MotionTarget() = default;
  MotionTarget(const MotionTarget&) = delete;
  MotionTarget& operator=(const MotionTarget&) = delete;
  virtual ~MotionTarget();
  // Advances by the elapsed seconds; true while further ticks are wanted.
  virtual bool Tick(double seconds) = 0;

  // Joins the calling thread's registry (nothing when already in it).
  void Register();
  // Leaves it: the slot becomes null and is compacted at the end of TickAll.
  void Unregister();
  bool IsRegistered() const { return registered_; }

  // Ticks every registered target of the calling thread; a target that
  // answers false leaves. Targets registered during the pass wait for the
  // next one; targets that leave or die during it are not ticked again.
  static void TickAll(double seconds);
  static std::size_t ActiveCount();
  static const std::vector<MotionTarget*>& Registry();

 private:
  bool registered_ = false;
};

// The motion setting itself (SetMotionMode, MotionMode, MotionEnabled) lives
// in the theme library, below the painter, which reads it too.
// "on" On, "off" Off; null or anything else System (exact, case-sensitive).
Motion ParseMotionMode(const char* text);
// "on", "off", "system" for anything else.
const char* MotionModeName(Motion mode);

float EaseOutCubic(float p);
float EaseOutCubicSlope(float p);
float SmootherStep(float p);
float SmootherStepSlope(float p);

// A value moving toward a target. A zero-filled value is an idle timed tween
// of duration 0.
struct AnimatedFloat {
  float current = 0;
  float target = 0;
  float duration = 0;          // ms
  float half_life_or_period = 0;  // ms
  float start = 0;
  float elapsed = 0;           // ms
  float velocity = 0;          // units per second
  std::uint8_t exponential = 0;
  std::uint8_t spring = 0;     // wins over exponential
  std::uint8_t smooth = 0;
  std::uint8_t animating = 0;

  void SetDuration(float ms);
  void SetSmoothDuration(float ms);
  void SetHalfLife(float ms);
  void SetSpring(float ms);
  void AnimateTo(float new_target);
  void JumpTo(float value);
  // Advances by dt seconds (clamped to 0..0.1); true while still animating.
  bool Step(double dt);
  float Velocity() const;
};

}  // namespace vx::ui
