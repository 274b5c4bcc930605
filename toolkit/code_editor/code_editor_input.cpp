// The code editor's input: the routing of key-downs (owner's filter, vi
// mode, completion list, find bar, then the Ctrl, Alt and plain key tables),
// typed characters (to the vi interpreter while vi mode is on), pointer
// presses, drags by character, word or line, gutter clicks, double clicks,
// the wheel with precise zoom remainders, the context menu, the mouse
// cursor, hover texts and focus changes.
#include <algorithm>
#include <cmath>

#include "toolkit/code_editor/code_editor.h"
#include "toolkit/code_editor/editor_keys.h"
#include "toolkit/code_editor/editor_text.h"
#include "toolkit/controls/text_boundaries.h"
#include "toolkit/element/drag_tracker.h"
#include "toolkit/element/key_classes.h"
#include "toolkit/element/scroll_bar.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {

using namespace editor_keys;

namespace {


// Pointer buttons.
constexpr std::uint32_t kPrimaryButton = 1;
constexpr std::uint32_t kSecondaryButton = 2;
// Cursor kinds.
constexpr std::uint32_t kArrowCursor = 1;
constexpr std::uint32_t kTextCursor = 3;
// Drag units.
constexpr std::uint32_t kUnitCharacter = 0;
constexpr std::uint32_t kUnitWord = 1;
constexpr std::uint32_t kUnitLine = 2;
// Precise wheel units per notch.
constexpr double kWheelDelta = 120.0;
// A second Ctrl bit: vi mode's own keys treat it like Ctrl.
constexpr std::uint32_t kModCtrlAlternate = 8;

SelectionExtend ExtendFor(const KeyEvent& event) {
  return (event.modifiers & kModShift) ? SelectionExtend::kExtend : SelectionExtend::kMove;
}

// The character the window translates from a key-down the editor consumes
// with this modifier state, or 0 when none reaches OnChar.
wchar_t CharacterOfConsumedKey(const KeyEvent& event) {
  bool ctrl = (event.modifiers & kModCtrl) != 0;
  bool alt = (event.modifiers & kModAlt) != 0;
  // Shift is not tested: Shift+Tab yields a tab character too.
  if (event.virtual_key == kTab && !ctrl && !alt) return L'\t';
  if (ctrl && !alt && event.virtual_key == kSpace) return L' ';
  // Windows translates Ctrl+Backspace to the DEL character, not to the 0x08 of a plain Backspace.
  if (ctrl && !alt && event.virtual_key == kBackspace) return 0x7F;
  return 0;
}

// The interpreter code of a key-down that vi mode takes for itself, or 0
// when the key goes on to the editor's tables: the editing and movement
// keys without Ctrl or Alt, and Ctrl+R, U and D outside Insert mode.
std::uint32_t ViCodeOfKey(const KeyEvent& event, bool insertMode) {
  using ViKey = CodeEditor::ViKey;
  bool ctrl = (event.modifiers & (kModCtrl | kModCtrlAlternate)) != 0;
  bool alt = (event.modifiers & kModAlt) != 0;
  // Tested before Ctrl, so combinations with both Ctrl and Alt also go on to the editor's tables.
  if (alt) return 0;
  if (!ctrl) {
    switch (event.virtual_key) {
      case kBackspace: return ViKey::Backspace;
      case kTab: return ViKey::Tab;
      case kEnter: return ViKey::Enter;
      case kEnd: return ViKey::End;
      case kHome: return ViKey::Home;
      case kLeft: return ViKey::Left;
      case kUp: return ViKey::Up;
      case kRight: return ViKey::Right;
      case kDown: return ViKey::Down;
      case kDelete: return ViKey::Delete;
      default: return 0;
    }
  }
  // In Insert mode these Ctrl keys keep their editor meaning: Ctrl+D, for example, selects a word
  // or finds the next match.
  if (insertMode) return 0;
  switch (event.virtual_key) {
    case 'R': return ViKey::Redo;
    case 'U': return ViKey::HalfPageUp;
    case 'D': return ViKey::HalfPageDown;
    default: return 0;
  }
}

}  // namespace

// ---- Keys ----

bool CodeEditor::OnKeyDown(const KeyEvent& event) {
  // Cleared for each key-down, so a character noted for an earlier key cannot swallow one typed
  // later.
  consumedKeyCharacter = 0;
  bool consumed = RouteKey(event);
  if (consumed) consumedKeyCharacter = CharacterOfConsumedKey(event);
  return consumed;
}

bool CodeEditor::RouteKey(const KeyEvent& event) {
  // The owner's filter sees the key before vi mode, the completion list and the find bar, and can
  // take it from them.
  if (onKeyFilter && onKeyFilter(event)) return true;
  // Read-only text and an open find bar bypass the vi interpreter for keys, leaving them to the
  // handlers below.
  if (viEnabled && !readOnly && !findOpen) {
    bool insert = viState.mode == static_cast<std::uint32_t>(ViMode::Insert);
    // Handled ahead of the completion list, so in Insert mode one Escape both closes the list and
    // reaches the interpreter.
    if (event.virtual_key == kEscape) {
      DismissCompletion();
      return HandleViInput(ViKey::Escape);
    }
    // In Insert mode the completion list keeps its keys (Enter accepts).
    if (insert && completionOpen && HandleCompletionKey(event)) return true;
    if (std::uint32_t code = ViCodeOfKey(event, insert); code != 0) return HandleViInput(code);
  }
  // A key that the list declined above may arrive here again. If it closed the list, the first
  // test fails. Otherwise it is declined a second time.
  if (completionOpen && HandleCompletionKey(event)) return true;
  if (findOpen && HandleFindBarKey(event)) return true;
  bool ctrl = (event.modifiers & kModCtrl) != 0;
  bool alt = (event.modifiers & kModAlt) != 0;
  if (ctrl && !alt) {
    if (viEnabled) viState.changeStarted = 0;
    return HandleCtrlKey(event);
  }
  if (alt && !ctrl) return HandleAltKey(event);
  // Ctrl and Alt held together also end up here, since the two branches above each require the
  // other to be up.
  return HandlePlainKey(event);
}

bool CodeEditor::HandleCtrlKey(const KeyEvent& event) {
  SelectionExtend extend = ExtendFor(event);
  bool shift = (event.modifiers & kModShift) != 0;
  switch (event.virtual_key) {
    case kBackspace:
    // DeleteByKey deletes a selection first, so the word unit applies only when nothing is
    // selected.
    case kDelete: return DeleteByKey(event.virtual_key, DeleteUnit::kWord);
    case kSpace: TriggerCompletion(); return true;
    case kEnd:
    case kHome:
    case kLeft:
    case kRight: {
      // Zero is already the target for Home, so that key has no line of its own below.
      std::uint64_t target = 0;
      if (event.virtual_key == kEnd) target = text.size();
      if (event.virtual_key == kLeft) target = PreviousWordBoundary(text, cursor);
      if (event.virtual_key == kRight) target = NextWordBoundary(text, cursor);
      SetCursor(target, extend);
      ScrollCursorIntoView();
      return true;
    }
    case kDigit0:
      // With zoom shortcuts off the key is reported as unhandled, so it remains available outside
      // the editor.
      if (!zoomShortcuts) return false;
      ZoomReset();
      return true;
    case 'A': SelectAll(); return true;
    case 'C': Copy(); return true;
    case 'D': SelectWordOrFindNext(); return true;
    case 'F':
    case 'G': OpenFind(false); return true;
    case 'H': OpenFind(true); return true;
    case 'K':
      // Only Ctrl+Shift+K deletes lines. Ctrl+K alone goes to the plain table, which does not
      // handle it.
      if (!shift) return HandlePlainKey(event);
      DeleteLines();
      return true;
    case 'L': SelectLine(); return true;
    case 'V': Paste(); return true;
    case 'X': Cut(); return true;
    case 'Y': Redo(); return true;
    case 'Z':
      if (shift) {
        Redo();
      } else {
        Undo();
      }
      return true;
    case kOemPlus:
    case kOemMinus:
      if (!zoomShortcuts) return false;
      if (event.virtual_key == kOemPlus) {
        ZoomIn();
      } else {
        ZoomOut();
      }
      return true;
    case kOem2: ToggleLineComment(); return true;
    case kOem4: OutdentLines(); return true;
    case kOem6: IndentLines(); return true;
    default: break;
  }
  // Keys that type these characters on other layouts.
  if (KeyMatchesCharacter(event, L'/')) {
    ToggleLineComment();
    return true;
  }
  // "=" counts as well because on many layouts it is the unshifted character of the plus key.
  if (zoomShortcuts && (KeyMatchesCharacter(event, L'+') || KeyMatchesCharacter(event, L'='))) {
    ZoomIn();
    return true;
  }
  if (zoomShortcuts && KeyMatchesCharacter(event, L'-')) {
    ZoomOut();
    return true;
  }
  // Ctrl combinations not listed above act like the bare key: Ctrl+Enter inserts a line break, and
  // Ctrl+Up moves one row up.
  return HandlePlainKey(event);
}

bool CodeEditor::HandleAltKey(const KeyEvent& event) {
  bool shift = (event.modifiers & kModShift) != 0;
  switch (event.virtual_key) {
    case kUp:
    case kDown:
      if (shift) {
        DuplicateLines();
      } else if (event.virtual_key == kUp) {
        MoveLinesUp();
      } else {
        MoveLinesDown();
      }
      return true;
    case kLeft:
    // Returned unhandled instead of going to the plain table, where these keys would move the
    // cursor.
    case kRight: return false;
    default: return HandlePlainKey(event);
  }
}

bool CodeEditor::HandlePlainKey(const KeyEvent& event) {
  SelectionExtend extend = ExtendFor(event);
  bool shift = (event.modifiers & kModShift) != 0;
  switch (event.virtual_key) {
    case kBackspace:
    case kDelete: return DeleteByKey(event.virtual_key, DeleteUnit::kCodePoint);
    case kTab:
      // Read-only text consumes Tab without changing anything, and Enter below does the same.
      if (readOnly) return true;
      if (shift) {
        OutdentLines();
      } else if (HasSelection()) {
        IndentLines();
      } else {
        InsertTab();
      }
      return true;
    case kEnter:
      if (!readOnly) InsertNewline();
      return true;
    // The result of CollapseSelection decides whether Escape is consumed or passed on.
    case kEscape: return CollapseSelection();
    case kPageUp: MoveByPage(-1, extend); return true;
    case kPageDown: MoveByPage(1, extend); return true;
    case kEnd: {
      std::uint64_t target = 0;
      // With wrapping, End stops at the end of the display row, not at the end of the whole line.
      if (wordWrap) {
        const DisplayRow& row = DisplayRows()[RowOfIndex(cursor)];
        target = row.start + row.length;
      } else {
        target = LineEndAt(text, cursor);
      }
      SetCursor(target, extend);
      // A negative value means no preferred column. The next vertical move takes a new one from
      // wherever the cursor then is.
      preferredColumn = -1.0f;
      ScrollCursorIntoView();
      return true;
    }
    case kHome:
      SmartHome(extend);
      preferredColumn = -1.0f;
      ScrollCursorIntoView();
      return true;
    case kLeft:
    case kRight:
      // Stepping by code point keeps the cursor from stopping between the two halves of a
      // surrogate pair.
      SetCursor(event.virtual_key == kLeft ? PreviousCodePointIndex(text, cursor) : NextCodePointIndex(text, cursor),
                extend);
      preferredColumn = -1.0f;
      ScrollCursorIntoView();
      return true;
    case kUp: MoveVertically(-1, extend); return true;
    case kDown: MoveVertically(1, extend); return true;
    case kF3:
      if (shift) {
        FindPrevious();
      } else {
        FindNext();
      }
      return true;
    default: return false;
  }
}

bool CodeEditor::DeleteByKey(std::uint32_t key, DeleteUnit unit) {
  // The key is consumed although nothing is deleted, so it is not offered to another handler.
  if (readOnly) return true;
  bool backward = key == kBackspace;
  if (HasSelection()) {
    DeleteSelection();
  } else if (unit == DeleteUnit::kWord) {
    if (backward) {
      DeleteWordBackward();
    } else {
      DeleteWordForward();
    }
  } else if (backward) {
    DeleteBackward();
  } else {
    DeleteForward();
  }
  return true;
}

void CodeEditor::SmartHome(SelectionExtend extend) {
  if (wordWrap) {
    const DisplayRow& row = DisplayRows()[RowOfIndex(cursor)];
    // On a wrapped continuation row Home goes to the start of the row. The switch between indent
    // and line start below applies to the first row of a line.
    if (row.continuation) {
      SetCursor(row.start, extend);
      return;
    }
  }
  std::uint64_t line = static_cast<std::uint64_t>(LineOfIndex(cursor));
  std::uint64_t start = LineStart(line);
  std::uint64_t indent = LeadingBlankCount(LineText(line));
  // Home alternates between the first non-blank character and the line start. For a line starting
  // at 100 with four leading blanks, cursor 107 goes to 104, 104 goes to 100, and 100 goes to 104.
  SetCursor(cursor - start == indent ? start : start + indent, extend);
}

void CodeEditor::MoveVertically(std::int32_t direction, SelectionExtend extend) { MoveRows(direction, 1, extend); }

void CodeEditor::MoveByPage(std::int32_t direction, SelectionExtend extend) {
  // A page is one row less than the view holds, so one row stays in sight. A height of 600 with
  // rows of 20 gives 30 - 1 = 29. An unset line height counts as one row.
  float per_page = lineHeight > 0 ? std::floor(ViewportRect().height / lineHeight) - 1 : 1;
  // A view lower than two rows would give zero or less. At least one row is moved, and the
  // conversion to unsigned stays in range.
  std::uint64_t n = static_cast<std::uint64_t>(std::max(per_page, 1.0f));
  if (wordWrap) {
    MoveRows(direction, n, extend);
    return;
  }
  // Without wrapping a page keeps the unit column, not the preferred one.
  std::uint64_t line = static_cast<std::uint64_t>(LineOfIndex(cursor));
  std::uint64_t last = LineCount() - 1;
  std::uint64_t target = direction < 0 ? (line > n ? line - n : 0) : std::min(line + n, last);
  SetCursor(IndexOfLineColumn(target, cursor - LineStart(line)), extend);
  ScrollCursorIntoView();
}

void CodeEditor::MoveRows(std::int32_t direction, std::uint64_t count, SelectionExtend extend) {
  // Lines without wrapping, display rows with it; either way at the
  // preferred display column, which a run of moves keeps.
  std::uint64_t from = 0;
  std::uint64_t last = 0;
  if (wordWrap) {
    from = RowOfIndex(cursor);
    // The two helpers below read displayRows directly and depend on DisplayRows() having been
    // called first, as it is here.
    last = DisplayRows().size() - 1;
  } else {
    from = static_cast<std::uint64_t>(LineOfIndex(cursor));
    last = LineCount() - 1;
  }
  auto start_of = [&](std::uint64_t k) { return wordWrap ? displayRows[k].start : LineStart(k); };
  auto text_of = [&](std::uint64_t k) {
    return wordWrap ? std::wstring_view(text).substr(displayRows[k].start, displayRows[k].length) : LineText(k);
  };
  // Taken in display columns, with tabs expanded, and only when no preference is set. Moving from
  // column 20 across a line of 5 characters to a longer line can therefore return to column 20.
  if (preferredColumn < 0) {
    preferredColumn = static_cast<float>(DisplayColumns(text_of(from), cursor - start_of(from), tabWidth));
  }
  std::uint64_t target = direction < 0 ? (from > count ? from - count : 0) : std::min(from + count, last);
  SetCursor(start_of(target) + ColumnToIndex(text_of(target), preferredColumn, tabWidth), extend);
  ScrollCursorIntoView();
}

bool CodeEditor::OnChar(const KeyEvent& event) {
  wchar_t c = event.character;
  // The character of a key-down that already acted is dropped once.
  wchar_t consumed = consumedKeyCharacter;
  // Forgotten with the next character, whether it matches or not. After Tab has inserted its
  // indentation, the tab character that follows is dropped here instead of being inserted as well.
  consumedKeyCharacter = 0;
  if (consumed != 0 && c == consumed) return true;
  if (viEnabled && !findOpen) {
    // Control characters are the translations of keys routed above.
    if (c < 0x20 || c == 0x7F) return true;
    return HandleViInput(static_cast<std::uint32_t>(c));
  }
  // Control characters other than tab are reported as unhandled.
  if (c < 0x20 && c != L'\t') return false;
  // Tested before the read-only check, so a query can be typed while the document cannot be
  // edited.
  if (findOpen) {
    if (findFocusReplace) {
      replaceText.push_back(c);
    } else {
      findQuery.push_back(c);
      findMatchesValid = 0;
      RefreshFindMatches();
    }
    Invalidate(kDirtyPaint);
    return true;
  }
  if (readOnly) return false;
  return TypeCharacter(c);
}

// ---- Pointer ----

bool CodeEditor::InGutter(Point point) { return showLineNumbers && point.x < Bounds().x + GutterWidth(); }

std::int32_t CodeEditor::SelectionHandleAt(Point point) {
  // Handles can be hit only if the theme's small controls measure at least 34 and there is a
  // selection.
  if (CurrentTheme().SmallControlSize < 34.0f || !HasSelection()) return 0;
  // The end handle is tested first and wins where the two overlap.
  if (SelectionHandleRect(2).Contains(point)) return 2;
  if (SelectionHandleRect(1).Contains(point)) return 1;
  return 0;
}

bool CodeEditor::OnPointerDown(const PointerEvent& event) {
  Focus();
  Point p = event.position;
  if (event.button == kPrimaryButton) {
    // A handle is tested before the popup, the find bar and the text. pointerPressed stays clear,
    // because OnPointerMove follows handles in a branch of its own.
    if (std::int32_t handle = SelectionHandleAt(p)) {
      dragHandle = static_cast<std::uint32_t>(handle);
      return true;
    }
  }
  // A secondary press is consumed without moving the cursor. OnContextMenu decides later whether
  // the selection stays.
  if (event.button == kSecondaryButton) return true;
  if (event.button != kPrimaryButton) return false;
  if (completionOpen && completionPopupRect.Contains(p)) {
    // Entries are lineHeight + 4 apart and begin 4 below the popup's top. With a line height of 16
    // and the top at 100, a press at 150 gives 46 / 20, which is row 2. Truncation toward zero
    // makes the strip above the first entry count as row 0.
    double row = std::trunc((p.y - completionPopupRect.y - 4) / (lineHeight + 4));
    if (row >= 0 && row < static_cast<double>(completionItems.size())) {
      completionSelected = static_cast<std::int32_t>(row);
      AcceptCompletion();
    }
    // A press inside the popup but below its last entry is consumed too. It neither closes the
    // list nor reaches the text behind it.
    return true;
  }
  // A press outside the popup closes the list and then goes on to do its normal work.
  DismissCompletion();
  Rect bar = FindBarRect(Bounds());
  if (findOpen && bar.Contains(p)) {
    findFocusReplace = replaceVisible && p.y > bar.y + bar.height / 2 ? 1 : 0;  // the lower row
    Invalidate(kDirtyPaint);
    return true;
  }
  pointerPressed = 1;
  pressPoint = p;
  dragStarted = 0;
  if (InGutter(p)) {
    // The line is found by testing a point just right of the gutter at the same height, because
    // the pressed point itself is not over text.
    std::uint64_t line =
        static_cast<std::uint64_t>(LineOfIndex(IndexAtPoint({Bounds().x + GutterWidth() + 1, p.y})));
    // The owner gets a line number counted from 1, before the press selects the line.
    if (onGutterClick) onGutterClick(static_cast<std::int32_t>(std::min<std::uint64_t>(line + 1, INT32_MAX)));
    anchor = LineStart(line);
    cursor = NextLineStart(text, anchor);
    // Dragging on from the gutter extends the selection by whole lines.
    selectUnit = kUnitLine;
    unitStart = anchor;
    unitEnd = cursor;
    Invalidate(kDirtyPaint);
    NotifyCursorMoved();
    return true;
  }
  std::uint64_t i = IndexAtPoint(p);
  if (event.click_count == 2) {
    selectUnit = kUnitWord;
    auto [start, end] = WordAround(text, i);
    anchor = start;
    cursor = end;
  } else if (event.click_count >= 3) {
    selectUnit = kUnitLine;
    anchor = LineStartBefore(text, i);
    cursor = NextLineStart(text, i);
  } else {
    selectUnit = kUnitCharacter;
    cursor = i;
    // With Shift the old anchor stays, so the selection is extended to the pressed position.
    if (!(event.modifiers & kModShift)) anchor = i;
  }
  // Keeps the bounds of what the press selected. OnPointerMove uses them so that the first word or
  // line stays wholly selected during a drag.
  unitStart = std::min(cursor, anchor);
  unitEnd = std::max(cursor, anchor);
  preferredColumn = -1.0f;
  UpdateBracketMatch();
  Invalidate(kDirtyPaint);
  NotifyCursorMoved();
  return true;
}

bool CodeEditor::OnPointerMove(const PointerEvent& event) {
  Point p = event.position;
  if (dragHandle != 0) {
    std::uint64_t i = IndexAtPoint(p);
    TextRange range = SelectionRange();
    anchor = dragHandle == 1 ? range.end : range.start;
    cursor = i;
    dragPoint = p;
  } else {
    if (!pointerPressed) return false;
    if (!dragStarted) {
      // Small movements are consumed without effect, so an unsteady click does not turn into a
      // selection. The distance grows with the UI scale.
      if (!IsBeyondDragThreshold(pressPoint, p, 4.0f * UiScale())) return true;
      dragStarted = 1;
    }
    std::uint64_t i = IndexAtPoint(p);
    if (selectUnit == kUnitCharacter) {
      cursor = i;
    } else {
      std::pair<std::uint64_t, std::uint64_t> unit =
          selectUnit == kUnitWord ? WordAround(text, i)
                                  : std::pair<std::uint64_t, std::uint64_t>{LineStartBefore(text, i),
                                                                            NextLineStart(text, i)};
      // The anchor moves to the far side of the first unit when the drag goes backwards. After
      // pressing on the word 10 to 15, dragging into 2 to 6 selects from 15 back to 2, and
      // dragging into 20 to 25 selects from 10 to 25.
      if (unit.first < unitStart) {
        anchor = unitEnd;
        cursor = unit.first;
      } else {
        anchor = unitStart;
        cursor = unit.second;
      }
    }
    Rect vp = ViewportRect();
    // A pointer above or below the view scrolls by one line for each move event that arrives.
    if (p.y < vp.y) {
      scrollY = std::max(scrollY - lineHeight, 0.0f);
    } else if (p.y > vp.y + vp.height) {
      scrollY += lineHeight;
    }
  }
  ScrollCursorIntoView();
  Invalidate(kDirtyPaint);
  NotifyCursorMoved();
  return true;
}

bool CodeEditor::OnPointerUp(const PointerEvent&) {
  // A handle drag ends here on its own, as it did not set pointerPressed.
  if (dragHandle != 0) {
    dragHandle = 0;
    return true;
  }
  if (!pointerPressed) return false;
  pointerPressed = 0;
  dragStarted = 0;
  selectUnit = kUnitCharacter;
  return true;
}

bool CodeEditor::OnPointerCancel(const PointerEvent&) {
  // The selection made so far is kept. Just the press itself ends.
  pointerPressed = 0;
  dragStarted = 0;
  selectUnit = kUnitCharacter;
  return true;
}

bool CodeEditor::OnPointerDoubleClick(const PointerEvent& event) {
  if (event.button != kPrimaryButton) return false;
  Focus();
  Point p = event.position;
  // Consumed without selecting, because the text position under the pointer is covered by the
  // popup or the bar.
  if ((completionOpen && completionPopupRect.Contains(p)) || (findOpen && FindBarRect(Bounds()).Contains(p))) {
    return true;
  }
  std::uint64_t i = IndexAtPoint(p);
  // Takes the word for a double click in the text, and the whole line for higher counts or in the
  // gutter.
  std::pair<std::uint64_t, std::uint64_t> range =
      event.click_count < 3 && !InGutter(p)
          ? WordAround(text, i)
          : std::pair<std::uint64_t, std::uint64_t>{LineStartBefore(text, i), NextLineStart(text, i)};
  if (event.modifiers & kModShift) {
    // Extends to whichever side of the range lies away from the anchor. With the anchor at 10, the
    // word 2 to 6 puts the cursor at 2, and the word 20 to 25 puts it at 25.
    cursor = range.first < anchor ? range.first : range.second;
  } else {
    anchor = range.first;
    cursor = range.second;
  }
  // Ends the press, so pointer movement after the double click does not drag the new selection.
  pointerPressed = 0;
  dragStarted = 0;
  selectUnit = kUnitCharacter;
  preferredColumn = -1.0f;
  UpdateBracketMatch();
  ScrollCursorIntoView();
  Invalidate(kDirtyPaint);
  NotifyCursorMoved();
  return true;
}

bool CodeEditor::OnPointerWheel(const PointerEvent& event) {
  if (event.modifiers & (kModCtrl | kModAlt)) {
    std::int64_t steps = 0;
    if (event.precise) {
      if (event.precise_delta == 0) {
        wheelZoomRemainder = 0;
        return false;
      }
      wheelZoomRemainder += event.precise_delta;
      // Collects small deltas until they make a full notch. Three deltas of 50 add up to 150,
      // which is one step with 30 left over. Truncating toward zero treats both directions alike.
      steps = static_cast<std::int64_t>(std::trunc(wheelZoomRemainder / kWheelDelta));
      wheelZoomRemainder -= static_cast<double>(steps) * kWheelDelta;
      // Still consumed, so a partial zoom movement does not scroll the text.
      if (steps == 0) return true;
    } else {
      wheelZoomRemainder = 0;
      if (event.wheel_notches == 0) return false;
      // A wheel with notches zooms one step per event, however many notches it reports.
      steps = event.wheel_notches > 0 ? 1 : -1;
    }
    // The font size saturates at its limits, so more steps change nothing.
    for (std::int64_t k = 0; k < std::min<std::int64_t>(std::abs(steps), 64); ++k) {
      if (steps > 0) {
        ZoomIn();
      } else {
        ZoomOut();
      }
    }
    return true;
  }
  // Ordinary scrolling discards the partial zoom, so the next zoom gesture starts from zero.
  wheelZoomRemainder = 0;
  float h = event.horizontal_wheel_notches;
  if (h != 0) {
    float d = event.precise ? event.horizontal_precise_delta : h * charWidth * 4;
    // The sign is turned round because a positive wheel delta moves toward the start, while the
    // bar's offset grows away from it.
    horizontalBar->ScrollBy(-d, ScrollNotify::kNotify);
    // When a notched event carries both directions, the vertical part is still handled below.
    if (event.precise || event.wheel_notches == 0) return true;
  } else if (event.precise && event.horizontal_precise_delta != 0) {
    horizontalBar->ScrollBy(-event.horizontal_precise_delta, ScrollNotify::kNotify);
    return true;
  }
  // After horizontal notches the vertical part is computed from notches.
  bool precise = event.precise && h == 0;
  float d = 0;
  // Without Shift one notch scrolls three lines. With Shift the vertical wheel scrolls sideways by
  // four character widths instead.
  if (!(event.modifiers & kModShift)) {
    d = precise ? event.precise_delta : lineHeight * event.wheel_notches * 3;
    if (d == 0) return false;
    verticalBar->ScrollBy(-d, ScrollNotify::kNotify);
  } else {
    d = precise ? event.precise_delta : charWidth * event.wheel_notches * 4;
    if (d == 0) return false;
    horizontalBar->ScrollBy(-d, ScrollNotify::kNotify);
  }
  return true;
}

bool CodeEditor::OnContextMenu(Point point) {
  // Without an owner callback the request is left unhandled and the focus does not change.
  if (!onContextMenu) return false;
  Focus();
  if (ViewportRect().Contains(point)) {
    std::uint64_t i = IndexAtPoint(point);
    TextRange range = SelectionRange();
    // A click inside the selection or at either end keeps it, so menu commands can act on it.
    // Elsewhere the cursor moves to the click first.
    if (i < range.start || i > range.end) {
      std::uint64_t before = cursor;
      cursor = anchor = std::min<std::uint64_t>(i, text.size());
      UpdateBracketMatch();
      if (cursor != before) NotifyCursorMoved();
      Invalidate(kDirtyPaint);
    }
  }
  // Called last, so the owner sees the cursor and selection that the menu will apply to.
  onContextMenu(point);
  return true;
}

std::uint32_t CodeEditor::CursorAt(Point point, std::uint32_t) {
  // The gutter, the find bar and the open popup show the arrow. Elsewhere the text cursor is used.
  if (InGutter(point)) return kArrowCursor;
  if (findOpen && FindBarRect(Bounds()).Contains(point)) return kArrowCursor;
  if (completionOpen && completionPopupRect.Contains(point)) return kArrowCursor;
  return kTextCursor;
}

std::wstring_view CodeEditor::HelpText(Point point) {
  if (!ViewportRect().Contains(point)) return Element::HelpText(point);
  std::uint64_t i = IndexAtPoint(point);
  // Annotations come before diagnostics: where both cover the position, the annotation's message
  // is shown.
  std::int64_t annotation = LineAnnotationAt(i);
  if (annotation >= 0) {
    // The text is kept in a member because the function returns a view, which would dangle if it
    // pointed to a local string.
    hoverText = lineAnnotations[static_cast<std::size_t>(annotation)].message;
    return hoverText;
  }
  for (const DiagnosticRange& range : diagnostics) {
    // The end is exclusive: start 10 with length 3 covers 10 to 12. Subtracting after the first
    // test avoids overflow in start + length. A range without text is passed over, so a later one
    // covering the same position can answer.
    if (range.start <= i && i - range.start < range.length && !range.text.empty()) {
      hoverText = range.text;
      return hoverText;
    }
  }
  return Element::HelpText(point);
}

// ---- Focus ----

void CodeEditor::OnGotFocus() { Invalidate(kDirtyPaint); }

void CodeEditor::OnLostFocus() {
  ClearViPending();
  ClearComposition();
  // The release may go to another element once the focus is lost, so the press is ended here and
  // later movement does not continue the drag.
  pointerPressed = 0;
  dragStarted = 0;
  DismissCompletion();
  Invalidate(kDirtyPaint);
}

}  // namespace vx::ui
