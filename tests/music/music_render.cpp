// Renders one track to a 16-bit stereo WAV file for listening, and prints
// its loudness, true peak, render speed and the level of every four bars in
// three bands (below 200 Hz, 200 Hz to 3 kHz, above 3 kHz), so a track's
// shape can be read without playing it.
//   music_render <name> <out.wav> [bars] [control=value ...]
#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audio_engine/runtime/tv_program.h"
#include "tests/music/music_support.h"

namespace {

void Put32(std::FILE* f, std::uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  std::fwrite(b, 1, 4, f);
}

void Put16(std::FILE* f, std::uint16_t v) {
  const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
  std::fwrite(b, 1, 2, f);
}

bool WriteWav(const std::string& path, const music::Stereo& audio) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const std::uint32_t frames = static_cast<std::uint32_t>(audio.left.size());
  std::fwrite("RIFF", 1, 4, f);
  Put32(f, 36 + frames * 4);
  std::fwrite("WAVEfmt ", 1, 8, f);
  Put32(f, 16);
  Put16(f, 1);
  Put16(f, 2);
  Put32(f, 48000);
  Put32(f, 48000 * 4);
  Put16(f, 4);
  Put16(f, 16);
  std::fwrite("data", 1, 4, f);
  Put32(f, frames * 4);
  for (std::uint32_t i = 0; i < frames; ++i) {
    for (float x : {audio.left[i], audio.right[i]}) {
      const long v = std::lround(std::fmax(-1.0f, std::fmin(1.0f, x)) * 32767.0f);
      Put16(f, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
    }
  }
  return std::fclose(f) == 0;
}

double Db(double power) { return 10.0 * std::log10(power + 1e-20); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: music_render <name> <out.wav> [bars] [control=value ...]\n");
    return 2;
  }
  const std::string text = music::ReadTrack(argv[1]);
  const auto t0 = std::chrono::steady_clock::now();
  const music::Compiled compiled(text, argv[1]);
  const auto t1 = std::chrono::steady_clock::now();
  for (const std::string& m : compiled.messages()) std::fprintf(stderr, "%s\n", m.c_str());
  if (compiled.failed()) return 1;
  const std::uint64_t pass = music::PassFrames(compiled.program());
  std::uint64_t frames = pass;
  if (argc > 3) frames = static_cast<std::uint64_t>(std::atof(argv[3]) * static_cast<double>(pass) / 64.0);
  music::Settings settings;
  for (int i = 4; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto eq = arg.find('=');
    if (eq != std::string::npos) settings.emplace_back(arg.substr(0, eq), std::strtof(arg.c_str() + eq + 1, nullptr));
  }
  std::string error;
  // The first instance of a process builds the shared piano and drum samples;
  // that one-time cost is not part of the render speed.
  music::Render(compiled.program(), 1, settings, &error);
  const std::clock_t c2 = std::clock();
  const music::Stereo audio = music::Render(compiled.program(), frames, settings, &error);
  const std::clock_t c3 = std::clock();
  if (!error.empty()) std::fprintf(stderr, "run-time error: %s\n", error.c_str());
  const double seconds = static_cast<double>(c3 - c2) / CLOCKS_PER_SEC;  // processor time
  const music::Loudness loud = music::Measure(audio);
  std::printf("%s: %zu bytes, compile %.2f ms, render %.1fx real time, %.2f LUFS, %.2f dBTP, peak %.3f\n", argv[1],
              text.size(), std::chrono::duration<double, std::milli>(t1 - t0).count(),
              static_cast<double>(frames) / 48000.0 / seconds, loud.lufs, loud.true_peak_db,
              static_cast<double>(music::SamplePeak(audio)));
  // Levels per four bars in three bands, from two one-pole splits.
  const double bar = static_cast<double>(pass) / 64.0;
  const float a_low = 1.0f - std::exp(-6.2831853f * 200.0f / 48000.0f);
  const float a_mid = 1.0f - std::exp(-6.2831853f * 3000.0f / 48000.0f);
  float z1 = 0, z2 = 0;
  double e[4] = {0, 0, 0, 0};
  std::uint64_t n = 0;
  int section = 0;
  for (std::uint64_t i = 0; i < frames; ++i) {
    const float x = 0.5f * (audio.left[i] + audio.right[i]);
    const float s = 0.5f * (audio.left[i] - audio.right[i]);
    z1 += a_low * (x - z1);
    z2 += a_mid * (x - z2);
    e[0] += z1 * z1;
    e[1] += (z2 - z1) * (z2 - z1);
    e[2] += (x - z2) * (x - z2);
    e[3] += s * s;
    ++n;
    if (static_cast<double>(i + 1) >= bar * 4.0 * (section + 1) || i + 1 == frames) {
      std::printf("bars %2d-%2d  low %6.1f  mid %6.1f  high %6.1f  side %6.1f dB\n", section * 4 + 1, section * 4 + 4,
                  Db(e[0] / n), Db(e[1] / n), Db(e[2] / n), Db(e[3] / n));
      e[0] = e[1] = e[2] = e[3] = 0;
      n = 0;
      ++section;
    }
  }
  return WriteWav(argv[2], audio) && error.empty() ? 0 : 1;
}
