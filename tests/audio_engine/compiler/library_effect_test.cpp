// The library's effects against models written from their contracts:
// sidechain gains, the tempo echo in a caller's buffer, and the tape colour.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/audio_engine/compiler/library_support.h"

namespace tvtest {
namespace {

using Rows = std::vector<std::vector<float>>;

// The gain is 1 minus depth times an envelope that jumps to 1 on a trigger and falls by a fixed
// step per frame. With 0.002 s the step is 1/96, so the gain is 0.2 on frame 0, 0.6 on frame 48
// and back at 1 before the retrigger on frame 120.
TEST(LibraryEffects, SidechainDucksAndRecoversLinearly) {
  // Triggers on frames 0 and 120.
  const struct {
    float depth, seconds;
    // What the model uses, kept apart from the raw arguments above so that the limits on them are
    // tested too.
    float used_depth, fall;  // per-sample fall of the envelope
  } cases[] = {
      {0.8f, 0.002f, 0.8f, 1.0f / (48000.0f * 0.002f)},
      {1.5f, 0.001f, 1.0f, 1.0f / (48000.0f * 0.001f)},  // depth clamped to 1
      {0.5f, 0.0f, 0.5f, 1.0f},                          // no time: back at once
  };
  for (const auto& c : cases) {
    const Rows rows = Play("float e;\nmaster {\n  sound->channel1 = sidechain(&e, sample == 0 || sample == 120, " +
                               std::to_string(c.depth) + ", " + std::to_string(c.seconds) + ");\n}\n",
                           200);
    std::vector<float> want;
    float env = 0.0f;
    for (int f = 0; f < 200; ++f) {
      if (f == 0 || f == 120) env = 1.0f;
      // Taken before the envelope falls, so the trigger frame itself gets the full depth; with a
      // fall of 1 it is the only ducked frame.
      want.push_back(1.0f - c.used_depth * env);
      env = std::fmax(env - c.fall, 0.0f);
    }
    EXPECT_LT(MaxDiff(rows[0], want), 1e-6f) << "depth " << c.depth << " seconds " << c.seconds;
  }
}

// The echo's contract on a buffer of `capacity` slots with an impulse on frame 0.
std::vector<float> EchoModel(int capacity, int delay, float feedback, int frames) {
  // Always 64 slots; capacity only sets where head wraps, so it must not exceed 64.
  std::vector<float> buffer(64, 0.0f), out;
  int head = 0;
  for (int f = 0; f < frames; ++f) {
    const float x = f == 0 ? 1.0f : 0.0f;
    if (capacity < 2) {
      out.push_back(0.0f);
      continue;
    }
    // Read before the write below, so a delay of capacity - 1 still finds its sample. Adding
    // capacity keeps the index from going negative: head 0, delay 10 and capacity 64 read slot 54.
    const float wet = buffer[static_cast<std::size_t>((head - delay + capacity) % capacity)];
    // The feedback goes through tanh as well: with delay 10 and feedback 0.5 the impulse returns
    // as tanh(1) = 0.762 on frame 10 and as tanh(0.381) = 0.363 on frame 20.
    buffer[static_cast<std::size_t>(head)] = std::tanh(x + wet * feedback);
    head = (head + 1) % capacity;
    out.push_back(wet);
  }
  return out;
}

TEST(LibraryEffects, TempoEchoRepeatsAfterTheBeats) {
  const struct {
    const char* name;
    int capacity;
    float beats, feedback;
    // Expected delay in frames, at 24000 frames per beat, held between 1 and capacity - 1.
    int delay;
    float used_feedback;
  } cases[] = {
      {"10 frames", 64, 10.0f / 24000.0f, 0.5f, 10, 0.5f},
      {"delay limited to the buffer", 40, 1.0f, 2.0f, 39, 0.95f},  // feedback limited to 0.95
      {"no beats", 64, -1.0f, -3.0f, 1, -0.95f},
      {"no room", 1, 0.01f, 0.5f, 0, 0.0f},
  };
  for (const auto& c : cases) {
    // std::to_string keeps six decimals, so the first case passes 0.000417 beats, which is 10.008
    // frames and still gives a delay of 10.
    const Rows rows = Play("float buf[64];\nint head;\nmaster {\n"
                           "  float x = 0.0;\n  if (sample == 0) x = 1.0;\n"
                           "  sound->channel1 = tempo_echo(x, buf, " + std::to_string(c.capacity) + ", &head, " +
                               std::to_string(c.beats) + ", " + std::to_string(c.feedback) + ");\n"
                           "  sound->channel2 = head;\n}\n",
                           300);
    EXPECT_LT(MaxDiff(rows[0], EchoModel(c.capacity, c.delay, c.used_feedback, 300)), 1e-6f) << c.name;
    // The head moves once per frame, so after 300 frames it stands at 300 % 64 = 44 or 300 % 40 =
    // 20; without room it stays at 0.
    EXPECT_EQ(rows[1][299], c.capacity < 2 ? 0.0f : static_cast<float>(300 % c.capacity)) << c.name;
  }
}

TEST(LibraryEffects, TapeColorDrivesAndFilters) {
  const struct {
    // The model's gain is the drive held between 1 and 8.
    float drive, gain;
  } cases[] = {{3.0f, 3.0f}, {0.5f, 1.0f}, {20.0f, 8.0f}};
  for (const auto& c : cases) {
    const Rows rows = Play("float ph;\nfloat z;\nmaster {\n"
                           "  sound->channel1 = tape_color(0.9 * sine(440.0, &ph), &z, " +
                               std::to_string(c.drive) + ", 2000.0);\n}\n",
                           300);
    std::vector<float> want;
    float phase = 0.0f, z = 0.0f;
    for (int f = 0; f < 300; ++f) {
      const float x = 0.9f * Sine(440.0f, &phase);
      // Dividing by the gain after tanh keeps quiet input near its own level while peaks flatten:
      // at drive 3 a peak of 0.9 becomes tanh(2.7) / 3, about 0.33, before the filter.
      want.push_back(Lpf1(std::tanh(x * c.gain) / c.gain, &z, 2000.0f));
    }
    EXPECT_LT(MaxDiff(rows[0], want), 1e-5f) << "drive " << c.drive;
  }
}

}  // namespace
}  // namespace tvtest
