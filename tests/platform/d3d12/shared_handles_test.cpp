// Shared handles of the Direct3D 12 layer in the process's kernel-object
// table, next to the Direct3D 11 stand-in's: kinds kept apart, closed handles
// refused, and a Direct3D 11 fence opened by a Direct3D 12 queue (Fake
// backend).
#include <gtest/gtest.h>

#include <thread>

#include "platform/d3d12/d3d11.h"
#include "platform/d3d12/d3d12.h"
#include "platform/d3d12/d3d12_fake.h"
#include "platform/win32/sync.h"

namespace d3d12 {
namespace {

struct FakeDevice {
  std::shared_ptr<fake::System> system = fake::Install();
  std::shared_ptr<Device> device;
  std::shared_ptr<CommandQueue> queue;
  FakeDevice() {
    // Added before the enumeration below, which asks for the adapter at index 0.
    system->adapters.emplace_back();
    std::shared_ptr<Factory> factory;
    std::shared_ptr<Adapter> adapter;
    EXPECT_EQ(CreateDXGIFactory2(0, &factory), S_OK);
    EXPECT_EQ(factory->EnumAdapterByGpuPreference(0, &adapter), S_OK);
    EXPECT_EQ(D3D12CreateDevice(adapter.get(), D3D_FEATURE_LEVEL_11_0, &device), S_OK);
    EXPECT_EQ(device->CreateCommandQueue(CommandListType::DIRECT, &queue), S_OK);
  }
  // A copy would remove the backend in its own destructor while the other object still used it.
  FakeDevice(const FakeDevice&) = delete;
  FakeDevice& operator=(const FakeDevice&) = delete;
  // The body runs before the members are released, so the queue, the device and the system are
  // still held when the backend is taken out.
  ~FakeDevice() { InstallBackend(nullptr); }
};

struct StandIn {
  std::shared_ptr<d3d11::Device> device;
  std::shared_ptr<d3d11::DeviceContext> context;
  StandIn() {
    EXPECT_EQ(d3d11::D3D11CreateDevice(d3d11::DriverType::WARP, 0, nullptr, 0, d3d11::D3D11_SDK_VERSION, &device,
                                       nullptr, &context),
              S_OK);
  }
  // A shared fence and its handle.
  std::shared_ptr<d3d11::Fence> Fence(HANDLE* handle) const {
    // Starts at 0 and carries the shared flag, without which no handle could be made. The caller
    // has to close the handle; the returned fence is for signalling from the Direct3D 11 side.
    std::shared_ptr<d3d11::Fence> fence;
    EXPECT_EQ(device->CreateFence(0, d3d11::FenceFlag::SHARED, &fence), S_OK);
    EXPECT_EQ(fence->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, handle), S_OK);
    return fence;
  }
};

// Tries a fence handle and a texture handle on open calls for other kinds. A wrong kind and a
// closed handle both give E_INVALIDARG, so a caller cannot tell them apart by the result.
TEST(SharedHandles, KindsAreKeptApartAndClosedHandlesRefused) {
  FakeDevice d3d;
  StandIn d11;
  std::shared_ptr<Fence> fence;
  ASSERT_EQ(d3d.device->CreateFence(0, FENCE_FLAG_SHARED, &fence), S_OK);
  HANDLE fence_handle = nullptr;
  ASSERT_EQ(CreateSharedHandle(fence, GENERIC_ALL, &fence_handle), S_OK) << "the kernel table is in force by default";
  std::shared_ptr<Fence> unshared;
  ASSERT_EQ(d3d.device->CreateFence(0, FENCE_FLAG_NONE, &unshared), S_OK);
  HANDLE unshared_handle = nullptr;
  EXPECT_EQ(CreateSharedHandle(unshared, GENERIC_ALL, &unshared_handle), E_INVALIDARG) << "made without the shared flag";
  EXPECT_EQ(unshared_handle, nullptr);

  d3d11::Texture2DDesc desc{.width = 2, .height = 2, .format = d2d::DxgiFormat::B8G8R8A8_UNORM,
                            .misc_flags = d3d11::D3D11_RESOURCE_MISC_SHARED | d3d11::D3D11_RESOURCE_MISC_SHARED_NTHANDLE};
  std::shared_ptr<d3d11::Texture2D> texture;
  ASSERT_EQ(d11.device->CreateTexture2D(desc, nullptr, &texture), S_OK);
  HANDLE texture_handle = nullptr;
  ASSERT_EQ(texture->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, &texture_handle), S_OK);

  std::shared_ptr<Fence> opened_fence;
  std::shared_ptr<Resource> opened_resource;
  std::shared_ptr<d3d11::Fence> opened_d11;
  EXPECT_EQ(OpenSharedHandle(fence_handle, &opened_fence), S_OK);
  // The layer's own fence comes back as the same object, so the pointers are equal and no second
  // counter exists.
  EXPECT_EQ(opened_fence, fence);
  EXPECT_EQ(OpenSharedHandle(fence_handle, &opened_resource), E_INVALIDARG);
  EXPECT_EQ(opened_resource, nullptr);
  EXPECT_EQ(d11.device->OpenSharedFence(fence_handle, &opened_d11), E_INVALIDARG);
  EXPECT_EQ(OpenSharedHandle(texture_handle, &opened_fence), E_INVALIDARG);
  // A Direct3D 11 texture does not open through this call either. It needs OpenStandInTexture,
  // which also takes the device and the queue because it makes a copy.
  EXPECT_EQ(OpenSharedHandle(texture_handle, &opened_resource), E_INVALIDARG);

  ASSERT_TRUE(CloseHandle(fence_handle));
  EXPECT_EQ(OpenSharedHandle(fence_handle, &opened_fence), E_INVALIDARG);
  EXPECT_EQ(opened_fence, nullptr);
  EXPECT_FALSE(CloseHandle(fence_handle));
  EXPECT_TRUE(win32::CloseHandle(texture_handle));
}

TEST(SharedHandles, ResourcesShareAcrossTheLayer) {
  FakeDevice d3d;
  std::shared_ptr<Resource> resource, opened;
  const ResourceDesc desc{.dimension = ResourceDimension::TEXTURE2D, .width = 4, .height = 4,
                          .format = Format::B8G8R8A8_UNORM};
  ASSERT_EQ(d3d.device->CreateCommittedResource(HeapType::DEFAULT, desc, ResourceState::COMMON, &resource), S_OK);
  HANDLE handle = nullptr;
  ASSERT_EQ(CreateSharedHandle(resource, GENERIC_ALL, &handle), S_OK);
  ASSERT_EQ(OpenSharedHandle(handle, &opened), S_OK);
  EXPECT_EQ(opened, resource);
  EXPECT_TRUE(d3d.device->CanUse(opened.get()));
  EXPECT_TRUE(CloseHandle(handle));
  // resource still holds the texture, so it is the closed handle that is refused and not an object
  // already freed.
  EXPECT_EQ(OpenSharedHandle(handle, &opened), E_INVALIDARG);
}

// Both sides share one counter. It rises to 3 and 4 by signals from the Direct3D 11 side, then to
// 5 and 6 by signals from the queue, and each new value is one that the fence has not reached
// before.
TEST(SharedHandles, AD3D11FenceIsACounterForTheQueues) {
  FakeDevice d3d;
  StandIn d11;
  HANDLE handle = nullptr;
  const std::shared_ptr<d3d11::Fence> fence = d11.Fence(&handle);
  std::shared_ptr<Fence> opened;
  ASSERT_EQ(OpenSharedHandle(handle, &opened), S_OK);
  ASSERT_NE(dynamic_cast<CpuFence*>(opened.get()), nullptr);
  HANDLE again = nullptr;
  EXPECT_EQ(CreateSharedHandle(opened, GENERIC_ALL, &again), E_INVALIDARG) << "the stand-in owns that fence";

  // Signalled on the Direct3D 11 side, seen completed here.
  ASSERT_EQ(d11.context->Signal(fence.get(), 3), S_OK);
  EXPECT_EQ(opened->GetCompletedValue(), 3u);
  // A timeout of 0 only polls. The counter is at 3, so waiting for 3 gives S_OK and waiting for 4
  // gives S_FALSE, which means not yet and is no error; compare with S_OK to know that the value
  // was reached.
  EXPECT_EQ(opened->WaitForCompletion(3, 0), S_OK);
  EXPECT_EQ(opened->WaitForCompletion(4, 0), d2d::S_FALSE);
  EXPECT_EQ(d3d.queue->Wait(opened.get(), 3), S_OK);

  // A queue's wait holds its caller until the counter gets there.
  std::thread signaller([&] {
    // The delay makes it likely that the queue is already waiting when the signal comes. If the
    // signal came first the wait would still pass, so a slow machine does not break the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    d11.context->Signal(fence.get(), 4);
  });
  EXPECT_EQ(d3d.queue->Wait(opened.get(), 4), S_OK);
  // The thread captures locals by reference, so it has to end before they do.
  signaller.join();
  EXPECT_EQ(fence->GetCompletedValue(), 4u);

  // Signalled by a queue, seen on the Direct3D 11 side once the queue's work is done.
  d3d.system->auto_complete = false;
  // With auto_complete off the signal stays pending: the counter keeps 4 until CompleteAll and
  // then becomes 5. With it back on, 6 is there as soon as Signal returns.
  ASSERT_EQ(d3d.queue->Signal(opened.get(), 5), S_OK);
  EXPECT_EQ(fence->GetCompletedValue(), 4u);
  d3d.system->CompleteAll();
  EXPECT_EQ(fence->GetCompletedValue(), 5u);
  d3d.system->auto_complete = true;
  ASSERT_EQ(d3d.queue->Signal(opened.get(), 6), S_OK);
  EXPECT_EQ(fence->GetCompletedValue(), 6u);
  // The stream holds what the queue was told to do: the Direct3D 11 signals of 3 and 4 leave no
  // entry, and neither do the WaitForCompletion calls.
  EXPECT_EQ(d3d.system->Stream(CommandListType::DIRECT),
            (std::vector<std::string>{"wait 3", "wait 4", "signal 5", "signal 6"}));

  ASSERT_TRUE(CloseHandle(handle));
  EXPECT_EQ(opened->GetCompletedValue(), 6u) << "an opened fence outlives the handle";
  EXPECT_EQ(OpenSharedHandle(handle, &opened), E_INVALIDARG);
}

// The pixels of a Fake texture, read back through a buffer on the queue.
std::vector<std::uint8_t> FakeTexturePixels(FakeDevice& d3d, Resource& texture) {
  // The footprint sizes the buffer and tells the copy where each row goes; the loop at the end
  // uses the same footprint to take the rows out again.
  PlacedFootprint footprint;
  std::uint32_t rows = 0;
  std::uint64_t row_size = 0, total = 0;
  d3d.device->GetCopyableFootprints(texture.GetDesc(), &footprint, &rows, &row_size, &total);
  std::shared_ptr<Resource> buffer;
  // A read-back buffer has to start in COPY_DEST, the state Direct3D 12 demands for that heap. The
  // total leaves out the padding after the last row, so reading row_size bytes there ends exactly
  // at the buffer's end.
  EXPECT_EQ(d3d.device->CreateCommittedResource(HeapType::READBACK, {.width = total}, ResourceState::COPY_DEST, &buffer),
            S_OK);
  std::shared_ptr<CommandAllocator> allocator;
  std::shared_ptr<GraphicsCommandList> list;
  EXPECT_EQ(d3d.device->CreateCommandAllocator(CommandListType::DIRECT, &allocator), S_OK);
  EXPECT_EQ(d3d.device->CreateCommandList(CommandListType::DIRECT, allocator.get(), &list), S_OK);
  list->CopyTextureRegion({.resource = buffer.get(), .footprint = true, .placed = footprint},
                          {.resource = &texture, .footprint = false, .placed = {}});
  EXPECT_EQ(list->Close(), S_OK);
  // No fence is waited for before Map, so this helper relies on the work being finished when the
  // call returns. Use it while auto_complete is on.
  EXPECT_TRUE(d3d12::Succeeded(d3d.queue->ExecuteCommandLists(list.get())));
  void* data = nullptr;
  EXPECT_EQ(buffer->Map(0, &data), S_OK);
  std::vector<std::uint8_t> pixels;
  // Steps by the pitch but keeps row_size bytes, so padding stays out of the result: a 2 x 1 BGRA
  // texture gives 8 bytes although its pitch is 256.
  for (std::uint32_t r = 0; r < rows; ++r) {
    const auto* row = static_cast<const std::uint8_t*>(data) + std::uint64_t{footprint.row_pitch} * r;
    pixels.insert(pixels.end(), row, row + row_size);
  }
  return pixels;
}

// The opened resource has memory of its own, filled at the open and again when the queue waits for
// a Direct3D 11 fence. So new pixels reach this side after a signal there and a wait here.
TEST(SharedHandles, AD3D11TextureOpensAsACopyFilledAtEachWaitForAD3D11Fence) {
  FakeDevice d3d;
  StandIn d11;
  // Two pixels of 4 bytes each, hence the pitch of 8 below. The colour bytes differ between the
  // two sets, so a read-back tells which one the copy holds.
  const std::vector<std::uint8_t> first = {1, 2, 3, 255, 4, 5, 6, 255};
  const std::vector<std::uint8_t> second = {7, 8, 9, 255, 10, 11, 12, 255};
  d3d11::Texture2DDesc desc{.width = 2, .height = 1, .format = d2d::DxgiFormat::B8G8R8A8_UNORM,
                            .misc_flags = d3d11::D3D11_RESOURCE_MISC_SHARED | d3d11::D3D11_RESOURCE_MISC_SHARED_NTHANDLE};
  std::shared_ptr<d3d11::Texture2D> texture, source;
  const d3d11::SubresourceData first_data{first.data(), 8}, second_data{second.data(), 8};
  ASSERT_EQ(d11.device->CreateTexture2D(desc, &first_data, &texture), S_OK);
  ASSERT_EQ(d11.device->CreateTexture2D(desc, &second_data, &source), S_OK);
  HANDLE handle = nullptr;
  ASSERT_EQ(texture->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, &handle), S_OK);
  HANDLE fence_handle = nullptr;
  const std::shared_ptr<d3d11::Fence> fence = d11.Fence(&fence_handle);
  std::shared_ptr<Fence> opened_fence;
  ASSERT_EQ(OpenSharedHandle(fence_handle, &opened_fence), S_OK);

  std::shared_ptr<Resource> copy;
  ASSERT_EQ(OpenStandInTexture(d3d.device, d3d.queue, handle, &copy), S_OK);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(d3d.device->CanUse(copy.get()));
  EXPECT_EQ(copy->GetDesc().width, 2u);
  EXPECT_EQ(copy->GetDesc().format, Format::B8G8R8A8_UNORM);
  EXPECT_EQ(FakeTexturePixels(d3d, *copy), first) << "filled when opened";

  d11.context->CopyResource(texture.get(), source.get());
  EXPECT_EQ(FakeTexturePixels(d3d, *copy), first) << "no wait yet";
  ASSERT_EQ(d11.context->Signal(fence.get(), 1), S_OK);
  // This wait brings the new pixels over: the signal of 1 came after CopyResource, so texture
  // already holds the second set when the copy is refreshed.
  ASSERT_EQ(d3d.queue->Wait(opened_fence.get(), 1), S_OK);
  EXPECT_EQ(FakeTexturePixels(d3d, *copy), second);

  // Refused: other handles, other formats, missing parts.
  std::shared_ptr<Resource> refused;
  EXPECT_EQ(OpenStandInTexture(d3d.device, d3d.queue, fence_handle, &refused), E_INVALIDARG);
  EXPECT_EQ(OpenStandInTexture(nullptr, d3d.queue, handle, &refused), E_INVALIDARG);
  d3d11::Texture2DDesc wide_desc = desc;
  // Such a texture can be created and shared on the Direct3D 11 side, so the refusal comes from
  // opening it here.
  wide_desc.format = d2d::DxgiFormat::R16G16B16A16_FLOAT;
  std::shared_ptr<d3d11::Texture2D> wide;
  ASSERT_EQ(d11.device->CreateTexture2D(wide_desc, nullptr, &wide), S_OK);
  HANDLE wide_handle = nullptr;
  ASSERT_EQ(wide->CreateSharedHandle(nullptr, GENERIC_ALL, nullptr, &wide_handle), S_OK);
  EXPECT_EQ(OpenStandInTexture(d3d.device, d3d.queue, wide_handle, &refused), E_INVALIDARG);
  EXPECT_EQ(refused, nullptr);
  EXPECT_TRUE(win32::CloseHandle(wide_handle));

  // The copy outlives the handle; once it goes, a wait copies nothing.
  EXPECT_TRUE(win32::CloseHandle(handle));
  copy.reset();
  // Counted after the last read-back, because read-backs run on the same queue. A refresh of the
  // copy would add more than the one entry expected below.
  const std::size_t before = d3d.system->Stream(CommandListType::DIRECT).size();
  ASSERT_EQ(d11.context->Signal(fence.get(), 2), S_OK);
  ASSERT_EQ(d3d.queue->Wait(opened_fence.get(), 2), S_OK);
  EXPECT_EQ(d3d.system->Stream(CommandListType::DIRECT).size(), before + 1) << "the wait alone";
  EXPECT_TRUE(win32::CloseHandle(fence_handle));
}

}  // namespace
}  // namespace d3d12
