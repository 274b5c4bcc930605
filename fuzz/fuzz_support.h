// Helpers shared by the fuzz targets: the libFuzzer entry point's signature,
// a check that stops the run with a message when an invariant of the code
// under test breaks, and the cutting of one input into several texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every target defines this; libFuzzer calls it, and so does the corpus
// replay in builds without libFuzzer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace vfuzz {

// Prints `what` with the place of the failed check and aborts, so that both
// libFuzzer and the replay report the input as a finding.
[[noreturn]] void Fail(const char* what, const char* file, int line);

// The whole input as a byte string.
std::string_view Text(const std::uint8_t* data, std::size_t size);

// Cuts `text` at every line that starts with `marker` (the marker line
// itself, up to its line feed, is kept as the first line of its part, so the
// rest of that line can name the part). The text before the first marker
// line is part 0 with an empty head.
struct Part {
  std::string_view head;  // the marker line after the marker, without the line feed
  std::string_view body;  // the lines up to the next marker line
};
std::vector<Part> CutAtMarkers(std::string_view text, std::string_view marker);

}  // namespace vfuzz

#define VFUZZ_CHECK(condition)                                   \
  do {                                                           \
    if (!(condition)) ::vfuzz::Fail(#condition, __FILE__, __LINE__); \
  } while (false)
