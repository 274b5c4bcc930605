// The painter's GPU back end on the Fake runtime: GPU frames through an
// offscreen target, the one-way fallback after a lost device, and a failed
// set-up that leaves the painter on Direct2D.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/win32/gdi.h"
#include "platform/win32/headless.h"
#include "platform/win32/window.h"
#include "tests/platform/win32/harness.h"

#include "tests/toolkit/gpu/runtime/fake_runtime.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/gpu/device/graphics_device.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/image_codec.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

using gpu::testing::FakeRuntime;

// Permission and choice are separate. GpuUse::Allow only lets a window painter use the GPU, and
// UsesGpuRenderer() decides whether it does. The Fake runtime is present so that a missing device
// cannot be the reason for the Direct2D result.
TEST(RendererGpu, AWindowPainterAllowedTheGpuStaysOnDirect2DUnlessTheGpuRendererIsChosen) {
  ASSERT_FALSE(UsesGpuRenderer()) << "nothing in this process asks for the GPU renderer";
  FakeRuntime fake;  // a runtime the window could have
  // The active record is static and outlives a test, so it is put into a known state before the
  // painter attaches.
  GraphicsDevice::SetGpuRendererActive(false);
  win32::headless::Reset();
  win32::HWND window = win32::testing::MakeWindow(0, 0, 8, 6, L"GpuNotChosen");
  ASSERT_NE(window, nullptr);
  {
    // The inner block ends the painter's life before DestroyWindow, so the painter never holds a
    // window that is already gone.
    Renderer renderer;
    ASSERT_TRUE(renderer.AttachWindow(window, GpuUse::Allow));
    EXPECT_FALSE(renderer.HasGpuRenderer());
    EXPECT_NE(renderer.Direct2DContext(), nullptr);
  }
  win32::DestroyWindow(window);
}

// The same shadow is drawn twice, first in a Direct2D frame that leaves a bitmap in the cache,
// then in a GPU frame. The second draw must ignore the cached bitmap, because it belongs to
// objects that no longer draw.
TEST(RendererGpu, AShadowKeptFromDirect2DFramesIsNotDrawnOnTheParkedObjects) {
  FakeRuntime fake;
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(512, 512, 96));
  const Rect big{8, 8, 480, 480};  // its bitmap is over the kept size
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.DrawShadow(big, 4, Color{0, 0, 0, 1}, 8, 2, 2);
  ASSERT_TRUE(renderer.EndFrame(nullptr, nullptr));
  // This is a precondition as much as a check. With nothing kept from the first frame, the GPU
  // frame below would have no cached bitmap to misuse and the test would prove nothing.
  ASSERT_EQ(renderer.CachedShadowCount(), 1u) << "a large shadow is kept";
  ASSERT_TRUE(renderer.CreateOffscreenTarget());
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.DrawShadow(big, 4, Color{0, 0, 0, 1}, 8, 2, 2);
  // The recorder has to be read before EndFrame, since CurrentRecorder() is null once the frame
  // has ended.
  EXPECT_EQ(renderer.CurrentRecorder()->Records().size(), 1u) << "recorded for the GPU frame alone";
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
}

// Follows one painter through its whole life: Direct2D after attaching, the GPU once the offscreen
// target exists, and Direct2D again for good after the device is lost.
TEST(RendererGpu, FramesGoThroughTheRendererUntilTheDeviceIsLost) {
  FakeRuntime fake;
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 6, 96));
  EXPECT_FALSE(renderer.MarkGpuDeviceLost()) << "no GPU renderer yet";
  ASSERT_TRUE(renderer.CreateOffscreenTarget());
  EXPECT_TRUE(renderer.HasGpuRenderer());
  EXPECT_TRUE(renderer.IsReady());
  EXPECT_EQ(renderer.Direct2DContext(), nullptr) << "nothing draws on the kept Direct2D objects";
  EXPECT_FALSE(renderer.EndFrame(nullptr, nullptr)) << "no GPU frame was begun";
  // Bars drawn outside a frame have no recorder to go to and no context to draw on.
  const WaveformPeak peaks[] = {{-0.5f, 0.5f, 0.25f}, {-0.25f, 0.75f, 0.5f}};
  // No check follows directly, as returning normally is the first result wanted. The count of five
  // records further down also shows that this call left nothing behind for the next frame.
  renderer.DrawPeakWaveform({0, 0, 8, 6}, peaks, 2, Color{1, 0, 0, 1});

  ASSERT_TRUE(renderer.BeginFrame());
  ASSERT_NE(renderer.CurrentRecorder(), nullptr);
  renderer.FillRect({0, 0, 4, 6}, Color{1, 0, 0, 1});
  // Lines and icons go to the recorder alone: the parked Direct2D objects are
  // neither drawn on nor read.
  renderer.DrawLine({0, 0}, {8, 0}, Color{0, 1, 0, 1}, 1);
  renderer.DrawIcon(R"(<svg viewBox="0 0 4 4"><rect width="4" height="4"/></svg>)", {4, 0, 4, 4}, Color{0, 0, 1, 1});
  renderer.DrawShadow({1, 1, 4, 4}, 1, Color{0, 0, 0, 1}, 1, 1, 1);
  renderer.FillRoundedRectGradient({0, 0, 8, 6}, 1, Color{1, 0, 0, 1}, Color{0, 0, 1, 1},
                                   Renderer::GradientAxis::Vertical);
  // Five draw calls were made since BeginFrame (rectangle, line, icon, shadow and gradient), and
  // each adds exactly one record.
  EXPECT_EQ(renderer.CurrentRecorder()->Records().size(), 5u);
  EXPECT_EQ(renderer.CachedShadowCount(), 0u) << "no Direct2D shadow is made for a GPU frame";
  // Frame pixels cannot be written out in the middle of a GPU frame. The capture handed to
  // EndFrame is how this test gets them.
  EXPECT_EQ(renderer.WriteFramePixels(1), d2d::E_FAIL);
  FrameCapture capture;
  ASSERT_TRUE(renderer.EndFrame(nullptr, &capture));
  EXPECT_EQ(renderer.CurrentRecorder(), nullptr);
  EXPECT_TRUE(capture.valid);
  EXPECT_EQ(capture.width, 8u);
  EXPECT_EQ(capture.height, 6u);
  EXPECT_EQ(renderer.GpuFramesPresented(), 1u);
  // The atlas goes up with the first GPU frame and is counted once, however many draws the frame
  // holds.
  EXPECT_EQ(renderer.GpuAtlasUploads(), 1u);

  // Marking the loss does not switch back ends by itself. Until the next BeginFrame the painter is
  // merely not ready; that call drops the GPU renderer, counts one recovery and begins the frame
  // on Direct2D.
  ASSERT_TRUE(renderer.MarkGpuDeviceLost());
  EXPECT_FALSE(renderer.IsReady());
  ASSERT_TRUE(renderer.BeginFrame());
  EXPECT_FALSE(renderer.HasGpuRenderer());
  EXPECT_EQ(renderer.GpuRecoveries(), 1u);
  EXPECT_NE(renderer.Direct2DContext(), nullptr);
  EXPECT_EQ(renderer.CurrentRecorder(), nullptr);
  renderer.Clear(Color{0, 0, 1, 1});
  FrameCapture fallback;
  ASSERT_TRUE(renderer.EndFrame(nullptr, &fallback));
  ASSERT_TRUE(fallback.valid);
  EXPECT_EQ(fallback.width, 8u);
  // Pixels are stored blue, green, red, alpha, so a clear to blue gives 255 at index 0 and 0 at
  // index 2.
  EXPECT_EQ(fallback.pixels[0], 255) << "drawn by Direct2D: blue";
  EXPECT_EQ(fallback.pixels[2], 0);
  // One GPU frame was presented earlier, yet the count reads 0 now that the painter has no GPU
  // renderer.
  EXPECT_EQ(renderer.GpuFramesPresented(), 0u);

  ASSERT_TRUE(renderer.BeginFrame());
  ASSERT_TRUE(renderer.EndFrame(nullptr, nullptr));
  // A second frame after the loss must neither try the GPU again nor count another recovery.
  EXPECT_EQ(renderer.GpuRecoveries(), 1u) << "the painter stays on Direct2D";
}

TEST(RendererGpu, ThePrimaryAdapterIsTheFirstThatIsNotSoftware) {
  FakeRuntime fake(gpu::testing::Software());
  EXPECT_EQ(PrimaryAdapterVendorId(), 0u) << "software only";
  d3d12::fake::AdapterScript hardware = gpu::testing::Hardware();
  hardware.desc.vendor_id = 0x10DE;
  // The hardware adapter is added behind the software one, so the vendor id found below shows that
  // the software entry is skipped rather than the first entry taken. It also shows that the
  // earlier answer of 0 was not remembered.
  fake.system->adapters.push_back(hardware);
  EXPECT_EQ(PrimaryAdapterVendorId(), 0x10DEu);
}

// FallBackToDirect2D() returns true in all four calls here, though only the one after the device
// loss changes anything. The result therefore says that the painter can go on, not that a fallback
// took place; HasGpuRenderer() tells the cases apart.
TEST(RendererGpu, OffscreenTargetAndFallbackRules) {
  FakeRuntime fake;
  Renderer unbound;
  EXPECT_FALSE(unbound.CreateOffscreenTarget()) << "only an offscreen painter";
  EXPECT_TRUE(unbound.FallBackToDirect2D()) << "no GPU renderer: nothing to fall back from";
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 6, 96));
  ASSERT_TRUE(renderer.CreateOffscreenTarget());
  EXPECT_NE(GraphicsDevice::SharedDeviceHandle(), nullptr) << "published";
  EXPECT_TRUE(renderer.CreateOffscreenTarget()) << "already there";
  EXPECT_TRUE(renderer.FallBackToDirect2D()) << "a usable renderer: nothing to do";
  EXPECT_TRUE(renderer.HasGpuRenderer());
  ASSERT_TRUE(renderer.MarkGpuDeviceLost());
  // The fallback is called directly here, without a frame. BeginFrame is the other way to reach it
  // after a loss.
  EXPECT_TRUE(renderer.FallBackToDirect2D());
  EXPECT_FALSE(renderer.HasGpuRenderer());
  EXPECT_TRUE(renderer.FallBackToDirect2D()) << "fallen back already: nothing to do";
  // The shared handle follows the GPU renderer: creating the target publishes it and the fallback
  // takes it back, so that nobody picks up the handle of a lost device.
  EXPECT_EQ(GraphicsDevice::SharedDeviceHandle(), nullptr) << "withdrawn";
  GraphicsDevice::SetGpuRendererActive(false);
}

// A GPU frame's PNG holds the frame's pixels as they are, with straight alpha,
// also where a translucent window background leaves the alpha below 1.
TEST(RendererGpu, AFramesPngTakesItsPixelsAsStraightAlpha) {
  FakeRuntime fake;
  // The theme is shared by the whole process, so the current one is kept for putting back.
  const Theme saved = CurrentTheme();
  Theme theme = saved;
  // An alpha of 0.5 is what gives the test its meaning: with an opaque background, straight and
  // premultiplied pixels would be equal.
  theme.WindowBackground = Color{0.2f, 0.4f, 0.6f, 0.5f};
  SetTheme(theme);
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 6, 96));
  ASSERT_TRUE(renderer.CreateOffscreenTarget());
  ASSERT_TRUE(renderer.BeginFrame());
  renderer.FillRect({0, 0, 1, 1}, Color{1, 0, 0, 1});
  const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "gpu_frame_alpha.png";
  FrameCapture capture;
  const bool ended = renderer.EndFrame(path.wstring().c_str(), &capture);
  // The theme and the active record are put back before the results are checked, because a failing
  // ASSERT leaves the test at once and would skip the clean-up.
  SetTheme(saved);
  GraphicsDevice::SetGpuRendererActive(false);
  ASSERT_TRUE(ended);
  ASSERT_TRUE(capture.valid);
  const DecodedImage png = DecodeImageFile(path.wstring());
  std::filesystem::remove(path);
  ASSERT_EQ(png.width, 8u);
  ASSERT_EQ(png.height, 6u);
  // This is the pixel at x 7, y 5, the last of the 8 by 6 frame: (5 * 8 + 7) * 4 = 188. The red
  // rectangle covers only the pixel at 0, 0, so it does not reach here.
  const std::size_t at = (5 * 8 + 7) * 4;  // the background alone
  const int alpha = capture.pixels[at + 3];
  // Both ends of the range are ruled out. At alpha 255 premultiplying changes nothing, and at
  // alpha 0 the decoded colour is 0 whatever the file holds.
  ASSERT_GT(alpha, 0);
  ASSERT_LT(alpha, 255);
  EXPECT_EQ(png.pixels[at + 3], alpha);
  for (int k = 0; k < 3; ++k) {
    // The decoder premultiplies what the file holds straight.
    EXPECT_NEAR(png.pixels[at + k], capture.pixels[at + k] * alpha / 255.0, 1.0) << k;
  }
}

TEST(RendererGpu, FramesResetTheStacksPublishTheirValueAndReportFailures) {
  FakeRuntime fake;
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 6, 96));
  ASSERT_TRUE(renderer.CreateOffscreenTarget());
  // An ASSERT that fails in here leaves the lambda alone, and the test goes on after the call.
  auto frame = [&renderer] {
    ASSERT_TRUE(renderer.BeginFrame());
    EXPECT_TRUE(renderer.CurrentTransform().IsIdentity());
    EXPECT_EQ(renderer.CurrentOpacity(), 1.0f);
    renderer.PushTranslation(2, 2);  // left pushed: the next frame starts afresh
    renderer.PushOpacity(0.5f);
    renderer.FillRect({0, 0, 4, 6}, Color{1, 0, 0, 1});
    ASSERT_TRUE(renderer.EndFrame(nullptr, nullptr));
  };
  frame();
  // Read after a finished frame, so the next frame has to raise the value for others to notice new
  // content.
  const std::uint64_t published = GraphicsDevice::SharedFrameValue();
  frame();
  EXPECT_GT(GraphicsDevice::SharedFrameValue(), published);
  const std::uint64_t uploads = renderer.GpuAtlasUploads();
  // The new DPI empties the atlas, which is why the next frame uploads it once more although its
  // drawing is the same as before.
  renderer.SetDpi(144);
  frame();
  EXPECT_EQ(renderer.GpuAtlasUploads(), uploads + 1) << "the emptied atlas goes up again";

  ASSERT_TRUE(renderer.BeginFrame());
  // Here the device goes while a frame is open. There is no fallback within the frame: EndFrame
  // reports failure, and what was recorded is not shown.
  ASSERT_TRUE(renderer.MarkGpuDeviceLost());
  EXPECT_FALSE(renderer.EndFrame(nullptr, nullptr)) << "not drawn";
  GraphicsDevice::SetGpuRendererActive(false);
}

TEST(RendererGpu, ASnapshotOfAnotherSizeIsNotHeld) {
  FakeRuntime fake;
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(8, 6, 96));
  // The snapshot is taken while the painter is still on Direct2D. It survives the move to the GPU
  // because the size stays 8 by 6.
  ASSERT_TRUE(renderer.CopySnapshot());
  ASSERT_TRUE(renderer.CreateOffscreenTarget());
  EXPECT_TRUE(renderer.HasSnapshot());
  renderer.Resize(8, 9);  // the GPU surface alone changes size
  EXPECT_FALSE(renderer.HasSnapshot());
}

TEST(RendererGpu, AFailedSetUpStaysOnDirect2DWithTheRecordSet) {
  FakeRuntime fake(gpu::testing::Software());  // a software adapter only: the renderer's runtime is refused
  // Cleared first, so that the true value read below can only come from the attempt to create the
  // target. The attempt sets the record even though it fails.
  GraphicsDevice::SetGpuRendererActive(false);
  Renderer renderer;
  ASSERT_TRUE(renderer.AttachOffscreen(4, 4, 96));
  EXPECT_FALSE(renderer.CreateOffscreenTarget());
  EXPECT_TRUE(GraphicsDevice::GpuRendererActive());
  EXPECT_FALSE(renderer.HasGpuRenderer());
  EXPECT_NE(renderer.Direct2DContext(), nullptr);
  ASSERT_TRUE(renderer.BeginFrame());
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
  // The painter never had a GPU renderer, so staying on Direct2D does not count as a recovery.
  EXPECT_EQ(renderer.GpuRecoveries(), 0u);
  GraphicsDevice::SetGpuRendererActive(false);
}

// One frame painted as a window that tracks damage paints it: the probe,
// then the drawing unless the probe found nothing changed.
FrameChange PaintProbed(Renderer& renderer, const Color& fill) {
  const Color clear{0, 0, 0, 1};
  if (!renderer.BeginFrame()) return FrameChange::Whole;
  // Drawing between the two probe calls serves the comparison with the presented frame. It must
  // match the real drawing below call for call, or the answer would describe a different picture
  // from the one shown.
  renderer.BeginDamageProbe(clear);
  renderer.FillRect({1, 1, 2, 2}, fill);
  const FrameChange change = renderer.EndDamageProbe().change;
  if (change == FrameChange::None) {
    // An unchanged frame is closed by this call in place of EndFrame, and nothing is presented.
    // The null recorder shows that the frame is really over.
    renderer.EndUnchangedFrame();
    EXPECT_EQ(renderer.CurrentRecorder(), nullptr);
    return change;
  }
  renderer.Clear(clear);
  renderer.FillRect({1, 1, 2, 2}, fill);
  EXPECT_TRUE(renderer.EndFrame(nullptr, nullptr));
  return change;
}

// A frame whose recording matches the presented one is not drawn, on either
// back end; a changed one is (whole on the GPU, its region on Direct2D).
TEST(RendererGpu, FramesThatRecordTheSameAreNotDrawn) {
  const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
  for (const bool gpu : {true, false}) {
    SCOPED_TRACE(gpu ? "GPU" : "Direct2D");
    FakeRuntime fake;
    Renderer renderer;
    ASSERT_TRUE(renderer.AttachOffscreen(8, 6, 96));
    if (gpu) {
      ASSERT_TRUE(renderer.CreateOffscreenTarget());
    }
    struct Step {
      Color fill;
      FrameChange change;
    };
    // The back ends differ only in how much of a changed frame they repaint. The first frame is
    // whole on both, as there is no presented frame to compare it with.
    const FrameChange changed = gpu ? FrameChange::Whole : FrameChange::Region;
    // More unchanged frames than the GPU renderer has recorders: each one's
    // recorder goes back to the pool.
    for (const Step& s : {Step{red, FrameChange::Whole}, Step{red, FrameChange::None}, Step{red, FrameChange::None},
                          Step{red, FrameChange::None}, Step{red, FrameChange::None}, Step{blue, changed},
                          Step{blue, FrameChange::None}}) {
      EXPECT_EQ(PaintProbed(renderer, s.fill), s.change);
    }
    if (gpu) {
      // Of the seven frames only the first red and the first blue one were presented. The five
      // unchanged ones count neither as presented nor as dropped.
      EXPECT_EQ(renderer.GpuFramesPresented(), 2u);
      EXPECT_EQ(renderer.GpuFramesDropped(), 0u);
      // With the presented frame forgotten there is nothing to compare with, so the same blue
      // drawing is painted whole again.
      renderer.ForgetPresentedFrame();
      EXPECT_EQ(PaintProbed(renderer, blue), FrameChange::Whole);
    }
  }
}

// An offscreen painter on a GPU target of the Fake runtime.
struct GpuImagePainter {
  // The order of the members matters. The runtime must exist before the painter attaches and must
  // outlive it, and the initialiser of ready uses the painter, so it comes last.
  FakeRuntime fake;
  Renderer renderer;
  bool ready = renderer.AttachOffscreen(8, 8, 96) && renderer.CreateOffscreenTarget();

  // Counts the texture uploads since the runtime was made, the atlas included. Callers therefore
  // take the count before and after a step and compare the difference.
  std::size_t Uploads() const {
    const auto stream = fake.system->Stream(d3d12::CommandListType::DIRECT);
    return static_cast<std::size_t>(std::count(stream.begin(), stream.end(), "copy buffer->texture"));
  }
  // The texture the image's draw records, or all bits when it records none.
  std::uint32_t DrawnTexture(ImageId id) {
    if (!renderer.BeginFrame()) return render::kInvalidTextureIndex;
    render::PrimitiveRecorder* recorder = renderer.CurrentRecorder();
    // The count before the draw tells a new record from an older one, so a refused draw is not
    // mistaken for success.
    const std::size_t before = recorder->ImageDraws().size();
    renderer.DrawImageRegion(id, {0, 0, 4, 4}, nullptr, 1.0f, ImageInterpolation::Automatic);
    const std::uint32_t texture =
        recorder->ImageDraws().size() > before ? recorder->ImageDraws().back().texture : render::kInvalidTextureIndex;
    // The texture index is copied out before this call, since the recorder is no longer available
    // once the frame has ended.
    renderer.EndFrame(nullptr, nullptr);
    return texture;
  }
  std::vector<std::uint8_t> TexturePixels(std::uint32_t index) const {
    std::vector<std::uint8_t> pixels;
    const render::GpuUiRenderer& gpu = *renderer.GpuRenderer();
    // EXPECT is used because ASSERT needs a function that returns void. The renderer is
    // dereferenced unchecked above, so callers must have seen ready first.
    EXPECT_TRUE(gpu.Runtime()->ReadbackTexture(gpu.TextureAt(index), pixels, 0));
    return pixels;
  }
};

TEST(RendererGpuImages, OpaqueImagesGoUpWithFullAlphaAndKeepTheirSlotWhenUpdated) {
  GpuImagePainter p;
  ASSERT_TRUE(p.ready);
  // The fourth byte of each pixel, 0 and 7, must be ignored for an opaque image. Were it used as
  // alpha, premultiplying would turn the 40 into about 1.
  const std::uint8_t first[8] = {10, 20, 30, 0, 40, 50, 60, 7};
  const ImageId id = p.renderer.CreateImage(first, 2, 1, ImageAlpha::Opaque);
  ASSERT_NE(id, 0);
  const std::uint32_t index = p.DrawnTexture(id);
  ASSERT_NE(index, render::kInvalidTextureIndex);
  EXPECT_EQ(p.TexturePixels(index), (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 255}));
  const std::uint8_t second[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  // Taken after DrawnTexture, whose frame has already uploaded the atlas, so the one upload
  // counted below is the image's own. It happens inside UpdateImage, without a frame.
  const std::size_t before = p.Uploads();
  p.renderer.UpdateImage(id, second, 2, 1);
  EXPECT_EQ(p.Uploads() - before, 1u);
  EXPECT_EQ(p.DrawnTexture(id), index) << "the update keeps the image's alpha mode and slot";
  EXPECT_EQ(p.TexturePixels(index), (std::vector<std::uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
}

TEST(RendererGpuImages, WideImagesIgnoreFourByteUpdates) {
  GpuImagePainter p;
  ASSERT_TRUE(p.ready);
  // Two pixels of four half floats each, where 0x3C00 is 1.0. A pixel takes 8 bytes, so the 4-byte
  // pixels passed to UpdateImage do not fit this image.
  const std::uint16_t halves[8] = {0x3C00, 0, 0, 0x3C00, 0, 0x3C00, 0, 0x3C00};
  const ImageId id = p.renderer.CreateImageHalfFloat(halves, 2, 1);
  ASSERT_NE(id, 0);
  const std::uint8_t bytes[8] = {};
  const std::size_t before = p.Uploads();
  p.renderer.UpdateImage(id, bytes, 2, 1);
  EXPECT_EQ(p.Uploads(), before);
  ASSERT_TRUE(p.renderer.BeginFrame());
  p.renderer.DrawImageRegion(id, {0, 0, 4, 4}, nullptr, 1.0f, ImageInterpolation::Automatic);
  ASSERT_EQ(p.renderer.CurrentRecorder()->ImageDraws().size(), 1u);
  EXPECT_EQ(p.renderer.CurrentRecorder()->ImageDraws()[0].extended_range, 1) << "sampled as half floats";
  p.renderer.EndFrame(nullptr, nullptr);
}

TEST(RendererGpuImages, Rgb16PixelsGoUpAsHalfFloatsOfTheFullScaleWithAlphaOne) {
  GpuImagePainter p;
  ASSERT_TRUE(p.ready);
  // 2049 / 65536 lies halfway between two halves (even: 0x2800); over the
  // full scale 65535 it lies just above (0x2801).
  const std::uint16_t rgb[3] = {65535, 0, 2049};
  const ImageId id = p.renderer.CreateImageFromRgb16(rgb, 1, 1);
  ASSERT_NE(id, 0);
  const std::uint32_t index = p.DrawnTexture(id);
  ASSERT_NE(index, render::kInvalidTextureIndex);
  const std::vector<std::uint8_t> bytes = p.TexturePixels(index);
  ASSERT_EQ(bytes.size(), 8u) << "one 8-byte pixel";
  std::uint16_t halves[4];
  // Copied rather than cast, so the bytes are read as 16-bit values without breaking the aliasing
  // rules.
  std::memcpy(halves, bytes.data(), sizeof halves);
  // Only the third channel can reveal a wrong divisor: 65535 / 65536 would round to 0x3C00 as
  // well, and 0 stays 0 either way.
  EXPECT_EQ(std::vector<std::uint16_t>(halves, halves + 4), (std::vector<std::uint16_t>{0x3C00, 0, 0x2801, 0x3C00}));
}

TEST(RendererGpuImages, DestroyedAndFailedImagesHoldNoTextureAndNoRecord) {
  GpuImagePainter p;
  ASSERT_TRUE(p.ready);
  const std::uint8_t pixels[4] = {1, 2, 3, 255};
  // The renderer may hold textures of its own, so the checks compare with this starting count
  // instead of with fixed numbers.
  const std::uint32_t live = p.renderer.GpuRenderer()->LiveTextureCount();
  const ImageId id = p.renderer.CreateImage(pixels, 1, 1, ImageAlpha::Opaque);
  ASSERT_NE(id, 0);
  EXPECT_EQ(p.renderer.GpuRenderer()->LiveTextureCount(), live + 1);
  p.renderer.DestroyImage(id);
  EXPECT_EQ(p.renderer.GpuRenderer()->LiveTextureCount(), live);
  // No frame follows the loss, so the painter has not fallen back yet and the creation below meets
  // the lost device.
  ASSERT_TRUE(p.renderer.MarkGpuDeviceLost());
  EXPECT_EQ(p.renderer.CreateImage(pixels, 1, 1, ImageAlpha::Opaque), 0);
  EXPECT_EQ(p.renderer.ImagePixelSize(id + 1).width, 0) << "the failed creation took an id and left no record";
}

TEST(RendererGpuImages, ResourceImagesGoUpPremultipliedAndDrawAtTheirOpacity) {
  constexpr std::int32_t kResource = 4714;
  // The bytes are blue, green, red, alpha, with the colour not yet multiplied by the alpha.
  const std::uint8_t straight[4] = {0, 0, 255, 128};  // red at half alpha
  std::vector<std::uint8_t> png;
  ASSERT_TRUE(EncodeImage({.pixels = straight, .width = 1, .height = 1, .stride = 4}, &png));
  ASSERT_TRUE(win32::RegisterResource(win32::RT_RCDATA, kResource, png.data(), png.size()));
  GpuImagePainter p;
  ASSERT_TRUE(p.ready);
  ASSERT_TRUE(p.renderer.BeginFrame());
  render::PrimitiveRecorder* recorder = p.renderer.CurrentRecorder();
  p.renderer.DrawImage(kResource, {0, 0, 4, 4}, 0.25f);
  ASSERT_EQ(recorder->ImageDraws().size(), 1u);
  const std::uint32_t index = recorder->ImageDraws()[0].texture;
  // The opacity belongs to the record and not to the texture. Comparing floats with == is sound
  // here because 0.25 has an exact binary form.
  const auto images = std::count_if(recorder->Records().begin(), recorder->Records().end(), [](const auto& r) {
    return r.kind == render::PrimitiveKind::Image && r.param == 0.25f;
  });
  EXPECT_EQ(images, 1) << "at the opacity given";
  p.renderer.EndFrame(nullptr, nullptr);
  const std::vector<std::uint8_t> pixels = p.TexturePixels(index);
  ASSERT_EQ(pixels.size(), 4u);
  EXPECT_EQ(pixels[3], 128) << "premultiplied: the alpha stays";
  // Red is 255 * 128 / 255 = 128 once premultiplied, where straight pixels would still show 255.
  // The draw's opacity of 0.25 leaves no trace in the texture.
  EXPECT_NEAR(pixels[2], 128, 1);
}

TEST(RendererGpuImages, BitmapViewsUploadOncePerVersionAndMissingImagesCountAsUnsupported) {
  GpuImagePainter p;
  ASSERT_TRUE(p.ready);
  const std::uint8_t pixels[16] = {};
  // The key names the bitmap from frame to frame, and the version says whether its pixels are new.
  BitmapView view{.pixels = pixels, .width = 2, .height = 2, .version = 1, .key = 77};
  struct Step {
    std::uint64_t version;
    std::size_t uploads;
  };
  ASSERT_TRUE(p.renderer.BeginFrame());
  ASSERT_TRUE(p.renderer.EndFrame(nullptr, nullptr));  // the atlas upload is out of the way
  std::uint32_t index = render::kInvalidTextureIndex;
  // Each step draws the view twice in one frame. Version 1 goes up once for both draws, its second
  // frame uploads nothing, and version 2 goes up once into the slot already in use.
  for (const Step s : {Step{1, 1}, Step{1, 0}, Step{2, 1}}) {
    SCOPED_TRACE(s.version);
    view.version = s.version;
    const std::size_t before = p.Uploads();
    ASSERT_TRUE(p.renderer.BeginFrame());
    p.renderer.DrawBitmap(view, {0, 0, 2, 2});
    p.renderer.DrawBitmap(view, {4, 4, 2, 2});
    const auto& draws = p.renderer.CurrentRecorder()->ImageDraws();
    ASSERT_EQ(draws.size(), 2u);
    if (index == render::kInvalidTextureIndex) index = draws[0].texture;
    EXPECT_EQ(draws[0].texture, index);
    EXPECT_EQ(draws[1].texture, index);
    ASSERT_TRUE(p.renderer.EndFrame(nullptr, nullptr));
    EXPECT_EQ(p.Uploads() - before, s.uploads);
  }
  // No image has this id. The draw leaves no record and is counted once as unsupported, while the
  // draws before it added nothing to that count.
  EXPECT_EQ(p.DrawnTexture(12345), render::kInvalidTextureIndex);
  EXPECT_EQ(p.renderer.GpuCommandsUnsupported(), 1u);
}

TEST(RendererGpuImages, ASpectrogramGoesUpAgainForANewVersion) {
  GpuImagePainter p;
  ASSERT_TRUE(p.ready);
  ASSERT_TRUE(p.renderer.BeginFrame());
  ASSERT_TRUE(p.renderer.EndFrame(nullptr, nullptr));  // the atlas upload is out of the way
  const float quiet[] = {0, 0}, loud[] = {1, 1};
  std::uint32_t index = render::kInvalidTextureIndex;
  for (const float* values : {quiet, loud}) {
    // The loop variable points at one of the two arrays, so comparing addresses tells which pass
    // this is. The key stays 42, and the version alone marks the data as new.
    const std::uint64_t version = values == quiet ? 1 : 2;
    SCOPED_TRACE(version);
    const std::size_t before = p.Uploads();
    ASSERT_TRUE(p.renderer.BeginFrame());
    p.renderer.DrawSpectrogram({0, 0, 4, 4}, values, 2, 1, version, 42);
    const auto& draws = p.renderer.CurrentRecorder()->ImageDraws();
    ASSERT_EQ(draws.size(), 1u);
    // Overwritten on each pass, so the read-back at the end looks at the texture drawn for version
    // 2.
    index = draws[0].texture;
    ASSERT_TRUE(p.renderer.EndFrame(nullptr, nullptr));
    EXPECT_EQ(p.Uploads() - before, 1u);
  }
  // Two values make two 4-byte pixels. Both loud values are 1, so each pixel must be the colour
  // map's entry for 1; pixels left from the quiet version would come from its entry for 0.
  std::vector<std::uint8_t> expected(8);
  const std::uint32_t top = SpectrogramColorMap(1);
  std::memcpy(expected.data(), &top, 4);
  std::memcpy(expected.data() + 4, &top, 4);
  EXPECT_EQ(p.TexturePixels(index), expected);
}

}  // namespace
}  // namespace vx::ui
