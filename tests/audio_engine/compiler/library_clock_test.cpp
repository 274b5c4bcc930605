// The library's clocks and step helpers, rendered frame by frame: where the
// pulses fall at a given tempo and meter, and how the steps count.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/audio_engine/compiler/library_support.h"

namespace tvtest {
namespace {

// Frames of a duration in quarter notes at 48000 Hz, as the engine rounds them.
int Frames(double beats, double bpm) { return static_cast<int>(std::floor(beats * 60.0 / bpm * 48000.0 + 0.5)); }

// Frames at which channel 1 holds 1.
std::vector<int> Pulses(const std::vector<float>& row) {
  std::vector<int> out;
  for (std::size_t f = 0; f < row.size(); ++f) {
    if (row[f] == 1.0f) out.push_back(static_cast<int>(f));
  }
  return out;
}

std::vector<int> Every(int period, int count) {
  std::vector<int> out;
  for (int k = 0; k < count; ++k) out.push_back(k * period);
  return out;
}

// Renders a clock program with `div` set, at a tempo, and checks that it
// pulses every `period` frames while its step counts the pulses.
void ExpectClock(const std::string& text, int div, float tempo, int period, int pulses) {
  const Track track(text);
  ASSERT_TRUE(track.ok()) << track.FirstMessage();
  Player player(track.program(), tempo);
  ASSERT_EQ(tv_instance_set_param_int(player.get(), "div", div), 0);
  const auto rows = player.Render(period * (pulses - 1) + 1);
  ASSERT_EQ(tv_instance_failed(player.get()), 0u) << player.Error();
  EXPECT_EQ(Pulses(rows[0]), Every(period, pulses)) << "div " << div << " tempo " << tempo;
  EXPECT_EQ(rows[1].back(), static_cast<float>(pulses));
  // Between pulses the countdown reaches 0 on the frame before the next pulse.
  EXPECT_EQ(rows[2][0], static_cast<float>(period - 1));
  EXPECT_EQ(rows[2][static_cast<std::size_t>(period - 1)], 0.0f);
}

TEST(LibraryClock, ClockDivPulsesEveryStepLength) {
  const std::string text =
      "param int div = 4;\n"
      "int t;\nint step;\n"
      "master {\n"
      "  sound->channel1 = clock_div(&t, &step, div);\n"
      "  sound->channel2 = step;\n"
      "  sound->channel3 = t;\n"
      "}\n";
  const struct {
    int div;
    float tempo;
    int period;
  } cases[] = {
      {4, 120.0f, 6000},                          // sixteenth notes: four per beat
      {0, 120.0f, 24000},                         // below 1 counts as 1: one per beat
      {7, 100.0f, Frames(1.0 / 7.0, 100.0)},      // 4114.3 rounds to 4114
      {96, 280.0f, Frames(1.0 / 96.0, 280.0)},
  };
  for (const auto& c : cases) ExpectClock(text, c.div, c.tempo, c.period, 4);
}

TEST(LibraryClock, ClockBarDividesTheBarOfTheMeter) {
  const auto program = [](int numerator, int denominator) {
    return "param int div = 3;\n"
           "int t;\nint step;\n"
           "master {\n"
           "  timesig(" + std::to_string(numerator) + ", " + std::to_string(denominator) + ");\n"
           "  sound->channel1 = clock_bar(&t, &step, div);\n"
           "  sound->channel2 = step;\n"
           "  sound->channel3 = t;\n"
           "}\n";
  };
  const struct {
    int numerator, denominator, div;
    int period;
  } cases[] = {
      {3, 4, 3, 24000},         // three per bar in 3/4: once per quarter note
      {4, 4, 3, 32000},         // 96000 / 3
      {7, 8, 7, 12000},         // seven eighths
      {3, 4, 0, 72000},         // div below 1 counts as 1: once per bar
      {3, 4, 1000000, 1},       // the period is at least one frame
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.numerator) + "/" + std::to_string(c.denominator) + " div " +
                 std::to_string(c.div));
    ExpectClock(program(c.numerator, c.denominator), c.div, 120.0f, c.period, 4);
  }
}

TEST(LibraryClock, Step16AndScoreRest) {
  const auto rows = Play(
      "master {\n"
      "  sound->channel1 = step16(-5);\n"
      "  sound->channel2 = step16(15);\n"
      "  sound->channel3 = step16(16);\n"
      "  sound->channel4 = step16(37);\n"
      "  sound->channel5 = score_rest(-1);\n"
      "  sound->channel6 = score_rest(0);\n"
      "  sound->channel7 = score_rest(1);\n"
      "  sound->channel8 = score_rest(C4);\n"
      "}\n",
      1);
  const float want[8] = {0, 15, 0, 5, 1, 1, 0, 0};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(rows[static_cast<std::size_t>(c)][0], want[c]) << "channel " << c + 1;
}

// groove_tick at 120 beats per minute: the pulse frames, the step numbers and
// what is left of the step after the last frame.
struct GrooveRun {
  std::vector<int> pulses;
  std::vector<float> steps;  // step at each pulse
};

GrooveRun RunGroove(const std::string& init, int div, float swing, int frames, float tempo = 120.0f) {
  const auto rows = Play("Groove g = " + init + ";\n"
                         "master {\n"
                         "  sound->channel1 = groove_tick(&g, " + std::to_string(div) + ", " +
                             std::to_string(swing) + ");\n"
                         "  sound->channel2 = g.step;\n"
                         "}\n",
                         frames, tempo);
  GrooveRun run;
  run.pulses = Pulses(rows[0]);
  for (int f : run.pulses) run.steps.push_back(rows[1][static_cast<std::size_t>(f)]);
  return run;
}

TEST(LibraryClock, GrooveSwingsEvenAndOddSteps) {
  // A step of 6000 frames (a sixteenth at 120): swing 0.5 makes even steps
  // 9000 and odd ones 3000 frames long; the first pulse keeps step 0.
  GrooveRun run = RunGroove("{0.0, 0, 0}", 4, 0.5f, 24001);
  EXPECT_EQ(run.pulses, (std::vector<int>{0, 9000, 12000, 21000, 24000}));
  EXPECT_EQ(run.steps, (std::vector<float>{0, 1, 2, 3, 4}));
  // The amount is clamped to 0..0.75.
  EXPECT_EQ(RunGroove("{0.0, 0, 0}", 4, 2.0f, 12001).pulses, (std::vector<int>{0, 10500, 12000}));
  EXPECT_EQ(RunGroove("{0.0, 0, 0}", 4, -1.0f, 12001).pulses, (std::vector<int>{0, 6000, 12000}));
  // A step is at least one frame long.
  EXPECT_EQ(RunGroove("{0.0, 0, 0}", 1000000, 0.75f, 4).pulses, (std::vector<int>{0, 1, 2, 3}));
}

TEST(LibraryClock, GrooveCarriesFractionsAndWrapsSteps) {
  // 24000 / 7 = 3428.57 frames per step: the pulses fall on the first frame
  // at or after each multiple, not every 3429 frames.
  const GrooveRun run = RunGroove("{0.0, 0, 0}", 7, 0.0f, 13716);
  std::vector<int> want;
  for (int k = 0; k < 5; ++k) want.push_back(static_cast<int>(std::ceil(k * 24000.0 / 7.0)));
  EXPECT_EQ(run.pulses, want);
  // A started clock advances its step modulo 1048576.
  const GrooveRun wrapped = RunGroove("{0.0, 1048575, 1}", 4, 0.0f, 6001);
  EXPECT_EQ(wrapped.steps, (std::vector<float>{0, 1}));
}

}  // namespace
}  // namespace tvtest
