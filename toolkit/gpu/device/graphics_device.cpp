// The shared graphics device: creation with its software fallback, the
// re-entrant timed lock with its pending flag, textures, read-back, the
// device's shared fence and the process-wide values shared with the GPU UI
// renderer.
#include "toolkit/gpu/device/graphics_device.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <thread>

#include "platform/d2d/dxgi.h"
#include "platform/d3d12/d3d11.h"
#include "platform/win32/sync.h"

namespace vx::ui {
namespace {

using d2d::DxgiFormat;

// Window in which LockAttemptedRecently still counts an attempt, in microseconds: 50 ms, with the
// end included.
constexpr std::int64_t kRecentMicros = 50000;
// Default for pending_grace, the longest time LockAfterPending gives way to a thread whose Lock
// failed.
constexpr auto kPendingGrace = std::chrono::milliseconds(50);
// Upper bound on a single wait in Lock. The int32 timeout ends at about 36 minutes, so a wait
// there always stays below it.
constexpr auto kLongestWait = std::chrono::hours(24);
// Texture sides; above this the device refuses the texture.
constexpr std::int32_t kMaxSide = static_cast<std::int32_t>(d3d11::D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION);
// Values for GraphicsTexture::format. They are a numbering separate from DxgiFormat, which is what
// ReadPixels compares, so the two must not be mixed.
constexpr std::uint32_t kFormatBgra8 = 0;
constexpr std::uint32_t kFormatRgba16Float = 2;
constexpr std::uint32_t kSharedMisc = d3d11::D3D11_RESOURCE_MISC_SHARED | d3d11::D3D11_RESOURCE_MISC_SHARED_NTHANDLE;

// Microseconds on the steady clock, truncated from nanoseconds. The epoch is arbitrary, so only
// differences between two readings mean anything.
std::int64_t SteadyMicros() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
             .count() /
         1000;
}

// The process-wide values.
std::atomic<bool> g_gpu_renderer_active{false};
// Handle that WaitForRendererFence opens as a fence; null means there is nothing to wait for.
std::atomic<win32::HANDLE> g_renderer_fence_handle{nullptr};
// Highest frame value announced so far; AdvanceSharedFrameValue only ever raises it.
std::atomic<std::uint64_t> g_renderer_frame_value{0};
// Shared handle of the device fence created last. The State that owns the handle closes it and
// withdraws it from here first.
std::atomic<win32::HANDLE> g_device_fence_handle{nullptr};
// Last value signalled on a device fence and flushed; 0 until the first signal and again after the
// publishing device is gone.
std::atomic<std::uint64_t> g_device_fence_value{0};

// Accepts 1 up to kMaxSide. Zero and negative sides fail here, which makes the later casts to
// unsigned lossless.
bool SideOk(std::int32_t side) { return side > 0 && side <= kMaxSide; }

}  // namespace

// Everything behind the public class. The device lock is built from owner and depth under lock_mu,
// while the pending flag has its own mutex. The code takes the two mutexes one after the other and
// never nested, so they need no order between them.
struct GraphicsDevice::State {
  std::shared_ptr<d3d11::Device> device;
  std::shared_ptr<d3d11::DeviceContext> context;
  bool adapter3 = false;  // the adapter answers the video-memory query's interface

  // The device lock.
  std::mutex lock_mu;
  // Signalled by Unlock when depth returns to 0.
  std::condition_variable lock_cv;
  // Meaningful only while depth is not 0; depth alone decides whether the lock is free.
  std::thread::id owner;
  // Number of nested acquisitions by owner, each of which needs its own Unlock.
  std::uint32_t depth = 0;

  // Pending, under its guard.
  mutable std::mutex pending_mu;
  std::condition_variable pending_cv;
  // Set when a Lock fails and cleared by the next Lock that succeeds, or by LockAfterPending once
  // its grace runs out.
  bool pending = false;
  std::int32_t pending_waiters = 0;
  std::chrono::milliseconds pending_grace = kPendingGrace;

  // Time of the latest Lock call, successful or not; 0 means none yet. It is atomic because
  // LockAttemptedRecently reads it without a mutex.
  std::atomic<std::int64_t> last_attempt{0};
  // Replacement time source for Now; null selects SteadyMicros. It affects last_attempt only, as
  // the timeouts in Lock read the real steady clock.
  std::atomic<SteadyClock> clock{nullptr};

  // Newer interfaces of the same device and context, needed for fences. They are fetched on first
  // use by CreateSharedFence or WaitForRendererFence and stay null if that fails.
  std::shared_ptr<d3d11::Device> device5;
  std::shared_ptr<d3d11::DeviceContext> context4;
  std::shared_ptr<d3d11::Fence> own_fence;
  win32::HANDLE own_fence_handle = nullptr;
  // Last value handed out for own_fence. The fence starts at 0, so the first signal is 1 and 0 is
  // free to mean failure.
  std::uint64_t own_fence_value = 0;
  // Makes fence creation a one-time attempt: after a failure CreateSharedFence keeps answering
  // null without trying again.
  bool fence_attempted = false;
  std::shared_ptr<d3d11::Fence> renderer_fence;
  // Handle number from which renderer_fence was opened; a different published handle makes
  // WaitForRendererFence open the fence anew.
  win32::HANDLE renderer_fence_handle = nullptr;

  std::int64_t Now() const {
    const SteadyClock c = clock.load();
    return c != nullptr ? c() : SteadyMicros();
  }

  ~State() {
    if (own_fence_handle != nullptr) {
      // The process-wide fence is this device's: once its handle is closed
      // nobody may wait on it (the number can come back for another object).
      win32::HANDLE published = own_fence_handle;
      // The exchange succeeds only if the published handle is still this one. When another device
      // has published its fence since, both process-wide values belong to that device and stay as
      // they are.
      if (g_device_fence_handle.compare_exchange_strong(published, nullptr)) g_device_fence_value.store(0);
      win32::CloseHandle(own_fence_handle);
    }
    // Fences and the derived interfaces go first, the context and device they came from last.
    renderer_fence.reset();
    own_fence.reset();
    context4.reset();
    device5.reset();
    context.reset();
    device.reset();
  }
};

GraphicsDevice::GraphicsDevice() = default;
GraphicsDevice::~GraphicsDevice() = default;

// Tries the hardware driver, then WARP if the caller allows it, and afterwards records what the
// device can do. Failures that leave no usable device, running out of memory for the object
// included, are reported as null. Missing video support, thread protection or adapter details do
// not make creation fail.
std::shared_ptr<GraphicsDevice> GraphicsDevice::Create(bool allow_warp, bool video, std::uint64_t luid,
                                                       const GraphicsDeviceOptions&) {
  std::shared_ptr<GraphicsDevice> made;
  try {
    made.reset(new GraphicsDevice());
    made->state_ = std::make_unique<State>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  State& s = *made->state_;
  std::uint32_t flags = d3d11::D3D11_CREATE_DEVICE_BGRA_SUPPORT;
  if (video) flags |= d3d11::D3D11_CREATE_DEVICE_VIDEO_SUPPORT;
  static constexpr d3d11::FeatureLevel kLevels[] = {d3d11::FeatureLevel::k11_1, d3d11::FeatureLevel::k11_0,
                                                    d3d11::FeatureLevel::k10_1, d3d11::FeatureLevel::k10_0};
  // There is no adapter to enumerate (by LUID or by preference): the device
  // is asked of the hardware driver, which picks the adapter itself.
  static_cast<void>(luid);
  d3d11::FeatureLevel level{};
  bool hardware = true;
  if (d2d::FAILED(d3d11::D3D11CreateDevice(d3d11::DriverType::HARDWARE, flags, kLevels, 4,
                                           d3d11::D3D11_SDK_VERSION, &s.device, &level, &s.context))) {
    // Without permission for the software rasteriser a hardware failure is final.
    if (!allow_warp) return nullptr;
    // Drops whatever the failed call may have left, so the second attempt starts from empty
    // pointers.
    s.device.reset();
    s.context.reset();
    if (d2d::FAILED(d3d11::D3D11CreateDevice(d3d11::DriverType::WARP, flags, kLevels, 4, d3d11::D3D11_SDK_VERSION,
                                             &s.device, &level, &s.context))) {
      return nullptr;
    }
    hardware = false;
  }
  if (!s.device || !s.context) return nullptr;
  std::shared_ptr<d3d11::Multithread> multithread;
  // The immediate context is not thread-safe by itself. This protection makes single calls safe
  // against each other, while sequences that belong together still need the device lock.
  if (d2d::SUCCEEDED(s.context->QueryMultithread(&multithread)) && multithread) {
    multithread->SetMultithreadProtected(true);
  }
  made->hardware_ = hardware;
  made->feature_level_ = static_cast<std::uint32_t>(level);
  // The comparison works because the numeric feature levels rise with capability: k11_1 and k11_0
  // set both flags, k10_1 and k10_0 only level_10_.
  made->level_11_ = made->feature_level_ >= static_cast<std::uint32_t>(d3d11::FeatureLevel::k11_0);
  made->level_10_ = made->feature_level_ >= static_cast<std::uint32_t>(d3d11::FeatureLevel::k10_0);
  made->video_ = d2d::SUCCEEDED(s.device->QueryVideoDevice());
  d3d11::AdapterDesc1 desc;
  if (d2d::SUCCEEDED(s.device->GetAdapterDesc1(&desc))) {
    // Cuts the name at the first NUL. Without one, find returns npos and substr keeps the whole
    // text.
    const std::size_t end = desc.description.find(L'\0');
    made->adapter_name_ = desc.description.substr(0, end);
  }
  // The adapter's IDXGIAdapter3 side: the video-memory query answers whether
  // it is there.
  d3d11::VideoMemoryInfo info;
  // Only E_NOINTERFACE counts as absent. Another error leaves adapter3 true, and QueryVideoMemory
  // then checks the result of each query itself.
  s.adapter3 = s.device->QueryVideoMemoryInfo(&info) != d3d11::E_NOINTERFACE;
  return made;
}

std::shared_ptr<d3d11::Device> GraphicsDevice::D3D11Device() const {
  return state_ ? state_->device : nullptr;
}

std::shared_ptr<d3d11::DeviceContext> GraphicsDevice::ImmediateContext() const {
  return state_ ? state_->context : nullptr;
}

// ---- the device lock ----

bool GraphicsDevice::Lock(std::int32_t timeout_micros) {
  if (!state_) return false;
  State& s = *state_;
  // Recorded before trying, so that a failed or still waiting attempt counts as recent too.
  s.last_attempt.store(s.Now());
  const std::thread::id self = std::this_thread::get_id();
  bool locked = false;
  {
    std::unique_lock lock(s.lock_mu);
    if (s.depth != 0 && s.owner == self) {
      // At the largest depth the lock is refused, because wrapping to 0 would make a held lock
      // look free.
      if (s.depth < std::numeric_limits<std::uint32_t>::max()) {
        ++s.depth;
        locked = true;
      }
    } else if (timeout_micros <= 0) {
      // With a zero or negative timeout this is a plain try that never waits.
      if (s.depth == 0) {
        s.owner = self;
        s.depth = 1;
        locked = true;
      }
    } else {
      // A fixed deadline keeps the total wait bounded even if wake-ups are spurious or another
      // thread takes the lock first.
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::microseconds(timeout_micros);
      while (s.depth != 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        // Each wait lasts the time left, rounded up to whole milliseconds.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        // Rounding up keeps a remainder below one millisecond from becoming a zero wait that would
        // spin: 1500 µs left waits 2 ms, 200 µs waits 1 ms. The loop then checks depth and
        // deadline again.
        s.lock_cv.wait_for(lock, std::min<std::chrono::milliseconds>(left, kLongestWait));
      }
      // Reached both after the lock came free and after the deadline. A lock freed during the last
      // wait is still taken, even if the deadline has just passed.
      if (s.depth == 0) {
        s.owner = self;
        s.depth = 1;
        locked = true;
      }
    }
  }
  // lock_mu is already released here, but on success the device lock itself is held while pending
  // is cleared.
  std::lock_guard pending(s.pending_mu);
  if (!locked) {
    s.pending = true;
    return false;
  }
  // The thread others were giving way to has its turn now, so all waiters in LockAfterPending may
  // go on to queue for the lock.
  if (s.pending) {
    s.pending = false;
    s.pending_cv.notify_all();
  }
  return true;
}

void GraphicsDevice::Unlock() {
  if (!state_) return;
  State& s = *state_;
  std::lock_guard lock(s.lock_mu);
  // Only the owner unlocks, as often as it locked; another thread's call
  // would release a lock it does not hold.
  const bool owned = s.depth > 0 && s.owner == std::this_thread::get_id();
  assert(owned && "Unlock by a thread that does not hold the device lock");
  // With assertions compiled out, a call from a thread that is not the owner is ignored.
  if (!owned) return;
  if (--s.depth == 0) {
    s.owner = {};
    // One waiter is enough, since only one thread can take the lock. Nested unlocks do not get
    // here: after three acquisitions only the third Unlock wakes anybody.
    s.lock_cv.notify_one();
  }
}

// Waits without limit and nests like Lock, but leaves last_attempt and pending alone. It
// dereferences state_ unchecked, so callers must have tested it.
void GraphicsDevice::LockBlocking() {
  State& s = *state_;
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock lock(s.lock_mu);
  if (s.depth != 0 && s.owner == self) {
    ++s.depth;
    return;
  }
  s.lock_cv.wait(lock, [&s] { return s.depth == 0; });
  s.owner = self;
  s.depth = 1;
}

// Gives way to a thread whose timed Lock recently failed, then locks without limit. If pending is
// set, it waits until a Lock succeeds or the grace ends. This keeps a thread that locks again and
// again from starving one that can only wait briefly.
void GraphicsDevice::LockAfterPending() {
  if (!state_) return;
  State& s = *state_;
  {
    std::unique_lock pending(s.pending_mu);
    if (s.pending) {
      ++s.pending_waiters;
      const bool cleared =
          s.pending_cv.wait_for(pending, s.pending_grace, [&s] { return !s.pending; });
      --s.pending_waiters;
      // The grace ran out, so the flag is dropped. Waking the others spares them the rest of their
      // own grace for an attempt that did not come back.
      if (!cleared) {
        s.pending = false;
        s.pending_cv.notify_all();
      }
    }
  }
  LockBlocking();
}

bool GraphicsDevice::LockAttemptedRecently() const {
  if (!state_) return false;
  const std::int64_t last = state_->last_attempt.load();
  // Zero is the initial value and means that Lock was never called.
  if (last <= 0) return false;
  const std::int64_t since = state_->Now() - last;
  // A negative difference, possible when the clock is replaced between the two readings, counts as
  // not recent. With an attempt at 1000000, a reading of 1050000 is recent and 1050001 is not.
  return since >= 0 && since <= kRecentMicros;
}

void GraphicsDevice::SetSteadyClockForTesting(SteadyClock clock) {
  if (state_) state_->clock.store(clock);
}

void GraphicsDevice::SetPendingGraceForTesting(std::chrono::milliseconds grace) {
  if (!state_) return;
  std::lock_guard pending(state_->pending_mu);
  state_->pending_grace = grace;
}

std::int32_t GraphicsDevice::PendingWaitersForTesting() const {
  if (!state_) return 0;
  std::lock_guard pending(state_->pending_mu);
  return state_->pending_waiters;
}

VideoMemory GraphicsDevice::QueryVideoMemory() const {
  // Each failure yields a default-constructed result; ok is set to true only after a successful
  // query.
  if (!state_ || !state_->device || !state_->adapter3) return {};
  d3d11::VideoMemoryInfo info;
  if (d2d::FAILED(state_->device->QueryVideoMemoryInfo(&info))) return {};
  return {.ok = true, .current_usage = info.current_usage, .budget = info.budget};
}

// ---- textures and read-back ----

namespace {

// Holds the device lock for a scope, blocking and recursive.
class DeviceWork {
 public:
  // The member pointer chooses how the lock is acquired. The destructor's single Unlock matches
  // that one acquisition, on early returns as well.
  explicit DeviceWork(GraphicsDevice& device, void (GraphicsDevice::*lock)()) : device_(device) {
    (device_.*lock)();
  }
  ~DeviceWork() { device_.Unlock(); }
  DeviceWork(const DeviceWork&) = delete;
  DeviceWork& operator=(const DeviceWork&) = delete;

 private:
  GraphicsDevice& device_;
};

// Expects sides already checked as positive. If the wrapper cannot be allocated the result is null
// and the texture reference is released.
std::shared_ptr<GraphicsTexture> WrapTexture(std::shared_ptr<d3d11::Texture2D> texture, std::int32_t width,
                                             std::int32_t height, std::uint32_t format) {
  try {
    return std::make_shared<GraphicsTexture>(GraphicsTexture{.texture = std::move(texture),
                                                             .width = static_cast<std::uint32_t>(width),
                                                             .height = static_cast<std::uint32_t>(height),
                                                             .format = format});
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace

// Copies a single-sample, single-mip BGRA8 texture of exactly the given size. The checks matter
// because CopyResource needs matching dimensions and formats and reports no error itself.
std::shared_ptr<GraphicsTexture> GraphicsDevice::CopyTexture(d3d11::Texture2D* source, std::int32_t width,
                                                             std::int32_t height) {
  if (!state_ || !state_->device || !state_->context || source == nullptr || width <= 0 || height <= 0) {
    return nullptr;
  }
  d3d11::Texture2DDesc from;
  source->GetDesc(&from);
  if (from.width != static_cast<std::uint32_t>(width) || from.height != static_cast<std::uint32_t>(height) ||
      from.format != DxgiFormat::B8G8R8A8_UNORM || from.sample_count != 1 || from.array_size != 1 ||
      from.mip_levels != 1) {
    return nullptr;
  }
  d3d11::Texture2DDesc desc{.width = from.width,
                            .height = from.height,
                            .format = DxgiFormat::B8G8R8A8_UNORM,
                            .usage = d3d11::Usage::DEFAULT,
                            .bind_flags = d3d11::D3D11_BIND_SHADER_RESOURCE};
  std::shared_ptr<d3d11::Texture2D> copy;
  bool shared = false;
  // A shareable copy is tried only while the GPU renderer is active; if the device refuses it, an
  // ordinary copy is made below.
  if (GpuRendererActive()) {
    desc.misc_flags = kSharedMisc;
    shared = d2d::SUCCEEDED(state_->device->CreateTexture2D(desc, nullptr, &copy)) && copy;
  }
  if (!shared) {
    desc.misc_flags = 0;
    if (d2d::FAILED(state_->device->CreateTexture2D(desc, nullptr, &copy)) || !copy) return nullptr;
  }
  {
    // Only the context calls need the lock; creating resources on a D3D11 device is free-threaded.
    DeviceWork work(*this, &GraphicsDevice::LockBlocking);
    state_->context->CopyResource(copy.get(), source);
    // Submits the queued copy now, since another device that opens the shared texture would not
    // trigger this context's flush.
    if (shared) state_->context->Flush();
  }
  return WrapTexture(std::move(copy), width, height, kFormatBgra8);
}

// Uploads tightly packed rows: pixels must hold width * height * 4 bytes, or * 8 when wide. While
// the GPU renderer is active a shareable texture is tried first, with an unshared immutable one as
// the fallback.
std::shared_ptr<GraphicsTexture> GraphicsDevice::CreateTexture(const void* pixels, std::int32_t width,
                                                               std::int32_t height, bool wide) {
  // Sides above the device's limit are refused before anything is sized, so
  // the row pitch and the byte count cannot overflow.
  if (!state_ || !state_->device || pixels == nullptr || !SideOk(width) || !SideOk(height)) return nullptr;
  // Four 16-bit channels take 8 bytes and BGRA8 takes 4, so a wide row of 100 pixels has a pitch
  // of 800.
  const std::uint32_t pitch = static_cast<std::uint32_t>(width) * (wide ? 8u : 4u);
  d3d11::Texture2DDesc desc{.width = static_cast<std::uint32_t>(width),
                            .height = static_cast<std::uint32_t>(height),
                            .format = wide ? DxgiFormat::R16G16B16A16_FLOAT : DxgiFormat::B8G8R8A8_UNORM,
                            .usage = d3d11::Usage::IMMUTABLE,
                            .bind_flags = d3d11::D3D11_BIND_SHADER_RESOURCE};
  const d3d11::SubresourceData initial{.sys_mem = pixels, .sys_mem_pitch = pitch};
  std::shared_ptr<d3d11::Texture2D> texture;
  if (GpuRendererActive()) {
    d3d11::Texture2DDesc shared = desc;
    // An immutable resource cannot be shared, so the shareable variant uses default usage.
    shared.usage = d3d11::Usage::DEFAULT;
    shared.misc_flags = kSharedMisc;
    if (d2d::SUCCEEDED(state_->device->CreateTexture2D(shared, &initial, &texture)) && texture) {
      if (state_->context) {
        DeviceWork work(*this, &GraphicsDevice::LockBlocking);
        state_->context->Flush();
      }
    } else {
      // Leaves the pointer empty, which is what sends the code to the unshared creation below.
      texture.reset();
    }
  }
  if (!texture && (d2d::FAILED(state_->device->CreateTexture2D(desc, &initial, &texture)) || !texture)) {
    return nullptr;
  }
  return WrapTexture(std::move(texture), width, height, wide ? kFormatRgba16Float : kFormatBgra8);
}

std::shared_ptr<GraphicsTexture> GraphicsDevice::CreateTextureBgra8(const void* pixels, std::int32_t width,
                                                                    std::int32_t height) {
  return CreateTexture(pixels, width, height, /*wide=*/false);
}

std::shared_ptr<GraphicsTexture> GraphicsDevice::CreateTextureRgba16Float(const void* pixels, std::int32_t width,
                                                                          std::int32_t height) {
  return CreateTexture(pixels, width, height, /*wide=*/true);
}

// Copies the texture into a CPU-readable staging texture, maps it and packs the rows without
// padding. The format is a DxgiFormat number, and both callers pass one with 4 bytes per pixel,
// which the row size relies on. On failure *out keeps its old contents.
bool GraphicsDevice::ReadPixels(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height,
                                std::uint32_t format, std::vector<std::uint8_t>* out) {
  if (!state_ || !state_->device || !state_->context || texture == nullptr || out == nullptr || width < 1 ||
      height < 1) {
    return false;
  }
  d3d11::Texture2DDesc desc;
  texture->GetDesc(&desc);
  if (desc.width != static_cast<std::uint32_t>(width) || desc.height != static_cast<std::uint32_t>(height) ||
      static_cast<std::uint32_t>(desc.format) != format || desc.sample_count != 1) {
    return false;
  }
  // The description of the source is reused for the staging texture. Staging usage allows no bind
  // flags, and the sharing flags are dropped with the rest.
  desc.mip_levels = 1;
  desc.array_size = 1;
  desc.usage = d3d11::Usage::STAGING;
  desc.bind_flags = 0;
  desc.cpu_access_flags = d3d11::D3D11_CPU_ACCESS_READ;
  desc.misc_flags = 0;
  std::shared_ptr<d3d11::Texture2D> staging;
  if (d2d::FAILED(state_->device->CreateTexture2D(desc, nullptr, &staging)) || !staging) return false;
  // Held to the end of the function, so copy, map and unmap run as one sequence on the context.
  DeviceWork work(*this, &GraphicsDevice::LockBlocking);
  state_->context->CopyResource(staging.get(), texture);
  d3d11::MappedSubresource mapped;
  // Without the do-not-wait flag, Map blocks until the GPU has finished the copy, so the device
  // lock is held for that time too.
  if (d2d::FAILED(state_->context->Map(staging.get(), 0, d3d11::MapType::READ, 0, &mapped))) return false;
  const std::size_t row = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> pixels;
  try {
    pixels.resize(row * static_cast<std::size_t>(height));
  } catch (const std::bad_alloc&) {
    // A mapped resource must be unmapped on this path too, before the staging texture is dropped.
    state_->context->Unmap(staging.get(), 0);
    return false;
  }
  const auto* in = static_cast<const std::uint8_t*>(mapped.data);
  for (std::int32_t y = 0; y < height; ++y) {
    // The driver may pad its rows, so source and target advance by different steps. At width 100 a
    // row is 400 bytes; with a mapped pitch of 512, row 1 is read at offset 512 and written at
    // 400.
    std::memcpy(pixels.data() + static_cast<std::size_t>(y) * row, in + static_cast<std::size_t>(y) * mapped.row_pitch,
                row);
  }
  state_->context->Unmap(staging.get(), 0);
  *out = std::move(pixels);
  return true;
}

bool GraphicsDevice::ReadPixelsBgra8(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height,
                                     std::vector<std::uint8_t>* out) {
  return ReadPixels(texture, width, height, static_cast<std::uint32_t>(DxgiFormat::B8G8R8A8_UNORM), out);
}

bool GraphicsDevice::ReadPixelsRgb10A2(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height,
                                       std::vector<std::uint8_t>* out) {
  return ReadPixels(texture, width, height, static_cast<std::uint32_t>(DxgiFormat::R10G10B10A2_UNORM), out);
}

// ---- fences ----

win32::HANDLE GraphicsDevice::CreateSharedFence() {
  // While the renderer is inactive this returns before fence_attempted is set, so the one attempt
  // is kept for later.
  if (!state_ || !GpuRendererActive()) return nullptr;
  State& s = *state_;
  DeviceWork work(*this, &GraphicsDevice::LockBlocking);
  // Later calls return the same handle, or null if the attempt failed. State keeps ownership and
  // closes the handle, so callers must not.
  if (s.fence_attempted) return s.own_fence_handle;
  s.fence_attempted = true;
  win32::HANDLE handle = nullptr;
  if (d2d::FAILED(s.device->QueryDevice5(&s.device5)) || d2d::FAILED(s.context->QueryContext4(&s.context4)) ||
      d2d::FAILED(s.device5->CreateFence(0, d3d11::FenceFlag::SHARED, &s.own_fence)) || !s.own_fence ||
      d2d::FAILED(s.own_fence->CreateSharedHandle(nullptr, d3d11::GENERIC_ALL, nullptr, &handle)) ||
      handle == nullptr) {
    // Undoes a partly finished setup. WaitForRendererFence fetches the two interfaces again when
    // it finds context4 empty.
    s.own_fence.reset();
    s.context4.reset();
    s.device5.reset();
    return nullptr;
  }
  s.own_fence_handle = handle;
  g_device_fence_handle.store(handle);
  return handle;
}

std::uint64_t GraphicsDevice::SignalSharedFence() {
  // Creates the fence on first use, so callers need no separate setup. A non-null handle also
  // guarantees that context4 and own_fence are set.
  if (CreateSharedFence() == nullptr) return 0;
  State& s = *state_;
  const std::uint64_t value = ++s.own_fence_value;
  if (d2d::FAILED(s.context4->Signal(s.own_fence.get(), value))) return 0;
  // The signal is only queued until the flush submits it. The value is published afterwards, so
  // whoever reads it waits for work already on its way to the GPU.
  s.context->Flush();
  g_device_fence_value.store(value);
  return value;
}

// Queues a wait on the GPU: later work of this context starts once the fence reaches value, while
// the calling thread does not block. True means that the wait was queued, not that the value was
// reached.
bool GraphicsDevice::WaitForRendererFence(std::uint64_t value) {
  if (!state_ || value == 0) return false;
  const win32::HANDLE handle = SharedDeviceHandle();
  if (handle == nullptr) return false;
  State& s = *state_;
  if (!s.context4) {
    if (d2d::FAILED(s.device->QueryDevice5(&s.device5)) || d2d::FAILED(s.context->QueryContext4(&s.context4))) {
      s.device5.reset();
      s.context4.reset();
      return false;
    }
  }
  if (!s.renderer_fence || s.renderer_fence_handle != handle) {
    // The cached handle is cleared together with the fence, so a failed open is tried again on the
    // next call.
    s.renderer_fence.reset();
    s.renderer_fence_handle = nullptr;
    if (d2d::FAILED(s.device5->OpenSharedFence(handle, &s.renderer_fence)) || !s.renderer_fence) return false;
    s.renderer_fence_handle = handle;
  }
  return d2d::SUCCEEDED(s.context4->Wait(s.renderer_fence.get(), value));
}

// ---- process-wide values ----

void GraphicsDevice::SetGpuRendererActive(bool active) { g_gpu_renderer_active.store(active); }
bool GraphicsDevice::GpuRendererActive() { return g_gpu_renderer_active.load(); }
// Despite the name, the handle stored here is the one WaitForRendererFence opens as the renderer's
// fence.
void GraphicsDevice::SetSharedDeviceHandle(win32::HANDLE handle) { g_renderer_fence_handle.store(handle); }
win32::HANDLE GraphicsDevice::SharedDeviceHandle() { return g_renderer_fence_handle.load(); }

void GraphicsDevice::AdvanceSharedFrameValue(std::uint64_t value) {
  std::uint64_t current = g_renderer_frame_value.load();
  // A failed exchange reloads current, so the loop ends once the stored value is at least as high.
  // With 7 stored, 5 changes nothing, and 8 and 9 arriving together leave 9 in either order.
  while (value > current && !g_renderer_frame_value.compare_exchange_weak(current, value)) {
  }
}

std::uint64_t GraphicsDevice::SharedFrameValue() { return g_renderer_frame_value.load(); }
win32::HANDLE GraphicsDevice::DeviceFenceHandle() { return g_device_fence_handle.load(); }
std::uint64_t GraphicsDevice::DeviceFenceValue() { return g_device_fence_value.load(); }

// This and the next two calls go to the process-wide registry and use no device state, so an entry
// is not tied to a particular GraphicsDevice.
void GraphicsDevice::RegisterSharedTexture(std::uint64_t key, win32::HANDLE handle, std::uint32_t width,
                                           std::uint32_t height, bool usable) {
  SharedTextureRegistry::Instance().Register(key, handle, width, height, usable);
}

void GraphicsDevice::UnregisterSharedTexture(std::uint64_t key) { SharedTextureRegistry::Instance().Unregister(key); }

SharedTextureEntry GraphicsDevice::LookupSharedTexture(std::uint64_t key) {
  return SharedTextureRegistry::Instance().Lookup(key);
}

}  // namespace vx::ui
