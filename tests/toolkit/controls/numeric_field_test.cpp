// The numeric field: typed text, the value rules (snap, clamp, callbacks),
// the printed and accessible texts, the stepper geometry, drags with their
// modifiers and detent, steppers, keys, the wheel and the reset menu.
#include "toolkit/controls/numeric_field.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/controls/value_field_fixture.h"
#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"

namespace vx::ui {
namespace {

struct NumericCalls {
  std::vector<double> changed;
  std::vector<double> committed;
  int invalid = 0;
  int cancelled = 0;
  void Attach(NumericField& f) {
    f.ValueChangedCallback = [this](double v) { changed.push_back(v); };
    f.ValueCommittedCallback = [this](double v) { committed.push_back(v); };
    f.InvalidTextCallback = [this] { ++invalid; };
    f.EditCancelledCallback = [this] { ++cancelled; };
  }
};

void ExpectStepperRect(const Rect& r, float x, float y, float w, float h) {
  EXPECT_EQ(r.x, x);
  EXPECT_EQ(r.y, y);
  EXPECT_EQ(r.width, w);
  EXPECT_EQ(r.height, h);
}

// A field hosted alone in a 100 x 24 window, focused, with its calls
// recorded.
class NumericFieldTest : public testing::HostedFieldTest<NumericField, 100, 24> {
 protected:
  void SetUp() override {
    HostedFieldTest::SetUp();
    calls_.Attach(*field_);
  }
  // A press at (x0, 12), a move to (x1, 12) and the release there.
  void DragBody(float x0, float x1, std::uint32_t modifiers) {
    host_.PointerDown({x0, 12}, 1, modifiers);
    host_.PointerMove({x1, 12}, modifiers);
    host_.PointerUp({x1, 12}, 1, modifiers);
  }
  void TypeAndEnter(const std::wstring& text) {
    field_->Editor()->SetText(text);
    Key(kKeyEnter, 0);
  }

  NumericCalls calls_;
};

TEST_F(NumericFieldTest, ConstructionFramesTheBox) {
  NumericField f;
  testing::ExpectInsets(f.ResolvedPadding(), 6, 2, 6, 2);
  EXPECT_EQ(f.ResolvedCornerRadius(), ThemeMetricNumber(theme_number::kRadiusSmall));
  EXPECT_NE(ThemeMetricNumber(theme_number::kRadiusSmall), ThemeMetricNumber(theme_number::kRadiusMedium));
  const Color background = f.ResolvedBackground();
  const Color expected = ThemeColorNumber(theme_number::kFieldBackground);
  EXPECT_TRUE(background.r == expected.r && background.g == expected.g && background.b == expected.b &&
              background.a == expected.a);
}

TEST_F(NumericFieldTest, ParsesTypedNumbers) {
  struct Case {
    const wchar_t* text;
    std::optional<double> value;
  };
  const Case cases[] = {
      {L" 12.5 ", 12.5}, {L"1e3", 1000.0}, {L"-4", -4.0}, {L"+2.5", 2.5}, {L".5", 0.5},
      {L"12.5x", {}},    {L"12,5", {}},    {L"", {}},     {L"   ", {}},  {L"1e999", {}},
      {L"nan", {}},      {L"inf", {}},     {L"abc", {}},  {L"+-1", {}},  {L"\x0661", {}},
      {L"0x1p4", 16.0},  {L"1e-400", {}},  {L"1.5e", {}}, {L"\t-3\n", -3.0},
  };
  for (const Case& c : cases) {
    field_->Editor()->SetText(c.text);
    EXPECT_EQ(field_->ParseText(), c.value) << ::testing::PrintToString(std::wstring(c.text));
  }
}

TEST_F(NumericFieldTest, RefusedTextKeepsTheEditorOpenWithAllSelected) {
  field_->SetValue(7, false);
  for (const wchar_t* text : {L"12.5x", L"12,5", L"", L"1e999", L"nan", L"inf"}) {
    field_->BeginTextEdit();
    ASSERT_TRUE(field_->IsEditing());
    const int before = calls_.invalid;
    TypeAndEnter(text);
    EXPECT_EQ(calls_.invalid, before + 1) << ::testing::PrintToString(std::wstring(text));
    EXPECT_TRUE(field_->IsEditing());
    EXPECT_EQ(field_->Editor()->Anchor(), 0u);
    EXPECT_EQ(field_->Editor()->Caret(), field_->Editor()->CommittedText().size());
    EXPECT_EQ(field_->Value(), 7);
    Key(kKeyEscape, 0);
    EXPECT_FALSE(field_->IsEditing());
  }
  EXPECT_EQ(calls_.cancelled, 6);
  EXPECT_TRUE(calls_.changed.empty());
  EXPECT_TRUE(calls_.committed.empty());
}

TEST_F(NumericFieldTest, AcceptedTextAppliesOnceAndReturnsFocus) {
  field_->BeginTextEdit();
  EXPECT_EQ(field_->Editor()->CommittedText(), L"0.00");
  EXPECT_EQ(host_.FocusedElement(), field_->Editor().get());
  host_.Layout();
  EXPECT_EQ(field_->Editor()->ClearButtonRect().width, 0);
  TypeAndEnter(L" 12.3456 ");
  EXPECT_FALSE(field_->IsEditing());
  EXPECT_EQ(host_.FocusedElement(), field_.get());
  EXPECT_EQ(field_->Value(), 12.3456);  // stored as typed, printed rounded
  EXPECT_EQ(field_->FormatValue(), L"12.35");
  EXPECT_EQ(calls_.changed, std::vector<double>{12.3456});
  EXPECT_EQ(calls_.committed, std::vector<double>{12.3456});
}

// The editor carries the field's name, and a typed number outside the
// range is said as the end it was taken to; one inside says nothing more.
TEST_F(NumericFieldTest, TheEditorIsNamedAfterTheFieldAndAClampedNumberIsSaid) {
  field_->SetAccessibleName(L"Count", /*literal=*/true);
  field_->SetRange(0, 99);
  const struct {
    const wchar_t* typed;
    double value;
    std::vector<std::wstring> said;
  } cases[] = {
      {L"500", 99, {L"99.00, the highest allowed"}},
      {L"-4", 0, {L"0.00, the lowest allowed"}},
      {L"42", 42, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(c.typed)));
    const std::size_t before = host_.Announcements().size();
    field_->BeginTextEdit();
    EXPECT_EQ(field_->Editor()->AccessibleName(), L"Count");
    EXPECT_TRUE(field_->Editor()->IsAccessibleNameLiteral());
    TypeAndEnter(c.typed);
    EXPECT_EQ(field_->Value(), c.value);
    EXPECT_EQ(std::vector<std::wstring>(host_.Announcements().begin() + static_cast<std::ptrdiff_t>(before),
                                        host_.Announcements().end()),
              c.said);
  }
}

TEST_F(NumericFieldTest, FocusLossAppliesOnlyWhenAskedAndTheTextParses) {
  const std::shared_ptr<Element> other = AddFocusTarget();
  struct Case {
    bool commit_on_focus_loss;
    const wchar_t* text;
    double value;
  };
  for (const Case& c : {Case{false, L"5", 0}, Case{true, L"5", 5}, Case{true, L"x", 5}}) {
    field_->SetCommitOnFocusLoss(c.commit_on_focus_loss);
    field_->BeginTextEdit();
    field_->Editor()->SetText(c.text);
    host_.Focus(other.get());
    EXPECT_FALSE(field_->IsEditing());
    EXPECT_EQ(field_->Value(), c.value);
  }
  EXPECT_EQ(calls_.invalid, 0);
}

TEST_F(NumericFieldTest, UserValuesSnapAndClampWithTheMinimumWinning) {
  struct Case {
    const char* name;
    double minimum, maximum, increment, input, stored;
  };
  const Case cases[] = {
      {"snap from the minimum", 0.1, 1e9, 0.25, 0.5, 0.6},
      {"snap limited to the range", 0, 10, 4, 10, 8},
      {"half away from zero", 0, 10, 4, 5, 4},
      {"increment past the range", 0, 3, 5, 2.9, 0},
      {"minimum over maximum", 5, 3, 0, 1, 5},
      {"above the range", 0, 10, 0, 12, 10},
      {"infinity clamps", 0, 10, 0.5, INFINITY, 10},
      {"infinity is not snapped", 0, 10, 4, INFINITY, 10},
  };
  for (const Case& c : cases) {
    NumericField f;
    f.SetRange(c.minimum, c.maximum);
    f.SetSnapIncrement(c.increment);
    f.ApplyInteractiveValue(c.input, false);
    EXPECT_DOUBLE_EQ(f.Value(), c.stored) << c.name;
  }
  // Snapping alone keeps a value below the range at the minimum's multiple.
  NumericField below;
  below.SetRange(2, 10);
  below.SetSnapIncrement(4);
  EXPECT_DOUBLE_EQ(below.SnapToIncrement(-5), 2);
  NumericField f;
  NumericCalls calls;
  calls.Attach(f);
  f.ApplyInteractiveValue(NAN, true);
  f.ApplyInteractiveValue(0, true);
  f.ApplyInteractiveValue(2, true);
  EXPECT_EQ(calls.changed, std::vector<double>{2});
  EXPECT_EQ(calls.committed, (std::vector<double>{0, 0, 2}));
}

TEST_F(NumericFieldTest, ProgrammaticValuesClampWithoutSnapAndIgnoreNaN) {
  field_->SetSnapIncrement(4);
  field_->SetValue(5e9, true);
  field_->SetValue(5e9, true);
  field_->SetValue(NAN, true);
  EXPECT_EQ(field_->Value(), 1e9);
  EXPECT_EQ(calls_.changed, std::vector<double>{1e9});
  field_->SetValue(-INFINITY, true);  // clamped like any other value
  EXPECT_EQ(field_->Value(), -1e9);
  EXPECT_EQ(calls_.changed, (std::vector<double>{1e9, -1e9}));
  field_->SetValue(3, false);
  EXPECT_EQ(field_->Value(), 3);  // not snapped
  EXPECT_EQ(calls_.changed.size(), 2u);
  EXPECT_TRUE(calls_.committed.empty());
  field_->SetRange(10, 0);
  EXPECT_EQ(field_->Maximum(), 10);
  EXPECT_EQ(field_->Value(), 10);
  field_->SetStep(0);
  EXPECT_EQ(field_->Step(), 1);
  field_->SetStep(-2);
  EXPECT_EQ(field_->Step(), 1);
  field_->SetStep(INFINITY);
  EXPECT_EQ(field_->Step(), 1);
  EXPECT_FALSE(field_->SetSnapIncrement(NAN));
  EXPECT_EQ(field_->SnapIncrement(), 0);
  EXPECT_FALSE(field_->SetSnapIncrement(INFINITY));
  EXPECT_EQ(field_->SnapIncrement(), 0);
  EXPECT_TRUE(field_->SetSnapIncrement(-1));
  EXPECT_EQ(field_->SnapIncrement(), 0);
  field_->SetDefaultValue(NAN);
  EXPECT_FALSE(field_->HasDefault());
  // Automation sets through the same rule and then commits; NaN does nothing.
  field_->SetValueFromAutomation(4.5);
  field_->SetValueFromAutomation(NAN);
  EXPECT_EQ(field_->Value(), 10);  // the range is 10..10
  field_->SetRange(0, 100);
  field_->SetValueFromAutomation(4.5);
  EXPECT_EQ(field_->Value(), 4.5);
  EXPECT_EQ(calls_.changed, (std::vector<double>{1e9, -1e9, 4.5}));
  EXPECT_EQ(calls_.committed, (std::vector<double>{10, 4.5}));
  // An infinite end leaves that side open; a NaN end is refused.
  field_->SetRange(-INFINITY, 5);
  EXPECT_EQ(field_->Minimum(), -INFINITY);
  field_->SetValue(-1e300, false);
  EXPECT_EQ(field_->Value(), -1e300);
  field_->SetRange(NAN, 1);
  EXPECT_EQ(field_->Minimum(), -INFINITY);
  EXPECT_EQ(field_->Maximum(), 5);
}

TEST_F(NumericFieldTest, PrintedAndAccessibleTexts) {
  struct Case {
    std::int32_t decimals;
    double value;
    const wchar_t* unit;
    const wchar_t* shown;
    const wchar_t* accessible;
  };
  const Case cases[] = {
      {1, 5, L"  dB", L"5.0   dB", L"5.0 dB"},
      {1, 5, L"   ", L"5.0    ", L"5.0"},
      {2, -0.125, L"", L"-0.12", L"-0.12"},  // the binary value ties to even
      {-3, 12.6, L"Hz", L"13 Hz", L"13 Hz"},
  };
  for (const Case& c : cases) {
    NumericField f;
    f.SetDecimals(c.decimals);
    f.SetSuffix(c.unit);
    f.SetValue(c.value, false);
    EXPECT_EQ(f.DisplayText(), c.shown);
    EXPECT_EQ(f.AccessibleValueText(), c.accessible);
  }
  // Decimals are capped at 17, and the largest values print in full.
  NumericField f;
  f.SetRange(-1e308, 1e308);
  f.SetDecimals(1 << 30);
  EXPECT_EQ(f.Decimals(), 17);
  f.SetValue(1e308, false);
  const std::wstring text = f.FormatValue();
  EXPECT_EQ(text.size(), 309u + 1 + 17);
  EXPECT_EQ(text.substr(0, 4), L"1000");
  EXPECT_EQ(text.substr(309), L".00000000000000000");
  // A new unit repaints and a new label lays the field out again; equal
  // ones change nothing.
  NumericField g;
  g.ClearDirtyFlags(kDirtyAll);
  g.SetSuffix(L"dB");
  EXPECT_NE(g.DirtyFlags() & kDirtyPaint, 0u);
  g.ClearDirtyFlags(kDirtyAll);
  g.SetLabel(L"Gain");
  EXPECT_EQ(g.DirtyFlags(), kDirtyAll);
  g.ClearDirtyFlags(kDirtyAll);
  g.SetSuffix(L"dB");
  g.SetLabel(L"Gain");
  EXPECT_EQ(g.DirtyFlags(), 0u);
}

TEST_F(NumericFieldTest, StepperGeometryOfAHundredByTwentyFourField) {
  ExpectStepperRect(field_->StepperColumnRect(), 80, 0, 20, 24);
  ExpectStepperRect(field_->StepperButtonRect(1), 80, 0, 20, 12);
  ExpectStepperRect(field_->StepperButtonRect(-1), 80, 12, 20, 12);
  ExpectStepperRect(field_->StepperButtonRect(0), 0, 0, 0, 0);
  struct Probe {
    Point point;
    std::int32_t part;
  };
  for (const Probe& p : {Probe{{80, 0}, 1}, Probe{{99.9f, 11.9f}, 1}, Probe{{80, 12}, -1}, Probe{{90, 23.9f}, -1},
                         Probe{{79.9f, 5}, 0}, Probe{{100, 5}, 0}, Probe{{90, 24}, 0}})
    EXPECT_EQ(field_->StepperAt(p.point), p.part) << p.point.x << "," << p.point.y;
  field_->Arrange({0, 0, 100, 9});
  EXPECT_EQ(field_->StepperButtonRect(1).height, 4);
  ExpectStepperRect(field_->StepperButtonRect(-1), 80, 4, 20, 5);
  EXPECT_EQ(field_->StepperAt({90, 4.2f}), -1);
  field_->Arrange({0, 0, 10, 24});  // narrower than a column: the column is the field
  ExpectStepperRect(field_->StepperColumnRect(), 0, 0, 10, 24);
  field_->Arrange({5, 3, 0, 24});
  ExpectStepperRect(field_->StepperColumnRect(), 0, 0, 0, 0);
  field_->Arrange({0, 0, 100, 0});
  ExpectStepperRect(field_->StepperColumnRect(), 0, 0, 0, 0);
  field_->SetSteppersShown(false);
  ExpectStepperRect(field_->StepperColumnRect(), 0, 0, 0, 0);
  EXPECT_EQ(field_->StepperAt({90, 2}), 0);
}

TEST_F(NumericFieldTest, DragsFollowModifiersAndTheDetent) {
  struct Case {
    const char* name;
    float dx;
    std::uint32_t modifiers;
    std::optional<double> detent;
    double value;
  };
  const Case cases[] = {
      {"plain", 10, 0, {}, 10},
      {"Shift", 10, kModShift, {}, 100},
      {"Ctrl", 10, kModCtrl, {}, 1},
      {"into the detent", 3.5f, 0, 0.0, 0},
      {"at the detent's reach", 4.0f, 0, 0.0, 0},
      {"past the detent", 4.5f, 0, 0.0, 4.5},
      {"Alt ignores the detent", 3.5f, kModAlt, 0.0, 3.5},
      {"Shift widens the detent's reach", 3.5f, kModShift, 0.0, 0},
      {"leftward", -10, 0, {}, -10},
  };
  for (const Case& c : cases) {
    field_->SetValue(0, false);
    field_->ClearDetent();
    if (c.detent) field_->SetSnapValue(*c.detent);
    calls_ = {};
    calls_.Attach(*field_);
    DragBody(20, 20 + c.dx, c.modifiers);
    EXPECT_DOUBLE_EQ(field_->Value(), c.value) << c.name;
    EXPECT_EQ(calls_.committed, std::vector<double>{c.value}) << c.name;
    EXPECT_FALSE(field_->IsEditing()) << c.name;
  }
}

TEST_F(NumericFieldTest, LinearDragsKeepGoingFromTheValueAtPress) {
  ValueDrag drag;
  drag.Begin({0, 0}, 40);
  EXPECT_EQ(*drag.LinearValue({10, 0}, 0, 1, 100, 0), 50);  // bounds in either order
  EXPECT_EQ(*drag.LinearValue({1, 0}, 0, 1, 100, 0), 41);   // back inside the threshold
  EXPECT_EQ(*drag.LinearValue({-100, 0}, 0, 1, 100, 0), 0);
  // A detent outside the range holds nothing: the value stays in the range.
  ValueDrag near_edge;
  near_edge.Begin({0, 0}, 10);
  EXPECT_EQ(*near_edge.SnappedValue({-4, 0}, 0, 1, 10, 100, 9.0), 10);
  // The threshold and the detent's reach grow with the UI scale.
  const float saved_scale = UiScale();
  SetUiScale(2);
  ValueDrag scaled;
  scaled.Begin({0, 0}, 0);
  const std::optional<double> inside = scaled.LinearValue({5, 0}, 0, 1, -100, 100);
  const std::optional<double> snapped = scaled.SnappedValue({7, 0}, 0, 1, -100, 100, 0.0);
  SetUiScale(saved_scale);
  EXPECT_FALSE(inside);
  EXPECT_EQ(snapped, 0.0);
  // No value before the drag begins, detent or not; a detent cleared after it
  // was set holds nothing.
  ValueDrag idle;
  EXPECT_FALSE(idle.SnappedValue({50, 0}, 0, 1, 0, 100, 9.0));
  std::optional<double> cleared = 3.0;
  cleared.reset();
  idle.Begin({0, 0}, 0);
  EXPECT_EQ(idle.SnappedValue({3.5f, 0}, 0, 1, -100, 100, cleared), 3.5);
}

TEST_F(NumericFieldTest, LogarithmicDragsMultiplyByEqualRatios) {
  ValueDrag drag;
  drag.Begin({0, 0}, 100);
  EXPECT_FALSE(drag.LogarithmicValue({2, 2}, 0, 0.01, 1, 1e6));  // inside the threshold
  const double ten = *drag.LogarithmicValue({10, 0}, 0, std::log(10.0) / 10, 1, 1e6);
  const double twenty = *drag.LogarithmicValue({20, 0}, 0, std::log(10.0) / 10, 1, 1e6);
  EXPECT_NEAR(ten, 1000, 1e-9);
  EXPECT_NEAR(twenty, 10000, 1e-9);
  EXPECT_NEAR(*drag.LogarithmicValue({10, 0}, kModCtrl, std::log(10.0) / 10, 1, 1e6), 100 * std::pow(10.0, 0.1),
              1e-9);
  EXPECT_EQ(*drag.LogarithmicValue({100, 0}, 0, 1, 1e6, 1), 1e6);  // bounds in either order
  // A bound at or below zero, no sensitivity or a value at press at or below
  // zero fall back to the linear drag.
  EXPECT_EQ(*drag.LogarithmicValue({10, 0}, kModShift, 1, -1e6, 1e6), 200);
  EXPECT_EQ(*drag.LogarithmicValue({10, 0}, 0, -1, 1, 1e6), 100);
  ValueDrag from_zero;
  from_zero.Begin({0, 0}, 0);
  EXPECT_EQ(*from_zero.LogarithmicValue({10, 0}, 0, 1, 1, 1e6), 10);
  ValueDrag idle;
  EXPECT_FALSE(idle.LogarithmicValue({50, 0}, 0, 1, 1, 10));
  idle.value_at_press = 5;
  EXPECT_FALSE(idle.LogarithmicValue({50, 0}, 0, 1, 1, 10));
}

TEST_F(NumericFieldTest, AShortPressOpensTheEditorAndEscapeRestoresADrag) {
  // A press moving 3 DIPs or less is a click.
  DragBody(20, 23, 0);
  EXPECT_TRUE(field_->IsEditing());
  EXPECT_TRUE(calls_.committed.empty());
  Key(kKeyEscape, 0);
  EXPECT_FALSE(field_->IsEditing());
  // Straight down past the threshold: a drag that changes nothing.
  host_.PointerDown({20, 2}, 1, 0);
  host_.PointerMove({20, 20}, 0);
  host_.PointerUp({20, 20}, 1, 0);
  EXPECT_FALSE(field_->IsEditing());
  EXPECT_EQ(calls_.committed, std::vector<double>{0});
  // Escape during a drag puts the value back without a commit.
  host_.PointerDown({20, 12}, 1, 0);
  host_.PointerMove({40, 12}, 0);
  EXPECT_EQ(field_->Value(), 20);
  Key(kKeyEscape, 0);
  EXPECT_EQ(field_->Value(), 0);
  EXPECT_EQ(calls_.changed, (std::vector<double>{20, 0}));
  EXPECT_EQ(calls_.committed.size(), 1u);
}

TEST_F(NumericFieldTest, SteppersActOnceOnAReleaseOverThePressedButton) {
  host_.PointerDown({90, 4}, 1, 0);
  host_.PointerUp({90, 4}, 1, kModShift);
  host_.PointerDown({90, 20}, 1, 0);
  host_.PointerMove({50, 20}, 0);
  host_.PointerUp({50, 20}, 1, 0);  // slid off: nothing
  host_.PointerDown({90, 20}, 1, 0);
  host_.PointerMove({50, 20}, 0);
  host_.PointerMove({90, 20}, 0);
  host_.PointerUp({90, 20}, 1, 0);  // back on: one step
  EXPECT_EQ(field_->Value(), 9);
  EXPECT_EQ(calls_.committed, (std::vector<double>{10, 9}));
  EXPECT_FALSE(field_->IsEditing());
}

TEST_F(NumericFieldTest, KeysAndWheelStep) {
  struct Case {
    const char* name;
    std::uint32_t key;  // 0: one wheel notch up
    std::uint32_t modifiers;
    double delta;
  };
  const Case cases[] = {
      {"Up", kKeyUp, 0, 1},           {"Shift+Down", kKeyDown, kModShift, -10},
      {"Ctrl+Up", kKeyUp, kModCtrl, 0.1}, {"Ctrl+Page Up", 33, kModCtrl, 10},
      {"Page Down", 34, 0, -10},      {"Left is not a step", kKeyLeft, 0, 0},
      {"wheel", 0, 0, 1},             {"Shift wheel", 0, kModShift, 10},
      {"Shift+Ctrl wheel", 0, kModShift | kModCtrl, 1},
      {"Shift+Ctrl+Up", kKeyUp, kModShift | kModCtrl, 10},
  };
  for (const Case& c : cases) {
    field_->SetValue(0, false);
    if (c.key)
      Key(c.key, c.modifiers);
    else
      host_.Wheel({40, 12}, 1, c.modifiers);
    EXPECT_NEAR(field_->Value(), c.delta, 1e-12) << c.name;
  }
  // Without focus the wheel is left to the parent.
  host_.Focus(nullptr);
  field_->SetValue(0, false);
  EXPECT_FALSE(field_->OnPointerWheel([] {
    PointerEvent e = testing::At(40, 12);
    e.wheel_notches = 1;
    return e;
  }()));
  EXPECT_EQ(field_->Value(), 0);
}

TEST_F(NumericFieldTest, ResetMenuNamesTheLabelAndOutlivesTheField) {
  EXPECT_FALSE(host_.ContextMenuAt({40, 12}));  // no default yet
  field_->SetValue(8, false);
  EXPECT_FALSE(host_.PointerDown({40, 12}, 3, 0)) << "no default: the middle button is left alone";
  EXPECT_EQ(field_->Value(), 8);
  EXPECT_TRUE(calls_.committed.empty());
  field_->SetLabel(L"Gain");
  field_->SetDefaultValue(3);
  field_->SetValue(8, false);
  ASSERT_TRUE(host_.ContextMenuAt({40, 12}));
  ASSERT_EQ(host_.PopupMenu().Items.size(), 1u);
  EXPECT_EQ(host_.PopupMenu().Items[0].text, L"Reset Gain");
  EXPECT_TRUE(host_.InvokeMenuCommand(1));
  EXPECT_EQ(field_->Value(), 3);
  EXPECT_EQ(calls_.committed, std::vector<double>{3});
  // A reset to the current value commits without a change.
  host_.PointerDown({40, 12}, 3, 0);
  EXPECT_EQ(calls_.changed, std::vector<double>{3});
  EXPECT_EQ(calls_.committed, (std::vector<double>{3, 3}));
  // The owner drops the field while its menu is open.
  ASSERT_TRUE(host_.ContextMenuAt({40, 12}));
  host_.SetRoot(nullptr);
  field_.reset();
  EXPECT_TRUE(host_.InvokeMenuCommand(1));
  EXPECT_EQ(calls_.committed.size(), 2u);
}

// The frame per state: fill, border, its width, the state bits and the
// elevation; a drag paints the field active.
TEST_F(NumericFieldTest, TheFrameFollowsTheState) {
  testing::RecordingChromePainter painter;
  using namespace theme_number;
  struct Case {
    const char* name;
    bool enabled, focused, hovered, dragging;
    int fill, stroke, width;
    std::uint16_t state;
    std::uint8_t elevation;
  };
  const Case cases[] = {
      {"plain", true, false, false, false, kFieldBackground, kBorder, kBorderWidth, 0, 1},
      {"hovered", true, false, true, false, kHoverBackground, kTextMuted, kBorderWidth, kChromeHot, 1},
      {"focused", true, true, false, false, kFieldBackground, kFocusBorder, kFocusRingWidth, kChromeFocused, 1},
      {"dragged", true, true, false, true, kSelectionBackground, kFocusBorder, kFocusRingWidth,
       kChromeFocused | kChromePressed, 0},
      {"disabled", false, false, false, false, kControlBackground, kBorderDisabled, kBorderWidth, kChromeDisabled, 0},
  };
  ASSERT_NE(ThemeMetricNumber(kFocusRingWidth), ThemeMetricNumber(kBorderWidth));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host_.Focus(c.focused ? field_.get() : nullptr);
    field_->SetEnabled(c.enabled);
    if (c.dragging) {
      host_.PointerDown({20, 12}, 1, 0);
      host_.PointerMove({40, 12}, 0);
    }
    field_->SetHovered(c.hovered);
    painter.calls.clear();
    field_->OnPaint(renderer_);
    if (c.dragging) host_.PointerUp({40, 12}, 1, 0);
    ASSERT_FALSE(painter.calls.empty());
    const ChromeElementArgs& frame = painter.calls[0].args;
    EXPECT_EQ(painter.calls[0].kind, ChromeElement::Field);
    EXPECT_EQ(Packed(frame.Fill), Packed(c.fill));
    EXPECT_EQ(Packed(frame.Stroke), Packed(c.stroke));
    EXPECT_FLOAT_EQ(frame.StrokeWidth, ThemeMetricNumber(c.width));
    EXPECT_EQ(frame.State, c.state);
    EXPECT_EQ(frame.Elevation, c.elevation);
    field_->SetEnabled(true);
    field_->SetHovered(false);
  }
}

// The label is secondary, or the text colour while hovered; the value is
// end-aligned in the text colour, disabled when the field is, and not drawn
// while the editor shows.
TEST_F(NumericFieldTest, TheLabelAndTheValueTakeTheirColours) {
  testing::RecordingChromePainter painter;
  using namespace theme_number;
  field_->SetLabel(L"G");
  host_.Layout();
  auto texts = [&] {
    recorder_.ClearForReuse();
    field_->OnPaint(renderer_);
    std::vector<std::pair<std::wstring, std::uint32_t>> out;
    for (const auto& r : recorder_.Records()) {
      if (r.kind != render::PrimitiveKind::Text) continue;
      const render::TextRunRecord& run = recorder_.TextRuns()[r.aux];
      out.emplace_back(recorder_.TextBuffer().substr(run.first, run.count), r.color);
      if (out.size() == 2) {
        EXPECT_EQ((run.flags >> 3) & 3, kTextAlignEnd);
      }
    }
    return out;
  };
  using Drawn = std::vector<std::pair<std::wstring, std::uint32_t>>;
  EXPECT_EQ(texts(), (Drawn{{L"G", Packed(kTextSecondary)}, {L"0.00", Packed(kText)}}));
  field_->SetHovered(true);
  EXPECT_EQ(texts(), (Drawn{{L"G", Packed(kText)}, {L"0.00", Packed(kText)}}));
  field_->SetHovered(false);
  field_->SetEnabled(false);
  EXPECT_EQ(texts(), (Drawn{{L"G", Packed(kTextDisabled)}, {L"0.00", Packed(kTextDisabled)}}));
  field_->SetEnabled(true);
  field_->BeginTextEdit();
  EXPECT_EQ(texts(), (Drawn{{L"G", Packed(kTextSecondary)}}));
}

// Each stepper paints a face (a card, a button while pressed under the
// pointer, the hover fill while hovered) and its arrow; a disabled field
// paints only the arrows, marked disabled.
TEST_F(NumericFieldTest, TheSteppersPaintFacesAndArrowsByTheirState) {
  testing::RecordingChromePainter painter;
  using namespace theme_number;
  struct Part {
    ChromeElement kind;
    std::uint32_t fill;
    std::uint16_t state;
    std::uint32_t stroke;
  };
  auto paint = [&] {
    painter.calls.clear();
    field_->OnPaint(renderer_);
    std::vector<Part> out;
    for (std::size_t i = 1; i < painter.calls.size(); ++i) {
      const auto& call = painter.calls[i];
      out.push_back({call.kind, Packed(call.args.Fill), call.args.State, Packed(call.args.Stroke)});
    }
    return out;
  };
  auto expect = [](const std::vector<Part>& got, const std::vector<Part>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].kind, want[i].kind) << i;
      if (want[i].kind == ChromeElement::Card || want[i].kind == ChromeElement::Button) {
        EXPECT_EQ(got[i].fill, want[i].fill) << i;
      } else {
        EXPECT_EQ(got[i].stroke, want[i].stroke) << i;
      }
      EXPECT_EQ(got[i].state, want[i].state) << i;
    }
  };
  const Part card{ChromeElement::Card, Packed(kSurface), 0, 0};
  const Part up{ChromeElement::ArrowUp, 0, 0, Packed(kTextSecondary)};
  const Part down{ChromeElement::ArrowDown, 0, 0, Packed(kTextSecondary)};
  expect(paint(), {card, up, card, down});
  host_.PointerMove({90, 4}, 0);
  const Part hovered_card{ChromeElement::Card, Packed(kHoverBackground), kChromeHot, 0};
  const Part hovered_up{ChromeElement::ArrowUp, 0, kChromeHot, Packed(kText)};
  expect(paint(), {hovered_card, hovered_up, card, down});
  host_.PointerDown({90, 4}, 1, 0);
  const Part pressed{ChromeElement::Button, Packed(kSelectionBackground), kChromeHot | kChromePressed, 0};
  const Part pressed_up{ChromeElement::ArrowUp, 0, kChromeHot | kChromePressed, Packed(kText)};
  expect(paint(), {pressed, pressed_up, card, down});
  // Slid off, the press shows no more; the release there steps nothing.
  host_.PointerMove({40, 4}, 0);
  expect(paint(), {hovered_card, hovered_up, card, down});
  EXPECT_NE(Packed(painter.calls[0].args.Fill), Packed(kSelectionBackground));
  host_.PointerUp({40, 4}, 1, 0);
  // Leaving the field ends the hover.
  host_.PointerMove({90, 4}, 0);
  field_->OnPointerLeave(testing::At(200, 4));
  expect(paint(), {card, up, card, down});
  field_->SetEnabled(false);
  const Part disabled_up{ChromeElement::ArrowUp, 0, kChromeDisabled, Packed(kTextDisabled)};
  const Part disabled_down{ChromeElement::ArrowDown, 0, kChromeDisabled, Packed(kTextDisabled)};
  expect(paint(), {disabled_up, disabled_down});
  // A stepper too narrow or too low for a face paints neither face nor arrow.
  field_->SetEnabled(true);
  for (const Rect& bounds : {Rect{0, 0, 2, 24}, Rect{0, 0, 100, 4}}) {
    SCOPED_TRACE(bounds.height);
    field_->Arrange(bounds);
    expect(paint(), {});
  }
}

// The label keeps 10 DIPs past its text, or a set width at the UI scale,
// never more than 0.6 of the content; the editor covers only the value; the
// minimum holds the value text, the label, the steppers, the borders and the
// padding, one row high; the preferred width is 72 DIPs, 148 with a label.
TEST_F(NumericFieldTest, LabelEditorAndSizesShareTheWidth) {
  constexpr float kUnit = 13 * 0.6f;
  Theme theme = BaseTheme();
  theme.RowHeight = theme.InputHeight + 3;
  SetTheme(theme);
  const float chrome = 2 * field_->ResolvedBorderThickness() + 12;
  EXPECT_NEAR(field_->MinimumSize().width, 4 * kUnit + 4 + 20 + chrome, 1e-3);
  EXPECT_FLOAT_EQ(field_->MinimumSize().height, theme.RowHeight);
  field_->SetSteppersShown(false);
  EXPECT_NEAR(field_->MinimumSize().width, 4 * kUnit + 4 + chrome, 1e-3);
  field_->SetSteppersShown(true);
  EXPECT_FLOAT_EQ(field_->Measure({0, 1e9f, 0, 1e9f}).width, 72);
  EXPECT_FLOAT_EQ(field_->OnMeasure({0, 50, 0, 1e9f}).width, 50) << "its own measure keeps to the offer";
  field_->SetLabel(L"G");
  EXPECT_FLOAT_EQ(field_->Measure({0, 1e9f, 0, 1e9f}).width, 148);
  host_.Layout();
  EXPECT_NEAR(field_->LabelRect().width, kUnit + 10, 1e-3);
  EXPECT_NEAR(field_->MinimumSize().width, 5 * kUnit + 4 + 10 + 20 + chrome, 1e-3);
  field_->BeginTextEdit();
  host_.Layout();
  const Rect label = field_->LabelRect();
  const Rect c = field_->ContentBounds();
  testing::ExpectRect(field_->Editor()->Bounds(), {c.x + label.width, c.y, c.width - label.width - 20, c.height});
  field_->CommitTextEdit(false, true);
  field_->SetLabelWidth(90);
  EXPECT_NEAR(field_->LabelRect().width, 0.6f * field_->ContentBounds().width, 1e-3);
  field_->SetLabelWidth(20);
  const float saved_scale = UiScale();
  SetUiScale(2);
  EXPECT_FLOAT_EQ(field_->LabelRect().width, 40);
  SetUiScale(saved_scale);
  // The stepper column is three quarters of a small control when that is wider.
  theme.SmallControlSize = 40;
  SetTheme(theme);
  EXPECT_FLOAT_EQ(field_->StepperColumnRect().width, 30);
}

// Presses: only the primary button, never while editing; a press focuses.
// A cancelled stepper press steps nothing; a double click on a stepper opens
// no editor; a disabled field takes neither.
TEST_F(NumericFieldTest, PressesAndDoubleClicks) {
  host_.Focus(nullptr);
  EXPECT_FALSE(field_->OnPointerDown(testing::At(20, 12, 2)));
  EXPECT_FALSE(field_->IsPressed());
  EXPECT_TRUE(field_->OnPointerDown(testing::At(20, 12)));
  EXPECT_TRUE(field_->HasFocus());
  EXPECT_TRUE(field_->OnPointerUp(testing::At(20, 12)));  // a click: the editor opens
  ASSERT_TRUE(field_->IsEditing());
  EXPECT_FALSE(field_->OnPointerDown(testing::At(20, 12)));
  EXPECT_FALSE(field_->Drag().active);
  field_->CommitTextEdit(false, true);
  EXPECT_TRUE(field_->OnPointerDown(testing::At(90, 4)));
  EXPECT_TRUE(field_->OnPointerCancel(testing::At(90, 4)));
  EXPECT_EQ(field_->Value(), 0);
  EXPECT_FALSE(field_->IsPressed());
  EXPECT_TRUE(field_->OnPointerDoubleClick(testing::At(90, 4)));
  EXPECT_FALSE(field_->IsEditing());
  field_->SetEnabled(false);
  EXPECT_FALSE(field_->OnPointerDoubleClick(testing::At(20, 12)));
  EXPECT_FALSE(field_->IsEditing());
  EXPECT_EQ(field_->CursorAt({20, 12}, 0), kCursorArrow);
  field_->SetEnabled(true);
  // The value area shows the resize cursor, the steppers the hand, the editor the I-beam.
  EXPECT_EQ(field_->CursorAt({20, 12}, 0), 4u);
  EXPECT_EQ(field_->CursorAt({90, 4}, 0), kCursorHand);
  field_->BeginTextEdit();
  EXPECT_EQ(field_->CursorAt({20, 12}, 0), kCursorIBeam);
}

// While the editor shows the field takes only Escape (closing it); Enter
// opens it; steps commit; keys it has no use for are left to the parent;
// Escape during a drag puts the value back; a disabled field takes no key.
TEST_F(NumericFieldTest, KeysWhileEditingDraggingOrDisabled) {
  EXPECT_FALSE(field_->OnKeyDown(testing::Key(kKeyLeft)));
  EXPECT_TRUE(field_->OnKeyDown(testing::Key(kKeyUp)));
  EXPECT_EQ(calls_.committed, std::vector<double>{1});
  EXPECT_TRUE(field_->OnKeyDown(testing::Key(kKeyEnter)));
  ASSERT_TRUE(field_->IsEditing());
  EXPECT_FALSE(field_->OnKeyDown(testing::Key(kKeyUp)));
  EXPECT_EQ(field_->Value(), 1);
  EXPECT_TRUE(field_->OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_FALSE(field_->IsEditing());
  host_.PointerDown({20, 12}, 1, 0);
  host_.PointerMove({40, 12}, 0);
  ASSERT_EQ(field_->Value(), 21);
  EXPECT_TRUE(field_->OnKeyDown(testing::Key(kKeyEscape)));
  EXPECT_EQ(field_->Value(), 1);
  host_.PointerUp({40, 12}, 1, 0);
  field_->SetEnabled(false);
  EXPECT_FALSE(field_->OnKeyDown(testing::Key(kKeyUp)));
  EXPECT_EQ(field_->Value(), 1);
}

// The wheel: only over the focused field; a still
// wheel is left alone; each step commits; a fine remainder is dropped when
// the modifiers change or the focus leaves.
TEST_F(NumericFieldTest, TheWheelStepsOnlyWhereItShould) {
  auto notch = [](float x, float notches) {
    PointerEvent e = testing::At(x, 12);
    e.wheel_notches = notches;
    return e;
  };
  auto fine = [](float delta, std::uint32_t modifiers) {
    PointerEvent e = testing::At(40, 12);
    e.precise = 1;
    e.precise_delta = delta;
    e.modifiers = modifiers;
    return e;
  };
  EXPECT_FALSE(field_->OnPointerWheel(notch(200, 1)));
  EXPECT_FALSE(field_->OnPointerWheel(notch(40, 0)));
  EXPECT_EQ(field_->Value(), 0);
  EXPECT_TRUE(field_->OnPointerWheel(notch(40, 1)));
  EXPECT_EQ(calls_.committed, std::vector<double>{1});
  EXPECT_TRUE(field_->OnPointerWheel(fine(60, 0)));
  EXPECT_TRUE(field_->OnPointerWheel(fine(60, kModShift)));
  EXPECT_EQ(field_->Value(), 1) << "half a notch, then half a notch with Shift";
  host_.Focus(nullptr);
  host_.Focus(field_.get());
  EXPECT_TRUE(field_->OnPointerWheel(fine(60, kModShift)));
  EXPECT_EQ(field_->Value(), 1) << "the focus left in between";
  field_->SetEnabled(false);
  EXPECT_FALSE(field_->OnPointerWheel(notch(40, 1))) << "disabled";
  EXPECT_EQ(field_->Value(), 1);
}

// Editing opens only on an enabled field; a commit without an open editor
// does nothing; a reset needs a default and an enabled field, and closes
// the editor; a menu answer other than the reset does nothing.
TEST_F(NumericFieldTest, EditingAndResetNeedAnEnabledFieldAndADefault) {
  field_->SetEnabled(false);
  field_->BeginTextEdit();
  EXPECT_FALSE(field_->IsEditing());
  field_->SetEnabled(true);
  field_->Editor()->SetText(L"5");
  EXPECT_FALSE(field_->CommitTextEdit(true, true));
  EXPECT_EQ(field_->Value(), 0);
  field_->SetValue(8, false);
  EXPECT_FALSE(field_->ResetToDefault());
  EXPECT_EQ(field_->Value(), 8);
  field_->SetDefaultValue(3);
  field_->SetEnabled(false);
  EXPECT_FALSE(field_->ResetToDefault());
  EXPECT_FALSE(field_->OnContextMenu({40, 12})) << "disabled: no reset menu";
  EXPECT_FALSE(field_->OnPointerDown(testing::At(40, 12, 3))) << "disabled: the middle button is left alone";
  EXPECT_FALSE(field_->OnPointerDown(testing::At(40, 12))) << "disabled: no press";
  EXPECT_EQ(field_->Value(), 8);
  field_->SetEnabled(true);
  ASSERT_TRUE(host_.ContextMenuAt({40, 12}));
  EXPECT_TRUE(host_.InvokeMenuCommand(2));
  EXPECT_EQ(field_->Value(), 8);
  field_->BeginTextEdit();
  field_->Editor()->SetText(L"42");
  field_->BeginTextEdit();
  EXPECT_EQ(field_->Editor()->CommittedText(), L"42") << "opening again keeps what was typed";
  EXPECT_TRUE(field_->ResetToDefault());
  EXPECT_FALSE(field_->IsEditing());
  EXPECT_EQ(field_->Value(), 3);
}

}  // namespace
}  // namespace vx::ui
