// Cost of starting the accessibility bus bridge where no bus is known (a run
// without a desktop, every test): the goal is well under a millisecond.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/uia/atspi/bridge.h"

namespace {

void BM_BridgeStartWithoutBus(benchmark::State& state) {
  unsetenv("AT_SPI_BUS_ADDRESS");
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  for (auto _ : state) {
    auto bridge = uia::atspi::Bridge::Start({.application_name = "Bench"});
    benchmark::DoNotOptimize(bridge);
    if (bridge) state.SkipWithError("the bridge started without a bus");
  }
}
BENCHMARK(BM_BridgeStartWithoutBus);

}  // namespace

BENCHMARK_MAIN();
