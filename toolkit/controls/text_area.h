// The multi-line text editor: a UTF-16 text broken into hard lines at line
// feeds and, with wrapping on, into soft-wrapped display lines; two scroll
// bars; placeholder, read-only, monospace and italic options; a per-line
// colour provider; snapshot undo and redo; the clipboard commands; a context
// menu and input-method composition.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/color.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/text_editing.h"
#include "toolkit/element/element.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/element/text_input_client.h"
#include "toolkit/painter/font_families.h"

namespace vx::ui {

class TextArea : public Element, public TextInputClient {
 public:
  // One display line: a run of the displayed text without its line feed.
  struct DisplayLine {
    std::size_t start = 0;
    std::size_t length = 0;
    bool continuation = false;  // begins where the line before was soft-wrapped
  };

  TextArea();
  ~TextArea() override;

  // After edits (see each operation).
  std::function<void(const std::wstring&)> onTextChanged;
  // Colours a whole display line when it answers.
  std::function<std::optional<Color>(std::wstring_view)> lineColor;

  // ---- Configuration ----
  // Nothing for the same text; else caret and anchor at min(old caret, new
  // length), the undo history dropped, and with notify the callback.
  void SetText(std::wstring text, bool notify);
  // Switching on discards a composition.
  void SetReadOnly(bool read_only);
  void SetPlaceholder(std::wstring placeholder);
  void SetWordWrap(bool wrap);
  void SetMonospace(bool monospace);
  void SetItalic(bool italic);
  void SetAcceptsTab(bool accepts) { accepts_tab_ = accepts; }
  void SetTransparentBackground(bool transparent);
  void SetDrawsText(bool draws);
  // A colour replacing the themed text colour; empty for none.
  void SetCustomTextColor(std::optional<Color> colour);
  void SetVisibleRows(float rows);
  void SetLineHeightOverride(float height);
  // Registers the family and uses it (when registered).
  void SetFontFamily(std::wstring family);
  void SetClock(ControlClock clock);

  const std::wstring& CommittedText() const { return text_; }
  const std::wstring& Composition() const { return composition_.text; }
  std::size_t Caret() const { return caret_; }
  std::size_t Anchor() const { return anchor_; }
  float PreferredX() const { return preferred_x_; }
  bool IsReadOnly() const { return read_only_; }
  bool WordWrap() const { return wrap_; }
  float HorizontalScroll() const { return scroll_x_; }
  float VerticalScroll() const;
  const std::shared_ptr<ScrollBar>& VerticalBar() const { return vertical_; }
  const std::shared_ptr<ScrollBar>& HorizontalBar() const { return horizontal_; }
  bool IsSelecting() const { return selecting_; }

  // ---- Fonts and lines ----
  float FontSize() const;
  FontId EffectiveFontId() const;
  float LineHeight() const;
  // Rebuilds the line table when the text, fonts or wrap width changed.
  void EnsureLineLayout();
  const std::vector<DisplayLine>& Lines();
  std::size_t LineOfIndex(std::size_t index);
  float LineWidth(std::size_t line);
  float LineAlignmentOffset(std::size_t line);
  // The index nearest a text-space point.
  std::size_t IndexAtPoint(Point point);
  Point CaretPoint(std::size_t index);
  // The text with the composition spliced in.
  std::wstring TextWithComposition() const;

  // ---- Geometry and scrolling ----
  // The content box, or a one-line band centred on the bounds.
  Rect TextViewportRect() const;
  // y of the first line inside the content box.
  float VerticalTextOffset();
  float VerticalOffset() { return VerticalTextOffset(); }
  void UpdateScrollBars();
  void UpdateScrollRanges() { UpdateScrollBars(); }
  void ScrollCaretIntoView();
  void ScrollToEnd();
  // One step of drag auto-scroll; true when the view moved.
  bool AutoScrollSelection(double seconds);
  // An element point as a text-space point.
  Point ToTextSpace(Point window_point);

  // ---- Editing ----
  bool HasSelection() const { return caret_ != anchor_; }
  std::pair<std::size_t, std::size_t> OrderedSelection() const;
  std::wstring SelectedText() const;
  bool CanUndo() const { return history_.CanUndo(); }
  bool CanRedo() const { return history_.CanRedo(); }
  std::size_t UndoDepth() const { return history_.UndoDepth(); }
  void ClearUndoHistory() { history_.Clear(); }
  void PushUndoState(UndoCoalesce coalesce);
  void SetCaretIndex(std::size_t index, bool extend);
  bool EraseSelection();
  bool DeleteSelection();
  // Ignored when read-only: the text in place of the selection, no undo step.
  void InsertText(std::wstring_view text);
  bool Copy();
  bool Cut();
  // The clipboard's text without its CR units; false when read-only or
  // without clipboard text.
  bool Paste();
  void Undo();
  void Redo();
  void SelectAll();
  // Both ends clamped to the text.
  void Select(std::size_t anchor, std::size_t caret);
  void SetSelectionRange(std::size_t anchor, std::size_t caret) { Select(anchor, caret); }
  // After the next word (over non-word units, then word units).
  std::size_t NextWordEnd(std::size_t index) const;
  // The start of the word before the index.
  std::size_t PreviousWordStart(std::size_t index) const;
  std::size_t WordEndAfter(std::size_t index) const { return NextWordEnd(index); }
  std::size_t WordStartBefore(std::size_t index) const { return PreviousWordStart(index); }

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
  void UpdateComposition(std::wstring_view text, std::uint64_t cursor, std::uint64_t length) {
    SetComposition(text, cursor, length);
  }
  void InsertCommittedText(std::wstring_view text) { CommitText(text); }
  void ReplaceRangeWithText(std::uint64_t start, std::uint64_t count, std::wstring_view text) {
    ReplaceText(start, count, text);
  }

  // ---- Element ----
  bool AcceptsTextInput() override { return !read_only_; }
  bool OnContextMenu(Point point) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  bool OnPointerCancel(const PointerEvent& event) override;
  bool OnPointerDoubleClick(const PointerEvent& event) override;
  bool OnPointerWheel(const PointerEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;
  bool OnChar(const KeyEvent& event) override;
  void OnGotFocus() override;
  void OnLostFocus() override;
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaintBackground(Renderer& renderer) override;
  void OnPaint(Renderer& renderer) override;

  // Runs a context-menu command (1 Undo ... 7 Select All); others do nothing.
  void RunMenuCommand(std::int32_t id);
  // Whether the caret is painted at this moment of the blink.
  bool CaretBlinkOn() const;

 protected:
  // Selects the display line holding the index (a triple click).
  void SelectLineAt(std::size_t index);

 private:
  std::uint64_t Now() const;
  float MeasureRun(std::wstring_view text) const;
  // What the measured widths of the table depend on besides the text.
  struct LayoutKey {
    float width = -1;
    float size = 0;
    FontId font = 0;
    bool bold = false;
    bool italic = false;
    bool wrap = false;
    std::uint64_t theme_revision = 0;
    bool operator==(const LayoutKey&) const = default;
  };
  LayoutKey CurrentLayoutKey(float width) const;
  // Appends the display lines of the hard lines from `from` up to and
  // including the one that ends at `last_end` (a line feed, or the end).
  void LayOutHardLines(std::size_t from, std::size_t last_end, float width);
  void TextChanged();  // layout invalid, invalidate 7
  void NotifyChanged();
  bool BarNeeded(const std::shared_ptr<ScrollBar>& bar) const;
  // The band that holds the lines in element coordinates.
  Rect LineBand() const;
  void EndSelecting();
  // A keyboard removal: one coalescing undo step, then [start, end).
  void RemoveForKey(bool forward, bool word);

  std::wstring text_;
  std::wstring placeholder_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  float preferred_x_ = -1;
  TextComposition composition_;
  bool read_only_ = false;
  bool wrap_ = false;
  bool monospace_ = false;
  bool italic_ = false;
  FontId font_id_ = 0;
  std::wstring font_family_;
  bool accepts_tab_ = false;
  bool transparent_ = false;
  bool draws_text_ = true;
  std::optional<Color> custom_colour_;
  bool selecting_ = false;
  Point last_pointer_;
  float visible_rows_ = 6;
  float scroll_x_ = 0;
  float line_height_override_ = 0;
  std::vector<DisplayLine> lines_;
  std::vector<float> widths_;  // measured width of each display line
  std::wstring display_;      // the displayed text the table was built from
  LayoutKey layout_key_;      // what the table was measured with
  bool layout_valid_ = false;
  float laid_out_width_ = -1;
  float widest_ = 0;
  TextUndoHistory history_;
  ControlClock clock_;
  std::shared_ptr<ScrollBar> vertical_;
  std::shared_ptr<ScrollBar> horizontal_;
};

}  // namespace vx::ui
