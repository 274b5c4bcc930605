// Card settings for assembler tests: every device fitted unless a case says
// otherwise, so each case names only what its card lacks.
#pragma once

#include <cstdint>

#include "card/tickets/machine.h"

namespace tb::testing {

struct Card {
  std::int32_t rom = 24;
  std::int32_t ram = 16;
  std::uint8_t registers = 0x0F;
  bool crc = true;
  bool timer = true;
  bool host = true;
  bool clock = true;

  Machine ToMachine() const {
    Machine machine;
    machine.rom = rom;
    machine.ram = ram;
    machine.registers = registers;
    machine.crc = crc;
    machine.timer = timer;
    machine.host = host;
    machine.clock = clock;
    return machine;
  }
};

}  // namespace tb::testing
