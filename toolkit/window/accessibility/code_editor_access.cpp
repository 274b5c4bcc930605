// The code editor's automation access.
#include "toolkit/window/accessibility/code_editor_access.h"

#include "toolkit/code_editor/code_editor.h"

namespace vx::ui::automation {

namespace {

// Finds the code editor behind an Element by a dynamic cast and reads or writes it directly; null
// or another kind of element gives false, an empty string or no action. The lookup takes a const
// element and hands back a mutable editor, so one helper serves both the readers and the setter.
CodeEditor* Editor(const Element* element) {
  return const_cast<CodeEditor*>(dynamic_cast<const CodeEditor*>(element));
}

}  // namespace

bool IsCodeEditor(const Element* element) { return Editor(element) != nullptr; }

std::wstring CodeEditorText(const Element* element) {
  CodeEditor* editor = Editor(element);
  return editor ? editor->Text() : std::wstring();
}

bool IsCodeEditorReadOnly(const Element* element) {
  CodeEditor* editor = Editor(element);
  return editor && editor->readOnly != 0;
}

void SetCodeEditorText(Element* element, std::wstring text) {
  if (CodeEditor* editor = Editor(element)) editor->SetText(std::move(text), TextNotify::kSilent);
}

}  // namespace vx::ui::automation

namespace vx::ui::automation {

bool CodeEditorCaret(const Element* element, std::uint64_t* cursor, std::uint64_t* anchor) {
  const auto* editor = dynamic_cast<const CodeEditor*>(element);
  // Both outputs keep the caller's values on this path.
  if (!editor) return false;
  *cursor = editor->cursor;
  *anchor = editor->anchor;
  return true;
}

}  // namespace vx::ui::automation
