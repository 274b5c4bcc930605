// The table of built-in headers: names, and where a context finds each text.
#include "audio_engine/compiler/tv_builtin_headers.h"

#include <cstring>

#include "audio_engine/compiler/tv_compiler.h"

namespace {

// Looks up a built-in header by name or index and reads its text through a member pointer, so the
// text comes from the context passed in. tv_builtin_index yields the index the other two functions
// take, and bad input gives -1 or null.
struct BuiltinHeader {
  const char* name;
  const char* tv_compiler::*text;  // the context's field holding the text
};

const BuiltinHeader kHeaders[TV_BUILTIN_HEADER_COUNT] = {{"music", &tv_compiler::music_library}};

}  // namespace

int tv_builtin_index(const char* name) {
  if (!name) return -1;
  const std::size_t n = std::strlen(name);
  for (int i = 0; i < TV_BUILTIN_HEADER_COUNT; ++i) {
    const std::size_t m = std::strlen(kHeaders[i].name);
    if (std::strncmp(name, kHeaders[i].name, m) != 0) continue;
    // "music" and "music.sonel" match; "musical" shares the prefix but is turned down.
    if (n == m || std::strcmp(name + m, ".sonel") == 0) return i;
  }
  return -1;
}

const char* tv_builtin_name_at(int index) {
  return index >= 0 && index < TV_BUILTIN_HEADER_COUNT ? kHeaders[index].name : nullptr;
}

const char* tv_builtin_text_for(const tv_compiler* ctx, int index) {
  if (!ctx || index < 0 || index >= TV_BUILTIN_HEADER_COUNT) return nullptr;
  return ctx->*kHeaders[index].text;
}
