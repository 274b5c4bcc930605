// Dispatch of the svc instruction into the built-in functions. The table maps
// each number to its handler; a number whose handler is missing fails the
// instance, so a program never runs on with a silently skipped built-in.
#include "audio_engine/runtime/tv_builtins.h"

#include "audio_engine/runtime/tv_instance.h"

namespace {

using BuiltinFn = void (*)(tv_instance* instance, tv_context* context);

// Handlers by number; filled as the built-in families are added.
constexpr BuiltinFn kHandlers[TV_BUILTIN_COUNT + 1] = {};

// Listing names by number (the first name under which each number is known).
constexpr const char* kNames[TV_BUILTIN_COUNT + 1] = {
    nullptr,   "sin",      "cos",       "tan",      "asin",     "acos",      "atan",     "atan2",
    "tanh",    "exp",      "log",       "log10",    "sqrt",     "pow",       "fmod",     "floor",
    "ceil",    "round",    "fabs",      "abs",      "min",      "max",       "min",      "max",
    "clamp_f", "lerp",     "hypot",     "rand",     "irand",    "phasor",    "sine",     "saw",
    "sq",      "tri",      "mtof",      "ftom",     "lpf1",     "hpf1",      "onepole",  "dcblock",
    "svf_lp",  "svf_bp",   "svf_hp",    "svf_tick", "rbj_lp",   "rbj_hp",    "biquad",   "comb",
    "allpass", "ladder4",  "samp",      "samp01",   "sampch",   nullptr,     "len",      "clip meta",
    "noise",   "clip",     "softclip",  "dbamp",    "ampdb",    "kit",       "kit_len",  "wrap01",
    "clamp01", "env_exp",  "voice",     "beat_len", "step_len", "note_len",  "bar_len",  "bar_beats",
    "timesig", "dotted",   "dotted2",   "triplet",  "tuplet",   "inst",      "inst_len", "duration",
    "blep_saw",
};

}  // namespace

void tv_call_builtin(tv_instance* instance, tv_context* context, std::uint32_t number) {
  if (!instance || !context || number == 0 || number > TV_BUILTIN_COUNT || kNames[number] == nullptr) return;
  if (const BuiltinFn handler = kHandlers[number]) {
    handler(instance, context);
    return;
  }
  if (!instance->failed) {
    tv_instance_set_error(instance, "built-in '%s' is not available (pc=%u)", kNames[number], instance->current_pc);
  }
}

const char* tv_builtin_name(std::uint32_t number) {
  return number <= TV_BUILTIN_COUNT ? kNames[number] : nullptr;
}
