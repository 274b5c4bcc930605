// The undo history of the text controls, their context-menu entries and
// small text helpers.
#include "toolkit/controls/text_editing.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vx::ui {

void TextUndoHistory::Push(const std::wstring& text, std::size_t caret, std::size_t anchor,
                           UndoCoalesce coalesce, std::uint64_t now) {
  if (coalesce == UndoCoalesce::Yes && !undo_.empty() && now - last_push_ < kCoalesceMilliseconds) {
    last_push_ = now;
    return;
  }
  undo_.push_back({text, caret, anchor});
  if (undo_.size() > kMaxSteps) undo_.erase(undo_.begin());
  redo_.clear();
  last_push_ = now;
}

bool TextUndoHistory::Restore(std::vector<TextSnapshot>& from, std::vector<TextSnapshot>& to, std::wstring& text,
                              std::size_t& caret, std::size_t& anchor) {
  if (from.empty()) return false;
  to.push_back({std::move(text), caret, anchor});
  TextSnapshot step = std::move(from.back());
  from.pop_back();
  text = std::move(step.text);
  caret = std::min(step.caret, text.size());
  anchor = std::min(step.anchor, text.size());
  return true;
}

bool TextUndoHistory::Undo(std::wstring& text, std::size_t& caret, std::size_t& anchor) {
  if (!Restore(undo_, redo_, text, caret, anchor)) return false;
  last_push_ = 0;
  return true;
}

bool TextUndoHistory::Redo(std::wstring& text, std::size_t& caret, std::size_t& anchor) {
  if (!Restore(redo_, undo_, text, caret, anchor)) return false;
  last_push_ = 0;
  return true;
}

void TextUndoHistory::Clear() {
  undo_.clear();
  redo_.clear();
  last_push_ = 0;
}

std::size_t SaturatingAdd(std::size_t a, std::size_t b) {
  const std::size_t room = std::numeric_limits<std::size_t>::max() - a;
  return b > room ? std::numeric_limits<std::size_t>::max() : a + b;
}

std::wstring WithoutUnit(std::wstring text, wchar_t unit) {
  text.erase(std::remove(text.begin(), text.end(), unit), text.end());
  return text;
}

std::vector<MenuItem> TextContextMenuItems(const TextMenuState& state) {
  auto entry = [](std::int32_t id, const wchar_t* label, bool enabled) {
    MenuItem item(id, label);
    item.enabled = enabled;
    return item;
  };
  return {entry(kTextMenuUndo, L"Undo", state.undo),
          entry(kTextMenuRedo, L"Redo", state.redo),
          MenuItem(),
          entry(kTextMenuCut, L"Cut", state.cut),
          entry(kTextMenuCopy, L"Copy", state.copy),
          entry(kTextMenuPaste, L"Paste", state.paste),
          entry(kTextMenuDelete, L"Delete", state.erase),
          MenuItem(),
          entry(kTextMenuSelectAll, L"Select All", state.select_all)};
}

}  // namespace vx::ui
