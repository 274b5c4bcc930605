// The built-in headers that every Sonel program sees. There is one, "music",
// which the compiler reads in before every program; as a file (in messages
// and in the once list) it is called "music.sonel".
#pragma once

// Text of the built-in "music" library. It is defined alone in its own source
// file so that a test executable can link its own text in its place.
extern const char tv_music_library_text[];

inline constexpr int TV_BUILTIN_HEADER_COUNT = 1;

// Index of a built-in header by its name, with or without ".sonel"; -1 when none.
int tv_builtin_index(const char* name);
// Text of a built-in header by name, or null.
const char* tv_builtin_text(const char* name);
// Name (without ".sonel") and text of a header by index, or null.
const char* tv_builtin_name_at(int index);
const char* tv_builtin_text_at(int index);
