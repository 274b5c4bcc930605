// Check box, radio button and segmented control: painting as chrome
// requests, keys, the press gesture, geometry and selection.
#include "toolkit/controls/choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using ChoiceTest = testing::ControlsTest;
using testing::At;
using testing::Key;

TEST_F(ChoiceTest, CheckBoxFramesMarksAndLabelsByState) {
  struct Case {
    const char* name;
    bool checked;
    bool pressed;
    bool enabled;
    bool focused;
    int fill;
    int stroke;
    int mark;  // -1: no mark
    std::uint16_t state;
  };
  const Case cases[] = {
      {"idle", false, false, true, false, 96, 144, -1, 0},
      {"pressed", false, true, true, false, 80, 160, -1, kChromePressed},
      {"checked", true, false, true, true, 208, 208, 288, kChromeSelected},
      {"checked pressed", true, true, true, false, 240, 208, 272, kChromeSelected | kChromePressed},
      {"disabled checked", true, false, false, true, 400, 176, 112, kChromeSelected | kChromeDisabled},
  };
  for (const Case& c : cases) {
    testing::RecordingChromePainter painter;
    auto box = std::make_shared<CheckBox>(L"Wrap lines");
    box->Arrange({0, 0, 200, 24});
    box->Checked = c.checked;
    if (c.pressed) box->OnPointerDown(At(2, 2));
    box->SetEnabled(c.enabled);
    box->SetFocused(c.focused);
    box->OnPaint(renderer_);
    ASSERT_GE(painter.calls.size(), 1u) << c.name;
    const auto& frame = painter.calls[0];
    EXPECT_EQ(frame.kind, ChromeElement::Field) << c.name;
    EXPECT_FLOAT_EQ(frame.args.Bounds.y, 4) << c.name;
    EXPECT_FLOAT_EQ(frame.args.Bounds.width, 16) << c.name;
    EXPECT_FLOAT_EQ(frame.args.Radius, 4) << c.name;
    EXPECT_EQ(Packed(frame.args.Fill), Packed(c.fill)) << c.name;
    EXPECT_EQ(Packed(frame.args.Stroke), Packed(c.stroke)) << c.name;
    EXPECT_EQ(frame.args.State, c.state) << c.name;
    for (const auto& r : recorder_.Records()) {
      if (r.kind == render::PrimitiveKind::Text) {
        EXPECT_FLOAT_EQ(r.geometry[0], 16 + 8) << c.name << ": the label after the box";
        EXPECT_EQ(r.color, Packed(c.enabled ? 272 : 368)) << c.name;
      }
    }
    const bool marked = painter.calls.size() > 1 && painter.calls[1].kind == ChromeElement::CheckMark;
    EXPECT_EQ(marked, c.mark >= 0) << c.name;
    if (marked) {
      EXPECT_EQ(Packed(painter.calls[1].args.Stroke), Packed(c.mark)) << c.name;
    }
    EXPECT_EQ(painter.calls.back().kind == ChromeElement::DisabledOverlay, !c.enabled) << c.name;
    const bool ringed = std::any_of(painter.calls.begin(), painter.calls.end(),
                                    [](const auto& call) { return call.kind == ChromeElement::FocusRing; });
    EXPECT_EQ(ringed, c.focused && c.enabled) << c.name << ": a focus ring only on an enabled control";
    recorder_.ClearForReuse();
  }
}

TEST_F(ChoiceTest, AMidToneFillThatNeitherTextColourReadsOnGetsABlackMark) {
  Theme theme = BaseTheme();
  theme.Accent = ColorFromRgb(0x777777);  // luminance 0.18: 4.25 against the dark text, 3.8 against the light
  SetTheme(theme);
  testing::RecordingChromePainter painter;
  auto box = std::make_shared<CheckBox>(L"A");
  box->Arrange({0, 0, 100, 24});
  box->Checked = true;
  box->OnPaint(renderer_);
  ASSERT_GE(painter.calls.size(), 2u);
  EXPECT_EQ(Packed(painter.calls[1].args.Stroke), Packed(Color{0, 0, 0, 1}));
}

TEST_F(ChoiceTest, RadioButtonIsACircleWithADotAndChecksOnlyOnce) {
  testing::RecordingChromePainter painter;
  auto radio = std::make_shared<RadioButton>(L"Fast");
  radio->Arrange({0, 0, 200, 24});
  int calls = 0;
  radio->ChangeCallback = [&](bool on) {
    EXPECT_TRUE(on);
    ++calls;
  };
  EXPECT_TRUE(radio->OnKeyDown(Key(32)));
  EXPECT_TRUE(radio->OnKeyDown(Key(13)));
  EXPECT_EQ(calls, 1) << "a checked radio button stays checked and calls nothing";
  auto other = std::make_shared<RadioButton>(L"Slow");
  other->ClearDirtyFlags(kDirtyAll);
  other->Check();
  EXPECT_TRUE(other->Checked);
  EXPECT_EQ(other->DirtyFlags(), kDirtyPaint);
  radio->OnPaint(renderer_);
  ASSERT_EQ(painter.calls.size(), 2u);
  EXPECT_FLOAT_EQ(painter.calls[0].args.Radius, 8);
  EXPECT_EQ(Packed(painter.calls[0].args.Fill), Packed(96)) << "the circle's fill does not depend on checked";
  EXPECT_EQ(painter.calls[1].kind, ChromeElement::RadioDot);
  EXPECT_EQ(Packed(painter.calls[1].args.Fill), Packed(208));
}

TEST_F(ChoiceTest, ChecksToggleByKeyAndByACompletedClick) {
  auto box = std::make_shared<CheckBox>(L"A");
  box->Arrange({0, 0, 100, 24});
  std::vector<bool> seen;
  box->ChangeCallback = [&](bool on) { seen.push_back(on); };
  EXPECT_TRUE(box->OnKeyDown(Key(32)));
  EXPECT_FALSE(box->OnKeyDown(Key(65)));
  EXPECT_TRUE(box->OnPointerDown(At(5, 5)));
  EXPECT_TRUE(box->OnPointerMove(At(150, 5)));
  EXPECT_TRUE(box->OnPointerUp(At(150, 5)));
  EXPECT_TRUE(box->OnPointerDown(At(5, 5)));
  EXPECT_TRUE(box->OnPointerUp(At(150, 5))) << "released outside with no move in between";
  EXPECT_FALSE(box->IsPressed());
  EXPECT_TRUE(box->OnPointerDown(At(5, 5)));
  EXPECT_TRUE(box->OnPointerUp(At(6, 6)));
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(box->OnPointerUp(At(6, 6))) << "a release without a press";
  EXPECT_FLOAT_EQ(CheckBox(L"").Measure({0, 1e9f, 0, 1e9f}).height, 24) << "the small control's side";
  box->SetEnabled(false);
  box->Toggle();  // as automation's toggle would
  EXPECT_FALSE(box->Checked);
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(ChoiceTest, SegmentsTileTheBoundsAndHitTestWithTheRightEdgeOutside) {
  SegmentedControl seg({L"One", L"Two", L"Three"});
  seg.Arrange({0, 0, 100, 30});
  EXPECT_EQ(seg.Selected, 0);
  EXPECT_NEAR(seg.SegmentBounds(1).x, 33.333f, 1e-3);
  EXPECT_NEAR(seg.SegmentBounds(2).x, 66.667f, 1e-3);
  EXPECT_FLOAT_EQ(seg.SegmentBounds(2).x + seg.SegmentBounds(2).width, 100);
  EXPECT_EQ(seg.SegmentBounds(3).width, 0);
  EXPECT_EQ(seg.SegmentAt({99.9f, 5}), 2);
  EXPECT_EQ(seg.SegmentAt({100, 5}), -1);
  EXPECT_EQ(seg.SegmentAt({0, 5}), 0);
  seg.Arrange({0, 10, 123.4f, 30});
  EXPECT_EQ(seg.SegmentBounds(2).x + seg.SegmentBounds(2).width, 123.4f) << "the last segment absorbs the rounding";
  EXPECT_FLOAT_EQ(seg.SegmentBounds(1).y, 10);

  SegmentedControl empty({});
  EXPECT_EQ(empty.Selected, -1);
  empty.Arrange({0, 0, 100, 30});
  EXPECT_EQ(empty.SegmentAt({5, 5}), -1);
  empty.SetSelectedIndex(2);
  EXPECT_EQ(empty.Selected, -1);
}

TEST_F(ChoiceTest, SelectionOperationsClampAndCallBackOnlyOnAChange) {
  SegmentedControl seg({L"a", L"b", L"c"});
  EXPECT_TRUE(seg.IsFocusable());
  seg.Arrange({0, 0, 90, 30});
  std::vector<int> picked;
  seg.SelectionCallback = [&](int i) { picked.push_back(i); };
  seg.ClearDirtyFlags(kDirtyAll);
  EXPECT_TRUE(seg.SelectSegment(0));
  EXPECT_EQ(seg.DirtyFlags(), 0u);
  EXPECT_FALSE(seg.SelectSegment(3));
  EXPECT_TRUE(seg.SelectSegment(2));
  EXPECT_EQ(seg.DirtyFlags(), kDirtyPaint);
  seg.ClearDirtyFlags(kDirtyAll);
  seg.SetSelectedIndex(7);
  EXPECT_EQ(seg.Selected, 2);
  EXPECT_EQ(seg.DirtyFlags(), 0u) << "clamped to the selection already held";
  seg.SetSelectedIndex(-3);
  EXPECT_EQ(seg.Selected, -1);
  EXPECT_TRUE(seg.OnKeyDown(Key(39)));
  EXPECT_EQ(seg.Selected, 1) << "no selection counts as the first for the arrows";
  EXPECT_TRUE(seg.OnKeyDown(Key(37)));
  EXPECT_TRUE(seg.OnKeyDown(Key(37)));
  EXPECT_EQ(seg.Selected, 2) << "Left from the first wraps to the last";
  EXPECT_TRUE(seg.OnKeyDown(Key(36)));
  EXPECT_EQ(seg.Selected, 0) << "Home";
  EXPECT_TRUE(seg.OnKeyDown(Key(35)));
  EXPECT_EQ(seg.Selected, 2) << "End";
  EXPECT_TRUE(seg.OnKeyDown(Key(39)));
  EXPECT_EQ(seg.Selected, 0);
  EXPECT_FALSE(seg.OnKeyDown(Key(39, kModShift)));
  seg.SetSegments({L"a"});
  EXPECT_EQ(seg.Selected, 0);
  seg.SetSelectedIndex(-1);
  seg.SetSegments({L"x", L"y"});
  EXPECT_EQ(seg.Selected, 0) << "a cleared selection comes back as the first segment";
  seg.SelectItem(5);
  EXPECT_EQ(picked, (std::vector<int>{2, 1, 0, 2, 0, 2, 0}));
  // Automation reads the segments as items.
  EXPECT_EQ(seg.AccessibleItemName(1), L"y");
  EXPECT_EQ(seg.AccessibleItemName(2), L"");
  EXPECT_TRUE(seg.IsAccessibleItemSelected(0));
  EXPECT_FALSE(seg.IsAccessibleItemSelected(1));
}

TEST_F(ChoiceTest, APressDraggedAwaySelectsNothingAndBackSelects) {
  SegmentedControl seg({L"a", L"b", L"c"});
  seg.Arrange({0, 0, 90, 30});
  EXPECT_FALSE(seg.OnPointerDown(At(90, 5))) << "the right edge lies outside every segment";
  EXPECT_EQ(seg.Pressed, -1);
  EXPECT_TRUE(seg.OnPointerDown(At(40, 5)));
  EXPECT_TRUE(seg.OnPointerMove(At(70, 5)));
  EXPECT_EQ(seg.PressedHover, -1);
  EXPECT_TRUE(seg.OnPointerUp(At(70, 5)));
  EXPECT_EQ(seg.Selected, 0);
  seg.OnPointerDown(At(40, 5));
  seg.OnPointerMove(At(70, 5));
  seg.OnPointerMove(At(45, 5));
  EXPECT_EQ(seg.PressedHover, 1);
  seg.OnPointerUp(At(45, 5));
  EXPECT_EQ(seg.Selected, 1);
  EXPECT_EQ(seg.CursorAt({45, 5}, 0), 2u);
  EXPECT_EQ(seg.CursorAt({95, 5}, 0), 1u);
  // New labels mid-press forget the press and ask for a new measure.
  seg.OnPointerDown(At(40, 5));
  ASSERT_EQ(seg.PressedHover, 1);
  ASSERT_EQ(seg.Hovered, 1);
  seg.ClearDirtyFlags(kDirtyAll);
  seg.SetSegments({L"a", L"b", L"c"});  // the same labels change nothing
  EXPECT_EQ(seg.PressedHover, 1);
  EXPECT_EQ(seg.DirtyFlags(), 0u);
  seg.SetSegments({L"x", L"y"});
  EXPECT_EQ(seg.PressedHover, -1);
  EXPECT_EQ(seg.Hovered, -1);
  EXPECT_FALSE(seg.IsPressed());
  EXPECT_EQ(seg.DirtyFlags() & kDirtyMeasure, kDirtyMeasure);
  seg.SetSegments({});
  EXPECT_EQ(seg.Selected, -1);
  SegmentedControl other({L"a", L"b"});
  other.Arrange({0, 0, 60, 30});
  other.OnPointerDown(At(40, 5));
  ASSERT_EQ(other.Pressed, 1);
  other.ClearPressed();
  EXPECT_EQ(other.Pressed, -1);
  EXPECT_FALSE(other.IsPressed());
  other.OnPointerDown(At(40, 5));
  EXPECT_TRUE(other.OnPointerCancel(At(40, 5)));
  EXPECT_EQ(other.Pressed, -1);
  EXPECT_EQ(other.PressedHover, -1);
}

TEST_F(ChoiceTest, SegmentedPaintInTheDefaultAndARetroLook) {
  for (bool retro : {false, true}) {
    std::unique_ptr<testing::RecordingChromePainter> painter =
        retro ? std::make_unique<testing::RetroChromePainter>() : std::make_unique<testing::RecordingChromePainter>();
    auto seg = std::make_shared<SegmentedControl>(std::vector<std::wstring>{L"a", L"b", L"c"});
    seg->Arrange({0, 0, 90, 30});
    seg->SelectSegment(1);
    seg->OnPointerMove(At(75, 5));
    seg->OnPaintBackground(renderer_);
    seg->OnPaint(renderer_);
    const auto& calls = painter->calls;
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, ChromeElement::Card);
    EXPECT_EQ(calls[0].args.Elevation, 1);
    EXPECT_EQ(calls[1].kind, ChromeElement::Separator);
    EXPECT_EQ(calls[1].args.Direction, 2);
    EXPECT_FLOAT_EQ(calls[1].args.Bounds.x, 30);
    EXPECT_FLOAT_EQ(calls[1].args.Bounds.height, 26);
    EXPECT_EQ(calls[3].kind, ChromeElement::Card);
    EXPECT_EQ(calls[3].args.State, kChromeHot);
    EXPECT_FLOAT_EQ(calls[3].args.Bounds.x, 61);
    EXPECT_EQ(calls[4].kind, ChromeElement::Button);
    EXPECT_EQ(calls[4].args.State, kChromeSelected);
    EXPECT_EQ(Packed(calls[4].args.Fill), Packed(80));
    EXPECT_EQ(TextColours(), (std::vector<std::uint32_t>{Packed(272), Packed(304), Packed(272)}));
    recorder_.ClearForReuse();
  }
}

TEST_F(ChoiceTest, NaturalWidthIsTheWidestBoldLabelPaddedTimesTheCount) {
  SegmentedControl seg({L"ab", L"abcd"});
  const float widest =
      MeasureText(L"abcd", 13, FontBold::Yes, 1000000, 0, TextTranslation::Translate, FontItalic::No).width;
  ASSERT_GT(widest, 0);
  EXPECT_FLOAT_EQ(seg.NaturalWidth(seg.Segments), 2 * (widest + 24));
  EXPECT_EQ(seg.NaturalWidth({}), 0);
  const Size s = seg.Measure({0, 1e9f, 0, 1e9f});
  EXPECT_FLOAT_EQ(s.height, 30);
  EXPECT_GE(seg.MinimumSize().width, seg.NaturalWidth(seg.Segments));

  // The control's own text size, no wrapping, and the translated labels.
  const auto measured = [](const wchar_t* label, float size, TextTranslation translation) {
    return MeasureText(label, size, FontBold::Yes, 1000000, 0, translation, FontItalic::No).width;
  };
  seg.SetTextSize(20);
  EXPECT_FLOAT_EQ(seg.NaturalWidth({L"A long segment label"}),
                  measured(L"A long segment label", 20, TextTranslation::Translate) + 24);
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + L" (translated)"; });
  EXPECT_FLOAT_EQ(seg.NaturalWidth({L"ab"}), measured(L"ab", 20, TextTranslation::Translate) + 24);
  EXPECT_GT(seg.NaturalWidth({L"ab"}), measured(L"ab", 20, TextTranslation::Literal) + 24);
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
}

}  // namespace
}  // namespace vx::ui
