// Every track compiles without a single diagnostic, declares exactly the
// sixteen float parameters with the values the game expects, in order, and
// one pass lasts the declared number of bars at the declared tempo; and its
// "swing" parameter delays the off-beat drum steps and nothing before them.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "audio_engine/runtime/tv_program.h"
#include "tests/music/music_support.h"

namespace music {
namespace {

struct Declared {
  const char* name;
  float tempo;
  float master;
  float swing;
  int steps_per_beat;         // drum steps in a beat, the grid that swing bends
  std::uint64_t pass_frames;  // 64 bars of four beats at 48 kHz
  const char* title;          // the first line names the track, its key and tempo
};

constexpr Declared kDeclared[] = {
    {"mainloop", 90, 0.796f, 0, 4, 8192000, "// Main Loop - A minor, 90 BPM, 4/4"},
    {"pipeline", 106, 0.484f, 0, 4, 6955472, "// Pipeline - D minor, 106 BPM, 4/4"},
    {"autoexec", 98, 0.705f, 0, 4, 7523265, "// Autoexec - E minor, 98 BPM, 4/4"},
    {"finale", 82, 0.735f, 0, 4, 8991220, "// Finale - B minor, 82 BPM, 4/4"},
    {"bluenote", 80, 0.928f, 0.33f, 2, 9216000, "// Blue Note - C minor, 80 BPM, 4/4"},
    {"holdtune", 80, 0.891f, 0, 4, 9216000, "// Hold Tune - F major, 80 BPM, 4/4"},
    {"warmboot", 96, 0.668f, 0.12f, 4, 7680000, "// Warm Boot - G major, 96 BPM, 4/4"},
    {"idletime", 66, 1.06f, 0, 4, 11170909, "// Idle Time - D flat major, 66 BPM, 4/4"},
};

TEST(MusicTrack, CompilesCleanlyWithTheSixteenParameters) {
  for (const Declared& d : kDeclared) {
    SCOPED_TRACE(d.name);
    const std::string text = ReadTrack(d.name);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.rfind(d.title, 0), 0u);
    for (unsigned char c : text) ASSERT_TRUE(c == '\n' || (c >= 32 && c < 127)) << "byte " << int(c);
    const Compiled compiled(text, d.name);
    ASSERT_FALSE(compiled.failed()) << (compiled.messages().empty() ? "" : compiled.messages()[0]);
    EXPECT_TRUE(compiled.messages().empty()) << compiled.messages()[0];

    struct Param {
      const char* name;
      float value;
    };
    const Param want[] = {{"tempo", d.tempo}, {"bars", 64},     {"swing", d.swing},     {"brightness", 1},
                          {"warmth", 1.05f},  {"drums", 1},     {"bass", 1},      {"chords", 1},
                          {"melody", 1},      {"pad", 1},       {"space", 1},     {"width", 1},
                          {"motion", 1},      {"presence", 1},  {"energy", 1},    {"master", d.master}};
    const tv_program* program = compiled.program();
    ASSERT_EQ(tv_program_param_count(program), 16);
    for (int i = 0; i < 16; ++i) {
      const tv_param_info* p = tv_program_param(program, i);
      EXPECT_STREQ(p->name, want[i].name);
      EXPECT_EQ(p->is_int, 0u) << p->name;
      EXPECT_EQ(p->is_clip, 0u) << p->name;
      EXPECT_EQ(p->value_f, want[i].value) << p->name;
    }
    EXPECT_EQ(PassFrames(program), d.pass_frames);
    EXPECT_EQ(tv_program_module_count(program), 1);
    EXPECT_STREQ(tv_program_module(program, 0)->name, "track");
    EXPECT_STREQ(tv_program_module(program, 0)->type_name, "MusicOutput");
    EXPECT_NE(tv_program_has_master(program), 0u);
  }
}

TEST(MusicTrack, SwingDelaysOnlyTheOffBeats) {
  // For a swung track, the opening two beats with its own swing against the
  // same two beats played straight: they agree up to the first drum step
  // that falls off the beat on the straight grid, and part there.
  for (const Declared& d : kDeclared) {
    if (d.swing == 0) continue;
    SCOPED_TRACE(d.name);
    const Compiled compiled(ReadTrack(d.name), d.name);
    ASSERT_FALSE(compiled.failed());
    const std::uint64_t beat = d.pass_frames / 256;
    const std::uint64_t step = beat / static_cast<std::uint64_t>(d.steps_per_beat);
    std::string error;
    const Stereo straight = Render(compiled.program(), 2 * beat, {{"swing", 0.0f}}, &error);
    ASSERT_EQ(error, "");
    const Stereo swung = Render(compiled.program(), 2 * beat, {{"swing", d.swing}}, &error);
    ASSERT_EQ(error, "");
    std::uint64_t first = 0;
    while (first < 2 * beat && straight.left[first] == swung.left[first] && straight.right[first] == swung.right[first]) ++first;
    ASSERT_LT(first, 2 * beat) << "swing changes nothing";
    // The straight step lands on an odd step of the grid; allow the few
    // frames a drum sound may take to leave zero.
    const std::uint64_t into_pair = first % (2 * step);
    EXPECT_GE(into_pair, step) << "first difference at frame " << first;
    EXPECT_LT(into_pair, step + 64) << "first difference at frame " << first;
  }
}

}  // namespace
}  // namespace music
