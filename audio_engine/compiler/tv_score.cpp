/*
 * Turns a note string into timed events with a scanner that moves one read position forward.
 * tv_parse_score sets the defaults and hands each item to Item, which tries commands first, then
 * repeats, rests, chords and single notes. Commands change only the octave, default length or
 * velocity held in the state, so they act on whatever is read later. Events collect in a
 * fixed-size scratch array, where chords and ties still edit the newest entries and repeats copy
 * whole runs, before an exact-size copy is returned. The first error ends the parse.
 */
#include "audio_engine/compiler/tv_score.h"

#include <cstdio>
#include <cstring>

#include "audio_engine/compiler/tv_compiler.h"

namespace {

// tv_score_number takes no more digits once its value is above this, so the largest result is
// 100000 * 10 + 9 = 1000009 and 32 bits cannot overflow.
constexpr std::int32_t kNumberStop = 100000;
constexpr std::int32_t kMaxRepeatCount = 256;

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Gives NUL at the end of the text, which matches no command, note or separator, so callers need
// no bounds check of their own.
char At(const tv_score_state* st) { return st->pos < st->length ? st->text[st->pos] : '\0'; }

// Semitone of a note letter, or -1.
int Semitone(char c) {
  switch (Upper(c)) {
    case 'C':
      return 0;
    case 'D':
      return 2;
    case 'E':
      return 4;
    case 'F':
      return 5;
    case 'G':
      return 7;
    case 'A':
      return 9;
    case 'B':
      return 11;
    default:
      return -1;
  }
}

// A number command (O, L, V) after its letter; -1 when the value is outside min..max.
std::int32_t CommandNumber(tv_score_state* st, std::int32_t min, std::int32_t max, const char* message) {
  ++st->pos;
  const std::int32_t n = tv_score_number(st->text, &st->pos);
  // A missing number arrives as -1 and fails this check too, since the callers pass a min of 0 or
  // 1.
  if (n < min || n > max) {
    tv_score_error(st, message);
    return -1;
  }
  return n;
}

// Reads the chord after its '['; 0, or -1 after an error.
int Chord(tv_score_state* st) {
  ++st->pos;
  const std::int32_t first = st->count;
  for (;;) {
    tv_score_skip(st);
    if (st->pos >= st->length) {
      tv_score_error(st, "a chord is missing its ]");
      return -1;
    }
    if (At(st) == ']') {
      ++st->pos;
      break;
    }
    // Commands may stand between the notes, as in [C > C], and their effect lasts beyond the
    // chord.
    const int command = tv_score_command(st);
    if (command < 0) return -1;
    if (command > 0) continue;
    const int key = tv_score_pitch(st);
    if (key == -2) return -1;
    if (key < 0) {
      tv_score_error_char(st, "unexpected character in a chord:");
      return -1;
    }
    // Both lengths stay 0 until the number after the ] is known.
    if (tv_score_add(st, key, 0.0f, st->velocity, 0.0f) != 0) return -1;
    if (tv_score_is_digit(At(st)) || At(st) == '.') {
      tv_score_error(st, "a chord takes its length after the ]");
      return -1;
    }
  }
  if (st->count == first) {
    tv_score_error(st, "an empty chord");
    return -1;
  }
  const float length = tv_score_length(st->text, &st->pos, st->default_length);
  for (std::int32_t i = first; i < st->count; ++i) st->events[i].len = length;
  // Only the last note advances time, so all of them start together: [C E G]2 gives each a len of
  // 4 / 2 = 2, and beats of 0, 0 and 2.
  st->events[st->count - 1].beats = length;
  return tv_score_ties(st, first, st->count - first);
}

// Closes a repeat at its ')'; 0, or -1 after an error.
int CloseRepeat(tv_score_state* st) {
  if (st->depth == 0) {
    tv_score_error(st, "unmatched repeat close");
    return -1;
  }
  ++st->pos;
  const std::int32_t times = tv_score_number(st->text, &st->pos);
  if (times < 1 || times > kMaxRepeatCount) {
    tv_score_error(st, "repeat expects a count 1..256, as in (C E G)4");
    return -1;
  }
  const std::int32_t start = st->repeats[st->depth - 1];
  const std::int32_t group = st->count - start;
  if (group == 0) {
    tv_score_error(st, "empty repeat");
    return -1;
  }
  // Checked before copying, because the scratch array has exactly that many slots: 3 events with a
  // count of 4 need 3 + 3 * 3 = 12.
  if (static_cast<std::int64_t>(st->count) + static_cast<std::int64_t>(group) * (times - 1) > TV_MAX_SCORE_EVENTS) {
    tv_score_error(st, "too many events (the limit is 4096)");
    return -1;
  }
  --st->depth;
  // The first pass is already stored, so copying starts at 1. Finished events are copied and the
  // text is not read again: (C >)3 gives the same C three times and raises the octave only once.
  for (std::int32_t k = 1; k < times; ++k) {
    std::memcpy(st->events + st->count, st->events + start, sizeof(tv_note) * static_cast<std::size_t>(group));
    st->count += group;
  }
  return 0;
}

// One item of the main loop at a non-separator; 0, or -1 after an error.
int Item(tv_score_state* st) {
  const int command = tv_score_command(st);
  if (command != 0) return command < 0 ? -1 : 0;
  const char c = Upper(At(st));
  if (c == '(') {
    if (st->depth >= TV_MAX_REPEAT_DEPTH) {
      tv_score_error(st, "repeat nesting exceeds 16");
      return -1;
    }
    // CloseRepeat takes everything stored from this index on as the group.
    st->repeats[st->depth++] = st->count;
    ++st->pos;
    return 0;
  }
  if (c == ')') return CloseRepeat(st);
  if (c == 'T') {
    tv_score_error(st, "T is not used; set bpm in master");
    return -1;
  }
  if (c == 'R' || c == 'P') {
    ++st->pos;
    const float length = tv_score_length(st->text, &st->pos, st->default_length);
    // A rest is stored as an event because its beats must still move time on. No ties are read
    // after it.
    return tv_score_add(st, 0, length, 0.0f, length);
  }
  if (c == '[') return Chord(st);
  const int key = tv_score_pitch(st);
  if (key == -2) return -1;
  if (key < 0) {
    tv_score_error_char(st, "unknown token");
    return -1;
  }
  const float length = tv_score_length(st->text, &st->pos, st->default_length);
  if (tv_score_add(st, key, length, st->velocity, length) != 0) return -1;
  return tv_score_ties(st, st->count - 1, 1);
}

}  // namespace

bool tv_score_is_separator(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == '|'; }

bool tv_score_is_digit(int c) { return c >= '0' && c <= '9'; }

void tv_score_skip(tv_score_state* st) {
  while (st->pos < st->length && tv_score_is_separator(st->text[st->pos])) ++st->pos;
}

void tv_score_error(tv_score_state* st, const char* message) {
  tv_error_at(st->ctx, st->line, st->column, "score: %s (at character %d)", message, st->pos + 1);
}

// Bytes outside printable ASCII, and the NUL that At gives at the end, show as '?'.
void tv_score_error_char(tv_score_state* st, const char* message) {
  const char c = At(st);
  char shown[416];
  std::snprintf(shown, sizeof shown, "%s '%c'", message, c >= 32 && c <= 126 ? c : '?');
  tv_score_error(st, shown);
}

// Stops at the text's final NUL, not at a length, so the text must be terminated. Without a digit
// the position does not move.
std::int32_t tv_score_number(const char* text, std::int32_t* pos) {
  std::int32_t value = -1;
  while (tv_score_is_digit(text[*pos]) && value <= kNumberStop) {
    value = (value < 0 ? 0 : value * 10) + (text[*pos] - '0');
    ++*pos;
  }
  return value;
}

// One dot turns a length of 1 into 1.5, two dots into 1.75; a third is left unread.
float tv_score_dots(const char* text, std::int32_t* pos, float length) {
  if (text[*pos] != '.') return length;
  ++*pos;
  if (text[*pos] != '.') return length * 1.5f;
  ++*pos;
  return length * 1.75f;
}

// The number divides a whole note of 4 quarters: "8." gives 4 / 8 = 0.5, then 0.5 * 1.5 = 0.75. A
// missing number or 0 falls back to the default, which dots lengthen as well.
float tv_score_length(const char* text, std::int32_t* pos, float default_length) {
  const std::int32_t n = tv_score_number(text, pos);
  const float length = n >= 1 ? 4.0f / static_cast<float>(n) : default_length;
  return tv_score_dots(text, pos, length);
}

int tv_score_command(tv_score_state* st) {
  switch (Upper(At(st))) {
    case 'O': {
      const std::int32_t n = CommandNumber(st, 0, 8, "O expects an octave 0..8");
      if (n < 0) return -1;
      st->octave = n;
      return 1;
    }
    case 'L': {
      const std::int32_t n = CommandNumber(st, 1, 0x7FFFFFFF, "L expects a length of 1 or more");
      if (n < 0) return -1;
      // The minimum of 1 keeps this division away from zero. Dots become part of the default:
      // after "L4." a plain C lasts 1.5.
      st->default_length = tv_score_dots(st->text, &st->pos, 4.0f / static_cast<float>(n));
      return 1;
    }
    case 'V': {
      const std::int32_t n = CommandNumber(st, 0, 127, "V expects 0..127");
      if (n < 0) return -1;
      st->velocity = static_cast<float>(n) / 127.0f;
      return 1;
    }
    // Steps beyond octave 0 or 8 are absorbed without a message, whereas O9 is an error.
    case '>':
      if (st->octave < 8) ++st->octave;
      ++st->pos;
      return 1;
    case '<':
      if (st->octave > 0) --st->octave;
      ++st->pos;
      return 1;
    default:
      return 0;
  }
}

// On -1 the position has not moved, so the caller can still show the offending character; on -2
// the message is already out.
int tv_score_pitch(tv_score_state* st) {
  const char c = At(st);
  const int semitone = Semitone(c);
  if (semitone >= 0) {
    ++st->pos;
    // In octave 4, C is 12 * 5 + 0 = 60 and A is 69. Over octaves 0..8 with one accidental,
    // letters reach keys 11 to 120; N reaches the others.
    int key = 12 * (st->octave + 1) + semitone;
    const char m = At(st);
    if (m == '#' || m == '+') {
      ++key;
      ++st->pos;
    } else if (m == '-') {
      --key;
      ++st->pos;
    }
    return key < 0 ? 0 : key > 127 ? 127 : key;
  }
  if (Upper(c) == 'N') {
    ++st->pos;
    const std::int32_t n = tv_score_number(st->text, &st->pos);
    if (n < 0 || n > 127) {
      tv_score_error(st, "N expects a MIDI note 0..127");
      return -2;
    }
    return n;
  }
  return -1;
}

int tv_score_add(tv_score_state* st, std::int32_t key, float beats, float velocity, float len) {
  if (st->count >= TV_MAX_SCORE_EVENTS) {
    tv_score_error(st, "too many events (the limit is 4096)");
    return -1;
  }
  // Key 0 is silent, whether written as a rest or as N0.
  st->events[st->count++] = tv_note{key, beats, key == 0 ? 0.0f : velocity, len};
  return 0;
}

// Lengthens stored events instead of adding new ones, and repeats until no tie follows: C4^8^8
// stays one event of 1 + 0.5 + 0.5 = 2.
int tv_score_ties(tv_score_state* st, std::int32_t first, std::int32_t count) {
  for (;;) {
    tv_score_skip(st);
    const char c = At(st);
    if (c == '^') {
      ++st->pos;
      if (!tv_score_is_digit(At(st))) {
        tv_score_error(st, "^ expects a length, as in ^8");
        return -1;
      }
      const float extra = tv_score_length(st->text, &st->pos, st->default_length);
      for (std::int32_t i = first; i < first + count; ++i) st->events[i].len += extra;
      st->events[first + count - 1].beats += extra;
    } else if (c == '&') {
      ++st->pos;
      // Commands may come between the & and the repeated note. Keys are compared, not spellings:
      // from octave 4, B# & >C is accepted because both are 72.
      for (;;) {
        tv_score_skip(st);
        const int command = tv_score_command(st);
        if (command < 0) return -1;
        if (command == 0) break;
      }
      if (count != 1) {
        tv_score_error(st, "& ties a single note, not a chord");
        return -1;
      }
      const int key = tv_score_pitch(st);
      if (key == -2) return -1;
      // With no note after the &, key is -1, which equals no stored key and ends in this error
      // too.
      if (key != st->events[first].midi) {
        tv_score_error(st, "& must be followed by the same pitch");
        return -1;
      }
      const float extra = tv_score_length(st->text, &st->pos, st->default_length);
      st->events[first].beats += extra;
      st->events[first].len += extra;
    } else {
      return 0;
    }
  }
}

int tv_parse_score(tv_compiler* ctx, const char* text, std::uint32_t line, std::uint32_t column, tv_note** out_events,
                   std::int32_t* out_count) {
  // Cleared first, so a failed parse leaves null and 0 behind.
  if (out_events) *out_events = nullptr;
  if (out_count) *out_count = 0;
  if (!ctx) return 1;
  tv_score_state st{};
  st.ctx = ctx;
  st.text = text ? text : "";
  const std::size_t n = std::strlen(st.text);
  // The cap keeps positions, and the pos + 1 shown in messages, within 32 bits.
  st.length = n > 0x7FFFFFF0 ? 0x7FFFFFF0 : static_cast<std::int32_t>(n);
  st.octave = 4;
  st.default_length = 1.0f;
  st.velocity = 1.0f;
  st.line = line;
  st.column = column;
  st.events = static_cast<tv_note*>(tv_arena_alloc(ctx, sizeof(tv_note) * TV_MAX_SCORE_EVENTS));
  if (!st.events) return 1;
  for (;;) {
    tv_score_skip(&st);
    if (st.pos >= st.length) break;
    // Item consumes at least one character whenever it succeeds, so this loop ends.
    if (Item(&st) != 0) return 1;
  }
  if (st.depth > 0) {
    tv_score_error(&st, "a repeat is missing its )");
    return 1;
  }
  // Text holding only commands, such as "O4 L8", also ends here.
  if (st.count == 0) {
    tv_score_error(&st, "empty");
    return 1;
  }
  auto* events = static_cast<tv_note*>(tv_arena_alloc(ctx, sizeof(tv_note) * static_cast<std::size_t>(st.count)));
  if (!events) return 1;
  std::memcpy(events, st.events, sizeof(tv_note) * static_cast<std::size_t>(st.count));
  if (out_events) *out_events = events;
  if (out_count) *out_count = st.count;
  return 0;
}
