// The code editor's vi Insert mode (text, deletions, line breaks with
// indentation, automatic bracket and quote pairs, cursor keys), Escape in
// every mode, the recording of a change key by key within its budget, and
// the "." repeat that replays the last complete change.
#include <algorithm>
#include <string>
#include <string_view>

#include "toolkit/code_editor/code_editor.h"
#include "toolkit/code_editor/code_editor_vi_shared.h"
#include "toolkit/code_editor/editor_text.h"

namespace vx::ui {

namespace {

using ViKey = CodeEditor::ViKey;
using ViMode = CodeEditor::ViMode;

// A recording may spend this much; each record costs a base plus two per
// unit of its text.
constexpr std::uint64_t kRecordingBudget = 1048576;
// A record with no text still costs 64, so a recording holds at most 1048576 / 64 = 16384 records.
constexpr std::uint64_t kRecordCost = 64;

using vi_detail::kClosePairs;
using vi_detail::kOpenPairs;
using vi_detail::KeyRecord;

bool IsSpaceOrTabUnit(wchar_t unit) { return unit == L' ' || unit == L'\t'; }

// One code point back from the cursor, the line break included.
void DeleteOneBack(CodeEditor& ed) {
  if (ed.cursor == 0) return;
  ed.ReplaceRange(CodeEditor::PreviousCharIndex(ed.text, ed.cursor), ed.cursor, {});
}

void InsertBackspace(CodeEditor& ed) {
  const std::wstring& text = ed.text;
  std::uint64_t cursor = ed.cursor;
  if (cursor == 0) return;
  std::uint64_t end = cursor;
  // With the caret between an empty pair, both halves go in one edit: an opener at 4 and its
  // closer at 5 with the cursor at 5 give the range [4, 6). The pair strings are parallel, so one
  // index serves both. The return above keeps cursor - 1 in range.
  if (ed.viState.autoPairs && cursor < text.size()) {
    std::size_t open = kOpenPairs.find(text[cursor - 1]);
    if (open != std::wstring_view::npos && text[cursor] == kClosePairs[open]) end = cursor + 1;
  }
  ed.ReplaceRange(CodeEditor::PreviousCharIndex(text, cursor), end, {});
}

void InsertDeleteWordBack(CodeEditor& ed) {
  const std::wstring& text = ed.text;
  std::uint64_t line_start = LineStartBefore(text, ed.cursor);
  if (ed.cursor == line_start) {
    DeleteOneBack(ed);
    return;
  }
  // Skips the blanks before the cursor, then one run of a single character class, without passing
  // the line start. In "ab cd  " with the cursor at 7, i goes to 5 and then to 3, so [3, 7) is
  // removed. At the line start itself the line break goes instead.
  std::uint64_t i = ed.cursor;
  while (i > line_start && IsSpaceOrTabUnit(text[i - 1])) --i;
  if (i > line_start) {
    std::uint32_t cls = CodeEditor::ViCharClass(text[i - 1], CodeEditor::ViWordKind::kSmall);
    while (i > line_start && CodeEditor::ViCharClass(text[i - 1], CodeEditor::ViWordKind::kSmall) == cls) --i;
  }
  ed.ReplaceRange(i, ed.cursor, {});
}

void InsertDeleteToLineStart(CodeEditor& ed) {
  std::uint64_t line_start = LineStartBefore(ed.text, ed.cursor);
  if (ed.cursor == line_start) {
    DeleteOneBack(ed);
    return;
  }
  std::uint64_t first = CodeEditor::FirstNonBlankOfLine(ed.text, ed.cursor);
  // Works in two stages: text after the indentation goes first, then the indentation. For "
  // foo" the range from cursor 7 is [4, 7); from cursor 4 it is [0, 4).
  ed.ReplaceRange(ed.cursor > first ? first : line_start, ed.cursor, {});
}

void InsertLineBreak(CodeEditor& ed, std::uint64_t start, std::uint64_t end) {
  const std::wstring& text = ed.text;
  std::uint64_t line_start = LineStartBefore(text, ed.cursor);
  // The copied indentation ends at the cursor at the latest. Breaking four spaces after the second
  // copies two, and the two behind the cursor follow onto the new line, which again has four.
  std::uint64_t indent_end = line_start;
  while (indent_end < ed.cursor && IsSpaceOrTabUnit(text[indent_end])) ++indent_end;
  std::wstring indent = text.substr(line_start, indent_end - line_start);
  std::wstring inserted = L"\n" + indent;
  std::uint64_t caret = 0;
  bool after_brace = ed.viState.autoPairs && ed.cursor > 0 && text[ed.cursor - 1] == L'{';
  if (after_brace) {
    inserted += L"    ";
    // Taken before the closing line is appended, so the caret ends on the indented middle line.
    // Between "{" and "}" without indentation, the insertion is "\n    \n" and caret is 5. A caret
    // of 0 means that no brace was involved and the cursor stays where ReplaceRange put it.
    caret = inserted.size();
    if (ed.cursor < text.size() && text[ed.cursor] == L'}') inserted += L"\n" + indent;
  }
  if (ed.ReplaceRange(start, end, inserted) && caret != 0) ed.cursor = ed.anchor = start + caret;
}

void InsertTyped(CodeEditor& ed, std::uint32_t key, std::uint64_t start, std::uint64_t end) {
  const std::wstring& text = ed.text;
  auto unit = static_cast<wchar_t>(key & 0xFFFF);
  std::wstring inserted(1, unit);
  bool paired = false;
  if (ed.viState.autoPairs && start == end) {
    bool quote = unit == L'\'' || unit == L'"';
    // Typing a closer or quote that already stands at the cursor steps over it without changing
    // the text. This must precede the opening test: a quote is not a word character, so before an
    // existing quote it would otherwise open a new pair.
    if (ed.cursor < text.size() && text[ed.cursor] == unit && (quote || kClosePairs.find(unit) != std::wstring_view::npos)) {
      ed.anchor = ++ed.cursor;
      return;
    }
    std::size_t open = kOpenPairs.find(unit);
    bool opens = quote || open != std::wstring_view::npos;
    // An opener or quote directly before a word character is inserted alone, so putting one in
    // front of existing text adds no stray closer. The end of the text, blanks and punctuation
    // allow a pair.
    bool free_after = ed.cursor >= text.size() ||
                      CodeEditor::ViCharClass(text[ed.cursor], CodeEditor::ViWordKind::kSmall) != 1;
    if (opens && free_after) {
      // The quote test has to come first, because a quote can get here with open at npos, which
      // must not index kClosePairs.
      inserted += quote ? unit : kClosePairs[open];
      paired = true;
    }
  }
  // Moves the caret back between the two halves, counting on ReplaceRange to have left it behind
  // them.
  if (ed.ReplaceRange(start, end, inserted) && paired) ed.anchor = --ed.cursor;
}

}  // namespace

void CodeEditor::ExecuteViInsertKey(std::uint32_t key, std::uint32_t pageLines) {
  // Recorded before it is carried out, so a key that changes nothing here, such as Backspace at
  // index 0, is still part of the repeat.
  RecordViKey(KeyRecord(key));
  std::uint64_t start = std::min(cursor, anchor);
  std::uint64_t end = std::max(cursor, anchor);
  bool selection = start != end;
  if (key == ViKey::Backspace) {
    if (selection) ReplaceRange(start, end, {});
    else InsertBackspace(*this);
  } else if (key == ViKey::Delete) {
    if (selection) ReplaceRange(start, end, {});
    else if (cursor < text.size()) ReplaceRange(cursor, NextCharIndex(text, cursor), {});
  } else if (key == ViKey::DeleteWordBack) {
    InsertDeleteWordBack(*this);
  } else if (key == ViKey::DeleteToLineStart) {
    InsertDeleteToLineStart(*this);
  } else if (key == ViKey::Enter) {
    InsertLineBreak(*this, start, end);
  } else if (key == ViKey::Tab || vi_detail::IsPrintableKey(key)) {
    InsertTyped(*this, key, start, end);
  } else {
    // Printable keys were consumed above, so "h" types a letter and only special keys can act as
    // motions here. The anchor follows the cursor even when the key is no motion, which drops a
    // selection.
    ViMotion motion;
    if (ApplyViMotion(text, cursor, key, 1, pageLines, motion)) cursor = motion.target;
    anchor = cursor;
  }
}

void CodeEditor::ExecuteViEscape() {
  ViState& vi = viState;
  if (static_cast<ViMode>(vi.mode) == ViMode::Insert) {
    // During a replay the last change is left alone. Otherwise the Escape is recorded before the
    // change is completed, so that the repeat also leaves Insert mode.
    if (!vi.replaying && vi.changeStarted) {
      RecordViKey(KeyRecord(ViKey::Escape));
      CompleteViChange();
    }
    if (cursor != LineStartBefore(text, cursor)) cursor = PreviousCharIndex(text, cursor);
  }
  // Tested after the Escape was recorded, since that record may itself exceed the budget and clear
  // the flag.
  if (!vi.recordingEnabled) vi.message = L"Repeat unavailable for this insertion";
  vi.mode = static_cast<std::uint32_t>(ViMode::Normal);
  vi.changeStarted = 0;
  vi.recording.clear();
  ClearViPending();
  cursor = std::min<std::uint64_t>(cursor, text.size());
  // Outside Insert mode the cursor rests on a character, not on the line end, unless the line is
  // empty. This covers the modes that skipped the step back above.
  if (cursor == LineEndAt(text, cursor) && cursor > LineStartBefore(text, cursor)) {
    cursor = PreviousCharIndex(text, cursor);
  }
  anchor = cursor;
}

void CodeEditor::CompleteViChange() {
  if (viState.recordingEnabled) viState.lastChange = viState.recording;
  else viState.lastChange.clear();
}

void CodeEditor::RecordViKey(ViKeyRecord record) {
  ViState& vi = viState;
  std::uint64_t cost = kRecordCost + 2 * static_cast<std::uint64_t>(record.text.size());
  // Checking cost first keeps the subtraction from wrapping below zero. A record with 10 units of
  // text costs 64 + 20 = 84.
  if (vi.recordingEnabled && cost <= kRecordingBudget && vi.recordingBytes <= kRecordingBudget - cost) {
    vi.recording.push_back(std::move(record));
    vi.recordingBytes += cost;
    return;
  }
  // A truncated recording would repeat a different edit, so it is dropped whole and later records
  // are refused while the flag is 0. The previous change goes too, so "." cannot replay an older
  // one by surprise.
  vi.recordingEnabled = 0;
  vi.recording.clear();
  vi.lastChange.clear();
}

void CodeEditor::RecordViTextChange(std::wstring_view oldText, std::wstring_view newText, std::uint64_t cursorBefore,
                                    std::uint64_t cursorAfter) {
  if (static_cast<ViMode>(viState.mode) != ViMode::Insert || oldText == newText) return;
  std::uint64_t prefix = 0;
  std::uint64_t common = std::min(oldText.size(), newText.size());
  while (prefix < common && oldText[prefix] == newText[prefix]) ++prefix;
  std::uint64_t old_end = oldText.size();
  std::uint64_t new_end = newText.size();
  // Stopping at prefix keeps a unit from counting in both the common start and the common end. For
  // "aa" becoming "aaa" the prefix is 2, nothing is removed and one "a" is inserted.
  while (old_end > prefix && new_end > prefix && oldText[old_end - 1] == newText[new_end - 1]) {
    --old_end;
    --new_end;
  }
  // Key 0 marks a text record for RepeatViChange, and positions are relative so that it can replay
  // elsewhere. "abcd" becoming "abXd" with the cursor at 3 before and after gives text "X", offset
  // -1, removed 1 and cursorAfter 1.
  RecordViKey({.key = 0,
               .text = std::wstring(newText.substr(prefix, new_end - prefix)),
               .offset = static_cast<std::int64_t>(prefix) - static_cast<std::int64_t>(cursorBefore),
               .removed = old_end - prefix,
               .cursorAfter = static_cast<std::int64_t>(cursorAfter) - static_cast<std::int64_t>(prefix)});
  viState.changeStarted = 1;
  ++viState.editCount;
}

void CodeEditor::RepeatViChange(std::uint32_t count, std::uint32_t pageLines) {
  ViState& vi = viState;
  // A copy, because the replayed commands can reach RecordViKey, which may clear lastChange during
  // the loop.
  std::vector<ViKeyRecord> change = vi.lastChange;
  ClearViPending();
  vi.recording.clear();
  if (vi.replaying) return;
  vi.replaying = 1;
  for (std::uint32_t n = 0; n < count; ++n) {
    for (const ViKeyRecord& record : change) {
      if (record.key != 0) {
        ExecuteViCommand(record.key, pageLines);
        continue;
      }
      std::int64_t start = static_cast<std::int64_t>(cursor) + record.offset;
      // A text record that does not fit around the present cursor is skipped and the replay goes
      // on. The sign is tested before the cast, as a negative start would become a huge index.
      if (start < 0 || static_cast<std::uint64_t>(start) + record.removed > text.size()) continue;
      auto from = static_cast<std::uint64_t>(start);
      if (ReplaceRange(from, from + record.removed, record.text)) {
        std::int64_t after = std::max<std::int64_t>(0, start + record.cursorAfter);
        cursor = anchor = std::min<std::uint64_t>(static_cast<std::uint64_t>(after), text.size());
      }
    }
  }
  vi.replaying = 0;
}

}  // namespace vx::ui
