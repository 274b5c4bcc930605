// The built-in "music" library: Sonel source that the compiler reads in before
// every program (as the file "music.sonel"), so that every program may use its
// structs and functions without an include.
//
// The text is compiled into every program, so it stays small: no globals, no
// modules, no master block, and no helper beyond the functions it offers.
//
// A compiler context reads the text through its music_library field, which a
// test may point at a small library of its own.
#include "audio_engine/compiler/tv_builtin_headers.h"

// Holds the library as one raw string, so everything between the delimiters, comments included,
// reaches the compiler unchanged. Its score players share one scheme: while the wait counter has
// run out they take the next event, strike a key or voice, set a new wait, then mix what sounds.
// Waits are differences of part_mark positions, so rounding does not build up over a score. State
// must be set by the matching start function first, and pedal_play must run before part_play on
// each sample, because its change flag lasts one sample. The extern gives the const array external
// linkage.
extern const char tv_music_library_text[] = R"sonel(#pragma once
// The built-in music library.
// Tempo is MIDI tempo: bpm counts quarter notes per minute. The note values
// WHOLE to SIXTY_FOURTH are lengths in quarter notes (WHOLE is 4, QUARTER 1).
// The meter is set with timesig(numerator, denominator).
// All state belongs to the caller: every function takes pointers to the
// caller's variables or structs and advances them by one sample per call.
// A value that decays over s seconds is multiplied every sample by
// 1 - 1 / (sr * s); one that glides toward g over s seconds moves every sample
// by (g - value) / (sr * s).

struct Stereo { float l; float r; };

// A pedal track read from a score: each note presses the pedal again and
// holds it until the next note (a rest lets it up).
struct Pedal {
  int i;       // notes started so far
  float at;    // quarter notes from the score's start to note i
  int wait;    // samples until note i starts
  int down;    // 1 while the pedal is down
  int change;  // 1 on the sample the pedal changes
};

// One sounding piano key of a Part.
struct Key {
  int midi;    // 0 when free
  float vel;
  float pos;   // sample position, advanced by inst
  float gain;  // 1 while sounding, then falling to 0
  float fall;  // per-sample gain factor once damped
  int hold;    // samples left before the key is let go
  int lifted;  // 1 once a pedal change has released it
};

// A piano part: a score position, an optional pedal and 16 keys.
struct Part {
  int i;
  float at;
  int wait;
  Pedal* ped;  // 0 for no pedal
  int used;    // keys from this index on are free
  Key key[16];
};

struct Groove { float left; int step; int started; };

struct SynthVoice {
  float hz;
  float vel;
  float p;
  float q;
  float env;
  float release_step;
  float z;
  int hold;
  int stage;  // 0 idle, 1 attack, 2 decay and sustain, 3 release
};

struct Synth {
  SynthVoice voice[8];
  int i;
  float at;
  int wait;
  int tone;  // 0 bass, 1 pad, 2 pluck, 3 electric keys, 4 pulse
  int voices;
  float attack;
  float decay;
  float sustain;
  float release;
  float cutoff;
  float detune;
  float gate;
};

// ---- Clocks ----

// 1 every 1/div of a beat (div 4 gives sixteenth notes), counting *step.
int clock_div(int* t, int* step, int div) {
  int hit = 0;
  if (*t <= 0) { *t = step_len(div); *step += 1; hit = 1; }
  *t -= 1;
  return hit;
}

// 1 div times per bar at the current meter, counting *step.
int clock_bar(int* t, int* step, int div) {
  int hit = 0;
  if (*t <= 0) { *t = max(bar_len() / max(div, 1), 1); *step += 1; hit = 1; }
  *t -= 1;
  return hit;
}

int step16(int step) {
  if (step < 0) step = 0;
  return step % 16;
}

int score_rest(int midi) {
  if (midi <= 0) return 1;
  return 0;
}

// ---- Drum voices (a nonzero trig strikes) ----

float analog_kick(float* phase, float* env, float* hz, float* click, int trig) {
  if (trig) { *phase = 0.0; *env = 1.0; *hz = 150.0; *click = 1.0; }
  float x = sine(*hz, phase) * *env * *env + *click * *click * noise() * 0.24;
  *hz += (45.0 - *hz) / (sr * 0.05);
  *env *= 1.0 - 1.0 / (sr * 0.32);
  *click *= 1.0 - 1.0 / (sr * 0.008);
  return clip(x);
}

float analog_snare(float* env, float* phase, int trig) {
  if (trig) { *env = 1.0; *phase = 0.0; }
  float x = (0.34 * sine(188.0 + 55.0 * *env, phase) + 0.78 * noise()) * *env * *env;
  *env *= 1.0 - 1.0 / (sr * 0.16);
  return clip(x);
}

float analog_hat(float* env, float* z, int trig, float seconds) {
  if (trig) *env = 1.0;
  float n = noise();
  *z += (n - *z) * 0.28;
  float x = (n - *z) * *env * *env;
  *env *= 1.0 - 1.0 / (sr * max(seconds, 0.01));
  return x;
}

float analog_tom(float* phase, float* env, float* hz, int trig, float start_hz) {
  if (trig) { *phase = 0.0; *env = 1.0; *hz = start_hz; }
  float x = sine(*hz, phase) * *env * *env;
  *hz += (0.62 * start_hz - *hz) / (sr * 0.08);
  *env *= 1.0 - 1.0 / (sr * 0.22);
  return clip(x);
}

// One-shot of a built-in kit sound (KIT_KICK ... KIT_RIDE).
float hit_kit(int id, float* pos, int trig) {
  if (trig) *pos = 0.0;
  float x = kit(id, *pos);
  *pos += 1.0;
  return x;
}

// ---- Score players ----
// Note starts count from the beginning of the score (the sample of position q
// is part_mark(q)), so parts read side by side stay together; a score that
// ends starts again from position 0. A call takes at most n events, so a
// score without length cannot stall the caller.

// Samples from the start of a score to q quarter notes.
int part_mark(float q) {
  if (q <= 0.0) return 0;
  return note_len(q);
}

void pedal_start(Pedal* d) {
  d->i = 0;
  d->at = 0.0;
  d->wait = 0;
  d->down = 0;
  d->change = 0;
}

// Call once per sample, before the parts that use the pedal.
void pedal_play(Note* s, int n, Pedal* d) {
  d->change = 0;
  for (int e = 0; e < n && d->wait <= 0; e++) {
    Note* x = &s[d->i % n];
    d->wait = part_mark(d->at + x->beats) - part_mark(d->at);
    d->down = x->midi > REST;
    d->change = 1;
    d->i += 1;
    d->at += x->beats;
    if (d->i % n == 0) d->at = 0.0;
  }
  d->wait -= 1;
}

void part_start(Part* p, Pedal* ped) {
  p->i = 0;
  p->at = 0.0;
  p->wait = 0;
  p->used = 0;
  for (int j = 0; j < 16; j++) {
    p->key[j].midi = 0;
    p->key[j].gain = 0.0;
    p->key[j].hold = 0;
  }
  p->ped = ped;
}

// The lowest free key, else the quietest key whose hold is over, else key 0.
int part_slot(Part* p) {
  for (int j = 0; j < 16; j++) if (p->key[j].midi == 0) return j;
  int best = 0;
  float quiet = 2.0;
  for (int j = 0; j < 16; j++) {
    Key* k = &p->key[j];
    if (k->hold <= 0 && k->gain < quiet) { quiet = k->gain; best = j; }
  }
  return best;
}

void part_strike(Part* p, int midi, float vel, int hold) {
  for (int j = 0; j < p->used; j++) {
    Key* k = &p->key[j];
    if (k->midi == midi) { k->hold = 0; k->lifted = 1; k->fall = 1.0 - 1.0 / (sr * 0.008); }
  }
  int slot = part_slot(p);
  Key* k = &p->key[slot];
  k->midi = midi;
  k->vel = vel;
  k->pos = 0.0;
  k->gain = 1.0;
  k->fall = 1.0 - 1.0 / (sr * 0.07);
  k->hold = hold;
  k->lifted = 0;
  if (p->used <= slot) p->used = slot + 1;
}

// The piano keys of a part; held 1 keeps released keys sounding (a pedal)
// unless a pedal change lifted them.
float part_sound(Part* p, int held) {
  float out = 0.0;
  int top = 0;
  for (int j = 0; j < p->used; j++) {
    Key* k = &p->key[j];
    if (k->midi == 0) continue;
    out += inst(INST_PIANO, k->midi, k->vel, &k->pos) * k->gain;
    if (k->hold > 0) k->hold -= 1;
    if (k->hold <= 0 && !(held == 1 && !k->lifted)) {
      k->gain *= k->fall;
      if (k->gain < 0.0003) k->midi = 0;
    }
    if (k->midi != 0) top = j + 1;
  }
  p->used = top;
  return out;
}

// Plays a score on the piano, once per sample.
float part_play(Note* s, int n, Part* p) {
  int held = 0;
  if (p->ped) {
    held = p->ped->down;
    if (p->ped->change)
      for (int j = 0; j < p->used; j++) if (p->key[j].hold <= 0) p->key[j].lifted = 1;
  }
  for (int e = 0; e < n && p->wait <= 0; e++) {
    Note* x = &s[p->i % n];
    int start = part_mark(p->at);
    if (x->midi > REST) part_strike(p, x->midi, x->vel, part_mark(p->at + x->len) - start);
    p->wait = part_mark(p->at + x->beats) - start;
    p->i += 1;
    p->at += x->beats;
    if (p->i % n == 0) p->at = 0.0;
  }
  p->wait -= 1;
  return part_sound(p, held);
}

// Plays the piano from the host's MIDI input, once per sample.
float midi_piano(Part* p) {
  for (int m = 0; m < midi->count; m++) {
    int kind = midi->msg[m].kind;
    int key = midi->msg[m].key;
    if (kind == MIDI_NOTE_ON) {
      part_strike(p, key, midi->msg[m].value, 2147483647);
    } else if (kind == MIDI_NOTE_OFF) {
      for (int j = 0; j < p->used; j++) if (p->key[j].midi == key && p->key[j].hold > 0) p->key[j].hold = 0;
    } else if (kind == MIDI_CC && (key == 120 || key == 123)) {
      for (int j = 0; j < p->used; j++) { p->key[j].hold = 0; p->key[j].lifted = 1; }
    } else if (kind == MIDI_CC && key == 64 && midi->msg[m].value < 0.5) {
      for (int j = 0; j < p->used; j++) if (p->key[j].hold <= 0) p->key[j].lifted = 1;
    }
  }
  return part_sound(p, midi->cc[64] >= 0.5);
}

// Swung step clock: 1 on each step; even steps are lengthened by the swing
// amount (0..0.75) and odd ones shortened by it.
int groove_tick(Groove* g, int div, float swing) {
  int hit = 0;
  if (g->left <= 0.0) {
    if (g->started) { g->step += 1; g->step %= 1048576; }
    g->started = 1;
    float amount = clamp_f(swing, 0.0, 0.75);
    float len = sr * 60.0 / max(bpm, 1.0) / max(div, 1);
    if (g->step % 2 == 0) len *= 1.0 + amount;
    else len *= 1.0 - amount;
    g->left += max(len, 1.0);
    hit = 1;
  }
  g->left -= 1.0;
  return hit;
}

// ---- Synthesizer ----

float synth_saw(float hz, float* phase) { return blep_saw(hz, phase); }

void synth_start(Synth* s, int tone) {
  s->i = 0;
  s->at = 0.0;
  s->wait = 0;
  s->tone = tone;
  s->voices = 8;
  s->attack = 0.008;
  s->decay = 0.18;
  s->sustain = 0.45;
  s->release = 0.12;
  s->cutoff = 1800.0;
  s->detune = 0.004;
  s->gate = 0.8;
  if (tone == 1) {
    s->attack = 0.3; s->decay = 0.6; s->sustain = 0.7; s->release = 0.7; s->cutoff = 2400.0;
  } else if (tone == 2) {
    s->decay = 0.22; s->sustain = 0.12; s->cutoff = 4200.0;
  } else if (tone == 3) {
    s->decay = 0.7; s->sustain = 0.2; s->release = 0.25; s->cutoff = 3200.0;
  } else if (tone == 4) {
    s->attack = 0.003; s->decay = 0.09; s->sustain = 0.3; s->release = 0.035; s->cutoff = 11000.0;
    s->detune = 0.0;
  }
  for (int j = 0; j < 8; j++) {
    SynthVoice* v = &s->voice[j];
    v->hz = 0.0;
    v->vel = 0.0;
    v->p = 0.0;
    v->q = 0.0;
    if (tone == 4) v->q = 0.5;
    v->env = 0.0;
    v->release_step = 0.0;
    v->z = 0.0;
    v->hold = 0;
    v->stage = 0;
  }
}

// Starts a note of `samples` samples on the first idle voice, else the quietest.
void synth_strike(Synth* s, int midi, float velocity, int samples) {
  if (midi <= REST || velocity <= 0.0) return;
  int count = min(max(s->voices, 1), 8);
  int pick = -1;
  for (int j = 0; j < count && pick < 0; j++) if (s->voice[j].stage == 0) pick = j;
  if (pick < 0) {
    pick = 0;
    for (int j = 1; j < count; j++) if (s->voice[j].env < s->voice[pick].env) pick = j;
  }
  SynthVoice* v = &s->voice[pick];
  v->hz = mtof(min(max(midi, 1), 127));
  v->vel = clamp01(velocity);
  v->hold = max(samples, 1);
  v->stage = 1;
}

// The active voices, one sample. Envelope times below one sample act at once.
float synth_sound(Synth* s) {
  float out = 0.0;
  for (int j = 0; j < 8; j++) {
    SynthVoice* v = &s->voice[j];
    if (v->stage == 0) continue;
    if (v->hold <= 0 && v->stage != 3) {
      v->stage = 3;
      v->release_step = v->env / max(s->release * sr, 1.0);
    }
    if (v->stage == 1) {
      v->env += 1.0 / max(s->attack * sr, 1.0);
      if (v->env >= 1.0) { v->env = 1.0; v->stage = 2; }
    } else if (v->stage == 2) {
      if (v->env > s->sustain) v->env = max(v->env - 1.0 / max(s->decay * sr, 1.0), s->sustain);
    } else {
      v->env -= v->release_step;
      if (v->env <= 0.0) { v->env = 0.0; v->stage = 0; }
    }
    v->hold -= 1;
    float x;
    if (s->tone == 3) {
      x = sin(TAU * phasor(v->hz, &v->p) + 1.6 * sine(2.0 * v->hz, &v->q) * v->env);
    } else if (s->tone == 4) {
      x = blep_saw(v->hz, &v->p) - blep_saw(v->hz, &v->q);
    } else {
      float d = min(s->detune, 0.03);
      x = (synth_saw(v->hz * (1.0 + d), &v->p) + synth_saw(v->hz * (1.0 - d), &v->q)) * 0.5;
    }
    x = lpf1(x, &v->z, max(40.0, s->cutoff * (0.25 + 0.75 * v->env)));
    out += x * v->env * v->vel * 0.22;
  }
  return out;
}

// Plays a score on the synth, once per sample; notes sound for gate of their length.
float synth_play(Note* notes, int n, Synth* s) {
  for (int e = 0; e < n && s->wait <= 0; e++) {
    Note* x = &notes[s->i % n];
    float beats = max(x->beats, 0.0);
    int start = part_mark(s->at);
    synth_strike(s, x->midi, x->vel, (part_mark(s->at + x->len) - start) * clamp01(s->gate));
    s->wait = part_mark(s->at + beats) - start;
    s->i += 1;
    s->at += beats;
    if (s->i % n == 0) s->at = 0.0;
  }
  s->wait = max(s->wait - 1, 0);
  return synth_sound(s);
}

// ---- Effects ----

// A gain, not audio: 1 - depth on a trigger, back to 1 linearly over seconds.
float sidechain(float* envelope, int trigger, float depth, float seconds) {
  if (trigger) *envelope = 1.0;
  float gain = 1.0 - clamp01(depth) * *envelope;
  *envelope = max(*envelope - 1.0 / max(seconds * sr, 1.0), 0.0);
  return gain;
}

// Wet-only echo of `beats` quarter notes in the caller's buffer of
// `capacity` samples (the write slot included).
float tempo_echo(float x, float* buffer, int capacity, int* head, float beats, float feedback) {
  if (capacity < 2) return 0.0;
  int delay = min(max(note_len(beats), 1), capacity - 1);
  int h = *head % capacity;
  if (h < 0) h += capacity;
  int r = h - delay;
  if (r < 0) r += capacity;
  float wet = buffer[r];
  buffer[h] = softclip(x + wet * clamp_f(feedback, -0.95, 0.95));
  *head = (h + 1) % capacity;
  return wet;
}

float tape_color(float x, float* z, float drive, float cutoff) {
  float gain = clamp_f(drive, 1.0, 8.0);
  return lpf1(softclip(x * gain) / gain, z, cutoff);
}
)sonel";
