// Build tool: writes the C++ source of the compiled-in music tracks.
//   soundtrack_embed <content root> <output file> <namespace> <track name>...
// Each "music/<name>.sonel" that exists is embedded, in the order the names
// are given; a track whose file is not written is left out (and then reads as
// empty).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/content_embed/embed_plan.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: soundtrack_embed <content root> <output file> <namespace> <track name>...\n");
    return 2;
  }
  const std::string root = argv[1];
  const std::string output = argv[2];
  const std::string name_space = argv[3];
  std::vector<std::string> paths;
  for (int i = 4; i < argc; ++i) {
    const std::string path = std::string("music/") + argv[i] + ".sonel";
    std::error_code error;
    if (std::filesystem::is_regular_file(std::filesystem::path(root) / path, error)) paths.push_back(path);
  }
  std::string source;
  std::string error;
  if (!tb::MakeEmbeddedSource(root, paths, name_space, source, error)) {
    std::fprintf(stderr, "soundtrack_embed: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(source.data(), static_cast<std::streamsize>(source.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "soundtrack_embed: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
