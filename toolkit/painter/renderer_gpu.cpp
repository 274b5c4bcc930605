// The painter's GPU back end: binding a window or an offscreen target to a
// GPU UI renderer, the one-way fallback to Direct2D, GPU frames with their
// captures, and the renderer's figures.
#include <vector>

#include "base/utf.h"
#include "toolkit/foundation/theme/theme.h"
#include "toolkit/gpu/device/graphics_device.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/gpu/text/glyph_atlas.h"
#include "toolkit/painter/font_families.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/image_codec.h"
#include "toolkit/painter/picture_resources.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {

// Expects a renderer that is already initialised. Textures noted for a previous renderer are
// forgotten before it is replaced, and the new device handle is shared once the renderer is in
// place.
void Renderer::InstallGpuRenderer(std::unique_ptr<render::GpuUiRenderer> renderer) {
  ForgetGpuExternalTextures();
  gpu_renderer_ = std::move(renderer);
  // Text on the GPU names its fonts as the painter's own text does.
  gpu_renderer_->Atlas().SetFontFamilySource(&FontFamilyName);
  GraphicsDevice::SetSharedDeviceHandle(gpu_renderer_->SharedDeviceHandle());
}

// While a GPU renderer draws, the Direct2D context waits in its parked slot,
// so that no drawing call reaches it; a fallback takes it back.
void Renderer::ParkContext() {
  Direct2DObjects& d = *d2d_;
  // Without this check a second call would overwrite the parked context with an empty one, and a
  // fallback would have nothing to take back.
  if (!d.context) return;
  d.parked_context = std::move(d.context);
  // The sprite batch is dropped with the context in use; FallBackToDirect2D creates another when
  // it restores the context.
  d.sprite_batch.reset();
}

bool Renderer::AttachGpuWindow() {
  // The record stays even when the set-up below fails.
  GraphicsDevice::SetGpuRendererActive(true);
  std::unique_ptr<render::GpuUiRenderer> renderer = render::GpuUiRenderer::Create();
  // The renderer stays local until its set-up succeeds. On failure it is destroyed here, and the
  // Direct2D context, not yet parked, remains usable.
  if (!renderer->InitializeForWindow(window_, static_cast<std::int32_t>(pixel_width_),
                                     static_cast<std::int32_t>(pixel_height_))) {
    return false;
  }
  InstallGpuRenderer(std::move(renderer));
  ParkContext();
  return true;
}

// Gives an offscreen painter its GPU renderer. A repeated call succeeds at once; a painter that is
// not offscreen, or has a zero side, is refused. After a failed set-up the Direct2D context has
// not been parked.
bool Renderer::CreateOffscreenTarget() {
  if (gpu_renderer_) return true;
  if (!offscreen_ || pixel_width_ == 0 || pixel_height_ == 0) return false;
  GraphicsDevice::SetGpuRendererActive(true);
  std::unique_ptr<render::GpuUiRenderer> renderer = render::GpuUiRenderer::Create();
  if (!renderer->InitializeOffscreen(static_cast<std::int32_t>(pixel_width_),
                                     static_cast<std::int32_t>(pixel_height_))) {
    return false;
  }
  InstallGpuRenderer(std::move(renderer));
  // The Direct2D objects stay for a fallback, but nothing draws on them now.
  ParkContext();
  return true;
}

// Replaces an unusable GPU renderer with the parked Direct2D context. It returns true at once when
// there is nothing to replace, and otherwise reports whether Direct2D is ready to draw.
bool Renderer::FallBackToDirect2D() {
  if (!gpu_renderer_ || gpu_renderer_->IsUsable()) return true;
  // Withdrawn before the renderer that supplied it is destroyed. The recorder pointers are cleared
  // for the same reason, as the recorder comes from the renderer.
  GraphicsDevice::SetSharedDeviceHandle(nullptr);
  frame_recorder_ = nullptr;
  current_recorder_ = nullptr;
  ForgetGpuExternalTextures();
  gpu_renderer_.reset();
  // Counted as soon as the renderer is gone, even if restoring Direct2D fails below.
  ++gpu_recoveries_;
  Direct2DObjects& d = *d2d_;
  if (!d.context && d.parked_context) {
    d.context = std::move(d.parked_context);
    CreateSpriteBatch();
  }
  if (!d.context) return false;
  if (offscreen_) {
    // The kept bitmap serves unless a resize left it at another size.
    const bool fits = d.target && d.target->GetPixelSize().width == pixel_width_ &&
                      d.target->GetPixelSize().height == pixel_height_;
    // A parked bitmap of the right size is reused; after a resize a new one has to be made before
    // it can be set as the target.
    if (!fits && !CreateOffscreenBitmapTarget()) return false;
    d.context->SetTarget(d.target);
    ApplyContextSettings();
  } else {
    CreateWindowTarget();
  }
  return IsReady();
}

// Only marks the renderer; the switch itself is left to the next BeginFrame, which asks IsUsable
// before drawing. False means there was no GPU renderer to mark.
bool Renderer::MarkGpuDeviceLost() {
  if (!gpu_renderer_) return false;
  gpu_renderer_->MarkDeviceLost();
  return true;
}

bool Renderer::BeginGpuFrame() {
  // IsFrameReady yields the recorder for this frame, or null when none can start now. On null the
  // frame is neither counted nor begun. No shared-device lock is taken on this path.
  frame_recorder_ = gpu_renderer_->IsFrameReady();
  current_recorder_ = frame_recorder_;
  if (frame_recorder_ == nullptr) return false;
  ++frames_begun_;
  ResetStacks();
  return true;
}

// Renders the recorded commands and, if asked, delivers the captured pixels. Both recorder
// pointers are cleared first, so painting after the frame end cannot add to a recorder being
// rendered.
bool Renderer::EndGpuFrame(const wchar_t* png_path, FrameCapture* capture) {
  render::PrimitiveRecorder* recorder = frame_recorder_;
  frame_recorder_ = nullptr;
  current_recorder_ = nullptr;
  if (recorder == nullptr) {
    SettleDamageProbe(false);
    return false;
  }
  const bool asked = png_path != nullptr || capture != nullptr;
  // The request has to come before RenderFrame, so that the frame about to be rendered is the one
  // captured.
  if (asked) gpu_renderer_->RequestCapture();
  const Color& background = CurrentTheme().WindowBackground;
  const float clear[4] = {background.r, background.g, background.b, background.a};
  const bool drawn =
      gpu_renderer_->RenderFrame(recorder, clear, dpi_scale_, static_cast<std::uint32_t>(sync_interval_));
  GraphicsDevice::AdvanceSharedFrameValue(gpu_renderer_->SharedFenceValue());
  // Settled by the drawing alone, so a capture that fails below does not invalidate the basis for
  // the next comparison.
  SettleDamageProbe(drawn);
  if (!asked) return drawn;
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  if (!drawn || !gpu_renderer_->TakeCapture(pixels, width, height)) return false;
  if (png_path == nullptr) return FillCapture(capture, std::move(pixels), width, height);
  // The PNG still needs the pixels, so the capture gets a copy. Its own validity does not affect
  // the result here, which is that of the PNG.
  if (capture != nullptr) FillCapture(capture, std::vector<std::uint8_t>(pixels), width, height);
  if (pixels.empty() || width == 0 || height == 0) return false;
  return SavePngFile(vx::PathFromUtf16(png_path), pixels.data(), static_cast<int>(width),
                     static_cast<int>(height), PixelAlpha::Straight);
}

// Needs a GPU renderer, which SaveFrameToPng has checked. A failed read-back gives E_FAIL, while
// one that succeeds with no pixels gives E_INVALIDARG.
FrameResult Renderer::SaveGpuFrameToPng(const wchar_t* path) {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  if (!gpu_renderer_->ReadbackFrame(pixels, width, height)) return d2d::E_FAIL;
  if (pixels.empty() || width == 0 || height == 0) return d2d::E_INVALIDARG;
  return SavePngFile(vx::PathFromUtf16(path), pixels.data(), static_cast<int>(width), static_cast<int>(height),
                     PixelAlpha::Straight)
             ? d2d::S_OK
             : d2d::E_FAIL;
}

// Uploads an image under its key and version and returns the texture index. Pixels that are not
// premultiplied are treated as opaque.
std::uint32_t Renderer::UploadGpuImage(std::uint64_t key, const std::uint8_t* pixels, std::int32_t width,
                                       std::int32_t height, std::uint64_t version, bool premultiplied) {
  const std::uint8_t premultiplied_flag = premultiplied ? 1 : 0;
  // The opaque copy below is spared when it has no use: premultiplied pixels keep their alpha, and
  // a texture already held at this version and size needs no prepared pixels.
  if (premultiplied || gpu_renderer_->HoldsTexture(key, version, width, height, premultiplied_flag, 0)) {
    return gpu_renderer_->CreateImageTexture(key, pixels, width, height, version, premultiplied_flag, 0);
  }
  // Direct2D draws opaque pixels with their alpha bytes ignored; the GPU
  // samples them, so they go up with alpha 255.
  const std::size_t bytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
  std::vector<std::uint8_t> opaque(pixels, pixels + bytes);
  // Alpha is the fourth byte of each pixel, at offsets 3, 7, 11 and so on. The caller's pixels
  // stay unchanged, as only the copy is written.
  for (std::size_t i = 3; i < bytes; i += 4) opaque[i] = 255;
  return gpu_renderer_->CreateImageTexture(key, opaque.data(), width, height, version, premultiplied_flag, 0);
}

// Registers an image and makes its texture at once, as version 1. A return of 0 means failure, and
// no record is left behind.
ImageId Renderer::CreateGpuImage(const std::uint8_t* pixels, std::int32_t width, std::int32_t height, bool wide,
                                 bool premultiplied) {
  PictureResources& p = Pictures();
  // The id is issued before the texture is made: a failure consumes it.
  const ImageId id = p.next_id++;
  // The record must keep its address for as long as the image lives, because that address is the
  // key under which its texture is found.
  ImageRecord& record = p.images[id];
  record.width = width;
  record.height = height;
  record.wide = wide;
  record.premultiplied = premultiplied;
  // The record's address is its texture key, unique among live images.
  const auto key = reinterpret_cast<std::uintptr_t>(&record);
  // Wide pixels go up as they are, without the opaque copy, which steps through four-byte pixels.
  // The closing 1 marks the upload as wide, where UploadGpuImage passes 0.
  record.texture_index = wide ? gpu_renderer_->CreateImageTexture(key, pixels, width, height, 1, 0, 1)
                              : UploadGpuImage(key, pixels, width, height, 1, premultiplied);
  if (record.texture_index == render::kInvalidTextureIndex) {
    p.images.erase(id);
    return 0;
  }
  return id;
}

// The figures live in the GPU renderer: without one they read 0, and after a fallback the earlier
// values are gone with it.
double Renderer::GpuSubmitP50Ms() const { return gpu_renderer_ ? gpu_renderer_->Statistics().percentile50 : 0; }
double Renderer::GpuSubmitP99Ms() const { return gpu_renderer_ ? gpu_renderer_->Statistics().percentile99 : 0; }
double Renderer::GpuBatchP99Ms() const { return gpu_renderer_ ? gpu_renderer_->BatchP99Ms().percentile99 : 0; }
double Renderer::GpuUploadP99Ms() const { return gpu_renderer_ ? gpu_renderer_->UploadP99Ms().percentile99 : 0; }
double Renderer::GpuPresentP99Ms() const { return gpu_renderer_ ? gpu_renderer_->PresentP99Ms().percentile99 : 0; }
std::uint64_t Renderer::GpuAtlasUploads() const { return gpu_renderer_ ? gpu_renderer_->AtlasUploads() : 0; }
std::uint64_t Renderer::GpuFramesPresented() const {
  return gpu_renderer_ ? gpu_renderer_->SurfaceFrameCount() : 0;
}
std::uint64_t Renderer::GpuFramesDropped() const { return gpu_renderer_ ? gpu_renderer_->FramesDropped() : 0; }
std::uint64_t Renderer::GpuFramesPacedOut() const { return gpu_renderer_ ? gpu_renderer_->FramesPacedOut() : 0; }
std::uint64_t Renderer::GpuFramesRefused() const { return gpu_renderer_ ? gpu_renderer_->FramesRefused() : 0; }
std::uint64_t Renderer::GpuCommandsDeferred() const {
  return gpu_renderer_ ? gpu_renderer_->CommandsDeferred() : 0;
}
std::uint64_t Renderer::GpuCommandsUnsupported() const {
  return gpu_renderer_ ? gpu_renderer_->CommandsUnsupported() : 0;
}
// Empty without a GPU renderer; otherwise the renderer's UTF-8 report converted to a wide string.
std::wstring Renderer::GpuDiagnosticsReport() const {
  return gpu_renderer_ ? vx::Utf8ToUtf16(gpu_renderer_->DiagnosticsReport()) : std::wstring();
}

}  // namespace vx::ui
