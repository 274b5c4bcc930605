// Fuzz target of the LC-1 assembler: the source is assembled for the default
// card and for a card with every register and device fitted and the largest
// ROM, RAM and stack. An assembly without fatal problems fits its ROM and
// marks every instruction with a line of the source.
#include <algorithm>
#include <string_view>

#include "card/assembler/assembler.h"
#include "fuzz/fuzz_support.h"

namespace {

tb::Machine FullyFittedCard() {
  tb::Machine card;
  card.rom = 256;
  card.ram = 256;
  card.registers = 0x0F;
  card.crc = true;
  card.timer = true;
  card.host = true;
  card.clock = true;
  card.rx_buffer = 256;
  card.stack = 32;
  return card;
}

void AssembleFor(std::string_view source, std::int32_t lines, const tb::Machine& card) {
  const tb::Program program = tb::Assemble(source, card);
  for (const tb::Diagnostic& diagnostic : program.diagnostics) {
    VFUZZ_CHECK(diagnostic.line >= 0 && diagnostic.line <= lines);
  }
  if (!program.Ok()) return;
  VFUZZ_CHECK(program.instructions.size() <= static_cast<std::size_t>(card.rom));
  for (const tb::Instruction& instruction : program.instructions) {
    VFUZZ_CHECK(instruction.line >= 1 && instruction.line <= lines);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source = vfuzz::Text(data, size);
  const auto lines = static_cast<std::int32_t>(std::count(source.begin(), source.end(), '\n') + 1);
  AssembleFor(source, lines, tb::Machine());
  AssembleFor(source, lines, FullyFittedCard());
  return 0;
}
