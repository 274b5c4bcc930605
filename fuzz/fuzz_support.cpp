// The shared helpers of the fuzz targets: failed checks and input cutting.
#include "fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>

namespace vfuzz {

void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", file, line, what);
  std::abort();
}

std::string_view Text(const std::uint8_t* data, std::size_t size) {
  // With size 0 the pointer is not used, so it may be null.
  return size == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(data), size);
}

// The parts are views into the text, which must outlive them. With the marker "@@ ", the text
// "a\n@@ b\nc" gives part 0 the body "a\n", and part 1 the head "b" and the body "c".
std::vector<Part> CutAtMarkers(std::string_view text, std::string_view marker) {
  std::vector<Part> parts(1);
  std::size_t body_start = 0;
  std::size_t line_start = 0;
  while (line_start <= text.size()) {
    const std::size_t feed = text.find('\n', line_start);
    const std::size_t line_end = feed == std::string_view::npos ? text.size() : feed;
    const std::string_view line = text.substr(line_start, line_end - line_start);
    if (line.substr(0, marker.size()) == marker) {
      // A body can end only once the next marker line is found; the last one is closed after the
      // loop.
      parts.back().body = text.substr(body_start, line_start - body_start);
      parts.push_back(Part{line.substr(marker.size()), {}});
      // A marker line without a line feed ends the text, so its body is empty.
      body_start = feed == std::string_view::npos ? text.size() : feed + 1;
    }
    if (feed == std::string_view::npos) break;
    line_start = feed + 1;
  }
  parts.back().body = text.substr(body_start);
  return parts;
}

}  // namespace vfuzz
