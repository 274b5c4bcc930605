// The card model of a ticket: ROM and RAM sizes, the fitted registers and
// devices, and the line and stack limits. Kept apart from the ticket so the
// assembler can take a card without the rest of the ticket model.
#pragma once

#include <cstdint>

namespace tb {

struct Machine {
  std::int32_t rom = 24;            // instructions the ROM holds (1..256 once loaded)
  std::int32_t ram = 16;            // 16-bit RAM cells; 0 means no RAM (0..256)
  std::uint8_t registers = 0x0F;    // fitted general registers: bit 0 a .. bit 3 d
  bool crc = false;                 // CRC engine (register crc, instruction crc)
  bool timer = false;               // timer (tmr, timeout targets of rx and hin)
  bool host = true;                 // host port (hin, hout)
  bool clock = false;               // clock (register clk)
  std::int32_t rx_buffer = 16;      // receive buffer capacity in bytes (1..256)
  std::int32_t tx_gap = 1;          // ticks the transmitter needs per byte (1..64)
  std::int32_t stack = 8;           // call stack depth in levels (0..32)
};

}  // namespace tb
