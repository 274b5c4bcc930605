// Helpers of the vi-mode suites: a headless editor with vi mode on, and key
// sequences written as text ("\x1b" Escape, "\r" Enter, "\b" Backspace,
// "\t" Tab) fed one unit at a time to HandleViInput. Keys without a
// character are written as U+E001..U+E010, which stand for the codes
// 0x110001..0x110010 (U+E00D Increment, U+E00F DeleteWordBack, ...).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tests/toolkit/code_editor/editor_fixture.h"

namespace vx::ui::testing {

// An editor holding `text` with vi mode on and the cursor at `cursor`.
inline std::shared_ptr<CodeEditor> MakeViEditor(const std::wstring& text, std::uint64_t cursor = 0) {
  auto editor = MakeEditor(text);
  editor->SetViMode(true);
  editor->cursor = editor->anchor = cursor;
  return editor;
}

// The key code a unit of a key sequence stands for.
inline std::uint32_t KeyOf(wchar_t unit) {
  auto code = static_cast<std::uint32_t>(unit);
  return code > 0xE000 && code <= 0xE010 ? code - 0xE000 + 0x110000 : code;
}

// Feeds every unit of `keys` to HandleViInput; Enter is "\r" (13).
inline void TypeVi(CodeEditor& editor, std::wstring_view keys) {
  for (wchar_t unit : keys) editor.HandleViInput(KeyOf(unit));
}

inline CodeEditor::ViMode ModeOf(const CodeEditor& editor) {
  return static_cast<CodeEditor::ViMode>(editor.viState.mode);
}

}  // namespace vx::ui::testing
