// Button measuring, painting per look, the hover tween, keys and the press
// gesture.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "tests/toolkit/element/layout_expect.h"
#include "toolkit/controls/button.h"
#include "toolkit/controls/control_helpers.h"
#include "toolkit/element/motion.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

using ButtonPaintTest = testing::ControlsTest;
using testing::At;
using testing::Key;

// Chooses the painter a case runs with; the button itself is set up the same way for all three.
enum class Look { Default, Retro, Inverting };

// One row of the table below: the button's state first, then the face and label expected from it.
// Fill, stroke and text are theme colour numbers, compared in packed form. The two flags at the
// end have defaults, so only the rows that need them name them.
struct FillCase {
  const char* name;
  Look look;
  bool primary;
  bool pressed;
  bool enabled;
  ChromeElement kind;
  int fill;
  int stroke;  // -1: transparent
  std::uint16_t state;
  std::uint8_t elevation;
  int text;
  float content_shift;
  bool destructive = false;
  bool toggled = false;
};

class ButtonFills : public ButtonPaintTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ButtonFills, FaceAndLabelFollowTheLook) {
  const FillCase& c = GetParam();
  // The painter is never handed to the button: constructing it is what puts it in use. It
  // therefore has to exist before the painting and stay alive until its recorded calls have been
  // read.
  std::unique_ptr<testing::RecordingChromePainter> painter;
  if (c.look == Look::Default) painter = std::make_unique<testing::RecordingChromePainter>();
  if (c.look == Look::Retro) painter = std::make_unique<testing::RetroChromePainter>();
  if (c.look == Look::Inverting) painter = std::make_unique<testing::InvertingChromePainter>();
  auto button = std::make_shared<Button>(L"Go");
  button->Primary = c.primary;
  button->Destructive = c.destructive;
  // A toggled button needs both the mode and the state, so a single flag of the row sets the two
  // together.
  button->ToggleMode = c.toggled;
  button->Toggled = c.toggled;
  button->SetEnabled(c.enabled);
  button->Arrange({0, 0, 100, 30});
  // The press is not released, so the button is still held down while it paints.
  if (c.pressed) button->OnPointerDown(At(5, 5));
  button->OnPaintBackground(renderer_);
  button->OnPaint(renderer_);
  ASSERT_GE(painter->calls.size(), 1u);
  // The face has to be the first thing drawn, since everything else lies on top of it.
  const auto& face = painter->calls[0];
  EXPECT_EQ(face.kind, c.kind);
  EXPECT_EQ(Packed(face.args.Fill), Packed(c.fill));
  // A button without an outline is recognised by a stroke width of 0, so the stroke colour is not
  // looked at in that case.
  if (c.stroke < 0) {
    EXPECT_EQ(face.args.StrokeWidth, 0);
  } else {
    EXPECT_EQ(Packed(face.args.Stroke), Packed(c.stroke));
    EXPECT_FLOAT_EQ(face.args.StrokeWidth, 1);
  }
  EXPECT_EQ(face.args.State, c.state);
  EXPECT_EQ(face.args.Elevation, c.elevation);
  EXPECT_FLOAT_EQ(face.args.Radius, 6);
  ASSERT_EQ(TextColours().size(), 1u);
  EXPECT_EQ(TextColours()[0], Packed(c.text));
  // The label starts at the top of the content box, moved down by the look's shift. Of these rows
  // only the pressed retro button has one, of 1 unit.
  const Rect content = button->ContentBounds();
  bool found = false;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Text) {
      EXPECT_FLOAT_EQ(r.geometry[1], content.y + c.content_shift);
      found = true;
    }
  EXPECT_TRUE(found);
  // The overlay has to be the last call, so that it covers the rest of a disabled button. An
  // enabled button must not end with one.
  const bool effect = !c.enabled;
  EXPECT_EQ(painter->calls.back().kind == ChromeElement::DisabledOverlay, effect);
}

// Raised faces are drawn as cards with elevation 1, pressed and toggled ones as flat buttons with
// elevation 0; a disabled button stays a card but loses its elevation. A pressed button appears
// under each of the three looks, which shows what each look changes: the fill, the label's colour
// or its position.
INSTANTIATE_TEST_SUITE_P(
    Looks, ButtonFills,
    ::testing::Values(
        FillCase{"default idle", Look::Default, false, false, true, ChromeElement::Card, 16, 144, 0, 1, 272, 0},
        FillCase{"default pressed", Look::Default, false, true, true, ChromeElement::Button, 80, 144, kChromePressed, 0, 304, 0},
        FillCase{"default primary", Look::Default, true, false, true, ChromeElement::Card, 208, -1, kChromeDefault, 1, 288, 0},
        FillCase{"default primary pressed", Look::Default, true, true, true, ChromeElement::Button, 240, -1, kChromeDefault | kChromePressed, 0, 272, 0},
        FillCase{"default destructive primary", Look::Default, true, false, true, ChromeElement::Card, 480, -1, kChromeDefault, 1, 288, 0, true},
        FillCase{"default toggled on", Look::Default, false, false, true, ChromeElement::Button, 80, 144, kChromeSelected, 0, 304, 0, false, true},
        FillCase{"default disabled", Look::Default, false, false, false, ChromeElement::Card, 112, 176, kChromeDisabled, 0, 368, 0},
        FillCase{"retro idle", Look::Retro, true, false, true, ChromeElement::Card, 0, 144, kChromeDefault, 1, 272, 0},
        FillCase{"retro pressed", Look::Retro, false, true, true, ChromeElement::Button, 0, 144, kChromePressed, 0, 272, 1},
        FillCase{"inverting pressed", Look::Inverting, false, true, true, ChromeElement::Button, 208, 144, kChromePressed, 0, 288, 0}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in these names, so the blanks are
      // replaced. The names must also stay different from each other.
      std::string name = info.param.name;
      for (char& ch : name)
        if (ch == ' ') ch = '_';
      return name;
    });

TEST_F(ButtonPaintTest, HoverTweensTheFillAndStopsWithMotionOff) {
  testing::RecordingChromePainter painter;
  auto button = std::make_shared<Button>(L"Go");
  button->Arrange({0, 0, 100, 30});
  button->SetHovered(true);
  EXPECT_TRUE(button->Hover.animating);
  EXPECT_TRUE(button->IsRegistered());
  // The test calls Tick itself, so the progress depends on the seconds passed in and not on a
  // clock. After 0.045 s the tween is still under way, and a true result asks for more ticks.
  EXPECT_TRUE(button->Tick(0.045));
  const float h = button->Hover.current;
  EXPECT_GT(h, 0);
  EXPECT_LT(h, 1);
  button->OnPaintBackground(renderer_);
  // The colour is worked out from the tween's own progress, so the check holds whatever easing
  // curve is used.
  EXPECT_EQ(Packed(painter.calls[0].args.Fill), Packed(MixColor(ThemeColorNumber(16), ThemeColorNumber(64), h)));
  EXPECT_EQ(painter.calls[0].args.State, kChromeHot);
  // The second step goes past the end of the tween, and false says that no more ticks are needed.
  EXPECT_FALSE(button->Tick(0.1));
  // With Tick called by hand, nothing else takes the button off the list here, and the check
  // further down expects it to be off.
  button->Unregister();

  // With motion off the hover value must jump to its end at once. Starting a tween would register
  // the button for ticks it has no use for.
  SetMotionMode(Motion::Off);
  button->SetHovered(false);
  EXPECT_FALSE(button->Hover.animating);
  EXPECT_FALSE(button->IsRegistered());
  EXPECT_FLOAT_EQ(button->Hover.current, 0);
}

TEST_F(ButtonPaintTest, PressOutAndBackInActivatesOnceAndOtherButtonsAreRefused) {
  auto button = std::make_shared<Button>(L"Go");
  button->Arrange({0, 0, 100, 30});
  int clicks = 0;
  button->ClickCallback = [&] { ++clicks; };
  // The third argument is the pointer button. Anything but the main one is refused before the
  // press state is touched.
  EXPECT_FALSE(button->OnPointerDown(At(5, 5, 2)));
  EXPECT_FALSE(button->PointerPressed);
  EXPECT_TRUE(button->OnPointerDown(At(5, 5)));
  // The pointer is outside, but the press goes on and still takes the moves. Only PressedInside
  // changes, and its value at the release decides whether there is a click.
  EXPECT_TRUE(button->OnPointerMove(At(150, 5)));
  EXPECT_FALSE(button->PressedInside);
  // Half a unit inside the right and bottom edges, so the press counts as inside again and the
  // release makes one click.
  EXPECT_TRUE(button->OnPointerMove(At(99.5f, 29.5f)));
  EXPECT_TRUE(button->PressedInside);
  EXPECT_TRUE(button->OnPointerUp(At(99.5f, 29.5f)));
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->IsPressed());

  button->OnPointerDown(At(5, 5));
  button->OnPointerMove(At(100, 5));  // the right edge is outside
  button->OnPointerUp(At(100, 5));
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(button->OnPointerUp(At(5, 5)));  // a release without a press
  EXPECT_EQ(clicks, 1);
  button->OnPointerDown(At(5, 5));
  EXPECT_FALSE(button->OnPointerUp(At(5, 5, 2)));  // another button's release leaves the press
  EXPECT_TRUE(button->PointerPressed);
  button->OnPointerUp(At(5, 5));
  EXPECT_EQ(clicks, 2);
  // The press has already ended with the second click, so there is nothing to cancel and the event
  // is not taken.
  EXPECT_FALSE(button->OnPointerCancel(At(0, 0)));

  // Enter and Space both activate as the key goes down, and holding Ctrl does not prevent it. With
  // the letter refused, the count goes from 2 to 4.
  EXPECT_TRUE(button->OnKeyDown(Key(13)));
  EXPECT_TRUE(button->OnKeyDown(Key(32, kModCtrl)));
  EXPECT_FALSE(button->OnKeyDown(Key(65)));
  EXPECT_EQ(clicks, 4);
}

// The stock themes draw text on a selection in the text colour; a theme
// that tells them apart shows which one a pressed label takes.
TEST_F(ButtonPaintTest, APressedLabelTakesTheTextOnSelectionColour) {
  // Only a copy of the current theme is changed, so all the other colours stay as they were.
  Theme theme = CurrentTheme();
  theme.TextOnSelection = {1, 0, 0, 1};
  SetTheme(theme);
  testing::RecordingChromePainter painter;
  Button button(L"Go");
  button.Arrange({0, 0, 100, 30});
  button.OnPointerDown(At(5, 5));
  button.OnPaint(renderer_);
  // The packed form has alpha in the top byte, then red, green and blue, so opaque red is
  // 0xFFFF0000.
  EXPECT_EQ(TextColours(), std::vector<std::uint32_t>{0xFFFF0000u});
}

// A label wider than the button first gives up padding, down to 4 DIPs a
// side, and is then trimmed.
TEST_F(ButtonPaintTest, AWideLabelTakesThePaddingDownToFourDips) {
  Button button(L"A label much too wide for its button");
  button.Arrange({0, 0, 100, 30});
  // Makes sure the case means something: with normal padding the content is narrower than 92, so a
  // text 100 - 2 × 4 = 92 wide can only come from padding that was given up.
  ASSERT_LT(button.ContentBounds().width, 92);
  button.OnPaint(renderer_);
  bool found = false;
  for (const auto& r : recorder_.Records())
    if (r.kind == render::PrimitiveKind::Text) {
      EXPECT_FLOAT_EQ(r.geometry[0], 4);
      EXPECT_FLOAT_EQ(r.geometry[2], 92);
      found = true;
    }
  EXPECT_TRUE(found);
}

// Without keyboard focus cues the ring shows only when forced, and never on
// a disabled button; it lies 1 DIP inside the face.
TEST_F(ButtonPaintTest, AForcedFocusRingShowsOnAnEnabledButton) {
  struct Case {
    bool forced, enabled, ring;
  };
  // The last row shows that being disabled wins over a forced ring.
  const Case cases[] = {{false, true, false}, {true, true, true}, {true, false, false}};
  for (const Case& c : cases) {
    // A new painter for each case starts with no calls, so a ring from an earlier case is not
    // counted again.
    testing::RecordingChromePainter painter;
    Button button(L"Go");
    button.FocusRingForced = c.forced;
    button.SetEnabled(c.enabled);
    button.Arrange({10, 20, 100, 30});
    button.OnPaintBackground(renderer_);
    std::vector<ChromeElementArgs> rings;
    for (const auto& call : painter.calls)
      if (call.kind == ChromeElement::FocusRing) rings.push_back(call.args);
    ASSERT_EQ(rings.size(), c.ring ? 1u : 0u) << c.forced << c.enabled;
    if (c.ring) {
      // One unit in from each side: 10, 20, 100, 30 becomes 11, 21, 98, 28.
      testing::ExpectRect(rings[0].Bounds, {11, 21, 98, 28});
      EXPECT_EQ(rings[0].State, kChromeFocused);
    }
  }
}

// Alone, the icon is centred; with a label, it leads the content and the
// label is centred in what is left after the icon and its gap.
TEST_F(ButtonPaintTest, TheIconIsCentredAloneAndLeadsALabel) {
  static const char kIcon[] = "<svg viewBox='0 0 24 24'><path d='M0 0L24 24'/></svg>";
  Button alone(L"");
  alone.Icon = kIcon;
  alone.Arrange({10, 20, 100, 30});
  alone.OnPaint(renderer_);
  // A single record means that an empty label paints no text at all, not even an empty run.
  ASSERT_EQ(recorder_.Records().size(), 1u);
  const auto& r = recorder_.RecordAt(0);
  EXPECT_EQ(r.kind, render::PrimitiveKind::Icon);
  // The icon is 16 units square, so it starts at 10 + 42 = 52 across and 20 + 7 = 27 down.
  EXPECT_FLOAT_EQ(r.geometry[0], 10 + (100 - 16) / 2.0f);
  EXPECT_FLOAT_EQ(r.geometry[1], 20 + (30 - 16) / 2.0f);
  EXPECT_FLOAT_EQ(r.geometry[2], 16);

  recorder_.ClearForReuse();
  Button labelled(L"Go");
  labelled.Icon = kIcon;
  labelled.Arrange({0, 0, 200, 30});
  labelled.OnPaint(renderer_);
  const Rect content = labelled.ContentBounds();
  // These flags make sure that both records were found; without them the loop would pass when
  // nothing had been painted.
  bool icon = false, label = false;
  for (const auto& record : recorder_.Records()) {
    if (record.kind == render::PrimitiveKind::Icon) {
      icon = true;
      EXPECT_FLOAT_EQ(record.geometry[0], content.x);
    }
    if (record.kind == render::PrimitiveKind::Text) {
      label = true;
      // The label starts 16 + 6 = 22 units into the content, after the icon and the gap, and its
      // box is narrower by the same 22.
      EXPECT_FLOAT_EQ(record.geometry[0], content.x + 16 + 6);
      EXPECT_FLOAT_EQ(record.geometry[2], content.width - 16 - 6);
      // The record's aux value is the index of its text run, and the run keeps the alignment in
      // bits 3 and 4 of its flags. Centring is left to the text run, so the box itself spans all
      // the remaining width.
      EXPECT_EQ(static_cast<std::int32_t>((recorder_.TextRuns()[record.aux].flags >> 3) & 3), kTextAlignCentre);
    }
  }
  EXPECT_TRUE(icon && label);
}

TEST_F(ButtonPaintTest, MeasuresTheBoldLabelAndTheIcon) {
  // The label is measured with the same bold weight and size that the button is expected to use; a
  // regular weight would give a different width. The huge maximum keeps the text on one line.
  const float text =
      MeasureText(L"Save", 13, FontBold::Yes, 1000000, 0, TextTranslation::Translate, FontItalic::No).width;
  // With a width of 0 the sums below would hold even if the label were left out of the measure.
  ASSERT_GT(text, 0);
  Button plain(L"Save");
  const Size s = plain.Measure({0, 1e9f, 0, 1e9f});
  EXPECT_FLOAT_EQ(s.width, text + 12 + 12 + 8);
  EXPECT_FLOAT_EQ(s.height, 30);
  static const char kIcon[] = "<svg viewBox='0 0 24 24'/>";
  Button with_icon(L"Save");
  with_icon.Icon = kIcon;
  // The icon adds its own 16 and the gap of 6, so 22 in all.
  EXPECT_NEAR(with_icon.Measure({0, 1e9f, 0, 1e9f}).width, s.width + 16 + 6, 0.01f);
  IconButton square(L"", 22);
  EXPECT_FLOAT_EQ(square.Measure({0, 1e9f, 0, 1e9f}).width, 22);
  IconButton sized(L"", 22);
  // The explicit size takes the place of the 22 given to the constructor, and it need not be
  // square.
  sized.SetExplicitSize(30, 26);
  const Size own = sized.OnMeasure({0, 1e9f, 0, 1e9f});
  EXPECT_FLOAT_EQ(own.width, 30) << "its own measure answers the explicit size";
  EXPECT_FLOAT_EQ(own.height, 26);
  Button icon_only(L"");
  icon_only.Icon = kIcon;
  // Without a label that is 32 + 16 = 48; counting the gap as well would give 54 and push the icon
  // off centre.
  EXPECT_FLOAT_EQ(icon_only.Measure({0, 1e9f, 0, 1e9f}).width, 12 + 12 + 8 + 16) << "no gap without a label";
  const float saved_scale = UiScale();
  // An icon button's side follows the scale, 22 × 2 = 44. The scale is shared, so the old value is
  // put back straight after the check.
  SetUiScale(2);
  IconButton scaled(L"", 22);
  EXPECT_FLOAT_EQ(scaled.Measure({0, 1e9f, 0, 1e9f}).width, 44);
  SetUiScale(saved_scale);
  with_icon.SetText(L"Save");
  EXPECT_EQ(with_icon.DirtyFlags() & kDirtyMeasure, kDirtyMeasure) << "the same text still re-measures";
}

}  // namespace
}  // namespace vx::ui
