// Fuzz target of the Sonel assembler: the file name's ending makes the
// compiler read the input as assembly; a program that assembles is rendered
// for a few blocks.
#include "fuzz/fuzz_support.h"
#include "fuzz/sonel_render.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vfuzz::CompileAndRender(data, size, "fuzz.sonas");
  return 0;
}
