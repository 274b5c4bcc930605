// Pixel probes of the device context: shapes, brushes, clips, transforms,
// layers, DPI, dashes, gradients and bitmaps, plus the frame's result codes.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cairo.h>

#include "platform/d2d/cairo_access.h"
#include "platform/d2d/fault.h"
#include "tests/platform/d2d/canvas.h"

namespace d2d::test {
namespace {

// Draws on a fresh Canvas inside a BeginDraw/EndDraw frame and then compares single pixels with
// values worked out by hand. Drawing calls return nothing, so their errors surface as the result
// of EndDraw, which the tests check before they trust a probe. Creating, copying and mapping calls
// return their own codes and are checked directly. Shapes are given in DIPs and probes in pixels,
// so a test that sets another DPI has to convert between them.
struct Probe {
  std::uint32_t x, y;
  Pixel expected;
};

// The draw function runs in a frame that is already open, and it must pop what it pushes, because
// the frame is expected to end with S_OK. The probes are read after that.
struct DrawCase {
  const char* name;
  std::function<void(Canvas&)> draw;
  std::vector<Probe> probes;
};

// Both squares run in the same direction, so the centre has a winding number of 2. The winding
// rule fills it because 2 is not zero, and the alternate rule leaves it empty because 2 is even.
std::shared_ptr<PathGeometry> NestedSquares(Factory& factory, FillMode mode) {
  std::shared_ptr<PathGeometry> path;
  EXPECT_EQ(factory.CreatePathGeometry(&path), S_OK);
  std::shared_ptr<GeometrySink> sink;
  EXPECT_EQ(path->Open(&sink), S_OK);
  sink->SetFillMode(mode);
  const Point2F outer[] = {{18, 2}, {18, 18}, {2, 18}};
  // BeginFigure supplies the first corner, so AddLines needs just the other three, and the CLOSED
  // end draws the fourth side.
  sink->BeginFigure({2, 2}, FigureBegin::FILLED);
  sink->AddLines(outer, 3);
  sink->EndFigure(FigureEnd::CLOSED);
  const Point2F inner[] = {{14, 6}, {14, 14}, {6, 14}};
  sink->BeginFigure({6, 6}, FigureBegin::FILLED);
  sink->AddLines(inner, 3);
  sink->EndFigure(FigureEnd::CLOSED);
  // The path is complete once its sink is closed, so this has to come before the path is drawn.
  EXPECT_EQ(sink->Close(), S_OK);
  return path;
}

TEST(D2dContext, PixelProbes) {
  const DrawCase cases[] = {
      {"rectangle", [](Canvas& c) { c->FillRectangle({2, 2, 10, 10}, c.red.get()); },
       {{5, 5, kRed}, {12, 12, kNone}, {1, 5, kNone}}},
      {"half-transparent colour is premultiplied",
       [](Canvas& c) {
         // Red is stored multiplied by alpha: 0.5 * 255 is 127.5, so both red and alpha read about
         // 128.
         c.red->SetColor({1, 0, 0, 0.5f});
         c->FillRectangle({0, 0, 20, 20}, c.red.get());
       },
       {{5, 5, {0, 0, 128, 128}}}},
      {"brush opacity above 1 clamps alpha into 0..1",
       [](Canvas& c) {
         // 0.8 * 2 gives an alpha of 1.6, which has to come out as 1 and so as plain opaque red.
         c.red->SetColor({1, 0, 0, 0.8f});
         c.red->SetOpacity(2.0f);
         c->FillRectangle({0, 0, 20, 20}, c.red.get());
       },
       {{5, 5, kRed}}},
      {"translation moves the shape",
       [](Canvas& c) {
         c->SetTransform(Matrix3x2F::Translation(10, 0));
         c->FillRectangle({0, 0, 5, 5}, c.red.get());
       },
       {{12, 2, kRed}, {2, 2, kNone}}},
      {"translate then scale composes in row-vector order",
       [](Canvas& c) {
         // With row vectors the left factor acts first: 0 to 2 doubles to 0 to 4 and then moves to
         // 10 to 14, so pixel 13 is red and 15 is not. In the other order the square would land at
         // 20 to 24, off the canvas.
         c->SetTransform(Matrix3x2F::Scale(2, 2) * Matrix3x2F::Translation(10, 0));
         c->FillRectangle({0, 0, 2, 2}, c.red.get());
       },
       {{13, 3, kRed}, {15, 3, kNone}, {3, 3, kNone}}},
      {"axis-aligned clip",
       [](Canvas& c) {
         c->PushAxisAlignedClip({0, 0, 5, 20}, AntialiasMode::ALIASED);
         c->FillRectangle({0, 0, 20, 20}, c.red.get());
         c->PopAxisAlignedClip();
       },
       {{2, 2, kRed}, {7, 2, kNone}}},
      {"aliased clip keeps pixels whose centres are inside",
       [](Canvas& c) {
         // Pixel 4 has its centre at 4.5, inside 5.4, and is kept whole. Pixel 5 has its centre at
         // 5.5 and is dropped whole, where an antialiased clip would leave it partly covered.
         c->PushAxisAlignedClip({0, 0, 5.4f, 20}, AntialiasMode::ALIASED);
         c->FillRectangle({0, 0, 20, 20}, c.red.get());
         c->PopAxisAlignedClip();
       },
       {{4, 2, kRed}, {5, 2, kNone}}},
      {"clip under a rotation is the transformed bounding box",
       [](Canvas& c) {
         // Turned by 45 degrees, the 8-wide square reaches 5.66 from its centre (10, 10), so its
         // bounding box runs from 4.34 to 15.66. Pixel 5 is then inside, though the unturned span
         // of 6 to 14 would miss it.
         c->SetTransform(Matrix3x2F::Rotation(45, {10, 10}));
         c->PushAxisAlignedClip({6, 6, 14, 14}, AntialiasMode::ALIASED);
         // The clip keeps the shape it got from the transform in force at the push. Going back to
         // the identity lets the fill cover the whole canvas, so that the clip alone decides what
         // shows.
         c->SetTransform(Matrix3x2F::Identity());
         c->FillRectangle({0, 0, 20, 20}, c.red.get());
         c->PopAxisAlignedClip();
       },
       {{10, 5, kRed}, {5, 10, kRed}, {1, 1, kNone}}},
      {"empty clip hides everything until popped",
       [](Canvas& c) {
         // Left and right are both 5, so the clip has no width. It must hide the fill rather than
         // count as no clip, and the small square drawn after the pop shows that drawing works
         // again.
         c->PushAxisAlignedClip({5, 5, 5, 15}, AntialiasMode::ALIASED);
         c->FillRectangle({0, 0, 20, 20}, c.red.get());
         c->PopAxisAlignedClip();
         c->FillRectangle({0, 0, 2, 2}, c.red.get());
       },
       {{5, 10, kNone}, {1, 1, kRed}}},
      {"layer opacity applies to the group, not to each draw",
       [](Canvas& c) {
         // The two squares overlap at (10, 10). Half opacity applied to each draw would give 0.5 +
         // 0.5 * 0.5 = 0.75 there, about 191; applied once to the finished group it gives 128, the
         // same as at (2, 2).
         c->PushLayer({.opacity = 0.5f});
         c->FillRectangle({0, 0, 15, 15}, c.red.get());
         c->FillRectangle({5, 5, 20, 20}, c.red.get());
         c->PopLayer();
       },
       {{10, 10, {0, 0, 128, 128}}, {2, 2, {0, 0, 128, 128}}}},
      {"layer content bounds clip",
       [](Canvas& c) {
         // The fill reaches x = 20 but the layer keeps what lies left of x = 10, so pixel 15 stays
         // empty.
         c->PushLayer({.contentBounds = {0, 0, 10, 20}, .opacity = 1});
         c->FillRectangle({0, 0, 20, 20}, c.red.get());
         c->PopLayer();
       },
       {{5, 5, kRed}, {15, 5, kNone}}},
      {"ellipse", [](Canvas& c) { c->FillEllipse({{10, 10}, 5, 5}, c.red.get()); },
       {{10, 10, kRed}, {10, 16, kNone}, {4, 4, kNone}}},
      {"rounded rectangle leaves its corners empty",
       [](Canvas& c) { c->FillRoundedRectangle({{0, 0, 20, 20}, 6, 6}, c.red.get()); },
       {{0, 0, kNone}, {10, 10, kRed}, {10, 0, kRed}}},
      {"stroked rectangle", [](Canvas& c) { c->DrawRectangle({4, 4, 16, 16}, c.red.get(), 2); },
       {{4, 10, kRed}, {10, 10, kNone}, {15, 4, kRed}}},
      {"line of width 2", [](Canvas& c) { c->DrawLine({0, 10}, {20, 10}, c.red.get(), 2); },
       {{5, 9, kRed}, {5, 10, kRed}, {5, 12, kNone}}},
      {"alternate fill leaves the inner square empty",
       [](Canvas& c) {
         // Pixel (3, 10) lies in the ring between the squares and (10, 10) in the inner square, so
         // the pair tells the two fill rules apart.
         auto path = NestedSquares(*c.factory, FillMode::ALTERNATE);
         c->FillGeometry(path.get(), c.red.get());
       },
       {{3, 10, kRed}, {10, 10, kNone}}},
      {"winding fill fills the inner square",
       [](Canvas& c) {
         auto path = NestedSquares(*c.factory, FillMode::WINDING);
         c->FillGeometry(path.get(), c.red.get());
       },
       {{3, 10, kRed}, {10, 10, kRed}}},
      {"hollow figures are stroked, not filled",
       [](Canvas& c) {
         std::shared_ptr<PathGeometry> path;
         c.factory->CreatePathGeometry(&path);
         std::shared_ptr<GeometrySink> sink;
         path->Open(&sink);
         // Filled, this figure would be a triangle that contains (15, 15), so that probe shows
         // that FillGeometry skipped it. The stroke of width 2 covers 9 to 11 around the
         // horizontal line and 17 to 19 around the vertical one, which reddens (10, 10) and (18,
         // 15).
         sink->BeginFigure({2, 10}, FigureBegin::HOLLOW);
         sink->AddLine({18, 10});
         sink->AddLine({18, 18});
         sink->EndFigure(FigureEnd::OPEN);
         sink->Close();
         c->FillGeometry(path.get(), c.red.get());
         c->DrawGeometry(path.get(), c.red.get(), 2);
       },
       {{10, 10, kRed}, {15, 15, kNone}, {18, 15, kRed}}},
      {"arc segment: a clockwise half circle below the chord",
       [](Canvas& c) {
         std::shared_ptr<PathGeometry> path;
         c.factory->CreatePathGeometry(&path);
         std::shared_ptr<GeometrySink> sink;
         path->Open(&sink);
         sink->BeginFigure({2, 10}, FigureBegin::FILLED);
         // The chord is 16 long and the radius 8, so the arc is exactly half a circle about (10,
         // 10). With y growing downward, going counter-clockwise from the left end to the right
         // end passes through (10, 18), which puts the filled half below the chord.
         sink->AddArc({{18, 10}, {8, 8}, 0, SweepDirection::COUNTER_CLOCKWISE, ArcSize::SMALL});
         sink->EndFigure(FigureEnd::CLOSED);
         sink->Close();
         c->FillGeometry(path.get(), c.red.get());
       },
       {{10, 15, kRed}, {10, 5, kNone}}},
      {"DIPs scale with the DPI",
       [](Canvas& c) {
         // 192 DPI is twice 96, so 5 DIPs become 10 pixels: pixel 8 is covered and pixel 11 is
         // not.
         c->SetDpi(192, 192);
         c->FillRectangle({0, 0, 5, 5}, c.red.get());
       },
       {{8, 8, kRed}, {11, 11, kNone}}},
      {"pixel unit mode ignores the DPI",
       [](Canvas& c) {
         c->SetDpi(192, 192);
         // The side of 5 now means 5 pixels even at 192 DPI, so pixel 4 is covered and pixel 6 is
         // empty.
         c->SetUnitMode(UnitMode::PIXELS);
         c->FillRectangle({0, 0, 5, 5}, c.red.get());
       },
       {{4, 4, kRed}, {6, 6, kNone}}},
      {"clear paints inside the clip only",
       [](Canvas& c) {
         c->PushAxisAlignedClip({0, 0, 10, 20}, AntialiasMode::ALIASED);
         c->Clear(ColorF{0, 0, 1, 1});
         c->PopAxisAlignedClip();
       },
       {{5, 5, {255, 0, 0, 255}}, {15, 5, kNone}}},
      {"a singular transform draws nothing",
       [](Canvas& c) {
         // The linear part is all zeros, so every point falls on (5, 5), where the probe looks.
         // Such a transform has no inverse, yet it is not an error: the frame must still end with
         // S_OK.
         c->SetTransform({0, 0, 0, 0, 5, 5});
         c->FillRectangle({0, 0, 20, 20}, c.red.get());
       },
       {{5, 5, kNone}}},
  };
  for (const DrawCase& test : cases) {
    // A new Canvas for each case keeps a changed brush colour, transform or DPI from reaching the
    // next one.
    Canvas c;
    c->BeginDraw();
    test.draw(c);
    EXPECT_EQ(c->EndDraw(), S_OK) << test.name;
    for (const Probe& p : test.probes) {
      const Pixel got = c.At(p.x, p.y);
      // The tolerance of 2 leaves room for rounding, such as 127.5 going to 127 or 128. EXPECT
      // lets the remaining probes and cases run after a mismatch.
      EXPECT_TRUE(Near(got, p.expected, 2)) << test.name << " at " << p.x << "," << p.y << ": " << got;
    }
  }
}

// At 192 DPI the 20-pixel canvas is 10 DIPs wide, so DIPs and pixels differ and a missing scale
// would show. The cairo context can be had while a frame is open; before BeginDraw the answer is
// null.
TEST(D2dContext, CairoContextForTheTextLayer) {
  Canvas c(20, 20, 192);
  EXPECT_EQ(CairoContextOf(c.context.get()), nullptr) << "outside a draw";
  c->BeginDraw();
  c->SetTransform(Matrix3x2F::Translation(2, 0));
  c->SetTextAntialiasMode(TextAntialiasMode::GRAYSCALE);
  c->PushAxisAlignedClip({0, 0, 4, 10}, AntialiasMode::ALIASED);  // pixels 4 to 12
  cairo_t* cr = CairoContextOf(c.context.get());
  ASSERT_NE(cr, nullptr);
  // The source colour is part of the state that cairo saves, so the matching restore takes the
  // blue away again before the context goes on drawing.
  cairo_save(cr);
  // Moved by 2 DIPs and doubled, the rectangle spans pixels 4 to 24 across and 0 to 4 down. The
  // clip cuts it at 12, hence blue at 5 and 11 and nothing at 2 and 13.
  cairo_rectangle(cr, 0, 0, 10, 2);  // DIPs under the context's transform
  cairo_set_source_rgba(cr, 0, 0, 1, 1);
  cairo_fill(cr);
  cairo_restore(cr);
  c->PopAxisAlignedClip();
  // This covers pixels 4 to 6 across and 16 to 18 down, below the blue strip, and is probed at (5,
  // 17). It still needs the translation set before the cairo calls.
  c->FillRectangle({0, 8, 1, 9}, c.red.get());  // the context's own state is restored
  ASSERT_EQ(c->EndDraw(), S_OK);
  EXPECT_TRUE(Near(c.At(5, 2), {255, 0, 0, 255}, 0)) << "2 DIPs right at 2 pixels per DIP";
  EXPECT_TRUE(Near(c.At(2, 2), kNone, 0));
  EXPECT_TRUE(Near(c.At(11, 2), {255, 0, 0, 255}, 0));
  EXPECT_TRUE(Near(c.At(13, 2), kNone, 0)) << "clipped";
  EXPECT_TRUE(Near(c.At(5, 17), kRed, 0));
  // The state is read after EndDraw, so the DPI and the text mode must outlast the frame. 192 / 96
  // gives the 2 pixels per DIP.
  const CairoDrawState state = CairoDrawStateOf(c.context.get());
  EXPECT_EQ(state.dpi_x, 192);
  EXPECT_EQ(state.pixels_per_dip_y, 2);
  EXPECT_EQ(state.text_antialias, TextAntialiasMode::GRAYSCALE);
}

// The right edge at 5.5 runs through the middle of pixel 5. Antialiasing gives that pixel half
// coverage, about 128.
TEST(D2dContext, AliasedModeDrawsHardEdges) {
  for (AntialiasMode mode : {AntialiasMode::PER_PRIMITIVE, AntialiasMode::ALIASED}) {
    Canvas c;
    c->BeginDraw();
    c->SetAntialiasMode(mode);
    c->FillRectangle({0, 0, 5.5f, 20}, c.red.get());
    ASSERT_EQ(c->EndDraw(), S_OK);
    const int alpha = c.At(5, 5).a;
    if (mode == AntialiasMode::ALIASED) {
      // The edge passes exactly through the pixel's centre, so either full or empty is accepted;
      // what must not appear is a value in between.
      EXPECT_TRUE(alpha == 0 || alpha == 255) << alpha;
    } else {
      EXPECT_NEAR(alpha, 128, 2);
    }
  }
}

// Dash lengths, gaps and the offset are multiples of the stroke width, which is 2 here, so a
// pattern value of 1 stands for 2 pixels.
TEST(D2dContext, DashesAreInStrokeWidths) {
  struct Case {
    const char* name;
    DashStyle style;
    std::vector<float> dashes;
    float offset;
    std::vector<std::pair<int, bool>> on;  // x of the probe on y=5, inside a dash?
  };
  // With the offset, 2 pixels of the first dash remain, the gap runs from 2 to 6 and the next dash
  // from 6 to 10. The uneven pattern has a 2-pixel dash and a 6-pixel gap, so it starts again at x
  // = 8 and pixel 9 is covered.
  const Case cases[] = {
      // width 2: a dash of 2 widths is 4 pixels, then a gap of 4.
      {"custom 2,2", DashStyle::CUSTOM, {2, 2}, 0, {{1, true}, {3, true}, {5, false}, {7, false}, {9, true}}},
      {"named dash is 2,2", DashStyle::DASH, {}, 0, {{1, true}, {5, false}, {9, true}}},
      // An offset of 1 width starts 2 pixels into the pattern.
      {"offset one width", DashStyle::CUSTOM, {2, 2}, 1, {{1, true}, {3, false}, {5, false}, {7, true}}},
      {"uneven 1,3", DashStyle::CUSTOM, {1, 3}, 0, {{1, true}, {3, false}, {7, false}, {9, true}}},
  };
  for (const Case& test : cases) {
    Canvas c;
    std::shared_ptr<StrokeStyle> style;
    // The named style brings its own pattern and is passed a null pointer with a count of 0. The
    // null is written out because data() of an empty vector need not be null.
    ASSERT_EQ(c.factory->CreateStrokeStyle({.dashStyle = test.style, .dashOffset = test.offset},
                                           test.dashes.empty() ? nullptr : test.dashes.data(),
                                           static_cast<std::uint32_t>(test.dashes.size()), &style),
              S_OK)
        << test.name;
    c->BeginDraw();
    // A line of width 2 centred on y = 5 covers rows 4 and 5 fully, so the probes in row 5 depend
    // on the dashes alone.
    c->DrawLine({0, 5}, {20, 5}, c.red.get(), 2, style.get());
    ASSERT_EQ(c->EndDraw(), S_OK);
    for (auto [x, on] : test.on) {
      EXPECT_EQ(c.At(x, 5).a > 128, on) << test.name << " at x=" << x;
    }
  }
}

// The line has width 6 and runs from x = 5 to 15 at y = 10. Its body covers rows 7 to 12, and a
// cap that sticks out reaches 3 pixels further, to x = 2, so the probes at x = 3 see nothing but
// the cap.
TEST(D2dContext, CapsAndJoins) {
  struct Case {
    const char* name;
    StrokeStyleProperties props;
    int x, y;
    bool covered;
  };
  const Case cases[] = {
      {"flat caps end at the end point", {}, 3, 10, false},
      {"round caps reach half a width past it",
       {.startCap = CapStyle::ROUND, .endCap = CapStyle::ROUND, .dashCap = CapStyle::ROUND}, 3, 10, true},
      {"square caps reach half a width past it", {.startCap = CapStyle::SQUARE, .endCap = CapStyle::SQUARE}, 3, 11,
       true},
      {"round caps are round", {.startCap = CapStyle::ROUND, .endCap = CapStyle::ROUND}, 3, 12, false},
  };
  for (const Case& test : cases) {
    Canvas c;
    std::shared_ptr<StrokeStyle> style;
    ASSERT_EQ(c.factory->CreateStrokeStyle(test.props, nullptr, 0, &style), S_OK);
    c->BeginDraw();
    c->DrawLine({5, 10}, {15, 10}, c.red.get(), 6, style.get());
    ASSERT_EQ(c->EndDraw(), S_OK);
    // The threshold of 200 counts a partly covered pixel as not covered. The round cap of radius 3
    // covers a little over half of pixel (3, 12), which a square cap would fill.
    EXPECT_EQ(c.At(test.x, test.y).a > 200, test.covered) << test.name;
  }
  // A miter join fills the outer corner of a right angle; a bevel cuts it.
  for (LineJoin join : {LineJoin::MITER, LineJoin::BEVEL}) {
    Canvas c;
    std::shared_ptr<StrokeStyle> style;
    ASSERT_EQ(c.factory->CreateStrokeStyle({.lineJoin = join}, nullptr, 0, &style), S_OK);
    c->BeginDraw();
    // The stroke reaches 3 pixels outward, so its outer corner is at (2, 2). A miter fills that
    // pixel; a bevel cuts along the line from (2, 5) to (5, 2) and leaves it empty.
    c->DrawRectangle({5, 5, 15, 15}, c.red.get(), 6, style.get());
    ASSERT_EQ(c->EndDraw(), S_OK);
    EXPECT_EQ(c.At(2, 2).a > 200, join == LineJoin::MITER);
  }
}

// A custom pattern needs at least one dash, no negative or NaN length, and a total above zero,
// since a pattern of no length would never move along the line. NaN has its own case because a
// test such as d < 0 is false for it.
TEST(D2dContext, StrokeStyleRejectsBadDashes) {
  Canvas c;
  std::shared_ptr<StrokeStyle> style;
  const float negative[] = {2, -1};
  const float zeros[] = {0, 0};
  const float nan[] = {NAN, 1};
  EXPECT_EQ(c.factory->CreateStrokeStyle({.dashStyle = DashStyle::CUSTOM}, negative, 2, &style), E_INVALIDARG);
  EXPECT_EQ(c.factory->CreateStrokeStyle({.dashStyle = DashStyle::CUSTOM}, zeros, 2, &style), E_INVALIDARG);
  EXPECT_EQ(c.factory->CreateStrokeStyle({.dashStyle = DashStyle::CUSTOM}, nan, 2, &style), E_INVALIDARG);
  EXPECT_EQ(c.factory->CreateStrokeStyle({.dashStyle = DashStyle::CUSTOM}, nullptr, 0, &style), E_INVALIDARG);
  // Checked once after the four calls: none of the refused ones may have left an object behind.
  EXPECT_EQ(style, nullptr);
}

// A horizontal gradient from opaque black to opaque white over 20 pixels.
Pixel GradientAt(Gamma gamma, ExtendMode extend, float end_x, int x) {
  Canvas c;
  // Both stops are opaque grey levels, so the red channel by itself tells how far along the
  // gradient a pixel is.
  const GradientStop stops[] = {{0, {0, 0, 0, 1}}, {1, {1, 1, 1, 1}}};
  std::shared_ptr<GradientStopCollection> collection;
  EXPECT_EQ(c->CreateGradientStopCollection(stops, 2, gamma, extend, &collection), S_OK);
  std::shared_ptr<LinearGradientBrush> brush;
  EXPECT_EQ(c->CreateLinearGradientBrush({{0, 0}, {20, 0}}, {}, collection, &brush), S_OK);
  // The brush is made with its end at 20 and moved afterwards, so the result also depends on the
  // setter taking effect. An end_x of 10 leaves the right half of the canvas beyond the gradient.
  brush->SetEndPoint({end_x, 0});
  c->BeginDraw();
  c->FillRectangle({0, 0, 20, 20}, brush.get());
  EXPECT_EQ(c->EndDraw(), S_OK);
  return c.At(static_cast<std::uint32_t>(x), 5);
}

// Colours are taken at pixel centres: pixel 10 lies at 10.5 / 20 = 0.525 of the way, and 0.525 *
// 255 is about 134. That is why the expected values sit a little above those for the exact middle.
TEST(D2dContext, GradientsInBothGammas) {
  // Gamma 2.2 mixes the encoded values: the middle is mid-grey (about 128).
  EXPECT_NEAR(GradientAt(Gamma::GAMMA_2_2, ExtendMode::CLAMP, 20, 10).r, 134, 6);
  // Gamma 1.0 mixes light: the middle is half the light, encoded as about 188.
  EXPECT_NEAR(GradientAt(Gamma::GAMMA_1_0, ExtendMode::CLAMP, 20, 10).r, 190, 6);
  // Past the end point: clamp holds the last colour, wrap starts again.
  EXPECT_EQ(GradientAt(Gamma::GAMMA_2_2, ExtendMode::CLAMP, 10, 15).r, 255);
  // With a period of 10, the centre of pixel 15 at 15.5 falls on the same place as 5.5, the centre
  // of pixel 5. Comparing two pixels avoids working out the colour itself.
  EXPECT_NEAR(GradientAt(Gamma::GAMMA_2_2, ExtendMode::WRAP, 10, 15).r,
              GradientAt(Gamma::GAMMA_2_2, ExtendMode::WRAP, 10, 5).r, 2);
}

// Both stops have the same colour, so position plays no part and the brush opacity is the one
// thing that can change the result. Red is halved along with alpha because the target is
// premultiplied.
TEST(D2dContext, GradientOpacityScalesAlpha) {
  Canvas c;
  const GradientStop stops[] = {{0, {1, 0, 0, 1}}, {1, {1, 0, 0, 1}}};
  std::shared_ptr<GradientStopCollection> collection;
  ASSERT_EQ(c->CreateGradientStopCollection(stops, 2, Gamma::GAMMA_1_0, ExtendMode::CLAMP, &collection), S_OK);
  std::shared_ptr<LinearGradientBrush> brush;
  ASSERT_EQ(c->CreateLinearGradientBrush({{0, 0}, {20, 0}}, {.opacity = 0.5f}, collection, &brush), S_OK);
  c->BeginDraw();
  c->FillRectangle({0, 0, 20, 20}, brush.get());
  ASSERT_EQ(c->EndDraw(), S_OK);
  EXPECT_TRUE(Near(c.At(10, 10), {0, 0, 128, 128}, 2)) << c.At(10, 10);
}

// A 2 x 2 bitmap: blue, green / red, white (premultiplied BGRA).
std::shared_ptr<Bitmap> Quad(Canvas& c) {
  const std::uint8_t px[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  std::shared_ptr<Bitmap> bitmap;
  // The 8 is the pitch in bytes: two pixels of four bytes, with no padding between the rows.
  EXPECT_EQ(c->CreateBitmap({2, 2}, px, 8, {.pixelFormat = {DxgiFormat::B8G8R8A8_UNORM, AlphaMode::PREMULTIPLIED}},
                            &bitmap),
            S_OK);
  return bitmap;
}

// Each block stretches the 2 x 2 bitmap or a part of it on its own canvas. Over 20 pixels a bitmap
// pixel becomes 10 wide, which puts the seam between the columns at x = 10.
TEST(D2dContext, BitmapsWithSourceRectanglesAndInterpolation) {
  const Pixel blue{255, 0, 0, 255}, green{0, 255, 0, 255}, white{255, 255, 255, 255};
  {
    Canvas c;
    auto bitmap = Quad(c);
    const RectF dest{0, 0, 20, 20};
    c->BeginDraw();
    c->DrawBitmap(bitmap.get(), &dest, 1, InterpolationMode::NEAREST_NEIGHBOR);
    ASSERT_EQ(c->EndDraw(), S_OK);
    EXPECT_TRUE(Near(c.At(2, 2), blue, 0)) << c.At(2, 2);
    EXPECT_TRUE(Near(c.At(17, 2), green, 0));
    EXPECT_TRUE(Near(c.At(2, 17), kRed, 0));
    // Pixel 10 has its centre at 10.5, which maps to 1.05 in the bitmap and so to the second
    // column, exactly green.
    EXPECT_TRUE(Near(c.At(10, 2), green, 0)) << "nearest neighbour has no blend at the seam";
  }
  {
    Canvas c;
    auto bitmap = Quad(c);
    const RectF dest{0, 0, 20, 20};
    c->BeginDraw();
    c->DrawBitmap(bitmap.get(), &dest, 1, InterpolationMode::LINEAR);
    ASSERT_EQ(c->EndDraw(), S_OK);
    // The centre of pixel 9 maps to 0.95, between the column centres at 0.5 and 1.5. Blue gets a
    // weight of 0.55 and green 0.45, about 140 and 115, both far above the limit of 40.
    const Pixel seam = c.At(9, 2);
    EXPECT_GT(seam.b, 40);
    EXPECT_GT(seam.g, 40) << "linear interpolation blends across the seam";
  }
  {
    // A source rectangle of the top-right pixel, stretched with linear
    // interpolation: nothing of its neighbours bleeds in.
    Canvas c;
    auto bitmap = Quad(c);
    const RectF dest{0, 0, 20, 20}, source{1, 0, 2, 1};
    c->BeginDraw();
    c->DrawBitmap(bitmap.get(), &dest, 0.5f, InterpolationMode::LINEAR, &source);
    ASSERT_EQ(c->EndDraw(), S_OK);
    // The diagonal probes include the outermost pixels, where a neighbour's colour would come in
    // first. The opacity of 0.5 halves green and alpha to 128.
    for (std::uint32_t x : {0u, 10u, 19u}) EXPECT_TRUE(Near(c.At(x, x), {0, 128, 0, 128}, 1)) << c.At(x, x);
  }
  {
    Canvas c;
    auto bitmap = Quad(c);
    const RectF source{1, 1, 2, 2};
    const Point2F offset{4, 4};
    c->BeginDraw();
    // DrawImage does not stretch: the one-pixel source fills exactly pixel (4, 4), and (5, 4)
    // stays empty.
    c->DrawImage(bitmap.get(), &offset, &source, InterpolationMode::NEAREST_NEIGHBOR, CompositeMode::SOURCE_OVER);
    ASSERT_EQ(c->EndDraw(), S_OK);
    EXPECT_TRUE(Near(c.At(4, 4), white, 0)) << c.At(4, 4);
    EXPECT_TRUE(Near(c.At(5, 4), kNone, 0));
  }
}

TEST(D2dContext, BitmapBrushWrapsWithItsTransform) {
  Canvas c;
  auto bitmap = Quad(c);
  std::shared_ptr<BitmapBrush> brush;
  ASSERT_EQ(c->CreateBitmapBrush(bitmap,
                                 {ExtendMode::WRAP, ExtendMode::WRAP, InterpolationMode::NEAREST_NEIGHBOR},
                                 {.opacity = 1, .transform = Matrix3x2F::Scale(2, 2)}, &brush),
            S_OK);
  c->BeginDraw();
  c->FillRectangle({0, 0, 20, 20}, brush.get());
  ASSERT_EQ(c->EndDraw(), S_OK);
  // Cells of 2 x 2 pixels repeating every 4.
  EXPECT_TRUE(Near(c.At(1, 1), {255, 0, 0, 255}, 0)) << c.At(1, 1);
  EXPECT_TRUE(Near(c.At(3, 1), {0, 255, 0, 255}, 0));
  // 9 mod 4 is 1, so this is the same cell as (1, 1). Likewise 11 mod 4 is 3 and 13 mod 4 is 1,
  // which makes (11, 13) the second column of the first row.
  EXPECT_TRUE(Near(c.At(9, 9), {255, 0, 0, 255}, 0)) << "wraps";
  EXPECT_TRUE(Near(c.At(11, 11), {255, 255, 255, 255}, 0));
  EXPECT_TRUE(Near(c.At(11, 13), {0, 255, 0, 255}, 0));
}

TEST(D2dContext, BitmapBrushOpacity) {
  Canvas c;
  auto bitmap = Quad(c);
  std::shared_ptr<BitmapBrush> brush;
  ASSERT_EQ(c->CreateBitmapBrush(bitmap, {ExtendMode::WRAP, ExtendMode::WRAP, InterpolationMode::NEAREST_NEIGHBOR},
                                 {}, &brush),
            S_OK);
  // Set after creation, so the brush must use the new value. The opacity scales the colour
  // channels together with alpha: 255 becomes 128 in each channel that was full.
  brush->SetOpacity(0.5f);
  c->BeginDraw();
  c->FillRectangle({0, 0, 20, 20}, brush.get());
  ASSERT_EQ(c->EndDraw(), S_OK);
  // Without a transform the tile is 2 x 2 pixels, so (3, 3) repeats (1, 1), the white pixel.
  EXPECT_TRUE(Near(c.At(0, 0), {128, 0, 0, 128}, 1)) << c.At(0, 0);
  EXPECT_TRUE(Near(c.At(3, 3), {128, 128, 128, 128}, 1)) << c.At(3, 3);
}

TEST(D2dContext, DrawingIntoAnotherBitmapInsideAFrame) {
  // Switch the target to an image, draw it, switch back and draw the image.
  Canvas c;
  std::shared_ptr<Bitmap> image;
  // The target option is needed here; a bitmap made without it and set as the target makes EndDraw
  // return D2DERR_INVALID_TARGET.
  ASSERT_EQ(c->CreateBitmap({4, 4}, nullptr, 0, {.bitmapOptions = BITMAP_OPTIONS_TARGET}, &image), S_OK);
  c->BeginDraw();
  c->FillRectangle({0, 0, 20, 1}, c.red.get());
  // Holding the first target here lets the frame go back to it once the image is done.
  std::shared_ptr<Bitmap> saved = c->GetTarget();
  c->SetTarget(image);
  // The transform belongs to the context and not to the target, so drawing into the image starts
  // by resetting it.
  c->SetTransform(Matrix3x2F::Identity());
  c->Clear(nullptr);
  c->FillRectangle({0, 0, 2, 4}, c.red.get());
  // Finishes the drawing into the image before the image is used as a source, and reports errors
  // so far while the frame stays open.
  ASSERT_EQ(c->Flush(), S_OK);
  c->SetTarget(saved);
  const RectF dest{10, 10, 14, 14};
  // The image is placed at 10 to 14 without scaling: pixel 11 shows its column 1, which is red,
  // and pixel 13 its column 3, which was cleared and not drawn on.
  c->DrawBitmap(image.get(), &dest, 1, InterpolationMode::NEAREST_NEIGHBOR);
  ASSERT_EQ(c->EndDraw(), S_OK);
  EXPECT_TRUE(Near(c.At(5, 0), kRed, 0)) << "what was drawn before the switch stays";
  EXPECT_TRUE(Near(c.At(11, 12), kRed, 0));
  EXPECT_TRUE(Near(c.At(13, 12), kNone, 0));
}

// Mistakes made inside a frame are remembered and come back from EndDraw, so each block makes one
// kind of mistake on its own canvas and looks at the code at the end.
TEST(D2dContext, FrameResultCodes) {
  {
    Canvas c;
    EXPECT_EQ(c->EndDraw(), D2DERR_WRONG_STATE) << "no BeginDraw";
  }
  {
    Canvas c;
    c->BeginDraw();
    c->PushAxisAlignedClip({0, 0, 5, 5}, AntialiasMode::ALIASED);
    c->PushAxisAlignedClip({0, 0, 5, 5}, AntialiasMode::ALIASED);
    EXPECT_EQ(c->EndDraw(), D2DERR_PUSH_POP_UNBALANCED);
    // The second frame fills the canvas and probes (10, 10), which lies outside the 5 x 5 clips
    // left open before. It would stay empty if one of them were still in force.
    c->BeginDraw();
    c->FillRectangle({0, 0, 20, 20}, c.red.get());
    EXPECT_EQ(c->EndDraw(), S_OK) << "left-over clips were popped";
    EXPECT_TRUE(Near(c.At(10, 10), kRed, 0));
  }
  {
    Canvas c;
    c->BeginDraw();
    c->PushLayer({});
    // This pop meets a layer instead of a clip. The PopLayer that follows does not clear the
    // error, which EndDraw still reports.
    c->PopAxisAlignedClip();
    c->PopLayer();
    EXPECT_EQ(c->EndDraw(), D2DERR_POP_CALL_DID_NOT_MATCH_PUSH);
  }
  {
    Canvas c;
    // Neither SetTarget nor BeginDraw reports the absent target; the code comes from EndDraw.
    c->SetTarget(nullptr);
    c->BeginDraw();
    c->FillRectangle({0, 0, 20, 20}, c.red.get());
    EXPECT_EQ(c->EndDraw(), D2DERR_INVALID_TARGET);
  }
  {
    Canvas c;
    std::shared_ptr<Bitmap> plain;
    ASSERT_EQ(c->CreateBitmap({4, 4}, nullptr, 0, {}, &plain), S_OK);
    c->BeginDraw();
    c->SetTarget(plain);  // not made as a target
    EXPECT_EQ(c->EndDraw(), D2DERR_INVALID_TARGET);
  }
}

// A forced result is used up by one call at its point, so each failure is followed by the same
// call succeeding.
TEST(D2dContext, FaultHookForcesTheNextEndDrawOnce) {
  Canvas c;
  testing::ForceNextResult(testing::FaultPoint::kEndDraw, D2DERR_RECREATE_TARGET);
  c->BeginDraw();
  EXPECT_EQ(c->EndDraw(), D2DERR_RECREATE_TARGET);
  c->BeginDraw();
  EXPECT_EQ(c->EndDraw(), S_OK);
  // Armed after the Canvas is built, because its constructor also creates a bitmap and would use
  // up the forced result. At() does so too, so no pixel may be probed between arming and the call
  // under test.
  testing::ForceNextResult(testing::FaultPoint::kCreateBitmap, E_OUTOFMEMORY);
  std::shared_ptr<Bitmap> bitmap;
  EXPECT_EQ(c->CreateBitmap({4, 4}, nullptr, 0, {}, &bitmap), E_OUTOFMEMORY);
  EXPECT_EQ(bitmap, nullptr);
  EXPECT_EQ(c->CreateBitmap({4, 4}, nullptr, 0, {}, &bitmap), S_OK);
  // A separate Factory, not the canvas's own, still gets the forced result: the hook is set for a
  // kind of call and not for an object.
  Factory factory;
  std::shared_ptr<PathGeometry> path;
  testing::ForceNextResult(testing::FaultPoint::kCreatePathGeometry, E_OUTOFMEMORY);
  EXPECT_EQ(factory.CreatePathGeometry(&path), E_OUTOFMEMORY);
  EXPECT_EQ(path, nullptr);
  EXPECT_EQ(factory.CreatePathGeometry(&path), S_OK);
}

// The size is limited per side, so a bitmap one pixel wide is refused for its height alone.
// Half-float pixels are accepted for a plain bitmap but not for a render target.
TEST(D2dBitmap, CreationChecks) {
  Canvas c;
  struct Case {
    const char* name;
    SizeU size;
    BitmapProperties1 props;
    HRESULT expected;
  };
  const PixelFormat bgra{DxgiFormat::B8G8R8A8_UNORM, AlphaMode::PREMULTIPLIED};
  const PixelFormat half{DxgiFormat::R16G16B16A16_FLOAT, AlphaMode::IGNORE};
  const Case cases[] = {
      {"largest side", {kMaximumBitmapSize, 1}, {.pixelFormat = bgra}, S_OK},
      {"one past the largest side", {kMaximumBitmapSize + 1, 1}, {.pixelFormat = bgra},
       D2DERR_MAX_TEXTURE_SIZE_EXCEEDED},
      {"huge height", {1, 0x7FFFFFFF}, {.pixelFormat = bgra}, D2DERR_MAX_TEXTURE_SIZE_EXCEEDED},
      {"zero width", {0, 4}, {.pixelFormat = bgra}, E_INVALIDARG},
      {"half float", {4, 4}, {.pixelFormat = half}, S_OK},
      {"half-float target", {4, 4}, {.pixelFormat = half, .bitmapOptions = BITMAP_OPTIONS_TARGET}, E_INVALIDARG},
      {"straight alpha", {4, 4}, {.pixelFormat = {DxgiFormat::B8G8R8A8_UNORM, AlphaMode::STRAIGHT}}, E_INVALIDARG},
      {"CPU read must be cannot-draw", {4, 4}, {.pixelFormat = bgra, .bitmapOptions = BITMAP_OPTIONS_CPU_READ},
       E_INVALIDARG},
  };
  for (const Case& test : cases) {
    std::shared_ptr<Bitmap> bitmap;
    EXPECT_EQ(c->CreateBitmap(test.size, nullptr, 0, test.props, &bitmap), test.expected) << test.name;
    // The pointer must be set exactly when the call succeeds, so a refused bitmap leaves it null.
    EXPECT_EQ(bitmap != nullptr, SUCCEEDED(test.expected)) << test.name;
  }
}

TEST(D2dBitmap, IgnoredAlphaReadsBackOpaque) {
  Canvas c(4, 4, 96, AlphaMode::IGNORE);
  c->BeginDraw();
  c->Clear(ColorF{0, 0, 1, 0});  // alpha 0 in the colour: ignored by the target
  c->FillRectangle({0, 0, 2, 2}, c.red.get());
  ASSERT_EQ(c->EndDraw(), S_OK);
  EXPECT_TRUE(Near(c.At(0, 0), kRed, 0)) << c.At(0, 0);
  // Pixel (3, 3) lies outside the small rectangle and got nothing but the clear with alpha 0, and
  // still has to read back as opaque.
  EXPECT_EQ(c.At(3, 3).a, 255);
}

TEST(D2dBitmap, CopiesAndMapping) {
  Canvas c;
  std::shared_ptr<Bitmap> bitmap;
  ASSERT_EQ(c->CreateBitmap({3, 2}, nullptr, 0, {}, &bitmap), S_OK);
  const std::uint8_t row[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // Left, top, right, bottom, with the right and bottom edges excluded: the three pixels of row 1,
  // which are the 12 bytes of the source.
  const RectU second_row{0, 1, 3, 2};
  EXPECT_EQ(bitmap->CopyFromMemory(&second_row, row, 12), S_OK);
  // The right edge of 4 is past the width of 3. The pitch of 16 given with it is enough for four
  // pixels, so the bounds are the one reason to refuse.
  const RectU outside{0, 1, 4, 2};
  EXPECT_EQ(bitmap->CopyFromMemory(&outside, row, 16), E_INVALIDARG);
  EXPECT_EQ(bitmap->CopyFromMemory(&second_row, row, 11), E_INVALIDARG) << "pitch shorter than the row";
  MappedRect mapped;
  EXPECT_EQ(bitmap->Map(MAP_OPTIONS_READ, &mapped), E_INVALIDARG) << "not CPU-readable";
  std::shared_ptr<Bitmap> readable;
  ASSERT_EQ(c->CreateBitmap({3, 2}, nullptr, 0,
                            {.bitmapOptions = BITMAP_OPTIONS_CPU_READ | BITMAP_OPTIONS_CANNOT_DRAW}, &readable),
            S_OK);
  // The plain bitmap cannot be mapped, so its bytes are checked through a readable copy of the
  // same size.
  ASSERT_EQ(readable->CopyFromBitmap(nullptr, bitmap.get(), nullptr), S_OK);
  ASSERT_EQ(readable->Map(MAP_OPTIONS_READ, &mapped), S_OK);
  // A bitmap can be mapped once at a time. The refused call gets the same struct, and the checks
  // below still read the first mapping from it.
  EXPECT_EQ(readable->Map(MAP_OPTIONS_READ, &mapped), D2DERR_WRONG_STATE);
  EXPECT_EQ(mapped.pitch, 64u) << "readable rows are aligned to 64 bytes";
  // Row 1 starts one pitch in, at byte 64, and has 12 bytes of pixels, up to 76. What follows in
  // the row is padding and is not compared.
  EXPECT_EQ(std::vector<std::uint8_t>(mapped.bits + 64, mapped.bits + 76), std::vector<std::uint8_t>(row, row + 12));
  EXPECT_EQ(readable->Unmap(), S_OK);
  EXPECT_EQ(readable->Unmap(), D2DERR_WRONG_STATE);
  // A copy of the render target, drawn back elsewhere.
  {
    Canvas t;
    std::shared_ptr<Bitmap> snapshot;
    ASSERT_EQ(t->CreateBitmap({20, 20}, nullptr, 0, {}, &snapshot), S_OK);
    t->BeginDraw();
    t->FillRectangle({0, 0, 5, 5}, t.red.get());
    // The copy below reads the target in the middle of the frame, so the square has to be drawn in
    // full first.
    ASSERT_EQ(t->Flush(), S_OK);
    const RectU corner{0, 0, 5, 5};
    const Point2U at{10, 10};
    // The 5 x 5 corner goes to (10, 10) and so covers 10 to 15 in the snapshot, which is why (12,
    // 12) is red and (16, 16) is empty.
    ASSERT_EQ(snapshot->CopyFromRenderTarget(&at, t.context.get(), &corner), S_OK);
    // The right edge of 21 is one past the 20-pixel target. The refused copy must leave the
    // snapshot as it was, since it is drawn next.
    const RectU too_far{16, 0, 21, 5};
    EXPECT_EQ(snapshot->CopyFromRenderTarget(&at, t.context.get(), &too_far), E_INVALIDARG);
    // Without a destination rectangle the bitmap is drawn at its own size from the origin, so
    // snapshot and canvas pixels coincide.
    t->DrawBitmap(snapshot.get(), nullptr, 1, InterpolationMode::NEAREST_NEIGHBOR);
    ASSERT_EQ(t->EndDraw(), S_OK);
    EXPECT_TRUE(Near(t.At(12, 12), kRed, 0));
    EXPECT_TRUE(Near(t.At(16, 16), kNone, 0));
  }
  // A cannot-draw bitmap is refused by drawing and reported at the end.
  c->BeginDraw();
  // The bitmap was unmapped above, so its cannot-draw option is what makes the frame fail.
  c->DrawBitmap(readable.get(), nullptr, 1, InterpolationMode::LINEAR);
  EXPECT_EQ(c->EndDraw(), D2DERR_BITMAP_CANNOT_DRAW);
}

TEST(D2dBitmap, HalfFloatPixelsDrawClamped) {
  Canvas c;
  // Red 2.0 (clamped to 1), green 0.5, blue 0, alpha ignored.
  const std::uint16_t px[4] = {0x4000, 0x3800, 0x0000, 0x0000};
  std::shared_ptr<Bitmap> bitmap;
  // The pitch is 8 bytes because the one pixel has four channels of 16 bits.
  ASSERT_EQ(c->CreateBitmap({1, 1}, px, 8, {.pixelFormat = {DxgiFormat::R16G16B16A16_FLOAT, AlphaMode::IGNORE}},
                            &bitmap),
            S_OK);
  const RectF dest{0, 0, 20, 20};
  c->BeginDraw();
  c->DrawBitmap(bitmap.get(), &dest, 1, InterpolationMode::LINEAR);
  ASSERT_EQ(c->EndDraw(), S_OK);
  // The source lists red first and Pixel lists blue first, hence 255 in third place. The green of
  // 0.5 becomes 128 by plain scaling, without gamma encoding, and alpha reads 255 although the
  // source holds 0.
  EXPECT_TRUE(Near(c.At(10, 10), {0, 128, 255, 255}, 1)) << c.At(10, 10);
}

}  // namespace
}  // namespace d2d::test
