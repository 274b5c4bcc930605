// The records the code editor exchanges with the code that configures it:
// one coloured run of a line, produced by a tokenizer callback, one entry of
// the completion list, produced by a completion provider, and one message
// shown under a span of a line.
#pragma once

#include <cstdint>
#include <string>

namespace vx::ui {

// One coloured run of an editor line. Offsets and lengths count UTF-16 units
// from the start of the line; the editor picks the run's colour by `kind`.
struct TokenRun {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  std::uint8_t kind = 0;
};

// One entry of the completion popup: the text offered, a note shown beside
// it, and the token kind that colours the entry's marker.
struct CompletionItem {
  std::wstring label;
  std::wstring detail;
  std::uint8_t kind = 0;
};

// Severities of a line annotation: an error is drawn in the error colour, a
// warning in the warning colour.
inline constexpr std::int32_t kAnnotationError = 0;
inline constexpr std::int32_t kAnnotationWarning = 1;

// A message attached to a span of one line. Line and column are 1-based and
// the length counts UTF-16 units; values below 1 count as 1 wherever the
// editor reads them.
struct LineAnnotation {
  std::int32_t line = 1;
  std::int32_t column = 1;
  std::int32_t length = 1;
  std::int32_t severity = kAnnotationError;
  std::wstring message;
};

}  // namespace vx::ui
