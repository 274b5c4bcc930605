// The Sonel compiler's entry points: one program text in, one tv_program or a
// list of diagnostics out. Every diagnostic is an error; the compiler words
// them as short phrases and goes on after an error where it can.
#pragma once

#include <cstdint>

struct tv_program;

// One message of a compilation, written into the caller's array.
struct tv_diagnostic {
  std::int32_t line;     // line in the file named next
  std::uint32_t column;  // 1-based byte column
  char file[256];        // NUL-terminated, at most 255 bytes
  char message[384];     // NUL-terminated, cut at 383 bytes
};

// Compiles a Sonel program (or a Sonel assembly text) into *out_program.
// text: NUL-terminated, null read as empty. name: file name for messages and
// the include search, null for "<input>". include_dir: searched after the
// including file's own folder, or null. diagnostics: the caller's array of
// `capacity` records (may be null; a negative capacity counts as 0).
// Returns 0 on success (the caller frees the program with tv_program_free) or
// 1 on failure (nothing is stored in *out_program). *out_count receives the
// number of stored diagnostics; it is left alone only when the compiler's
// context itself cannot be allocated.
int tv_compile(const char* text, const char* name, const char* include_dir, tv_program** out_program,
               tv_diagnostic* diagnostics, int capacity, int* out_count);

// The driver behind tv_compile and the IC wrapper: pin_count is 0 for an
// ordinary program; user_line_limit is the last line of the main file that
// belongs to the IC author.
int tv_compile_ex(std::int32_t pin_count, std::int32_t user_line_limit, const char* text, const char* name,
                  const char* include_dir, tv_program** out_program, tv_diagnostic* diagnostics, int capacity,
                  int* out_count);

// True when the text opens as Sonel assembly rather than Sonel source.
bool tv_is_assembly(const char* text);
