// The editor's history: coalesced typing on an injected clock, the cap on the
// undo stack, redo, and the step boundaries after undo and redo; the text
// controls' history takes the same coalescing word by the same rule.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "tests/toolkit/code_editor/editor_fixture.h"
#include "toolkit/controls/text_editing.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"

namespace vx::ui {
namespace {

using testing::MakeEditor;

class EditorUndo : public ::testing::Test {
 protected:
  void SetUp() override {
    editor = MakeEditor(L"");
    editor->SetClock([this] { return now; });
  }
  void Type(const std::wstring& unit, std::int64_t after_ms) {
    now += after_ms;
    editor->InsertText(unit, UndoCoalesce::kJoinTyping);
  }

  // The text with the selection's anchor and cursor, compared as one.
  std::tuple<std::wstring, std::uint64_t, std::uint64_t> TextAnchorCursor() const {
    return {editor->text, editor->anchor, editor->cursor};
  }

  // Any starting point: the steady clock's epoch is arbitrary.
  std::int64_t now = 5'000'000;
  std::shared_ptr<CodeEditor> editor;
};

TEST_F(EditorUndo, TheTextControlsHistoryJoinsTheSameEdits) {
  struct Edit {
    UndoCoalesce coalesce;
    std::int64_t after_ms;
  };
  const Edit edits[] = {{UndoCoalesce::kJoinTyping, 0},   {UndoCoalesce::kJoinTyping, 100},
                        {UndoCoalesce::kNewStep, 100},    {UndoCoalesce::kJoinTyping, 100},
                        {UndoCoalesce::kJoinTyping, 800}, {UndoCoalesce::kNewStep, 0}};
  TextUndoHistory history;
  std::wstring text;
  for (const Edit& edit : edits) {
    now += edit.after_ms;
    history.Push(text, text.size(), text.size(), edit.coalesce, static_cast<std::uint64_t>(now));
    editor->InsertText(L"x", edit.coalesce);
    text += L"x";
    EXPECT_EQ(history.UndoDepth(), editor->undoStack.size());
  }
  EXPECT_EQ(history.UndoDepth(), 4u);
}

TEST_F(EditorUndo, TypingWithinTheWindowIsOneStep) {
  Type(L"a", 0);
  Type(L"b", 100);
  Type(L"c", 100);
  EXPECT_EQ(editor->undoStack.size(), 1u);
  editor->Undo();
  EXPECT_EQ(editor->text, L"");
  EXPECT_EQ(editor->cursor, 0u);
  EXPECT_FALSE(editor->CanUndo());
  EXPECT_TRUE(editor->CanRedo());
}

TEST_F(EditorUndo, ABurstStaysOneStepWhileEveryGapIsShort) {
  for (int i = 0; i < 100; ++i) Type(L"x", 699);  // 70 s of typing
  EXPECT_EQ(editor->undoStack.size(), 1u);
  Type(L"y", 700);
  EXPECT_EQ(editor->undoStack.size(), 2u);
}

TEST_F(EditorUndo, APauseStartsANewStep) {
  Type(L"a", 0);
  Type(L"b", 800);
  editor->Undo();
  EXPECT_EQ(editor->text, L"a");
  EXPECT_EQ(editor->cursor, 1u);
  editor->Undo();
  EXPECT_EQ(editor->text, L"");
}

TEST_F(EditorUndo, NonTypingEditsNeverJoin) {
  Type(L"a", 0);
  now += 10;
  editor->InsertText(L"pasted", UndoCoalesce::kNewStep);
  EXPECT_EQ(editor->undoStack.size(), 2u);
}

// Deleting the selection with nothing selected is no edit: the step undone
// stays to be redone and no new step is made.
TEST_F(EditorUndo, DeletingWithNothingSelectedKeepsTheHistory) {
  Type(L"ab", 0);
  editor->Undo();
  ASSERT_EQ(editor->redoStack.size(), 1u);
  editor->SetSelection(0, 0);
  editor->DeleteSelection();
  EXPECT_TRUE(editor->undoStack.empty());
  EXPECT_EQ(editor->redoStack.size(), 1u);
  editor->Redo();
  EXPECT_EQ(editor->text, L"ab");
}

TEST_F(EditorUndo, OnlyTypingSizedCommandsJoinTheTypingStep) {
  struct Case {
    const char* name;
    std::function<void(CodeEditor&)> command;
    bool joins;
  };
  const std::vector<Case> cases = {
      {"backspace", [](CodeEditor& e) { e.DeleteBackward(); }, true},
      {"delete", [](CodeEditor& e) { e.DeleteForward(); }, true},
      {"tab", [](CodeEditor& e) { e.InsertTab(); }, true},
      {"a letter", [](CodeEditor& e) { e.TypeCharacter(L'q'); }, true},
      {"a closing bracket", [](CodeEditor& e) { e.TypeCharacter(L')'); }, true},
      {"an opening bracket with its pair",
       [](CodeEditor& e) {
         e.SetSelection(9, 9);
         e.TypeCharacter(L'(');
       },
       true},
      {"a bracket around a selection",
       [](CodeEditor& e) {
         e.SetSelection(0, 2);
         e.TypeCharacter(L'(');
       },
       false},
      {"word backspace", [](CodeEditor& e) { e.DeleteWordBackward(); }, false},
      {"word delete", [](CodeEditor& e) { e.DeleteWordForward(); }, false},
      {"enter", [](CodeEditor& e) { e.InsertNewline(); }, false},
      {"indent", [](CodeEditor& e) { e.IndentLines(); }, false},
      {"comment", [](CodeEditor& e) { e.ToggleLineComment(); }, false},
      {"duplicate", [](CodeEditor& e) { e.DuplicateLines(); }, false},
      {"delete lines", [](CodeEditor& e) { e.DeleteLines(); }, false},
      {"delete a selection",
       [](CodeEditor& e) {
         e.SetSelection(0, 2);
         e.DeleteSelection();
       },
       false},
      {"paste",
       [](CodeEditor& e) {
         ASSERT_TRUE(vx::platform::SetClipboardText(L"Z"));
         e.Paste();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    editor->SetText(L"ab cd ef", TextNotify::kSilent);
    editor->SetSelection(4, 4);
    Type(L"x", 0);  // "ab cxd ef", a typing step open
    now += 10;
    c.command(*editor);
    EXPECT_EQ(editor->undoStack.size(), c.joins ? 1u : 2u);
  }
  testing::EmptyTheClipboard();
}

TEST_F(EditorUndo, TheStackKeepsTheNewest512Steps) {
  for (int i = 0; i < 513; ++i) {
    now += 1;
    editor->InsertText(L"x", UndoCoalesce::kNewStep);
  }
  EXPECT_EQ(editor->undoStack.size(), 512u);
  int undos = 0;
  while (editor->CanUndo()) {
    editor->Undo();
    ++undos;
  }
  EXPECT_EQ(undos, 512);
  EXPECT_EQ(editor->text, L"x");  // the text after the first edit
}

TEST_F(EditorUndo, RedoRestoresAndANewEditClearsIt) {
  Type(L"ab", 0);
  editor->SetCursor(1, SelectionExtend::kMove);
  Type(L"X", 1000);
  editor->Undo();
  EXPECT_EQ(editor->text, L"ab");
  EXPECT_EQ(editor->cursor, 1u);
  editor->Redo();
  EXPECT_EQ(editor->text, L"aXb");
  EXPECT_EQ(editor->cursor, 2u);
  editor->Undo();
  Type(L"Y", 1000);
  EXPECT_FALSE(editor->CanRedo());
  editor->Redo();  // nothing to redo: nothing happens
  EXPECT_EQ(editor->text, L"aYb");
  // Undo puts back the selection the step's first edit replaced, both ends.
  editor->SetSelection(2, 0);
  Type(L"Z", 1000);
  editor->Undo();
  EXPECT_EQ(TextAnchorCursor(), std::tuple(std::wstring(L"aYb"), 2u, 0u));
}

TEST_F(EditorUndo, TheFirstEditAfterUndoTakesANewSnapshot) {
  Type(L"a", 0);
  Type(L"b", 1000);
  editor->Undo();
  Type(L"c", 10);
  EXPECT_EQ(editor->text, L"ac");
  editor->Undo();
  EXPECT_EQ(editor->text, L"a");
  Type(L"d", 10);
  editor->Redo();  // the new edit emptied the redo stack
  EXPECT_EQ(editor->text, L"ad");
}

// A clock read a few milliseconds after its epoch (an injected one, or a fresh
// monotonic clock) must not make the edit after Undo join the step before it.
TEST_F(EditorUndo, AClockNearItsEpochStillStartsANewStepAfterUndo) {
  now = 0;
  Type(L"a", 0);
  now += 10;
  editor->InsertText(L"b", UndoCoalesce::kNewStep);
  editor->Undo();
  Type(L"c", 10);
  editor->Undo();
  EXPECT_EQ(editor->text, L"a");
}

TEST_F(EditorUndo, UndoNotifiesAndLimitsTheRestoredCursor) {
  Type(L"abc", 0);
  std::wstring told = L"not told";
  editor->onTextChanged = [&](const std::wstring& text) { told = text; };
  editor->undoStack.back().cursor = 99;  // a snapshot from a longer text
  editor->undoStack.back().anchor = 98;
  editor->Undo();
  EXPECT_EQ(told, L"");
  EXPECT_EQ(editor->cursor, 0u);
  EXPECT_EQ(editor->anchor, 0u);
  EXPECT_EQ(editor->lastUndoPushMs, 0);
}

TEST_F(EditorUndo, AModalInsertionIsOneStep) {
  editor->viEnabled = 1;
  editor->viState.mode = static_cast<std::uint32_t>(CodeEditor::ViMode::Insert);
  Type(L"a", 0);
  editor->viState.changeStarted = 1;
  Type(L"b", 5000);
  Type(L"c", 5000);
  editor->Undo();
  EXPECT_EQ(editor->text, L"");
  // Outside Insert mode every edit takes its own snapshot again.
  editor->viState.mode = static_cast<std::uint32_t>(CodeEditor::ViMode::Normal);
  editor->InsertText(L"d", UndoCoalesce::kNewStep);
  EXPECT_TRUE(editor->CanUndo());
  // A change mark left over from a vi session joins nothing once vi is off.
  editor->viState.mode = static_cast<std::uint32_t>(CodeEditor::ViMode::Insert);
  editor->viEnabled = 0;
  Type(L"e", 5000);
  editor->Undo();
  EXPECT_EQ(editor->text, L"d");
}

TEST_F(EditorUndo, RedoRestoresTheSelectionThatUndoReplaced) {
  Type(L"abcd", 0);
  editor->cursor = 1;
  editor->anchor = 3;
  editor->Undo();
  editor->Redo();
  EXPECT_EQ(TextAnchorCursor(), std::tuple(std::wstring(L"abcd"), 3u, 1u));
}

TEST_F(EditorUndo, AClockThatWentBackStartsANewStep) {
  Type(L"a", 0);
  Type(L"b", -100);  // the difference is taken unsigned: far beyond the window
  editor->Undo();
  EXPECT_EQ(editor->text, L"a");
}

TEST_F(EditorUndo, UndoAndRedoWithNothingSavedTellNobody) {
  int told = 0;
  editor->onTextChanged = [&](const std::wstring&) { ++told; };
  editor->onCursorMoved = [&](int, int) { ++told; };
  editor->Undo();
  editor->Redo();
  EXPECT_EQ(told, 0);
  EXPECT_FALSE(editor->CanUndo());
  EXPECT_FALSE(editor->CanRedo());
}

}  // namespace
}  // namespace vx::ui
