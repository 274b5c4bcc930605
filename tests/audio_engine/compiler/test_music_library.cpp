// The compiler tests read this small library in place of the built-in one, so
// that their expectations do not move when the real library text changes.
#include "audio_engine/compiler/tv_builtin_headers.h"

extern const char tv_music_library_text[] =
    "#pragma once\n"
    "// library used by the compiler tests\n"
    "int lib_marker;\n";
