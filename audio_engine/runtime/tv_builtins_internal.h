// Code shared by the built-in families: the family entry points that
// tv_call_builtin dispatches to, and checked access to pointer arguments.
// Private to the run time.
#pragma once

#include <cstdint>

#include "audio_engine/instruments/tv_math.h"
#include "audio_engine/runtime/tv_instance.h"

// Each family runs the built-in `number` of its own family.
void tv_builtins_math(tv_instance* instance, tv_context* context, std::uint32_t number);
void tv_builtins_osc(tv_instance* instance, tv_context* context, std::uint32_t number);
void tv_builtins_filter(tv_instance* instance, tv_context* context, std::uint32_t number);
void tv_builtins_delay(tv_instance* instance, tv_context* context, std::uint32_t number);
void tv_builtins_clip(tv_instance* instance, tv_context* context, std::uint32_t number);
void tv_builtins_time(tv_instance* instance, tv_context* context, std::uint32_t number);
void tv_builtins_instrument(tv_instance* instance, tv_context* context, std::uint32_t number);

// True when `words` 4-byte words from the address (signed, so a negative one
// never fits) lie inside the instance's memory. Computed in 64 bits.
inline bool tv_builtin_words_fit(const tv_instance* instance, std::int32_t address, std::uint32_t words) {
  if (address < 0 || !instance->memory) return false;
  const std::uint64_t size = instance->memory_size;
  const std::uint64_t bytes = 4ull * words;
  return bytes <= size && static_cast<std::uint64_t>(address) <= size - bytes;
}

// Fails the instance with "builtin pointer out of range (addr=%d pc=%u)"
// unless an error is already set; returns false.
[[gnu::cold]] bool tv_builtin_pointer_fails(tv_instance* instance, std::int32_t address);

// As tv_builtin_words_fit; a pointer that does not fit fails the instance as
// tv_builtin_pointer_fails does. Inline: the built-ins check a pointer on
// every sample.
inline bool tv_builtin_pointer(tv_instance* instance, std::int32_t address, std::uint32_t words = 1) {
  return tv_builtin_words_fit(instance, address, words) || tv_builtin_pointer_fails(instance, address);
}

// Words behind pointer arguments that passed their check; `k` counts words.
// A store during an IC model's single step marks the pin it wrote.
inline float tv_builtin_getf(const tv_instance* instance, std::int32_t address, std::uint32_t k = 0) {
  return tv_load_f32(instance->memory + static_cast<std::uint32_t>(address) + 4 * k);
}
inline void tv_builtin_setf(tv_instance* instance, std::int32_t address, float value, std::uint32_t k = 0) {
  const std::uint32_t at = static_cast<std::uint32_t>(address) + 4 * k;
  tv_store_f32(instance->memory + at, value);
  if (instance->single_step) tv_mark_pin(instance, at);
}
inline std::int32_t tv_builtin_geti(const tv_instance* instance, std::int32_t address) {
  return tv_load_i32(instance->memory + static_cast<std::uint32_t>(address));
}
inline void tv_builtin_seti(tv_instance* instance, std::int32_t address, std::int32_t value) {
  tv_store_i32(instance->memory + static_cast<std::uint32_t>(address), value);
  if (instance->single_step) tv_mark_pin(instance, static_cast<std::uint32_t>(address));
}

// 2 pi as the oscillators use it.
inline constexpr float TV_TWO_PI = 6.2831855f;
