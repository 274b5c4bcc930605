/*
 * Runs program text through the compiler's stages in order, stopping at the first one that fails,
 * and ties a temporary folder's life to a TempDir object.
 */
#include "tests/audio_engine/compiler/compiler_support.h"

#include <cstdlib>
#include <fstream>

#include "audio_engine/compiler/tv_check.h"
#include "audio_engine/compiler/tv_parse.h"
#include "audio_engine/compiler/tv_preprocess.h"

namespace tvtest {

bool RunParser(Context& ctx, const std::string& text, const char* name) {
  tv_preprocess_and_lex(ctx.get(), text.c_str(), name);
  // Lexing is judged by the context's error flag; the parser and the checker signal success by
  // returning 0.
  if (ctx->error) return false;
  return tv_parse(ctx.get()) == 0;
}

bool RunFrontEnd(Context& ctx, const std::string& text, const char* name) {
  if (!RunParser(ctx, text, name)) return false;
  return tv_check(ctx.get()) == 0;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tv_compiler_XXXXXX").string();
  // mkdtemp fills in the X characters in place, so it needs a writable buffer. On failure path_
  // stays empty and the destructor removes nothing.
  const char* made = mkdtemp(pattern.data());
  path_ = made ? std::filesystem::path(made) : std::filesystem::path();
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& relative, const std::string& text) const {
  const std::filesystem::path p = path_ / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
  return p.string();
}

}  // namespace tvtest
