// The Direct3D 11 subset: driver choice, the immediate context, the DXGI
// device, the queries that report a software adapter, textures, shared
// handles and fences.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d2d/d2d.h"
#include "platform/d2d/dxgi.h"
#include "platform/d3d12/d3d11.h"
#include "platform/win32/sync.h"

namespace d3d11 {
namespace {

constexpr FeatureLevel kLevels[] = {FeatureLevel::k11_1, FeatureLevel::k11_0, FeatureLevel::k10_1,
                                    FeatureLevel::k10_0};

// A caller that tries hardware first gets an error and a null device, and can then ask for WARP
// with the same arguments.
TEST(D3d11, HardwareFailsAndWarpSucceeds) {
  std::shared_ptr<Device> device;
  std::shared_ptr<DeviceContext> context;
  FeatureLevel level{};
  EXPECT_EQ(D3D11CreateDevice(DriverType::HARDWARE, D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels, 4,
                              D3D11_SDK_VERSION, &device, &level, &context),
            DXGI_ERROR_UNSUPPORTED);
  EXPECT_EQ(device, nullptr);
  // 6 stands where D3D11_SDK_VERSION belongs, and the call is refused although the driver type is
  // the one that works.
  EXPECT_EQ(D3D11CreateDevice(DriverType::WARP, D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels, 4, 6, &device,
                              &level, &context),
            d2d::E_INVALIDARG);
  ASSERT_EQ(D3D11CreateDevice(DriverType::WARP, D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels, 4, D3D11_SDK_VERSION,
                              &device, &level, &context),
            d2d::S_OK);
  ASSERT_NE(device, nullptr);
  // The level granted is the first entry of kLevels, which is also its highest.
  EXPECT_EQ(level, FeatureLevel::k11_1);
  std::shared_ptr<DeviceContext> again;
  device->GetImmediateContext(&again);
  EXPECT_EQ(again, context) << "one immediate context per device";
}

TEST(D3d11, DeviceQueries) {
  std::shared_ptr<Device> device;
  // The level and context outputs are optional: with null for both, the device is still created.
  ASSERT_EQ(D3D11CreateDevice(DriverType::WARP, 0, kLevels, 4, D3D11_SDK_VERSION, &device, nullptr, nullptr),
            d2d::S_OK);
  std::shared_ptr<d2d::DxgiDevice> dxgi;
  ASSERT_EQ(device->QueryDxgiDevice(&dxgi), d2d::S_OK);
  ASSERT_NE(dxgi, nullptr);
  EXPECT_EQ(dxgi->SetMaximumFrameLatency(1), d2d::S_OK);

  AdapterDesc1 desc;
  ASSERT_EQ(device->GetAdapterDesc1(&desc), d2d::S_OK);
  EXPECT_NE(desc.flags & DXGI_ADAPTER_FLAG_SOFTWARE, 0u);

  // Starts from non-zero values, so the zeros below prove that the failing call clears the
  // structure instead of leaving it as it was.
  VideoMemoryInfo memory{.budget = 5, .current_usage = 7};
  EXPECT_EQ(device->QueryVideoMemoryInfo(&memory), E_NOINTERFACE);
  EXPECT_EQ(memory.budget, 0u);
  EXPECT_EQ(memory.current_usage, 0u);

  // Starts non-null for the same reason: the refused call has to reset the pointer, or a caller
  // could go on drawing to a stale view.
  std::shared_ptr<RenderTargetView> view = std::make_shared<RenderTargetView>();
  EXPECT_EQ(device->CreateRenderTargetViewOfSwapChainBuffer(nullptr, &view), E_NOINTERFACE);
  EXPECT_EQ(view, nullptr);
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so need a void function. If
// creation fails, the failure is recorded and the caller gets whatever the call left in device.
std::shared_ptr<Device> WarpDevice() {
  std::shared_ptr<Device> device;
  EXPECT_EQ(D3D11CreateDevice(DriverType::WARP, 0, kLevels, 4, D3D11_SDK_VERSION, &device, nullptr, nullptr),
            d2d::S_OK);
  return device;
}

// The fields not named here keep the defaults of Texture2DDesc, so a test sets just the ones it is
// about. With DEFAULT usage such a texture can be created without data.
Texture2DDesc Bgra(std::uint32_t width, std::uint32_t height, Usage usage = Usage::DEFAULT) {
  return {.width = width, .height = height, .format = d2d::DxgiFormat::B8G8R8A8_UNORM, .usage = usage};
}

TEST(D3d11Textures, RefusedDescriptionsAllocateNothing) {
  std::shared_ptr<Device> device = WarpDevice();
  // One pixel with a pitch of 4 bytes: enough for a 1 x 1 texture, too short for the last case,
  // whose row of 2 pixels takes 8 bytes.
  const std::uint8_t pixel[4] = {};
  const SubresourceData data{.sys_mem = pixel, .sys_mem_pitch = 4};
  Texture2DDesc unknown = Bgra(1, 1);
  unknown.format = d2d::DxgiFormat::UNKNOWN;
  Texture2DDesc two_slices = Bgra(1, 1);
  two_slices.array_size = 2;
  // Read access is set too, as on the staging texture that the copy test creates successfully,
  // which leaves the bind flag as the reason to refuse.
  Texture2DDesc staging_bound = Bgra(1, 1, Usage::STAGING);
  staging_bound.bind_flags = D3D11_BIND_SHADER_RESOURCE;
  staging_bound.cpu_access_flags = D3D11_CPU_ACCESS_READ;
  // Sets the NT-handle flag without D3D11_RESOURCE_MISC_SHARED; the sharing test below sets both
  // and succeeds.
  Texture2DDesc shared_only = Bgra(1, 1);
  shared_only.misc_flags = D3D11_RESOURCE_MISC_SHARED_NTHANDLE;
  struct Case {
    const char* name;
    Texture2DDesc desc;
    const SubresourceData* data;
  } cases[] = {
      {"zero width", Bgra(0, 1), nullptr},
      {"side above 16384", Bgra(16385, 1), nullptr},
      // 2^29 x 2^29 pixels would be 2^60 bytes: refused by its sides.
      {"huge square", Bgra(1u << 29, 1u << 29), nullptr},
      {"unknown format", unknown, nullptr},
      {"two slices", two_slices, nullptr},
      {"immutable without data", Bgra(1, 1, Usage::IMMUTABLE), nullptr},
      {"staging with bind flags", staging_bound, nullptr},
      {"NT handle without shared", shared_only, nullptr},
      {"pitch shorter than a row", Bgra(2, 1), &data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The output starts as a real texture, so the null check shows that a refused call clears it.
    std::shared_ptr<Texture2D> texture = std::make_shared<Texture2D>(Bgra(1, 1), nullptr);
    EXPECT_EQ(device->CreateTexture2D(c.desc, c.data, &texture), d2d::E_INVALIDARG);
    EXPECT_EQ(texture, nullptr);
  }
  // The description used here is valid, so the failure comes from the armed fault, and its code
  // differs from the E_INVALIDARG of the refusals above.
  testing::FailNext(testing::FaultPoint::kCreateTexture2D);
  std::shared_ptr<Texture2D> texture;
  EXPECT_EQ(device->CreateTexture2D(Bgra(1, 1), nullptr, &texture), d2d::E_OUTOFMEMORY);
  EXPECT_EQ(device->CreateTexture2D(Bgra(1, 1), nullptr, &texture), d2d::S_OK) << "a fault is used once";
}

TEST(D3d11Textures, CopyMapAndDrawWithoutCopying) {
  std::shared_ptr<Device> device = WarpDevice();
  std::shared_ptr<DeviceContext> context;
  device->GetImmediateContext(&context);
  // 3 x 2 pixels whose bytes count up.
  std::vector<std::uint8_t> pixels(24);
  // The values run from 1 to 24, so no two bytes are equal and none is zero: swapped rows, a
  // shifted byte or memory never written would show in the comparisons.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i + 1);
  // 3 pixels of 4 bytes make 12: the caller's rows are packed, unlike the mapped ones below.
  const SubresourceData data{.sys_mem = pixels.data(), .sys_mem_pitch = 12};
  std::shared_ptr<Texture2D> source, staging;
  ASSERT_EQ(device->CreateTexture2D(Bgra(3, 2, Usage::IMMUTABLE), &data, &source), d2d::S_OK);
  Texture2DDesc read = Bgra(3, 2, Usage::STAGING);
  read.cpu_access_flags = D3D11_CPU_ACCESS_READ;
  ASSERT_EQ(device->CreateTexture2D(read, nullptr, &staging), d2d::S_OK);

  MappedSubresource mapped;
  EXPECT_EQ(context->Map(source.get(), 0, MapType::READ, 0, &mapped), d2d::E_INVALIDARG) << "not staging";
  context->CopyResource(staging.get(), source.get());
  // A failed Map leaves nothing to undo: the retry succeeds straight away, and a single Unmap ends
  // it.
  testing::FailNext(testing::FaultPoint::kMap);
  EXPECT_EQ(context->Map(staging.get(), 0, MapType::READ, 0, &mapped), d2d::E_OUTOFMEMORY);
  ASSERT_EQ(context->Map(staging.get(), 0, MapType::READ, 0, &mapped), d2d::S_OK);
  // A row has 12 bytes of pixels but the next one starts at byte 64, so a reader has to step by
  // row_pitch and not by width times 4.
  EXPECT_EQ(mapped.row_pitch, 64u) << "staging rows are aligned";
  const auto* bytes = static_cast<const std::uint8_t*>(mapped.data);
  EXPECT_EQ(std::memcmp(bytes, pixels.data(), 12), 0);
  EXPECT_EQ(std::memcmp(bytes + 64, pixels.data() + 12, 12), 0);
  context->Unmap(staging.get(), 0);

  // A bitmap over the texture's surface reads the texture's own memory.
  std::shared_ptr<d2d::DxgiSurface> surface;
  ASSERT_EQ(source->QueryDxgiSurface(&surface), d2d::S_OK);
  EXPECT_EQ(surface->store(), source->store());
  EXPECT_EQ(surface->format(), d2d::DxgiFormat::B8G8R8A8_UNORM);
}

TEST(D3d11Textures, SharedHandlesOpenUntilClosed) {
  std::shared_ptr<Device> device = WarpDevice();
  std::shared_ptr<Texture2D> plain, shared, opened;
  ASSERT_EQ(device->CreateTexture2D(Bgra(4, 4), nullptr, &plain), d2d::S_OK);
  Texture2DDesc desc = Bgra(4, 4);
  desc.misc_flags = D3D11_RESOURCE_MISC_SHARED | D3D11_RESOURCE_MISC_SHARED_NTHANDLE;
  ASSERT_EQ(device->CreateTexture2D(desc, nullptr, &shared), d2d::S_OK);

  win32::HANDLE handle = nullptr;
  // plain was made without the sharing flags, so it cannot get a handle.
  EXPECT_EQ(plain->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, &handle), d2d::E_INVALIDARG);
  testing::FailNext(testing::FaultPoint::kCreateSharedHandle);
  EXPECT_EQ(shared->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, &handle), d2d::E_FAIL);
  ASSERT_EQ(shared->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, &handle), d2d::S_OK);
  ASSERT_EQ(device->OpenSharedResource1(handle, &opened), d2d::S_OK);
  EXPECT_EQ(opened->store(), shared->store()) << "the same memory";
  std::shared_ptr<Fence> fence;
  EXPECT_EQ(device->OpenSharedFence(handle, &fence), d2d::E_INVALIDARG) << "a texture is no fence";
  EXPECT_EQ(win32::WaitForSingleObject(handle, 0), win32::WAIT_FAILED) << "nothing to wait on";

  ASSERT_TRUE(win32::CloseHandle(handle));
  // opened still holds the texture from the earlier open, so the null check shows that the refused
  // call clears it. shared itself lives on; it is the handle that is gone.
  EXPECT_EQ(device->OpenSharedResource1(handle, &opened), d2d::E_INVALIDARG);
  EXPECT_EQ(opened, nullptr);
  EXPECT_FALSE(win32::CloseHandle(handle)) << "closed once";
}

TEST(D3d11Fences, SignalTakesEffectAtOnceAndSharesItsValue) {
  std::shared_ptr<Device> device = WarpDevice();
  std::shared_ptr<DeviceContext> context;
  device->GetImmediateContext(&context);
  std::shared_ptr<Fence> fence, opened;
  testing::FailNext(testing::FaultPoint::kCreateFence);
  EXPECT_EQ(device->CreateFence(0, FenceFlag::SHARED, &fence), d2d::E_OUTOFMEMORY);
  ASSERT_EQ(device->CreateFence(0, FenceFlag::SHARED, &fence), d2d::S_OK);
  win32::HANDLE handle = nullptr;
  ASSERT_EQ(fence->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, &handle), d2d::S_OK);
  ASSERT_EQ(device->OpenSharedFence(handle, &opened), d2d::S_OK);
  ASSERT_EQ(context->Signal(fence.get(), 7), d2d::S_OK);
  EXPECT_EQ(fence->GetCompletedValue(), 7u);
  EXPECT_EQ(opened->GetCompletedValue(), 7u);
  // Waits through the opened fence for a value signalled through the original one: 7 is already
  // reached, so the wait succeeds.
  EXPECT_EQ(context->Wait(opened.get(), 7), d2d::S_OK);
  ASSERT_TRUE(win32::CloseHandle(handle));
  EXPECT_EQ(device->OpenSharedFence(handle, &opened), d2d::E_INVALIDARG);

  std::shared_ptr<Fence> local;
  ASSERT_EQ(device->CreateFence(0, FenceFlag::NONE, &local), d2d::S_OK);
  // Without FenceFlag::SHARED a fence gets no handle, the same rule as for textures.
  EXPECT_EQ(local->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, &handle), d2d::E_INVALIDARG);
}

}  // namespace
}  // namespace d3d11
