// Small Sonel programs that stand in for the shipped tracks in the
// soundtrack's tests: each declares the thirteen mix controls and outputs a
// constant level (0.5 x master on the left, -0.25 x master on the right), so
// fades and mix changes show directly in the rendered samples; and the
// measures the tests take of rendered samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace audio_test {

struct FixtureOptions {
  bool tempo = true;            // declare "tempo"
  bool integerTempo = false;    // declare it as "param int"
  double tempoValue = 120;
  bool bars = true;             // declare "bars"
  double barsValue = 8;
  std::string missingControl{}; // a control left out
  std::string integerControl{}; // a control declared as "param int"
  std::string extraStatement{}; // added to the module's body
};

std::string FixtureTrack(const FixtureOptions& options = {});

// The largest magnitude among the samples.
inline float Peak(const std::vector<float>& samples) {
  float m = 0;
  for (float x : samples) m = std::max(m, std::fabs(x));
  return m;
}

}  // namespace audio_test
