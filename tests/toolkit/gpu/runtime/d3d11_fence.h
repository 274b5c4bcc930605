// A shared fence of the Direct3D 11 stand-in, its context and its handle;
// a shared texture of the stand-in and its handle.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "platform/d3d12/d3d11.h"
#include "platform/win32/sync.h"

namespace vx::gpu::testing {

// Makes a WARP device and shares a fence or a texture of it through a handle that other code can
// open. The constructors do all the work: a failed device or handle call is recorded as a test
// failure without stopping the test, while a refused fence or texture only leaves the handle null.
// Check Ready() before using either object.
struct D3D11Fence {
  std::shared_ptr<d3d11::Device> device;
  std::shared_ptr<d3d11::DeviceContext> context;
  std::shared_ptr<d3d11::Fence> fence;
  win32::HANDLE handle = nullptr;

  D3D11Fence() {
    EXPECT_EQ(d3d11::D3D11CreateDevice(d3d11::DriverType::WARP, 0, nullptr, 0, d3d11::D3D11_SDK_VERSION, &device,
                                       nullptr, &context),
              d2d::S_OK);
    if (device && d2d::SUCCEEDED(device->CreateFence(0, d3d11::FenceFlag::SHARED, &fence))) {
      EXPECT_EQ(fence->CreateSharedHandle(nullptr, d3d11::GENERIC_ALL, nullptr, &handle), d2d::S_OK);
    }
  }
  D3D11Fence(const D3D11Fence&) = delete;
  D3D11Fence& operator=(const D3D11Fence&) = delete;
  bool Ready() const { return handle != nullptr; }
  // Dereferences the context and the fence unchecked, so call it only once Ready() is true.
  bool Signal(std::uint64_t value) { return context->Signal(fence.get(), value) == d2d::S_OK; }
};

struct D3D11SharedTexture {
  std::shared_ptr<d3d11::Device> device;
  std::shared_ptr<d3d11::Texture2D> texture;
  win32::HANDLE handle = nullptr;

  D3D11SharedTexture(std::uint32_t width, std::uint32_t height) {
    EXPECT_EQ(d3d11::D3D11CreateDevice(d3d11::DriverType::WARP, 0, nullptr, 0, d3d11::D3D11_SDK_VERSION, &device,
                                       nullptr, nullptr),
              d2d::S_OK);
    // CreateSharedHandle needs a resource made for NT handles, hence the NTHANDLE flag beside
    // SHARED.
    const d3d11::Texture2DDesc desc{
        .width = width,
        .height = height,
        .format = d2d::DxgiFormat::B8G8R8A8_UNORM,
        .misc_flags = d3d11::D3D11_RESOURCE_MISC_SHARED | d3d11::D3D11_RESOURCE_MISC_SHARED_NTHANDLE};
    if (device && d2d::SUCCEEDED(device->CreateTexture2D(desc, nullptr, &texture))) {
      EXPECT_EQ(texture->CreateSharedHandle(nullptr, d3d11::GENERIC_ALL, nullptr, &handle), d2d::S_OK);
    }
  }
  D3D11SharedTexture(const D3D11SharedTexture&) = delete;
  D3D11SharedTexture& operator=(const D3D11SharedTexture&) = delete;
  // The handle belongs to this object; a copy would close it a second time, which is why copying
  // is deleted.
  ~D3D11SharedTexture() {
    if (handle != nullptr) win32::CloseHandle(handle);
  }
  bool Ready() const { return handle != nullptr; }
};

}  // namespace vx::gpu::testing
