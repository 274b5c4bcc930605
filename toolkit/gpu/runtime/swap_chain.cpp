// The swap chain of a native window: a flip-model swap chain on the runtime's
// direct queue with a frame-latency waitable object for pacing, its buffers
// wrapped as textures, optional tearing, and counts of presents and of
// presents that found the window occluded.
#include <algorithm>

#include "platform/win32/sync.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/gpu/runtime/runtime_d3d12.h"

namespace vx::gpu {

namespace {

// Presents frames to a window and keeps the wrapped back buffers in step with the swap chain.
// CreateWindowSurface builds the chain, records what was really granted and hands it to
// SwapChainD3D12, which wraps the buffers at once. A frame normally runs WaitForFrame,
// CurrentTarget, the caller's rendering and then Present, whose point marks the end of that frame
// on the direct queue. Resize drops the wrapped buffers and acquires them again, because DXGI
// cannot resize while references to them remain.
constexpr std::uint32_t kDrainMs = 2000;

class SwapChainD3D12 final : public WindowSurface {
 public:
  // Takes over frameLatencyObject, which the destructor closes. desc must carry the buffer count
  // the chain really has, as AcquireBuffers asks for exactly that many.
  SwapChainD3D12(std::shared_ptr<GpuRuntime> runtime, std::shared_ptr<d3d12::SwapChain> swapChain,
                 win32::HANDLE frameLatencyObject, const SurfaceDesc& desc, bool tearing)
      : runtime_(std::move(runtime)),
        d3d_(dynamic_cast<RuntimeD3D12*>(runtime_.get())),
        swapChain_(std::move(swapChain)),
        frameLatencyObject_(frameLatencyObject),
        desc_(desc),
        tearing_(tearing) {
    AcquireBuffers();
  }
  ~SwapChainD3D12() override {
    // The buffers are released before their swap chain, and the runtime goes last because this may
    // be its final reference.
    buffers_.clear();
    if (frameLatencyObject_) win32::CloseHandle(frameLatencyObject_);
    swapChain_.reset();
    runtime_.reset();
  }

  bool IsValid() const override { return swapChain_ && !buffers_.empty(); }
  SurfaceSize Size() const override { return {desc_.width, desc_.height}; }

  TextureRef CurrentTarget() const override {
    if (!swapChain_ || buffers_.empty()) return {};
    // Asked anew on each call, because the index moves on with every present.
    const std::uint32_t i = swapChain_->GetCurrentBackBufferIndex();
    return i < buffers_.size() ? buffers_[i] : TextureRef{};
  }

  TimelinePoint Present(const TimelinePoint& /*lastWork*/) override {
    if (!swapChain_ || buffers_.empty()) return {};
    std::uint32_t interval = syncInterval_;
    std::uint32_t flags = interval == 0 ? d3d12::DXGI_PRESENT_DO_NOT_WAIT : 0;
    if (tearing_) {
      // DXGI accepts the tearing flag only with a sync interval of 0, so a surface with tearing
      // ignores syncInterval_.
      interval = 0;
      flags = d3d12::DXGI_PRESENT_ALLOW_TEARING | d3d12::DXGI_PRESENT_DO_NOT_WAIT;
    }
    const d3d12::HRESULT result = swapChain_->Present(interval, flags);
    // With DO_NOT_WAIT a busy queue is reported as a failure instead of blocking; such a present
    // returns an empty point and is not counted.
    if (d3d12::Failed(result)) return {};
    // Occlusion is a success code, so an occluded present raises both counters.
    if (result == d3d12::DXGI_STATUS_OCCLUDED) ++occludedCount_;
    ++presentCount_;
    // Signalled after the present on the same queue, so the point covers the frame's earlier work
    // on it.
    return runtime_ ? runtime_->Signal(QueueKind::Direct) : TimelinePoint{};
  }

  void SetSyncInterval(std::int32_t interval) override {
    // A negative interval means the default of 1, and the rest is limited to 0 to 4: -3 becomes 1
    // and 9 becomes 4.
    const auto clamped = static_cast<std::uint32_t>(std::clamp(interval < 0 ? 1 : interval, 0, 4));
    if (clamped == syncInterval_) return;
    if (swapChain_) swapChain_->SetMaximumFrameLatency(clamped > 0 ? 1 : 2);
    syncInterval_ = clamped;
  }

  bool WaitForFrame(std::uint32_t timeoutMs) override {
    // Without a waitable object there is nothing to pace against, so the caller may go ahead at
    // once. Otherwise false means a timeout or a failed wait.
    if (!frameLatencyObject_) return true;
    return win32::WaitForSingleObjectEx(frameLatencyObject_, timeoutMs, false) == win32::WAIT_OBJECT_0;
  }

  // A zero size, as a minimised window reports, is refused and leaves the surface as it was; an
  // unchanged size succeeds without touching the chain.
  bool Resize(SurfaceSize size) override {
    if (!swapChain_ || size.width == 0 || size.height == 0) return false;
    if (size.width == desc_.width && size.height == desc_.height) return true;
    // The GPU may still be drawing into the old buffers, so this waits for everything queued so
    // far, for at most kDrainMs.
    if (runtime_) runtime_->Wait(runtime_->Signal(QueueKind::Direct), kDrainMs);
    buffers_.clear();
    // ResizeBuffers has to be given the same waitable and tearing flags the chain was created
    // with; DXGI does not allow them to change here.
    std::uint32_t flags = d3d12::DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;
    if (tearing_) flags |= d3d12::DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING;
    if (d3d12::Failed(swapChain_->ResizeBuffers(desc_.bufferCount, size.width, size.height,
                                                d3d12::Format::B8G8R8A8_UNORM, flags))) {
      // desc_ has not been changed yet, so wrapping the existing buffers again puts the surface
      // back at its old size.
      AcquireBuffers();
      return false;
    }
    desc_.width = size.width;
    desc_.height = size.height;
    if (d3d12::SwapChainDesc1 made; d3d12::Succeeded(swapChain_->GetDesc1(&made)) && made.buffer_count != 0) {
      desc_.bufferCount = made.buffer_count;
    }
    AcquireBuffers();
    return !buffers_.empty();
  }

  std::uint64_t PresentCount() const override { return presentCount_; }
  std::uint64_t OccludedCount() const override { return occludedCount_; }

 private:
  // All or nothing: one missing buffer empties the list, which makes IsValid false. Buffer i must
  // sit at index i, since CurrentTarget looks it up by the chain's own index.
  void AcquireBuffers() {
    buffers_.clear();
    if (!swapChain_ || !d3d_ || desc_.bufferCount == 0) return;
    for (std::uint32_t i = 0; i < desc_.bufferCount; ++i) {
      std::shared_ptr<d3d12::Resource> buffer;
      if (d3d12::Failed(swapChain_->GetBuffer(i, &buffer)) || !buffer) {
        buffers_.clear();
        return;
      }
      if (d3d_->DebugNames()) buffer->SetName(L"vx::gpu swap chain buffer");
      buffers_.push_back(d3d_->WrapSwapChainBuffer(std::move(buffer), i));
    }
  }

  std::uint32_t syncInterval_ = 1;
  // Declared before d3d_, which is initialised from it; members are initialised in declaration
  // order.
  std::shared_ptr<GpuRuntime> runtime_;
  RuntimeD3D12* d3d_;
  std::shared_ptr<d3d12::SwapChain> swapChain_;
  win32::HANDLE frameLatencyObject_;
  SurfaceDesc desc_;
  bool tearing_;
  std::vector<TextureRef> buffers_;
  std::uint64_t presentCount_ = 0;
  std::uint64_t occludedCount_ = 0;
};

}  // namespace

// Returns null on any failure that leaves no usable surface. Tearing is a request: it is dropped
// silently when the system does not support it.
std::shared_ptr<WindowSurface> CreateWindowSurface(const std::shared_ptr<GpuRuntime>& runtime, win32::HWND window,
                                                   const SurfaceDesc& desc) {
  auto* d3d = dynamic_cast<RuntimeD3D12*>(runtime.get());
  if (!d3d || !window || desc.width == 0 || desc.height == 0 || !d3d->DirectQueue()) return nullptr;
  std::shared_ptr<d3d12::Factory> factory;
  if (d3d12::Failed(d3d12::CreateDXGIFactory2(0, &factory)) || !factory) return nullptr;
  bool tearing = false;
  if (desc.allowTearing) {
    std::int32_t allowed = 0;
    tearing = d3d12::Succeeded(factory->CheckFeatureSupport(d3d12::DxgiFeature::PRESENT_ALLOW_TEARING, &allowed,
                                                            sizeof allowed)) &&
              allowed != 0;
  }
  SurfaceDesc recorded = desc;
  // Flip-model chains need at least two buffers, so a request for 0 or 1 becomes 2 while 3 stays
  // 3.
  recorded.bufferCount = std::max<std::uint32_t>(2, desc.bufferCount);
  const d3d12::SwapChainDesc1 chainDesc{
      .width = desc.width,
      .height = desc.height,
      .format = d3d12::Format::B8G8R8A8_UNORM,
      .stereo = false,
      .sample_count = 1,
      .sample_quality = 0,
      .buffer_usage = d3d12::DXGI_USAGE_RENDER_TARGET_OUTPUT,
      .buffer_count = recorded.bufferCount,
      .scaling = d3d12::DXGI_SCALING_NONE,
      .swap_effect = d3d12::DXGI_SWAP_EFFECT_FLIP_DISCARD,
      .alpha_mode = d3d12::DXGI_ALPHA_MODE_IGNORE,
      .flags = d3d12::DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT |
               (tearing ? d3d12::DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING : 0u)};
  std::shared_ptr<d3d12::SwapChain> swapChain;
  if (d3d12::Failed(factory->CreateSwapChainForHwnd(d3d->DirectQueue(), window, chainDesc, &swapChain)) ||
      !swapChain) {
    return nullptr;
  }
  // Stops DXGI from switching to full screen on Alt+Enter by itself.
  factory->MakeWindowAssociation(window, d3d12::DXGI_MWA_NO_ALT_ENTER);
  // A swap chain may hold more buffers than asked for (a surface's minimum).
  if (d3d12::SwapChainDesc1 made; d3d12::Succeeded(swapChain->GetDesc1(&made)) && made.buffer_count != 0) {
    recorded.bufferCount = made.buffer_count;
  }
  // A latency of 0 is not valid for DXGI, so it is taken as 1.
  swapChain->SetMaximumFrameLatency(desc.maxFrameLatency == 0 ? 1 : desc.maxFrameLatency);
  const win32::HANDLE latency = swapChain->GetFrameLatencyWaitableObject();
  auto surface = std::make_shared<SwapChainD3D12>(runtime, std::move(swapChain), latency, recorded, tearing);
  // If the buffers could not be wrapped, dropping the surface here also closes the latency handle
  // it took over.
  return surface->IsValid() ? surface : nullptr;
}

}  // namespace vx::gpu
