// A code editor with no window, arranged at a known size, for the editor's
// suites. Metrics keep their defaults (cells 8 x 16 DIPs) and the theme's
// scroll bars are 12 DIPs thick.
#pragma once

#include <memory>
#include <string>

#include "toolkit/code_editor/code_editor.h"

namespace vx::ui::testing {

inline constexpr float kCell = 8.0f;
inline constexpr float kRow = 16.0f;
inline constexpr float kBar = 12.0f;

// An editor without line numbers whose text area is `columns` cells wide and
// `rows` rows high, placed at (x, y).
inline std::shared_ptr<CodeEditor> MakeEditor(const std::wstring& text, float columns = 40, float rows = 10,
                                              float x = 0, float y = 0) {
  auto editor = std::make_shared<CodeEditor>();
  editor->SetShowLineNumbers(false);
  editor->SetText(text, TextNotify::kSilent);
  editor->Arrange({x, y, columns * kCell + kBar, rows * kRow + kBar});
  return editor;
}

// Text area width in cells for a wrapped editor (no horizontal bar is kept).
inline void ArrangeWrapped(CodeEditor& editor, float columns, float rows = 10) {
  editor.SetWordWrap(true);
  editor.Arrange({0, 0, columns * kCell + kBar, rows * kRow});
}

}  // namespace vx::ui::testing
