// The one Direct3D 11 device of the process that windows, their 2-D painters
// and the application share, with its re-entrant timed lock, textures made on
// it, read-back, its shared fence, and the process-wide values through which
// it and the GPU UI renderer cooperate (renderer-active flag, fence handles
// and values, the registry of textures shared by NT handle).
//
// Nothing here throws: failures are empty pointers, false or 0.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/handles.h"

namespace d3d11 {
class Device;
class DeviceContext;
class Texture2D;
}  // namespace d3d11

namespace vx::ui {

// A texture of the shared device. format: 0 B8G8R8A8_UNORM, 2 R16G16B16A16_FLOAT.
struct GraphicsTexture {
  std::shared_ptr<d3d11::Texture2D> texture;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t format = 0;
};

// A texture shared by NT handle, filed under the address of the object it
// describes. The registry owns the handle until the key is unregistered or
// registered again with another handle.
struct SharedTextureEntry {
  win32::HANDLE handle = nullptr;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool usable = false;
  std::uint64_t sequence = 0;  // raised by every registration
};

struct VideoMemory {
  bool ok = false;
  std::uint64_t current_usage = 0;  // bytes
  std::uint64_t budget = 0;         // bytes
};

// Options of the device's creation. None is defined yet: callers pass the
// default value, so options can be added without touching them.
struct GraphicsDeviceOptions {};

class GraphicsDevice {
 public:
  // Microseconds of a steady clock; tests inject their own.
  using SteadyClock = std::int64_t (*)();

  // allow_warp: fall back to the software rasteriser when no hardware device
  // can be made. luid: the adapter's identifier, 0 for the high-performance
  // one. Empty on failure.
  static std::shared_ptr<GraphicsDevice> Create(bool allow_warp, bool video, std::uint64_t luid,
                                                const GraphicsDeviceOptions& options = {});

  ~GraphicsDevice();
  GraphicsDevice(const GraphicsDevice&) = delete;
  GraphicsDevice& operator=(const GraphicsDevice&) = delete;

  // Not add-referenced beyond the shared pointer; null without a device.
  std::shared_ptr<d3d11::Device> D3D11Device() const;
  std::shared_ptr<d3d11::DeviceContext> ImmediateContext() const;

  bool hardware() const { return hardware_; }
  bool video() const { return video_; }
  bool level_11() const { return level_11_; }
  bool level_10() const { return level_10_; }
  std::uint32_t feature_level() const { return feature_level_; }
  const std::wstring& adapter_name() const { return adapter_name_; }

  // ---- the device lock: recursive for its owner ----
  // Waits at most timeout_micros (0 or less: no wait) for the lock. A failed
  // attempt marks the lock pending; the next success clears that.
  bool Lock(std::int32_t timeout_micros);
  bool TryLock() { return Lock(0); }
  // Releases one level; only the owning thread calls it.
  void Unlock();
  // Blocks until the lock is had, first letting a thread whose timed attempt
  // failed (pending) in: it waits up to 50 ms for pending to clear.
  void LockAfterPending();
  // True when a Lock or TryLock was called within the last 50 ms.
  bool LockAttemptedRecently() const;
  // For tests: the clock of the last-attempt time (null: the steady clock).
  void SetSteadyClockForTesting(SteadyClock clock);
  // For tests: how long LockAfterPending waits for pending to clear.
  void SetPendingGraceForTesting(std::chrono::milliseconds grace);
  // For tests: how many threads wait in LockAfterPending for pending to clear.
  std::int32_t PendingWaitersForTesting() const;

  VideoMemory QueryVideoMemory() const;

  // ---- textures and read-back ----
  // A w x h B8G8R8A8 copy of source, which must be exactly that (one mip,
  // one slice, one sample).
  std::shared_ptr<GraphicsTexture> CopyTexture(d3d11::Texture2D* source, std::int32_t width, std::int32_t height);
  // Rows of width x 4 (or x 8) bytes without gaps; sides 1..16384.
  std::shared_ptr<GraphicsTexture> CreateTextureBgra8(const void* pixels, std::int32_t width, std::int32_t height);
  std::shared_ptr<GraphicsTexture> CreateTextureRgba16Float(const void* pixels, std::int32_t width,
                                                            std::int32_t height);
  // On success out holds height rows of width x 4 bytes; on failure it keeps
  // its content.
  bool ReadPixelsBgra8(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height,
                       std::vector<std::uint8_t>* out);
  bool ReadPixelsRgb10A2(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height,
                         std::vector<std::uint8_t>* out);

  // ---- fences ----
  // The handle of this device's shared fence; 0 while the GPU renderer is not
  // active. Made on the first call while active; a failed first attempt is
  // not repeated.
  win32::HANDLE CreateSharedFence();
  // Raises the own fence by one: the value, 0 on failure (a value whose
  // signal failed stays counted).
  std::uint64_t SignalSharedFence();
  // Makes the context's later work wait for the GPU renderer's fence.
  bool WaitForRendererFence(std::uint64_t value);

  // ---- process-wide values ----
  static void SetGpuRendererActive(bool active);
  static bool GpuRendererActive();
  static void SetSharedDeviceHandle(win32::HANDLE handle);
  static win32::HANDLE SharedDeviceHandle();
  // Raises the renderer frame value to value when that is larger.
  static void AdvanceSharedFrameValue(std::uint64_t value);
  static std::uint64_t SharedFrameValue();
  static win32::HANDLE DeviceFenceHandle();
  static std::uint64_t DeviceFenceValue();

  // ---- the registry of shared textures ----
  static void RegisterSharedTexture(std::uint64_t key, win32::HANDLE handle, std::uint32_t width,
                                    std::uint32_t height, bool usable);
  static void UnregisterSharedTexture(std::uint64_t key);
  // A copy; all zero for key 0 or an unknown key. The handle stays the registry's.
  static SharedTextureEntry LookupSharedTexture(std::uint64_t key);

 private:
  struct State;
  GraphicsDevice();
  // Blocking acquisition, recursive for the owner, regardless of pending.
  void LockBlocking();
  std::shared_ptr<GraphicsTexture> CreateTexture(const void* pixels, std::int32_t width, std::int32_t height,
                                                 bool wide);
  bool ReadPixels(d3d11::Texture2D* texture, std::int32_t width, std::int32_t height, std::uint32_t format,
                  std::vector<std::uint8_t>* out);

  std::unique_ptr<State> state_;
  bool hardware_ = false;
  bool video_ = false;
  bool level_11_ = false;
  bool level_10_ = false;
  std::uint32_t feature_level_ = 0;
  std::wstring adapter_name_;
};

// The registry behind RegisterSharedTexture: a map from the 64-bit key to
// its entry (FNV-1a 64 over the key's bytes, 8 buckets at first, load factor
// 1.0) under a mutex, and the sequence counter. Built on first use.
class SharedTextureRegistry {
 public:
  static SharedTextureRegistry& Instance();
  void Register(std::uint64_t key, win32::HANDLE handle, std::uint32_t width, std::uint32_t height, bool usable);
  void Unregister(std::uint64_t key);
  SharedTextureEntry Lookup(std::uint64_t key) const;

 private:
  struct Table;
  SharedTextureRegistry();
  ~SharedTextureRegistry();
  std::unique_ptr<Table> table_;
};

}  // namespace vx::ui
