// Small numeric helpers shared by the engine's instruments and its run time
// (which links the instruments).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// x minus floor(x), kept inside [0, 1) even where rounding lands on an edge.
inline float tv_wrap01(float x) {
  float r = x - std::floor(x);
  if (r < 0.0f) r += 1.0f;
  if (r >= 1.0f) r -= 1.0f;
  return r;
}

// Floating remainder with the sign of a: a - trunc(a / b) x b (NaN when b is 0).
inline float tv_fmod_trunc(float a, float b) { return a - std::trunc(a / b) * b; }

// One xorshift step of a 32-bit random state; returns the new state.
inline std::uint32_t tv_xorshift32(std::uint32_t* state) {
  std::uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return x;
}

// One step of an instance's random state: a state of 0 (which xorshift would
// never leave) starts from 0xA341316C instead.
inline std::uint32_t tv_random_step(std::uint32_t* state) {
  if (*state == 0) *state = 0xA341316Cu;
  return tv_xorshift32(state);
}

// f32 to i32 truncated toward zero; NaN and values outside the i32 range give
// INT_MIN (0x80000000) instead of undefined behaviour.
inline std::int32_t tv_f2i(float x) {
  if (x >= -2147483648.0f && x < 2147483648.0f) return static_cast<std::int32_t>(x);
  return INT32_MIN;
}

// Words at any byte address of the byte-addressed engine memory (little-endian hosts).
inline std::int32_t tv_load_i32(const std::uint8_t* p) {
  std::int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline float tv_load_f32(const std::uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void tv_store_i32(std::uint8_t* p, std::int32_t v) { std::memcpy(p, &v, 4); }
inline void tv_store_f32(std::uint8_t* p, float v) { std::memcpy(p, &v, 4); }
