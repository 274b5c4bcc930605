// The library's synthesizer: the presets of synth_start, voice allocation by
// synth_strike, the envelope and oscillators of synth_sound against a model
// written from its contract, and the score timing of synth_play.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/audio_engine/compiler/library_support.h"

namespace tvtest {
namespace {

using Rows = std::vector<std::vector<float>>;

TEST(LibrarySynth, StartSetsThePresetOfEachTone) {
  const struct {
    int tone;
    float attack, decay, sustain, release, cutoff, detune, q;
  } cases[] = {
      {0, 0.008f, 0.18f, 0.45f, 0.12f, 1800, 0.004f, 0},    // bass
      {1, 0.3f, 0.6f, 0.7f, 0.7f, 2400, 0.004f, 0},         // pad
      {2, 0.008f, 0.22f, 0.12f, 0.12f, 4200, 0.004f, 0},    // pluck
      {3, 0.008f, 0.7f, 0.2f, 0.25f, 3200, 0.004f, 0},      // electric keys
      {4, 0.003f, 0.09f, 0.3f, 0.035f, 11000, 0.0f, 0.5f},  // pulse
  };
  for (const auto& c : cases) {
    // The synth starts dirty: every field and voice is set before the call.
    const Rows rows = Play(
        "Synth s;\n"
        "master {\n"
        "  s.i = 5; s.at = 1.5; s.wait = 9; s.voices = 2; s.gate = 0.1;\n"
        "  for (int j = 0; j < 8; j++) { s.voice[j].stage = 2; s.voice[j].p = 0.3; s.voice[j].q = 0.3; }\n"
        "  synth_start(&s, " + std::to_string(c.tone) + ");\n"
        "  sound->channel1 = s.attack;\n"
        "  sound->channel2 = s.decay;\n"
        "  sound->channel3 = s.sustain;\n"
        "  sound->channel4 = s.release;\n"
        "  sound->channel5 = s.cutoff;\n"
        "  sound->channel6 = s.detune;\n"
        "  sound->channel7 = s.voice[7].q;\n"
        "  float rest = 0.0;\n"
        "  for (int j = 0; j < 8; j++) rest += s.voice[j].stage + s.voice[j].p + fabs(s.voice[j].q - s.voice[7].q);\n"
        "  sound->channel8 = 1000 * (s.i + s.at + s.wait + rest) + 10 * s.voices + s.gate + 100 * s.tone;\n"
        "}\n",
        1);
    const std::vector<float> want = {c.attack, c.decay, c.sustain, c.release, c.cutoff, c.detune, c.q,
                                     80.0f + 0.8f + 100.0f * static_cast<float>(c.tone)};
    for (std::size_t k = 0; k < want.size(); ++k) {
      EXPECT_FLOAT_EQ(rows[k][0], want[k]) << "tone " << c.tone << " channel " << k + 1;
    }
  }
}

TEST(LibrarySynth, StrikeTakesAnIdleVoiceElseTheQuietest) {
  const struct {
    const char* setup;   // after synth_start(&s, 0)
    const char* strike;  // the call under test
    int voice;           // the voice that must take it, -1 for none
  } cases[] = {
      {"", "synth_strike(&s, 0, 1.0, 10)", -1},   // a rest
      {"", "synth_strike(&s, 60, 0.0, 10)", -1},  // no velocity
      {"s.voice[0].stage = 1; s.voice[1].stage = 3; s.voice[3].stage = 2;", "synth_strike(&s, 60, 1.0, 10)", 2},
      {"for (int j = 0; j < 8; j++) { s.voice[j].stage = 2; s.voice[j].env = 0.5; }\n"
       "  s.voice[5].env = 0.1; s.voice[6].env = 0.1;",
       "synth_strike(&s, 60, 1.0, 10)", 5},
      // Only the first `voices` voices are used.
      {"s.voices = 2; s.voice[0].stage = 2; s.voice[0].env = 0.7; s.voice[1].stage = 2; s.voice[1].env = 0.6;",
       "synth_strike(&s, 60, 1.0, 10)", 1},
  };
  for (const auto& c : cases) {
    const Rows rows = Play(std::string("Synth s;\nmaster {\n  synth_start(&s, 0);\n  ") + c.setup + "\n  " +
                               c.strike +
                               ";\n"
                               "  int hit = -1;\n"
                               "  for (int j = 0; j < 8; j++) if (s.voice[j].hold == 10) hit = j;\n"
                               "  sound->channel1 = hit;\n"
                               "}\n",
                           1);
    EXPECT_EQ(rows[0][0], static_cast<float>(c.voice)) << c.setup << " " << c.strike;
  }

  // The struck voice's fields: the key is clamped to 1..127, the velocity to
  // 0..1, the hold to at least 1 sample.
  const Rows rows = Play(
      "Synth s;\n"
      "master {\n"
      "  synth_start(&s, 0);\n"
      "  synth_strike(&s, 200, 1.5, 0);\n"
      "  synth_strike(&s, 57, 0.25, 99);\n"
      "  sound->channel1 = s.voice[0].hz;\n"
      "  sound->channel2 = s.voice[0].vel;\n"
      "  sound->channel3 = s.voice[0].hold;\n"
      "  sound->channel4 = s.voice[0].stage;\n"
      "  sound->channel5 = s.voice[1].hz;\n"
      "  sound->channel6 = s.voice[1].vel;\n"
      "  sound->channel7 = s.voice[1].hold;\n"
      "}\n",
      1);
  const std::vector<float> want = {Mtof(127), 1, 1, 1, 220, 0.25f, 99};
  for (std::size_t k = 0; k < want.size(); ++k) EXPECT_FLOAT_EQ(rows[k][0], want[k]) << "channel " << k + 1;
}

// One voice of the synth as its contract describes it.
struct VoiceModel {
  float hz, vel, p = 0, q = 0, env = 0, release_step = 0, z = 0;
  int hold, stage = 1;
};

struct SynthModel {
  int tone;
  float attack, decay, sustain, release, cutoff, detune;
  std::vector<VoiceModel> voices;

  float Sound() {
    const float sr = 48000.0f;
    float out = 0.0f;
    for (VoiceModel& v : voices) {
      if (v.stage == 0) continue;
      if (v.hold <= 0 && v.stage != 3) v.stage = 3, v.release_step = v.env / (release * sr);
      if (v.stage == 1) {
        v.env += 1.0f / (attack * sr);
        if (v.env >= 1.0f) v.env = 1.0f, v.stage = 2;
      } else if (v.stage == 2) {
        if (v.env > sustain) v.env = std::fmax(v.env - 1.0f / (decay * sr), sustain);
      } else {
        v.env -= v.release_step;
        if (v.env <= 0.0f) v.env = 0.0f, v.stage = 0;
      }
      v.hold -= 1;
      float x;
      if (tone == 3) {
        const float carrier = Phasor(v.hz, &v.p);
        x = std::sin(6.2831855f * carrier + 1.6f * Sine(2.0f * v.hz, &v.q) * v.env);
      } else if (tone == 4) {
        const float a = BlepSaw(v.hz, &v.p);
        x = a - BlepSaw(v.hz, &v.q);
      } else {
        const float d = std::fmin(detune, 0.03f);
        const float a = BlepSaw(v.hz * (1.0f + d), &v.p);
        x = (a + BlepSaw(v.hz * (1.0f - d), &v.q)) * 0.5f;
      }
      x = Lpf1(x, &v.z, std::fmax(40.0f, cutoff * (0.25f + 0.75f * v.env)));
      out += x * v.env * v.vel * 0.22f;
    }
    return out;
  }
};

TEST(LibrarySynth, SoundFollowsTheEnvelopeAndOscillatorOfEachTone) {
  // Two notes struck on frame 0: 57 held 200 samples and 64 held 90; the
  // release is shortened to 0.004 s (192 samples) so both end in the run.
  const struct {
    int tone;
    float attack, decay, sustain, cutoff, detune;
    const char* tweak;
  } cases[] = {
      {0, 0.008f, 0.18f, 0.45f, 1800, 0.004f, ""},
      {0, 0.008f, 0.18f, 0.45f, 1800, 0.03f, "s.detune = 0.2;"},  // the detune is at most 0.03
      {1, 0.3f, 0.6f, 0.7f, 2400, 0.004f, ""},
      {2, 0.008f, 0.22f, 0.12f, 4200, 0.004f, ""},
      {3, 0.008f, 0.7f, 0.2f, 3200, 0.004f, ""},
      {4, 0.003f, 0.09f, 0.3f, 11000, 0.0f, ""},
      {4, 0.003f, 0.001f, 0.3f, 11000, 0.0f, "s.decay = 0.001;"},  // the decay stops at the sustain level
  };
  constexpr int kFrames = 500;
  for (const auto& c : cases) {
    SCOPED_TRACE("tone " + std::to_string(c.tone) + " " + c.tweak);
    const Rows rows = Play(
        "Synth s;\n"
        "master {\n"
        "  if (sample == 0) {\n"
        "    synth_start(&s, " + std::to_string(c.tone) + ");\n"
        "    s.release = 0.004;\n"
        "    " + c.tweak + "\n"
        "    synth_strike(&s, 57, 0.9, 200);\n"
        "    synth_strike(&s, 64, 0.5, 90);\n"
        "  }\n"
        "  sound->channel1 = synth_sound(&s);\n"
        "  sound->channel2 = s.voice[0].env;\n"
        "  sound->channel3 = s.voice[0].stage;\n"
        "  sound->channel4 = s.voice[1].stage;\n"
        "}\n",
        kFrames);
    SynthModel model{c.tone, c.attack, c.decay, c.sustain, 0.004f, c.cutoff, c.detune, {}};
    model.voices.push_back({Mtof(57), 0.9f, 0, c.tone == 4 ? 0.5f : 0.0f, 0, 0, 0, 200, 1});
    model.voices.push_back({Mtof(64), 0.5f, 0, c.tone == 4 ? 0.5f : 0.0f, 0, 0, 0, 90, 1});
    std::vector<float> out, env, stage0, stage1;
    for (int f = 0; f < kFrames; ++f) {
      out.push_back(model.Sound());
      env.push_back(model.voices[0].env);
      stage0.push_back(static_cast<float>(model.voices[0].stage));
      stage1.push_back(static_cast<float>(model.voices[1].stage));
    }
    EXPECT_LT(MaxDiff(rows[0], out), 1e-5f);
    EXPECT_LT(MaxDiff(rows[1], env), 1e-6f);
    EXPECT_EQ(rows[2], stage0);
    EXPECT_EQ(rows[3], stage1);
    // Both voices are idle again by the end of the run.
    EXPECT_EQ(rows[2].back() + rows[3].back(), 0.0f);
  }
}

TEST(LibrarySynth, PlayStrikesOnTheScoreMarks) {
  // 57 from 0 (0.01 quarter notes: 240 frames, held 240 x 0.8), a rest at
  // 240, then at 480 both 60 (its -0.5 beats count as 0; held
  // (602 - 480) x 0.8 = 97.6, so 97) and 64 (held 192); the score restarts
  // at 720.
  const Rows rows = Play(
      "Note s[4] = {{57, 0.01, 0.8, 0.01}, {0, 0.01, 0.0, 0.01}, {60, -0.5, 0.5, 0.0051}, {64, 0.01, 0.6, 0.01}};\n"
      "Synth y;\n"
      "int hold[3];\n"
      "master {\n"
      "  if (sample == 0) synth_start(&y, 2);\n"
      "  synth_play(s, 4, &y);\n"
      "  for (int j = 0; j < 3; j++) if (y.voice[j].hold > hold[j]) hold[j] = y.voice[j].hold + 1;\n"
      "  sound->channel1 = hold[0];\n"
      "  sound->channel2 = hold[1];\n"
      "  sound->channel3 = hold[2];\n"
      "  sound->channel4 = y.voice[1].hz;\n"
      "  sound->channel5 = y.voice[2].hz;\n"
      "  sound->channel6 = y.i;\n"
      "  sound->channel7 = y.wait;\n"
      "  sound->channel8 = y.at;\n"
      "}\n",
      721);
  // The hold each voice was struck with, as seen after the strike's frame.
  EXPECT_EQ(rows[0][0], 192.0f);
  EXPECT_EQ(rows[1][480], 97.0f);
  EXPECT_EQ(rows[2][480], 192.0f);
  EXPECT_EQ(rows[3][480], Mtof(60));
  EXPECT_EQ(rows[4][480], Mtof(64));
  // Events: 1 at frame 0, 2 at 240, 4 at 480, 5 at 720.
  const std::vector<float> i = {rows[5][0], rows[5][239], rows[5][240], rows[5][479], rows[5][480], rows[5][720]};
  EXPECT_EQ(i, (std::vector<float>{1, 1, 2, 2, 4, 5}));
  EXPECT_EQ(rows[6][0], 239.0f);
  EXPECT_EQ(rows[6][479], 0.0f);
  EXPECT_EQ(rows[6][480], 239.0f);
  EXPECT_EQ(rows[7][480], 0.0f);  // the score wrapped with the fourth note
  EXPECT_EQ(rows[7][720], 0.01f);
}

TEST(LibrarySynth, SawIsTheBandLimitedSaw) {
  const Rows rows = Play(
      "float p = 0.25;\n"
      "master { sound->channel1 = synth_saw(3000.0, &p); sound->channel2 = p; }\n",
      300);
  float phase = 0.25f;
  std::vector<float> want, phases;
  for (int f = 0; f < 300; ++f) {
    want.push_back(BlepSaw(3000.0f, &phase));
    phases.push_back(phase);
  }
  EXPECT_LT(MaxDiff(rows[0], want), 1e-6f);
  EXPECT_LT(MaxDiff(rows[1], phases), 1e-6f);
}

}  // namespace
}  // namespace tvtest
