// Failed Vulkan calls on the software adapter, each made to fail once
// through the backend's seam: the operation that made it fails as its caller
// expects, the failure is named, a lost device is marked, and a failed
// submission neither counts as drawn nor leaves a value on the queue's
// timeline that nothing will signal.
#include <gtest/gtest.h>

#include <vulkan/vulkan.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/d3d12/d3d12.h"
#include "tests/toolkit/gpu/runtime/d3d11_fence.h"
#include "tests/toolkit/gpu/runtime/lavapipe_runtime.h"
#include "toolkit/gpu/renderer/frame_batches.h"
#include "toolkit/gpu/runtime/pipelines.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/gpu/runtime/runtime_d3d12.h"

namespace vx::gpu {
namespace {

TextureRef SmallTarget(GpuRuntime& runtime) {
  return runtime.CreateTexture({.width = 8, .height = 8, .format = TextureFormat::Bgra8Unorm,
                                .usage = TextureUsage::RenderTarget | TextureUsage::CopySource,
                                .lifetime = Lifetime::Persistent, .owner = "test"});
}

// One UI frame of one quad.
TimelinePoint DrawOneQuad(GpuRuntime& runtime, const TextureRef& target) {
  const ui::render::UiInstance quad{.width = 4, .height = 4, .clip_right = 8, .clip_bottom = 8, .color = 0xFFFF0000};
  const ui::render::UiTransform transform{};
  const UiDraw draw{.firstInstance = 0, .instanceCount = 1, .textureIndex = kNoDrawTexture};
  const float clear[4] = {0, 0, 0, 1};
  UiFrameDesc frame;
  frame.instances = &quad;
  frame.instanceCount = 1;
  frame.transforms = &transform;
  frame.transformCount = 1;
  frame.draws = &draw;
  frame.drawCount = 1;
  return runtime.DrawUiFrame(target, clear, frame);
}

enum class Operation { Clear, CreateTexture, Readback, UiFrame };

// Runs `operation` on a fresh runtime; true when it succeeded.
bool RunOperation(Operation operation, GpuRuntime& runtime, const TextureRef& target) {
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  std::vector<std::uint8_t> pixels;
  switch (operation) {
    case Operation::Clear: return runtime.ClearTexture(target, grey).IsValid();
    case Operation::CreateTexture: return SmallTarget(runtime).IsValid();
    case Operation::Readback: return runtime.ReadbackTexture(target, pixels, 5000);
    case Operation::UiFrame: return DrawOneQuad(runtime, target).IsValid();
  }
  return false;
}

TEST(VulkanFailures, EachFailedCallFailsItsOperation) {
  struct Row {
    const char* function;
    VkResult result;
    Operation operation;
    bool lost;
    const char* reportLine;  // in the diagnostics report afterwards, or null
  };
  const Row rows[] = {
      {"vkQueueSubmit2", VK_ERROR_OUT_OF_DEVICE_MEMORY, Operation::Clear, false, nullptr},
      {"vkQueueSubmit2", VK_ERROR_DEVICE_LOST, Operation::Clear, true, nullptr},
      {"vkQueueSubmit2", VK_ERROR_OUT_OF_DEVICE_MEMORY, Operation::UiFrame, false,
       "ui submits: 0 accepted, 1 refused (0 target, 0 empty, 0 pipeline, 1 command list, 0 upload ring, 0 view "
       "slot)"},
      {"vkCreateGraphicsPipelines", VK_ERROR_OUT_OF_HOST_MEMORY, Operation::UiFrame, false,
       "ui submits: 0 accepted, 1 refused (0 target, 0 empty, 1 pipeline, 0 command list, 0 upload ring, 0 view "
       "slot)"},
      {"vkBeginCommandBuffer", VK_ERROR_OUT_OF_HOST_MEMORY, Operation::CreateTexture, false, nullptr},
      {"vkEndCommandBuffer", VK_ERROR_OUT_OF_HOST_MEMORY, Operation::CreateTexture, false, nullptr},
      {"vkCreateImage", VK_ERROR_OUT_OF_DEVICE_MEMORY, Operation::CreateTexture, false, nullptr},
      {"vkAllocateMemory", VK_ERROR_OUT_OF_DEVICE_MEMORY, Operation::CreateTexture, false, nullptr},
      {"vkMapMemory", VK_ERROR_MEMORY_MAP_FAILED, Operation::Readback, false, nullptr},
      // Read after every submission (to free what the GPU has passed).
      {"vkGetSemaphoreCounterValue", VK_ERROR_DEVICE_LOST, Operation::Readback, true, nullptr},
  };
  for (const Row& row : rows) {
    const std::string failure = std::string(row.function) + ": " +
                                (row.result == VK_ERROR_DEVICE_LOST             ? "VK_ERROR_DEVICE_LOST"
                                 : row.result == VK_ERROR_OUT_OF_HOST_MEMORY   ? "VK_ERROR_OUT_OF_HOST_MEMORY"
                                 : row.result == VK_ERROR_MEMORY_MAP_FAILED    ? "VK_ERROR_MEMORY_MAP_FAILED"
                                                                               : "VK_ERROR_OUT_OF_DEVICE_MEMORY");
    SCOPED_TRACE(failure + " in operation " + std::to_string(static_cast<int>(row.operation)));
    auto runtime = testing::OpenSoftware();
    ASSERT_TRUE(runtime);
    const TextureRef target = SmallTarget(*runtime);
    ASSERT_TRUE(target.IsValid());
    ASSERT_TRUE(RunOperation(row.operation, *runtime, target));  // works without the failure (and builds the pipelines)
    if (row.operation == Operation::UiFrame && std::string(row.function) == "vkCreateGraphicsPipelines") {
      runtime = testing::OpenSoftware();  // a runtime whose pipelines are still to be made
      ASSERT_TRUE(runtime);
    }
    const TextureRef fresh = SmallTarget(*runtime);
    ASSERT_TRUE(fresh.IsValid());
    if (row.reportLine) dynamic_cast<RuntimeD3D12&>(*runtime).Counters().uiFrames = 0;

    d3d12::testing::FailNextVulkanCall(row.function, row.result);
    EXPECT_FALSE(RunOperation(row.operation, *runtime, fresh));
    d3d12::testing::FailNextVulkanCall("", 0);
    EXPECT_EQ(d3d12::testing::LastVulkanFailure(), failure);
    EXPECT_EQ(runtime->IsDeviceAlive(), !row.lost);
    if (row.reportLine) {
      EXPECT_NE(runtime->DiagnosticsReport().find(row.reportLine), std::string::npos) << runtime->DiagnosticsReport();
    }
    // The device stays usable after a failure that did not lose it.
    if (!row.lost) {
      EXPECT_TRUE(RunOperation(row.operation, *runtime, fresh));
    }
  }
}

// A failed submission gives its value on the queue's own timeline back: a
// signal of a fence of the Direct3D 11 stand-in, which first waits for
// everything submitted on the queue, returns instead of waiting for ever.
TEST(VulkanFailures, AFailedSubmissionLeavesNoValueToWaitFor) {
  auto runtime = testing::OpenSoftware();
  ASSERT_TRUE(runtime);
  testing::D3D11Fence d11;
  ASSERT_TRUE(d11.Ready());
  std::shared_ptr<d3d12::Fence> opened;
  ASSERT_EQ(d3d12::OpenSharedHandle(d11.handle, &opened), d3d12::S_OK);

  d3d12::testing::FailNextVulkanCall("vkQueueSubmit2", VK_ERROR_OUT_OF_DEVICE_MEMORY);
  EXPECT_FALSE(runtime->Signal(QueueKind::Direct).IsValid());
  EXPECT_TRUE(runtime->IsDeviceAlive());

  std::atomic<bool> done{false};
  d3d12::HRESULT signalled = d3d12::E_FAIL;
  d3d12::CommandQueue* queue = dynamic_cast<RuntimeD3D12&>(*runtime).DirectQueue();
  std::thread signaller([&] {
    signalled = queue->Signal(opened.get(), 1);
    done = true;
  });
  for (int i = 0; i < 200 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!done) {
    // The signal waits for a value nothing will signal: end the process
    // rather than hang the test run.
    std::fputs("VulkanFailures: the stand-in fence's signal still waits after 10 s\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
  }
  signaller.join();
  EXPECT_EQ(signalled, d3d12::S_OK);
  EXPECT_EQ(d11.fence->GetCompletedValue(), 1u);
  EXPECT_TRUE(win32::CloseHandle(d11.handle));
}

}  // namespace
}  // namespace vx::gpu
