#include "tests/audio_engine/compiler/compiler_support.h"

#include <cstdlib>
#include <fstream>

namespace tvtest {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tv_compiler_XXXXXX").string();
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
