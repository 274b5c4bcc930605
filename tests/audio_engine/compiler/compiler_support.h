// Helpers of the compiler tests: a context with its own diagnostic array, and
// temporary folders for include files.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "audio_engine/compiler/tv_compile.h"
#include "audio_engine/compiler/tv_compiler.h"

namespace tvtest {

// The small music library the compiler tests read in place of the built-in one.
extern const char kTestMusicLibrary[];

// One compiler context, freed with the test; it reads kTestMusicLibrary.
class Context {
 public:
  explicit Context(const char* name = nullptr, const char* include_dir = nullptr, int capacity = 64,
                   std::int32_t pin_count = 0)
      : diags_(static_cast<std::size_t>(capacity > 0 ? capacity : 1)),
        ctx_(tv_compiler_new(pin_count, diags_.data(), capacity, name, include_dir)) {
    if (ctx_) ctx_->music_library = kTestMusicLibrary;
  }
  ~Context() { tv_compiler_free(ctx_); }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  tv_compiler* get() const { return ctx_; }
  tv_compiler* operator->() const { return ctx_; }

  // The stored messages, each as "file:line:column: message".
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < ctx_->diag_count; ++i) {
      const tv_diagnostic& d = diags_[static_cast<std::size_t>(i)];
      out.push_back(std::string(d.file) + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " +
                    d.message);
    }
    return out;
  }

 private:
  std::vector<tv_diagnostic> diags_;
  tv_compiler* ctx_;
};

// Runs the front end as the driver does: preprocessing and lexing, then the
// parser and the checker, each only while no error has been reported.
// Returns true when the program came through clean.
bool RunFrontEnd(Context& ctx, const std::string& text, const char* name = nullptr);
// The same, stopping after the parser.
bool RunParser(Context& ctx, const std::string& text, const char* name = nullptr);

// A fresh folder under the system's temporary folder, removed with the test.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string Path(const std::string& relative) const { return (path_ / relative).string(); }
  // Writes a file (creating its folders) and returns its path.
  std::string Write(const std::string& relative, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tvtest
