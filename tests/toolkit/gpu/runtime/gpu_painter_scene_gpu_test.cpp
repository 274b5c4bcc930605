// A GPU offscreen painter on lavapipe against a Direct2D one, end to end:
// the same scene (shapes, a shadowed panel, a gradient, a dashed line, a
// polygon, text in two sizes, an icon, an image drawn plain and through a
// sepia colour matrix, and a caller bitmap drawn twice and updated once)
// captured through EndFrame on both. Away from every edge the pictures agree
// within 2 per channel; the PNG of the GPU frame holds the same pixels; after
// a lost device the next frame is the Direct2D one, but for the image made on
// the GPU path, which has no Direct2D bitmap. A texture of the shared
// graphics device drawn on both shows its pixels as of the device's last
// signalled fence value. Text shows the 2-D path's coverage in every glyph's
// box, and frames fed faster than the GPU finishes them are all drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "base/utf.h"
#include "tests/toolkit/gpu/runtime/lavapipe_runtime.h"
#include "tests/toolkit/gpu/text/gpu_text_fixture.h"
#include "platform/d3d12/d3d11.h"
#include "toolkit/gpu/device/graphics_device.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/painter/image_codec.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

constexpr std::uint32_t kSceneWidth = 128;
constexpr std::uint32_t kSceneHeight = 96;
constexpr char kSceneIcon[] = R"(<svg viewBox="0 0 16 16"><path d="M2 2 L14 8 L2 14 Z" fill="#3366cc"/></svg>)";
constexpr float kSceneSepia[20] = {0.393f, 0.349f, 0.272f, 0, 0.769f, 0.686f, 0.534f, 0, 0.189f, 0.168f, 0.131f, 0,
                                   0,      0,      0,      1, 0.02f,  0,      0,      0};

// The caller bitmap: 8 x 8 premultiplied pixels whose colours follow the
// version.
std::vector<std::uint8_t> SceneBitmap(std::uint64_t version) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const auto v = static_cast<std::uint8_t>(version * 60);
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x * 30), v, static_cast<std::uint8_t>(y * 30), 255});
    }
  }
  return pixels;
}

struct ScenePainter {
  Renderer renderer;
  ImageId image = 0;
  std::vector<std::uint8_t> image_pixels;

  bool Attach(bool gpu) {
    if (!renderer.AttachOffscreen(kSceneWidth, kSceneHeight, 96)) return false;
    if (gpu && !renderer.CreateOffscreenTarget()) return false;
    for (std::uint32_t y = 0; y < 12; ++y) {
      for (std::uint32_t x = 0; x < 12; ++x) {
        image_pixels.insert(image_pixels.end(), {static_cast<std::uint8_t>(200 - x * 10),
                                                 static_cast<std::uint8_t>(60 + y * 12), 90, 255});
      }
    }
    image = renderer.CreateImage(image_pixels.data(), 12, 12, ImageAlpha::Opaque);
    return image != 0;
  }

  void Paint(std::uint64_t bitmap_version) {
    Renderer& r = renderer;
    r.Clear(CurrentTheme().WindowBackground);
    const Color orange{1.0f, 0.55f, 0.1f, 1.0f};
    const Color teal{0.2f, 0.8f, 0.7f, 1.0f};
    r.FillRect({4, 4, 30, 14}, orange);
    r.StrokeRect({40, 4, 30, 14}, teal, 2);
    r.DrawShadow({78, 6, 40, 26}, 5, Color{0, 0, 0, 0.6f}, 4, 0, 2);
    r.FillRoundedRect({78, 6, 40, 26}, 5, Color{0.9f, 0.9f, 0.95f, 1});
    r.FillRoundedRectGradient({4, 24, 60, 16}, 4, orange, teal, Renderer::GradientAxis::Horizontal);
    r.DrawDashedLine({4, 46}, {64, 46}, teal, 2, 3, 0, 0);
    const Point polygon[5] = {{100, 40}, {120, 52}, {114, 72}, {86, 72}, {80, 52}};
    r.FillPolygon(polygon, 5, orange);
    r.DrawText(L"Ag", {4, 50, 40, 24}, Color{1, 1, 1, 1},
               {.size = 18, .font = 1, .literal = Renderer::Literal::Yes});
    r.DrawText(L"Save", {44, 52, 34, 14}, Color{1, 1, 1, 1},
               {.size = 10, .font = 1, .literal = Renderer::Literal::Yes});
    r.DrawIcon(kSceneIcon, {4, 76, 16, 16}, teal);
    r.DrawImageRegion(image, {24, 76, 12, 12}, nullptr, 1.0f, ImageInterpolation::Linear);
    r.DrawImageWithColorMatrix(image, {96, 78, 12, 12}, {0, 0, 12, 12}, kSceneSepia);
    const std::vector<std::uint8_t> pixels = SceneBitmap(bitmap_version);
    const BitmapView view{.pixels = pixels.data(), .width = 8, .height = 8, .version = bitmap_version, .key = 5};
    r.DrawBitmap(view, {44, 76, 8, 8});
    r.DrawBitmap(view, {56, 76, 16, 16});
  }

  FrameCapture Frame(std::uint64_t bitmap_version) {
    FrameCapture capture;
    if (!renderer.BeginFrame()) return capture;
    Paint(bitmap_version);
    EXPECT_TRUE(renderer.EndFrame(nullptr, &capture));
    return capture;
  }
};

// Pixels within 1.5 device pixels of an edge of the Direct2D picture: those
// whose 4 x 4 neighbourhood holds a step of more than 12 in a channel.
std::vector<bool> SceneEdges(const FrameCapture& capture) {
  const int w = static_cast<int>(capture.width), h = static_cast<int>(capture.height);
  auto value = [&](int x, int y, int c) {
    return static_cast<int>(capture.pixels[(static_cast<std::size_t>(y) * w + x) * 4 + c]);
  };
  std::vector<bool> step(static_cast<std::size_t>(w * h), false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        if ((x + 1 < w && std::abs(value(x, y, c) - value(x + 1, y, c)) > 12) ||
            (y + 1 < h && std::abs(value(x, y, c) - value(x, y + 1, c)) > 12)) {
          step[static_cast<std::size_t>(y * w + x)] = true;
        }
      }
    }
  }
  std::vector<bool> near(step.size(), false);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int dy = -2; dy <= 1; ++dy) {
        for (int dx = -2; dx <= 1; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx >= 0 && sy >= 0 && sx < w && sy < h && step[static_cast<std::size_t>(sy * w + sx)]) {
            near[static_cast<std::size_t>(y * w + x)] = true;
          }
        }
      }
    }
  }
  return near;
}

void ExpectSceneAgrees(const FrameCapture& direct2d, const FrameCapture& gpu) {
  ASSERT_TRUE(direct2d.valid);
  ASSERT_TRUE(gpu.valid);
  ASSERT_EQ(gpu.width, direct2d.width);
  ASSERT_EQ(gpu.height, direct2d.height);
  const std::vector<bool> near = SceneEdges(direct2d);
  int worst = 0, off = 0;
  double total = 0;
  for (std::size_t i = 0; i < near.size(); ++i) {
    for (int c = 0; c < 3; ++c) {
      const int d = std::abs(static_cast<int>(direct2d.pixels[i * 4 + c]) - static_cast<int>(gpu.pixels[i * 4 + c]));
      total += d;
      if (!near[i]) {
        worst = std::max(worst, d);
        if (d > 2) ++off;
      }
    }
  }
  EXPECT_EQ(off, 0) << "largest difference away from edges: " << worst;
  EXPECT_LT(total / static_cast<double>(near.size() * 3), 2.0);
}

class GpuPainterScene : public render::GpuTextTest {
 protected:
  void SetUp() override {
    render::GpuTextTest::SetUp();
    for (const gpu::AdapterInfo& adapter : gpu::EnumerateAdapters()) {
      if (adapter.kind == gpu::AdapterKind::Software) render::GpuUiRenderer::SetPreferredAdapter(adapter.luid);
    }
  }
  void TearDown() override {
    render::GpuUiRenderer::SetPreferredAdapter(0);
    render::GpuTextTest::TearDown();
  }
};

TEST_F(GpuPainterScene, LooksAsOnDirect2DAndFallsBackToIt) {
  ASSERT_GE(gpu::testing::SoftwareIndex(), 0);
  ScenePainter direct2d;
  ASSERT_TRUE(direct2d.Attach(/*gpu=*/false));
  ScenePainter gpu;
  ASSERT_TRUE(gpu.Attach(/*gpu=*/true));
  ASSERT_TRUE(gpu.renderer.HasGpuRenderer());

  direct2d.Frame(1);
  gpu.Frame(1);
  const FrameCapture expected = direct2d.Frame(2);
  const FrameCapture drawn = gpu.Frame(2);
  ExpectSceneAgrees(expected, drawn);
  EXPECT_EQ(gpu.renderer.GpuFramesPresented(), 2u);

  const std::filesystem::path png = std::filesystem::path(::testing::TempDir()) / "gpu_painter_scene.png";
  ASSERT_EQ(gpu.renderer.SaveFrameToPng(png.wstring().c_str()), 0);
  const DecodedImage decoded = DecodeImageFile(png.wstring());
  ASSERT_EQ(decoded.width, kSceneWidth);
  ASSERT_EQ(decoded.height, kSceneHeight);
  ASSERT_EQ(decoded.pixels.size(), drawn.pixels.size());
  std::size_t differing = 0;
  for (std::size_t i = 0; i < decoded.pixels.size(); ++i) differing += decoded.pixels[i] != drawn.pixels[i];
  EXPECT_EQ(differing, 0u) << "the PNG holds the frame's pixels";
  std::filesystem::remove(png);

  ASSERT_TRUE(gpu.renderer.MarkGpuDeviceLost());
  const FrameCapture fallback = gpu.Frame(2);
  EXPECT_FALSE(gpu.renderer.HasGpuRenderer());
  EXPECT_EQ(gpu.renderer.GpuRecoveries(), 1u);
  ASSERT_TRUE(fallback.valid);
  ASSERT_EQ(fallback.pixels.size(), expected.pixels.size());
  // Images made on the GPU path have no Direct2D bitmap: their rectangle
  // shows the background; everything else is the Direct2D frame.
  std::size_t elsewhere = 0, in_image = 0;
  for (std::uint32_t y = 0; y < kSceneHeight; ++y) {
    for (std::uint32_t x = 0; x < kSceneWidth; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * kSceneWidth + x) * 4;
      const bool differs = !std::equal(&fallback.pixels[i], &fallback.pixels[i] + 4, &expected.pixels[i]);
      const bool image = (x >= 24 && x < 36 && y >= 76 && y < 88) || (x >= 96 && x < 108 && y >= 78 && y < 90);
      (image ? in_image : elsewhere) += differs;
    }
  }
  EXPECT_EQ(elsewhere, 0u) << "the next frame is drawn by Direct2D";
  EXPECT_EQ(in_image, 2u * 144u);
}

// Text in the monospace face (600 of 1000 units a character) at fractional
// positions, sizes from 10.5 to 18, regular and bold, left-aligned and
// centred, under no transform, a move and a scale of 14/9 (as the game's
// classic cells), at 120 DPI: each character's box on the GPU path shows
// what the 2-D path draws there.
struct TextLine {
  const wchar_t* text;
  Rect box;  // DIPs, before the transform
  float size;
  FontBold bold;
  std::int32_t halign;
  Transform transform;
};
constexpr float kClassicScale = 14.0f / 9.0f;
const TextLine kTextLines[] = {
    {L"Kessel 0123", {3.3f, 2.7f, 120, 18}, 13, FontBold::No, 0, {}},
    {L"Street", {5.6f, 21.45f, 110, 20}, 15, FontBold::Yes, 1, {}},
    {L"tiny text", {2, 40.2f, 100, 14}, 10.5f, FontBold::No, 0, {1, 0, 0, 1, 0.4f, 0.35f}},
    {L"TAVRIN", {1.5f, 34.7f, 60, 18}, 16, FontBold::No, 0, {kClassicScale, 0, 0, kClassicScale, 0.2f, 0}},
    {L"{}[]|@", {80.25f, 2.5f, 60, 20}, 18, FontBold::No, 0, {}},
};
constexpr std::uint32_t kTextWidth = 200;
constexpr std::uint32_t kTextHeight = 110;
constexpr float kTextDpi = 120;

FrameCapture DrawTextScene(Renderer& r) {
  FrameCapture capture;
  if (!r.BeginFrame()) return capture;
  r.Clear(CurrentTheme().WindowBackground);
  for (const TextLine& line : kTextLines) {
    r.PushTransform(line.transform);
    r.DrawText(line.text, line.box, Color{0.95f, 0.9f, 0.8f, 1},
               {.size = line.size, .bold = line.bold, .halign = line.halign, .font = 1,
                .literal = Renderer::Literal::Yes});
    r.PopTransform();
  }
  EXPECT_TRUE(r.EndFrame(nullptr, &capture));
  return capture;
}

TEST_F(GpuPainterScene, TextShowsTheSameCoverageInEveryGlyphBox) {
  ASSERT_GE(gpu::testing::SoftwareIndex(), 0);
  Renderer direct2d;
  ASSERT_TRUE(direct2d.AttachOffscreen(kTextWidth, kTextHeight, kTextDpi));
  Renderer gpu;
  ASSERT_TRUE(gpu.AttachOffscreen(kTextWidth, kTextHeight, kTextDpi) && gpu.CreateOffscreenTarget());
  const FrameCapture expected = DrawTextScene(direct2d);
  const FrameCapture drawn = DrawTextScene(gpu);
  ASSERT_TRUE(expected.valid && drawn.valid);
  ASSERT_EQ(drawn.pixels.size(), expected.pixels.size());
  const float dpi = kTextDpi / 96.0f;
  int glyphs = 0;
  for (const TextLine& line : kTextLines) {
    const std::size_t count = std::wstring_view(line.text).size();
    const float advance = 0.6f * line.size;
    const float left = line.halign == 1 ? line.box.x + (line.box.width - advance * count) / 2 : line.box.x;
    for (std::size_t i = 0; i < count; ++i) {
      // The character's box in device pixels.
      const Transform& t = line.transform;
      const float x0 = dpi * (t.m11 * (left + advance * i) + t.dx);
      const float x1 = dpi * (t.m11 * (left + advance * (i + 1)) + t.dx);
      const float y0 = dpi * (t.m22 * line.box.y + t.dy);
      const float y1 = dpi * (t.m22 * (line.box.y + line.box.height) + t.dy);
      double sum = 0;
      int samples = 0, worst = 0, inked = 0;
      for (int y = static_cast<int>(std::floor(y0)); y < static_cast<int>(std::ceil(y1)); ++y) {
        for (int x = static_cast<int>(std::floor(x0)); x < static_cast<int>(std::ceil(x1)); ++x) {
          const std::size_t at = (static_cast<std::size_t>(y) * kTextWidth + x) * 4;
          inked += expected.pixels[at] > 100;
          for (int c = 0; c < 3; ++c) {
            const int d = std::abs(static_cast<int>(expected.pixels[at + c]) - static_cast<int>(drawn.pixels[at + c]));
            sum += d;
            worst = std::max(worst, d);
            ++samples;
          }
        }
      }
      SCOPED_TRACE(std::string("glyph ") + static_cast<char>(line.text[i]) + " of " + vx::Utf16ToUtf8(line.text));
      if (line.text[i] != L' ') {
        EXPECT_GT(inked, 0);  // the box holds the character
      }
      EXPECT_LE(sum / samples, 1.0);
      EXPECT_LE(worst, 16);
      ++glyphs;
    }
  }
  EXPECT_EQ(glyphs, 38);
}

TEST_F(GpuPainterScene, TextAddedInALaterFrameLooksAsWhenDrawnFirst) {
  ASSERT_GE(gpu::testing::SoftwareIndex(), 0);
  auto paint = [](Renderer& r, bool both) {
    r.Clear(CurrentTheme().WindowBackground);
    r.DrawText(L"Ag", {4, 4, 40, 24}, Color{1, 1, 1, 1}, {.size = 18, .font = 1, .literal = Renderer::Literal::Yes});
    if (both) {
      r.DrawText(L"Save", {4, 40, 60, 14}, Color{1, 1, 1, 1},
                 {.size = 10, .font = 1, .literal = Renderer::Literal::Yes});
    }
  };
  auto frame = [&paint](Renderer& r, bool both) {
    FrameCapture capture;
    if (!r.BeginFrame()) return capture;
    paint(r, both);
    EXPECT_TRUE(r.EndFrame(nullptr, &capture));
    return capture;
  };
  // One painter packs the second line's glyphs a frame later (only their
  // rows go up), the other packs both at once (the whole page goes up).
  Renderer later;
  ASSERT_TRUE(later.AttachOffscreen(kSceneWidth, kSceneHeight, 96) && later.CreateOffscreenTarget());
  Renderer first;
  ASSERT_TRUE(first.AttachOffscreen(kSceneWidth, kSceneHeight, 96) && first.CreateOffscreenTarget());
  ASSERT_TRUE(frame(later, false).valid);
  const FrameCapture added = frame(later, true);
  const FrameCapture whole = frame(first, true);
  ASSERT_TRUE(added.valid && whole.valid);
  EXPECT_EQ(later.GpuAtlasUploads(), 2u);
  EXPECT_EQ(added.pixels, whole.pixels);
}

// Frames fed faster than the GPU finishes them: each BeginFrame waits for a
// frame slot rather than run the runtime out of render-target views, so
// every frame is drawn, none is refused, and the painter keeps its GPU
// renderer. A first frame read back before the burst builds the software
// driver's shaders, which on a busy machine can take longer than a frame
// slot's wait; the burst measures the slots alone.
TEST_F(GpuPainterScene, FramesFedFasterThanTheGpuAreAllDrawn) {
  ASSERT_GE(gpu::testing::SoftwareIndex(), 0);
  ScenePainter gpu;
  ASSERT_TRUE(gpu.Attach(/*gpu=*/true));
  FrameCapture warm;
  ASSERT_TRUE(gpu.renderer.BeginFrame());
  gpu.Paint(1);
  ASSERT_TRUE(gpu.renderer.EndFrame(nullptr, &warm) && warm.valid);
  int drawn = 0;
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(gpu.renderer.BeginFrame()) << i;
    gpu.Paint(1);
    drawn += gpu.renderer.EndFrame(nullptr, nullptr) ? 1 : 0;
  }
  EXPECT_EQ(drawn, 200);
  EXPECT_TRUE(gpu.renderer.HasGpuRenderer());
  EXPECT_EQ(gpu.renderer.GpuFramesPresented(), 201u);
  EXPECT_EQ(gpu.renderer.GpuFramesRefused(), 0u);
  EXPECT_EQ(gpu.renderer.GpuRecoveries(), 0u);
}

// 16 x 16 opaque pixels in gentle ramps that `shift` moves.
std::vector<std::uint8_t> StandInPixels(int shift) {
  std::vector<std::uint8_t> pixels;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      pixels.insert(pixels.end(), {static_cast<std::uint8_t>(x * 10 + shift), static_cast<std::uint8_t>(y * 10),
                                   static_cast<std::uint8_t>(200 - shift), 255});
    }
  }
  return pixels;
}

// One frame of the texture drawn straight at (8, 8) and a quarter turn at
// (40, 8), both at its pixel size.
FrameCapture StandInFrame(Renderer& renderer, d3d11::Texture2D* texture) {
  FrameCapture capture;
  if (!renderer.BeginFrame()) return capture;
  renderer.Clear(CurrentTheme().WindowBackground);
  renderer.DrawExternalTexture(texture, 16, 16, {8, 8, 16, 16}, 1.0f, TextureOrientation::None);
  renderer.DrawExternalTexture(texture, 16, 16, {40, 8, 16, 16}, 1.0f, TextureOrientation::QuarterClockwise);
  EXPECT_TRUE(renderer.EndFrame(nullptr, &capture));
  return capture;
}

// The largest channel difference between the straight draw's inner pixels
// and the texture's.
int LargestStandInDifference(const FrameCapture& frame, const std::vector<std::uint8_t>& pixels) {
  int worst = 0;
  for (std::uint32_t y = 1; y < 15; ++y) {
    for (std::uint32_t x = 1; x < 15; ++x) {
      const std::size_t at = ((8 + y) * frame.width + 8 + x) * 4;
      for (int c = 0; c < 3; ++c) {
        worst = std::max(worst, std::abs(static_cast<int>(frame.pixels[at + c]) -
                                         static_cast<int>(pixels[(y * 16 + x) * 4 + c])));
      }
    }
  }
  return worst;
}

TEST_F(GpuPainterScene, AStandInTextureShowsItsPixelsAsOfTheSignalledValue) {
  ASSERT_GE(gpu::testing::SoftwareIndex(), 0);
  Renderer direct2d;
  ASSERT_TRUE(direct2d.AttachOffscreen(kSceneWidth, kSceneHeight, 96));
  Renderer gpu;
  ASSERT_TRUE(gpu.AttachOffscreen(kSceneWidth, kSceneHeight, 96));
  ASSERT_TRUE(gpu.CreateOffscreenTarget());
  const std::shared_ptr<GraphicsDevice> device = GraphicsDevice::Create(true, false, 0);
  ASSERT_NE(device, nullptr);
  const std::vector<std::uint8_t> first = StandInPixels(0);
  const std::vector<std::uint8_t> second = StandInPixels(40);
  const std::shared_ptr<GraphicsTexture> texture = device->CreateTextureBgra8(first.data(), 16, 16);
  const std::shared_ptr<GraphicsTexture> update = device->CreateTextureBgra8(second.data(), 16, 16);
  ASSERT_TRUE(texture && update);
  ASSERT_NE(device->SignalSharedFence(), 0u);

  const FrameCapture drawn = StandInFrame(gpu, texture->texture.get());
  ExpectSceneAgrees(StandInFrame(direct2d, texture->texture.get()), drawn);
  EXPECT_LE(LargestStandInDifference(drawn, first), 1);
  EXPECT_EQ(gpu.ExternalDrawFailures(), 0u);

  // Written but not yet signalled: the GPU still shows the signalled pixels.
  device->ImmediateContext()->CopyResource(texture->texture.get(), update->texture.get());
  EXPECT_LE(LargestStandInDifference(StandInFrame(gpu, texture->texture.get()), first), 1);
  ASSERT_NE(device->SignalSharedFence(), 0u);
  const FrameCapture updated = StandInFrame(gpu, texture->texture.get());
  ExpectSceneAgrees(StandInFrame(direct2d, texture->texture.get()), updated);
  EXPECT_LE(LargestStandInDifference(updated, second), 1);
  EXPECT_EQ(gpu.ExternalDrawFailures(), 0u);
  EXPECT_EQ(gpu.ExternalDraws(), 6u);
}

}  // namespace
}  // namespace vx::ui
