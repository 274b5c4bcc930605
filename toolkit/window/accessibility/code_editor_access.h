// The code editor as the adapters see it. Its header cannot share a
// translation unit with the text controls' headers, so the adapters reach it
// through these functions.
#pragma once

#include <cstdint>
#include <string>

namespace vx::ui {

class Element;

namespace automation {

bool IsCodeEditor(const Element* element);
// The whole text; empty for another element.
std::wstring CodeEditorText(const Element* element);
bool IsCodeEditorReadOnly(const Element* element);
// Replaces the whole text without the text-changed callback.
void SetCodeEditorText(Element* element, std::wstring text);

}  // namespace automation
}  // namespace vx::ui

namespace vx::ui::automation {

// The cursor and the selection's anchor of a code editor (UTF-16 units);
// false for another element.
bool CodeEditorCaret(const Element* element, std::uint64_t* cursor, std::uint64_t* anchor);

}  // namespace vx::ui::automation
