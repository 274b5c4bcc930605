// The presentation side of the drawing layer: a software device standing in
// for the DXGI device (frame latency), its factory, swap chains for windows
// and their back-buffer surfaces. A swap chain presents through the window
// link (window_link.h), which hands finished BGRA frames to the window system.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d2d/types.h"

namespace win32 {
struct HWND__;
using HWND = HWND__*;
}  // namespace win32

namespace d2d {

class DxgiFactory;
class SwapChain;

// CPU memory behind a swap-chain buffer, a bitmap or a texture: rows of
// 4-byte (B8G8R8A8, R10G10B10A2) or 8-byte (R16G16B16A16 float) pixels.
struct PixelStore {
  std::vector<std::uint8_t> bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t stride = 0;
};

// The pixels of a swap chain's back buffer or of a Direct3D 11 texture, as
// bitmaps are made over them (sharing the memory, not copying it).
class DxgiSurface {
 public:
  explicit DxgiSurface(std::shared_ptr<PixelStore> store, DxgiFormat format = DxgiFormat::B8G8R8A8_UNORM)
      : store_(std::move(store)), format_(format) {}
  const std::shared_ptr<PixelStore>& store() const { return store_; }
  SizeU size() const { return {store_->width, store_->height}; }
  DxgiFormat format() const { return format_; }

 private:
  std::shared_ptr<PixelStore> store_;
  DxgiFormat format_;
};

// The device the drawing layer renders with (the processor).
class DxgiDevice {
 public:
  // 1..16; anything else is E_INVALIDARG. Presents are synchronous here, so
  // the value is kept for the caller and does not throttle.
  HRESULT SetMaximumFrameLatency(std::uint32_t frames);
  HRESULT GetMaximumFrameLatency(std::uint32_t* frames) const;
  // Stands for the adapter's parent factory.
  HRESULT GetParentFactory(std::shared_ptr<DxgiFactory>* factory);

 private:
  std::uint32_t max_frame_latency_ = 3;
};

HRESULT CreateDxgiDevice(std::shared_ptr<DxgiDevice>* device);

enum class Scaling : std::uint32_t { STRETCH = 0, NONE = 1 };
enum class SwapEffect : std::uint32_t { DISCARD = 0, FLIP_DISCARD = 3 };
inline constexpr std::uint32_t DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
inline constexpr std::uint32_t DXGI_PRESENT_DO_NOT_WAIT = 8;
inline constexpr std::uint32_t DXGI_MWA_NO_ALT_ENTER = 2;

struct SampleDesc {
  std::uint32_t count = 1;
  std::uint32_t quality = 0;
};

struct SwapChainDesc1 {
  std::uint32_t width = 0;   // 0: the window's client width
  std::uint32_t height = 0;  // 0: the window's client height
  DxgiFormat format = DxgiFormat::B8G8R8A8_UNORM;
  bool stereo = false;
  SampleDesc sample = {};
  std::uint32_t buffer_usage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  std::uint32_t buffer_count = 2;
  Scaling scaling = Scaling::NONE;
  SwapEffect swap_effect = SwapEffect::FLIP_DISCARD;
  AlphaMode alpha_mode = AlphaMode::IGNORE;
  std::uint32_t flags = 0;
};

class DxgiFactory {
 public:
  // Fails with DXGI_ERROR_INVALID_CALL for a null window, a format other than
  // B8G8R8A8, stereo, multisampling, a buffer count outside 2..16 or a size
  // above kMaximumBitmapSize; E_FAIL when the window's size cannot be read
  // (an unknown or destroyed window).
  HRESULT CreateSwapChainForHwnd(DxgiDevice* device, win32::HWND window, const SwapChainDesc1& desc,
                                 std::shared_ptr<SwapChain>* swap_chain);
  // The window system has no full-screen toggle to suppress: does nothing.
  HRESULT MakeWindowAssociation(win32::HWND window, std::uint32_t flags);
};

class SwapChain {
 public:
  SwapChain(win32::HWND window, const SwapChainDesc1& desc);

  // Buffer 0 is the back buffer (the flip model exposes no other).
  HRESULT GetBuffer(std::uint32_t index, std::shared_ptr<DxgiSurface>* surface);
  // count 0 keeps the count, width/height 0 take the window's client size,
  // UNKNOWN keeps the format. DXGI_ERROR_INVALID_CALL while a reference to the
  // back buffer (a surface or a bitmap over it) is still held.
  HRESULT ResizeBuffers(std::uint32_t count, std::uint32_t width, std::uint32_t height, DxgiFormat format,
                        std::uint32_t flags);
  // Hands the back buffer to the window. Sync intervals above 4 are
  // DXGI_ERROR_INVALID_CALL. A window that refuses the frame gives
  // DXGI_ERROR_DEVICE_RESET, so the caller re-creates its target; the fault
  // hook may force any result (busy, removed, reset).
  // With a dirty rectangle (back-buffer pixels) only those pixels reach the
  // window; the rest shows the frame presented before.
  HRESULT Present(std::uint32_t sync_interval, std::uint32_t flags, const RectU* dirty = nullptr);
  HRESULT GetDesc1(SwapChainDesc1* desc) const;
  std::uint64_t present_count() const { return present_count_; }
  // The sync interval and flags of the last Present that reached the window
  // link or failed there (forced results and invalid intervals excluded).
  std::uint32_t last_sync_interval() const { return last_sync_interval_; }
  std::uint32_t last_present_flags() const { return last_present_flags_; }

 private:
  win32::HWND window_;
  SwapChainDesc1 desc_;
  std::shared_ptr<DxgiSurface> back_buffer_;
  std::uint64_t present_count_ = 0;
  std::uint32_t last_sync_interval_ = 0;
  std::uint32_t last_present_flags_ = 0;
};

}  // namespace d2d
