// Preprocessor and lexer. The preprocessor builds one combined text (the
// built-in library first, then the program with its includes spliced in,
// conditional sections dropped and directive lines emptied) and a line map
// back to the files; the lexer cuts the combined text into the context's
// token array.
#pragma once

#include <cstddef>
#include <cstdint>

struct tv_compiler;

enum tv_token_kind : std::uint32_t {
  TV_TOK_END = 0,
  TV_TOK_IDENT = 1,
  TV_TOK_INT = 2,
  TV_TOK_FLOAT = 3,
  TV_TOK_STRING = 4,
  TV_TOK_CHAR = 5,
  TV_TOK_PUNCT = 6,
};

struct tv_token {
  std::uint32_t kind;       // tv_token_kind
  const char* text;         // interned: identifier, number as written, decoded literal, punctuator; "" at the end
  std::uint32_t length;     // of the text; 0 for a character literal
  std::uint32_t int_value;  // integer numbers; the first decoded byte of a character literal
  float float_value;        // float numbers
  std::uint32_t line;       // in the combined text
  std::uint32_t column;     // 1-based byte column
  const char* file;         // the main file name (the line map gives the real file)
};

// The combined text under construction.
struct tv_strbuf {
  char* text;  // arena, NUL-terminated
  std::int32_t length;
  std::int32_t capacity;
  std::int32_t lines;  // line feeds so far; the next text lands on line lines + 1
  tv_compiler* ctx;
  std::uint32_t full;  // the text reached TV_MAX_SOURCE_SIZE; later appends are dropped
};

// Includes nest at most this deep below the main file.
inline constexpr std::int32_t TV_MAX_INCLUDE_DEPTH = 32;
// The combined text may hold at most this many bytes.
inline constexpr std::int32_t TV_MAX_SOURCE_SIZE = 64 << 20;
// The include files of one compilation may hold at most this many bytes together.
inline constexpr std::uint64_t TV_MAX_INCLUDE_TOTAL = 64u << 20;

// Built-in headers first, then the text under `name` (or "<input>"), then the
// lexer over the whole combined text. Returns 0; errors go to the context.
int tv_preprocess_and_lex(tv_compiler* ctx, const char* text, const char* name);
// Appends the preprocessed text of one file (`file` interned).
void tv_preprocess(tv_compiler* ctx, const char* text, const char* file, tv_strbuf* out);
void tv_include_builtin(tv_compiler* ctx, int header, tv_strbuf* out);
// What tv_find_include found.
inline constexpr int TV_INCLUDE_FOUND = 1;     // out_path holds the first candidate file that opens
inline constexpr int TV_INCLUDE_ABSENT = 0;    // no candidate opens
inline constexpr int TV_INCLUDE_OUTSIDE = -1;  // the name, or a link on the way, leaves the folder searched
// Looks `name` up in the including file's folder, then in the include folder.
// A name that is absolute or climbs out with ".." is refused before any
// look-up, and so is a file found whose links lead out of its folder.
int tv_find_include(tv_compiler* ctx, const char* including_file, const char* name, char* out_path,
                    std::size_t out_size);
void tv_line_map_add(tv_compiler* ctx, tv_strbuf* out, const char* file, std::uint32_t file_line);
void tv_strbuf_append(tv_strbuf* out, const char* bytes, std::int32_t count);
void tv_once_add(tv_compiler* ctx, const char* name);
bool tv_once_has(const tv_compiler* ctx, const char* name);
void tv_define_add(tv_compiler* ctx, const char* name);
bool tv_define_has(const tv_compiler* ctx, const char* name);

// Appends the tokens of a text and an end token; returns 0.
int tv_lex(tv_compiler* ctx, const char* text, const char* file);
// The same for a text that starts on the given line of the combined text.
int tv_lex_from(tv_compiler* ctx, const char* text, std::uint32_t first_line, const char* file);
void tv_push_token(tv_compiler* ctx, const tv_token* token);
bool tv_is_ident_start(int c);
bool tv_is_ident_char(int c);
