// The UI and primitive pipelines on lavapipe against the Direct2D path: each
// row paints the same calls on an offscreen painter while its recorder seam
// records them, builds the frame, draws it with DrawUiFrame on a 64 x 64
// target and compares the two pictures. Pixels away from every edge agree
// within 2 per channel, the mean difference stays below 1.5, and shadows and
// glows, and gradients (dithered on the Direct2D path) agree within 3
// everywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/toolkit/gpu/runtime/lavapipe_runtime.h"
#include "tests/toolkit/gpu/text/gpu_text_fixture.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/gpu/runtime/pipelines.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/gpu/text/glyph_atlas.h"
#include "toolkit/painter/font_families.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui::render {
namespace {

// Side of both pictures in pixels. The comparison goes pixel by pixel, so the offscreen painter
// and the GPU target must both use it.
constexpr std::uint32_t kSide = 64;
// Both paths clear to this colour, and the pattern rows use it as their second colour.
constexpr Color kBackdrop{0.1f, 0.15f, 0.2f, 1.0f};

// Serves for render targets and also for the glyph atlas and the rows' images. The usages cover
// all these roles: drawing into it, reading it back, sampling it and uploading to it.
gpu::TextureRef MakeTarget(gpu::GpuRuntime& runtime, gpu::TextureFormat format = gpu::TextureFormat::Bgra8Unorm,
                           std::uint32_t width = kSide, std::uint32_t height = kSide) {
  return runtime.CreateTexture({.width = width, .height = height, .format = format,
                                .usage = gpu::TextureUsage::RenderTarget | gpu::TextureUsage::CopySource |
                                         gpu::TextureUsage::Sampled | gpu::TextureUsage::CopyDestination,
                                .lifetime = gpu::Lifetime::Persistent, .owner = "test"});
}

TEST(PrimitivePipelineOnLavapipe, TriangleHasItsExactColourInsideAndClearOutside) {
  auto runtime = gpu::testing::OpenSoftware();
  ASSERT_TRUE(runtime);
  const gpu::TextureRef target = MakeTarget(*runtime);
  ASSERT_TRUE(target.IsValid());
  // Each vertex is x, y and then the colour as r, g, b, a. The long side runs from (56, 8) to (8,
  // 56), so a point inside has x and y of at least 8 and a sum below 64.
  const gpu::PrimitiveVertex triangle[3] = {
      {8, 8, 1.0f, 0.5f, 0.0f, 1.0f}, {56, 8, 1.0f, 0.5f, 0.0f, 1.0f}, {8, 56, 1.0f, 0.5f, 0.0f, 1.0f}};
  const float clear[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  ASSERT_TRUE(runtime->DrawPrimitives(target, clear, triangle, 3).IsValid());
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(runtime->ReadbackTexture(target, pixels, 5000));
  ASSERT_EQ(pixels.size(), kSide * kSide * 4u);
  // The readback has no padding between rows: pixel (10, 10) starts at byte (10 * 64 + 10) * 4 =
  // 2600.
  auto at = [&](int x, int y) { return &pixels[(static_cast<std::size_t>(y) * kSide + x) * 4]; };
  // All well inside the long side: their sums are 20, 50 and 52.
  for (const auto& [x, y] : {std::pair{10, 10}, std::pair{30, 20}, std::pair{12, 40}}) {
    const std::uint8_t* p = at(x, y);
    // The bytes are in B, G, R, A order, so the orange reads 00 80 FF FF; 0.5 * 255 = 127.5 is
    // stored as 0x80.
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0x00, 0x80, 0xFF, 0xFF})) << x << "," << y;
  }
  // One point before the corner, one beyond the long side (50 + 50 = 100) and one above the top
  // edge.
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{50, 50}, std::pair{60, 4}}) {
    const std::uint8_t* p = at(x, y);
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{0xFF, 0x00, 0x00, 0xFF})) << x << "," << y;
  }
}

// An image a row made on the painter, mirrored into the GPU texture table
// under its id (which the recorder records as the texture index).
struct RowImage {
  // Zero means that the painter made no image; PaintBoth stops on it.
  ImageId id = 0;
  gpu::TextureFormat format = gpu::TextureFormat::Bgra8Unorm;
  // bytesPerPixel must fit the format, since width * bytesPerPixel is the row length given to the
  // upload: 4 for Bgra8Unorm, 8 for Rgba16Float.
  std::uint32_t width = 0, height = 0, bytesPerPixel = 4;
  std::vector<std::uint8_t> bytes;
};
using RowImages = std::vector<RowImage>;

// One comparison row: the painter calls and how strict the comparison is.
struct PipelineRow {
  const char* name;
  // May be null when paintImages is set, because PaintBoth then never calls it.
  std::function<void(Renderer&)> paint;
  // Dithered on the Direct2D path: shadows and glows agree within 3
  // everywhere; gradients, whose steps the drawing layer dithers on even
  // rows, within 3 away from the edges.
  enum class Dither { None, Everywhere, Inside } dither = Dither::None;
  // Rows that draw images paint through this one instead.
  std::function<void(Renderer&, RowImages&)> paintImages = nullptr;
};

// The two pictures of one row. The Direct2D capture carries its own width, which is used to step
// through its rows; the GPU bytes are kSide * 4 to a row.
struct Pictures {
  FrameCapture direct2d;
  std::vector<std::uint8_t> gpu;
};

// Adds nothing to the fixture but a suite name. The last row changes the theme and counts on the
// fixture to restore it.
class UiPipelineAgreement : public GpuTextTest {};

// Paints the row on the offscreen painter with the recorder seam on, then
// draws the recorded frame with DrawUiFrame.
void PaintBoth(gpu::GpuRuntime& runtime, const PipelineRow& row, Pictures& out) {
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(kSide, kSide, 96));
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.Clear(kBackdrop);
  PrimitiveRecorder recorder;
  // Set only after Clear, so the backdrop is not among the recorded calls; DrawUiFrame gets it as
  // its clear colour instead.
  renderer.SetCurrentRecorderForTesting(&recorder);
  RowImages images;
  if (row.paintImages) {
    row.paintImages(renderer, images);
  } else {
    row.paint(renderer);
  }
  // Taken off before the frame ends, and before the local recorder is destroyed, which happens
  // earlier than the renderer's own destruction.
  renderer.SetCurrentRecorderForTesting(nullptr);
  ASSERT_TRUE(renderer.EndFrame(nullptr, &out.direct2d));
  ASSERT_TRUE(out.direct2d.valid);

  // The recorded calls are grouped into batches first; BuildFrameBatches then turns them into the
  // instances, matrices and transforms that the GPU draw reads.
  recorder.BuildBatches();
  GlyphAtlas atlas;
  atlas.SetFontFamilySource(&FontFamilyName);
  FrameBatches batches;
  GpuUiRenderer::BuildFrameBatches(batches, recorder, &atlas, 1.0f);
  // Without this check, a painter call that the recorder missed would show up only as a difference
  // in the pictures, with no hint that nothing was recorded.
  ASSERT_FALSE(batches.instances.empty()) << row.name;

  gpu::TextureRef atlasTexture = MakeTarget(runtime, gpu::TextureFormat::R8Unorm, GlyphAtlas::Width(),
                                            GlyphAtlas::Height());
  // The upload has to come after BuildFrameBatches, which is given the atlas to place the glyphs
  // of the frame in it. It is done for rows without text too.
  ASSERT_TRUE(runtime.UploadTexture(atlasTexture, atlas.Pixels(), GlyphAtlas::TextureWidth(), GlyphAtlas::Height())
                  .IsValid());
  std::vector<gpu::TextureRef> textures;
  for (const RowImage& image : images) {
    ASSERT_NE(image.id, 0u) << row.name;
    // The recorded texture index is the image id, so the table is indexed by id: an id of 3 grows
    // it to four entries, and slots with no image stay empty references.
    if (textures.size() <= static_cast<std::size_t>(image.id)) textures.resize(image.id + 1);
    textures[image.id] = MakeTarget(runtime, image.format, image.width, image.height);
    ASSERT_TRUE(runtime
                    .UploadTexture(textures[image.id], image.bytes.data(), image.width * image.bytesPerPixel,
                                   image.height)
                    .IsValid());
  }
  std::vector<gpu::UiDraw> draws;
  // Batches keep their order, since later draws blend over earlier ones.
  for (const UiBatch& batch : batches.batches) {
    draws.push_back({batch.first_instance, batch.instance_count, batch.texture});
  }
  // The description holds bare pointers into the vectors above, so none of them may change or go
  // away before DrawUiFrame has returned.
  const gpu::UiFrameDesc frame{
      .instances = batches.instances.data(), .instanceCount = batches.instances.size(), .glyphAtlas = atlasTexture,
      .textures = textures.empty() ? nullptr : textures.data(), .textureCount = textures.size(),
      .colorMatrices = batches.color_matrices.empty() ? nullptr : batches.color_matrices.data(),
      .colorMatrixCount = batches.color_matrices.size(), .transforms = batches.transforms.data(),
      .transformCount = batches.transforms.size(), .draws = draws.data(), .drawCount = draws.size(), .scale = 1.0f};
  const gpu::TextureRef target = MakeTarget(runtime);
  const float clear[4] = {kBackdrop.r, kBackdrop.g, kBackdrop.b, kBackdrop.a};
  ASSERT_TRUE(runtime.DrawUiFrame(target, clear, frame).IsValid()) << row.name;
  // The readback waits for the draw to finish, so no separate wait is needed before the bytes are
  // compared.
  ASSERT_TRUE(runtime.ReadbackTexture(target, out.gpu, 5000));
  ASSERT_EQ(out.gpu.size(), kSide * kSide * 4u);
}

// Pixels within 1.5 device pixels of an edge: those whose 5 x 5
// neighbourhood on the Direct2D picture holds a step of more than 12 in a
// channel between two neighbours.
std::vector<bool> NearEdges(const FrameCapture& capture) {
  const int side = static_cast<int>(kSide);
  // Rows are stepped by the capture's own width, while the flag vectors below are stepped by side.
  auto value = [&](int x, int y, int c) {
    return static_cast<int>(capture.pixels[(static_cast<std::size_t>(y) * capture.width + x) * 4 + c]);
  };
  std::vector<bool> step(kSide * kSide, false);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // Alpha is left out, and the loop stops at the first channel that shows a step.
      for (int c = 0; c < 3 && !step[y * side + x]; ++c) {
        // A step is noted on the left or upper pixel of the pair, so a flag at x means an edge
        // between x and x + 1. The bounds checks keep the last column and row from reading outside
        // the picture.
        if ((x + 1 < side && std::abs(value(x, y, c) - value(x + 1, y, c)) > 12) ||
            (y + 1 < side && std::abs(value(x, y, c) - value(x, y + 1, c)) > 12)) {
          step[y * side + x] = true;
        }
      }
    }
  }
  std::vector<bool> near(kSide * kSide, false);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // The offsets run from -2 to 1 and not to 2 because a flag already stands for a pair. An
      // edge between columns 9 and 10 is flagged at 9 and reached from columns 8 to 11, two pixels
      // on either side.
      for (int dy = -2; dy <= 1 && !near[y * side + x]; ++dy) {
        for (int dx = -2; dx <= 1; ++dx) {
          const int sx = x + dx, sy = y + dy;
          if (sx >= 0 && sy >= 0 && sx < side && sy < side && step[sy * side + sx]) {
            near[y * side + x] = true;
            break;
          }
        }
      }
    }
  }
  return near;
}

// A 16 x 16 premultiplied BGRA image of smooth colours with an alpha ramp.
RowImage SmoothImage(Renderer& r) {
  RowImage image{.width = 16, .height = 16, .bytes = {}};
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      // Falls from 255 in the top row to 165 in the bottom row, so that blending with the backdrop
      // is tested as well.
      const int alpha = 255 - static_cast<int>(y) * 6;
      const int red = 40 + static_cast<int>(x) * 12, green = 200 - static_cast<int>(y) * 8, blue = 90;
      // Premultiplies with rounding: 90 at alpha 165 gives (14850 + 127) / 255 = 58.
      auto pre = [alpha](int c) { return static_cast<std::uint8_t>((c * alpha + 127) / 255); };
      image.bytes.insert(image.bytes.end(), {pre(blue), pre(green), pre(red), static_cast<std::uint8_t>(alpha)});
    }
  }
  // The painter gets the same bytes that PaintBoth later uploads, so a difference can only come
  // from the drawing.
  image.id = r.CreateImage(image.bytes.data(), 16, 16, ImageAlpha::Premultiplied);
  return image;
}

// The same colours as opaque half floats (RGBA, alpha ignored).
RowImage HalfFloatImage(Renderer& r) {
  auto half = [](float v) {  // 0..1 as a half float, rounded to the nearest
    if (v <= 0) return std::uint16_t{0};
    int exponent = 0;
    // For 0.3 this gives mantissa 0.6 and exponent -1. The biased exponent is then -1 - 1 + 15 =
    // 13, the fraction is 0.2 * 1024 rounded to 205, and the result is 13 * 1024 + 205 = 0x34CD.
    const float mantissa = std::frexp(v, &exponent);  // v = mantissa * 2^exponent, mantissa in [0.5, 1)
    const int biased = exponent - 1 + 15;
    // Values too small for a normal half float become zero; the smallest colour used here is 0.05,
    // far above that.
    if (biased <= 0) return std::uint16_t{0};
    const auto fraction = static_cast<int>(std::lround((mantissa * 2 - 1) * 1024));
    // Added and not combined with a bitwise or: a fraction rounded up to 1024 then carries into
    // the exponent, which gives the right next value.
    return static_cast<std::uint16_t>((biased << 10) + fraction);
  };
  RowImage image{.format = gpu::TextureFormat::Rgba16Float, .width = 16, .height = 16, .bytesPerPixel = 8, .bytes = {}};
  std::vector<std::uint16_t> pixels;
  for (std::uint32_t y = 0; y < 16; ++y) {
    for (std::uint32_t x = 0; x < 16; ++x) {
      // Red rises from 0.05 to 0.8 across the image and green falls from 0.8 to 0.2 down it.
      pixels.insert(pixels.end(), {half(0.05f + x * 0.05f), half(0.8f - y * 0.04f), half(0.3f), half(1.0f)});
    }
  }
  // Two bytes for each channel: 16 * 16 * 4 * 2 = 2048 bytes.
  image.bytes.resize(pixels.size() * 2);
  std::memcpy(image.bytes.data(), pixels.data(), image.bytes.size());
  image.id = r.CreateImageHalfFloat(pixels.data(), 16, 16);
  return image;
}

// Laid out as Direct2D's 5 x 4 matrix: a row for each input channel and a last row of offsets. The
// red result is 0.393 r + 0.769 g + 0.189 b + 0.02, and alpha passes unchanged.
constexpr float kSepia[20] = {0.393f, 0.349f, 0.272f, 0, 0.769f, 0.686f, 0.534f, 0, 0.189f, 0.168f, 0.131f, 0,
                              0,      0,      0,      1, 0.02f,  0,      0,      0};
// The shape fills most of a 16 x 16 box, which the icon row enlarges three times: its tip at (14,
// 8) lands on (8 + 42, 8 + 24) = (50, 32).
constexpr char kTriangleIcon[] = R"(<svg viewBox="0 0 16 16"><path d="M2 2 L14 8 L2 14 Z" fill="#3366cc"/></svg>)";

// Records the image draw straight on the recorder, so it may only be called while PaintBoth has
// the recorder set. The rectangle is fixed and must be the same as in the painter call beside it,
// or the two pictures would show the image in different places.
void RecordMatrixImage(Renderer& r, ImageId id, PrimitiveRecorder::ExtendedRange range) {
  ColorMatrix matrix;
  std::copy(std::begin(kSepia), std::end(kSepia), matrix.m.begin());
  r.CurrentRecorder()->DrawImageTransformed({16, 16, 16, 16}, {.texture = static_cast<std::uint32_t>(id)}, &matrix,
                                            range);
}

TEST_F(UiPipelineAgreement, EveryKindLooksAsOnTheDirect2DPath) {
  auto runtime = gpu::testing::OpenSoftware();
  ASSERT_TRUE(runtime);
  const Color orange{1.0f, 0.55f, 0.1f, 1.0f};
  // Partly transparent, so the rows that use it test blending over the backdrop too.
  const Color teal{0.2f, 0.8f, 0.7f, 0.8f};
  const Point pentagon[5] = {{32, 6}, {56, 24}, {48, 54}, {16, 54}, {8, 24}};
  // The lambdas take the colours and the pentagon by reference, so the table must not outlive this
  // test body. Each row gets a painter, a recorder and an atlas of its own, but all rows share the
  // runtime.
  const std::vector<PipelineRow> rows = {
      {"fill rect", [&](Renderer& r) { r.FillRect({8, 10, 40, 30}, orange); }},
      {"stroke rect 1", [&](Renderer& r) { r.StrokeRect({8.5f, 10.5f, 40, 30}, orange, 1); }},
      {"stroke rect 3", [&](Renderer& r) { r.StrokeRect({8, 10, 40, 30}, teal, 3); }},
      {"fill rounded rect", [&](Renderer& r) { r.FillRoundedRect({6, 8, 50, 40}, 10, orange); }},
      {"stroke rounded rect 1", [&](Renderer& r) { r.StrokeRoundedRect({6.5f, 8.5f, 50, 40}, 8, teal, 1); }},
      {"stroke rounded rect 3", [&](Renderer& r) { r.StrokeRoundedRect({6, 8, 50, 40}, 8, orange, 3); }},
      {"fill circle", [&](Renderer& r) { r.FillCircle({32, 32}, 20, teal); }},
      {"stroke circle 1", [&](Renderer& r) { r.StrokeCircle({32, 32}, 20, orange, 1); }},
      {"stroke circle 3", [&](Renderer& r) { r.StrokeCircle({32, 32}, 20, orange, 3); }},
      {"line 1", [&](Renderer& r) { r.DrawLine({6, 10}, {58, 50}, orange, 1); }},
      {"line 3", [&](Renderer& r) { r.DrawLine({6, 32.5f}, {58, 32.5f}, teal, 3); }},
      {"grayscale text",
       [&](Renderer& r) {
         r.DrawText(L"Ag", {4, 8, 56, 44}, Color{1, 1, 1, 1},
                    {.size = 24, .font = 1, .literal = Renderer::Literal::Yes});
       }},
      {"icon", [&](Renderer& r) { r.DrawIcon(kTriangleIcon, {8, 8, 48, 48}, orange); }},
      {"image 1:1", nullptr, PipelineRow::Dither::None,
       [&](Renderer& r, RowImages& images) {
         images.push_back(SmoothImage(r));
         r.DrawImageRegion(images.back().id, {16, 16, 16, 16}, nullptr, 1.0f, ImageInterpolation::Linear);
       }},
      {"image scaled", nullptr, PipelineRow::Dither::None,
       [&](Renderer& r, RowImages& images) {
         images.push_back(SmoothImage(r));
         // Three times the image's size, so here the linear filter decides the pixels, unlike in
         // the 1:1 row.
         r.DrawImageRegion(images.back().id, {8, 8, 48, 48}, nullptr, 1.0f, ImageInterpolation::Linear);
       }},
      // The painter's colour-matrix chains are unrecorded draws on the GPU
      // path; the row records the image draw they stand for itself.
      {"image with a colour matrix", nullptr, PipelineRow::Dither::None,
       [&](Renderer& r, RowImages& images) {
         images.push_back(SmoothImage(r));
         r.DrawImageWithColorMatrix(images.back().id, {16, 16, 16, 16}, {0, 0, 16, 16}, kSepia);
         RecordMatrixImage(r, images.back().id, PrimitiveRecorder::ExtendedRange::No);
       }},
      {"half-float image", nullptr, PipelineRow::Dither::None,
       [&](Renderer& r, RowImages& images) {
         images.push_back(HalfFloatImage(r));
         r.DrawWideImageWithColorMatrix(images.back().id, {16, 16, 16, 16}, {0, 0, 16, 16}, kSepia);
         RecordMatrixImage(r, images.back().id, PrimitiveRecorder::ExtendedRange::Yes);
       }},
      {"convex polygon", [&](Renderer& r) { r.FillPolygon(pentagon, 5, orange); }},
      {"pattern 0", [&](Renderer& r) { r.FillPattern({4, 4, 56, 56}, 0, orange, kBackdrop, 2); }},
      {"pattern 1", [&](Renderer& r) { r.FillPattern({4, 4, 56, 56}, 1, orange, kBackdrop, 2); }},
      {"pattern 2", [&](Renderer& r) { r.FillPattern({4, 4, 56, 56}, 2, orange, kBackdrop, 2); }},
      {"pattern 3", [&](Renderer& r) { r.FillPattern({4, 4, 56, 56}, 3, orange, kBackdrop, 2); }},
      {"pattern 4", [&](Renderer& r) { r.FillPattern({4, 4, 56, 56}, 4, orange, kBackdrop, 2); }},
      {"pattern 5", [&](Renderer& r) { r.FillPattern({4, 4, 56, 56}, 5, orange, kBackdrop, 2); }},
      {"horizontal gradient",
       [&](Renderer& r) { r.FillRoundedRectGradient({4, 8, 56, 48}, 6, orange, teal, Renderer::GradientAxis::Horizontal); },
       PipelineRow::Dither::Inside},
      {"vertical gradient",
       [&](Renderer& r) {
         r.FillRoundedRectGradient({4, 8, 56, 48}, 6, Color{1, 1, 1, 1}, Color{0, 0, 0.5f, 1},
                                   Renderer::GradientAxis::Vertical);
       },
       PipelineRow::Dither::Inside},
      {"shadow", [&](Renderer& r) { r.DrawShadow({16, 16, 32, 28}, 4, Color{0, 0, 0, 0.8f}, 4, 0, 0); },
       PipelineRow::Dither::Everywhere},
      {"inner glow", [&](Renderer& r) { r.FillInnerGlow({8, 8, 48, 48}, teal, 10); },
       PipelineRow::Dither::Everywhere},
      {"clipped rect",
       [&](Renderer& r) {
         r.PushClip({16, 16, 24, 40});
         // Only the part within the clip may show: x from 16 to 40 and y from 16 to 56.
         r.FillRect({8, 8, 48, 48}, orange);
         r.PopClip();
       }},
      {"rotated rect",
       [&](Renderer& r) {
         const float c = std::cos(0.5f), s = std::sin(0.5f);
         // Turns by 0.5 radians and moves the origin to (32, 14). The far corner (24, 20) lands
         // near (43, 43), and the whole rectangle stays inside the picture.
         r.PushTransform({c, s, -s, c, 32, 14});
         r.FillRect({0, 0, 24, 20}, teal);
         r.PopTransform();
       }},
      // Last: the pixel-snapping theme it sets (for the atlas too) stays
      // until the fixture restores the base theme.
      {"aliased text",
       [&](Renderer& r) {
         Theme pixel = BaseTheme();
         pixel.UiFontFamily = L"JetBrains Mono";
         pixel.MonoFontFamily = L"JetBrains Mono";
         pixel.PixelSnap = 1;
         SetTheme(pixel);
         r.DrawText(L"Ag", {4, 8, 56, 44}, Color{1, 1, 1, 1},
                    {.size = 24, .font = 1, .literal = Renderer::Literal::Yes});
       }},
  };
  for (const PipelineRow& row : rows) {
    SCOPED_TRACE(row.name);
    Pictures pictures;
    PaintBoth(*runtime, row, pictures);
    // An ASSERT inside PaintBoth returns from that function only. Without this check the loop
    // would go on and read pictures that may be empty.
    if (HasFatalFailure()) return;
    const std::vector<bool> near = NearEdges(pictures.direct2d);
    int largestInside = 0, largest = 0;
    double sum = 0;
    for (std::size_t y = 0; y < kSide; ++y) {
      for (std::size_t x = 0; x < kSide; ++x) {
        // Only the three colour channels are compared; alpha is not.
        for (std::size_t c = 0; c < 3; ++c) {
          // The two pictures are read with their own row lengths. Both hold their channels in the
          // same order, so index c means the same colour in each.
          const int a = pictures.direct2d.pixels[(y * pictures.direct2d.width + x) * 4 + c];
          const int b = pictures.gpu[(y * kSide + x) * 4 + c];
          const int difference = std::abs(a - b);
          largest = std::max(largest, difference);
          // Pixels near an edge are left out, because the two paths smooth their edges differently
          // there.
          if (!near[y * kSide + x]) largestInside = std::max(largestInside, difference);
          sum += difference;
        }
      }
    }
    // Taken over every pixel, edges included: 64 * 64 * 3 = 12288 values.
    const double mean = sum / (kSide * kSide * 3.0);
    switch (row.dither) {
      case PipelineRow::Dither::None: EXPECT_LE(largestInside, 2); break;
      case PipelineRow::Dither::Inside: EXPECT_LE(largestInside, 3); break;
      case PipelineRow::Dither::Everywhere: EXPECT_LE(largest, 3); break;
    }
    // For rows not judged everywhere, this is the one limit that covers the edges: a shape that is
    // missing or in the wrong place fails here even if few inner pixels differ.
    EXPECT_LT(mean, 1.5);
  }
}

}  // namespace
}  // namespace vx::ui::render
