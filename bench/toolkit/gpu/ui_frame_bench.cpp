// CPU side of DrawUiFrame on the Fake backend: a frame of 50 batches and
// 8,000 instances uploaded into the ring, its bindings and pushes recorded
// and submitted. The Fake records each command as a line of its stream, so
// the figure includes that bookkeeping as well; the target is small because
// the Fake clears it texel by texel on the processor. Goal: at most 0.3 ms a
// frame on one core.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/d3d12/d3d12_fake.h"
#include "toolkit/gpu/renderer/frame_batches.h"
#include "toolkit/gpu/runtime/pipelines.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/gpu/runtime/runtime_d3d12.h"

namespace {

constexpr std::uint32_t kBatches = 50;
constexpr std::uint32_t kInstances = 8000;

void BM_DrawUiFrame(benchmark::State& state) {
  auto system = d3d12::fake::Install();
  d3d12::fake::AdapterScript adapter;
  adapter.desc.description = L"Bench GPU";
  adapter.desc.dedicated_video_memory = 1u << 30;
  system->adapters.push_back(adapter);
  auto runtime = vx::gpu::CreateRuntime({}, nullptr);
  if (!runtime) {
    state.SkipWithError("no runtime on the Fake backend");
    return;
  }
  const vx::gpu::TextureRef target =
      runtime->CreateTexture({.width = 64, .height = 64, .format = vx::gpu::TextureFormat::Bgra8Unorm,
                              .usage = vx::gpu::TextureUsage::RenderTarget, .lifetime = vx::gpu::Lifetime::Persistent,
                              .owner = "bench"});
  const vx::gpu::TextureRef atlas =
      runtime->CreateTexture({.width = 256, .height = 256, .format = vx::gpu::TextureFormat::R8Unorm,
                              .usage = vx::gpu::TextureUsage::Sampled, .lifetime = vx::gpu::Lifetime::Persistent,
                              .owner = "bench"});
  std::vector<vx::ui::render::UiInstance> instances(kInstances);
  for (std::uint32_t i = 0; i < kInstances; ++i) {
    instances[i] = {.x = static_cast<float>(i % 100) * 12, .y = static_cast<float>(i / 100) * 10, .width = 10,
                    .height = 8, .clip_right = 1280, .clip_bottom = 800, .color = 0xFF336699u,
                    .shader_kind = i % 11};
  }
  const std::vector<vx::ui::render::UiTransform> transforms(4);
  std::vector<vx::gpu::UiDraw> draws;
  for (std::uint32_t b = 0; b < kBatches; ++b) {
    draws.push_back({b * (kInstances / kBatches), kInstances / kBatches, vx::gpu::kNoDrawTexture});
  }
  const vx::gpu::UiFrameDesc frame{.instances = instances.data(), .instanceCount = instances.size(),
                                   .glyphAtlas = atlas, .transforms = transforms.data(),
                                   .transformCount = transforms.size(), .draws = draws.data(),
                                   .drawCount = draws.size(), .scale = 1.0f};
  const float clear[4] = {0, 0, 0, 1};
  // The first frame builds the pipelines, the heap and the ring.
  if (!runtime->DrawUiFrame(target, clear, frame).IsValid()) {
    state.SkipWithError("the frame was refused");
    return;
  }
  for (auto _ : state) {
    if (!runtime->DrawUiFrame(target, clear, frame).IsValid()) {
      state.SkipWithError("the frame was refused");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * kInstances);
  runtime.reset();
  d3d12::InstallBackend(nullptr);
}
BENCHMARK(BM_DrawUiFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
