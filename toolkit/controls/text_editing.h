// What the text box and the text area share of their editing state: the
// snapshot undo history with its time-based coalescing, index clamping of
// untrusted input, the removal of line-break units from pasted text, and the
// seven-entry context menu of a text control.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/chrome/host_data.h"
#include "toolkit/controls/undo_coalesce.h"
#include "toolkit/element/element.h"
#include "toolkit/element/text_input_client.h"

namespace vx::ui {

// One undo step: the whole text with its caret and anchor.
struct TextSnapshot {
  std::wstring text;
  std::size_t caret = 0;
  std::size_t anchor = 0;
};

// The undo and redo stacks of a text control, most recent last.
class TextUndoHistory {
 public:
  // Milliseconds within which a coalescing push folds into the last step.
  static constexpr std::uint64_t kCoalesceMilliseconds = 700;
  // The undo stack's cap; the oldest step is dropped beyond it.
  static constexpr std::size_t kMaxSteps = 200;

  // Records the state before an edit at time `now` (ms). A coalescing push
  // within 700 ms of the last push (0: none) only refreshes that time; any other push
  // appends the state (dropping the oldest beyond 200) and empties the redo
  // stack.
  void Push(const std::wstring& text, std::size_t caret, std::size_t anchor, UndoCoalesce coalesce,
            std::uint64_t now);
  // Moves the current state onto the redo stack and hands back the last
  // undo step; false, changing nothing, when there is none. The restored
  // caret and anchor are clamped to the restored text.
  bool Undo(std::wstring& text, std::size_t& caret, std::size_t& anchor);
  // The mirror image of Undo (the undo stack is not trimmed here).
  bool Redo(std::wstring& text, std::size_t& caret, std::size_t& anchor);
  // Empties both stacks and forgets the last push time.
  void Clear();
  // The next push starts a new step (caret moves, selection, restores).
  void BreakCoalescing() { last_push_ = 0; }

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  std::size_t UndoDepth() const { return undo_.size(); }
  std::size_t RedoDepth() const { return redo_.size(); }
  std::uint64_t LastPush() const { return last_push_; }

 private:
  static bool Restore(std::vector<TextSnapshot>& from, std::vector<TextSnapshot>& to, std::wstring& text,
                      std::size_t& caret, std::size_t& anchor);

  std::vector<TextSnapshot> undo_;
  std::vector<TextSnapshot> redo_;
  std::uint64_t last_push_ = 0;
};

// a + b, saturating at the largest size_t.
std::size_t SaturatingAdd(std::size_t a, std::size_t b);

// The text without any unit equal to `unit`.
std::wstring WithoutUnit(std::wstring text, wchar_t unit);

// The commands of a text control's context menu.
enum TextMenuCommand : std::int32_t {
  kTextMenuUndo = 1,
  kTextMenuRedo = 2,
  kTextMenuCut = 3,
  kTextMenuCopy = 4,
  kTextMenuPaste = 5,
  kTextMenuDelete = 6,
  kTextMenuSelectAll = 7,
};

// Which entries of the menu are enabled.
struct TextMenuState {
  bool undo = false;
  bool redo = false;
  bool cut = false;
  bool copy = false;
  bool paste = false;
  bool erase = false;
  bool select_all = false;
};

// "Undo", "Redo", a separator, "Cut", "Copy", "Paste", "Delete", a
// separator and "Select All", each enabled by the state.
std::vector<MenuItem> TextContextMenuItems(const TextMenuState& state);

// What a text control knows of itself when it opens its menu.
struct TextMenuFacts {
  bool read_only = false;
  bool can_undo = false;
  bool can_redo = false;
  bool has_selection = false;
  bool can_select_more = false;  // a text that is not already wholly selected
};
// Runs a chosen command on the control.
using TextMenuRunner = void (*)(Element& control, std::int32_t id);
// Runs a menu command (kTextMenuUndo ... kTextMenuSelectAll) through the
// control's own editing operations, `undo` standing in for its Undo (a text
// box may hand undo on to its owner); other ids do nothing.
template <class Control, class UndoStep>
void RunTextMenuCommandOn(Control& control, std::int32_t id, UndoStep undo) {
  switch (id) {
    case kTextMenuUndo: undo(); break;
    case kTextMenuRedo: control.Redo(); break;
    case kTextMenuCut: control.Cut(); break;
    case kTextMenuCopy: control.Copy(); break;
    case kTextMenuPaste: control.Paste(); break;
    case kTextMenuDelete: control.DeleteSelection(); break;
    case kTextMenuSelectAll: control.SelectAll(); break;
    default: break;
  }
}
// Shows the menu at the point (Paste enabled while the clipboard holds text
// and the control is editable). The choice reaches `run` only while the
// control still lives: a host may answer after its owner dropped it.
bool ShowTextContextMenu(Element& control, Point point, const TextMenuFacts& facts, TextMenuRunner run);

// The input method's pending text of a text control: the composition text,
// the range of the committed text it replaces (the selection when it
// began) and the target clause, relative to the composition's start.
struct TextComposition {
  std::wstring text;
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t cursor = 0;
  std::size_t target = 0;

  bool Active() const { return !text.empty(); }
  // Begins a composition over [selection_start, selection_end) unless one
  // is pending, then takes the text; the target clause is clamped into it.
  void Update(std::wstring_view composed, std::uint64_t target_cursor, std::uint64_t target_length,
              std::size_t selection_start, std::size_t selection_end);
  // The replaced range, both ends clamped to a committed text of `length`.
  std::pair<std::size_t, std::size_t> Replaced(std::size_t length) const;
  // The committed text with the replaced range showing the composition.
  std::wstring Spliced(const std::wstring& committed) const;
  // The target clause in displayed-text indices.
  TextRange Target() const;
  // The composition's place in the displayed text.
  TextRange Range() const;
};

}  // namespace vx::ui
