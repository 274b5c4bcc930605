// The software DXGI device, its factory and swap chains presenting through
// the window link.
#include <new>

#include "platform/d2d/dxgi.h"
#include "platform/d2d/fault.h"
#include "platform/d2d/window_link.h"

namespace d2d {

HRESULT CreateDxgiDevice(std::shared_ptr<DxgiDevice>* device) {
  if (device == nullptr) return E_INVALIDARG;
  *device = std::make_shared<DxgiDevice>();
  return S_OK;
}

HRESULT DxgiDevice::SetMaximumFrameLatency(std::uint32_t frames) {
  if (frames < 1 || frames > 16) return E_INVALIDARG;
  max_frame_latency_ = frames;
  return S_OK;
}

HRESULT DxgiDevice::GetMaximumFrameLatency(std::uint32_t* frames) const {
  if (frames == nullptr) return E_INVALIDARG;
  *frames = max_frame_latency_;
  return S_OK;
}

HRESULT DxgiDevice::GetParentFactory(std::shared_ptr<DxgiFactory>* factory) {
  if (factory == nullptr) return E_INVALIDARG;
  *factory = std::make_shared<DxgiFactory>();
  return S_OK;
}

namespace {

// A back buffer of the given size, or null when it cannot be allocated.
std::shared_ptr<DxgiSurface> MakeBuffer(std::uint32_t width, std::uint32_t height) {
  auto store = std::make_shared<PixelStore>();
  store->width = width;
  store->height = height;
  store->stride = width * 4;
  try {
    store->bytes.assign(std::size_t{store->stride} * height, 0);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return std::make_shared<DxgiSurface>(std::move(store));
}

// Width and height 0 take the window's client size (at least 1 by 1). The
// size is read in every case, so a destroyed window fails with E_FAIL.
HRESULT ResolveSize(win32::HWND window, std::uint32_t* width, std::uint32_t* height) {
  int w = 0, h = 0;
  if (!window_link::GetClientSizeInPixels(window, &w, &h)) return E_FAIL;
  if (*width == 0) *width = w > 0 ? static_cast<std::uint32_t>(w) : 1;
  if (*height == 0) *height = h > 0 ? static_cast<std::uint32_t>(h) : 1;
  return S_OK;
}

}  // namespace

HRESULT DxgiFactory::CreateSwapChainForHwnd(DxgiDevice* device, win32::HWND window, const SwapChainDesc1& desc,
                                            std::shared_ptr<SwapChain>* swap_chain) {
  if (device == nullptr || swap_chain == nullptr) return E_INVALIDARG;
  if (const HRESULT forced = testing::TakeForcedResult(testing::FaultPoint::kCreateSwapChain); FAILED(forced)) {
    return forced;
  }
  if (window == nullptr || desc.format != DxgiFormat::B8G8R8A8_UNORM || desc.stereo || desc.sample.count != 1 ||
      desc.sample.quality != 0 || desc.buffer_count < 2 || desc.buffer_count > 16) {
    return DXGI_ERROR_INVALID_CALL;
  }
  SwapChainDesc1 d = desc;
  if (const HRESULT hr = ResolveSize(window, &d.width, &d.height); FAILED(hr)) return hr;
  if (d.width > kMaximumBitmapSize || d.height > kMaximumBitmapSize) return DXGI_ERROR_INVALID_CALL;
  auto chain = std::make_shared<SwapChain>(window, d);
  std::shared_ptr<DxgiSurface> buffer;
  if (FAILED(chain->GetBuffer(0, &buffer)) || !buffer) return E_OUTOFMEMORY;
  *swap_chain = std::move(chain);
  return S_OK;
}

HRESULT DxgiFactory::MakeWindowAssociation(win32::HWND, std::uint32_t) { return S_OK; }

SwapChain::SwapChain(win32::HWND window, const SwapChainDesc1& desc)
    : window_(window), desc_(desc), back_buffer_(MakeBuffer(desc.width, desc.height)) {}

HRESULT SwapChain::GetBuffer(std::uint32_t index, std::shared_ptr<DxgiSurface>* surface) {
  if (surface == nullptr || index != 0) return DXGI_ERROR_INVALID_CALL;
  if (!back_buffer_) return E_OUTOFMEMORY;
  *surface = back_buffer_;
  return S_OK;
}

HRESULT SwapChain::ResizeBuffers(std::uint32_t count, std::uint32_t width, std::uint32_t height, DxgiFormat format,
                                 std::uint32_t) {
  // The chain's own reference and the store's are the only ones allowed.
  if (back_buffer_ && (back_buffer_.use_count() > 1 || back_buffer_->store().use_count() > 1)) {
    return DXGI_ERROR_INVALID_CALL;
  }
  if (count != 0 && (count < 2 || count > 16)) return DXGI_ERROR_INVALID_CALL;
  if (format != DxgiFormat::UNKNOWN && format != DxgiFormat::B8G8R8A8_UNORM) return DXGI_ERROR_INVALID_CALL;
  if (const HRESULT hr = ResolveSize(window_, &width, &height); FAILED(hr)) return hr;
  if (width > kMaximumBitmapSize || height > kMaximumBitmapSize) return DXGI_ERROR_INVALID_CALL;
  // A buffer of the asked size is kept: a new one would cost its allocation
  // and the page faults of its first fill (megabytes for a window), and a
  // resized buffer's contents are undefined either way.
  if (!back_buffer_ || back_buffer_->store()->width != width || back_buffer_->store()->height != height) {
    std::shared_ptr<DxgiSurface> buffer = MakeBuffer(width, height);
    if (!buffer) return E_OUTOFMEMORY;
    back_buffer_ = std::move(buffer);
  }
  if (count != 0) desc_.buffer_count = count;
  desc_.width = width;
  desc_.height = height;
  return S_OK;
}

HRESULT SwapChain::Present(std::uint32_t sync_interval, std::uint32_t flags, const RectU* dirty) {
  if (sync_interval > 4) return DXGI_ERROR_INVALID_CALL;
  if (const HRESULT forced = testing::TakeForcedResult(testing::FaultPoint::kPresent); forced != S_OK) {
    return forced;
  }
  // Presents never wait here, so DO_NOT_WAIT changes nothing; the call's
  // arguments are kept for the caller to inspect.
  last_sync_interval_ = sync_interval;
  last_present_flags_ = flags;
  if (!back_buffer_) return DXGI_ERROR_DEVICE_RESET;
  const PixelStore& store = *back_buffer_->store();
  if (!window_link::PresentFrame(window_, store.bytes.data(), static_cast<int>(store.width),
                                 static_cast<int>(store.height), static_cast<int>(store.stride), dirty)) {
    return DXGI_ERROR_DEVICE_RESET;
  }
  ++present_count_;
  return S_OK;
}

HRESULT SwapChain::GetDesc1(SwapChainDesc1* desc) const {
  if (desc == nullptr) return E_INVALIDARG;
  *desc = desc_;
  return S_OK;
}

}  // namespace d2d
