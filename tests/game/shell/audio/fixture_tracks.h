// Small Sonel programs that stand in for the shipped tracks in the
// soundtrack's tests: each declares the thirteen mix controls and outputs a
// constant level (0.5 x master on the left, -0.25 x master on the right), so
// fades and mix changes show directly in the rendered samples.
#pragma once

#include <string>

namespace audio_test {

struct FixtureOptions {
  bool tempo = true;            // declare "tempo"
  double tempoValue = 120;
  double barsValue = 8;
  std::string missingControl{}; // a control left out
  std::string integerControl{}; // a control declared as "param int"
  std::string extraStatement{}; // added to the module's body
};

std::string FixtureTrack(const FixtureOptions& options = {});

}  // namespace audio_test
