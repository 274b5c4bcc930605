// Check box, radio button and segmented control: painting as chrome
// requests, keys, the press gesture, geometry and selection.
#include "toolkit/controls/choice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/host/headless_host.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using ChoiceTest = testing::ControlsTest;
using testing::At;
using testing::Key;

// Each row paints one check box and compares the frame, the label, the mark, the disabled overlay
// and the focus ring. The fill, stroke and mark columns are theme colour numbers, which Packed
// turns into the packed colour that was drawn.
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
    // The painter is not handed to the box or to the renderer, so it has to exist before OnPaint
    // for the requests to land in its calls list. A new one for each row starts that list empty.
    testing::RecordingChromePainter painter;
    auto box = std::make_shared<CheckBox>(L"Wrap lines");
    box->Arrange({0, 0, 200, 24});
    box->Checked = c.checked;
    // The point (2, 2) is inside the control but above the box, which starts at y 4, so a press on
    // any part of the control has to give the pressed look.
    if (c.pressed) box->OnPointerDown(At(2, 2));
    box->SetEnabled(c.enabled);
    box->SetFocused(c.focused);
    box->OnPaint(renderer_);
    ASSERT_GE(painter.calls.size(), 1u) << c.name;
    const auto& frame = painter.calls[0];
    EXPECT_EQ(frame.kind, ChromeElement::Field) << c.name;
    // The box is centred vertically: (24 - 16) / 2 = 4.
    EXPECT_FLOAT_EQ(frame.args.Bounds.y, 4) << c.name;
    EXPECT_FLOAT_EQ(frame.args.Bounds.width, 16) << c.name;
    EXPECT_FLOAT_EQ(frame.args.Radius, 4) << c.name;
    EXPECT_EQ(Packed(frame.args.Fill), Packed(c.fill)) << c.name;
    EXPECT_EQ(Packed(frame.args.Stroke), Packed(c.stroke)) << c.name;
    // Focus has no bit in the frame's state: the "checked" row is focused and still expects
    // kChromeSelected alone.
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
    // The overlay has to be the last request when the control is disabled, so that it lies over
    // the label. On an enabled control the last request must be something else.
    EXPECT_EQ(painter.calls.back().kind == ChromeElement::DisabledOverlay, !c.enabled) << c.name;
    const bool ringed = std::any_of(painter.calls.begin(), painter.calls.end(),
                                    [](const auto& call) { return call.kind == ChromeElement::FocusRing; });
    EXPECT_EQ(ringed, c.focused && c.enabled) << c.name << ": a focus ring only on an enabled control";
    // Without this the next row would also read the labels of the rows before it, and the disabled
    // row would find text in 272 where it expects 368.
    recorder_.ClearForReuse();
  }
}

// Every request and the label of a check box and a radio button in each
// state, with every theme colour distinct; the accent is light and its
// pressed shade dark, so the check mark takes the dark text on one and the
// light text on the other.
TEST_F(ChoiceTest, ChecksPaintFrameMarkLabelRingAndDisabledEffectByState) {
  Theme theme = testing::DistinctColourTheme(CurrentTheme());
  // Colour numbers rise in steps of 16, so number / 16 is the index that ThemeColorField takes:
  // 288 gives 18 and 208 gives 13. These four overrides must follow DistinctColourTheme, which
  // fills in the whole theme.
  theme.*ThemeColorField(288 / 16) = Color{0, 0, 0, 1};
  theme.*ThemeColorField(272 / 16) = Color{1, 1, 1, 1};
  theme.*ThemeColorField(208 / 16) = Color{1, 1, 0.6f, 1};
  theme.*ThemeColorField(240 / 16) = Color{0, 0, 0.4f, 1};
  SetTheme(theme);
  struct Case {
    const char* name;
    bool radio, checked, pressed_inside, hovered, enabled, focused;
    float width;
  };
  const Case cases[] = {
      {"box at rest", false, false, false, false, true, false, 200},
      {"box hovered", false, false, false, true, true, false, 200},
      {"box pressed while hovered", false, false, true, true, true, true, 200},
      {"box checked and hovered", false, true, false, true, true, false, 200},
      {"box checked and pressed", false, true, true, false, true, false, 200},
      {"box disabled", false, false, false, true, false, true, 200},
      {"box disabled and checked", false, true, true, false, false, false, 200},
      {"box disabled with no room for the label", false, false, false, false, false, false, 24},
      {"radio at rest, checked", true, true, false, false, true, true, 200},
      {"radio hovered", true, false, false, true, true, false, 200},
      {"radio pressed while hovered", true, true, true, true, true, false, 200},
      {"radio disabled and checked", true, true, false, true, false, false, 200},
      {"radio narrower than its box and gap", true, false, false, false, false, false, 20},
  };
  for (const Case& c : cases) {
    testing::RecordingChromePainter painter;
    std::shared_ptr<CheckableControl> control;
    if (c.radio)
      control = std::make_shared<RadioButton>(L"Wrap long lines");
    else
      control = std::make_shared<CheckBox>(L"Wrap long lines");
    const Rect b{10, 20, c.width, 30};
    control->Arrange(b);
    control->Checked = c.checked;
    // The flag is written directly instead of through a pointer press, so a row can pair the
    // pressed look with any hover and enabled state.
    control->PressedInside = c.pressed_inside;
    control->SetHovered(c.hovered);
    control->SetEnabled(c.enabled);
    control->SetFocused(c.focused);
    // Clearing just before OnPaint means that TextRuns sees this row's label and nothing recorded
    // earlier.
    recorder_.ClearForReuse();
    control->OnPaint(renderer_);
    const auto drawn = TextRuns();

    const float side = ThemeMetricNumber(1624);
    // For a side of 16 in this height of 30 the box starts at y = 20 + 7 = 27.
    const Rect box{b.x, b.y + (b.height - side) / 2, side, side};
    int fill = 0;
    int stroke = 0;
    // The order of the branches is the order of precedence: disabled wins over everything, then
    // comes a checked box, then the plain look. A checked radio button falls through to the plain
    // look because its circle does not change; its dot alone shows the choice.
    if (!c.enabled) {
      fill = c.checked && !c.radio ? 400 : 112;
      stroke = 176;
    } else if (c.checked && !c.radio) {
      fill = c.pressed_inside ? 240 : 208;
      stroke = 208;
    } else {
      // A press outranks a hover, so "box pressed while hovered" expects 80 and 160, not 64 and
      // 352.
      fill = c.pressed_inside ? 80 : c.hovered ? 64 : 96;
      stroke = c.pressed_inside ? 160 : c.hovered ? 352 : 144;
    }
    // The bits report every state at once, even those the colours ignore. The row "box disabled
    // and checked" is also pressed inside, which gives 8 + 16 + 2 = 26, although its fill and
    // stroke are the plain disabled ones.
    const std::uint16_t bits = static_cast<std::uint16_t>((c.enabled ? 0 : 8) | (c.checked ? 16 : 0) |
                                                          (c.hovered ? 1 : 0) | (c.pressed_inside ? 2 : 0));
    const float width = ThemeMetricNumber(1572);
    // The expected requests are built in paint order: frame, mark or dot, focus ring, disabled
    // overlay. A radius of half the side is what turns the radio button's square into a circle.
    std::vector<testing::ChromeRequest> want = {{ChromeElement::Field, box, bits, ThemeColorNumber(fill),
                                                 ThemeColorNumber(stroke), width,
                                                 c.radio ? side / 2 : ThemeMetricNumber(1648)}};
    if (c.checked && c.radio) {
      // The dot uses one colour for both fill and stroke, whereas the check mark below has a
      // stroke and no fill.
      const Color dot = ThemeColorNumber(c.enabled ? 208 : 400);
      want.push_back({ChromeElement::RadioDot, box, bits, dot, dot, width, 0});
    } else if (c.checked) {
      const int mark = !c.enabled ? 112 : c.pressed_inside ? 272 : 288;
      want.push_back({ChromeElement::CheckMark, box, bits, {}, ThemeColorNumber(mark), width, 0});
    }
    const float start = side + ThemeMetricNumber(1588);
    // The label gets what is left after the box and the gap. With a side of 16 and a gap of 8, a
    // control 24 wide leaves exactly 0 and one 20 wide would leave -4, so the width is held at 0.
    const Rect label{b.x + start, b.y, std::max(b.width - start, 0.0f), b.height};
    // The ring surrounds the whole control, box and label together, inset by half a unit on every
    // side. It carries state 4, which the frame's own bits leave out.
    if (c.enabled && c.focused)
      want.push_back({ChromeElement::FocusRing, {b.x + 0.5f, b.y + 0.5f, b.width - 1, b.height - 1}, 4, {},
                      ThemeColorNumber(160), ThemeMetricNumber(1576), ThemeMetricNumber(1648)});
    // The overlay covers the label alone, since the disabled box already has its own colours. With
    // no room for a label there is no overlay request at all, which the two narrow rows check.
    if (!c.enabled && label.width > 0 && label.height > 0)
      want.push_back({ChromeElement::DisabledOverlay, label, 8, ThemeColorNumber(0), {}, 0, 0});
    // The counts must agree before the loop runs, because it indexes the painter's calls by the
    // length of the expected list.
    ASSERT_EQ(painter.calls.size(), want.size()) << c.name;
    for (std::size_t i = 0; i < want.size(); ++i)
      EXPECT_TRUE(testing::IsRequest(painter.calls[i], want[i])) << c.name << " #" << i;
    EXPECT_EQ(drawn, StatedText(L"Wrap long lines", label, ThemeColorNumber(c.enabled ? 272 : 368),
                                {.size = ThemeMetricNumber(1552),
                                 .halign = kTextAlignStart,
                                 .valign = kTextAlignCentre,
                                 .ellipsis = true}))
        << c.name;
  }
}

// The label is measured at the theme's text size whatever the control's
// own, regular, unwrapped and translated: the box's side plus its width by
// the box's side, within the limits.
TEST_F(ChoiceTest, ChecksMeasureTheBoxAndTheTranslatedLabel) {
  Theme theme = BaseTheme();
  // The theme's size of 15 differs from the 22 set on the control below, so the expected widths,
  // measured at 15, show which of the two sizes is used.
  theme.FontSize = 15;
  SetTheme(theme);
  const std::wstring label = L"Show the whole of a rather long label on one line";
  auto text_width = [&](TextTranslation translation) {
    // The limit of 1000000 is far wider than the label, so the text is measured on a single line.
    return MeasureText(label, 15, FontBold::No, 1000000, 0, translation, FontItalic::No).width;
  };
  // The hook lengthens every text it translates, so the translated label is measurably wider than
  // the literal one. Language and hook outlive the controls and are put back at the end of the
  // test.
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + L" (translated)"; });
  const float side = ThemeMetricNumber(1612);
  // Measuring uses a different side from the one painting uses for the box. If the theme made them
  // equal, the checks below could not tell which one was added to the label.
  ASSERT_NE(side, ThemeMetricNumber(1624));
  for (bool radio : {false, true}) {
    std::shared_ptr<CheckableControl> control;
    if (radio)
      control = std::make_shared<RadioButton>(label);
    else
      control = std::make_shared<CheckBox>(label);
    control->SetTextSize(22);
    const float inf = std::numeric_limits<float>::infinity();
    const Size free = control->OnMeasure({0, inf, 0, inf});
    EXPECT_FLOAT_EQ(free.width, side + text_width(TextTranslation::Translate)) << radio;
    // This fails if the label is measured untranslated, because the hook's added text makes the
    // difference.
    EXPECT_GT(free.width, side + text_width(TextTranslation::Literal)) << radio;
    EXPECT_FLOAT_EQ(free.height, side) << radio;
    // The limits are minimum width, maximum width, minimum height and maximum height. The width is
    // cut to 50, and the height, which would be the side, is raised to 40.
    const Size limited = control->OnMeasure({0, 50, 40, inf});
    EXPECT_FLOAT_EQ(limited.width, 50) << radio;
    EXPECT_FLOAT_EQ(limited.height, 40) << radio;
  }
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
}

// When neither text colour reaches 4.5 against the fill, the mark falls back to pure black or
// white. This grey's luminance is about 0.184, just over the 0.18 at which the fallback changes
// from white to black, so black is expected.
TEST_F(ChoiceTest, AMidToneFillThatNeitherTextColourReadsOnGetsABlackMark) {
  Theme theme = BaseTheme();
  theme.Accent = ColorFromRgb(0x777777);  // luminance 0.18: 4.25 against the dark text, 3.8 against the light
  SetTheme(theme);
  testing::RecordingChromePainter painter;
  auto box = std::make_shared<CheckBox>(L"A");
  box->Arrange({0, 0, 100, 24});
  box->Checked = true;
  box->OnPaint(renderer_);
  // Call 0 is the frame and call 1 the mark, so two requests must exist before the second is read.
  ASSERT_GE(painter.calls.size(), 2u);
  EXPECT_EQ(Packed(painter.calls[1].args.Stroke), Packed(Color{0, 0, 0, 1}));
}

// The mark's two edges: on a tie the dark text wins, and a ratio of exactly
// 4.5 is enough.
TEST_F(ChoiceTest, TheMarkTakesTheDarkTextOnATieAndAcceptsARatioOfExactly4Point5) {
  // Paints a checked box under a theme with the given dark text, light text and accent fill, and
  // returns the colour of its mark. Reading through at(1) throws if no mark was requested, so a
  // missing mark fails the test instead of reading past the list.
  auto mark = [&](const Color& dark, const Color& light, const Color& fill) {
    Theme theme = BaseTheme();
    theme.*ThemeColorField(288 / 16) = dark;
    theme.*ThemeColorField(272 / 16) = light;
    theme.*ThemeColorField(208 / 16) = fill;
    SetTheme(theme);
    testing::RecordingChromePainter painter;
    CheckBox box(L"A");
    box.Arrange({0, 0, 100, 24});
    box.Checked = true;
    box.OnPaint(renderer_);
    return painter.calls.at(1).args.Stroke;
  };
  // Two blacks of equal luminance that differ in alpha tie on white.
  EXPECT_FLOAT_EQ(mark({0, 0, 0, 1}, {0, 0, 0, 0.5f}, {1, 1, 1, 1}).a, 1);
  // A dark fill that neither mid grey reads on gets a white mark.
  const Color mid = ColorFromRgb(0x606060);
  // Both text colours are the same mid grey, whose ratio against this fill is only about 2.6.
  // Neither passes 4.5, and the fill's luminance of about 0.014 is far below 0.18, so the fallback
  // is white.
  EXPECT_EQ(Packed(mark(mid, mid, ColorFromRgb(0x202020))), Packed(Color{1, 1, 1, 1}));
  // A grey that black reaches exactly 4.5 against.
  const Color black{0, 0, 0, 1};
  // The darkest colour whose ratio reaches 4.5: a grey just below it, its
  // blue raised step by step (blue weighs least in the luminance).
  auto lowest = [&](auto colour_of) {
    // Bisects a channel value between 0 and 1. The ratio at low stays below 4.5 and the ratio at
    // high stays at or above it, so the search ends with two neighbouring floats around the
    // crossing.
    float low = 0;
    float high = 1;
    // The loop runs while another float still lies between the two ends. Comparing against a fixed
    // tolerance instead would stop too early for a search that needs the exact neighbour.
    while (std::nextafter(low, high) < high) {  // the ratio rises with the channel
      const float mid = low + (high - low) / 2;
      (ContrastRatio(black, colour_of(mid)) < 4.5f ? low : high) = mid;
    }
    // The result is the last value that still falls short of 4.5, so the caller has to step
    // upwards from it.
    return low;
  };
  // The first search moves all three channels together and finds the brightest grey that is still
  // too dark.
  const float v = lowest([](float c) { return Color{c, c, c, 1}; });
  // The second search raises blue alone. Taking the larger of v and c keeps blue from dropping
  // below the grey, so the search starts from the colour already found.
  const float b = lowest([v](float c) { return Color{v, v, std::max(v, c), 1}; });
  // Blue starts at the last value that falls short and goes up one float at a time until the ratio
  // reaches 4.5. Blue's small weight in the luminance makes each step tiny, which lets the ratio
  // land on 4.5 instead of jumping over it.
  Color grey{v, v, b, 1};
  while (ContrastRatio(black, grey) < 4.5f) grey.b = std::nextafter(grey.b, 2.0f);
  // The equality is a precondition: a ratio even slightly above 4.5 would pass whether the limit
  // were inclusive or not.
  ASSERT_EQ(ContrastRatio(black, grey), 4.5f);
  // A ratio of 4.5 against black means a luminance of 4.5 * 0.05 - 0.05 = 0.175. The fallback
  // there is white, so a black mark below proves that the text colour was accepted and not
  // replaced.
  ASSERT_LE(RelativeLuminance(grey), 0.18f) << "the fallback would be white";
  EXPECT_EQ(Packed(mark(black, black, grey)), Packed(black));
}

// A radio button can be turned on but not off again by its own keys, and its callback reports only
// the change to on.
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
  // The second key is still reported as handled although nothing changes, so the caller does not
  // pass it on.
  EXPECT_TRUE(radio->OnKeyDown(Key(13)));
  EXPECT_EQ(calls, 1) << "a checked radio button stays checked and calls nothing";
  auto other = std::make_shared<RadioButton>(L"Slow");
  // A new control may already carry dirty flags. Clearing them leaves only what Check sets: a
  // repaint and no new measure, since the size does not depend on the checked state.
  other->ClearDirtyFlags(kDirtyAll);
  other->Check();
  EXPECT_TRUE(other->Checked);
  EXPECT_EQ(other->DirtyFlags(), kDirtyPaint);
  radio->OnPaint(renderer_);
  // The requests are the circle and the dot. The button is neither focused nor disabled, so no
  // ring or overlay follows.
  ASSERT_EQ(painter.calls.size(), 2u);
  // Half of the 16-unit side, which makes the frame a full circle.
  EXPECT_FLOAT_EQ(painter.calls[0].args.Radius, 8);
  EXPECT_EQ(Packed(painter.calls[0].args.Fill), Packed(96)) << "the circle's fill does not depend on checked";
  EXPECT_EQ(painter.calls[1].kind, ChromeElement::RadioDot);
  EXPECT_EQ(Packed(painter.calls[1].args.Fill), Packed(208));
}

// Of the events below only two change the state: the first Space turns the box on and the last
// click turns it off, hence true and then false in seen. The two presses released outside leave it
// on.
TEST_F(ChoiceTest, ChecksToggleByKeyAndByACompletedClick) {
  auto box = std::make_shared<CheckBox>(L"A");
  box->Arrange({0, 0, 100, 24});
  std::vector<bool> seen;
  box->ChangeCallback = [&](bool on) { seen.push_back(on); };
  EXPECT_TRUE(box->OnKeyDown(Key(32)));
  EXPECT_FALSE(box->OnKeyDown(Key(65)));
  EXPECT_TRUE(box->OnPointerDown(At(5, 5)));
  EXPECT_TRUE(box->OnPointerMove(At(150, 5)));
  // The release is handled even though it activates nothing, because it ends a press that this
  // control had taken.
  EXPECT_TRUE(box->OnPointerUp(At(150, 5)));
  EXPECT_TRUE(box->OnPointerDown(At(5, 5)));
  // No move has cleared PressedInside here, so the release has to test its own position as well as
  // the flag.
  EXPECT_TRUE(box->OnPointerUp(At(150, 5))) << "released outside with no move in between";
  EXPECT_FALSE(box->IsPressed());
  EXPECT_TRUE(box->OnPointerDown(At(5, 5)));
  EXPECT_TRUE(box->OnPointerUp(At(6, 6)));
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_FALSE(box->OnPointerUp(At(6, 6))) << "a release without a press";
  EXPECT_FLOAT_EQ(CheckBox(L"").Measure({0, 1e9f, 0, 1e9f}).height, 24) << "the small control's side";
  box->SetEnabled(false);
  // A disabled box ignores Toggle entirely: the value stays and the callback is not called, so
  // seen keeps its two entries.
  box->Toggle();  // as automation's toggle would
  EXPECT_FALSE(box->Checked);
  EXPECT_EQ(seen.size(), 2u);
}

// The press of a check box or radio button: only the primary button of an
// enabled control takes it; the pointer's place inside is tracked while
// held, leaving clears it, and the release activates only inside, still
// enabled, after a press that stayed inside; a cancel clears every flag.
TEST_F(ChoiceTest, ChecksFollowThePressToItsRelease) {
  for (bool radio : {false, true}) {
    std::shared_ptr<CheckableControl> control;
    if (radio)
      control = std::make_shared<RadioButton>(L"A");
    else
      control = std::make_shared<CheckBox>(L"A");
    control->Arrange({0, 0, 100, 24});
    int activations = 0;
    control->ChangeCallback = [&](bool) { ++activations; };
    // Checked has to be cleared between the steps because a radio button that is already checked
    // does not activate again, and a count of 0 would then prove nothing. Writing the field
    // directly does not run the callback.
    auto reset = [&] {
      control->Checked = false;
      activations = 0;
    };
    // The three flags in order: the button is held, the pointer is inside while held, and the
    // element counts as pressed.
    auto flags = [&] {
      return std::vector<bool>{control->PointerPressed, control->PressedInside, control->IsPressed()};
    };
    const std::vector<bool> none{false, false, false};
    const std::vector<bool> all{true, true, true};
    SCOPED_TRACE(radio ? "radio" : "check box");

    // The third argument of At is the button. Button 2 is refused and leaves no flag behind, so
    // the move, release and cancel that follow find no press to act on.
    EXPECT_FALSE(control->OnPointerDown(At(5, 5, 2)));
    EXPECT_EQ(flags(), none);
    EXPECT_FALSE(control->OnPointerMove(At(5, 5))) << "not pressed";
    EXPECT_FALSE(control->OnPointerUp(At(5, 5))) << "not pressed";
    EXPECT_FALSE(control->OnPointerCancel(At(5, 5))) << "nothing to cancel";

    control->ClearDirtyFlags(kDirtyAll);
    EXPECT_TRUE(control->OnPointerDown(At(5, 5)));
    EXPECT_EQ(flags(), all);
    EXPECT_EQ(control->DirtyFlags() & kDirtyPaint, kDirtyPaint);
    // Cleared again so that the repaint seen after the move comes from the move and not from the
    // press.
    control->ClearDirtyFlags(kDirtyAll);
    // Bounds end at x 100, so 150 is outside. The move is still handled because the press is held,
    // and the look changes back to unpressed.
    EXPECT_TRUE(control->OnPointerMove(At(150, 5)));
    EXPECT_FALSE(control->PressedInside);
    EXPECT_EQ(control->DirtyFlags() & kDirtyPaint, kDirtyPaint);
    EXPECT_TRUE(control->OnPointerMove(At(50, 5)));
    EXPECT_TRUE(control->PressedInside);
    // The release of another button must not end the gesture: all three flags stay set until the
    // primary button comes up.
    EXPECT_FALSE(control->OnPointerUp(At(50, 5, 3))) << "another button's release";
    EXPECT_EQ(flags(), all);
    EXPECT_TRUE(control->OnPointerUp(At(50, 5)));
    EXPECT_EQ(flags(), none);
    EXPECT_EQ(activations, 1);

    reset();
    control->OnPointerDown(At(5, 5));
    // Leaving clears just the inside flag and is not reported as handled. The press itself stays
    // on, so the later release is still delivered to this control and handled by it.
    EXPECT_FALSE(control->OnPointerLeave(At(150, 5)));
    EXPECT_EQ(flags(), (std::vector<bool>{true, false, true}));
    // The release is inside the bounds, but the inside flag is still clear because no move came
    // after the leave. Activation needs both, so the count stays 0.
    EXPECT_TRUE(control->OnPointerUp(At(5, 5)));
    EXPECT_EQ(activations, 0) << "the press left the control and came back with no move";

    reset();
    control->OnPointerDown(At(5, 5));
    // Disabling does not drop the press. The release is still handled, but the control checks its
    // enabled state again before it activates.
    control->SetEnabled(false);
    EXPECT_TRUE(control->OnPointerUp(At(5, 5)));
    EXPECT_EQ(activations, 0) << "disabled meanwhile";
    control->SetEnabled(true);

    struct Held {
      const char* name;
      bool pointer_pressed, pressed_inside, element_pressed;
    };
    // Each flag is set alone in turn, so the cancel must answer true for any one of them and must
    // clear all three, not just the one it found.
    for (const Held& h : {Held{"button held", true, false, false}, Held{"pointer inside", false, true, false},
                          Held{"element pressed", false, false, true}}) {
      control->PointerPressed = h.pointer_pressed;
      control->PressedInside = h.pressed_inside;
      control->SetPressed(h.element_pressed);
      EXPECT_TRUE(control->OnPointerCancel(At(5, 5))) << h.name;
      EXPECT_EQ(flags(), none) << h.name;
    }
    EXPECT_FALSE(control->OnPointerDown(At(5, 5, 2)));
    control->SetEnabled(false);
    // A disabled control refuses the primary button too, and sets no flag.
    EXPECT_FALSE(control->OnPointerDown(At(5, 5)));
    EXPECT_EQ(flags(), none);
    control->SetEnabled(true);
    reset();
    EXPECT_TRUE(control->OnKeyDown(Key(13))) << "Enter activates";
    EXPECT_EQ(activations, 1);
    // A key that does not activate the control is left for others to handle.
    EXPECT_FALSE(control->OnKeyDown(Key(9)));
  }
}

// The segment keys, from the first, a middle and the last segment and with
// no selection; a disabled or empty control takes none.
// A primary press takes the focus itself, not only through the host's
// fallback after it.
TEST_F(ChoiceTest, APrimaryPressTakesTheFocusItself) {
  // The controls need a host above them before they can hold the focus, so they are put under a
  // root that the host owns.
  auto root = std::make_shared<Element>();
  auto box = std::make_shared<CheckBox>(L"Wrap lines");
  auto radio = std::make_shared<RadioButton>(L"Left");
  auto seg = std::make_shared<SegmentedControl>(std::vector<std::wstring>{L"Day", L"Week"});
  root->AddChild(box);
  root->AddChild(radio);
  root->AddChild(seg);
  HeadlessHost host;
  host.Initialize(200, 100, 96, nullptr);
  host.SetRoot(root);
  host.Layout();
  // These positions are set after the host's layout, so they replace whatever it chose and the
  // presses below hit known places.
  box->Arrange({0, 0, 200, 24});
  radio->Arrange({0, 30, 200, 24});
  seg->Arrange({0, 60, 200, 30});
  // The press is sent straight to the control and does not pass through the host, so the host's
  // own focus handling cannot be what gives it the focus.
  EXPECT_TRUE(box->OnPointerDown(At(2, 2)));
  EXPECT_TRUE(box->HasFocus());
  EXPECT_TRUE(radio->OnPointerDown(At(2, 32)));
  EXPECT_TRUE(radio->HasFocus());
  // Pointer positions share the coordinates given to Arrange: x 150 is in the second segment,
  // which spans 100 to 200, and y 70 is in the band from 60 to 90.
  EXPECT_TRUE(seg->OnPointerDown(At(150, 70)));
  EXPECT_TRUE(seg->HasFocus());
}

// Arrow keys step and wrap, Home and End jump to the ends, and Space and Enter pick the first
// segment when there is no selection.
TEST_F(ChoiceTest, SegmentKeysStepWrapAndJump) {
  struct Case {
    int from;
    std::uint32_t key;
    int selects;
  };
  // Keys 37 and 38 step back and 39 and 40 step forward, both wrapping over four segments: 38 from
  // 0 gives 3 and 40 from 3 gives 0. Space leaves an existing selection alone, as the row from 2
  // shows.
  const Case cases[] = {
      {1, 37, 0}, {2, 38, 1}, {0, 38, 3}, {1, 39, 2}, {1, 40, 2}, {3, 40, 0}, {2, 36, 0},
      {1, 35, 3}, {-1, 32, 0}, {-1, 13, 0}, {2, 32, 2}, {1, 39, 2}, {2, 40, 3},
  };
  for (const Case& c : cases) {
    SegmentedControl seg({L"a", L"b", L"c", L"d"});
    seg.SetSelectedIndex(c.from);
    std::vector<int> called;
    seg.SelectionCallback = [&](int i) { called.push_back(i); };
    // The key counts as handled in every row, including the one where Space leaves the selection
    // where it was.
    EXPECT_TRUE(seg.OnKeyDown(Key(c.key))) << c.from << " " << c.key;
    EXPECT_EQ(seg.Selected, c.selects) << c.from << " " << c.key;
  }
  SegmentedControl seg({L"a", L"b"});
  EXPECT_FALSE(seg.OnKeyDown(Key(65)));
  seg.SetEnabled(false);
  // Key 39 would move to the second segment if the control were enabled, so the unchanged
  // selection shows that the disabled state blocks it.
  EXPECT_FALSE(seg.OnKeyDown(Key(39)));
  EXPECT_EQ(seg.Selected, 0);
  SegmentedControl empty({});
  for (std::uint32_t key : {37u, 39u, 36u, 35u, 32u}) EXPECT_FALSE(empty.OnKeyDown(Key(key))) << key;
}

// The segmented control's pointer: the press marks the segment pressed,
// pressed-hovered and hovered; moves track the hover and the pressed look
// and answer whether a press is on; the release ends the press; leaving and
// a cancel clear what they name.
TEST_F(ChoiceTest, SegmentPointerStateFollowsThePress) {
  // At a width of 90 each segment is 30 wide, so x 10 is in segment 0, 40 in segment 1 and 70 in
  // segment 2, while 95 lies outside.
  SegmentedControl seg({L"a", L"b", L"c"});
  seg.Arrange({0, 0, 90, 30});
  EXPECT_FALSE(seg.OnPointerDown(At(40, 5, 2)));
  EXPECT_EQ(seg.Pressed, -1);
  seg.ClearDirtyFlags(kDirtyAll);
  // The return value tells whether a press is on, not whether anything changed: this move sets the
  // hover and asks for a repaint, yet answers false.
  EXPECT_FALSE(seg.OnPointerMove(At(70, 5))) << "no press";
  EXPECT_EQ(seg.Hovered, 2);
  EXPECT_EQ(seg.DirtyFlags() & kDirtyPaint, kDirtyPaint);
  EXPECT_FALSE(seg.OnPointerLeave(At(95, 5))) << "a hover cleared without a press";
  EXPECT_EQ(seg.Hovered, -1);
  EXPECT_FALSE(seg.OnPointerLeave(At(95, 5))) << "nothing to clear";
  // Unlike the check controls, this one handles a primary release even if it saw no press.
  EXPECT_TRUE(seg.OnPointerUp(At(40, 5))) << "a primary release without a press";
  EXPECT_FALSE(seg.OnPointerUp(At(40, 5, 3)));
  EXPECT_FALSE(seg.OnPointerCancel(At(40, 5)));

  EXPECT_TRUE(seg.OnPointerDown(At(40, 5)));
  EXPECT_EQ((std::vector<int>{seg.Pressed, seg.PressedHover, seg.Hovered}), (std::vector<int>{1, 1, 1}));
  EXPECT_TRUE(seg.IsPressed());
  EXPECT_TRUE(seg.OnPointerMove(At(70, 5)));
  // The press stays tied to segment 1 while the hover follows the pointer to segment 2.
  // PressedHover drops to -1 because the pointer is no longer on the pressed segment.
  EXPECT_EQ((std::vector<int>{seg.Pressed, seg.PressedHover, seg.Hovered}), (std::vector<int>{1, -1, 2}));
  EXPECT_TRUE(seg.OnPointerLeave(At(95, 5))) << "leaving during a press";
  EXPECT_EQ((std::vector<int>{seg.Pressed, seg.PressedHover, seg.Hovered}), (std::vector<int>{1, -1, -1}));
  seg.ClearDirtyFlags(kDirtyAll);
  // The hover and the pressed look are already clear, so the move is handled for the press but
  // causes no repaint.
  EXPECT_TRUE(seg.OnPointerMove(At(95, 5))) << "outside, nothing changes";
  EXPECT_EQ(seg.DirtyFlags(), 0u);
  seg.OnPointerMove(At(40, 5));
  EXPECT_EQ(seg.PressedHover, 1);
  // Set by hand so that the next move, still in segment 1, finds the hover unchanged and only the
  // pressed look out of date. A repaint decided by the hover alone would be missed here.
  seg.PressedHover = -1;
  seg.ClearDirtyFlags(kDirtyAll);
  seg.OnPointerMove(At(41, 5));
  EXPECT_EQ(seg.PressedHover, 1) << "the pressed look alone changed";
  EXPECT_EQ(seg.DirtyFlags() & kDirtyPaint, kDirtyPaint);
  EXPECT_TRUE(seg.OnPointerLeave(At(95, 5)));
  EXPECT_EQ(seg.PressedHover, -1);
  seg.Hovered = -1;
  seg.PressedHover = 1;
  EXPECT_TRUE(seg.OnPointerLeave(At(95, 5))) << "only the pressed look was set";
  EXPECT_EQ(seg.PressedHover, -1);
  // Pressed on segment 1 and released on segment 2: the press ends without selecting, and the
  // hover moves to the segment under the pointer.
  EXPECT_TRUE(seg.OnPointerUp(At(70, 5)));
  EXPECT_EQ((std::vector<int>{seg.Pressed, seg.PressedHover, seg.Hovered}), (std::vector<int>{-1, -1, 2}));
  EXPECT_FALSE(seg.IsPressed());
  EXPECT_EQ(seg.Selected, 0);

  EXPECT_TRUE(seg.OnPointerDown(At(40, 5)));
  EXPECT_TRUE(seg.OnPointerUp(At(40, 5)));
  EXPECT_EQ((std::vector<int>{seg.Pressed, seg.PressedHover, seg.Hovered}), (std::vector<int>{-1, -1, 1}));
  // Press and release fall on the same segment, so this time the selection changes.
  EXPECT_EQ(seg.Selected, 1);

  EXPECT_TRUE(seg.OnPointerDown(At(10, 5)));
  EXPECT_TRUE(seg.OnPointerCancel(At(10, 5)));
  // The cancel ends the press with no selection. Hovered is left out of the comparison here.
  EXPECT_EQ((std::vector<int>{seg.Pressed, seg.PressedHover}), (std::vector<int>{-1, -1}));
  EXPECT_FALSE(seg.IsPressed());
  seg.SetEnabled(false);
  EXPECT_FALSE(seg.OnPointerDown(At(10, 5)));
  EXPECT_EQ(seg.CursorAt({10, 5}, 0), 1u) << "disabled: the arrow";
}

// The segments share the width equally and cover it without a gap. A point on the left edge
// belongs to the first segment, and one on the right edge to none.
TEST_F(ChoiceTest, SegmentsTileTheBoundsAndHitTestWithTheRightEdgeOutside) {
  SegmentedControl seg({L"One", L"Two", L"Three"});
  seg.Arrange({0, 0, 100, 30});
  EXPECT_EQ(seg.Selected, 0);
  EXPECT_NEAR(seg.SegmentBounds(1).x, 33.333f, 1e-3);
  EXPECT_NEAR(seg.SegmentBounds(2).x, 66.667f, 1e-3);
  EXPECT_FLOAT_EQ(seg.SegmentBounds(2).x + seg.SegmentBounds(2).width, 100);
  // An index past the last segment gives an empty rectangle instead of reading beyond the labels.
  EXPECT_EQ(seg.SegmentBounds(3).width, 0);
  EXPECT_EQ(seg.SegmentAt({99.9f, 5}), 2);
  EXPECT_EQ(seg.SegmentAt({100, 5}), -1);
  EXPECT_EQ(seg.SegmentAt({0, 5}), 0);
  seg.Arrange({0, 10, 123.4f, 30});
  // Compared with EXPECT_EQ, not within a tolerance: 123.4 does not divide evenly by three, so the
  // last segment has to end exactly at the right edge to leave no sliver that belongs to no
  // segment.
  EXPECT_EQ(seg.SegmentBounds(2).x + seg.SegmentBounds(2).width, 123.4f) << "the last segment absorbs the rounding";
  EXPECT_FLOAT_EQ(seg.SegmentBounds(1).y, 10);

  SegmentedControl empty({});
  EXPECT_EQ(empty.Selected, -1);
  empty.Arrange({0, 0, 100, 30});
  EXPECT_EQ(empty.SegmentAt({5, 5}), -1);
  // Bounds too thin to share among the segments hold a point but give no
  // segment width: still no segment.
  SegmentedControl thin({L"A", L"B"});
  // Half of the smallest positive float rounds to 0, so each of the two segments is 0 wide
  // although the bounds still contain the point at x 0.
  thin.Arrange({0, 0, std::numeric_limits<float>::denorm_min(), 30});
  ASSERT_TRUE(thin.Bounds().Contains({0, 5}));
  EXPECT_EQ(thin.SegmentAt({0, 5}), -1);
  // With no segments there is no index to clamp to, so the selection stays at -1.
  empty.SetSelectedIndex(2);
  EXPECT_EQ(empty.Selected, -1);
}

// SelectSegment refuses an index out of range, while SetSelectedIndex clamps it. User-style
// selection calls back on a change; setting the index from code does not.
TEST_F(ChoiceTest, SelectionOperationsClampAndCallBackOnlyOnAChange) {
  SegmentedControl seg({L"a", L"b", L"c"});
  EXPECT_TRUE(seg.IsFocusable());
  seg.Arrange({0, 0, 90, 30});
  std::vector<int> picked;
  seg.SelectionCallback = [&](int i) { picked.push_back(i); };
  seg.ClearDirtyFlags(kDirtyAll);
  // Selecting the segment already selected succeeds, but it causes neither a repaint nor a
  // callback.
  EXPECT_TRUE(seg.SelectSegment(0));
  EXPECT_EQ(seg.DirtyFlags(), 0u);
  EXPECT_FALSE(seg.SelectSegment(3));
  EXPECT_FALSE(seg.SelectSegment(-1));
  EXPECT_EQ(seg.Selected, 0) << "an index before the first is refused too";
  EXPECT_TRUE(seg.SelectSegment(2));
  EXPECT_EQ(seg.DirtyFlags(), kDirtyPaint);
  seg.ClearDirtyFlags(kDirtyAll);
  // Index 7 is clamped to 2, the last of three, which is already selected. Nothing is repainted as
  // a result.
  seg.SetSelectedIndex(7);
  EXPECT_EQ(seg.Selected, 2);
  EXPECT_EQ(seg.DirtyFlags(), 0u) << "clamped to the selection already held";
  // An index below zero is clamped to -1, which clears the selection, and not to the first
  // segment.
  seg.SetSelectedIndex(-3);
  EXPECT_EQ(seg.Selected, -1);
  // From no selection the arrow starts at 0 and steps to 1. Space in the same state picks 0
  // instead.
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
  // With Shift held the arrow is not handled, although the same key alone has just moved the
  // selection.
  EXPECT_FALSE(seg.OnKeyDown(Key(39, kModShift)));
  seg.SetSegments({L"a"});
  EXPECT_EQ(seg.Selected, 0);
  seg.SetSelectedIndex(-1);
  seg.SetSegments({L"x", L"y"});
  EXPECT_EQ(seg.Selected, 0) << "a cleared selection comes back as the first segment";
  // Index 5 does not exist among two segments, so this adds no entry to picked.
  seg.SelectItem(5);
  // The entries come from SelectSegment(2), Right to 1, Left to 0, Left wrapping to 2, Home to 0,
  // End to 2 and Right wrapping to 0. The SetSelectedIndex and SetSegments calls in between add
  // none.
  EXPECT_EQ(picked, (std::vector<int>{2, 1, 0, 2, 0, 2, 0}));
  // Automation reads the segments as items.
  EXPECT_EQ(seg.AccessibleItemName(1), L"y");
  EXPECT_EQ(seg.AccessibleItemName(2), L"");
  EXPECT_TRUE(seg.IsAccessibleItemSelected(0));
  EXPECT_FALSE(seg.IsAccessibleItemSelected(1));
}

// A press selects only if it is released on the segment it began on; wandering off and coming back
// in between does no harm. Replacing the labels during a press abandons it.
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
  // Coming back to segment 1 restores the pressed look, even though x 45 is not the point where
  // the press began.
  seg.OnPointerMove(At(45, 5));
  EXPECT_EQ(seg.PressedHover, 1);
  seg.OnPointerUp(At(45, 5));
  EXPECT_EQ(seg.Selected, 1);
  // A point on a segment answers 2 and one outside every segment answers 1.
  EXPECT_EQ(seg.CursorAt({45, 5}, 0), 2u);
  EXPECT_EQ(seg.CursorAt({95, 5}, 0), 1u);
  // New labels mid-press forget the press and ask for a new measure.
  seg.OnPointerDown(At(40, 5));
  // These must hold first: had the press or hover not been set, finding them at -1 after the new
  // labels would show nothing.
  ASSERT_EQ(seg.PressedHover, 1);
  ASSERT_EQ(seg.Hovered, 1);
  seg.ClearDirtyFlags(kDirtyAll);
  seg.SetSegments({L"a", L"b", L"c"});  // the same labels change nothing
  EXPECT_EQ(seg.PressedHover, 1);
  EXPECT_EQ(seg.DirtyFlags(), 0u);
  // Different labels make the old indexes meaningless, so the press and the hover are dropped. The
  // widths may differ as well, which is why a new measure is requested and not just a repaint.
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
  // ClearPressed drops the press from code, with no pointer event, and the control then accepts a
  // new press as usual.
  other.ClearPressed();
  EXPECT_EQ(other.Pressed, -1);
  EXPECT_FALSE(other.IsPressed());
  other.OnPointerDown(At(40, 5));
  EXPECT_TRUE(other.OnPointerCancel(At(40, 5)));
  EXPECT_EQ(other.Pressed, -1);
  EXPECT_EQ(other.PressedHover, -1);
}

// Both painters must receive the same requests: the control asks for the parts, and how they look
// is left to the painter.
TEST_F(ChoiceTest, SegmentedPaintInTheDefaultAndARetroLook) {
  for (bool retro : {false, true}) {
    std::unique_ptr<testing::RecordingChromePainter> painter =
        retro ? std::make_unique<testing::RetroChromePainter>() : std::make_unique<testing::RecordingChromePainter>();
    auto seg = std::make_shared<SegmentedControl>(std::vector<std::wstring>{L"a", L"b", L"c"});
    seg->Arrange({0, 0, 90, 30});
    seg->SelectSegment(1);
    seg->OnPointerMove(At(75, 5));
    // The background is painted before the content, so the card of the whole control is the first
    // request and everything else lies on top of it.
    seg->OnPaintBackground(renderer_);
    seg->OnPaint(renderer_);
    const auto& calls = painter->calls;
    // One card for the control, two separators between three segments, one card for the hovered
    // segment and one button for the selected one.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].kind, ChromeElement::Card);
    EXPECT_EQ(calls[0].args.Elevation, 1);
    EXPECT_EQ(calls[1].kind, ChromeElement::Separator);
    EXPECT_EQ(calls[1].args.Direction, 2);
    EXPECT_FLOAT_EQ(calls[1].args.Bounds.x, 30);
    // The separator stops 2 short of the top and of the bottom: 30 - 2 * 2 = 26.
    EXPECT_FLOAT_EQ(calls[1].args.Bounds.height, 26);
    EXPECT_EQ(calls[3].kind, ChromeElement::Card);
    EXPECT_EQ(calls[3].args.State, kChromeHot);
    // The hovered segment starts at 60 and is inset by 1 on each side.
    EXPECT_FLOAT_EQ(calls[3].args.Bounds.x, 61);
    EXPECT_EQ(calls[4].kind, ChromeElement::Button);
    EXPECT_EQ(calls[4].args.State, kChromeSelected);
    EXPECT_EQ(Packed(calls[4].args.Fill), Packed(80));
    EXPECT_EQ(TextColours(), (std::vector<std::uint32_t>{Packed(272), Packed(304), Packed(272)}));
    // Without this the second pass would also find the three labels of the first.
    recorder_.ClearForReuse();
  }
}

// Every request and label of a segmented control, with every theme colour
// distinct: the frame, the dividers, the hover (not on the selected or the
// pressed segment), the selection, the press, the labels in the element's
// text size and the focus ring; a disabled control shows only its selection
// in the disabled look.
TEST_F(ChoiceTest, SegmentedPaintsEachPartAsTheLookTableGivesIt) {
  SetTheme(testing::DistinctColourTheme(CurrentTheme()));
  struct Case {
    const char* name;
    int selected, hovered, pressed;  // pressed: both the pressed and the pressed-hover segment
    bool enabled, focused;
    float text_size;
  };
  const Case cases[] = {
      {"hover beside the selection", 1, 2, -1, true, true, 0},
      {"hover on the selection", 1, 1, -1, true, false, 0},
      {"pressed under the pointer", 1, 0, 0, true, false, 18},
      {"nothing selected", -1, 0, -1, true, false, 0},
      {"pressed with no segment hovered", 1, -1, 0, true, false, 0},
      {"disabled", 2, 0, 1, false, true, 0},
      // Segments is the caller's to shrink: a hover or press left past the
      // last segment paints nothing.
      {"hover past the last segment", 1, 3, -1, true, false, 0},
      {"press past the last segment", 1, -1, 3, true, false, 0},
  };
  const Rect b{10, 20, 150, 30};
  const std::vector<std::wstring> labels = {L"Day", L"Week", L"Month"};
  for (const Case& c : cases) {
    testing::RecordingChromePainter painter;
    SegmentedControl seg(labels);
    seg.Arrange(b);
    seg.SetSelectedIndex(c.selected);
    // Hovered, Pressed and PressedHover are written directly, which allows indexes past the last
    // segment that a pointer could not produce.
    seg.Hovered = c.hovered;
    seg.Pressed = seg.PressedHover = c.pressed;
    seg.SetEnabled(c.enabled);
    seg.SetFocused(c.focused);
    if (c.text_size > 0) seg.SetTextSize(c.text_size);
    recorder_.ClearForReuse();
    seg.OnPaintBackground(renderer_);
    seg.OnPaint(renderer_);
    const auto drawn = TextRuns();

    const float t = ThemeMetricNumber(1572);
    const float m = ThemeMetricNumber(1580);
    const float w = b.width / 3;
    // A segment's rectangle, inset by the stroke width on every side so that it stays clear of the
    // control's border. With t of 1, segment 1 starts at x = 10 + 50 + 1 = 61 and is 48 wide.
    auto segment = [&](int i) { return Rect{b.x + i * w + t, b.y + t, w - 2 * t, b.height - 2 * t}; };
    const float radius = ThemeMetricNumber(1648);
    std::vector<testing::ChromeRequest> want = {
        {ChromeElement::Card, b, std::uint16_t(c.enabled ? 0 : 8), ThemeColorNumber(c.enabled ? 16 : 112),
         ThemeColorNumber(c.enabled ? 144 : 176), t, ThemeMetricNumber(1652), 1}};
    // Three segments have two inner boundaries, here at x 60 and 110. The rectangle has no width
    // because the line's thickness is passed separately as t.
    for (int i = 1; i < 3; ++i)
      want.push_back({ChromeElement::Separator, {b.x + i * w, b.y + m, 0, b.height - 2 * m}, 0, {},
                      ThemeColorNumber(976), t, 0, 0, 2});
    // The hover is left out where the selection or the press already marks the segment, and where
    // the index has no segment.
    if (c.enabled && c.hovered >= 0 && c.hovered < 3 && c.hovered != c.selected && c.hovered != c.pressed)
      want.push_back({ChromeElement::Card, segment(c.hovered), 1, ThemeColorNumber(64), {}, 0, radius});
    // A disabled control keeps its selection visible, but as a flat card in the disabled colour
    // instead of a button.
    if (c.selected >= 0) {
      if (c.enabled)
        want.push_back({ChromeElement::Button, segment(c.selected), 16, ThemeColorNumber(80), {}, 0, radius});
      else
        want.push_back({ChromeElement::Card, segment(c.selected), 8, ThemeColorNumber(112), {}, 0, radius});
    }
    // The press comes after the selection in the list, so it lies on top when both fall on the
    // same segment.
    if (c.enabled && c.pressed >= 0 && c.pressed < 3)
      want.push_back({ChromeElement::Button, segment(c.pressed), 2, ThemeColorNumber(80), {}, 0, radius});
    // The ring is the last request, so no segment can cover it.
    if (c.enabled && c.focused)
      want.push_back({ChromeElement::FocusRing, {b.x + t, b.y + t, b.width - 2 * t, b.height - 2 * t}, 4, {},
                      ThemeColorNumber(160), ThemeMetricNumber(1576), ThemeMetricNumber(1652)});
    ASSERT_EQ(painter.calls.size(), want.size()) << c.name;
    for (std::size_t i = 0; i < want.size(); ++i)
      EXPECT_TRUE(testing::IsRequest(painter.calls[i], want[i])) << c.name << " #" << i;

    std::vector<TextRun> stated;
    const float side = ThemeMetricNumber(1584);
    for (int i = 0; i < 3; ++i) {
      // Disabled is tested first, so the selected label loses its own colour as well.
      const int colour = !c.enabled ? 368 : i == c.selected ? 304 : 272;
      // Horizontally the label uses the wider side padding in place of the stroke inset;
      // vertically it keeps the inset that the segment has.
      const Rect label{b.x + i * w + side, b.y + t, w - 2 * side, b.height - 2 * t};
      const auto run = StatedText(labels[static_cast<std::size_t>(i)], label, ThemeColorNumber(colour),
                                  {.size = c.text_size > 0 ? c.text_size : ThemeMetricNumber(1552),
                                   .bold = FontBold::Yes,
                                   .halign = kTextAlignCentre,
                                   .valign = kTextAlignCentre,
                                   .ellipsis = true});
      stated.insert(stated.end(), run.begin(), run.end());
    }
    EXPECT_EQ(drawn, stated) << c.name;
  }
  // Without segments nothing is drawn, not even the focus ring.
  testing::RecordingChromePainter painter;
  SegmentedControl empty({});
  empty.Arrange(b);
  empty.SetFocused(true);
  // The control is focused, so a ring would appear here if the empty case did not stop the
  // painting first.
  empty.OnPaint(renderer_);
  EXPECT_TRUE(painter.calls.empty());
}

// A segment painter draws each label in place of the text: it is handed the
// index, the label's box, the text, the colour and the size.
TEST_F(ChoiceTest, ASegmentPainterIsHandedEachLabel) {
  struct Seen {
    int index;
    Rect rect;
    std::wstring text;
    std::uint32_t colour;
    float size;
  };
  SetTheme(testing::DistinctColourTheme(CurrentTheme()));
  std::vector<Seen> seen;
  SegmentedControl seg({L"a", L"b"});
  seg.Arrange({0, 10, 100, 30});
  seg.SetSelectedIndex(1);
  seg.SetTextSize(17);
  // The text arrives as a view and the colour as a reference, so both are turned into values of
  // their own before the callback returns.
  seg.SegmentContent = [&](Renderer&, int index, const Rect& rect, std::wstring_view text, const Color& colour,
                           float size) { seen.push_back({index, rect, std::wstring(text), Packed(colour), size}); };
  recorder_.ClearForReuse();
  seg.OnPaint(renderer_);
  // The callback replaces the control's own label drawing; if both ran, each label would be drawn
  // twice.
  EXPECT_TRUE(TextRuns().empty());
  ASSERT_EQ(seen.size(), 2u);
  const float t = ThemeMetricNumber(1572);
  const float side = ThemeMetricNumber(1584);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(seen[i].index, i);
    // Each of the two segments is 50 wide, so the second label's box starts at 50 + side. It is
    // the same box that the built-in text would have used.
    EXPECT_TRUE(testing::RectNear(seen[i].rect, {i * 50 + side, 10 + t, 50 - 2 * side, 30 - 2 * t})) << i;
    EXPECT_FLOAT_EQ(seen[i].size, 17);
  }
  EXPECT_EQ(seen[0].text, L"a");
  EXPECT_EQ(seen[1].text, L"b");
  EXPECT_EQ(seen[0].colour, Packed(272));
  EXPECT_EQ(seen[1].colour, Packed(304));
}

// The segmented control asks for its explicit width and height when set
// (else the natural width and the control height), within the limits; its
// minimum size is the stored one with the width raised to the natural width.
TEST_F(ChoiceTest, SegmentedMeasuresItsExplicitOrNaturalSizeWithinTheLimits) {
  SegmentedControl seg({L"ab", L"abcd"});
  const float natural = seg.NaturalWidth(seg.Segments);
  const float inf = std::numeric_limits<float>::infinity();
  // The two metrics must differ, or the height check below could not show which of them supplies
  // the height.
  ASSERT_NE(ThemeMetricNumber(1844), ThemeMetricNumber(1664));
  EXPECT_FLOAT_EQ(seg.OnMeasure({0, inf, 0, inf}).width, natural);
  EXPECT_FLOAT_EQ(seg.OnMeasure({0, inf, 0, inf}).height, ThemeMetricNumber(1844));
  // The natural width is cut by a maximum 10 below it, and the same limits raise the height to
  // their minimum of 50.
  EXPECT_FLOAT_EQ(seg.OnMeasure({0, natural - 10, 50, inf}).width, natural - 10);
  EXPECT_FLOAT_EQ(seg.OnMeasure({0, natural - 10, 50, inf}).height, 50);
  seg.SetExplicitSize(300, 44);
  EXPECT_FLOAT_EQ(seg.OnMeasure({0, inf, 0, inf}).width, 300);
  EXPECT_FLOAT_EQ(seg.OnMeasure({0, inf, 0, inf}).height, 44);
  seg.SetMinimumSize(natural + 40, 12);
  EXPECT_FLOAT_EQ(seg.MinimumSize().width, natural + 40);
  EXPECT_FLOAT_EQ(seg.MinimumSize().height, 12);
  // A width of 5 is too small for the labels, so the minimum reported is the natural width. The
  // height of 12 is returned as it was stored.
  seg.SetMinimumSize(5, 12);
  EXPECT_FLOAT_EQ(seg.MinimumSize().width, natural);
}

// Every segment has the same width, so the widest label decides for all of them: the natural width
// is the count times that label's width plus 24.
TEST_F(ChoiceTest, NaturalWidthIsTheWidestBoldLabelPaddedTimesTheCount) {
  SegmentedControl seg({L"ab", L"abcd"});
  const float widest =
      MeasureText(L"abcd", 13, FontBold::Yes, 1000000, 0, TextTranslation::Translate, FontItalic::No).width;
  ASSERT_GT(widest, 0);
  // Two segments, each as wide as the longer label "abcd" with 24 added, although "ab" alone would
  // need less.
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
  // NaturalWidth measures the labels it is given and not those the control holds, so one control
  // can serve for several lists.
  EXPECT_FLOAT_EQ(seg.NaturalWidth({L"A long segment label"}),
                  measured(L"A long segment label", 20, TextTranslation::Translate) + 24);
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + L" (translated)"; });
  EXPECT_FLOAT_EQ(seg.NaturalWidth({L"ab"}), measured(L"ab", 20, TextTranslation::Translate) + 24);
  // The hook makes the translated label longer, so a width taken from the literal text would fail
  // here.
  EXPECT_GT(seg.NaturalWidth({L"ab"}), measured(L"ab", 20, TextTranslation::Literal) + 24);
  // The hook and the language are shared beyond this control, so they are restored before other
  // tests run.
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
}

}  // namespace
}  // namespace vx::ui
