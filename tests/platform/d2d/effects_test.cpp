// Effects (blur, colour matrix, scale, colour management) and sprite batches,
// probed on small offscreen targets.
#include <lcms2.h>
// Little CMS defines TRUE and FALSE as macros: the files compiled after this
// one in a batch name the window layer's constants.
#undef TRUE
#undef FALSE
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/d2d/canvas.h"

namespace d2d::test {
namespace {

// Draws effect graphs and a sprite batch onto small offscreen canvases and compares single pixels
// with hand-worked values. Solid makes the one-colour input bitmaps, with bytes in blue, green,
// red, alpha order and colour already premultiplied by alpha. A drawing test creates an effect,
// sets its properties and input, draws it between BeginDraw and EndDraw, and reads pixels with At
// after EndDraw. An effect can also be the input of another effect, which is how the colour
// management tests chain two conversions. PowerCurveProfile and GreyProfile build colour profiles
// with Little CMS, and Saved turns them into the bytes that a custom colour context is made from.
std::shared_ptr<Bitmap> Solid(Canvas& c, std::uint32_t w, std::uint32_t h, std::uint8_t b, std::uint8_t g,
                              std::uint8_t r, std::uint8_t a) {
  // Widening w first makes the whole product a size_t calculation instead of a 32-bit one that
  // could wrap.
  std::vector<std::uint8_t> px(std::size_t{w} * h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) px[i] = b, px[i + 1] = g, px[i + 2] = r, px[i + 3] = a;
  std::shared_ptr<Bitmap> bitmap;
  // ASSERT_EQ returns without a value, so it does not compile in a function that returns a bitmap.
  // EXPECT_EQ records a failure and lets the caller go on. Rows are packed, so the stride is w * 4
  // bytes.
  EXPECT_EQ(c->CreateBitmap({w, h}, px.data(), w * 4, {}, &bitmap), S_OK);
  return bitmap;
}

// A 4 x 4 opaque red square blurred and drawn at (8, 8).
Canvas Blurred(float sigma, BorderMode border) {
  Canvas c;
  auto square = Solid(c, 4, 4, 0, 0, 255, 255);
  std::shared_ptr<Effect> blur;
  EXPECT_EQ(c->CreateEffect(EffectId::kGaussianBlur, &blur), S_OK);
  blur->SetInput(0, square);
  EXPECT_EQ(blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, sigma), S_OK);
  EXPECT_EQ(blur->SetValue(GAUSSIANBLUR_PROP_BORDER_MODE, static_cast<std::uint32_t>(border)), S_OK);
  EXPECT_EQ(blur->SetValue(GAUSSIANBLUR_PROP_OPTIMIZATION, static_cast<std::uint32_t>(GaussianBlurOptimization::SPEED)),
            S_OK);
  // With this offset the square covers columns and rows 8 to 11, and the probes in the tests below
  // count from those edges.
  const Point2F at{8, 8};
  c->BeginDraw();
  c->DrawImage(blur.get(), &at, nullptr, InterpolationMode::LINEAR, CompositeMode::SOURCE_OVER);
  EXPECT_EQ(c->EndDraw(), S_OK);
  return c;
}

TEST(D2dEffects, GaussianBlurRadiusAndBorders) {
  // With a deviation of 1, three deviations are 3 pixels. The square starts at x = 8, so column 7
  // is the first pixel outside it and column 6 the second, while column 4 ends at x = 5, exactly 3
  // pixels away, and must be empty.
  Canvas soft = Blurred(1, BorderMode::SOFT);
  // Outside the square the soft border spreads the blur, fading with distance
  // and gone beyond three standard deviations.
  const int one = soft.At(7, 9).a, two = soft.At(6, 9).a, four = soft.At(4, 9).a;
  EXPECT_GT(one, two);
  EXPECT_GT(two, 0);
  EXPECT_EQ(four, 0);
  EXPECT_LT(soft.At(9, 9).a, 255) << "the edge is softened inside too";
  // The same blur with a hard border: column 7 must be exactly 0 because the output is cut at the
  // square's edge, while column 8, the first one inside, is still weakened by the transparent
  // surroundings.
  Canvas hard = Blurred(1, BorderMode::HARD);
  EXPECT_EQ(hard.At(7, 9).a, 0) << "the hard border keeps the input's bounds";
  EXPECT_GT(hard.At(8, 9).a, 0);
  EXPECT_LT(hard.At(8, 9).a, 255) << "outside reads as transparent at a hard border";
  // An image rectangle limits what is drawn of the output (in its own space)
  // and its top-left corner lands on the offset.
  {
    Canvas c;
    auto square = Solid(c, 4, 4, 0, 0, 255, 255);
    std::shared_ptr<Effect> blur;
    ASSERT_EQ(c->CreateEffect(EffectId::kGaussianBlur, &blur), S_OK);
    blur->SetInput(0, square);
    ASSERT_EQ(blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 1.0f), S_OK);
    const Point2F at{8, 8};
    // In the output's own space the square is 0 to 4, so this rectangle starts 3 pixels before it.
    // Its corner (-3, -3) lands on (8, 8), so canvas column or row n shows output n - 11: column 9
    // shows -2, column 12 shows 1, and column 13 shows 2, the first one the rectangle excludes.
    const RectF left{-3, -3, 2, 7};
    c->BeginDraw();
    c->DrawImage(blur.get(), &at, &left, InterpolationMode::LINEAR, CompositeMode::SOURCE_OVER);
    ASSERT_EQ(c->EndDraw(), S_OK);
    EXPECT_EQ(c.At(7, 9).a, 0) << "before the offset";
    EXPECT_GT(c.At(9, 9).a, 0) << "the blur's tail left of the square";
    EXPECT_GT(c.At(12, 9).a, 0) << "inside the square";
    EXPECT_EQ(c.At(13, 9).a, 0) << "past the image rectangle";
  }
  // The probe is the square's corner, the pixel that loses most to any spreading, so a full 255
  // there shows that no blur took place.
  Canvas none = Blurred(0, BorderMode::SOFT);
  EXPECT_EQ(none.At(8, 8).a, 255) << "a deviation of 0 leaves the image as it is";
}

TEST(D2dEffects, GaussianBlurRejectsBadValues) {
  Canvas c;
  std::shared_ptr<Effect> blur;
  ASSERT_EQ(c->CreateEffect(EffectId::kGaussianBlur, &blur), S_OK);
  EXPECT_EQ(blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, -1.0f), E_INVALIDARG);
  // NaN compares false with everything, so a plain "less than zero" check would let it through; it
  // needs a refusal of its own.
  EXPECT_EQ(blur->SetValue(GAUSSIANBLUR_PROP_STANDARD_DEVIATION, NAN), E_INVALIDARG);
  // The property takes an unsigned number, so the type alone cannot keep out a value that names no
  // border mode.
  EXPECT_EQ(blur->SetValue(GAUSSIANBLUR_PROP_BORDER_MODE, 7u), E_INVALIDARG);
  EXPECT_EQ(blur->SetValue(COLORMATRIX_PROP_COLOR_MATRIX, Matrix5x4F{}), E_INVALIDARG) << "wrong effect";
}

TEST(D2dEffects, ColorMatrixSwapsChannelsOnStraightColours) {
  Canvas c;
  // Premultiplied 128 at alpha 128 is a straight red of 1.0, the value the matrix is meant to work
  // on.
  auto half_red = Solid(c, 2, 2, 0, 0, 128, 128);  // red at alpha 0.5, premultiplied
  std::shared_ptr<Effect> matrix;
  ASSERT_EQ(c->CreateEffect(EffectId::kColorMatrix, &matrix), S_OK);
  // Rows are the input channels and columns the output ones, so m[0][2] is how much red goes into
  // blue. The diagonal entries are cleared because red and blue would otherwise also stay in their
  // own channels; the green and alpha entries keep their defaults.
  Matrix5x4F swap;
  swap.m[0][0] = 0, swap.m[0][2] = 1;  // red -> blue
  swap.m[2][2] = 0, swap.m[2][0] = 1;  // blue -> red
  ASSERT_EQ(matrix->SetValue(COLORMATRIX_PROP_COLOR_MATRIX, swap), S_OK);
  matrix->SetInput(0, half_red);
  c->BeginDraw();
  c->DrawImage(matrix.get(), nullptr, nullptr, InterpolationMode::LINEAR, CompositeMode::SOURCE_OVER);
  ASSERT_EQ(c->EndDraw(), S_OK);
  // Straight red 1.0 becomes blue 1.0, and multiplying by alpha 0.5 again gives a blue byte of 128
  // with alpha still 128.
  EXPECT_TRUE(Near(c.At(0, 0), {128, 0, 0, 128}, 1)) << c.At(0, 0);
}

TEST(D2dEffects, ScaleNearestAndCubic) {
  for (auto mode : {ScaleInterpolationMode::NEAREST_NEIGHBOR, ScaleInterpolationMode::HIGH_QUALITY_CUBIC}) {
    Canvas c;
    // 4 x 4: two columns of blue, then two of red.
    std::vector<std::uint8_t> px(64, 0);
    for (int i = 0; i < 16; ++i) {
      // The column is i % 4, and byte 0 of a pixel is blue while byte 2 is red. Pixel 5, for
      // example, is in column 1, so byte 20 is set for blue and byte 23 for alpha.
      px[i * 4 + ((i % 4) < 2 ? 0 : 2)] = 255;
      px[i * 4 + 3] = 255;
    }
    std::shared_ptr<Bitmap> bitmap;
    ASSERT_EQ(c->CreateBitmap({4, 4}, px.data(), 16, {}, &bitmap), S_OK);
    std::shared_ptr<Effect> scale;
    ASSERT_EQ(c->CreateEffect(EffectId::kScale, &scale), S_OK);
    scale->SetInput(0, bitmap);
    // Each source pixel becomes 4 x 4 output pixels, so blue fills columns 0 to 7 and red columns
    // 8 to 15. Column 17 lies outside the output.
    ASSERT_EQ(scale->SetValue(SCALE_PROP_SCALE, Vector2F{4, 4}), S_OK);
    ASSERT_EQ(scale->SetValue(SCALE_PROP_INTERPOLATION_MODE, static_cast<std::uint32_t>(mode)), S_OK);
    c->BeginDraw();
    // The draw itself uses nearest neighbour, so a blend seen at the seam can only come from the
    // scale effect's own mode.
    c->DrawImage(scale.get(), nullptr, nullptr, InterpolationMode::NEAREST_NEIGHBOR, CompositeMode::SOURCE_OVER);
    ASSERT_EQ(c->EndDraw(), S_OK);
    EXPECT_TRUE(Near(c.At(13, 8), kRed, 2)) << c.At(13, 8);
    EXPECT_TRUE(Near(c.At(2, 8), {255, 0, 0, 255}, 2)) << c.At(2, 8);
    EXPECT_TRUE(Near(c.At(17, 8), kNone, 0)) << "the output is 16 x 16";
    // Column 7 is the last blue one. Its centre maps back to 7.5 / 4 = 1.875, between the source
    // centres 1.5 (blue) and 2.5 (red): nearest neighbour picks pure blue, a cubic filter mixes
    // red in.
    const Pixel seam = c.At(7, 8);
    if (mode == ScaleInterpolationMode::NEAREST_NEIGHBOR) {
      EXPECT_TRUE(Near(seam, {255, 0, 0, 255}, 0)) << seam;
    } else {
      EXPECT_GT(seam.r, 20) << "cubic blends near the seam: " << seam;
    }
  }
}

TEST(D2dEffects, ColorManagementBetweenSrgbAndScrgb) {
  Canvas c;
  std::shared_ptr<ColorContext> srgb, scrgb;
  ASSERT_EQ(c->CreateColorContext(ColorSpace::SRGB, &srgb), S_OK);
  ASSERT_EQ(c->CreateColorContext(ColorSpace::SCRGB, &scrgb), S_OK);
  // A custom context is defined by its profile, so asking for one without profile bytes is
  // refused.
  EXPECT_EQ(c->CreateColorContext(ColorSpace::CUSTOM, &srgb), E_INVALIDARG);
  auto grey = Solid(c, 2, 2, 128, 128, 128, 255);
  std::shared_ptr<Effect> to_linear, to_srgb;
  ASSERT_EQ(c->CreateEffect(EffectId::kColorManagement, &to_linear), S_OK);
  ASSERT_EQ(c->CreateEffect(EffectId::kColorManagement, &to_srgb), S_OK);
  ASSERT_EQ(to_linear->SetValue(COLORMANAGEMENT_PROP_SOURCE_COLOR_CONTEXT, srgb), S_OK);
  ASSERT_EQ(to_linear->SetValue(COLORMANAGEMENT_PROP_DESTINATION_COLOR_CONTEXT, scrgb), S_OK);
  to_linear->SetInput(0, grey);
  {
    // Drawn directly (8-bit buffers): the linear value of sRGB 128 is about 0.216.
    c->BeginDraw();
    c->DrawImage(to_linear.get(), nullptr, nullptr, InterpolationMode::LINEAR, CompositeMode::SOURCE_OVER);
    ASSERT_EQ(c->EndDraw(), S_OK);
    // sRGB 128 is 128 / 255 = 0.502; the sRGB curve turns that into ((0.502 + 0.055) / 1.055)^2.4
    // = 0.216, and 0.216 * 255 is about 55.
    EXPECT_NEAR(c.At(0, 0).r, 55, 1);
  }
  // Through float buffers and back: the round trip keeps the value.
  ASSERT_EQ(to_linear->SetValue(kPropertyPrecision, static_cast<std::uint32_t>(BufferPrecision::PRECISION_32BPC_FLOAT)),
            S_OK);
  ASSERT_EQ(to_srgb->SetValue(COLORMANAGEMENT_PROP_SOURCE_COLOR_CONTEXT, scrgb), S_OK);
  ASSERT_EQ(to_srgb->SetValue(COLORMANAGEMENT_PROP_DESTINATION_COLOR_CONTEXT, srgb), S_OK);
  ASSERT_EQ(to_srgb->SetValue(COLORMANAGEMENT_PROP_ALPHA_MODE,
                              static_cast<std::uint32_t>(ColorManagementAlphaMode::STRAIGHT)),
            S_OK);
  // Only to_srgb is drawn; it gets its pixels by evaluating to_linear, which in turn reads the
  // grey bitmap.
  to_srgb->SetInput(0, to_linear);
  c->BeginDraw();
  // Wipes the 55 left by the first draw, so the probe sees only the result of the chain.
  c->Clear(nullptr);
  c->DrawImage(to_srgb.get(), nullptr, nullptr, InterpolationMode::LINEAR, CompositeMode::SOURCE_OVER);
  ASSERT_EQ(c->EndDraw(), S_OK);
  EXPECT_NEAR(c.At(1, 1).r, 128, 1);
}

// A profile's bytes as Little CMS writes them (the profile is closed).
std::vector<std::uint8_t> Saved(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  // With a null buffer Little CMS only reports the number of bytes needed; the second call then
  // fills a vector of exactly that size.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// RGB with sRGB's primaries and white point and a plain power curve (gamma 1
// is linear).
std::vector<std::uint8_t> PowerCurveProfile(double gamma) {
  cmsCIExyY white;
  // 6504 K is the D65 white point that sRGB uses.
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.6400, 0.3300, 1.0}, {0.3000, 0.6000, 1.0}, {0.1500, 0.0600, 1.0}};
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  // The three channels share one curve object, which is why it is freed just once. That can happen
  // before the profile is saved, because the profile keeps its own copies of the curves.
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(curve);
  return Saved(profile);
}

// A well-formed profile with a single grey channel, for checking that a context can be refused for
// its colour model and not just for damaged data.
std::vector<std::uint8_t> GreyProfile() {
  cmsToneCurve* curve = cmsBuildGamma(nullptr, 2.2);
  cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
  cmsFreeToneCurve(curve);
  return Saved(profile);
}

TEST(D2dEffects, ColorContextsFromProfileFilesAndBytes) {
  Canvas c;
  // The process id keeps test processes running side by side from writing into and deleting each
  // other's directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("d2d-icc-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed out and the file is read.
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                       static_cast<std::streamsize>(bytes.size()));
    return (dir / name).string();
  };
  const std::vector<std::uint8_t> linear = PowerCurveProfile(1.0);
  struct Case {
    std::string path;
    HRESULT result;
  } cases[] = {
      {write("display.icc", linear), S_OK},
      {(dir / "missing.icc").string(), E_FILE_NOT_FOUND},
      {write("text.icc", {'n', 'o', 't', ' ', 'a', 'n', ' ', 'I', 'C', 'C'}), E_INVALIDARG},
      {write("grey.icc", GreyProfile()), E_INVALIDARG},
      {write("empty.icc", {}), E_INVALIDARG},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.path);
    std::shared_ptr<ColorContext> context;
    EXPECT_EQ(c->CreateColorContextFromFilename(k.path, &context), k.result);
    // The out pointer must be set exactly when the call succeeds; a refused file leaves it null.
    EXPECT_EQ(context != nullptr, k.result == S_OK);
    if (context) {
      EXPECT_EQ(context->GetColorSpace(), ColorSpace::CUSTOM);
    }
  }
  std::shared_ptr<ColorContext> from_bytes;
  EXPECT_EQ(c->CreateColorContext(ColorSpace::CUSTOM, linear.data(), static_cast<std::uint32_t>(linear.size()),
                                  &from_bytes),
            S_OK);
  // The first 40 bytes of a good profile end inside the 128-byte ICC header, so this is a
  // truncated profile rather than random data.
  EXPECT_EQ(c->CreateColorContext(ColorSpace::CUSTOM, linear.data(), 40, &from_bytes), E_INVALIDARG);
  // The checks above are EXPECTs, which do not leave the test on a failure, so the directory is
  // removed in that case too.
  std::filesystem::remove_all(dir);
}

// The display's output conversion (scRGB to the display's profile, relative
// colorimetric, straight alpha) after the input one (sRGB to scRGB), as the
// painter chains them: sRGB 128 (linear 0.216) comes out as 0.216 through a
// linear profile, 0.216^(1/2.2) and ^(1/1.8) through power curves, and
// unchanged through sRGB's own profile.
TEST(D2dEffects, ColorManagementIntoADisplayProfile) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> profile;
    // The byte expected in red, green and blue alike. For gamma 2.2 it is 0.216^(1/2.2) = 0.498,
    // times 255 = 127; for gamma 1.8 it is 0.427 * 255 = 109.
    int expected;
  } cases[] = {
      {"linear", PowerCurveProfile(1.0), 55},
      {"gamma 2.2", PowerCurveProfile(2.2), 127},
      {"gamma 1.8", PowerCurveProfile(1.8), 109},
      {"sRGB", Saved(cmsCreate_sRGBProfile()), 128},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Canvas c;
    std::shared_ptr<ColorContext> srgb, scrgb, display;
    ASSERT_EQ(c->CreateColorContext(ColorSpace::SRGB, &srgb), S_OK);
    ASSERT_EQ(c->CreateColorContext(ColorSpace::SCRGB, &scrgb), S_OK);
    ASSERT_EQ(c->CreateColorContext(ColorSpace::CUSTOM, k.profile.data(), static_cast<std::uint32_t>(k.profile.size()),
                                    &display),
              S_OK);
    std::shared_ptr<Effect> input, output;
    ASSERT_EQ(c->CreateEffect(EffectId::kColorManagement, &input), S_OK);
    ASSERT_EQ(c->CreateEffect(EffectId::kColorManagement, &output), S_OK);
    ASSERT_EQ(input->SetValue(COLORMANAGEMENT_PROP_SOURCE_COLOR_CONTEXT, srgb), S_OK);
    ASSERT_EQ(input->SetValue(COLORMANAGEMENT_PROP_DESTINATION_COLOR_CONTEXT, scrgb), S_OK);
    // Float output keeps the linear value from being rounded to 8 bits between the two
    // conversions.
    ASSERT_EQ(input->SetValue(kPropertyPrecision, static_cast<std::uint32_t>(BufferPrecision::PRECISION_32BPC_FLOAT)),
              S_OK);
    ASSERT_EQ(output->SetValue(COLORMANAGEMENT_PROP_SOURCE_COLOR_CONTEXT, scrgb), S_OK);
    ASSERT_EQ(output->SetValue(COLORMANAGEMENT_PROP_DESTINATION_COLOR_CONTEXT, display), S_OK);
    ASSERT_EQ(output->SetValue(COLORMANAGEMENT_PROP_DESTINATION_RENDERING_INTENT, 1u), S_OK);
    ASSERT_EQ(output->SetValue(COLORMANAGEMENT_PROP_ALPHA_MODE,
                               static_cast<std::uint32_t>(ColorManagementAlphaMode::STRAIGHT)),
              S_OK);
    // The bitmap has no other owner here, so it is the effect's input reference that keeps it
    // alive through both draws.
    input->SetInput(0, Solid(c, 2, 2, 128, 128, 128, 255));
    output->SetInput(0, input);
    // Twice: the second draw reuses the conversion the first one made.
    for (int round = 0; round < 2; ++round) {
      c->BeginDraw();
      c->Clear(nullptr);
      c->DrawImage(output.get(), nullptr, nullptr, InterpolationMode::LINEAR, CompositeMode::SOURCE_OVER);
      ASSERT_EQ(c->EndDraw(), S_OK);
      EXPECT_NEAR(c.At(1, 1).r, k.expected, 1);
      // Equal channels must stay equal: a wrong white point or a mixed-up channel would tint the
      // grey even if red came out right.
      EXPECT_NEAR(c.At(1, 1).g, k.expected, 1);
      EXPECT_NEAR(c.At(1, 1).b, k.expected, 1);
      EXPECT_EQ(c.At(1, 1).a, 255);
    }
  }
}

TEST(D2dEffects, AnEffectWithoutInputOrInACycleDrawsNothing) {
  Canvas c;
  std::shared_ptr<Effect> a, b;
  ASSERT_EQ(c->CreateEffect(EffectId::kColorMatrix, &a), S_OK);
  ASSERT_EQ(c->CreateEffect(EffectId::kColorMatrix, &b), S_OK);
  c->BeginDraw();
  // The first draw has no input at all. The cycle is made afterwards, inside the same BeginDraw
  // and EndDraw, so one EndDraw result covers both cases.
  c->DrawImage(a.get(), nullptr, nullptr, InterpolationMode::LINEAR, CompositeMode::SOURCE_OVER);
  a->SetInput(0, b);
  b->SetInput(0, a);
  // Evaluating a needs b, which needs a again, so the walk over inputs has to notice the repeat
  // instead of recursing without end.
  c->DrawImage(a.get(), nullptr, nullptr, InterpolationMode::LINEAR, CompositeMode::SOURCE_OVER);
  EXPECT_EQ(c->EndDraw(), S_OK);
  EXPECT_TRUE(Near(c.At(0, 0), kNone, 0));
  b->SetInput(0, nullptr);  // break the cycle so both are freed
}

TEST(D2dSprites, ColouredSpritesClampedToTheirSource) {
  Canvas c;
  // Pixel 0 white, pixel 1 opaque blue.
  const std::uint8_t px[8] = {255, 255, 255, 255, 255, 0, 0, 255};
  std::shared_ptr<Bitmap> bitmap;
  ASSERT_EQ(c->CreateBitmap({2, 1}, px, 8, {}, &bitmap), S_OK);
  std::shared_ptr<SpriteBatch> batch;
  ASSERT_EQ(c->CreateSpriteBatch(&batch), S_OK);
  // The three arrays run in parallel: entry i of each describes sprite i. The first two sprites
  // use the white pixel, so they show their colour unchanged; the third shows the blue pixel under
  // a neutral white.
  const RectF dest[] = {{0, 0, 10, 10}, {10, 0, 20, 10}, {0, 10, 10, 20}};
  const RectU source[] = {{0, 0, 1, 1}, {0, 0, 1, 1}, {1, 0, 2, 1}};
  const ColorF colour[] = {{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {1, 1, 1, 1}};
  ASSERT_EQ(batch->AddSprites(3, dest, source, colour), S_OK);
  const RectF moved = {0, 0, 4, 4};
  const Matrix3x2F shift = Matrix3x2F::Translation(14, 14);
  // A null source means the whole bitmap. The colour is the first entry, red, and the translation
  // moves the 4 x 4 square to columns and rows 14 to 17.
  ASSERT_EQ(batch->AddSprites(1, &moved, nullptr, colour, &shift), S_OK);
  EXPECT_EQ(batch->GetSpriteCount(), 4u);
  c->BeginDraw();
  // Direct2D allows sprite batches only in aliased mode, so this has to come before the draw.
  c->SetAntialiasMode(AntialiasMode::ALIASED);
  c->DrawSpriteBatch(batch.get(), bitmap.get(), BitmapInterpolationMode::LINEAR,
                     SpriteOptions::CLAMP_TO_SOURCE_RECTANGLE);
  ASSERT_EQ(c->EndDraw(), S_OK);
  EXPECT_TRUE(Near(c.At(5, 5), kRed, 1)) << c.At(5, 5);
  // White times green at alpha 0.5 gives premultiplied green 127.5 and alpha 127.5, which the
  // tolerance of 1 allows to round either way.
  EXPECT_TRUE(Near(c.At(15, 5), {0, 128, 0, 128}, 1)) << c.At(15, 5);
  EXPECT_TRUE(Near(c.At(5, 15), {255, 0, 0, 255}, 0)) << "only the blue source pixel, no white bleeding";
  // The whole bitmap, red-tinted and moved: white becomes red, blue becomes black.
  EXPECT_TRUE(Near(c.At(14, 15), kRed, 1)) << c.At(14, 15);
  // The two source pixels are stretched over four columns. Column 17 maps to 17.5 - 14 = 3.5,
  // halved 1.75, past the centre of the blue pixel at 1.5, so no white is mixed in; blue times red
  // leaves opaque black.
  EXPECT_TRUE(Near(c.At(17, 15), {0, 0, 0, 255}, 1)) << c.At(17, 15);
  // This pixel lies between the sprites: right of the third, below the second and before the moved
  // one.
  EXPECT_TRUE(Near(c.At(12, 12), kNone, 0));
  batch->Clear();
  EXPECT_EQ(batch->GetSpriteCount(), 0u);
}

}  // namespace
}  // namespace d2d::test
