// The code editor element: one UTF-16 text buffer with its line index and
// soft-wrapped display rows, a cursor and selection, whole-text undo and redo
// with coalescing of typing, two scroll bars, bracket matching, the options
// and markers its owner sets, and the input-method client interface.
//
// Positions are unsigned 64-bit indices of UTF-16 units into `text`; lines end
// at a line feed alone (a carriage return is an ordinary character). Lines
// are 0-based inside the editor and 1-based where the owner sees them
// (cursor callbacks, annotations, marked and current line). Caches (line
// index, display rows, token cache, find matches) are invalidated by changes
// and rebuilt by their next reader. Everything runs on the UI thread.
//
// Sections:
//   Colours and records
//   Element operations; The editor's own virtual operations (history)
//   Input-method client
//   Lines; Display rows and geometry; Selection; Editing primitives
//   Text and configuration; Markers
//   Navigation and view; Editing commands; Completion; Find and replace
//   Painting helpers
//   vi state; vi mode: motions, objects, search, the interpreter and its repeat
//   Fields, in declaration order
//   Private helpers: history, keys and movement
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/color.h"
#include "base/geometry.h"
#include "base/steady_clock.h"
#include "toolkit/code_editor/editor_types.h"
#include "toolkit/controls/undo_coalesce.h"
#include "toolkit/element/element.h"
#include "toolkit/element/text_input_client.h"

namespace vx::ui {

class ScrollBar;
struct Theme;

// ---- Colours and records ----

// The colour of a token kind: kinds 1 to 10 take the syntax colours, every
// other kind the text colour.
Color TokenColor(const Theme& theme, std::uint8_t kind);

// One row of the editor's grid: a whole line, or one soft-wrapped piece of it.
struct DisplayRow {
  std::uint64_t line = 0;          // 0-based line
  std::uint64_t start = 0;         // index of the row's first unit
  std::uint64_t length = 0;        // units in the row, never the line feed
  std::uint8_t continuation = 0;   // 1 for every row of a line after its first
};

// The whole state before one undo step: text, cursor and anchor.
struct UndoSnapshot {
  std::wstring text;
  std::uint64_t cursor = 0;
  std::uint64_t anchor = 0;
};

// A coloured range of the text, painted under it; `text` shows on hover.
struct DiagnosticRange {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  Color colour;
  std::wstring text;
};

// What an owner saves and restores when it swaps documents in one editor.
struct EditorViewState {
  std::uint64_t cursor = 0;
  std::uint64_t anchor = 0;
  float scrollX = 0;
  float scrollY = 0;
  float preferredColumn = -1.0f;
};

// One match of the find query.
struct FindMatch {
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};

// The find bar's state as an owner saves it with the view.
struct FindState {
  std::wstring query;
  std::wstring replacement;
  std::uint8_t open = 0;
  std::uint8_t replaceVisible = 0;
  std::uint8_t focusReplace = 0;
  std::uint8_t matchCase = 0;
};

// Whether a cursor move keeps the anchor (extends the selection).
enum class SelectionExtend : std::uint8_t { kMove = 0, kExtend = 1 };
// Whether SetText tells onTextChanged.
enum class TextNotify : std::uint8_t { kSilent = 0, kNotify = 1 };

// Milliseconds of a monotonic clock; the editor's undo coalescing reads the
// time through one of these so that tests can set it.
using MillisecondClock = std::function<std::int64_t()>;

class CodeEditor : public Element, public TextInputClient {
 public:
  // Modes of the modal (vi) editing state.
  enum class ViMode : std::uint32_t { Normal = 0, Insert = 1, Visual = 2, VisualLine = 3 };

  // One recorded key or outside text change of a vi change.
  struct ViKeyRecord {
    std::uint32_t key = 0;        // 0 marks a text change made outside the interpreter
    std::wstring text;            // the inserted text of a text change
    std::int64_t offset = 0;      // its start relative to the cursor before it
    std::uint64_t removed = 0;    // units it replaced
    std::int64_t cursorAfter = 0; // cursor after it, relative to its start
  };

  // The modal editing state record.
  struct ViState {
    std::uint32_t mode = static_cast<std::uint32_t>(ViMode::Normal);
    std::uint8_t autoPairs = 0;
    std::uint64_t editCount = 0;
    std::wstring message;
    std::uint64_t recordingBytes = 0;
    std::uint8_t recordingEnabled = 1;
    std::vector<std::uint32_t> pendingKeys;
    std::vector<ViKeyRecord> recording;
    std::vector<ViKeyRecord> lastChange;
    std::wstring registerText;
    std::wstring searchPattern;
    std::wstring commandText;
    std::int64_t stickyColumn = -1;
    std::uint32_t count = 0;
    std::uint32_t operatorCount = 0;
    std::uint32_t pendingOperator = 0;
    std::uint32_t pendingArgument = 0;
    std::uint32_t lastFindChar = 0;
    std::uint32_t lastFindCommand = 0;
    std::uint8_t colonCommand = 0;
    std::uint8_t searchWholeWord = 0;
    std::uint8_t registerLinewise = 0;
    std::uint8_t commandLineActive = 0;
    std::uint8_t searchBackward = 0;
    std::uint8_t changeStarted = 0;
    std::uint8_t replaying = 0;
  };

  using Tokenizer =
      std::function<unsigned int(std::wstring_view line, unsigned int state, std::vector<TokenRun>& runs)>;
  using CompletionProvider = std::function<std::vector<CompletionItem>(std::wstring_view prefix)>;
  using CompletionListener =
      std::function<void(const std::vector<CompletionItem>& items, int selected, bool open)>;

  // Builds an empty editor with its two scroll bars as children.
  CodeEditor();
  ~CodeEditor() override;

  // ---- Element operations ----
  // Width 480 within the constraints; height preferredLines rows plus a bar.
  Size OnMeasure(const SizeConstraints& constraints) override;
  // Places the scroll bars (the horizontal one hidden with word wrap) and
  // re-wraps when the text-area width moved by 0.5 DIPs or more.
  void OnArrange(const Rect& bounds) override;

  // Pointer input (positions in window DIPs, as the bounds). Each answers
  // whether it consumed the event.
  bool OnPointerMove(const PointerEvent& event) override;
  bool OnPointerDown(const PointerEvent& event) override;
  bool OnPointerUp(const PointerEvent& event) override;
  // Ctrl or Alt zooms (precise deltas summed in 120ths of a step); otherwise
  // scrolls, Shift turning the vertical wheel horizontal.
  bool OnPointerWheel(const PointerEvent& event) override;
  // Ends a press or drag (not a handle drag); always consumed.
  bool OnPointerCancel(const PointerEvent& event) override;
  bool IsTouchHandleAt(Point point) override { return SelectionHandleAt(point) != 0; }
  // 0 none, 1 the selection-start handle, 2 the end handle (tested first).
  std::int32_t SelectionHandleAt(Point point);
  bool HasContextMenu() override { return static_cast<bool>(onContextMenu); }
  bool IsCodeEditor() const { return true; }
  // The element's slot for "is a code editor with touch handles"; the base
  // answers false.
  bool HasTouchHandles() override { return true; }
  bool OnPointerDoubleClick(const PointerEvent& event) override;
  // Offers the key to the owner's filter, vi mode (when on), the completion
  // list, the find bar and then the Ctrl, Alt and plain key tables, in that
  // order.
  bool OnKeyDown(const KeyEvent& event) override;
  // A typed UTF-16 unit: to the find bar while it is open, else to vi mode
  // when it is on, else typed.
  bool OnChar(const KeyEvent& event) override;
  bool AcceptsTextInput() override { return !readOnly; }
  void OnGotFocus() override;
  void OnLostFocus() override;
  bool OnContextMenu(Point point) override;
  // 1 arrow over the gutter, the find bar and the completion list; 3 I-beam.
  std::uint32_t CursorAt(Point point, std::uint32_t modifiers) override;
  // An annotation's message or a coloured range's text under the point,
  // else the element's own help text.
  std::wstring_view HelpText(Point point) override;
  // Measures the font, then fills the editor's background.
  void OnPaintBackground(Renderer& renderer) override;
  // The gutter, highlights, text, caret, find bar and completion list.
  void OnPaint(Renderer& renderer) override;
  // Above the scroll bars: selection handles, annotation bubble, magnifier.
  void OnPaintOverlay(Renderer& renderer) override;

  // ---- The editor's own virtual operations (history) ----
  // Restores the newest snapshot; the current state goes to the redo stack.
  virtual void Undo();
  // Re-applies the newest undone state.
  virtual void Redo();
  virtual bool CanUndo();
  virtual bool CanRedo();
  // Saves the state before an edit, unless the edit joins the typing step
  // whose snapshot is already on the stack (kJoinTyping within 700 ms).
  virtual void PushUndoState(UndoCoalesce coalesce);

  // ---- Input-method client ----
  void SetComposition(std::wstring_view text, std::uint64_t caret, std::uint64_t length) override;
  void CommitText(std::wstring_view text) override;
  void ClearComposition() override;
  bool HasComposition() override;
  void ReplaceText(std::uint64_t start, std::uint64_t count, std::wstring_view text) override;
  std::wstring Text() override;
  // The ordered selection, widened in the vi Visual modes; what copy, cut,
  // delete and the input method act on.
  TextRange SelectionRange() override;
  void SetSelection(std::uint64_t anchor, std::uint64_t cursor) override;
  CompositionSpan CompositionRange() override;
  Rect CaretRect() override;
  std::uint64_t PositionFromPoint(float x) override;
  Rect CharacterRect(std::uint64_t index) override;
  std::uint64_t PositionFromViewPoint(Point point) override;
  std::vector<Rect> RangeRects(std::uint64_t start, std::uint64_t count) override;

  // ---- Lines ----
  void EnsureLineIndex();
  std::uint64_t LineCount();
  // The line holding the index; an index past the end gives the last line.
  std::int64_t LineOfIndex(std::uint64_t index);
  // Where the line begins; a line past the last counts as the last.
  std::uint64_t LineStart(std::uint64_t line);
  // The index of the line's line feed, or the text length for the last line.
  std::uint64_t LineEnd(std::uint64_t line);
  // The line without its line feed; valid until the text changes.
  std::wstring_view LineText(std::uint64_t line);
  // LineStart + column, limited to the end of that line.
  std::uint64_t IndexOfLineColumn(std::uint64_t line, std::uint64_t column);
  std::int32_t CursorLine();    // 1-based
  std::int32_t CursorColumn();  // 1-based, in units

  // ---- Display rows and geometry ----
  void EnsureDisplayRows();
  const std::vector<DisplayRow>& DisplayRows();
  // The row showing the index: a soft-wrap boundary belongs to the later row,
  // a line's end to its last row.
  std::uint64_t RowOfIndex(std::uint64_t index);
  // The tab-expanded width of the first `count` units of `text`.
  static std::uint64_t DisplayColumns(std::wstring_view text, std::uint64_t count, std::int32_t tabWidth);
  // The unit offset nearest the display column x (the right half of a cell
  // lands after its unit); the length beyond the last cell.
  static std::uint64_t ColumnToIndex(std::wstring_view text, float x, std::int32_t tabWidth);
  // Top-left of the index's cell in content coordinates.
  Point PointOfIndex(std::uint64_t index);
  // The index under a point in element coordinates.
  std::uint64_t IndexAtPoint(Point point);
  Rect ViewportRect();
  float GutterWidth();
  Rect FindBarRect(const Rect& bounds);
  void SyncScrollBars();
  void ScrollCursorIntoView();
  // Scrolls while a selection handle is dragged near the top or bottom edge;
  // answers whether anything moved.
  bool AutoScrollHandleDrag(float seconds);

  // ---- Selection ----
  bool HasSelection();
  std::wstring SelectedText();
  // The lines the selection touches, end exclusive; a selection ending at the
  // very start of a line does not take that line.
  TextRange SelectedLineRange();
  // Moves the cursor (limited to the text); without extending, the anchor too.
  void SetCursor(std::uint64_t index, SelectionExtend extend);
  // Deletes the selected text without an undo snapshot or notification.
  bool RemoveSelection();
  bool ShowsSelectionHandles();
  // The square of handle 1 (selection start) or 2 (end); empty for 0.
  Rect SelectionHandleRect(std::uint32_t handle);
  void PaintSelectionHandles(Renderer& renderer);

  // ---- Editing primitives ----
  // Replaces the selection with `text` at the cursor, one undo push first.
  void InsertText(std::wstring_view text, UndoCoalesce coalesce);
  // Invalidates every cache that depends on the text.
  void MarkTextChanged();
  void InvalidateDisplayRows();
  // Ends every edit: modified, bracket match, scroll, repaint, notify.
  void AfterEdit();
  void NotifyCursorMoved();
  void UpdateBracketMatch();
  // The partner of the bracket at the index, or -1.
  std::int64_t MatchingBracket(std::uint64_t index);
  float EffectiveFontSize();

  // ---- Text and configuration ----
  // Replaces the whole document: no undo step, not modified, history cleared.
  void SetText(std::wstring newText, TextNotify notify);
  // Replaces the whole document as one undoable edit, keeping the cursor's
  // line and column where they still exist.
  void ReplaceTextUndoable(std::wstring newText);
  void ClearModified();
  std::wstring CurrentLineText();
  // Each line without trailing blanks, ending in exactly one line feed; empty
  // for a text of blanks only.
  std::wstring TrimmedText();

  void SetFontSize(float size);
  void ResetFontSize();
  void SetTabWidth(std::int32_t width);
  void SetWordWrap(bool wrap);
  void SetShowLineNumbers(bool show);
  void SetHighlightCurrentLine(bool highlight);
  void SetHighlightCursorLine(bool highlight) { SetHighlightCurrentLine(highlight); }
  void SetPreferredLines(float lines);
  void SetReadOnly(bool readOnlyFlag);
  void SetLineCommentPrefix(std::wstring prefix);
  void SetBracketPairs(std::wstring opening, std::wstring closing);
  void SetTokenizer(Tokenizer callback);
  void SetCompletionProvider(CompletionProvider provider);
  void SetViMode(bool enabled);
  std::wstring ViStatusText() const;  // mode, pending keys, command line and message for a status bar
  void SetAccessibleName(std::wstring name);
  // Plain options: writing them has no side effect.
  void SetAutoClosePairs(bool on) { autoClosePairs = on ? 1 : 0; }
  void SetTabInsertsSpaces(bool on) { insertSpaces = on ? 1 : 0; }
  void SetFontZoomKeys(bool on) { zoomShortcuts = on ? 1 : 0; }

  // ---- Markers ----
  // Drops values below 1, sorts and removes duplicates.
  void SetMarkedLines(std::vector<std::int32_t> lines);
  // 1-based; above 0 also moves the cursor to the start of that line.
  void SetCurrentLine(std::int32_t line);
  void SetLineAnnotations(std::vector<LineAnnotation> annotations);
  void ClearLineAnnotations();
  void SetDiagnostics(std::vector<DiagnosticRange> ranges);
  // The position in lineAnnotations of the annotation covering the index
  // (one position of slack before the span, its end included), or -1.
  std::int64_t LineAnnotationAt(std::uint64_t index);
  // The first annotation on the 0-based line, or -1.
  std::int64_t LineAnnotationForLine(std::uint64_t line);

  // ---- Navigation and view ----
  // 1-based; values below 1 count as 1; a column past the line's end stops there.
  void GoToLineColumn(std::int32_t line, std::int32_t column);
  EditorViewState SaveViewState();
  void RestoreViewState(const EditorViewState& state);
  FindState SaveFindState();
  Point ScrollOffsets() const { return {scrollX, scrollY}; }

  // ---- Editing commands ----
  // Clipboard: an empty selection copies or cuts the cursor's line and a
  // line feed. Paste turns CR LF and lone CR into LF and is refused whole
  // when it would grow the text past max(its length, 4,194,304 units).
  void Copy();
  void Cut();
  void Paste();
  void DeleteSelection();
  // Removes the selected lines; removing the last lines also removes the
  // line break before them.
  void DeleteLines();
  // Copies the selected lines below them; the caret lands in the copy.
  void DuplicateLines();
  // Swap the selected lines with the line below / above; the selection
  // moves with them. Nothing at the last / first line.
  void MoveLinesDown();
  void MoveLinesUp();
  // Inserts the indent unit before every non-empty selected line and
  // selects the whole lines.
  void IndentLines();
  // Removes a leading tab, or up to tabWidth leading spaces, per line.
  void OutdentLines();
  // Comments the selected lines with lineCommentPrefix and a space, or
  // uncomments them when every non-blank one is commented. The cursor and
  // anchor keep their indices (limited to the new text).
  void ToggleLineComment();
  // One code point, or a whole soft tab of spaces at the line's indentation.
  void DeleteBackward();
  void DeleteForward();
  void DeleteWordBackward();
  void DeleteWordForward();
  // Enter: keeps the line's indentation, adds a unit after an opening
  // bracket and puts a closing bracket right after the cursor on its own line.
  void InsertNewline();
  // Spaces up to the next tab stop, or one tab.
  void InsertTab();
  // A typed unit: type-over, pairs and wrapping (with autoClosePairs), the
  // re-indent of a closing bracket, then the completion trigger. False when
  // the unit is a control character (tab excepted) or the editor is read-only.
  bool TypeCharacter(wchar_t character);
  // Collapses a selection at the cursor; false when there is none.
  bool CollapseSelection();
  void SelectAll();
  void SelectLine();
  // With a selection: it becomes the find query and the next match is
  // selected. Without: the word around the cursor is selected.
  void SelectWordOrFindNext();
  void ZoomIn();
  void ZoomOut();
  // The theme's size again; unlike ResetFontSize it re-measures the font
  // even when the size already follows the theme.
  void ZoomReset();
  // The unit boundary before the index, stepping back over low surrogates;
  // 0 for the indices 0 and 1.
  static std::uint64_t PreviousCodeUnitBoundary(std::wstring_view view, std::uint64_t index);

  // ---- Completion ----
  // The word characters immediately before the index.
  std::wstring CompletionPrefix(std::uint64_t index);
  // Asks the provider for the prefix at the cursor; opens the list with
  // item 0 selected when it answers anything, else closes it.
  void RequestCompletions();
  // Ctrl+Space: RequestCompletions unless read-only, then repaint.
  void TriggerCompletion();
  // Replaces the text from completionStart to the cursor by the selected
  // label. False, and nothing changed but the list closed, when the list is
  // closed or empty, or the cursor no longer lies at or after completionStart.
  bool AcceptCompletion();
  void SetCompletionSelection(std::int32_t index);
  void SetCompletionListener(CompletionListener listener);
  void DismissCompletion();
  void NotifyCompletionChanged();
  // The keys of the open list; a dismissing key closes it and is not consumed.
  bool HandleCompletionKey(const KeyEvent& event);
  void PaintCompletionPopup(Renderer& renderer, const Rect& viewport);

  // ---- Find and replace ----
  // Opens the bar (with the replacement row or not); a one-line selection
  // becomes the query.
  void OpenFind(bool withReplace);
  void CloseFindBar();
  void SetFindQuery(std::wstring query);
  void SetFindMatchCase(bool matchCase);
  // Recomputes the non-overlapping matches (at most 100,001) when stale.
  void RefreshFindMatches();
  std::int32_t FindMatchCount();
  std::int32_t FindCurrentIndex();
  // Select the next / previous match, wrapping around; false without matches.
  bool FindNext();
  bool FindPrevious();
  // Replaces the selection when it is a match, then selects the next match.
  void ReplaceCurrent();
  // Replaces every match in one undo step; returns how many.
  std::int32_t ReplaceAll();
  // The keys of the open bar; others go on to the editor's tables.
  bool HandleFindBarKey(const KeyEvent& event);
  void PaintFindBar(Renderer& renderer, const Rect& bounds);
  void RestoreFindState(const FindState& state);

  // ---- Painting helpers ----
  // The runs of a 0-based line from the tokenizer, the state carried from
  // the line above; valid until the next call.
  const std::vector<TokenRun>& TokensForLine(std::uint64_t line);
  // The view with tabs expanded to spaces, columns counted from startColumn.
  static std::wstring ExpandTabs(std::wstring_view view, std::int32_t tabWidth, std::uint64_t startColumn);
  // Of two colours, the one with the higher contrast on the background
  // (ties to the first); ReadableTextColor falls back to black or white
  // when even that one stays below 4.5:1.
  static Color HigherContrastColor(const Color& background, const Color& first, const Color& second);
  static Color ReadableTextColor(const Color& background, const Color& first, const Color& second);
  // Draws [from, to) of one display row, cut at the selection's ends and
  // around matched brackets. False when the row's right edge was reached.
  bool PaintTextSegment(Renderer& renderer, std::uint64_t row, std::uint64_t from, std::uint64_t to,
                        const Color& colour);
  void PaintDiagnosticBubble(Renderer& renderer);
  void PaintMagnifier(Renderer& renderer);

  // ---- vi state ----
  void ResetViState();

  // ---- vi mode: motions, objects, search, the interpreter and its repeat ----
  // Keys of the modal interpreter: a character key is its UTF-16 unit
  // (Backspace 8, Tab 9, Enter 13, Escape 27); keys without a character use
  // codes above the Unicode range.
  struct ViKey {
    static constexpr std::uint32_t Backspace = 8;
    static constexpr std::uint32_t Tab = 9;
    static constexpr std::uint32_t Enter = 13;
    static constexpr std::uint32_t Escape = 27;
    static constexpr std::uint32_t Left = 0x110001;
    static constexpr std::uint32_t Right = 0x110002;
    static constexpr std::uint32_t Up = 0x110003;
    static constexpr std::uint32_t Down = 0x110004;
    static constexpr std::uint32_t HalfPageUp = 0x110005;    // Ctrl+U outside Insert mode
    static constexpr std::uint32_t HalfPageDown = 0x110006;  // Ctrl+D outside Insert mode
    static constexpr std::uint32_t Redo = 0x110007;          // Ctrl+R outside Insert mode
    static constexpr std::uint32_t Home = 0x110008;
    static constexpr std::uint32_t End = 0x110009;
    static constexpr std::uint32_t Delete = 0x11000a;
    static constexpr std::uint32_t PageUp = 0x11000b;
    static constexpr std::uint32_t PageDown = 0x11000c;
    static constexpr std::uint32_t Increment = 0x11000d;
    static constexpr std::uint32_t Decrement = 0x11000e;
    static constexpr std::uint32_t DeleteWordBack = 0x11000f;
    static constexpr std::uint32_t DeleteToLineStart = 0x110010;
  };
  // What one key asks of the editor after the interpreter ran.
  enum class ViResult : std::uint32_t { None = 0, Undo = 1, Redo = 2, Quit = 3 };
  // Word motions and objects: "w" classes, or "W" (every non-blank is one class).
  enum class ViWordKind : std::uint8_t { kSmall = 0, kBig = 1 };
  // Text objects: "i" (inner) or "a" (around).
  enum class ViObjectExtent : std::uint8_t { kInner = 0, kAround = 1 };
  enum class ViSearchMatch : std::uint8_t { kAny = 0, kWholeWord = 1 };
  enum class ViSearchDirection : std::uint8_t { kForward = 0, kBackward = 1 };
  // Where a motion goes and how an operator takes its range: `inclusive`
  // takes the unit at the far end, `linewise` widens to whole lines.
  struct ViMotion {
    std::uint64_t target = 0;
    bool inclusive = false;
    bool linewise = false;
  };

  // 0 blank (tab, line feed, carriage return, space), 2 punctuation, 1 word
  // (digits, letters, "_", every unit from U+0080); kBig makes every
  // non-blank unit 1.
  static std::uint32_t ViCharClass(std::uint32_t unit, ViWordKind kind);
  // One code point forward: index + 1 (below the length), then over low
  // surrogates.
  static std::uint64_t NextCharIndex(std::wstring_view view, std::uint64_t index);
  // One code point back: index - 1, then back over low surrogates; 0 stays.
  static std::uint64_t PreviousCharIndex(std::wstring_view view, std::uint64_t index);
  // The index's line start moved forward over spaces and tabs only.
  static std::uint64_t FirstNonBlankOfLine(std::wstring_view view, std::uint64_t index);
  // Start of the 0-based line n; 0 below 1; the last line reached when the
  // text runs out (the empty line after a final line feed never counts).
  static std::uint64_t StartOfLineNumber(std::wstring_view view, std::uint64_t n);
  // Applies the motion `key` `count` times from `from`. `motion.target`
  // starts at `from`; the flags are only ever set. False for a key that is
  // no motion or a "%" without a bracket ahead on the line.
  static bool ApplyViMotion(std::wstring_view view, std::uint64_t from, std::uint32_t key, std::uint32_t count,
                            std::uint32_t pageLines, ViMotion& motion);
  // f, F, t or T for `ch` within the line of `from`; false when fewer than
  // `count` hits exist.
  static bool FindCharInLine(std::wstring_view view, std::uint64_t from, std::uint32_t command, std::uint32_t ch,
                             std::uint32_t count, std::uint64_t& target);
  // The word, bracket-pair or quote object at `at` as [start, end).
  static bool SelectViTextObject(std::wstring_view view, std::uint64_t at, std::uint32_t objectKey,
                                 ViObjectExtent extent, std::uint64_t& start, std::uint64_t& end);
  // Literal, case-sensitive search that wraps; moves `at` to the accepted
  // occurrence and answers whether there was one.
  static bool ViSearch(std::wstring_view view, std::uint64_t& at, std::wstring_view pattern, ViSearchMatch match,
                       ViSearchDirection direction);

  // The entry point of the modal keys: false (key left to the ordinary
  // paths) when vi mode is off or the editor is read-only; otherwise runs
  // the interpreter, applies undo, redo and quit, ends the edit and
  // answers true.
  bool HandleViInput(std::uint32_t key);
  // One key of the interpreter on the editor's text, cursor, anchor and
  // viState; calls itself while "." replays.
  ViResult ExecuteViCommand(std::uint32_t key, std::uint32_t pageLines);
  // The interpreter's only edit: replaces [start, end), taking the change's
  // undo snapshot first. Refuses (message "Edit is too large") a text longer
  // than max(its length, 4,194,304 units); answers whether it edited.
  bool ReplaceRange(std::uint64_t start, std::uint64_t end, std::wstring_view replacement);
  // Ends a Normal or Visual command: completes the change for ".", drops
  // what is pending and keeps the cursor off a line end.
  void FinishViCommand();
  // Drops the pending keys, counts, operator, argument and command line.
  void ClearViPending();
  // Appends a record to the recording within its budget, or disables it.
  void RecordViKey(ViKeyRecord record);
  // Records a change made to the text outside the interpreter while in
  // Insert mode (input-method commits, accepted completions).
  void RecordViTextChange(std::wstring_view oldText, std::wstring_view newText, std::uint64_t cursorBefore,
                          std::uint64_t cursorAfter);

 private:
  // The Normal and Visual command set for a counted, recorded key.
  void ExecuteViNormalKey(std::uint32_t key, std::uint32_t count, std::uint32_t pageLines);
  ViResult ExecuteViCommandLineKey(std::uint32_t key);
  void ExecuteViInsertKey(std::uint32_t key, std::uint32_t pageLines);
  void ExecuteViEscape();
  void RepeatViChange(std::uint32_t count, std::uint32_t pageLines);
  // lastChange = the recording (or nothing once it overflowed).
  void CompleteViChange();
  // Set by ReplaceRange: the key being run changed the text.
  std::uint8_t viKeyChanged_ = 0;

 public:

  // Replaces the clock that undo coalescing reads (tests set the time).
  void SetClock(MillisecondClock clock);

  // ---- Fields, in declaration order ----
  // The owner and the editor's input, painting and modal parts read them;
  // the text, cursor, anchor and caches change only through the operations
  // above. The plain options may be written directly.

  // Callbacks.
  std::function<void()> onQuitCommand;
  std::function<void(const std::wstring&)> onTextChanged;
  std::function<void(std::int32_t line, std::int32_t column)> onCursorMoved;
  std::function<bool(const KeyEvent&)> onKeyFilter;
  std::function<void(Point)> onContextMenu;
  std::function<void(std::int32_t line)> onGutterClick;
  // A paste gave up on the program holding the clipboard, which did not hand
  // it over in time: nothing was pasted.
  std::function<void()> onPasteTimedOut;
  // Selection-handle drag.
  Point dragPoint;
  std::uint32_t dragHandle = 0;  // 0 none, 1 start, 2 end
  // Modal editing.
  std::uint8_t viEnabled = 0;
  ViState viState;
  // Text and selection.
  std::wstring text;
  std::uint64_t cursor = 0;
  std::uint64_t anchor = 0;
  float preferredColumn = -1.0f;
  std::uint8_t modified = 0;
  std::uint8_t readOnly = 0;
  // Language hooks and options.
  Tokenizer tokenizer;
  CompletionProvider completionProvider;
  std::wstring lineCommentPrefix = L"//";
  std::wstring openBrackets = L"([{";
  std::wstring closeBrackets = L")]}";
  std::uint8_t autoClosePairs = 1;
  float fontSize = 0;
  std::uint8_t zoomShortcuts = 1;
  std::int32_t tabWidth = 4;
  std::uint8_t insertSpaces = 1;
  std::uint8_t showLineNumbers = 1;
  std::uint8_t wordWrap = 0;
  std::uint8_t highlightCurrentLine = 1;
  float preferredLines = 12.0f;
  // Markers.
  std::vector<LineAnnotation> lineAnnotations;
  std::int32_t currentLine = 0;
  std::vector<std::int32_t> markedLines;
  std::vector<DiagnosticRange> diagnostics;
  // Input-method composition.
  std::wstring compositionText;
  std::uint64_t compositionStart = 0;
  std::uint64_t compositionEnd = 0;
  std::uint64_t compositionCaret = 0;
  std::uint64_t compositionLength = 0;
  // Pointer press.
  std::uint8_t pointerPressed = 0;
  std::uint8_t dragStarted = 0;
  Point pressPoint;
  std::uint32_t selectUnit = 0;
  std::uint64_t unitStart = 0;
  std::uint64_t unitEnd = 0;
  // View and metrics.
  float scrollX = 0;
  float scrollY = 0;
  float charWidth = 8.0f;
  float lineHeight = 16.0f;
  std::uint8_t metricsValid = 0;
  // Line index.
  std::vector<std::uint64_t> lineStarts{0};
  std::uint8_t lineIndexValid = 0;
  // Display rows.
  std::vector<DisplayRow> displayRows;
  std::uint8_t displayRowsValid = 0;
  float displayRowsWidth = -1.0f;
  // Token cache.
  std::vector<std::uint32_t> lineStates;
  std::uint64_t lineStatesValidCount = 0;
  std::vector<TokenRun> tokenRuns;
  std::int64_t tokenCacheLine = -1;
  std::uint64_t tokenCacheRevision = 0;
  // Grows by one at every change of the text.
  std::uint64_t revision = 1;
  // Bracket next to the cursor and its partner; -1 none.
  std::int64_t bracketAt = -1;
  std::int64_t bracketMatch = -1;
  // History.
  std::vector<UndoSnapshot> undoStack;
  std::vector<UndoSnapshot> redoStack;
  std::int64_t lastUndoPushMs = 0;
  // Find and replace.
  std::uint8_t findOpen = 0;
  std::uint8_t replaceVisible = 0;
  std::uint8_t findFocusReplace = 0;
  std::wstring findQuery;
  std::wstring replaceText;
  std::uint8_t findMatchCase = 0;
  std::vector<FindMatch> findMatches;
  std::int32_t findCurrent = -1;
  std::uint8_t findMatchesValid = 0;
  // Completion.
  std::uint8_t completionOpen = 0;
  std::vector<CompletionItem> completionItems;
  std::int32_t completionSelected = 0;
  std::uint64_t completionStart = 0;
  Rect completionPopupRect;
  CompletionListener onCompletionChanged;
  // Storage for the hover text.
  std::wstring hoverText;
  std::shared_ptr<ScrollBar> verticalBar;
  std::shared_ptr<ScrollBar> horizontalBar;
  double wheelZoomRemainder = 0;
  // The character the window will translate from the key-down just
  // consumed (a tab, Ctrl+Space's space, Ctrl+Backspace's DEL); that one
  // character is dropped so the key does not act twice. 0 none.
  wchar_t consumedKeyCharacter = 0;

 private:
  // ---- Private helpers: history, keys and movement ----
  // Undo and Redo: saves the current state on `to` and puts the newest
  // snapshot of `from` in place; nothing when `from` is empty.
  void StepHistory(std::vector<UndoSnapshot>& from, std::vector<UndoSnapshot>& to);
  // The composition range limited to the current text.
  std::uint64_t ClampedCompositionStart() const;
  std::uint64_t ClampedCompositionEnd() const;
  // Moves cursor and anchor to `index`, then the common tail of the cursor
  // jumps: bracket match, notification when moved, repaint, scroll.
  void JumpTo(std::uint64_t index);
  std::uint64_t TextLength() const { return text.size(); }
  // Key tables of OnKeyDown.
  bool RouteKey(const KeyEvent& event);
  bool HandleCtrlKey(const KeyEvent& event);
  bool HandleAltKey(const KeyEvent& event);
  bool HandlePlainKey(const KeyEvent& event);
  // Backspace or Delete by code point or by word: the selection when there
  // is one; consumed even when read-only.
  enum class DeleteUnit : std::uint8_t { kCodePoint, kWord };
  bool DeleteByKey(std::uint32_t key, DeleteUnit unit);
  void MoveVertically(std::int32_t direction, SelectionExtend extend);
  void MoveByPage(std::int32_t direction, SelectionExtend extend);
  // Moves `count` lines (rows with word wrap) up or down at the preferred column.
  void MoveRows(std::int32_t direction, std::uint64_t count, SelectionExtend extend);
  void SmartHome(SelectionExtend extend);
  // The completion trigger after a typed character was inserted.
  void AfterTypedCharacter(wchar_t character);
  // Selects the match and scrolls to it.
  void SelectMatch(std::size_t match);
  // Whether the point lies in the gutter of line numbers.
  bool InGutter(Point point);
  // The current paint's text colours on the selection and on brackets.
  Color selectionTextColour_;
  Color bracketTextColour_;

  MillisecondClock clock_;
};

}  // namespace vx::ui
