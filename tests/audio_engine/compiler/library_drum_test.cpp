// The library's drum voices against models written from their contracts:
// each voice is struck on frame 0 and again on frame 250 (a retrigger
// restarts it), and 400 frames are compared sample by sample.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/instruments/tv_instruments.h"
#include "tests/audio_engine/compiler/library_support.h"

namespace tvtest {
namespace {

constexpr int kFrames = 400;
constexpr float kSr = 48000.0f;

bool Struck(int frame) { return frame == 0 || frame == 250; }

// Per-sample factor of a value that decays over s seconds.
float Decay(float seconds) { return 1.0f - 1.0f / (kSr * seconds); }

float Clip(float x) { return x > 1.0f ? 1.0f : (x < -1.0f ? -1.0f : x); }

// A voice call on the library's side and the model of its output.
struct DrumCase {
  const char* name;
  const char* state;  // globals of the program
  const char* call;   // the call, with trig for the trigger
  std::function<std::vector<float>(bool* clipped)> model;
};

std::vector<float> Kick(bool* clipped) {
  Noise noise;
  float phase = 0, env = 0, hz = 0, click = 0;
  std::vector<float> out;
  for (int f = 0; f < kFrames; ++f) {
    if (Struck(f)) phase = 0, env = 1, hz = 150, click = 1;
    const float x = Sine(hz, &phase) * env * env + click * click * noise.Next() * 0.24f;
    *clipped = *clipped || std::fabs(x) > 1.0f;
    hz += (45.0f - hz) / (kSr * 0.05f);
    env *= Decay(0.32f);
    click *= Decay(0.008f);
    out.push_back(Clip(x));
  }
  return out;
}

std::vector<float> Snare(bool* clipped) {
  Noise noise;
  float env = 0, phase = 0;
  std::vector<float> out;
  for (int f = 0; f < kFrames; ++f) {
    if (Struck(f)) env = 1, phase = 0;
    const float x = (0.34f * Sine(188.0f + 55.0f * env, &phase) + 0.78f * noise.Next()) * env * env;
    *clipped = *clipped || std::fabs(x) > 1.0f;
    env *= Decay(0.16f);
    out.push_back(Clip(x));
  }
  return out;
}

// The hat is not clipped; `seconds` is the decay it should use.
std::vector<float> Hat(float seconds) {
  Noise noise;
  float env = 0, z = 0;
  std::vector<float> out;
  for (int f = 0; f < kFrames; ++f) {
    if (Struck(f)) env = 1;
    const float n = noise.Next();
    z += (n - z) * 0.28f;
    out.push_back((n - z) * env * env);
    env *= Decay(seconds);
  }
  return out;
}

std::vector<float> Tom(bool*) {
  float phase = 0, env = 0, hz = 0;
  std::vector<float> out;
  for (int f = 0; f < kFrames; ++f) {
    if (Struck(f)) phase = 0, env = 1, hz = 120;
    out.push_back(Clip(Sine(hz, &phase) * env * env));
    hz += (0.62f * 120.0f - hz) / (kSr * 0.08f);
    env *= Decay(0.22f);
  }
  return out;
}

// The kit's own samples, from position 0 at each trigger.
std::vector<float> KitSnare(bool*) {
  const tv_drum_kit* kit = tv_drum_kit_get(48000);
  std::vector<float> out;
  int pos = 0;
  for (int f = 0; f < kFrames; ++f) {
    if (Struck(f)) pos = 0;
    out.push_back(kit->voices[TV_DRUM_SNARE][pos++]);
  }
  return out;
}

TEST(LibraryDrums, VoicesFollowTheirModels) {
  const DrumCase cases[] = {
      {"analog_kick", "float a; float b; float c; float d;", "analog_kick(&a, &b, &c, &d, trig)", Kick},
      {"analog_snare", "float a; float b;", "analog_snare(&a, &b, trig)", Snare},
      {"analog_hat", "float a; float b;", "analog_hat(&a, &b, trig, 0.05)",
       [](bool*) { return Hat(0.05f); }},
      {"analog_hat below 0.01 s", "float a; float b;", "analog_hat(&a, &b, trig, 0.001)",
       [](bool*) { return Hat(0.01f); }},
      {"analog_tom", "float a; float b; float c;", "analog_tom(&a, &b, &c, trig, 120.0)", Tom},
      {"hit_kit", "float a = 7.0;", "hit_kit(KIT_SNARE, &a, trig)", KitSnare},
  };
  for (const DrumCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rows = Play(std::string(c.state) +
                               "\nmaster {\n"
                               "  int trig = sample == 0 || sample == 250;\n"
                               "  sound->channel1 = " + c.call + ";\n"
                               "}\n",
                           kFrames);
    bool clipped = false;
    const std::vector<float> want = c.model(&clipped);
    EXPECT_LT(MaxDiff(rows[0], want), 1e-5f);
  }
}

TEST(LibraryDrums, KickAndSnareAreClipped) {
  // The models exceed 1 before clipping, so the clip is exercised.
  for (auto model : {Kick, Snare}) {
    bool clipped = false;
    model(&clipped);
    EXPECT_TRUE(clipped);
  }
}

}  // namespace
}  // namespace tvtest
