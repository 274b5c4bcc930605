// Labels, compact labels, icon glyphs and separators: measuring, the text
// setters' invalidation and the text colour rule.
#include "toolkit/controls/label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"

namespace vx::ui {
namespace {

using LabelTest = testing::ControlsTest;

// Only a wrapping or automatically sized label can change size with its text, so those ask for a
// new measure and a fixed, single-line one only repaints. Setting an equal text must mark nothing
// in either case.
TEST_F(LabelTest, SetTextRepaintsAFixedWidthLabelAndRemeasuresTheOthers) {
  struct Case {
    const char* name;
    float width;
    bool wrap;
    std::uint32_t flags;
  };
  const Case cases[] = {
      {"fixed width", 120, false, kDirtyPaint},
      {"fixed width wrapping", 120, true, kDirtyMeasure},
      {"automatic width", 0, false, kDirtyMeasure},
  };
  for (const Case& c : cases) {
    auto label = std::make_shared<Label>(L"One");
    label->SetExplicitSize(c.width, 0);
    label->Wrap = c.wrap;
    // Clearing comes after the width and Wrap are set, so whatever DirtyFlags reports below comes
    // from SetText alone.
    label->ClearDirtyFlags(kDirtyAll);
    label->SetText(L"One");
    EXPECT_EQ(label->DirtyFlags(), 0u) << c.name;
    label->SetText(L"Two");
    // The flags are compared whole rather than masked, so an extra bit fails as surely as a
    // missing one.
    EXPECT_EQ(label->DirtyFlags(), c.flags) << c.name;
  }
  auto compact = std::make_shared<CompactLabel>(L"NEW");
  EXPECT_EQ(compact->AccessibleName(), L"NEW");
  compact->SetText(L"OLD");
  EXPECT_EQ(compact->AccessibleName(), L"OLD");
  // A compact label repaints only with a fixed width.
  for (const Case& c : {cases[0], cases[2]}) {
    auto badge = std::make_shared<CompactLabel>(L"One");
    badge->SetExplicitSize(c.width, 0);
    badge->ClearDirtyFlags(kDirtyAll);
    badge->SetText(L"One");
    EXPECT_EQ(badge->DirtyFlags(), 0u) << c.name;
    badge->SetText(L"Two");
    EXPECT_EQ(badge->DirtyFlags(), c.flags) << c.name;
  }
}

TEST_F(LabelTest, MeasuresOneLineWhenUnboundedAndALineForEmptyText) {
  Label wrapping(L"one two three");
  wrapping.Wrap = true;
  const Size line = wrapping.Measure({0, 1e9f, 0, 1e9f});
  // The expected widths here count characters at 0.6 of the font size: 13 characters at size 13
  // give 101.4 DIPs.
  EXPECT_NEAR(line.width, 13 * 0.6f * 13, 0.5f);
  // A character takes 7.8 DIPs, so 40 holds five: "three" just fits at 39, while "one two" needs
  // 54.6. Each word gets its own line, hence more than twice the single-line height.
  const Size narrow = wrapping.Measure({0, 40, 0, 1e9f});
  EXPECT_GT(narrow.height, line.height * 2);
  // A width offer of 0 is no width to wrap to; a label that does not wrap
  // stays on one line in any width.
  EXPECT_FLOAT_EQ(wrapping.Measure({0, 0, 0, 1e9f}).height, line.height);
  Label single(L"one two three");
  EXPECT_FLOAT_EQ(single.Measure({0, 40, 0, 1e9f}).height, line.height);
  // An offer of 100,000 DIPs or more counts as unbounded, even for a longer
  // text and even when the padding leaves less than that inside.
  std::wstring words;
  // 30,000 characters come to about 234,000 DIPs, well past the limit, so the text would wrap if
  // the offer were taken as a real width.
  for (int i = 0; i < 10000; ++i) words += L"ab ";
  Label wide(words);
  wide.Wrap = true;
  // The side paddings take 20 from the offer of 100,005 and leave 99,985, under the limit. One
  // line is therefore right only if the offer is judged before the padding comes off.
  wide.SetPadding({10, 0, 10, 0});
  EXPECT_FLOAT_EQ(wide.Measure({0, 100005, 0, 1e9f}).height, line.height);
  Label empty(L"");
  EXPECT_GT(empty.Measure({0, 1e9f, 0, 1e9f}).height, 0);
  // An explicit size is the label's own answer too, as a panel deriving from
  // it reads it, held within the offer.
  Label fixed(L"one two three");
  fixed.SetExplicitSize(70, 33);
  // OnMeasure is called directly, without Measure around it, to show that the label applies the
  // explicit size itself.
  const Size own = fixed.OnMeasure({0, 1e9f, 0, 1e9f});
  EXPECT_FLOAT_EQ(own.width, 70);
  EXPECT_FLOAT_EQ(own.height, 33);
  EXPECT_FLOAT_EQ(fixed.OnMeasure({0, 1e9f, 0, 30}).height, 30);
  // Padding and border add to the text, and a wrapping label wraps inside them.
  const Size bare = Label(L"ab cd").Measure({0, 1e9f, 0, 1e9f});
  Label boxed(L"ab cd");
  boxed.SetPadding({10, 3, 10, 5});
  boxed.SetBorder({0, 0, 0, 1}, 2);
  const Size outer = boxed.Measure({0, 1e9f, 0, 1e9f});
  // The border of 2 counts on both sides, 4 in each direction; the padding adds 10 + 10 across and
  // 3 + 5 down.
  EXPECT_FLOAT_EQ(outer.width, bare.width + 20 + 4);
  EXPECT_FLOAT_EQ(outer.height, bare.height + 8 + 4);
  boxed.Wrap = true;
  // The label's own measured width is the tightest offer that must still hold the text on one
  // line.
  EXPECT_FLOAT_EQ(boxed.Measure({0, outer.width, 0, 1e9f}).height, outer.height);
  // Padding and border take 24 of this offer, so the text gets 4 DIPs less than it needs and
  // breaks at the space.
  EXPECT_GT(boxed.Measure({0, bare.width + 20, 0, 1e9f}).height, outer.height);

  CompactLabel compact(L"ABC");
  const Size badge = compact.Measure({0, 1e9f, 0, 1e9f});
  // Three characters at size 11 make 19.8, and 16 more around them give 35.8.
  EXPECT_NEAR(badge.width, 3 * 0.6f * 11 + 16, 0.5f);
  EXPECT_FLOAT_EQ(badge.height, 18);
  EXPECT_NEAR(CompactLabel::WidthForText(L"ABC"), badge.width, 0.01f);
  compact.SetTextSizeSelector(&Theme::FontSizeTitle);
  EXPECT_NEAR(compact.Measure({0, 1e9f, 0, 1e9f}).width, badge.width, 0.01f) << "measured at its own size only";
  // The UI scale outlives the elements measured with it, so it is saved here and put back below
  // before the separators are measured at their unscaled sizes.
  const float saved_scale = UiScale();
  SetUiScale(2);
  CompactLabel scaled_badge(L"ABC");
  EXPECT_FLOAT_EQ(scaled_badge.Measure({0, 1e9f, 0, 1e9f}).height, 36);
  IconGlyph scaled_glyph("<svg viewBox='0 0 24 24'/>", 16);
  EXPECT_FLOAT_EQ(scaled_glyph.Measure({0, 1e9f, 0, 1e9f}).width, 32);
  SetUiScale(saved_scale);

  Separator vertical(Orientation::Vertical);
  // With no real height to fill, a vertical separator falls back to a length of 100; a bounded
  // offer replaces that, whether shorter or longer.
  EXPECT_FLOAT_EQ(vertical.Measure({0, 1e9f, 0, 1e9f}).height, 100);
  EXPECT_FLOAT_EQ(vertical.Measure({0, 1e9f, 0, 40}).height, 40);
  EXPECT_FLOAT_EQ(vertical.Measure({0, 1e9f, 0, 300}).height, 300) << "the offered height, not the width";
  vertical.LengthMetric = 1608;
  // A set LengthMetric decides the length, 24 here, even though 40 is offered.
  EXPECT_FLOAT_EQ(vertical.Measure({0, 1e9f, 0, 40}).height, 24);
  EXPECT_FLOAT_EQ(vertical.Measure({0, 1e9f, 0, 40}).width, 1);
  // A horizontal one lies along the offered width, one border thick.
  Separator horizontal(Orientation::Horizontal);
  const Size across = horizontal.Measure({0, 300, 0, 1e9f});
  EXPECT_FLOAT_EQ(across.width, 300);
  EXPECT_FLOAT_EQ(across.height, 1);
}

TEST_F(LabelTest, TextColourFallsBackToTextWithoutEnoughContrast) {
  auto label = std::make_shared<Label>(L"Hi");
  label->Arrange({0, 0, 100, 20});
  label->OnPaint(renderer_);  // the text colour and the body size by default
  ASSERT_FALSE(recorder_.TextRuns().empty());
  EXPECT_EQ(recorder_.TextRuns()[0].size, 13);
  label->SetForegroundSelector(ThemeColorNumberField(352));
  label->OnPaint(renderer_);
  // The foreground selector stays at 352 from here on; only the colour it is contrasted with
  // changes. The second contrast selector brings 352 back, so the fallback does not overwrite the
  // choice.
  label->SetContrastSelector(ThemeColorNumberField(208));
  label->OnPaint(renderer_);
  label->SetContrastSelector(ThemeColorNumberField(0));
  label->OnPaint(renderer_);
  // The recorder is not cleared between paints, so the list holds one colour for each of the four
  // paints, in order.
  EXPECT_EQ(TextColours(), (std::vector<std::uint32_t>{Packed(272), Packed(352), Packed(272), Packed(352)}));
}

TEST_F(LabelTest, ALiteralLabelTurnsTranslationOffOnlyForItsOwnText) {
  SetLanguage(L"de");
  // The brackets make a translated text visible in what is drawn and also two characters wider
  // when measured.
  SetTranslateHook([](std::wstring_view core) { return L"[" + std::wstring(core) + L"]"; });
  auto literal = std::make_shared<Label>(L"COM1");
  literal->Literal = true;
  literal->Arrange({0, 0, 100, 20});
  literal->OnPaint(renderer_);
  EXPECT_TRUE(renderer_.TranslatesText());
  // Starting from off tells restoring the earlier state apart from simply switching translation on
  // after painting.
  renderer_.SetTranslateText(false);
  literal->OnPaint(renderer_);
  EXPECT_FALSE(renderer_.TranslatesText()) << "a switch already off stays off";
  renderer_.SetTranslateText(true);
  // The two paints above also drew COM1; without clearing, they would show up in DrawnTexts below.
  recorder_.ClearForReuse();
  literal->OnPaint(renderer_);
  // Four characters give 31.2; the bracketed form would give 46.8.
  EXPECT_NEAR(literal->Measure({0, 1e9f, 0, 1e9f}).width, 4 * 0.6f * 13, 0.5f) << "measured as shown";
  auto translated = std::make_shared<Label>(L"Port");
  translated->Arrange({0, 20, 100, 20});
  translated->OnPaint(renderer_);
  EXPECT_EQ(DrawnTexts(), (std::vector<std::wstring>{L"COM1", L"[Port]"}));
  EXPECT_NEAR(translated->Measure({0, 1e9f, 0, 1e9f}).width, 6 * 0.6f * 13, 0.5f) << "measured translated";
  EXPECT_NEAR(CompactLabel::WidthForText(L"ABC"), 3 * 0.6f * 11 + 16, 0.5f) << "measured untranslated";
  // The hook and the language are not tied to this test's labels, so both are put back for
  // whatever runs next.
  SetTranslateHook(nullptr);
  SetLanguage(L"en");
}

TEST_F(LabelTest, IconGlyphDrawsASquareCentredInItsBounds) {
  static const char kIcon[] = "<svg viewBox='0 0 24 24'><path d='M0 0L24 24'/></svg>";
  IconGlyph glyph(kIcon, 16);
  EXPECT_FLOAT_EQ(glyph.Measure({0, 1e9f, 0, 1e9f}).width, 16);
  glyph.Arrange({0, 0, 40, 20});
  glyph.OnPaint(renderer_);
  ASSERT_EQ(recorder_.Records().size(), 1u);
  const auto& r = recorder_.RecordAt(0);
  EXPECT_EQ(r.kind, render::PrimitiveKind::Icon);
  // The square takes the shorter side of the bounds, 20, not the 16 it measures, and is centred
  // across: (40 - 20) / 2 = 10.
  EXPECT_FLOAT_EQ(r.geometry[0], 10);
  EXPECT_FLOAT_EQ(r.geometry[2], 20);
  EXPECT_EQ(r.color, Packed(352));
}

// One trimmed line, wrapped lines, or one cell per character.
TEST_F(LabelTest, DrawsALineParagraphOrDigitCells) {
  struct Case {
    const char* name;
    const wchar_t* text;
    bool wrap, numeric;
    std::size_t runs;
    bool ellipsis;
  };
  // In 60 DIPs seven characters of 7.8 fit. The plain text needs 132.6 and is trimmed; wrapped,
  // two words take 39 and a third would reach 62.4, so six words make three lines. The numeric
  // text draws its five characters as separate runs.
  const Case cases[] = {
      {"plain", L"ab cd ef gh ij kl", false, false, 1, true},
      {"wrapping", L"ab cd ef gh ij kl", true, false, 3, false},
      {"numeric", L"12:34", false, true, 5, false},
  };
  for (const Case& c : cases) {
    recorder_.ClearForReuse();
    Label label(c.text);
    label.Wrap = c.wrap;
    label.Numeric = c.numeric;
    label.Arrange({0, 0, 60, 80});
    label.OnPaint(renderer_);
    std::vector<render::TextRunRecord> runs;
    for (const auto& r : recorder_.Records())
      if (r.kind == render::PrimitiveKind::Text) runs.push_back(recorder_.TextRuns()[r.aux]);
    // This has to stop the test on a mismatch, since runs[0] is read next.
    ASSERT_EQ(runs.size(), c.runs) << c.name;
    EXPECT_EQ((runs[0].flags & kTextRunEllipsis) != 0, c.ellipsis) << c.name;
  }
}

TEST_F(LabelTest, SeparatorAsksForTheSeparatorColour) {
  // The painter is not passed to the separator, so it has to exist before OnPaint for the call to
  // be recorded.
  testing::RecordingChromePainter painter;
  Separator line(Orientation::Horizontal);
  line.Arrange({0, 10, 100, 1});
  line.OnPaint(renderer_);
  ASSERT_EQ(painter.calls.size(), 1u);
  EXPECT_EQ(painter.calls[0].kind, ChromeElement::Separator);
  EXPECT_EQ(Packed(painter.calls[0].args.Fill), Packed(976));
}

TEST_F(LabelTest, CompactLabelDrawsACentredBadgeWithItsColourBar) {
  for (const bool bold : {false, true}) {
    recorder_.ClearForReuse();
    CompactLabel badge(L"NEW");
    badge.Bold = bold;
    badge.BadgeColor = {1, 0, 0, 1};
    badge.Arrange({10, 0, 60, 18});
    badge.OnPaint(renderer_);
    bool bar = false;
    std::vector<render::TextRunRecord> runs;
    for (const auto& r : recorder_.Records()) {
      // Packed colours carry alpha in the top byte, so the opaque red set above reads 0xFFFF0000.
      // Text records are left out so that only a drawn shape can count as the bar.
      bar = bar || (r.kind != render::PrimitiveKind::Text && r.color == 0xFFFF0000u);
      if (r.kind == render::PrimitiveKind::Text) runs.push_back(recorder_.TextRuns()[r.aux]);
    }
    EXPECT_TRUE(bar) << "the leading bar in the badge colour";
    ASSERT_EQ(runs.size(), 1u);
    // The alignment sits in two bits of the run flags, starting at bit 3, apart from the bold flag
    // checked next.
    EXPECT_EQ(static_cast<std::int32_t>((runs[0].flags >> 3) & 3), kTextAlignCentre);
    EXPECT_EQ((runs[0].flags & kTextRunBold) != 0, bold);
  }
}

}  // namespace
}  // namespace vx::ui
