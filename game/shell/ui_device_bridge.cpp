// The game's graphics-device provider: each slot forwards to the device.
#include "game/shell/ui_device_bridge.h"

#include "toolkit/gpu/device/graphics_device.h"

namespace vx::ui {

UiDeviceBridge::~UiDeviceBridge() = default;

std::shared_ptr<d3d11::Device> UiDeviceBridge::D3D11Device() { return device_ ? device_->D3D11Device() : nullptr; }

bool UiDeviceBridge::Lock(std::int32_t timeout_micros) { return device_ && device_->Lock(timeout_micros); }

bool UiDeviceBridge::TryLock() { return device_ && device_->TryLock(); }

void UiDeviceBridge::Unlock() {
  if (device_) device_->Unlock();
}

}  // namespace vx::ui
