// The machine's built-in functions, reached by the svc instruction. Every
// built-in call goes through tv_call_builtin; the names serve the listing.
#pragma once

#include <cstdint>

struct tv_instance;
struct tv_context;

inline constexpr std::uint32_t TV_BUILTIN_COUNT = 80;  // numbers 1..80

// Runs built-in `number` on the context's registers and the instance's memory.
// Numbers outside 1..80, and 53, have no effect.
void tv_call_builtin(tv_instance* instance, tv_context* context, std::uint32_t number);

// Name of a built-in number as the listing shows it, or null when the number is unknown.
const char* tv_builtin_name(std::uint32_t number);
