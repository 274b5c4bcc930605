// The code editor's vi interpreter: the entry point from the key routing, the
// key loop with its counts, the ":" "/" "?" command line, the edit step, the
// end-of-command bookkeeping, and the Normal and Visual command set
// (operators with their ranges, Visual selections, paste, join, case toggle,
// number increment, searches and the Insert entries).
//
// Sections:
//   Limits and text helpers
//   Operators, motions and jumps
//   Mode entries and searches
//   Case, numbers, paste and join
//   Arguments and motion steps
//   The entry point and the key loop
//   The command line
//   The Normal and Visual command set
//   The edit step and end-of-command bookkeeping
#include <algorithm>
#include <string>
#include <string_view>

#include "toolkit/code_editor/code_editor.h"
#include "toolkit/code_editor/code_editor_vi_shared.h"
#include "toolkit/code_editor/editor_text.h"

namespace vx::ui {

// ---- Limits and text helpers ----

namespace {

using ViKey = CodeEditor::ViKey;
using vi_detail::IsPrintableKey;
using vi_detail::KeyRecord;
using ViMode = CodeEditor::ViMode;

// Counts saturate here; the interpreter's edits may not grow the text past
// max(its length, kMaxViTextUnits).
constexpr std::uint32_t kMaxViCount = 10000;
constexpr std::uint64_t kMaxViTextUnits = 4194304;
// ExecuteViCommand compares before it appends, so the list can reach 65 keys; the key after that
// first drops the whole pending command, its counts included, and then starts a new one.
constexpr std::size_t kMaxPendingKeys = 64;
constexpr std::size_t kMaxCommandText = 4096;
// Increment and decrement read numbers of at most this many digits.
constexpr std::uint64_t kMaxNumberDigits = 17;
// HandleViInput passes this as the page size for each key. It is a fixed number of lines, not the
// height of the view.
constexpr std::uint32_t kViPageLines = 12;

// Only the flag is set here; ApplyJump fills in the target.
CodeEditor::ViMotion InclusiveMotion() {
  CodeEditor::ViMotion motion;
  motion.inclusive = true;
  return motion;
}
CodeEditor::ViMotion LinewiseMotion() {
  CodeEditor::ViMotion motion;
  motion.linewise = true;
  return motion;
}
bool IsDigit(wchar_t unit) { return unit >= L'0' && unit <= L'9'; }
// The range check comes before the cast because ViKey codes may lie above 0xFFFF. Where wchar_t
// has 16 bits, such a code would lose its high bits and could match a letter.
bool IsOneOf(std::uint32_t key, std::wstring_view keys) {
  return key <= 0xFFFF && keys.find(static_cast<wchar_t>(key)) != std::wstring_view::npos;
}

ViMode Mode(const CodeEditor& ed) { return static_cast<ViMode>(ed.viState.mode); }
void SetMode(CodeEditor& ed, ViMode mode) { ed.viState.mode = static_cast<std::uint32_t>(mode); }
bool InVisual(const CodeEditor& ed) { return Mode(ed) == ViMode::Visual || Mode(ed) == ViMode::VisualLine; }

// These keys keep the sticky column in ApplyMotionResult. "G" and "gg" are linewise but not
// listed, so they land on their target and reset the column.
bool IsVerticalKey(std::uint32_t key) {
  return key == L'j' || key == L'k' || key == ViKey::Up || key == ViKey::Down || key == ViKey::HalfPageUp ||
         key == ViKey::HalfPageDown || key == ViKey::PageUp || key == ViKey::PageDown;
}

// Steps `count` code points forward from `from`, never past the line end.
std::uint64_t CharsForwardInLine(std::wstring_view text, std::uint64_t from, std::uint32_t count,
                                 std::uint32_t* stepped = nullptr) {
  // With "abc", `from` 1 and `count` 5, the result is 3 and `stepped` is 2. ReplaceCharacters
  // relies on `stepped` to notice a line that is too short.
  std::uint64_t end = LineEndAt(text, from);
  std::uint64_t i = from;
  std::uint32_t n = 0;
  while (n < count && i < end) {
    // The clamp keeps a step that would pass the line end from leaving the line.
    i = std::min(end, CodeEditor::NextCharIndex(text, i));
    ++n;
  }
  if (stepped) *stepped = n;
  return i;
}

// The leading spaces and tabs of the index's line.
std::wstring Indentation(std::wstring_view text, std::uint64_t index) {
  std::uint64_t start = LineStartBefore(text, index);
  std::uint64_t end = CodeEditor::FirstNonBlankOfLine(text, index);
  return std::wstring(text.substr(start, end - start));
}

// Plain decimal without leading zeros, "-" when negative; locale-free.
std::wstring DecimalText(std::int64_t value) {
  bool negative = value < 0;
  // Negating in unsigned arithmetic gives the right magnitude even for the smallest int64, whose
  // signed negation would overflow.
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::wstring digits;
  // The body runs once before the test, so 0 gives "0" and not an empty string.
  do {
    digits.insert(digits.begin(), static_cast<wchar_t>(L'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  return negative ? L"-" + digits : digits;
}

// ---- Operators, motions and jumps ----

// The Visual selection as an operator range.
void VisualRange(CodeEditor& ed, std::uint64_t& start, std::uint64_t& end, bool& linewise) {
  std::uint64_t low = std::min(ed.cursor, ed.anchor);
  std::uint64_t high = std::max(ed.cursor, ed.anchor);
  if (Mode(ed) == ViMode::VisualLine) {
    start = LineStartBefore(ed.text, low);
    // The end is the start of the following line, so the last line's feed belongs to the range.
    end = NextLineStart(ed.text, high);
    linewise = true;
  } else {
    start = low;
    // A Visual selection includes the character under its higher end, while operator ranges
    // exclude their end. With plain letters, anchor 2 and cursor 5 give [2, 6).
    end = CodeEditor::NextCharIndex(ed.text, high);
    linewise = false;
  }
}

// "<" and ">" on the lines that [start, end) touches.
void ShiftLines(CodeEditor& ed, std::uint32_t op, std::uint64_t start, std::uint64_t end) {
  const std::wstring& text = ed.text;
  std::uint64_t first = LineStartBefore(text, start);
  // The end is exclusive, so the last touched line is found from `end - 1`. For "a\nb\n" and [0,
  // 2), index 1 is still on the first line and the second stays as it is. An empty range takes the
  // line it stands on.
  std::uint64_t span_end = end <= first ? NextLineStart(text, first) : NextLineStart(text, end - 1);
  if (span_end > first) {
    std::wstring rebuilt;
    std::uint64_t line = first;
    while (line < span_end) {
      std::uint64_t next = NextLineStart(text, line);
      std::wstring_view whole = std::wstring_view(text).substr(line, next - line);
      if (op == L'>') {
        // Every line in the span gets the four spaces, empty ones too.
        rebuilt += L"    ";
      } else if (!whole.empty() && whole[0] == L'\t') {
        whole.remove_prefix(1);
      } else {
        // At most four spaces go, and the count stops at the first other unit, so a line with two
        // spaces loses just those two.
        std::size_t spaces = 0;
        while (spaces < 4 && spaces < whole.size() && whole[spaces] == L' ') ++spaces;
        whole.remove_prefix(spaces);
      }
      rebuilt += whole;
      line = next;
    }
    // One replacement for all lines keeps the shift a single edit. `first` stays valid afterwards
    // because nothing before it changes.
    ed.ReplaceRange(first, span_end, rebuilt);
  }
  ed.cursor = CodeEditor::FirstNonBlankOfLine(ed.text, first);
  SetMode(ed, ViMode::Normal);
  ed.FinishViCommand();
}

// Applies the operator to [start, end): "d", "c" and "y" through the
// register, "<" and ">" as a shift.
void ApplyOperator(CodeEditor& ed, std::uint32_t op, std::uint64_t start, std::uint64_t end, bool linewise) {
  CodeEditor::ViState& vi = ed.viState;
  vi.stickyColumn = -1;
  if (op == L'<' || op == L'>') {
    ShiftLines(ed, op, start, end);
    return;
  }
  // The register must be filled before the branches below remove the text. Shifts have already
  // returned, so they leave it alone.
  vi.registerText = ed.text.substr(start, end - start);
  vi.registerLinewise = linewise ? 1 : 0;
  // Linewise register text ends in a line feed even when it came from a last line without one;
  // PasteRegister inserts it as whole lines and depends on that.
  if (linewise && (vi.registerText.empty() || vi.registerText.back() != L'\n')) vi.registerText += L'\n';
  if (op == L'y') {
    ed.cursor = start;
    SetMode(ed, ViMode::Normal);
  } else if (op == L'd') {
    bool ends_with_feed = !ed.text.empty() && ed.text.back() == L'\n';
    // Deleting a last line that has no feed takes the feed before it instead, or an empty line
    // would remain. In "a\nb", "dd" on "b" turns [2, 3) into [1, 3) and leaves "a".
    if (linewise && end == ed.text.size() && start > 0 && !ends_with_feed) --start;
    ed.ReplaceRange(start, end, {});
    ed.cursor = start;
    SetMode(ed, ViMode::Normal);
  } else {
    // A linewise change keeps the final feed, so an empty line remains to type on. "cc" on the
    // first line of "a\nb\n" replaces [0, 1) and leaves "\nb\n".
    if (linewise && end > start && ed.text[end - 1] == L'\n') --end;
    ed.ReplaceRange(start, end, {});
    ed.cursor = start;
    // The mode has to be set before FinishViCommand, which reads it: in Insert it leaves
    // `changeStarted` set, so the deletion and the typing after it share one undo step.
    SetMode(ed, ViMode::Insert);
  }
  ed.anchor = ed.cursor;
  ed.FinishViCommand();
}

// A motion's result: the pending operator takes the range, or the cursor
// moves (with the sticky column for vertical keys).
void ApplyMotionResult(CodeEditor& ed, std::uint32_t key, std::uint32_t count, std::uint32_t pageLines,
                       const CodeEditor::ViMotion& motion) {
  CodeEditor::ViState& vi = ed.viState;
  const std::wstring& text = ed.text;
  if (vi.pendingOperator != 0) {
    // Taking the lower and the higher index lets backward motions such as "h" give a forward
    // range.
    std::uint64_t start = std::min(ed.cursor, motion.target);
    std::uint64_t end = std::max(ed.cursor, motion.target);
    if (motion.linewise) {
      start = LineStartBefore(text, start);
      end = LineEndAt(text, end);
      // The line feed goes with the last line; a last line without one ends at the text end.
      if (end < text.size()) ++end;
    } else if (motion.inclusive && end < text.size()) {
      end = CodeEditor::NextCharIndex(text, end);
    }
    // "w" under an operator does not simply run to the next word's start. It stops at the line end
    // when the last word is the line's last, and "c" on a non-blank leaves the space after the
    // word alone.
    if ((key == L'w' || key == L'W') && ed.cursor < text.size()) {
      CodeEditor::ViMotion shorter;
      std::uint64_t s = ed.cursor;
      // `s` is where the last of the counted words starts, found by running the motion with one
      // step less.
      if (count > 1 && CodeEditor::ApplyViMotion(text, ed.cursor, key, count - 1, pageLines, shorter)) s = shorter.target;
      std::uint64_t line_end = LineEndAt(text, s);
      // In "ab\ncd" with the cursor at 0 and a target of 3, the line end is 2, so "dw" removes
      // "ab" and keeps the feed. When `s` is itself at a line end, the range is not cut.
      if (s != line_end && motion.target > line_end) end = line_end;
      auto kind = key == L'W' ? CodeEditor::ViWordKind::kBig : CodeEditor::ViWordKind::kSmall;
      std::uint32_t cls = CodeEditor::ViCharClass(text[ed.cursor], kind);
      if (vi.pendingOperator == L'c' && cls != 0) {
        // The change runs to the end of the current run of one character class. In "foo bar", "cw"
        // at 0 finds `last` 2 and replaces [0, 3), so the space stays.
        std::uint64_t last = ed.cursor;
        while (last + 1 < text.size() && CodeEditor::ViCharClass(text[last + 1], kind) == cls) ++last;
        // Further words are counted with "e" from the end of the first: "2cw" on "foo bar baz"
        // goes from 2 to 6 and replaces [0, 7). This overrides the cut at the line end made above.
        if (count > 1) {
          CodeEditor::ViMotion word_end;
          if (CodeEditor::ApplyViMotion(text, last, key == L'W' ? L'E' : L'e', count - 1, pageLines, word_end)) {
            last = word_end.target;
          }
        }
        end = std::min<std::uint64_t>(last + 1, text.size());
      }
    }
    ApplyOperator(ed, vi.pendingOperator, start, end, motion.linewise);
    return;
  }
  if (IsVerticalKey(key)) {
    std::uint64_t line_start = LineStartBefore(text, motion.target);
    // The column is taken at the first vertical key and kept through the following ones. From
    // column 10, "j" onto a line of 3 units stops at its end, and the next "j" onto a long line
    // returns to column 10. It counts text units, not screen columns.
    if (vi.stickyColumn < 0) vi.stickyColumn = static_cast<std::int64_t>(ed.cursor - LineStartBefore(text, ed.cursor));
    ed.cursor = std::min(line_start + static_cast<std::uint64_t>(vi.stickyColumn), LineEndAt(text, line_start));
  } else {
    ed.cursor = motion.target;
    vi.stickyColumn = -1;
  }
  // In the Visual modes the anchor stays put, which is what makes a motion extend the selection.
  if (Mode(ed) == ViMode::Normal) ed.anchor = ed.cursor;
  ed.FinishViCommand();
}

// An inclusive or linewise jump computed by the command itself (finds, G, gg).
void ApplyJump(CodeEditor& ed, std::uint32_t key, std::uint32_t count, std::uint64_t target,
               CodeEditor::ViMotion flags) {
  flags.target = target;
  // The page size does not matter here: ApplyMotionResult reads it just for "w" and "W", and jumps
  // are not passed with those keys.
  ApplyMotionResult(ed, key, count, kViPageLines, flags);
}

// Finishes "i" or "a" plus an object key. A pending operator takes the object's range charwise;
// without one, which happens in the Visual modes, the object becomes the selection. An object that
// is not found ends the command and changes nothing.
void SelectOrOperateOnObject(CodeEditor& ed, std::uint32_t argument, std::uint32_t key) {
  CodeEditor::ViState& vi = ed.viState;
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  auto extent = argument == L'a' ? CodeEditor::ViObjectExtent::kAround : CodeEditor::ViObjectExtent::kInner;
  if (!CodeEditor::SelectViTextObject(ed.text, ed.cursor, key, extent, start, end)) {
    ed.FinishViCommand();
    return;
  }
  vi.stickyColumn = -1;
  if (vi.pendingOperator != 0) {
    ApplyOperator(ed, vi.pendingOperator, start, end, false);
    return;
  }
  ed.anchor = start;
  // The range end is exclusive but the cursor sits on the last selected unit. The test for 0 keeps
  // the unsigned subtraction from wrapping.
  ed.cursor = end == 0 ? 0 : end - 1;
  // FinishViCommand would pull the cursor back from a line end, so an object that ends on a line
  // feed would lose it from the selection.
  ed.ClearViPending();
}

// "r": all or nothing. The line must still hold `count` characters from the cursor, so "3rx" on
// "ab" changes nothing. The cursor stays at the first replaced character.
void ReplaceCharacters(CodeEditor& ed, std::uint32_t key, std::uint32_t count) {
  std::uint32_t stepped = 0;
  std::uint64_t start = ed.cursor;
  std::uint64_t end = CharsForwardInLine(ed.text, start, count, &stepped);
  if (stepped == count && IsPrintableKey(key)) {
    if (ed.ReplaceRange(start, end, std::wstring(count, static_cast<wchar_t>(key & 0xFFFF)))) ed.cursor = start;
  }
  ed.FinishViCommand();
}

// ";" and ",": the stored find again, "," in the other direction.
void RepeatFind(CodeEditor& ed, std::uint32_t key, std::uint32_t count) {
  CodeEditor::ViState& vi = ed.viState;
  if (vi.lastFindCommand == 0) {
    ed.FinishViCommand();
    return;
  }
  std::uint32_t command = vi.lastFindCommand;
  // Just the local copy is reversed. `lastFindCommand` keeps the direction first typed, so ";"
  // after "," goes the original way again.
  if (key == L',') {
    if (command == L'f') command = L'F';
    else if (command == L'F') command = L'f';
    else if (command == L't') command = L'T';
    else command = L't';
  }
  std::uint64_t from = ed.cursor;
  // "t" and "T" stop beside the character they look for. Starting one unit closer to it makes the
  // repeat go on to the next one instead of finding the same one and staying where it is.
  if (command == L't' && from < LineEndAt(ed.text, from)) ++from;
  if (command == L'T' && from > LineStartBefore(ed.text, from)) --from;
  std::uint64_t target = 0;
  if (!CodeEditor::FindCharInLine(ed.text, from, command, vi.lastFindChar, count, target)) {
    ed.FinishViCommand();
    return;
  }
  ApplyJump(ed, key, count, target, InclusiveMotion());
}

// ---- Mode entries and searches ----

void EnterInsert(CodeEditor& ed, std::uint32_t key) {
  const std::wstring& text = ed.text;
  if (key == L'a') {
    // "a" does not step over the line end, so on an empty line it acts like "i".
    if (ed.cursor < LineEndAt(text, ed.cursor)) ed.cursor = CodeEditor::NextCharIndex(text, ed.cursor);
  } else if (key == L'I') {
    ed.cursor = CodeEditor::FirstNonBlankOfLine(text, ed.cursor);
  } else if (key == L'A') {
    ed.cursor = LineEndAt(text, ed.cursor);
  } else if (key == L'o') {
    std::wstring indent = Indentation(text, ed.cursor);
    std::uint64_t end = LineEndAt(text, ed.cursor);
    // ReplaceRange leaves the cursor after the inserted text, which here is just behind the new
    // line's indentation.
    ed.ReplaceRange(end, end, L"\n" + indent);
  } else if (key == L'O') {
    std::wstring indent = Indentation(text, ed.cursor);
    std::uint64_t start = LineStartBefore(text, ed.cursor);
    // The feed comes last here, so the cursor has to go back in front of it: with an indentation
    // of 4 it lands at `start + 4`.
    if (ed.ReplaceRange(start, start, indent + L"\n")) ed.cursor = start + indent.size();
  }
  ed.anchor = ed.cursor;
  SetMode(ed, ViMode::Insert);
  // Clearing just the pending keys leaves `changeStarted` as it is, so a line opened with "o" or
  // "O" and the text typed into it undo together.
  ed.ClearViPending();
}

// "v" and "V": from Normal a selection starts at the cursor, the same key again drops it, and the
// other key switches between charwise and linewise while keeping both ends.
void ToggleVisual(CodeEditor& ed, ViMode wanted) {
  if (Mode(ed) == ViMode::Normal) {
    ed.anchor = ed.cursor;
    SetMode(ed, wanted);
  } else if (Mode(ed) == wanted) {
    ed.anchor = ed.cursor;
    SetMode(ed, ViMode::Normal);
  } else {
    SetMode(ed, wanted);
  }
  ed.ClearViPending();
}

// ":", "/" and "?". From here on, keys other than Escape go to ExecuteViCommandLineKey until
// ClearViPending resets `commandLineActive`.
void OpenCommandLine(CodeEditor& ed, std::uint32_t key) {
  CodeEditor::ViState& vi = ed.viState;
  // This has to come first, since it also sets `commandLineActive` to 0.
  ed.ClearViPending();
  vi.commandLineActive = 1;
  vi.colonCommand = key == L':' ? 1 : 0;
  vi.searchWholeWord = 0;
  vi.searchBackward = key == L'?' ? 1 : 0;
  vi.commandText.clear();
}

// "n", "N", "*" and "#". The last two first store the word under the cursor as pattern and set the
// direction, so a later "n" repeats them.
void SearchCommand(CodeEditor& ed, std::uint32_t key, std::uint32_t count) {
  CodeEditor::ViState& vi = ed.viState;
  if (key == L'*' || key == L'#') {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    if (!CodeEditor::SelectViTextObject(ed.text, ed.cursor, L'w', CodeEditor::ViObjectExtent::kInner, start, end)) {
      ed.FinishViCommand();
      return;
    }
    vi.searchPattern = ed.text.substr(start, end - start);
    // Whole-word matching is used when the cursor is on a character of class 1; for other text,
    // such as a run of punctuation, matches may be anywhere.
    vi.searchWholeWord = CodeEditor::ViCharClass(ed.text[ed.cursor], CodeEditor::ViWordKind::kSmall) == 1 ? 1 : 0;
    vi.searchBackward = key == L'#' ? 1 : 0;
    // From the middle of a word, a backward search would find that same word first. Starting at
    // its first unit avoids this.
    if (key == L'#') ed.cursor = start;
  }
  bool backward = vi.searchBackward != 0;
  // "N" reverses this search alone; the stored direction stays, so "n" still goes the original
  // way.
  if (key == L'N') backward = !backward;
  // Each pass starts from where the previous one left the cursor.
  for (std::uint32_t i = 0; i < count; ++i) {
    CodeEditor::ViSearch(ed.text, ed.cursor, vi.searchPattern,
                         vi.searchWholeWord ? CodeEditor::ViSearchMatch::kWholeWord : CodeEditor::ViSearchMatch::kAny,
                         backward ? CodeEditor::ViSearchDirection::kBackward : CodeEditor::ViSearchDirection::kForward);
  }
  vi.stickyColumn = -1;
  if (Mode(ed) == ViMode::Normal) ed.anchor = ed.cursor;
  ed.FinishViCommand();
}

// ---- Case, numbers, paste and join ----

// "~": swaps the case of ASCII letters in the range; a Visual range returns
// to Normal with the cursor at its start.
void ToggleCase(CodeEditor& ed, std::uint32_t count) {
  std::uint64_t start = ed.cursor;
  std::uint64_t end = 0;
  bool visual = InVisual(ed);
  if (visual) {
    bool linewise = false;
    VisualRange(ed, start, end, linewise);
    if (linewise) end = LineEndAt(ed.text, std::max(ed.cursor, ed.anchor));
  } else {
    end = CharsForwardInLine(ed.text, start, count);
  }
  std::wstring toggled = ed.text.substr(start, end - start);
  bool changed = false;
  for (wchar_t& unit : toggled) {
    if (unit >= L'a' && unit <= L'z') {
      unit = static_cast<wchar_t>(unit - L'a' + L'A');
      changed = true;
    } else if (unit >= L'A' && unit <= L'Z') {
      unit = static_cast<wchar_t>(unit - L'A' + L'a');
      changed = true;
    }
  }
  // Without a letter in the range there is no edit, and so no undo step.
  if (changed) ed.ReplaceRange(start, end, toggled);
  // The replacement has the same length, so `end` is still valid. "2~" on "aB" gives "Ab" with
  // `end` 2, and FinishViCommand then steps back to 1.
  ed.cursor = visual ? start : end;
  if (visual) SetMode(ed, ViMode::Normal);
  ed.FinishViCommand();
}

// Adds `count` to, or subtracts it from, the first number at or right of the cursor on its line.
// From inside a number the run is widened to the left as well, so the whole number counts.
void ChangeNumber(CodeEditor& ed, std::uint32_t key, std::uint32_t count) {
  const std::wstring& text = ed.text;
  std::uint64_t line_start = LineStartBefore(text, ed.cursor);
  std::uint64_t line_end = LineEndAt(text, ed.cursor);
  std::uint64_t digit = ed.cursor;
  while (digit < line_end && !IsDigit(text[digit])) ++digit;
  if (ed.cursor >= line_end || digit >= line_end) {
    ed.FinishViCommand();
    return;
  }
  std::uint64_t start = digit;
  std::uint64_t end = digit;
  while (start > line_start && IsDigit(text[start - 1])) --start;
  while (end < line_end && IsDigit(text[end])) ++end;
  // A longer run cannot be read whole; replacing it would lose its tail.
  if (end - start > kMaxNumberDigits) {
    ed.FinishViCommand();
    return;
  }
  // A "-" directly before the digits is read as a sign, even after a word: "a-5" incremented by 1
  // becomes "a-4".
  bool negative = start > 0 && text[start - 1] == L'-';
  std::int64_t value = 0;
  // With at most 17 digits and a count of at most 10000, neither this loop nor the addition below
  // can overflow 64 bits.
  for (std::uint64_t i = start; i < end; ++i) value = value * 10 + (text[i] - L'0');
  if (negative) value = -value;
  value += key == ViKey::Increment ? count : -static_cast<std::int64_t>(count);
  // The old sign is part of the replaced range, so it can disappear: "-1" plus 3 becomes "2".
  // Leading zeros are lost too: "007" plus 1 becomes "8".
  std::uint64_t replace_from = negative ? start - 1 : start;
  std::wstring number = DecimalText(value);
  if (text.compare(replace_from, end - replace_from, number) != 0 && ed.ReplaceRange(replace_from, end, number)) {
    ed.cursor = replace_from + number.size() - 1;
  }
  ed.FinishViCommand();
}

// "p" and "P": puts `count` copies of the register in as one edit, after or before the cursor for
// charwise text, below or above the line for linewise text.
void PasteRegister(CodeEditor& ed, std::uint32_t key, std::uint32_t count) {
  CodeEditor::ViState& vi = ed.viState;
  const std::wstring& reg = vi.registerText;
  // Dividing the limit, rather than multiplying the size, avoids overflow and refuses a huge paste
  // before its string is built. `count` must be at least 1, which ExecuteViCommand's clamping
  // provides.
  if (reg.empty() || reg.size() > kMaxViTextUnits / count) {
    ed.FinishViCommand();
    return;
  }
  std::wstring copies;
  copies.reserve(reg.size() * count);
  for (std::uint32_t i = 0; i < count; ++i) copies += reg;
  const std::wstring& text = ed.text;
  if (!vi.registerLinewise) {
    std::uint64_t at = ed.cursor;
    if (key == L'p' && at < LineEndAt(text, at)) at = CodeEditor::NextCharIndex(text, at);
    // The cursor ends on the last pasted unit rather than behind it.
    if (ed.ReplaceRange(at, at, copies) && ed.cursor > 0) --ed.cursor;
  } else {
    std::uint64_t at = key == L'p' ? NextLineStart(text, ed.cursor) : LineStartBefore(text, ed.cursor);
    // Below a last line that has no feed, the pasted lines need one in front. With text "a" and
    // register "b\n", "\nb\n" goes in at 1, giving "a\nb\n" with the cursor at 2.
    bool feed_first = at == text.size() && !text.empty() && text.back() != L'\n';
    if (ed.ReplaceRange(at, at, feed_first ? L"\n" + copies : copies)) ed.cursor = at + (feed_first ? 1 : 0);
  }
  ed.FinishViCommand();
}

// "J": the count is the number of lines to join, so "3J" makes two joins, while "J" and "2J" make
// one each.
void JoinLines(CodeEditor& ed, std::uint32_t count) {
  std::uint32_t times = std::max<std::uint32_t>(count - 1, 1);
  for (std::uint32_t i = 0; i < times; ++i) {
    std::uint64_t feed = LineEndAt(ed.text, ed.cursor);
    // The last line has nothing below it to join.
    if (feed >= ed.text.size()) break;
    std::uint64_t next = feed + 1;
    while (next < ed.text.size() && (ed.text[next] == L' ' || ed.text[next] == L'\t')) ++next;
    // The feed and the next line's leading blanks become one space: in "a\n  b", [1, 4) is
    // replaced, giving "a b". The passes share one undo step because `changeStarted` stays set
    // until FinishViCommand.
    if (!ed.ReplaceRange(feed, next, L" ")) break;
    ed.cursor = feed;
  }
  ed.FinishViCommand();
}

// ---- Arguments and motion steps ----

// A key that completes `pendingArgument`.
void ExecuteArgument(CodeEditor& ed, std::uint32_t key, std::uint32_t count) {
  CodeEditor::ViState& vi = ed.viState;
  // Copied because the end of the command clears `pendingArgument`. A pending operator is still in
  // place at this point, which is how "dfx" and "dgg" work.
  std::uint32_t argument = vi.pendingArgument;
  if (argument == L'r') {
    ReplaceCharacters(ed, key, count);
  } else if (argument == L'i' || argument == L'a') {
    SelectOrOperateOnObject(ed, argument, key);
  } else if (argument == L'g') {
    if (key != L'g') {
      ed.FinishViCommand();
      return;
    }
    // This uses the typed count and not the combined one. Line numbers are zero-based, so "5gg"
    // asks for 4, and both "gg" and "1gg" ask for 0.
    std::uint64_t line = std::max<std::uint32_t>(vi.count, 1) - 1;
    ApplyJump(ed, key, count, CodeEditor::StartOfLineNumber(ed.text, line), LinewiseMotion());
  } else {
    // Stored before the search, so ";" can repeat a find that failed here.
    vi.lastFindChar = key;
    vi.lastFindCommand = argument;
    std::uint64_t target = 0;
    if (!CodeEditor::FindCharInLine(ed.text, ed.cursor, argument, key, count, target)) {
      ed.FinishViCommand();
      return;
    }
    // The find command is passed on, not the character looked for. Otherwise "fw" would get the
    // special range of "w", and "fj" would be treated as a vertical move.
    ApplyJump(ed, argument, count, target, InclusiveMotion());
  }
}

// "x", "C", "D", ";", ",", "G" and the motions.
void ExecuteMotionStep(CodeEditor& ed, std::uint32_t key, std::uint32_t count, std::uint32_t pageLines) {
  CodeEditor::ViState& vi = ed.viState;
  if (key == L'x') {
    vi.pendingOperator = L'd';
    ApplyOperator(ed, L'd', ed.cursor, CharsForwardInLine(ed.text, ed.cursor, count), false);
  } else if (key == L'C' || key == L'D') {
    vi.pendingOperator = key == L'C' ? L'c' : L'd';
    ApplyOperator(ed, vi.pendingOperator, ed.cursor, LineEndAt(ed.text, ed.cursor), false);
  } else if (key == L';' || key == L',') {
    RepeatFind(ed, key, count);
  } else if (key == L'G') {
    // Without a count, the text length serves as the line number: a text has no more line feeds
    // than units, so this is never below the last line's index. StartOfLineNumber has to settle on
    // the last line.
    std::uint64_t line = vi.count != 0 ? vi.count - 1 : ed.text.size();
    ApplyJump(ed, key, count, CodeEditor::StartOfLineNumber(ed.text, line), LinewiseMotion());
  } else {
    CodeEditor::ViMotion motion;
    if (!CodeEditor::ApplyViMotion(ed.text, ed.cursor, key, count, pageLines, motion)) {
      // A key that gives no motion also ends a pending operator, without touching the text.
      ed.FinishViCommand();
      return;
    }
    ApplyMotionResult(ed, key, count, pageLines, motion);
  }
}

}  // namespace

// ---- The entry point and the key loop ----

bool CodeEditor::HandleViInput(std::uint32_t key) {
  if (!viEnabled || readOnly) return false;
  viState.autoPairs = autoClosePairs;
  // Comparing `editCount` before and after shows whether this key edited, whichever command did
  // it.
  std::uint64_t edits_before = viState.editCount;
  ViResult result = ExecuteViCommand(key, kViPageLines);
  // The callback runs while this method still has work to do on the editor, so it must not destroy
  // it.
  if (result == ViResult::Quit && onQuitCommand) onQuitCommand();
  // StepHistory reports its own text change and leaves `editCount` alone, so undo and redo
  // continue in the branch without edits below.
  if (result == ViResult::Undo) Undo();
  if (result == ViResult::Redo) Redo();
  bool edited = viState.editCount != edits_before;
  if (edited) {
    MarkTextChanged();
    AfterEdit();
  } else {
    ScrollCursorIntoView();
    NotifyCursorMoved();
    Invalidate(kDirtyPaint);
  }
  // Typing in Insert mode offers completions once the word has two units.
  if (edited && Mode(*this) == ViMode::Insert && completionProvider) {
    if (CompletionPrefix(cursor).size() < 2) {
      DismissCompletion();
    } else {
      TriggerCompletion();
    }
  }
  return true;
}

// Runs one key. Escape comes first in every mode, then Insert mode and the open command line take
// their keys; what remains builds up a Normal or Visual command. Undo, redo and quit are returned
// for HandleViInput to carry out.
CodeEditor::ViResult CodeEditor::ExecuteViCommand(std::uint32_t key, std::uint32_t pageLines) {
  ViState& vi = viState;
  // Reset for each key, so FinishViCommand sees just the edits this key made.
  viKeyChanged_ = 0;
  vi.message.clear();
  cursor = std::min<std::uint64_t>(cursor, text.size());
  anchor = std::min<std::uint64_t>(anchor, text.size());
  bool insert = Mode(*this) == ViMode::Insert;
  if (!insert && key == ViKey::Delete) key = L'x';
  if (key == ViKey::Escape) {
    ExecuteViEscape();
    return ViResult::None;
  }
  if (insert) {
    ExecuteViInsertKey(key, pageLines);
    return ViResult::None;
  }
  if (vi.commandLineActive) return ExecuteViCommandLineKey(key);

  // No pending keys means that a new command starts here, so its recording starts afresh.
  if (vi.pendingKeys.empty()) {
    vi.recording.clear();
    vi.recordingBytes = 0;
    vi.recordingEnabled = 1;
  }
  if (vi.pendingKeys.size() > kMaxPendingKeys) ClearViPending();
  vi.pendingKeys.push_back(key);
  RecordViKey(KeyRecord(key));
  // "0" is a digit once a count has begun, as in "10j"; otherwise it is a command key.
  bool digit = (key >= L'1' && key <= L'9') || (key == L'0' && vi.count != 0);
  // While an argument is awaited, digits belong to it: "r5" writes a 5 and "f1" looks for a 1.
  if (vi.pendingArgument == 0 && digit) {
    vi.count = std::min<std::uint32_t>(10 * vi.count + (key - L'0'), kMaxViCount);
    return ViResult::None;
  }
  // The counts before and after an operator multiply: "2d3w" covers 6 words. A missing count is 0
  // and acts as 1.
  std::uint64_t effective = static_cast<std::uint64_t>(std::max<std::uint32_t>(vi.count, 1)) *
                            std::max<std::uint32_t>(vi.operatorCount, 1);
  auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(effective, kMaxViCount));
  // With something pending, "." and "u" are ordinary input, as in "r." or "fu".
  bool nothing_pending = vi.pendingArgument == 0 && vi.pendingOperator == 0;
  if (key == L'.' && nothing_pending) {
    RepeatViChange(count, pageLines);
    return ViResult::None;
  }
  if ((key == L'u' || key == ViKey::Redo) && nothing_pending) {
    // These keys do not pass through FinishViCommand, so the pending state is cleared here. A
    // count is dropped as well: "5u" undoes one step.
    ClearViPending();
    vi.recording.clear();
    return key == L'u' ? ViResult::Undo : ViResult::Redo;
  }
  ExecuteViNormalKey(key, count, pageLines);
  return ViResult::None;
}

// ---- The command line ----

CodeEditor::ViResult CodeEditor::ExecuteViCommandLineKey(std::uint32_t key) {
  ViState& vi = viState;
  if (key == ViKey::Enter) {
    if (vi.colonCommand) {
      // "q" is the one colon command acted on; any other text just closes the line.
      bool quit = vi.commandText == L"q";
      ClearViPending();
      return quit ? ViResult::Quit : ViResult::None;
    }
    // Kept as the pattern that "n" and "N" repeat.
    vi.searchPattern = vi.commandText;
    ViSearch(text, cursor, vi.searchPattern, vi.searchWholeWord ? ViSearchMatch::kWholeWord : ViSearchMatch::kAny,
             vi.searchBackward ? ViSearchDirection::kBackward : ViSearchDirection::kForward);
    anchor = cursor;
    ClearViPending();
    return ViResult::None;
  }
  if (key == ViKey::Backspace) {
    // On an empty line Backspace does nothing, and the command line stays open.
    if (!vi.commandText.empty()) vi.commandText.pop_back();
    return ViResult::None;
  }
  if (IsPrintableKey(key) && vi.commandText.size() < kMaxCommandText) {
    vi.commandText.push_back(static_cast<wchar_t>(key & 0xFFFF));
  }
  return ViResult::None;
}

// ---- The Normal and Visual command set ----

void CodeEditor::ExecuteViNormalKey(std::uint32_t key, std::uint32_t count, std::uint32_t pageLines) {
  ViState& vi = viState;
  bool visual = InVisual(*this);
  // Keys are rewritten just at the start of a command, so the "S" in "fS" remains the character to
  // find.
  if (vi.pendingArgument == 0 && vi.pendingOperator == 0) {
    if (visual) {
      // The mode must widen before the key is folded into its operator, because VisualRange reads
      // the mode to decide between whole lines and characters.
      if (key == L'C' || key == L'S' || key == L'D' || key == L'X' || key == L'Y') SetMode(*this, ViMode::VisualLine);
      if (key == L'C' || key == L'S' || key == L's') key = L'c';
      if (key == L'D' || key == L'X') key = L'd';
      if (key == L'Y') key = L'y';
    } else if (key == L'S' || key == L'Y') {
      key = key == L'S' ? L'c' : L'y';
      // With operator and key now equal, the doubled-operator branch below handles "S" as "cc" and
      // "Y" as "yy".
      vi.pendingOperator = key;
    } else if (key == L'X' || key == L's') {
      // "X" becomes "dh" and "s" becomes "cl", so both go through the usual motion path with their
      // count.
      vi.pendingOperator = key == L'X' ? L'd' : L'c';
      key = key == L'X' ? L'h' : L'l';
    }
  }
  if (vi.pendingArgument != 0) {
    ExecuteArgument(*this, key, count);
    return;
  }
  if (vi.pendingOperator != 0 && key == vi.pendingOperator) {
    std::uint64_t start = LineStartBefore(text, cursor);
    std::uint64_t end = start;
    // In "2dd" the first "d" moves the 2 to `operatorCount` and the second gets 2 as `count`, so
    // the range covers two lines, or fewer at the text end.
    for (std::uint32_t i = 0; i < count && end < text.size(); ++i) end = NextLineStart(text, end);
    ApplyOperator(*this, key, start, end, true);
    return;
  }
  if ((key == L'i' || key == L'a') && (vi.pendingOperator != 0 || visual)) {
    // After an operator or in a Visual mode, "i" and "a" begin a text object; in plain Normal mode
    // they fall through to EnterInsert. Returning without FinishViCommand keeps the command open
    // for its next key.
    vi.pendingArgument = key;
    return;
  }
  if (IsOneOf(key, L"fFtTgr")) {
    vi.pendingArgument = key;
    return;
  }
  bool is_operator = IsOneOf(key, L"cdy<>");
  if (is_operator && vi.pendingOperator == 0) {
    vi.pendingOperator = key;
    if (visual) {
      std::uint64_t start = 0;
      std::uint64_t end = 0;
      bool linewise = false;
      VisualRange(*this, start, end, linewise);
      // In the Visual modes the range is already known, so the operator runs at once instead of
      // waiting for a motion.
      ApplyOperator(*this, key, start, end, linewise);
    } else {
      // Setting the count aside frees `count` for a second number, as in "2d3w".
      vi.operatorCount = vi.count;
      vi.count = 0;
    }
    return;
  }
  if (is_operator || vi.pendingOperator != 0) {
    ExecuteMotionStep(*this, key, count, pageLines);
    return;
  }
  // Must be tested before the Insert entries, where "o" opens a line.
  if (key == L'o' && visual) {
    std::swap(cursor, anchor);
    ClearViPending();
  } else if (IsOneOf(key, L"iaIAoO")) {
    EnterInsert(*this, key);
  } else if (key == L'v' || key == L'V') {
    ToggleVisual(*this, key == L'v' ? ViMode::Visual : ViMode::VisualLine);
  } else if (IsOneOf(key, L":/?")) {
    OpenCommandLine(*this, key);
  } else if (IsOneOf(key, L"nN*#")) {
    SearchCommand(*this, key, count);
  } else if (key == L'~') {
    ToggleCase(*this, count);
  } else if (key == ViKey::Increment || key == ViKey::Decrement) {
    ChangeNumber(*this, key, count);
  } else if (key == L'p' || key == L'P') {
    PasteRegister(*this, key, count);
  } else if (key == L'J') {
    JoinLines(*this, count);
  } else {
    ExecuteMotionStep(*this, key, count, pageLines);
  }
}

// ---- The edit step and end-of-command bookkeeping ----

bool CodeEditor::ReplaceRange(std::uint64_t start, std::uint64_t end, std::wstring_view replacement) {
  std::uint64_t length = text.size();
  if (!(start <= end && end <= length)) return false;
  if (start == end && replacement.empty()) return false;
  // A text already longer than the limit can still be edited, as long as it does not grow.
  std::uint64_t limit = std::max(length, kMaxViTextUnits);
  // The first test keeps the subtraction in the second from wrapping below zero.
  if (replacement.size() > limit || length - (end - start) > limit - replacement.size()) {
    viState.message = L"Edit is too large";
    return false;
  }
  if (!viState.changeStarted) {
    // The snapshot must be taken before the text changes. `changeStarted` then holds further edits
    // of the same command to this one step.
    PushUndoState(UndoCoalesce::kNewStep);
    viState.changeStarted = 1;
  }
  text.replace(start, end - start, replacement);
  // Both ends collapse behind the new text, so a caller that wants another position sets it after
  // this call.
  cursor = anchor = start + replacement.size();
  viKeyChanged_ = 1;
  ++viState.editCount;
  return true;
}

// Closes a command. Callers must have set the final mode and cursor first, because both decide
// what happens here.
void CodeEditor::FinishViCommand() {
  ViState& vi = viState;
  bool insert = Mode(*this) == ViMode::Insert;
  // A change being replayed is not completed as a new one.
  if (viKeyChanged_ && !vi.replaying) CompleteViChange();
  if (!insert) {
    // Insert mode skips this, so typing goes on in the undo step that the command opened.
    vi.changeStarted = 0;
    vi.recording.clear();
  }
  ClearViPending();
  if (!insert) {
    cursor = std::min<std::uint64_t>(cursor, text.size());
    std::uint64_t line_start = LineStartBefore(text, cursor);
    // Outside Insert the cursor rests on a character, not behind the line's last one: in "abc" it
    // moves from 3 to 2. On an empty line it stays at the line start.
    if (cursor == LineEndAt(text, cursor) && cursor > line_start) cursor = PreviousCharIndex(text, cursor);
  }
  if (Mode(*this) == ViMode::Normal) anchor = cursor;
}

// Forgets a half-typed command and closes the command line, but leaves the mode, selection,
// recording and `changeStarted` alone, so callers can use it without ending an undo step.
void CodeEditor::ClearViPending() {
  viState.pendingKeys.clear();
  viState.count = 0;
  viState.operatorCount = 0;
  viState.pendingOperator = 0;
  viState.pendingArgument = 0;
  viState.commandLineActive = 0;
}

}  // namespace vx::ui
