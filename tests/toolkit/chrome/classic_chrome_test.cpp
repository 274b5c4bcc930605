// The classic painters: the pixel unit, pixel glyphs, faces, frames, tabs,
// focus rectangles, empty rectangles and their slot answers.
#include "toolkit/chrome/classic_chrome.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/toolkit/chrome/chrome_test_support.h"

namespace vx::ui {
namespace {

using testing::GeometryRect;
using testing::PrimitiveKind;
using K = PrimitiveKind;

// Pins what the Win31 and Macintosh painters draw and which content rectangle they hand back. The
// tests set a UI scale, which fixes the pixel unit p, paint one element into the recorder, and
// compare the number, order, geometry and colour of the records. Since many checks address a
// record by its index, the order in which a painter draws is part of what is tested. The helpers
// for glyphs, outlines and bevels are tested directly first, and later counts build on theirs: an
// outline is four records, a bevel four and a cross thirteen.
class ClassicChromeTest : public testing::RecordingChromeTest {
 protected:
  std::shared_ptr<ChromePainter> win31_ = MakeWin31ChromePainter();
  std::shared_ptr<ChromePainter> mac_ = MakeMacintoshChromePainter();
};

// Compares field by field, so a failure names the side that differs. It does not stop the test,
// which lets a table loop go on to its next case.
void ExpectRect(const Rect& actual, const Rect& expected) {
  EXPECT_FLOAT_EQ(actual.x, expected.x);
  EXPECT_FLOAT_EQ(actual.y, expected.y);
  EXPECT_FLOAT_EQ(actual.width, expected.width);
  EXPECT_FLOAT_EQ(actual.height, expected.height);
}

// The unit is the scale rounded to a whole number and never below one: 1.49 gives 1, 1.5 gives 2,
// and 0.75 gives 1.
TEST_F(ClassicChromeTest, PixelUnitFollowsTheUiScale) {
  SetUiScale(1.49f);
  EXPECT_FLOAT_EQ(ClassicPixelUnit(), 1);
  SetUiScale(1.5f);
  EXPECT_FLOAT_EQ(ClassicPixelUnit(), 2);
  SetUiScale(0.75f);
  EXPECT_FLOAT_EQ(ClassicPixelUnit(), 1);
  // Each edge is rounded by itself and the size is taken from the rounded edges. Here the left
  // edge 0.5 becomes 1 and the right edge 2.7 becomes 3, so the width is 2; the bottom edge 4.4
  // becomes 4, so the height is 3.
  ExpectRect(SnapRectToWholeUnits({0.5f, 1.4f, 2.2f, 3.0f}), {1, 1, 2, 3});
  ExpectRect(SnapRectToWholeUnits({0, 2.6f, 1, 1}), {0, 3, 1, 1});  // the top rounds up too
  // A negative width puts the right edge at 1, left of the left edge at 4. The result keeps its
  // origin and gets width zero rather than a negative one.
  ExpectRect(SnapRectToWholeUnits({4, 4, -3, 1}), {4, 4, 0, 1});
  // The bottom edge is 1.4 + 2.2 = 3.6, which rounds to 4, so the height is 4 - 1 = 3. Rounding
  // the height alone would give 2 and leave a gap to a neighbour that starts at 3.6.
  ExpectRect(SnapRectToWholeUnits({0, 1.4f, 1, 2.2f}), {0, 1, 1, 3});  // from the rounded bottom edge
}

TEST_F(ClassicChromeTest, CrossTooBigForItsCellsShrinksThemAndCentres) {
  SetUiScale(2);
  // Seven cells of 2 need 14, more than the 10 there are, so the cells drop to 1. The spare 3 is
  // halved to 1.5 and rounds to 2, which is where the glyph starts on both axes.
  DrawPixelGlyph(renderer_, kCrossGlyph, {0, 0, 10, 10}, {0, 0, 0, 1});
  // Seven rows: 2 + 2 + 2 + 1 + 2 + 2 + 2 runs, one rectangle each.
  ASSERT_EQ(Records().size(), 13u);
  ExpectRect(GeometryRect(Records()[0]), {2, 2, 1, 1});
  ExpectRect(GeometryRect(Records()[1]), {8, 2, 1, 1});
  // Three rows of two runs come before it, hence index 6. It is row 3 from column 2, three cells
  // wide: x = 2 + 2 and y = 2 + 3.
  ExpectRect(GeometryRect(Records()[6]), {4, 5, 3, 1});  // the middle row's one run
  Clear();
  DrawPixelGlyph(renderer_, kCrossGlyph, {0, 0, 20, 20}, {0, 0, 0, 1});
  // Now 14 fits into 20, so the cells stay at 2 and the margin is (20 - 14) / 2 = 3.
  ExpectRect(GeometryRect(Records()[0]), {3, 3, 2, 2});
  // Too low (not too narrow) also shrinks the cells; a clear colour draws nothing.
  Clear();
  DrawPixelGlyph(renderer_, kCrossGlyph, {0, 0, 20, 10}, {0, 0, 0, 1});
  // The height alone forces one-unit cells, and each axis is then centred by itself: (20 - 7) / 2
  // = 6.5 rounds to 7 across, (10 - 7) / 2 = 1.5 rounds to 2 down.
  ExpectRect(GeometryRect(Records()[0]), {7, 2, 1, 1});
  Clear();  // too narrow
  DrawPixelGlyph(renderer_, kCrossGlyph, {0, 0, 10, 20}, {0, 0, 0, 1});
  ExpectRect(GeometryRect(Records()[0]), {2, 7, 1, 1});
  // Cells never shrink below one unit: a rectangle smaller than the glyph
  // gets it at one unit a cell, overhanging evenly.
  Clear();
  DrawPixelGlyph(renderer_, kCrossGlyph, {0, 0, 5, 5}, {0, 0, 0, 1});
  // (5 - 7) / 2 = -1 on both axes, so one cell hangs over at each side.
  ExpectRect(GeometryRect(Records()[0]), {-1, -1, 1, 1});
  Clear();
  DrawPixelGlyph(renderer_, kCrossGlyph, {0, 0, 20, 20}, {0, 0, 0, 0});
  EXPECT_TRUE(Records().empty());
  // A glyph with a size but no rows draws nothing (and reads nothing).
  DrawPixelGlyph(renderer_, PixelGlyph{.width = 3, .height = 3}, {0, 0, 20, 20}, {0, 0, 0, 1});
  EXPECT_TRUE(Records().empty());
}

// The five calls share one recording, and each starts at its own x (0, 20, 40, 60) so that a stray
// band can be traced to its call. The last outline returns to x = 0 and is told by its position at
// the end of the list.
TEST_F(ClassicChromeTest, OutlinesAndBevelsAreBandsInside) {
  const Color light{1, 1, 1, 1};
  const Color dark{0, 0, 0, 1};
  FillOutline(renderer_, {0, 0, 10, 6}, dark, 2);
  FillBevel(renderer_, {20, 0, 10, 6}, light, dark, 2);
  // A clear light colour drops the two light bands and leaves the dark ones where they were, so
  // the call adds two records instead of four.
  FillBevel(renderer_, {40, 0, 10, 6}, {1, 1, 1, 0}, dark, 2);
  FillBevel(renderer_, {60, 0, 4, 6}, light, dark, 2);  // 2t is not less than the width
  FillOutline(renderer_, {0, 0, 10, 2}, dark, 2);       // one band only
  // The bevel's light bands stop short of the right and bottom edges: the top one is 8 wide out of
  // 10, and the left one ends at y = 4. The dark right band takes the full height, so the top
  // right and bottom left corners both belong to the dark side.
  const std::vector<Rect> expected = {
      {0, 0, 10, 2},  {0, 4, 10, 2},  {0, 2, 2, 2},  {8, 2, 2, 2},   // outline
      {20, 0, 8, 2},  {20, 2, 2, 2},  {28, 0, 2, 6}, {20, 4, 8, 2},  // bevel: light, then dark
      {48, 0, 2, 6},  {40, 4, 8, 2},                                  // dark only
      {0, 0, 10, 2}};
  // Must stop the test on a mismatch, because the loop below indexes the records by the length of
  // the expected list.
  ASSERT_EQ(Records().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectRect(GeometryRect(Records()[i]), expected[i]);
  }
}

// Addresses are compared, so the answer has to be the shared glyph object itself and not an equal
// copy. An element that is no arrow falls back to the right arrow, as Panel shows, and a direction
// other than 3, 4 or 5 does the same, as 2 shows.
TEST_F(ClassicChromeTest, ArrowsByKindAndDirection) {
  EXPECT_EQ(&ArrowGlyph(ChromeElement::ArrowUp), &kArrowUpGlyph);
  EXPECT_EQ(&ArrowGlyph(ChromeElement::ArrowDown), &kArrowDownGlyph);
  EXPECT_EQ(&ArrowGlyph(ChromeElement::ArrowLeft), &kArrowLeftGlyph);
  EXPECT_EQ(&ArrowGlyph(ChromeElement::Panel), &kArrowRightGlyph);
  EXPECT_EQ(ArrowElementForDirection(3), ChromeElement::ArrowUp);
  EXPECT_EQ(ArrowElementForDirection(4), ChromeElement::ArrowDown);
  EXPECT_EQ(ArrowElementForDirection(5), ChromeElement::ArrowLeft);
  EXPECT_EQ(ArrowElementForDirection(2), ChromeElement::ArrowRight);
}

TEST_F(ClassicChromeTest, MacintoshFaceOutlineUnlessFilledWithTheBorder) {
  Color border = CurrentTheme().Border;
  const Rect r{0, 0, 60, 20};
  // The face already has the outline's colour, so the outline is left out and one rounded
  // rectangle remains.
  mac_->Paint(renderer_, ChromeElement::Card, {.Bounds = r, .Fill = border});
  EXPECT_EQ(Kinds(), std::vector<K>{K::RoundedRect});
  Clear();
  // Alpha takes part in the comparison: the same colour at 0.95 counts as different and brings the
  // outline back.
  border.a = 0.95f;
  mac_->Paint(renderer_, ChromeElement::Card, {.Bounds = r, .Fill = border});
  EXPECT_EQ(Kinds(), (std::vector<K>{K::RoundedRect, K::RoundedRect}));
  // The stroke is centred on its geometry, so a line one unit wide is inset by half a unit to stay
  // inside the bounds: 60 - 2 x 0.5 = 59.
  ExpectRect(GeometryRect(Records()[1]), {0.5f, 0.5f, 59, 19});
  // A face differing from the border in one channel only is outlined.
  for (float Color::*channel : {&Color::r, &Color::g, &Color::b}) {
    Clear();
    Color face = CurrentTheme().Border;
    // Moves the channel by half towards the farther end, which keeps it within 0 to 1 and far from
    // the border's value whatever the theme holds.
    face.*channel = face.*channel > 0.5f ? face.*channel - 0.5f : face.*channel + 0.5f;
    mac_->Paint(renderer_, ChromeElement::Card, {.Bounds = r, .Fill = face});
    EXPECT_EQ(Records().size(), 2u);
  }
  Clear();
  const Rect content = mac_->Paint(renderer_, ChromeElement::Button, {.Bounds = r, .State = kChromeDefault});
  EXPECT_EQ(Records().size(), 3u) << "face, outline and the default ring";
  // The default ring lies outside the bounds by 2 on each side, so a caller has to leave room
  // around the button. The content rectangle below is inset by 2 from the bounds and does not
  // depend on the ring's reach.
  ExpectRect(GeometryRect(Records()[2]), {-2, -2, 64, 24});
  ExpectRect(content, {2, 2, 56, 16});
}

// The box is a centred square whose side is the shorter side of the bounds less 2p. With p = 2,
// bounds of 6 leave 2 and bounds of 8 leave 4, neither of them more than 2p, so nothing is drawn;
// bounds of 16 leave 12.
TEST_F(ClassicChromeTest, MacintoshCaptionButtonNeedsRoomForItsBox) {
  SetUiScale(2);
  EXPECT_FLOAT_EQ(ClassicPixelUnit(), 2);
  mac_->Paint(renderer_, ChromeElement::CaptionClose, {.Bounds = {0, 0, 6, 6}});
  EXPECT_TRUE(Records().empty());
  // A side of exactly 2p is still too small.
  mac_->Paint(renderer_, ChromeElement::CaptionClose, {.Bounds = {0, 0, 8, 8}});
  EXPECT_TRUE(Records().empty());
  mac_->Paint(renderer_, ChromeElement::CaptionMaximize, {.Bounds = {0, 0, 16, 16}});
  // The box (fill and outline) and the zoom box's inner outline.
  EXPECT_EQ(Records().size(), 9u);
}

// The shadow takes the last unit on the right and at the bottom, so the body here is 38 x 18. Both
// bands start 2 in from the top or left, which makes the shadow look offset, and they are recorded
// before the body so that it is painted over them.
TEST_F(ClassicChromeTest, MacintoshShadowStartsAUnitInAndNeedsRoomUnderAWindow) {
  SetUiScale(2);
  mac_->Paint(renderer_, ChromeElement::Window, {.Bounds = {0, 0, 40, 20}});
  ASSERT_GE(Records().size(), 2u);
  ExpectRect(GeometryRect(Records()[0]), {38, 2, 2, 18});
  ExpectRect(GeometryRect(Records()[1]), {2, 18, 38, 2});
  // One unit high: the body is empty; a window then casts no shadow, a popup
  // still does.
  Clear();
  mac_->Paint(renderer_, ChromeElement::Window, {.Bounds = {0, 0, 40, 2}});
  EXPECT_TRUE(Records().empty());
  // The right band would start at y = 2 and have no height, so only the bottom band is left, and
  // its y is 2 - 2 = 0.
  mac_->Paint(renderer_, ChromeElement::PopupFrame, {.Bounds = {0, 0, 40, 2}});
  ASSERT_EQ(Records().size(), 1u);
  ExpectRect(GeometryRect(Records()[0]), {2, 0, 38, 2});
}

// The line's centre lies half a unit past the middle of the rectangle. For the vertical one that
// is 10 + 20 / 2 + 0.5 = 20.5, and for the horizontal one 10 + 6 / 2 + 0.5 = 13.5, so a line one
// unit wide covers a whole unit instead of straddling two.
TEST_F(ClassicChromeTest, MacintoshSeparatorsAreDottedThroughTheMiddle) {
  mac_->Paint(renderer_, ChromeElement::Separator, {.Bounds = {10, 0, 20, 20}, .Direction = 2});
  ASSERT_GT(Records().size(), 1u) << "dotted";
  EXPECT_FLOAT_EQ(Records()[0].geometry[0], 20.5f);
  Clear();
  mac_->Paint(renderer_, ChromeElement::Separator, {.Bounds = {0, 10, 40, 6}, .Direction = 1});
  ASSERT_GT(Records().size(), 1u) << "dotted";
  EXPECT_FLOAT_EQ(Records()[0].geometry[1], 13.5f);
}

// The pattern is the second record, drawn over the one before it. Its param is 1 because p is 1 at
// the scale SetUp leaves.
TEST_F(ClassicChromeTest, MacintoshScrollTrackIsACheckerboardInPixelUnits) {
  mac_->Paint(renderer_, ChromeElement::ScrollTrack, {.Bounds = {0, 0, 12, 100}});
  ASSERT_GE(Records().size(), 2u);
  EXPECT_EQ(Records()[1].kind, K::Pattern);
  EXPECT_EQ(Records()[1].aux, 0u);
  EXPECT_FLOAT_EQ(Records()[1].param, 1);
  EXPECT_EQ(Records()[1].color, testing::Packed(CurrentTheme().Border));
}

// A half-transparent fill gets a single record and keeps the whole bounds as content. A clear or
// opaque one gets the frame, whose insets of 4 on each side leave 92 x 72 out of 100 x 80. The 6 x
// 6 case cannot hold 4 + 4, so it falls back to a fill and four outline bands, with the content
// one unit inside.
TEST_F(ClassicChromeTest, Win31WindowFrameOnlyForOpaqueOrClearFills) {
  const Rect r{0, 0, 100, 80};
  struct Case {
    float alpha;
    std::size_t records;
    Rect content;
    // Has a default so that only the case too small for the frame needs to name its bounds.
    Rect bounds = {0, 0, 100, 80};
  };
  // The last: too small for the frame, the outline alone, and inside it.
  const Case cases[] = {
      {0.5f, 1, r}, {0, 14, {4, 4, 92, 72}}, {1, 14, {4, 4, 92, 72}}, {1, 5, {1, 1, 4, 4}, {0, 0, 6, 6}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    Clear();
    const Rect content =
        win31_->Paint(renderer_, ChromeElement::Window, {.Bounds = c.bounds, .Fill = {1, 1, 1, c.alpha}});
    EXPECT_EQ(Records().size(), c.records);
    ExpectRect(content, c.content);
  }
}

// With p = 2 the limits are 6p = 12 across and 4p = 8 down, and both are exclusive: a tab of
// exactly that size is skipped.
TEST_F(ClassicChromeTest, Win31Tabs) {
  SetUiScale(2);
  win31_->Paint(renderer_, ChromeElement::Tab, {.Bounds = {0, 0, 12, 30}, .State = kChromeSelected});
  EXPECT_TRUE(Records().empty()) << "not wider than 6p";
  win31_->Paint(renderer_, ChromeElement::Tab, {.Bounds = {0, 0, 40, 8}, .State = kChromeSelected});
  EXPECT_TRUE(Records().empty()) << "not taller than 4p";
  // No Clear is needed before this call, since the two skipped tabs left the recorder empty.
  win31_->Paint(renderer_, ChromeElement::Tab, {.Bounds = {0, 0, 40, 30}, .Fill = {1, 1, 1, 1}});
  ASSERT_EQ(Records().size(), 10u);
  ExpectRect(GeometryRect(Records()[0]), {0, 4, 40, 26});     // lifted by 2p
  // The line is one unit high and ends at the tab's lower edge: 30 - 2 = 28. It is drawn last,
  // over the body that reaches down to the same edge.
  ExpectRect(GeometryRect(Records()[9]), {0, 28, 40, 2});     // the line under an unselected tab
  Clear();
  win31_->Paint(renderer_, ChromeElement::Tab, {.Bounds = {0, 0, 40, 30}, .State = kChromeSelected});
  // Two fewer than the unselected tab's ten: the body fill and the closing line are both gone,
  // which leaves the edge lines alone.
  EXPECT_EQ(Records().size(), 8u) << "selected: no fill given, no line under it";
}

// Squares of one unit are set two units apart. The top and bottom edges go first, in pairs from x
// = 0 to 8, then the left and right edges in pairs from y = 1, so that no corner is drawn twice.
// The lists are compared in order, so changing the drawing order fails the test even if the
// picture is the same.
TEST_F(ClassicChromeTest, Win31FocusRectangleIsDotted) {
  win31_->Paint(renderer_, ChromeElement::FocusRing, {.Bounds = {0, 0, 10, 6}});
  std::vector<std::pair<float, float>> squares;
  for (const auto& r : Records()) squares.emplace_back(r.geometry[0], r.geometry[1]);
  const std::vector<std::pair<float, float>> expected = {
      {0, 0}, {0, 5}, {2, 0}, {2, 5}, {4, 0}, {4, 5}, {6, 0}, {6, 5}, {8, 0}, {8, 5},
      {0, 1}, {9, 1}, {0, 3}, {9, 3}};
  EXPECT_EQ(squares, expected);
  EXPECT_EQ(Records()[0].color, testing::Packed(CurrentTheme().Text));
}

TEST_F(ClassicChromeTest, EmptyRectanglesAndKindsPastTheLast) {
  for (ChromePainter* painter : {win31_.get(), mac_.get()}) {
    Clear();
    // Both sides collapse when snapped: x runs from 5.2 to 5.4 and y from 5 to 5.3, and every edge
    // rounds to 5.
    const Rect back = painter->Paint(renderer_, ChromeElement::Caption, {.Bounds = {5.2f, 5, 0.2f, 0.3f}});
    EXPECT_TRUE(Records().empty());
    EXPECT_FLOAT_EQ(back.x, 5.2f) << "the argument rectangle, not the snapped one";
    // A kind outside the known range is drawn as a plain surface, one fill and four bands. Unlike
    // a Panel with a stroke, it answers with its whole bounds and not with the inside of its
    // border.
    const Rect odd = painter->Paint(renderer_, static_cast<ChromeElement>(38),
                                    {.Bounds = {0, 0, 30, 20}, .Fill = {1, 1, 1, 1}, .Stroke = {0, 0, 0, 1},
                                     .StrokeWidth = 1});
    EXPECT_EQ(Records().size(), 5u) << "a surface: fill and outline";
    ExpectRect(odd, {0, 0, 30, 20});
    Clear();
    // A width that is not a number has to be caught before any drawing, even though the height and
    // the fill are usable.
    painter->Paint(renderer_, ChromeElement::Panel, {.Bounds = {0, 0, NAN, 20}, .Fill = {1, 1, 1, 1}});
    EXPECT_TRUE(Records().empty());
  }
  // Zero width but some height still draws: the dotted line at x + p / 2;
  // so does a negative width, which snaps to zero. The radius, inset and
  // stroke width are not read for it.
  for (const ChromeElementArgs& args :
       {ChromeElementArgs{.Bounds = {10, 0, 0, 20}, .Direction = 2},
        ChromeElementArgs{.Bounds = {10, 0, -3, 20}, .Direction = 2, .StrokeWidth = -2, .Radius = -1, .Inset = NAN}}) {
    Clear();
    const Rect back = mac_->Paint(renderer_, ChromeElement::Separator, args);
    ASSERT_FALSE(Records().empty());
    // p is 1 here, so the line lies at 10 + 0.5 for both widths. The answer still carries the
    // width passed in, 0 or -3, and not the snapped zero.
    EXPECT_FLOAT_EQ(Records()[0].geometry[0], 10.5f);
    EXPECT_FLOAT_EQ(back.width, args.Bounds.width);
  }
}

// Checks the whole answer of an element in one row: how many records it takes and what room it
// leaves. Elements that frame content answer with a rectangle made from the snapped bounds, while
// those expected to return r must give back the unsnapped 10.4.
TEST_F(ClassicChromeTest, ContentRectanglesAndRecordCounts) {
  SetUiScale(2);  // p = 2
  struct Case {
    const char* name;
    bool mac;
    ChromeElement kind;
    std::uint16_t state;
    std::size_t records;
    Rect content;
    Color fill = {};
    float stroke_width = 0;  // in black
  };
  // The fraction is there on purpose: it tells an answer built from the snapped rectangle, at x =
  // 10, from the argument handed straight back.
  const Rect r{10.4f, 20, 60, 40};  // snaps to (10, 20, 60, 40)
  const Color red{1, 0, 0, 1};
  // The counts are sums of parts. The Macintosh window has 2 shadow bands, a body and 4 outline
  // bands, so 7; its content loses 2 on the left and 4 on the right, 60 - 6 = 54. A Win31 face is
  // 1 + 4 + 4 = 9, and 13 with the extra outline, which also moves the content in from 2p to 3p.
  // The close button is that face of 9 plus the 13 runs of the cross, 22 in all.
  const Case cases[] = {
      {"mac window: shadow, body, outline", true, ChromeElement::Window, 0, 7, {12, 22, 54, 34}},
      {"mac popup", true, ChromeElement::PopupFrame, 0, 7, {12, 22, 54, 34}},
      {"mac field", true, ChromeElement::Field, 0, 5, {12, 22, 56, 36}},
      {"mac tooltip", true, ChromeElement::Tooltip, 0, 5, {12, 22, 56, 36}},
      {"mac caption, pinstriped", true, ChromeElement::Caption, kChromeActive, 6, {12, 22, 56, 36}},
      {"mac window menu: nothing", true, ChromeElement::CaptionMenu, 0, 0, r},
      {"mac surface: inside its border", true, ChromeElement::Panel, 0, 4, {13, 23, 54, 34}, {}, 3},
      {"mac surface with no stroke width: no border to inset", true, ChromeElement::Panel, 0, 0, {10, 20, 60, 40}},
      {"mac menu bar title, not selected: nothing", true, ChromeElement::MenuBar, 0, 0, r, red},
      {"mac menu bar title, selected with no fill: nothing", true, ChromeElement::MenuBar, kChromeSelected, 0, r},
      {"mac close box: no inner box", true, ChromeElement::CaptionClose, 0, 5, r},
      {"win31 face: fill, outline, bevel", false, ChromeElement::Card, 0, 9, {14, 24, 52, 32}},
      {"win31 default face: extra outline", false, ChromeElement::Card, kChromeDefault, 13, {16, 26, 48, 28}},
      {"win31 popup", false, ChromeElement::PopupFrame, 0, 5, {12, 22, 56, 36}},
      {"win31 caption: fill, outline, bottom line", false, ChromeElement::Caption, kChromeActive, 6,
       {12, 22, 56, 36}},
      {"win31 caption close: face, bevel, cross", false, ChromeElement::CaptionClose, 0, 22, r},
      {"win31 caption menu: face, bevel, bar", false, ChromeElement::CaptionMenu, 0, 14, r},
      {"win31 track: one pattern", false, ChromeElement::ScrollTrack, 0, 2, r},
      {"win31 disabled overlay: one pattern", false, ChromeElement::DisabledOverlay, 0, 2, r},
      {"win31 caption restore: face, bevel, two arrows", false, ChromeElement::CaptionRestore, 0, 17, r},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    ChromePainter& painter = c.mac ? *mac_ : *win31_;
    // The stroke is black only where the row gives a width; otherwise it stays clear, so rows
    // without one test the element's own colours.
    const Rect content = painter.Paint(renderer_, c.kind,
                                       {.Bounds = r,
                                        .State = c.state,
                                        .Fill = c.fill,
                                        .Stroke = c.stroke_width > 0 ? Color{0, 0, 0, 1} : Color{},
                                        .StrokeWidth = c.stroke_width});
    EXPECT_EQ(Records().size(), c.records);
    ExpectRect(content, c.content);
  }
}

// One telling record of an element at p = 2 in (0, 0, 40, 20): where a tab
// opens, how a slider track sinks, how far the default ring reaches.
TEST_F(ClassicChromeTest, RecordsOfTabsTracksAndDefaultFaces) {
  SetUiScale(2);
  const Theme& theme = CurrentTheme();
  const Color paper{1, 1, 1, 1};
  // A row names one record by its index and gives its geometry and colour, which are compared in
  // every case; param and stroke_width are compared only where they are above zero.
  struct Case {
    const char* name;
    bool mac;
    ChromeElement kind;
    ChromeElementArgs args;
    // Follows from the parts drawn earlier. After a fill at 0 and an outline at 1 to 4, index 5 is
    // the first record on top, and a Win31 caption glyph starts at 9, behind the bevel at 5 to 8.
    std::size_t index;
    Rect geometry;
    std::uint32_t color;
    // For the rounded shapes in the table this is the corner radius: the radio dot is 10 across
    // with a param of 5.
    float param;
    std::uint32_t stroke_width = 0;  // of a stroked shape, in 1/256 DIP
  };
  const Rect r{0, 0, 40, 20};
  const Color red{1, 0, 0, 1};
  const Color black{0, 0, 0, 1};
  const auto packed = [](const Color& c) { return testing::Packed(c); };
  const Case cases[] = {
      {"mac tab opening up: the band at the bottom", true, ChromeElement::Tab,
       {.Bounds = r, .Direction = 3, .Fill = paper}, 5, {2, 18, 36, 2}, 0xFFFFFFFFu, 0},
      {"mac tab opening down: the band at the top", true, ChromeElement::Tab,
       {.Bounds = r, .Direction = 4, .Fill = paper}, 5, {2, 0, 36, 2}, 0xFFFFFFFFu, 0},
      {"win31 slider track: the shadow on top", false, ChromeElement::SliderTrack, {.Bounds = r}, 5,
       {2, 2, 34, 2}, testing::Packed(theme.Separator), 0},
      {"win31 slider thumb: the light on top", false, ChromeElement::SliderThumb, {.Bounds = r}, 5,
       {2, 2, 34, 2}, testing::Packed(theme.FieldBackground), 0},
      {"mac default face: the ring 2p out", true, ChromeElement::Card, {.Bounds = r, .State = kChromeDefault}, 2,
       {-4, -4, 48, 28}, testing::Packed(theme.Border), 6 + 4, 4 * 256},
      // Glyphs of 2-DIP cells centred in the rectangle, each row's runs one rectangle.
      {"mac up arrow: a one-cell tip", true, ChromeElement::ArrowUp, {.Bounds = r}, 0, {19, 6, 2, 2},
       packed(theme.Text), 0},
      {"mac selected arrow: in the paper colour", true, ChromeElement::ArrowUp,
       {.Bounds = r, .State = kChromeSelected}, 0, {19, 6, 2, 2}, packed(theme.FieldBackground), 0},
      {"mac disclosure pointing up", true, ChromeElement::Disclosure, {.Bounds = r, .Direction = 3}, 0,
       {19, 6, 2, 2}, packed(theme.Text), 0},
      {"mac menu check: the check's last row", true, ChromeElement::MenuCheck, {.Bounds = r}, 7, {17, 14, 2, 2},
       packed(theme.Text), 0},
      {"mac disabled check box: the cross, greyed", true, ChromeElement::CheckMark,
       {.Bounds = r, .State = kChromeDisabled}, 0, {13, 3, 2, 2}, packed(theme.TextDisabled), 0},
      {"mac close glyph: 2p inside, in 1-DIP cells", true, ChromeElement::CloseGlyph, {.Bounds = r}, 0,
       {17, 7, 1, 1}, packed(theme.Text), 0},
      {"mac radio dot: a quarter of the shorter side", true, ChromeElement::RadioDot, {.Bounds = r}, 0,
       {15, 5, 10, 10}, packed(theme.Text), 5},
      {"surface: the stroke width rounded", true, ChromeElement::Panel,
       {.Bounds = r, .Stroke = black, .StrokeWidth = 2.6f}, 0, {0, 0, 40, 3}, packed(black), 0},
      {"surface: at least a unit", true, ChromeElement::Panel, {.Bounds = r, .Stroke = black, .StrokeWidth = 0.4f},
       0, {0, 0, 40, 2}, packed(black), 0},
      {"mac selected field: paper", true, ChromeElement::Field, {.Bounds = r, .State = kChromeSelected, .Fill = red},
       0, r, packed(theme.FieldBackground), 0},
      {"mac disabled field: the control colour", true, ChromeElement::Field,
       {.Bounds = r, .State = kChromeDisabled, .Fill = red}, 0, r, packed(theme.ControlBackground), 0},
      {"mac focus ring: 2p wide", true, ChromeElement::FocusRing, {.Bounds = r}, 0, {2, 2, 36, 16},
       packed(theme.Border), 0.3f * 16, 4 * 256},
      {"mac progress fill: the border colour", true, ChromeElement::ProgressFill, {.Bounds = r, .Fill = red}, 0, r,
       packed(theme.Border), 0},
      {"mac inactive caption: paper", true, ChromeElement::Caption, {.Bounds = r}, 0, r,
       packed(theme.FieldBackground), 0},
      {"mac slider track: paper whatever the fill", true, ChromeElement::SliderTrack, {.Bounds = r, .Fill = red}, 0,
       r, packed(theme.FieldBackground), 0},
      {"mac caret without a fill: the border colour", true, ChromeElement::Caret, {.Bounds = r}, 0, r,
       packed(theme.Border), 0},
      {"win31 caret without a fill: the text colour", false, ChromeElement::Caret, {.Bounds = r}, 0, r,
       packed(theme.Text), 0},
      {"selected text without a fill", true, ChromeElement::EditArea, {.Bounds = r}, 0, r,
       packed(theme.SelectionBackground), 0},
      {"mac pressed caption box: border-filled", true, ChromeElement::CaptionClose,
       {.Bounds = r, .State = kChromePressed}, 0, {12, 2, 16, 16}, packed(theme.Border), 0},
      {"mac caption box at rest: paper", true, ChromeElement::CaptionClose, {.Bounds = r}, 0, {12, 2, 16, 16},
       packed(theme.FieldBackground), 0},
      {"mac disabled arrow: greyed", true, ChromeElement::ArrowUp, {.Bounds = r, .State = kChromeDisabled}, 0,
       {19, 6, 2, 2}, packed(theme.TextDisabled), 0},
      {"mac menu highlight: its fill", true, ChromeElement::MenuHighlight, {.Bounds = r, .Fill = red}, 0, r,
       packed(red), 0},
      {"mac title plate: paper", true, ChromeElement::CaptionTitle, {.Bounds = r}, 0, r,
       packed(theme.FieldBackground), 0},
      {"mac scroll thumb: boxed paper, no shadow", true, ChromeElement::ScrollThumb, {.Bounds = r}, 0, r,
       packed(theme.FieldBackground), 0},
      {"mac disabled overlay: a clear background", true, ChromeElement::DisabledOverlay, {.Bounds = r}, 0, r, 0, 0},
      {"win31 tab: the shadow down the right", false, ChromeElement::Tab, {.Bounds = r, .State = kChromeSelected}, 7,
       {36, 4, 2, 16}, packed(theme.Separator), 0},
      {"win31 frame: a face band of 2p", false, ChromeElement::Window, {.Bounds = {0, 0, 40, 30}}, 5, {2, 2, 36, 4},
       packed(theme.WindowBackground), 0},
      {"win31 field: paper", false, ChromeElement::Field, {.Bounds = r}, 0, r, packed(theme.FieldBackground), 0},
      {"win31 tooltip: paper", false, ChromeElement::Tooltip, {.Bounds = r}, 0, r, packed(theme.FieldBackground), 0},
      {"win31 popup: the face colour", false, ChromeElement::PopupFrame, {.Bounds = r}, 0, r,
       packed(theme.WindowBackground), 0},
      {"win31 vertical separator: the shadow line", false, ChromeElement::Separator, {.Bounds = r, .Direction = 2}, 0,
       {0, 0, 2, 20}, packed(theme.Separator), 0},
      {"win31 vertical separator: the light line", false, ChromeElement::Separator, {.Bounds = r, .Direction = 2}, 1,
       {2, 0, 2, 20}, packed(theme.FieldBackground), 0},
      {"win31 disabled arrow: greyed", false, ChromeElement::ArrowUp, {.Bounds = r, .State = kChromeDisabled}, 0,
       {19, 6, 2, 2}, packed(theme.TextDisabled), 0},
      {"win31 scroll track: on the face colour", false, ChromeElement::ScrollTrack, {.Bounds = r}, 0, r,
       packed(theme.WindowBackground), 0},
      {"win31 progress fill: the accent", false, ChromeElement::ProgressFill, {.Bounds = r, .Fill = red}, 0, r,
       packed(theme.Accent), 0},
      {"win31 inactive caption", false, ChromeElement::Caption, {.Bounds = r}, 0, r,
       packed(theme.CaptionBackground), 0},
      {"win31 active caption: the accent", false, ChromeElement::Caption, {.Bounds = r, .State = kChromeActive}, 0, r,
       packed(theme.Accent), 0},
      {"win31 title plate: the accent", false, ChromeElement::CaptionTitle, {.Bounds = r}, 0, r, packed(theme.Accent),
       0},
      // Caption glyphs in the rectangle inset by 3p: 28 x 12 here, too low for
      // the cross at 2-DIP cells.
      {"win31 disabled close: the cross greyed", false, ChromeElement::CaptionClose,
       {.Bounds = {0, 0, 40, 24}, .State = kChromeDisabled}, 9, {17, 9, 1, 1}, packed(theme.TextDisabled), 0},
      {"win31 minimize: the down arrow", false, ChromeElement::CaptionMinimize, {.Bounds = {0, 0, 40, 24}}, 9,
       {13, 8, 14, 2}, packed(theme.Border), 0},
      {"win31 maximize: the up arrow", false, ChromeElement::CaptionMaximize, {.Bounds = {0, 0, 40, 24}}, 9,
       {19, 8, 2, 2}, packed(theme.Border), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    (c.mac ? *mac_ : *win31_).Paint(renderer_, c.kind, c.args);
    // Guards the index below; a case that draws too little ends the whole test here, and the trace
    // gives its name.
    ASSERT_GT(Records().size(), c.index);
    const testing::PrimitiveRecord& got = Records()[c.index];
    ExpectRect(GeometryRect(got), c.geometry);
    EXPECT_EQ(got.color, c.color);
    // Zero in the table means not compared, so a row with 0 does not say that the record's param
    // is zero.
    if (c.param > 0) {
      EXPECT_FLOAT_EQ(got.param, c.param);
    }
    // Only stroked shapes give a width here. Their aux holds it in 256ths, so 4 * 256 stands for 4
    // DIP, which is 2p.
    if (c.stroke_width > 0) {
      EXPECT_EQ(got.aux, c.stroke_width);
    }
  }
}

// A Win31 face's bevel: light on the top and left edges while raised, the
// shadow there once pushed in (a button face always is).
TEST_F(ClassicChromeTest, Win31FacesSinkWhenPressed) {
  struct Case {
    const char* name;
    ChromeElement kind;
    std::uint16_t state;
    bool sunken;
  };
  const Case cases[] = {
      {"card", ChromeElement::Card, 0, false},
      {"pressed card", ChromeElement::Card, kChromePressed, true},
      {"button face", ChromeElement::Button, 0, true},
      {"scroll thumb", ChromeElement::ScrollThumb, 0, false},
      {"pressed scroll thumb", ChromeElement::ScrollThumb, kChromePressed, true},
      {"caption close", ChromeElement::CaptionClose, 0, false},
      {"pressed caption close", ChromeElement::CaptionClose, kChromePressed, true},
  };
  const Theme& theme = CurrentTheme();
  // If the light and shadow colours were equal, the comparison below would pass for a raised and a
  // sunken face alike.
  ASSERT_NE(testing::Packed(theme.FieldBackground), testing::Packed(theme.Separator));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    win31_->Paint(renderer_, c.kind, {.Bounds = {0, 0, 40, 30}, .State = c.state});
    // The face fill and its four outline bands come first; then the top band.
    ASSERT_GT(Records().size(), 5u);
    // The top band takes the bevel's first colour, so this one record tells which way round the
    // two colours were passed.
    EXPECT_EQ(Records()[5].color, testing::Packed(c.sunken ? theme.Separator : theme.FieldBackground));
  }
}

// Asks the painters for their fixed answers, with nothing drawn. The scales are whole numbers, so
// p equals the scale, and running both shows which answers grow with it.
TEST_F(ClassicChromeTest, SlotAnswers) {
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    SetUiScale(scale);
    const float p = scale;
    ChromePainter& w = *win31_;
    ChromePainter& m = *mac_;
    // Both painters are joined in one check here and below, so a failure does not tell which of
    // them gave the wrong answer.
    EXPECT_TRUE(w.UsesFixedScrollThumb(50) && m.UsesFixedScrollThumb(50));
    EXPECT_FALSE(w.HidesIdleScrollBars());
    EXPECT_TRUE(m.HidesIdleScrollBars());
    EXPECT_FLOAT_EQ(w.PressedContentOffset().x, p);
    EXPECT_FLOAT_EQ(m.PressedContentOffset().y, 0);
    EXPECT_FLOAT_EQ(w.PopupInsets().right, 0);
    EXPECT_FLOAT_EQ(m.PopupInsets().left, 0);
    // Matches the shadow that the Macintosh painter puts at the lower edge; the left side has none
    // and needs no room.
    EXPECT_FLOAT_EQ(m.PopupInsets().bottom, p);
    EXPECT_FLOAT_EQ(w.FrameInsets().top, 4 * p);
    EXPECT_FLOAT_EQ(m.FrameInsets().left, p);
    // One unit for the outline and one for the shadow, against one on the left. The Macintosh
    // window's content is inset by the same amounts when it is painted.
    EXPECT_FLOAT_EQ(m.FrameInsets().right, 2 * p);
    EXPECT_FALSE(w.UsesStateColours() || m.UsesStateColours());
    EXPECT_FALSE(w.InvertsPressedControls());
    EXPECT_TRUE(m.InvertsPressedControls());
    EXPECT_TRUE(w.IsClassic() && m.IsClassic());
    EXPECT_TRUE(w.SquareScrollThumb() && m.SquareScrollThumb());
    EXPECT_FALSE(w.HidesUnscrollableScrollBars() || w.AccentPressedScrollButtons());
    EXPECT_TRUE(m.HidesUnscrollableScrollBars() && m.AccentPressedScrollButtons());
    const CaptionStyle ws = w.CaptionStyleOf();
    EXPECT_TRUE(ws.HasWindowMenu && ws.HasMinimize && ws.HasMaximize && ws.CenterTitle);
    // Neither side has a close button in this style, while the Macintosh one below has it at the
    // left and no window menu.
    EXPECT_FALSE(ws.CloseAtLeft || ws.CloseAtRight || ws.TitleBackdrop);
    EXPECT_FLOAT_EQ(ws.Insets.bottom, p);
    const CaptionStyle ms = m.CaptionStyleOf();
    EXPECT_TRUE(ms.CloseAtLeft && ms.HasMaximize && ms.CenterTitle && ms.TitleBackdrop);
    EXPECT_FALSE(ms.HasWindowMenu || ms.HasMinimize || ms.CloseAtRight);
    EXPECT_FLOAT_EQ(ms.Insets.left, p);
  }
}

}  // namespace
}  // namespace vx::ui
