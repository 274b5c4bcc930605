/*
 * Compiles score text, renders it through the runtime, and computes reference samples for tests to
 * compare with the rendered rows. Play chains the steps: a Track owns the compiled program, a
 * Player owns an instance made from it, and Render fills one row per channel. The Track is
 * declared before the Player, so the instance is freed before its program. The oscillator and
 * filter models keep their state in floats owned by the caller, so they need one call per sample,
 * in order.
 */
#include "tests/audio_engine/compiler/library_support.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace tvtest {

Track::Track(const std::string& text) {
  tv_diagnostic diags[8];
  int count = 0;
  tv_program* program = nullptr;
  // program_ stays null on a non-zero result, and ok() relies on that.
  if (tv_compile(text.c_str(), "track.sonel", nullptr, &program, diags, 8, &count) == 0) program_ = program;
  for (int i = 0; i < count; ++i) {
    messages_.push_back(std::string(diags[i].file) + ":" + std::to_string(diags[i].line) + ":" +
                        std::to_string(diags[i].column) + ": " + diags[i].message);
  }
}

Track::~Track() { tv_program_free(program_); }

Player::Player(const tv_program* program, float tempo) {
  const tv_instance_config config{48000, 64, 8, tempo};
  instance_ = tv_instance_create(program, &config);
}

Player::~Player() { tv_instance_free(instance_); }

std::vector<std::vector<float>> Player::Render(int frames) {
  std::vector<std::vector<float>> rows(TV_MAX_CHANNELS, std::vector<float>(static_cast<std::size_t>(frames)));
  float* outputs[TV_MAX_CHANNELS];
  for (int c = 0; c < TV_MAX_CHANNELS; ++c) outputs[c] = rows[static_cast<std::size_t>(c)].data();
  tv_instance_render(instance_, nullptr, outputs, frames);
  return rows;
}

std::string Player::Error() const {
  char text[256];
  tv_instance_error(instance_, text, sizeof text);
  return text;
}

std::vector<std::vector<float>> Play(const std::string& text, int frames, float tempo) {
  const Track track(text);
  EXPECT_TRUE(track.ok()) << track.FirstMessage();
  if (!track.ok()) return std::vector<std::vector<float>>(TV_MAX_CHANNELS);
  Player player(track.program(), tempo);
  auto rows = player.Render(frames);
  EXPECT_EQ(tv_instance_failed(player.get()), 0u) << player.Error();
  return rows;
}

float Noise::Next() {
  // Shifts and xors can never leave zero, so a zero state is replaced first.
  std::uint32_t x = state_ ? state_ : 0xA341316Cu;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  state_ = x;
  // The low 24 bits fit a float exactly, so the result lies in [-1, 1).
  return 2.0f * static_cast<float>(x & 0xFFFFFFu) * (1.0f / 16777216.0f) - 1.0f;
}

namespace {

float Wrap01(float x) {
  x -= std::floor(x);
  if (x < 0.0f) x += 1.0f;
  // A tiny negative x, such as -1e-9, rounds to exactly 1 after the floor step; this folds it to
  // 0.
  if (x >= 1.0f) x -= 1.0f;
  return x;
}

}  // namespace

float Phasor(float hz, float* phase) {
  *phase = Wrap01(hz / 48000.0f + *phase);
  return *phase;
}

float Sine(float hz, float* phase) { return std::sin(6.2831855f * Phasor(hz, phase)); }

float BlepSaw(float hz, float* phase) {
  // The 0.45 cap keeps the two correction zones around the wrap from overlapping.
  const float dt = std::fmin(std::fmax(hz / 48000.0f, 0.0f), 0.45f);
  const float p = Wrap01(dt + *phase);
  *phase = p;
  float c = 0.0f;
  if (dt > 0.0f && p < dt) {
    const float t = p / dt;
    // At 4800 Hz dt is 0.1; p = 0.05 gives t = 0.5, c = -0.25 and an output of -0.65 instead of
    // -0.9.
    c = 2.0f * t - t * t - 1.0f;
  } else if (dt > 0.0f && p > 1.0f - dt) {
    const float t = (p - 1.0f) / dt;
    c = t * t + 2.0f * t + 1.0f;
  }
  return 2.0f * p - 1.0f - c;
}

float Lpf1(float x, float* z, float cutoff) {
  const float c = std::fmin(48000.0f * 0.49f, std::fmax(1.0f, cutoff));
  const float g = std::tan(c * 3.14159265f / 48000.0f);
  const float v = (x - *z) * g / (1.0f + g);
  const float y = v + *z;
  *z = y + v;
  return y;
}

float Mtof(float midi) { return 440.0f * std::exp2((midi - 69.0f) / 12.0f); }

float MaxDiff(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) return std::numeric_limits<float>::infinity();
  float worst = 0.0f;
  for (std::size_t i = 0; i < a.size(); ++i) worst = std::fmax(worst, std::fabs(a[i] - b[i]));
  return worst;
}

}  // namespace tvtest
