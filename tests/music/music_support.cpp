/*
 * Turns a track's source text into a compiled program, rendered audio and measurements. The text
 * goes through Compiled, whose program feeds PassFrames for a length and Render for the samples,
 * and the resulting Stereo goes to Measure or SamplePeak. Compiled owns the program, so it must
 * outlive each call that uses it, while each Render call creates and frees its own instance.
 */
#include "tests/music/music_support.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/instruments/tv_instruments.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"
#include "tests/support/checkout.h"

namespace music {

// A missing file and an empty one both give an empty string. Binary mode keeps the bytes as
// stored, line endings included.
std::string ReadTrack(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(vesk_test::CheckoutPath("content/music")) / (name + ".sonel");
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Compiled::Compiled(const std::string& text, const std::string& name) {
  tv_diagnostic diags[8];
  int count = 0;
  tv_program* program = nullptr;
  // A zero return code without a program also counts as a failure, so program_ is non-null exactly
  // when failed_ is false.
  failed_ = tv_compile(text.c_str(), name.c_str(), nullptr, &program, diags, 8, &count) != 0 || !program;
  if (failed_) {
    tv_program_free(program);
  } else {
    program_ = program;
  }
  // The count is bounded by 8 as well, because diags has no more entries than that.
  for (int i = 0; i < count && i < 8; ++i) {
    messages_.push_back(std::string(diags[i].file) + ":" + std::to_string(diags[i].line) + ":" +
                        std::to_string(diags[i].column) + ": " + diags[i].message);
  }
}

Compiled::~Compiled() { tv_program_free(program_); }

// Float parameters override the fallbacks of 76 and 32; integer ones are skipped.
std::uint64_t PassFrames(const tv_program* program) {
  double tempo = 76;
  double bars = 32;
  for (std::int32_t i = 0; i < tv_program_param_count(program); ++i) {
    const tv_param_info* p = tv_program_param(program, i);
    if (p->is_int) continue;
    if (std::string(p->name) == "tempo") tempo = p->value_f;
    if (std::string(p->name) == "bars") bars = p->value_f;
  }
  // 11520000 is 4 beats * 60 seconds * 48000 frames, so 64 bars at tempo 106 give 737280000 / 106,
  // rounded to 6955472.
  return static_cast<std::uint64_t>(
      std::llround(std::clamp(bars, 8.0, 128.0) * 11520000.0 / std::clamp(tempo, 40.0, 160.0)));
}

Stereo Render(const tv_program* program, std::uint64_t frames, const Settings& settings, std::string* error,
              Position position) {
  Stereo out;
  error->clear();
  tv_drum_kit_get(48000);
  const tv_instance_config config{48000, 64, 2, 0.0f};
  tv_instance* instance = tv_instance_create(program, &config);
  if (!instance) {
    *error = "no instance";
    return out;
  }
  for (const auto& [name, value] : settings) {
    // A failed setting doesn't end this loop, so the last failing name is reported. The render
    // loop is then skipped and the result is silence of full length.
    if (tv_instance_set_param(instance, name.c_str(), value) != 0) *error = "cannot set " + name;
  }
  out.left.resize(frames);
  out.right.resize(frames);
  constexpr std::uint64_t kChunk = 512;
  std::vector<float> tapped(kChunk);
  if (position == Position::kRecord) {
    const tv_module_entry* module = tv_program_module_count(program) > 0 ? tv_program_module(program, 0) : nullptr;
    // The offset skips two 4-byte channels, and the integer's own 4 bytes make 12 the smallest
    // usable output size.
    const tv_tap tap{module ? module->this_address + 8 : 0, 1};
    if (!module || module->type_size < 12 ||
        tv_instance_set_taps(instance, &tap, 1, tapped.data(), static_cast<std::int32_t>(kChunk)) != 0) {
      *error = "no pass position";
    }
    out.pass_position.reserve(frames);
  }
  for (std::uint64_t at = 0; at < frames && error->empty(); at += kChunk) {
    float* channels[2] = {out.left.data() + at, out.right.data() + at};
    const std::uint64_t n = std::min(kChunk, frames - at);
    tv_instance_render(instance, nullptr, channels, static_cast<std::int32_t>(n));
    if (position == Position::kRecord) {
      // tapped holds one chunk, so it is copied out before the next render call reuses it.
      for (std::uint64_t i = 0; i < n; ++i) out.pass_position.push_back(static_cast<std::int64_t>(tapped[i]));
    }
    if (tv_instance_failed(instance)) {
      char text[256];
      tv_instance_error(instance, text, sizeof text);
      *error = text;
    }
  }
  tv_instance_free(instance);
  return out;
}

Loudness Measure(const Stereo& audio) {
  Loudness result;
  ebur128_state* state = ebur128_init(2, 48000, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  if (!state) return result;
  // libebur128 takes interleaved samples: left, right, left, right.
  std::vector<float> frames(audio.left.size() * 2);
  for (std::size_t i = 0; i < audio.left.size(); ++i) {
    frames[2 * i] = audio.left[i];
    frames[2 * i + 1] = audio.right[i];
  }
  double peak_left = 0;
  double peak_right = 0;
  result.ok = ebur128_add_frames_float(state, frames.data(), audio.left.size()) == EBUR128_SUCCESS &&
              ebur128_loudness_global(state, &result.lufs) == EBUR128_SUCCESS &&
              ebur128_true_peak(state, 0, &peak_left) == EBUR128_SUCCESS &&
              ebur128_true_peak(state, 1, &peak_right) == EBUR128_SUCCESS;
  // The 1e-12 floor keeps the logarithm finite: silence, or a chain that stopped before the peaks
  // were read, gives -240 dB.
  result.true_peak_db = 20.0 * std::log10(std::max({peak_left, peak_right, 1e-12}));
  ebur128_destroy(&state);
  return result;
}

float SamplePeak(const Stereo& audio) {
  float peak = 0;
  for (float x : audio.left) peak = std::max(peak, std::fabs(x));
  for (float x : audio.right) peak = std::max(peak, std::fabs(x));
  return peak;
}

}  // namespace music
