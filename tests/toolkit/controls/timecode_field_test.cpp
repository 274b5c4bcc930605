// The timecode field: frame rates, frames and times with and without a frame
// table, typed entry in both displays, the display and accessible texts,
// drags, keys, the wheel, clearing, and times near the 64-bit limits.
#include "toolkit/controls/timecode_field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/controls/value_field_fixture.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

// Drives a TimecodeField both through a host window and by direct calls to its handlers, then
// checks its time, texts, paint and callbacks. The fixture hooks calls_ to the field before a test
// body runs, so the tests can tell a reported change from a silent one; SetValue with false as its
// second argument reports nothing and serves as quiet setup. Expected times are multiples of
// kFrame24 because the field starts at 24/1. Input sent through host_ or Key also exercises focus
// and routing, while direct handler calls show whether the field took the event.
constexpr std::int64_t kSecond = TimeUnitsPerSecond;
// The division must be exact: the tests treat 24 of these as one kSecond. With a frame of
// 10584000000 units, a second is 254016000000 units.
constexpr std::int64_t kFrame24 = kSecond / 24;

// Keeps changes and commits in separate lists, in call order, because a drag reports several
// changes but a single commit, and an edit may report a change without a commit.
struct TimecodeCalls {
  std::vector<std::int64_t> changed;
  std::vector<std::int64_t> committed;
  std::vector<bool> modes;
  int cleared = 0;
  int invalid = 0;
  int cancelled = 0;
  // The lambdas capture the address of this object, so it must stay in place while the field can
  // still call them. Assigning a fresh TimecodeCalls over it empties the records without moving
  // it.
  void Attach(TimecodeField& f) {
    f.ValueChangedCallback = [this](std::int64_t t) { changed.push_back(t); };
    f.ValueCommittedCallback = [this](std::int64_t t) { committed.push_back(t); };
    f.DisplayModeCallback = [this](bool frames) { modes.push_back(frames); };
    f.ClearedCallback = [this] { ++cleared; };
    f.InvalidTextCallback = [this] { ++invalid; };
    f.EditCancelledCallback = [this] { ++cancelled; };
  }
};

// A field hosted alone in a 200 x 32 window, focused, with its calls
// recorded.
class TimecodeFieldTest : public testing::HostedFieldTest<TimecodeField, 200, 32> {
 protected:
  // The base SetUp has to run first, since Attach needs field_ to exist.
  void SetUp() override {
    HostedFieldTest::SetUp();
    calls_.Attach(*field_);
  }

  TimecodeCalls calls_;
};

TEST_F(TimecodeFieldTest, FrameRatesAreReducedAndZeroPartsMean24) {
  // Both parts share the factor 2, so 60000/2002 is stored as 30000/1001. Two negative parts
  // cancel in the same way: -50/-2 becomes 25/1 below.
  EXPECT_TRUE(field_->SetFrameRate(60000, 2002));
  EXPECT_EQ(field_->Rate().numerator, 30000);
  EXPECT_EQ(field_->Rate().denominator, 1001);
  EXPECT_TRUE(field_->SetFrameRate(-50, -2));
  EXPECT_EQ(field_->Rate().numerator, 25);
  EXPECT_EQ(field_->Rate().denominator, 1);
  // A rate with a zero part stands for 24/1 and re-snaps the time to it,
  // without a callback.
  for (const auto& [numerator, denominator] :
       {std::pair<std::int64_t, std::int64_t>{0, 5}, {30, 0}, {0, 0}}) {
    SCOPED_TRACE(std::to_string(numerator) + "/" + std::to_string(denominator));
    ASSERT_TRUE(field_->SetFrameRate(25, 1));
    // Three frames at 25/1 are 2.88 frames at 24/1, so the fallback rate must move the time to
    // frame 3. Going back to 25/1 on each pass makes the fallback a real change each time.
    field_->SetValue(3 * kSecond / 25, false);
    EXPECT_TRUE(field_->SetFrameRate(numerator, denominator));
    EXPECT_EQ(field_->Rate().numerator, 24);
    EXPECT_EQ(field_->Rate().denominator, 1);
    EXPECT_EQ(field_->Value(), 3 * kFrame24);
  }
  EXPECT_TRUE(calls_.changed.empty());
  ASSERT_TRUE(field_->SetFrameRate(25, 1));
  // The same rate in other terms changes nothing, not even the paint.
  field_->ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(field_->SetFrameRate(50, 2));
  EXPECT_EQ(field_->DirtyFlags(), 0u);
  // A reduction that needs 2^63 in the denominator does not fit.
  EXPECT_FALSE(field_->SetFrameRate(1, INT64_MIN));
  EXPECT_EQ(field_->Rate().numerator, 25);
  // Halving INT64_MIN gives -2^62, which fits, so the lowest numerator is no obstacle by itself.
  const FrameRate r = ReduceFrameRate(INT64_MIN, 2);
  EXPECT_EQ(r.numerator, INT64_MIN / 2);
  EXPECT_EQ(r.denominator, 1);
  // The free function leaves a zero part as it is. Replacing such a rate with 24/1 happens in
  // SetFrameRate, so a direct caller of ReduceFrameRate must be ready for a zero denominator.
  const FrameRate unreduced = ReduceFrameRate(5, 0);
  EXPECT_EQ(unreduced.numerator, 5);
  EXPECT_EQ(unreduced.denominator, 0);
}

TEST_F(TimecodeFieldTest, FramesAndTimesOfRatesAndTables) {
  EXPECT_EQ(field_->FrameToTime(1), 10584000000);
  EXPECT_EQ(field_->FrameToTime(-1), -10584000000);
  EXPECT_EQ(field_->SnapToFrame(kSecond / 48), kFrame24);  // a tie goes to the later frame
  // One unit short of the half-frame tie is enough to fall back to frame 0.
  EXPECT_EQ(field_->SnapToFrame(kSecond / 48 - 1), 0);
  field_->SetRange(0, kFrame24 / 2);  // the nearest frame start lies past the maximum
  // The time is first held to half a frame, whose nearest start is frame 1, beyond the maximum.
  // The result is the maximum itself, so a snapped time need not lie on a frame start.
  EXPECT_EQ(field_->SnapToFrame(kFrame24), kFrame24 / 2);
  field_->SetFrameRate(30000, 1001);
  // One frame lasts 254016000000 * 1001 / 30000 = 8475667200 units. A second then holds 29.97 of
  // them, and the index rounds down to 29.
  EXPECT_EQ(field_->FrameToTime(1), 8475667200);
  EXPECT_EQ(field_->FrameIndexAt(kSecond), 29);

  // The range is opened fully first; under the half-frame maximum set above, frame 3 could not be
  // stored.
  field_->SetRange(INT64_MIN, INT64_MAX);
  field_->SetValue(field_->FrameToTime(3), false);
  const auto table = std::make_shared<const std::vector<std::int64_t>>(std::vector<std::int64_t>{0, 100, 250});
  field_->SetFrameTable(table);
  EXPECT_EQ(field_->Value(), 250);  // re-snapped to the table
  field_->ClearDirtyFlags(kDirtyAll);
  // Passing the same shared table again must not dirty the field. The flags are cleared just
  // before, so a repaint asked for here would show.
  field_->SetFrameTable(table);
  EXPECT_EQ(field_->DirtyFlags(), 0u);
  struct Case {
    std::int64_t time;
    std::int64_t snapped;
    std::int64_t index;
  };
  // A table snaps differently from a rate: it takes the last entry at or before the time instead
  // of the nearest. So 99 goes to 0 although 100 is closer, and -5, before the first entry, is
  // held to entry 0.
  for (const Case& c : {Case{99, 0, 0}, Case{100, 100, 1}, Case{260, 250, 2}, Case{-5, 0, 0}}) {
    EXPECT_EQ(field_->SnapToFrame(c.time), c.snapped) << c.time;
    EXPECT_EQ(field_->FrameIndexAt(c.time), c.index) << c.time;
  }
  // Frame numbers outside the table are held to its ends: 7 gives the last entry, 250, and -3 the
  // first, 0.
  EXPECT_EQ(field_->FrameToTime(7), 250);
  EXPECT_EQ(field_->FrameToTime(-3), 0);
  EXPECT_EQ(field_->FrameRange(), (std::pair<std::int64_t, std::int64_t>{0, 2}));
  // The range clamps before the table is searched.
  field_->SetRange(0, 150);
  // 260 is held to 150 first, and the last entry not after 150 is 100. Searching before clamping
  // would have found 250, which lies outside the range.
  EXPECT_EQ(field_->SnapToFrame(260), 100);
  // An empty table leaves the rate in charge.
  field_->SetFrameTable(std::make_shared<const std::vector<std::int64_t>>());
  EXPECT_EQ(field_->FrameToTime(1), 8475667200);
}

TEST_F(TimecodeFieldTest, AutomationSetsWholeFramesAndReadsTheValueText) {
  field_->SetRange(0, 10 * kSecond);
  EXPECT_EQ(field_->FrameRange(), (std::pair<std::int64_t, std::int64_t>{0, 240}));
  // 47.6 rounds to frame 48, NaN is ignored without a callback, and 1e300 is held to the last
  // frame, 240, which is 10 seconds. That is why three calls leave two entries in both lists
  // below.
  field_->SetFrameFromAutomation(47.6);
  field_->SetFrameFromAutomation(NAN);
  field_->SetFrameFromAutomation(1e300);
  EXPECT_EQ(calls_.changed, (std::vector<std::int64_t>{48 * kFrame24, 10 * kSecond}));
  EXPECT_EQ(calls_.committed, (std::vector<std::int64_t>{48 * kFrame24, 10 * kSecond}));
  EXPECT_EQ(field_->AccessibleValueText(), L"00:00:10:00");
}

TEST_F(TimecodeFieldTest, DisplayAndAccessibleTexts) {
  // 3723 seconds are 1 hour, 2 minutes and 3 seconds, and half a second is 12 frames at 24/1.
  field_->SetValue(3723 * kSecond + kSecond / 2, false);
  EXPECT_EQ(field_->DisplayText(), L"01:02:03:12");
  field_->SetFrameRate(30000, 1001);
  field_->SetValue(field_->FrameToTime(1800), false);
  // At 30000/1001 the text uses drop-frame counting: the labels ;00 and ;01 are skipped at the
  // start of minute one, so frame 1800 reads ;02. The semicolon before the frames marks this
  // counting.
  EXPECT_EQ(field_->DisplayText(), L"00:01:00;02");
  EXPECT_EQ(field_->AccessibleValueText(), L"00:01:00;02");
  field_->ClearDirtyFlags(kDirtyAll);
  field_->ToggleFrameDisplay();
  // Switching the display asks for a repaint alone; the equality would fail if another dirty flag
  // were set as well.
  EXPECT_EQ(field_->DirtyFlags(), kDirtyPaint);
  EXPECT_EQ(calls_.modes, std::vector<bool>{true});
  EXPECT_EQ(field_->DisplayText(), L"1800");
  // Runs through 0, 1 and 2 because the unit is singular for 1 alone; 0 takes the plural.
  for (std::int64_t frame : {0, 1, 2}) {
    field_->SetValue(field_->FrameToTime(frame), false);
    EXPECT_EQ(field_->AccessibleValueText(), std::to_wstring(frame) + (frame == 1 ? L" frame" : L" frames"));
  }
  // A table counts its frames since the start of the current second.
  field_->ToggleFrameDisplay();
  field_->SetFrameTable(std::make_shared<const std::vector<std::int64_t>>(
      std::vector<std::int64_t>{0, kSecond / 2, kSecond, kSecond + kSecond / 3, kSecond + 2 * kSecond / 3}));
  // 1.5 seconds snaps back to the entry at 1 1/3 seconds, index 3. The current second starts at
  // index 2, so the frame part is 3 - 2 = 1.
  field_->SetValue(kSecond + kSecond / 2, false);
  EXPECT_EQ(field_->DisplayText(), L"00:00:01:01");
  // The table below starts before zero, so the minimum has to go below zero for that entry to be
  // reachable.
  field_->SetRange(INT64_MIN, INT64_MAX);
  field_->SetFrameTable(std::make_shared<const std::vector<std::int64_t>>(
      std::vector<std::int64_t>{-kSecond, 0, 3661 * kSecond, 3661 * kSecond + kSecond / 2}));
  // 3661 seconds are 1 hour, 1 minute and 1 second. The entry at index 3 is one past the entry
  // that starts this second, hence frame 01, whatever the count of entries before it.
  field_->SetValue(3661 * kSecond + kSecond / 2, false);
  EXPECT_EQ(field_->DisplayText(), L"01:01:01:01");
  field_->SetValue(-kSecond, false);
  EXPECT_EQ(field_->DisplayText(), L"00:00:00:00");  // a time before zero shows as zero
  field_->SetClearingAllowed(true);
  field_->ClearDirtyFlags(kDirtyAll);
  field_->SetPlaceholder(L"--");
  EXPECT_EQ(field_->DirtyFlags(), 0u);  // not shown while the field has a time
  // Clearing must have been allowed beforehand, or this call would leave the time in place and the
  // placeholder would stay hidden.
  field_->Clear();
  EXPECT_EQ(field_->DisplayText(), L"--");
  EXPECT_TRUE(calls_.changed.empty());
}

TEST_F(TimecodeFieldTest, FrameEntryIsAbsoluteOrRelative) {
  // With frames shown, a bare number is read as a frame number instead of a timecode.
  field_->SetFrameDisplay(true);
  struct Case {
    const wchar_t* text;
    // An expected frame of -1 can mark a refusal because no accepted entry in the table ends on a
    // negative frame.
    std::int64_t frame;  // -1: refused
  };
  // A sign makes the entry relative to frame 100, so "-5" means 95 and not frame -5. Spaces around
  // the number are ignored, but a lone sign, a fraction or a trailing letter is refused. The
  // twenty nines do not fit in 64 bits; the eighteen nines do, yet the time of that frame, about
  // 1e28 units, does not. Such entries are refused, not held to the range.
  const Case cases[] = {{L"+5", 105}, {L"-5", 95},  {L"5", 5},   {L" 12 ", 12}, {L"+", -1},
                        {L"-", -1},   {L"1.5", -1}, {L"", -1},   {L"5x", -1},
                        {L" +5 ", 105}, {L"99999999999999999999", -1}, {L"-999999999999999999", -1}};
  for (const Case& c : cases) {
    // Each case starts again from frame 100, which the relative entries count from and a refused
    // entry must leave unchanged.
    field_->SetValue(field_->FrameToTime(100), false);
    calls_ = {};
    calls_.Attach(*field_);
    const bool accepted = field_->SetValueFromText(c.text, true);
    EXPECT_EQ(accepted, c.frame >= 0) << ::testing::PrintToString(std::wstring(c.text));
    EXPECT_EQ(field_->FrameIndexAt(field_->Value()), c.frame >= 0 ? c.frame : 100);
    EXPECT_EQ(calls_.invalid, c.frame >= 0 ? 0 : 1);
    EXPECT_EQ(calls_.committed.size(), c.frame >= 0 ? 1u : 0u);
  }
  // Without commit only the change is reported.
  calls_ = {};
  calls_.Attach(*field_);
  EXPECT_TRUE(field_->SetValueFromText(L"7", false));
  EXPECT_EQ(calls_.changed.size(), 1u);
  EXPECT_TRUE(calls_.committed.empty());
}

TEST_F(TimecodeFieldTest, TypedTimecodesAndRefusalsThroughTheEditor) {
  EXPECT_TRUE(field_->IsFocusable());
  testing::ExpectInsets(field_->ResolvedPadding(), 2, 1, 2, 1);
  field_->SetEnabled(false);
  // A disabled field ignores the request, so the editor stays hidden.
  field_->BeginTextEdit();
  EXPECT_FALSE(field_->IsEditing());
  field_->SetEnabled(true);
  EXPECT_EQ(field_->Editor()->Name(), L"TimecodeEditor");
  EXPECT_FALSE(field_->Editor()->IsVisible());
  EXPECT_EQ(field_->Editor()->TextAlignment(), 1u);
  testing::ExpectInsets(field_->Editor()->ResolvedPadding(), 4, 3, 4, 3);  // not the text box's themed padding
  field_->BeginTextEdit();
  ASSERT_TRUE(field_->IsEditing());
  // The editor opens with the display text, so the user edits the current time.
  EXPECT_EQ(field_->Editor()->CommittedText(), L"00:00:00:00");
  // The editor's bounds and clear button can be compared once a layout pass has run with it open.
  host_.Layout();
  EXPECT_EQ(field_->Editor()->ClearButtonRect().width, 0);
  EXPECT_EQ(field_->Editor()->Bounds().width, field_->ContentBounds().width);  // it covers the field
  field_->Editor()->SetText(L"00:00:01:xx");
  Key(kKeyEnter, 0);
  // A refused text keeps the editor open. The whole text is selected, from anchor 0 to a caret at
  // its end, so the next typing replaces it.
  EXPECT_TRUE(field_->IsEditing());
  EXPECT_EQ(calls_.invalid, 1);
  EXPECT_EQ(field_->Editor()->Anchor(), 0u);
  EXPECT_EQ(field_->Editor()->Caret(), field_->Editor()->CommittedText().size());
  field_->Editor()->SetText(L"00:00:01:12");
  Key(kKeyEnter, 0);
  EXPECT_FALSE(field_->IsEditing());
  // Closing with Enter hands the focus from the editor back to the field.
  EXPECT_EQ(host_.FocusedElement(), field_.get());
  EXPECT_EQ(field_->Value(), kSecond + 12 * kFrame24);
  EXPECT_EQ(calls_.committed, std::vector<std::int64_t>{kSecond + 12 * kFrame24});
  // A signed number of frames counts from the current time.
  EXPECT_TRUE(field_->SetValueFromText(L"+12", true));
  EXPECT_EQ(field_->Value(), 2 * kSecond);
  // Escape drops the edit and tells the owner.
  field_->BeginTextEdit();
  Key(kKeyEscape, 0);
  EXPECT_FALSE(field_->IsEditing());
  EXPECT_EQ(calls_.cancelled, 1);
}

TEST_F(TimecodeFieldTest, FocusLossAppliesOnlyWhenAskedAndLeavesTheFocusAlone) {
  const std::shared_ptr<Element> other = AddFocusTarget();
  struct Case {
    bool commit_on_focus_loss;
    const wchar_t* text;
    std::int64_t frame;
    std::size_t commits;
  };
  // The cases build on each other and the records are not reset. The first entry is dropped and
  // leaves frame 0, the second is applied as frame 5 with one commit, and the refused "x" leaves
  // both that frame and that count as they were.
  for (const Case& c : {Case{false, L"00:00:00:05", 0, 0}, Case{true, L"00:00:00:05", 5, 1}, Case{true, L"x", 5, 1}}) {
    field_->SetCommitOnFocusLoss(c.commit_on_focus_loss);
    field_->BeginTextEdit();
    field_->Editor()->SetText(c.text);
    host_.Focus(other.get());
    EXPECT_FALSE(field_->IsEditing());
    // Closing the editor on focus loss must not pull the focus back to the field, as closing it
    // with Enter does.
    EXPECT_EQ(host_.FocusedElement(), other.get());
    EXPECT_EQ(field_->Value(), c.frame * kFrame24);
    EXPECT_EQ(calls_.committed.size(), c.commits);
  }
  // The refused text was selected whole before the editor closed.
  EXPECT_EQ(calls_.invalid, 1);
  EXPECT_EQ(field_->Editor()->Anchor(), 0u);
  EXPECT_EQ(field_->Editor()->Caret(), 1u);
}

TEST_F(TimecodeFieldTest, ClearingLosesTheTimeOnceAndStepsGiveItBack) {
  field_->Clear();  // not allowed yet
  EXPECT_TRUE(field_->HasValue());
  field_->SetClearingAllowed(true);
  field_->SetDefaultValue(kSecond);
  EXPECT_TRUE(field_->SetValueFromText(L"00:00:02:00", true));  // a time still sets it
  EXPECT_EQ(field_->Value(), 2 * kSecond);
  calls_ = {};
  calls_.Attach(*field_);
  EXPECT_TRUE(field_->SetValueFromText(L"   ", true));
  // The field is already empty here. The blank text is still accepted, but the cleared callback
  // does not run a second time, so the count stays at 1.
  EXPECT_TRUE(field_->SetValueFromText(L"", true));
  EXPECT_FALSE(field_->HasValue());
  EXPECT_EQ(calls_.cleared, 1);
  Key(kKeyUp, 0);
  EXPECT_TRUE(field_->HasValue());
  // The step starts from the default time of 1 second, not from the 2 seconds held before
  // clearing.
  EXPECT_EQ(field_->Value(), kSecond + kFrame24);
  Key(46, 0);  // Delete
  EXPECT_EQ(calls_.cleared, 2);
  // The same time again gives the field a time without a change call.
  field_->ApplyInteractiveValue(kSecond + kFrame24, true);
  EXPECT_TRUE(field_->HasValue());
  // The change comes from the Up key alone, while the two commits come from that key and from the
  // call that set the same time again.
  EXPECT_EQ(calls_.changed.size(), 1u);
  EXPECT_EQ(calls_.committed.size(), 2u);
  // A new range gives a cleared field its time back.
  Key(46, 0);
  // The bounds are given in the wrong order on purpose: the minimum of 5 seconds wins and the
  // maximum is raised to meet it, leaving 5 seconds as the one possible time.
  field_->SetRange(5 * kSecond, kSecond);
  EXPECT_TRUE(field_->HasValue());
  EXPECT_EQ(field_->Maximum(), 5 * kSecond);
  EXPECT_EQ(field_->Value(), 5 * kSecond);
}

TEST_F(TimecodeFieldTest, DragsMoveOneFramePerDip) {
  struct Case {
    const char* name;
    std::uint32_t modifiers;
    std::int64_t frames;
  };
  // The pointer travels 48 DIPs. Shift multiplies this by ten to 480 frames, and Ctrl divides it
  // by ten to 4.8, which rounds to 5.
  for (const Case& c : {Case{"plain", 0, 48}, Case{"Shift", kModShift, 480}, Case{"Ctrl", kModCtrl, 5}}) {
    field_->SetValue(0, false);
    calls_ = {};
    calls_.Attach(*field_);
    host_.PointerDown({20, 16}, 1, c.modifiers);
    host_.PointerMove({68, 16}, c.modifiers);
    host_.PointerUp({68, 16}, 1, c.modifiers);
    EXPECT_EQ(field_->Value(), c.frames * kFrame24) << c.name;
    EXPECT_EQ(calls_.committed, std::vector<std::int64_t>{c.frames * kFrame24}) << c.name;
    // A Ctrl drag must not count as a Ctrl+click at the release, so the display mode stays as it
    // was.
    EXPECT_TRUE(calls_.modes.empty()) << c.name;
  }
  // Within 2 DIPs sideways, however far down: a click that opens the editor.
  host_.PointerDown({20, 2}, 1, 0);
  host_.PointerMove({22, 30}, 0);
  host_.PointerUp({22, 30}, 1, 0);
  EXPECT_TRUE(field_->IsEditing());
  Key(kKeyEscape, 0);
  // 3 DIPs sideways is already a drag, whatever the UI scale.
  field_->SetValue(0, false);
  host_.PointerDown({20, 2}, 1, 0);
  host_.PointerMove({23, 2}, 0);
  host_.PointerUp({23, 2}, 1, 0);
  EXPECT_FALSE(field_->IsEditing());
  EXPECT_EQ(field_->Value(), 3 * kFrame24);
  // Ctrl+click switches the display instead.
  host_.PointerDown({20, 16}, 1, kModCtrl);
  host_.PointerUp({20, 16}, 1, kModCtrl);
  EXPECT_FALSE(field_->IsEditing());
  EXPECT_EQ(calls_.modes, std::vector<bool>{true});
}

TEST_F(TimecodeFieldTest, KeysAndWheelStepFramesOrSeconds) {
  struct Case {
    const char* name;
    std::uint32_t key;  // 0: one wheel notch up
    std::uint32_t modifiers;
    std::int64_t time;
  };
  // The expected times count from zero. Ctrl wins over Shift for an arrow key: Ctrl+Shift+Right
  // moves one second, not ten frames.
  const Case cases[] = {
      {"Ctrl+Up", kKeyUp, kModCtrl, kSecond},
      {"Ctrl+Shift+Right", kKeyRight, kModCtrl | kModShift, kSecond},
      {"Up", kKeyUp, 0, kFrame24},
      {"Shift+Right", kKeyRight, kModShift, 10 * kFrame24},
      {"Page Up", 33, 0, 10 * kFrame24},
      {"Down stops at the minimum", kKeyDown, 0, 0},
      {"wheel", 0, 0, kFrame24},
      {"Shift wheel", 0, kModShift, 10 * kFrame24},
      {"Ctrl wheel is left to the parent", 0, kModCtrl, 0},
  };
  for (const Case& c : cases) {
    field_->SetValue(0, false);
    if (c.key)
      Key(c.key, c.modifiers);
    else
      host_.Wheel({40, 16}, 1, c.modifiers);
    EXPECT_EQ(field_->Value(), c.time) << c.name;
  }
  // Ctrl+Space switches the display.
  Key(kKeySpace, kModCtrl);
  EXPECT_TRUE(field_->ShowsFrames());
}

TEST_F(TimecodeFieldTest, TimesNearTheLimitsSaturate) {
  field_->SetRange(INT64_MIN, INT64_MAX);
  // The field's own snapping of the largest time is the reference. The steps below must stay on
  // it; a sum that wrapped would turn negative and jump to the other end.
  const std::int64_t last = field_->SnapToFrame(INT64_MAX);
  field_->SetValue(INT64_MAX, false);
  EXPECT_EQ(field_->Value(), last);
  for (std::uint32_t key : {std::uint32_t{kKeyUp}, std::uint32_t{33}}) {
    Key(key, 0);
    EXPECT_EQ(field_->Value(), last);
  }
  Key(kKeyUp, kModCtrl);
  EXPECT_EQ(field_->Value(), last);
  // With Shift, 170 DIPs ask for 1700 more frames, so the drag has to saturate just as the keys
  // do.
  host_.PointerDown({20, 16}, 1, kModShift);
  host_.PointerMove({190, 16}, kModShift);
  host_.PointerUp({190, 16}, 1, kModShift);
  EXPECT_EQ(field_->Value(), last);
  field_->SetValue(INT64_MIN, false);
  Key(kKeyDown, kModCtrl);
  // Key 34 is Page Down, ten frames back from a time already at the lowest end.
  Key(34, 0);
  EXPECT_EQ(field_->Value(), field_->SnapToFrame(INT64_MIN));
  // A relative frame entry that overflows is refused.
  field_->SetFrameDisplay(true);
  field_->SetValue(INT64_MAX, false);
  // The current frame number is positive, so adding the largest 64-bit number overflows. Typed
  // text is refused in that case, whereas keys and drags stop at the limit.
  EXPECT_FALSE(field_->SetValueFromText(L"+9223372036854775807", true));
  EXPECT_EQ(field_->Value(), last);
  // Against a frame table too, where a wrapped frame would clamp to the first entry.
  field_->SetFrameTable(std::make_shared<const std::vector<std::int64_t>>(std::vector<std::int64_t>{0, kSecond / 2, kSecond}));
  field_->SetValue(kSecond, false);
  EXPECT_FALSE(field_->SetValueFromText(L"+9223372036854775807", true));
  EXPECT_EQ(field_->Value(), kSecond);
  field_->SetFrameTable(nullptr);
  // A rate whose frame is too long for 64 bits has no frames: times only clamp.
  EXPECT_TRUE(field_->SetFrameRate(1, INT64_MAX));
  EXPECT_EQ(field_->FrameToTime(1), 0);
  EXPECT_EQ(field_->FrameIndexAt(kSecond), 0);
  EXPECT_EQ(field_->SnapToFrame(12345), 12345);
}

TEST_F(TimecodeFieldTest, PaintsTheFrameAndTheTextByState) {
  // Distinct colours make a wrong theme number show up; with a normal theme two numbers might
  // share a colour and hide the mistake.
  SetTheme(testing::DistinctColourTheme(CurrentTheme()));
  struct Case {
    const char* name;
    bool enabled, hovered, focused, dragging, has_time, editing;
  };
  // The cases combine states to test which one wins. Disabled is set together with hovered and
  // focused, and no time together with hovered.
  const Case cases[] = {
      {"plain", true, false, false, false, true, false},
      {"hovered", true, true, false, false, true, false},
      {"focus shown", true, true, true, false, true, false},
      {"dragging", true, true, false, true, true, false},
      {"no time", true, true, false, false, false, false},
      {"disabled", false, true, true, false, false, false},
      {"editing", true, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimecodeField field;
    field.SetClearingAllowed(true);
    field.SetPlaceholder(L"none");
    field.SetValue(30 * kFrame24, false);
    if (!c.has_time) field.Clear();
    field.Arrange({10, 20, 200, 32});
    if (c.editing) field.BeginTextEdit();
    if (c.dragging) {
      // The 10 DIPs of travel are past the drag threshold. The drag and the editor are started
      // before SetEnabled, since a disabled field would refuse them.
      field.OnPointerDown(testing::At(50, 30));
      field.OnPointerMove(testing::At(60, 30));
    }
    field.SetEnabled(c.enabled);
    field.SetHovered(c.hovered);
    field.SetFocused(c.focused);
    testing::RecordingChromePainter painter;
    recorder_.ClearForReuse();
    field.OnPaint(renderer_);
    const auto drawn = TextRuns();

    const bool focus = c.focused;
    // The state bits add up even where one state decides the colours. The disabled case is hovered
    // and focused too, so it expects 8 + 1 + 4 = 13.
    const std::uint16_t bits = static_cast<std::uint16_t>((c.enabled ? 0 : 8) | (c.hovered ? 1 : 0) |
                                                          (focus ? 4 : 0) | (c.dragging ? 2 : 0));
    // Fill and stroke rank the states differently. Dragging beats hovering for the fill but has no
    // part in the stroke, so the dragging case expects the dragged fill with the hovered stroke.
    const int fill = !c.enabled ? 112 : c.dragging ? 80 : c.hovered ? 64 : 96;
    const int stroke = !c.enabled ? 176 : focus ? 160 : c.hovered ? 352 : 144;
    ASSERT_EQ(painter.calls.size(), 1u);
    EXPECT_TRUE(testing::IsRequest(painter.calls[0],
                                   {ChromeElement::Field, {10, 20, 200, 32}, bits, ThemeColorNumber(fill),
                                    ThemeColorNumber(stroke), c.enabled && focus ? 1.5f : 1.0f, 4,
                                    std::uint8_t{c.enabled && !c.dragging ? 1 : 0}}));
    if (c.editing) {
      // While editing, the field still paints its frame but must leave out its own text, or it
      // would appear behind the editor's.
      EXPECT_TRUE(drawn.empty());
      continue;
    }
    // A missing time beats hovering, so the placeholder keeps its own colour under the pointer;
    // disabled beats both.
    const int colour = !c.enabled ? 368 : !c.has_time ? 336 : c.hovered ? 272 : 320;
    EXPECT_EQ(drawn, StatedText(field.DisplayText(), field.ContentBounds(), ThemeColorNumber(colour),
                                {.size = ThemeMetricNumber(1564),
                                 .halign = kTextAlignCentre,
                                 .valign = kTextAlignCentre,
                                 .ellipsis = true,
                                 .font = 1}));
  }
}

TEST_F(TimecodeFieldTest, APressWithoutADragIsNotActive) {
  testing::RecordingChromePainter painter;
  TimecodeField field;
  field.Arrange({0, 0, 200, 32});
  field.OnPointerDown(testing::At(50, 16));
  field.OnPaint(renderer_);
  ASSERT_EQ(painter.calls.size(), 1u);
  // Bit 2 stands for a drag, not for a press. Until the pointer has moved far enough, the field is
  // painted with the same elevation as an idle one.
  EXPECT_EQ(painter.calls[0].args.State & 2, 0);
  EXPECT_EQ(painter.calls[0].args.Elevation, 1);
}

TEST_F(TimecodeFieldTest, MeasuresNinetySixByTheRowHeightWithinTheOffer) {
  struct Case {
    const char* name;
    float scale;
    SizeConstraints offer;
    Size want;  // height 0: the row height
  };
  // The offer lists minimum and maximum width, then minimum and maximum height. The width is 96
  // times the UI scale, held to the offer afterwards: scale 2 gives 192, a maximum of 50 cuts it
  // to 50, and a minimum of 120 raises it to 120.
  const Case cases[] = {
      {"free", 1, {0, 1e9f, 0, 1e9f}, {96, 0}},
      {"scaled", 2, {0, 1e9f, 0, 1e9f}, {192, 0}},
      {"held to the maximum", 1, {0, 50, 0, 12}, {50, 12}},
      {"raised to the minimum", 1, {120, 1e9f, 40, 1e9f}, {120, 40}},
  };
  const float saved = UiScale();
  for (const Case& c : cases) {
    SetUiScale(c.scale);
    TimecodeField field;
    const Size size = field.OnMeasure(c.offer);
    EXPECT_EQ(size.width, c.want.width) << c.name;
    EXPECT_EQ(size.height, c.want.height > 0 ? c.want.height : ThemeMetricNumber(1660)) << c.name;
  }
  // The scale is shared by the whole program, so it must be put back for later tests. The loop
  // uses EXPECT, not ASSERT, so a failed comparison still reaches this line.
  SetUiScale(saved);
}

TEST_F(TimecodeFieldTest, PressesOfOtherButtonsDisabledFieldsOrTheOpenEditorAreNotTaken) {
  EXPECT_FALSE(field_->OnPointerDown(testing::At(20, 16, 3)));
  field_->BeginTextEdit();
  EXPECT_FALSE(field_->OnPointerDown(testing::At(20, 16)));
  Key(kKeyEscape, 0);
  field_->SetEnabled(false);
  EXPECT_FALSE(field_->OnPointerDown(testing::At(20, 16)));
  // A refused press must leave no pressed state behind, or the moves and releases that follow
  // would be taken.
  EXPECT_FALSE(field_->IsPressed());
  field_->SetEnabled(true);
  // Nothing pressed: moves, releases and cancels are not taken.
  EXPECT_FALSE(field_->OnPointerMove(testing::At(60, 16)));
  EXPECT_FALSE(field_->OnPointerUp(testing::At(60, 16)));
  EXPECT_FALSE(field_->OnPointerCancel(testing::At(60, 16)));
  EXPECT_EQ(field_->Value(), 0);
  // A press takes the focus back from another element and marks the field pressed.
  auto other = AddFocusTarget();
  host_.Focus(other.get());
  EXPECT_TRUE(field_->OnPointerDown(testing::At(20, 16)));
  EXPECT_EQ(host_.FocusedElement(), field_.get());
  EXPECT_TRUE(field_->IsPressed());
  EXPECT_TRUE(field_->OnPointerUp(testing::At(20, 16)));
  EXPECT_FALSE(field_->IsPressed());
  // A press and release on the same spot is a click, which opens the editor.
  EXPECT_TRUE(field_->IsEditing());
}

TEST_F(TimecodeFieldTest, DragsCountFromThePressAndCommitOnlyAtTheRelease) {
  field_->SetValue(100 * kFrame24, false);
  EXPECT_TRUE(field_->OnPointerDown(testing::At(100, 16)));
  EXPECT_TRUE(field_->OnPointerMove(testing::At(98, 16)));  // 2 DIPs: not yet a drag
  EXPECT_FALSE(field_->IsDragging());
  EXPECT_TRUE(field_->OnPointerMove(testing::At(97, 16)));  // 3 DIPs left: a drag
  EXPECT_TRUE(field_->IsDragging());
  // The pointer is 3 DIPs left of the press at 100, so frame 100 becomes 97. The distance kept
  // back by the threshold is not lost.
  EXPECT_EQ(field_->Value(), 97 * kFrame24);
  EXPECT_TRUE(field_->OnPointerMove(testing::At(110, 16)));
  EXPECT_TRUE(field_->OnPointerMove(testing::At(101, 16)));  // back within 3 DIPs, still dragging
  // The time is worked out from the press, not from the last move: 100 frames plus 101 - 100 DIPs
  // is 101. Adding up the successive distances from the press would give a different frame.
  EXPECT_EQ(field_->Value(), 101 * kFrame24);
  EXPECT_TRUE(calls_.committed.empty());
  EXPECT_EQ(calls_.changed, (std::vector<std::int64_t>{97 * kFrame24, 110 * kFrame24, 101 * kFrame24}));
  EXPECT_TRUE(field_->OnPointerUp(testing::At(101, 16)));
  EXPECT_FALSE(field_->IsDragging());
  EXPECT_FALSE(field_->IsPressed());
  EXPECT_EQ(calls_.committed, std::vector<std::int64_t>{101 * kFrame24});
  EXPECT_FALSE(field_->IsEditing());
  EXPECT_FALSE(field_->OnPointerMove(testing::At(130, 16)));  // released: moves are not taken
  EXPECT_EQ(field_->Value(), 101 * kFrame24);
  // A new press starts without the last drag, even one that was never
  // released: a small move is no drag again.
  field_->OnPointerDown(testing::At(100, 16));
  field_->OnPointerMove(testing::At(120, 16));
  ASSERT_TRUE(field_->IsDragging());
  // No release was sent before this second press, so the press itself has to drop the old drag
  // state.
  field_->OnPointerDown(testing::At(100, 16));
  EXPECT_FALSE(field_->IsDragging());
  field_->OnPointerMove(testing::At(101, 16));
  EXPECT_FALSE(field_->IsDragging());
  field_->OnPointerUp(testing::At(101, 16));
  EXPECT_TRUE(field_->IsEditing());
}

TEST_F(TimecodeFieldTest, CancellingAPressPutsTheStartBack) {
  struct Case {
    const char* name;
    float move;  // DIPs to the right before the cancel
    bool by_escape;
    std::vector<std::int64_t> changed;
  };
  // Putting the start back counts as a change and is reported: 10 + 12 = 22 frames, then 10 again.
  // Without a move there is nothing to undo, so no change is reported. A cancel does not commit in
  // either case.
  const Case cases[] = {
      {"after a drag", 12, false, {22 * kFrame24, 10 * kFrame24}},
      {"Escape after a drag", 12, true, {22 * kFrame24, 10 * kFrame24}},
      {"without a move", 0, false, {}},
  };
  for (const Case& c : cases) {
    field_->SetValue(10 * kFrame24, false);
    calls_ = {};
    calls_.Attach(*field_);
    field_->OnPointerDown(testing::At(100, 16));
    field_->OnPointerMove(testing::At(100 + c.move, 16));
    if (c.by_escape) {
      Key(kKeyEscape, 0);
    } else {
      EXPECT_TRUE(field_->OnPointerCancel(testing::At(100 + c.move, 16))) << c.name;
    }
    EXPECT_EQ(field_->Value(), 10 * kFrame24) << c.name;
    EXPECT_EQ(calls_.changed, c.changed) << c.name;
    EXPECT_TRUE(calls_.committed.empty()) << c.name;
    EXPECT_FALSE(field_->IsPressed()) << c.name;
    EXPECT_FALSE(field_->IsDragging()) << c.name;
    // The cancel has ended the press, so a release that arrives late is not taken and cannot open
    // the editor.
    EXPECT_FALSE(field_->OnPointerUp(testing::At(100, 16))) << c.name;
  }
  // A key other than Escape during a press does not cancel it.
  field_->OnPointerDown(testing::At(100, 16));
  field_->OnPointerMove(testing::At(110, 16));
  Key(kKeyUp, 0);
  EXPECT_TRUE(field_->IsPressed());
  field_->OnPointerUp(testing::At(110, 16));
}

TEST_F(TimecodeFieldTest, WheelIsTakenOnlyInsideAnIdleEnabledFieldWithoutCtrl) {
  // Calls the handler directly to get its answer, which a wheel sent through the host would not
  // show here.
  const auto wheel = [this](float x, float notches, std::uint32_t modifiers, bool precise = false, float fine = 0) {
    PointerEvent e;
    e.position = {x, 0};
    e.wheel_notches = notches;
    e.modifiers = modifiers;
    e.precise = precise;
    e.precise_delta = fine;
    return field_->OnPointerWheel(e);
  };
  EXPECT_TRUE(wheel(0, 1, 0));  // the top-left corner is inside
  EXPECT_EQ(field_->Value(), kFrame24);
  EXPECT_EQ(calls_.committed, std::vector<std::int64_t>{kFrame24});
  EXPECT_FALSE(wheel(-1, 1, 0));
  EXPECT_FALSE(wheel(10, 0, 0));
  // A precise wheel goes by its fine delta and ignores the notches: one notch with a delta of 0 is
  // not taken.
  EXPECT_FALSE(wheel(10, 1, 0, true, 0));
  EXPECT_FALSE(wheel(10, 0, kModCtrl, true, 120));
  field_->SetEnabled(false);
  EXPECT_FALSE(wheel(10, 1, 0));
  field_->SetEnabled(true);
  field_->BeginTextEdit();
  EXPECT_FALSE(wheel(10, 1, 0));
  Key(kKeyEscape, 0);
  EXPECT_EQ(field_->Value(), kFrame24);

  // Fine deltas gather to 120 a step; what was gathered is dropped by a wheel
  // not taken, a change of Shift, a press and the pointer leaving.
  struct Case {
    const char* name;
    std::function<void()> between;
    std::uint32_t second_modifiers;
    std::int64_t frames;  // moved by the two halves
  };
  // Each case sends two halves of 60 with something in between. If the first half survives, 60 +
  // 60 = 120 makes one step, which is ten frames with Shift; if it was dropped, the second half
  // alone moves nothing.
  const Case cases[] = {
      {"gathered", [] {}, 0, 1},
      {"gathered with Shift", [] {}, kModShift, 10},
      {"a wheel not taken", [&] { wheel(10, 0, kModCtrl, true, 60); }, 0, 0},
      {"an empty wheel", [&] { wheel(10, 0, 0, true, 0); }, 0, 0},
      {"the pointer left", [this] { EXPECT_FALSE(field_->OnPointerLeave(testing::At(300, 0))); }, 0, 0},
      {"a press", [this] {
         field_->OnPointerDown(testing::At(10, 10));
         field_->OnPointerCancel(testing::At(10, 10));
       }, 0, 0},
  };
  // Resetting the time is not enough: a case whose first half was dropped ends with 60 still
  // gathered, which would complete a step in the next case. The pointer leaving discards it.
  const auto fresh = [this] {
    field_->SetValue(0, false);
    field_->OnPointerLeave(testing::At(300, 0));
  };
  for (const Case& c : cases) {
    fresh();
    // A half step is taken although the time does not move yet; otherwise the event would pass on
    // while its delta is being gathered.
    EXPECT_TRUE(wheel(10, 0, c.second_modifiers, true, 60)) << c.name;
    c.between();
    EXPECT_TRUE(wheel(10, 0, c.second_modifiers, true, 60)) << c.name;
    EXPECT_EQ(field_->Value(), c.frames * kFrame24) << c.name;
  }
  fresh();
  wheel(10, 0, 0, true, 60);
  wheel(10, 0, kModShift, true, 60);  // Shift changed: the half before is dropped
  // Had the first half been kept, the Shift half would have completed a step of ten frames.
  EXPECT_EQ(field_->Value(), 0);
}

TEST_F(TimecodeFieldTest, KeysStepFromTheBaseTimeAndCommit) {
  struct Case {
    const char* name;
    std::uint32_t key, modifiers;
    bool taken;
    std::int64_t time;  // from 100 frames
  };
  // Ctrl means a second for the arrows alone, and not together with Alt: Ctrl+Alt+Right moves one
  // frame, and Ctrl+Page Up still moves ten. A key that is not taken must also commit nothing.
  const Case cases[] = {
      {"Left", kKeyLeft, 0, true, 99 * kFrame24},
      {"Down", kKeyDown, 0, true, 99 * kFrame24},
      {"Right", kKeyRight, 0, true, 101 * kFrame24},
      {"Up", kKeyUp, 0, true, 101 * kFrame24},
      {"Shift+Left", kKeyLeft, kModShift, true, 90 * kFrame24},
      {"Page Down", 34, 0, true, 90 * kFrame24},
      {"Page Up", 33, 0, true, 110 * kFrame24},
      {"Ctrl+Left", kKeyLeft, kModCtrl, true, 100 * kFrame24 - kSecond},
      {"Ctrl+Down", kKeyDown, kModCtrl, true, 100 * kFrame24 - kSecond},
      {"Ctrl+Right", kKeyRight, kModCtrl, true, 100 * kFrame24 + kSecond},
      {"Ctrl+Alt+Right steps a frame", kKeyRight, kModCtrl | kModAlt, true, 101 * kFrame24},
      {"Ctrl+Page Up steps ten frames", 33, kModCtrl, true, 110 * kFrame24},
      {"Space", kKeySpace, 0, false, 100 * kFrame24},
      {"Delete without clearing", kKeyDelete, 0, false, 100 * kFrame24},
      {"a letter", 'A', 0, false, 100 * kFrame24},
  };
  for (const Case& c : cases) {
    field_->SetValue(100 * kFrame24, false);
    calls_ = {};
    calls_.Attach(*field_);
    EXPECT_EQ(field_->OnKeyDown(testing::Key(c.key, c.modifiers)), c.taken) << c.name;
    EXPECT_EQ(field_->Value(), c.time) << c.name;
    EXPECT_EQ(calls_.committed.size(), c.taken ? 1u : 0u) << c.name;
    EXPECT_TRUE(calls_.modes.empty()) << c.name;
    EXPECT_FALSE(field_->IsEditing()) << c.name;
  }
  // Enter opens the editor; there Escape closes it and gives the field the
  // focus, and other keys are the editor's.
  EXPECT_TRUE(field_->OnKeyDown(testing::Key(kKeyEnter)));
  EXPECT_TRUE(field_->IsEditing());
  // Up is refused while the editor is open, so the time does not step beneath the text being
  // typed.
  EXPECT_FALSE(field_->OnKeyDown(testing::Key(kKeyUp)));
  EXPECT_TRUE(field_->OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_FALSE(field_->IsEditing());
  EXPECT_EQ(host_.FocusedElement(), field_.get());
  // Without a time the steps start from the empty start, else the minimum.
  field_->SetClearingAllowed(true);
  for (const std::uint32_t key : {std::uint32_t{kKeyDelete}, std::uint32_t{kKeyBackspace}}) {
    field_->SetValue(5 * kFrame24, false);
    EXPECT_TRUE(field_->OnKeyDown(testing::Key(key))) << key;
    EXPECT_FALSE(field_->HasValue()) << key;
  }
  EXPECT_FALSE(field_->OnKeyDown(testing::Key(kKeyDelete)));  // nothing left to clear
  field_->SetRange(24 * kFrame24, 1000 * kSecond);
  // The field has to be cleared again here, because SetRange gave it a time.
  field_->Clear();
  EXPECT_TRUE(field_->OnKeyDown(testing::Key(kKeyUp)));
  // With no empty start set, the step counts from the minimum, frame 24, and lands on 25.
  EXPECT_EQ(field_->Value(), 25 * kFrame24);
  field_->Clear();
  field_->SetEmptyStart(50 * kFrame24);
  EXPECT_TRUE(field_->OnKeyDown(testing::Key(kKeyUp, kModCtrl)));
  // The empty start takes the place of the minimum: frame 50 plus one second is frame 74.
  EXPECT_EQ(field_->Value(), 50 * kFrame24 + kSecond);
  // Space without Ctrl does not switch the display; a disabled field takes no key.
  EXPECT_FALSE(field_->ShowsFrames());
  field_->SetEnabled(false);
  EXPECT_FALSE(field_->OnKeyDown(testing::Key(kKeyUp)));
  EXPECT_FALSE(field_->OnKeyDown(testing::Key(kKeySpace, kModCtrl)));
  EXPECT_EQ(field_->Value(), 50 * kFrame24 + kSecond);
}

TEST_F(TimecodeFieldTest, DoubleClickOpensTheEditorAndTheCursorFollowsTheState) {
  EXPECT_EQ(field_->CursorAt({10, 10}, 0), 4u);
  EXPECT_TRUE(field_->OnPointerDoubleClick(testing::At(10, 10)));
  EXPECT_TRUE(field_->IsEditing());
  EXPECT_EQ(field_->CursorAt({10, 10}, 0), kCursorIBeam);
  // Opening it again keeps what was typed.
  field_->Editor()->SetText(L"12");
  field_->BeginTextEdit();
  // If the second BeginTextEdit had started over, the editor would hold the display text instead
  // of "12".
  EXPECT_EQ(field_->Editor()->CommittedText(), L"12");
  Key(kKeyEscape, 0);
  field_->SetEnabled(false);
  EXPECT_FALSE(field_->OnPointerDoubleClick(testing::At(10, 10)));
  EXPECT_FALSE(field_->IsEditing());
  EXPECT_EQ(field_->CursorAt({10, 10}, 0), kCursorArrow);
}

}  // namespace
}  // namespace vx::ui
