// The slider's value rules, pointer, keys and wheel; the progress bar's
// value, animation and busy segment; and disabled ancestors.
#include "toolkit/controls/slider.h"

#include <gtest/gtest.h>

#include <cmath>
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

struct Calls {
  std::vector<float> changed;
  std::vector<float> committed;
  void Attach(Slider& s) {
    s.ValueChangedCallback = [this](float v) { changed.push_back(v); };
    s.ValueCommittedCallback = [this](float v) { committed.push_back(v); };
  }
};

TEST_F(SliderTest, SetValueClampsNotifiesOnEqualValuesAndIgnoresNonFinite) {
  struct Case {
    const char* name;
    float minimum, maximum, value;
    float stored;
    std::size_t changed_calls;
  };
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
  s.ClearDirtyFlags(kDirtyAll);
  s.SetValue(0, false);
  EXPECT_TRUE(calls.changed.empty());
  EXPECT_EQ(s.DirtyFlags(), 0u);
  s.SetNormalizedValue(NAN, true);
  s.SetNormalizedValue(2, true);
  EXPECT_FLOAT_EQ(s.Value, 1);
  EXPECT_EQ(calls.changed.size(), 1u);
  s.Minimum = 2;
  s.Maximum = 4;
  s.SetNormalizedValue(0.5f, false);
  EXPECT_FLOAT_EQ(s.Value, 3) << "a fraction counts from the minimum";
  EXPECT_TRUE(s.IsFocusable());
}

TEST_F(SliderTest, StepsFollowTheRangeAndModifiers) {
  Slider s;
  EXPECT_TRUE(s.SetStep(0));
  EXPECT_FLOAT_EQ(s.EffectiveStep(0), 0.05f);
  EXPECT_FLOAT_EQ(s.EffectiveStep(kModShift), 0.5f);
  EXPECT_FLOAT_EQ(s.EffectiveStep(kModCtrl), 0.005f);
  EXPECT_FLOAT_EQ(s.EffectiveStep(kModShift | kModCtrl), 0.05f) << "Shift then Ctrl cancel out";
  EXPECT_TRUE(s.SetStep(-1));
  EXPECT_FLOAT_EQ(s.Step, 0) << "a negative step is stored as the automatic step";
  EXPECT_FALSE(s.SetStep(NAN));
  EXPECT_FALSE(s.SetStep(INFINITY));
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
  s->Maximum = 0.3f;
  EXPECT_TRUE(s->ResetToDefault());
  EXPECT_FLOAT_EQ(s->Value, 0.3f) << "the default is clamped to the range";
  s->SetDefaultValue(0.1f);
  EXPECT_TRUE(s->ResetToDefault());
  EXPECT_FLOAT_EQ(s->Value, 0.1f) << "a later default replaces the first";
  parent->SetEnabled(false);
  EXPECT_FALSE(s->ResetToDefault());
  EXPECT_EQ(calls.committed.size(), 3u);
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
  ASSERT_TRUE(host.ContextMenuAt({100, 12}));
  EXPECT_EQ(host.PopupMenu().Items[0].text, L"Reset Volume");
  EXPECT_TRUE(host.InvokeMenuCommand(2));
  EXPECT_FLOAT_EQ(s->Value, 0.75f) << "another id does not reset";
  EXPECT_TRUE(host.InvokeMenuCommand(1));
  EXPECT_FLOAT_EQ(s->Value, 0.25f);
  host.SetRoot(nullptr);
}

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
  EXPECT_EQ(calls.changed, (std::vector<float>{2.5f, 10, 0, 0, 7.5f}));
  // Escape goes back to the value at this press, not to an earlier one.
  s->SetValue(4, false);
  s->OnPointerDown(At(25, 5));
  EXPECT_TRUE(s->OnKeyDown(Key(27)));
  EXPECT_FLOAT_EQ(s->Value, 4);
  // The middle button resets to the default.
  s->SetDefaultValue(6);
  EXPECT_TRUE(s->OnPointerDown(At(25, 5, 3)));
  EXPECT_FLOAT_EQ(s->Value, 6);
}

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
}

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
  for (const KeyCase& c : {KeyCase{37, 0.45f}, KeyCase{40, 0.45f}, KeyCase{38, 0.55f}, KeyCase{36, 0}, KeyCase{35, 1}}) {
    s->SetValue(0.5f, false);
    Calls keys;
    keys.Attach(*s);
    EXPECT_TRUE(s->OnKeyDown(Key(c.key)));
    EXPECT_FLOAT_EQ(s->Value, c.value) << c.key;
    ASSERT_EQ(keys.changed.size(), 1u) << c.key;
    EXPECT_FLOAT_EQ(keys.changed[0], c.value) << c.key;
    EXPECT_EQ(keys.committed.size(), 1u) << c.key;
  }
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
  fine.precise_delta = 60;
  s->SetValue(0.5f, false);
  EXPECT_TRUE(s->OnPointerWheel(fine));
  fine.modifiers = kModShift;
  EXPECT_TRUE(s->OnPointerWheel(fine));
  EXPECT_FLOAT_EQ(s->Value, 0.5f);
  EXPECT_TRUE(s->OnPointerWheel(fine));
  EXPECT_FLOAT_EQ(s->Value, 1);
  s->Minimum = s->Maximum = 1;
  wheel.position = {50, 10};
  EXPECT_FALSE(s->OnPointerWheel(wheel)) << "an empty range with no step is not consumed";
}

TEST_F(SliderTest, PaintsTrackFillAndThumbAtTheFraction) {
  for (bool retro : {false, true}) {
    std::unique_ptr<testing::RecordingChromePainter> painter =
        retro ? std::make_unique<testing::RetroChromePainter>() : std::make_unique<testing::RecordingChromePainter>();
    auto s = std::make_shared<Slider>();
    s->Arrange({0, 0, 100, 20});
    s->SetValue(0.25f, false);
    s->OnPaint(renderer_);
    ASSERT_EQ(painter->calls.size(), 3u);
    EXPECT_EQ(painter->calls[0].kind, ChromeElement::SliderTrack);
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

TEST_F(SliderTest, ProgressDrainsAtOnceFillsSmoothlyAndClampsNaNToFull) {
  ProgressBar bar;
  bar.SetValue(0.8f);
  EXPECT_TRUE(bar.Shown.animating);
  EXPECT_FLOAT_EQ(bar.Shown.duration, ThemeMetricNumber(1908)) << "the medium motion time";
  EXPECT_TRUE(bar.IsRegistered());
  bar.ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(bar.Tick(0.01));
  EXPECT_EQ(bar.DirtyFlags(), kDirtyPaint) << "each step of the fill repaints";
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
  ASSERT_EQ(painter.calls.size(), 3u);
  EXPECT_EQ(painter.calls[2].args.State, kChromeIndeterminate);
  EXPECT_NEAR(painter.calls[2].args.Bounds.x + painter.calls[2].args.Bounds.width / 2, 50, 1e-3);
  EXPECT_TRUE(bar.Tick(0.6));
  EXPECT_FLOAT_EQ(bar.Phase, 1) << "a full sweep ends at 1";
  EXPECT_TRUE(bar.Tick(0.6));
  EXPECT_FLOAT_EQ(bar.Phase, 0.5f);

  SetMotionMode(Motion::Off);
  EXPECT_FALSE(bar.Tick(0.3)) << "the registry drops a bar once motion is off";
  EXPECT_FLOAT_EQ(bar.Phase, 0.5f);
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
  bar.UpdateAnimation();
  ASSERT_TRUE(bar.IsRegistered());
  bar.SetIndeterminate(false);
  EXPECT_FALSE(bar.IsRegistered()) << "a determinate bar stops sweeping";
}

TEST_F(SliderTest, ADisabledAncestorRefusesKeysAndPresses) {
  auto root = std::make_shared<Element>();
  auto button = std::make_shared<Button>(L"Go");
  auto box = std::make_shared<CheckBox>(L"A");
  auto radio = std::make_shared<RadioButton>(L"B");
  auto seg = std::make_shared<SegmentedControl>(std::vector<std::wstring>{L"a", L"b"});
  auto slider = std::make_shared<Slider>();
  std::vector<Element*> controls = {button.get(), box.get(), radio.get(), seg.get(), slider.get()};
  for (auto e : std::vector<std::shared_ptr<Element>>{button, box, radio, seg, slider}) {
    root->AddChild(e);
    e->Arrange({0, 0, 100, 30});
  }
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
  EXPECT_EQ(slider->CursorAt({10, 10}, 0), 1u);
}

}  // namespace
}  // namespace vx::ui
