// The shared graphics device: creation, the lock between threads, the
// process-wide frame value, texture refusals and read-back, the shared fence
// and the shared-texture registry.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/d3d12/d3d11.h"
#include "platform/win32/sync.h"
#include "platform/win32/window.h"
#include "toolkit/gpu/device/graphics_device.h"

namespace vx::ui {
namespace {

std::shared_ptr<GraphicsDevice> MakeDevice() {
  return GraphicsDevice::Create(/*allow_warp=*/true, /*video=*/false, /*luid=*/0);
}

// Runs body on another thread and waits for it.
template <typename Body>
void OnOtherThread(Body body) {
  std::thread other(body);
  other.join();
}

// The injected clock: microseconds set by the test.
std::atomic<std::int64_t> g_now{0};
std::int64_t TestClock() { return g_now.load(); }

// Whether LockAfterPending, called on another thread, waits for pending to
// clear. A wait would last a second, so it is seen.
bool LockAfterPendingWaits(GraphicsDevice& device) {
  device.SetPendingGraceForTesting(std::chrono::seconds(1));
  std::atomic<bool> done{false};
  bool waited = false;
  std::thread other([&] {
    device.LockAfterPending();
    device.Unlock();
    done = true;
  });
  while (!done) {
    if (device.PendingWaitersForTesting() != 0) waited = true;
    std::this_thread::yield();
  }
  other.join();
  return waited;
}

TEST(GraphicsDevice, CreateFallsBackToWarp) {
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_FALSE(device->hardware());
  EXPECT_FALSE(device->video());
  EXPECT_TRUE(device->level_11());
  EXPECT_TRUE(device->level_10());
  EXPECT_EQ(device->feature_level(), 0xB100u);
  EXPECT_FALSE(device->adapter_name().empty());
  EXPECT_NE(device->D3D11Device(), nullptr);
  ASSERT_NE(device->ImmediateContext(), nullptr);
  std::shared_ptr<d3d11::Multithread> multithread;
  ASSERT_EQ(device->ImmediateContext()->QueryMultithread(&multithread), d2d::S_OK);
  EXPECT_TRUE(multithread->GetMultithreadProtected());
  const VideoMemory memory = device->QueryVideoMemory();
  EXPECT_FALSE(memory.ok);
  EXPECT_EQ(memory.budget, 0u);
  EXPECT_EQ(memory.current_usage, 0u);

  EXPECT_EQ(GraphicsDevice::Create(/*allow_warp=*/false, false, 0), nullptr) << "no hardware device here";
  const std::shared_ptr<GraphicsDevice> asked = GraphicsDevice::Create(/*allow_warp=*/true, /*video=*/true, 0);
  ASSERT_NE(asked, nullptr);
  EXPECT_FALSE(asked->video()) << "asked for, but the device offers no video interface";
}

TEST(GraphicsDeviceLock, TimeoutZeroOnlyTriesAndAFailedWaitMarksPending) {
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  ASSERT_TRUE(device->Lock(0));
  bool zero = true, timed = true;
  OnOtherThread([&] {
    zero = device->Lock(0);
    timed = device->Lock(2000);
  });
  EXPECT_FALSE(zero) << "timeout 0 behaves as TryLock";
  EXPECT_FALSE(timed) << "given up while another thread holds the lock";
  EXPECT_EQ(device->PendingWaitersForTesting(), 0);

  // Pending is set: LockAfterPending would wait for it. The holder's next
  // success (a re-entry) clears it, so LockAfterPending goes straight on
  // and never waits for it.
  ASSERT_TRUE(device->TryLock());
  device->Unlock();
  device->Unlock();
  EXPECT_FALSE(LockAfterPendingWaits(*device));
}

// A thread that does not hold the lock cannot release it. Builds with
// assertions stop at that misuse; the others must leave the lock with its owner.
TEST(GraphicsDeviceLock, AnUnlockByAnotherThreadLeavesTheLockHeld) {
#ifndef NDEBUG
  GTEST_SKIP() << "the misuse stops at its assertion in this build";
#endif
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  ASSERT_TRUE(device->Lock(0));
  bool taken = true;
  OnOtherThread([&] {
    device->Unlock();
    taken = device->TryLock();
  });
  EXPECT_FALSE(taken);
  device->Unlock();
  OnOtherThread([&] {
    taken = device->TryLock();
    if (taken) device->Unlock();
  });
  EXPECT_TRUE(taken);
}

TEST(GraphicsDeviceLock, AGraceThatRanOutClearsPending) {
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  ASSERT_TRUE(device->Lock(0));
  OnOtherThread([&] { EXPECT_FALSE(device->TryLock()); });  // pending now
  device->Unlock();
  device->SetPendingGraceForTesting(std::chrono::milliseconds(1));
  device->LockAfterPending();  // nobody clears pending: the grace runs out
  device->Unlock();
  EXPECT_FALSE(LockAfterPendingWaits(*device));
}

TEST(GraphicsDeviceLock, ATimedLockWaitsForTheHolderToLetGo) {
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  device->SetSteadyClockForTesting(&TestClock);
  g_now = 1000;
  ASSERT_TRUE(device->Lock(0));
  g_now = 10000000;  // the holder's attempt is long past
  bool locked = false;
  std::thread waiter([&] {
    // Only the holder's unlock can end a wait this long.
    locked = device->Lock(std::numeric_limits<std::int32_t>::max());
    if (locked) device->Unlock();
  });
  // Let go only once the waiter has made its attempt and is waiting.
  while (!device->LockAttemptedRecently()) std::this_thread::yield();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  device->Unlock();
  waiter.join();
  EXPECT_TRUE(locked);
}

TEST(GraphicsDeviceLock, OwnerReentersAndMustUnlockAsOftenAsItLocked) {
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  ASSERT_TRUE(device->Lock(2000));
  ASSERT_TRUE(device->Lock(0));
  ASSERT_TRUE(device->Lock(-5));
  for (int held = 3; held > 0; --held) {
    bool other = true;
    OnOtherThread([&] { other = device->TryLock(); });
    EXPECT_FALSE(other) << held << " levels held";
    device->Unlock();
  }
  bool other = false;
  OnOtherThread([&] {
    other = device->TryLock();
    if (other) device->Unlock();
  });
  EXPECT_TRUE(other);
}

TEST(GraphicsDeviceLock, LockAfterPendingLetsThePendingThreadInFirst) {
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  // A grace far longer than the case, so the order does not rest on how
  // soon the retrying thread runs on a loaded machine.
  device->SetPendingGraceForTesting(std::chrono::minutes(1));
  ASSERT_TRUE(device->Lock(0));
  OnOtherThread([&] { EXPECT_FALSE(device->TryLock()); });  // pending now

  std::mutex order_mu;
  std::vector<char> order;
  auto note = [&](char who) {
    std::lock_guard lock(order_mu);
    order.push_back(who);
  };
  std::thread waiter([&] {
    device->LockAfterPending();
    note('w');
    device->Unlock();
  });
  // Should this thread not see the waiter waiting within a few seconds, the
  // case fails instead of hanging.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (device->PendingWaitersForTesting() == 0 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
  }
  // The lock is free now, but the waiter holds back for the thread whose
  // attempt failed.
  device->Unlock();
  std::thread retry([&] {
    ASSERT_TRUE(device->Lock(1000000));
    note('r');
    device->Unlock();
  });
  retry.join();
  waiter.join();
  EXPECT_EQ(order, (std::vector<char>{'r', 'w'}));
}

TEST(GraphicsDeviceLock, AttemptedRecentlyFollowsTheInjectedClock) {
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  device->SetSteadyClockForTesting(&TestClock);
  g_now = 20000;  // the clock's start is no attempt, however recent
  EXPECT_FALSE(device->LockAttemptedRecently()) << "no attempt yet";
  ASSERT_TRUE(device->TryLock());
  device->Unlock();
  EXPECT_TRUE(device->LockAttemptedRecently());
  g_now += 50000;
  EXPECT_TRUE(device->LockAttemptedRecently()) << "50 ms is still recent";
  g_now += 1000;
  EXPECT_FALSE(device->LockAttemptedRecently()) << "51 ms later";
  g_now = 10000;
  EXPECT_FALSE(device->LockAttemptedRecently()) << "an attempt after now";
}

TEST(GraphicsDeviceValues, SharedFrameValueOnlyGrows) {
  // The value lives for the process: the case counts from where it stands.
  const std::uint64_t base = GraphicsDevice::SharedFrameValue();
  GraphicsDevice::AdvanceSharedFrameValue(base + 5);
  GraphicsDevice::AdvanceSharedFrameValue(base + 3);
  EXPECT_EQ(GraphicsDevice::SharedFrameValue(), base + 5);
  GraphicsDevice::AdvanceSharedFrameValue(base + 9);
  EXPECT_EQ(GraphicsDevice::SharedFrameValue(), base + 9);

  // From several threads at once the largest value wins.
  std::vector<std::thread> threads;
  for (std::uint64_t t = 0; t < 4; ++t) {
    threads.emplace_back([t, base] {
      for (std::uint64_t v = 10; v < 2000; ++v) GraphicsDevice::AdvanceSharedFrameValue(base + v * 4 + t);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(GraphicsDevice::SharedFrameValue(), base + 1999u * 4 + 3);
}

TEST(GraphicsDeviceTextures, RefusalsGiveEmptyResults) {
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  const std::uint8_t pixel[8] = {};
  struct Case {
    const char* name;
    std::int32_t width, height;
  } cases[] = {
      {"zero width", 0, 1},
      {"negative height", 1, -1},
      {"width 2^30 (row pitch beyond 32 bits)", 1 << 30, 1},
      {"2^29 x 2^29", 1 << 29, 1 << 29},
      {"side above 16384", 16385, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(device->CreateTextureBgra8(pixel, c.width, c.height), nullptr);
    EXPECT_EQ(device->CreateTextureRgba16Float(pixel, c.width, c.height), nullptr);
  }
  EXPECT_EQ(device->CreateTextureBgra8(nullptr, 1, 1), nullptr);
  d3d11::testing::FailNext(d3d11::testing::FaultPoint::kCreateTexture2D);
  EXPECT_EQ(device->CreateTextureBgra8(pixel, 1, 1), nullptr) << "a failed creation";

  // CopyTexture takes only a single-level B8G8R8A8 texture of the given size.
  const std::shared_ptr<d3d11::Device> d3d = device->D3D11Device();
  std::shared_ptr<d3d11::Texture2D> wide, mips, good;
  d3d11::Texture2DDesc desc{.width = 4, .height = 4, .format = d2d::DxgiFormat::R16G16B16A16_FLOAT};
  ASSERT_EQ(d3d->CreateTexture2D(desc, nullptr, &wide), d2d::S_OK);
  desc.format = d2d::DxgiFormat::B8G8R8A8_UNORM;
  desc.mip_levels = 3;
  ASSERT_EQ(d3d->CreateTexture2D(desc, nullptr, &mips), d2d::S_OK);
  desc.mip_levels = 1;
  ASSERT_EQ(d3d->CreateTexture2D(desc, nullptr, &good), d2d::S_OK);
  EXPECT_EQ(device->CopyTexture(wide.get(), 4, 4), nullptr) << "wrong format";
  EXPECT_EQ(device->CopyTexture(mips.get(), 4, 4), nullptr) << "mip levels";
  EXPECT_EQ(device->CopyTexture(good.get(), 4, 3), nullptr) << "wrong height";
  EXPECT_EQ(device->CopyTexture(good.get(), 3, 4), nullptr) << "wrong width";
  EXPECT_EQ(device->CopyTexture(nullptr, 4, 4), nullptr);
  EXPECT_NE(device->CopyTexture(good.get(), 4, 4), nullptr);
}

TEST(GraphicsDeviceTextures, CopiesAndReadsBackRowsWithoutGaps) {
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  std::vector<std::uint8_t> pixels(3 * 2 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 + 1);
  std::shared_ptr<GraphicsTexture> texture = device->CreateTextureBgra8(pixels.data(), 3, 2);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width, 3u);
  EXPECT_EQ(texture->height, 2u);
  EXPECT_EQ(texture->format, 0u);
  // The device's own work re-enters the lock of the thread that holds it.
  ASSERT_TRUE(device->Lock(0));
  std::shared_ptr<GraphicsTexture> copy = device->CopyTexture(texture->texture.get(), 3, 2);
  device->LockAfterPending();
  device->Unlock();
  device->Unlock();
  ASSERT_NE(copy, nullptr);

  std::vector<std::uint8_t> read{1, 2, 3};
  EXPECT_FALSE(device->ReadPixelsRgb10A2(copy->texture.get(), 3, 2, &read)) << "not R10G10B10A2";
  EXPECT_FALSE(device->ReadPixelsBgra8(copy->texture.get(), 2, 2, &read)) << "another width";
  EXPECT_FALSE(device->ReadPixelsBgra8(copy->texture.get(), 3, 1, &read)) << "another height";
  d3d11::testing::FailNext(d3d11::testing::FaultPoint::kMap);
  EXPECT_FALSE(device->ReadPixelsBgra8(copy->texture.get(), 3, 2, &read));
  EXPECT_EQ(read, (std::vector<std::uint8_t>{1, 2, 3})) << "a failure keeps the output";
  ASSERT_TRUE(device->ReadPixelsBgra8(copy->texture.get(), 3, 2, &read));
  EXPECT_EQ(read.size(), 24u);
  EXPECT_EQ(read, pixels);

  std::vector<std::uint16_t> halves(2 * 2 * 4, 0x3C00);
  std::shared_ptr<GraphicsTexture> wide = device->CreateTextureRgba16Float(halves.data(), 2, 2);
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(wide->format, 2u);
}

// The cases that share with the GPU renderer change the process-wide
// renderer flag; they put it back.
class GraphicsDeviceShared : public ::testing::Test {
 protected:
  void TearDown() override {
    GraphicsDevice::SetGpuRendererActive(false);
    d3d11::testing::ClearFaults();
  }
};

TEST_F(GraphicsDeviceShared, InactiveRendererDoesNotSpendTheFirstAttempt) {
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  GraphicsDevice::SetGpuRendererActive(false);
  EXPECT_EQ(device->CreateSharedFence(), nullptr);
  EXPECT_EQ(device->SignalSharedFence(), 0u);
  GraphicsDevice::SetGpuRendererActive(true);
  const win32::HANDLE handle = device->CreateSharedFence();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(device->CreateSharedFence(), handle);
  EXPECT_EQ(GraphicsDevice::DeviceFenceHandle(), handle);
  const std::uint64_t flushes = device->ImmediateContext()->flush_count();
  EXPECT_EQ(device->SignalSharedFence(), 1u);
  EXPECT_EQ(device->ImmediateContext()->flush_count(), flushes + 1) << "a signal is flushed";
  EXPECT_EQ(device->SignalSharedFence(), 2u);
  EXPECT_EQ(GraphicsDevice::DeviceFenceValue(), 2u);

  // The renderer's fence: none yet, then one the layer can open.
  GraphicsDevice::SetSharedDeviceHandle(nullptr);
  EXPECT_FALSE(device->WaitForRendererFence(1));
  GraphicsDevice::SetSharedDeviceHandle(handle);
  EXPECT_FALSE(device->WaitForRendererFence(0));
  EXPECT_TRUE(device->WaitForRendererFence(2));
  GraphicsDevice::SetSharedDeviceHandle(nullptr);

  // A destroyed device takes its fence out of the process-wide values.
  device.reset();
  EXPECT_EQ(GraphicsDevice::DeviceFenceHandle(), nullptr);
  EXPECT_EQ(GraphicsDevice::DeviceFenceValue(), 0u);
}

TEST_F(GraphicsDeviceShared, CopiesAreSharedAndFlushedOnlyWhileTheRendererIsActive) {
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  const std::uint8_t pixels[4 * 4 * 4] = {};
  const std::shared_ptr<GraphicsTexture> source = device->CreateTextureBgra8(pixels, 4, 4);
  ASSERT_NE(source, nullptr);
  for (const bool active : {false, true}) {
    SCOPED_TRACE(active ? "renderer active" : "renderer off");
    GraphicsDevice::SetGpuRendererActive(active);
    const std::uint64_t flushes = device->ImmediateContext()->flush_count();
    const std::shared_ptr<GraphicsTexture> copy = device->CopyTexture(source->texture.get(), 4, 4);
    ASSERT_NE(copy, nullptr);
    d3d11::Texture2DDesc desc;
    copy->texture->GetDesc(&desc);
    EXPECT_EQ(desc.misc_flags, active ? 0x802u : 0u);
    EXPECT_EQ(device->ImmediateContext()->flush_count(), flushes + (active ? 1 : 0));
  }
}

TEST_F(GraphicsDeviceShared, TheRendererFenceIsOpenedOncePerHandle) {
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  GraphicsDevice::SetGpuRendererActive(true);
  std::shared_ptr<GraphicsDevice> renderer = MakeDevice();  // stands for the renderer's device
  const win32::HANDLE handle = renderer->CreateSharedFence();
  ASSERT_NE(handle, nullptr);
  GraphicsDevice::SetSharedDeviceHandle(handle);
  EXPECT_TRUE(device->WaitForRendererFence(1));
  renderer.reset();  // its handle is closed now: only the fence opened from it remains
  EXPECT_TRUE(device->WaitForRendererFence(2)) << "the fence opened from that handle is kept";
  GraphicsDevice::SetSharedDeviceHandle(nullptr);
  EXPECT_FALSE(device->WaitForRendererFence(3)) << "no renderer fence published";
  GraphicsDevice::SetSharedDeviceHandle(handle);
  EXPECT_TRUE(device->WaitForRendererFence(3)) << "and still kept after a wait without one";
  int unknown = 0;
  GraphicsDevice::SetSharedDeviceHandle(&unknown);
  EXPECT_FALSE(device->WaitForRendererFence(3)) << "another handle is opened anew";
  GraphicsDevice::SetSharedDeviceHandle(nullptr);
}

TEST_F(GraphicsDeviceShared, AFailedFirstAttemptIsFinal) {
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  GraphicsDevice::SetGpuRendererActive(true);
  d3d11::testing::FailNext(d3d11::testing::FaultPoint::kCreateFence);
  EXPECT_EQ(device->CreateSharedFence(), nullptr);
  EXPECT_EQ(device->CreateSharedFence(), nullptr) << "not retried";
  EXPECT_EQ(device->SignalSharedFence(), 0u);
}

TEST(SharedTextureRegistry, RegisteringAgainClosesTheFirstHandle) {
  std::shared_ptr<GraphicsDevice> device = MakeDevice();
  const std::shared_ptr<d3d11::Device> d3d = device->D3D11Device();
  std::shared_ptr<d3d11::Texture2D> texture;
  ASSERT_EQ(d3d->CreateTexture2D({.width = 2,
                                  .height = 2,
                                  .format = d2d::DxgiFormat::B8G8R8A8_UNORM,
                                  .misc_flags = d3d11::D3D11_RESOURCE_MISC_SHARED |
                                                d3d11::D3D11_RESOURCE_MISC_SHARED_NTHANDLE},
                                 nullptr, &texture),
            d2d::S_OK);
  win32::HANDLE first = nullptr, second = nullptr;
  ASSERT_EQ(texture->CreateSharedHandle(nullptr, d3d11::GENERIC_ALL, nullptr, &first), d2d::S_OK);
  ASSERT_EQ(texture->CreateSharedHandle(nullptr, d3d11::GENERIC_ALL, nullptr, &second), d2d::S_OK);
  const auto key = reinterpret_cast<std::uint64_t>(texture.get());

  win32::SetLastError(0);
  GraphicsDevice::RegisterSharedTexture(key, first, 2, 2, /*usable=*/true);
  EXPECT_EQ(win32::GetLastError(), 0u) << "a first registration has no handle to close";
  const SharedTextureEntry one = GraphicsDevice::LookupSharedTexture(key);
  EXPECT_EQ(one.handle, first);
  EXPECT_TRUE(one.usable);
  GraphicsDevice::RegisterSharedTexture(key, second, 2, 2, /*usable=*/true);
  const SharedTextureEntry two = GraphicsDevice::LookupSharedTexture(key);
  EXPECT_EQ(two.handle, second);
  EXPECT_GT(two.sequence, one.sequence);
  EXPECT_FALSE(win32::CloseHandle(first)) << "the registry closed the first handle";
  GraphicsDevice::RegisterSharedTexture(key, second, 2, 2, /*usable=*/true);  // the same handle again
  std::shared_ptr<d3d11::Texture2D> opened;
  EXPECT_EQ(d3d->OpenSharedResource1(second, &opened), d2d::S_OK) << "the registry keeps the second";

  // Key 0 and a null handle are not filed: the handle stays the caller's.
  win32::HANDLE third = nullptr, fourth = nullptr;
  ASSERT_EQ(texture->CreateSharedHandle(nullptr, d3d11::GENERIC_ALL, nullptr, &third), d2d::S_OK);
  ASSERT_EQ(texture->CreateSharedHandle(nullptr, d3d11::GENERIC_ALL, nullptr, &fourth), d2d::S_OK);
  GraphicsDevice::RegisterSharedTexture(0, third, 2, 2, /*usable=*/true);
  GraphicsDevice::RegisterSharedTexture(0, fourth, 2, 2, /*usable=*/true);
  GraphicsDevice::RegisterSharedTexture(12345, nullptr, 2, 2, /*usable=*/true);
  EXPECT_TRUE(win32::CloseHandle(third));
  EXPECT_TRUE(win32::CloseHandle(fourth));

  // Unknown keys find nothing while another key is filed, and so does a key
  // once unregistered.
  for (const std::uint64_t unknown : {std::uint64_t{0}, std::uint64_t{12345}, key}) {
    if (unknown == key) {
      GraphicsDevice::UnregisterSharedTexture(key);
      EXPECT_EQ(d3d->OpenSharedResource1(second, &opened), d2d::E_INVALIDARG) << "closed on unregistering";
    }
    const SharedTextureEntry none = GraphicsDevice::LookupSharedTexture(unknown);
    EXPECT_EQ(none.handle, nullptr);
    EXPECT_EQ(none.width, 0u);
    EXPECT_EQ(none.height, 0u);
    EXPECT_FALSE(none.usable);
    EXPECT_EQ(none.sequence, 0u);
  }
}

}  // namespace
}  // namespace vx::ui
