#include "audio_engine/compiler/tv_preprocess.h"

#include <cstdio>
#include <cstring>

#include "audio_engine/compiler/tv_builtin_headers.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_prelude.h"

namespace {

constexpr std::size_t kMaxDirectiveWord = 31;
constexpr std::size_t kMaxDefineName = 63;
constexpr std::size_t kMaxIncludeName = 255;
constexpr std::size_t kMaxBaseDir = 511;
constexpr std::size_t kMaxNameWithExt = 511;
constexpr std::size_t kMaxJoinedPath = 1023;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool EndsWithLineFeed(const tv_strbuf* out) { return out->length > 0 && out->text[out->length - 1] == '\n'; }

void EnsureLineFeed(tv_strbuf* out) {
  if (out->length > 0 && !EndsWithLineFeed(out)) tv_strbuf_append(out, "\n", 1);
}

// Membership in a list of interned names: by pointer, then by text.
bool ListHas(const char* const* list, std::int32_t count, const char* name) {
  if (!list || !name) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    if (list[i] == name || (list[i] && std::strcmp(list[i], name) == 0)) return true;
  }
  return false;
}

// The NAME argument of #ifdef, #ifndef and #define: a run of letters, digits
// and underscores, of which 63 characters are kept.
const char* ReadDefineName(tv_compiler* ctx, const char* p, const char* end) {
  const char* start = p;
  while (p < end && IsNameChar(*p)) ++p;
  std::size_t n = static_cast<std::size_t>(p - start);
  if (n > kMaxDefineName) n = kMaxDefineName;
  return tv_intern_len(ctx, start, static_cast<std::int32_t>(n));
}

// Whether an include name stays inside the folder it is looked up in: not
// absolute, and no ".." segment climbs above the folder. '\\' separates
// segments as '/' does, as everywhere in the include search.
bool StaysInside(const char* name) {
  if (*name == '/' || *name == '\\') return false;
  std::int32_t depth = 0;
  const char* segment = name;
  for (const char* p = name;; ++p) {
    if (*p != '\0' && *p != '/' && *p != '\\') continue;
    const auto n = static_cast<std::size_t>(p - segment);
    if (n == 2 && segment[0] == '.' && segment[1] == '.') {
      if (--depth < 0) return false;
    } else if (n > 0 && !(n == 1 && segment[0] == '.')) {
      ++depth;
    }
    if (*p == '\0') return true;
    segment = p + 1;
  }
}

// The state of one file being preprocessed: conditionals belong to one file.
struct FileState {
  const char* file;
  std::uint32_t line;  // current line in this file
  bool active;
  std::int32_t skip_depth;
};

// An #include with its argument at [p, end); reported at the directive's
// combined line, column 1.
void Include(tv_compiler* ctx, FileState* st, const char* p, const char* end, tv_strbuf* out, std::uint32_t at_line) {
  while (p < end && IsBlank(*p)) ++p;
  char name[kMaxIncludeName + 1];
  std::size_t n = 0;
  bool cut = false;
  bool has_name = false;
  if (p < end && (*p == '"' || *p == '<')) {
    has_name = true;
    const char close = *p == '"' ? '"' : '>';
    ++p;
    while (p < end && *p != close) {
      if (n < kMaxIncludeName) {
        name[n++] = *p;
      } else {
        cut = true;
      }
      ++p;
    }
  }
  name[n] = '\0';

  const int builtin = n > 0 ? tv_builtin_index(name) : -1;
  if (builtin >= 0 && !cut) {
    tv_include_builtin(ctx, builtin, out);
  } else if (ctx->ic_pin_count != 0) {
    tv_error_at(ctx, at_line, 1, "IC programs cannot include external files");
    return;
  } else if (!has_name || n == 0) {
    tv_error_at(ctx, at_line, 1, "#include expects \"name\"");
    return;
  } else if (ctx->include_depth >= TV_MAX_INCLUDE_DEPTH) {
    tv_error_at(ctx, at_line, 1, "includes nested too deeply");
    return;
  } else {
    char path[kMaxJoinedPath + 1];
    // A name longer than its limit was cut: it names no file.
    const int search = cut ? TV_INCLUDE_ABSENT : tv_find_include(ctx, st->file, name, path, sizeof path);
    if (search == TV_INCLUDE_OUTSIDE) {
      tv_error_at(ctx, at_line, 1, "include \"%s\" leaves its folder", name);
      return;
    }
    if (search != TV_INCLUDE_FOUND) {
      tv_error_at(ctx, at_line, 1, "cannot find include \"%s\"", name);
      return;
    }
    const char* found = tv_intern(ctx, path);
    if (!found || tv_once_has(ctx, found)) return;
    // Every file read stays in the arena until the compilation ends, so the
    // bytes read for all includes together are bounded as well.
    std::size_t size = 0;
    const char* text = ctx->include_bytes < TV_MAX_INCLUDE_TOTAL ? tv_read_file(ctx, path, &size) : nullptr;
    ctx->include_bytes += size;
    if (!text || ctx->include_bytes > TV_MAX_INCLUDE_TOTAL) {
      tv_error_at(ctx, at_line, 1, "could not read include \"%s\"", path);
      return;
    }
    ++ctx->include_depth;
    tv_preprocess(ctx, text, found, out);
    --ctx->include_depth;
    EnsureLineFeed(out);
  }
  // The lines after the directive keep their own numbers.
  tv_line_map_add(ctx, out, st->file, st->line);
}

// One directive line, [p, end) after the '#' (a final carriage return is not
// part of it).
void Directive(tv_compiler* ctx, FileState* st, const char* p, const char* end, tv_strbuf* out) {
  const auto at_line = static_cast<std::uint32_t>(out->lines + 1);
  while (p < end && IsBlank(*p)) ++p;
  char word[kMaxDirectiveWord + 1];
  std::size_t n = 0;
  // The word ends at a blank or a carriage return as well as at the end of the line.
  while (p < end && !IsBlank(*p) && *p != '\r') {
    if (n < kMaxDirectiveWord) {
      char c = *p;
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      word[n++] = c;
    }
    ++p;
  }
  word[n] = '\0';
  while (p < end && IsBlank(*p)) ++p;

  if (std::strcmp(word, "ifdef") == 0 || std::strcmp(word, "ifndef") == 0) {
    if (st->active) {
      const bool defined = tv_define_has(ctx, ReadDefineName(ctx, p, end));
      st->active = word[2] == 'd' ? defined : !defined;
      if (!st->active) st->skip_depth = 1;
    } else {
      ++st->skip_depth;
    }
  } else if (std::strcmp(word, "endif") == 0) {
    if (st->skip_depth > 0 && --st->skip_depth == 0) st->active = true;
  } else if (!st->active) {
    return;
  } else if (std::strcmp(word, "define") == 0) {
    const char* name = ReadDefineName(ctx, p, end);
    if (name && *name) tv_define_add(ctx, name);
  } else if (std::strcmp(word, "pragma") == 0) {
    if (end - p >= 4 && std::memcmp(p, "once", 4) == 0) tv_once_add(ctx, st->file);
  } else if (std::strcmp(word, "include") == 0) {
    Include(ctx, st, p, end, out, at_line);
  }
  // Any other word (#if, #else, #undef, a misspelling) drops the line and nothing more.
}

}  // namespace

void tv_strbuf_append(tv_strbuf* out, const char* bytes, std::int32_t count) {
  if (!out || !bytes) return;
  tv_compiler* ctx = out->ctx;
  const std::size_t n = count < 0 ? std::strlen(bytes) : static_cast<std::size_t>(count);
  if (out->full || n > static_cast<std::size_t>(TV_MAX_SOURCE_SIZE - out->length)) {
    // Reported once; the text stops growing at its limit.
    if (!out->full) {
      out->full = 1;
      tv_error_at(ctx, static_cast<std::uint32_t>(out->lines + 1), 1, "source text is too large");
    }
    return;
  }
  const std::int64_t need = static_cast<std::int64_t>(out->length) + static_cast<std::int64_t>(n) + 1;
  if (!out->text || need > out->capacity) {
    std::int64_t capacity = out->capacity > 0 ? out->capacity : 4096;
    while (capacity < need) capacity *= 2;
    auto* grown = static_cast<char*>(tv_arena_alloc(ctx, static_cast<std::size_t>(capacity)));
    if (!grown) return;
    if (out->text && out->length > 0) std::memcpy(grown, out->text, static_cast<std::size_t>(out->length));
    out->text = grown;
    out->capacity = static_cast<std::int32_t>(capacity);
  }
  std::memcpy(out->text + out->length, bytes, n);
  for (std::size_t i = 0; i < n; ++i) {
    if (bytes[i] == '\n') ++out->lines;
  }
  out->length += static_cast<std::int32_t>(n);
  out->text[out->length] = '\0';
}

void tv_line_map_add(tv_compiler* ctx, tv_strbuf* out, const char* file, std::uint32_t file_line) {
  if (!ctx || !out) return;
  const auto first = static_cast<std::uint32_t>(out->lines + 1);
  if (ctx->line_map_count > 0 && ctx->line_map[ctx->line_map_count - 1].first_line == first) {
    ctx->line_map[ctx->line_map_count - 1].file = file;
    ctx->line_map[ctx->line_map_count - 1].file_line = file_line;
    return;
  }
  if (ctx->line_map_count >= ctx->line_map_capacity) {
    const std::int32_t capacity = ctx->line_map_capacity > 0 ? ctx->line_map_capacity * 2 : 64;
    auto* grown =
        static_cast<tv_line_seg*>(tv_arena_alloc(ctx, sizeof(tv_line_seg) * static_cast<std::size_t>(capacity)));
    if (!grown) return;
    if (ctx->line_map_count > 0) {
      std::memcpy(grown, ctx->line_map, sizeof(tv_line_seg) * static_cast<std::size_t>(ctx->line_map_count));
    }
    ctx->line_map = grown;
    ctx->line_map_capacity = capacity;
  }
  ctx->line_map[ctx->line_map_count++] = tv_line_seg{first, file, file_line};
}

void tv_once_add(tv_compiler* ctx, const char* name) {
  if (!ctx || !name || ctx->once_count >= TV_MAX_ONCE) return;
  if (!ctx->once) {
    ctx->once = static_cast<const char**>(tv_arena_alloc(ctx, sizeof(const char*) * TV_MAX_ONCE));
    if (!ctx->once) return;
  }
  ctx->once[ctx->once_count++] = name;
}

bool tv_once_has(const tv_compiler* ctx, const char* name) { return ctx && ListHas(ctx->once, ctx->once_count, name); }

void tv_define_add(tv_compiler* ctx, const char* name) {
  if (!ctx || !name || ctx->define_count >= TV_MAX_DEFINES) return;
  ctx->defines[ctx->define_count++] = name;
}

bool tv_define_has(const tv_compiler* ctx, const char* name) {
  return ctx && ListHas(ctx->defines, ctx->define_count, name);
}

void tv_preprocess(tv_compiler* ctx, const char* text, const char* file, tv_strbuf* out) {
  if (!ctx || !out) return;
  if (!text) text = "";
  FileState st{file, 1, true, 0};
  tv_line_map_add(ctx, out, file, 1);
  const char* p = text;
  const char* const text_end = text + std::strlen(text);
  while (p < text_end) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(text_end - p)));
    const bool has_lf = eol != nullptr;
    if (!eol) eol = text_end;
    const char* q = p;
    while (q < eol && IsBlank(*q)) ++q;
    if (q < eol && *q == '#') {
      // A directive line ending in CR LF reads like one ending in LF.
      const char* end = eol;
      if (end > q && end[-1] == '\r') --end;
      Directive(ctx, &st, q + 1, end, out);
    } else if (st.active) {
      tv_strbuf_append(out, p, static_cast<std::int32_t>(eol - p));
    }
    if (has_lf) {
      tv_strbuf_append(out, "\n", 1);
      ++st.line;
      p = eol + 1;
    } else {
      p = eol;
    }
  }
}

void tv_include_builtin(tv_compiler* ctx, int header, tv_strbuf* out) {
  const char* name = tv_builtin_name_at(header);
  if (!ctx || !name) return;
  char file[64];
  const int n = std::snprintf(file, sizeof file, "%s.sonel", name);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof file) return;
  const char* interned = tv_intern(ctx, file);
  if (!interned || tv_once_has(ctx, interned)) return;
  tv_once_add(ctx, interned);
  tv_preprocess(ctx, tv_builtin_text_for(ctx, header), interned, out);
  EnsureLineFeed(out);
}

int tv_find_include(tv_compiler* ctx, const char* including_file, const char* name, char* out_path,
                    std::size_t out_size) {
  if (!ctx || !name || !out_path || out_size == 0) return TV_INCLUDE_ABSENT;
  // Program text names the file: it may look only inside the folders searched.
  if (!StaysInside(name)) return TV_INCLUDE_OUTSIDE;
  char base[kMaxBaseDir + 1];
  bool base_ok = true;
  if (!including_file) {
    base[0] = '\0';
  } else {
    base_ok = tv_dirname(including_file, base, sizeof base);
  }
  const char* last_sep = nullptr;
  for (const char* p = name; *p; ++p) {
    if (*p == '/' || *p == '\\') last_sep = p;
  }
  const bool has_ext = std::strchr(last_sep ? last_sep : name, '.') != nullptr;
  const bool use_dir = ctx->include_dir && *ctx->include_dir;

  char with_ext[kMaxNameWithExt + 1];
  char candidate[kMaxJoinedPath + 1];
  const char* const exts[] = {nullptr, ".sonel", ".sonas"};
  for (const char* ext : exts) {
    const char* leaf = name;
    if (ext) {
      if (has_ext) break;
      const int n = std::snprintf(with_ext, sizeof with_ext, "%s%s", name, ext);
      if (n < 0 || static_cast<std::size_t>(n) >= sizeof with_ext) continue;  // cut: names no file
      leaf = with_ext;
    }
    for (int where = 0; where < 2; ++where) {
      if (where == 0 && !base_ok) continue;
      if (where == 1 && !use_dir) continue;
      const char* folder = where == 0 ? base : ctx->include_dir;
      if (!tv_path_join(candidate, sizeof candidate, folder, leaf)) continue;
      if (!tv_file_exists(candidate)) continue;
      // The file opens through links: one that leads out of the folder is refused.
      if (!tv_path_inside(folder, candidate)) return TV_INCLUDE_OUTSIDE;
      const std::size_t n = std::strlen(candidate);
      if (n >= out_size) continue;
      std::memcpy(out_path, candidate, n + 1);
      return TV_INCLUDE_FOUND;
    }
  }
  return TV_INCLUDE_ABSENT;
}

int tv_preprocess_and_lex(tv_compiler* ctx, const char* text, const char* name) {
  if (!ctx) return 0;
  tv_strbuf out{};
  out.ctx = ctx;
  const char* file = tv_intern(ctx, name ? name : "<input>");
  // The prelude's headers come with their tokens: only the text after them
  // (which starts a line) is lexed here.
  std::int32_t lexed = 0;
  std::uint32_t first_line = 1;
  if (tv_prelude_restore(ctx, file, &out)) {
    lexed = out.length;
    first_line = static_cast<std::uint32_t>(out.lines + 1);
  } else {
    for (int i = 0; i < TV_BUILTIN_HEADER_COUNT; ++i) tv_include_builtin(ctx, i, &out);
  }
  tv_preprocess(ctx, text, file, &out);
  ctx->main_file = file;
  tv_lex_from(ctx, out.text ? out.text + lexed : "", first_line, file);
  return 0;
}
