/*
 * Turns a position in the joined source text into a file and line, and records compile errors
 * there. The two error entry points only gather their variable arguments and hand them to
 * tv_verror, which maps the line through tv_source_position, formats the text, cuts both strings
 * to their fields and appends the record to the array in the context. The error flag is raised
 * even when the array has no room.
 */
#include <cstdio>
#include <cstring>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/compiler/tv_compiler.h"
#include "audio_engine/compiler/tv_preprocess.h"

namespace {

// Bytes of `text` kept when it is cut to at most `limit` bytes: the cut never
// leaves the first bytes of a UTF-8 sequence behind without their last byte.
std::size_t CutLength(const char* text, std::size_t limit) {
  std::size_t n = std::strlen(text);
  if (n <= limit) return n;
  n = limit;
  // Step back over continuation bytes to the lead byte of the last sequence.
  std::size_t lead = n;
  while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80 && n - lead < 3) --lead;
  if (lead > 0) {
    const auto c = static_cast<unsigned char>(text[lead - 1]);
    // With a limit of 5 and "abcd" followed by the bytes C3 A9, the last kept byte is C3, which
    // wants 2 bytes but has 1, so the cut moves back to 4.
    const std::size_t want = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (c >= 0xC0 && n - (lead - 1) < want) return lead - 1;
  }
  return n;
}

void CopyCut(char* out, std::size_t size, const char* text) {
  const std::size_t n = CutLength(text, size - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

const char* tv_source_position(const tv_compiler* ctx, std::uint32_t line, std::int32_t* file_line) {
  std::int64_t mapped = line;
  const char* file = ctx ? ctx->main_file : nullptr;
  if (ctx && ctx->line_map && ctx->line_map_count > 0) {
    // Last segment whose first line is not greater than the line.
    std::int32_t lo = 0;
    std::int32_t hi = ctx->line_map_count - 1;
    // Stays -1 for a line ahead of the first segment, which then keeps its own number and the main
    // file. The search relies on segments sorted by first_line.
    std::int32_t found = -1;
    while (lo <= hi) {
      const std::int32_t mid = lo + (hi - lo) / 2;
      if (ctx->line_map[mid].first_line <= line) {
        found = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
    if (found >= 0) {
      const tv_line_seg& seg = ctx->line_map[found];
      file = seg.file;
      mapped = static_cast<std::int64_t>(line) + seg.file_line - seg.first_line;
    }
  }
  if (file_line) *file_line = static_cast<std::int32_t>(mapped);
  return file;
}

void tv_verror(tv_compiler* ctx, std::uint32_t line, std::uint32_t column, const char* format, va_list args) {
  if (!ctx) return;
  tv_diagnostic d;
  std::int32_t file_line = 0;
  const char* file = tv_source_position(ctx, line, &file_line);
  d.line = file_line;
  d.column = column;
  CopyCut(d.file, sizeof d.file, file ? file : "");
  char message[1024];
  if (std::vsnprintf(message, sizeof message, format ? format : "", args) < 0) message[0] = '\0';
  CopyCut(d.message, sizeof d.message, message);
  ctx->error = 1;
  if (ctx->diags && ctx->diag_count < ctx->diag_capacity) ctx->diags[ctx->diag_count++] = d;
}

void tv_error_at(tv_compiler* ctx, std::uint32_t line, std::uint32_t column, const char* format, ...) {
  va_list args;
  va_start(args, format);
  tv_verror(ctx, line, column, format, args);
  va_end(args);
}

void tv_error_token(tv_compiler* ctx, const tv_token* token, const char* format, ...) {
  va_list args;
  va_start(args, format);
  tv_verror(ctx, token ? token->line : 0, token ? token->column : 0, format, args);
  va_end(args);
}
