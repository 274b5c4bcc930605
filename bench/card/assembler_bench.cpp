// Assembly time of a typical firmware (the size of the longest shipped
// reference, with labels, RAM cells, calls and comments), as the Bench pays it
// whenever the player's source changes and the verifier before every deck,
// and of a source the assembler rejects line by line. Also counts heap
// allocations per assembly.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/card/allocation_count.h"
#include "card/assembler/assembler.h"

namespace {

constexpr const char* kFirmware = R"(; XMODEM sender: 16-byte blocks from the host, padded with $1A.
        rx a                ; the receiver's NAK: ready
        mov d, 1            ; blocks are numbered from 1
block:  mov c, 0
fill:   hin a
        jeq a, -1, last
        mov [c], a
        add c, 1
        jne c, 16, fill
        call send           ; a full block; the file may go on
        jmp block
last:   jeq c, 0, eot       ; the file ended on a block boundary
pad:    mov [c], $1A
        add c, 1
        jne c, 16, pad
        call send
eot:    tx 4
        rx a
        jne a, 6, eot       ; the first EOT is refused
        halt
send:   tx 1
        tx d
        mov a, 255
        sub a, d
        tx a
        mov b, 0
        mov c, 0
data:   mov a, [b]
        tx a
        add c, a            ; the sum of the data alone
        add b, 1
        jne b, 16, data
        tx c
        rx a
        jne a, 6, send      ; NAK: the same block again
        add d, 1
        ret
)";

tb::Machine FittedCard() {
  tb::Machine card;
  card.rom = 64;
  card.ram = 16;
  card.host = true;
  return card;
}

// Runs the assembly of `source` and reports bytes per second and allocations.
void AssembleLoop(benchmark::State& state, const std::string& source, bool must_pass) {
  const tb::Machine card = FittedCard();
  if (tb::Assemble(source, card).Ok() != must_pass) {
    state.SkipWithError("the source does not assemble as expected");
    return;
  }
  long long allocations = 0;
  for (auto _ : state) {
    const long long before = bench::AllocationCount();
    tb::Program program = tb::Assemble(source, card);
    allocations += bench::AllocationCount() - before;
    benchmark::DoNotOptimize(program);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
  state.counters["allocations_per_assembly"] =
      static_cast<double>(allocations) / static_cast<double>(state.iterations());
}

void BM_AssembleFirmware(benchmark::State& state) { AssembleLoop(state, kFirmware, true); }
BENCHMARK(BM_AssembleFirmware)->Unit(benchmark::kMicrosecond);

// The same lines with every mnemonic misspelt and every label doubled: each
// line raises messages, as a source half typed does.
void BM_AssembleRejectedFirmware(benchmark::State& state) {
  std::string source;
  for (const char* p = kFirmware; *p != '\0'; ++p) {
    source += *p;
    if (*p == ':') source += " twice_defined_label:";
    if (p[0] == ' ' && p[1] >= 'a' && p[1] <= 'z' && (p[-1] == ' ' || p[-1] == ':')) source += 'x';
  }
  AssembleLoop(state, source, false);
}
BENCHMARK(BM_AssembleRejectedFirmware)->Unit(benchmark::kMicrosecond);

}  // namespace
