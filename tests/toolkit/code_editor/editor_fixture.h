// A code editor with no window, arranged at a known size, for the editor's
// suites. Metrics keep their defaults (cells 8 x 16 DIPs) and the theme's
// scroll bars are 12 DIPs thick. Also a host that gives the editor the
// keyboard focus, key events, and the game's configuration of the editor.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/ole.h"
#include "toolkit/code_editor/code_editor.h"
#include "toolkit/element/element_links.h"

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

// A window stand-in that only keeps the focused element.
class FocusHost : public ElementHostLink {
 public:
  void RequestRepaint() override {}
  void SetFocusedElement(Element* element) override { focused_ = element; }
  Element* FocusedElement() const override { return focused_; }
  void ShowPopupMenu(Point, std::vector<MenuItem>, std::function<void(int)>, std::uint8_t, const Rect&) override {}
  void SetMenuChecked(std::int32_t, bool) override {}
  void SetMenuEnabled(std::int32_t, bool) override {}
  void Announce(std::wstring) override {}
  void BeginDrag(DragPayload, ChipPainter) override {}
  Renderer* HostRenderer() override { return nullptr; }

 private:
  Element* focused_ = nullptr;
};

// The game's settings: ";" comments, "[" "]", tab width 8 with spaces, no
// pairs, no zoom keys.
inline void UseGameSettings(CodeEditor& editor) {
  editor.SetLineCommentPrefix(L";");
  editor.SetBracketPairs(L"[", L"]");
  editor.SetTabWidth(8);
  editor.insertSpaces = 1;
  editor.autoClosePairs = 0;
  editor.zoomShortcuts = 0;
}

inline KeyEvent Key(std::uint32_t virtualKey, std::uint32_t modifiers = 0) {
  return {.virtual_key = virtualKey, .character = 0, .modifiers = modifiers};
}

inline KeyEvent Char(wchar_t character) { return {.virtual_key = 0, .character = character, .modifiers = 0}; }

// A pointer event at a position in window DIPs.
inline PointerEvent Pointer(Point position, std::uint32_t button = 1, std::uint32_t clicks = 1,
                            std::uint32_t modifiers = 0) {
  PointerEvent event;
  event.position = position;
  event.local_position = position;
  event.button = button;
  event.click_count = clicks;
  event.modifiers = modifiers;
  return event;
}

// Types each unit of the text as a character.
inline void Type(CodeEditor& editor, std::wstring_view typed) {
  for (wchar_t c : typed) editor.OnChar(Char(c));
}

// The process's clipboard keeps its last block until emptied: tests that copy
// or paste leave it empty.
inline void EmptyTheClipboard() {
  if (win32::OpenClipboard(nullptr)) {
    win32::EmptyClipboard();
    win32::CloseClipboard();
  }
}

}  // namespace vx::ui::testing
