// Textures of the shared graphics device on the Direct2D path: drawn whole,
// in part and turned, as half-float images, their counters, and a painter
// that locks the device around its frames.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/d2d/half_float.h"
#include "platform/d3d12/d3d11.h"
#include "tests/toolkit/painter/shape_test_support.h"
#include "toolkit/gpu/device/graphics_device.h"
#include "toolkit/painter/graphics_device_provider.h"

namespace vx::ui {
namespace {

using namespace vx::ui::testing;

// The tests upload a small picture to a device texture, paint it through a renderer into an
// offscreen canvas, and compare the captured bytes with a second drawing path or with known
// colours. Quadrants supplies the picture and Device one graphics device that the tests share, so
// a lock left held would reach the tests after it. PaintShapes runs a callback against a renderer
// and fills a ShapeRun with what came out. Tests that need several frames or a lock provider drive
// a Renderer themselves: attach, BeginFrame, draw, then EndFrame with a capture.
constexpr int kWidth = 64;
constexpr int kHeight = 48;
constexpr std::uint32_t kCanvas = 96;

// A 64 x 48 opaque picture: four quadrants (red, green / blue, white) with a
// fine pattern in the low bits, so that any resampling shows.
std::vector<std::uint8_t> Quadrants() {
  std::vector<std::uint8_t> out(std::size_t(kWidth) * kHeight * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // The picture splits at column 32 and row 24, and the pixels on those lines belong to the
      // right and bottom quadrants.
      const bool right = x >= kWidth / 2, bottom = y >= kHeight / 2;
      std::uint8_t b = 0, g = 0, r = 0;
      if (!right && !bottom) r = 255;
      if (right && !bottom) g = 255;
      if (!right && bottom) b = 255;
      if (right && bottom) b = g = r = 255;
      // The pattern stays below 32, so the XOR changes only the low five bits: a dark channel ends
      // up in 0 to 31 and a bright one in 224 to 255. The thresholds 32, 128 and 224 in the tests
      // rest on these two ranges.
      const auto noise = static_cast<std::uint8_t>((x * 7 + y * 13) % 32);
      std::uint8_t* p = &out[(std::size_t(y) * kWidth + x) * 4];
      p[0] = b ^ noise;
      p[1] = g ^ noise;
      p[2] = r ^ noise;
      p[3] = 255;
    }
  }
  return out;
}

// The function-local static is created on the first call and kept until the process ends, so each
// call returns the same device and its textures and lock are common to the tests.
std::shared_ptr<GraphicsDevice> Device() {
  static std::shared_ptr<GraphicsDevice> device = GraphicsDevice::Create(true, false, 0);
  return device;
}

// Equality is exact, with no tolerance. Comparing the sizes as well keeps two captures with equal
// byte counts but different shapes from matching.
bool SameFrame(const ShapeRun& a, const ShapeRun& b) {
  return a.capture.width == b.capture.width && a.capture.height == b.capture.height &&
         a.capture.pixels == b.capture.pixels;
}

TEST(PainterExternalTextures, DrawsByteForByteLikeTheSamePixelsAsABitmap) {
  const auto pixels = Quadrants();
  auto texture = Device()->CreateTextureBgra8(pixels.data(), kWidth, kHeight);
  ASSERT_NE(texture, nullptr);
  // The rectangle has the picture's own size and whole-pixel corners, so each texel lands on one
  // pixel: picture pixel (2, 2) goes to (12, 22). It ends at (74, 68), inside the 96-pixel canvas.
  const Rect rect{10, 20, kWidth, kHeight};
  ShapeRun external, bitmap;
  PaintShapes(
      external,
      [&](Renderer& r) { r.DrawExternalTexture(texture->texture.get(), kWidth, kHeight, rect, 1.0f, {}); },
      UseRecorder::No, kCanvas);
  PaintShapes(
      bitmap,
      [&](Renderer& r) {
        r.DrawBitmap({.pixels = pixels.data(), .width = kWidth, .height = kHeight, .version = 1, .key = 7,
                      .opacity = 1.0f, .alpha = ImageAlpha::Opaque},
                     rect);
      },
      UseRecorder::No, kCanvas);
  // Two frames that were both blank would also match, so a known pixel is checked as well.
  EXPECT_TRUE(SameFrame(external, bitmap));
  // Picture pixel (2, 2): red with the pattern 8 in its low bits.
  EXPECT_EQ(external.Pixel(12, 22), (std::array<std::uint8_t, 4>{8, 8, 255 ^ 8, 255}));
}

TEST(PainterExternalTextures, OrientationTurnsAboutTheCentre) {
  const auto pixels = Quadrants();
  auto texture = Device()->CreateTextureBgra8(pixels.data(), kWidth, kHeight);
  ASSERT_NE(texture, nullptr);
  // Corner colours (without the pattern's low bits) of the drawn picture.
  enum Colour { Red, Green, Blue, White };
  // For the quarter turns the rectangle is 48 x 64, the turned picture's shape, while the width
  // and height passed with the texture stay 64 x 48. Clockwise, the blue bottom-left corner moves
  // to the top left and the red top-left corner to the top right.
  struct Case {
    TextureOrientation orientation;
    Rect rect;
    Colour top_left, top_right, bottom_left, bottom_right;
  } cases[] = {
      {TextureOrientation::None, {10, 20, 64, 48}, Red, Green, Blue, White},
      {TextureOrientation::QuarterClockwise, {20, 10, 48, 64}, Blue, Red, White, Green},
      {TextureOrientation::HalfTurn, {10, 20, 64, 48}, White, Blue, Green, Red},
      {TextureOrientation::QuarterAnticlockwise, {20, 10, 48, 64}, Green, White, Red, Blue},
  };
  // Sorts a captured pixel, stored blue, green, red, into one of the four colours. The limit of
  // 128 lies between the dark and bright ranges that the pattern leaves, so the pattern cannot
  // change the answer.
  auto colour_at = [](const ShapeRun& run, float x, float y) {
    const auto p = run.Pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    const bool b = p[0] >= 128, g = p[1] >= 128, r = p[2] >= 128;
    if (b && g && r) return White;
    if (r && !g && !b) return Red;
    if (g && !r && !b) return Green;
    // Black or a mixed colour is reported here, but the check does not stop the lambda, so Blue is
    // still returned and the corner comparison goes on.
    EXPECT_TRUE(b && !r && !g) << "an unexpected colour";
    return Blue;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.orientation));
    ShapeRun run;
    PaintShapes(
        run,
        [&](Renderer& r) {
          r.DrawExternalTexture(texture->texture.get(), kWidth, kHeight, c.rect, 1.0f, c.orientation);
        },
        UseRecorder::No, kCanvas);
    // The four samples lie three pixels in from the edges. For the unturned case they are columns
    // 13 and 70 and rows 23 and 64, the rectangle covering columns 10 to 73 and rows 20 to 67.
    const float left = c.rect.x + 3, top = c.rect.y + 3;
    const float right = c.rect.x + c.rect.width - 4, bottom = c.rect.y + c.rect.height - 4;
    EXPECT_EQ(colour_at(run, left, top), c.top_left);
    EXPECT_EQ(colour_at(run, right, top), c.top_right);
    EXPECT_EQ(colour_at(run, left, bottom), c.bottom_left);
    EXPECT_EQ(colour_at(run, right, bottom), c.bottom_right);
    // Nothing outside the rectangle.
    EXPECT_EQ(run.Pixel(static_cast<std::uint32_t>(c.rect.x - 2), static_cast<std::uint32_t>(c.rect.y + 5)),
              kBlackPixel);
    EXPECT_EQ(run.Pixel(static_cast<std::uint32_t>(c.rect.x + 5), static_cast<std::uint32_t>(c.rect.y - 2)),
              kBlackPixel);
  }
}

TEST(PainterExternalTextures, RegionDrawsItsSourceClippedToTheRect) {
  const auto pixels = Quadrants();
  auto texture = Device()->CreateTextureBgra8(pixels.data(), kWidth, kHeight);
  ASSERT_NE(texture, nullptr);
  ShapeRun run;
  // The right half (green over white) at its own size.
  PaintShapes(
      run,
      [&](Renderer& r) {
        // The last two rectangles are the destination and the source, in that order. Both are 32 x
        // 48, so nothing is scaled: canvas pixel (20, 15) shows picture pixel (42, 5), whose green
        // is 255 ^ 7 = 248.
        r.DrawExternalTextureRegion(texture->texture.get(), kWidth, kHeight, {10, 10, 32, 48}, {32, 0, 32, 48},
                                    1.0f, TextureOrientation::None);
        // The pushed opacity combines with the 1.0 passed to the draw. Pixel (60, 15) shows the
        // same picture pixel (42, 5), so its green of 248 comes out near 124 over black, within
        // the 104 to 136 allowed below.
        r.PushOpacity(0.5f);
        r.DrawExternalTextureRegion(texture->texture.get(), kWidth, kHeight, {50, 10, 32, 48}, {32, 0, 32, 48},
                                    1.0f, TextureOrientation::None);
        r.PopOpacity();
      },
      UseRecorder::No, kCanvas);
  EXPECT_EQ(run.counters.clips, 2u) << "each region under a clip of its rect";
  EXPECT_NEAR(run.Pixel(60, 15)[1], 120, 16) << "at the current opacity";
  EXPECT_GE(run.Pixel(20, 15)[1], 224);
  EXPECT_LT(run.Pixel(20, 15)[2], 32) << "green, not the red left half";
  EXPECT_GE(run.Pixel(20, 50)[2], 224) << "white below";
  // Column 44 lies in the gap between the two regions, which cover columns 10 to 41 and 50 to 81.
  EXPECT_EQ(run.Pixel(44, 15), kBlackPixel) << "clipped to the rect";
}

TEST(PainterExternalTextures, LaterFramesShowTheTexturesCurrentPixels) {
  const std::shared_ptr<d3d11::Device> d3d = Device()->D3D11Device();
  std::shared_ptr<d3d11::DeviceContext> context;
  d3d->GetImmediateContext(&context);
  const std::vector<std::uint8_t> red = {0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255};
  const std::vector<std::uint8_t> blue = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
  std::shared_ptr<d3d11::Texture2D> target;
  // A row is two pixels of four bytes, hence the pitch of 8.
  const d3d11::SubresourceData data{.sys_mem = red.data(), .sys_mem_pitch = 8};
  ASSERT_EQ(d3d->CreateTexture2D({.width = 2, .height = 2, .format = d2d::DxgiFormat::B8G8R8A8_UNORM}, &data, &target),
            d2d::S_OK);
  auto replacement = Device()->CreateTextureBgra8(blue.data(), 2, 2);
  ASSERT_NE(replacement, nullptr);

  // One renderer draws both frames, so anything it keeps for the texture after the first frame is
  // still there in the second. A fresh renderer for each frame would not test that.
  Renderer r;
  ASSERT_TRUE(r.AttachOffscreen(8, 8, 96));
  auto frame = [&] {
    FrameCapture capture;
    EXPECT_TRUE(r.BeginFrame());
    r.Clear(kBlack);
    r.DrawExternalTexture(target.get(), 2, 2, {0, 0, 8, 8}, 1.0f, {});
    EXPECT_TRUE(r.EndFrame(nullptr, &capture));
    // Pixel 36 of the 8 x 8 canvas is column 4 of row 4, and its four bytes are returned. The
    // texture is one flat colour stretched over the whole canvas, so the scaling does not affect
    // the result.
    return std::vector<std::uint8_t>(capture.pixels.begin() + 4 * 36, capture.pixels.begin() + 4 * 37);
  };
  EXPECT_EQ(frame(), (std::vector<std::uint8_t>{0, 0, 255, 255}));
  // The copy changes the contents while the texture pointer stays the same, so the second frame
  // passes exactly the arguments of the first. Source and target must agree in size and format, as
  // both 2 x 2 BGRA textures do.
  context->CopyResource(target.get(), replacement->texture.get());
  EXPECT_EQ(frame(), (std::vector<std::uint8_t>{255, 0, 0, 255})) << "the bitmap reads the texture, not a copy";
}

TEST(PainterExternalTextures, HalfFloatTextureDrawsLikeAHalfFloatImage) {
  std::vector<std::uint16_t> halves(std::size_t(kWidth) * kHeight * 4);
  for (int i = 0; i < kWidth * kHeight; ++i) {
    // Red rises with the column and green with the row; the integer division i / kWidth gives the
    // row before the conversion to float. At i = 1552, column 16 of row 24, red is 16 / 64 = 0.25
    // and green 24 / 48 = 0.5.
    halves[std::size_t(i) * 4 + 0] = d2d::FloatToHalf(static_cast<float>(i % kWidth) / kWidth);
    halves[std::size_t(i) * 4 + 1] = d2d::FloatToHalf(static_cast<float>(i / kWidth) / kHeight);
    halves[std::size_t(i) * 4 + 2] = d2d::FloatToHalf(0.25f);
    halves[std::size_t(i) * 4 + 3] = d2d::FloatToHalf(1.0f);
  }
  auto texture = Device()->CreateTextureRgba16Float(halves.data(), kWidth, kHeight);
  ASSERT_NE(texture, nullptr);
  const Rect rect{4, 8, kWidth, kHeight};
  ShapeRun from_texture, from_pixels;
  PaintShapes(
      from_texture,
      [&](Renderer& r) {
        // The image is made inside the callback because its id belongs to the renderer that
        // PaintShapes passes in. An id of 0 means it was refused, and the assertion then leaves
        // only the callback, not the test.
        const ImageId id = r.CreateImageFromTexture(texture->texture.get(), kWidth, kHeight);
        ASSERT_NE(id, 0);
        EXPECT_EQ(r.ImagePixelSize(id).width, kWidth);
        r.DrawImageRegion(id, rect, nullptr, 1.0f, ImageInterpolation::Linear);
      },
      UseRecorder::No, kCanvas);
  PaintShapes(
      from_pixels,
      [&](Renderer& r) {
        const ImageId id = r.CreateImageHalfFloat(halves.data(), kWidth, kHeight);
        ASSERT_NE(id, 0);
        r.DrawImageRegion(id, rect, nullptr, 1.0f, ImageInterpolation::Linear);
      },
      UseRecorder::No, kCanvas);
  EXPECT_TRUE(SameFrame(from_texture, from_pixels));

  Renderer r;
  ASSERT_TRUE(r.AttachOffscreen(8, 8, 96));
  // The temporary vector lives until the end of this statement, so its 16 zero bytes, 2 x 2 pixels
  // of four, are valid throughout the call.
  auto bgra = Device()->CreateTextureBgra8(std::vector<std::uint8_t>(16).data(), 2, 2);
  EXPECT_EQ(r.CreateImageFromTexture(bgra->texture.get(), 2, 2), 0) << "not half floats";
  EXPECT_EQ(r.CreateImageFromTexture(texture->texture.get(), kWidth, kHeight - 1), 0) << "another size";
  EXPECT_EQ(r.CreateImageFromTexture(nullptr, kWidth, kHeight), 0);
}

TEST(PainterExternalTextures, CountsDrawsAndFailures) {
  auto texture = Device()->CreateTextureBgra8(std::vector<std::uint8_t>(16).data(), 2, 2);
  ASSERT_NE(texture, nullptr);
  Renderer unbound;  // no Direct2D context
  // A null texture, an empty rectangle and a zero texture size are turned away before either
  // counter moves, one bad argument at a time.
  unbound.DrawExternalTexture(nullptr, 2, 2, {0, 0, 2, 2}, 1.0f, {});
  unbound.DrawExternalTexture(texture->texture.get(), 2, 2, {0, 0, 0, 2}, 1.0f, {});
  unbound.DrawExternalTexture(texture->texture.get(), 2, 2, {0, 0, 2, 0}, 1.0f, {});
  unbound.DrawExternalTexture(texture->texture.get(), 0, 2, {0, 0, 2, 2}, 1.0f, {});
  unbound.DrawExternalTexture(texture->texture.get(), 2, 0, {0, 0, 2, 2}, 1.0f, {});
  EXPECT_EQ(unbound.ExternalDraws(), 0u) << "refused arguments are not draws";
  // With good arguments the call counts as a draw first, and then also as a failure, since there
  // is no context to draw into.
  unbound.DrawExternalTexture(texture->texture.get(), 2, 2, {0, 0, 2, 2}, 1.0f, {});
  EXPECT_EQ(unbound.ExternalDraws(), 1u);
  EXPECT_EQ(unbound.ExternalDrawFailures(), 1u);

  ShapeRun run;
  PaintShapes(run, [&](Renderer& r) {
    r.DrawExternalTexture(texture->texture.get(), 2, 2, {0, 0, 2, 2}, 1.0f, {});
    // The counters are read in the callback, while the renderer that holds them is at hand.
    EXPECT_EQ(r.ExternalDraws(), 1u);
    EXPECT_EQ(r.ExternalDrawFailures(), 0u);
    ASSERT_EQ(RecordsOf(run.recorder, render::PrimitiveKind::Image).size(), 1u) << "recorded as an image";
  });

  // Direct2D draws only B8G8R8A8 textures; another format is a draw that shows
  // nothing and records nothing.
  const std::vector<std::uint16_t> halves(16, 0);
  auto wide = Device()->CreateTextureRgba16Float(halves.data(), 2, 2);
  ASSERT_NE(wide, nullptr);
  ShapeRun other;
  PaintShapes(other, [&](Renderer& r) {
    r.DrawExternalTexture(wide->texture.get(), 2, 2, {0, 0, 2, 2}, 1.0f, {});
    EXPECT_EQ(r.ExternalDraws(), 1u);
    // Unlike the draw without a context, this one leaves the failure counter at 0, so that counter
    // alone does not tell whether something was shown.
    EXPECT_EQ(r.ExternalDrawFailures(), 0u);
  });
  EXPECT_TRUE(RecordsOf(other.recorder, render::PrimitiveKind::Image).empty());
}

// A provider with only the lock's try slot: Lock falls back to it.
class TryOnlyProvider : public GraphicsDeviceProvider {
 public:
  explicit TryOnlyProvider(std::shared_ptr<GraphicsDevice> device) : device_(std::move(device)) {}
  std::shared_ptr<d3d11::Device> D3D11Device() override { return device_->D3D11Device(); }
  bool TryLock() override {
    // Counts attempts, whether or not the lock was obtained.
    ++tries;
    return device_->TryLock();
  }
  void Unlock() override { device_->Unlock(); }
  int tries = 0;

 private:
  std::shared_ptr<GraphicsDevice> device_;
};

TEST(PainterExternalTextures, APainterGivenTheProviderDrawsTheSameFrameUnderTheLock) {
  const auto pixels = Quadrants();
  auto texture = Device()->CreateTextureBgra8(pixels.data(), kWidth, kHeight);
  ASSERT_NE(texture, nullptr);
  // Paints one frame with or without a provider, checking the lock between BeginFrame and
  // EndFrame. The provider is set before the frame begins, since BeginFrame is where the lock is
  // expected to be taken.
  auto frame = [&](GraphicsDeviceProvider* provider, ShapeRun& run) {
    Renderer r;
    r.SetGraphicsDeviceProvider(provider);
    ASSERT_TRUE(r.AttachOffscreen(kCanvas, kCanvas, 96));
    ASSERT_TRUE(r.BeginFrame());
    EXPECT_EQ(r.IsDeviceLockHeld(), provider != nullptr);
    bool other_got_it = true;
    // The attempt is made from a second thread because a lock that its owner may take again would
    // let this thread in. Joining at once makes it safe to read the result, and a lock that was
    // obtained is released on the thread that took it.
    std::thread([&] {
      other_got_it = Device()->TryLock();
      if (other_got_it) Device()->Unlock();
    }).join();
    // Exactly one of the two must be true: with a provider the other thread is kept out, without
    // one it gets the lock.
    EXPECT_NE(other_got_it, provider != nullptr) << "the frame holds the device";
    r.Clear(kBlack);
    r.FillRect({4, 4, 30, 20}, kRed);
    r.DrawExternalTexture(texture->texture.get(), kWidth, kHeight, {20, 30, kWidth, kHeight}, 0.5f,
                          TextureOrientation::HalfTurn);
    ASSERT_TRUE(r.EndFrame(nullptr, &run.capture));
  };
  TryOnlyProvider provider(Device());
  ShapeRun with, without;
  frame(&provider, with);
  frame(nullptr, without);
  EXPECT_GE(provider.tries, 1) << "the base Lock only tries";
  EXPECT_TRUE(SameFrame(with, without));
  ASSERT_TRUE(Device()->TryLock()) << "free after the frame";
  // Pairs with the successful try above; the device is shared, so the lock must not stay held
  // after the test.
  Device()->Unlock();
}

}  // namespace
}  // namespace vx::ui
