// Helpers of the music library's tests: a program compiled with the real
// library, an instance of it with eight output channels, and reference
// models of the engine's noise and drum and piano sample sets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/runtime/tv_instance.h"
#include "audio_engine/runtime/tv_program.h"

namespace tvtest {

// One compilation of a text named "track.sonel"; the program is freed with it.
class Track {
 public:
  explicit Track(const std::string& text);
  ~Track();
  Track(const Track&) = delete;
  Track& operator=(const Track&) = delete;

  bool ok() const { return program_ != nullptr; }
  const tv_program* program() const { return program_; }
  // The stored messages, each as "file:line:column: message".
  const std::vector<std::string>& messages() const { return messages_; }
  std::string FirstMessage() const { return messages_.empty() ? "" : messages_[0]; }

 private:
  tv_program* program_ = nullptr;
  std::vector<std::string> messages_;
};

// An instance at 48000 Hz with eight output channels.
class Player {
 public:
  explicit Player(const tv_program* program, float tempo = 120.0f);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  tv_instance* get() const { return instance_; }
  // Renders frames; the result holds one row per channel.
  std::vector<std::vector<float>> Render(int frames);
  std::string Error() const;

 private:
  tv_instance* instance_;
};

// Compiles a program and renders it; the test fails on a compile error or a
// run-time error. Rows per channel as Player::Render.
std::vector<std::vector<float>> Play(const std::string& text, int frames, float tempo = 120.0f);

// The engine's random sequence as the noise built-in reads it, from the
// state every instance starts with.
class Noise {
 public:
  float Next();

 private:
  std::uint32_t state_ = TV_RANDOM_SEED;
};

// Models of the built-ins the library builds on, at 48000 Hz. The
// oscillators advance the phase first and read the new phase.
float Phasor(float hz, float* phase);
float Sine(float hz, float* phase);
float BlepSaw(float hz, float* phase);
// One-pole low pass with its state at *z.
float Lpf1(float x, float* z, float cutoff);
float Mtof(float midi);

// Largest absolute difference of two rows (infinity when the sizes differ).
float MaxDiff(const std::vector<float>& a, const std::vector<float>& b);

}  // namespace tvtest
