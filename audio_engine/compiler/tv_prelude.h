// The prelude: the built-in headers preprocessed and lexed once per process,
// so that a compilation starts from their finished tokens instead of reading
// them in again. A context made with tv_compiler_new_with_prelude holds, once
// tv_preprocess_and_lex has run, exactly what it would hold had it read the
// headers itself: the same interned names, once list, defines, line map,
// combined text and tokens.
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
