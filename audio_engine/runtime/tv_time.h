// Tempo and meter rules and the musical-time helpers shared by the run time
// and the built-in functions. The instance helpers read the host block, so a
// value the program has just assigned counts.
#pragma once

#include <cstdint>

struct tv_instance;

// Tempo rule: 30 or more becomes min(t, 280); above 0 and below 30 becomes 30;
// anything else (0, negative, NaN) becomes 120.
float tv_clamp_tempo(float bpm);
// Meter rule: numerator 1..16, denominator 1..64.
void tv_clamp_timesig(std::int32_t* numerator, std::int32_t* denominator);

// The host block's bpm by the tempo rule (120 for a null instance).
float tv_instance_tempo(const tv_instance* instance);
// The host block's meter by the meter rule (4/4 for a null instance).
void tv_instance_timesig(const tv_instance* instance, std::int32_t* numerator, std::int32_t* denominator);
// Length of a bar in quarter notes: numerator x 4 / denominator.
float tv_bar_quarters(const tv_instance* instance);
// Frames of a duration in beats: 1 for beats not above 0, else
// floor(beats x 60 / tempo x rate + 0.5) kept within 1..1073741823.
std::int32_t tv_beats_to_frames(const tv_instance* instance, float beats);
// Reads the frame's results back from the host block: outputs, tempo, playing, meter.
void tv_instance_latch_host(tv_instance* instance);
// True when a 4-byte access at the address lies inside the instance's memory.
bool tv_word_fits(const tv_instance* instance, std::uint32_t address);
