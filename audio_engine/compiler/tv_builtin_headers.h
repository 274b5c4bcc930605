// The built-in headers that every Sonel program sees. There is one, "music",
// which the compiler reads in before every program; as a file (in messages
// and in the once list) it is called "music.sonel".
#pragma once

struct tv_compiler;

// Text of the built-in "music" library (tv_music_library.cpp). A compiler
// context reads it through its music_library field, which starts out here.
extern const char tv_music_library_text[];

inline constexpr int TV_BUILTIN_HEADER_COUNT = 1;

// Index of a built-in header by its name, with or without ".sonel"; -1 when none.
int tv_builtin_index(const char* name);
// Name (without ".sonel") of a header by index, or null.
const char* tv_builtin_name_at(int index);
// Text of a header by index as this context reads it, or null.
const char* tv_builtin_text_for(const tv_compiler* ctx, int index);
