// SVG icons: the viewBox reader, tint preparation, placement, opacity, the
// address-keyed document cache and suppression, on an offscreen painter and
// the recorder.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/d2d/svg.h"
#include "tests/toolkit/painter/shape_test_support.h"

namespace vx::ui {
namespace {

using namespace vx::ui::testing;

// The rect covers the whole viewBox in plain red, so the painted area shows exactly where the icon
// was placed, and a tint other than red proves that the fill was replaced.
constexpr char kSquare16[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16"><rect width="16" height="16" fill="#ff0000"/></svg>)";
// The stroke is 2 wide and centred on an outline from 1 to 9, so it covers 0 to 2 and 8 to 10. The
// inner square covers 4 to 6, which leaves 2 to 4 as a gap where a fill that should be absent
// would show.
constexpr char kOutlinedBox[] =
    R"(<svg viewBox="0 0 10 10"><rect x="1" y="1" width="8" height="8" fill="none" stroke="#00ff00" stroke-width="2"/>)"
    R"(<rect x="4" y="4" width="2" height="2" fill="#ff0000"/></svg>)";
constexpr char kUnfilled[] = R"(<svg viewBox="0 0 10 10"><rect width="10" height="10"/></svg>)";
constexpr char kWide[] = R"(<svg viewBox="0 0 20 10"><rect width="20" height="10" fill="#ff0000"/></svg>)";

TEST(PainterIcons, ViewBoxSize) {
  struct Case {
    const char* text;
    float width, height;
  } cases[] = {
      {R"(<svg viewBox="0 0 16 16">)", 16, 16},
      {R"(<svg viewBox='0,0,20,10'>)", 20, 10},
      {R"(<svg viewBox = " 1.5e1 -2 +3.25	7 ">)", 3.25f, 7},
      {R"(<svg viewBox="0 0 0 10">)", 24, 24},
      {R"(<svg viewBox="0 0 10 0">)", 24, 24},
      {R"(<svg viewBox="0 0 16">)", 24, 24},
      {R"(<svg viewBox="0 0 a 16">)", 24, 24},
      {R"(<svg viewBox "0 0 16 16">)", 24, 24},
      {R"(<svg width="16">)", 24, 24},
      {nullptr, 24, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "null");
    const Size size = ParseSvgViewBoxSize(c.text);
    EXPECT_FLOAT_EQ(size.width, c.width);
    EXPECT_FLOAT_EQ(size.height, c.height);
  }
}

TEST(PainterIcons, PreparationTintsPlainColoursOnly) {
  std::shared_ptr<d2d::SvgDocument> document;
  ASSERT_EQ(d2d::ParseSvgDocument(kOutlinedBox, {10, 10}, &document), d2d::S_OK);
  std::shared_ptr<d2d::SvgElement> root;
  ASSERT_EQ(document->GetRoot(&root), d2d::S_OK);
  PrepareSvgElement(root.get(), {10, 10});
  // A null element has to be accepted. There is nothing to compare afterwards, so returning
  // normally is the whole check.
  PrepareSvgElement(nullptr, {10, 10});
  std::string value;
  ASSERT_EQ(root->GetAttributeValue("fill", &value), d2d::S_OK);
  EXPECT_EQ(value, "currentColor") << "a root without a fill takes the tint";
  d2d::SvgLength width;
  ASSERT_EQ(root->GetAttributeValue("width", &width), d2d::S_OK);
  EXPECT_EQ(width.value, 10);
  const auto& outlined = root->children()[0];
  ASSERT_EQ(outlined->GetAttributeValue("fill", &value), d2d::S_OK);
  EXPECT_EQ(value, "none");
  ASSERT_EQ(outlined->GetAttributeValue("stroke", &value), d2d::S_OK);
  EXPECT_EQ(value, "currentColor");
  ASSERT_EQ(root->children()[1]->GetAttributeValue("fill", &value), d2d::S_OK);
  EXPECT_EQ(value, "currentColor");
  ASSERT_EQ(outlined->GetAttributeValue("width", &width), d2d::S_OK);
  EXPECT_EQ(width.value, 8) << "only the root takes the size";
  // The inner square has only a fill. An added stroke in the tint colour would make it grow over
  // the gap that keeps it apart from the outline.
  EXPECT_FALSE(root->children()[1]->IsAttributeSpecified("stroke")) << "no stroke is added";

  std::shared_ptr<d2d::SvgDocument> unfilled;
  ASSERT_EQ(d2d::ParseSvgDocument(R"(<svg viewBox="0 0 10 10" fill="none"><rect width="10" height="10"/></svg>)",
                                  {10, 10}, &unfilled),
            d2d::S_OK);
  std::shared_ptr<d2d::SvgElement> bare;
  ASSERT_EQ(unfilled->GetRoot(&bare), d2d::S_OK);
  // Only a root with no fill attribute is given currentColor. Here the root says none and its rect
  // has no fill of its own, so overwriting the root would make a rect appear that the drawing
  // leaves invisible.
  PrepareSvgElement(bare.get(), {10, 10});
  ASSERT_EQ(bare->GetAttributeValue("fill", &value), d2d::S_OK);
  EXPECT_EQ(value, "none") << "a root's own fill stays";
}

TEST(PainterIcons, ScaledToFitAndCentred) {
  ShapeRun run;
  PaintShapes(run, [](Renderer& r) { r.DrawIcon(kSquare16, {0, 0, 32, 24}, kBlue); });
  // 16 x 16 into 32 x 24: scale 1.5, 24 wide, 4 DIPs in from the left.
  const Probe probes[] = {{3, 12, kBlackPixel}, {4, 12, kBluePixel},  {27, 12, kBluePixel},
                          {28, 12, kBlackPixel}, {10, 0, kBluePixel}, {10, 24, kBlackPixel}};
  for (const Probe& p : probes) EXPECT_EQ(run.Pixel(p.x, p.y), p.bgra) << p.x << "," << p.y;
  EXPECT_EQ(run.counters.icons, 1u);
  ASSERT_EQ(run.recorder.IconEntries().size(), 1u);
  EXPECT_EQ(run.recorder.IconData(run.recorder.IconEntries()[0]), std::string_view(kSquare16));
  EXPECT_EQ(run.recorder.Records()[0].color, kPackedBlue);

  // 20 x 10 into 20 x 40: 15 DIPs down; drawn again from the cache, with its
  // size; a rectangle of negative width draws nothing.
  ShapeRun wide;
  PaintShapes(wide, [](Renderer& r) {
    r.DrawIcon(kWide, {0, 0, 20, 40}, kBlue);
    r.DrawIcon(kWide, {20, 0, 20, 40}, kBlue);
    r.DrawIcon(kSquare16, {40, 0, -20, 40}, kRed);
    r.PushTranslation(0, 30);  // under the current transform
    r.DrawIcon(kSquare16, {0, 0, 8, 8}, kRed);
  });
  // The second icon covers x 20 to 40 and y 15 to 25. The red one of width -20 names the same
  // columns, so it would show as red at these probes if its rectangle were turned round instead of
  // skipped. The translated icon lands at y 30 to 38, and the black pixel at 4,4 shows that it did
  // not stay at the top.
  const Probe placed[] = {{10, 14, kBlackPixel}, {10, 15, kBluePixel}, {30, 24, kBluePixel},
                          {30, 25, kBlackPixel}, {39, 20, kBluePixel}, {25, 20, kBluePixel},
                          {4, 34, kRedPixel},    {4, 4, kBlackPixel}};
  for (const Probe& p : placed) EXPECT_EQ(wide.Pixel(p.x, p.y), p.bgra) << p.x << "," << p.y;
}

TEST(PainterIcons, TintKeepsNoneAndFillsAnUnfilledRoot) {
  ShapeRun run;
  PaintShapes(run, [](Renderer& r) {
    r.DrawIcon(kOutlinedBox, {0, 0, 10, 10}, kBlue);
    r.DrawIcon(kUnfilled, {20, 0, 10, 10}, kBlue);
  });
  EXPECT_EQ(run.Pixel(5, 5), kBluePixel) << "the plain red fill is tinted";
  EXPECT_EQ(run.Pixel(0, 5), kBluePixel) << "the plain green stroke is tinted";
  EXPECT_EQ(run.Pixel(3, 5), kBlackPixel) << "fill none stays none";
  // This rect names no fill, and SVG's default black could not be told from the black background.
  // Blue here means that the rect inherited the tint from the root.
  EXPECT_EQ(run.Pixel(25, 5), kBluePixel);
}

TEST(PainterIcons, OpacityIsTheColourAlphaTimesTheCurrentOpacity) {
  ShapeRun run;
  PaintShapes(run, [](Renderer& r) {
    r.PushOpacity(0.5f);
    r.DrawIcon(kSquare16, {0, 0, 16, 16}, {1, 0, 0, 0.5f});
    r.PopOpacity();
    // Both draws share one cached document, so the opacity of the first must not stick to it. The
    // first gives 0.5 x 0.5 = 0.25, about 64 of 255 in the red byte, and this one must come back
    // to 255.
    r.DrawIcon(kSquare16, {20, 0, 16, 16}, kRed);  // the same document at full strength
  });
  EXPECT_NEAR(run.Pixel(8, 8)[2], 64, 2);
  EXPECT_EQ(run.Pixel(28, 8), kRedPixel);
}

TEST(PainterIcons, DocumentsAreCachedByAddress) {
  // Two buffers with equal text but different addresses must give two documents, which shows that
  // the text itself is not compared. Drawing the first buffer again adds none.
  char first[sizeof kSquare16];
  char second[sizeof kSquare16];
  std::memcpy(first, kSquare16, sizeof kSquare16);
  std::memcpy(second, kSquare16, sizeof kSquare16);
  ShapeRun run;
  std::size_t documents = 0;
  PaintShapes(run, [&](Renderer& r) {
    r.DrawIcon(first, {0, 0, 8, 8}, kBlue);
    r.DrawIcon(second, {10, 0, 8, 8}, kBlue);
    r.DrawIcon(first, {20, 0, 8, 8}, kBlue);
    // The address is the key: new text at the same address keeps the first document.
    std::memcpy(first, kUnfilled, sizeof kUnfilled);
    r.DrawIcon(first, {30, 0, 8, 8}, kBlue);
    // The count is read before the null and zero-width calls, so it covers the four real draws
    // only. Those two calls still raise the call counter, which makes six, while the recorder
    // keeps four entries.
    documents = r.IconDocumentCount();
    r.DrawIcon(nullptr, {0, 20, 8, 8}, kBlue);
    r.DrawIcon(kSquare16, {0, 20, 0, 8}, kBlue);
  });
  EXPECT_EQ(documents, 2u);
  EXPECT_EQ(run.counters.icons, 6u) << "every call counts";
  EXPECT_EQ(run.Pixel(34, 4), kBluePixel);
  EXPECT_EQ(run.recorder.IconEntries().size(), 4u) << "null text and empty rectangles are not recorded";
}

TEST(PainterIcons, SuppressionSkipsTheTargetButStillCounts) {
  ShapeRun run;
  // Starting at 1 makes the later zero meaningful, since it can only come from the painter's own
  // count.
  std::size_t documents = 1;
  PaintShapes(run, [&](Renderer& r) {
    r.SetPaintSuppressionForTesting(8);
    r.DrawIcon(kSquare16, {0, 0, 16, 16}, kBlue);
    documents = r.IconDocumentCount();
  });
  EXPECT_EQ(documents, 0u) << "nothing parsed";
  EXPECT_EQ(run.counters.icons, 1u);
  EXPECT_EQ(run.Pixel(8, 8), kBlackPixel);
  EXPECT_EQ(run.recorder.IconEntries().size(), 1u);
}

}  // namespace
}  // namespace vx::ui
