// The interface through which a painter draws on a Direct3D 11 device that
// others share: the device itself and its re-entrant lock.
#pragma once

#include <cstdint>
#include <memory>

namespace d3d11 {
class Device;
}

namespace vx::ui {

class GraphicsDeviceProvider {
 public:
  virtual ~GraphicsDeviceProvider() = default;
  // The shared device, or null when it cannot be had (the painter then makes
  // its own).
  virtual std::shared_ptr<d3d11::Device> D3D11Device() = 0;
  // Waits at most timeout_micros for the lock; true when it was taken. A
  // provider without a timed lock only tries (the time-out is ignored).
  virtual bool Lock(std::int32_t timeout_micros) {
    static_cast<void>(timeout_micros);
    return TryLock();
  }
  // Takes the lock only when it is free at once.
  virtual bool TryLock() = 0;
  virtual void Unlock() = 0;
};

}  // namespace vx::ui
