// Helpers of the soundtrack's track check: reading a track's source from the
// content folder, compiling it the way the game does, rendering it at 48 kHz
// in stereo with chosen mix controls, and measuring what came out (loudness
// and true peak with libebur128, and a few simple signal measures).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct tv_program;

namespace music {

// The eight tracks this check covers, in the game's track order.
inline constexpr const char* kTracks[] = {"mainloop", "pipeline", "autoexec", "finale",
                                             "bluenote", "holdtune", "warmboot", "idletime"};

// The thirteen mix controls in their fixed order.
inline constexpr const char* kControls[] = {"brightness", "warmth", "drums",    "bass",     "chords",
                                            "melody",     "pad",    "space",    "width",    "motion",
                                            "presence",   "energy", "master"};

// A parameterised test's name for a track: the track's own name.
inline std::string TrackTestName(const char* track) { return track; }

// The text of content/music/<name>.sonel; empty when it cannot be read.
std::string ReadTrack(const std::string& name);

// One compilation of a track's text, named after the track; the program is
// freed with the record.
class Compiled {
 public:
  Compiled(const std::string& text, const std::string& name);
  ~Compiled();
  Compiled(const Compiled&) = delete;
  Compiled& operator=(const Compiled&) = delete;

  const tv_program* program() const { return program_; }
  bool failed() const { return failed_; }
  // Every diagnostic as "file:line:column: message".
  const std::vector<std::string>& messages() const { return messages_; }

 private:
  tv_program* program_ = nullptr;
  bool failed_ = true;
  std::vector<std::string> messages_;
};

// Frames in one pass: bars of four beats at the declared tempo, as the game
// computes it from the program's "tempo" and "bars" parameters.
std::uint64_t PassFrames(const tv_program* program);

// Two channels of rendered music, and what the track reported as its
// sample within the pass at every frame (filled only when asked for).
struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
  std::vector<std::int64_t> pass_position;
};

enum class Position { kSkip, kRecord };

// Mix-control values to set before rendering (name, value).
using Settings = std::vector<std::pair<std::string, float>>;

// Renders frames of a fresh instance (48000 Hz, blocks of 64, two channels,
// the engine's default tempo, as the game makes it) after setting the given
// controls. `error` receives the run-time error text, empty when none.
// With Position::kRecord the integer after the two channels in the track
// module's output (its sample within the pass) is read at every frame.
Stereo Render(const tv_program* program, std::uint64_t frames, const Settings& settings, std::string* error,
              Position position = Position::kSkip);

// Integrated loudness (LUFS) and true peak (dBTP) by EBU R 128.
struct Loudness {
  double lufs = 0;
  double true_peak_db = 0;
  bool ok = false;
};
Loudness Measure(const Stereo& audio);

// Largest absolute sample of either channel.
float SamplePeak(const Stereo& audio);

}  // namespace music
