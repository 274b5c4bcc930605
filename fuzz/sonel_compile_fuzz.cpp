// Fuzz target of the Sonel compiler: the input is compiled as Sonel source
// (or as assembly, when it opens like assembly), and a program that compiles
// is rendered for a few blocks.
#include "fuzz/fuzz_support.h"
#include "fuzz/sonel_render.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vfuzz::CompileAndRender(data, size, "fuzz.sonel");
  return 0;
}
