// The code editor's history: whole-text snapshots on two stacks, a push rule
// that lets a burst of typing share one snapshot, a cap on the undo stack,
// and undo and redo that swap the current state with the newest saved one.
#include <algorithm>
#include <utility>

#include "toolkit/code_editor/code_editor.h"

namespace vx::ui {

namespace {

// Typing edits closer together than this join one undo step.
constexpr std::uint64_t kCoalesceMs = 700;
// The undo stack never holds more snapshots than this after a push.
constexpr std::size_t kUndoLimit = 512;

}  // namespace

void CodeEditor::PushUndoState(UndoCoalesce coalesce) {
  // A whole modal insertion undoes as one step.
  if (viEnabled && viState.mode == static_cast<std::uint32_t>(ViMode::Insert) && viState.changeStarted) return;
  std::int64_t now = clock_();
  // lastUndoPushMs is 0 after construction, Undo and Redo: no typing step is
  // open then, whatever the clock reads.
  bool step_open = !undoStack.empty() && lastUndoPushMs != 0;
  if (coalesce == UndoCoalesce::kJoinTyping && step_open &&
      static_cast<std::uint64_t>(now - lastUndoPushMs) < kCoalesceMs) {
    lastUndoPushMs = now;
    return;
  }
  undoStack.push_back({text, cursor, anchor});
  if (undoStack.size() > kUndoLimit) undoStack.erase(undoStack.begin());
  redoStack.clear();
  lastUndoPushMs = now;
}

void CodeEditor::StepHistory(std::vector<UndoSnapshot>& from, std::vector<UndoSnapshot>& to) {
  if (from.empty()) return;
  to.push_back({text, cursor, anchor});
  UndoSnapshot snapshot = std::move(from.back());
  from.pop_back();
  text = std::move(snapshot.text);
  cursor = std::min<std::uint64_t>(text.size(), snapshot.cursor);
  anchor = std::min<std::uint64_t>(text.size(), snapshot.anchor);
  lastUndoPushMs = 0;
  MarkTextChanged();
  AfterEdit();
}

// The redo push is not capped: undo and redo only move states between the
// stacks, so together they never exceed what pushes put there.
void CodeEditor::Undo() { StepHistory(undoStack, redoStack); }

void CodeEditor::Redo() { StepHistory(redoStack, undoStack); }

bool CodeEditor::CanUndo() { return !undoStack.empty(); }

bool CodeEditor::CanRedo() { return !redoStack.empty(); }

}  // namespace vx::ui
