// Dispatch of the svc instruction into the built-in families. Each number
// maps to the family that implements it; the family switches on the number.
#include "audio_engine/runtime/tv_builtins.h"

#include "audio_engine/runtime/tv_builtins_internal.h"

namespace {

using Family = void (*)(tv_instance* instance, tv_context* context, std::uint32_t number);

constexpr Family M = tv_builtins_math;
constexpr Family O = tv_builtins_osc;
constexpr Family F = tv_builtins_filter;
constexpr Family D = tv_builtins_delay;
constexpr Family C = tv_builtins_clip;
constexpr Family T = tv_builtins_time;
constexpr Family I = tv_builtins_instrument;

// Family by number; 0 and 53 are no built-ins.
constexpr Family kFamilies[TV_BUILTIN_COUNT + 1] = {
    nullptr,
    M, M, M, M, M, M, M, M, M, M,  // 1-10: trigonometry, tanh, exp, log
    M, M, M, M, M, M, M, M, M, M,  // 11-20: log10 .. min
    M, M, M, M, M, M, M, M,        // 21-28: max .. hypot, rand, irand
    O, O, O, O, O,                 // 29-33: phasor, sine, saw, sq, tri
    M, M,                          // 34-35: mtof, ftom
    F, F, F, F, F, F, F, F, F, F,  // 36-45: one-pole, dc blocker, state-variable, RBJ
    F,                             // 46: biquad
    D, D,                          // 47-48: comb, allpass
    F,                             // 49: ladder4
    C, C, C, nullptr, C, C,        // 50-55: samplers, len, clip meta
    M, M, M, M, M,                 // 56-60: noise, clip, softclip, dbamp, ampdb
    I, I,                          // 61-62: kit, kit_len
    M, M, M,                       // 63-65: wrap01, clamp01, env_exp
    O,                             // 66: voice
    T, T, T, T, T, T, T, T, T, T,  // 67-76: durations, meter
    I, I,                          // 77-78: inst, inst_len
    T,                             // 79: duration
    O,                             // 80: blep_saw
};

}  // namespace

void tv_call_builtin(tv_instance* instance, tv_context* context, std::uint32_t number) {
  if (!instance || !context || number > TV_BUILTIN_COUNT) return;
  if (const Family family = kFamilies[number]) family(instance, context, number);
}

const char* tv_builtin_name(std::uint32_t number) {
  const tv_builtin* row = tv_builtin_by_id(number);
  return row ? row->name : nullptr;
}

bool tv_builtin_pointer_fails(tv_instance* instance, std::int32_t address) {
  if (!instance->failed) {
    tv_instance_set_error(instance, "builtin pointer out of range (addr=%d pc=%u)", address, instance->current_pc);
  }
  return false;
}
