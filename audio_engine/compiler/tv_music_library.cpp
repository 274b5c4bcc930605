// STAND-IN for the built-in "music" library.
//
// This is a small placeholder, not the library: it keeps the shape the real
// text will have (it opens with #pragma once and the conventions comment) and
// a few of its smallest definitions, so that every program is compiled with a
// library read in first. The real library replaces this text.
//
// Keep this file to this one definition: a test executable may link its own
// tv_music_library_text in its place, which works only while nothing else here
// is needed from this object file.
#include "audio_engine/compiler/tv_builtin_headers.h"

extern const char tv_music_library_text[] =
    "#pragma once\n"
    "// The built-in music library (stand-in).\n"
    "// Tempo is MIDI tempo: bpm counts quarter notes per minute. The note values\n"
    "// WHOLE to SIXTY_FOURTH are lengths in quarter notes. The meter is set with\n"
    "// timesig(numerator, denominator).\n"
    "\n"
    "struct Stereo { float l; float r; };\n"
    "\n"
    "int step16(int step) {\n"
    "  if (step < 0) step = 0;\n"
    "  return step % 16;\n"
    "}\n"
    "\n"
    "int score_rest(int midi) {\n"
    "  if (midi <= 0) return 1;\n"
    "  return 0;\n"
    "}\n";
