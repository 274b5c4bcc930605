// The painter's Direct2D frames: the shared-device lock with its back-off,
// the frame end on offscreen and window targets, read-back, PNG and raw
// captures, snapshots and the near-full-surface audit.
#include <cassert>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include <unistd.h>

#include "base/utf.h"
#include "toolkit/gpu/recorder/primitive_recorder.h"
#include "toolkit/gpu/renderer/gpu_ui_renderer.h"
#include "toolkit/painter/backend_choice.h"
#include "toolkit/painter/direct2d_objects.h"
#include "toolkit/painter/graphics_device_provider.h"
#include "toolkit/painter/image_codec.h"
#include "toolkit/painter/renderer.h"

namespace vx::ui {
namespace {

using Clock = std::chrono::steady_clock;

// After a slow or failed timed lock, this many frames (counting down) take
// the lock only by trying; timed locks resume below 2.
constexpr std::int32_t kTryLockBackOff = 8;

// An HRESULT from an errno value, as the system's error codes are wrapped.
FrameResult ResultFromErrno(int error) {
  // The mask keeps the error number in the low 16 bits, clear of the failure prefix: errno 5
  // becomes 0x80070005 and errno 28 becomes 0x8007001C.
  return static_cast<FrameResult>(0x80070000u | (static_cast<std::uint32_t>(error) & 0xFFFFu));
}

// Writes all bytes, retrying on interruption. 0, or the failure's result (a
// write of 0 bytes counts as a failure).
FrameResult WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  // A write may take only part of the bytes, so the loop moves on by what was taken and asks again
  // for the rest. A size of 0 succeeds without touching the descriptor.
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    // A write of 0 bytes does not set errno, so EIO stands in for a stale value.
    if (written <= 0) return ResultFromErrno(written < 0 ? errno : EIO);
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return d2d::S_OK;
}

// A CPU-readable copy of the target, mapped for reading.
struct MappedCopy {
  std::shared_ptr<d2d::Bitmap> bitmap;
  d2d::MappedRect mapped;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  // MapTargetCopy stores the mapping only after Map has succeeded, so a bitmap that was created
  // but not mapped is released without Unmap. The bits are readable only while this object lives.
  ~MappedCopy() {
    if (bitmap && mapped.bits != nullptr) bitmap->Unmap();
  }
};

// The target is not mapped directly: its pixels are copied to a second bitmap of the same size and
// format that the CPU may read. Direct2D accepts CPU_READ only together with CANNOT_DRAW. On
// success the copy owns both the bitmap and its mapping.
FrameResult MapTargetCopy(d2d::DeviceContext& context, d2d::Bitmap& target, MappedCopy* copy) {
  const d2d::SizeU size = target.GetPixelSize();
  if (size.width == 0 || size.height == 0) return d2d::E_FAIL;
  const d2d::BitmapProperties1 props{
      .pixelFormat = target.GetPixelFormat(),
      .bitmapOptions = d2d::BITMAP_OPTIONS_CPU_READ | d2d::BITMAP_OPTIONS_CANNOT_DRAW,
  };
  FrameResult hr = context.CreateBitmap(size, nullptr, 0, props, &copy->bitmap);
  if (d2d::FAILED(hr)) return hr;
  if (!copy->bitmap) return d2d::E_FAIL;
  const d2d::Point2U origin{};
  if (hr = copy->bitmap->CopyFromBitmap(&origin, &target, nullptr); d2d::FAILED(hr)) return hr;
  d2d::MappedRect mapped;
  if (hr = copy->bitmap->Map(d2d::MAP_OPTIONS_READ, &mapped); d2d::FAILED(hr)) return hr;
  // The mapping and the size are filled in last, so after a failure the width and height are still
  // 0.
  copy->mapped = mapped;
  copy->width = size.width;
  copy->height = size.height;
  return d2d::S_OK;
}

}  // namespace

std::uint32_t DrawCounters::Total() const {
  // Unsigned 32-bit sums wrap, as intended.
  return rects + patterns + rounded_rects + lines + dashed_lines + circles + polygons + text + images + icons +
         clips + transforms;
}

// The flag makes this harmless to repeat: a second call, or a call after a frame that took no
// lock, does nothing. Without a provider LockDevice leaves the flag unset, so there is nothing to
// give back.
void Renderer::UnlockDevice() {
  if (!device_lock_held_) return;
  device_lock_held_ = false;
  if (device_provider_ != nullptr) device_provider_->Unlock();
}

// Takes the shared device for one frame; false means the frame must not be drawn. It waits up to
// lock_timeout_ while locks come quickly and only tries during the back-off, so a busy device does
// not stall one frame after another. A timeout of 0 or less means trying only.
bool Renderer::LockDevice() {
  if (device_provider_ == nullptr || device_lock_held_) return true;
  if (try_lock_frames_ < 2 && lock_timeout_ > 0) {
    const Clock::time_point start = Clock::now();
    const bool locked = device_provider_->Lock(lock_timeout_);
    const auto elapsed_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    const std::uint64_t wait_us = elapsed_ns > 0 ? static_cast<std::uint64_t>(elapsed_ns) / 1000 : 0;
    ++lock_attempts_;
    lock_wait_micros_ += wait_us;
    // A lock counts as quick when four times the wait, in microseconds, is under the timeout: with
    // lock_timeout_ at 2000, a wait of 499 is quick and one of 500 is slow.
    if (locked && wait_us * 4 < static_cast<std::uint64_t>(lock_timeout_)) {
      if (try_lock_frames_ > 0) --try_lock_frames_;
      device_lock_held_ = true;
      return true;
    }
    // From 8, seven successful tries bring the count to 1 and the next frame may wait again. A
    // failed try leaves the count alone, so a device that stays busy prolongs the back-off.
    try_lock_frames_ = kTryLockBackOff;
    if (!locked) {
      ++device_busy_frames_;
      return false;
    }
    // Slow but obtained: this frame is drawn as usual, and only the following ones pay with the
    // back-off.
    device_lock_held_ = true;
    return true;
  }
  if (!device_provider_->TryLock()) {
    ++device_busy_frames_;
    return false;
  }
  if (try_lock_frames_ > 0) --try_lock_frames_;
  device_lock_held_ = true;
  return true;
}

// An unusable GPU renderer is given up first, so the same call can go on with a Direct2D frame. On
// false nothing was begun and no device lock is held by this frame; on true a Direct2D frame holds
// the lock until its end.
bool Renderer::BeginFrame() {
  if (gpu_renderer_ && !gpu_renderer_->IsUsable() && !FallBackToDirect2D()) return false;
  if (gpu_renderer_) return BeginGpuFrame();
  d2d::DeviceContext* context = d2d_->context.get();
  // Checked before the lock is taken, so this exit has nothing to release.
  if (context == nullptr) return false;
  if (!LockDevice()) return false;
  ++frames_begun_;
  context->BeginDraw();
  PopLeftOverClips();
  ResetStacks();
  context->SetTransform(d2d::Matrix3x2F::Identity());
  return true;
}

// Direct2D limits Clear to the current axis-aligned clip, so a frame clipped to its damage clears
// only that region. While a GPU renderer draws, the context is parked and this does nothing;
// EndGpuFrame hands over its own clear colour.
void Renderer::Clear(const Color& color) {
  if (d2d_->context) d2d_->context->Clear(d2d::ColorF{color.r, color.g, color.b, color.a});
}

bool Renderer::TargetIsPremultiplied() const {
  return d2d_->target && d2d_->target->GetPixelFormat().alphaMode == d2d::AlphaMode::PREMULTIPLIED;
}

// Takes over the pixels and judges whether they suffice for the size at four bytes each; a larger
// buffer passes too. The product is taken in 64 bits, since 65536 by 16384 pixels need 2^32 bytes,
// which would wrap to 0 in 32. The capture must not be null.
bool Renderer::FillCapture(FrameCapture* capture, std::vector<std::uint8_t>&& pixels, std::uint32_t width,
                           std::uint32_t height) const {
  capture->pixels = std::move(pixels);
  capture->width = width;
  capture->height = height;
  capture->premultiplied = TargetIsPremultiplied();
  capture->valid = width != 0 && height != 0 &&
                   capture->pixels.size() >= std::uint64_t(width) * std::uint64_t(height) * 4;
  return capture->valid;
}

bool Renderer::EndFrame(const wchar_t* png_path, FrameCapture* capture) {
  if (gpu_renderer_) return EndGpuFrame(png_path, capture);
  Direct2DObjects& d = *d2d_;
  if (d.context && offscreen_ && d.target) return EndOffscreenFrame(png_path, capture);
  if (d.context && !offscreen_ && d.swap_chain) return EndWindowFrame(png_path, capture);
  // No usable target for either kind of frame: the lock from BeginFrame must still go back, or
  // other users of the device would wait on it.
  UnlockDevice();
  return false;
}

// Ends a frame whose result stays in the target bitmap. Read-back and PNG both happen before the
// device is unlocked, and either one failing makes the frame end fail.
bool Renderer::EndOffscreenFrame(const wchar_t* png_path, FrameCapture* capture) {
  PopLeftOverClips();
  // The frame clip was pushed by EndDamageProbe before the real painting, so it lies under the
  // painting's clips and comes off after them. Direct2D fails EndDraw when pushes and pops do not
  // match.
  if (frame_clipped_) d2d_->context->PopAxisAlignedClip();
  const FrameResult end = d2d_->context->EndDraw();
  bool captured = true;
  if (d2d::SUCCEEDED(end)) {
    if (capture != nullptr) {
      std::vector<std::uint8_t> pixels;
      std::uint32_t width = 0, height = 0;
      // A capture that could not be read is a failed frame end, not success.
      captured = ReadbackPixels(&pixels, &width, &height) && FillCapture(capture, std::move(pixels), width, height);
    }
    if (png_path != nullptr && d2d::FAILED(SaveFrameToPng(png_path))) captured = false;
  }
  // Only the drawing counts here: if just the capture failed, the target still holds this frame
  // and the next one may be compared with it.
  SettleDamageProbe(d2d::SUCCEEDED(end));
  UnlockDevice();
  if (end == d2d::D2DERR_RECREATE_TARGET) {
    CreateWindowTarget();
    return false;
  }
  return d2d::SUCCEEDED(end) && captured;
}

// The steps are ordered around the lock: EndDraw and the read-back run under it, Present and the
// PNG file after it. The read-back must also precede Present, while the back buffer still holds
// this frame. A failed read-back does not stop the present, but the result is then false.
bool Renderer::EndWindowFrame(const wchar_t* png_path, FrameCapture* capture) {
  Direct2DObjects& d = *d2d_;
  PopLeftOverClips();
  if (frame_clipped_) d.context->PopAxisAlignedClip();
  last_present_ms_ = 0;
  const FrameResult end = d.context->EndDraw();
  const bool asked = png_path != nullptr || capture != nullptr;
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  // True when nothing was asked for, so a plain frame's result depends on the drawing and the
  // present alone.
  const bool available = !asked || (d2d::SUCCEEDED(end) && ReadbackPixels(&pixels, &width, &height));
  UnlockDevice();
  if (end == d2d::D2DERR_RECREATE_TARGET) {
    SettleDamageProbe(false);
    CreateWindowTarget();
    return false;
  }
  if (d2d::FAILED(end)) {
    SettleDamageProbe(false);
    return false;
  }

  const Clock::time_point start = Clock::now();
  // With a sync interval at most one frame may queue, which keeps the delay to the screen short;
  // without one, two may.
  d.dxgi_device->SetMaximumFrameLatency(sync_interval_ != 0 ? 1 : 2);
  // The request serves once. The frame was drawn but not shown, so its digests must not become the
  // presented ones; settling with false makes the next probe report a whole frame.
  if (skip_next_present_) {
    skip_next_present_ = false;
    SettleDamageProbe(false);
    last_present_ms_ = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return false;
  }
  // Without a sync interval, Present returns a failure instead of blocking when the queue is full.
  // That frame counts as not presented.
  const std::uint32_t flags = sync_interval_ == 0 ? d2d::DXGI_PRESENT_DO_NOT_WAIT : 0;
  // Taken before SettleDamageProbe, which empties frame_region_ and clears frame_clipped_.
  const d2d::RectU dirty{static_cast<std::uint32_t>(frame_region_.left), static_cast<std::uint32_t>(frame_region_.top),
                         static_cast<std::uint32_t>(frame_region_.right),
                         static_cast<std::uint32_t>(frame_region_.bottom)};
  const FrameResult presented =
      d.swap_chain->Present(static_cast<std::uint32_t>(sync_interval_), flags, frame_clipped_ ? &dirty : nullptr);
  last_present_ms_ = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  SettleDamageProbe(d2d::SUCCEEDED(presented));
  if (presented == d2d::DXGI_ERROR_DEVICE_REMOVED || presented == d2d::DXGI_ERROR_DEVICE_RESET) {
    CreateWindowTarget();
  }
  if (d2d::FAILED(presented)) return false;

  if (available && capture != nullptr) {
    // The PNG below still needs the pixels, so the capture gets a copy; with no PNG to write they
    // are moved.
    if (png_path != nullptr) {
      FillCapture(capture, std::vector<std::uint8_t>(pixels), width, height);
    } else {
      FillCapture(capture, std::move(pixels), width, height);
    }
  }
  if (png_path == nullptr) return available;
  if (!available) return false;
  // Encoding and writing come after the present time was taken, so a slow disk does not show in
  // last_present_ms_.
  return SavePngFile(vx::PathFromUtf16(png_path), pixels.data(), static_cast<int>(width),
                     static_cast<int>(height), TargetIsPremultiplied() ? PixelAlpha::Premultiplied
                                                                       : PixelAlpha::Straight);
}

// Starts a trial run of the painting: until EndDamageProbe, draws go to a separate recorder to be
// compared with the last presented frame. The recorder and suppression in use are saved in one
// slot each, so probes cannot nest.
void Renderer::BeginDamageProbe(const Color& clear) {
  assert(!probing_ && "a damage probe is already running");
  if (!probe_recorder_) probe_recorder_ = std::make_unique<render::PrimitiveRecorder>();
  probe_recorder_->ClearForReuse();
  probe_saved_recorder_ = current_recorder_;
  probe_saved_suppression_ = paint_suppression_;
  current_recorder_ = probe_recorder_.get();
  // Every kind suppressed, and an empty clip for the few draws that ignore
  // the mask: the probe costs the recording, not the pixels.
  paint_suppression_ = ~0u;
  if (d2d_->context) d2d_->context->PushAxisAlignedClip({0, 0, 0, 0}, d2d::AntialiasMode::ALIASED);
  probe_clear_ = render::PackColor(clear);
  probe_added_damage_ = {};
  probing_ = true;
}

// Ends the trial run, restores the painting state and works out what has to be redrawn. The answer
// is Whole unless a comparison is possible and finds less. For a Region on Direct2D it also pushes
// the clip that confines the real painting, which the frame end pops.
FrameDamage Renderer::EndDamageProbe() {
  assert(probing_ && "EndDamageProbe without BeginDamageProbe");
  probing_ = false;
  if (d2d_->context) d2d_->context->PopAxisAlignedClip();
  current_recorder_ = probe_saved_recorder_;
  paint_suppression_ = probe_saved_suppression_;
  const auto width = static_cast<std::int32_t>(pixel_width_);
  const auto height = static_cast<std::int32_t>(pixel_height_);
  const PixelRect surface{0, 0, width, height};
  // A recording with commands it could not represent would hide changes, so it does not count as
  // probed, and neither this frame nor the next is compared with it.
  probed_ = DigestFrame(*probe_recorder_, dpi_scale_, &probe_digests_) &&
            probe_recorder_->unsupported_commands == 0;
  // The clear colour stands first, over the whole surface.
  probe_digests_.insert(probe_digests_.begin(), RecordDigest{probe_clear_, surface});
  FrameDamage damage{FrameChange::Whole, surface};
  // A comparison needs a complete recording, a known presented frame and an unchanged count of
  // unrecorded draws; a different count means something was drawn that the digests do not show.
  if (probed_ && presented_known_ && unrecorded_draws_ == presented_unrecorded_draws_) {
    damage = CompareFrames(presented_digests_, probe_digests_, width, height);
    const PixelRect added = probe_added_damage_.Intersected(surface);
    // Added damage forces a redraw even where the digests match: None with an added rectangle from
    // 10,10 to 20,20 becomes a Region of just that rectangle. Parts outside the surface are cut
    // off first.
    if (!added.Empty() && damage.change != FrameChange::Whole) {
      damage.region = damage.change == FrameChange::None ? added : damage.region.United(added);
      damage.change = FrameChange::Region;
    }
    // A GPU frame that changes at all is drawn and presented whole.
    if (gpu_renderer_ && damage.change == FrameChange::Region) damage = {FrameChange::Whole, surface};
  }
  frame_clipped_ = damage.change == FrameChange::Region && d2d_->context != nullptr;
  frame_region_ = frame_clipped_ ? damage.region : PixelRect{};
  if (frame_clipped_) {
    const float scale = dpi_scale_ > 0 ? dpi_scale_ : 1.0f;
    const PixelRect& r = damage.region;
    // The region is in device pixels but the clip is in the context's units: at a scale of 1.5,
    // pixel 150 becomes 100. ALIASED keeps the edge hard, without blending into pixels beyond it.
    d2d_->context->PushAxisAlignedClip({static_cast<float>(r.left) / scale, static_cast<float>(r.top) / scale,
                                        static_cast<float>(r.right) / scale, static_cast<float>(r.bottom) / scale},
                                       d2d::AntialiasMode::ALIASED);
  }
  return damage;
}

// Maps a rectangle through the current transform to the whole device pixels it touches. All four
// corners are mapped, because under a rotation any of them may be the outermost. At scale 1.5 and
// no other transform, x from 10 to 15 gives 15 to 22.5, hence 15 to 23.
PixelRect Renderer::DevicePixels(const Rect& rect) const {
  const Transform& t = transforms_.back();
  const float scale = dpi_scale_ > 0 ? dpi_scale_ : 1.0f;
  float left = 0, top = 0, right = 0, bottom = 0;
  const float xs[2] = {rect.x, rect.x + rect.width};
  const float ys[2] = {rect.y, rect.y + rect.height};
  bool first = true;
  for (const float x : xs) {
    for (const float y : ys) {
      const float px = (x * t.m11 + y * t.m21 + t.dx) * scale;
      const float py = (x * t.m12 + y * t.m22 + t.dy) * scale;
      left = first ? px : std::min(left, px);
      right = first ? px : std::max(right, px);
      top = first ? py : std::min(top, py);
      bottom = first ? py : std::max(bottom, py);
      first = false;
    }
  }
  // A few thousandths of a pixel of rounding never widen the rectangle.
  constexpr float kSlack = 0.001f;
  // An edge computed as 20.0004 still ends at 20: less the slack it is 19.9994, which rounds up to
  // 20 rather than 21.
  return PixelRect{static_cast<std::int32_t>(std::floor(left + kSlack)),
                   static_cast<std::int32_t>(std::floor(top + kSlack)),
                   static_cast<std::int32_t>(std::ceil(right - kSlack)),
                   static_cast<std::int32_t>(std::ceil(bottom - kSlack))};
}

// Adds to the damage that EndDamageProbe reports. The rectangle goes through the transform in
// force at the call, so it must come while that transform is set; outside a probe it is ignored.
void Renderer::AddProbeDamage(const Rect& rect) {
  if (!probing_ || rect.width <= 0 || rect.height <= 0) return;
  probe_added_damage_ = probe_added_damage_.United(DevicePixels(rect));
}

// Tells whether drawing in the rectangle can matter to this frame. During a probe the answer is
// yes throughout, since a draw left out of the recording would look like a change.
bool Renderer::ReachesFrameRegion(const Rect& rect) const {
  if (probing_ || !frame_clipped_) return true;
  return !DevicePixels(rect).Intersected(frame_region_).Empty();
}

// Closes a begun frame without presenting it, for when the probe found no change. The presented
// digests are left as they are, because the frame they describe is still the one shown. No frame
// clip is popped here, so this does not suit a Region frame.
void Renderer::EndUnchangedFrame() {
  if (gpu_renderer_) {
    // The recorder goes back to the pool unbuilt; the surface keeps the
    // presented frame.
    gpu_renderer_->DiscardFrame(frame_recorder_);
    frame_recorder_ = nullptr;
    current_recorder_ = nullptr;
    probed_ = false;
    return;
  }
  PopLeftOverClips();
  if (d2d_->context) d2d_->context->EndDraw();
  UnlockDevice();
  probed_ = false;
  frame_clipped_ = false;
  last_present_ms_ = 0;
}

// Makes the probed digests the new basis for comparison, but only if the frame was both probed and
// presented. Otherwise the basis is marked unknown and the next probe reports Whole. The swap
// keeps both lists' storage for reuse.
void Renderer::SettleDamageProbe(bool presented) {
  presented_known_ = presented && probed_;
  if (presented_known_) {
    presented_digests_.swap(probe_digests_);
    presented_unrecorded_draws_ = unrecorded_draws_;
  }
  probed_ = false;
  frame_clipped_ = false;
  frame_region_ = {};
}

// Copies the target into tightly packed rows of four bytes a pixel. The outputs are written only
// once the mapping has succeeded, so a failure leaves them untouched.
bool Renderer::ReadbackPixels(std::vector<std::uint8_t>* pixels, std::uint32_t* width, std::uint32_t* height) {
  if (pixels == nullptr || width == nullptr || height == nullptr) return false;
  if (!d2d_->context || !d2d_->target) return false;
  MappedCopy copy;
  if (d2d::FAILED(MapTargetCopy(*d2d_->context, *d2d_->target, &copy))) return false;
  const std::size_t row = std::size_t(copy.width) * 4;
  pixels->resize(row * copy.height);
  // Mapped rows may be padded: a width of 100 needs 400 bytes, while the pitch might be 512.
  // Copying row by row drops the padding.
  for (std::uint32_t y = 0; y < copy.height; ++y) {
    std::memcpy(pixels->data() + row * y, copy.mapped.bits + std::size_t(copy.mapped.pitch) * y, row);
  }
  *width = copy.width;
  *height = copy.height;
  return true;
}

// Does its own read-back, so an offscreen frame end asked for both a capture and a PNG reads the
// target twice.
FrameResult Renderer::SaveFrameToPng(const wchar_t* path) {
  if (path == nullptr) return d2d::E_FAIL;
  if (gpu_renderer_) return SaveGpuFrameToPng(path);
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0, height = 0;
  if (!ReadbackPixels(&pixels, &width, &height)) return d2d::E_FAIL;
  const bool saved = SavePngFile(vx::PathFromUtf16(path), pixels.data(), static_cast<int>(width),
                                 static_cast<int>(height),
                                 TargetIsPremultiplied() ? PixelAlpha::Premultiplied : PixelAlpha::Straight);
  return saved ? d2d::S_OK : d2d::E_FAIL;
}

// Writes bare pixel rows with no header, so the reader has to know size and format. The descriptor
// stays open for the caller, and a failure midway leaves the rows already written.
FrameResult Renderer::WriteFramePixels(int fd) {
  if (!d2d_->context || !d2d_->target || fd < 0) return d2d::E_FAIL;
  MappedCopy copy;
  if (const FrameResult hr = MapTargetCopy(*d2d_->context, *d2d_->target, &copy); d2d::FAILED(hr)) return hr;
  const std::size_t row = std::size_t(copy.width) * 4;
  // Without padding the image is one continuous block and needs no loop over its rows.
  if (copy.mapped.pitch == row) return WriteAll(fd, copy.mapped.bits, row * copy.height);
  for (std::uint32_t y = 0; y < copy.height; ++y) {
    const FrameResult hr = WriteAll(fd, copy.mapped.bits + std::size_t(copy.mapped.pitch) * y, row);
    if (d2d::FAILED(hr)) return hr;
  }
  return d2d::S_OK;
}

// Applies to window targets only; the next EndWindowFrame to reach its present step consumes the
// request and returns false.
bool Renderer::SkipNextPresent() {
  if (offscreen_ || !d2d_->swap_chain) return false;
  skip_next_present_ = true;
  return true;
}

// Copies the target into the snapshot bitmap, which is kept between calls and remade only when the
// size changes. Callers must have checked the context and the target.
bool Renderer::CopyTargetToSnapshot() {
  Direct2DObjects& d = *d2d_;
  const d2d::SizeU size = d.target->GetPixelSize();
  if (size.width == 0 || size.height == 0) return false;
  if (!d.snapshot || d.snapshot_width != size.width || d.snapshot_height != size.height) {
    ReleaseSnapshot();
    const d2d::BitmapProperties1 props{.pixelFormat = d.target->GetPixelFormat(), .dpiX = dpi_, .dpiY = dpi_};
    if (d2d::FAILED(d.context->CreateBitmap(size, nullptr, 0, props, &d.snapshot)) || !d.snapshot) {
      d.snapshot.reset();
      return false;
    }
  }
  const d2d::Point2U origin{};
  const d2d::RectU source{0, 0, size.width, size.height};
  if (d2d::FAILED(d.snapshot->CopyFromRenderTarget(&origin, d.context.get(), &source))) {
    // After a failed copy the bitmap's content cannot be relied on, so it is dropped and
    // HasSnapshot turns false.
    ReleaseSnapshot();
    return false;
  }
  d.snapshot_width = size.width;
  d.snapshot_height = size.height;
  return true;
}

// Used inside a frame: ending the draw makes the queued commands reach the target before it is
// copied, and a new draw is begun so that painting can go on. A failed EndDraw also reopens the
// draw, but takes no copy.
bool Renderer::SnapshotFrame() {
  Direct2DObjects& d = *d2d_;
  if (!d.context || !d.target) return false;
  const FrameResult end = d.context->EndDraw();
  if (d2d::FAILED(end)) {
    if (end == d2d::D2DERR_RECREATE_TARGET) CreateWindowTarget();
    d.context->BeginDraw();
    return false;
  }
  const bool copied = CopyTargetToSnapshot();
  d.context->BeginDraw();
  ApplyTransform();
  return copied;
}

bool Renderer::CopySnapshot() {
  if (!d2d_->context || !d2d_->target) return false;
  return CopyTargetToSnapshot();
}

// A snapshot of another size does not count, so after a resize there is none until the next copy.
bool Renderer::HasSnapshot() const {
  return d2d_->snapshot && d2d_->snapshot_width == pixel_width_ && d2d_->snapshot_height == pixel_height_;
}

void Renderer::ReleaseSnapshot() {
  d2d_->snapshot.reset();
  d2d_->snapshot_width = d2d_->snapshot_height = 0;
}

bool Renderer::DrawSnapshot() {
  NoteUnrecordedDraw();
  if (!d2d_->context || !HasSnapshot()) return false;
  const float scale = dpi_scale_ > 0 ? dpi_scale_ : 1.0f;
  // The destination is in scaled units: 1500 pixels at scale 1.5 become 1000. Each snapshot pixel
  // then lands on one surface pixel, and nearest-neighbour sampling leaves it unblurred.
  const d2d::RectF destination{0, 0, static_cast<float>(pixel_width_) / scale,
                               static_cast<float>(pixel_height_) / scale};
  d2d_->context->DrawBitmap(d2d_->snapshot.get(), &destination, 1.0f, d2d::InterpolationMode::NEAREST_NEIGHBOR);
  return true;
}

void Renderer::CountFullSurfaceFill(const Rect& rect) {
  // Written as negated comparisons so that a NaN width or height is turned away too.
  if (!draw_counting_ || !(rect.width > 0) || !(rect.height > 0)) return;
  const float scale = dpi_scale_ > 0 ? dpi_scale_ : 1.0f;
  const float surface_width = static_cast<float>(pixel_width_) / scale;
  const float surface_height = static_cast<float>(pixel_height_) / scale;
  // Only the size is compared, not the position. A surface of 1500 by 900 pixels at scale 1.5
  // measures 1000 by 600, so a fill of 950 by 560 counts and one of 950 by 500 does not.
  if (surface_width > 1 && surface_height > 1 && rect.width >= 0.9f * surface_width &&
      rect.height >= 0.9f * surface_height) {
    ++counters_.full_surface_fills;
  }
}

}  // namespace vx::ui
