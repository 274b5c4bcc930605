// The interface through which the window's input method talks to an element
// that edits text: composition, committed text, replacement, selection and the
// geometry of the caret and of text ranges. Positions are UTF-16 unit indices
// into the element's text; rectangles and points are in the element's view
// coordinates (after its own scrolling).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/geometry.h"

namespace vx::ui {

// An ordered range of text indices, start <= end.
struct TextRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
};

// Where a composition stands: the start of the committed range it replaces
// and the composition's length.
struct CompositionSpan {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};

// Implemented by elements that take composed text input. The operations are
// in this slot order; the window calls them on the UI thread.
class TextInputClient {
 public:
  virtual ~TextInputClient() = default;
  // Shows `text` as the text being composed (caret and length are the input
  // method's own numbers, kept for drawing); the element's text does not change.
  virtual void SetComposition(std::wstring_view text, std::uint64_t caret, std::uint64_t length) = 0;
  // Puts finished text in place of the composition, or of the selection.
  virtual void CommitText(std::wstring_view text) = 0;
  virtual void ClearComposition() = 0;
  virtual bool HasComposition() = 0;
  // Replaces `count` units from `start` with `text`.
  virtual void ReplaceText(std::uint64_t start, std::uint64_t count, std::wstring_view text) = 0;
  // The text as the user sees it, the composition in place.
  virtual std::wstring Text() = 0;
  virtual TextRange SelectionRange() = 0;
  virtual void SetSelection(std::uint64_t anchor, std::uint64_t cursor) = 0;
  // The start of the range the composition replaces and its length (a text
  // box answers all bits set and 0 while nothing is being composed).
  virtual CompositionSpan CompositionRange() = 0;
  virtual Rect CaretRect() = 0;
  // The index nearest a view x on the caret's row.
  virtual std::uint64_t PositionFromPoint(float x) = 0;
  virtual Rect CharacterRect(std::uint64_t index) = 0;
  virtual std::uint64_t PositionFromViewPoint(Point point) = 0;
  // One rectangle per line the range touches.
  virtual std::vector<Rect> RangeRects(std::uint64_t start, std::uint64_t count) = 0;
};

}  // namespace vx::ui
