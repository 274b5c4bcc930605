// The painter's Direct2D back end: binding, device creation and release, the
// window and offscreen targets, resizing, the shared brush, clips and the
// Direct3D 11 hook.
#include <cassert>
#include <chrono>

#include "platform/win32/window.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/embedded_fonts.h"
#include "toolkit/painter/graphics_device_provider.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The window ignores alpha and is opaque; the offscreen target keeps premultiplied alpha, so its
// pixels can stay transparent.
constexpr d2d::PixelFormat kWindowFormat{d2d::DxgiFormat::B8G8R8A8_UNORM, d2d::AlphaMode::IGNORE};
constexpr d2d::PixelFormat kOffscreenFormat{d2d::DxgiFormat::B8G8R8A8_UNORM, d2d::AlphaMode::PREMULTIPLIED};

}  // namespace

// True means the device objects exist, not that a frame can be drawn: CreateWindowTarget returns
// nothing, and a missing swap chain or bitmap shows up in IsReady.
bool Renderer::AttachWindow(win32::HWND window, GpuUse gpu) {
  const Clock::time_point start = Clock::now();
  timings_ = {};
  ReleaseDeviceResources();
  window_ = window;
  offscreen_ = false;
  if (!CreateDeviceResources()) return false;
  win32::RECT client{};
  if (win32::GetClientRect(window, &client)) {
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    // An empty client area counts as one pixel, so the targets made from these sizes never get a
    // zero dimension.
    pixel_width_ = w > 0 ? static_cast<std::uint32_t>(w) : 1;
    pixel_height_ = h > 0 ? static_cast<std::uint32_t>(h) : 1;
  } else {
    pixel_width_ = pixel_height_ = 1;
  }
  if (gpu == GpuUse::Allow && UsesGpuRenderer() && AttachGpuWindow()) return true;
  // Binding with Direct2D: a GPU renderer of an earlier binding would draw
  // the same frames, so it goes.
  frame_recorder_ = nullptr;
  current_recorder_ = nullptr;
  // The entries hold texture indices of the renderer about to be destroyed, so they are dropped
  // with it.
  ForgetGpuExternalTextures();
  gpu_renderer_.reset();
  const Clock::time_point target_start = Clock::now();
  CreateWindowTarget();
  timings_.target_ms = MillisecondsSince(target_start);
  timings_.attach_ms = MillisecondsSince(start);
  return true;
}

bool Renderer::AttachOffscreen(std::uint32_t width, std::uint32_t height, float dpi) {
  ReleaseDeviceResources();
  window_ = nullptr;
  offscreen_ = true;
  pixel_width_ = width == 0 ? 1 : width;
  pixel_height_ = height == 0 ? 1 : height;
  // Stored before the target is made, because the offscreen bitmap and the context both take their
  // DPI from dpi_.
  StoreDpi(dpi);
  if (gpu_renderer_) gpu_renderer_->ClearGlyphAtlas();
  if (!CreateDeviceResources() || !CreateOffscreenBitmapTarget()) return false;
  if (gpu_renderer_) {
    // A GPU offscreen target of an earlier binding goes on drawing, at the
    // new size; the new Direct2D objects wait for a fallback.
    gpu_renderer_->Resize(static_cast<std::int32_t>(pixel_width_), static_cast<std::int32_t>(pixel_height_));
    ParkContext();
  }
  return true;
}

bool Renderer::IsReady() const {
  // While a GPU renderer exists it alone decides; the Direct2D objects may be parked and are not
  // looked at.
  if (gpu_renderer_) return gpu_renderer_->IsUsable();
  if (!d2d_->context) return false;
  // A window without its back-buffer bitmap cannot draw a frame, so it is not
  // ready: the window then binds again.
  if (offscreen_) return d2d_->target != nullptr;
  return d2d_->swap_chain != nullptr && d2d_->target != nullptr;
}

// Builds the chain in dependency order: factories, Direct3D 11 device and its context, DXGI
// device, Direct2D device, device context. A failure returns false and leaves what was already
// made in place until the next ReleaseDeviceResources. The two factories outlive that release, so
// on a rebind their steps are skipped and their timings are not written.
bool Renderer::CreateDeviceResources() {
  Direct2DObjects& d = *d2d_;
  Clock::time_point step = Clock::now();
  if (!d.factory) {
    if (d2d::FAILED(d2d::D2D1CreateFactory(d2d::FactoryType::SINGLE_THREADED, &d.factory)) || !d.factory) {
      return false;
    }
    timings_.d2d_factory_ms = MillisecondsSince(step);
  }
  step = Clock::now();
  if (!d.dwrite_factory) {
    if (dwrite::CreateFactory(dwrite::FactoryType::Shared, &d.dwrite_factory) < 0 || !d.dwrite_factory) {
      return false;
    }
    timings_.dwrite_factory_ms = MillisecondsSince(step);
  }
  // Only makes sure the built-in fonts' collection exists (built once per
  // process); text formats find it themselves.
  step = Clock::now();
  BuiltInFontCollection();
  timings_.font_collection_ms = MillisecondsSince(step);

  step = Clock::now();
  // A provider's device is used as it is, which lets textures made on it be drawn here without a
  // copy. Without one the painter makes its own device.
  std::shared_ptr<d3d11::Device> shared =
      device_provider_ != nullptr ? device_provider_->D3D11Device() : nullptr;
  if (shared) {
    d.d3d11_device = std::move(shared);
  } else {
    static constexpr d3d11::FeatureLevel kLevels[] = {d3d11::FeatureLevel::k11_1, d3d11::FeatureLevel::k11_0,
                                                      d3d11::FeatureLevel::k10_1, d3d11::FeatureLevel::k10_0};
    d.d3d11_device.reset();
    // Hardware is tried first, then WARP, the software rasterizer, so painting still works without
    // a usable graphics driver. Direct2D needs the BGRA flag on the device in both cases.
    if (d2d::FAILED(d3d11::D3D11CreateDevice(d3d11::DriverType::HARDWARE, d3d11::D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                             kLevels, 4, d3d11::D3D11_SDK_VERSION, &d.d3d11_device, nullptr,
                                             nullptr)) &&
        d2d::FAILED(d3d11::D3D11CreateDevice(d3d11::DriverType::WARP, d3d11::D3D11_CREATE_DEVICE_BGRA_SUPPORT,
                                             kLevels, 4, d3d11::D3D11_SDK_VERSION, &d.d3d11_device, nullptr,
                                             nullptr))) {
      return false;
    }
  }
  d.d3d11_device->GetImmediateContext(&d.d3d11_context);
  if (!d.d3d11_context) return false;
  // Counted up for each device obtained, the same shared one included. DrawWithDirect3D11 passes
  // the number on, so a callback can tell that objects it kept belong to an earlier binding.
  ++device_generation_;
  timings_.d3d11_device_ms = MillisecondsSince(step);

  step = Clock::now();
  if (d2d::FAILED(d.d3d11_device->QueryDxgiDevice(&d.dxgi_device)) || !d.dxgi_device) return false;
  // Lets one frame at most wait in the queue, which shortens the delay from drawing to display.
  d.dxgi_device->SetMaximumFrameLatency(1);
  if (d2d::FAILED(d.factory->CreateDevice(d.dxgi_device, &d.device)) || !d.device) return false;
  if (d2d::FAILED(d.device->CreateDeviceContext(d2d::DeviceContextOptions::NONE, &d.context)) || !d.context) {
    return false;
  }
  CreateSpriteBatch();
  timings_.d2d_device_ms = MillisecondsSince(step);
  return true;
}

// Optional objects: a failure here leaves null pointers and does not fail the binding, so users of
// SpriteBatch() and WhitePixel() must check for null.
void Renderer::CreateSpriteBatch() {
  Direct2DObjects& d = *d2d_;
  d.sprite_batch.reset();
  d.white_pixel.reset();
  if (d2d::SUCCEEDED(d.context->CreateSpriteBatch(&d.sprite_batch))) {
    static constexpr std::uint8_t kWhite[4] = {255, 255, 255, 255};
    if (d2d::FAILED(d.context->CreateBitmap({1, 1}, kWhite, 4, {.pixelFormat = kOffscreenFormat},
                                            &d.white_pixel))) {
      d.white_pixel.reset();
    }
  }
}

// Drops everything tied to the device but keeps the two factories. The target is unset on the
// context first, since the context holds its own reference to the bitmap. Caches of brushes,
// styles and bitmaps go too, because Direct2D resources cannot be used with another device. Safe
// to call when nothing was created, as AttachWindow does on a first binding.
void Renderer::ReleaseDeviceResources() {
  presented_known_ = false;
  UnlockDevice();
  Direct2DObjects& d = *d2d_;
  if (d.context) d.context->SetTarget(nullptr);
  d.sprite_batch.reset();
  d.white_pixel.reset();
  d.target.reset();
  d.snapshot.reset();
  d.snapshot_width = d.snapshot_height = 0;
  d.brush.reset();
  shape_resources_.reset();  // cached pattern, dash, gradient and effect objects
  ReleasePictureDeviceObjects();  // image bitmaps, picture caches, colour effects
  d.context.reset();
  d.parked_context.reset();
  d.swap_chain.reset();
  d.device.reset();
  d.dxgi_device.reset();
  d.d3d11_device.reset();
  d.d3d11_context.reset();
  d.render_target_view.reset();
  clip_depth_ = 0;
  ClearTextCaches();
}

// Needs a live context, which the callers check first. It lets go of the references to the back
// buffer held by the context, the bitmap and the Direct3D view; DXGI refuses to resize a swap
// chain while such references remain.
void Renderer::ReleaseTarget() {
  Direct2DObjects& d = *d2d_;
  d.context->SetTarget(nullptr);
  d.target.reset();
  d.snapshot.reset();
  d.snapshot_width = d.snapshot_height = 0;
  d.render_target_view.reset();
}

void Renderer::ApplyContextSettings() {
  d2d::DeviceContext& context = *d2d_->context;
  context.SetDpi(dpi_, dpi_);
  // ClearType is drawn as grayscale by the drawing layer.
  context.SetTextAntialiasMode(offscreen_ ? d2d::TextAntialiasMode::GRAYSCALE : d2d::TextAntialiasMode::CLEARTYPE);
  context.SetAntialiasMode(d2d::AntialiasMode::PER_PRIMITIVE);
  context.SetUnitMode(d2d::UnitMode::DIPS);
  // One brush serves solid colours: BrushFor recolours it for each use. It is made once per
  // context and survives target changes.
  if (!d2d_->brush) d2d_->context->CreateSolidColorBrush(d2d::ColorF{1, 1, 1, 1}, &d2d_->brush);
}

// Wraps buffer 0 of the swap chain as the context's target. On failure d.target stays null after
// ReleaseTarget, which makes IsReady false for a window.
bool Renderer::AttachBackBuffer() {
  Direct2DObjects& d = *d2d_;
  std::shared_ptr<d2d::DxgiSurface> surface;
  if (d2d::FAILED(d.swap_chain->GetBuffer(0, &surface)) || !surface) return false;
  std::shared_ptr<d2d::Bitmap> bitmap;
  // A back-buffer bitmap can be drawn to but not drawn from, hence CANNOT_DRAW beside TARGET.
  const d2d::BitmapProperties1 props{
      .pixelFormat = kWindowFormat,
      .bitmapOptions = d2d::BITMAP_OPTIONS_TARGET | d2d::BITMAP_OPTIONS_CANNOT_DRAW,
  };
  if (d2d::FAILED(d.context->CreateBitmapFromDxgiSurface(surface.get(), props, &bitmap)) || !bitmap) return false;
  d.target = std::move(bitmap);
  d.context->SetTarget(d.target);
  return true;
}

// Rebuilds the target for the current binding, window or offscreen, at the stored pixel size.
// Resize also comes here when the buffers cannot be resized, so the old swap chain is given up
// before another is made for the same window.
void Renderer::CreateWindowTarget() {
  presented_known_ = false;
  Direct2DObjects& d = *d2d_;
  if (!d.context) return;
  if (offscreen_) {
    CreateOffscreenBitmapTarget();
    return;
  }
  if (window_ == nullptr) return;
  ReleaseTarget();
  d.swap_chain.reset();
  std::shared_ptr<d2d::DxgiFactory> factory;
  if (d2d::FAILED(d.dxgi_device->GetParentFactory(&factory)) || !factory) return;
  d2d::SwapChainDesc1 desc{.width = pixel_width_, .height = pixel_height_, .scaling = d2d::Scaling::NONE};
  if (d2d::FAILED(factory->CreateSwapChainForHwnd(d.dxgi_device.get(), window_, desc, &d.swap_chain))) {
    // Scaling::NONE leaves the old picture unstretched while a window is being resized. Where the
    // system refuses it, STRETCH is tried before giving up.
    desc.scaling = d2d::Scaling::STRETCH;
    if (d2d::FAILED(factory->CreateSwapChainForHwnd(d.dxgi_device.get(), window_, desc, &d.swap_chain))) {
      d.swap_chain.reset();
      return;
    }
  }
  // Stops DXGI from switching to full screen on Alt+Enter; the key stays with the window's own
  // handling.
  factory->MakeWindowAssociation(window_, d2d::DXGI_MWA_NO_ALT_ENTER);
  if (!AttachBackBuffer()) return;
  ApplyContextSettings();
}

// Makes a new bitmap at the stored size and DPI, without initial pixels. The earlier contents are
// lost, so a resize must be followed by a full redraw.
bool Renderer::CreateOffscreenBitmapTarget() {
  Direct2DObjects& d = *d2d_;
  if (!d.context) return false;
  ReleaseTarget();
  const d2d::BitmapProperties1 props{
      .pixelFormat = kOffscreenFormat, .dpiX = dpi_, .dpiY = dpi_, .bitmapOptions = d2d::BITMAP_OPTIONS_TARGET};
  if (d2d::FAILED(d.context->CreateBitmap({pixel_width_, pixel_height_}, nullptr, 0, props, &d.target)) ||
      !d.target) {
    d.target.reset();
    return false;
  }
  d.context->SetTarget(d.target);
  ApplyContextSettings();
  return true;
}

void Renderer::Resize(std::uint32_t width, std::uint32_t height) {
  presented_known_ = false;
  pixel_width_ = width == 0 ? 1 : width;
  pixel_height_ = height == 0 ? 1 : height;
  if (gpu_renderer_) {
    gpu_renderer_->Resize(static_cast<std::int32_t>(pixel_width_), static_cast<std::int32_t>(pixel_height_));
    // The GPU renderer owns the visible target here, so the Direct2D objects keep their old size.
    return;
  }
  Direct2DObjects& d = *d2d_;
  if (!d.context) return;
  if (offscreen_) {
    CreateOffscreenBitmapTarget();
    return;
  }
  if (!d.swap_chain) return;
  ReleaseTarget();
  // Zero buffers and UNKNOWN mean that the buffer count and format stay as they are. If this
  // fails, the swap chain is made anew.
  if (d2d::FAILED(d.swap_chain->ResizeBuffers(0, pixel_width_, pixel_height_, d2d::DxgiFormat::UNKNOWN, 0))) {
    CreateWindowTarget();
    return;
  }
  AttachBackBuffer();
}

void Renderer::SetDpi(float dpi) {
  StoreDpi(dpi);
  if (d2d_->context) d2d_->context->SetDpi(dpi_, dpi_);
  // Cached text was laid out or rasterised for the old DPI, so both the text caches and the GPU
  // glyph atlas start again.
  ClearTextCaches();
  if (gpu_renderer_) gpu_renderer_->ClearGlyphAtlas();
}

void Renderer::StoreDpi(float dpi) {
  // Written so that NaN, 0 and negative values land on 96.
  dpi_ = dpi > 96.0f ? dpi : 96.0f;
  // Device pixels per DIP: 144 DPI gives 1.5, and the floor above keeps this at 1 or more.
  dpi_scale_ = dpi_ / 96.0f;
}

d2d::DeviceContext* Renderer::Direct2DContext() const { return d2d_->context.get(); }
d2d::SwapChain* Renderer::SwapChain() const { return d2d_->swap_chain.get(); }
d2d::DxgiDevice* Renderer::DxgiDevice() const { return d2d_->dxgi_device.get(); }
d2d::Bitmap* Renderer::TargetBitmap() const { return d2d_->target.get(); }
d2d::SpriteBatch* Renderer::SpriteBatch() const { return d2d_->sprite_batch.get(); }
d2d::Bitmap* Renderer::WhitePixel() const { return d2d_->white_pixel.get(); }

// Recolours and returns the one shared brush, so a second call changes the colour behind an
// earlier pointer: draw before asking again. The alpha is multiplied by the top of the opacity
// stack, so alpha 0.5 under opacity 0.5 gives 0.25.
d2d::SolidColorBrush* Renderer::BrushFor(const Color& color) {
  if (!d2d_->brush) return nullptr;
  const float opacity = opacities_.empty() ? 1.0f : opacities_.back();
  // Not clamped here: the drawing layer clamps the final alpha into 0..1.
  d2d_->brush->SetColor(d2d::ColorF{color.r, color.g, color.b, color.a * opacity});
  return d2d_->brush.get();
}

// Copies the top of the transform stack to the context; the stack must not be empty. Call it again
// after anything sets the context's transform directly.
void Renderer::ApplyTransform() {
  if (!d2d_->context) return;
  const Transform& t = transforms_.back();
  d2d_->context->SetTransform(d2d::Matrix3x2F{t.m11, t.m12, t.m21, t.m22, t.dx, t.dy});
}

// False on WARP, whose adapter carries the software flag, and also when there is no context or the
// adapter cannot be asked.
bool Renderer::UsesHardwareAdapter() const {
  if (!d2d_->context || !d2d_->d3d11_device) return false;
  d3d11::AdapterDesc1 desc;
  if (d2d::FAILED(d2d_->d3d11_device->GetAdapterDesc1(&desc))) return false;
  return (desc.flags & d3d11::DXGI_ADAPTER_FLAG_SOFTWARE) == 0;
}

VideoMemoryUsage Renderer::QueryVideoMemoryUsage() const {
  if (!d2d_->d3d11_device) return {};
  d3d11::VideoMemoryInfo info;
  if (d2d::FAILED(d2d_->d3d11_device->QueryVideoMemoryInfo(&info))) return {};
  return {.valid = true, .current_usage = info.current_usage, .budget = info.budget};
}

// Returns false in every case, so that a caller can count the command and report failure in one
// return statement.
bool Renderer::CountUnsupportedCommand() {
  if (current_recorder_ != nullptr) ++current_recorder_->unsupported_commands;
  return false;
}

// Runs the callback on the window's back buffer through Direct3D 11, between two flushes. Returns
// false when it could not run, otherwise what the callback returned. It works only for a window
// drawn by Direct2D, not offscreen.
bool Renderer::DrawWithDirect3D11(const std::function<bool(const Direct3D11DrawContext&)>& callback) {
  NoteUnrecordedDraw();
  if (!callback) return false;
  Direct2DObjects& d = *d2d_;
  if (offscreen_ || window_ == nullptr || !d.swap_chain || !d.context || !d.d3d11_device || !d.d3d11_context) {
    return CountUnsupportedCommand();
  }
  // The view is made on first use and kept for later frames. ReleaseTarget drops it, since it
  // refers to the back buffer.
  if (!d.render_target_view &&
      (d2d::FAILED(d.d3d11_device->CreateRenderTargetViewOfSwapChainBuffer(d.swap_chain.get(),
                                                                          &d.render_target_view)) ||
       !d.render_target_view)) {
    return CountUnsupportedCommand();
  }
  // Direct2D batches its commands. Without this flush, shapes drawn before the callback could land
  // on top of its output.
  if (d2d::FAILED(d.context->Flush())) return CountUnsupportedCommand();
  const bool drawn = callback({.device = d.d3d11_device.get(),
                               .context = d.d3d11_context.get(),
                               .view = d.render_target_view.get(),
                               .pixel_width = pixel_width_,
                               .pixel_height = pixel_height_,
                               .device_generation = device_generation_});
  // Submits the callback's commands before Direct2D goes on drawing to the same buffer.
  d.d3d11_context->Flush();
  return drawn;
}

// Evens out clips that were pushed but not popped, since Direct2D fails a draw that ends with
// clips still open. Three left over give three pops and one count in clip_imbalance_.
void Renderer::PopLeftOverClips() {
  if (clip_depth_ == 0) return;
  ++clip_imbalance_;  // once, whatever the depth
  while (clip_depth_ > 0) {
    if (d2d_->context) d2d_->context->PopAxisAlignedClip();
    --clip_depth_;
  }
}

}  // namespace vx::ui
