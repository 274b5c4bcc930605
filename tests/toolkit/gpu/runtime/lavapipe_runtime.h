// For tests on the Vulkan backend: the runtime opened on the software adapter
// (lavapipe), named by its index.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "toolkit/gpu/runtime/runtime.h"

namespace vx::gpu::testing {

// The index of the first software adapter; fails the test when there is none.
inline std::int32_t SoftwareIndex() {
  for (const AdapterInfo& adapter : EnumerateAdapters()) {
    if (adapter.kind == AdapterKind::Software) return adapter.index;
  }
  ADD_FAILURE() << "no software adapter is listed (is lavapipe installed?)";
  return -1;
}

inline std::shared_ptr<GpuRuntime> OpenSoftware() {
  const std::int32_t index = SoftwareIndex();
  if (index < 0) return nullptr;
  CreateRuntimeError error;
  auto runtime = CreateRuntime({.adapterIndex = index, .debugNames = true}, &error);
  EXPECT_TRUE(runtime) << error.message;
  return runtime;
}

}  // namespace vx::gpu::testing
