// The slider's value rules, pointer, keys and wheel; the progress bar's
// value, animation and busy segment; and disabled ancestors.
#include "toolkit/controls/slider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/choice.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/host/headless_host.h"

namespace vx::ui {
namespace {

using SliderTest = testing::ControlsTest;
using testing::At;
using testing::Key;

// Records each notification in order, so a test can check the values as well as the counts. The
// callbacks hold this object's address, so it has to stay alive and in place for as long as the
// slider may still notify.
struct Calls {
  std::vector<float> changed;
  std::vector<float> committed;
  void Attach(Slider& s) {
    s.ValueChangedCallback = [this](float v) { changed.push_back(v); };
    s.ValueCommittedCallback = [this](float v) { committed.push_back(v); };
  }
};

// Each row starts from a fresh slider, whose value is 0. The rest of the test covers silent calls,
// fractions and the exactness of the range's ends.
TEST_F(SliderTest, SetValueClampsNotifiesOnEqualValuesAndIgnoresNonFinite) {
  struct Case {
    const char* name;
    float minimum, maximum, value;
    float stored;
    std::size_t changed_calls;
  };
  // In the reversed row 3 lies between the two bounds, yet 5 is stored, because the minimum wins
  // whenever the bounds disagree. The NaN and infinity rows expect no notification at all, while
  // an equal value still gives one.
  const Case cases[] = {
      {"above", 0, 1, 1.5f, 1, 1},
      {"below", 0, 1, -0.2f, 0, 1},
      {"equal still notifies", 0, 1, 0, 0, 1},
      {"reversed range pins the minimum", 5, 2, 3, 5, 1},
      {"NaN is ignored", 0, 1, NAN, 0, 0},
      {"infinity is ignored", 0, 1, INFINITY, 0, 0},
  };
  for (const Case& c : cases) {
    Slider s;
    s.Minimum = c.minimum;
    s.Maximum = c.maximum;
    Calls calls;
    calls.Attach(s);
    s.SetValue(c.value, true);
    EXPECT_FLOAT_EQ(s.Value, c.stored) << c.name;
    EXPECT_EQ(calls.changed.size(), c.changed_calls) << c.name;
    EXPECT_TRUE(calls.committed.empty()) << c.name;
  }
  Slider s;
  Calls calls;
  calls.Attach(s);
  // The flags are cleared first, so that a flag seen after the call can only come from SetValue.
  // Storing the value already held, with notification off, must neither call back nor ask for a
  // repaint.
  s.ClearDirtyFlags(kDirtyAll);
  s.SetValue(0, false);
  EXPECT_TRUE(calls.changed.empty());
  EXPECT_EQ(s.DirtyFlags(), 0u);
  // Only the second of these two calls notifies: NaN is dropped before anything is stored, while
  // the fraction 2 is limited to 1. That is why one notification is expected.
  s.SetNormalizedValue(NAN, true);
  s.SetNormalizedValue(2, true);
  EXPECT_FLOAT_EQ(s.Value, 1);
  EXPECT_EQ(calls.changed.size(), 1u);
  s.Minimum = 2;
  s.Maximum = 4;
  s.SetNormalizedValue(0.5f, false);
  EXPECT_FLOAT_EQ(s.Value, 3) << "a fraction counts from the minimum";
  // The ends are exact, also on a range whose length is more than a float
  // holds, and a fraction past an end takes that end.
  struct EndCase {
    // For the range from -3e38 to 3e38 the length would be 6e38, which overflows a float to
    // infinity. Computing minimum + fraction * length would then give infinity, or NaN at fraction
    // 0, instead of an end of the range.
    float minimum, maximum, fraction, value;
  };
  for (const EndCase& c : {EndCase{-7.06542873f, 9.13071251f, 1, 9.13071251f},
                           EndCase{-7.06542873f, 9.13071251f, 0, -7.06542873f},
                           EndCase{-3e38f, 3e38f, 1, 3e38f}, EndCase{-3e38f, 3e38f, 2, 3e38f},
                           EndCase{-3e38f, 3e38f, 0, -3e38f}, EndCase{-3e38f, 3e38f, -1, -3e38f}}) {
    Slider end;
    end.Minimum = c.minimum;
    end.Maximum = c.maximum;
    // Both ranges contain 0, so every row starts strictly between the ends and an ignored fraction
    // would show up as a value of 0.
    end.SetValue(0, false);
    end.SetNormalizedValue(c.fraction, false);
    // The comparison is exact on purpose. EXPECT_FLOAT_EQ accepts neighbouring floats and would
    // hide an end that was missed by one rounding step.
    EXPECT_EQ(end.Value, c.value) << c.minimum << ".." << c.maximum << " at " << c.fraction;
  }
  EXPECT_TRUE(s.IsFocusable());
}

// With no step set, the step is a twentieth of the range, here 1 / 20 = 0.05. Shift multiplies it
// by ten to 0.5 and Ctrl divides it by ten to 0.005, so both together give 0.05 again.
TEST_F(SliderTest, StepsFollowTheRangeAndModifiers) {
  Slider s;
  EXPECT_TRUE(s.SetStep(0));
  EXPECT_FLOAT_EQ(s.EffectiveStep(0), 0.05f);
  EXPECT_FLOAT_EQ(s.EffectiveStep(kModShift), 0.5f);
  EXPECT_FLOAT_EQ(s.EffectiveStep(kModCtrl), 0.005f);
  EXPECT_FLOAT_EQ(s.EffectiveStep(kModShift | kModCtrl), 0.05f) << "Shift then Ctrl cancel out";
  // The return value tells whether the argument was accepted, not whether it was stored unchanged:
  // -1 succeeds but becomes 0, while NaN and infinity are refused.
  EXPECT_TRUE(s.SetStep(-1));
  EXPECT_FLOAT_EQ(s.Step, 0) << "a negative step is stored as the automatic step";
  EXPECT_FALSE(s.SetStep(NAN));
  EXPECT_FALSE(s.SetStep(INFINITY));
  // A valid step is set before the second NaN, to show that a refused call leaves the earlier step
  // in place rather than falling back to the automatic one.
  EXPECT_TRUE(s.SetStep(0.25f));
  EXPECT_FALSE(s.SetStep(NAN));
  EXPECT_FLOAT_EQ(s.Step, 0.25f);
  EXPECT_FLOAT_EQ(s.EffectiveStep(0), 0.25f);
  s.Step = 0;
  for (const float maximum : {3.0f, 2.0f}) {  // an empty or reversed range has no step
    s.Minimum = 3;
    s.Maximum = maximum;
    EXPECT_FLOAT_EQ(s.EffectiveStep(0), 0) << maximum;
  }
}

// Three things decide a reset: whether a default was ever set, the range at the time of the reset,
// and whether the slider and its ancestors are enabled. A successful reset notifies and commits
// even if the value does not change.
TEST_F(SliderTest, ResetToDefaultCallsBothCallbacksEvenWhenAlreadyThere) {
  auto parent = std::make_shared<Element>();
  auto s = std::make_shared<Slider>();
  parent->AddChild(s);
  Calls calls;
  calls.Attach(*s);
  EXPECT_FALSE(s->ResetToDefault());
  s->SetDefaultValue(0.4f);
  s->SetValue(0.4f, false);
  EXPECT_TRUE(s->ResetToDefault());
  EXPECT_EQ(calls.changed.size(), 1u);
  EXPECT_EQ(calls.committed.size(), 1u);
  // The maximum now lies below the default of 0.4, so the reset stores 0.3. The limit is applied
  // when resetting, not only when the default is set.
  s->Maximum = 0.3f;
  EXPECT_TRUE(s->ResetToDefault());
  EXPECT_FLOAT_EQ(s->Value, 0.3f) << "the default is clamped to the range";
  s->SetDefaultValue(0.1f);
  EXPECT_TRUE(s->ResetToDefault());
  EXPECT_FLOAT_EQ(s->Value, 0.1f) << "a later default replaces the first";
  // Only the parent is disabled, yet the slider refuses. The commit count stays at 3, one for each
  // successful reset above.
  parent->SetEnabled(false);
  EXPECT_FALSE(s->ResetToDefault());
  EXPECT_EQ(calls.committed.size(), 3u);
  // A first default of 0 is a default like any other.
  Slider zero;
  // The value is moved away from 0 first, since otherwise a reset to 0 could not be told from one
  // that did nothing.
  zero.SetValue(0.5f, false);
  zero.SetDefaultValue(0);
  EXPECT_TRUE(zero.ResetToDefault());
  EXPECT_FLOAT_EQ(zero.Value, 0);
}

TEST_F(SliderTest, TheResetMenuNamesTheSliderAndRunsTheReset) {
  HeadlessHost host;
  ASSERT_TRUE(host.Initialize(200, 24, 96, nullptr));
  auto s = std::make_shared<Slider>();
  host.SetRoot(s);
  host.Layout();
  EXPECT_FALSE(host.ContextMenuAt({100, 12})) << "no menu without a default";
  s->SetDefaultValue(0.25f);
  s->SetValue(0.75f, false);
  ASSERT_TRUE(host.ContextMenuAt({100, 12}));
  ASSERT_EQ(host.PopupMenu().Items.size(), 1u);
  EXPECT_EQ(host.PopupMenu().Items[0].text, L"Reset");
  s->SetAccessibleName(L"Volume", false);
  // The menu is requested again because the first one was opened before the slider had a name. The
  // new text shows that the name is read when the menu opens.
  ASSERT_TRUE(host.ContextMenuAt({100, 12}));
  EXPECT_EQ(host.PopupMenu().Items[0].text, L"Reset Volume");
  // The call returns true for id 2 as well, so its result does not say that a reset took place.
  // Only the value shows that id 1 is the command that resets.
  EXPECT_TRUE(host.InvokeMenuCommand(2));
  EXPECT_FLOAT_EQ(s->Value, 0.75f) << "another id does not reset";
  EXPECT_TRUE(host.InvokeMenuCommand(1));
  EXPECT_FLOAT_EQ(s->Value, 0.25f);
  s->SetEnabled(false);
  EXPECT_FALSE(s->OnContextMenu({100, 12})) << "a disabled slider offers no reset";
  host.SetRoot(nullptr);
}

// The slider is 100 wide with a range of 0 to 10, so each 10 units of x are worth 1. A press and
// each move notify at once, but only the release commits. Escape restores the value silently as
// far as commits go, though it does notify the change.
TEST_F(SliderTest, DragSetsFromThePointerAndEscapeRestores) {
  auto s = std::make_shared<Slider>();
  s->Maximum = 10;
  s->Arrange({0, 0, 100, 20});
  Calls calls;
  calls.Attach(*s);
  EXPECT_TRUE(s->OnPointerDown(At(25, 5)));
  EXPECT_FLOAT_EQ(s->Value, 2.5f);
  EXPECT_TRUE(s->OnPointerMove(At(250, 5)));
  EXPECT_FLOAT_EQ(s->Value, 10);
  EXPECT_TRUE(s->OnKeyDown(Key(27)));
  EXPECT_FLOAT_EQ(s->Value, 0);
  EXPECT_FALSE(s->Dragging);
  EXPECT_TRUE(calls.committed.empty());
  s->OnPointerDown(At(-5, 5));
  s->OnPointerUp(At(75, 5));
  EXPECT_FLOAT_EQ(s->Value, 7.5f);
  EXPECT_EQ(calls.committed, (std::vector<float>{7.5f}));
  // In order these come from the press at 25, the move to 250 limited to 10, Escape going back to
  // 0, the press at -5 limited to 0, and the release at 75. The second 0 is there because equal
  // values notify too.
  EXPECT_EQ(calls.changed, (std::vector<float>{2.5f, 10, 0, 0, 7.5f}));
  // Escape goes back to the value at this press, not to an earlier one.
  s->SetValue(4, false);
  // The press itself moves the value from 4 to 2.5, so the 4 expected after Escape must have been
  // saved before the press applied its position.
  s->OnPointerDown(At(25, 5));
  EXPECT_TRUE(s->OnKeyDown(Key(27)));
  EXPECT_FLOAT_EQ(s->Value, 4);
  // Another key during a drag steps as usual and leaves the drag on.
  s->OnPointerDown(At(25, 5));
  // The press has set 2.5, and the automatic step for a range of 10 is 0.5, which gives 3. The
  // drag must survive this, or the release below would have nothing to end.
  EXPECT_TRUE(s->OnKeyDown(Key(39)));
  EXPECT_FLOAT_EQ(s->Value, 3);
  EXPECT_TRUE(s->Dragging);
  s->OnPointerUp(At(25, 5));
  // The middle button resets to the default.
  s->SetDefaultValue(6);
  EXPECT_TRUE(s->OnPointerDown(At(25, 5, 3)));
  EXPECT_FLOAT_EQ(s->Value, 6);
}

// The fraction is the distance from the content's left edge divided by the content's width. With
// 20 of padding in a width of 120, x = 70 gives (70 - 20) / 100 = 0.5. A width of zero is taken as
// 1, which avoids a division by zero.
TEST_F(SliderTest, ThePointerMapsTheContentWidthOntoTheRange) {
  struct Case {
    const char* name;
    Rect bounds;
    float padding_left;
    float x;
    float value;
  };
  const Case cases[] = {
      {"padding moves the start", {0, 0, 120, 20}, 20, 20, 0},
      {"half the content width", {0, 0, 120, 20}, 20, 70, 0.5f},
      {"no width counts as one DIP", {10, 0, 0, 20}, 0, 10.5f, 0.5f},
      {"no width at its left edge", {10, 0, 0, 20}, 0, 10, 0},
  };
  for (const Case& c : cases) {
    Slider s;
    s.SetPadding({c.padding_left, 0, 0, 0});
    s.Arrange(c.bounds);
    // No row expects 0.75, so a pointer position that was ignored cannot pass by accident.
    s.SetValue(0.75f, false);
    Calls calls;
    calls.Attach(s);
    s.SetValueFromPointer(c.x);
    EXPECT_FLOAT_EQ(s.Value, c.value) << c.name;
    EXPECT_EQ(calls.changed.size(), 1u) << c.name;
  }
  Slider offset;
  offset.Minimum = 2;
  offset.Maximum = 4;
  offset.Arrange({0, 0, 100, 20});
  offset.SetValueFromPointer(50);
  EXPECT_FLOAT_EQ(offset.Value, 3) << "the range starts at the minimum";

  // The ends of the range are reached exactly, at the content's edges and
  // past them. This range's minimum plus its length rounds just below its
  // maximum, so the value must not be computed that way.
  Slider wide;
  wide.Minimum = -7.06542873f;
  wide.Maximum = 9.13071251f;
  wide.Arrange({0, 0, 100, 20});
  // The first position is the content's edge itself and the second lies well past it. Both have to
  // give the same exact end, so the limit must hold at the edge as well as beyond it.
  for (const float x : {100.0f, 400.0f}) {
    wide.SetValueFromPointer(x);
    EXPECT_EQ(wide.Value, wide.Maximum) << x;
  }
  for (const float x : {0.0f, -300.0f}) {
    wide.SetValueFromPointer(x);
    EXPECT_EQ(wide.Value, wide.Minimum) << x;
  }
  // A pointer so far right that its distance from the start is no finite
  // number still takes the maximum.
  Slider far;
  // The distance 3e38 - (-3e38) overflows to infinity. Starting from 0.5 shows the difference
  // between taking the maximum and dropping the position as not finite.
  far.Arrange({-3e38f, 0, 100, 20});
  far.SetValue(0.5f, false);
  far.SetValueFromPointer(3e38f);
  EXPECT_EQ(far.Value, far.Maximum);
}


// Each handled key or whole wheel notch is a finished change, so it notifies and commits at once,
// unlike a drag. A key the slider does not use returns false, so that others may handle it.
TEST_F(SliderTest, KeysAndWheelStepAndCommit) {
  auto s = std::make_shared<Slider>();
  s->Arrange({0, 0, 100, 20});
  Calls calls;
  calls.Attach(*s);
  EXPECT_TRUE(s->OnKeyDown(Key(39)));
  EXPECT_FLOAT_EQ(s->Value, 0.05f);
  EXPECT_TRUE(s->OnKeyDown(Key(35)));
  EXPECT_FLOAT_EQ(s->Value, 1);
  EXPECT_TRUE(s->OnKeyDown(Key(39)));
  EXPECT_EQ(calls.committed.size(), 3u) << "an unchanged end value still commits";
  EXPECT_FALSE(s->OnKeyDown(Key(65)));
  struct KeyCase {
    std::uint32_t key;
    float value;
  };
  // Every row starts from 0.5, so the step keys land 0.05 to either side and the end keys have a
  // distance to cover. Each key has to notify exactly once, with the final value.
  for (const KeyCase& c : {KeyCase{37, 0.45f}, KeyCase{40, 0.45f}, KeyCase{38, 0.55f}, KeyCase{36, 0}, KeyCase{35, 1}}) {
    s->SetValue(0.5f, false);
    // This recorder lives for one pass only. The silent SetValue at the top of the next pass does
    // not use the callbacks it leaves behind, and they are replaced before the next key is sent.
    Calls keys;
    keys.Attach(*s);
    EXPECT_TRUE(s->OnKeyDown(Key(c.key)));
    EXPECT_FLOAT_EQ(s->Value, c.value) << c.key;
    ASSERT_EQ(keys.changed.size(), 1u) << c.key;
    EXPECT_FLOAT_EQ(keys.changed[0], c.value) << c.key;
    EXPECT_EQ(keys.committed.size(), 1u) << c.key;
  }
  // The slider's callbacks still point at the last recorder of the loop, which is gone by now.
  // They have to be attached again before the wheel notifies. The earlier count of 3 commits
  // carries on from here.
  calls.Attach(*s);
  PointerEvent wheel = At(50, 10, 0);
  wheel.wheel_notches = -1;
  EXPECT_TRUE(s->OnPointerWheel(wheel));
  EXPECT_FLOAT_EQ(s->Value, 0.95f);
  EXPECT_EQ(calls.committed.size(), 4u) << "a wheel step commits";
  wheel.position = {150, 10};
  EXPECT_FALSE(s->OnPointerWheel(wheel));
  // Fine scrolling gathers half notches, afresh when the modifiers change.
  PointerEvent fine = At(50, 10, 0);
  fine.precise = true;
  // A whole notch is 120 units, so 60 is half of one. The second event adds Shift, which discards
  // the first half and starts again at 60. The third makes 120, one notch of 0.05 * 10 = 0.5, and
  // the value goes from 0.5 to 1.
  fine.precise_delta = 60;
  s->SetValue(0.5f, false);
  EXPECT_TRUE(s->OnPointerWheel(fine));
  fine.modifiers = kModShift;
  EXPECT_TRUE(s->OnPointerWheel(fine));
  EXPECT_FLOAT_EQ(s->Value, 0.5f);
  EXPECT_TRUE(s->OnPointerWheel(fine));
  EXPECT_FLOAT_EQ(s->Value, 1);
  // The pointer is back inside the slider, so the refusal can only come from the step of 0 that an
  // empty range has.
  s->Minimum = s->Maximum = 1;
  wheel.position = {50, 10};
  EXPECT_FALSE(s->OnPointerWheel(wheel)) << "an empty range with no step is not consumed";
}

TEST_F(SliderTest, PaintsTrackFillAndThumbAtTheFraction) {
  // Both kinds of painter must receive the same geometry. The slider is not handed the painter;
  // OnPaint reaches it for as long as the painter object exists.
  for (bool retro : {false, true}) {
    std::unique_ptr<testing::RecordingChromePainter> painter =
        retro ? std::make_unique<testing::RetroChromePainter>() : std::make_unique<testing::RecordingChromePainter>();
    auto s = std::make_shared<Slider>();
    s->Arrange({0, 0, 100, 20});
    s->SetValue(0.25f, false);
    s->OnPaint(renderer_);
    ASSERT_EQ(painter->calls.size(), 3u);
    EXPECT_EQ(painter->calls[0].kind, ChromeElement::SliderTrack);
    // The figures follow from a height of 20 and a value of 0.25. The track is 4 high about y =
    // 10, so it starts at 8; the fill is 25 wide; the thumb is 12 across and centred on x = 25, so
    // it starts at 19.
    EXPECT_FLOAT_EQ(painter->calls[0].args.Bounds.y, 8);
    EXPECT_FLOAT_EQ(painter->calls[1].args.Bounds.width, 25);
    EXPECT_EQ(painter->calls[1].args.State, kChromeSelected);
    EXPECT_EQ(painter->calls[2].kind, ChromeElement::SliderThumb);
    EXPECT_FLOAT_EQ(painter->calls[2].args.Bounds.x, 19);
    EXPECT_FLOAT_EQ(painter->calls[2].args.Radius, 6);
    // Hovered, the thumb grows by 2 DIPs about the same centre.
    painter->calls.clear();
    s->SetHovered(true);
    s->OnPaint(renderer_);
    ASSERT_EQ(painter->calls.size(), 3u);
    EXPECT_FLOAT_EQ(painter->calls[2].args.Bounds.width, 14);
    EXPECT_FLOAT_EQ(painter->calls[2].args.Bounds.x, 18);
    EXPECT_EQ(painter->calls[2].args.State, kChromeHot);
  }
}

// The buttons: the middle one resets (focusing the slider) only with a
// default, other buttons are passed on; the left one drags with the pressed
// flag set, and only its release ends the drag. Every press, and leaving,
// drops a gathered wheel remainder.
TEST_F(SliderTest, PressesReleasesAndCancelsFollowTheirButtons) {
  // The host is needed only for the focus checks. From the point where the root is removed, the
  // slider is driven directly, with bounds chosen so that x / 10 is the value.
  HeadlessHost host;
  ASSERT_TRUE(host.Initialize(200, 24, 96, nullptr));
  auto s = std::make_shared<Slider>();
  s->Maximum = 10;
  host.SetRoot(s);
  host.Layout();
  Calls calls;
  calls.Attach(*s);
  EXPECT_FALSE(host.PointerDown({50, 12}, 3, 0)) << "no default: the middle button is passed on";
  EXPECT_NE(host.FocusedElement(), s.get());
  s->SetDefaultValue(4);
  EXPECT_TRUE(host.PointerDown({50, 12}, 3, 0));
  host.PointerUp({50, 12}, 3, 0);
  EXPECT_FLOAT_EQ(s->Value, 4);
  EXPECT_EQ(host.FocusedElement(), s.get()) << "a middle-button reset focuses the slider";
  EXPECT_FALSE(s->Dragging);
  // The middle button has just focused the slider. Clearing the focus and then calling the slider
  // without the host shows that the slider's own press handler takes it.
  host.SetFocusedElement(nullptr);
  EXPECT_TRUE(s->OnPointerDown(At(50, 12)));
  EXPECT_EQ(host.FocusedElement(), s.get()) << "a primary press takes the focus itself, not only through the host";
  s->OnPointerUp(At(50, 12));
  host.SetRoot(nullptr);

  s->Arrange({0, 0, 100, 20});
  s->SetValue(0, false);
  EXPECT_FALSE(s->OnPointerDown(At(50, 5, 2)));
  EXPECT_FALSE(s->Dragging);
  EXPECT_FLOAT_EQ(s->Value, 0);
  EXPECT_FALSE(s->OnPointerMove(At(30, 5))) << "a move without a drag is passed on";
  EXPECT_FALSE(s->OnPointerUp(At(30, 5))) << "a release without a drag is passed on";
  EXPECT_FALSE(s->OnPointerCancel(At(30, 5)));
  EXPECT_TRUE(s->OnPointerDown(At(50, 5)));
  EXPECT_TRUE(s->IsPressed());
  EXPECT_FALSE(s->OnPointerUp(At(70, 5, 3))) << "another button's release leaves the drag on";
  EXPECT_TRUE(s->Dragging);
  EXPECT_TRUE(s->OnPointerMove(At(70, 5)));
  EXPECT_FLOAT_EQ(s->Value, 7);
  EXPECT_TRUE(s->OnPointerUp(At(60, 5)));
  EXPECT_FALSE(s->Dragging);
  EXPECT_FALSE(s->IsPressed());
  EXPECT_FALSE(s->OnPointerMove(At(90, 5)));
  EXPECT_FLOAT_EQ(s->Value, 6);
  // A cancelled drag ends it and puts back the value at the press, clamped
  // to a range that shrank meanwhile.
  EXPECT_TRUE(s->OnPointerDown(At(20, 5)));
  // The value was 6 before the press at 20 set it to 2. With the maximum now 5, the cancel
  // restores 6 limited to 5. No commit may follow, so the count is taken just before.
  s->Maximum = 5;
  const std::size_t committed = calls.committed.size();
  EXPECT_TRUE(s->OnPointerCancel(At(20, 5)));
  EXPECT_FALSE(s->Dragging);
  EXPECT_FALSE(s->IsPressed());
  EXPECT_FLOAT_EQ(s->Value, 5);
  EXPECT_EQ(calls.committed.size(), committed);
  EXPECT_FALSE(s->OnKeyDown(Key(27))) << "Escape without a drag is passed on";

  // A gathered half notch is dropped by a press of any button (also on a
  // disabled slider) and by leaving.
  s->Maximum = 1;
  struct Reset {
    const char* name;
    std::function<void()> between;
  };
  // Each action runs between two half notches. The disabled case enables the slider again, because
  // otherwise the second half would be refused for that reason and would prove nothing about the
  // remainder.
  const Reset resets[] = {
      {"a left press", [&] { s->OnPointerDown(At(50, 5)); s->OnPointerUp(At(50, 5)); }},
      {"a press of another button", [&] { s->OnPointerDown(At(50, 5, 2)); }},
      {"a press while disabled", [&] { s->SetEnabled(false); s->OnPointerDown(At(50, 5)); s->SetEnabled(true); }},
      {"leaving", [&] { EXPECT_FALSE(s->OnPointerLeave(At(150, 5))); }},
  };
  for (const Reset& r : resets) {
    PointerEvent fine = At(50, 10, 0);
    fine.precise = true;
    fine.precise_delta = 60;
    s->WheelRemainder = 0;
    s->SetValue(0.5f, false);
    s->OnPointerWheel(fine);
    // This makes sure that half a notch really is waiting. If it survived the action, the next 60
    // would complete a notch and the value would become 0.55 instead of staying at 0.5.
    ASSERT_EQ(s->WheelRemainder, 60) << r.name;
    r.between();
    s->SetValue(0.5f, false);
    s->OnPointerWheel(fine);
    EXPECT_FLOAT_EQ(s->Value, 0.5f) << r.name;
  }
}

// The wheel: refused when disabled or outside (dropping the remainder),
// and for an event that scrolls nothing; a precise event whose Shift or
// Ctrl differs from the last one starts afresh; each whole notch is a
// step scaled by the modifiers, and only whole notches commit.
TEST_F(SliderTest, TheWheelStepsByWholeNotchesWithTheModifiers) {
  auto s = std::make_shared<Slider>();
  s->Arrange({0, 0, 100, 20});
  // Sends one precise event, by default at a point inside the slider, and passes on whether it was
  // consumed.
  auto wheel = [&](double delta, std::uint32_t modifiers, Point at = {50, 10}) {
    PointerEvent e = At(at.x, at.y, 0);
    e.precise = true;
    e.precise_delta = delta;
    e.modifiers = modifiers;
    return s->OnPointerWheel(e);
  };
  Calls calls;
  calls.Attach(*s);
  // The first action returns true when its own events were consumed or refused as expected, so
  // refusals are negated inside it. The second half notch is then the same for all rows except for
  // its modifiers.
  struct Case {
    const char* name;
    std::function<bool()> first;
    std::uint32_t modifiers;  // of the second half notch
    float value;              // after it, from 0.5
  };
  const Case cases[] = {
      {"same modifiers join", [&] { return wheel(60, 0); }, 0, 0.55f},
      {"Ctrl starts afresh", [&] { return wheel(60, 0); }, kModCtrl, 0.5f},
      {"Shift starts afresh", [&] { return wheel(60, kModCtrl); }, kModCtrl | kModShift, 0.5f},
      {"a kept Shift joins", [&] { return wheel(60, kModShift); }, kModShift, 1},
      {"a coarse event keeps the set for the next", [&] {
         // After this event come two halves with Ctrl held, which join to 120. One notch with Ctrl
         // is worth 0.05 / 10 = 0.005, hence 0.505.
         PointerEvent e = At(50, 10, 0);
         e.wheel_notches = 1;
         e.modifiers = kModCtrl;
         s->OnPointerWheel(e);
         s->SetValue(0.5f, false);
         return wheel(60, kModCtrl);
       }, kModCtrl, 0.505f},
      {"outside drops it", [&] { wheel(60, 0); return !wheel(60, 0, {100, 10}); }, 0, 0.5f},
      {"disabled drops it", [&] { wheel(60, 0); s->SetEnabled(false); const bool r = !wheel(60, 0); s->SetEnabled(true); return r; }, 0, 0.5f},
      {"an empty precise event drops it", [&] { wheel(60, 0); return !wheel(0, 0); }, 0, 0.5f},
      {"a coarse event the slider cannot step keeps it", [&] {
         // The event is refused because the range is empty, yet two things must hold afterwards:
         // the waiting 60 is kept, and Ctrl is noted as the latest modifier. Without the second,
         // the next half with Ctrl would start afresh and the value would stay at 0.5.
         wheel(60, 0);
         s->Maximum = 0;
         PointerEvent e = At(50, 10, 0);
         e.wheel_notches = 1;
         e.modifiers = kModCtrl;
         const bool refused = !s->OnPointerWheel(e);
         s->Maximum = 1;
         return refused;
       }, kModCtrl, 0.505f},
  };
  for (const Case& c : cases) {
    // The same slider serves all rows, so the remainder and the noted modifiers are cleared too.
    // Otherwise a row could complete a notch begun by the row before it.
    s->SetValue(0.5f, false);
    s->WheelRemainder = 0;
    s->WheelModifiers = 0;
    EXPECT_TRUE(c.first()) << c.name;
    s->SetValue(0.5f, false);
    EXPECT_TRUE(wheel(60, c.modifiers)) << c.name;
    EXPECT_FLOAT_EQ(s->Value, c.value) << c.name;
  }
  PointerEvent coarse = At(50, 10, 0);
  EXPECT_FALSE(s->OnPointerWheel(coarse)) << "no notches";
  s->SetValue(0.2f, false);
  // The assignment empties both lists but leaves the object where it is, so the counts below start
  // from zero.
  calls = {};
  calls.Attach(*s);
  s->WheelRemainder = 0;
  EXPECT_TRUE(wheel(60, 0));
  EXPECT_TRUE(calls.committed.empty()) << "half a notch moves and commits nothing";
  // The waiting 60 and these 300 make 360, which is three notches: 0.2 + 3 * 0.05 = 0.35. They are
  // applied as a single change, with one notification and one commit, not one for each notch.
  EXPECT_TRUE(wheel(300, 0));
  EXPECT_FLOAT_EQ(s->Value, 0.35f) << "three whole notches";
  ASSERT_EQ(calls.changed.size(), 1u);
  EXPECT_FLOAT_EQ(calls.changed[0], 0.35f);
  ASSERT_EQ(calls.committed.size(), 1u);
  coarse.wheel_notches = 1;
  coarse.modifiers = kModShift;
  s->SetValue(0.2f, false);
  EXPECT_TRUE(s->OnPointerWheel(coarse));
  EXPECT_FLOAT_EQ(s->Value, 0.7f) << "Shift makes a notch ten steps";
  // The top and left edges belong to the slider, whereas the table above treats x = 100, its right
  // edge, as outside.
  coarse.position = {0, 0};
  EXPECT_TRUE(s->OnPointerWheel(coarse)) << "the top left corner is inside";
  s->SetPadding({20, 5, 20, 5});
  s->Arrange({0, 0, 100, 20});
  coarse.position = {5, 2};
  EXPECT_TRUE(s->OnPointerWheel(coarse)) << "the padding is inside";
}

// Shift and Ctrl scale the key step too; the cursor is the hand while
// enabled.
TEST_F(SliderTest, KeyStepsScaleWithTheModifiersAndTheCursorIsAHand) {
  Slider s;
  s.Arrange({0, 0, 100, 20});
  s.SetValue(0.5f, false);
  // Shift makes the step 0.5, taking the value from 0.5 to 1. Ctrl then makes it 0.005, and the
  // step down gives 0.995.
  EXPECT_TRUE(s.OnKeyDown(Key(39, kModShift)));
  EXPECT_FLOAT_EQ(s.Value, 1);
  EXPECT_TRUE(s.OnKeyDown(Key(37, kModCtrl)));
  EXPECT_FLOAT_EQ(s.Value, 0.995f);
  EXPECT_EQ(s.CursorAt({10, 10}, 0), 2u);
}

// Every request of the slider's painting, in each state: the track, the
// filled part and the thumb over the content box (padding moves it), the
// thumb 2 x scale larger while hovered or dragged, and the focus ring over
// the arranged bounds only while enabled.
TEST_F(SliderTest, PaintsEachPartAsTheLookTableGivesIt) {
  SetTheme(testing::DistinctColourTheme(CurrentTheme()));
  const float saved_scale = UiScale();
  struct Case {
    const char* name;
    float scale;
    float minimum, maximum, value;
    bool enabled, hovered, dragging, focused;
  };
  // The disabled row also sets hovered, dragging and focused, to show that the disabled state wins
  // over them and suppresses the focus ring.
  const Case cases[] = {
      {"resting", 1, 0, 1, 0.25f, true, false, false, false},
      {"hovered and focused", 1, 2, 6, 5, true, true, false, true},
      {"dragged at scale 2", 2, 0, 10, 10, true, false, true, false},
      {"hovered while dragged", 1, 0, 10, 4, true, true, true, false},
      {"disabled", 1, 0, 1, 0.5f, false, true, true, true},
      {"an empty range paints no fill", 1, 3, 3, 3, true, false, false, false},
  };
  for (const Case& c : cases) {
    SetUiScale(c.scale);
    testing::RecordingChromePainter painter;
    Slider s;
    s.SetPadding({6, 3, 4, 5});
    s.Arrange({10, 20, 110, 30});
    s.Minimum = c.minimum;
    s.Maximum = c.maximum;
    // Value and Dragging are written straight into the fields, so each state can be painted
    // without a press, which would also move the value.
    s.Value = c.value;
    s.SetEnabled(c.enabled);
    s.SetHovered(c.hovered);
    s.Dragging = c.dragging;
    s.SetFocused(c.focused);
    s.OnPaint(renderer_);

    // At scale 1 the content box is x = 16, y = 23, 100 wide and 22 high. The two checks below
    // make sure the padding has an effect; without it, a slider painting over its full bounds
    // could pass.
    const Rect content = s.ContentBounds();  // the padding, scaled
    ASSERT_GT(content.x, 10) << c.name;
    ASSERT_GT(content.y, 20) << c.name;
    const float h = ThemeMetricNumber(1628);
    const float cy = content.y + content.height / 2;
    // In the hovered and focused row this is (5 - 2) / (6 - 2) = 0.75. An empty range gives 0 and
    // so avoids dividing by zero; its fill is still requested, with a width of 0, so the count of
    // requests stays the same.
    const float f = c.minimum < c.maximum ? (c.value - c.minimum) / (c.maximum - c.minimum) : 0;
    // The growth depends on hovering or dragging alone, so a disabled thumb with either flag set
    // is larger as well.
    const float d = ThemeMetricNumber(1632) + (c.hovered || c.dragging ? 2 * c.scale : 0);
    const std::uint16_t thumb_state = !c.enabled ? 8 : c.dragging ? 2 : c.hovered ? 1 : 0;
    std::vector<testing::ChromeRequest> want = {
        {ChromeElement::SliderTrack, {content.x, cy - h / 2, content.width, h}, std::uint16_t(c.enabled ? 0 : 8),
         ThemeColorNumber(c.enabled ? 416 : 432), {}, 0, h / 2},
        {ChromeElement::SliderTrack, {content.x, cy - h / 2, f * content.width, h}, std::uint16_t(c.enabled ? 16 : 8),
         ThemeColorNumber(c.enabled ? 208 : 400), {}, 0, h / 2},
        {ChromeElement::SliderThumb, {content.x + f * content.width - d / 2, cy - d / 2, d, d}, thumb_state,
         ThemeColorNumber(c.enabled ? 272 : 368), {}, 0, d / 2},
    };
    // The ring follows the outer bounds, not the padded content, and is drawn last. It is inset by
    // half the scale on each side: at scale 1 it covers 10.5, 20.5 with a size of 109 by 29.
    if (c.enabled && c.focused)
      want.push_back({ChromeElement::FocusRing,
                      {10 + c.scale / 2, 20 + c.scale / 2, 110 - c.scale, 30 - c.scale},
                      4, {}, ThemeColorNumber(160), ThemeMetricNumber(1576), ThemeMetricNumber(1648)});
    ASSERT_EQ(painter.calls.size(), want.size()) << c.name;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(testing::IsRequest(painter.calls[i], want[i])) << c.name << " #" << i;
  }
  SetUiScale(saved_scale);
}

// The slider asks for 120 DIPs (an explicit width instead) by 20 x scale; the
// bar for the offered width (100 when unbounded) by 4 x scale; both within
// the limits.
TEST_F(SliderTest, MeasuresTheStatedSizeWithinTheLimits) {
  // The scale is shared by the whole program, so it is saved here and put back at the end. At 1.5
  // the slider's height is 20 * 1.5 = 30 and the bar's is 4 * 1.5 = 6, while the widths of 120 and
  // 100 are not scaled.
  const float saved_scale = UiScale();
  SetUiScale(1.5f);
  struct Case {
    const char* name;
    bool bar;
    float explicit_width;
    SizeConstraints limits;
    Size want;
  };
  const float none = std::numeric_limits<float>::infinity();
  // The limits are read as smallest width, largest width, smallest height, largest height. An
  // explicit width of 0 in a row means that none is set.
  const Case cases[] = {
      {"slider, free", false, 0, {0, none, 0, none}, {120, 30}},
      {"slider, explicit width", false, 70, {0, none, 0, none}, {70, 30}},
      {"slider, under the maxima", false, 0, {0, 90, 0, 25}, {90, 25}},
      {"slider, over the minima", false, 0, {130, none, 40, none}, {130, 40}},
      {"bar, unbounded", true, 0, {0, none, 0, none}, {100, 6}},
      {"bar, a bound of 1e8 or more counts as none", true, 0, {0, 5e8f, 0, none}, {100, 6}},
      {"bar, bounded", true, 0, {0, 240, 0, none}, {240, 6}},
      {"bar, over the minimum height", true, 0, {0, 240, 10, none}, {240, 10}},
      {"bar, under the maximum height", true, 0, {0, 240, 0, 5}, {240, 5}},
  };
  for (const Case& c : cases) {
    Size got;
    if (c.bar) {
      ProgressBar bar;
      got = bar.OnMeasure(c.limits);
    } else {
      Slider slider;
      if (c.explicit_width > 0) slider.SetExplicitSize(c.explicit_width, 0);
      got = slider.OnMeasure(c.limits);
    }
    EXPECT_FLOAT_EQ(got.width, c.want.width) << c.name;
    EXPECT_FLOAT_EQ(got.height, c.want.height) << c.name;
  }
  SetUiScale(saved_scale);
}

// A rising value moves gradually and needs the bar registered for ticks; a falling one is shown at
// once and ends the registration. Unlike the slider, which ignores NaN, the bar takes it as 1.
TEST_F(SliderTest, ProgressDrainsAtOnceFillsSmoothlyAndClampsNaNToFull) {
  ProgressBar bar;
  bar.SetValue(0.8f);
  EXPECT_TRUE(bar.Shown.animating);
  EXPECT_FLOAT_EQ(bar.Shown.duration, ThemeMetricNumber(1908)) << "the medium motion time";
  EXPECT_TRUE(bar.IsRegistered());
  bar.ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(bar.Tick(0.01));
  EXPECT_EQ(bar.DirtyFlags(), kDirtyPaint) << "each step of the fill repaints";
  // The work is done in the condition: Tick advances the fill and returns false once there is
  // nothing left to animate, which ends the loop.
  while (bar.Tick(0.05)) {
  }
  EXPECT_FLOAT_EQ(bar.Shown.current, 0.8f);
  bar.ClearDirtyFlags(kDirtyAll);
  bar.SetValue(0.3f);
  EXPECT_EQ(bar.DirtyFlags(), kDirtyPaint);
  EXPECT_FALSE(bar.Shown.animating);
  EXPECT_FLOAT_EQ(bar.Shown.current, 0.3f);
  EXPECT_FALSE(bar.IsRegistered());
  bar.ClearDirtyFlags(kDirtyAll);
  bar.SetValue(0.3f);
  EXPECT_EQ(bar.DirtyFlags(), 0u);
  // This rise starts from the 0.3 now shown, so the drop that follows is tested against an
  // animation that is still running.
  bar.SetValue(0.8f);
  EXPECT_TRUE(bar.Shown.animating);
  EXPECT_LT(bar.Shown.current, 0.8f);
  bar.SetValue(NAN);
  EXPECT_FLOAT_EQ(bar.Value, 1);
  bar.SetValue(-3);
  EXPECT_FLOAT_EQ(bar.Value, 0);
  bar.SetValue(7);
  EXPECT_FLOAT_EQ(bar.Value, 1);
}

// The segment is 0.33 of the bar wide and crosses from just outside the left edge to just outside
// the right one. Ticks of 0.6 moving the phase by 0.5 mean that a full sweep takes 1.2 seconds.
TEST_F(SliderTest, TheBusySegmentSweepsAndStillsWithMotionOff) {
  testing::RecordingChromePainter painter;
  ProgressBar bar;
  bar.Arrange({0, 0, 100, 4});
  bar.SetIndeterminate(true);
  EXPECT_TRUE(bar.IsRegistered());
  bar.OnPaint(renderer_);
  ASSERT_EQ(painter.calls.size(), 1u) << "at phase 0 the segment lies left of the bar";
  EXPECT_TRUE(bar.Tick(0.6));
  EXPECT_FLOAT_EQ(bar.Phase, 0.5f);
  bar.SetIndeterminate(true);
  EXPECT_FLOAT_EQ(bar.Phase, 0.5f) << "the same flag again keeps the sweep where it is";
  bar.OnPaint(renderer_);
  // The painter's list is not cleared between paints: one track from the first, then a track and a
  // segment. The segment starts at 133 * 0.5 - 33 = 33.5 and is 33 wide, so its middle is at 50.
  ASSERT_EQ(painter.calls.size(), 3u);
  EXPECT_EQ(painter.calls[2].args.State, kChromeIndeterminate);
  EXPECT_NEAR(painter.calls[2].args.Bounds.x + painter.calls[2].args.Bounds.width / 2, 50, 1e-3);
  EXPECT_TRUE(bar.Tick(0.6));
  EXPECT_FLOAT_EQ(bar.Phase, 1) << "a full sweep ends at 1";
  // The phase may rest exactly at 1, and only the next tick wraps it: 1 + 0.5 becomes 0.5.
  EXPECT_TRUE(bar.Tick(0.6));
  EXPECT_FLOAT_EQ(bar.Phase, 0.5f);

  SetMotionMode(Motion::Off);
  EXPECT_FALSE(bar.Tick(0.3)) << "the registry drops a bar once motion is off";
  EXPECT_FLOAT_EQ(bar.Phase, 0.5f);
  // Tick is called by hand here, so its false result does not remove the bar. The test does that
  // itself, then checks that painting without motion does not register it again.
  bar.Unregister();
  bar.OnPaint(renderer_);
  EXPECT_FALSE(bar.IsRegistered());
  EXPECT_NEAR(painter.calls.back().args.Bounds.x, 33.5f, 1e-3) << "a still segment sits in the middle";
  bar.SetIndeterminate(false);
  bar.SetIndeterminate(true);
  EXPECT_FALSE(bar.IsRegistered());
  EXPECT_FLOAT_EQ(bar.Phase, 0) << "turning busy again starts the sweep afresh";
  SetMotionMode(Motion::On);
  bar.SetVisible(false);
  EXPECT_FALSE(bar.Tick(0.3)) << "a hidden bar does not sweep";
  EXPECT_FLOAT_EQ(bar.Phase, 0);
  bar.SetVisible(true);
  // Being visible with motion on is what allows the bar to register. The call makes it look at
  // those conditions again, which the last check needs: it must start from a registered bar.
  bar.UpdateAnimation();
  ASSERT_TRUE(bar.IsRegistered());
  bar.SetIndeterminate(false);
  EXPECT_FALSE(bar.IsRegistered()) << "a determinate bar stops sweeping";
}

// Every request of the bar's painting: the track over the bounds, the fill
// up to the fraction (the moving value while it rises) or the busy segment
// cut at both edges, each with the radius min(height / 2, 2 x scale).
TEST_F(SliderTest, TheBarPaintsTrackFillAndSegmentAsTheLookTableGivesThem) {
  SetTheme(testing::DistinctColourTheme(CurrentTheme()));
  const float saved_scale = UiScale();
  struct Case {
    const char* name;
    float scale;
    Rect bounds;
    bool enabled;
    int fill_colour;
    bool busy;
    float phase;  // busy: the sweep's phase; else the value, rising from 0 when negative
    bool motion;
  };
  const Case cases[] = {
      {"a quarter, thin", 1, {10, 20, 200, 3}, true, 208, false, 0.25f, true},
      {"full, thick, scale 2", 2, {10, 20, 200, 12}, true, 448, false, 1, true},
      {"disabled ignores the fill colour", 1, {10, 20, 200, 8}, false, 448, false, 0.5f, true},
      {"rising shows the moving value", 1, {10, 20, 200, 8}, true, 208, false, -0.8f, true},
      {"busy at phase 0 shows no segment", 1, {10, 20, 200, 8}, true, 208, true, 0, true},
      {"busy, cut at the left edge", 1, {10, 20, 200, 8}, true, 448, true, 0.1f, true},
      {"busy, cut at the right edge", 1, {10, 20, 200, 8}, true, 208, true, 0.9f, true},
      {"busy and disabled", 1, {10, 20, 200, 8}, false, 208, true, 0.5f, true},
      {"busy without motion stays centred", 1, {10, 20, 200, 8}, true, 208, true, 0.1f, false},
  };
  for (const Case& c : cases) {
    SetUiScale(c.scale);
    SetMotionMode(c.motion ? Motion::On : Motion::Off);
    testing::RecordingChromePainter painter;
    ProgressBar bar;
    bar.FillColor = c.fill_colour;
    bar.Arrange(c.bounds);
    bar.SetEnabled(c.enabled);
    if (c.busy) {
      bar.SetIndeterminate(true);
      // The phase has to be written after the bar is made busy, because turning busy sets it back
      // to 0.
      bar.Phase = c.phase;
    } else {
      bar.SetValue(c.phase < 0 ? -c.phase : c.phase);
      // One short tick leaves the fill between 0 and 0.8. The other rows run the animation to its
      // end, so that the shown value equals the one that was set.
      if (c.phase < 0) {
        bar.Tick(0.05);
        ASSERT_TRUE(bar.Shown.animating) << c.name;
      } else {
        while (bar.Tick(0.1)) {
        }
      }
    }
    bar.OnPaint(renderer_);

    const Rect& b = c.bounds;
    // A thin bar gets fully rounded ends and a thick one a fixed radius: a height of 3 at scale 1
    // gives 1.5, while a height of 12 at scale 2 gives 4 rather than 6.
    const float r = std::min(b.height / 2, 2 * c.scale);
    const std::uint16_t disabled = c.enabled ? 0 : 8;
    const Color fill = ThemeColorNumber(c.enabled ? c.fill_colour : 400);
    std::vector<testing::ChromeRequest> want = {
        {ChromeElement::ProgressTrack, b, disabled, ThemeColorNumber(c.enabled ? 416 : 432), {}, 0, r}};
    if (!c.busy) {
      const float f = c.phase < 0 ? bar.Shown.current : c.phase;
      want.push_back({ChromeElement::ProgressFill, {b.x, b.y, f * b.width, b.height}, disabled, fill, {}, 0, r});
    } else {
      const float seg = 0.33f * b.width;
      const float p = c.motion ? c.phase : 0.5f;
      // With a width of 200 the segment is 66 wide. At phase 0.1 it starts at 266 * 0.1 + 10 - 66
      // = -29.4 and ends at 36.6, so only the 26.6 from x = 10 onwards is painted. Phase 0.9
      // leaves the same width at the right edge.
      const float x0 = (b.width + seg) * p + (b.x - seg);
      const float left = std::max(x0, b.x);
      const float right = std::min(x0 + seg, b.x + b.width);
      // At phase 0 the segment ends exactly where the bar begins, so left equals right and no
      // request is expected, not even an empty one.
      if (left < right)
        want.push_back({ChromeElement::ProgressFill, {left, b.y, right - left, b.height},
                        std::uint16_t(128 | disabled), fill, {}, 0, r});
    }
    ASSERT_EQ(painter.calls.size(), want.size()) << c.name;
    for (std::size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(testing::IsRequest(painter.calls[i], want[i])) << c.name << " #" << i;
    // The expected width was taken from the bar's own shown value, so this check is needed to
    // prove that the fill had not yet reached its target.
    if (!c.busy && c.phase < 0) {
      EXPECT_LT(bar.Shown.current, 0.8f) << c.name;
    }
  }
  SetUiScale(saved_scale);
  SetMotionMode(Motion::On);

  // Value and Phase are the caller's to write: a still determinate bar fills
  // to a value written straight into the field while the shown value rests
  // at 0, and draws no segment whatever its phase.
  testing::RecordingChromePainter painter;
  ProgressBar bar;
  bar.Arrange({10, 20, 200, 8});
  bar.Value = 0.4f;
  bar.Phase = 0.5f;
  bar.OnPaint(renderer_);
  ASSERT_EQ(painter.calls.size(), 2u);
  EXPECT_EQ(painter.calls[1].kind, ChromeElement::ProgressFill);
  EXPECT_FLOAT_EQ(painter.calls[1].args.Bounds.width, 80);
}

// Painting a busy bar that left the motion registry (it was hidden, or
// motion came back on) puts it back, so the segment moves again.
TEST_F(SliderTest, PaintingABusyBarRejoinsTheSweep) {
  testing::RecordingChromePainter painter;
  ProgressBar bar;
  bar.Arrange({0, 0, 100, 4});
  bar.SetIndeterminate(true);
  // Taking the bar out by hand leaves it busy and visible with motion on, so painting is the only
  // thing that can bring it back.
  bar.Unregister();
  bar.OnPaint(renderer_);
  EXPECT_TRUE(bar.IsRegistered());
  bar.Unregister();
  SetMotionMode(Motion::Off);
  bar.OnPaint(renderer_);
  EXPECT_FALSE(bar.IsRegistered()) << "without motion the segment stays still";
}

TEST_F(SliderTest, ADisabledAncestorRefusesKeysAndPresses) {
  auto root = std::make_shared<Element>();
  auto button = std::make_shared<Button>(L"Go");
  auto box = std::make_shared<CheckBox>(L"A");
  auto radio = std::make_shared<RadioButton>(L"B");
  auto seg = std::make_shared<SegmentedControl>(std::vector<std::wstring>{L"a", L"b"});
  auto slider = std::make_shared<Slider>();
  std::vector<Element*> controls = {button.get(), box.get(), radio.get(), seg.get(), slider.get()};
  // All the controls share the same bounds, so the press at 10, 10 falls inside each of them and
  // cannot be refused for its position.
  for (auto e : std::vector<std::shared_ptr<Element>>{button, box, radio, seg, slider}) {
    root->AddChild(e);
    e->Arrange({0, 0, 100, 30});
  }
  // Only the root is disabled, and the controls' own flags are left alone. Each control therefore
  // has to take its ancestors into account before it handles a key or a press.
  root->SetEnabled(false);
  for (Element* e : controls) {
    EXPECT_FALSE(e->OnKeyDown(Key(32)));
    EXPECT_FALSE(e->OnKeyDown(Key(39)));
    EXPECT_FALSE(e->OnPointerDown(At(10, 10)));
    EXPECT_FALSE(e->IsPressed());
  }
  EXPECT_FALSE(box->Checked);
  EXPECT_FALSE(radio->Checked);
  EXPECT_EQ(seg->Selected, 0);
  EXPECT_FLOAT_EQ(slider->Value, 0);
  // The cursor follows the same rule: an enabled slider answers 2 for the hand, while under a
  // disabled ancestor it answers 1.
  EXPECT_EQ(slider->CursorAt({10, 10}, 0), 1u);
}

}  // namespace
}  // namespace vx::ui
