// Images: the id rules, half-float and 16-bit pixels, nested drawings, the
// caller-bitmap cache and tiling, interpolation choice, the colour-matrix
// path, resource images and sprites, on an offscreen painter and the
// recorder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "platform/d2d/d2d.h"
#include "platform/d2d/fault.h"
#include "platform/d2d/half_float.h"
#include "platform/win32/gdi.h"
#include "tests/toolkit/painter/shape_test_support.h"
#include "toolkit/painter/image_codec.h"

namespace vx::ui {
namespace {

using namespace vx::ui::testing;
using render::PrimitiveKind;

// Opaque BGRA pixels of one colour.
std::vector<std::uint8_t> Solid(int width, int height, std::array<std::uint8_t, 4> bgra) {
  // The cast comes first so that the whole product is computed in std::size_t rather than in int.
  std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
  for (std::size_t i = 0; i < out.size(); i += 4) std::memcpy(&out[i], bgra.data(), 4);
  return out;
}

// 4 x 2 pixels: the left half red, the right half blue.
std::vector<std::uint8_t> RedLeftBlueRight() {
  // Pixel x, y sits at index y * 4 + x, and times 4 that is its byte offset. Overwriting columns 2
  // and 3 makes the halves differ, so a wrong source rectangle shows up as the wrong colour.
  auto pixels = Solid(4, 2, kRedPixel);
  for (int y = 0; y < 2; ++y) {
    for (int x = 2; x < 4; ++x) std::memcpy(&pixels[(y * 4 + x) * 4], kBluePixel.data(), 4);
  }
  return pixels;
}

// Draws on a painter that draws no frame of its own; the callback gets a
// painter inside a frame cleared to black.
void Paint(ShapeRun& run, const std::function<void(Renderer&)>& draw, UseRecorder recorder = UseRecorder::No,
           std::uint32_t size = 40) {
  // The wrapper only changes the defaults to no recorder and a 40-pixel target. Tests that look at
  // recorder entries have to pass UseRecorder::Yes, while pixels and draw counters are available
  // either way.
  PaintShapes(run, draw, recorder, size);
}

// The smallest half is 2^-24, so the inputs scaled by 2^-25 are counted in half units: 1 is a tie,
// 1.5 is above it, and 3 is a tie between one and two units. At the top, 65520 lies midway between
// 65504 and 65536. The code 0x7BFF is odd, so that tie goes up to infinity.
TEST(PainterImages, HalfFloatConversion) {
  struct Case {
    float value;
    std::uint16_t half;
  } cases[] = {
      {65504.0f, 0x7BFF},                         // the largest half stays
      {65519.0f, 0x7BFF},                         // below the halfway point to 65536
      {65520.0f, 0x7C00},                         // infinity
      {-65520.0f, 0xFC00},
      {std::ldexp(1.0f, -25), 0x0000},            // halfway to the smallest subnormal: even, zero
      {-std::ldexp(1.0f, -25), 0x8000},           // signed zero
      {std::ldexp(1.5f, -25), 0x0001},            // above halfway rounds up
      {std::ldexp(3.0f, -25), 0x0002},            // 1.5 units: tie to even (2)
      {std::ldexp(1.0f, -14), 0x0400},            // the smallest normal
      {1.0f, 0x3C00},
      {1.0f + std::ldexp(1.0f, -11), 0x3C00},     // tie between 0x3C00 and 0x3C01: even
      {1.0f + 3 * std::ldexp(1.0f, -11), 0x3C02}, // tie between 0x3C01 and 0x3C02: even
      {-2.0f, 0xC000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(d2d::FloatToHalf(c.value), c.half);
  }
  // NaN compares unequal even to itself, so it cannot be a row in the table. The exponent bits
  // must all be set and the mantissa must not be zero, because a zero mantissa would turn the
  // value into infinity.
  const std::uint16_t nan = d2d::FloatToHalf(std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(nan & 0x7C00, 0x7C00);
  EXPECT_NE(nan & 0x03FF, 0);
  EXPECT_TRUE(std::isnan(d2d::HalfToFloat(nan)));
  EXPECT_EQ(d2d::HalfToFloat(d2d::FloatToHalf(65504.0f)), 65504.0f);
}

TEST(PainterImages, IdsAreNeverReusedAndFailuresIssueNone) {
  Renderer r;
  ASSERT_TRUE(r.AttachOffscreen(8, 8, 96));
  const auto pixels = Solid(2, 2, kRedPixel);
  // Ids start at 1, which leaves 0 free as the answer of a creation that failed.
  const ImageId first = r.CreateImage(pixels.data(), 2, 2, ImageAlpha::Premultiplied);
  EXPECT_EQ(first, 1);
  ASSERT_NE(r.ImageBitmap(first), nullptr);
  EXPECT_EQ(r.ImageBitmap(first)->GetPixelFormat().alphaMode, d2d::AlphaMode::PREMULTIPLIED);
  r.DestroyImage(first);
  EXPECT_EQ(r.ImagePixelSize(first).width, 0);
  EXPECT_EQ(r.ImageBitmap(first), nullptr);
  // The forced result is used up by the one valid creation that follows. The null and zero-width
  // calls are refused for their arguments, and the next proper creation succeeds again and
  // receives id 2, so none of the three failures took a number.
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateBitmap, d2d::E_OUTOFMEMORY);
  EXPECT_EQ(r.CreateImage(pixels.data(), 2, 2, ImageAlpha::Premultiplied), 0);
  EXPECT_EQ(r.CreateImage(nullptr, 2, 2, ImageAlpha::Premultiplied), 0);
  EXPECT_EQ(r.CreateImage(pixels.data(), 0, 2, ImageAlpha::Premultiplied), 0);
  const ImageId second = r.CreateImage(pixels.data(), 2, 2, ImageAlpha::Opaque);
  EXPECT_EQ(second, 2) << "a failed creation issued no id, a destroyed one is not reused";
  EXPECT_FALSE(r.ImageIsPremultiplied(second));
  // An opaque image maps to the alpha mode IGNORE, where Direct2D disregards the alpha byte, and
  // it is therefore not reported as premultiplied.
  EXPECT_EQ(r.ImageBitmap(second)->GetPixelFormat().alphaMode, d2d::AlphaMode::IGNORE);
  EXPECT_EQ(r.ImagePixelSize(second).width, 2);
  Renderer unbound;
  EXPECT_EQ(unbound.CreateImage(pixels.data(), 2, 2, ImageAlpha::Premultiplied), 0);
}

TEST(PainterImages, Rgb16MapsFullScaleToOneAndAlphaToOpaque) {
  const std::uint16_t rgb[] = {65535, 0, 32768, 0, 65535, 0};  // two pixels
  ShapeRun run;
  Paint(run, [&](Renderer& r) {
    const ImageId id = r.CreateImageFromRgb16(rgb, 2, 1);
    // A failed ASSERT returns from the lambda only. The frame still ends and the pixel checks
    // below still run, so one failure here can bring several later ones with it.
    ASSERT_NE(id, 0);
    EXPECT_FALSE(r.ImageIsPremultiplied(id));
    // The two pixels are stretched to 10 DIPs each, and nearest sampling keeps the border between
    // them hard. The probes at x 5 and x 15 therefore read one source pixel each, with no mixing.
    r.DrawImageRegion(id, {0, 0, 20, 10}, nullptr, 1, ImageInterpolation::Nearest);
  });
  const auto left = run.Pixel(5, 5);
  EXPECT_EQ(left[2], 255);                   // red 65535 -> 1.0
  EXPECT_EQ(left[1], 0);                     // green 0 -> 0
  EXPECT_NEAR(left[0], 128, 1);              // blue 32768 -> 0.5
  EXPECT_EQ(run.Pixel(15, 5), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

TEST(PainterImages, UpdateImageLeavesHalfFloatImagesAlone) {
  // Four pixels of four halves each, where 0x3C00 is 1.0 as in the conversion table. Channels 2
  // and 3 are set, which makes opaque blue, so the channel order is the reverse of the BGRA byte
  // images.
  std::vector<std::uint16_t> halves(4 * 4, 0);
  for (std::size_t i = 0; i < 4; ++i) {
    halves[i * 4 + 2] = 0x3C00;  // blue 1
    halves[i * 4 + 3] = 0x3C00;
  }
  const auto red = Solid(2, 2, kRedPixel);
  const auto blue = Solid(2, 2, kBluePixel);
  const auto large_blue = Solid(4, 4, kBluePixel);
  ShapeRun run;
  Paint(run, [&](Renderer& r) {
    const ImageId wide = r.CreateImageHalfFloat(halves.data(), 2, 2);
    const ImageId narrow = r.CreateImage(blue.data(), 2, 2, ImageAlpha::Premultiplied);
    ASSERT_NE(wide, 0);
    // A 4-byte buffer of the same size: half of what a wide image would read.
    r.UpdateImage(wide, red.data(), 2, 2);
    r.UpdateImage(narrow, red.data(), 2, 2);
    // An update must match the image's size exactly, so both a smaller and a larger buffer are
    // ignored. They are blue and come after the accepted red one, so taking either of them would
    // show at the probe.
    r.UpdateImage(narrow, blue.data(), 1, 1);  // other sizes: ignored
    r.UpdateImage(narrow, large_blue.data(), 4, 4);
    r.DrawImageRegion(wide, {0, 0, 10, 10}, nullptr, 1, ImageInterpolation::Nearest);
    r.DrawImageRegion(narrow, {20, 0, 10, 10}, nullptr, 1, ImageInterpolation::Nearest);
  });
  EXPECT_EQ(run.Pixel(5, 5), kBluePixel);
  EXPECT_EQ(run.Pixel(25, 5), kRedPixel);
}

TEST(PainterImages, DrawingIntoAnImageRestoresThePainter) {
  // Both ways out of the callback have to restore the painter, so the same checks run once after a
  // normal return and once after an exception.
  for (const bool throws : {false, true}) {
    SCOPED_TRACE(throws ? "callback throws" : "callback returns");
    ShapeRun run;
    Paint(run, [&](Renderer& r) {
      // The translation and the opacity are set to values unlike the defaults, so that leaking
      // them into the image, or losing them afterwards, would be noticed.
      r.PushTranslation(5, 5);
      r.PushOpacity(0.5f);
      ImageId id = 0;
      auto draw = [&](Renderer& inner) {
        EXPECT_TRUE(inner.CurrentTransform().IsIdentity());
        EXPECT_EQ(inner.CurrentOpacity(), 1.0f);
        EXPECT_EQ(inner.Dpi(), 96.0f);
        inner.FillRect({0, 0, 4, 4}, kRed);
        // The throw comes after a fill, when drawing into the image is already under way, so the
        // unwinding has real state to put back.
        if (throws) throw std::runtime_error("drawing failed");
      };
      if (throws) {
        EXPECT_THROW(r.CreateImageFromDrawing(4, 4, draw), std::runtime_error);
      } else {
        id = r.CreateImageFromDrawing(4, 4, draw);
        EXPECT_NE(id, 0);
      }
      EXPECT_EQ(r.CurrentTransform().dx, 5);
      EXPECT_EQ(r.CurrentOpacity(), 0.5f);
      r.PopOpacity();
      // With the translation of 5 this square covers 25 to 29, which is why 26,26 is probed. Blue
      // there means that the frame's target, its transform and full opacity are all back in place.
      r.FillRect({20, 20, 4, 4}, kBlue);  // still on the frame's target, translated
      // The image is stretched from 4 to 8 DIPs and covers 5 to 13 after the translation. When the
      // callback threw, the id is still 0, nothing is drawn and 8,8 stays black.
      if (id != 0) r.DrawImageRegion(id, {0, 0, 8, 8}, nullptr, 1, ImageInterpolation::Nearest);
      r.PopTransform();
    });
    EXPECT_EQ(run.Pixel(26, 26), kBluePixel);
    EXPECT_EQ(run.Pixel(8, 8), throws ? kBlackPixel : kRedPixel);
  }
  Renderer r;
  ASSERT_TRUE(r.AttachOffscreen(8, 8, 96));
  ASSERT_TRUE(r.BeginFrame());
  // While a clip is pushed, the painter refuses to start a nested drawing and returns 0. The clip
  // is popped again so that the frame can end normally.
  r.PushClip({0, 0, 4, 4});
  EXPECT_EQ(r.CreateImageFromDrawing(4, 4, [](Renderer&) {}), 0) << "not inside a clip";
  r.PopClip();
  EXPECT_EQ(r.CreateImageFromDrawing(0, 4, [](Renderer&) {}), 0);
  EXPECT_TRUE(r.EndFrame(nullptr, nullptr));
  // A painter that was never attached has nothing to make images with.
  Renderer unbound;
  const auto red = Solid(2, 2, kRedPixel);
  EXPECT_EQ(unbound.CreateImage(red.data(), 2, 2, ImageAlpha::Premultiplied), 0);
  EXPECT_EQ(unbound.CreateImageFromDrawing(2, 2, [](Renderer&) {}), 0);
  // Drawing calls on an unattached painter must simply return, so getting past these two lines is
  // the check.
  unbound.DrawIcon(R"(<svg viewBox="0 0 4 4"><rect width="4" height="4"/></svg>)", {0, 0, 4, 4}, Color{1, 0, 0, 1});
  unbound.DrawLine({0, 0}, {4, 0}, Color{1, 0, 0, 1}, 1);
  // Outside a frame the nested drawing opens and closes its own.
  const ImageId outside = r.CreateImageFromDrawing(2, 2, [](Renderer& p) { p.Clear(kRed); });
  EXPECT_NE(outside, 0);
  // A new frame can only be expected to open if the nested drawing has closed the one it opened
  // for itself.
  ASSERT_TRUE(r.BeginFrame());
  EXPECT_TRUE(r.EndFrame(nullptr, nullptr));

  // On a 192-DPI painter the image is still drawn at 96 DPI: a 2-DIP square
  // fills a quarter of a 4-pixel image, not all of it.
  Renderer sharp;
  ASSERT_TRUE(sharp.AttachOffscreen(16, 16, 192));
  ASSERT_TRUE(sharp.BeginFrame());
  sharp.Clear(kBlack);
  const ImageId quarter = sharp.CreateImageFromDrawing(4, 4, [](Renderer& p) { p.FillRect({0, 0, 2, 2}, kRed); });
  ASSERT_NE(quarter, 0);
  // The target is 16 pixels at 192 DPI, or 8 DIPs, so the image fills all of it and each image
  // pixel becomes 4 target pixels. The red quarter ends at pixel 8, so 2,2 is red and 12,12 is
  // black. Drawn at 192 DPI, the 2-DIP square would have covered all 4 image pixels.
  sharp.DrawImageRegion(quarter, {0, 0, 8, 8}, nullptr, 1, ImageInterpolation::Nearest);
  FrameCapture capture;
  ASSERT_TRUE(sharp.EndFrame(nullptr, &capture));
  EXPECT_EQ(capture.pixels[(2 * 16 + 2) * 4 + 2], 255);
  EXPECT_EQ(capture.pixels[(12 * 16 + 12) * 4 + 2], 0);
}

TEST(PainterImages, ImageRegionRecordsAndDraws) {
  const auto pixels = RedLeftBlueRight();
  // The drawing runs with and without a recorder because the pixels and the counter must not
  // depend on one being attached.
  for (const UseRecorder use : {UseRecorder::No, UseRecorder::Yes}) {
    ShapeRun run;
    ImageId id = 0;
    Paint(run, [&](Renderer& r) {
      id = r.CreateImage(pixels.data(), 4, 2, ImageAlpha::Premultiplied);
      const Rect right_half{2, 0, 2, 2};
      r.DrawImageRegion(id, {0, 0, 10, 10}, &right_half, 1, ImageInterpolation::Nearest);
      r.DrawImageRegion(id, {10, 0, 0, 10}, nullptr, 1, ImageInterpolation::Nearest);  // empty: counted only
      // An unknown id draws nothing, yet the call is counted like the empty rectangle before it.
      // That gives four counted calls but only two recorded draws.
      r.DrawImageRegion(999, {10, 0, 10, 10}, nullptr, 1, ImageInterpolation::Nearest);
      r.PushOpacity(0.5f);
      r.DrawImageRegion(id, {20, 0, 10, 10}, &right_half, 1, ImageInterpolation::Nearest);
      r.PopOpacity();
    }, use);
    EXPECT_EQ(run.counters.images, 4u);
    EXPECT_EQ(run.Pixel(5, 5), kBluePixel);
    EXPECT_NEAR(run.Pixel(25, 5)[0], 128, 2) << "at the current opacity";
    if (use == UseRecorder::No) continue;
    ASSERT_EQ(run.recorder.ImageDraws().size(), 2u);
    const render::ImageDrawRecord& image = run.recorder.ImageDraws()[0];
    EXPECT_EQ(image.texture, static_cast<std::uint32_t>(id));
    // The recorder holds the source as fractions of the image. Pixels 2 to 4 of a width of 4
    // become 0.5 to 1.0, and the full height of 2 ends at 1.0.
    EXPECT_FLOAT_EQ(image.source_left, 0.5f);
    EXPECT_FLOAT_EQ(image.source_right, 1.0f);
    EXPECT_FLOAT_EQ(image.source_bottom, 1.0f);
  }
}

// A 20 x 20 opaque checkerboard of single black and white pixels.
std::vector<std::uint8_t> CheckerPixels() {
  std::vector<std::uint8_t> pixels(20 * 20 * 4, 255);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 20; ++x) {
      // Only three of the four bytes are cleared, so the black pixels keep an alpha of 255 and the
      // image stays opaque.
      if ((x + y) % 2 == 0) std::memset(&pixels[(y * 20 + x) * 4], 0, 3);
    }
  }
  return pixels;
}

// The checkerboard drawn into a width x height rectangle with the given
// interpolation.
FrameCapture Checkerboard(float width, float height, ImageInterpolation mode) {
  // Neighbouring pixels are as far apart as they can be, so two different filters give visibly
  // different results even at a small reduction. A smooth picture could hide which of them was
  // used.
  const auto pixels = CheckerPixels();
  ShapeRun run;
  Paint(run, [&](Renderer& r) {
    const ImageId id = r.CreateImage(pixels.data(), 20, 20, ImageAlpha::Opaque);
    r.DrawImageRegion(id, {0, 0, width, height}, nullptr, 1, mode);
  });
  return run.capture;
}

// The method in use is not asked for but inferred by comparing whole captures with an explicit
// linear draw. The source is 20 pixels wide, so 18 gives 90 % and 19.5 gives 97.5 %, one on each
// side of the limit.
TEST(PainterImages, AutomaticInterpolationChoosesCubicBelowNinetyFivePercent) {
  EXPECT_NE(Checkerboard(18, 18, ImageInterpolation::Automatic).pixels,
            Checkerboard(18, 18, ImageInterpolation::Linear).pixels)
      << "90 %: high-quality cubic";
  EXPECT_NE(Checkerboard(40, 18, ImageInterpolation::Automatic).pixels,
            Checkerboard(40, 18, ImageInterpolation::Linear).pixels)
      << "90 % in one direction, 200 % in the other: the smaller scale decides";
  EXPECT_EQ(Checkerboard(19.5f, 19.5f, ImageInterpolation::Automatic).pixels,
            Checkerboard(19.5f, 19.5f, ImageInterpolation::Linear).pixels)
      << "97.5 %: linear";
}

TEST(PainterImages, IdentityColorMatrixKeepsThePixels) {
  std::vector<std::uint8_t> pixels;
  for (int i = 0; i < 16; ++i) {
    // Blue climbs from 0 to 15 * 17 = 255 while green falls from 255 to 0 and red climbs only to
    // 75. The channels take different paths, so a matrix that swapped two of them would not pass
    // as the identity.
    const std::uint8_t v = static_cast<std::uint8_t>(i * 17);
    pixels.insert(pixels.end(), {v, static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(i * 5), 255});
  }
  // The 20 values are five rows of four: one row for each input channel, in the order red, green,
  // blue and alpha, and a last row of offsets. Clearing the third row means that the blue input no
  // longer adds to the result.
  const float identity[20] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  const float no_blue[20] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  ShapeRun run;
  Paint(run, [&](Renderer& r) {
    const ImageId id = r.CreateImage(pixels.data(), 16, 1, ImageAlpha::Opaque);
    EXPECT_EQ(r.DisplayColorContext(), nullptr);
    EXPECT_TRUE(r.EnsureImageColorEffects());
    EXPECT_TRUE(r.EnsureImageOutputEffects());
    // The strips are one pixel high and stand on even rows with a black row between them, so each
    // can be compared column by column with the plain copy on row 4.
    r.DrawImageWithColorMatrix(id, {0, 2, 16, 1}, {0, 0, 16, 1}, identity);
    r.DrawImageRegion(id, {0, 4, 16, 1}, nullptr, 1, ImageInterpolation::Nearest);
    r.DrawImageWithColorMatrix(id, {0, 6, 16, 1}, {0, 0, 16, 1}, no_blue);
    r.DrawImageWithColorMatrix(id, {0, 8, 16, 1}, {0, 0, 0, 1}, no_blue);  // empty source: nothing
    const auto solid = Solid(4, 4, kBluePixel);
    const ImageId blue = r.CreateImage(solid.data(), 4, 4, ImageAlpha::Opaque);
    // The 4-pixel image grows to 16 and covers x 20 to 36 and y 10 to 26. The later probes at x 37
    // and y 27 lie just beyond that, so they catch a copy that is too large or does not stop at
    // its destination.
    r.DrawImageWithColorMatrix(blue, {20, 10, 16, 16}, {0, 0, 4, 4}, identity);  // scaled by 4
  });
  for (std::uint32_t x = 0; x < 16; ++x) {
    SCOPED_TRACE(x);
    const auto direct = run.Pixel(x, 4);
    const auto matrix = run.Pixel(x, 2);
    // One step of difference is allowed, as the matrix path may round differently from the direct
    // copy.
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(matrix[c], direct[c], 1);
    EXPECT_EQ(run.Pixel(x, 6)[0], 0) << "blue removed";
    EXPECT_NEAR(run.Pixel(x, 6)[1], direct[1], 1);
    EXPECT_EQ(run.Pixel(x, 8), kBlackPixel);
  }
  EXPECT_EQ(run.Pixel(28, 18), kBluePixel) << "the scaled copy";
  EXPECT_EQ(run.Pixel(37, 18), kBlackPixel);
  EXPECT_EQ(run.Pixel(28, 27), kBlackPixel);
}

TEST(PainterImages, WideImagesGoThroughTheLinearMatrix) {
  // Linear 0.5 (scRGB) shows as sRGB 188; a matrix halving red gives 0.25 -> 137.
  std::vector<std::uint16_t> halves;
  for (int i = 0; i < 16; ++i) halves.insert(halves.end(), {0x3800, 0x3800, 0x3800, 0x3C00});
  const float halve_red[20] = {0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  ShapeRun run;
  Paint(run, [&](Renderer& r) {
    const ImageId id = r.CreateImageHalfFloat(halves.data(), 4, 4);
    // The order of steps is what matters here. Halving the linear 0.5 and then encoding it gives
    // 137, while halving the encoded 188 would give 94, far outside the tolerance. Green is left
    // alone and serves as the reference.
    r.DrawWideImageWithColorMatrix(id, {0, 0, 4, 4}, {0, 0, 4, 4}, halve_red);
  });
  EXPECT_NEAR(run.Pixel(2, 2)[2], 137, 2);
  EXPECT_NEAR(run.Pixel(2, 2)[1], 188, 2);
}

TEST(PainterImages, BlurredImageAtTheOrigin) {
  const auto pixels = Solid(8, 8, kRedPixel);
  ShapeRun run;
  bool drawn = false;
  Paint(run, [&](Renderer& r) {
    const ImageId id = r.CreateImage(pixels.data(), 8, 8, ImageAlpha::Premultiplied);
    // DrawImageBlurred takes no destination and draws at the origin, so the translation is what
    // puts the 8 x 8 image at 10 to 18. The probes look at its middle, its outermost column and a
    // point 2 pixels outside.
    r.PushTranslation(10, 10);
    drawn = r.DrawImageBlurred(id, 1.5f);
    r.PopTransform();
    EXPECT_FALSE(r.DrawImageBlurred(999, 1.5f));
  });
  EXPECT_TRUE(drawn);
  // Unlike DrawImageRegion, a blurred draw does not raise the image counter, whether it succeeds
  // or gets an unknown id.
  EXPECT_EQ(run.counters.images, 0u);
  EXPECT_GT(run.Pixel(14, 14)[2], 200);
  const auto edge = run.Pixel(10, 14)[2];
  EXPECT_GT(edge, 60);
  EXPECT_LT(edge, 200) << "the hard border fades the edge";
  EXPECT_EQ(run.Pixel(8, 14), kBlackPixel) << "a hard border does not spread outside";
}

TEST(PainterImages, BitmapViewCacheUploadsOnlyNewVersions) {
  auto pixels = Solid(2, 2, kRedPixel);
  Renderer r;
  ASSERT_TRUE(r.AttachOffscreen(16, 16, 96));
  ASSERT_TRUE(r.BeginFrame());
  BitmapView view{.pixels = pixels.data(),
                  .width = 2,
                  .height = 2,
                  .version = 1,
                  .key = 7,
                  .interpolation = ImageInterpolation::Nearest};
  r.DrawBitmap(view, {0, 0, 4, 4});
  r.DrawBitmap(view, {4, 0, 4, 4});
  EXPECT_EQ(r.BitmapViewUploads(), 1u);
  const auto blue = Solid(2, 2, kBluePixel);
  // Pointer, size and key stay the same, so the cache cannot see that the content has changed. The
  // caller has to raise the version, or the earlier upload would be drawn again.
  std::copy(blue.begin(), blue.end(), pixels.begin());  // the same buffer, new content
  view.version = 2;
  r.DrawBitmap(view, {8, 0, 4, 4});
  EXPECT_EQ(r.BitmapViewUploads(), 2u);
  EXPECT_EQ(r.BitmapViewCount(), 1u);
  BitmapView keyless = view;
  keyless.key = 0;
  r.DrawBitmap(keyless, {12, 0, 4, 4});
  EXPECT_EQ(r.BitmapViewCount(), 1u) << "a view without a key is not drawn";
  EXPECT_EQ(r.BitmapViewUploads(), 2u);
  // Drawing version 2 a second time must not upload. If the entry had kept its old version number
  // after the refresh, it would look stale on each later draw.
  r.DrawBitmap(view, {8, 8, 4, 4});
  EXPECT_EQ(r.BitmapViewUploads(), 2u) << "the refreshed version is remembered";
  view.alpha = ImageAlpha::Opaque;
  r.DrawBitmap(view, {12, 8, 4, 4});
  EXPECT_EQ(r.BitmapViewUploads(), 3u) << "another alpha mode is a new bitmap";
  // A key of its own is needed here, because key 7 already has an entry and could not show whether
  // a failed creation leaves one behind.
  BitmapView failing = view;
  failing.key = 8;
  d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateBitmap, d2d::E_OUTOFMEMORY);
  r.DrawBitmap(failing, {0, 8, 4, 4});
  EXPECT_FALSE(r.HasBitmapView(8)) << "a bitmap that cannot be made leaves no entry";
  // The failed draw may or may not have touched the counter, which this test leaves open, so the
  // remaining checks count from the value found here.
  const std::uint64_t uploads = r.BitmapViewUploads();
  const auto wide = Solid(3, 2, kRedPixel);
  // The pointer has to change together with the width. The old buffer holds 2 x 2 x 4 = 16 bytes,
  // while a 3 x 2 view reads 24.
  view.pixels = wide.data();
  view.width = 3;
  r.DrawBitmap(view, {0, 12, 4, 4});
  EXPECT_EQ(r.BitmapViewUploads(), uploads + 1) << "another width is a new bitmap";
  const auto tall = Solid(3, 3, kRedPixel);
  view.pixels = tall.data();
  view.height = 3;
  r.DrawBitmap(view, {4, 12, 4, 4});
  EXPECT_EQ(r.BitmapViewUploads(), uploads + 2) << "another height is a new bitmap";
  FrameCapture capture;
  ASSERT_TRUE(r.EndFrame(nullptr, &capture));
  // The buffer turned blue after this draw was made, so red here also shows that the draw kept the
  // uploaded copy rather than the caller's memory.
  EXPECT_EQ(capture.pixels[(1 * 16 + 5) * 4 + 2], 255) << "the second draw used the first upload";
  EXPECT_EQ(capture.pixels[(1 * 16 + 9) * 4 + 0], 255) << "the new version shows";
}

TEST(PainterImages, ABitmapViewWithoutPixelsSizeOrAreaDrawsNothing) {
  const auto pixels = Solid(2, 2, kRedPixel);
  // A view that would draw if left alone. Each case spoils one thing about it or its rectangle, so
  // a failure points at that one condition.
  const BitmapView sound{.pixels = pixels.data(), .width = 2, .height = 2, .version = 1, .key = 7};
  struct Case {
    const char* name;
    BitmapView view;
    Rect rect;
  } cases[] = {
      {"no pixels", [&] { BitmapView v = sound; v.pixels = nullptr; return v; }(), {0, 0, 4, 4}},
      {"no width", [&] { BitmapView v = sound; v.width = 0; return v; }(), {0, 0, 4, 4}},
      {"no height", [&] { BitmapView v = sound; v.height = 0; return v; }(), {0, 0, 4, 4}},
      {"a rect of no width", sound, {0, 0, 0, 4}},
      {"a rect of no height", sound, {0, 0, 4, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapeRun run;
    PaintShapes(run, [&](Renderer& r) {
      r.DrawBitmap(c.view, c.rect);
      EXPECT_EQ(r.BitmapViewCount(), 0u);
      EXPECT_EQ(r.BitmapViewUploads(), 0u);
    });
    // These calls leave no trace at all: no cache entry, no upload, no record and no count. An
    // empty DrawImageRegion differs, as it is still counted.
    EXPECT_TRUE(run.recorder.Records().empty());
    EXPECT_EQ(run.counters.images, 0u);
  }
}

TEST(PainterImages, BitmapViewCacheForgetsTheLeastRecentlyDrawn) {
  const auto pixels = Solid(1, 1, kRedPixel);
  Renderer r;
  ASSERT_TRUE(r.AttachOffscreen(4, 4, 96));
  ASSERT_TRUE(r.BeginFrame());
  // Key 1 is drawn again last, so it is the most recent of all.
  for (std::uint64_t key = 1; key <= 513; ++key) {
    r.DrawBitmap({.pixels = pixels.data(), .width = 1, .height = 1, .version = 1, .key = key}, {0, 0, 1, 1});
    // Key 1 is drawn again after key 512 and just before 513. Otherwise it would be the oldest
    // entry and the first to go.
    if (key == 512) {
      r.DrawBitmap({.pixels = pixels.data(), .width = 1, .height = 1, .version = 1, .key = 1}, {0, 0, 1, 1});
    }
  }
  // The 384 survivors are key 1, key 513 and the 382 keys from 131 to 512. The 129 keys from 2 to
  // 130 are gone, so 130 and 131 mark the exact boundary.
  EXPECT_EQ(r.BitmapViewCount(), 384u);
  EXPECT_TRUE(r.HasBitmapView(1));
  EXPECT_FALSE(r.HasBitmapView(2));
  EXPECT_FALSE(r.HasBitmapView(130));
  EXPECT_TRUE(r.HasBitmapView(131));
  EXPECT_TRUE(r.HasBitmapView(513));
  EXPECT_TRUE(r.EndFrame(nullptr, nullptr));
}

TEST(PainterImages, BitmapViewDrawsItsSourceAtTheCurrentOpacity) {
  const auto pixels = RedLeftBlueRight();
  const BitmapView view{.pixels = pixels.data(),
                        .width = 4,
                        .height = 2,
                        .version = 1,
                        .key = 11,
                        .source = {2, 0, 2, 2},
                        .interpolation = ImageInterpolation::Nearest};
  ShapeRun run;
  Paint(run, [&](Renderer& r) {
    // The source picks the right half of the bitmap, which is blue, so any red at these probes
    // would mean that the whole bitmap was drawn.
    r.DrawBitmap(view, {0, 0, 10, 10});
    r.PushOpacity(0.5f);
    r.DrawBitmap(view, {20, 0, 10, 10});
    r.PopOpacity();
    // Tiles repeat the whole bitmap, whatever source the view names.
    BitmapView tiled = view;
    tiled.tile = true;
    tiled.tile_origin = {0, 20};
    r.DrawBitmap(tiled, {0, 20, 8, 2});
  });
  EXPECT_EQ(run.Pixel(2, 5), kBluePixel) << "the right half only";
  EXPECT_NEAR(run.Pixel(22, 5)[0], 128, 2) << "at the current opacity";
  EXPECT_EQ(run.Pixel(22, 5)[2], 0);
  // Two tiles of 4 pixels fill the width of 8, and each shows red in its first two columns and
  // blue in the next two. Had the source been applied, the row would be blue throughout.
  for (std::uint32_t x = 0; x < 8; ++x) {
    EXPECT_EQ(run.Pixel(x, 20), x % 4 < 2 ? kRedPixel : kBluePixel) << x;
  }
}

TEST(PainterImages, TilesCoverTheRectangleExactly) {
  const auto pixels = Solid(4, 4, kRedPixel);
  for (const UseRecorder use : {UseRecorder::No, UseRecorder::Yes}) {
    ShapeRun run;
    const Rect rect{3, 5, 10, 6};
    Paint(run, [&](Renderer& r) {
      r.DrawBitmap({.pixels = pixels.data(), .width = 4, .height = 4, .version = 1, .key = 9, .tile = true,
                    .tile_origin = {1001, 1}},
                   rect);
    }, use);
    // The origin moves left by 250 whole tiles to x 1 and down by one to y 5
    // (one tile before the edge would start at it), so tiles start at x 1, 5,
    // 9 and y 5, 9.
    EXPECT_EQ(run.counters.images, 6u);
    // The rectangle spans x 3 to 13 and y 5 to 11, while the six tiles span 1 to 13 and 5 to 13.
    // The probes take its first and last pixels and the nearest ones outside, so clipping is
    // needed on the left and at the bottom.
    EXPECT_EQ(run.Pixel(3, 5), kRedPixel);
    EXPECT_EQ(run.Pixel(12, 10), kRedPixel);
    EXPECT_EQ(run.Pixel(2, 7), kBlackPixel) << "clipped to the rectangle";
    EXPECT_EQ(run.Pixel(13, 7), kBlackPixel);
    EXPECT_EQ(run.Pixel(7, 11), kBlackPixel);
    if (use == UseRecorder::No) continue;
    std::vector<std::array<float, 2>> corners;
    for (const auto& record : run.recorder.Records()) {
      // The recorded corners are those of whole tiles, before clipping, which is why x 1 appears
      // although the rectangle starts at 3. The comparison also fixes the order, row by row and
      // left to right.
      if (record.kind == PrimitiveKind::Image) corners.push_back({record.geometry[0], record.geometry[1]});
    }
    const std::vector<std::array<float, 2>> expected = {{1, 5}, {5, 5}, {9, 5}, {1, 9}, {5, 9}, {9, 9}};
    EXPECT_EQ(corners, expected);
  }
  // At 192 DPI a tile of 4 pixels is 2 DIPs: four of them fill a 4-DIP square.
  Renderer sharp;
  ASSERT_TRUE(sharp.AttachOffscreen(8, 8, 192));
  // Counting is switched on by hand, because this painter is not set up by the shared helper.
  sharp.SetDrawCounting(DrawCounting::On);
  ASSERT_TRUE(sharp.BeginFrame());
  sharp.DrawBitmap({.pixels = pixels.data(), .width = 4, .height = 4, .version = 1, .key = 10, .tile = true}, {0, 0, 4, 4});
  EXPECT_EQ(sharp.DrawCounters().images, 4u);
  EXPECT_TRUE(sharp.EndFrame(nullptr, nullptr));
}

TEST(PainterImages, TilingEndsAtLargeCoordinates) {
  // At 1e8 one 4-DIP step added to a float changes nothing.
  const auto pixels = Solid(4, 4, kRedPixel);
  Renderer r;
  ASSERT_TRUE(r.AttachOffscreen(4, 4, 96));
  r.SetDrawCounting(DrawCounting::On);
  ASSERT_TRUE(r.BeginFrame());
  // Neighbouring floats are 8 apart at 1e8, so adding 4 rounds back to the same value, and a loop
  // that kept adding the tile width would never reach the right edge. The rectangle holds 64 / 4 =
  // 16 tiles, and the limit of 32 leaves room for rounding while still requiring an end.
  r.DrawBitmap({.pixels = pixels.data(), .width = 4, .height = 4, .version = 1, .key = 3, .tile = true,
                .tile_origin = {0, 0}},
               {1e8f, 0, 64, 4});
  EXPECT_GT(r.DrawCounters().images, 0u);
  EXPECT_LE(r.DrawCounters().images, 32u);
  EXPECT_TRUE(r.EndFrame(nullptr, nullptr));
}

TEST(PainterImages, MissingResourceIsLookedUpAgain) {
  constexpr std::int32_t kResource = 4711;
  Renderer r;
  ASSERT_TRUE(r.AttachOffscreen(16, 16, 96));
  // The steps use one resource number and their order matters: first missing, then undecodable,
  // then a proper PNG. Neither failure may be remembered, or the PNG registered later would never
  // be found.
  EXPECT_EQ(r.ImageSize(kResource).width, 0);
  EXPECT_EQ(r.ResourceImage(kResource), nullptr);
  const std::uint8_t garbage[] = {1, 2, 3};
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, kResource, garbage, sizeof garbage));
  EXPECT_EQ(r.ImageSize(kResource).height, 0) << "undecodable";
  const auto pixels = Solid(3, 2, kBluePixel);
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodeImage({.pixels = pixels.data(), .width = 3, .height = 2, .stride = 12}, &png));
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, kResource, png.data(), png.size()));
  const Size size = r.ImageSize(kResource);
  EXPECT_EQ(size.width, 3);
  EXPECT_EQ(size.height, 2);
  ASSERT_TRUE(r.BeginFrame());
  r.Clear(kBlack);
  // The 3 x 2 image is doubled to 6 x 4, so 1,1 is inside it and blue, while 8,1 lies past its
  // right edge and keeps the cleared black.
  r.DrawImage(kResource, {0, 0, 6, 4}, 1);
  FrameCapture capture;
  ASSERT_TRUE(r.EndFrame(nullptr, &capture));
  EXPECT_EQ(capture.pixels[(1 * 16 + 1) * 4 + 0], 255);
  EXPECT_EQ(capture.pixels[(1 * 16 + 8) * 4 + 0], 0);
  // Once decoded, the image is kept: new resource bytes are not read again.
  const auto red = Solid(1, 1, kRedPixel);
  std::vector<std::uint8_t> other;
  ASSERT_TRUE(EncodeImage({.pixels = red.data(), .width = 1, .height = 1, .stride = 4}, &other));
  // A successful decode is treated the other way round from a failed one: the width of 3 stays
  // although the registered bytes now describe a 1 x 1 image.
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, kResource, other.data(), other.size()));
  ASSERT_NE(r.ResourceImage(kResource), nullptr);
  EXPECT_EQ(r.ResourceImage(kResource)->width, 3u);
}

TEST(PainterImages, ResourceImagesAreMadeOncePremultipliedAndDrawnCubic) {
  constexpr std::int32_t kResource = 4712;
  const auto pixels = CheckerPixels();
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodeImage({.pixels = pixels.data(), .width = 20, .height = 20, .stride = 80}, &png));
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, kResource, png.data(), png.size()));
  ShapeRun run;
  Paint(run, [&](Renderer& r) {
    d2d::Bitmap* bitmap = r.ResourceBitmap(kResource);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetPixelFormat().alphaMode, d2d::AlphaMode::PREMULTIPLIED);
    // With the next bitmap creation set to fail, the same pointer can only come back if no second
    // bitmap is attempted.
    d2d::testing::ForceNextResult(d2d::testing::FaultPoint::kCreateBitmap, d2d::E_OUTOFMEMORY);
    EXPECT_EQ(r.ResourceBitmap(kResource), bitmap) << "made once";
    // The forced failure was never used, so it is still waiting. Left in place, it would hit the
    // next bitmap creation, such as the one inside Checkerboard below.
    d2d::testing::ClearForcedResults();
    EXPECT_EQ(r.ImageSize(kResource | 0x10000).width, 20) << "the low 16 bits name the resource";
    r.DrawImage(kResource, {0, 0, 18, 18}, 1);
  });
  EXPECT_EQ(run.counters.images, 1u);
  // The resource holds the same checkerboard, drawn from 20 to 18 pixels, so the whole capture
  // must equal a region drawn with the automatic choice, which is not linear at 90 %.
  EXPECT_EQ(run.capture.pixels, Checkerboard(18, 18, ImageInterpolation::Automatic).pixels)
      << "high-quality cubic, as a region drawn at 90 %";
}

TEST(PainterImages, SpritesWithFlips) {
  // Left pixel red, right pixel blue; a second row swapped.
  std::vector<std::uint8_t> pixels;
  for (const auto& p : {kRedPixel, kBluePixel, kBluePixel, kRedPixel}) pixels.insert(pixels.end(), p.begin(), p.end());
  ShapeRun run;
  Paint(run, [&](Renderer& r) {
    const ImageId id = r.CreateImage(pixels.data(), 2, 2, ImageAlpha::Premultiplied);
    // The first row reads red, blue, so its horizontal flip reads blue, red. The third sprite uses
    // both rows and flips them vertically, which puts the blue, red row on top. The colours are
    // arranged so that a missing or wrong flip changes a probe.
    const ImageSprite sprites[] = {
        {.source = {0, 0, 2, 1}, .destination = {0, 0, 20, 10}},
        {.source = {0, 0, 2, 1}, .destination = {0, 10, 20, 10}, .flip_horizontal = true},
        {.source = {0, 0, 2, 2}, .destination = {0, 20, 20, 20}, .flip_vertical = true},
        {.source = {0, 0, 2, 2}, .destination = {30, 0, 0, 10}},  // empty: skipped
    };
    r.DrawSprites(id, sprites, 4, ImageInterpolation::Nearest);
    // At the current opacity, and blended when drawn linear.
    const ImageSprite red[] = {{.source = {0, 0, 1, 1}, .destination = {20, 0, 10, 10}}};
    r.PushOpacity(0.5f);
    r.DrawSprites(id, red, 1, ImageInterpolation::Nearest);
    r.PopOpacity();
    const ImageSprite stretched[] = {{.source = {0, 0, 2, 1}, .destination = {20, 10, 20, 10}}};
    r.DrawSprites(id, stretched, 1, ImageInterpolation::Linear);
  });
  EXPECT_NEAR(run.Pixel(25, 5)[2], 128, 2);
  // The middle of the stretched pair lies between the red and the blue source pixel. Linear
  // sampling must give some of both there, whereas nearest would give only one of them.
  const auto blended = run.Pixel(30, 15);
  EXPECT_GT(blended[2], 50);
  EXPECT_GT(blended[0], 50);
  const Probe probes[] = {{5, 5, kRedPixel},   {15, 5, kBluePixel},  {5, 15, kBluePixel},
                          {15, 15, kRedPixel}, {5, 25, kBluePixel},  {15, 25, kRedPixel},
                          {5, 35, kRedPixel},  {15, 35, kBluePixel}};
  for (const Probe& p : probes) EXPECT_EQ(run.Pixel(p.x, p.y), p.bgra) << p.x << "," << p.y;
}

TEST(PainterImages, ImageSuppressionKeepsRecordsAndCounts) {
  constexpr std::int32_t kResource = 4713;
  const auto pixels = Solid(2, 2, kRedPixel);
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodeImage({.pixels = pixels.data(), .width = 2, .height = 2, .stride = 8}, &png));
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, kResource, png.data(), png.size()));
  ShapeRun run;
  Paint(run, [&](Renderer& r) {
    // Three different routes are drawn under suppression: an image id, a caller's bitmap and a
    // resource. Each must still be counted and recorded while the target stays black.
    r.SetPaintSuppressionForTesting(32);
    const ImageId id = r.CreateImage(pixels.data(), 2, 2, ImageAlpha::Premultiplied);
    r.DrawImageRegion(id, {0, 0, 10, 10}, nullptr, 1, ImageInterpolation::Nearest);
    r.DrawBitmap({.pixels = pixels.data(), .width = 2, .height = 2, .version = 1, .key = 5}, {10, 0, 10, 10});
    r.DrawImage(kResource, {20, 0, 10, 10}, 1);
  }, UseRecorder::Yes);
  EXPECT_EQ(run.counters.images, 3u);
  EXPECT_EQ(run.recorder.ImageDraws().size(), 3u);
  EXPECT_EQ(run.Pixel(5, 5), kBlackPixel);
  EXPECT_EQ(run.Pixel(15, 5), kBlackPixel);
  EXPECT_EQ(run.Pixel(25, 5), kBlackPixel);
}

TEST(PainterImages, ReleasingTheDeviceDropsPictureObjects) {
  const auto pixels = Solid(2, 2, kRedPixel);
  Renderer r;
  ASSERT_TRUE(r.AttachOffscreen(8, 8, 96));
  const ImageId id = r.CreateImage(pixels.data(), 2, 2, ImageAlpha::Premultiplied);
  ASSERT_TRUE(r.BeginFrame());
  r.DrawBitmap({.pixels = pixels.data(), .width = 2, .height = 2, .version = 1, .key = 1}, {0, 0, 2, 2});
  r.DrawIcon(R"(<svg viewBox="0 0 4 4"><rect width="4" height="4"/></svg>)", {0, 0, 4, 4}, kRed);
  // The frame is closed before the painter is bound again, and the two counts that follow confirm
  // that there is something in both caches to lose.
  EXPECT_TRUE(r.EndFrame(nullptr, nullptr));
  EXPECT_EQ(r.BitmapViewCount(), 1u);
  EXPECT_EQ(r.IconDocumentCount(), 1u);
  ASSERT_TRUE(r.AttachOffscreen(8, 8, 96));  // binding releases everything first
  EXPECT_EQ(r.BitmapViewCount(), 0u);
  EXPECT_EQ(r.IconDocumentCount(), 0u);
  EXPECT_EQ(r.ImageBitmap(id), nullptr) << "the bitmap went with the device";
  EXPECT_EQ(r.ImagePixelSize(id).width, 2) << "the record stays";
  // Numbering carries on across the new binding. An id held from before can therefore never come
  // to name a different image, even though its own bitmap is gone.
  EXPECT_EQ(r.CreateImage(pixels.data(), 2, 2, ImageAlpha::Premultiplied), id + 1);
}

}  // namespace
}  // namespace vx::ui
