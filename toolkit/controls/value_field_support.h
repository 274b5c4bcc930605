// What the numeric field and the timecode field share: the framed box they
// paint, the callback call that survives an owner reassigning the callback,
// opening and closing the in-place editor, and the release of the editor's
// links back to its field.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace vx::ui {

class Element;
class Renderer;
class TextBox;

// Calls a copy of the callback (an owner may replace it from inside); an
// empty one is skipped.
template <typename... Args, typename... Values>
void InvokeCallback(const std::function<void(Args...)>& callback, Values&&... values) {
  if (!callback) return;
  std::function<void(Args...)> copy = callback;
  copy(std::forward<Values>(values)...);
}

// The field's frame over its bounds: chrome kind 4 with the state bits of
// disabled, hovered, focus shown and active; fill 112 disabled, 80 active,
// 64 hovered, else 96; stroke 176 disabled, 160 with the focus shown, 352
// hovered, else 144; stroke width 1576 with the focus shown, else 1572;
// corner radius 1648; raised while enabled and not active.
void PaintValueFieldFrame(Renderer& renderer, Element& field, bool active);

// Opens in-place editing: the text in the editor, all of it selected; the
// editor shown and focused; the field's layout and paint invalidated.
void OpenFieldEditor(Element& field, TextBox& editor, std::wstring text);
// Hides the editor, focuses the field when asked and invalidates it.
void CloseFieldEditor(Element& field, TextBox& editor, bool refocus);

// Drops the submit, escape and focus-lost callbacks that point at a field
// being destroyed: the editor may outlive it in another owner's hands.
void DetachEditorCallbacks(TextBox& editor);

}  // namespace vx::ui
