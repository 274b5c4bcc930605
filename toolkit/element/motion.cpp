// Animated values, the per-thread motion registry and the motion setting's names.
#include "toolkit/element/motion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vx::ui {

namespace {

// Keeps the targets to tick and computes values that move over time. The list exists once per
// thread, so a target has to be registered, ticked and destroyed on the same thread. For an
// AnimatedFloat, a Set call picks the curve (ease-out, smooth, half-life or spring), AnimateTo
// starts it from the current value, and Step advances it until it returns false.
thread_local std::vector<MotionTarget*> t_registry;

}  // namespace

MotionTarget::~MotionTarget() { Unregister(); }

void MotionTarget::Register() {
  if (registered_) return;
  registered_ = true;
  t_registry.push_back(this);
}

void MotionTarget::Unregister() {
  if (!registered_) return;
  registered_ = false;
  auto it = std::find(t_registry.begin(), t_registry.end(), this);
  // The slot is nulled, not erased, and stays until TickAll sweeps the list; ActiveCount skips
  // such slots, and users of Registry have to as well.
  if (it != t_registry.end()) *it = nullptr;
}

void MotionTarget::TickAll(double seconds) {
  if (t_registry.empty()) return;
  // A Tick may register targets and so reallocate the list; the copy keeps the loop valid, and
  // newcomers wait for the next pass.
  std::vector<MotionTarget*> snapshot = t_registry;
  for (MotionTarget* target : snapshot) {
    if (!target) continue;
    // A target that left or died during the pass is no longer in the registry.
    if (std::find(t_registry.begin(), t_registry.end(), target) == t_registry.end()) continue;
    if (!target->Tick(seconds)) target->Unregister();
  }
  std::erase(t_registry, nullptr);
}

std::size_t MotionTarget::ActiveCount() {
  return static_cast<std::size_t>(std::count_if(t_registry.begin(), t_registry.end(),
                                                [](MotionTarget* t) { return t != nullptr; }));
}

const std::vector<MotionTarget*>& MotionTarget::Registry() { return t_registry; }

Motion ParseMotionMode(const char* text) {
  if (!text) return Motion::System;
  if (std::strcmp(text, "on") == 0) return Motion::On;
  if (std::strcmp(text, "off") == 0) return Motion::Off;
  return Motion::System;
}

const char* MotionModeName(Motion mode) {
  if (mode == Motion::On) return "on";
  if (mode == Motion::Off) return "off";
  return "system";
}

float EaseOutCubic(float p) {
  float q = 1 - p;
  return 1 - q * q * q;
}
float EaseOutCubicSlope(float p) {
  float q = 1 - p;
  return 3 * q * q;
}
float SmootherStep(float p) { return p * p * p * (p * (6 * p - 15) + 10); }
float SmootherStepSlope(float p) {
  float q = 1 - p;
  return 30 * p * p * q * q;
}

void AnimatedFloat::SetDuration(float ms) {
  duration = std::max(ms, 0.0f);
  exponential = spring = smooth = 0;
  velocity = 0;
}

void AnimatedFloat::SetSmoothDuration(float ms) {
  SetDuration(ms);
  smooth = 1;
}

void AnimatedFloat::SetHalfLife(float ms) {
  half_life_or_period = std::max(ms, 0.0f);
  exponential = 1;
  spring = smooth = 0;
  velocity = 0;
}

// Unlike the other setters this keeps the velocity, so a moving spring carries on smoothly.
void AnimatedFloat::SetSpring(float ms) {
  half_life_or_period = std::max(ms, 0.0f);
  spring = 1;
  exponential = smooth = 0;
}

void AnimatedFloat::AnimateTo(float new_target) {
  if (target == new_target && animating) return;
  target = new_target;
  float d = (exponential || spring) ? half_life_or_period : duration;
  if (!MotionEnabled() || d <= 0 || std::fabs(current - target) <= 0.001f) {
    current = target;
    velocity = 0;
    animating = 0;
    return;
  }
  start = current;
  elapsed = 0;
  animating = 1;
}

void AnimatedFloat::JumpTo(float value) {
  current = target = start = value;
  elapsed = 0;
  velocity = 0;
  animating = 0;
}

bool AnimatedFloat::Step(double dt) {
  if (!animating) return false;
  // A long pause advances the value by 100 ms at most, and a negative step counts as zero.
  float m = static_cast<float>(std::clamp(dt, 0.0, 0.1) * 1000.0);
  auto finish = [this] {
    current = target;
    velocity = 0;
    animating = 0;
    return false;
  };
  if (spring) {
    float period = half_life_or_period * 0.001f;
    if (period <= 0) return finish();
    // From rest, half the distance remains after one period, as (1 + 1.678347) * exp(-1.678347) is
    // about 0.5.
    float omega = 1.678347f / period;
    float t = m * 0.001f;
    while (t > 0) {
      float h = std::min(0.008f, t);
      float x = current - target;
      float e = std::exp(-omega * h);
      float a = velocity + omega * x;
      current = target + (x + a * h) * e;
      velocity = (velocity - a * omega * h) * e;
      t -= h;
    }
    // Both have to be small, since a spring can cross its target at speed.
    if (std::fabs(target - current) <= 0.001f && std::fabs(velocity) <= 0.001f) return finish();
    return true;
  }
  if (exponential) {
    // The share of the gap that remains: a half-life of 100 ms and a step of 50 ms leave about
    // 0.707 of it.
    float f = std::pow(0.5f, m / half_life_or_period);
    current = target - f * (target - current);
    if (std::fabs(target - current) <= 0.001f) {
      current = target;
      animating = 0;
      return false;
    }
    return true;
  }
  elapsed += m;
  if (elapsed >= duration) {
    current = target;
    animating = 0;
    return false;
  }
  float p = elapsed / duration;
  float eased = smooth ? SmootherStep(p) : EaseOutCubic(p);
  // Halfway from 0 to 10, ease-out gives 8.75 and the smooth curve 5.
  current = start + (target - start) * eased;
  return true;
}

// The result is in units per second, derived from the active curve; only the spring stores its
// velocity. With a half-life of 100 ms and a gap of 10 it is about 69.3.
float AnimatedFloat::Velocity() const {
  if (!animating) return 0;
  if (spring) return velocity;
  if (exponential)
    return half_life_or_period > 0 ? (target - current) * 0.6931472f * 1000.0f / half_life_or_period : 0.0f;
  if (duration <= 0) return 0;
  float p = std::clamp(elapsed / duration, 0.0f, 1.0f);
  float slope = smooth ? SmootherStepSlope(p) : EaseOutCubicSlope(p);
  return (target - start) * slope * 1000.0f / duration;
}

}  // namespace vx::ui
