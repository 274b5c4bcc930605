// What the Sonel fuzz targets share: compiling an input under a file name
// (whose ending chooses Sonel source or Sonel assembly) and, when it
// compiles, rendering a few blocks of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vfuzz {

// Compiles the input as `name` with no include folder; a program that
// compiles is rendered for a few blocks; an instance that fails must say why.
// Builds what every instance borrows from the process (the instruments), so
// that no input is charged with it; libFuzzer's initialisation calls it.
void WarmUp();

void CompileAndRender(const std::uint8_t* data, std::size_t size, const char* name);

}  // namespace vfuzz
