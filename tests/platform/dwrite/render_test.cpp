// Glyph-run coverage for the atlas and drawing layouts on cairo image
// surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <cairo.h>

#include "base/color.h"
#include "platform/dwrite/cairo_text.h"
#include "platform/dwrite/dwrite.h"
#include "tests/platform/dwrite/text_fixture.h"

namespace {

using dwrite_test::Format;
using dwrite_test::Layout;

// Draws short one-line texts and inspects the resulting pixels by two routes. CoverageOf records
// the glyph runs a layout hands to its renderer, asks the factory for an analysis of each run and
// keeps the alpha texture, so those tests see coverage without colour. The cairo tests let
// DrawTextLayout paint on a Surface and read the pixels back, so they see colour, clipping and
// trimming. Both routes take formats and layouts from the fixture's known fonts, which lets the
// tests expect fixed cell widths and cap heights.
struct Coverage {
  dwrite::TextureBounds bounds;
  float baseline = 0;
  std::vector<std::uint8_t> pixels;
  // A box without width or height counts as no ink. A text of blanks leaves the
  // default-constructed bounds in place, so the result for it rests on those being empty.
  bool Empty() const { return bounds.right <= bounds.left || bounds.bottom <= bounds.top; }
};

// The merged coverage of every run of a one-line layout drawn at the origin.
Coverage CoverageOf(std::wstring_view text, dwrite::RenderingMode mode, float size = 16) {
  auto layout = Layout(text, *Format(L"JetBrains Mono", size, dwrite::WordWrapping::NoWrap), 1000);
  dwrite_test::RecordingRenderer renderer;
  EXPECT_EQ(layout->Draw(nullptr, renderer, 0, 0), dwrite::kOk);
  Coverage out;
  for (const auto& run : renderer.runs) {
    std::shared_ptr<dwrite::GlyphRunAnalysis> analysis;
    // The glyph run points into the vectors of the recorded run, which stay put because nothing is
    // added to the renderer during the loop.
    const dwrite::GlyphRun glyphRun = run.Run();
    EXPECT_EQ(dwrite_test::KnownFonts().factory->CreateGlyphRunAnalysis(
                  glyphRun, nullptr, mode, dwrite::MeasuringMode::Natural, dwrite::GridFitMode::Default,
                  dwrite::TextAntialiasMode::Grayscale, run.x, run.y, &analysis),
              dwrite::kOk);
    dwrite::TextureBounds bounds;
    EXPECT_EQ(analysis->GetAlphaTextureBounds(dwrite::TextureType::Aliased1x1, &bounds), dwrite::kOk);
    // Skipping blank runs here also protects the size arithmetic below: with no pixels, size() - 1
    // would wrap round to a huge number.
    if (bounds.right <= bounds.left || bounds.bottom <= bounds.top) continue;
    // The texture has one byte per pixel, so a box 18 wide and 12 high takes 216 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>((bounds.right - bounds.left) * (bounds.bottom - bounds.top)));
    // A buffer one byte short must be refused; the same call with the full size then succeeds.
    EXPECT_EQ(analysis->CreateAlphaTexture(dwrite::TextureType::Aliased1x1, bounds, pixels.data(), pixels.size() - 1),
              dwrite::kInsufficientBuffer);
    EXPECT_EQ(analysis->CreateAlphaTexture(dwrite::TextureType::Aliased1x1, bounds, pixels.data(), pixels.size()),
              dwrite::kOk);
    out.bounds = bounds;  // one run per text in these tests
    out.baseline = run.y;
    out.pixels = std::move(pixels);
  }
  return out;
}

TEST(DwriteGlyphCoverage, InkedTextHasCoverageAndBlanksHaveNone) {
  const Coverage hi = CoverageOf(L"Hi", dwrite::RenderingMode::NaturalSymmetric);
  // Stops the test here on an empty result, since max_element below is dereferenced and needs at
  // least one pixel.
  ASSERT_FALSE(hi.Empty());
  // Two cells of 9.6 DIPs; capitals stand 730/1000 em above the baseline.
  EXPECT_GE(hi.bounds.left, 0);
  // Two cells end at 19.2, and whole-pixel bounds round that up to 20.
  EXPECT_LE(hi.bounds.right, 20);
  // y grows downwards, so baseline minus top is the height of the capitals: 0.73 x 16 = 11.68,
  // with slack for bounds on whole pixels.
  EXPECT_NEAR(hi.baseline - static_cast<float>(hi.bounds.top), 0.73f * 16, 1.5f);
  EXPECT_LE(static_cast<float>(hi.bounds.bottom), hi.baseline + 1);
  EXPECT_GT(*std::max_element(hi.pixels.begin(), hi.pixels.end()), 200);
  // Smoothed edges must leave some values strictly between none and full; the aliased test below
  // demands the opposite.
  const bool partial = std::any_of(hi.pixels.begin(), hi.pixels.end(), [](std::uint8_t v) { return v > 0 && v < 255; });
  EXPECT_TRUE(partial);

  EXPECT_TRUE(CoverageOf(L"   ", dwrite::RenderingMode::NaturalSymmetric).Empty());
}

TEST(DwriteGlyphCoverage, AliasedCoverageIsOnOrOff) {
  const Coverage hi = CoverageOf(L"Hi", dwrite::RenderingMode::Aliased);
  ASSERT_FALSE(hi.Empty());
  EXPECT_TRUE(std::all_of(hi.pixels.begin(), hi.pixels.end(), [](std::uint8_t v) { return v == 0 || v == 255; }));
  // An all-zero texture would pass the check above, so at least one pixel must be fully on.
  EXPECT_TRUE(std::any_of(hi.pixels.begin(), hi.pixels.end(), [](std::uint8_t v) { return v == 255; }));
}

TEST(DwriteGlyphCoverage, TwiceTheSizeDoublesTheBounds) {
  const Coverage small = CoverageOf(L"H", dwrite::RenderingMode::NaturalSymmetric, 16);
  const Coverage large = CoverageOf(L"H", dwrite::RenderingMode::NaturalSymmetric, 32);
  ASSERT_FALSE(small.Empty());
  ASSERT_FALSE(large.Empty());
  const int smallHeight = small.bounds.bottom - small.bounds.top;
  const int largeHeight = large.bounds.bottom - large.bounds.top;
  // Bounds are whole pixels, so rounding can shift the doubled height: a small height of 12
  // accepts 22 to 26.
  EXPECT_NEAR(largeHeight, 2 * smallHeight, 2);
}

// A transparent ARGB surface that the test reads back.
class Surface {
 public:
  Surface(int width, int height)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)), cr_(cairo_create(surface_)) {}
  ~Surface() {
    // The context holds its own reference to the surface, so the surface goes only when both have
    // been released.
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  cairo_t* cr() const { return cr_; }
  // Premultiplied BGRA of one pixel.
  std::uint32_t Pixel(int x, int y) const {
    // Cairo may still have drawing pending; the flush completes it before the bytes are read
    // directly.
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    // Rows can be padded, so the row step comes from cairo rather than from width x 4.
    const int stride = cairo_image_surface_get_stride(surface_);
    // ARGB32 is a 32-bit word in native byte order, so callers find alpha in the top byte by
    // shifting, whatever the machine's endianness.
    return *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
  }
  int Width() const { return cairo_image_surface_get_width(surface_); }
  int Height() const { return cairo_image_surface_get_height(surface_); }
  // Row by row, the alphas from column fromX to the right edge; a fromX at or past the width gives
  // an empty vector.
  std::vector<std::uint8_t> Alphas(int fromX = 0) const {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < Height(); ++y) {
      for (int x = fromX; x < Width(); ++x) out.push_back(static_cast<std::uint8_t>(Pixel(x, y) >> 24));
    }
    return out;
  }

 private:
  // Must stay declared before cr_: members are initialised in this order, and the context is
  // created from the surface.
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

TEST(DwriteCairoDrawing, GrayscaleAndAliasedInTheBrushColour) {
  struct Case {
    dwrite::TextAntialias antialias;
    float alpha;
    bool partialAlphas;
    std::uint8_t maxAlpha;
  };
  // The half-transparent case expects 0.5 x 255 = 127.5, rounded to 128; the check allows one step
  // either way.
  const Case cases[] = {
      {dwrite::TextAntialias::Grayscale, 1.0f, true, 255},
      {dwrite::TextAntialias::Aliased, 1.0f, false, 255},
      {dwrite::TextAntialias::Aliased, 0.5f, false, 128},
  };
  for (const Case& c : cases) {
    // A fresh surface for each case keeps ink of the previous one out of the counts.
    Surface surface(48, 24);
    auto layout = Layout(L"Hi", *Format(L"JetBrains Mono", 16, dwrite::WordWrapping::NoWrap), 48, 24);
    dwrite::DrawTextLayout(surface.cr(), 2, 0, *layout, vx::Color{1, 0, 0, c.alpha}, {.antialias = c.antialias});
    const auto alphas = surface.Alphas();
    const std::uint8_t top = *std::max_element(alphas.begin(), alphas.end());
    EXPECT_NEAR(top, c.maxAlpha, 1) << static_cast<int>(c.antialias);
    // Counts the different alphas, sorting first because unique only joins neighbours. Aliased
    // text gives two, the background's 0 and the ink's value; grayscale edges add more.
    std::vector<std::uint8_t> distinct(alphas);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size() > 2, c.partialAlphas) << static_cast<int>(c.antialias);
    // Every inked pixel is pure red (premultiplied: red equals alpha).
    for (int y = 0; y < surface.Height(); ++y) {
      for (int x = 0; x < surface.Width(); ++x) {
        const std::uint32_t p = surface.Pixel(x, y);
        // Untouched pixels pass as well, since their red and alpha are both 0.
        EXPECT_EQ((p >> 16) & 0xFF, p >> 24);
        // The low 16 bits hold green and blue together.
        EXPECT_EQ(p & 0xFFFF, 0u);
      }
    }
  }
}

TEST(DwriteCairoDrawing, ClipKeepsInkInsideTheLayoutBox) {
  // "HHHH" runs past a 20-DIP box; the clip holds it inside.
  for (const dwrite::TextClip clip : {dwrite::TextClip::None, dwrite::TextClip::LayoutBox}) {
    Surface surface(64, 24);
    // Four cells take 4 x 9.6 = 38.4 DIPs: past the 20-DIP box but well within the 64-pixel
    // surface, so unclipped ink has somewhere to show.
    auto layout = Layout(L"HHHH", *Format(L"JetBrains Mono", 16, dwrite::WordWrapping::NoWrap), 20, 24);
    dwrite::DrawTextLayout(surface.cr(), 0, 0, *layout, vx::Color{0, 0, 0, 1}, {.clip = clip});
    const auto outside = surface.Alphas(20);
    const bool inkOutside = std::any_of(outside.begin(), outside.end(), [](std::uint8_t a) { return a > 0; });
    EXPECT_EQ(inkOutside, clip == dwrite::TextClip::None);
    // Ink must remain in both cases, or a clip that removed everything would pass.
    const auto all = surface.Alphas();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](std::uint8_t a) { return a > 0; }));
  }
}

TEST(DwriteCairoDrawing, TrimmedLayoutDrawsItsSign) {
  // Without the sign the ink would stop after "al" (2 x 9.6); the sign adds a third cell.
  Surface surface(64, 24);
  auto format = Format(L"JetBrains Mono", 16, dwrite::WordWrapping::NoWrap);
  std::shared_ptr<dwrite::InlineObject> sign;
  ASSERT_EQ(dwrite_test::KnownFonts().factory->CreateEllipsisTrimmingSign(*format, &sign), dwrite::kOk);
  // The box of 30 has room for three cells (28.8), which become two letters and the sign.
  auto layout = Layout(L"alpha beta", *format, 30, 24);
  ASSERT_EQ(layout->SetTrimming({.granularity = dwrite::TrimmingGranularity::Character}, sign), dwrite::kOk);
  dwrite::DrawTextLayout(surface.cr(), 0, 0, *layout, vx::Color{0, 0, 0, 1}, {});
  const auto third = surface.Alphas(20);
  std::vector<std::uint8_t> band;
  for (int y = 0; y < surface.Height(); ++y) {
    // The third cell spans 19.2 to 28.8. Starting at column 20 leaves out the pixel it shares with
    // the second letter.
    for (int x = 20; x < 29; ++x) band.push_back(static_cast<std::uint8_t>(surface.Pixel(x, y) >> 24));
  }
  EXPECT_TRUE(std::any_of(band.begin(), band.end(), [](std::uint8_t a) { return a > 0; }));
  // From column 30 on there must be nothing, so the rest of the text was really cut.
  const auto beyond = surface.Alphas(30);
  EXPECT_TRUE(std::all_of(beyond.begin(), beyond.end(), [](std::uint8_t a) { return a == 0; }));
}

}  // namespace
