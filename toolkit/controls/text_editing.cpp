// The undo history of the text controls, their context-menu entries and
// small text helpers.
#include "toolkit/controls/text_editing.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>

#include "toolkit/foundation/platform_services/clipboard_text.h"

namespace vx::ui {

// Undo history, context menu and input-method composition for text controls. Push stores the state
// before an edit; Undo and Redo both use Restore, which trades the caller's state for the top of
// one stack and puts the old state on the other. The menu code turns facts about a control into
// enabled entries and sends the chosen id back to it. A composition keeps the range captured when
// it began and derives the displayed text from it, leaving the committed text alone.
void TextUndoHistory::Push(const std::wstring& text, std::size_t caret, std::size_t anchor,
                           UndoCoalesce coalesce, std::uint64_t now) {
  // A last push of 0 is none (reset by a caret move, select all or a
  // restore), so a clock that reads below 700 cannot fold into it.
  if (coalesce == UndoCoalesce::kJoinTyping && !undo_.empty() && last_push_ != 0 &&
      now - last_push_ < kCoalesceMilliseconds) {
    // Refreshing the time makes the window slide: pushes at 1000, 1500 and 2100 make one step,
    // holding the state from 1000. Redo needs no clearing here, because it is already empty
    // whenever the last push time is nonzero. A clock that runs backwards wraps the unsigned
    // difference to a huge value and starts a new step.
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
  // This test comes before the move below, so a failed restore leaves the caller's text intact.
  if (from.empty()) return false;
  to.push_back({std::move(text), caret, anchor});
  TextSnapshot step = std::move(from.back());
  from.pop_back();
  text = std::move(step.text);
  // The clamp uses the size of the restored text, so it must follow the assignment.
  caret = std::min(step.caret, text.size());
  anchor = std::min(step.anchor, text.size());
  return true;
}

bool TextUndoHistory::Undo(std::wstring& text, std::size_t& caret, std::size_t& anchor) {
  if (!Restore(undo_, redo_, text, caret, anchor)) return false;
  // Otherwise typing right after an undo could fold into an older step, recording no snapshot and
  // leaving stale redo entries.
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
  // Comparing with the remaining room avoids performing an addition that could wrap.
  const std::size_t room = std::numeric_limits<std::size_t>::max() - a;
  return b > room ? std::numeric_limits<std::size_t>::max() : a + b;
}

std::wstring WithoutUnit(std::wstring text, wchar_t unit) {
  text.erase(std::remove(text.begin(), text.end(), unit), text.end());
  return text;
}

std::vector<MenuItem> TextContextMenuItems(const TextMenuState& state) {
  // The id, not the position, decides which command runs, so a label must keep its id if entries
  // are reordered.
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

bool ShowTextContextMenu(Element& control, Point point, const TextMenuFacts& facts, TextMenuRunner run) {
  TextMenuState state;
  state.undo = !facts.read_only && facts.can_undo;
  state.redo = !facts.read_only && facts.can_redo;
  state.cut = !facts.read_only && facts.has_selection;
  state.copy = facts.has_selection;
  // For a read-only control the clipboard is not queried at all.
  state.paste = !facts.read_only && platform::GetClipboardText().has_value();
  state.erase = !facts.read_only && facts.has_selection;
  state.select_all = facts.can_select_more;
  std::weak_ptr<Element> weak = control.weak_from_this();
  return control.ShowPopupMenu(point, TextContextMenuItems(state),
                               [weak, run](int id) {
                                 // The locked pointer also keeps the control alive while the
                                 // command runs.
                                 if (auto self = weak.lock()) run(*self, id);
                               },
                               0, Rect{});
}

void TextComposition::Update(std::wstring_view composed, std::uint64_t target_cursor, std::uint64_t target_length,
                             std::size_t selection_start, std::size_t selection_end) {
  // The selection is captured only when no text is pending; later updates ignore it. An update
  // with empty text ends the composition, so the next one captures afresh.
  if (text.empty()) {
    start = selection_start;
    end = selection_end;
  }
  text = std::wstring(composed);
  cursor = static_cast<std::size_t>(std::min<std::uint64_t>(target_cursor, text.size()));
  // Limiting the length to what follows the cursor keeps the clause inside the text: with 5 units,
  // cursor 3 and length 10 give a target of 2.
  target = static_cast<std::size_t>(std::min<std::uint64_t>(target_length, text.size() - cursor));
}

std::pair<std::size_t, std::size_t> TextComposition::Replaced(std::size_t length) const {
  const std::size_t first = std::min(start, length);
  // An end before the start gives an empty range, so `last - first` in Spliced cannot wrap. Start
  // 4 and end 9 in a text of 6 give {4, 6}.
  return {first, std::max(first, std::min(end, length))};
}

std::wstring TextComposition::Spliced(const std::wstring& committed) const {
  if (text.empty()) return committed;
  // Replacing 1 to 3 of "hello" with "XY" shows "hXYlo".
  const auto [first, last] = Replaced(committed.size());
  std::wstring out;
  out.reserve(committed.size() - (last - first) + text.size());
  out.append(committed, 0, first);
  out += text;
  out.append(committed, last, std::wstring::npos);
  return out;
}

TextRange TextComposition::Target() const {
  // The cursor is relative to the composition: start 4, cursor 2 and target 3 give 6 to 9.
  const std::size_t first = SaturatingAdd(start, cursor);
  return {first, SaturatingAdd(first, target)};
}

TextRange TextComposition::Range() const { return {start, SaturatingAdd(start, text.size())}; }

}  // namespace vx::ui
