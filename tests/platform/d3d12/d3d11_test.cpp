// The Direct3D 11 subset: driver choice, the immediate context, the DXGI
// device, and the queries that report a software adapter.
#include <gtest/gtest.h>

#include "platform/d2d/dxgi.h"
#include "platform/d3d12/d3d11.h"

namespace d3d11 {
namespace {

constexpr FeatureLevel kLevels[] = {FeatureLevel::k11_1, FeatureLevel::k11_0, FeatureLevel::k10_1,
                                    FeatureLevel::k10_0};

TEST(D3d11, HardwareFailsAndWarpSucceeds) {
  std::shared_ptr<Device> device;
  std::shared_ptr<DeviceContext> context;
  FeatureLevel level{};
  EXPECT_EQ(D3D11CreateDevice(DriverType::HARDWARE, D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels, 4,
                              D3D11_SDK_VERSION, &device, &level, &context),
            DXGI_ERROR_UNSUPPORTED);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(D3D11CreateDevice(DriverType::WARP, D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels, 4, 6, &device,
                              &level, &context),
            d2d::E_INVALIDARG);
  ASSERT_EQ(D3D11CreateDevice(DriverType::WARP, D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels, 4, D3D11_SDK_VERSION,
                              &device, &level, &context),
            d2d::S_OK);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(level, FeatureLevel::k11_1);
  std::shared_ptr<DeviceContext> again;
  device->GetImmediateContext(&again);
  EXPECT_EQ(again, context) << "one immediate context per device";
}

TEST(D3d11, DeviceQueries) {
  std::shared_ptr<Device> device;
  ASSERT_EQ(D3D11CreateDevice(DriverType::WARP, 0, kLevels, 4, D3D11_SDK_VERSION, &device, nullptr, nullptr),
            d2d::S_OK);
  std::shared_ptr<d2d::DxgiDevice> dxgi;
  ASSERT_EQ(device->QueryDxgiDevice(&dxgi), d2d::S_OK);
  ASSERT_NE(dxgi, nullptr);
  EXPECT_EQ(dxgi->SetMaximumFrameLatency(1), d2d::S_OK);

  AdapterDesc1 desc;
  ASSERT_EQ(device->GetAdapterDesc1(&desc), d2d::S_OK);
  EXPECT_NE(desc.flags & DXGI_ADAPTER_FLAG_SOFTWARE, 0u);

  VideoMemoryInfo memory{.budget = 5, .current_usage = 7};
  EXPECT_EQ(device->QueryVideoMemoryInfo(&memory), E_NOINTERFACE);
  EXPECT_EQ(memory.budget, 0u);
  EXPECT_EQ(memory.current_usage, 0u);

  std::shared_ptr<RenderTargetView> view = std::make_shared<RenderTargetView>();
  EXPECT_EQ(device->CreateRenderTargetViewOfSwapChainBuffer(nullptr, &view), E_NOINTERFACE);
  EXPECT_EQ(view, nullptr);
}

}  // namespace
}  // namespace d3d11
