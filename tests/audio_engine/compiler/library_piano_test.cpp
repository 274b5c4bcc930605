// The library's piano: score timing (part_mark, the pedal track and the part
// player), the keys of a part (slot choice, strikes, the sound of held,
// released and freed keys) and the live MIDI player. Audio is compared with
// the engine's own piano samples scaled by the gains the contracts give.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_engine/instruments/tv_instruments.h"
#include "tests/audio_engine/compiler/library_support.h"

namespace tvtest {
namespace {

using Rows = std::vector<std::vector<float>>;

// Per-sample gain factor of a key that falls over s seconds.
float Fall(float seconds) { return 1.0f - 1.0f / (48000.0f * seconds); }

// One struck key of the model: it sounds from `start` at full gain up to and
// including frame `last_full`, then its gain is multiplied by `fall` after
// every frame.
struct Strike {
  int key;
  float vel;
  int start;
  int last_full;
  float fall;
};

std::vector<float> PianoMix(const std::vector<Strike>& strikes, int frames) {
  static tv_piano_table table = [] {
    tv_piano_table t{};
    tv_piano_attach(&t, 48000);
    return t;
  }();
  std::vector<float> out(static_cast<std::size_t>(frames), 0.0f);
  for (const Strike& s : strikes) {
    float pos = 0.0f, gain = 1.0f;
    for (int f = s.start; f < frames; ++f) {
      out[static_cast<std::size_t>(f)] += tv_piano_play(&table, 0, static_cast<std::uint32_t>(s.key), s.vel, &pos) * gain;
      if (f >= s.last_full) gain *= s.fall;
    }
  }
  return out;
}

// Frames at which a row changes its value from the frame before (frame 0
// counts when it is not 0).
std::vector<int> Changes(const std::vector<float>& row) {
  std::vector<int> out;
  for (std::size_t f = 0; f < row.size(); ++f) {
    if (f == 0 ? row[0] != 0.0f : row[f] != row[f - 1]) out.push_back(static_cast<int>(f));
  }
  return out;
}

std::vector<float> Pick(const std::vector<float>& row, const std::vector<int>& frames) {
  std::vector<float> out;
  for (int f : frames) out.push_back(row[static_cast<std::size_t>(f)]);
  return out;
}

TEST(LibraryPiano, PartMarkCountsFromTheScoreStart) {
  const Rows rows = Play(
      "master {\n"
      "  sound->channel1 = part_mark(-1.0);\n"
      "  sound->channel2 = part_mark(0.0);\n"
      "  sound->channel3 = part_mark(0.001);\n"
      "  sound->channel4 = part_mark(QUARTER);\n"
      "  sound->channel5 = part_mark(2.5);\n"
      "}\n",
      1);
  const float want[5] = {0, 0, 24, 24000, 60000};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(rows[static_cast<std::size_t>(c)][0], want[c]) << "channel " << c + 1;
}

// A pedal track and a part reading one score: 0.01 quarter notes are 240
// frames at 120 beats per minute.
constexpr const char* kPedalScore =
    "Note s[3] = {{60, 0.01, 1.0, 0.01}, {0, 0.005, 0.0, 0.005}, {60, 0.02, 1.0, 0.02}};\n";

TEST(LibraryPiano, PedalTrackPressesForEachNote) {
  const Rows rows = Play(std::string(kPedalScore) +
                             "Pedal d;\n"
                             "master {\n"
                             "  pedal_play(s, 3, &d);\n"
                             "  sound->channel1 = d.change;\n"
                             "  sound->channel2 = d.down;\n"
                             "  sound->channel3 = d.wait;\n"
                             "  sound->channel4 = d.i;\n"
                             "  sound->channel5 = d.at;\n"
                             "}\n",
                         1700);
  std::vector<int> changes;
  for (std::size_t f = 0; f < rows[0].size(); ++f) {
    if (rows[0][f] == 1.0f) changes.push_back(static_cast<int>(f));
  }
  // Notes start at 0, 240 and 360; the score then starts again at 840.
  const std::vector<int> starts = {0, 240, 360, 840, 1080, 1200, 1680};
  EXPECT_EQ(changes, starts);
  EXPECT_EQ(Pick(rows[1], starts), (std::vector<float>{1, 0, 1, 1, 0, 1, 1}));
  EXPECT_EQ(Pick(rows[3], starts), (std::vector<float>{1, 2, 3, 4, 5, 6, 7}));
  // The position wraps to 0 with the score.
  EXPECT_EQ(Pick(rows[4], starts), (std::vector<float>{0.01f, 0.015f, 0, 0.01f, 0.015f, 0, 0.01f}));
  EXPECT_EQ(rows[2][0], 239.0f);
  EXPECT_EQ(rows[2][239], 0.0f);
  EXPECT_EQ(rows[2][240], 119.0f);
}

TEST(LibraryPiano, EmptyScoreOnlyCountsDown) {
  // With n = 0 no event is taken: the pedal keeps its state, the part keeps
  // sounding the key it holds, and both count their wait down.
  const Rows rows = Play(std::string(kPedalScore) +
                             "Pedal d = {0, 0.0, 5, 1, 1};\n"
                             "Part p;\n"
                             "master {\n"
                             "  if (sample == 0) part_strike(&p, 60, 1.0, 1000);\n"
                             "  pedal_play(s, 0, &d);\n"
                             "  sound->channel1 = part_play(s, 0, &p);\n"
                             "  sound->channel2 = d.wait;\n"
                             "  sound->channel3 = d.down + 10 * d.change + 100 * d.i;\n"
                             "  sound->channel4 = p.wait;\n"
                             "  sound->channel5 = p.i;\n"
                             "}\n",
                         300);
  EXPECT_EQ(rows[1][0], 4.0f);
  EXPECT_EQ(rows[1][299], -295.0f);
  EXPECT_EQ(Changes(rows[2]), (std::vector<int>{0}));
  EXPECT_EQ(rows[2][0], 1.0f);
  EXPECT_EQ(rows[3][299], -300.0f);
  EXPECT_EQ(Changes(rows[4]), std::vector<int>{});
  EXPECT_LT(MaxDiff(rows[0], PianoMix({{60, 1.0f, 0, 999, Fall(0.07f)}}, 300)), 1e-5f);
}

TEST(LibraryPiano, PartsSideBySideStayTogether) {
  // Five notes of 0.0001 quarter notes (2.4 frames each): the notes start on
  // the rounded marks of 0, 0.0001, 0.0002, ... (0, 2, 5, 7, 10), not every
  // 2 frames, and the score starts again at 12.
  const Rows rows = Play(
      "Note s[5] = {{60, 0.0001, 1.0, 0.0001}, {62, 0.0001, 1.0, 0.0001}, {0, 0.0001, 0.0, 0.0001},\n"
      "             {65, 0.0001, 1.0, 0.0001}, {67, 0.0001, 1.0, 0.0001}};\n"
      "Pedal d;\nPart p;\nSynth y;\n"
      "master {\n"
      "  pedal_play(s, 5, &d);\n"
      "  part_play(s, 5, &p);\n"
      "  synth_play(s, 5, &y);\n"
      "  sound->channel1 = d.i;\n"
      "  sound->channel2 = p.i;\n"
      "  sound->channel3 = y.i;\n"
      "}\n",
      25);
  const std::vector<int> starts = {0, 2, 5, 7, 10, 12, 14, 17, 19, 22, 24};
  for (int c = 0; c < 3; ++c) EXPECT_EQ(Changes(rows[static_cast<std::size_t>(c)]), starts) << "channel " << c + 1;
}

TEST(LibraryPiano, ScoresWithoutLengthDoNotStall) {
  // Every note has 0 beats: each call takes one pass over the score (n
  // events) and the players go on instead of looping for ever.
  const Rows rows = Play(
      "Note z[2] = {{60, 0.0, 1.0, 0.0}, {0, 0.0, 0.0, 0.0}};\n"
      "Pedal d;\nPart p;\nSynth y;\n"
      "master {\n"
      "  pedal_play(z, 2, &d);\n"
      "  part_play(z, 2, &p);\n"
      "  synth_play(z, 2, &y);\n"
      "  sound->channel1 = d.i;\n"
      "  sound->channel2 = p.i;\n"
      "  sound->channel3 = y.i;\n"
      "  sound->channel4 = y.wait;\n"
      "}\n",
      10);
  for (int c = 0; c < 3; ++c) EXPECT_EQ(rows[static_cast<std::size_t>(c)][9], 20.0f) << "channel " << c + 1;
  EXPECT_EQ(rows[3][9], 0.0f);  // the synth's wait stays at 0
}

TEST(LibraryPiano, StartClearsAndAttaches) {
  const Rows rows = Play(
      "Pedal d = {3, 1.5, 7, 1, 1};\n"
      "Part p;\n"
      "master {\n"
      "  p.i = 4; p.at = 2.5; p.wait = 9; p.used = 3;\n"
      "  for (int j = 0; j < 16; j++) { p.key[j].midi = 60 + j; p.key[j].gain = 0.8; p.key[j].hold = 5; }\n"
      "  pedal_start(&d);\n"
      "  part_start(&p, &d);\n"
      "  sound->channel1 = d.i + d.at + d.wait + d.down + d.change;\n"
      "  sound->channel2 = p.i + p.at + p.wait + p.used;\n"
      "  float keys = 0.0;\n"
      "  for (int j = 0; j < 16; j++) keys += p.key[j].midi + p.key[j].gain + p.key[j].hold;\n"
      "  sound->channel3 = keys;\n"
      "  sound->channel4 = (int)p.ped - (int)&d;\n"
      "  part_start(&p, 0);\n"
      "  sound->channel5 = (int)p.ped;\n"
      "}\n",
      1);
  for (int c = 0; c < 5; ++c) EXPECT_EQ(rows[static_cast<std::size_t>(c)][0], 0.0f) << "channel " << c + 1;
}

TEST(LibraryPiano, SlotChoice) {
  // Every key busy (pitch 60, hold 9, gain 1) unless the case frees or
  // changes some.
  const struct {
    const char* setup;
    int slot;
  } cases[] = {
      {"p.used = 0; for (int j = 0; j < 16; j++) p.key[j].midi = 0;", 0},
      {"p.key[1].midi = 0; p.key[5].midi = 0;", 1},
      {"p.key[15].midi = 0;", 15},
      {"p.key[3].hold = 0; p.key[3].gain = 0.5; p.key[7].hold = 0; p.key[7].gain = 0.2; "
       "p.key[9].gain = 0.01;",
       7},  // the quietest key whose hold is over; key 9 still holds
      {"p.key[4].hold = 0; p.key[4].gain = 0.3; p.key[6].hold = -1; p.key[6].gain = 0.3;", 4},
      {"p.key[2].hold = 0; p.key[2].gain = 2.5;", 0},  // not below 2
      {"", 0},                                          // none over
  };
  for (const auto& c : cases) {
    const Rows rows = Play(std::string("Part p;\nmaster {\n"
                                       "  p.used = 16;\n"
                                       "  for (int j = 0; j < 16; j++) { p.key[j].midi = 60; p.key[j].hold = 9; "
                                       "p.key[j].gain = 1.0; }\n  ") +
                               c.setup + "\n  sound->channel1 = part_slot(&p);\n}\n",
                           1);
    EXPECT_EQ(rows[0][0], static_cast<float>(c.slot)) << c.setup;
  }
}

TEST(LibraryPiano, StrikeDampsTheSamePitchAndTakesASlot) {
  // Frame 0 strikes 60, 64 and 60 again and shows key 0 and the part; frame 1
  // shows key 1 (untouched) and key 2 (the new strike).
  const Rows rows = Play(
      "Part p;\n"
      "master {\n"
      "  if (sample == 0) {\n"
      "    part_strike(&p, 60, 0.5, 100);\n"
      "    part_strike(&p, 64, 0.6, 10);\n"
      "    p.key[0].pos = 33.0;\n"
      "    part_strike(&p, 60, 0.7, 50);\n"
      "    sound->channel1 = p.key[0].midi;\n"
      "    sound->channel2 = p.key[0].hold;\n"
      "    sound->channel3 = p.key[0].lifted;\n"
      "    sound->channel4 = p.key[0].fall;\n"
      "    sound->channel5 = p.used;\n"
      "    sound->channel6 = p.key[1].hold + 10 * p.key[1].lifted;\n"
      "  } else {\n"
      "    sound->channel1 = p.key[2].midi;\n"
      "    sound->channel2 = p.key[2].vel;\n"
      "    sound->channel3 = p.key[2].pos;\n"
      "    sound->channel4 = p.key[2].gain;\n"
      "    sound->channel5 = p.key[2].fall;\n"
      "    sound->channel6 = p.key[2].hold;\n"
      "    sound->channel7 = p.key[2].lifted;\n"
      "  }\n"
      "}\n",
      2);
  const std::vector<float> frame0 = {60, 0, 1, Fall(0.008f), 3, 10};
  const std::vector<float> frame1 = {60, 0.7f, 0, 1, Fall(0.07f), 50, 0};
  for (std::size_t c = 0; c < frame0.size(); ++c) EXPECT_EQ(rows[c][0], frame0[c]) << "frame 0 channel " << c + 1;
  for (std::size_t c = 0; c < frame1.size(); ++c) EXPECT_EQ(rows[c][1], frame1[c]) << "frame 1 channel " << c + 1;
}

TEST(LibraryPiano, SoundHoldsReleasesAndFrees) {
  // Key 60 struck with hold 100 on frame 0 and sounded with `held`; a lifted
  // key is not kept by held.
  const struct {
    const char* name;
    const char* after_strike;
    int held;
    int last_full;
  } cases[] = {
      {"released after its hold", "", 0, 99},
      {"kept by held", "", 1, 1 << 30},
      {"lifted keys are not kept", "p.key[0].lifted = 1;", 1, 99},
  };
  for (const auto& c : cases) {
    const Rows rows = Play(std::string("Part p;\nmaster {\n  if (sample == 0) { part_strike(&p, 60, 0.8, 100); ") +
                               c.after_strike + " }\n  sound->channel1 = part_sound(&p, " + std::to_string(c.held) +
                               ");\n}\n",
                           300);
    EXPECT_LT(MaxDiff(rows[0], PianoMix({{60, 0.8f, 0, c.last_full, Fall(0.07f)}}, 300)), 1e-5f) << c.name;
  }

  // A key is freed once its gain falls below 0.0003: its hold ends on frame
  // 2, and frame 13 brings the gain to 0.5 to the 12th power. used shrinks to
  // one past the highest sounding key.
  const Rows rows = Play(
      "Part p;\n"
      "master {\n"
      "  if (sample == 0) {\n"
      "    part_strike(&p, 60, 1.0, 1000);\n"
      "    part_strike(&p, 64, 1.0, 3);\n"
      "    p.key[1].fall = 0.5;\n"
      "  }\n"
      "  sound->channel1 = part_sound(&p, 0);\n"
      "  sound->channel2 = p.key[1].midi;\n"
      "  sound->channel3 = p.used;\n"
      "}\n",
      40);
  EXPECT_EQ(Changes(rows[1]), (std::vector<int>{0, 13}));
  EXPECT_EQ(Changes(rows[2]), (std::vector<int>{0, 13}));
  EXPECT_EQ(rows[2][0], 2.0f);
  EXPECT_EQ(rows[2][13], 1.0f);
  const std::vector<float> alone = PianoMix({{60, 1.0f, 0, 999, Fall(0.07f)}}, 40);
  EXPECT_LT(MaxDiff(std::vector<float>(rows[0].begin() + 14, rows[0].end()),
                    std::vector<float>(alone.begin() + 14, alone.end())),
            1e-6f);
}

TEST(LibraryPiano, PartPlaysAScore) {
  // 60 for 0.005 (120 frames) from 0, a rest (any key up to 0) that takes
  // no key, 64 at half velocity for 0.02 (480 frames) from 360; the score
  // restarts at 600.
  const Rows rows = Play(
      "Note s[3] = {{60, 0.01, 1.0, 0.005}, {-1, 0.005, 0.0, 0.005}, {64, 0.01, 0.5, 0.02}};\n"
      "Part p;\n"
      "master {\n"
      "  sound->channel1 = part_play(s, 3, &p);\n"
      "  sound->channel2 = p.i;\n"
      "  sound->channel3 = p.wait;\n"
      "  sound->channel4 = p.used;\n"
      "}\n",
      600);
  EXPECT_EQ(rows[3][240], 1.0f);
  EXPECT_EQ(Changes(rows[1]), (std::vector<int>{0, 240, 360}));
  EXPECT_EQ(rows[2][0], 239.0f);
  EXPECT_EQ(rows[2][360], 239.0f);
  EXPECT_LT(MaxDiff(rows[0], PianoMix({{60, 1.0f, 0, 119, Fall(0.07f)}, {64, 0.5f, 360, 839, Fall(0.07f)}}, 600)),
            1e-5f);
}

TEST(LibraryPiano, PedalKeepsKeysUntilItChanges) {
  // The pedal goes down for 240 frames, twice. Key 60's hold ends at frame
  // 119, the pedal keeps it until the change at 240 lifts it; key 64, struck
  // at 240, is not lifted by that change.
  const Rows rows = Play(
      "Note ped[2] = {{60, 0.01, 1.0, 0.01}, {60, 0.01, 1.0, 0.01}};\n"
      "Note s[2] = {{60, 0.01, 1.0, 0.005}, {64, 0.04, 1.0, 0.005}};\n"
      "Pedal d;\nPart p;\n"
      "master {\n"
      "  if (sample == 0) part_start(&p, &d);\n"
      "  pedal_play(ped, 2, &d);\n"
      "  sound->channel1 = part_play(s, 2, &p);\n"
      "}\n",
      700);
  // Key 64: hold 120 from 240, kept down by the pedal until its next change
  // at 480.
  EXPECT_LT(MaxDiff(rows[0], PianoMix({{60, 1.0f, 0, 240, Fall(0.07f)}, {64, 1.0f, 240, 480, Fall(0.07f)}}, 700)),
            1e-5f);
}

struct MidiEvent {
  int frame;
  std::uint8_t bytes[3];
};

// Plays a compiled MIDI track for the frames with the events queued at theirs.
Rows PlayMidi(const Track& track, const std::vector<MidiEvent>& events, int frames) {
  Player player(track.program());
  for (const auto& e : events) EXPECT_EQ(tv_instance_midi_at(player.get(), e.frame, e.bytes, 3), 0);
  Rows rows = player.Render(frames);
  EXPECT_EQ(tv_instance_failed(player.get()), 0u) << player.Error();
  return rows;
}

// The pedal counts as down from half way: a pedal at 40 of 127 does not keep
// a released key sounding.
TEST(LibraryPiano, MidiPedalUnderHalfWayIsUp) {
  const Track track(
      "Part p;\n"
      "master {\n"
      "  sound->channel1 = midi_piano(&p);\n"
      "  sound->channel2 = p.key[0].gain;\n"
      "}\n");
  ASSERT_TRUE(track.ok()) << track.FirstMessage();
  const Rows rows = PlayMidi(track, {{0, {0x90, 60, 127}}, {5, {0xB0, 64, 40}}, {10, {0x80, 60, 0}}}, 20);
  EXPECT_EQ(rows[1][9], 1.0f);
  EXPECT_LT(rows[1][15], 1.0f);  // released at 10 and not kept by the pedal
}

TEST(LibraryPiano, MidiPianoFollowsNotesAndControllers) {
  const Track track(
      "Part p;\n"
      "master {\n"
      "  sound->channel1 = midi_piano(&p);\n"
      "  sound->channel2 = p.key[0].gain;\n"
      "  sound->channel3 = p.key[0].hold > 0;\n"
      "  sound->channel4 = p.key[0].lifted;\n"
      "  sound->channel5 = p.key[1].gain;\n"
      "  sound->channel6 = p.key[1].hold > 0;\n"
      "  sound->channel7 = p.key[2].midi;\n"
      "  sound->channel8 = p.key[2].gain;\n"
      "}\n");
  ASSERT_TRUE(track.ok()) << track.FirstMessage();
  const std::vector<MidiEvent> events = {
      {0, {0x90, 60, 127}},   // key 0: 60 at full velocity, held until its note off
      {10, {0xB0, 64, 127}},  // pedal down
      {20, {0x80, 60, 0}},    // note off: the pedal keeps 60 sounding
      {30, {0x90, 64, 64}},   // key 1: 64
      {40, {0xB0, 64, 40}},   // pedal up (under half) lifts 60 (its hold is over), not 64
      {50, {0x90, 64, 100}},  // 64 again: key 1 is damped fast, key 2 takes it
      {60, {0xB0, 123, 0}},   // all notes off: every key is let go and lifted
  };
  const Rows rows = PlayMidi(track, events, 70);

  const float slow = Fall(0.07f), fast = Fall(0.008f);
  // Key 0 keeps gain 1 until the pedal comes up on frame 40 (the channels
  // show each gain after its frame).
  EXPECT_EQ(rows[1][39], 1.0f);
  EXPECT_FLOAT_EQ(rows[1][42], slow * slow * slow);
  EXPECT_EQ(Changes(rows[2]), (std::vector<int>{0, 20}));  // held until the note off
  EXPECT_EQ(Changes(rows[3]), (std::vector<int>{40}));     // lifted by the pedal going up
  // Key 1 holds until the second 64 damps it.
  EXPECT_EQ(rows[4][49], 1.0f);
  EXPECT_FLOAT_EQ(rows[4][51], fast * fast);
  EXPECT_EQ(Changes(rows[5]), (std::vector<int>{30, 50}));
  // Key 2: the new 64, let go by the all-notes-off.
  EXPECT_EQ(rows[6][50], 64.0f);
  EXPECT_EQ(rows[7][59], 1.0f);
  EXPECT_FLOAT_EQ(rows[7][60], slow);
  // Until the pedal comes up, the output is key 60 alone at velocity 1, then
  // 64 (velocity 64/127) joins at frame 30.
  const std::vector<float> want =
      PianoMix({{60, 1.0f, 0, 1 << 30, slow}, {64, 64.0f / 127.0f, 30, 1 << 30, slow}}, 40);
  EXPECT_LT(MaxDiff(std::vector<float>(rows[0].begin(), rows[0].begin() + 40), want), 1e-5f);
}

}  // namespace
}  // namespace tvtest
