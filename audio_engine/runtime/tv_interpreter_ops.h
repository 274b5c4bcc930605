// Arithmetic and addressing shared by the interpreter's record loop and its
// decoded loop, so that both compute every instruction alike.
#pragma once

#include <cstdint>
#include <cstring>

#include "audio_engine/runtime/tv_bytecode.h"

// Address of an array element; false when the base is null or a checked index
// is outside the array (count 0 means an unbounded array).
inline bool tv_array_address(std::int32_t base, std::int32_t index, std::uint32_t descriptor, bool wrapped,
                             std::uint32_t* out) {
  const std::uint32_t v = static_cast<std::uint32_t>(base);
  if (v == TV_NULL_ADDRESS) return false;
  const std::uint32_t count = descriptor & 0xFFFFu;
  const std::uint32_t stride = descriptor >> 16;
  if (count == 0) {
    const std::int64_t address = static_cast<std::int64_t>(stride) * index + static_cast<std::int64_t>(v);
    if (address < 0) return false;
    *out = static_cast<std::uint32_t>(address);
    return true;
  }
  std::int64_t n = index;
  if (wrapped) {
    n %= static_cast<std::int64_t>(count);
    if (n < 0) n += count;
  } else if (n < 0 || n >= static_cast<std::int64_t>(count)) {
    return false;
  }
  *out = stride * static_cast<std::uint32_t>(n) + v;
  return true;
}

inline std::int32_t tv_div(std::int32_t a, std::int32_t b) {
  if (b == 0) return 0;
  if (a == INT32_MIN && b == -1) return INT32_MIN;
  return a / b;
}

inline std::int32_t tv_mod(std::int32_t a, std::int32_t b) {
  if (b == 0 || (a == INT32_MIN && b == -1)) return 0;
  return a % b;
}

inline float tv_float_bits(std::int32_t bits) {
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
