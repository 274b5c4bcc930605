// Small pieces that the vi mode's source files share: the fixed bracket
// pairs of motions, objects and Insert mode, and the record of a plain key.
// Private to the code editor's folder.
#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/code_editor/code_editor.h"

namespace vx::ui::vi_detail {

// Opening and closing brackets at the same position form a pair; these are
// fixed, whatever bracket characters the editor is configured with.
inline constexpr std::wstring_view kOpenPairs = L"([{";
inline constexpr std::wstring_view kClosePairs = L")]}";

// A recording entry for a key (no text change).
inline CodeEditor::ViKeyRecord KeyRecord(std::uint32_t key) {
  CodeEditor::ViKeyRecord record;
  record.key = key;
  return record;
}

// Keys that can become text: U+0020..U+10FFFF (their low 16 bits are used).
inline bool IsPrintableKey(std::uint32_t key) { return key >= 0x20 && key <= 0x10FFFF; }

}  // namespace vx::ui::vi_detail
