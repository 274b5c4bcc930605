// Painting and pointer input of the text controls: the text box's frame per
// state, its three overflow modes and a click on the elided middle, its
// caret scrolling and clear button; the text area's caret blink and the
// lines it paints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "tests/toolkit/element/frame_counting_window.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_box.h"
#include "toolkit/foundation/theme/high_contrast.h"
#include "toolkit/foundation/theme/motion_setting.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {

using testing::At;

class TextPaintTest : public testing::ControlsTest {
 protected:
  // Each recorded text run with the x of its box.
  std::vector<std::pair<std::wstring, float>> DrawnTexts() const {
    std::vector<std::pair<std::wstring, float>> out;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Text)
        out.emplace_back(std::wstring(recorder_.TextSpan(recorder_.TextRuns()[r.aux])), r.geometry[0]);
    return out;
  }
  // The drawn texts and their x, in order.
  void ExpectDrawn(const std::vector<std::pair<std::wstring, float>>& expected) const {
    const auto drawn = DrawnTexts();
    ASSERT_EQ(drawn.size(), expected.size());
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_EQ(drawn[i].first, expected[i].first);
      EXPECT_NEAR(drawn[i].second, expected[i].second, 1e-3);
    }
  }
  void Paint(Element& element) {
    recorder_.ClearForReuse();
    element.OnPaintBackground(renderer_);
    element.OnPaint(renderer_);
  }
  static float Units(float n) { return n * 13 * 0.6f; }
  // How many primitives of that kind and colour were recorded.
  int CountRecords(render::PrimitiveKind kind, std::uint32_t colour) const {
    int count = 0;
    for (const auto& r : recorder_.Records())
      if (r.kind == kind && r.color == colour) ++count;
    return count;
  }
  struct ControlState {
    bool enabled;
    bool read_only;
    bool focused;
  };
  // Paints the control in that state and checks the frame it asks the
  // chrome painter for first; that frame.
  template <typename Control>
  ChromeElementArgs ExpectFrame(Control& control, ControlState state, const Color& fill, const Color& stroke,
                                std::uint16_t flags, int elevation) {
    testing::RecordingChromePainter painter;
    control.SetEnabled(state.enabled);
    control.SetReadOnly(state.read_only);
    control.SetFocused(state.focused);
    Paint(control);
    if (painter.calls.empty()) {
      ADD_FAILURE() << "no frame painted";
      return {};
    }
    const ChromeElementArgs& frame = painter.calls[0].args;
    EXPECT_EQ(painter.calls[0].kind, ChromeElement::Field);
    EXPECT_EQ(Packed(frame.Fill), Packed(fill));
    EXPECT_EQ(Packed(frame.Stroke), Packed(stroke));
    EXPECT_EQ(frame.State, flags);
    EXPECT_EQ(frame.Elevation, elevation);
    return frame;
  }

  std::uint64_t now_ = 0;
};

struct FrameCase {
  const char* name;
  bool enabled;
  bool read_only;
  bool focused;
  int fill;
  int stroke;
  std::uint16_t state;
  float stroke_width;
  int elevation;
  bool hovered = false;
};

class TextBoxFrames : public TextPaintTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(TextBoxFrames, FrameFollowsTheState) {
  const FrameCase& c = GetParam();
  auto box = std::make_shared<TextBox>();
  box->SetHovered(c.hovered);
  box->SetBorderEffect(1);
  box->Arrange({0, 0, 200, 32});
  const ChromeElementArgs frame = ExpectFrame(*box, {c.enabled, c.read_only, c.focused}, ThemeColorNumber(c.fill),
                                              ThemeColorNumber(c.stroke), c.state, c.elevation);
  EXPECT_FLOAT_EQ(frame.StrokeWidth, c.stroke_width);
  EXPECT_FLOAT_EQ(frame.Radius, 6);
  // What the box reports as its own background is the field colour in every state.
  EXPECT_EQ(Packed(box->ResolvedBackground()), Packed(96));
  // The glowing border is stroked in the accent around an enabled box only.
  EXPECT_EQ(CountRecords(render::PrimitiveKind::RoundedRect, Packed(CurrentTheme().Accent)), c.enabled ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, TextBoxFrames,
                         ::testing::Values(FrameCase{"Disabled", false, false, false, 112, 176, 8, 1, 0},
                                           FrameCase{"ReadOnly", true, true, false, 128, 192, 0, 1, 0},
                                           FrameCase{"Editable", true, false, false, 96, 144, 0, 1, 1},
                                           FrameCase{"Focused", true, false, true, 96, 160, 4, 1.5f, 1},
                                           FrameCase{"Hovered", true, false, false, 96, 352, 1, 1, 1, true},
                                           FrameCase{"HoveredFocused", true, false, true, 96, 160, 5, 1.5f, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// 26 units, far wider than the box's 98-wide text rectangle.
const std::wstring kAlphabet = L"abcdefghijklmnopqrstuvwxyz";

class TextBoxOverflowTest : public TextPaintTest {
 protected:
  void SetUp() override {
    TextPaintTest::SetUp();
    box_ = std::make_shared<TextBox>();
    box_->SetClearButton(false);
    box_->SetText(kAlphabet);
    box_->Arrange({0, 0, 120, 32});
  }
  std::shared_ptr<TextBox> box_;
};

TEST_F(TextBoxOverflowTest, EachModeShowsTheTextItsWay) {
  testing::RecordingChromePainter painter;
  const Rect r = box_->TextRect();
  ASSERT_FLOAT_EQ(r.width, 98);
  const float full = Units(26);
  const float ellipsis = Units(3) + 2;

  box_->SetOverflowMode(TextElideMode::Clip);
  Paint(*box_);
  ExpectDrawn({{kAlphabet, r.x}});

  box_->SetOverflowMode(TextElideMode::ShowEnd);
  Paint(*box_);
  const float scroll = full - (r.width - ellipsis) + 4;
  EXPECT_NEAR(box_->HorizontalScroll(), scroll, 1e-3);
  ExpectDrawn({{kAlphabet, r.x - scroll}, {L"...", r.x}});
  // The ellipsis covers the text in the field's colour of the state.
  struct State {
    bool enabled, read_only;
    int field;
  };
  for (const State& s : {State{true, false, 96}, State{true, true, 128}, State{false, true, 112}}) {
    box_->SetEnabled(s.enabled);
    box_->SetReadOnly(s.read_only);
    Paint(*box_);
    const std::uint32_t field = Packed(s.field);
    ASSERT_NE(Packed(128), Packed(96));
    ASSERT_NE(Packed(112), Packed(128));
    int covers = 0;
    for (const auto& rec : recorder_.Records())
      if (rec.kind == render::PrimitiveKind::Rect && rec.color == field && std::fabs(rec.geometry[0] - r.x) < 1e-3 &&
          std::fabs(rec.geometry[2] - ellipsis) < 1e-3)
        ++covers;
    EXPECT_EQ(covers, 1) << s.enabled << s.read_only;
  }
  box_->SetEnabled(true);
  box_->SetReadOnly(false);

  box_->SetOverflowMode(TextElideMode::Middle);
  Paint(*box_);
  // Nine of the units fit beside "..." in 94 DIPs: five before, four after.
  ExpectDrawn({{L"abcde...wxyz", r.x}});
  EXPECT_EQ(box_->Elided().prefix_length, 5u);
  EXPECT_EQ(box_->Elided().suffix_length, 4u);
  EXPECT_TRUE(box_->Overflowed());
  EXPECT_EQ(box_->HelpText({}), kAlphabet);
  // The elision leaves the 4-DIP margin free: in a rectangle 13 units and
  // 2 DIPs wide, 12 units are shown. An elided text shows no selection.
  box_->Arrange({0, 0, 120 + Units(13) + 2 - r.width, 32});
  box_->SetSelection(0, 3);
  painter.calls.clear();
  Paint(*box_);
  ExpectDrawn({{L"abcde...wxyz", box_->TextRect().x}});
  for (const auto& call : painter.calls) EXPECT_NE(call.kind, ChromeElement::EditArea);
}

TEST_F(TextBoxOverflowTest, AClickOnTheElidedTextFindsTheRightUnit) {
  box_->SetOverflowMode(TextElideMode::Middle);
  Paint(*box_);
  const Rect r = box_->TextRect();
  struct Case {
    float units;  // from the left of the elided string
    std::size_t caret;
  };
  // The ellipsis spans units 5 to 8: its right half belongs to the kept end.
  const Case cases[] = {{2, 2}, {5, 5}, {6, 5}, {7, 22}, {8 + 2, 24}, {12, 26}};
  for (const Case& c : cases) {
    box_->SetFocused(false);
    Paint(*box_);
    EXPECT_TRUE(box_->OnPointerDown(At(r.x + Units(c.units), 16)));
    EXPECT_EQ(box_->Caret(), c.caret) << c.units;
    box_->OnPointerUp(At(r.x + Units(c.units), 16));
  }
  // A box already focused hit-tests its whole text.
  box_->SetFocused(true);
  EXPECT_TRUE(box_->OnPointerDown(At(r.x + Units(10), 16)));
  EXPECT_EQ(box_->Caret(), 10u);
  box_->OnPointerUp(At(r.x + Units(10), 16));
  // So does one whose elision was turned off since it was painted.
  box_->SetFocused(false);
  Paint(*box_);
  box_->SetOverflowMode(TextElideMode::Clip);
  EXPECT_TRUE(box_->OnPointerDown(At(r.x + Units(10), 16)));
  EXPECT_EQ(box_->Caret(), 10u);
}

TEST_F(TextBoxOverflowTest, AFocusedBoxKeepsTheCaretFourDipsInside) {
  testing::RecordingChromePainter painter;
  box_->SetFocused(true);
  box_->MoveCaret(26, TextBox::Extend::No);
  Paint(*box_);
  const Rect r = box_->TextRect();
  EXPECT_NEAR(box_->HorizontalScroll(), Units(26) - r.width + 4, 1e-3);
  ASSERT_FALSE(painter.calls.empty());
  EXPECT_EQ(painter.calls.back().kind, ChromeElement::Caret);
  EXPECT_NEAR(painter.calls.back().args.Bounds.x, r.x + r.width - 4, 1e-3);
  // A caret left of the view scrolls back to 4 DIPs inside the left edge;
  // Home scrolls back to the start.
  box_->MoveCaret(10, TextBox::Extend::No);
  Paint(*box_);
  EXPECT_NEAR(box_->HorizontalScroll(), Units(10) - 4, 1e-3);
  box_->MoveCaret(0, TextBox::Extend::No);
  Paint(*box_);
  EXPECT_FLOAT_EQ(box_->HorizontalScroll(), 0);
  // A new alignment starts from an unscrolled text.
  box_->MoveCaret(26, TextBox::Extend::No);
  Paint(*box_);
  ASSERT_GT(box_->HorizontalScroll(), 0);
  box_->SetTextAlignment(1);
  EXPECT_FLOAT_EQ(box_->HorizontalScroll(), 0);
  // So does a box whose text was deleted.
  box_->SetTextAlignment(0);
  box_->MoveCaret(26, TextBox::Extend::No);
  Paint(*box_);
  ASSERT_GT(box_->HorizontalScroll(), 0);
  box_->SetSelection(0, 26);
  ASSERT_TRUE(box_->DeleteSelection());
  Paint(*box_);
  EXPECT_FLOAT_EQ(box_->HorizontalScroll(), 0);
}

// The glowing border moves, and so asks for the next frame, only while
// motion is on and high contrast off.
TEST_F(TextPaintTest, AGlowingBorderAsksForFramesOnlyWhileItMoves) {
  testing::RecordingChromePainter painter;
  testing::FrameCountingWindow window;
  auto box = std::make_shared<TextBox>();
  box->SetBorderEffect(1);
  box->Arrange({0, 0, 200, 32});
  box->AttachToWindow(&window);
  Paint(*box);
  EXPECT_EQ(window.frames, 1);
  detail::SystemAppearance desktop;
  desktop.high_contrast = true;
  detail::SetSystemAppearanceForTesting(desktop);
  RefreshSystemAccessibility();
  ASSERT_TRUE(IsHighContrast());
  Paint(*box);
  desktop.high_contrast = false;
  detail::SetSystemAppearanceForTesting(desktop);
  RefreshSystemAccessibility();
  detail::ClearSystemAppearanceForTesting();
  EXPECT_EQ(window.frames, 1);
  // Nor with motion turned off.
  const Motion saved_motion = MotionMode();
  SetMotionMode(Motion::Off);
  Paint(*box);
  SetMotionMode(saved_motion);
  EXPECT_EQ(window.frames, 1);
  box->SetBorderEffect(0);
  Paint(*box);
  EXPECT_EQ(window.frames, 1) << "no glow, no frames";
  box->AttachToWindow(nullptr);
}

// The leading icon is tinted secondary when focused, muted when merely
// enabled and disabled otherwise.
TEST_F(TextPaintTest, TheLeadingIconIsTintedByTheBoxState) {
  auto box = std::make_shared<TextBox>();
  box->SetLeadingIcon("<svg viewBox='0 0 24 24'><path d='M0 0L24 24'/></svg>");
  box->Arrange({0, 0, 200, 32});
  struct Case {
    bool enabled;
    bool focused;
    int tint;
  };
  for (const Case& c : {Case{true, true, 320}, Case{true, false, 352}, Case{false, false, 368}}) {
    box->SetEnabled(c.enabled);
    box->SetFocused(c.focused);
    Paint(*box);
    EXPECT_EQ(CountRecords(render::PrimitiveKind::Icon, Packed(c.tint)), 1) << c.tint;
  }
}

TEST_F(TextPaintTest, TheClearButtonClearsOnlyOnARelease) {
  testing::RecordingChromePainter painter;
  auto box = std::make_shared<TextBox>();
  std::vector<std::wstring> changes;
  box->onTextChanged = [&](const std::wstring& text) { changes.push_back(text); };
  box->SetText(L"abc");
  box->Arrange({0, 0, 200, 32});
  const Rect button = box->ClearButtonRect();
  ASSERT_GT(button.width, 0);
  const Point inside{button.x + button.width / 2, button.y + button.height / 2};
  EXPECT_EQ(box->CursorAt(inside, 0), kCursorHand);
  // Hovered, the button is shaded 2 DIPs around its glyph, which takes the
  // text colour.
  box->OnPointerMove(At(inside.x, inside.y));
  Paint(*box);
  const Rect glyph = box->ClearGlyphRect();
  int hover_shades = 0;
  for (const auto& r : recorder_.Records()) {
    if (r.kind != render::PrimitiveKind::RoundedRect || r.color != Packed(64)) continue;
    ++hover_shades;
    EXPECT_FLOAT_EQ(r.geometry[0], glyph.x - 2);
    EXPECT_FLOAT_EQ(r.geometry[2], glyph.width + 4);
  }
  EXPECT_EQ(hover_shades, 1);
  EXPECT_EQ(CountRecords(render::PrimitiveKind::Icon, Packed(272)), 1);
  // Leaving the box ends the hover.
  EXPECT_FALSE(box->OnPointerLeave(At(inside.x, inside.y)));
  Paint(*box);
  EXPECT_EQ(CountRecords(render::PrimitiveKind::RoundedRect, Packed(64)), 0);
  EXPECT_EQ(CountRecords(render::PrimitiveKind::Icon, Packed(272)), 0);
  // The held button is shaded only while the pointer stays on it.
  auto pressed_shades = [&] {
    Paint(*box);
    return CountRecords(render::PrimitiveKind::RoundedRect, Packed(80));
  };
  EXPECT_TRUE(box->OnPointerDown(At(inside.x, inside.y)));
  EXPECT_EQ(pressed_shades(), 1);
  EXPECT_TRUE(box->OnPointerMove(At(5, 5)));
  EXPECT_EQ(pressed_shades(), 0);
  EXPECT_TRUE(box->OnPointerUp(At(5, 5)));
  EXPECT_EQ(box->CommittedText(), L"abc");
  EXPECT_TRUE(box->OnPointerDown(At(inside.x, inside.y)));
  EXPECT_TRUE(box->OnPointerUp(At(inside.x, inside.y)));
  EXPECT_EQ(box->CommittedText(), L"");
  EXPECT_EQ(changes, (std::vector<std::wstring>{L"abc", L""}));
  EXPECT_TRUE(box->Undo());
  EXPECT_EQ(box->CommittedText(), L"abc");
  // A press is forgotten once the box turns read-only, even when it is
  // editable again by the release.
  EXPECT_TRUE(box->OnPointerDown(At(inside.x, inside.y)));
  box->SetReadOnly(true);
  box->SetReadOnly(false);
  box->OnPointerUp(At(inside.x, inside.y));
  EXPECT_EQ(box->CommittedText(), L"abc");
}

// A focused box paints its selection at 55% of the muted accent, draws the
// text and then the selected part again in the selection's text colour, and
// puts the caret on its line; a composition is underlined from its start,
// its target clause highlighted and the caret put after the clause. A
// read-only box or a hidden caret paints no caret.
TEST_F(TextPaintTest, TheBoxPaintsSelectionCaretAndComposition) {
  testing::RecordingChromePainter painter;
  // Selected text has a colour of its own here.
  Theme theme = BaseTheme();
  theme.TextOnSelection = {0.9f, 0.1f, 0.1f, 1};
  SetTheme(theme);
  ASSERT_NE(Packed(304), Packed(272));
  auto box = std::make_shared<TextBox>();
  box->SetClearButton(false);
  box->SetText(L"abcdef");
  box->SetFocused(true);
  box->SetSelection(1, 3);
  box->Arrange({0, 0, 200, 40});
  const Rect r = box->TextRect();
  auto calls_of = [&](ChromeElement kind) {
    std::vector<ChromeElementArgs> out;
    for (const auto& call : painter.calls)
      if (call.kind == kind) out.push_back(call.args);
    return out;
  };
  Paint(*box);
  auto marks = calls_of(ChromeElement::EditArea);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_NEAR(marks[0].Bounds.x, r.x + Units(1), 1e-3);
  EXPECT_NEAR(marks[0].Bounds.width, Units(2), 1e-3);
  EXPECT_EQ(Packed(marks[0].Fill), Packed(WithAlpha(ThemeColorNumber(256), 0.55f)));
  auto carets = calls_of(ChromeElement::Caret);
  ASSERT_EQ(carets.size(), 1u);
  const Rect caret = carets[0].Bounds;
  EXPECT_NEAR(caret.x, r.x + Units(3), 1e-3);
  EXPECT_NEAR(caret.y, r.y + (r.height - caret.height) / 2, 1e-3);
  ExpectDrawn({{L"abcdef", r.x}, {L"abcdef", r.x}});
  EXPECT_EQ(TextColours(), (std::vector<std::uint32_t>{Packed(272), Packed(304)}));
  // A text that fits is drawn in a box as wide as the text rectangle.
  for (const auto& rec : recorder_.Records())
    if (rec.kind == render::PrimitiveKind::Text) {
      EXPECT_NEAR(rec.geometry[2], r.width, 1e-3);
    }

  box->SetSelection(2, 2);
  box->SetComposition(L"XY", 1, 1);
  painter.calls.clear();
  Paint(*box);
  bool underlined = false;
  for (const auto& rec : recorder_.Records())
    underlined = underlined || (rec.kind == render::PrimitiveKind::Rect && rec.color == Packed(208) &&
                                std::fabs(rec.geometry[0] - (r.x + Units(2))) < 1e-3 &&
                                std::fabs(rec.geometry[2] - Units(2)) < 1e-3 &&
                                std::fabs(rec.geometry[1] - (caret.y + caret.height - 2)) < 1e-3);
  EXPECT_TRUE(underlined);
  marks = calls_of(ChromeElement::EditArea);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_NEAR(marks[0].Bounds.x, r.x + Units(3), 1e-3);
  EXPECT_NEAR(marks[0].Bounds.width, Units(1), 1e-3);
  carets = calls_of(ChromeElement::Caret);
  ASSERT_EQ(carets.size(), 1u);
  EXPECT_NEAR(carets[0].Bounds.x, r.x + Units(4), 1e-3);
  // A selection under a composition is not marked: the composition stands for
  // it, its clause the one mark.
  box->ClearComposition();
  box->SetSelection(1, 3);
  box->SetComposition(L"XY", 1, 1);
  painter.calls.clear();
  Paint(*box);
  marks = calls_of(ChromeElement::EditArea);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_NEAR(marks[0].Bounds.x, r.x + Units(2), 1e-3) << "the clause, not the selection";
  EXPECT_NEAR(marks[0].Bounds.width, Units(1), 1e-3);
  box->ClearComposition();
  box->SetSelection(2, 2);

  box->SetCaretShown(false);
  painter.calls.clear();
  Paint(*box);
  EXPECT_TRUE(calls_of(ChromeElement::Caret).empty());
  box->SetCaretShown(true);
  box->SetReadOnly(true);
  painter.calls.clear();
  Paint(*box);
  EXPECT_TRUE(calls_of(ChromeElement::Caret).empty());
  EXPECT_EQ(TextColours(), std::vector<std::uint32_t>{Packed(384)});
  // No caret on a box that is disabled or has no focus.
  box->SetReadOnly(false);
  for (const bool enabled : {false, true}) {
    box->SetEnabled(enabled);
    box->SetFocused(!enabled);
    painter.calls.clear();
    Paint(*box);
    EXPECT_TRUE(calls_of(ChromeElement::Caret).empty()) << enabled;
  }
  box->SetFocused(true);
  // Disabled, read-only or not, the text takes the disabled colour.
  box->SetEnabled(false);
  for (const bool read_only : {true, false}) {
    box->SetReadOnly(read_only);
    Paint(*box);
    EXPECT_EQ(TextColours(), std::vector<std::uint32_t>{Packed(368)}) << read_only;
  }
}

TEST_F(TextPaintTest, ThePlaceholderShowsOnlyWhileTheTextIsEmpty) {
  testing::RecordingChromePainter painter;
  auto box = std::make_shared<TextBox>();
  box->SetPlaceholder(L"Search");
  box->SetFocused(true);
  box->Arrange({0, 0, 200, 32});
  Paint(*box);
  ASSERT_EQ(DrawnTexts().size(), 1u);
  EXPECT_EQ(DrawnTexts()[0].first, L"Search");
  EXPECT_EQ(TextColours(), std::vector<std::uint32_t>{Packed(352)});
  // It is translated like every text of the toolkit.
  SetLanguage(L"de");
  SetTranslateHook([](std::wstring_view core) { return std::wstring(core) + L"*"; });
  Paint(*box);
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
  ASSERT_EQ(DrawnTexts().size(), 1u);
  EXPECT_EQ(DrawnTexts()[0].first, L"Search*");
  KeyEvent typed;
  typed.character = L'q';
  box->OnChar(typed);
  Paint(*box);
  ASSERT_EQ(DrawnTexts().size(), 1u);
  EXPECT_EQ(DrawnTexts()[0].first, L"q");
  // Centred: an empty box's caret stands in the middle, a short text is
  // drawn in the middle of the text rectangle.
  box->SetTextAlignment(1);
  box->SetText(L"ab");
  Paint(*box);
  Rect r = box->TextRect();
  ExpectDrawn({{L"ab", r.x + (r.width - Units(2)) / 2}});
  // End-aligned in a text rectangle 19 units and 2 DIPs wide, a text that
  // fits ends at the right edge; 19 units, within 4 DIPs of the width, no
  // longer fit and start at the left.
  box->Arrange({0, 0, 200 - r.width + Units(19) + 2, 32});
  r = box->TextRect();
  box->SetTextAlignment(2);
  Paint(*box);
  ExpectDrawn({{L"ab", r.x + r.width - Units(2)}});
  const std::wstring wide(19, L'w');
  box->SetFocused(false);
  box->SetText(wide);
  Paint(*box);
  ExpectDrawn({{wide, r.x}});
  box->SetFocused(true);
  box->SetTextAlignment(1);
  box->SetText(L"ab");
  box->Arrange({0, 0, 200, 32});
  box->SetText(L"");
  painter.calls.clear();
  Paint(*box);
  r = box->TextRect();
  ASSERT_FALSE(painter.calls.empty());
  ASSERT_EQ(painter.calls.back().kind, ChromeElement::Caret);
  EXPECT_NEAR(painter.calls.back().args.Bounds.x, r.x + r.width / 2 + 1, 1e-3);
  // The placeholder takes the box's alignment.
  for (const std::uint32_t alignment : {1u, 2u}) {
    box->SetTextAlignment(alignment);
    Paint(*box);
    ExpectDrawn({{L"Search", r.x}});
    for (const auto& rec : recorder_.Records())
      if (rec.kind == render::PrimitiveKind::Text) {
        EXPECT_EQ(static_cast<std::uint32_t>((recorder_.TextRuns()[rec.aux].flags >> 3) & 3), alignment);
      }
  }
}

// Each line of a selection is marked from its start to its end on that
// line, four DIPs further where it runs on past the line's end; the lines
// are drawn in the text colour (the line colour provider's when it answers)
// and their selected parts again in the selection's text colour. The caret
// shows only without a selection, in the text colour, and never on a
// read-only area.
TEST_F(TextPaintTest, TheAreaPaintsSelectionsLinesAndCaret) {
  testing::RecordingChromePainter painter;
  auto area = std::make_shared<TextArea>();
  area->SetClock([this] { return now_; });
  area->SetText(L"ab\ncd", false);
  area->SetFocused(true);
  area->Arrange({0, 0, 200, 100});
  const Rect content = area->ContentBounds();
  const float band_y = area->TextViewportRect().y;
  const Color green{0, 1, 0, 1};
  area->lineColor = [&](std::wstring_view line) { return line == L"cd" ? std::optional<Color>(green) : std::nullopt; };
  area->Select(1, 4);
  Paint(*area);
  std::vector<Rect> marks;
  bool caret = false;
  for (const auto& call : painter.calls) {
    if (call.kind == ChromeElement::EditArea) {
      marks.push_back(call.args.Bounds);
      EXPECT_EQ(Packed(call.args.Fill), Packed(80));
    }
    caret = caret || call.kind == ChromeElement::Caret;
  }
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_NEAR(marks[0].x, content.x + Units(1), 1e-3);
  EXPECT_NEAR(marks[0].width, Units(1) + 4, 1e-3);
  EXPECT_NEAR(marks[0].y, band_y + area->CaretPoint(0).y, 1e-3);
  EXPECT_NEAR(marks[1].x, content.x, 1e-3);
  EXPECT_NEAR(marks[1].width, Units(1), 1e-3);
  EXPECT_FALSE(caret);
  ExpectDrawn({{L"ab", content.x}, {L"ab", content.x}, {L"cd", content.x}, {L"cd", content.x}});
  EXPECT_EQ(TextColours(), (std::vector<std::uint32_t>{Packed(272), Packed(304), Packed(green), Packed(304)}));
  // Each line is drawn in a box 8 DIPs wider than its text.
  for (const auto& rec : recorder_.Records()) {
    if (rec.kind == render::PrimitiveKind::Text) {
      EXPECT_NEAR(rec.geometry[2], Units(2) + 8, 1e-3);
    }
  }
  // A selection that ends where the next line starts marks only its own line;
  // one within the second line leaves the first unmarked.
  for (const auto& [from, to] : {std::pair<std::size_t, std::size_t>{0, 3}, {4, 5}}) {
    area->Select(from, to);
    painter.calls.clear();
    Paint(*area);
    int line_marks = 0;
    for (const auto& call : painter.calls) line_marks += call.kind == ChromeElement::EditArea ? 1 : 0;
    EXPECT_EQ(line_marks, 1) << from << ".." << to;
  }

  area->Select(4, 4);
  painter.calls.clear();
  Paint(*area);
  ASSERT_FALSE(painter.calls.empty());
  const auto& last = painter.calls.back();
  ASSERT_EQ(last.kind, ChromeElement::Caret);
  EXPECT_NEAR(last.args.Bounds.x, content.x + Units(1), 1e-3);
  EXPECT_NEAR(last.args.Bounds.y, band_y + area->CaretPoint(4).y, 1e-3);
  EXPECT_EQ(Packed(last.args.Fill), Packed(272));
  area->SetReadOnly(true);
  painter.calls.clear();
  Paint(*area);
  for (const auto& call : painter.calls) EXPECT_NE(call.kind, ChromeElement::Caret);
  EXPECT_EQ(TextColours().front(), Packed(384));
  // A custom text colour replaces the state's; a disabled area's text is
  // disabled whatever was set.
  const Color blue{0, 0, 1, 1};
  area->SetCustomTextColor(blue);
  Paint(*area);
  EXPECT_EQ(TextColours().front(), Packed(blue));
  area->SetEnabled(false);
  Paint(*area);
  EXPECT_EQ(TextColours().front(), Packed(368));

  // An empty editable area without a placeholder shows its caret, only while
  // enabled and focused.
  area->SetReadOnly(false);
  area->SetEnabled(true);
  area->SetText(L"", false);
  auto has_caret = [&] {
    painter.calls.clear();
    Paint(*area);
    bool found = false;
    for (const auto& call : painter.calls) found = found || call.kind == ChromeElement::Caret;
    return found;
  };
  EXPECT_TRUE(has_caret());
  area->SetFocused(false);
  EXPECT_FALSE(has_caret()) << "unfocused";
  area->SetFocused(true);
  area->SetEnabled(false);
  EXPECT_FALSE(has_caret()) << "disabled";
}

// The area's frame in each state; a transparent area has neither fill nor
// elevation.
TEST_F(TextPaintTest, TheAreaFrameFollowsTheState) {
  struct Case {
    bool enabled;
    bool read_only;
    bool focused;
    bool transparent;
    Color fill;
    int stroke;
    std::uint16_t state;
    int elevation;
  };
  const Case cases[] = {
      {false, false, false, false, ThemeColorNumber(112), 176, 8, 0},
      {true, true, false, false, ThemeColorNumber(128), 192, 0, 0},
      {true, false, false, false, ThemeColorNumber(96), 144, 0, 1},
      {true, false, true, false, ThemeColorNumber(96), 160, 4, 1},
      {true, false, false, true, Color{0, 0, 0, 0}, 144, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    auto area = std::make_shared<TextArea>();
    area->SetTransparentBackground(c.transparent);
    area->Arrange({0, 0, 200, 100});
    ExpectFrame(*area, {c.enabled, c.read_only, c.focused}, c.fill, ThemeColorNumber(c.stroke), c.state, c.elevation);
  }
}

// The area's text is drawn in the UI face, or in the monospace face once
// it is asked for.
TEST_F(TextPaintTest, TheAreaDrawsInTheUiFaceOrTheMonospaceFace) {
  testing::RecordingChromePainter painter;
  auto area = std::make_shared<TextArea>();
  area->SetText(L"ab", false);
  area->Arrange({0, 0, 200, 100});
  for (const bool monospace : {false, true}) {
    area->SetMonospace(monospace);
    Paint(*area);
    std::vector<FontId> fonts;
    for (const auto& rec : recorder_.Records())
      if (rec.kind == render::PrimitiveKind::Text) fonts.push_back(recorder_.TextRuns()[rec.aux].font);
    EXPECT_EQ(fonts, std::vector<FontId>{monospace ? FontId{1} : FontId{0}}) << monospace;
  }
}

// The placeholder shows while both the text and the composition are empty;
// a composition is underlined only while it stays on one display line.
TEST_F(TextPaintTest, TheAreaPlaceholderGivesWayToACompositionUnderlinedOnOneLine) {
  testing::RecordingChromePainter painter;
  auto area = std::make_shared<TextArea>();
  area->SetPlaceholder(L"Notes");
  area->Arrange({0, 0, 200, 100});
  auto texts = [&] {
    Paint(*area);
    std::vector<std::wstring> out;
    for (const auto& [text, x] : DrawnTexts()) out.push_back(text);
    return out;
  };
  auto underlines = [&] { return CountRecords(render::PrimitiveKind::Line, Packed(208)); };
  EXPECT_EQ(texts(), std::vector<std::wstring>{L"Notes"});
  // Muted, aligned as the element says, trimmed with an ellipsis.
  EXPECT_EQ(TextColours(), std::vector<std::uint32_t>{Packed(352)});
  for (const auto& rec : recorder_.Records()) {
    if (rec.kind != render::PrimitiveKind::Text) continue;
    const auto flags = recorder_.TextRuns()[rec.aux].flags;
    EXPECT_EQ(static_cast<std::uint32_t>((flags >> 5) & 3), area->Style().vertical_alignment);
    EXPECT_NE(flags & kTextRunEllipsis, 0);
  }
  area->SetComposition(L"ab", 0, 0);
  EXPECT_EQ(texts(), std::vector<std::wstring>{L"ab"});
  EXPECT_EQ(underlines(), 1);
  // The underline runs 2 DIPs above the bottom of the line.
  const float line_top = area->TextViewportRect().y + area->VerticalTextOffset();
  for (const auto& rec : recorder_.Records()) {
    if (rec.kind == render::PrimitiveKind::Line) {
      EXPECT_NEAR(rec.geometry[1], line_top + area->LineHeight() - 2, 1e-3);
    }
  }
  // An area that draws no text still draws the composition.
  area->SetDrawsText(false);
  EXPECT_EQ(texts(), std::vector<std::wstring>{L"ab"});
  area->SetDrawsText(true);
  area->SetComposition(L"a\nb", 0, 0);
  EXPECT_EQ(texts(), (std::vector<std::wstring>{L"a", L"b"}));
  EXPECT_EQ(underlines(), 0);
  // Without a composition the placeholder shows only on an empty area that
  // draws its own text.
  area->ClearComposition();
  EXPECT_EQ(texts(), std::vector<std::wstring>{L"Notes"});
  area->SetDrawsText(false);
  EXPECT_TRUE(texts().empty()) << "an area that draws no text";
  area->SetDrawsText(true);
  area->SetText(L"abc", false);
  EXPECT_EQ(texts(), std::vector<std::wstring>{L"abc"});
}

TEST_F(TextPaintTest, TheAreaCaretBlinksOverTwelveHundredMilliseconds) {
  testing::RecordingChromePainter painter;
  auto area = std::make_shared<TextArea>();
  area->SetClock([this] { return now_; });
  area->SetText(L"ab", false);
  area->SetFocused(true);
  area->Arrange({0, 0, 200, 100});
  std::vector<bool> shown;
  for (std::uint64_t t : {0u, 699u, 700u, 1199u, 1200u, 1899u}) {
    now_ = t;
    painter.calls.clear();
    Paint(*area);
    bool caret = false;
    for (const auto& call : painter.calls) caret = caret || call.kind == ChromeElement::Caret;
    shown.push_back(caret);
  }
  EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false, true, true}));
  // With the desktop's animations off the caret stays.
  ::setenv("VX_REDUCE_MOTION", "1", 1);
  RefreshSystemAccessibility();
  now_ = 700;
  painter.calls.clear();
  Paint(*area);
  ::unsetenv("VX_REDUCE_MOTION");
  RefreshSystemAccessibility();
  ASSERT_FALSE(painter.calls.empty());
  EXPECT_EQ(painter.calls.back().kind, ChromeElement::Caret);
}

TEST_F(TextPaintTest, TheAreaPaintsOnlyItsVisibleLines) {
  auto area = std::make_shared<TextArea>();
  std::wstring text;
  for (int i = 0; i < 200; ++i) text += L"line " + std::to_wstring(i) + L"\n";
  area->SetText(text, false);
  area->Arrange({0, 0, 200, 100});
  area->UpdateScrollBars();
  area->VerticalBar()->SetValue(area->LineHeight() * 50, ScrollNotify::kSilent);
  Paint(*area);
  const auto drawn = DrawnTexts();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.front().first, L"line 50");
  EXPECT_LE(drawn.size(), static_cast<std::size_t>(area->ContentBounds().height / area->LineHeight()) + 2);
  // The lines are clipped short of the vertical bar; the caret follows the
  // scrolled text.
  const Rect content = area->ContentBounds();
  for (const auto& rec : recorder_.Records()) {
    if (rec.kind == render::PrimitiveKind::Text) {
      EXPECT_NEAR(recorder_.ClipRects()[rec.clip_id].width, content.width - 12, 1e-3);
    }
  }
  testing::RecordingChromePainter painter;
  area->SetClock([this] { return now_; });
  const std::size_t line_51 = 10 * 7 + 41 * 8;
  area->Select(line_51, line_51);
  area->SetFocused(true);
  Paint(*area);
  ASSERT_GT(area->VerticalScroll(), 0);
  ASSERT_FALSE(painter.calls.empty());
  ASSERT_EQ(painter.calls.back().kind, ChromeElement::Caret);
  EXPECT_NEAR(painter.calls.back().args.Bounds.y,
              area->TextViewportRect().y + area->CaretPoint(line_51).y - area->VerticalScroll(), 1e-3);
}

}  // namespace
}  // namespace vx::ui
