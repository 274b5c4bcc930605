// The library as every program sees it: it compiles clean inside an empty
// program with its structs laid out field by field, an include of it adds
// nothing, and a program may replace any of its functions.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/audio_engine/compiler/library_support.h"

namespace tvtest {
namespace {

using Rows = std::vector<std::vector<float>>;

TEST(LibraryCompile, EmptyProgramCompilesClean) {
  for (const char* text : {"", "master { }\n"}) {
    const Track track(text);
    EXPECT_TRUE(track.ok()) << track.FirstMessage();
    EXPECT_TRUE(track.messages().empty());
  }
}

TEST(LibraryCompile, StructsKeepTheirFieldsInOrder) {
  const Rows rows = Play(
      "master {\n"
      "  Stereo st; Pedal d; Key k; Part p; Groove g; SynthVoice v; Synth s;\n"
      "  if (sample == 0) {\n"
      "    sound->channel1 = sizeof(Stereo);\n"
      "    sound->channel2 = sizeof(Pedal);\n"
      "    sound->channel3 = sizeof(Key);\n"
      "    sound->channel4 = sizeof(Part);\n"
      "    sound->channel5 = sizeof(Groove);\n"
      "    sound->channel6 = sizeof(SynthVoice);\n"
      "    sound->channel7 = sizeof(Synth);\n"
      "  } else {\n"
      "    sound->channel1 = (int)&st.r - (int)&st;\n"
      "    sound->channel2 = (int)&d.change - (int)&d;\n"
      "    sound->channel3 = (int)&k.lifted - (int)&k;\n"
      "    sound->channel4 = (int)&p.key[1].midi - (int)&p;\n"
      "    sound->channel5 = (int)&g.started - (int)&g;\n"
      "    sound->channel6 = (int)&v.stage - (int)&v;\n"
      "    sound->channel7 = (int)&s.gate - (int)&s;\n"
      "    sound->channel8 = (int)&s.i - (int)&s;\n"
      "  }\n"
      "}\n",
      2);
  const std::vector<float> sizes = {8, 20, 28, 468, 12, 36, 336};
  const std::vector<float> offsets = {4, 16, 24, 48, 8, 32, 332, 288};
  for (std::size_t c = 0; c < sizes.size(); ++c) EXPECT_EQ(rows[c][0], sizes[c]) << "size, channel " << c + 1;
  for (std::size_t c = 0; c < offsets.size(); ++c) EXPECT_EQ(rows[c][1], offsets[c]) << "offset, channel " << c + 1;
}

TEST(LibraryCompile, IncludeOfTheLibraryAddsNothing) {
  const std::string program =
      "score mel = \"L16 C E G >C\";\n"
      "Part p;\n"
      "master { sound->channel1 = part_play(mel, len(mel), &p); }\n";
  const Track plain(program);
  ASSERT_TRUE(plain.ok()) << plain.FirstMessage();
  for (const char* include : {"#include \"music\"\n", "#include <music.sonel>\n"}) {
    const Track included(include + program);
    ASSERT_TRUE(included.ok()) << included.FirstMessage();
    EXPECT_EQ(tv_program_instruction_count(included.program()), tv_program_instruction_count(plain.program()));
    Player a(plain.program()), b(included.program());
    EXPECT_EQ(a.Render(3000)[0], b.Render(3000)[0]) << include;
  }
}

TEST(LibraryCompile, ProgramsReplaceLibraryFunctions) {
  // The library's own callers use the replacement: a part_mark of 10 frames
  // per 0.01 quarter notes moves the pedal track's changes, and a silent
  // synth_saw silences the saw tones while the pulse, which uses blep_saw,
  // still sounds.
  const Rows pedal = Play(
      "int part_mark(float q) { return 10 * (int)(q * 100.0 + 0.5); }\n"
      "Note s[2] = {{60, 0.01, 1.0, 0.01}, {0, 0.02, 0.0, 0.02}};\n"
      "Pedal d;\n"
      "master { pedal_play(s, 2, &d); sound->channel1 = d.change; }\n",
      61);
  std::vector<int> changes;
  for (std::size_t f = 0; f < pedal[0].size(); ++f) {
    if (pedal[0][f] == 1.0f) changes.push_back(static_cast<int>(f));
  }
  EXPECT_EQ(changes, (std::vector<int>{0, 10, 30, 40, 60}));

  const Rows synth = Play(
      "float synth_saw(float hz, float* phase) { return 0.0; }\n"
      "Synth a;\nSynth b;\n"
      "master {\n"
      "  if (sample == 0) { synth_start(&a, 0); synth_start(&b, 4); synth_strike(&a, 60, 1.0, 500); "
      "synth_strike(&b, 60, 1.0, 500); }\n"
      "  sound->channel1 = synth_sound(&a);\n"
      "  sound->channel2 = synth_sound(&b);\n"
      "}\n",
      300);
  EXPECT_EQ(MaxDiff(synth[0], std::vector<float>(300, 0.0f)), 0.0f);
  EXPECT_GT(MaxDiff(synth[1], std::vector<float>(300, 0.0f)), 0.01f);
}

TEST(LibraryCompile, ErrorsInTheLibraryNameItsFile) {
  // A replacement with another signature breaks the library's own calls,
  // and the messages point into the library's text.
  const Track track("int part_mark(float q, int extra) { return 0; }\n");
  ASSERT_FALSE(track.ok());
  ASSERT_FALSE(track.messages().empty());
  const std::string& first = track.FirstMessage();
  EXPECT_EQ(first.rfind("music.sonel:", 0), 0u) << first;
  EXPECT_NE(first.find(": 'part_mark' takes 2 arguments, not 1"), std::string::npos) << first;
}

}  // namespace
}  // namespace tvtest
