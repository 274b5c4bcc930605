// The text area: the wrapped line table, word ends, keystrokes to text and
// caret, the preferred x across lines, scrolling the caret into view, paste,
// read-only refusals, the context menu's commands, composition and the range
// rectangles.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/keys.h"
#include "tests/toolkit/controls/controls_fixture.h"
#include "tests/toolkit/controls/text_controls_support.h"
#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/foundation/platform_services/clipboard_text.h"
#include "toolkit/host/headless_host.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using testing::Key;
using testing::TextKeyCase;
using testing::TextStep;

// Padding 8 on each side and a border of 1: the content is 18 narrower than
// the area, and the wrap width a further scroll-bar thickness (12).
constexpr float kAreaChrome = 18 + 12;

class TextAreaTest : public testing::ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    area_ = std::make_shared<TextArea>();
    area_->SetClock([this] { return now_; });
    area_->onTextChanged = [this](const std::wstring& text) { changes_.push_back(text); };
    area_->Arrange({0, 0, 300, 200});
  }
  void TearDown() override {
    testing::EmptyTestClipboard();
    ControlsTest::TearDown();
  }
  void Start(const std::wstring& text, std::size_t anchor, std::size_t caret) {
    area_->SetText(text, false);
    area_->Select(anchor, caret);
    changes_.clear();
  }
  // The width of n units in the test theme's monospace face.
  static float Units(float n) { return n * 13 * 0.6f; }

  std::shared_ptr<TextArea> area_;
  std::uint64_t now_ = 100000;
  std::vector<std::wstring> changes_;
};

// The area as the root of a headless window of its size, so that it can
// take the focus and open menus.
class TextAreaHostedTest : public TextAreaTest {
 protected:
  void SetUp() override {
    TextAreaTest::SetUp();
    ASSERT_TRUE(host_.Initialize(300, 200, 96, nullptr));
    host_.SetRoot(area_);
    host_.Layout();
  }
  void TearDown() override {
    host_.SetRoot(nullptr);
    TextAreaTest::TearDown();
  }

  HeadlessHost host_;
};

struct WrapCase {
  const char* name;
  std::wstring text;
  bool wrap;
  float wrap_units;  // the wrap width in character widths
  std::vector<TextArea::DisplayLine> lines;
  float text_size = 13;  // the theme's size unless another is set
};

class TextAreaWrap : public TextAreaTest, public ::testing::WithParamInterface<WrapCase> {};

TEST_P(TextAreaWrap, LinesOfTheTable) {
  const WrapCase& c = GetParam();
  area_->SetWordWrap(c.wrap);
  if (c.text_size != 13) area_->SetTextSize(c.text_size);
  area_->Arrange({0, 0, c.wrap_units * c.text_size * 0.6f + kAreaChrome, 200});
  area_->SetText(c.text, false);
  const auto& lines = area_->Lines();
  ASSERT_EQ(lines.size(), c.lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].start, c.lines[i].start) << i;
    EXPECT_EQ(lines[i].length, c.lines[i].length) << i;
    EXPECT_EQ(lines[i].continuation, c.lines[i].continuation) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextAreaWrap,
    ::testing::Values(WrapCase{"EmptyTextHasOneLine", L"", true, 10.25f, {{0, 0, false}}},
                      WrapCase{"TrailingLineFeedAddsAnEmptyLine", L"a\n", true, 10.25f, {{0, 1, false}, {2, 0, false}}},
                      WrapCase{"WrapsAfterTheSpace", L"abcdef ghijkl", true, 10.25f, {{0, 7, false}, {7, 6, true}}},
                      WrapCase{"WrapsAfterTheLastSpaceThatFits", L"ab cd ef gh", true, 10.25f, {{0, 9, false}, {9, 2, true}}},
                      WrapCase{"ALongWordIsCut", L"abcdefghijklmnop", true, 10.25f, {{0, 10, false}, {10, 6, true}}},
                      // 12 DIPs a unit at size 20: the line is exactly as wide as the wrap width.
                      WrapCase{"ALineThatFitsExactlyIsNotWrapped", L"abcde fghi", true, 10, {{0, 10, false}}, 20},
                      WrapCase{"AUnitWiderThanTheWidthStillMakesALine", L"ab", true, 0.5f, {{0, 1, false}, {1, 1, true}}},
                      // No room at all (not laid out yet): the hard line is kept whole.
                      WrapCase{"AZeroWidthKeepsTheLineWhole", L"ab cd", true, 0, {{0, 5, false}}},
                      WrapCase{"EachHardLineStartsAfresh", L"abcdefghij\nx", true, 10.25f, {{0, 10, false}, {11, 1, false}}},
                      WrapCase{"NoWrapKeepsOneLine", L"abcdef ghijkl", false, 10.25f, {{0, 13, false}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextAreaTest, ANewAreaIsNamedTextAndAsksForSixRows) {
  const auto area = std::make_shared<TextArea>();
  EXPECT_EQ(area->AccessibleName(), L"Text");
  EXPECT_TRUE(area->IsFocusable());
  EXPECT_TRUE(area->ClipsChildren());
  EXPECT_FLOAT_EQ(area->ResolvedCornerRadius(), 4);  // the small corner radius
  // Six rows, the padding of 6 above and below and a border of 1 each side.
  EXPECT_FLOAT_EQ(area->Measure({0, 1e9f, 0, 1e9f}).height, area->LineHeight() * 6 + 12 + 2);
  EXPECT_FLOAT_EQ(area->OnMeasure({0, 1e9f, 0, 40}).height, 40) << "its own measure keeps to the offer";
  // 240 DIPs wide at the UI scale.
  EXPECT_FLOAT_EQ(area->Measure({0, 1e9f, 0, 1e9f}).width, 240);
  const float saved_scale = UiScale();
  SetUiScale(2);
  EXPECT_FLOAT_EQ(area->Measure({0, 1e9f, 0, 1e9f}).width, 480);
  SetUiScale(saved_scale);
}

// Wrapping, the monospace face and the text size lay the lines out again,
// the element's text size wins over the theme's, the line height is rounded up or given,
// and new visible rows ask for a new measure.
TEST_F(TextAreaTest, SettingsThatChangeTheLinesLayThemOutAgain) {
  area_->SetText(std::wstring(60, L'x'), false);
  ASSERT_EQ(area_->Lines().size(), 1u);
  area_->SetWordWrap(true);
  EXPECT_GT(area_->Lines().size(), 1u);
  area_->SetWordWrap(false);
  EXPECT_EQ(area_->Lines().size(), 1u);
  EXPECT_NEAR(area_->LineWidth(0), Units(60), 1e-3);
  EXPECT_FLOAT_EQ(area_->LineWidth(1), 0);  // no such line
  area_->SetMonospace(true);  // 12 DIPs instead of 13
  EXPECT_NEAR(area_->LineWidth(0), 60 * 12 * 0.6f, 1e-3);
  area_->SetTextSize(20);
  EXPECT_FLOAT_EQ(area_->FontSize(), 20);
  // The line height is the face's, rounded up, unless one is given.
  const float face = TextLineHeight(20, FontBold::No, 1, FontItalic::No);
  ASSERT_NE(face, std::ceil(face));
  EXPECT_FLOAT_EQ(area_->LineHeight(), std::ceil(face));
  area_->SetLineHeightOverride(30);
  EXPECT_FLOAT_EQ(area_->LineHeight(), 30);
  area_->SetMonospace(false);
  area_->SetWordWrap(true);
  const std::size_t wrapped = area_->Lines().size();
  area_->Arrange({0, 0, 150, 200});
  EXPECT_GT(area_->Lines().size(), wrapped);
  // A smaller text size alone, with no edit, wraps the same text into fewer lines.
  const std::size_t at_20 = area_->Lines().size();
  area_->SetTextSize(10);
  EXPECT_LT(area_->Lines().size(), at_20);
  area_->ClearDirtyFlags(kDirtyAll);
  area_->SetVisibleRows(3);
  EXPECT_NE(area_->DirtyFlags() & kDirtyMeasure, 0u);
}

TEST_F(TextAreaTest, EditsRelayOnlyWhatTheyTouchAndMatchAFreshLayout) {
  struct Edit {
    std::size_t anchor;
    std::size_t caret;
    std::wstring insert;  // empty: Backspace
  };
  const Edit edits[] = {
      {13, 13, L" and more words"}, {7, 7, L"\n"}, {8, 8, L""},   {0, 3, L"x"},     {14, 16, L""},
      {29, 29, L"\n\n"},         {30, 30, L""}, {0, 0, L"lead "}, {5, 40, L"\nq"}, {0, 999, L""},
  };
  area_->SetWordWrap(true);
  area_->Arrange({0, 0, Units(10.25f) + kAreaChrome, 200});
  Start(L"abcdef ghijkl\nshort\n\nanother long line here\nend", 0, 0);
  for (const Edit& e : edits) {
    area_->Lines();
    area_->Select(e.anchor, e.caret);
    if (e.insert.empty())
      area_->OnKeyDown(Key(kKeyBackspace));
    else
      area_->InsertText(e.insert);
    auto fresh = std::make_shared<TextArea>();
    fresh->SetWordWrap(true);
    fresh->Arrange({0, 0, Units(10.25f) + kAreaChrome, 200});
    fresh->SetText(area_->CommittedText(), false);
    const auto& got = area_->Lines();
    const auto& want = fresh->Lines();
    ASSERT_EQ(got.size(), want.size()) << ::testing::PrintToString(area_->CommittedText());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].start, want[i].start) << i;
      EXPECT_EQ(got[i].length, want[i].length) << i;
      EXPECT_EQ(got[i].continuation, want[i].continuation) << i;
      EXPECT_FLOAT_EQ(area_->LineWidth(i), fresh->LineWidth(i)) << i;
    }
  }
}

TEST_F(TextAreaTest, AnIndexAtASoftBreakBelongsToTheContinuation) {
  area_->SetWordWrap(true);
  area_->Arrange({0, 0, Units(10.25f) + kAreaChrome, 200});
  area_->SetText(L"abcdef ghijkl\nxy", false);
  EXPECT_EQ(area_->LineOfIndex(6), 0u);
  EXPECT_EQ(area_->LineOfIndex(7), 1u);
  EXPECT_EQ(area_->LineOfIndex(13), 1u);  // at the line feed: its own line
  EXPECT_EQ(area_->LineOfIndex(14), 2u);
  EXPECT_EQ(area_->LineOfIndex(999), 2u);
  const float lh = area_->LineHeight();
  EXPECT_FLOAT_EQ(area_->CaretPoint(7).y - area_->CaretPoint(0).y, lh);
  EXPECT_FLOAT_EQ(area_->CaretPoint(7).x, 0);
}

TEST_F(TextAreaTest, WordEndsCrossBlanksAndLineBreaks) {
  struct Case {
    std::wstring text;
    std::size_t from;
    std::size_t next_end;
    std::size_t previous_start;
  };
  const Case cases[] = {
      {L"ab  cd", 2, 6, 0},
      {L"ab  cd", 4, 6, 0},
      {L"ab\ncd", 2, 5, 0},
      {L"ab\ncd", 3, 5, 0},
      {L"ab\ncd", 4, 5, 3},
      {L"ab", 2, 2, 0},
      {L"ab  ", 2, 4, 0},  // only blanks after: the end of the text
      {L"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    area_->SetText(c.text, false);
    EXPECT_EQ(area_->NextWordEnd(c.from), c.next_end);
    EXPECT_EQ(area_->PreviousWordStart(c.from), c.previous_start);
  }
}

class TextAreaKeys : public TextAreaTest, public ::testing::WithParamInterface<testing::TextKeyCase> {};

TEST_P(TextAreaKeys, KeystrokesGiveTextCaretAndAnchor) {
  const testing::TextKeyCase& c = GetParam();
  Start(c.text, c.anchor, c.caret);
  testing::ExpectTextKeyCase(*area_, c);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextAreaKeys,
    ::testing::Values(
        TextKeyCase{"DownKeepsThePreferredX", L"abcdef\nab\nabcdef", 5, 5, {{kKeyDown}, {kKeyDown}},
                    L"abcdef\nab\nabcdef", 15, 15},
        TextKeyCase{"TypingForgetsThePreferredX", L"abcdef\nab\nabcdef", 5, 5, {{kKeyDown}, {0, 0, L'x'}, {kKeyDown}},
                    L"abcdef\nabx\nabcdef", 14, 14},
        TextKeyCase{"UpComesBackToTheSameX", L"abcdef\nab\nabcdef", 15, 15, {{kKeyUp}, {kKeyUp}},
                    L"abcdef\nab\nabcdef", 5, 5},
        TextKeyCase{"SelectAllForgetsThePreferredX", L"abcdefgh\nabcdefghij\nabcdefgh", 2, 2,
                    {{kKeyDown}, {kKeyA, kModCtrl}, {kKeyUp}}, L"abcdefgh\nabcdefghij\nabcdefgh", 17, 17},
        TextKeyCase{"UpOnTheFirstLineGoesToTheStart", L"abc\ndef", 2, 2, {{kKeyUp}}, L"abc\ndef", 0, 0},
        TextKeyCase{"DownOnTheLastLineGoesToTheEnd", L"abc\ndef", 5, 5, {{kKeyDown}}, L"abc\ndef", 7, 7},
        TextKeyCase{"HomeAndEndOfTheLine", L"abc\ndef", 5, 5, {{kKeyHome}, {kKeyEnd, kModShift}}, L"abc\ndef", 4, 7},
        TextKeyCase{"CtrlHomeGoesToTheStart", L"abc\ndef", 5, 5, {{kKeyHome, kModCtrl}}, L"abc\ndef", 0, 0},
        TextKeyCase{"LeftDoesNotCollapseFirst", L"abcdef", 2, 5, {{kKeyLeft}}, L"abcdef", 4, 4},
        TextKeyCase{"CtrlRightGoesToTheWordEnd", L"ab  cd", 2, 2, {{kKeyRight, kModCtrl}}, L"ab  cd", 6, 6},
        TextKeyCase{"CtrlBackspaceCrossesTheLineBreak", L"ab\ncd", 3, 3, {{kKeyBackspace, kModCtrl}}, L"cd", 0,
                    0},
        TextKeyCase{"BackspaceRemovesASurrogatePair", L"a\xD83D\xDE00", 3, 3, {{kKeyBackspace}}, L"a", 1, 1},
        TextKeyCase{"EnterInsertsALineFeed", L"ab", 1, 1, {{kKeyEnter}}, L"a\nb", 2, 2},
        TextKeyCase{"TabIsNotTakenByDefault", L"ab", 1, 1, {{kKeyTab}}, L"ab", 1, 1},
        TextKeyCase{"TypingReplacesTheSelection", L"abcd", 1, 3, {{0, 0, L'X'}}, L"aXd", 2, 2},
        TextKeyCase{"CtrlShiftZRedoes", L"ab", 1, 1, {{0, 0, L'x'}, {kKeyZ, kModCtrl}, {kKeyZ, kModCtrl | kModShift}},
                    L"axb", 2, 2},
        TextKeyCase{"CtrlZUndoesTyping", L"ab", 1, 1, {{0, 0, L'x'}, {kKeyZ, kModCtrl}}, L"ab", 1, 1},
        TextKeyCase{"CtrlYRedoes", L"ab", 1, 1, {{0, 0, L'x'}, {kKeyZ, kModCtrl}, {kKeyY, kModCtrl}}, L"axb", 2, 2},
        TextKeyCase{"CtrlAltAIsNotCtrlA", L"abc", 1, 1, {{kKeyA, kModCtrl | kModAlt}}, L"abc", 1, 1},
        TextKeyCase{"CtrlDeleteTakesTheWord", L"ab cd", 0, 0, {{kKeyDelete, kModCtrl}}, L" cd", 0, 0},
        TextKeyCase{"DeleteRemovesASurrogatePair", L"\xD83D\xDE00z", 0, 0, {{kKeyDelete}}, L"z", 0, 0},
        TextKeyCase{"CtrlLeftGoesToTheWordStart", L"ab  cd", 6, 6, {{kKeyLeft, kModCtrl}}, L"ab  cd", 4, 4},
        TextKeyCase{"LeftStepsOverAPair", L"a\xD83D\xDE00", 3, 3, {{kKeyLeft}}, L"a\xD83D\xDE00", 1, 1},
        TextKeyCase{"ShiftRightExtends", L"abc", 0, 0, {{kKeyRight, kModShift}}, L"abc", 0, 1},
        TextKeyCase{"ShiftDownExtends", L"abc\ndef", 1, 1, {{kKeyDown, kModShift}}, L"abc\ndef", 1, 5},
        TextKeyCase{"LeftForgetsThePreferredX", L"abcdef\nab\nabcdef", 5, 5, {{kKeyDown}, {kKeyLeft}, {kKeyDown}},
                    L"abcdef\nab\nabcdef", 11, 11},
        TextKeyCase{"UpOnTheFirstLineForgetsTheX", L"abcdef\nabcdef", 5, 5, {{kKeyUp}, {kKeyDown}},
                    L"abcdef\nabcdef", 7, 7},
        TextKeyCase{"BackspaceForgetsThePreferredX", L"abcdef\nab\nabcdef", 5, 5,
                    {{kKeyDown}, {kKeyBackspace}, {kKeyDown}}, L"abcdef\na\nabcdef", 10, 10},
        TextKeyCase{"DelIsNotTyped", L"ab", 1, 1, {{0, 0, L'\x7F'}}, L"ab", 1, 1},
        TextKeyCase{"CtrlXCutsTheSelection", L"abcd", 1, 3, {{kKeyX, kModCtrl}}, L"ad", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextAreaTest, KeysLeftToTheOwner) {
  Start(L"ab", 1, 1);
  EXPECT_FALSE(area_->OnKeyDown(Key(kKeyEnter, kModCtrl)));
  EXPECT_FALSE(area_->OnKeyDown(Key(kKeyLeft, kModAlt)));
  EXPECT_FALSE(testing::RunTextStep(*area_, {0, 0, L'\x01'}));
  EXPECT_EQ(area_->CommittedText(), L"ab");
  area_->SetAcceptsTab(true);
  EXPECT_TRUE(area_->OnKeyDown(Key(kKeyTab)));
  EXPECT_EQ(area_->CommittedText(), L"a\tb");
}

TEST_F(TextAreaTest, ReadOnlyRefusesEditsButTakesUndoKeys) {
  struct Case {
    TextStep step;
    bool handled;
  };
  const Case cases[] = {
      {{kKeyZ, kModCtrl}, true},  {{kKeyY, kModCtrl}, true}, {{kKeyZ, kModCtrl | kModShift}, true},
      {{kKeyV, kModCtrl}, false}, {{kKeyX, kModCtrl}, true}, {{kKeyBackspace}, true},
      {{kKeyDelete}, true},       {{kKeyEnter}, true},          {{0, 0, L'q'}, false},
      {{kKeyRight}, true},           {{kKeyA, kModCtrl}, true},   {{kKeyTab}, false},
  };
  area_->SetAcceptsTab(true);
  ASSERT_TRUE(platform::SetClipboardText(L"pasted"));
  for (const Case& c : cases) {
    Start(L"abc", 1, 2);
    area_->PushUndoState(UndoCoalesce::kNewStep);
    area_->PushUndoState(UndoCoalesce::kNewStep);
    area_->Undo();  // leaves one step on each stack
    area_->SetReadOnly(true);
    changes_.clear();
    EXPECT_EQ(testing::RunTextStep(*area_, c.step), c.handled) << c.step.key;
    EXPECT_EQ(area_->CommittedText(), L"abc");
    EXPECT_TRUE(changes_.empty());
    EXPECT_TRUE(area_->CanRedo()) << "no undo step was pushed";
    area_->SetReadOnly(false);
  }
}

// A read-only area keeps its text; copying still works.
TEST_F(TextAreaTest, ReadOnlyKeepsItsSelection) {
  Start(L"abc", 0, 2);
  area_->SetReadOnly(true);
  EXPECT_FALSE(area_->DeleteSelection());
  area_->InsertText(L"x");
  ASSERT_TRUE(platform::SetClipboardText(L"pasted"));
  EXPECT_FALSE(area_->Cut());
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(L"pasted"));
  EXPECT_FALSE(area_->Paste());
  EXPECT_EQ(area_->CommittedText(), L"abc");
  // Copy takes the selection only; without one it leaves the clipboard.
  EXPECT_TRUE(area_->Copy());
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(L"ab"));
  area_->Select(1, 1);
  EXPECT_FALSE(area_->Copy());
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(L"ab"));
  // Editable again, deleting without a selection changes nothing.
  area_->SetReadOnly(false);
  changes_.clear();
  EXPECT_FALSE(area_->DeleteSelection());
  EXPECT_TRUE(changes_.empty());
  EXPECT_FALSE(area_->CanUndo());
}

// Typing on after a caret move or Select All is a new undo step even
// within 700 ms.
TEST_F(TextAreaTest, ACaretMoveEndsTheTypingStep) {
  // A press or a double click after the typed unit, where the caret is.
  auto click = [&](int count) {
    const Rect at = area_->CharacterRect(1);
    PointerEvent e = testing::At(at.x, at.y + 1);
    e.click_count = count;
    return e;
  };
  const std::pair<const char*, std::function<void()>> moves[] = {
      {"Left", [&] { testing::RunTextStep(*area_, {kKeyLeft}); }},
      {"Ctrl+A", [&] { testing::RunTextStep(*area_, {kKeyA, kModCtrl}); }},
      {"press", [&] { area_->OnPointerDown(click(1)); }},
      {"double click", [&] { area_->OnPointerDoubleClick(click(2)); }},
  };
  for (const auto& [name, move] : moves) {
    Start(L"", 0, 0);
    testing::RunTextStep(*area_, {0, 0, L'a'});
    now_ += 100;
    move();
    now_ += 100;
    testing::RunTextStep(*area_, {0, 0, L'b'});
    area_->Undo();
    EXPECT_EQ(area_->CommittedText(), L"a") << name;
  }
}

// Exactly between two stops the left one wins; an index under the point
// never passes the committed text, also while a composition shows.
TEST_F(TextAreaTest, APointTakesTheLeftOfTwoEqualStopsAndStaysInTheText) {
  area_->SetTextSize(20);  // 12 DIPs a unit: the stops and their middle are exact
  Start(L"abcd", 2, 2);
  const float y = area_->CaretPoint(0).y + 1;
  EXPECT_EQ(area_->IndexAtPoint({18, y}), 1u);
  EXPECT_EQ(area_->IndexAtPoint({18.01f, y}), 2u);
  area_->SetComposition(L"xyz", 0, 0);
  EXPECT_EQ(area_->IndexAtPoint({1000, y}), 4u);
}

// Committed text right after typing joins its step; dropping a composition
// lays the lines out again without it.
TEST_F(TextAreaTest, CommittedTextJoinsTypingAndADroppedCompositionLeavesTheLines) {
  Start(L"", 0, 0);
  testing::RunTextStep(*area_, {0, 0, L'a'});
  now_ += 100;
  area_->CommitText(L"b");
  area_->Undo();
  EXPECT_EQ(area_->CommittedText(), L"");
  area_->SetComposition(L"\n\n", 0, 0);
  EXPECT_EQ(area_->Lines().size(), 3u);
  area_->ClearComposition();
  EXPECT_EQ(area_->Lines().size(), 1u);
}

// Only an enabled area opens its menu; the menu focuses it and moves the
// caret to a click outside the selection, and offers Select All only while
// something is left to select.
TEST_F(TextAreaHostedTest, TheContextMenuFocusesAndMovesTheCaretOutsideTheSelection) {
  Start(L"hello world", 0, 5);
  const Rect at = area_->CharacterRect(8);
  const Point point{at.x, at.y + 1};
  area_->SetEnabled(false);
  EXPECT_FALSE(area_->OnContextMenu(point));
  area_->SetEnabled(true);
  ASSERT_TRUE(host_.ContextMenuAt(point));
  EXPECT_TRUE(area_->HasFocus());
  EXPECT_EQ(area_->Anchor(), 8u);
  EXPECT_EQ(area_->Caret(), 8u);
  area_->Select(0, 11);
  ASSERT_TRUE(host_.ContextMenuAt(point));
  EXPECT_EQ(area_->Anchor(), 0u);
  EXPECT_EQ(area_->Caret(), 11u);
  const MenuItem* select_all = host_.PopupMenu().FindItem(kTextMenuSelectAll);
  ASSERT_NE(select_all, nullptr);
  EXPECT_FALSE(select_all->enabled);
  // A click on the partly shown last row brings that row into view.
  Start(L"0\n1\n2\n3\n4\n5\n6\n7\n8\n9\nA\nB\nC\nD\nE\nF", 0, 0);
  const Rect content = area_->ContentBounds();
  const std::size_t row = static_cast<std::size_t>(content.height / area_->LineHeight());
  const Rect partial = area_->CharacterRect(2 * row);
  ASSERT_GT(partial.y + partial.height, content.y + content.height);
  ASSERT_TRUE(host_.ContextMenuAt({partial.x, partial.y + 1}));
  EXPECT_EQ(area_->Caret(), 2 * row);
  EXPECT_GT(area_->VerticalScroll(), 0);
}

TEST_F(TextAreaTest, ABackspaceThatRemovesNothingStillNotifies) {
  Start(L"ab", 0, 0);
  EXPECT_TRUE(area_->OnKeyDown(Key(kKeyBackspace)));
  EXPECT_EQ(changes_, std::vector<std::wstring>{L"ab"});
  // What it removes can be undone.
  Start(L"ab", 2, 2);
  EXPECT_TRUE(area_->OnKeyDown(Key(kKeyBackspace)));
  ASSERT_TRUE(area_->CanUndo());
  area_->Undo();
  EXPECT_EQ(area_->CommittedText(), L"ab");
}

// A tab typed within 700 ms of other typing joins its step; a line break
// always starts a step of its own.
TEST_F(TextAreaTest, ATabJoinsTheTypingStepAndALineBreakDoesNot) {
  area_->SetAcceptsTab(true);
  for (const auto& [key, undone] : {std::pair{kKeyTab, L""}, std::pair{kKeyEnter, L"a"}}) {
    Start(L"", 0, 0);
    testing::RunTextStep(*area_, {0, 0, L'a'});
    now_ += 100;
    EXPECT_TRUE(area_->OnKeyDown(Key(key)));
    area_->Undo();
    EXPECT_EQ(area_->CommittedText(), undone) << key;
  }
}

// A removal brings the caret back into a view the wheel scrolled away.
TEST_F(TextAreaTest, ARemovalScrollsTheCaretIntoView) {
  std::wstring text;
  for (int i = 0; i < 60; ++i) text += L"x\n";
  Start(text, 0, 0);
  PointerEvent wheel;
  wheel.wheel_notches = -2;
  ASSERT_TRUE(area_->OnPointerWheel(wheel));
  ASSERT_GT(area_->VerticalScroll(), 0);
  EXPECT_TRUE(area_->OnKeyDown(Key(kKeyDelete)));
  EXPECT_FLOAT_EQ(area_->VerticalScroll(), 0);
}

// Only a primary press is taken: it focuses the area, puts the caret (and
// without Shift the anchor) under it and forgets the preferred x; a third
// click selects the display line; a release or a cancel ends the drag once.
// A disabled area takes no keys and shows the arrow.
TEST_F(TextAreaHostedTest, PressesFocusPlaceTheCaretAndEndOnce) {
  Start(L"abcdef\nab\nabcdef", 5, 5);
  auto at = [&](std::size_t index) {
    const Rect r = area_->CharacterRect(index);
    return testing::At(r.x, r.y + 1);
  };
  PointerEvent secondary = at(2);
  secondary.button = 2;
  EXPECT_FALSE(area_->OnPointerDown(secondary));
  EXPECT_FALSE(area_->HasFocus());
  EXPECT_EQ(area_->Caret(), 5u);
  EXPECT_TRUE(area_->OnKeyDown(Key(kKeyDown)));
  EXPECT_TRUE(area_->OnPointerDown(at(8)));
  EXPECT_TRUE(area_->HasFocus());
  EXPECT_TRUE(area_->IsPressed());
  EXPECT_EQ(area_->Anchor(), 8u);
  EXPECT_TRUE(area_->OnPointerUp(at(8)));
  EXPECT_FALSE(area_->OnPointerUp(at(8)));
  EXPECT_TRUE(area_->OnKeyDown(Key(kKeyDown)));
  EXPECT_EQ(area_->Caret(), 11u);
  PointerEvent shifted = at(2);
  shifted.modifiers = kModShift;
  EXPECT_TRUE(area_->OnPointerDown(shifted));
  EXPECT_EQ(area_->Anchor(), 11u);
  EXPECT_EQ(area_->Caret(), 2u);
  EXPECT_TRUE(area_->OnPointerCancel(shifted));
  EXPECT_FALSE(area_->IsPressed());
  EXPECT_FALSE(area_->OnPointerMove(at(4)));
  EXPECT_FALSE(area_->OnPointerCancel(shifted));
  PointerEvent third = at(8);
  third.click_count = 3;
  EXPECT_TRUE(area_->OnPointerDown(third));
  EXPECT_EQ(area_->Anchor(), 7u);
  EXPECT_EQ(area_->Caret(), 9u);
  EXPECT_EQ(area_->CursorAt(at(1).position, 0), kCursorIBeam);
  area_->SetEnabled(false);
  EXPECT_EQ(area_->CursorAt(at(1).position, 0), kCursorArrow);
  EXPECT_FALSE(area_->OnKeyDown(Key(kKeyLeft)));
  EXPECT_EQ(area_->Caret(), 9u);
  // Disabled, it takes neither a press nor typing.
  const std::wstring text = area_->CommittedText();
  EXPECT_FALSE(area_->OnPointerDown(at(2)));
  EXPECT_EQ(area_->Caret(), 9u);
  KeyEvent typed;
  typed.character = L'z';
  EXPECT_FALSE(area_->OnChar(typed));
  EXPECT_EQ(area_->CommittedText(), text);
}

TEST_F(TextAreaTest, PasteKeepsLineFeedsOnly) {
  Start(L"[]", 1, 1);
  ASSERT_TRUE(platform::SetClipboardText(L"a\r\nb"));
  EXPECT_TRUE(area_->OnKeyDown(Key(kKeyV, kModCtrl)));
  EXPECT_EQ(area_->CommittedText(), L"[a\nb]");
  EXPECT_EQ(area_->Caret(), 4u);
  area_->Undo();
  EXPECT_EQ(area_->CommittedText(), L"[]");
  // A paste right after typing is a step of its own.
  testing::RunTextStep(*area_, {0, 0, L'x'});
  now_ += 100;
  EXPECT_TRUE(area_->OnKeyDown(Key(kKeyV, kModCtrl)));
  area_->Undo();
  EXPECT_EQ(area_->CommittedText(), L"[x]");
}

TEST_F(TextAreaTest, CutKeepsTheTextWhenTheClipboardRefuses) {
  Start(L"hello", 0, 5);
  {
    testing::ClipboardHeldElsewhere held;
    EXPECT_TRUE(area_->OnKeyDown(Key(kKeyX, kModCtrl)));
    EXPECT_EQ(area_->CommittedText(), L"hello");
  }
  EXPECT_TRUE(area_->Cut());
  EXPECT_EQ(area_->CommittedText(), L"");
}

TEST_F(TextAreaTest, MenuCommandsRunTheEditingOperations) {
  Start(L"one two", 4, 7);
  ASSERT_TRUE(platform::SetClipboardText(L"kept"));
  area_->RunMenuCommand(kTextMenuDelete);
  EXPECT_EQ(area_->Text(), L"one ");
  EXPECT_EQ(platform::GetClipboardText(), std::optional<std::wstring>(L"kept"));  // deleted, not cut
  EXPECT_NEAR(area_->LineWidth(0), Units(4), 1e-3);
  EXPECT_EQ(changes_, std::vector<std::wstring>{L"one "});
  area_->RunMenuCommand(kTextMenuUndo);
  EXPECT_EQ(area_->Text(), L"one two");
  EXPECT_NEAR(area_->LineWidth(0), Units(7), 1e-3);
  area_->RunMenuCommand(kTextMenuRedo);
  EXPECT_EQ(area_->Text(), L"one ");
  EXPECT_EQ(changes_, (std::vector<std::wstring>{L"one ", L"one two", L"one "}));
  area_->RunMenuCommand(kTextMenuSelectAll);
  EXPECT_EQ(area_->SelectedText(), L"one ");
  area_->RunMenuCommand(0);
  EXPECT_EQ(area_->Text(), L"one ");
  area_->RunMenuCommand(kTextMenuPaste);  // over the selection
  EXPECT_EQ(area_->Text(), L"kept");
}

TEST_F(TextAreaTest, SetTextKeepsHistoryForTheSameTextAndClampsTheCaret) {
  Start(L"abcdef", 6, 6);
  testing::RunTextStep(*area_, {0, 0, L'g'});
  area_->SetText(L"abcdefg", true);
  EXPECT_TRUE(area_->CanUndo());
  EXPECT_TRUE(changes_.size() == 1);
  area_->SetText(L"ab", true);
  EXPECT_FALSE(area_->CanUndo());
  EXPECT_EQ(area_->Caret(), 2u);
  EXPECT_EQ(changes_.back(), L"ab");
  // The selection collapses where the caret was, not at the end.
  area_->Select(2, 1);
  area_->SetText(L"xyz", false);
  EXPECT_EQ(area_->Caret(), 1u);
  EXPECT_EQ(area_->Anchor(), 1u);
  // A selection asked for past the end stops at the end.
  area_->Select(1, 99);
  EXPECT_EQ(area_->Caret(), 3u);
}

TEST_F(TextAreaTest, CompositionTargetIsKeptAndReplaceSaturates) {
  Start(L"abcd", 1, 3);
  area_->SetComposition(L"xy", 5, 5);
  EXPECT_EQ(area_->Text(), L"axyd");
  // The target clause is the input method's, not clamped to the composition.
  const TextRange selection = area_->SelectionRange();
  EXPECT_EQ(selection.start, 6u);
  EXPECT_EQ(selection.end, 11u);
  const CompositionSpan composition = area_->CompositionRange();
  EXPECT_EQ(composition.start, 1u);
  EXPECT_EQ(composition.length, 2u);
  // The caret rectangle stays at the caret, not at the target clause.
  EXPECT_FLOAT_EQ(area_->CaretRect().x, area_->CharacterRect(3).x);
  area_->CommitText(L"Y");
  EXPECT_EQ(area_->CommittedText(), L"aYd");
  EXPECT_EQ(area_->Caret(), 2u);
  // A replacement drops a pending composition rather than committing in
  // its place; a character rectangle past the committed text stays at its end.
  area_->SetComposition(L"pq", 0, 0);
  EXPECT_FLOAT_EQ(area_->CharacterRect(9).x, area_->CharacterRect(3).x);
  EXPECT_FLOAT_EQ(area_->CaretPoint(5).x - area_->CaretPoint(0).x, Units(5));  // the shown text's stops
  area_->ReplaceRangeWithText(1, 1, L"Y");
  EXPECT_EQ(area_->CommittedText(), L"aYd");
  EXPECT_FALSE(area_->HasComposition());
  area_->ReplaceRangeWithText(1, 1, L"Z");
  EXPECT_EQ(area_->CommittedText(), L"aZd");
  area_->ReplaceRangeWithText(1, std::numeric_limits<std::uint64_t>::max(), L"!");
  EXPECT_EQ(area_->CommittedText(), L"a!");
  // Becoming read-only ends a composition in progress.
  area_->SetComposition(L"pq", 2, 0);
  ASSERT_TRUE(area_->HasComposition());
  area_->SetReadOnly(true);
  EXPECT_FALSE(area_->HasComposition());
  EXPECT_EQ(area_->Text(), L"a!");
  area_->ReplaceRangeWithText(0, 1, L"?");
  area_->SetComposition(L"c", 0, 0);
  area_->CommitText(L"q");
  EXPECT_EQ(area_->CommittedText(), L"a!");
  EXPECT_FALSE(area_->HasComposition());
  EXPECT_EQ(area_->Anchor(), 2u);  // the refused replacement selected nothing
  EXPECT_EQ(area_->Caret(), 2u);
  // Nor does committing over a selection remove the selected text.
  area_->Select(0, 1);
  area_->SetComposition(L"c", 0, 0);
  area_->CommitText(L"q");
  EXPECT_EQ(area_->CommittedText(), L"a!");
}

TEST_F(TextAreaTest, RangeRectsFollowHardLines) {
  Start(L"ab\ncd", 0, 0);
  const std::vector<Rect> rects = area_->RangeRects(0, 5);
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_FLOAT_EQ(rects[0].width, Units(2));
  EXPECT_FLOAT_EQ(rects[1].y - rects[0].y, area_->LineHeight());
  EXPECT_TRUE(area_->RangeRects(2, 0).empty());
  EXPECT_EQ(area_->RangeRects(9, 9).size(), 0u);
  // A window x is looked up on the caret's line.
  area_->Select(4, 4);
  EXPECT_EQ(area_->PositionFromPoint(area_->ContentBounds().x + Units(1)), 4u);
  // A range wrapping onto the next row ends left of its start: one
  // rectangle on the first row, of no width.
  area_->SetWordWrap(true);
  area_->Arrange({0, 0, Units(10.25f) + kAreaChrome, 200});
  Start(L"abcdef ghijkl", 0, 0);
  const std::vector<Rect> wrapped = area_->RangeRects(5, 4);
  ASSERT_EQ(wrapped.size(), 1u);
  EXPECT_FLOAT_EQ(wrapped[0].y, area_->CharacterRect(5).y);
  EXPECT_FLOAT_EQ(wrapped[0].width, 0);
}

// A selection set by an input method is clamped to the text, scrolled into
// view and ends the typing step; the caret's rectangle and the points on it
// then map back to the caret through both scrolls.
TEST_F(TextAreaTest, ASelectionSetFromOutsideIsClampedAndScrolledTo) {
  std::wstring text;
  for (int i = 0; i < 30; ++i) text += L"line\n";
  text += std::wstring(80, L'x');
  Start(text, 0, 0);
  area_->Arrange({0, 0, 300, 100});
  area_->SetSelection(2, 9999);
  EXPECT_EQ(area_->Anchor(), 2u);
  EXPECT_EQ(area_->Caret(), text.size());
  ASSERT_GT(area_->VerticalScroll(), 0);
  ASSERT_GT(area_->HorizontalScroll(), 0);
  const Rect view = area_->TextViewportRect();
  const Rect caret = area_->CaretRect();
  EXPECT_GE(caret.x, view.x);
  EXPECT_LE(caret.x, view.x + view.width);
  EXPECT_GE(caret.y, view.y);
  EXPECT_LE(caret.y + caret.height, view.y + view.height);
  EXPECT_EQ(area_->PositionFromPoint(caret.x), text.size());
  EXPECT_EQ(area_->PositionFromViewPoint({caret.x, caret.y + 1}), text.size());
  // Typing after it is a step of its own.
  area_->SetSelection(9999, 9999);
  testing::RunTextStep(*area_, {0, 0, L'a'});
  now_ += 100;
  area_->SetSelection(text.size() + 1, text.size() + 1);
  testing::RunTextStep(*area_, {0, 0, L'b'});
  area_->Undo();
  EXPECT_EQ(area_->CommittedText(), text + L"a");
}

TEST_F(TextAreaTest, TheCaretIsScrolledIntoView) {
  std::wstring text;
  for (int i = 0; i < 30; ++i) text += L"line\n";
  area_->SetText(text + std::wstring(80, L'x'), false);
  area_->Arrange({0, 0, 300, 100});
  area_->OnKeyDown(Key(kKeyEnd, kModCtrl));
  const Rect content = area_->ContentBounds();
  const Point caret = area_->CaretPoint(area_->Caret());
  EXPECT_FLOAT_EQ(area_->VerticalScroll(), caret.y + area_->LineHeight() - content.height);
  // No wrapping: the caret stays 2 DIPs inside the right edge, and the
  // horizontal bar shows the same offset.
  EXPECT_FLOAT_EQ(area_->HorizontalScroll(), caret.x - (content.width - 12) + 2);
  EXPECT_FLOAT_EQ(area_->HorizontalBar()->Value(), area_->HorizontalScroll());
  area_->ClearDirtyFlags(kDirtyAll);
  area_->ScrollCaretIntoView();
  EXPECT_EQ(area_->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  area_->OnKeyDown(Key(kKeyHome, kModCtrl));
  EXPECT_FLOAT_EQ(area_->VerticalScroll(), 0);
  EXPECT_FLOAT_EQ(area_->HorizontalScroll(), 0);
  // A caret on the first line below the view makes that line the last shown.
  const float lh = area_->LineHeight();
  const std::size_t below = static_cast<std::size_t>(content.height / lh) + 1;
  area_->SetCaretIndex(5 * below, false);
  EXPECT_FLOAT_EQ(area_->VerticalScroll(), (below + 1) * lh - content.height);
  area_->OnKeyDown(Key(kKeyHome, kModCtrl));
  // Turning wrapping on brings a scrolled line back to its start.
  area_->OnKeyDown(Key(kKeyEnd, kModCtrl));
  ASSERT_GT(area_->HorizontalScroll(), 0);
  area_->SetWordWrap(true);
  EXPECT_FLOAT_EQ(area_->HorizontalScroll(), 0);
  // A caret 2 DIPs inside the right edge stays; one DIP further, it is
  // scrolled to sit 2 DIPs inside (12 DIPs a unit at size 20).
  area_->SetWordWrap(false);
  area_->SetTextSize(20);
  area_->SetText(L"abcde fghi", false);
  for (const auto& [view, scroll] : {std::pair{122.0f, 0.0f}, std::pair{121.0f, 1.0f}}) {
    area_->Arrange({0, 0, view + kAreaChrome, 100});
    area_->OnKeyDown(Key(kKeyHome, kModCtrl));
    area_->OnKeyDown(Key(kKeyEnd, kModCtrl));
    EXPECT_FLOAT_EQ(area_->HorizontalScroll(), scroll) << view;
  }
  // A wrapped line exactly as wide as the view keeps its end caret unscrolled.
  area_->SetWordWrap(true);
  area_->Arrange({0, 0, 10 * 12 + kAreaChrome, 100});
  area_->SetText(L"abcde fghi", false);
  area_->OnKeyDown(Key(kKeyEnd, kModCtrl));
  ASSERT_EQ(area_->Lines().size(), 1u);
  EXPECT_FLOAT_EQ(area_->HorizontalScroll(), 0);
}

// The horizontal bar spans the widest line and 4 DIPs; dragging it scrolls
// the text with it.
TEST_F(TextAreaTest, TheHorizontalBarScrollsTheText) {
  Start(std::wstring(100, L'x'), 0, 0);
  area_->UpdateScrollBars();
  EXPECT_NEAR(area_->HorizontalBar()->Extent(), Units(100) + 4, 1e-3);  // the widest line and a margin
  area_->HorizontalBar()->SetValue(30, ScrollNotify::kNotify);
  EXPECT_FLOAT_EQ(area_->HorizontalScroll(), 30);
  recorder_.ClearForReuse();
  testing::RecordingChromePainter painter;
  area_->SetFocused(true);
  area_->OnPaint(renderer_);
  float drawn_at = 0;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Text) drawn_at = r.geometry[0];
  EXPECT_NEAR(drawn_at, area_->ContentBounds().x - 30, 1e-3);  // the line moved with the bar
  ASSERT_FALSE(painter.calls.empty());
  ASSERT_EQ(painter.calls.back().kind, ChromeElement::Caret);
  EXPECT_NEAR(painter.calls.back().args.Bounds.x, area_->ContentBounds().x - 30, 1e-3);  // and so did the caret
  EXPECT_EQ(area_->PositionFromViewPoint({area_->ContentBounds().x + 1, area_->CaretRect().y + 1}), 4u);
}

// The vertical bar spans every line and steps by one; the horizontal one
// views the content less the other bar's thickness, steps 24 DIPs, spans
// nothing while wrapping, and keeps the text's offset within its range.
TEST_F(TextAreaTest, TheBarsRangesFollowTheLinesAndTheView) {
  std::wstring text(100, L'x');
  for (int i = 0; i < 40; ++i) text += L"\nrow";
  Start(text, 0, 0);
  area_->UpdateScrollBars();
  const float lh = area_->LineHeight();
  const Rect c = area_->ContentBounds();
  const ScrollBar& vertical = *area_->VerticalBar();
  const ScrollBar& horizontal = *area_->HorizontalBar();
  EXPECT_FLOAT_EQ(vertical.Extent(), 41 * lh);
  EXPECT_FLOAT_EQ(vertical.Viewport(), c.height);
  EXPECT_FLOAT_EQ(vertical.LineStep(), lh);
  EXPECT_FLOAT_EQ(horizontal.Viewport(), c.width - 12);
  EXPECT_FLOAT_EQ(horizontal.LineStep(), 24);
  area_->HorizontalBar()->SetValue(horizontal.MaxValue(), ScrollNotify::kNotify);
  ASSERT_GT(area_->HorizontalScroll(), 0);
  area_->Arrange({0, 0, 1000, 200});
  area_->UpdateScrollBars();
  EXPECT_FLOAT_EQ(area_->HorizontalScroll(), 0);
  // A field lower than a line still views one line.
  area_->Arrange({0, 0, 300, 10});
  area_->UpdateScrollBars();
  EXPECT_FLOAT_EQ(vertical.Viewport(), lh);
  area_->SetWordWrap(true);
  area_->UpdateScrollBars();
  EXPECT_FLOAT_EQ(horizontal.Extent(), 0);
}

// Each bar takes the right or bottom edge of the content box (here
// {19, 27, 282, 186}) while it is needed, the vertical one stopping above
// the horizontal; a bar not needed gets nothing.
TEST_F(TextAreaTest, TheBarsTakeTheEdgesTheyAreNeededAt) {
  const std::wstring many_lines(40, L'\n');
  const std::wstring long_line(100, L'x');
  struct Case {
    std::wstring text;
    Rect vertical;
    Rect horizontal;
  };
  const Case cases[] = {
      {L"short", {}, {}},
      {many_lines, {289, 27, 12, 186}, {}},
      {long_line, {}, {19, 201, 270, 12}},
      {long_line + many_lines, {289, 27, 12, 174}, {19, 201, 270, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.size());
    area_->SetText(c.text, false);
    area_->Arrange({10, 20, 300, 200});
    testing::ExpectRect(area_->VerticalBar()->Bounds(), c.vertical);
    testing::ExpectRect(area_->HorizontalBar()->Bounds(), c.horizontal);
  }
  // Widening alone, with the same text, gives the horizontal bar up.
  area_->Arrange({10, 20, 1000, 200});
  testing::ExpectRect(area_->VerticalBar()->Bounds(), {989, 27, 12, 186});
  testing::ExpectRect(area_->HorizontalBar()->Bounds(), {});
}

// Page Down moves the caret down by the height of the line band; the wheel
// scrolls three lines a notch or the precise delta, against its sign, and
// is taken only when the view moved.
TEST_F(TextAreaTest, PagesAndTheWheelMoveByTheirOwnAmounts) {
  std::wstring text;
  for (int i = 0; i < 60; ++i) text += L"x\n";
  Start(text, 0, 0);
  const float lh = area_->LineHeight();
  // A bar whose lines overrun the view by half a DIP or less does not scroll.
  Start(L"a\nb\nc", 0, 0);
  const float chrome = 200 - area_->ContentBounds().height;
  area_->Arrange({0, 0, 300, 3 * lh - 0.25f + chrome});
  PointerEvent notch;
  notch.wheel_notches = -1;
  EXPECT_FALSE(area_->OnPointerWheel(notch));
  EXPECT_FLOAT_EQ(area_->VerticalScroll(), 0);
  // Sideways, a precise delta or three lines a notch, against the sign.
  area_->Arrange({0, 0, 300, 200});
  Start(std::wstring(200, L'x'), 0, 0);
  PointerEvent sideways;
  sideways.precise = 1;
  sideways.horizontal_precise_delta = -10;
  EXPECT_TRUE(area_->OnPointerWheel(sideways));
  EXPECT_FLOAT_EQ(area_->HorizontalScroll(), 10);
  PointerEvent sideways_notch;
  sideways_notch.horizontal_wheel_notches = -1;
  EXPECT_TRUE(area_->OnPointerWheel(sideways_notch));
  EXPECT_FLOAT_EQ(area_->HorizontalScroll(), 10 + 3 * lh);
  EXPECT_FLOAT_EQ(area_->HorizontalBar()->Value(), area_->HorizontalScroll());
  Start(text, 0, 0);
  const std::size_t page = static_cast<std::size_t>(area_->TextViewportRect().height / lh);
  ASSERT_GE(page, 2u);
  EXPECT_TRUE(area_->OnKeyDown(Key(kKeyPageDown)));
  EXPECT_EQ(area_->Caret(), 2 * page);
  EXPECT_TRUE(area_->OnKeyDown(Key(kKeyPageDown, kModShift)));
  EXPECT_EQ(area_->Anchor(), 2 * page);
  EXPECT_EQ(area_->Caret(), 4 * page);
  // Page Up goes back up by the band's height, to the line that puts it in.
  EXPECT_TRUE(area_->OnKeyDown(Key(kKeyPageUp)));
  const float band = area_->TextViewportRect().height;
  EXPECT_EQ(area_->Caret(), 2 * static_cast<std::size_t>(std::floor(2 * page - band / lh)));
  EXPECT_FALSE(area_->HasSelection());
  area_->VerticalBar()->SetValue(0, ScrollNotify::kSilent);
  PointerEvent wheel;
  wheel.wheel_notches = 1;
  EXPECT_FALSE(area_->OnPointerWheel(wheel));
  wheel.wheel_notches = -1;
  EXPECT_TRUE(area_->OnPointerWheel(wheel));
  EXPECT_FLOAT_EQ(area_->VerticalScroll(), 3 * lh);
  PointerEvent fine;
  fine.precise = 1;
  fine.precise_delta = -10;
  EXPECT_TRUE(area_->OnPointerWheel(fine));
  EXPECT_FLOAT_EQ(area_->VerticalScroll(), 3 * lh + 10);
}

// Losing focus drops a pending composition without committing it and ends
// a drag selection.
TEST_F(TextAreaTest, LosingFocusDropsTheCompositionAndEndsADrag) {
  Start(L"ab", 1, 1);
  area_->SetFocused(true);
  const Rect at = area_->CharacterRect(1);
  ASSERT_TRUE(area_->OnPointerDown(testing::At(at.x, at.y + 1)));
  EXPECT_TRUE(area_->IsPressed());
  area_->SetComposition(L"xy", 0, 0);
  area_->SetFocused(false);
  EXPECT_FALSE(area_->IsPressed());
  EXPECT_FALSE(area_->HasComposition());
  EXPECT_EQ(area_->Text(), L"ab");
  EXPECT_FALSE(area_->OnPointerMove(testing::At(at.x + 20, at.y + 1)));
  EXPECT_TRUE(changes_.empty());
}

TEST_F(TextAreaTest, ScrollToEndShowsTheLastLineWithTheCaretLeftWhereItWas) {
  std::wstring text;
  for (int i = 0; i < 40; ++i) text += L"row\n";
  Start(text, 0, 0);
  area_->Arrange({0, 0, 300, 100});
  area_->ScrollToEnd();
  EXPECT_FLOAT_EQ(area_->VerticalScroll(), 41 * area_->LineHeight() - area_->ContentBounds().height);
  EXPECT_EQ(area_->Caret(), 0u);
  // Output appended since the bars were last measured is followed too.
  area_->SetText(text + text, false);
  area_->ScrollToEnd();
  EXPECT_FLOAT_EQ(area_->VerticalScroll(), 81 * area_->LineHeight() - area_->ContentBounds().height);
  // A click on the scrolled text lands on the line under it.
  const Rect last_row = area_->CharacterRect(79 * 4);
  ASSERT_TRUE(area_->OnPointerDown(testing::At(last_row.x, last_row.y + 1)));
  EXPECT_EQ(area_->Caret(), 79u * 4);
}

TEST_F(TextAreaTest, DragAutoScrollMovesOnlyNearAnEdge) {
  std::wstring text;
  for (int i = 0; i < 200; ++i) text += L"row\n";
  area_->SetText(text, false);
  area_->Arrange({0, 0, 300, 100});
  const Rect t = area_->TextViewportRect();
  EXPECT_FALSE(area_->AutoScrollSelection(0.05));  // not selecting
  ASSERT_TRUE(area_->OnPointerDown(testing::At(t.x + 1, t.y + 5)));
  ASSERT_TRUE(area_->OnPointerMove(testing::At(t.x + 5, t.y + t.height / 2)));
  const std::size_t caret = area_->Caret();
  EXPECT_FALSE(area_->AutoScrollSelection(0.05));  // inside the view
  EXPECT_EQ(area_->Caret(), caret);
  ASSERT_TRUE(area_->OnPointerMove(testing::At(t.x + 5, t.y + t.height + 40)));
  EXPECT_GT(area_->VerticalScroll(), 0) << "the caret under the pointer is scrolled to";
  const float before = area_->VerticalScroll();
  EXPECT_TRUE(area_->AutoScrollSelection(0.05));
  EXPECT_GT(area_->VerticalScroll(), before);
  EXPECT_EQ(area_->Anchor(), 0u);
  EXPECT_GT(area_->Caret(), caret);
  // Each step hit-tests the scrolled text, so the view keeps moving; at the
  // end of the range nothing moves and the caret stays.
  for (int step = 0; step < 6; ++step) {
    const float last = area_->VerticalScroll();
    EXPECT_TRUE(area_->AutoScrollSelection(0.05));
    EXPECT_GT(area_->VerticalScroll(), last) << step;
  }
  area_->ScrollToEnd();
  const std::size_t held = area_->Caret();
  EXPECT_FALSE(area_->AutoScrollSelection(0.05));
  EXPECT_EQ(area_->Caret(), held);
  EXPECT_TRUE(area_->OnPointerUp(testing::At(t.x + 5, t.y + t.height + 40)));
  EXPECT_FALSE(area_->AutoScrollSelection(0.05));
  // A press above the view scrolls up from the point pressed.
  ASSERT_TRUE(area_->OnPointerDown(testing::At(t.x + 5, t.y - 40)));
  const float pressed = area_->VerticalScroll();
  EXPECT_TRUE(area_->AutoScrollSelection(0.05));
  EXPECT_LT(area_->VerticalScroll(), pressed);
}

// Unwrapped, a drag past the right edge scrolls sideways step by step; a
// field lower than a line scrolls against its one-line band.
// Read-only in either direction repaints, and only turning it on drops a
// pending composition; a new font family and a new text lay the text out
// again (measure, arrange and paint), the same family does nothing; the
// selected text runs from the selection's start to its end, both ends
// clamped to the text.
TEST_F(TextAreaTest, SettersInvalidateWhatTheyChange) {
  Start(L"hello world", 7, 2);
  EXPECT_EQ(area_->SelectedText(), L"llo w");
  area_->Select(99, 1);
  EXPECT_EQ(area_->OrderedSelection(), (std::pair<std::size_t, std::size_t>{1, 11})) << "clamped to the text";
  area_->Select(7, 2);
  area_->SetComposition(L"x", 0, 0);
  area_->ClearDirtyFlags(kDirtyAll);
  area_->SetReadOnly(true);
  EXPECT_EQ(area_->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  EXPECT_FALSE(area_->HasComposition());
  area_->SetComposition(L"y", 0, 0);
  area_->ClearDirtyFlags(kDirtyAll);
  area_->SetReadOnly(false);
  EXPECT_EQ(area_->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  EXPECT_TRUE(area_->HasComposition()) << "turning read-only off keeps it";
  area_->ClearComposition();
  area_->ClearDirtyFlags(kDirtyAll);
  area_->SetFontFamily(L"JetBrains Mono");
  EXPECT_EQ(area_->DirtyFlags(), kDirtyAll);
  area_->ClearDirtyFlags(kDirtyAll);
  area_->SetFontFamily(L"JetBrains Mono");
  EXPECT_EQ(area_->DirtyFlags(), 0u);
  area_->SetText(L"other", false);
  EXPECT_EQ(area_->DirtyFlags(), kDirtyAll);
}

// Select all and a selection bring the caret into view; undo and redo lay
// the text out again but leave the scroll position and the preferred column
// as they were.
TEST_F(TextAreaTest, SelectionsScrollToTheCaretAndRestoresLeaveTheView) {
  std::wstring text;
  for (int i = 0; i < 60; ++i) text += L"x\n";
  auto scrolled_away = [&] {
    PointerEvent wheel;
    wheel.wheel_notches = -2;
    ASSERT_TRUE(area_->OnPointerWheel(wheel));
    ASSERT_GT(area_->VerticalScroll(), 0);
  };
  Start(text, 0, 0);
  scrolled_away();
  area_->Select(1, 0);
  EXPECT_FLOAT_EQ(area_->VerticalScroll(), 0) << "a selection shows its caret";
  area_->SelectAll();
  const float at_end = area_->VerticalScroll();
  EXPECT_GT(at_end, 0) << "select all shows the caret at the end";

  Start(text, 0, 0);
  KeyEvent typed;
  typed.character = L'a';
  now_ += 1000;
  area_->OnChar(typed);
  ASSERT_TRUE(area_->OnKeyDown(Key(kKeyDown)));
  ASSERT_GE(area_->PreferredX(), 0);
  scrolled_away();
  const float view = area_->VerticalScroll();
  const float preferred = area_->PreferredX();
  area_->ClearDirtyFlags(kDirtyAll);
  area_->Undo();
  EXPECT_EQ(area_->DirtyFlags(), kDirtyAll);
  EXPECT_FLOAT_EQ(area_->VerticalScroll(), view);
  EXPECT_FLOAT_EQ(area_->PreferredX(), preferred);
  area_->ClearDirtyFlags(kDirtyAll);
  area_->Redo();
  EXPECT_EQ(area_->DirtyFlags(), kDirtyAll);
}

// Paste answers true with clipboard text and is a step of its own; without
// clipboard text it answers false and leaves no step. Setting the text
// leaves a pending composition alone, the same text changes nothing at all.
TEST_F(TextAreaTest, PasteAnswersAndSetTextLeavesTheComposition) {
  Start(L"ab", 2, 2);
  testing::EmptyTestClipboard();
  EXPECT_FALSE(area_->Paste());
  EXPECT_FALSE(area_->CanUndo());
  ASSERT_TRUE(platform::SetClipboardText(L"c"));
  EXPECT_TRUE(area_->Paste());
  EXPECT_EQ(area_->CommittedText(), L"abc");
  area_->SetComposition(L"x", 0, 0);
  area_->SetText(L"abc", true);
  EXPECT_TRUE(area_->HasComposition());
  area_->SetText(L"abcd", true);
  EXPECT_TRUE(area_->HasComposition());
}

// A selection ends a typing burst: the next character is a step of its own.
TEST_F(TextAreaTest, ASelectionEndsATypingBurst) {
  Start(L"", 0, 0);
  KeyEvent e;
  e.character = L'a';
  now_ += 100;
  area_->OnChar(e);
  area_->Select(1, 1);
  now_ += 100;
  e.character = L'b';
  area_->OnChar(e);
  area_->Undo();
  EXPECT_EQ(area_->CommittedText(), L"a");
}

TEST_F(TextAreaTest, DragAutoScrollMovesSidewaysAndInALowField) {
  Start(std::wstring(200, L'x'), 0, 0);
  const Rect t = area_->TextViewportRect();
  ASSERT_TRUE(area_->OnPointerDown(testing::At(t.x + 1, t.y + 5)));
  ASSERT_TRUE(area_->OnPointerMove(testing::At(t.x + t.width + 40, t.y + 5)));
  for (int step = 0; step < 6; ++step) {
    const float last = area_->HorizontalScroll();
    EXPECT_TRUE(area_->AutoScrollSelection(0.05));
    EXPECT_GT(area_->HorizontalScroll(), last) << step;
    EXPECT_FLOAT_EQ(area_->HorizontalBar()->Value(), area_->HorizontalScroll());
  }
  // Typing during the drag and typing after a further step are two steps.
  testing::RunTextStep(*area_, {0, 0, L'a'});
  const std::wstring typed = area_->CommittedText();
  now_ += 100;
  EXPECT_TRUE(area_->AutoScrollSelection(0.05));
  testing::RunTextStep(*area_, {0, 0, L'b'});
  area_->Undo();
  EXPECT_EQ(area_->CommittedText(), typed);
  EXPECT_TRUE(area_->OnPointerUp(testing::At(t.x + t.width + 40, t.y + 5)));
  std::wstring rows;
  for (int i = 0; i < 40; ++i) rows += L"row\n";
  Start(rows, 0, 0);
  area_->Arrange({0, 0, 300, 10});
  const Rect band = area_->TextViewportRect();
  ASSERT_LT(area_->ContentBounds().height, band.height);
  ASSERT_TRUE(area_->OnPointerDown(testing::At(band.x + 1, band.y + 1)));
  ASSERT_TRUE(area_->OnPointerMove(testing::At(band.x + 1, band.y + band.height + 40)));
  EXPECT_TRUE(area_->AutoScrollSelection(0.05));
  EXPECT_GT(area_->VerticalScroll(), 0);
  EXPECT_GT(area_->Caret(), 0u);
}

TEST_F(TextAreaTest, AShortTextIsCentredAndAShortBoxShowsOneBand) {
  Start(L"one\ntwo", 0, 0);
  const float lh = area_->LineHeight();
  area_->Arrange({0, 0, 300, 5 * lh + 14});
  EXPECT_FLOAT_EQ(area_->VerticalTextOffset(), 1.5f * lh);
  EXPECT_FLOAT_EQ(area_->CaretRect().y, area_->ContentBounds().y + 1.5f * lh);
  area_->Arrange({0, 0, 300, 10});
  const Rect band = area_->TextViewportRect();
  EXPECT_FLOAT_EQ(band.height, lh);
  EXPECT_FLOAT_EQ(band.y, (10 - lh) / 2);
  // Caret rectangles and hits use the band: a point just below it is on
  // the second line.
  EXPECT_FLOAT_EQ(area_->CharacterRect(0).y, band.y);
  ASSERT_TRUE(area_->OnPointerDown(testing::At(area_->ContentBounds().x + 1, band.y + lh + 1)));
  EXPECT_EQ(area_->Caret(), 4u);
}

TEST_F(TextAreaTest, ClicksSelectWordsAndDisplayLines) {
  area_->SetWordWrap(true);
  area_->Arrange({0, 0, Units(10.25f) + kAreaChrome, 200});
  Start(L"abcdef ghijkl", 0, 0);
  const Rect c = area_->ContentBounds();
  const float top = area_->TextViewportRect().y + area_->VerticalTextOffset();
  const float lh = area_->LineHeight();
  PointerEvent e = testing::At(c.x + Units(9.5f), top + lh * 1.5f);
  e.click_count = 2;
  EXPECT_TRUE(area_->OnPointerDoubleClick(e));
  EXPECT_EQ(area_->Anchor(), 7u);
  EXPECT_EQ(area_->Caret(), 13u);
  e.position = {c.x + Units(1), top + lh * 0.5f};
  e.click_count = 3;
  EXPECT_TRUE(area_->OnPointerDoubleClick(e));
  EXPECT_EQ(area_->Anchor(), 0u);
  EXPECT_EQ(area_->Caret(), 7u);  // the display line, not the hard line
  e.position = {c.x + Units(1), top + lh * 1.5f};
  EXPECT_TRUE(area_->OnPointerDoubleClick(e));
  EXPECT_EQ(area_->Anchor(), 7u);
  EXPECT_EQ(area_->Caret(), 13u);
  // A word running past the right edge is scrolled to its end.
  area_->SetWordWrap(false);
  area_->Arrange({0, 0, 300, 200});
  Start(L"a " + std::wstring(100, L'x'), 0, 0);
  const Rect word = area_->CharacterRect(3);
  e.position = {word.x, word.y + 1};
  e.click_count = 2;
  EXPECT_TRUE(area_->OnPointerDoubleClick(e));
  EXPECT_EQ(area_->Anchor(), 2u);
  EXPECT_EQ(area_->Caret(), 102u);
  EXPECT_GT(area_->HorizontalScroll(), 0);
}

}  // namespace
}  // namespace vx::ui
