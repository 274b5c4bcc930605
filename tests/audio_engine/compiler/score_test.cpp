/*
 * Runs short score texts through tv_parse_score and compares the note events, or the one reported
 * message, with tables of expected results. Parse makes a fresh context per text, copies the
 * events out and checks that return code, messages and outputs agree, so the tests just compare
 * lists. One test skips the parser and calls tv_score_pitch on a state filled in by hand, to reach
 * octaves that score text cannot set. The last test sits at the event limit and one event past it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio_engine/compiler/tv_score.h"
#include "tests/audio_engine/compiler/compiler_support.h"

namespace tvtest {
namespace {

// One note as the tests expect it: beats is the step to the next event and len how long the note
// lasts, so [C E G]4 gives beats 0, 0, 1 with len 1 throughout. Floats are compared exactly, so a
// length of 3 is written as 4.0f / 3 and not as a rounded decimal.
struct Event {
  std::int32_t midi;
  float beats, vel, len;
  bool operator==(const Event& o) const { return midi == o.midi && beats == o.beats && vel == o.vel && len == o.len; }
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  return os << "(" << e.midi << " " << e.beats << " " << e.vel << " " << e.len << ")";
}

// The events of a score, or the one message it reported.
struct Result {
  std::vector<Event> events;
  std::vector<std::string> messages;
};

Result Parse(const std::string& text) {
  Context ctx;
  tv_note* notes = nullptr;
  // Starts at -1 so that the check for 0 after a failure proves the parser wrote it. The copy loop
  // does nothing for a negative count.
  std::int32_t count = -1;
  // 3 and 7 are the line and column given for the score; they come back in its messages as
  // <input>:3:7.
  const int rc = tv_parse_score(ctx.get(), text.c_str(), 3, 7, &notes, &count);
  Result r;
  for (std::int32_t i = 0; i < count; ++i)
    r.events.push_back({notes[i].midi, notes[i].beats, notes[i].vel, notes[i].len});
  r.messages = ctx.Messages();
  // A failure must leave a message and a success none.
  EXPECT_EQ(rc != 0, !r.messages.empty()) << text;
  if (rc != 0) {
    EXPECT_EQ(count, 0) << text;
    EXPECT_EQ(notes, nullptr) << text;
  }
  return r;
}

// Octave o puts C at 12 * (o + 1), so A in O2 is 36 + 9 = 45. A length n lasts 4 / n beats and
// dots add a half, then a quarter: C2.. is 2 + 1 + 0.5 = 3.5. A tie adds up into one event, and a
// rest is an event with midi 0 and vel 0.
TEST(Score, TextsToEvents) {
  const float v100 = 100.0f / 127.0f;
  const struct {
    const char* text;
    std::vector<Event> events;
  } cases[] = {
      {"C D E", {{60, 1, 1, 1}, {62, 1, 1, 1}, {64, 1, 1, 1}}},
      {"O2 A2.&A8", {{45, 3.5f, 1, 3.5f}}},
      {"V100 C8", {{60, 0.5f, v100, 0.5f}}},
      {"L8 C D", {{60, 0.5f, 1, 0.5f}, {62, 0.5f, 1, 0.5f}}},
      {"L8 C0", {{60, 0.5f, 1, 0.5f}}},  // a length of 0 is the default length
      {"[C E G]4", {{60, 0, 1, 1}, {64, 0, 1, 1}, {67, 1, 1, 1}}},
      {"[C E G]4^8", {{60, 0, 1, 1.5f}, {64, 0, 1, 1.5f}, {67, 1.5f, 1, 1.5f}}},
      {"R1 p2.", {{0, 4, 0, 4}, {0, 3, 0, 3}}},
      {"C#4 D-4 c+ e- B# b",
       {{61, 1, 1, 1}, {61, 1, 1, 1}, {61, 1, 1, 1}, {63, 1, 1, 1}, {72, 1, 1, 1}, {71, 1, 1, 1}}},
      {"O8 > C < C O0 <C", {{108, 1, 1, 1}, {96, 1, 1, 1}, {12, 1, 1, 1}}},
      {"N0 N127 n60", {{0, 1, 0, 1}, {127, 1, 1, 1}, {60, 1, 1, 1}}},
      {"[N0 C]", {{0, 0, 0, 1}, {60, 1, 1, 1}}},
      {"C4 & O4 C4", {{60, 2, 1, 2}}},
      {"C4&C8. C2.. C3 L4. D",
       {{60, 1.75f, 1, 1.75f}, {60, 3.5f, 1, 3.5f}, {60, 4.0f / 3, 1, 4.0f / 3}, {62, 1.5f, 1, 1.5f}}},
      {"C^8 ^8, D | E\r\n", {{60, 2, 1, 2}, {62, 1, 1, 1}, {64, 1, 1, 1}}},
      {"F\tG", {{65, 1, 1, 1}, {67, 1, 1, 1}}},  // a tab separates too
      {"((C)2 D)2", {{60, 1, 1, 1}, {60, 1, 1, 1}, {62, 1, 1, 1}, {60, 1, 1, 1}, {60, 1, 1, 1}, {62, 1, 1, 1}}},
      {"[C > C] C (D)1", {{60, 0, 1, 1}, {72, 1, 1, 1}, {72, 1, 1, 1}, {74, 1, 1, 1}}},
  };
  for (const auto& c : cases) {
    const Result r = Parse(c.text);
    EXPECT_EQ(r.events, c.events) << c.text;
    EXPECT_TRUE(r.messages.empty()) << c.text << ": " << (r.messages.empty() ? "" : r.messages[0]);
  }
  EXPECT_EQ(Parse("(C E G)4").events.size(), 12u);
}

TEST(Score, ErrorTexts) {
  const struct {
    std::string text;
    const char* message;
    // Counted from 1. An unknown token is reported at its own character, a bad octave after its
    // digit. In C7777777 six digits already exceed 100000, so the seventh, character 8, is left
    // over as a token.
    int at;
  } cases[] = {
      {"C4 X", "unknown token 'X'", 4},
      {"C\x01", "unknown token '?'", 2},
      {"C7777777", "unknown token '7'", 8},  // a number stops once past 100000
      {"(C E G)", "repeat expects a count 1..256, as in (C E G)4", 8},
      {"(C)257", "repeat expects a count 1..256, as in (C E G)4", 7},
      {"(C)0", "repeat expects a count 1..256, as in (C E G)4", 5},
      {"()2", "empty repeat", 4},
      {")", "unmatched repeat close", 1},
      {"(C", "a repeat is missing its )", 3},
      {std::string(17, '('), "repeat nesting exceeds 16", 17},
      {"O9", "O expects an octave 0..8", 3},
      {"O", "O expects an octave 0..8", 2},
      {"N128", "N expects a MIDI note 0..127", 5},
      {"N", "N expects a MIDI note 0..127", 2},
      {"V128", "V expects 0..127", 5},
      {"L0", "L expects a length of 1 or more", 3},
      {"[C E]&C4", "& ties a single note, not a chord", 7},
      {"C4&D4", "& must be followed by the same pitch", 5},
      {"C4 & O5 C4", "& must be followed by the same pitch", 10},
      {"C&", "& must be followed by the same pitch", 3},
      {"C^", "^ expects a length, as in ^8", 3},
      {"C^.", "^ expects a length, as in ^8", 3},
      {"T120 C", "T is not used; set bpm in master", 1},
      {"[C E", "a chord is missing its ]", 5},
      {"[C4 E]", "a chord takes its length after the ]", 3},
      {"[C. E]", "a chord takes its length after the ]", 3},
      {"[C x]", "unexpected character in a chord: 'x'", 4},
      {"[]", "an empty chord", 3},
      {"", "empty", 1},
      {" , |", "empty", 5},
      {"O4 L8", "empty", 6},
  };
  for (const auto& c : cases) {
    const Result r = Parse(c.text);
    const std::string want =
        "<input>:3:7: score: " + std::string(c.message) + " (at character " + std::to_string(c.at) + ")";
    // Comparing the whole list also rejects a second message after the first error.
    EXPECT_EQ(r.messages, std::vector<std::string>{want}) << c.text;
  }
}

// The pitch step over a state of any octave: the key it gives stays a MIDI
// key, 0 to 127, also where the octave lies beyond what O, < and > allow.
TEST(Score, ThePitchStepHoldsTheKeyToTheMidiRange) {
  // B# in octave 8 is 12 * 9 + 11 + 1 = 120. G# in octave 9 would be 128 and is held to 127; C- in
  // octave -1 would be -1 and is held to 0.
  const struct {
    const char* text;
    std::int32_t octave;
    int key;
  } cases[] = {
      {"B#", 8, 120}, {"G", 9, 127}, {"G#", 9, 127}, {"C", 10, 127}, {"C", 0, 12}, {"C-", -1, 0}, {"B", -2, 0},
  };
  for (const auto& c : cases) {
    Context ctx;
    tv_score_state st{};
    st.ctx = ctx.get();
    st.text = c.text;
    st.length = static_cast<std::int32_t>(std::string(c.text).size());
    st.octave = c.octave;
    st.default_length = 1;
    st.velocity = 1;
    EXPECT_EQ(tv_score_pitch(&st), c.key) << c.text << " at octave " << c.octave;
    // The step must consume the accidental as well as the letter.
    EXPECT_EQ(st.pos, st.length) << c.text;
  }
}

TEST(Score, EventLimit) {
  std::string full;
  for (int i = 0; i < TV_MAX_SCORE_EVENTS; ++i) full += "C ";
  EXPECT_EQ(Parse(full).events.size(), static_cast<std::size_t>(TV_MAX_SCORE_EVENTS));
  // 16 notes repeated 256 times make 4096 events, so the limit is also reached through a repeat.
  const std::string sixteen = "(C C C C C C C C C C C C C C C C)256";
  EXPECT_EQ(Parse(sixteen).events.size(), static_cast<std::size_t>(TV_MAX_SCORE_EVENTS));

  const struct {
    std::string text;
    std::size_t at;  // 1-based
  } over[] = {
      {full + "C8", full.size() + 3},  // after the note's length
      {full + "R", full.size() + 2},
      {full + "[E", full.size() + 3},        // after the chord pitch
      {"C " + sixteen, sixteen.size() + 3},  // after the repeat count
  };
  for (const auto& c : over) {
    const Result r = Parse(c.text);
    EXPECT_EQ(r.messages,
              std::vector<std::string>{"<input>:3:7: score: too many events (the limit is 4096) (at character " +
                                       std::to_string(c.at) + ")"});
  }
}

}  // namespace
}  // namespace tvtest
