// The single-line text entry: an editable UTF-16 text with caret and
// selection, a placeholder while the text is empty, an optional leading icon,
// a clear button at the right end, three ways of showing text wider than the
// box while it is not focused, snapshot undo and redo that can hand over to
// the owner's history, the clipboard commands, a context menu and
// input-method composition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/text_editing.h"
#include "toolkit/element/element.h"
#include "toolkit/element/text_input_client.h"

namespace vx::ui {

// How a text box that is not focused shows a text wider than itself.
enum class TextElideMode : std::uint32_t {
  Clip = 0,    // cut at the right edge
  ShowEnd = 1, // "..." then the end of the text
  Middle = 2,  // the start, "..." and the end
};

// A text shortened in the middle: the kept start, "..." and the kept end.
struct ElidedText {
  std::wstring text;
  std::size_t prefix_length = 0;
  std::size_t suffix_length = 0;
  float prefix_width = 0;
  float ellipsis_width = 0;
};
// The width of a text on one line.
using TextWidthFunction = std::function<float(std::wstring_view)>;
// The longest middle-elided form of `text` that fits `width`: the text itself
// when it fits, "..." alone when not even that leaves room, nothing for an
// empty text or a width of 0 or less. The kept units split with the extra
// one at the start.
ElidedText ElideMiddle(std::wstring_view text, float width, const TextWidthFunction& measure);

class TextBox : public Element, public TextInputClient {
 public:
  TextBox();
  ~TextBox() override;

  // ---- Owner callbacks ----
  // After every change of the text by the user or the editing operations.
  std::function<void(const std::wstring&)> onTextChanged;
  std::function<void()> onSubmit;          // Enter
  std::function<bool()> onEscape;          // Escape; true consumes it
  std::function<void()> onFocusLost;
  // Asked by the context menu when the box's own undo stack is empty.
  std::function<bool()> canUndoExternally;
  // Run by Ctrl+Z and the menu's Undo when the own undo stack is empty.
  std::function<bool()> undoExternally;

  // ---- Configuration ----
  // Discards the composition and the undo history; with a different text,
  // caret and anchor go to its end and the text-changed callback runs.
  void SetText(std::wstring text);
  // Switching on discards a composition; both ways clear the clear button's
  // pointer states.
  void SetReadOnly(bool read_only);
  void SetPlaceholder(std::wstring placeholder);
  // UTF-8 SVG text that outlives the box, or null.
  void SetLeadingIcon(const char* svg);
  // 0 start, 1 centre, 2 end; a change resets the horizontal scroll.
  void SetTextAlignment(std::uint32_t alignment);
  void SetOverflowMode(TextElideMode mode);
  void SetClearButton(bool enabled);
  void SetCaretShown(bool shown);
  // 0 none, 1 an animated glow around the border.
  void SetBorderEffect(std::uint32_t effect);
  // Milliseconds of a monotonic clock for undo grouping and the glow (the
  // steady clock when empty).
  void SetClock(ControlClock clock);

  const std::wstring& CommittedText() const { return text_; }
  const std::wstring& Placeholder() const { return placeholder_; }
  const std::wstring& Composition() const { return composition_.text; }
  std::size_t Caret() const { return caret_; }
  std::size_t Anchor() const { return anchor_; }
  bool IsReadOnly() const { return read_only_; }
  TextElideMode OverflowMode() const { return overflow_mode_; }
  std::uint32_t TextAlignment() const { return alignment_; }
  float HorizontalScroll() const { return scroll_; }
  bool Overflowed() const { return overflowed_; }
  const ElidedText& Elided() const { return elided_; }
  bool IsClearButtonHovered() const { return clear_hovered_; }
  bool IsClearButtonHeld() const { return clear_held_; }

  // ---- Editing ----
  bool HasSelection() const { return caret_ != anchor_; }
  std::pair<std::size_t, std::size_t> OrderedSelection() const;
  // The text with the composition spliced in.
  std::wstring TextWithComposition() const;
  bool CanUndo() const { return history_.CanUndo(); }
  bool CanRedo() const { return history_.CanRedo(); }
  std::size_t UndoDepth() const { return history_.UndoDepth(); }
  // Removes the selection; no undo step, callback or repaint. False without
  // a selection.
  bool EraseSelection();
  // False when read-only or without a selection; else one undo step, the
  // removal, the callback and a repaint.
  bool DeleteSelection();
  // Puts the selected units on the clipboard; true whenever there is a
  // selection (whether the clipboard took it is not reported).
  bool Copy();
  // Deletes the selection only after the clipboard took it.
  bool Cut();
  // Inserts the clipboard's text without its CR and LF units in place of the
  // selection. False when read-only or without clipboard text.
  bool Paste();
  // Restores the last undo step; false, changing nothing, when the own
  // stack is empty.
  bool Undo();
  // Undo, or with the own stack empty the owner's undo (undoExternally)
  // and its answer: what Ctrl+Z and the menu's Undo run.
  bool UndoOrDelegate();
  bool Redo();
  void PushUndoState(UndoCoalesce coalesce);
  void SelectAll();
  // Caret (and, unless extending, anchor) to an index clamped to the text;
  // the next edit starts a new undo step.
  enum class Extend { No, Yes };
  void MoveCaret(std::size_t index, Extend extend);

  // ---- Geometry ----
  // The content box less the icon inset and, while the clear button shows,
  // its width.
  Rect TextRect() const;
  Rect ClearButtonRect() const;
  Rect ClearGlyphRect() const;
  float PlaceholderWidth() const;
  float PreferredHeight() const;
  // Where the displayed text starts inside the text rectangle while it fits.
  float AlignmentOffset() const;
  // The index whose prefix of the displayed text is nearest a text-space x
  // (the first on ties); 0 for an empty text.
  std::size_t IndexAtX(float x) const;
  // The same over the middle-elided form of the last paint.
  std::size_t IndexAtXElided(float x) const;

  // ---- Input method ----
  void SetComposition(std::wstring_view text, std::uint64_t cursor, std::uint64_t length) override;
  void CommitText(std::wstring_view text) override;
  void ClearComposition() override;
  bool HasComposition() override { return composition_.Active(); }
  void ReplaceText(std::uint64_t start, std::uint64_t count, std::wstring_view text) override;
  std::wstring Text() override { return TextWithComposition(); }
  TextRange SelectionRange() override;
  void SetSelection(std::uint64_t anchor, std::uint64_t caret) override;
  CompositionSpan CompositionRange() override;
  Rect CaretRect() override;
  std::uint64_t PositionFromPoint(float x) override;
  Rect CharacterRect(std::uint64_t index) override;
  std::uint64_t PositionFromViewPoint(Point point) override;
  std::vector<Rect> RangeRects(std::uint64_t start, std::uint64_t count) override;
  // The names the input-method bridge documentation uses.
  void UpdateComposition(std::wstring_view text, std::uint64_t cursor, std::uint64_t length) {
    SetComposition(text, cursor, length);
  }
  void InsertCommittedText(std::wstring_view text) { CommitText(text); }
  void ReplaceRange(std::uint64_t start, std::uint64_t count, std::wstring_view text) {
    ReplaceText(start, count, text);
  }

  // ---- Element ----
  bool AcceptsTextInput() override { return !read_only_; }
  bool OnContextMenu(Point point) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  bool OnPointerLeave(const PointerEvent& event) override;
  bool OnPointerDoubleClick(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnChar(const KeyEvent& event) override;
  void OnGotFocus() override;
  void OnLostFocus() override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  std::wstring_view HelpText(Point point) override;
  Size MinimumSize() override;
  Size AnchoredMinimumSize() override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaintBackground(Renderer& renderer) override;
  void OnPaint(Renderer& renderer) override;

  // Runs a context-menu command (1 Undo ... 7 Select All); others do nothing.
  void RunMenuCommand(std::int32_t id);

 private:
  bool Editable() const;
  // Puts the selected units on the clipboard; whether it took them.
  bool PutSelectionOnClipboard();
  std::uint64_t Now() const;
  // Replaces [start, end) of the text with `insert`, caret and anchor after
  // it; no undo step, callback or repaint.
  void Splice(std::size_t start, std::size_t end, std::wstring_view insert);
  void NotifyChanged();
  // A keyboard removal of [start, end) after a coalescing undo step.
  void RemoveRange(std::size_t start, std::size_t end);
  void InsertTyped(wchar_t unit);
  // A window x as a text-space x of the displayed text.
  float TextSpaceX(float window_x) const;
  bool ClearButtonShown() const;
  void SetClearHover(bool hovered);

  std::wstring text_;
  std::wstring placeholder_;
  const char* leading_icon_ = nullptr;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  TextComposition composition_;
  float scroll_ = 0;
  bool overflowed_ = false;
  TextElideMode overflow_mode_ = TextElideMode::Clip;
  std::uint32_t alignment_ = 0;
  ElidedText elided_;
  bool read_only_ = false;
  bool clear_button_ = true;
  bool caret_shown_ = true;
  bool clear_hovered_ = false;
  bool clear_held_ = false;
  bool pointer_over_held_ = false;
  bool selecting_ = false;
  std::uint32_t border_effect_ = 0;
  TextUndoHistory history_;
  ControlClock clock_;
};

}  // namespace vx::ui
