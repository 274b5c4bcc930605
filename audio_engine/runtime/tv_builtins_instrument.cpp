// The built-in instruments: the drum kit (kit, kit_len) and the piano (inst,
// inst_len), played from the tables the instance borrowed at creation.
#include <cstdint>

#include "audio_engine/runtime/tv_builtins_internal.h"

void tv_builtins_instrument(tv_instance* inst, tv_context* ctx, std::uint32_t number) {
  std::int32_t* i = ctx->i;
  float* f = ctx->f;
  switch (number) {
    case 61: f[0] = tv_drum_play(&inst->drums, static_cast<std::uint32_t>(i[0]), f[0]); return;
    case 62: i[0] = tv_drum_length(&inst->drums, static_cast<std::uint32_t>(i[0])); return;
    case 77: {  // instrument i0, note i1, velocity f0, position at i2
      if (!tv_builtin_pointer(inst, i[2])) return;
      float position = tv_builtin_getf(inst, i[2]);
      f[0] = tv_piano_play(&inst->piano, i[0], static_cast<std::uint32_t>(i[1]), f[0], &position);
      tv_builtin_setf(inst, i[2], position);
      return;
    }
    case 78: i[0] = tv_piano_length(&inst->piano, i[0], static_cast<std::uint32_t>(i[1])); return;
    default: return;
  }
}
