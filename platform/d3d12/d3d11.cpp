// Device creation and the device's queries over the drawing layer's
// processor device.
#include "platform/d3d12/d3d11.h"

#include "platform/d2d/dxgi.h"

namespace d3d11 {

Device::Device(FeatureLevel level, std::shared_ptr<d2d::DxgiDevice> dxgi) : level_(level), dxgi_(std::move(dxgi)) {}

void Device::GetImmediateContext(std::shared_ptr<DeviceContext>* context) {
  if (context != nullptr) *context = immediate_;
}

HRESULT Device::QueryDxgiDevice(std::shared_ptr<d2d::DxgiDevice>* dxgi) {
  if (dxgi == nullptr) return d2d::E_INVALIDARG;
  *dxgi = dxgi_;
  return d2d::S_OK;
}

HRESULT Device::GetAdapterDesc1(AdapterDesc1* desc) const {
  if (desc == nullptr) return d2d::E_INVALIDARG;
  *desc = AdapterDesc1{.description = L"Software rasterizer", .flags = DXGI_ADAPTER_FLAG_SOFTWARE};
  return d2d::S_OK;
}

HRESULT Device::QueryVideoMemoryInfo(VideoMemoryInfo* info) const {
  if (info != nullptr) *info = {};
  return E_NOINTERFACE;
}

HRESULT Device::CreateRenderTargetViewOfSwapChainBuffer(d2d::SwapChain*, std::shared_ptr<RenderTargetView>* view) {
  if (view != nullptr) view->reset();
  return E_NOINTERFACE;
}

HRESULT D3D11CreateDevice(DriverType driver, std::uint32_t, const FeatureLevel* levels, std::uint32_t level_count,
                          std::uint32_t sdk_version, std::shared_ptr<Device>* device, FeatureLevel* chosen_level,
                          std::shared_ptr<DeviceContext>* immediate) {
  if (device == nullptr || sdk_version != D3D11_SDK_VERSION || (levels == nullptr && level_count != 0)) {
    return d2d::E_INVALIDARG;
  }
  device->reset();
  if (driver == DriverType::HARDWARE) return DXGI_ERROR_UNSUPPORTED;
  if (driver != DriverType::WARP) return d2d::E_INVALIDARG;
  std::shared_ptr<d2d::DxgiDevice> dxgi;
  if (const HRESULT hr = d2d::CreateDxgiDevice(&dxgi); d2d::FAILED(hr)) return hr;
  const FeatureLevel level = level_count > 0 ? levels[0] : FeatureLevel::k11_0;
  auto made = std::make_shared<Device>(level, std::move(dxgi));
  if (chosen_level != nullptr) *chosen_level = level;
  if (immediate != nullptr) made->GetImmediateContext(immediate);
  *device = std::move(made);
  return d2d::S_OK;
}

}  // namespace d3d11
