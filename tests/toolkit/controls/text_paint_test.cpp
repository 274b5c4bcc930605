// Painting and pointer input of the text controls: the text box's frame per
// state, its three overflow modes and a click on the elided middle, its
// caret scrolling and clear button; the text area's caret blink and the
// lines it paints.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/controls/text_area.h"
#include "toolkit/controls/text_box.h"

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
};

class TextBoxFrames : public TextPaintTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(TextBoxFrames, FrameFollowsTheState) {
  const FrameCase& c = GetParam();
  testing::RecordingChromePainter painter;
  auto box = std::make_shared<TextBox>();
  box->SetEnabled(c.enabled);
  box->SetReadOnly(c.read_only);
  box->SetFocused(c.focused);
  box->Arrange({0, 0, 200, 32});
  Paint(*box);
  ASSERT_FALSE(painter.calls.empty());
  const auto& frame = painter.calls[0];
  EXPECT_EQ(frame.kind, ChromeElement::Field);
  EXPECT_EQ(Packed(frame.args.Fill), Packed(c.fill));
  EXPECT_EQ(Packed(frame.args.Stroke), Packed(c.stroke));
  EXPECT_EQ(frame.args.State, c.state);
  EXPECT_FLOAT_EQ(frame.args.StrokeWidth, c.stroke_width);
  EXPECT_FLOAT_EQ(frame.args.Radius, 6);
}

INSTANTIATE_TEST_SUITE_P(Table, TextBoxFrames,
                         ::testing::Values(FrameCase{"Disabled", false, false, false, 112, 176, 8, 1},
                                           FrameCase{"ReadOnly", true, true, false, 128, 192, 0, 1},
                                           FrameCase{"Editable", true, false, false, 96, 144, 0, 1},
                                           FrameCase{"Focused", true, false, true, 96, 160, 4, 1.5f}),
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

  box_->SetOverflowMode(TextElideMode::Middle);
  Paint(*box_);
  // Nine of the units fit beside "..." in 94 DIPs: five before, four after.
  ExpectDrawn({{L"abcde...wxyz", r.x}});
  EXPECT_EQ(box_->Elided().prefix_length, 5u);
  EXPECT_EQ(box_->Elided().suffix_length, 4u);
  EXPECT_TRUE(box_->Overflowed());
  EXPECT_EQ(box_->HelpText({}), kAlphabet);
}

TEST_F(TextBoxOverflowTest, AClickOnTheElidedTextFindsTheRightUnit) {
  box_->SetOverflowMode(TextElideMode::Middle);
  Paint(*box_);
  const Rect r = box_->TextRect();
  struct Case {
    float units;  // from the left of the elided string
    std::size_t caret;
  };
  const Case cases[] = {{2, 2}, {5, 5}, {8 + 2, 24}, {12, 26}};
  for (const Case& c : cases) {
    box_->SetFocused(false);
    Paint(*box_);
    EXPECT_TRUE(box_->OnPointerDown(At(r.x + Units(c.units), 16)));
    EXPECT_EQ(box_->Caret(), c.caret) << c.units;
    box_->OnPointerUp(At(r.x + Units(c.units), 16));
  }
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
  // Home scrolls back so that the caret shows.
  box_->MoveCaret(0, TextBox::Extend::No);
  Paint(*box_);
  EXPECT_FLOAT_EQ(box_->HorizontalScroll(), 0);
  // A new alignment starts from an unscrolled text.
  box_->MoveCaret(26, TextBox::Extend::No);
  Paint(*box_);
  ASSERT_GT(box_->HorizontalScroll(), 0);
  box_->SetTextAlignment(1);
  EXPECT_FLOAT_EQ(box_->HorizontalScroll(), 0);
}

TEST_F(TextPaintTest, TheClearButtonClearsOnlyOnARelease) {
  auto box = std::make_shared<TextBox>();
  std::vector<std::wstring> changes;
  box->onTextChanged = [&](const std::wstring& text) { changes.push_back(text); };
  box->SetText(L"abc");
  box->Arrange({0, 0, 200, 32});
  const Rect button = box->ClearButtonRect();
  ASSERT_GT(button.width, 0);
  const Point inside{button.x + button.width / 2, button.y + button.height / 2};
  EXPECT_EQ(box->CursorAt(inside, 0), kCursorHand);
  EXPECT_TRUE(box->OnPointerDown(At(inside.x, inside.y)));
  EXPECT_TRUE(box->OnPointerMove(At(5, 5)));
  EXPECT_TRUE(box->OnPointerUp(At(5, 5)));
  EXPECT_EQ(box->CommittedText(), L"abc");
  EXPECT_TRUE(box->OnPointerDown(At(inside.x, inside.y)));
  EXPECT_TRUE(box->OnPointerUp(At(inside.x, inside.y)));
  EXPECT_EQ(box->CommittedText(), L"");
  EXPECT_EQ(changes, (std::vector<std::wstring>{L"abc", L""}));
  EXPECT_TRUE(box->Undo());
  EXPECT_EQ(box->CommittedText(), L"abc");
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
  KeyEvent typed;
  typed.character = L'q';
  box->OnChar(typed);
  Paint(*box);
  ASSERT_EQ(DrawnTexts().size(), 1u);
  EXPECT_EQ(DrawnTexts()[0].first, L"q");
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
}

}  // namespace
}  // namespace vx::ui
