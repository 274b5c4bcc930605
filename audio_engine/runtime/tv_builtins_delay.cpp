// Delay lines in caller memory: comb (47) and allpass (48). Arguments: x = f0,
// a buffer of n floats at i0, n = i1, the write index (an int) at i2,
// feedback g = f1. The whole buffer must lie inside memory, and the stored
// index is brought back into 0..n-1 before it is used, so a program can never
// make the line read or write outside its buffer.
#include <cstdint>

#include "audio_engine/runtime/tv_builtins_internal.h"

void tv_builtins_delay(tv_instance* inst, tv_context* ctx, std::uint32_t number) {
  const std::int32_t buffer = ctx->i[0];
  const std::int32_t n = ctx->i[1];
  const std::int32_t index = ctx->i[2];
  if (n <= 0) {
    if (!inst->failed) tv_instance_set_error(inst, "comb/allpass needs a delay of 1 or more");
    return;
  }
  if (!tv_builtin_pointer(inst, buffer, static_cast<std::uint32_t>(n)) || !tv_builtin_pointer(inst, index)) return;
  std::int32_t idx = tv_builtin_geti(inst, index);
  if (idx < 0 || idx >= n) {
    idx = 0;
    tv_builtin_seti(inst, index, 0);
  }
  const std::uint32_t k = static_cast<std::uint32_t>(idx);
  const float x = ctx->f[0];
  const float g = ctx->f[1];
  const float d = tv_builtin_getf(inst, buffer, k);
  float y;
  if (number == 47) {
    tv_builtin_setf(inst, buffer, x + g * d, k);
    y = d;
  } else {
    y = d - g * x;
    tv_builtin_setf(inst, buffer, x + g * y, k);
  }
  tv_builtin_seti(inst, index, idx + 1 < n ? idx + 1 : 0);
  ctx->f[0] = y;
}
