// The prelude: the built-in headers preprocessed, lexed and parsed once per
// process, so that a compilation starts from their finished tokens and
// declarations instead of reading them in again. A context made with
// tv_compiler_new_with_prelude holds, once tv_preprocess_and_lex has run,
// exactly what it would hold had it read the headers itself: the same
// interned names, once list, defines, line map, combined text and tokens; and
// once tv_parse_with_prelude has run, the same tables and syntax trees as
// after tv_parse.
#pragma once

#include <cstdint>

struct tv_compiler;
struct tv_diagnostic;
struct tv_strbuf;

// As tv_compiler_new, for a compilation whose built-in headers are the
// built-in texts: the context starts with the prelude's interned names and
// reads the headers from the prelude. When the prelude cannot be built (no
// memory), the context is an ordinary one that reads them itself.
tv_compiler* tv_compiler_new_with_prelude(std::int32_t pin_count, tv_diagnostic* diagnostics, int capacity,
                                          const char* name, const char* include_dir);

// For a context with a prelude: copies the prelude's preprocessing state into
// the context and `out` (empty so far), and its tokens, with `file` as their
// file, into the token array; returns true. Returns false, changing nothing,
// for a context without a prelude.
bool tv_prelude_restore(tv_compiler* ctx, const char* file, tv_strbuf* out);

// For a context with a prelude, after tv_preprocess_and_lex, when the program
// is not an IC model: copies the headers' parsed declarations (struct and
// function tables, syntax trees, types, declaration order) into the context
// and puts the cursor after the headers' tokens; returns true (with "out of
// memory" reported when the copy failed). Returns false, changing nothing,
// for any other context.
bool tv_prelude_restore_parse(tv_compiler* ctx);

// tv_parse for a context made with or without the prelude: the headers'
// declarations come from the prelude where tv_prelude_restore_parse allows,
// and the parse goes on from there. Returns the error flag.
int tv_parse_with_prelude(tv_compiler* ctx);

// Whether `p` points into the prelude's parsed declarations (its context
// record or the arena bytes its parse took), which no compilation may keep a
// reference to: the checker writes into what it is given.
bool tv_prelude_holds(const void* p);
