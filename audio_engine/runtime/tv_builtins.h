// The machine's built-in functions, reached by the svc instruction. Every
// built-in call goes through tv_call_builtin; names, ids and signatures live
// in the shared table of tv_builtin_table.h.
//
// Calling convention: float arguments in f0, f1, ..., every other kind (int,
// pointer, clip handle) in i0, i1, ..., each kind in its own argument order;
// a float result in f0, an int result in i0; other registers stay unchanged.
// Pointer arguments are byte addresses in instance memory and are checked
// before use: one that does not lie inside memory fails the instance with
// "builtin pointer out of range (addr=%d pc=%u)" (the first error wins) and
// the built-in stores nothing.
#pragma once

#include <cstdint>

#include "audio_engine/runtime/tv_builtin_table.h"

struct tv_instance;
struct tv_context;
struct tv_clip_slot;

// Runs built-in `number` on the context's registers and the instance's memory.
// Numbers outside 1..80, and 53, have no effect.
void tv_call_builtin(tv_instance* instance, tv_context* context, std::uint32_t number);

// Name of a built-in number as the listing shows it (the first table row of
// that id), or null when the number is unknown.
const char* tv_builtin_name(std::uint32_t number);

// Frames of a duration (built-in "duration"): 0 when amount is not above 0;
// unit 1 seconds, 2 milliseconds, 4 bars, 3 and any other unit beats; the
// result is floor(rate x seconds + 0.5), at most 1073741823. Tempo and meter
// are read from the host block. 0 for a null instance.
std::int32_t tv_frames_for(const tv_instance* instance, double amount, std::uint32_t unit);

// One sample of a clip slot at a position in frames (a non-finite position
// reads as 0). Wrap 0 clamp, 1 repeat, 2 mirror, 3 zero; filter 0 nearest,
// 1 linear, 2 cubic (Catmull-Rom); a wrap outside 0..3 or a filter outside
// 0..2 takes the slot's default (clamp and linear when the default is out of
// range too). The channel is clamped to the slot's channels. 0 for a null
// slot or a slot without samples or frames.
float tv_sampler_read(const tv_clip_slot* slot, float position, std::int32_t channel, std::int32_t wrap,
                      std::int32_t filter);
