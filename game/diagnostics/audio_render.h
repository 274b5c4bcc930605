// The soundtrack render to a WAV file: the fixed schedule of interface
// sounds and line-voice events laid over 22 s of music, the block loop that
// drives the soundtrack as the audio device would, the 16-bit conversion and
// the canonical 44-byte PCM header.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Vesk {

class Soundtrack;

// One entry of the render schedule: the time in seconds at which the action
// fires (at the first block that starts no earlier).
struct AudioScheduleEvent {
  double time = 0.0;
  std::function<void()> action;
};

inline constexpr std::int32_t kAudioRenderRate = 48000;
inline constexpr std::int32_t kAudioRenderChannels = 2;
inline constexpr std::int32_t kAudioRenderBlockFrames = 480;
inline constexpr std::int32_t kAudioRenderFrames = 1056000;  // 22 s, 2200 blocks
inline constexpr std::size_t kWavHeaderBytes = 44;

// The 45 events of the render (14 sounds, 22 line-voice bytes, 8 typed keys
// and the Enter key), acting on `soundtrack`, sorted by time.
std::vector<AudioScheduleEvent> BuildAudioSchedule(Soundtrack& soundtrack);

// Fills one block: `frames` interleaved stereo float frames into `block`.
using AudioBlockRenderer = std::function<void(float* block, std::int32_t frames)>;

// Runs the block loop over `total_frames` (a multiple of the block): before
// each block every event not later than the block's start fires in schedule
// order, then the block is rendered and appended to `samples` converted.
void RenderAudioBlocks(std::vector<AudioScheduleEvent>& schedule, const AudioBlockRenderer& render,
                       std::int32_t total_frames, std::vector<std::int16_t>& samples);

// One float sample as 16-bit: clamped to -1..1, scaled by 32767 in single
// precision, rounded half away from zero; never -32768.
std::int16_t ToPcm16(float value);

// The canonical PCM header for 48000 Hz, 2 channels, 16 bits and
// `data_bytes` of samples.
std::array<std::uint8_t, kWavHeaderBytes> WavHeader(std::uint32_t data_bytes);

// Writes the header and the samples to `path` (UTF-8), replacing any file
// there. False when the file cannot be opened, written or closed; a failed
// write or close removes what was written when the path is a regular file,
// so that no cut file whose header claims the full size is left behind. On
// false, when `failure` is not null, it receives the errno's text.
bool WriteWavFile(const std::string& path, const std::vector<std::int16_t>& samples,
                  std::string* failure = nullptr);

// What a render may change before the soundtrack loads (tests point the
// track sources elsewhere).
struct AudioRenderHooks {
  std::function<void(Soundtrack&)> beforeOpen;
};

// RenderAudioDiagnostic with hooks: 0 when the file was written, 3 when it
// could not be; prints the success line on standard output, a load failure
// and "audio: cannot write PATH: CAUSE" on standard error.
int RenderAudioDiagnosticWith(const std::string& output_path, const AudioRenderHooks& hooks);

}  // namespace Vesk
