// The two records the code editor exchanges with the code that configures it:
// one coloured run of a line, produced by a tokenizer callback, and one entry
// of the completion list, produced by a completion provider.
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

}  // namespace vx::ui
