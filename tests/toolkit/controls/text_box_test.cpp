// The text box: keystrokes to text, caret and anchor; undo grouping and its
// cap; the clipboard (also when it refuses); composition and the
// input-method client; the context menu; the text rectangle and the
// measures.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/keys.h"
#include "platform/win32/ole.h"
#include "tests/toolkit/controls/controls_fixture.h"
#include "tests/toolkit/controls/text_controls_support.h"
#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/host/headless_host.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using testing::Key;
using testing::TextKeyCase;
using testing::TextStep;

class TextBoxTest : public testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    box_ = std::make_shared<TextBox>();
    box_->SetClock([this] { return now_; });
    box_->onTextChanged = [this](const std::wstring& text) { changes_.push_back(text); };
    box_->Arrange({0, 0, 200, 32});
  }
  void TearDown() override {
    testing::EmptyTestClipboard();
    ControlsTest::TearDown();
  }
  void Start(const std::wstring& text, std::size_t anchor, std::size_t caret) {
    box_->SetText(text);
    box_->SetSelection(anchor, caret);
    changes_.clear();
  }
  // Types each unit 100 ms after the one before.
  void Type(const std::wstring& text) {
    for (wchar_t unit : text) {
      now_ += 100;
      KeyEvent e;
      e.character = unit;
      box_->OnChar(e);
    }
  }

  std::shared_ptr<TextBox> box_;
  std::uint64_t now_ = 100000;
  std::vector<std::wstring> changes_;
};

class TextBoxKeys : public TextBoxTest, public ::testing::WithParamInterface<testing::TextKeyCase> {};

TEST_P(TextBoxKeys, KeystrokesGiveTextCaretAndAnchor) {
  const testing::TextKeyCase& c = GetParam();
  Start(c.text, c.anchor, c.caret);
  testing::ExpectTextKeyCase(*box_, c);
}

const TextStep kCtrlBack{kKeyBackspace, kModCtrl};
const TextStep kCtrlRight{kKeyRight, kModCtrl};

INSTANTIATE_TEST_SUITE_P(
    Table, TextBoxKeys,
    ::testing::Values(
        TextKeyCase{"CtrlBackspaceTakesTheWordAndItsBlank", L"hello world", 11, 11, {kCtrlBack}, L"hello ", 6, 6},
        TextKeyCase{"CtrlBackspaceTwiceEmpties", L"hello world", 11, 11, {kCtrlBack, kCtrlBack}, L"", 0, 0},
        TextKeyCase{"CtrlRightStopsAfterTheWord", L"foo, bar", 0, 0, {kCtrlRight}, L"foo, bar", 3, 3},
        TextKeyCase{"CtrlRightStopsAfterCommaAndBlank", L"foo, bar", 0, 0, {kCtrlRight, kCtrlRight}, L"foo, bar", 5,
                   5},
        TextKeyCase{"CtrlRightReachesTheEnd", L"foo, bar", 0, 0, {kCtrlRight, kCtrlRight, kCtrlRight}, L"foo, bar", 8,
                   8},
        TextKeyCase{"CtrlShiftLeftExtends", L"foo, bar", 8, 8, {{kKeyLeft, kModCtrl | kModShift}}, L"foo, bar", 8, 5},
        TextKeyCase{"LeftCollapsesToTheSelectionStart", L"abcdef", 2, 5, {{kKeyLeft}}, L"abcdef", 2, 2},
        TextKeyCase{"RightCollapsesToTheSelectionEnd", L"abcdef", 5, 2, {{kKeyRight}}, L"abcdef", 5, 5},
        TextKeyCase{"ShiftLeftMovesTheCaretOnly", L"abcdef", 2, 5, {{kKeyLeft, kModShift}}, L"abcdef", 2, 4},
        TextKeyCase{"ShiftHomeSelectsToTheStart", L"abc", 3, 3, {{kKeyHome, kModShift}}, L"abc", 3, 0},
        TextKeyCase{"AltLeftIsLeftAlone", L"abc", 3, 3, {{kKeyLeft, kModAlt}}, L"abc", 3, 3},
        TextKeyCase{"CtrlAltLeftMovesOneCharacter", L"abc", 3, 3, {{kKeyLeft, kModCtrl | kModAlt}}, L"abc", 2, 2},
        TextKeyCase{"BackspaceRemovesASurrogatePair", L"a\xD83D\xDE00", 3, 3, {{kKeyBackspace}}, L"a", 1, 1},
        TextKeyCase{"DeleteRemovesASurrogatePair", L"\xD83D\xDE00z", 0, 0, {{kKeyDelete}}, L"z", 0, 0},
        TextKeyCase{"ALoneSurrogateIsOneStep", L"a\xDE00z", 2, 2, {{kKeyBackspace}}, L"az", 1, 1},
        TextKeyCase{"RightStepsOverAPair", L"\xD83D\xDE00z", 0, 0, {{kKeyRight}}, L"\xD83D\xDE00z", 2, 2},
        TextKeyCase{"BackspaceRemovesTheSelection", L"abcdef", 1, 4, {{kKeyBackspace}}, L"aef", 1, 1},
        TextKeyCase{"BackspaceAtTheStartDoesNothing", L"abc", 0, 0, {{kKeyBackspace}}, L"abc", 0, 0},
        TextKeyCase{"CtrlDeleteTakesTheNextWord", L"foo bar", 0, 0, {{kKeyDelete, kModCtrl}}, L"bar", 0, 0},
        TextKeyCase{"TypingReplacesTheSelection", L"abcd", 1, 3, {{0, 0, L'X'}}, L"aXd", 2, 2},
        TextKeyCase{"ControlCharactersAreSwallowed", L"ab", 2, 2, {{0, 0, L'\x01'}, {0, 0, L'\x7F'}}, L"ab", 2, 2},
        TextKeyCase{"NulIsSwallowedToo", L"ab", 2, 2, {{0, 0, L'\0'}}, L"ab", 2, 2},
        TextKeyCase{"NulAndControlUnitsSetAsTextStay", std::wstring(L"a\0\x01" L"b", 4), 4, 4,
                   {{kKeyLeft}, {kKeyBackspace}}, std::wstring(L"a\0b", 3), 2, 2},
        TextKeyCase{"CtrlASelectsAll", L"abc", 1, 1, {{kKeyA, kModCtrl}}, L"abc", 0, 3},
        TextKeyCase{"CtrlAltAIsNotCtrlA", L"abc", 1, 1, {{kKeyA, kModCtrl | kModAlt}}, L"abc", 1, 1},
        TextKeyCase{"EndGoesToTheEnd", L"abc", 1, 1, {{kKeyEnd}}, L"abc", 3, 3},
        TextKeyCase{"CtrlXCutsTheSelection", L"abcd", 1, 3, {{kKeyX, kModCtrl}}, L"ad", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextBoxTest, ReadOnlyLetsNavigationAndCopyThroughAndRefusesEdits) {
  struct Case {
    TextStep step;
    bool handled;
  };
  const Case cases[] = {
      {{kKeyHome}, true},          {{kKeyEnd}, true},           {{kKeyLeft}, true},
      {{kKeyRight}, true},         {{kKeyA, kModCtrl}, true}, {{kKeyC, kModCtrl}, true},
      {{kKeyZ, kModCtrl}, true}, {{kKeyX, kModCtrl}, true}, {{kKeyV, kModCtrl}, false},
      {{kKeyBackspace}, false}, {{kKeyDelete}, false},     {{0, 0, L'q'}, false},
      {{kKeyEnter}, false},
  };
  ASSERT_TRUE(platform::SetClipboardText(L"pasted"));
  for (const Case& c : cases) {
    Start(L"abc", 1, 2);
    box_->PushUndoState(UndoCoalesce::kNewStep);
    box_->SetReadOnly(true);
    EXPECT_EQ(testing::RunTextStep(*box_, c.step), c.handled) << c.step.key << " " << int(c.step.character);
    EXPECT_EQ(box_->CommittedText(), L"abc");
    box_->SetReadOnly(false);
  }
  // The operations refuse too, not only their keys; Cut leaves the
  // clipboard alone.
  Start(L"abc", 0, 2);
  box_->SetReadOnly(true);
  EXPECT_FALSE(box_->Cut());
  EXPECT_FALSE(box_->Paste());
  EXPECT_EQ(box_->CommittedText(), L"abc");
  box_->SetReadOnly(false);
  // Ctrl+C of the read-only box put its selection on the clipboard.
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(L"b"));
  EXPECT_TRUE(changes_.empty());
  // Ctrl+Z and Ctrl+Y are taken but neither undoes nor redoes.
  Start(L"abc", 3, 3);
  Type(L"d");
  box_->SetReadOnly(true);
  EXPECT_TRUE(testing::RunTextStep(*box_, {kKeyZ, kModCtrl}));
  EXPECT_EQ(box_->CommittedText(), L"abcd");
  box_->SetReadOnly(false);
  ASSERT_TRUE(box_->Undo());
  box_->SetReadOnly(true);
  EXPECT_TRUE(testing::RunTextStep(*box_, {kKeyY, kModCtrl}));
  EXPECT_EQ(box_->CommittedText(), L"abc");
}

// Control characters are taken, so the box's owner never sees them.
// Enter is taken with or without a submit callback; Escape goes to its
// callback first and is taken only when the callback says so; a disabled
// box takes neither.
TEST_F(TextBoxTest, EnterSubmitsAndEscapeAsksItsCallback) {
  Start(L"ab", 2, 2);
  EXPECT_TRUE(box_->OnKeyDown(Key(kKeyEnter)));
  int submits = 0;
  box_->onSubmit = [&] { ++submits; };
  EXPECT_TRUE(box_->OnKeyDown(Key(kKeyEnter)));
  EXPECT_EQ(submits, 1);
  bool consume = false;
  int escapes = 0;
  box_->onEscape = [&] {
    ++escapes;
    return consume;
  };
  EXPECT_FALSE(box_->OnKeyDown(Key(kKeyEscape)));
  consume = true;
  EXPECT_TRUE(box_->OnKeyDown(Key(kKeyEscape)));
  EXPECT_EQ(escapes, 2);
  box_->SetEnabled(false);
  EXPECT_FALSE(box_->OnKeyDown(Key(kKeyEscape)));
  EXPECT_FALSE(box_->OnKeyDown(Key(kKeyEnter)));
  EXPECT_EQ(escapes + submits, 3);
}

// Ctrl+Backspace over a selection is a step of its own, also right after
// typing (a double click selects a word without ending the typing step).
TEST_F(TextBoxTest, CtrlBackspaceOverASelectionIsItsOwnStep) {
  Start(L"", 0, 0);
  Type(L"ab cd");
  PointerEvent clicks = testing::At(box_->CharacterRect(4).x, 16);
  clicks.click_count = 2;
  ASSERT_TRUE(box_->OnPointerDoubleClick(clicks));
  now_ += 100;
  EXPECT_TRUE(box_->OnKeyDown(Key(kKeyBackspace, kModCtrl)));
  EXPECT_EQ(box_->CommittedText(), L"ab ");
  ASSERT_TRUE(box_->Undo());
  EXPECT_EQ(box_->CommittedText(), L"ab cd");
  // On an emptied box a double click selects all, which ends the typing step.
  Start(L"", 0, 0);
  Type(L"a");
  now_ += 100;
  EXPECT_TRUE(box_->OnKeyDown(Key(kKeyBackspace)));
  ASSERT_EQ(box_->UndoDepth(), 1u);
  ASSERT_TRUE(box_->OnPointerDoubleClick(clicks));
  Type(L"b");
  EXPECT_EQ(box_->UndoDepth(), 2u);
  // A disabled box takes no press: the caret stays.
  box_->SetSelection(1, 1);
  box_->SetEnabled(false);
  EXPECT_FALSE(box_->OnPointerDown(testing::At(box_->CharacterRect(0).x, 16)));
  EXPECT_EQ(box_->Caret(), 1u);
  // Nor any typing.
  KeyEvent typed;
  typed.character = L'z';
  EXPECT_FALSE(box_->OnChar(typed));
  EXPECT_EQ(box_->CommittedText(), L"b");
}

// Losing focus commits a pending composition before the owner hears of it.
TEST_F(TextBoxTest, LosingFocusCommitsTheCompositionThenCallsBack) {
  Start(L"ab", 1, 1);
  box_->SetFocused(true);
  std::wstring seen;
  box_->onFocusLost = [&] { seen = box_->CommittedText(); };
  box_->SetComposition(L"xy", 0, 0);
  box_->SetFocused(false);
  EXPECT_EQ(seen, L"axyb");
  EXPECT_FALSE(box_->HasComposition());
  EXPECT_EQ(changes_, std::vector<std::wstring>{L"axyb"});
}

TEST_F(TextBoxTest, ControlCharactersAreHandledAndInsertNothing) {
  Start(L"ab", 2, 2);
  for (wchar_t unit : {L'\x01', L'\x1F', L'\x7F'}) {
    KeyEvent e;
    e.character = unit;
    EXPECT_TRUE(box_->OnChar(e)) << static_cast<int>(unit);
  }
  EXPECT_EQ(box_->CommittedText(), L"ab");
  EXPECT_TRUE(changes_.empty());
}

TEST_F(TextBoxTest, TypingWithin700MsIsOneUndoStep) {
  Start(L"", 0, 0);
  Type(L"abc");
  EXPECT_EQ(box_->CommittedText(), L"abc");
  EXPECT_EQ(box_->UndoDepth(), 1u);
  EXPECT_TRUE(testing::RunTextStep(*box_, {kKeyZ, kModCtrl}));
  EXPECT_EQ(box_->CommittedText(), L"");
  EXPECT_TRUE(testing::RunTextStep(*box_, {kKeyY, kModCtrl}));
  EXPECT_EQ(box_->CommittedText(), L"abc");
  ASSERT_TRUE(box_->Undo());
  EXPECT_TRUE(testing::RunTextStep(*box_, {kKeyZ, kModCtrl | kModShift}));
  EXPECT_EQ(box_->CommittedText(), L"abc");
}

// Backspace and Delete with nothing to remove change nothing: no step, no
// callback; over a selection they remove it as an undoable step and call back.
TEST_F(TextBoxTest, KeyboardDeletionsNotifyOnlyWhatTheyRemove) {
  struct Case {
    std::size_t anchor;
    std::size_t caret;
    std::uint32_t key;
    std::wstring expected;
  };
  for (const Case& c : {Case{0, 0, kKeyBackspace, L"abc"}, Case{3, 3, kKeyDelete, L"abc"},
                        Case{1, 3, kKeyBackspace, L"a"}, Case{2, 0, kKeyDelete, L"c"}}) {
    Start(L"abc", c.anchor, c.caret);
    EXPECT_TRUE(box_->OnKeyDown(Key(c.key)));
    EXPECT_EQ(box_->CommittedText(), c.expected);
    const bool removed = c.expected != L"abc";
    EXPECT_EQ(changes_, removed ? std::vector<std::wstring>{c.expected} : std::vector<std::wstring>{});
    EXPECT_EQ(box_->Undo(), removed) << c.key << " " << c.caret;
    EXPECT_EQ(box_->CommittedText(), L"abc");
  }
}

TEST_F(TextBoxTest, ACaretMoveOrAPauseStartsANewStep) {
  struct Case {
    const char* name;
    TextStep between;  // key 0: none
    std::uint64_t pause;
    std::vector<std::wstring> undo_trail;
  };
  const Case cases[] = {
      {"left between", {kKeyLeft}, 100, {L"ab", L""}},
      {"select all between", {kKeyA, kModCtrl}, 100, {L"ab", L""}},
      {"pause of 699 ms", {}, 599, {L""}},
      {"pause of 700 ms", {}, 600, {L"ab", L""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(L"", 0, 0);
    Type(L"ab");
    if (c.between.key != 0) testing::RunTextStep(*box_, c.between);
    now_ += c.pause;
    Type(L"c");
    std::vector<std::wstring> trail;
    while (box_->Undo()) trail.push_back(box_->CommittedText());
    EXPECT_EQ(trail, c.undo_trail);
  }
}

TEST_F(TextBoxTest, TheUndoStackKeepsTheLast200Steps) {
  Start(L"", 0, 0);
  for (int i = 0; i < 250; ++i) {
    now_ += 1000;
    KeyEvent e;
    e.character = L'a';
    box_->OnChar(e);
  }
  EXPECT_EQ(box_->UndoDepth(), 200u);
  int undone = 0;
  while (box_->Undo()) ++undone;
  EXPECT_EQ(undone, 200);
  EXPECT_EQ(box_->CommittedText(), std::wstring(50, L'a'));
}

// The history keeps whatever state it is handed; a restored caret and anchor
// past the restored text stop at its end.
TEST(TextUndoHistoryTest, ARestoredCaretAndAnchorStopAtTheEndOfTheRestoredText) {
  TextUndoHistory history;
  history.Push(L"ab", 5, 7, UndoCoalesce::kNewStep, 1);
  std::wstring text = L"abcdef";
  std::size_t caret = 6;
  std::size_t anchor = 6;
  ASSERT_TRUE(history.Undo(text, caret, anchor));
  EXPECT_EQ(text, L"ab");
  EXPECT_EQ(caret, 2u);
  EXPECT_EQ(anchor, 2u);
}

// Clearing the history also ends the burst: no last push is left behind.
TEST(TextUndoHistoryTest, ClearingForgetsTheLastPush) {
  TextUndoHistory history;
  history.Push(L"a", 1, 1, UndoCoalesce::kJoinTyping, 5000);
  ASSERT_EQ(history.LastPush(), 5000u);
  history.Clear();
  EXPECT_EQ(history.LastPush(), 0u);
  EXPECT_FALSE(history.CanUndo() || history.CanRedo());
}

// A reset coalescing clock means no burst, whatever the clock reads: with a
// clock that started moments ago, typing after select all or undo is still a
// step of its own.
TEST_F(TextBoxTest, AResetBurstHoldsOnAYoungClock) {
  now_ = 0;
  Start(L"", 0, 0);
  Type(L"ab");
  box_->SelectAll();
  Type(L"c");
  std::vector<std::wstring> trail;
  while (box_->Undo()) trail.push_back(box_->CommittedText());
  EXPECT_EQ(trail, (std::vector<std::wstring>{L"ab", L""}));
  Type(L"d");
  EXPECT_TRUE(box_->Undo());
  EXPECT_EQ(box_->CommittedText(), L"") << "the first push of a history is a step";
  // The time since the last push is an unsigned difference: a clock that
  // went back counts as a long pause.
  now_ = 5000;
  Start(L"", 0, 0);
  Type(L"a");
  now_ = 4000;
  Type(L"b");
  EXPECT_TRUE(box_->Undo());
  EXPECT_EQ(box_->CommittedText(), L"a");
}

// Each edit that is not typing starts its own undo step, even within 700 ms
// of typing; Backspace, Delete and committed input-method text join a burst
// as typed characters do.
TEST_F(TextBoxTest, UndoStepsOfEditsThatAreNotTyping) {
  ASSERT_TRUE(platform::SetClipboardText(L"P"));
  Start(L"", 0, 0);
  Type(L"ab");
  now_ += 100;
  EXPECT_TRUE(box_->Paste());
  EXPECT_EQ(box_->CommittedText(), L"abP");
  EXPECT_TRUE(box_->Undo());
  EXPECT_EQ(box_->CommittedText(), L"ab") << "a paste is a step of its own";

  Start(L"abcd", 4, 4);
  for (int i = 0; i < 2; ++i) {
    now_ += 100;
    box_->OnKeyDown(Key(kKeyBackspace));
  }
  box_->CommitText(L"x");
  now_ += 100;
  box_->CommitText(L"y");
  EXPECT_EQ(box_->CommittedText(), L"abxy");
  EXPECT_TRUE(box_->Undo());
  EXPECT_EQ(box_->CommittedText(), L"abcd") << "deletions and committed text join the burst";
}

TEST_F(TextBoxTest, DeleteSelectionIsAnUndoStepThatNotifiesAndReadOnlyRefusesIt) {
  Start(L"abcd", 1, 1);
  EXPECT_FALSE(box_->EraseSelection());
  EXPECT_FALSE(box_->DeleteSelection());
  box_->SetSelection(1, 3);
  box_->SetReadOnly(true);
  EXPECT_FALSE(box_->DeleteSelection());
  EXPECT_EQ(box_->CommittedText(), L"abcd");
  box_->SetReadOnly(false);
  EXPECT_TRUE(box_->DeleteSelection());
  EXPECT_EQ(box_->CommittedText(), L"ad");
  EXPECT_EQ(box_->Caret(), 1u);
  EXPECT_EQ(changes_, std::vector<std::wstring>{L"ad"});
  EXPECT_TRUE(box_->Undo());
  EXPECT_EQ(box_->CommittedText(), L"abcd");
  EXPECT_EQ(box_->Anchor(), 1u);
  EXPECT_EQ(box_->Caret(), 3u);
}

TEST_F(TextBoxTest, UndoAndRedoEndACompositionAndNotify) {
  Start(L"", 0, 0);
  Type(L"ab");
  changes_.clear();
  box_->SetComposition(L"x", 0, 0);
  EXPECT_TRUE(box_->Undo());
  EXPECT_FALSE(box_->HasComposition());
  box_->SetComposition(L"y", 0, 0);
  EXPECT_TRUE(box_->Redo());
  EXPECT_FALSE(box_->HasComposition());
  EXPECT_EQ(changes_, (std::vector<std::wstring>{L"", L"ab"}));
}

// Restores give back the selection; an edit after a restore starts a step
// of its own and drops what could be redone, and so does SetText.
TEST_F(TextBoxTest, RestoresKeepTheSelectionAndTheStepsApart) {
  Start(L"abcd", 1, 3);
  Type(L"X");
  EXPECT_TRUE(box_->Undo());
  EXPECT_EQ(box_->Anchor(), 1u);
  EXPECT_EQ(box_->Caret(), 3u);
  Type(L"Y");
  EXPECT_FALSE(box_->Redo()) << "an edit drops the redo steps";

  Start(L"", 0, 0);
  Type(L"ab");
  now_ += 800;
  Type(L"c");
  EXPECT_TRUE(box_->Undo());
  Type(L"d");
  EXPECT_TRUE(box_->Undo());
  EXPECT_EQ(box_->CommittedText(), L"ab") << "the first edit after an undo is a step of its own";
  EXPECT_TRUE(box_->Undo());
  box_->SetText(L"");
  EXPECT_FALSE(box_->Redo()) << "SetText forgets the redo steps too";

  // A selection set from outside is clamped and ends a typing burst.
  Start(L"ab", 0, 0);
  box_->SetSelection(7, 99);
  EXPECT_EQ(box_->Anchor(), 2u);
  EXPECT_EQ(box_->Caret(), 2u);
  Type(L"c");
  box_->SetSelection(3, 3);
  Type(L"d");
  EXPECT_EQ(box_->UndoDepth(), 2u);

  // Nothing on the clipboard: nothing pasted and no step.
  testing::EmptyTestClipboard();
  EXPECT_FALSE(box_->Paste());
  EXPECT_EQ(box_->UndoDepth(), 2u);
}

TEST_F(TextBoxTest, SetTextWithTheSameTextForgetsHistoryWithoutNotifying) {
  Start(L"", 0, 0);
  Type(L"ab");
  box_->SetComposition(L"x", 0, 0);
  changes_.clear();
  box_->SetText(L"ab");
  EXPECT_FALSE(box_->CanUndo());
  EXPECT_FALSE(box_->HasComposition());
  EXPECT_TRUE(changes_.empty());
  box_->SetText(L"abc");
  EXPECT_EQ(changes_, std::vector<std::wstring>{L"abc"});
  EXPECT_EQ(box_->Caret(), 3u);
}

// Setting the text (the same text too), a placeholder, read-only in either
// direction, undo, redo and select all each repaint; turning read-only on
// lets go of a held clear button.
TEST_F(TextBoxTest, SettersRepaintAndReadOnlyLetsGoOfTheClearButton) {
  Start(L"abc", 3, 3);
  struct Setter {
    const char* name;
    std::function<void()> run;
  };
  Type(L"d");
  const Setter setters[] = {
      {"undo", [&] { ASSERT_TRUE(box_->Undo()); }},
      {"redo", [&] { ASSERT_TRUE(box_->Redo()); }},
      {"the same text", [&] { box_->SetText(L"abcd"); }},
      {"a placeholder", [&] { box_->SetPlaceholder(L"Name"); }},
      {"read-only on", [&] { box_->SetReadOnly(true); }},
      {"read-only off", [&] { box_->SetReadOnly(false); }},
      {"select all", [&] { box_->SelectAll(); }},
  };
  for (const Setter& setter : setters) {
    box_->ClearDirtyFlags(kDirtyAll);
    setter.run();
    EXPECT_EQ(box_->DirtyFlags() & kDirtyPaint, kDirtyPaint) << setter.name;
  }
  // A clipboard of nothing but line breaks still pastes: the selection goes
  // and the paste is an undo step.
  ASSERT_TRUE(platform::SetClipboardText(L"\r\n"));
  box_->SelectAll();
  EXPECT_TRUE(box_->Paste());
  EXPECT_EQ(box_->CommittedText(), L"");
  EXPECT_TRUE(box_->Undo());
  EXPECT_EQ(box_->CommittedText(), L"abcd");
  const Rect clear = box_->ClearButtonRect();
  ASSERT_GT(clear.width, 0);
  ASSERT_TRUE(box_->OnPointerDown(testing::At(clear.x + 2, clear.y + 2)));
  ASSERT_TRUE(box_->IsClearButtonHeld());
  box_->SetReadOnly(true);
  EXPECT_FALSE(box_->IsClearButtonHeld());
  EXPECT_FALSE(box_->IsClearButtonHovered());
}

TEST_F(TextBoxTest, UndoHandsOverToTheOwnerWhenItsOwnStackIsEmpty) {
  Start(L"abc", 0, 0);
  int outer = 0;
  EXPECT_TRUE(box_->OnKeyDown(Key(kKeyZ, kModCtrl)));  // nothing set: nothing happens
  box_->undoExternally = [&] {
    ++outer;
    return true;
  };
  // The box's own Undo never hands over, and an empty stack leaves a
  // composition in place.
  box_->SetComposition(L"x", 0, 0);
  EXPECT_FALSE(box_->Undo());
  EXPECT_FALSE(box_->Redo());
  EXPECT_TRUE(box_->HasComposition());
  EXPECT_EQ(outer, 0);
  box_->ClearComposition();
  EXPECT_TRUE(box_->OnKeyDown(Key(kKeyZ, kModCtrl)));
  EXPECT_EQ(outer, 1);
  EXPECT_TRUE(box_->UndoOrDelegate());
  EXPECT_EQ(outer, 2);
  // The owner's answer is the answer.
  box_->undoExternally = [&] {
    ++outer;
    return false;
  };
  EXPECT_FALSE(box_->UndoOrDelegate());
  EXPECT_EQ(outer, 3);
  // With a step of its own the box undoes that and leaves the owner alone.
  Type(L"d");
  EXPECT_TRUE(box_->UndoOrDelegate());
  EXPECT_EQ(box_->CommittedText(), L"abc");
  EXPECT_EQ(outer, 3);
}

TEST_F(TextBoxTest, PasteDropsLineBreaksAndReplacesTheSelection) {
  Start(L"[xy]", 1, 3);
  ASSERT_TRUE(platform::SetClipboardText(L"a\r\nb"));
  EXPECT_TRUE(box_->OnKeyDown(Key(kKeyV, kModCtrl)));
  EXPECT_EQ(box_->CommittedText(), L"[ab]");
  EXPECT_EQ(box_->Caret(), 3u);
  EXPECT_EQ(changes_, std::vector<std::wstring>{L"[ab]"});
  EXPECT_TRUE(box_->Undo());
  EXPECT_EQ(box_->CommittedText(), L"[xy]");
}

TEST_F(TextBoxTest, CutDeletesOnlyWhatTheClipboardTook) {
  // Without a selection neither touches the clipboard.
  Start(L"hello", 2, 2);
  ASSERT_TRUE(platform::SetClipboardText(L"kept"));
  EXPECT_FALSE(box_->Copy());
  EXPECT_FALSE(box_->Cut());
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(L"kept"));
  Start(L"hello", 0, 5);
  {
    testing::ClipboardHeldElsewhere held;
    // Copy reports the selection, not what the clipboard did with it.
    EXPECT_TRUE(box_->Copy());
    EXPECT_FALSE(box_->Cut());
    EXPECT_EQ(box_->CommittedText(), L"hello");
  }
  EXPECT_TRUE(box_->Cut());
  EXPECT_EQ(box_->CommittedText(), L"");
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(L"hello"));
}

TEST_F(TextBoxTest, CompositionShowsInPlaceAndCommits) {
  Start(L"abcd", 1, 3);
  box_->SetComposition(L"X", 1, 0);
  EXPECT_EQ(box_->Text(), L"aXd");
  EXPECT_EQ(box_->CommittedText(), L"abcd");
  box_->SetSelection(0, 0);
  box_->SetComposition(L"XY", 2, 0);  // keeps the range of the first call
  EXPECT_EQ(box_->Text(), L"aXYd");
  EXPECT_EQ(box_->CompositionRange().start, 1u);  // not the caret's 0
  box_->CommitText(L"Y");
  EXPECT_EQ(box_->CommittedText(), L"aYd");
  EXPECT_EQ(box_->Caret(), 2u);
  EXPECT_EQ(box_->Anchor(), 2u);
  EXPECT_EQ(changes_, std::vector<std::wstring>{L"aYd"});
  EXPECT_EQ(box_->CompositionRange().start, std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(box_->CompositionRange().length, 0u);
}

TEST_F(TextBoxTest, CompositionTargetIsClampedToTheComposition) {
  Start(L"abcd", 3, 1);
  box_->SetComposition(L"xy", 5, 5);
  EXPECT_EQ(box_->Text(), L"axyd");
  const TextRange selection = box_->SelectionRange();
  EXPECT_EQ(selection.start, 3u);
  EXPECT_EQ(selection.end, 3u);
  // The replaced range starts at 1; the composition is two units long.
  const CompositionSpan composition = box_->CompositionRange();
  EXPECT_EQ(composition.start, 1u);
  EXPECT_EQ(composition.length, 2u);
}

TEST_F(TextBoxTest, ReplaceRangeClampsAndSaturates) {
  struct Case {
    std::uint64_t start;
    std::uint64_t count;
    std::wstring expected;
    std::size_t caret;
  };
  const Case cases[] = {
      {1, 2, L"aZd", 2},
      {1, std::numeric_limits<std::uint64_t>::max(), L"aZ", 2},
      {std::numeric_limits<std::uint64_t>::max(), 3, L"abcdZ", 5},
  };
  for (const Case& c : cases) {
    Start(L"abcd", 0, 0);
    box_->ReplaceRange(c.start, c.count, L"Z");
    EXPECT_EQ(box_->CommittedText(), c.expected);
    EXPECT_EQ(box_->Caret(), c.caret);
    EXPECT_EQ(box_->Anchor(), c.caret);
  }
  // A pending composition is dropped, not committed in the range's place.
  Start(L"abcd", 0, 0);
  box_->SetComposition(L"xy", 0, 0);
  box_->ReplaceRange(1, 2, L"Z");
  EXPECT_EQ(box_->CommittedText(), L"aZd");
  EXPECT_FALSE(box_->HasComposition());
}

TEST_F(TextBoxTest, ReadOnlyOrDisabledBoxesTakeNoComposition) {
  Start(L"ab", 2, 2);
  box_->SetComposition(L"x", 0, 0);
  ASSERT_TRUE(box_->HasComposition());
  box_->SetReadOnly(true);
  EXPECT_FALSE(box_->HasComposition()) << "becoming read-only ends a composition";
  box_->SetComposition(L"x", 0, 0);
  box_->ReplaceText(0, 1, L"z");
  EXPECT_FALSE(box_->HasComposition());
  box_->SetReadOnly(false);
  box_->SetEnabled(false);
  box_->CommitText(L"x");
  EXPECT_EQ(box_->CommittedText(), L"ab");
}

// Exactly between two caret stops the left one wins. At 20 DIPs the face's
// advance is 12 DIPs, so the stops and their middle are exact.
TEST_F(TextBoxTest, APointExactlyBetweenTwoStopsTakesTheLeftOne) {
  Theme theme = BaseTheme();
  theme.FontSize = 20;
  SetTheme(theme);
  Start(L"abcd", 0, 0);
  const float left = box_->CharacterRect(1).x;
  const float right = box_->CharacterRect(2).x;
  ASSERT_FLOAT_EQ(right - left, 12);
  EXPECT_EQ(box_->PositionFromPoint((left + right) / 2), 1u);
  EXPECT_EQ(box_->PositionFromPoint((left + right) / 2 + 0.01f), 2u);
}

TEST_F(TextBoxTest, CaretRectFollowsTheSelectionEnd) {
  // Whichever end the caret is on, the range is in text order.
  for (const auto& [anchor, caret] : {std::pair{3, 1}, std::pair{1, 3}}) {
    Start(L"abcd", anchor, caret);
    EXPECT_EQ(box_->SelectionRange().start, 1u);
    EXPECT_EQ(box_->SelectionRange().end, 3u);
    EXPECT_FLOAT_EQ(box_->CaretRect().x, box_->CharacterRect(3).x);
  }
  const Rect at3 = box_->CharacterRect(3);
  EXPECT_GT(at3.x, box_->CharacterRect(1).x);
  // The nearest stop to a window x.
  const float mid = (box_->CharacterRect(1).x + box_->CharacterRect(2).x) / 2;
  EXPECT_EQ(box_->PositionFromPoint(mid - 0.5f), 1u);
  EXPECT_EQ(box_->PositionFromPoint(mid + 0.5f), 2u);
  const std::vector<Rect> rects = box_->RangeRects(1, 2);
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_FLOAT_EQ(rects[0].width, at3.x - box_->CharacterRect(1).x);
  EXPECT_TRUE(box_->RangeRects(1, 0).empty());
}

// A text narrower than its rectangle less 4 DIPs sits where the alignment
// puts it; a wider one starts at the rectangle's left edge.
TEST_F(TextBoxTest, CharacterRectsFollowTheAlignment) {
  box_->SetClearButton(false);
  // A text rectangle exactly n units and 2 DIPs wide.
  constexpr float kUnit = 13 * 0.6f;
  const std::size_t n = static_cast<std::size_t>(box_->TextRect().width / kUnit);
  box_->Arrange({0, 0, 200 + n * kUnit + 2 - box_->TextRect().width, 32});
  const Rect r = box_->TextRect();
  ASSERT_NEAR(r.width, n * kUnit + 2, 1e-3);
  struct Case {
    std::size_t units;
    std::uint32_t alignment;
    float x;
  };
  const float free = r.width - 2 * kUnit;
  const Case cases[] = {
      {2, 0, r.x}, {2, 1, r.x + free / 2}, {2, 2, r.x + free}, {n, 2, r.x},
  };
  for (const Case& c : cases) {
    box_->SetTextAlignment(c.alignment);
    Start(std::wstring(c.units, L'w'), 0, 0);
    EXPECT_NEAR(box_->CharacterRect(0).x, c.x, 1e-3) << c.units << " " << c.alignment;
  }
}

// Character rectangles are one line high, centred in the text rectangle and
// never taller than it; they measure the text as shown, a pending
// composition included, and move with the scrolled text.
TEST_F(TextBoxTest, CharacterRectsSitWhereTheShownTextIsDrawn) {
  constexpr float kUnit = 13 * 0.6f;
  const float lh = TextLineHeight(13, FontBold::No, 0, FontItalic::No);
  // The second box is too low for a whole line.
  const float chrome = 32 - box_->TextRect().height;
  for (const float height : {32.0f, chrome + lh / 2}) {
    SCOPED_TRACE(height);
    box_->Arrange({0, 0, 200, height});
    Start(L"ab", 2, 2);
    const Rect r = box_->TextRect();
    ASSERT_GT(r.height, 0);
    const Rect c = box_->CharacterRect(1);
    EXPECT_NEAR(c.height, std::min(r.height, lh), 1e-3);
    EXPECT_NEAR(c.y + c.height / 2, r.y + r.height / 2, 1e-3);
  }
  box_->Arrange({0, 0, 200, 32});
  Start(L"ab", 2, 2);
  box_->SetComposition(L"xyz", 0, 0);
  EXPECT_NEAR(box_->CharacterRect(5).x - box_->CharacterRect(0).x, 5 * kUnit, 1e-3);
  // A focused box scrolls a long text to its caret when painted.
  box_->ClearComposition();
  Start(std::wstring(60, L'w'), 60, 60);
  box_->SetFocused(true);
  box_->OnPaint(renderer_);
  ASSERT_GT(box_->HorizontalScroll(), 0);
  const Rect r = box_->TextRect();
  const Rect caret = box_->CaretRect();
  EXPECT_GE(caret.x, r.x);
  EXPECT_LE(caret.x, r.x + r.width);
  EXPECT_EQ(box_->PositionFromPoint(caret.x), 60u);
}

TEST_F(TextBoxTest, TheTextRectMakesRoomForTheIconAndTheClearButton) {
  const Rect content = box_->ContentBounds();
  box_->SetClearButton(true);
  Start(L"abc", 3, 3);
  box_->SetLeadingIcon("<svg/>");
  const float clear = box_->ClearButtonRect().width;
  ASSERT_GT(clear, 0);
  // The icon and the space after it: 16 + 8 DIPs.
  EXPECT_FLOAT_EQ(box_->TextRect().x, content.x + 24);
  EXPECT_FLOAT_EQ(box_->TextRect().width, content.width - 24 - clear);
  box_->SetReadOnly(true);
  EXPECT_FLOAT_EQ(box_->TextRect().width, content.width - 24);
  // The button itself is there only on an editable box with text.
  EXPECT_EQ(box_->ClearButtonRect().width, 0);
  box_->SetReadOnly(false);
  box_->SetEnabled(false);
  EXPECT_EQ(box_->ClearButtonRect().width, 0);
  box_->SetEnabled(true);
  Start(L"", 0, 0);
  EXPECT_EQ(box_->ClearButtonRect().width, 0);
  // A box narrower than the button gives it the whole content and no more.
  Start(L"abc", 3, 3);
  box_->Arrange({0, 0, content.x * 2 + clear / 2, 30});
  const Rect narrow = box_->ContentBounds();
  ASSERT_GT(narrow.width, 0);
  ASSERT_LT(narrow.width, clear);
  EXPECT_FLOAT_EQ(box_->ClearButtonRect().width, narrow.width);
  EXPECT_FLOAT_EQ(box_->ClearButtonRect().x, narrow.x);
}

// Middle elision keeps a text exactly as wide as the room whole and gives
// nothing for no room at all; "..." alone when only that fits.
TEST_F(TextBoxTest, MiddleElisionAtTheEdgesOfTheRoom) {
  const TextWidthFunction ten = [](std::wstring_view s) { return 10.0f * static_cast<float>(s.size()); };
  struct Case {
    float width;
    std::wstring text;
  };
  for (const Case& c : {Case{60, L"abcdef"}, Case{0, L""}, Case{-5, L""}, Case{35, L"..."}, Case{59, L"a...f"}}) {
    EXPECT_EQ(ElideMiddle(L"abcdef", c.width, ten).text, c.text) << c.width;
  }
  // An empty text elides to nothing of no width, whatever the measure says.
  const TextWidthFunction padded = [](std::wstring_view s) { return 5 + 10.0f * static_cast<float>(s.size()); };
  const ElidedText empty = ElideMiddle(L"", 60, padded);
  EXPECT_EQ(empty.text, L"");
  EXPECT_EQ(empty.prefix_width, 0);
  // Nothing kept before the dots has no width either.
  const ElidedText dots = ElideMiddle(L"abcdef", 40, padded);
  EXPECT_EQ(dots.text, L"...");
  EXPECT_EQ(dots.prefix_width, 0);
}

// The clear button is a small control wide, or the widest spacing when that
// is wider; its glyph keeps a 2-DIP margin inside it, centred.
TEST_F(TextBoxTest, TheClearButtonTakesTheWiderOfItsTwoSizes) {
  Theme theme = BaseTheme();
  theme.SmallControlSize = 12;
  theme.Spacing7 = 16;
  SetTheme(theme);
  box_->SetClearButton(true);
  Start(L"abc", 3, 3);
  const Rect content = box_->ContentBounds();
  const Rect button = box_->ClearButtonRect();
  testing::ExpectRect(button, {content.x + content.width - 16, content.y, 16, content.height});
  testing::ExpectRect(box_->ClearGlyphRect(), {button.x + 2, button.y + (button.height - 12) / 2, 12, 12});
}

TEST_F(TextBoxTest, MeasuresTakeTheIconAndTheMinimumControlHeight) {
  // 200 DIPs wide, or as wide as a wider placeholder.
  EXPECT_FLOAT_EQ(box_->Measure({0, 1e9f, 0, 1e9f}).width, 200);
  box_->SetExplicitSize(120, 0);
  EXPECT_FLOAT_EQ(box_->OnMeasure({0, 1e9f, 0, 1e9f}).width, 120) << "its own measure answers an explicit width";
  box_->SetExplicitSize(0, 57);
  EXPECT_FLOAT_EQ(box_->OnMeasure({0, 1e9f, 0, 1e9f}).height, 57) << "and an explicit height";
  box_->SetExplicitSize(0, 0);
  box_->SetPlaceholder(std::wstring(40, L'p'));
  EXPECT_FLOAT_EQ(box_->Measure({0, 1e9f, 0, 1e9f}).width, box_->PlaceholderWidth());
  // The placeholder as shown, translated, with the padding and both borders.
  box_->SetPlaceholder(L"abc");
  const float plain = box_->PlaceholderWidth();
  EXPECT_NEAR(plain, 3 * 13 * 0.6f + box_->Bounds().width - box_->ContentBounds().width, 1e-3);
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + L"**"; });
  EXPECT_NEAR(box_->PlaceholderWidth(), plain + 2 * 13 * 0.6f, 1e-3);
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
  box_->SetLeadingIcon("<svg/>");
  EXPECT_FLOAT_EQ(box_->PlaceholderWidth(), plain + 24);
  box_->SetPlaceholder(L"");
  EXPECT_EQ(box_->PlaceholderWidth(), 0);
  box_->SetPlaceholder(L"abc");
  // Without padding one line and the border fall short of the minimum
  // control height, 32 DIPs.
  const float padded = box_->PreferredHeight();
  EXPECT_FLOAT_EQ(box_->Measure({0, 1e9f, 0, 1e9f}).height, padded);
  box_->SetPaddingSelectors(nullptr, nullptr, nullptr, nullptr);
  box_->SetPadding({});
  EXPECT_LT(box_->PreferredHeight(), padded);
  EXPECT_FLOAT_EQ(box_->PreferredHeight(), 32);
  EXPECT_FLOAT_EQ(box_->Measure({0, 1e9f, 0, 1e9f}).height, 32);
  EXPECT_FLOAT_EQ(box_->OnMeasure({0, 1e9f, 0, 1e9f}).height, 32) << "its own measure answers the input height";
  // The minimum keeps a stored width; anchored, the box asks for no width.
  box_->SetMinimumSize(50, 0);
  EXPECT_FLOAT_EQ(box_->MinimumSize().width, 50);
  EXPECT_FLOAT_EQ(box_->MinimumSize().height, 32);  // raised to one line's control height
  EXPECT_EQ(box_->AnchoredMinimumSize().width, 0);
  EXPECT_FLOAT_EQ(box_->AnchoredMinimumSize().height, box_->MinimumSize().height);
  // Below a low control height the box wants twice the rounded UI scale
  // beyond its line and border, its minimum twice the scale itself.
  Theme theme = BaseTheme();
  theme.InputHeight = 1;
  SetTheme(theme);
  const float saved_scale = UiScale();
  SetUiScale(1.5f);
  const float line_and_border = TextLineHeight(CurrentTheme().FontSize, FontBold::No, 0, FontItalic::No) +
                                box_->Bounds().height - box_->ContentBounds().height;
  EXPECT_FLOAT_EQ(box_->Measure({0, 1e9f, 0, 1e9f}).height, line_and_border + 4);
  EXPECT_FLOAT_EQ(box_->MinimumSize().height, line_and_border + 3);
  SetUiScale(saved_scale);
}

class TextBoxMenuTest : public TextBoxTest {
 protected:
  void SetUp() override {
    TextBoxTest::SetUp();
    ASSERT_TRUE(host_.Initialize(200, 40, 96, nullptr));
    host_.SetRoot(box_);
    host_.Layout();
  }
  void TearDown() override {
    host_.SetRoot(nullptr);
    TextBoxTest::TearDown();
  }
  std::vector<bool> Enabled() const {
    std::vector<bool> out;
    for (std::int32_t id = 1; id <= 7; ++id) {
      const MenuItem* item = host_.PopupMenu().FindItem(id);
      out.push_back(item && item->enabled);
    }
    return out;
  }

  HeadlessHost host_;
};

TEST_F(TextBoxMenuTest, EntriesFollowTheStateAndRunTheirCommands) {
  Start(L"hello", 0, 5);
  ASSERT_TRUE(platform::SetClipboardText(L"x"));
  ASSERT_TRUE(host_.ContextMenuAt({30, 16}));
  ASSERT_TRUE(host_.PopupMenu().Open);
  ASSERT_EQ(host_.PopupMenu().Items.size(), 9u);
  const struct {
    std::int32_t id;
    const wchar_t* text;
  } entries[] = {{1, L"Undo"}, {2, L"Redo"},   {0, L""},       {3, L"Cut"},       {4, L"Copy"},
                 {5, L"Paste"}, {6, L"Delete"}, {0, L""}, {7, L"Select All"}};
  for (std::size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(host_.PopupMenu().Items[i].id, entries[i].id) << i;  // 0: separator
    if (entries[i].id != 0) {
      EXPECT_EQ(host_.PopupMenu().Items[i].text, entries[i].text) << i;
    }
  }
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, true, true, true, true, false}));
  EXPECT_TRUE(host_.InvokeMenuCommand(kTextMenuCut));
  EXPECT_EQ(box_->CommittedText(), L"");
  // The cut is the box's own step: Undo is offered with no owner behind it.
  ASSERT_TRUE(host_.ContextMenuAt({30, 16}));
  EXPECT_TRUE(Enabled()[0]);
  // After an undo: Redo; without a selection or clipboard text: no Cut, Copy,
  // Paste or Delete.
  ASSERT_TRUE(box_->Undo());
  box_->SetSelection(5, 5);
  testing::EmptyTestClipboard();
  ASSERT_TRUE(host_.ContextMenuAt({30, 16}));
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, false, false, false, false, true}));
  // Read-only: only Copy of a selection and Select All remain, whatever the
  // clipboard and the owner's history hold.
  Start(L"hello", 1, 2);
  box_->SetReadOnly(true);
  box_->canUndoExternally = [] { return true; };
  ASSERT_TRUE(platform::SetClipboardText(L"x"));
  ASSERT_TRUE(host_.ContextMenuAt({15, 16}));
  EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, true, false, false, true}));
  box_->SetReadOnly(false);
  ASSERT_TRUE(host_.ContextMenuAt({15, 16}));
  EXPECT_TRUE(Enabled()[0]);  // the owner can undo
}

// Copy puts the selection on the clipboard; a dismissed menu (id 0) or an
// unknown id changes nothing; Undo is the box's own while it has one.
TEST_F(TextBoxMenuTest, CopyCopiesAndOtherIdsDoNothing) {
  Start(L"hello", 1, 3);
  testing::EmptyTestClipboard();
  box_->RunMenuCommand(kTextMenuCopy);
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(L"el"));
  for (std::int32_t id : {0, 8, -1}) {
    box_->RunMenuCommand(id);
    EXPECT_EQ(box_->CommittedText(), L"hello") << id;
    EXPECT_EQ(box_->OrderedSelection(), (std::pair<std::size_t, std::size_t>{1, 3})) << id;
  }
  // Undo takes the box's own step before the owner's.
  int outer = 0;
  box_->undoExternally = [&] {
    ++outer;
    return true;
  };
  Type(L"x");
  box_->RunMenuCommand(kTextMenuUndo);
  EXPECT_EQ(box_->CommittedText(), L"hello");
  EXPECT_EQ(outer, 0);
}

TEST_F(TextBoxMenuTest, AnEnabledBoxTakesFocusAndTheCaretGoesToAClickOutsideTheSelection) {
  Start(L"hello", 0, 2);
  box_->SetEnabled(false);
  EXPECT_FALSE(box_->OnContextMenu({box_->CharacterRect(4).x, 16}));
  EXPECT_FALSE(host_.PopupMenu().Open);
  box_->SetEnabled(true);
  EXPECT_FALSE(box_->HasFocus());
  ASSERT_TRUE(host_.ContextMenuAt({box_->CharacterRect(4).x, 16}));
  EXPECT_TRUE(box_->HasFocus());
  EXPECT_EQ(box_->Anchor(), 4u);
  EXPECT_EQ(box_->Caret(), 4u);
  // An empty box offers no Select All; its Undo hands over to the owner.
  Start(L"", 0, 0);
  int outer = 0;
  box_->undoExternally = [&] {
    ++outer;
    return true;
  };
  box_->canUndoExternally = [] { return true; };
  ASSERT_TRUE(host_.ContextMenuAt({10, 16}));
  EXPECT_FALSE(Enabled()[6]);
  EXPECT_TRUE(host_.InvokeMenuCommand(kTextMenuUndo));
  EXPECT_EQ(outer, 1);
}

// A press focuses the box and places the caret (Shift extends), a drag
// moves the caret alone until the release or a cancel, a double click takes
// the word under the pointer and a third click everything.
TEST_F(TextBoxMenuTest, PressesDragsAndClicksSelect) {
  Start(L"hello world", 0, 0);
  auto x = [&](std::size_t i) { return box_->CharacterRect(i).x; };
  constexpr float y = 16;
  EXPECT_FALSE(box_->OnPointerDown(testing::At(x(3), y, 2)));
  EXPECT_FALSE(box_->HasFocus());
  EXPECT_TRUE(box_->OnPointerDown(testing::At(x(2), y)));
  EXPECT_TRUE(box_->HasFocus());
  EXPECT_TRUE(box_->OnPointerMove(testing::At(x(7), y)));
  EXPECT_EQ(box_->Anchor(), 2u);
  EXPECT_EQ(box_->Caret(), 7u);
  EXPECT_FALSE(box_->OnPointerUp(testing::At(x(7), y, 2))) << "only the primary release ends the drag";
  EXPECT_TRUE(box_->OnPointerUp(testing::At(x(7), y)));
  EXPECT_FALSE(box_->OnPointerMove(testing::At(x(9), y)));
  EXPECT_EQ(box_->Caret(), 7u);
  PointerEvent shifted = testing::At(x(9), y);
  shifted.modifiers = kModShift;
  EXPECT_TRUE(box_->OnPointerDown(shifted));
  EXPECT_EQ(box_->Anchor(), 2u);
  EXPECT_EQ(box_->Caret(), 9u);
  EXPECT_TRUE(box_->OnPointerCancel(testing::At(x(9), y)));
  EXPECT_FALSE(box_->OnPointerCancel(testing::At(x(9), y)));
  EXPECT_FALSE(box_->OnPointerMove(testing::At(x(1), y)));
  // Losing focus ends a drag too.
  EXPECT_TRUE(box_->OnPointerDown(testing::At(x(9), y)));
  box_->SetFocused(false);
  EXPECT_FALSE(box_->OnPointerMove(testing::At(x(1), y)));
  EXPECT_EQ(box_->Caret(), 9u);
  PointerEvent clicks = testing::At(x(8), y, 2);
  clicks.click_count = 2;
  EXPECT_FALSE(box_->OnPointerDoubleClick(clicks));
  clicks.button = 1;
  EXPECT_TRUE(box_->OnPointerDoubleClick(clicks));
  EXPECT_EQ(box_->Anchor(), 6u);
  EXPECT_EQ(box_->Caret(), 11u);
  clicks.position.x = x(2);
  EXPECT_TRUE(box_->OnPointerDoubleClick(clicks));
  EXPECT_EQ(box_->Anchor(), 0u);
  EXPECT_EQ(box_->Caret(), 5u);
  clicks.position.x = x(1);
  clicks.click_count = 3;
  EXPECT_TRUE(box_->OnPointerDoubleClick(clicks));
  EXPECT_EQ(box_->Anchor(), 0u);
  EXPECT_EQ(box_->Caret(), 11u);
  EXPECT_EQ(box_->CursorAt({x(1), y}, 0), kCursorIBeam);
  box_->SetEnabled(false);
  EXPECT_EQ(box_->CursorAt({x(1), y}, 0), kCursorArrow);
}

TEST_F(TextBoxMenuTest, AnAnswerAfterTheBoxIsGoneDoesNothing) {
  Start(L"hello", 0, 5);
  ASSERT_TRUE(platform::SetClipboardText(L"before"));
  ASSERT_TRUE(host_.ContextMenuAt({30, 16}));
  std::weak_ptr<TextBox> weak = box_;
  host_.SetRoot(std::make_shared<Element>());
  box_.reset();
  ASSERT_TRUE(weak.expired());
  EXPECT_TRUE(host_.InvokeMenuCommand(kTextMenuCopy));
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(L"before"));
}

}  // namespace
}  // namespace vx::ui
