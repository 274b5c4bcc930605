// The game's provider of the shared graphics device: hands the device's
// Direct3D 11 device and its lock to the windows and their painters.
#pragma once

#include <cstdint>
#include <memory>

#include "toolkit/painter/graphics_device_provider.h"

namespace vx::ui {

class GraphicsDevice;

class UiDeviceBridge final : public GraphicsDeviceProvider {
 public:
  UiDeviceBridge() = default;
  explicit UiDeviceBridge(std::shared_ptr<GraphicsDevice> device) : device_(std::move(device)) {}
  ~UiDeviceBridge() override;

  void SetDevice(std::shared_ptr<GraphicsDevice> device) { device_ = std::move(device); }
  const std::shared_ptr<GraphicsDevice>& Device() const { return device_; }

  // Each forwards to the held device: null, false or nothing without one.
  std::shared_ptr<d3d11::Device> D3D11Device() override;
  bool Lock(std::int32_t timeout_micros) override;
  bool TryLock() override;
  void Unlock() override;

 private:
  std::shared_ptr<GraphicsDevice> device_;
};

}  // namespace vx::ui
