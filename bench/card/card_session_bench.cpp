// Ticks per second of the card session: a busy program (an instruction every
// tick, with RAM, CRC, receive and transmit traffic) against a script peer,
// run for a whole test of 200,000 ticks, as start-up does for every
// reference run. Also counts heap allocations per tick, which should stay
// near zero: only the logs and the trace grow.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <string>

#include "bench/card/allocation_count.h"
#include "card/assembler/assembler.h"
#include "card/run/session.h"
#include "card/tickets/mission.h"

namespace {

constexpr const char* kBusyProgram = R"(
        tmr 1
loop:   jeq rxn, 0, work
        rx a
        crc a
work:   add b, 3
        xor c, b
        mov [d], c
        add d, 1
        and d, 15
        shr c, 2
        jne d, 0, loop
        tx c
        jmp loop
)";

tb::Mission BusyTicket() {
  tb::Mission mission;
  mission.machine.rom = 64;
  mission.machine.crc = true;
  mission.machine.timer = true;
  mission.max_ticks = 200000;
  mission.peer_type = "script";
  mission.tests.emplace_back();
  // A byte toward the card every 25 ticks for the whole run.
  for (int at = 0; at < mission.max_ticks; at += 25) {
    tb::ScriptStep step;
    step.at = at;
    step.bytes = {static_cast<std::uint8_t>(at)};
    mission.tests[0].rx.push_back(step);
  }
  mission.reference_program = tb::Assemble(kBusyProgram, mission.machine);
  return mission;
}

void BM_SessionBusyTicks(benchmark::State& state) {
  const tb::Mission mission = BusyTicket();
  if (!mission.reference_program.Ok()) {
    state.SkipWithError("the busy program does not assemble");
    return;
  }
  long long ticks = 0;
  long long allocations = 0;
  long long traffic = 0;
  for (auto _ : state) {
    tb::Session session(mission, 0, &mission.reference_program, nullptr);
    const long long before = bench::AllocationCount();
    session.RunToEnd();
    allocations += bench::AllocationCount() - before;
    ticks += session.Tick();
    traffic += static_cast<long long>(session.TxLog().size() + session.Arrivals().size());
    benchmark::DoNotOptimize(session.InstructionsRun());
  }
  state.counters["ticks_per_second"] = benchmark::Counter(static_cast<double>(ticks), benchmark::Counter::kIsRate);
  state.counters["line_bytes_per_run"] =
      static_cast<double>(traffic) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
  state.counters["allocations_per_tick"] = static_cast<double>(allocations) / static_cast<double>(ticks);
}
BENCHMARK(BM_SessionBusyTicks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
