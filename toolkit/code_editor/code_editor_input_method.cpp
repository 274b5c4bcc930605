// The code editor as an input-method client: the composition shown in place
// of a text range while the input method composes, committed and replacing
// text, the selection, and the geometry of the caret and of text ranges in
// view coordinates (element coordinates after scrolling).
//
// Text from the input method comes from another process: an insertion that
// would grow the document past its limit is refused whole.
#include <algorithm>

#include "toolkit/code_editor/code_editor.h"
#include "toolkit/code_editor/editor_text.h"

namespace vx::ui {


// The composition range was taken from an earlier text; every use limits it
// to the text as it is now.
std::uint64_t CodeEditor::ClampedCompositionStart() const {
  return std::min<std::uint64_t>(compositionStart, text.size());
}

std::uint64_t CodeEditor::ClampedCompositionEnd() const {
  return std::max(ClampedCompositionStart(), std::min<std::uint64_t>(compositionEnd, text.size()));
}

void CodeEditor::SetComposition(std::wstring_view composed, std::uint64_t caret, std::uint64_t length) {
  if (readOnly || composed.size() > kMaxOutsideTextUnits) return;
  if (!HasComposition()) {
    TextRange range = SelectionRange();
    compositionStart = range.start;
    compositionEnd = range.end;
  }
  compositionText.assign(composed);
  compositionCaret = caret;
  compositionLength = length;
  Invalidate(kDirtyPaint);
}

void CodeEditor::CommitText(std::wstring_view committed) {
  // Outside vi Insert mode committed text is a sequence of vi keys.
  if (viEnabled && viState.mode != static_cast<std::uint32_t>(ViMode::Insert) && !findOpen) {
    compositionText.clear();
    for (wchar_t unit : committed) HandleViInput(static_cast<std::uint32_t>(unit));
    return;
  }
  if (readOnly) return;
  bool composing = HasComposition();
  TextRange replaced = composing ? TextRange{ClampedCompositionStart(), ClampedCompositionEnd()} : SelectionRange();
  if (!FitsOutsideTextLimit(text.size(), replaced.end - replaced.start, committed.size())) return;
  if (composing) {
    cursor = replaced.start;
    anchor = replaced.end;
    compositionText.clear();
  } else if (committed.size() == 1) {
    // A single unit is typed as a character, with its pairing and completion.
    if (OnChar(KeyEvent{.virtual_key = 0, .character = committed[0], .modifiers = 0})) return;
  }
  InsertText(committed, UndoCoalesce::kNewStep);
}

void CodeEditor::ClearComposition() {
  if (compositionText.empty()) return;
  compositionText.clear();
  Invalidate(kDirtyPaint);
}

bool CodeEditor::HasComposition() { return !compositionText.empty(); }

void CodeEditor::ReplaceText(std::uint64_t start, std::uint64_t count, std::wstring_view replacement) {
  if (readOnly) return;
  std::uint64_t from = std::min<std::uint64_t>(start, text.size());
  std::uint64_t to = from + std::min<std::uint64_t>(count, text.size() - from);
  if (!FitsOutsideTextLimit(text.size(), to - from, replacement.size())) return;
  compositionText.clear();
  anchor = from;
  cursor = to;
  InsertText(replacement, UndoCoalesce::kNewStep);
}

std::wstring CodeEditor::Text() {
  std::wstring shown = text;
  if (HasComposition()) {
    std::uint64_t start = ClampedCompositionStart();
    shown.replace(start, ClampedCompositionEnd() - start, compositionText);
  }
  return shown;
}

void CodeEditor::SetSelection(std::uint64_t newAnchor, std::uint64_t newCursor) {
  anchor = std::min<std::uint64_t>(newAnchor, text.size());
  cursor = std::min<std::uint64_t>(newCursor, text.size());
  UpdateBracketMatch();
  ScrollCursorIntoView();
  Invalidate(kDirtyPaint);
  NotifyCursorMoved();
}

CompositionSpan CodeEditor::CompositionRange() { return {ClampedCompositionStart(), compositionText.size()}; }

Rect CodeEditor::CaretRect() { return CharacterRect(cursor); }

std::uint64_t CodeEditor::PositionFromPoint(float x) { return IndexAtPoint({x, CaretRect().y + 1}); }

Rect CodeEditor::CharacterRect(std::uint64_t index) {
  Point p = PointOfIndex(std::min<std::uint64_t>(index, text.size()));
  Rect vp = ViewportRect();
  return {p.x + vp.x - scrollX, p.y + vp.y - scrollY, std::max(charWidth, 1.0f), lineHeight};
}

std::uint64_t CodeEditor::PositionFromViewPoint(Point point) { return IndexAtPoint(point); }

std::vector<Rect> CodeEditor::RangeRects(std::uint64_t start, std::uint64_t count) {
  std::vector<Rect> rects;
  std::uint64_t s0 = std::min<std::uint64_t>(start, text.size());
  std::uint64_t e0 = s0 + std::min<std::uint64_t>(count, text.size() - s0);
  if (s0 >= e0) return rects;
  std::uint64_t last = static_cast<std::uint64_t>(LineOfIndex(e0));
  for (std::uint64_t line = static_cast<std::uint64_t>(LineOfIndex(s0)); line <= last; ++line) {
    std::uint64_t s = std::max(s0, LineStart(line));
    std::uint64_t e = line + 1 < LineCount() ? std::min(LineEnd(line), e0) : e0;
    if (s > e) continue;
    Rect a = CharacterRect(s);
    Rect b = CharacterRect(e);
    rects.push_back({a.x, a.y, std::max(b.x - a.x, 0.0f), b.height});
  }
  return rects;
}

}  // namespace vx::ui
