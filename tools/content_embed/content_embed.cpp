// Build tool: writes the C++ source of the compiled-in content table.
//   content_embed <content root> <output file> [namespace]
// The table holds the files under <content root>/missions in the order that
// embed_plan.h describes; the namespace defaults to tb.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/content_embed/embed_plan.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: content_embed <content root> <output file> [namespace]\n");
    return 2;
  }
  const std::string root = argv[1];
  const std::string output = argv[2];
  const std::string name_space = argc == 4 ? argv[3] : "tb";

  const tb::EmbedPlan plan = tb::PlanEmbeddedContent(root);
  for (const std::string& warning : plan.warnings) std::fprintf(stderr, "content_embed: %s\n", warning.c_str());

  std::string source;
  std::string error;
  if (!tb::MakeEmbeddedSource(root, plan.paths, name_space, source, error)) {
    std::fprintf(stderr, "content_embed: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(source.data(), static_cast<std::streamsize>(source.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "content_embed: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}
