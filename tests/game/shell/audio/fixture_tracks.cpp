// The fixture tracks (see fixture_tracks.h).
#include "tests/game/shell/audio/fixture_tracks.h"

#include <array>
#include <charconv>
#include <string>

namespace audio_test {

namespace {

std::string Number(double value) {
  char text[64];
  // Writes three decimals with a point in any locale, so 120 becomes "120.000". There is no
  // terminating zero, so result.ptr marks the end.
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 3);
  return std::string(text, result.ptr);
}

}  // namespace

std::string FixtureTrack(const FixtureOptions& options) {
  constexpr std::array<const char*, 13> kControls = {"brightness", "warmth", "drums",    "bass",     "chords",
                                                     "melody",     "pad",    "space",    "width",    "motion",
                                                     "presence",   "energy", "master"};
  std::string text;
  if (options.tempo && options.integerTempo) {
    text += "param int tempo = " + std::to_string(static_cast<int>(options.tempoValue)) + ";\n";
  } else if (options.tempo) {
    text += "param float tempo = " + Number(options.tempoValue) + ";\n";
  }
  if (options.bars) text += "param float bars = " + Number(options.barsValue) + ";\n";
  text += "param float swing = 0.0;\n";
  for (const char* control : kControls) {
    const std::string name = control;
    // With the default empty name nothing matches, and all thirteen controls are declared.
    if (name == options.missingControl) continue;
    // Master at 0.8 brings the output to 0.4 on the left and -0.2 on the right.
    const std::string value = name == "warmth" ? "1.05" : name == "master" ? "0.8" : "1.0";
    if (name == options.integerControl) {
      // An integer control is written as 1 whatever its usual value, so choosing master also
      // raises the level from 0.8 to 1.
      text += "param int " + name + " = 1;\n";
    } else {
      text += "param float " + name + " = " + value + ";\n";
    }
  }
  // The extra statement goes last in the module's body, after pos has moved on.
  text +=
      "struct MusicOutput { float left; float right; int at; };\n"
      "int pos = 0;\n"
      "module MusicOutput* track {\n"
      "  this->left = 0.5 * master;\n"
      "  this->right = -0.25 * master;\n"
      "  this->at = pos;\n"
      "  pos += 1;\n" +
      options.extraStatement +
      "}\n"
      "master {\n";
  // Without a declared tempo the name would be undefined here, so the line is left out with it.
  text += options.tempo ? "  bpm = tempo;\n" : "";
  text +=
      "  sound->channel1 = track.left;\n"
      "  sound->channel2 = track.right;\n"
      "}\n";
  return text;
}

}  // namespace audio_test
