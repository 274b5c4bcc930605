// Cost of the upload ring on the Fake backend: one frame's 200 small uploads,
// each reserved with Allocate and handed back with Retire, once the ring
// exists; it should allocate nothing. The bytes themselves are not written:
// that is the caller's memory traffic, not the ring's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "bench/card/allocation_count.h"
#include "platform/d3d12/d3d12_fake.h"
#include "toolkit/gpu/runtime/runtime.h"
#include "toolkit/gpu/runtime/runtime_d3d12.h"

namespace {

constexpr int kUploadsPerFrame = 200;

void BM_UploadRingFrame(benchmark::State& state) {
  auto system = d3d12::fake::Install();
  d3d12::fake::AdapterScript adapter;
  adapter.desc.description = L"Bench GPU";
  adapter.desc.dedicated_video_memory = 1u << 30;
  system->adapters.push_back(adapter);
  auto runtime = vx::gpu::CreateRuntime({}, nullptr);
  auto* d3d = dynamic_cast<vx::gpu::RuntimeD3D12*>(runtime.get());
  if (!d3d || !d3d->EnsureRing()) {
    state.SkipWithError("no runtime on the Fake backend");
    return;
  }
  // Every upload's work has completed by the next frame: one signalled point
  // stands for all of them.
  const vx::gpu::TimelinePoint done = runtime->Signal(vx::gpu::QueueKind::Direct);
  std::uint64_t failures = 0;
  const long long allocationsBefore = bench::AllocationCount();
  for (auto _ : state) {
    for (int i = 0; i < kUploadsPerFrame; ++i) {
      std::uint8_t* cpu = nullptr;
      std::uint64_t gpu = 0;
      // Glyph runs, instance arrays and small images: 64 to 4096 bytes.
      if (!d3d->Allocate(64u << (i % 7), vx::gpu::kDrawUploadAlignment, &cpu, &gpu, nullptr, nullptr)) {
        ++failures;
        continue;
      }
      benchmark::DoNotOptimize(cpu);
      d3d->Retire(done);
    }
    benchmark::DoNotOptimize(failures);
  }
  const long long allocations = bench::AllocationCount() - allocationsBefore;
  state.counters["allocations_per_frame"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
  state.counters["refused"] = benchmark::Counter(static_cast<double>(failures));
  runtime.reset();
  d3d12::InstallBackend(nullptr);
}
BENCHMARK(BM_UploadRingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
