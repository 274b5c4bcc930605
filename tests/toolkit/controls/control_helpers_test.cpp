// The shared helpers: theme numbers, type-ahead, wheel steps, the contrast
// rules, the badge and dialog painters and the small element queries.
#include "toolkit/controls/control_helpers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/toolkit/controls/controls_fixture.h"
#include "toolkit/controls/file_drop_adorner.h"
#include "toolkit/controls/theme_numbers.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/foundation/translation/translation.h"
#include "toolkit/gpu/recorder/text_run.h"
#include "toolkit/painter/text_measure.h"

namespace vx::ui {
namespace {

// The default theme's value of every number the controls use.
TEST(ThemeNumbers, DefaultThemeHasTheDocumentedValues) {
  // A freshly constructed Theme carries the defaults, so the table is checked against it and not
  // against CurrentTheme(), which the running program could have changed.
  const Theme theme;
  struct Colour {
    int number;
    std::uint32_t rgb;
    float alpha;
  };
  // Each row gives the colour number, the red, green and blue as one hex value, and the alpha.
  // Most rows are opaque; 1024, 1040 and 1392 also pin an alpha below 1, which the backdrop and
  // shadow tests further down build on.
  const Colour colours[] = {
      {0, 0x0e1013, 1},    {16, 0x16191e, 1},   {48, 0x121519, 1},   {64, 0x1d2229, 1},   {80, 0x1c3a44, 1},
      {96, 0x090b0e, 1},   {112, 0x121519, 1},  {128, 0x16191e, 1},  {144, 0x262c33, 1},  {160, 0x22c8e0, 1},
      {176, 0x1e242a, 1},  {192, 0x788c98, 1},  {208, 0x22c8e0, 1},  {224, 0x55d9ec, 1},  {240, 0x15616f, 1},
      {256, 0x15616f, 1},  {272, 0xe6eef2, 1},  {288, 0x061012, 1},  {304, 0xe6eef2, 1},  {320, 0x8ea2ae, 1},
      {336, 0x8ea2ae, 1},  {352, 0x788c98, 1},  {368, 0x8ea2ae, 1},  {384, 0x8ea2ae, 1},  {400, 0x788c98, 1},
      {416, 0x33424e, 1},  {432, 0x262c33, 1},  {448, 0x3ddc97, 1},  {464, 0xffb020, 1},  {480, 0xff5c6a, 1},
      {512, 0x4f9fe8, 1},  {528, 0x0a0d10, 1},  {640, 0xffb020, 1},  {976, 0x1e242a, 1},  {1024, 0x000000, 0.68f},
      {1040, 0x000000, 0.35f}, {1072, 0x000000, 1}, {1088, 0xffffff, 1}, {1392, 0xffffff, 0.95f},
  };
  for (const Colour& c : colours) {
    const Color expected = ColorFromRgb(c.rgb, c.alpha);
    // The helper returns a pointer to a Theme member and not a value, so the same number can be
    // read from whichever theme object it is applied to.
    const Color got = theme.*ThemeColorNumberField(c.number);
    EXPECT_NEAR(got.r, expected.r, 1e-6) << c.number;
    EXPECT_NEAR(got.g, expected.g, 1e-6) << c.number;
    EXPECT_NEAR(got.b, expected.b, 1e-6) << c.number;
    EXPECT_NEAR(got.a, expected.a, 1e-6) << c.number;
  }
  const std::pair<int, float> metrics[] = {
      {1552, 13}, {1556, 11}, {1560, 15}, {1564, 12}, {1572, 1},  {1576, 1.5f}, {1580, 2},   {1584, 4},
      {1588, 8},  {1592, 12}, {1596, 16}, {1600, 16}, {1604, 20}, {1608, 24},   {1612, 24},  {1616, 12},
      {1624, 16}, {1628, 4},  {1632, 12}, {1636, 32}, {1640, 46}, {1648, 4},    {1652, 6},   {1656, 10},
      {1660, 28}, {1664, 32}, {1668, 44}, {1844, 30}, {1904, 90}, {1908, 160},
  };
  // The number is streamed into the failure text because the loop would otherwise not tell which
  // row failed.
  for (const auto& [number, value] : metrics) EXPECT_FLOAT_EQ(theme.*ThemeMetricNumberField(number), value) << number;
  // The two names the value operations use for the heights.
  EXPECT_EQ(ThemeMetricNumberField(1664), &Theme::InputHeight);
  // Comparing member pointers checks which field the number names. The value table alone could
  // not: several metrics share a value, as 1636 and 1664 both hold 32.
  EXPECT_EQ(ThemeMetricNumberField(1844), &Theme::ControlHeight);
}

// Each step moves a fake clock and sends one key. A key extends the prefix while the pause is
// short and starts a new one after a long pause; a key that matches nothing returns -1 and is not
// added to the prefix.
TEST(TypeAhead, CyclesRepeatsMatchesPrefixesAndForgetsAfterAPause) {
  const std::vector<std::wstring> items = {L"Alpha", L"Beta", L"Apple"};
  auto text = [&](int i) { return items[static_cast<std::size_t>(i)]; };
  // The clock lambda captures this variable by reference, so adding to it moves the time the state
  // sees and the test never has to sleep.
  std::uint64_t now = 10000;
  TypeAheadState state;
  state.SetClock([&] { return now; });
  int current = 0;
  struct Step {
    wchar_t c;
    std::uint64_t advance;
    int expected;
    const wchar_t* prefix;
  };
  // With Alpha, Beta and Apple, the second 'a' makes "aa", which no item starts with, so the
  // repeated letter moves on from 0 to 2, and the third wraps back to 0. 'z' fails and leaves
  // "aaa". 'b' comes 901 ms later and starts afresh, while 'e' after exactly 900 ms still extends
  // it to "be". 'P' turns "a" into "aP" and finds Apple, so case is ignored in matching but kept
  // in the prefix.
  const Step steps[] = {
      {L'a', 0, 0, L"a"},    {L'a', 100, 2, L"aa"},  {L'a', 100, 0, L"aaa"}, {L'z', 100, -1, L"aaa"},
      {L'b', 901, 1, L"b"},  {L'e', 900, 1, L"be"},  {L'p', 100, -1, L"be"}, {L'a', 1000, 0, L"a"},
      {L'P', 100, 2, L"aP"},
  };
  for (const Step& s : steps) {
    now += s.advance;
    const int got = state.Match(s.c, current, 3, text);
    // The cast to char only makes the key readable in the failure text; the letters in the table
    // are ASCII, so nothing is lost.
    EXPECT_EQ(got, s.expected) << static_cast<char>(s.c);
    EXPECT_EQ(state.prefix, s.prefix);
    // The current item moves on a hit and stays on a miss, as a list selection would. The cycling
    // steps depend on it, because the search for a repeated letter goes on from the current item.
    if (got >= 0) current = got;
  }
  // A count of 0 and a missing text callback both return -1 before the state is touched, so the
  // prefix from the last step must still be "aP".
  EXPECT_EQ(state.Match(L'a', 0, 0, text), -1);
  EXPECT_EQ(state.Match(L'a', 0, 3, nullptr), -1);
  EXPECT_EQ(state.prefix, L"aP");

  // A call without items leaves the time of the last key alone too.
  now += 1000;
  ASSERT_EQ(state.Match(L'a', 0, 3, text), 0);
  now += 500;
  EXPECT_EQ(state.Match(L'a', 0, 0, text), -1);
  // This key comes 500 + 700 = 1200 ms after the last real one. Had the empty call refreshed the
  // time, the gap would be 700 ms, the prefix would grow to "aa" and the match would move on to
  // item 2.
  now += 700;
  EXPECT_EQ(state.Match(L'a', 0, 3, text), 0) << "1200 ms after the last key a new prefix starts";
  EXPECT_EQ(state.prefix, L"a");
}

// The remainder belongs to the caller and is passed by reference, so the rows form one sequence
// and their order matters: each starts from the remainder the row before left.
TEST(WheelSteps, PreciseDeltasAccumulateAndCoarseEventsReset) {
  PointerEvent precise;
  precise.precise = 1;
  PointerEvent coarse;
  double remainder = 0;
  struct Case {
    bool is_precise;
    float amount;
    int steps;
    double remainder;
  };
  // A precise step takes 120 units, and the rest is carried with its sign: 60 + 60 gives 1 step
  // and 0 left, -200 gives -1 and -80, then -80 - 50 = -130 gives -1 and -10. A coarse event gives
  // one step in the direction of its sign, whatever its size, and drops the remainder, so 2
  // notches are 1 step and -0.5 is -1.
  const Case cases[] = {
      {true, 60, 0, 60}, {true, 60, 1, 0}, {true, -200, -1, -80}, {true, -50, -1, -10},
      {false, 2, 1, 0},  {true, 70, 0, 70}, {false, -0.5f, -1, 0}, {false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // The reference picks the event whose kind fits the row, and the amount then goes into the
    // field that kind is read from. Both events are reused, so the amount is overwritten on each
    // turn.
    PointerEvent& e = c.is_precise ? precise : coarse;
    (c.is_precise ? e.precise_delta : e.wheel_notches) = c.amount;
    EXPECT_EQ(WheelSteps(e, remainder), c.steps) << c.amount;
    EXPECT_DOUBLE_EQ(remainder, c.remainder) << c.amount;
  }
}

TEST(Contrast, ReadableColoursStayAndOthersFallBack) {
  const Color white{1, 1, 1, 1};
  const Color black{0, 0, 0, 1};
  const Color grey{0.5f, 0.5f, 0.5f, 1};
  // Blue differs from the black and grey candidates, so the packed result shows whether the
  // candidate was kept or replaced.
  const Color fallback{0, 0, 1, 1};
  // The ratio is (lighter + 0.05) / (darker + 0.05) on relative luminance, so white against black
  // gives 1.05 / 0.05 = 21, the largest possible value. Grey 0.5 has a luminance of about 0.214,
  // which gives 1.05 / 0.264, or about 3.98.
  EXPECT_NEAR(ContrastRatio(black, white), 21.0f, 1e-4);
  EXPECT_NEAR(ContrastRatio(grey, white), 3.98f, 0.01f);
  EXPECT_EQ(render::PackColor(PickContrastingColor(white, black, fallback)), render::PackColor(black));
  // The first argument is the background and the second the candidate. Grey reaches only 3.98
  // against white, below 4.5, so the fallback comes back.
  EXPECT_EQ(render::PackColor(PickContrastingColor(white, grey, fallback)), render::PackColor(fallback));
  const Color darker_grey{0.46f, 0.46f, 0.46f, 1};  // just above the 4.5 level
  EXPECT_NEAR(ContrastRatio(darker_grey, white), 4.6f, 0.05f);
  EXPECT_EQ(render::PackColor(PickContrastingColor(white, darker_grey, fallback)), render::PackColor(darker_grey));
  // A grey at exactly the 4.5 level passes: the lightest grey whose ratio
  // is not below 4.5, found by halving, then its ratio is checked exact.
  float lo = 0.46f;
  float hi = 0.5f;
  // The search keeps lo at a grey that passes and hi at one that fails. Sixty halvings are more
  // than a float interval of 0.04 can use: once lo and hi are neighbouring floats, mid rounds to
  // one of them and further turns change nothing.
  for (int i = 0; i < 60; ++i) {
    const float mid = (lo + hi) / 2;
    const Color g{mid, mid, mid, 1};
    (ContrastRatio(g, white) >= 4.5f ? lo : hi) = mid;
  }
  const Color at_level{lo, lo, lo, 1};
  // This is an assertion and not an expectation because the next check means something only if the
  // ratio is exactly 4.5; it then proves that the limit itself counts as readable.
  ASSERT_EQ(ContrastRatio(at_level, white), 4.5f);
  EXPECT_EQ(render::PackColor(PickContrastingColor(white, at_level, fallback)), render::PackColor(at_level));

  // Element text colours: index, then explicit colour, then the fallback;
  // against a contrast background the theme's Text colour replaces an
  // unreadable one.
  const Theme& theme = CurrentTheme();
  // An explicit colour with alpha -1 means that none is set, whereas alpha 0 is a real, fully
  // transparent colour that must be returned as it is.
  struct Case {
    const char* name;
    int index;           // colour number, -1 none
    Color explicit_colour;
    int contrast;        // colour number, -1 none
    Color expected;
  };
  // The first four rows have no contrast background, so they test only the order of the sources.
  // The others add the check: black on white stays, grey on white fails at 3.98 and becomes the
  // theme's Text.
  const Case cases[] = {
      {"fallback", -1, {0, 0, 0, -1}, -1, fallback},
      {"explicit", -1, black, -1, black},
      {"explicit of alpha 0", -1, {0, 0, 0, 0}, -1, {0, 0, 0, 0}},
      {"index wins", 352, black, -1, theme.TextMuted},
      {"black on white stays", -1, black, 1088, black},
      {"grey on white falls back", -1, grey, 1088, theme.Text},
      {"muted on accent falls back", 352, {0, 0, 0, -1}, 208, theme.Text},
      {"unset falls back then is checked", -1, {0, 0, 0, -1}, 1072, theme.Text},
  };
  for (const Case& c : cases) {
    Element e;
    e.SetForeground(c.explicit_colour);
    if (c.index >= 0) e.SetForegroundSelector(ThemeColorNumberField(c.index));
    if (c.contrast >= 0) e.SetContrastSelector(ThemeColorNumberField(c.contrast));
    // For the row with background 1072, which is black, the fallback is made black too. That gives
    // black on black, with a ratio of 1, and proves that a colour taken from the fallback is
    // checked like any other.
    EXPECT_EQ(render::PackColor(ResolveTextColor(e, c.contrast == 1072 ? black : fallback)),
              render::PackColor(c.expected))
        << c.name;
  }
}

TEST(ElementQueries, FontSizePointInElementAndTopEdge) {
  Element e;
  // The second argument is the size used when the element has none of its own. An explicit size
  // replaces it, and a theme selector in turn wins over the explicit 17, which is still set when
  // the selector is added.
  EXPECT_FLOAT_EQ(ResolveFontSize(e, 9), 9);
  e.SetTextSize(17);
  EXPECT_FLOAT_EQ(ResolveFontSize(e, 9), 17);
  e.SetTextSizeSelector(&Theme::FontSizeTitle);
  EXPECT_FLOAT_EQ(ResolveFontSize(e, 9), CurrentTheme().FontSizeTitle);
  // The scale is shared by the whole process, so it is put back afterwards; otherwise later tests
  // would run at 2. The expectation in between does not stop the test on failure, so the restoring
  // line is still reached.
  const float saved_scale = UiScale();
  SetUiScale(2);
  EXPECT_FLOAT_EQ(ResolveFontSize(e, 9), CurrentTheme().FontSizeTitle) << "theme metrics are already scaled";
  SetUiScale(saved_scale);

  e.Arrange({10, 10, 20, 20});
  // The rectangle starts at 10 and is 20 wide. Its left and top edges belong to it, but the right
  // edge at 30 does not, so neighbouring elements never both claim a point on their shared edge.
  EXPECT_TRUE(IsPointInShownElement(e, true, {10, 10}));
  EXPECT_FALSE(IsPointInShownElement(e, true, {30, 15}));
  // The point lies inside, so the false flag alone rejects it. Two lines down the flag is true and
  // the element's own visibility rejects it.
  EXPECT_FALSE(IsPointInShownElement(e, false, {15, 15}));
  e.SetVisible(false);
  EXPECT_FALSE(IsPointInShownElement(e, true, {15, 15}));

  auto parent = std::make_shared<Element>();
  auto strip = std::make_shared<Element>();
  parent->AddChild(strip);
  // The arguments are the height, then the left, top, right and bottom offsets. Five different
  // numbers are used so that a swapped pair would show. The anchors span the parent's full width
  // at its top edge, and the width of -1 leaves the width to them.
  const ElementPlacement top = TopEdgePlacement(30, 5, 2, 7, 3);
  EXPECT_EQ((std::vector<float>{top.anchor_min_x, top.anchor_min_y, top.anchor_max_x, top.anchor_max_y,
                                top.offset_left, top.offset_top, top.offset_right, top.offset_bottom, top.pivot_x,
                                top.pivot_y, static_cast<float>(top.anchored), top.width, top.height}),
            (std::vector<float>{0, 0, 1, 0, 5, 2, 7, 3, 0, 0, 1, -1, 30}));
  // In a parent 200 wide, offsets of 5 on both sides leave 200 - 5 - 5 = 190, and the strip starts
  // at x 5 and y 2 with its own height of 30.
  strip->SetPlacement(TopEdgePlacement(30, 5, 2, 5, 0));
  parent->Measure({0, 200, 0, 100});
  parent->Arrange({0, 0, 200, 100});
  EXPECT_FLOAT_EQ(strip->Bounds().x, 5);
  EXPECT_FLOAT_EQ(strip->Bounds().y, 2);
  EXPECT_FLOAT_EQ(strip->Bounds().width, 190);
  EXPECT_FLOAT_EQ(strip->Bounds().height, 30);
}

TEST(ElementQueries, PlacementRequestsMeasureOnlyOnAChange) {
  auto parent = std::make_shared<Element>();
  auto child = std::make_shared<Element>();
  parent->AddChild(child);
  // The anchor sets a point in the parent and the pivot sets which point of the child lies on it.
  // In 400 x 300 the anchor is at (200, 150); half of 200 x 50 is taken off, which puts the child
  // at (100, 125).
  ElementPlacement centred{.anchor_min_x = 0.5f, .anchor_min_y = 0.5f, .anchor_max_x = 0.5f, .anchor_max_y = 0.5f,
                           .pivot_x = 0.5f, .pivot_y = 0.5f, .anchored = 1, .width = 200, .height = 50};
  child->SetPlacement(centred);
  parent->Measure({0, 400, 0, 300});
  parent->Arrange({0, 0, 400, 300});
  EXPECT_FLOAT_EQ(child->Bounds().x, 100);
  EXPECT_FLOAT_EQ(child->Bounds().y, 125);
  // Attaching, placing and arranging may leave flags set, so both elements are cleared first; what
  // is seen afterwards then comes from the next SetPlacement alone.
  child->ClearDirtyFlags(kDirtyAll);
  parent->ClearDirtyFlags(kDirtyAll);
  child->SetPlacement(centred);
  EXPECT_EQ(child->DirtyFlags(), 0u);
  EXPECT_EQ(parent->DirtyFlags(), 0u);
  // The two pivots are changed one at a time, with the flags cleared in between, so a comparison
  // that overlooked either field would be caught.
  centred.pivot_x = 0;
  child->SetPlacement(centred);
  EXPECT_EQ(child->DirtyFlags() & kDirtyMeasure, kDirtyMeasure);
  EXPECT_EQ(parent->DirtyFlags(), kDirtyAll);
  child->ClearDirtyFlags(kDirtyAll);
  centred.pivot_y = 0;
  child->SetPlacement(centred);
  EXPECT_EQ(child->DirtyFlags() & kDirtyMeasure, kDirtyMeasure);
  child->ClearDirtyFlags(kDirtyAll);
  // NaN is unequal even to itself, so a field-by-field comparison sees a difference each time. The
  // first call only stores the NaN; the second passes the identical placement and must still
  // request a measure.
  centred.offset_left = NAN;
  child->SetPlacement(centred);
  child->ClearDirtyFlags(kDirtyAll);
  child->SetPlacement(centred);
  EXPECT_EQ(child->DirtyFlags() & kDirtyMeasure, kDirtyMeasure) << "a NaN always counts as a change";
}

// Push limits the value to 0 to 1, raises the level and the peak to it where it is higher, and
// returns true if either strictly rose. The stamp is taken when the value reaches or equals the
// peak.
TEST(LevelPeak, RisesClampsAndTreatsNonFiniteAsZero) {
  // The stamp is the second entry of the array; the first differs from it in both arrays, so
  // reading the wrong one would show.
  const std::uint64_t stamp[2] = {1, 42};
  LevelPeak r;
  EXPECT_TRUE(LevelPeak::Push(r, 1.5f, stamp));
  EXPECT_FLOAT_EQ(r.level, 1);
  EXPECT_FLOAT_EQ(r.peak, 1);
  EXPECT_EQ(r.stamp, 42u);
  LevelPeak zero;
  const std::uint64_t later[2] = {0, 7};
  EXPECT_FALSE(LevelPeak::Push(zero, NAN, later));
  EXPECT_EQ(zero.stamp, 7u) << "equal to the peak refreshes the stamp";
  EXPECT_FLOAT_EQ(zero.level, 0);
  // The fields are level, peak and stamp. Pushing 0.5 leaves the level at 0.6, which is higher,
  // but lifts the peak from 0.3, and that alone makes the result true.
  LevelPeak falling{0.6f, 0.3f, 0};
  EXPECT_TRUE(LevelPeak::Push(falling, 0.5f, stamp)) << "a peak that strictly rises counts";
  EXPECT_FLOAT_EQ(falling.level, 0.6f);
  EXPECT_FLOAT_EQ(falling.peak, 0.5f);
  // Here 0.5 lifts the level from 0.2 but stays under the peak of 0.9, so the result is true while
  // the stamp keeps its 5.
  LevelPeak under_peak{0.2f, 0.9f, 5};
  EXPECT_TRUE(LevelPeak::Push(under_peak, 0.5f, stamp)) << "a rising level counts below the peak";
  EXPECT_EQ(under_peak.stamp, 5u);
  LevelPeak quiet;
  EXPECT_FALSE(LevelPeak::Push(quiet, -0.5f, later));
  EXPECT_EQ(quiet.stamp, 7u) << "a negative value is 0, equal to a zero peak";
}

TEST(FileDropAdorner, ShowsAValidTargetOnceAndHidesOtherwise) {
  auto root = std::make_shared<Element>();
  auto adorner = std::make_shared<FileDropAdorner>();
  root->AddChild(adorner);
  EXPECT_FALSE(adorner->IsVisible());
  EXPECT_FALSE(adorner->IsHitTestable());
  EXPECT_EQ(adorner->AccessibleName(), L"File drop target");
  adorner->SetTarget({0, 0, 10, 10}, 2, L"Drop to open");
  EXPECT_TRUE(adorner->IsVisible());
  // With the flags cleared, repeating the same target must leave them at 0; a drag that reports
  // the same target again then causes no repaint.
  adorner->ClearDirtyFlags(kDirtyAll);
  adorner->SetTarget({0, 0, 10, 10}, 2, L"Drop to open");
  EXPECT_EQ(adorner->DirtyFlags(), 0u);
  adorner->SetTarget({0, 0, 12, 10}, 2, L"Drop to open");
  EXPECT_EQ(adorner->Target.width, 12);
  EXPECT_EQ(adorner->DirtyFlags() & kDirtyPaint, kDirtyPaint);
  // A new kind or label alone is a new target.
  adorner->SetTarget({0, 0, 12, 10}, 3, L"Drop to open");
  EXPECT_EQ(adorner->Kind, 3u);
  adorner->SetTarget({0, 0, 12, 10}, 3, L"Drop to add");
  EXPECT_EQ(adorner->TargetLabel, L"Drop to add");
  // A refused target does more than hide the adorner: the rectangle, kind and label are reset too,
  // so no part of the earlier target remains.
  adorner->SetTarget({0, 0, 10, 10}, 2, L"");
  EXPECT_FALSE(adorner->IsVisible());
  EXPECT_TRUE(adorner->TargetLabel.empty());
  EXPECT_EQ(adorner->Kind, 0u);
  EXPECT_EQ(adorner->Target.width, 0);
  adorner->SetTarget({0, 0, 10, 0}, 2, L"Drop to open");
  EXPECT_FALSE(adorner->IsVisible()) << "a target without height";
}

using PainterHelpers = testing::ControlsTest;

TEST_F(PainterHelpers, BadgeFallsBackToMutedAndDrawsNothingWithoutArea) {
  // One rectangle has no width and the other no height, so each dimension is shown to be enough on
  // its own to suppress the badge.
  for (const Rect& no_area : {Rect{0, 0, 0, 18}, Rect{0, 0, 80, 0}}) {
    PaintBadge(renderer_, no_area, L"x", {1, 0, 0, 1}, FontBold::No, 0, 0, BadgeSwatch::No, Renderer::Literal::Yes);
    EXPECT_TRUE(recorder_.Records().empty()) << no_area.width << " x " << no_area.height;
  }
  // An alpha of 0.005 is nearly invisible, so the label takes the muted colour 352 instead of red.
  // The background in record 0 does not depend on the badge's colour.
  PaintBadge(renderer_, {0, 0, 80, 18}, L"x", {1, 0, 0, 0.005f}, FontBold::No, 0, 0, BadgeSwatch::No,
             Renderer::Literal::Yes);
  ASSERT_EQ(TextColours().size(), 1u);
  EXPECT_EQ(TextColours()[0], Packed(352));
  EXPECT_EQ(recorder_.RecordAt(0).color, Packed(96));
  EXPECT_TRUE(renderer_.TranslatesText()) << "the switch comes back after a literal badge";

  // The results fit 0.14 of the height, held between 2 and 4: 10 would give 1.4 and is raised to
  // 2, 20 gives 2.8, and 100 would give 14 and is cut to 4.
  EXPECT_FLOAT_EQ(BadgeSwatchWidth(10), 2);
  EXPECT_FLOAT_EQ(BadgeSwatchWidth(20), 2.8f);
  EXPECT_FLOAT_EQ(BadgeSwatchWidth(100), 4);
}

// A badge is its background, an optional colour bar, a line along the
// bottom and the label inset 5 from each side, in that order.
TEST_F(PainterHelpers, BadgeLaysOutItsBarBottomLineAndLabel) {
  const Color red{1, 0, 0, 1};
  // The accent mode changes translated text visibly, so the drawn label reveals whether it went
  // through translation. The mode is shared, so it is switched off before the first ASSERT, which
  // could leave the test early.
  SetPseudoLocaleMode(kPseudoLocaleAccents);
  PaintBadge(renderer_, {10, 20, 100, 18}, L"Tag", red, FontBold::Yes, kTextAlignCentre, 0, BadgeSwatch::Yes,
             Renderer::Literal::Yes);
  // The count is taken between the two badges because the recorder keeps adding to one list: 4
  // records for the badge with a bar, then 3 for the one without, 7 in total.
  const std::size_t swatch_records = recorder_.Records().size();
  PaintBadge(renderer_, {10, 20, 100, 18}, L"Tag", red, FontBold::No, kTextAlignEnd, 7, BadgeSwatch::No,
             Renderer::Literal::No);
  SetPseudoLocaleMode(kPseudoLocaleOff);
  const std::vector<render::PrimitiveRecord>& records = recorder_.Records();
  ASSERT_EQ(swatch_records, 4u);
  ASSERT_EQ(records.size(), 7u);
  const float bar = BadgeSwatchWidth(18);
  struct Shape {
    render::PrimitiveKind kind;
    std::array<float, 4> geometry;
    std::uint32_t colour;
  };
  // Rectangles and text hold x, y, width and height, but a line holds its two end points; its y is
  // 20 + 18 - 1 = 37. With a bar, the bar takes the red and the label uses 272; without one, the
  // label itself is red. The bar also shifts the label right and narrows it by its own width.
  const Shape shapes[] = {
      {render::PrimitiveKind::Rect, {10, 20, 100, 18}, Packed(96)},
      {render::PrimitiveKind::Rect, {10, 20, bar, 18}, Packed(red)},
      {render::PrimitiveKind::Line, {10, 37, 110, 37}, Packed(976)},
      {render::PrimitiveKind::Text, {10 + bar + 5, 20, 100 - bar - 10, 18}, Packed(272)},
      {render::PrimitiveKind::Rect, {10, 20, 100, 18}, Packed(96)},
      {render::PrimitiveKind::Line, {10, 37, 110, 37}, Packed(976)},
      {render::PrimitiveKind::Text, {15, 20, 90, 18}, Packed(red)},
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].kind, shapes[i].kind) << i;
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(records[i].geometry[k], shapes[i].geometry[k], 1e-4) << i;
    EXPECT_EQ(records[i].color, shapes[i].colour) << i;
  }
  EXPECT_FLOAT_EQ(records[2].param, 1) << "the bottom line is one unit thick";
  // A text record's aux is its index in the list of text runs, where size and flags are kept. Bits
  // 3 and 4 of the flags hold the alignment, hence the shift by 3 and the mask 3.
  const render::TextRunRecord& literal = recorder_.TextRuns()[records[3].aux];
  EXPECT_EQ(literal.size, 11) << "no size: the small text size";
  EXPECT_TRUE(literal.flags & kTextRunBold);
  EXPECT_EQ(static_cast<std::int32_t>((literal.flags >> 3) & 3), kTextAlignCentre);
  const render::TextRunRecord& plain = recorder_.TextRuns()[records[6].aux];
  EXPECT_EQ(plain.size, 7);
  EXPECT_FALSE(plain.flags & kTextRunBold);
  EXPECT_EQ(static_cast<std::int32_t>((plain.flags >> 3) & 3), kTextAlignEnd);
  const std::vector<std::wstring> texts = DrawnTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], L"Tag") << "a literal label is drawn as given";
  EXPECT_NE(texts[1], L"Tag") << "other labels are translated";
  EXPECT_TRUE(renderer_.TranslatesText());

  // The width a badge needs: the label at the small size, plus 16.
  EXPECT_FLOAT_EQ(BadgeWidth(L"Tag", 0, Renderer::Literal::Yes),
                  MeasureText(L"Tag", 11, FontBold::No, 1000000, 0, TextTranslation::Literal, FontItalic::No).width + 16);
  // A given size replaces the small one for measuring, while the added 16 stays the same. It
  // covers the two label insets of 5 and leaves 6, more than the widest bar of 4.
  EXPECT_FLOAT_EQ(BadgeWidth(L"Tag", 20, Renderer::Literal::Yes),
                  MeasureText(L"Tag", 20, FontBold::No, 1000000, 0, TextTranslation::Literal, FontItalic::No).width + 16);
  // The padded mode makes translated text longer, so the translated badge must come out wider than
  // the literal one.
  SetPseudoLocaleMode(kPseudoLocalePadded);
  const float translated = BadgeWidth(L"Tag", 0, Renderer::Literal::No);
  const float literal_width = BadgeWidth(L"Tag", 0, Renderer::Literal::Yes);
  SetPseudoLocaleMode(kPseudoLocaleOff);
  EXPECT_GT(translated, literal_width) << "a literal label is measured as given";
}

TEST_F(PainterHelpers, SoftShadowLayersGrowBelowTheCardAndFadeOutward) {
  PaintSoftShadow(renderer_, {100, 100, 200, 100}, 10);
  const std::vector<render::PrimitiveRecord>& records = recorder_.Records();
  ASSERT_FALSE(records.empty());
  // 14 is an upper limit and not an exact count, so the painter may leave out layers too faint to
  // matter.
  ASSERT_LE(records.size(), 14u);
  // The last layer is the narrowest: spread 30 / 14, shifted down by 12, at
  // 0.37 x the shadow's alpha x (13 / 14) squared.
  const render::PrimitiveRecord& inner = records.back();
  // The spread is about 2.14, so the inner layer starts at x 97.86 and y 109.86, measures 204.29 x
  // 104.29 and has a corner radius of 12.14.
  const float spread = 30.0f / 14;
  EXPECT_NEAR(inner.geometry[0], 100 - spread, 1e-3);
  EXPECT_NEAR(inner.geometry[1], 100 - spread + 12, 1e-3);
  EXPECT_NEAR(inner.geometry[2], 200 + 2 * spread, 1e-3);
  EXPECT_NEAR(inner.geometry[3], 100 + 2 * spread, 1e-3);
  EXPECT_NEAR(inner.param, 10 + spread, 1e-3) << "the corners grow with the spread";
  const float alpha = 0.37f * ThemeColorNumber(1040).a * (13.0f / 14) * (13.0f / 14);
  // The top byte of a packed colour is its alpha. With the default shadow alpha of 0.35 this is
  // 0.37 x 0.35 x 0.862, about 0.112, or 28.5 of 255; the tolerance of 1 allows for rounding to a
  // whole byte.
  EXPECT_NEAR(static_cast<float>(inner.color >> 24), alpha * 255, 1.0f);
  // Each earlier layer is wider and fainter.
  for (std::size_t i = 1; i < records.size(); ++i) {
    EXPECT_GT(records[i - 1].geometry[2], records[i].geometry[2]);
    // Widths must differ strictly, but alphas may be equal, because two faint layers can round to
    // the same byte.
    EXPECT_LE(records[i - 1].color >> 24, records[i].color >> 24);
  }
}

TEST_F(PainterHelpers, DialogFrameIsOneCardInTheDefaultLookAndAWindowInARetroLook) {
  {
    // The painter is never handed to PaintDialogFrame, yet receives its calls, so it is in effect
    // for as long as it exists. The inner block ends its life before the retro painter is created.
    testing::RecordingChromePainter painter;
    PaintDialogFrame(renderer_, {10, 10, 100, 80}, L"Title");
    ASSERT_EQ(painter.calls.size(), 1u);
    EXPECT_EQ(painter.calls[0].kind, ChromeElement::PopupFrame);
    EXPECT_FLOAT_EQ(painter.calls[0].args.Radius, 10);
    EXPECT_EQ(ChromeDialogMargin(), 0);
    EXPECT_EQ(ChromeDialogCaptionHeight(), 0);
  }
  testing::RetroChromePainter retro;
  PaintDialogFrame(renderer_, {10, 10, 100, 80}, L"Title");
  ASSERT_GE(retro.calls.size(), 2u);
  EXPECT_EQ(retro.calls[0].kind, ChromeElement::Window);
  EXPECT_EQ(retro.calls[1].kind, ChromeElement::Caption);
  EXPECT_FLOAT_EQ(retro.calls[1].args.Bounds.height, 32);
  EXPECT_EQ(ChromeDialogMargin(), 4);
  EXPECT_EQ(ChromeDialogCaptionHeight(), 32);
  EXPECT_EQ(StandardControlHeight(), 28);
}

// A default look whose cards grow unevenly, and a retro look whose frame is
// thicker at the top.
class OutsetPainter : public testing::RecordingChromePainter {
 public:
  // Four different insets show which side each one moves: x is 10 - 1 = 9, y is 10 - 2 = 8, the
  // width is 100 + 1 + 3 = 104 and the height 80 + 2 + 4 = 86.
  ChromeInsets PopupInsets() override { return {1, 2, 3, 4}; }
};
class UnevenRetroPainter : public testing::RetroChromePainter {
 public:
  ChromeInsets FrameInsets() override { return {2, 5, 3, 1}; }
};

TEST_F(PainterHelpers, DialogCardGrowsByThePaintersOutsets) {
  {
    OutsetPainter painter;
    PaintDialogFrame(renderer_, {10, 10, 100, 80}, L"Title");
    ASSERT_EQ(painter.calls.size(), 1u);
    const ChromeElementArgs& card = painter.calls[0].args;
    EXPECT_FLOAT_EQ(card.Bounds.x, 9);
    EXPECT_FLOAT_EQ(card.Bounds.y, 8);
    EXPECT_FLOAT_EQ(card.Bounds.width, 104);
    EXPECT_FLOAT_EQ(card.Bounds.height, 86);
    EXPECT_EQ(card.State, 0);
    EXPECT_EQ(Packed(card.Fill), Packed(16));
    EXPECT_EQ(Packed(card.Stroke), Packed(144));
    EXPECT_FLOAT_EQ(card.StrokeWidth, 1);
    EXPECT_TRUE(DrawnTexts().empty()) << "the plain card has no title";
  }
  UnevenRetroPainter retro;
  EXPECT_EQ(ChromeDialogMargin(), 5) << "the largest of the frame's insets";
}

// A retro look whose caption style the case chooses.
class StyledRetroPainter : public testing::RetroChromePainter {
 public:
  explicit StyledRetroPainter(CaptionStyle style) : style_(style) {}
  CaptionStyle CaptionStyleOf() override { return style_; }

 private:
  CaptionStyle style_;
};

TEST_F(PainterHelpers, RetroDialogWindowDrawsItsCaptionInThePaintersStyle) {
  // The painter hands back the frame's own rectangle as its inner one.
  const Rect card{10, 10, 300, 120};
  // The decoration is the menu or close box at the left end of the caption. The numbers are theme
  // colours for the caption, the title and the backing behind the title. The two rows differ in
  // three style flags at once, so they do not show which flag picks the colours.
  const struct {
    const char* id;
    CaptionStyle style;
    ChromeElement decoration;
    Rect decoration_rect;
    int caption_fill;
    int title_colour;
    int title_backing;
  } cases[] = {
      {"a dark caption with a window menu",
       {.HasWindowMenu = true, .CloseAtLeft = false, .HasMinimize = false, .HasMaximize = false,
        .CloseAtRight = false, .CenterTitle = true, .TitleBackdrop = false, .TitlePadding = 0, .Insets = {}},
       ChromeElement::CaptionMenu, {10, 10, 46, 32}, 208, 288, 208},
      {"a light caption with a close box",
       {.HasWindowMenu = false, .CloseAtLeft = true, .HasMinimize = false, .HasMaximize = false,
        .CloseAtRight = false, .CenterTitle = true, .TitleBackdrop = true, .TitlePadding = 0, .Insets = {}},
       ChromeElement::CaptionClose, {10, 10, 46, 32}, 0, 272, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    StyledRetroPainter painter(c.style);
    // Clearing the recorder for each case matters because the title is later read as the last
    // record and DrawnTexts() must hold exactly one entry.
    recorder_.ClearForReuse();
    PaintDialogFrame(renderer_, card, L"Title");
    // The order is fixed, since later calls paint over earlier ones: window, caption band,
    // decoration, title backing. The title text itself goes to the recorder, not to the painter.
    ASSERT_EQ(painter.calls.size(), 4u);
    const auto& frame = painter.calls[0];
    EXPECT_EQ(frame.kind, ChromeElement::Window);
    EXPECT_EQ(frame.args.State, kChromeActive);
    EXPECT_EQ(Packed(frame.args.Fill), Packed(0));
    EXPECT_EQ(Packed(frame.args.Stroke), Packed(144));
    const auto& band = painter.calls[1];
    EXPECT_EQ(band.kind, ChromeElement::Caption);
    EXPECT_EQ(band.args.State, kChromeActive);
    EXPECT_FLOAT_EQ(band.args.Bounds.width, 300);
    EXPECT_FLOAT_EQ(band.args.Bounds.height, 32);
    EXPECT_EQ(Packed(band.args.Fill), Packed(c.caption_fill));
    EXPECT_EQ(Packed(band.args.Stroke), Packed(144));
    const auto& decoration = painter.calls[2];
    EXPECT_EQ(decoration.kind, c.decoration);
    EXPECT_FLOAT_EQ(decoration.args.Bounds.x, c.decoration_rect.x);
    EXPECT_FLOAT_EQ(decoration.args.Bounds.width, c.decoration_rect.width);
    EXPECT_FLOAT_EQ(decoration.args.Bounds.height, c.decoration_rect.height);
    EXPECT_EQ(Packed(decoration.args.Fill), Packed(c.caption_fill));
    // The decoration is filled like the caption and stroked in the title's colour, so its glyph
    // stands out from the band just as the title does.
    EXPECT_EQ(Packed(decoration.args.Stroke), Packed(c.title_colour));
    const auto& backing = painter.calls[3];
    EXPECT_EQ(backing.kind, ChromeElement::CaptionTitle);
    EXPECT_EQ(Packed(backing.args.Fill), Packed(c.title_backing));
    EXPECT_EQ(backing.args.StrokeWidth, 0);
    // The title is centred in the slot after the decoration.
    const Rect slot{56, 10, 254, 32};
    // The slot starts at 10 + 46 = 56 and is 300 - 46 = 254 wide, so its centre is 183. Only the
    // centre is compared, because the backing's width follows the measured title.
    EXPECT_NEAR(backing.args.Bounds.x + backing.args.Bounds.width / 2, slot.x + slot.width / 2, 0.01);
    ASSERT_EQ(DrawnTexts(), std::vector<std::wstring>{L"Title"});
    EXPECT_EQ(TextColours()[0], Packed(c.title_colour));
    // Bold at the body size, centred in its backing.
    const render::PrimitiveRecord& title = recorder_.Records().back();
    EXPECT_FLOAT_EQ(title.geometry[0], backing.args.Bounds.x);
    EXPECT_FLOAT_EQ(title.geometry[2], backing.args.Bounds.width);
    const render::TextRunRecord& run = recorder_.TextRuns()[title.aux];
    EXPECT_EQ(run.size, 13);
    EXPECT_TRUE(run.flags & kTextRunBold);
    EXPECT_EQ(static_cast<std::int32_t>((run.flags >> 3) & 3), kTextAlignCentre);
  }
  // A style that does not centre its title draws it from the start.
  {
    StyledRetroPainter plain(CaptionStyle{});
    recorder_.ClearForReuse();
    PaintDialogFrame(renderer_, card, L"Title");
    ASSERT_EQ(DrawnTexts(), std::vector<std::wstring>{L"Title"});
    const render::PrimitiveRecord& title = recorder_.Records().back();
    EXPECT_EQ(static_cast<std::int32_t>((recorder_.TextRuns()[title.aux].flags >> 3) & 3), kTextAlignStart);
  }
  // A frame with no room inside draws only itself.
  StyledRetroPainter flat(CaptionStyle{});
  recorder_.ClearForReuse();
  // The height of 0 leaves no space for a caption, so the painter stops after the window itself
  // and neither a band nor a title is drawn.
  PaintDialogFrame(renderer_, {10, 10, 300, 0}, L"Title");
  ASSERT_EQ(flat.calls.size(), 1u);
  EXPECT_EQ(flat.calls[0].kind, ChromeElement::Window);
  EXPECT_TRUE(DrawnTexts().empty());
}

TEST_F(PainterHelpers, BackdropIsTheScrimAndTheDisabledEffectIsOneChromeElement) {
  PaintBackdrop(renderer_, {0, 0, 50, 40});
  ASSERT_EQ(recorder_.Records().size(), 1u);
  EXPECT_EQ(recorder_.RecordAt(0).color, Packed(1024));

  testing::RecordingChromePainter painter;
  const Color tint{0.2f, 0.3f, 0.4f, 1};
  // The three calls cover one reason each for drawing nothing: the suppress flag, no width and no
  // height. The later call with the flag off and a real area proves that the painter does receive
  // the effect.
  PaintDisabledEffect(renderer_, {0, 0, 50, 40}, true, tint);
  PaintDisabledEffect(renderer_, {0, 0, 0, 40}, false, tint);
  PaintDisabledEffect(renderer_, {0, 0, 50, 0}, false, tint);
  EXPECT_TRUE(painter.calls.empty()) << "suppressed or without area";
  PaintDisabledEffect(renderer_, {1, 2, 50, 40}, false, tint);
  ASSERT_EQ(painter.calls.size(), 1u);
  EXPECT_EQ(painter.calls[0].kind, ChromeElement::DisabledOverlay);
  EXPECT_EQ(painter.calls[0].args.State, 8);
  EXPECT_EQ(painter.calls[0].args.Fill.b, 0.4f);
  EXPECT_EQ(painter.calls[0].args.StrokeWidth, 0);
}

TEST_F(PainterHelpers, CloseButtonRingsOnlyWhenFocused) {
  testing::RecordingChromePainter painter;
  PaintCloseButton(renderer_, {0, 0, 26, 26}, false);
  PaintCloseButton(renderer_, {0, 0, 26, 26}, true);
  // The unfocused button makes one call and the focused one two, so entries 0 and 1 are the glyphs
  // and entry 2 is the ring.
  ASSERT_EQ(painter.calls.size(), 3u);
  EXPECT_EQ(painter.calls[0].kind, ChromeElement::CloseGlyph);
  // Both shapes are inset from the 26 wide button: the glyph by 4 on each side, which leaves 18,
  // and the ring by 2, which leaves 22, so the ring runs around the glyph and stays inside the
  // button.
  EXPECT_FLOAT_EQ(painter.calls[0].args.Bounds.width, 18);
  EXPECT_EQ(painter.calls[1].args.State, kChromeFocused);
  EXPECT_EQ(painter.calls[2].kind, ChromeElement::FocusRing);
  EXPECT_FLOAT_EQ(painter.calls[2].args.Bounds.width, 22);
  EXPECT_EQ(Packed(painter.calls[0].args.Stroke), Packed(320));
  EXPECT_EQ(painter.calls[0].args.Fill.a, 0);
  EXPECT_EQ(Packed(painter.calls[2].args.Stroke), Packed(160));
  EXPECT_FLOAT_EQ(painter.calls[2].args.StrokeWidth, 1.5f);
  EXPECT_FLOAT_EQ(painter.calls[2].args.Radius, 4);
}

}  // namespace
}  // namespace vx::ui
