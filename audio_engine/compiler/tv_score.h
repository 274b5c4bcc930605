// Score notation: a note string of a score declaration becomes a flat array
// of note events (the built-in `Note` struct), measured in quarter notes.
// Note letters with octave, length and velocity commands, rests, chords, ties
// and counted repeats.
#pragma once

#include <cstdint>

struct tv_compiler;

// One event, laid out exactly as the `Note` struct.
struct tv_note {
  std::int32_t midi;  // 0..127; 0 for a rest
  float beats;        // how far time advances after this event (0 inside a chord)
  float vel;          // 0..1; 0 for a rest or key 0
  float len;          // how long the key sounds
};
static_assert(sizeof(tv_note) == 16, "a note event is laid out as the Note struct");

inline constexpr std::int32_t TV_MAX_SCORE_EVENTS = 4096;
inline constexpr std::int32_t TV_MAX_REPEAT_DEPTH = 16;

struct tv_score_state {
  tv_compiler* ctx;
  const char* text;
  std::int32_t length;
  std::int32_t pos;      // read position, from 0
  std::int32_t octave;   // starts at 4
  float default_length;  // starts at 1 (a quarter note)
  float velocity;        // starts at 1
  tv_note* events;       // TV_MAX_SCORE_EVENTS, from the arena
  std::int32_t count;
  std::int32_t repeats[TV_MAX_REPEAT_DEPTH];  // event index at each open '('
  std::int32_t depth;
  std::uint32_t line;  // the score keyword's position, for messages
  std::uint32_t column;
};

// Parses a score text. Returns 0 with a new arena array of exactly *out_count
// events, or 1 after reporting "score: %s (at character %d)" at line/column.
int tv_parse_score(tv_compiler* ctx, const char* text, std::uint32_t line, std::uint32_t column, tv_note** out_events,
                   std::int32_t* out_count);

// The steps, over a state. Command: 1 done, 0 none here, -1 error. Pitch:
// the key, -1 none here, -2 error.
int tv_score_command(tv_score_state* st);
int tv_score_pitch(tv_score_state* st);
float tv_score_length(const char* text, std::int32_t* pos, float default_length);
std::int32_t tv_score_number(const char* text, std::int32_t* pos);  // -1 when no digit
float tv_score_dots(const char* text, std::int32_t* pos, float length);
int tv_score_ties(tv_score_state* st, std::int32_t first, std::int32_t count);  // 0, or -1 after an error
int tv_score_add(tv_score_state* st, std::int32_t key, float beats, float velocity, float len);  // 0, or -1
void tv_score_skip(tv_score_state* st);
bool tv_score_is_separator(int c);
bool tv_score_is_digit(int c);
void tv_score_error(tv_score_state* st, const char* message);       // at the read position
void tv_score_error_char(tv_score_state* st, const char* message);  // shows the character at the read position
