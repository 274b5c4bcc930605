// Each of the thirteen mix controls is heard: the opening bar of every
// track, rendered once with the control at 0.12 and once at 1.3 (the lowest
// and highest multipliers of the cue table), must differ in the measure that
// control is meant to move, and the loud render stays within full scale.
// Each track is its own test, so that the tracks can run side by side.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/music/music_support.h"

namespace music {
namespace {

double Energy(const std::vector<float>& x) {
  double e = 0;
  for (float v : x) e += static_cast<double>(v) * v;
  return e / static_cast<double>(std::max<std::size_t>(x.size(), 1));
}

std::vector<float> Mid(const Stereo& a) {
  std::vector<float> m(a.left.size());
  for (std::size_t i = 0; i < m.size(); ++i) m[i] = 0.5f * (a.left[i] + a.right[i]);
  return m;
}

std::vector<float> Side(const Stereo& a) {
  std::vector<float> s(a.left.size());
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = 0.5f * (a.left[i] - a.right[i]);
  return s;
}

// One-pole low-pass at a cutoff, run forward once.
std::vector<float> LowPass(const std::vector<float>& x, float hz) {
  const float a = 1.0f - std::exp(-6.2831853f * hz / 48000.0f);
  std::vector<float> y(x.size());
  float z = 0;
  for (std::size_t i = 0; i < x.size(); ++i) y[i] = z += a * (x[i] - z);
  return y;
}

std::vector<float> Minus(const std::vector<float>& a, const std::vector<float>& b) {
  std::vector<float> d(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) d[i] = a[i] - b[i];
  return d;
}

// The measures, each a number that its control should raise.
double Level(const Stereo& a) { return Energy(a.left) + Energy(a.right); }
double LowLevel(const Stereo& a) { return Energy(LowPass(Mid(a), 150.0f)); }
double LowShare(const Stereo& a) { return LowLevel(a) / Energy(Mid(a)); }
double TopShare(const Stereo& a) {  // share above about 2.5 kHz
  const std::vector<float> m = Mid(a);
  return Energy(Minus(m, LowPass(m, 2500.0f))) / Energy(m);
}
double Centroid(const Stereo& a) {  // slope energy against signal energy: rises with the spectral centroid
  const std::vector<float> m = Mid(a);
  std::vector<float> d(m.size());
  for (std::size_t i = 1; i < m.size(); ++i) d[i] = m[i] - m[i - 1];
  return Energy(d) / Energy(m);
}
double SideShare(const Stereo& a) { return Energy(Side(a)) / Energy(Mid(a)); }

// How much of the output a control's own bus makes: the energy of the
// change between the two renders against the level of the quiet one.
double BusShare(const Stereo& low, const Stereo& high) {
  return (Energy(Minus(high.left, low.left)) + Energy(Minus(high.right, low.right))) / Level(low);
}

struct ControlCase {
  const char* control;
  const char* measure;
  double (*rises)(const Stereo&);
  double factor;     // the measure at 1.3 must exceed the measure at 0.12 times this
  double bus_share;  // for a part's level: the least share of the output its bus must make
};

class MusicControls : public ::testing::TestWithParam<const char*> {};

TEST_P(MusicControls, EachControlMovesItsMeasure) {
  const ControlCase cases[] = {
      {"brightness", "centroid", Centroid, 1.3, 0},
      {"warmth", "share below 150 Hz", LowShare, 1.5, 0},
      {"drums", "level", Level, 1.05, 0.05},
      {"bass", "level below 150 Hz", LowLevel, 2.0, 0.1},
      {"chords", "level", Level, 1.05, 0.05},
      {"melody", "level", Level, 1.05, 0.05},
      {"pad", "level", Level, 1.05, 0.05},
      {"space", "side share", SideShare, 1.5, 0},
      {"width", "side share", SideShare, 4.0, 0},
      {"motion", "side share", SideShare, 1.1, 0},
      {"presence", "share above 2.5 kHz", TopShare, 1.3, 0},
      {"energy", "level", Level, 1.05, 0},
      {"master", "level", Level, 20.0, 0},
  };
  const char* name = GetParam();
  const Compiled compiled(ReadTrack(name), name);
  ASSERT_FALSE(compiled.failed()) << name;
  const std::uint64_t frames = PassFrames(compiled.program()) / 64;  // the first bar
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(std::string(name) + " " + c.control);
    std::string error;
    const Stereo low = Render(compiled.program(), frames, {{c.control, 0.12f}}, &error);
    ASSERT_EQ(error, "");
    const Stereo high = Render(compiled.program(), frames, {{c.control, 1.3f}}, &error);
    ASSERT_EQ(error, "");
    EXPECT_LE(SamplePeak(high), 0.9f);
    EXPECT_GT(c.rises(high), c.rises(low) * c.factor) << c.measure;
    if (c.bus_share > 0) {
      EXPECT_GT(BusShare(low, high), c.bus_share);
    }
  }
}

TEST_P(MusicControls, EveryControlAtItsHighestStaysStable) {
  // All thirteen controls at 1.3 together: no run-time failure, every sample
  // finite and within the limiter's ceiling, and the music still sounding.
  Settings all;
  for (const char* control : kControls) all.emplace_back(control, 1.3f);
  const char* name = GetParam();
  const Compiled compiled(ReadTrack(name), name);
  ASSERT_FALSE(compiled.failed());
  std::string error;
  const Stereo audio = Render(compiled.program(), PassFrames(compiled.program()) / 32, all, &error);
  ASSERT_EQ(error, "");
  for (float x : audio.left) ASSERT_TRUE(std::isfinite(x));
  for (float x : audio.right) ASSERT_TRUE(std::isfinite(x));
  EXPECT_LE(SamplePeak(audio), 0.9f);
  EXPECT_GT(Level(audio), 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Tracks, MusicControls, ::testing::ValuesIn(kTracks),
                         [](const ::testing::TestParamInfo<const char*>& info) { return TrackTestName(info.param); });

}  // namespace
}  // namespace music
